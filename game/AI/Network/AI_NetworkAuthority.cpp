// Ownership changes: the moves between the slots' owned lists and the inactive list, and what a
// move does to the entity on this machine.

#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkControllerPool.h"

#include <algorithm>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkEventsListener.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "AI/Network/AI_NetworkObjects.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsDatabase.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Trace.h"

namespace
{
// While this is null, ApplyEntityControl uses HandOverPlayerControl instead.
aiNetworkController::PlayerControlHandOver s_handOver = nullptr;

// Move takes entities one way, from the source's list to the destination's. Swap lets each entity
// go whichever way its present list dictates. SwapOneOfMany is a request to the host: the first
// entity is the aircraft given up, the rest are candidates to replace it. SwapOneOfManyFailed is
// the host's answer when none of the candidates was inactive.
enum : int32_t
{
    TransferType_Move = 0,
    TransferType_Swap = 1,
    TransferType_SwapOneOfMany = 2,
    TransferType_SwapOneOfManyFailed = 3,
};

// The invalid source peer has no slot, which DoAuthorityTransfer reads as the inactive list. The
// ids must leave room for the closing -1; the callers pass one or two.
evEvent_NetworkAuthorityTransfer HostAnswer(ngPeerNodeId destination, int32_t type, std::initializer_list<int32_t> ids)
{
    evEvent_NetworkAuthorityTransfer record;
    record.gameTime = aiNetwork_GetGameTime();
    record.requestingPeer = 0;
    record.sourcePeer = ngInvalidId;
    record.destPeer = destination;
    record.transferType = type;
    size_t i = 0;
    for (int32_t id : ids)
        record.entities[i++] = id;
    record.entities[i] = -1;
    return record;
}

// The player's companions (input, effects, targets, token statistics) move from the aircraft the
// local player flew to the one that became its own.
void HandOverPlayerControl(int32_t entityId)
{
    aiEntityManager* entities = aiEntityManager::GetInstance();
    auto* to = dynamic_cast<aiPlayerAircraftEntity*>(entities != nullptr ? entities->GetEntity(entityId) : nullptr);
    if (to == nullptr)
        return;
    // The cast above succeeds only when the entity manager exists, so it needs no second test
    // here. GetPlayerEntity still has to return the aircraft flown before the change, which is why
    // ApplyEntityControl calls this before it gives the game state the new id.
    auto* from = dynamic_cast<aiPlayerAircraftEntity*>(entities->GetPlayerEntity());
    // An old aircraft without input has nothing handed over, and neither has one that is already
    // the new aircraft.
    if (from != nullptr && from != to && from->m_input != nullptr)
        from->TransferCompanions(*to);
}

// A player without the property counts as team 0, which AssignLobbyPlayers treats as having no
// side.
int32_t PlayerTeam(const ngPlayer& player)
{
    const ngPropertyValue* team = player.m_properties.FindValue("Team");
    return team != nullptr ? team->GetAsInt() : 0;
}
}  // namespace

void aiNetworkController::SetPlayerControlHandOver(PlayerControlHandOver handOver)
{
    s_handOver = handOver;
}

// Falls back to aiNetwork_NoSlot for an invalid node, an unknown player or a player index beyond
// the slots. Callers depend on that value failing their test against m_slots.size(), which selects
// the inactive list.
uint8_t aiNetworkController::SlotOfPeerNode(ngPeerNodeId node)
{
    if (node >= ngInvalidId)
        return aiNetwork_NoSlot;
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const ngPlayer* player = players != nullptr ? players->FindPlayerByNode(node) : nullptr;
    return player != nullptr && player->m_playerIndex < aiNetwork_SlotCount ? player->m_playerIndex : aiNetwork_NoSlot;
}

// The id is appended at the back, and DoAuthorityTransfer relies on this when it reads the new
// player aircraft from the end of the list. When the id is not in the source list, both lists stay
// as they were.
bool aiNetworkController::MoveEntityBetweenLists(int32_t entityId, std::vector<int32_t>& from, std::vector<int32_t>& to)
{
    auto found = std::find(from.begin(), from.end(), entityId);
    if (found == from.end())
        return false;
    from.erase(found);
    to.push_back(entityId);
    return true;
}

