// Clouds on llvmpipe: a frame of 100 clouds (75 particles each) drawn in full against the same
// clouds drawn as their impostors, and one impostor update that renders 150 impostors into their
// sheets. Items are clouds (impostors for the update); each run ends with glFinish.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PM_Draw.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "SL_CloudImpostors.h"
#include "SL_CloudManager.h"
#include "SL_CloudTestSupport.h"
#include "SL_Clouds.h"
#include "SL_CloudsPopulation.h"
#include "bench_headless.h"

namespace
{
// Serves shader files from the folder fixed at build time, so the benchmark does not depend on the
// directory it is started from.
char* CloudBenchShaderHook(const char* name, const char* extension, size_t* size)
{
    return benchShaderFileFromFolder(TW_BENCH_SHADER_DIR, name, extension, size);
}

void CloudBenchFinish()
{
    using Finish = void (*)();
    // Looked up on the first call and kept, so later frames pay only for the call itself.
    static Finish finish = reinterpret_cast<Finish>(eglGetProcAddress("glFinish"));
    if (finish != nullptr)
        finish();
}

// The device, the manager and a population of clouds in a 10 x 10 grid ahead of the camera.
struct CloudBenchScene
{
    // Without a GL context the constructor stops at once and control stays null; the benchmarks
    // and the destructor both test for that.
    explicit CloudBenchScene(uint32_t clouds)
    {
        control = benchHeadlessControl(512, 512);
        if (control == nullptr)
            return;
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmDrawImmediateVertices_Startup(64 * 1024);
        // Set before the manager and the impostors are created, so that shaders they load are
        // found through the hook.
        pmShader_SetLoadHook(CloudBenchShaderHook);
        manager = std::make_unique<slCloudManager>(slCloudManagerSettings::MakeDefault());
        slCloudImpostors::CreateInstance(nullptr, 0);
        viewport = pmViewport_Create();
        camera = CloudCameraAt(maVector3D(0, 0, -600), 0, 1, false);
        // The half width is 0.5 at distance 1, so at z = 0, 600 units from the camera, the view
        // reaches 300 to each side. The grid's centres, at most 270 across and 180 up, all fall
        // inside it.
        camera.projection = {0, -0.5f, 0.5f, -0.5f, 0.5f, 1.0f, 5000.0f};
        pmViewport_SetCameraMatrix(viewport, camera.matrix);
        pmViewport_SetProjection(viewport, camera.projection);
        slCloudsPopulationParameters parameters = slCloudsPopulationParameters::MakeDefault();
        parameters.capacity = clouds;
        population = slCloudsPopulation::Create(parameters);
        population->Initialise();
        const float colour[3] = {0.9f, 0.9f, 0.9f};
        // Ten columns 60 apart, ten rows 40 apart, and a new layer 60 further back after every
        // hundred. Cloud 137 is column 7, row 3, layer 1, and lands at (150, -60, 60).
        for (uint32_t i = 0; i < clouds; ++i)
            population->AddCloud(CloudGLMake(
                maVector3D(float(i % 10) * 60.0f - 270.0f, float(i / 10 % 10) * 40.0f - 180.0f, float(i / 100) * 60.0f),
                colour, 0.3f));
        // The population has to be active before the view and update calls, and the keys are read
        // after both of them. The camera does not move, so one set of keys serves every frame.
        slClouds_ActivatePopulation(population);
        slClouds_UpdateView(camera.matrix, 5000.0f, camera.planes, camera.projection);
        slClouds_Update();
        population->GetQueueKeys(&keys);
    }
    // Undoes the constructor roughly in reverse: the population is deactivated before it is
    // destroyed, and the render control goes after everything that was built on it.
    ~CloudBenchScene()
    {
        if (control == nullptr)
            return;
        slClouds_DeactivatePopulation();
        slCloudsPopulation::Destroy(population);
        slCloudImpostors::DestroyInstance();
        manager.reset();
        pmViewport_Destroy(viewport);
        pmShader_SetLoadHook(nullptr);
        pmDrawImmediateVertices_Shutdown();
        pmMatrixStack_Shutdown();
        pmCommonShaderSymbols_Shutdown();
        pmShaderSymbols_Shutdown();
        pmRenderControl_Destroy(control);
        pmDirect3D_Shutdown();
    }

    void DrawFrame(bool updateImpostors)
    {
        pmRenderControl_BeginRender();
        // Impostors are rendered to their own sheets, so this happens inside the frame but before
        // the viewport is opened.
        if (updateImpostors)
            slClouds_UpdateImpostors();
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        pmMatrixStack_PushIdentity();
        // Calls the draw callback directly for each key, so no render queue is part of the
        // measured frame.
        for (int32_t key : keys)
            slCloudsPopulation::DrawCallback(population, key);
        pmMatrixStack_PopMatrix();
        pmViewport_EndRender(viewport);
        pmRenderControl_EndRender();
        CloudBenchFinish();
    }

    pmRenderControl* control = nullptr;
    std::unique_ptr<slCloudManager> manager;
    pmViewport* viewport = nullptr;
    CloudCamera camera{};
    slCloudsPopulation* population = nullptr;
    std::vector<int32_t> keys;
};

void BM_CloudsDrawnInFull(benchmark::State& state)
{
    CloudBenchScene scene(100);
    if (scene.control == nullptr)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    // The flags are global and outlive the scene, so they are set back to 7 after the loop;
    // otherwise the next benchmark would also draw in full.
    slClouds_ControlFlags = 7 | slCloudsControl_DrawAllInFull;
    for (auto _ : state)
        scene.DrawFrame(false);
    slClouds_ControlFlags = 7;
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_CloudsDrawnInFull)->Unit(benchmark::kMillisecond);

void BM_CloudsDrawnAsImpostors(benchmark::State& state)
{
    CloudBenchScene scene(100);
    if (scene.control == nullptr)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    slClouds_ControlFlags = 7;
    // Done outside the timed loop, so the loop measures only drawing from sheets that are already
    // filled.
    scene.DrawFrame(true);  // renders every impostor once
    for (auto _ : state)
        scene.DrawFrame(false);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_CloudsDrawnAsImpostors)->Unit(benchmark::kMillisecond);

void BM_ImpostorUpdate150Renders(benchmark::State& state)
{
    // Twice as many clouds as the other two rows use, so that there are more candidates than the
    // 150 renders counted as items below.
    CloudBenchScene scene(200);
    if (scene.control == nullptr)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    slClouds_ControlFlags = 7;
    for (auto _ : state)
    {
        // Asked for again before each update, so that no iteration finds its impostors already
        // rendered and measures an idle update.
        slClouds_ControlFlags |= slCloudsControl_RerenderOnce;
        pmRenderControl_BeginRender();
        slClouds_UpdateImpostors();
        pmRenderControl_EndRender();
        CloudBenchFinish();
    }
    // The 150 is a fixed figure and not read back from the update, so it has to be changed by hand
    // if the amount of work changes.
    state.SetItemsProcessed(state.iterations() * 150);
}
BENCHMARK(BM_ImpostorUpdate150Renders)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
