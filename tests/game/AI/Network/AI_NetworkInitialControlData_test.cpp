// The initial control data: the host's slots and spare aircraft in the field order and widths of
// the message, a client that takes them once and only from the host, requests that wait for the
// host's set-up, and readers that refuse counts and ids the data cannot hold.

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "AI/Network/AI_NetworkInitialControlData.h"
#include "AI_NetworkFixture.h"
#include "NG_LobbyTestSupport.h"
#include "Network/NG_Buffer.h"
#include "Network/NG_ChunkStream.h"

namespace
{
constexpr uint32_t kControlWord = 0xFFFFFFFFu;

aiNetworkInitialControlData ControlDataRoundTrip(const aiNetworkInitialControlData& sent, bool* refused = nullptr)
{
    ngRangeCoderOutput output;
    ngChunkWriter writer;
    writer.m_stream = &output;
    sent.Serialise(writer);
    output.Finish();
    ngRangeCoderInput input;
    input.Append(output.GetData(), output.GetSize());
    ngChunkReader reader;
    reader.m_stream = &input;
    aiNetworkInitialControlData received;
    received.Deserialise(reader);
    if (refused != nullptr)
        *refused = reader.m_refused;
    return received;
}

// Entities 0..2 the aircraft of slots 0..2 (nodes 0..2), 3 and 4 spare aircraft, 5 a complex AI
// aircraft of the host.
class aiInitialControlDataTest : public aiNetworkFixture
{
protected:
    void Make(bool host)
    {
        MakeEntities();
        Mesh(host);
    }
    // The host's table of the comment above.
    aiNetworkInitialControlData HostTable()
    {
        aiNetworkInitialControlData data;
        data.m_slots.assign(16, aiNetworkPlayerSlot());
        for (int32_t s = 0; s < 3; ++s)
        {
            data.m_slots[size_t(s)].active = true;
            data.m_slots[size_t(s)].playerEntity = s;
            data.m_slots[size_t(s)].ownedEntities = {s};
        }
        data.m_slots[0].ownedEntities.push_back(5);
        data.m_unassigned = {3, 4};
        return data;
    }
    bool Remote(int32_t id) { return aiNetwork_IsRemotelySimulated(m_manager->GetEntity(id)); }
    void MakeEntities()
    {
        for (int32_t i = 0; i < 5; ++i)
            Add({aiEntityType_PlayerAircraft, 100.0f, i < 3, maVector3D(float(i) * 100.0f, 500.0f, 0.0f)});
        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(600.0f, 500.0f, 0.0f)});
        Build().ActivateInitialEntities();
    }
};

TEST_F(aiInitialControlDataTest, SixteenSlotsAndAnEmptyListCodeAsTheirTable)
{
    Make(true);
    aiNetworkInitialControlData data;
    Controller().GetSlot(1)->active = true;
    Controller().GetSlot(1)->playerEntity = 1;
    Controller().GetSlot(1)->ownedEntities = {1, 5};
    Controller().GetSlot(1)->slotTag = 2.5f;
    data.FillFromController(Controller());
    ASSERT_EQ(data.m_slots.size(), 16u);
    std::vector<ngWireValue> expected = {{16, 16}, {0, kControlWord}};
    for (uint32_t s = 0; s < 16; ++s)
    {
        if (s == 1)
        {
            expected.insert(expected.end(), {{1, 1}, {1, kControlWord}, {std::bit_cast<uint32_t>(2.5f), kControlWord}, {2, kControlWord},
                                             {1, kControlWord}, {5, kControlWord}});
            continue;
        }
        expected.insert(expected.end(), {{0, 1}, {kControlWord, kControlWord}, {0, kControlWord}, {0, kControlWord}});
    }
    EXPECT_EQ(ngtest::Record(data), expected);
}

