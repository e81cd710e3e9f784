/*
 * Works out where the camera is each frame: from a stored context, from accumulated slew input, or
 * by mixing the results of two manipulators. Update works on the context it is handed, and what it
 * leaves there is the result. The blender runs both of its manipulators on copies of that context,
 * passes the two results to Blend and promotes the incoming manipulator once Blend returns true.
 * The timed blender supplies Blend from its progress and leaves the mixing to Interpolate, which
 * the focal-point blender fills in.
 */
#include "SL_CameraManipulators.h"

#include <cmath>

#include "Maths/MA_VectorValue.h"

namespace
{
constexpr float slManipulators_DegreesToRadians = 0.017453292f;

// The axis scaled to unit length; zero when too short.
maVector3D slManipulators_Unit(const maVector3D& v)
{
    return maVector3D_Unit(v);
}

// The rotation by degrees about a unit axis; the identity within 0.001 of 0.
maQuaternion slManipulators_AxisRotation(const maVector3D& axis, float degrees)
{
    if (std::fabs(degrees) < 0.001f)
        return maQuaternion_Identity;
    // The quaternion is built from the half angle, real part first: 90 degrees gives a half of
    // 0.785 and a sine and cosine of 0.707. The result has unit length only if the axis does.
    const float half = 0.5f * degrees * slManipulators_DegreesToRadians;
    const float s = std::sin(half);
    return maQuaternion(std::cos(half), axis.x * s, axis.y * s, axis.z * s);
}

maVector3D slManipulators_Rotated(const maQuaternion& q, const maVector3D& v)
{
    maVector3D r;
    maQuaternion_RotateVector(&r, q, v);
    return r;
}

// t is not clamped, so an easing that overshoots 1 carries the point past b.
maVector3D slManipulators_Lerp(const maVector3D& a, const maVector3D& b, float t)
{
    return maVector3D(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}
} // namespace

// ---- Static ----

const slCameraManipulatorType slStaticCameraManipulator::s_type = {"slStaticCameraManipulator"};

const slCameraManipulatorType* slStaticCameraManipulator::GetType() const
{
    return &s_type;
}

// Replaces the whole context, field of view included, so nothing written to it earlier survives.
void slStaticCameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    *context = m_context;
}

// ---- Slew ----

const slCameraManipulatorType slSlewCameraManipulator::s_type = {"slSlewCameraManipulator"};

const slCameraManipulatorType* slSlewCameraManipulator::GetType() const
{
    return &s_type;
}

void slSlewCameraManipulator::AddRotation(float pitch, float yaw, float roll)
{
    m_rotation = maVectorOps::Add(m_rotation, maVector3D(pitch, yaw, roll));
}

void slSlewCameraManipulator::AddMovement(float right, float up, float forward)
{
    m_movement = maVectorOps::Add(m_movement, maVector3D(right, up, forward));
}

