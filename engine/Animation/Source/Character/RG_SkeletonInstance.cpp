/*
 * Turns per-joint rotations and translations into joint matrices, and those into skinning data and
 * bounds. Poses are reset, mirrored, blended or added first; an instance then combines a pose with
 * the bind data of its prototype and keeps the results in its local and model matrix arrays. The
 * palette and the bounds read the stored model matrices, so one of the model matrix passes has to
 * run before them. The full passes walk the joint table once and depend on parents standing before
 * their children.
 */
#include "Character/RG_SkeletonInstance.h"

#include <cmath>

rgPose::rgPose(uint32_t jointCount) : m_rotations(jointCount), m_translations(jointCount)
{
    Reset();
}

void rgPose::Reset()
{
    for (maQuaternion& q : m_rotations)
        q = maQuaternion_Identity;
    for (maVector3D& t : m_translations)
        t = maVector3D(0, 0, 0);
}

void rgPose::CopyFrom(const rgPose& other)
{
    const size_t n = std::min(m_rotations.size(), other.m_rotations.size());
    for (size_t i = 0; i < n; ++i)
    {
        m_rotations[i] = other.m_rotations[i];
        m_translations[i] = other.m_translations[i];
    }
}

// Works on table positions: m_mirror is used directly as an index into the pose arrays. Excluded
// joints are passed over when their own turn comes.
void rgPose::Mirror(const rgSkeletonInstance& instance)
{
    const uint32_t count = std::min(instance.GetJointCount(), GetJointCount());
    // Partners already exchanged, sized to the joints so that any skeleton can be mirrored.
    std::vector<uint8_t> done(count, 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        const rgJoint* joint = instance.GetJoint(i);
        if (joint->m_excluded != 0 || done[i] != 0)
            continue;
        const int32_t partner = joint->m_mirror;
        if (partner < 0 || uint32_t(partner) >= count)
        {
            maQuaternion& q = m_rotations[i];
            // A rotation with no vector part has no axis to convert and is its own mirror image,
            // so it is left alone.
            if (q.x != 0.0f || q.y != 0.0f || q.z != 0.0f)
            {
                maRotationAboutAxis r;
                maQuaternion_ToRotationAboutAxis(&r, q);
                // Reflecting y turns the sense of rotation round as well as the axis. 30 degrees
                // about x becomes -30 about x, while 30 about y becomes -30 about -y, which is the
                // same rotation.
                r.angle = -r.angle;
                r.axis.y = -r.axis.y;
                maQuaternion_FromRotationAboutAxis(&q, r);
            }
            m_translations[i].y = -m_translations[i].y;
            continue;
        }
        std::swap(m_rotations[i], m_rotations[uint32_t(partner)]);
        std::swap(m_translations[i], m_translations[uint32_t(partner)]);
        // Both sides are marked, or the partner's own turn later in the loop would swap the values
        // back.
        done[i] = done[uint32_t(partner)] = 1;
    }
}

void rgPose_Blend(rgPose* out, const rgPose& a, const rgPose& b, float t)
{
    // The shortest of the three poses sets the range; joints of out beyond it keep their former
    // values.
    const size_t n = std::min({a.m_rotations.size(), b.m_rotations.size(), out->m_rotations.size()});
    for (size_t i = 0; i < n; ++i)
    {
        maQuaternion_Slerp(&out->m_rotations[i], t, a.m_rotations[i], b.m_rotations[i]);
        maVector3D::Lerp(&out->m_translations[i], t, a.m_translations[i], b.m_translations[i]);
    }
}

void rgPose_Add(rgPose* out, const rgPose& a, const rgPose& b)
{
    const size_t n = std::min({a.m_rotations.size(), b.m_rotations.size(), out->m_rotations.size()});
    for (size_t i = 0; i < n; ++i)
    {
        maQuaternion_Multiply(&out->m_rotations[i], a.m_rotations[i], b.m_rotations[i]);
        maVector3D::Add(&out->m_translations[i], a.m_translations[i], b.m_translations[i]);
    }
}

// Subtracts component by component. The result is a measure of difference for rgPose_Distance, not
// a rotation that could be applied.
maQuaternion* maQuaternion_Difference(maQuaternion* out, const maQuaternion& a, const maQuaternion& b)
{
    *out = maQuaternion(a.w - b.w, a.x - b.x, a.y - b.y, a.z - b.z);
    return out;
}

// Half the sum of squared translation and quaternion differences over the joints both poses have.
// No root is taken, so thresholds must be squared too: a single joint moved by (2, 0, 0) with the
// same rotation gives 0.5 * 4 = 2.
float rgPose_Distance(const rgPose& a, const rgPose& b)
{
    const size_t n = std::min(a.m_rotations.size(), b.m_rotations.size());
    float translations = 0.0f, rotations = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        maVector3D d;
        maVector3D::Subtract(&d, a.m_translations[i], b.m_translations[i]);
        translations += maVector3D::LengthSquared(d);
        maQuaternion q;
        maQuaternion_Difference(&q, a.m_rotations[i], b.m_rotations[i]);
        rotations += maQuaternion_Dot(q, q);
    }
    return 0.5f * (translations + rotations);
}

