/*
 * Turns a height grid into tiles, each with its own vertices, two triangles per cell and a binary
 * tree of bounding spheres, and answers shape, height and segment queries against them. A query
 * turns its box into a tile range through GetTileRange and walks that range, and GetTile picks the
 * resident hi-res tile over the base tile. UpdateHiRes rewrites the hi-res views that the const
 * queries read, so the two must not overlap in time. The tile counts, origin and tile size serve
 * both sets of tiles and have to be set before EnableHiRes.
 */
#include "SL_TerrainCollision.h"

#include "PHY_Shape.h"
#include "SL_CollisionArrayLoader.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cmath>

namespace
{
// Lays out a tile's sphere tree in its node array: inner nodes take indices from 0 in the order
// they are entered, leaves sit behind them at first leaf + cell. With 4 cells the first leaf is 3,
// the root is 0, its children are 1 and 2, and the leaves are 3 to 6. The triangles' spheres must
// be filled in beforehand, because the node spheres are derived from them.
struct Builder
{
    slTerrainCollisionTile* tile;
    int32_t cells;      // cells per side in x of this tile
    int32_t cellsZ;     // cells in z
    // Next free inner index. A tile of n cells has n - 1 inner nodes, so this ends at the first
    // leaf's index and doesn't run into the leaves.
    uint16_t nextInternal = 0;

    // Box around a bounding sphere.
    static void AddSphere(maAlignedBox* box, const float centre[3], float radiusSquared)
    {
        // The tree stores squared radii, so the root is taken here to get a real extent. Two
        // opposite corners are enough to make the box hold the sphere.
        const float r = std::sqrt(radiusSquared);
        maBoundingBox_AddPoint(box, maVector3D(centre[0] - r, centre[1] - r, centre[2] - r));
        maBoundingBox_AddPoint(box, maVector3D(centre[0] + r, centre[1] + r, centre[2] + r));
    }

    // Box around the spheres of the triangles of cells [lo, hi) (row-major over the tile's
    // cells), so that a node's sphere holds every sphere below it.
    maAlignedBox CellRangeBounds(int32_t lo, int32_t hi) const
    {
        maAlignedBox box = maAlignedBox_Empty;
        const slTerrainCollisionTriangle* tris = tile->GetTriangles();
        // Cell c owns triangles 2c and 2c + 1, the numbering that BuildFromHeights writes and the
        // leaves link to.
        for (int32_t cell = lo; cell < hi; ++cell)
            for (int t = 0; t < 2; ++t)
                AddSphere(&box, tris[cell * 2 + t].centre, tris[cell * 2 + t].radiusSquared);
        return box;
    }

    static void SetSphere(float centre[3], float* radiusSquared, const maAlignedBox& box)
    {
        // The sphere sits at the box's middle and reaches its corners. For a box of 2 x 2 x 2 the
        // squared half diagonal is 3, stored as about 3.0003.
        centre[0] = (box.min.x + box.max.x) * 0.5f;
        centre[1] = (box.min.y + box.max.y) * 0.5f;
        centre[2] = (box.min.z + box.max.z) * 0.5f;
        const float dx = box.max.x - centre[0], dy = box.max.y - centre[1], dz = box.max.z - centre[2];
        // A little over the half diagonal, so rounding never leaves a corner outside.
        *radiusSquared = (dx * dx + dy * dy + dz * dz) * 1.0001f + 1e-6f;
    }

