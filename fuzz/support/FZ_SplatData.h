#pragma once
// What the splat fuzz targets check of every record a reader accepted: it is drawable, every
// index names a vertex and its arrays can be read whole.

#include "Terrain/SL_TerrainSplatData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

inline void fzCheckSplat(const slSplatData* data)
{
    if (data == nullptr)
        return;
    if ((data->indexCount != 0 && data->GetIndexBuffer() == nullptr) ||
        (data->vertexBytes != 0 && data->GetVertexBuffer() == nullptr))
        std::abort();
    const uint32_t vertices = data->GetVertexCount();
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < data->vertexBytes; ++i)
        sink = sink ^ data->GetVertexData()[i];
    const uint32_t width = data->indexSize == 1 ? 4u : 2u;
    for (uint32_t i = 0; i < data->indexCount; ++i)
    {
        uint32_t index = 0;
        std::memcpy(&index, data->GetIndexData() + size_t(i) * width, width);
        if (index >= vertices || index > data->largestIndex)
            std::abort();
    }
}
