/*
 * Computes the views of the free-look, orbit, cockpit, turret, look-to-target, controller-orbit
 * and slew cameras. The updates work out an eye, a target and an up vector from an entity or from
 * steering input and write them to the camera context; when a needed entity is absent they return
 * and leave the context as it came. Signal handlers only store input values, which the next update
 * applies over its time step. Cameras with input connect their handlers in Activate and drop them
 * in Deactivate, and a file-level flag tells others whether the slew camera is active.
 */
#include "Graphics/Simulation/Cameras/GFX_PlayerCameras.h"

#include <algorithm>
#include <cmath>

#include "AI/Network/AI_NetworkGlobals.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntitySettings.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Graphics/Simulation/Cameras/GFX_CameraSupport.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Maths/MA_VectorValue.h"
#include "SL_Camera.h"
#include "systemsproxy/Utilities/UTL_Positionable.h"

namespace
{
using maVectorOps::Add;
using maVectorOps::Cross;
using maVectorOps::Dot;
using maVectorOps::Mul;
using maVectorOps::Sub;

// The flag the camera system reports as the slew camera being active.
bool s_gfxSlewCameraActive = false;

const aiEntity* gfxPlayerCameras_Player()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetPlayerEntity() : nullptr;
}

// The main camera's position, axes and rotation; false without a camera.
bool gfxPlayerCameras_MainCamera(maVector3D* position, maVector3D* forward, maVector3D* up, maQuaternion* rotation)
{
    const slCamera* camera = gfxCamera_GetMainCamera();
    // The outputs are left untouched in this case, so callers set defaults beforehand for the
    // values they use.
    if (camera == nullptr)
        return false;
    camera->GetPosition(position);
    camera->GetForwardAxis(forward);
    camera->GetUpAxis(up);
    maQuaternion_FromMatrix(rotation, camera->GetCameraMatrix());
    return true;
}
} // namespace

template <int32_t Capacity>
bool gfxCameraInputConnections<Capacity>::Connect(ctlSignalManager& signals, const char* name, void* object,
                                                  ctlInputMethod method, int32_t priority)
{
    if (m_count >= Capacity)
        return false;
    ctlInputConnection& record = m_records[m_count];
    record.priority = priority;
    // The count grows only after a successful connect, so a failed one leaves its slot free for
    // the next call.
    if (!signals.Connect(ctlSignalName_GetIndex(crString(name)), object, method, nullptr, &record))
        return false;
    ++m_count;
    m_connected = true;
    return true;
}

// The template's body is in this source file, so each capacity in use needs its own instantiation
// here or it will not link.
template class gfxCameraInputConnections<20>;
template class gfxCameraInputConnections<40>;

ctlSignalManager* gfxCamera_GetInputSignals()
{
    twInputManager* input = twInputManager::GetInstance();
    return input != nullptr ? input->GetSignalManager(0) : nullptr;
}

bool gfxCamera_IsSlewCameraActive()
{
    return s_gfxSlewCameraActive;
}

// The roll is the innermost rotation, about the view's own z axis, so it tilts the picture without
// changing where the camera points. Mind the argument order: roll comes first, though it is last
// in the product.
maQuaternion gfxEulerToQuaternion(float roll, float pitch, float yaw)
{
    return gfxCamera_Product(gfxCamera_YawPitch(yaw, pitch), gfxCamera_AxisAngle(maVector3D(0.0f, 0.0f, 1.0f), roll));
}

// ---- Steered orbit (free look and spectator) ----

void gfxSteeredOrbitCameraManipulator::Start(const maVector3D& offset, const maVector3D& up,
                                             const maQuaternion& fallback)
{
    // The offset runs from the centre to the eye. Its length is both the starting distance and the
    // closest distance zooming can reach later.
    m_distance = m_baseDistance = maVector3D::Length(offset);
    // A zero offset has no direction, so the fallback orientation is taken instead of dividing by
    // zero.
    m_orientation = m_distance > 0.0f ? gfxCamera_Facing(Mul(offset, 1.0f / m_distance), up, fallback) : fallback;
    yawInput = pitchInput = zoomInput = 0.0f;
    // The largest float stands for no obstruction found yet.
    m_obstructionLimit = 3.4028235e38f;
    m_testCounter = 0;
}

