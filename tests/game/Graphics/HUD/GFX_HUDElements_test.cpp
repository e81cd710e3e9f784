// The HUD elements scripts drive: the level's set made from its definitions, the health bars' free list and containers,
// the timers and the anchor markers.

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/HUD/GFX_HUDElements.h"
#include "Graphics/HUD/GFX_ObjectiveElements.h"

namespace
{
// Checks HUD elements through their return values and public fields; nothing is drawn here. The
// fixture serves the one test that builds a whole HUD: definitions are written as XML into the
// object database, the HUD manager is created from them, and elements are then looked up by name.
// The database and the HUD manager are singletons shared by the whole process, so the fixture
// empties the database before and after the test. The remaining tests construct an element
// directly and need neither.
class HUDLevelElements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The XML reader is handed this type manager, so it is tied to the object database and its
        // types are resolved before any definition is read.
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
    }
    void TearDown() override
    {
        // Runs even after a failed ASSERT has left the test early. The manager goes first, while
        // the definitions behind its elements still exist.
        gfxHUDManager::DestroyInstance();
        dbObjectManager::Instance()->Clear();
    }
};

TEST_F(HUDLevelElements, TheScriptedElementsComeFromTheirDefinitions)
{
    struct Definition
    {
        const char* name;
        const char* className;
    };
    // The name is the lookup key and the class name picks the C++ type, so two rows may share a
    // class, as Messager and PermaMessage do.
    const Definition definitions[] = {
        {"Messager", "TapeTextMessager"},   {"PermaMessage", "TapeTextMessager"}, {"TrainingMessager", "TrainingMessager"},
        {"OptionalCutscene", "OptionalCutscene"}, {"ObjectiveMarkers", "ObjectiveMarkers"},
        {"ObjectiveHealthBars", "ObjectiveHealthBars"}, {"ObjectiveTimer", "ObjectiveTimer"},
        {"MultiplayerTimer", "MultiplayerTimer"}, {"DPadMenu", "DPadMenu"}, {"Letterbox", "Letterbox"},
    };
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
    for (const Definition& d : definitions)
    {
        const std::string xml = std::string("<dbNamedObject name=\"") + d.name +
                                "\" type=\"gfxHUDElementDef\"><dbAttribute name=\"ClassName\" value=\"" +
                                d.className + "\" /></dbNamedObject>";
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), folder, xml.c_str())) << xml;
    }
    // Create receives no definitions, so the loop above must have stored them already. The equal
    // count shows that no row was dropped and no extra element was added.
    gfxHUDManager& hud = *gfxHUDManager::Create(1);
    EXPECT_EQ(hud.GetElementCount(), std::size(definitions));
    // dynamic_cast of a null pointer gives null, so each such check fails for a missing element as
    // well as for one of the wrong class.
    EXPECT_NE(dynamic_cast<gfxMessager*>(hud.FindElement("Messager")), nullptr);
    EXPECT_NE(dynamic_cast<gfxMessager*>(hud.FindElement("PermaMessage")), nullptr);
    EXPECT_NE(dynamic_cast<gfxTrainingMessager*>(hud.FindElement("TrainingMessager")), nullptr);
    EXPECT_NE(dynamic_cast<gfxOptionalCutscene*>(hud.FindElement("OptionalCutscene")), nullptr);
    EXPECT_NE(dynamic_cast<gfxObjectiveMarkers*>(hud.FindElement("ObjectiveMarkers")), nullptr);
    EXPECT_NE(dynamic_cast<gfxObjectiveHealthBars*>(hud.FindElement("ObjectiveHealthBars")), nullptr);
    EXPECT_NE(dynamic_cast<gfxHUDTimer*>(hud.FindElement("ObjectiveTimer")), nullptr);
    EXPECT_NE(dynamic_cast<gfxHUDTimer*>(hud.FindElement("MultiplayerTimer")), nullptr);
    EXPECT_NE(hud.FindElement("DPadMenu"), nullptr);
    EXPECT_NE(dynamic_cast<gfxLetterbox*>(hud.FindElement("Letterbox")), nullptr);
    EXPECT_TRUE(hud.IsActive());
}