// The matrix arrays get their size here, while GetJointCount keeps asking the prototype, so the
// prototype must outlive the instance and keep its joint count.
rgSkeletonInstance::rgSkeletonInstance(rgSkeletonPrototype* prototype)
    : m_prototype(prototype), m_local(prototype->GetJointCount(), maMatrix4x4_Identity),
      m_model(prototype->GetJointCount(), maMatrix4x4_Identity)
{
}

const maMatrix4x4* rgSkeletonInstance::GetModelBindMatrix(uint32_t position) const
{
    const rgJoint* joint = GetJoint(position);
    return joint != nullptr ? &joint->m_modelBind : nullptr;
}

const maMatrix4x4* rgSkeletonInstance::GetInverseModelBindMatrix(uint32_t position) const
{
    const rgJoint* joint = GetJoint(position);
    return joint != nullptr ? &joint->m_inverseModelBind : nullptr;
}

// Expands the quaternion into a row-vector rotation and multiplies it by the upper 3x3 of the
// animation bind matrix. The quaternion should have unit length, as the squared terms would
// otherwise scale the rows. A quarter turn about z has w = z = 0.7071, so the first row becomes
// (0, 1, 0) and x is carried to y. The pose must have an entry for this joint, as the index is not
// checked.
void rgSkeletonInstance::ComputeLocalMatrix(uint32_t joint, const rgPose& pose, maMatrix4x4* out) const
{
    const maQuaternion& q = pose.m_rotations[joint];
    const maMatrix4x4& b = GetJoint(joint)->m_animationBind;
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    const float r[3][3] = {{w * w + x * x - y * y - z * z, 2 * (x * y + w * z), 2 * (x * z - w * y)},
                           {2 * (x * y - w * z), w * w - x * x + y * y - z * z, 2 * (y * z + w * x)},
                           {2 * (x * z + w * y), 2 * (y * z - w * x), w * w - x * x - y * y + z * z}};
    for (int i = 0; i < 3; ++i)
    {
#if defined(__SSE__)
        // _mm_set_ps takes the highest lane first, hence the reversed order. The zero in the
        // fourth lane keeps the translation row of b out of the product.
        _mm_storeu_ps(out->m[i], maMatrix4x4_RowProductSse(_mm_set_ps(0.0f, r[i][2], r[i][1], r[i][0]), b));
#else
        for (int c = 0; c < 3; ++c)
            out->m[i][c] = r[i][0] * b.m[0][c] + r[i][1] * b.m[1][c] + r[i][2] * b.m[2][c];
#endif
        out->m[i][3] = 0.0f;
    }
    const maVector3D& t = pose.m_translations[joint];
    // The pose translation is an offset added to the bind translation and is not turned by either
    // rotation.
    out->m[3][0] = t.x + b.m[3][0];
    out->m[3][1] = t.y + b.m[3][1];
    out->m[3][2] = t.z + b.m[3][2];
    out->m[3][3] = 1.0f;
}

void rgSkeletonInstance::ComputeLocalMatrices(const rgPose& pose)
{
    for (uint32_t i = 0; i < GetJointCount(); ++i)
        ComputeLocalMatrix(i, pose, &m_local[i]);
}

// Fills both matrix arrays. Results are stored by table position but the parent is looked up by
// its m_index, so the two numberings have to agree, as they do after AssignJointIndices.
void rgSkeletonInstance::ComputeMatrices(const rgPose& pose)
{
    ComputeLocalMatrices(pose);
    const uint32_t count = GetJointCount();
    if (count == 0)
        return;
    m_model[0] = m_local[0];
    for (uint32_t i = 1; i < count; ++i)
    {
        const rgJoint* joint = GetJoint(i);
        maMatrix4x4_Multiply(&m_model[i], m_model[uint32_t(joint->m_parent->m_index)], m_local[uint32_t(joint->m_index)]);
    }
}

// Gives the model matrices in one pass with no stored local ones: m_local keeps whatever an
// earlier call left, so GetLocalMatrix does not reflect this pose afterwards.
void rgSkeletonInstance::ComputeModelMatrices(const rgPose& pose)
{
    const uint32_t count = GetJointCount();
    if (count == 0)
        return;
    ComputeLocalMatrix(0, pose, &m_model[0]);
    for (uint32_t i = 1; i < count; ++i)
    {
        const rgJoint* joint = GetJoint(i);
        maMatrix4x4 l;
        ComputeLocalMatrix(uint32_t(joint->m_index), pose, &l);
        const maMatrix4x4& p = m_model[uint32_t(joint->m_parent->m_index)];
        maMatrix4x4& m = m_model[i];
#if defined(__SSE__)
        // The local rows end in (0, 0, 0, 1): each row times the parent is the fast form's row.
        for (int r = 0; r < 4; ++r)
            _mm_storeu_ps(m.m[r], maMatrix4x4_RowProductSse(_mm_loadu_ps(l.m[r]), p));
        // The fourth column is known in advance, so it is written exactly instead of being taken
        // from the product.
        m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
        m.m[3][3] = 1.0f;
#else
        for (int r = 0; r < 4; ++r)
        {
            // Only the last local row has a fourth component of 1, so only that row picks up the
            // parent's translation.
            for (int c = 0; c < 3; ++c)
                m.m[r][c] = l.m[r][0] * p.m[0][c] + l.m[r][1] * p.m[1][c] + l.m[r][2] * p.m[2][c] + (r == 3 ? p.m[3][c] : 0.0f);
            m.m[r][3] = r == 3 ? 1.0f : 0.0f;
        }
#endif
    }
}

