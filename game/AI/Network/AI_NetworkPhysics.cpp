/*
 * Turns the physics chunks received for another machine's aircraft into smooth motion on this one.
 * aiNetworkPhysics_ApplyToNetworkPhysics copies the newest chunk into the record as the
 * authoritative state. A job then runs aiNetworkPhysics_DeadReckon, which predicts a target,
 * normally by replaying the control history, and pushes a trajectory from the shown state to it.
 * The two Apply functions move m_current along that trajectory and write it to the flight physics.
 * The stages share only the record, and its times steer them: a chunk is predicted once, and
 * nothing is shown before a state with a base time has arrived.
 */
#include "AI/Network/AI_NetworkPhysics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Flight/AI_FlightJobs.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkDeadReckoning.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/World/AI_CallbackBinding.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_TimeManager.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_TimeManager.h"
#include "RUDP_Host.h"
#include "Tracing/CR_Log.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
constexpr uint32_t k_playerControlFire = 0x10;
constexpr uint32_t k_playerControlFireSecondary = 0x20;
constexpr uint32_t k_networkEntryPlayer = 0;
constexpr uint32_t k_networkEntryComplex = 1;
constexpr uint32_t k_networkEntrySimple = 2;

// True means the value is bad. Callers pass the first component of a group here and test the
// others with plain std::isnan, so a group writes at most one log line, and only when its first
// component is the bad one.
bool NpIsNaN(float value, const char* name)
{
    if (!std::isnan(value))
        return false;
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Error("MA_BREAK_IF_NAN(%s) failed\n", name);
    return true;
}

// The four checks of a state's flight values; true when one failed.
bool NpStateHasNaN(const aiNetworkFlightState& state, const char* position, const char* orientation, const char* speed,
                 const char* rate)
{
    bool bad = NpIsNaN(state.m_position.x, position) || std::isnan(state.m_position.y) || std::isnan(state.m_position.z);
    // The earlier result stands last in each condition, so a bad position does not short-circuit
    // the later groups: each one still gets its own test and log line.
    bad = NpIsNaN(state.m_orientation.w, orientation) || std::isnan(state.m_orientation.x) ||
          std::isnan(state.m_orientation.y) || std::isnan(state.m_orientation.z) || bad;
    bad = NpIsNaN(state.m_speed, speed) || bad;
    bad = NpIsNaN(state.m_rates[0], rate) || std::isnan(state.m_rates[1]) || std::isnan(state.m_rates[2]) || bad;
    return bad;
}

// The rates travel as pitch, roll, yaw in slots 0, 1 and 2. NpStateToPhysics reads them back in
// the same order, so the two must change together.
aiNetworkFlightState NpPhysicsToState(const aiFlightPhysics& physics)
{
    aiNetworkFlightState state;
    state.m_position = physics.m_common.m_trajectory.m_position;
    state.m_speed = physics.m_common.m_trajectory.m_speed;
    state.m_orientation = physics.m_common.m_trajectory.m_orientation;
    state.m_rates[0] = physics.m_pitchRate;
    state.m_rates[1] = physics.m_rollRate;
    state.m_rates[2] = physics.m_yawRate;
    return state;
}

void NpStateToPhysics(const aiNetworkFlightState& state, aiFlightPhysics& physics)
{
    physics.m_common.m_trajectory.m_position = state.m_position;
    physics.m_common.m_trajectory.m_speed = state.m_speed;
    physics.m_common.m_trajectory.m_orientation = state.m_orientation;
    physics.m_pitchRate = state.m_rates[0];
    physics.m_rollRate = state.m_rates[1];
    physics.m_yawRate = state.m_rates[2];
}

aiPhysicsState NpTrajectoryOf(const aiNetworkFlightState& state)
{
    return aiPhysicsState_Make(state.m_position, state.m_orientation, state.m_speed);
}

// Leaves m_rates alone, because a trajectory holds only position, speed and orientation. While a
// blend runs, the shown state therefore keeps the rates it had from its last full copy.
void NpSetTrajectory(aiNetworkFlightState& state, const aiPhysicsState& trajectory)
{
    state.m_position = trajectory.m_position;
    state.m_speed = trajectory.m_speed;
    state.m_orientation = trajectory.m_orientation;
}

