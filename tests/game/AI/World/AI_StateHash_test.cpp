// The final-state hash (entities, projectiles, mission), and eight against eight complex AI
// fighters run through the real entity update: the same hash whatever the number of workers or
// the wall clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/World/AI_StateHash.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI_FightingLinesTestSupport.h"
#include "Core/CO_TimeManager.h"
#include "AI_PilotArchiveTestSupport.h"
#include "Job/JOB_TestSupport.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Utility/CR_Time.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "TW_TestSupport.h"

namespace
{
class StateHashTest : public EntityManagerTest
{
};

TEST_F(StateHashTest, EachHashedFieldChangesTheHashAndOtherFieldsDoNot)
{
    Add({aiEntityType_Building, 100.0f, true, maVector3D(1.0f, 2.0f, 3.0f)});
    Add({aiEntityType_Building, 50.0f, true, maVector3D(4.0f, 5.0f, 6.0f)});
    aiEntityManager& manager = Build();
    const uint64_t base = aiStateHash_Compute(manager);
    EXPECT_EQ(aiStateHash_Compute(manager), base);

    aiEntity& second = *m_entities[1];
    second.currentHealth = 49.0f;
    EXPECT_NE(aiStateHash_Compute(manager), base);
    second.currentHealth = 50.0f;
    second.m_stateFlags |= aiEntityFlag_Dying;
    EXPECT_NE(aiStateHash_Compute(manager), base);
    second.m_stateFlags = 0;
    second.SetPosition(maVector3D(4.0f, 5.0f, 6.5f), false);
    EXPECT_NE(aiStateHash_Compute(manager), base);
    second.SetPosition(maVector3D(4.0f, 5.0f, 6.0f), false);
    EXPECT_EQ(aiStateHash_Compute(manager), base);
    // A name is not part of the state.
    second.SetName("renamed");
    EXPECT_EQ(aiStateHash_Compute(manager), base);
}

// The final hash adds the pool's taken slots and the mission's status, clock and counts.
TEST_F(StateHashTest, TheFinalHashCoversTheProjectilesAndTheMission)
{
    Add({aiEntityType_Building, 100.0f, true, maVector3D(1.0f, 2.0f, 3.0f)});
    aiEntityManager& manager = Build();
    wsProjectilePool pool;
    // The entity manager makes the mission.
    ASSERT_NE(aiMission::GetInstance(), nullptr);
    aiMission& mission = *aiMission::GetInstance();
    const uint64_t base = aiStateHash_ComputeFinal(manager, &pool, &mission);
    EXPECT_EQ(aiStateHash_ComputeFinal(manager, &pool, &mission), base);
    // "None" is not "empty", and the final hash is not the entities' alone.
    EXPECT_NE(aiStateHash_ComputeFinal(manager, nullptr, &mission), base);
    EXPECT_NE(aiStateHash_ComputeFinal(manager, &pool, nullptr), base);
    EXPECT_NE(aiStateHash_ComputeFinal(manager, &pool, &mission), aiStateHash_Compute(manager));

    // A shot in flight, and each of its hashed fields.
    wsProjectile* shot = pool.Allocate(0);
    ASSERT_NE(shot, nullptr);
    const uint64_t withShot = aiStateHash_ComputeFinal(manager, &pool, &mission);
    EXPECT_NE(withShot, base);
    shot->position.x += 1.0f;
    const uint64_t moved = aiStateHash_ComputeFinal(manager, &pool, &mission);
    EXPECT_NE(moved, withShot);
    shot->velocity.z = 700.0f;
    EXPECT_NE(aiStateHash_ComputeFinal(manager, &pool, &mission), moved);
    // Fields outside the state (the last step, the pointer to the weapon record) do not count.
    const uint64_t flying = aiStateHash_ComputeFinal(manager, &pool, &mission);
    shot->lastTimeStep = 0.5f;
    EXPECT_EQ(aiStateHash_ComputeFinal(manager, &pool, &mission), flying);
    // Nor the tracer request, which the tracers clear when they draw the shot; other flags do.
    shot->flags &= ~uint32_t(wsProjectileFlag_NeedsTracer);
    EXPECT_EQ(aiStateHash_ComputeFinal(manager, &pool, &mission), flying);
    shot->flags |= wsProjectileFlag_Fused;
    EXPECT_NE(aiStateHash_ComputeFinal(manager, &pool, &mission), flying);
    shot->flags &= ~uint32_t(wsProjectileFlag_Fused);
    pool.Free(shot);
    EXPECT_EQ(aiStateHash_ComputeFinal(manager, &pool, &mission), base);

    // The mission's clock, counts and status.
    mission.Update(1.0f / 30.0f);
    const uint64_t later = aiStateHash_ComputeFinal(manager, &pool, &mission);
    EXPECT_NE(later, base);
    mission.aliveCounts[aiTeam_Axis] = 3;
    const uint64_t counted = aiStateHash_ComputeFinal(manager, &pool, &mission);
    EXPECT_NE(counted, later);
    mission.BeginFail();
    EXPECT_NE(aiStateHash_ComputeFinal(manager, &pool, &mission), counted);
}

// The network form: what every machine keeps in line (type, alive or down, controlling slot, the slots'
// active flags and kept statistics, the teams' kills and deaths, the mission's status) changes
// it; what a remote copy only approximates (position, health, shots, clocks) does not.
TEST_F(StateHashTest, TheNetworkFormCoversWhatEveryMachineKeepsInLineAndNothingElse)
{
    Add({aiEntityType_Building, 100.0f, true, maVector3D(1.0f, 2.0f, 3.0f)});
    Add({aiEntityType_Building, 50.0f, true, maVector3D(4.0f, 5.0f, 6.0f)});
    aiEntityManager& manager = Build();
    ASSERT_NE(aiMission::GetInstance(), nullptr);
    aiMission& mission = *aiMission::GetInstance();
    aiNetworkController* controller = aiNetworkController::CreateInstance();
    ASSERT_NE(controller, nullptr);
    meStatisticsCollector statistics;
    statistics.BeginMissionRecords(nullptr);
    for (int32_t slot : {3, 5})
        statistics.RegisterPlayer(slot, 0, 1);
    const auto hash = [&] { return aiStateHash_ComputeFinal(manager, controller, &statistics, &mission); };
    const uint64_t base = hash();
    EXPECT_EQ(hash(), base);
    EXPECT_NE(base, aiStateHash_ComputeFinal(manager, nullptr, &mission));

    // Dead-reckoned values and the clock are left out.
    aiEntity& second = *m_entities[1];
    second.currentHealth = 12.0f;
    second.SetPosition(maVector3D(40.0f, 50.0f, 60.0f), false);
    mission.Update(5.0f);
    EXPECT_EQ(hash(), base);

    // Life: down (dying, or dead: a remote copy's crash ends on its own machine's clock) differs
    // from alive; dying and dead count alike.
    second.m_stateFlags |= aiEntityFlag_Dying;
    const uint64_t dying = hash();
    EXPECT_NE(dying, base);
    second.m_stateFlags = aiEntityFlag_Dead;
    EXPECT_EQ(hash(), dying);
    EXPECT_NE(hash(), base);
    second.m_stateFlags = 0;
    EXPECT_EQ(hash(), base);

    // The controlling slot, then the slot's active flag.
    controller->GetSlot(3)->ownedEntities.push_back(1);
    const uint64_t owned = hash();
    EXPECT_NE(owned, base);
    controller->SetPlayerActiveFlagWithoutActivation(3, true);
    const uint64_t active = hash();
    EXPECT_NE(active, owned);

    // An active slot's kept statistics; a statistic outside the players' update does not count.
    ASSERT_NE(statistics.AddToPlayerStatistic(3, meStatistic_Kills, 1.0f), 0.0f);
    const uint64_t killed = hash();
    EXPECT_NE(killed, active);
    statistics.AddToPlayerStatistic(3, meStatistic_ResourcePointsAwarded, 5.0f);
    EXPECT_EQ(hash(), killed);
    // An inactive slot's values are not part of the game.
    statistics.AddToPlayerStatistic(5, meStatistic_Kills, 1.0f);
    EXPECT_EQ(hash(), killed);

    // The teams' kills and deaths, and the mission's status.
    for (int32_t team : {1, 2})
        for (int32_t id : {meTeamStatistic_Kills, meTeamStatistic_Deaths})
        {
            const uint64_t before = hash();
            statistics.AddToTeamStatistic(team, id, 1.0f);
            EXPECT_NE(hash(), before) << "team " << team << " statistic " << id;
        }
    const uint64_t teams = hash();
    mission.BeginFail();
    EXPECT_NE(hash(), teams);

    // "None" differs from "empty" for each part.
    EXPECT_NE(aiStateHash_ComputeFinal(manager, controller, nullptr, &mission), hash());
    EXPECT_NE(aiStateHash_ComputeFinal(manager, controller, &statistics, nullptr), hash());
    aiNetworkController::DestroyInstance();
}

// The hash is logged once at mission end as the run's last word on its state.
TEST_F(StateHashTest, TheFinalHashIsLoggedWithSixteenHexDigits)
{
    EXPECT_EQ(aiStateHash_LogFinal(), 0u); // no entity manager: nothing
    Add({aiEntityType_Building, 100.0f, true, maVector3D(1.0f, 2.0f, 3.0f)});
    aiEntityManager& manager = Build();
    twLogCapture log;
    const uint64_t hash = aiStateHash_LogFinal();
    EXPECT_EQ(hash, aiStateHash_ComputeFinal(manager, nullptr, aiMission::GetInstance()));
    char line[64];
    std::snprintf(line, sizeof(line), "State hash: %016llx\n", static_cast<unsigned long long>(hash));
    EXPECT_EQ(twCountOf(log.Text(), line), 1);
}

struct FightRun
{
    uint64_t hash = 0;
    int32_t withTarget = 0;
    int32_t moved = 0;
    int32_t engaged = 0;
    int32_t damaged = 0;
    int32_t fired = 0; // aircraft whose controls asked for gunfire at some frame
};

class FurballDeterminismTest : public FightingLinesTest
{
protected:
    void SetUp() override
    {
        FightingLinesTest::SetUp();
        coTimeManager::CreateInstance(); // publishes the frame's scaled time step
    }
    void TearDown() override
    {
        FightingLinesTest::TearDown();
        coTimeManager::DestroyInstance();
    }

