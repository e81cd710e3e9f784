// The player's flight demands: stick, rudder, throttle and warspeed signals, the ground and
// take-off state, and the assisted steering that flies towards an aim point ahead of the chase
// camera with two PID controllers.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "AI/Network/AI_NetworkGlobals.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/Flight/AI_LgcY_Physics.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/Player/AI_PlayerInput.h"
#include "Collision/CN_CollisionModel.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Maths/MA_Matrix.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"

namespace
{
// Compared after the sensitivity has been applied, and a result of exactly 0.1 still counts as
// zero.
constexpr float k_throttleThreshold = 0.1f;
// Throttle per unit of missing speed: 3 units short gives 0.6, and 5 or more gives full throttle.
constexpr float k_takeoffGain = 0.2f;
constexpr float k_aimOffsetRate = 1.45f;
constexpr float k_rudderAssistRate = 0.7f;
// Per second, so a full swing of the blend between 0 and 1 takes about 0.77 s.
constexpr float k_assistBlendRate = 1.3f;
constexpr float k_halfPi = 1.5707964f;

const mePlayerProfile* Profile()
{
    mePlayerProfileManager* manager = mePlayerProfileManager::GetInstance();
    return manager != nullptr ? manager->GetProfile() : nullptr;
}

bool IsSlew()
{
    return gfxCamera_IsSlewCameraActive();
}

bool PlayerAlive(const aiPlayerAircraftEntity* player)
{
    return player != nullptr && !player->IsDeadOrDying();
}

float Cube(float v)
{
    return v * v * v;
}

// A near-zero input comes back as the zero vector instead of being divided by its tiny length. In
// the assisted steering this ends as a heading and an elevation of 0, which the controllers can
// take as a sample.
maVector3D SafeNormalised(const maVector3D& v)
{
    // Below this squared length the vector counts as zero.
    if (maVector3D::LengthSquared(v) < 1.1920929e-7f)
        return maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D n;
    maVector3D::Normalised(&n, v);
    return n;
}
} // namespace

// Moves by at most step and lands exactly on the target without overshooting: 0.2 towards 1.0 by
// 0.3 gives 0.5, while 0.9 gives 1.0. An infinite step jumps straight to the target. The step must
// not be negative, or the value would move away.
float aiPlayerFlight_MoveTowards(float value, float target, float step)
{
    const float distance = target - value;
    if (!(std::fabs(distance) > step))
        return target;
    return value + (distance > 0.0f ? step : -step);
}

aiPlayerSteeringOutputs* aiPlayerSteering_Outputs(aiFlightPhysicsPlayer& physics)
{
    // The outputs have no storage of their own: they overlay the start of the support words and
    // live as long as the physics object. The assert stops the build if the struct grows past the
    // offset of the sway record.
    static_assert(sizeof(aiPlayerSteeringOutputs) <= aiPlayerSwayRecord_Offset);
    return reinterpret_cast<aiPlayerSteeringOutputs*>(physics.m_supportWords);
}

// ---------------------------------------------------------------------------
// Signals

bool aiPlayerInput::OnPitch(const ctlInputData& data)
{
    if (!IsViewLocked() && PassesAxisGate(PlayerInputType_Pitch, data) && !IsSlew())
    {
        // The stick feeds either the aircraft or the camera, and the other value is zeroed so that
        // no old input lingers when the mode changes. The camera value is not scaled by the
        // sensitivity.
        if (!m_cameraSteer)
        {
            m_pitchDemand = data.value * m_sensitivity;
            m_cameraPitch = 0.0f;
        }
        else
        {
            m_pitchDemand = 0.0f;
            m_cameraPitch = data.value;
        }
        const mePlayerProfile* profile = Profile();
        // Must stay inside the gate, where both values were just set. Outside it, a rejected
        // dispatch would flip the stored demand again.
        if (profile != nullptr && profile->InvertY != 0)
        {
            m_pitchDemand = -m_pitchDemand;
            m_cameraPitch = -m_cameraPitch;
        }
    }
    // On the ground the nose may only go down, whether or not this dispatch passed.
    const aiPlayerAircraftEntity* player = GetPlayer();
    // Runs after the inversion, so it limits the final sign: 0.6 becomes 0, -0.4 stays.
    if (PlayerAlive(player) && player->IsOnGround())
        m_pitchDemand = std::clamp(m_pitchDemand, -1.0f, 0.0f);
    return false;
}

