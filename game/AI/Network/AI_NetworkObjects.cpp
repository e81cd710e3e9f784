// The network objects of the entities: the owner's updates, the priorities and the manager's
// tables.

#include "AI/Network/AI_NetworkObjects.h"
#include "AI/Network/AI_NetworkPhysics.h"

#include <algorithm>
#include <limits>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkControllerPool.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetPhysicsLOD.h"
#include "AI/Network/AI_NetPhysicsLODManager.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_TimeManager.h"
#include "Network/NG_Trace.h"
#include "Tracing/CR_Log.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{
// Health objects go out by accumulated time after this many priority computations.
constexpr uint16_t kHealthPeriodicCount = 30;
// Multiplies the accumulated value added to a clean node's priority in ComputeSendPriority: an
// accumulated value of 100 raises the priority by 0.2 per computation, on top of what the node
// already had.
constexpr float kHealthTimeWeight = 0.002f;
// Bits 4 and 5 of a Controls flag word: the fire requests of weapon groups 1 and 2.
constexpr uint32_t kFireBits = 0x30u;

// Notes whether the node is in the game now; true when it has just come in. A send to the
// others clears every node's entry, so a node that comes in later (a late joiner, a machine that
// finished loading after the others) has seen none of what was sent before.
bool NodeEntered(uint16_t& inGame, ngPeerNodeId node, bool now)
{
    // The mask has 16 bits, so a node id of 16 or more has no bit of its own and is reported as
    // not entering.
    if (node >= 16)
        return false;
    // The bit is cleared while the node is out, so a node that leaves and returns counts as
    // entering again. For node 3 the bit is 0x0008: the first call with now set returns true, and
    // the following ones return false until a call with now false clears the bit.
    const auto bit = uint16_t(1u << node);
    const bool before = (inGame & bit) != 0;
    inGame = now ? uint16_t(inGame | bit) : uint16_t(inGame & ~bit);
    return now && !before;
}

// A machine that has not yet heard of an ownership change refuses the new owner's first copies
// (not from the owner); the new owner sends the object again, once a second, this many times.
constexpr uint8_t kSettleResends = 3;
constexpr float kSettleInterval = 1.0f;

// The owner of an effects object sends its fire bits again after this long without a send.
constexpr float kEffectsRefreshInterval = 1.0f;

// True when a settling resend is due (and schedules the next).
bool SettleResendDue(aiNetworkSettle& settle)
{
    // The next due time is counted from the previous one, not from the present moment. Started at
    // 10.0, the resends fall due at 11, 12 and 13; if the first call comes at 12.5 it returns
    // true, and so does the one after it, because m_at has only moved on to 12.
    if (settle.m_left == 0 || ngTimeManager::GetNetworkTime() < settle.m_at)
        return false;
    --settle.m_left;
    settle.m_at += kSettleInterval;
    return true;
}

// Called when a health or effects object takes ownership. A settling still in progress is
// overwritten, so the full number of resends starts over.
void StartSettling(aiNetworkSettle& settle)
{
    settle.m_left = kSettleResends;
    settle.m_at = ngTimeManager::GetNetworkTime() + kSettleInterval;
}

// The types that get both a physics and an effects object in CreateNetworkObjects.
bool HasPhysicsObject(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_PlayerAircraft;
}

bool HasHealthObject(int32_t type)
{
    switch (type)
    {
    case aiEntityType_SimpleAIAircraft:
    case aiEntityType_ComplexAIAircraft:
    case aiEntityType_PlayerAircraft:
    case aiEntityType_Building:
    case aiEntityType_LandMark:
    case aiEntityType_ComplexVehicle:
    case aiEntityType_SimpleVehicle:
    case aiEntityType_TrainLocomotive:
    case aiEntityType_TrainCarriage:
    case aiEntityType_FlakGun:
    case aiEntityType_Spotlight:
        return true;
    default:
        return false;
    }
}

// A dying aircraft passes this test, though CreateNetworkObjects makes no physics or effects
// object for that type. Code behind this test must therefore still check the looked-up object for
// null.
bool IsAircraft(int32_t type)
{
    return HasPhysicsObject(type) || type == aiEntityType_DyingAircraft;
}

// The sign is tested before the cast, since a negative id would turn into a huge unsigned one. An
// id outside the table and an empty slot both give null, so callers need a single check.
template <class Object>
Object* Lookup(const std::vector<Object*>& table, int32_t id)
{
    return id >= 0 && uint32_t(id) < table.size() ? table[size_t(id)] : nullptr;
}

// Clearing the slot after the delete lets the same id be released again without effect, and makes
// Lookup return null instead of a dangling pointer.
template <class Object>
void Release(std::vector<Object*>& table, int32_t id)
{
    if (id >= 0 && uint32_t(id) < table.size())
    {
        delete table[size_t(id)];
        table[size_t(id)] = nullptr;
    }
}

