// In-place data hooks of the maths types: each registers its 32-bit words.
#pragma once

#include "InPlaceData/CR_InPlaceData.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

// Tells an in-place data builder which 32-bit words each maths type consists of, by overload on
// the type. Each hook passes the address and word count of the live object to the builder, which
// keeps them as registered members; the byte swap for a target order then reverses each of those
// words.
inline void crInPlaceData_Serialise(crInPlaceDataBuilder& b, maVector3D& v) { b.AddMembers32(&v, 3); }
inline void crInPlaceData_Serialise(crInPlaceDataBuilder& b, maVector4D& v) { b.AddMembers32(&v, 4); }
inline void crInPlaceData_Serialise(crInPlaceDataBuilder& b, maQuaternion& q) { b.AddMembers32(&q, 4); }
inline void crInPlaceData_Serialise(crInPlaceDataBuilder& b, maPlane& p) { b.AddMembers32(&p, 4); }
inline void crInPlaceData_Serialise(crInPlaceDataBuilder& b, maAlignedBox& box) { b.AddMembers32(&box, 6); }
inline void crInPlaceData_Serialise(crInPlaceDataBuilder& b, maProjection& p) { b.AddMembers32(&p, 7); }
inline void crInPlaceData_Serialise(crInPlaceDataBuilder& b, maFrustum& f) { b.AddMembers32(&f, 24); }
inline void crInPlaceData_Serialise(crInPlaceDataBuilder& b, maMatrix4x4& m)
{
    b.SetAlignment(16);
    b.AddMembers32(&m, 16);
}
// An array of four-component values: 4 words per element.
inline void crInPlaceData_Serialise(crInPlaceDataBuilder& b, maVector4D* values, uint32_t count)
{
    // Three values give 12 words. The product is 32-bit, so count must stay below 2^30.
    b.AddMembers32(values, 4 * count);
}
inline void crInPlaceData_Serialise(crInPlaceDataBuilder& b, uint32_t& value) { b.AddMember32(&value); }
inline void crInPlaceData_Serialise(crInPlaceDataBuilder& b, float& value) { b.AddMember32(&value); }

// The word counts above are literals: 3, 4 and 16 words of 4 bytes make 12, 16 and 64.
static_assert(sizeof(maVector3D) == 12 && sizeof(maVector4D) == 16 && sizeof(maMatrix4x4) == 64,
              "in-place data keeps the maths types' 32-bit layouts");
