/*
 * Classifies boxes against frustum planes using corners picked beforehand from the signs of the
 * plane normals. The selected indices go with the planes into the single-plane test, which the
 * six-plane loop repeats until a plane rejects the box; the last function maps that answer to the
 * 0 to 2 codes. Indices must be selected again when a normal component changes sign, but not when
 * only d changes.
 */
#include "SL_FrustumBox.h"

namespace
{
inline float slFrustumBox_Dot(const float box[6], const maPlane& plane, const uint32_t corner[3])
{
    return plane.normal.x * box[corner[0]] + plane.normal.y * box[corner[1]] + plane.normal.z * box[corner[2]];
}
} // namespace

// For a normal of (1, -1, 0) the back corner is {0, 4, 2} and the front corner {3, 1, 5}.
void slFrustum_SelectBoxVertices(const maPlane& plane, slFrustumPlaneVertexIndices* out)
{
    const float n[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
    for (uint32_t axis = 0; axis < 3; ++axis)
    {
        out->back[axis] = n[axis] < 0.0f ? axis + 3 : axis;
        out->front[axis] = n[axis] >= 0.0f ? axis + 3 : axis;
    }
}

void slFrustum_SelectBoxVertices(const maPlane planes[6], slFrustumPlaneVertexIndices out[6])
{
    for (int i = 0; i < 6; ++i)
        slFrustum_SelectBoxVertices(planes[i], &out[i]);
}

int32_t slFrustum_ClassifyBoxAgainstPlane(const float box[6], const maPlane& plane,
                                          const slFrustumPlaneVertexIndices& vertices)
{
    // With normal (1, 0, 0) and d = -5 the limit is 5: a box spanning x 3 to 4 is outside, 3 to 5
    // intersects and 6 to 8 is inside.
    const float limit = -plane.d;
    if (limit > slFrustumBox_Dot(box, plane, vertices.front))
        return slFrustumPlaneBox_Outside;
    if (limit > slFrustumBox_Dot(box, plane, vertices.back))
        return slFrustumPlaneBox_Intersecting;
    return slFrustumPlaneBox_Inside;
}

int32_t slFrustum_ClassifyBoxFindPlane(const float box[6], const maPlane planes[6],
                                       const slFrustumPlaneVertexIndices vertices[6], int32_t* planeIndex)
{
    *planeIndex = 6;
    int32_t result = slFrustumPlaneBox_Inside;
    for (int32_t i = 0; i < 6; ++i)
    {
        const int32_t one = slFrustum_ClassifyBoxAgainstPlane(box, planes[i], vertices[i]);
        if (one == slFrustumPlaneBox_Outside)
        {
            *planeIndex = i;
            return slFrustumPlaneBox_Outside;
        }
        // No early return here, because a later plane may still reject the box.
        if (one == slFrustumPlaneBox_Intersecting)
            result = slFrustumPlaneBox_Intersecting;
    }
    return result;
}

int32_t slFrustum_ClassifyBox(const float box[6], const maPlane planes[6], const slFrustumPlaneVertexIndices vertices[6])
{
    int32_t plane;
    switch (slFrustum_ClassifyBoxFindPlane(box, planes, vertices, &plane))
    {
    case slFrustumPlaneBox_Outside: return slFrustumBox_Outside;
    case slFrustumPlaneBox_Intersecting: return slFrustumBox_Intersecting;
    default: return slFrustumBox_Inside;
    }
}
