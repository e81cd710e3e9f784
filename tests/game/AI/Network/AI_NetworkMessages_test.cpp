// The game's network messages where they arrive: what each receiver does, what it refuses to do
// (entities controlled here, already dying, unknown ids, a mission still loading) and the
// messages it drops because of their sender.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AI/Network/AI_NetworkMessages.h"
#include "Metagame/InGame/ME_InGameFlow.h"
#include "AI_NetworkFixture.h"
#include "Network/NG_MarshallingRegistrar.h"

namespace
{
std::vector<evEvent_DamageEffect>& Damages()
{
    static std::vector<evEvent_DamageEffect> damages;
    return damages;
}
void RecordDamage(const void* payload)
{
    Damages().push_back(*static_cast<const evEvent_DamageEffect*>(payload));
}

// This machine is client node 2 flying entity 2; the host (node 0, connection 0) flies entity 0,
// client 1 (connection 1) entity 1; entity 3 is nobody's.
class aiNetworkMessagesTest : public aiNetworkFixture
{
protected:
    void SetUp() override
    {
        aiNetworkFixture::SetUp();
        for (int32_t i = 0; i < 4; ++i)
            Add({aiEntityType_SimpleAIAircraft, 100.0f});
        Build();
        Mesh(false);
        for (uint32_t slot = 0; slot < 3; ++slot)
            Slot(slot, int32_t(slot));
        Controller().CompleteInitialSetup();
        Damages().clear();
        evEventManager::GetInstance()->AddListener(evEventType_DamageEffect, &RecordDamage);
    }
    void TearDown() override
    {
        evEventManager::GetInstance()->RemoveListener(evEventType_DamageEffect, &RecordDamage);
        aiNetworkFixture::TearDown();
    }
    static constexpr ngPeerConnectionId kFromHost = 0;
    static constexpr ngPeerConnectionId kFromClient1 = 1;
};

TEST_F(aiNetworkMessagesTest, EveryClassIsRegisteredByNameOnItsStream)
{
    ngMarshallingRegistrar::Initialise();
    uint32_t count = 0;
    const ngDataChunk* const* classes = aiNetworkMessages_GetClasses(&count);
    ASSERT_EQ(count, 25u) << "twenty-four NV_ classes and the control-data request";
    const char* const unreliable[] = {"NV_DamageEffect", "NV_FlakFire", "NV_TurretTarget", "NV_NetworkTurretAimPoint"};
    for (uint32_t i = 0; i < count; ++i)
    {
        const char* name = classes[i]->GetType()->GetName();
        SCOPED_TRACE(name);
        EXPECT_TRUE(ngMarshallingRegistrar::Get()->IsRegistered(*classes[i]));
        EXPECT_EQ(ngMarshallingRegistrar::Get()->GetPrototype(*classes[i]->GetTypeId()), classes[i]);
        const bool sequenced = std::find_if(std::begin(unreliable), std::end(unreliable), [&](const char* n) {
                                   return std::strcmp(n, name) == 0;
                               }) != std::end(unreliable);
        std::unique_ptr<ngDataChunk> fresh(classes[i]->CreateNew());
        EXPECT_EQ(fresh->m_typeId, ngDataChunk::NoTypeId);
        EXPECT_EQ(fresh->m_delivery, sequenced ? ngDelivery_Sequenced : ngDelivery_Reliable);
    }
}

// Damage reaches its target marked as from the network, from the machine that controls the
// source or the target; the host relays for every node.
TEST_F(aiNetworkMessagesTest, DamageArrivesMarkedFromAMachineThatControlsOneOfItsEntities)
{
    struct Case
    {
        const char* what;
        int32_t source;
        int32_t target;
        ngPeerConnectionId from;
        bool taken;
    };
    const Case cases[] = {
        {"client 1 shot our aircraft", 1, 2, kFromClient1, true},
        {"an AI (the host's) hit client 1's aircraft, relayed", 3, 1, kFromHost, true},
        {"client 1 claims the host shot us", 0, 2, kFromClient1, false},
        {"client 1 damages nobody's entity", -1, 3, kFromClient1, false},
        {"no such target", 1, 40, kFromClient1, false},
        {"no target", 1, -1, kFromClient1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Damages().clear();
        aiNetworkMessages_GetCounts() = aiNetworkMessageCounts();
        aiEntity* target = c.target >= 0 && c.target < 4 ? m_entities[size_t(c.target)].get() : nullptr;
        const float before = target != nullptr ? target->currentHealth : 0.0f;
        NV_DamageEffect message(evEvent_DamageEffect(c.source, c.target, 10.0f));
        message.m_flags = evDamageFlag_Collision;
        EXPECT_EQ(message.OnReceive(c.from), c.taken);
        evEventManager::GetInstance()->DispatchEvents();
        ASSERT_EQ(Damages().size(), c.taken ? 1u : 0u);
        if (c.taken)
        {
            EXPECT_EQ(Damages()[0].m_flags, evDamageFlag_Collision | evDamageFlag_FromNetwork);
            EXPECT_EQ(target->currentHealth, before - 10.0f);
        }
        else if (target != nullptr)
        {
            EXPECT_EQ(target->currentHealth, before);
        }
        // A refused sender is counted; an unknown target is not a sender's fault.
        const bool bySender = !c.taken && c.target >= 0 && c.target < 4;
        EXPECT_EQ(aiNetworkMessages_GetCounts().notFromController, bySender ? 1u : 0u);
    }
}

TEST_F(aiNetworkMessagesTest, ADeathActsOnceAndNeverOnAnEntityControlledHere)
{
    const evEvent_EntityDying fromClient1(1, 1, -2, evEvent_DamageEffect(0, 1, 100.0f), 5);
    // From a machine that does not control it: dropped.
    EXPECT_FALSE(NV_EntityDying(evEvent_EntityDying(3, 1, 0, evEvent_DamageEffect(1, 3, 1.0f), 0)).OnReceive(kFromClient1));
    EXPECT_EQ(aiNetworkMessages_GetCounts().notFromController, 1u);
    EXPECT_FALSE(m_entities[3]->IsDying());
    // Our own aircraft: this machine decides.
    EXPECT_FALSE(NV_EntityDying(evEvent_EntityDying(2, 1, 0, evEvent_DamageEffect(1, 2, 1.0f), 0)).OnReceive(kFromClient1));
    EXPECT_FALSE(m_entities[2]->IsDying());
    // From its controller: it begins dying, once.
    TraceLines();
    EXPECT_TRUE(NV_EntityDying(fromClient1).OnReceive(kFromClient1));
    EXPECT_TRUE(m_entities[1]->IsDying());
    EXPECT_TRUE(Traced("Received NV_EventDying for (1), and we are acting upon it.\n"));
    EXPECT_FALSE(NV_EntityDying(fromClient1).OnReceive(kFromClient1));
    EXPECT_FALSE(Traced("Received NV_EventDying"));
}

TEST_F(aiNetworkMessagesTest, ARespawnOfAnEntityControlledHereIsOnlyLogged)
{
    evEvent_EntityRespawn respawn;
    respawn.entityId = 2;
    respawn.spawnerId = 7;
    m_entities[2]->m_stateFlags |= aiEntityFlag_Dead;
    TraceLines();
    EXPECT_FALSE(NV_EntityRespawn(respawn).OnReceive(kFromClient1));
    EXPECT_TRUE(Traced("NV_EntityRespawn::OnReceive: ignored incoming request from connection 1 to respawn entity 2\n"));
    EXPECT_TRUE(m_entities[2]->IsDead());
    // Client 1's dead aircraft comes back when its controller says so.
    respawn.entityId = 1;
    m_entities[1]->m_stateFlags |= aiEntityFlag_Dead;
    EXPECT_TRUE(NV_EntityRespawn(respawn).OnReceive(kFromClient1));
    EXPECT_FALSE(m_entities[1]->IsDeadOrDying());
}

// A respawn from its controller gives a player aircraft its player's lobby team on this machine
// too, as the owner's own respawn gave it there (a team game of many joiners puts some on the
// Allies in aircraft placed for the Axis); an aircraft no slot flies keeps its side.
TEST_F(aiNetworkMessagesTest, ARespawnedPlayerAircraftTakesItsPlayersTeam)
{
    // The mesh again, its players with a team.
    aiNetworkController::DestroyInstance();
    m_mesh = std::make_unique<fzPeerMesh>();
    m_mesh->registerProperties = [](ngPropertyManager& manager) {
        manager.AddPlayerProperty(ngPropertyDefinition("Team", ngPropertyKind_Integer));
    };
    m_mesh->Build(false);
    m_mesh->AddPlayers(false);
    aiNetworkController::CreateInstance();
    for (uint32_t slot = 0; slot < 3; ++slot)
        Slot(slot, int32_t(slot));
    Controller().CompleteInitialSetup();
    ngPlayerManager& players = *m_mesh->system->GetPlayerManager();
    players.GetPlayer(1)->m_properties.FindValue("Team")->SetFromInt(aiTeam_Allies);
    for (int32_t id : {1, 3})
    {
        m_entities[size_t(id)]->team = aiTeam_Axis;
        m_entities[size_t(id)]->m_stateFlags |= aiEntityFlag_Dead;
    }
    TraceLines();
    evEvent_EntityRespawn respawn;
    respawn.entityId = 1;
    respawn.spawnerId = 7;
    EXPECT_TRUE(NV_EntityRespawn(respawn).OnReceive(kFromClient1));
    EXPECT_EQ(m_entities[1]->team, aiTeam_Allies);
    EXPECT_TRUE(Traced("Setting network player team, was 2, now 1\n"));
    // Entity 3: nobody's aircraft (its controller is the host).
    respawn.entityId = 3;
    Controller().GetSlot(0)->ownedEntities.push_back(3);
    EXPECT_TRUE(NV_EntityRespawn(respawn).OnReceive(kFromHost));
    EXPECT_EQ(m_entities[3]->team, aiTeam_Axis);
    EXPECT_FALSE(m_entities[3]->IsDeadOrDying());
}

// While the mission loads every entity receiver does nothing.
TEST_F(aiNetworkMessagesTest, NothingActsWhileTheMissionLoads)
{
    meGameState::GetInstance()->SetLoading(true);
    m_entities[1]->m_stateFlags |= aiEntityFlag_Dead;
    evEvent_EntityRespawn respawn;
    respawn.entityId = 1;
    EXPECT_FALSE(NV_DamageEffect(evEvent_DamageEffect(1, 2, 5.0f)).OnReceive(kFromClient1));
    EXPECT_FALSE(NV_EntityDying(evEvent_EntityDying(1, 1, 0, evEvent_DamageEffect(), 0)).OnReceive(kFromClient1));
    EXPECT_FALSE(NV_EntityRespawn(respawn).OnReceive(kFromClient1));
    evEvent_TokenRequest token;
    token.requesterId = 1;
    token.targetId = 2;
    EXPECT_FALSE(NV_TokenRequest(token).OnReceive(kFromClient1));
    evEventManager::GetInstance()->DispatchEvents();
    EXPECT_TRUE(Damages().empty());
    EXPECT_TRUE(m_entities[1]->IsDead());
    EXPECT_EQ(aiNetworkMessages_GetCounts().notFromController, 0u);
}

// Messages only the host sends are taken only from its connection; the match-control ones act
// on the controller and the round.
TEST_F(aiNetworkMessagesTest, HostOnlyMessagesComeFromTheHost)
{

    EXPECT_FALSE(NV_NetworkSetRespawner(402, 2).OnReceive(kFromClient1));
    EXPECT_EQ(Controller().GetChosenRespawner(), -1);
    EXPECT_EQ(aiNetworkMessages_GetCounts().notFromHost, 1u);
    EXPECT_TRUE(NV_NetworkSetRespawner(402, 2).OnReceive(kFromHost));
    EXPECT_EQ(Controller().GetChosenRespawner(), 402);

    // With rounds left the game-over starts the next one.
    ASSERT_NE(aiMission::GetInstance(), nullptr);
    aiNetwork_GetSettings().roundCount = 3;
    aiNetwork_GetSettings().roundNumber = 1;
    aiNetwork_RequestRespawn();
    EXPECT_FALSE(NV_NetworkGameOver().OnReceive(kFromClient1));
    EXPECT_EQ(aiNetwork_GetSettings().roundNumber, 1);
    EXPECT_TRUE(NV_NetworkGameOver().OnReceive(kFromHost));
    EXPECT_EQ(aiNetwork_GetSettings().roundNumber, 2);
    EXPECT_FALSE(aiNetwork_IsRespawnRequested()) << "a new round clears the round's state";
    // The last round ends the match.
    aiNetwork_GetSettings().roundNumber = 3;
    EXPECT_TRUE(NV_NetworkGameOver().OnReceive(kFromHost));
    EXPECT_EQ(aiMission::GetInstance()->GetStatus(), aiMissionStatus_NetworkEnded);
    EXPECT_EQ(aiNetworkMessages_GetCounts().notFromHost, 2u);
    // The left-game message changes nothing; the control-data request does nothing on a client.
    EXPECT_FALSE(NV_NetworkPlayerLeftGame(1).OnReceive(kFromHost));
    EXPECT_FALSE(aiNetworkInitialControlDataRequest().OnReceive(kFromHost));
}

// The host's mission failure reaches this client's mission through the message: only from the
// host, once; the match then ends as a completed one does and, its end's wait over, is left failed.
TEST_F(aiNetworkMessagesTest, TheHostsMissionFailureEndsTheClientsMatchFailed)
{
    aiMission* mission = aiMission::GetInstance();
    ASSERT_NE(mission, nullptr);
    meGameState* state = meGameState::GetInstance();
    state->SetMissionEndState(0);
    twLogCapture log;

    // The client's own failure (its timer ran out first) is left to the host.
    aiNetwork_DecideMissionFailure("DEMO_DOGFIGHT_OUT_OF_TIME");
    EXPECT_EQ(mission->GetStatus(), aiMissionStatus_Running);
    EXPECT_TRUE(Traced("on a client: the host decides the match's end"));

    EXPECT_FALSE(NV_NetworkMissionFailed("DEMO_DOGFIGHT_OUT_OF_TIME").OnReceive(kFromClient1));
    EXPECT_EQ(mission->GetStatus(), aiMissionStatus_Running);
    EXPECT_EQ(aiNetworkMessages_GetCounts().notFromHost, 1u);

    EXPECT_TRUE(NV_NetworkMissionFailed("DEMO_DOGFIGHT_OUT_OF_TIME").OnReceive(kFromHost));
    EXPECT_EQ(mission->GetStatus(), aiMissionStatus_NetworkEnded);
    EXPECT_TRUE(mission->HasNetworkMatchFailed());
    EXPECT_EQ(state->GetMissionEndState(), aiMissionEndState_NetworkEnded);
    EXPECT_EQ(twCountOf(log.Text(), "Mission Status - Mission Failed"), 1);
    // A second word, or the match's completion after it, changes nothing.
    EXPECT_TRUE(NV_NetworkMissionFailed("DEMO_DOGFIGHT_OUT_OF_TIME").OnReceive(kFromHost));
    EXPECT_EQ(twCountOf(log.Text(), "Mission Status - Mission Failed"), 1);

    // The end's wait: synced, 2 s; the mission stays failed and is left, not completed.
    EXPECT_FALSE(meInGameFlow_UpdateNetworkEnd(1.0, true));
    EXPECT_TRUE(meInGameFlow_UpdateNetworkEnd(2.0, true));
    EXPECT_EQ(mission->GetStatus(), aiMissionStatus_Failed);
    EXPECT_EQ(state->GetMissionEndState(), aiMissionEndState_Left);
    EXPECT_EQ(twCountOf(log.Text(), "Mission Complete"), 0);
    state->SetMissionEndState(0);
}

// This machine is the host of three nodes, with one entity.
class aiNetworkHostMessagesTest : public aiNetworkFixture
{
protected:
    void SetUp() override
    {
        aiNetworkFixture::SetUp();
        Add({aiEntityType_SimpleAIAircraft, 100.0f});
        Build();
        Mesh(true);
    }
};

// The host decides: its failure goes to every peer and ends its own match.
TEST_F(aiNetworkHostMessagesTest, TheHostsMissionFailureIsSentAndEndsItsMatch)
{
    aiMission* mission = aiMission::GetInstance();
    ASSERT_NE(mission, nullptr);
    aiNetwork_DecideMissionFailure("DEMO_DOGFIGHT_OUT_OF_TIME");
    EXPECT_TRUE(Traced("NV_NetworkMissionFailed (\"DEMO_DOGFIGHT_OUT_OF_TIME\") sent to"));
    EXPECT_EQ(mission->GetStatus(), aiMissionStatus_NetworkEnded);
    EXPECT_TRUE(mission->HasNetworkMatchFailed());
    // A client's word is not taken by the host.
    EXPECT_FALSE(NV_NetworkMissionFailed("X").OnReceive(1));
    meGameState::GetInstance()->SetMissionEndState(0);
}

// Tokens: requests, releases and a release of all for the requester; a type past 2 is ignored.
TEST_F(aiNetworkMessagesTest, TokenRequestsOfAnUnknownKindOrEntityAreIgnored)
{
    if (aiTokenSystem::GetInstance() == nullptr)
        aiTokenSystem::CreateInstance();
    evEvent_TokenRequest token;
    token.requesterId = 1;
    token.targetId = 2;
    for (const uint8_t type : {uint8_t(0), uint8_t(1), uint8_t(2)})
    {
        token.action = type;
        EXPECT_TRUE(NV_TokenRequest(token).OnReceive(kFromClient1)) << int(type);
    }
    token.action = 3;
    EXPECT_FALSE(NV_TokenRequest(token).OnReceive(kFromClient1));
    token.action = 0;
    token.requesterId = 30;
    EXPECT_FALSE(NV_TokenRequest(token).OnReceive(kFromClient1));
    token.requesterId = 0; // the host's entity, claimed by client 1
    EXPECT_FALSE(NV_TokenRequest(token).OnReceive(kFromClient1));
    EXPECT_EQ(aiNetworkMessages_GetCounts().notFromController, 1u);
    aiTokenSystem::DestroyInstance();
}
} // namespace