    // Builds the subtree over cells [lo, hi) and returns its node index.
    uint16_t Build(int32_t lo, int32_t hi)
    {
        slTerrainCollisionNode* nodes = tile->GetNodes();
        // A leaf holds one cell and links to triangles, not nodes: cell 5 links to triangles 10
        // and 11. Its index is fixed by the cell, so it takes nothing from nextInternal.
        if (hi - lo == 1)
        {
            const uint16_t index = uint16_t(tile->GetFirstLeaf() + lo);
            slTerrainCollisionNode& leaf = nodes[index];
            leaf.children[0] = uint16_t(lo * 2);
            leaf.children[1] = uint16_t(lo * 2 + 1);
            SetSphere(leaf.centre, &leaf.radiusSquared, CellRangeBounds(lo, hi));
            return index;
        }
        // Taken before the recursion, so the root gets 0 and a parent's index is lower than those
        // of its children. The check on loaded tiles refuses an inner link that points back, so
        // numbering the children first would make saved tiles unreadable.
        const uint16_t index = nextInternal++;
        // An odd range gives the extra cell to the right half: [0, 5) splits into [0, 2) and [2,
        // 5). Two or more cells leave both halves non-empty, which ends the recursion.
        const int32_t mid = lo + (hi - lo) / 2;
        const uint16_t left = Build(lo, mid);
        const uint16_t right = Build(mid, hi);
        slTerrainCollisionNode& node = nodes[index];
        node.children[0] = left;
        node.children[1] = right;
        // Boxes the finished child spheres instead of the triangles below them. That costs some
        // slack at each level but needs no second walk over the cells, and it keeps a child's
        // sphere inside its parent's.
        maAlignedBox box = maAlignedBox_Empty;
        AddSphere(&box, nodes[left].centre, nodes[left].radiusSquared);
        AddSphere(&box, nodes[right].centre, nodes[right].radiusSquared);
        SetSphere(node.centre, &node.radiusSquared, box);
        return index;
    }
};

// Centres the sphere on the mean of the corners and takes the farthest corner as its radius. That
// isn't the smallest sphere, but it holds the triangle. The vertices must be filled in before the
// call.
void TriangleSphere(slTerrainCollisionTriangle* tri, const slTerrainCollisionVertex* verts)
{
    float c[3] = {0.0f, 0.0f, 0.0f};
    for (uint16_t v : tri->vertices)
    {
        c[0] += verts[v].x / 3.0f;
        c[1] += verts[v].y / 3.0f;
        c[2] += verts[v].z / 3.0f;
    }
    float r = 0.0f;
    for (uint16_t v : tri->vertices)
    {
        const float dx = verts[v].x - c[0], dy = verts[v].y - c[1], dz = verts[v].z - c[2];
        r = std::max(r, dx * dx + dy * dy + dz * dz);
    }
    std::copy(c, c + 3, tri->centre);
    tri->radiusSquared = r * 1.0001f + 1e-6f;
}
}  // namespace

