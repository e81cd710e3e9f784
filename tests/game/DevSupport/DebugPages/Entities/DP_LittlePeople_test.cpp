// The infantry page: its two switches by key (the actors' drawing switch is the renderer's), a
// right click with nothing under it keeps the selection and opens no menu, and a menu choice
// with nobody selected changes nothing.
#include <gtest/gtest.h>

#include "DS_TestPages.h"
#include "DevSupport/DebugPages/Entities/DP_LittlePeople.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Swarms/GFX_SwarmActorInfantry.h"

namespace
{
class LittlePeoplePageTest : public dsPageTest
{
protected:
    void TearDown() override
    {
        gfxSwarmInfantry_SetDrawingEnabled(true);
        dsPageTest::TearDown();
    }
};
}  // namespace

TEST_F(LittlePeoplePageTest, SwitchesByKey)
{
    const struct
    {
        const char* keys;
        bool debug;
        bool actors;
    } cases[] = {{"t . a .", false, true}, {"t . a . a .", true, true}, {"t . a . d . a .", false, false},
                 {"t . a . d . a . a .", false, true}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.keys);
        gfxSwarmInfantry_SetDrawingEnabled(true);
        dpLittlePeople& page = Start<dpLittlePeople>(test.keys);
        EXPECT_TRUE(page.GetActorSwitch()->GetState()) << "starts as the renderer's switch";
        Run();
        EXPECT_EQ(page.GetDebugSwitch()->GetState(), test.debug);
        EXPECT_EQ(gfxSwarmInfantry_IsDrawingEnabled(), test.actors);
        EXPECT_EQ(page.GetActorSwitch()->GetState(), test.actors);
    }
}

TEST_F(LittlePeoplePageTest, NothingUnderTheClickAndNobodySelectedChangeNothing)
{
    dpLittlePeople& page = Start<dpLittlePeople>("t . a .");
    Run();
    twDebugInput::GetInstance()->SetPosition(200.0f, 150.0f);
    twDebugInput::GetInstance()->SetButton(2, true);
    Manager().Update(1.0f / 30.0f);
    EXPECT_EQ(page.GetSelectedGroup(), -1);
    EXPECT_EQ(page.GetSelectedPerson(), -1);
    EXPECT_FALSE(page.GetMenu().IsOpen());
    EXPECT_FALSE(page.Choose(3)) << "no person selected";
    EXPECT_EQ(page.GetMenu().GetItemCount(), size_t(dpLittlePeople::kMenuEntries));
    const std::vector<twDebugTextLine> lines = page.BuildLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Little People Groups: 0 total, 0 active, 0 updating");
    EXPECT_EQ(lines[2].y, 173.0f);
    EXPECT_TRUE(page.BuildBatch().lines.empty());
}
