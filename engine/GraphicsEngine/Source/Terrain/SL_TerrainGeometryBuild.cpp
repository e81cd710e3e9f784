// The terrain tool's tile geometry: meshes of each level from the height grid and their files.
#include "SL_TerrainCollision.h"
#include "SL_TerrainGeometry.h"
#include "SL_TerrainHeightGrid.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstring>
#include <cmath>

namespace
{
uint32_t slTerrainBuild_QuadsPerSide(uint32_t level)
{
    return std::max(8u >> std::min(level, 3u), 1u);
}

// The grid's height at a point in cells, bilinear within a cell.
float slTerrainBuild_GridHeight(const slTerrainHeightGrid& grid, float cx, float cz)
{
    cx = std::clamp(cx, 0.0f, float(grid.cellsX));
    cz = std::clamp(cz, 0.0f, float(grid.cellsZ));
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
    const uint32_t i = std::min(uint32_t(x), n - 1), j = std::min(uint32_t(z), n - 1);
    const float fu = x - float(i), fv = z - float(j);
    auto h = [&](uint32_t a, uint32_t b) { return slTerrainBuild_VertexHeight(grid, cellsPerTile, tileX, tileZ, n, a, b); };
    const float a = h(i, j), b = h(i + 1, j), c = h(i + 1, j + 1), d = h(i, j + 1);
    if (fu >= fv)
        return a + fu * (b - a) + fv * (c - b);
    return a + fv * (d - a) + fu * (c - d);
}
}  // namespace

slTerrainTileMesh slTerrainGeometry_MakeTileMesh(const slTerrainHeightGrid& grid, int32_t cellsPerTile,
                                                 uint32_t level, uint32_t levels, uint32_t tileX, uint32_t tileZ)
{
    const uint32_t n = slTerrainBuild_QuadsPerSide(level);
    const uint32_t coarser = slTerrainBuild_QuadsPerSide(level + 1);
    const bool morphs = level + 1 < levels;
    const float tileSize = grid.cellSize * float(cellsPerTile);
    slTerrainTileMesh mesh;
    mesh.flags = morphs ? slTerrainGeometry_FlagMorphs : 0u;
    for (uint32_t j = 0; j <= n; ++j)
        for (uint32_t i = 0; i <= n; ++i)
        {
            const float u = float(i) / float(n), v = float(j) / float(n);
            const float y = slTerrainBuild_VertexHeight(grid, cellsPerTile, tileX, tileZ, n, i, j);
            const float target =
                morphs ? slTerrainBuild_MeshHeight(grid, cellsPerTile, tileX, tileZ, coarser, u, v) : y;
            for (float value : {u * tileSize, y, v * tileSize, target})
                mesh.vertices.push_back(value);
        }
    // Front faces for the terrain's clockwise culling, seen from above.
    for (uint32_t j = 0; j < n; ++j)
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), d = uint16_t(a + n + 1),
                           c = uint16_t(d + 1);
            for (uint16_t index : {a, b, c, a, c, d})
                mesh.indices.push_back(index);
        }
    return mesh;
}

