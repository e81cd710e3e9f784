/*
 * Answers height, sphere and segment queries against one terrain tile, stored as a binary tree of
 * bounding spheres over triangles. Initialise gives the tile a block of its own to fill, while
 * Attach points it at a record's arrays; both call Free first, so a tile can be reused. The
 * queries reject by tile bounds, then walk from node 0, dropping subtrees whose sphere misses, and
 * test triangle spheres at the leaves. The same children array holds node indices in internal
 * nodes and triangle indices in leaves, so IsInternal must be asked before reading it.
 */
#include "SL_TerrainCollisionTile.h"

#include "PHY_ShapeTests.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Trees are balanced binary trees over at most 65535 nodes; a deeper walk means a broken tree.
constexpr int kMaxDepth = 64;

// Leaves y out, since a height query is a vertical line through x and z.
float HorizontalDistanceSquared(const float centre[3], float x, float z)
{
    const float dx = centre[0] - x, dz = centre[2] - z;
    return dx * dx + dz * dz;
}

float DistanceSquared(const float centre[3], const maVector3D& p)
{
    const float dx = centre[0] - p.x, dy = centre[1] - p.y, dz = centre[2] - p.z;
    return dx * dx + dy * dy + dz * dz;
}

bool SpheresMeet(const float centre[3], float radiusSquared, const maVector3D& p, float radius)
{
    // The negated comparison rejects zero, negative and NaN radii, so the square root below gets a
    // positive number and an unfilled node matches nothing.
    if (!(radiusSquared > 0.0f))
        return false;
    // The radii must be added before squaring. With radiusSquared 9 and radius 2 the reach is 5,
    // so centres up to 25 apart in squared distance meet, whereas 9 + 4 would allow only 13.
    // Touching counts as meeting.
    const float reach = radius + std::sqrt(radiusSquared);
    return reach * reach >= DistanceSquared(centre, p);
}

// The segment passes within the sphere: nearest point of the segment (parameter clamped).
bool SegmentNearSphere(const float centre[3], float radiusSquared, const maVector3D& start,
                       const maVector3D& direction, float length)
{
    if (!(radiusSquared > 0.0f))
        return false;
    const maVector3D toCentre(centre[0] - start.x, centre[1] - start.y, centre[2] - start.z);
    // The direction must have unit length, so that t is a distance along the segment and can be
    // clamped against length. With length 10 and a centre 12 along and 3 aside, t becomes 10 and
    // the squared distance is 4 + 9 = 13. A zero direction gives t = 0 and tests the start point
    // alone.
    float t = maVector3D::Dot(toCentre, direction);
    t = t < 0.0f ? 0.0f : (t > length ? length : t);
    const maVector3D nearest(start.x + direction.x * t, start.y + direction.y * t, start.z + direction.z * t);
    return DistanceSquared(centre, nearest) <= radiusSquared;
}
}  // namespace

bool slTerrainCollisionTile::Initialise(uint16_t nodeCount, uint16_t triangleCount, uint16_t vertexCount,
                                        const maAlignedBox& bounds)
{
    Free();
    const size_t nodeBytes = size_t(nodeCount) * sizeof(slTerrainCollisionNode);
    const size_t bytes =
        nodeBytes + size_t(triangleCount) * sizeof(slTerrainCollisionTriangle) + size_t(vertexCount) * sizeof(slTerrainCollisionVertex);
    // One allocation holds nodes, triangles and vertices in that order. At least one byte is
    // requested, even with all counts zero. If it fails, the tile stays empty after the Free
    // above.
    m_block = new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1];
    if (m_block == nullptr)
        return false;
    // Only the nodes are cleared, and a zero radius keeps queries out of them until they are
    // filled. Triangles and vertices hold indeterminate data until the caller writes them.
    std::memset(m_block, 0, nodeBytes);
    m_nodeCount = nodeCount;
    m_triangleCount = triangleCount;
    m_vertexCount = vertexCount;
    m_firstLeaf = 0;
    m_bounds = bounds;
    m_nodes = reinterpret_cast<slTerrainCollisionNode*>(m_block);
    m_triangles = reinterpret_cast<slTerrainCollisionTriangle*>(m_block + nodeBytes);
    m_vertices = reinterpret_cast<slTerrainCollisionVertex*>(m_block + nodeBytes +
                                                             size_t(triangleCount) * sizeof(slTerrainCollisionTriangle));
    return true;
}

void slTerrainCollisionTile::Attach(const slTerrainCollisionTileRecord* record)
{
    Free();
    // A null or nodeless record leaves the tile empty, and every query then returns false.
    if (record == nullptr || record->nodeCount == 0)
        return;
    m_nodeCount = record->nodeCount;
    m_triangleCount = record->triangleCount;
    m_vertexCount = record->vertexCount;
    m_firstLeaf = record->firstLeafNode;
    m_bounds.min = maVector3D(record->boxMin[0], record->boxMin[1], record->boxMin[2]);
    m_bounds.max = maVector3D(record->boxMax[0], record->boxMax[1], record->boxMax[2]);
    // The queries only read: the arrays stay the record's.
    m_nodes = const_cast<slTerrainCollisionNode*>(record->nodes.Get());
    // m_block stays null here, so Free never deletes these arrays; the record must outlive its use
    // by the tile.
    m_triangles = const_cast<slTerrainCollisionTriangle*>(record->triangles.Get());
    m_vertices = const_cast<slTerrainCollisionVertex*>(record->vertices.Get());
}

