/*
 * Turns the current shader, declaration, buffers and matrices into device draws and keeps
 * statistics of them. Immediate vertices, 2-D batches built on them, and draws from bound buffers
 * all meet in one bracket: pmDraw_BeginDraw flushes pending state and raises s_bracketReady, and
 * the primitive calls count first, then reach the device only if it is raised. Open batches live
 * in file-wide variables, so one is open at a time and a successful begin needs its matching end.
 * Occlusion queries stand apart, listed so that a device loss and reset can release and recreate
 * them.
 */
#include "PM_Draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Maths/MA_Projection.h"
#include "PM_GL.h"
#include "PM_Profile.h"
#include "PM_NullDevice.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

namespace
{
// The kind of the open immediate draw; none open.
constexpr int32_t k_drawNoneOpen = 6;

pmDynamicVertexBuffer* s_immediate = nullptr;
// Doubles as the open flag. The value for none is one past the six entries of the table in GLKind,
// so it cannot clash with a kind that can be drawn.
int32_t s_openKind = k_drawNoneOpen;
uint32_t s_openCount = 0;
bool s_quadFlag = true;  // cleared while an immediate quad-list draw is open
// Raised by the two iterator begins and lowered by pmDrawImmediateVertices_EndIterator. The plain
// begins and the 2-D batches leave it alone, although they fill the same s_iterator.
bool s_iteratorInUse = false;
pmVertexWriteIterator s_iterator = {nullptr, nullptr};
pmDrawStats s_stats = {0, 0, -1, 0, 0};

// The bracket: whether the device program and the streams are bound for drawing.
bool s_bracketReady = false;

// While a 2-D batch is open its draws take the 2-D matrix as their world-view-projection.
bool s_im2DOpen = false;
// Computed when a 2-D batch begins and read when it ends, so changes to the matrix stack, view or
// projection in between do not move the open batch.
maMatrix4x4 s_im2DMatrix = maMatrix4x4_Identity;

// How one stream advances. The count matters for indexed data, where it is the number of
// instances; the other kinds store 1.
struct DrawFrequency
{
    int32_t kind;
    uint32_t count;
};
DrawFrequency s_frequencies[c_pmMaxVertexStreams] = {};
// Set once any stream has been given a frequency: from then on every draw sets the divisors.
bool s_frequencyUsed = false;

bool IsValidKind(int32_t kind)
{
    return kind >= pmPrimitive_PointList && kind <= pmPrimitive_TriangleFan;
}

GLenum GLKind(int32_t kind)
{
    // The table is in the order of the pmPrimitive values and is indexed without a check, so
    // callers test IsValidKind first.
    static const GLenum kinds[] = {PM_GL_POINTS,    PM_GL_LINES,          PM_GL_LINE_STRIP,
                                   PM_GL_TRIANGLES, PM_GL_TRIANGLE_STRIP, PM_GL_TRIANGLE_FAN};
    return kinds[kind];
}

// The count is of vertices or, for indexed draws, of indices: a cube drawn with 36 indices adds 36
// to the vertex total. The totals accumulate while the last fields are overwritten.
void CountDraw(int32_t kind, uint32_t count, uint32_t stride)
{
    ++s_stats.draws;
    s_stats.vertices += count;
    s_stats.lastKind = kind;
    s_stats.lastCount = count;
    s_stats.lastStride = stride;
}

maMatrix4x4 WorldViewProjection3D()
{
    maMatrix4x4 worldViewProjection;
    pmDraw_GetWorldViewProjection(&worldViewProjection);
    return worldViewProjection;
}

// Sets the divisor of every stream the current declaration reads.
void ApplyDivisors()
{
    const pmVertexDecl* decl = pmVertexDecl_GetCurrent();
    for (int32_t stream = 0; stream < c_pmMaxVertexStreams; ++stream)
        if (pmVertexDecl_GetStreamStride(decl, stream) != 0)
            pmVertexDecl_SetStreamDivisor(stream, pmDraw_GetStreamDivisor(stream));
}

// Runs draw once per pass of the current shader inside the bracket; without a device program
// once, so that the statistics still count what would have been drawn.
template <class Draw>
void DrawPerPass(Draw draw)
{
    // A shader with two passes runs the callback twice and so counts as two draws. A pass whose
    // setup fails is skipped without an EndPass.
    pmDraw_BeginDraw();
    if (!s_bracketReady)
        draw();
    else
        for (int32_t pass = 0; pass < pmShaderW32DX9_GetPassCount(); ++pass)
            if (pmShaderW32DX9_SetupPass(pass))
            {
                draw();
                pmShaderW32DX9_EndPass();
            }
    pmDraw_EndDraw();
}

// Whether an immediate draw is open already (logged for the begin named).
bool DrawIsOpen(const char* caller)
{
    // Asked before a begin changes anything, so a refused begin leaves the open batch as it was.
    if (s_openKind == k_drawNoneOpen)
        return false;
    crLog_Error("%s() has detected a prior call to Begin or BeginExtended() is active. Terminate the last call with "
                "pmDrawImmediateVertices_End() before starting a new set of vertices. Returning NULL.\n",
                caller);
    return true;
}

void WarnQuadLimit(const char* caller, uint32_t vertexCount)
{
    // Warns without stopping the draw, which pmDraw_DrawQuads then splits. With a limit of 1000
    // quads, 4003 vertices are still 1000 whole quads and pass quietly, while 4004 make 1001 and
    // warn.
    if (vertexCount / 4 > uint32_t(g_pmDraw_MaxQuadListQuads))
        crLog_Warning("%s has been called to draw a pmExtendedPrimitive_QuadList (%d vertices, %d quads) that exceeds "
                      "the supported number of quads in g_pmDraw_MaxQuadListQuads (%d). Expect graphics errors. This "
                      "is a limitation of Win32 DirectX which doesn't support Quad primitives.\n",
                      caller, int32_t(vertexCount), int32_t(vertexCount / 4), g_pmDraw_MaxQuadListQuads);
}
}  // namespace

void pmDraw_GetWorldViewProjection(maMatrix4x4* out)
{
    maMatrix4x4 worldToProjection;
    pmTransform_GetWorldToProjection(&worldToProjection, 0);
    // The second operand is applied first: the top of the matrix stack takes the vertex to world
    // space, then the other matrix projects it.
    maMatrix4x4_Multiply(out, worldToProjection, pmMatrixStack_GetTop());
}

// ---------------------------------------------------------------------------
// The bracket

