/*
 * Keeps one weight for each slot and turns the weighted slots into a single look-at and field of
 * view. ActivateSlot starts the weight changes, UpdateWeights advances them, and Update only reads
 * the weights, so a timed switch stands still unless UpdateWeights is called as well. Update gives
 * the active slots their own copies of the incoming context and averages the results, unless a
 * registered custom blend matches exactly that set of slots and takes over. Slots and custom
 * blends are held as plain pointers that the blender does not delete, so they must outlive their
 * use here.
 */
#include "Graphics/Simulation/Cameras/GFX_CameraBlender.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_Entity.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_VectorValue.h"
#include "SL_Camera.h"

namespace
{
using maVectorOps::Add;
using maVectorOps::Mul;
using maVectorOps::Sub;
} // namespace

gfxCameraLookAt gfxCamera_ReadLookAt(const slCameraContext& context)
{
    slCameraLookAt lookAt;
    context.GetLookAt(&lookAt);
    return {maVector3D(lookAt.target.x, lookAt.target.y, lookAt.target.z),
            maVector3D(lookAt.position.x, lookAt.position.y, lookAt.position.z),
            maVector3D(lookAt.up.x, lookAt.up.y, lookAt.up.z)};
}

void gfxCamera_WriteLookAt(slCameraContext* context, const gfxCameraLookAt& lookAt)
{
    slCameraLookAt out;
    // The fourth component is 1 for the two points and 0 for up, which is a direction and must not
    // pick up a translation.
    out.target = maVector4D(lookAt.target.x, lookAt.target.y, lookAt.target.z, 1.0f);
    out.position = maVector4D(lookAt.eye.x, lookAt.eye.y, lookAt.eye.z, 1.0f);
    out.up = maVector4D(lookAt.up.x, lookAt.up.y, lookAt.up.z, 0.0f);
    context->SetLookAt(out, true);
}

// ---- Weighted manipulators ----

gfxWeightedCameraManipulator::gfxWeightedCameraManipulator(int32_t slot) : m_slot(slot) {}

void gfxWeightedCameraManipulator::Update(slCamera*, float, slCameraContext*) {}

// Does not call Deactivate, and leaves the cached up vector, the transform and the aim vector as
// they are.
void gfxWeightedCameraManipulator::ResetBlendState()
{
    m_weight = 0.0f;
    m_blendDuration = 0.0f;
    m_blendElapsed = 0.0f;
    m_blendStartWeight = 0.0f;
    m_blendTargetWeight = 0.0f;
    m_blending = false;
    m_parameters = gfxCameraBlendParameters();
}

void gfxWeightedCameraManipulator::StartWeightBlend(float target, float time)
{
    // A difference within epsilon either way counts as arrived. This also cancels a blend started
    // just before, which ActivateSlot relies on when the chosen slot already has full weight.
    if (target - m_weight <= gfxCamera_Epsilon && m_weight - target <= gfxCamera_Epsilon)
    {
        m_blending = false;
        return;
    }
    m_blendDuration = time;
    // Starting from the present weight lets a switch in the middle of a blend carry on without a
    // jump.
    m_blendStartWeight = m_weight;
    m_blendElapsed = 0.0f;
    m_blendTargetWeight = target;
    m_blending = true;
}

// The step must not be negative. The clamp prevents overshoot: 0.9 towards 1 with step 0.25 gives
// 1.
float gfxCamera_Approach(float value, float target, float step)
{
    if (value < target)
        return std::min(value + step, target);
    return std::max(value - step, target);
}

// Each curve runs from 0 at t = 0 to 1 at t = 1. At t = 0.25, type 0 gives 0.4375, type 2 gives
// 0.0625 and type 4 gives 0.125. Type 6 and unlisted numbers take the default, which gives
// 0.15625.
float gfxCamera_BlendCurve(int32_t blendType, float t)
{
    switch (blendType)
    {
    case 0:
        return 2.0f * t - t * t;
    case 1:
        return (t - 1.0f) * (t - 1.0f) * (t - 1.0f) + 1.0f;
    case 2:
        return t * t;
    case 3:
        return t * t * t;
    case 4:
        return t < 0.5f ? 2.0f * t * t : -2.0f * t * t + 4.0f * t - 1.0f;
    case 5:
        return t;
    default:
        return 3.0f * t * t - 2.0f * t * t * t;
    }
}

