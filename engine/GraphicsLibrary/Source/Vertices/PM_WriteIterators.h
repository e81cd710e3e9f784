#pragma once
// Writing into locked buffer memory: 16/32-bit indices with bounds checks and
// strip restarts, vertices of any component layout through the smart iterator,
// and 2-D quads.

#include <cstdint>

#include "PM_VertexDecl.h"

enum pmIndexType : int32_t
{
    pmIndexType_16Bit = 0,
    pmIndexType_32Bit = 1,
    pmIndexType_Max = 2,
};

struct pmWriteII
{
    uint8_t* at;
    uint32_t written;
    uint32_t capacity;
    int32_t type;
    uint32_t last;
};

void pmWriteII_Initialise(pmWriteII* it, void* memory, uint32_t count, int32_t type);
// Warns when fewer indices were written than the capacity.
void pmWriteII_End(pmWriteII* it);
// One index; a full iterator discards it. A width that does not match the
// buffer is diverted.
void pmWriteII16_Index(pmWriteII* it, uint32_t index);
void pmWriteII32_Index(pmWriteII* it, uint32_t index);
// A new strip at index: the last index, then index twice (two degenerate
// triangles); nothing when fewer than three slots remain.
void pmWriteII16_NewPrimitiveIndex(pmWriteII* it, uint32_t index);
void pmWriteII32_NewPrimitiveIndex(pmWriteII* it, uint32_t index);

// Vertex target formats: 0 this platform, 1 and 2 the other platforms' packed
// forms.
struct pmSmartWriteVI
{
    const pmVertexComponent* components;
    int32_t count;
    uint8_t* at;
    int32_t component;
    int32_t platform;
};

void pmSmartWriteVI_Initialise(pmSmartWriteVI* it, const pmVertexComponent* components, int32_t count, void* memory,
                               uint32_t unused, int32_t platform);
// Writes the current component from up to four values in its packed form, then
// moves on to the next component (the first again after the last).
void pmSmartWriteVI_WriteFloats(pmSmartWriteVI* it, const float* values);
void pmSmartWriteVI_Write1(pmSmartWriteVI* it, float x);
void pmSmartWriteVI_Write2(pmSmartWriteVI* it, float x, float y);
void pmSmartWriteVI_Write3(pmSmartWriteVI* it, float x, float y, float z);
void pmSmartWriteVI_Write4(pmSmartWriteVI* it, float x, float y, float z, float w);
// Skips the current component without writing.
void pmSmartWriteVI_PostWrite(pmSmartWriteVI* it);
void pmSmartWriteVI_End(pmSmartWriteVI* it);
uint32_t pmSmartWriteVI_GetStride(const pmVertexComponent* components, int32_t count, int32_t platform);

// The byte-swap runs of one vertex: elements of width bytes, swapped unless one
// byte wide.
struct pmSwapRun
{
    uint32_t width;
    uint32_t count;
    bool swap;
};
// Fills up to maxRuns runs and answers how many the layout has.
int32_t pmSmartWriteVI_BuildSwapLayout(const pmVertexComponent* components, int32_t count, int32_t platform,
                                       pmSwapRun* runs, int32_t maxRuns);

// 2-D vertices {x, y, colour, u, v} (20 bytes); colours are 0xAARRGGBB, stored
// AA RR GG BB. Each writer advances *at past what it wrote.
// The word that stores a 0xAARRGGBB colour in that byte order.
uint32_t pmImmediate2D_GetStoredColour(uint32_t colour);
void pmImmediate2D_WriteLine(uint8_t** at, float x0, float y0, float x1, float y1, uint32_t colour0, uint32_t colour1,
                             float u0, float v0, float u1, float v1);
// Corners 0 (x, y), 1 (x + w, y), 2 (x, y + h), 3 (x + w, y + h) as triangles 0
// 2 3, 0 3 1.
void pmImmediate2D_WriteQuad(uint8_t** at, float x, float y, float width, float height, uint32_t colour0,
                             uint32_t colour1, uint32_t colour2, uint32_t colour3, float u0, float v0, float u1,
                             float v1, float u2, float v2, float u3, float v3);
void pmImmediate2D_WriteRect(uint8_t** at, float x0, float y0, float x1, float y1, uint32_t colour, float u0, float v0,
                             float u1, float v1);
// Turned by angle (radians) about its centre.
void pmImmediate2D_WriteRotatedRect(uint8_t** at, float x0, float y0, float x1, float y1, uint32_t colour, float u0,
                                    float v0, float u1, float v1, float angle);