void gfxSteeredOrbitCameraManipulator::Steer(const maVector3D& centre, float frameTime, const Limits& limits,
                                             slCameraContext* context)
{
    float yaw = 0.0f;
    float pitch = 0.0f;
    // The angles are read back from the orientation's z axis, which points from the centre out to
    // the eye. The orientation is the only stored angle state, so changing it elsewhere takes
    // effect here.
    gfxCamera_DirectionAngles(gfxCamera_AxisOf(m_orientation, 2), &yaw, &pitch);
    pitch = std::clamp(pitch + pitchInput * limits.pitchRate * frameTime, limits.minPitch, limits.maxPitch);
    yaw += yawInput * limits.yawRate * frameTime;
    m_orientation = gfxCamera_YawPitch(yaw, pitch);
    // The outer maximum wins: with a base distance of 20 and a limit of 15 the result is 20.
    m_distance = std::max(m_baseDistance, std::min(m_distance + zoomInput * limits.zoomRate * frameTime, limits.maxDistance));
    const maVector3D z = gfxCamera_AxisOf(m_orientation, 2);
    // The scene ray is cast on every fifth update only, so an obstruction can go unnoticed for up
    // to four updates.
    if (++m_testCounter >= 5)
    {
        m_testCounter = 0;
        float hit = 0.0f;
        // The eye stops a tenth short of the hit: a hit at 100 limits it to 90, and a later one at
        // 50 to 45. The limit only shrinks until Start resets it, so the eye does not jump in and
        // out as obstacles pass.
        if (gfxCamera_RayTestScene(centre, Add(centre, Mul(z, m_distance)), &hit))
            m_obstructionLimit = std::min(m_obstructionLimit, hit * 0.9f);
    }
    // Only the eye is pulled in. m_distance keeps the distance asked for by zooming, and the ray
    // above is cast over that full length.
    const maVector3D eye = Add(centre, Mul(z, std::min(m_distance, m_obstructionLimit)));
    gfxCamera_WriteLookAt(context, {centre, eye, gfxCamera_AxisOf(m_orientation, 1)});
    context->fieldOfView = gfxCamera_GetFollowFov() * gfxCamera_DegreesToRadians;
}

// ---- Free look ----

void gfxFreeLookCameraManipulator::Activate()
{
    const aiEntity* player = gfxPlayerCameras_Player();
    // These defaults hold if there is no main camera to read.
    maVector3D position(0.0f, 0.0f, 0.0f), forward(0.0f, 0.0f, 1.0f), up(0.0f, 1.0f, 0.0f);
    maQuaternion rotation = maQuaternion_Identity;
    gfxPlayerCameras_MainCamera(&position, &forward, &up, &rotation);
    const maVector3D d = player != nullptr ? Sub(position, player->GetPosition()) : maVector3D(0.0f, 0.0f, 0.0f);
    Start(d, up, rotation);
    // Without a player, or with the camera exactly on it, there is no offset to look along, so the
    // camera's forward axis replaces the fallback Start has chosen.
    if (m_distance == 0.0f)
        m_orientation = gfxCamera_Facing(forward, up, rotation);
    // A new activation can begin somewhere else, so the terrain hint from the last one is dropped.
    m_hint = twTerrainQueryHint();
}

// The limit grows with height up to 100, and heights below zero count as zero. With 40 near the
// ground, 100 at most and a base distance of 20, a height of 50 gives 40 + 60 * 0.5 + 20 = 90.
float gfxFreeLookCameraManipulator::DistanceLimit(float height) const
{
    static const gfxFreeLookParameters defaults;
    const gfxFreeLookParameters& p = m_parameters != nullptr ? *m_parameters : defaults;
    const float share = std::clamp(height / 100.0f, 0.0f, 1.0f);
    return p.MaxDistanceNearGround + (p.MaxDistance - p.MaxDistanceNearGround) * share + m_baseDistance;
}

