#pragma once
// The replicated state of a network game's entities: the owner of an entity sends its flight
// state with a history of control inputs (physics), its health with the health of its hit
// locations, and the two fire requests of its weapon groups (effects); the other machines store
// what arrives from the owner. Health and effects go through the engine's network objects, sent
// by priority; the physics chunk is sent by its owner on every update.
//
// Every reader checks what it is given: counts against the bytes left before anything is sized
// by them, values against what the entity can hold, and the sender against the entity's owner.
// A chunk that fails is refused or dropped, counted, and changes nothing.

#include <cstdint>
#include <vector>

#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "Network/NG_DataChunk.h"
#include "Network/NG_ObjectManager.h"
#include "Network/NG_Quantiser.h"
#include "Utility/CR_Singleton.h"

class aiEntity;
struct aiPhysics;
struct aiFlightControls;

constexpr uint32_t aiNetworkPhysics_SampleCount = 150;
constexpr uint32_t aiNetworkHealth_MaxEntries = 64;
constexpr uint32_t aiNetworkHealth_ObjectIdBound = 4095;
// The priority of a forced or dirty object towards a node in the game.
constexpr float aiNetworkObject_UrgentPriority = 32768.0f;

// The chunks dropped on receipt, by cause.
struct aiNetworkObjectCounts
{
    uint32_t noObject = 0;      // no object of that kind for the id
    uint32_t notFromOwner = 0;  // the sending machine does not own the entity
    uint32_t badValue = 0;      // a value the entity cannot hold (health, entries, position)
    uint32_t notInitialised = 0; // history before any state
};
aiNetworkObjectCounts& aiNetworkObjects_GetCounts();

// One control input sample.
struct aiNetworkControlSample
{
    float m_aileron = 0.0f;
    float m_elevator = 0.0f;
    float m_rudder = 0.0f;
    float m_throttle = 0.0f;
    bool m_buttonA = false;
    bool m_buttonB = false;
};

// The flight state that travels: position, speed along the nose, orientation (w first) and the
// three angular rates.
struct aiNetworkFlightState
{
    maVector3D m_position = maVector3D(0.0f, 0.0f, 0.0f);
    float m_speed = 0.0f;
    maQuaternion m_orientation = {1.0f, 0.0f, 0.0f, 0.0f};
    float m_rates[3] = {0.0f, 0.0f, 0.0f};
};

// The player aircraft's part of the physics chunk.
struct aiNetworkPlayerBlock
{
    uint32_t m_values[2] = {0, 0};
    maQuaternion m_cameraOrientation = {1.0f, 0.0f, 0.0f, 0.0f};
    bool m_flagA = false;
    bool m_flagB = false;
    int32_t m_secondaryWeapon = 0;
};

struct aiFlightPhysicsPlayer;
// The player block from the player's flight physics: the two words after its camera data as they
// are, the camera reference frame's orientation (the identity while the frame is unset), the
// warspeed flag, whether the controls are direct (flight constant 51 is 1); the secondary weapon
// is the owner's (UpdateWithLocalData), 0 here.
void aiNetworkPhysics_FillPlayerBlock(const aiFlightPhysicsPlayer& player, aiNetworkPlayerBlock& block);
// The two words after the camera data and the warspeed flag, out of and into a player's flight
// physics (a replay starts from what the owner had).
void aiNetworkPlayerBlock_TakeValues(const aiFlightPhysicsPlayer& player, aiNetworkPlayerBlock& block);
void aiNetworkPlayerBlock_GiveValues(const aiNetworkPlayerBlock& block, aiFlightPhysicsPlayer& player);
// The secondary weapon index travels in 0..3: another is reported and clamped.
constexpr int32_t aiNetworkPhysics_SecondaryWeaponBound = 4;
int32_t aiNetworkPhysics_SecondaryWeaponToSend(int32_t index);

// The control channels: codes 0..254 over -1..1.
const ngQuantiser& aiNetworkPhysics_ControlQuantiser();
// The angular rates: codes 0..65534 over -10..10.
const ngQuantiser& aiNetworkPhysics_RateQuantiser();

class aiPhysicsChunk : public ngDataChunk
{
    NG_DECLARE_CHUNK(aiPhysicsChunk)
    aiPhysicsChunk() { m_delivery = ngDelivery_Unsequenced; }

