// Spline rides: start, per-frame motion and end.

#include "AI/Flight/AI_SplineRide.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Flight/AI_FlightWobble.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Flight/AI_PlaneSpeedLimits.h"
#include "Collision/CN_CollisionModel.h"
#include "Maths/MA_Quaternion.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
// Physics flags: hold (bit 1) while riding; bit 0 of the network flags marks a remote entity.
constexpr uint32_t k_physicsFlagHold = 0x2;

const maBezierPath* FindInMission(const char* name)
{
    // Without a game state or a loaded mission the result is null, the same as for an unknown
    // name.
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    return spec != nullptr ? spec->FindMissionPath(name) : nullptr;
}

aiSplineLookup g_lookup = &FindInMission;

aiPhysics* PhysicsOf(const aiEntity& entity)
{
    return static_cast<aiPhysics*>(aiEntity_GetPhysicsData(entity));
}

bool IsFlyingType(int32_t type)
{
    // A dying aircraft is left out: it still gets the speed limits below, but no wobble.
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_PlayerAircraft;
}

// The offset plus a draw below range from a generator seeded with the offset: equal offsets get
// equal additions.
float SpreadOffset(int32_t offset, float range)
{
    // Zero, negative and NaN ranges all leave the offset exact.
    if (!(range > 0.0f))
        return float(offset);
    utlRandom generator;
    // The conversion wraps for negative offsets, which is well defined, so they give a repeatable
    // seed too.
    utlRandom_Seed(&generator, uint32_t(offset));
    // Scales the 32-bit draw to a share of the range. With range 10, a draw of 0x80000000 gives 5,
    // and offset 20 becomes 25. The fraction is cut off below, so a range of 0.5 adds nothing.
    const float u = range * float(double(utlRandom_UInt32(&generator)) * 0x1p-32);
    return float(offset + int32_t(std::trunc(u)));
}

maVector3D Rotate(const maQuaternion& orientation, const maVector3D& v)
{
    maVector3D r;
    maQuaternion_RotateVector(&r, orientation, v);
    return r;
}
} // namespace

void aiSplineRide_SetSplineLookup(aiSplineLookup lookup)
{
    // Null is swapped for the default here, so g_lookup can be called without a check.
    g_lookup = lookup != nullptr ? lookup : &FindInMission;
}

const maBezierPath* aiSplineRide_FindSpline(const char* name)
{
    // Lookup functions do not have to handle a null name, as it is stopped here.
    return name != nullptr ? g_lookup(name) : nullptr;
}

void aiSplineRide_UpdateAll(float timeStep)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr)
        return;
    // Table slots may be empty. A ride that ends during its update clears its own spline, so the
    // entity is passed over from the next frame on.
    for (int32_t id = 0; id < manager->GetEntityCount(); ++id)
        if (aiEntity* entity = manager->GetEntity(id); entity != nullptr && entity->IsOnSpline())
            entity->UpdateSplineMotion(timeStep);
}

bool aiEntity::AttachToSpline(const char* splineName, float duration, int32_t offsetX, int32_t offsetY,
                              int32_t offsetZ, float range)
{
    // The motion divides by the duration.
    if (!(duration > 0.0f))
    {
        // The negated test also turns away a NaN duration. The name may be null at this point and
        // is replaced for the log.
        crLog_Warning("aiEntity(%d)::AttachToSpline(%s, %f) - the duration must be above 0; not attached\n", GetId(),
                      splineName != nullptr ? splineName : "", double(duration));
        return false;
    }
    // Axes with equal offsets get the same addition, because the seed is the offset and not the
    // axis.
    m_splineOffset = maVector3D(SpreadOffset(offsetX, range), SpreadOffset(offsetY, range),
                                SpreadOffset(offsetZ, range));
    const maBezierPath* spline = aiSplineRide_FindSpline(splineName);
    if (spline == nullptr)
        return false;
    // Starts from the beginning even if the entity was already riding: the elapsed time and the
    // cursor go back to 0 with the new spline.
    m_spline = spline;
    m_splineElapsed = 0.0f;
    m_splineDuration = duration;
    m_splineCursor = {0, 0.0f};
    if (aiPhysics* physics = PhysicsOf(*this))
        physics->m_physicsFlags |= aiSplineRide_PhysicsFlags;
    return true;
}

