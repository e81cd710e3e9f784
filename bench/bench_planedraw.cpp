// Planes drawn per frame on llvmpipe (8 to 256 Spitfires spread ahead of the camera, 320 x 180):
// the plane pass (cull results, level choice, the node handler that skips hidden, damaged-only and
// glass nodes) against a plain loop that executes each plane's chosen level's command stream
// under its transform. Items are planes; each run ends with glFinish. A 30 Hz frame is 33.3 ms.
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
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "SW_Plane.h"
#include "bench_headless.h"

namespace
{
// Times two ways of drawing the same planes. A device built on first use holds the GL control, the
// actor with its models and the viewport; each run then places its planes from a seeded generator
// and culls them once, before any frame is timed. RunFrames hands that set to a draw function
// every frame and passes on the number of planes drawn. The plain loop depends on the plane pass:
// it runs the pass once to learn which planes are visible and at which level, then draws from
// those results.
constexpr float kFieldOfView = 0.9f;

char* PlaneDataShaderHook(const char* name, const char* extension, size_t* size)
{
    return benchShaderFileFromFolder(TW_BENCH_SHADER_DIR, name, extension, size);
}

struct PlaneDevice
{
    // Sets ready on the last line only, so an early return at the control, parse, build or install
    // step leaves it false and RunFrames skips the benchmark. A plane file that can't be opened
    // gives empty text, so that failure has to surface in the parse.
    PlaneDevice()
    {
        control = benchDrawingControl(320, 180, PlaneDataShaderHook);
        if (control == nullptr)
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
        ready = true;
    }
    pmRenderControl* control = nullptr;
    std::unique_ptr<gfxSwarmActorPlane> actor;
    pmViewport* viewport = nullptr;
    bool ready = false;
};

PlaneDevice& Device()
{
    // A function-local static is built on the first call, so both benchmarks and all plane counts
    // share one control and one actor.
    static PlaneDevice device;
    return device;
}

// Planes of one actor spread ahead of the camera, culled once.
struct PlaneSet
{
    explicit PlaneSet(uint32_t count) : culler(count)
    {
        // Seeding with the count gives both benchmarks the same planes for the same argument,
        // which makes their rates comparable.
        PlaneDevice& device = Device();
        std::mt19937 random(count);
        std::uniform_real_distribution<float> across(-0.35f, 0.35f);
        std::uniform_real_distribution<float> ahead(15.0f, 900.0f);
        std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
        instances = std::make_unique<gfxSwarmPlaneInstance[]>(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            instances[i].InitRenderState(device.actor->GetLODs(), device.actor->GetNodeStride());
            const float z = ahead(random);
            const float a = angle(random);
            maMatrix4x4 m = maMatrix4x4_Identity;
            // A turn about the y axis: the rows keep unit length, so it adds no scale.
            m.m[0][0] = std::cos(a), m.m[0][2] = -std::sin(a), m.m[2][0] = std::sin(a), m.m[2][2] = std::cos(a);
            // The sideways range grows with distance to keep the centres inside the view: at z =
            // 100, x lies within 35 and y within 17.5, while the tangent of the half angle 0.45
            // allows about 48.
            m.m[3][0] = across(random) * z, m.m[3][1] = 0.5f * across(random) * z, m.m[3][2] = z;
            instances[i].State().matrix = m;
            culler.SetInput(i, true, m, 1.0f);
            slots.push_back(&instances[i]);
        }
        gfxSwarmPlaneCullView view;
        maMatrix4x4 projection;
        maMatrix4x4_MakePerspectiveFov(&projection, kFieldOfView, 1.0f, 5000.0f);
        // The projection alone gives a world-space frustum, because the viewport's camera matrix
        // is the identity.
        maFrustum_FromMatrix(&view.frustum, projection);
        view.fieldOfViewDegrees = kFieldOfView * 180.0f / 3.14159265f;
        for (int32_t k = 0; k < 4; ++k)
            view.sphere[k] = device.actor->GetLODs()[0].boundingSphere[k];
        // Wait must return before a draw reads the results. Culling once here also keeps its cost
        // out of the frame times.
        culler.Start(view);
        culler.Wait();
    }
    std::unique_ptr<gfxSwarmPlaneInstance[]> instances;
    std::vector<gfxSwarmPlaneInstance*> slots;
    gfxSwarmPlaneCuller culler;
};

template <class Draw>
void RunFrames(benchmark::State& state, Draw draw)
{
    PlaneDevice& device = Device();
    // This check has to precede PlaneSet, whose constructor dereferences an actor that is null
    // after a failed setup.
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context or demo plane");
        return;
    }
    PlaneSet set(uint32_t(state.range(0)));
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
    // Starts false in every run, since each run has a new PlaneSet whose instances have no chosen
    // level yet.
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
            // Both skips come before the push, so every push meets its pop, and a skipped plane
            // isn't counted.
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

// Doubling from 8 to 256 gives six sizes: 8, 16, 32, 64, 128 and 256.
BENCHMARK(BM_PlanePass)->RangeMultiplier(2)->Range(8, 256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->RangeMultiplier(2)->Range(8, 256)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
