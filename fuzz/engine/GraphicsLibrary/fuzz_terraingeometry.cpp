// Feeds each input to the terrain geometry readers: as a group image, as an array chunk of a
// 4 x 4 group of 2 x 2 arrays, and as a tile's hunk file. Whatever they accept must be drawable
// data: the buffers exist and every index names a vertex of the buffer.

#include "FZ_InPlaceImage.h"
#include "FZ_NullDevice.h"
#include "PM_VertexBuffer.h"
#include "Terrain/SL_TerrainGeometry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void fzCheckTile(const slTerrainTileGeometry* tile)
{
    if (tile == nullptr || tile->m_indexCount == 0)
        return;
    if (!tile->IsResolved())
        std::abort();
    const uint32_t vertices = tile->m_vertexDataSize / tile->GetVertexStride();
    const uint8_t* indices = pmIndexBuffer_GetData(tile->GetIndexBuffer());
    for (uint32_t i = 0; indices != nullptr && i < tile->m_indexCount; ++i)
    {
        uint32_t index = 0;
        if (tile->m_indexWidth == 1)
            std::memcpy(&index, indices + size_t(i) * 4, 4);
        else
        {
            uint16_t narrow;
            std::memcpy(&narrow, indices + size_t(i) * 2, 2);
            index = narrow;
        }
        if (index >= vertices || index > tile->m_largestIndex)
            std::abort();
    }
}

void fzCheckGroup(const slTerrainTileGeometryGroup* group)
{
    for (uint32_t row = 0; row < group->m_tilesDown && row < 64; ++row)
        for (uint32_t column = 0; column < group->m_tilesAcross && column < 64; ++column)
            fzCheckTile(group->GetTile(column, row));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fzNullDevice())
        return 0;
    if (uint8_t* image = fzCopyToImageBlock(data, size))
    {
        if (slTerrainTileGeometryGroup* group = slTerrainTileGeometryGroup::LoadFromImage(image, size))
        {
            fzCheckGroup(group);
            slTerrainTileGeometryGroup::Free(group);
        }
        else
            mem_Free(image);
    }
    // Streamed arrays live in blocks of the terrain image memory, which the group's grid reaches.
    if (uint8_t* image = size > 0 ? slTerrainImage_Allocate(size) : nullptr)
    {
        std::memcpy(image, data, size);
        slTerrainTileGeometryGroup* group = slTerrainTileGeometryGroup::Create(4, 4, 2, 2, nullptr);
        if (group != nullptr)
        {
            slTerrainTileGeometryGroup::ReleaseGeometryArray(group->DetachGeometryArrayForTile({1, 0}));
            if (group->EndStreamingGeometryArrayForTile({1, 0}, image, uint32_t(size)))
                fzCheckGroup(group);
            slTerrainTileGeometryGroup::ReleaseGeometryArray(group->DetachGeometryArrayForTile({1, 0}));
            slTerrainTileGeometryGroup::Free(group);
        }
        slTerrainImage_Free(image);
    }
    if (slTerrainTileGeometry* tile = slTerrainTileGeometry::LoadFromMemory(data, size))
    {
        fzCheckTile(tile);
        slTerrainTileGeometry::Free(tile);
    }
    return 0;
}
