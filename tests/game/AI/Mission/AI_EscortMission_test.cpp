// The escort mission: two Blenheims in a squad fly a waypoint route, a defender guards them and an
// escort flies on their formation, and the entity ids are not the placement ids. Loaded, it names
// its aircraft by entity id; played by the built game, the bombers' waypoint visits reach the
// waypoints' scripts and the last one completes the mission, the same for 1, 4 and 8 workers.
#include <gtest/gtest.h>

#include <string>

#include "AI/Decisions/AI_PriorityRecord.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_Waypoint.h"
#include "AI_GameRunTestSupport.h"
#include "AI_MissionTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
using aiEscortMissionTest = twMissionFixture;

// The simulation is what these runs check, so they play on the null device: drawing 1,670 frames on
// a software rasteriser would not change the state hash, only the time.
twGameRun PlayEscort(int workers, const std::string& logName)
{
    const std::string build = twBinaryDir();
    return twRunCommand("TW_GFX_DEVICE=null " + twTimeoutPrefix(120) + build + "/tarnwing -trace -bootlevel escort -disablesound " +
                            "-renderAllFrames -dataroot " + build + "/data -frames 12000 -jobWorkers " +
                            std::to_string(workers),
                        logName);
}
} // namespace

TEST_F(aiEscortMissionTest, TheMissionNamesItsAircraftByEntityId)
{
    if (!LoadBuiltMission("escort"))
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_NE(spec, nullptr);
    const struct
    {
        const char* name;
        int32_t placementId;
        uint32_t entityId;
    } aircraft[] = {{"player", 100, 0},   {"bomber1", 120, 1}, {"bomber2", 121, 2}, {"defender", 130, 3},
                    {"escort", 131, 4},   {"bandit1", 140, 5}, {"bandit2", 141, 6}};
    for (const auto& a : aircraft)
    {
        const auto* placement = static_cast<const aiEntityPlacement*>(spec->GetEntityFolder()->FindObject(a.name));
        ASSERT_NE(placement, nullptr) << a.name;
        EXPECT_EQ(placement->m_placementID, a.placementId) << a.name;
        EXPECT_EQ(placement->entityID, a.entityId) << a.name;
    }
    // The bombers carry the Blenheim's gunners (its turret load-out goes by model name).
    for (const char* bomber : {"bomber1", "bomber2"})
    {
        const auto* placement = static_cast<const aiEntityPlacement*>(spec->GetEntityFolder()->FindObject(bomber));
        EXPECT_STREQ(placement->modelName.c_str(), "Blenheim") << bomber;
    }
    // The wingman record, the squad and the defended list hold entity ids.
    ASSERT_EQ(spec->GetPlayerWingmanCount(), 1u);
    EXPECT_EQ(spec->GetPlayerWingman(0)->ID, 3);
    ASSERT_EQ(spec->GetSquadCount(), 1u);
    EXPECT_EQ(spec->GetSquad(0)->MemberCount, 2u);
    EXPECT_EQ(spec->GetSquad(0)->Members[0], 1);
    EXPECT_EQ(spec->GetSquad(0)->Members[1], 2);
    const aiEntityList* defended = spec->GetEntityList(400);
    ASSERT_NE(defended, nullptr);
    EXPECT_TRUE(defended->Contains(1));
    EXPECT_TRUE(defended->Contains(2));
    // Defend the bombers, escort their squad at an offset, attack them.
    const struct
    {
        int32_t placementId;
        int32_t type;
        int32_t targetType;
        int32_t target;
    } priorities[] = {{510, aiPriorityType_Defend, aiPriorityTarget_EntityList, 400},
                      {511, aiPriorityType_Escort, aiPriorityTarget_Squad, 300},
                      {512, aiPriorityType_Attack, aiPriorityTarget_EntityList, 400}};
    for (const auto& p : priorities)
    {
        const int32_t index = spec->FindPriorityIndex(p.placementId);
        ASSERT_GE(index, 0) << p.placementId;
        const aiMissionSpec::Priority* priority = spec->GetPriority(uint32_t(index));
        EXPECT_EQ(priority->type, p.type) << p.placementId;
        EXPECT_EQ(priority->targetType, p.targetType) << p.placementId;
        EXPECT_EQ(priority->target, p.target) << p.placementId;
    }
    const aiMissionSpec::Priority* escort = spec->GetPriority(uint32_t(spec->FindPriorityIndex(511)));
    EXPECT_EQ(escort->escortType, aiEscortType_Offset);
    EXPECT_EQ(escort->escortOffset[1], 60.0f);
    EXPECT_EQ(escort->escortOffset[2], -120.0f);
    // The route's three waypoints each carry a visit script.
    ASSERT_NE(spec->GetWaypointMap(), nullptr);
    for (int32_t waypoint : {600, 601, 602})
    {
        const aiWaypoint* found = spec->GetWaypointMap()->FindWaypoint(waypoint);
        ASSERT_NE(found, nullptr) << waypoint;
        EXPECT_FALSE(found->On_Visited.empty()) << waypoint;
    }
}

TEST(EscortMissionRun, TheBombersReachTheLastWaypointAndEveryWorkerCountEndsAlike)
{
    twScopedTempDir directory;
    const twGameRun one = PlayEscort(1, "one.txt");
    ASSERT_TRUE(twRunEndedAsAsked(one, 0));
    // The last waypoint's visit script completes the mission, before the timer fails it.
    EXPECT_EQ(twCountOf(one.log, "Mission Status - Mission Complete!"), 1);
    EXPECT_EQ(one.log.find("Mission Status - Mission Failed"), std::string::npos);
    // The wingman record finds its aircraft, the escort finds its squad and its leader.
    EXPECT_EQ(one.log.find("names no entity"), std::string::npos);
    EXPECT_EQ(one.log.find("aiPriorityType_Escort"), std::string::npos);
    EXPECT_EQ(one.log.find("no squads to escort"), std::string::npos);
    EXPECT_EQ(one.log.find("has no leader to escort"), std::string::npos);
    EXPECT_EQ(one.log.find("doesn't exist"), std::string::npos);
    // The Blenheims load clean: their skin pack is there and every fire point their weapons name.
    EXPECT_EQ(twCountOf(one.log, ": ERROR"), 0);
    // No bomber is lost on the way.
    EXPECT_EQ(twCountOf(one.log, "Entity (1) is now a DyingAircraft"), 0);
    EXPECT_EQ(twCountOf(one.log, "Entity (2) is now a DyingAircraft"), 0);

    const std::string hash = twStateHash(one.log);
    ASSERT_EQ(hash.size(), 16u);
    for (const int workers : {4, 8})
    {
        const twGameRun run = PlayEscort(workers, "workers" + std::to_string(workers) + ".txt");
        ASSERT_TRUE(twRunEndedAsAsked(run, 0)) << workers << " workers";
        EXPECT_EQ(twStateHash(run.log), hash) << workers << " workers";
    }
}