void gfxFreeLookCameraManipulator::Update(slCamera*, float frameTime, slCameraContext* context)
{
    const aiEntity* player = gfxPlayerCameras_Player();
    if (player == nullptr)
        return;
    static const gfxFreeLookParameters defaults;
    const gfxFreeLookParameters& p = m_parameters != nullptr ? *m_parameters : defaults;
    const maVector3D centre = player->GetPosition();
    // The ground is looked up over an area that widens with the distance from the last update,
    // since Steer has not yet changed it.
    const float height = centre.y - gfxCamera_GroundHeightNear(centre, 2.0f * m_distance, &m_hint);
    const float maxAngle = p.MaxAngle * gfxCamera_DegreesToRadians;
    Limits limits;
    limits.yawRate = p.RotationRate * gfxCamera_DegreesToRadians;
    limits.pitchRate = p.PitchRate * gfxCamera_DegreesToRadians;
    limits.minPitch = -maxAngle;
    // Once the distance exceeds the height, the orbit is large enough to reach the ground. The
    // pitch is then held at or under -0.05 rad, about 3 degrees off level, instead of running up
    // to the full angle.
    limits.maxPitch = m_distance > height ? -0.05f : maxAngle;
    limits.zoomRate = p.ZoomRate;
    limits.maxDistance = DistanceLimit(height);
    Steer(centre, frameTime, limits, context);
}

// ---- Orbit ----

maMatrix4x4 gfxCamera_GetSourceMatrix(const gfxCameraBlendParameters& parameters, bool allowLevel)
{
    // The entity must not be null; the orbit update checks it first. A level frame has priority
    // over an attached one, and with neither the entity's own matrix is returned.
    const aiEntity* source = parameters.entity;
    maMatrix4x4 world = source->GetWorldMatrix();
    if (allowLevel && parameters.flag == 1)
    {
        const maVector3D forward = maMatrix4x4_GetAxis(world, 2);
        maVector3D flat(forward.x, 0.0f, forward.z);
        // An entity pointing straight up or down has no horizontal heading, so the world z axis
        // stands in for it.
        flat = maVector3D::LengthSquared(flat) > 0.0f ? maVector3D_Unit(flat) : maVector3D(0.0f, 0.0f, 1.0f);
        maMatrix4x4 level;
        maMatrix4x4_MakeOrientation(&level, maMatrix4x4_GetAxis(world, 3), flat, parameters.up);
        return level;
    }
    if (parameters.reference != nullptr)
    {
        maMatrix4x4 attached;
        // The reference is an untyped pointer read as a matrix relative to the entity, so whoever
        // sets it must point it at a maMatrix4x4 that is still alive.
        maMatrix4x4_Multiply(&attached, world, *static_cast<const maMatrix4x4*>(parameters.reference));
        return attached;
    }
    return world;
}

void gfxOrbitCameraManipulator::Activate()
{
    const maVector3D offset = GetBlendParameters().first;
    // The starting view looks from the offset back towards the source. Update uses only the
    // offset's length, so a new direction takes effect at the next activation.
    m_orientation = gfxCamera_Facing(Mul(offset, -1.0f), maVector3D(0.0f, 1.0f, 0.0f), maQuaternion_Identity);
    m_phase = 0.0f;
}

void gfxOrbitCameraManipulator::Update(slCamera*, float frameTime, slCameraContext* context)
{
    const gfxCameraBlendParameters& parameters = GetBlendParameters();
    if (parameters.entity == nullptr)
        return;
    const maMatrix4x4 t = gfxCamera_GetSourceMatrix(parameters, true);
    maQuaternion r;
    maQuaternion_FromMatrix(&r, t);
    // The phase counts turns, not radians: 0.25 is a quarter turn about the source's y axis.
    const maQuaternion spin = gfxCamera_AxisAngle(maVector3D(0.0f, 1.0f, 0.0f), m_phase * 2.0f * gfxCamera_Pi);
    const maQuaternion world = gfxCamera_Product(gfxCamera_Product(r, spin), m_orientation);
    const maVector3D position = maMatrix4x4_GetAxis(t, 3);
    // The eye circles the source's position, while the target below can sit beside it, so the two
    // need not line up.
    const maVector3D eye = Sub(position, Mul(gfxCamera_AxisOf(world, 2), maVector3D::Length(parameters.first)));
    const maVector3D up = parameters.flag == 1 ? parameters.up : gfxCamera_AxisOf(world, 1);
    const maVector3D target = Add(position, gfxCamera_Rotate(r, parameters.second));
    gfxCamera_WriteLookAt(context, {target, eye, up});
    // The rate is in turns per second: 0.1 takes ten seconds to go round. The view is written
    // before the phase moves, so the first update shows phase 0.
    m_phase += parameters.secondValue * frameTime;
    // One subtraction is enough as long as a single frame advances by less than a full turn.
    if (m_phase >= 1.0f)
        m_phase -= 1.0f;
}

