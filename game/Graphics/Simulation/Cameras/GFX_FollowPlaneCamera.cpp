/*
 * Keeps a chase view behind an aircraft, easing eye, target and up from one update to the next.
 * SetEntity looks up the attribute sets by plane name and camera style, SnapToPlayerPlane places
 * the view without easing, and Update then runs either the standard or the verite path. Both paths
 * first move the near-ground weight, blend the two attribute sets with it, build an offset in the
 * plane's frame and write the result to the context. The smoothed members are both the result of
 * one update and the start of the next, so the order of reads and writes matters. Mirroring for
 * look-back is applied last, to the output alone.
 */
#include "Graphics/Simulation/Cameras/GFX_FollowPlaneCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/Player/AI_SpeedFOVCorrelation.h"
#include "AI/Flight/AI_PhysicsProperties.h"
#include "AI/World/AI_EntitySettings.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitTests.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_VectorValue.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "SL_Camera.h"

namespace
{
using maVectorOps::Add;
using maVectorOps::Mul;
using maVectorOps::Sub;

// While null, ground queries go to the physics scene; a replacement gets the point and the margin
// but not the hint.
gfxFollowPlaneCameraManipulator::GroundHeightFunction s_gfxFollowGroundHeight = nullptr;
// A negative value means no override, here and for the controls below, so 0 is a real choice.
int32_t s_gfxFollowStyleOverride = -1;
int32_t s_gfxFollowControlsOverride = -1;

bool gfxFollow_CrosshairAvoidance()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->EnableCameraCrosshairAvoidance;
}

bool gfxFollow_CentreCrosshair()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->CentreCrosshairOnScreen;
}

int32_t gfxFollow_Style()
{
    if (s_gfxFollowStyleOverride >= 0)
        return s_gfxFollowStyleOverride;
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->CameraStyle : 0;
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
    // An entity without a prototype serves as its own. A missing mission spec, actor index or name
    // ends in an empty string, not in an error.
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

bool gfxFollow_LookBack(const aiEntity* entity)
{
    if (!gfxFollow_IsPlayer(entity))
        return false;
    // The type alone is not enough: the entity must also be the local player's aircraft, because
    // the look-back input belongs to that player.
    const aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
    return player != nullptr && static_cast<const aiEntity*>(player) == entity && player->m_input != nullptr &&
           player->m_input->IsLookBackActive();
}

float gfxFollow_GroundHeight(const maVector3D& point, float margin, twTerrainQueryHint* hint)
{
    if (s_gfxFollowGroundHeight != nullptr)
        return s_gfxFollowGroundHeight(point, margin);
    const twPhysicsSceneManager* physics = twPhysicsSceneManager::GetInstance();
    // Without a physics scene the ground is as low as a float allows, so the height above it is
    // huge and the near-ground target becomes 0 when the low altitude is below the high one.
    return physics != nullptr ? physics->GetGroundHeightNear(point, margin, hint) : -3.4028235e38f;
}

maVector3D gfxFollow_Scale(const maVector3D& v, const maVector3D& factors)
{
    return maVector3D(v.x * factors.x, v.y * factors.y, v.z * factors.z);
}

// Each component of the difference scaled by the lag.
maVector3D gfxFollow_Lag(const maVector3D& from, const maVector3D& to, const maVector3D& lag)
{
    // The factors count per call: 0 holds the old point, 1 reaches the new one, and 0.1 closes a
    // tenth of the gap.
    return Add(from, gfxFollow_Scale(Sub(to, from), lag));
}

// The same with the difference scaled in the frame's own axes.
maVector3D gfxFollow_LagInFrame(const maVector3D& from, const maVector3D& to, const maVector3D& lag,
                                const maMatrix4x4& frame)
{
    // Measuring the gap in the frame's axes lets the lag differ along nose, wing and height
    // however the plane is turned; world-axis factors would change their effect with the heading.
    maVector3D local, world;
    maMatrix4x4_InverseTransformVector(&local, frame, Sub(to, from));
    maMatrix4x4_TransformVector(&world, frame, gfxFollow_Scale(local, lag));
    return Add(from, world);
}

// The flight model's camera data of a player's aircraft; null for anything else and while dying.
const aiPlayerCameraData* gfxFollow_CameraData(const aiEntity* entity)
{
    // The type test guards the cast below, which holds only for a player aircraft's physics data.
    // Callers treat null as "use the world matrix or the default hints".
    if (entity == nullptr || entity->type != aiEntityType_PlayerAircraft)
        return nullptr;
    const auto* physics = static_cast<const aiFlightPhysicsPlayer*>(aiEntity_GetPhysicsData(*entity));
    return physics != nullptr ? &physics->m_cameraData : nullptr;
}

// The rotation taking the unit vector a onto the unit vector b along the shorter arc.
maQuaternion gfxFollow_ShortestArc(const maVector3D& a, const maVector3D& b)
{
    const float d = maVector3D::Dot(a, b);
    // Near d = -1 both 1 + d and the cross product vanish, and the normalisation at the end would
    // divide by almost zero.
    if (d < -0.999999f)
    {
        // Opposite: half a turn about any axis square to a.
        maVector3D axis = maVector3D_CrossOf(maVector3D(1.0f, 0.0f, 0.0f), a);
        // When a lies along X the first cross product is zero, so Z supplies the axis.
        if (maVector3D::LengthSquared(axis) < 1e-6f)
            axis = maVector3D_CrossOf(maVector3D(0.0f, 0.0f, 1.0f), a);
        axis = maVector3D_Unit(axis);
        return maQuaternion(0.0f, axis.x, axis.y, axis.z);
    }
    const maVector3D c = maVector3D_CrossOf(a, b);
    // Gives the half angle without trigonometry. For vectors at 90 degrees d is 0 and the cross
    // product has length 1, so w becomes 1 / sqrt(2), the cosine of 45 degrees.
    maQuaternion q(1.0f + d, c.x, c.y, c.z);
    const float length = std::sqrt(maQuaternion_Dot(q, q));
    return maQuaternion(q.w / length, q.x / length, q.y / length, q.z / length);
}
// The small frame constant 51 holds 1 while the player flies with the unassisted controls.
bool gfxFollow_DirectControls()
{
    // Only the low byte is compared, so the upper bits of the constant have no effect.
    return dfConstants_IsInitialised() && (*dfConstants_GetSmall(aiFlightConstant_DirectControls) & 0xFFu) == 1u;
}

bool gfxFollow_IsAircraft(const aiEntity* entity)
{
    // A range test that relies on the order of the enum: a type added between the two ends counts
    // as an aircraft too.
    return entity != nullptr && entity->type >= aiEntityType_SimpleAIAircraft &&
           entity->type <= aiEntityType_DyingAircraft;
}

// The local player's aircraft when it is the entity.
const aiPlayerAircraftEntity* gfxFollow_LocalPlayer(const aiEntity* entity)
{
    const aiPlayerAircraftEntity* player = gfxFollow_IsPlayer(entity) ? aiPlayerInput::GetPlayer() : nullptr;
    return player != nullptr && static_cast<const aiEntity*>(player) == entity ? player : nullptr;
}

// The weapon kind of a group; 0 (unknown) without one.
int32_t gfxFollow_WeaponType(const wsWeaponGroup* group)
{
    return group != nullptr ? group->GetWeaponType() : 0;
}

constexpr int32_t gfxFollow_Torpedo = 5;
} // namespace