void pmDraw_BeginDraw()
{
    // Lowered first, so that each early return below leaves a closed bracket in which the
    // primitive calls count but send nothing.
    s_bracketReady = false;
    if (!pmGL_IsAvailable())
        return;
    // The matrix is picked at draw time from s_im2DOpen, which is why pmImmediate2D_End keeps that
    // flag raised until its draw is done.
    const maMatrix4x4 worldViewProjection = s_im2DOpen ? s_im2DMatrix : WorldViewProjection3D();
    if (!pmShader_Apply(&worldViewProjection.m[0][0]))
        return;
    // The samplers asked for so far, the shader's texture symbols' among them.
    pmSamplerState_Flush();
    pmVertexDecl_Flush();
    if (!pmVertexBuffer_FlushStreams())
        return;
    if (s_frequencyUsed)
        ApplyDivisors();
    pmShaderW32DX9_SetTechnique();
    pmShaderW32DX9_Begin();
    s_bracketReady = true;
}

void pmDraw_EndDraw()
{
    // The shader's End is called only if the bracket really opened, so this may follow a begin
    // that gave up early.
    if (s_bracketReady)
        pmShaderW32DX9_End();
    s_bracketReady = false;
}

void pmDraw_DrawPrimitive(int32_t kind, uint32_t first, uint32_t count)
{
    if (!IsValidKind(kind))
        return;
    // Counted before the bracket is checked, so the statistics advance even when no device is
    // there to draw.
    CountDraw(kind, count, pmVertexBuffer_GetStreamStride(0));
    if (!s_bracketReady)
        return;
    // The profile counts what reaches the device.
    const uint32_t instances = pmDraw_GetInstanceCount();
    pmProfile_CountDraw(pmVertexBuffer_GetStream(0), nullptr, first, count, 0, kind, instances);
    if (instances > 1)
        pmGL.DrawArraysInstanced(GLKind(kind), GLint(first), GLsizei(count), GLsizei(instances));
    else
        pmGL.DrawArrays(GLKind(kind), GLint(first), GLsizei(count));
    pmProfile_CountDrawEnd();
}

// The index buffer must already be flushed to the device, which pmDraw_SetQuadIndexBuffer and
// pmDraw_IndexedVertices do inside the bracket. minIndex and maxIndex are inclusive and are meant
// before baseVertex is added.
void pmDraw_DrawIndexedPrimitive(int32_t kind, uint32_t firstIndex, uint32_t indexCount, int32_t baseVertex,
                                 uint32_t minIndex, uint32_t maxIndex)
{
    if (!IsValidKind(kind))
        return;
    CountDraw(kind, indexCount, pmVertexBuffer_GetStreamStride(0));
    if (!s_bracketReady)
        return;
    const uint32_t instances = pmDraw_GetInstanceCount();
    // The last argument is the number of vertices the index range spans: indices 10 to 13 span 4.
    // An inverted range gives 0 instead of wrapping round.
    pmProfile_CountDraw(pmVertexBuffer_GetStream(0), pmIndexBuffer_GetCurrent(), firstIndex, indexCount, baseVertex,
                        kind, instances, maxIndex >= minIndex ? maxIndex - minIndex + 1 : 0);
    // Indices that are not 4 bytes wide are drawn as 16-bit. The device wants a byte offset, so
    // firstIndex 6 becomes 12 for 2-byte indices and 24 for 4-byte ones.
    const uint32_t width = pmIndexType_GetSize(pmIndexBuffer_GetType(pmIndexBuffer_GetCurrent()));
    const GLenum type = width == 4 ? PM_GL_UNSIGNED_INT : PM_GL_UNSIGNED_SHORT;
    const void* offset = reinterpret_cast<const void*>(uintptr_t(firstIndex) * width);
    if (instances > 1)
        pmGL.DrawElementsInstancedBaseVertex(GLKind(kind), GLsizei(indexCount), type, offset, GLsizei(instances),
                                             GLint(baseVertex));
    else
        // The range spares the driver a walk of the indices for the vertices to fetch and shade.
        pmGL.DrawRangeElementsBaseVertex(GLKind(kind), GLuint(minIndex), GLuint(maxIndex), GLsizei(indexCount), type,
                                         offset, GLint(baseVertex));
    pmProfile_CountDrawEnd();
}

// Replaces the current index buffer, so callers save the previous one and put it back. Inside an
// open bracket the flush follows at once, because pmDraw_BeginDraw has already run by then.
void pmDraw_SetQuadIndexBuffer()
{
    pmIndexBuffer_Set(pmQuadIndexBuffer_Get());
    if (s_bracketReady)
        pmIndexBuffer_Flush();
}

// Never past the quad indices: beyond their count the quads go in several draws, the base
// vertex advancing.
void pmDraw_DrawQuads(uint32_t vertexCount)
{
    // Must be above 0, or the loop below would never use up the remaining quads.
    const uint32_t perDraw = uint32_t(g_pmDraw_MaxQuadListQuads);
    // Vertices left over after the last whole quad are dropped: 10 vertices make 2 quads.
    uint32_t remaining = vertexCount / 4;
    for (uint32_t baseQuad = 0; remaining > 0; baseQuad += perDraw)
    {
        const uint32_t count = std::min(remaining, perDraw);
        remaining -= count;
        // A quad takes 6 indices over 4 vertices. With 100 quads per draw, 250 quads go out as
        // 100, 100 and 50, with base vertices 0, 400 and 800; the last draw reads 300 indices in
        // the range 0 to 199.
        pmDraw_DrawIndexedPrimitive(pmPrimitive_TriangleList, 0, 6 * count, int32_t(4 * baseQuad), 0, 4 * count - 1);
    }
}

void pmDraw_SetStreamSource(int32_t stream)
{
    if (stream < 0 || stream >= c_pmMaxVertexStreams)
    {
        crLog_Error("pmVertexBufferDX9_SetCurrentAsStreamSource() has been called with a stream parameter of %d. The "
                    "stream parameter must be less-than c_pmMaxVertexStreams. Aborting function.\n",
                    stream);
        return;
    }
    // Offset and stride come from the stream's own settings, not from the declaration. With no
    // buffer on the stream or no GL, the call changes nothing.
    pmVertexBuffer* buffer = pmVertexBuffer_GetStream(stream);
    if (buffer != nullptr && pmGL_IsAvailable())
        pmVertexDecl_BindVertexBuffer(stream, pmVertexBuffer_GetGLBuffer(buffer),
                                      intptr_t(pmVertexBuffer_GetStreamOffset(stream)),
                                      int32_t(pmVertexBuffer_GetStreamStride(stream)));
}

// ---------------------------------------------------------------------------
// Stream frequencies