// ---- Cockpit ----

void gfxCockpitCameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    const aiEntity* entity = gfxCamera_FindEntity(m_entity);
    if (entity == nullptr || m_offsets == nullptr)
        return;
    const maQuaternion q = entity->GetOrientation();
    const maVector3D eye = Add(entity->GetPosition(), gfxCamera_Rotate(q, m_offsets->Offset));
    maVector3D target = Add(eye, gfxCamera_AxisOf(q, 2));
    // The target is one unit ahead of the eye, so this lowers it by a slope, not an angle. In
    // level flight 0.1 looks down by about 5.7 degrees. It acts on world height, whatever the
    // bank.
    target.y -= m_offsets->Pitch;
    float fieldOfView = m_offsets->FOV * gfxCamera_DegreesToRadians;
    // Only a player aircraft with a zoom record narrows or widens the view. With a change factor
    // of 0.5 the field of view is 0.75 of normal at half zoom and 0.5 at full zoom.
    if (const auto* player = dynamic_cast<const aiPlayerAircraftEntity*>(entity))
        if (const aiPlayerCameraZoom* zoom = player->m_cameraZoom)
            fieldOfView *= (zoom->DefaultFovChangeFactor - 1.0f) * player->GetZoomFraction() + 1.0f;
    gfxCamera_WriteLookAt(context, {target, eye, gfxCamera_AxisOf(q, 1)});
    context->fieldOfView = fieldOfView;
    // The near plane is set on the main camera itself and not in the context, so it does not pass
    // through the context like the rest of the view.
    if (slCamera* camera = gfxCamera_GetMainCamera())
        camera->SetNearPlane(m_offsets->NearPlane);
}

// ---- Turret ----

bool gfxTurretCameraManipulator::HasView() const
{
    // These are the conditions Update needs before it writes a view: an entity that exists and is
    // not also the one being tracked.
    return m_entity >= 0 && m_entity != m_tracked && gfxCamera_FindEntity(m_entity) != nullptr;
}

// Uses the position and offset stored by the last update, so the point belongs to that frame.
maVector3D gfxTurretCameraManipulator::GetAimPoint() const
{
    return Add(m_entityPosition, m_aimOffset);
}

// The direction must have unit length. Straight ahead gives 0 for both angles, straight up along
// the frame gives a pitch of -pi/2, and the side of axis 0 gives a yaw of -pi/2. The clamp keeps
// rounding just past 1 from making acos return NaN. Update turns the angles back into a direction
// with the same signs.
void gfxTurretCameraManipulator::GetAnglesToTarget(const maMatrix4x4& frame, const maVector3D& direction, float* pitch,
                                                   float* yaw)
{
    const maVector3D right = maVector3D_Unit(maMatrix4x4_GetAxis(frame, 0));
    const maVector3D up = maVector3D_Unit(maMatrix4x4_GetAxis(frame, 1));
    const maVector3D forward = maVector3D_Unit(maMatrix4x4_GetAxis(frame, 2));
    *pitch = std::acos(std::clamp(Dot(direction, up), -1.0f, 1.0f)) - 0.5f * gfxCamera_Pi;
    *yaw = gfxCamera_WrapAngle(-std::atan2(Dot(direction, right), Dot(direction, forward)));
}

void gfxTurretCameraManipulator::TurnTowards(float* pitch, float* yaw, float targetPitch, float targetYaw,
                                             float frameTime)
{
    const float dp = targetPitch - *pitch;
    // The wrapped difference takes the short way round: from 3.0 to -3.0 is about +0.28, not -6.
    const float dy = gfxCamera_WrapAngle(targetYaw - *yaw);
    const float length = std::sqrt(dp * dp + dy * dy);
    // Already on target; going on would divide by a zero length.
    if (length <= 0.0f)
        return;
    // The speed is proportional to the remaining angle plus a constant 0.25 rad/s, so the turn
    // slows near the target yet still arrives. One radian away with a frame of 0.02 s, the step is
    // 0.025. Both angles use the same share of it, so the aim moves in a straight line.
    const float step = (length + 0.25f) * frameTime;
    // Landing exactly on the target here prevents overshoot and swinging back on long frames.
    if (step >= length)
    {
        *pitch = targetPitch;
        *yaw = gfxCamera_WrapAngle(targetYaw);
        return;
    }
    *pitch += dp * (step / length);
    *yaw = gfxCamera_WrapAngle(*yaw + dy * (step / length));
}

