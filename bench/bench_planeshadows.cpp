// The plane shadows' cost in a frame on llvmpipe (256 Spitfires spread ahead of the camera,
// 320 x 180): the frame with the shadow update (the casters chosen, up to four self-shadow buffers
// of 1024 x 1024 drawn from the sun) and the opaque plane pass reading the buffers, against the
// same frame without shadows. Items are planes; each frame ends with the client waited for. A
// 30 Hz frame is 33.3 ms.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Graphics/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Swarms/GFX_SwarmPlaneCull.h"
#include "Graphics/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "Maths/MA_Quaternion.h"
#include "PM_Model.h"
#include "PM_RenderTargetPool.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "SW_Plane.h"
#include "bench_headless.h"

namespace
{
// Times whole frames of 256 planes, with one flag deciding whether the shadow update runs. The
// device is built once and counts as ready only when all four shadow targets were acquired. Each
// run places the planes from a fixed seed, culls them once and lists every plane as a shadow
// caster too. Inside a frame the shadow update comes first and the plane pass second, because the
// pass reads the buffers that the update draws.
constexpr float kFieldOfView = 0.9f;
constexpr uint32_t kPlanes = 256;

char* PlaneDataShaderHook(const char* name, const char* extension, size_t* size)
{
    return benchShaderFileFromFolder(TW_BENCH_SHADER_DIR, name, extension, size);
}

// The render-target pool the shadow buffers come from, made with the control.
void ShadowPool(uint32_t, uint32_t)
{
    // The two arguments go unused: the entries come from the shadow code's own description of the
    // targets it needs.
    std::vector<pmRenderTargetPoolEntry> entries;
    gfxSwarmPlaneShadow_DescribeTargetPool(&entries, false);
    pmRenderTargetPool_SetEntries(entries.data(), int32_t(entries.size()));
}

struct ShadowDevice
{
    ShadowDevice()
    {
        // The callback has to be registered before the control is made, because the pool is
        // created along with the control. The check below then confirms that a pool exists before
        // anything relies on it.
        pmRenderTargetPool_SetCreationCallback(ShadowPool);
        control = benchDrawingControl(320, 180, PlaneDataShaderHook);
        if (control == nullptr || !pmRenderTargetPool_Exists())
            return;
        pmModelStream_RegisterTypes();
        std::ifstream in(std::string(TW_BENCH_PLANE_DIR) + "/spitfire.plane.txt");
        std::stringstream text;
        text << in.rdbuf();
        swPlane plane;
        std::string error;
        std::vector<uint8_t> low, high;
        if (!swPlane_Parse(text.str(), &plane, &error) || !swPlane_BuildLow(plane, {}, &low, &error) ||
            !swPlane_BuildHigh(plane, &high, &error))
            return;
        actor = std::make_unique<gfxSwarmActorPlane>("spitfire");
        if (!actor->InstallLowChunk(low.data(), low.size()) || !actor->InstallHighChunk(high.data(), high.size()))
            return;
        actor->ResolveModels();
        viewport = pmViewport_Create();
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{kFieldOfView, 320.0f / 180.0f, 1.0f, 5000.0f});
        pmViewport_SetProjection(viewport, projection);
        pmViewport_SetCameraMatrix(viewport, maMatrix4x4_Identity);
        shadows = gfxSwarmPlaneShadowManager::CreateInstance(4, int32_t(kPlanes), 0, true);
        // The 4 matches the count given to CreateInstance. With fewer targets ready stays false
        // and the benchmark is skipped, so no result is reported for a smaller set of buffers.
        ready = shadows->AcquireShadowTargets() == 4;
    }
    pmRenderControl* control = nullptr;
    std::unique_ptr<gfxSwarmActorPlane> actor;
    pmViewport* viewport = nullptr;
    gfxSwarmPlaneShadowManager* shadows = nullptr;
    bool ready = false;
};

ShadowDevice& Device()
{
    static ShadowDevice device;
    return device;
}