// Brings one entity in line with a list move that has already been made; it does not touch the
// lists itself. Negative ids and entities that do not exist are passed over silently, so a
// transfer can change the lists even where the entity is absent.
void aiNetworkController::ApplyEntityControl(int32_t entityId, bool movedToPlayer, uint8_t playerIndex)
{
    aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr || entityId < 0)
        return;
    aiEntity* entity = entities->GetEntity(entityId);
    if (entity == nullptr)
        return;
    const int32_t local = aiNetwork_IsNetworkGame() ? aiNetwork_GetLocalNetPlayerIndex() : 0;
    // Only a move to the local player's own slot counts as owned here. A move to another player or
    // to the inactive list marks the physics as remote. For example, with local index 2, a move to
    // slot 1 sets the remote flag and a move to slot 2 clears it.
    const bool ownedHere = movedToPlayer && int32_t(playerIndex) == local;
    if (aiPhysics* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*entity)))
    {
        if (ownedHere)
            physics->m_networkFlags = uint16_t(physics->m_networkFlags & ~aiPhysicsNetworkFlag_Remote);
        else
            physics->m_networkFlags = uint16_t(physics->m_networkFlags | aiPhysicsNetworkFlag_Remote);
    }
    if (aiNetworkObjectManager* objects = aiNetworkObjectManager::GetInstance())
        objects->SetLocalControl(entityId, ownedHere);
    if (movedToPlayer)
    {
        // Active from the mission's start, as a restart makes it.
        entity->aiPlacement::SetStatus(aiPlacementStatus_Active);
        // Other entity types need no more than activation. A player aircraft goes on to the
        // hand-over and the statistics, and is not activated by this function.
        if (entity->type != aiEntityType_PlayerAircraft)
        {
            if (!entity->IsActive())
                entities->ActivateEntity(entityId);
            return;
        }
        // The hand-over comes before the id changes, because it has to find the aircraft the
        // player is leaving. Aircraft taken by other players skip both steps.
        if (ownedHere)
        {
            if (s_handOver != nullptr)
                s_handOver(entityId);
            else
                HandOverPlayerControl(entityId);
            if (meGameState* state = meGameState::GetInstance())
                state->SetPlayerEntityId(entityId);
        }
        if (meStatisticsDatabase* statistics = meStatisticsDatabase::GetInstance())
            statistics->SetPlayerEntity(int32_t(playerIndex), entityId);
        // The slot's statistics follow the aircraft it flies now, on every machine (its kills,
        // deaths and flying time are counted on that entity from here on).
        if (meStatisticsCollector* collector = meGameState::GetStatistics())
        {
            collector->RegisterPlayer(int32_t(playerIndex), entityId, int32_t(entity->team));
            ngPrintf("aiNetworkController: the statistics of slot %d follow entity %d\n", int(playerIndex),
                     int(entityId));
        }
        return;
    }
    // The qualified name calls aiPlacement's own SetStatus even if a derived class overrides it.
    entity->aiPlacement::SetStatus(aiPlacementStatus_Inactive);
    // An entity that is dead or dying gets the inactive status but is not deactivated here.
    if (entity->IsActive() && !entity->IsDeadOrDying())
        entities->DeactivateEntity(entityId);
}

