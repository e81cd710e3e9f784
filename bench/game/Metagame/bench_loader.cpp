// The mission loader over "test_mission" (the built demo data): the whole load and unload per
// iteration, with the mean time of the slowest steps as counters; the whole load behind the load
// screen, asynchronous (on the thread "loadScreen" while this thread runs the screen's frames)
// against blocking, as a ratio of their times in one run; and frames of an empty
// mission (the in-game update at the fixed step, no entities) against the game's per-frame
// work with no mission; taking and restoring a checkpoint of the loaded mission, each as its share
// of the 33.3 ms frame. Run with TW_BINARY_DIR set, or from build/<kind>/bench.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/CN_CollisionSettings.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "FileIO/FI_FileSystem.h"
#include "GameFlow/FW_FlowNode.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Scene/Environmental/GFX_LandMarkSettings.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorCrewDefinition.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Scene/Swarms/GFX_SwarmScaleFactorList.h"
#include "Metagame/Simulation/ME_Checkpoint.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Metagame/ME_LoadScreenFocusObject.h"
#include "Metagame/ME_MissionLoader.h"
#include "SL_SSAOConfig.h"
#include "Sound/SO_SoundHooks.h"
#include "Utility/EN_Environment.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "bench_jobsystem.h"

namespace
{
std::string BinaryDir()
{
    if (const char* dir = std::getenv("TW_BINARY_DIR"))
        return dir;
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
        return ".";
    std::string path = self;
    for (int up = 0; up < 2; ++up)
        path = path.substr(0, path.find_last_of('/'));
    return path;
}

bool Copy(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return bool(out);
}

// The scratch data tree, the databases and the game objects a mission load needs.
class LoaderWorld
{
public:
    LoaderWorld() : m_jobs(1)
    {
        // The game's sound is plugged in, as the game does at start-up.
        soSound_RegisterHooks();
        char pattern[] = "/tmp/tw_bench_loader_XXXXXX";
        if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0)
            return;
        m_dir = pattern;
        for (const char* folder : {"wads", "wads/missions", "wads/crew", "cutscenes", "scripts"})
            mkdir(folder, 0755);
        const std::string data = BinaryDir() + "/data/";
        m_ready = true;
        for (const char* wad : {"wads/missions/test_mission.wad.w32", "wads/mdata.wad.w32", "wads/littlepeople.wad.w32",
                                "wads/crew/common.wad.w32", "cutscenes/ace_kill.wad.w32",
                                "cutscenes/animated_landmarks.wad.w32"})
            m_ready = Copy(data + wad, wad) && m_ready;
        for (const char* name : {"master.lua", "cutscenecameras.lua", "save.lua", "networkmaster.lua"})
            m_ready = Copy(BinaryDir() + "/../../data/scripts/" + name, std::string("scripts/") + name) && m_ready;
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_None;
        options.m_maxOpenFiles = 16;
        options.m_maxMemoryFiles = 8;
        options.m_maxCachedFiles = 4;
        options.m_maxAsyncStreams = 8;
        options.m_maxAsyncRequests = 127;
        options.m_tocSizeBytes = 0x200000;
        fiSystem_Startup(&options);
        m_filesStarted = true;