// The two buttons are floats in the controls and travel as flags: a value above 0 counts as
// pressed, while 0 and negative values do not.
aiNetworkControlSample SampleOf(const aiFlightControls& controls)
{
    aiNetworkControlSample sample;
    sample.m_aileron = controls.yaw;
    sample.m_elevator = controls.pitch;
    sample.m_rudder = controls.roll;
    sample.m_throttle = controls.throttle;
    sample.m_buttonA = controls.m_warspeed > 0.0f;
    sample.m_buttonB = controls.m_spare0 > 0.0f;
    return sample;
}
} // namespace

// ---------------------------------------------------------------------------
// Physics

void aiNetworkPhysics_FillPlayerBlock(const aiFlightPhysicsPlayer& player, aiNetworkPlayerBlock& block)
{
    aiNetworkPlayerBlock_TakeValues(player, block);
    maQuaternion orientation = {1.0f, 0.0f, 0.0f, 0.0f};
    maQuaternion_FromMatrix(&orientation, player.m_cameraData.m_refMatrix);
    // This is the squared length, 1 for a proper rotation, so a threshold of 0.5 leaves room for
    // rounding yet rejects a zero quaternion. The finite test also turns away NaN and infinity.
    const float norm = orientation.w * orientation.w + orientation.x * orientation.x + orientation.y * orientation.y +
                       orientation.z * orientation.z;
    // A frame the camera has not written yet (all zeros) gives no rotation: the identity travels.
    block.m_cameraOrientation = std::isfinite(norm) && norm > 0.5f ? orientation : maQuaternion{1.0f, 0.0f, 0.0f, 0.0f};
    // Initialisation is tested first so that the constant is not read before the table exists.
    // Only the low byte is compared: 0x0101 counts as 1, 0x0100 does not.
    block.m_flagB = dfConstants_IsInitialised() && (*dfConstants_GetSmall(aiFlightConstant_DirectControls) & 0xFFu) == 1u;
    // A starting value. For the local player's aircraft,
    // aiPhysicsNetworkObject::UpdateWithLocalData puts the real index in afterwards, so that step
    // has to stay behind this call.
    block.m_secondaryWeapon = 0;
}

// The two words after the camera data travel as they are.
static_assert(offsetof(aiFlightPhysicsPlayer, m_warspeedAtLimit) ==
              offsetof(aiFlightPhysicsPlayer, m_cameraRollRate) + sizeof(uint32_t));

// One copy, starting at m_cameraRollRate, runs on into the members that follow it. It relies on
// their layout, which is why the adjacency is asserted above; a member inserted between them would
// shift what travels.
void aiNetworkPlayerBlock_TakeValues(const aiFlightPhysicsPlayer& player, aiNetworkPlayerBlock& block)
{
    std::memcpy(block.m_values, &player.m_cameraRollRate, sizeof(block.m_values));
    block.m_flagA = player.m_warspeedActive != 0;
}

// The reverse of TakeValues, with the same start and size, so the two must change together. The
// camera orientation, m_flagB and the secondary weapon are not written back here.
void aiNetworkPlayerBlock_GiveValues(const aiNetworkPlayerBlock& block, aiFlightPhysicsPlayer& player)
{
    std::memcpy(&player.m_cameraRollRate, block.m_values, sizeof(block.m_values));
    player.m_warspeedActive = block.m_flagA ? 1 : 0;
}

// An index outside the range is logged and then clamped, so the caller still gets a value it can
// send: -1 becomes 0, and an index equal to the bound becomes the bound minus 1.
int32_t aiNetworkPhysics_SecondaryWeaponToSend(int32_t index)
{
    if (index >= 0 && index < aiNetworkPhysics_SecondaryWeaponBound)
        return index;
    // At error level: the game's fatal level ends the process.
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Error("Secondary weapon index out of expected bounds (%d vs %d). Increase the value of "
                "PHYSICS_MAX_SECONDARY_WEAPON_INDEX.",
                index, aiNetworkPhysics_SecondaryWeaponBound);
    return std::clamp(index, 0, aiNetworkPhysics_SecondaryWeaponBound - 1);
}

