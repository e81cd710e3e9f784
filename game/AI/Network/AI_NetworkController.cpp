#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkControllerPool.h"
#include "AI/Network/AI_NetworkGameVariables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "AI/Events/EV_EventQueue.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI/Network/AI_NetworkGlobals.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "AI/Network/AI_NetworkObjects.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Scripting/AI_Scripter.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/NG_ErrorManager.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "Network/NG_Trace.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"
#include "Profiling/CR_Profiler.h"

namespace
{
ngPlayer* ControllerNetworkPlayer(uint32_t index)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    return players != nullptr ? players->GetPlayer(index) : nullptr;
}

aiEntity* ControllerEntity(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr && id >= 0 ? entities->GetEntity(id) : nullptr;
}

bool ControllerMissionLoading()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsLoading();
}

// The name in a 16-character record buffer, cut to 15 characters.
void CopyName(char (&buffer)[16], const std::string& name)
{
    std::memset(buffer, 0, sizeof(buffer));
    std::strncpy(buffer, name.c_str(), sizeof(buffer) - 1);
}

std::string PlayerName(uint32_t index)
{
    const ngPlayer* player = ControllerNetworkPlayer(index);
    return player != nullptr && !player->m_name.empty() ? player->m_name : std::string("Nameless");
}

// Writes the line buffer to the trace and empties it.
void FlushLine(std::string& line)
{
    ngPrintf("%s", line.c_str());
    line.clear();
}

// " %3d" per id, the line completed and written after every 20th when more follow.
void AppendIds(std::string& line, const std::vector<int32_t>& ids)
{
    char text[16];
    for (size_t i = 0; i < ids.size(); ++i)
    {
        std::snprintf(text, sizeof(text), " %3d", int(ids[i]));
        line += text;
        if ((i + 1) % 20 == 0 && i + 1 < ids.size())
        {
            line += "\n";
            FlushLine(line);
        }
    }
}

uint8_t LocalPlayerIndex()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    return players != nullptr ? players->GetLocalPlayerIndex(0) : aiNetwork_NoSlot;
}
} // namespace

// ---------------------------------------------------------------------------
// Construction

aiNetworkController::aiNetworkController()
{
    const aiNetworkControllerPool pool;
    m_slots.resize(aiNetwork_SlotCount);
    m_pendingControlRequests.reserve(aiNetwork_SlotCount);
    m_queuedLeaves.reserve(aiNetwork_SlotCount);
    if (const aiNetworkGlobals* globals = aiNetworkGlobals::FindAtPath())
    {
        m_killsForAceMode = int32_t(globals->KillsRequiredForAceMode);
        m_minimumSpawnDistance = globals->MinimumSpawnDistanceFromOthers;
        m_respawnTime = globals->RespawnTime;
        m_survivorRespawnTime = globals->RespawnTimeSurvivor;
        m_terrainBounceTime = globals->PlayerTerrainBounceAfterTime;
    }
    AttachToLobbies(true);
}

aiNetworkController::~aiNetworkController()
{
    AttachToLobbies(false);
}

void aiNetworkController::AttachToLobbies(bool attach)
{
    if (attach == m_attached)
        return;
    const ngSystem* system = ngSystem::GetInstance();
    if (ngPlayerManager::GetInstance() == nullptr || system == nullptr)
        return;
    using Listener = ngLobbyPlayerManagement::Listener;
    const Listener updated =
        Listener::FromMember<aiNetworkController, &aiNetworkController::OnPlayerUpdatedDelegate>(this);
    const Listener joined = Listener::FromMember<aiNetworkController, &aiNetworkController::OnPlayerJoinedDelegate>(this);
    const Listener left = Listener::FromMember<aiNetworkController, &aiNetworkController::OnPlayerLeftDelegate>(this);
    for (ngLobby* lobby : {system->GetLanLobby(), system->GetOnlineLobby()})
    {
        if (lobby == nullptr)
            continue;
        ngLobbyPlayerManagement& players = lobby->GetPlayerManagement();
        if (attach)
        {
            players.AddPlayerUpdatedListener(updated);
            players.AddPlayerJoinedListener(joined);
            players.AddPlayerLeftListener(left);
        }
        else
        {
            players.RemovePlayerUpdatedListener(updated);
            players.RemovePlayerJoinedListener(joined);
            players.RemovePlayerLeftListener(left);
        }
    }
    m_attached = attach;
}

