// The entities' network objects: which entities get which, the three chunks' codings (control
// samples as 4-bit deltas or full codes, the owner keeping what receivers rebuild), what a
// receiver takes (only from the owner, only values the entity can hold), the health and effects
// priorities, and the owner's physics sends.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Network/AI_NetPhysicsLODManager.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkObjects.h"
#include "AI/Network/AI_NetworkPhysics.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI_NetworkFixture.h"
#include "NG_LobbyTestSupport.h"
#include "Network/NG_Buffer.h"
#include "Network/NG_ChunkStream.h"
#include "Network/NG_Properties.h"
#include "Network/NG_TimeManager.h"

namespace
{
constexpr uint32_t kChunkWord = 0xFFFFFFFFu;

template <class Chunk>
void RoundTripInto(const Chunk& sent, Chunk& received, bool* refused = nullptr)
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
    received.Deserialise(reader);
    if (refused != nullptr)
        *refused = reader.m_refused;
}

float Control(uint32_t code)
{
    return aiNetworkPhysics_ControlQuantiser().Dequantise(code);
}

void RegisterInGameState(ngPropertyManager& manager)
{
    manager.AddPlayerProperty(ngPropertyDefinition("InGameState", ngPropertyKind_Integer));
}

// Entities: 0, 1 and 2 the aircraft of the players of nodes 0..2, 3 a complex AI aircraft of the
// host, 4 a ship, 5 a dying aircraft, 6 a building of the host. Every player is in the game.
class aiNetworkObjectsTest : public aiNetworkFixture
{
protected:
    // With playerClass entity 0 is a player aircraft of its own class (with weapon selections).
    void Make(bool host, bool playerClass = false)
    {
        for (int32_t i = 0; i < 3; ++i)
            Add({aiEntityType_PlayerAircraft, 100.0f, true, maVector3D(float(i) * 100.0f, 500.0f, 0.0f)});
        if (playerClass)
        {
            auto player = std::make_unique<aiPlayerAircraftEntity>();
            player->type = aiEntityType_PlayerAircraft;
            player->entityID = 0;
            player->currentHealth = 100.0f;
            player->SetStatus(aiPlacementStatus_Active);
            player->position = m_entities[0]->position;
            m_entities[0] = std::move(player);
        }
        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(600.0f, 500.0f, 0.0f)});
        Add({aiEntityType_Ship, 100.0f, true});
        Add({aiEntityType_DyingAircraft, 100.0f, true});
        Add({aiEntityType_Building, 100.0f, true});
        for (auto& entity : m_entities)
            entity->maxHealth = 100.0f;
        Build().ActivateInitialEntities();
        m_mesh = std::make_unique<fzPeerMesh>();
        m_mesh->registerProperties = &RegisterInGameState;
        m_mesh->Build(host);
        aiNetwork_SetHost(host);
        m_mesh->AddPlayers(host);
        ngPlayerManager& players = *m_mesh->system->GetPlayerManager();
        for (ngPeerNodeId node = 0; node < 3; ++node)
            players.FindPlayerByNode(node)->m_properties.FindValue("InGameState")->SetFromInt(2);
        aiNetwork_ResetGameVariables();
        aiNetworkController::CreateInstance();
        Slot(0, 0, {3, 6});
        Slot(1, 1);
        Slot(2, 2);
        Controller().CompleteInitialSetup();
        aiNetworkObjectManager::CreateInstance(uint32_t(m_entities.size()));
        aiNetworkObjects_GetCounts() = aiNetworkObjectCounts();
        for (auto& entity : m_entities)
        {
            aiNetwork_RefreshOwnership(*entity);
            Objects().CreateNetworkObjects(aiNetwork_IsEntityControlledHere(*entity), entity->GetId(), *entity);
        }
    }
    void TearDown() override
    {
        aiNetworkObjectManager::DestroyInstance();
        aiNetworkFixture::TearDown();
    }
    aiNetworkObjectManager& Objects() { return *aiNetworkObjectManager::GetInstance(); }
    aiEntity& Entity(int32_t id) { return *m_manager->GetEntity(id); }
    aiPhysics& Physics(int32_t id) { return *static_cast<aiPhysics*>(aiEntity_GetPhysicsData(Entity(id))); }
    aiFlightControls& Controls(int32_t id)
    {
        return *static_cast<aiFlightControls*>(aiEntity_GetControlsData(Entity(id)));
    }
};

TEST_F(aiNetworkObjectsTest, EachTypeGetsItsKindsOfObject)
{
    Make(true);
    struct Case
    {
        int32_t id;
        bool physics;
        bool health;
        bool effects;
    };
    for (const Case& c : {Case{0, true, true, true}, Case{3, true, true, true}, Case{4, false, false, false},
                          Case{5, false, false, false}, Case{6, false, true, false}})
    {
        EXPECT_EQ(Objects().GetPhysicsObject(c.id) != nullptr, c.physics) << c.id;
        EXPECT_EQ(Objects().GetHealthObject(c.id) != nullptr, c.health) << c.id;
        EXPECT_EQ(Objects().GetEffectsObject(c.id) != nullptr, c.effects) << c.id;
    }
    for (int32_t id : {-1, 7, 1000})
    {
        EXPECT_EQ(Objects().GetPhysicsObject(id), nullptr) << id;
        EXPECT_EQ(Objects().GetHealthObject(id), nullptr) << id;
    }
    // Created primed and not owned; the owner's update takes them.
    aiHealthNetworkObject& health = *Objects().GetHealthObject(3);
    EXPECT_FALSE(health.m_networkObject.IsOwned());
    EXPECT_EQ(health.m_health, 100.0f);
    Objects().SetLocalControl(3, true);
    EXPECT_TRUE(health.m_networkObject.IsOwned());
    EXPECT_TRUE(Objects().GetEffectsObject(3)->m_networkObject.IsOwned());
    const uint16_t id = health.m_objectId;
    ASSERT_NE(ngObjectManager::GetInstance()->GetObject(id), nullptr);
    Objects().DestroyNetworkObjects(3);
    EXPECT_EQ(Objects().GetHealthObject(3), nullptr);
    EXPECT_EQ(ngObjectManager::GetInstance()->GetObject(id), nullptr) << "the id is given back";
}

