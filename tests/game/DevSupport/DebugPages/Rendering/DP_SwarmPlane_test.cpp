// The swarm plane page: the forced-LOD and render-mode cycles by mouse (the page takes no keys), the LOD-label switch's
// place without plane types, the "Planes render" time (0 without the scope), the switches the
// plane draw reads, the LOD labels and the hit-location boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DS_TestPages.h"
#include "DevSupport/DebugPages/Rendering/DP_SwarmPlane.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"
#include "Graphics/Swarms/GFX_SwarmPlanePass.h"
#include "Profiling/CR_Profiler.h"

namespace
{
class SwarmPlanePageTest : public dsPageTest
{
protected:
    void TearDown() override
    {
        dpSwarmPlane_GetSettings() = dpSwarmPlaneSettings();
        gfxSwarmPlanes_AccessOptions() = gfxSwarmPlaneRenderOptions();
        gfxPlaneColorAndDecals_SetRenderMode(0);
        twDebugPage_SetWorldToScreen(nullptr);
        dsPageTest::TearDown();
    }
    // The page takes no keys of its own (its opening connects none): clicks on the button, each
    // through the overlay's update (the mouse focuses the button, the click activates it).
    static void Click(const twDebugControl* button, int32_t presses)
    {
        twDebugInput* input = twDebugInput::GetInstance();
        input->SetPosition(button->GetX() + 4.0f, button->GetY() + 4.0f);
        for (int32_t i = 0; i < presses; ++i)
        {
            input->SetButton(0, true);
            Manager().Update(1.0f / 30.0f);
            input->ClearEdges();
            input->SetButton(0, false);
            Manager().Update(1.0f / 30.0f);
            input->ClearEdges();
        }
    }
};
}  // namespace

TEST_F(SwarmPlanePageTest, ForcedLodAndRenderModeCycleByClicks)
{
    const struct
    {
        int32_t presses;
        int32_t forced;
        const char* label;
    } lods[] = {{0, 5, "Force all planes to use LOD0"}, {1, 0, "Force all planes to use LOD1"},
                {5, 4, "Do not force the LOD"},         {6, 5, "Force all planes to use LOD0"}};
    for (const auto& test : lods)
    {
        SCOPED_TRACE(test.presses);
        dpSwarmPlane_GetSettings() = dpSwarmPlaneSettings();
        dpSwarmPlane& page = Start<dpSwarmPlane>("t . a . d .");
        Run();
        EXPECT_EQ(page.GetFocusedControl(), page.GetButton(0)) << "Down moves nothing on this page";
        Click(page.GetButton(3), test.presses);
        EXPECT_EQ(dpSwarmPlane_GetSettings().forcedLod, test.forced);
        EXPECT_STREQ(page.GetButton(3)->GetText(), test.label);
        EXPECT_EQ(page.GetButton(3)->GetY(), 124.0f);
    }
    const struct
    {
        int32_t presses;
        int32_t mode;
        const char* label;
    } modes[] = {{1, 1, "Render Damage"}, {2, 2, "Render Without Damage"}, {3, 0, "Render Plane as usual"}};
    for (const auto& test : modes)
    {
        SCOPED_TRACE(test.presses);
        gfxPlaneColorAndDecals_SetRenderMode(0);
        dpSwarmPlane& page = Start<dpSwarmPlane>("t . a .");
        Run();
        Click(page.GetButton(10), test.presses);
        EXPECT_EQ(gfxPlaneColorAndDecals_GetRenderMode(), test.mode);
        EXPECT_STREQ(page.GetButton(10)->GetText(), test.label);
    }
}

TEST_F(SwarmPlanePageTest, WithoutPlaneTypesTheLodLabelSwitchSitsAt488)
{
    dpSwarmPlane& page = Start<dpSwarmPlane>("t . a .");
    Run();
    EXPECT_EQ(page.GetPlaneTypeSliderCount(), 0u);
    EXPECT_EQ(page.GetLodLabelSwitch()->GetY(), 488.0f);
    const std::vector<twDebugTextLine> lines = page.BuildLines();
    EXPECT_EQ(lines[0].text, "Number of plane types: 0");
    EXPECT_EQ(lines[8].text, "CPU: 0.000000, GPU: 0.000000");
    EXPECT_EQ(lines[11].x, 530.0f);
    EXPECT_EQ(lines[11].y, lines[10].y);
}

