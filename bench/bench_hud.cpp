// Both HUD passes over the full layout of the data ("global/hud" read from the source tree, the
// letterbox shown), on the null device, against a plain loop that writes the same number of
// untextured quads into the immediate 2-D buffer. The counter "frameShare" is the passes' CPU
// time as a share of the 33.3 ms frame (30 Hz). Run with TW_SOURCE_DIR set, or from the tree.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_FileSystem.h"
#include "Graphics/HUD/GFX_HUDElements.h"
#include "Graphics/HUD/GFX_HUDManager.h"
#include "PM_Draw.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"

namespace
{
// Times the HUD's two render passes and, as a yardstick, a loop that emits as many plain quads as
// the passes made draws. Each benchmark first builds a HudBenchDevice, which starts the null
// device, the drawing helpers and the object database, and then makes the HUD manager from the
// definitions it loaded. One untimed pair of passes supplies the draw count. The manager is
// destroyed before the device in both benchmarks, since its elements come from the database that
// the device clears.
constexpr double kFrameSeconds = 1.0 / 30.0;

// Everything the HUD needs to exist, for the length of one benchmark call. Callers must look at
// loaded before they trust the layout, because a failed read does not stop construction.
struct HudBenchDevice
{
    HudBenchDevice()
    {
        pmDirect3D_Startup();
        pmRenderControl_SetBackEnd(pmBackEnd_Null);
        pmRenderControlParams params = {2, 1280, 720, 3, 2, 2, nullptr, 0, 0};
        control = pmRenderControl_Create(&params);
        pmDrawImmediateVertices_Startup(65536);
        pmVertexDeclDictionary_Create();
        pmShaderSymbols_Startup(64);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(16);
        pmImmediate2D_Startup();
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        fiSystem_Startup(&options);
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        // Without the variable the path is relative to the working directory, which must then be
        // the top of the source tree.
        const char* source = std::getenv("TW_SOURCE_DIR");
        const std::string folder = std::string(source != nullptr ? source : ".") + "/data/databases/global/hud";
        dbFolder* hud = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
        // A directory that reads without error but yields no objects also counts as not loaded.
        loaded = dbXmlObjectReader_ReadDirectory(dbTypeManager::Instance(), hud, folder.c_str(), false) &&
                 hud->GetObjectCount() > 0;
    }
    // Exact reverse of the constructor, so each system is shut down before those it was started
    // on. Clearing the object manager also lets the next call read the definitions into an empty
    // database.
    ~HudBenchDevice()
    {
        dbObjectManager::Instance()->Clear();
        fiSystem_Shutdown();
        pmImmediate2D_Shutdown();
        pmMatrixStack_Shutdown();
        pmCommonShaderSymbols_Shutdown();
        pmShaderSymbols_Shutdown();
        pmVertexDeclDictionary_Destroy();
        pmDrawImmediateVertices_Shutdown();
        pmRenderControl_Destroy(control);
        pmDirect3D_Shutdown();
    }
    pmRenderControl* control = nullptr;
    bool loaded = false;
};

// The level's manager and elements (the pictures' pack is not loaded: images draw nothing).
gfxHUDManager* MakeHud()
{
    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    hud->CreateElements();
    return hud;
}

void BM_HUD_BothPasses(benchmark::State& state)
{
    HudBenchDevice device;
    gfxHUDManager* hud = MakeHud();
    if (!device.loaded || hud == nullptr || hud->GetElementCount() == 0)
    {
        // The manager is destroyed by hand on this early return too; the device follows when it
        // leaves scope.
        state.SkipWithError(device.loaded ? "no HUD element was made" : "the HUD definitions were not read");
        gfxHUDManager::DestroyInstance();
        return;
    }
    hud->SetGroupMask(0xFFFFFFFFu);
    if (gfxLetterbox* bars = hud->FindElementOf<gfxLetterbox>("Letterbox"))
    {
        // The bars are advanced by one second once, before timing. The loop makes no Update call,
        // so the animation is not stepped between iterations.
        bars->ShowBars();
        bars->Update(1.0f);
    }
    // Reset, then exactly one pair of passes: the count is per frame, whereas reading it after the
    // loop would give a total that grows with the iterations.
    pmDrawStats_Reset();
    hud->Render(2);
    hud->Render(1);
    const uint32_t draws = pmDrawStats_Get().draws;
    for (auto _ : state)
    {
        hud->Render(2);
        hud->Render(1);
    }
    state.counters["draws"] = double(draws);
    state.counters["elements"] = double(hud->GetElementCount());
    // The invariant rate multiplies 1/30 s by the iterations and divides by CPU time; kInvert
    // flips that into time per iteration over the frame. At 1 ms a pair, 0.001 / 0.0333 gives
    // 0.03.
    state.counters["frameShare"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    gfxHUDManager::DestroyInstance();
}
BENCHMARK(BM_HUD_BothPasses);

// The same number of untextured quads written straight into the immediate 2-D buffer.
void BM_HUD_PlainQuads(benchmark::State& state)
{
    HudBenchDevice device;
    gfxHUDManager* hud = MakeHud();
    uint32_t quads = 0;
    if (hud != nullptr)
    {
        hud->SetGroupMask(0xFFFFFFFFu);
        if (gfxLetterbox* bars = hud->FindElementOf<gfxLetterbox>("Letterbox"))
        {
            bars->ShowBars();
            bars->Update(1.0f);
        }
        pmDrawStats_Reset();
        hud->Render(2);
        hud->Render(1);
        quads = pmDrawStats_Get().draws;
    }
    // The HUD is needed only for its draw count, so it is gone before the timed loop. If no draws
    // were counted, the loop body does nothing and "draws" reports 0.
    gfxHUDManager::DestroyInstance();
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
    for (auto _ : state)
    {
        // Begin may return null; End is called only for a Begin that gave an iterator.
        for (uint32_t q = 0; q < quads; ++q)
            if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleStrip, 4))
            {
                for (int32_t v = 0; v < 4; ++v)
                {
                    // The four corners come from the bits of v: (0, 0), (1, 0), (0, 0.1), (1,
                    // 0.1), in strip order. This is a band across the full width and a tenth of
                    // the unit square high.
                    pmWrite_Float2(it, float(v & 1), float(v >> 1) * 0.1f);
                    pmWrite_Colour2D(it, 0xFF000000u);
                    pmWrite_Float2(it, 0.0f, 0.0f);
                }
                pmImmediate2D_End();
            }
    }
    state.counters["draws"] = double(quads);
    state.counters["frameShare"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HUD_PlainQuads);
} // namespace

BENCHMARK_MAIN();
