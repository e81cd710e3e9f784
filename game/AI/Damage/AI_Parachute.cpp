/*
 * Takes a group of little people out of an aircraft one by one and flies each down under a
 * swinging canopy. StartJump puts the group into the jumping state, and UpdateJump, called with
 * each time step, releases jumpers, keeps the waiting ones with the aircraft and detects the end.
 * A release only sets a jumper's starting velocities and swing; the canopy step then moves the
 * jumper from those values. The aircraft is held by id and looked up again on every update,
 * because it can disappear during the jump.
 */
#include "AI/Damage/AI_Parachute.h"

#include <algorithm>
#include <cmath>

#include "AI/Decisions/AI_Action.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Squads/AI_LittlePeopleGroupEntity.h"
#include "AI/Squads/AI_LittlePeopleManager.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Maths/MA_Scalar.h"
#include "Utility/UTL_Random.h"
#include "UTL_Heading.h"

namespace
{
maVector3D HorizontalOf(const maVector3D& v)
{
    maVector3D direction;
    return *maVector3D::HorizontalDirection(&direction, v, maVector3D(1.0f, 0.0f, 0.0f));
}

float Approach(float current, float target, float step)
{
    float out = current;
    utlApproach(current, target, step, &out);
    return out;
}

bool ParachuteIsAircraftType(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_PlayerAircraft || type == aiEntityType_DyingAircraft;
}
} // namespace

// ---------------------------------------------------------------------------
// Canopy flight

float aiParachute_SwingAmplitudeAt(float heightAboveGround)
{
    return std::clamp(heightAboveGround / aiParachute_SwingFadeHeight, 0.0f, 1.0f);
}

void aiLittlePerson_FlyParachuteStep(aiLittlePerson& person, float dt)
{
    // A linear form of exponential decay: with dt = 0.1 the velocities keep 0.975 of their size.
    // It relies on small steps, as the factor turns negative once dt exceeds 4 seconds.
    const float damping = 1.0f - aiParachute_Damping * dt;
    maVector3D::Scale(&person.m_carriedVelocity, damping, person.m_carriedVelocity);
    maVector3D::Scale(&person.m_driftVelocity, damping, person.m_driftVelocity);
    // Going from 25 to 5 at 3.5 per second takes about 5.7 seconds.
    person.m_descentSpeed = Approach(person.m_descentSpeed, aiParachute_SteadyDescent, aiParachute_DescentApproach * dt);

    maVector3D velocity;
    maVector3D::Add(&velocity, person.m_carriedVelocity, person.m_driftVelocity);
    // The descent speed is positive downwards, hence the subtraction. Any climb or dive taken over
    // from the aircraft is in the carried velocity and fades with the damping.
    velocity.y -= person.m_descentSpeed;
    maVector3D step;
    maVector3D::Scale(&step, dt, velocity);
    // The canopy point is the position that is carried from step to step; the soldier's matrix is
    // rebuilt from it below.
    maVector3D::Add(&person.m_canopyPoint, person.m_canopyPoint, step);

    // Upright, looking along the horizontal part of its heading, at the canopy.
    maMatrix4x4 frame;
    // The heading comes from the last step's matrix, which still contains that step's swing. Using
    // only its horizontal part removes the tilt, so swings do not add up over time.
    maMatrix4x4_MakeOrientation(&frame, person.m_canopyPoint,
                                HorizontalOf(maMatrix4x4_GetAxis(person.m_worldMatrix, 2)),
                                maVector3D(0.0f, 1.0f, 0.0f));

    person.m_swingTime += dt;
    person.m_swingValue = std::sin(person.m_swingTime * person.m_swingRate);
    // The sine lies between -1 and 1, so the tilt stays within 15 degrees at full amplitude; a
    // swing value of 0.5 with amplitude 0.4 gives 3 degrees.
    const float angle = maDegreesToRadians(person.m_swingValue * aiParachute_SwingDegrees) * person.m_swingAmplitude;
    maMatrix4x4 swing;
    maMatrix4x4_FromRotationAboutAxis(&swing, maRotationAboutAxis{angle, person.m_swingAxis});
    // The swing is the right-hand factor, so it turns the soldier within the upright frame, about
    // the canopy point at its origin.
    maMatrix4x4_Multiply(&person.m_worldMatrix, frame, swing);

    // The soldier hangs below the canopy in the swung frame.
    maVector3D hang;
    // The hanging point must be worked out while the matrix still has the canopy as its origin.
    // Only afterwards may the soldier's position replace the translation.
    maMatrix4x4_TransformPoint(&hang, person.m_worldMatrix, maVector3D(0.0f, -person.m_hangLength, 0.0f));
    maMatrix4x4_SetAxis(&person.m_worldMatrix, 3, hang, 1.0f);
}

