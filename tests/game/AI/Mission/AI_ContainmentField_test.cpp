/*
 * Checks which priority slots a containment field rewrites when its status changes. The fixture
 * marks one slot of each aircraft with known values and gives the field a mixed member list; a
 * test then changes the status and reads from the slots whether they were rewritten or left alone.
 */
#include <gtest/gtest.h>

#include "AI/Mission/AI_ContainmentField.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI_EntityManagerTestSupport.h"

namespace
{
// Entities 0-3: complex AI aircraft (2 dead), 4: a building.
class ContainmentFieldTest : public EntityManagerTest
{
protected:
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
        // One live aircraft, one dead one, the building and an id no entity has. Aircraft 1 and 3
        // are left out, so 1 can serve as the control.
        for (uint32_t member : {0u, 2u, 4u, 99u})
            field.Members.push_back(member);
        for (int i = 0; i < 4; ++i)
            Mark(i);
    }

    // Used for entities 0 to 3 only. It returns a reference, so Mark writes into the entity's own
    // knowledge.
    aiPrioritySlot& Slot(int32_t entity)
    {
        return aiKnowledge_GetComplex(*m_entities[size_t(entity)])->prioritySlots[3];
    }
    void Mark(int32_t entity)
    {
        aiPrioritySlot& slot = Slot(entity);
        slot.priorityIndex = 7;
        slot.slotState = 0;
        slot.strategicValue = 5;
    }
    // The marked values 7, 0, 5 differ from the cleared -1, 1, 2 in each field, so a partly
    // written slot passes neither check.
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
    field.SetStatus(aiPlacementStatus_Inactive);
    EXPECT_TRUE(IsCleared(Slot(0)));
    EXPECT_TRUE(IsCleared(Slot(2)));
    EXPECT_TRUE(IsMarked(Slot(1)));
}

TEST_F(ContainmentFieldTest, TheSameStatusTwiceDoesNothingAndAnInvalidStatusChangesNoSlot)
{
    field.SetStatus(aiPlacementStatus_Active);
    // Marked again after the first activation, so a second rewrite would show.
    Mark(0);
    field.SetStatus(aiPlacementStatus_Active);
    EXPECT_TRUE(IsMarked(Slot(0)));
    field.SetStatus(aiPlacementStatus(2));
    EXPECT_EQ(field.GetStatus(), aiPlacementStatus(2));
    EXPECT_TRUE(IsMarked(Slot(0)));
    // Preparing an active field applies the activation again.
    field.m_status = aiPlacementStatus_Active;
    // The status was written straight to the field, bypassing SetStatus, so the clearing can only
    // come from this call.
    field.PrepareObject();
    EXPECT_TRUE(IsCleared(Slot(0)));
}

TEST_F(ContainmentFieldTest, TheScriptFunctionReportsAMissingField)
{
    EXPECT_FALSE(aiContainmentField_SetActive(12345, 1));
}
} // namespace
