/*
 * Runs the fighting side of an infantry group: firing, casualties, scattering and walking into a
 * new formation. FireAt puts the group into the firing state; UpdateBattle then works the shot and
 * casualty timers, re-aims at a moving target and calls FireAt again once the group is idle or has
 * finished scattering. The ray, sphere and random kills all end in KillPerson, which marks the
 * soldier dead so that he no longer counts as able. Scatter and MoveIntoFormation give soldiers
 * target positions to head for.
 */
#include "AI/Squads/AI_LittlePeopleCombat.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_EntityMessages.h"
#include "AI/Squads/AI_LittlePeopleGroupEntity.h"
#include "AI/Squads/AI_LittlePeopleMovement.h"
#include "AI/Squads/AI_LittlePeopleOrders.h"
#include "AI/Mission/AI_Waypoint.h"
#include "Effects/SL_Effects.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Scalar.h"
#include "AI/World/AI_SoundEffectHandler.h"
#include "Utility/UTL_Random.h"
#include "systemsproxy/Utilities/UTL_Positionable.h"
#include "Particles/GFX_ParticleEffectManager.h"

namespace C = aiLittlePeopleCombat;

namespace
{
aiSoundEffectHandler s_muzzleHandler;

maVector3D PositionOf(const aiLittlePerson& person)
{
    return maVector3D(person.m_worldMatrix.m[3][0], person.m_worldMatrix.m[3][1], person.m_worldMatrix.m[3][2]);
}

// Gives 0 to count - 1. The count must be at least 1, since 0 would wrap to the largest uint32_t;
// callers with a list test it for empty first.
uint32_t UniformIndex(uint32_t count)
{
    return utlRandom_UIntUpTo(utlRandom_GetCurrent(), count - 1);
}

// Indices of the able soldiers, in index order, into a reused buffer.
const std::vector<uint32_t>& AbleSoldiers(const aiLittlePerson* people, uint32_t count)
{
    // The next call overwrites the list behind the returned reference, so callers take the index
    // they need at once.
    static std::vector<uint32_t> able; // main thread only
    able.clear();
    for (uint32_t i = 0; people != nullptr && i < count; ++i)
        if (aiLittlePerson_IsAble(people[i]))
            able.push_back(i);
    return able;
}
// The group keeps a single flash effect: the first shot creates it, and later shots restart it and
// move it to the muzzle of the soldier now firing. While the pointer is still null, the next shot
// tries the creation again.
void FlashMuzzle(aiLittlePeopleGroupEntity& group, uint32_t index)
{
    maMatrix4x4 muzzle;
    if (!aiLittlePeople_GetMuzzleTransform(group, index, &muzzle))
        return; // a soldier that is not drawn shows no flash
    slEffectInstance*& flash = group.m_muzzleFlash;
    if (flash != nullptr)
        flash->Restart();
    else if (gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance())
    {
        const slEffectID prototype = gfxParticleEffectManager_GetEffect(C::MuzzleFlashEffect, true);
        if (prototype != nullptr && manager->CreateEffect(&flash, prototype, &s_muzzleHandler) != nullptr)
            ++flash->useCount;
    }
    if (flash != nullptr)
        flash->SetTransform(muzzle);
}

// The dead mark is set even when the soldier has no render instance, so a death does not depend on
// his being drawn.
void KillPerson(aiLittlePeopleGroupEntity& group, uint32_t index, int32_t animation)
{
    if (gfxSwarmInfantryInstance* instance = group.GetPersonInstance(index))
        instance->SetBehaviour(animation);
    group.MarkPersonDead(index);
}

} // namespace

bool aiLittlePeople_GetMuzzleTransform(const aiLittlePeopleGroupEntity& group, uint32_t index, maMatrix4x4* out)
{
    const gfxSwarmInfantryInstance* instance =
        group.GetPeople() != nullptr && index < group.PersonCount ? group.GetPersonInstance(index) : nullptr;
    if (instance == nullptr)
        return false;
    // The rifle's muzzle: the soldier's weapon point in the pose of his phase.
    instance->GetWeaponPointTransform(out);
    return true;
}

bool aiLittlePerson_IsAble(const aiLittlePerson& person)
{
    return (person.m_flags & (aiLittlePersonFlag_Dead | aiLittlePersonFlag_Riding | aiLittlePersonFlag_Parachute)) == 0;
}