// Applies one record all or nothing: it resolves both peers to lists, moves the ids on copies,
// works out which aircraft each slot flies afterwards, then commits and adjusts the entities. A
// false result leaves the lists, the slots and the entities untouched. A peer without a slot
// stands for the inactive list.
bool aiNetworkController::DoAuthorityTransfer(const evEvent_NetworkAuthorityTransfer& record)
{
    const uint8_t b = SlotOfPeerNode(record.sourcePeer);
    const uint8_t c = SlotOfPeerNode(record.destPeer);
    std::vector<int32_t>& fromList = b < m_slots.size() ? m_slots[b].ownedEntities : m_inactiveEntities;
    std::vector<int32_t>& toList = c < m_slots.size() ? m_slots[c].ownedEntities : m_inactiveEntities;
    // Two peers that resolve to the same list leave nothing to move, and this counts as success.
    if (&fromList == &toList)
        return true;
    const bool fromInactive = &fromList == &m_inactiveEntities;
    const bool toInactive = &toList == &m_inactiveEntities;
    // The inactive list has no player aircraft, so -1 stands in and matches none of the ids in the
    // record.
    const int32_t sourcePlayer = b < m_slots.size() ? m_slots[b].playerEntity : -1;
    const int32_t destPlayer = c < m_slots.size() ? m_slots[c].playerEntity : -1;

    // The moves run on copies; the lists change only once the whole record went through.
    const aiNetworkControllerPool pool;
    std::vector<int32_t> from = fromList;
    std::vector<int32_t> to = toList;
    // Effects are collected rather than applied at once, because a later id in the same record may
    // still make the whole transfer fail.
    struct Applied
    {
        int32_t id;
        bool toPlayer;
        uint8_t player;
    };
    std::vector<Applied> applied;
    bool hadSourcePlayer = false;
    bool hadDestPlayer = false;
    size_t count = 0;
    // The list ends at -1 or at its full length, whichever comes first, so a full list needs no
    // terminator. The final count is used again below to recognise a plain one-for-one swap.
    for (; count < size_t(aiNetworkEntity_ListLength) && record.entities[count] != -1; ++count)
    {
        const int32_t id = record.entities[count];
        // The forward move is tried first, and only a swap may fall back to the reverse one. Take
        // the swap {7, 3} from the inactive list to slot 2, which flies 3: 7 is found in the
        // inactive list and goes to slot 2, then 3 is found only in slot 2's list and goes back to
        // the inactive one.
        if (MoveEntityBetweenLists(id, from, to))
            applied.push_back({id, !toInactive, c});
        else if (record.transferType == TransferType_Swap && MoveEntityBetweenLists(id, to, from))
            applied.push_back({id, !fromInactive, b});
        else
        {
            ngPrintf("Couldn't transfer entity %d ownership from peer %d to peer %d on request of peer %d (transfer "
                     "type=%d)\n",
                     int(id), int(record.sourcePeer), int(record.destPeer), int(record.requestingPeer),
                     int(record.transferType));
            return false;
        }
        ngPrintf("DoAuthorityTransfer: (%d) entity %d changed ownership between peers %d and %d on request of peer %d "
                 "(transfer type=%d)\n",
                 int(count), int(id), int(record.sourcePeer), int(record.destPeer), int(record.requestingPeer),
                 int(record.transferType));
        hadDestPlayer = hadDestPlayer || (id == destPlayer && id != -1);
        hadSourcePlayer = hadSourcePlayer || (id == sourcePlayer && id != -1);
    }

    int32_t newDestPlayer = destPlayer;
    int32_t newSourcePlayer = sourcePlayer;
    // A one-way move of the aircraft a player is flying would leave its slot pointing at an entity
    // it no longer owns, so the record is refused.
    if (record.transferType == TransferType_Move && hadSourcePlayer)
    {
        ngPrintf("In-use player entity %d ownership transferred from peer %d to peer %d on request of peer %d without "
                 "swapping\n",
                 int(sourcePlayer), int(record.sourcePeer), int(record.destPeer), int(record.requestingPeer));
        return false;
    }
    if (record.transferType == TransferType_Swap)
    {
        // When both slots' flown aircraft are in the record, the two slots simply exchange them.
        // When the destination gives its aircraft up to the inactive list, the replacement is
        // known only for a record of exactly two ids: in the swap {7, 3} above, 7 ends up at the
        // back of the list and becomes the slot's aircraft. Other combinations are refused.
        if (hadDestPlayer && hadSourcePlayer)
            std::swap(newDestPlayer, newSourcePlayer);
        else if (hadDestPlayer && fromInactive && !to.empty())
        {
            if (count != 2)
            {
                ngPrintf("Player entity authority swapped to inactive list, but can't determine new player entity\n");
                return false;
            }
            newDestPlayer = to.back();
        }
        else
        {
            ngPrintf("Player entity authority swapped in an unhandled manner!\n");
            return false;
        }
    }

    // Nothing below can refuse the record any more.
    fromList = std::move(from);
    toList = std::move(to);
    if (b < m_slots.size())
        m_slots[b].playerEntity = newSourcePlayer;
    if (c < m_slots.size())
        m_slots[c].playerEntity = newDestPlayer;
    // Control is applied in record order. A swap that names the new aircraft first, as the host's
    // answer does, therefore hands the companions over before the old aircraft is deactivated.
    for (const Applied& move : applied)
        ApplyEntityControl(move.id, move.toPlayer, move.player);
    return true;
}

