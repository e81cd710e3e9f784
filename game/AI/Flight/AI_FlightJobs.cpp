/*
 * Picks, per aircraft, who moves it for one step: nothing when frozen, the network record when it
 * is driven remotely, otherwise the local integrator. Dying aircraft go through a small state
 * machine instead: a falling phase flown with neutral controls, then a scripted death motion, then
 * finished. The void-pointer callbacks and the kernel routine are thin adapters that cast their
 * records, fetch the flight environment and call the aiFlightJobs_ steps. Registration binds those
 * adapters to execute-table entries and swaps one routine in the kernel table, so the stream lists
 * given there must agree with the parameter order of the callbacks.
 */
#include "AI/Flight/AI_FlightJobs.h"

#include <cmath>
#include <cstring>

#include "AI/World/AI_CallbackBinding.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/Network/AI_NetworkPhysics.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "Core/CO_TimeManager.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Scalar.h"
#include "Utility/UTL_Random.h"

namespace
{
// Unit vector, as TurnToward needs: it reads the dot product with the nose as a cosine.
const maVector3D k_down(0.0f, -1.0f, 0.0f);

// q x the small-angle rotation about a body axis (0 x, 2 z).
void TurnBody(maQuaternion* q, int32_t axis, float angle)
{
    // The scalar part falls linearly with the angle, so the product is not of unit length and
    // callers normalise once after their last turn. For 0.1 radians this gives w 0.95 and a
    // half-angle part of 0.05, which after normalising is a turn of about 0.105.
    maQuaternion turn(1.0f - std::fabs(angle) * 0.5f, axis == 0 ? angle * 0.5f : 0.0f, 0.0f,
                      axis == 2 ? angle * 0.5f : 0.0f);
    // The turn is multiplied on the right, which makes its axis a body axis; on the left it would
    // turn about a world axis.
    maQuaternion_Multiply(q, *q, turn);
}

// Moves along the current nose, so the death motions call it after they have updated orientation
// and speed. Gravity has no term of its own here: an aircraft loses height only because its nose
// points down.
void Advance(aiPhysicsState& state, float dt)
{
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, state.m_orientation);
    const float step = state.m_speed * dt;
    state.m_position = maVector3D(state.m_position.x + nose.x * step, state.m_position.y + nose.y * step,
                                  state.m_position.z + nose.z * step);
}

// The time step is asked for by entity and position, so two aircraft in the same frame may receive
// different steps.
float LocalTimeStep(const aiPhysics& head)
{
    return coTimeManager_GetLocalTimeStepAt(int32_t(head.m_entityId), head.m_trajectory.m_position, 0);
}

// A remote aircraft that also carries the authoritative flag is still integrated locally; the flag
// overrides the remote one.
bool NetworkDriven(const aiPhysics& head)
{
    return (head.m_networkFlags & aiPhysicsNetworkFlag_Remote) != 0 &&
           (head.m_networkFlags & aiPhysicsNetworkFlag_Authoritative) == 0;
}

