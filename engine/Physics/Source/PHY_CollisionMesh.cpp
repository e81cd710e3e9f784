/*
 * Finds the triangles of a mesh near a point, box or segment through a quadtree that splits x and
 * z and leaves y whole. BuildFromGeometry fills the vertices, triangles and bounds; BuildQuadTree
 * must follow it, since the nodes store indices into the triangle array. A query climbs from a
 * start node through the parent links until its area fits, then goes down and gathers candidates,
 * which the height and line queries test exactly. The node it ends with can start the next nearby
 * query until the tree is rebuilt. Queries leave the mesh unchanged but share the warning flags
 * and drop counts.
 */
#include "PHY_CollisionMesh.h"

#include "PHY_ShapeTests.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
// Armed (true) until the warning has been logged; re-armed every physics step. Written from
// every thread that walks a mesh.
std::atomic<bool> s_pointWalkArmed{true};
std::atomic<bool> s_boxWalkArmed{true};
std::atomic<bool> s_segmentWalkArmed{true};

// The exchange lets only the one thread that finds the flag still armed write the message, however
// many lists overflow at once. Relaxed order is enough because the flag guards no other data.
void WarnOnce(std::atomic<bool>& armed, const char* message)
{
    if (armed.exchange(false, std::memory_order_relaxed))
        crLog_Warning("%s", message);
}

maVector3D Vertex(const phyMeshVertex& v) { return maVector3D(v.x, v.y, v.z); }

bool BoxesOverlap(const maAlignedBox& a, const maAlignedBox& b)
{
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
           a.min.z <= b.max.z && a.max.z >= b.min.z;
}

bool BoxContainsPoint(const maAlignedBox& box, const maVector3D& p)
{
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
           p.z <= box.max.z;
}

bool RegionContains(const maAlignedBox& box, float x, float z)
{
    return x >= box.min.x && x <= box.max.x && z >= box.min.z && z <= box.max.z;
}

// Visits the tree below first: a node whose region meets the query (meets(box)) goes on to the
// children of the quadrants the query meets; a quadrant without a child hands the node's own
// list to leaf(node), once per such quadrant. Children are taken in quadrant order.
template <typename Meets, typename Leaf>
void WalkQuadrants(const phyQuadTreeNode* first, Meets meets, Leaf leaf)
{
    // Explicit stack: trees are at most MaxDepth deep with four children a level.
    const phyQuadTreeNode* stack[4 * (phyCollisionMesh::MaxDepth + 2)];
    const int capacity = static_cast<int>(sizeof(stack) / sizeof(stack[0]));
    int top = 0;
    stack[top++] = first;
    while (top > 0)
    {
        const phyQuadTreeNode* node = stack[--top];
        if (!meets(node->box))
            continue;
        bool leafQuadrants[4] = {false, false, false, false};
        // Pushed from 3 down to 0 so that quadrant 0 ends on top of the stack and comes off first.
        // Each level swaps one entry for at most four, a net gain of three, so a tree within
        // MaxDepth stays below the capacity.
        for (int i = 3; i >= 0; --i)
        {
            if (!meets(phyQuadrantBox(node->box, i)))
                continue;
            // A missing child means either that this node is a leaf or that the quadrant held no
            // triangles when BuildNode split the node; in the second case the node's own list is
            // empty and there is nothing to hand on.
            if (node->children[i] == nullptr)
                leafQuadrants[i] = !node->triangles.empty();
            else if (top < capacity)
                stack[top++] = node->children[i];
        }
        for (bool quadrant : leafQuadrants)
            if (quadrant)
                leaf(node);
    }
}

// The node the box and segment walks start from: climb until the node's box holds both points.
phyQuadTreeNode* StartFor(phyQuadTreeNode* root, phyQuadTreeNode* start, const maVector3D& a, const maVector3D& b)
{
    // Starting from a node kept from an earlier query can save most of the way down. The climb
    // ends at the root even if that does not hold both points, so the result is not null as long
    // as root is not.
    phyQuadTreeNode* node = start != nullptr ? start : root;
    while (node->parent != nullptr && !(BoxContainsPoint(node->box, a) && BoxContainsPoint(node->box, b)))
        node = node->parent;
    return node;
}

