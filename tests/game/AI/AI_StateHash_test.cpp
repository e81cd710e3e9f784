// The final-state hash, and eight against eight complex AI fighters run through the real entity
// update: the same hash whatever the number of workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "AI/AI_Knowledge.h"
#include "AI/AI_Objective.h"
#include "AI/AI_PhysicsRecord.h"
#include "AI/AI_StateHash.h"
#include "AI/AI_TokenSystem.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI_FightingLinesTestSupport.h"
#include "Core/CO_TimeManager.h"
#include "AI_PilotArchiveTestSupport.h"
#include "Job/JOB_TestSupport.h"
#include "Metagame/ME_InGameFocusObject.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
// Adds nothing to the entity fixture; it gives the hash tests a suite name of their own.
class StateHashTest : public EntityManagerTest
{
};

// Changes one field of the second entity at a time and puts it back before touching the next, so
// an inequality can only come from the field just changed. Working on the second entity also shows
// that the hash reads past the first.
TEST_F(StateHashTest, EachHashedFieldChangesTheHashAndOtherFieldsDoNot)
{
    Add({aiEntityType_Building, 100.0f, true, maVector3D(1.0f, 2.0f, 3.0f)});
    Add({aiEntityType_Building, 50.0f, true, maVector3D(4.0f, 5.0f, 6.0f)});
    aiEntityManager& manager = Build();
    const uint64_t base = aiStateHash_Compute(manager);
    // Computing twice without a change must agree, otherwise the inequalities below would prove
    // nothing.
    EXPECT_EQ(aiStateHash_Compute(manager), base);

    aiEntity& second = *m_entities[1];
    second.currentHealth = 49.0f;
    EXPECT_NE(aiStateHash_Compute(manager), base);
    second.currentHealth = 50.0f;
    second.m_stateFlags |= aiEntityFlag_Dying;
    EXPECT_NE(aiStateHash_Compute(manager), base);
    // Writes zero instead of clearing the one bit, which relies on the entity having been built
    // without flags; the comparison with base after the position is restored would fail if it had
    // any.
    second.m_stateFlags = 0;
    second.SetPosition(maVector3D(4.0f, 5.0f, 6.5f), false);
    EXPECT_NE(aiStateHash_Compute(manager), base);
    second.SetPosition(maVector3D(4.0f, 5.0f, 6.0f), false);
    EXPECT_EQ(aiStateHash_Compute(manager), base);
    // A name is not part of the state.
    second.SetName("renamed");
    EXPECT_EQ(aiStateHash_Compute(manager), base);
}

// The outcome of one battle. The counts show that something happened, since equal hashes of an
// idle world would prove little. A run whose world could not be built keeps all zeros.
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
        // The fixture's world goes first and the time manager after it, the reverse of SetUp.
        FightingLinesTest::TearDown();
        coTimeManager::DestroyInstance();
    }

    // Plays a whole battle from build to clean-up, so that runs with different worker counts start
    // from the same set-up. The literal 16 in the loops is two sides of the 8 passed to
    // BuildFightingLines.
    FightRun Run(int32_t workers, int32_t frames)
    {
        FightRun run;
        // Declared first so that the workers outlive the game object, which is destroyed at the
        // end of the inner block.
        jobTestSystem jobs(workers);
        aiEntityManager* built = BuildFightingLines(8, 80.0f, 1500.0f, 1);
        if (built == nullptr)
            return run;
        aiEntityManager& manager = *built;
        {
            meInGameFocusObject game;
            game.FinaliseGodBatch();
            // One latch per aircraft: firing in fifty frames still counts as one aircraft.
            std::vector<bool> fired(16, false);
            for (int frame = 0; frame < frames; ++frame)
            {
                game.SimulationStep(1.0f / 30.0f);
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
        // Taken after the game object has gone, and before EndFightingLines, after which the
        // entities must not be read.
        run.hash = aiStateHash_Compute(manager);
        for (int32_t i = 0; i < 16; ++i)
        {
            const aiEntity* entity = manager.GetEntity(i);
            const aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(*entity);
            if (knowledge != nullptr && knowledge->hostileTarget.targetId != -1)
                ++run.withTarget;
            const auto* logic = static_cast<const aiLogicComplex*>(entity->GetLogicData());
            // The objective kind alone is not enough: an attack objective with engagedTarget at -1
            // has nobody engaged.
            if (logic->objective.head.m_update == aiObjectiveKind_AttackTarget &&
                logic->objective.attack.engagedTarget != -1)
                ++run.engaged;
            if (entity->currentHealth < 100.0f)
                ++run.damaged;
            const maVector3D at = entity->GetPosition();
            // Height is left out, so an aircraft that differs in y alone does not count as moved.
            if (at.x != entity->position.x || at.z != entity->position.z)
                ++run.moved;
        }
        EndFightingLines();
        return run;
    }
};

TEST_F(FurballDeterminismTest, OneTwoAndEightWorkersGiveTheSameFinalStateHash)
{
#if defined(TW_SANITIZE) || defined(TW_TSAN)
    constexpr int32_t frames = 150; // 5 s: the sanitizers run many times slower
#else
    constexpr int32_t frames = 1800; // 60 s at 30 Hz
#endif
    // The single-worker run is the reference: it must show targets, movement, engagement and
    // gunfire before its hash is worth comparing. Damage is recorded but not required.
    const FightRun one = Run(1, frames);
    EXPECT_GT(one.withTarget, 0);
    EXPECT_GT(one.moved, 0);
    EXPECT_GT(one.engaged, 0);
    EXPECT_GT(one.fired, 0);
    RecordProperty("fired", one.fired);
    RecordProperty("damaged", one.damaged);
    for (int32_t workers : {2, 8})
    {
        SCOPED_TRACE(workers);
        const FightRun other = Run(workers, frames);
        // Both runs are compared with the reference, so two and eight workers must agree with each
        // other too.
        EXPECT_EQ(other.hash, one.hash);
    }
}
} // namespace