// The host builds the ownership lists from the mission's entities, while a client only goes
// through the reservations at the end. On the host the order matters: the slots must know their
// player aircraft before the entities are sorted, and the local player takes its aircraft last.
void aiNetworkController::SetUpInitialControl()
{
    const aiNetworkControllerPool pool;
    if (aiNetwork_IsHost())
    {
        const uint8_t hostSlot = SlotOfPeerNode(0);
        // A fresh assignment: whatever the lists held before the mission goes.
        m_inactiveEntities.clear();
        // Only the owned lists are emptied. Each slot keeps its active flag and player aircraft,
        // because the sorting below matches aircraft against them.
        for (aiNetworkPlayerSlot& slot : m_slots)
            slot.ownedEntities.clear();
        // The mission's entities: the entity table once it is made, the mission's placements
        // before (the loader prepares the network first).
        std::vector<const aiEntity*> mission;
        if (const aiEntityManager* entities = aiEntityManager::GetInstance())
            for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
                mission.push_back(entities->GetEntity(id));
        else if (const meGameState* state = meGameState::GetInstance(); state != nullptr && state->GetMissionSpec())
        {
            const aiMissionSpec& spec = *state->GetMissionSpec();
            for (uint32_t i = 0; i < spec.GetEntityPlacementCount(); ++i)
                mission.push_back(dynamic_cast<const aiEntity*>(spec.GetEntityPlacement(i)));
        }
        // A match whose slots nobody filled (the lobby's): each player of the lobby takes its slot.
        if (std::none_of(m_slots.begin(), m_slots.end(), [](const aiNetworkPlayerSlot& slot) { return slot.active; }))
            AssignLobbyPlayers(mission);
        // Null entries, from empty table places or placements that are not entities, are skipped.
        // Types not named in the switch enter no list, so an ownership transfer cannot find them.
        for (const aiEntity* entity : mission)
        {
            if (entity == nullptr)
                continue;
            const int32_t id = entity->GetId();
            switch (entity->type)
            {
            // An aircraft flown by a slot goes to that slot. The others start inactive, which
            // makes them available as respawn candidates.
            case aiEntityType_PlayerAircraft:
            {
                const auto flying = std::find_if(m_slots.begin(), m_slots.end(),
                                                 [id](const aiNetworkPlayerSlot& slot) { return slot.playerEntity == id; });
                (flying != m_slots.end() ? flying->ownedEntities : m_inactiveEntities).push_back(id);
                break;
            }
            // These entities belong to the host's slot. If the host has no slot, they stay out of
            // the lists.
            case aiEntityType_ComplexAIAircraft:
            case aiEntityType_Building:
            case aiEntityType_ComplexVehicle:
            case aiEntityType_FlakGun:
            case aiEntityType_Spotlight:
                if (hostSlot < m_slots.size())
                    m_slots[hostSlot].ownedEntities.push_back(id);
                break;
            default:
                break;
            }
        }
        m_initialSetupComplete = true;
        DumpAuthorityData();
        TakeLocalPlayerAircraft();
    }
    // Room for every entity in every list: no transfer reallocates.
    size_t total = m_inactiveEntities.size();
    for (const aiNetworkPlayerSlot& slot : m_slots)
        total += slot.ownedEntities.size();
    m_inactiveEntities.reserve(total);
    for (aiNetworkPlayerSlot& slot : m_slots)
        slot.ownedEntities.reserve(total);
}