bool gfxFollowCameraHints::Read(const aiEntity* entity)
{
    *this = gfxFollowCameraHints();
    // The reset above means a failed read leaves defaults, not values of an earlier entity; the
    // update paths rely on that and go on with them. cameraRelativeWeight is not filled here and
    // keeps its default even on success.
    const aiPlayerCameraData* camera = gfxFollow_CameraData(entity);
    if (camera == nullptr)
        return false;
    // The first chase offset is the one the flight model eases; the second is the look-at.
    offset = camera->m_chaseOffsets[0];
    lookAt = camera->m_chaseOffsets[1];
    sideTarget = camera->m_lean;
    sideRate = camera->m_leanStrength;
    return true;
}

void gfxFollowPlaneCameraManipulator::SetFlightControlsOverride(int32_t controls)
{
    s_gfxFollowControlsOverride = controls;
}

// On failure the matrix is left untouched. SnapToPlayerPlane depends on this, as it loads the
// world matrix first and lets this call replace it.
bool gfxFollowPlaneCameraManipulator::GetPlayerPlaneMatrix(maMatrix4x4* matrix) const
{
    const aiPlayerCameraData* camera = gfxFollow_CameraData(m_entity);
    if (camera == nullptr)
        return false;
    *matrix = camera->m_currentFrame;
    return true;
}

bool gfxFollowPlaneCameraManipulator::IsProfessionalMode() const
{
    if (!gfxFollow_IsPlayer(m_entity))
        return false;
    const int32_t controls =
        s_gfxFollowControlsOverride >= 0 ? s_gfxFollowControlsOverride : mePlayerProfile_GetFlightControls();
    return controls == 2;
}

// Turns the camera's up towards an upright reference about the view direction. The result is the Y
// axis of a rotation that faces along dir, so it is square to the view.
maVector3D gfxFollowPlaneCameraManipulator::StabiliseRoll(const maVector3D& dir, const maVector3D& cameraUp,
                                                          const maVector3D& smoothedUp, float planeUpY,
                                                          float frameTime)
{
    // 0 up to a vertical part of 0.7 and 1 when looking straight up or down; 0.85 gives 0.5. In a
    // steep view the world up is nearly parallel to the direction and no longer fixes the roll.
    const float steepness = std::clamp((std::fabs(dir.y) - 0.7f) / (1.0f - 0.7f), 0.0f, 1.0f);
    // The reference flips only when plane and camera are both upside down, so a plane that rolls
    // over briefly does not pull an upright camera round.
    maVector3D reference =
        planeUpY < 0.0f && cameraUp.y < 0.0f ? maVector3D(0.0f, -1.0f, 0.0f) : maVector3D(0.0f, 1.0f, 0.0f);
    if (steepness > 0.0f && maVector3D::LengthSquared(smoothedUp) > 1e-12f)
    {
        maQuaternion turn;
        // Leans the reference towards the smoothed up by the steepness: unchanged at 0, fully on
        // the smoothed up at 1.
        maQuaternion_Slerp(&turn, steepness, maQuaternion_Identity,
                           gfxFollow_ShortestArc(reference, maVector3D_Unit(smoothedUp)));
        // The copy keeps input and output apart, since the result is written to the same vector.
        maQuaternion_RotateVector(&reference, turn, maVector3D(reference));
    }
    maQuaternion from, to, blended;
    maQuaternion_FromForwardAndUp(&from, dir, cameraUp, maQuaternion_Identity);
    // The current rotation is the fallback, so when direction and reference are parallel the
    // camera keeps its roll.
    maQuaternion_FromForwardAndUp(&to, dir, reference, from);
    // The frame time itself is the share of the turn: a frame of 0.02 seconds closes 2 percent of
    // the remaining roll.
    maQuaternion_Slerp(&blended, frameTime, from, to);
    maVector3D up;
    return *maQuaternion_GetYAxis(&up, blended);
}

std::string gfxFollowPlaneCameraManipulator::PlaneName(const aiEntity* entity)
{
    return gfxFollow_PlaneName(entity);
}

float gfxFollowPlaneCameraManipulator::GroundHeightNear(const maVector3D& point, float margin, twTerrainQueryHint* hint)
{
    return gfxFollow_GroundHeight(point, margin, hint);
}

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

// Depends on the weight of slot 10: while that is above 0, Activate keeps the motion state it
// finds and does not snap.
bool gfxFollowPlaneCameraManipulator::UpdateWhenInactive() const
{
    return gfxCamera_GetManipulatorWeight(10) > 0.0f;
}

void gfxFollowPlaneCameraManipulator::Activate()
{
    if (!UpdateWhenInactive())
        SnapToPlayerPlane();
}

void gfxFollowPlaneCameraManipulator::SetEntity(const aiEntity* entity)
{
    // The entity has to be stored first, because the look-up takes the plane name from it. The eye
    // and the smoothed vectors are not moved; SnapToPlayerPlane does that.
    m_entity = entity;
    LookUpAttributes();
}

