// The per-frame cull of the city: chunks and job limits, the pre-cull kick and the view and
// shadow cull requests, gathering into the render bins, forced-level and debug drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Cityscape/Renderer/SL_CityScapeCull.h"
#include "Cityscape/Renderer/SL_CityScapeImpostor.h"
#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"
#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "Maths/MA_Projection.h"
#include "PM_Viewport.h"
#include "SL_CityScapeCullJobs.h"
#include "SL_CityScapeTestCity.h"
#include "TW_TestSupport.h"

namespace
{
// A bin that only collects entries.
class CscTestBin : public slCityScapeRenderBin
{
public:
    CscTestBin() : slCityScapeRenderBin(8) { SetPool(slCityScapeRenderBins_GetPool()); }
    void SetRasteriserState(const pmRasteriserState*) override {}
    void Render() override {}

    // The first 19 bytes of every entry, in order.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes;
        for (uint8_t* block = GetFirstBlock(); block != nullptr; block = GetNextBlock(block))
            for (uint32_t i = 0; i < GetBlockEntryCount(block); ++i)
                bytes.insert(bytes.end(), block + i * 20, block + i * 20 + 19);
        return bytes;
    }
    std::vector<float> Xs() const
    {
        std::vector<float> xs;
        const std::vector<uint8_t> bytes = Bytes();
        for (size_t i = 0; i < bytes.size(); i += 19)
        {
            float x;
            std::memcpy(&x, &bytes[i], 4);
            xs.push_back(x);
        }
        return xs;
    }
};

class SlCityScapeCull : public slCityTestCity
{
protected:
    void SetUp() override
    {
        slCityTestCity::SetUp();
        StartJobs(1);
        m_frame = new JobBatch("frame", 256, 0, 16, 0);
        m_viewport = pmViewport_Create();
    }
    void TearDown() override
    {
        pmViewport_Destroy(m_viewport);
        delete m_frame;
        jobManager::DestroyInstance();
        slCityScape_GetCullSettings() = slCityScapeCullSettings{};
        slCityTestCity::TearDown();
    }
    void StartJobs(int32_t workers)
    {
        if (jobManager::GetInstance() != nullptr)
            jobManager::DestroyInstance();
        jobManagerSettings settings;
        settings.workerThreadCount = workers;
        jobManager::CreateInstance(settings)->Start();
    }

    // Every slot of both structures draws into one of four collecting bins (by level) and casts
    // into a shadow bin.
    void AttachBins()
    {
        for (uint32_t s = 0; s < 2; ++s)
        {
            slCityScapeStructure* structure = slCityScapeStructureManager::GetInstance()->GetStructure((7u << 16) | s);
            for (int32_t slot = 0; slot < 16; ++slot)
            {
                structure->RenderBins[slot] = &m_bins[slot / 4];
                structure->ModelEntries[slot] = &m_entry;
            }
            structure->ShadowRenderBin = &m_shadow;
        }
    }

    // A perspective camera at eye looking along +z (90 degrees, square).
    void Look(const maVector3D& eye, int32_t kind = 0, float farDistance = 100000.0f)
    {
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{1.5707964f, 1.0f, 1.0f, farDistance});
        projection.kind = kind;
        if (kind == 1) // orthographic: 400 units across
            projection = maProjection{1, -200.0f, 200.0f, -200.0f, 200.0f, 1.0f, farDistance};
        pmViewport_SetProjection(m_viewport, projection);
        maMatrix4x4 camera = maMatrix4x4_Identity;
        camera.m[3][0] = eye.x;
        camera.m[3][1] = eye.y;
        camera.m[3][2] = eye.z;
        pmViewport_SetCameraMatrix(m_viewport, camera);
        slCityScape_MakeCullViewRecord(m_viewport, &m_frustum.records[0]);
    }

    // The frame in its order: pre-cull, view cull, the frame's jobs, gathering.
    void ViewFrame(slCityScape& city, float fieldOfView = 1.0471976f)
    {
        city.StartPrecull(m_viewport);
        slCityScapeCullRequest view;
        view.viewport = m_viewport;
        view.fieldOfView = fieldOfView;
        view.jobBatch = m_frame;
        view.frustumData = &m_frustum;
        city.Cull(view);
        m_frame->Kick();
        m_frame->WaitForAllJobsToFinish(true);
        city.GetCulled(1, 0, 0);
    }

    // The shadow request over the lists the view left.
    slCityScapeCullRequest ShadowRequest()
    {
        slCityScapeCullRequest shadow;
        shadow.batch = 1;
        shadow.flags = 2;
        shadow.frustumMask = 30;
        shadow.viewport = m_viewport;
        shadow.jobBatch = m_frame;
        shadow.frustumData = &m_frustum;
        return shadow;
    }

    JobBatch* m_frame = nullptr;
    pmViewport* m_viewport = nullptr;
    slCityScapeCullView m_frustum{};
    CscTestBin m_bins[4];
    CscTestBin m_shadow;
    slCityScapeModelEntry m_entry{slCityScapeModelEntry::Kind_Model, "entry"};
};

