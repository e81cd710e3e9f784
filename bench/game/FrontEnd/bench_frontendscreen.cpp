// One front-end screen's frame on llvmpipe at 1280 x 720: the screen base's update (the stage's
// frame) and draw (the stage's scene built and drawn through the UI host, the pointer) between
// the device's begin and end of scene, against the same frame with nothing drawn (the clear and
// the present alone). The movie is the data's "frontend/teststart.qla". Each frame's cost is also
// given as a share of the 33.3 ms frame of the game's 30 frames a second ("frame_share"), and the
// screen's frame as a ratio to the empty one of the same run ("over_empty_frame").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_frontendservices.h"
#include "bench_screenframe.h"

#include "FileIO/FI_FileSystem.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "GFX_RenderDevice.h"
#include "GameFlow/FW_FlowNode.h"
#include "Input/CTL_Devices.h"
#include "PM_Draw.h"
#include "SF_FilenameArchive.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "Tracing/CR_Log.h"
#include "UI/Stage/QLN_Stage.h"

namespace
{
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr const char* kMovie = "frontend/teststart.qla";

void Quiet(const char*) {}


struct ScreenBench : benchScreen::HeadlessDevice
{
    ScreenBench()
    {
        crLog_SetOutputSink(Quiet);
        Open(kWidth, kHeight);
        if (!ready)
            return;
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_None;
        fiSystem_Startup(&options);
        fiSetRootPath(TW_BENCH_BUILD_DIR "/data/movies");
        sfFileManager_InitFilenameArchive(32, 8);
        muloQuillaneSystem_SetServices(&benchFrontEnd::kInMemoryServices);
        sgQuillane::Startup();
        // The pointer is drawn as it is while the game holds the mouse.
        ctl_SetMouseEnabled(true);
        ctl_SetMouseAcquired(true);
        muloQuillaneSystem_CacheScreen(kMovie);
        screen = new muloQuillaneFocusObject(&owner, kMovie, float(kWidth), float(kHeight));
        ready = screen->GetStage() != nullptr;
    }
    ~ScreenBench()
    {
        delete screen;
        muloQuillaneSystem_UncacheAllScreens();
        sgQuillane::Shutdown();
        muloQuillaneSystem_SetServices(nullptr);
        if (HasContext())
        {
            sfFileManager_FreeFilenameArchive();
            fiSystem_Shutdown();
        }
        Close();
    }

    fwFlowNode owner;
    muloQuillaneFocusObject* screen = nullptr;
};

ScreenBench& Bench()
{
    static ScreenBench bench;
    return bench;
}

// The plain loop: the same frame with nothing in it.
void BM_EmptyFrame(benchmark::State& state)
{
    benchScreen::RunEmptyFrames(state, Bench());
}

void BM_ScreenUpdateAndDraw(benchmark::State& state)
{
    ScreenBench& bench = Bench();
    benchScreen::RunScreenFrames(state, bench, [&bench] {
        bench.screen->UpdateScreen();
        bench.screen->RenderScreen();
    });
}
} // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ScreenUpdateAndDraw)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK_MAIN();