void aiLittlePerson_FlyParachute(aiLittlePerson& person, const aiLittlePeopleGroupPhysics& physics)
{
    const float dt = coTimeManager_GetLocalTimeStepAt(int32_t(physics.m_common.m_entityId), person.m_canopyPoint, 0);
    aiLittlePerson_FlyParachuteStep(person, dt);
}

// ---------------------------------------------------------------------------
// Jumps

namespace
{
// The aircraft's plane render instance and the model name it draws; null when it has none.
gfxSwarmPlaneInstance* PlaneInstanceOf(const aiEntity* aircraft, const char** modelName)
{
    // The cast yields null for a null pointer as well as for an entity of another class, so
    // callers may pass either. In that case modelName is not written, which is why callers set it
    // to an empty string first.
    const aiAircraftEntity* plane = dynamic_cast<const aiAircraftEntity*>(aircraft);
    gfxSwarmPlaneInstance* instance = plane != nullptr ? plane->GetPlaneInstance() : nullptr;
    if (instance == nullptr)
        return nullptr;
    const gfxSwarmPlaneJumpPoints* points = gfxSwarmPlaneJumpPoints_Get(aircraft->swarmActorID);
    if (instance->GetActor() != nullptr)
        *modelName = instance->GetActor()->GetName();
    else
        *modelName = points != nullptr ? points->modelName.c_str() : "";
    return instance;
}

bool ReleasesJumpers(const aiEntity* aircraft)
{
    const char* model = "";
    return PlaneInstanceOf(aircraft, &model) != nullptr && !gfxSwarmPlaneJumpPoints_IsMissile(model);
}

// Where the next jumper leaves: a jump point of the model for paratroopers, its first crew
// point for a pilot (or a model without jump points), else the aircraft's own transform.
maMatrix4x4 SpawnTransform(const aiEntity* aircraft, const maMatrix4x4& world, bool pilot)
{
    const char* model = "";
    const gfxSwarmPlaneInstance* instance = PlaneInstanceOf(aircraft, &model);
    if (instance == nullptr)
        return world;
    const gfxSwarmPlaneJumpPoints* points = gfxSwarmPlaneJumpPoints_Get(aircraft->swarmActorID);
    maMatrix4x4 local = maMatrix4x4_Identity;
    // Paratroopers all leave by the first jump point, whose rotation is scaled by the instance's
    // model scale; the crew point is used as stored. With neither, local stays the identity and
    // the result is the aircraft's own transform.
    if (!pilot && points != nullptr && !points->jumpPoints.empty())
        maMatrix4x4_ScaleRotation(&local, points->jumpPoints[0], instance->GetModelScale());
    else if (points != nullptr && points->hasCrewPoint)
        local = points->crewPoint;
    maMatrix4x4 spawn;
    maMatrix4x4_Multiply(&spawn, world, local);
    return spawn;
}
} // namespace

bool aiLittlePeople_AircraftReleasesJumpers(const aiEntity* aircraft)
{
    return aircraft != nullptr && ParachuteIsAircraftType(aircraft->type) && ReleasesJumpers(aircraft);
}