// Refreshes one branch depth first. The model matrix at parentIndex must already be current, since
// it is read and not recomputed; joints outside the branch and m_local stay untouched.
void rgSkeletonInstance::ComputeSubtreeMatrices(uint32_t parentIndex, const rgJoint* joint, const rgPose& pose)
{
    const uint32_t index = uint32_t(joint->m_index);
    maMatrix4x4 l;
    ComputeLocalMatrix(index, pose, &l);
    maMatrix4x4_Multiply(&m_model[index], m_model[parentIndex], l);
    for (uint32_t c = 0; c < joint->m_childCount; ++c)
        ComputeSubtreeMatrices(index, joint->GetChild(c), pose);
}

// Climbs from the joint to the root, putting each ancestor's local matrix in front of the product
// so far. It neither reads nor changes the stored matrices, which suits a single joint, but the
// cost grows with its depth.
void rgSkeletonInstance::ComputeJointModelMatrix(uint32_t joint, const rgPose& pose, maMatrix4x4* out) const
{
    ComputeLocalMatrix(joint, pose, out);
    for (const rgJoint* up = GetJoint(joint)->m_parent.Get(); up != nullptr; up = up->m_parent.Get())
    {
        maMatrix4x4 l;
        ComputeLocalMatrix(uint32_t(up->m_index), pose, &l);
        maMatrix4x4_Multiply(out, l, *out);
    }
}

void rgSkeletonInstance::BuildSkinningPalette(maVector4D* out, uint32_t capacity) const
{
    for (uint32_t i = 0; i < GetJointCount(); ++i)
    {
        // Stops at a whole joint, never partway through its three vectors. With a capacity of 7,
        // joints 0 and 1 fill entries 0 to 5 and joint 2 stops because 8 >= 7. The 64-bit product
        // cannot wrap.
        if (3 * uint64_t(i) + 2 >= capacity)
            return;
        const maMatrix4x4& inverse = GetJoint(i)->m_inverseModelBind;
#if defined(__SSE__)
        // The rows of inverse x model, transposed: the first three are the columns wanted.
        __m128 r0 = maMatrix4x4_RowProductSse(_mm_loadu_ps(inverse.m[0]), m_model[i]);
        __m128 r1 = maMatrix4x4_RowProductSse(_mm_loadu_ps(inverse.m[1]), m_model[i]);
        __m128 r2 = maMatrix4x4_RowProductSse(_mm_loadu_ps(inverse.m[2]), m_model[i]);
        __m128 r3 = maMatrix4x4_RowProductSse(_mm_loadu_ps(inverse.m[3]), m_model[i]);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(&out[3 * i].x, r0);
        _mm_storeu_ps(&out[3 * i + 1].x, r1);
        _mm_storeu_ps(&out[3 * i + 2].x, r2);
#else
        maMatrix4x4 s;
        maMatrix4x4_Multiply(&s, m_model[i], inverse);
        // Each vector is one column with the translation in its fourth component, so a dot product
        // with (x, y, z, 1) yields one skinned coordinate.
        for (int c = 0; c < 3; ++c)
            out[3 * i + uint32_t(c)] = maVector4D(s.m[0][c], s.m[1][c], s.m[2][c], s.m[3][c]);
#endif
    }
}

rgJointBounds rgSkeletonInstance::GetJointBounds(const maMatrix4x4& transform, uint32_t excludedCount,
                                                 const int32_t* excluded, float radius) const
{
    // The box starts inside out so that the first joint replaces both ends. If no joint is counted
    // it is returned like that, with minimum above maximum, which callers can test for.
    rgJointBounds box = {{3.4028235e38f, 3.4028235e38f, 3.4028235e38f}, {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f}};
    for (uint32_t i = 0; i < GetJointCount(); ++i)
    {
        bool skip = false;
        for (uint32_t e = 0; e < excludedCount && !skip; ++e)
            skip = excluded[e] == int32_t(i);
        if (skip)
            continue;
        maMatrix4x4 m;
        maMatrix4x4_Multiply(&m, transform, m_model[i]);
        for (int a = 0; a < 3; ++a)
        {
            // The translation row is the joint's position. A joint at x = 2 with radius 0.5 widens
            // the box to cover 1.5 to 2.5.
            box.m_min[a] = std::min(box.m_min[a], m.m[3][a] - radius);
            box.m_max[a] = std::max(box.m_max[a], m.m[3][a] + radius);
        }
    }
    return box;
}
