/*
 * Advances the player's aircraft by one time step, and sets up the record that the step works on.
 * A step copies the old orientation, position and speed, turns the sticks into pitch, yaw and roll
 * rates under one of two control schemes, and composes the new orientation from them. Movement
 * still uses the old heading and speed, so a turn shows in the path one step later. The timers,
 * heat and rates in the player record carry over between steps, as does the camera matrix, which
 * the assisted scheme reads back as its steering reference. A record must therefore be reset
 * before its first step, the flight part ahead of the player part.
 */
#include "AI/Player/AI_PlayerFlightModel.h"

#include <cmath>
#include <cstring>

#include "AI/Flight/AI_ControlAngles.h"
#include "AI/Player/AI_PlayerControlData.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Scalar.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
// Compared with a strict greater-than on the absolute value, so a stick at exactly 0.15 still
// counts as centred.
constexpr float kStickDeadZone = 0.15f;
// Used as a divisor in UpdateBuffet, so neither base may be zero.
const float k_buffetBase[2] = {aiPlayerBuffet_Base0, aiPlayerBuffet_Base1};

maQuaternion Conjugate(const maQuaternion& q)
{
    // This is the inverse for a unit quaternion only, which is why the camera frame and the turned
    // orientation are normalised before they come here.
    return maQuaternion(q.w, -q.x, -q.y, -q.z);
}

maQuaternion Product(const maQuaternion& a, const maQuaternion& b)
{
    maQuaternion r;
    return *maQuaternion_Multiply(&r, a, b);
}

// (cos a, sin a x axis): a turn by 2a about the axis.
maQuaternion HalfAngleTurn(const maVector3D& axis, float a)
{
    const float s = std::sin(a);
    return maQuaternion(std::cos(a), s * axis.x, s * axis.y, s * axis.z);
}

float Sign(float x)
{
    return x < 0.0f ? -1.0f : (x > 0.0f ? 1.0f : 0.0f);
}

// Wrapped into (-pi, pi].
float WrapHalfOpen(float angle)
{
    // Moving -pi to +pi gives a half turn one fixed sign, so the roll direction chosen from it
    // does not depend on which end of the range the wrap returned.
    const float wrapped = maWrapAngle(angle);
    return wrapped <= -maPi ? wrapped + kTwoPi : wrapped;
}

// Distance a rate coasts to rest under the deceleration; a rate that cannot slow never stops.
float CoastDistance(float rate, float deceleration)
{
    // Tested before the deceleration, so a rate already at rest has distance 0 even when the
    // deceleration is 0. Otherwise the distance is v^2 / 2a: a rate of 2 under a deceleration of 4
    // needs 0.5 to stop.
    if (rate == 0.0f)
        return 0.0f;
    return deceleration > 0.0f ? rate * rate / (2.0f * deceleration) : maFloatMax;
}

float Drain(float timer, float dt)
{
    // Stops at exactly 0, and a timer at or below 0 is returned unchanged.
    return timer > 0.0f ? maMax(timer - dt, 0.0f) : timer;
}

float PlayerFlightModelCube(float x)
{
    return x * x * x;
}

// The nose's angle below (or above) the horizon in degrees.
float NoseAngleFromHorizon(const maVector3D& nose)
{
    // The result carries no sign, so callers must test nose.y to tell a dive from a climb. A
    // vertical nose has no horizontal direction and is given 90 degrees directly. The clamp keeps
    // a dot product rounded just past 1 from turning acos into NaN.
    maVector3D horizontal;
    maVector3D::HorizontalDirection(&horizontal, nose, maVector3D(0.0f, 0.0f, 0.0f));
    if (maVector3D::LengthSquared(horizontal) == 0.0f)
        return 90.0f;
    return maRadiansToDegrees(std::acos(maClamp(maVector3D::Dot(nose, horizontal), -1.0f, 1.0f)));
}

