// The network events listener and its handlers: which handler each entity type gets, the
// sixteen subscriptions, which game events leave this machine and on which stream of which
// connection, the damage batch merged over a frame, and nothing after the listener is gone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Network/AI_NetworkEventsListener.h"
#include "AI_NetworkFixture.h"
#include "Network/Peers/NG_PeerList.h"

namespace
{
// This machine is client node 2 flying entity 2; the host (node 0, connection 0) flies entity 0,
// client 1 (connection 1) entity 1; node 3 is reached through the host's connection. Entity 3 is
// an AI aircraft, 4 a ship, 5 a dying aircraft of this machine's slot.
class aiNetworkEventsTest : public aiNetworkFixture
{
protected:
    void SetUp() override
    {
        aiNetworkFixture::SetUp();
        for (int32_t i = 0; i < 3; ++i)
            Add({aiEntityType_PlayerAircraft, 100.0f});
        Add({aiEntityType_SimpleAIAircraft, 100.0f});
        Add({aiEntityType_Ship, 100.0f});
        Add({aiEntityType_DyingAircraft, 100.0f});
        Build().ActivateInitialEntities();
        Mesh(false);
        for (uint32_t slot = 0; slot < 3; ++slot)
            Slot(slot, int32_t(slot));
        Controller().GetSlot(2)->ownedEntities.push_back(5);
        Controller().CompleteInitialSetup();
        aiNetworkEventsListener::CreateInstance();
        Clear();
    }
    void TearDown() override
    {
        aiNetworkEventsListener::DestroyInstance();
        aiNetworkFixture::TearDown();
    }
    ngPeerConnection& Connection(uint32_t c) { return *m_mesh->system->GetPeerList()->GetConnection(c); }
    // Whether anything waits on the stream (0 reliable, 1 unreliable) of the connection.
    bool Pending(uint32_t connection, int32_t stream) { return !Connection(connection).GetOutput(stream).IsEmpty(); }
    std::string Outputs()
    {
        std::string text;
        for (uint32_t c = 0; c < 2; ++c)
            for (int32_t s = 0; s < 2; ++s)
                text += Pending(c, s) ? "1" : "0";
        return text;
    }
    void Clear()
    {
        for (uint32_t c = 0; c < 3; ++c)
            for (int32_t s = 0; s < 3; ++s)
                Connection(c).GetOutput(s).Reset();
    }
    static void Dispatch() { evEventManager::GetInstance()->DispatchEvents(); }
};

TEST_F(aiNetworkEventsTest, OneHandlerPerReplicatedEntityTypeAndSixteenSubscriptions)
{
    for (int32_t entity = 0; entity < 6; ++entity)
        ASSERT_TRUE(m_entities[entity]->IsActive()) << entity;
    const aiNetworkEventsListener& listener = *aiNetworkEventsListener::GetInstance();
    for (int32_t entry = 0; entry < aiNetworkEventsListener::kEntryCount; ++entry)
    {
        SCOPED_TRACE(entry);
        aiNetworkEventsHandler* handler = listener.GetHandler(entry);
        switch (entry)
        {
        case aiEntityType_SimpleAIAircraft:
        case aiEntityType_ComplexAIAircraft:
        case aiEntityType_PlayerAircraft:
        case aiEntityType_ComplexVehicle:
        case aiEntityType_FlakGun:
        case aiEntityType_Spotlight:
        case aiEntityType_DyingVehicle:
            EXPECT_NE(dynamic_cast<aiNetworkEventsHandler_Generic*>(handler), nullptr);
            break;
        case aiEntityType_DyingAircraft:
            EXPECT_NE(dynamic_cast<aiNetworkEventsHandler_DyingPlane*>(handler), nullptr);
            break;
        case aiNetworkEventsListener::kNonEntityEntry:
            EXPECT_NE(dynamic_cast<aiNetworkEventsHandler_NonEntity*>(handler), nullptr);
            EXPECT_EQ(handler, listener.GetNonEntityHandler());
            break;
        default:
            EXPECT_EQ(handler, nullptr);
        }
    }
    // Each generic handler has a batch of its own.
    EXPECT_NE(listener.GetHandler(0), listener.GetHandler(1));
    uint32_t count = 0;
    const int32_t* events = aiNetworkEventsListener::GetSubscribedEvents(&count);
    EXPECT_EQ(std::vector<int32_t>(events, events + count),
              (std::vector<int32_t>{0, 1, 3, 4, 5, 9, 16, 15, 17, 19, 22, 23, 24, 25, 26, 28}));
    std::vector<uint32_t> listeners;
    for (uint32_t i = 0; i < count; ++i)
        listeners.push_back(evEventManager::GetInstance()->GetListenerCount(events[i]));
    aiNetworkEventsListener::DestroyInstance();
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(evEventManager::GetInstance()->GetListenerCount(events[i]), listeners[i] - 1) << events[i];
    aiNetworkEventsListener::CreateInstance();
}

// Where each hit goes: a player's hit by the shooter's machine, the hits this machine's player
// takes from anything but a player by this machine; reliably to a damaged player's machine,
// unreliably to every other machine. Outputs: connection 0 reliable, unreliable, connection 1
// reliable, unreliable.
TEST_F(aiNetworkEventsTest, DamageLeavesByWhoShotWhom)
{
    const struct
    {
        const char* label;
        int32_t source, target;
        const char* outputs;
    } cases[] = {
        {"this player hits client 1's player", 2, 1, "0110"},
        {"this player hits the host's player", 2, 0, "1101"},
        {"this player hits an AI aircraft", 2, 3, "0101"},
        {"an AI aircraft hits this player", 3, 2, "0101"},
        {"client 1's player hits this player", 1, 2, "0000"},
        {"client 1's player hits the host's", 1, 0, "0000"},
        {"a ship is no source", 4, 2, "0000"},
        {"a dying aircraft's hits are ignored", 5, 1, "0000"},
        {"no source", -1, 2, "0000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Clear();
        evEventManager::GetInstance()->RaiseDamageEffect(evEvent_DamageEffect(c.source, c.target, 10.0f));
        Dispatch();
        EXPECT_EQ(Outputs(), c.outputs);
    }
    // A dead or inactive target takes no hits over the network.
    m_entities[1]->m_stateFlags |= aiEntityFlag_Dead;
    Clear();
    evEventManager::GetInstance()->RaiseDamageEffect(evEvent_DamageEffect(2, 1, 10.0f));
    Dispatch();
    EXPECT_EQ(Outputs(), "0000");
}

// Hits of one frame with the same source, target, point, flags and weapon leave as one message
// with the summed amount; the batch is empty after the frame.
TEST_F(aiNetworkEventsTest, EqualHitsOfAFrameMerge)
{
    const auto hit = [](float amount, float x, uint32_t flags, int32_t weapon) {
        return NV_DamageEffect(evEvent_DamageEffect(2, 1, amount, amount, maVector3D(x, 1.0f, 2.0f),
                                                    maVector3D(0.0f, 0.0f, 1.0f), 0, flags, weapon));
    };
    const struct
    {
        const char* label;
        std::vector<NV_DamageEffect> batch;
        std::vector<float> amounts;
    } cases[] = {
        {"the same hit twice", {hit(3.0f, 0.5f, 0, 1), hit(4.0f, 0.5f, 0, 1)}, {7.0f}},
        {"points 1e-6 apart", {hit(3.0f, 0.5f, 0, 1), hit(4.0f, 0.500001f, 0, 1)}, {3.0f, 4.0f}},
        {"other flags", {hit(3.0f, 0.5f, 0, 1), hit(4.0f, 0.5f, 2, 1)}, {3.0f, 4.0f}},
        {"other weapon", {hit(3.0f, 0.5f, 0, 1), hit(4.0f, 0.5f, 0, 2)}, {3.0f, 4.0f}},
        {"three with one apart", {hit(1.0f, 0.5f, 0, 1), hit(2.0f, 9.0f, 0, 1), hit(4.0f, 0.5f, 0, 1)}, {5.0f, 2.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<NV_DamageEffect> batch = c.batch;
        aiNetworkEventsHandler_Generic::MergeDamage(batch);
        std::vector<float> amounts;
        for (const NV_DamageEffect& message : batch)
            amounts.push_back(message.m_amount);
        EXPECT_EQ(amounts, c.amounts);
    }
    // Through the listener: two equal hits leave as half the messages of two hits apart.
    const auto written = [] {
        return NV_DamageEffect::s_prototype.GetStatistics()->Current(1).m_counters[ngTraffic_Count];
    };
    const auto frame = [&](float secondX) {
        const int32_t before = written();
        for (const float x : {0.5f, secondX})
            evEventManager::GetInstance()->RaiseDamageEffect(evEvent_DamageEffect(
                3, 2, 5.0f, 5.0f, maVector3D(x, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 1.0f), 0, 0u, 1));
        Dispatch();
        return written() - before;
    };
    frame(0.5f);
    const int32_t merged = frame(0.5f);
    EXPECT_GT(merged, 0);
    EXPECT_EQ(frame(0.500001f), 2 * merged);
    auto* generic = dynamic_cast<aiNetworkEventsHandler_Generic*>(aiNetworkEventsListener::GetInstance()->GetHandler(aiEntityType_SimpleAIAircraft));
    ASSERT_NE(generic, nullptr);
    EXPECT_TRUE(generic->GetBatch().empty());
}

// Deaths of what this machine controls leave; a dying aircraft's death too.
TEST_F(aiNetworkEventsTest, DeathsOfWhatThisMachineControls)
{
    const struct
    {
        int32_t target;
        bool sent;
    } cases[] = {{2, true}, {5, true}, {1, false}, {3, false}, {4, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        Clear();
        evEventManager::GetInstance()->RaiseEntityDying(evEvent_EntityDying(c.target, 1, 0, evEvent_DamageEffect(), 0));
        Dispatch();
        EXPECT_EQ(Pending(0, 0), c.sent);
    }
}

// Team statistics pass for teams 0..3; host-only control messages leave the host alone.
TEST_F(aiNetworkEventsTest, StatisticsAndHostOnlyMessages)
{
    for (const int32_t team : {0, 3, 4, 5, -1})
    {
        SCOPED_TRACE(team);
        Clear();
        evEvent_TeamStatisticChange change;
        change.team = team;
        change.statisticId = 0;
        change.value = 1.0f;
        change.mode = 0;
        evEventManager::GetInstance()->RaiseTeamStatisticChange(change);
        Dispatch();
        EXPECT_EQ(Pending(0, 0), team >= 0 && team < 4);
    }
    for (const int32_t id : {0, 61, 62})
    {
        Clear();
        evEvent_StatisticChange change;
        change.ownerId = 1;
        change.statisticId = id;
        change.mode = 0;
        evEventManager::GetInstance()->RaiseStatisticChange(change);
        Dispatch();
        EXPECT_EQ(Pending(0, 0), id < 62) << id;
    }
    // On this client the host-only handlers send nothing.
    aiNetworkEventsHandler_NonEntity& handler = *aiNetwork_GetNonEntityHandler();
    Clear();
    evEvent_VariableReplicationUpdate values;
    std::snprintf(values.text, sizeof(values.text), "x=1");
    evEventManager::GetInstance()->RaiseVariableReplicationUpdate(values);
    Dispatch();
    handler.OnSetRespawner(400, 1);
    EXPECT_EQ(Outputs(), "0000");
    // A client's authority request goes to the host alone.
    evEvent_NetworkAuthorityTransfer transfer;
    transfer.transferType = 2;
    handler.OnNetworkAuthorityTransfer(transfer);
    EXPECT_EQ(Outputs(), "1000");
}

TEST_F(aiNetworkEventsTest, NothingAfterTheListenerIsGone)
{
    aiNetworkEventsListener::DestroyInstance();
    EXPECT_EQ(aiNetwork_GetNonEntityHandler(), nullptr);
    evEventManager::GetInstance()->RaiseDamageEffect(evEvent_DamageEffect(2, 1, 10.0f));
    evEvent_TeamStatisticChange change;
    change.team = 1;
    change.statisticId = 0;
    evEventManager::GetInstance()->RaiseTeamStatisticChange(change);
    Dispatch();
    EXPECT_EQ(Outputs(), "0000");
    aiNetworkEventsListener::CreateInstance();
}
} // namespace