void gfxFollowPlaneCameraManipulator::ResetMotion()
{
    // The initial values come from a newly built object, so they are defined in one place. A new
    // motion member must be added to this list or it survives the reset. The entity, attribute
    // sets and mission settings are kept on purpose of the list: they are not motion.
    const gfxFollowPlaneCameraManipulator fresh(nullptr);
    m_focus = fresh.m_focus;
    m_eye = fresh.m_eye;
    m_smoothedTarget = fresh.m_smoothedTarget;
    m_smoothedUp = fresh.m_smoothedUp;
    m_lookTarget = fresh.m_lookTarget;
    m_cameraUp = fresh.m_cameraUp;
    m_laggedForward = fresh.m_laggedForward;
    m_crosshairClearance = fresh.m_crosshairClearance;
    m_avoidanceHeight = fresh.m_avoidanceHeight;
    m_bankBlend = fresh.m_bankBlend;
    m_torpedo = fresh.m_torpedo;
    m_lastWeaponType = fresh.m_lastWeaponType;
    m_nearGroundWeight = fresh.m_nearGroundWeight;
    m_nearGroundTarget = fresh.m_nearGroundTarget;
    m_heightAboveGround = fresh.m_heightAboveGround;
    m_side = fresh.m_side;
    m_lastPlaneMatrix = fresh.m_lastPlaneMatrix;
    m_hint = fresh.m_hint;
}