void aiNetworkController::OnPlayerUpdatedDelegate(uint8_t*)
{
    aiNetwork_InvalidateGameVariables();
}

void aiNetworkController::Reset()
{
    const aiNetworkControllerPool pool;
    m_initialSetupComplete = false;
    m_pendingControlRequests.clear();
    m_slots.clear();
    m_slots.resize(aiNetwork_SlotCount);
    m_inactiveEntities.clear();
    m_queuedLeaves.clear();
    m_controlDataRequestWaiting = false;
    m_controlTableWaiting = false;
}

void aiNetworkController::CompleteInitialSetup()
{
    m_initialSetupComplete = true;
    ProcessPendingControlDataRequests();
}

// ---------------------------------------------------------------------------
// Slots

uint8_t aiNetworkController::FindNetPlayerByEntity(int32_t entityId) const
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].active && m_slots[i].playerEntity == entityId)
            return uint8_t(i);
    return aiNetwork_NoSlot;
}

int32_t aiNetworkController::GetNetPlayerEntity(uint32_t index) const
{
    return index < m_slots.size() && m_slots[index].active ? m_slots[index].playerEntity : -1;
}

int32_t aiNetworkController::GetPlayerEntityOfNetPlayer(uint64_t playerId) const
{
    const uint8_t index = aiNetwork_GetNetPlayerIndex(playerId);
    return index < m_slots.size() ? m_slots[index].playerEntity : -1;
}

bool aiNetworkController::IsSlotActive(uint32_t index) const
{
    return index < m_slots.size() && m_slots[index].active;
}

bool aiNetworkController::IsPlayerEntityInActiveSlot(int32_t entityId) const
{
    for (const aiNetworkPlayerSlot& slot : m_slots)
        if (slot.playerEntity == entityId)
            return slot.active;
    return false;
}

int32_t aiNetworkController::CountActiveSlots() const
{
    return int32_t(std::count_if(m_slots.begin(), m_slots.end(), [](const aiNetworkPlayerSlot& s) { return s.active; }));
}

void aiNetworkController::SetNetPlayerEntity(uint32_t index, int32_t entityId)
{
    if (index < m_slots.size())
        m_slots[index].playerEntity = entityId;
}

void aiNetworkController::SetPlayerActiveFlagWithoutActivation(uint32_t index, bool active)
{
    ngPrintf("aiNetworkController::SetPlayerActiveFlagWithoutActivation( %d, %d )\n", int(index), active ? 1 : 0);
    if (index < m_slots.size())
        m_slots[index].active = active;
}

ngPeerNodeId aiNetworkController::GetSlotPeerNode(uint32_t index)
{
    if (index >= m_slots.size())
        return ngInvalidId;
    aiNetworkPlayerSlot& slot = m_slots[index];
    if (slot.peerNode != ngInvalidId)
        return slot.peerNode;
    const ngPlayer* player = ControllerNetworkPlayer(index);
    if (player == nullptr)
        return ngInvalidId;
    slot.peerNode = player->m_peerNodeId;
    return slot.peerNode;
}

ngPeerNodeId aiNetworkController::GetEntityOwnerPeerNode(int32_t entityId)
{
    if (ngPlayerManager::GetInstance() == nullptr)
        return ngInvalidId;
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        const aiNetworkPlayerSlot& slot = m_slots[i];
        if (slot.active && std::find(slot.ownedEntities.begin(), slot.ownedEntities.end(), entityId) != slot.ownedEntities.end())
            return GetSlotPeerNode(uint32_t(i));
    }
    return ngInvalidId;
}