void aiLittlePeopleGroupEntity::StartJump(int32_t aircraftId, float interval, bool pilotBailout)
{
    if (!IsActive())
        Activate();
    aiLogicLittlePeopleGroup* logic = GetGroupLogic();
    if (logic == nullptr)
        return;
    aiActionQueue_Clear(logic->m_complex.actionQueue);
    logic->m_state = aiLittlePeopleState_Jumping;
    // Records what should follow the jump. At a normal end UpdateJump only raises m_jumpDone and
    // does not switch to this state itself.
    logic->m_nextState = pilotBailout ? aiLittlePeopleState_Expiring : aiLittlePeopleState_Idle;
    logic->m_jumpersLeft = PersonCount;
    logic->m_jumpAircraft = aircraftId;
    logic->m_jumpInterval = interval;
    // Starting from 0, the first update with a positive time step takes the timer below zero and
    // releases the first jumper at once.
    logic->m_jumpTimer = 0.0f;
    logic->m_jumpDone = false;
    logic->m_pilotBailout = pilotBailout;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // Gives the jump a transform before the first update, so there is a place to leave from even
    // if the aircraft is gone by then. An unknown aircraft leaves the group's own transform.
    if (const aiEntity* aircraft = manager != nullptr ? manager->GetEntity(aircraftId) : nullptr)
        m_jumpTransform = aircraft->GetWorldMatrix();
    else
        m_jumpTransform = GetWorldMatrix();
}

