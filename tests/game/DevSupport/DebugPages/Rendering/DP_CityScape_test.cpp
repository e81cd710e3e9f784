// The cityscape page over a small city: picking by a ray, the right-click menu's damage, raze and
// reset by the structure's thresholds, the forced-state cycle, the statistics lines, the shadow
// settings' sliders and the page without a city.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cityscape/Renderer/SL_CityScapeCull.h"
#include "DevSupport/DebugPages/Rendering/DP_CityScape.h"
#include "DevSupport/TW_DebugControls.h"
#include "SL_CityScapeTestPlacements.h"

namespace
{
class CityScapePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        slCityScapeStructureManager::CreateInstance();
        ASSERT_TRUE(slCityTestLoadLibrary());
        // Blocks span x 45..55 and 145..155 at z 50, 0..20 high, health 1000.
        ASSERT_TRUE(slCityTestLoad(m_city, 4, 4, {{50, 0, 50}, {150, 0, 50}}));
        dpCityScape::SetForceCycle(-1);
    }
    void TearDown() override
    {
        twDebugInput::DestroyInstance();
        slCityScapeStructureManager::DestroyInstance();
    }
    // A press of the button at the point, then the page's update (edges cleared after).
    static void Press(dpCityScape& page, int32_t button, float x, float y)
    {
        twDebugInput* input = twDebugInput::GetInstance();
        input->SetPosition(x, y);
        input->SetButton(button, true);
        page.Update(0.033f);
        input->SetButton(button, false);
        input->ClearEdges();
    }
    // The damage state of the block in the cell (0 or 1).
    uint8_t StateOf(int32_t cell) const
    {
        return m_city.GetPlacement(slCityScapePlacementId{uint32_t(cell), 0})->GetDamageState();
    }
    twDebugControl* FindControl(const dpCityScape& page, const char* text) const
    {
        for (twDebugControl* control : page.GetControls())
            if (control->GetText() != nullptr && std::string(control->GetText()) == text)
                return control;
        return nullptr;
    }

    slCityScape m_city;
};

TEST(CityScapePageNoCity, OneLabelAndNothingElse)
{
    dpCityScape page(nullptr);
    ASSERT_EQ(page.GetControls().size(), 1u);
    EXPECT_STREQ(page.GetControls()[0]->GetText(), "No CityScape loaded");
    EXPECT_EQ(page.GetControls()[0]->GetX(), 64.0f);
    EXPECT_EQ(page.GetControls()[0]->GetY(), 92.0f);
    EXPECT_TRUE(page.BuildLines().empty());
    EXPECT_FALSE(page.Pick(maVector3D(0, 10, 50), maVector3D(1, 0, 0)));
    page.ChooseMenuEntry("Raze");  // nothing to act on
    page.PressForceAll();
    page.RenderAlways();
}

TEST_F(CityScapePageTest, PickingSelectsAndAMissKeepsTheSelection)
{
    dpCityScape page(&m_city);
    EXPECT_FALSE(page.HasSelection());
    ASSERT_EQ(page.BuildLines().size(), 3u);  // memory and counts only
    EXPECT_EQ(page.BuildLines()[0], twDebug_Format("Memory: %.2f KB", double(m_city.GetMemoryUsage()) / 1024.0));
    EXPECT_GE(m_city.GetMemoryUsage(), 104u + 16u * 48u + 2u * 36u);
    // From x 0 along +x at the blocks' height: the first block, its face at x 45.
    EXPECT_TRUE(page.Pick(maVector3D(0, 10, 50), maVector3D(1, 0, 0)));
    EXPECT_TRUE(page.HasSelection());
    EXPECT_EQ(page.GetSelection(), (slCityScapePlacementId{0, 0}));
    EXPECT_NEAR(page.GetHitPoint().x, 45.0f, 0.01f);
    // Up into empty sky: no hit, the selection stays.
    EXPECT_FALSE(page.Pick(maVector3D(100, 10, 50), maVector3D(0, 1, 0)));
    EXPECT_EQ(page.GetSelection(), (slCityScapePlacementId{0, 0}));
    // Beyond 800 units nothing is picked.
    EXPECT_FALSE(page.Pick(maVector3D(-1000, 10, 50), maVector3D(1, 0, 0)));
    EXPECT_TRUE(page.Pick(maVector3D(100, 10, 50), maVector3D(1, 0, 0)));
    EXPECT_EQ(page.GetSelection(), (slCityScapePlacementId{1, 0}));
    const std::vector<std::string> lines = page.BuildLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "Selected: block");
    EXPECT_EQ(lines[4].rfind("rot cos: ", 0), 0u);
    EXPECT_EQ(lines[5].rfind("scale x: ", 0), 0u);
}