// The ten "LOD:" rows are the draw's plane type slots by level, each beside its "LOD dmg:" row of
// the instances drawn with a damaged or broken-off part.
TEST_F(SwarmPlanePageTest, LodRowsShowThePlaneDrawsCountsByTypeAndDamage)
{
    dpSwarmPlane& page = Start<dpSwarmPlane>("t . a .");
    Run();
    gfxSwarmPlaneRenderStats stats;
    stats.rows[0][0] = 3;
    stats.rows[0][4] = 1;
    stats.damagedRows[0][1] = 2;
    stats.rows[9][2] = 7;
    stats.damagedRows[9][3] = 5;
    const std::vector<twDebugTextLine> lines = page.BuildLines(stats);
    // Rows after the three totals, the five levels and the two timing lines.
    const struct
    {
        int32_t row;
        const char* intact;
        const char* damaged;
    } cases[] = {{0, "LOD: 3, 0, 0, 0, 1", "LOD dmg: 0, 2, 0, 0, 0"},
                 {1, "LOD: 0, 0, 0, 0, 0", "LOD dmg: 0, 0, 0, 0, 0"},
                 {9, "LOD: 0, 0, 7, 0, 0", "LOD dmg: 0, 0, 0, 5, 0"}};
    ASSERT_EQ(lines.size(), size_t(10 + 2 * gfxSwarmPlaneRenderStats::kRows));
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.row);
        EXPECT_EQ(lines[size_t(10 + 2 * test.row)].text, test.intact);
        EXPECT_EQ(lines[size_t(11 + 2 * test.row)].text, test.damaged);
        EXPECT_EQ(lines[size_t(11 + 2 * test.row)].y, lines[size_t(10 + 2 * test.row)].y);
    }
    // The sums of two frames' slots add row by row.
    gfxSwarmPlaneRenderStats sum;
    sum.Add(stats);
    sum.Add(stats);
    EXPECT_EQ(sum.rows[9][2], 14);
    EXPECT_EQ(sum.damagedRows[0][1], 4);
}

TEST_F(SwarmPlanePageTest, PlanesRenderTimeSumsTheNewestSamplesOfThatScope)
{
    float times[3][4] = {};
    uint8_t counts[3][4] = {};
    crExecutionProfilerSlot slots[3] = {{"Planes render", crExecutionProfiling_NoSlot, times[0], counts[0]},
                                        {"Other", crExecutionProfiling_NoSlot, times[1], counts[1]},
                                        {"Planes render", 1, times[2], counts[2]}};
    crExecutionProfilerThread record = {};
    record.m_historyLength = 4;
    record.m_slots = slots;
    record.m_slotsUsed = 3;
    record.m_currentIndex = 0;  // the newest finished sample is entry 3
    times[0][3] = 1.5f;
    times[1][3] = 100.0f;
    times[2][3] = 2.0f;
    times[0][0] = 50.0f;  // the frame being recorded
    EXPECT_FLOAT_EQ(dpSwarmPlane::PlanesRenderTime(&record), 3.5f);
    record.m_slotsUsed = 2;
    slots[0].m_name = "Planes";
    EXPECT_FLOAT_EQ(dpSwarmPlane::PlanesRenderTime(&record), 0.0f) << "no scope of that name";
    EXPECT_FLOAT_EQ(dpSwarmPlane::PlanesRenderTime(nullptr), 0.0f);
}

