// 4 x 4 matrices for row vectors: a point p is transformed as p x M, rows 0..2 are the images
// of the X, Y and Z axes and row 3 is the translation.
// maMatrix4x4_Multiply(r, outer, inner) gives p x r = (p x inner) x outer.
#pragma once

#include "Maths/MA_Vector.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

template <typename T>
struct maMatrix4x4T
{
    // Row-major: m[row][column]; m[3] is the translation row.
    T m[4][4];

    static constexpr maMatrix4x4T FromRows(const maVector<4, T>& row0, const maVector<4, T>& row1,
                                           const maVector<4, T>& row2, const maVector<4, T>& row3)
    {
        return {{{row0.x, row0.y, row0.z, row0.w},
                 {row1.x, row1.y, row1.z, row1.w},
                 {row2.x, row2.y, row2.z, row2.w},
                 {row3.x, row3.y, row3.z, row3.w}}};
    }
};

using maMatrix4x4 = maMatrix4x4T<float>;
using maMatrix4x4Double = maMatrix4x4T<double>;

static_assert(sizeof(maMatrix4x4) == 64);
static_assert(std::is_trivially_copyable_v<maMatrix4x4> && std::is_trivially_default_constructible_v<maMatrix4x4>);

inline constexpr maMatrix4x4 maMatrix4x4_Identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
inline constexpr maMatrix4x4Double maMatrix4x4Double_Identity = {
    {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// A rotation by angle (radians) about a unit axis.
template <typename T>
struct maRotationAboutAxisT
{
    T angle;
    maVector<3, T> axis;
};
using maRotationAboutAxis = maRotationAboutAxisT<float>;
static_assert(sizeof(maRotationAboutAxis) == 16);

// Row helpers (x, y, z of a row; a whole row).
inline maVector3D maMatrix4x4_GetAxis(const maMatrix4x4& m, int row)
{
    return maVector3D(m.m[row][0], m.m[row][1], m.m[row][2]);
}
inline void maMatrix4x4_SetAxis(maMatrix4x4* r, int row, const maVector3D& v, float w)
{
    r->m[row][0] = v.x;
    r->m[row][1] = v.y;
    r->m[row][2] = v.z;
    r->m[row][3] = w;
}

inline maMatrix4x4* maMatrix4x4_SetRows(maMatrix4x4* r, const maVector4D& row0, const maVector4D& row1,
                                        const maVector4D& row2, const maVector4D& row3)
{
    *r = maMatrix4x4::FromRows(row0, row1, row2, row3);
    return r;
}

inline maMatrix4x4* maMatrix4x4_MakeTranslation(maMatrix4x4* r, const maVector3D& t)
{
    *r = maMatrix4x4_Identity;
    maMatrix4x4_SetAxis(r, 3, t, 1.0f);
    return r;
}

inline maVector3D* maMatrix4x4_GetTranslation(maVector3D* r, const maMatrix4x4& m)
{
    *r = maMatrix4x4_GetAxis(m, 3);
    return r;
}

inline maMatrix4x4* maMatrix4x4_MakeScale(maMatrix4x4* r, const maVector3D& s)
{
    *r = maMatrix4x4_Identity;
    r->m[0][0] = s.x;
    r->m[1][1] = s.y;
    r->m[2][2] = s.z;
    return r;
}

maMatrix4x4* maMatrix4x4_Make2DTransform(maMatrix4x4* r, const maVector2D& translation, const maVector2D& scale,
                                         float angle);
// Identity for |angle| <= 0.001, else the rotation (Rodrigues' formula for row vectors).
maMatrix4x4* maMatrix4x4_FromRotationAboutAxis(maMatrix4x4* r, const maRotationAboutAxis& rotation);
// Euler angles (x = roll about Z, y = pitch about X, z = yaw about Y) applied roll, pitch, yaw.
maMatrix4x4* maMatrix4x4_FromEulerAngles(maMatrix4x4* r, const maVector3D& angles);
maVector3D* maMatrix4x4_ToEulerAngles(maVector3D* r, const maMatrix4x4& m);
// Frame with row 2 = forward, row 0 = up x forward (falling back to +Y, then +Z as up).
maMatrix4x4* maMatrix4x4_MakeOrientation(maMatrix4x4* r, const maVector3D& position, const maVector3D& forward,
                                         const maVector3D& up);
// Camera frame looking along -Z: row 2 is the negated direction.
maMatrix4x4* maMatrix4x4_MakeCameraFrame(maMatrix4x4* r, const maVector3D& position, const maVector3D& direction,
                                         const maVector3D& up);

inline maVector3D* maMatrix4x4_TransformPoint(maVector3D* r, const maMatrix4x4& m, const maVector3D& p)
{
    const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    r->x = x;
    r->y = y;
    r->z = z;
    return r;
}

inline maVector3D* maMatrix4x4_TransformVector(maVector3D* r, const maMatrix4x4& m, const maVector3D& v)
{
    const float x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0];
    const float y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1];
    const float z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2];
    r->x = x;
    r->y = y;
    r->z = z;
    return r;
}