// Gives each active lobby player an aircraft and activates its slot. It runs only when no slot is
// active yet, and before the entities are sorted into lists, since that sorting looks for the
// player aircraft set here.
void aiNetworkController::AssignLobbyPlayers(const std::vector<const aiEntity*>& mission)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    if (players == nullptr)
        return;
    // The host first, so that it flies the mission's own player aircraft when that is of its side;
    // then the others in slot order.
    std::vector<const ngPlayer*> order;
    for (uint32_t i = 0; i < players->GetPlayerCount(); ++i)
        if (const ngPlayer* player = players->GetPlayer(i);
            player != nullptr && player->m_active && player->m_playerIndex < m_slots.size())
            order.push_back(player);
    // Peer node 0 is the host and sorts ahead of the rest; equal cases fall back to the player
    // index.
    std::stable_sort(order.begin(), order.end(), [](const ngPlayer* a, const ngPlayer* b) {
        if ((a->m_peerNodeId == 0) != (b->m_peerNodeId == 0))
            return a->m_peerNodeId == 0;
        return a->m_playerIndex < b->m_playerIndex;
    });
    // By entity id: the mission's own player aircraft comes first.
    std::vector<const aiEntity*> aircraft;
    for (const aiEntity* entity : mission)
        if (entity != nullptr && entity->type == aiEntityType_PlayerAircraft)
            aircraft.push_back(entity);
    std::sort(aircraft.begin(), aircraft.end(), [](const aiEntity* a, const aiEntity* b) { return a->GetId() < b->GetId(); });
    std::vector<bool> taken(aircraft.size(), false);
    // Returns the lowest untaken id of the given team, or of any team when team is 0, and marks it
    // taken so that two players never share an aircraft. The result is -1 when none fits.
    const auto pick = [&](int32_t team) -> int32_t {
        for (size_t i = 0; i < aircraft.size(); ++i)
        {
            const aiEntity* entity = aircraft[i];
            if (taken[i])
                continue;
            if (team != 0 && int32_t(entity->team) != team)
                continue;
            taken[i] = true;
            return entity->GetId();
        }
        return -1;
    };
    for (const ngPlayer* player : order)
    {
        // A side's own aircraft, else any that is left (free-for-all players have no side).
        const int32_t team = PlayerTeam(*player);
        // With Allied aircraft 4 and 12 and Axis aircraft 9, an Axis host takes 9, the first
        // Allied player 4 and the second 12.
        int32_t entity = team == aiTeam_Allies || team == aiTeam_Axis ? pick(team) : -1;
        // A player whose side has run out takes an aircraft of another side rather than none. Once
        // all are taken, the remaining players get nothing and their slots are left as they were.
        if (entity < 0)
            entity = pick(0);
        if (entity < 0)
            continue;
        SetPlayerActiveFlagWithoutActivation(player->m_playerIndex, true);
        SetNetPlayerEntity(player->m_playerIndex, entity);
        ngPrintf("aiNetworkController: player %d (team %d) flies entity %d\n", int(player->m_playerIndex), int(team),
                 int(entity));
    }
}

void aiNetworkController::TakeLocalPlayerAircraft()
{
    const int32_t local = aiNetwork_GetLocalNetPlayerIndex();
    // The sign test comes first, because a negative index would become a huge one when cast.
    // Without an active slot the entity is -1 and nothing is taken.
    const bool active = local >= 0 && size_t(local) < m_slots.size() && m_slots[size_t(local)].active;
    const int32_t entity = active ? m_slots[size_t(local)].playerEntity : -1;
    ngPrintf("aiNetworkController: the local player (slot %d) flies entity %d\n", int(local), int(entity));
    if (entity < 0)
        return;
    meGameState* state = meGameState::GetInstance();
    // The aircraft is already the local player's, so a second hand-over is avoided.
    if (state != nullptr && state->GetPlayerEntityId() == entity)
        return;
    // Before the entities are made the mission's player is only named.
    if (aiEntityManager::GetInstance() == nullptr)
    {
        if (state != nullptr)
            state->SetPlayerEntityId(entity);
        return;
    }
    // The full path: it clears the remote flag, hands over the companions and gives the game state
    // the new id.
    ApplyEntityControl(entity, true, uint8_t(local));
}