void pmDraw_SetStreamFrequency(int32_t stream, int32_t kind, uint32_t count)
{
    const int32_t model = pmRenderControl_GetShaderModel();
    // A refused call, here or in the range check below, leaves the stream's earlier frequency in
    // force.
    if (model < 3)
    {
        crLog_Error("pmDraw_SetStreamFrequency on Win32 currently requires a Shader Model 3 card. Vertex shader "
                    "version %d.%d detected.\n",
                    model, 0);
        return;
    }
    if (stream < 0 || stream >= c_pmMaxVertexStreams || kind < pmStreamFrequency_Normal ||
        kind > pmStreamFrequency_InstanceData)
    {
        crLog_Error("pmDraw_SetStreamFrequency() has been called with stream %d and frequency kind %d. Aborting "
                    "function.\n",
                    stream, kind);
        return;
    }
    s_frequencies[stream] = {kind, kind == pmStreamFrequency_IndexedData ? count : 1u};
    // Never lowered again by a return to normal: a stream that once had divisor 1 must be set back
    // to 0 on a later draw, and ApplyDivisors does that only while this flag is up.
    s_frequencyUsed = s_frequencyUsed || kind != pmStreamFrequency_Normal;
    if (pmNullDevice_IsRecording())
        pmNullDevice_Record("SetStreamSourceFreq %d %d %u", stream, kind, s_frequencies[stream].count);
}

uint32_t pmDraw_GetStreamDivisor(int32_t stream)
{
    if (stream < 0 || stream >= c_pmMaxVertexStreams)
        return 0;
    // In GL a divisor of 1 advances the stream once per instance and 0 once per vertex. Streams of
    // indexed data therefore get 0, and their count goes to pmDraw_GetInstanceCount instead.
    return s_frequencies[stream].kind == pmStreamFrequency_InstanceData ? 1u : 0u;
}

uint32_t pmDraw_GetInstanceCount()
{
    // Starts at 1, so a frequency count of 0 still draws once. With 50 on stream 0 as indexed data
    // and stream 1 as instance data, the result is 50; if several streams give counts, the largest
    // wins.
    uint32_t instances = 1;
    for (const DrawFrequency& frequency : s_frequencies)
        if (frequency.kind == pmStreamFrequency_IndexedData)
            instances = std::max(instances, frequency.count);
    return instances;
}

// ---------------------------------------------------------------------------
// Immediate vertices

void pmDrawImmediateVertices_Startup(uint32_t bytes)
{
    s_openKind = k_drawNoneOpen;
    s_quadFlag = true;
    s_iteratorInUse = false;
    // An existing buffer is kept at its old size, so a second startup with a larger number does
    // not grow it. With 0 bytes none is created.
    if (s_immediate == nullptr && bytes > 0)
        s_immediate = pmDynamicVertexBuffer_Create(int32_t(bytes));
    pmQuadIndexBuffer_Create(g_pmDraw_MaxQuadListQuads);
}

void pmDrawImmediateVertices_Shutdown()
{
    // A batch still open is dropped undrawn, but its lock has to be released before the buffer is
    // destroyed.
    if (s_openKind != k_drawNoneOpen)
        pmDynamicVertexBuffer_Unlock(s_immediate);
    pmDynamicVertexBuffer_Destroy(s_immediate);
    s_immediate = nullptr;
    pmQuadIndexBuffer_Destroy();
    s_openKind = k_drawNoneOpen;
    s_quadFlag = true;
    s_iteratorInUse = false;
    for (DrawFrequency& frequency : s_frequencies)
        frequency = {pmStreamFrequency_Normal, 1};
}

// Depends on the current declaration, so set that first: a 65536-byte buffer holds 3276 vertices
// of 20 bytes. A stride of 0 gives 0, which avoids the division.
uint32_t pmDrawImmediateVertices_GetMaxVertexCount()
{
    const uint32_t stride = pmVertexDecl_GetStreamStride(pmVertexDecl_GetCurrent(), 0);
    return stride != 0 ? pmDynamicVertexBuffer_GetSize(s_immediate) / stride : 0;
}

// Reserves room for count vertices of stream 0 and returns the memory to fill, or null with a
// logged reason. Nothing is drawn until pmDrawImmediateVertices_End, which uses the shader and
// declaration current at that moment, so the declaration must keep the layout the memory was sized
// for.
void* pmDrawImmediateVertices_Begin(int32_t kind, uint32_t count)
{
    if (DrawIsOpen("pmDrawImmediateVertices_Begin"))
        return nullptr;
    pmVertexDecl* decl = pmVertexDecl_GetCurrent();
    if (decl == nullptr)
    {
        crLog_Error("pmDrawImmediateVertices_Begin - no vertex declaration is current\n");
        return nullptr;
    }
    if (!IsValidKind(kind))
    {
        crLog_Error("pmDrawImmediateVertices_Begin - primitive kind %d is not supported\n", kind);
        return nullptr;
    }
    const uint32_t stride = pmVertexDecl_GetStreamStride(decl, 0);
    // Multiplied in 64 bits: 300,000,000 vertices of 16 bytes are 4,800,000,000 bytes, which would
    // wrap to 505,032,704 in 32 bits and could slip past the size test.
    const uint64_t bytes = uint64_t(count) * stride;
    const uint32_t size = pmDynamicVertexBuffer_GetSize(s_immediate);
    if (count == 0 || bytes > size)
    {
        crLog_Error("pmDrawImmediateVertices_Begin - %u vertices of %u bytes do not fit the %u-byte buffer\n", count,
                    stride, size);
        return nullptr;
    }
    // Applies only when a shader is set; with none, the begin goes on.
    if (pmShader_GetCurrent() != nullptr && pmShaderW32DX9_GetPassCount() == 0)
    {
        crLog_Fatal("pmDrawImmediateVertices_Begin() has detected the current shader has no passes. Prismel cannot "
                    "draw immediate data without a valid pass in the current shader. Returning NULL.\n");
        return nullptr;
    }
    pmShaderW32DX9_Begin();
    uint8_t* memory = static_cast<uint8_t*>(pmDynamicVertexBuffer_Lock(s_immediate, stride, count));
    if (memory == nullptr)
    {
        pmShaderW32DX9_End();
        crLog_Error("pmDrawImmediateVertices_Begin() has failed retrieving a buffer from "
                    "pmDynamicVertexBufferDX9_Lock(). See earlier log messages. Returning NULL.\n");
        return nullptr;
    }
    s_openKind = kind;
    s_openCount = count;
    // The end call draws the full count however much was written, so vertices the caller leaves
    // out are zeros and not leftovers from an earlier batch.
    std::memset(memory, 0, size_t(bytes));
    // Filled for the plain begins as well. The iterator begins and the 2-D batches hand out this
    // one object after calling them.
    s_iterator.at = memory;
    s_iterator.end = memory + bytes;
    return memory;
}

