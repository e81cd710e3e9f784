/*
 * Flies the player's scripted manoeuvres and starts them from their buttons. An Init function
 * stores the starting orientation; the matching Step function is then called repeatedly with a
 * fresh aiManoeuvreFlight, writes the controls and returns 0 until Finish returns 1. The state's
 * phase carries progress between calls, with target holding a bank angle and axis a saved nose
 * direction. Steering looks ahead by the angle still covered while a rotation brakes, so that it
 * stops on the goal. Angles are in radians.
 */
#include "AI/Player/AI_PlayerManoeuvres.h"

#include <algorithm>
#include <cmath>

#include "AI/Flight/AI_ControlAngles.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Flight/AI_FlightModel.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/Player/AI_PlayerInput.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Maths/MA_Scalar.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
constexpr float kPlayerManoeuvresTwoPi = 2.0f * maPi;

float Bank(const maQuaternion& orientation)
{
    return aiManoeuvre_Wrap(aiControl_BankAngle(orientation));
}

// Angle between the saved nose axis and the present one.
float Turned(const maVector3D& saved, const maQuaternion& orientation)
{
    // Unsigned, 0 to pi, so it cannot tell which way the nose went. The clamp matters because
    // rounding can push the dot product just past 1, where acos gives NaN.
    const maVector3D nose = aiManoeuvre_NoseAxis(orientation);
    return std::acos(std::clamp(maVector3D::Dot(saved, nose), -1.0f, 1.0f));
}

// Aileron towards the bank target; true once it and the roll rate are both exactly 0.
bool SettleBank(float target, const aiManoeuvreFlight& flight, aiFlightControls& controls)
{
    // Comparing with exactly 0 works because aiManoeuvre_Shape returns a true 0 inside its dead
    // zone. The rate is tested too, so a phase cannot end while the aircraft is still rolling
    // through the target.
    const float aileron = aiManoeuvre_Shape(aiManoeuvre_Wrap(target - aiManoeuvre_ProjectedBank(flight)));
    aiManoeuvre_SetAileron(controls, aileron);
    return aileron == 0.0f && flight.rollRate == 0.0f;
}

// Elevator towards a turn of the nose; true once it and the pitch rate are both exactly 0.
bool SettlePitch(float error, const aiManoeuvreFlight& flight, aiFlightControls& controls)
{
    // Callers pass the turn made plus the stopping angle minus the goal, so the error is negative
    // while the nose still has to go. With 1.0 turned, 0.2 to stop and a goal of pi/2, it is -0.37
    // and the elevator about -0.53.
    const float elevator = aiManoeuvre_Shape(error);
    aiManoeuvre_SetElevator(controls, elevator);
    return elevator == 0.0f && flight.pitchRate == 0.0f;
}

int32_t Finish(aiFlightControls& controls)
{
    // The shared ending: the flags go into controlFlags2, whereas the starting phases set theirs
    // in controlFlags.
    controls.controlFlags2 |= aiManoeuvreFlag_Both;
    return 1;
}
} // namespace

aiManoeuvreFlight aiManoeuvreFlight_Of(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row)
{
    aiManoeuvreFlight flight;
    flight.orientation = physics.m_common.m_trajectory.m_orientation;
    flight.rollRate = physics.m_rollRate;
    flight.pitchRate = physics.m_pitchRate;
    flight.rollDeceleration = row.RollDeceleration;
    flight.pitchDeceleration = row.PitchDeceleration;
    return flight;
}

aiManoeuvreFlight aiManoeuvreFlight_Published(const aiFlightPhysics& physics)
{
    // Before the constants are initialised there is no published row to read, so the default row
    // supplies the decelerations.
    if (!dfConstants_IsInitialised())
        return aiManoeuvreFlight_Of(physics, aiFlightPhysicsRow_Default());
    const aiFlightEnvironment environment = aiFlightEnvironment_Published();
    return aiManoeuvreFlight_Of(physics, environment.Row(physics.m_common.m_propertiesIndex));
}

void aiPlayerManoeuvre_ResetIntegration(aiFlightPhysicsPlayer& physics)
{
    const aiPhysicsState& state = physics.m_flight.m_common.m_trajectory;
    aiPlayerCameraData& camera = physics.m_cameraData;
    // Both camera frames are set to the aircraft's present pose and the camera's roll rate to 0,
    // so no earlier frame carries over.
    maMatrix4x4_FromQuaternionAndPosition(&camera.m_refMatrix, state.m_orientation, state.m_position);
    camera.m_currentFrame = camera.m_refMatrix;
    physics.m_cameraRollRate = 0.0f;
}

