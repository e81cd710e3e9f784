// The graphics device layer on llvmpipe (EGL surfaceless) against the plainest alternatives:
// an empty frame against a minimal GL loop (bind, clear, blit), render-state sets against the
// raw GL calls they stand for, and cached transforms against glm's products.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <glm/glm.hpp>

#include "PM_GL.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Viewport.h"

namespace
{
// The 16 to 9 shape is repeated in the projection below, where 720 / 1280 gives the half height of
// 0.5625 for a half width of 1.
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;

// One headless control for the whole run.
struct Device
{
    // The back end is chosen before the control is created, and the viewport gets its projection
    // once, for all the benchmarks that use it.
    Device()
    {
        pmDirect3D_Startup();
        pmRenderControl_SetBackEnd(pmBackEnd_Headless);
        pmRenderControlParams params = {2, kWidth, kHeight, 3, 2, 2, nullptr, 0, 0};
        control = pmRenderControl_Create(&params);
        pmMatrixStack_Startup(32);
        viewport = pmViewport_Create();
        const maProjection projection = {maProjectionKind_Perspective, -1.0f, 1.0f, -0.5625f, 0.5625f, 1.0f, 5000.0f};
        pmViewport_SetProjection(viewport, projection);
        // The driver's own entry points, without the library in between.
        raw.genFramebuffers = reinterpret_cast<decltype(raw.genFramebuffers)>(eglGetProcAddress("glGenFramebuffers"));
        raw.genRenderbuffers = reinterpret_cast<decltype(raw.genRenderbuffers)>(eglGetProcAddress("glGenRenderbuffers"));
        raw.bindRenderbuffer = reinterpret_cast<decltype(raw.bindRenderbuffer)>(eglGetProcAddress("glBindRenderbuffer"));
        raw.renderbufferStorage =
            reinterpret_cast<decltype(raw.renderbufferStorage)>(eglGetProcAddress("glRenderbufferStorage"));
        raw.framebufferRenderbuffer =
            reinterpret_cast<decltype(raw.framebufferRenderbuffer)>(eglGetProcAddress("glFramebufferRenderbuffer"));
        raw.bindFramebuffer = reinterpret_cast<decltype(raw.bindFramebuffer)>(eglGetProcAddress("glBindFramebuffer"));
        raw.clearColor = reinterpret_cast<decltype(raw.clearColor)>(eglGetProcAddress("glClearColor"));
        raw.clear = reinterpret_cast<decltype(raw.clear)>(eglGetProcAddress("glClear"));
        raw.blitFramebuffer = reinterpret_cast<decltype(raw.blitFramebuffer)>(eglGetProcAddress("glBlitFramebuffer"));
        raw.finish = reinterpret_cast<decltype(raw.finish)>(eglGetProcAddress("glFinish"));
        raw.enable = reinterpret_cast<decltype(raw.enable)>(eglGetProcAddress("glEnable"));
        raw.disable = reinterpret_cast<decltype(raw.disable)>(eglGetProcAddress("glDisable"));
        raw.blendFuncSeparate =
            reinterpret_cast<decltype(raw.blendFuncSeparate)>(eglGetProcAddress("glBlendFuncSeparate"));
        raw.blendEquationSeparate =
            reinterpret_cast<decltype(raw.blendEquationSeparate)>(eglGetProcAddress("glBlendEquationSeparate"));
        raw.depthFunc = reinterpret_cast<decltype(raw.depthFunc)>(eglGetProcAddress("glDepthFunc"));
        raw.depthMask = reinterpret_cast<decltype(raw.depthMask)>(eglGetProcAddress("glDepthMask"));
        raw.cullFace = reinterpret_cast<decltype(raw.cullFace)>(eglGetProcAddress("glCullFace"));
    }
    // A control alone is not enough: its back end must also be the headless one that was asked
    // for.
    bool Ready() const { return control != nullptr && pmRenderControl_GetBackEnd(control) == pmBackEnd_Headless; }