void pmDrawImmediateVertices_End()
{
    if (s_openKind == k_drawNoneOpen)
        return;
    // Unlocked before the draw, so the written vertices are handed over before the device is asked
    // to read them.
    pmDynamicVertexBuffer_Unlock(s_immediate);
    const int32_t kind = s_openKind;
    const uint32_t count = s_openCount;
    s_openKind = k_drawNoneOpen;
    // Immediate draws use the first pass only.
    pmDraw_BeginDraw();
    if (s_quadFlag)
        pmDraw_DrawPrimitive(kind, 0, count);
    else
    {
        // Drawing quads puts the shared quad indices in place of the caller's index buffer, which
        // is restored once the quads are out.
        pmIndexBuffer* previous = pmIndexBuffer_GetCurrent();
        pmDraw_SetQuadIndexBuffer();
        pmDraw_DrawQuads(count);
        pmIndexBuffer_Set(previous);
    }
    pmDraw_EndDraw();
    // Back to the plain state for the next batch: pmDrawImmediateVertices_Begin does not set this
    // flag itself and relies on finding it raised.
    s_quadFlag = true;
}

namespace
{
// The iterator begins: their checks around the begin they name; the iterator on success.
pmVertexWriteIterator* DrawBeginIterator(const char* caller, const char* beginName, void* (*begin)(int32_t, uint32_t),
                                         int32_t kind, uint32_t count)
{
    if (s_iteratorInUse)
    {
        crLog_Error("pmDrawImmediateVertices is currently in use. This is because a pmDrawImmediateVertices Begin call "
                    "has not been paired with an End call.\n");
        return nullptr;
    }
    if (pmVertexDecl_GetCurrent() == nullptr)
    {
        crLog_Error("%s() has been called without a current vertex declaration. Call pmVertexDecl_Set with a non-NULL "
                    "parameter before calling %s().\n",
                    caller, caller);
        return nullptr;
    }
    // The begin passed in logs its own reason and fills s_iterator on success.
    if (begin(kind, count) == nullptr)
    {
        crLog_Error("%s() has failed retrieving a buffer from %s(). Check earlier log messages. Returning NULL.\n",
                    caller, beginName);
        return nullptr;
    }
    // Raised only after success, so a caller that received null must not call the end; it would
    // just be warned.
    s_iteratorInUse = true;
    return &s_iterator;
}
}  // namespace

pmVertexWriteIterator* pmDrawImmediateVertices_BeginIterator(int32_t kind, uint32_t count)
{
    return DrawBeginIterator("pmDrawImmediateVertices_BeginIterator", "pmDrawImmediateVertices_Begin",
                             pmDrawImmediateVertices_Begin, kind, count);
}

void pmDrawImmediateVertices_EndIterator()
{
    if (!s_iteratorInUse)
    {
        crLog_Warning("pmDrawImmediateVertices_EndIterator() has been called while the immediate vertices iterator is "
                      "not in use. pmDrawImmediateVertices_EndIterator() ends immediate vertex iteration begun with "
                      "one of the pmDrawImmediateVertices_BeginXIterator() functions. There are either too many calls "
                      "to pmDrawImmediateVertices_EndIterator() or one of the pmDrawImmediateVertices_BeginXIterator() "
                      "functions failed.\n");
        return;
    }
    // Lowered before the draw, so the iterator is free again even if the end finds no open batch.
    s_iteratorInUse = false;
    pmDrawImmediateVertices_End();
}

void* pmDrawImmediateVertices_BeginExtended(int32_t kind, uint32_t vertexCount)
{
    // Has to come before s_quadFlag is touched. If only the inner begin refused, the failure path
    // below would raise the flag and an open quad batch would be drawn as plain triangles.
    if (DrawIsOpen("pmDrawImmediateVertices_BeginExtended"))
        return nullptr;
    if (kind != pmExtendedPrimitive_QuadList)
    {
        crLog_Info("ERROR: Unknown or invalid extended primitive type!\n");
        return nullptr;
    }
    WarnQuadLimit("pmDrawImmediateVertices_BeginExtended", vertexCount);
    s_quadFlag = false;
    // Quads are passed on as a triangle list to satisfy the kind check; the lowered flag tells
    // pmDrawImmediateVertices_End to go through the quad indices.
    void* memory = pmDrawImmediateVertices_Begin(pmPrimitive_TriangleList, vertexCount);
    // Without this a failed quad begin would make the next plain batch draw as quads.
    if (memory == nullptr)
        s_quadFlag = true;
    return memory;
}

pmVertexWriteIterator* pmDrawImmediateVertices_BeginExtendedIterator(int32_t kind, uint32_t vertexCount)
{
    return DrawBeginIterator("pmDrawImmediateVertices_BeginExtendedIterator", "pmDrawImmediateVertices_BeginExtended",
                             pmDrawImmediateVertices_BeginExtended, kind, vertexCount);
}

void pmWrite_Float2(pmVertexWriteIterator* it, float x, float y)
{
    const float values[2] = {x, y};
    // A value that does not fit whole is dropped and the position stays put, so writing too much
    // cannot run past the buffer. A smaller value may still fit afterwards: with 10 bytes left,
    // three floats are dropped but a 4-byte colour is written.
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
    // A null iterator is accepted, as in the float writers, so a failed begin does no harm here.
    if (it != nullptr && it->end - it->at >= ptrdiff_t(sizeof(colour)))
    {
        std::memcpy(it->at, &colour, sizeof(colour));
        it->at += sizeof(colour);
    }
}

void pmWrite_Colour2D(pmVertexWriteIterator* it, uint32_t colour)
{
    // The colour is converted to the form the 2-D declaration stores before it is written, so use
    // this and not pmWrite_Colour inside 2-D batches.
    pmWrite_Colour(it, pmImmediate2D_GetStoredColour(colour));
}

// Uses the caller's current declaration, which must be three position floats followed by a 4-byte
// colour, in that order.
void pmDraw_Triangle(const maVector3D& a, const maVector3D& b, const maVector3D& c, uint8_t filled)
{
    pmVertexWriteIterator* it = filled != 0 ? pmDrawImmediateVertices_BeginIterator(pmPrimitive_TriangleStrip, 3)
                                            : pmDrawImmediateVertices_BeginIterator(pmPrimitive_LineStrip, 4);
    if (it == nullptr)
        return;
    // Four points are written in both cases. The outline needs the fourth to close the loop; the
    // filled strip reserved 3 vertices, 48 bytes at 16 each, so the fourth finds no room and the
    // writers drop it.
    for (const maVector3D* p : {&a, &b, &c, &a})
    {
        pmWrite_Float3(it, p->x, p->y, p->z);
        pmWrite_Colour(it, 0xFFFFFFFFu);
    }
    pmDrawImmediateVertices_EndIterator();
}

