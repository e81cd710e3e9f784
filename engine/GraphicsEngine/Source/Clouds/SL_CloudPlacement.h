#pragma once
// Where the clouds of a cloudscape stand: rectangles grown on one channel of a density map from
// its densest points outwards until the density falls off, each returned as a cloud centre with
// one box. Map coordinates u, v run 0..1 over the map; world x = u x Scale.x, z = v x Scale.z.

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"

class slCloudDensityMap;
class slCloudGenerationProperties;

constexpr uint32_t slCloudPlacement_MaxCandidates = 100;

struct slCloudPlacementBox
{
    maVector3D offset;
    maVector3D size;
    // The amount the particle fill is given, min(2 x seed density, 1).
    float opacity;
    // The particle fill's height scale.
    float heightFactor;
};

struct slCloudPlacementResult
{
    maVector3D centre;
    std::vector<slCloudPlacementBox> boxes;
    int32_t channel;
};

struct slCloudPlacementCandidate
{
    float centreU;
    float centreV;
    maVector3D centre;
    float width;
    float seedDensity;
    float aspect;
    float vMin;
    float vMax;
    float uMin;
    float uMax;
};

class slCloudPlacement
{
public:
    // Appends the results of one channel of the map.
    void Place(const slCloudGenerationProperties& properties, const slCloudDensityMap& map, uint8_t channel);
    void Clear();

    const std::vector<slCloudPlacementResult>& GetResults() const { return m_results; }

    // Grid of the call in progress (1 free, 0 taken); Place sets it up and frees it.
    uint8_t GetCell(float u, float v) const;
    void SetCell(float u, float v, uint8_t value);
    // Every cell of the rectangle between the two points, inclusive.
    void SetCells(float u0, float v0, float u1, float v1, uint8_t value);
    int32_t GetGridWidth() const { return m_gridWidth; }
    int32_t GetGridHeight() const { return m_gridHeight; }

    // Grows a rectangle from the seed on the current grid; false when it is refused.
    bool Grow(float u, float v, slCloudPlacementCandidate* out);
    // Sets the map, properties, channel and a fresh all-free grid.
    bool Begin(const slCloudGenerationProperties& properties, const slCloudDensityMap& map, uint8_t channel);
    void End();

private:
    float Raw(float u, float v) const;
    float Shaped(float raw) const;
    int32_t CellIndex(float u, float v) const;

    std::vector<slCloudPlacementResult> m_results;
    std::vector<slCloudPlacementCandidate> m_candidates;
    const slCloudDensityMap* m_map = nullptr;
    const slCloudGenerationProperties* m_properties = nullptr;
    uint8_t m_channel = 0;
    float m_cellU = 0.0f;
    float m_cellV = 0.0f;
    int32_t m_gridWidth = 0;
    int32_t m_gridHeight = 0;
    std::vector<uint8_t> m_grid;
};
