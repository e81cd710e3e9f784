// Frame time of the demo mission run by the game itself (8 workers, "renderAllFrames", no sound):
// drawn on the headless GL device at 640 x 360 against the same frames on the null device, the
// simulation alone, in one run. An iteration runs the game twice, for a short and a long number of
// frames; its time is the difference over the extra frames, so loading and shut-down drop out.
// The long run's frame profile read-out ("frameProfile") gives the counters: median and 99th
// percentile, in milliseconds over all its frames (the first ones load), of the update before the
// render control begins the frame (the simulation's main-thread half), of the render (begin to
// end) split into the scene preparation (culling, sorting, instance and vertex buffers) and the
// draw (submission), and of the present (where llvmpipe rasterises what was submitted). The
// render is the CPU side of rendering: render_vs_simulation is its median over the update's.
// The in-game focus object's read-out gives the simulation batch's overlap: the share of the
// frame from its kick to its wait (the jobs run beside the main thread) and the share spent
// waiting for it. BM_DemoFrameRateGLOverNull sets the frame rates of both devices side by side.
// The submission counters set the frame's draw calls and state changes (medians) against the
// floor of a minimal instanced loop of the same meshes (one draw a distinct mesh range and
// program, one change a program), and their ratios. BM_DemoFrameShadows draws the frames on the
// headless device with every shadow on and with the player's settings switching all four off
// ("GraphicsSettings.ini" in a configuration folder of its own): the cost of the shadow passes as
// the ratio of the two. BM_DemoFrameShadowsCpu sets the frame's CPU time with and without
// shadows side by side in one iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <sys/resource.h>

