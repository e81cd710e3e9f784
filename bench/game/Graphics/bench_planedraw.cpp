// Planes drawn per frame on llvmpipe (8 to 256 Spitfires spread ahead of the camera, 320 x 180):
// the plane pass (cull results, level choice, the node handler that skips hidden, damaged-only and
// glass nodes) against a plain loop that executes each plane's chosen level's command stream
// under its transform. Items are planes; each run ends with glFinish. A 30 Hz frame is 33.3 ms.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>


#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "PM_ModelCommandStream.h"
#include "PM_ShaderSymbols.h"
#include "bench_planes.h"

namespace
{
constexpr float kFieldOfView = benchPlaneFieldOfView;
using PlaneSet = benchPlaneSet;

benchPlaneDevice& Device()
{
    static benchPlaneDevice device;
    return device;
}

template <class Draw>
void RunFrames(benchmark::State& state, Draw draw)
{
    benchPlaneDevice& device = Device();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context or demo plane");
        return;
    }
    PlaneSet set(*device.actor, uint32_t(state.range(0)));
    benchRunGLFrames(state, device.viewport, [&] {
        gfxSwarm_SetOpaqueRenderStates();
        return int64_t(draw(set));
    });
}

void BM_PlanePass(benchmark::State& state)
{
    RunFrames(state, [](PlaneSet& set) {
        const gfxSwarmPlaneRenderStats stats = gfxSwarmPlane_RenderInstancesOpaque(
            *Device().actor, set.slots.data(), uint32_t(set.slots.size()), set.culler, kFieldOfView);
        return int64_t(stats.drawn);
    });
}

// The same planes at the levels the pass chose, each level's whole command stream under the
// scaled transform: no node handler, no level choice.
void BM_PlainLoop(benchmark::State& state)
{
    bool chosen = false;
    RunFrames(state, [&chosen](PlaneSet& set) {
        gfxSwarmActorPlane& actor = *Device().actor;
        if (!chosen)
        {
            gfxSwarmPlane_RenderInstancesOpaque(actor, set.slots.data(), uint32_t(set.slots.size()), set.culler,
                                                kFieldOfView, gfxSwarmPlaneRenderOptions{5, false, false});
            chosen = true;
        }
        int64_t drawn = 0;
        for (const gfxSwarmPlaneInstance* slot : set.slots)
        {
            const gfxSwarmPlaneInstance& instance = *slot;
            if (!instance.visible)
                continue;
            const pmModel* model = actor.GetLODModel(instance.currentLod);
            if (model == nullptr)
                continue;
            const maMatrix4x4 scaled = gfxSwarmPlane_ScaledTransform(instance.State().matrix, 1.0f);
            pmMatrixStack_PushSetMatrix(&scaled);
            pmModel_BindStreams(model);
            pmModelCommandStream_Execute(pmModel_GetStreamOfType(model, pmModelStreamType_Command));
            pmMatrixStack_PopMatrix();
            ++drawn;
        }
        return drawn;
    });
}
}  // namespace

BENCHMARK(BM_PlanePass)->RangeMultiplier(2)->Range(8, 256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->RangeMultiplier(2)->Range(8, 256)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
