// The cityscape's pre-cull and cull kernels on hand-made cells, placements and views, and every
// culling kernel's output for one and for four workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "SL_CityScapeCullJobs.h"
#include "SL_JobKernelTestArea.h"
#include "SL_TerrainJobs.h"

namespace
{
// A point's signed distance is a*x + b*y + c*z + d, and the normals used here point into the
// volume, so positive means inside.
maPlane CsPlane(float a, float b, float c, float d)
{
    return maPlane{maVector3D(a, b, c), d};
}

// The box [0, 1000]^3 as a frustum: left, right, bottom, top, near (z >= 0), far (z <= 1000).
void CsBoxFrustum(maPlane planes[6], float far = 1000.0f)
{
    planes[0] = CsPlane(1, 0, 0, 0);
    // The normal points to -x, so the distance is 1000 - x: 200 at x = 800 and -10 at x = 1010.
    planes[1] = CsPlane(-1, 0, 0, 1000);
    planes[2] = CsPlane(0, 1, 0, 0);
    planes[3] = CsPlane(0, -1, 0, 1000);
    planes[4] = CsPlane(0, 0, 1, 0);
    // The parameter moves the far plane alone; the other five stay at the box's sides.
    planes[5] = CsPlane(0, 0, -1, far);
}

// Builds the box as minimum corner then maximum corner and derives the sphere around it from the
// half diagonal. A cube of side 100 gets the radius sqrt(30000) / 2, about 86.6, which the
// distance tests below depend on.
slCityScapePreCullCell CsCell(float x0, float y0, float z0, float x1, float y1, float z1, float draw, float impostor)
{
    slCityScapePreCullCell cell{};
    const float box[6] = {x0, y0, z0, x1, y1, z1};
    std::memcpy(cell.box, box, sizeof(box));
    cell.centre = maVector3D((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f);
    const maVector3D diagonal(x1 - x0, y1 - y0, z1 - z0);
    cell.radius = maVector3D::Length(diagonal) * 0.5f;
    cell.drawDistance = draw;
    cell.impostorDistance = impostor;
    return cell;
}

class CityScapePreCullTest : public ::testing::Test
{
protected:
    CityScapePreCullTest()
    {
        params.distanceCulling = 1;
        params.shadowRange = 100.0f;
        params.distanceScale = 1.0f;
        params.depthPlane = CsPlane(0, 0, 1, 0); // depth = z
        params.wideningDirection = maVector3D(1, 0, 0);
        // With a reach of 0 the widening has no effect, so a test has to raise it to see planes
        // move.
        params.wideningReach = 0.0f;
        CsBoxFrustum(params.planes);
    }
    // The state byte goes both ways: the job reads the last frame's value from it and writes the
    // new one over it.
    uint8_t Run(const slCityScapePreCullCell& cell, uint8_t state)
    {
        slCityscapePreCullJob_Fill(&area.job, &state, &params, &cell, 1);
        area.Run(SL_CityscapePreCullJob);
        return state;
    }

    slJobKernelTestArea area;
    slCityScapePreCullParams params{};
};

TEST_F(CityScapePreCullTest, StatesOfSingleCells)
{
    // Inside: centre depth 250, radius 86.6, so the distance is 163.4.
    const slCityScapePreCullCell inside = CsCell(100, 100, 200, 200, 200, 300, 1000, 500);
    const slCityScapePreCullCell outsideLeft = CsCell(-200, 100, 200, -100, 200, 300, 1000, 500);
    // Outside planes 0 and 2 at once, so the resulting state tells which of the two was tried
    // first.
    const slCityScapePreCullCell outsideLeftAndBelow = CsCell(-200, -200, 200, -100, -100, 300, 1000, 500);
    struct Case
    {
        const char* what;
        slCityScapePreCullCell cell;
        uint8_t before, after;
    };
    // The high nibble holds the plane that rejected the cell, or 6 if none did. In the low nibble
    // 1 is visible, 2 nearer than the shadow range, 4 beyond the impostor distance and 8 wholly
    // inside. So 0x6D is unrejected, inside, far and visible, and 0x50 is rejected by plane 5.
    // Cells without a positive draw distance get 0x00 whatever they held before.
    const Case cases[] = {
        {"no placements", CsCell(100, 100, 200, 200, 200, 300, -1, 500), 0x69, 0x00},
        {"draw distance 0", CsCell(100, 100, 200, 200, 200, 300, 0, 500), 0x61, 0x00},
        {"wholly inside", inside, 0x00, 0x69},
        {"inside, beyond the impostor distance", CsCell(100, 100, 200, 200, 200, 300, 1000, 150), 0x00, 0x6D},
        {"beyond the draw distance", CsCell(100, 100, 200, 200, 200, 300, 160, 150), 0x00, 0x60},
        {"across the left plane", CsCell(-50, 100, 200, 50, 200, 300, 1000, 500), 0x00, 0x61},
        {"on the near plane from in front, nearer than the shadow range", CsCell(100, 100, 0, 200, 200, 100, 1000, 500),
         0x00, 0x6B},
        // Partly behind the camera: centre depth 0, radius 122.5: the distance is +122.5, past the
        // impostor distance and outside the shadow range.
        {"partly behind the camera", CsCell(100, 100, -100, 200, 200, 100, 1000, 120), 0x00, 0x65},
        {"rejected by plane 0 on its first frame", outsideLeft, 0x00, 0x00},
        {"remembered plane 2 no longer rejects: the full test finds plane 0", outsideLeft, 0x20, 0x00},
        {"remembered plane 2 still rejects: kept, though plane 0 rejects too", outsideLeftAndBelow, 0x20, 0x20},
        {"remembered plane 3 no longer rejects: visible the same frame", inside, 0x30, 0x69},
        {"a nibble above 6 gets the full test", inside, 0xF1, 0x69},
        {"beyond the far plane", CsCell(100, 100, 1010, 200, 200, 1100, 5000, 5000), 0x00, 0x50},
    };
    // The label in the message names the failing case, as the cases share one call.
    for (const Case& c : cases)
        EXPECT_EQ(c.after, Run(c.cell, c.before)) << c.what;
}

TEST_F(CityScapePreCullTest, DistanceCullingSwitchAndWidening)
{
    const slCityScapePreCullCell distant = CsCell(100, 100, 200, 200, 200, 300, 160, 150);
    params.distanceCulling = 0;
    // The cell's distance of 163.4 is past both its draw distance of 160 and its impostor distance
    // of 150. The switch turns off only the first test, so the far bit remains.
    EXPECT_EQ(0x6D, Run(distant, 0)) << "without distance culling a distant cell stays visible and far";

    params.distanceCulling = 1;
    // Ends 10 units outside the left plane, and its farthest side is 60 outside. A reach of 100
    // therefore takes in the whole box.
    const slCityScapePreCullCell besideLeft = CsCell(-60, 100, 200, -10, 200, 300, 1000, 500);
    EXPECT_EQ(0x00, Run(besideLeft, 0)) << "reach 0: the view frustum";
    params.wideningReach = 100.0f;
    // The left normal equals the direction, so the plane moves by the full 100. The nearest corner
    // value becomes -60 + 100 = 40, and the cell counts as wholly inside.
    EXPECT_EQ(0x69, Run(besideLeft, 0)) << "the left plane moved back by the reach";
    params.wideningDirection = maVector3D(-1, 0, 0);
    EXPECT_EQ(0x00, Run(besideLeft, 0)) << "planes facing away from the direction stay";
    params.wideningDirection = maVector3D(0, 0, -1);
    // The far normal (0, 0, -1) agrees with the direction, so a general rule would move it too.
    // The cell's near side at 1010 would then pass a limit of 1100, and plane 5 still rejecting it
    // proves the exception.
    EXPECT_EQ(0x50, Run(CsCell(100, 100, 1010, 200, 200, 1100, 5000, 5000), 0)) << "the far plane never moves";
    params.wideningDirection = maVector3D(0, 0, 1);
    // The mask keeps the plane nibble and the visible bit; the distance and inside bits of this
    // cell behind the camera are not part of this check.
    EXPECT_EQ(0x61, Run(CsCell(100, 100, -60, 200, 200, -10, 5000, 5000), 0) & 0xF1) << "the near plane moves";
    // The parameters are shared by the jobs of a pass, so a job has to widen copies. Moving the
    // originals would widen them again with each job.
    EXPECT_EQ(0.0f, params.planes[0].d) << "the shared planes are not changed";
}

TEST_F(CityScapePreCullTest, JobsCoverTheirOwnCellsAndAnEmptyJobWritesNothing)
{
    std::vector<slCityScapePreCullCell> cells = {CsCell(100, 100, 200, 200, 200, 300, 1000, 500),
                                                 CsCell(-200, 100, 200, -100, 200, 300, 1000, 500),
                                                 CsCell(100, 100, 200, 200, 200, 300, -1, 500)};
    // The fourth byte belongs to no cell and shows a write past the count. The nibble 0xE is above
    // 6, so the first three get the full plane test.
    std::vector<uint8_t> states = {0xEE, 0xEE, 0xEE, 0xEE};
    // With a count of 0 the pointers are still filled in, but no state may be touched.
    slCityscapePreCullJob_Fill(&area.job, states.data(), &params, cells.data(), 0);
    area.Run(SL_CityscapePreCullJob);
    EXPECT_EQ((std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE}), states);
    // Fill stores the state pointer a second time in the job's words, and it must be the same
    // pointer.
    EXPECT_EQ(states.data(), Job_GetPointer(area.area, slCityScapePreCullJob_StatesAgainWord));
    EXPECT_EQ(152u, Job_PointerSlotOffset(slCityScapePreCullJob_StatesAgainWord));

    slCityscapePreCullJob_Fill(&area.job, states.data(), &params, cells.data(), 3);
    area.Run(SL_CityscapePreCullJob);
    // In order: a wholly inside cell, one rejected by plane 0, one without placements, and the
    // untouched guard byte.
    EXPECT_EQ((std::vector<uint8_t>{0x69, 0x00, 0x00, 0xEE}), states);
}

// The cull job: one structure type (radius 10, levels at 100, 200, 300), a box view.
class CityScapeCullTest : public ::testing::Test
{
protected:
    CityScapeCullTest()
    {
        info.sphereRadius = 10.0f;
        info.lodDistances[0] = 100.0f;
        info.lodDistances[1] = 200.0f;
        info.lodDistances[2] = 300.0f;
        viewParams.kind = slCityScapeCullView_Camera;
        viewParams.flags = slCityScapeCullView_TestFrustum;
        viewParams.distanceScale = 1.0f;
        viewParams.farDistance = 400.0f;
        viewParams.shadowRange = 150.0f;
        // The camera's record and the cascades' records start out equal, so a test changes just
        // the record it is about.
        for (slCityScapeCullViewRecord& record : view.records)
        {
            CsBoxFrustum(record.planes);
            record.view = maMatrix4x4_Identity;
            record.projection = maMatrix4x4_Identity;
        }
        // The patterns make missing writes visible. 0xEE in the output marks slots the kernel left
        // alone, and 0x5A in range and counters proves that the job resets them itself. The output
        // is filled once per test, so a second Run in the same test still sees the first one's
        // results.
        std::memset(&output, 0xEE, sizeof(output));
        std::memset(&range, 0x5A, sizeof(range));
        std::memset(&counters, 0x5A, sizeof(counters));
    }
    static slCityScapePlacement At(float x, float y, float z)
    {
        slCityScapePlacement p{};
        p.position = maVector3D(x, y, z);
        p.structureIndex = 0;
        return p;
    }
    // An entry is a placement pointer, a count and a flag that says the cell is wholly inside. The
    // results land at [entry][placement].
    void Run(std::vector<slCityScapeCullJobEntry> entries)
    {
        slCityscapeCullJob_Fill(&area.job, &info, &viewParams, &view, entries.data(), uint32_t(entries.size()), &range,
                                &counters, &output);
        area.Run(SL_CityscapeCullJob);
    }

