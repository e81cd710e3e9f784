#pragma once
// The game's view of the players of a network game: one slot per network player index (0 to
// 15) with the player's aircraft, the entities that player's machine controls and the player's
// peer node; the spare player aircraft that no slot owns; the departures queued while a mission
// loads; the host's randomised respawn points; the local player's respawn request and the
// network part of every in-game frame.
//
// A singleton made by the network front end (until it exists, by the multi-process driver and
// the tests) in the network memory pool; it follows the two lobbies' player management through
// three delegates each.

#include <cstdint>
#include <vector>

#include "Network/NG_Types.h"
#include "Utility/CR_Singleton.h"

class aiEntity;
struct evEvent_NetworkAuthorityTransfer;
class aiNetworkInitialControlData;

constexpr int32_t aiNetwork_SlotCount = 16;
// Slot, player and node values meaning none.
constexpr uint8_t aiNetwork_NoSlot = 16;

struct aiNetworkPlayerSlot
{
    bool active = false;
    int32_t playerEntity = -1;
    // Every entity whose simulation this player's machine owns, the player aircraft included.
    std::vector<int32_t> ownedEntities;
    // Copied with the slot; nothing reads or fills it.
    std::vector<uint8_t> spareList;
    // Travels with the slot in the initial control data; nothing reads it.
    float slotTag = 0.0f;
    // Spawner placement id and match time of the last respawn of the slot's player aircraft.
    int32_t lastRespawner = -1;
    float lastRespawnTime = 0.0f;
    // Cache of the network player's peer node; 16 until looked up.
    ngPeerNodeId peerNode = ngInvalidId;
};

class aiNetworkController : public crSingleton<aiNetworkController>
{
public:
    // Copies the five tuning values of "/global/network/globals" (defaults without the record)
    // and joins the player lists of both lobbies (the LAN lobby first).
    aiNetworkController();
    ~aiNetworkController() override;
    aiNetworkController(const aiNetworkController&) = delete;
    aiNetworkController& operator=(const aiNetworkController&) = delete;

    // Between matches: 16 fresh slots, no inactive entities, no pending requests or queued
    // leaves, the set-up not complete.
    void Reset();
    bool IsInitialSetupComplete() const { return m_initialSetupComplete; }
    // The slots and lists now hold the match's control data: the requests that waited are
    // answered (the control data's decisions and record are built on top of this).
    void CompleteInitialSetup();

    // ---- Slots (indices are 8-bit; 16 means none) ----
    aiNetworkPlayerSlot* GetSlot(uint32_t index) { return index < m_slots.size() ? &m_slots[index] : nullptr; }
    const aiNetworkPlayerSlot* GetSlot(uint32_t index) const
    {
        return index < m_slots.size() ? &m_slots[index] : nullptr;
    }
    std::vector<int32_t>& GetInactiveEntities() { return m_inactiveEntities; }
    const std::vector<int32_t>& GetInactiveEntities() const { return m_inactiveEntities; }

    // The first active slot whose player entity is the id; 16 when none (for -1: the first
    // active slot without an aircraft).
    uint8_t FindNetPlayerByEntity(int32_t entityId) const;
    // The player entity of an active slot below 16, else -1.
    int32_t GetNetPlayerEntity(uint32_t index) const;
    // The player entity of the slot of the network player with that unique id; -1 without one.
    int32_t GetPlayerEntityOfNetPlayer(uint64_t playerId) const;
    bool IsSlotActive(uint32_t index) const;
    // The active flag of the first slot, active or not, whose player entity is the id.
    bool IsPlayerEntityInActiveSlot(int32_t entityId) const;
    int32_t CountActiveSlots() const;
    void SetNetPlayerEntity(uint32_t index, int32_t entityId);
    // Logged; the flag alone, the entities untouched.
    void SetPlayerActiveFlagWithoutActivation(uint32_t index, bool active);
    // The slot's peer node, looked up from the network player of that index the first time.
    ngPeerNodeId GetSlotPeerNode(uint32_t index);
    // The peer node of the first active slot that owns the entity; 16 when none (or no players).
    ngPeerNodeId GetEntityOwnerPeerNode(int32_t entityId);
    bool IsInactiveEntity(int32_t entityId) const;
    // For the first active slot whose player entity is the id.
    void RecordRespawn(int32_t entityId, int32_t spawnerId, float matchTime);
    // The aircraft takes its network player's "Team" property.
    void RefreshPlayerTeam(aiEntity& aircraft);
    // The slots and the inactive list to the network trace.
    void DumpAuthorityData() const;

