#include "Graphics/Environmental/GFX_Ocean.h"

#include <cmath>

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

namespace
{
// Where the line from p along d meets the plane y = 0.
maVector3D OnSea(const maVector3D& p, const maVector3D& d)
{
    const float t = -p.y / d.y;
    return maVector3D(p.x + d.x * t, 0.0f, p.z + d.z * t);
}
} // namespace

bool AimProjector(float strength, maVector3D* position, maVector3D* forward)
{
    const float h = position->y;
    const float e = strength + 600.0f;
    const float a = std::fabs(forward->y); // N . f with N = (0, 1, 0)
    if (!(h < e && a > 0.01f))
        return false;
    position->y += h < 0.0f ? e - 2.0f * h : e - h;
    const maVector3D& p = *position;
    const maVector3D f = *forward;
    const maVector3D aimA = (f.y <= 0.0f || p.y < 0.0f) ? OnSea(p, f) : OnSea(p, maVector3D(f.x, -f.y, f.z));
    const maVector3D aimB(p.x + 10.0f * f.x, 0.0f, p.z + 10.0f * f.z);
    const float weight = 1.0f - std::pow(1.0f - a, 5.0f);
    const maVector3D aim(aimA.x * weight + aimB.x * (1.0f - weight), aimA.y * weight + aimB.y * (1.0f - weight),
                         aimA.z * weight + aimB.z * (1.0f - weight));
    *forward = maVector3D(aim.x - p.x, aim.y - p.y, aim.z - p.z);
    return true;
}
} // namespace gfxOcean
