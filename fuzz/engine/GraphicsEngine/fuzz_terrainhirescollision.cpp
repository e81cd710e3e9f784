// Feeds each input to the hi-res collision chunk resolver as a slot holds it (a 16-byte aligned
// block larger than the chunk): whatever it accepts must be four tiles, or holes, whose arrays
// lie in the block and whose links name entries that exist.

#include "FZ_InPlaceImage.h"
#include "Terrain/Collision/SL_CollisionArrayLoader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t* image = fzCopyToImageBlock(data, size);
    if (image == nullptr)
        return 0;
    const slTerrainCollisionTileRecord* tiles[4] = {};
    if (slCollisionArrayLoader_ResolveChunk(image, size, tiles))
        for (const slTerrainCollisionTileRecord* tile : tiles)
        {
            if (tile == nullptr)
                continue;
            // Read every entry: the sanitizer stops a read outside the block.
            float sum = 0.0f;
            for (uint32_t n = 0; n < tile->nodeCount; ++n)
                sum += tile->nodes[n].radiusSquared;
            for (uint32_t t = 0; t < tile->triangleCount; ++t)
                for (uint16_t v : tile->triangles[t].vertices)
                    if (v != slTerrainCollisionTile::NoVertex)
                    {
                        if (v >= tile->vertexCount)
                            std::abort();
                        sum += tile->vertices[v].y;
                    }
            volatile float sink = sum;
            (void)sink;
        }
    mem_Free(image);
    return 0;
}