        dbTypeManager* types = dbTypeManager::Instance();
        dbObjectManager* objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        objects->Clear();
        dbFolder* root = objects->GetRootFolder();
        for (const char* kind : {"Planes", "Vehicles", "Trains", "LittlePersons", "Spotlights", "Ships"})
        {
            gfxSwarmActorProperties* properties = new gfxSwarmActorProperties();
            properties->SetName("default");
            root->CreateFolderPath((std::string("global/swarms/") + kind).c_str())->AddObject(properties, false);
        }
        // The crew types the plane actors name (the crew start-up needs their definitions).
        for (const char* crewType : {"Pilot", "Gunner"})
        {
            gfxSwarmActorCrew::CrewDefinition_Prototype* crew = new gfxSwarmActorCrew::CrewDefinition_Prototype();
            crew->SetName(crewType);
            root->CreateFolderPath("global/crewdefinitions")->AddObject(crew, false);
        }
        cnCollisionSettings* collision = new cnCollisionSettings();
        collision->SetName("CollisionSettings");
        root->CreateFolderPath("global/ai")->AddObject(collision, false);
        // The enemy kill zone's parameters, which its manager must find.
        aiEKZParameters* killZone = new aiEKZParameters();
        killZone->SetName("EnemyKillZone");
        root->CreateFolderPath("global/ai")->AddObject(killZone, false);
        // The flak gun's properties (its weapon point) and its shell.
        gfxSwarmActorProperties* flak = new gfxSwarmActorProperties();
        flak->SetName("Flak88");
        flak->WeaponPoints.push_back(crString("Flak88Shell"));
        root->CreateFolderPath("global/swarms/Vehicles")->AddObject(flak, false);
        wsWeaponSpecProxy* shell = new wsWeaponSpecProxy();
        shell->SetName("Flak88Shell");
        shell->Type = uint32_t(wsWeaponType_Flak);
        root->CreateFolderPath("global/weapons")->AddObject(shell, false);
        // The level's actors take their scales from the default scale-factor list.
        gfxSwarmScaleFactorList* scales = new gfxSwarmScaleFactorList();
        scales->SetName("default");
        root->CreateFolderPath("global/swarms/swarmScaleFactorList")->AddObject(scales, false);
        // The level environment every level falls back to, with its one stage and no ocean (no
        // water texture pack here); the landmark buildings' LOD limits and lists.
        gfxLevelEnvironmentSettings* level = new gfxLevelEnvironmentSettings();
        level->SetName("default");
        level->StageList.push_back(gfxStageSettings());
        level->Oceaninfo.Enabled = false;
        root->CreateFolderPath("global/environment")->AddObject(level, false);
        dbFolder* landmarks = root->CreateFolderPath("global/swarms/landmarks");
        gfxLandmarkLODSettings* lods = new gfxLandmarkLODSettings();
        lods->SetName("lodsettings");
        landmarks->AddObject(lods, false);
        gfxLandmarkReflectionList* reflections = new gfxLandmarkReflectionList();
        reflections->SetName("landmarkReflectionList");
        landmarks->AddObject(reflections, false);
        gfxLandmarkLod0DisableList* lod0 = new gfxLandmarkLod0DisableList();
        lod0->SetName("landmarkLod0DisableList");
        landmarks->AddObject(lod0, false);
        // The loader installs the ambient-occlusion settings named "default".
        slSSAOConfig* ssao = new slSSAOConfig();
        ssao->SetName("default");
        root->CreateFolderPath("global/ssao")->AddObject(ssao, false);
        // The load selects the difficulty record of the profile's level.
        for (int32_t level = 0; level < aiMissionDifficulty_Count; ++level)
        {
            meDifficulty* difficulty = new meDifficulty();
            difficulty->SetName(aiMissionDifficulty_GetName(level));
            root->CreateFolderPath("global/difficulty")->AddObject(difficulty, false);
        }
        meGameState::CreateInstance()->SetMissionName("test_mission");
        coTimeManager::CreateInstance();
        fwFlowNode_CreateSignalQueue();
    }

    ~LoaderWorld()
    {
        fwFlowNode_DestroySignalQueue();
        coTimeManager::DestroyInstance();
        meGameState::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        if (m_filesStarted)
            fiSystem_Shutdown();
        if (!m_dir.empty())
            std::system(("rm -rf " + m_dir).c_str());
    }

    bool IsReady() const { return m_ready; }

private:
    ScopedJobSystem m_jobs;
    bool m_filesStarted = false;
    std::string m_dir;
    bool m_ready = false;
};

using Clock = std::chrono::steady_clock;