void aiEntity::DetachFromSpline()
{
    // The null spline ends the ride. The offset and the cursor may keep old values, as
    // AttachToSpline sets both before the next one.
    m_spline = nullptr;
    m_splineElapsed = 0.0f;
    m_splineDuration = 0.0f;
    m_splineSpeed = 0.0f;
    m_splineWobbleOffset = maVector3D(0.0f, 0.0f, 0.0f);
    if (aiPhysics* physics = PhysicsOf(*this))
        physics->m_physicsFlags &= ~aiSplineRide_PhysicsFlags;
}

void aiEntity::UpdateSplineMotion(float timeStep)
{
    // Tested before the spline, so a dead or dying entity also loses the hold flags.
    if (IsDeadOrDying())
    {
        DetachFromSpline();
        return;
    }
    if (m_spline == nullptr)
        return;
    // Where the ride should be by now: the frame's direction, and the point the cursor reaches
    // at the ride's even speed.
    const float t = std::clamp(m_splineElapsed / m_splineDuration, 0.0f, 1.0f);
    maMatrix4x4 frame;
    maBezierPath_GetFrame(m_spline, t, &frame);
    // The length spread evenly over the duration: 600 units in 30 seconds make 20 per second.
    float speed = maBezierPath_GetLength(m_spline) / m_splineDuration;
    maVector3D point;
    maVector3D up;
    // The cursor moves before the speed is limited below. The limits therefore change the speed
    // the entity reports, not its progress, and the ride still fits its duration.
    maBezierPath_MoveCursorApprox(m_spline, &m_splineCursor, speed * timeStep, &point, &up);

    if (IsFlyingType(type) || type == aiEntityType_DyingAircraft)
    {
        float minimum = -1.0f;
        float maximum = -1.0f;
        // The order of the limits is checked because std::clamp is undefined when the minimum lies
        // above the maximum.
        if (aiPlaneSpeedLimits_Get(*this, &minimum, &maximum) && minimum <= maximum)
            speed = std::clamp(speed, minimum, maximum);
    }
    m_splineSpeed = speed;
    SetSpeed(speed);

    const maVector3D forward = maMatrix4x4_GetAxis(frame, 2);
    maQuaternion facing = GetOrientation();
    // A zero direction, as at a degenerate point of the spline, keeps the present facing. The
    // world's up is used and not the spline's, so the rider does not bank with the path.
    if (maVector3D::LengthSquared(forward) > 0.0f)
        maQuaternion_FromForwardAndUp(&facing, forward, maVector3D(0.0f, 1.0f, 0.0f), facing);
    SetOrientation(facing);
    // Must follow SetOrientation: the offset is in the rider's own axes and swings round with the
    // new facing.
    const maVector3D offset = Rotate(GetOrientation(), m_splineOffset);
    maVector3D where(point.x + offset.x, point.y + offset.y, point.z + offset.z);

    aiPhysics* physics = PhysicsOf(*this);
    if (physics != nullptr && IsFlyingType(type) && (physics->m_physicsFlags & k_physicsFlagHold) != 0 &&
        (physics->m_networkFlags & aiPhysicsNetworkFlag_Remote) == 0)
    {
        const aiEntityComponentArray records = aiEntityComponentArray::FromPhysics(*this);
        // The cast below is valid only for records large enough to be flight physics, so the
        // stride is checked first.
        if (records.stride >= sizeof(aiFlightPhysics))
        {
            aiFlightModel_SplineWobble(*reinterpret_cast<const aiFlightPhysics*>(physics), timeStep,
                                       &m_splineWobbleOffset);
            where = maVector3D(where.x + m_splineWobbleOffset.x, where.y + m_splineWobbleOffset.y,
                               where.z + m_splineWobbleOffset.z);
        }
    }

    // The position belongs to the physics record where there is one, and to the entity otherwise.
    // It is written before the occupancy, the collision model and the position callback are
    // brought up to date from it.
    if (physics != nullptr)
        physics->m_trajectory.m_position = where;
    else
        position = where;
    RefreshOccupancy(0.0f, true);
    if (m_collisionModel != nullptr)
        m_collisionModel->SetTransform(GetPosition(), GetOrientation(), GetVelocity());
    OnPositionChanged(true);
    // Set after the callback, so the record leaves the frame with the ride's speed.
    if (physics != nullptr)
        physics->m_trajectory.m_speed = speed;

    // Time is added last, so the first frame faces along the start of the spline. The test is
    // strict: with a duration of 1 and steps of 0.25, the fifth update ends the ride, not the
    // fourth.
    m_splineElapsed += timeStep;
    if (m_splineElapsed > m_splineDuration)
        DetachFromSpline();
}
