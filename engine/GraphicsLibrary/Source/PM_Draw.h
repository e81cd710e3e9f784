#pragma once
// Vertex declarations and immediate drawing: a few vertices written by the caller and
// drawn at once with the current declaration and shader, in 3-D through the model
// matrix stack and the current viewport, or in 2-D.

#include <cstddef>
#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "PM_VertexBuffer.h"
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
};
// Kinds the device lacks, drawn through indices.
enum : int32_t
{
    pmExtendedPrimitive_QuadList = 0,
};

// Vertices of count primitives and primitives of count vertices; 0 (logged) for a bad kind.
int32_t pmPrimitive_GetVertexCountFromPrimitiveCount(int32_t kind, int32_t count);
int32_t pmPrimitive_GetPrimitiveCountFromVertexCount(int32_t kind, int32_t count);

// The staging buffer of immediate drawing (bytes).
void pmDraw_Startup(uint32_t bytes);
void pmDraw_Shutdown();

// Immediate 3-D drawing: vertex memory for count vertices of the current declaration,
// null (after logging) without a declaration, with a draw still open, or when the
// vertices do not fit.
void* pmDrawImmediateVertices_Begin(int32_t kind, uint32_t count);
void pmDrawImmediateVertices_End();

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
// Draws from the current vertex buffers with the current declaration and shader, through the
// model matrix stack and the current viewport.

// count vertices from vertex first of the streams.
void pmDraw_Vertices(int32_t kind, uint32_t first, uint32_t count);
// indexCount indices from firstIndex of the current index buffer; each names vertex
// baseVertex + index and must lie in minIndex .. maxIndex.
void pmDraw_IndexedVertices(int32_t kind, uint32_t firstIndex, uint32_t indexCount, int32_t baseVertex,
                            uint32_t minIndex, uint32_t maxIndex);
// Quads of four vertices each from the current vertex buffers, as triangles through the shared
// quad indices (in several draws beyond their count); the current index buffer is kept.
void pmDrawVertices_Extended(int32_t kind, uint32_t vertexCount);
// Immediate quads: vertexCount vertices, drawn as a quad list at End.
void* pmDrawImmediateVertices_BeginExtended(int32_t kind, uint32_t vertexCount);
pmVertexWriteIterator* pmDrawImmediateVertices_BeginExtendedIterator(int32_t kind, uint32_t vertexCount);