void gfxTurretCameraManipulator::Update(slCamera*, float frameTime, slCameraContext* context)
{
    const aiEntity* entity = gfxCamera_FindEntity(m_entity);
    if (entity == nullptr || m_entity == m_tracked)
        return;
    const maMatrix4x4 m = entity->GetWorldMatrix();
    // Stored ahead of the tracking code because the direction to the tracked entity and
    // GetAimPoint both use it.
    m_entityPosition = maMatrix4x4_GetAxis(m, 3);
    if (const aiEntity* tracked = gfxCamera_FindEntity(m_tracked))
    {
        // Compares the entities found as well as the stored values, since the direction from an
        // entity to itself would be a zero vector.
        if (tracked->GetId() == entity->GetId())
            return;
        const maVector3D d = maVector3D_Unit(Sub(tracked->GetPosition(), m_entityPosition));
        float targetPitch = 0.0f;
        float targetYaw = 0.0f;
        GetAnglesToTarget(m, d, &targetPitch, &targetYaw);
        TurnTowards(&m_pitch, &m_yaw, targetPitch, targetYaw, frameTime);
    }
    const aiNetworkGlobals* globals = aiNetwork_GetGlobals();
    const float k = globals != nullptr ? globals->TurretFreedomOfMovement : 1.0f;
    // Manual input is added after the automatic turn, so while tracking it pushes the aim off the
    // target and the next update starts pulling it back. Without a tracked entity the input alone
    // moves the aim.
    m_pitch += m_pitchInput * frameTime * k;
    m_yaw = gfxCamera_WrapAngle(m_yaw + m_yawInput * frameTime * k);
    // The limit stops 0.025 rad short of a right angle, about 88.6 degrees. At the full angle the
    // aim would lie along the up axis and the cross products below would vanish.
    m_pitch = std::clamp(m_pitch, -1.5457964f, 1.5457964f);

    // The quarter turn makes yaw 0 point along local z: pitch 0 and yaw 0 give (0, 0, 1). Pitch
    // enters y negated, to match GetAnglesToTarget.
    const float a = m_yaw + 0.5f * gfxCamera_Pi;
    const maVector3D local(std::cos(m_pitch) * std::cos(a), -std::sin(m_pitch), std::sin(a) * std::cos(m_pitch));
    maMatrix4x4_TransformVector(&m_aimOffset, m, Mul(local, 1000.0f));
    const maVector3D up = maMatrix4x4_GetAxis(m, 1);
    const maVector3D d = maVector3D_Unit(m_aimOffset);
    // The double cross product gives the part of up at right angles to the aim, reversed.
    // Subtracting 15 times this from the position therefore raises the eye above the line of aim.
    const maVector3D n = maVector3D_Unit(Cross(d, maVector3D_Unit(Cross(d, maVector3D_Unit(up)))));
    const float f = gfxCamera_GetFollowStandardFov() * gfxCamera_DegreesToRadians;
    // Larger entities push the eye farther back. A radius of 10 and a field of view of 60 degrees
    // give 10 / tan(36 degrees), about 13.8.
    const float back = gfxCamera_CollisionRadius(entity) / std::tan(0.6f * f);
    const maVector3D eye = Sub(Sub(m_entityPosition, Mul(n, 15.0f)), Mul(d, back));
    // The target is offset from the eye, not from the entity, so the view runs parallel to the
    // aim.
    gfxCamera_WriteLookAt(context, {Add(eye, m_aimOffset), eye, up});
    context->fieldOfView = f;
}

// ---- Look to target ----

void gfxLookToTargetCameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    const aiEntity* entity = gfxCamera_FindEntity(m_entity);
    const aiEntity* target = gfxCamera_FindEntity(GetTarget());
    // An entity looking at itself would have no direction, so that case writes nothing.
    if (entity == nullptr || target == nullptr || entity->GetId() == target->GetId())
        return;
    static const gfxLookToTargetAttributes defaults;
    const gfxLookToTargetAttributes& a = m_attributes != nullptr ? *m_attributes : defaults;
    const maMatrix4x4 m = entity->GetWorldMatrix();
    const maVector3D up = maMatrix4x4_GetAxis(m, 1);
    const maVector3D pivot = Add(maMatrix4x4_GetAxis(m, 3), Mul(up, a.VerticalOffset));
    const maVector3D targetPosition = target->GetPosition();
    const maVector3D d = maVector3D_Unit(Sub(targetPosition, pivot));
    const float f = gfxCamera_GetFollowFov() * gfxCamera_DegreesToRadians;
    // Backs off until the entity's radius fills the wanted share of half the field of view. With a
    // fraction of 0.2, 60 degrees and a radius of 10 this is 10 / tan(6 degrees), about 95.
    const float distance = gfxCamera_CollisionRadius(entity) / std::tan(0.5f * a.PlayerScreenSpaceFraction * f);
    // The eye is behind the pivot on the line from the target, so the entity stays in the
    // foreground with the target beyond it.
    gfxCamera_WriteLookAt(context, {targetPosition, Sub(pivot, Mul(d, distance)), up});
    context->fieldOfView = f;
}

// ---- Controller orbit ----

void gfxControllerOrbitCameraManipulator::Activate()
{
    // Without an input manager the camera still runs, only with no steering.
    if (ctlSignalManager* signals = gfxCamera_GetInputSignals())
    {
        using Self = gfxControllerOrbitCameraManipulator;
        m_connections.Connect(*signals, "Camera_Pitch", this, ctlInputMethodOf<Self, &Self::OnPitch>, 0);
        m_connections.Connect(*signals, "Camera_Yaw", this, ctlInputMethodOf<Self, &Self::OnYaw>, 0);
        m_connections.Connect(*signals, "Camera_ForwardBack", this, ctlInputMethodOf<Self, &Self::OnForwardBack>, 0);
        m_connections.Connect(*signals, "SlewCamera_Faster", this, ctlInputMethodOf<Self, &Self::OnFastMove>, 0);
        m_connections.Connect(*signals, "SlewCamera_Slower", this, ctlInputMethodOf<Self, &Self::OnSlowMove>, 0);
    }
    m_distance = 30.0f;
    maVector3D position(0.0f, 0.0f, 0.0f), forward, up;
    maQuaternion rotation;
    gfxPlayerCameras_MainCamera(&position, &forward, &up, &rotation);
    maVector3D d = m_target != nullptr ? Sub(m_target->GetPosition(), position) : maVector3D(0.0f, 0.0f, 0.0f);
    // With no target, or with the camera practically on it, there is no direction to normalise, so
    // the view starts along z.
    d = maVector3D::LengthSquared(d) <= gfxCamera_Epsilon ? maVector3D(0.0f, 0.0f, 1.0f) : maVector3D_Unit(d);
    gfxCamera_DirectionAngles(d, &m_yaw, &m_pitch);
}

void gfxControllerOrbitCameraManipulator::Deactivate()
{
    m_connections.DisconnectAll();
}

void gfxControllerOrbitCameraManipulator::Update(slCamera*, float frameTime, slCameraContext* context)
{
    if (m_target == nullptr)
        return;
    // Fast wins when both are held. The factor changes only the speed of moving in and out, not
    // the turning.
    const float s = m_fast != 0 ? 10.0f : (m_slow != 0 ? 0.25f : 1.0f);
    m_pitch += m_pitchInput * gfxCamera_SteerTurnRate * frameTime;
    m_yaw += m_yawInput * gfxCamera_SteerTurnRate * frameTime;
    m_distance -= m_forwardBackInput * gfxCamera_SteerMoveSpeed * s * frameTime;
    // Yaw and pitch are applied within the target's own orientation, so the camera swings round
    // with the target as it turns.
    const maQuaternion q = gfxCamera_Product(m_target->GetOrientation(), gfxCamera_YawPitch(m_yaw, m_pitch));
    const maVector3D position = m_target->GetPosition();
    gfxCamera_WriteLookAt(context,
                          {position, Sub(position, Mul(gfxCamera_AxisOf(q, 2), m_distance)), gfxCamera_AxisOf(q, 1)});
}

