/*
 * Turns stored sources into a look-at view: an Update below works out an eye, a target and an up
 * vector, passes them to gfxCamera_WriteLookAt and then sets the field of view in radians. The
 * setters only store pointers, ids and offsets, so a moving source is read again on the next
 * Update. Where a needed entity, indicator or bomb is absent, Update returns without writing, and
 * the bomb camera also asks for the player camera back. The cutscene offset mode and the bomb
 * lookup are file-level variables shared by the instances. The subject viewer computes no view
 * itself but drives the look-to-target camera.
 */
#include "Graphics/Simulation/Cameras/GFX_CinematicCameras.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_Entity.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Graphics/Simulation/Cameras/GFX_CameraSupport.h"
#include "Graphics/Simulation/Cameras/GFX_PlayerCameras.h"
#include "Graphics/Scene/HUD/GFX_BombIndicators.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Maths/MA_VectorValue.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "systemsproxy/Utilities/UTL_Positionable.h"

namespace
{
using maVectorOps::Add;
using maVectorOps::Mul;
using maVectorOps::Sub;

// One switch for both cutscene cameras, read during Update. ResetSources leaves it as it is, so a
// mode set for one scene carries over to the next.
bool s_gfxCutsceneOffsetsLocal = false;
gfxFollowBombCameraManipulator::BombLookup s_gfxBombLookup = nullptr;

// Tests components, not length: (0.0009, 0.0009, 0.0009) counts as zero although it is about
// 0.0016 long.
bool gfxCinematic_NearZero(const maVector3D& v)
{
    return std::fabs(v.x) < 0.001f && std::fabs(v.y) < 0.001f && std::fabs(v.z) < 0.001f;
}

// The offset along the rotation's -X, Y and Z axes.
maVector3D gfxCinematic_AlongAxes(const maQuaternion& q, const maVector3D& offset)
{
    // X is negated, so with an identity rotation the offset (2, 0, 0) moves the point to x = -2.
    // The level-frame branch of the cutscene camera negates X as well, which keeps both modes on
    // the same side.
    return Add(Add(Mul(gfxCamera_AxisOf(q, 0), -offset.x), Mul(gfxCamera_AxisOf(q, 1), offset.y)),
               Mul(gfxCamera_AxisOf(q, 2), offset.z));
}

// The outputs are written only on success, so a caller may read them only after true.
bool gfxCinematic_PoolBomb(int32_t slot, maVector3D* position, maQuaternion* orientation)
{
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    const wsProjectilePool* pool = weapons != nullptr ? weapons->GetProjectilePool() : nullptr;
    if (pool == nullptr || !pool->IsActive(slot))
        return false;
    const wsProjectile* projectile = pool->GetProjectile(slot);
    *position = projectile->position;
    *orientation = projectile->orientation;
    return true;
}
} // namespace

// ---- Still ----

void gfxStillCameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    // Without an entity, second is relative to the eye; with one, it is relative to the entity.
    // For first (0, 10, 0) and second (0, 0, 5) the target is (0, 10, 5) without an entity, but
    // (0, 0, 5) with an entity at the origin.
    const gfxCameraBlendParameters& parameters = GetBlendParameters();
    maVector3D eye = parameters.first;
    maVector3D target = Add(eye, parameters.second);
    if (parameters.entity != nullptr)
    {
        // Only the position is used, so the offsets stay in world axes when the entity turns.
        const maVector3D source = parameters.entity->GetPosition();
        eye = Add(source, parameters.first);
        target = Add(source, parameters.second);
    }
    gfxCamera_WriteLookAt(context, {target, eye, parameters.up});
    context->fieldOfView = gfxCamera_FiftyDegrees;
}

// ---- Cutscene ----

void gfxCutsceneCameraManipulator::SetOffsetsLocal(bool local)
{
    s_gfxCutsceneOffsetsLocal = local;
}

bool gfxCutsceneCameraManipulator::GetOffsetsLocal()
{
    return s_gfxCutsceneOffsetsLocal;
}

