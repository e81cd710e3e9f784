/*
 * Sorts water shapes into square cells over the x, z plane, so that a query calls its visitor only
 * for shapes listed in the cells it covers. Insert checks a shape's bounds, turns them into a cell
 * range and lists the shape in each of those cells, adding rows and columns where the range runs
 * past an edge. Growth on the low side moves the origin, so cell indices taken before an insert
 * can be stale after it. The grid stores bare pointers and never frees a shape.
 */
#include "Collision/CN_WaterGrid.h"

#include "Collision/CN_WaterCollisionShape.h"

#include "Tracing/CR_Log.h"

#include <cmath>

cnWaterGrid::cnWaterGrid(float cellSize)
    : m_pool(mem_GetCurrentPool()), m_columns(memPoolSTLAllocator<Column>(m_pool)), m_cellSize(cellSize),
      m_inverseCellSize(1.0f / cellSize)
{
    Reset();
}

cnWaterGrid::Column cnWaterGrid::NewColumn(int32_t rows) const
{
    Column column{memPoolSTLAllocator<Cell>(m_pool)};
    for (int32_t r = 0; r < rows; ++r)
        column.push_back(NewCell());
    return column;
}

void cnWaterGrid::Reset()
{
    m_columns.clear();
    m_columns.push_back(NewColumn(2));
    m_columns.push_back(NewColumn(2));
    m_columnCount = m_rowCount = 2;
    // With a cell size of 100 the origin becomes -100, so column 0 spans -100 to 0 and column 1
    // spans 0 to 100.
    m_originX = float(m_columnCount) * -0.5f * m_cellSize;
    m_originZ = float(m_rowCount) * -0.5f * m_cellSize;
}

namespace
{
// Far-away or non-finite coordinates land far outside the grid instead of overflowing.
int32_t CellIndex(float offset, float inverseCellSize)
{
    const float f = std::floor(offset * inverseCellSize);
    // The negated test also catches NaN, which fails every ordered comparison and must not reach
    // the integer cast.
    if (!(f > -1.0e9f))
        return -1000000000;
    if (f > 1.0e9f)
        return 1000000000;
    return static_cast<int32_t>(f);
}
} // namespace

int32_t cnWaterGrid::ColumnOf(float x) const { return CellIndex(x - m_originX, m_inverseCellSize); }

int32_t cnWaterGrid::RowOf(float z) const { return CellIndex(z - m_originZ, m_inverseCellSize); }

cnWaterGridCell cnWaterGrid::CellOf(float x, float z) const { return {ColumnOf(x), RowOf(z)}; }

cnWaterGridRange cnWaterGrid::CellRange(float minX, float minZ, float maxX, float maxZ) const
{
    const cnWaterGridCell low = CellOf(minX, minZ);
    const cnWaterGridCell high = CellOf(maxX, maxZ);
    return {low.column, low.row, high.column, high.row};
}

bool cnWaterGrid::Insert(cnWaterCollisionShape* shape)
{
    const float* r = shape->bounds;
    for (int i = 0; i < 4; ++i)
    {
        // Written as a negated <= so that a NaN bound is refused along with an infinite or distant
        // one.
        if (!(std::fabs(r[i]) <= m_maxExtent))
        {
            crLog_Error("cnWaterGrid::Insert - water shape bounds (%g, %g, %g, %g) lie beyond %g: not added\n",
                        double(r[0]), double(r[1]), double(r[2]), double(r[3]), double(m_maxExtent));
            return false;
        }
    }
    InsertRange(shape, CellRange(r[0], r[1], r[2], r[3]));
    return true;
}

void cnWaterGrid::InsertRange(cnWaterCollisionShape* shape, const cnWaterGridRange& range)
{
    // The range was worked out from the origin as it stood before the loop. shift adds up the rows
    // and columns put in front since then, so later cells of the range still land in the right
    // place.
    cnWaterGridCell shift{0, 0};
    for (int32_t c = range.column0; c <= range.column1; ++c)
        for (int32_t r = range.row0; r <= range.row1; ++r)
            InsertInCell(shape, c, r, &shift);
}