TEST_F(CityScapePageTest, MenuOpensOnlyOverASelectionAndActsByThresholds)
{
    twDebugInput::CreateInstance();
    dpCityScape page(&m_city);
    Press(page, 2, 300, 200);  // right click, nothing selected
    EXPECT_FALSE(page.IsMenuOpen());
    page.ChooseMenuEntry("Raze");  // a choice with nothing selected changes nothing
    EXPECT_EQ(StateOf(0), 0);

    ASSERT_TRUE(page.Pick(maVector3D(0, 10, 50), maVector3D(1, 0, 0)));
    // Total health 1000, thresholds 0.667 and 0.333: damage 666 leaves minor damage, 668 major.
    struct Case
    {
        const char* entry;
        uint16_t damage;
        uint8_t state;
    };
    for (const Case& c : {Case{"MinorDamage", 666, 1}, Case{"MajorDamage", 668, 2}, Case{"Raze", 1000, 3},
                          Case{"Raze", 1000, 3}, Case{"Reset", 0, 0}, Case{"MajorDamage", 668, 2}})
    {
        page.ChooseMenuEntry(c.entry);
        const slCityScapePlacement* placement = m_city.GetPlacement(slCityScapePlacementId{0, 0});
        EXPECT_EQ(placement->GetDamageTaken(), c.damage) << c.entry;
        EXPECT_EQ(placement->GetDamageState(), c.state) << c.entry;
        EXPECT_EQ(StateOf(1), 0) << c.entry;  // the other block untouched
    }

    // Through the mouse: a right click opens the menu where the mouse is; a left click on its
    // third row ("Raze") razes the selection and closes the menu without picking again.
    Press(page, 2, 300, 200);
    ASSERT_TRUE(page.IsMenuOpen());
    Press(page, 0, 340, 200 + 2.5f * twDebugPopupList::kRowHeight);
    EXPECT_FALSE(page.IsMenuOpen());
    EXPECT_EQ(StateOf(0), 3);
    EXPECT_EQ(page.GetSelection(), (slCityScapePlacementId{0, 0}));
    // A left click away from the rows only closes it.
    Press(page, 2, 300, 200);
    ASSERT_TRUE(page.IsMenuOpen());
    Press(page, 0, 10, 10);
    page.Update(0.033f);  // the close takes effect at the menu's next update
    EXPECT_FALSE(page.IsMenuOpen());
    EXPECT_EQ(StateOf(0), 3);
}

TEST_F(CityScapePageTest, ForceAllCyclesFromUndamagedAndWrapsOnTheFifthPress)
{
    dpCityScape page(&m_city);
    m_city.DamagePlacement({1, 0}, 500, true);
    const struct
    {
        const char* label;
        uint8_t state;
    } presses[] = {{"Force All Undamaged", 0},    {"Force All Minor Damage", 1}, {"Force All Major Damage", 2},
                   {"Force All Dead", 3},         {"Force All Undamaged", 0},    {"Force All Minor Damage", 1}};
    for (const auto& p : presses)
    {
        page.GetForceAllButton()->Activate();
        EXPECT_STREQ(page.GetForceAllButton()->GetText(), p.label);
        EXPECT_EQ(StateOf(0), p.state) << p.label;
        EXPECT_EQ(StateOf(1), p.state) << p.label;
    }
    // The cycle outlives the page.
    dpCityScape again(&m_city);
    again.PressForceAll();
    EXPECT_EQ(dpCityScape::GetForceCycle(), 2);
    EXPECT_EQ(StateOf(0), 2);
}