void UpdateBuffet(aiFlightPhysicsPlayer& physics, float dt, bool onGround)
{
    for (int32_t i = 0; i < 2; ++i)
    {
        // On the ground the output is silenced but phase and period are kept, so the wave resumes
        // where it stopped.
        if (onGround)
        {
            physics.m_buffet[i] = 0.0f;
            continue;
        }
        // A new period and amplitude are drawn once per full cycle, where the sine is near zero,
        // so the change causes little jump. Subtracting 2pi rather than zeroing keeps the
        // overshoot. The reset leaves the phase at 2pi, which makes the first airborne step draw.
        if (physics.m_buffetPhase[i] >= kTwoPi)
        {
            utlRandom* generator = utlRandom_GetCurrent();
            physics.m_buffetPhase[i] -= kTwoPi;
            // Dividing by the period makes slower waves weaker. With base 0.04 the amplitude runs
            // from 0.9 * 0.04 / 1.2 = 0.03 to 1.1 * 0.04 / 0.8 = 0.055.
            physics.m_buffetPeriod[i] = utlRandomRange(generator, 0.8f, 1.2f);
            physics.m_buffetAmplitude[i] =
                utlRandomRange(generator, 0.9f, 1.1f) * k_buffetBase[i] / physics.m_buffetPeriod[i];
        }
        // Guards the division by the period below.
        if (physics.m_buffetPeriod[i] == 0.0f)
        {
            physics.m_buffet[i] = 0.0f;
            continue;
        }
        // The phase gains 1 / period radians per second, so a period value of 1.0 means a cycle of
        // about 6.28 seconds, not one second.
        physics.m_buffetPhase[i] += dt / physics.m_buffetPeriod[i];
        // The base cancels out here, so both channels swing in the same range, at most 1.1 / 0.8 =
        // 1.375 either way.
        physics.m_buffet[i] = physics.m_buffetAmplitude[i] / k_buffetBase[i] * std::sin(physics.m_buffetPhase[i]);
    }
}

void UpdateDiveAttack(aiFlightPhysicsPlayer& physics, const aiFlightPhysicsRow& row, const aiFlightControls& controls,
                      const maVector3D& nose, float dt)
{
    const float angle = NoseAngleFromHorizon(nose);
    const bool powered = controls.throttle > row.DiveAttackThrottleThreshold || controls.m_warspeed == 1.0f;
    // All conditions must hold on every step; one step outside them clears both timer and amount
    // at once.
    if (angle > row.DiveAttackAngleMin && nose.y < 0.0f && powered)
    {
        physics.m_diveAttackTimer += dt;
        // Until the timer passes DiveAttackTime the amount stays 0. After that it follows the
        // current angle each step: with limits of 30 and 60 degrees, a 45 degree dive gives 0.5
        // and a 75 degree dive gives 1.
        if (physics.m_diveAttackTimer > row.DiveAttackTime)
        {
            const float range = row.DiveAttackAngleMax - row.DiveAttackAngleMin;
            // Equal angles: any qualifying dive is a full one.
            physics.m_diveAttackAmount =
                range > 0.0f ? (maMin(angle, row.DiveAttackAngleMax) - row.DiveAttackAngleMin) / range : 1.0f;
        }
        return;
    }
    physics.m_diveAttackTimer = 0.0f;
    physics.m_diveAttackAmount = 0.0f;
}