maVector3D aiLittlePeople_ClosestOnSegment(const aiLittlePeopleRay& segment, const maVector3D& point)
{
    maVector3D d, v;
    maVector3D::Subtract(&d, segment.end, segment.start);
    maVector3D::Subtract(&v, point, segment.start);
    const float lengthSq = maVector3D::LengthSquared(d);
    // Equal ends would divide zero by zero below; the negated test catches NaN too.
    if (!(lengthSq > 0.0f))
        return segment.start;
    // For a segment from (0,0,0) to (10,0,0), the point (4,3,0) gives 40 / 100 = 0.4 and so
    // (4,0,0); a point at x = 15 gives 1.5, clamped to the end.
    const float t = std::clamp(maVector3D::Dot(v, d) / lengthSq, 0.0f, 1.0f);
    return maVector3D(segment.start.x + d.x * t, segment.start.y + d.y * t, segment.start.z + d.z * t);
}

float aiLittlePeople_SegmentDistanceSq(const maVector3D& p0, const maVector3D& p1, const maVector3D& q0,
                                       const maVector3D& q1)
{
    maVector3D a, b;
    maSegment_ClosestPoints(&a, &b, p0, p1, q0, q1);
    maVector3D d;
    maVector3D::Subtract(&d, a, b);
    return maVector3D::LengthSquared(d);
}

// The capsule's axis is moved to world space but its radius is not scaled, so the world matrix
// must be free of scale. Comparing squares (0.4 * 0.4 = 0.16) avoids a root, and a ray that just
// touches counts as a hit.
bool aiLittlePerson_RayHits(const aiLittlePerson& person, const aiLittlePeopleRay& ray)
{
    maVector3D bottom, top;
    maMatrix4x4_TransformPoint(&bottom, person.m_worldMatrix, maVector3D(0.0f, C::CapsuleBottom, 0.0f));
    maMatrix4x4_TransformPoint(&top, person.m_worldMatrix, maVector3D(0.0f, C::CapsuleTop, 0.0f));
    return aiLittlePeople_SegmentDistanceSq(ray.start, ray.end, bottom, top) <= C::CapsuleRadius * C::CapsuleRadius;
}

// ---------------------------------------------------------------------------
// Firing

void aiLittlePeopleGroupEntity::FireAt(utlPositionable* target, float interval)
{
    aiLogicLittlePeopleGroup* logic = GetGroupLogic();
    if (logic == nullptr)
        return;
    logic->m_state = aiLittlePeopleState_Firing;
    m_fireInterval = interval;
    // At 0, the first update with a positive dt already brings a shot if the interval is above 0.
    m_fireTimer = 0.0f;
    m_fireTarget = target;
    // AimAt reads m_fireTarget, so the target has to be stored first; with a null target the
    // soldiers keep their heading.
    AimAt();
    aiLittlePerson* people = GetPeople();
    for (uint32_t i = 0; people != nullptr && i < PersonCount; ++i)
        if (aiLittlePerson_IsAble(people[i]))
            SetPersonAnimation(i, C::FiringAnimations[UniformIndex(3)]);
}

void aiLittlePeopleGroupEntity::AimAt()
{
    aiLittlePerson* people = GetPeople();
    const aiLittlePeopleGroupPhysics* physics = GetGroupPhysics();
    if (people == nullptr || physics == nullptr || m_fireTarget == nullptr)
        return;
    const maVector3D p = m_fireTarget->GetPosition();
    const float slope = std::tan(maDegreesToRadians(C::AimPitchLimitDegrees));
    for (uint32_t i = 0; i < PersonCount; ++i)
    {
        aiLittlePerson& person = people[i];
        if (!aiLittlePerson_IsAble(person))
            continue;
        const maVector3D position = PositionOf(person);
        maVector3D d(p.x - position.x, p.y - position.y, p.z - position.z);
        const float h = std::sqrt(d.x * d.x + d.z * d.z);
        // Limits the pitch to 15 degrees: at h = 100 the height difference stays within about
        // 26.8. A target straight above has h = 0, so d becomes zero and the test below skips the
        // soldier.
        d.y = std::clamp(d.y, -slope * h, slope * h);
        if (maVector3D::LengthSquared(d) == 0.0f)
            continue; // the target stands on the soldier: keep its pose
        person.m_worldMatrix = aiLittlePeople_LookMatrix(d, position);
        aiLittlePerson_UpdateLocalMatrix(person, *physics);
    }
}

// A mean of 0 or less stops the casualties. The first one falls once the plain mean has run out;
// the spread applies from the second on.
void aiLittlePeopleGroupEntity::SetCasualtyRate(float mean, float spread)
{
    m_casualtyInterval = mean;
    m_casualtySpread = spread;
    m_casualtyTimer = mean;
}