std::vector<maVector3D> CscRow(uint32_t count, float x, float z)
{
    return std::vector<maVector3D>(count, maVector3D(x, 0, z));
}

TEST_F(SlCityScapeCull, CellsAreCutIntoChunksOfAtMost64)
{
    const struct
    {
        uint32_t placements;
        std::vector<uint32_t> chunks;
    } cases[] = {{64, {64}}, {65, {64, 1}}, {128, {64, 64}}, {1, {1}}, {130, {64, 64, 2}}};
    for (const auto& c : cases)
    {
        slCityScape city;
        ASSERT_TRUE(Load(city, 1, 1, CscRow(c.placements, 50, 50)));
        m_manager->ClearCellLists();
        m_manager->AddCell(slCityScapeManager::CellList_Test, &city.GetGrid().cells[0]);
        city.Cull(ShadowRequest());
        const slCityScapeCullState* state = city.GetCullState();
        ASSERT_EQ(state->chunkCount, c.chunks.size()) << c.placements;
        uint32_t start = 0;
        for (size_t k = 0; k < c.chunks.size(); ++k)
        {
            EXPECT_EQ(state->chunks[k].count, c.chunks[k]);
            EXPECT_EQ(state->chunks[k].start, start);
            EXPECT_EQ(state->chunks[k].kind, slCityScapeCullKind_Test);
            start += c.chunks[k];
        }
        // One job holds up to six chunks; the empty places of the last are zeroed.
        ASSERT_EQ(city.GetCullJobCount(1), 1u);
        EXPECT_EQ(m_frame->GetList(0)->GetCount(), 1u);
        for (uint32_t k = uint32_t(c.chunks.size()); k < 6; ++k)
            EXPECT_EQ(city.GetCullState()->batches[1].jobChunks[k].cell, nullptr);
        m_frame->Reset();
    }
}

TEST_F(SlCityScapeCull, EveryLimitReportsAndDropsTheWork)
{
    twReportEveryRepeat every;
    // 1,153 one-placement cells: 1,152 chunks fill 192 jobs, the warning comes with the 192nd.
    std::vector<maVector3D> positions;
    for (uint32_t i = 0; i < 1153; ++i)
        positions.push_back(maVector3D(float(i % 40) * 100 + 50, 0, float(i / 40) * 100 + 50));
    slCityScape city;
    ASSERT_TRUE(Load(city, 40, 30, positions));
    const struct
    {
        uint32_t cells;
        uint32_t jobs;
        bool jobWarning, chunkWarning;
    } cases[] = {{1146, 191, false, false}, {1152, 192, true, false}, {1153, 192, true, true}};
    for (const auto& c : cases)
    {
        m_manager->ClearCellLists();
        for (uint32_t i = 0; i < c.cells; ++i)
            m_manager->AddCell(slCityScapeManager::CellList_Inside, &city.GetGrid().cells[i]);
        twLogCapture log;
        city.Cull(ShadowRequest());
        EXPECT_EQ(city.GetCullJobCount(1), c.jobs) << c.cells;
        EXPECT_EQ(m_frame->GetList(0)->GetCount(), c.jobs);
        EXPECT_EQ(city.GetCullState()->chunkCount, std::min(c.cells, 1152u));
        const std::string text = log.Text();
        EXPECT_EQ(text.find("Trying to run too many cityscape cull jobs .. aborting") != std::string::npos,
                  c.jobWarning);
        EXPECT_EQ(text.find("?? count of batched placements out of range 1152 .. aborting") != std::string::npos,
                  c.chunkWarning);
        m_frame->Reset();
    }
    // An empty cell is reported and skipped.
    m_manager->ClearCellLists();
    m_manager->AddCell(slCityScapeManager::CellList_Test, &city.GetGrid().cells[1199]);
    twLogCapture log;
    city.Cull(ShadowRequest());
    EXPECT_NE(log.Text().find("?? trying to add cell with #entries=0.. skipping it"), std::string::npos);
    EXPECT_EQ(city.GetCullJobCount(1), 0u);
}

