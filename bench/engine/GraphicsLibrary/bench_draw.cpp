// Draw calls and immediate vertices on llvmpipe (EGL surfaceless), against the plain GL way of
// doing the same:
// - 10 to 10,000 small indexed draws a frame (two triangles each, a matrix per draw), waited
//   for with glFinish: the draw path (stream and index checks, shader flush, vertex array)
//   against glUseProgram / glBindVertexArray once and glUniformMatrix4fv + glDrawElementsBaseVertex
//   per draw. Items are draw calls; the time is the frame's.
// - immediate vertices of 16 bytes written into the dynamic buffer (unsynchronised maps, orphaned
//   on wrap) and drawn, against the same vertices written to memory, sent with glBufferSubData
//   and drawn. Bytes are the vertex bytes.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cstring>
#include <string>
#include <vector>

#include "PM_Draw.h"
#include "PM_Viewport.h"
#include "bench_headless.h"

namespace
{
const char k_drawShaderText[] =
    "technique Default\npass P\n@vertex\n#version 330 core\nuniform mat4 g_pmWorldViewProjection;\n"
    "in vec4 a_position;\nin vec4 a_colour;\nout vec4 v_colour;\n"
    "void main() { gl_Position = a_position * g_pmWorldViewProjection; v_colour = a_colour; }\n"
    "@fragment\n#version 330 core\nin vec4 v_colour;\nout vec4 o_colour;\nvoid main() { o_colour = v_colour; }\n";

template <class F>
F Entry(const char* name)
{
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

// One headless control inside a viewport render, a position-and-colour declaration, a quad of
// four vertices with six indices, and the raw entry points of the plain loops.
struct DrawDevice
{
    DrawDevice()
    {
        control = benchHeadlessControl(256, 256);
        if (control == nullptr)
            return;
        pmMatrixStack_Startup(32);
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmDrawImmediateVertices_Startup(655360);
        shader = benchShaderFromText("bench_draw", k_drawShaderText);
        if (shader == nullptr)
            return;
        pmVertexComponent components[2] = {
            pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
            pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_Low,
                                   4)};
        decl = pmVertexDecl_Create(components, 2, false);
        // A small quad near the centre of the view, so that each draw covers a few pixels.
        struct Vertex
        {
            float x, y, z;
            uint32_t colour;
        } quad[4] = {{-0.01f, -0.01f, 0.5f, 0xFF0000FFu},
                     {0.01f, -0.01f, 0.5f, 0xFF00FF00u},
                     {0.01f, 0.01f, 0.5f, 0xFFFF0000u},
                     {-0.01f, 0.01f, 0.5f, 0xFFFFFFFFu}};
        const uint16_t indices[6] = {0, 1, 3, 3, 1, 2};
        vertices = pmVertexBuffer_CreateFromData(sizeof(quad), quad);
        indexBuffer = pmIndexBuffer_CreateFromData(6, pmIndexType_16Bit, indices);
        viewport = pmViewport_Create();
        if (pmRenderControl_BeginRender() != 1)
            return;
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        pmShader_SetCurrent(shader);
        pmVertexDecl_Set(decl);
        pmVertexBuffer_Set(vertices);
        pmIndexBuffer_Set(indexBuffer);
        // One draw of each kind first: the driver compiles its variants on first use.
        pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, 6, 0, 0, 3);
        if (void* first = pmDrawImmediateVertices_Begin(pmPrimitive_PointList, 1))
        {
            std::memset(first, 0, 16);
            pmDrawImmediateVertices_End();
        }
        program = pmShader_GetProgram(shader, 0);
        useProgram = Entry<decltype(useProgram)>("glUseProgram");
        bindVertexArray = Entry<decltype(bindVertexArray)>("glBindVertexArray");
        uniformMatrix4fv = Entry<decltype(uniformMatrix4fv)>("glUniformMatrix4fv");
        drawElementsBaseVertex = Entry<decltype(drawElementsBaseVertex)>("glDrawElementsBaseVertex");
        drawArrays = Entry<decltype(drawArrays)>("glDrawArrays");
        bindBuffer = Entry<decltype(bindBuffer)>("glBindBuffer");
        bufferData = Entry<decltype(bufferData)>("glBufferData");
        bufferSubData = Entry<decltype(bufferSubData)>("glBufferSubData");
        bindVertexBuffer = Entry<decltype(bindVertexBuffer)>("glBindVertexBuffer");
        genBuffers = Entry<decltype(genBuffers)>("glGenBuffers");
        finish = Entry<decltype(finish)>("glFinish");
        matrixLocation = pmGL.GetUniformLocation(program, "g_pmWorldViewProjection");
        ready = finish != nullptr && bufferSubData != nullptr;
    }

    // The declaration's vertex array with the quad's streams and indices bound, for the plain
    // loop to draw from as it would from its own.
    GLuint BoundVertexArray()
    {
        pmDraw_BeginDraw();
        pmIndexBuffer_Flush();
        pmDraw_EndDraw();
        return pmVertexDecl_Flush();
    }

    // The matrix the draw path uploads: the viewport's world-to-projection times the stack
    // top, so that both sides cover the same pixels.
    static maMatrix4x4 WorldViewProjection()
    {
        maMatrix4x4 worldToProjection;
        pmTransform_GetWorldToProjection(&worldToProjection, 0);
        maMatrix4x4 matrix;
        maMatrix4x4_Multiply(&matrix, worldToProjection, pmMatrixStack_GetTop());
        return matrix;
    }

