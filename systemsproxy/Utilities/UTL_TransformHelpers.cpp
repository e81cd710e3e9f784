/*
 * Converts between quaternion and position pairs, 4x4 matrices, 3x4 transforms and Euler angles in
 * radians, and composes and inverts the 3x4 form. Vectors are rows multiplied from the left
 * throughout: a matrix's rows are the images of the axes, translation sits in row 3 of a 4x4, and
 * in a product the left factor acts first. Changing that convention in one function would break
 * the others.
 */
#include "systemsproxy/Utilities/UTL_TransformHelpers.h"

#include "systemsproxy/Utilities/UTL_AttributeReaders.h"

#include <cmath>

namespace
{
// Computes v times r, so (1, 0, 0) gives row 0.
maVector3D RowTimes(const maVector3D& v, const float (&r)[3][3])
{
    return maVector3D(v.x * r[0][0] + v.y * r[1][0] + v.z * r[2][0], v.x * r[0][1] + v.y * r[1][1] + v.z * r[2][1],
                      v.x * r[0][2] + v.y * r[1][2] + v.z * r[2][2]);
}
}  // namespace

// Position and orientation fall back independently. The fallback is fully read before result is
// written, so both may be the same matrix; its scale does not carry over.
void utlReadAttributeTransform(maMatrix4x4* result, const utlXmlElement* element, const maMatrix4x4& fallback)
{
    const maVector3D fallbackPosition(fallback.m[3][0], fallback.m[3][1], fallback.m[3][2]);
    // The rotation is taken from unit rows: a scaled default still gives a clean rotation.
    maMatrix4x4 rotation = fallback;
    for (int row = 0; row < 3; ++row)
    {
        const float length = std::sqrt(rotation.m[row][0] * rotation.m[row][0] + rotation.m[row][1] * rotation.m[row][1] +
                                       rotation.m[row][2] * rotation.m[row][2]);
        // A zero row is left as it is, avoiding a division by zero. A row (0, 2, 0) becomes (0, 1,
        // 0).
        if (length > 0.0f)
            for (int column = 0; column < 3; ++column)
                rotation.m[row][column] /= length;
    }
    maQuaternion fallbackOrientation;
    maQuaternion_FromMatrix(&fallbackOrientation, rotation);
    const maVector3D position = utlReadAttributeVector3(element, crString("Position", false), fallbackPosition);
    const maQuaternion orientation =
        utlReadAttributeQuaternion(element, crString("Orientation", false), fallbackOrientation);
    maMatrix4x4_FromQuaternion(result, orientation);
    maMatrix4x4_SetAxis(result, 3, position, 1.0f);
}

utlOrientationPosition utlMakeOrientationPosition(const maQuaternion& orientation, const maVector3D& position)
{
    return utlOrientationPosition{orientation, position};
}

maMatrix4x4 utlMatrixFromOrientationPosition(const utlOrientationPosition& pair)
{
    maMatrix4x4 m;
    maMatrix4x4_FromQuaternion(&m, pair.orientation);
    maMatrix4x4_SetAxis(&m, 3, pair.position, 1.0f);
    return m;
}

maVector3D utlEulerFromDirection(const maVector3D& direction)
{
    // Expects a unit direction. (1, 0, 0) gives angles of about zero, (0, 1, 0) an x angle near
    // -pi/2, and (0, 0, -1) a y angle of pi/2.
    return maVector3D(maFastArcCos(direction.y) - maHalfPi, std::atan2(-direction.z, direction.x), 0.0f);
}

maVector3D utlEulerFromMatrix(const maMatrix4x4& m)
{
    const float y = maFastArcCos(m.m[0][2]) - maHalfPi;
    // Near y = +-pi/2 the four elements used here shrink towards zero and no longer determine x
    // and z separately. The other branch then fixes x at 0 and puts the remaining turn into z.
    if (std::fabs(std::cos(y)) > 0.0005f)
        return maVector3D(std::atan2(m.m[1][2], m.m[2][2]), y, std::atan2(m.m[0][1], m.m[0][0]));
    return maVector3D(0.0f, y, std::atan2(-m.m[1][0], m.m[1][1]));
}