TEST_F(SlCityScapeCull, OnlyTheFirst2048FarCellsAreCached)
{
    twReportEveryRepeat every;
    std::vector<maVector3D> positions;
    for (uint32_t i = 0; i < 2100; ++i)
        positions.push_back(maVector3D(float(i % 50) * 100 + 50, 0, float(i / 50) * 100 + 50));
    slCityScape city;
    ASSERT_TRUE(Load(city, 50, 42, positions));
    // Far behind, without the draw-distance cut: every cell is visible and far.
    Look(maVector3D(2500, 10, -6000), 2);
    twLogCapture log;
    ViewFrame(city);
    EXPECT_EQ(m_manager->GetCellCount(slCityScapeManager::CellList_Far), 2100u);
    EXPECT_EQ(city.GetCullState()->batches[0].cachedCount, 2048u);
    EXPECT_EQ(city.GetCullJobCount(0), 0u);
    EXPECT_NE(log.Text().find("?? can't cache more cull cells 2048 .. aborting func"), std::string::npos);
    EXPECT_EQ(slCityScape_GetCullStats().impostors, 2048u);
}

TEST_F(SlCityScapeCull, DrawDistanceHidesFarCellsOnlyInPerspective)
{
    // Cell 0 at 50, cell 2 at 2050: block draws to 800, its impostors start at 400.
    slCityScape city;
    ASSERT_TRUE(Load(city, 1, 3, {{50, 0, 50}, {50, 0, 250}}));
    slCityScape_GetCullSettings().nearCellDistance = 10.0f;
    const struct
    {
        int32_t kind;
        float eyeZ;
        uint32_t far, tested;
    } cases[] = {
        {0, 0, 0, 2},      // both near enough to test
        {0, -300, 1, 1},   // the farther cell beyond 400 turns far
        {0, -2000, 0, 0},  // both beyond 800: invisible
        {2, -2000, 2, 0},  // another projection kind: visible and far
    };
    for (const auto& c : cases)
    {
        Look(maVector3D(50, 10, c.eyeZ), c.kind);
        ViewFrame(city, 1.0471976f);
        const uint32_t tested = m_manager->GetCellCount(slCityScapeManager::CellList_Test) +
                                m_manager->GetCellCount(slCityScapeManager::CellList_Inside);
        EXPECT_EQ(m_manager->GetCellCount(slCityScapeManager::CellList_Far), c.far) << c.eyeZ << " " << c.kind;
        EXPECT_EQ(tested, c.tested) << c.eyeZ << " " << c.kind;
        slCityScapeRenderBins_FrameReset();
    }
}

// The developer switches the pre-cull and its gathering read: models only sends the far cells to
// the placement tests; without the pre-cull in the shadow pass a near far cell goes to the
// impostors; without the expanded frustum the pre-cull's widening reach is 0.
TEST_F(SlCityScapeCull, TheDevelopersSwitchesReachThePrecull)
{
    slCityScape city;
    ASSERT_TRUE(Load(city, 1, 3, {{50, 0, 50}, {50, 0, 250}}));
    const struct
    {
        const char* what;
        uint8_t modelsOnly, inShadowPass, expanded;
        float nearDistance;
        uint32_t far, tested;
        float reach;
    } cases[] = {
        {"the farther cell far", 0, 1, 1, 10.0f, 1, 1, 30.0f},
        {"models only: both tested", 1, 1, 1, 10.0f, 0, 2, 30.0f},
        {"both near the shadows: tested", 0, 1, 1, 5000.0f, 0, 2, 30.0f},
        {"near, without the shadow pre-cull: far", 0, 0, 1, 5000.0f, 1, 1, 30.0f},
        {"no expanded frustum: no widening", 0, 1, 0, 10.0f, 1, 1, 0.0f},
    };
    for (const auto& c : cases)
    {
        slCityScapeCullSettings& settings = slCityScape_GetCullSettings();
        settings.nearCellDistance = c.nearDistance;
        settings.modelsOnly = c.modelsOnly;
        settings.precullInShadowPass = c.inShadowPass;
        settings.precullExpandedFrustum = c.expanded;
        settings.extrusionDirection = maVector3D(0.0f, -1.0f, 0.0f);
        settings.extrusionLength = 30.0f;
        Look(maVector3D(50, 10, -300), 0);
        ViewFrame(city, 1.0471976f);
        const uint32_t tested = m_manager->GetCellCount(slCityScapeManager::CellList_Test) +
                                m_manager->GetCellCount(slCityScapeManager::CellList_Inside);
        EXPECT_EQ(m_manager->GetCellCount(slCityScapeManager::CellList_Far), c.far) << c.what;
        EXPECT_EQ(tested, c.tested) << c.what;
        EXPECT_FLOAT_EQ(city.GetPrecull()->params.wideningReach, c.reach) << c.what;
        slCityScapeRenderBins_FrameReset();
    }
}