void slSlewCameraManipulator::Update(slCamera*, float, slCameraContext* context)
{
    using maVectorOps::Add;
    using maVectorOps::Mul;
    using maVectorOps::Sub;
    // Works on a matrix copy whatever form the source is in; the handed context is not changed
    // until SetMatrix below.
    slCameraFrame frame;
    (m_useOwnContext ? m_context : *context).GetMatrix(&frame);
    maVector3D right = maMatrix4x4_GetAxis(frame.matrix, 0);
    maVector3D up = maMatrix4x4_GetAxis(frame.matrix, 1);
    maVector3D forward = maMatrix4x4_GetAxis(frame.matrix, 2);
    const maVector3D position = maMatrix4x4_GetAxis(frame.matrix, 3);
    if (m_levelRequest)
    {
        // Up along the world's; the forward keeps its heading (the right axis when it is vertical).
        const maVector3D worldUp(0.0f, 1.0f, 0.0f);
        // With a vertical forward the cross product vanishes and slManipulators_Unit gives exact
        // zero, which the comparisons with 0.0f below depend on.
        maVector3D levelRight = slManipulators_Unit(maVectorOps::Cross(worldUp, forward));
        if (maVector3D::LengthSquared(levelRight) == 0.0f)
            levelRight = slManipulators_Unit(maVector3D(right.x, 0.0f, right.z));
        // Neither axis has a horizontal part, so there is no heading to keep and world x is taken.
        if (maVector3D::LengthSquared(levelRight) == 0.0f)
            levelRight = maVector3D(1.0f, 0.0f, 0.0f);
        right = levelRight;
        up = worldUp;
        forward = maVectorOps::Cross(right, up);
        // The request is good for one update; left set, it would undo pitch and roll every frame.
        m_levelRequest = false;
    }
    right = slManipulators_Unit(right);
    up = slManipulators_Unit(up);
    forward = slManipulators_Unit(forward);
    // Movement follows the axes as they were before this update's rotation, though after any
    // levelling.
    const maVector3D movement = Add(Add(Mul(right, m_movement.x), Mul(up, m_movement.y)), Mul(forward, m_movement.z));

    // Pitch about the right axis, then yaw about the world's up, then roll about the new forward.
    const maQuaternion pitch = slManipulators_AxisRotation(right, m_rotation.x);
    right = slManipulators_Rotated(pitch, right);
    up = slManipulators_Rotated(pitch, up);
    // The turned axis gets its own variable because the focal point below still needs the old
    // forward.
    maVector3D newForward = slManipulators_Rotated(pitch, forward);
    const maQuaternion yaw = slManipulators_AxisRotation(maVector3D(0.0f, 1.0f, 0.0f), m_rotation.y);
    right = slManipulators_Rotated(yaw, right);
    up = slManipulators_Rotated(yaw, up);
    newForward = slManipulators_Rotated(yaw, newForward);
    const maQuaternion roll = slManipulators_AxisRotation(slManipulators_Unit(newForward), m_rotation.z);
    right = slManipulators_Rotated(roll, right);
    up = slManipulators_Rotated(roll, up);
    newForward = slManipulators_Rotated(roll, newForward);

    maVector3D newPosition = Add(position, movement);
    // The focal point stays put and the eye is set back from it along the new forward. From the
    // origin, with forward (0,0,1) and distance 10, the point is (0,0,10); if forward turns to
    // (1,0,0), the eye lands at (-10,0,10). Movement is added afterwards, so it shifts the point
    // as well.
    if (m_focalRotation)
        newPosition = Add(Sub(Add(position, Mul(forward, m_focalDistance)), Mul(newForward, m_focalDistance)), movement);

    maMatrix4x4_SetAxis(&frame.matrix, 0, right, 0.0f);
    maMatrix4x4_SetAxis(&frame.matrix, 1, up, 0.0f);
    maMatrix4x4_SetAxis(&frame.matrix, 2, newForward, 0.0f);
    maMatrix4x4_SetAxis(&frame.matrix, 3, newPosition, 1.0f);
    frame.targetDistance = m_focalDistance;
    context->SetMatrix(frame, true);
    // Set separately, since slCameraFrame carries no field of view.
    context->fieldOfView = m_fieldOfView;
    // Cleared so that input counts once; several Add calls between two updates sum up.
    m_rotation = maVector3D(0.0f, 0.0f, 0.0f);
    m_movement = maVector3D(0.0f, 0.0f, 0.0f);
    // Stored last, with the field of view in place, so the next update continues from this result
    // and not from the context handed in.
    if (m_useOwnContext)
        m_context = *context;
}

// ---- Two-way blenders ----

namespace
{
const slCameraManipulatorType slTwoWay_Type = {"slTwoWayCameraManipulatorBlender"};
const slCameraManipulatorType slTwoWayIncremented_Type = {"slTwoWayIncrementedCameraManipulatorBlender"};
const slCameraManipulatorType slFocalPoint_Type = {"slFocalPointInterpolateCameraBlender"};
} // namespace

const slCameraManipulatorType* slTwoWayCameraManipulatorBlender::GetStaticType()
{
    return &slTwoWay_Type;
}

const slCameraManipulatorType* slTwoWayCameraManipulatorBlender::GetType() const
{
    return GetStaticType();
}

// Deactivation comes before activation, so passing the manipulator that is already current
// restarts it and leaves it active. Null leaves nothing to run, and Update then keeps the context
// as it is.
void slTwoWayCameraManipulatorBlender::SetManipulator(slCameraUpdateManipulator* manipulator)
{
    if (m_incoming != nullptr)
        m_incoming->Deactivate();
    if (m_current != nullptr)
        m_current->Deactivate();
    m_incoming = nullptr;
    m_current = manipulator;
    if (manipulator != nullptr)
        manipulator->Activate();
}

// The current manipulator stays active and keeps running during the blend. Interrupting a blend
// starts the new one from the current manipulator's placement, not from the mix reached so far.
// Null drops the incoming one, and Update goes back to the current one alone.
void slTwoWayCameraManipulatorBlender::BlendToManipulator(slCameraUpdateManipulator* manipulator)
{
    if (m_incoming != nullptr)
        m_incoming->Deactivate();
    m_incoming = manipulator;
    ResetBlend();
    if (manipulator != nullptr)
        manipulator->Activate();
}