// False means that the list is full and the caller should stop. An index already in the list gives
// true even when it is full, so a repeat is not counted as a drop.
bool AppendUnique(TriangleIndexList* list, uint32_t index, std::atomic<bool>& armed, const char* message,
                  phyDropKind kind)
{
    if (list->Contains(index))
        return true;
    if (list->count >= list->capacity)
    {
        phyDrops_Add(kind);
        WarnOnce(armed, message);
        return false;
    }
    list->indices[list->count++] = index;
    return true;
}

// Climbs follow these links and take a null parent for the root, so each node below the root must
// have its parent set.
void LinkNode(phyQuadTreeNode* node, phyQuadTreeNode* parent)
{
    node->parent = parent;
    for (phyQuadTreeNode* child : node->children)
        if (child != nullptr)
            LinkNode(child, node);
}

void StatsNode(const phyQuadTreeNode* node, int32_t* count, int32_t* depth, int32_t* largest)
{
    ++*count;
    *depth = std::max(*depth, node->depth);
    *largest = std::max(*largest, static_cast<int32_t>(node->triangles.size()));
    for (const phyQuadTreeNode* child : node->children)
        if (child != nullptr)
            StatsNode(child, count, depth, largest);
}

size_t NodeMemory(const phyQuadTreeNode* node)
{
    size_t bytes = sizeof(*node) + node->triangles.capacity() * sizeof(uint32_t);
    for (const phyQuadTreeNode* child : node->children)
        if (child != nullptr)
            bytes += NodeMemory(child);
    return bytes;
}

const char* const kPointFull = "[phyCollisionMesh]WalkQuadTree (TriangleIndexList) no free entries\n";
const char* const kSegmentFull =
    "[phyCollisionMesh]WalkQuadTreeDownForLineIntersection (TriangleIndexList) no free entries\n";
}  // namespace

void phyCollisionMesh_RearmWarnings()
{
    s_pointWalkArmed.store(true, std::memory_order_relaxed);
    s_boxWalkArmed.store(true, std::memory_order_relaxed);
    s_segmentWalkArmed.store(true, std::memory_order_relaxed);
}

// Deletes recursively, so deleting the root frees the whole tree and leaves any start node kept
// from it dangling.
phyQuadTreeNode::~phyQuadTreeNode()
{
    for (phyQuadTreeNode* child : children)
        delete child;
}

bool TriangleIndexList::Contains(uint32_t index) const
{
    for (uint32_t i = 0; i < count; ++i)
        if (indices[i] == index)
            return true;
    return false;
}

// Bit 0 of quadrant picks the upper half in x and bit 1 the upper half in z. For x 0 to 8 and z 0
// to 4, quadrant 1 is x 4 to 8 and z 0 to 2. Neighbours share the middle line, so a point on it
// lies in both.
maAlignedBox phyQuadrantBox(const maAlignedBox& box, int quadrant)
{
    const float midX = (box.min.x + box.max.x) * 0.5f;
    const float midZ = (box.min.z + box.max.z) * 0.5f;
    maAlignedBox r = box;
    if (quadrant & 1)
        r.min.x = midX;
    else
        r.max.x = midX;
    if (quadrant & 2)
        r.min.z = midZ;
    else
        r.max.z = midZ;
    return r;
}

// ---------------------------------------------------------------------------
// Triangle against aligned box (separating axes on the box centre and half extents)

namespace
{
// Projects the triangle and the box, centred on the origin, onto the axis. With h (1,1,1) and axis
// (1,1,0) the box reaches 2, so a triangle projecting to 2.5 through 4 is separated. Both tests
// are strict: touching counts as overlap, and a zero axis, from parallel directions or a triangle
// without area, compares 0 with 0 and separates nothing.
bool AxisSeparates(const maVector3D& axis, const maVector3D& v0, const maVector3D& v1, const maVector3D& v2,
                   const maVector3D& h)
{
    const float p0 = maVector3D::Dot(axis, v0), p1 = maVector3D::Dot(axis, v1), p2 = maVector3D::Dot(axis, v2);
    const float r = h.x * std::abs(axis.x) + h.y * std::abs(axis.y) + h.z * std::abs(axis.z);
    const float lo = std::min(p0, std::min(p1, p2)), hi = std::max(p0, std::max(p1, p2));
    return lo > r || hi < -r;
}
}  // namespace