// The planes, culled once, and each as a shadow caster; the nearest within 1000 units.
struct PlaneSet
{
    // Reads the device's actor without a check, so ready must be tested first. The constant seed
    // gives both benchmarks the same planes.
    PlaneSet() : culler(kPlanes)
    {
        gfxSwarmActorPlane& actor = *Device().actor;
        std::mt19937 random(kPlanes);
        std::uniform_real_distribution<float> across(-0.35f, 0.35f);
        std::uniform_real_distribution<float> ahead(15.0f, 900.0f);
        std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
        instances = std::make_unique<gfxSwarmPlaneInstance[]>(kPlanes);
        for (uint32_t i = 0; i < kPlanes; ++i)
        {
            instances[i].InitRenderState(actor.GetLODs(), actor.GetNodeStride());
            const float z = ahead(random);
            const float a = angle(random);
            maMatrix4x4 m = maMatrix4x4_Identity;
            m.m[0][0] = std::cos(a), m.m[0][2] = -std::sin(a), m.m[2][0] = std::sin(a), m.m[2][2] = std::cos(a);
            // The offsets grow with z. At z = 900, x stays within 315 and y within 157.5, so the
            // farthest possible centre is about 966 units from the camera.
            m.m[3][0] = across(random) * z, m.m[3][1] = 0.5f * across(random) * z, m.m[3][2] = z;
            instances[i].State().matrix = m;
            culler.SetInput(i, true, m, 1.0f);
            slots.push_back(&instances[i]);
            // The caster repeats the plane's placement: its position is the matrix's translation
            // row and its orientation comes from the same matrix. It points at the instance in the
            // array above, which is never resized, so the pointer holds for the life of the set.
            gfxSwarmPlaneShadowCaster caster;
            caster.actor = &actor;
            caster.instance = int32_t(i);
            caster.position = maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]);
            maQuaternion_FromMatrix(&caster.orientation, m);
            // Takes 0.8 of the level 0 bounding radius: a sphere of radius 5 would give a caster
            // radius of 4.
            caster.radius = actor.GetLODs()[0].boundingSphere[3] * 0.8f;
            caster.plane = &actor;
            caster.planeInstance = &instances[i];
            casters.push_back(caster);
        }
        gfxSwarmPlaneCullView view;
        maMatrix4x4 projection;
        maMatrix4x4_MakePerspectiveFov(&projection, kFieldOfView, 1.0f, 5000.0f);
        maFrustum_FromMatrix(&view.frustum, projection);
        view.fieldOfViewDegrees = kFieldOfView * 180.0f / 3.14159265f;
        for (int32_t k = 0; k < 4; ++k)
            view.sphere[k] = actor.GetLODs()[0].boundingSphere[k];
        culler.Start(view);
        culler.Wait();
        // The origin matches the identity camera matrix set on the viewport; moving one means
        // moving the other.
        shadowView.camera = maVector3D(0.0f, 0.0f, 0.0f);
        // The tangent of the half angle 0.45 is about 0.483, and the 320 to 180 aspect raises it
        // to about 0.859.
        shadowView.sizeFactor = std::tan(0.5f * kFieldOfView) * 320.0f / 180.0f;
        // The length is the square root of 0.98, about 0.99, so dividing by it makes the light
        // direction a unit vector, about (0.303, -0.808, 0.505), pointing down and ahead.
        const float l = std::sqrt(0.3f * 0.3f + 0.8f * 0.8f + 0.5f * 0.5f);
        shadowView.lightDirection = maVector3D(0.3f / l, -0.8f / l, 0.5f / l);
        // Answers true for any sphere, so this test never rules a caster out.
        shadowView.inView = [](const maVector3D&, float) { return true; };
    }
    std::unique_ptr<gfxSwarmPlaneInstance[]> instances;
    std::vector<gfxSwarmPlaneInstance*> slots;
    std::vector<gfxSwarmPlaneShadowCaster> casters;
    gfxSwarmPlaneShadowView shadowView;
    gfxSwarmPlaneCuller culler;
};

void RunFrames(benchmark::State& state, bool withShadows)
{
    ShadowDevice& device = Device();
    // Must come before PlaneSet is built, which needs the actor.
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context, shadow targets or demo plane");
        return;
    }
    PlaneSet set;
    int64_t drawn = 0;
    int64_t buffers = 0;
    for (auto _ : state)
    {
        pmRenderControl_BeginRender();
        // Runs inside the control's frame but before the viewport begins, so the shadow buffers
        // are drawn before the pass that reads them.
        if (withShadows)
            buffers += device.shadows->Update(set.casters, set.shadowView);
        pmViewport_BeginRender(device.viewport, pmClear_All, 1.0f, 0);
        // Set after the shadow update, whose own drawing may leave other states behind.
        gfxSwarm_SetOpaqueRenderStates();
        drawn += gfxSwarmPlane_RenderInstancesOpaque(*device.actor, set.slots.data(), kPlanes, set.culler, kFieldOfView)
                     .drawn;
        pmViewport_EndRender(device.viewport);
        pmRenderControl_EndRender();
        // Waits until the GL work issued so far is complete, as glFinish would, so an iteration
        // includes the rendering and not just the queuing of commands.
        eglWaitClient();
    }
    state.SetItemsProcessed(drawn);
    // The sum is divided by the iteration count: 200 buffers over 50 frames show as 4. Without
    // shadows the counter reads 0.
    state.counters["buffers"] = benchmark::Counter(double(buffers), benchmark::Counter::kAvgIterations);
}

void BM_FrameWithPlaneShadows(benchmark::State& state)
{
    RunFrames(state, true);
}

void BM_FrameWithoutPlaneShadows(benchmark::State& state)
{
    RunFrames(state, false);
}
}  // namespace

BENCHMARK(BM_FrameWithPlaneShadows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithoutPlaneShadows)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
