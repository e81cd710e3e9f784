#pragma once
// Shared by the UI screen benchmarks on the headless device: the start-up WAD's shaders of the
// source tree's data, the frame runner (wall seconds of a frame and its share of the game's
// 33.3 ms frame, "frame_share") and the plain loop of an empty frame. TW_BENCH_SOURCE_DIR is the
// source tree (the including benchmark's .cmake defines it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>

#include "GFX_RenderDevice.h"
#include "PM_Draw.h"
#include "bench_headless.h"

namespace benchScreen
{
constexpr double kFrameSeconds = 1.0 / 30.0;

// The 2-D shaders and the UI's, from the start-up WAD's folders.
inline char* Shader(const char* name, const char* extension, size_t* size)
{
    for (const char* folder : {TW_BENCH_SOURCE_DIR "/data/wads/startup/startup/shaders",
                               TW_BENCH_SOURCE_DIR "/data/wads/startup/gdata/shaders"})
        if (char* data = benchShaderFileFromFolder(folder, name, extension, size))
            return data;
    return nullptr;
}

// The headless render device a screen benchmark draws on: Open makes it with the 2-D and UI
// shaders and its main viewport (ready when the device has a GL context); Close takes them down,
// after the benchmark's own screen and singletons.
struct HeadlessDevice
{
    void Open(uint32_t width, uint32_t height)
    {
        pmShader_SetLoadHook(&Shader);
        pmRenderControl_SetBackEnd(pmBackEnd_Headless);
        manager = gfxRenderDeviceManager::CreateInstance();
        device = manager->CreateDevice();
        device->Initialise(nullptr, width, height, false, false);
        pmRenderControl_SetBackEnd(pmBackEnd_Auto);
        ready = HasContext();
        if (!ready)
            return;
        device->SetMainViewport(&viewport);
        viewport.Create();
    }
    bool HasContext() const
    {
        return device != nullptr && static_cast<gfxRenderDevicePrismel*>(device)->GetRenderControl() != nullptr &&
               pmGL_IsAvailable();
    }
    void Close()
    {
        if (HasContext())
        {
            device->SetMainViewport(nullptr);
            viewport.Destroy();
        }
        manager->DestroyDevice();
        gfxRenderDeviceManager::DestroyInstance();
        pmShader_SetLoadHook(nullptr);
    }
    // Ends the frame with the rasteriser's work done, so that a frame's time holds its drawing.
    void EndFrame()
    {
        pmGL.Finish();
        device->EndScene(1);
    }

    gfxViewport viewport{"Default"};
    gfxRenderDeviceManager* manager = nullptr;
    gfxRenderDevice* device = nullptr;
    bool ready = false;
};

// Runs the frame for the benchmark's iterations; the wall seconds of one frame.
template <typename Frame>
double RunFrames(benchmark::State& state, Frame frame)
{
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perFrame = state.iterations() > 0 ? seconds / double(state.iterations()) : 0.0;
    state.counters["frame_share"] = perFrame / kFrameSeconds;
    return perFrame;
}

// The wall seconds of the last run of the empty frame (0 before it ran).
inline double& EmptyFrameSeconds()
{
    static double seconds = 0.0;
    return seconds;
}

// The plain loop, the same frame with nothing drawn: the begin, and the end the bench gives.
template <typename Bench>
void RunEmptyFrames(benchmark::State& state, Bench& bench)
{
    if (!bench.ready)
    {
        state.SkipWithError("no headless GL device or no movie");
        return;
    }
    EmptyFrameSeconds() = RunFrames(state, [&bench] {
        bench.device->BeginScene();
        bench.EndFrame();
    });
}

// A screen's frame, with its ratio to the empty frame of the same run ("over_empty_frame").
template <typename Bench, typename Frame>
void RunScreenFrames(benchmark::State& state, Bench& bench, Frame frame)
{
    if (!bench.ready)
    {
        state.SkipWithError("no headless GL device or no movie");
        return;
    }
    const double perFrame = RunFrames(state, [&bench, &frame] {
        bench.device->BeginScene();
        frame();
        bench.EndFrame();
    });
    if (EmptyFrameSeconds() > 0.0)
        state.counters["over_empty_frame"] = perFrame / EmptyFrameSeconds();
}
} // namespace benchScreen