    slJobKernelTestArea area;
    slCityScapeStructureCullInfo info{};
    slCityScapeCullViewParams viewParams{};
    slCityScapeCullView view{};
    slCityScapeDepthRange range;
    slCityScapeCullCounters counters;
    slCityScapeCullOutput output;
};

TEST_F(CityScapeCullTest, SphereTouchingAPlaneFromBehindIsOutside)
{
    maPlane planes[6];
    CsBoxFrustum(planes);
    struct Case
    {
        maVector3D centre;
        float radius;
        int32_t expected;
    };
    // The test is strict: at x = -10 with radius 10 the distance plus radius is exactly 0 and
    // counts as outside, while -9.5 leaves 0.5 and is kept. A sphere of radius 0 behaves like a
    // point.
    const Case cases[] = {
        {{-10, 500, 500}, 10, 0},     {{-9.5f, 500, 500}, 10, 1}, {{500, 500, 1010}, 10, 0},
        {{500, 500, 1009.5f}, 10, 1}, {{500, 500, 500}, 0, 1},    {{500, -1, 500}, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, slCityScape_SphereInFrustum(planes, maBoundingSphere{c.centre, c.radius}))
            << c.centre.x << " " << c.centre.y << " " << c.centre.z;

    // The same two spheres again, this time through the job, so the kernel and the function must
    // agree on the boundary.
    std::vector<slCityScapePlacement> placements = {At(-10, 500, 500), At(-9.5f, 500, 500)};
    Run({{placements.data(), 2, false}});
    // The visibility byte is written for a rejected placement too, while its level and fade slots
    // keep the fill pattern. Readers must look at the visibility first.
    EXPECT_EQ(0, output.visibility[0][0]);
    EXPECT_EQ(0xEE, output.lod[0][0]) << "no level for a placement out of view";
    EXPECT_EQ(0xEEEE, output.fade[0][0]);
    EXPECT_EQ(1, output.visibility[0][1]);
    EXPECT_EQ(2u, counters.counters[slCityScapeCullCounter_ViewTested]);
    EXPECT_EQ(1u, counters.counters[slCityScapeCullCounter_ViewKept]);
}

TEST_F(CityScapeCullTest, LevelsAndFades)
{
    struct Case
    {
        float z, scale;
        uint8_t level;
        uint16_t fade;
    };
    // The top two bits of a fade hold the level and the low 14 bits the fraction through it, cut
    // down to an integer. At depth 150 the level runs from 100 to 200, so 0.5 x 16383 = 8191.5
    // becomes 8191, with 1 << 14 added. The last level runs from 300 to the far distance of 400,
    // and 450 is clamped to a full fraction.
    const Case cases[] = {
        {0, 1, 0, 0},
        {-5, 1, 0, 0}, // in view by its radius; a negative fraction is 0
        {50, 1, 0, 8191},
        {99.99f, 1, 0, 16381},
        {100, 1, 0, 16383}, // s = t0: the lower level, faded through
        {150, 1, 1, 8191 | 1 << 14},
        {75, 2, 1, 8191 | 1 << 14},
        {300, 1, 2, 16383 | 2 << 14},
        {350, 1, 3, 8191 | 3 << 14},
        {450, 1, 3, 16383 | 3 << 14},
    };
    std::vector<slCityScapePlacement> placements;
    for (const Case& c : cases)
    {
        // The scale multiplies the depth before the comparison: 75 at scale 2 gives the same level
        // and fade as 150 at scale 1.
        viewParams.distanceScale = c.scale;
        placements.assign(1, At(500, 500, c.z));
        Run({{placements.data(), 1, false}});
        EXPECT_EQ(1, output.visibility[0][0]) << c.z;
        EXPECT_EQ(c.level, output.lod[0][0]) << c.z;
        EXPECT_EQ(c.fade, output.fade[0][0]) << c.z;
    }
}

TEST_F(CityScapeCullTest, EmptyFadeSpansCountAsFadedThrough)
{
    struct Case
    {
        float t0, t1, t2, far, z;
        uint8_t level;
    };
    // The spans are 0 in the first and last case and 250 - 300 = -50 in the middle one. Dividing
    // by them would give infinity, NaN or a negative fraction, so the kernel has to catch spans
    // that are not positive.
    const Case cases[] = {
        {100, 100, 100, 100, 150, 3}, // equal distances, far at t2
        {100, 200, 300, 250, 350, 3}, // far below t2
        {0, 100, 200, 400, 0, 0},     // t0 = 0 at depth 0
    };
    for (const Case& c : cases)
    {
        info.lodDistances[0] = c.t0;
        info.lodDistances[1] = c.t1;
        info.lodDistances[2] = c.t2;
        viewParams.farDistance = c.far;
        std::vector<slCityScapePlacement> placements = {At(500, 500, c.z)};
        Run({{placements.data(), 1, false}});
        EXPECT_EQ(c.level, output.lod[0][0]) << c.t0 << " " << c.far;
        // 16383 is the full 14-bit fraction, so the placement counts as being at the end of its
        // level.
        EXPECT_EQ(16383 | c.level << 14, output.fade[0][0]) << c.t0 << " " << c.far;
    }
}

TEST_F(CityScapeCullTest, InsideEntriesSkipTheTestButGetLevelsFadesAndRange)
{
    // Both are 500 units left of the box with a radius of 10, so a frustum test would certainly
    // reject them. Their visible result shows that the inside flag was trusted.
    std::vector<slCityScapePlacement> outside = {At(-500, 500, 50), At(-500, 500, 250)};
    std::vector<slCityScapePlacement> tested = {At(-500, 500, 50)};
    Run({{tested.data(), 1, false}, {outside.data(), 2, true}});
    EXPECT_EQ(0, output.visibility[0][0]);
    EXPECT_EQ(1, output.visibility[1][0]);
    EXPECT_EQ(1, output.visibility[1][1]);
    EXPECT_EQ(0, output.lod[1][0]);
    // Depth 250 lies half way between 200 and 300, which gives level 2 and a half fade.
    EXPECT_EQ(2, output.lod[1][1]);
    EXPECT_EQ(8191, output.fade[1][0]);
    EXPECT_EQ(8191 | 2 << 14, output.fade[1][1]);
    EXPECT_EQ(1u, counters.counters[slCityScapeCullCounter_ViewTested]);
    // Kept counts the placements taken without a test as well, so it can be larger than the tested
    // count, as here with 2 against 1.
    EXPECT_EQ(2u, counters.counters[slCityScapeCullCounter_ViewKept]);
    // Only the one nearer than the shadow range (nearest point 40) joins the depth range.
    EXPECT_EQ(1u, range.count);
    // Centre 50 minus and plus the radius 10. The other placement's nearest point is 240, past the
    // shadow range of 150.
    EXPECT_FLOAT_EQ(40.0f, range.minimum[2]);
    EXPECT_FLOAT_EQ(60.0f, range.maximum[2]);
    // Only index 2, the depth, is gathered; index 0 keeps its reset value.
    EXPECT_EQ(maFloatMax, range.minimum[0]);
    // One bit per entry: bit 1 is set because the second entry carries the inside flag.
    EXPECT_EQ(0x02u, area.job.GetWord(slCityScapeCullJob_InsideMaskWord));

    // Without the view's frustum flag nothing is tested.
    viewParams.flags = 0;
    // The same placement that was rejected above is now kept.
    Run({{tested.data(), 1, false}});
    EXPECT_EQ(1, output.visibility[0][0]);
    EXPECT_EQ(0u, counters.counters[slCityScapeCullCounter_ViewTested]);
}

TEST_F(CityScapeCullTest, ShadowViewCascades)
{
    viewParams.kind = slCityScapeCullView_Shadow;
    viewParams.minimumProjectedSize = 50.0f;
    // The plane asks for x >= 2000 while the placements stand at x = 500, so the frustum test of
    // cascade 2 rejects them.
    view.records[2].planes[0] = CsPlane(1, 0, 0, -2000); // cascade 2 sees nothing here
    // In the unchanged cascades the size is (10 x 1)^2 = 100, above the minimum of 50, so cascade
    // 3 is the one that fails by size.
    view.records[3].projection.m[0][0] = 0.5f;          // cascade 3: (10 x 0.5)^2 = 25 < 50
    view.records[3].projection.m[1][1] = 0.5f;
    std::vector<slCityScapePlacement> placements = {At(500, 500, 50), At(500, 500, 500)};

    viewParams.cascadeMask = 0;
    Run({{placements.data(), 2, false}});
    EXPECT_EQ(1, output.visibility[0][0]) << "no cascade to test";
    // This is the first run of the test, so the pattern seen here is still the one from the
    // constructor.
    EXPECT_EQ(0xEEEE, output.fade[0][0]) << "no fades in the shadow view";
    EXPECT_EQ(0u, range.count);

    viewParams.cascadeMask = 0x1E | 0x01; // bit 0 means nothing
    Run({{placements.data(), 2, false}});
    // Bit 0 is the view and bits 1 to 4 are the cascades. 0x13 sets the view, cascade 1 and
    // cascade 4; cascade 2 fell to its plane and cascade 3 to its size.
    EXPECT_EQ(0x13, output.visibility[0][0]);
    EXPECT_EQ(0x01, output.visibility[0][1]) << "beyond the shadow range: no cascade";
    EXPECT_EQ(0, output.lod[0][0]);
    EXPECT_EQ(3, output.lod[0][1]);
    // Read in groups of five, the view first and then cascades 1 to 4. The first group counts
    // tests: 2 for the view and 1 per cascade, since the second placement is beyond the shadow
    // range. The third counts those kept, which leaves out cascades 2 and 3. The 1 at index 18 is
    // cascade 3's rejection by size.
    const uint32_t expected[20] = {2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 2, 1, 0, 0, 1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(expected[i], counters.counters[i]) << "counter " << i;
    EXPECT_EQ(0u, range.count);

    viewParams.kind = 2; // another kind: the view bit and the level only
    Run({{placements.data(), 2, false}});
    EXPECT_EQ(0x01, output.visibility[0][0]);
    // Index 1 counts the tests of cascade 1, so 0 shows that the cascades were not looked at
    // although the mask still asks for them.
    EXPECT_EQ(0u, counters.counters[1]);
}

TEST_F(CityScapeCullTest, JobWithoutPlacementsResetsRangeAndCounters)
{
    Run({});
    EXPECT_EQ(0u, range.count);
    for (int i = 0; i < 3; ++i)
    {
        // The smallest value starts at the largest float and the largest at its negative, so the
        // first sphere added replaces both without a special case.
        EXPECT_EQ(maFloatMax, range.minimum[i]);
        EXPECT_EQ(-maFloatMax, range.maximum[i]);
    }
    for (uint32_t c : counters.counters)
        EXPECT_EQ(0u, c);
    for (uint32_t k = 0; k < 6; ++k)
    {
        // Unused entries of the six must be null with a count of 0, or the kernel would work
        // through leftovers of an earlier fill.
        EXPECT_EQ(nullptr, area.job.GetPointer(slCityScapeCullJob_FirstPlacementWord + k));
        EXPECT_EQ(0u, area.job.GetWord(slCityScapeCullJob_FirstCountWord + k));
    }
    EXPECT_EQ(0xEE, output.visibility[0][0]);
}

TEST_F(CityScapeCullTest, AnEntryNeverWritesBeyondItsSixtyFourSlots)
{
    std::vector<slCityScapePlacement> placements(100, At(500, 500, 50));
    // The words are set by hand instead of through Fill, so that the count of 100 reaches the
    // kernel as it is.
    Job_SetPointer(area.area, slCityScapeCullJob_InfoWord, &info);
    Job_SetPointer(area.area, slCityScapeCullJob_ViewParamsWord, &viewParams);
    Job_SetPointer(area.area, slCityScapeCullJob_ViewWord, &view);
    Job_SetPointer(area.area, slCityScapeCullJob_RangeWord, &range);
    Job_SetPointer(area.area, slCityScapeCullJob_CountersWord, &counters);
    Job_SetPointer(area.area, slCityScapeCullJob_OutputWord, &output);
    Job_SetPointer(area.area, slCityScapeCullJob_FirstPlacementWord, placements.data());
    Job_SetWord(area.area, slCityScapeCullJob_FirstCountWord, 100);
    area.Run(SL_CityscapeCullJob);
    EXPECT_EQ(1, output.visibility[0][63]);
    // The visibility of entry 1 follows entry 0's 64 bytes directly in memory, so a 65th write
    // would land here.
    EXPECT_EQ(0xEE, output.visibility[1][0]);
    // The placements beyond the limit are not counted either.
    EXPECT_EQ(64u, counters.counters[slCityScapeCullCounter_ViewKept]);
}

TEST(CityScapeDepthRangeTest, AddSphereAndMerge)
{
    slCityScapeDepthRange a, b;
    a.Reset();
    b.Reset();
    maMatrix4x4 view = maMatrix4x4_Identity;
    // Row 3 holds the translation, so element 2 of it is added to the depth.
    view.m[3][2] = 5.0f; // depth = z + 5
    a.AddSphere(maBoundingSphere{maVector3D(0, 0, 10), 2}, view);
    a.AddSphere(maBoundingSphere{maVector3D(0, 0, 20), 1}, view);
    EXPECT_EQ(2u, a.count);
    // The first sphere covers depths 15 - 2 to 15 + 2 and the second 25 - 1 to 25 + 1, together 13
    // to 26.
    EXPECT_EQ(13.0f, a.minimum[2]);
    EXPECT_EQ(26.0f, a.maximum[2]);
    b.AddSphere(maBoundingSphere{maVector3D(0, 0, 0), 1}, view);
    // The number to add is passed separately and b's own count of 1 is not used: 2 + 7 = 9. The
    // bounds do come from b, whose sphere covers 4 to 6.
    a.Merge(7, b);
    EXPECT_EQ(9u, a.count);
    EXPECT_EQ(4.0f, a.minimum[2]);
    EXPECT_EQ(26.0f, a.maximum[2]);
    slCityScapeStats.instancesRendered = 5;
    slCityScapeStats.verticesRendered = 20;
    // The statistics are global, so they keep their values between tests until this call clears
    // them.
    slCityScapeStats_Reset();
    EXPECT_EQ(0u, slCityScapeStats.instancesRendered);
    EXPECT_EQ(0u, slCityScapeStats.verticesRendered);
}

// Every culling kernel in one batch: two frames of pre-cull (the states carry over), camera and
// shadow cull jobs, the five terrain slots and the grid.
std::vector<uint8_t> RunCullingFrames(int32_t workers)
{
    jobManagerSettings settings;
    settings.workerThreadCount = workers;
    jobManager* manager = jobManager::CreateInstance(settings);
    manager->Start();
    // A fixed seed gives both calls the same input. The data is drawn on this thread before a job
    // starts, so the worker count cannot change the sequence.
    std::mt19937 random(161);
    // Coordinates reach 200 past both ends of the box, which mixes cells inside, across and
    // outside the planes.
    std::uniform_real_distribution<float> coordinate(-200.0f, 1200.0f), size(5.0f, 150.0f), unit(0.0f, 1.0f);

    slCityScapePreCullParams preParams{};
    preParams.distanceCulling = 1;
    preParams.shadowRange = 300.0f;
    preParams.distanceScale = 1.0f;
    preParams.depthPlane = CsPlane(0, 0, 1, 0);
    preParams.wideningDirection = maVector3D(0.6f, 0.8f, 0.0f);
    preParams.wideningReach = 50.0f;
    CsBoxFrustum(preParams.planes);
    std::vector<slCityScapePreCullCell> cells;
    for (int i = 0; i < 6000; ++i)
    {
        const float x = coordinate(random), y = coordinate(random), z = coordinate(random), s = size(random);
        cells.push_back(CsCell(x, y, z, x + s, y + s, z + s, unit(random) < 0.1f ? -1.0f : 1500.0f * unit(random),
                             800.0f * unit(random)));
    }
    // All zero stands for a first frame. The second frame starts from what the first one wrote.
    std::vector<uint8_t> states(cells.size(), 0);

    std::vector<slCityScapeStructureCullInfo> infos(4);
    for (size_t i = 0; i < infos.size(); ++i)
    {
        infos[i].sphereOffset = maVector3D(0, 5.0f * float(i), 0);
        infos[i].sphereRadius = 5.0f + 10.0f * float(i);
        infos[i].lodDistances[0] = 100.0f + 50.0f * float(i);
        infos[i].lodDistances[1] = 300.0f;
        infos[i].lodDistances[2] = 600.0f;
    }
    // Room for 20 jobs of 6 entries with up to 64 placements each.
    std::vector<slCityScapePlacement> placements(20 * 6 * 64);
    for (slCityScapePlacement& p : placements)
    {
        p = slCityScapePlacement{};
        p.position = maVector3D(coordinate(random), coordinate(random), coordinate(random));
        p.structureIndex = uint8_t(random() % 4);
    }
    slCityScapeCullView view{};
    for (uint32_t r = 0; r < 5; ++r)
    {
        // The far planes step down from 1000 to 400, so the records do not all accept the same
        // placements.
        CsBoxFrustum(view.records[r].planes, 1000.0f - 150.0f * float(r));
        view.records[r].view = maMatrix4x4_Identity;
        view.records[r].projection = maMatrix4x4_Identity;
        view.records[r].projection.m[0][0] = view.records[r].projection.m[1][1] = 0.3f + 0.2f * float(r);
    }
    slCityScapeCullViewParams viewParams[2] = {};
    for (uint32_t v = 0; v < 2; ++v)
    {
        viewParams[v].kind = v;
        viewParams[v].flags = slCityScapeCullView_TestFrustum;
        viewParams[v].distanceScale = 1.2f;
        viewParams[v].farDistance = 900.0f;
        viewParams[v].shadowRange = 700.0f;
        viewParams[v].minimumProjectedSize = 30.0f;
        viewParams[v].cascadeMask = 0x1E;
    }
    constexpr uint32_t kCullJobs = 20;
    // One element per job: no two jobs write to the same range, counters or output, so the result
    // does not depend on which worker runs first.
    std::vector<slCityScapeDepthRange> ranges(2 * kCullJobs);
    std::vector<slCityScapeCullCounters> counters(2 * kCullJobs);
    std::vector<slCityScapeCullOutput> outputs(2 * kCullJobs);
    // Slots that the kernel skips then hold the same bytes in both runs, and the raw comparison at
    // the end stays valid.
    std::memset(outputs.data(), 0xEE, outputs.size() * sizeof(slCityScapeCullOutput));

    const slTerrainHeader header{128, 0, 128, 0, 4, 40.0f};
    std::vector<float> boxes(128 * 128 * 6), heights(128 * 128), grid(128 * 128);
    for (uint32_t t = 0; t < 128 * 128; ++t)
    {
        const float x = float(t % 128) * 40.0f, z = float(t / 128) * 40.0f, h = 300.0f * unit(random);
        // One box per tile, 40 units wide and deep and h high. The same h goes into the height
        // table, so both terrain kernels see one landscape.
        const float b[6] = {x, 0, z, x + 40, h, z + 40};
        std::copy(b, b + 6, &boxes[t * 6]);
        heights[t] = h;
    }
    maPlane terrainPlanes[slTerrainCull_ViewSlots][6];
    maMatrix4x4 terrainViews[slTerrainCull_ViewSlots];
    slTerrainCullPassParams passes[slTerrainCull_ViewSlots];
    slTerrainCullOutput terrainOutputs[slTerrainCull_ViewSlots] = {};
    const uint8_t enable = 1;
    for (uint32_t slot = 0; slot < slTerrainCull_ViewSlots; ++slot)
    {
        CsBoxFrustum(terrainPlanes[slot], 4000.0f - 500.0f * float(slot));
        terrainViews[slot] = maMatrix4x4_Identity;
        terrainViews[slot].m[0][2] = 0.1f * float(slot); // depth leans on x so that keys differ
        passes[slot] = slTerrainCullPassParams_Make(header, slot);
    }
    const slTerrainLodGridParams lodParams{128, 128, 2000.0f, 100.0f, 2500.0f, 60, 70, 4, 40.0f};

    {
        // The batch lives in a block of its own, so it is destroyed before the job manager it runs
        // on.
        JobBatch batch("CullingFrames", 4, 0, 64, 0);
        JobList* preCull = batch.AddJobList(3);
        for (uint32_t j = 0; j < 3; ++j)
        {
            const uint32_t first = j * slCityScapePreCull_CellsPerJob;
            // The minimum cuts the last job to the cells that are left. The subtraction is
            // unsigned, so the first cell of a job must not lie past the end of the table or the
            // count would wrap to a huge number.
            const uint32_t count = std::min<uint32_t>(slCityScapePreCull_CellsPerJob, uint32_t(cells.size()) - first);
            slCityscapePreCullJob_Fill(preCull->AddJob(&slCityscapePreCullJob_Type), &states[first], &preParams,
                                       &cells[first], count);
        }
        // The list holds the camera and shadow jobs, one terrain job per view slot and one grid
        // job.
        JobList* cull = batch.AddJobList(2 * kCullJobs + slTerrainCull_ViewSlots + 1);
        for (uint32_t j = 0; j < 2 * kCullJobs; ++j)
        {
            // This array is gone before the batch is kicked, so Fill must copy the entries into
            // the job. The placements they point to outlive the batch.
            slCityScapeCullJobEntry entries[6];
            for (uint32_t k = 0; k < 6; ++k)
            {
                // Camera job j and shadow job j + 20 read the same placements, which is fine
                // because neither writes to them.
                const uint32_t job = j % kCullJobs;
                // Counts run from 1 to 64 and some entries are marked inside. Job 3 with k = 2
                // gets 1 + (21 + 26) % 64 = 48 placements and, as 3 + 2 is divisible by 5, skips
                // the frustum test.
                entries[k] = {&placements[(job * 6 + k) * 64], 1 + (job * 7 + k * 13) % 64, (job + k) % 5 == 0};
            }
            // The first 20 jobs take view 0 and the other 20 take view 1.
            slCityscapeCullJob_Fill(cull->AddJob(&slCityscapeCullJob_Type), infos.data(), &viewParams[j / kCullJobs],
                                    &view, entries, 6, &ranges[j], &counters[j], &outputs[j]);
        }
        for (uint32_t slot = 0; slot < slTerrainCull_ViewSlots; ++slot)
            slTerrainCullAndSortJob_Fill(cull->AddJob(&slTerrainCullAndSortJob_Type), &passes[slot], boxes.data(),
                                         terrainPlanes[slot], &terrainViews[slot], &enable, &terrainOutputs[slot]);
        slTerrainLodGridJob_Fill(cull->AddJob(&slTerrainLodGridJob_Type), &lodParams, heights.data(), grid.data());
        for (int frame = 0; frame < 2; ++frame)
        {
            batch.Kick();
            // The wait must come before the next kick, because both frames use the same states and
            // output buffers, and before the results are read.
            batch.WaitForAllJobsToFinish(false);
        }
    }
    jobManager::DestroyInstance();

    // Starts as a copy of the pre-cull states; the other results are added behind them as raw
    // bytes.
    std::vector<uint8_t> bytes(states);
    auto append = [&bytes](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    append(ranges.data(), ranges.size() * sizeof(slCityScapeDepthRange));
    append(counters.data(), counters.size() * sizeof(slCityScapeCullCounters));
    append(outputs.data(), outputs.size() * sizeof(slCityScapeCullOutput));
    for (const slTerrainCullOutput& o : terrainOutputs)
    {
        // An empty list would be equal in both runs and prove nothing, so each slot has to keep
        // some tiles.
        EXPECT_GT(o.count, 0u);
        append(&o.count, sizeof(o.count));
        append(o.depthRange, sizeof(o.depthRange));
        // Only the first count ids are results; whatever lies behind them is left out of the
        // comparison.
        append(o.tileIds, o.count * sizeof(uint16_t));
    }
    append(grid.data(), grid.size() * sizeof(float));
    return bytes;
}

TEST(CullingWorkersTest, OneAndFourWorkersWriteTheSameOutput)
{
    // Each call creates the job manager and destroys it again, so the two runs follow one another
    // and do not share workers.
    const std::vector<uint8_t> one = RunCullingFrames(1);
    const std::vector<uint8_t> four = RunCullingFrames(4);
    // The length depends on the number of tiles kept, so a size difference already means that the
    // terrain results differ.
    ASSERT_EQ(one.size(), four.size());
    // The vectors are compared as a whole, so a failure reports false and does not print their
    // contents.
    EXPECT_TRUE(one == four);
}
} // namespace