TEST(HUDHealthBars, TakingRecyclingAndIds)
{
    gfxObjectiveHealthBars bars("ObjectiveHealthBars");
    for (int32_t id = 0; id < gfxObjectiveHealthBars::kBarCount; ++id)
        EXPECT_EQ(bars.TakeBar(gfxHealthBar::kPlain, 10.0f, 10.0f, true), id);
    // With every bar taken, -1 reports that none is left. It also means the null results below
    // come from the ids being out of range, not from free bars.
    EXPECT_EQ(bars.TakeBar(gfxHealthBar::kPlain, 10.0f, 10.0f, true), -1);
    for (int32_t id : {-1, -100, 10, 11})
    {
        EXPECT_EQ(bars.GetBar(id), nullptr) << id;
        EXPECT_EQ(bars.GetBarSlot(id), nullptr) << id;
    }
    // A recycled bar comes back clean, at its own place.
    gfxHealthBar& bar = *bars.GetBar(6);
    // Dirties the bar before it is recycled, so that leftover state would show when it is taken
    // again.
    bar.hidden = true;
    bar.labels[0] = "old";
    bars.Activate(bar);
    bars.Recycle(bar);
    EXPECT_EQ(bars.GetBar(6), nullptr);
    // Bar 6 is the only free one, so it must be the one returned.
    EXPECT_EQ(bars.TakeBar(gfxHealthBar::kTimer, 5.0f, 2.0f, false), 6);
    const gfxHealthBar& again = *bars.GetBar(6);
    EXPECT_FALSE(again.hidden);
    EXPECT_FALSE(again.active);
    EXPECT_TRUE(again.labels[0].empty());
    EXPECT_EQ(again.kind, gfxHealthBar::kTimer);
    // Taken with a full value of 5 and a current value of 2: 2 / 5 = 0.4.
    EXPECT_FLOAT_EQ(gfxObjectiveHealthBars::GetPercent(again), 0.4f);
    // A timer bar takes no damage; no full value gives 0 percent.
    gfxHealthBar& timer = *bars.GetBar(6);
    gfxObjectiveHealthBars::Damage(timer, 1.0f);
    EXPECT_FLOAT_EQ(timer.current, 2.0f);
    gfxHealthBar empty;
    EXPECT_FLOAT_EQ(gfxObjectiveHealthBars::GetPercent(empty), 0.0f);

    for (int32_t id = 0; id < gfxObjectiveHealthBars::kContainerCount; ++id)
        EXPECT_EQ(bars.TakeContainer(), id);
    EXPECT_EQ(bars.TakeContainer(), -1);
    EXPECT_EQ(bars.GetContainer(3), nullptr);
    EXPECT_EQ(bars.GetContainer(-1), nullptr);
    // Adding to a container that does not exist moves nothing.
    const float x = bars.GetBar(0)->x;
    bars.AddToContainer(7, 0);
    // -1 marks a bar that belongs to no container.
    EXPECT_EQ(bars.GetBar(0)->container, -1);
    EXPECT_FLOAT_EQ(bars.GetBar(0)->x, x);
}

TEST(HUDTimers, CountDownWholeSecondsWhileEnabled)
{
    gfxHUDTimer timer("ObjectiveTimer");
    timer.SetTime(3.0f);
    // Time passed while disabled is neither subtracted nor saved up; otherwise the first 0.6 below
    // would already lower the value.
    timer.Advance(5.0f);
    EXPECT_FLOAT_EQ(timer.GetTime(), 3.0f);
    timer.SetEnabled(true);
    timer.Advance(0.6f);
    EXPECT_FLOAT_EQ(timer.GetTime(), 3.0f);
    // 0.6 + 0.6 = 1.2 completes one whole second, so 3 becomes 2.
    timer.Advance(0.6f);
    EXPECT_FLOAT_EQ(timer.GetTime(), 2.0f);
    // More time than remains stops at 0 rather than going negative.
    timer.Advance(10.0f);
    EXPECT_FLOAT_EQ(timer.GetTime(), 0.0f);
}

TEST(HUDMarkers, AnchorMarkersShareTheLimit)
{
    gfxObjectiveMarkers markers("ObjectiveMarkers");
    for (int32_t id = 0; id < int32_t(gfxObjectiveMarkers::kMaxMarkers) - 1; ++id)
        markers.AddMarker(id, 0);
    // Ordinary markers have filled all places but one: anchor 500 takes the last and 501 is turned
    // away.
    markers.AddAnchorMarker(500, 1);
    markers.AddAnchorMarker(501, 1);
    EXPECT_EQ(markers.GetAnchorMarkerCount(), 1u);
    // A marked anchor takes the new kind even when the list is full.
    markers.AddAnchorMarker(500, 3);
    // Starts at a value no marker here uses, so the 3 must come from the call.
    int32_t kind = -1;
    ASSERT_TRUE(markers.GetAnchorMarker(500, kind));
    EXPECT_EQ(kind, 3);
    markers.RemoveAnchorMarker(500);
    EXPECT_FALSE(markers.GetAnchorMarker(500, kind));
}

TEST(HUDColours, ComponentsKeepTheirLowBytes)
{
    EXPECT_EQ(gfxHUD_MakeColour(255, 0, 0, 0), 0xFF000000u);
    // Each component is cut to 8 bits, not clamped: 0x1FF gives FF, 0x100 gives 00 and -1 gives
    // FF. The first argument lands in the top byte.
    EXPECT_EQ(gfxHUD_MakeColour(0x1FF, 0x100, -1, 0x80), 0xFF00FF80u);
    // The low byte of -256 is 00, so a negative component does not spill into its neighbours.
    EXPECT_EQ(gfxHUD_MakeColour(-256, 1, 2, 3), 0x00010203u);
}
} // namespace