// The pre-cull runs before the view's cull sets the level-of-detail scale of its field of view.
// A view's first frame classes its cells with that scale too: a cell the side plane cuts, far
// (impostors from 400) at the starting scale of 60 degrees but not at the narrow lens's, is tested
// placement by placement in the first frame as in the later ones, and draws only the block it sees.
TEST_F(SlCityScapeCull, TheFirstFrameOfAViewClassesCellsWithItsOwnLodScale)
{
    AttachBins();
    slCityScape city;
    ASSERT_TRUE(Load(city, 1, 1, {{5, 0, 50}, {95, 0, 50}}));
    slCityScape_GetCullSettings().nearCellDistance = 10.0f;
    // 500 ahead the 90-degree view reaches x = 50: the block at 5 is seen, the one at 95 is not.
    Look(maVector3D(-450, 10, -450));
    const float narrow = 0.5f;
    ASSERT_GE(city.GetLodScale() * 420.0f, 400.0f);
    ASSERT_LT(city.ComputeLodScale(narrow) * 500.0f, 400.0f);
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        ViewFrame(city, narrow);
        EXPECT_EQ(m_manager->GetCellCount(slCityScapeManager::CellList_Far), 0u);
        EXPECT_EQ(m_manager->GetCellCount(slCityScapeManager::CellList_Test), 1u);
        EXPECT_EQ(city.GetPrecull()->params.distanceScale, city.ComputeLodScale(narrow));
        const slCityScapeCullStats& stats = slCityScape_GetCullStats();
        EXPECT_EQ(stats.impostors + stats.highLod + stats.highLodImp, 1u);
        uint32_t entries = 0;
        for (const CscTestBin& bin : m_bins)
            entries += bin.GetEntryCount();
        EXPECT_EQ(entries, 1u);
        slCityScapeRenderBins_FrameReset();
        for (CscTestBin& bin : m_bins)
            bin.Reset();
    }
    // A wider lens later classes the cell again at once: far, cached whole.
    ViewFrame(city, 1.0471976f);
    EXPECT_EQ(m_manager->GetCellCount(slCityScapeManager::CellList_Far), 1u);
    EXPECT_EQ(slCityScape_GetCullStats().impostors, 2u);
}

TEST_F(SlCityScapeCull, AnOrthographicViewDrawsTestCellsAtLevel0WithoutJobs)
{
    AttachBins();
    slCityScape city;
    ASSERT_TRUE(Load(city, 2, 1, {{50, 0, 50}, {60, 0, 50}, {150, 0, 50}}));
    // The near plane cuts both cells: they are test cells (cells wholly inside are not served).
    Look(maVector3D(100, 10, 45), 1);
    ViewFrame(city);
    EXPECT_EQ(m_manager->GetCellCount(slCityScapeManager::CellList_Test), 2u);
    EXPECT_EQ(city.GetCullJobCount(0), 0u);
    EXPECT_EQ(m_bins[0].GetEntryCount(), 3u);
    for (uint8_t fade : {city.GetGrid().cells[0].placements[0].fade, city.GetGrid().cells[1].placements[0].fade})
        EXPECT_EQ(fade, 255);
    // The shadow batch is not served.
    city.Cull(ShadowRequest());
    EXPECT_EQ(city.GetCullJobCount(1), 0u);
    EXPECT_EQ(city.GetCullState()->batches[1].cachedCount, 0u);
}