float aiManoeuvre_Wrap(float angle)
{
    // Infinity would never leave the loops below, because subtracting a turn does not change it;
    // NaN is caught here as well.
    if (!std::isfinite(angle))
        return 0.0f;
    // Brings the angle into -pi..pi, the short way round: 1.75 pi becomes -0.25 pi. Both ends are
    // kept as they are.
    while (angle > maPi)
        angle -= kPlayerManoeuvresTwoPi;
    while (angle < -maPi)
        angle += kPlayerManoeuvresTwoPi;
    return angle;
}

float aiManoeuvre_Shape(float error)
{
    if (error > 1.0f)
        return 1.0f;
    if (error < -1.0f)
        return -1.0f;
    // Errors under 0.05 give 0; above that the output starts at 0.2875 and rises to 1 at an error
    // of 1, so 0.5 gives 0.625. No output lies between 0 and 0.2875, which the Immelmann step
    // relies on.
    const float magnitude = std::fabs(error);
    if (magnitude < 0.05f)
        return 0.0f;
    const float shaped = 0.75f * magnitude + 0.25f;
    return error < 0.0f ? -shaped : shaped;
}

maVector3D aiManoeuvre_NoseAxis(const maQuaternion& q)
{
    // The quaternion's rotation applied to the z axis; the identity gives (0, 0, 1). The result
    // has unit length only if the quaternion has.
    return maVector3D(2.0f * (q.x * q.z + q.y * q.w), 2.0f * (q.y * q.z - q.x * q.w),
                      q.w * q.w + q.z * q.z - q.x * q.x - q.y * q.y);
}

float aiManoeuvre_StopRoll(const aiManoeuvreFlight& flight)
{
    // Angle covered while braking to rest, rate squared over twice the deceleration: rate 2 and
    // deceleration 4 give 0.5. A deceleration of 0 or less gives 0 and avoids the division.
    return flight.rollDeceleration > 0.0f ? flight.rollRate * flight.rollRate / (2.0f * flight.rollDeceleration) : 0.0f;
}

float aiManoeuvre_StopPitch(const aiManoeuvreFlight& flight)
{
    return flight.pitchDeceleration > 0.0f ? flight.pitchRate * flight.pitchRate / (2.0f * flight.pitchDeceleration)
                                           : 0.0f;
}

float aiManoeuvre_ProjectedBank(const aiManoeuvreFlight& flight)
{
    // The stopping angle has no sign, so it takes that of the roll rate. The result is the bank at
    // which the roll would come to rest if braked now.
    const float sign = flight.rollRate >= 0.0f ? 1.0f : -1.0f;
    return aiManoeuvre_Wrap(Bank(flight.orientation) + sign * aiManoeuvre_StopRoll(flight));
}

void aiManoeuvre_SetAileron(aiFlightControls& controls, float value)
{
    // The aileron lives in the yaw field with its sign reversed. Code here should use these
    // setters and getters in pairs, so that the reversal cancels out.
    controls.yaw = -value;
}

void aiManoeuvre_SetElevator(aiFlightControls& controls, float value)
{
    controls.pitch = value;
}

void aiManoeuvre_SetRudder(aiFlightControls& controls, float value)
{
    // The rudder is stored in the roll field, also reversed.
    controls.roll = -value;
}

float aiManoeuvre_GetAileron(const aiFlightControls& controls)
{
    return -controls.yaw;
}

float aiManoeuvre_GetElevator(const aiFlightControls& controls)
{
    return controls.pitch;
}

float aiManoeuvre_GetRudder(const aiFlightControls& controls)
{
    return -controls.roll;
}

void aiPlayerManoeuvre_InitBreak(aiPlayerBreakState& state, const maQuaternion& orientation, int32_t direction)
{
    // Replacing the whole state drops the phase, target and axis of an earlier run. Direction 0
    // means left and any other value right.
    state = aiPlayerBreakState();
    state.orientation = orientation;
    state.direction = direction;
}

void aiPlayerManoeuvre_InitRoll(aiPlayerRollState& state, const maQuaternion& orientation, int32_t direction)
{
    state = aiPlayerRollState();
    state.orientation = orientation;
    state.direction = direction;
}

void aiPlayerManoeuvre_InitLoop(aiPlayerLoopState& state, const maQuaternion& orientation)
{
    // The Immelmann and the split S share this state type, so this prepares either one.
    state = aiPlayerLoopState();
    state.orientation = orientation;
}

