// The squad's formation operations: the leader's spacing and heading, slot positions in world
// space, fly-in-formation orders and escort offsets.

#include <cmath>
#include "Maths/MA_VectorValue.h"

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Tracing/CR_Log.h"

namespace
{
// Wraps the out-parameter call so a rotation can be used inside an expression.
maVector3D SquadFormationRotate(const maQuaternion& q, const maVector3D& v)
{
    maVector3D r;
    maQuaternion_RotateVector(&r, q, v);
    return r;
}

using maVectorOps::Add;

maVector3D Subtract(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x - b.x, a.y - b.y, a.z - b.z);
}
}  // namespace

// Everything that places slots scales by this radius, so 0 puts no distance between them. It is
// measured on the first living member, which need not be the member at GetLeaderIndex().
float aiSquad::LeaderSpacing() const
{
    const aiEntity* leader = GetMember(FirstLivingMember());
    if (leader == nullptr)
    {
        crLog_Error("aiSquad::LeaderSpacing() failed");
        return 0.0f;
    }
    const cnCollisionModel* model = leader->GetCollisionModel();
    // The model's own bounding radius, without the model's scale.
    float spacing = 0.0f;
    // Dividing by the scale undoes it: a scaled radius of 12 at scale 2 gives 6. A scale of zero
    // or less is not divided by, and a missing model leaves 0 without a log line.
    if (model != nullptr)
        spacing = model->GetScale() > 0.0f ? model->GetScaledRadius() / model->GetScale() : model->GetScaledRadius();
    // With default scaling on, the plane type's scale replaces the model's: 6 at a type scale of
    // 1.5 becomes 9. A leader that is not an aircraft, or has no plane type, keeps the unscaled
    // radius.
    if (gfxSwarmPlane_IsDefaultScalingEnabled())
        if (const auto* aircraft = dynamic_cast<const aiAircraftEntity*>(leader))
            if (const gfxPlaneType* planeType = aircraft->GetPlaneType())
                spacing *= planeType->scale;
    return spacing;
}

maQuaternion aiSquad::GetFormationOrientation() const
{
    const aiEntity* leader = GetMember(GetLeaderIndex());
    if (leader == nullptr || leader->GetPhysicsData() == nullptr)
    {
        crLog_Warning("aiSquad::GetFormationOrientation() failed");
        return maQuaternion(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Only the x and z of the nose direction are used, so the formation stays level while its
    // leader pitches or rolls.
    const maVector3D forward = SquadFormationRotate(leader->GetOrientation(), maVector3D(0.0f, 0.0f, 1.0f));
    const float heading = std::atan2(forward.x, forward.z);
    // Half-angle form, scalar part first. A leader facing +x has heading 90 degrees, giving about
    // (0.707, 0, 0.707, 0).
    return maQuaternion(std::cos(0.5f * heading), 0.0f, std::sin(0.5f * heading), 0.0f);
}

maVector3D aiSquad::GetFormationPositionWorldSpace(int32_t entityId) const
{
    const int32_t memberIndex = IndexOfMember(entityId);
    const int32_t leaderIndex = GetLeaderIndex();
    const aiEntity* leader = GetMember(leaderIndex);
    if (leader == nullptr || memberIndex < 0 || GetMember(memberIndex) == nullptr)
    {
        crLog_Warning("aiSquad::GetFormationPositionWorldSpace() failed");
        return maVector3D(0.0f, 0.0f, 0.0f);
    }
    const float spacing = LeaderSpacing();
    // Slots are measured from the formation's origin, so the leader's own slot is taken off. The
    // leader then gets exactly its own position, whichever index it has.
    const maVector3D offset = Subtract(aiFormation_GetSlotOffset(m_formationType, memberIndex, spacing, false),
                                       aiFormation_GetSlotOffset(m_formationType, leaderIndex, spacing, false));
    return Add(leader->GetPosition(), SquadFormationRotate(GetFormationOrientation(), offset));
}

// leaderIndex must lie inside the list: otherwise the id sent is -1 and no member is skipped as
// leader.
void aiSquad::SendFormationOrders(int32_t leaderIndex, float spacing)
{
    const int32_t leaderId = GetMemberId(leaderIndex);
    for (uint32_t i = 0; i < m_memberCount; ++i)
    {
        if (int32_t(i) == leaderIndex)
            continue;
        const aiEntity* member = GetMember(int32_t(i));
        if (member == nullptr)
            continue;
        const maVector3D relative = aiFormation_GetRelativeOffset(m_formationType, int32_t(i), leaderIndex, spacing, true);
        // The offset goes out negated on all three axes, so (10, 0, -20) is sent as (-10, 0, 20).
        aiEntityMessage message = aiEntityMessage::MakeMessage(7, leaderId, maVector3D(-relative.x, -relative.y, -relative.z), true);
        message.integer0 = int32_t(member->GetUnitType());
        aiMessagingRights_TrySendMessage(member->GetId(), message);
    }
    // Set whatever the sends returned, even if no member was there to receive an order.
    m_inFormation = true;
}

maVector3D aiSquad::GetEscortPosition(int32_t entityId, const maVector3D& offset, bool rotateSlot) const
{
    const aiEntity* leader = GetMember(GetLeaderIndex());
    // Takes the leader's full orientation, pitch and roll included, unlike
    // GetFormationOrientation(). Without a leader the offset stays in world axes.
    const maQuaternion orientation = leader != nullptr ? leader->GetOrientation() : maQuaternion_Identity;
    maVector3D result = SquadFormationRotate(orientation, offset);
    const aiSquadManager* manager = aiSquadManager::GetInstance();
    const aiSquad* own = manager != nullptr ? manager->FindSquadOfEntity(entityId) : nullptr;
    if (own != nullptr)
    {
        // The slot comes from the escort's own squad, with that squad's formation and spacing, so
        // escorts keep their shape among themselves.
        const maVector3D slot =
            aiFormation_GetSlotOffset(own->m_formationType, own->IndexOfMember(entityId), own->LeaderSpacing(), false);
        // Without rotateSlot the slot is added in world axes and does not turn with the leader.
        result = Add(result, rotateSlot ? SquadFormationRotate(orientation, slot) : slot);
    }
    return result;
}

maVector3D aiSquad::GetEscortSlotOffset(int32_t entityId, int32_t firstSlot) const
{
    // Starting past the last member keeps escorts out of occupied slots. With 4 members, firstSlot
    // 6 and own index 2 the slot is 8; with firstSlot 0 it is 6.
    int32_t slot = firstSlot > int32_t(m_memberCount) ? firstSlot : int32_t(m_memberCount);
    const aiSquadManager* manager = aiSquadManager::GetInstance();
    if (const aiSquad* own = manager != nullptr ? manager->FindSquadOfEntity(entityId) : nullptr)
        slot += own->IndexOfMember(entityId);
    const float spacing = LeaderSpacing();
    // Without a leader, offsets are measured from slot 0.
    const int32_t leaderIndex = GetLeaderIndex() < 0 ? 0 : GetLeaderIndex();
    return Subtract(aiFormation_GetSlotOffset(m_formationType, slot, spacing, false),
                    aiFormation_GetSlotOffset(m_formationType, leaderIndex, spacing, false));
}
