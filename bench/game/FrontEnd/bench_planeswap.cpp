// The plane select's plane swap on llvmpipe at 1280 x 720: from the request of the other demo
// plane (SetPlane) to the first frame that draws its model, frames of 1/30 s each updating the
// view and drawing it between the device's begin and end of scene (the switch pause of 0.2 s
// is six of them). The plain loop loads the same plane's two chunks straight into a plane actor
// and draws it once in the same frame; "over_plain_load" is the swap's ratio to it in the same
// run. Times in ms; one run of a few swaps (the chunks come from the data build, read through the
// chunk table as the game reads them).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_loosefiles.h"
#include "bench_screenframe.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "FrontEnd/Screens/FE_CommonPlaneScreen.h"
#include "FrontEnd/Screens/FE_PlaneViewModel.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Metagame/State/ME_GameState.h"
#include "PM_Model.h"
#include "PM_RenderTargetPool.h"
#include "PM_TexturePack.h"
#include "PM_Viewport.h"
#include "SF_FilenameArchive.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr float kStep = 1.0f / 30.0f;
const char* const kPlanes[2] = {"spitfire1", "bf1091"};
const char* const kModels[2] = {"Spitfire", "Bf109"};

void Quiet(const char*) {}

void DescribePool(uint32_t width, uint32_t height)
{
    const pmRenderTargetPoolEntry entries[] = {{width, height, 1, pmTextureFormat(11), 0},
                                               {width, height, 1, pmTextureFormat(21), 0}};
    pmRenderTargetPool_SetEntries(entries, 2);
}

bool ReadRecord(const char* folder, const char* name)
{
    std::ifstream in(std::string(TW_BENCH_SOURCE_DIR "/data/databases/") + folder + "/" + name + ".db.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !text.empty() &&
           dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(),
                                            dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(folder),
                                            text.c_str());
}

void Pump()
{
    fiSystem_Update();
    pmTexturePack_UpdateAll();
}

struct PlaneSwapBench : benchScreen::HeadlessDevice
{
    PlaneSwapBench()
    {
        crLog_SetOutputSink(Quiet);
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        benchLooseFiles_Start(TW_BENCH_BUILD_DIR "/data");
        Open(kWidth, kHeight);
        if (!ready)
            return;
        ready = fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("chunks/chunks");
        pmTexturePack_Startup(16, 64);
        pmRenderTargetPool_SetCreationCallback(&DescribePool);
        pmRenderTargetPool_Destroy();
        pmRenderTargetPool_Create();
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        meGameState::CreateInstance()->SetSoundEnabled(false);
        for (const char* plane : kPlanes)
            ready = ready && ReadRecord("global/metagame/planes", plane);
        for (const char* plane : {"Spitfire", "Bf109", "default", "allPlanes"})
            ready = ready && ReadRecord("global/swarms/planes", plane);
        dbTypeManager::Instance()->ResolveAll();
        muloPlaneViewModel_Install();
        // The plane screens' texture pack, which the front-end flow caches before a plane view.
        muloQuillaneSystem_CacheTexturePack("images/planeselect.texpack");
    }
    ~PlaneSwapBench()
    {
        muloCommonPlaneScreen_SetModelHooks(nullptr);
        meGameState::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        if (HasContext())
        {
            muloQuillaneSystem_UncacheTexturePack("images/planeselect.texpack");
            pmRenderTargetPool_Destroy();
            pmRenderTargetPool_SetCreationCallback(nullptr);
            pmTexturePack_Shutdown();
        }
        Close();
        sfFileManager_FreeFilenameArchive();
        fiSystem_Shutdown();
        crLog_SetOutputSink(nullptr);
    }
    // One frame of the view.
    void Frame(muloCommonPlaneScreen& view)
    {
        view.Update(kStep);
        device->BeginScene();
        view.Render();
        EndFrame();
    }
};

PlaneSwapBench& Bench()
{
    static PlaneSwapBench bench;
    return bench;
}

double s_plainSeconds = 0.0;

// The plain loop: the plane's chunks read and installed, the model resolved and drawn once.
void BM_PlainPlaneLoad(benchmark::State& state)
{
    PlaneSwapBench& bench = Bench();
    if (!bench.ready)
    {
        state.SkipWithError("no headless GL device or no data build");
        return;
    }
    double seconds = 0.0;
    int32_t which = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        gfxSwarmActorPlane actor(kModels[which]);
        actor.StartLoad();
        const std::string path = std::string("planes/") + kModels[which] + ".plane_high.w32.chunk";
        std::vector<uint8_t> high(fiAsync_GetChunkSize(path.c_str()));
        const uint32_t request = fiAsync_RequestChunk(path.c_str(), high.data(), nullptr, 1);
        while (!actor.CompleteLoad() || fiAsync_GetRequestStatus(request) == 0)
            Pump();
        actor.InstallHighChunk(high.data(), high.size());
        actor.ResolveModels();
        gfxSwarmPlaneInstance instance;
        instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
        instance.levelFade = 1.0f;
        bench.device->BeginScene();
        gfxSwarm_SetOpaqueRenderStates();
        pmMatrixStack_PushIdentity();
        gfxSwarmPlane_DrawLevelOpaque(actor, instance, 0);
        pmMatrixStack_PopMatrix();
        bench.EndFrame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        which = 1 - which;
    }
    s_plainSeconds = seconds / double(state.iterations());
    state.counters["load_ms"] = s_plainSeconds * 1000.0;
}

// The view's swap: request to the first frame that draws the new model.
void BM_PlaneSelectSwap(benchmark::State& state)
{
    PlaneSwapBench& bench = Bench();
    if (!bench.ready)
    {
        state.SkipWithError("no headless GL device or no data build");
        return;
    }
    muloCommonPlaneScreen view;
    view.SetPlane(kPlanes[1]);
    while (!view.IsPresented())
        bench.Frame(view);
    double seconds = 0.0;
    double frames = 0.0;
    int32_t which = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        view.SetPlane(kPlanes[which]);
        const uint32_t drawn = muloPlaneViewModel_GetDrawCount();
        while (muloPlaneViewModel_GetDrawCount() == drawn)
        {
            bench.Frame(view);
            frames += 1.0;
            if (!view.IsPresented())
                std::this_thread::yield();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        which = 1 - which;
    }
    const double perSwap = seconds / double(state.iterations());
    state.counters["swap_ms"] = perSwap * 1000.0;
    state.counters["frames"] = frames / double(state.iterations());
    if (s_plainSeconds > 0.0)
        state.counters["over_plain_load"] = perSwap / s_plainSeconds;
}
} // namespace

BENCHMARK(BM_PlainPlaneLoad)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaneSelectSwap)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
