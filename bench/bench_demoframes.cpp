// Frame time of the demo mission run by the game itself (8 workers, "renderAllFrames", no sound):
// drawn on the headless GL device at 640 x 360 against the same frames on the null device, the
// simulation alone, in one run. An iteration runs the game twice, for a short and a long number of
// frames; its time is the difference over the extra frames, so loading and shut-down drop out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace
{
constexpr int kShortFrames = 30;
constexpr int kLongFrames = 330;

// Seconds the game takes for that many frames of the demo on the device; negative on failure.
double RunGame(const char* device, int frames)
{
    const std::string build = TW_BENCH_BUILD_DIR;
    const std::string command = std::string("TW_JOB_WORKERS=8 TW_GFX_DEVICE=") + device + " " + build +
                                "/tarnwing -bootlevel demo_dogfight -disablesound -renderAllFrames -dataroot " + build +
                                "/data -width 640 -height 360 -frames " + std::to_string(frames) + " >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == 0 ? seconds : -1.0;
}

void BM_DemoFrame(benchmark::State& state, const char* device)
{
    for (auto _ : state)
    {
        const double shortRun = RunGame(device, kShortFrames);
        const double longRun = RunGame(device, kLongFrames);
        if (shortRun < 0.0 || longRun < 0.0)
        {
            state.SkipWithError("the game did not run (build tarnwing and tw_data)");
            return;
        }
        // One frame's share of the extra frames.
        state.SetIterationTime((longRun - shortRun) / double(kLongFrames - kShortFrames));
    }
}

// The rendered frame and its baseline, the simulation's frame on the null device.
BENCHMARK_CAPTURE(BM_DemoFrame, Headless, "headless")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DemoFrame, Null, "null")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
