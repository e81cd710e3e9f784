/*
 * Builds collision shapes from descriptors and answers the geometric questions the pair tests ask
 * about them: world placement, bounds, inertia, support points and projections. A shape keeps its
 * size in its descriptor and takes its place from the owning actor, so results follow the actor's
 * body without being copied into the shape. Box code works from the full world matrix, while
 * spheres and cylinders start from the body position. Collide makes a cheap bounding-sphere check
 * and then hands over to the per-kind test tables. UpdateBoundingRadius must have run before that
 * check or the cylinder bounds mean anything, since the radius starts at zero.
 */
#include "PHY_Shape.h"

#include "Debugging/CR_Debug.h"
#include "PHY_Actor.h"
#include "PHY_ShapeTests.h"

#include <cmath>

const utlRTTI phyShape::s_rtti("phyShape", &sfSerialisable::s_rtti);
// The parent is phyShape because the abstract phyShapeBox between them declares no type record of
// its own.
const utlRTTI phyShapeBoxSimple::s_rtti("phyShapeBoxSimple", &phyShape::s_rtti);
const utlRTTI phyShapeSphere::s_rtti("phyShapeSphere", &phyShape::s_rtti);
const utlRTTI phyShapePlane::s_rtti("phyShapePlane", &phyShape::s_rtti);
const utlRTTI phyShapeCylinder::s_rtti("phyShapeCylinder", &phyShape::s_rtti);

const utlRTTI* phyShape::GetRTTI() const { return &s_rtti; }
const utlRTTI* phyShapeBoxSimple::GetRTTI() const { return &s_rtti; }
const utlRTTI* phyShapeSphere::GetRTTI() const { return &s_rtti; }
const utlRTTI* phyShapePlane::GetRTTI() const { return &s_rtti; }
const utlRTTI* phyShapeCylinder::GetRTTI() const { return &s_rtti; }

namespace
{
// Stands in for infinity in a plane's box; it matches the bounding radius the plane class sets.
constexpr float kPlaneExtent = 10000000.0f;

void SetZero(maVector3D* min, maVector3D* max)
{
    *min = maVector3D(0.0f, 0.0f, 0.0f);
    *max = maVector3D(0.0f, 0.0f, 0.0f);
}

void AroundPoint(const maVector3D& centre, float reach, maVector3D* min, maVector3D* max)
{
    *min = maVector3D(centre.x - reach, centre.y - reach, centre.z - reach);
    *max = maVector3D(centre.x + reach, centre.y + reach, centre.z + reach);
}
}  // namespace

// ---------------------------------------------------------------------------
// Base

bool phyShape::Collide(phyShape* other, phyContactBuffer* buffer)
{
    // Without an owner a shape has no place in the world, so it collides with nothing.
    if (owner == nullptr || other == nullptr || other->owner == nullptr)
        return false;
    const maMatrix4x4 a = GetWorldTransform();
    const maMatrix4x4 b = other->GetWorldTransform();
    const float dx = a.m[3][0] - b.m[3][0], dy = a.m[3][1] - b.m[3][1], dz = a.m[3][2] - b.m[3][2];
    const float reach = boundingRadius + other->boundingRadius;
    // Squares are compared to avoid a root. Radii 1 and 2 with centres 2.5 apart pass (9 > 6.25),
    // while exactly 3 apart fail, as touching does not count. Writing it as a negated "greater"
    // also turns away NaN positions.
    if (!(reach * reach > dx * dx + dy * dy + dz * dz))
        return false;
    return phyCollideShapes(this, other, buffer);
}

// Goes straight to the table with no sphere pre-test and no owner check. When the kind has no
// entry the result is false and depth and triangle keep their old values.
bool phyShape::CollideWithTerrain(const slTerrainCollisionTile* tile, const maMatrix4x4& tileTransform, bool allHits,
                                  float* depth, int32_t* triangle)
{
    return phyCollideShapeWithTerrain(tile, tileTransform, this, allHits, depth, triangle);
}

bool phyShape::CollideWithMesh(const phyCollisionMesh* mesh, const maMatrix4x4& meshTransform,
                               phyContactBuffer* buffer)
{
    return phyCollideShapeWithMesh(mesh, meshTransform, this, buffer);
}

// Kinds without an override, such as the plane, report zero inertia, so a caller must not divide
// by it unchecked.
maVector3D phyShape::GetInertia(float) const { return maVector3D(0.0f, 0.0f, 0.0f); }

void phyShape::GetWorldBounds(maVector3D* min, maVector3D* max) const { SetZero(min, max); }

void phyShape::CalculateWorldBounds(maVector3D* min, maVector3D* max) const { SetZero(min, max); }

maMatrix4x4 phyShape::GetLocalTransform() const
{
    crDebug_FatalError("Not implemented");
    return maMatrix4x4_Identity;
}

