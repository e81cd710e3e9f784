#pragma once
// A full-viewport textured quad through the immediate 2-D batch.

#include <cstdint>

// The unit square (projection mode 1, set here) as one fan of four corners in the colour, each
// corner's texture coordinates its position: the whole bound texture, upright, over the viewport.
void pmImmediate2D_DrawUnitSquare(uint32_t colour);
