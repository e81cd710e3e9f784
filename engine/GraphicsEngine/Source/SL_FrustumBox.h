#pragma once
// Boxes against frustum planes with two dot products a plane: for each plane the box corner
// furthest behind it (back) and furthest in front of it (front) are chosen once from the signs
// of its normal. Planes are (a, b, c, d) with unit normals pointing inwards, a point p inside
// when a*p.x + b*p.y + c*p.z + d >= 0; boxes are six floats, minimum x, y, z then maximum x, y, z.

#include <cstdint>

#include "Maths/MA_Geometry.h"

struct slFrustumPlaneVertexIndices
{
    uint32_t back[3];  // box indices of the back corner's x, y, z
    uint32_t front[3]; // box indices of the front corner's x, y, z
};

enum : int32_t
{
    // slFrustum_ClassifyBox
    slFrustumBox_Outside = 0,
    slFrustumBox_Intersecting = 1,
    slFrustumBox_Inside = 2,
    // slFrustum_ClassifyBoxAgainstPlane and slFrustum_ClassifyBoxFindPlane
    slFrustumPlaneBox_Outside = -1,
    slFrustumPlaneBox_Inside = 6,
    slFrustumPlaneBox_Intersecting = 7,
};

// A zero component picks the minimum for the back corner and the maximum for the front one.
void slFrustum_SelectBoxVertices(const maPlane& plane, slFrustumPlaneVertexIndices* out);
void slFrustum_SelectBoxVertices(const maPlane planes[6], slFrustumPlaneVertexIndices out[6]);

// 0 outside (some plane has the whole box strictly behind it), 1 intersecting, 2 inside. A
// front corner exactly on a plane is not outside; a back corner exactly on it is not
// intersecting that plane.
int32_t slFrustum_ClassifyBox(const float box[6], const maPlane planes[6], const slFrustumPlaneVertexIndices vertices[6]);
// -1 outside, 7 intersecting, 6 wholly in front.
int32_t slFrustum_ClassifyBoxAgainstPlane(const float box[6], const maPlane& plane,
                                          const slFrustumPlaneVertexIndices& vertices);
// -1 outside, 6 inside, 7 intersecting; planeIndex is the rejecting plane, 6 when none rejects.
int32_t slFrustum_ClassifyBoxFindPlane(const float box[6], const maPlane planes[6],
                                       const slFrustumPlaneVertexIndices vertices[6], int32_t* planeIndex);

// The view depth of a point for a row-vector view matrix (its third column).
inline float slView_Depth(const float view[16], float x, float y, float z)
{
    return x * view[2] + y * view[6] + z * view[10] + view[14];
}