TEST_F(SlCityScapeCull, TheLodScaleReachesTheImpostorBinsOnceAndOnChange)
{
    auto* bin = new slCityScapeModelEntry_Impostor::RenderBin(nullptr);
    slCityScapeRenderBins_Register(bin);
    slCityScape city;
    ASSERT_TRUE(Load(city, 1, 1, {{50, 0, 50}}));
    const float start = city.GetLodScale();
    EXPECT_FLOAT_EQ(city.GetLastHandedLodScale(), start + 2.0f);
    Look(maVector3D(50, 10, -100));
    bin->m_fovScalar = -1.0f;
    ViewFrame(city, 1.0471976f); // the same field of view: only the first hand-over
    EXPECT_EQ(bin->m_fovScalar, start);
    bin->m_fovScalar = -1.0f;
    ViewFrame(city, 1.0471976f);
    EXPECT_EQ(bin->m_fovScalar, -1.0f);
    ViewFrame(city, 0.5f);
    EXPECT_EQ(bin->m_fovScalar, city.ComputeLodScale(0.5f));
    EXPECT_EQ(city.GetLastHandedLodScale(), city.ComputeLodScale(0.5f));
}

TEST_F(SlCityScapeCull, TheShadowRequestReusesTheViewsCellLists)
{
    AttachBins();
    slCityScape city;
    ASSERT_TRUE(Load(city, 1, 1, {{50, 0, 50}, {55, 0, 50}}));
    Look(maVector3D(50, 10, 0));
    // Each split sees what the view sees, and the casters are big enough.
    for (uint32_t c = 1; c <= 4; ++c)
        m_frustum.records[c] = m_frustum.records[0];
    slCityScape_SetTuningValue(3, 0.0f);
    city.StartPrecull(m_viewport);
    slCityScapeCullRequest view;
    view.viewport = m_viewport;
    view.jobBatch = m_frame;
    view.frustumData = &m_frustum;
    city.Cull(view);
    city.Cull(ShadowRequest());
    m_frame->Kick();
    m_frame->WaitForAllJobsToFinish(true);
    EXPECT_EQ(city.GetCullJobCount(0), 1u);
    EXPECT_EQ(city.GetCullJobCount(1), 1u);
    city.GetCulled(1, 0, 0);
    EXPECT_EQ(m_bins[0].GetEntryCount(), 2u);
    for (uint32_t split = 1; split <= 4; ++split)
        city.GetCulled(2, 1, split);
    EXPECT_EQ(m_shadow.GetEntryCount(), 8u);
    std::string text;
    slCityScape_GetLodStatsText(text);
    EXPECT_EQ(text, "# culled.. C0 = L0:2, L1:0, L2:0, L3:0 ; C1 = L0:2, L1:0, L2:0, L3:0 ; C2 = L0:2, L1:0, L2:0, "
                    "L3:0 ; C3 = L0:2, L1:0, L2:0, L3:0 ");
    slCityScape_GetJobStatsText(text);
    EXPECT_EQ(text, "jobs stat: #view-jobs:1, view:0 0 [2] || #shad-jobs:1, shad0:2 0 [2] (0), shad1:2 0 [2] (0), "
                    "shad2:2 0 [2] (0), shad3:2 0 [2] (0)");
    slCityScape_GetCullStatsText(text);
    EXPECT_EQ(text, "# culled.. impostors 0, lowLod 0, highLod 2, highLodImp 0; mlod=[2 0 0 0] ; preCells 1(ins=1), "
                    "jobCells 1, cacheCells 0 ; prePl(m):2, prePl(i):0");
    slCityScape_SetTuningValue(3, 2e-05f);
}

