/*
 * Places a chase view behind an entity from tuning records chosen by the entity's plane name and
 * the camera style. SetEntity looks the records up, and Update then blends the standard and
 * near-ground records by height above ground, builds a wanted eye, target and up from the plane's
 * matrix, and moves the kept ones part of the way there. Those kept values carry over between
 * frames, so a snap is needed wherever the view has to start in place instead of gliding in. The
 * lagged pose is also stored as a matrix in transform, and the finished view goes to the camera
 * context.
 */
#include "Graphics/Cameras/GFX_FollowPlaneCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Cameras/GFX_Camera.h"
#include "Graphics/Swarms/GFX_SwarmActorIndex.h"
#include "Maths/MA_VectorValue.h"
#include "Metagame/ME_GameState.h"

namespace
{
using maVectorOps::Add;
using maVectorOps::Mul;
using maVectorOps::Sub;

// When set, this replaces the physics query for the ground height; null means physics is asked.
gfxFollowPlaneCameraManipulator::GroundHeightFunction s_gfxFollowGroundHeight = nullptr;
// A negative value means no override, and the style then comes from the game state.
int32_t s_gfxFollowStyleOverride = -1;

int32_t gfxFollow_Style()
{
    if (s_gfxFollowStyleOverride >= 0)
        return s_gfxFollowStyleOverride;
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->chaseCameraStyle : 0;
}

maVector3D gfxFollow_Transform(const maMatrix4x4& m, const maVector3D& p)
{
    maVector3D r;
    return *maMatrix4x4_TransformPoint(&r, m, p);
}

// The name of the render actor of the entity's prototype ("" without one).
std::string gfxFollow_PlaneName(const aiEntity* entity)
{
    if (entity == nullptr)
        return std::string();
    // An entity without a prototype stands for itself, so its own type and actor ID pick the name.
    const aiEntity* prototype = entity->GetPrototype();
    if (prototype == nullptr)
        prototype = entity;
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    gfxSwarmActorIndex* index = spec != nullptr ? spec->GetSwarmActorIndex() : nullptr;
    if (index == nullptr)
        return std::string();
    const char* name =
        index->GetActorName(aiEntity_GetSwarmKind(prototype->type), int32_t(prototype->swarmActorID), nullptr);
    return name != nullptr ? std::string(name) : std::string();
}

bool gfxFollow_IsPlayer(const aiEntity* entity)
{
    return entity != nullptr && entity->type == aiEntityType_PlayerAircraft;
}

// True only when the entity is the player object itself and that player's input reports look-back;
// another entity of the player type does not count.
bool gfxFollow_LookBack(const aiEntity* entity)
{
    if (!gfxFollow_IsPlayer(entity))
        return false;
    const aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
    return player != nullptr && static_cast<const aiEntity*>(player) == entity && player->m_input != nullptr &&
           player->m_input->IsLookBackActive();
}

// Without physics the ground counts as the lowest float, so the height above it is huge and, with
// the low altitude below the high one, the near-ground weight goes to 0.
float gfxFollow_GroundHeight(const maVector3D& point, float margin, twTerrainQueryHint* hint)
{
    if (s_gfxFollowGroundHeight != nullptr)
        return s_gfxFollowGroundHeight(point, margin);
    const twPhysicsSceneManager* physics = twPhysicsSceneManager::GetInstance();
    return physics != nullptr ? physics->GetGroundHeightNear(point, margin, hint) : -3.4028235e38f;
}

// Each component of the difference scaled by the lag.
maVector3D gfxFollow_Lag(const maVector3D& from, const maVector3D& to, const maVector3D& lag)
{
    // The lag is the fraction covered in one call: from 0 towards (10, 10, 10) with lag (0.1, 0.5,
    // 1) gives (1, 5, 10). A lag of 1 arrives at once and 0 stays put.
    const maVector3D d = Sub(to, from);
    return Add(from, maVector3D(d.x * lag.x, d.y * lag.y, d.z * lag.z));
}
} // namespace

void gfxFollowPlaneCameraManipulator::SetGroundHeightFunction(GroundHeightFunction function)
{
    s_gfxFollowGroundHeight = function;
}

void gfxFollowPlaneCameraManipulator::SetStyleOverride(int32_t style)
{
    s_gfxFollowStyleOverride = style;
}