void slTwoWayCameraManipulatorBlender::Update(slCamera* camera, float frameTime, slCameraContext* context)
{
    if (m_incoming == nullptr)
    {
        if (m_current != nullptr)
            m_current->Update(camera, frameTime, context);
        return;
    }
    // Separate copies keep the two manipulators from seeing each other's changes. Without a
    // current manipulator the blend starts from the context as handed in.
    slCameraContext from = *context;
    if (m_current != nullptr)
        m_current->Update(camera, frameTime, &from);
    slCameraContext to = *context;
    m_incoming->Update(camera, frameTime, &to);
    if (Blend(frameTime, context, from, to))
    {
        if (m_current != nullptr)
            m_current->Deactivate();
        // The incoming manipulator was activated when the blend began, so it is only moved over
        // here.
        m_current = m_incoming;
        m_incoming = nullptr;
    }
}

const slCameraManipulatorType* slTwoWayIncrementedCameraManipulatorBlender::GetStaticType()
{
    return &slTwoWayIncremented_Type;
}

const slCameraManipulatorType* slTwoWayIncrementedCameraManipulatorBlender::GetType() const
{
    return GetStaticType();
}

bool slTwoWayIncrementedCameraManipulatorBlender::Blend(float frameTime, slCameraContext* output,
                                                        const slCameraContext& from, const slCameraContext& to)
{
    // Progress is tested before it is advanced, so the first call mixes at 0 and the last hands
    // over the incoming context unmixed. At rate 1 and a frame time of 0.25, calls run at 0, 0.25,
    // 0.5 and 0.75, and the fifth completes.
    if (m_progress >= 1.0f)
    {
        *output = to;
        return true;
    }
    const float t = m_easing != nullptr ? m_easing(m_progress) : m_progress;
    Interpolate(t, output, from, to);
    m_progress += m_rate * frameTime;
    return false;
}

const slCameraManipulatorType* slFocalPointInterpolateCameraBlender::GetStaticType()
{
    return &slFocalPoint_Type;
}

const slCameraManipulatorType* slFocalPointInterpolateCameraBlender::GetType() const
{
    return GetStaticType();
}

void slFocalPointInterpolateCameraBlender::Interpolate(float t, slCameraContext* output, const slCameraContext& from,
                                                       const slCameraContext& to)
{
    slCameraOrientation a;
    slCameraOrientation b;
    from.GetPositionOrientation(&a);
    to.GetPositionOrientation(&b);
    // The point looked at: targetDistance ahead of the eye along the rotated z axis.
    const maVector3D focalA =
        maVectorOps::Add(a.position, maVectorOps::Mul(slManipulators_Rotated(a.orientation, maVector3D(0.0f, 0.0f, 1.0f)),
                                                      a.targetDistance));
    const maVector3D focalB =
        maVectorOps::Add(b.position, maVectorOps::Mul(slManipulators_Rotated(b.orientation, maVector3D(0.0f, 0.0f, 1.0f)),
                                                      b.targetDistance));
    const float fieldOfView = from.fieldOfView + (to.fieldOfView - from.fieldOfView) * t;
    const maVector3D focal = slManipulators_Lerp(focalA, focalB, t);
    // The eye is rebuilt from the focal point, distance and orientation instead of being
    // interpolated itself. For two eyes 10 from the same point and 90 degrees apart, a straight
    // line would pass 7.07 from it halfway; this path keeps the distance at 10.
    const float distance = a.targetDistance + (b.targetDistance - a.targetDistance) * t;
    maQuaternion q;
    maQuaternion_Slerp(&q, t, a.orientation, b.orientation);
    const maVector3D eye = maVectorOps::Add(focal, slManipulators_Rotated(q, maVector3D(0.0f, 0.0f, -distance)));
    // Taken from the blended orientation, so that roll is kept in the look-at form.
    const maVector3D up = slManipulators_Rotated(q, maVector3D(0.0f, 1.0f, 0.0f));
    slCameraLookAt lookAt;
    lookAt.target = maVector4D(focal.x, focal.y, focal.z, 1.0f);
    lookAt.position = maVector4D(eye.x, eye.y, eye.z, 1.0f);
    lookAt.up = maVector4D(up.x, up.y, up.z, 0.0f);
    output->SetLookAt(lookAt, true);
    output->fieldOfView = fieldOfView;
}

// ---- The slew camera's statics ----

slSlewCameraManipulator* slCamera_GetSlewManipulator()
{
    // Constructed on the first call; later calls return the same object with its state.
    static slSlewCameraManipulator slew;
    return &slew;
}

slFocalPointInterpolateCameraBlender* slCamera_GetSlewBlender()
{
    static slFocalPointInterpolateCameraBlender blender(1.0f);
    return &blender;
}
