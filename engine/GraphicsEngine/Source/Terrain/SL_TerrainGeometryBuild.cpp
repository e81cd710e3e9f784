// The terrain tool's tile geometry: meshes of each level from the height grid and their files.
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "SL_TerrainBoundingHierarchy.h"
#include "SL_TerrainGeometry.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <memory>

namespace
{
// Halves the quads per tile side with each level: levels 0, 1, 2 and 3 give 8, 4, 2 and 1, and
// coarser ones stay at 1. Capping the level at 3 also keeps the shift count in range for large
// levels.
uint32_t slTerrainBuild_QuadsPerSide(uint32_t level)
{
    return std::max(8u >> std::min(level, 3u), 1u);
}

// The grid's height at a point in cells, bilinear within a cell.
float slTerrainBuild_GridHeight(const slTerrainHeightGrid& grid, float cx, float cz)
{
    // Clamping lets callers ask for points past the border, as the normals do; they get the border
    // height.
    cx = std::clamp(cx, 0.0f, float(grid.cellsX));
    cz = std::clamp(cz, 0.0f, float(grid.cellsZ));
    // A point on the far border belongs to the last cell, so the reads at i + 1 and j + 1 stay on
    // the grid: with 16 cells, cx = 16 gives i = 15 and fx = 1.
    const int32_t i = std::min(int32_t(cx), grid.cellsX - 1), j = std::min(int32_t(cz), grid.cellsZ - 1);
    const float fx = cx - float(i), fz = cz - float(j);
    const float low = grid.At(i, j) * (1.0f - fx) + grid.At(i + 1, j) * fx;
    const float high = grid.At(i, j + 1) * (1.0f - fx) + grid.At(i + 1, j + 1) * fx;
    return low * (1.0f - fz) + high * fz;
}

// Heights of a tile's mesh vertices at n quads a side.
float slTerrainBuild_VertexHeight(const slTerrainHeightGrid& grid, int32_t cellsPerTile, uint32_t tileX,
                                  uint32_t tileZ, uint32_t n, uint32_t i, uint32_t j)
{
    // Converts a vertex number to grid cells: with 16 cells a tile, tile 2 and n = 4, vertex 1
    // lies at 32 + 16 * 1 / 4 = 36. Vertex n of one tile and vertex 0 of the next give the same
    // point, so neighbours of one level meet without a gap.
    const float cx = float(tileX * uint32_t(cellsPerTile)) + float(cellsPerTile) * float(i) / float(n);
    const float cz = float(tileZ * uint32_t(cellsPerTile)) + float(cellsPerTile) * float(j) / float(n);
    return slTerrainBuild_GridHeight(grid, cx, cz);
}

// The height of the triangulated mesh of n quads a side at (u, v) in [0, 1]: each quad is split
// along its diagonal from (i, j) to (i + 1, j + 1).
float slTerrainBuild_MeshHeight(const slTerrainHeightGrid& grid, int32_t cellsPerTile, uint32_t tileX, uint32_t tileZ,
                                uint32_t n, float u, float v)
{
    const float x = u * float(n), z = v * float(n);
    // At u = 1 the last quad is used with fraction 1, not a quad beyond the tile. With n = 4, u =
    // 0.375 gives x = 1.5, so quad 1 and fraction 0.5.
    const uint32_t i = std::min(uint32_t(x), n - 1), j = std::min(uint32_t(z), n - 1);
    const float fu = x - float(i), fv = z - float(j);
    auto h = [&](uint32_t a, uint32_t b) { return slTerrainBuild_VertexHeight(grid, cellsPerTile, tileX, tileZ, n, a, b); };
    const float a = h(i, j), b = h(i + 1, j), c = h(i + 1, j + 1), d = h(i, j + 1);
    // Picks the triangle (a, b, c) or (a, c, d) and evaluates its plane. This must be the same
    // diagonal that slTerrainGeometry_MakeTileMesh cuts, or morph targets would leave the coarser
    // level's surface.
    if (fu >= fv)
        return a + fu * (b - a) + fv * (c - b);
    return a + fv * (d - a) + fu * (c - d);
}
}  // namespace

namespace
{
void slTerrainBuild_Put(std::vector<uint8_t>* out, std::initializer_list<float> values)
{
    for (float value : values)
    {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&value);
        out->insert(out->end(), b, b + 4);
    }
}