gfxFollowPlaneCameraManipulator::gfxFollowPlaneCameraManipulator(const aiEntity* entity)
    : gfxWeightedCameraManipulator(2), m_entity(entity)
{
}

bool gfxFollowPlaneCameraManipulator::UpdateWhenInactive() const
{
    return gfxCamera_GetManipulatorWeight(10) > 0.0f;
}

// Snaps only while manipulator 10 has no weight. With some weight left, the lagged eye, target and
// up carry on from where they are and the view does not jump.
void gfxFollowPlaneCameraManipulator::Activate()
{
    if (!UpdateWhenInactive())
        SnapToPlayerPlane();
}

// The records depend on the plane's name, so they are looked up again with each new entity. The
// lagged eye and target are left alone, so without a snap the view glides over to the new entity.
void gfxFollowPlaneCameraManipulator::SetEntity(const aiEntity* entity)
{
    m_entity = entity;
    LookUpAttributes();
}

// Lists record names from general to specific. Plane "Hawk" in style 1 gives Default, Hawk,
// Hawk_CLOSE as standard; near ground gives Default, then that whole list, then Default_NEARGROUND
// and Hawk_NEARGROUND. A null name adds no plane entry, but the suffixed names are still added
// with nothing in front of the suffix.
void gfxFollowPlaneCameraManipulator::BuildNameLists(const char* planeName, int32_t style,
                                                     std::vector<std::string>* standard,
                                                     std::vector<std::string>* nearGround)
{
    const std::string plane = planeName != nullptr ? planeName : "";
    standard->assign(1, "Default");
    if (planeName != nullptr)
        standard->push_back(plane);
    switch (style)
    {
    case 1:
        standard->push_back(plane + "_CLOSE");
        break;
    case 3:
        standard->push_back(plane + "_BOTTOM");
        break;
    case 2:
    case 4:
        standard->push_back("Default_VERITE");
        standard->push_back(plane + "_VERITE");
        break;
    default:
        break;
    }
    nearGround->assign(1, "Default");
    nearGround->insert(nearGround->end(), standard->begin(), standard->end());
    nearGround->push_back("Default_NEARGROUND");
    nearGround->push_back(plane + "_NEARGROUND");
}

void gfxFollowPlaneCameraManipulator::LookUpAttributes()
{
    // The style is read here for the names, while UpdateStandard reads it every frame. After a
    // style change the records stay those of the old style until this runs again.
    std::vector<std::string> standard, nearGround;
    const std::string plane = gfxFollow_PlaneName(m_entity);
    BuildNameLists(m_entity != nullptr ? plane.c_str() : nullptr, gfxFollow_Style(), &standard, &nearGround);
    m_collection = gfxCameraRecords_FindFollowCameras();
    m_standard = m_nearGround = nullptr;
    if (m_collection != nullptr)
    {
        // These pointers lead into the strings of the two lists, so the lists must stay unchanged
        // until FindAttributes has returned.
        std::vector<const char*> names;
        for (const std::string& name : standard)
            names.push_back(name.c_str());
        m_standard = m_collection->FindAttributes(names.data(), int32_t(names.size()));
        names.clear();
        for (const std::string& name : nearGround)
            names.push_back(name.c_str());
        m_nearGround = m_collection->FindAttributes(names.data(), int32_t(names.size()));
    }
    if (m_standard == nullptr || m_nearGround == nullptr)
        crDebug_FatalError("gfxFollowPlaneCameraManipulator failed to find camera attributes");
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    if (spec != nullptr)
    {
        m_missionSettings.BlendCameraAltitudeHigh = spec->GetBlendCameraAltitudeHigh();
        m_missionSettings.BlendCameraAltitudeLow = spec->GetBlendCameraAltitudeLow();
        m_missionSettings.HeightTestLookAheadTime = spec->GetHeightTestLookAheadTime();
        m_missionSettings.MinBlendDuration = spec->GetMinBlendDuration();
        // Points at this object's own copy of the mission values. Null, without a mission spec,
        // switches the near-ground blend off and leaves its weight as it is.
        m_nearGroundSettings = &m_missionSettings;
    }
    else
        m_nearGroundSettings = nullptr;
}

