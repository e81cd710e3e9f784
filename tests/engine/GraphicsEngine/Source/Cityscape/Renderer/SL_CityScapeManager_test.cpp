// The cityscape manager (shading mode, libraries, instance buffers, result buffers, cell lists),
// the structure LOD table and tuning values, the volume query and the pre-cull set-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapeManager.h"
#include "Cityscape/Renderer/SL_CityScapeModelLibrary.h"
#include "Cityscape/Renderer/SL_CityScapePlacements.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "Job/JOB_Batch.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"
#include "SL_CityScapeCullJobs.h"
#include "SL_CityScapeTestCity.h"
#include "SL_CityScapeTestSupport.h"
#include "TW_TestSupport.h"
#include "UTL_XmlElement.h"

namespace
{
// What the last callback delivered. A kind of -1 with 0 calls means that the query never called
// back.
struct CsmHits
{
    std::vector<slCityScapePlacementId> ids;
    int32_t kind = -1;
    int32_t calls = 0;
};

// Callback for the collision queries; user must point to a CsmHits. It returns the count it was
// given, and CollideSphere is expected to hand back that same number. The volume query calls it
// even with no hits, so kind has to be readable when count is 0.
int32_t CsmCollect(slCityScape*, void* user, uint32_t, uint32_t count, slCityScapePlacement* const*,
                   const slCityScapePlacementId* ids, const int32_t* kind, const slCityScapeHitRecord*)
{
    auto* out = static_cast<CsmHits*>(user);
    ++out->calls;
    out->kind = *kind;
    // The ids are replaced, not appended, so a second call would show in calls and not as a longer
    // list.
    out->ids.assign(ids, ids + count);
    return int32_t(count);
}

// An axis-aligned box as a visibility volume (planes facing in).
pmVisibilityVolume CsmBoxVolume(const maVector3D& lo, const maVector3D& hi)
{
    // A point p is inside a plane when normal · p + distance is not negative. With lo.x = 53, x =
    // 60 gives 7 and passes, while x = 50 gives -3 and lies outside.
    pmVisibilityVolume volume{};
    volume.frustum.planes[0] = {maVector3D(1, 0, 0), -lo.x};
    volume.frustum.planes[1] = {maVector3D(-1, 0, 0), hi.x};
    volume.frustum.planes[2] = {maVector3D(0, 1, 0), -lo.y};
    volume.frustum.planes[3] = {maVector3D(0, -1, 0), hi.y};
    volume.frustum.planes[4] = {maVector3D(0, 0, 1), -lo.z};
    volume.frustum.planes[5] = {maVector3D(0, 0, -1), hi.z};
    // The bounds repeat the box that the six planes describe; the two must agree, or a query could
    // use one and contradict the other.
    volume.bounds = {lo, hi};
    return volume;
}

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class SlCityScapeManagerCity : public slCityTestCity
{
};

TEST(SlCityScapeManagerSetup, FlagsChooseTheShadingModeAndTheInstanceStride)
{
    slCityTestDevice device;
    // The pool's 2880 bytes divide evenly by both instance strides: 2880 / 20 = 144 and 2880 / 36
    // = 80.
    pmVertexBufferPool* pool = pmVertexBufferPool_Create(36 * 20 * 4, 2); // 4 x 36 x 20 bytes
    const struct
    {
        // The area flag wins over the variant flag: with both set the mode is 2 and the larger
        // stride of 36 bytes applies.
        bool variant, area;
        int32_t mode;
        uint32_t instances;
    } cases[] = {{false, false, 0, 144}, {true, false, 1, 144}, {false, true, 2, 80}, {true, true, 2, 80}};
    for (const auto& c : cases)
    {
        slCityScapeManager* manager = slCityScapeManager::CreateInstance(pool, 3u, c.variant, c.area);
        EXPECT_EQ(slCityScape_GetShadingMode(), c.mode);
        EXPECT_EQ(manager->GetInstancesPerBuffer(), c.instances);
        EXPECT_EQ(slCityScapeInstanceBuffers_GetPool(), pool);
        EXPECT_EQ(slCityScapeInstanceBuffers_GetCapacity(), c.instances);
        EXPECT_EQ(manager->GetMaxCollisionResults(), 3u);
        // The hook points into the manager's own results, so it has to be null again once the
        // manager is destroyed, as checked below.
        EXPECT_EQ(slCityScape_CollisionResultsHook, &manager->GetCollisionResults());
        ASSERT_NE(slCityScapeModelShaderManager::GetInstance(), nullptr);
        EXPECT_NE(slCityScapeModelShaderManager::GetInstance()->GetImpostorShader(), nullptr);
        EXPECT_NE(slCityScapeModelManager::GetInstance(), nullptr);
        EXPECT_NE(slCityScapeStructureManager::GetInstance(), nullptr);
        slCityScapeManager::DestroyInstance();
        EXPECT_EQ(slCityScapeModelShaderManager::GetInstance(), nullptr);
        EXPECT_EQ(slCityScapeModelManager::GetInstance(), nullptr);
        EXPECT_EQ(slCityScapeStructureManager::GetInstance(), nullptr);
        EXPECT_EQ(slCityScape_CollisionResultsHook, nullptr);
        EXPECT_EQ(slCityScapeInstanceBuffers_GetPool(), nullptr);
    }
    // The manager only borrows the pool: all four rounds use the same one, and the test destroys
    // it once at the end.
    pmVertexBufferPool_Destroy(pool);
}

TEST_F(SlCityScapeManagerCity, CellListsHoldTheirCapacityAndReportTheRest)
{
    slCityScapeCell cell;
    // One capacity for each list, in the order of the list indices.
    const uint32_t capacities[] = {6144, 2048, 2048};
    for (uint32_t list = 0; list < slCityScapeManager::CellList_Count; ++list)
    {
        // The same cell is added over and over, so the lists evidently keep duplicates and count
        // each one.
        for (uint32_t i = 0; i < capacities[list]; ++i)
            ASSERT_TRUE(m_manager->AddCell(list, &cell));
        // The capture starts after the list is full, so the message can only come from the one
        // refused add.
        twLogCapture log;
        EXPECT_FALSE(m_manager->AddCell(list, &cell));
        EXPECT_NE(log.Text().find("?? cell-array out of bounds"), std::string::npos);
        EXPECT_EQ(m_manager->GetCellCount(list), capacities[list]);
        // A refused add changes neither the count nor the last stored cell.
        EXPECT_EQ(m_manager->GetCells(list)[capacities[list] - 1], &cell);
    }
    m_manager->ClearCellLists();
    EXPECT_EQ(m_manager->GetCellCount(slCityScapeManager::CellList_Far), 0u);
}

TEST_F(SlCityScapeManagerCity, TheManagersBuffersCapTheQueries)
{
    slCityScape city;
    city.SetMaxCollisionResults(1); // its own buffers serve only without a manager
    std::vector<maVector3D> row;
    for (int i = 0; i < 10; ++i)
        row.push_back(maVector3D(10.0f + 8.0f * float(i), 0, 50)); // ten touching blocks in cell 0
    ASSERT_TRUE(Load(city, 2, 2, row));
    twLogCapture log;
    CsmHits hits;
    // The sphere reaches all ten blocks, but the fixture's manager has room for 8. The result is 8
    // and not the city's own limit of 1, and the lost hits are reported in the log.
    EXPECT_EQ(city.CollideSphere(maVector3D(50, 10, 50), 100.0f, CsmCollect, &hits, 0), 8);
    EXPECT_EQ(hits.calls, 1);
    EXPECT_NE(log.Text().find("s_collisionResults_Max for slCityScape::Collide() has been reached"),
              std::string::npos);
}

TEST_F(SlCityScapeManagerCity, TheLodTableFollowsTheFirstLibraryAndTheDistanceScale)
{
    slCityScape city;
    const struct
    {
        float scale;
        float block[4];
        float tall[4];
    } cases[] = {
        {1.0f, {100, 200, 400, 800}, {100, 300, 600, 4000}},
        {0.7f, {70, 140, 280, 560}, {70, 210, 420, 2800}},
    };
    for (const auto& c : cases)
    {
        slCityScape_SetLodDistanceScale(c.scale);
        // Setting the scale does not touch the table by itself; the refresh rebuilds the rows with
        // it.
        city.RefreshStructureData();
        const slCityScapeStructureLodTable& table = slCityScape_GetStructureLodTable();
        ASSERT_EQ(table.rowCount, 2u);
        // The row array has to start on a 128-byte boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(table.rows) % 128, 0u);
        for (int d = 0; d < 4; ++d)
        {
            EXPECT_FLOAT_EQ(table.rows[0].lodDistances[d], c.block[d]);
            EXPECT_FLOAT_EQ(table.rows[1].lodDistances[d], c.tall[d]);
        }
        // Index 4 of the box is its upper y. The tall structure is 10 by 40 by 10, so its sphere
        // is centred at height 20 with a radius of about 21.2.
        EXPECT_EQ(table.rows[1].box[4], 40.0f);
        EXPECT_EQ(table.rows[1].sphereOffset.y, 20.0f);
        EXPECT_NEAR(table.rows[1].sphereRadius, 0.5f * std::sqrt(10.0f * 10.0f * 2 + 40.0f * 40.0f), 1e-4f);
    }
    // Unchanged library: the rows stay as they are until the data is refreshed.
    slCityScape_SetLodDistanceScale(2.0f);
    // A rebuild with the new scale would give 200 here; the 70 left from the last refresh shows
    // that the update kept the rows.
    city.UpdateStructureLodTable();
    EXPECT_FLOAT_EQ(slCityScape_GetStructureLodTable().rows[0].lodDistances[0], 70.0f);
    // The libraries gone, the table goes with them.
    slCityScapeStructureManager::GetInstance()->DestroyAllLibraries();
    EXPECT_EQ(slCityScape_GetStructureLodTable().rows, nullptr);
    // Updating with no library loaded is allowed and leaves the table empty.
    city.UpdateStructureLodTable();
    EXPECT_EQ(slCityScape_GetStructureLodTable().rowCount, 0u);
}

TEST(SlCityScapeTuning, FourValuesByIndex)
{
    const float starts[] = {0.016f, 0.01f, 0.006f, 2e-05f};
    for (int32_t i = 0; i < 4; ++i)
    {
        // The starting value is checked before it is overwritten and put back afterwards, because
        // the tuning values are global and other tests depend on them.
        EXPECT_FLOAT_EQ(slCityScape_GetTuningValue(i), starts[i]);
        slCityScape_SetTuningValue(i, 5.0f);
        EXPECT_EQ(slCityScape_GetTuningValue(i), 5.0f);
        slCityScape_SetTuningValue(i, starts[i]);
    }
    // Only indices 0 to 3 exist. Setting any other index has no effect that can be read back, and
    // reading one gives 0.
    slCityScape_SetTuningValue(4, 1.0f);
    slCityScape_SetTuningValue(-1, 1.0f);
    EXPECT_EQ(slCityScape_GetTuningValue(4), 0.0f);
    EXPECT_EQ(slCityScape_GetTuningValue(-1), 0.0f);
}

TEST_F(SlCityScapeManagerCity, VolumesReportThePlacementsWhoseSpheresTheyMeet)
{
    slCityScape city;
    // Spheres of radius about 12.25 around (x, 10, z).
    ASSERT_TRUE(Load(city, 4, 4, {{50, 0, 50}, {150, 0, 50}, {350, 0, 350}}));
    city.DamagePlacement({0, 0}, 1000, false); // destroyed buildings are reported too
    const struct
    {
        maVector3D lo, hi;
        // An id is the cell index followed by the placement's index in that cell. In a 4 by 4 city
        // the block at (350, 350) is in column 3, row 3, so its cell is 3 + 3 * 4 = 15. The
        // comparison also fixes the order of the hits: lower cells come first.
        std::vector<slCityScapePlacementId> ids;
    } cases[] = {
        {maVector3D(0, 0, 0), maVector3D(400, 100, 400), {{0, 0}, {1, 0}, {15, 0}}},
        {maVector3D(0, 0, 0), maVector3D(100, 100, 100), {{0, 0}}},
        {maVector3D(53, 0, 0), maVector3D(147, 100, 100), {{0, 0}, {1, 0}}},
        {maVector3D(70, 0, 0), maVector3D(130, 100, 100), {}}, // the spheres reach in, the cell boxes do not
        {maVector3D(0, 40, 0), maVector3D(400, 100, 400), {}}, // above every sphere
        {maVector3D(-900, 0, -900), maVector3D(-500, 100, -500), {}},
    };
    // The box from 53 to 147 leaves both block centres 3 units outside, yet their spheres of 12.25
    // still cross its planes. The box starting at y = 40 misses them because the spheres end at
    // 22.25.
    for (const auto& c : cases)
    {
        const pmVisibilityVolume volume = CsmBoxVolume(c.lo, c.hi);
        CsmHits hits;
        city.CollideVolume(&volume, CsmCollect, &hits, 0);
        // The callback runs exactly once for each query, even when nothing is hit or the volume
        // lies outside the city.
        EXPECT_EQ(hits.calls, 1);
        EXPECT_EQ(hits.kind, slCityScapeCollide_Volume);
        EXPECT_EQ(hits.ids, c.ids) << c.lo.x << " " << c.hi.x;
    }
    const pmVisibilityVolume all = CsmBoxVolume(maVector3D(0, 0, 0), maVector3D(400, 100, 400));
    city.CollideVolume(&all, nullptr, nullptr, 0); // no callback: nothing
}

TEST_F(SlCityScapeManagerCity, VolumesSkipStructureLessPlacementsAndStopAtTheLimit)
{
    twLogCapture log;
    slCityScape empty;
    ASSERT_TRUE(Load(empty, 2, 2, {{50, 0, 50}}));
    // The building is loaded normally and then loses its structure, so the query meets a placement
    // that has no sphere to test.
    empty.GetPlacement(slCityScapePlacementId{0, 0})->SetStructure(nullptr);
    const pmVisibilityVolume all = CsmBoxVolume(maVector3D(0, 0, 0), maVector3D(200, 100, 200));
    CsmHits hits;
    empty.CollideVolume(&all, CsmCollect, &hits, 0);
    EXPECT_TRUE(hits.ids.empty());

    slCityScape city;
    std::vector<maVector3D> row;
    for (int i = 0; i < 12; ++i)
        row.push_back(maVector3D(10.0f + 8.0f * float(i), 0, 50));
    ASSERT_TRUE(Load(city, 2, 2, row));
    // The results are cleared so that calls counts only the second query.
    hits = CsmHits{};
    city.CollideVolume(&all, CsmCollect, &hits, 0);
    EXPECT_EQ(hits.calls, 1);
    // Twelve blocks lie inside the volume but only 8 fit in the manager's results; they still
    // arrive in a single call, with a message in the log.
    EXPECT_EQ(hits.ids.size(), 8u);
    EXPECT_NE(log.Text().find("s_collisionResults_Max"), std::string::npos);
}

TEST_F(SlCityScapeManagerCity, PrecullSetUpCoversEveryCell)
{
    const struct
    {
        uint32_t cellsX, cellsZ;
        // A job takes up to 2560 cells, and the count is cells / 2560 + 1. So 64 * 39 = 2496 needs
        // one job, while the exact multiples 2560 and 5120 get 2 and 3, the last of them with no
        // cells left.
        uint32_t jobs;
    } cases[] = {{1, 1, 1}, {3, 2, 1}, {64, 39, 1}, {64, 40, 2}, {80, 64, 3}};
    for (const auto& c : cases)
    {
        slCityScape city;
        ASSERT_TRUE(Load(city, c.cellsX, c.cellsZ, {{50, 0, 50}, {60, 0, 50}}));
        const slCityScapePrecull* precull = city.GetPrecull();
        ASSERT_NE(precull, nullptr);
        const uint32_t n = c.cellsX * c.cellsZ;
        ASSERT_EQ(precull->cells.size(), n);
        ASSERT_EQ(precull->flags.size(), n);
        ASSERT_NE(precull->batch, nullptr);
        EXPECT_STREQ(precull->batch->GetName(), "CityScapePrecull");
        JobList* list = precull->batch->GetList(0);
        ASSERT_EQ(list->GetCount(), c.jobs) << n;
        uint32_t covered = 0;
        for (uint32_t k = 0; k < c.jobs; ++k)
        {
            Job* job = list->GetJob(k);
            // Each job's states and cells start at the same offset, so flag i belongs to cell i;
            // the params are shared by all jobs.
            EXPECT_EQ(job->GetPointer(slCityScapePreCullJob_StatesWord), &precull->flags[k * 2560]);
            EXPECT_EQ(job->GetPointer(slCityScapePreCullJob_CellsWord), &precull->cells[k * 2560]);
            EXPECT_EQ(job->GetPointer(slCityScapePreCullJob_ParamsWord), &precull->params);
            covered += job->GetWord(slCityScapePreCullJob_CountWord);
        }
        // The counts have to add up to the number of cells, so that no cell is left out or handled
        // twice.
        EXPECT_EQ(covered, n);
        // The occupied cell carries its box, sphere and distances; the others are never drawn.
        const slCityScapePreCullCell& cell = precull->cells[0];
        // The blocks at x = 50 and x = 60 are 10 wide, so the cell's box runs from 45 to 65 and
        // its centre is 55. The box measures 20 by 20 by 10, which gives a radius of 15.
        EXPECT_EQ(cell.box[0], 45.0f);
        EXPECT_EQ(cell.box[3], 65.0f);
        EXPECT_EQ(cell.centre.x, 55.0f);
        EXPECT_NEAR(cell.radius, 0.5f * std::sqrt(20.0f * 20.0f + 20.0f * 20.0f + 10.0f * 10.0f), 1e-4f);
        // These are the block's fourth and third LOD distances.
        EXPECT_EQ(cell.drawDistance, 800.0f);
        EXPECT_EQ(cell.impostorDistance, 400.0f);
        // An empty cell has a draw distance of -1, which no real distance can be within.
        for (uint32_t i = 1; i < n; ++i)
            ASSERT_EQ(precull->cells[i].drawDistance, -1.0f);
        for (uint8_t flag : precull->flags)
            ASSERT_EQ(flag, 0);
    }
}

TEST_F(SlCityScapeManagerCity, ThePrecullJobsClassifyTheCells)
{
    slCityScape city;
    ASSERT_TRUE(Load(city, 2, 1, {{50, 0, 50}}));
    // This pointer stays in use across the refresh below, which refills the same cells in place.
    slCityScapePrecull* precull = city.GetPrecull();
    // Every plane passes everything; depth along z from the origin.
    for (maPlane& plane : precull->params.planes)
        plane = {maVector3D(0, 0, 0), 1.0f};
    // The depth of a point is simply its z, so the block's cell centre lies at 50, well within its
    // draw distance of 800.
    precull->params.depthPlane = {maVector3D(0, 0, 1), 0.0f};
    precull->params.distanceScale = 1.0f;
    precull->params.distanceCulling = 1;
    precull->params.shadowRange = 1225.0f;
    // The jobs run on the calling thread with the parameters set by hand, so this test needs
    // neither a job manager nor a viewport.
    JobBatch_RunInline(*precull->batch);
    // The flag byte can carry other bits as well, so only the visible bits are compared; the empty
    // cell must have none set at all.
    EXPECT_EQ(precull->flags[0] & slCityScapePreCull_Visible, slCityScapePreCull_Visible);
    EXPECT_EQ(precull->flags[1], 0); // empty
    // Refreshing the structure data refills the cells: the block now draws no farther than 10.
    slCityScapeStructureManager::GetInstance()->GetStructure(7u << 16)->SetLodDistances(1, 2, 5, 10);
    // The new distances reach the cells and the LOD table only through this refresh.
    city.RefreshStructureData();
    EXPECT_EQ(precull->cells[0].drawDistance, 10.0f);
    EXPECT_EQ(slCityScape_GetStructureLodTable().rows[0].lodDistances[3], 10.0f);
    JobBatch_RunInline(*precull->batch);
    // The nearest point of the cell's sphere is at a depth of about 38, beyond the new limit of
    // 10, so the same jobs now leave the cell hidden.
    EXPECT_EQ(precull->flags[0] & slCityScapePreCull_Visible, 0);
}

TEST(SlCityScapeAreaLights, OnlyTheAreaLightModeMakesAndFeedsTheGrid)
{
    slCityTestDevice device;
    for (const bool area : {false, true})
    {
        // No vertex buffer pool is passed, as this test draws nothing.
        slCityScapeManager::CreateInstance(nullptr, 4u, false, area);
        const char* text = "<L name=\"StructureLibrary\" Version=\"3\" ID=\"7\"><StructureList><S Name=\"b\"/>"
                           "</StructureList></L>";
        utlXmlElement* document = utlXmlElement::CreateFromString(crString(text));
        ASSERT_TRUE(slCityScapeStructureManager::GetInstance()->LoadLibraryFromDocument(document, "city"));
        // The test owns the document and frees it once the library has been loaded.
        document->Destroy();
        delete document;
        {
            // The inner block ends the city's life before the check that its grid is gone, and
            // before the manager is destroyed.
            slCityScapePlacementsFile file;
            file.cellSize = maVector3D(100, 50, 100);
            file.boxMax = maVector3D(300, 50, 100);
            file.cellsX = 3;
            file.cellsZ = 1;
            // Three cells in a row, each 100 wide with one block in its middle, so every cell is
            // occupied.
            file.cells.resize(3);
            for (uint32_t c = 0; c < 3; ++c)
            {
                file.cells[c].present = true;
                file.cells[c].boxMin = maVector3D(100.0f * float(c) + 40, 0, 40);
                file.cells[c].boxMax = maVector3D(100.0f * float(c) + 60, 20, 60);
                slCityScapePlacementsFileEntry entry;
                entry.position = maVector3D(100.0f * float(c) + 50, 0, 50);
                entry.structureId = 7u << 16;
                file.cells[c].placements.push_back(entry);
            }
            slCityScape city;
            // The city is loaded from the bytes of a written file, so it goes through the same
            // loader as stored placements.
            const std::vector<uint8_t> bytes = slCityScapePlacements_Write(file);
            ASSERT_TRUE(city.LoadPlacementsFromMemory(bytes.data(), bytes.size()));
            const slCityScapeAreaLightGrid* grid = slCityScapeAreaLights_GetCurrent();
            // Only the area light mode makes a grid. In the other mode the lights below are added
            // with no grid to receive them, and that has to be harmless.
            ASSERT_EQ(grid != nullptr, area);
            // Cell centres at x 50, 150, 250: lights of radius 50 at 80 and 120 from cell 0's centre
            // keep the first; a third at 40 with radius 0 does not replace it.
            slCityScape_AddAreaLight(maBoundingSphere{maVector3D(130, 0, 50), 50.0f}, 1.0f);
            slCityScape_AddAreaLight(maBoundingSphere{maVector3D(170, 0, 50), 50.0f}, 1.0f);
            slCityScape_AddAreaLight(maBoundingSphere{maVector3D(90, 0, 50), 0.0f}, 1.0f);
            if (area)
            {
                // The light with radius 0 is still counted, although no cell chooses it. Cell 2,
                // centred at x = 250, takes light 1, which is 80 away, over light 0 at 120.
                EXPECT_EQ(grid->GetLightCount(), 3);
                EXPECT_EQ(grid->GetCellLight(0, 0), 0);
                EXPECT_EQ(grid->GetCellLight(2, 0), 1);
                slCityScape_SetAreaLightParams(1, 2, 3, 4);
                slCityScape_ClearAreaLights();
                EXPECT_EQ(grid->GetLightCount(), 0);
                // Clearing also resets the cells' choices; -1 means that a cell has no light.
                EXPECT_EQ(grid->GetCellLight(0, 0), -1);
            }
        }
        // The grid goes with its cityscape.
        EXPECT_EQ(slCityScapeAreaLights_GetCurrent(), nullptr);
        slCityScapeManager::DestroyInstance();
    }
}
} // namespace