// An upward unit normal from the heights around vertex (i, j) of an n-quad tile.
void slTerrainBuild_Normal(const slTerrainHeightGrid& grid, int32_t cellsPerTile, uint32_t tileX, uint32_t tileZ,
                           uint32_t n, uint32_t i, uint32_t j, float step, float out[3])
{
    // Signed arguments let vertex 0 ask for its neighbour at -1 without wrapping. Such samples are
    // taken from the adjoining tile's cells, so the normals of two tiles agree along their shared
    // edge.
    auto h = [&](int64_t a, int64_t b) {
        const float cx = float(tileX * uint32_t(cellsPerTile)) + float(cellsPerTile) * float(a) / float(n);
        const float cz = float(tileZ * uint32_t(cellsPerTile)) + float(cellsPerTile) * float(b) / float(n);
        return slTerrainBuild_GridHeight(grid, cx, cz);
    };
    // Central differences: step is the distance between vertices in the units of the heights, and
    // the two samples lie two steps apart.
    const float dx = (h(int64_t(i) + 1, j) - h(int64_t(i) - 1, j)) / (2.0f * step);
    const float dz = (h(i, int64_t(j) + 1) - h(i, int64_t(j) - 1)) / (2.0f * step);
    // The length is at least 1, so the divisions below cannot be by zero. A slope of dx = 0.75
    // with dz = 0 gives length 1.25 and the normal (-0.6, 0.8, 0).
    const float length = std::sqrt(dx * dx + 1.0f + dz * dz);
    out[0] = -dx / length, out[1] = 1.0f / length, out[2] = -dz / length;
}
}  // namespace

slTerrainSourceMesh slTerrainGeometry_MakeTileMesh(const slTerrainHeightGrid& grid, int32_t cellsPerTile,
                                                   uint32_t level, uint32_t levels, uint32_t tileX, uint32_t tileZ)
{
    const uint32_t n = slTerrainBuild_QuadsPerSide(level);
    const uint32_t coarser = slTerrainBuild_QuadsPerSide(level + 1);
    // The last level has no coarser one to morph to. Callers must pass the same answer to
    // slTerrainGeometry_BuildTile, because it decides the vertex record size.
    const bool morphs = level + 1 < levels;
    const float tileSize = grid.cellSize * float(cellsPerTile);
    slTerrainSourceMesh mesh;
    // Vertices go row by row with i fastest, so vertex (i, j) has index j * (n + 1) + i; the
    // triangle loop below relies on that order.
    for (uint32_t j = 0; j <= n; ++j)
        for (uint32_t i = 0; i <= n; ++i)
        {
            const float u = float(i) / float(n), v = float(j) / float(n);
            const float y = slTerrainBuild_VertexHeight(grid, cellsPerTile, tileX, tileZ, n, i, j);
            float normal[3];
            slTerrainBuild_Normal(grid, cellsPerTile, tileX, tileZ, n, i, j, tileSize / float(n), normal);
            // x and z are local to the tile's corner, while y is the grid height itself. These six
            // floats take 24 bytes; the morph branch adds 12 + 8 to reach 44, the other adds 36 to
            // reach 60.
            slTerrainBuild_Put(&mesh.vertices, {u * tileSize, y, v * tileSize, normal[0], normal[1], normal[2]});
            if (morphs)
            {
                // Texture coordinates 0: the coarser level's height here, then u and v; 1: layer 0.
                const float target = slTerrainBuild_MeshHeight(grid, cellsPerTile, tileX, tileZ, coarser, u, v);
                slTerrainBuild_Put(&mesh.vertices, {target, u, v});
                mesh.vertices.insert(mesh.vertices.end(), 8, 0);
            }
            else
                mesh.vertices.insert(mesh.vertices.end(), 36, 0);
        }
    // Front faces for the terrain's clockwise culling, seen from above; each triangle (a, b, c)
    // has the edges (a, b), (b, c), (c, a), which the builders' corner rule turns back into a, b, c.
    auto triangle = [&mesh](uint32_t a, uint32_t b, uint32_t c) {
        // An edge is two entries in the list, hence the halving. Edges are not shared between
        // triangles: the first triangle gets edges 0 to 2, the second 3 to 5.
        const uint32_t first = uint32_t(mesh.edges.size() / 2);
        for (uint32_t index : {a, b, b, c, c, a})
            mesh.edges.push_back(index);
        mesh.triangles.push_back({0, {first, first + 1, first + 2}});
    };
    for (uint32_t j = 0; j < n; ++j)
        for (uint32_t i = 0; i < n; ++i)
        {
            // With n = 8, the quad at i = 2, j = 1 has a = 11, b = 12, d = 20 and c = 21, giving
            // triangles (11, 12, 21) and (11, 21, 20).
            const uint32_t a = j * (n + 1) + i, b = a + 1, d = a + n + 1, c = d + 1;
            triangle(a, b, c);
            triangle(a, c, d);
        }
    return mesh;
}

