/*
 * Checks how an entity's knowledge record takes in messages, ages its threats and keeps its
 * targets and heights current. Messages wait in an incoming queue; an update merges them by
 * priority into the record's own queue and empties the incoming one, and the record reacts to some
 * of them only on its next update. Most tests call the knowledge functions on records built here
 * by hand, while the final fixture sends messages through the messaging functions to a live
 * entity. A message type of 0 marks an empty slot and an id of -1 marks no threat or target.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AI/Decisions/AI_Knowledge.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI_EntityManagerTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// Sender and value1 are the parts the tests vary: the sender shows which message ended up in a
// slot, and a different value1 makes two messages of one type distinct.
aiEntityMessage Message(int32_t type, int32_t sender, float value1 = 10.0f)
{
    aiEntityMessage message = aiEntityMessage::MakeMessage(type, sender, maVector3D(1.0f, 2.0f, 3.0f), false);
    message.value1 = value1;
    return message;
}

// Fills the slots from the front and leaves the rest at type 0. It does not check the length, so a
// list must not hold more messages than the queue's four slots.
aiEntityMessageQueue Queue(std::initializer_list<aiEntityMessage> messages)
{
    aiEntityMessageQueue queue = {};
    int32_t i = 0;
    for (const aiEntityMessage& message : messages)
        queue.slots[i++] = message;
    return queue;
}

aiKnowledgeComplex Fresh(float y = 0.0f)
{
    aiKnowledgeComplex record;
    aiKnowledge_InitialiseAt(record, y);
    return record;
}

aiAvoidanceData Ground(float height, float above)
{
    aiAvoidanceData avoidance;
    aiAvoidanceData_Reset(avoidance, height);
    // Set after the reset, which takes only the ground height, so that the test's own value
    // stands.
    avoidance.heightAboveGround = above;
    return avoidance;
}
} // namespace

TEST(aiKnowledge, InitialiseSetsTheStartValues)
{
    aiKnowledgeComplex record;
    // Fills the record with a non-zero pattern, so a field that the initialiser forgot cannot pass
    // as a zero by luck.
    std::memset(&record, 0x5A, sizeof(record));
    aiKnowledge_InitialiseAt(record, 250.0f);
    for (const aiEntityMessage& message : record.messages.slots)
        EXPECT_EQ(message.type, 0);
    for (const aiAttackerRecord& threat : record.threats)
    {
        EXPECT_EQ(threat.id, -1);
        EXPECT_EQ(threat.value, 0.0f);
    }
    EXPECT_EQ(record.hostileTarget.targetId, -1);
    EXPECT_EQ(record.friendlyTarget.targetId, -1);
    for (const aiPrioritySlot& slot : record.prioritySlots)
    {
        EXPECT_EQ(slot.priorityIndex, -1);
        EXPECT_EQ(slot.slotState, aiPrioritySlotState_Possible);
        EXPECT_EQ(slot.strategicValue, 2);
    }
    EXPECT_EQ(record.groundHeight, 0.0f);
    EXPECT_EQ(record.altitudeAboveGround, 250.0f);
    EXPECT_EQ(record.m_id0, -1);
    EXPECT_EQ(record.m_vector1[0], 0.0f);
    EXPECT_EQ(record.m_vector1[1], 1.0f);
    EXPECT_EQ(record.knowledgeFlags, 0u);
    EXPECT_EQ(record.conedTargetCount, 0);
    EXPECT_EQ(record.countdown, 0.0f);
}

// Types 2, 3, 6, 7, 9 and 30 rank alike as orders and come first, then 4, 5 and 1. Equal ranks
// keep their incoming order, and empty slots move to the back.
TEST(aiKnowledge, MergeOrdersByPriorityAndKeepsEqualOnesInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> incoming;
        std::vector<int32_t> types;   // expected types in slot order
        std::vector<int32_t> senders; // expected senders (sender = incoming position)
    };
    const Case cases[] = {
        {"1, 4, 2", {1, 4, 2, 0}, {2, 4, 1, 0}, {2, 1, 0, 0}},
        {"equal orders", {6, 7, 0, 0}, {6, 7, 0, 0}, {0, 1, 0, 0}},
        {"all kinds", {1, 5, 4, 3}, {3, 4, 5, 1}, {3, 2, 1, 0}},
        {"gap first", {0, 0, 1, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}},
        {"full of orders", {9, 2, 30, 3}, {9, 2, 30, 3}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        aiEntityMessageQueue incoming = {};
        for (int32_t i = 0; i < 4; ++i)
            if (c.incoming[i] != 0)
                incoming.slots[i] = Message(c.incoming[i], i);
        aiEntityMessageQueue merged = {};
        aiKnowledge_MergeMessages(merged, incoming);
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(merged.slots[i].type, c.types[i]) << c.name << " slot " << i;
            // An empty slot has no meaningful sender, so the zeros that fill up the senders column
            // are not compared.
            if (c.types[i] != 0)
            {
                EXPECT_EQ(merged.slots[i].senderId, c.senders[i]) << c.name << " slot " << i;
            }
        }
    }
    EXPECT_FLOAT_EQ(aiKnowledge_MessagePriority(0), 0.0f);
    EXPECT_FLOAT_EQ(aiKnowledge_MessagePriority(31), 1.0f);
    // Type 31 still has the full rank of an order, while 32 falls to the rank of an empty slot.
    EXPECT_FLOAT_EQ(aiKnowledge_MessagePriority(32), 0.0f);
}

TEST(aiKnowledge, ThreatsAgeUnlessNegativeAndAFirstTypeOneMessageRefreshesOne)
{
    aiAttackerRecord threats[aiKnowledge_ThreatCount] = {{7, 1.0f}, {8, -1.0f}, {-1, 5.0f}, {9, 2.0f}};
    // With a step of 0.5, threat 7 goes from 1.0 to 1.5. The one at -1.0 is held because its value
    // is negative, the one at 5.0 because its id is -1. Threat 9 sent the message and is set to 0.
    aiKnowledge_AgeThreats(threats, Queue({Message(1, 9)}), 0.5f);
    EXPECT_FLOAT_EQ(threats[0].value, 1.5f);
    EXPECT_FLOAT_EQ(threats[1].value, -1.0f);
    EXPECT_FLOAT_EQ(threats[2].value, 5.0f);
    EXPECT_FLOAT_EQ(threats[3].value, 0.0f);
    // Only the first message counts.
    aiKnowledge_AgeThreats(threats, Queue({Message(2, 1), Message(1, 7)}), 0.5f);
    EXPECT_FLOAT_EQ(threats[0].value, 2.0f);
    // The refresh also reaches a threat that is not aged.
    aiKnowledge_AgeThreats(threats, Queue({Message(1, 8)}), 0.5f);
    EXPECT_FLOAT_EQ(threats[1].value, 0.0f);

    EXPECT_EQ(aiKnowledge_NewestThreat(threats), 8); // ages 2.5, 0 and 1
    EXPECT_TRUE(aiKnowledge_ThreatenedWithin(threats, 0.1f));
    aiAttackerRecord old[aiKnowledge_ThreatCount] = {{-1, 0.0f}, {3, 40.0f}, {4, -2.0f}, {-1, 0.0f}};
    // The lowest value wins, even a negative one: -2 comes before 40.
    EXPECT_EQ(aiKnowledge_NewestThreat(old), 4);
    // A negative value does not count as a recent threat, so -2 is passed over and 40 is too old
    // for 30. With 40.5 below, threat 3 is the one that counts.
    EXPECT_FALSE(aiKnowledge_ThreatenedWithin(old, 30.0f));
    EXPECT_TRUE(aiKnowledge_ThreatenedWithin(old, 40.5f));
    aiAttackerRecord none[aiKnowledge_ThreatCount] = {{-1, 0.0f}, {-1, 0.0f}, {-1, 0.0f}, {-1, 0.0f}};
    EXPECT_EQ(aiKnowledge_NewestThreat(none), -1);
    EXPECT_FALSE(aiKnowledge_ThreatenedWithin(none, 100.0f));
}

TEST(aiKnowledge, ForgetTargetsActsOnTheUpdateAfterItsMerge)
{
    aiKnowledgeComplex record = Fresh();
    record.hostileTarget.targetId = 4;
    record.friendlyTarget.targetId = 6;
    const aiAvoidanceData ground = Ground(0.0f, 100.0f);
    aiEntityMessageQueue incoming = Queue({Message(aiEntityMessageType_ForgetTargets, 2)});

    // The first update only moves the order into the record, so both targets survive it.
    aiKnowledge_UpdateComplex(ground, incoming, record, 0.1f);
    EXPECT_EQ(record.messages.slots[0].type, aiEntityMessageType_ForgetTargets);
    EXPECT_EQ(record.hostileTarget.targetId, 4);
    EXPECT_EQ(record.friendlyTarget.targetId, 6);
    EXPECT_EQ(incoming.slots[0].type, 0);

    // Now the held order takes effect. It is used up in the same update: the record's queue is
    // emptied before the incoming one, empty by now, is merged, so the order does not act again.
    aiKnowledge_UpdateComplex(ground, incoming, record, 0.1f);
    EXPECT_EQ(record.hostileTarget.targetId, -1);
    EXPECT_EQ(record.friendlyTarget.targetId, -1);
    EXPECT_EQ(record.messages.slots[0].type, 0);
}

TEST(aiKnowledge, UpdateRunsTheCountdownCopiesHeightsAndFreshensSetTargets)
{
    aiKnowledgeComplex record = Fresh();
    record.countdown = 0.25f;
    record.hostileTarget.targetId = 3;
    record.hostileTarget.m_staleness = 4.0f;
    record.friendlyTarget.m_staleness = 4.0f;
    record.threats[0] = {5, 1.0f};
    aiEntityMessageQueue incoming = {};

    aiKnowledge_UpdateComplex(Ground(12.0f, 88.0f), incoming, record, 0.2f);
    // 0.25 - 0.2 leaves 0.05. The second update would reach -0.15, but the countdown stops at 0.
    EXPECT_FLOAT_EQ(record.countdown, 0.05f);
    EXPECT_FLOAT_EQ(record.threats[0].value, 1.2f);
    EXPECT_EQ(record.groundHeight, 12.0f);
    EXPECT_EQ(record.altitudeAboveGround, 88.0f);
    // A target that is set has its staleness put back to 0 by each update; without a target the
    // old figure stays as it is.
    EXPECT_EQ(record.hostileTarget.m_staleness, 0.0f);
    EXPECT_EQ(record.friendlyTarget.m_staleness, 4.0f); // no friendly target set

    aiKnowledge_UpdateComplex(Ground(12.0f, 88.0f), incoming, record, 0.2f);
    EXPECT_EQ(record.countdown, 0.0f);
}

// The player's record ages threats and merges messages, the simple record only ages, and an entity
// with nothing but a message queue only merges.
TEST(aiKnowledge, OtherClassesAgeOrMergeAsTheirKindAsks)
{
    aiKnowledgeSimple player = {};
    player.threats[0] = {2, 1.0f};
    aiEntityMessageQueue incoming = Queue({Message(1, 9), Message(4, 9)});
    aiKnowledge_UpdatePlayer(player, incoming, 1.0f);
    EXPECT_FLOAT_EQ(player.threats[0].value, 2.0f);
    EXPECT_EQ(player.messages.slots[0].type, 4);
    EXPECT_EQ(incoming.slots[0].type, 0);

    aiKnowledgeSimple simple = {};
    simple.threats[0] = {2, 1.0f};
    aiKnowledge_UpdateSimple(simple, 1.0f);
    EXPECT_FLOAT_EQ(simple.threats[0].value, 2.0f);

    aiEntityMessageQueue messages = {};
    incoming = Queue({Message(5, 1), Message(2, 1)});
    aiKnowledge_UpdateMessages(messages, incoming);
    EXPECT_EQ(messages.slots[0].type, 2);
    EXPECT_EQ(messages.slots[1].type, 5);
    EXPECT_EQ(incoming.slots[1].type, 0);
}

TEST(aiKnowledge, KernelRoutineUpdatesWithTheFrameStep)
{
    aiFlightPhysics physics = {};
    aiAvoidanceData avoidance = Ground(3.0f, 40.0f);
    aiEntityMessageQueue incoming = Queue({Message(2, 1)});
    aiKnowledgeComplex record = Fresh();
    record.threats[1] = {6, 0.0f};
    uint32_t constants[64] = {};
    const float step = 0.5f;
    // The constants are 32-bit words, so the time step goes in as the raw bits of a float;
    // assigning it would convert 0.5 to the integer 0.
    std::memcpy(&constants[aiFlightConstant_TimeStep], &step, sizeof(step));
    // The pointers must stand in this order: physics, avoidance, incoming messages, knowledge
    // record.
    const aiKernelEntityCall call = {{&physics, &avoidance, &incoming, &record}, 0, constants};
    aiKnowledge_KernelRoutine(call);
    EXPECT_FLOAT_EQ(record.threats[1].value, 0.5f);
    EXPECT_EQ(record.messages.slots[0].type, 2);
    EXPECT_EQ(record.altitudeAboveGround, 40.0f);
}

// Messages sent to a live complex aircraft reach its knowledge in priority order.
class aiKnowledgeEntityTest : public EntityManagerTest
{
protected:
    // The base set-up comes first, and the aircraft has to be added before Build. It becomes
    // entity 0, to which the test sends its messages.
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        Add({aiEntityType_ComplexAIAircraft});
        Build();
    }
    // Looks the queue up again on each call instead of keeping a pointer.
    aiEntityMessageQueue* Incoming() { return aiMessagingRights_GetMessageQueue(*m_manager->GetEntity(0)); }

    // As a member it is constructed before SetUp runs, so it is in place when the entities are
    // built.
    twScopedEnvironment m_environment{{"tests"}};
};

TEST_F(aiKnowledgeEntityTest, OnePendingTypeOneAndAFifthMessageIsRefused)
{
    ASSERT_NE(Incoming(), nullptr);
    EXPECT_TRUE(aiMessagingRights_TrySendMessage(0, Message(1, 3)));
    EXPECT_TRUE(aiMessagingRights_TrySendMessage(0, Message(4, 3)));
    // A second type 1 is the pending one, whatever it says.
    EXPECT_TRUE(aiMessagingRights_TrySendMessage(0, Message(1, 8, 99.0f)));
    EXPECT_TRUE(aiMessagingRights_TrySendMessage(0, Message(2, 3)));
    // The repeated type 1 was accepted but took no slot: types 1, 4 and 2 fill the first three and
    // the last is still free.
    EXPECT_EQ(Incoming()->slots[3].type, 0);
    // Orders that differ in one value are two messages.
    EXPECT_TRUE(aiMessagingRights_TrySendMessage(0, Message(6, 3, 1.0f)));
    twLogCapture log;
    // The refusal shows two things: the queue holds four messages, and this one was not taken for
    // the waiting type 6, since a repeat would have been accepted.
    EXPECT_FALSE(aiMessagingRights_TrySendMessage(0, Message(6, 3, 2.0f)));
    const std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_NE(lines[0].find("Can't send message to entity 0(0) - it has too many messages queued"), std::string::npos);
    EXPECT_NE(lines[2].find("(Type 1 eID 3 oID -1 off[1.000,2.000,3.000])"), std::string::npos);

    aiKnowledgeComplex record = Fresh();
    aiKnowledge_UpdateComplex(Ground(0.0f, 10.0f), *Incoming(), record, 0.1f);
    // The arrival order was 1, 4, 2, 6. The orders 2 and 6 move to the front in the order they
    // came, followed by 4 and then 1.
    const int32_t expected[4] = {2, 6, 4, 1};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(record.messages.slots[i].type, expected[i]) << i;
    // Sender 3, not 8: the pending type 1 was kept as it was and the later one did not overwrite
    // it.
    EXPECT_EQ(record.messages.slots[3].senderId, 3);
    for (const aiEntityMessage& slot : Incoming()->slots)
        EXPECT_EQ(slot.type, 0);
    // The update emptied the incoming queue, so there is room again and no type 1 is pending.
    EXPECT_TRUE(aiMessagingRights_TrySendMessage(0, Message(1, 8)));
}
