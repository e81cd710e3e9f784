#include "PM_Draw.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "PM_GL.h"
#include "PM_Shader.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

namespace
{
pmDynamicVertexBuffer* s_immediate = nullptr;
bool s_openQuads = false;
bool s_drawOpen = false;
bool s_draw2D = false;
int32_t s_openKind = 0;
uint32_t s_openCount = 0;
pmVertexWriteIterator s_iterator = {nullptr, nullptr};
pmDrawStats s_stats = {0, 0, -1, 0, 0};

// 2-D drawing
pmVertexDecl* s_decl2D = nullptr;
pmVertexDecl* s_saved2DDecl = nullptr;
int32_t s_projection2D = 0;
maMatrix4x4 s_view2D = maMatrix4x4_Identity;

bool IsValidKind(int32_t kind)
{
    return kind >= pmPrimitive_PointList && kind <= pmPrimitive_TriangleFan;
}

GLenum GLKind(int32_t kind)
{
    static const GLenum kinds[] = {PM_GL_POINTS,    PM_GL_LINES,          PM_GL_LINE_STRIP,
                                   PM_GL_TRIANGLES, PM_GL_TRIANGLE_STRIP, PM_GL_TRIANGLE_FAN};
    return kinds[kind];
}

void* Open(int32_t kind, uint32_t count, pmVertexDecl* decl, const char* caller)
{
    if (decl == nullptr)
    {
        crLog_Error("%s - no vertex declaration is current\n", caller);
        return nullptr;
    }
    if (s_drawOpen)
    {
        crLog_Error("%s - an immediate draw is still open\n", caller);
        return nullptr;
    }
    if (!IsValidKind(kind))
    {
        crLog_Error("%s - primitive kind %d is not supported\n", caller, kind);
        return nullptr;
    }
    const uint32_t stride = pmVertexDecl_GetStreamStride(decl, 0);
    const uint64_t bytes = uint64_t(count) * stride;
    const uint32_t size = pmDynamicVertexBuffer_GetSize(s_immediate);
    if (count == 0 || bytes > size)
    {
        crLog_Error("%s - %u vertices of %u bytes do not fit the %u-byte buffer\n", caller, count, stride, size);
        return nullptr;
    }
    uint8_t* memory = static_cast<uint8_t*>(pmDynamicVertexBuffer_Lock(s_immediate, stride, count));
    if (memory == nullptr)
    {
        crLog_Error("%s() has failed retrieving a buffer from pmDynamicVertexBufferDX9_Lock(). See earlier log "
                    "messages. Returning NULL.\n",
                    caller);
        return nullptr;
    }
    s_drawOpen = true;
    s_openKind = kind;
    s_openCount = count;
    std::memset(memory, 0, size_t(bytes));
    s_iterator.at = memory;
    s_iterator.end = memory + bytes;
    return memory;
}

void CountDraw(int32_t kind, uint32_t count, uint32_t stride)
{
    ++s_stats.draws;
    s_stats.vertices += count;
    s_stats.lastKind = kind;
    s_stats.lastCount = count;
    s_stats.lastStride = stride;
}

void DrawQuadChunks(uint32_t vertexCount, const maMatrix4x4& worldViewProjection);

// Draws the open immediate vertices, bound to stream 0 by the lock, with the declaration.
void DrawOpen(pmVertexDecl* decl, const maMatrix4x4& worldViewProjection)
{
    if (!s_drawOpen)
        return;
    s_drawOpen = false;
    pmDynamicVertexBuffer_Unlock(s_immediate);
    const bool quads = s_openQuads;
    s_openQuads = false;
    if (quads)
    {
        DrawQuadChunks(s_openCount, worldViewProjection);
        return;
    }
    CountDraw(s_openKind, s_openCount, pmVertexDecl_GetStreamStride(decl, 0));
    if (!pmGL_IsAvailable() || !pmShader_Apply(&worldViewProjection.m[0][0]))
        return;
    pmVertexDecl_Flush();
    if (pmVertexBuffer_FlushStreams())
        pmGL.DrawArrays(GLKind(s_openKind), 0, GLsizei(s_openCount));
}

maMatrix4x4 WorldViewProjection3D()
{
    maMatrix4x4 worldToProjection;
    pmTransform_GetWorldToProjection(&worldToProjection, 0);
    maMatrix4x4 worldViewProjection;
    maMatrix4x4_Multiply(&worldViewProjection, worldToProjection, pmMatrixStack_GetTop());
    return worldViewProjection;
}
}  // namespace