// Builds the tile, then takes its box from the vertices it stored. The morphs flag has to match
// the mesh, since it selects the builder and with it the record size read from the source.
slTerrainTileGeometry* slTerrainGeometry_BuildTile(const slTerrainSourceMesh& mesh, bool morphs)
{
    slTerrainTileGeometry* tile =
        morphs ? slTerrainTileGeometry::BuildFromMesh44(mesh) : slTerrainTileGeometry::BuildFromMesh24(mesh);
    // A null tile, or one without vertices, is handed back as it is, with no box computed here.
    if (tile == nullptr || tile->m_vertexDataSize == 0)
        return tile;
    const uint32_t stride = tile->GetVertexStride();
    const uint8_t* vertices = tile->m_vertexData.Get();
    for (uint32_t v = 0; v < tile->m_vertexDataSize / stride; ++v)
        for (int axis = 0; axis < 3; ++axis)
        {
            // Both vertex formats start with the position, so the first three floats serve for
            // either stride. Vertex 0 seeds the minimum and maximum, so earlier contents of the
            // box do not matter.
            float value;
            std::memcpy(&value, vertices + size_t(v) * stride + size_t(axis) * 4, 4);
            tile->m_box[axis] = v == 0 ? value : std::min(tile->m_box[axis], value);
            tile->m_box[axis + 3] = v == 0 ? value : std::max(tile->m_box[axis + 3], value);
        }
    return tile;
}

namespace
{
// Takes over the image and frees it whether or not the write succeeds. A null image, meaning
// nothing was built, counts as a failed write.
bool slTerrainBuild_WriteImage(const std::string& path, uint8_t* image, uint32_t size)
{
    const bool written = image != nullptr && slTerrainFile_WriteAtomically(path, image, size);
    mem_Free(image);
    if (!written)
        crLog_Error("slTerrainGeometry_WriteFromGrid: could not write \"%s\"\n", path.c_str());
    return written;
}

// One level: every tile's hunk file, the group and (streamed) its array chunks.
bool slTerrainBuild_WriteLevel(const slTerrainHeightGrid& grid, int32_t cellsPerTile, uint32_t level, uint32_t levels,
                               uint32_t arrayTiles, const std::string& prefix, std::vector<float>* coarsestBoxes)
{
    const uint32_t tilesX = uint32_t(grid.cellsX / cellsPerTile), tilesZ = uint32_t(grid.cellsZ / cellsPerTile);
    const bool coarsest = level + 1 == levels;
    // Holds the tiles so that every return frees them; the plain pointers in the second list are
    // what the group is created from.
    std::vector<std::unique_ptr<slTerrainTileGeometry, void (*)(slTerrainTileGeometry*)>> owned;
    std::vector<slTerrainTileGeometry*> tiles;
    // Row-major order, tile (x, z) at z * tilesX + x, is what the group's creation expects, and
    // the coarsest boxes are collected in the same order.
    for (uint32_t z = 0; z < tilesZ; ++z)
        for (uint32_t x = 0; x < tilesX; ++x)
        {
            slTerrainTileGeometry* tile = slTerrainGeometry_BuildTile(
                slTerrainGeometry_MakeTileMesh(grid, cellsPerTile, level, levels, x, z), !coarsest);
            if (tile == nullptr)
                return false;
            owned.emplace_back(tile, slTerrainTileGeometry::Free);
            tiles.push_back(tile);
            const std::string name = slTerrainGeometry_TileFileName(prefix.c_str(), level, x, z);
            if (!slTerrainTileGeometry::SaveToHunkFile(tile, name.c_str(), false))
            {
                crLog_Error("slTerrainGeometry_WriteFromGrid: could not write \"%s\"\n", name.c_str());
                return false;
            }
            if (coarsest)
                coarsestBoxes->insert(coarsestBoxes->end(), tile->m_box, tile->m_box + 6);
        }
    // The coarsest level is one array; the others arrays of arrayTiles a side.
    const uint32_t arrayW = coarsest ? tilesX : std::min(arrayTiles, tilesX);
    const uint32_t arrayH = coarsest ? tilesZ : std::min(arrayTiles, tilesZ);
    // Declared after the tiles' owner, so it is destroyed first and its pointers to the tiles
    // never outlive them.
    std::unique_ptr<slTerrainTileGeometryGroup, void (*)(slTerrainTileGeometryGroup*)> group(
        slTerrainTileGeometryGroup::Create(tilesX, tilesZ, arrayW, arrayH, tiles.data()), slTerrainTileGeometryGroup::Free);
    if (group == nullptr)
        return false;
    // Streaming needs more than one array in both directions, so a level cut into 4 x 1 arrays is
    // not streamed and its arrays go into the group file instead.
    const bool streamed = group->IsStreamed();
    if (streamed)
        for (uint32_t row = 0; row < group->m_arraysDown; ++row)
            for (uint32_t column = 0; column < group->m_arraysAcross; ++column)
            {
                uint32_t size = 0;
                uint8_t* image = slTerrainGeometry_BuildArrayImage(group->GetArray({column, row}), &size);
                if (!slTerrainBuild_WriteImage(slTerrainGeometry_ArrayChunkName(prefix.c_str(), level, column, row),
                                               image, size))
                    return false;
            }
    // The group file comes last: if a chunk cannot be written, the function has already returned
    // without writing it.
    uint32_t size = 0;
    uint8_t* image = slTerrainGeometry_BuildGroupImage(group.get(), !streamed, &size);
    return slTerrainBuild_WriteImage(slTerrainGeometry_GroupFileName(prefix.c_str(), level), image, size);
}
}  // namespace