bool slTerrainCollision::BuildFromHeights(const float* heights, int32_t cellsX, int32_t cellsZ, float originX,
                                          float originZ, float cellSize, int32_t cellsPerTile)
{
    // The negated comparison on cellSize also refuses NaN. The cap on cellsPerTile protects the
    // 16-bit casts below: 128 x 128 cells give 32767 nodes, 32768 triangles and 16641 vertices,
    // which all fit.
    if (heights == nullptr || cellsX <= 0 || cellsZ <= 0 || !(cellSize > 0.0f) || cellsPerTile <= 0 ||
        cellsPerTile > MaxCellsPerTile)
    {
        crLog_Error("slTerrainCollision::BuildFromHeights - bad grid (%d x %d cells, cell size %f, %d per tile)\n",
                    cellsX, cellsZ, static_cast<double>(cellSize), cellsPerTile);
        return false;
    }
    // Rounds up, so leftover cells get a narrower last tile: 10 cells at 4 per tile make 3 tiles
    // of 4, 4 and 2 cells.
    m_tilesX = (cellsX + cellsPerTile - 1) / cellsPerTile;
    m_tilesZ = (cellsZ + cellsPerTile - 1) / cellsPerTile;
    m_originX = originX;
    m_originZ = originZ;
    // The full size even when the last tile is narrower, because the tile lookup divides by one
    // size for the whole grid.
    m_tileSize = cellSize * static_cast<float>(cellsPerTile);
    m_maxHeight = -maFloatMax;
    m_tiles = std::vector<slTerrainCollisionTile>(size_t(m_tilesX) * size_t(m_tilesZ));
    const int32_t stride = cellsX + 1;
    for (int32_t tz = 0; tz < m_tilesZ; ++tz)
        for (int32_t tx = 0; tx < m_tilesX; ++tx)
        {
            const int32_t c0 = tx * cellsPerTile, r0 = tz * cellsPerTile;
            const int32_t nx = std::min(cellsPerTile, cellsX - c0), nz = std::min(cellsPerTile, cellsZ - r0);
            const int32_t leaves = nx * nz;
            const int32_t vertexCount = (nx + 1) * (nz + 1);
            slTerrainCollisionTile& tile = m_tiles[size_t(tz) * m_tilesX + tx];
            // The bounds are gathered in a pass of their own because Initialise takes them
            // together with the counts, before there are vertices to fill.
            maAlignedBox bounds = maAlignedBox_Empty;
            for (int32_t j = 0; j <= nz; ++j)
                for (int32_t i = 0; i <= nx; ++i)
                    maBoundingBox_AddPoint(&bounds, maVector3D(originX + (c0 + i) * cellSize,
                                                               heights[(r0 + j) * stride + c0 + i],
                                                               originZ + (r0 + j) * cellSize));
            // A binary tree over n leaves has n - 1 inner nodes, 2n - 1 in all.
            const int32_t nodeCount = leaves > 1 ? 2 * leaves - 1 : 1;
            if (!tile.Initialise(uint16_t(nodeCount), uint16_t(leaves * 2), uint16_t(vertexCount), bounds))
                return false;
            tile.SetFirstLeaf(uint16_t(leaves > 1 ? leaves - 1 : 1));
            slTerrainCollisionVertex* verts = tile.GetVertices();
            // Neighbouring tiles each keep a copy of the samples on their common border: column nx
            // here is column 0 of the next tile.
            for (int32_t j = 0; j <= nz; ++j)
                for (int32_t i = 0; i <= nx; ++i)
                    verts[j * (nx + 1) + i] = {originX + (c0 + i) * cellSize, heights[(r0 + j) * stride + c0 + i],
                                               originZ + (r0 + j) * cellSize};
            slTerrainCollisionTriangle* tris = tile.GetTriangles();
            for (int32_t j = 0; j < nz; ++j)
                for (int32_t i = 0; i < nx; ++i)
                {
                    // Corners a and b lie on row j, c and d on row j + 1. Both triangles are wound
                    // so that (v1 - v0) x (v2 - v0) points up on flat ground, and they share the
                    // edge b to c. In a tile 4 cells wide, the cell at i = 1, j = 2 has a = 11, b
                    // = 12, c = 16 and d = 17.
                    const uint16_t a = uint16_t(j * (nx + 1) + i), b = uint16_t(a + 1);
                    const uint16_t c = uint16_t(a + nx + 1), d = uint16_t(c + 1);
                    const int32_t cell = j * nx + i;
                    tris[cell * 2] = {{0, 0, 0}, 0.0f, {a, c, b}, 0};
                    tris[cell * 2 + 1] = {{0, 0, 0}, 0.0f, {b, c, d}, 0};
                    TriangleSphere(&tris[cell * 2], verts);
                    TriangleSphere(&tris[cell * 2 + 1], verts);
                }
            // A single leaf is node 0 itself (first leaf 1 keeps it a leaf).
            Builder builder{&tile, nx, nz};
            // Build would put this leaf at first leaf + 0 = 1, past the end of a one-node array,
            // so the node is written by hand.
            if (leaves == 1)
            {
                slTerrainCollisionNode& leaf = tile.GetNodes()[0];
                leaf.children[0] = 0;
                leaf.children[1] = 1;
                Builder::SetSphere(leaf.centre, &leaf.radiusSquared, builder.CellRangeBounds(0, 1));
            }
            else
                builder.Build(0, leaves);
            m_maxHeight = std::max(m_maxHeight, bounds.max.y);
        }
    return true;
}

maVector3D slTerrainCollision::GetTriangleNormal(int32_t column, int32_t row, int32_t triangle) const
{
    // The answer for a missing tile and for the -1 that CollideShape passes on when no triangle
    // was named, and the fallback when the cross product has no usable length.
    const maVector3D up(0.0f, 1.0f, 0.0f);
    const slTerrainCollisionTile* tile = GetTile(column, row);
    if (tile == nullptr || triangle < 0 || uint32_t(triangle) >= tile->GetTriangleCount())
        return up;
    maVector3D v[3], e1, e2, n, normal;
    tile->GetTriangleVertices(uint32_t(triangle), v);
    maVector3D::Subtract(&e1, v[1], v[0]);
    maVector3D::Subtract(&e2, v[2], v[0]);
    maVector3D::Cross(&n, e1, e2);
    // Only y is folded upwards: x and z keep the winding's sign.
    n.y = std::fabs(n.y);
    maVector3D::SafeNormalised(&normal, n, up);
    return normal;
}

slTerrainCollision::~slTerrainCollision()
{
    // The views refer to tiles held in the streamer's buffers, so they go before the streamer
    // does.
    m_hiResTiles.clear();
    slCollisionArrayLoader::Destroy(m_hiRes);
}