bool aiNetworkController::IsInactiveEntity(int32_t entityId) const
{
    return std::find(m_inactiveEntities.begin(), m_inactiveEntities.end(), entityId) != m_inactiveEntities.end();
}

void aiNetworkController::RecordRespawn(int32_t entityId, int32_t spawnerId, float matchTime)
{
    for (aiNetworkPlayerSlot& slot : m_slots)
        if (slot.active && slot.playerEntity == entityId)
        {
            slot.lastRespawner = spawnerId;
            slot.lastRespawnTime = matchTime;
            return;
        }
}

void aiNetworkController::RefreshPlayerTeam(aiEntity& aircraft)
{
    uint32_t index = aiNetwork_NoSlot;
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].playerEntity == aircraft.GetId())
        {
            index = uint32_t(i);
            break;
        }
    const ngPlayer* player = index < m_slots.size() ? ControllerNetworkPlayer(index) : nullptr;
    const ngPropertyValue* team = player != nullptr ? player->m_properties.FindValue("Team") : nullptr;
    if (team == nullptr)
        return;
    const int32_t now = team->GetAsInt();
    ngPrintf("Setting network player team, was %d, now %d\n", int(aircraft.team), int(now));
    aircraft.team = aiTeam(now);
}

void aiNetworkController::DumpAuthorityData() const
{
    std::string line = "aiNetworkController: dumping authority data...\n";
    char text[64];
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        FlushLine(line);
        const aiNetworkPlayerSlot& slot = m_slots[i];
        std::snprintf(text, sizeof(text), "Player[%2d] valid %d player entity %3d", int(i), slot.active ? 1 : 0,
                      int(slot.playerEntity));
        line += text;
        if (!slot.ownedEntities.empty())
        {
            line += "\n\tOwns:";
            AppendIds(line, std::vector<int32_t>(slot.ownedEntities.begin(), slot.ownedEntities.end()));
        }
        line += "\n";
    }
    FlushLine(line);
    line = "Inactive entities:";
    AppendIds(line, std::vector<int32_t>(m_inactiveEntities.begin(), m_inactiveEntities.end()));
    line += "\nFinished dumping authority data.\n\n";
    FlushLine(line);
}

// ---------------------------------------------------------------------------
// Players joining and leaving

void aiNetworkController::SetPlayerActiveState(uint32_t index, bool active)
{
    if (index >= m_slots.size() || m_slots[index].active == active)
        return;
    aiNetworkPlayerSlot& slot = m_slots[index];
    slot.active = active;
    if (active)
        slot.peerNode = ngInvalidId;
    aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr)
        return;
    ngPrintf("aiNetworkController::SetPlayerActiveState(%d, %d)", int(index), active ? 1 : 0);
    if (!active)
    {
        aiEKZManager* killZone = aiEKZManager::GetInstance();
        aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
        if (killZone != nullptr && killZone->IsActive() && killZone->GetAttacker() == slot.playerEntity)
            killZone->EndSequence(false);
        else if (aceKill != nullptr && aceKill->IsInState(2) && aceKill->GetPlayerEntity() == slot.playerEntity)
            aceKill->Abort();
    }
    const auto apply = [entities, active](int32_t id) {
        if (id < 0)
            return;
        if (active)
            entities->ActivateEntity(id);
        else
            entities->DeactivateEntity(id);
    };
    apply(slot.playerEntity);
    // A copy: activation may reach code that changes the lists.
    const std::vector<int32_t> owned(slot.ownedEntities.begin(), slot.ownedEntities.end());
    for (int32_t id : owned)
        apply(id);
}