namespace
{
constexpr int kShortFrames = 30;
constexpr int kLongFrames = 330;

// CPU seconds (user and system) of the finished children and their own children so far.
double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Seconds the game takes for that many frames of the demo on the device; negative on failure. The
// log's frame profile lines go to profile. The prefix goes before the command (variables). The
// game's CPU seconds (every thread's, llvmpipe's included) go to cpu when given.
double RunGame(const char* device, int frames, std::string* profile, const std::string& prefix = "",
               double* cpu = nullptr)
{
    const double cpuBefore = ChildrenCpuSeconds();
    const std::string build = TW_BENCH_BUILD_DIR;
    const std::string command = prefix + std::string("TW_JOB_WORKERS=8 TW_GFX_DEVICE=") + device + " " + build +
                                "/tarnwing -trace -frameProfile -bootlevel demo_dogfight -disablesound -renderAllFrames "
                                "-dataroot " + build + "/data -width 640 -height 360 -frames " + std::to_string(frames) +
                                " 2>&1";
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1.0;
    char line[1024];
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
        if (std::strstr(line, "frame profile") != nullptr || std::strstr(line, "god batch profile") != nullptr)
            *profile += line;
    const int status = pclose(pipe);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (cpu != nullptr)
        *cpu = ChildrenCpuSeconds() - cpuBefore;
    return status == 0 ? seconds : -1.0;
}

// The read-out's median and 99th percentile of each span as counters.
void SetProfileCounters(benchmark::State& state, const std::string& profile)
{
    const std::regex line(R"(frame profile (\w+): median ([0-9.]+) ms, 99th percentile ([0-9.]+) ms)");
    for (std::sregex_iterator it(profile.begin(), profile.end(), line), end; it != end; ++it)
    {
        const std::string span = (*it)[1].str();
        state.counters[span + "_median_ms"] = std::stod((*it)[2].str());
        state.counters[span + "_p99_ms"] = std::stod((*it)[3].str());
    }
    const std::regex submission(R"(frame profile submission: median (\d+) draw calls, (\d+) state changes; instanced )"
                                R"(floor (\d+) draw calls, (\d+) state changes)");
    std::smatch counts;
    if (std::regex_search(profile, counts, submission))
    {
        const double draws = std::stod(counts[1].str()), changes = std::stod(counts[2].str());
        const double floorDraws = std::stod(counts[3].str()), floorChanges = std::stod(counts[4].str());
        state.counters["draw_calls"] = draws;
        state.counters["state_changes"] = changes;
        state.counters["floor_draw_calls"] = floorDraws;
        state.counters["floor_state_changes"] = floorChanges;
        if (floorDraws > 0.0 && floorChanges > 0.0)
        {
            state.counters["draw_calls_vs_floor"] = draws / floorDraws;
            state.counters["state_changes_vs_floor"] = changes / floorChanges;
        }
    }
    // The in-game focus object's god batch: the share of the frame it runs beside the main thread
    // (kick to wait) and the share the main thread then waits for it.
    const std::regex batch(R"(god batch profile: mean kick to wait ([0-9.]+) ms, mean wait ([0-9.]+) ms, mean frame )"
                           R"(([0-9.]+) ms over \d+ kick\(s\) and \d+ frame\(s\); overlap share ([0-9.]+), wait share )"
                           R"(([0-9.]+))");
    std::smatch shares;
    if (std::regex_search(profile, shares, batch))
    {
        state.counters["batch_kick_to_wait_ms"] = std::stod(shares[1].str());
        state.counters["batch_wait_ms"] = std::stod(shares[2].str());
        state.counters["batch_overlap_share"] = std::stod(shares[4].str());
        state.counters["batch_wait_share"] = std::stod(shares[5].str());
    }
    const auto update = state.counters.find("update_median_ms");
    const auto render = state.counters.find("render_median_ms");
    if (update != state.counters.end() && render != state.counters.end() && update->second.value > 0.0)
        state.counters["render_vs_simulation"] = render->second.value / update->second.value;
}

// Seconds of one frame on the device: the long run's extra frames over the short run's; negative
// on failure. The long run's read-out goes to profile; the frame's CPU seconds (the same
// difference of the game's CPU time) to cpu when given.
double FrameSeconds(const char* device, std::string* profile, const std::string& prefix = "", double* cpu = nullptr)
{
    std::string shortProfile;
    double shortCpu = 0.0, longCpu = 0.0;
    const double shortRun = RunGame(device, kShortFrames, &shortProfile, prefix, &shortCpu);
    const double longRun = RunGame(device, kLongFrames, profile, prefix, &longCpu);
    if (shortRun < 0.0 || longRun < 0.0)
        return -1.0;
    if (cpu != nullptr)
        *cpu = (longCpu - shortCpu) / double(kLongFrames - kShortFrames);
    return (longRun - shortRun) / double(kLongFrames - kShortFrames);
}

void BM_DemoFrame(benchmark::State& state, const char* device)
{
    for (auto _ : state)
    {
        std::string profile;
        const double frame = FrameSeconds(device, &profile);
        if (frame < 0.0)
        {
            state.SkipWithError("the game did not run (build tarnwing and tw_data)");
            return;
        }
        state.SetIterationTime(frame);
        state.counters["frames_per_second"] = frame > 0.0 ? 1.0 / frame : 0.0;
        SetProfileCounters(state, profile);
    }
}

// Frames per second drawn on the headless GL device against the null device's, in one run.
void BM_DemoFrameRateGLOverNull(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string glProfile;
        std::string nullProfile;
        const double gl = FrameSeconds("headless", &glProfile);
        const double null = FrameSeconds("null", &nullProfile);
        if (gl <= 0.0 || null <= 0.0)
        {
            state.SkipWithError("the game did not run (build tarnwing and tw_data)");
            return;
        }
        state.SetIterationTime(gl);
        state.counters["gl_frames_per_second"] = 1.0 / gl;
        state.counters["null_frames_per_second"] = 1.0 / null;
        state.counters["gl_over_null"] = null / gl;
    }
}