void UpdateContrails(aiFlightPhysicsPlayer& physics, const aiFlightPhysicsRow& row, const aiFlightControls& controls,
                     float dt, const aiFlightEnvironment& environment)
{
    aiFlightPhysics& flight = physics.m_flight;
    // The timer holds the last decision. Nothing below is evaluated until it runs out, which keeps
    // the trail from flickering when a condition hovers at its threshold.
    flight.m_contrailTimer -= dt;
    if (flight.m_contrailTimer > 0.0f)
        return;
    flight.m_contrailTimer = 0.0f;
    const bool fast = controls.throttle >= 1.0f && flight.m_common.m_trajectory.m_speed >= row.MaxAirSpeed;
    const bool rates = aiFlightPhysics_RatesWantContrails(flight, row, environment);
    // 1 means warspeed is burning now, 2 means heat is left over from it. The heat and overheat
    // flag are those of the previous step, because UpdateWarspeedHeat runs after this function.
    int32_t warspeed = 0;
    if (flight.m_warspeedHeat > 0.0f)
        warspeed = controls.m_warspeed == 1.0f && flight.m_warspeedOverheated == 0 ? 1 : 2;
    const bool diving = physics.m_diveAttackAmount != 0.0f;
    if (diving || fast || rates || warspeed != 0)
    {
        // Set in the off phase of an intermittent trail as well, so that the closing branch below
        // still runs when the conditions end.
        flight.m_contrailOn = 1;
        if (warspeed == 1 || diving || rates)
        {
            aiFlightPhysics_PostContrails(flight, true);
            flight.m_contrailTimer = environment.Float(aiFlightConstant_ContrailMinimumDuration);
            return;
        }
        // Only speed or cooling warspeed: an intermittent trail, off then on.
        utlRandom* generator = utlRandom_GetCurrent();
        // The flag names the phase last posted. Clear means the trail goes off now and waits an
        // interval; set means it comes on and waits a duration. A variance of 0.2 on an interval
        // of 2 seconds gives a wait between 1.6 and 2.4 seconds.
        if ((flight.m_flightFlags & aiFlightFlag_ContrailPhaseOff) == 0)
        {
            const float variance = environment.Float(aiFlightConstant_PlayerContrailIntermittentIntervalVariance);
            flight.m_contrailTimer = (utlRandomRange(generator, -variance, variance) + 1.0f) *
                                     environment.Float(aiFlightConstant_PlayerContrailIntermittentInterval);
            aiFlightPhysics_PostContrails(flight, false);
            flight.m_flightFlags |= aiFlightFlag_ContrailPhaseOff;
        }
        else
        {
            const float variance = environment.Float(aiFlightConstant_PlayerContrailIntermittentDurationVariance);
            flight.m_contrailTimer = (utlRandomRange(generator, -variance, variance) + 1.0f) *
                                     environment.Float(aiFlightConstant_PlayerContrailIntermittentDuration);
            aiFlightPhysics_PostContrails(flight, true);
            flight.m_flightFlags &= uint16_t(~aiFlightFlag_ContrailPhaseOff);
        }
    }
    else if (flight.m_contrailOn != 0)
    {
        // Clearing m_contrailOn makes this post happen once per trail, and the timer then delays a
        // restart by the minimum duration.
        aiFlightPhysics_PostContrails(flight, false);
        flight.m_contrailOn = 0;
        flight.m_contrailTimer = environment.Float(aiFlightConstant_ContrailMinimumDuration);
    }
}

void UpdateWarspeedHeat(aiFlightPhysicsPlayer& physics, const aiFlightPhysicsRow& row, const aiFlightControls& controls,
                        float dt, const aiFlightEnvironment& environment)
{
    aiFlightPhysics& flight = physics.m_flight;
    // Heat is counted in seconds of warspeed use, so both limits are times that can be compared
    // with it directly.
    const float overheat = row.WarspeedOverheatTime * environment.Float(aiFlightConstant_WarSpeedOverheatMultiplier);
    const float cap = row.WarspeedCooldownTime * environment.Float(aiFlightConstant_WarSpeedCooldownMultiplier);
    const float heat = flight.m_warspeedHeat;
    bool active = controls.m_warspeed == 1.0f;
    if (environment.Int(aiFlightConstant_NoWarspeedOverheat) == 0)
    {
        // The overheat flag latches: it is set above the limit and released only when heat is back
        // at exactly 0, so warspeed stays locked out for the whole cooldown. Option bit 0x800
        // stops the flag from being set but not from being released.
        if (heat > overheat && (environment.Word(aiFlightConstant_OptionBits) & 0x800u) == 0)
            flight.m_warspeedOverheated = 1;
        else if (heat == 0.0f)
            flight.m_warspeedOverheated = 0;
    }
    else
        flight.m_warspeedOverheated = 0;
    if (flight.m_warspeedOverheated != 0)
        active = false;
    // On release the heat first drops to the cooldown cap, so cooling takes no longer than the cap
    // whatever had built up. With a cap of 4 and dt of 0.1, heat 8 becomes 3.9 in one step.
    float next = active ? heat + dt : maMin(heat, cap) - dt;
    // The floor at exactly 0 is what lets the equality test above release the latch.
    next = maMax(next, 0.0f);
    flight.m_warspeedHeat = next;
    physics.m_warspeedActive = active ? 1 : 0;
    physics.m_warspeedAtLimit = overheat <= next ? 1 : 0;
    // Requested on each step that cools but still leaves heat; the step that reaches 0 sends
    // nothing.
    if (next > 0.0f && next < heat)
        aiEntityManagerInvoke::OrControlFlags(int32_t(flight.m_common.m_entityId), aiFlightRequest_WarspeedCooling);
}

