/*
 * Places the camera for ace-kill zones, the enemy kill zone and views that relate one entity to
 * another. Each Update works out an eye, a look-at point and an up vector, writes them to the
 * context and sets a field of view. When a needed entity or zone state is missing it returns
 * before writing, so the context keeps what it had. The ace-kill cameras take a new snapshot of
 * inputs on every update, while the others work from the source entity in the blend parameters.
 * The enemy kill zone camera also carries a smoothed orientation between updates, which Activate
 * seeds.
 */
#include "Graphics/Simulation/Cameras/GFX_TargetingCameras.h"

#include <algorithm>
#include <cmath>

#include "AI/Sequences/AI_AceKillParams.h"
#include "AI/Sequences/AI_AceKillWorld.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/World/AI_Entity.h"
#include "Collision/CN_CollisionModel.h"
#include "Graphics/Simulation/Cameras/GFX_CameraSupport.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Scalar.h"
#include "Maths/MA_VectorValue.h"
#include "Metagame/State/ME_GameState.h"

namespace
{
using maVectorOps::Add;
using maVectorOps::Cross;
using maVectorOps::Dot;
using maVectorOps::Mul;
using maVectorOps::Sub;

// While this is null, the inputs are read from the ace-kill and enemy kill zone managers.
gfxAceKillCameraInputsFunction s_gfxAceKillInputs = nullptr;

maQuaternion gfxTargeting_Orientation(const slCameraContext& context)
{
    slCameraOrientation form;
    context.GetPositionOrientation(&form);
    return form.orientation;
}

// Half the diagonal of the entity's collision-model bounds; 0 without a model.
float gfxTargeting_HalfDiagonal(const aiEntity* entity)
{
    const cnCollisionModel* model = entity->GetCollisionModel();
    if (model == nullptr)
        return 0.0f;
    // Bounds measuring 6 by 2 by 3 have a diagonal of 7, so the result is 3.5.
    const maAlignedBox box = model->GetModelBounds();
    return 0.5f * maVector3D::Length(Sub(box.max, box.min));
}

// The shortest turn from one unit vector to another (half a turn about a perpendicular axis when
// they are opposite).
maQuaternion gfxTargeting_Arc(const maVector3D& from, const maVector3D& to)
{
    // Both vectors must be of unit length, so that this is the cosine of the angle between them.
    // Near -1 the general formula below breaks down: 1 + d and the cross product both approach
    // zero, leaving nothing to normalise.
    const float d = Dot(from, to);
    if (d < -0.999999f)
    {
        maVector3D axis = Cross(maVector3D(1.0f, 0.0f, 0.0f), from);
        // The cross product vanishes when the vector lies along X, and the Y axis then gives a
        // usable perpendicular.
        if (maVector3D::LengthSquared(axis) < 1e-6f)
            axis = Cross(maVector3D(0.0f, 1.0f, 0.0f), from);
        return gfxCamera_AxisAngle(maVector3D_Unit(axis), gfxCamera_Pi);
    }
    const maVector3D c = Cross(from, to);
    // 1 + cos and sin times the axis are in the same ratio as the cosine and sine of half the
    // angle, so normalising gives the turn without trigonometry. From X to Y, d is 0 and c is (0,
    // 0, 1); (1, 0, 0, 1) becomes (0.707, 0, 0, 0.707), a quarter turn about Z.
    maQuaternion q(1.0f + d, c.x, c.y, c.z);
    const float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return maQuaternion(q.w / length, q.x / length, q.y / length, q.z / length);
}
} // namespace

void gfxCamera_SetAceKillInputsFunction(gfxAceKillCameraInputsFunction function)
{
    s_gfxAceKillInputs = function;
}

// An installed function replaces the whole reading. Otherwise each manager fills its own part, and
// fields whose manager or parameters are absent keep their defaults.
gfxAceKillCameraInputs gfxCamera_ReadAceKillInputs()
{
    if (s_gfxAceKillInputs != nullptr)
        return s_gfxAceKillInputs();
    gfxAceKillCameraInputs inputs;
    if (const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance())
    {
        inputs.zoneListActive = aceKill->HasTargetInRange();
        inputs.inTheZone = aceKill->IsActive();
        inputs.currentTarget = aceKill->zone.currentTarget;
        inputs.zonePoint = aceKill->zone.centroid;
        inputs.zoneRadius = aceKill->zone.radius;
        inputs.aimPoint = aceKill->GetAimPoint();
        if (const aiAceKillParams* params = aceKill->GetParams())
        {
            inputs.Stage1TargetOnScreenFraction = params->Stage1TargetOnScreenFraction;
            inputs.Stage1VerticalOffset = params->Stage1VerticalOffset;
            inputs.Stage2CameraFOV = params->Stage2CameraFOV;
            inputs.Stage2DistanceBehindTarget = params->Stage2DistanceBehindTarget;
            inputs.Stage2VerticalOffset = params->Stage2VerticalOffset;
        }
    }
    if (const aiEKZManager* sequence = aiEKZManager::GetInstance())
    {
        inputs.sequenceRunning = sequence->IsActive();
        inputs.sequenceEntity = sequence->GetAttacker();
    }
    return inputs;
}

