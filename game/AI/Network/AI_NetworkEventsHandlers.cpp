/*
 * Turns events raised on this machine into network messages, after deciding for each whether this
 * machine is the one to report it: by control or simulation of the entity, by being the host, or
 * by the object being known here. Most messages leave at once through aiNetwork_SendToAll or
 * aiNetwork_SendToNode. Damage is the exception: OnDamageEffect only collects hits in m_batch, and
 * OnEventsDispatched merges, routes and clears them, so it has to run after the events of a round
 * have been handled. Without a peer list nothing is sent.
 */
#include "AI/Network/AI_NetworkEventsHandlers.h"

#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/SkyDefences/AI_FlakBattery.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_Recycler.h"
#include "Maths/MA_Vector.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_PeerRouteGraph.h"
#include "Network/NG_Trace.h"

namespace
{
// Impact points closer than this in every component are one point.
constexpr float kSamePointTolerance = 1.1920929e-7f;

// Null for a negative id or without an entity manager, so the handlers can pass on ids such as -1
// unchecked.
aiEntity* HandledEntity(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr && id >= 0 ? entities->GetEntity(id) : nullptr;
}

aiScriptManager* HandlerScripts()
{
    aiMission* mission = aiMission::GetInstance();
    return mission != nullptr ? &mission->GetScriptManager() : nullptr;
}

// The current type wins over the type the entity was set up with, which serves only while the
// current one is None.
aiEntityType HandledType(const aiEntity& entity)
{
    return entity.currentType != aiEntityType_None ? entity.currentType : entity.type;
}

// The amount is left out on purpose of the comparison: hits that differ only in it are the ones
// MergeDamage adds up.
bool IsSameHit(const NV_DamageEffect& a, const NV_DamageEffect& b)
{
    return a.m_source == b.m_source && a.m_target == b.m_target && a.m_flags == b.m_flags &&
           a.m_weaponType == b.m_weaponType &&
           maVector3D::IsEqual(a.m_localSpaceImpactPoint, b.m_localSpaceImpactPoint, kSamePointTolerance);
}

// Shared by the generic and the dying plane handlers. Only the machine controlling the target
// announces the death, so the other machines that see the same event do not repeat it.
void SendEntityDying(const evEvent_EntityDying& record)
{
    const aiEntity* target = HandledEntity(record.m_target);
    if (target == nullptr || !aiNetwork_IsEntityControlledHere(*target))
        return;
    aiNetwork_SendToAll(NV_EntityDying(record));
}
} // namespace

uint32_t aiNetwork_SendToAll(const ngDataChunk& chunk)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    return peers != nullptr ? peers->SendToAll(chunk) : 0;
}

// Returns 0 without sending when there is no peer list, the node is at or past the node count, or
// its entry is null.
uint32_t aiNetwork_SendToNode(const ngDataChunk& chunk, ngPeerNodeId node)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    ngPeerNode* target = peers != nullptr && node < peers->GetNodeCount() ? peers->GetNode(node) : nullptr;
    return target != nullptr ? target->Send(chunk) : 0;
}

// ---------------------------------------------------------------------------
// Generic entity handler

aiNetworkEventsHandler_Generic::aiNetworkEventsHandler_Generic()
{
    // Clearing a vector keeps its capacity, so this room is reused round after round and the batch
    // allocates again only when it outgrows it.
    m_batch.reserve(50);
}

void aiNetworkEventsHandler_Generic::OnDamageEffect(const evEvent_DamageEffect& record)
{
    const aiEntity* target = HandledEntity(record.m_target);
    const aiEntity* source = HandledEntity(record.m_source);
    // Hits on a missing, dead, dying or inactive target are dropped before they reach the batch.
    if (target == nullptr || target->IsDeadOrDying() || !target->IsActive())
        return;
    // The shooter's machine sends a player's hits; this machine sends the hits its own player
    // takes from anything that is not a player.
    const bool byPlayerHere = source != nullptr && source->type == aiEntityType_PlayerAircraft &&
                              aiNetwork_IsEntityControlledHere(*source);
    // Hits from another player are excluded because the shooter's machine queues those. If a
    // player on machine 1 hits a player on machine 2, only machine 1 queues it; if flak hits the
    // player on machine 2, only machine 2 does.
    const bool onPlayerHere = HandledType(*target) == aiEntityType_PlayerAircraft &&
                              aiNetwork_IsEntityControlledHere(*target) &&
                              (source == nullptr || source->type != aiEntityType_PlayerAircraft);
    if (byPlayerHere || onPlayerHere)
        m_batch.emplace_back(record);
}