// ---------------------------------------------------------------------------
// 2-D

namespace
{
// A count of startups, not a flag: resources are made on the first and freed by the matching last
// shutdown.
int32_t s_im2DStarted = 0;
maMatrix4x4 s_im2DView = maMatrix4x4_Identity;
maMatrix4x4 s_im2DProjection = maMatrix4x4_Identity;
pmVertexDecl* s_im2DDecl = nullptr;
pmShader* s_im2DDefaultShader = nullptr;
pmShader* s_im2DShader = nullptr;
pmShaderSymbolId s_im2DSymbol = -1;
uint32_t s_im2DSymbolGeneration = 0;
pmVertexDecl* s_im2DSavedDecl = nullptr;
pmShader* s_im2DSavedShader = nullptr;
const char k_im2DShaderName[] = "PM_Im2DPCT";
const char k_im2DSymbolName[] = "g_pmModelView2DProj2D";

pmShaderSymbolId Im2DSymbol()
{
    // The cached id is good for one generation of the symbol table and is looked up again when
    // that changes. While the id is negative, each call tries again.
    if (s_im2DSymbol < 0 || s_im2DSymbolGeneration != pmShaderSymbols_GetGeneration())
    {
        s_im2DSymbol = pmShaderSymbols_IsStarted() ? pmShaderSymbols_GetId(k_im2DSymbolName) : -1;
        s_im2DSymbolGeneration = pmShaderSymbols_GetGeneration();
    }
    return s_im2DSymbol;
}

void Im2DRestore()
{
    // Puts back what Im2DPrepare saved and forgets it. Each path out of a prepared batch, failed
    // or ended, must come through here once.
    pmVertexDecl_Set(s_im2DSavedDecl);
    pmShader_SetCurrent(s_im2DSavedShader);
    s_im2DSavedDecl = nullptr;
    s_im2DSavedShader = nullptr;
}

// The checks, the matrix and the 2-D declaration and shader; false (logged) when the batch
// cannot begin.
bool Im2DPrepare(const char* caller, uint32_t count)
{
    if (s_im2DStarted == 0)
    {
        crLog_Error("pmImmediate2D_BeginCommon() has been called before pmImmediate2D_Startup().\n");
        return false;
    }
    if (s_im2DOpen)
    {
        crLog_Error("pmImmediate2D_BeginCommon() has been called before the last call to pmImmediate2D_Begin*() has "
                    "been terminated with pmImmediate2D_End().\n");
        return false;
    }
    // Row vectors: the stack top first, then the view, then the projection.
    maMatrix4x4 modelView;
    maMatrix4x4_Multiply(&modelView, s_im2DView, pmMatrixStack_GetTop());
    maMatrix4x4_Multiply(&s_im2DMatrix, s_im2DProjection, modelView);
    const pmShaderSymbolId symbol = Im2DSymbol();
    if (symbol >= 0)
        pmShaderSymbolId_SetMatrix(symbol, s_im2DMatrix);
    // Saved before being replaced, for Im2DRestore. The early returns above come before this
    // point, so they have nothing to undo.
    s_im2DSavedDecl = pmVertexDecl_GetCurrent();
    s_im2DSavedShader = pmShader_GetCurrent();
    pmVertexDecl_Set(s_im2DDecl);
    pmShader_SetCurrent(s_im2DShader);
    // The maximum depends on the stride of the current declaration, so it can be asked only after
    // the 2-D one is set.
    const uint32_t most = pmDrawImmediateVertices_GetMaxVertexCount();
    if (count > most)
    {
        crLog_Fatal("%s cannot draw %d vertices as the max supported vertex count is %d. To increase this on PS3 and "
                    "Win32, a larger number must be passed to pmDrawImmediateVertices_Startup.\n",
                    caller, int32_t(count), int32_t(most));
        Im2DRestore();
        return false;
    }
    return true;
}

pmVertexWriteIterator* Im2DOpened(void* memory, const char* message)
{
    // The declaration and shader were already switched, so a failed begin has to restore them. The
    // open flag goes up only on success, which lets the next batch begin after a failure.
    if (memory == nullptr)
    {
        crLog_Error("%s\n", message);
        Im2DRestore();
        return nullptr;
    }
    s_im2DOpen = true;
    return &s_iterator;
}
}  // namespace

void pmImmediate2D_Startup()
{
    // Repeated startups are counted and change nothing else, so the view, projection and shader in
    // use stay as they are.
    if (s_im2DStarted > 0)
    {
        crLog_Warning("pmImmediate2D_Startup() has been called redundantly %d times.\n", s_im2DStarted);
        ++s_im2DStarted;
        return;
    }
    s_im2DStarted = 1;
    s_im2DView = maMatrix4x4_Identity;
    pmVertexComponent components[] = {
        pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Full, 2),
        pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_High, 4),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Full, 2)};
    pmVertexComponent_InitialiseDecl(components, 3);
    s_im2DDecl = pmVertexDecl_Create(components, 3, true);
    // A missing declaration, shader or symbol is logged, yet the startup still counts and needs
    // its shutdown.
    if (s_im2DDecl == nullptr)
        crLog_Error("pmImmediate2D_Startup() couldn't create PCT vertex declaration.\n");
    s_im2DDefaultShader = pmShader_Load(k_im2DShaderName);
    if (s_im2DDefaultShader == nullptr)
        crLog_Error("pmImmediate2D_Startup() couldn't load shader \"%s\".\n", k_im2DShaderName);
    s_im2DShader = s_im2DDefaultShader;
    // Forgets an id cached by an earlier session, so the lookup on the next line is a fresh one.
    s_im2DSymbol = -1;
    if (Im2DSymbol() < 0)
        crLog_Error("pmImmediate2D_Startup() couldn't retrieve shader symbol \"%s\".\n", k_im2DSymbolName);
    // The 2-D shader samples the diffuse texture: white until one is set.
    const pmShaderSymbolId diffuse = pmShaderSymbols_IsStarted() ? pmShaderSymbols_GetId("m_pmDiffuseTexture") : -1;
    // Only a symbol that has no type yet is given the null texture; one that was already set keeps
    // its value.
    if (diffuse >= 0 && pmShaderSymbolId_GetType(diffuse) == pmShaderSymbolType_Invalid)
        pmShaderSymbolId_SetTexture(diffuse, nullptr);
    s_im2DOpen = false;
    // Called last because it checks s_im2DStarted and warns while s_im2DOpen is up; both are
    // settled by now.
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
}