void aiLittlePeopleGroupEntity::UpdateBattle(float dt)
{
    aiLogicLittlePeopleGroup* logic = GetGroupLogic();
    // Casualties run before the logic test, so they fall in any group state; one call kills at
    // most one soldier here.
    if (m_casualtyInterval > 0.0f)
    {
        m_casualtyTimer -= dt;
        if (m_casualtyTimer < 0.0f)
        {
            KillRandomPerson();
            // An interval of 10 with spread 4 draws from 6 to 14; with 3 and 5 the lower end is
            // held at 0, giving 0 to 8.
            const float low = std::max(m_casualtyInterval - m_casualtySpread, 0.0f);
            m_casualtyTimer = utlRandom_FloatRange(utlRandom_GetCurrent(), low, m_casualtyInterval + m_casualtySpread);
        }
    }
    if (logic == nullptr)
        return;
    if (logic->m_state == aiLittlePeopleState_Firing)
    {
        if (m_fireInterval > 0.0f)
        {
            m_fireTimer -= dt;
            if (m_fireTimer < 0.0f)
            {
                const std::vector<uint32_t>& able = AbleSoldiers(GetPeople(), PersonCount);
                if (!able.empty())
                    FlashMuzzle(*this, able[UniformIndex(uint32_t(able.size()))]);
                // Varies the pause by a quarter either way: an interval of 2 gives 1.5 to 2.5.
                m_fireTimer = m_fireInterval *
                              (1.0f + utlRandom_FloatRange(utlRandom_GetCurrent(), -0.25f, 0.25f));
            }
        }
        if (m_fireTarget != nullptr && maVector3D::LengthSquared(m_fireTarget->GetVelocity()) != 0.0f)
            AimAt();
        return;
    }
    // A group that still has a target takes up firing again at the same interval, but a scattered
    // one waits until nobody is moving.
    if (m_fireTarget != nullptr &&
        (logic->m_state == aiLittlePeopleState_Idle ||
         (logic->m_state == aiLittlePeopleState_Scattered && CountMovingPeople() == 0)))
        FireAt(m_fireTarget, m_fireInterval);
}


// ---------------------------------------------------------------------------
// Casualties


void aiLittlePeopleGroupEntity::KillRandomPerson()
{
    const std::vector<uint32_t>& able = AbleSoldiers(GetPeople(), PersonCount);
    if (!able.empty())
        KillPerson(*this, able[UniformIndex(uint32_t(able.size()))], aiLittlePeopleAnimation_Fall);
}

void aiLittlePeopleGroupEntity::KillPeopleOnRay(const aiLittlePeopleRay& ray)
{
    aiLittlePerson* people = GetPeople();
    if (!IsActive() || people == nullptr)
        return;
    for (uint32_t i = 0; i < PersonCount; ++i)
        if (aiLittlePerson_IsAble(people[i]) && aiLittlePerson_RayHits(people[i], ray))
            KillPerson(*this, i, aiLittlePeopleAnimation_Fall);
}

// Returns the lowest index hit, which need not be the soldier nearest to the ray's start.
int32_t aiLittlePeopleGroupEntity::FindPersonOnRay(const aiLittlePeopleRay& ray) const
{
    const aiLittlePerson* people = GetPeople();
    for (uint32_t i = 0; people != nullptr && i < PersonCount; ++i)
        if (aiLittlePerson_RayHits(people[i], ray))
            return int32_t(i);
    return -1;
}

void aiLittlePeopleGroupEntity::KillPeopleInSphere(const aiLittlePeopleSphere& sphere)
{
    aiLittlePerson* people = GetPeople();
    if (!IsActive() || people == nullptr)
        return;
    for (uint32_t i = 0; i < PersonCount; ++i)
    {
        aiLittlePerson& person = people[i];
        if (!aiLittlePerson_IsAble(person))
            continue;
        const maVector3D position = PositionOf(person);
        const float distance = maVector3D::Distance(position, sphere.centre);
        if (!(distance < sphere.radius))
            continue;
        int32_t animation = utlRandom_Float(utlRandom_GetCurrent()) < 0.5f ? aiLittlePeopleAnimation_ExploBig01
                                                                           : aiLittlePeopleAnimation_ExploBig02;
        if (distance > C::RimFraction * sphere.radius)
            animation = aiLittlePeopleAnimation_Fall; // at the rim soldiers just fall
        // Leaving out the height keeps the body upright while it turns to face the blast.
        maVector3D towards(sphere.centre.x - position.x, 0.0f, sphere.centre.z - position.z);
        // A soldier at the centre's own x and z has no direction to face, so +z is used.
        if (maVector3D::LengthSquared(towards) == 0.0f)
            towards = maVector3D(0.0f, 0.0f, 1.0f);
        person.m_worldMatrix = aiLittlePeople_LookMatrix(towards, position);
        KillPerson(*this, i, animation);
    }
}

// ---------------------------------------------------------------------------
// Scatter and regroup