// The orbit settings stay behind, but Update reads them only with a position source, and
// SetPositionFromEntity overwrites them.
void gfxCutsceneCameraManipulator::SetPosition(const maVector3D& point)
{
    m_positionSource = nullptr;
    m_positionOffset = point;
    m_fixedHeightFlag = 0;
    m_fixedHeight = 0.0f;
}

// The source is held as a plain pointer and read on each Update, so it must outlive its use here
// or be cleared first with ResetSources or SetPosition.
void gfxCutsceneCameraManipulator::SetPositionFromEntity(const utlPositionable* source, const maVector3D& offset,
                                                         bool orbit, float sideways, float vertical, bool fixedHeight)
{
    m_positionSource = source;
    m_positionOffset = offset;
    m_orbitFlag = orbit ? 1 : 0;
    m_orbitSideways = sideways;
    m_orbitVertical = vertical;
    m_fixedHeightFlag = fixedHeight ? 1 : 0;
    // Sampled once: when the source climbs later, the held height stays at this value.
    m_fixedHeight = source != nullptr ? source->GetPosition().y : 0.0f;
}

void gfxCutsceneCameraManipulator::SetLookAt(const maVector3D& point)
{
    m_targetSource = nullptr;
    m_targetOffset = point;
}

void gfxCutsceneCameraManipulator::SetLookAtEntity(const utlPositionable* source, const maVector3D& offset)
{
    m_targetSource = source;
    m_targetOffset = offset;
}

// The field of view is kept, so a scene that needs another one has to set it.
void gfxCutsceneCameraManipulator::ResetSources()
{
    m_positionSource = m_targetSource = nullptr;
    m_positionOffset = m_targetOffset = maVector3D(0.0f, 0.0f, 0.0f);
    m_orbitFlag = m_fixedHeightFlag = 0;
    m_orbitSideways = m_orbitVertical = m_fixedHeight = 0.0f;
    // The orbit's clock starts over with the next cutscene.
    m_time = 0.0f;
}

void gfxCutsceneCameraManipulator::Update(slCamera*, float frameTime, slCameraContext* context)
{
    maVector3D eye = m_positionOffset;
    maVector3D target = m_targetOffset;
    maVector3D up(0.0f, 1.0f, 0.0f);
    // The clock runs without an orbit too, so an orbit switched on later starts at whatever phase
    // the clock has reached.
    m_time += frameTime;
    if (m_positionSource != nullptr)
    {
        const maVector3D p = m_positionSource->GetPosition();
        const maQuaternion q = m_positionSource->GetOrientation();
        if (s_gfxCutsceneOffsetsLocal)
        {
            // Flattening the nose direction drops pitch and roll from the frame, leaving heading
            // alone. A nose pointing straight up or down has no heading, and world +Z stands in.
            const maVector3D z = gfxCamera_AxisOf(q, 2);
            maVector3D flat(z.x, 0.0f, z.z);
            flat = maVector3D::LengthSquared(flat) > 0.0f ? maVector3D_Unit(flat) : maVector3D(0.0f, 0.0f, 1.0f);
            maMatrix4x4 level;
            maMatrix4x4_MakeOrientation(&level, p, flat, maVector3D(0.0f, 1.0f, 0.0f));
            maMatrix4x4_TransformPoint(&eye, level, maVector3D(-m_positionOffset.x, m_positionOffset.y, m_positionOffset.z));
        }
        else
        {
            // The height is replaced before the offset is added, so the offset still counts: held
            // height 100 and offset y 5 on a level source give an eye at 105.
            eye = p;
            if (m_fixedHeightFlag != 0)
                eye.y = m_fixedHeight;
            // The view rolls with the source in this mode; in the level mode it keeps world up.
            up = gfxCamera_AxisOf(q, 1);
            if (!gfxCinematic_NearZero(m_positionOffset))
                eye = Add(eye, gfxCinematic_AlongAxes(q, m_positionOffset));
        }
        // With sideways 10 and vertical 4 the eye starts 4 along the up vector at time 0 and is 10
        // along the source's X axis at time pi / 2.
        if (m_orbitFlag != 0)
            eye = Add(eye, Add(Mul(gfxCamera_AxisOf(q, 0), std::sin(m_time) * m_orbitSideways),
                               Mul(up, std::cos(m_time) * m_orbitVertical)));
    }
    // The target offset uses the source's full orientation in both offset modes.
    if (m_targetSource != nullptr)
    {
        target = m_targetSource->GetPosition();
        if (!gfxCinematic_NearZero(m_targetOffset))
            target = Add(target, gfxCinematic_AlongAxes(m_targetSource->GetOrientation(), m_targetOffset));
    }
    gfxCamera_WriteLookAt(context, {target, eye, up});
    context->fieldOfView = m_fieldOfView;
}