void gfxWeightedCameraManipulator::UpdateWeight(float frameTime, int32_t blendType)
{
    m_blendElapsed += frameTime;
    // A duration of 0 also ends here, before the division below.
    if (m_blendElapsed >= m_blendDuration)
    {
        // Tested before the weight is overwritten, so Deactivate is called only when a slot that
        // still had weight has faded out.
        if (m_blendTargetWeight < gfxCamera_Epsilon && m_weight > gfxCamera_Epsilon)
            Deactivate();
        m_weight = m_blendTargetWeight;
        m_blending = false;
        m_blendElapsed = 0.0f;
        m_blendDuration = 0.0f;
        return;
    }
    const float t = m_blendElapsed / m_blendDuration;
    // Example: from 1 to 0 over 1.2 seconds with type 4, after 0.3 seconds t is 0.25, the curve
    // gives 0.125 and the weight is 0.875.
    m_weight = m_blendStartWeight + (m_blendTargetWeight - m_blendStartWeight) * gfxCamera_BlendCurve(blendType, t);
}

maVector3D gfxWeightedCameraManipulator::ComputeStableUp(const maVector3D& from, const maVector3D& to)
{
    const maVector3D line = Sub(to, from);
    const float length = maVector3D::Length(line);
    if (length > gfxCamera_Epsilon)
    {
        const maVector3D d = Mul(line, 1.0f / length);
        // A horizontal vector square to the line. Its length shrinks to 0 as the line turns
        // vertical, where no direction can be derived and the cached up is kept.
        const maVector3D side(-d.z, 0.0f, d.x);
        const float sideLength = maVector3D::Length(side);
        if (sideLength > gfxCamera_Epsilon)
        {
            maVector3D up = maVectorOps::Cross(Mul(side, 1.0f / sideLength), d);
            // Of the two vectors square to both side and line, the one pointing upwards is kept,
            // so the view does not roll over.
            if (!(up.y > 0.0f))
                up = Mul(up, -1.0f);
            m_cachedUp = up;
        }
    }
    return m_cachedUp;
}

// ---- Custom blends ----

bool gfxCustomCameraBlend::Matches(const std::vector<gfxWeightedCameraManipulator*>& active) const
{
    // Equal counts plus every active slot being listed means the same set, given distinct slot
    // numbers. Order does not matter.
    if (active.size() != m_slots.size())
        return false;
    for (const gfxWeightedCameraManipulator* manipulator : active)
        if (std::find(m_slots.begin(), m_slots.end(), manipulator->GetSlot()) == m_slots.end())
            return false;
    return true;
}

bool gfxCamera_ProjectToScreen(const maMatrix4x4& camera, float fieldOfView, float aspect, const maVector3D& point,
                               float* x, float* y)
{
    maVector3D local;
    maMatrix4x4_InverseTransformPoint(&local, camera, point);
    // On failure x and y are left unwritten.
    if (local.z <= gfxCamera_Epsilon || fieldOfView <= 0.0f || aspect <= 0.0f)
        return false;
    // The field of view is vertical, so only x is divided by the aspect ratio. With a tangent of 1
    // and aspect 2, a local point (1, 0, 2) lands at x 0.625, y 0.5. Results outside 0..1 mean off
    // screen.
    const float t = std::tan(fieldOfView * 0.5f);
    *x = 0.5f + 0.5f * (local.x / local.z) / (t * aspect);
    *y = 0.5f - 0.5f * (local.y / local.z) / t;
    return true;
}

namespace
{
void gfxLookToTargetBlend_Read(const slCameraContext& context, maQuaternion* orientation, maMatrix4x4* matrix,
                               maVector3D* position)
{
    slCameraOrientation form;
    context.GetPositionOrientation(&form);
    *orientation = form.orientation;
    *position = form.position;
    slCameraFrame frame;
    context.GetMatrix(&frame);
    *matrix = frame.matrix;
}
} // namespace

