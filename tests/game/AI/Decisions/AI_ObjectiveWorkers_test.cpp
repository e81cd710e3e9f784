// Complex AI aircraft of two sides think through the real entity update (knowledge, priorities,
// objectives, plan and the main-thread answers) for some frames: the thinking records must come
// out the same whatever the number of workers.
#include <gtest/gtest.h>

#include <vector>

#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI_FightingLinesTestSupport.h"
#include "Job/JOB_TestSupport.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/VerennaProxy/VN_PipePool.h"

namespace
{
// The byte vectors are copies, so they outlive the entity manager that each run tears down and can
// be compared between runs.
struct ThinkRun
{
    std::vector<uint8_t> logic;
    std::vector<uint8_t> knowledge;
    std::vector<uint8_t> tokens;
    int32_t engaged = 0;
    int32_t withTarget = 0;
};

// Copies count times stride raw bytes, so padding and unused fields take part in the comparison
// too. The result goes through a parameter because ASSERT_NE needs a function that returns void;
// when it fails, the output stays as it was.
void AppendBlock(const aiEntityComponents& table, int32_t component, std::vector<uint8_t>& out)
{
    const aiEntityComponentBlock& block = table.GetBlock(component);
    ASSERT_NE(block.store, nullptr) << component;
    const uint8_t* data = block.store->GetData();
    out.insert(out.end(), data, data + size_t(block.store->GetCount()) * block.store->GetStride());
}

class ThinkingWorkersTest : public FightingLinesTest
{
protected:
    // Builds a new battle for each worker count, steps it, and copies the records before
    // EndFightingLines. An early return leaves the vectors empty, which the caller checks on its
    // reference run.
    ThinkRun Run(int32_t workers)
    {
        ThinkRun run;
        jobTestSystem jobs(workers);
        // Half of them hunt whatever hostile they find; the others hold by default.
        aiEntityManager* built = BuildFightingLines(6, 60.0f, 800.0f, 2);
        const aiEntityComponents* table = built != nullptr ? built->GetComponents(aiEntityType_ComplexAIAircraft) : nullptr;
        EXPECT_NE(table, nullptr);
        if (table == nullptr)
            return run;
        aiEntityManager& manager = *built;
        {
            // The game object lives in its own block, so it is destroyed before the component
            // blocks are read.
            meInGameFocusObject game;
            game.FinaliseGodBatch();
            for (int frame = 0; frame < 20; ++frame)
                game.SimulationStep(1.0f / 30.0f);
        }
        AppendBlock(*table, aiEntityComponentType_Logic, run.logic);
        AppendBlock(*table, aiEntityComponentType_Knowledge, run.knowledge);
        AppendBlock(*table, aiEntityComponentType_Tokens, run.tokens);
        for (int32_t i = 0; i < 12; ++i)
        {
            const aiEntity* entity = manager.GetEntity(i);
            const auto* logic = static_cast<const aiLogicComplex*>(entity->GetLogicData());
            const aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(*entity);
            // The objective kinds share storage behind a common head, so the attack fields mean
            // something only once the kind has been checked.
            if (logic->objective.head.m_update == aiObjectiveKind_AttackTarget &&
                logic->objective.attack.engagedTarget != -1)
                ++run.engaged;
            if (knowledge != nullptr && knowledge->hostileTarget.targetId != -1)
                ++run.withTarget;
        }
        EndFightingLines();
        return run;
    }
};

TEST_F(ThinkingWorkersTest, OneTwoAndEightWorkersEndInByteEqualLogicKnowledgeAndTokens)
{
    // The single-worker run is the reference. The checks on it keep two empty or idle runs from
    // passing as equal.
    const ThinkRun one = Run(1);
    ASSERT_FALSE(one.logic.empty());
    // The searches found the other side, and the hunters engaged.
    EXPECT_GT(one.withTarget, 0);
    EXPECT_GT(one.engaged, 0);
    for (int32_t workers : {2, 8})
    {
        SCOPED_TRACE(workers);
        const ThinkRun other = Run(workers);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole byte blocks.
        EXPECT_TRUE(other.logic == one.logic);
        EXPECT_TRUE(other.knowledge == one.knowledge);
        EXPECT_TRUE(other.tokens == one.tokens);
    }
}
} // namespace