// ---- Bombing ----

void gfxBombingCameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    const aiEntity* entity = gfxCamera_FindEntity(m_entity);
    const gfxHUDElement* indicator = gfxHUDManager_FindElement("BombIndicator");
    const auto* level = dynamic_cast<const gfxLevelBombingIndicator*>(indicator);
    // A level bombing indicator supplies its impact itself; another element must hold at least
    // three floats, because they are read by index below.
    if (entity == nullptr || indicator == nullptr || (level == nullptr && indicator->GetFloatCount() < 3))
        return;
    static const gfxBombingCameraAttributes defaults;
    const gfxBombingCameraAttributes& a = m_attributes != nullptr ? *m_attributes : defaults;
    // The indicator's impact point (a plain element keeps it in its first three floats).
    const maVector3D b = level != nullptr
                             ? level->GetImpact()
                             : maVector3D(indicator->GetFloat(0), indicator->GetFloat(1), indicator->GetFloat(2));
    const maVector3D f = gfxCamera_AxisOf(entity->GetOrientation(), 2);
    const maVector3D v = Add(entity->GetPosition(), Mul(f, a.Pivot));
    const maVector3D toIndicator = Sub(b, v);
    // The eye ends up on the line from impact to pivot, Offset beyond the pivot. With the pivot at
    // (0, 100, 0), the impact at the origin and Offset 20, it is (0, 120, 0).
    const maVector3D n = maVector3D_Unit(toIndicator);
    const maVector3D eye = Sub(b, Mul(n, maVector3D::Length(toIndicator) + a.Offset));
    // The nose direction serves as up because world up would be parallel to the view when the
    // pivot is straight above the impact.
    gfxCamera_WriteLookAt(context, {Add(eye, Mul(maVector3D_Unit(Sub(b, eye)), 10.0f)), eye, f});
    context->fieldOfView = a.Fov * gfxCamera_DegreesToRadians;
}

// ---- Follow bomb ----

void gfxFollowBombCameraManipulator::SetBombLookup(BombLookup lookup)
{
    s_gfxBombLookup = lookup;
}

void gfxFollowBombCameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    maVector3D p;
    maQuaternion q;
    const BombLookup lookup = s_gfxBombLookup != nullptr ? s_gfxBombLookup : gfxCinematic_PoolBomb;
    // The position and orientation have no usable value until the lookup succeeds, so this test
    // has to come first.
    if (m_bomb < 0 || !lookup(m_bomb, &p, &q))
    {
        gfxCamera_RestorePlayerCamera(0.0f, 6);
        return;
    }
    const float ground = gfxCamera_GroundHeightNear(p, 0.0f, &m_hint);
    // Five units behind the bomb on its own Z axis, looking along that axis, so the view pitches
    // with the fall.
    maVector3D eye = Add(p, gfxCamera_Rotate(q, maVector3D(0.0f, 0.0f, -5.0f)));
    maVector3D target = Add(eye, Mul(gfxCamera_AxisOf(q, 2), 100.0f));
    if (p.y - ground < 100.0f)
    {
        eye.y = 100.0f;
        target = p;
    }
    gfxCamera_WriteLookAt(context, {target, eye, gfxCamera_AxisOf(q, 1)});
    context->fieldOfView = 45.0f * gfxCamera_DegreesToRadians;
}

// ---- Canned manoeuvre ----

void gfxCannedManoeuvreCameraManipulator::Activate()
{
    // Zero marks "not started"; the next Update with an entity then takes the start point as the
    // eye.
    m_eye = m_target = maVector3D(0.0f, 0.0f, 0.0f);
}

void gfxCannedManoeuvreCameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    const gfxCameraBlendParameters& parameters = GetBlendParameters();
    if (parameters.entity == nullptr)
        return;
    const maVector3D p = parameters.entity->GetPosition();
    if (m_eye.x == 0.0f && m_eye.y == 0.0f && m_eye.z == 0.0f)
        m_eye = parameters.first;
    if (m_target.x == 0.0f && m_target.y == 0.0f && m_target.z == 0.0f)
        m_target = p;
    // The factor is a share per update, not per second: at 0.1 a distance of 100 to a resting
    // source becomes 90, then 81.
    m_eye = Add(m_eye, Mul(Sub(p, m_eye), parameters.firstValue));
    m_target = p;
    gfxCamera_WriteLookAt(context, {m_target, m_eye, parameters.up});
    context->fieldOfView = gfxCamera_FiftyDegrees;
}

// ---- Spline ----

maVector3D gfxSplineCameraManipulator::Evaluate(const maNaturalSpline* spline, float u)
{
    maVector3D value(0.0f, 0.0f, 0.0f);
    if (spline != nullptr)
        maNaturalSpline_Evaluate3D(spline, &value, u);
    return value;
}

// The start time must come from the clock of gfxCamera_GetRealSeconds, since Update subtracts it
// from that. Negative counts are treated as 0.
void gfxSplineCameraManipulator::Start(const maVector3D* eyePoints, int32_t eyeCount, const maVector3D* targetPoints,
                                       int32_t targetCount, float duration, float startTime)
{
    m_eye = std::make_unique<maNaturalSpline>();
    m_target = std::make_unique<maNaturalSpline>();
    maNaturalSpline_Build3D(m_eye.get(), eyePoints, std::max(eyeCount, 0));
    maNaturalSpline_Build3D(m_target.get(), targetPoints, std::max(targetCount, 0));
    m_duration = duration;
    m_startTime = startTime;
}

void gfxSplineCameraManipulator::Reset()
{
    m_eye.reset();
    m_target.reset();
    m_duration = 0.0f;
    m_startTime = 0.0f;
}

void gfxSplineCameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    // Holds the first point before the start and the last after the end. Start 10, duration 4 and
    // time 11 give u = 0.25. The inner max keeps the upper limit from dropping below 0, which
    // std::clamp does not allow.
    const float elapsed = std::clamp(gfxCamera_GetRealSeconds() - m_startTime, 0.0f, std::max(m_duration, 0.0f));
    // A duration of 0 shows the end of the splines at once and avoids the division.
    const float u = m_duration > 0.0f ? elapsed / m_duration : 1.0f;
    const maVector3D eye = Evaluate(m_eye.get(), u);
    const maVector3D target = Evaluate(m_target.get(), u);
    const maQuaternion facing = gfxCamera_Facing(maVector3D_Unit(Sub(target, eye)), maVector3D(0.0f, 1.0f, 0.0f),
                                                 maQuaternion_Identity);
    gfxCamera_WriteLookAt(context, {target, eye, gfxCamera_AxisOf(facing, 1)});
    context->fieldOfView = m_fieldOfView;
}

// ---- Battle and death ----

void gfxSubjectViewerCameraManipulator::Update(slCamera* camera, float frameTime, slCameraContext* context)
{
    // Both ids start at -1 and so are equal, which keeps an unset camera from writing a view.
    if (m_subject == m_viewer || gfxCamera_FindEntity(m_subject) == nullptr || gfxCamera_FindEntity(m_viewer) == nullptr)
        return;
    // This is the shared look-to-target camera, so the viewer and subject set here stay on it
    // afterwards.
    gfxLookToTargetCameraManipulator* look = gfxCamera_GetLookToTargetCamera();
    look->SetEntity(m_viewer);
    look->SetPrimaryTarget(m_subject);
    look->Update(camera, frameTime, context);
    // Set after the delegated update so that this angle stands, whatever that update wrote.
    context->fieldOfView = 0.6108652f;
}