void pmDraw_Startup(uint32_t bytes)
{
    s_drawOpen = false;
    s_openQuads = false;
    if (s_immediate == nullptr && bytes > 0)
        s_immediate = pmDynamicVertexBuffer_Create(int32_t(bytes));
    pmQuadIndexBuffer_Create(g_pmDraw_MaxQuadListQuads);
}

void pmDraw_Shutdown()
{
    if (s_drawOpen)
        pmDynamicVertexBuffer_Unlock(s_immediate);
    pmDynamicVertexBuffer_Destroy(s_immediate);
    s_immediate = nullptr;
    pmQuadIndexBuffer_Destroy();
    s_drawOpen = false;
    s_openQuads = false;
}

void* pmDrawImmediateVertices_Begin(int32_t kind, uint32_t count)
{
    void* memory = Open(kind, count, pmVertexDecl_GetCurrent(), "pmDrawImmediateVertices_Begin");
    s_draw2D = false;
    return memory;
}

void pmDrawImmediateVertices_End()
{
    if (!s_drawOpen || s_draw2D)
        return;
    DrawOpen(pmVertexDecl_GetCurrent(), WorldViewProjection3D());
}

pmVertexWriteIterator* pmDrawImmediateVertices_BeginIterator(int32_t kind, uint32_t count)
{
    return pmDrawImmediateVertices_Begin(kind, count) != nullptr ? &s_iterator : nullptr;
}

void pmDrawImmediateVertices_EndIterator()
{
    if (!s_drawOpen || s_draw2D)
    {
        crLog_Warning("pmDrawImmediateVertices_EndIterator() has been called while the immediate vertices iterator is "
                      "not in use. pmDrawImmediateVertices_EndIterator() ends immediate vertex iteration begun with "
                      "one of the pmDrawImmediateVertices_BeginXIterator() functions. There are either too many calls "
                      "to pmDrawImmediateVertices_EndIterator() or one of the pmDrawImmediateVertices_BeginXIterator() "
                      "functions failed.\n");
        return;
    }
    pmDrawImmediateVertices_End();
}

void pmWrite_Float2(pmVertexWriteIterator* it, float x, float y)
{
    const float values[2] = {x, y};
    if (it != nullptr && it->end - it->at >= ptrdiff_t(sizeof(values)))
    {
        std::memcpy(it->at, values, sizeof(values));
        it->at += sizeof(values);
    }
}

void pmWrite_Float3(pmVertexWriteIterator* it, float x, float y, float z)
{
    const float values[3] = {x, y, z};
    if (it != nullptr && it->end - it->at >= ptrdiff_t(sizeof(values)))
    {
        std::memcpy(it->at, values, sizeof(values));
        it->at += sizeof(values);
    }
}

void pmWrite_Colour(pmVertexWriteIterator* it, uint32_t colour)
{
    if (it != nullptr && it->end - it->at >= ptrdiff_t(sizeof(colour)))
    {
        std::memcpy(it->at, &colour, sizeof(colour));
        it->at += sizeof(colour);
    }
}

// ---------------------------------------------------------------------------
// 2-D

void pmImmediate2D_Startup()
{
    pmVertexComponent components[] = {
        pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 2),
        pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_Low, 4),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0, 0, 0, 2)};
    pmVertexComponent_InitialiseDecl(components, 3);
    s_decl2D = pmVertexDecl_Create(components, 3, 1);
    s_projection2D = 0;
    s_view2D = maMatrix4x4_Identity;
}

void pmImmediate2D_Shutdown()
{
    pmVertexDecl_Destroy(s_decl2D);
    s_decl2D = nullptr;
}

void pmImmediate2D_SetProjectionMode(int32_t mode)
{
    s_projection2D = mode;
}

