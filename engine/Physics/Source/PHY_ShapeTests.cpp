/*
 * Decides whether two shapes touch and writes the contacts into a shared buffer. Tables indexed by
 * shape kind route each query: a pair goes through phyCollideShapes to a test that knows both
 * kinds, and mesh and terrain queries have a table of their own. phyRegisterShapeTests must fill
 * the tables first, since an empty entry means no collision. Entries that find a buffer or list
 * full are counted per kind from any thread, and phyDrops_EndStep reports and clears those counts.
 */
#include "PHY_ShapeTests.h"
#include "Maths/MA_VectorValue.h"

#include "Maths/MA_Geometry.h"
#include "PHY_Actor.h"
#include "PHY_CollisionMesh.h"
#include "PHY_MeshTests.h"
#include "PHY_Shape.h"
#include "Tracing/CR_Log.h"

#include <cmath>

namespace
{
// A non-zero swap means the test expects its arguments the other way round from the table's row
// and column.
struct PairEntry
{
    phyPairTest test;
    uint8_t swap;
};

// Row is the first shape's kind, column the second's. Static storage starts as zeros, so before
// registration each lookup finds a null test and reports no hit.
PairEntry s_pairTable[phyShapeType_Count * phyShapeType_Count];
phyMeshTest s_meshTable[phyShapeType_Count];
phyTerrainTest s_terrainTable[phyShapeType_Count];

// Written from every thread that fills a buffer: relaxed atomics.
std::atomic<bool> s_contactOverflowLogged{false};
// Dropped entries since the last phyDrops_EndStep, by kind.
std::atomic<uint32_t> s_drops[phyDrop_KindCount];
// Steps in which each kind dropped something, for thinning the log. These are plain integers, so
// phyDrops_EndStep and phyDrops_ResetForRun must not overlap.
int32_t s_dropSteps[phyDrop_KindCount];

// Indexed by phyDropKind, so the order must follow that enumeration.
const char* const kDropNames[phyDrop_KindCount] = {
    "contact buffer", "mesh point walk list", "mesh box walk vector", "mesh segment walk list",
    "terrain tile sphere query", "scene pair list"};

// Also rejects phyShapeType_Count, which the abstract base shape reports and which would index
// past the tables.
bool ValidKind(int32_t kind) { return kind >= 0 && kind < phyShapeType_Count; }

using maVectorOps::Sub;
using maVectorOps::Add;
using maVectorOps::Mul;
using maVectorOps::Cross;
maVector3D Midpoint(const maVector3D& a, const maVector3D& b)
{
    return maVector3D((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
}
// Used where two centres or nearest points may coincide and leave no direction to normalise.
maVector3D NormalisedOr(const maVector3D& v, const maVector3D& fallback)
{
    maVector3D r;
    maVector3D::SafeNormalised(&r, v, fallback);
    return r;
}
const maVector3D kUp(0.0f, 1.0f, 0.0f);

// A true result also guarantees an owner, which phyTest_BoxBox relies on when it reads the mover's
// velocity.
bool IsKinematic(const phyShape* shape)
{
    return shape->owner != nullptr && (shape->owner->GetFlags() & phyActorFlags_Kinematic) != 0;
}

// Thin means a longest side more than 20 times the shortest: (4, 2, 0.1) gives 40 and qualifies.
// One zero side divides to infinity and counts as thin, while all zeros give NaN and do not.
bool IsThin(const maVector3D& extents)
{
    const float largest = maMax(extents.x, maMax(extents.y, extents.z));
    const float smallest = maMin(extents.x, maMin(extents.y, extents.z));
    return largest / smallest > 20.0f;
}

bool StoreContact(phyContactBuffer* buffer, phyShape* a, phyShape* b, const maVector3D& normal,
                  const maVector3D& point, float depth)
{
    // A slot counts as used from the moment it is handed out, so it is filled at once.
    phyContact* slot = buffer->GetFreeSlot();
    if (slot == nullptr)
        return false;
    slot->shapeA = a;
    slot->shapeB = b;
    slot->normal = normal;
    slot->point = point;
    slot->depth = depth;
    return true;
}

// The nearest point of segment [s, e] to p.
maVector3D NearestOnSegment(const maVector3D& s, const maVector3D& e, const maVector3D& p)
{
    const maVector3D d = Sub(e, s);
    const float lengthSquared = maVector3D::LengthSquared(d);
    // A segment of no length has no direction, and dividing by its squared length would fail.
    if (lengthSquared <= 0.0f)
        return s;
    // The fraction along the segment, held to its ends. From (0, 0, 0) to (4, 0, 0), the point (1,
    // 1, 0) gives 4 / 16 = 0.25, while (5, 1, 0) gives 1.25, clamped to 1.
    const float t = maClamp(maVector3D::Dot(Sub(p, s), d) / lengthSquared, 0.0f, 1.0f);
    return Add(s, Mul(d, t));
}
}  // namespace

// ---------------------------------------------------------------------------
// Buffer and drop counts

phyContact* phyContactBuffer::GetFreeSlot()
{
    if (count >= Capacity)
    {
        phyDrops_Add(phyDrop_Contacts);
        // The exchange lets a single caller see false, so the warning appears once until
        // phyDrops_ResetForRun clears the flag. The drop count above still rises for each lost
        // contact.
        if (!s_contactOverflowLogged.exchange(true, std::memory_order_relaxed))
            crLog_Warning("Warning: Too many collision in 1 frame\n");
        return nullptr;
    }
    return &contacts[count++];
}

// Relaxed order is enough because the counters are mere tallies; no other data is published
// through them.
void phyDrops_Add(phyDropKind kind, uint32_t count) { s_drops[kind].fetch_add(count, std::memory_order_relaxed); }

uint32_t phyDrops_Get(phyDropKind kind) { return s_drops[kind].load(std::memory_order_relaxed); }

uint32_t phyDrops_EndStep()
{
    uint32_t total = 0;
    for (int kind = 0; kind < phyDrop_KindCount; ++kind)
    {
        // Reading and zeroing in one operation means an add from another thread falls into this
        // step or the next but is never lost.
        const uint32_t dropped = s_drops[kind].exchange(0, std::memory_order_relaxed);
        if (dropped == 0)
            continue;
        total += dropped;
        // One occurrence per step with drops: the repeat filter thins the reports out.
        crLog_WarningRepeated(++s_dropSteps[kind], "phyDrops_EndStep - %s full: %u entries dropped this step\n",
                              kDropNames[kind], dropped);
    }
    phyCollisionMesh_RearmWarnings();
    return total;
}

// Forgets the counts, the log thinning and the one-time warning, so a new run reports its drops
// afresh.
void phyDrops_ResetForRun()
{
    for (int kind = 0; kind < phyDrop_KindCount; ++kind)
    {
        s_drops[kind].store(0, std::memory_order_relaxed);
        s_dropSteps[kind] = 0;
    }
    s_contactOverflowLogged.store(false, std::memory_order_relaxed);
    phyCollisionMesh_RearmWarnings();
}

// ---------------------------------------------------------------------------
// Tables

void phyRegisterPairTest(int32_t firstKind, int32_t secondKind, phyPairTest test)
{
    if (!ValidKind(firstKind) || !ValidKind(secondKind))
        return;
    // Both orders are entered so that a lookup never has to sort its kinds. Box (0) with cylinder
    // (3) goes to index 3 unswapped and to index 12 swapped. For two shapes of the same kind both
    // writes hit one entry and the second stays, so the test receives the pair in reverse.
    s_pairTable[firstKind * phyShapeType_Count + secondKind] = {test, 0};
    s_pairTable[secondKind * phyShapeType_Count + firstKind] = {test, 1};
}

void phySetMeshTest(int32_t kind, phyMeshTest test)
{
    if (ValidKind(kind))
        s_meshTable[kind] = test;
}

void phySetTerrainTest(int32_t kind, phyTerrainTest test)
{
    if (ValidKind(kind))
        s_terrainTable[kind] = test;
}

bool phyCollideShapes(phyShape* a, phyShape* b, phyContactBuffer* buffer)
{
    const int32_t kindA = a->GetShapeType(), kindB = b->GetShapeType();
    if (!ValidKind(kindA) || !ValidKind(kindB))
        return false;
    const PairEntry& entry = s_pairTable[kindA * phyShapeType_Count + kindB];
    if (entry.test == nullptr)
        return false;
    // The test's argument order decides which shape becomes shapeA in the contact, so after a swap
    // shapeA is the caller's second shape. Code that reads contacts should go by the stored
    // pointers, not by the call order.
    return entry.swap ? entry.test(b, a, buffer) : entry.test(a, b, buffer);
}

bool phyCollideShapeWithMesh(const phyCollisionMesh* mesh, const maMatrix4x4& meshTransform, phyShape* shape,
                             phyContactBuffer* buffer)
{
    // A null shape becomes kind -1, which ValidKind turns away before the table is read.
    const int32_t kind = shape != nullptr ? shape->GetShapeType() : -1;
    if (!ValidKind(kind) || s_meshTable[kind] == nullptr)
        return false;
    return s_meshTable[kind](mesh, meshTransform, shape, buffer);
}

bool phyCollideShapeWithTerrain(const slTerrainCollisionTile* tile, const maMatrix4x4& tileTransform, phyShape* shape,
                                bool allHits, float* depth, int32_t* triangle)
{
    const int32_t kind = shape != nullptr ? shape->GetShapeType() : -1;
    if (!ValidKind(kind) || s_terrainTable[kind] == nullptr)
        return false;
    return s_terrainTable[kind](tile, tileTransform, shape, allHits, depth, triangle);
}

namespace
{
bool MeshNever(const phyCollisionMesh*, const maMatrix4x4&, phyShape*, phyContactBuffer*) { return false; }

// Writes a definite "nothing hit" to the outputs, which an empty table entry would leave
// untouched. Either output pointer may be null.
bool TerrainNever(const slTerrainCollisionTile*, const maMatrix4x4&, phyShape*, bool, float* depth, int32_t* triangle)
{
    if (depth != nullptr)
        *depth = 0.0f;
    if (triangle != nullptr)
        *triangle = -1;
    return false;
}
}  // namespace

void phyRegisterShapeTests()
{
    // Clearing first makes a repeated call give the same tables. Plane against plane is not
    // registered below and so never collides. The tables are plain memory, so this must not run
    // while another thread is testing shapes.
    for (PairEntry& entry : s_pairTable)
        entry = {nullptr, 0};
    for (int i = 0; i < phyShapeType_Count; ++i)
    {
        s_meshTable[i] = nullptr;
        s_terrainTable[i] = nullptr;
    }
    phyRegisterPairTest(phyShapeType_Box, phyShapeType_Box, phyTest_BoxBox);
    phyRegisterPairTest(phyShapeType_Box, phyShapeType_Sphere, phyTest_BoxSphere);
    phyRegisterPairTest(phyShapeType_Box, phyShapeType_Plane, phyTest_BoxPlane);
    phyRegisterPairTest(phyShapeType_Box, phyShapeType_Cylinder, phyTest_BoxCylinder);
    phyRegisterPairTest(phyShapeType_Sphere, phyShapeType_Sphere, phyTest_SphereSphere);
    phyRegisterPairTest(phyShapeType_Sphere, phyShapeType_Plane, phyTest_SpherePlane);
    phyRegisterPairTest(phyShapeType_Sphere, phyShapeType_Cylinder, phyTest_SphereCylinder);
    phyRegisterPairTest(phyShapeType_Cylinder, phyShapeType_Plane, phyTest_CylinderPlane);
    phyRegisterPairTest(phyShapeType_Cylinder, phyShapeType_Cylinder, phyTest_CylinderCylinder);

    phySetMeshTest(phyShapeType_Box, phyMeshTest_Box);
    phySetMeshTest(phyShapeType_Sphere, phyMeshTest_Sphere);
    phySetMeshTest(phyShapeType_Plane, MeshNever);
    phySetMeshTest(phyShapeType_Cylinder, phyMeshTest_Cylinder);
    phySetTerrainTest(phyShapeType_Box, phyTerrainTest_Box);
    phySetTerrainTest(phyShapeType_Sphere, phyTerrainTest_Sphere);
    phySetTerrainTest(phyShapeType_Plane, TerrainNever);
    phySetTerrainTest(phyShapeType_Cylinder, phyTerrainTest_Cylinder);
}

// ---------------------------------------------------------------------------
// Box and box: separating axes

bool phyTest_BoxBox(phyShape* shapeA, phyShape* shapeB, phyContactBuffer* buffer)
{
    // The table already matches the kinds; this check covers a direct call with other shapes.
    phyShapeBox* boxA = shapeA->AsBox();
    phyShapeBox* boxB = shapeB->AsBox();
    if (boxA == nullptr || boxB == nullptr)
        return false;
    const phyShapeBox::Descriptor descA = boxA->GetBoxDescriptor();
    const phyShapeBox::Descriptor descB = boxB->GetBoxDescriptor();
    const maVector3D hA = Mul(descA.extents, 0.5f), hB = Mul(descB.extents, 0.5f);
    const maMatrix4x4 wA = boxA->GetWorldTransform();
    const maMatrix4x4 wB = boxB->GetWorldTransform();
    const maVector3D axesA[3] = {maMatrix4x4_GetAxis(wA, 0), maMatrix4x4_GetAxis(wA, 1), maMatrix4x4_GetAxis(wA, 2)};
    const maVector3D axesB[3] = {maMatrix4x4_GetAxis(wB, 0), maMatrix4x4_GetAxis(wB, 1), maMatrix4x4_GetAxis(wB, 2)};
    const maVector3D centreA = maMatrix4x4_GetAxis(wA, 3), centreB = maMatrix4x4_GetAxis(wB, 3);

    // Projections on each candidate axis, from the dot products of the two frames. The overlap
    // on an axis is min(maxA, maxB) - max(minA, minB) with both boxes' projections taken
    // about A's centre (s is B's centre along the axis).
    const float ha[3] = {hA.x, hA.y, hA.z}, hb[3] = {hB.x, hB.y, hB.z};
    const maVector3D d = Sub(centreB, centreA);
    // The products within one box are computed too, rather than taken as 0 and 1, so the
    // projections do not rest on exactly perpendicular unit axes.
    float absAB[3][3], absAA[3][3], absBB[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            absAB[i][j] = std::abs(maVector3D::Dot(axesA[i], axesB[j]));
            absAA[i][j] = std::abs(maVector3D::Dot(axesA[i], axesA[j]));
            absBB[i][j] = std::abs(maVector3D::Dot(axesB[i], axesB[j]));
        }
    maVector3D axes[15];
    float overlaps[15];
    // Returns false when the axis separates the boxes, which ends the whole test. Touching counts
    // as overlap 0. With rA = rB = 0.5 and B's centre at s = 0.9, the overlap is min(0.5, 1.4) -
    // max(-0.5, 0.4) = 0.1.
    auto overlapOn = [&](int k, float rA, float rB, float s) {
        if (s - rB > rA || -rA > s + rB)
            return false;
        overlaps[k] = maMin(rA, s + rB) - maMax(-rA, s - rB);
        return true;
    };
    // Axes 0 to 2 are A's face normals. They come first because they reuse the dot products above
    // and often end the test early.
    for (int i = 0; i < 3; ++i)
    {
        axes[i] = axesA[i];
        const float rA = absAA[i][0] * ha[0] + absAA[i][1] * ha[1] + absAA[i][2] * ha[2];
        const float rB = absAB[i][0] * hb[0] + absAB[i][1] * hb[1] + absAB[i][2] * hb[2];
        if (!overlapOn(i, rA, rB, maVector3D::Dot(axesA[i], d)))
            return false;
    }
    // Axes 3 to 5 are B's face normals, so the mixed products are now read by column.
    for (int j = 0; j < 3; ++j)
    {
        axes[3 + j] = axesB[j];
        const float rA = absAB[0][j] * ha[0] + absAB[1][j] * ha[1] + absAB[2][j] * ha[2];
        const float rB = absBB[j][0] * hb[0] + absBB[j][1] * hb[1] + absBB[j][2] * hb[2];
        if (!overlapOn(3 + j, rA, rB, maVector3D::Dot(axesB[j], d)))
            return false;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            const int k = 6 + i * 3 + j;
            // Edge against edge. Parallel edges give a zero vector, whose radii and offset are all
            // zero, so it cannot separate the boxes; the length check further down then leaves it
            // out of the choice.
            const maVector3D axis = Cross(axesA[i], axesB[j]);
            axes[k] = axis;
            const float rA = std::abs(maVector3D::Dot(axis, axesA[0])) * ha[0] +
                             std::abs(maVector3D::Dot(axis, axesA[1])) * ha[1] +
                             std::abs(maVector3D::Dot(axis, axesA[2])) * ha[2];
            const float rB = std::abs(maVector3D::Dot(axis, axesB[0])) * hb[0] +
                             std::abs(maVector3D::Dot(axis, axesB[1])) * hb[1] +
                             std::abs(maVector3D::Dot(axis, axesB[2])) * hb[2];
            if (!overlapOn(k, rA, rB, maVector3D::Dot(axis, d)))
                return false;
        }

    // The least normalised overlap wins (ties keep the earlier axis); overlaps are never
    // negative here, so squares compare without a root per axis.
    int best = -1;
    float bestSquared = 1e18f;  // (1e9)^2
    for (int k = 0; k < 15; ++k)
    {
        const float lengthSquared = maVector3D::LengthSquared(axes[k]);
        if (lengthSquared < maEpsilon23)
            continue;
        // The cross products are not unit length and their overlaps are scaled by that length, so
        // the comparison is of overlap squared over length squared, multiplied out to avoid
        // dividing for each axis.
        if (overlaps[k] * overlaps[k] < bestSquared * lengthSquared)
        {
            bestSquared = overlaps[k] * overlaps[k] / lengthSquared;
            best = k;
        }
    }
    if (best < 0)
        return false;
    const float length = std::sqrt(maVector3D::LengthSquared(axes[best]));
    const float bestDepth = overlaps[best] / length;
    maVector3D n = Mul(axes[best], 1.0f / length);
    // Makes n point from A towards B, which the support points below depend on. Coincident centres
    // give 0 and leave it as it is.
    if (maVector3D::Dot(Sub(centreA, centreB), n) > 0.0f)
        n = Mul(n, -1.0f);

    // Points on the two surfaces along n (A's deepest point towards B lies D further along n
    // than B's deepest point towards A); the contact sits midway between them.
    maVector3D pointA, pointB;
    // A's face is the contact plane, so B's deepest feature gives the point. For unit cubes with B
    // 0.9 along x, n is (1, 0, 0), depth 0.1, pointB x = 0.4 and pointA x = 0.5, and the contact
    // lands at 0.45.
    if (best < 3)
    {
        pointB = phyBox_SupportPoint(wB, hB, Mul(n, -1.0f));
        pointA = Add(pointB, Mul(n, bestDepth));
    }
    else if (best < 6)
    {
        // B's face is the contact plane, so the roles are reversed and A's deepest feature gives
        // the point.
        pointA = phyBox_SupportPoint(wA, hA, n);
        pointB = Sub(pointA, Mul(n, bestDepth));
    }
    else
    {
        // Undoes k = 6 + i * 3 + j: axis 10 is A's edge 1 against B's edge 1.
        const int i = (best - 6) / 3, j = (best - 6) % 3;
        maVector3D p = phyBox_SupportPoint(wA, hA, n);
        const maVector3D q = phyBox_SupportPoint(wB, hB, Mul(n, -1.0f));
        // m is perpendicular to both n and B's edge, so m . x is constant over the plane holding
        // that edge and n. Sliding p along A's edge until m . p equals m . q brings it level with
        // B's edge.
        const maVector3D m = Cross(n, axesB[j]);
        const maVector3D& e = axesA[i];
        const float em = maVector3D::Dot(e, m);
        // A's edge runs along that plane and never crosses it, so there is no point to solve for
        // and the pair reports no hit.
        if (std::abs(em) < 1e-6f)
            return false;
        // P is the middle of A's edge along e (n is perpendicular to e); the move stays on that
        // edge, which nearly parallel edges would otherwise overshoot.
        const float h[3] = {hA.x, hA.y, hA.z};
        const float move = maClamp((maVector3D::Dot(m, q) - maVector3D::Dot(m, p)) / em, -h[i], h[i]);
        p = Add(p, Mul(e, move));
        pointA = p;
        // Steps back by the depth to B's side, which keeps the midpoint rule the same for all
        // three cases.
        pointB = Sub(p, Mul(n, bestDepth));
    }

    // The stored normal points from B towards A, the opposite of n.
    maVector3D normal = Mul(n, -1.0f);
    const bool thinA = IsThin(descA.extents), thinB = IsThin(descB.extents);
    // When a kinematic body meets a thin box, the normal is taken from the direction of that
    // body's motion instead of the least-overlap axis. If it is practically at rest, the axis
    // normal stays.
    if ((thinA && IsKinematic(shapeB)) || (thinB && IsKinematic(shapeA)))
    {
        const phyShape* mover = (thinA && IsKinematic(shapeB)) ? shapeB : shapeA;
        const maVector3D velocity = mover->owner->body.linearVelocity;
        const float speedSquared = maVector3D::LengthSquared(velocity);
        if (speedSquared > maEpsilon23)
            normal = Mul(velocity, 1.0f / std::sqrt(speedSquared));
    }
    // A full buffer makes this false even though the boxes overlap.
    return StoreContact(buffer, shapeA, shapeB, normal, Midpoint(pointA, pointB), bestDepth);
}

// ---------------------------------------------------------------------------
// The pairs the game never builds

bool phyTest_BoxSphere(phyShape* a, phyShape* b, phyContactBuffer* buffer)
{
    phyShapeBox* box = a->AsBox();
    phyShapeSphere* sphere = b->AsSphere();
    if (box == nullptr || sphere == nullptr)
        return false;
    const maMatrix4x4 w = box->GetWorldTransform();
    const maVector3D h = Mul(box->GetBoxDescriptor().extents, 0.5f);
    const maVector3D centre = sphere->GetOwnerPosition();
    const float radius = sphere->GetDescriptor().radius;
    maVector3D local;
    // In the box's frame the nearest point is a plain clamp to the half extents. With half extents
    // of 1, radius 0.5 and a local centre of (1.3, 0, 0), the nearest point is (1, 0, 0) and the
    // depth is 0.5 - 0.3 = 0.2. A centre inside the box is its own nearest point and gives the
    // full radius.
    maMatrix4x4_InverseTransformPoint(&local, w, centre);
    const maVector3D nearest(maClamp(local.x, -h.x, h.x), maClamp(local.y, -h.y, h.y), maClamp(local.z, -h.z, h.z));
    const float distanceSquared = maVector3D::LengthSquared(Sub(local, nearest));
    if (distanceSquared > radius * radius)
        return false;
    // Runs from the sphere's centre to the box's centre, not to the nearest point, with up as the
    // fallback when the two coincide.
    const maVector3D normal = NormalisedOr(Sub(maMatrix4x4_GetAxis(w, 3), centre), kUp);
    StoreContact(buffer, a, b, normal, Add(centre, Mul(normal, radius)), radius - std::sqrt(distanceSquared));
    // The hit stands even when the buffer had no room, so true does not promise a stored contact.
    return true;
}

bool phyTest_BoxPlane(phyShape* a, phyShape* b, phyContactBuffer* buffer)
{
    phyShapeBox* box = a->AsBox();
    phyShapePlane* plane = b->AsPlane();
    if (box == nullptr || plane == nullptr)
        return false;
    const maMatrix4x4 w = box->GetWorldTransform();
    maVector3D corners[8];
    box->GetCorners(corners);
    bool stored = false;
    // Each corner near or below the plane makes its own contact, so one box can use up to eight
    // slots. The stored depth is the signed distance: a corner 0.2 below the plane stores -0.2,
    // and one up to 0.01 above still counts.
    for (const maVector3D& corner : corners)
    {
        maVector3D world;
        maMatrix4x4_TransformPoint(&world, w, corner);
        const float distance = plane->Distance(world);
        if (distance < 0.01f)
            stored |= StoreContact(buffer, a, b, plane->GetDescriptor().normal, world, distance);
    }
    return stored;
}

bool phyTest_BoxCylinder(phyShape*, phyShape*, phyContactBuffer*) { return false; }

bool phyTest_SphereSphere(phyShape* a, phyShape* b, phyContactBuffer* buffer)
{
    phyShapeSphere* sa = a->AsSphere();
    phyShapeSphere* sb = b->AsSphere();
    if (sa == nullptr || sb == nullptr)
        return false;
    const maVector3D ca = sa->GetOwnerPosition(), cb = sb->GetOwnerPosition();
    const float ra = sa->GetDescriptor().radius, rb = sb->GetDescriptor().radius;
    const float distanceSquared = maVector3D::LengthSquared(Sub(ca, cb));
    // Spheres that just touch are not a hit. The same form also rejects NaN positions.
    if (!((ra + rb) * (ra + rb) > distanceSquared))
        return false;
    const maVector3D normal = NormalisedOr(Sub(ca, cb), kUp);
    // Midway between the two surfaces along the normal.
    const maVector3D onA = Sub(ca, Mul(normal, ra)), onB = Add(cb, Mul(normal, rb));
    // With radii of 1 and centres at x = 0 and 1.5, the normal is (-1, 0, 0), the surface points
    // are at 1 and 0.5, the contact is at 0.75 and the depth is 0.5.
    StoreContact(buffer, a, b, normal, Midpoint(onA, onB), ra + rb - std::sqrt(distanceSquared));
    return true;
}

bool phyTest_SpherePlane(phyShape* a, phyShape* b, phyContactBuffer* buffer)
{
    phyShapeSphere* sphere = a->AsSphere();
    phyShapePlane* plane = b->AsPlane();
    if (sphere == nullptr || plane == nullptr)
        return false;
    const maVector3D centre = sphere->GetOwnerPosition();
    const float radius = sphere->GetDescriptor().radius;
    // The signed gap between surface and plane, stored as the depth: radius 1 with the centre 0.9
    // above gives -0.1. A gap below 0.01 already counts as contact.
    const float value = plane->Distance(centre) - radius;
    if (!(value < 0.01f))
        return false;
    const maVector3D& normal = plane->GetDescriptor().normal;
    StoreContact(buffer, a, b, normal, Sub(centre, Mul(normal, radius)), value);
    return true;
}

bool phyTest_SphereCylinder(phyShape* a, phyShape* b, phyContactBuffer* buffer)
{
    phyShapeSphere* sphere = a->AsSphere();
    phyShapeCylinder* cylinder = b->AsCylinder();
    if (sphere == nullptr || cylinder == nullptr)
        return false;
    const maVector3D centre = sphere->GetOwnerPosition();
    maVector3D s, e;
    cylinder->GetSegment(&s, &e);
    // Measuring to the axis segment treats the cylinder as a capsule, so its ends act as half
    // spheres.
    const maVector3D nearest = NearestOnSegment(s, e, centre);
    const float reach = sphere->GetDescriptor().radius + cylinder->GetDescriptor().radius;
    const float distanceSquared = maVector3D::LengthSquared(Sub(nearest, centre));
    if (!(reach * reach > distanceSquared))
        return false;
    StoreContact(buffer, a, b, NormalisedOr(Sub(nearest, centre), kUp), Midpoint(centre, nearest),
                 reach - std::sqrt(distanceSquared));
    return true;
}

bool phyTest_CylinderPlane(phyShape* a, phyShape* b, phyContactBuffer* buffer)
{
    phyShapeCylinder* cylinder = a->AsCylinder();
    phyShapePlane* plane = b->AsPlane();
    if (cylinder == nullptr || plane == nullptr)
        return false;
    maVector3D ends[2];
    cylinder->GetSegment(&ends[0], &ends[1]);
    const float radius = cylinder->GetDescriptor().radius;
    const maVector3D& normal = plane->GetDescriptor().normal;
    bool touched = false;
    // Each end of the axis is checked by itself, so a cylinder lying on the plane gets two
    // contacts and one standing on end gets one.
    for (const maVector3D& end : ends)
    {
        const float distance = plane->Distance(end);
        // An end counts while it is within the radius on either side of the plane. At 0.3 above
        // with radius 0.5 the stored depth is -0.2, and the point is the end dropped onto the
        // plane.
        if (std::abs(distance) <= radius)
        {
            touched = true;
            StoreContact(buffer, a, b, normal, Sub(end, Mul(normal, distance)), distance - radius);
        }
    }
    return touched;
}

bool phyTest_CylinderCylinder(phyShape* a, phyShape* b, phyContactBuffer* buffer)
{
    phyShapeCylinder* ca = a->AsCylinder();
    phyShapeCylinder* cb = b->AsCylinder();
    if (ca == nullptr || cb == nullptr)
        return false;
    maVector3D sa, ea, sb, eb, p, q;
    ca->GetSegment(&sa, &ea);
    cb->GetSegment(&sb, &eb);
    // Both cylinders are taken as capsules, so the gap between the nearest points of the two axes
    // settles the test. With radii of 0.5 and axes 0.8 apart, 1 > 0.64 is a hit of depth 0.2.
    maSegment_ClosestPoints(&p, &q, sa, ea, sb, eb);
    const float reach = ca->GetDescriptor().radius + cb->GetDescriptor().radius;
    const float distanceSquared = maVector3D::LengthSquared(Sub(p, q));
    if (!(reach * reach > distanceSquared))
        return false;
    // Crossing axes give equal points and no direction, hence the up fallback. Unlike the sphere
    // tests, this one returns false when the contact could not be stored.
    return StoreContact(buffer, a, b, NormalisedOr(Sub(p, q), kUp), Midpoint(p, q),
                        reach - std::sqrt(distanceSquared));
}