void aiNetworkController::OnPlayerJoined(uint8_t index)
{
    ngPrintf("aiNetworkController::OnPlayerJoined(%d)\n", int(index));
    if (!m_initialSetupComplete)
    {
        ngPrintf("aiNetworkController::OnPlayerJoined(%d)->!m_initialSetupComplete->return\n", int(index));
        return;
    }
    if (index >= m_slots.size())
        return;
    SetPlayerActiveFlagWithoutActivation(index, true);
    const std::string name = PlayerName(index);
    if (evEventManager* events = evEventManager::GetInstance(); events != nullptr && !ControllerMissionLoading())
    {
        ngPrintf("aiNetworkController::OnPlayerJoined(%d)->RaiseNetworkPlayerJoin\n", int(index));
        evEvent_NetworkPlayerJoined joined;
        joined.playerId = m_slots[index].playerEntity;
        CopyName(joined.name, name);
        events->RaiseNetworkPlayerJoined(joined);
    }
    const auto queued = std::find(m_queuedLeaves.begin(), m_queuedLeaves.end(), index);
    if (queued != m_queuedLeaves.end())
    {
        ngPrintf("aiNetworkController::OnPlayerJoined(%d)->WAS IN QUEUED LEAVE LIST, removed.\n", int(index));
        m_queuedLeaves.erase(queued);
    }
}

void aiNetworkController::OnPlayerLeft(uint8_t index)
{
    ngPrintf("aiNetworkController::OnPlayerLeft(%d)%s\n", int(index), m_initialSetupComplete ? "" : " RETURN");
    if (!m_initialSetupComplete)
        return;
    if (!ControllerMissionLoading())
    {
        ngPrintf("aiNetworkController::OnPlayerLeft(%d)->Process\n", int(index));
        ProcessPlayerLeftEvent(index);
        return;
    }
    if (std::find(m_queuedLeaves.begin(), m_queuedLeaves.end(), index) != m_queuedLeaves.end())
    {
        ngPrintf("aiNetworkController::OnPlayerLeft(%d)->Loading, WAS ALREADY queued...\n", int(index));
        return;
    }
    const aiNetworkControllerPool pool;
    m_queuedLeaves.push_back(index);
    ngPrintf("aiNetworkController::OnPlayerLeft(%d)->Loading, queued...\n", int(index));
}

void aiNetworkController::ProcessPlayerLeftEvent(uint8_t index)
{
    ngPrintf("aiNetworkController::ProcessPlayerLeftEvent( %d )\n", int(index));
    SetPlayerActiveState(index, false);
    aiNetwork_InvalidateGameVariables();
    const ngPlayer* player = ControllerNetworkPlayer(index);
    if (player == nullptr || !player->m_active)
    {
        ngPrintf("aiNetworkController::ProcessPlayerLeftEvent( %d )->no allocated dude->return\n", int(index));
        return;
    }
    if (index >= m_slots.size())
        return;
    const std::string name = PlayerName(index);
    evEventManager* events = evEventManager::GetInstance();
    if (events == nullptr || ControllerMissionLoading())
        return;
    const int32_t entity = m_slots[index].playerEntity;
    evEvent_NetworkPlayerLeft left;
    left.playerId = entity;
    CopyName(left.name, name);
    events->RaiseNetworkPlayerLeft(left);
    if (aiEntityManager::GetInstance() == nullptr)
        return;
    const ngPropertyValue* state = player->m_properties.FindValue("InGameState");
    if (state != nullptr && state->GetAsInt() == 2 && ControllerEntity(entity) != nullptr)
        aiNetwork_PostPlayerQuit(entity, name.c_str());
}

void aiNetworkController::ProcessQueuedPlayerLeaveEvents()
{
    ngPrintf("aiNetworkController::ProcessQueuedPlayerLeaveEvents()\n");
    // A copy: a departure may queue nothing more (the load is over), but the list is emptied after.
    const std::vector<uint8_t> queued = m_queuedLeaves;
    for (uint8_t index : queued)
        ProcessPlayerLeftEvent(index);
    m_queuedLeaves.clear();
}