// Spiral dive: the nose is pulled toward a steep descent on its present heading while the roll
// rate ramps up to a spin set by the severity. It continues from the roll rate the aircraft
// already had, so the spin starts without a jump.
void Corkscrew(aiFlightPhysicsDying& physics, const aiFlightPhysicsRow& row, float dt)
{
    aiFlightPhysics& flight = physics.m_flight;
    aiDyingRecord& dying = physics.m_dying;
    aiPhysicsState& state = flight.m_common.m_trajectory;
    const float severity = dying.m_deathSeverity;
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, state.m_orientation);
    const float heading = std::atan2(nose.x, nose.z);
    // Severity 1 or less dives at 45 degrees, 1.5 at 62.5 and 2 or more at 80. Staying short of 90
    // keeps a horizontal part in the target, so the heading remains defined.
    const float dive = maDegreesToRadians(45.0f + 35.0f * maClamp(severity - 1.0f, 0.0f, 1.0f));
    const maVector3D target(std::sin(heading) * std::cos(dive), -std::sin(dive), std::cos(heading) * std::cos(dive));
    aiFlightPhysics_TurnToward(&state.m_orientation, target, row.MaxPitchRate * dt * 0.25f);

    // The factors multiply out to 1 radian per second at severity 0 and about 12 at severity 5 and
    // above.
    float spin = (maClamp(severity / 5.0f, 0.0f, 1.0f) * 3.5014088f + 0.31830987f) * maPi;
    if (dying.m_deathType == aiDeathType_CorkscrewLeft)
        spin = -spin;
    // The divisor is the time in seconds to reach the full spin from rest: 3 at severity 0,
    // falling to 0.25 at severity 3 and above. It cannot reach zero because the subtracted part
    // stops at 2.75.
    const float step = dt * std::fabs(spin) / (3.0f - maMin(severity / 3.0f, 1.0f) * 2.75f);
    // Approaches the spin from either side, and the min and max stop it from overshooting and
    // oscillating around the target.
    flight.m_rollRate = flight.m_rollRate < spin ? maMin(flight.m_rollRate + step, spin) : maMax(flight.m_rollRate - step, spin);

    maQuaternion_GetZAxis(&nose, state.m_orientation);
    // nose.y is negative in a dive, so the subtraction adds speed: with an acceleration of 10 and
    // nose.y at -0.7 the gain is 7 per second. No maximum speed is applied here.
    if (nose.y < 0.0f)
        state.m_speed -= row.ThrottleAcceleration * nose.y * dt;
    // The roll is scaled by how steep the dive is, from a fifth of the rate near level flight to
    // the full rate when pointing straight down.
    TurnBody(&state.m_orientation, 2, flight.m_rollRate * dt * maClamp(-nose.y, 0.2f, 1.0f));
    state.m_orientation = aiFlightPhysics_Normalised(state.m_orientation);
    dying.m_deathTime += dt;
    Advance(state, dt);
}

// Weaving dive driven by the death time: heading, dive angle and roll each follow their own sine,
// so the path does not look like a regular spiral. The time is advanced last, so the first step
// uses t = 0.
void WobblingDive(aiFlightPhysicsDying& physics, const aiFlightPhysicsRow& row, float dt)
{
    aiPhysicsState& state = physics.m_flight.m_common.m_trajectory;
    const float t = physics.m_dying.m_deathTime;
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, state.m_orientation);
    // The swing of up to 80 degrees is added to the present heading and not to a stored one, so
    // the general direction of the fall can wander.
    const float heading = std::atan2(nose.x, nose.z) + maDegreesToRadians(std::sin(2.7f * t) * 80.0f);
    // Varies between 30 and 60 degrees below the horizon.
    const float dive = maDegreesToRadians(45.0f + 15.0f * std::sin(t));
    maQuaternion target;
    maQuaternion_FromEulerAngles(&target, maVector3D(0.0f, dive, heading));
    // Closes a tenth of the gap to the maximum speed per second: at 60 with a maximum of 100 the
    // speed grows by 4 per second.
    state.m_speed += 0.1f * dt * (row.MaxAirSpeed - state.m_speed);
    // The blend fraction is the time step itself, clamped so that a step longer than a second
    // cannot overshoot the target.
    maQuaternion_Slerp(&state.m_orientation, maClamp(dt, 0.0f, 1.0f), state.m_orientation, target);
    TurnBody(&state.m_orientation, 2, 5.0f * std::sin(0.4f * t) * dt);
    state.m_orientation = aiFlightPhysics_Normalised(state.m_orientation);
    Advance(state, dt);
    physics.m_dying.m_deathTime += dt;
}

// Lets the aircraft sink nose first with its wings being levelled. The death time is not advanced
// here, so this motion ends through the ground-depth test in UpdateDyingAircraft and not by a
// timer.
void CrashLanding(aiFlightPhysicsDying& physics, const aiFlightPhysicsRow& row, float dt)
{
    aiFlightPhysics& flight = physics.m_flight;
    aiPhysicsState& state = flight.m_common.m_trajectory;
    const aiAttitude attitude = aiFlightPhysics_Attitude(state.m_orientation);
    float pitch = 0.0f;
    // -0.866 is the sine of 60 degrees below the horizon; once the nose is steeper than that, no
    // more pitch is added. The sign depends on which way up the aircraft is, because the body
    // pitch that lowers the nose reverses when it is inverted.
    if (attitude.forwardY > -0.866f)
        pitch = attitude.upY <= 0.0f ? -0.43982297f : 0.43982297f;
    float roll = 0.0f;
    // Rolls the wings toward level in proportion to their tilt, leaving small tilts alone. An
    // inverted aircraft is levelled upside down instead of being rolled through to upright, hence
    // the sign change.
    if (std::fabs(attitude.rightY) > 0.1f)
        roll = (attitude.upY > 0.0f ? -attitude.rightY : attitude.rightY) * maHalfPi;
    TurnBody(&state.m_orientation, 0, pitch * dt);
    TurnBody(&state.m_orientation, 2, roll * dt);
    state.m_orientation = aiFlightPhysics_Normalised(state.m_orientation);
    // Throttle 0 leaves only climb and dive effects while airborne, and the negative override
    // selects the row's own minimum speed. The attitude used is the one from before the turns
    // above.
    state.m_speed = aiFlightPhysics_SpeedLaw(row, -1.0f, state.m_speed, 0.0f, attitude.forwardY, dt, false, 1.0f, 1.0f,
                                             1.0f, 1.0f, (flight.m_flightFlags & aiFlightFlag_OnGround) != 0, false);
    Advance(state, dt);
}

