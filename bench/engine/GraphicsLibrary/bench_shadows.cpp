// The four-split cascade computation (split boundaries, slice corners, light camera fit, texel
// snap, UV and cull matrices) against a glm fit of the same corners (look-at, corners into light
// space, bounds, orthographic projection): one frame of four splits per iteration.
// A shadow-map pass on llvmpipe (four splits into the quadrants of the 2048 map, 20,000 triangles
// each, waited for with glFinish) against a minimal depth-only GL loop drawing the same
// triangles into the same framebuffer (viewport, scissor, clear, program, one draw a split).
// The cascade pass against the same casters drawn once without shadows (the cost of four splits
// over one view), both in each iteration.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <vector>

#include "PM_Draw.h"
#include "PM_RenderTargetPool.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "bench_headless.h"

#include <algorithm>
#include <chrono>
#include <cfloat>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "SL_SceneShadows.h"

namespace
{
struct ShadowBenchScene
{
    slShadowFrustumData data;
    ShadowBenchScene()
    {
        slShadowFrustum_SetDefaults(&data, slSceneShadowSettings());
        maMatrix4x4 camera;
        maMatrix4x4_MakeOrientation(&camera, maVector3D(100.0f, 50.0f, -200.0f), maVector3D(0.0f, -0.2f, 1.0f),
                                    maVector3D(0.0f, 1.0f, 0.0f));
        maMatrix4x4_Orthonormalise(&camera);
        maMatrix4x4 view;
        maMatrix4x4_InvertOrthonormal(&view, camera);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{1.0471976f, 16.0f / 9.0f, 1.0f, 5000.0f});
        maMatrix4x4 proj, inverse;
        maProjection_ToMatrix(&proj, projection);
        maMatrix4x4_InverseOf(&inverse, proj);
        slShadowFrustum_SetViewMatrices(&data, camera, view, inverse);
        slShadowFrustum_SetLightDirection(&data, maVector3D(0.3f, -1.0f, 0.2f));
        const float bounds[6] = {-1000.0f, -10.0f, 1.0f, 1000.0f, 300.0f, 5000.0f};
        slShadowFrustum_SetCasterBounds(&data, bounds);
        data.updateMode = 0;
        data.flags &= ~uint32_t(slSceneShadowFlag_RefitOnChange);
        slShadowFrustum_RunFrame(&data);
    }
};