// The host's way to carry out a swap: it changes its own lists first, then passes the record and
// the chosen spawner to the non-entity handler, in that order.
void aiNetworkController::TransferAndNotify(const evEvent_NetworkAuthorityTransfer& record, int32_t spawnerId,
                                           ngPeerNodeId destination)
{
    DoAuthorityTransfer(record);
    if (aiNetworkEventsHandler_NonEntity* handler = aiNetwork_GetNonEntityHandler())
    {
        handler->OnNetworkAuthorityTransfer(record);
        handler->OnSetRespawner(spawnerId, destination);
    }
}

// The host handles the record on the spot and asks for its own respawn, because the host branch of
// OnNetworkAuthorityTransfer does not. A client changes nothing yet: it passes the record on and
// acts only when OnNetworkAuthorityTransfer is called with an answer.
void aiNetworkController::TransferAuthority(const evEvent_NetworkAuthorityTransfer& record)
{
    if (aiNetwork_IsHost())
    {
        ngPrintf("Host called TransferAuthority.\n");
        OnNetworkAuthorityTransfer(record);
        aiNetwork_RequestRespawn();
        return;
    }
    ngPrintf("Client called TransferAuthority.\n");
    if (aiNetworkEventsHandler_NonEntity* handler = aiNetwork_GetNonEntityHandler())
        handler->OnNetworkAuthorityTransfer(record);
}

// Plays two roles. On the host it turns a one-of-many request into a definite swap or a failure
// notice. On a client it applies the result, and the client whose player received the aircraft
// respawns.
void aiNetworkController::OnNetworkAuthorityTransfer(const evEvent_NetworkAuthorityTransfer& record)
{
    if (aiNetwork_IsHost())
    {
        ngPrintf("Host received an evEvent_NetworkAuthorityTransfer\n");
        // Of the transfer types, the host acts here only on one-of-many requests, and these must
        // name the aircraft being given up.
        if (record.transferType != TransferType_SwapOneOfMany || record.entities[0] == -1)
            return;
        const int32_t first = record.entities[0];
        // The requester's aircraft takes its player's side first, as the local player's does
        // before its own choice: the start is chosen for that side.
        if (aiEntityManager* entities = aiEntityManager::GetInstance())
            if (aiEntity* aircraft = entities->GetEntity(first))
                RefreshPlayerTeam(*aircraft);
        // The start is chosen once, before the candidates are examined, because both the swap and
        // the failure answer carry it.
        const int32_t spawn = SelectRandomizedSpawn(first);
        // The first candidate in request order that is still inactive wins. If a request gives up
        // 3 and offers 7 and 9, and 7 already belongs to a player, the answer is the swap {9, 3}.
        // Checking against the host's own list settles requests that compete for the same
        // aircraft.
        for (size_t i = 1; i < size_t(aiNetworkEntity_ListLength) && record.entities[i] != -1; ++i)
        {
            const int32_t candidate = record.entities[i];
            if (!IsInactiveEntity(candidate))
                continue;
            ngPrintf("Found a candidate for evAuthorityTransferType_SwapOneOfManyBetween for peer %d.\n",
                     int(record.destPeer));
            TransferAndNotify(HostAnswer(record.destPeer, TransferType_Swap, {candidate, first}), spawn, record.destPeer);
            return;
        }
        // Peer 0 is the host itself, which needs no notice: TransferAuthority requests its respawn
        // whatever the outcome.
        if (record.destPeer == 0)
            return;
        ngPrintf("Failed to find a candidate for evAuthorityTransferType_SwapOneOfManyBetween. Notifying peer %d.\n",
                 int(record.destPeer));
        if (aiNetworkEventsHandler_NonEntity* handler = aiNetwork_GetNonEntityHandler())
        {
            handler->OnNetworkAuthorityTransfer(HostAnswer(record.destPeer, TransferType_SwapOneOfManyFailed, {first}));
            handler->OnSetRespawner(spawn, record.destPeer);
        }
        return;
    }
    // A client ignores records until its initial setup is complete, since its lists could not be
    // matched before then.
    if (!m_initialSetupComplete)
        return;
    // A failure notice names only the aircraft the player keeps, so it must not reach
    // DoAuthorityTransfer, which would look for that id in the inactive list. The player respawns
    // in the same aircraft.
    if (record.transferType == TransferType_SwapOneOfManyFailed)
    {
        ngPrintf("Client received evAuthorityTransferType_SwapOneOfManyBetween_Failed. Respawning.\n");
        aiNetwork_RequestRespawn();
        return;
    }
    const uint8_t destination = SlotOfPeerNode(record.destPeer);
    // The transfer stands first in the condition so that each client updates its lists, whoever
    // the aircraft is for. Only the destination's own machine goes on to respawn.
    if (DoAuthorityTransfer(record) && destination != aiNetwork_NoSlot &&
        int32_t(destination) == aiNetwork_GetLocalNetPlayerIndex())
    {
        ngPrintf("Player entity changed. Respawn time!\n");
        aiNetwork_RequestRespawn();
    }
}

