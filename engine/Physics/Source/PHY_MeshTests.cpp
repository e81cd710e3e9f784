/*
 * Tests boxes, spheres and cylinders against the triangles of a terrain tile or a collision mesh.
 * Candidate triangles near the shape are gathered first, then tested by shared helpers: a box by
 * its eight corners, a sphere or cylinder as one or three spheres. The mesh tests work in the
 * mesh's space, append contacts to the caller's buffer and carry the new points through
 * meshTransform. The terrain tests store no contacts and ignore their matrix; they return whether
 * there was a touch, and the box test also gives a depth and a triangle.
 */
#include "PHY_MeshTests.h"

#include "Maths/MA_Geometry.h"
#include "PHY_Actor.h"
#include "PHY_CollisionMesh.h"
#include "PHY_Shape.h"
#include "PHY_ShapeTests.h"
#include "Terrain/Collision/SL_TerrainCollisionTile.h"

#include <cmath>

namespace
{
constexpr uint32_t kTileTriangles = 128;
constexpr uint32_t kSphereList = 64;
constexpr float kTouch = 0.01f;

bool IsZeroPlane(const maPlane& plane)
{
    return plane.normal.x == 0.0f && plane.normal.y == 0.0f && plane.normal.z == 0.0f;
}

// The eight corners of the box: corner offsets turned by the box's world rotation and moved to centre.
void WorldCorners(const phyShapeBox& box, const maMatrix4x4& world, const maVector3D& centre, maVector3D out[8])
{
    maVector3D local[8];
    box.GetCorners(local);
    for (int i = 0; i < 8; ++i)
    {
        maVector3D turned;
        maMatrix4x4_TransformVector(&turned, world, local[i]);
        maVector3D::Add(&out[i], turned, centre);
    }
}

// Runs the corner test on one triangle: calls touch(corner, s) for every corner that lies within
// 0.01 above the triangle's plane (or below it) and projects inside the triangle.
template <typename Touch>
void CornersAgainstTriangle(const maVector3D corners[8], const maVector3D v[3], maPlane* plane, Touch touch)
{
    maPlane_FromPoints(plane, v[0], v[1], v[2]);
    if (IsZeroPlane(*plane))
        return;  // a degenerate triangle has no inside
    for (int i = 0; i < 8; ++i)
    {
        const float s = maPlane_DistanceToPoint(corners[i], *plane);
        // There is no lower limit: a corner far below the plane still counts if it projects inside
        // the triangle. The negated form also rejects a distance that is not a number.
        if (!(s < kTouch))
            continue;
        maVector3D projected;
        // Moving by -s along the normal puts the corner on the plane. For a floor at height 0 with
        // its normal up, a corner at -0.2 has s = -0.2 and is raised by 0.2 to height 0.
        maVector3D::Scale(&projected, -s, plane->normal);
        maVector3D::Add(&projected, projected, corners[i]);
        if (maTriangle_ContainsPoint(projected, v[0], v[1], v[2], plane) && !touch(corners[i], s))
            return;
    }
}

// Mesh bounds pre-test: the shape's reach must get to the mesh's box. The reach is compared as a
// square with the squared distance.
bool NearMesh(const phyCollisionMesh* mesh, const maVector3D& centre, float reach)
{
    return maAlignedBox_DistanceSquared(mesh->bounds, centre) <= reach * reach;
}

// Transforms the contacts from index from to the end. Callers pass the count they saw before
// adding, so contacts already in the buffer are left alone and new ones are moved exactly once.
void CarryPoints(phyContactBuffer* buffer, uint32_t from, const maMatrix4x4& meshTransform)
{
    for (uint32_t i = from; i < buffer->count; ++i)
        maMatrix4x4_TransformPoint(&buffer->contacts[i].point, meshTransform, buffer->contacts[i].point);
}

// A sphere touches a triangle when its centre lies within the radius of the plane and a vertex
// lies inside it, the centre projects into the triangle, or an edge crosses it.
bool SphereTouchesTriangle(const maVector3D& centre, float radius, const maVector3D v[3], maPlane* plane, float* s)
{
    maPlane_FromPoints(plane, v[0], v[1], v[2]);
    if (IsZeroPlane(*plane))
        return false;
    *s = maPlane_DistanceToPoint(centre, *plane);
    // The cheap rejection comes first: if the whole plane is out of reach, no vertex, face or edge
    // of the triangle can be within the radius. Both sides count, unlike in the corner test.
    if (std::abs(*s) > radius)
        return false;
    const float r2 = radius * radius;
    for (int i = 0; i < 3; ++i)
    {
        maVector3D d;
        maVector3D::Subtract(&d, v[i], centre);
        if (maVector3D::LengthSquared(d) <= r2)
            return true;
    }
    maVector3D projected;
    maVector3D::Scale(&projected, -*s, plane->normal);
    maVector3D::Add(&projected, projected, centre);
    if (maTriangle_ContainsPoint(projected, v[0], v[1], v[2], plane))
        return true;
    for (int i = 0; i < 3; ++i)
    {
        const maVector3D& a = v[i];
        const maVector3D& b = v[(i + 1) % 3];
        maVector3D ab, ac;
        maVector3D::Subtract(&ab, b, a);
        maVector3D::Subtract(&ac, centre, a);
        const float lengthSquared = maVector3D::LengthSquared(ab);
        // t is the place on the edge nearest the centre, clamped to its ends. For an edge from
        // (0,0,0) to (4,0,0) and a centre at (1,0.5,0), t = 4 / 16 = 0.25, the nearest point is
        // (1,0,0) and the squared distance 0.25, so a radius of 1 touches. An edge of zero length
        // uses its start point.
        const float t = lengthSquared > 0.0f ? maClamp(maVector3D::Dot(ac, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
        maVector3D nearest, d;
        maVector3D::Scale(&nearest, t, ab);
        maVector3D::Add(&nearest, nearest, a);
        maVector3D::Subtract(&d, nearest, centre);
        if (maVector3D::LengthSquared(d) <= r2)
            return true;
    }
    return false;
}

// The spheres a cylinder is tested as: its axis ends and centre, each with its radius.
int CylinderSamples(const phyShapeCylinder& cylinder, maVector3D out[3])
{
    cylinder.GetSegment(&out[0], &out[2]);
    out[1] = cylinder.GetOwnerPosition();
    return 3;
}

// Stores a contact for each sphere and triangle that touch, so one triangle can appear several
// times for a cylinder. Returns true if at least one contact was added.
bool SpheresAgainstMesh(const phyCollisionMesh* mesh, const maMatrix4x4& meshTransform, phyShape* shape,
                        const maVector3D* centres, int centreCount, float radius, phyContactBuffer* buffer)
{
    const uint32_t before = buffer->count;
    TriangleIndexList list(kSphereList);
    for (int c = 0; c < centreCount; ++c)
    {
        // One list serves all centres, so it is emptied first; otherwise triangles found for an
        // earlier centre could be tested again.
        list.count = 0;
        mesh->WalkQuadTree(centres[c].x, centres[c].z, &list, shape->owner != nullptr ? shape->owner->meshStartNode : nullptr);
        for (uint32_t i = 0; i < list.count; ++i)
        {
            maVector3D v[3];
            maPlane plane;
            float s = 0.0f;
            mesh->GetTriangleVertices(list.indices[i], v);
            if (!SphereTouchesTriangle(centres[c], radius, v, &plane, &s))
                continue;
            // The slot is taken only after a touch is certain, because taking it adds to the
            // buffer's count. A full buffer ends this centre's loop, and contacts already stored
            // are kept.
            phyContact* slot = buffer->GetFreeSlot();
            if (slot == nullptr)
                break;
            maVector3D point;
            // The contact point is the centre dropped onto the plane, and its depth is s - radius:
            // with radius 1 and s = 0.25 it is -0.75. Deeper contact gives a more negative value.
            maVector3D::Scale(&point, -s, plane.normal);
            maVector3D::Add(&point, point, centres[c]);
            *slot = {shape, nullptr, plane.normal, point, s - radius};
        }
    }
    CarryPoints(buffer, before, meshTransform);
    return buffer->count > before;
}

// queryRadius only gathers candidates, while radius decides the touch. Without allHits the first
// touch ends both loops; with it the remaining triangles are tested too, and the result is the
// same.
bool SpheresAgainstTile(const slTerrainCollisionTile* tile, const maVector3D* centres, int centreCount, float radius,
                        float queryRadius, bool allHits)
{
    uint16_t found[kTileTriangles];
    bool touched = false;
    for (int c = 0; c < centreCount && !(touched && !allHits); ++c)
    {
        uint32_t count = 0;
        if (!tile->CollectTrianglesInSphere(centres[c], queryRadius, found, kTileTriangles, &count))
            continue;
        for (uint32_t i = 0; i < count; ++i)
        {
            maVector3D v[3];
            maPlane plane;
            float s;
            tile->GetTriangleVertices(found[i], v);
            if (SphereTouchesTriangle(centres[c], radius, v, &plane, &s))
            {
                touched = true;
                if (!allHits)
                    break;
            }
        }
    }
    return touched;
}

void InitOutputs(float* depth, int32_t* triangle, int32_t triangleValue)
{
    if (depth != nullptr)
        *depth = 0.0f;
    if (triangle != nullptr)
        *triangle = triangleValue;
}
}  // namespace

// ---------------------------------------------------------------------------
// Boxes

bool phyTerrainTest_Box(const slTerrainCollisionTile* tile, const maMatrix4x4&, phyShape* shape, bool allHits,
                        float* depth, int32_t* triangle)
{
    // Set before the checks, so that every early return leaves depth 0 and triangle -1. Either
    // pointer may be null.
    InitOutputs(depth, triangle, -1);
    phyShapeBox* box = shape != nullptr ? shape->AsBox() : nullptr;
    if (tile == nullptr || box == nullptr)
        return false;
    const maVector3D position = box->GetOwnerPosition();
    uint16_t found[kTileTriangles];
    uint32_t count = 0;
    if (!tile->CollectTrianglesInSphere(position, box->boundingRadius, found, kTileTriangles, &count))
        return false;
    maVector3D corners[8];
    WorldCorners(*box, box->GetWorldTransform(), position, corners);
    bool touched = false;
    float best = 0.0f;
    int32_t bestTriangle = -1;
    for (uint32_t i = 0; i < count; ++i)
    {
        maVector3D v[3];
        maPlane plane;
        tile->GetTriangleVertices(found[i], v);
        bool hit = false;
        float value = 0.0f;
        CornersAgainstTriangle(corners, v, &plane, [&](const maVector3D&, float s) {
            hit = true;
            // Starting from 0 keeps the depth from going positive: corners at 0.005, -0.1 and -0.3
            // give -0.3, while a lone corner at 0.005 gives 0.
            value = maMin(value, s);
            return allHits;
        });
        if (!hit)
            continue;
        touched = true;
        // A touch without penetration is not below 0, so the function can return true with depth 0
        // and triangle still -1.
        if (value < best)
        {
            best = value;
            bestTriangle = found[i];
        }
        if (!allHits)
            break;
    }
    // This call also resets depth to 0, so the real depth has to be written after it.
    InitOutputs(depth, triangle, bestTriangle);
    if (depth != nullptr)
        *depth = best;
    return touched;
}

bool phyMeshTest_Box(const phyCollisionMesh* mesh, const maMatrix4x4& meshTransform, phyShape* shape,
                     phyContactBuffer* buffer)
{
    phyShapeBox* box = shape != nullptr ? shape->AsBox() : nullptr;
    if (mesh == nullptr || box == nullptr)
        return false;
    const maMatrix4x4 world = box->GetWorldTransform();
    const maVector3D centre = maMatrix4x4_GetAxis(world, 3);
    // Rejects a distant mesh before the costlier quad tree walk and corner transforms.
    if (!NearMesh(mesh, centre, box->boundingRadius))
        return false;
    maAlignedBox bounds;
    box->GetWorldBounds(&bounds.min, &bounds.max);
    TriangleIndexVector128 listed;
    mesh->WalkQuadTreeDown(bounds, &listed, box->owner != nullptr ? box->owner->meshStartNode : nullptr);
    maVector3D corners[8];
    WorldCorners(*box, world, centre, corners);
    bool stored = false;
    for (uint32_t i = 0; i < listed.count; ++i)
    {
        maVector3D v[3];
        maPlane plane;
        mesh->GetTriangleVertices(listed.indices[i], v);
        const uint32_t before = buffer->count;
        // Each touching corner is stored as it is, not projected, with its signed distance as
        // depth. The callback returns true even when the buffer is full, so the tests go on but
        // store nothing more.
        CornersAgainstTriangle(corners, v, &plane, [&](const maVector3D& corner, float s) {
            if (phyContact* slot = buffer->GetFreeSlot())
            {
                *slot = {shape, nullptr, plane.normal, corner, s};
                stored = true;
            }
            return true;
        });
        // The start index is taken anew for each triangle; a fixed one would transform earlier
        // triangles' points again.
        CarryPoints(buffer, before, meshTransform);
    }
    return stored;
}

// ---------------------------------------------------------------------------
// Spheres and cylinders

bool phyMeshTest_Sphere(const phyCollisionMesh* mesh, const maMatrix4x4& meshTransform, phyShape* shape,
                        phyContactBuffer* buffer)
{
    phyShapeSphere* sphere = shape != nullptr ? shape->AsSphere() : nullptr;
    if (mesh == nullptr || sphere == nullptr)
        return false;
    const maVector3D centre = sphere->GetOwnerPosition();
    // The rejection uses the bounding radius, while the triangle test uses the radius from the
    // descriptor.
    if (!NearMesh(mesh, centre, sphere->boundingRadius))
        return false;
    return SpheresAgainstMesh(mesh, meshTransform, shape, &centre, 1, sphere->GetDescriptor().radius, buffer);
}

bool phyMeshTest_Cylinder(const phyCollisionMesh* mesh, const maMatrix4x4& meshTransform, phyShape* shape,
                          phyContactBuffer* buffer)
{
    phyShapeCylinder* cylinder = shape != nullptr ? shape->AsCylinder() : nullptr;
    if (mesh == nullptr || cylinder == nullptr)
        return false;
    if (!NearMesh(mesh, cylinder->GetOwnerPosition(), cylinder->boundingRadius))
        return false;
    maVector3D samples[3];
    const int count = CylinderSamples(*cylinder, samples);
    return SpheresAgainstMesh(mesh, meshTransform, shape, samples, count, cylinder->GetDescriptor().radius, buffer);
}

bool phyTerrainTest_Sphere(const slTerrainCollisionTile* tile, const maMatrix4x4&, phyShape* shape, bool allHits,
                           float* depth, int32_t* triangle)
{
    // The outputs stay at 0 whether or not the sphere touches; the return value alone carries the
    // answer.
    InitOutputs(depth, triangle, 0);
    phyShapeSphere* sphere = shape != nullptr ? shape->AsSphere() : nullptr;
    if (tile == nullptr || sphere == nullptr)
        return false;
    const maVector3D centre = sphere->GetOwnerPosition();
    return SpheresAgainstTile(tile, &centre, 1, sphere->GetDescriptor().radius, sphere->boundingRadius, allHits);
}

bool phyTerrainTest_Cylinder(const slTerrainCollisionTile* tile, const maMatrix4x4&, phyShape* shape, bool allHits,
                             float* depth, int32_t* triangle)
{
    InitOutputs(depth, triangle, 0);
    phyShapeCylinder* cylinder = shape != nullptr ? shape->AsCylinder() : nullptr;
    if (tile == nullptr || cylinder == nullptr)
        return false;
    maVector3D samples[3];
    const int count = CylinderSamples(*cylinder, samples);
    const float radius = cylinder->GetDescriptor().radius;
    // The same radius gathers and tests, because each sample is queried separately and the
    // cylinder's length is covered by its three centres.
    return SpheresAgainstTile(tile, samples, count, radius, radius, allHits);
}