// A triangle and a box are apart exactly when one of thirteen axes separates them: nine products
// of box axis and edge, the three box axes and the triangle's normal. The first separating axis
// ends the test.
bool phyTriangleOverlapsBox(const maVector3D& a, const maVector3D& b, const maVector3D& c, const maAlignedBox& box)
{
    const maVector3D centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                            (box.min.z + box.max.z) * 0.5f);
    const maVector3D h((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f,
                       (box.max.z - box.min.z) * 0.5f);
    maVector3D v0, v1, v2;
    maVector3D::Subtract(&v0, a, centre);
    maVector3D::Subtract(&v1, b, centre);
    maVector3D::Subtract(&v2, c, centre);
    maVector3D edges[3];
    maVector3D::Subtract(&edges[0], v1, v0);
    maVector3D::Subtract(&edges[1], v2, v1);
    maVector3D::Subtract(&edges[2], v0, v2);
    const maVector3D boxAxes[3] = {maVector3D(1, 0, 0), maVector3D(0, 1, 0), maVector3D(0, 0, 1)};
    for (const maVector3D& boxAxis : boxAxes)
        for (const maVector3D& edge : edges)
        {
            maVector3D axis;
            maVector3D::Cross(&axis, boxAxis, edge);
            if (AxisSeparates(axis, v0, v1, v2, h))
                return false;
        }
    // The box's own axes: the triangle's bounds against the half extents.
    if (std::min(v0.x, std::min(v1.x, v2.x)) > h.x || std::max(v0.x, std::max(v1.x, v2.x)) < -h.x)
        return false;
    if (std::min(v0.y, std::min(v1.y, v2.y)) > h.y || std::max(v0.y, std::max(v1.y, v2.y)) < -h.y)
        return false;
    if (std::min(v0.z, std::min(v1.z, v2.z)) > h.z || std::max(v0.z, std::max(v1.z, v2.z)) < -h.z)
        return false;
    // The triangle's plane.
    maVector3D normal;
    maVector3D::Cross(&normal, edges[0], edges[1]);
    return !AxisSeparates(normal, v0, v1, v2, h);
}

bool phyCollisionMesh::TriangleOverlapsBox(uint32_t triangle, const maAlignedBox& box) const
{
    maVector3D v[3];
    GetTriangleVertices(triangle, v);
    return phyTriangleOverlapsBox(v[0], v[1], v[2], box);
}

// A negative limit counts everything. Otherwise counting stops as soon as the limit is passed, so
// the result is at most limit + 1; a limit of 0 just answers whether some triangle touches the
// box.
int32_t phyCollisionMesh::CountTrianglesInBox(const maAlignedBox& box, int32_t limit) const
{
    int32_t count = 0;
    for (uint32_t t = 0; t < triangles.size(); ++t)
    {
        if (!TriangleOverlapsBox(t, box))
            continue;
        ++count;
        if (limit >= 0 && count > limit)
            break;
    }
    return count;
}

void phyCollisionMesh::GetTriangleVertices(uint32_t triangle, maVector3D out[3]) const
{
    const phyMeshTriangle& t = triangles[triangle];
    for (int i = 0; i < 3; ++i)
        out[i] = Vertex(vertices[t.index[i]]);
}

// ---------------------------------------------------------------------------
// Walks

phyQuadTreeNode* phyCollisionMesh::WalkQuadTree(float x, float z, TriangleIndexList* list,
                                                phyQuadTreeNode* start) const
{
    if (root == nullptr)
        return nullptr;
    phyQuadTreeNode* node = start != nullptr ? start : root;
    while (!RegionContains(node->box, x, z))
    {
        node = node->parent;
        if (node == nullptr)
            return nullptr;
    }
    for (;;)
    {
        phyQuadTreeNode* next = nullptr;
        // The first child that holds the point wins, so on a shared line the lower existing
        // quadrant is taken. Without such a child the walk stops at this node, whose list is empty
        // if BuildNode split it.
        for (phyQuadTreeNode* child : node->children)
            if (child != nullptr && RegionContains(child->box, x, z))
            {
                next = child;
                break;
            }
        if (next == nullptr)
            break;
        node = next;
    }
    for (uint32_t index : node->triangles)
        if (!AppendUnique(list, index, s_pointWalkArmed, kPointFull, phyDrop_MeshPointList))
            break;
    return node;
}