void aiNetworkEventsHandler_Generic::OnEntityDying(const evEvent_EntityDying& record)
{
    SendEntityDying(record);
}

void aiNetworkEventsHandler_Generic::OnRespawn(const evEvent_EntityRespawn& record)
{
    const aiEntity* entity = HandledEntity(record.entityId);
    // An informational respawn is never sent on, even by the machine that controls the entity.
    if (entity != nullptr && aiNetwork_IsEntityControlledHere(*entity) && record.informationalOnly == 0)
        aiNetwork_SendToAll(NV_EntityRespawn(record));
    else
    {
        const meGameState* state = meGameState::GetInstance();
        if (state != nullptr && state->GetPlayerEntityId() == record.entityId)
            ngPrintf("aiNetworkEventsHandler_Generic::OnRespawn(%d) - didn't send respawn packet\n", int(record.entityId));
    }
    // Runs whether or not the packet went out, so respawns of players controlled elsewhere are
    // recorded in their slots too.
    if (entity != nullptr && HandledType(*entity) == aiEntityType_PlayerAircraft)
        if (aiNetworkController* controller = aiNetworkController::GetInstance())
            controller->RecordRespawn(record.entityId, record.spawnerId, aiNetwork_GetMatchTime());
}

void aiNetworkEventsHandler_Generic::OnAceKillActivated(const evEvent_AceKillActivated& record)
{
    const aiEntity* source = HandledEntity(record.playerId);
    // The null test has to stay: aiNetwork_IsSimulatedHere counts a null entity as simulated here.
    if (source != nullptr && HandledEntity(record.targetId) != nullptr && aiNetwork_IsSimulatedHere(source))
        aiNetwork_SendToAll(NV_AceKillActivated(record));
}

void aiNetworkEventsHandler_Generic::OnAceKillStateChange(const evEvent_AceKillStateChange& record)
{
    const aiEntity* source = HandledEntity(record.playerId);
    if (source != nullptr && aiNetwork_IsSimulatedHere(source))
        aiNetwork_SendToAll(NV_AceKillStateChange(record));
}

// Folds equal hits into the earliest one, which keeps its place in the batch. Three equal hits of
// 5, 3 and 2 become 8 and 2 after the first pass, then a single 10.
void aiNetworkEventsHandler_Generic::MergeDamage(std::vector<NV_DamageEffect>& batch)
{
    bool merged = true;
    while (merged)
    {
        merged = false;
        for (size_t p = 0; p < batch.size() && !merged; ++p)
            for (size_t q = p + 1; q < batch.size(); ++q)
                if (IsSameHit(batch[p], batch[q]))
                {
                    batch[p].m_amount = batch[q].m_amount + batch[p].m_amount;
                    batch.erase(batch.begin() + std::ptrdiff_t(q));
                    merged = true;
                    // The search starts over after an erase, since the later entries have moved
                    // down. Each restart follows the loss of one entry, so the loop ends.
                    break;
                }
    }
}

