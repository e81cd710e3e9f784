#pragma once
// Vertex declarations and immediate drawing: a few vertices written by the caller and
// drawn at once with the current declaration and shader, in 3-D through the model
// matrix stack and the current viewport, or in 2-D.

#include <cstddef>
#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "PM_VertexDecl.h"
#include "PM_VertexPacking.h"

enum pmPrimitiveKind : int32_t
{
    pmPrimitive_PointList = 0,
    pmPrimitive_LineList = 1,
    pmPrimitive_LineStrip = 2,
    pmPrimitive_TriangleList = 3,
    pmPrimitive_TriangleStrip = 4,
    pmPrimitive_TriangleFan = 5,
    pmPrimitive_QuadList = 6,
};

// The staging buffer of immediate drawing (bytes).
void pmDraw_Startup(uint32_t bytes);
void pmDraw_Shutdown();

// Immediate 3-D drawing: vertex memory for count vertices of the current declaration,
// null (after logging) without a declaration, with a draw still open, or when the
// vertices do not fit.
void* pmDrawImmediateVertices_Begin(int32_t kind, uint32_t count);
void pmDrawImmediateVertices_End();

// A write iterator over the vertices of one immediate draw.
struct pmVertexWriteIterator
{
    uint8_t* at;
    uint8_t* end;
};
pmVertexWriteIterator* pmDrawImmediateVertices_BeginIterator(int32_t kind, uint32_t count);
void pmDrawImmediateVertices_EndIterator();
// Writers; a write past the end is dropped.
void pmWrite_Float2(pmVertexWriteIterator* it, float x, float y);
void pmWrite_Float3(pmVertexWriteIterator* it, float x, float y, float z);
void pmWrite_Colour(pmVertexWriteIterator* it, uint32_t colour);

// Immediate 2-D drawing of 20-byte vertices (x, y, colour, u, v).
void pmImmediate2D_Startup();
void pmImmediate2D_Shutdown();
// 0 pixels from the top-left of the current viewport, 1 unit square with y down, 2 minus one to one.
void pmImmediate2D_SetProjectionMode(int32_t mode);
void pmImmediate2D_SetViewMatrix(const maMatrix4x4& m);
pmVertexWriteIterator* pmImmediate2D_Begin(int32_t kind, uint32_t count);
void pmImmediate2D_End();

// What the immediate draws did since the last reset (every back end counts).
struct pmDrawStats
{
    uint32_t draws;
    uint32_t vertices;
    int32_t lastKind;
    uint32_t lastCount;
    uint32_t lastStride;
};
void pmDrawStats_Reset();
const pmDrawStats& pmDrawStats_Get();
// The vertex bytes of the last immediate draw (valid until the next one begins).
const uint8_t* pmDraw_GetLastVertices();

// ---------------------------------------------------------------------------
// Vertex and index buffers: filled once (or once a frame) and drawn many times with the
// current declaration and shader, through the model matrix stack and the current viewport.
struct pmVertexBuffer;
struct pmIndexBuffer;

pmVertexBuffer* pmVertexBuffer_Create(uint32_t count, uint32_t stride);
void pmVertexBuffer_Destroy(pmVertexBuffer* buffer);
// Writes vertices first .. first + count - 1 of stream 0 until the unlock; null (logged) when
// the range does not fit or the buffer is locked already.
pmVertexWriteIterator* pmVertexBuffer_LockIterator(pmVertexBuffer* buffer, int32_t stream, uint32_t first,
                                                   uint32_t count);
void pmVertexBuffer_Unlock(pmVertexBuffer* buffer);
void pmVertexBuffer_Set(pmVertexBuffer* buffer);
const uint8_t* pmVertexBuffer_GetData(const pmVertexBuffer* buffer);
uint32_t pmVertexBuffer_GetCount(const pmVertexBuffer* buffer);

enum : int32_t
{
    pmIndexFormat_16 = 16,
};
pmIndexBuffer* pmIndexBuffer_Create(uint32_t count, int32_t format);
void pmIndexBuffer_Destroy(pmIndexBuffer* buffer);
uint16_t* pmIndexBuffer_Lock(pmIndexBuffer* buffer);
void pmIndexBuffer_Unlock(pmIndexBuffer* buffer);
void pmIndexBuffer_Set(pmIndexBuffer* buffer);
uint32_t pmIndexBuffer_GetCount(const pmIndexBuffer* buffer);

// One draw of count vertices from vertex first of the current vertex buffer.
void pmDraw_Vertices(int32_t kind, uint32_t first, uint32_t count);
// One draw of indexCount indices from firstIndex of the current index buffer; each names
// vertex baseVertex + index, which must lie in minVertex .. minVertex + vertexCount - 1.
void pmDraw_IndexedVertices(int32_t kind, int32_t baseVertex, uint32_t minVertex, uint32_t vertexCount,
                            uint32_t firstIndex, uint32_t indexCount);