void pmImmediate2D_Shutdown()
{
    if (s_im2DStarted == 0)
    {
        crLog_Warning("pmImmediate2D_Shutdown() has been called when it is currently shut down. Ignoring the call.\n");
        return;
    }
    // After three startups the first two shutdowns only count down, and the third frees the
    // declaration and shader.
    if (s_im2DStarted > 1)
    {
        --s_im2DStarted;
        crLog_Warning("Matching pmImmediate2D_Shutdown() call to redundant call %d of pmImmediate2D_Startup(). It has "
                      "not shut down pmImmediate2D.\n",
                      s_im2DStarted);
        return;
    }
    if (s_im2DOpen)
        crLog_Warning("pmImmediate2D_Shutdown() has been called before the last call to pmImmediate2D_Begin() has been "
                      "terminated with pmImmediate2D_End().\n");
    s_im2DStarted = 0;
    s_im2DOpen = false;
    // The current declaration is cleared before it is destroyed, so no pointer to the freed object
    // stays current. The shader below is treated the same way.
    if (pmVertexDecl_GetCurrent() == s_im2DDecl)
        pmVertexDecl_Set(nullptr);
    if (s_im2DDecl != nullptr)
        pmVertexDecl_Destroy(s_im2DDecl);
    s_im2DDecl = nullptr;
    // Only the default shader is destroyed. One given through pmImmediate2D_SetShader still
    // belongs to its caller and is merely forgotten.
    if (s_im2DDefaultShader != nullptr)
    {
        if (pmShader_GetCurrent() == s_im2DDefaultShader)
            pmShader_SetCurrent(nullptr);
        pmShader_Destroy(s_im2DDefaultShader);
    }
    s_im2DDefaultShader = nullptr;
    s_im2DShader = nullptr;
}