// What does not travel arrives at its default, whatever the host's slot held.
TEST_F(aiInitialControlDataTest, FieldsThatDoNotTravelArriveAtTheirDefaults)
{
    Make(true);
    aiNetworkInitialControlData sent = HostTable();
    sent.m_slots[1].spareList = {1, 2};
    sent.m_slots[1].lastRespawner = 400;
    sent.m_slots[1].lastRespawnTime = 12.0f;
    sent.m_slots[1].peerNode = 1;
    sent.m_slots[1].slotTag = -3.0f;
    bool refused = true;
    const aiNetworkInitialControlData received = ControlDataRoundTrip(sent, &refused);
    EXPECT_FALSE(refused);
    ASSERT_EQ(received.m_slots.size(), 16u);
    EXPECT_EQ(received.m_unassigned, (std::vector<int32_t>{3, 4}));
    const aiNetworkPlayerSlot& slot = received.m_slots[1];
    EXPECT_TRUE(slot.active);
    EXPECT_EQ(slot.playerEntity, 1);
    EXPECT_EQ(slot.ownedEntities, std::vector<int32_t>{1});
    EXPECT_EQ(slot.slotTag, -3.0f);
    EXPECT_TRUE(slot.spareList.empty());
    EXPECT_EQ(slot.lastRespawner, -1);
    EXPECT_EQ(slot.lastRespawnTime, 0.0f);
    EXPECT_EQ(slot.peerNode, ngInvalidId);
    EXPECT_EQ(received.m_slots[0].ownedEntities, (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(received.m_slots[5].playerEntity, -1);
}

// Counts the data left cannot hold and ids outside the entity table (6 entities) are refused
// before anything is sized by them.
TEST_F(aiInitialControlDataTest, CountsAndIdsTheDataCannotHoldAreRefused)
{
    Make(false);
    struct Case
    {
        const char* what;
        std::vector<ngWireValue> values;
        bool refused;
    };
    const Case cases[] = {
        {"one slot, nothing spare", {{1, 16}, {0, kControlWord}, {1, 1}, {2, kControlWord}, {0, kControlWord}, {1, kControlWord}, {2, kControlWord}}, false},
        {"a spare count past the data", {{0, 16}, {0x40000000u, kControlWord}}, true},
        {"a spare count of every word", {{0, 16}, {kControlWord, kControlWord}}, true},
        {"an owned count past the data", {{1, 16}, {0, kControlWord}, {1, 1}, {2, kControlWord}, {0, kControlWord}, {100000, kControlWord}}, true},
        {"sixteen slots in two words", {{16, 16}, {0, kControlWord}}, true},
        {"a player entity outside the table", {{1, 16}, {0, kControlWord}, {1, 1}, {6, kControlWord}, {0, kControlWord}, {0, kControlWord}}, true},
        {"an owned id outside the table", {{1, 16}, {0, kControlWord}, {1, 1}, {2, kControlWord}, {0, kControlWord}, {1, kControlWord}, {767, kControlWord}},
         true},
        {"a negative spare id", {{0, 16}, {1, kControlWord}, {uint32_t(-2), kControlWord}}, true},
    };
    for (const Case& c : cases)
    {
        aiNetworkInitialControlData data;
        EXPECT_EQ(ngtest::Refuses(data, c.values), c.refused) << c.what;
    }
}

TEST_F(aiInitialControlDataTest, AHostAnswersOnceItsSetUpIsComplete)
{
    Make(true);
    ngPeerConnection& client = *ngPeerList::GetInstance()->GetConnection(1);
    // Before the set-up the request waits, once however often it is asked.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(aiNetworkInitialControlDataRequest().OnReceive(1));
    EXPECT_EQ(Controller().GetPendingControlRequests(), std::vector<uint8_t>{1});
    EXPECT_FALSE(client.HasPendingOutput());
    Controller().ProcessPendingControlDataRequests();
    EXPECT_FALSE(client.HasPendingOutput()) << "nothing before the set-up";
    TraceLines();
    Slot(0, 0);
    Slot(1, 1);
    Controller().SetUpInitialControl();
    Controller().ProcessPendingControlDataRequests();
    EXPECT_TRUE(client.HasPendingOutput());
    EXPECT_TRUE(Controller().GetPendingControlRequests().empty());
    EXPECT_TRUE(Traced("OnReceiveInitialControlDataRequest sent packet to peer."));
    // The host never takes control data.
    EXPECT_FALSE(HostTable().OnReceive(1));
}

TEST_F(aiInitialControlDataTest, AClientTakesTheHostsTableOnceAndOnlyFromTheHost)
{
    Make(false);
    Controller().Reset();
    // A request arriving at a client is not answered.
    EXPECT_FALSE(aiNetworkInitialControlDataRequest().OnReceive(1));
    EXPECT_TRUE(Controller().GetPendingControlRequests().empty());
    // From client 1's connection: dropped and counted.
    EXPECT_FALSE(ControlDataRoundTrip(HostTable()).OnReceive(1));
    EXPECT_EQ(aiNetworkMessages_GetCounts().notFromHost, 1u);
    EXPECT_FALSE(Controller().IsInitialSetupComplete());
    // More slots than the table: ignored.
    aiNetworkInitialControlData tooMany = HostTable();
    tooMany.m_slots.resize(17);
    EXPECT_FALSE(tooMany.OnReceive(0));
    EXPECT_FALSE(Controller().IsInitialSetupComplete());

    EXPECT_TRUE(ControlDataRoundTrip(HostTable()).OnReceive(0));
    EXPECT_TRUE(Controller().IsInitialSetupComplete());
    EXPECT_EQ(Controller().GetSlot(0)->ownedEntities, (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(Controller().GetInactiveEntities(), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(Controller().GetEntityOwnerPeerNode(5), 0);
    // This machine is node 2: its own aircraft is simulated here, the rest follow their owners.
    EXPECT_FALSE(Remote(2));
    for (int32_t id : {0, 1, 3, 4, 5})
        EXPECT_TRUE(Remote(id)) << id;
    // A second table changes nothing.
    aiNetworkInitialControlData later = HostTable();
    later.m_slots[0].ownedEntities = {0};
    later.m_unassigned = {};
    EXPECT_FALSE(ControlDataRoundTrip(later).OnReceive(0));
    EXPECT_EQ(Controller().GetSlot(0)->ownedEntities, (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(Controller().GetInactiveEntities(), (std::vector<int32_t>{3, 4}));
}
// The table usually comes while the client's playing page waits, before its mission has made the
// entities: it is taken then (the page may start the game), kept, and applied on the network frame
// once the entities exist, once; a controller reset between matches drops what waited.
TEST_F(aiInitialControlDataTest, ATableTakenBeforeTheMissionsEntitiesIsAppliedOnceTheyExist)
{
    Mesh(false);
    const int32_t playerBefore = meGameState::GetInstance()->GetPlayerEntityId();
    for (const bool reset : {true, false})
    {
        SCOPED_TRACE(reset ? "reset before the mission" : "kept for the mission");
        TraceLines();
        EXPECT_TRUE(ControlDataRoundTrip(HostTable()).OnReceive(0));
        EXPECT_TRUE(Controller().IsInitialSetupComplete());
        EXPECT_TRUE(Controller().IsControlTableWaiting());
        EXPECT_TRUE(Traced("the control table waits for the mission's entities"));
        // No entities yet: the network frame keeps it, and the local player is not named.
        Controller().Update();
        EXPECT_TRUE(Controller().IsControlTableWaiting());
        EXPECT_EQ(meGameState::GetInstance()->GetPlayerEntityId(), playerBefore);
        if (reset)
        {
            Controller().Reset();
            EXPECT_FALSE(Controller().IsControlTableWaiting());
            EXPECT_FALSE(Controller().IsInitialSetupComplete());
        }
    }
    MakeEntities();
    Controller().Update();
    EXPECT_FALSE(Controller().IsControlTableWaiting());
    // This machine is node 2: its own aircraft is simulated and flown here, the rest follow their
    // owners.
    EXPECT_EQ(meGameState::GetInstance()->GetPlayerEntityId(), 2);
    EXPECT_TRUE(Traced("the local player (slot 2) flies entity 2"));
    EXPECT_FALSE(Remote(2));
    for (int32_t id : {0, 1, 3, 4, 5})
        EXPECT_TRUE(Remote(id)) << id;
    Controller().Update();
    EXPECT_FALSE(Traced("flies entity")) << "applied once";
}
} // namespace
