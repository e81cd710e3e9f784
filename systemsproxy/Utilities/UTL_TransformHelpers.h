#pragma once
// Small transform utilities: a placement's transform read from XML, orientation-and-position
// pairs, Euler angles from a direction or a matrix, and an affine 3x4 transform (a 3x3 rotation
// by rows, for row vectors, plus a translation: p maps to p x R + t).

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

class utlXmlElement;

struct utlOrientationPosition
{
    maQuaternion orientation; // w, x, y, z
    maVector3D position;
};
static_assert(sizeof(utlOrientationPosition) == 28);

struct utlTransform3x4
{
    float r[3][3];
    maVector3D t;

    static utlTransform3x4 Identity();
    // The rotation of the quaternion; the translation is left as the caller had it.
    static utlTransform3x4 FromQuaternion(const maQuaternion& q);
    static utlTransform3x4 FromQuaternion(const maQuaternion& q, const maVector3D& position);
};
static_assert(sizeof(utlTransform3x4) == 48);

// "Position" and "Orientation" settings over a default transform: only the default's rotation
// (as a quaternion) and its translation carry over.
void utlReadAttributeTransform(maMatrix4x4* result, const utlXmlElement* element, const maMatrix4x4& fallback);

utlOrientationPosition utlMakeOrientationPosition(const maQuaternion& orientation, const maVector3D& position);
maMatrix4x4 utlMatrixFromOrientationPosition(const utlOrientationPosition& pair);
// Angles in radians through the table arc cosine.
maVector3D utlEulerFromDirection(const maVector3D& direction);
maVector3D utlEulerFromMatrix(const maMatrix4x4& m);

void utlTransform3x4_SetTranslation(utlTransform3x4* transform, const maVector3D& t);
maVector3D utlTransform3x4_GetTranslation(const utlTransform3x4& transform);
maVector3D utlTransform3x4_RotateVector(const utlTransform3x4& transform, const maVector3D& v);
maVector3D utlTransform3x4_InverseRotateVector(const utlTransform3x4& transform, const maVector3D& v);
// The 3x3 product a.R x b.R into result (translation untouched).
void utlTransform3x4_MultiplyRotation(utlTransform3x4* result, const utlTransform3x4& a, const utlTransform3x4& b);
// a applied first, then b.
utlTransform3x4 utlTransform3x4_Compose(const utlTransform3x4& a, const utlTransform3x4& b);
// A copy, or with invert the general inverse (cofactors over the determinant).
utlTransform3x4 utlTransform3x4_Inverse(const utlTransform3x4& source, bool invert);
inline maVector3D* utlVector3Array_At(void* array, uint32_t index)
{
    return reinterpret_cast<maVector3D*>(static_cast<uint8_t*>(array) + size_t(index) * 12);
}
