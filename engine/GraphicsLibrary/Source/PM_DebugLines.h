#pragma once
// Developer line drawing: boxes as twelve edges in a current colour, through immediate drawing
// and the model matrix stack (push a box's frame, draw its local min/max, pop).

#include <cstdint>

#include "Maths/MA_Vector.h"

// The current line colour (a packed vertex colour, pmUByteNormalised_FromFloats; white at start).
void pmDebugLines_SetColour(uint32_t colour);
uint32_t pmDebugLines_GetColour();
// The twelve edges of the box [min, max] as one line list in the current colour, in the frame of
// the matrix stack's top. Nothing is drawn when immediate drawing refuses the vertices.
void pmDebugLines_DrawBox(const maVector3D& min, const maVector3D& max);
// One line from a to b in the current colour.
void pmDebugLines_DrawLine(const maVector3D& a, const maVector3D& b);
// Frees the line format (it is made on first use).
void pmDebugLines_Shutdown();