// The result is in degrees, and callers convert it to radians. Without a game state it is 50.
float gfxCamera_GetDefaultFov()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetDefaultFOV() : 50.0f;
}

// ---- Ace-kill zone, stage 1 ----

void gfxAKZStage1CameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    const gfxAceKillCameraInputs inputs = gfxCamera_ReadAceKillInputs();
    const aiEntity* entity = gfxCamera_FindEntity(m_entity);
    if (!inputs.zoneListActive || entity == nullptr)
        return;
    const maQuaternion q = entity->GetOrientation();
    const maVector3D up = gfxCamera_AxisOf(q, 1);
    // The offset runs along the entity's own up axis, which is also the camera's up, so the view
    // banks with the entity.
    const maVector3D eye = Add(entity->GetPosition(), Mul(up, inputs.Stage1VerticalOffset));
    gfxCamera_WriteLookAt(context, {entity->GetAimPoint(), eye, up});
    const float d = maVector3D::Length(Sub(inputs.zonePoint, eye));
    const float share = inputs.Stage1TargetOnScreenFraction * d;
    if (share > 0.0f)
        context->fieldOfView = 2.0f * std::atan(inputs.zoneRadius) / share;
}

// ---- Ace-kill zone, stage 2 ----

void gfxAKZStage2CameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    const gfxAceKillCameraInputs inputs = gfxCamera_ReadAceKillInputs();
    if (!inputs.inTheZone && !inputs.sequenceRunning)
        return;
    // A running sequence takes precedence: its entity serves as both viewpoint and target, and
    // m_entity and the current target are ignored.
    const aiEntity* viewpoint = gfxCamera_FindEntity(inputs.sequenceRunning ? inputs.sequenceEntity : m_entity);
    const aiEntity* target = gfxCamera_FindEntity(inputs.sequenceRunning ? inputs.sequenceEntity : inputs.currentTarget);
    if (viewpoint == nullptr || target == nullptr)
        return;
    const float r = gfxTargeting_HalfDiagonal(target);
    maVector3D aim = target->GetPosition();
    if (!inputs.sequenceRunning)
    {
        // The reference must be null or point to a hit location, as the cast is unchecked. The
        // location's point is in the target's local space, so it follows the target as it moves
        // and turns.
        const auto* location = static_cast<const aiAceKillHitLocation*>(GetBlendParameters().reference);
        if (location != nullptr)
            maMatrix4x4_TransformPoint(&aim, target->GetWorldMatrix(), location->localPoint);
        else
            aim = inputs.aimPoint;
    }
    // Looking from the viewpoint's side; from behind the target when the two are one.
    maVector3D away = Sub(viewpoint->GetPosition(), aim);
    // The length test also keeps a zero vector from being normalised when the viewpoint sits on
    // the aim point.
    if (viewpoint == target || maVector3D::LengthSquared(away) <= gfxCamera_Epsilon)
        away = Mul(gfxCamera_AxisOf(target->GetOrientation(), 2), -1.0f);
    // The old view has to be read before the write below replaces it, since both its up and its
    // orientation shape the new one.
    const gfxCameraLookAt before = gfxCamera_ReadLookAt(*context);
    const maQuaternion previous = gfxTargeting_Orientation(*context);
    // The half diagonal makes room for the target's size: with 8 for it and a distance of 12, the
    // eye stands 20 units from the aim point before the vertical offset is added.
    const maVector3D eye = Add(Add(aim, Mul(maVector3D_Unit(away), r + inputs.Stage2DistanceBehindTarget)),
                               Mul(before.up, inputs.Stage2VerticalOffset));
    const maVector3D f0 = maVector3D_Unit(gfxCamera_AxisOf(previous, 2));
    const maVector3D f1 = maVector3D_Unit(Sub(aim, eye));
    // Turning the previous orientation by the shortest arc between the old and new view directions
    // carries its up vector along without adding a twist about the line of sight.
    const maQuaternion turned = gfxCamera_Product(gfxTargeting_Arc(f0, f1), previous);
    gfxCamera_WriteLookAt(context, {aim, eye, gfxCamera_AxisOf(turned, 1)});
    context->fieldOfView = inputs.Stage2CameraFOV * gfxCamera_DegreesToRadians;
}

// ---- Enemy kill zone, stage 2 ----

void gfxEKZStage2CameraManipulator::Activate()
{
    // Starting from the source's present orientation keeps the first updates from swinging in from
    // an old one. The blend parameters must be set by then, or the smoothing starts from identity.
    const aiEntity* source = GetBlendParameters().entity;
    m_smoothed = source != nullptr ? source->GetOrientation() : maQuaternion_Identity;
    m_distance = 10.0f;
}