int32_t aiPlayerManoeuvre_StepBreak(aiPlayerBreakState& state, const aiManoeuvreFlight& flight,
                                    aiFlightControls& controls)
{
    const bool left = state.direction == 0;
    switch (state.phase)
    {
    case 0:
        // Three quarters of pi from the starting bank, with left positive. A right break begun at
        // -0.5 pi aims for -1.25 pi, which wraps to 0.75 pi.
        state.target = aiManoeuvre_Wrap(Bank(state.orientation) + (left ? 0.75f : -0.75f) * maPi);
        controls.controlFlags |= left ? aiManoeuvreFlag_Left : aiManoeuvreFlag_Right;
        state.phase = 1;
        return 0;
    case 1:
        if (SettleBank(state.target, flight, controls))
        {
            // Saved only once the roll has settled, so that the next phase measures the pull
            // alone.
            state.axis = aiManoeuvre_NoseAxis(flight.orientation);
            state.phase = 2;
        }
        return 0;
    case 2:
        // Pulls until the nose has turned a quarter circle, counting the angle it will still cover
        // while stopping.
        if (SettlePitch(aiManoeuvre_StopPitch(flight) + Turned(state.axis, flight.orientation) - maHalfPi, flight,
                        controls))
        {
            // target was overwritten by the first roll, so the starting bank is worked out again
            // from the stored orientation.
            state.target = Bank(state.orientation);
            state.phase = 3;
        }
        return 0;
    default:
        return SettleBank(state.target, flight, controls) ? Finish(controls) : 0;
    }
}

int32_t aiPlayerManoeuvre_StepRoll(aiPlayerRollState& state, const aiManoeuvreFlight& flight,
                                   aiFlightControls& controls, float timeStep)
{
    state.elapsed += timeStep;
    // Ends the roll whatever its phase, so one that never settles cannot go on forever. No
    // steering is written in this call.
    if (state.elapsed > aiPlayerManoeuvre_RollTimeLimit)
        return Finish(controls);
    const bool left = state.direction == 0;
    const float turn = left ? 1.0f : -1.0f;
    float aileron = turn;
    if (state.phase == 0)
    {
        // The full turn is split into quarters because a wrapped error cannot show more than half
        // a turn. Going left from level, the targets are 90, 180 and 270 degrees, then 0 again.
        state.target = aiManoeuvre_Wrap(Bank(state.orientation) + turn * maHalfPi);
        controls.controlFlags |= aiManoeuvreFlag_Both;
        state.phase = 1;
    }
    else if (state.phase <= 3)
    {
        const float error = aiManoeuvre_Wrap(state.target - aiManoeuvre_ProjectedBank(flight));
        // Past the target: on to the next quarter turn.
        if (error != 0.0f && (left ? error <= 0.0f : error >= 0.0f))
        {
            state.target = aiManoeuvre_Wrap(state.target + turn * maHalfPi);
            ++state.phase;
        }
    }
    else
    {
        // The fourth target is the starting bank, and only here does the roll slow down and
        // settle.
        aileron = aiManoeuvre_Shape(aiManoeuvre_Wrap(state.target - aiManoeuvre_ProjectedBank(flight)));
        if (aileron == 0.0f && flight.rollRate == 0.0f)
            return Finish(controls);
    }
    // The rudder gets the full value and the aileron a third: a full left roll writes -1 to the
    // roll field and -1/3 to the yaw field.
    aiManoeuvre_SetRudder(controls, aileron);
    aiManoeuvre_SetAileron(controls, aileron / 3.0f);
    return 0;
}

int32_t aiPlayerManoeuvre_StepImmelmann(aiPlayerLoopState& state, const aiManoeuvreFlight& flight,
                                        aiFlightControls& controls)
{
    switch (state.phase)
    {
    case 0:
        controls.controlFlags |= aiManoeuvreFlag_Both;
        state.axis = aiManoeuvre_NoseAxis(flight.orientation);
        state.phase = 1;
        return 0;
    case 1:
        // Pulls through 135 degrees, leaving the nose 45 degrees short of the half loop; the last
        // phase makes up the rest after rolling back.
        if (SettlePitch(aiManoeuvre_StopPitch(flight) + Turned(state.axis, flight.orientation) - 0.75f * maPi, flight,
                        controls))
        {
            state.target = Bank(state.orientation);
            state.axis = aiManoeuvre_NoseAxis(flight.orientation);
            state.phase = 2;
        }
        return 0;
    default:
    {
        const float aileron = aiManoeuvre_Shape(aiManoeuvre_Wrap(state.target - aiManoeuvre_ProjectedBank(flight)));
        aiManoeuvre_SetAileron(controls, aileron);
        // Given the gap in aiManoeuvre_Shape, this holds only when the aileron is exactly 0, so
        // the nose is moved only while the bank is on target.
        if (std::fabs(aileron) < 0.25f)
        {
            // Now the elevator is positive, opposite to the pull, to bring the nose through the
            // last 45 degrees. A positive pitch rate already heads there, so its stopping angle is
            // subtracted; a negative one is added. At rest with nothing turned, the error of 0.785
            // gives an elevator of about 0.84.
            const float s = flight.pitchRate >= 0.0f ? -1.0f : 1.0f;
            aiManoeuvre_SetElevator(controls, aiManoeuvre_Shape(s * aiManoeuvre_StopPitch(flight) + 0.25f * maPi -
                                                                Turned(state.axis, flight.orientation)));
        }
        // An aileron of 0 means the branch above ran, so the elevator read back is the one set in
        // this step.
        const bool still = aileron == 0.0f && flight.rollRate == 0.0f && aiManoeuvre_GetElevator(controls) == 0.0f &&
                           flight.pitchRate == 0.0f;
        return still ? Finish(controls) : 0;
    }
    }
}

