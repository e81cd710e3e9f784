/*
 * Drives the event queue from raise to delivery and checks what the listeners receive. Listeners
 * are plain functions without a context argument, so they report back by appending to shared
 * static lists. Events raised directly wait in a packed buffer until DispatchEvents hands them out
 * by ascending type; events raised through the job path are first written to a pipe as messages
 * and become queued events when that pipe is read. The manager instance, the lists and the remote
 * target outlive a single call, so they have to be reset between tests, and the target must be
 * cleared before its pipe goes away.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AI/Events/EV_EventQueue.h"
#include "TW_TestSupport.h"

namespace
{
// What a listener received: which listener, the event's type and the first payload word.
struct Delivery
{
    int listener;
    int32_t type;
    int32_t word;

    bool operator==(const Delivery&) const = default;
};

// The list lives for the whole program, so SetUp clears it, and tests that run several passes
// clear it again between them.
std::vector<Delivery>& Deliveries()
{
    static std::vector<Delivery> deliveries;
    return deliveries;
}

int32_t FirstWord(const void* payload, int32_t type)
{
    // Records are packed: a payload may start at any byte.
    int32_t word = 0;
    // The copy is cut to the payload size for types shorter than four bytes; the bytes not copied
    // stay 0 from the initialiser.
    std::memcpy(&word, payload, k_evEventPayloadSizes[type] < 4 ? k_evEventPayloadSizes[type] : 4);
    return word;
}

// Listener n of type t records (n, t, first word).
template <int Listener, int32_t Type>
void Record(const void* payload)
{
    // Each pair of template arguments gives a function with its own address, which is what lets
    // RemoveListener tell one registration from another.
    Deliveries().push_back({Listener, Type, FirstWord(payload, Type)});
}

class EventQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Deliveries().clear();
        m_manager = evEventManager::CreateInstance();
        ASSERT_NE(m_manager, nullptr);
    }
    void TearDown() override
    {
        // The target may be the manager's own job event pipe, so it is cleared before the instance
        // is destroyed and cannot be left dangling for the next test.
        evEventManager_SetRemoteTarget(nullptr);
        evEventManager::DestroyInstance();
    }

    // Raises a type with its default payload whose first word is word.
    void Raise(int32_t type, int32_t word)
    {
        // 1024 bytes is exactly the payload of type 17, whose record is 1028 bytes with its 4-byte
        // header. A type with a larger payload would need a larger buffer here.
        alignas(8) uint8_t payload[1024];
        evEvent_SetDefault(type, payload);
        std::memcpy(payload, &word, k_evEventPayloadSizes[type] < 4 ? k_evEventPayloadSizes[type] : 4);
        m_manager->RaiseEvent(type, payload);
    }

    evEventManager* m_manager = nullptr;
};

// A listener of type 5 that raises events while it is called.
int32_t g_raiseFromListener = -1;
void RaiseWhileDelivered(const void* payload)
{
    Deliveries().push_back({9, 5, FirstWord(payload, 5)});
    if (g_raiseFromListener >= 0)
    {
        const int32_t type = g_raiseFromListener;
        // Disarmed before raising: when the raised type is 5, this listener is called again in the
        // same pass, and would go on raising without end if the value were still set.
        g_raiseFromListener = -1;
        alignas(8) uint8_t fresh[1024];
        evEvent_SetDefault(type, fresh);
        const int32_t word = 77;
        std::memcpy(fresh, &word, k_evEventPayloadSizes[type] < 4 ? k_evEventPayloadSizes[type] : 4);
        evEventManager::GetInstance()->RaiseEvent(type, fresh);
    }
}
} // namespace

TEST_F(EventQueueTest, DeliveryIsListenerMajorInTypeOrderWithTheEndMarkerLast)
{
    m_manager->AddListener(3, Record<1, 3>);
    m_manager->AddListener(3, Record<2, 3>);
    m_manager->AddListener(1, Record<1, 1>);
    m_manager->AddListener(28, Record<1, 28>);
    Raise(3, 30);
    Raise(1, 10);
    Raise(3, 31);
    EXPECT_EQ(m_manager->GetEventCount(), 3);
    m_manager->DispatchEvents();
    // Type 1 comes first although it was raised second. Within type 3, listener 1 gets both 30 and
    // 31 before listener 2 gets either.
    const std::vector<Delivery> expected = {{1, 1, 10}, {1, 3, 30}, {1, 3, 31}, {2, 3, 30}, {2, 3, 31}, {1, 28, 0}};
    EXPECT_EQ(Deliveries(), expected);
    EXPECT_EQ(m_manager->GetEventCount(), 0);
    EXPECT_EQ(m_manager->GetBytesUsed(), 0u);

    // An empty pass delivers nothing, not even the marker.
    Deliveries().clear();
    m_manager->DispatchEvents();
    EXPECT_TRUE(Deliveries().empty());
}

TEST_F(EventQueueTest, EveryTypeCanBeRegisteredForRaisedAndDelivered)
{
    // The table is indexed by type, so the entries of EV_EVENT_TYPES must be listed in ascending
    // number order for each listener to sit at its own type.
    const evEventListener listeners[evEventType_Count] = {
#define EV_TEST_LISTENER(number, name) Record<0, number>,
        EV_EVENT_TYPES(EV_TEST_LISTENER)
#undef EV_TEST_LISTENER
    };
    for (int32_t type = 0; type < evEventType_Count; ++type)
        EXPECT_TRUE(m_manager->AddListener(type, listeners[type]));
    // Raising runs from the highest type down, so the ascending order checked below can only come
    // from the dispatch. The last type is left out because the pass supplies the end marker
    // itself.
    for (int32_t type = evEventType_Count - 2; type >= 0; --type)
        Raise(type, 100 + type);
    m_manager->DispatchEvents();
    ASSERT_EQ(Deliveries().size(), size_t(evEventType_Count));
    for (int32_t type = 0; type < evEventType_Count; ++type)
    {
        EXPECT_EQ(Deliveries()[size_t(type)].type, type);
        if (type != evEventType_Reserved14 && type != evEventType_DispatchEnd)
        {
            EXPECT_EQ(Deliveries()[size_t(type)].word, 100 + type) << evEventType_GetName(type);
        }
    }
    // Valid types run from 0 to evEventType_Count - 1; the values just outside either end are
    // refused with false.
    EXPECT_FALSE(m_manager->AddListener(evEventType_Count, listeners[0]));
    EXPECT_FALSE(m_manager->AddListener(-1, listeners[0]));
}

TEST_F(EventQueueTest, DuplicateRegistrationsAndRemoval)
{
    m_manager->AddFiringStartedListener(Record<1, 11>);
    // Registering the same function twice is not merged: it then receives each event twice.
    m_manager->AddFiringStartedListener(Record<1, 11>);
    m_manager->AddFiringStartedListener(Record<2, 11>);
    EXPECT_EQ(m_manager->GetListenerCount(11), 3u);
    Raise(11, 5);
    m_manager->DispatchEvents();
    EXPECT_EQ(Deliveries(), (std::vector<Delivery>{{1, 11, 5}, {1, 11, 5}, {2, 11, 5}}));

    // Removing takes away the first registration only; an absent one changes nothing.
    m_manager->RemoveFiringStartedListener(Record<1, 11>);
    m_manager->RemoveFiringStartedListener(Record<3, 11>);
    // Type 40 is out of range, so this must neither fail nor touch the registrations of type 11.
    m_manager->RemoveListener(40, Record<1, 11>);
    EXPECT_EQ(m_manager->GetListenerCount(11), 2u);
    Deliveries().clear();
    Raise(11, 6);
    m_manager->DispatchEvents();
    EXPECT_EQ(Deliveries(), (std::vector<Delivery>{{1, 11, 6}, {2, 11, 6}}));

    // More listeners than the room reserved at construction.
    for (int i = 0; i < 8; ++i)
        m_manager->AddListener(11, Record<4, 11>);
    // Two registrations were left after the removals, and eight more make ten.
    EXPECT_EQ(m_manager->GetListenerCount(11), 10u);
}

TEST_F(EventQueueTest, EventsRaisedDuringDispatch)
{
    struct Case
    {
        const char* what;
        int32_t raised;
        std::vector<Delivery> expected;
        int32_t discarded;
    };
    const Case cases[] = {
        // A higher type is delivered later in the same pass.
        {"higher type", 7, {{9, 5, 50}, {2, 5, 50}, {1, 7, 77}, {1, 28, 0}}, 0},
        // The same type reaches the current listener and the later ones.
        {"same type", 5, {{9, 5, 50}, {9, 5, 77}, {2, 5, 50}, {2, 5, 77}, {1, 28, 0}}, 0},
        // A lower type was delivered already: discarded and counted.
        {"lower type", 2, {{9, 5, 50}, {2, 5, 50}, {1, 28, 0}}, 1},
    };
    // The raising listener is registered first, so the new event already exists by the time the
    // second listener of type 5 is served.
    m_manager->AddListener(5, RaiseWhileDelivered);
    m_manager->AddListener(5, Record<2, 5>);
    m_manager->AddListener(7, Record<1, 7>);
    m_manager->AddListener(2, Record<1, 2>);
    m_manager->AddListener(28, Record<1, 28>);
    // The manager's discard count is not reset by a pass, so the expected value is summed over the
    // cases: 0, 0, then 1.
    int32_t discarded = 0;
    for (const Case& c : cases)
    {
        Deliveries().clear();
        g_raiseFromListener = c.raised;
        Raise(5, 50);
        // A fresh capture for each case keeps the log check tied to this one pass.
        twLogCapture log;
        m_manager->DispatchEvents();
        EXPECT_EQ(Deliveries(), c.expected) << c.what;
        discarded += c.discarded;
        EXPECT_EQ(m_manager->GetDiscardCount(), discarded) << c.what;
        EXPECT_EQ(log.Text().find("discarded") != std::string::npos, c.discarded != 0) << c.what;
        EXPECT_EQ(m_manager->GetEventCount(), 0) << c.what;
    }
    // Nothing of the discarded event is left for the next pass.
    Deliveries().clear();
    m_manager->DispatchEvents();
    EXPECT_TRUE(Deliveries().empty());
}

TEST_F(EventQueueTest, ResetDiscardsThePass)
{
    m_manager->AddListener(2, Record<1, 2>);
    Raise(2, 1);
    // Reset drops the queued event itself, not just the count, so the following pass counts as
    // empty and calls no listener.
    m_manager->Reset();
    EXPECT_EQ(m_manager->GetEventCount(), 0);
    m_manager->DispatchEvents();
    EXPECT_TRUE(Deliveries().empty());
}

TEST_F(EventQueueTest, RecordsArePackedAndAOneBytePayloadLeavesTheNextAtAnOddAddress)
{
    m_manager->AddListener(3, Record<1, 3>);
    m_manager->AddListener(14, Record<1, 14>);
    evEvent_Reserved14 small;
    small.value = 0xAB;
    m_manager->RaiseReserved14(small);
    // One payload byte plus the 4-byte record header.
    EXPECT_EQ(m_manager->GetBytesUsed(), 5u);
    evEvent_EntityRespawn respawn;
    respawn.entityId = 0x12345678;
    respawn.spawnerId = 9;
    m_manager->RaiseEntityRespawn(respawn);
    // The second record starts at byte 5, so its 12-byte payload starts at byte 9. Reading it
    // through a cast pointer would be a misaligned access, which is why listeners copy it out.
    EXPECT_EQ(m_manager->GetBytesUsed(), 5u + 16u);
    m_manager->DispatchEvents();
    EXPECT_EQ(Deliveries(), (std::vector<Delivery>{{1, 3, 0x12345678}, {1, 14, 0xAB}}));
}

TEST_F(EventQueueTest, ARecordEndingAtOrPastTheBufferEndIsDropped)
{
    m_manager->AddListener(3, Record<1, 3>);
    m_manager->AddListener(17, Record<1, 17>);
    m_manager->AddListener(28, Record<1, 28>);
    // 99 records of 1028 bytes, then 328 and 284: 102384 bytes, 16 left.
    for (int i = 0; i < 99; ++i)
        Raise(17, 'x');
    Raise(9, 1);
    Raise(16, 2);
    // An assertion that stops the test, because the checks below depend on exactly 16 bytes being
    // left.
    ASSERT_EQ(m_manager->GetBytesUsed(), 102384u);
    const int32_t count = m_manager->GetEventCount();
    {
        twLogCapture log;
        // 4 + 12 bytes would end exactly at byte 102400.
        Raise(3, 3);
        EXPECT_NE(log.Text().find("Raising event of type 3 exceeded buffer size"), std::string::npos);
    }
    EXPECT_EQ(m_manager->GetEventCount(), count);
    EXPECT_EQ(m_manager->GetBytesUsed(), 102384u);
    // Smaller records still fit.
    Raise(2, 4);
    // A type 2 record takes 8 bytes and ends at 102392, short of the end, so it is accepted after
    // the larger one was dropped.
    EXPECT_EQ(m_manager->GetBytesUsed(), 102392u);

    // The marker finds no room, yet its listeners still hear the end of the pass.
    m_manager->DispatchEvents();
    // 99 events of type 17 plus the marker. Types 9, 16 and 2 were queued too but have no listener
    // here.
    ASSERT_EQ(Deliveries().size(), 100u);
    EXPECT_EQ(Deliveries().back(), (Delivery{1, 28, 0}));
    EXPECT_EQ(Deliveries().front().type, 17);
}

TEST_F(EventQueueTest, UnknownTypesAreRefused)
{
    twLogCapture log;
    const int32_t word = 0;
    // 29 is the first value past the end marker's type 28. Both calls must log and leave the queue
    // unchanged.
    m_manager->RaiseEvent(29, &word);
    m_manager->RaiseEvent(-1, &word);
    EXPECT_EQ(m_manager->GetEventCount(), 0);
    EXPECT_EQ(twCountOf(log.Text(), "unknown type"), 2);
}

TEST_F(EventQueueTest, FreeRaiseFunctionsGoThroughTheInstance)
{
    m_manager->AddListener(27, Record<1, 27>);
    evEvent_DogfightAttackCue cue;
    cue.attackerId = 4;
    RaiseDogfightAttackCue(cue);
    evEventManager_RaiseEvent(27, &cue);
    EXPECT_EQ(m_manager->GetEventCount(), 2);
    m_manager->DispatchEvents();
    EXPECT_EQ(Deliveries(), (std::vector<Delivery>{{1, 27, 4}, {1, 27, 4}}));

    // Without an instance they do nothing.
    evEventManager::DestroyInstance();
    RaiseDogfightAttackCue(cue);
    // A new instance is needed for TearDown and shows that the cue raised in between was not kept
    // for it. The old pointer became invalid with DestroyInstance.
    m_manager = evEventManager::CreateInstance();
    EXPECT_EQ(m_manager->GetEventCount(), 0);
}

TEST_F(EventQueueTest, AnEmptyReplicationTextIsNeverRaised)
{
    // The default text is empty, and the raise function tests for that before queueing.
    evEvent_VariableReplicationUpdate update;
    m_manager->RaiseVariableReplicationUpdate(update);
    EXPECT_EQ(m_manager->GetEventCount(), 0);
    std::strcpy(update.text, "a=1");
    m_manager->RaiseVariableReplicationUpdate(update);
    EXPECT_EQ(m_manager->GetEventCount(), 1);
}

// ---------------------------------------------------------------------------
// Pipes

namespace
{
// A pipe of the given capacity, freed at the end.
struct TestPipe
{
    explicit TestPipe(uint32_t capacity)
    {
        vnPipe_Create(&pipe, capacity);
        pipe.position = 0;
    }
    ~TestPipe() { vnPipe_Destroy(&pipe); }

    // Writes the same three header words as RaiseRemote, id, size and 0, followed by the payload,
    // so handmade messages can follow raised ones in the same pipe. The id and size are not
    // checked, which lets tests write unknown ids and short payloads.
    void WriteMessage(uint32_t id, const void* payload, uint32_t size)
    {
        vnPipeIterator_WriteU32Command(&pipe, id, size, 0);
        vnPipeIterator_WriteBytes(&pipe, payload, size);
        vnPipe_Close(&pipe);
    }

    vnPipe pipe;
};

std::vector<std::vector<uint8_t>>& Payloads()
{
    static std::vector<std::vector<uint8_t>> payloads;
    return payloads;
}

// Copies the whole payload, because the queue is emptied at the end of the pass and the tests look
// at the bytes afterwards.
template <int32_t Type>
void Keep(const void* payload)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(payload);
    Payloads().emplace_back(bytes, bytes + k_evEventPayloadSizes[Type]);
}
} // namespace

TEST_F(EventQueueTest, JobPathWritesMessagesThatReadBackAsEvents)
{
    Payloads().clear();
    m_manager->AddListener(27, Keep<27>);
    m_manager->AddListener(4, Keep<4>);
    TestPipe job(4096);
    evEventManager_SetRemoteTarget(&job.pipe);
    evEvent_DogfightAttackCue cue;
    cue.attackerId = 3;
    cue.targetId = 8;
    evEventManager_RaiseRemote(27, &cue);
    evEventManager_SetRemoteTarget(nullptr);
    // {0x0E1E101C, 8, 0} then the payload.
    ASSERT_EQ(vnPipe_GetCount(&job.pipe), 20u);
    uint32_t header[3];
    std::memcpy(header, vnPipe_GetDataStart(&job.pipe), sizeof(header));
    EXPECT_EQ(header[0], 0x0E1E101Cu);
    EXPECT_EQ(header[1], 8u);
    EXPECT_EQ(header[2], 0u);

    // An unknown id is skipped by its size; a short message is read over the type's defaults.
    const uint8_t junk[6] = {1, 2, 3, 4, 5, 6};
    // 29 gives the id right after the last known type, testing the upper edge of the range; the
    // next id is far outside it.
    job.WriteMessage(0x0E1E1001u + 29, junk, sizeof(junk));
    job.WriteMessage(0x12345678u, junk, sizeof(junk));
    const int32_t ids[2] = {21, 22};
    job.WriteMessage(0x0E1E1001u + 4, ids, sizeof(ids));

    const evJobEventCounts counts = m_manager->ReadJobEvents(&job.pipe);
    // Skipped messages count as read but not as recognised. All four being read shows that the
    // 6-byte payloads were stepped over correctly.
    EXPECT_EQ(counts.read, 4);
    EXPECT_EQ(counts.recognised, 2);
    EXPECT_EQ(m_manager->GetEventCount(), 2);
    m_manager->DispatchEvents();
    ASSERT_EQ(Payloads().size(), 2u);
    // Type 4 is delivered before type 27, although its message was written last. The message held
    // just the two ids, so charge, slowMotion and value show the defaults.
    evEvent_AceKillActivated ace;
    std::memcpy(&ace, Payloads()[0].data(), sizeof(ace));
    EXPECT_EQ(ace.playerId, 21);
    EXPECT_EQ(ace.targetId, 22);
    EXPECT_EQ(ace.charge, 1.0f);
    EXPECT_EQ(ace.slowMotion, -1.0f);
    EXPECT_EQ(ace.value, 3);
    evEvent_DogfightAttackCue received;
    std::memcpy(&received, Payloads()[1].data(), sizeof(received));
    EXPECT_EQ(received.attackerId, 3);
    EXPECT_EQ(received.targetId, 8);
}

TEST_F(EventQueueTest, TheMainThreadJobEventPipeIsReadEvenInAPassWithNoOtherEvent)
{
    Payloads().clear();
    m_manager->AddListener(27, Keep<27>);
    m_manager->AddListener(28, Keep<28>);
    evEventManager_SetRemoteTarget(m_manager->GetJobEventPipe());
    evEvent_DogfightAttackCue cue;
    cue.attackerId = 6;
    evEventManager_RaiseRemote(evEventType_DogfightAttackCue, &cue);
    evEventManager_RaiseRemote(evEventType_DogfightAttackCue, &cue);
    evEventManager_SetRemoteTarget(nullptr);
    // Messages in the pipe are not queued events yet; DispatchEvents has to read them in before it
    // can decide that a pass is empty.
    EXPECT_EQ(m_manager->GetEventCount(), 0);
    m_manager->DispatchEvents();
    // Two cues and the end marker.
    EXPECT_EQ(Payloads().size(), 3u);
    EXPECT_EQ(vnPipe_GetCount(m_manager->GetJobEventPipe()), 0u);

    // The pipe is written from its start again.
    Payloads().clear();
    evEventManager_SetRemoteTarget(m_manager->GetJobEventPipe());
    evEventManager_RaiseRemote(evEventType_DogfightAttackCue, &cue);
    evEventManager_SetRemoteTarget(nullptr);
    // One message of 20 bytes. Had the earlier two remained, the count would be 60 and the next
    // pass would deliver them again.
    EXPECT_EQ(vnPipe_GetCount(m_manager->GetJobEventPipe()), 20u);
    m_manager->DispatchEvents();
    EXPECT_EQ(Payloads().size(), 2u);
}

TEST(EventQueueDeathTest, JobRaiseWithoutTargetIsFatal)
{
    // Cleared here as well, since this test does not use the fixture and its result must not
    // depend on what ran before.
    evEventManager_SetRemoteTarget(nullptr);
    const evEvent_DogfightAttackCue cue;
    EXPECT_DEATH(evEventManager_RaiseRemote(27, &cue),
                 "Tried to call evEventManager via Invoke - main thread must call evEventManager's methods directly");
}

namespace
{
// A function rather than an inline block: the comma in the ids initialiser is not inside
// parentheses and would split the arguments of the EXPECT_DEATH macro.
void ReadTruncatedPipe()
{
    evEventManager manager;
    TestPipe pipe(256);
    const int32_t ids[2] = {1, 2};
    pipe.WriteMessage(0x0E1E1001u + 4, ids, sizeof(ids));
    // The header claims more bytes than the pipe holds.
    uint32_t size = 40;
    // The size is the second header word, at byte 4. The pipe holds 12 + 8 = 20 bytes, so a
    // payload of 40 runs past the end.
    std::memcpy(vnPipe_GetDataStart(&pipe.pipe) + 4, &size, sizeof(size));
    manager.ReadJobEvents(&pipe.pipe);
}
} // namespace

TEST(EventQueueDeathTest, ATruncatedPipeGetsThePipesFatalError)
{
    EXPECT_DEATH(ReadTruncatedPipe(), "Tried to read past the end of buffer in vnReceivePipe");
}

TEST(EventQueueDeathTest, AJobPipeWithoutRoomIsFatal)
{
    // A 12-byte header and the type 4 payload do not fit in 32 bytes. Unlike the main queue, which
    // logs and drops an event without room, the job path ends the program. The statement runs in a
    // child process, so the target set there does not reach later tests.
    EXPECT_DEATH(
        {
            TestPipe pipe(32);
            evEventManager_SetRemoteTarget(&pipe.pipe);
            const evEvent_AceKillActivated ace;
            evEventManager_RaiseRemote(4, &ace);
        },
        "out of pipe memory");
}
