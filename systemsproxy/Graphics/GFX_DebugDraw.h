#pragma once
// The simple vertex formats (PC: position and colour, PCT: with texture coordinates)
// and the smallest immediate debug primitives.

#include <cstdint>

#include "Maths/MA_Vector.h"

struct pmVertexDecl;

void gfxDebugDraw_CreateVertexFormats();
void gfxDebugDraw_DestroyVertexFormats();
pmVertexDecl* gfxDebugDraw_GetVertexFormatPC();
pmVertexDecl* gfxDebugDraw_GetVertexFormatPCT();
bool gfxDebugDraw_AreVertexFormatsReady();

// The current debug colour (red, green, blue, alpha; white at start-up).
void gfxDebugDraw_SetColour(float red, float green, float blue, float alpha);
const float* gfxDebugDraw_GetColour();
// The current colour packed for a vertex: each component times 255, truncated, low
// byte kept, red in the lowest byte.
uint32_t gfxDebugDraw_PackColour(const float* colour);

// A coloured 3-D line with the simple PC format and whatever shader is current.
void gfxDebugDraw_Line(const maVector3D& from, const maVector3D& to, const float* colour);
// A 2-D line in pixels from the top-left of the current viewport; colour 0xRRGGBBAA.
void gfxDebugDraw_Line2D(const maVector2D& from, const maVector2D& to, uint32_t colour);
// A triangle in the current debug colour: a strip of three when filled, else the closed
// outline as a strip of four. The caller sets the declaration.
void gfxDebugDraw_Triangle(const maVector3D& a, const maVector3D& b, const maVector3D& c, bool filled);
// A fan of positions[indices[i]] in the packed colour given.
void gfxDebugDraw_IndexedFan(uint32_t count, const uint16_t* indices, const maVector3D* positions, uint32_t colour);