// Flat ground of height 1 under the aircraft, the ground input of a replay.
aiAvoidanceData NpReplayGround(const aiFlightPhysics& physics)
{
    aiAvoidanceData ground;
    aiAvoidanceData_Reset(ground, 1.0f);
    ground.groundNormal = maVector3D(0.0f, 1.0f, 0.0f);
    ground.groundHeight = 1.0f;
    ground.secondHeight = 1.0f;
    // An aircraft at y = 501 gets 500 here. A replay builds this ground once, before its loop, and
    // passes the same one to each step.
    ground.heightAboveGround = physics.m_common.m_trajectory.m_position.y - 1.0f;
    ground.radius = 4.0f;
    return ground;
}

// The sample's aileron drives yaw and its rudder drives roll. NpControlsIntoHistory uses the same
// pairing in the other direction, so a sample that goes through both comes back unchanged;
// altering one side alone would swap the two channels.
void NpControlsFromSample(aiFlightControls& controls, const aiNetworkControlSample& sample)
{
    controls.yaw = sample.m_aileron;
    controls.pitch = sample.m_elevator;
    controls.roll = sample.m_rudder;
    controls.throttle = sample.m_throttle;
}

aiFlightControls NpReplayControls()
{
    aiFlightControls controls;
    std::memset(&controls, 0, sizeof(controls));
    // A zeroed quaternion is no rotation, so the guide orientation needs the identity after the
    // memset.
    controls.m_guideOrientation = maQuaternion_Identity;
    return controls;
}

// Overwrites the newest sample in place and does not advance m_lastSample. One channel that is not
// a number leaves the whole sample as it was, so a sample is never half written.
void NpControlsIntoHistory(const aiFlightControls& controls, aiNetworkControlHistory& history)
{
    if (NpIsNaN(controls.yaw, "controls->m_aileron") || NpIsNaN(controls.pitch, "controls->m_elevator") ||
        NpIsNaN(controls.roll, "controls->m_rudder") || NpIsNaN(controls.throttle, "controls->m_throttle"))
        return;
    aiNetworkControlSample& newest = history.m_samples[history.m_lastSample % aiNetworkPhysics_SampleCount];
    newest.m_aileron = controls.yaw;
    newest.m_elevator = controls.pitch;
    newest.m_rudder = controls.roll;
    newest.m_throttle = controls.throttle;
    newest.m_buttonA = controls.m_warspeed > 0.0f;
    newest.m_buttonB = controls.m_spare0 > 0.0f;
}

// The physics record with its flight values from the state.
aiFlightPhysics NpFlightCopy(const aiFlightPhysics& physics, const aiNetworkFlightState& state)
{
    aiFlightPhysics copy = physics;
    NpStateToPhysics(state, copy);
    return copy;
}

// Depends on where the aircraft is, so the replays ask for it again on each step as their copy
// moves.
float NpLocalStep(const aiFlightPhysics& physics)
{
    return coTimeManager_GetLocalTimeStepAt(int32_t(physics.m_common.m_entityId),
                                            physics.m_common.m_trajectory.m_position, 0);
}

float NpStep(const aiFlightEnvironment& environment)
{
    return environment.Float(coTimeConstant_ScaledTimeStep);
}

float NpNow(const aiFlightEnvironment& environment)
{
    return environment.Float(coTimeConstant_NetworkTime);
}

maQuaternion NpNormalised(const maQuaternion& q)
{
    const float length = std::sqrt(maQuaternion_Dot(q, q));
    // Written as a negated test so that a NaN length lands here as well as zero. Either way q goes
    // back unchanged, and no division by zero happens; a NaN is then caught by the NpFinite check
    // in aiNetworkPhysics_DeadReckon.
    if (!(length > 0.0f))
        return q;
    const float inverse = 1.0f / length;
    return maQuaternion(q.w * inverse, q.x * inverse, q.y * inverse, q.z * inverse);
}

bool NpNearlyZero(const maQuaternion& q)
{
    return std::fabs(q.w) <= 0.001f && std::fabs(q.x) <= 0.001f && std::fabs(q.y) <= 0.001f &&
           std::fabs(q.z) <= 0.001f;
}

