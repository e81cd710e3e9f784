// The in-game pause screen's frame on llvmpipe at 1280 x 720: its update (the stage's frame) and
// draw (the veil, then the menu movie's scene built and drawn through the UI host) between the
// device's begin and end of scene, against the same frame with nothing drawn (the clear and the
// present alone). The movie is the data's "frontend/ig_pauseScreen.qla". Each frame's cost is
// given as a share of the 33.3 ms frame of the game's 30 frames a second ("frame_share"), and the
// screen's frame as a ratio to the empty one of the same run ("over_empty_frame").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench_screenframe.h"

#include "AI/Mission/AI_Mission.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "GFX_RenderDevice.h"
#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_PauseScreen.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "PM_Draw.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "Tracing/CR_Log.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Stage/QLN_Stage.h"

namespace
{
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;

void Quiet(const char*) {}

std::string ReadBytes(const char* path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path, "rb"))
    {
        char buffer[65536];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.append(buffer, read);
        std::fclose(file);
    }
    return bytes;
}

struct PauseBench : benchScreen::HeadlessDevice
{
    PauseBench()
    {
        crLog_SetOutputSink(Quiet);
        Open(kWidth, kHeight);
        if (!ready)
            return;
        fwFocusStack::CreateInstance();
        fwSystemManager::CreateInstance();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        meGameState::CreateInstance()->SetSoundEnabled(false);
        mePlayerProfileManager::CreateInstance(0);
        aiMission::CreateInstance();
        sgQuillane::Startup();
        const std::string bytes = ReadBytes(TW_BENCH_BUILD_DIR "/data/movies/frontend/ig_pauseScreen.qla.w32");
        auto* movie = new qlnAnimation();
        if (bytes.empty() ||
            !qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), "ig_pauseScreen.qla.w32", *movie))
        {
            delete movie;
            ready = false;
            return;
        }
        screen = new mePauseScreen(movie);
        screen->SetActive(true, false);
        // The first frames place the rows; the game's movie then says it is ready.
        screen->Update();
        screen->Update();
        fwMetaValues::GetInstance()->SetMetaValue("igPauseScreenReady", "1");
        ready = screen->GetStage() != nullptr;
    }
    ~PauseBench()
    {
        if (screen != nullptr)
            screen->SetActive(false, false);
        delete screen;
        if (HasContext())
        {
            sgQuillane::Shutdown();
            aiMission::DestroyInstance();
            mePlayerProfileManager::DestroyInstance();
            meGameState::DestroyInstance();
            fwMetaValues::DestroyInstance();
            fwRecordSetLinkerPool::DestroyInstance();
            fwDatabaseSet::DestroyInstance();
            fwSystemManager::DestroyInstance();
            fwFocusStack::DestroyInstance();
        }
        Close();
    }

    mePauseScreen* screen = nullptr;
};

PauseBench& Bench()
{
    static PauseBench bench;
    return bench;
}

// The plain loop: the same frame with nothing in it.
void BM_EmptyFrame(benchmark::State& state)
{
    benchScreen::RunEmptyFrames(state, Bench());
}

void BM_PauseScreenUpdateAndDraw(benchmark::State& state)
{
    PauseBench& bench = Bench();
    benchScreen::RunScreenFrames(state, bench, [&bench] {
        bench.screen->Update();
        bench.screen->Render();
    });
}
} // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PauseScreenUpdateAndDraw)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK_MAIN();
