// The city's frame cull: pre-cull, view and shadow cull jobs (four splits) and the gathering of
// the view, on 1, 2, 4 ... workers, against a brute-force sphere test of every placement against
// the view and the four splits on the calling thread (items are placements of the city per
// frame). Two cities: the demo level's (728 placements on 8 x 8 cells, its structure library and
// placements text built as twcity builds them) and 100,000 generated placements on 64 x 64 cells.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapeCull.h"
#include "Cityscape/Renderer/SL_CityScapeManager.h"
#include "Cityscape/Renderer/SL_CityScapePlacements.h"
#include "Cityscape/Renderer/SL_CityScapeRenderBin.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "Job/JOB_Batch.h"
#include "Maths/MA_Projection.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "UTL_XmlElement.h"
#include "CT_Tool.h"
#include "bench_citygen.h"
#include "bench_jobsystem.h"
#include "bench_threads.h"

namespace
{
constexpr uint32_t kCullCells = 64;
constexpr float kCullCellSize = 200.0f;
constexpr uint32_t kCullPlacements = 100000;

enum CullCityKind
{
    CullCity_Demo = 0,
    CullCity_Generated = 1,
};

std::string CullReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in)
    {
        std::fprintf(stderr, "bench_cityframecull: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return text.str();
}

// The null device, the bin registry, a manager and the city; a camera above one edge looking
// across the city, its frustum serving as the four splits too.
class CullCity
{
public:
    explicit CullCity(int64_t kind)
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
        maMatrix4x4 camera = maMatrix4x4_Identity;
        if (kind == CullCity_Demo)
        {
            const std::string folder = std::string(TW_BENCH_SOURCE_DIR) + "/data/levels/demo/cityscape/";
            // The cull reads the boxes and LOD distances; the model references would need the
            // city's model library, which the bench does not load.
            std::string library = CullReadText(folder + "demo.mcsl");
            for (size_t at = library.find("<ModelReferences>"); at != std::string::npos;
                 at = library.find("<ModelReferences>", at))
                library.erase(at, library.find("</ModelReferences>", at) + 18 - at);
            utlXmlElement* document = utlXmlElement::CreateFromString(crString(library.c_str()));
            if (!slCityScapeStructureManager::GetInstance()->LoadLibraryFromDocument(document, "demo"))
            {
                std::fprintf(stderr, "bench_cityframecull: demo.mcsl does not load\n");
                std::exit(1);
            }
            document->Destroy();
            delete document;
            std::vector<uint8_t> bytes;
            std::string error;
            if (!ctTool_BuildPlacements(CullReadText(folder + "demo.csp.txt"), &bytes, &error, folder))
            {
                std::fprintf(stderr, "bench_cityframecull: demo.csp.txt: %s\n", error.c_str());
                std::exit(1);
            }
            m_city.LoadPlacementsFromMemory(bytes.data(), bytes.size());
            camera.m[3][0] = 800.0f;
            camera.m[3][1] = 80.0f;
            camera.m[3][2] = -100.0f;
        }
        else
        {
            const char* text = "<L name=\"StructureLibrary\" Version=\"3\" ID=\"1\"><StructureList>"
                               "<S><BoundingBox minX=\"-5\" minY=\"0\" minZ=\"-5\" maxX=\"5\" maxY=\"30\" maxZ=\"5\"/>"
                               "<LodDistances><d>300</d><d>800</d><d>2000</d><d>9000</d></LodDistances></S>"
                               "</StructureList></L>";
            utlXmlElement* document = utlXmlElement::CreateFromString(crString(text));
            slCityScapeStructureManager::GetInstance()->LoadLibraryFromDocument(document, "bench");
            document->Destroy();
            delete document;
            uint32_t state = 11;
            const slCityScapePlacementsFile file =
                benchCityFile(kCullCells, kCullCellSize, kCullPlacements, state, false);
            const std::vector<uint8_t> bytes = slCityScapePlacements_Write(file);
            m_city.LoadPlacementsFromMemory(bytes.data(), bytes.size());
            camera.m[3][0] = 6400.0f;
            camera.m[3][1] = 200.0f;
            camera.m[3][2] = 1000.0f;
        }
        m_placements = uint32_t(m_city.GetPlacementCount());
        m_viewport = pmViewport_Create();
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{1.0471976f, 1.333f, 1.0f, 12000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        pmViewport_SetCameraMatrix(m_viewport, camera);
        slCityScape_MakeCullViewRecord(m_viewport, &m_frustum.records[0]);
        for (uint32_t c = 1; c <= 4; ++c)
            m_frustum.records[c] = m_frustum.records[0];
    }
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
        m_city.StartPrecull(m_viewport);
        slCityScapeCullRequest view;
        view.viewport = m_viewport;
        view.jobBatch = &frame;
        view.frustumData = &m_frustum;
        view.maxDrawDistance = 9000.0f;
        m_city.Cull(view);
        slCityScapeCullRequest shadow = view;
        shadow.batch = 1;
        shadow.flags = 2;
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
        uint32_t kept = 0;
        maFrustum frusta[5];
        for (uint32_t c = 0; c < 5; ++c)
            std::copy_n(m_frustum.records[c].planes, 6, frusta[c].planes);
        const slCityScapeStructureLodTable& table = slCityScape_GetStructureLodTable();
        for (const slCityScapeCell& cell : m_city.GetGrid().cells)
            for (const slCityScapePlacement& p : cell.placements)
            {
                if (p.structureIndex >= table.rowCount)
                    continue;
                const slCityScapeStructureCullInfo& row = table.rows[p.structureIndex];
                maBoundingSphere sphere{p.position, row.sphereRadius};
                maVector3D::Add(&sphere.centre, p.position, row.sphereOffset);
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

public:
    uint32_t m_placements = 0;
};

const char* CullCityLabel(int64_t kind) { return kind == CullCity_Demo ? "demo city" : "100,000 generated"; }

// Arguments: the city, then the worker count.
void BM_CityFrameCullJobs(benchmark::State& state)
{
    ScopedJobSystem jobs(int(state.range(1)));
    CullCity city(state.range(0));
    JobBatch frame("frame", 400, 0, 16, 0);
    uint32_t kept = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kept = city.Frame(frame));
    state.counters["kept"] = double(kept);
    state.SetLabel(CullCityLabel(state.range(0)));
    state.SetItemsProcessed(int64_t(state.iterations()) * city.m_placements);
}

// Each city on 1, 2, 4 ... workers up to one per processor of the mask.
void CullCityThreadArgs(benchmark::internal::Benchmark* b)
{
    const int cores = twBench_Cores();
    for (int64_t kind : {int64_t(CullCity_Demo), int64_t(CullCity_Generated)})
    {
        for (int n = 1; n < cores; n *= 2)
            b->Args({kind, n});
        b->Args({kind, cores});
    }
}
BENCHMARK(BM_CityFrameCullJobs)->Apply(CullCityThreadArgs)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CityFrameCullBruteForceSpheres(benchmark::State& state)
{
    CullCity city(state.range(0));
    uint32_t kept = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kept = city.BruteForce());
    state.counters["kept"] = double(kept);
    state.SetLabel(CullCityLabel(state.range(0)));
    state.SetItemsProcessed(int64_t(state.iterations()) * city.m_placements);
}
BENCHMARK(BM_CityFrameCullBruteForceSpheres)
    ->Arg(CullCity_Demo)
    ->Arg(CullCity_Generated)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
