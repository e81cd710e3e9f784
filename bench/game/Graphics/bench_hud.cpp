// Both HUD passes over the full layout of the data ("global/hud" read from the source tree, the
// letterbox shown), on the null device, against a plain loop that writes the same number of
// untextured quads into the immediate 2-D buffer; and the gun sight's update (auto-aim over 256
// aircraft, the lead) against a plain loop of the same cone tests and intercept; the objective
// markers marking all 256 against a plain loop of projections and quads. The counter
// "frameShare" is the CPU time as a share of the 33.3 ms frame (30 Hz). The data is read from the
// source tree the program was built from (TW_SOURCE_DIR overrides it).
#include <benchmark/benchmark.h>

#include "bench_immediate2d.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_FileSystem.h"
#include "Graphics/Scene/HUD/GFX_Crosshair.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "PM_Draw.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "UTL_ScreenSpace.h"

namespace
{
constexpr double kFrameSeconds = 1.0 / 30.0;

// Each benchmark that needs the HUD or the immediate buffer declares one of these first, so that
// it is destroyed last. It must exist before MakeHud, which creates the elements from the
// definitions read here.
struct HudBenchDevice
{
    HudBenchDevice()
    {
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        fiSystem_Startup(&options);
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        const char* source = std::getenv("TW_SOURCE_DIR");
        const std::string folder =
            std::filesystem::absolute(source != nullptr ? source : TW_BENCH_SOURCE_DIR).string() +
            "/data/databases/global/hud";
        dbFolder* hud = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
        // An empty folder counts as a failure too: the read must succeed and leave at least one
        // object.
        loaded = dbXmlObjectReader_ReadDirectory(dbTypeManager::Instance(), hud, folder.c_str(), false) &&
                 hud->GetObjectCount() > 0;
    }
    ~HudBenchDevice()
    {
        // The destructor's body runs before the device member is destroyed, so the database is
        // emptied while the device and the file system are still up.
        dbObjectManager::Instance()->Clear();
        fiSystem_Shutdown();
    }
    // Initialised before the constructor's body, so the device is there when the file system and
    // the database start.
    benchImmediate2DDevice device{benchImmediate2DOptions{.viewport = false}};
    bool loaded = false;
};

// The level's manager and elements (the pictures' pack is not loaded: images draw nothing).
gfxHUDManager* MakeHud()
{
    // The manager is a single global instance, so whoever calls MakeHud must call DestroyInstance
    // on each way out, the skipped runs included.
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
        state.SkipWithError(device.loaded ? "no HUD element was made" : "the HUD definitions were not read");
        gfxHUDManager::DestroyInstance();
        return;
    }
    // All 32 bits set, so that no element is left out on account of its group.
    hud->SetGroupMask(0xFFFFFFFFu);
    if (gfxLetterbox* bars = hud->FindElementOf<gfxLetterbox>("Letterbox"))
    {
        // The timed loop only renders, so the bars are shown and moved on by one second here,
        // ahead of it.
        bars->ShowBars();
        bars->Update(1.0f);
    }
    // One pair of passes is counted ahead of the loop, which makes the figure the draws of a
    // single frame, however many iterations follow.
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
    // The invariant rate is 1/30 s times the iterations over the CPU time, and the inversion turns
    // that into CPU time per iteration over 1/30 s. An iteration of 0.5 ms gives 0.0005 * 30 =
    // 0.015, or 1.5 % of the frame.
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
        // The same layout and letterbox state as in BM_HUD_BothPasses are rendered once, only to
        // learn how many quads the loop has to write.
        pmDrawStats_Reset();
        hud->Render(2);
        hud->Render(1);
        quads = pmDrawStats_Get().draws;
    }
    // The HUD is finished with once its draws are counted; the loop below needs only the device.
    gfxHUDManager::DestroyInstance();
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
    for (auto _ : state)
    {
        // Begin may return null, and then the quad is dropped together with its End.
        for (uint32_t q = 0; q < quads; ++q)
            if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleStrip, 4))
            {
                // The low bit of v picks x and the high bit y, so 0 to 3 give (0, 0), (1, 0), (0,
                // 0.1) and (1, 0.1), the zigzag order a strip needs.
                for (int32_t v = 0; v < 4; ++v)
                {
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
// 256 aircraft spread ahead of the player, some inside the 25-degree cone.
constexpr int32_t kAircraft = 256;
// Shared by the sight and marker benchmarks. The aircraft with a given id sits at index id - 1,
// which FindMarkerAircraft and FillSightView rely on.
std::vector<gfxCrosshairEntity> s_aircraft;

void MakeAircraft()
{
    // The library may call a benchmark several times while it settles the iteration count, so the
    // list is emptied first and stays at 256.
    s_aircraft.clear();
    for (int32_t i = 0; i < kAircraft; ++i)
    {
        gfxCrosshairEntity e;
        // Ids start at 1 because 0 is the player's id in FillSightView.
        e.id = i + 1;
        e.type = 0;
        e.team = 2;
        // The angle reaches 255 * 0.0245 = 6.25 radians, almost a full turn. The aircraft
        // therefore form a ring of radius 800 around z = 200, reaching from z = 1000 to about z =
        // -600, at seven heights from 0 to 240.
        const float a = float(i) * 0.0245f;
        e.position = maVector3D(800.0f * std::sin(a), 40.0f * float(i % 7), 800.0f * std::cos(a) + 200.0f);
        s_aircraft.push_back(e);
    }
}

void VisitAircraft(void* context, void (*visit)(void*, const gfxCrosshairEntity&))
{
    for (const gfxCrosshairEntity& e : s_aircraft)
        visit(context, e);
}

// MakeAircraft has to run first, since the target's position is read from the list.
void FillSightView()
{
    gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
    // Starts from a default view, so nothing set by an earlier benchmark remains.
    view = gfxHUDPlayerView();
    view.hasPlayer = true;
    view.active = true;
    view.playerId = 0;
    view.hasPrimary = true;
    view.velocity = maVector3D(0.0f, 0.0f, 120.0f);
    view.aimPoint = maVector3D(0.0f, 0.0f, 600.0f);
    view.cameraPosition = maVector3D(0.0f, 2.0f, -12.0f);
    view.damageRange = 600.0f;
    view.projectileSpeedPrimary = 900.0f;
    view.harmonisationDistance = 300.0f;
    view.leadOption = 1;
    // Id 5 is the aircraft at index 4, whose position is used below.
    view.targetId = 5;
    view.targetType = 0;
    view.targetPosition = s_aircraft[4].position;
    view.targetVelocity = maVector3D(90.0f, 0.0f, 30.0f);
}

void BM_HUD_CrosshairUpdate(benchmark::State& state)
{
    HudBenchDevice device;
    gfxHUDManager* hud = MakeHud();
    gfxCrosshair* sight = hud != nullptr ? hud->FindElementOf<gfxCrosshair>(gfxCrosshair::ElementName) : nullptr;
    if (!device.loaded || sight == nullptr)
    {
        state.SkipWithError("no crosshair element was made");
        gfxHUDManager::DestroyInstance();
        return;
    }
    MakeAircraft();
    FillSightView();
    gfxCrosshairWorld world;
    world.visitEntities = &VisitAircraft;
    // The world and the player view are global and outlive this function, so both are put back to
    // their defaults after the loop.
    gfxCrosshair_SetWorld(world);
    sight->SetAutoAim(true);
    for (auto _ : state)
    {
        sight->Update(float(kFrameSeconds));
        benchmark::DoNotOptimize(sight->GetTargetId());
    }
    state.counters["target"] = double(sight->GetTargetId());
    state.counters["frameShare"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    gfxCrosshair_SetWorld(gfxCrosshairWorld());
    gfxHUD_EditPlayerView() = gfxHUDPlayerView();
    gfxHUDManager::DestroyInstance();
}
BENCHMARK(BM_HUD_CrosshairUpdate);

// The same work as a plain loop: the cosine of each aircraft against the view direction with
// the best inside the cone, and one intercept solve.
void BM_HUD_CrosshairPlainLoop(benchmark::State& state)
{
    MakeAircraft();
    FillSightView();
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    // The factor turns degrees into radians, and the cosine of 25 degrees is about 0.906. A larger
    // cosine means a smaller angle, so starting bestCosine at this edge makes one comparison both
    // test the cone and find the aircraft nearest its axis.
    const float edge = std::cos(25.0f * 0.017453292f);
    for (auto _ : state)
    {
        const maVector3D d(view.aimPoint.x - view.cameraPosition.x, view.aimPoint.y - view.cameraPosition.y,
                           view.aimPoint.z - view.cameraPosition.z);
        const float dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Remains -1 when no aircraft is inside the cone; real ids start at 1.
        int32_t best = -1;
        float bestCosine = edge;
        for (const gfxCrosshairEntity& e : s_aircraft)
        {
            const maVector3D& p = e.position;
            // The directions are taken from the origin. The ring comes no nearer to it than 600
            // units, so the division by pl cannot meet zero.
            const float pl = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            const float c = (p.x * d.x + p.y * d.y + p.z * d.z) / (pl * dl);
            if (c > bestCosine)
            {
                bestCosine = c;
                best = e.id;
            }
        }
        float t = 0.0f;
        // The velocity is the target's relative to the player: (90, 0, 30) less (0, 0, 120) is
        // (90, 0, -90). 900 is the view's primary projectile speed.
        gfxCrosshair::SolveIntercept(view.targetPosition, maVector3D(90.0f, 0.0f, -90.0f), 900.0f, &t);
        benchmark::DoNotOptimize(best);
        benchmark::DoNotOptimize(t);
    }
    state.counters["frameShare"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    gfxHUD_EditPlayerView() = gfxHUDPlayerView();
}
BENCHMARK(BM_HUD_CrosshairPlainLoop);
} // namespace

namespace
{
// "HUD_MarkAllEntities" over the same 256 aircraft: the markers' update and render every frame,
// against a plain loop that projects each aircraft and writes one quad for it.
gfxMarkerEntity MarkerOf(const gfxCrosshairEntity& e)
{
    gfxMarkerEntity m;
    m.id = e.id;
    m.type = e.type;
    m.team = e.team;
    m.position = e.position;
    m.valid = true;
    return m;
}

bool FindMarkerAircraft(int32_t id, gfxMarkerEntity* entity)
{
    // Id 0 and ids past the end are refused and leave the entity untouched; ids 1 to 256 map to
    // indices 0 to 255.
    if (id < 1 || id > int32_t(s_aircraft.size()))
        return false;
    *entity = MarkerOf(s_aircraft[size_t(id - 1)]);
    return true;
}

void BM_HUD_MarkAllEntities(benchmark::State& state)
{
    HudBenchDevice device;
    gfxHUDManager* hud = MakeHud();
    gfxObjectiveMarkers* markers = hud != nullptr ? hud->FindElementOf<gfxObjectiveMarkers>("ObjectiveMarkers") : nullptr;
    if (!device.loaded || markers == nullptr)
    {
        state.SkipWithError("no marker element was made");
        gfxHUDManager::DestroyInstance();
        return;
    }
    MakeAircraft();
    FillSightView();
    gfxObjectiveMarkerWorld world;
    world.findEntity = &FindMarkerAircraft;
    // 257 rather than 256, because the ids run from 1 to 256 and slot 0 stays empty.
    world.entityCapacity = [] { return kAircraft + 1; };
    // Friendship is plain equality of the two team numbers.
    world.areFriends = [](int32_t a, int32_t b) { return a == b; };
    gfxObjectiveMarkers_SetWorld(world);
    markers->SetMarkAll(true);
    for (auto _ : state)
    {
        // Update and render are timed together, as the plain loop likewise projects and writes in
        // one go.
        markers->Update(float(kFrameSeconds));
        markers->Render();
        benchmark::DoNotOptimize(markers->GetDrawn().size());
    }
    // The size of the list after the last iteration, which tells how many of the 256 aircraft got
    // a marker.
    state.counters["drawn"] = double(markers->GetDrawn().size());
    state.counters["frameShare"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    gfxObjectiveMarkers_SetWorld(gfxObjectiveMarkerWorld());
    gfxHUD_EditPlayerView() = gfxHUDPlayerView();
    gfxHUDManager::DestroyInstance();
}
BENCHMARK(BM_HUD_MarkAllEntities);

void BM_HUD_MarkersPlainLoop(benchmark::State& state)
{
    // No HUD is made here, but the immediate buffer still needs the device.
    HudBenchDevice device;
    MakeAircraft();
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
    for (auto _ : state)
        for (const gfxCrosshairEntity& e : s_aircraft)
        {
            // An aircraft that does not project to the screen costs its projection but writes no
            // quad.
            maVector2D p;
            if (!utlScreenSpace_WorldToScreen(e.position, &p))
                continue;
            if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleStrip, 4))
            {
                for (int32_t v = 0; v < 4; ++v)
                {
                    // p is the quad's corner with the smallest coordinates; v = 3 gives the
                    // opposite one, 0.02 further along both axes.
                    pmWrite_Float2(it, p.x + float(v & 1) * 0.02f, p.y + float(v >> 1) * 0.02f);
                    pmWrite_Colour2D(it, 0xFF000000u);
                    pmWrite_Float2(it, 0.0f, 0.0f);
                }
                pmImmediate2D_End();
            }
        }
    state.counters["frameShare"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HUD_MarkersPlainLoop);
} // namespace

BENCHMARK_MAIN();