void NpPlayerDataToPhysics(const aiNetworkPlayerBlock& data, aiFlightPhysicsPlayer& player)
{
    // Only the rotation comes from the network. The matrix is rebuilt as a whole from the
    // quaternion, so its translation row is saved first and put back afterwards.
    const maVector3D translation(player.m_cameraData.m_refMatrix.m[3][0], player.m_cameraData.m_refMatrix.m[3][1],
                                 player.m_cameraData.m_refMatrix.m[3][2]);
    maMatrix4x4_FromQuaternion(&player.m_cameraData.m_refMatrix, data.m_cameraOrientation);
    player.m_cameraData.m_refMatrix.m[3][0] = translation.x;
    player.m_cameraData.m_refMatrix.m[3][1] = translation.y;
    player.m_cameraData.m_refMatrix.m[3][2] = translation.z;
    aiNetworkPlayerBlock_GiveValues(data, player);
    NpIsNaN(player.m_cameraData.m_refMatrix.m[0][0], "playerPhysics->m_cameraData.m_refMatrix.I.x");
}

// A camera matrix that fails the check leaves the block as it was, so the previous orientation and
// values stay in use.
void NpPlayerPhysicsToData(const aiFlightPhysicsPlayer& player, aiNetworkPlayerBlock& data)
{
    if (NpIsNaN(player.m_cameraData.m_refMatrix.m[0][0], "playerPhysics->m_cameraData.m_refMatrix.I.x"))
        return;
    maQuaternion_FromMatrix(&data.m_cameraOrientation, player.m_cameraData.m_refMatrix);
    aiNetworkPlayerBlock_TakeValues(player, data);
}

// Stricter than the NaN checks: an infinity fails too. Without that, an infinite position would
// pass into the distance and trajectory arithmetic and turn into NaN there.
bool NpFinite(const aiNetworkFlightState& state)
{
    return std::isfinite(state.m_position.x) && std::isfinite(state.m_position.y) && std::isfinite(state.m_position.z) &&
           std::isfinite(state.m_speed) && std::isfinite(state.m_orientation.w) && std::isfinite(state.m_orientation.x) &&
           std::isfinite(state.m_orientation.y) && std::isfinite(state.m_orientation.z) &&
           std::isfinite(state.m_rates[0]) && std::isfinite(state.m_rates[1]) && std::isfinite(state.m_rates[2]);
}
} // namespace

void aiNetworkPhysics_Init(aiNetworkPhysics& record)
{
    // The zeroed times carry meaning: NpReceived reads them as nothing received yet, and a zero
    // m_current.m_time makes the first prediction start from the received state.
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.m_targetEntity = -1;
}

void aiNetworkPhysics_ComponentInit(void* element, const aiEntityPlacement*)
{
    aiNetworkPhysics_Init(*static_cast<aiNetworkPhysics*>(element));
}

float aiNetworkPhysics_GetMeanLatency(const aiNetworkPhysics& record)
{
    return aiNetworkPhysics_GetMeanLatency(record.m_latencySamples);
}

// Holds the newest control sample for all n steps instead of walking back through the history as
// the player's replay does. It integrates a copy, so the entity's own physics is not touched; the
// result comes back through state.
void aiNetworkPhysics_ReplayAI(uint32_t n, aiNetworkPhysicsState& state, const aiFlightPhysics& physics,
                               aiNetworkControlHistory& history, const aiFlightEnvironment& environment)
{
    aiAvoidanceData ground = NpReplayGround(physics);
    aiFlightPhysics q = NpFlightCopy(physics, state.m_flightPhysics);
    aiFlightControls controls = NpReplayControls();
    NpControlsFromSample(controls, history.m_samples[history.m_lastSample % aiNetworkPhysics_SampleCount]);
    for (uint32_t i = 0; i < n; ++i)
        aiFlightPhysics_Integrate(q, &ground, controls, NpLocalStep(q), environment);
    state.m_flightPhysics = NpPhysicsToState(q);
    NpControlsIntoHistory(controls, history);
}

