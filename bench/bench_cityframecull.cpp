// The city's frame cull over 100,000 generated placements on a 64 x 64 grid: pre-cull, view
// and shadow cull jobs (four splits) and the gathering of the view, on 1, 2, 4 ... workers,
// against a brute-force sphere test of every placement against the view and the four splits
// on the calling thread (items are placements of the city per frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Cityscape/SL_CityScape.h"
#include "Cityscape/SL_CityScapeCull.h"
#include "Cityscape/SL_CityScapeManager.h"
#include "Cityscape/SL_CityScapePlacements.h"
#include "Cityscape/SL_CityScapeRenderBin.h"
#include "Cityscape/SL_CityScapeStructureLibrary.h"
#include "Job/JOB_Batch.h"
#include "Maths/MA_Projection.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "UTL_XmlElement.h"
#include "bench_citygen.h"
#include "bench_jobsystem.h"
#include "bench_threads.h"

namespace
{
// Builds one generated city on a null render device and times two ways of culling it. CullCity
// sets up the whole world in its constructor and takes it down in its destructor; Frame runs the
// job-based path, while BruteForce walks the same placements against the same five frustum records
// in a plain loop. Within Frame the view and shadow jobs share one batch, and gathering starts
// only after that batch has been waited for. A fixed seed gives both benchmarks the same city.
constexpr uint32_t kCullCells = 64;
constexpr float kCullCellSize = 200.0f;
// Spread over 64 x 64 = 4096 cells, this averages about 24 placements a cell.
constexpr uint32_t kCullPlacements = 100000;

// The null device, the bin registry, a manager and the city; a camera above one corner looking
// across the city, its frustum serving as the four splits too.
class CullCity
{
public:
    CullCity()
    {
        slCityScapeRenderBinSettings settings;
        settings.allocationSize = 16u << 20;
        slCityScapeRenderBins_Startup(settings);
        pmRenderControl_SetBackEnd(pmBackEnd_Null);
        pmDirect3D_Startup();
        pmRenderControlParams params = {2, 64, 64, 3, 2, 2, nullptr, 0, 0};
        m_control = pmRenderControl_Create(&params);
        pmShaderSymbols_Startup(256);
        m_manager = slCityScapeManager::CreateInstance(nullptr, 64u, false, false);
        const char* text = "<L name=\"StructureLibrary\" Version=\"3\" ID=\"1\"><StructureList>"
                           "<S><BoundingBox minX=\"-5\" minY=\"0\" minZ=\"-5\" maxX=\"5\" maxY=\"30\" maxZ=\"5\"/>"
                           "<LodDistances><d>300</d><d>800</d><d>2000</d><d>9000</d></LodDistances></S>"
                           "</StructureList></L>";
        utlXmlElement* document = utlXmlElement::CreateFromString(crString(text));
        slCityScapeStructureManager::GetInstance()->LoadLibraryFromDocument(document, "bench");
        document->Destroy();
        delete document;

        uint32_t state = 11;
        const slCityScapePlacementsFile file = benchCityFile(kCullCells, kCullCellSize, kCullPlacements, state, false);
        const std::vector<uint8_t> bytes = slCityScapePlacements_Write(file);
        m_city.LoadPlacementsFromMemory(bytes.data(), bytes.size());

        m_viewport = pmViewport_Create();
        maProjection projection{};
        // 1.0471976 radians is 60 degrees. The far distance of 12000 lies beyond the 9000 that
        // Frame sets as its maximum draw distance.
        maProjection_FromFieldOfView(&projection, maFieldOfView{1.0471976f, 1.333f, 1.0f, 12000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        maMatrix4x4 camera = maMatrix4x4_Identity;
        camera.m[3][0] = 6400.0f;
        camera.m[3][1] = 200.0f;
        camera.m[3][2] = 1000.0f;
        pmViewport_SetCameraMatrix(m_viewport, camera);
        slCityScape_MakeCullViewRecord(m_viewport, &m_frustum.records[0]);
        // Record 0 is the view and 1 to 4 are the splits; the mask in Frame and the loop in
        // BruteForce rely on this numbering.
        for (uint32_t c = 1; c <= 4; ++c)
            m_frustum.records[c] = m_frustum.records[0];
    }
    // The library may call a benchmark function several times while it settles the iteration
    // count, and each call builds a new CullCity, so all the global state started by the
    // constructor has to be undone here.
    ~CullCity()
    {
        pmViewport_Destroy(m_viewport);
        slCityScapeManager::DestroyInstance();
        slCityScapeRenderBins_Shutdown();
        pmShaderSymbols_Shutdown();
        pmRenderControl_Destroy(m_control);
        pmDirect3D_Shutdown();
    }
    CullCity(const CullCity&) = delete;
    CullCity& operator=(const CullCity&) = delete;

    // One frame's cull; the placements the view kept.
    uint32_t Frame(JobBatch& frame)
    {
        // The order matters: pre-cull, both requests into the batch, kick, wait, then gather.
        // Calling GetCulled before the wait would read results while jobs may still be writing
        // them.
        m_city.StartPrecull(m_viewport);
        slCityScapeCullRequest view;
        view.viewport = m_viewport;
        view.jobBatch = &frame;
        view.frustumData = &m_frustum;
        view.maxDrawDistance = 9000.0f;
        m_city.Cull(view);
        // The copy carries over the viewport, batch, frustum data and draw distance, so only what
        // differs for the shadow pass is set below.
        slCityScapeCullRequest shadow = view;
        shadow.batch = 1;
        shadow.flags = 2;
        // 30 is binary 11110: bits 1 to 4 pick the four split records and bit 0, the view, stays
        // out.
        shadow.frustumMask = 30;
        m_city.Cull(shadow);
        frame.Kick();
        frame.WaitForAllJobsToFinish(true);
        m_city.GetCulled(1, 0, 0);
        for (uint32_t split = 1; split <= 4; ++split)
            m_city.GetCulled(2, 1, split);
        slCityScapeRenderBins_FrameReset();
        const slCityScapeCullStats& stats = slCityScape_GetCullStats();
        return stats.highLod + stats.highLodImp + stats.impostors;
    }

    // The peer: every placement's sphere against the view and each split.
    uint32_t BruteForce() const
    {
        // Counts frustum hits, not placements: a sphere that touches all five frusta adds 5, so
        // the total can reach 500,000. It is a different measure from the sum Frame returns.
        uint32_t kept = 0;
        maFrustum frusta[5];
        for (uint32_t c = 0; c < 5; ++c)
            std::copy_n(m_frustum.records[c].planes, 6, frusta[c].planes);
        for (const slCityScapeCell& cell : m_city.GetGrid().cells)
            for (const slCityScapePlacement& p : cell.placements)
            {
                // Encloses the library's 10 x 30 x 10 box: its centre is 15 above the base, and
                // the half diagonal is sqrt(25 + 225 + 25) = 16.58, rounded up to 16.6. A change
                // to the box in the constructor's XML must be repeated here.
                const maBoundingSphere sphere{maVector3D(p.position.x, p.position.y + 15.0f, p.position.z), 16.6f};
                for (uint32_t c = 0; c < 5; ++c)
                    kept += maFrustum_IntersectsSphere(frusta[c], sphere) ? 1u : 0u;
            }
        return kept;
    }

private:
    pmRenderControl* m_control = nullptr;
    slCityScapeManager* m_manager = nullptr;
    slCityScape m_city;
    pmViewport* m_viewport = nullptr;
    slCityScapeCullView m_frustum{};
};

void BM_CityFrameCullJobs(benchmark::State& state)
{
    // Declared first so that it is destroyed last: the batch and the city go while the job system
    // still exists.
    ScopedJobSystem jobs(int(state.range(0)));
    CullCity city;
    JobBatch frame("frame", 400, 0, 16, 0);
    uint32_t kept = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kept = city.Frame(frame));
    state.counters["kept"] = double(kept);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCullPlacements);
}
// Wall time is used because the work runs on the workers, which the calling thread's CPU time
// would miss.
BENCHMARK(BM_CityFrameCullJobs)->Apply(twBench_ThreadArgs)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CityFrameCullBruteForceSpheres(benchmark::State& state)
{
    // No job system is started, as BruteForce does all its work on this thread.
    CullCity city;
    uint32_t kept = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kept = city.BruteForce());
    state.counters["kept"] = double(kept);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCullPlacements);
}
BENCHMARK(BM_CityFrameCullBruteForceSpheres)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