TEST_F(aiNetworkObjectsTest, ANewPhysicsChunkFacesForwardWithNoSamples)
{
    const aiPhysicsChunk chunk;
    EXPECT_EQ(chunk.m_state.m_orientation.w, 1.0f);
    EXPECT_EQ(chunk.m_state.m_orientation.x, 0.0f);
    EXPECT_EQ(chunk.m_state.m_orientation.y, 0.0f);
    EXPECT_EQ(chunk.m_state.m_orientation.z, 0.0f);
    EXPECT_EQ(chunk.m_entityId, -1);
    EXPECT_EQ(chunk.m_delivery, ngDelivery_Unsequenced);
}

// The first sample is coded against 128; a channel that moves by -8 .. +7 costs a 4-bit delta,
// by +8 or -9 a full code.
TEST_F(aiNetworkObjectsTest, SamplesCodeAsDeltasOrFullCodes)
{
    aiPhysicsChunk chunk;
    chunk.m_entityId = 1;
    chunk.m_firstSample = 1;
    chunk.m_lastSample = 2;
    chunk.m_sendTime = 2.0f;
    chunk.m_samples[1] = {Control(127), Control(120), Control(136), Control(119), true, false};
    chunk.m_samples[2] = {Control(135), Control(112), Control(143), Control(110), false, true};
    const std::vector<ngWireValue> expected = {
        {1, 768}, {1, 150}, {2, 150}, {std::bit_cast<uint32_t>(2.0f), kChunkWord}, {0, 1}, {0, 1},
        // Sample 1: 127 (-1), 120 (-8), 136 (+8), 119 (-9) against 128.
        {0, 1}, {0, 1}, {1, 1}, {1, 1}, {1, 1}, {0, 1}, {7, 15}, {0, 15}, {136, 255}, {119, 255},
        // Sample 2: +8, -8, +7, -9 against sample 1.
        {1, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {1, 1}, {135, 255}, {0, 15}, {15, 15}, {110, 255}};
    EXPECT_EQ(ngtest::Record(chunk), expected);
    aiPhysicsChunk received;
    bool refused = true;
    RoundTripInto(chunk, received, &refused);
    EXPECT_FALSE(refused);
    for (uint32_t i = 1; i <= 2; ++i)
    {
        EXPECT_EQ(received.m_samples[i].m_aileron, chunk.m_samples[i].m_aileron) << i;
        EXPECT_EQ(received.m_samples[i].m_elevator, chunk.m_samples[i].m_elevator) << i;
        EXPECT_EQ(received.m_samples[i].m_rudder, chunk.m_samples[i].m_rudder) << i;
        EXPECT_EQ(received.m_samples[i].m_throttle, chunk.m_samples[i].m_throttle) << i;
        EXPECT_EQ(received.m_samples[i].m_buttonA, chunk.m_samples[i].m_buttonA) << i;
        EXPECT_EQ(received.m_samples[i].m_buttonB, chunk.m_samples[i].m_buttonB) << i;
    }
}

// The owner keeps the decoded samples and rates: what it holds is what every receiver rebuilds,
// and a second send writes the same codes.
TEST_F(aiNetworkObjectsTest, TheOwnerKeepsWhatReceiversRebuild)
{
    aiPhysicsChunk chunk;
    chunk.m_entityId = 3;
    chunk.m_lastSample = 1;
    chunk.m_state.m_position = maVector3D(10.0f, 500.0f, -3.0f);
    chunk.m_state.m_speed = 120.0f;
    chunk.m_state.m_rates[0] = 0.123456f;
    chunk.m_state.m_rates[2] = -9.87654f;
    chunk.m_samples[0] = {0.3f, -0.71f, 0.05f, 1.0f, false, false};
    chunk.m_samples[1] = {0.31f, -0.7f, -1.0f, 0.99f, true, true};
    const std::vector<ngWireValue> first = ngtest::Record(chunk);
    EXPECT_NE(chunk.m_samples[0].m_aileron, 0.3f);
    EXPECT_EQ(chunk.m_samples[0].m_aileron, Control(aiNetworkPhysics_ControlQuantiser().Quantise(0.3f)));
    EXPECT_EQ(ngtest::Record(chunk), first);
    aiPhysicsChunk received;
    RoundTripInto(chunk, received);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(received.m_state.m_rates[i], chunk.m_state.m_rates[i]) << i;
    EXPECT_EQ(received.m_state.m_position.z, -3.0f);
    EXPECT_EQ(received.m_state.m_speed, 120.0f);
    EXPECT_EQ(received.m_samples[1].m_rudder, chunk.m_samples[1].m_rudder);
    EXPECT_EQ(received.m_samples[0].m_elevator, chunk.m_samples[0].m_elevator);
}

// The header's bounds let one past the history through: refused.
TEST_F(aiNetworkObjectsTest, SampleIndicesPastTheHistoryAreRefused)
{
    for (const auto& [first, last] : {std::pair{150u, 2u}, std::pair{1u, 150u}})
    {
        aiPhysicsChunk chunk;
        EXPECT_TRUE(ngtest::Refuses(chunk, {{1, 768}, {first, 150}, {last, 150}, {0, kChunkWord}, {0, 1}, {0, 1}}, 64))
            << first << " " << last;
    }
    aiPhysicsChunk chunk;
    EXPECT_FALSE(ngtest::Refuses(chunk, {{1, 768}, {149, 150}, {149, 150}, {0, kChunkWord}, {0, 1}, {0, 1}}, 64));
}

// A client receives the host's aircraft 3: a full chunk at (0, 0, 0) and history before any
// state are dropped; a partial one fills only its samples; only the owner's node is heard.
TEST_F(aiNetworkObjectsTest, AReceiverTakesPhysicsOnlyFromTheOwnerAndOnlyOnceItHasAState)
{
    Make(false);
    aiPhysicsNetworkObject& object = *Objects().GetPhysicsObject(3);
    aiPhysicsChunk partial;
    partial.m_entityId = 3;
    partial.m_firstSample = 2;
    partial.m_lastSample = 3;
    partial.m_samples[2].m_aileron = 0.5f;
    partial.m_samples[3].m_aileron = -0.5f;
    EXPECT_FALSE(partial.OnReceive(0));
    EXPECT_EQ(aiNetworkObjects_GetCounts().notInitialised, 1u);

    aiPhysicsChunk full;
    full.m_entityId = 3;
    full.m_lastSample = 1;
    full.m_samples[0].m_throttle = 0.75f;
    EXPECT_FALSE(full.OnReceive(0)) << "at the origin: not initialised yet";
    full.m_state.m_position = maVector3D(1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(full.OnReceive(1)) << "client 1 does not own the host's aircraft";
    EXPECT_EQ(aiNetworkObjects_GetCounts().notFromOwner, 1u);
    full.m_state.m_speed = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(full.OnReceive(0));
    EXPECT_EQ(aiNetworkObjects_GetCounts().badValue, 1u);
    full.m_state.m_speed = 80.0f;
    // Nothing arrived yet: no age; the host's aircraft is remote here, this machine's own is not.
    EXPECT_EQ(aiNetwork_GetRecordAge(3), -1.0f);
    EXPECT_TRUE(aiNetwork_IsRemote(3));
    EXPECT_TRUE(aiNetwork_IsSimulatedLocally(2));
    ngTimeManager::SetNetworkTime(5.0f);
    full.m_sendTime = 3.5f;
    EXPECT_TRUE(full.OnReceive(0));
    EXPECT_NEAR(aiNetwork_GetRecordAge(3), 1.5f, 0.05f) << "the network clock runs on";
    EXPECT_EQ(aiNetwork_GetRecordAge(2), -1.0f) << "simulated here";
    ngTimeManager::SetNetworkTime(0.0f);
    EXPECT_EQ(object.m_state.m_position.y, 2.0f);
    EXPECT_EQ(object.m_samples[0].m_throttle, 0.75f);

    EXPECT_TRUE(partial.OnReceive(0));
    EXPECT_EQ(object.m_samples[2].m_aileron, 0.5f);
    EXPECT_EQ(object.m_samples[3].m_aileron, -0.5f);
    EXPECT_EQ(object.m_samples[0].m_throttle, 0.75f) << "samples outside the chunk stay";
    EXPECT_EQ(object.m_state.m_speed, 80.0f);

    // Client 1's own aircraft is heard from client 1; no object, no taking.
    aiPhysicsChunk other;
    other.m_entityId = 1;
    other.m_state.m_position = maVector3D(5.0f, 5.0f, 5.0f);
    EXPECT_TRUE(other.OnReceive(1));
    other.m_entityId = 4;
    EXPECT_FALSE(other.OnReceive(1));
    EXPECT_EQ(aiNetworkObjects_GetCounts().noObject, 1u);
}

TEST_F(aiNetworkObjectsTest, HealthChunksCodeTheirChangedEntriesOnly)
{
    aiHealthChunk chunk;
    chunk.m_objectId = 7;
    chunk.m_health = 55.0f;
    chunk.m_hasEntries = true;
    chunk.m_entries = {10.0f, 20.0f, 30.0f};
    chunk.m_changed = {false, true, false};
    EXPECT_EQ(ngtest::Record(chunk),
              (std::vector<ngWireValue>{{7, 4095}, {std::bit_cast<uint32_t>(55.0f), kChunkWord}, {1, 1}, {3, 64}, {0, 1},
                                        {1, 1}, {std::bit_cast<uint32_t>(20.0f), kChunkWord}, {0, 1}}));
    aiHealthChunk received;
    received.m_entries = {1.0f, 2.0f, 3.0f};
    received.m_changed = {false, false, false};
    RoundTripInto(chunk, received);
    EXPECT_EQ(received.m_entries, (std::vector<float>{1.0f, 20.0f, 3.0f}));
    EXPECT_EQ(received.m_changed, (std::vector<bool>{false, true, false}));
    // Without entries the receiver's keep their values.
    chunk.m_hasEntries = false;
    aiHealthChunk kept;
    kept.m_entries = {4.0f};
    RoundTripInto(chunk, kept);
    EXPECT_EQ(kept.m_entries, std::vector<float>{4.0f});
    EXPECT_EQ(kept.m_health, 55.0f);
}

// A client hears the host's building 6: health the entity cannot hold, hit locations it does not
// have, ids of no health object and senders that do not own it are dropped.
TEST_F(aiNetworkObjectsTest, AReceiverTakesOnlyHealthTheEntityCanHoldFromItsOwner)
{
    Make(false);
    aiHealthNetworkObject& building = *Objects().GetHealthObject(6);
    const uint16_t id = building.m_objectId;
    ASSERT_NE(id, ngNetworkObject::NoId);
    // Until the owner's health arrives the entity keeps its own.
    Entity(6).currentHealth = 77.0f;
    Objects().UpdateEntity(Entity(6), 0.0f);
    EXPECT_EQ(Entity(6).currentHealth, 77.0f);
    struct Case
    {
        const char* what;
        uint16_t objectId;
        float health;
        size_t entries;
        ngPeerConnectionId connection;
        bool taken;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"above the maximum", id, 150.0f, 0, 0, false},
        {"not a number", id, nan, 0, 0, false},
        {"infinite", id, -std::numeric_limits<float>::infinity(), 0, 0, false},
        {"hit locations the building does not have", id, 40.0f, 2, 0, false},
        {"from client 1", id, 40.0f, 0, 1, false},
        {"a free id", uint16_t(id + 40), 40.0f, 0, 0, false},
        {"the host's own", id, 40.0f, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        aiHealthChunk chunk;
        chunk.m_objectId = c.objectId;
        chunk.m_health = c.health;
        chunk.m_hasEntries = c.entries > 0;
        chunk.m_entries.assign(c.entries, 1.0f);
        chunk.m_changed.assign(c.entries, true);
        EXPECT_EQ(chunk.OnReceive(c.connection), c.taken) << c.what;
        EXPECT_EQ(building.m_health, c.taken ? 40.0f : 100.0f) << c.what;
    }
    const aiNetworkObjectCounts& counts = aiNetworkObjects_GetCounts();
    EXPECT_EQ(counts.badValue, 4u);
    EXPECT_EQ(counts.notFromOwner, 1u);
    EXPECT_EQ(counts.noObject, 1u);
    // An id of another chunk type: the effects object's.
    aiHealthChunk wrong;
    wrong.m_objectId = Objects().GetEffectsObject(3)->m_networkObject.GetId();
    EXPECT_FALSE(wrong.OnReceive(0));
    EXPECT_EQ(counts.noObject, 2u);
    // The receiver's update writes the stored health into the entity.
    Objects().UpdateEntity(Entity(6), 0.0f);
    EXPECT_EQ(Entity(6).currentHealth, 40.0f);
}

TEST_F(aiNetworkObjectsTest, HealthPriorityJumpsWhenDirtyOrForcedAndGrowsAfterThirtyComputations)
{
    Make(true);
    aiHealthNetworkObject& health = *Objects().GetHealthObject(6);
    ngNetworkObject& object = health.m_networkObject;
    // Not owned: nothing.
    object.SetDirtyForAll(true);
    object.Accumulate(1, 1.0f);
    EXPECT_EQ(object.GetPriority(1), 0.0f);
    // The owner's update takes it: dirty towards every node in the game.
    Objects().UpdateEntity(Entity(6), 0.016f);
    EXPECT_TRUE(object.IsOwned());
    EXPECT_EQ(object.Accumulate(1, 1.0f), aiNetworkObject_UrgentPriority);
    health.OnSent(1, object);
    object.ClearEntries();
    // Clean: the priority stays until 30 computations have passed, then grows with the time.
    for (int i = 0; i < 30; ++i)
        object.Accumulate(1, 1.0f);
    EXPECT_EQ(object.GetPriority(1), 0.0f);
    EXPECT_NEAR(object.Accumulate(1, 1.0f), 31.0f * 0.002f, 1e-6f);
    // Forced: the maximum once, then forced is cleared.
    health.OnSent(1, object);
    object.ClearEntries();
    health.m_forced = true;
    EXPECT_EQ(object.Accumulate(2, 0.0f), aiNetworkObject_UrgentPriority);
    EXPECT_FALSE(health.m_forced);
    // A change of health makes it dirty again.
    Entity(6).currentHealth = 70.0f;
    Objects().UpdateEntity(Entity(6), 0.016f);
    EXPECT_TRUE(object.IsDirty(1));
    EXPECT_EQ(health.m_health, 70.0f);
}

// A node that comes into the game after the owner's last send (a late joiner): the send to the
// others cleared its entry too, yet it gets the health and the fire requests as they stand,
// once; a node that had them gets nothing new.
TEST_F(aiNetworkObjectsTest, ANodeComingIntoTheGameGetsWhatTheOthersWereSent)
{
    Make(true);
    ngPlayerManager& players = *m_mesh->system->GetPlayerManager();
    const auto setInGame = [&](int32_t state) {
        players.FindPlayerByNode(2)->m_properties.FindValue("InGameState")->SetFromInt(state);
        aiNetwork_ResetGameVariables();
    };
    setInGame(1);
    aiHealthNetworkObject& health = *Objects().GetHealthObject(6);
    aiEffectsNetworkObject& effects = *Objects().GetEffectsObject(3);
    Controls(3).controlFlags = 0x10u;
    Objects().UpdateEntity(Entity(6), 0.016f);
    Objects().UpdateEntity(Entity(3), 0.016f);
    for (ngNetworkObject* object : {&health.m_networkObject, &effects.m_networkObject})
    {
        EXPECT_EQ(object->Accumulate(1, 0.0f), aiNetworkObject_UrgentPriority);
        EXPECT_EQ(object->Accumulate(2, 0.0f), 0.0f) << "still loading";
        object->ClearEntries();
    }
    health.OnSent(1, health.m_networkObject);
    // Three hit locations, their changes already sent to the others.
    health.m_entries = {10.0f, 20.0f, 30.0f};
    health.m_changed.assign(3, false);
    health.m_hasEntries = false;
    setInGame(2);
    for (ngNetworkObject* object : {&health.m_networkObject, &effects.m_networkObject})
    {
        EXPECT_EQ(object->Accumulate(2, 0.0f), aiNetworkObject_UrgentPriority);
        EXPECT_EQ(object->Accumulate(1, 0.0f), 0.0f);
        object->ClearEntries();
        EXPECT_EQ(object->Accumulate(2, 0.0f), 0.0f) << "once";
    }
    // The hit locations travel as changes: the newcomer's send carries them all.
    EXPECT_TRUE(health.m_hasEntries);
    EXPECT_EQ(health.m_changed, std::vector<bool>(3, true));
    // Out of the game and back (a new round's load): it is sent again.
    setInGame(3);
    EXPECT_EQ(health.m_networkObject.Accumulate(2, 0.0f), 0.0f);
    setInGame(2);
    EXPECT_EQ(health.m_networkObject.Accumulate(2, 0.0f), aiNetworkObject_UrgentPriority);
}

// A machine that has not heard of an ownership change yet refuses the new owner's first copy: the
// new owner sends its health and fire state again a second later, three times, then no more health
// (the fire state goes on once a second, below).
TEST_F(aiNetworkObjectsTest, ANewOwnerSendsAgainWhileTheOthersLearnOfTheChange)
{
    Make(true);
    aiHealthNetworkObject& health = *Objects().GetHealthObject(6);
    aiEffectsNetworkObject& effects = *Objects().GetEffectsObject(3);
    ngTimeManager::SetNetworkTime(10.0f);
    Objects().UpdateEntity(Entity(6), 0.016f);
    Objects().UpdateEntity(Entity(3), 0.016f);
    const auto sentAt = [&](float now) {
        for (ngNetworkObject* object : {&health.m_networkObject, &effects.m_networkObject})
            object->ClearEntries();
        health.OnSent(1, health.m_networkObject);
        ngTimeManager::SetNetworkTime(now);
        Objects().UpdateEntity(Entity(6), 0.016f);
        Objects().UpdateEntity(Entity(3), 0.016f);
        return std::make_pair(health.m_networkObject.IsDirty(1), effects.m_networkObject.IsDirty(1));
    };
    EXPECT_EQ(sentAt(10.5f), std::make_pair(false, false));
    EXPECT_EQ(sentAt(11.1f), std::make_pair(true, true));
    EXPECT_EQ(health.m_hasEntries, !health.m_entries.empty());
    EXPECT_EQ(health.m_changed, std::vector<bool>(health.m_entries.size(), true)) << "with every hit location";
    EXPECT_EQ(sentAt(11.5f), std::make_pair(false, false));
    EXPECT_EQ(sentAt(12.2f), std::make_pair(true, true));
    EXPECT_EQ(sentAt(13.3f), std::make_pair(true, true));
    EXPECT_EQ(sentAt(14.4f), std::make_pair(false, true));
    EXPECT_EQ(sentAt(20.0f), std::make_pair(false, true));
    ngTimeManager::SetNetworkTime(0.0f);
}

// The effects chunk travels unsequenced: the owner sends its fire bits again once a second without
// a send, whatever changed, so a copy that lost a change (left firing or silent) takes the
// owner's state at the next one. A change sends at once and restarts the second.
TEST_F(aiNetworkObjectsTest, TheOwnerSendsItsFireBitsAgainOnceASecondSoALostChangeHeals)
{
    Make(true);
    aiEffectsNetworkObject& effects = *Objects().GetEffectsObject(3);
    const auto dirtyAt = [&](float now, uint32_t fire) {
        effects.m_networkObject.ClearEntries();
        ngTimeManager::SetNetworkTime(now);
        Controls(3).controlFlags = fire;
        Objects().UpdateEntity(Entity(3), 0.016f);
        return effects.m_networkObject.IsDirty(1);
    };
    // Taken at 100 (settling resends at 101, 102, 103 fall in with the refresh).
    EXPECT_TRUE(dirtyAt(100.0f, 0u));
    struct Step
    {
        float now;
        uint32_t fire;
        bool dirty;
    };
    // The times keep clear of the due times: the network clock is the local one plus an offset.
    const Step steps[] = {
        {100.5f, 0u, false},    {101.1f, 0u, true},     {101.5f, 0x10u, true}, {101.9f, 0x10u, false},
        {102.2f, 0x10u, true},  {102.6f, 0x10u, false}, {103.1f, 0x10u, true}, {103.6f, 0x10u, false},
        {104.3f, 0x10u, true},  {104.8f, 0x10u, false}, {110.0f, 0x10u, true}, {110.5f, 0x10u, false},
        {110.7f, 0u, true},     {111.2f, 0u, false},
        // The clock of a new session starts again: the refresh with it.
        {2.0f, 0u, true},       {2.5f, 0u, false},      {3.2f, 0u, true},
    };
    for (const Step& step : steps)
        EXPECT_EQ(dirtyAt(step.now, step.fire), step.dirty) << step.now;
    EXPECT_EQ(effects.m_fireBits, 0u);
    ngTimeManager::SetNetworkTime(0.0f);
}

// The player block: the camera frame's orientation (the identity while the frame is unset), the
// two words after the camera data as they are, the warspeed flag; the owner's chunk of a player
// aircraft carries it, an AI aircraft's does not.
TEST_F(aiNetworkObjectsTest, APlayerAircraftsChunkCarriesItsCameraAndFlags)
{
    aiFlightPhysicsPlayer player{};
    aiNetworkPlayerBlock block;
    aiNetworkPhysics_FillPlayerBlock(player, block);
    EXPECT_EQ(block.m_cameraOrientation.w, 1.0f) << "an unset frame";
    EXPECT_EQ(block.m_cameraOrientation.x, 0.0f);
    const maQuaternion turned = {std::sqrt(0.5f), 0.0f, std::sqrt(0.5f), 0.0f};
    maMatrix4x4_FromQuaternion(&player.m_cameraData.m_refMatrix, turned);
    player.m_cameraRollRate = 1.5f;
    player.m_warspeedAtLimit = 1;
    player.m_warspeedActive = 1;
    aiNetworkPhysics_FillPlayerBlock(player, block);
    const float sign = block.m_cameraOrientation.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * block.m_cameraOrientation.w, turned.w, 1e-5f);
    EXPECT_NEAR(sign * block.m_cameraOrientation.y, turned.y, 1e-5f);
    EXPECT_NEAR(block.m_cameraOrientation.x, 0.0f, 1e-5f);
    EXPECT_EQ(block.m_values[0], 0x3FC00000u) << "1.5 as its bits";
    EXPECT_EQ(block.m_values[1], 1u);
    EXPECT_TRUE(block.m_flagA);
    EXPECT_EQ(block.m_secondaryWeapon, 0);

    Make(false);
    for (const auto& [id, carried] : {std::pair{1, true}, std::pair{3, false}})
    {
        aiPhysicsNetworkObject& object = *Objects().GetPhysicsObject(id);
        object.m_initialised = false;
        Physics(id).m_trajectory.m_position = maVector3D(1.0f, 500.0f, 0.0f);
        object.UpdateWithLocalData(Entity(id), Physics(id), Controls(id));
        EXPECT_EQ(object.m_hasPlayerBlock, carried) << id;
        aiPhysicsChunk received;
        RoundTripInto<aiPhysicsChunk>(object, received);
        EXPECT_EQ(received.m_hasPlayerBlock, carried) << id;
    }
}

TEST_F(aiNetworkObjectsTest, EffectsCarryTheFireBitsToThePhysicsObjectOnly)
{
    aiEffectsChunk chunk;
    chunk.m_entityId = 3;
    chunk.m_fireBits = 0x3Fu;
    chunk.m_fireBits2 = 0x1Au;
    EXPECT_EQ(ngtest::Record(chunk), (std::vector<ngWireValue>{{3, 768}, {3, 3}, {1, 3}}));
    EXPECT_EQ(chunk.m_fireBits, 0x30u) << "bits 0 to 3 are cleared after writing";
    EXPECT_EQ(chunk.m_fireBits2, 0x10u);

    Make(false);
    aiPhysicsNetworkObject& physics = *Objects().GetPhysicsObject(3);
    aiEffectsChunk fire;
    fire.m_entityId = 3;
    fire.m_fireBits = 0x20u;
    EXPECT_TRUE(fire.OnReceive(0));
    EXPECT_FALSE(physics.m_fire1);
    EXPECT_TRUE(physics.m_fire2);
    EXPECT_FALSE(fire.OnReceive(1)) << "not from the owner";
    fire.m_entityId = 6;
    EXPECT_FALSE(fire.OnReceive(0)) << "a building has no physics object";

    // The owner's effects object is dirty when the fire requests change.
    aiEffectsNetworkObject& effects = *Objects().GetEffectsObject(2);
    Controls(2).controlFlags = 0x10u;
    Objects().UpdateEntity(Entity(2), 0.016f);
    EXPECT_EQ(effects.m_fireBits, 0x10u);
    EXPECT_EQ(effects.m_networkObject.Accumulate(0, 0.0f), aiNetworkObject_UrgentPriority);
}

// A copy of the host's AI aircraft (entity 3 on a client) fires as the owner's effects say,
// whatever its own AI chose; the physics chunks of an AI aircraft, which carry no fire flags,
// leave them. Every other aircraft follows its own controls.
TEST_F(aiNetworkObjectsTest, ACopyOfAnAIAircraftFiresAsItsOwnerSays)
{
    Make(false);
    ASSERT_TRUE(aiNetwork_IsRemote(3));
    const uint32_t all = aiControlFlag_FirePrimary | aiControlFlag_FireSelected | aiControlFlag_FirePrimaryAlt;
    // Its own AI fires the primary group; the owner's flags: none yet.
    EXPECT_EQ(aiNetwork_WeaponFireFlags(Entity(3), 0x1u | aiControlFlag_FirePrimary | aiControlFlag_FirePrimaryAlt), 0x1u)
        << "only the fire bits are the owner's";
    aiEffectsChunk fire;
    fire.m_entityId = 3;
    fire.m_fireBits = 0x20u;
    ASSERT_TRUE(fire.OnReceive(0));
    EXPECT_EQ(aiNetwork_WeaponFireFlags(Entity(3), aiControlFlag_FirePrimary), aiControlFlag_FireSelected);
    EXPECT_EQ(aiNetwork_WeaponFireFlags(Entity(3), 0u), aiControlFlag_FireSelected);

    // The owner's physics chunks come between its effects: no player block, no fire flags taken.
    aiPhysicsChunk full;
    full.m_entityId = 3;
    full.m_state.m_position = maVector3D(1.0f, 2.0f, 3.0f);
    full.m_sendTime = 1.0f;
    ASSERT_TRUE(full.OnReceive(0));
    EXPECT_EQ(aiNetwork_WeaponFireFlags(Entity(3), 0u), aiControlFlag_FireSelected) << "still firing";
    fire.m_fireBits = 0x10u;
    ASSERT_TRUE(fire.OnReceive(0));
    EXPECT_EQ(aiNetwork_WeaponFireFlags(Entity(3), all), aiControlFlag_FirePrimary);
    fire.m_fireBits = 0u;
    ASSERT_TRUE(fire.OnReceive(0));
    EXPECT_EQ(aiNetwork_WeaponFireFlags(Entity(3), all), 0u) << "the owner stopped";

    // A player aircraft's chunk carries its fire flags in the player block and they are taken.
    aiPhysicsChunk player;
    player.m_entityId = 0;
    player.m_state.m_position = maVector3D(1.0f, 2.0f, 3.0f);
    player.m_sendTime = 1.0f;
    player.m_hasPlayerBlock = true;
    player.m_fire1 = true;
    ASSERT_TRUE(player.OnReceive(0));
    EXPECT_TRUE(Objects().GetPhysicsObject(0)->m_fire1);
    player.m_fire1 = false;
    ASSERT_TRUE(player.OnReceive(0));
    EXPECT_FALSE(Objects().GetPhysicsObject(0)->m_fire1);

    // Its own controls: this machine's player aircraft, a remote player aircraft (its owner's
    // relayed requests are in its controls already) and, outside a network game, the AI copy.
    struct Case
    {
        int32_t entity;
        bool networkGame;
    };
    for (const Case& c : {Case{2, true}, Case{0, true}, Case{3, false}})
    {
        meGameState::GetInstance()->SetNetworkGame(c.networkGame);
        EXPECT_EQ(aiNetwork_WeaponFireFlags(Entity(c.entity), all), all) << c.entity;
    }
    meGameState::GetInstance()->SetNetworkGame(true);
}

// On the host, which flies it, the AI aircraft fires by its own AI, whatever its effects object
// last held.
TEST_F(aiNetworkObjectsTest, TheOwnersAIAircraftFiresByItsOwnAI)
{
    Make(true);
    ASSERT_FALSE(aiNetwork_IsRemote(3));
    Objects().GetPhysicsObject(3)->m_fire2 = true;
    EXPECT_EQ(aiNetwork_WeaponFireFlags(Entity(3), aiControlFlag_FirePrimary), aiControlFlag_FirePrimary);
}

// The owner's physics update: a full update first (sample 0, reliably, to every node in the
// game), then one sample more per update on the unsequenced stream from the oldest sample a node
// lacks.
TEST_F(aiNetworkObjectsTest, TheOwnerSendsItsHistoryToEveryNodeInTheGame)
{
    Make(true);
    aiPhysicsNetworkObject& object = *Objects().GetPhysicsObject(3);
    Physics(3).m_trajectory.m_position = maVector3D(100.0f, 200.0f, 300.0f);
    Physics(3).m_trajectory.m_speed = 0.0f;
    object.m_initialised = false;
    Controls(3).yaw = 0.25f;
    Objects().UpdateEntity(Entity(3), 0.016f);
    EXPECT_EQ(object.m_lastSample, 0u);
    EXPECT_EQ(object.m_state.m_position.x, 100.0f);
    EXPECT_EQ(object.m_nextSample[1], 0u) << "nothing is sent with sample 0 alone";
    ngPeerList& peers = *ngPeerList::GetInstance();
    for (int c = 1; c < 3; ++c)
        EXPECT_FALSE(peers.GetConnection(uint32_t(c))->HasPendingOutput()) << c;
    Objects().UpdateEntity(Entity(3), 0.016f);
    EXPECT_EQ(object.m_lastSample, 1u);
    EXPECT_EQ(object.m_firstSample, 0u);
    EXPECT_EQ(object.m_delivery, ngDelivery_Reliable);
    EXPECT_EQ(object.m_nextSample[1], 2u);
    EXPECT_EQ(object.m_nextSample[2], 2u);
    EXPECT_EQ(object.m_nextSample[0], 0u) << "not to this machine";
    for (int c = 1; c < 3; ++c)
        EXPECT_TRUE(peers.GetConnection(uint32_t(c))->HasPendingOutput()) << c;
    Objects().UpdateEntity(Entity(3), 0.016f);
    EXPECT_EQ(object.m_firstSample, 2u);
    EXPECT_EQ(object.m_delivery, ngDelivery_Unsequenced);
    EXPECT_EQ(object.m_samples[2].m_aileron, Control(aiNetworkPhysics_ControlQuantiser().Quantise(0.25f)));
    // A remote aircraft is not sent: client 1's.
    Objects().UpdateEntity(Entity(1), 0.016f);
    EXPECT_EQ(Objects().GetPhysicsObject(1)->m_lastSample, 0u);
    EXPECT_FALSE(Objects().GetPhysicsObject(1)->m_initialised);
}

// The trajectory-only switch: every update of a living aircraft copies its state and sends it
// state-only (the receiver takes the state without a history); turning it off makes the next
// update full again.
TEST_F(aiNetworkObjectsTest, TheTrajectoryOnlySwitchSendsTheStateOnEveryUpdate)
{
    Make(true);
    aiPhysicsNetworkObject& object = *Objects().GetPhysicsObject(3);
    object.m_initialised = false;
    Physics(3).m_trajectory.m_speed = 0.0f;
    Physics(3).m_trajectory.m_position = maVector3D(100.0f, 200.0f, 300.0f);
    Objects().UpdateEntity(Entity(3), 0.016f);
    Objects().UpdateEntity(Entity(3), 0.016f);
    ASSERT_EQ(object.m_lastSample, 1u);
    aiNetworkPhysics_SetTrajectoryOnly(true);
    EXPECT_TRUE(aiNetworkPhysics_IsTrajectoryOnly());
    for (float x : {110.0f, 120.0f})
    {
        Physics(3).m_trajectory.m_position = maVector3D(x, 200.0f, 300.0f);
        Objects().UpdateEntity(Entity(3), 0.016f);
        EXPECT_TRUE(object.m_stateOnly);
        EXPECT_EQ(object.m_state.m_position.x, x) << "the state of every update";
        aiPhysicsChunk received;
        RoundTripInto<aiPhysicsChunk>(object, received);
        EXPECT_TRUE(received.m_stateOnly);
        EXPECT_TRUE(received.IsFull());
        EXPECT_EQ(received.m_state.m_position.x, x);
    }
    aiNetworkPhysics_SetTrajectoryOnly(false);
    Physics(3).m_trajectory.m_position = maVector3D(130.0f, 200.0f, 300.0f);
    Objects().UpdateEntity(Entity(3), 0.016f);
    EXPECT_FALSE(object.m_stateOnly);
    EXPECT_EQ(object.m_lastSample, 0u) << "leaving state-only mode makes a full update";
    EXPECT_EQ(object.m_state.m_position.x, 130.0f);
    Objects().UpdateEntity(Entity(3), 0.016f);
    EXPECT_EQ(object.m_lastSample, 1u);
    EXPECT_EQ(object.m_state.m_position.x, 130.0f) << "a partial update keeps the full one's state";
}

// A player aircraft's full update carries its camera frame (the replay on the other machines starts
// from it); an AI aircraft's carries no player block.
TEST_F(aiNetworkObjectsTest, APlayerAircraftsFullUpdateCarriesItsCameraFrame)
{
    Make(true);
    auto& player = *static_cast<aiFlightPhysicsPlayer*>(aiEntity_GetPhysicsData(Entity(0)));
    maQuaternion turned;
    maQuaternion_FromAxisAngle(&turned, {0.5f, maVector3D(0.0f, 1.0f, 0.0f)});
    maMatrix4x4_FromQuaternionAndPosition(&player.m_cameraData.m_refMatrix, turned, maVector3D(0.0f, 500.0f, 0.0f));
    Objects().GetPhysicsObject(0)->m_initialised = false;
    Objects().UpdateEntity(Entity(0), 0.016f);
    const aiPhysicsNetworkObject& object = *Objects().GetPhysicsObject(0);
    ASSERT_TRUE(object.m_hasPlayerBlock);
    EXPECT_NEAR(std::fabs(maQuaternion_Dot(object.m_player.m_cameraOrientation, turned)), 1.0f, 1e-5f);
    Objects().GetPhysicsObject(3)->m_initialised = false;
    Objects().UpdateEntity(Entity(3), 0.016f);
    EXPECT_FALSE(Objects().GetPhysicsObject(3)->m_hasPlayerBlock);
}

// The local player's secondary weapon index goes with its player block (an index past 0..3 is
// reported and sent clamped); the receiver's aircraft takes the owner's index.
TEST_F(aiNetworkObjectsTest, TheSecondaryWeaponIndexTravelsWithThePlayerBlock)
{
    Make(true, true);
    meGameState::GetInstance()->SetPlayerEntityId(0);
    auto& aircraft = dynamic_cast<aiPlayerAircraftEntity&>(Entity(0));
    aiPhysicsNetworkObject& object = *Objects().GetPhysicsObject(0);
    const struct
    {
        int32_t selected, sent;
        bool reported;
    } cases[] = {{0, 0, false}, {2, 2, false}, {3, 3, false}, {5, 3, true}, {-1, 0, true}};
    for (const auto& c : cases)
    {
        aircraft.m_selectedWeaponGroup = c.selected;
        object.m_initialised = false;
        twLogCapture log;
        Objects().UpdateEntity(Entity(0), 0.016f);
        ASSERT_TRUE(object.m_hasPlayerBlock);
        EXPECT_EQ(object.m_player.m_secondaryWeapon, c.sent) << c.selected;
        EXPECT_EQ(log.Text().find("Secondary weapon index out of expected bounds") != std::string::npos, c.reported)
            << c.selected << ": " << log.Text();
    }

    // The receiver's side: the chunk's index becomes the remote aircraft's selection.
    aiPhysicsNetworkObject received;
    received.m_state.m_position = maVector3D(1.0f, 500.0f, 0.0f);
    received.m_sendTime = 10.0f;
    received.m_hasPlayerBlock = true;
    received.m_player.m_secondaryWeapon = 2;
    aircraft.m_selectedWeaponGroup = 0;
    aiNetworkPhysics record;
    aiNetworkPhysics_Init(record);
    aiNetworkPhysics_ApplyToNetworkPhysics(received, &aircraft, record, 1.0f / 30.0f, true);
    EXPECT_EQ(aircraft.m_selectedWeaponGroup, 2);
    EXPECT_EQ(record.m_authoritative.m_playerData.m_secondaryWeapon, 2);
    meGameState::GetInstance()->SetPlayerEntityId(-1);
}

// With the levels-of-detail record the owner sends by band. This machine has no player aircraft
// of its own here, so every peer is banded at the dead-plane distance (2500 m, the second band)
// and gets the chunk when 5 samples are missing; without the record, every update.
TEST_F(aiNetworkObjectsTest, TheOwnerSendsByDistanceBandWithTheLevelsOfDetailRecord)
{
    Make(true);
    NetPhysicsLODManager& manager =
        *static_cast<NetPhysicsLODManager*>(NetPhysicsLODManager::Create(nullptr, nullptr, nullptr));
    ASSERT_EQ(NetPhysicsLODManager::GetInstance(), &manager);
    for (const auto& [distance, frequency] : {std::pair{150.0f, 0u}, std::pair{3000.0f, 4u}})
    {
        NetPhysicsLODInfo info;
        info.MaxDistance = distance;
        info.SendFrequency = frequency;
        manager.LevelsOfDetail.push_back(info);
    }
    ASSERT_EQ(m_manager->GetPlayerEntity(), nullptr);
    aiPhysicsNetworkObject& object = *Objects().GetPhysicsObject(3);
    Physics(3).m_trajectory.m_speed = 0.0f;
    object.m_initialised = false;
    std::vector<uint32_t> sentTo[3];
    for (uint32_t update = 0; update < 12; ++update)
    {
        Objects().UpdateEntity(Entity(3), 0.016f);
        for (uint32_t node = 1; node < 3; ++node)
            if (object.m_nextSample[node] == object.m_lastSample + 1)
                sentTo[node].push_back(object.m_lastSample);
    }
    NetPhysicsLODManager::Destroy(&manager, false);
    EXPECT_EQ(NetPhysicsLODManager::GetInstance(), nullptr);
    // Sample 1 goes reliably to both (nothing received yet), then every fifth sample.
    const std::vector<uint32_t> everyFifth = {1, 6, 11};
    EXPECT_EQ(sentTo[1], everyFifth);
    EXPECT_EQ(sentTo[2], everyFifth);

    // Without the record: every update again.
    const uint32_t last = object.m_lastSample;
    Objects().UpdateEntity(Entity(3), 0.016f);
    EXPECT_EQ(object.m_lastSample, last + 1);
    EXPECT_EQ(object.m_nextSample[1], last + 2);
    EXPECT_EQ(object.m_nextSample[2], last + 2);
}
} // namespace

