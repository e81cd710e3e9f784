#pragma once
// A grid over the ground plane that keeps, for each cell, the two most relevant of a list of
// small area lights, and uploads them as the area-light constants while that cell is drawn.

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"
#include "PM_ShaderSymbols.h"

struct slAreaLight
{
    maVector3D position;
    float innerRadius;
    float radius;
    float falloff;
    maVector4D color;
};

// Two light indexes and their distances (from the cell centre, less the light's radius).
struct slAreaLightCell
{
    int32_t lights[2];
    float distances[2];
};

class slAreaLightGrid
{
public:
    slAreaLightGrid() = default;
    ~slAreaLightGrid() { Destroy(); }
    slAreaLightGrid(const slAreaLightGrid&) = delete;
    slAreaLightGrid& operator=(const slAreaLightGrid&) = delete;

    // False (with an error logged, the grid left empty) without cells or with a cell size that
    // is not a positive number.
    bool Create(int32_t columns, int32_t rows, float cellSize, float originX, float originZ);
    // Ignored when its circle lies wholly beside the grid.
    void AddLight(const maVector3D& position, float innerRadius, float radius, float falloff, const maVector4D& color);
    // 0 outside the grid.
    int32_t GetLightCount(int32_t column, int32_t row) const;
    // Both light colours zeroed, then the cell's lights set; a cell outside the grid sets none.
    void UploadCell(int32_t column, int32_t row) const;
    void Clear();
    void Destroy();

    int32_t GetColumns() const { return m_columns; }
    int32_t GetRows() const { return m_rows; }
    float GetFarEdgeX() const { return m_farX; }
    float GetFarEdgeZ() const { return m_farZ; }
    // Null outside the grid.
    const slAreaLightCell* GetCell(int32_t column, int32_t row) const;
    const std::vector<slAreaLight>& GetLights() const { return m_lights; }

private:
    enum Symbol
    {
        Light1Position,
        Light1Params,
        Light1Specular,
        Light1Color,
        Light2Position,
        Light2Params,
        Light2Specular,
        Light2Color,
        SymbolCount
    };

    bool Contains(int32_t column, int32_t row) const
    {
        return column >= 0 && row >= 0 && column < m_columns && row < m_rows;
    }
    void UploadLight(const slAreaLight& light, int32_t firstSymbol) const;

    int32_t m_columns = 0;
    int32_t m_rows = 0;
    float m_cellSize = 0.0f;
    std::vector<slAreaLightCell> m_cells;
    std::vector<slAreaLight> m_lights;
    float m_originX = 0.0f;
    float m_originZ = 0.0f;
    float m_farX = 0.0f;
    float m_farZ = 0.0f;
    pmShaderSymbolId m_symbols[SymbolCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<uint8_t> m_counts;
};