bool aiPlayerInput::OnRoll(const ctlInputData& data)
{
    // A rejected dispatch leaves the last roll demand in place rather than clearing it.
    if (IsViewLocked() || !PassesAxisGate(PlayerInputType_Roll, data) || IsSlew() || !PlayerAlive(GetPlayer()))
        return false;
    if (!m_cameraSteer)
    {
        m_rollDemand = data.value * m_sensitivity;
        if (m_bombingViewRequested)
        {
            // Without the network globals the demand keeps its normal rate.
            if (const aiNetworkGlobals* globals = aiNetwork_GetGlobals())
                m_rollDemand *= globals->MultiplayerBombCameraTurnRate;
        }
        else
            m_cameraRoll = 0.0f;
    }
    else
    {
        m_rollDemand = 0.0f;
        m_cameraRoll = data.value;
    }
    return false;
}

bool aiPlayerInput::OnYaw(const ctlInputData& data)
{
    if (IsViewLocked() || !PassesAxisGate(PlayerInputType_Yaw, data) || IsSlew() || m_cameraSteer)
        return false;
    const mePlayerProfile* profile = Profile();
    const bool rudder = profile != nullptr && (profile->GetFlightControls() != 0 || profile->rudderOption != 0);
    const aiPlayerAircraftEntity* player = GetPlayer();
    aiPlayerLogic* logic = GetPlayerLogic();
    // Written straight to the logic, unlike pitch and roll, which are held as demands until the
    // assisted steering update passes them on.
    if (rudder && PlayerAlive(player) && !player->IsOnGround() && logic != nullptr)
        logic->yaw = data.value * m_sensitivity;
    return false;
}

bool aiPlayerInput::OnThrottle(const ctlInputData& data)
{
    if (IsViewLocked() || !PassesAxisGate(PlayerInputType_Throttle, data) || IsSlew() || m_cameraSteer)
        return false;
    aiPlayerLogic* logic = GetPlayerLogic();
    if (logic == nullptr)
        return false;
    // Only positive values are scaled, and the threshold follows: with a sensitivity of 0.5, 0.18
    // becomes 0.09 and is dropped to 0, while -0.18 passes unchanged.
    const float throttle = data.value > 0.0f ? data.value * m_sensitivity : data.value;
    logic->throttle = std::fabs(throttle) > k_throttleThreshold ? throttle : 0.0f;
    return false;
}

bool aiPlayerInput::OnWarspeed(const ctlInputData& data)
{
    if (!IsControlEnabled(PlayerInputType_Warspeed) || IsSlew() || IsViewLocked())
        return false;
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    // This is only a request; UpdateGroundState grants it each frame from the ground state and the
    // throttle.
    m_warspeedRequested = data.IsDown() && (aceKill == nullptr || aceKill->IsIdle());
    TrackHoldTime(PlayerInputType_Warspeed, data);
    return false;
}

// ---------------------------------------------------------------------------
// Per frame