// The shadow view's casters: the coverage table's entry 3 (the tuning value the blocks carry) is
// the smallest projected size a caster keeps in a cascade, and the shadow bias lets casters past
// the shadow distance cast while the view's job bounds keep the distance.
TEST_F(SlCityScapeCull, TheCoverageTableAndTheShadowBiasChooseTheShadowCasters)
{
    AttachBins();
    slCityScape city;
    ASSERT_TRUE(Load(city, 1, 1, {{50, 0, 50}, {55, 0, 50}}));
    Look(maVector3D(50, 10, 0));
    for (uint32_t c = 1; c <= 4; ++c)
        m_frustum.records[c] = m_frustum.records[0];
    const float startCoverage = slCityScape_GetLodCoverage(3);
    EXPECT_FLOAT_EQ(startCoverage, slCityScape_GetTuningValue(3));
    auto frame = [&](float coverage, float shadowDistance, float bias) {
        slCityScape_SetLodCoverage(3, coverage);
        slCityScape_GetCullSettings().shadowDistance = shadowDistance;
        slCityScape_GetCullSettings().shadowBias = bias;
        m_shadow.Reset();
        city.StartPrecull(m_viewport);
        slCityScapeCullRequest view;
        view.viewport = m_viewport;
        view.jobBatch = m_frame;
        view.frustumData = &m_frustum;
        city.Cull(view);
        city.Cull(ShadowRequest());
        m_frame->Kick();
        m_frame->WaitForAllJobsToFinish(true);
        city.GetCulled(1, 0, 0);
        for (uint32_t split = 1; split <= 4; ++split)
            city.GetCulled(2, 1, split);
        struct Result
        {
            uint32_t casters, viewBounded;
        };
        return Result{m_shadow.GetEntryCount(), city.GetCullJobBounds(0)[0].count};
    };
    struct Case
    {
        float coverage, shadowDistance, bias;
        uint32_t casters, viewBounded;
    } cases[] = {
        {0.0f, 1225.0f, 0.0f, 8, 2},  // both placements in all four cascades
        {1e6f, 1225.0f, 0.0f, 0, 2},  // too small for any cascade
        {0.0f, 1.0f, 0.0f, 0, 0},     // beyond the shadow distance
        {0.0f, 1.0f, 200.0f, 8, 0},   // the bias takes them back as casters only
        {0.0f, 1.0f, -200.0f, 0, 0},  // a negative bias counts as none
    };
    for (const Case& c : cases)
    {
        const auto result = frame(c.coverage, c.shadowDistance, c.bias);
        EXPECT_EQ(result.casters, c.casters) << c.coverage << " " << c.shadowDistance << " " << c.bias;
        EXPECT_EQ(result.viewBounded, c.viewBounded) << c.coverage << " " << c.shadowDistance << " " << c.bias;
    }
    slCityScape_SetLodCoverage(3, startCoverage);
}

// A city of one cell whose job outputs are written by hand.
class SlCityScapeGather : public SlCityScapeCull
{
protected:
    void SetUp() override
    {
        SlCityScapeCull::SetUp();
        AttachBins();
        std::vector<maVector3D> positions;
        for (uint32_t i = 0; i < 64; ++i)
            positions.push_back(maVector3D(float(i), 0, 50));
        ASSERT_TRUE(Load(m_city, 1, 1, positions));
        Look(maVector3D(50, 10, -100));
        m_city.StartPrecull(m_viewport);
        slCityScapeCullRequest view;
        view.viewport = m_viewport;
        view.jobBatch = m_frame;
        view.frustumData = &m_frustum;
        m_city.Cull(view);
        m_frame->Reset();
        m_state = m_city.GetCullState();
        m_state->batches[0].cachedCount = 0;
    }
    // Jobs whose chunks all name the cell's 64 placements, every output hidden.
    void Jobs(uint32_t count)
    {
        slCityScapeCullBatch& batch = m_state->batches[0];
        batch.jobCount = count;
        for (uint32_t j = 0; j < count; ++j)
        {
            for (uint32_t k = 0; k < 6; ++k)
                batch.jobChunks[j * 6 + k] = {0, 64, slCityScapeCullKind_Test, &m_city.GetGrid().cells[0]};
            std::memset(&batch.outputs[j], 0, sizeof(slCityScapeCullOutput));
        }
    }
    void Set(uint32_t i, uint8_t level, uint16_t fraction, uint8_t visibility = 1)
    {
        slCityScapeCullOutput& out = m_state->batches[0].outputs[0];
        out.visibility[0][i] = visibility;
        out.lod[0][i] = level;
        out.fade[0][i] = uint16_t(fraction | (level << 14));
    }
    slCityScape m_city;
    slCityScapeCullState* m_state = nullptr;
};