// Sends each merged hit reliably to the machine of the player who was hit, and sequenced to the
// other nodes in use. A target that is no player's aircraft has no such machine, so its hit goes
// out sequenced only.
void aiNetworkEventsHandler_Generic::OnEventsDispatched()
{
    if (m_batch.empty())
        return;
    MergeDamage(m_batch);
    ngPeerList* peers = ngPeerList::GetInstance();
    aiNetworkController* controller = aiNetworkController::GetInstance();
    if (peers != nullptr)
    {
        const ngPeerNodeId local = peers->GetLocalNodeId();
        for (NV_DamageEffect& message : m_batch)
        {
            ngPeerNodeId targetNode = ngInvalidId;
            const uint8_t slot = controller != nullptr ? controller->FindNetPlayerByEntity(message.m_target)
                                                       : aiNetwork_NoSlot;
            // A target of -1 must not be looked up as a player: FindNetPlayerByEntity would match
            // the first active slot without an aircraft. A slot other than aiNetwork_NoSlot also
            // implies that the controller exists.
            if (slot != aiNetwork_NoSlot && message.m_target != -1)
                targetNode = controller->GetSlotPeerNode(slot);
            // With nodes 0 to 3 in use (mask 15), local node 0 and target node 2, clearing bits 0
            // and 2 leaves 10, nodes 1 and 3. The range tests keep node 16, meaning none, out of
            // the shifts.
            uint16_t others = peers->GetNodesInUseMask();
            if (local < 16)
                others = uint16_t(others & ~(1u << local));
            if (targetNode < 16)
                others = uint16_t(others & ~(1u << targetNode));
            // No reliable copy is needed when the player who was hit is on this machine.
            if (targetNode < 16 && targetNode != local)
            {
                message.m_delivery = ngDelivery_Reliable;
                ngRouteMasks masks;
                masks.m_destination = uint16_t(1u << targetNode);
                ngPeerRouteGraph::Send(*peers, masks, message);
            }
            // The same message object serves both sends, so the delivery mode has to be set again
            // before each.
            message.m_delivery = ngDelivery_Sequenced;
            ngRouteMasks masks;
            masks.m_destination = others;
            ngPeerRouteGraph::Send(*peers, masks, message);
        }
    }
    // Also reached without a peer list, so old hits neither pile up nor go out in a later round.
    m_batch.clear();
}

void aiNetworkEventsHandler_DyingPlane::OnEntityDying(const evEvent_EntityDying& record)
{
    SendEntityDying(record);
}

// ---------------------------------------------------------------------------
// Non-entity handler

void aiNetworkEventsHandler_NonEntity::OnScriptMessage(const evEvent_ScriptMessage& record)
{
    // Tests that the scripter exists here, not that this machine is the host, so a client's script
    // message is sent as well.
    aiScriptManager* scripts = HandlerScripts();
    if (scripts != nullptr && scripts->FindScripter(record.targetId) != nullptr)
        aiNetwork_SendToAll(NV_ScriptMessage(record));
}

void aiNetworkEventsHandler_NonEntity::OnRecycleEntities(const evEvent_RecycleEntities& record)
{
    aiScriptManager* scripts = HandlerScripts();
    if (scripts != nullptr && scripts->FindRecycler(record.recyclerId) != nullptr)
        aiNetwork_SendToAll(NV_RecycleEntities(record));
}

void aiNetworkEventsHandler_NonEntity::OnPlayerObjectiveStateChange(const evEvent_PlayerObjectiveStateChange& record)
{
    aiScriptManager* scripts = HandlerScripts();
    // Objective states come from the host alone; on a client the event stays local.
    if (aiNetwork_IsHost() && scripts != nullptr && scripts->FindPlayerObjective(record.objectiveId) != nullptr)
        aiNetwork_SendToAll(NV_PlayerObjectiveStateChange(record));
}

void aiNetworkEventsHandler_NonEntity::OnReplicatedValues(const char* text)
{
    if (aiNetwork_IsHost() && text != nullptr)
        aiNetwork_SendToAll(NV_VariableReplicationUpdate(text));
}

void aiNetworkEventsHandler_NonEntity::OnFlakFire(const evEvent_FlakFire& record)
{
    if (aiFlakBatteries_Find(record.batteryId) != nullptr)
        aiNetwork_SendToAll(NV_FlakFire(record));
}

void aiNetworkEventsHandler_NonEntity::OnTurretTarget(const evEvent_TurretTarget& record)
{
    if (HandledEntity(record.ownerId) != nullptr)
        aiNetwork_SendToAll(NV_TurretTarget(record));
}

void aiNetworkEventsHandler_NonEntity::OnStatisticChange(const evEvent_StatisticChange& record)
{
    // Valid ids run from 0 to meStatistic_StoredCount - 1; statistics outside that range and
    // records without an owner stay on this machine.
    if (record.ownerId != -1 && record.statisticId >= 0 && record.statisticId < meStatistic_StoredCount)
        aiNetwork_SendToAll(NV_StatisticChangeBroadcast(record));
}

