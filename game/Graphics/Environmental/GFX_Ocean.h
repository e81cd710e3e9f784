#pragma once
// The open sea's projected grid: a fixed mesh of grid coordinates that the vertex shader places
// on the sea plane from four corners.

#include "Maths/MA_Vector.h"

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

// The projector's lift and aim in the sea's frame (the sea is y = 0), for displacement planes at
// +-strength: below strength + 600 and not looking within 0.01 of level, the position is lifted
// and the forward axis turned toward where the view meets the sea. False when left as it was.
bool AimProjector(float strength, maVector3D* position, maVector3D* forward);
} // namespace gfxOcean