// Copies whole leaf lists without looking for repeats, so out may hold a triangle more than once:
// it can lie in several leaves, and a leaf met in several quadrants is copied for each. A leaf of
// 5 triangles met in all four quadrants takes 20 entries.
template <uint32_t N>
phyQuadTreeNode* phyCollisionMesh::WalkBox(const maAlignedBox& box, TriangleIndexVector<N>* out,
                                           phyQuadTreeNode* start, const char* overflowMessage) const
{
    if (root == nullptr)
        return nullptr;
    phyQuadTreeNode* first = StartFor(root, start, box.min, box.max);
    WalkQuadrants(
        first, [&](const maAlignedBox& region) { return BoxesOverlap(box, region); },
        [&](const phyQuadTreeNode* node) {
            const uint32_t size = static_cast<uint32_t>(node->triangles.size());
            // Relies on count staying within N, since the subtraction is unsigned. With N 64,
            // count 60 and 10 triangles in the leaf, 4 are copied and 6 are counted as dropped.
            const uint32_t fits = std::min(size, N - out->count);
            std::copy(node->triangles.begin(), node->triangles.begin() + fits, out->indices + out->count);
            out->count += fits;
            if (fits < size)
            {
                phyDrops_Add(phyDrop_MeshBoxVector, size - fits);
                WarnOnce(s_boxWalkArmed, overflowMessage);
            }
        });
    return first;
}

phyQuadTreeNode* phyCollisionMesh::WalkQuadTreeDown(const maAlignedBox& box, TriangleIndexVector64* out,
                                                    phyQuadTreeNode* start) const
{
    return WalkBox(box, out, start, "[phyCollisionMesh]WalkQuadTreeDown (TriangleIndexVector64) no free entries\n");
}

phyQuadTreeNode* phyCollisionMesh::WalkQuadTreeDown(const maAlignedBox& box, TriangleIndexVector128* out,
                                                    phyQuadTreeNode* start) const
{
    return WalkBox(box, out, start, "[phyCollisionMesh]WalkQuadTreeDown (TriangleIndexVector128) no free entries\n");
}

phyQuadTreeNode* phyCollisionMesh::WalkQuadTreeDownForLineIntersection(const maVector3D& start,
                                                                       const maVector3D& end, TriangleIndexList* list,
                                                                       phyQuadTreeNode* startNode) const
{
    if (root == nullptr)
        return nullptr;
    // These bounds serve only to choose the start node. On the way down the segment itself is
    // tested against each region, so a long diagonal skips quadrants that its bounds would cover.
    const maVector3D lo(std::min(start.x, end.x), std::min(start.y, end.y), std::min(start.z, end.z));
    const maVector3D hi(std::max(start.x, end.x), std::max(start.y, end.y), std::max(start.z, end.z));
    phyQuadTreeNode* first = StartFor(root, startNode, lo, hi);
    WalkQuadrants(
        first, [&](const maAlignedBox& region) { return maSegment_IntersectsBox(start, end, region.min, region.max); },
        [&](const phyQuadTreeNode* node) {
            for (uint32_t index : node->triangles)
                if (!AppendUnique(list, index, s_segmentWalkArmed, kSegmentFull, phyDrop_MeshSegmentList))
                    break;
        });
    return first;
}

// ---------------------------------------------------------------------------
// Queries

bool phyCollisionMesh::GetHeightAt(float x, float z, float* height, phyQuadTreeNode** startNode,
                                   int32_t* triangle) const
{
    *height = -10000.0f;
    // Height already holds -10000, which is what a caller sees on a miss; triangle is written only
    // when there is a hit.
    if (root == nullptr)
        return false;
    TriangleIndexList list(64);
    phyQuadTreeNode* node = WalkQuadTree(x, z, &list, startNode != nullptr ? *startNode : nullptr);
    if (startNode != nullptr && node != nullptr)
        *startNode = node;
    // The vertical test segment spans the root box, whose margin from BuildFromGeometry gives even
    // a flat mesh a segment of length 0.2 to cross.
    const maVector3D top(x, root->box.max.y, z), bottom(x, root->box.min.y, z);
    bool found = false;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        maVector3D v[3], hit;
        GetTriangleVertices(list.indices[i], v);
        if (!maSegment_IntersectTriangle(&hit, nullptr, bottom, top, v[0], v[1], v[2]))
            continue;
        if (!found || hit.y > *height)
        {
            *height = hit.y;
            if (triangle != nullptr)
                *triangle = static_cast<int32_t>(list.indices[i]);
        }
        found = true;
    }
    return found;
}

