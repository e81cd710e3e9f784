// The reward manager's run-time state: its worker thread from construction to a prompt stop, the
// block and acknowledgement flags, the planes flown in a network game and the completion query.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

#include "AI/Mission/AI_Enumerations.h"
#include "Database/DB_TreeFixture.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_RewardManager.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
// Threads of this process whose name starts with the given text (Linux keeps 15 characters).
int CountThreadsNamed(const std::string& prefix)
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (const dirent* entry = readdir(tasks))
    {
        // The entries are numeric thread ids, so skipping names that start with a dot drops just
        // "." and "..".
        if (entry->d_name[0] == '.')
            continue;
        // A thread can end between the directory read and this open. The stream then fails, the
        // name stays empty and the thread is not counted.
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with test.
        count += name.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    closedir(tasks);
    return count;
}

TEST(meRewardManagerTest, TheUnlockerThreadRunsWithTheManagerAndStopsWithinAHundredMilliseconds)
{
    // The kernel's copy of the name is cut to "RewardManagerUn", so searching for the full name
    // would find nothing.
    const std::string name = std::string("RewardManagerUnlockerThread").substr(0, 15);
    const int before = CountThreadsNamed(name);
    ASSERT_GE(before, 0);
    // The quickest of three stops (a loaded machine may hold any one up).
    auto quickest = std::chrono::steady_clock::duration::max();
    for (int round = 0; round < 3; ++round)
    {
        meRewardManager::CreateInstance();
        EXPECT_TRUE(meRewardManager::GetInstance()->IsThreadRunning());
        // The count is read straight after construction, with no wait, so the thread must already
        // exist under its name by then.
        EXPECT_EQ(CountThreadsNamed(name), before + 1);
        // The stop event is queued with nothing else in the queue.
        const auto start = std::chrono::steady_clock::now();
        meRewardManager::DestroyInstance();
        // Stops of 150, 3 and 4 ms give 3 ms and pass. The limit fails only when all three rounds
        // are slow.
        quickest = std::min(quickest, std::chrono::steady_clock::now() - start);
        // A thread still winding down would be counted here, so the destroy call may return only
        // once the thread has gone.
        EXPECT_EQ(CountThreadsNamed(name), before);
    }
    EXPECT_LT(quickest, std::chrono::milliseconds(100));
}

TEST(meRewardManagerTest, RewardsAreBlockedUntilTheProfileLoadsOrTheAutosaveIsAcknowledged)
{
    meRewardManager& rewards = *meRewardManager::CreateInstance();
    EXPECT_TRUE(rewards.IsBlocked());
    EXPECT_FALSE(rewards.IsAcknowledged());
    rewards.SetBlocked(false);
    rewards.SetEarned(0);
    rewards.SetEarned(42);
    rewards.SetEarned(43);
    EXPECT_TRUE(rewards.IsEarned(0));
    EXPECT_TRUE(rewards.IsEarned(42));
    // 42 is the highest index that sticks. Setting 43 does no harm and reads back as not earned.
    EXPECT_FALSE(rewards.IsEarned(43));
    // The UnlockPlanes cheat: blocked, the earned flags gone, until the acknowledgement.
    rewards.SetBlocked(true);
    EXPECT_TRUE(rewards.IsBlocked());
    EXPECT_FALSE(rewards.IsEarned(0));
    rewards.SetEarned(5);
    rewards.Acknowledge();
    EXPECT_TRUE(rewards.IsAcknowledged());
    EXPECT_FALSE(rewards.IsBlocked());
    // Index 5 was set during the block and is read after the block has lifted, so the flag is
    // really lost and not just hidden.
    EXPECT_FALSE(rewards.IsEarned(5));
    rewards.ClearAcknowledged();
    EXPECT_FALSE(rewards.IsAcknowledged());
    // The checks above are EXPECTs, which carry on after a failure, so the manager is still
    // destroyed. A leftover one would trip the later test that asserts none exists.
    meRewardManager::DestroyInstance();
}

TEST(meRewardManagerTest, APlaneFlownTwiceInANetworkGameIsRecordedOnce)
{
    meRewardManager& rewards = *meRewardManager::CreateInstance();
    EXPECT_FALSE(rewards.IsNetworkGameStarted());
    rewards.BeginNetworkGame();
    EXPECT_TRUE(rewards.IsNetworkGameStarted());
    for (const char* plane : {"spitfire1", "bf1091", "spitfire1", "bf1091", "spitfire2"})
        rewards.AddFlownPlane(plane);
    // Five flights leave three names in the order first flown. Whole names are compared, so
    // "spitfire1" and "spitfire2" both stay.
    EXPECT_EQ(rewards.GetFlownPlanes(), (std::vector<std::string>{"spitfire1", "bf1091", "spitfire2"}));
    // The next network game starts with none.
    rewards.BeginNetworkGame();
    EXPECT_TRUE(rewards.GetFlownPlanes().empty());
    EXPECT_FALSE(rewards.IsNetworkGameStartPending());
    meRewardManager::DestroyInstance();
}

