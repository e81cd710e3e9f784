#include "Graphics/Environmental/GFX_Ocean.h"

namespace gfxOcean
{
void BuildGrid(int32_t columns, int32_t rows, std::vector<gfxOceanVertex>* vertices, std::vector<uint32_t>* indices)
{
    const int32_t gridColumns = columns + 1;
    const int32_t gridRows = rows + 1;
    const float du = 1.0f / static_cast<float>(columns);
    const float dv = 1.0f / static_cast<float>(rows);
    vertices->clear();
    vertices->reserve(static_cast<size_t>(gridColumns) * static_cast<size_t>(gridRows));
    float v1 = 0.0f;
    for (int32_t r = 0; r < gridRows; ++r)
    {
        float u1 = 0.0f;
        for (int32_t c = 0; c < gridColumns; ++c)
        {
            gfxOceanVertex vertex = {};
            vertex.uv0[0] = static_cast<float>(c) / static_cast<float>(columns);
            vertex.uv0[1] = static_cast<float>(r) / static_cast<float>(rows);
            vertex.uv1[0] = u1;
            vertex.uv1[1] = v1;
            vertices->push_back(vertex);
            u1 += du;
        }
        v1 += dv;
    }
    indices->clear();
    indices->reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows) * 6);
    const uint32_t w = static_cast<uint32_t>(gridColumns);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
        {
            const uint32_t i = static_cast<uint32_t>(r) * w + static_cast<uint32_t>(c);
            const uint32_t cell[6] = {i, i + 1, i + w, i + w, i + 1, i + w + 1};
            indices->insert(indices->end(), cell, cell + 6);
        }
}
} // namespace gfxOcean