void pmImmediate2D_SetProjectionMode(int32_t mode)
{
    if (s_im2DStarted == 0)
    {
        crLog_Error("pmImmediate2D_SetProjectionMode() has been called before pmImmediate2D_Startup(). The "
                    "projection mode is unchanged.\n");
        return;
    }
    if (s_im2DOpen)
        crLog_Warning("pmImmediate2D_SetProjectionMode() has been called before the last call to pmImmediate2D_Begin() "
                      "has been terminated with pmImmediate2D_End().\n");
    if (mode < pmIm2DProjectionMode_TopLeftPixels || mode > pmIm2DProjectionMode_MinusOneToOne)
    {
        crLog_Error("pmImmediate2D_SetProjectionMode() has been called with an invalid projection mode %d. Defaulting "
                    "to pmIm2DProjectionMode_TopLeftPixels.\n",
                    mode);
        // An invalid mode falls back to pixels and so needs a current viewport, like a direct
        // request for that mode.
        mode = pmIm2DProjectionMode_TopLeftPixels;
    }
    // The unit square, with bottom 1 and top 0, so y grows downwards from the upper left corner.
    // Pixel mode stretches the same layout, while the last mode has y growing upwards.
    maProjection projection = {maProjectionKind_Orthographic, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    if (mode == pmIm2DProjectionMode_TopLeftPixels)
    {
        const pmViewport* viewport = pmViewportStack_GetTop();
        if (viewport == nullptr)
        {
            crLog_Error("pmImmediate2D_SetProjectionMode() has been called with pmIm2DProjectionMode_TopLeftPixels, "
                        "but there is no current viewport! Setting the pmIm2DProjectionMode_TopLeftPixels projection "
                        "mode must be called between pmViewport_BeginRender() and pmViewport_EndRender(). The "
                        "projection settings are unchanged.\n");
            return;
        }
        // The size is read once, here: a 1280 by 720 viewport gives x from 0 to 1280 and y from 0
        // to 720. If the viewport changes, the mode has to be set again.
        const pmViewportRect rect = pmViewport_GetViewportRect(viewport);
        // At least 1, since an orthographic matrix divides by the width and height of its range.
        projection.right = float(std::max(rect.width, 1));
        projection.bottom = float(std::max(rect.height, 1));
    }
    else if (mode == pmIm2DProjectionMode_MinusOneToOne)
        projection = {maProjectionKind_Orthographic, -1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f};
    maProjection_ToMatrix(&s_im2DProjection, projection);
}

void pmImmediate2D_SetViewMatrix(const maMatrix4x4* m)
{
    if (s_im2DStarted == 0)
    {
        crLog_Error("pmImmediate2D_SetViewMatrix() has been called before pmImmediate2D_Startup(). The view matrix is "
                    "unchanged.\n");
        return;
    }
    if (m == nullptr)
    {
        crLog_Error("pmImmediate2D_SetViewMatrix() has been called with a NULL matrix pointer. The view matrix is "
                    "unchanged.\n");
        return;
    }
    // Copied, so the caller's matrix may go away afterwards. It takes effect at the next 2-D
    // begin.
    s_im2DView = *m;
}

maMatrix4x4 pmImmediate2D_GetViewMatrix()
{
    if (s_im2DStarted == 0)
    {
        crLog_Error("pmImmediate2D_GetViewMatrix() has been called before pmImmediate2D_Startup(). Returning an "
                    "identity matrix.\n");
        return maMatrix4x4_Identity;
    }
    return s_im2DView;
}

void pmImmediate2D_SetShader(pmShader* shader)
{
    // Null returns to the default shader. The shader is made current by the next 2-D begin, so it
    // must still exist then; a batch already open keeps its own.
    s_im2DShader = shader != nullptr ? shader : s_im2DDefaultShader;
}

pmShader* pmImmediate2D_GetShader()
{
    return s_im2DShader;
}

const maMatrix4x4& pmImmediate2D_GetProjectionMatrix()
{
    return s_im2DProjection;
}

// The returned iterator must be finished with pmImmediate2D_End.
// pmDrawImmediateVertices_EndIterator would only warn, because this path does not raise
// s_iteratorInUse.
pmVertexWriteIterator* pmImmediate2D_Begin(int32_t kind, uint32_t count)
{
    if (!Im2DPrepare("pmImmediate2D_Begin", count))
        return nullptr;
    return Im2DOpened(pmDrawImmediateVertices_Begin(kind, count),
                      "pmImmediate2D_Begin() could not retrieve a buffer from pmDrawImmediateVertices_Begin().");
}

pmVertexWriteIterator* pmImmediate2D_BeginExtended(int32_t kind, uint32_t count)
{
    // Same path as the plain begin, with count in vertices: 10 quads need 40.
    if (!Im2DPrepare("pmImmediate2D_BeginExtended", count))
        return nullptr;
    return Im2DOpened(pmDrawImmediateVertices_BeginExtended(kind, count),
                      "pmImmediate2D_BeginExtended() could not retrieve a buffer from "
                      "pmDrawImmediateVertices_BeginExtended().");
}

void pmImmediate2D_End()
{
    if (s_im2DStarted == 0)
    {
        crLog_Error("pmImmediate2D_End() has been called before pmImmediate2D_Startup().\n");
        return;
    }
    if (!s_im2DOpen)
    {
        crLog_Warning("pmImmediate2D_End() has not been called before a call to pmImmediate2D_Begin().\n");
        return;
    }
    // Screen-space batches are drawn from either side.
    const pmRasteriserState* rasteriser = pmRasteriserState_GetCurrent();
    // Set before the end call, since that is where the draw happens; the caller's state returns
    // right after it.
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDrawImmediateVertices_End();
    pmRasteriserState_Set(rasteriser);
    // Lowered only after the draw, which needs it to pick the 2-D matrix. The declaration and
    // shader are restored later for the same reason: the draw uses those current at the end.
    s_im2DOpen = false;
    Im2DRestore();
}

// ---------------------------------------------------------------------------
// Statistics

void pmDrawStats_Reset()
{
    // Clears the totals only; the kind, count and stride of the last draw stay readable.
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
    // Points into the immediate buffer's own data at the last lock, so it is borrowed and must not
    // be kept past the buffer. Null when the buffer has no data to show.
    return data != nullptr ? data + pmDynamicVertexBuffer_GetLastLockOffset(s_immediate) : nullptr;
}

// ---------------------------------------------------------------------------
// Draws from the current vertex and index buffers

namespace
{
// Stream 0 holds vertices up to endVertex at the stride it is read with.
bool DrawStreamHolds(const char* caller, int32_t kind, uint64_t endVertex)
{
    // endVertex is one past the last vertex read. From offset 64, 100 vertices of 32 bytes need 64
    // + 3200 = 3264 bytes, and a buffer of exactly that size passes.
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
}  // namespace

void pmDraw_Vertices(int32_t kind, uint32_t first, uint32_t count)
{
    // The sum is made in 64 bits, so a large first plus count cannot wrap to a small end. A count
    // of 0 returns without a log entry.
    if (count == 0 || !DrawStreamHolds("pmDraw_Vertices", kind, uint64_t(first) + count))
        return;
    DrawPerPass([&] { pmDraw_DrawPrimitive(kind, first, count); });
}

void pmDraw_IndexedVertices(int32_t kind, uint32_t firstIndex, uint32_t indexCount, int32_t baseVertex,
                            uint32_t minIndex, uint32_t maxIndex)
{
    const pmIndexBuffer* indices = pmIndexBuffer_GetCurrent();
    const uint32_t available = pmIndexBuffer_GetCount(indices);
    // Written as a subtraction so that firstIndex + indexCount cannot overflow; the test before it
    // keeps available - firstIndex from going below 0.
    if (indices == nullptr || indexCount == 0 || firstIndex > available || indexCount > available - firstIndex)
    {
        crLog_Error("pmDraw_IndexedVertices - indices %u..+%u are not in the current index buffer\n", firstIndex,
                    indexCount);
        return;
    }
    // Signed 64-bit, since baseVertex may be negative: base -10 with indices 12 to 20 reads
    // vertices 2 to 10 and needs 11 in the buffer, while a minIndex of 9 would start at -1 and is
    // refused.
    const int64_t lowest = int64_t(baseVertex) + minIndex;
    if (minIndex > maxIndex || lowest < 0 ||
        !DrawStreamHolds("pmDraw_IndexedVertices", kind, uint64_t(int64_t(baseVertex) + maxIndex) + 1))
        return;
    // An index outside minIndex..maxIndex would read past what was checked. The stretch's range
    // is remembered by its buffer (a mesh drawn each frame reads its indices once); only a stretch
    // that does not fit is read again, for the index to report.
    const int32_t type = pmIndexBuffer_GetType(indices);
    const uint8_t* data = pmIndexBuffer_GetData(indices);
    uint32_t lowestIndex = 0, highestIndex = 0;
    // When the buffer cannot give the range, fits is false too. The walk below then checks each
    // index, and if all pass, the draw goes ahead with the caller's range.
    const bool fits = pmIndexBuffer_GetIndexRange(indices, firstIndex, indexCount, &lowestIndex, &highestIndex) &&
                      lowestIndex >= minIndex && highestIndex <= maxIndex;
    for (uint32_t i = firstIndex; !fits && i < firstIndex + indexCount; ++i)
    {
        uint32_t index = 0;
        if (type == pmIndexType_32Bit)
            std::memcpy(&index, data + size_t(i) * 4, 4);
        else
        {
            uint16_t narrow = 0;
            // Copied byte by byte and then widened, so 16-bit and 32-bit indices share the
            // comparison below.
            std::memcpy(&narrow, data + size_t(i) * 2, 2);
            index = narrow;
        }
        if (index < minIndex || index > maxIndex)
        {
            crLog_Error("pmDraw_IndexedVertices - index %u (%u) lies outside %u..%u\n", i, index, minIndex, maxIndex);
            return;
        }
    }
    // The stretch's own range when known, narrower than the caller's.
    const uint32_t low = fits ? lowestIndex : minIndex, high = fits ? highestIndex : maxIndex;
    DrawPerPass([&] {
        // Without an open bracket there is nothing to flush, but the draw is still counted. If the
        // flush fails, the draw is left out of the statistics too.
        if (s_bracketReady && !pmIndexBuffer_Flush())
            return;
        pmDraw_DrawIndexedPrimitive(kind, firstIndex, indexCount, baseVertex, low, high);
    });
}

// ---------------------------------------------------------------------------
// Quad lists and primitive counts

int32_t pmPrimitive_GetVertexCountFromPrimitiveCount(int32_t kind, int32_t count)
{
    // A strip or fan spends two vertices before its first triangle: 3 triangles take 5 vertices,
    // against 9 in a list.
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
    // The inverse of the function above. List kinds divide and drop an incomplete primitive, so 7
    // vertices of a triangle list are 2 triangles.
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
    // Quads are drawn as indexed triangles, so the stream is checked under that kind. Fewer than 4
    // vertices make no quad and return quietly.
    if (vertexCount < 4 || !DrawStreamHolds("pmDrawVertices_Extended", pmPrimitive_TriangleList, vertexCount))
        return;
    pmIndexBuffer* previous = pmIndexBuffer_GetCurrent();
    DrawPerPass([&] {
        // Done inside the callback, where the bracket is open, so that the quad indices are bound
        // at once and again for each pass.
        pmDraw_SetQuadIndexBuffer();
        pmDraw_DrawQuads(vertexCount);
    });
    pmIndexBuffer_Set(previous);
}

// ---------------------------------------------------------------------------
// Occlusion queries

struct pmQuery
{
    // The last number read from the device. It is returned again while a newer one is not ready.
    uint32_t result;
    int32_t kind;
    // begun is up between begin and end; ended allows the next begin. A new query starts ended, so
    // it can be begun straight away.
    bool begun;
    bool ended;
    GLuint glQuery;
    // The context that made glQuery. In a later context the name means nothing, and QueryHasGL
    // rejects it.
    uint32_t glGeneration;
};

namespace
{
// The live queries, so that device loss and reset can reach them. The creator still holds each one
// and must destroy it.
std::vector<pmQuery*> s_queries;
bool s_waitForQueryResults = false;

bool QueryHasGL(const pmQuery* query)
{
    return query->glQuery != 0 && pmGL_IsAvailable() && query->glGeneration == pmGL_GetContextGeneration();
}

// The device query, issued begun and ended once so that it holds a result.
void QueryCreateDevice(pmQuery* query)
{
    // Overwrites the name without deleting it, so an earlier device query must have been released
    // first.
    query->glQuery = 0;
    if (pmGL_IsAvailable())
    {
        pmGL.GenQueries(1, &query->glQuery);
        query->glGeneration = pmGL_GetContextGeneration();
        pmGL.BeginQuery(PM_GL_SAMPLES_PASSED, query->glQuery);
        pmGL.EndQuery(PM_GL_SAMPLES_PASSED);
    }
    else if (pmNullDevice_IsRecording())
        pmNullDevice_Record("CreateQuery %d", query->kind);
    query->begun = false;
    query->ended = true;
}

void QueryReleaseDevice(pmQuery* query)
{
    // A name from an earlier context is only forgotten. Deleting it could hit another query that
    // received the same number in the new context.
    if (QueryHasGL(query))
        pmGL.DeleteQueries(1, &query->glQuery);
    else if (query->glQuery == 0 && pmNullDevice_IsRecording())
        pmNullDevice_Record("ReleaseQuery %d", query->kind);
    query->glQuery = 0;
}
}  // namespace

pmQuery* pmQuery_Create(int32_t kind)
{
    if (kind != pmQueryType_Occlusion)
    {
        crLog_Fatal("pmQueryType %d not implemented or not supported on current platform configuration.\n", kind);
        return nullptr;
    }
    pmQuery* query = new pmQuery{0, kind, false, true, 0, 0};
    QueryCreateDevice(query);
    s_queries.push_back(query);
    return query;
}

void pmQuery_Destroy(pmQuery* query)
{
    if (query == nullptr)
        return;
    // A query still counting is ended first, because GL allows just one active query of this sort
    // and the next begin would otherwise fail.
    if (query->begun && QueryHasGL(query))
        pmGL.EndQuery(PM_GL_SAMPLES_PASSED);
    QueryReleaseDevice(query);
    // Taken off the list before the delete, or the next device loss would touch freed memory.
    std::erase(s_queries, query);
    if (s_queries.empty())
        std::vector<pmQuery*>().swap(s_queries);
    delete query;
}

void pmQuery_Begin(pmQuery* query)
{
    // A second begin without an end is ignored. Two different queries must not overlap either,
    // since GL counts samples for one at a time.
    if (query == nullptr || !query->ended)
        return;
    if (QueryHasGL(query))
        pmGL.BeginQuery(PM_GL_SAMPLES_PASSED, query->glQuery);
    else if (pmNullDevice_IsRecording())
        pmNullDevice_Record("IssueQuery begin");
    query->ended = false;
    query->begun = true;
}

void pmQuery_End(pmQuery* query)
{
    // An end without a begin is ignored, which also lets pmQuery_OnDeviceLost call this on each
    // query whatever its state.
    if (query == nullptr || !query->begun)
        return;
    if (QueryHasGL(query))
        pmGL.EndQuery(PM_GL_SAMPLES_PASSED);
    else if (pmNullDevice_IsRecording())
        pmNullDevice_Record("IssueQuery end");
    query->begun = false;
    query->ended = true;
}

// Normally does not wait: if the last result was 120 and the new one is not ready, 120 comes back
// again. With pmQuery_SetWaitForResults on, the call blocks until the new number is there.
uint32_t pmQuery_GetResult(pmQuery* query)
{
    if (query == nullptr)
        return 0;
    if (query->begun)
        return query->result;  // the device has nothing for a query still counting
    if (QueryHasGL(query))
    {
        GLuint available = 0;
        pmGL.GetQueryObjectuiv(query->glQuery, PM_GL_QUERY_RESULT_AVAILABLE, &available);
        if (available == 0)
        {
            // Pushes queued commands to the device, so that a caller polling in a loop will see
            // the result arrive in time.
            pmGL.Flush();
            pmGL.GetQueryObjectuiv(query->glQuery, PM_GL_QUERY_RESULT_AVAILABLE, &available);
        }
        // Reading the result itself waits until the device has it.
        if (available != 0 || s_waitForQueryResults)
            pmGL.GetQueryObjectuiv(query->glQuery, PM_GL_QUERY_RESULT, &query->result);
    }
    else if (!pmGL_IsAvailable() && pmNullDevice_GetScript()->queryPending == 0)
        query->result = pmNullDevice_GetScript()->queryResult;
    query->ended = true;
    return query->result;
}

void pmQuery_SetWaitForResults(bool wait)
{
    s_waitForQueryResults = wait;
}

int32_t pmQuery_GetCount()
{
    return int32_t(s_queries.size());
}

void pmQuery_OnDeviceLost()
{
    for (pmQuery* query : s_queries)
    {
        // Ended before release, so no query is left counting. The pmQuery objects live on and
        // callers' pointers stay valid.
        pmQuery_End(query);
        QueryReleaseDevice(query);
    }
}

void pmQuery_OnDeviceReset()
{
    for (pmQuery* query : s_queries)
    {
        // Expects pmQuery_OnDeviceLost to have released the old device queries. Results restart at
        // 0, as numbers from before the reset no longer apply.
        QueryCreateDevice(query);
        query->result = 0;
    }
}

// Both marker calls are empty, so bracketing a section with them has no effect on drawing.
void pmRenderSectionMarker_Begin(pmRenderSectionMarker*, const char*)
{
}

void pmRenderSectionMarker_End(const char*)
{
}