inline maVector4D* maMatrix4x4_TransformVector4(maVector4D* r, const maMatrix4x4& m, const maVector4D& v)
{
#if defined(__SSE__)
    const __m128 sum = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(v.x), _mm_loadu_ps(m.m[0])),
                              _mm_mul_ps(_mm_set1_ps(v.y), _mm_loadu_ps(m.m[1]))),
                   _mm_mul_ps(_mm_set1_ps(v.z), _mm_loadu_ps(m.m[2]))),
        _mm_mul_ps(_mm_set1_ps(v.w), _mm_loadu_ps(m.m[3])));
    _mm_storeu_ps(&r->x, sum);
#else
    float out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + v.w * m.m[3][j];
    *r = maVector4D(out[0], out[1], out[2], out[3]);
#endif
    return r;
}

// (row0 . v, row1 . v, row2 . v, row3 . v): M x v for a column vector.
inline maVector4D* maMatrix4x4_MultiplyColumn(maVector4D* r, const maMatrix4x4& m, const maVector4D& v)
{
    float out[4];
    for (int i = 0; i < 4; ++i)
        out[i] = m.m[i][0] * v.x + m.m[i][1] * v.y + m.m[i][2] * v.z + m.m[i][3] * v.w;
    *r = maVector4D(out[0], out[1], out[2], out[3]);
    return r;
}

// Exact inverse of TransformPoint for orthonormal rotation rows.
inline maVector3D* maMatrix4x4_InverseTransformPoint(maVector3D* r, const maMatrix4x4& m, const maVector3D& p)
{
    const float dx = p.x - m.m[3][0], dy = p.y - m.m[3][1], dz = p.z - m.m[3][2];
    const float x = dx * m.m[0][0] + dy * m.m[0][1] + dz * m.m[0][2];
    const float y = dx * m.m[1][0] + dy * m.m[1][1] + dz * m.m[1][2];
    const float z = dx * m.m[2][0] + dy * m.m[2][1] + dz * m.m[2][2];
    r->x = x;
    r->y = y;
    r->z = z;
    return r;
}

inline maVector3D* maMatrix4x4_InverseTransformVector(maVector3D* r, const maMatrix4x4& m, const maVector3D& v)
{
    const float x = v.x * m.m[0][0] + v.y * m.m[0][1] + v.z * m.m[0][2];
    const float y = v.x * m.m[1][0] + v.y * m.m[1][1] + v.z * m.m[1][2];
    const float z = v.x * m.m[2][0] + v.y * m.m[2][1] + v.z * m.m[2][2];
    r->x = x;
    r->y = y;
    r->z = z;
    return r;
}

#if defined(__SSE__)
// The row vector (four components) transformed by m: row x m.
inline __m128 maMatrix4x4_RowProductSse(__m128 row, const maMatrix4x4& m)
{
    return _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(row, row, _MM_SHUFFLE(0, 0, 0, 0)), _mm_loadu_ps(m.m[0])),
                              _mm_mul_ps(_mm_shuffle_ps(row, row, _MM_SHUFFLE(1, 1, 1, 1)), _mm_loadu_ps(m.m[1]))),
                   _mm_mul_ps(_mm_shuffle_ps(row, row, _MM_SHUFFLE(2, 2, 2, 2)), _mm_loadu_ps(m.m[2]))),
        _mm_mul_ps(_mm_shuffle_ps(row, row, _MM_SHUFFLE(3, 3, 3, 3)), _mm_loadu_ps(m.m[3])));
}
#endif

