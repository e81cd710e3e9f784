#pragma once
// Drawing: from the current vertex and index buffers, or immediate vertices written by the
// caller and drawn at once, with the current declaration and shader, in 3-D through the model
// matrix stack and the current viewport, or in 2-D; quad lists, instancing through stream
// frequencies, occlusion queries and the draw statistics.
//
// Main (render) thread only.

#include <cstddef>
#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_VertexPacking.h"

struct pmShader;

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

// The staging buffer of immediate drawing (bytes); also makes the shared quad indices.
void pmDrawImmediateVertices_Startup(uint32_t bytes);
void pmDrawImmediateVertices_Shutdown();
// Vertices of the current declaration's stream 0 that fit the staging buffer (0 without a
// declaration).
uint32_t pmDrawImmediateVertices_GetMaxVertexCount();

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
// A 2-D vertex colour given as 0xAARRGGBB, stored as the 2-D writers store it.
void pmWrite_Colour2D(pmVertexWriteIterator* it, uint32_t colour);

// One white triangle (three floats of position, then the 32-bit colour, per vertex): a strip
// when filled, else its outline as a line strip a, b, c, a.
void pmDraw_Triangle(const maVector3D& a, const maVector3D& b, const maVector3D& c, uint8_t filled);

// Immediate 2-D drawing of 20-byte vertices (x, y, colour, u, v) with the "PM_Im2DPCT"
// shader (or the one set) and the matrix "g_pmModelView2DProj2D" = stack top x view x
// projection.
enum pmIm2DProjectionMode : int32_t
{
    pmIm2DProjectionMode_TopLeftPixels = 0,  // pixels of the current viewport, y down
    pmIm2DProjectionMode_UnitSquare = 1,     // 0..1, y down
    pmIm2DProjectionMode_MinusOneToOne = 2,  // -1..1, y up
};
void pmImmediate2D_Startup();
void pmImmediate2D_Shutdown();
// The projection is made here, once; mode 0 needs a current viewport.
void pmImmediate2D_SetProjectionMode(int32_t mode);
void pmImmediate2D_SetViewMatrix(const maMatrix4x4* m);
maMatrix4x4 pmImmediate2D_GetViewMatrix();
// Null sets the default shader again.
void pmImmediate2D_SetShader(pmShader* shader);
pmShader* pmImmediate2D_GetShader();
// The projection in force.
const maMatrix4x4& pmImmediate2D_GetProjectionMatrix();
pmVertexWriteIterator* pmImmediate2D_Begin(int32_t kind, uint32_t count);
pmVertexWriteIterator* pmImmediate2D_BeginExtended(int32_t kind, uint32_t count);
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

// The 3-D world-view-projection a draw sends now (the model stack's top through the current
// viewport): what a caller drawing several placements at once computes per placement.
void pmDraw_GetWorldViewProjection(maMatrix4x4* out);

// ---------------------------------------------------------------------------
// The draw bracket, for callers that draw several times within one: binds the streams the
// current declaration uses and its vertex array, flushes the current shader's symbols and
// makes its first pass current; the draws between count into the statistics.
void pmDraw_BeginDraw();
void pmDraw_EndDraw();
void pmDraw_DrawPrimitive(int32_t kind, uint32_t first, uint32_t count);
// Every index of the stretch lies within minIndex..maxIndex (the device fetches only those).
void pmDraw_DrawIndexedPrimitive(int32_t kind, uint32_t firstIndex, uint32_t indexCount, int32_t baseVertex,
                                 uint32_t minIndex, uint32_t maxIndex);
// Makes the quad indices current and binds them; quads of vertexCount vertices from index 0.
void pmDraw_SetQuadIndexBuffer();
void pmDraw_DrawQuads(uint32_t vertexCount);
void pmDraw_SetStreamSource(int32_t stream);

// Instancing: kind 0 plain data, 1 the geometry drawn count times, 2 one element per
// instance. Needs shader model 3.
enum : int32_t
{
    pmStreamFrequency_Normal = 0,
    pmStreamFrequency_IndexedData = 1,
    pmStreamFrequency_InstanceData = 2,
};
void pmDraw_SetStreamFrequency(int32_t stream, int32_t kind, uint32_t count);
// The divisor a stream is read with (0 per vertex, 1 per instance) and the instances a draw
// makes (1 without instancing).
uint32_t pmDraw_GetStreamDivisor(int32_t stream);
uint32_t pmDraw_GetInstanceCount();

// Occlusion queries (kind 4 only): samples that passed between begin and end.
enum : int32_t
{
    pmQueryType_Occlusion = 4,
};
struct pmQuery;
pmQuery* pmQuery_Create(int32_t kind);
void pmQuery_Destroy(pmQuery* query);
void pmQuery_Begin(pmQuery* query);
void pmQuery_End(pmQuery* query);
// The result when the device has it, else the last one read (with waiting on, the device's
// result always: the read waits for it).
uint32_t pmQuery_GetResult(pmQuery* query);
// On: a result read waits for the device, so that what a fixed-step run sees of its queries never
// hangs on how fast the device drew. Off at start-up.
void pmQuery_SetWaitForResults(bool wait);
int32_t pmQuery_GetCount();
void pmQuery_OnDeviceLost();
void pmQuery_OnDeviceReset();

// Section markers for captures; nothing on this platform.
struct pmRenderSectionMarker
{
    bool enabled = false;
    virtual ~pmRenderSectionMarker() = default;
};
void pmRenderSectionMarker_Begin(pmRenderSectionMarker* marker, const char* section);
void pmRenderSectionMarker_End(const char* section);