    // ---- Players joining and leaving (the lobby delegates) ----
    void OnPlayerJoined(uint8_t index);
    void OnPlayerLeft(uint8_t index);
    void ProcessPlayerLeftEvent(uint8_t index);
    // At the end of a mission load: every departure that waited, in order.
    void ProcessQueuedPlayerLeaveEvents();
    // Activating or deactivating the slot's aircraft and owned entities.
    void SetPlayerActiveState(uint32_t index, bool active);
    const std::vector<uint8_t>& GetQueuedLeaves() const { return m_queuedLeaves; }

    // ---- Control data ----
    // A joining client asks the host (reliable, on the host's connection); without the host's
    // connection the request waits and the controller's update sends it once the connection is up.
    bool RequestAuthorityDataFromHost();
    bool IsControlDataRequestWaiting() const { return m_controlDataRequestWaiting; }
    // On the host; a request before the set-up waits in the pending list.
    void OnReceiveInitialControlDataRequest(ngPeerConnectionId connection);
    // Answers the pending requests, the most recent first.
    void ProcessPendingControlDataRequests();
    const std::vector<uint8_t>& GetPendingControlRequests() const { return m_pendingControlRequests; }
    // On a client, the host's table: taken once, before the set-up is complete, when it fits the
    // slot table; the entities then follow it, at once when they exist, else once they do (the
    // playing page asks before the mission loads, so the table may come first). False when ignored.
    bool OnReceiveInitialControlData(const aiNetworkInitialControlData& data);
    // Every entity's ownership flag and network objects after the table.
    void ApplyControlTable();
    // A table taken before the mission's entities existed waits for them.
    bool IsControlTableWaiting() const { return m_controlTableWaiting; }
    // The waiting table's control on the entities, the local player's aircraft and the players'
    // statistics, once the mission's entities exist (the controller's update tries each frame).
    // False when nothing waited or the entities do not exist yet.
    bool ApplyWaitingControlTable();

    // ---- Authority ----
    // At a network mission's load. The host gives each player aircraft to the slot flying it (or
    // the inactive list) and the complex AI aircraft, buildings, complex vehicles, flak guns and
    // searchlights to its own slot (none when its player has no slot); the other kinds belong to
    // no machine. Every machine then sizes the lists for the match.
    void SetUpInitialControl();
    // The player slot of a peer node's network player; 16 for node 16 or a node without one.
    static uint8_t SlotOfPeerNode(ngPeerNodeId node);
    // Moves the id to the end of the to list; false when the from list does not hold it.
    static bool MoveEntityBetweenLists(int32_t entityId, std::vector<int32_t>& from, std::vector<int32_t>& to);
    // The entity's ownership flag and activation after a move to a player's slot or to the
    // inactive list.
    void ApplyEntityControl(int32_t entityId, bool movedToPlayer, uint8_t playerIndex);
    // Applies a transfer to the lists. A record the lists cannot take as a whole (an id in
    // neither list, a swap that cannot be completed) is logged and changes nothing: false.
    bool DoAuthorityTransfer(const evEvent_NetworkAuthorityTransfer& record);
    // The player's controls move to the aircraft that became the local player's (the entity
    // manager's hand-over, not built yet: a hook, null by default).
    using PlayerControlHandOver = void (*)(int32_t entityId);
    // Every ownership change: the host decides at once, a client asks the host.
    void TransferAuthority(const evEvent_NetworkAuthorityTransfer& record);
    // A transfer arrived (or, on the host, was asked for here): the host answers swap requests,
    // a client whose set-up is complete applies the host's decisions.
    void OnNetworkAuthorityTransfer(const evEvent_NetworkAuthorityTransfer& record);
    // Applies the transfer and tells the other machines, with the respawner chosen for it.
    void TransferAndNotify(const evEvent_NetworkAuthorityTransfer& record, int32_t spawnerId, ngPeerNodeId destination);
    // The respawn screen's choice: the local player's aircraft, then the spare aircraft that fit.
    void RequestRespawnSwap(const std::vector<int32_t>& candidates);
    // Asks for the spare aircraft in place of the local player's (a swap with the inactive list).
    void RequestEntitySwap(int32_t entityId);
    // One entity from list to list, then its control; with a second try the opposite direction
    // when the entity is not in the from list. False when it was in neither.
    bool TransferEntity(int32_t entityId, std::vector<int32_t>& from, std::vector<int32_t>& to, uint8_t playerIndex,
                        bool secondTry = false);
    static void SetPlayerControlHandOver(PlayerControlHandOver handOver);
    // The local slot's player aircraft becomes this machine's player (its controls handed over),
    // when it is not already.
    void TakeLocalPlayerAircraft();

    // ---- Frame and respawn ----
    void Update();
    // The spawner placement id for the entity's next respawn, -1 for none.
    int32_t SelectRandomizedSpawn(int32_t entityId);