// ---------------------------------------------------------------------------
// Control data

bool aiNetworkController::RequestAuthorityDataFromHost()
{
    ngPrintf("aiNetworkController::RequestAuthorityDataFromHost called.\n");
    m_controlDataRequestWaiting = true;
    return SendWaitingControlDataRequest();
}

bool aiNetworkController::SendWaitingControlDataRequest()
{
    ngPeerList* peers = ngPeerList::GetInstance();
    ngPeerConnection* host = peers != nullptr ? peers->GetHostConnection() : nullptr;
    if (!m_controlDataRequestWaiting || host == nullptr)
        return false;
    const aiNetworkInitialControlDataRequest request;
    if (host->Send(request) == 0)
        return false;
    m_controlDataRequestWaiting = false;
    ngPrintf("aiNetworkController::RequestAuthorityDataFromHost sending packet to host.\n");
    return true;
}

void aiNetworkController::ProcessPendingControlDataRequests()
{
    if (!m_initialSetupComplete || !aiNetwork_IsHost())
        return;
    while (!m_pendingControlRequests.empty())
    {
        const ngPeerConnectionId connection = m_pendingControlRequests.back();
        m_pendingControlRequests.pop_back();
        OnReceiveInitialControlDataRequest(connection);
    }
}

// ---------------------------------------------------------------------------
// Frame

void aiNetworkController::Update()
{
    if (!m_initialSetupComplete)
    {
        // A request made before the host's connection was up goes once it is.
        if (!aiNetwork_IsHost())
            SendWaitingControlDataRequest();
        return;
    }
    // The table that came before the mission: its entities exist now.
    ApplyWaitingControlTable();
    const bool started = aiNetwork_HasGameStarted();
    if (started)
        aiNetwork_UpdatePushToTalk();
    bool roundOver = false;
    const ngSystem* system = ngSystem::GetInstance();
    const ngErrorManager* errors = system != nullptr ? system->GetErrorManager() : nullptr;
    if ((errors == nullptr || !errors->HasErrors()) && started)
        roundOver = aiNetwork_CheckRoundEnd();
    aiMission* mission = aiMission::GetInstance();
    const bool missionRunning = mission != nullptr && mission->GetStatus() == aiMissionStatus_Running;
    if (aiNetwork_IsHost())
    {
        ProcessPendingControlDataRequests();
        if (roundOver && missionRunning)
        {
            aiNetwork_SendGameOver();
            if (aiNetwork_GetRoundNumber() >= aiNetwork_GetRoundCount() || !aiNetwork_CanPlayAnotherRound())
                mission->EndNetworkGame();
            else
                aiNetwork_BeginNextRound();
        }
        return;
    }
    if (aiNetwork_HasGameEnded() && missionRunning)
        mission->EndNetworkGame();
}

// ---------------------------------------------------------------------------
// Respawn

int32_t aiNetworkController::SelectRandomizedSpawn(int32_t entityId)
{
    crExecutionProfiling_Begin("aiNetworkController::SelectRandomizedSpawn");
    const int32_t spawn = SelectSpawn(entityId);
    crExecutionProfiling_End();
    return spawn;
}