    // A wall clock that jumps forwards by up to ten seconds at every reading.
    static uint64_t JumpingClock()
    {
        static std::atomic<uint64_t> now{1000000000ull};
        static std::atomic<uint32_t> seed{12345u};
        const uint32_t next = seed.fetch_add(0x9E3779B9u, std::memory_order_relaxed) * 2654435761u;
        return now.fetch_add(uint64_t(next % 10000u) * 1000000ull, std::memory_order_relaxed);
    }

    FightRun Run(int32_t workers, int32_t frames, bool jumpingClock = false)
    {
        FightRun run;
        if (jumpingClock)
            crTime_SetCounterSource(&JumpingClock);
        jobTestSystem jobs(workers);
        // The mission's clock and counts (the manager's mission) and an unfed projectile pool join
        // the final hash.
        wsProjectilePool pool;
        aiEntityManager* built = BuildFightingLines(8, 80.0f, 1500.0f, 1);
        if (built == nullptr)
            return run;
        aiEntityManager& manager = *built;
        {
            meInGameFocusObject game;
            game.FinaliseGodBatch();
            std::vector<bool> fired(16, false);
            for (int frame = 0; frame < frames; ++frame)
            {
                game.SimulationStep(1.0f / 30.0f); // the entity update runs the mission's clock
                // The records are read only with the batch at rest.
                game.WaitForSimulation();
                for (int32_t i = 0; i < 16; ++i)
                {
                    const auto* controls = static_cast<const aiFlightControls*>(manager.GetEntity(i)->GetControlsData());
                    if (controls != nullptr &&
                        (controls->controlFlags & (aiControlFlag_FirePrimary | aiControlFlag_FireSelected |
                                                   aiControlFlag_FirePrimaryAlt)) != 0)
                        fired[size_t(i)] = true;
                }
            }
            run.fired = int32_t(std::count(fired.begin(), fired.end(), true));
        }
        run.hash = aiStateHash_ComputeFinal(manager, &pool, aiMission::GetInstance());
        crTime_SetCounterSource(nullptr);
        for (int32_t i = 0; i < 16; ++i)
        {
            const aiEntity* entity = manager.GetEntity(i);
            const aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(*entity);
            if (knowledge != nullptr && knowledge->hostileTarget.targetId != -1)
                ++run.withTarget;
            const auto* logic = static_cast<const aiLogicComplex*>(entity->GetLogicData());
            if (logic->objective.head.m_update == aiObjectiveKind_AttackTarget &&
                logic->objective.attack.engagedTarget != -1)
                ++run.engaged;
            if (entity->currentHealth < 100.0f)
                ++run.damaged;
            const maVector3D at = entity->GetPosition();
            if (at.x != entity->position.x || at.z != entity->position.z)
                ++run.moved;
        }
        EndFightingLines();
        return run;
    }
};

TEST_F(FurballDeterminismTest, OneTwoFourAndEightWorkersGiveTheSameFinalStateHash)
{
#if defined(TW_SANITIZE) || defined(TW_TSAN)
    constexpr int32_t frames = 150; // 5 s: the sanitizers run many times slower
#else
    constexpr int32_t frames = 1800; // 60 s at 30 Hz
#endif
    const FightRun one = Run(1, frames);
    EXPECT_GT(one.withTarget, 0);
    EXPECT_GT(one.moved, 0);
    EXPECT_GT(one.engaged, 0);
    EXPECT_GT(one.fired, 0);
    RecordProperty("fired", one.fired);
    RecordProperty("damaged", one.damaged);
    for (int32_t workers : {2, 4, 8})
    {
        SCOPED_TRACE(workers);
        const FightRun other = Run(workers, frames);
        EXPECT_EQ(other.hash, one.hash);
    }
}

// The simulation reads no wall clock: one that jumps at random changes nothing, whatever the workers.
TEST_F(FurballDeterminismTest, AJumpingWallClockGivesTheSameFinalStateHash)
{
#if defined(TW_SANITIZE) || defined(TW_TSAN)
    constexpr int32_t frames = 90;
#else
    constexpr int32_t frames = 600; // 20 s at 30 Hz
#endif
    const FightRun steady = Run(1, frames);
    for (int32_t workers : {1, 4})
    {
        SCOPED_TRACE(workers);
        const FightRun jumping = Run(workers, frames, true);
        EXPECT_EQ(jumping.hash, steady.hash);
    }
    // The hook is gone again: the real clock runs forwards.
    const uint64_t before = crTime_GetTicks();
    EXPECT_GE(crTime_GetTicks(), before);
}
} // namespace