// Shared by both nose-down deaths: rate is the turn in radians per second, and slowing is a factor
// applied to the speed on each call, with 1 keeping it.
void NoseDown(aiFlightPhysicsDying& physics, float rate, float slowing, float dt)
{
    aiPhysicsState& state = physics.m_flight.m_common.m_trajectory;
    aiDyingRecord& dying = physics.m_dying;
    aiFlightPhysics_TurnToward(&state.m_orientation, k_down, rate * dt);
    state.m_orientation = aiFlightPhysics_Normalised(state.m_orientation);
    state.m_speed *= slowing;
    Advance(state, dt);
    dying.m_deathTime += dt;
    // Here m_dyingTimer is the length of the motion. A death begun directly in the running state
    // with a fall time of 2 finishes once its death time passes 2 seconds.
    if (dying.m_deathTime > dying.m_dyingTimer)
        dying.m_dyingState = aiDyingState_Finished;
}

// Must have static storage, since the kernel table is installed by pointer and has to stay alive
// while it is in use.
aiKernelRoutines s_flightRoutines;
const aiKernelRoutines* s_previousRoutines = nullptr;
bool s_registered = false;

void KernelEntity(const aiKernelEntityCall& call)
{
    const aiFlightEnvironment environment = aiFlightEnvironment_Published(call.constants);
    // Records 0 and 3 are dereferenced below, so without them the entity is skipped. Records 1 and
    // 2, network and avoidance, may be null and are passed on as they are.
    if (call.records[0] == nullptr || call.records[3] == nullptr)
        return;
    aiFlightJobs_UpdateEntity(*static_cast<aiFlightPhysics*>(call.records[0]), call.records[1],
                              static_cast<const aiAvoidanceData*>(call.records[2]),
                              *static_cast<const aiFlightControls*>(call.records[3]), environment);
}

// Describes a callback's streams in the order of its pointer parameters. That order is the only
// link between a record and the parameter it arrives in, because the parameters are untyped.
aiCallbackSignature Signature(dfFunction callback, std::initializer_list<std::pair<aiEntityComponentType, const char*>> streams)
{
    aiCallbackSignature signature = {};
    signature.callback = callback;
    for (const auto& [component, layout] : streams)
    {
        signature.components[signature.streamCount] = component;
        signature.layouts[signature.streamCount] = aiComponentDataClass_Register(layout);
        ++signature.streamCount;
    }
    return signature;
}

// The AI program's flight entries: scripted player, player, simple aircraft, dying aircraft,
// speed matching.
constexpr uint32_t kEntryScriptedPlayer = 3;
constexpr uint32_t kEntryPlayer = 4;
constexpr uint32_t kEntrySimpleAircraft = 11;
constexpr uint32_t kEntryDying = 12;
constexpr uint32_t kEntryMatchSpeed = 27;

// Gives null for an index without a row, unlike aiFlightEnvironment::Row, which logs and
// substitutes a default. The resets receive that null and have to handle it.
const aiFlightPhysicsRow* PlacementRow(const aiEntityPlacement& entity)
{
    const aiFlightEnvironment environment = aiFlightEnvironment_Published();
    const int32_t index = entity.physicsPropertiesIndex;
    return environment.rows != nullptr && index >= 0 && uint32_t(index) < environment.rowCount ? &environment.rows[index]
                                                                                               : nullptr;
}