// Replays the last n samples in order, one integration step each, on a local player record built
// from the received state and player block. The entity's physics is only read.
void aiNetworkPhysics_ReplayPlayer(uint32_t n, aiNetworkPhysicsState& state, const aiFlightPhysics& physics,
                                   aiNetworkControlHistory& history, const aiFlightEnvironment& environment)
{
    aiAvoidanceData ground = NpReplayGround(physics);
    aiFlightPhysicsPlayer q;
    std::memset(&q, 0, sizeof(q));
    q.m_flight = NpFlightCopy(physics, state.m_flightPhysics);
    NpPlayerDataToPhysics(state.m_playerData, q);
    aiPlayerFlightControls controls;
    std::memset(&controls, 0, sizeof(controls));
    controls.m_controls = NpReplayControls();
    const uint32_t last = history.m_lastSample % aiNetworkPhysics_SampleCount;
    // With last = 149 and n = 10 the replay runs samples 140 to 149. With last = 4 and n = 8 it
    // starts at 0, reaches 4 on the fifth step and repeats it for the other three. The comparison
    // comes first because last + 1 - n would wrap around in unsigned arithmetic.
    uint32_t i = n > last + 1 ? 0 : last + 1 - n;
    for (uint32_t j = 0; j < n; ++j)
    {
        const aiNetworkControlSample& sample = history.m_samples[i];
        NpControlsFromSample(controls.m_controls, sample);
        controls.m_controls.m_warspeed = sample.m_buttonA ? 1.0f : 0.0f;
        controls.m_controls.m_spare0 = sample.m_buttonB ? 1.0f : 0.0f;
        aiFlightPhysics_IntegratePlayer(q, &ground, controls, NpLocalStep(q.m_flight), state.m_playerData.m_flagB,
                                        environment);
        // Stops at the newest sample, so a replay longer than the history keeps the last known
        // input and never reads past it.
        if (i < last)
            ++i;
    }
    state.m_flightPhysics = NpPhysicsToState(q.m_flight);
    NpControlsIntoHistory(controls.m_controls, history);
    NpPlayerPhysicsToData(q, state.m_playerData);
}

// Call it after m_target has its new position and orientation, since it copies them from there.
// The saved velocity becomes the start velocity of the next extrapolated trajectory.
void aiNetworkPhysics_StoreLastTarget(aiNetworkPhysics& record, float time, const maVector3D& velocity)
{
    record.m_lastTarget.m_position = record.m_target.m_flightPhysics.m_position;
    record.m_lastTarget.m_velocity = velocity;
    record.m_lastTarget.m_orientation = record.m_target.m_flightPhysics.m_orientation;
    record.m_lastTarget.m_time = time;
}

void aiNetworkPhysics_ExtrapolateTarget(aiNetworkPhysics& record, float stepNow)
{
    const aiNetworkFlightState& authoritative = record.m_authoritative.m_flightPhysics;
    maVector3D v;
    maVector3D::Subtract(&v, authoritative.m_position, record.m_lastTarget.m_position);
    maVector3D ahead;
    maVector3D::Scale(&ahead, record.m_target.m_time - stepNow, v);
    maVector3D::Add(&record.m_target.m_flightPhysics.m_position, authoritative.m_position, ahead);
    record.m_target.m_flightPhysics.m_orientation = authoritative.m_orientation;
    aiNetworkPhysics_PushTrajectory(record.m_trajectories, &record.m_trajectoryIndex,
                                    aiNetworkTrajectory_Build(NpTrajectoryOf(record.m_current.m_flightPhysics),
                                                              record.m_current.m_time, record.m_lastTarget.m_velocity,
                                                              NpTrajectoryOf(record.m_target.m_flightPhysics),
                                                              record.m_target.m_time, v));
    // Must come last: the subtraction and the trajectory's start velocity above both read the
    // previous m_lastTarget, which this call replaces.
    aiNetworkPhysics_StoreLastTarget(record, stepNow, v);
}

