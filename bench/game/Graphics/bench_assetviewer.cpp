// The asset viewer's frame of the demo Spitfire at each level of detail on the headless GL device
// (640 x 360), run by the game itself ("-viewasset swarms/planes/spitfire.plane", "PageRight"
// pressed from a recording until the level is forced; level -1 is the engine's choice), in one run.
// An iteration runs the game twice, for a short and a long number of frames; its time is the
// difference over the extra frames, so start-up and shut-down drop out (frame_ms). The long
// run's frame profile gives the render's median: the viewer begins its scene at the end of one
// frame and ends it at the start of the next, so that span runs across the frame's boundary and
// holds the next frame's input and update as well. Against it: a plain loop that draws the same
// level's model of the same plane under one transform on a 320 x 180 drawing control (level 0
// for the engine's choice, which picks it at the viewer's distance); frame_over_plain_draw is the
// viewer's frame over that frame. A 30 Hz frame is 33.3 ms.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>

#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "PM_ModelCommandStream.h"
#include "bench_planes.h"

namespace
{
constexpr int kShortFrames = 30;
constexpr int kLongFrames = 150;
constexpr int kLevels = 5;

// The plain draw's milliseconds a frame, by level + 1 (0 before it ran).
double s_plainMilliseconds[kLevels + 1] = {};

// The presses that force the level: "PageRight" (code 75) level + 1 times, four steps apart.
std::string WriteRecording(int level)
{
    const std::string path = "assetviewer_level" + std::to_string(level + 1) + ".txt";
    std::ofstream out(path);
    out << "TarnwingInputRecording 1\n";
    for (int press = 0; press <= level; ++press)
        out << 4 + press * 4 << " 75 1\n" << 6 + press * 4 << " 75 0\n";
    return path;
}

// Seconds the game takes for that many frames; negative on failure. The frame profile's lines go
// to profile.
double RunViewer(int level, int frames, std::string* profile)
{
    const std::string build = TW_BENCH_BUILD_DIR;
    const std::string command = "TW_GFX_DEVICE=headless " + build +
                                "/tarnwing -trace -frameProfile -disablesound -renderAllFrames -dataroot " + build +
                                "/data -width 640 -height 360 -frames " + std::to_string(frames) + " -inputReplay " +
                                WriteRecording(level) + " -viewasset swarms/planes/spitfire.plane 2>&1";
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1.0;
    char line[1024];
    bool forced = level < 0;
    const std::string mark = level < 0 ? "" : "Forcing LOD " + std::to_string(level);
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
    {
        if (std::strstr(line, "frame profile") != nullptr)
            *profile += line;
        if (!forced && std::strstr(line, mark.c_str()) != nullptr)
            forced = true;
    }
    const int status = pclose(pipe);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == 0 && forced ? seconds : -1.0;
}

double Median(const std::string& profile, const char* span)
{
    const std::regex line(std::string("frame profile ") + span + R"(: median ([0-9.]+) ms)");
    std::smatch match;
    return std::regex_search(profile, match, line) ? std::stod(match[1].str()) : -1.0;
}

void BM_AssetViewerFrame(benchmark::State& state)
{
    const int level = int(state.range(0));
    for (auto _ : state)
    {
        std::string shortProfile, longProfile;
        const double shortRun = RunViewer(level, kShortFrames, &shortProfile);
        const double longRun = RunViewer(level, kLongFrames, &longProfile);
        if (shortRun < 0.0 || longRun < 0.0)
        {
            state.SkipWithError("the viewer did not run (or never forced the level)");
            return;
        }
        const double frame = (longRun - shortRun) / double(kLongFrames - kShortFrames);
        state.SetIterationTime(frame);
        state.counters["frame_ms"] = frame * 1000.0;
        const double render = Median(longProfile, "render");
        state.counters["render_median_ms"] = render;
        state.counters["present_median_ms"] = Median(longProfile, "present");
        if (s_plainMilliseconds[level + 1] > 0.0)
            state.counters["frame_over_plain_draw"] = frame * 1000.0 / s_plainMilliseconds[level + 1];
    }
}

// One Spitfire 21 units ahead (the viewer's orbit distance), its level's whole command stream
// under its transform.
void BM_PlainPlaneDraw(benchmark::State& state)
{
    const int level = int(state.range(0));
    benchPlaneDevice& device = benchDevice<benchPlaneDevice>();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context or demo plane");
        return;
    }
    const pmModel* model = device.actor->GetLODModel(level < 0 ? 0 : level);
    if (model == nullptr)
    {
        state.SkipWithError("the level has no model");
        return;
    }
    maMatrix4x4 placed = maMatrix4x4_Identity;
    placed.m[3][2] = 21.0f;
    const auto start = std::chrono::steady_clock::now();
    benchRunGLFrames(state, device.viewport, [&] {
        gfxSwarm_SetOpaqueRenderStates();
        pmMatrixStack_PushSetMatrix(&placed);
        pmModel_BindStreams(model);
        pmModelCommandStream_Execute(pmModel_GetStreamOfType(model, pmModelStreamType_Command));
        pmMatrixStack_PopMatrix();
        return int64_t(1);
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0)
    {
        s_plainMilliseconds[level + 1] = seconds * 1000.0 / double(state.iterations());
        state.counters["frame_ms"] = s_plainMilliseconds[level + 1];
    }
}
} // namespace

BENCHMARK(BM_PlainPlaneDraw)->DenseRange(-1, kLevels - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssetViewerFrame)->DenseRange(-1, kLevels - 1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
