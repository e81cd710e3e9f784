// The plane shadows' cost in a frame on llvmpipe (256 Spitfires spread ahead of the camera,
// 320 x 180): the frame with the shadow update (the casters chosen, up to four self-shadow buffers
// of 1024 x 1024 drawn from the sun) and the opaque plane pass reading the buffers, against the
// same frame without shadows. Items are planes; each frame ends with the client waited for. A
// 30 Hz frame is 33.3 ms. "main_cpu_ms" is the main thread's CPU a frame (llvmpipe's vertex work,
// binning and the scene flushes of target switches run on it).
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "Maths/MA_Quaternion.h"
#include "PM_RenderTargetPool.h"
#include "PM_ShaderSymbols.h"
#include "bench_planes.h"

namespace
{
constexpr float kFieldOfView = benchPlaneFieldOfView;
constexpr uint32_t kPlanes = 256;

// The render-target pool the shadow buffers come from, made with the control.
void ShadowPool(uint32_t, uint32_t)
{
    std::vector<pmRenderTargetPoolEntry> entries;
    gfxSwarmPlaneShadow_DescribeTargetPool(&entries, false);
    pmRenderTargetPool_SetEntries(entries.data(), int32_t(entries.size()));
}

// The plane device with the shadow buffers' target pool and the shadow manager.
struct ShadowDevice
{
    ShadowDevice()
    {
        if (!plane.ready || !pmRenderTargetPool_Exists())
            return;
        shadows = gfxSwarmPlaneShadowManager::CreateInstance(4, int32_t(kPlanes), 0, true);
        ready = shadows->AcquireShadowTargets() == 4;
    }
    // The pool's callback is in place before the plane device makes the control.
    bool poolCallbackSet = (pmRenderTargetPool_SetCreationCallback(ShadowPool), true);
    benchPlaneDevice plane;
    gfxSwarmPlaneShadowManager* shadows = nullptr;
    bool ready = false;
};

ShadowDevice& Device()
{
    static ShadowDevice device;
    return device;
}

// The planes, culled once, and each as a shadow caster; the nearest within 1000 units.
struct PlaneSet : benchPlaneSet
{
    PlaneSet() : benchPlaneSet(*Device().plane.actor, kPlanes)
    {
        gfxSwarmActorPlane& actor = *Device().plane.actor;
        for (uint32_t i = 0; i < kPlanes; ++i)
        {
            const maMatrix4x4& m = instances[i].State().matrix;
            gfxSwarmPlaneShadowCaster caster;
            caster.actor = &actor;
            caster.instance = int32_t(i);
            caster.position = maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]);
            maQuaternion_FromMatrix(&caster.orientation, m);
            caster.radius = actor.GetLODs()[0].boundingSphere[3] * 0.8f;
            caster.plane = &actor;
            caster.planeInstance = &instances[i];
            casters.push_back(caster);
        }
        shadowView.camera = maVector3D(0.0f, 0.0f, 0.0f);
        shadowView.sizeFactor = std::tan(0.5f * kFieldOfView) * 320.0f / 180.0f;
        const float l = std::sqrt(0.3f * 0.3f + 0.8f * 0.8f + 0.5f * 0.5f);
        shadowView.lightDirection = maVector3D(0.3f / l, -0.8f / l, 0.5f / l);
        shadowView.inView = [](const maVector3D&, float) { return true; };
    }
    std::vector<gfxSwarmPlaneShadowCaster> casters;
    gfxSwarmPlaneShadowView shadowView;
};

void RunFrames(benchmark::State& state, bool withShadows)
{
    ShadowDevice& device = Device();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context, shadow targets or demo plane");
        return;
    }
    PlaneSet set;
    int64_t drawn = 0;
    int64_t buffers = 0;
    const auto threadCpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    };
    const double cpuStart = threadCpu();
    for (auto _ : state)
    {
        pmRenderControl_BeginRender();
        if (withShadows)
            buffers += device.shadows->Update(set.casters, set.shadowView);
        pmViewport_BeginRender(device.plane.viewport, pmClear_All, 1.0f, 0);
        gfxSwarm_SetOpaqueRenderStates();
        drawn += gfxSwarmPlane_RenderInstancesOpaque(*device.plane.actor, set.slots.data(), kPlanes, set.culler, kFieldOfView)
                     .drawn;
        pmViewport_EndRender(device.plane.viewport);
        pmRenderControl_EndRender();
        eglWaitClient();
    }
    state.SetItemsProcessed(drawn);
    state.counters["main_cpu_ms"] =
        benchmark::Counter((threadCpu() - cpuStart) / double(std::max<int64_t>(state.iterations(), 1)));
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