// Presses of the drawing, forced-level, rendered-level, bounding-volume and stream, normals, dirt
// and filtering rows reach the plane draw's options; the other rows leave them as they were. The
// sliders' values reach them at the page's next update.
TEST_F(SwarmPlanePageTest, PressesAndSlidersReachThePlaneDrawsOptions)
{
    const struct
    {
        int32_t row, presses;
        bool drawPlanes;
        int32_t levelOverride, renderedLevel;
        // bounding volumes, their stream, the hierarchy stream, normals, dirt, anisotropic
        bool switches[6];
    } cases[] = {
        {0, 1, false, 5, 5, {false, false, false, false, false, true}},  // drawing off
        {0, 2, true, 5, 5, {false, false, false, false, false, true}},   // and on again
        {3, 1, true, 0, 5, {false, false, false, false, false, true}},
        {3, 5, true, 4, 5, {false, false, false, false, false, true}},
        {3, 6, true, 5, 5, {false, false, false, false, false, true}},
        {4, 3, true, 5, 2, {false, false, false, false, false, true}},
        {4, 6, true, 5, 5, {false, false, false, false, false, true}},
        {5, 1, true, 5, 5, {true, false, false, false, false, true}},
        {6, 1, true, 5, 5, {false, true, false, false, false, true}},
        {7, 1, true, 5, 5, {false, false, true, false, false, true}},
        {8, 1, true, 5, 5, {false, false, false, false, false, true}},  // hit locations: drawn by the page
        {9, 1, true, 5, 5, {false, false, false, true, false, true}},
        {9, 2, true, 5, 5, {false, false, false, false, false, true}},
        {11, 1, true, 5, 5, {false, false, false, false, true, true}},
        {12, 1, true, 5, 5, {false, false, false, false, false, false}},  // filtering: on as the page starts, off
        {12, 2, true, 5, 5, {false, false, false, false, false, true}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " x" << c.presses);
        dpSwarmPlane_GetSettings() = dpSwarmPlaneSettings();
        gfxSwarmPlanes_AccessOptions() = gfxSwarmPlaneRenderOptions();
        dpSwarmPlane& page = Start<dpSwarmPlane>("t . a .");
        Run();
        Click(page.GetButton(c.row), c.presses);
        const gfxSwarmPlaneRenderOptions& options = gfxSwarmPlanes_AccessOptions();
        EXPECT_EQ(options.drawPlanes, c.drawPlanes);
        EXPECT_EQ(options.levelOverride, c.levelOverride);
        EXPECT_EQ(options.renderedLevel, c.renderedLevel);
        const bool switches[6] = {options.drawBoundingVolumes, options.drawBoundingVolumeStream,
                                  options.drawBoundingVolumeHierarchyStream, options.normalsAsColours,
                                  options.dirtCycling, options.anisotropic};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(switches[k], c.switches[k]) << "switch " << k;
        EXPECT_EQ(options.spotIntensity, 1.0f);
        EXPECT_EQ(options.mipMapBias, 0.0f);
    }
    // The sliders write the page's values in place; the draw has them after the next update.
    dpSwarmPlane_GetSettings() = dpSwarmPlaneSettings();
    gfxSwarmPlanes_AccessOptions() = gfxSwarmPlaneRenderOptions();
    dpSwarmPlane& page = Start<dpSwarmPlane>("t . a .");
    Run();
    dpSwarmPlane_GetSettings().spotIntensity = 1.75f;
    dpSwarmPlane_GetSettings().mipMapBias = -3.5f;
    page.Update(0.1f);
    EXPECT_EQ(gfxSwarmPlanes_AccessOptions().spotIntensity, 1.75f);
    EXPECT_EQ(gfxSwarmPlanes_AccessOptions().mipMapBias, -3.5f);
    dpSwarmPlane_GetSettings() = dpSwarmPlaneSettings();
    gfxSwarmPlanes_AccessOptions() = gfxSwarmPlaneRenderOptions();
}

namespace
{
// The view the label test projects through: world (x, z) is the pixel, behind the camera below z 0.
bool FlatProjection(const maVector3D& point, float* x, float* y)
{
    *x = point.x;
    *y = point.z;
    return point.z >= 0.0f;
}
}  // namespace

// LOD labels: each plane instance in use prints its level at its place, none behind the camera,
// none for free instances, nothing while the switch is off. Hit-location boxes only while theirs
// is on, and only for aircraft.
TEST_F(SwarmPlanePageTest, LodLabelsOfInstancesInUseAndHitLocationsOfAircraft)
{
    twDebugPage_SetWorldToScreen(&FlatProjection);
    gfxSwarmPlaneRegistry::CreateInstance();
    gfxSwarmPlanePool pool(3);
    gfxPlaneType type;
    type.name = "Spitfire";
    type.pool = &pool;
    gfxSwarmPlaneRegistry::GetInstance()->SetPlaneType(0, &type);
    const struct
    {
        float x, z;
        int32_t level;
        bool inUse;
    } instances[] = {{10.0f, 20.0f, 2, true}, {30.0f, -5.0f, 1, true}, {50.0f, 60.0f, 4, false}};
    for (int32_t i = 0; i < 3; ++i)
    {
        if (instances[i].inUse)
        {
            ASSERT_EQ(pool.Allocate(), i);
        }
        gfxSwarmPlaneInstance* instance = pool.GetInstance(i);
        maMatrix4x4_SetAxis(&instance->State().matrix, 3, maVector3D(instances[i].x, 0.0f, instances[i].z), 1.0f);
        instance->currentLod = instances[i].level;
    }
    EXPECT_TRUE(dpSwarmPlane::BuildLodLabels().empty()) << "switch off";
    dpSwarmPlane& page = Start<dpSwarmPlane>("t . a .");
    Run();
    Click(page.GetLodLabelSwitch(), 1);
    const std::vector<twDebugTextLine> labels = dpSwarmPlane::BuildLodLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "2");
    EXPECT_EQ(labels[0].x, 10.0f);
    EXPECT_EQ(labels[0].y, 20.0f);

    // No aircraft with a collision model in this mission: no boxes either way.
    EXPECT_TRUE(dpSwarmPlane::BuildHitLocationBatch().lines.empty());
    gfxSwarmPlaneRegistry::DestroyInstance();
}
