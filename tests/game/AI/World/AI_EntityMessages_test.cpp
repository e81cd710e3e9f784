/*
 * Checks how entity messages are built, compared and queued, and how they reach an entity.
 * MakeMessage fills a message, IsEqual decides whether a queue already holds it, and
 * aiEntityMessageQueue_Post stores it in the first empty of four slots, where type 0 marks an
 * empty one. The aiMessagingRights functions find the receiver's queue from an id or entity and
 * post there, logging when the queue is full.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AI/World/AI_EntityMessages.h"
#include "AI_EntityManagerTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// The fixed offset 1, 2, 3 reappears in the log lines expected by the full queue test.
aiEntityMessage Message(int32_t type, int32_t sender, bool flag = false)
{
    return aiEntityMessage::MakeMessage(type, sender, maVector3D(1.0f, 2.0f, 3.0f), flag);
}
} // namespace

TEST(aiEntityMessage, MakeMessageFillsTheDefaults)
{
    const aiEntityMessage message = aiEntityMessage::MakeMessage(7, 12, maVector3D(1.5f, -2.0f, 4.0f), true);
    EXPECT_EQ(message.type, 7);
    EXPECT_EQ(message.senderId, 12);
    EXPECT_EQ(message.otherId, -1);
    EXPECT_EQ(message.offset[0], 1.5f);
    EXPECT_EQ(message.offset[1], -2.0f);
    EXPECT_EQ(message.offset[2], 4.0f);
    EXPECT_EQ(message.value0, -1.0f);
    EXPECT_EQ(message.value1, 10.0f);
    EXPECT_EQ(message.value2, 50.0f);
    EXPECT_EQ(message.integer0, 0);
    EXPECT_EQ(message.integer1, 0);
    EXPECT_TRUE(message.flag);
}

// Each case changes one field of a queued type-2 message; only type 1 ignores the difference.
TEST(aiEntityMessage, EqualityComparesEveryFieldExceptForTypeOne)
{
    struct Case
    {
        const char* name;
        void (*change)(aiEntityMessage&);
        bool equalAsType2;
    };
    // Captureless lambdas, so they convert to the plain function pointer in Case. The offset case
    // moves z from 3 to 3.0001, which shows that floats are compared without a tolerance.
    const Case cases[] = {
        {"nothing", [](aiEntityMessage&) {}, true},
        {"sender", [](aiEntityMessage& m) { m.senderId = 99; }, false},
        {"other", [](aiEntityMessage& m) { m.otherId = 4; }, false},
        {"offset z", [](aiEntityMessage& m) { m.offset[2] = 3.0001f; }, false},
        {"value 0", [](aiEntityMessage& m) { m.value0 = 0.0f; }, false},
        {"value 2", [](aiEntityMessage& m) { m.value2 = 49.0f; }, false},
        {"integer 1", [](aiEntityMessage& m) { m.integer1 = 1; }, false},
        {"flag", [](aiEntityMessage& m) { m.flag = true; }, false},
    };
    for (const Case& c : cases)
    {
        for (int32_t type : {1, 2})
        {
            aiEntityMessage a = Message(type, 5);
            aiEntityMessage b = a;
            c.change(b);
            EXPECT_EQ(a.IsEqual(b), type == 1 || c.equalAsType2) << c.name << " type " << type;
        }
    }
    // The exception for type 1 needs both messages to be of type 1.
    EXPECT_FALSE(Message(1, 5).IsEqual(Message(2, 5)));
}

TEST(aiEntityMessageQueue, PostFillsSlotsSkipsDuplicatesAndRefusesAFifth)
{
    aiEntityMessageQueue queue = {};
    // Types start at 2, since 0 means an empty slot and type 1 has its own equality rule.
    for (int32_t type = 2; type < 6; ++type)
        EXPECT_TRUE(aiEntityMessageQueue_Post(&queue, Message(type, 1)));
    const aiEntityMessageQueue full = queue;
    // A duplicate counts as delivered even when the queue is full, so this returns true, while the
    // new type 6 is refused. Neither may change a byte of the queue.
    EXPECT_TRUE(aiEntityMessageQueue_Post(&queue, Message(3, 1)));
    EXPECT_FALSE(aiEntityMessageQueue_Post(&queue, Message(6, 1)));
    EXPECT_EQ(std::memcmp(&queue, &full, sizeof(queue)), 0);

    // A duplicate behind an empty slot is not seen: it is queued again.
    aiEntityMessageQueue gap = {};
    // The scan stops at empty slot 0 and never reaches the equal message in slot 1, so queues are
    // expected to fill from the front without gaps.
    gap.slots[1] = Message(2, 1);
    EXPECT_TRUE(aiEntityMessageQueue_Post(&gap, Message(2, 1)));
    EXPECT_EQ(gap.slots[0].type, 2);
}

// A mission with a receiver (a complex AI aircraft, which has a Messages component) and an
// entity of a type without one.
class aiEntityMessagesTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, as Add and Build work on the fixture it prepares. The
        // receiver becomes entity 0 and the one without a queue entity 1.
        EntityManagerTest::SetUp();
        Add({aiEntityType_ComplexAIAircraft});
        Add({aiEntityType_SimpleAIAircraft});
        Build();
    }

    aiEntityMessageQueue* Queue() { return aiMessagingRights_GetMessageQueue(*m_manager->GetEntity(0)); }

    twScopedEnvironment m_environment{{"tests"}};
};

TEST_F(aiEntityMessagesTest, FullQueueDropsTheFifthWithOneWarningAndTheDump)
{
    ASSERT_NE(Queue(), nullptr);
    for (int32_t type = 2; type < 6; ++type)
        EXPECT_TRUE(aiMessagingRights_TrySendMessage(0, Message(type, 1)));
    const aiEntityMessageQueue before = *Queue();

    twLogCapture log;
    EXPECT_FALSE(aiMessagingRights_TrySendMessage(0, Message(9, 1)));
    const std::vector<std::string> lines = log.Take();
    // One warning, one heading, four lines for the queued types 2 to 5, and one closing line.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_NE(lines[0].find("Can't send message to entity 0(0) - it has too many messages queued"), std::string::npos);
    EXPECT_NE(lines[1].find("Messages: "), std::string::npos);
    EXPECT_NE(lines[1].find("game/ai/AI_EntityMessages"), std::string::npos);
    EXPECT_NE(lines[2].find("(Type 2 eID 1 oID -1 off[1.000,2.000,3.000])"), std::string::npos);
    EXPECT_NE(lines[5].find("(Type 5 eID 1 oID -1 off[1.000,2.000,3.000])"), std::string::npos);
    EXPECT_EQ(std::memcmp(Queue(), &before, sizeof(before)), 0);

    // The plain send drops it the same way.
    aiMessagingRights_SendMessage(0, Message(9, 1));
    // Take also empties the capture, so 7 here counts the second dump alone and not 14 lines.
    EXPECT_EQ(log.Take().size(), 7u);
}

TEST_F(aiEntityMessagesTest, EqualMessagesAreDeliveredOnce)
{
    const aiEntity& receiver = *m_manager->GetEntity(0);
    EXPECT_TRUE(aiMessagingRights_TrySendMessageToEntity(receiver, Message(3, 1)));
    // The repeat returns true although nothing is stored: true means the receiver has the message,
    // not that a slot was used.
    EXPECT_TRUE(aiMessagingRights_TrySendMessageToEntity(receiver, Message(3, 1)));
    EXPECT_EQ(Queue()->slots[1].type, 0);

    // Two type-1 messages are equal whatever they carry.
    EXPECT_TRUE(aiMessagingRights_TrySendMessageToEntity(receiver, Message(1, 1)));
    EXPECT_TRUE(aiMessagingRights_TrySendMessageToEntity(receiver, Message(1, 8, true)));
    // The first type-1 message stays, with sender 1. The later one from sender 8 is dropped, not
    // merged or swapped in.
    EXPECT_EQ(Queue()->slots[1].senderId, 1);
    EXPECT_EQ(Queue()->slots[2].type, 0);

    // Only the flag differs: a new message.
    aiMessagingRights_SendMessageToEntity(receiver, Message(3, 1, true));
    EXPECT_EQ(Queue()->slots[2].type, 3);
    EXPECT_TRUE(Queue()->slots[2].flag);
}

TEST_F(aiEntityMessagesTest, NoReceiverSendsNothing)
{
    twLogCapture log;
    // The mission has entities 0 and 1, so 2 is the first id past the end.
    for (int32_t id : {-1, 2, 1000})
        EXPECT_FALSE(aiMessagingRights_TrySendMessage(id, Message(2, 0))) << id;
    aiMessagingRights_SendMessage(-1, Message(2, 0));
    // Entity 1 has no Messages component: dropped without a word.
    EXPECT_EQ(aiMessagingRights_GetMessageQueue(*m_manager->GetEntity(1)), nullptr);
    EXPECT_FALSE(aiMessagingRights_TrySendMessage(1, Message(2, 0)));
    EXPECT_TRUE(log.Take().empty());
    // Entity 0 could have received messages, so its empty queue shows that no failed send was
    // redirected to it.
    for (const aiEntityMessage& slot : Queue()->slots)
        EXPECT_EQ(slot.type, 0);
}