void UpdateChaseOffset(aiFlightPhysicsPlayer& physics, const aiPlayerFlightControls& input, bool direct,
                       const maQuaternion& orientation)
{
    const aiFlightPhysics& flight = physics.m_flight;
    aiPlayerCameraData& camera = physics.m_cameraData;
    // Only the first offset is eased. The share of the gap closed is fixed per call and does not
    // depend on dt: 0.05 halves the gap in about 14 calls, and 0.1 in the direct scheme in about
    // 7.
    maVector3D& offset = camera.m_chaseOffsets[0];
    const float yawStick = input.m_controls.yaw;
    maVector3D target;
    float factor;
    if (!direct)
    {
        factor = 0.05f;
        const float k = 1.414f * flight.m_yawRate;
        // Sideways shift and drop grow with the square of the yaw rate, so gentle turns barely
        // move the camera. A yaw rate of 0.5 with no pitch gives x = -2.0 and y = 3.5 - 2.19 =
        // 1.31. A positive pitch rate lowers the camera more strongly than a negative one raises
        // it.
        target = maVector3D(-4.0f * Sign(k) * k * k,
                            3.5f - 3.5f * 2.5f * flight.m_yawRate * flight.m_yawRate -
                                (flight.m_pitchRate > 0.0f ? 5.0f : 3.5f) * flight.m_pitchRate,
                            -9.5f);
        // With the yaw stick centred and the look axis released, neither branch runs and the lean
        // keeps its last side, while its strength falls with the look axes.
        if (std::fabs(yawStick) <= kStickDeadZone && std::fabs(input.m_lookX) > 0.1f && std::fabs(input.m_lookY) < 0.75f)
            camera.m_lean = input.m_lookX < 0.0f ? -1.0f : 1.0f;
        else if (std::fabs(yawStick) > kStickDeadZone)
            camera.m_lean = 0.0f;
        camera.m_leanStrength = maMin(std::fabs(input.m_lookX) * 0.5f + std::fabs(input.m_lookY) * 0.15f, 1.0f);
    }
    else
    {
        factor = 0.1f;
        maVector3D right;
        maQuaternion_GetXAxis(&right, orientation);
        // Non-zero only while pitch and roll rates have opposite signs.
        const float rollPitch = maMax(-flight.m_pitchRate * flight.m_rollRate, 0.0f);
        target = maVector3D(2.0f * right.y * flight.m_pitchRate,
                            3.0f - std::fabs(Sign(flight.m_rollRate) * rollPitch) * 1.414f * 3.0f -
                                maMax(flight.m_pitchRate, 0.0f) * 6.0f,
                            -9.5f);
        // right.y is 0 with the wings level, so pitching adds lean only in a bank. The stronger of
        // this and the look axis wins.
        const float pitchLean = -right.y * flight.m_pitchRate;
        camera.m_lean = std::fabs(input.m_lookY) >= std::fabs(pitchLean) ? input.m_lookY : pitchLean;
        camera.m_leanStrength = camera.m_lean * camera.m_lean * 0.25f;
    }
    offset.x += (target.x - offset.x) * factor;
    offset.y += (target.y - offset.y) * factor;
    offset.z += (target.z - offset.z) * factor;
}
} // namespace