TEST_F(SlCityScapeGather, FadeBandFractionsAndTheOrderOfTheModels)
{
    const struct
    {
        uint8_t level;
        uint16_t fraction;
        uint8_t fade;
        uint16_t code; // fraction after the band's mirror
    } cases[] = {
        {2, 11383, 255, 11383}, {2, 11384, 254, 16382}, {2, 16383, 0, 11383}, {2, 12000, 223, 15766},
        {2, 15000, 70, 12766},  {2, 100, 255, 100},     {1, 16000, 255, 16000}, {0, 5, 255, 5},
        {3, 16383, 0, 16383},
    };
    Jobs(1);
    for (uint32_t i = 0; i < std::size(cases); ++i)
        Set(i, cases[i].level, cases[i].fraction);
    m_city.GetCulled(1, 0, 0);
    uint32_t count = 0;
    const slCityScapePlacementCacheEntry* sorted = m_city.GetSortedCache(&count);
    ASSERT_EQ(count, std::size(cases) - 1);
    for (uint32_t i = 0; i < std::size(cases); ++i)
    {
        const slCityScapePlacement& placement = m_city.GetGrid().cells[0].placements[i];
        EXPECT_EQ(placement.fade, cases[i].fade) << cases[i].fraction;
        for (uint32_t s = 0; s < count; ++s)
        {
            if (sorted[s].placement == &placement)
            {
                EXPECT_EQ(sorted[s].code & 16383, cases[i].code) << cases[i].fraction;
            }
        }
    }
    // Models: level 0, level 1, then level 2 near to far with the band last, far to near; the
    // impostor goes first, unsorted.
    EXPECT_EQ(m_bins[3].Xs(), std::vector<float>({8}));
    EXPECT_EQ(m_bins[0].Xs(), std::vector<float>({7}));
    EXPECT_EQ(m_bins[1].Xs(), std::vector<float>({6}));
    EXPECT_EQ(m_bins[2].Xs(), std::vector<float>({5, 0, 2, 4, 3, 1}));
    std::string text;
    slCityScape_GetCullStatsText(text);
    EXPECT_EQ(text.rfind("# culled.. impostors 0, lowLod 0, highLod 8, highLodImp 1; mlod=[1 1 6 1] ;", 0), 0u) << text;
}

TEST_F(SlCityScapeGather, FullCachesAndWrongRequestsDropWithTheirMessages)
{
    twReportEveryRepeat every;
    // 17 jobs of six full chunks: 6,528 visible models; the 6,145th is dropped.
    Jobs(17);
    for (uint32_t j = 0; j < 17; ++j)
        std::memset(m_state->batches[0].outputs[j].visibility, 1, sizeof(m_state->batches[0].outputs[j].visibility));
    {
        twLogCapture log;
        m_city.GetCulled(1, 0, 0);
        uint32_t count = 0;
        m_city.GetSortedCache(&count);
        EXPECT_EQ(count, 6144u);
        EXPECT_EQ(m_bins[0].GetEntryCount(), 6144u);
        EXPECT_NE(log.Text().find("?? sorted placements cache too small 6144.. aborting"), std::string::npos);
    }
    {
        // A split outside the request's mask adds nothing.
        twLogCapture log;
        const uint32_t shadows = m_shadow.GetEntryCount();
        m_city.GetCulled(2, 0, 3);
        EXPECT_NE(log.Text().find("?? not enabled cull frustum .. aborting func"), std::string::npos);
        EXPECT_EQ(m_shadow.GetEntryCount(), shadows);
    }
    {
        // A chunk without a cell but a count, an entry past the cell's end.
        Jobs(1);
        m_state->batches[0].jobChunks[1] = {0, 3, slCityScapeCullKind_Test, nullptr};
        m_state->batches[0].jobChunks[0] = {10, 64, slCityScapeCullKind_Test, &m_city.GetGrid().cells[0]};
        Set(60, 0, 0);
        Set(0, 0, 0);
        twLogCapture log;
        m_city.GetCulled(1, 0, 0);
        EXPECT_NE(log.Text().find("?? incorrect setup cull-batch .. skipping it "), std::string::npos);
        EXPECT_NE(log.Text().find("?? getculled data.. indexentry out of bounds .. skipping"), std::string::npos);
        uint32_t count = 0;
        m_city.GetSortedCache(&count);
        EXPECT_EQ(count, 1u);
    }
}

TEST_F(SlCityScapeGather, AFarCellGoesWholeToLevel3Untested)
{
    Jobs(0);
    slCityScapeCell& cell = m_city.GetGrid().cells[0];
    m_state->batches[0].cached[0] = {&cell, 3, slCityScapeCullKind_Far};
    m_state->batches[0].cachedCount = 1;
    m_city.GetCulled(1, 0, 0);
    EXPECT_EQ(m_bins[3].GetEntryCount(), 64u);
    for (const slCityScapePlacement& p : cell.placements)
        EXPECT_EQ(p.fade, 0);
    EXPECT_EQ(slCityScape_GetCullStats().impostors, 64u);
    // A cell cached whole inside the view goes to level 0 at full opacity.
    m_state->batches[0].cached[0] = {&cell, 0, slCityScapeCullKind_Inside};
    m_city.GetCulled(1, 0, 0);
    EXPECT_EQ(m_bins[0].GetEntryCount(), 64u);
    EXPECT_EQ(cell.placements[5].fade, 255);
}

