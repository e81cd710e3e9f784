// The demo mission "demo_dogfight" as the build packs it, with its scripts started as a mission
// starts them: its sides, the damage scales, the bandits' dying hooks that complete it on the
// third death, the ten-minute timer that fails it, and the failure variant's short timer.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Mission/AI_Timer.h"
#include "AI_MissionTestSupport.h"
#include "Core/CO_TimeManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "TW_TestSupport.h"

namespace
{
constexpr float kStep = 1.0f / 30.0f;

// The repository's data folder, beside the build folder (build/<kind>).
std::string DataDir()
{
    return twBinaryDir() + "/../../data";
}

class aiDemoDogfightTest : public twMissionFixture
{
protected:
    void SetUp() override
    {
        twMissionFixture::SetUp();
        dsDebugMessage::CreateInstance();
        coTimeManager::CreateInstance();
    }

    void TearDown() override
    {
        aiMission::DestroyInstance();
        aiScriptManager_DestroyEnvironment();
        coTimeManager::DestroyInstance();
        dsDebugMessage::DestroyInstance();
        twMissionFixture::TearDown();
    }

    // Loads the built mission and starts it as the game does: the environment with the master
    // scripts read through the file system, the mission's scripts compiled and run. False when the
    // data tree has not been built.
    bool Start(const char* name)
    {
        if (!LoadBuiltMission(name))
            return false;
        EXPECT_NE(spec, nullptr);
        if (spec == nullptr)
            return true;
        mkdir("scripts", 0755);
        for (const char* script : {"master.lua", "cutscenecameras.lua", "save.lua", "networkmaster.lua"})
            WriteText((std::string("scripts/") + script).c_str(), twReadFile(DataDir() + "/scripts/" + script));
        EXPECT_TRUE(aiScriptManager_CreateEnvironment());
        aiMission::CreateInstance();
        aiScriptManager_StartMission(spec);
        return true;
    }

    static aiMission& Mission() { return *aiMission::GetInstance(); }

    // Runs mission frames until the status leaves Running or the time passes; the frames run.
    static int32_t RunUntilDecided(double seconds)
    {
        int32_t frames = 0;
        while (Mission().GetStatus() == aiMissionStatus_Running && Mission().GetMissionTime() < seconds)
        {
            Mission().Update(kStep);
            ++frames;
        }
        return frames;
    }
};

TEST_F(aiDemoDogfightTest, TheMissionHasItsSidesTheDamageScalesAndTheTimer)
{
    if (!Start("demo_dogfight"))
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_NE(spec, nullptr);
    struct Expected
    {
        const char* name;
        int32_t id;
        aiEntityType type;
        aiTeam team;
        bool countsItsDeath;
    };
    const Expected entities[] = {
        {"player", 0, aiEntityType_PlayerAircraft, aiTeam_Allies, false},
        {"wingman", 1, aiEntityType_ComplexAIAircraft, aiTeam_Allies, false},
        {"bandit1", 2, aiEntityType_ComplexAIAircraft, aiTeam_Axis, true},
        {"bandit2", 3, aiEntityType_ComplexAIAircraft, aiTeam_Axis, true},
        {"bandit3", 4, aiEntityType_ComplexAIAircraft, aiTeam_Axis, true},
    };
    EXPECT_EQ(spec->GetEntityCount(), 5u);
    for (const Expected& e : entities)
    {
        const auto* placement = static_cast<const aiEntityPlacement*>(spec->GetEntityFolder()->FindObject(e.name));
        ASSERT_NE(placement, nullptr) << e.name;
        EXPECT_EQ(placement->entityID, e.id) << e.name;
        EXPECT_EQ(placement->type, e.type) << e.name;
        EXPECT_EQ(placement->team, e.team) << e.name;
        EXPECT_EQ(!placement->onDying.empty(), e.countsItsDeath) << e.name;
        // Every aircraft starts alive (a placement without health would start dead).
        if (e.type != aiEntityType_PlayerAircraft)
        {
            EXPECT_GT(placement->initialHealth, 0.0f) << e.name;
            EXPECT_EQ(placement->currentHealth, placement->initialHealth) << e.name;
        }
    }
    // The wingman record names the wingman's entity id, with a rank the wingmen know.
    ASSERT_EQ(spec->GetPlayerWingmanCount(), 1u);
    const auto* wingman = static_cast<const aiEntityPlacement*>(spec->GetEntityFolder()->FindObject("wingman"));
    ASSERT_NE(wingman, nullptr);
    EXPECT_EQ(spec->GetPlayerWingman(0)->ID, int32_t(wingman->entityID));
    // The Allies' guns hurt more than the Axis' do.
    EXPECT_GT(spec->GetDamageScale(aiTeam_Allies, aiTeam_Axis), 1.0f);
    EXPECT_LT(spec->GetDamageScale(aiTeam_Axis, aiTeam_Allies), 1.0f);
    const aiTimer* timer = Mission().GetScriptManager().FindTimer(360);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->type, aiTimerType_OnceOff);
    EXPECT_EQ(timer->triggerTime, 600.0f);
    EXPECT_TRUE(timer->GetActive());
    EXPECT_EQ(Mission().GetLivingCount(aiTeam_Allies), 2);
    EXPECT_EQ(Mission().GetLivingCount(aiTeam_Axis), 3);
}