    pmRenderControl* control = nullptr;
    pmViewport* viewport = nullptr;
    // Each field's type is reused in the cast that fills it, so a wrong signature here would go
    // unnoticed by the compiler.
    struct
    {
        void (*genFramebuffers)(GLsizei, GLuint*);
        void (*genRenderbuffers)(GLsizei, GLuint*);
        void (*bindRenderbuffer)(GLenum, GLuint);
        void (*renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
        void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
        void (*bindFramebuffer)(GLenum, GLuint);
        void (*clearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
        void (*clear)(GLbitfield);
        void (*blitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
        void (*finish)();
        void (*enable)(GLenum);
        void (*disable)(GLenum);
        void (*blendFuncSeparate)(GLenum, GLenum, GLenum, GLenum);
        void (*blendEquationSeparate)(GLenum, GLenum);
        void (*depthFunc)(GLenum);
        void (*depthMask)(GLboolean);
        void (*cullFace)(GLenum);
    } raw;
};

// Created on first use, before the timed loop of whichever benchmark asks first, and then shared
// by the rest.
Device& GetDevice()
{
    static Device device;
    return device;
}

void BM_EmptyFrame_Tarnwing(benchmark::State& state)
{
    Device& device = GetDevice();
    if (!device.Ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    for (auto _ : state)
    {
        pmRenderControl_BeginRender();
        pmViewport_BeginRender(device.viewport, pmClear_All, 1.0f, 0);
        pmViewport_EndRender(device.viewport);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        // Waits for the frame to be drawn, as the plain loop does, so that both rows time the
        // drawing and not just the submission.
        pmGL.Finish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyFrame_Tarnwing)->Unit(benchmark::kMicrosecond);

// The least a frame can be: bind the back buffer, clear it, copy it out, wait.
void BM_EmptyFrame_RawGL(benchmark::State& state)
{
    Device& device = GetDevice();
    if (!device.Ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    auto& gl = device.raw;
    // The first framebuffer plays the back buffer and the second receives the copy. Each has a
    // colour renderbuffer of its own and no depth, since nothing here is tested against depth.
    GLuint framebuffers[2] = {};
    GLuint colour[2] = {};
    gl.genFramebuffers(2, framebuffers);
    gl.genRenderbuffers(2, colour);
    for (int i = 0; i < 2; ++i)
    {
        gl.bindRenderbuffer(PM_GL_RENDERBUFFER, colour[i]);
        // Storage is allocated once before timing starts, so an iteration consists of binds, one
        // clear, one blit and the wait.
        gl.renderbufferStorage(PM_GL_RENDERBUFFER, PM_GL_RGBA8, kWidth, kHeight);
        gl.bindFramebuffer(PM_GL_FRAMEBUFFER, framebuffers[i]);
        gl.framebufferRenderbuffer(PM_GL_FRAMEBUFFER, PM_GL_COLOR_ATTACHMENT0, PM_GL_RENDERBUFFER, colour[i]);
    }
    for (auto _ : state)
    {
        gl.bindFramebuffer(PM_GL_FRAMEBUFFER, framebuffers[0]);
        gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.clear(PM_GL_COLOR_BUFFER_BIT);
        // The clear needed the framebuffer bound for drawing; the blit reads from one and writes
        // to another, so the two binding points are now set separately.
        gl.bindFramebuffer(PM_GL_READ_FRAMEBUFFER, framebuffers[0]);
        gl.bindFramebuffer(PM_GL_DRAW_FRAMEBUFFER, framebuffers[1]);
        // The destination's y runs from the height down to 0, which turns the picture over: the
        // bottom source row lands in the top row. The sizes are equal, so nearest filtering copies
        // pixel for pixel.
        gl.blitFramebuffer(0, 0, kWidth, kHeight, 0, kHeight, kWidth, 0, PM_GL_COLOR_BUFFER_BIT, PM_GL_NEAREST);
        gl.finish();
    }
    pmGL.DeleteFramebuffers(2, framebuffers);
    pmGL.DeleteRenderbuffers(2, colour);
    // The raw calls changed the framebuffer binding without the device layer, so its back buffer
    // is bound again for whatever runs next.
    pmRenderControl_BindBackBuffer();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyFrame_RawGL)->Unit(benchmark::kMicrosecond);

// State groups in one pass; the items of both rows count these groups and not single calls.
constexpr int kStateSets = 1000;

// A pass's state pattern: the same predefined states asked for before every draw, with a
// change between opaque and alpha-blended halves.
void BM_StateSets_Tarnwing(benchmark::State& state)
{
    Device& device = GetDevice();
    if (!device.Ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    // The frame is opened and closed outside the loop, so only the state sets are timed.
    pmRenderControl_BeginRender();
    for (auto _ : state)
    {
        for (int i = 0; i < kStateSets; ++i)
        {
            // Groups 0 to 499 are opaque and 500 to 999 blended. The depth and blend states
            // therefore change twice a round, at 500 and again on returning to 0, which makes 4
            // real changes in 3000 sets once the loop is running.
            const bool blended = i >= kStateSets / 2;
            pmRasteriserState_Set(&pmRasteriserState_CullCW);
            pmDepthStencilState_Set(blended ? &pmDepthStencilState_TestNoWrite : &pmDepthStencilState_TestWrite);
            pmBlendState_Set(blended ? &pmBlendState_AlphaBlend : &pmBlendState_Opaque, 0);
        }
    }
    pmRenderControl_EndRender();
    state.SetItemsProcessed(state.iterations() * kStateSets);
}
BENCHMARK(BM_StateSets_Tarnwing);

// The same pattern as the GL calls a renderer without state tracking makes.
void BM_StateSets_RawGL(benchmark::State& state)
{
    Device& device = GetDevice();
    if (!device.Ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    auto& gl = device.raw;
    for (auto _ : state)
    {
        // Each group issues 8 GL calls whether or not they change anything, so a round makes 8000
        // calls.
        for (int i = 0; i < kStateSets; ++i)
        {
            const bool blended = i >= kStateSets / 2;
            gl.enable(PM_GL_CULL_FACE);
            gl.cullFace(PM_GL_BACK);
            gl.enable(PM_GL_DEPTH_TEST);
            gl.depthFunc(0x0203);
            gl.depthMask(blended ? 0 : 1);
            (blended ? gl.enable : gl.disable)(PM_GL_BLEND);
            // The opaque half sets one and zero even though blending is off then, because a
            // renderer that tracks nothing cannot know that the call is needless.
            gl.blendFuncSeparate(blended ? PM_GL_SRC_ALPHA : PM_GL_ONE, blended ? PM_GL_ONE_MINUS_SRC_ALPHA : PM_GL_ZERO,
                                 blended ? PM_GL_SRC_ALPHA : PM_GL_ONE, blended ? PM_GL_ONE_MINUS_SRC_ALPHA : PM_GL_ZERO);
            gl.blendEquationSeparate(PM_GL_FUNC_ADD, PM_GL_FUNC_ADD);
        }
    }
    state.SetItemsProcessed(state.iterations() * kStateSets);
}
BENCHMARK(BM_StateSets_RawGL);

// With 4 requests each, a round asks for 1024 matrices, but the items are counted in objects.
constexpr int kObjects = 256;
constexpr int kRequests = 4;  // transform requests per object (one per shader constant bound to it)

// Gives both transform rows the same input: 16 columns 10 apart, with each further row 1 deeper.
// Object 37 is column 5, row 2, so it stands at (50, 0, 52) with a scale of 1.5.
std::vector<maMatrix4x4> Placements()
{
    std::vector<maMatrix4x4> placements(kObjects);
    for (int i = 0; i < kObjects; ++i)
    {
        maMatrix4x4_MakeTranslation(&placements[i], maVector3D(float(i % 16) * 10.0f, 0.0f, 50.0f + float(i / 16)));
        // Written after the translation is made, since that call fills the matrix. Only x and y
        // are scaled, by 1, 1.5 or 2 in turn.
        placements[i].m[0][0] = placements[i].m[1][1] = 1.0f + float(i % 3) * 0.5f;
    }
    return placements;
}

// Objects drawn with their local-to-projection matrix asked for several times each.
void BM_Transforms_Tarnwing(benchmark::State& state)
{
    Device& device = GetDevice();
    const std::vector<maMatrix4x4> placements = Placements();
    maMatrix4x4 camera = maMatrix4x4_Identity;
    // Row 3 holds the translation, so this puts the camera at z = -10.
    camera.m[3][2] = -10.0f;
    pmViewport_SetCameraMatrix(device.viewport, camera);
    // The transform calls take no viewport argument; they work from the one on top of this stack,
    // so it stays pushed for the whole loop.
    pmViewportStack_Push(device.viewport);
    maMatrix4x4 out;
    for (auto _ : state)
    {
        for (const maMatrix4x4& placement : placements)
        {
            // A new placement makes the matrices of the previous object stale, so the first
            // request has to compute and the other three can reuse its result.
            pmMatrixStack_PushPostMultiplyMatrix(placement);
            for (int r = 0; r < kRequests; ++r)
            {
                pmTransform_GetLocalToProjection(&out, 0);
                // Makes the compiler treat the matrix as used, so that repeated requests are not
                // dropped.
                benchmark::DoNotOptimize(out);
            }
            pmMatrixStack_PopMatrix();
        }
    }
    pmViewportStack_Pop();
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_Transforms_Tarnwing);

// glm computes the product for every request.
void BM_Transforms_Glm(benchmark::State& state)
{
    const std::vector<maMatrix4x4> placements = Placements();
    std::vector<glm::mat4> models(kObjects);
    // maMatrix4x4 is written for row vectors and glm for column vectors. Row r therefore goes into
    // glm column r, which puts the translation where glm expects it.
    for (int i = 0; i < kObjects; ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                models[i][r][c] = placements[i].m[r][c];
    glm::mat4 view(1.0f);
    // The view is the inverse of the camera's placement: a camera at z = -10 moves the world by
    // +10.
    view[3][2] = 10.0f;
    glm::mat4 projection(0.0f);
    projection[0][0] = -1.0f;
    // The inverse of the half height, 1 / 0.5625.
    projection[1][1] = 1.7777778f;
    // Together with the terms below this maps depth to 0 at the near plane and 1 at the far one.
    // At z = 1 the two terms cancel to 0; at z = 5000 they give 5000, and dividing by w = z = 5000
    // leaves 1.
    projection[2][2] = 5000.0f / 4999.0f;
    projection[2][3] = 1.0f;
    projection[3][2] = -5000.0f / 4999.0f;
    glm::mat4 out;
    for (auto _ : state)
    {
        for (const glm::mat4& model : models)
            for (int r = 0; r < kRequests; ++r)
            {
                // Evaluated from left to right, so each request pays for two full matrix products,
                // and the product of projection and view is made again each time.
                out = projection * view * model;
                benchmark::DoNotOptimize(out);
            }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_Transforms_Glm);
}  // namespace

BENCHMARK_MAIN();