bool slTerrainGeometry_WriteFromGrid(const slTerrainHeightGrid& grid, int32_t cellsPerTile, uint32_t levels,
                                     uint32_t arrayTiles, const char* folder)
{
    // The test for a positive cellsPerTile must come before the remainders, which would otherwise
    // divide by zero. 64 x 32 cells with 16 a tile pass and make 4 x 2 tiles.
    if (cellsPerTile <= 0 || grid.cellsX <= 0 || grid.cellsZ <= 0 || grid.cellsX % cellsPerTile != 0 ||
        grid.cellsZ % cellsPerTile != 0 || levels == 0 || levels > 8 || arrayTiles == 0)
    {
        crLog_Error("slTerrainGeometry_WriteFromGrid: %d x %d cells do not make tiles of %d\n", grid.cellsX,
                    grid.cellsZ, cellsPerTile);
        return false;
    }
    // File names are appended directly, so a folder has to end in its separator. Null gives names
    // without a folder.
    const std::string prefix = folder != nullptr ? folder : "";
    const uint32_t tilesX = uint32_t(grid.cellsX / cellsPerTile), tilesZ = uint32_t(grid.cellsZ / cellsPerTile);
    if (tilesX > 256 || tilesZ > 256)
        return false;
    std::vector<float> boxes;
    // Runs from finest to coarsest, and only the last pass fills boxes. A failure stops the run
    // but leaves the files already written in place.
    for (uint32_t level = 0; level < levels; ++level)
        if (!slTerrainBuild_WriteLevel(grid, cellsPerTile, level, levels, arrayTiles, prefix, &boxes))
            return false;
    // Each tile has six floats, so 4 x 2 tiles give 48 floats and 8 pointers. The pointers hold
    // only while boxes is not resized, so they are taken after the last level.
    std::vector<const float*> boxPointers;
    for (size_t i = 0; i < boxes.size(); i += 6)
        boxPointers.push_back(&boxes[i]);
    const float origin[3] = {grid.originX, 0.0f, grid.originZ};
    slTerrainBoundingHierarchy* hierarchy =
        slTerrainBoundingHierarchy::Build(tilesX, tilesZ, grid.cellSize * float(cellsPerTile), boxPointers.data(), origin);
    // The result is kept so that the hierarchy is freed after a failed save too.
    const bool saved =
        slTerrainBoundingHierarchy::Save(hierarchy, (prefix + "TerrainBoundingHierarchy.tbh").c_str(), 1);
    slTerrainBoundingHierarchy::Free(hierarchy);
    return saved;
}