TEST(meRewardManagerTest, MissionsAreCompletedWhenEachIsAtTheDifficultyOrAbove)
{
    meRewardManager& rewards = *meRewardManager::CreateInstance();
    // Asked before this test makes a game state or profile manager: the answer is false, not a
    // crash.
    EXPECT_FALSE(rewards.AreMissionsCompleted({"convoy"}, 0));
    meGameState::CreateInstance();
    mePlayerProfileManager& profiles = *mePlayerProfileManager::CreateInstance(0);
    mePlayerProfile& profile = *profiles.GetProfile();
    profile.SetMissionCompleted("convoy", nullptr, 2, 1);
    profile.SetMissionCompleted("bridges", nullptr, 1, 1);
    struct Case
    {
        std::vector<std::string> missions;
        int32_t difficulty;
        bool completed;
    };
    // An empty list passes at any difficulty, having nothing to fail. "convoy" was completed at 2,
    // so it passes at 2 and fails at 3. "bridges", completed at 1, fails the pair at 2. "harbour"
    // has no completion, which fails even at 0.
    const Case cases[] = {
        {{}, 3, true},
        {{"convoy"}, 2, true},
        {{"convoy"}, 3, false},
        {{"convoy", "bridges"}, 1, true},
        {{"convoy", "bridges"}, 2, false},
        {{"convoy", "harbour"}, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rewards.AreMissionsCompleted(c.missions, c.difficulty), c.completed) << c.difficulty;
    mePlayerProfileManager::DestroyInstance();
    meGameState::DestroyInstance();
    meRewardManager::DestroyInstance();
}
// Gives these tests their own suite name while reusing the fixture's root, types and objects.
class meRewardManagerRecord : public tdbFixture
{
};

// The database makes the one manager from the reward record, with the criteria the data gives;
// clearing the database stops its thread and leaves none.
TEST_F(meRewardManagerRecord, TheDemoDataMakesTheManagerWithItsCriteria)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    // Without the variable the test fails here, before a null pointer could reach the std::string
    // constructor below.
    ASSERT_NE(source, nullptr);
    const std::string name = std::string("RewardManagerUnlockerThread").substr(0, 15);
    const int before = CountThreadsNamed(name);
    // With none beforehand, the manager found after the load must be the one the load made.
    ASSERT_EQ(meRewardManager::GetInstance(), nullptr);
    dbFolder* global = root->CreateFolderPath("global");
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, global, (std::string(source) + "/data/databases/global").c_str(),
                                                false));
    meRewardManager* rewards = meRewardManager::GetInstance();
    ASSERT_NE(rewards, nullptr);
    // The singleton and the database's object are one and the same, so the database ends its life
    // and this test makes no DestroyInstance call.
    EXPECT_EQ(objects->FindObjectByPath("global/RewardManager"), static_cast<dbNamedObject*>(rewards));
    EXPECT_EQ(rewards->GetObjectType(), meRewardRecord::GetStaticObjectType());
    EXPECT_TRUE(rewards->IsThreadRunning());
    EXPECT_TRUE(rewards->IsBlocked());
    EXPECT_STREQ(rewards->RewardMission01_MissionToBeat.c_str(), "demo_dogfight");
    // An ASSERT, because indexing an empty list on the next line would be undefined.
    ASSERT_EQ(rewards->RewardHard01_MissionsToBeat.size(), 1u);
    EXPECT_STREQ(rewards->RewardHard01_MissionsToBeat[0].c_str(), "demo_dogfight");
    EXPECT_EQ(rewards->RewardEasy01_Difficulty, aiMissionDifficulty_Normal);
    EXPECT_EQ(rewards->RewardHard01_Difficulty, aiMissionDifficulty_Hard);
    EXPECT_EQ(rewards->RewardSkillEasy01_WeaponType, wsWeaponType_MachineGun);
    EXPECT_EQ(rewards->RewardSkillEasy02_NumKillsToGet, 10u);
    EXPECT_EQ(rewards->RewardSkillHard01_EnemyPlaneType, aiUnitType_Bomber);
    EXPECT_EQ(rewards->RewardMultiplayer01_PlayerPlaneType, aiUnitType_Fighter);
    // 0.25 is exact in binary, so plain equality is enough.
    EXPECT_EQ(rewards->RewardNamed01_MaxPercentageHealth, 0.25f);
    ASSERT_EQ(rewards->RewardUnlocks01_PlanesToUnlock.size(), 2u);
    EXPECT_STREQ(rewards->RewardUnlocks01_PlanesToUnlock[1].c_str(), "bf1091");
    // Criteria the data leaves out keep the construction values.
    EXPECT_TRUE(rewards->RewardNormal03_MissionsToBeat.empty());
    EXPECT_EQ(rewards->RewardNormal03_Difficulty, aiMissionDifficulty_Normal);
    EXPECT_EQ(rewards->RewardMultiplayer08_MinPlayersInGame, 0u);
    // Clearing must destroy the manager and finish its thread before returning, as both are
    // checked at once.
    objects->Clear();
    EXPECT_EQ(meRewardManager::GetInstance(), nullptr);
    EXPECT_EQ(CountThreadsNamed(name), before);
}

// GoogleTest runs suites whose names end in DeathTest first, before other tests have started
// threads that a fork would not carry over.
TEST(meRewardManagerDeathTest, ASecondManagerIsFatal)
{
    // The block runs in a child process, so neither manager ever exists in this one. The text is
    // matched against the child's error output.
    EXPECT_DEATH(
        {
            meRewardManager first;
            meRewardManager second;
        },
        "meRewardManager created more than once");
}
} // namespace
