// The in-game frame's full-screen chain on llvmpipe (EGL surfaceless): the render buffer's targets
// from the pool, the bloom, the final combine into the back buffer and the present, against the
// plainest frame the device can make (clear and present only). Milliseconds per frame at
// 640 x 360 and 1280 x 720, without anti-aliasing (mode 0) and super-sampled (mode 4).
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "GFX_RenderDevice.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "Graphics/GFX_AAManager.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "PM_GL.h"
#include "PM_RenderControl.h"
#include "PM_RenderTargetPool.h"
#include "PM_Shader.h"
#include "PM_Viewport.h"
#include "SF_FilenameArchive.h"

namespace
{
// Loaded for the plain frame too, so both benchmarks set up the same shaders and differ only in
// the chain.
const char* const k_benchFsShaders[] = {
    "fs_brightpass", "fs_gaussblur", "fs_finalcombiner", "fs_copycoloranddepth", "fullscreen_simple",
    "fullscreen_bloom", "fullscreen_glare", "fullscreen_combined_bloom_glare", "fullscreen_fade",
};

// Shader files straight from the source tree's data.
char* BenchShaderHook(const char* name, const char* extension, size_t* size)
{
    std::string file = name;
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold.
    for (char& c : file)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const char* root = std::getenv("TW_SOURCE_DIR");
    const std::string data = std::string(root != nullptr ? root : ".") + "/data/wads/startup/";
    // The first folder that has the file wins, so a shader present in both comes from
    // startup/shaders.
    for (const char* folder : {"startup/shaders/", "gdata/shaders/"})
    {
        std::ifstream in(data + folder + file + extension, std::ios::binary);
        if (!in)
            continue;
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        // The buffer has no terminating zero; its length goes out only through size. No pointer is
        // kept here, so the caller has to release the array.
        char* out = new char[s.size()];
        std::memcpy(out, s.data(), s.size());
        *size = s.size();
        return out;
    }
    return nullptr;
}

// A headless device at a size and anti-aliasing mode, with the render buffer and the passes.
class BenchFrame
{
public:
    // The load hook, the anti-aliasing mode, the pool callback and the back end are all
    // process-wide settings, made before the device is initialised. The shaders and the chain come
    // after it, since they need its context.
    BenchFrame(uint32_t width, uint32_t height, int32_t mode, bool chain) : m_viewport("Default"), m_chain(chain)
    {
        sfFileManager_InitFilenameArchive(32, 8);
        pmShader_SetLoadHook(BenchShaderHook);
        gfxAAManager::CreateInstance();
        gfxAAManager::GetInstance()->SetAAMode(mode);
        pmRenderTargetPool_SetCreationCallback(&gfxRenderBuffer_DescribeTargetPool);
        pmRenderControl_SetBackEnd(pmBackEnd_Headless);
        m_manager = gfxRenderDeviceManager::CreateInstance();
        m_device = m_manager->CreateDevice();
        m_device->Initialise(nullptr, width, height, false, false);
        // No render control means that no context was made. The constructor then stops before the
        // viewport and shaders, and the destructor tests m_ready to skip the same parts.
        m_ready = static_cast<gfxRenderDevicePrismel*>(m_device)->GetRenderControl() != nullptr;
        if (!m_ready)
            return;
        m_device->SetMainViewport(&m_viewport);
        m_viewport.Create();
        // A shader that fails to load is kept as a null entry, which the destructor passes over.
        for (const char* name : k_benchFsShaders)
            m_shaders.push_back(pmShader_Load(name));
        if (m_chain)
        {
            gfxRenderBuffer_Startup(mode);
            gfxFullScreenEffects_Startup();
            gfxFullScreenEffects_CreateOverlays();
        }
    }
    ~BenchFrame()
    {
        if (m_ready)
        {
            if (m_chain)
            {
                // Undone in the opposite order to the constructor: the effects go before the
                // render buffer they were started after.
                gfxFullScreenEffects_Shutdown();
                gfxRenderBuffer_Shutdown();
            }
            for (pmShader* shader : m_shaders)
                if (shader != nullptr)
                    pmShader_Destroy(shader);
            // The device is told to drop the viewport before it is destroyed, so it does not keep
            // a pointer to a dead one.
            m_device->SetMainViewport(nullptr);
            m_viewport.Destroy();
        }
        // Runs even when the frame is not ready, because the manager and device exist by then. The
        // settings after it return to their defaults so that the next run, which builds its own
        // BenchFrame, starts afresh.
        m_manager->DestroyDevice();
        gfxRenderDeviceManager::DestroyInstance();
        pmRenderControl_SetBackEnd(pmBackEnd_Auto);
        pmRenderTargetPool_SetCreationCallback(nullptr);
        gfxAAManager::DestroyInstance();
        pmShader_SetLoadHook(nullptr);
        sfFileManager_FreeFilenameArchive();
    }
    bool Ready() const { return m_ready; }

    void Frame()
    {
        m_device->BeginScene();
        if (m_chain)
        {
            pmViewport* main = m_viewport.GetViewport();
            // Ends the drawing into the main viewport so that the render buffer's targets can take
            // over; the main viewport receives the picture again at ComposeInto.
            pmViewport_EndRender(main);
            gfxRenderBuffer_AcquireRenderTargets();
            gfxRenderBuffer_BeginRender(pmViewport_GetCameraMatrix(main), pmViewport_GetProjectionParams(main));
            // Nothing is drawn between begin and end, so the time is that of the chain alone, with
            // no scene in it.
            gfxRenderBuffer_EndRender();
            gfxFullScreenEffects_TakeSceneImage();
            pmViewport_EndRender(gfxFullScreenEffects_GetCurrentViewport());
            gfxFullScreenEffects_Render();
            gfxFullScreenEffects_ComposeInto(main);
            gfxFullScreenEffects_DrawFade();
        }
        m_device->EndScene(1);
        // Waits until GL has carried out the frame's commands; without it the clock would cover
        // little more than their submission.
        pmGL.Finish();
    }

private:
    gfxViewport m_viewport;
    bool m_chain;
    gfxRenderDeviceManager* m_manager = nullptr;
    gfxRenderDevice* m_device = nullptr;
    bool m_ready = false;
    std::vector<pmShader*> m_shaders;
};

void RunFrames(benchmark::State& state, bool chain)
{
    // The arguments are width, height and anti-aliasing mode, in the order Sizes gives them.
    // Set-up and tear-down fall outside the timed loop.
    BenchFrame frame(uint32_t(state.range(0)), uint32_t(state.range(1)), int32_t(state.range(2)), chain);
    if (!frame.Ready())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    // One untimed frame takes the first-use costs out of the measurement.
    frame.Frame();
    // Real time per iteration in milliseconds is the time of a frame.
    for (auto _ : state)
        frame.Frame();
}

void BM_FullScreenChainFrame(benchmark::State& state)
{
    RunFrames(state, true);
}

void BM_ClearAndPresentFrame(benchmark::State& state)
{
    RunFrames(state, false);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (const int64_t mode : {0, 4})
    {
        b->Args({640, 360, mode});
        b->Args({1280, 720, mode});
    }
    // Real time, because llvmpipe rasterises on worker threads whose work the main thread's CPU
    // time would miss.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
} // namespace

BENCHMARK(BM_ClearAndPresentFrame)->Apply(Sizes);
BENCHMARK(BM_FullScreenChainFrame)->Apply(Sizes);
BENCHMARK_MAIN();