// Returns false only when the received state or the replayed result is not finite. A zero step, an
// already processed chunk or a missing base time gives true with nothing done. The replay function
// is the one part that differs between AI and player aircraft.
bool aiNetworkPhysics_DeadReckon(aiNetworkPhysics& record, aiFlightPhysics& physics, aiNetworkPhysicsReplay replay,
                                 const aiFlightEnvironment& environment)
{
    const float step = NpStep(environment);
    if (!(step > 0.0f))
        return true;
    const float stepNow = aiNetworkPhysics_Snap(NpNow(environment), step);
    if (!(record.m_authoritative.m_time > record.m_lastProcessedTime) || !(record.m_authoritative.m_baseTime > 0.0f))
        return true;
    // Marked as processed before the values are checked, so a chunk that fails is dropped once
    // instead of being tested and logged again on each run.
    record.m_lastProcessedTime = record.m_authoritative.m_time;

    aiNetworkFlightState& authoritative = record.m_authoritative.m_flightPhysics;
    authoritative.m_orientation = NpNormalised(authoritative.m_orientation);
    // A peer's value that is not a number drops this chunk: the shown state stays.
    if (NpIsNaN(authoritative.m_position.x, "physics->m_authoritative.m_flightPhysics.m_trajectory.m_position.x") ||
        !NpFinite(authoritative))
        return false;
    // An orientation of about zero length cannot give a usable camera matrix, so the identity
    // stands in for it before the block is copied into the target.
    if (NpNearlyZero(record.m_authoritative.m_playerData.m_cameraOrientation))
        record.m_authoritative.m_playerData.m_cameraOrientation = maQuaternion_Identity;

    // The aircraft was moved locally, so the shown state restarts from where the physics now is.
    // The old trajectories go because they lead from the place it was moved away from. Clearing
    // the flag also lets aiNetworkPhysics_ApplyPlayer return to blending.
    if ((physics.m_common.m_stateFlags & aiPhysicsStateFlag_Reposition) != 0)
    {
        physics.m_common.m_stateFlags = uint16_t(physics.m_common.m_stateFlags & ~aiPhysicsStateFlag_Reposition);
        NpSetTrajectory(record.m_current.m_flightPhysics, physics.m_common.m_trajectory);
        record.m_current.m_time = stepNow;
        aiNetworkPhysics_ClearTrajectories(record.m_trajectories);
    }
    record.m_target = record.m_authoritative;
    // True for the first state after initialisation. Taking the whole authoritative state makes
    // the distance below zero, so the aircraft appears at the received place and does not slide in
    // from the origin.
    if (record.m_current.m_time <= 0.0f)
        record.m_current = record.m_authoritative;

    maVector3D difference;
    maVector3D::Subtract(&difference, authoritative.m_position, record.m_current.m_flightPhysics.m_position);
    // Kept squared, which avoids a square root; aiNetworkPhysics_ShouldSnap is given this squared
    // distance.
    const float d2 = maVector3D::Dot(difference, difference);
    if (aiNetworkPhysics_ShouldSnap(d2, record.m_authoritative.m_baseTime, record.m_authoritative.m_time))
    {
        record.m_current = record.m_authoritative;
        aiNetworkPhysics_ClearTrajectories(record.m_trajectories);
    }

    const uint32_t n = aiNetworkPhysics_PredictionSteps(record.m_controls.m_lastSample % aiNetworkPhysics_SampleCount,
                                                        step, stepNow, record.m_authoritative.m_time,
                                                        aiNetworkPhysics_GetMeanLatency(record));
    // The state belongs to m_baseTime, the start of the history, so n steps carry it to base +
    // step * n. With a base of 12.0 s, a step of 0.05 s and n = 30, the target lies at 13.5 s.
    record.m_target.m_time = record.m_authoritative.m_baseTime + step * float(n);
    // A state-only chunk is extrapolated from positions, with no replay of controls.
    if (record.m_mode == 1)
    {
        aiNetworkPhysics_ExtrapolateTarget(record, stepNow);
        return true;
    }
    const aiNetworkPhysicsState before = record.m_target;
    replay(n, record.m_target, physics, record.m_controls, environment);
    if (!NpFinite(record.m_target.m_flightPhysics))
    {
        // The replay of a peer's controls gave no numbers: keep the last prediction.
        record.m_target = before;
        return false;
    }
    // Starts at the state on screen, not at the received one, so the correction is spread over the
    // time up to the target and does not show as a jump.
    aiNetworkPhysics_PushTrajectory(record.m_trajectories, &record.m_trajectoryIndex,
                                    aiNetworkTrajectory_BuildBetween(NpTrajectoryOf(record.m_current.m_flightPhysics),
                                                                     record.m_current.m_time,
                                                                     NpTrajectoryOf(record.m_target.m_flightPhysics),
                                                                     record.m_target.m_time));
    aiNetworkPhysics_StoreLastTarget(record, stepNow, NpTrajectoryOf(record.m_target.m_flightPhysics).GetVelocity());
    return true;
}