bool slTerrainGeometry_WriteFromGrid(const slTerrainHeightGrid& grid, int32_t cellsPerTile, uint32_t levels,
                                     uint32_t blockTiles, const char* folder)
{
    if (cellsPerTile <= 0 || grid.cellsX <= 0 || grid.cellsZ <= 0 || grid.cellsX % cellsPerTile != 0 ||
        grid.cellsZ % cellsPerTile != 0 || levels == 0 || levels > 8 || blockTiles == 0)
    {
        crLog_Error("slTerrainGeometry_WriteFromGrid: %d x %d cells do not make tiles of %d\n", grid.cellsX,
                    grid.cellsZ, cellsPerTile);
        return false;
    }
    const std::string prefix = folder != nullptr ? folder : "";
    const uint32_t tilesX = uint32_t(grid.cellsX / cellsPerTile), tilesZ = uint32_t(grid.cellsZ / cellsPerTile);
    if (tilesX > 256 || tilesZ > 256)
        return false;
    const float tileSize = grid.cellSize * float(cellsPerTile);
    std::vector<float> tileBoxes(size_t(tilesX) * tilesZ * 6, 0.0f);
    for (uint32_t level = 0; level < levels; ++level)
    {
        const bool coarsest = level + 1 == levels;
        const uint32_t blockW = coarsest ? tilesX : std::min(blockTiles, tilesX);
        const uint32_t blockH = coarsest ? tilesZ : std::min(blockTiles, tilesZ);
        const uint32_t blocksX = (tilesX + blockW - 1) / blockW, blocksZ = (tilesZ + blockH - 1) / blockH;
        std::vector<std::vector<std::vector<uint8_t>>> blockRecords(size_t(blocksX) * blocksZ,
                                                                     std::vector<std::vector<uint8_t>>(size_t(blockW) * blockH));
        for (uint32_t z = 0; z < tilesZ; ++z)
            for (uint32_t x = 0; x < tilesX; ++x)
            {
                const slTerrainTileMesh mesh = slTerrainGeometry_MakeTileMesh(grid, cellsPerTile, level, levels, x, z);
                std::vector<uint8_t> record;
                slTerrainTileMesh_Write(mesh, &record);
                const std::string name = slTerrainGeometry_TileFileName(prefix.c_str(), level, x, z);
                if (!slTerrainFile_WriteAtomically(name, record.data(), record.size()))
                    return false;
                if (coarsest)
                {
                    float* box = &tileBoxes[(size_t(z) * tilesX + x) * 6];
                    std::memcpy(box, record.data() + 16, 24);
                    const float dx = grid.originX + tileSize * float(x), dz = grid.originZ + tileSize * float(z);
                    box[0] += dx, box[3] += dx, box[2] += dz, box[5] += dz;
                }
                blockRecords[size_t(z / blockH) * blocksX + x / blockW][size_t(z % blockH) * blockW + x % blockW] =
                    std::move(record);
            }
        std::vector<uint32_t> blockBytes;
        for (uint32_t bz = 0; bz < blocksZ; ++bz)
            for (uint32_t bx = 0; bx < blocksX; ++bx)
            {
                std::vector<uint8_t> block;
                slTerrainGeometry_WriteBlock(blockW, blockH, blockRecords[size_t(bz) * blocksX + bx], &block);
                blockBytes.push_back(uint32_t(block.size()));
                if (!slTerrainFile_WriteAtomically(slTerrainGeometry_BlockChunkName(prefix.c_str(), level, bx, bz),
                                                   block.data(), block.size()))
                    return false;
            }
        std::vector<uint8_t> group;
        slTerrainGeometry_WriteGroup(tilesX, tilesZ, blockW, blockH, blockBytes, &group);
        if (!slTerrainFile_WriteAtomically(slTerrainGeometry_GroupFileName(prefix.c_str(), level), group.data(),
                                           group.size()))
            return false;
    }
    std::vector<slTerrainBoundingNode> nodes;
    for (uint32_t z0 = 0; z0 < tilesZ; z0 += blockTiles)
        for (uint32_t x0 = 0; x0 < tilesX; x0 += blockTiles)
        {
            slTerrainBoundingNode node{uint16_t(x0), uint16_t(z0), uint16_t(std::min(blockTiles, tilesX - x0)),
                                       uint16_t(std::min(blockTiles, tilesZ - z0)), {}};
            for (uint32_t z = z0; z < z0 + node.height; ++z)
                for (uint32_t x = x0; x < x0 + node.width; ++x)
                {
                    const float* box = &tileBoxes[(size_t(z) * tilesX + x) * 6];
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        const bool first = z == z0 && x == x0;
                        node.box[axis] = first ? box[axis] : std::min(node.box[axis], box[axis]);
                        node.box[axis + 3] = first ? box[axis + 3] : std::max(node.box[axis + 3], box[axis + 3]);
                    }
                }
            nodes.push_back(node);
        }
    std::vector<uint8_t> hierarchy;
    slTerrainBoundingHierarchy::Write(nodes, &hierarchy);
    return slTerrainFile_WriteAtomically(prefix + "TerrainBoundingHierarchy.tbh.w32", hierarchy.data(),
                                         hierarchy.size());
}