// Moves the eye to the far side of the plane along the view line and looks back at the old eye.
// With the eye at the origin looking along +z and the plane at (0, 3, 20), the distance along the
// view is 20, so the new eye is (0, 0, 40).
gfxCameraLookAt gfxFollowPlaneCameraManipulator::MirrorLookBack(const gfxCameraLookAt& view,
                                                                const maVector3D& planePosition)
{
    const maVector3D n = maVector3D_Unit(Sub(view.target, view.eye));
    const maVector3D along = Mul(n, maVector3D::Dot(Sub(planePosition, view.eye), n));
    return {view.eye, Add(view.eye, Mul(along, 2.0f)), view.up};
}

// Rises from 0 to 1 at minSpeed, then falls back to 0 at maxSpeed. With 50 and 150, speed 25 gives
// 0.5, 50 gives 1, 100 gives 0.5 and 150 gives 0. Equal limits never reach the division.
float gfxFollowPlaneCameraManipulator::DriftFactor(float speed, float minSpeed, float maxSpeed)
{
    if (speed < minSpeed)
        return speed > 0.0f ? speed / minSpeed : 0.0f;
    if (speed < maxSpeed)
        return 1.0f - std::max(speed - minSpeed, 0.0f) / (maxSpeed - minSpeed);
    return 0.0f;
}

// Tests the ground where the entity will be after the look-ahead time, so the blend starts before
// the plane gets there.
void gfxFollowPlaneCameraManipulator::UpdateNearGroundBlend(float frameTime)
{
    if (m_entity == nullptr || m_nearGroundSettings == nullptr)
        return;
    UpdateNearGroundBlendAt(
        Add(m_entity->GetPosition(), Mul(m_entity->GetVelocity(), m_nearGroundSettings->HeightTestLookAheadTime)),
        frameTime);
}

void gfxFollowPlaneCameraManipulator::UpdateNearGroundBlendAt(const maVector3D& point, float frameTime)
{
    if (m_nearGroundSettings == nullptr)
        return;
    const gfxNearGroundSettings& s = *m_nearGroundSettings;
    const float ground = gfxFollow_GroundHeight(point, s.BlendCameraAltitudeHigh, &m_hint);
    // The height and the target are refreshed even when frameTime is 0; only the weight waits.
    m_heightAboveGround = point.y - ground;
    // The span is negative when the low altitude lies below the high one, which makes the weight
    // grow as the plane sinks. With high 200 and low 50, a height of 125 gives -75 / -150 = 0.5,
    // and 50 or less gives 1. A zero span becomes a plain switch at that altitude.
    const float span = s.BlendCameraAltitudeLow - s.BlendCameraAltitudeHigh;
    m_nearGroundTarget =
        span != 0.0f ? std::clamp((m_heightAboveGround - s.BlendCameraAltitudeHigh) / span, 0.0f, 1.0f)
                     : (m_heightAboveGround <= s.BlendCameraAltitudeLow ? 1.0f : 0.0f);
    // A frame without time changes nothing; a negative one (a snap) jumps.
    if (frameTime == 0.0f)
        return;
    // Limits the speed of the blend: 0.1 s with a duration of 2 s gives a step of 0.05. The
    // largest float lets the weight reach its target in one call.
    const float step = frameTime > 0.0f && s.MinBlendDuration > 0.0f ? frameTime / s.MinBlendDuration : 3.4028235e38f;
    m_nearGroundWeight = gfxCamera_Approach(m_nearGroundWeight, m_nearGroundTarget, step);
}

maMatrix4x4 gfxFollowPlaneCameraManipulator::PlaneMatrix() const
{
    return m_entity != nullptr ? m_entity->GetWorldMatrix() : maMatrix4x4_Identity;
}

// Uses the lagged pose without the avoidance lift or the look-back mirror, so this matrix does not
// turn round when the player looks back.
maMatrix4x4 gfxFollowPlaneCameraManipulator::GetLookAtMatrix() const
{
    maMatrix4x4 m;
    maMatrix4x4_MakeOrientation(&m, m_eye, Sub(m_lookTarget, m_eye), m_cameraUp);
    return m;
}