void aiNetworkEventsHandler_NonEntity::OnTeamStatisticChange(const evEvent_TeamStatisticChange& record)
{
    if (record.team >= 0 && record.team < 4 && record.statisticId >= 0 && record.statisticId < meTeamStatistic_Count)
        aiNetwork_SendToAll(NV_TeamStatisticChangeBroadcast(record));
}

void aiNetworkEventsHandler_NonEntity::OnStatisticsUpdate(const evEvent_StatisticsUpdate& record)
{
    // The record's player slot is used directly as the peer node to send to, so this update
    // reaches one machine and not all.
    if (record.ownerId != -1 && record.playerSlot != ngInvalidId)
        aiNetwork_SendToNode(NV_StatisticsUpdate(record), record.playerSlot);
}

// Carries both directions of an ownership change: the host's decisions go out to the clients,
// while a client's record goes to the host alone.
void aiNetworkEventsHandler_NonEntity::OnNetworkAuthorityTransfer(const evEvent_NetworkAuthorityTransfer& record)
{
    const NV_NetworkAuthorityTransfer message(record);
    if (aiNetwork_IsHost())
    {
        // Type 3 concerns a single machine and goes to destPeer only; every other type changes
        // lists that all machines keep.
        if (record.transferType == 3)
            aiNetwork_SendToNode(message, record.destPeer);
        else
            aiNetwork_SendToAll(message);
        return;
    }
    ngPeerList* peers = ngPeerList::GetInstance();
    ngPeerNode* host = peers != nullptr ? peers->GetNode(0) : nullptr;
    if (host != nullptr && host->m_route != nullptr)
    {
        // Bit 0 of the destination mask is node 0, the host. Without a node or a route to it the
        // request is dropped here and not kept for later.
        ngRouteMasks masks;
        masks.m_destination = 1u;
        host->m_route->SendWithMasks(message, masks);
    }
}

void aiNetworkEventsHandler_NonEntity::OnSetRespawner(int32_t spawnerId, ngPeerNodeId destination)
{
    // Node 0 is the host itself, which needs no message about its own respawner.
    if (aiNetwork_IsHost() && destination != 0)
        aiNetwork_SendToNode(NV_NetworkSetRespawner(spawnerId, destination), destination);
}

void aiNetworkEventsHandler_NonEntity::OnNetworkPlayerEnteredGame(ngPeerNodeId node)
{
    aiNetwork_SendToAll(NV_NetworkPlayerEnteredGame(node));
}

void aiNetworkEventsHandler_NonEntity::OnNetworkPlayerLeftGame(ngPeerNodeId node)
{
    aiNetwork_SendToAll(NV_NetworkPlayerLeftGame(node));
}

void aiNetworkEventsHandler_NonEntity::OnHostSignalStartGame(float matchTime)
{
    aiNetwork_SendToAll(NV_HostSignalStartGame(matchTime));
}

void aiNetworkEventsHandler_NonEntity::OnTokenRequest(const evEvent_TokenRequest& record)
{
    const aiEntity* requester = HandledEntity(record.requesterId);
    // Only the machine simulating the requester asks, so one request is not sent by several
    // machines.
    if (requester != nullptr && aiNetwork_IsSimulatedHere(requester))
        aiNetwork_SendToAll(NV_TokenRequest(record));
}

void aiNetworkEventsHandler_NonEntity::OnPlayerControlledTurret(int32_t entityId, bool manual)
{
    const aiEntity* entity = HandledEntity(entityId);
    if (entity != nullptr && aiNetwork_IsSimulatedHere(entity))
        aiNetwork_SendToAll(NV_PlayerControlledTurret(entityId, manual));
}

void aiNetworkEventsHandler_NonEntity::OnNetworkGameOver(int32_t value)
{
    // The value travels in m_time, and there is no host test: the machine on which this is called
    // tells all the others.
    NV_NetworkGameOver message;
    message.m_time = value;
    aiNetwork_SendToAll(message);
}