    int32_t GetChosenRespawner() const { return m_chosenRespawner; }
    void SetChosenRespawner(int32_t spawner) { m_chosenRespawner = spawner; }
    int32_t GetKillsForAceMode() const { return m_killsForAceMode; }
    float GetMinimumSpawnDistance() const { return m_minimumSpawnDistance; }
    float GetRespawnTime() const { return m_respawnTime; }
    float GetSurvivorRespawnTime() const { return m_survivorRespawnTime; }
    float GetTerrainBounceTime() const { return m_terrainBounceTime; }
    // The two respawn times in place of the record's copies.
    void SetRespawnTimes(float normal, float survivor)
    {
        m_respawnTime = normal;
        m_survivorRespawnTime = survivor;
    }

private:
    void OnPlayerUpdatedDelegate(uint8_t* index);
    void OnPlayerJoinedDelegate(uint8_t* index) { OnPlayerJoined(*index); }
    void OnPlayerLeftDelegate(uint8_t* index) { OnPlayerLeft(*index); }
    void AttachToLobbies(bool attach);
    bool SendWaitingControlDataRequest();
    int32_t SelectSpawn(int32_t entityId);
    // Each active player of the lobby takes its slot with a player aircraft of the mission: the
    // host first, each of its own side's first free one (any free one for a player without side).
    void AssignLobbyPlayers(const std::vector<const aiEntity*>& mission);

    std::vector<aiNetworkPlayerSlot> m_slots;
    std::vector<int32_t> m_inactiveEntities;
    bool m_initialSetupComplete = false;
    int32_t m_chosenRespawner = -1;
    int32_t m_killsForAceMode = 5;
    float m_minimumSpawnDistance = 1000.0f;
    // Without the record the times are the record's defaults.
    float m_respawnTime = 8.0f;
    float m_survivorRespawnTime = 15.0f;
    float m_terrainBounceTime = 0.0f;
    std::vector<uint8_t> m_pendingControlRequests;
    std::vector<uint8_t> m_queuedLeaves;
    bool m_attached = false;
    bool m_controlDataRequestWaiting = false;
    bool m_controlTableWaiting = false;
};

// The network player index of the player with that unique id; 16 without one.
uint8_t aiNetwork_GetNetPlayerIndex(uint64_t playerId);

// ---- Respawn ----
// Once per frame from the entity manager's second update: the local player's respawn request.
// True when the local player is eliminated (deathmatch in sudden death, unable to win).
bool aiNetwork_ProcessRespawnRequest();
// Physics or health arrived for an entity that is not active here.
enum aiNetworkRespawnCause
{
    aiNetworkRespawnCause_Physics,
    aiNetworkRespawnCause_Health,
};
void aiNetwork_ForceRespawnOfInactiveEntity(aiEntity& entity, uint8_t slot, aiNetworkRespawnCause cause,
                                            ngPeerConnectionId connection = ngInvalidId);
// The player of the slot can still win the deathmatch: its kills equal the leading score and
// the leader's suicides are at least its own. False for a slot of 16 or more.
bool aiNetwork_CanStillWin(uint32_t slot);

// ---- Entity hooks (the entity classes' component creation and destruction) ----
void aiNetwork_OnEntityComponentsCreated(aiEntity& entity);
void aiNetwork_OnEntityComponentsDestroyed(aiEntity& entity);
// Bit 0 of the entity's Physics network flags and its network objects' ownership from the
// owner the slots give (set when another machine, or none, owns it; bits 1 and 2 cleared).
void aiNetwork_RefreshOwnership(aiEntity& entity);

// ---- Ownership ----
// True outside a network game; in one, when the owner's peer node is this machine's.
bool aiNetwork_IsEntityControlledHere(const aiEntity& entity);
bool aiNetwork_IsEntityIdControlledHere(int32_t entityId);
// A null entity, one without Physics or with bit 0 of its network flags clear.
bool aiNetwork_IsSimulatedHere(const aiEntity* entity);
bool aiNetwork_IsRemotelySimulated(const aiEntity* entity);
// False for complex vehicles and flak guns.
bool aiNetwork_IsRemoteVehicleSimulation(const aiEntity* entity);
// Network time since the send of the owner's last physics chunk that arrived here; -1 for a null
// entity, one simulated here, or one of which nothing has arrived.
float aiNetwork_GetTimeSinceRemoteUpdate(const aiEntity* entity);
// This machine's peer node (16 without a peer list).
ngPeerNodeId aiNetwork_GetLocalPeerNode();

// The controller's slot queries for callers that may run without one (single player): 16 and
// -1 then.
uint8_t aiNetwork_FindNetPlayerByEntity(int32_t entityId);
int32_t aiNetwork_GetNetPlayerEntity(uint32_t slot);