// Moves the shown state to the blend time g. The time advances even when there is no trajectory to
// blend. Once g reaches the target's time the whole target is copied, which also brings over the
// rates and the player data that blending leaves out.
void aiNetworkPhysics_AdvanceBlend(aiNetworkPhysics& record, const aiFlightEnvironment& environment)
{
    const float step = NpStep(environment);
    const float g = aiNetworkPhysics_BlendTime(record.m_current.m_time, step, NpNow(environment));
    aiPhysicsState blended;
    if (aiNetworkPhysics_Blend(record.m_trajectories, record.m_trajectoryIndex, g, &blended))
        NpSetTrajectory(record.m_current.m_flightPhysics, blended);
    record.m_current.m_time = g;
    if (g >= record.m_target.m_time)
        record.m_current = record.m_target;
}

namespace
{
// The apply both kinds share past their own first steps; false when nothing was received.
bool NpReceived(const aiNetworkPhysics& record)
{
    // The base time is set only by a chunk with a full history or a state-only one, so control
    // samples that arrive before any state do not count as received.
    return record.m_authoritative.m_time > 0.0f && record.m_authoritative.m_baseTime > 0.0f;
}

void NpShown(const aiNetworkPhysics& record, aiFlightPhysics& physics)
{
    if (NpStateHasNaN(record.m_current.m_flightPhysics, "physics->m_common.m_trajectory.m_position.x",
                    "physics->m_common.m_trajectory.m_orientation.a", "physics->m_common.m_trajectory.m_speed",
                    "physics->m_pitchRate"))
        return;
    NpStateToPhysics(record.m_current.m_flightPhysics, physics);
}
} // namespace

void aiNetworkPhysics_ApplyAI(aiNetworkPhysics& record, aiFlightPhysics& physics, const aiFlightEnvironment& environment)
{
    if (!NpReceived(record))
        return;
    const float stepNow = aiNetworkPhysics_Snap(NpNow(environment), NpStep(environment));
    if (record.m_mode == 1 || record.m_target.m_time > stepNow)
        aiNetworkPhysics_AdvanceBlend(record, environment);
    else
    {
        if (record.m_target.m_time > record.m_current.m_time)
            record.m_current = record.m_target;
        else
            aiNetworkPhysics_ReplayAI(1, record.m_current, physics, record.m_controls, environment);
        record.m_current.m_time = stepNow;
    }
    NpShown(record, physics);
}

// Follows the same three ways as the AI version but does not look at m_mode, and it steps aside
// while a local reposition is pending.
void aiNetworkPhysics_ApplyPlayer(aiNetworkPhysics& record, aiFlightPhysicsPlayer& player,
                                  const aiFlightEnvironment& environment)
{
    aiFlightPhysics& physics = player.m_flight;
    if (!NpReceived(record))
        return;
    if ((physics.m_common.m_stateFlags & aiPhysicsStateFlag_Reposition) != 0)
    {
        // Moved by a collision here: straight on along the nose until the next prediction.
        aiPhysicsState& trajectory = physics.m_common.m_trajectory;
        maVector3D travel;
        maVector3D::Scale(&travel, NpLocalStep(physics), trajectory.GetVelocity());
        maVector3D::Add(&trajectory.m_position, trajectory.m_position, travel);
        // m_current is not updated here. The next aiNetworkPhysics_DeadReckon with a new chunk
        // takes this moved trajectory from the physics and clears the flag.
        return;
    }
    const float stepNow = aiNetworkPhysics_Snap(NpNow(environment), NpStep(environment));
    if (record.m_target.m_time > stepNow)
        aiNetworkPhysics_AdvanceBlend(record, environment);
    else
    {
        if (record.m_target.m_time > record.m_current.m_time)
            record.m_current = record.m_target;
        else
            aiNetworkPhysics_ReplayPlayer(1, record.m_current, physics, record.m_controls, environment);
        record.m_current.m_time = stepNow;
    }
    NpShown(record, physics);
}