void pmImmediate2D_SetViewMatrix(const maMatrix4x4& m)
{
    s_view2D = m;
}

pmVertexWriteIterator* pmImmediate2D_Begin(int32_t kind, uint32_t count)
{
    if (Open(kind, count, s_decl2D, "pmImmediate2D_Begin") == nullptr)
        return nullptr;
    s_draw2D = true;
    s_saved2DDecl = pmVertexDecl_GetCurrent();
    pmVertexDecl_Set(s_decl2D);
    return &s_iterator;
}

void pmImmediate2D_End()
{
    if (!s_drawOpen || !s_draw2D)
    {
        crLog_Warning("pmImmediate2D_End() has not been called before a call to pmImmediate2D_Begin().\n");
        return;
    }
    // y runs down the target in modes 0 and 1; clip y +1 is the top row.
    maMatrix4x4 projection = maMatrix4x4_Identity;
    if (s_projection2D == 0 || s_projection2D == 1)
    {
        float width = 1.0f;
        float height = 1.0f;
        if (s_projection2D == 0)
        {
            const pmViewport* viewport = pmViewportStack_GetTop();
            const pmViewportRect rect = pmViewport_GetViewportRect(viewport);
            width = rect.width > 0 ? float(rect.width) : 1.0f;
            height = rect.height > 0 ? float(rect.height) : 1.0f;
        }
        projection.m[0][0] = 2.0f / width;
        projection.m[1][1] = -2.0f / height;
        projection.m[3][0] = -1.0f;
        projection.m[3][1] = 1.0f;
    }
    maMatrix4x4 modelView;
    maMatrix4x4_Multiply(&modelView, s_view2D, pmMatrixStack_GetTop());
    maMatrix4x4 all;
    maMatrix4x4_Multiply(&all, projection, modelView);
    DrawOpen(s_decl2D, all);
    pmVertexDecl_Set(s_saved2DDecl);
    s_draw2D = false;
}

void pmDrawStats_Reset()
{
    s_stats.draws = 0;
    s_stats.vertices = 0;
}

const pmDrawStats& pmDrawStats_Get()
{
    return s_stats;
}

const uint8_t* pmDraw_GetLastVertices()
{
    const uint8_t* data = pmVertexBuffer_GetData(pmDynamicVertexBuffer_GetBuffer(s_immediate));
    return data != nullptr ? data + pmDynamicVertexBuffer_GetLastLockOffset(s_immediate) : nullptr;
}

// ---------------------------------------------------------------------------
// Draws from the current vertex and index buffers

namespace
{
// Stream 0 holds vertices up to endVertex at the stride it is read with.
bool DrawStreamHolds(const char* caller, int32_t kind, uint64_t endVertex)
{
    const pmVertexBuffer* buffer = pmVertexBuffer_GetStream(0);
    if (buffer == nullptr || pmVertexDecl_GetCurrent() == nullptr)
    {
        crLog_Error("%s - no vertex buffer or declaration is current\n", caller);
        return false;
    }
    if (!IsValidKind(kind))
    {
        crLog_Error("%s - the primitive kind %d is not supported\n", caller, kind);
        return false;
    }
    const uint64_t stride = pmVertexBuffer_GetStreamStride(0);
    if (stride == 0 || pmVertexBuffer_GetStreamOffset(0) + endVertex * stride > pmVertexBuffer_GetSize(buffer))
    {
        crLog_Error("%s - %llu vertices of %llu bytes from byte %u lie outside the buffer of %u bytes\n", caller,
                    (unsigned long long)endVertex, (unsigned long long)stride, pmVertexBuffer_GetStreamOffset(0),
                    pmVertexBuffer_GetSize(buffer));
        return false;
    }
    return true;
}

// The binding half of the draw bracket: the declaration's vertex array and its streams.
bool DrawBindStreams()
{
    if (!pmGL_IsAvailable())
        return false;
    pmVertexDecl_Flush();
    return pmVertexBuffer_FlushStreams();
}
}  // namespace

