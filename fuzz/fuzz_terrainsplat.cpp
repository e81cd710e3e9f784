// Feeds each input to the terrain splat readers: as a tile's splat data, as a block of a 4 x 4
// group with blocks of 2 x 2 tiles and as a group header. Whatever they accept must be drawable:
// every index names a vertex and the arrays lie inside what was read.

#include "FZ_NullDevice.h"
#include "Terrain/SL_TerrainSplatData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void fzCheckSplat(const slSplatData* data)
{
    if (data == nullptr)
        return;
    const uint32_t vertices = data->GetVertexCount();
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < data->vertexBytes; ++i)
        sink = sink ^ data->vertexData[i];
    for (uint32_t i = 0; i < data->indexCount; ++i)
    {
        uint32_t index = 0;
        std::memcpy(&index, data->indexData + size_t(i) * (data->indexSize == 1 ? 4 : 2), data->indexSize == 1 ? 4 : 2);
        if (index >= vertices)
            std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fzNullDevice())
        return 0;
    slSplatData* splat = slSplatData::LoadFromMemory(data, size);
    fzCheckSplat(splat);
    slSplatData::Destroy(splat);

    std::vector<uint8_t> header;
    slTerrainTileSplatGroup_WriteGroup(4, 4, 2, 2, {0, 0, 0, 0}, &header);
    slTerrainTileSplatGroup* group = slTerrainTileSplatGroup::CreateFromMemory(header.data(), header.size());
    if (group != nullptr && group->EndStreamingSplatArrayForTile({1, 1}, data, uint32_t(size)))
        for (uint32_t y = 2; y < 4; ++y)
            for (uint32_t x = 2; x < 4; ++x)
                fzCheckSplat(group->GetTile(x, y));
    slTerrainTileSplatGroup::Free(group);
    slTerrainTileSplatGroup::Free(slTerrainTileSplatGroup::CreateFromMemory(data, size));
    return 0;
}