    // The writer keeps the decoded samples and rates, as every receiver rebuilds them.
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    bool IsWritable() const override;
    // From the entity's owner only; into the entity's physics object.
    bool OnReceive(ngPeerConnectionId connection) override;

    // A full chunk carries the state and the history from sample 0.
    bool IsFull() const { return m_firstSample == 0 || m_stateOnly; }
    // The samples first..last (never past 149) to the network trace, headed "Sending" or
    // "Received", written ten lines at a time.
    void DumpControls(bool sending) const;

    int32_t m_entityId = -1;
    mutable aiNetworkFlightState m_state;
    aiNetworkPlayerBlock m_player;
    mutable aiNetworkControlSample m_samples[aiNetworkPhysics_SampleCount];
    uint32_t m_lastSample = 0;
    bool m_hasPlayerBlock = false;
    float m_sendTime = 0.0f;
    uint32_t m_firstSample = 0;
    int32_t m_targetEntity = -1;
    bool m_fire1 = false;
    bool m_fire2 = false;
    bool m_stateOnly = false;
    // The first sample each node has not received yet.
    uint32_t m_nextSample[16] = {};
};

class aiHealthChunk : public ngDataChunk
{
    NG_DECLARE_CHUNK(aiHealthChunk)
    aiHealthChunk() { m_delivery = ngDelivery_Sequenced; }

    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    // From the entity's owner only; into the health object of the id.
    bool OnReceive(ngPeerConnectionId connection) override;

    uint16_t m_objectId = ngNetworkObject::NoId;
    float m_health = 0.0f;
    std::vector<float> m_entries;
    std::vector<bool> m_changed;
    bool m_hasEntries = false;
    bool m_received = false;
};

class aiEffectsChunk : public ngDataChunk
{
    NG_DECLARE_CHUNK(aiEffectsChunk)
    aiEffectsChunk() { m_delivery = ngDelivery_Unsequenced; }

    // The low four bits of both fields are cleared after writing.
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;
    bool IsWritable() const override;
    // From the entity's owner only; sets the fire flags of the entity's physics object.
    bool OnReceive(ngPeerConnectionId connection) override;

    int32_t m_entityId = -1;
    mutable uint32_t m_fireBits = 0;
    mutable uint32_t m_fireBits2 = 0;
};

class aiPhysicsNetworkObject : public aiPhysicsChunk
{
public:
    // The owner's update: a new sample from the controls, a full update when due (with a player
    // aircraft's block), the fire flags of the local player's weapon groups, then the send to
    // every node in the game.
    void UpdateWithLocalData(aiEntity& entity, aiPhysics& physics, const aiFlightControls& controls);
    // Sends from the oldest sample a node lacks (sample 0 reliably) and advances the nodes'
    // counters. The bytes written.
    uint32_t SendPhysicsUpdate();
    // A received chunk taken: the header, and the samples (a partial chunk) or the state and the
    // whole history (a full one). False when dropped.
    bool Store(const aiPhysicsChunk& chunk);

    // The simulation step of the update (seconds), for the distance flown.
    float m_step = 0.0f;
    float m_travelled = 0.0f;
    uint32_t m_fullUpdateDistance = 30;
    bool m_initialised = false;
    // Whether a full chunk has arrived (the receiver's side).
    bool m_hasState = false;
    // The receiver's timing of a player aircraft's chunks: the network time of the last receipt
    // (0 before the first), the interval before it, and whether the record took that interval.
    float m_lastReceiptTime = 0.0f;
    float m_receiveInterval = 0.0f;
    bool m_intervalTaken = false;
};

// The resends of an object after its machine took ownership: how many are left, and when the
// next is due (network time).
struct aiNetworkSettle
{
    uint8_t m_left = 0;
    float m_at = 0.0f;
};

class aiHealthNetworkObject : public aiHealthChunk
{
public:
    aiHealthNetworkObject(int32_t entityId, bool owned);
    ~aiHealthNetworkObject() override;
    aiHealthNetworkObject(const aiHealthNetworkObject&) = delete;
    aiHealthNetworkObject& operator=(const aiHealthNetworkObject&) = delete;