void BM_ShadowSplits_Tarnwing(benchmark::State& state)
{
    ShadowBenchScene scene;
    for (auto _ : state)
    {
        slShadowFrustum_ComputeSplits(&scene.data);
        for (int32_t i = 0; i < 4; ++i)
            slShadowFrustum_UpdateSplit(&scene.data, i, false, false);
        benchmark::DoNotOptimize(scene.data.splits[3].m_WtoVP);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}
BENCHMARK(BM_ShadowSplits_Tarnwing);

// The same slice corners fitted with glm: look-at from the light, bounds of the corners in light
// space, an orthographic projection and its product with the view.
void BM_ShadowSplits_Glm(benchmark::State& state)
{
    ShadowBenchScene scene;
    glm::vec3 corners[4][8];
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 8; ++k)
        {
            const maVector3D& c = scene.data.splits[s].corners[k];
            corners[s][k] = glm::vec3(c.x, c.y, c.z);
        }
    const maVector3D& l = scene.data.lightDirection;
    const glm::vec3 direction(l.x, l.y, l.z);
    const glm::vec3 eye = direction * -100000.0f;
    glm::mat4 result(1.0f);
    for (auto _ : state)
    {
        const glm::mat4 view = glm::lookAtLH(eye, eye + direction, glm::vec3(0.0f, 1.0f, 0.0f));
        for (int s = 0; s < 4; ++s)
        {
            glm::vec3 lo(FLT_MAX), hi(-FLT_MAX);
            for (const glm::vec3& c : corners[s])
            {
                const glm::vec3 p = glm::vec3(view * glm::vec4(c, 1.0f));
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            const glm::mat4 proj = glm::orthoLH_ZO(lo.x, hi.x, lo.y, hi.y, lo.z - 100.0f, hi.z);
            result = proj * view;
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}
BENCHMARK(BM_ShadowSplits_Glm);

const char k_shadowBenchShader[] =
    "technique Default\npass P\n@vertex\n#version 330 core\nuniform mat4 g_pmWorldViewProjection;\n"
    "in vec4 a_position;\nout float v_depth;\n"
    "void main() { gl_Position = a_position * g_pmWorldViewProjection; v_depth = gl_Position.z / gl_Position.w; }\n"
    "@fragment\n#version 330 core\nin float v_depth;\nout vec4 o_colour;\n"
    "void main() { o_colour = vec4(v_depth, v_depth, v_depth, 1.0); }\n";

void ShadowBenchPool(uint32_t, uint32_t)
{
    static const pmRenderTargetPoolEntry entries[] = {{2048, 2048, 1, 18, 0}};
    pmRenderTargetPool_SetEntries(entries, 1);
}

template <class F>
F ShadowEntry(const char* name)
{
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

// A headless control, the shadow with its map, and 10,000 box tops (20,000 triangles)
// scattered over the view.
struct ShadowPassDevice
{
    ShadowPassDevice()
    {
        pmRenderTargetPool_SetCreationCallback(ShadowBenchPool);
        if (benchHeadlessControl(64, 64) == nullptr)
            return;
        pmMatrixStack_Startup(32);
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        shader = benchShaderFromText("bench_shadows", k_shadowBenchShader);
        if (shader == nullptr)
            return;
        camera = pmViewport_Create();
        maProjection projection{};
        projection.kind = maProjectionKind_Perspective;
        maProjection_FromFieldOfView(&projection, maFieldOfView{1.0f, 1.0f, 1.0f, 5000.0f});
        pmViewport_SetProjection(camera, projection);
        maMatrix4x4 cameraMatrix;
        maMatrix4x4_MakeOrientation(&cameraMatrix, maVector3D(0.0f, 200.0f, -300.0f), maVector3D(0.0f, -0.3f, 1.0f),
                                    maVector3D(0.0f, 1.0f, 0.0f));
        maMatrix4x4_Orthonormalise(&cameraMatrix);
        pmViewport_SetCameraMatrix(camera, cameraMatrix);
        shadow = new slSceneShadow(slSceneShadowSettings());
        shadow->SetDisabled(false);
        shadow->SetView(camera);
        shadow->SetLightDirection(maVector3D(0.3f, -1.0f, 0.2f));
        const float bounds[6] = {-3000.0f, 0.0f, 1.0f, 3000.0f, 50.0f, 5000.0f};
        shadow->SetCasterBounds(bounds);
        shadow->ComputeSplits();
        for (int32_t i = 0; i < 4; ++i)
            shadow->UpdateSplit(i, false, false);

        uint32_t seed = 86;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (int32_t q = 0; q < kQuads; ++q)
        {
            const float x = next() * 2000.0f - 1000.0f, z = next() * 2000.0f - 200.0f, y = next() * 50.0f;
            const float a[3] = {x, y, z}, b[3] = {x + 6, y, z}, c[3] = {x + 6, y, z + 6}, d[3] = {x, y, z + 6};
            for (const float* v : {a, b, c, a, c, d})
                positions.insert(positions.end(), v, v + 3);
        }
        pmVertexComponent components[1] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3)};
        decl = pmVertexDecl_Create(components, 1, false);
        buffer = pmVertexBuffer_CreateFromData(int32_t(positions.size() * sizeof(float)), positions.data());
        if (pmRenderControl_BeginRender() != 1)
            return;
        program = pmShader_GetProgram(shader, 0);
        viewport = ShadowEntry<decltype(viewport)>("glViewport");
        scissor = ShadowEntry<decltype(scissor)>("glScissor");
        clear = ShadowEntry<decltype(clear)>("glClear");
        useProgram = ShadowEntry<decltype(useProgram)>("glUseProgram");
        bindVertexArray = ShadowEntry<decltype(bindVertexArray)>("glBindVertexArray");
        uniformMatrix4fv = ShadowEntry<decltype(uniformMatrix4fv)>("glUniformMatrix4fv");
        drawArrays = ShadowEntry<decltype(drawArrays)>("glDrawArrays");
        finish = ShadowEntry<decltype(finish)>("glFinish");
        matrixLocation = pmGL.GetUniformLocation(program, "g_pmWorldViewProjection");
        ready = finish != nullptr && drawArrays != nullptr;
    }

    // The raw loop's set-up: the shadow target with the states of `split` bound by one pass of
    // ours, the same shader and vertices; gives the vertex array the raw draws use.
    GLuint BeginRawSplit(int32_t split)
    {
        shadow->BeginShadowRender();
        shadow->BeginSplitRender(split);
        pmShader_SetCurrent(shader);
        pmVertexDecl_Set(decl);
        pmVertexBuffer_Set(buffer);
        pmDraw_BeginDraw();
        pmDraw_EndDraw();
        return pmVertexDecl_Flush();
    }

    // One raw draw of every caster into a square of the target: viewport, scissor, clear, matrix.
    void DrawRaw(GLint x, GLint y, GLsizei size, const maMatrix4x4& matrix)
    {
        viewport(x, y, size, size);
        scissor(x, y, size, size);
        clear(0x00004000 | 0x00000100 | 0x00000400); // colour, depth, stencil
        uniformMatrix4fv(matrixLocation, 1, 1, &matrix.m[0][0]);
        drawArrays(PM_GL_TRIANGLES, 0, kQuads * 6);
    }

    // Our pass: the game's calls for four splits.
    void RenderTarnwing()
    {
        shadow->BeginShadowRender();
        for (int32_t i = 0; i < 4; ++i)
        {
            shadow->BeginSplitRender(i);
            pmShader_SetCurrent(shader);
            pmVertexDecl_Set(decl);
            pmVertexBuffer_Set(buffer);
            pmDraw_Vertices(pmPrimitive_TriangleList, 0, uint32_t(kQuads * 6));
            shadow->SetSplitUVMatrix(i);
        }
        shadow->EndShadowRender();
        shadow->SetAllShaderConstants();
    }

    static constexpr int32_t kQuads = 10000;
    bool ready = false;
    pmViewport* camera = nullptr;
    slSceneShadow* shadow = nullptr;
    pmShader* shader = nullptr;
    pmVertexDecl* decl = nullptr;
    pmVertexBuffer* buffer = nullptr;
    std::vector<float> positions;
    GLuint program = 0;
    GLint matrixLocation = -1;
    void (*viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (*scissor)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (*clear)(GLbitfield) = nullptr;
    void (*useProgram)(GLuint) = nullptr;
    void (*bindVertexArray)(GLuint) = nullptr;
    void (*uniformMatrix4fv)(GLint, GLsizei, GLboolean, const GLfloat*) = nullptr;
    void (*drawArrays)(GLenum, GLint, GLsizei) = nullptr;
    void (*finish)() = nullptr;
};

ShadowPassDevice& GetShadowPassDevice()
{
    static ShadowPassDevice device;
    return device;
}

void BM_ShadowPass_Tarnwing(benchmark::State& state)
{
    ShadowPassDevice& device = GetShadowPassDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    for (auto _ : state)
    {
        device.RenderTarnwing();
        device.finish();
    }
    state.SetItemsProcessed(state.iterations() * 4 * ShadowPassDevice::kQuads * 2);
}
BENCHMARK(BM_ShadowPass_Tarnwing)->Unit(benchmark::kMillisecond)->UseRealTime();

// The minimal loop: the same framebuffer, states and vertex array set up once by one pass of
// ours, then per split a viewport, a scissor, a clear, the split's matrix and one draw.
void BM_ShadowPass_RawGL(benchmark::State& state)
{
    ShadowPassDevice& device = GetShadowPassDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    device.RenderTarnwing();
    // Leave the target bound with the shadow states of the last split.
    const GLuint vertexArray = device.BeginRawSplit(3);
    slSceneShadow& shadow = *device.shadow;
    maMatrix4x4 matrices[4];
    for (int32_t i = 0; i < 4; ++i)
        matrices[i] = shadow.Frustum().splits[i].m_WtoVP;
    for (auto _ : state)
    {
        device.useProgram(device.program);
        device.bindVertexArray(vertexArray);
        for (int32_t i = 0; i < 4; ++i)
            device.DrawRaw((i & 1) != 0 ? 1024 : 0, i >= 2 ? 1024 : 0, 1024, matrices[i]);
        device.finish();
    }
    shadow.EndShadowRender();
    state.SetItemsProcessed(state.iterations() * 4 * ShadowPassDevice::kQuads * 2);
}
BENCHMARK(BM_ShadowPass_RawGL)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cascade pass against the same casters drawn once without shadows: the whole 2048 x 2048
// target cleared and drawn once from the camera (the pixels of the four quadrants together),
// both timed in each iteration so the machine's load falls on both alike. The iteration's time
// is the cascade's; the counters give both and their ratio.
void BM_ShadowCascadeOverCastersOnce(benchmark::State& state)
{
    ShadowPassDevice& device = GetShadowPassDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    device.RenderTarnwing();
    device.finish();
    maMatrix4x4 viewProjection;
    maMatrix4x4_Multiply(&viewProjection, pmViewport_GetProjectionMatrix(device.camera),
                         pmViewport_GetViewMatrix(device.camera));
    using Clock = std::chrono::steady_clock;
    double cascadeSeconds = 0.0, onceSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        device.RenderTarnwing();
        device.finish();
        const Clock::time_point cascadeEnd = Clock::now();
        // Once: the shadow's target with no split, one viewport, one clear, one draw.
        const GLuint vertexArray = device.BeginRawSplit(0);
        device.useProgram(device.program);
        device.bindVertexArray(vertexArray);
        device.DrawRaw(0, 0, 2048, viewProjection);
        device.finish();
        device.shadow->EndShadowRender();
        const Clock::time_point onceEnd = Clock::now();
        const double cascade = std::chrono::duration<double>(cascadeEnd - start).count();
        cascadeSeconds += cascade;
        onceSeconds += std::chrono::duration<double>(onceEnd - cascadeEnd).count();
        state.SetIterationTime(cascade);
    }
    const double n = double(state.iterations());
    state.counters["cascade_ms"] = 1e3 * cascadeSeconds / n;
    state.counters["once_ms"] = 1e3 * onceSeconds / n;
    state.counters["cascade_over_once"] = onceSeconds > 0.0 ? cascadeSeconds / onceSeconds : 0.0;
}
BENCHMARK(BM_ShadowCascadeOverCastersOnce)->Unit(benchmark::kMillisecond)->UseManualTime();
} // namespace

BENCHMARK_MAIN();