void BM_LoadTestMission(benchmark::State& state)
{
    LoaderWorld world;
    if (!world.IsReady())
    {
        state.SkipWithError("the data tree has not been built");
        return;
    }
    std::vector<double> stepSeconds(size_t(meMissionLoader::kStepCount), 0.0);
    int64_t loads = 0;
    for (auto _ : state)
    {
        meInGameFocusObject game;
        meMissionLoader loader;
        bool done = false;
        while (!done)
        {
            const int32_t index = loader.GetStepIndex();
            const Clock::time_point start = Clock::now();
            done = loader.Step();
            stepSeconds[size_t(index)] += std::chrono::duration<double>(Clock::now() - start).count();
        }
        if (!loader.IsComplete())
        {
            state.SkipWithError("the load did not complete");
            return;
        }
        loader.FinishLoad();
        ++loads;
    }
    // The five slowest steps, mean microseconds per load.
    std::vector<int32_t> order(stepSeconds.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int32_t(i);
    std::sort(order.begin(), order.end(),
              [&](int32_t a, int32_t b) { return stepSeconds[size_t(a)] > stepSeconds[size_t(b)]; });
    for (size_t i = 0; i < 5 && loads > 0; ++i)
    {
        const int32_t step = order[i];
        state.counters[std::string("us ") + meMissionLoader::GetStepName(step)] =
            stepSeconds[size_t(step)] * 1e6 / double(loads);
    }
    if (loads > 0 && std::getenv("TW_BENCH_LOADER_STEPS") != nullptr)
        for (int32_t i = 0; i < meMissionLoader::kStepCount; ++i)
            std::fprintf(stderr, "%2d %-40s %10.1f us\n", i, meMissionLoader::GetStepName(i),
                         stepSeconds[size_t(i)] * 1e6 / double(loads));
}
BENCHMARK(BM_LoadTestMission)->Unit(benchmark::kMillisecond);

// The whole load of one mission as the load screen's load function.
void LoadWholeMission(void* user)
{
    meMissionLoader* loader = static_cast<meMissionLoader*>(user);
    while (!loader->Step())
    {
    }
}

// One load of the test mission behind the load screen (and its unload); the seconds it took, or a
// negative value when it did not complete.
double LoadBehindLoadScreen(bool asynchronous)
{
    meInGameFocusObject game;
    meMissionLoader loader;
    meLoadScreenCallback load;
    load.user = &loader;
    load.function = &LoadWholeMission;
    const Clock::time_point start = Clock::now();
    {
        meLoadScreenFocusObject screen(load, meLoadScreenCallback(), meLoadScreenTest(), meLoadScreenCallback(),
                                       asynchronous, 0.0f);
        // The screen's frames while the load runs on its thread.
        while (asynchronous && !screen.IsLoadFinished())
        {
            screen.Update();
            std::this_thread::yield();
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const bool complete = loader.IsComplete();
    loader.FinishLoad();
    return complete ? seconds : -1.0;
}

// Blocking against asynchronous, each once per iteration; the counter is the asynchronous time
// over the blocking time.
void BM_LoadScreenAsynchronousOverBlocking(benchmark::State& state)
{
    LoaderWorld world;
    if (!world.IsReady())
    {
        state.SkipWithError("the data tree has not been built");
        return;
    }
    double blocking = 0.0;
    double asynchronous = 0.0;
    for (auto _ : state)
    {
        const double blocked = LoadBehindLoadScreen(false);
        const double threaded = LoadBehindLoadScreen(true);
        if (blocked < 0.0 || threaded < 0.0)
        {
            state.SkipWithError("the load did not complete");
            return;
        }
        blocking += blocked;
        asynchronous += threaded;
    }
    state.counters["ms blocking"] = blocking * 1e3 / double(state.iterations());
    state.counters["ms asynchronous"] = asynchronous * 1e3 / double(state.iterations());
    state.counters["asynchronous / blocking"] = blocking > 0.0 ? asynchronous / blocking : 0.0;
}
BENCHMARK(BM_LoadScreenAsynchronousOverBlocking)->Unit(benchmark::kMillisecond)->Iterations(3);

// Taking (restore false) or restoring a checkpoint of the loaded test mission; the counter is the
// mean time as a share of the 33.3 ms frame.
void CheckpointOfTestMission(benchmark::State& state, bool restore)
{
    LoaderWorld world;
    if (!world.IsReady())
    {
        state.SkipWithError("the data tree has not been built");
        return;
    }
    meInGameFocusObject game;
    meMissionLoader loader;
    while (!loader.Step())
    {
    }
    if (!loader.IsComplete() || meCheckpointManager::GetInstance() == nullptr)
    {
        state.SkipWithError("the load did not complete");
        return;
    }
    loader.FinishLoad();
    meCheckpoint& image = meCheckpointManager::GetInstance()->GetCheckpoint();
    if (!image.Save("", 0))
    {
        state.SkipWithError("the checkpoint was not taken");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        const bool done = restore ? image.Restore() : image.Save("", 0);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!done)
        {
            state.SkipWithError("refused");
            return;
        }
    }
    state.counters["frame share"] = seconds / double(state.iterations()) / (1.0 / 30.0);
    state.counters["image bytes"] = double(image.GetUsed());
}
void BM_CheckpointTake(benchmark::State& state)
{
    CheckpointOfTestMission(state, false);
}
void BM_CheckpointRestore(benchmark::State& state)
{
    CheckpointOfTestMission(state, true);
}
BENCHMARK(BM_CheckpointTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckpointRestore)->Unit(benchmark::kMillisecond);

// One in-game update of an empty mission (no entities) at the fixed step, without sleeping.
void BM_EmptyMissionFrame(benchmark::State& state)
{
    std::vector<char*> arguments = {const_cast<char*>("bench"), const_cast<char*>("-renderAllFrames")};
    enEnvironment_Delete();
    enEnvironment_Create(int32_t(arguments.size()), arguments.data());
    meGameState::CreateInstance();
    coTimeManager::CreateInstance();
    fwFlowNode_CreateSignalQueue();
    {
        meInGameFocusObject game;
        for (auto _ : state)
            game.Update();
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    }
    fwFlowNode_DestroySignalQueue();
    coTimeManager::DestroyInstance();
    meGameState::DestroyInstance();
    enEnvironment_Delete();
}
BENCHMARK(BM_EmptyMissionFrame);

// The game's per-frame work with no mission: the time manager's step and the flow's signals.
void BM_MainLoopNoMission(benchmark::State& state)
{
    coTimeManager::CreateInstance();
    fwFlowNode_CreateSignalQueue();
    for (auto _ : state)
    {
        coTimeManager::GetInstance()->Update();
        fwFlowNode_DispatchSignals();
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    fwFlowNode_DestroySignalQueue();
    coTimeManager::DestroyInstance();
}
BENCHMARK(BM_MainLoopNoMission);
} // namespace

BENCHMARK_MAIN();
