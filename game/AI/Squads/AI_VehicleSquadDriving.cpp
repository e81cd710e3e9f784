// The vehicle squad's run-time behaviour: placing the column, orders to the leader, leader
// hand-over and the followers' drives to their offsets.

#include "AI/Decisions/AI_Action.h"
#include "AI/Flight/AI_PhysicsProperties.h"
#include "AI/Decisions/AI_DrivingActions.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Flight/AI_VehicleLogic.h"
#include "AI/Squads/AI_VehicleSquad.h"

namespace
{
// Turns the offset into the leader's frame before adding the leader's position. A leader at (100,
// 5, 200) with no rotation and an offset of (4, 0, -10) gives (104, 5, 190).
maVector3D SlotPosition(const aiEntity& leader, const maVector3D& offset)
{
    maVector3D turned;
    maQuaternion_RotateVector(&turned, leader.GetOrientation(), offset);
    const maVector3D base = leader.GetPosition();
    return maVector3D(base.x + turned.x, base.y + turned.y, base.z + turned.z);
}

bool IsUsable(const aiEntity* entity)
{
    return entity != nullptr && entity->IsActive() && !entity->IsDeadOrDying();
}

// The Logic record of the vehicle types that drive action queues; null for the others.
aiLogicVehicle* VehicleLogicOf(const aiEntity& entity)
{
    // This type test is what justifies the cast below; another type's logic data must not be read
    // as aiLogicVehicle.
    if (entity.type != aiEntityType_ComplexVehicle && entity.type != aiEntityType_Ship)
        return nullptr;
    return static_cast<aiLogicVehicle*>(entity.GetLogicData());
}

float MaxSpeedOf(const aiEntity& entity)
{
    const aiPhysics* physics = static_cast<const aiPhysics*>(entity.GetPhysicsData());
    // Without a physics record or properties, the speed falls back to the default-constructed
    // value of the matching properties type.
    if (physics == nullptr)
        return aiVehiclePhysicsProperties().MaxSpeed;
    if (entity.type == aiEntityType_Ship)
    {
        const aiShipPhysicsProperties* ship = aiShipPhysics_GetProperties(*physics);
        return ship != nullptr ? ship->MaxSpeed : aiShipPhysicsProperties().MaxSpeed;
    }
    const aiVehiclePhysicsProperties* vehicle = aiVehiclePhysics_GetProperties(*physics);
    return vehicle != nullptr ? vehicle->MaxSpeed : aiVehiclePhysicsProperties().MaxSpeed;
}

void PlaceMembersOf(aiVehicleSquad& squad)
{
    squad.PlaceMembers();
}
}  // namespace

void aiVehicleSquad_InstallPlacement()
{
    aiVehicleSquad_SetPlacementRoutine(&PlaceMembersOf);
}

aiEntity* aiVehicleSquad::GetMemberEntity(uint32_t index) const
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr || index >= Members.size())
        return nullptr;
    return manager->GetEntity(int32_t(Members[index]));
}

void aiVehicleSquad::SendToLeader(int32_t kind, int32_t waypoint) const
{
    if (m_leaderIndex < 0)
        return;
    const aiEntity* leader = GetMemberEntity(uint32_t(m_leaderIndex));
    if (leader == nullptr)
        return;
    aiEntityMessage message = aiEntityMessage::MakeMessage(kind, waypoint, maVector3D(0.0f, 0.0f, 0.0f), true);
    // The order's id and speed come from the fields, so callers have to update those before
    // sending.
    message.otherId = m_objectiveId;
    message.value0 = m_speed;
    aiMessagingRights_TrySendMessage(leader->GetId(), message);
}

void aiVehicleSquad::PlaceMembers()
{
    if (!IsActive() || Members.empty())
        return;
    // Set before the entity lookup, so position 0 leads even when its entity isn't found and no
    // one is moved.
    m_leaderIndex = 0;
    const aiEntity* leader = GetMemberEntity(0);
    if (leader == nullptr)
        return;
    for (uint32_t i = 1; i < Members.size(); ++i)
        if (aiEntity* member = GetMemberEntity(i))
            member->SetPosition(SlotPosition(*leader, GetMemberOffset(i)), true);
}

