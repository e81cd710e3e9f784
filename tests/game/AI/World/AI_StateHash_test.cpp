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
