/*
 * Checks that changing a containment field's status rewrites the priority slots of its members,
 * and that box searches and targeting requests write the target records of the asking entity. Both
 * fixtures fill and build the entity manager first and reach into complex knowledge records
 * afterwards. The field tests plant marker values in the slots and look at which ones were
 * overwritten; the target tests send a request and read entity 0's hostile and friendly records.
 */
#include <gtest/gtest.h>

#include "AI/AI_ContainmentField.h"
#include "AI/AI_Knowledge.h"
#include "AI/AI_Query.h"
#include "AI_EntityManagerTestSupport.h"

namespace
{
// Entities 0-3: complex AI aircraft (2 dead), 4: a building.
class ContainmentFieldTest : public EntityManagerTest
{
protected:
    // The members cover a living aircraft (0), a dead one (2), a building (4) and an index with no
    // entity (99), which the field has to pass over. Entity 1 is left out as a control. Marking
    // comes last, so nothing done while building can disturb the marks.
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        for (int i = 0; i < 4; ++i)
            Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(float(i) * 10.0f, 500.0f, 0.0f)});
        Add({aiEntityType_Building});
        Build();
        m_entities[2]->m_stateFlags |= aiEntityFlag_Dead;
        field.m_placementID = 520;
        field.Priority = 777; // names no priority record
        for (uint32_t member : {0u, 2u, 4u, 99u})
            field.Members.push_back(member);
        for (int i = 0; i < 4; ++i)
            Mark(i);
    }

    aiPrioritySlot& Slot(int32_t entity)
    {
        // The record is dereferenced without a check, so the entity has to be one of the four
        // aircraft.
        return aiKnowledge_GetComplex(*m_entities[size_t(entity)])->prioritySlots[3];
    }
    void Mark(int32_t entity)
    {
        // The three values all differ from those IsCleared expects (-1, 1, 2), so a slot that was
        // only partly rewritten passes neither check.
        aiPrioritySlot& slot = Slot(entity);
        slot.priorityIndex = 7;
        slot.slotState = 0;
        slot.strategicValue = 5;
    }
    static bool IsMarked(const aiPrioritySlot& slot)
    {
        return slot.priorityIndex == 7 && slot.slotState == 0 && slot.strategicValue == 5;
    }
    static bool IsCleared(const aiPrioritySlot& slot)
    {
        return slot.priorityIndex == -1 && slot.slotState == 1 && slot.strategicValue == 2;
    }

    aiContainmentField field;
};

TEST_F(ContainmentFieldTest, ActivationSkipsTheDeadAndDeactivationClearsEveryMember)
{
    field.SetStatus(aiPlacementStatus_Active);
    EXPECT_TRUE(IsCleared(Slot(0))); // no priority record: index -1, state 1, value 2
    EXPECT_TRUE(IsMarked(Slot(2)));  // dead: keeps its slot
    EXPECT_TRUE(IsMarked(Slot(1)));  // not a member
    // Deactivation does not look at the dead flag: slot 2 kept its mark through the activation and
    // loses it here.
    field.SetStatus(aiPlacementStatus_Inactive);
    EXPECT_TRUE(IsCleared(Slot(0)));
    EXPECT_TRUE(IsCleared(Slot(2)));
    EXPECT_TRUE(IsMarked(Slot(1)));
}

TEST_F(ContainmentFieldTest, TheSameStatusTwiceDoesNothingAndAnInvalidStatusChangesNoSlot)
{
    field.SetStatus(aiPlacementStatus_Active);
    // Marking again after the first activation makes a second one visible: had it been applied,
    // the slot would read as cleared.
    Mark(0);
    field.SetStatus(aiPlacementStatus_Active);
    EXPECT_TRUE(IsMarked(Slot(0)));
    // The invalid value is stored as it is, but neither the activation nor the deactivation work
    // runs for it.
    field.SetStatus(aiPlacementStatus(2));
    EXPECT_EQ(field.GetStatus(), aiPlacementStatus(2));
    EXPECT_TRUE(IsMarked(Slot(0)));
    // Preparing an active field applies the activation again.
    field.m_status = aiPlacementStatus_Active;
    // Writing m_status directly touched no slot, so slot 0 is still marked and the clearing can
    // come only from PrepareObject.
    field.PrepareObject();
    EXPECT_TRUE(IsCleared(Slot(0)));
}

TEST_F(ContainmentFieldTest, TheScriptFunctionReportsAMissingField)
{
    EXPECT_FALSE(aiContainmentField_SetActive(12345, 1));
}

// ---------------------------------------------------------------------------
// Box searches and targeting requests answered into the knowledge records.

class TargetAnswerTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        struct Placed
        {
            aiEntityType type;
            aiTeam team;
            float z;
        };
        // All stand at x 0 and height 500, so the distance to the asker is simply z.
        const Placed placed[] = {
            {aiEntityType_ComplexAIAircraft, aiTeam_Allies, 0.0f},   // 0 the asker
            {aiEntityType_ComplexAIAircraft, aiTeam_Axis, 100.0f},   // 1
            {aiEntityType_ComplexAIAircraft, aiTeam_Axis, 50.0f},    // 2 nearest hostile aircraft
            {aiEntityType_ComplexAIAircraft, aiTeam_Allies, 30.0f},  // 3 friendly
            {aiEntityType_Building, aiTeam_Axis, 10.0f},             // 4 nearest hostile of all
            {aiEntityType_ComplexAIAircraft, aiTeam_Axis, 5000.0f},  // 5 outside the box
        };
        for (const Placed& p : placed)
            Add({p.type, 100.0f, true, maVector3D(0.0f, 500.0f, p.z)})->team = p.team;
        Build().ActivateInitialEntities();
        // The fatal check keeps the test bodies from running with a null record.
        knowledge = aiKnowledge_GetComplex(*m_entities[0]);
        ASSERT_NE(knowledge, nullptr);
    }

    static aiBoxSearchRequest Search(int32_t entityTypes, int32_t mode)
    {
        // The box reaches 3000 to each side of (0, 500, 0), where the asker stands: heights run
        // from -2500 to 3500. Entity 5 at z 5000 falls outside.
        aiBoxSearchRequest request = {entityTypes, -1, aiBoxSearchRelation_Both, 0, mode, 1,
                                      {-3000.0f, -2500.0f, -3000.0f}, {3000.0f, 3500.0f, 3000.0f}};
        return request;
    }

    aiKnowledgeComplex* knowledge = nullptr;
};

TEST_F(TargetAnswerTest, BoxSearchWritesTheNearestHostileAndFriendlyThatPassTheMasks)
{
    struct Case
    {
        int32_t entityTypes;
        int32_t hostile;
    };
    // A mask of -1 has all bits set and lets the building at 10 win; the aircraft bit alone leaves
    // entity 2 at 50; no ship exists, so the last case finds nothing.
    const Case cases[] = {{-1, 4}, {1 << aiEntityType_ComplexAIAircraft, 2}, {1 << aiEntityType_Ship, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entityTypes);
        // Reset for each case, or a target left by the one before could pass for a fresh answer.
        knowledge->hostileTarget.targetId = -1;
        knowledge->friendlyTarget.targetId = -1;
        aiQuery_AnswerBoxSearch(Search(c.entityTypes, aiBoxSearchMode_Replace));
        EXPECT_EQ(knowledge->hostileTarget.targetId, c.hostile);
        if (c.hostile != -1)
        {
            EXPECT_FLOAT_EQ(knowledge->hostileTarget.sample[2], c.hostile == 4 ? 10.0f : 50.0f);
            EXPECT_EQ(knowledge->hostileTarget.claimant, -1);
            EXPECT_GT(knowledge->hostileTarget.targetHealth, 0.0f);
            EXPECT_EQ(knowledge->friendlyTarget.targetId, c.entityTypes == -1 || c.hostile == 2 ? 3 : -1);
        }
    }
}

TEST_F(TargetAnswerTest, FillEmptyKeepsALivingTargetAndReplacesADeadOne)
{
    aiQuery_AnswerBoxSearch(Search(1 << aiEntityType_ComplexAIAircraft, aiBoxSearchMode_Replace));
    ASSERT_EQ(knowledge->hostileTarget.targetId, 2);
    // The wider mask now admits the building, which is nearer than entity 2, so keeping 2 shows
    // that the mode and not the distance decides.
    aiBoxSearchRequest all = Search(-1, aiBoxSearchMode_FillEmpty);
    aiQuery_AnswerBoxSearch(all);
    EXPECT_EQ(knowledge->hostileTarget.targetId, 2);
    m_entities[2]->m_stateFlags |= aiEntityFlag_Dead;
    aiQuery_AnswerBoxSearch(all);
    EXPECT_EQ(knowledge->hostileTarget.targetId, 4);
}

TEST_F(TargetAnswerTest, TargetingWritesTheRecordOfTheTargetsSideAndForgetsMissingOnes)
{
    EXPECT_TRUE(aiQuery_AnswerTargeting({0, 3}));
    EXPECT_EQ(knowledge->friendlyTarget.targetId, 3);
    EXPECT_EQ(knowledge->hostileTarget.targetId, -1);
    EXPECT_TRUE(aiQuery_AnswerTargeting({0, 1}));
    EXPECT_EQ(knowledge->hostileTarget.targetId, 1);
    EXPECT_FLOAT_EQ(knowledge->hostileTarget.targetPosition[2], 100.0f);
    // No entity 77 exists. Planting its id in the record first shows that the request drops a
    // target that is gone, and still answers true.
    knowledge->hostileTarget.targetId = 77;
    EXPECT_TRUE(aiQuery_AnswerTargeting({0, 77}));
    EXPECT_EQ(knowledge->hostileTarget.targetId, -1);
    // An asker without a complex knowledge record, or none at all.
    EXPECT_FALSE(aiQuery_AnswerTargeting({4, 1}));
    EXPECT_FALSE(aiQuery_AnswerTargeting({-1, 1}));
}

TEST_F(TargetAnswerTest, ShortPayloadsAreIgnored)
{
    // One word is too short for a targeting request, which holds an asker and a target. The calls
    // still return true, but the records stay as they were.
    const int32_t word = 0;
    EXPECT_TRUE(aiQuery_AnswerCall(aiQueryProcedure_BoxSearch, &word, sizeof(word), nullptr, ivResult_None));
    EXPECT_TRUE(aiQuery_AnswerCall(aiQueryProcedure_Targeting, &word, sizeof(word), nullptr, ivResult_None));
    EXPECT_TRUE(aiQuery_AnswerCall(aiQueryProcedure_Targeting, nullptr, 0, nullptr, ivResult_None));
    EXPECT_EQ(knowledge->hostileTarget.targetId, -1);
}
} // namespace