// Builds a history the receiver can replay: a full update stores the state and puts the first
// control sample at index 0, and later calls append one sample each. The history starts over once
// the aircraft has travelled far enough, the sample array is full, the object is not initialised
// or state-only mode has just ended. m_step must be set before the call.
void aiPhysicsNetworkObject::UpdateWithLocalData(aiEntity& entity, aiPhysics& physics, const aiFlightControls& controls)
{
    const NetPhysicsLODManager* lod = NetPhysicsLODManager::GetInstance();
    const float coefficient = lod != nullptr ? lod->FullUpdateDistanceCoefficient
                                             : NetPhysicsLODManager::kDefaultFullUpdateDistanceCoefficient;
    const float limit = float(m_fullUpdateDistance) * coefficient;
    // State-only mode (the trajectory-only switch, for a living active entity): the state goes
    // out on every update without a usable history; leaving it makes a full update due.
    const bool wasStateOnly = m_stateOnly;
    m_stateOnly = aiNetworkPhysics_IsTrajectoryOnly() && entity.IsActive() && !entity.IsDeadOrDying();
    // The travelled distance tested here was summed by earlier calls. Testing m_lastSample + 1
    // against the count starts a new history before the increment below could step past the end of
    // m_samples.
    const bool full = m_travelled > limit || m_lastSample + 1 >= aiNetworkPhysics_SampleCount || !m_initialised ||
                      (wasStateOnly && !m_stateOnly);
    m_initialised = true;
    if (full)
    {
        m_travelled = 0.0f;
        m_lastSample = 0;
        m_firstSample = 0;
        // The new history has been sent to nobody yet, so each node has to be served from sample 0
        // again.
        std::fill(std::begin(m_nextSample), std::end(m_nextSample), 0u);
    }
    else
        ++m_lastSample;
    // Outside state-only mode the state is kept from the full update on, because the samples that
    // follow are relative to that starting point. Overwriting it halfway would apply the earlier
    // controls twice.
    if (full || m_stateOnly)
    {
        m_state.m_position = physics.m_trajectory.m_position;
        m_state.m_speed = physics.m_trajectory.m_speed;
        m_state.m_orientation = physics.m_trajectory.m_orientation;
        if (IsAircraft(entity.type))
        {
            // The cast holds only for aircraft, whose Physics component is the larger flight
            // physics. For other entities these fields would lie outside the object, hence the
            // type test around it.
            const auto& flight = reinterpret_cast<const aiFlightPhysics&>(physics);
            m_state.m_rates[0] = flight.m_pitchRate;
            m_state.m_rates[1] = flight.m_rollRate;
            m_state.m_rates[2] = flight.m_yawRate;
        }
        // A player aircraft's block (its Physics component is the player's flight physics): its
        // camera frame goes with its state, since the replay of its controls starts from it.
        m_hasPlayerBlock = entity.type == aiEntityType_PlayerAircraft;
        if (m_hasPlayerBlock)
            aiNetworkPhysics_FillPlayerBlock(reinterpret_cast<const aiFlightPhysicsPlayer&>(physics), m_player);
    }
    // The local player's aircraft sends whether its two weapon groups fire; any other, neither.
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // The manager's pointer is tested before it is used. Without a manager no aircraft counts as
    // the local player's, and both fire flags go out as false.
    const bool localPlayer = entity.type == aiEntityType_PlayerAircraft && entities != nullptr &&
                             entities->GetPlayerEntity() == &entity;
    const wsWeaponGroup* primary = localPlayer ? entity.GetWeaponGroup(0) : nullptr;
    const wsWeaponGroup* secondary = localPlayer ? entity.GetWeaponGroup(1) : nullptr;
    m_fire1 = primary != nullptr && primary->IsFiring();
    m_fire2 = secondary != nullptr && secondary->IsFiring();
    // Done on each update and after FillPlayerBlock, which resets the index to 0 on a full update.
    // A change of weapon thus travels without waiting for the next full update.
    if (localPlayer && m_hasPlayerBlock)
        if (const auto* aircraft = dynamic_cast<const aiAircraftEntity*>(&entity))
            m_player.m_secondaryWeapon = aiNetworkPhysics_SecondaryWeaponToSend(aircraft->m_selectedWeaponGroup);
    // Stored after the index has been reset or advanced, so the sample of a full update lands at
    // index 0, beside the state taken in the same call.
    m_samples[m_lastSample] = SampleOf(controls);
    // The distance counts towards the next call's test. A speed of 100 with a step of 0.05 adds 5;
    // a negative speed adds nothing, so the sum cannot shrink and put off the next full update.
    m_travelled += std::max(physics.m_trajectory.m_speed, 0.0f) * m_step;
    // A full update outside state-only mode sends nothing by itself: its state and sample 0 leave
    // with the next call, when m_lastSample is 1. In state-only mode the state goes out at once.
    if (m_lastSample > 0 || m_stateOnly)
        SendPhysicsUpdate();
}

namespace
{
// A flying aircraft's position now and 3 s ahead; false when it is not flying.
bool FlyingAt(const aiEntity* entity, maVector3D* now, maVector3D* ahead)
{
    // On a false return the two output vectors are left untouched, so the caller must go by the
    // result before using them.
    if (entity == nullptr || entity->IsDeadOrDying() || !entity->IsActive())
        return false;
    const void* data = aiEntity_GetPhysicsData(*entity);
    if (data == nullptr)
        return false;
    const aiPhysicsState& state = static_cast<const aiPhysics*>(data)->m_trajectory;
    *now = state.m_position;
    *ahead = aiNetPhysicsLOD_Ahead(state.m_position, state.m_orientation, state.m_speed);
    return true;
}
} // namespace

namespace
{
bool s_controlsDump = false;
uint8_t s_trajectoryOnly = 0;
} // namespace