bool phyCollisionMesh::IntersectLine(const maVector3D& start, const maVector3D& end, maVector3D* hit,
                                     phyQuadTreeNode** startNode, maVector3D* normal) const
{
    if (root == nullptr)
        return false;
    // Clipping to the root box lets a segment that reaches past the mesh still fit inside a node.
    // A segment wholly outside gives an inverted box that meets no region: with the root at x 0 to
    // 10 and the segment at x 12 to 15, min.x is 12 and max.x is 10.
    maAlignedBox query;
    query.min = maVector3D(std::max(std::min(start.x, end.x), root->box.min.x),
                           std::max(std::min(start.y, end.y), root->box.min.y),
                           std::max(std::min(start.z, end.z), root->box.min.z));
    query.max = maVector3D(std::min(std::max(start.x, end.x), root->box.max.x),
                           std::min(std::max(start.y, end.y), root->box.max.y),
                           std::min(std::max(start.z, end.z), root->box.max.z));
    phyQuadTreeNode* first = StartFor(root, startNode != nullptr ? *startNode : nullptr, query.min, query.max);
    if (startNode != nullptr)
        *startNode = first;
    bool found = false;
    float best = 0.0f;
    maVector3D bestVertices[3] = {maVector3D(0, 0, 0), maVector3D(0, 0, 0), maVector3D(0, 0, 0)};
    WalkQuadrants(
        first, [&](const maAlignedBox& region) { return BoxesOverlap(query, region); },
        [&](const phyQuadTreeNode* node) {
            for (uint32_t index : node->triangles)
            {
                maVector3D v[3], point;
                GetTriangleVertices(index, v);
                if (!maSegment_IntersectTriangle(&point, nullptr, start, end, v[0], v[1], v[2]))
                    continue;
                maVector3D d;
                maVector3D::Subtract(&d, point, start);
                // Squared distances order the hits as distances do, without a square root. The
                // strict comparison below makes a triangle seen twice harmless.
                const float distanceSquared = maVector3D::LengthSquared(d);
                if (!found || distanceSquared < best)
                {
                    found = true;
                    best = distanceSquared;
                    *hit = point;
                    std::copy(v, v + 3, bestVertices);
                }
            }
        });
    if (found && normal != nullptr)
    {
        maVector3D e1, e2, n;
        maVector3D::Subtract(&e1, bestVertices[1], bestVertices[0]);
        maVector3D::Subtract(&e2, bestVertices[2], bestVertices[0]);
        maVector3D::Cross(&n, e1, e2);
        const float lengthSquared = maVector3D::LengthSquared(n);
        // n is as long as twice the triangle's area, so a small triangle gets a zero normal
        // although its hit counts: legs of 0.1 at a right angle give length 0.01 and square
        // 0.0001, below the limit.
        if (std::abs(lengthSquared) <= 0.001f)
            *normal = maVector3D(0.0f, 0.0f, 0.0f);
        else
            maVector3D::Scale(normal, 1.0f / std::sqrt(lengthSquared), n);
    }
    return found;
}

// ---------------------------------------------------------------------------
// Building

void phyCollisionMesh::LinkParents()
{
    if (root != nullptr)
        LinkNode(root, nullptr);
}