TEST_F(SlCityScapeCull, APlacementOutsideTheFirstLibraryIsNeverTestedOrDrawn)
{
    AttachBins();
    slCityScape city;
    ASSERT_TRUE(Load(city, 1, 1, {{50, 0, 50}, {52, 0, 50}}));
    city.GetGrid().cells[0].placements[1].structureIndex = 255;
    Look(maVector3D(50, 10, 0));
    ViewFrame(city);
    EXPECT_EQ(m_bins[0].GetEntryCount(), 1u);
    EXPECT_EQ(slCityScape_GetCullStats().jobs[0][2], 1u);
}

TEST_F(SlCityScapeCull, RenderAllAtLodAndDebugBoxesDrawWhatTheViewHolds)
{
    AttachBins();
    slCityScape city;
    ASSERT_TRUE(Load(city, 3, 1, {{50, 0, 50}, {60, 0, 50}, {250, 0, 50}}));
    Look(maVector3D(50, 10, -100), 0, 1000.0f);
    // The bins are flushed after drawing: count what was added by the first drawing call.
    city.RenderAllAtLod(m_viewport, 2);
    EXPECT_EQ(m_bins[2].GetEntryCount(), 2u); // the test bins are not the registry's: nothing flushes them
    static std::vector<uint32_t> s_colours;
    s_colours.clear();
    slCityScape_DebugBoxHook = [](const maMatrix4x4&, const maVector3D&, const maVector3D&, uint32_t colour) {
        s_colours.push_back(colour);
    };
    Look(maVector3D(50, 10, 0));
    ViewFrame(city);
    const uint32_t before = m_bins[0].GetEntryCount();
    EXPECT_EQ(before, 2u);
    city.RenderDebugBoundingBoxes();
    slCityScape_DebugBoxHook = nullptr;
    EXPECT_EQ(m_bins[0].GetEntryCount(), 2 * before);
    EXPECT_EQ(s_colours, std::vector<uint32_t>(before, 0x7F7F7F7Fu)); // no collision models: grey
}

// Same frame, one and four workers: the bins hold the same bytes.
TEST_F(SlCityScapeCull, TheBinsAreTheSameForAnyWorkerCount)
{
    AttachBins();
    std::vector<maVector3D> positions;
    for (uint32_t i = 0; i < 3000; ++i)
        positions.push_back(maVector3D(float((i * 37) % 1000) + 0.5f, 0, float((i * 91) % 1000) + 0.5f));
    Look(maVector3D(300, 30, -150));
    for (uint32_t c = 1; c <= 4; ++c)
        m_frustum.records[c] = m_frustum.records[0];
    std::vector<uint8_t> frames[2];
    for (int32_t run = 0; run < 2; ++run)
    {
        StartJobs(run == 0 ? 1 : 4);
        slCityScape city; // the first frame of a new city: no scale carried from an earlier one
        ASSERT_TRUE(Load(city, 10, 10, positions));
        city.StartPrecull(m_viewport);
        slCityScapeCullRequest view;
        view.viewport = m_viewport;
        view.jobBatch = m_frame;
        view.frustumData = &m_frustum;
        view.maxDrawDistance = 800.0f;
        city.Cull(view);
        city.Cull(ShadowRequest());
        m_frame->Kick();
        m_frame->WaitForAllJobsToFinish(true);
        city.GetCulled(1, 0, 0);
        for (uint32_t split = 1; split <= 4; ++split)
            city.GetCulled(2, 1, split);
        for (const CscTestBin* bin : {&m_bins[0], &m_bins[1], &m_bins[2], &m_bins[3], &m_shadow})
        {
            const std::vector<uint8_t> bytes = bin->Bytes();
            frames[run].insert(frames[run].end(), bytes.begin(), bytes.end());
        }
        EXPECT_GT(m_bins[0].GetEntryCount() + m_bins[1].GetEntryCount(), 0u);
        slCityScapeRenderBins_FrameReset();
        for (CscTestBin* bin : {&m_bins[0], &m_bins[1], &m_bins[2], &m_bins[3], &m_shadow})
            bin->Reset();
    }
    EXPECT_EQ(frames[0].size(), frames[1].size());
    EXPECT_TRUE(frames[0] == frames[1]);
}
} // namespace