const slTerrainCollisionTile* slTerrainCollision::GetHiResTile(int32_t column, int32_t row) const
{
    // The view array is empty until EnableHiRes succeeds and then has one view per base tile, so
    // the grid's bounds serve as its bounds too.
    if (m_hiResTiles.empty() || column < 0 || row < 0 || column >= m_tilesX || row >= m_tilesZ)
        return nullptr;
    const slTerrainCollisionTile& tile = m_hiResTiles[size_t(row) * m_tilesX + column];
    // A view without nodes offers nothing to query, and GetTile then falls back to the base tile.
    return tile.GetNodeCount() > 0 ? &tile : nullptr;
}

const slTerrainCollisionTile* slTerrainCollision::GetBaseTile(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || column >= m_tilesX || row >= m_tilesZ)
        return nullptr;
    const slTerrainCollisionTile& tile = m_tiles[size_t(row) * m_tilesX + column];
    // A hole keeps its slot in the row-major array and is known by its zero node count.
    return tile.GetNodeCount() > 0 ? &tile : nullptr;
}

const slTerrainCollisionTile* slTerrainCollision::GetTile(int32_t column, int32_t row) const
{
    const slTerrainCollisionTile* fine = GetHiResTile(column, row);
    return fine != nullptr ? fine : GetBaseTile(column, row);
}

const slTerrainCollisionTile* slTerrainCollision::GetTile(int32_t column, int32_t row,
                                                         slTerrainCollisionCache* cache) const
{
    if (column < 0 || row < 0 || column >= m_tilesX || row >= m_tilesZ)
        return nullptr;
    const slTerrainCollisionTile* tile = GetTile(column, row);
    // A triangle index means nothing on the other kind of tile: the cache forgets it.
    const uint8_t onBase = GetHiResTile(column, row) == nullptr ? 1 : 0;
    // Only the triangle is reset. Column and row stay, so GetHeight can still search the cached
    // tile as a whole.
    if (cache != nullptr && cache->onBaseTile != onBase)
    {
        cache->onBaseTile = onBase;
        cache->triangle = -1;
    }
    return tile;
}

bool slTerrainCollision::EnableHiRes(const char* directory, uint32_t blockSize, uint32_t slotCount,
                                     slTerrainFileIO* io)
{
    // The earlier streamer goes first, so arguments refused below leave hi-res off and the queries
    // on the base tiles.
    slCollisionArrayLoader::Destroy(m_hiRes);
    m_hiRes = nullptr;
    m_hiResTiles.clear();
    if (m_tilesX <= 0 || m_tilesZ <= 0 || slotCount == 0 || blockSize == 0)
        return false;
    m_hiRes = slCollisionArrayLoader::Create(uint32_t(m_tilesX), uint32_t(m_tilesZ), directory, blockSize, slotCount);
    m_hiRes->SetFileIO(io);
    m_hiResTiles = std::vector<slTerrainCollisionTile>(size_t(m_tilesX) * size_t(m_tilesZ));
    return true;
}

