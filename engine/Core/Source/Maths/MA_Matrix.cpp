/*
 * Builds and takes apart the row-vector matrices: rotations, oriented frames and inverses. There
 * are two routes to an inverse: a cheap transpose for rigid transforms, and a general one that
 * runs from 3 x 3 minors through signed cofactors and their transpose to a division by the
 * determinant. The Euler pair must stay in step, since the extraction reads back the exact
 * elements that the construction writes.
 */
#include "Maths/MA_Matrix.h"

// Rotates first, then scales along the output axes, then translates. With a quarter turn and scale
// (2, 1), the point (0, 1) goes to (-2, 0) before translation.
maMatrix4x4* maMatrix4x4_Make2DTransform(maMatrix4x4* r, const maVector2D& translation, const maVector2D& scale,
                                         float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *r = maMatrix4x4{{{c * scale.x, s * scale.y, 0.0f, 0.0f},
                      {-s * scale.x, c * scale.y, 0.0f, 0.0f},
                      {0.0f, 0.0f, 1.0f, 0.0f},
                      {translation.x, translation.y, 0.0f, 1.0f}}};
    return r;
}

maMatrix4x4* maMatrix4x4_FromRotationAboutAxis(maMatrix4x4* r, const maRotationAboutAxis& rotation)
{
    const float a = rotation.angle;
    // Only angles near zero take this exit; a full turn goes through the formula. The axis is used
    // as given, so it must already be of unit length.
    if (std::abs(a) <= 0.001f)
    {
        *r = maMatrix4x4_Identity;
        return r;
    }
    const float c = std::cos(a), s = std::sin(a), k = 1.0f - c;
    const float nx = rotation.axis.x, ny = rotation.axis.y, nz = rotation.axis.z;
    *r = maMatrix4x4{{{c + k * nx * nx, k * nx * ny + s * nz, k * nx * nz - s * ny, 0.0f},
                      {k * nx * ny - s * nz, c + k * ny * ny, k * ny * nz + s * nx, 0.0f},
                      {k * nx * nz + s * ny, k * ny * nz - s * nx, c + k * nz * nz, 0.0f},
                      {0.0f, 0.0f, 0.0f, 1.0f}}};
    return r;
}

// The product roll x pitch x yaw written out. Element [2][1] holds -sin(pitch) alone, which is
// what maMatrix4x4_ToEulerAngles relies on to separate the angles.
maMatrix4x4* maMatrix4x4_FromEulerAngles(maMatrix4x4* r, const maVector3D& angles)
{
    const float sr = std::sin(angles.x), cr = std::cos(angles.x);
    const float sp = std::sin(angles.y), cp = std::cos(angles.y);
    const float sh = std::sin(angles.z), ch = std::cos(angles.z);
    *r = maMatrix4x4{{{cr * ch + sr * sp * sh, cp * sr, sr * sp * ch - sh * cr, 0.0f},
                      {cr * sh * sp - ch * sr, cp * cr, ch * cr * sp + sh * sr, 0.0f},
                      {cp * sh, -sp, cp * ch, 0.0f},
                      {0.0f, 0.0f, 0.0f, 1.0f}}};
    return r;
}

maVector3D* maMatrix4x4_ToEulerAngles(maVector3D* r, const maMatrix4x4& m)
{
    // Near vertical pitch cos(pitch) vanishes, so roll and yaw turn about the same axis and only
    // their combination survives. Roll is set to 0 and yaw takes it all: at pitch -pi/2, roll 0.3
    // and yaw 0.5 come back as 0 and 0.8.
    if (m.m[2][1] > 0.9999f)
    {
        *r = maVector3D(0.0f, -maHalfPi, std::atan2(-m.m[0][2], m.m[0][0]));
    }
    else if (m.m[2][1] < -0.9999f)
    {
        *r = maVector3D(0.0f, maHalfPi, std::atan2(-m.m[0][2], m.m[0][0]));
    }
    else
    {
        *r = maVector3D(std::atan2(m.m[0][1], m.m[1][1]), maHalfPi - maFastArcCos(-m.m[2][1]),
                        std::atan2(m.m[2][0], m.m[2][2]));
    }
    return r;
}

maMatrix4x4* maMatrix4x4_MakeOrientation(maMatrix4x4* r, const maVector3D& position, const maVector3D& forward,
                                         const maVector3D& up)
{
    maVector3D right;
    maVector3D::Cross(&right, up, forward);
    // A tiny cross product means up is nearly parallel to forward and gives no usable side axis.
    // The second test catches a forward that runs along Y itself.
    if (maVector3D::Length(right) < 0.001f)
    {
        maVector3D::Cross(&right, maVector3D(0.0f, 1.0f, 0.0f), forward);
        if (maVector3D::Length(right) < 0.001f)
            maVector3D::Cross(&right, maVector3D(0.0f, 0.0f, 1.0f), forward);
    }
    maVector3D newUp;
    // Rebuilt from the other two axes, so up need not be perpendicular to forward; forward is kept
    // exactly.
    maVector3D::Cross(&newUp, forward, right);
    maVector3D axis;
    maMatrix4x4_SetAxis(r, 0, *maVector3D::Normalised(&axis, right), 0.0f);
    maMatrix4x4_SetAxis(r, 1, *maVector3D::Normalised(&axis, newUp), 0.0f);
    maMatrix4x4_SetAxis(r, 2, *maVector3D::Normalised(&axis, forward), 0.0f);
    maMatrix4x4_SetAxis(r, 3, position, 1.0f);
    return r;
}

