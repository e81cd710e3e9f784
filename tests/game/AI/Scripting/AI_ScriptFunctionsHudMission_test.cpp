// The test mission's HUD scripter as the build packs it: at the first frame it shows a message
// and a health bar and fades in, read back from the HUD and screen stand-ins.

#include <gtest/gtest.h>

#include <string>

#include "AI/Mission/AI_Mission.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI_MissionTestSupport.h"
#include "AI_ScriptedMissionTestSupport.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveHealthBars.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveTimer.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "TW_TestSupport.h"

namespace
{
// Builds a HUD holding the five elements the mission's scripter is checked against, then lets the
// test run the mission and read the results back from those elements and from the global
// full-screen effects state. The HUD manager, debug messages, mission and script environment are
// shared instances, so they are created and destroyed around each test.
class aiTestMissionHud : public twScriptedMissionFixture
{
protected:
    void SetUp() override
    {
        twScriptedMissionFixture::SetUp();
        dsDebugMessage::CreateInstance();
        gfxHUDManager::CreateInstance();
        // The names are lookup keys: the test finds each element by the same string and casts it
        // to the type given here, so name and type must change in both places.
        gfxHUDManager::GetInstance()->AddElementOf<gfxMessager>("Messager");
        gfxHUDManager::GetInstance()->AddElementOf<gfxObjectiveHealthBars>("ObjectiveHealthBars");
        gfxHUDManager::GetInstance()->AddElementOf<gfxObjectiveMarkers>("ObjectiveMarkers");
        gfxHUDManager::GetInstance()->AddElementOf<gfxHUDObjectiveTimer>("ObjectiveTimer");
        gfxHUDManager::GetInstance()->AddElementOf<gfxTrainingMessager>("TrainingMessager");
        // Zeroes the fade count that the test later expects to go from 0 to 1.
        gfxFullScreenEffects_ResetAll();
    }
    void TearDown() override
    {
        // The mission and its script environment go first, while the HUD and debug messages still
        // exist; the base fixture, set up first, is torn down last.
        aiMission::DestroyInstance();
        aiScriptManager_DestroyEnvironment();
        gfxFullScreenEffects_ResetAll();
        gfxHUDManager::DestroyInstance();
        dsDebugMessage::DestroyInstance();
        twScriptedMissionFixture::TearDown();
    }
};

TEST_F(aiTestMissionHud, TheMissionShowsAMessageAHealthBarAndFadesIn)
{
    // Without built mission data the test is skipped, not failed.
    if (!LoadBuiltMission("test_mission"))
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_NE(spec, nullptr);
    ASSERT_TRUE(StartWithMasterScripts());

    const gfxMessager& messager = *dynamic_cast<gfxMessager*>(gfxHUDManager_FindElement("Messager"));
    const gfxObjectiveHealthBars& bars =
        *dynamic_cast<gfxObjectiveHealthBars*>(gfxHUDManager_FindElement("ObjectiveHealthBars"));
    // Starting the scripts must not have shown or faded anything yet, which ties the later results
    // to the single Update call.
    EXPECT_TRUE(messager.GetQueue().empty());
    EXPECT_EQ(gfxFullScreenEffects_GetState().fades, 0);

    // "StartingLevel" reaches the scripter at the first frame.
    aiMission::GetInstance()->Update(1.0f / 30.0f);
    // Fatal on a wrong count, because the next lines index entry 0.
    ASSERT_EQ(messager.GetQueue().size(), 1u);
    EXPECT_STREQ(messager.GetQueue()[0].text.c_str(), "DEBUG: Destroy the bridge");
    EXPECT_FLOAT_EQ(messager.GetQueue()[0].duration, 5.0f);
    const gfxObjectiveHealthBar* bar = bars.GetBar(0);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->active);
    EXPECT_TRUE(bar->fillsUp);
    EXPECT_FLOAT_EQ(gfxObjectiveHealthBars::ShownFraction(*bar), 0.75f);
    // A dynamic marker on the flak battery (this fixture makes no entities: none), the
    // objective timer, a training hint.
    const gfxObjectiveMarkers& markers =
        *dynamic_cast<gfxObjectiveMarkers*>(gfxHUDManager_FindElement("ObjectiveMarkers"));
    // Passes on an empty list too; any marker present must have kind -1.
    for (const gfxObjectiveMarkers::Marker& marker : markers.GetMarkers())
        EXPECT_EQ(marker.kind, -1);
    const gfxHUDObjectiveTimer& timer =
        *dynamic_cast<gfxHUDObjectiveTimer*>(gfxHUDManager_FindElement("ObjectiveTimer"));
    EXPECT_TRUE(timer.IsTimerEnabled());
    // Read after one frame of 1/30 second, when the count still reads 300.
    EXPECT_EQ(timer.GetRemainingSeconds(), 300);
    const gfxTrainingMessager& training =
        *dynamic_cast<gfxTrainingMessager*>(gfxHUDManager_FindElement("TrainingMessager"));
    ASSERT_EQ(training.GetQueue().size(), 1u);
    EXPECT_FLOAT_EQ(training.GetQueue()[0].duration, 6.0f);
    EXPECT_FALSE(training.GetQueue()[0].modal);
    const gfxFullScreenEffectsState& screen = gfxFullScreenEffects_GetState();
    EXPECT_EQ(screen.fadeKind, gfxFade_In);
    EXPECT_FLOAT_EQ(screen.fadeRate, 0.5f);
    // Exactly one fade was started: 0 before the frame, 1 after it.
    EXPECT_EQ(screen.fades, 1);
}
} // namespace