// r = row x m for a row vector of four components; bit for bit one row of maMatrix4x4_Multiply
// (outer m). r may alias row.
inline void maMatrix4x4_RowProduct(float r[4], const float row[4], const maMatrix4x4& m)
{
#if defined(__SSE__)
    _mm_storeu_ps(r, maMatrix4x4_RowProductSse(_mm_loadu_ps(row), m));
#else
    float out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = row[0] * m.m[0][j] + row[1] * m.m[1][j] + row[2] * m.m[2][j] + row[3] * m.m[3][j];
    for (int j = 0; j < 4; ++j)
        r[j] = out[j];
#endif
}

// Row i of r = row i of inner transformed by outer, so p x r = (p x inner) x outer.
// r may alias outer or inner.
inline maMatrix4x4* maMatrix4x4_Multiply(maMatrix4x4* r, const maMatrix4x4& outer, const maMatrix4x4& inner)
{
#if defined(__SSE__)
    __m128 rows[4];
    for (int i = 0; i < 4; ++i)
        rows[i] = maMatrix4x4_RowProductSse(_mm_loadu_ps(inner.m[i]), outer);
    for (int i = 0; i < 4; ++i)
        _mm_storeu_ps(r->m[i], rows[i]);
#else
    maMatrix4x4 out;
    for (int i = 0; i < 4; ++i)
        maMatrix4x4_RowProduct(out.m[i], inner.m[i], outer);
    *r = out;
#endif
    return r;
}

// The same product as maMatrix4x4_Multiply, with the same operand order.
inline maMatrix4x4* maMatrix4x4_PreMultiply(maMatrix4x4* r, const maMatrix4x4& outer, const maMatrix4x4& inner)
{
    return maMatrix4x4_Multiply(r, outer, inner);
}

// r must not alias m.
inline maMatrix4x4* maMatrix4x4_Transpose(maMatrix4x4* r, const maMatrix4x4& m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r->m[i][j] = m.m[j][i];
    return r;
}

// Inverse of a rigid transform (orthonormal rotation rows).
maMatrix4x4* maMatrix4x4_InvertOrthonormal(maMatrix4x4* r, const maMatrix4x4& m);
// Re-orthonormalises rows 0..2 in place, keeping the direction of row 2.
maMatrix4x4* maMatrix4x4_Orthonormalise(maMatrix4x4* m);

inline maVector3D* maMatrix4x4_GetAxisLengths(maVector3D* r, const maMatrix4x4& m)
{
    r->x = maVector3D::Length(maMatrix4x4_GetAxis(m, 0));
    r->y = maVector3D::Length(maMatrix4x4_GetAxis(m, 1));
    r->z = maVector3D::Length(maMatrix4x4_GetAxis(m, 2));
    return r;
}

inline bool maMatrix4x4_HasUnitAxes(const maMatrix4x4& m)
{
    for (int i = 0; i < 3; ++i)
        if (!maNearlyEqual(maVector3D::LengthSquared(maMatrix4x4_GetAxis(m, i)), 1.0f, 0.01f))
            return false;
    return true;
}

maMatrix4x4* maMatrix4x4_RemoveScale(maMatrix4x4* m);

inline maMatrix4x4* maMatrix4x4_ScaleRotation(maMatrix4x4* r, const maMatrix4x4& m, float s)
{
    *r = m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r->m[i][j] *= s;
    return r;
}

inline maMatrix4x4* maMatrix4x4_ScaleTranslation(maMatrix4x4* r, const maMatrix4x4& m, float s)
{
    *r = m;
    for (int j = 0; j < 3; ++j)
        r->m[3][j] *= s;
    return r;
}

inline maMatrix4x4* maMatrix4x4_ScaleAll(maMatrix4x4* r, float s, const maMatrix4x4& m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r->m[i][j] = m.m[i][j] * s;
    return r;
}

float maMatrix4x4_Minor(const maMatrix4x4& m, int row, int column);
float maMatrix4x4_Determinant(const maMatrix4x4& m);
maMatrix4x4* maMatrix4x4_Cofactors(maMatrix4x4* r, const maMatrix4x4& m);
maMatrix4x4* maMatrix4x4_Adjugate(maMatrix4x4* r, const maMatrix4x4& m);
// Adjugate / determinant with no check: a singular matrix gives non-finite elements.
maMatrix4x4* maMatrix4x4_Invert(maMatrix4x4* r, const maMatrix4x4& m);
// As maMatrix4x4_Invert, through a temporary so that r may alias m.
maMatrix4x4* maMatrix4x4_InverseOf(maMatrix4x4* r, const maMatrix4x4& m);

// The quaternion conversions of matrices live with the quaternion.
#include "Maths/MA_Quaternion.h"