void aiFlightPhysicsPlayer_ResetPlayerBlock(aiFlightPhysicsPlayer& record)
{
    // Clears everything behind m_flight, which must stay the first member for this offset to be
    // right. The support words, and so the sway record in them, are cleared too. All non-zero
    // defaults must be set after this.
    std::memset(reinterpret_cast<uint8_t*>(&record) + sizeof(aiFlightPhysics), 0,
                sizeof(aiFlightPhysicsPlayer) - sizeof(aiFlightPhysics));
    record.m_buffetPhase[0] = kTwoPi;
    record.m_buffetPhase[1] = kTwoPi;
    record.m_extraMatrix = maMatrix4x4_Identity;
    // Orientation and position are read from the flight part, so that must already hold its start
    // values.
    const aiPhysicsState& state = record.m_flight.m_common.m_trajectory;
    aiPlayerCameraData& camera = record.m_cameraData;
    maMatrix4x4_FromQuaternionAndPosition(&camera.m_refMatrix, state.m_orientation, state.m_position);
    camera.m_currentFrame = camera.m_refMatrix;
    for (maVector3D& offset : camera.m_chaseOffsets)
        offset = maVector3D(0.0f, 3.0f, -9.5f);
    camera.m_forward = maVector3D(0.0f, 0.0f, 1.0f);
}

void aiFlightPhysicsPlayer_Reset(aiFlightPhysicsPlayer& record, const aiEntityPlacement& entity,
                                 const aiFlightPhysicsRow* row)
{
    // Must come first, since the player block builds its camera matrices from the trajectory set
    // here.
    aiFlightPhysics_Reset(record.m_flight, entity, row);
    aiFlightPhysicsPlayer_ResetPlayerBlock(record);
}