void slTerrainCollision::UpdateHiRes(const maVector3D& first, int32_t firstRadius, const maVector3D& second,
                                     int32_t secondRadius)
{
    if (m_hiRes == nullptr)
        return;
    struct Area
    {
        int32_t minX, minZ, maxX, maxZ;  // chunks
        bool valid;
    };
    // Gives the chunks that cover the tiles within radius of the point, clamped to the grid. With
    // a tile size of 50 and origin 0, x = 260 lies in tile 5; radius 2 covers tiles 3 to 7, which
    // are chunks 1 to 3.
    const auto area = [&](const maVector3D& point, int32_t radius) {
        const float fx = std::floor((point.x - m_originX) / m_tileSize), fz = std::floor((point.z - m_originZ) / m_tileSize);
        Area a{0, 0, -1, -1, false};
        radius = std::max(radius, 0);
        // Tested in float before the casts below, because a non-finite or far-off value has no
        // int32_t counterpart.
        if (!std::isfinite(fx) || !std::isfinite(fz) || fx + float(radius) < 0.0f || fz + float(radius) < 0.0f ||
            fx - float(radius) >= float(m_tilesX) || fz - float(radius) >= float(m_tilesZ))
            return a;
        const int32_t x = int32_t(fx), z = int32_t(fz);
        a.minX = std::max(x - radius, 0) >> 1;
        a.minZ = std::max(z - radius, 0) >> 1;
        a.maxX = std::min(x + radius, m_tilesX - 1) >> 1;
        a.maxZ = std::min(z + radius, m_tilesZ - 1) >> 1;
        a.valid = true;
        return a;
    };
    const Area primary = area(first, firstRadius), secondary = area(second, secondRadius);
    // Names a chunk to the streamer by its lower, even tile: chunk 3 becomes tile 6.
    const auto each = [](const Area& a, auto&& visit) {
        if (a.valid)
            for (int32_t z = a.minZ; z <= a.maxZ; ++z)
                for (int32_t x = a.minX; x <= a.maxX; ++x)
                    visit(x * 2, z * 2);
    };
    // The order matters. Old priorities are dropped, then the secondary area is marked before the
    // primary, so chunks in both end at 2. The requests follow once the priorities stand, the
    // primary area first.
    m_hiRes->ResetPriorities();
    each(secondary, [&](int32_t c, int32_t r) { m_hiRes->SetPriority(c, r, 1); });
    each(primary, [&](int32_t c, int32_t r) { m_hiRes->SetPriority(c, r, 2); });
    each(primary, [&](int32_t c, int32_t r) { m_hiRes->Request(c, r, 2); });
    each(secondary, [&](int32_t c, int32_t r) { m_hiRes->Request(c, r, 1); });
    m_hiRes->CompleteReads();
    for (int32_t row = 0; row < m_tilesZ; ++row)
        for (int32_t column = 0; column < m_tilesX; ++column)
        {
            const slTerrainCollisionTileRecord* record = m_hiRes->GetTile(column, row);
            slTerrainCollisionTile& view = m_hiResTiles[size_t(row) * m_tilesX + column];
            // A slot's buffer may hold another chunk at the same address: attach afresh each time.
            view.Attach(record);
            // Raised here and not lowered when a chunk leaves. A top that is too high costs
            // IntersectSegment some early outs but loses no hit.
            if (view.GetNodeCount() > 0)
                m_hiResMaxHeight = std::max(m_hiResMaxHeight, view.GetBounds().max.y);
        }
}

bool slTerrainCollision::GetTileRange(maAlignedBox* box, slTerrainTileRange* range) const
{
    constexpr float grow = 0.1f;
    // The margin makes a point on a tile border reach both neighbours: with tile size 10 and
    // origin 0, x = 10 becomes 9.9 to 10.1 and covers tiles 0 and 1. GetHeight relies on it, as
    // its box starts without any width.
    box->min = maVector3D(box->min.x - grow, box->min.y - grow, box->min.z - grow);
    box->max = maVector3D(box->max.x + grow, box->max.y + grow, box->max.z + grow);
    if (m_tilesX <= 0 || m_tilesZ <= 0)
        return false;
    // The origin is minus the whole-tile offsets times the tile size (0 for grids made here).
    // Non-finite or huge coordinates name no tile.
    bool finite = true;
    auto index = [&](float v, float origin) {
        const float q = std::floor((v - origin) / m_tileSize);
        // Negated so that NaN fails too; below 1e9 the cast can't overflow. The 0 returned is a
        // placeholder, since the flag makes the whole call fail.
        if (!(std::fabs(q) < 1e9f))
        {
            finite = false;
            return 0;
        }
        return static_cast<int32_t>(q);
    };
    const slTerrainTileRange r = {index(box->min.x, m_originX), index(box->min.z, m_originZ),
                                  index(box->max.x, m_originX), index(box->max.z, m_originZ)};
    if (!finite)
        return false;
    *range = r;
    // Tested before the clamp, which would otherwise pull an outside box onto the edge tiles.
    if (r.maxColumn < 0 || r.maxRow < 0 || r.minColumn >= m_tilesX || r.minRow >= m_tilesZ)
        return false;
    range->minColumn = std::clamp(r.minColumn, 0, m_tilesX - 1);
    range->maxColumn = std::clamp(r.maxColumn, 0, m_tilesX - 1);
    range->minRow = std::clamp(r.minRow, 0, m_tilesZ - 1);
    range->maxRow = std::clamp(r.maxRow, 0, m_tilesZ - 1);
    return true;
}

