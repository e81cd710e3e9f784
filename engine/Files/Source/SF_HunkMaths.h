// Memory-hunk hooks of the maths types: each registers the value's words for
// byte swapping and hands the writing context on, so that hooks chain.
#pragma once

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "SF_Hunk.h"

inline sfHunkBlockRef sfHunk_SwapWords(const sfHunkBlockRef& ref, const void* value, uint32_t count)
{
    ref.m_hunk->RegisterEndianSwap(4, value, count, ref.m_key);
    return ref;
}
inline sfHunkBlockRef sfHunk_Serialise(const sfHunkBlockRef& r, const maVector2D& v) { return sfHunk_SwapWords(r, &v, 2); }
inline sfHunkBlockRef sfHunk_Serialise(const sfHunkBlockRef& r, const maVector3D& v) { return sfHunk_SwapWords(r, &v, 3); }
inline sfHunkBlockRef sfHunk_Serialise(const sfHunkBlockRef& r, const maVector4D& v) { return sfHunk_SwapWords(r, &v, 4); }
inline sfHunkBlockRef sfHunk_Serialise(const sfHunkBlockRef& r, const maQuaternion& q) { return sfHunk_SwapWords(r, &q, 4); }
inline sfHunkBlockRef sfHunk_Serialise(const sfHunkBlockRef& r, const maMatrix4x4& m) { return sfHunk_SwapWords(r, &m, 16); }
inline sfHunkBlockRef sfHunk_Serialise(const sfHunkBlockRef& r, const maAlignedBox& b) { return sfHunk_SwapWords(r, &b, 6); }