// Blends the rotations, then places the eye so that the plane sits at a blended position in camera
// space. A target that is ahead of the plane and well inside the screen pulls the mix back towards
// the follow camera.
void gfxLookToTargetBlend::Blend(slCamera* camera, float frameTime, slCameraContext* context)
{
    gfxCameraManipulatorBlender* blender = gfxCamera_GetBlender();
    gfxWeightedCameraManipulator* follow = blender->GetSlot(2);
    gfxWeightedCameraManipulator* look = blender->GetSlot(10);
    if (follow == nullptr || look == nullptr)
        return;
    // Separate copies keep the follow camera's result from feeding into the look camera's update.
    slCameraContext followContext = *context;
    slCameraContext lookContext = *context;
    follow->Update(camera, frameTime, &followContext);
    look->Update(camera, frameTime, &lookContext);
    maQuaternion q2, q10;
    maMatrix4x4 m2, m10;
    maVector3D p2, p10;
    gfxLookToTargetBlend_Read(followContext, &q2, &m2, &p2);
    gfxLookToTargetBlend_Read(lookContext, &q10, &m10, &p10);

    // Local copies: the shift below does not alter the slots' own weights.
    float w2 = follow->GetWeight();
    float w10 = look->GetWeight();
    const aiEntity* plane = gfxCamera_GetFollowedEntityRecord();
    const aiEntity* target = gfxCamera_GetLookToTargetTarget();
    float a = 0.0f;
    if (plane != nullptr && target != nullptr)
    {
        const maVector3D targetPosition = target->GetPosition();
        maVector3D local;
        maMatrix4x4_InverseTransformPoint(&local, plane->GetWorldMatrix(), targetPosition);
        const maVector3D direction = maVector3D_Unit(local);
        const float z = std::max(direction.z, 0.0f);
        // The z of the unit direction is the cosine of the angle off the nose: 0.6 or less gives
        // 0, 0.8 gives 0.5 and dead ahead gives 1.
        a = std::clamp((z - 0.6f) / 0.4f, 0.0f, 1.0f);
        slCameraFrame incoming;
        context->GetMatrix(&incoming);
        const float fieldOfView = camera != nullptr ? camera->GetFieldOfView() : context->fieldOfView;
        const float aspect = camera != nullptr ? camera->GetAspectRatio() : 1.0f;
        float x = 0.0f, y = 0.0f;
        if (!gfxCamera_ProjectToScreen(incoming.matrix, fieldOfView, aspect, targetPosition, &x, &y))
            a = 0.0f;
        else
        {
            // Distance from the screen centre on the worse axis, 0 at the centre and 1 at the
            // edge.
            const float e = std::max(std::fabs(2.0f * x - 1.0f), std::fabs(2.0f * y - 1.0f));
            // Off the screen the room is 0, not below: the visibility never turns negative.
            const float r = std::max(1.0f - e, 0.0f);
            // Fades out over the outer quarter: at x 0.95, y 0.5 the room is 0.1 and the factor is
            // multiplied by 0.4.
            if (r < 0.25f)
                a *= 4.0f * r;
        }
    }
    // Later calls close a tenth of the gap, so 0 towards 1 goes 0.1, 0.19. The first call takes
    // the value directly to avoid easing in from a stale one.
    m_smoothedVisibility = m_firstFrame ? a : m_smoothedVisibility + (a - m_smoothedVisibility) * 0.1f;
    m_firstFrame = false;
    const float s = m_smoothedVisibility;
    // Raises the follow weight to at least s at the look camera's expense, leaving the sum
    // unchanged. Weights 0 and 1 with s = 0.5 become 0.5 and 0.5.
    if (s > w2)
    {
        w10 -= s - w2;
        w2 = s;
    }
    const float sum = w2 + w10;
    const float j = sum > gfxCamera_Epsilon ? w10 / sum : 0.0f;
    maQuaternion q;
    maQuaternion_Slerp(&q, j, q2, q10);
    // Without a plane the follow camera's own position serves as the pivot.
    const maVector3D p = plane != nullptr ? plane->GetPosition() : p2;
    maVector3D l2, l10;
    maMatrix4x4_InverseTransformPoint(&l2, m2, p);
    maMatrix4x4_InverseTransformPoint(&l10, m10, p);
    const maVector3D l = Add(l2, Mul(Sub(l10, l2), j));
    maVector3D rotated;
    maQuaternion_RotateVector(&rotated, q, l);
    slCameraOrientation out;
    followContext.GetPositionOrientation(&out);
    out.orientation = q;
    // Subtracting the rotated offset from the pivot puts the pivot at exactly l in the new
    // camera's space.
    out.position = Sub(p, rotated);
    context->SetPositionOrientation(out, true);
    // Taken from the follow camera alone, not mixed.
    context->fieldOfView = followContext.fieldOfView;
}

// ---- The blender ----

const slCameraManipulatorType gfxCameraManipulatorBlender::s_type = {"gfxCameraManipulatorBlender"};

gfxCameraManipulatorBlender::gfxCameraManipulatorBlender() : m_slots(gfxCamera_SlotCount, nullptr) {}

const slCameraManipulatorType* gfxCameraManipulatorBlender::GetType() const
{
    return &s_type;
}

void gfxCameraManipulatorBlender::SetSlot(int32_t slot, gfxWeightedCameraManipulator* manipulator)
{
    if (slot >= 0 && slot < gfxCamera_SlotCount)
        m_slots[size_t(slot)] = manipulator;
}

gfxWeightedCameraManipulator* gfxCameraManipulatorBlender::GetSlot(int32_t slot) const
{
    return slot >= 0 && slot < gfxCamera_SlotCount ? m_slots[size_t(slot)] : nullptr;
}

void gfxCameraManipulatorBlender::BlendAllTo(float weight, float time)
{
    for (gfxWeightedCameraManipulator* manipulator : m_slots)
        if (manipulator != nullptr)
            manipulator->StartWeightBlend(weight, time);
}