    // The owner: takes ownership, and marks what changed in the entity's health.
    void UpdateWithLocalData(const aiEntity& entity);
    void ComputeSendPriority(ngPeerNodeId node, ngNetworkObject& object, float accumulated);
    void OnSent(ngPeerNodeId node, ngNetworkObject& object);
    // Gives up ownership; on a receiver, a received live health of an inactive entity forces its
    // respawn.
    void OnEntityInactive(aiEntity& entity);
    // The receiver: the stored health into the entity and its hit locations, once the owner's
    // health has arrived (what the object was primed with at its creation is not written).
    void ApplyToEntity(aiEntity& entity) const;

    int32_t m_entityId;
    ngNetworkObject m_networkObject;
    uint16_t m_sendCounter = 0;
    // The nodes the owner has seen in the game (a node coming in takes the object as dirty).
    uint16_t m_nodesInGame = 0;
    aiNetworkSettle m_settle;
    bool m_forced = false;
    bool m_locallyOwned = false;
    bool m_arrived = false;
};

class aiEffectsNetworkObject : public aiEffectsChunk
{
public:
    aiEffectsNetworkObject(int32_t entityId, bool owned);
    ~aiEffectsNetworkObject() override;
    aiEffectsNetworkObject(const aiEffectsNetworkObject&) = delete;
    aiEffectsNetworkObject& operator=(const aiEffectsNetworkObject&) = delete;

    void UpdateWithLocalData(const aiFlightControls& controls);
    void ComputeSendPriority(ngPeerNodeId node, ngNetworkObject& object, float accumulated);
    void ReleaseLocalControl();

    ngNetworkObject m_networkObject;
    uint16_t m_nodesInGame = 0;
    aiNetworkSettle m_settle;
    // The chunk travels unsequenced: the owner sends its current fire bits again at this network
    // time (once a second, whatever changed) so a lost one heals.
    float m_refreshAt = 0.0f;
    bool m_locallyOwned = false;
};

// The objects of every entity, one table a kind, indexed by entity id; the tables keep the size
// of the mission's entity table.
class aiNetworkObjectManager : public crSingleton<aiNetworkObjectManager>
{
public:
    explicit aiNetworkObjectManager(uint32_t entityCount);
    ~aiNetworkObjectManager() override;
    aiNetworkObjectManager(const aiNetworkObjectManager&) = delete;
    aiNetworkObjectManager& operator=(const aiNetworkObjectManager&) = delete;

    // The kinds the entity's type takes (ships, dying entities and a few others take none);
    // nothing for an id outside the tables.
    void CreateNetworkObjects(bool locallyOwned, int32_t id, aiEntity& entity);
    void DestroyNetworkObjects(int32_t id);
    void SetLocalControl(int32_t id, bool owned);

    aiPhysicsNetworkObject* GetPhysicsObject(int32_t id) const;
    aiHealthNetworkObject* GetHealthObject(int32_t id) const;
    aiEffectsNetworkObject* GetEffectsObject(int32_t id) const;
    uint32_t GetTableSize() const { return uint32_t(m_physics.size()); }

    // The entity manager's second update: owners refresh and send, receivers apply; inactive
    // entities give their objects up.
    void UpdateEntity(aiEntity& entity, float timeStep);
    void ReleaseInactiveEntity(aiEntity& entity);

private:
    std::vector<aiPhysicsNetworkObject*> m_physics;
    std::vector<aiHealthNetworkObject*> m_health;
    std::vector<aiEffectsNetworkObject*> m_effects;
};

// The fire bits (0x10, 0x20, 0x40 of the first Controls word) an aircraft's weapons follow this
// frame: a copy of an AI aircraft that another machine flies fires as its owner's controls do
// (the flags its effects chunks brought), not by its own AI's choice; any other aircraft by its
// own controls.
uint32_t aiNetwork_WeaponFireFlags(const aiEntity& entity, uint32_t controlFlags);

// Whether every physics chunk sent and taken dumps its controls to the network trace (off).
void aiNetworkPhysics_SetControlsDump(bool on);
bool aiNetworkPhysics_IsControlsDumpOn();
// The trajectory-only switch (off): while it is on every locally controlled aircraft that is alive
// and active sends its physics chunk in state-only mode.
void aiNetworkPhysics_SetTrajectoryOnly(bool on);
bool aiNetworkPhysics_IsTrajectoryOnly();

// The three chunk classes, for tests and the fuzz target.
const ngDataChunk* const* aiNetworkObjects_GetChunkClasses(uint32_t* count);
