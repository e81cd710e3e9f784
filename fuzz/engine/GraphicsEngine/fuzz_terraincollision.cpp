// Feeds each input to the terrain collision readers: the first byte picks the whole-terrain image
// (even) or a tile file (odd). The input must stay as it was, and whatever loads must answer queries.

#include "Terrain/Collision/SL_TerrainCollision.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::vector<uint8_t> before(data, data + size);
    float height = 0.0f;
    maVector3D hit;
    if ((data[0] & 1) == 0)
    {
        std::unique_ptr<slTerrainCollision> terrain(slTerrainCollision::CreateFromImage(data + 1, size - 1));
        if (terrain != nullptr)
        {
            if (terrain->GetTileColumns() > 256 || terrain->GetTileRows() > 256)
                std::abort();
            for (float x = -50.0f; x < 2000.0f; x += 97.0f)
            {
                terrain->GetHeight(x, x * 0.5f, &height);
                terrain->IntersectSegment(maVector3D(x, 1000.0f, 0.0f), maVector3D(0.0f, -1000.0f, x), &hit);
            }
        }
    }
    else
    {
        slTerrainCollisionTile tile;
        if (slTerrainCollision::ReadTileFile(data + 1, size - 1, &tile))
        {
            int32_t triangle = -1;
            tile.GetHeight(tile.GetBounds().min.x, tile.GetBounds().min.z, &height, &triangle);
            float distanceSquared;
            tile.IntersectSegment(tile.GetBounds().max, tile.GetBounds().min, &hit, &distanceSquared, nullptr, nullptr);
        }
        else if (tile.GetNodeCount() != 0)
            std::abort();
    }
    if (std::memcmp(before.data(), data, size) != 0)
        std::abort();
    return 0;
}