// ---------------------------------------------------------------------------
utlTransform3x4 utlTransform3x4::Identity()
{
    return utlTransform3x4{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, maVector3D(0, 0, 0)};
}

utlTransform3x4 utlTransform3x4::FromQuaternion(const maQuaternion& q)
{
    maMatrix4x4 m;
    maMatrix4x4_FromQuaternion(&m, q);
    utlTransform3x4 transform;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            transform.r[row][column] = m.m[row][column];
    transform.t = maVector3D(0, 0, 0);
    return transform;
}

utlTransform3x4 utlTransform3x4::FromQuaternion(const maQuaternion& q, const maVector3D& position)
{
    utlTransform3x4 transform = FromQuaternion(q);
    transform.t = position;
    return transform;
}

void utlTransform3x4_SetTranslation(utlTransform3x4* transform, const maVector3D& t)
{
    transform->t = t;
}

maVector3D utlTransform3x4_GetTranslation(const utlTransform3x4& transform)
{
    return transform.t;
}

maVector3D utlTransform3x4_RotateVector(const utlTransform3x4& transform, const maVector3D& v)
{
    // Translation is left out, so this suits directions, not points.
    return RowTimes(v, transform.r);
}

maVector3D utlTransform3x4_InverseRotateVector(const utlTransform3x4& transform, const maVector3D& v)
{
    // Multiplies by the transpose, which undoes RotateVector just when the rows are unit length
    // and perpendicular. With a scale of 2 on x, (1, 0, 0) goes to (2, 0, 0) and comes back as (4,
    // 0, 0).
    const float (&r)[3][3] = transform.r;
    return maVector3D(v.x * r[0][0] + v.y * r[0][1] + v.z * r[0][2], v.x * r[1][0] + v.y * r[1][1] + v.z * r[1][2],
                      v.x * r[2][0] + v.y * r[2][1] + v.z * r[2][2]);
}

void utlTransform3x4_MultiplyRotation(utlTransform3x4* result, const utlTransform3x4& a, const utlTransform3x4& b)
{
    // Built in a local array so that result may be a or b. The translation of result is not
    // touched.
    float r[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r[row][column] = a.r[row][0] * b.r[0][column] + a.r[row][1] * b.r[1][column] + a.r[row][2] * b.r[2][column];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result->r[row][column] = r[row][column];
}

utlTransform3x4 utlTransform3x4_Compose(const utlTransform3x4& a, const utlTransform3x4& b)
{
    utlTransform3x4 result;
    utlTransform3x4_MultiplyRotation(&result, a, b);
    // Applies a, then b, so a's translation is turned by b before b's is added. With a.t = (1, 0,
    // 0), row 0 of b = (0, 1, 0) and b.t = (0, 5, 0) the sum is (0, 6, 0).
    const maVector3D moved = RowTimes(a.t, b.r);
    result.t = maVector3D(moved.x + b.t.x, moved.y + b.t.y, moved.z + b.t.z);
    return result;
}

utlTransform3x4 utlTransform3x4_Inverse(const utlTransform3x4& source, bool invert)
{
    if (!invert)
        return source;
    const float (&m)[3][3] = source.r;
    utlTransform3x4 result;
    // Adjugate (transposed cofactors) over the determinant.
    result.r[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    result.r[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    result.r[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    result.r[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    result.r[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    result.r[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    result.r[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    result.r[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    result.r[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    // Reuses the first column of cofactors. The matrix must be invertible, as the next step
    // divides by this value.
    const float determinant = m[0][0] * result.r[0][0] + m[0][1] * result.r[1][0] + m[0][2] * result.r[2][0];
    const float scale = 1.0f / determinant;
    for (auto& row : result.r)
        for (float& value : row)
            value *= scale;
    // Needs the finished inverse, since the translation is the old one sent through it and
    // negated: a scale of 2 on x with translation (4, 0, 0) gives (-2, 0, 0).
    const maVector3D moved = RowTimes(source.t, result.r);
    result.t = maVector3D(-moved.x, -moved.y, -moved.z);
    return result;
}