void aiNetworkPhysics_DeadReckonAIJob(void* networkPhysics, void* physics)
{
    if (networkPhysics == nullptr || physics == nullptr)
        return;
    aiNetworkPhysics_DeadReckon(*static_cast<aiNetworkPhysics*>(networkPhysics), *static_cast<aiFlightPhysics*>(physics),
                                aiNetworkPhysics_ReplayAI, aiFlightEnvironment_Published());
}

// The plain flight physics is enough for a player too, since aiNetworkPhysics_ReplayPlayer builds
// its player record from the received block.
void aiNetworkPhysics_DeadReckonPlayerJob(void* networkPhysics, void* physics)
{
    if (networkPhysics == nullptr || physics == nullptr)
        return;
    aiNetworkPhysics_DeadReckon(*static_cast<aiNetworkPhysics*>(networkPhysics), *static_cast<aiFlightPhysics*>(physics),
                                aiNetworkPhysics_ReplayPlayer, aiFlightEnvironment_Published());
}

void aiNetworkPhysics_RegisterJobs()
{
    // The prediction's "now" is the network clock, published with the frame's constants.
    coTimeManager_SetNetworkTimeSource(&ngTimeManager::GetNetworkTime);
    // The component order is the argument order of the job functions: network physics first,
    // flight physics second. Both arrive as void pointers, so the compiler would not notice a
    // swap.
    const auto signature = [](dfFunction callback) {
        aiCallbackSignature result = {};
        result.callback = callback;
        result.streamCount = 2;
        result.components[0] = aiEntityComponentType_NetworkPhysics;
        result.layouts[0] = aiComponentDataClass_Register("aiNetworkPhysics");
        result.components[1] = aiEntityComponentType_Physics;
        result.layouts[1] = aiComponentDataClass_Register("aiFlightPhysics");
        return result;
    };
    aiExecuteTable_SetCallback(k_networkEntryPlayer,
                               signature(reinterpret_cast<dfFunction>(&aiNetworkPhysics_DeadReckonPlayerJob)));
    const aiCallbackSignature ai = signature(reinterpret_cast<dfFunction>(&aiNetworkPhysics_DeadReckonAIJob));
    aiExecuteTable_SetCallback(k_networkEntryComplex, ai);
    aiExecuteTable_SetCallback(k_networkEntrySimple, ai);
}