void cnWaterGrid::InsertInCell(cnWaterCollisionShape* shape, int32_t c, int32_t r, cnWaterGridCell* shift)
{
    const int32_t col = c + shift->column;
    const int32_t row = r + shift->row;
    if (!(col >= 0 && col < m_columnCount && row >= 0 && row < m_rowCount))
    {
        if (row >= m_rowCount)
        {
            for (Column& column : m_columns)
                for (int32_t i = 0; i < row - m_rowCount + 1; ++i)
                    column.push_back(NewCell());
        }
        else if (row < 0)
        {
            for (int32_t i = 0; i < -row; ++i)
            {
                for (Column& column : m_columns)
                    column.insert(column.begin(), NewCell());
                m_originZ -= m_cellSize;
            }
            shift->row += -row;
        }
        // The row loops above needed the old count for each column; the new columns below need the
        // new one to keep the grid rectangular.
        m_rowCount = static_cast<int32_t>(m_columns[0].size());
        if (col >= m_columnCount)
        {
            for (int32_t i = 0; i < col - m_columnCount + 1; ++i)
                m_columns.push_back(NewColumn(m_rowCount));
        }
        else if (col < 0)
        {
            // With 100-unit cells and the origin at -100, x = -250 gives column -2: two columns go
            // in front, the origin moves to -300 and the shape lands in column 0.
            for (int32_t i = 0; i < -col; ++i)
            {
                m_columns.insert(m_columns.begin(), NewColumn(m_rowCount));
                m_originX -= m_cellSize;
            }
            shift->column += -col;
        }
        m_columnCount = static_cast<int32_t>(m_columns.size());
    }
    Cell& cell = m_columns[size_t(c + shift->column)][size_t(r + shift->row)];
    for (cnWaterCollisionShape* held : cell)
        if (held == shape)
            return;
    cell.push_back(shape);
}

const cnWaterGrid::Cell* cnWaterGrid::GetCell(int32_t column, int32_t row) const
{
    if (column < 0 || column >= m_columnCount || row < 0 || row >= m_rowCount)
        return nullptr;
    return &m_columns[size_t(column)][size_t(row)];
}

void cnWaterGrid::VisitCell(const Cell& cell, Visitor visitor, void* user)
{
    for (size_t i = 0; i < cell.size(); ++i) // the count is read again after every call
        visitor(cell[i], user);
}

void cnWaterGrid::VisitCellAt(float x, float z, Visitor visitor, void* user) const
{
    const cnWaterGridCell at = CellOf(x, z);
    if (const Cell* cell = GetCell(at.column, at.row))
        VisitCell(*cell, visitor, user);
}

void cnWaterGrid::VisitRange(float minX, float minZ, float maxX, float maxZ, Visitor visitor, void* user) const
{
    const cnWaterGridRange range = CellRange(minX, minZ, maxX, maxZ);
    // Clamping leaves the loops empty when the box lies wholly outside the grid. A shape spanning
    // several cells is visited once for each, so visitors must bear repeats.
    const int32_t c0 = range.column0 < 0 ? 0 : range.column0;
    const int32_t r0 = range.row0 < 0 ? 0 : range.row0;
    const int32_t c1 = range.column1 >= m_columnCount ? m_columnCount - 1 : range.column1;
    const int32_t r1 = range.row1 >= m_rowCount ? m_rowCount - 1 : range.row1;
    for (int32_t c = c0; c <= c1; ++c)
        for (int32_t r = r0; r <= r1; ++r)
            VisitCell(m_columns[size_t(c)][size_t(r)], visitor, user);
}

void cnWaterGrid::VisitBox(const float box[6], Visitor visitor, void* user) const
{
    VisitRange(box[0], box[2], box[3], box[5], visitor, user);
}