void aiFlightPhysics_IntegratePlayer(aiFlightPhysicsPlayer& physics, const aiAvoidanceData* avoidance,
                                     const aiPlayerFlightControls& input, float dt, bool direct,
                                     const aiFlightEnvironment& environment, float positionScale)
{
    static const aiPlayerControlValues k_defaults;
    const aiPlayerControlValues& data = environment.playerControl != nullptr ? *environment.playerControl : k_defaults;
    aiFlightPhysics& flight = physics.m_flight;
    const aiFlightControls& controls = input.m_controls;
    const aiFlightPhysicsRow& row = environment.Row(flight.m_common.m_propertiesIndex);
    aiPhysicsState& state = flight.m_common.m_trajectory;
    // Start-of-step values. The trajectory is written back at the very end, so helpers that read
    // it meanwhile, such as the contrail speed test, see the old state.
    const maQuaternion q = state.m_orientation;
    const maVector3D p = state.m_position;
    const float s = state.m_speed;
    aiPlayerCameraData& camera = physics.m_cameraData;
    maQuaternion cameraFrame;
    // The camera frame of the previous step, position ignored. It is normalised because Conjugate
    // needs unit length.
    maQuaternion_FromMatrix(&cameraFrame, camera.m_refMatrix);
    cameraFrame = aiFlightPhysics_Normalised(cameraFrame);

    // 1-2: gear, roll against the camera, zoom.
    const float gear = avoidance != nullptr ? aiFlightPhysics_GearPenetration(flight, *avoidance, row) : 0.0f;
    const float relativeRoll = -aiControl_BankAngle(Product(Conjugate(cameraFrame), q));
    const aiAttitude attitude = aiFlightPhysics_Attitude(q);
    const float noseUp = std::fabs(attitude.forwardY);
    // With a reduction of 0.4, full zoom leaves 0.6 of the agility.
    const float zoom = maClamp(environment.Float(aiFlightConstant_PlayerZoomAgilityReduction), 0.0f, 1.0f) * input.m_zoom;
    const bool onGround = (flight.m_flightFlags & aiFlightFlag_OnGround) != 0;

    // 3-4: authority fades.
    if (onGround && s < 0.8f * row.MinAirSpeed)
        physics.m_takeoffTimer = aiPlayerTakeoff_FadeTime;
    else
        physics.m_takeoffTimer = Drain(physics.m_takeoffTimer, dt);
    // The factor 0.25 is 1 / aiPlayerTakeoff_FadeTime and must change with it. A timer of 4 gives
    // no authority, 2 gives 0.5^3 = 0.125, and 0 gives full authority, so control returns slowly
    // at first.
    const float pitchAuthority = physics.m_takeoffTimer > 0.0f ? PlayerFlightModelCube(1.0f - physics.m_takeoffTimer * 0.25f) : 1.0f;
    // Refilled on each step on the ground, so the one-second fade starts at lift-off; half a
    // second later roll and yaw have 0.125 of their authority.
    if (onGround)
        physics.m_groundFadeTimer = 1.0f;
    else
        physics.m_groundFadeTimer = Drain(physics.m_groundFadeTimer, dt);
    const float groundAuthority = physics.m_groundFadeTimer > 0.0f ? PlayerFlightModelCube(1.0f - physics.m_groundFadeTimer) : 1.0f;

    // 5-7: buffet, agility, pitch.
    UpdateBuffet(physics, dt, onGround);
    const float agility = aiFlightPhysics_SpeedAgility(row, s, environment.Float(aiFlightConstant_PlayerSlowSpeedAgilityModifier),
                                                       environment.Float(aiFlightConstant_PlayerFastSpeedAgilityModifier)) *
                          (1.0f - zoom);
    const float pitchAgility = agility * pitchAuthority;
    // Target rate, acceleration and deceleration are scaled by the same factor, so lower agility
    // shrinks the rate without changing the ratio between them. Yaw and roll below follow the same
    // pattern.
    flight.m_pitchRate = aiFlightPhysics_ApproachRate(flight.m_pitchRate, controls.pitch * row.MaxPitchRate * pitchAgility,
                                                      pitchAgility * row.PitchAcceleration,
                                                      pitchAgility * row.PitchDeceleration, dt);
    const float groundAgility = agility * groundAuthority;
    // Decides whether aircraft and camera follow the sticks or right themselves. Throttle, zoom
    // and the look axes do not count.
    const bool anyStick = std::fabs(controls.roll) > kStickDeadZone || std::fabs(controls.yaw) > kStickDeadZone ||
                          std::fabs(controls.pitch) > kStickDeadZone;

    maQuaternion turned;
    if (!direct)
    {
        // 8: the assisted scheme.
        flight.m_yawRate = aiFlightPhysics_ApproachRate(flight.m_yawRate, controls.roll * row.MaxPitchRate * groundAgility,
                                                        groundAgility * row.PitchAcceleration,
                                                        groundAgility * row.PitchDeceleration, dt);
        // Hands off, the aircraft rights itself only while the nose is near the horizon; in a
        // steep climb or dive the limit of 0 blocks the roll command.
        float limit = noseUp < data.RightingAOAThresholdSine ? data.RightingAileronSetting : 0.0f;
        if (anyStick)
            limit = 1.0f;
        float bank;
        if (anyStick)
        {
            // Roll stick against pitch stick sets the bank. Roll 0.4 alone gives atan2(0.4, 0.4) =
            // 45 degrees, and full roll alone gives 90 degrees before the clamp. Adding enough
            // pitch raises the second argument and flattens the bank.
            bank = std::atan2(controls.roll, maMax(std::fabs(controls.pitch) * data.PitchVerticalBias,
                                                   0.8f - std::fabs(controls.roll)));
            bank = maClamp(bank, -row.MaxBankRollAngle, row.MaxBankRollAngle);
        }
        else
            bank = aiControl_BankAngle(cameraFrame);
        // The shortest way round to the wanted bank. With the sticks centred the target is the
        // camera's own bank; relativeRoll has the opposite sign, so reaching it cancels that bank
        // and levels the wings.
        const float delta = WrapHalfOpen(bank - relativeRoll);
        float command = 0.0f;
        // No command is given once coasting alone covers the rest, or while the roll still runs
        // the wrong way, so the rate brakes first and does not overshoot. At rate 1 and
        // deceleration 2 the coast is 0.25, so a delta of 0.2 already gives 0.
        if (!(std::fabs(delta) <= CoastDistance(flight.m_rollRate, row.RollDeceleration) ||
              delta * flight.m_rollRate < 0.0f))
            command = maClamp(delta * data.RightingRollFadeInStrength, -limit, limit);
        // The yaw stick replaces the automatic command entirely, including its limit.
        if (std::fabs(controls.yaw) > kStickDeadZone)
            command = controls.yaw;
        flight.m_rollRate = aiFlightPhysics_ApproachRate(flight.m_rollRate, row.MaxRollRate * command * groundAgility,
                                                         row.RollAcceleration * groundAgility,
                                                         row.RollDeceleration * groundAgility, dt);
        // Holds the turn back until the aircraft has banked: a relative roll of 0.1 with a
        // threshold of 0.4 gives a quarter of the yaw rate. A threshold of 0 or less switches the
        // damping off.
        const float damping = data.TurnDampingRollThreshold > 0.0f
                                  ? maMin(std::fabs(relativeRoll) / data.TurnDampingRollThreshold, 1.0f)
                                  : 1.0f;
        const float steer = flight.m_yawRate * damping;
        maVector3D cameraRight, cameraUp;
        maQuaternion_GetXAxis(&cameraRight, cameraFrame);
        maQuaternion_GetYAxis(&cameraUp, cameraFrame);
        if (!onGround || s >= 0.8f * row.MinAirSpeed)
        {
            // HalfAngleTurn doubles its argument, so pitch and steering turn by twice rate * dt: a
            // rate of 0.5 over 0.02 seconds turns 0.02 radians.
            const maQuaternion pitchTurn = HalfAngleTurn(cameraRight, flight.m_pitchRate * dt);
            const maQuaternion steerTurn = HalfAngleTurn(cameraUp, -steer * dt);
            const float a = flight.m_rollRate * dt;
            // A small-angle form of a turn by a about the aircraft's own z axis. It is not of unit
            // length, so the result has to be normalised before use.
            const maQuaternion roll(1.0f - std::fabs(a) * 0.5f, 0.0f, 0.0f, a * 0.5f);
            // The order matters: the turns about camera axes go to the left of q, the roll about
            // the aircraft's own axis to its right.
            turned = Product(Product(Product(steerTurn, pitchTurn), q), roll);
        }
        else
        {
            // Slow on the ground, the aircraft turns about the camera's up axis alone; pitch and
            // roll rates are not applied.
            maQuaternion taxi;
            maQuaternion_FromAxisAngle(&taxi, {-flight.m_yawRate * data.TaxiYawFactor * dt, cameraUp});
            turned = Product(taxi, q);
        }
    }
    else
    {
        // 9: the direct scheme.
        flight.m_yawRate = aiFlightPhysics_ApproachRate(flight.m_yawRate, controls.roll * row.MaxYawRate * groundAgility,
                                                        groundAgility * row.YawAcceleration,
                                                        groundAgility * row.YawDeceleration, dt);
        // Here the yaw stick, negated, drives the roll, and the roll stick drives the yaw with the
        // yaw limits.
        flight.m_rollRate = aiFlightPhysics_ApproachRate(flight.m_rollRate, -controls.yaw * row.MaxRollRate * groundAgility,
                                                         groundAgility * row.RollAcceleration,
                                                         groundAgility * row.RollDeceleration, dt);
        turned = aiFlightPhysics_Rotate(q, flight, row, agility, 1.0f, dt);
    }

    // 10-12: dive attack, contrails, warspeed heat.
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, q);
    // Runs before UpdateContrails, which uses this step's dive amount.
    UpdateDiveAttack(physics, row, controls, nose, dt);
    if (row.UnitType != aiUnitType_Bomber && !onGround)
        UpdateContrails(physics, row, controls, dt, environment);
    UpdateWarspeedHeat(physics, row, controls, dt, environment);

    // 13-14: speed and position.
    float minFactor, maxFactor;
    aiFlightPhysics_ClimbDiveFactors(row, attitude.forwardY, &minFactor, &maxFactor);
    // The flag picks which of the two speed factors scales the upper limit.
    const float maxSpeedFactor = environment.Float((flight.m_flightFlags & aiFlightFlag_NoGroundPush) != 0
                                                       ? aiFlightConstant_PlayerMaxSpeedFactor
                                                       : aiFlightConstant_AIMaxSpeedFactor);
    const float speed = aiFlightPhysics_UpdateSpeed(flight, row, controls, attitude.forwardY, dt, minFactor,
                                                    maxFactor * maxSpeedFactor, 1.0f, environment);
    // positionScale shortens the distance only: at speed 100 and dt 0.02, a scale of 0.5 moves 1
    // unit instead of 2, while turning, timers and speed run at full rate.
    const float step = positionScale * dt * s;
    maVector3D position(p.x + nose.x * step, p.y + nose.y * step, p.z + nose.z * step);
    // The push uses the gear penetration measured before the move, and must come before the camera
    // matrix takes the position.
    aiFlightPhysics_GroundPush(flight, gear, &position);

    // 15: the camera's roll.
    const maQuaternion n = aiFlightPhysics_Normalised(turned);
    // The old camera frame measured against the new orientation, so the camera does not simply
    // roll along with the aircraft.
    float cameraRoll = -aiControl_BankAngle(Product(Conjugate(n), cameraFrame));
    if (anyStick)
    {
        if (std::fabs(controls.yaw) > kStickDeadZone)
        {
            // The rate closes half the gap to -cameraRoll on each step, which pulls the camera
            // towards the aircraft's roll: an offset of 0.4 from rest gives a rate of -0.2.
            physics.m_cameraRollRate += (-cameraRoll - physics.m_cameraRollRate) * 0.5f;
            cameraRoll += physics.m_cameraRollRate * dt;
        }
        else
            physics.m_cameraRollRate = 0.0f;
    }
    else
    {
        // Near the horizon the camera rights itself to the world; in a steep climb or dive, where
        // upright is poorly defined, it lines up with the aircraft instead.
        float target = noseUp < data.RightingAOAThresholdSine ? aiControl_BankAngle(cameraFrame) : relativeRoll;
        // The same braking rule as for the aircraft's roll. Past it, the clamped angle acts as a
        // fraction of the top speed, so the camera slows within the last radian.
        if (std::fabs(target) <= CoastDistance(physics.m_cameraRollRate, data.CameraRollToUprightDecel) ||
            target * physics.m_cameraRollRate < 0.0f)
            target = 0.0f;
        else
            target = maClamp(target, -1.0f, 1.0f);
        physics.m_cameraRollRate =
            aiFlightPhysics_ApproachRate(physics.m_cameraRollRate, data.CameraRollToUprightMaxSpeed * target,
                                         data.CameraRollToUprightAccel, data.CameraRollToUprightDecel, dt);
        cameraRoll += physics.m_cameraRollRate * dt;
    }
    const float look = direct ? input.m_lookX : controls.yaw;
    // While the stick is held the camera roll may pass the threshold; on release it is clamped
    // back in that same step.
    if (std::fabs(look) > kStickDeadZone)
        cameraRoll += (direct ? -0.5f : 1.0f) * flight.m_rollRate * dt;
    else
        cameraRoll = maClamp(cameraRoll, -data.CameraRollThreshold, data.CameraRollThreshold);

    // 16: the camera frame.
    maVector3D up, forward;
    // Up in the aircraft's frame, tilted by the camera roll: 0 gives (0, 1, 0) and a quarter turn
    // gives (-1, 0, 0).
    maQuaternion_RotateVector(&up, n, maVector3D(-std::sin(cameraRoll), std::cos(cameraRoll), 0.0f));
    maQuaternion_GetZAxis(&forward, n);
    // The direct scheme takes the aircraft's orientation whole, so the camera roll worked out
    // above does not reach its matrix.
    if (!direct)
        maMatrix4x4_MakeOrientation(&camera.m_refMatrix, maVector3D(0.0f, 0.0f, 0.0f), forward, up);
    else
        maMatrix4x4_FromQuaternion(&camera.m_refMatrix, n);
    // Set after the orientation, which is built without a position, and before the copy, so both
    // matrices carry the new one.
    maMatrix4x4_SetAxis(&camera.m_refMatrix, 3, position, 1.0f);
    camera.m_currentFrame = camera.m_refMatrix;

    // 17-18: chase offset, store.
    UpdateChaseOffset(physics, input, direct, n);
    state.m_orientation = n;
    state.m_position = position;
    state.m_speed = speed;
}