namespace
{
// An axis input keeps the value whenever it changed.
void gfxPlayerCameras_Axis(float* field, const ctlInputData& data)
{
    // The stored value lasts between events, so a stick held still keeps steering until a new
    // change arrives.
    if (data.GetChange() != 0.0f)
        *field = data.GetValue();
}
} // namespace

bool gfxControllerOrbitCameraManipulator::OnPitch(const ctlInputData& data)
{
    gfxPlayerCameras_Axis(&m_pitchInput, data);
    return false;
}

bool gfxControllerOrbitCameraManipulator::OnYaw(const ctlInputData& data)
{
    gfxPlayerCameras_Axis(&m_yawInput, data);
    return false;
}

bool gfxControllerOrbitCameraManipulator::OnForwardBack(const ctlInputData& data)
{
    gfxPlayerCameras_Axis(&m_forwardBackInput, data);
    return false;
}

bool gfxControllerOrbitCameraManipulator::OnFastMove(const ctlInputData& data)
{
    m_fast = data.IsDown() ? 1 : 0;
    return false;
}

bool gfxControllerOrbitCameraManipulator::OnSlowMove(const ctlInputData& data)
{
    m_slow = data.IsDown() ? 1 : 0;
    return false;
}

// ---- Slew ----

gfxSlewCameraManipulator::gfxSlewCameraManipulator()
{
    s_gfxSlewCameraActive = false;
}

gfxSlewCameraManipulator::~gfxSlewCameraManipulator()
{
    // The connections were made with this object's address, so they must go before the object
    // does.
    m_connections.DisconnectAll();
    s_gfxSlewCameraActive = false;
}

void gfxSlewCameraManipulator::Activate()
{
    // The flag is raised even when no input manager exists and nothing can be connected.
    s_gfxSlewCameraActive = true;
    ctlSignalManager* signals = gfxCamera_GetInputSignals();
    // Activating twice without a Deactivate between keeps the existing connections instead of
    // using up further slots.
    if (signals == nullptr || m_connections.IsConnected())
        return;
    using Self = gfxSlewCameraManipulator;
    m_connections.Connect(*signals, "SlewCamera_RotateUpDown", this, ctlInputMethodOf<Self, &Self::OnPitch>, 0);
    m_connections.Connect(*signals, "SlewCamera_RotateLeftRight", this, ctlInputMethodOf<Self, &Self::OnYaw>, 0);
    m_connections.Connect(*signals, "SlewCamera_ForwardBackward", this, ctlInputMethodOf<Self, &Self::OnForwardBack>, 0);
    m_connections.Connect(*signals, "SlewCamera_StrafeUpDown", this, ctlInputMethodOf<Self, &Self::OnUpDown>, 0);
    m_connections.Connect(*signals, "SlewCamera_StrafeLeftRight", this, ctlInputMethodOf<Self, &Self::OnStrafe>, 0);
    m_connections.Connect(*signals, "SlewCamera_Faster", this, ctlInputMethodOf<Self, &Self::OnFastMove>, 0);
    m_connections.Connect(*signals, "SlewCamera_Slower", this, ctlInputMethodOf<Self, &Self::OnSlowMove>, 0);
    m_connections.Connect(*signals, "SlewCamera_ZoomReset", this, ctlInputMethodOf<Self, &Self::OnChangeFOV>, 0);
    m_connections.Connect(*signals, "SlewCamera_ReorientUp", this,
                          ctlInputMethodOf<Self, &Self::OnRealignCamera>, 0);
    m_connections.Connect(*signals, "SlewCamera_Roll", this, ctlInputMethodOf<Self, &Self::OnRoll>, 0);
}

void gfxSlewCameraManipulator::Deactivate()
{
    s_gfxSlewCameraActive = false;
    m_connections.DisconnectAll();
    // Once disconnected, no release event can arrive, so a key or stick held at this moment would
    // otherwise still act on the next activation. The angles are kept, so the view resumes in the
    // same orientation.
    m_pitchInput = m_yawInput = m_forwardBackInput = m_upDownInput = m_strafeInput = m_rollInput = 0.0f;
    m_fast = m_slow = m_changeFov = 0;
}