maMatrix4x4* maMatrix4x4_MakeCameraFrame(maMatrix4x4* r, const maVector3D& position, const maVector3D& direction,
                                         const maVector3D& up)
{
    const maVector3D back(-direction.x, -direction.y, -direction.z);
    maVector3D right, newUp, axis;
    maVector3D::Cross(&right, back, up);
    // This is the part of up perpendicular to back. There is no fallback here, so up must not be
    // parallel to direction.
    maVector3D::Cross(&newUp, right, back);
    maMatrix4x4_SetAxis(r, 0, *maVector3D::Normalised(&axis, right), 0.0f);
    maMatrix4x4_SetAxis(r, 1, *maVector3D::Normalised(&axis, newUp), 0.0f);
    maMatrix4x4_SetAxis(r, 2, *maVector3D::Normalised(&axis, back), 0.0f);
    maMatrix4x4_SetAxis(r, 3, position, 1.0f);
    return r;
}

maMatrix4x4* maMatrix4x4_InvertOrthonormal(maMatrix4x4* r, const maMatrix4x4& m)
{
    // The rows are copied before r is written, so r may alias m.
    const maVector3D t = maMatrix4x4_GetAxis(m, 3);
    const maVector3D row0 = maMatrix4x4_GetAxis(m, 0);
    const maVector3D row1 = maMatrix4x4_GetAxis(m, 1);
    const maVector3D row2 = maMatrix4x4_GetAxis(m, 2);
    *r = maMatrix4x4{{{row0.x, row1.x, row2.x, 0.0f},
                      {row0.y, row1.y, row2.y, 0.0f},
                      {row0.z, row1.z, row2.z, 0.0f},
                      {-maVector3D::Dot(t, row0), -maVector3D::Dot(t, row1), -maVector3D::Dot(t, row2), 1.0f}}};
    return r;
}

maMatrix4x4* maMatrix4x4_Orthonormalise(maMatrix4x4* m)
{
    maVector3D row0, row1;
    const maVector3D row2 = maMatrix4x4_GetAxis(*m, 2);
    // The old row 0 is never read, so a mirrored basis comes out right-handed. Scale is lost too,
    // while the w column and the translation row keep their values.
    maVector3D::Cross(&row0, maMatrix4x4_GetAxis(*m, 1), row2);
    maVector3D::Cross(&row1, row2, row0);
    maVector3D n2, n1, n0;
    maVector3D::Normalised(&n2, row2);
    maVector3D::Normalised(&n1, row1);
    maVector3D::Normalised(&n0, row0);
    maMatrix4x4_SetAxis(m, 0, n0, m->m[0][3]);
    maMatrix4x4_SetAxis(m, 1, n1, m->m[1][3]);
    maMatrix4x4_SetAxis(m, 2, n2, m->m[2][3]);
    return m;
}

maMatrix4x4* maMatrix4x4_RemoveScale(maMatrix4x4* m)
{
    // Rows already close to unit length are left untouched, small drift included. Otherwise each
    // row is divided by its own length, so none may be zero; angles between rows do not change.
    if (maMatrix4x4_HasUnitAxes(*m))
        return m;
    maVector3D lengths;
    maMatrix4x4_GetAxisLengths(&lengths, *m);
    const float length[3] = {lengths.x, lengths.y, lengths.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m->m[i][j] /= length[i];
    return m;
}

// Determinant of the 3 x 3 matrix left after dropping one row and one column, unsigned by
// position: callers apply the checkerboard sign.
float maMatrix4x4_Minor(const maMatrix4x4& m, int row, int column)
{
    maVector3D rows[3];
    int k = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (i == row)
            continue;
        float v[3];
        int n = 0;
        for (int j = 0; j < 4; ++j)
            if (j != column)
                v[n++] = m.m[i][j];
        rows[k++] = maVector3D(v[0], v[1], v[2]);
    }
    return maVector3D_TripleProduct(rows[0], rows[1], rows[2]);
}

float maMatrix4x4_Determinant(const maMatrix4x4& m)
{
    return m.m[0][0] * maMatrix4x4_Minor(m, 0, 0) - m.m[0][1] * maMatrix4x4_Minor(m, 0, 1) +
           m.m[0][2] * maMatrix4x4_Minor(m, 0, 2) - m.m[0][3] * maMatrix4x4_Minor(m, 0, 3);
}

// r must not alias m, because later minors still read elements that earlier steps would have
// overwritten.
maMatrix4x4* maMatrix4x4_Cofactors(maMatrix4x4* r, const maMatrix4x4& m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            const float minor = maMatrix4x4_Minor(m, i, j);
            r->m[i][j] = ((i + j) & 1) ? -minor : minor;
        }
    return r;
}

maMatrix4x4* maMatrix4x4_Adjugate(maMatrix4x4* r, const maMatrix4x4& m)
{
    // The local copy is needed because maMatrix4x4_Transpose cannot work in place.
    maMatrix4x4 cofactors;
    maMatrix4x4_Cofactors(&cofactors, m);
    return maMatrix4x4_Transpose(r, cofactors);
}

maMatrix4x4* maMatrix4x4_Invert(maMatrix4x4* r, const maMatrix4x4& m)
{
    // For a uniform scale of 2 the determinant is 8 and cofactor [0][0] is 4, giving 4 / 8 = 0.5.
    const float reciprocal = 1.0f / maMatrix4x4_Determinant(m);
    maMatrix4x4 adjugate;
    maMatrix4x4_Adjugate(&adjugate, m);
    return maMatrix4x4_ScaleAll(r, reciprocal, adjugate);
}

maMatrix4x4* maMatrix4x4_InverseOf(maMatrix4x4* r, const maMatrix4x4& m)
{
    maMatrix4x4 inverse;
    maMatrix4x4_Invert(&inverse, m);
    *r = inverse;
    return r;
}