int32_t aiPlayerManoeuvre_StepSplitS(aiPlayerLoopState& state, const aiManoeuvreFlight& flight,
                                     aiFlightControls& controls)
{
    switch (state.phase)
    {
    case 0:
        // Half a turn from the starting bank, which puts a level aircraft on its back before the
        // pull.
        state.target = aiManoeuvre_Wrap(Bank(state.orientation) + maPi);
        controls.controlFlags |= aiManoeuvreFlag_Both;
        state.phase = 1;
        return 0;
    case 1:
        if (SettleBank(state.target, flight, controls))
        {
            state.axis = aiManoeuvre_NoseAxis(flight.orientation);
            state.phase = 2;
        }
        return 0;
    case 2:
        // The half loop is pulled in two quarters, because the measured turn peaks at pi and could
        // not show an overshoot of a half circle. The first quarter needs no braking, so the
        // elevator stays at full.
        aiManoeuvre_SetElevator(controls, -1.0f);
        if (aiManoeuvre_Wrap(Turned(state.axis, flight.orientation) - maHalfPi) > 0.0f)
        {
            // The second quarter is measured from the nose direction reached here.
            state.axis = aiManoeuvre_NoseAxis(flight.orientation);
            state.phase = 3;
        }
        return 0;
    default:
        return SettlePitch(aiManoeuvre_StopPitch(flight) + Turned(state.axis, flight.orientation) - maHalfPi, flight,
                           controls)
                   ? Finish(controls)
                   : 0;
    }
}

// ---------------------------------------------------------------------------
// The manoeuvre buttons

namespace
{
bool StartFromButton(aiPlayerInput& input, int32_t type, int32_t kind, const ctlInputData& data)
{
    aiPlayerInput::Control& control = input.m_controls[type];
    // While one of these conditions holds, releases are ignored too, so holdTime keeps its value.
    if (control.state == aiPlayerControl_Disabled || gfxCamera_IsSlewCameraActive() || input.IsViewLocked())
        return false;
    // A positive change is a press and a negative one a release; 0 does nothing. holdTime restarts
    // at 0 even if the aircraft cannot start a manoeuvre, and -1 marks the button as up. Only an
    // actual start returns true.
    if (data.change > 0.0f)
    {
        control.holdTime = 0.0f;
        aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
        if (player != nullptr && player->CanStartManoeuvre())
        {
            player->StartManoeuvre(kind);
            return true;
        }
    }
    else if (data.change < 0.0f)
        control.holdTime = -1.0f;
    return false;
}
} // namespace

bool aiPlayerInput::OnManoeuvreBreakLeft(const ctlInputData& data)
{
    // The first constant selects the control's slot in m_controls and the second the manoeuvre to
    // start, so the two have to be kept matching in each handler.
    return StartFromButton(*this, PlayerInputType_ManoeuvreBreakLeft, aiPlayerManoeuvre_BreakLeft, data);
}

bool aiPlayerInput::OnManoeuvreBreakRight(const ctlInputData& data)
{
    return StartFromButton(*this, PlayerInputType_ManoeuvreBreakRight, aiPlayerManoeuvre_BreakRight, data);
}

bool aiPlayerInput::OnManoeuvreRollLeft(const ctlInputData& data)
{
    return StartFromButton(*this, PlayerInputType_ManoeuvreRollLeft, aiPlayerManoeuvre_RollLeft, data);
}

bool aiPlayerInput::OnManoeuvreRollRight(const ctlInputData& data)
{
    return StartFromButton(*this, PlayerInputType_ManoeuvreRollRight, aiPlayerManoeuvre_RollRight, data);
}

bool aiPlayerInput::OnManoeuvreImmelmann(const ctlInputData& data)
{
    return StartFromButton(*this, PlayerInputType_ManoeuvreImmelmann, aiPlayerManoeuvre_Immelmann, data);
}

bool aiPlayerInput::OnManoeuvreSplitS(const ctlInputData& data)
{
    return StartFromButton(*this, PlayerInputType_ManoeuvreSplitS, aiPlayerManoeuvre_SplitS, data);
}
