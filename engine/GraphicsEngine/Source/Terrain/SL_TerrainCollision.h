// The terrain collision manager, least form: a grid of collision tiles built in memory from a
// regular height grid, with the shape, height and segment queries that walk the tiles.
#pragma once

#include "Maths/MA_Vector.h"
#include "SL_TerrainCollisionTile.h"

#include <cstdint>
#include <vector>

class phyShape;

class slTerrainCollision
{
public:
    // Largest cells per tile side that keep a tile's counts within 16 bits.
    static constexpr int32_t MaxCellsPerTile = 128;

    slTerrainCollision() = default;
    ~slTerrainCollision() = default;
    slTerrainCollision(const slTerrainCollision&) = delete;
    slTerrainCollision& operator=(const slTerrainCollision&) = delete;

    // heights holds (cellsX + 1) x (cellsZ + 1) samples, x fastest; sample (i, j) lies at
    // (originX + i * cellSize, height, originZ + j * cellSize). False on bad arguments.
    bool BuildFromHeights(const float* heights, int32_t cellsX, int32_t cellsZ, float originX, float originZ,
                          float cellSize, int32_t cellsPerTile);

    // The shape (already in the terrain's frame) against the tiles under its world bounds; the
    // first tile that answers ends the walk. normal (optional) gets the reported triangle's
    // upward unit normal, (0, 1, 0) when the tile names no triangle.
    bool CollideShape(phyShape* shape, bool allHits, float* depth, maVector3D* normal, int32_t* tileColumn = nullptr,
                      int32_t* tileRow = nullptr, int32_t* triangle = nullptr) const;
    bool GetHeight(float x, float z, float* height) const;
    bool IntersectSegment(const maVector3D& start, const maVector3D& end, maVector3D* hit) const;

    float GetMaxHeight() const { return m_maxHeight; }
    int32_t GetTileColumns() const { return m_tilesX; }
    int32_t GetTileRows() const { return m_tilesZ; }
    const slTerrainCollisionTile* GetTile(int32_t column, int32_t row) const;

private:
    bool TileRange(float minX, float minZ, float maxX, float maxZ, int32_t* c0, int32_t* r0, int32_t* c1,
                   int32_t* r1) const;

    std::vector<slTerrainCollisionTile> m_tiles;  // row-major, m_tilesX per row
    int32_t m_tilesX = 0;
    int32_t m_tilesZ = 0;
    float m_originX = 0.0f;
    float m_originZ = 0.0f;
    float m_tileSize = 1.0f;
    float m_maxHeight = -maFloatMax;
};
