#pragma once
// The handlers that turn this machine's game events into network messages: one generic handler
// per entity type that replicates (its damage batched over a frame, merged and sent reliably to
// a damaged player's machine and unreliably to the rest), a dying-plane handler that sends only
// deaths, and the non-entity handler for scripts, objectives, recycling, flak, turrets,
// statistics, tokens and the match's control messages, which the controller, the match flow and
// the statistics also call directly. Each filters what it is handed (does the entity exist, is
// it controlled or simulated here, is this the host) and drops the rest silently.

#include <cstdint>
#include <vector>

#include "AI/Events/EV_EventTypes.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "Network/NG_Types.h"

struct aiNetworkRespawnRecord
{
    int32_t entityId = -1;
    bool informationalOnly = false;
    int32_t spawnerId = -1;
};

class aiNetworkEventsHandler
{
public:
    virtual ~aiNetworkEventsHandler() = default;
    virtual void OnDamageEffect(const evEvent_DamageEffect&) {}
    virtual void OnEntityDying(const evEvent_EntityDying&) {}
    virtual void OnRespawn(const evEvent_EntityRespawn&) {}
    virtual void OnAceKillActivated(const evEvent_AceKillActivated&) {}
    virtual void OnAceKillStateChange(const evEvent_AceKillStateChange&) {}
    virtual void OnScriptMessage(const evEvent_ScriptMessage&) {}
    virtual void OnRecycleEntities(const evEvent_RecycleEntities&) {}
    virtual void OnPlayerObjectiveStateChange(const evEvent_PlayerObjectiveStateChange&) {}
    virtual void OnReplicatedValues(const char*) {}
    virtual void OnFlakFire(const evEvent_FlakFire&) {}
    virtual void OnTurretTarget(const evEvent_TurretTarget&) {}
    virtual void OnStatisticChange(const evEvent_StatisticChange&) {}
    virtual void OnTeamStatisticChange(const evEvent_TeamStatisticChange&) {}
    virtual void OnStatisticsUpdate(const evEvent_StatisticsUpdate&) {}
    virtual void OnNetworkAuthorityTransfer(const evEvent_NetworkAuthorityTransfer&) {}
    virtual void OnSetRespawner(int32_t /*spawnerId*/, ngPeerNodeId /*destination*/) {}
    virtual void OnNetworkPlayerEnteredGame(ngPeerNodeId) {}
    virtual void OnNetworkPlayerLeftGame(ngPeerNodeId) {}
    virtual void OnHostSignalStartGame(float /*matchTime*/) {}
    virtual void OnTokenRequest(const evEvent_TokenRequest&) {}
    virtual void OnPlayerControlledTurret(int32_t /*entityId*/, bool /*manual*/) {}
    virtual void OnNetworkGameOver(int32_t /*value*/) {}
    virtual void OnEventsDispatched() {}
};

class aiNetworkEventsHandler_Generic : public aiNetworkEventsHandler
{
public:
    aiNetworkEventsHandler_Generic();
    void OnDamageEffect(const evEvent_DamageEffect& record) override;
    void OnEntityDying(const evEvent_EntityDying& record) override;
    void OnRespawn(const evEvent_EntityRespawn& record) override;
    void OnAceKillActivated(const evEvent_AceKillActivated& record) override;
    void OnAceKillStateChange(const evEvent_AceKillStateChange& record) override;
    // Merges and sends the damage batch, then empties it.
    void OnEventsDispatched() override;

    const std::vector<NV_DamageEffect>& GetBatch() const { return m_batch; }
    // Merges equal hits of the batch in place (the first keeps the summed amount).
    static void MergeDamage(std::vector<NV_DamageEffect>& batch);

private:
    std::vector<NV_DamageEffect> m_batch;
};

// Deaths alone: a dying aircraft sends no damage, respawn or ace-kill messages.
class aiNetworkEventsHandler_DyingPlane : public aiNetworkEventsHandler
{
public:
    void OnEntityDying(const evEvent_EntityDying& record) override;
};

class aiNetworkEventsHandler_NonEntity : public aiNetworkEventsHandler
{
public:
    void OnScriptMessage(const evEvent_ScriptMessage& record) override;
    void OnRecycleEntities(const evEvent_RecycleEntities& record) override;
    void OnPlayerObjectiveStateChange(const evEvent_PlayerObjectiveStateChange& record) override;
    void OnReplicatedValues(const char* text) override;
    void OnFlakFire(const evEvent_FlakFire& record) override;
    void OnTurretTarget(const evEvent_TurretTarget& record) override;
    void OnStatisticChange(const evEvent_StatisticChange& record) override;
    void OnTeamStatisticChange(const evEvent_TeamStatisticChange& record) override;
    void OnStatisticsUpdate(const evEvent_StatisticsUpdate& record) override;
    void OnNetworkAuthorityTransfer(const evEvent_NetworkAuthorityTransfer& record) override;
    void OnSetRespawner(int32_t spawnerId, ngPeerNodeId destination) override;
    void OnNetworkPlayerEnteredGame(ngPeerNodeId node) override;
    void OnNetworkPlayerLeftGame(ngPeerNodeId node) override;
    void OnHostSignalStartGame(float matchTime) override;
    void OnTokenRequest(const evEvent_TokenRequest& record) override;
    void OnPlayerControlledTurret(int32_t entityId, bool manual) override;
    void OnNetworkGameOver(int32_t value) override;
};

// Sends to every peer node in use but this one; nothing without a peer list.
uint32_t aiNetwork_SendToAll(const ngDataChunk& chunk);
// Sends to one peer node when it is below the peer list's node count.
uint32_t aiNetwork_SendToNode(const ngDataChunk& chunk, ngPeerNodeId node);