// The controls dump: a header with the direction, the sample range, the entity and the send time,
// then a line a sample from the first to the last (never past the history), ten to a trace line.
TEST(aiNetworkControlsDump, WritesTheSampleRangeTenLinesAtATime)
{
    aiPhysicsChunk chunk;
    chunk.m_entityId = 12;
    chunk.m_sendTime = 3.5f;
    chunk.m_firstSample = 3;
    chunk.m_lastSample = 14;
    for (uint32_t i = 0; i < aiNetworkPhysics_SampleCount; ++i)
        chunk.m_samples[i] = {0.5f, -0.25f, 0.0f, 1.0f, i % 2 == 1, false};
    {
        twLogCapture log;
        chunk.DumpControls(true);
        const std::string text = log.Text();
        EXPECT_NE(text.find("Sending controls data [  3- 14] for entity 12 at time   3.500:\n"), std::string::npos) << text;
        EXPECT_NE(text.find("[  3]= 0.500 -0.250  0.000  1.000 1\n"), std::string::npos) << text;
        EXPECT_NE(text.find("[ 14]= 0.500 -0.250  0.000  1.000 0\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("[  2]="), std::string::npos);
        EXPECT_EQ(text.find("[ 15]="), std::string::npos);
        // Twelve samples: one trace line of ten and one of two, after the header.
        size_t traced = 0;
        for (size_t at = text.find("@"); at != std::string::npos; at = text.find("@", at + 1))
            ++traced;
        EXPECT_EQ(traced, 3u) << text;
    }
    chunk.m_firstSample = 148;
    chunk.m_lastSample = 400;
    twLogCapture log;
    chunk.DumpControls(false);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Received controls data [148-400]"), std::string::npos) << text;
    EXPECT_NE(text.find("[149]="), std::string::npos);
    EXPECT_EQ(text.find("[150]="), std::string::npos) << "never past the history";
}
