/*
 * Converts a camera placement between three forms (look-at points, matrix with target distance,
 * position with quaternion) and runs the manipulators that edit it. A context holds its placement
 * in one current form: getters convert from that form, and setters convert into it unless told to
 * switch. A manipulator stream passes one context through its manipulators in key order, so each
 * works on what the one before left. Its keys and manipulators are parallel arrays and must change
 * together.
 */
#include "SL_CameraContext.h"

#include <algorithm>
#include <cmath>

namespace
{
// Compared with a squared length in slContext_Normalise, where it cuts off vectors shorter than
// about 0.000345, but with a plain length in slContext_LookAtRows.
constexpr float slContext_Epsilon = 1.1920929e-7f;

maVector3D slContext_Xyz(const maVector4D& v)
{
    return maVector3D(v.x, v.y, v.z);
}

// Look-at slots are stored with w at 0, for points as well as directions.
maVector4D slContext_Slot(const maVector3D& v, float w = 0.0f)
{
    return maVector4D(v.x, v.y, v.z, w);
}

maVector3D slContext_CrossOf(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Times the reciprocal length; zero when the squared length is below the epsilon.
maVector3D slContext_Normalise(const maVector3D& v)
{
    const float lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (lengthSquared < slContext_Epsilon)
        return maVector3D(0.0f, 0.0f, 0.0f);
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return maVector3D(v.x * inverse, v.y * inverse, v.z * inverse);
}

// The rotation rows of a look-at and its distance; the forward row is zero when the target
// sits on the position.
float slContext_LookAtRows(maMatrix4x4* m, const slCameraLookAt& in)
{
    const maVector3D position = slContext_Xyz(in.position);
    const maVector3D v(in.target.x - position.x, in.target.y - position.y, in.target.z - position.z);
    const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    maVector3D forward(0.0f, 0.0f, 0.0f);
    if (d > slContext_Epsilon)
    {
        const float inverse = 1.0f / d;
        forward = maVector3D(v.x * inverse, v.y * inverse, v.z * inverse);
    }
    // Right is up x forward, and the up row is then rebuilt as forward x right, so the given up
    // need not be at right angles to the view. Up (0,1,0) and forward (0,0,1) give right (1,0,0)
    // and up (0,1,0). If up runs parallel to forward the cross product vanishes, and the right and
    // up rows are zero.
    const maVector3D right = slContext_Normalise(slContext_CrossOf(slContext_Xyz(in.up), forward));
    const maVector3D up = slContext_Normalise(slContext_CrossOf(forward, right));
    maMatrix4x4_SetAxis(m, 0, right, 0.0f);
    maMatrix4x4_SetAxis(m, 1, up, 0.0f);
    maMatrix4x4_SetAxis(m, 2, forward, 0.0f);
    // Row 3 carries the position with w at 1, the other rows w at 0.
    maMatrix4x4_SetAxis(m, 3, position, 1.0f);
    return d;
}
} // namespace

slCameraFrame* slCameraLookAt_ToFrame(slCameraFrame* out, const slCameraLookAt& in)
{
    out->targetDistance = slContext_LookAtRows(&out->matrix, in);
    return out;
}

// Goes through a matrix, since the look-at yields axes and the quaternion is taken from those.
slCameraOrientation* slCameraLookAt_ToOrientation(slCameraOrientation* out, const slCameraLookAt& in)
{
    maMatrix4x4 m;
    const float d = slContext_LookAtRows(&m, in);
    maQuaternion_FromMatrix(&out->orientation, m);
    out->position = slContext_Xyz(in.position);
    out->targetDistance = d;
    return out;
}

// The target is placed along the forward row: position (0,2,0), forward (0,0,1) and distance 5
// give target (0,2,5). With distance 0 the target falls on the position, and the view direction
// cannot be recovered from the look-at.
slCameraLookAt* slCameraFrame_ToLookAt(slCameraLookAt* out, const slCameraFrame& in)
{
    const maVector3D position = maMatrix4x4_GetAxis(in.matrix, 3);
    const maVector3D forward = maMatrix4x4_GetAxis(in.matrix, 2);
    const float d = in.targetDistance;
    out->position = slContext_Slot(position);
    out->up = slContext_Slot(maMatrix4x4_GetAxis(in.matrix, 1));
    out->target = slContext_Slot(
        maVector3D(position.x + forward.x * d, position.y + forward.y * d, position.z + forward.z * d));
    return out;
}

// Assumes that rows 0 to 2 are a pure rotation; the position comes from row 3 and the distance is
// carried over unchanged.
slCameraOrientation* slCameraFrame_ToOrientation(slCameraOrientation* out, const slCameraFrame& in)
{
    maQuaternion_FromMatrix(&out->orientation, in.matrix);
    out->position = maMatrix4x4_GetAxis(in.matrix, 3);
    out->targetDistance = in.targetDistance;
    return out;
}

slCameraLookAt* slCameraOrientation_ToLookAt(slCameraLookAt* out, const slCameraOrientation& in)
{
    // q (0, v) q* for the up and forward axes.
    const maQuaternion& q = in.orientation;
    // The conjugate stands in for the inverse, which holds for a unit quaternion only; any other
    // length would scale both axes by its square.
    const maQuaternion conjugate(q.w, -q.x, -q.y, -q.z);
    maQuaternion p;
    maQuaternion up;
    maQuaternion forward;
    // p is scratch for both products, so up must be finished before p is filled again for forward.
    maQuaternion_MultiplyPure(&p, q, maVector3D(0.0f, 1.0f, 0.0f));
    maQuaternion_Multiply(&up, p, conjugate);
    maQuaternion_MultiplyPure(&p, q, maVector3D(0.0f, 0.0f, 1.0f));
    maQuaternion_Multiply(&forward, p, conjugate);
    const float d = in.targetDistance;
    out->position = slContext_Slot(in.position);
    out->up = maVector4D(up.x, up.y, up.z, 0.0f);
    out->target = maVector4D(in.position.x + forward.x * d, in.position.y + forward.y * d,
                             in.position.z + forward.z * d, 0.0f);
    return out;
}

slCameraFrame* slCameraOrientation_ToFrame(slCameraFrame* out, const slCameraOrientation& in)
{
    maMatrix4x4_FromQuaternion(&out->matrix, in.orientation);
    // Written after the rotation, so that row 3 holds the position whatever the conversion put
    // there.
    maMatrix4x4_SetAxis(&out->matrix, 3, in.position, 1.0f);
    out->targetDistance = in.targetDistance;
    return out;
}

// ---------------------------------------------------------------------------
// slCameraContext

slCameraContext::slCameraContext(int32_t form) : fieldOfView(1.5707964f), m_placement(), m_form(form) {}

// A look-at stores no distance, so it is measured between its two points; the other forms return
// the stored number. The default case takes the position-orientation form and any unknown value.
float slCameraContext::GetTargetDistance() const
{
    switch (m_form)
    {
    case slCameraContextForm_LookAt:
    {
        const slCameraLookAt& l = m_placement.lookAt;
        const float x = l.target.x - l.position.x, y = l.target.y - l.position.y, z = l.target.z - l.position.z;
        return std::sqrt(x * x + y * y + z * z);
    }
    case slCameraContextForm_Matrix:
        return m_placement.frame.targetDistance;
    default:
        return m_placement.orientation.targetDistance;
    }
}

// When the form already matches, the placement is copied out exactly; otherwise it is converted
// into out and the context stays unchanged.
slCameraLookAt* slCameraContext::GetLookAt(slCameraLookAt* out) const
{
    switch (m_form)
    {
    case slCameraContextForm_LookAt:
        *out = m_placement.lookAt;
        return out;
    case slCameraContextForm_Matrix:
        return slCameraFrame_ToLookAt(out, m_placement.frame);
    default:
        return slCameraOrientation_ToLookAt(out, m_placement.orientation);
    }
}

slCameraFrame* slCameraContext::GetMatrix(slCameraFrame* out) const
{
    switch (m_form)
    {
    case slCameraContextForm_LookAt:
        // The up row comes back at right angles to the view, so it can differ from the up vector
        // that was set.
        return slCameraLookAt_ToFrame(out, m_placement.lookAt);
    case slCameraContextForm_Matrix:
        *out = m_placement.frame;
        return out;
    default:
        return slCameraOrientation_ToFrame(out, m_placement.orientation);
    }
}

slCameraOrientation* slCameraContext::GetPositionOrientation(slCameraOrientation* out) const
{
    switch (m_form)
    {
    case slCameraContextForm_LookAt:
        return slCameraLookAt_ToOrientation(out, m_placement.lookAt);
    case slCameraContextForm_Matrix:
        return slCameraFrame_ToOrientation(out, m_placement.frame);
    default:
        *out = m_placement.orientation;
        return out;
    }
}

// With switchForm the form changes first, so the switch below lands on the plain copy and nothing
// is lost to conversion. Without it the input is converted to the current form, and code that
// relies on that form keeps working. The other two setters follow the same rule.
void slCameraContext::SetLookAt(const slCameraLookAt& in, bool switchForm)
{
    if (switchForm)
        m_form = slCameraContextForm_LookAt;
    switch (m_form)
    {
    case slCameraContextForm_LookAt:
        m_placement.lookAt = in;
        break;
    case slCameraContextForm_Matrix:
        slCameraLookAt_ToFrame(&m_placement.frame, in);
        break;
    default:
        slCameraLookAt_ToOrientation(&m_placement.orientation, in);
        break;
    }
}

void slCameraContext::SetMatrix(const slCameraFrame& in, bool switchForm)
{
    if (switchForm)
        m_form = slCameraContextForm_Matrix;
    switch (m_form)
    {
    case slCameraContextForm_LookAt:
        // The distance is kept only as the gap between position and target.
        slCameraFrame_ToLookAt(&m_placement.lookAt, in);
        break;
    case slCameraContextForm_Matrix:
        m_placement.frame = in;
        break;
    default:
        slCameraFrame_ToOrientation(&m_placement.orientation, in);
        break;
    }
}

void slCameraContext::SetPositionOrientation(const slCameraOrientation& in, bool switchForm)
{
    if (switchForm)
        m_form = slCameraContextForm_PositionOrientation;
    switch (m_form)
    {
    case slCameraContextForm_LookAt:
        slCameraOrientation_ToLookAt(&m_placement.lookAt, in);
        break;
    case slCameraContextForm_Matrix:
        // The quaternion becomes matrix rows here, with the distance stored beside them.
        slCameraOrientation_ToFrame(&m_placement.frame, in);
        break;
    default:
        m_placement.orientation = in;
        break;
    }
}

// With convert, the same placement is kept and re-expressed in the new form. Without it only the
// form value changes and the stored placement is not translated, so a setter has to fill it before
// it is read.
void slCameraContext::SetForm(int32_t form, bool convert)
{
    if (convert && form != m_form)
    {
        switch (form)
        {
        case slCameraContextForm_LookAt:
        {
            // The getter writes to a local first, so the old placement has been read in full
            // before the new form is stored over it.
            slCameraLookAt lookAt;
            GetLookAt(&lookAt);
            m_placement.lookAt = lookAt;
            break;
        }
        case slCameraContextForm_Matrix:
        {
            slCameraFrame frame;
            GetMatrix(&frame);
            m_placement.frame = frame;
            break;
        }
        default:
        {
            slCameraOrientation orientation;
            GetPositionOrientation(&orientation);
            m_placement.orientation = orientation;
            break;
        }
        }
    }
    // Must come last: the getters above use m_form to know which form they are converting from.
    m_form = form;
}

// ---------------------------------------------------------------------------
// Manipulators

namespace
{
// One constant object for the whole program, so its address can serve as the type's identity.
const slCameraManipulatorType slCameraUpdateManipulator_Type = {"slCameraUpdateManipulator"};
}

const slCameraManipulatorType* slCameraUpdateManipulator::GetType() const
{
    return &slCameraUpdateManipulator_Type;
}

const slCameraManipulatorType slCameraManipulatorStream::s_type = {"slCameraManipulatorStream"};

slCameraManipulatorStream::slCameraManipulatorStream(uint32_t reserve)
{
    Reserve(reserve);
}

const slCameraManipulatorType* slCameraManipulatorStream::GetType() const
{
    return &s_type;
}

// Reaches only the manipulators present now; Add and Remove themselves activate or deactivate
// nothing.
void slCameraManipulatorStream::Activate()
{
    for (slCameraUpdateManipulator* manipulator : m_manipulators)
        manipulator->Activate();
}

void slCameraManipulatorStream::Deactivate()
{
    for (slCameraUpdateManipulator* manipulator : m_manipulators)
        manipulator->Deactivate();
}

void slCameraManipulatorStream::Update(slCamera* camera, float frameTime, slCameraContext* context)
{
    // They share one context, so a later key sees and can override what an earlier one wrote. The
    // list must not change during the loop, because an insert or erase would invalidate its
    // iterators.
    for (slCameraUpdateManipulator* manipulator : m_manipulators)
        manipulator->Update(camera, frameTime, context);
}

void slCameraManipulatorStream::Add(slCameraUpdateManipulator* manipulator, int32_t key)
{
    // upper_bound puts a new entry behind those with an equal key, so equal keys run in the order
    // they were added. With keys 1, 5, 5, adding 3 gives offset 1 and adding 5 gives offset 3.
    const auto at = std::upper_bound(m_keys.begin(), m_keys.end(), key);
    // Taken before the insert, which invalidates the iterator; the offset then places the
    // manipulator at the same index as its key.
    const auto offset = at - m_keys.begin();
    m_keys.insert(at, key);
    m_manipulators.insert(m_manipulators.begin() + offset, manipulator);
}

// Removes the first match only, so a manipulator added twice stays in once. It is not deleted, and
// an unknown one is ignored.
void slCameraManipulatorStream::Remove(slCameraUpdateManipulator* manipulator)
{
    const auto at = std::find(m_manipulators.begin(), m_manipulators.end(), manipulator);
    if (at == m_manipulators.end())
        return;
    // The key goes first, because erasing the manipulator would invalidate the iterator its index
    // is worked out from.
    m_keys.erase(m_keys.begin() + (at - m_manipulators.begin()));
    m_manipulators.erase(at);
}

// Sets aside capacity in both arrays without adding entries; going beyond n later simply makes
// them grow.
void slCameraManipulatorStream::Reserve(uint32_t n)
{
    m_keys.reserve(n);
    m_manipulators.reserve(n);
}