// Applies to each object at its next UpdateWithLocalData. Switching it off makes a state-only
// object start a new history there.
void aiNetworkPhysics_SetTrajectoryOnly(bool on)
{
    s_trajectoryOnly = on ? 1 : 0;
}

bool aiNetworkPhysics_IsTrajectoryOnly()
{
    return s_trajectoryOnly != 0;
}

void aiNetworkPhysics_SetControlsDump(bool on)
{
    s_controlsDump = on;
}

bool aiNetworkPhysics_IsControlsDumpOn()
{
    return s_controlsDump;
}

// Prints the samples from m_firstSample to m_lastSample, collecting ten lines per print call. With
// 23 samples it prints blocks of 10, 10 and 3.
void aiPhysicsChunk::DumpControls(bool sending) const
{
    ngPrintf("%s controls data [%3d-%3d] for entity %d at time %7.3f:\n", sending ? "Sending" : "Received",
             int(m_firstSample), int(m_lastSample), int(m_entityId), double(m_sendTime));
    constexpr size_t kCapacity = 1024;
    char buffer[kCapacity];
    size_t used = 0;
    int32_t lines = 0;
    // The last index is limited to the array, since a chunk's own m_lastSample may lie beyond it.
    const uint32_t last = std::min(m_lastSample, aiNetworkPhysics_SampleCount - 1);
    for (uint32_t i = m_firstSample; i <= last; ++i)
    {
        const aiNetworkControlSample& sample = m_samples[i];
        // With ordinary control values a line takes 36 characters, so ten of them need about 360
        // of the 1024 bytes.
        const int written = std::snprintf(buffer + used, kCapacity - used, "[%3d]=% 4.3f % 4.3f % 4.3f % 4.3f %1d\n",
                                          int(i), double(sample.m_aileron), double(sample.m_elevator),
                                          double(sample.m_rudder), double(sample.m_throttle), sample.m_buttonA ? 1 : 0);
        // snprintf returns the length it wanted to write, which can exceed the space left, or a
        // negative value on error. The two limits keep used between 0 and 1023, so the remaining
        // size passed to the next call is at least 1.
        used = std::min(used + size_t(std::max(written, 0)), kCapacity - 1);
        if (++lines == 10)
        {
            ngPrintf("%s", buffer);
            // Resetting the offset is enough to empty the buffer, because the next line is written
            // from its start with a new terminator.
            used = 0;
            lines = 0;
        }
    }
    if (lines > 0)
        ngPrintf("%s", buffer);
}