bool slTerrainCollision::CollideShape(phyShape* shape, bool allHits, float* depth, maVector3D* normal,
                                      int32_t* tileColumn, int32_t* tileRow, int32_t* triangle) const
{
    if (shape == nullptr)
        return false;
    maVector3D min, max;
    shape->GetWorldBounds(&min, &max);
    if (min.y > m_maxHeight)
        return false;
    maAlignedBox box = {min, max};
    slTerrainTileRange range;
    if (!GetTileRange(&box, &range))
        return false;
    for (int32_t column = range.minColumn; column <= range.maxColumn; ++column)
        for (int32_t row = range.minRow; row <= range.maxRow; ++row)
        {
            const slTerrainCollisionTile* tile = GetTile(column, row);
            if (tile == nullptr || !(tile->GetBounds().max.y > min.y))
                continue;
            int32_t hitTriangle = -1;
            // The walk goes by column, then row, so when several tiles touch the shape the answer
            // comes from the first in that order, not from the deepest contact.
            if (!shape->CollideWithTerrain(tile, maMatrix4x4_Identity, allHits, depth, &hitTriangle))
                continue;
            if (normal != nullptr)
                *normal = GetTriangleNormal(column, row, hitTriangle);
            if (tileColumn != nullptr)
                *tileColumn = column;
            if (tileRow != nullptr)
                *tileRow = row;
            if (triangle != nullptr)
                *triangle = hitTriangle;
            return true;
        }
    return false;
}

bool slTerrainCollision::GetHeight(float x, float z, float* height, slTerrainCollisionCache* cache) const
{
    if (cache != nullptr && cache->column != -1 && cache->row != -1)
    {
        // This may reset cache->triangle when the tile has changed kind, so it has to run before
        // the triangle is looked at.
        const slTerrainCollisionTile* tile = GetTile(cache->column, cache->row, cache);
        if (tile == nullptr)
            return false;
        // A cached triangle is tried alone. Missing it is the normal case of an object that has
        // moved onto another triangle, and leads to the search below.
        if (cache->triangle < 0 ? tile->GetHeight(x, z, height, &cache->triangle)
                                : tile->GetTriangleHeight(uint32_t(cache->triangle), x, z, height))
            return true;
    }
    // Only x and z pick the tiles, so y = 0 stands for any height.
    maAlignedBox box = {maVector3D(x, 0.0f, z), maVector3D(x, 0.0f, z)};
    slTerrainTileRange range;
    if (GetTileRange(&box, &range))
        for (int32_t column = range.minColumn; column <= range.maxColumn; ++column)
            for (int32_t row = range.minRow; row <= range.maxRow; ++row)
            {
                const slTerrainCollisionTile* tile = GetTile(column, row, cache);
                if (tile != nullptr && tile->GetHeight(x, z, height, cache != nullptr ? &cache->triangle : nullptr))
                {
                    if (cache != nullptr)
                    {
                        cache->column = column;
                        cache->row = row;
                    }
                    return true;
                }
            }
    if (cache != nullptr)
        *cache = slTerrainCollisionCache();
    return false;
}

bool slTerrainCollision::IntersectSegment(const maVector3D& start, const maVector3D& end, maVector3D* hit) const
{
    // Finer ground can rise above the base tiles, so both tops count. With both ends above, the
    // whole segment is above.
    const float top = std::max(m_maxHeight, m_hiResMaxHeight);
    if (start.y > top && end.y > top)
        return false;
    maAlignedBox box;
    maAlignedBox_FromTwoPoints(&box, start, end);
    slTerrainTileRange range;
    if (!GetTileRange(&box, &range))
        return false;
    // The tiles aren't visited in order along the segment, so the walk goes on after a hit and
    // keeps the smallest distanceSquared. The caller's hit stays untouched when nothing is found.
    float best = maFloatMax;
    bool found = false;
    for (int32_t column = range.minColumn; column <= range.maxColumn; ++column)
        for (int32_t row = range.minRow; row <= range.maxRow; ++row)
        {
            const slTerrainCollisionTile* tile = GetTile(column, row);
            maVector3D point;
            float distanceSquared;
            if (tile != nullptr && tile->IntersectSegment(start, end, &point, &distanceSquared, nullptr, nullptr) &&
                distanceSquared < best)
            {
                best = distanceSquared;
                *hit = point;
                found = true;
            }
        }
    return found;
}