int32_t aiNetworkController::SelectSpawn(int32_t entityId)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr)
        return -1;
    if (!aiNetwork_IsHost())
        return m_chosenRespawner;
    const aiEntity* entity = entities->GetEntity(entityId);
    const int32_t team = entity != nullptr ? int32_t(entity->team) : aiEntity_NotKilledTeam;
    const int32_t mode = aiNetwork_GetGameMode();
    const bool teamGame = mode == 1 || mode == 3 || mode == 5 || mode == 6;
    const bool conquest = mode == 5 || mode == 6;
    aiScriptManager* scripts = aiScriptManager::GetInstance();

    struct Candidate
    {
        aiSpawner* spawner;
        float weight;
    };
    // The mission's respawners in placement order (the script manager's table keeps it).
    std::vector<Candidate> candidates;
    aiSpawner* furthest = nullptr;
    for (aiSpawner* record = scripts != nullptr ? scripts->GetFirstSpawner() : nullptr; record != nullptr;
         record = scripts->GetNextSpawner(record))
    {
        const int32_t kind = record->spawnType;
        const bool usable = (kind == aiSpawnType_NonTeam && !teamGame && !conquest) ||
                            (kind == aiSpawnType_Team && teamGame && !conquest) ||
                            (kind == aiSpawnType_Conquest && conquest);
        if (!usable || record->state == 0 || !record->IsValidForTeam(team))
            continue;
        candidates.push_back({record, 1.0f});
        furthest = record;
    }

    const double now = aiMission::GetInstance() != nullptr ? aiMission::GetInstance()->GetMissionTime() : 0.0;
    float farthestSeen = 0.0f;
    int32_t fewestUses = -1;
    for (Candidate& candidate : candidates)
    {
        float far = 0.0f;
        for (size_t i = 0; i < m_slots.size(); ++i)
        {
            const aiNetworkPlayerSlot& slot = m_slots[i];
            const aiEntity* other = slot.active && slot.playerEntity != entityId ? entities->GetEntity(slot.playerEntity) : nullptr;
            if (other == nullptr || other->IsDeadOrDying() || !other->IsActive())
                continue;
            far = std::max(far, maVector3D::Distance(candidate.spawner->position, other->GetPosition()));
        }
        if (far > 0.0f && m_minimumSpawnDistance > far)
            candidate.weight = 0.0f;
        else if (fewestUses < 0 || candidate.spawner->respawnUseCount < fewestUses)
            fewestUses = candidate.spawner->respawnUseCount;
        if (far >= farthestSeen)
        {
            farthestSeen = far;
            furthest = candidate.spawner;
        }
    }
    std::vector<aiSpawner*> kept;
    for (const Candidate& candidate : candidates)
        if (candidate.weight > 0.0f && candidate.spawner->respawnUseCount <= fewestUses &&
            !(now - candidate.spawner->respawnLastUse < 5.0))
            kept.push_back(candidate.spawner);

    // The host flies the mission's own player: its side's first start is where the mission's
    // fight begins. The host takes it while it is kept; the host's side draws among the others
    // while any is left.
    const aiEntity* hostAircraft = m_slots[0].active ? entities->GetEntity(m_slots[0].playerEntity) : nullptr;
    aiSpawner* hostStart = nullptr;
    if (hostAircraft != nullptr && int32_t(hostAircraft->team) == team && !candidates.empty())
        hostStart = candidates.front().spawner;
    const auto hostStartKept = std::find(kept.begin(), kept.end(), hostStart);
    const bool forHost = hostStart != nullptr && m_slots[0].playerEntity == entityId;
    if (!forHost && hostStartKept != kept.end() && kept.size() > 1)
        kept.erase(hostStartKept);

    aiSpawner* chosen = nullptr;
    if (kept.empty())
    {
        if (furthest == nullptr)
        {
            // At the error level: the report must not stop the program.
            crLog_Error("SelectRandomizedSpawn: entity:%d team:%d - invalid furthest spawner\n", int(entityId), int(team));
            return -1;
        }
        chosen = furthest;
    }
    else if (forHost && hostStartKept != kept.end())
        chosen = hostStart;
    else
        chosen = kept[utlRandom_UIntUpTo(utlRandom_GetCurrent(), uint32_t(kept.size() - 1))];
    ++chosen->respawnUseCount;
    chosen->respawnLastUse = now;
    ngPrintf("aiNetworkController: entity %d (team %d) spawns at respawner %d (%.0f, %.0f, %.0f)\n", int(entityId),
             int(team), int(chosen->placementId), double(chosen->position.x), double(chosen->position.y),
             double(chosen->position.z));
    return chosen->placementId;
}