void aiPlayerInput::UpdateGroundState(float timeStep, aiPhysics* physics)
{
    aiPlayerAircraftEntity* player = GetPlayer();
    if (physics == nullptr || player == nullptr)
        return;
    // The cast requires that the caller passes the common part at the start of a flight physics
    // object.
    const auto* flight = reinterpret_cast<const aiFlightPhysics*>(physics);
    const bool onGround = (flight->m_flightFlags & aiFlightFlag_OnGround) != 0;
    const meGameState* state = meGameState::GetInstance();
    if (state != nullptr && state->CameraStyle == 3)
        physics->m_physicsFlags |= aiPlayerPhysicsFlag_ChaseStyle3;
    if (!onGround)
        m_airborneTime += timeStep;
    else
        m_hasBeenOnGround = true;
    m_onGround = onGround;

    auto* controls = static_cast<aiPlayerFlightControls*>(aiEntity_GetControlsData(*player));
    if (controls == nullptr)
        return;
    // A target of -1 means none is set. Otherwise the throttle follows the speed error, replacing
    // the value in the controls, and turns negative above the scaled target.
    if ((onGround || m_allowTakeoffSpeedInAir) && m_takeoffTargetSpeed != -1.0f)
        controls->m_controls.throttle = std::clamp(
            (aiPlayerFlight_TakeoffSpeedScale * m_takeoffTargetSpeed - physics->m_trajectory.m_speed) * k_takeoffGain,
            -1.0f, 1.0f);
    // Reads the throttle after the take-off step, so a negative throttle from there also blocks
    // warspeed.
    controls->m_controls.m_warspeed =
        !onGround && m_warspeedRequested && controls->m_controls.throttle >= 0.0f ? 1.0f : 0.0f;
}

