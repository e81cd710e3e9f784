// Feeds each input to the level terrain chunk's header check, in a buffer aligned as the terrain's
// chunk buffer is: whatever it accepts must name blocks that lie wholly in the buffer, and its
// collision block goes on to the collision image reader.

#include "FZ_InPlaceImage.h"
#include "Terrain/SL_TerrainChunk.h"
#include "Terrain/Collision/SL_TerrainCollision.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
uint32_t fzSum(const slTerrainChunkBlock& block, const uint8_t* begin, size_t size)
{
    if (block.data == nullptr)
        return block.size == 0 ? 0u : (std::abort(), 0u);
    if (block.data < begin || size_t(block.data - begin) + block.size > size)
        std::abort();
    uint32_t sum = 0;
    for (uint32_t i = 0; i < block.size; ++i)
        sum += block.data[i];
    return sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t* buffer = fzCopyToImageBlock(data, size);
    if (buffer == nullptr)
        return 0;
    slTerrainChunkView view;
    std::string reason;
    if (slTerrainChunk_Parse(buffer, size, &view, &reason))
    {
        if (view.textureBlockCount > slTerrainChunk_MaxTextureBlocks)
            std::abort();
        uint32_t sum = fzSum(view.terrain, buffer, size) + fzSum(view.collision, buffer, size) +
                       fzSum(view.setup, buffer, size) + fzSum(view.dataBlock0, buffer, size) +
                       fzSum(view.dataBlock1, buffer, size) + fzSum(view.optional, buffer, size);
        for (uint32_t i = 0; i < view.textureBlockCount; ++i)
            sum += fzSum(view.textureBlocks[i], buffer, size);
        volatile uint32_t sink = sum;
        (void)sink;
        if (view.collision.size != 0)
            delete slTerrainCollision::CreateFromImage(view.collision.data, view.collision.size);
    }
    else if (reason.empty())
        std::abort();
    mem_Free(buffer);
    return 0;
}