void gfxEKZStage2CameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    const aiEntity* source = GetBlendParameters().entity;
    if (source == nullptr)
        return;
    maQuaternion smoothed;
    // Each update closes a tenth of the remaining turn, whatever the frame time: a gap of 30
    // degrees becomes 27, then 24.3.
    maQuaternion_Slerp(&smoothed, 0.1f, m_smoothed, source->GetOrientation());
    m_smoothed = smoothed;
    const gfxCameraLookAt before = gfxCamera_ReadLookAt(*context);
    // The eye sits ahead of the source along the smoothed forward axis and looks back at it, so it
    // trails behind when the source turns sharply.
    const maVector3D eye =
        Add(Add(source->GetPosition(), Mul(gfxCamera_AxisOf(m_smoothed, 2), m_distance)), before.up);
    gfxCamera_WriteLookAt(context, {source->GetAimPoint(), eye, before.up});
    // 20 degrees in radians.
    context->fieldOfView = 0.34906584f;
}

// ---- Target to target ----

void gfxTargetToTargetCameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    const gfxCameraBlendParameters& parameters = GetBlendParameters();
    const aiEntity* source = parameters.entity;
    const aiEntity* target = gfxCamera_FindEntity(m_target);
    if (source == nullptr || target == nullptr)
        return;
    const maVector3D p = source->GetPosition();
    const maVector3D d = maVector3D_Unit(Sub(target->GetPosition(), p));
    const maQuaternion q = source->GetOrientation();
    const maVector3D right = gfxCamera_AxisOf(q, 0);
    const maVector3D up = gfxCamera_AxisOf(q, 1);
    const maVector3D forward = gfxCamera_AxisOf(q, 2);
    const maQuaternion look = gfxCamera_Facing(d, up, q);
    // The further the target is off the nose, the more the view turns to it, up to the cap in
    // secondValue. Dead ahead gives 0; 60 degrees off gives 1 - 0.5 = 0.5, which a cap of 0.3
    // reduces to 0.3. The cap matters because the raw value reaches 2 for a target directly
    // behind.
    const float t = std::min(parameters.secondValue, 1.0f - Dot(forward, d));
    maQuaternion view;
    maQuaternion_Slerp(&view, t, q, look);
    const maVector3D o = parameters.first;
    const maVector3D eye = Add(Add(Add(p, Mul(right, o.x)), Mul(up, o.y)), Mul(forward, o.z));
    // The look-at point is one unit along the blended view and serves only to give a direction.
    gfxCamera_WriteLookAt(context, {Add(eye, gfxCamera_AxisOf(view, 2)), eye, up});
    context->fieldOfView = gfxCamera_GetDefaultFov() * gfxCamera_DegreesToRadians;
}

// ---- Frame two targets ----

void gfxFrameTwoTargetsCameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    const gfxCameraBlendParameters& parameters = GetBlendParameters();
    const aiEntity* source = parameters.entity;
    const aiEntity* target = gfxCamera_FindEntity(m_target);
    if (source == nullptr || target == nullptr)
        return;
    const float defaultFov = gfxCamera_GetDefaultFov();
    // Half the field of view less a margin of 5 degrees, in radians: 50 degrees gives 20, or about
    // 0.349.
    const float h = (defaultFov * 0.5f - 5.0f) * gfxCamera_Pi / 180.0f;
    const maVector3D p = source->GetPosition();
    const maVector3D eye = Add(p, gfxCamera_Rotate(source->GetOrientation(), parameters.first));
    maVector3D a = Sub(p, eye);
    a = maVector3D::LengthSquared(a) > 0.0f ? maVector3D_Unit(a) : maVector3D(0.0f, 0.0f, 1.0f);
    maVector3D b = Sub(target->GetPosition(), eye);
    // With the target at the eye, both directions are the same and the view stays on the source.
    b = maVector3D::LengthSquared(b) > 0.0f ? maVector3D_Unit(b) : a;
    // Rounding can push the dot product just past 1, outside the arc cosine's domain. The lower
    // bound keeps the division below from dividing by zero.
    const float alpha = std::max(maFastArcCos(std::clamp(Dot(a, b), -1.0f, 1.0f)), gfxCamera_Epsilon);
    // Turns from the source just far enough to hold the target at the margin. With h at 20
    // degrees, a separation of 30 gives k = 1/3, about 10 degrees from the source and 20 from the
    // target. At 20 or less k is 0 and the source stays centred.
    const float k = std::clamp((alpha - h) / alpha, 0.0f, 1.0f);
    const maVector3D view = Add(Mul(a, 1.0f - k), Mul(b, k));
    const maVector3D lookAt = Add(eye, view);
    gfxCamera_WriteLookAt(context, {lookAt, eye, ComputeStableUp(eye, lookAt)});
    context->fieldOfView = defaultFov * gfxCamera_DegreesToRadians;
}
