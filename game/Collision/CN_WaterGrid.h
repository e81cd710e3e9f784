#pragma once
// A grid of square cells over the horizontal plane (x, z) holding the level's water shapes, so
// that a point or box query looks only at the shapes of its cells. It starts as 2 x 2 cells
// around the origin and grows a whole column or row at a time when a shape lies beyond it.

#include "Memory/MEM_PoolSTLAllocator.h"

#include <cstdint>
#include <vector>

class cnWaterCollisionShape;

struct cnWaterGridCell
{
    int32_t column;
    int32_t row;
};

struct cnWaterGridRange
{
    int32_t column0, row0, column1, row1; // inclusive
};

class cnWaterGrid
{
public:
    typedef std::vector<cnWaterCollisionShape*, memPoolSTLAllocator<cnWaterCollisionShape*>> Cell;
    typedef std::vector<Cell, memPoolSTLAllocator<Cell>> Column;
    // Return value ignored; the visit goes on.
    typedef void (*Visitor)(cnWaterCollisionShape* shape, void* user);

    explicit cnWaterGrid(float cellSize);
    cnWaterGrid(const cnWaterGrid&) = delete;
    cnWaterGrid& operator=(const cnWaterGrid&) = delete;

    void Reset();
    cnWaterGridCell CellOf(float x, float z) const;
    int32_t ColumnOf(float x) const;
    int32_t RowOf(float z) const;
    cnWaterGridRange CellRange(float minX, float minZ, float maxX, float maxZ) const;
    // Over the cells of the shape's 2-D bounds, growing the grid as needed. A rectangle that is
    // not finite or reaches beyond the extent limit would grow the grid without end: refused
    // with an error (false).
    bool Insert(cnWaterCollisionShape* shape);
    // How far from the origin a shape may reach (world units).
    void SetMaxExtent(float extent) { m_maxExtent = extent; }
    float GetMaxExtent() const { return m_maxExtent; }
    static constexpr float DefaultMaxExtent = 1000000.0f;
    void InsertRange(cnWaterCollisionShape* shape, const cnWaterGridRange& range);
    void VisitCellAt(float x, float z, Visitor visitor, void* user) const;
    void VisitRange(float minX, float minZ, float maxX, float maxZ, Visitor visitor, void* user) const;
    // The x and z of a box (min x, y, z, max x, y, z).
    void VisitBox(const float box[6], Visitor visitor, void* user) const;

    const Cell* GetCell(int32_t column, int32_t row) const;
    int32_t GetColumnCount() const { return m_columnCount; }
    int32_t GetRowCount() const { return m_rowCount; }
    float GetOriginX() const { return m_originX; }
    float GetOriginZ() const { return m_originZ; }
    float GetCellSize() const { return m_cellSize; }

private:
    void InsertInCell(cnWaterCollisionShape* shape, int32_t column, int32_t row, cnWaterGridCell* shift);
    Cell NewCell() const { return Cell(memPoolSTLAllocator<cnWaterCollisionShape*>(m_pool)); }
    Column NewColumn(int32_t rows) const;
    static void VisitCell(const Cell& cell, Visitor visitor, void* user);

    int32_t m_pool;
    std::vector<Column, memPoolSTLAllocator<Column>> m_columns;
    float m_cellSize;
    float m_inverseCellSize;
    float m_originX = 0.0f;
    float m_originZ = 0.0f;
    int32_t m_columnCount = 0;
    int32_t m_rowCount = 0;
    float m_maxExtent = DefaultMaxExtent;
};