TEST_F(CityScapePageTest, StatisticsLinesAndSettings)
{
    twDebugInput::CreateInstance();
    dpCityScape page(&m_city);
    ASSERT_EQ(page.GetTextLines().size(), 9u);
    EXPECT_STREQ(page.GetTextLines()[0]->GetText(), "City-stats<?>");
    EXPECT_STREQ(page.GetTextLines()[2]->GetText(), "Shad-Lod-stats<?>");
    page.Update(0.033f);
    std::string text;
    slCityScape_GetCullStatsText(text);
    EXPECT_EQ(text, page.GetTextLines()[0]->GetText());
    slCityScape_GetJobStatsText(text);
    EXPECT_EQ(text, page.GetTextLines()[1]->GetText());
    slCityScape_GetLodStatsText(text);
    EXPECT_EQ(text, page.GetTextLines()[2]->GetText());

    // The switches toggle and come back.
    slCityScapeCullSettings& cull = slCityScape_GetCullSettings();
    for (const char* label : {"Toggle Models Only", "Precull in Shadows", "Precull-exp.frust."})
    {
        twDebugControl* button = FindControl(page, label);
        ASSERT_NE(button, nullptr) << label;
        const uint8_t before[3] = {cull.modelsOnly, cull.precullInShadowPass, cull.precullExpandedFrustum};
        button->Activate();
        const uint8_t after[3] = {cull.modelsOnly, cull.precullInShadowPass, cull.precullExpandedFrustum};
        EXPECT_EQ(int(before[0] != after[0]) + int(before[1] != after[1]) + int(before[2] != after[2]), 1) << label;
        button->Activate();
        EXPECT_EQ(cull.modelsOnly, before[0]);
        EXPECT_EQ(cull.precullInShadowPass, before[1]);
        EXPECT_EQ(cull.precullExpandedFrustum, before[2]);
    }
    // The coverage slider shows entry 3 x 1000 (the casters' smallest size, 2e-05 at start) and
    // stores a change / 1000.
    const float startCoverage = slCityScape_GetLodCoverage(3);
    EXPECT_FLOAT_EQ(startCoverage, 2e-05f);
    slCityScape_SetLodCoverage(3, 0.002f);
    dpCityScape second(&m_city);
    EXPECT_NEAR(second.GetLodCoverageSlider()->GetValue(), 2.0f, 1e-3f);
    second.GetLodCoverageSlider()->Change(5.0f);
    EXPECT_NEAR(slCityScape_GetLodCoverage(3), 0.005f, 1e-6f);
    slCityScape_SetLodCoverage(3, startCoverage);
    EXPECT_EQ(slCityScape_GetLodCoverage(4), 0.0f);
    // The collision switch shows its second label while on.
    EXPECT_STREQ(page.GetCollisionSwitch()->GetText(), "Render collision");
    page.GetCollisionSwitch()->Activate();
    EXPECT_STREQ(page.GetCollisionSwitch()->GetText(), "Stop rendering collision");
    page.RenderAlways();  // no cull state yet: nothing drawn
}

TEST(CityScapePageSplits, RectanglesNormalisedOverTheUnion)
{
    // Split 0 the left quarter, split 3 the whole union.
    const float extents[4][6] = {{0, 25, 0, 100, 0, 1}, {25, 50, 0, 50, 0, 1}, {50, 100, 50, 100, 0, 1},
                                 {0, 100, 0, 100, 0, 1}};
    const std::vector<maVector4D> r = dpCityScape::BuildSplitRectangles(extents);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_FLOAT_EQ(r[0].x, 512.0f);
    EXPECT_FLOAT_EQ(r[0].z, 128.0f);
    EXPECT_FLOAT_EQ(r[0].y, 0.0f);
    EXPECT_FLOAT_EQ(r[0].w, 512.0f);
    EXPECT_FLOAT_EQ(r[1].y, 256.0f);  // y 0..50 is the lower half (y grows downwards on screen)
    EXPECT_FLOAT_EQ(r[2].x, 768.0f);
    EXPECT_FLOAT_EQ(r[2].y, 0.0f);
    EXPECT_FLOAT_EQ(r[3].z, 512.0f);
    EXPECT_FLOAT_EQ(r[3].w, 512.0f);
}
}  // namespace