void aiLittlePeopleGroupEntity::UpdateJump(float dt)
{
    aiLogicLittlePeopleGroup* logic = GetGroupLogic();
    aiLittlePeopleGroupPhysics* physics = GetGroupPhysics();
    aiLittlePerson* people = GetPeople();
    if (logic == nullptr || physics == nullptr || people == nullptr)
        return;
    // An expiring group releases and moves nobody here; it only counts the timer up and is
    // deactivated once the delay has passed.
    if (logic->m_state == aiLittlePeopleState_Expiring)
    {
        logic->m_jumpTimer += dt;
        if (logic->m_jumpTimer > aiParachute_ExpiryDelay)
            Deactivate();
        return;
    }
    if (logic->m_state != aiLittlePeopleState_Jumping)
        return;

    // The aircraft may be gone: the rest leave from its last transform without its velocity.
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    aiEntity* aircraft = manager != nullptr ? manager->GetEntity(logic->m_jumpAircraft) : nullptr;
    if (aircraft != nullptr && !aircraft->IsActive())
        aircraft = nullptr;
    if (aircraft != nullptr)
        m_jumpTransform = aircraft->GetWorldMatrix();
    const maMatrix4x4& world = m_jumpTransform;
    // The cast is unchecked, so the type test in front of it must stay.
    aiFlightControls* controls =
        aircraft != nullptr && ParachuteIsAircraftType(aircraft->type) ? static_cast<aiFlightControls*>(aircraft->GetControlsData())
                                                              : nullptr;

    if (logic->m_jumpersLeft > 0)
    {
        // This value moves towards 0 while paratroopers remain and back towards 1 after the last
        // has left. At 0.5 per second a full change takes two seconds.
        if (!logic->m_pilotBailout && controls != nullptr)
            controls->m_groundValues[1] = Approach(controls->m_groundValues[1], 0.0f, 0.5f * dt);
        // At most one jumper leaves per update, however long the time step, and the timer is set
        // afresh after each release instead of carrying over the excess.
        logic->m_jumpTimer -= dt;
        if (logic->m_jumpTimer < 0.0f)
        {
            const maMatrix4x4 spawn = SpawnTransform(aircraft, world, logic->m_pilotBailout);
            // Jumpers leave from the highest index down, so the indices below m_jumpersLeft are
            // exactly those still aboard. The riding loop further down depends on this.
            const uint32_t index = logic->m_jumpersLeft - 1;
            aiLittlePerson& jumper = people[index];
            utlRandom* random = utlRandom_GetCurrent();
            jumper.m_worldMatrix = spawn;
            jumper.m_flags = (jumper.m_flags & ~aiLittlePersonFlag_Riding) | aiLittlePersonFlag_Parachute;
            if (gfxSwarmInfantryInstance* instance = GetPersonInstance(index))
                instance->StartParachute(false);
            jumper.m_descentSpeed = aiParachute_InitialDescent;
            // The jumper starts with the aircraft's velocity, or with none if the aircraft is
            // gone, plus a small drift along the exit transform's axis 2.
            jumper.m_carriedVelocity = aircraft != nullptr ? aircraft->GetVelocity() : maVector3D(0.0f, 0.0f, 0.0f);
            maVector3D::Scale(&jumper.m_driftVelocity, aiParachute_InitialDrift, maMatrix4x4_GetAxis(spawn, 2));
            // In radians per second, so a full swing takes between about 6.3 and 3.6 seconds. The
            // random rate and axis keep the jumpers from swinging in unison.
            jumper.m_swingRate = utlRandom_FloatRange(random, 1.0f, 1.75f);
            jumper.m_swingTime = 0.0f;
            jumper.m_swingValue = 0.0f;
            maVector3D direction;
            direction.x = utlRandom_FloatRange(random, -1.0f, 1.0f);
            direction.y = utlRandom_FloatRange(random, -1.0f, 1.0f);
            direction.z = utlRandom_FloatRange(random, -1.0f, 1.0f);
            jumper.m_swingAxis = HorizontalOf(direction);
            // Without a person store the length is 0, and the soldier sits at the canopy point
            // itself.
            jumper.m_hangLength = m_personStore != nullptr ? m_personStore->parachuteHangLength : 0.0f;
            jumper.m_swingAmplitude = 1.0f;
            jumper.m_canopyPoint = maMatrix4x4_GetAxis(spawn, 3);
            // Raised by the length that the canopy step takes off again, so the soldier starts at
            // the exit point and not below it.
            jumper.m_canopyPoint.y += jumper.m_hangLength;
            logic->m_jumpersLeft -= 1;
            // Varies the wait by up to a tenth either way: an interval of 0.1 gives 0.09 to 0.11
            // seconds.
            logic->m_jumpTimer = logic->m_jumpInterval * (1.0f + utlRandom_FloatRange(random, -0.1f, 0.1f));
        }
    }
    else
    {
        // With nobody left aboard the timer changes direction and counts up, starting from the
        // wait set at the last release.
        logic->m_jumpTimer += dt;
        // The time limit applies to pilots only; a paratrooper group can stay in this state for as
        // long as its descent takes.
        if (logic->m_pilotBailout && logic->m_jumpTimer > aiParachute_PilotTimeout)
        {
            logic->m_state = aiLittlePeopleState_Idle;
            Deactivate();
            return;
        }
        if (controls != nullptr)
            controls->m_groundValues[1] = Approach(controls->m_groundValues[1], 1.0f, 0.5f * dt);
    }

    // Uses the count already lowered by a release in this update, so the soldier who has just left
    // is not pulled back to the aircraft.
    for (uint32_t i = 0; i < logic->m_jumpersLeft && i < PersonCount; ++i)
    {
        people[i].m_flags |= aiLittlePersonFlag_Riding;
        people[i].m_worldMatrix = world;
    }
    // Person 0 is the last to leave, so the group's position stays with the aircraft until then
    // and follows that soldier's descent afterwards.
    if (PersonCount > 0)
        physics->m_common.m_trajectory.m_position = maMatrix4x4_GetAxis(people[0].m_worldMatrix, 3);
    if (logic->m_jumpersLeft == 0)
    {
        bool falling = false;
        for (uint32_t i = 0; i < PersonCount; ++i)
            falling |= (people[i].m_flags & aiLittlePersonFlag_Parachute) != 0;
        // Worked out anew on each update: the jump is done when no person has the parachute flag
        // any more. The update that releases the last jumper has just set that flag, so it cannot
        // report the end.
        logic->m_jumpDone = !falling;
    }
}

void aiLittlePeopleManager::BailOutFrom(aiEntity* aircraft)
{
    if (!aiLittlePeople_AircraftReleasesJumpers(aircraft))
        return;
    // Takes the first inactive reserved group. StartJump activates it, so the next bailout passes
    // over it; when all of them are active, no pilot appears.
    for (aiLittlePeopleGroupEntity* group : m_reservedGroups)
        if (!group->IsActive())
        {
            group->StartJump(aircraft->GetId(), aiParachute_PilotInterval, true);
            return;
        }
}