void aiNetworkPhysics_ApplyToNetworkPhysics(aiPhysicsNetworkObject& object, aiEntity* entity,
                                            aiNetworkPhysics& record, float gameStep, bool isPlayerAircraft)
{
    // Falls back to gameStep when the constants are not set up or hold a zero step, because
    // snapping needs a step above zero.
    const float step = dfConstants_IsInitialised() ? dfConstants_GetFloat(coTimeConstant_ScaledTimeStep) : gameStep;
    const float snapStep = step > 0.0f ? step : gameStep;
    const float chunkTime = snapStep > 0.0f ? aiNetworkPhysics_Snap(object.m_sendTime, snapStep) : object.m_sendTime;
    // m_lastProcessedTime moves only when the prediction runs, so the same chunk may be copied
    // again until then. After that, calls without a newer chunk skip this block.
    if (chunkTime > record.m_lastProcessedTime)
    {
        const aiNetworkFlightState& state = object.m_state;
        // The origin is the default position of a state, so it is read as no state having arrived.
        // The return leaves the record and the fire requests untouched.
        if (state.m_position.x == 0.0f && state.m_position.y == 0.0f && state.m_position.z == 0.0f)
            return;
        record.m_authoritative.m_time = chunkTime;
        record.m_mode = object.m_stateOnly ? 1 : 0;
        record.m_targetEntity = object.m_targetEntity;
        // The history begins one step per sample before the send time. A chunk sent at 20.0 s with
        // a step of 0.05 s and m_lastSample = 39 holds 40 samples, or 2 s, so its base is 18.0 s.
        // A partial chunk brings no new state and keeps the earlier base.
        if (object.m_firstSample == 0 || object.m_stateOnly)
            record.m_authoritative.m_baseTime =
                aiNetworkPhysics_Snap(chunkTime - gameStep * float(object.m_lastSample + 1), snapStep);
        record.m_authoritative.m_flightPhysics = state;
        for (uint32_t i = 0; i < aiNetworkPhysics_SampleCount; ++i)
            record.m_controls.m_samples[i] = object.m_samples[i];
        // Clamped to 149 so that the newest index stays inside the sample array.
        record.m_controls.m_lastSample = std::min(object.m_lastSample, aiNetworkPhysics_SampleCount - 1);
        record.m_authoritative.m_playerData = object.m_player;
        record.m_authoritative.m_isPlayer = isPlayerAircraft ? 1 : 0;
        // The owner's secondary weapon, set here on the main thread rather than by the replay
        // inside the jobs: the fire request below reads it.
        if (isPlayerAircraft && object.m_hasPlayerBlock)
            if (auto* aircraft = dynamic_cast<aiAircraftEntity*>(entity))
                aircraft->m_selectedWeaponGroup =
                    std::clamp(object.m_player.m_secondaryWeapon, 0, aiNetworkPhysics_SecondaryWeaponBound - 1);
        // Adds each receipt interval to the ring once, even if the same chunk is copied several
        // times before it is predicted. A repeated interval would weigh too much in the mean
        // latency.
        if (!object.m_intervalTaken)
        {
            record.m_latencySamples[record.m_latencyIndex % aiNetworkPhysics_LatencySampleCount] =
                object.m_receiveInterval;
            record.m_latencyIndex = uint8_t((record.m_latencyIndex + 1) % aiNetworkPhysics_LatencySampleCount);
            object.m_intervalTaken = true;
        }
    }
    // The owner's fire requests: set here, never cleared.
    if (object.m_sendTime > 0.0f && isPlayerAircraft && entity != nullptr && entity->type == aiEntityType_PlayerAircraft)
        if (auto* controls = static_cast<aiFlightControls*>(aiEntity_GetControlsData(*entity)))
        {
            if (object.m_fire1 && entity->GetPrimaryWeaponGroup() != nullptr)
                controls->controlFlags |= k_playerControlFire;
            if (object.m_fire2 && entity->GetSelectedWeaponGroup() != nullptr)
                controls->controlFlags |= k_playerControlFireSecondary;
        }
}

// Two receipts at 12.3 and 12.5 give an interval of 0.2. The first has no predecessor, so an
// estimated earlier time takes its place. Clearing m_intervalTaken offers the new interval to the
// record; if two chunks arrive before it is taken, only the later interval counts.
void aiNetworkPhysics_RecordReceipt(aiPhysicsNetworkObject& object, float now, uint32_t hops,
                                    float roundTripMilliseconds)
{
    if (object.m_lastReceiptTime == 0.0f)
        object.m_lastReceiptTime = aiNetworkPhysics_FirstReceiptTime(now, hops, roundTripMilliseconds);
    object.m_intervalTaken = false;
    object.m_receiveInterval = now - object.m_lastReceiptTime;
    object.m_lastReceiptTime = now;
}

// Finds the connection behind a player's entity to learn how far its chunks travel. If any link in
// that chain is absent it returns early and the object keeps its previous timing.
void aiNetworkPhysics_TakeReceiptTiming(aiPhysicsNetworkObject& object, int32_t entityId)
{
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    ngPeerList* peers = ngPeerList::GetInstance();
    if (controller == nullptr || players == nullptr || peers == nullptr)
        return;
    const uint8_t slot = controller->FindNetPlayerByEntity(entityId);
    if (slot >= 16)
        return;
    const ngPlayer* player = players->GetPlayer(slot);
    ngPeerNode* node = player != nullptr ? peers->GetNode(player->m_peerNodeId) : nullptr;
    if (node == nullptr || node->m_route == nullptr)
        return;
    // A node other than 0 that is reached over the host's connection is relayed by the host, so
    // its chunks make two hops; otherwise the path is direct and counts as one.
    const uint32_t hops = node->m_route == peers->GetHostConnection() && node->m_id != 0 ? 2 : 1;
    const RudpPeer* link = node->m_route->GetLink().GetTransportPeer();
    aiNetworkPhysics_RecordReceipt(object, ngTimeManager::GetNetworkTime(), hops,
                                   link != nullptr ? float(link->roundTripTime) : 0.0f);
}