void gfxCameraManipulatorBlender::StopAllBlends()
{
    for (gfxWeightedCameraManipulator* manipulator : m_slots)
        if (manipulator != nullptr)
            manipulator->StopBlending();
}

// Does not stop running blends, which would overwrite these weights on the next UpdateWeights.
// Slots that had weight are told Deactivate even if the new weight is not 0.
void gfxCameraManipulatorBlender::SetAllWeights(float weight)
{
    for (gfxWeightedCameraManipulator* manipulator : m_slots)
        if (manipulator != nullptr)
        {
            if (manipulator->GetWeight() > gfxCamera_Epsilon)
                manipulator->Deactivate();
            manipulator->SetWeight(weight);
        }
}

void gfxCameraManipulatorBlender::ActivateSlot(int32_t slot, float time, int32_t blendType)
{
    gfxWeightedCameraManipulator* chosen = GetSlot(slot);
    if (chosen == nullptr)
        return;
    // One curve serves all slots, so weights that start together with a sum of 1 keep that sum
    // throughout the switch.
    m_blendType = blendType;
    if (time > 0.0f)
    {
        // The chosen slot is sent to 0 as well, so its own blend to 1 must come afterwards.
        BlendAllTo(0.0f, time);
        chosen->StartWeightBlend(1.0f, time);
        chosen->Activate();
        return;
    }
    // Blends stop first so that none can later move the weights set here.
    StopAllBlends();
    SetAllWeights(0.0f);
    chosen->SetWeight(1.0f);
    chosen->Activate();
}

void gfxCameraManipulatorBlender::UpdateWeights(float frameTime)
{
    for (gfxWeightedCameraManipulator* manipulator : m_slots)
        if (manipulator != nullptr && manipulator->IsBlending())
            manipulator->UpdateWeight(frameTime, m_blendType);
}

gfxCustomCameraBlend* gfxCameraManipulatorBlender::FindCustomBlend(
    const std::vector<gfxWeightedCameraManipulator*>& active) const
{
    // The first registered match wins.
    for (gfxCustomCameraBlend* blend : m_customBlends)
        if (blend->Matches(active))
            return blend;
    return nullptr;
}

int32_t gfxCameraManipulatorBlender::GetDominantSlot() const
{
    int32_t dominant = gfxCamera_NoSlot;
    float heaviest = 0.0f;
    for (int32_t slot = 0; slot < gfxCamera_SlotCount; ++slot)
        if (m_slots[size_t(slot)] != nullptr && m_slots[size_t(slot)]->GetWeight() > heaviest)
        {
            heaviest = m_slots[size_t(slot)]->GetWeight();
            dominant = slot;
        }
    return dominant;
}

void gfxCameraManipulatorBlender::Update(slCamera* camera, float frameTime, slCameraContext* context)
{
    float sum = 0.0f;
    for (gfxWeightedCameraManipulator* manipulator : m_slots)
        if (manipulator != nullptr)
            sum += manipulator->GetWeight();
    // With no weight at all the context keeps the incoming view, and the division by the sum is
    // avoided.
    if (sum < gfxCamera_Epsilon)
        return;
    std::vector<gfxWeightedCameraManipulator*> active;
    // A slot kept updating at weight 0 adds nothing to the mix, but it counts in the set that
    // custom blends are matched against.
    for (gfxWeightedCameraManipulator* manipulator : m_slots)
        if (manipulator != nullptr && (manipulator->GetWeight() > gfxCamera_Epsilon || manipulator->UpdateWhenInactive()))
            active.push_back(manipulator);
    if (gfxCustomCameraBlend* custom = FindCustomBlend(active))
    {
        custom->Blend(camera, frameTime, context);
        return;
    }
    maVector3D target(0.0f, 0.0f, 0.0f), eye(0.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 0.0f);
    float fieldOfView = 0.0f;
    for (gfxWeightedCameraManipulator* manipulator : active)
    {
        slCameraContext copy = *context;
        manipulator->Update(camera, frameTime, &copy);
        const gfxCameraLookAt lookAt = gfxCamera_ReadLookAt(copy);
        // Dividing by the sum normalises the mix: weights 0.3 and 0.9 give shares 0.25 and 0.75.
        const float share = manipulator->GetWeight() / sum;
        target = Add(target, Mul(lookAt.target, share));
        eye = Add(eye, Mul(lookAt.eye, share));
        up = Add(up, Mul(lookAt.up, share));
        fieldOfView += copy.fieldOfView * share;
    }
    // A mix of differing up vectors is shorter than 1, so it is brought back to unit length.
    gfxCamera_WriteLookAt(context, {target, eye, maVector3D_Unit(up)});
    context->fieldOfView = fieldOfView;
}
