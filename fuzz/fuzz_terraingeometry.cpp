// Feeds each input to the terrain geometry readers: as a tile record, as a block of a 2 x 2 group,
// as a group header and as a bounding hierarchy. Whatever they accept must be drawable data: the
// buffers exist and every index names a vertex.

#include "FZ_NullDevice.h"
#include "PM_VertexBuffer.h"
#include "Terrain/SL_TerrainGeometry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <memory>

namespace
{
void fzCheckTile(const slTerrainTileGeometry* tile)
{
    if (tile == nullptr)
        return;
    if (!tile->IsReady() || tile->primitiveCount == 0)
        std::abort();
    const uint8_t* indices = pmIndexBuffer_GetData(tile->indexBuffer);
    for (uint32_t i = 0; indices != nullptr && i < tile->primitiveCount * 3; ++i)
    {
        uint16_t index;
        std::memcpy(&index, indices + size_t(i) * 2, 2);
        if (index >= tile->vertexCount)
            std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fzNullDevice())
        return 0;
    if (slTerrainTileGeometry* tile = slTerrainTileGeometry::CreateFromMemory(data, size))
    {
        fzCheckTile(tile);
        slTerrainTileGeometry::Free(tile);
    }
    std::vector<uint8_t> header;
    slTerrainGeometry_WriteGroup(4, 4, 2, 2, {0, 0, 0, 0}, &header);
    std::unique_ptr<slTerrainTileGeometryGroup> group(
        slTerrainTileGeometryGroup::CreateFromMemory(header.data(), header.size(), "", 0));
    if (group != nullptr && group->EndStreamingGeometryArrayForTile({1, 0}, data, uint32_t(size)))
        for (uint32_t z = 0; z < 2; ++z)
            for (uint32_t x = 2; x < 4; ++x)
                fzCheckTile(group->GetItem(x, z));
    if (size >= 20 && data[0] == 'T' && data[1] == 'G' && data[2] == 'G' && data[3] == 'R')
        std::unique_ptr<slTerrainTileGeometryGroup>(slTerrainTileGeometryGroup::CreateFromMemory(data, size, "/nonexistent/", 0));
    if (std::unique_ptr<slTerrainBoundingHierarchy> hierarchy{slTerrainBoundingHierarchy::CreateFromMemory(data, size)})
    {
        maPlane planes[6];
        for (maPlane& p : planes)
            p = maPlane{maVector3D(0, 1, 0), 1e6f};
        uint16_t indices[64];
        if (hierarchy->Cull(indices, 64, planes) > 64)
            std::abort();
    }
    return 0;
}
