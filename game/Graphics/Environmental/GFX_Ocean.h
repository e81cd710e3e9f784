#pragma once
// The open sea's projected grid: a fixed mesh of grid coordinates that the vertex shader places
// on the sea plane from four corners.

#include <cstdint>
#include <vector>

// One grid vertex: no position of its own, the grid coordinates in both texture sets.
struct gfxOceanVertex
{
    float position[3];
    float uv0[2];
    float uv1[2];
};
static_assert(sizeof(gfxOceanVertex) == 28);

namespace gfxOcean
{
// The grid of columns x rows cells: (columns + 1) x (rows + 1) vertices with u = column / columns
// and v = row / rows (the second set by repeated addition), and two triangles a cell.
void BuildGrid(int32_t columns, int32_t rows, std::vector<gfxOceanVertex>* vertices, std::vector<uint32_t>* indices);
} // namespace gfxOcean