void phyCollisionMesh::BuildFromGeometry(const float* positions, uint32_t positionCount, const uint16_t* indexTriples,
                                         uint32_t triangleCount, int32_t resolution, float horizontalScale)
{
    vertices.resize(positionCount);
    triangles.resize(triangleCount);
    auto computeBounds = [&]() {
        bounds = maAlignedBox_Empty;
        for (const phyMeshVertex& v : vertices)
            maBoundingBox_AddPoint(&bounds, Vertex(v));
    };
    for (uint32_t i = 0; i < positionCount; ++i)
        vertices[i] = {positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]};
    computeBounds();
    // A scale of 0 means no scaling. Otherwise x and z stretch about the centre of the bounds
    // while y stays: with x from 0 to 10 and scale 2, the ends go to -5 and 15, so the bounds must
    // be computed again.
    if (horizontalScale != 0.0f && positionCount > 0)
    {
        const float cx = (bounds.min.x + bounds.max.x) * 0.5f, cz = (bounds.min.z + bounds.max.z) * 0.5f;
        for (phyMeshVertex& v : vertices)
        {
            v.x = cx + (v.x - cx) * horizontalScale;
            v.z = cz + (v.z - cz) * horizontalScale;
        }
        computeBounds();
    }
    maVector3D extent(0.0f, 0.0f, 0.0f);
    for (const phyMeshVertex& v : vertices)
    {
        extent.x = std::max(extent.x, v.x - bounds.min.x);
        extent.y = std::max(extent.y, v.y - bounds.min.y);
        extent.z = std::max(extent.z, v.z - bounds.min.z);
    }
    // The resolution is taken as a number of points, so there is one step fewer: 5 points over an
    // extent of 8 give steps of 2. An extent of 0 counts as 1, which keeps the step above zero.
    const float perStep = resolution > 1 ? 1.0f / static_cast<float>(resolution - 1) : 1.0f;
    gridStep = maVector3D((extent.x == 0.0f ? 1.0f : extent.x) * perStep, (extent.y == 0.0f ? 1.0f : extent.y) * perStep,
                          (extent.z == 0.0f ? 1.0f : extent.z) * perStep);
    uint32_t kept = 0;
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        phyMeshTriangle tri = {{indexTriples[t * 3], indexTriples[t * 3 + 1], indexTriples[t * 3 + 2]}};
        bool degenerate = false;
        // The range check must finish before the corners are compared, because the comparison
        // reads the vertices through these indices.
        for (int i = 0; i < 3 && !degenerate; ++i)
        {
            if (tri.index[i] >= positionCount)
            {
                degenerate = true;  // an index past the positions makes no triangle
                break;
            }
        }
        for (int i = 0; i < 3 && !degenerate; ++i)
            for (int j = i + 1; j < 3 && !degenerate; ++j)
                degenerate = maVector3D::IsEqual(Vertex(vertices[tri.index[i]]), Vertex(vertices[tri.index[j]]),
                                                 maEpsilon23);
        // Kept triples close up the array, so triangle numbers can differ from the input: if
        // triple 1 of 0 to 2 is dropped, input triple 2 becomes triangle 1.
        if (!degenerate)
            triangles[kept++] = tri;
    }
    triangles.resize(kept);
    if (positionCount > 0)
    {
        bounds.min = maVector3D(bounds.min.x - 0.1f, bounds.min.y - 0.1f, bounds.min.z - 0.1f);
        bounds.max = maVector3D(bounds.max.x + 0.1f, bounds.max.y + 0.1f, bounds.max.z + 0.1f);
    }
}

// Splits a box that touches more than LeafTriangles triangles, down to MaxDepth, where a leaf
// takes as many as there are. A triangle across a dividing line goes into each quadrant it
// touches. The tests run over the whole triangle array, not the parent's share, so build time
// grows with nodes times triangles.
void phyCollisionMesh::BuildNode(phyQuadTreeNode* node)
{
    const int32_t count = CountTrianglesInBox(node->box, LeafTriangles);
    if (count > LeafTriangles && node->depth < MaxDepth)
    {
        for (int i = 0; i < 4; ++i)
        {
            const maAlignedBox quadrant = phyQuadrantBox(node->box, i);
            if (CountTrianglesInBox(quadrant, 0) == 0)
                continue;
            phyQuadTreeNode* child = new phyQuadTreeNode;
            child->box = quadrant;
            child->depth = node->depth + 1;
            child->parent = node;
            node->children[i] = child;
            BuildNode(child);
        }
        return;
    }
    if (count > 0)
        for (uint32_t t = 0; t < triangles.size(); ++t)
            if (TriangleOverlapsBox(t, node->box))
                node->triangles.push_back(t);
}

// Needs the bounds and triangles from BuildFromGeometry. Even a mesh without triangles gets a
// root, so the null checks in the queries concern a mesh that has no tree.
void phyCollisionMesh::BuildQuadTree()
{
    delete root;
    root = new phyQuadTreeNode;
    root->box = bounds;
    BuildNode(root);
    PrintStats();
    LinkParents();
}

size_t phyCollisionMesh::GetMemoryUsage() const
{
    size_t bytes = vertices.capacity() * sizeof(phyMeshVertex) + triangles.capacity() * sizeof(phyMeshTriangle);
    if (root != nullptr)
        bytes += NodeMemory(root);
    return bytes;
}

void phyCollisionMesh::PrintStats() const
{
    int32_t count = 0, depth = -1, largest = 0;
    if (root != nullptr)
        StatsNode(root, &count, &depth, &largest);
    crLog_Info("==================================================\n");
    crLog_Info("Nodes Count: %d\n", count);
    crLog_Info("Depth: %d\n", depth);
    crLog_Info("Max Poly in Node: %d\n", largest);
    crLog_Info("==================================================\n");
}
