/*
 * Tests segments and physics shapes against a flat, horizontal water polygon at one height. The
 * constructor precomputes bounds and inward edge normals; segment tests cross the height plane
 * first and then check the point in x-z, while shape tests try the bounds and then each edge.
 * Results are written back into the cnWaterSegment or cnWaterShapeTest passed in, the latter
 * prepared by cnWaterShapeTest_Make.
 */
#include "Collision/CN_WaterCollisionShape.h"

#include "PHY_Shape.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cmath>

cnWaterCollisionShape::cnWaterCollisionShape(const gfxWaterPolygon& polygon_, float height_)
    : bounds{maFloatMax, maFloatMax, -maFloatMax, -maFloatMax}, polygon(polygon_), height(height_)
{
    // TouchesShape treats the polygon as the common inner side of its edges, which holds only for
    // a convex one. Others are reported but still built.
    if (!polygon.IsConvex())
        crLog_Warning("cnWaterCollisionShape poly is not convex");
    polygon.GetBounds(bounds);
    const gfxWaterPoint centroid = polygon.GetCentroid();
    for (size_t i = 0; i < polygon.GetEdgeCount(); ++i)
    {
        gfxWaterPoint a, b;
        polygon.GetEdge(i, &a, &b);
        const float length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
        if (!(length > 0.0f))
            continue; // a repeated point has no edge direction
        float nx = (b.z - a.z) / length;
        float nz = (a.x - b.x) / length;
        // The perpendicular may point either way depending on the winding, so it is turned towards
        // the centroid. For a = (0, 0), b = (4, 0) and centroid (2, 2) it starts as (0, -1), gives
        // -2 and flips to (0, 1).
        if ((centroid.x - a.x) * nx + (centroid.z - a.z) * nz < 0.0f)
        {
            nx = -nx;
            nz = -nz;
        }
        normals.push_back(maVector3D(nx, 0.0f, nz));
        // Pushed together with the normal so both arrays share an index, which is not the
        // polygon's edge index once an edge has been skipped.
        edgeStarts.push_back(a);
    }
    boxMin = maVector3D(bounds[0], height, bounds[1]);
    boxMax = maVector3D(bounds[2], height, bounds[3]);
    sphereCentre = maVector3D((boxMin.x + boxMax.x) * 0.5f, height, (boxMin.z + boxMax.z) * 0.5f);
    const float dx = boxMax.x - boxMin.x, dz = boxMax.z - boxMin.z;
    sphereRadius = 0.5f * std::sqrt(dx * dx + dz * dz);
}

bool cnWaterCollisionShape::ContainsPoint(float x, float z) const
{
    // A cheap rejection before the polygon test; the comparisons are strict, so points on the
    // bounds count as outside.
    if (!(bounds[0] < x && x < bounds[2] && bounds[1] < z && z < bounds[3]))
        return false;
    return polygon.ContainsPoint(x, z);
}

bool cnWaterSegment_CrossPlane(const cnWaterSegment& segment, float height, float* fraction)
{
    const float dy = segment.end.y - segment.start.y;
    if (dy == 0.0f)
        return false;
    const float f = (height - segment.start.y) / dy;
    // The start itself does not count, and nothing beyond an earlier hit does. From y = 10 to -10
    // with height 5, f = -5 / -20 = 0.25, accepted while segment.t is at least 0.25.
    if (!(f > 0.0f && f <= std::min(segment.t, 1.0f)))
        return false;
    *fraction = f;
    return true;
}

bool cnWaterCollisionShape::IntersectSegment(cnWaterSegment& segment) const
{
    float f;
    if (!cnWaterSegment_CrossPlane(segment, height, &f))
        return false;
    const float x = segment.start.x + (segment.end.x - segment.start.x) * f;
    const float z = segment.start.z + (segment.end.z - segment.start.z) * f;
    if (!ContainsPoint(x, z))
        return false;
    // Shortens the segment, so testing several shapes in turn with it keeps the nearest hit.
    segment.t = f;
    return true;
}

bool cnWaterCollisionShape::TouchesShape(cnWaterShapeTest& test) const
{
    // Only the lowest point is compared, so a shape wholly below the surface goes on to the x-z
    // tests.
    if (test.bounds[1] > height)
        return false;
    if (test.centreX + test.radius < bounds[0] || test.centreX - test.radius > bounds[2] ||
        test.centreZ + test.radius < bounds[1] || test.centreZ - test.radius > bounds[3])
        return false;
    phyShapeBox* box = test.shape != nullptr ? test.shape->AsBox() : nullptr;
    for (size_t i = 0; i < normals.size(); ++i)
    {
        // The shape's point farthest along the inward normal must be on the inner side of the edge.
        maVector3D support;
        if (box != nullptr)
            support = box->GetSupportPoint(normals[i]);
        else
            support = maVector3D(test.centreX + normals[i].x * test.radius, 0.0f, test.centreZ + normals[i].z * test.radius);
        // Signed distance inside the edge. For a circle with centreZ = -3, radius 2 and normal (0,
        // 1) on an edge at z = 0, the support is at z = -1 and d = -1: apart.
        const float d = normals[i].x * (support.x - edgeStarts[i].x) + normals[i].z * (support.z - edgeStarts[i].z);
        if (d < 0.0f)
            return false;
    }
    // Set on a touch and never cleared here, so the flag survives later misses with the same test.
    test.hit = true;
    return true;
}

cnWaterShapeTest cnWaterShapeTest_Make(phyShape* shape)
{
    cnWaterShapeTest test{};
    test.shape = shape;
    maVector3D min, max;
    shape->GetWorldBounds(&min, &max);
    test.bounds[0] = min.x;
    test.bounds[1] = min.y;
    test.bounds[2] = min.z;
    test.bounds[3] = max.x;
    test.bounds[4] = max.y;
    test.bounds[5] = max.z;
    const maMatrix4x4 world = shape->GetWorldTransform();
    test.centreX = world.m[3][0];
    test.centreZ = world.m[3][2];
    // A radius of zero or less is taken as not yet computed; this can update the shape, which must
    // not be null.
    if (shape->boundingRadius <= 0.0f)
        shape->UpdateBoundingRadius();
    test.radius = shape->boundingRadius;
    test.hit = false;
    return test;
}