void aiLittlePeopleGroupEntity::Scatter(const aiLittlePeopleRay& segment)
{
    aiLogicLittlePeopleGroup* logic = GetGroupLogic();
    aiLittlePerson* people = GetPeople();
    if (!IsActive() || logic == nullptr || people == nullptr)
        return;
    const int32_t state = logic->m_state;
    // Jumping, firing and expiring groups ignore the call, and a group already scattering keeps
    // its targets until everybody has stopped.
    if (state == aiLittlePeopleState_Jumping || state == aiLittlePeopleState_Firing ||
        state == aiLittlePeopleState_Expiring ||
        (state == aiLittlePeopleState_Scattered && CountMovingPeople() != 0))
        return;
    aiEntityMessage message = {};
    message.type = aiLittlePeopleMessage_Scatter;
    message.senderId = GetId();
    aiMessagingRights_SendMessageToEntity(*this, message);
    utlRandom* random = utlRandom_GetCurrent();
    for (uint32_t i = 0; i < PersonCount; ++i)
    {
        aiLittlePerson& person = people[i];
        const maVector3D position = PositionOf(person);
        const maVector3D c = aiLittlePeople_ClosestOnSegment(segment, position);
        maVector3D d(position.x - c.x, position.y - c.y, position.z - c.z);
        // Points directly away from the nearest point of the segment; a soldier standing on the
        // segment has no such direction and takes +x.
        maVector3D::SafeNormalised(&d, d, maVector3D(1.0f, 0.0f, 0.0f));
        person.m_flags |= aiLittlePersonFlag_Running;
        const float jitterX = utlRandom_FloatRange(random, -C::ScatterJitter, C::ScatterJitter);
        const float jitterZ = utlRandom_FloatRange(random, -C::ScatterJitter, C::ScatterJitter);
        maVector3D target(position.x + C::ScatterDistance * d.x + jitterX, position.y + C::ScatterDistance * d.y,
                          position.z + C::ScatterDistance * d.z + jitterZ);
        FindVacantPositionNear(target);
        person.m_targetPosition = target;
    }
}

void aiLittlePeopleGroupEntity::MoveIntoFormation(int32_t waypoint, int32_t run, int32_t formationType,
                                                  const float parameters[4])
{
    aiLogicLittlePeopleGroup* logic = GetGroupLogic();
    aiLittlePeopleGroupPhysics* physics = GetGroupPhysics();
    aiLittlePerson* people = GetPeople();
    aiWaypointMap* map = aiWaypointMap::GetCurrent();
    const aiWaypoint* target = map != nullptr ? map->FindWaypoint(waypoint) : nullptr;
    if (target == nullptr || logic == nullptr || physics == nullptr || people == nullptr)
        return;
    // A jumping group keeps its state for now and gets the regrouping as its next one.
    if (logic->m_state == aiLittlePeopleState_Jumping)
        logic->m_nextState = aiLittlePeopleState_Regrouping;
    else
        logic->m_state = aiLittlePeopleState_Regrouping;
    logic->m_regroupWaypoint = waypoint;
    logic->m_peopleMoving = int32_t(PersonCount);
    // The group's own frame moves to the waypoint at once; the soldiers follow by walking or
    // running to their targets.
    physics->m_common.m_trajectory.m_position = target->Position;
    physics->m_common.m_trajectory.m_orientation = target->Orientation;

    aiLittlePeopleLayoutParams params = aiLittlePeopleLayoutParams_FromGroup(*this);
    params.formationType = formationType;
    for (int k = 0; k < 4; ++k)
        params.p[k] = parameters != nullptr ? parameters[k] : 0.0f;
    params.referenceOrientation = target->Orientation;
    // Lays out the local matrices that the goals below are built from, so it must run before the
    // loop.
    aiLittlePeople_LayOut(people, PersonCount, params);

    maMatrix4x4 frame;
    maMatrix4x4_FromQuaternionAndPosition(&frame, target->Orientation, target->Position);
    for (uint32_t i = 0; i < PersonCount; ++i)
    {
        aiLittlePerson& person = people[i];
        if ((person.m_flags & aiLittlePersonFlag_Dead) != 0)
            continue;
        person.m_flags |= (run != 0 ? aiLittlePersonFlag_Running : aiLittlePersonFlag_Walking) |
                          aiLittlePersonFlag_TurnOnArrival;
        maMatrix4x4 goal;
        // With an unrotated waypoint at (100,0,50), a local place of (2,0,-3) becomes the target
        // (102,0,47).
        maMatrix4x4_Multiply(&goal, frame, person.m_localMatrix);
        person.m_targetPosition = maVector3D(goal.m[3][0], goal.m[3][1], goal.m[3][2]);
        maQuaternion_FromMatrix(&person.m_targetOrientation, goal);
        // While the group is still jumping, targets and flags are set but the walk or run
        // animation is held back.
        if (logic->m_state == aiLittlePeopleState_Regrouping)
            SetPersonAnimation(i, run != 0 ? aiLittlePeopleAnimation_Run : aiLittlePeopleAnimation_Walk);
    }
}
