// The new pages driven as a developer drives them: a replayed recording of keys (show the
// overlay, open the page) and the pointer (move, click) on the replay device, through the page
// manager; each row of a page's table is one recording and the live state it must leave.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Cityscape/Renderer/SL_CityScapeCull.h"
#include "DS_ReplayTestSupport.h"
#include "DevSupport/DebugPages/Rendering/DP_CityScape.h"
#include "DevSupport/TW_DebugControls.h"
#include "SL_CityScapeTestPlacements.h"

namespace
{
// Replays clicks on the city page and checks what they leave in the page, the shared cull settings
// and the placements' damage. Each table row pairs a list of clicks with a check. For each row the
// loop resets the shared switches, loads a new city, starts the recording, adds the page and runs
// it, then checks before the replay is stopped. The structure manager and its library are set up
// once per test, before any city is loaded.
class PagesReplayTest : public DebugReplayTest
{
protected:
    void SetUp() override
    {
        DebugReplayTest::SetUp();
        slCityScapeStructureManager::CreateInstance();
        ASSERT_TRUE(slCityTestLoadLibrary());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, so the replay side is gone before the structure manager is
        // destroyed.
        DebugReplayTest::TearDown();
        slCityScapeStructureManager::DestroyInstance();
    }
};

TEST_F(PagesReplayTest, CityScapePageByKeysAndClicks)
{
    // A reference to the live settings, not a copy: the lambdas below capture it and so see what
    // the clicks changed.
    slCityScapeCullSettings& cull = slCityScape_GetCullSettings();
    const struct
    {
        const char* what;
        // Each click is x, y and a button, where 0 is the click that presses controls and 2 is the
        // right click.
        std::vector<tClick> clicks;
        std::function<void(const dpCityScape&, const slCityScape&)> check;
    } cases[] = {
        {"a click on \"Render collision\" turns it on",
         {{70, 46, 0}},
         [](const dpCityScape& page, const slCityScape&) {
             EXPECT_TRUE(page.GetCollisionSwitch()->GetState());
             EXPECT_STREQ(page.GetCollisionSwitch()->GetText(), "Stop rendering collision");
         }},
        {"two clicks on \"Render collision\" turn it off again",
         {{70, 46, 0}, {70, 46, 0}},
         [](const dpCityScape& page, const slCityScape&) { EXPECT_FALSE(page.GetCollisionSwitch()->GetState()); }},
        {"\"Toggle Models Only\" flips the city's switch",
         {{70, 106, 0}},
         [&cull](const dpCityScape&, const slCityScape&) { EXPECT_EQ(cull.modelsOnly, 1); }},
        {"\"Precull in Shadows\" flips its switch",
         {{70, 316, 0}},
         [&cull](const dpCityScape&, const slCityScape&) { EXPECT_EQ(cull.precullInShadowPass, 1); }},
        {"the second \"Force All\" press forces minor damage on every placement",
         {{70, 136, 0}, {70, 136, 0}},
         [](const dpCityScape& page, const slCityScape& city) {
             EXPECT_STREQ(page.GetForceAllButton()->GetText(), "Force All Minor Damage");
             // Both loaded placements are checked, as the button must reach the whole city. The
             // cycle starts at -1, so the first press moves it to 0 and the second to 1, the
             // damage state expected here.
             EXPECT_EQ(city.GetPlacement(slCityScapePlacementId{0, 0})->GetDamageState(), 1);
             EXPECT_EQ(city.GetPlacement(slCityScapePlacementId{1, 0})->GetDamageState(), 1);
         }},
        {"a right click with nothing selected opens no menu",
         {{400, 300, 2}},
         [](const dpCityScape& page, const slCityScape& city) {
             EXPECT_FALSE(page.IsMenuOpen());
             EXPECT_EQ(city.GetPlacement(slCityScapePlacementId{0, 0})->GetDamageState(), 0);
         }},
    };
    for (const auto& c : cases)
    {
        // The buttons flip these values, so both must start at 0 for a single click to give 1.
        cull.modelsOnly = 0;
        cull.precullInShadowPass = 0;
        // The cycle is static and outlives each page, so without this reset a row would go on from
        // where the last one stopped.
        dpCityScape::SetForceCycle(-1);
        slCityScape city;
        ASSERT_TRUE(slCityTestLoad(city, 4, 4, {{50, 0, 50}, {150, 0, 50}}));
        StartReplay(PageClicksRecording(c.clicks));
        // The page is handed to the manager and not deleted here. It is given the address of the
        // local city, which stays in scope until after StopReplay.
        auto* page = new dpCityScape(&city);
        Manager().AddPage(page);
        Run();
        ASSERT_TRUE(page->IsOpen()) << c.what;
        c.check(*page, city);
        // HasFailure covers the whole test so far, so the first row named is the one where the
        // trouble began.
        if (::testing::Test::HasFailure())
            ADD_FAILURE() << c.what;
        StopReplay();
    }
    cull.modelsOnly = 0;
    cull.precullInShadowPass = 1;  // its start
}
}  // namespace