// Collects the nodes that may receive the chunk with their distances, lets the plan sort them into
// copies, then sends this same object once per copy and node with its first sample, delivery and
// time rewritten. Returns the sum of what the Send calls report, or 0 without a peer list.
uint32_t aiPhysicsNetworkObject::SendPhysicsUpdate()
{
    ngPeerList* peers = ngPeerList::GetInstance();
    if (peers == nullptr)
        return 0;
    // Without the levels-of-detail record every node gets every update (one band).
    aiNetPhysicsLODBand bands[aiNetPhysicsLOD_MaxBands + 1] = {{std::numeric_limits<float>::max(), 0}};
    uint32_t bandCount = 1;
    float deadDistance = aiNetPhysicsLOD_DefaultDistanceToDeadPlane;
    if (const NetPhysicsLODManager* manager = NetPhysicsLODManager::GetInstance();
        manager != nullptr && !manager->LevelsOfDetail.empty())
    {
        bandCount = manager->GetBands(bands);
        deadDistance = manager->DistanceToDeadPlane;
    }
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    maVector3D ours, oursAhead;
    // Our own positions are worked out once, before the loop. The entity manager used in the loop
    // is known to exist whenever weFly is true.
    const bool weFly = entities != nullptr && FlyingAt(entities->GetPlayerEntity(), &ours, &oursAhead);
    const aiNetworkController* controller = aiNetworkController::GetInstance();

    aiNetPhysicsLODPeer eligible[16];
    uint32_t count = 0;
    // The limit of 16 matches the eligible array and the bits tested in the send mask further
    // down.
    for (int32_t node = 0; node < peers->GetNodeCount() && node < 16; ++node)
    {
        const ngPeerNode* record = peers->GetNode(uint32_t(node));
        // A skipped node keeps its m_nextSample. Once it becomes eligible it is planned from the
        // first sample it has not been sent, which is 0 if a full update has happened in the
        // meantime.
        if (record == nullptr || !record->m_inUse || record->m_route == nullptr ||
            ngPeerNodeId(node) == peers->GetLocalNodeId() || !aiNetwork_IsPlayerInGame(uint32_t(node)))
            continue;
        maVector3D theirs, theirsAhead;
        bool theyFly = false;
        if (weFly && controller != nullptr)
        {
            // The other player's aircraft is found through the slot that belongs to the node.
            // Without a slot, or when that aircraft is not flying, theyFly stays false and the
            // distance call is told that the positions do not count.
            const aiNetworkPlayerSlot* slot = controller->GetSlot(aiNetworkController::SlotOfPeerNode(ngPeerNodeId(node)));
            theyFly = slot != nullptr && FlyingAt(entities->GetEntity(slot->playerEntity), &theirs, &theirsAhead);
        }
        const float d2 = aiNetPhysicsLOD_DistanceSquared(weFly && theyFly, ours, oursAhead, theirs, theirsAhead,
                                                         deadDistance);
        // A connection id of 16 or more is replaced by the node number, so the value given to the
        // plan stays below 16.
        const uint32_t connection = record->m_route->m_peerConnectionId < 16 ? record->m_route->m_peerConnectionId
                                                                              : uint32_t(node);
        eligible[count++] = {uint32_t(node), connection, d2, m_nextSample[node]};
    }
    aiNetPhysicsLODSend sends[aiNetPhysicsLOD_MaxBands];
    const uint32_t copies = aiNetPhysicsLOD_Plan(bands, bandCount, eligible, count, m_lastSample, sends);
    uint32_t bytes = 0;
    for (uint32_t c = 0; c < copies; ++c)
    {
        // These fields belong to the object being sent, so they must be set before the Send calls
        // of this copy. Afterwards they keep the values of the last copy.
        m_firstSample = sends[c].m_firstSample;
        m_delivery = sends[c].m_stream == 2 ? ngDelivery_Unsequenced : ngDelivery_Reliable;
        m_sendTime = ngTimeManager::GetNetworkTime();
        if (s_controlsDump)
            DumpControls(true);
        for (int32_t node = 0; node < 16; ++node)
            if ((sends[c].m_nodes & (1u << node)) != 0)
            {
                bytes += peers->GetNode(uint32_t(node))->Send(*this);
                // Moves on at the moment of sending, without waiting for an answer. After a send
                // that ended at sample 7, the node is next planned from sample 8.
                m_nextSample[node] = m_lastSample + 1;
            }
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// Health

aiHealthNetworkObject::aiHealthNetworkObject(int32_t entityId, bool owned) : m_entityId(entityId)
{
    // Both delegates hold this object's address, so it must stay where it was allocated; the
    // manager keeps it by pointer. They are set before Register, and the id is read only after it.
    m_networkObject.SetPriorityDelegate(
        ngPriorityDelegate::FromMember<aiHealthNetworkObject, &aiHealthNetworkObject::ComputeSendPriority>(this));
    m_networkObject.SetSentDelegate(
        ngSentDelegate::FromMember<aiHealthNetworkObject, &aiHealthNetworkObject::OnSent>(this));
    m_networkObject.Register(this, owned);
    m_objectId = m_networkObject.GetId();
}

aiHealthNetworkObject::~aiHealthNetworkObject()
{
    // Ends the registration while the members are still alive, since the delegates and the
    // registered pointer lead back to this object.
    m_networkObject.Unregister();
}

// Calling this means that this machine owns the entity: the first call after a release claims the
// object and starts the settling. Later calls compare the entity with the last stored values and
// mark the object dirty only on a difference or a due resend.
void aiHealthNetworkObject::UpdateWithLocalData(const aiEntity& entity)
{
    if (!m_locallyOwned)
    {
        m_locallyOwned = true;
        m_networkObject.SetOwned(true);
        m_networkObject.SetDirtyForAll(true);
        StartSettling(m_settle);
    }
    else if (SettleResendDue(m_settle))
    {
        // OnSent has cleared the change flags by now, so a resend has to raise them all again;
        // otherwise it would go out without the hit locations.
        m_networkObject.SetDirtyForAll(true);
        std::fill(m_changed.begin(), m_changed.end(), true);
        m_hasEntries = !m_entries.empty();
    }
    if (const cnCollisionModel* model = entity.GetCollisionModel())
    {
        // The model's count is held between 0 and the maximum number of entries, so further hit
        // locations are not sent.
        const size_t count = size_t(std::clamp(model->GetHitLocationCount(), 0, int32_t(aiNetworkHealth_MaxEntries)));
        // The arrays grow but do not shrink here. New entries start at 0, so a location with any
        // other health differs in the loop below and is flagged as changed.
        if (m_entries.size() < count || m_changed.size() < count)
        {
            m_entries.resize(count, 0.0f);
            m_changed.resize(count, false);
        }
        for (size_t i = 0; i < count; ++i)
        {
            const cnHitLocation* location = model->GetHitLocation(int32_t(i));
            const float health = location != nullptr ? location->GetHealth() : 0.0f;
            if (m_entries[i] != health)
            {
                m_entries[i] = health;
                m_changed[i] = true;
                m_hasEntries = true;
                m_networkObject.SetDirtyForAll(true);
            }
        }
    }
    // The entity's own health is compared apart from the hit locations, as it can change without
    // them and exists without a collision model.
    if (m_health != entity.currentHealth)
    {
        m_health = entity.currentHealth;
        m_networkObject.SetDirtyForAll(true);
    }
}

void aiHealthNetworkObject::ComputeSendPriority(ngPeerNodeId node, ngNetworkObject& object, float accumulated)
{
    // Stops at the top of the 16-bit range: wrapping round to 0 would make an object that has long
    // gone unsent look freshly sent.
    if (m_sendCounter < 0xFFFF)
        ++m_sendCounter;
    // Stands before the early returns so that the membership mask is kept up on each call. While
    // the object is not owned the bits are cleared, so after a change of ownership the nodes in
    // the game count as entering again.
    if (NodeEntered(m_nodesInGame, node, m_locallyOwned && aiNetwork_IsPlayerInGame(node)))
    {
        // The hit locations go as changes: the newcomer needs them all.
        object.SetDirty(node, true);
        std::fill(m_changed.begin(), m_changed.end(), true);
        m_hasEntries = !m_entries.empty();
    }
    // The counter is shared by all nodes and rises once per call. A clean object is left alone up
    // to count 30 and passes at 31; with three nodes asked in turn, that is during the eleventh
    // round.
    if (m_sendCounter <= kHealthPeriodicCount && !m_forced && !object.IsDirty(node))
        return;
    if (!m_locallyOwned)
    {
        object.SetPriority(node, 0.0f);
        return;
    }
    if (!aiNetwork_IsPlayerInGame(node))
        return;
    if (m_forced || object.IsDirty(node))
    {
        object.SetPriority(node, aiNetworkObject_UrgentPriority);
        m_forced = false;
    }
    else
        object.SetPriority(node, object.GetPriority(node) + accumulated * kHealthTimeWeight);
}

// The node is ignored: a send to any of them restarts the count and clears the shared change
// flags. NodeEntered and the settling resends make up for this by flagging everything again.
void aiHealthNetworkObject::OnSent(ngPeerNodeId, ngNetworkObject&)
{
    m_sendCounter = 0;
    std::fill(m_changed.begin(), m_changed.end(), false);
    m_hasEntries = false;
}

// An owner gives the object up, and the next UpdateWithLocalData claims it anew. On other
// machines, a received health still above 0 means the entity went inactive without its death
// having arrived, and a respawn is forced.
void aiHealthNetworkObject::OnEntityInactive(aiEntity& entity)
{
    if (m_locallyOwned)
    {
        m_locallyOwned = false;
        m_networkObject.SetDirtyForAll(false);
        m_networkObject.SetOwned(false);
        return;
    }
    if (!m_received)
        return;
    // Cleared before the health test, so one received copy leads to at most one forced respawn.
    m_received = false;
    if (m_health > 0.0f)
        aiNetwork_ForceRespawnOfInactiveEntity(entity, aiNetwork_FindNetPlayerByEntity(entity.GetId()),
                                               aiNetworkRespawnCause_Health);
}

// Until a copy has arrived the entity keeps its own health, instead of taking the values stored
// when the object was made.
void aiHealthNetworkObject::ApplyToEntity(aiEntity& entity) const
{
    if (!m_arrived)
        return;
    entity.currentHealth = m_health;
    const cnCollisionModel* model = entity.GetCollisionModel();
    if (model == nullptr)
        return;
    // Uses the smaller of the two counts: with 5 entries and 8 hit locations, the last three keep
    // their health.
    const size_t count = std::min(m_entries.size(), size_t(std::max(model->GetHitLocationCount(), 0)));
    for (size_t i = 0; i < count; ++i)
        if (cnHitLocation* location = model->GetHitLocation(int32_t(i)))
            location->SetEntityHealth(m_entries[i], location->GetMaxHealth());
}

// ---------------------------------------------------------------------------
// Effects

aiEffectsNetworkObject::aiEffectsNetworkObject(int32_t entityId, bool owned)
{
    m_entityId = entityId;
    // No sent delegate is needed here, as the effects object has no per-entry change flags to
    // clear.
    m_networkObject.SetPriorityDelegate(
        ngPriorityDelegate::FromMember<aiEffectsNetworkObject, &aiEffectsNetworkObject::ComputeSendPriority>(this));
    m_networkObject.Register(this, owned);
}

aiEffectsNetworkObject::~aiEffectsNetworkObject()
{
    m_networkObject.Unregister();
}

// Marks the object dirty for four reasons: ownership just taken, a settling resend due, changed
// fire bits, or the refresh interval run out. Several at once still give a single marking.
void aiEffectsNetworkObject::UpdateWithLocalData(const aiFlightControls& controls)
{
    const float now = ngTimeManager::GetNetworkTime();
    bool send = false;
    if (!m_locallyOwned)
    {
        m_locallyOwned = true;
        m_networkObject.SetOwned(true);
        StartSettling(m_settle);
        send = true;
    }
    else if (SettleResendDue(m_settle))
        send = true;
    // The other control flags are masked off, so a change in them causes no send: going from 0x30
    // to 0x31 leaves the fire bits equal.
    const uint32_t first = controls.controlFlags & kFireBits;
    const uint32_t second = controls.controlFlags2 & kFireBits;
    if (first != m_fireBits || second != m_fireBits2)
    {
        m_fireBits = first;
        m_fireBits2 = second;
        send = true;
    }
    // A network time that went back (a new session's clock) restarts the refresh.
    if (now >= m_refreshAt || m_refreshAt - now > kEffectsRefreshInterval)
        send = true;
    if (send)
    {
        m_networkObject.SetDirtyForAll(true);
        // Counted from the latest marking, whatever caused it. With the refresh due at 101 and a
        // clock that falls back to 5, the gap of 96 exceeds the interval; the object is marked at
        // once and the next refresh is due at 6.
        m_refreshAt = now + kEffectsRefreshInterval;
    }
}

// A clean node's priority is left unchanged; unlike health, it does not grow with time, because
// the refresh marks the object dirty by itself.
void aiEffectsNetworkObject::ComputeSendPriority(ngPeerNodeId node, ngNetworkObject& object, float)
{
    if (NodeEntered(m_nodesInGame, node, m_locallyOwned && aiNetwork_IsPlayerInGame(node)))
        object.SetDirty(node, true);
    if (object.IsDirty(node) && aiNetwork_IsPlayerInGame(node))
        object.SetPriority(node, aiNetworkObject_UrgentPriority);
}

// Without ownership there is nothing to give up. After a release, the next UpdateWithLocalData
// claims the object again and restarts the settling.
void aiEffectsNetworkObject::ReleaseLocalControl()
{
    if (!m_locallyOwned)
        return;
    m_locallyOwned = false;
    m_networkObject.SetDirtyForAll(false);
    m_networkObject.SetOwned(false);
}

// ---------------------------------------------------------------------------
// Manager

aiNetworkObjectManager::aiNetworkObjectManager(uint32_t entityCount)
{
    const aiNetworkControllerPool pool;
    // The entity id is the index into all three tables. They have the same size, so a check
    // against m_physics holds for the others too.
    m_physics.assign(entityCount, nullptr);
    m_health.assign(entityCount, nullptr);
    m_effects.assign(entityCount, nullptr);
}

aiNetworkObjectManager::~aiNetworkObjectManager()
{
    for (size_t id = 0; id < m_physics.size(); ++id)
        DestroyNetworkObjects(int32_t(id));
}

void aiNetworkObjectManager::CreateNetworkObjects(bool locallyOwned, int32_t id, aiEntity& entity)
{
    if (id < 0 || uint32_t(id) >= m_physics.size())
        return;
    // Objects left from an earlier entity with this id are deleted first; otherwise the new
    // pointers would overwrite them and leak them.
    DestroyNetworkObjects(id);
    const aiNetworkControllerPool pool;
    const int32_t type = entity.type;
    // Either component may be missing, so both pointers are tested before each use below.
    auto* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(entity));
    auto* controls = static_cast<aiFlightControls*>(aiEntity_GetControlsData(entity));
    if (HasPhysicsObject(type))
    {
        auto* object = new aiPhysicsNetworkObject();
        object->m_entityId = id;
        m_physics[size_t(id)] = object;
        if (locallyOwned && entity.IsActive() && physics != nullptr && controls != nullptr)
            object->UpdateWithLocalData(entity, *physics, *controls);
    }
    if (HasHealthObject(type))
    {
        auto* object = new aiHealthNetworkObject(id, locallyOwned);
        m_health[size_t(id)] = object;
        // The update fills the object with the entity's present health and claims it; the next
        // call gives it up again. The object thus starts with valid values but without local
        // ownership, and the owner's first UpdateEntity claims it and starts the settling.
        object->UpdateWithLocalData(entity);
        object->OnEntityInactive(entity);
    }
    if (HasPhysicsObject(type))
    {
        auto* object = new aiEffectsNetworkObject(id, locallyOwned);
        m_effects[size_t(id)] = object;
        if (controls != nullptr)
            object->UpdateWithLocalData(*controls);
        object->ReleaseLocalControl();
    }
}

void aiNetworkObjectManager::DestroyNetworkObjects(int32_t id)
{
    Release(m_physics, id);
    Release(m_health, id);
    Release(m_effects, id);
}

// Changes only the owner known to the network objects and leaves m_locallyOwned as it is. An
// object newly owned here therefore still goes through the claiming branch of its next
// UpdateWithLocalData.
void aiNetworkObjectManager::SetLocalControl(int32_t id, bool owned)
{
    if (aiHealthNetworkObject* health = GetHealthObject(id))
        health->m_networkObject.SetOwned(owned);
    if (aiEffectsNetworkObject* effects = GetEffectsObject(id))
        effects->m_networkObject.SetOwned(owned);
}

aiPhysicsNetworkObject* aiNetworkObjectManager::GetPhysicsObject(int32_t id) const
{
    return Lookup(m_physics, id);
}

aiHealthNetworkObject* aiNetworkObjectManager::GetHealthObject(int32_t id) const
{
    return Lookup(m_health, id);
}

aiEffectsNetworkObject* aiNetworkObjectManager::GetEffectsObject(int32_t id) const
{
    return Lookup(m_effects, id);
}

// Passes data in one of two directions: for an entity simulated here, from its components into the
// network objects; for any other, from the received copies into the entity.
void aiNetworkObjectManager::UpdateEntity(aiEntity& entity, float timeStep)
{
    const int32_t id = entity.GetId();
    auto* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(entity));
    auto* controls = static_cast<aiFlightControls*>(aiEntity_GetControlsData(entity));
    // The ownership flag of the Physics component; without one, the slots' owner.
    const bool local = physics != nullptr ? aiNetwork_IsSimulatedHere(&entity) : aiNetwork_IsEntityControlledHere(entity);
    if (IsAircraft(entity.type))
    {
        // A remote aircraft's received state is only stored until dead reckoning replays it.
        if (aiPhysicsNetworkObject* object = GetPhysicsObject(id); object != nullptr && local && physics != nullptr &&
                                                                    controls != nullptr)
        {
            // Must come before the update, which multiplies the speed by this step to add up the
            // distance travelled.
            object->m_step = timeStep;
            object->UpdateWithLocalData(entity, *physics, *controls);
        }
        if (aiEffectsNetworkObject* effects = GetEffectsObject(id); effects != nullptr && controls != nullptr && local)
            effects->UpdateWithLocalData(*controls);
        // Flown elsewhere: a newer chunk into the record the next frame's dead reckoning reads.
        auto* record = static_cast<aiNetworkPhysics*>(aiEntity_GetNetworkPhysicsData(entity));
        if (aiPhysicsNetworkObject* object = GetPhysicsObject(id);
            object != nullptr && record != nullptr && (!local || physics == nullptr || controls == nullptr))
            aiNetworkPhysics_ApplyToNetworkPhysics(*object, &entity, *record, timeStep,
                                                   entity.type == aiEntityType_PlayerAircraft);
    }
    // Outside the aircraft branch, because buildings, vehicles and guns have health objects too.
    if (aiHealthNetworkObject* health = GetHealthObject(id))
    {
        if (local)
            health->UpdateWithLocalData(entity);
        else
            health->ApplyToEntity(entity);
    }
}