void pmDraw_Vertices(int32_t kind, uint32_t first, uint32_t count)
{
    if (count == 0 || !DrawStreamHolds("pmDraw_Vertices", kind, uint64_t(first) + count))
        return;
    CountDraw(kind, count, pmVertexBuffer_GetStreamStride(0));
    const maMatrix4x4 worldViewProjection = WorldViewProjection3D();
    if (!pmShader_Apply(&worldViewProjection.m[0][0]) || !DrawBindStreams())
        return;
    pmGL.DrawArrays(GLKind(kind), GLint(first), GLsizei(count));
}

void pmDraw_IndexedVertices(int32_t kind, uint32_t firstIndex, uint32_t indexCount, int32_t baseVertex,
                            uint32_t minIndex, uint32_t maxIndex)
{
    const pmIndexBuffer* indices = pmIndexBuffer_GetCurrent();
    const uint32_t available = pmIndexBuffer_GetCount(indices);
    if (indices == nullptr || indexCount == 0 || firstIndex > available || indexCount > available - firstIndex)
    {
        crLog_Error("pmDraw_IndexedVertices - indices %u..+%u are not in the current index buffer\n", firstIndex,
                    indexCount);
        return;
    }
    const int64_t lowest = int64_t(baseVertex) + minIndex;
    if (minIndex > maxIndex || lowest < 0 ||
        !DrawStreamHolds("pmDraw_IndexedVertices", kind, uint64_t(int64_t(baseVertex) + maxIndex) + 1))
        return;
    // An index outside minIndex..maxIndex would read past what was checked.
    const int32_t type = pmIndexBuffer_GetType(indices);
    const uint8_t* data = pmIndexBuffer_GetData(indices);
    for (uint32_t i = firstIndex; i < firstIndex + indexCount; ++i)
    {
        uint32_t index = 0;
        if (type == pmIndexType_32Bit)
            std::memcpy(&index, data + size_t(i) * 4, 4);
        else
        {
            uint16_t narrow = 0;
            std::memcpy(&narrow, data + size_t(i) * 2, 2);
            index = narrow;
        }
        if (index < minIndex || index > maxIndex)
        {
            crLog_Error("pmDraw_IndexedVertices - index %u (%u) lies outside %u..%u\n", i, index, minIndex, maxIndex);
            return;
        }
    }
    CountDraw(kind, indexCount, pmVertexBuffer_GetStreamStride(0));
    const maMatrix4x4 worldViewProjection = WorldViewProjection3D();
    if (!pmShader_Apply(&worldViewProjection.m[0][0]) || !DrawBindStreams() || !pmIndexBuffer_Flush())
        return;
    const uint32_t width = pmIndexType_GetSize(type);
    pmGL.DrawElementsBaseVertex(GLKind(kind), GLsizei(indexCount),
                                width == 4 ? PM_GL_UNSIGNED_INT : PM_GL_UNSIGNED_SHORT,
                                reinterpret_cast<const void*>(uintptr_t(firstIndex) * width), GLint(baseVertex));
}

// ---------------------------------------------------------------------------
// Quad lists and primitive counts

namespace
{
void WarnQuadLimit(const char* caller, uint32_t vertexCount)
{
    if (vertexCount / 4 > uint32_t(g_pmDraw_MaxQuadListQuads))
        crLog_Warning("%s has been called to draw a pmExtendedPrimitive_QuadList (%d vertices, %d quads) that exceeds "
                      "the supported number of quads in g_pmDraw_MaxQuadListQuads (%d). Expect graphics errors. This "
                      "is a limitation of Win32 DirectX which doesn't support Quad primitives.\n",
                      caller, int32_t(vertexCount), int32_t(vertexCount / 4), g_pmDraw_MaxQuadListQuads);
}

// Quads of the stream-0 vertices as indexed triangles through the shared quad indices, at
// most the quad buffer's count per draw, the base vertex advancing between draws; the index
// buffer current before is current again after.
void DrawQuadChunks(uint32_t vertexCount, const maMatrix4x4& worldViewProjection)
{
    pmIndexBuffer* previous = pmIndexBuffer_GetCurrent();
    pmIndexBuffer* quads = pmQuadIndexBuffer_Get();
    const uint32_t stride = pmVertexBuffer_GetStreamStride(0);
    bool gl = pmGL_IsAvailable() && quads != nullptr && pmShader_Apply(&worldViewProjection.m[0][0]);
    if (gl)
    {
        pmIndexBuffer_Set(quads);
        pmVertexDecl_Flush();
        gl = pmVertexBuffer_FlushStreams() && pmIndexBuffer_Flush();
    }
    const uint32_t perChunk = uint32_t(g_pmDraw_MaxQuadListQuads);
    uint32_t remaining = vertexCount / 4;
    for (uint32_t baseQuad = 0; remaining > 0; baseQuad += perChunk)
    {
        const uint32_t count = remaining < perChunk ? remaining : perChunk;
        remaining -= count;
        CountDraw(pmPrimitive_TriangleList, 6 * count, stride);
        if (gl)
            pmGL.DrawElementsBaseVertex(PM_GL_TRIANGLES, GLsizei(6 * count), PM_GL_UNSIGNED_SHORT, nullptr,
                                        GLint(4 * baseQuad));
    }
    pmIndexBuffer_Set(previous);
}
}  // namespace

