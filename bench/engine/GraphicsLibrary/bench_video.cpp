// Full-screen video at 1280 x 720 on the null device: a WMV2 video of 60 frames stamped 1 ms apart
// (so pacing never waits) decoded on its thread and uploaded by the main thread's Update. Counters:
// frames decoded and shown a second, their ratio to 30 (the rate the game's videos need), and the
// main thread's time per frame (the Update that uploads it).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "FileIO/FI_FileSystem.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "StandardGame/Video/VDP_Video.h"
#include "Tracing/CR_Log.h"
#include "VE_Encoder.h"

namespace
{
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kFrames = 60;

void Quiet(const char*) {}

// The null device and a file root holding "bench.wmv"; everything goes at exit.
class VideoBench
{
public:
    VideoBench()
    {
        crLog_Startup();
        crLog_SetOutputSink(Quiet);
        pmRenderControl_SetBackEnd(pmBackEnd_Null);
        pmDirect3D_Startup();
        pmRenderControlParams params = {2, uint32_t(kWidth), uint32_t(kHeight), 3, 2, 2, nullptr, 0, 0};
        m_control = pmRenderControl_Create(&params);
        char folder[] = "/tmp/tw_bench_video_XXXXXX";
        if (mkdtemp(folder) == nullptr)
            std::abort();
        m_folder = folder;
        veVideoSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.frames = kFrames;
        spec.framesPerSecond = 1000;
        std::string error;
        if (!veEncoder_WriteVideo((m_folder + "/bench.wmv").c_str(), spec, veTestPattern, &error))
        {
            std::fprintf(stderr, "bench_video: %s\n", error.c_str());
            std::abort();
        }
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_None;
        fiSystem_Startup(&options);
        fiSetRootPath(m_folder.c_str());
    }
    ~VideoBench()
    {
        fiSystem_Shutdown();
        pmRenderControl_Destroy(m_control);
        pmDirect3D_Shutdown();
        std::filesystem::remove_all(m_folder);
    }
    bool Ready() const { return m_control != nullptr; }

private:
    pmRenderControl* m_control = nullptr;
    std::string m_folder;
};

void BM_Video720p(benchmark::State& state)
{
    static VideoBench bench;
    if (!bench.Ready())
    {
        state.SkipWithError("no null device");
        return;
    }
    int64_t frames = 0;
    double seconds = 0.0;
    double uploadSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        vdpVideo video("bench", false);
        const uint8_t* last = nullptr;
        while (!video.IsFinished())
        {
            const auto before = std::chrono::steady_clock::now();
            video.Update();
            if (video.GetPixelBuffer() != last)
            {
                last = video.GetPixelBuffer();
                ++frames;
                uploadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
            }
            else
            {
                std::this_thread::yield();
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double fps = seconds > 0.0 ? double(frames) / seconds : 0.0;
    state.counters["fps"] = fps;
    state.counters["ratio_to_30fps"] = fps / 30.0;
    state.counters["main_ms_per_frame"] = frames > 0 ? 1000.0 * uploadSeconds / double(frames) : 0.0;
}
BENCHMARK(BM_Video720p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}  // namespace

BENCHMARK_MAIN();