// Reads the body's worldMatrix, whereas GetOwnerPosition reads its position. A moved body needs
// both brought up to date, or boxes and spheres of the same actor would disagree about where it
// is.
maMatrix4x4 phyShape::GetWorldTransform() const
{
    const maMatrix4x4 local = GetLocalTransform();
    if (owner == nullptr)
        return local;
    maMatrix4x4 world;
    maMatrix4x4_Multiply(&world, owner->body.worldMatrix, local);
    return world;
}

maVector3D phyShape::GetOwnerPosition() const
{
    return owner != nullptr ? owner->body.position : maVector3D(0.0f, 0.0f, 0.0f);
}

// The caller owns the returned shape, which still has no owner and a zero bounding radius. Each
// case copies the transform and sizes into a fresh typed descriptor, whose constructor has already
// set the matching type.
phyShape* phyShape_CreateFromDescriptor(const phyShape::Descriptor& descriptor)
{
    switch (descriptor.type)
    {
    case phyShapeType_Box:
    {
        phyShapeBox::Descriptor box;
        box.transform = descriptor.transform;
        // The type number alone does not prove the dynamic type. A plain base descriptor marked as
        // a box fails the cast, and the box is made with zero extents instead of reading past the
        // object.
        if (const auto* typed = dynamic_cast<const phyShapeBox::Descriptor*>(&descriptor))
            box.extents = typed->extents;
        return new phyShapeBoxSimple(box);
    }
    case phyShapeType_Sphere:
    {
        phyShapeSphere::Descriptor sphere;
        sphere.transform = descriptor.transform;
        if (const auto* typed = dynamic_cast<const phyShapeSphere::Descriptor*>(&descriptor))
            sphere.radius = typed->radius;
        return new phyShapeSphere(sphere);
    }
    case phyShapeType_Plane:
    {
        phyShapePlane::Descriptor plane;
        plane.transform = descriptor.transform;
        if (const auto* typed = dynamic_cast<const phyShapePlane::Descriptor*>(&descriptor))
        {
            plane.normal = typed->normal;
            plane.offset = typed->offset;
        }
        return new phyShapePlane(plane);
    }
    case phyShapeType_Cylinder:
    {
        phyShapeCylinder::Descriptor cylinder;
        cylinder.transform = descriptor.transform;
        if (const auto* typed = dynamic_cast<const phyShapeCylinder::Descriptor*>(&descriptor))
        {
            cylinder.radius = typed->radius;
            cylinder.height = typed->height;
        }
        return new phyShapeCylinder(cylinder);
    }
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Box

maVector3D phyBox_SupportPoint(const maMatrix4x4& world, const maVector3D& half, const maVector3D& direction)
{
    // Starts at the centre (row 3 holds the translation) and moves along each box axis by its half
    // extent, towards the direction.
    maVector3D point(world.m[3][0], world.m[3][1], world.m[3][2]);
    const float h[3] = {half.x, half.y, half.z};
    for (int i = 0; i < 3; ++i)
    {
        const maVector3D axis = maMatrix4x4_GetAxis(world, i);
        const float d = maVector3D::Dot(direction, axis);
        // An axis nearly perpendicular to the direction adds nothing, so the result is the middle
        // of a face or edge rather than an arbitrary corner. For an upright box with half extents
        // (1, 2, 3) at the origin, direction (0, 1, 0) gives (0, 2, 0). The threshold assumes a
        // direction of about unit length.
        float s = 0.0f;
        if (d > 0.001f)
            s = h[i];
        else if (d < -0.001f)
            s = -h[i];
        point.x += axis.x * s;
        point.y += axis.y * s;
        point.z += axis.z * s;
    }
    return point;
}

void phyBox_Project(const maMatrix4x4& world, const maVector3D& half, const maVector3D& axis, float* min, float* max)
{
    // Half the length of the box's shadow on the axis: each half extent counts by how far its box
    // axis leans along the given one. The axis need not be unit length, but the interval scales
    // with it.
    const float r = std::abs(axis.x * world.m[0][0] + axis.y * world.m[0][1] + axis.z * world.m[0][2]) * half.x +
                    std::abs(axis.x * world.m[1][0] + axis.y * world.m[1][1] + axis.z * world.m[1][2]) * half.y +
                    std::abs(axis.x * world.m[2][0] + axis.y * world.m[2][1] + axis.z * world.m[2][2]) * half.z;
    const float c = axis.x * world.m[3][0] + axis.y * world.m[3][1] + axis.z * world.m[3][2];
    *min = c - r;
    *max = c + r;
}

namespace
{
maVector3D HalfExtents(const phyShapeBox& box)
{
    const maVector3D e = box.GetBoxDescriptor().extents;
    return maVector3D(e.x * 0.5f, e.y * 0.5f, e.z * 0.5f);
}
}  // namespace

// Half the box diagonal: extents (2, 4, 4) give half extents (1, 2, 2) and a radius of 3.
void phyShapeBox::UpdateBoundingRadius() { boundingRadius = maVector3D::Length(HalfExtents(*this)); }

maVector3D phyShapeBox::GetInertia(float mass) const
{
    const maVector3D e = GetBoxDescriptor().extents;
    const float value = (e.x * e.x + e.y * e.y) * mass / 12.0f;
    return maVector3D(value, value, value);
}

void phyShapeBox::CalculateWorldBounds(maVector3D* min, maVector3D* max) const
{
    const maMatrix4x4 w = GetWorldTransform();
    const maVector3D h = HalfExtents(*this);
    float reach[3];
    // For each world axis, sums what the three rotated half extents reach along it. A cube of side
    // 2 turned 45 degrees about y reaches 0.707 + 0.707 = 1.414 in x and z, and 1 in y.
    for (int j = 0; j < 3; ++j)
        reach[j] = std::abs(w.m[0][j]) * h.x + std::abs(w.m[1][j]) * h.y + std::abs(w.m[2][j]) * h.z;
    *min = maVector3D(w.m[3][0] - reach[0], w.m[3][1] - reach[1], w.m[3][2] - reach[2]);
    *max = maVector3D(w.m[3][0] + reach[0], w.m[3][1] + reach[1], w.m[3][2] + reach[2]);
}

void phyShapeBox::GetCorners(maVector3D corners[8]) const
{
    const maVector3D h = HalfExtents(*this);
    // The bits of the index choose the signs: 4 flips x, 2 flips y and 1 flips z, so corner 5 is
    // (-x, +y, -z).
    for (int i = 0; i < 8; ++i)
        corners[i] = maVector3D((i & 4) ? -h.x : h.x, (i & 2) ? -h.y : h.y, (i & 1) ? -h.z : h.z);
}

maVector3D phyShapeBox::GetSupportPoint(const maVector3D& direction) const
{
    return phyBox_SupportPoint(GetWorldTransform(), HalfExtents(*this), direction);
}

void phyShapeBox::ProjectOntoAxis(const maVector3D& axis, float* min, float* max) const
{
    phyBox_Project(GetWorldTransform(), HalfExtents(*this), axis, min, max);
}

// Intervals that just touch are not separated and give depth 0. For [0, 2] and [1.5, 4] the depth
// is 0.5. On a true result depth is left unwritten, and on an axis that is not unit length it is
// scaled by that length.
bool phyShapeBox::TestSeparatingAxis(const maVector3D& axis, const phyShapeBox& other, float* depth) const
{
    float minA, maxA, minB, maxB;
    ProjectOntoAxis(axis, &minA, &maxA);
    other.ProjectOntoAxis(axis, &minB, &maxB);
    if (minA > maxB || minB > maxA)
        return true;
    *depth = maMin(maxA, maxB) - maMax(minA, minB);
    return false;
}

// ---------------------------------------------------------------------------
// Sphere, plane, cylinder

maVector3D phyShapeSphere::GetInertia(float mass) const
{
    // Solid sphere, two fifths of mass times radius squared: mass 10 and radius 0.5 give 1.
    const float value = 2.0f * mass * m_descriptor.radius * m_descriptor.radius / 5.0f;
    return maVector3D(value, value, value);
}

void phyShapeSphere::CalculateWorldBounds(maVector3D* min, maVector3D* max) const
{
    // The centre is the body position; the descriptor's own transform plays no part.
    AroundPoint(GetOwnerPosition(), m_descriptor.radius, min, max);
}

void phyShapePlane::CalculateWorldBounds(maVector3D* min, maVector3D* max) const
{
    *min = maVector3D(-kPlaneExtent, -kPlaneExtent, -kPlaneExtent);
    *max = maVector3D(kPlaneExtent, kPlaneExtent, kPlaneExtent);
}

maVector3D phyShapeCylinder::GetInertia(float mass) const
{
    const float value =
        (m_descriptor.height * m_descriptor.height + m_descriptor.radius * m_descriptor.radius) * mass / 12.0f;
    return maVector3D(value, value, value);
}

void phyShapeCylinder::CalculateWorldBounds(maVector3D* min, maVector3D* max) const
{
    // A cube that holds the cylinder however it is turned: height 4 and radius 0.5 reach 2.5 each
    // way. It uses the stored bounding radius, so before UpdateBoundingRadius it shrinks to a
    // point.
    AroundPoint(GetOwnerPosition(), boundingRadius, min, max);
}

void phyShapeCylinder::GetSegment(maVector3D* start, maVector3D* end) const
{
    const maVector3D centre = GetOwnerPosition();
    // Falls back to the world x axis without an owner, in which case the segment is centred on the
    // origin.
    maVector3D axis(1.0f, 0.0f, 0.0f);
    if (owner != nullptr)
        axis = maMatrix4x4_GetAxis(owner->body.worldMatrix, 0);
    const float half = m_descriptor.height * 0.5f;
    *start = maVector3D(centre.x - axis.x * half, centre.y - axis.y * half, centre.z - axis.z * half);
    *end = maVector3D(centre.x + axis.x * half, centre.y + axis.y * half, centre.z + axis.z * half);
}