// A configuration folder holding the player's settings with the four shadow switches at the value
// given (every other key at its default); the prefix that points the game at it.
std::string ShadowSettingsPrefix(const char* name, int shadows)
{
    const std::string folder = std::string(TW_BENCH_BUILD_DIR) + "/bench-shadows-" + name;
    const std::string command = "mkdir -p " + folder + "/Tarnwing2";
    if (std::system(command.c_str()) != 0)
        return "";
    const char* keys[] = {"ScreenWidth=1280", "ScreenHeight=720", "FullScreen=0", "SuperSampleQuality=0",
                          "LightingQuality=1", "PostProcessingQuality=1", "CityScapeShadowsQuality=S",
                          "LandmarksShadowsQuality=S", "TerrainShadowsQuality=S", "PlanesShadowsQuality=S",
                          "ReflectionsQuality=1", "LandmarksDetail=1", "PlanesDetail=1", "LittlePeopleDetail=1",
                          "CityscapeLODDistance=1", "MonoChromeQuality=1", "InverseQuality=1", "VBlurQuality=1",
                          "HBlurQuality=1", "BrightPassQuality=1", "CombineQuality=1", "DownScaleQuality=1",
                          "UpScaleQuality=1", "RBlurQuality=1", "DepthOfFieldQuality=1", "VignettingQuality=1",
                          "GlareQuality=1", "BloomQuality=1", "TerrainTexturesQuality=1",
                          "PlaneTexturesDroppedMipMaps=0", "LandmarkTexturesDroppedMipMaps=0",
                          "CityscapeTexturesDroppedMipMaps=0", "VehicleTexturesDroppedMipMaps=0"};
    FILE* file = std::fopen((folder + "/Tarnwing2/GraphicsSettings.ini").c_str(), "wb");
    if (file == nullptr)
        return "";
    std::fputs("\"key\",\"value\"\n", file);
    for (const char* key : keys)
    {
        const std::string text(key);
        const size_t at = text.find('=');
        const std::string value = text.substr(at + 1) == "S" ? std::to_string(shadows) : text.substr(at + 1);
        std::fprintf(file, "\"%s\",\"%s\"\n", text.substr(0, at).c_str(), value.c_str());
    }
    std::fclose(file);
    return "XDG_CONFIG_HOME=" + folder + " ";
}

// The demo frame drawn on the headless device with every shadow (1) or none (0); its render span's
// median as a counter.
void BM_DemoFrameShadows(benchmark::State& state, int shadows)
{
    for (auto _ : state)
    {
        std::string profile;
        const double frame = FrameSeconds("headless", &profile, ShadowSettingsPrefix(shadows != 0 ? "on" : "off", shadows));
        if (frame <= 0.0)
        {
            state.SkipWithError("the game did not run (build tarnwing and tw_data)");
            return;
        }
        state.SetIterationTime(frame);
        SetProfileCounters(state, profile);
    }
}

// The frame's CPU time with every shadow on against none, both in the same iteration (off first,
// then on): the game's CPU seconds a frame over all its threads (llvmpipe's rasteriser threads
// too) and the main thread's render span (the CPU side of the frame's drawing), and the ratios,
// the cost of the shadow passes. The iteration's time is the frame's CPU time with shadows.
void BM_DemoFrameShadowsCpu(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string offProfile, onProfile;
        double offCpu = 0.0, onCpu = 0.0;
        const double off = FrameSeconds("headless", &offProfile, ShadowSettingsPrefix("off", 0), &offCpu);
        const double on = FrameSeconds("headless", &onProfile, ShadowSettingsPrefix("on", 1), &onCpu);
        if (off <= 0.0 || on <= 0.0 || offCpu <= 0.0)
        {
            state.SkipWithError("the game did not run (build tarnwing and tw_data)");
            return;
        }
        state.SetIterationTime(onCpu);
        state.counters["on_cpu_ms"] = 1e3 * onCpu;
        state.counters["off_cpu_ms"] = 1e3 * offCpu;
        state.counters["cpu_on_over_off"] = onCpu / offCpu;
        state.counters["wall_on_over_off"] = on / off;
        const std::regex render(R"(frame profile render: median ([0-9.]+) ms)");
        std::smatch onRender, offRender;
        if (std::regex_search(onProfile, onRender, render) && std::regex_search(offProfile, offRender, render))
        {
            const double onMs = std::stod(onRender[1].str()), offMs = std::stod(offRender[1].str());
            state.counters["on_render_median_ms"] = onMs;
            state.counters["off_render_median_ms"] = offMs;
            if (offMs > 0.0)
                state.counters["render_on_over_off"] = onMs / offMs;
        }
    }
}

// The rendered frame and its baseline, the simulation's frame on the null device.
BENCHMARK_CAPTURE(BM_DemoFrame, Headless, "headless")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DemoFrame, Null, "null")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoFrameRateGLOverNull)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DemoFrameShadows, On, 1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DemoFrameShadows, Off, 0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoFrameShadowsCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