void InitFlightPhysics(void* element, const aiEntityPlacement* entity)
{
    aiFlightPhysics_Reset(*static_cast<aiFlightPhysics*>(element), *entity, PlacementRow(*entity));
}

void InitPlayerFlightPhysics(void* element, const aiEntityPlacement* entity)
{
    aiFlightPhysicsPlayer_Reset(*static_cast<aiFlightPhysicsPlayer*>(element), *entity, PlacementRow(*entity));
}

void InitDyingFlightPhysics(void* element, const aiEntityPlacement* entity)
{
    aiFlightPhysicsDying_Reset(*static_cast<aiFlightPhysicsDying*>(element), *entity, PlacementRow(*entity));
}
} // namespace

aiComponentInitFunction aiFlightJobs_GetPhysicsInit(int32_t entityType)
{
    switch (entityType)
    {
    // Both kinds of computer-controlled aircraft use the same record layout; the player and dying
    // records embed that layout and add fields of their own, so each needs its own reset.
    case aiEntityType_SimpleAIAircraft:
    case aiEntityType_ComplexAIAircraft:
        return InitFlightPhysics;
    case aiEntityType_PlayerAircraft:
        return InitPlayerFlightPhysics;
    case aiEntityType_DyingAircraft:
        return InitDyingFlightPhysics;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
void aiFlightPhysicsDying_Reset(aiFlightPhysicsDying& record, const aiEntityPlacement& entity,
                                const aiFlightPhysicsRow* row)
{
    aiFlightPhysics_Reset(record.m_flight, entity, row);
    record.m_dying = aiDyingRecord{};
    record.m_dying.m_deathType = aiDeathType_None;
    // Finished is the resting state: UpdateDyingAircraft moves nothing until Begin sets another
    // state.
    record.m_dying.m_dyingState = aiDyingState_Finished;
}

void aiFlightPhysicsDying_Begin(aiDyingRecord& record, int32_t state, float fallTime, int32_t deathType,
                                float severity)
{
    // The choice has to be made here, because DeathMotion has no case for the undecided type and
    // would leave the aircraft hanging in place.
    if (deathType == aiDeathType_Corkscrew)
        deathType = utlRandom_Float(utlRandom_GetCurrent()) > 0.5f ? aiDeathType_CorkscrewLeft : aiDeathType_CorkscrewRight;
    record.m_deathTime = 0.0f;
    record.m_dyingState = state;
    record.m_dyingTimer = fallTime;
    record.m_deathType = deathType;
    record.m_deathSeverity = severity;
}

void aiFlightPhysicsDying_End(aiDyingRecord& record)
{
    record.m_deathType = aiDeathType_Instant;
    record.m_dyingState = aiDyingState_Finished;
}

void aiFlightPhysics_TurnToward(maQuaternion* orientation, const maVector3D& target, float maxAngle)
{
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, *orientation);
    const float dot = maVector3D::Dot(nose, target);
    // Written as a negated comparison so that a NaN dot product also leaves the orientation alone.
    // The target must be a unit vector for the limit to mean an angle of about 8 degrees.
    if (!(dot < 0.99f))
        return;
    maVector3D axis;
    maVector3D::Cross(&axis, nose, target);
    // Parallel vectors have no usable cross product. The aligned case has already returned, so
    // only the opposite direction arrives here.
    if (maVector3D::LengthSquared(axis) < maEpsilon23)
        maQuaternion_GetXAxis(&axis, *orientation); // straight away from the target: pitch over
    maVector3D::Normalised(&axis, axis);
    // With the nose level and the target straight down the angle is a quarter turn; a limit of 0.1
    // then turns only 0.1 radians. The inner clamp keeps rounding from pushing acos out of its
    // domain.
    const float angle = maClamp(std::acos(maClamp(dot, -1.0f, 1.0f)), -maxAngle, maxAngle);
    maQuaternion turn;
    maQuaternion_FromAxisAngle(&turn, {angle, axis});
    // The axis is in world space, so the turn goes on the left. The result is not renormalised
    // here; the callers do that.
    maQuaternion_Multiply(orientation, turn, *orientation);
}

// ---------------------------------------------------------------------------
void aiFlightJobs_UpdateEntity(aiFlightPhysics& physics, void* networkPhysics, const aiAvoidanceData* avoidance,
                               const aiFlightControls& controls, const aiFlightEnvironment& environment)
{
    const aiPhysics& head = physics.m_common;
    if ((head.m_physicsFlags & aiPhysicsFlag_Frozen) != 0)
        return;
    if (NetworkDriven(head))
    {
        // A remote aircraft without a network record stays where it is. It must not fall through
        // to local integration, which would move it away from its owner's path.
        if (networkPhysics != nullptr)
            aiNetworkPhysics_ApplyAI(*static_cast<aiNetworkPhysics*>(networkPhysics), physics, environment);
        return;
    }
    aiFlightPhysics_Integrate(physics, avoidance, controls, LocalTimeStep(head), environment);
}

void aiFlightJobs_UpdatePlayer(aiFlightPhysicsPlayer& physics, void* networkPhysics, const aiAvoidanceData* avoidance,
                               const aiPlayerFlightControls& controls, const aiFlightEnvironment& environment)
{
    const aiPhysics& head = physics.m_flight.m_common;
    if ((head.m_physicsFlags & aiPhysicsFlag_Frozen) != 0)
        return;
    // For the player the remote flag alone decides; the authoritative flag that AI aircraft honour
    // is not consulted.
    if ((head.m_networkFlags & aiPhysicsNetworkFlag_Remote) != 0)
    {
        if (networkPhysics != nullptr)
            aiNetworkPhysics_ApplyPlayer(*static_cast<aiNetworkPhysics*>(networkPhysics), physics, environment);
        return;
    }
    // Tested after the remote branch, so this flag stops local flight but not updates from the
    // network.
    if ((head.m_physicsFlags & aiPhysicsFlag_SkipPlayer) != 0)
        return;
    const float dt = aiPlayerIntensity_ScaleTimeStep(LocalTimeStep(head), int32_t(head.m_entityId));
    // Only the low byte of the word counts, and only the value 1 selects direct controls.
    const bool direct = (environment.Word(aiFlightConstant_DirectControls) & 0xFFu) == 1;
    aiFlightPhysics_IntegratePlayer(physics, avoidance, controls, dt, direct, environment,
                                    aiBattleCam_GetPositionScale());
}

void aiFlightJobs_MatchSpeed(aiSpeedMatching& matching, const aiFlightPhysicsPlayer& physics,
                             aiFlightControls& controls, const aiFlightEnvironment& environment)
{
    const aiSpeedMatchingParams* params = environment.speedMatching;
    const aiFlightPhysics& flight = physics.m_flight;
    // Nothing is sampled while matching is off, on the ground or while warspeed heat remains, so
    // the ring keeps its old samples until matching resumes.
    if (params == nullptr || params->enabled == 0 || !(matching.m_strength > 0.0f) ||
        (flight.m_flightFlags & aiFlightFlag_OnGround) != 0 || flight.m_warspeedHeat != 0.0f)
        return;
    const float difference = matching.m_targetSpeed - flight.m_common.m_trajectory.m_speed;
    float e;
    // Scales the speed gap to -1..1. A factor of 0 cannot be divided by and turns the result into
    // the bare sign of the gap.
    if (params->SpeedDifferentialFactor != 0.0f)
        e = maClamp(difference / params->SpeedDifferentialFactor, -1.0f, 1.0f);
    else
        e = difference > 0.0f ? 1.0f : (difference < 0.0f ? -1.0f : 0.0f);
    // Squares the error but keeps its sign, which softens small corrections: a gap of 10 with a
    // factor of 20 gives 0.5 and a sample of 0.25, and a gap of -10 gives -0.25.
    const float sample = e >= 0.0f ? e * e : -e * e;

    // A frame count outside the ring would read and write past it.
    int32_t frames = params->MovingAverageFrameCount;
    frames = frames < 1 ? 1 : (frames > aiSpeedMatching_RingLength ? aiSpeedMatching_RingLength : frames);
    // The frame count is a parameter that may have shrunk since the last call, leaving the stored
    // index past the new end.
    if (matching.m_index < 0 || matching.m_index >= frames)
        matching.m_index = 0;
    matching.m_samples[matching.m_index] = sample;
    matching.m_index = (matching.m_index + 1) % frames;
    float sum = 0.0f;
    // Sums the whole window in use, including slots not written yet, so the average builds up
    // gradually after the samples have been cleared.
    for (int32_t i = 0; i < frames; ++i)
        sum += matching.m_samples[i];
    matching.m_lastSample = sample;
    matching.m_average = sum / float(frames);

    // Moves the throttle part of the way to the average. With both strengths multiplying to 0.5, a
    // throttle of 0.75 and an average of 0.25, the result is 0.5.
    const float throttle =
        controls.throttle + params->InterpolationStrength * matching.m_strength * (matching.m_average - controls.throttle);
    controls.throttle = throttle;
    matching.m_lastThrottle = throttle;
}

void aiFlightJobs_DeathMotion(aiFlightPhysicsDying& physics, float dt, const aiFlightEnvironment& environment)
{
    // An index outside the published rows yields the default row, so the motions can use row
    // without a check.
    const aiFlightPhysicsRow& row = environment.Row(physics.m_flight.m_common.m_propertiesIndex);
    aiDyingRecord& dying = physics.m_dying;
    switch (dying.m_deathType)
    {
    case aiDeathType_Instant:
        dying.m_dyingState = aiDyingState_Finished;
        break;
    case aiDeathType_CorkscrewLeft:
    case aiDeathType_CorkscrewRight:
        Corkscrew(physics, row, dt);
        break;
    case aiDeathType_WobblingDive:
        WobblingDive(physics, row, dt);
        break;
    case aiDeathType_CrashLanding:
        CrashLanding(physics, row, dt);
        break;
    // Keeps heading and speed unchanged; only the ground-depth test in the caller can end it.
    case aiDeathType_StraightOn:
        Advance(physics.m_flight.m_common.m_trajectory, dt);
        break;
    case aiDeathType_NoseDown:
        NoseDown(physics, maPi, 1.0f, dt);
        break;
    case aiDeathType_SlowingNoseDown:
        NoseDown(physics, maHalfPi, 0.9f, dt);
        break;
    default: // 0, 4 and anything else: no motion
        break;
    }
}

void aiFlightJobs_UpdateDyingAircraft(aiFlightPhysicsDying& physics, const aiAvoidanceData* avoidance,
                                      const aiFlightEnvironment& environment)
{
    aiFlightPhysics& flight = physics.m_flight;
    aiDyingRecord& dying = physics.m_dying;
    const float dt = LocalTimeStep(flight.m_common);
    // While falling, the aircraft still flies by the normal integrator, only without pilot input.
    // The death motion starts on the call after the timer drops below zero.
    if (dying.m_dyingState == aiDyingState_Falling)
    {
        static const aiFlightControls k_neutral = {};
        aiFlightPhysics_Integrate(flight, avoidance, k_neutral, dt, environment);
        dying.m_dyingTimer -= dt;
        if (dying.m_dyingTimer < 0.0f)
        {
            dying.m_dyingState = aiDyingState_Running;
            dying.m_dyingTimer = 0.0f;
        }
    }
    else if (dying.m_dyingState == aiDyingState_Running)
    {
        aiFlightJobs_DeathMotion(physics, dt, environment);
        // The ground height comes from the avoidance record, so this test needs one. With ground
        // at 100 the aircraft is finished below 75, deep enough to be out of sight under level
        // ground.
        if (avoidance != nullptr &&
            flight.m_common.m_trajectory.m_position.y < avoidance->groundHeight - aiDyingAircraft_BuryDepth)
            dying.m_dyingState = aiDyingState_Finished;
    }
    // Runs in all states, so a jolt goes on fading after the motion has finished.
    aiFlightPhysics_DecayJolt(flight, dt);
}

// ---------------------------------------------------------------------------
void aiFlightPhysics_UpdateEntity(void* physics, void* networkPhysics, void* avoidance, void* controls)
{
    aiFlightJobs_UpdateEntity(*static_cast<aiFlightPhysics*>(physics), networkPhysics,
                              static_cast<const aiAvoidanceData*>(avoidance),
                              *static_cast<const aiFlightControls*>(controls), aiFlightEnvironment_Published());
}

void aiFlightPhysics_UpdatePlayer(void* physics, void* networkPhysics, void* avoidance, void* controls)
{
    aiFlightJobs_UpdatePlayer(*static_cast<aiFlightPhysicsPlayer*>(physics), networkPhysics,
                              static_cast<const aiAvoidanceData*>(avoidance),
                              *static_cast<const aiPlayerFlightControls*>(controls), aiFlightEnvironment_Published());
}

void aiFlightPhysics_MatchSpeed(void* matching, void* physics, void* controls)
{
    aiFlightJobs_MatchSpeed(*static_cast<aiSpeedMatching*>(matching), *static_cast<const aiFlightPhysicsPlayer*>(physics),
                            *static_cast<aiFlightControls*>(controls), aiFlightEnvironment_Published());
}

void aiFlightPhysics_UpdateDyingAircraft(void* physics, void* avoidance)
{
    aiFlightJobs_UpdateDyingAircraft(*static_cast<aiFlightPhysicsDying*>(physics),
                                     static_cast<const aiAvoidanceData*>(avoidance), aiFlightEnvironment_Published());
}

void aiFlightJobs_Register()
{
    // The guard keeps a second call from saving our own table as the previous one, which would
    // leave nothing to restore. The other kernel routines are copied, so only the flight entry
    // changes.
    if (!s_registered)
    {
        s_previousRoutines = &aiJobKernels_GetRoutines();
        s_flightRoutines = *s_previousRoutines;
        s_flightRoutines.entity[aiEntityJob_FlightPhysics] = KernelEntity;
        s_registered = true;
    }
    aiJobKernels_SetRoutines(&s_flightRoutines);
    aiNetworkPhysics_RegisterJobs();

    // The scripted player and the simple aircraft share one callback, since their records have the
    // same layouts.
    const auto entity = reinterpret_cast<dfFunction>(&aiFlightPhysics_UpdateEntity);
    aiExecuteTable_SetCallback(kEntryScriptedPlayer,
                               Signature(entity, {{aiEntityComponentType_Physics, "aiFlightPhysics"},
                                                  {aiEntityComponentType_NetworkPhysics, "aiNetworkPhysics"},
                                                  {aiEntityComponentType_AvoidanceData, "aiAvoidanceData"},
                                                  {aiEntityComponentType_Controls, "aiFlightControls"}}));
    aiExecuteTable_SetCallback(kEntrySimpleAircraft,
                               Signature(entity, {{aiEntityComponentType_Physics, "aiFlightPhysics"},
                                                  {aiEntityComponentType_NetworkPhysics, "aiNetworkPhysics"},
                                                  {aiEntityComponentType_AvoidanceData, "aiAvoidanceData"},
                                                  {aiEntityComponentType_Controls, "aiFlightControls"}}));
    aiExecuteTable_SetCallback(kEntryPlayer,
                               Signature(reinterpret_cast<dfFunction>(&aiFlightPhysics_UpdatePlayer),
                                         {{aiEntityComponentType_Physics, "aiFlightPhysicsPlayer"},
                                          {aiEntityComponentType_NetworkPhysics, "aiNetworkPhysics"},
                                          {aiEntityComponentType_AvoidanceData, "aiAvoidanceData"},
                                          {aiEntityComponentType_Controls, "aiPlayerFlightControls"}}));
    aiExecuteTable_SetCallback(kEntryDying, Signature(reinterpret_cast<dfFunction>(&aiFlightPhysics_UpdateDyingAircraft),
                                                      {{aiEntityComponentType_Physics, "aiFlightPhysicsDying"},
                                                       {aiEntityComponentType_AvoidanceData, "aiAvoidanceData"}}));
    // The streams come in the order matching, physics, controls, as aiFlightPhysics_MatchSpeed
    // takes them. It is the one callback here that writes to its controls record.
    aiExecuteTable_SetCallback(kEntryMatchSpeed, Signature(reinterpret_cast<dfFunction>(&aiFlightPhysics_MatchSpeed),
                                                           {{aiEntityComponentType_SpeedMatching, "aiSpeedMatching"},
                                                            {aiEntityComponentType_Physics, "aiFlightPhysicsPlayer"},
                                                            {aiEntityComponentType_Controls, "aiFlightControls"}}));
}

void aiFlightJobs_Unregister()
{
    if (s_registered)
    {
        aiJobKernels_SetRoutines(s_previousRoutines);
        s_registered = false;
    }
    // The list must name the same entries that Register fills; one left out would keep pointing at
    // its callback after removal.
    for (uint32_t entry : {kEntryScriptedPlayer, kEntryPlayer, kEntrySimpleAircraft, kEntryDying, kEntryMatchSpeed})
        aiExecuteTable_SetCallback(entry, {});
}