// Serves both kinds of storage, because deleting a null m_block does nothing. The bounds keep
// their old values, which is harmless as queries check m_nodeCount before reading them.
void slTerrainCollisionTile::Free()
{
    delete[] m_block;
    m_block = nullptr;
    m_nodes = nullptr;
    m_triangles = nullptr;
    m_vertices = nullptr;
    m_nodeCount = m_triangleCount = m_vertexCount = m_firstLeaf = 0;
}

maVector3D slTerrainCollisionTile::VertexAt(uint16_t index) const
{
    // A missing or out-of-range vertex reads as the origin, which keeps the lookup inside the
    // array.
    if (index == NoVertex || index >= m_vertexCount)
        return maVector3D(0.0f, 0.0f, 0.0f);
    const slTerrainCollisionVertex& v = m_vertices[index];
    return maVector3D(v.x, v.y, v.z);
}

void slTerrainCollisionTile::GetTriangleVertices(uint32_t triangle, maVector3D out[3]) const
{
    if (triangle >= m_triangleCount)
    {
        out[0] = out[1] = out[2] = maVector3D(0.0f, 0.0f, 0.0f);
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = VertexAt(m_triangles[triangle].vertices[i]);
}

// ---------------------------------------------------------------------------
// Height

bool slTerrainCollisionTile::HeightAtNode(uint32_t index, float x, float z, float* height, int32_t* triangle,
                                          int depth) const
{
    if (index >= m_nodeCount || depth > kMaxDepth)
        return false;
    const slTerrainCollisionNode& node = m_nodes[index];
    // Negated so that NaN coordinates fail as well.
    if (!(node.radiusSquared > 0.0f) || !(HorizontalDistanceSquared(node.centre, x, z) < node.radiusSquared))
        return false;
    if (IsInternal(index))
    {
        // Node 0 is the root and can't be a child, so 0 marks an empty slot. In a leaf, 0 is a
        // valid triangle, and only an index past m_triangleCount is skipped. The first triangle
        // hit ends the walk, so where surfaces overlap the result follows tree order and not
        // height.
        for (uint16_t child : node.children)
            if (child != 0 && HeightAtNode(child, x, z, height, triangle, depth + 1))
                return true;
        return false;
    }
    for (uint16_t t : node.children)
        if (GetTriangleHeight(t, x, z, height))
        {
            if (triangle != nullptr)
                *triangle = t;
            return true;
        }
    return false;
}

bool slTerrainCollisionTile::GetTriangleHeight(uint32_t t, float x, float z, float* height) const
{
    if (t >= m_triangleCount)
        return false;
    const slTerrainCollisionTriangle& tri = m_triangles[t];
    if (!(tri.radiusSquared > HorizontalDistanceSquared(tri.centre, x, z)))
        return false;
    maVector3D v[3];
    GetTriangleVertices(t, v);
    // Edge functions in x-z; inside when all share a sign (zero counts as either).
    const float e0 = (v[1].x - v[0].x) * (z - v[0].z) - (v[1].z - v[0].z) * (x - v[0].x);
    // Example in x-z: vertices (0,0), (4,0), (0,4) and point (1,1) give e0 = 4, e1 = 8, e2 = 4 and
    // area = 16, the sum of the three. With heights 10, 20 and 30 the result is (80 + 80 + 120) /
    // 16 = 17.5.
    const float e1 = (v[2].x - v[1].x) * (z - v[1].z) - (v[2].z - v[1].z) * (x - v[1].x);
    const float e2 = (v[0].x - v[2].x) * (z - v[2].z) - (v[0].z - v[2].z) * (x - v[2].x);
    const float area = (v[1].x - v[0].x) * (v[2].z - v[0].z) - (v[1].z - v[0].z) * (v[2].x - v[0].x);
    // A triangle seen edge-on from above has no area in x-z; points in line with it make all edge
    // functions zero, pass the sign tests and would divide by zero.
    if (area == 0.0f)
        return false;
    const bool allNonNegative = e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f;
    const bool allNonPositive = e0 <= 0.0f && e1 <= 0.0f && e2 <= 0.0f;
    if (!allNonNegative && !allNonPositive)
        return false;
    // Barycentric weights over x and z: e1 weighs vertex 0, e2 vertex 1, e0 vertex 2.
    *height = (e1 * v[0].y + e2 * v[1].y + e0 * v[2].y) / area;
    // Either winding works, because the area carries the same sign as the edge functions and the
    // weights come out positive.
    return true;
}

bool slTerrainCollisionTile::GetHeight(float x, float z, float* height, int32_t* triangle) const
{
    // Points on the border count as inside. On failure height and triangle are left unwritten.
    if (m_nodeCount == 0 || x < m_bounds.min.x || x > m_bounds.max.x || z < m_bounds.min.z || z > m_bounds.max.z)
        return false;
    return HeightAtNode(0, x, z, height, triangle, 0);
}

// ---------------------------------------------------------------------------
// Sphere query

void slTerrainCollisionTile::CollectAtNode(uint32_t index, const maVector3D& centre, float radius, uint16_t* out,
                                           uint32_t capacity, uint32_t* count, bool* full, int depth) const
{
    // The full flag is shared by the whole recursion, so once set it stops the sibling subtrees
    // too.
    if (*full || index >= m_nodeCount || depth > kMaxDepth)
        return;
    const slTerrainCollisionNode& node = m_nodes[index];
    if (!SpheresMeet(node.centre, node.radiusSquared, centre, radius))
        return;
    if (IsInternal(index))
    {
        for (uint16_t child : node.children)
            if (child != 0)
                CollectAtNode(child, centre, radius, out, capacity, count, full, depth + 1);
        return;
    }
    for (uint16_t t : node.children)
    {
        if (t >= m_triangleCount || !SpheresMeet(m_triangles[t].centre, m_triangles[t].radiusSquared, centre, radius))
            continue;
        // Checked before writing, so a list that is exactly filled isn't yet full. With capacity 8
        // the ninth match sets the flag, and the drop is counted once per query.
        if (*count >= capacity)
        {
            // One more triangle than fits: counted as dropped, and the walk ends.
            phyDrops_Add(phyDrop_TileSphereQuery);
            *full = true;
            return;
        }
        out[(*count)++] = t;
    }
}

// Gathers candidates by bounding sphere, so a listed triangle need not touch the query sphere
// itself. The out array needs room for capacity entries.
bool slTerrainCollisionTile::CollectTrianglesInSphere(const maVector3D& centre, float radius, uint16_t* out,
                                                      uint32_t capacity, uint32_t* count) const
{
    *count = 0;
    if (m_nodeCount == 0 || maAlignedBox_DistanceSquared(m_bounds, centre) > radius * radius)
        return false;
    bool full = false;
    CollectAtNode(0, centre, radius, out, capacity, count, &full, 0);
    // Also true when the list was cut short at capacity.
    return *count > 0;
}

// ---------------------------------------------------------------------------
// Segment query

bool slTerrainCollisionTile::IntersectSegment(const maVector3D& start, const maVector3D& end, maVector3D* hit,
                                              float* distanceSquared, int32_t* triangle, maVector3D* direction) const
{
    float best = maFloatMax;
    bool found = false;
    if (m_nodeCount > 0 && maSegment_IntersectsBox(start, end, m_bounds.min, m_bounds.max))
    {
        maVector3D delta;
        maVector3D::Subtract(&delta, end, start);
        const float length = maVector3D::Length(delta);
        // Stays zero for a segment without length, which avoids dividing by zero.
        maVector3D unit(0.0f, 0.0f, 0.0f);
        if (length > 0.0f)
            maVector3D::Scale(&unit, 1.0f / length, delta);
        // Explicit stack of node indices with their depth.
        struct Entry
        {
            uint16_t node;
            uint16_t depth;
        };
        // Each expanded node pops one entry and pushes at most two, so the stack grows by at most
        // one per level and peaks at 65 entries, well within this size.
        Entry stack[2 * kMaxDepth + 2];
        int top = 0;
        stack[top++] = {0, 0};
        while (top > 0)
        {
            const Entry entry = stack[--top];
            const slTerrainCollisionNode& node = m_nodes[entry.node];
            if (!SegmentNearSphere(node.centre, node.radiusSquared, start, unit, length))
                continue;
            if (IsInternal(entry.node))
            {
                if (entry.depth >= kMaxDepth)
                    continue;
                // Pushed in reverse so that child 0 is popped first. Indices are checked here
                // because the pop reads m_nodes directly.
                for (int c = 1; c >= 0; --c)
                    if (node.children[c] != 0 && node.children[c] < m_nodeCount)
                        stack[top++] = {node.children[c], uint16_t(entry.depth + 1)};
                continue;
            }
            for (uint16_t t : node.children)
            {
                if (t >= m_triangleCount ||
                    !SegmentNearSphere(m_triangles[t].centre, m_triangles[t].radiusSquared, start, unit, length))
                    continue;
                maVector3D v[3], point;
                GetTriangleVertices(t, v);
                if (!maSegment_IntersectTriangle(&point, nullptr, start, end, v[0], v[1], v[2]))
                    continue;
                maVector3D d;
                maVector3D::Subtract(&d, point, start);
                const float ds = maVector3D::LengthSquared(d);
                // Leaves aren't visited in order of distance, so the walk goes on after a hit and
                // keeps the nearest. On a tie the first one found stays.
                if (ds < best)
                {
                    best = ds;
                    found = true;
                    *hit = point;
                    if (triangle != nullptr)
                        *triangle = t;
                    if (direction != nullptr)
                        maVector3D::SafeNormalised(direction, d, unit);
                }
            }
        }
    }
    // On a miss this reports maFloatMax, while hit, triangle and direction are left unwritten.
    if (distanceSquared != nullptr)
        *distanceSquared = best;
    return found;
}