uint8_t aiNetwork_GetNetPlayerIndex(uint64_t playerId)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    for (uint32_t i = 0; players != nullptr && i < players->GetPlayerCount(); ++i)
        if (const ngPlayer* player = players->GetPlayer(i); player != nullptr && player->m_active && player->m_uniqueId == playerId)
            return player->m_playerIndex;
    return aiNetwork_NoSlot;
}

bool aiNetwork_ProcessRespawnRequest()
{
    const bool eliminated =
        aiNetwork_GetGameMode() == 0 && aiNetwork_IsSuddenDeath() && !aiNetwork_CanStillWin(LocalPlayerIndex());
    aiNetworkController* controller = aiNetworkController::GetInstance();
    if (!aiNetwork_IsRespawnRequested() || aiNetwork_IsRoundOver() || eliminated || controller == nullptr)
        return eliminated;
    aiEntityManager* entities = aiEntityManager::GetInstance();
    aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    if (player != nullptr)
    {
        controller->RefreshPlayerTeam(*player);
        const int32_t spawn = controller->SelectRandomizedSpawn(player->GetId());
        aiMission* mission = aiMission::GetInstance();
        aiScriptManager* scripts = mission != nullptr ? &mission->GetScriptManager() : nullptr;
        if (spawn == -1)
        {
            if (scripts != nullptr)
                scripts->On_WantsToRespawn(player->GetId());
        }
        else if (scripts != nullptr && scripts->FindSpawner(spawn) != nullptr)
        {
            evEvent_EntityRespawn respawn;
            respawn.entityId = player->GetId();
            respawn.spawnerId = spawn;
            respawn.informationalOnly = 0;
            player->OnRespawn(respawn);
        }
    }
    aiNetwork_PostInGameSignal("onrespawn");
    aiNetwork_ClearRespawnRequest();
    return eliminated;
}

void aiNetwork_ForceRespawnOfInactiveEntity(aiEntity& entity, uint8_t slot, aiNetworkRespawnCause cause,
                                            ngPeerConnectionId connection)
{
    const bool refused = aiNetwork_IsSuddenDeath() && aiNetwork_GetGameMode() == 0 && !aiNetwork_CanStillWin(slot);
    if (cause == aiNetworkRespawnCause_Physics)
    {
        ngPrintf("WARN: Received physics for inactive entity %d from peer connection %d, forcing respawn\n",
                 int(entity.GetId()), int(connection));
        if (refused)
        {
            ngPrintf("Actually, no. We won't respawn you, entity %d, as you can't win. You fail. Go away now.\n",
                     int(entity.GetId()));
            return;
        }
    }
    else if (refused)
    {
        ngPrintf("WARN: Health tried to respawn me, but actually, no. We won't respawn you, entity %d, as you can't "
                 "win. You fail. Go away now.\n",
                 int(entity.GetId()));
        return;
    }
    else
        ngPrintf("WARN: Received health for inactive entity %d, forcing respawn\n", int(entity.GetId()));
    evEvent_EntityRespawn respawn;
    respawn.entityId = entity.GetId();
    respawn.spawnerId = -1;
    respawn.informationalOnly = 0;
    entity.OnRespawn(respawn);
}

bool aiNetwork_CanStillWin(uint32_t slot)
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    if (slot >= aiNetwork_SlotCount || controller == nullptr)
        return false;
    const int32_t entity = controller->IsSlotActive(slot) ? controller->GetSlot(slot)->playerEntity : -1;
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    const float kills = statistics != nullptr ? statistics->GetStatistic(entity, meStatistic_Kills) : 0.0f;
    const float suicides = statistics != nullptr ? statistics->GetStatistic(entity, meStatistic_Suicides) : 0.0f;
    uint8_t leader = aiNetwork_NoSlot;
    float score = 0.0f;
    aiNetwork_FindLeader(&leader, &score, true, aiNetwork_NoSlot);
    const float leaderSuicides = aiNetwork_GetSlotStatistic(leader, meStatistic_Suicides);
    return kills == score && leaderSuicides >= suicides;
}