// Asks for any one of the candidates in exchange for the local player's present aircraft. The
// requester is also the destination, and the invalid source means the inactive list.
void aiNetworkController::RequestRespawnSwap(const std::vector<int32_t>& candidates)
{
    const int32_t local = aiNetwork_GetLocalNetPlayerIndex();
    const ngPeerNodeId node = aiNetwork_GetLocalPeerNode();
    evEvent_NetworkAuthorityTransfer record;
    record.gameTime = aiNetwork_GetGameTime();
    record.requestingPeer = node;
    record.sourcePeer = ngInvalidId;
    record.destPeer = node;
    record.transferType = TransferType_SwapOneOfMany;
    std::vector<int32_t> ids;
    ids.push_back(GetNetPlayerEntity(uint32_t(local)));
    ids.insert(ids.end(), candidates.begin(), candidates.end());
    // The present aircraft takes the first place, so candidates beyond the list's length are cut
    // from the end. Aircraft 3 with candidates 7 and 9 becomes {3, 7, 9, -1}; a full list carries
    // no -1, and readers stop at its length.
    const size_t count = std::min(ids.size(), size_t(aiNetworkEntity_ListLength));
    std::copy(ids.begin(), ids.begin() + std::ptrdiff_t(count), record.entities);
    if (count < size_t(aiNetworkEntity_ListLength))
        record.entities[count] = -1;
    TransferAuthority(record);
}

// Names one definite aircraft instead of candidates. The wanted entity comes before the present
// one, the same order as in the host's own swap answers.
void aiNetworkController::RequestEntitySwap(int32_t entityId)
{
    const int32_t local = aiNetwork_GetLocalNetPlayerIndex();
    const ngPeerNodeId node = aiNetwork_GetLocalPeerNode();
    evEvent_NetworkAuthorityTransfer record;
    record.gameTime = aiNetwork_GetGameTime();
    record.requestingPeer = node;
    record.sourcePeer = ngInvalidId;
    record.destPeer = node;
    record.transferType = TransferType_Swap;
    record.entities[0] = entityId;
    record.entities[1] = GetNetPlayerEntity(uint32_t(local));
    record.entities[2] = -1;
    TransferAuthority(record);
}

// Moves one entity directly on the lists given and applies control at once, without changing which
// aircraft a slot flies. The lists must be the controller's own and not copies, because the
// receiving list is recognised as inactive by its address.
bool aiNetworkController::TransferEntity(int32_t entityId, std::vector<int32_t>& from, std::vector<int32_t>& to,
                                         uint8_t playerIndex, bool secondTry)
{
    if (MoveEntityBetweenLists(entityId, from, to))
    {
        ApplyEntityControl(entityId, &to != &m_inactiveEntities, playerIndex);
        return true;
    }
    // The second try moves the entity the other way, with the same playerIndex, so whether it ends
    // up with a player is judged by the list named from.
    if (secondTry && MoveEntityBetweenLists(entityId, to, from))
    {
        ApplyEntityControl(entityId, &from != &m_inactiveEntities, playerIndex);
        return true;
    }
    return false;
}