void aiNetworkObjectManager::ReleaseInactiveEntity(aiEntity& entity)
{
    const int32_t id = entity.GetId();
    // Makes the next local update a full one, so an entity that becomes active again does not
    // continue the history of its previous life.
    if (aiPhysicsNetworkObject* physics = GetPhysicsObject(id))
        physics->m_initialised = false;
    if (aiHealthNetworkObject* health = GetHealthObject(id))
        health->OnEntityInactive(entity);
    if (aiEffectsNetworkObject* effects = GetEffectsObject(id))
        effects->ReleaseLocalControl();
}

// For an AI aircraft simulated on another machine, the fire flags received with its physics
// replace those in the given word. In all other cases, and without a physics object, the word
// comes back unchanged.
uint32_t aiNetwork_WeaponFireFlags(const aiEntity& entity, uint32_t controlFlags)
{
    const bool aiAircraft =
        entity.currentType == aiEntityType_ComplexAIAircraft || entity.currentType == aiEntityType_SimpleAIAircraft;
    if (!aiAircraft || !aiNetwork_IsNetworkGame() || !aiNetwork_IsRemotelySimulated(&entity))
        return controlFlags;
    const aiNetworkObjectManager* objects = aiNetworkObjectManager::GetInstance();
    const aiPhysicsNetworkObject* physics = objects != nullptr ? objects->GetPhysicsObject(entity.GetId()) : nullptr;
    if (physics == nullptr)
        return controlFlags;
    // All three fire flags are cleared first, so a flag set here cannot keep a weapon firing that
    // the owner has stopped. The remaining bits pass through.
    uint32_t flags = controlFlags & ~(aiControlFlag_FirePrimary | aiControlFlag_FireSelected | aiControlFlag_FirePrimaryAlt);
    if (physics->m_fire1)
        flags |= aiControlFlag_FirePrimary;
    if (physics->m_fire2)
        flags |= aiControlFlag_FireSelected;
    return flags;
}

// Gives the network time elapsed since the send time stamped on the last chunk: sent at 52.0 and
// asked at 52.5, the result is 0.5. The value -1 means there is no answer, as the entity is null
// or not remotely simulated, or no state is held for it.
float aiNetwork_GetTimeSinceRemoteUpdate(const aiEntity* entity)
{
    if (entity == nullptr || !aiNetwork_IsRemotelySimulated(entity))
        return -1.0f;
    const aiNetworkObjectManager* objects = aiNetworkObjectManager::GetInstance();
    const aiPhysicsNetworkObject* physics = objects != nullptr ? objects->GetPhysicsObject(entity->GetId()) : nullptr;
    if (physics == nullptr || !physics->m_hasState)
        return -1.0f;
    return ngTimeManager::GetNetworkTime() - physics->m_sendTime;
}