void gfxFollowPlaneCameraManipulator::SnapToPlayerPlane()
{
    if (m_entity == nullptr || m_entity->type == aiEntityType_DyingAircraft || m_standard == nullptr ||
        m_nearGround == nullptr)
        return;
    // The negative time makes the near-ground weight jump to its target, which must happen before
    // the records are blended with it.
    UpdateNearGroundBlend(-1.0f);
    gfxFollowPlaneCameraManipulatorDB a = *m_standard;
    a.Blend(*m_nearGround, m_nearGroundWeight);
    const maMatrix4x4 p = PlaneMatrix();
    const gfxFollowCameraHints hints;
    const float s = a.OLD.Offset;
    const float g = a.OLD.GunElevation;
    m_eye = gfxFollow_Transform(
        p, maVector3D(s * hints.offset.x, s * (1.0f + g * 0.25f * 0.18f) * hints.offset.y, s * hints.offset.z));
    m_smoothedUp = maMatrix4x4_GetAxis(p, 1);
    // Tilts the aim down by GunElevation / 100 and keeps the distance at TargetOffset.z, because
    // the direction is made unit length first. Elevation 10 and distance 100 give about (0, -9.95,
    // 99.5).
    const maVector3D targetOffset = Mul(maVector3D_Unit(maVector3D(0.0f, -g / 100.0f, 1.0f)), a.OLD.TargetOffset.z);
    const maVector3D t = gfxFollow_Transform(p, targetOffset);
    // The lagged forward axis starts as the plane's own.
    m_laggedForward = maMatrix4x4_GetAxis(p, 2);
    m_smoothedTarget = m_lookTarget = t;
    m_cameraUp = maVector3D(0.0f, 1.0f, 0.0f);
    // Gives UpdateStandard a valid matrix to hold if the entity starts dying before the next
    // update.
    m_lastPlaneMatrix = p;
}

void gfxFollowPlaneCameraManipulator::Update(slCamera*, float frameTime, slCameraContext* context)
{
    UpdateStandard(frameTime, context);
    // The chase view's frame for the player's assisted steering.
    transform = GetLookAtMatrix();
}