int32_t pmPrimitive_GetVertexCountFromPrimitiveCount(int32_t kind, int32_t count)
{
    switch (kind)
    {
    case pmPrimitive_PointList: return count;
    case pmPrimitive_LineList: return 2 * count;
    case pmPrimitive_LineStrip: return count + 1;
    case pmPrimitive_TriangleList: return 3 * count;
    case pmPrimitive_TriangleStrip:
    case pmPrimitive_TriangleFan: return count + 2;
    default:
        crLog_Error("pmPrimitive_GetVertexCountFromPrimitiveCount() has been called with an invalid primitive type. "
                    "Returning 0.\n");
        return 0;
    }
}

int32_t pmPrimitive_GetPrimitiveCountFromVertexCount(int32_t kind, int32_t count)
{
    switch (kind)
    {
    case pmPrimitive_PointList: return count;
    case pmPrimitive_LineList: return count / 2;
    case pmPrimitive_LineStrip: return count - 1;
    case pmPrimitive_TriangleList: return count / 3;
    case pmPrimitive_TriangleStrip:
    case pmPrimitive_TriangleFan: return count - 2;
    default:
        crLog_Error("pmPrimitive_GetPrimitiveCountFromVertexCount() has been called with an invalid primitive type. "
                    "Returning 0.\n");
        return 0;
    }
}

void pmDrawVertices_Extended(int32_t kind, uint32_t vertexCount)
{
    if (kind != pmExtendedPrimitive_QuadList)
    {
        crLog_Info("ERROR: unknown or invalid extended primitive type!\n");
        return;
    }
    WarnQuadLimit("pmDrawVertices_Extended", vertexCount);
    if (vertexCount < 4 || !DrawStreamHolds("pmDrawVertices_Extended", pmPrimitive_TriangleList, vertexCount))
        return;
    DrawQuadChunks(vertexCount, WorldViewProjection3D());
}

void* pmDrawImmediateVertices_BeginExtended(int32_t kind, uint32_t vertexCount)
{
    if (s_drawOpen)
    {
        crLog_Error("pmDrawImmediateVertices_BeginExtended() has detected a prior call to Begin or BeginExtended() is "
                    "active. Terminate the last call with pmDrawImmediateVertices_End() before starting a new set of "
                    "vertices. Returning NULL.\n");
        return nullptr;
    }
    if (kind != pmExtendedPrimitive_QuadList)
    {
        crLog_Info("ERROR: Unknown or invalid extended primitive type!\n");
        return nullptr;
    }
    WarnQuadLimit("pmDrawImmediateVertices_BeginExtended", vertexCount);
    void* memory = pmDrawImmediateVertices_Begin(pmPrimitive_TriangleList, vertexCount);
    s_openQuads = memory != nullptr;
    return memory;
}

pmVertexWriteIterator* pmDrawImmediateVertices_BeginExtendedIterator(int32_t kind, uint32_t vertexCount)
{
    return pmDrawImmediateVertices_BeginExtended(kind, vertexCount) != nullptr ? &s_iterator : nullptr;
}