// Turns the stick into a drifting aim point and lets the controllers steer the aircraft towards
// it. When assistance is off or the flight model data is missing, the raw demands go to the logic
// unchanged.
void aiPlayerInput::UpdateAssistedSteering(float timeStep)
{
    aiPlayerLogic* logic = GetPlayerLogic();
    if (logic == nullptr)
        return;
    aiPlayerAircraftEntity* player = GetPlayer();
    const mePlayerProfile* profile = Profile();
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    auto* physics = player != nullptr ? static_cast<aiFlightPhysicsPlayer*>(aiEntity_GetPhysicsData(*player)) : nullptr;
    const bool assisted = profile != nullptr && profile->GetFlightControls() == 2 && !m_lockEngaged &&
                          !m_cameraSteer && !m_bombingViewActive && (aceKill == nullptr || aceKill->state != 2) &&
                          PlayerAlive(player) && physics != nullptr;
    // The look-up reports a missing entry itself.
    const lgcyFlightModelData* data =
        assisted ? lgcyFlightModelData_Get(physics->m_flight.m_common.m_propertiesIndex) : nullptr;
    if (!assisted || data == nullptr)
    {
        // Reached only when the flight model data is missing: the flag is still raised although
        // the raw demands are used.
        if (assisted)
            physics->m_flight.m_common.m_physicsFlags |= aiPlayerPhysicsFlag_AssistedSteering;
        logic->pitch = m_pitchDemand;
        logic->roll = m_rollDemand;
        return;
    }
    aiPhysics& common = physics->m_flight.m_common;
    common.m_physicsFlags |= aiPlayerPhysicsFlag_AssistedSteering;
    aiPlayerSteeringOutputs& outputs = *aiPlayerSteering_Outputs(*physics);

    const float v = std::clamp(logic->steeringOffsets[0] + m_pitchDemand, -1.0f, 1.0f);
    const float h = std::clamp(logic->steeringOffsets[1] + m_rollDemand, -1.0f, 1.0f);
    // Cubing keeps the sign and full deflection but softens small inputs: 0.5 becomes 0.125.
    const float h3 = Cube(h);
    const float v3 = Cube(v);
    m_aimOffsetX = aiPlayerFlight_MoveTowards(m_aimOffsetX, h3, aiPlayerFlight_AimStep(timeStep, data->WingSurfaceMovementSpeed));
    m_aimOffsetY = aiPlayerFlight_MoveTowards(m_aimOffsetY, v3, aiPlayerFlight_AimStep(timeStep, data->TailSurfaceMovementSpeed));
    // The test is on the cubed value, so the stick must pass about 0.79. Below that the rudder
    // assist holds its last value.
    if (std::fabs(h3) > 0.5f)
        outputs.rudderAssist = aiPlayerFlight_MoveTowards(outputs.rudderAssist, h3, k_rudderAssistRate * timeStep);

    // With neither rudder nor stick in use the blend stays where it is. The stick is tested last
    // and so wins over the rudder.
    float blendTarget = outputs.assistBlend;
    if (std::fabs(logic->yaw) > 0.1f)
        blendTarget = 1.0f;
    if (std::max(std::fabs(h), std::fabs(v)) > 0.1f)
        blendTarget = 0.0f;
    outputs.assistBlend = aiPlayerFlight_MoveTowards(outputs.assistBlend, blendTarget, k_assistBlendRate * timeStep);

    // The aim point ahead of the chase camera, moved by the aim offsets.
    const maMatrix4x4 world = player->GetWorldMatrix();
    gfxCameraManipulator* chase = gfxCamera_GetManipulator(gfxCamera_ChaseManipulator);
    const float length = aiPlayerFlight_AimDistance;
    maVector3D aimPoint;
    if (player->GetCollisionModel() != nullptr && player->GetCollisionModel()->AreAimOffsetsEnabled() && chase != nullptr)
    {
        const float range = data->MediumSpeed - data->AirBrake;
        // With AirBrake 50, MediumSpeed 150 and a speed of 100, w is 0.5 and x is -0.625; higher
        // speed moves the aim more slowly.
        const float w =
            range != 0.0f ? std::clamp((common.m_trajectory.m_speed - data->AirBrake) / range, 0.0f, 1.0f) : 0.0f;
        const float x = -(0.7f - 0.15f * w);
        // The offsets are added to a unit vector, so their effect does not depend on the aim
        // distance. The result is stored back in camera space and is the next frame's starting
        // point, which makes a held stick keep moving the aim.
        maVector3D aim = SafeNormalised(chase->aimVector);
        aim.x += m_aimOffsetX * x * timeStep;
        aim.y += m_aimOffsetY * x * timeStep;
        aim = SafeNormalised(aim);
        maVector3D::Scale(&aim, length, aim);
        chase->aimVector = aim;
        maMatrix4x4_TransformPoint(&aimPoint, chase->transform, aim);
    }
    else
    {
        // Aiming straight along the aircraft's own axis gives the controllers errors of about 0,
        // and clearing the offsets prevents a jump when aiming resumes.
        m_aimOffsetX = 0.0f;
        m_aimOffsetY = 0.0f;
        const maVector3D ahead(0.0f, 0.0f, length);
        if (chase != nullptr)
            chase->aimVector = ahead;
        maMatrix4x4_TransformPoint(&aimPoint, world, ahead);
    }

    maVector3D local;
    maMatrix4x4_InverseTransformPoint(&local, world, aimPoint);
    local = SafeNormalised(local);
    const float heading = std::atan2(local.x, local.z);
    // Equals the arcsine of local.y: 0.5 gives about 0.52 rad. The clamp matters because rounding
    // could push y past 1, where acos returns NaN.
    const float elevation = k_halfPi - std::acos(std::clamp(local.y, -1.0f, 1.0f));
    // Both samples must be added before the outputs are read below, so that the demands use this
    // frame's errors.
    aiPIDController_AddSample(m_headingController, heading, timeStep);
    aiPIDController_AddSample(m_elevationController, elevation, timeStep);
    logic->pitch = std::clamp(-aiPIDController_GetOutput(m_elevationController), -1.0f, 1.0f);
    logic->roll = std::clamp(-aiPIDController_GetOutput(m_headingController), -1.0f, 1.0f);
}

float aiPlayerFlight_AimStep(float timeStep, float surfaceSpeed)
{
    // The step's own limit for a zero speed (and no 0 / 0 for a zero time step): no limit.
    return surfaceSpeed > 0.0f ? k_aimOffsetRate * timeStep / surfaceSpeed : std::numeric_limits<float>::infinity();
}