// Lists run from general to specific. For plane "A" and style 1 the standard list is Default, A,
// A_CLOSE; the near-ground list is Default, then that whole list, then Default_NEARGROUND and
// A_NEARGROUND.
void gfxFollowPlaneCameraManipulator::BuildNameLists(const char* planeName, int32_t style,
                                                     std::vector<std::string>* standard,
                                                     std::vector<std::string>* nearGround)
{
    const std::string plane = planeName != nullptr ? planeName : "";
    standard->assign(1, "Default");
    // A null name leaves out the plain plane entry, while an empty name is still added. The
    // entries with a suffix are built in both cases, then starting with the underscore.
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
    std::vector<std::string> standard, nearGround;
    const std::string plane = gfxFollow_PlaneName(m_entity);
    BuildNameLists(m_entity != nullptr ? plane.c_str() : nullptr, gfxFollow_Style(), &standard, &nearGround);
    m_collection = gfxCameraRecords_FindFollowCameras();
    // Cleared first so that a missing collection cannot leave pointers to the previous plane's
    // sets; the check below then reports it.
    m_standard = m_nearGround = nullptr;
    if (m_collection != nullptr)
    {
        // Holds pointers into the strings of the two lists, so those lists must stay alive and
        // unchanged until both searches are done.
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
    m_planeProperties = m_entity != nullptr ? gfxSwarmActorPlaneProperties_Find(plane.c_str()) : nullptr;
    m_torpedo.value = 0.0f;
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    if (spec != nullptr)
    {
        // The values are copied, and the settings pointer aims at this object's own member, not at
        // the spec. Without a spec the pointer is null, which stops the near-ground blend and
        // leaves its weight where it was.
        m_missionSettings.BlendCameraAltitudeHigh = spec->GetBlendCameraAltitudeHigh();
        m_missionSettings.BlendCameraAltitudeLow = spec->GetBlendCameraAltitudeLow();
        m_missionSettings.HeightTestLookAheadTime = spec->GetHeightTestLookAheadTime();
        m_missionSettings.MinBlendDuration = spec->GetMinBlendDuration();
        m_nearGroundSettings = &m_missionSettings;
    }
    else
        m_nearGroundSettings = nullptr;
}

gfxCameraLookAt gfxFollowPlaneCameraManipulator::MirrorLookBack(const gfxCameraLookAt& view,
                                                                const maVector3D& planePosition)
{
    // The look-at holds target, eye, up in that order, so the old eye becomes the target and the
    // new eye lies beyond the plane. With the eye at z = -20, the plane at 0 and the view along
    // +Z, the new eye is at z = 20 and looks back at -20.
    const maVector3D n = maVector3D_Unit(Sub(view.target, view.eye));
    const maVector3D along = Mul(n, maVector3D::Dot(Sub(planePosition, view.eye), n));
    return {view.eye, Add(view.eye, Mul(along, 2.0f)), view.up};
}

float gfxFollowPlaneCameraManipulator::DriftFactor(float speed, float minSpeed, float maxSpeed)
{
    // Rises to 1 at the minimum speed and falls back to 0 at the maximum. For 50 and 150, speed 25
    // gives 0.5, 50 gives 1, 100 gives 0.5 and 150 gives 0. The comparisons also keep both
    // divisors above 0.
    if (speed < minSpeed)
        return speed > 0.0f ? speed / minSpeed : 0.0f;
    if (speed < maxSpeed)
        return 1.0f - std::max(speed - minSpeed, 0.0f) / (maxSpeed - minSpeed);
    return 0.0f;
}

void gfxFollowPlaneCameraManipulator::UpdateNearGroundBlend(float frameTime)
{
    if (m_entity == nullptr || m_nearGroundSettings == nullptr)
        return;
    // Tests the ground where the plane will be after the look-ahead time, so the blend starts
    // before rising ground is reached.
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
    m_heightAboveGround = point.y - ground;
    // Negative when the low altitude is below the high one, which turns the scale round. For 100
    // and 200 a height of 150 gives (150 - 200) / -100 = 0.5, 100 or less gives 1, and 200 or more
    // gives 0. Equal altitudes make a plain switch.
    const float span = s.BlendCameraAltitudeLow - s.BlendCameraAltitudeHigh;
    m_nearGroundTarget =
        span != 0.0f ? std::clamp((m_heightAboveGround - s.BlendCameraAltitudeHigh) / span, 0.0f, 1.0f)
                     : (m_heightAboveGround <= s.BlendCameraAltitudeLow ? 1.0f : 0.0f);
    // A frame without time changes nothing; a negative one (a snap) jumps.
    if (frameTime == 0.0f)
        return;
    // With a duration of 2 seconds a frame of 0.5 moves the weight by 0.25, so a full change takes
    // at least 2 seconds. A negative time or a duration of 0 gives a step large enough to arrive
    // at once.
    const float step = frameTime > 0.0f && s.MinBlendDuration > 0.0f ? frameTime / s.MinBlendDuration : 3.4028235e38f;
    m_nearGroundWeight = gfxCamera_Approach(m_nearGroundWeight, m_nearGroundTarget, step);
}

gfxFollowPlaneCameraManipulatorDB gfxFollowPlaneCameraManipulator::BlendedAttributes() const
{
    // Works on a copy, so blending leaves the shared record unchanged. Without a standard set the
    // defaults are returned.
    gfxFollowPlaneCameraManipulatorDB a;
    if (m_standard != nullptr)
    {
        a = *m_standard;
        if (m_nearGround != nullptr)
            a.Blend(*m_nearGround, m_nearGroundWeight);
    }
    return a;
}

maMatrix4x4 gfxFollowPlaneCameraManipulator::PlaneMatrix() const
{
    return m_entity != nullptr ? m_entity->GetWorldMatrix() : maMatrix4x4_Identity;
}

maMatrix4x4 gfxFollowPlaneCameraManipulator::GetLookAtMatrix() const
{
    // Before the first snap the look vector and the up may be zero: level, facing +z.
    maVector3D forward = maVector3D_Unit(Sub(m_lookTarget, m_eye));
    if (maVector3D::LengthSquared(forward) == 0.0f)
        forward = maVector3D(0.0f, 0.0f, 1.0f);
    const maVector3D up =
        maVector3D::LengthSquared(m_cameraUp) > 0.0f ? m_cameraUp : maVector3D(0.0f, 1.0f, 0.0f);
    maMatrix4x4 m;
    maMatrix4x4_MakeOrientation(&m, m_eye, forward, up);
    return m;
}

void gfxFollowPlaneCameraManipulator::SnapToPlayerPlane()
{
    // A dying aircraft is not snapped to, so the last plane matrix and the view built from it stay
    // in force.
    if (m_entity == nullptr || m_entity->type == aiEntityType_DyingAircraft || m_standard == nullptr ||
        m_nearGround == nullptr)
        return;
    // The negative time makes the weight jump to its target, and it must do so before the
    // attributes are blended with it.
    UpdateNearGroundBlend(-1.0f);
    const gfxFollowPlaneCameraManipulatorDB a = BlendedAttributes();
    if (gfxFollow_Style() == 4)
    {
        // With a torpedo already in the primary group the view starts in the torpedo position and
        // plays no transition.
        if (gfxFollow_IsPlayer(m_entity) &&
            gfxFollow_WeaponType(m_entity->GetPrimaryWeaponGroup()) == gfxFollow_Torpedo)
            m_torpedo.value = 1.0f;
        // A scratch context: it starts from the first camera's view, which crosshair avoidance may
        // read, and is dropped afterwards. What remains of the call is the state in the members.
        slCameraContext context(slCameraContextForm_LookAt);
        if (slCamera_GetCount() > 0)
            slCamera_Get(0)->BuildContext(&context);
        UpdateVerite(0.0f, &context, true);
        return;
    }
    // The world matrix is the starting value, and the player's camera frame replaces it when there
    // is one.
    maMatrix4x4 p = PlaneMatrix();
    GetPlayerPlaneMatrix(&p);
    gfxFollowCameraHints hints;
    hints.Read(m_entity);
    const float s = a.OLD.Offset;
    const float g = a.OLD.GunElevation;
    // The gun elevation raises the eye: 10 gives a height factor of 1 + 10 * 0.25 * 0.18 = 1.45.
    m_eye = gfxFollow_Transform(
        p, maVector3D(s * hints.offset.x, s * (1.0f + g * 0.25f * 0.18f) * hints.offset.y, s * hints.offset.z));
    m_smoothedUp = maMatrix4x4_GetAxis(p, 1);
    // Tilts the aim line down by elevation / 100, so 10 is a slope of 0.1. Normalising before the
    // scale keeps the target at the distance TargetOffset.z whatever the tilt.
    const maVector3D targetOffset = Mul(maVector3D_Unit(maVector3D(0.0f, -g / 100.0f, 1.0f)), a.OLD.TargetOffset.z);
    const maVector3D t = gfxFollow_Transform(p, targetOffset);
    // The lagged forward axis starts as the plane's own.
    m_laggedForward = maMatrix4x4_GetAxis(p, 2);
    m_smoothedTarget = m_lookTarget = t;
    // The camera's up starts level although the smoothed up above starts as the plane's.
    m_cameraUp = maVector3D(0.0f, 1.0f, 0.0f);
    m_lastPlaneMatrix = p;
}

void gfxFollowPlaneCameraManipulator::Update(slCamera*, float frameTime, slCameraContext* context)
{
    if (gfxFollow_Style() == 4)
        UpdateVerite(frameTime, context, false);
    else
        UpdateStandard(frameTime, context);
    // The chase view's frame for the player's assisted steering.
    transform = GetLookAtMatrix();
}

// Builds the desired eye and target in the plane's frame, eases the stored ones towards them, then
// derives the view. In professional mode the look vector survives from the previous update and the
// roll goes through StabiliseRoll; otherwise the view follows the plane.
void gfxFollowPlaneCameraManipulator::UpdateStandard(float frameTime, slCameraContext* context)
{
    const int32_t style = gfxFollow_Style();
    // Has to precede BlendedAttributes, which uses the weight set here.
    UpdateNearGroundBlend(frameTime);
    const gfxFollowPlaneCameraManipulatorDB a = BlendedAttributes();
    const bool player = gfxFollow_IsPlayer(m_entity);
    const bool professional = IsProfessionalMode();
    gfxFollowCameraHints hints;
    hints.Read(m_entity);
    if (player)
    {
        const float step = hints.sideRate * a.VertiteChangeSideSensitivity * frameTime;
        m_side = gfxCamera_Approach(m_side, hints.sideTarget, step);
    }
    // Reads the view still held in the context, so it must run before this update writes the new
    // one.
    if (gfxFollow_CrosshairAvoidance())
        AvoidCrosshair(frameTime, *context);
    // Saved before the eye and the target move; the last step of professional mode puts it back
    // from the new eye.
    const maVector3D oldLook = Sub(m_lookTarget, m_eye);

    const float g = a.OLD.GunElevation;
    maVector3D o = player ? hints.offset : maVector3D(0.0f, 3.0f, -20.0f);
    o.y *= 1.0f + g * 0.25f * 0.18f;
    const float s = a.OLD.Offset;
    // Height follows the scale at half strength, so a scale of 2 doubles side and distance but
    // multiplies height by 1.5.
    o = maVector3D(o.x * s, o.y * (s * 0.5f + 0.5f), o.z * s);
    const float speed = m_entity != nullptr ? maVector3D::Length(m_entity->GetVelocity()) : 0.0f;
    const float q = DriftFactor(speed, a.OLD.MinDriftSpeed, a.OLD.MaxDriftSpeed);
    o.y += a.OLD.HeightOffset;

    // The plane matrix: the player's camera frame, else the world matrix; a dying player keeps
    // the last valid one.
    maMatrix4x4 p = m_lastPlaneMatrix;
    maMatrix4x4 playerFrame;
    const bool hasPlayerFrame = GetPlayerPlaneMatrix(&playerFrame);
    if (m_entity != nullptr && m_entity->type != aiEntityType_DyingAircraft)
    {
        // Style 3 takes the world matrix here and returns to the player's frame further down, once
        // the offsets have been applied.
        p = style != 3 && hasPlayerFrame ? playerFrame : PlaneMatrix();
        m_lastPlaneMatrix = p;
    }
    if (style == 3 && m_entity != nullptr)
    {
        // In style 3 the lag acts on the forward axis and not on the eye, so the camera swings
        // round the plane at a steady distance instead of trailing behind it.
        const maVector3D forward = maMatrix4x4_GetAxis(p, 2);
        maVector3D d;
        maMatrix4x4_InverseTransformVector(&d, p, Sub(forward, m_laggedForward));
        d = gfxFollow_Scale(d, a.OLD.PositionLag);
        maVector3D world;
        maMatrix4x4_TransformVector(&world, p, d);
        m_laggedForward = maVector3D_Unit(Add(m_laggedForward, world));
        // Only the forward axis is replaced: the distance and target follow the lagged nose, while
        // side and height still follow the plane's own axes.
        maMatrix4x4_SetAxis(&p, 2, m_laggedForward, 0.0f);
    }
    // The point above the plane at the camera's height. Its distance from the eye later sets how
    // far away the focus lies.
    const maVector3D pivot = gfxFollow_Transform(p, maVector3D(0.0f, o.y, 0.0f));
    m_focus = pivot;
    maVector3D desired = gfxFollow_Transform(p, o);
    if (professional)
    {
        // Part plane-relative, part camera-relative, leaning to the side.
        maMatrix4x4 look = GetLookAtMatrix();
        // Keeps the camera's axes but moves the origin to the plane, so the same offset can be
        // applied relative to the view.
        maMatrix4x4_SetAxis(&look, 3, maMatrix4x4_GetAxis(p, 3), 1.0f);
        const maVector3D relative = gfxFollow_Transform(look, o);
        // 0 follows the plane's attitude entirely and 1 the camera's. The side lean is added on
        // top, up to 3.5 units per unit of m_side.
        const float k = hints.cameraRelativeWeight;
        desired = Add(Add(Mul(desired, 1.0f - k), Mul(relative, k)),
                      Mul(maMatrix4x4_GetAxis(look, 0), m_side * -3.5f));
    }
    // The drift factor pulls the target in: at the minimum drift speed it is 1 and halves the
    // distance, at the maximum it is 0 and leaves it whole.
    const float zt = a.OLD.TargetOffset.z * (1.0f - q / 2.0f);
    const maVector3D targetOffset = Mul(maVector3D_Unit(maVector3D(0.0f, -g / 100.0f, 1.0f)), zt);
    maVector3D target = gfxFollow_Transform(p, targetOffset);
    // The up vector read next has to come from the real frame, not from the matrix with the lagged
    // axis.
    if (style == 3 && hasPlayerFrame)
        p = playerFrame;
    maVector3D up = maMatrix4x4_GetAxis(p, 1);
    if (m_entity == nullptr)
    {
        desired = maVector3D(0.0f, 300.0f, 0.0f);
        target = maVector3D(0.0f, 300.0f, 0.0f);
        up = maVector3D(0.0f, 1.0f, 0.0f);
    }

    maVector3D eye = desired;
    // Style 3 takes the desired eye directly because its lag is already in the forward axis;
    // easing again would apply it twice. Gaps of 0.0001 or less are closed at once.
    if (style != 3 && maVector3D::Length(Sub(desired, m_eye)) > 0.0001f)
        eye = professional ? gfxFollow_LagInFrame(m_eye, desired, a.OLD.PositionLag, p)
                           : gfxFollow_Lag(m_eye, desired, a.OLD.PositionLag);
    // The target is the look point kept from the previous update, so the plane's nose does not
    // steer the view in this mode.
    if (professional)
        target = m_lookTarget;
    m_smoothedTarget = maVector3D::Length(Sub(target, m_smoothedTarget)) > 0.0001f
                           ? Add(m_smoothedTarget, Mul(Sub(target, m_smoothedTarget), a.OLD.TargetLag))
                           : target;
    m_smoothedUp = maVector3D::Length(Sub(up, m_smoothedUp)) > 0.0001f
                       ? Add(m_smoothedUp, Mul(Sub(up, m_smoothedUp), a.RollLag))
                       : up;
    m_eye = eye;
    maVector3D outputUp = m_smoothedUp;
    if (professional)
    {
        // Uses m_cameraUp as the previous update left it, so the new up may be stored only after
        // this call.
        const maVector3D dir = maVector3D_Unit(Sub(m_smoothedTarget, eye));
        outputUp = StabiliseRoll(dir, m_cameraUp, m_smoothedUp, up.y, frameTime);
    }
    else
        m_lookTarget = m_smoothedTarget;
    m_cameraUp = outputUp;

    maMatrix4x4 orientation;
    maMatrix4x4_MakeOrientation(&orientation, eye, Sub(m_smoothedTarget, eye), outputUp);
    // Placed on the view line at the pivot's distance, so the focus keeps the plane's depth while
    // the direction comes from the smoothed target.
    m_focus = Add(eye, Mul(maMatrix4x4_GetAxis(orientation, 2), maVector3D::Length(Sub(pivot, eye))));
    // The lift is added after m_eye was stored, so it does not enter the next update's easing as
    // if the camera itself had moved.
    eye = Add(eye, Mul(maMatrix4x4_GetAxis(p, 1), m_avoidanceHeight));
    if (gfxFollow_CentreCrosshair() && !professional && gfxFollow_IsAircraft(m_entity))
    {
        // The aim point in the middle of the screen, the focus kept at its distance.
        m_smoothedTarget = m_entity->GetAimPoint();
        // The stored target is replaced by the aim point as well, so the next update eases from
        // there.
        const float distance = maVector3D::Length(Sub(m_focus, eye));
        m_focus = Add(eye, Mul(maVector3D_Unit(Sub(m_smoothedTarget, eye)), distance));
    }

    gfxCameraLookAt out = {m_focus, eye, outputUp};
    context->fieldOfView = a.Fov * 0.017453292f;
    // Applied to the output after the smoothed state is stored, so releasing look-back returns to
    // the normal chase view without a swing.
    if (gfxFollow_LookBack(m_entity))
        out = MirrorLookBack(out, maMatrix4x4_GetAxis(p, 3));
    gfxCamera_WriteLookAt(context, out);
    // The professional mode keeps the look vector it had, from the new eye.
    if (professional)
        m_lookTarget = Add(eye, oldLook);
}

void gfxFollowPlaneCameraManipulator::StartTorpedoTransition(float target, float duration)
{
    // Starts from the present value, so a change of weapon halfway through reverses without a
    // jump.
    m_torpedo.Start(m_torpedo.value, target, duration, 5);
}

maVector3D gfxFollowPlaneCameraManipulator::GetTorpedoOffset(float frameTime, const maVector3D& offset,
                                                             const maVector3D& torpedoOffset)
{
    // The transition's clock advances only through this call. The cubic flattens both ends: 0.25
    // becomes 0.156, 0.5 stays 0.5, and 0 and 1 are unchanged.
    m_torpedo.Update(frameTime);
    const float v = m_torpedo.value;
    const float t = 3.0f * v * v - 2.0f * v * v * v;
    return Add(offset, Mul(Sub(torpedoOffset, offset), t));
}

float gfxFollowPlaneCameraManipulator::ReferenceSpeed(const aiFlightPhysicsRow* row, float control)
{
    const aiFlightPhysicsRow& fallback = aiFlightPhysicsRow_GetDefault();
    float low = row != nullptr ? row->MinAirSpeed : 0.0f;
    float high = row != nullptr ? row->MaxAirSpeed : 0.0f;
    // A speed of practically 0 counts as not set and is taken from the default row. With 50 and
    // 150 a control of 0.5 then gives 100.
    if (std::fabs(low) <= 1.1920929e-7f)
        low = fallback.MinAirSpeed;
    if (std::fabs(high) <= 1.1920929e-7f)
        high = fallback.MaxAirSpeed;
    return low + std::clamp(control, 0.0f, 1.0f) * (high - low);
}

float gfxFollowPlaneCameraManipulator::KeepScreenSize(float distance, float size, float fromFov, float toFov)
{
    // Written as negated comparisons so that a NaN also returns the distance unchanged, just as
    // zero and negative values do.
    if (!(distance > 0.0f) || !(size > 0.0f) || !(fromFov > 0.0f) || !(toFov > 0.0f))
        return distance;
    // The share of the view the object fills; the field of view's unit cancels as long as both
    // angles use the same one. Size 20 at distance 20 spans 0.927 radians; going from 60 to 90
    // degrees needs 1.391, which brings the distance to about 12.
    const float share = 2.0f * std::atan(size / (2.0f * distance)) / fromFov;
    const float half = std::tan(share * toFov / 2.0f);
    // The tangent turns negative once the half angle passes 90 degrees. No distance fits then, and
    // the old one is kept.
    return half > 0.0f ? size / (2.0f * half) : distance;
}

// Places the eye anew from the plane's frame on each call; of the view vectors only the up is
// eased. Side lean, bank blend, torpedo transition and avoidance height carry over between calls.
// A snap makes the near-ground weight jump and takes the plane's up directly.
void gfxFollowPlaneCameraManipulator::UpdateVerite(float frameTime, slCameraContext* context, bool snap)
{
    UpdateNearGroundBlend(snap ? -1.0f : frameTime);
    const gfxFollowPlaneCameraManipulatorDB a = BlendedAttributes();
    const bool player = gfxFollow_IsPlayer(m_entity);
    gfxFollowCameraHints hints;
    const bool hasHints = hints.Read(m_entity);
    if (player)
    {
        const float step = hints.sideRate * a.VertiteChangeSideSensitivity * frameTime;
        m_side = gfxCamera_Approach(m_side, hints.sideTarget, step);
    }
    if (gfxFollow_CrosshairAvoidance())
        AvoidCrosshair(frameTime, *context);
    const bool direct = gfxFollow_DirectControls();
    const bool lookBack = gfxFollow_LookBack(m_entity);
    const aiPlayerAircraftEntity* local = gfxFollow_LocalPlayer(m_entity);
    const aiSpeedFOVCorrelation* speedFov = local != nullptr ? local->m_speedFOVCorrelation : nullptr;
    // 0 without a speed correlation, which selects the offsets for minimum speed further down.
    const float f = speedFov != nullptr ? speedFov->GetCorrelation() : 0.0f;

    maMatrix4x4 p = m_lastPlaneMatrix;
    if (m_entity != nullptr && m_entity->type != aiEntityType_DyingAircraft)
    {
        // p already holds the last valid matrix, which a dying aircraft or a missing entity goes
        // on using.
        if (!GetPlayerPlaneMatrix(&p))
            p = PlaneMatrix();
        m_lastPlaneMatrix = p;
    }

    maVector3D o(0.0f, 3.0f, -20.0f);
    if (player)
    {
        // The turn and pitch rates swing the camera out (plane-relative offsets).
        const auto* physics =
            hasHints ? static_cast<const aiFlightPhysicsPlayer*>(aiEntity_GetPhysicsData(*m_entity)) : nullptr;
        const float yawRate = physics != nullptr ? physics->m_flight.m_yawRate : 0.0f;
        const float pitchRate = physics != nullptr ? physics->m_flight.m_pitchRate : 0.0f;
        // Divided by the scale because the whole offset is multiplied by it later, so the swing
        // itself does not depend on the scale. A scale of 0 would divide by zero, and the swing is
        // dropped instead.
        const float bx = a.ScaleOffset.x != 0.0f ? yawRate * 0.8f / a.ScaleOffset.x : 0.0f;
        const float by = a.ScaleOffset.y != 0.0f ? pitchRate * 0.4f / a.ScaleOffset.y : 0.0f;
        const maVector3D& h = hints.offset;
        const maVector3D& at = hints.lookAt;
        // A stiffness of 0 stays at the chase offset and 1 goes all the way to the look-at offset
        // plus the swing. For height, the share also shrinks to nothing as f nears 1.
        o.x = h.x + (at.x + bx - h.x) * a.OffsetStiffness.x;
        o.y = h.y + (1.0f - f) * a.OffsetStiffness.y * (at.y + by - h.y);
        o.z = h.z + a.OffsetStiffness.y * (at.z - h.z);

        const wsWeaponGroup* primary = m_entity->GetPrimaryWeaponGroup();
        if (primary != nullptr && !lookBack)
        {
            // The torpedo view banks away when the plane is level and slow.
            const aiPlayerFlightControls* controls =
                static_cast<const aiPlayerFlightControls*>(aiEntity_GetControlsData(*m_entity));
            const float throttle = controls != nullptr ? controls->m_controls.throttle : 0.0f;
            const float reference = ReferenceSpeed(gfxCamera_GetFlightRow(m_entity), throttle);
            float speed = physics != nullptr ? physics->m_flight.m_common.m_trajectory.m_speed : 0.0f;
            // The Y part of the plane's X axis is 0 with level wings, so with direct controls the
            // speed counts only as far as the plane is banked.
            if (direct)
                speed *= maMatrix4x4_GetAxis(p, 0).y;
            const float ratio = std::fabs(reference) > 1.1920929e-7f ? std::fabs(speed) / std::fabs(reference) : 0.0f;
            // Half comes from being upright and half from being slow: an upright plane at half the
            // reference speed gives 0.5 + 0.25 = 0.75, an inverted one at full reference speed
            // gives 0.
            const float bankTarget = std::clamp(0.5f * std::clamp(maMatrix4x4_GetAxis(p, 1).y, 0.0f, 1.0f) +
                                                    0.5f * (1.0f - ratio),
                                                0.0f, 1.0f);
            const float blendSpeed = m_collection != nullptr ? m_collection->TorpedoBankOffsetBlendSpeed : 1.0f;
            m_bankBlend += (bankTarget - m_bankBlend) * blendSpeed * frameTime;
            // Without plane properties both offsets are equal, so the transition has no visible
            // effect.
            const maVector3D planeOffset = m_planeProperties != nullptr ? m_planeProperties->TorpedoCameraOffset : o;
            const maVector3D torpedoOffset = Add(o, Mul(Sub(planeOffset, o), m_bankBlend));
            const int32_t primaryType = gfxFollow_WeaponType(primary);
            const int32_t selectedType = gfxFollow_WeaponType(m_entity->GetSelectedWeaponGroup());
            const bool primaryTorpedo = primaryType == gfxFollow_Torpedo;
            const bool selectedTorpedo = selectedType == gfxFollow_Torpedo;
            const float transitionTime =
                m_planeProperties != nullptr ? m_planeProperties->TorpedoCameraTransitionTime : 0.0f;
            // A transition starts only when the primary weapon has changed to or from a torpedo
            // since the last recorded type. Starting it on each update would restart its clock and
            // the view would not arrive.
            if (primaryTorpedo != selectedTorpedo)
            {
                if (primaryTorpedo && m_lastWeaponType != gfxFollow_Torpedo)
                    StartTorpedoTransition(1.0f, transitionTime);
                else if (!primaryTorpedo && m_lastWeaponType == gfxFollow_Torpedo)
                    StartTorpedoTransition(0.0f, transitionTime);
                o = GetTorpedoOffset(frameTime, o, torpedoOffset);
            }
            // Recorded after the comparison above, which needs the previous type.
            m_lastWeaponType = primaryType;
        }
        else
        {
            // Without a primary weapon, or while looking back, the transition jumps to its end, so
            // the normal view does not resume in the middle of one.
            m_torpedo.value = m_torpedo.to;
            m_torpedo.elapsed = m_torpedo.duration;
        }
    }

    const bool aircraft = gfxFollow_IsAircraft(m_entity);
    const maVector3D target =
        aircraft ? m_entity->GetAimPoint() : gfxFollow_Transform(p, maVector3D(0.0f, 0.0f, 30.0f));
    o.x *= a.ScaleOffset.x;
    o.y *= a.ScaleOffset.y;
    // The player's distance depends on speed alone and replaces the z worked out above: 20 at
    // minimum and 30 at maximum speed give -25 for f = 0.5.
    if (player)
        o.z = -(a.OffsetZAtMinSpeed + (a.OffsetZAtMaxSpeed - a.OffsetZAtMinSpeed) * f);
    o.x -= m_side * a.VeriteOffset;
    const maVector3D desired = m_entity != nullptr ? gfxFollow_Transform(p, o) : maVector3D(0.0f, 300.0f, 0.0f);

    const maVector3D planeUp = maMatrix4x4_GetAxis(p, 1);
    if (snap)
        m_smoothedUp = planeUp;
    else
    {
        // A share per update, not scaled by frame time; direct controls multiply it by a factor of
        // their own.
        float lag = a.RollLag;
        if (direct)
            lag *= m_collection != nullptr ? m_collection->ProControlsAdditionalRollLag : 1.0f;
        m_smoothedUp = Add(m_smoothedUp, Mul(Sub(planeUp, m_smoothedUp), lag));
    }
    maVector3D eye = Add(desired, Mul(planeUp, m_avoidanceHeight));

    float fov = a.Fov;
    if (local != nullptr)
    {
        const aiPlayerCameraZoom* zoom = local->m_cameraZoom;
        const float zoomed = zoom != nullptr ? local->GetZoomFraction() : 0.0f;
        if (speedFov != nullptr && (!lookBack || speedFov->EnableInLoockback))
        {
            // Zooming weakens the speed effect: with an attenuation of 0.25 the weight falls from
            // 1 without zoom to 0.25 at full zoom.
            const float weight = zoom != nullptr ? (zoom->AttenuateSpeedFOVChange - 1.0f) * zoomed + 1.0f : 1.0f;
            fov = a.Fov + weight * (speedFov->ApplyToFieldOfView(a.Fov) - a.Fov);
            // The plane keeps its size on the screen: the eye moves along the plane's axis.
            const cnCollisionModel* model = m_entity->GetCollisionModel();
            if (model != nullptr)
            {
                maVector3D localEye;
                maMatrix4x4_InverseTransformPoint(&localEye, p, eye);
                // The eye sits at negative z, hence the two signs. Side and height offsets stay as
                // they are, and an eye that is not behind the plane is left alone, because
                // KeepScreenSize returns distances of 0 or less unchanged.
                localEye.z = -KeepScreenSize(-localEye.z, 2.0f * model->GetScaledRadius(), a.Fov, fov);
                eye = gfxFollow_Transform(p, localEye);
            }
        }
        if (zoom != nullptr)
        {
            const float factor = m_standard != nullptr && m_standard->ZoomFovChangeFactor > 0.0f
                                     ? m_standard->ZoomFovChangeFactor
                                     : zoom->DefaultFovChangeFactor;
            // Applied after the distance correction, so a zoom really enlarges the plane while the
            // speed effect does not shrink it. A factor of 0.5 gives 0.75 of the angle at half
            // zoom.
            fov *= (factor - 1.0f) * zoomed + 1.0f;
        }
    }
    m_eye = eye;
    const maVector3D toTarget = Sub(target, eye);
    // Only the direction matters to the view, so the focus is set 15 units ahead. When the eye is
    // exactly on the target there is no direction, and the target itself is used.
    m_focus = maVector3D::LengthSquared(toTarget) > 0.0f ? Add(eye, Mul(maVector3D_Unit(toTarget), 15.0f)) : target;
    // The aiming code's frame: along the view with the smoothed up.
    m_lookTarget = m_focus;
    m_cameraUp = m_smoothedUp;

    gfxCameraLookAt out = {m_focus, eye, m_smoothedUp};
    context->fieldOfView = fov * 0.017453292f;
    if (lookBack)
        out = MirrorLookBack(out, maMatrix4x4_GetAxis(p, 3));
    gfxCamera_WriteLookAt(context, out);
}

// Returns how far from the sight line the model was touched, capped at bound; a missing model or a
// sweep without contact gives bound itself, meaning the line is clear.
float gfxFollowPlaneCameraManipulator::SightLineClearance(const cnCollisionModel* model, const maVector3D& from,
                                                          const maVector3D& to, float bound, float lead)
{
    maVector3D contact;
    if (model == nullptr || !model->SweptSphereTestHitBoxes(from, to, 0.0f, 0, &contact, bound, lead))
        return bound;
    // The contact is compared with the closest point on the line, since its distance from either
    // end would say nothing about how near it is to the line.
    const float t = cnSegment_ClosestParameter(from, to, contact);
    return std::min(maVector3D::Length(Sub(contact, Add(from, Mul(Sub(to, from), t)))), bound);
}

void gfxFollowPlaneCameraManipulator::StepCrosshairAvoidance(float aimClearance, float crosshairClearance, float fade,
                                                             float frameTime)
{
    constexpr float kLeast = 0.35f;
    // The nearer of the two lines counts. The stored clearance changes by at most 0.5 per second,
    // so a single frame of contact does not jerk the camera.
    m_crosshairClearance = std::min(
        gfxCamera_Approach(m_crosshairClearance, std::min(aimClearance, crosshairClearance), 0.5f * frameTime), 1.0f);
    // The lift grows faster the more the view is blocked: a clearance of 0.15 raises it by 0.2 *
    // 2.5 = 0.5 per second, up to 4.5. Once the line is clear it sinks by 1.5 per second.
    if (m_crosshairClearance < kLeast)
        m_avoidanceHeight = std::min(m_avoidanceHeight + (kLeast - m_crosshairClearance) * 2.5f * frameTime, 4.5f);
    else
        m_avoidanceHeight = gfxCamera_Approach(m_avoidanceHeight, 0.0f, 1.5f * frameTime);
    // The product is stored, so a fade below 1 shrinks the lift again on each update, and a fade
    // of 0 removes it at once.
    m_avoidanceHeight *= fade;
}

void gfxFollowPlaneCameraManipulator::AvoidCrosshair(float frameTime, const slCameraContext& context)
{
    const cnCollisionModel* model = gfxFollow_IsAircraft(m_entity) ? m_entity->GetCollisionModel() : nullptr;
    gfxHUDManager* hud = gfxHUDManager::GetInstance();
    if (model == nullptr || hud == nullptr)
        return;
    // 0.1 above the threshold in StepCrosshairAvoidance, so a clear line counts as enough
    // clearance and lets the lift sink.
    constexpr float kBound = 0.35f + 0.1f;
    const gfxCameraLookAt view = gfxCamera_ReadLookAt(context);
    // Moves the eye on by the camera's velocity, so the test is made for where the camera will be
    // in this frame.
    const maVector3D start = Add(view.eye, Mul(gfxCamera_GetVelocity(), frameTime));
    const float aim = SightLineClearance(model, start, m_entity->GetAimPoint(), kBound, frameTime);
    // Without a bomb crosshair both clearances are the same and the aim line alone decides.
    float crosshair = aim;
    float fade = 1.0f;
    // The bomb crosshair, while shown, keeps its predicted impact point in its first three floats.
    const gfxHUDElement* bomb = hud->FindElement("BombCrosshair");
    if (bomb != nullptr && bomb->IsActive() && !bomb->IsHidden() && bomb->GetFloatCount() >= 3)
    {
        const maVector3D impact(bomb->GetFloat(0), bomb->GetFloat(1), bomb->GetFloat(2));
        crosshair = SightLineClearance(model, start, impact, kBound, frameTime);
        slCameraFrame frame;
        context.GetMatrix(&frame);
        const slCamera* camera = gfxCamera_GetMainCamera();
        const float aspect = camera != nullptr ? camera->GetAspectRatio() : 1.0f;
        float x = 0.0f, y = 0.0f;
        // Keeps the full lift up to a projected y of 0.8, half of it at 0.9 and none from 1 on, so
        // avoidance does not push the plane out of the picture. When the projection fails, the
        // fade stays 1.
        if (gfxCamera_ProjectToScreen(frame.matrix, context.fieldOfView, aspect, m_entity->GetPosition(), &x, &y))
            fade = 1.0f - std::clamp((y - 0.8f) / (1.0f - 0.8f), 0.0f, 1.0f);
    }
    StepCrosshairAvoidance(aim, crosshair, fade, frameTime);
}