void gfxFollowPlaneCameraManipulator::UpdateStandard(float frameTime, slCameraContext* context)
{
    const int32_t style = gfxFollow_Style();
    UpdateNearGroundBlend(frameTime);
    // Default values stand in when no standard record was found.
    gfxFollowPlaneCameraManipulatorDB a;
    if (m_standard != nullptr)
    {
        a = *m_standard;
        if (m_nearGround != nullptr)
            a.Blend(*m_nearGround, m_nearGroundWeight);
    }
    const bool player = gfxFollow_IsPlayer(m_entity);
    const gfxFollowCameraHints hints;
    if (player)
    {
        const float step = hints.sideRate * a.VertiteChangeSideSensitivity * frameTime;
        m_side = gfxCamera_Approach(m_side, hints.sideTarget, step);
    }

    const float g = a.OLD.GunElevation;
    // Entities other than the player get a fixed offset, 3 up and 20 behind. With Offset 2 and no
    // gun elevation it becomes 4.5 up and 40 behind, since the height follows the scale at half
    // rate.
    maVector3D o = player ? hints.offset : maVector3D(0.0f, 3.0f, -20.0f);
    o.y *= 1.0f + g * 0.25f * 0.18f;
    const float s = a.OLD.Offset;
    o = maVector3D(o.x * s, o.y * (s * 0.5f + 0.5f), o.z * s);
    const float speed = m_entity != nullptr ? maVector3D::Length(m_entity->GetVelocity()) : 0.0f;
    const float q = DriftFactor(speed, a.OLD.MinDriftSpeed, a.OLD.MaxDriftSpeed);
    o.y += a.OLD.HeightOffset;

    // The plane matrix; a dying player keeps the last valid one.
    maMatrix4x4 p = m_lastPlaneMatrix;
    if (m_entity != nullptr && m_entity->type != aiEntityType_DyingAircraft)
    {
        p = PlaneMatrix();
        m_lastPlaneMatrix = p;
    }
    // Style 3 bends the matrix's forward axis for the eye and target below; this copy gives the up
    // axis and the avoidance lift the plane's real attitude again.
    const maMatrix4x4 unlagged = p;
    if (style == 3 && m_entity != nullptr)
    {
        // Style 3 lags the direction instead of the position. The difference is taken into plane
        // space so that PositionLag acts along the plane's own axes, then goes back to world space
        // and into the kept forward axis.
        const maVector3D forward = maMatrix4x4_GetAxis(p, 2);
        maVector3D d;
        maMatrix4x4_InverseTransformVector(&d, p, Sub(forward, m_laggedForward));
        d = maVector3D(d.x * a.OLD.PositionLag.x, d.y * a.OLD.PositionLag.y, d.z * a.OLD.PositionLag.z);
        maVector3D world;
        maMatrix4x4_TransformVector(&world, p, d);
        m_laggedForward = maVector3D_Unit(Add(m_laggedForward, world));
        maMatrix4x4_SetAxis(&p, 2, m_laggedForward, 0.0f);
    }
    // The point above the plane at the camera's height; its distance from the eye later sets how
    // far away the focus lies.
    const maVector3D pivot = gfxFollow_Transform(p, maVector3D(0.0f, o.y, 0.0f));
    m_focus = pivot;
    maVector3D desired = gfxFollow_Transform(p, o);
    // Draws the target closer as the drift factor grows: a distance of 100 becomes 75 at 0.5 and
    // 50 at 1.
    const float zt = a.OLD.TargetOffset.z * (1.0f - q / 2.0f);
    const maVector3D targetOffset = Mul(maVector3D_Unit(maVector3D(0.0f, -g / 100.0f, 1.0f)), zt);
    maVector3D target = gfxFollow_Transform(p, targetOffset);
    if (style == 3)
        p = unlagged;
    maVector3D up = maMatrix4x4_GetAxis(p, 1);
    if (m_entity == nullptr)
    {
        desired = maVector3D(0.0f, 300.0f, 0.0f);
        target = maVector3D(0.0f, 300.0f, 0.0f);
        up = maVector3D(0.0f, 1.0f, 0.0f);
    }

    maVector3D eye = desired;
    // Within 0.0001 the eye takes the wanted place, which ends the endless approach. Style 3 takes
    // it directly, its lag being in the matrix already.
    if (style != 3 && maVector3D::Length(Sub(desired, m_eye)) > 0.0001f)
        eye = gfxFollow_Lag(m_eye, desired, a.OLD.PositionLag);
    // A TargetLag of 0.2 with the target 10 away moves 2 in this call and leaves 8. The up vector
    // below works the same way with RollLag.
    m_smoothedTarget = maVector3D::Length(Sub(target, m_smoothedTarget)) > 0.0001f
                           ? Add(m_smoothedTarget, Mul(Sub(target, m_smoothedTarget), a.OLD.TargetLag))
                           : target;
    m_smoothedUp = maVector3D::Length(Sub(up, m_smoothedUp)) > 0.0001f
                       ? Add(m_smoothedUp, Mul(Sub(up, m_smoothedUp), a.RollLag))
                       : up;
    // Stored before the avoidance lift and the mirror, so neither feeds into the next frame's lag.
    m_eye = eye;
    const maVector3D outputUp = m_smoothedUp;
    m_lookTarget = m_smoothedTarget;
    m_cameraUp = outputUp;

    maMatrix4x4 orientation;
    maMatrix4x4_MakeOrientation(&orientation, eye, Sub(m_smoothedTarget, eye), outputUp);
    // The focus lies on the lagged view line at the pivot's distance from the eye, not at the
    // smoothed target.
    m_focus = Add(eye, Mul(maMatrix4x4_GetAxis(orientation, 2), maVector3D::Length(Sub(pivot, eye))));
    // Only the eye is lifted, so the view tips down towards the unchanged focus.
    eye = Add(eye, Mul(maMatrix4x4_GetAxis(p, 1), m_avoidanceHeight));

    gfxCameraLookAt out = {m_focus, eye, outputUp};
    context->fieldOfView = a.Fov * 0.017453292f;
    // Done last, on the finished view; axis 3 of the matrix is the plane's position.
    if (gfxFollow_LookBack(m_entity))
        out = MirrorLookBack(out, maMatrix4x4_GetAxis(p, 3));
    gfxCamera_WriteLookAt(context, out);
}