void gfxSlewCameraManipulator::Update(slCamera* camera, float, slCameraContext* context)
{
    maVector3D position(0.0f, 0.0f, 0.0f);
    if (camera != nullptr)
        camera->GetPosition(&position);
    // The step comes from the local time at the camera's position, not from the frame time passed
    // in.
    const float dt = gfxCamera_LocalTimeStepAt(position, 0.0f);
    float s = m_speedScale;
    if (m_fast != 0)
        s = 10.0f;
    else if (m_slow != 0)
        s = 0.25f;
    // While this input is held, forward and back change the field of view. The speed is then
    // zeroed, which stops movement on all three axes, but turning goes on.
    if (m_changeFov != 0)
    {
        context->fieldOfView += m_forwardBackInput * s * 0.1f;
        s = 0.0f;
    }
    m_yaw -= m_yawInput * gfxCamera_SteerTurnRate * dt;
    m_roll -= m_rollInput * gfxCamera_SteerTurnRate * dt;
    // Stopping just short of vertical keeps the view from tipping over the top.
    const float limit = 89.9f * gfxCamera_DegreesToRadians;
    m_pitch = std::clamp(m_pitch - m_pitchInput * gfxCamera_SteerTurnRate * dt, -limit, limit);
    // One press levels the camera once: the request is cleared here. Yaw is left alone, so the
    // heading stays.
    if (m_realign != 0)
    {
        m_roll = 0.0f;
        m_pitch = 0.0f;
        m_realign = 0;
    }
    const maQuaternion q = gfxEulerToQuaternion(m_roll, m_pitch, m_yaw);
    // The movement is in the camera's own axes and is rotated into the world below, so forward
    // means where the camera now looks, with this update's turn included.
    const maVector3D move = Mul(maVector3D(-m_strafeInput, -m_upDownInput, m_forwardBackInput),
                                gfxCamera_SteerMoveSpeed * s * dt);
    // The eye continues from the one in the context, because this class stores only angles.
    // Whatever put that eye there decides where the movement starts.
    const gfxCameraLookAt before = gfxCamera_ReadLookAt(*context);
    const maVector3D eye = Add(before.eye, gfxCamera_Rotate(q, move));
    // Kept across the write, so the value changed by the zoom input above is what ends up in the
    // context.
    const float fieldOfView = context->fieldOfView;
    gfxCamera_WriteLookAt(context, {Add(eye, Mul(gfxCamera_AxisOf(q, 2), 50.0f)), eye, gfxCamera_AxisOf(q, 1)});
    context->fieldOfView = fieldOfView;
}

bool gfxSlewCameraManipulator::OnPitch(const ctlInputData& data)
{
    gfxPlayerCameras_Axis(&m_pitchInput, data);
    return false;
}

bool gfxSlewCameraManipulator::OnYaw(const ctlInputData& data)
{
    gfxPlayerCameras_Axis(&m_yawInput, data);
    return false;
}

bool gfxSlewCameraManipulator::OnForwardBack(const ctlInputData& data)
{
    gfxPlayerCameras_Axis(&m_forwardBackInput, data);
    return false;
}

bool gfxSlewCameraManipulator::OnUpDown(const ctlInputData& data)
{
    gfxPlayerCameras_Axis(&m_upDownInput, data);
    return false;
}

bool gfxSlewCameraManipulator::OnStrafe(const ctlInputData& data)
{
    gfxPlayerCameras_Axis(&m_strafeInput, data);
    return false;
}

bool gfxSlewCameraManipulator::OnRoll(const ctlInputData& data)
{
    gfxPlayerCameras_Axis(&m_rollInput, data);
    return false;
}

bool gfxSlewCameraManipulator::OnFastMove(const ctlInputData& data)
{
    m_fast = data.IsDown() ? 1 : 0;
    return false;
}

bool gfxSlewCameraManipulator::OnSlowMove(const ctlInputData& data)
{
    m_slow = data.IsDown() ? 1 : 0;
    return false;
}

bool gfxSlewCameraManipulator::OnChangeFOV(const ctlInputData& data)
{
    m_changeFov = data.IsDown() ? 1 : 0;
    return false;
}

bool gfxSlewCameraManipulator::OnRealignCamera(const ctlInputData& data)
{
    // Reacts to the press and not to the held state, so holding the button does not level the
    // camera on every update.
    if (data.IsPressed())
        m_realign = 1;
    return false;
}