// ---------------------------------------------------------------------------
// Entity hooks and ownership

ngPeerNodeId aiNetwork_GetLocalPeerNode()
{
    const ngPeerList* peers = ngPeerList::GetInstance();
    return peers != nullptr ? peers->GetLocalNodeId() : ngInvalidId;
}

void aiNetwork_RefreshOwnership(aiEntity& entity)
{
    aiNetworkController* controller = aiNetworkController::GetInstance();
    const ngPeerNodeId owner = controller != nullptr ? controller->GetEntityOwnerPeerNode(entity.GetId()) : ngInvalidId;
    const bool ownedHere = owner == aiNetwork_GetLocalPeerNode();
    if (aiPhysics* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(entity)))
    {
        uint16_t flags = uint16_t(physics->m_networkFlags & ~0x7u);
        if (!ownedHere)
            flags |= aiPhysicsNetworkFlag_Remote;
        physics->m_networkFlags = flags;
    }
    if (aiNetworkObjectManager* objects = aiNetworkObjectManager::GetInstance())
        objects->SetLocalControl(entity.GetId(), ownedHere);
}

void aiNetwork_OnEntityComponentsCreated(aiEntity& entity)
{
    if (!aiNetwork_IsNetworkGame())
        return;
    aiNetwork_RefreshOwnership(entity);
    if (aiNetworkObjectManager* objects = aiNetworkObjectManager::GetInstance())
        objects->CreateNetworkObjects(aiNetwork_IsEntityControlledHere(entity), entity.GetId(), entity);
}

void aiNetwork_OnEntityComponentsDestroyed(aiEntity& entity)
{
    if (!aiNetwork_IsNetworkGame())
        return;
    if (aiNetworkObjectManager* objects = aiNetworkObjectManager::GetInstance())
        objects->DestroyNetworkObjects(entity.GetId());
}

bool aiNetwork_IsEntityControlledHere(const aiEntity& entity)
{
    return aiNetwork_IsEntityIdControlledHere(entity.GetId());
}

bool aiNetwork_IsEntityIdControlledHere(int32_t entityId)
{
    if (!aiNetwork_IsNetworkGame())
        return true;
    aiNetworkController* controller = aiNetworkController::GetInstance();
    if (controller == nullptr)
        return false;
    const ngPeerNodeId owner = controller->GetEntityOwnerPeerNode(entityId);
    return owner != ngInvalidId && owner == aiNetwork_GetLocalPeerNode();
}

bool aiNetwork_IsSimulatedHere(const aiEntity* entity)
{
    const aiPhysics* physics = entity != nullptr ? static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*entity)) : nullptr;
    return physics == nullptr || (physics->m_networkFlags & aiPhysicsNetworkFlag_Remote) == 0;
}

bool aiNetwork_IsRemotelySimulated(const aiEntity* entity)
{
    const aiPhysics* physics = entity != nullptr ? static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*entity)) : nullptr;
    return physics != nullptr && (physics->m_networkFlags & aiPhysicsNetworkFlag_Remote) != 0;
}

bool aiNetwork_IsRemoteVehicleSimulation(const aiEntity* entity)
{
    if (entity != nullptr && (entity->type == aiEntityType_ComplexVehicle || entity->type == aiEntityType_FlakGun))
        return false;
    return aiNetwork_IsRemotelySimulated(entity);
}

uint8_t aiNetwork_FindNetPlayerByEntity(int32_t entityId)
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    return controller != nullptr ? controller->FindNetPlayerByEntity(entityId) : aiNetwork_NoSlot;
}

int32_t aiNetwork_GetNetPlayerEntity(uint32_t slot)
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    return controller != nullptr ? controller->GetNetPlayerEntity(slot) : -1;
}