// Only the third bandit's death completes it; the player's and the wingman's count nothing.
TEST_F(aiDemoDogfightTest, TheThirdBanditDownCompletesTheMission)
{
    if (!Start("demo_dogfight"))
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_NE(spec, nullptr);
    twLogCapture log;
    Mission().Update(kStep);
    Mission().OnEntityDying(1, aiTeam_Allies, 3);
    Mission().OnEntityDying(3, aiTeam_Axis, 0);
    Mission().Update(kStep);
    Mission().OnEntityDying(2, aiTeam_Axis, 1);
    Mission().Update(kStep);
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Running);
    EXPECT_EQ(twCountOf(log.Text(), "Mission Complete"), 0);
    Mission().OnEntityDying(4, aiTeam_Axis, 0);
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Completed);
    EXPECT_EQ(twCountOf(log.Text(), "Mission Status - Mission Complete!\n"), 1);
    EXPECT_EQ(Mission().GetLivingCount(aiTeam_Axis), 0);
    // The timer that runs on changes nothing.
    RunUntilDecided(700.0);
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Completed);
}

// Nobody wins: the timer fails the mission at ten minutes (its warning a minute before), not earlier.
TEST_F(aiDemoDogfightTest, TheTimerFailsTheMissionAfterTenMinutes)
{
    if (!Start("demo_dogfight"))
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_NE(spec, nullptr);
    twLogCapture log;
    Mission().OnEntityDying(2, aiTeam_Axis, 0);
    Mission().OnEntityDying(3, aiTeam_Axis, 0);
    RunUntilDecided(599.0);
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Running);
    const aiTimer* timer = Mission().GetScriptManager().FindTimer(360);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->warned);
    RunUntilDecided(601.0);
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Failed);
    EXPECT_EQ(twCountOf(log.Text(), "Mission Status - Mission Failed"), 1);
    EXPECT_EQ(twCountOf(log.Text(), "Mission Complete"), 0);
}

// The failure variant: its bandits take no damage from the Allies and its timer fires at 5 s.
TEST_F(aiDemoDogfightTest, TheFailureVariantFailsByItsTimerWithinSeconds)
{
    if (!Start("demo_dogfight_failure"))
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->GetDamageScale(aiTeam_Allies, aiTeam_Axis), 0.0f);
    twLogCapture log;
    const int32_t frames = RunUntilDecided(60.0);
    EXPECT_EQ(Mission().GetStatus(), aiMissionStatus_Failed);
    EXPECT_NEAR(double(frames) * double(kStep), 5.0, 2.0 * double(kStep));
    EXPECT_EQ(twCountOf(log.Text(), "Mission Status - Mission Failed"), 1);
}
} // namespace