    bool ready = false;
    pmRenderControl* control = nullptr;
    pmShader* shader = nullptr;
    pmVertexDecl* decl = nullptr;
    pmVertexBuffer* vertices = nullptr;
    pmIndexBuffer* indexBuffer = nullptr;
    pmViewport* viewport = nullptr;
    GLuint program = 0;
    GLint matrixLocation = -1;
    void (*useProgram)(GLuint) = nullptr;
    void (*bindVertexArray)(GLuint) = nullptr;
    void (*uniformMatrix4fv)(GLint, GLsizei, GLboolean, const GLfloat*) = nullptr;
    void (*drawElementsBaseVertex)(GLenum, GLsizei, GLenum, const void*, GLint) = nullptr;
    void (*drawArrays)(GLenum, GLint, GLsizei) = nullptr;
    void (*bindBuffer)(GLenum, GLuint) = nullptr;
    void (*bufferData)(GLenum, GLsizeiptr, const void*, GLenum) = nullptr;
    void (*bufferSubData)(GLenum, GLintptr, GLsizeiptr, const void*) = nullptr;
    void (*bindVertexBuffer)(GLuint, GLuint, GLintptr, GLsizei) = nullptr;
    void (*genBuffers)(GLsizei, GLuint*) = nullptr;
    void (*finish)() = nullptr;
};

DrawDevice& GetDrawDevice()
{
    static DrawDevice device;
    return device;
}

void DrawCallArguments(benchmark::internal::Benchmark* b)
{
    for (int draws : {10, 100, 1000, 10000})
        b->Arg(draws);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_IndexedDraws_Tarnwing(benchmark::State& state)
{
    DrawDevice& device = GetDrawDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int64_t draws = state.range(0);
    for (auto _ : state)
    {
        for (int64_t i = 0; i < draws; ++i)
            pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, 6, 0, 0, 3);
        device.finish();
    }
    state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(BM_IndexedDraws_Tarnwing)->Apply(DrawCallArguments);

// The minimal GL loop: program and vertex array bound once, a matrix and a draw per call.
void BM_IndexedDraws_RawGL(benchmark::State& state)
{
    DrawDevice& device = GetDrawDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int64_t draws = state.range(0);
    const GLuint vertexArray = device.BoundVertexArray();
    const maMatrix4x4 matrix = device.WorldViewProjection();
    for (auto _ : state)
    {
        device.useProgram(device.program);
        device.bindVertexArray(vertexArray);
        for (int64_t i = 0; i < draws; ++i)
        {
            device.uniformMatrix4fv(device.matrixLocation, 1, 1, &matrix.m[0][0]);
            device.drawElementsBaseVertex(PM_GL_TRIANGLES, 6, PM_GL_UNSIGNED_SHORT, nullptr, 0);
        }
        device.finish();
    }
    state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(BM_IndexedDraws_RawGL)->Apply(DrawCallArguments);

void ImmediateArguments(benchmark::internal::Benchmark* b)
{
    for (int vertices : {64, 1024, 16384})
        b->Arg(vertices);
    b->UseRealTime();
}

// Points outside the view: the draw clips them all, so the time is the vertices' way there.
void WritePoints(pmVertexWriteIterator* it, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
    {
        pmWrite_Float3(it, 4.0f + float(i & 7), 4.0f, 0.5f);
        pmWrite_Colour(it, 0xFFFFFFFFu);
    }
}

void BM_ImmediateVertices_Tarnwing(benchmark::State& state)
{
    DrawDevice& device = GetDrawDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int64_t count = state.range(0);
    for (auto _ : state)
    {
        pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_PointList, uint32_t(count));
        WritePoints(it, count);
        pmDrawImmediateVertices_EndIterator();
        device.finish();
    }
    state.SetBytesProcessed(state.iterations() * count * 16);
}
BENCHMARK(BM_ImmediateVertices_Tarnwing)->Apply(ImmediateArguments);

// The same vertices written to memory, then sent with glBufferSubData into one buffer and drawn.
void BM_ImmediateVertices_BufferSubData(benchmark::State& state)
{
    DrawDevice& device = GetDrawDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int64_t count = state.range(0);
    std::vector<uint8_t> staging(size_t(count) * 16);
    GLuint buffer = 0;
    device.genBuffers(1, &buffer);
    device.bindBuffer(PM_GL_ARRAY_BUFFER, buffer);
    device.bufferData(PM_GL_ARRAY_BUFFER, GLsizeiptr(staging.size()), nullptr, PM_GL_DYNAMIC_DRAW);
    const GLuint vertexArray = device.BoundVertexArray();
    const maMatrix4x4 matrix = device.WorldViewProjection();
    for (auto _ : state)
    {
        pmVertexWriteIterator it = {staging.data(), staging.data() + staging.size()};
        WritePoints(&it, count);
        device.useProgram(device.program);
        device.bindVertexArray(vertexArray);
        device.uniformMatrix4fv(device.matrixLocation, 1, 1, &matrix.m[0][0]);
        device.bindBuffer(PM_GL_ARRAY_BUFFER, buffer);
        device.bufferSubData(PM_GL_ARRAY_BUFFER, 0, GLsizeiptr(staging.size()), staging.data());
        device.bindVertexBuffer(0, buffer, 0, 16);
        device.drawArrays(PM_GL_POINTS, 0, GLsizei(count));
        device.finish();
    }
    // The quad's binding again for the draws that follow.
    pmVertexBuffer_Set(device.vertices);
    state.SetBytesProcessed(state.iterations() * count * 16);
}
BENCHMARK(BM_ImmediateVertices_BufferSubData)->Apply(ImmediateArguments);
}  // namespace

BENCHMARK_MAIN();