void aiVehicleSquad::FollowWaypoints(int32_t waypoint, bool pathFlag, float speed)
{
    m_pathFlag = pathFlag;
    m_speed = speed;
    // Drops a switch left over from an earlier hand-over, which would otherwise send message 27
    // into the new order.
    m_switchPending = false;
    m_objectiveId = aiSquadObjectiveCounter_Next();
    m_waypoint = waypoint;
    SendToLeader(pathFlag ? 27 : 26, waypoint);
}

void aiVehicleSquad::OnLeaderNextWaypoint(int32_t waypoint)
{
    // Completes a hand-over during a path order. If the new leader was sent to waypoint 5 with
    // message 26 and now reports 6, it gets message 27 with 5, and only then does m_waypoint
    // become 6. A report of 5 leaves the switch pending.
    if (m_switchPending && waypoint != m_waypoint)
    {
        SendToLeader(27, m_waypoint);
        m_switchPending = false;
    }
    m_waypoint = waypoint;
}

void aiVehicleSquad::OnMemberBeginDying(int32_t entityId)
{
    // Only the current leader's death matters here; a dying follower changes nothing.
    if (m_leaderIndex < 0 || uint32_t(m_leaderIndex) >= Members.size() || int32_t(Members[m_leaderIndex]) != entityId)
        return;
    m_leaderIndex = -1;
    // The scan also covers the dying leader's own position, so it is passed over only if IsUsable
    // already rejects it. With no usable member the index stays -1, which stops Update and further
    // sends.
    for (uint32_t i = 0; i < Members.size(); ++i)
        if (IsUsable(GetMemberEntity(i)))
        {
            m_leaderIndex = int32_t(i);
            break;
        }
    if (m_leaderIndex < 0)
        return;
    // The new leader first drives to the current waypoint with message 26, even in a path order;
    // the flag makes OnLeaderNextWaypoint send message 27 later. Objective id and speed are
    // unchanged, so the same order continues.
    m_switchPending = m_pathFlag;
    SendToLeader(26, m_waypoint);
}

void aiVehicleSquad::OnMemberFinishedObjective(const aiSquadFinishedRecord&)
{
    if (!IsActive() || Members.empty() || m_leaderIndex < 0)
        return;
    aiEntity* leader = GetMemberEntity(uint32_t(m_leaderIndex));
    for (uint32_t i = 0; i < Members.size(); ++i)
        if (int32_t(i) != m_leaderIndex)
            DriveToOffset(GetMemberEntity(i), leader, GetMemberOffset(i), true);
    // Ends the order for Update, which would otherwise go on pushing follow drives once the
    // followers' queues run empty.
    m_objectiveId = -1;
}

void aiVehicleSquad::Update(float)
{
    if (!IsActive() || m_objectiveId == -1 || Members.empty() || m_leaderIndex < 0)
        return;
    aiEntity* leader = GetMemberEntity(uint32_t(m_leaderIndex));
    // A missing leader or follower entity needs no test here, since DriveToOffset ignores null and
    // unusable ones.
    for (uint32_t i = 0; i < Members.size(); ++i)
        if (int32_t(i) != m_leaderIndex)
            DriveToOffset(GetMemberEntity(i), leader, GetMemberOffset(i), false);
}

void aiVehicleSquad::DriveToOffset(aiEntity* follower, aiEntity* leader, const maVector3D& offset, bool arrive)
{
    if (!IsUsable(follower) || !IsUsable(leader))
        return;
    aiLogicVehicle* logic = VehicleLogicOf(*follower);
    if (logic == nullptr)
        return;
    aiActionQueue& queue = logic->head.actionQueue;
    // Clearing has to come before the empty test below, or a follower still driving would never
    // get its final stopping drive.
    if (arrive)
        aiActionQueue_Clear(queue);
    // Lets Update call this repeatedly without piling up drives: a new one is pushed only after
    // the last has left the queue.
    if (!queue.IsEmpty())
        return;
    aiAction* action = aiActionQueue_Push(queue);
    if (action == nullptr)
        return;
    // The target is the slot as it lies now; it doesn't move with the leader, so the follower
    // catches up through successive drives. The speed limit is the follower's own, not the order's
    // m_speed.
    aiAction_DriveToPosition_Init(*action, SlotPosition(*leader, offset), MaxSpeedOf(*follower));
    if (arrive)
        aiAction_DriveToPosition_SetSlowDown(*action, true);
    // Reached only once an action has been queued, so an early return leaves the follower's
    // movement mode as it was.
    logic->movementMode = aiVehicleMovementMode_Queue;
}
