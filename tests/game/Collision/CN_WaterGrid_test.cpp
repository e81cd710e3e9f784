/*
 * Checks how a grid of square cells files flat water pieces by their bounds, and how a single
 * piece answers point and segment queries. The grid tests insert shapes, let the grid grow to
 * cover them, then read it back through visiting calls that report to a callback, or by walking
 * the cells directly. Either way a shape turns up once per cell it overlaps, so the expected
 * numbers count cells, not distinct shapes. The shape tests need no grid and build their pieces
 * from polygon points.
 */
#include "Collision/CN_WaterCollisionShape.h"
#include "Collision/CN_WaterGrid.h"

#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace
{
std::unique_ptr<cnWaterCollisionShape> Rect(float minX, float minZ, float maxX, float maxZ, float height = 0.0f)
{
    return std::make_unique<cnWaterCollisionShape>(
        gfxWaterPolygon({{minX, minZ}, {maxX, minZ}, {maxX, maxZ}, {minX, maxZ}}), height);
}

// The output list arrives through the untyped user pointer, so the caller must pass the address of
// a vector of exactly this type. Repeats are kept, which lets the tests see a shape visited twice.
void Collect(cnWaterCollisionShape* shape, void* user)
{
    static_cast<std::vector<cnWaterCollisionShape*>*>(user)->push_back(shape);
}

std::vector<cnWaterCollisionShape*> AtPoint(const cnWaterGrid& grid, float x, float z)
{
    std::vector<cnWaterCollisionShape*> out;
    grid.VisitCellAt(x, z, Collect, &out);
    return out;
}

std::vector<cnWaterCollisionShape*> InRange(const cnWaterGrid& grid, float x0, float z0, float x1, float z1)
{
    std::vector<cnWaterCollisionShape*> out;
    grid.VisitRange(x0, z0, x1, z1, Collect, &out);
    return out;
}

// Walks the cells directly instead of using a query, so it shows what was stored. A shape listed
// twice in one cell would count twice, which is how a repeated insert is caught.
int CellsHolding(const cnWaterGrid& grid, const cnWaterCollisionShape* shape)
{
    int n = 0;
    for (int32_t c = 0; c < grid.GetColumnCount(); ++c)
        for (int32_t r = 0; r < grid.GetRowCount(); ++r)
            for (const cnWaterCollisionShape* s : *grid.GetCell(c, r))
                n += s == shape ? 1 : 0;
    return n;
}
} // namespace

TEST(WaterGrid, NewGridIsTwoByTwoAroundTheOrigin)
{
    cnWaterGrid grid(800.0f);
    EXPECT_EQ(grid.GetColumnCount(), 2);
    EXPECT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(grid.GetOriginX(), -800.0f);
    EXPECT_EQ(grid.GetOriginZ(), -800.0f);
    struct Case
    {
        float x, z;
        int32_t column, row;
    };
    // With the origin at -800 and cells of 800, a column is floor((x + 800) / 800): 799.9 gives 1,
    // while 800 gives 2, one past the last column. Truncating instead of rounding down would put
    // -800.5 in column 0, as if it lay inside.
    const Case cases[] = {
        {0, 0, 1, 1}, {-800, -800, 0, 0}, {-0.001f, 799.9f, 0, 1}, {800, 0, 2, 1}, {-800.5f, 0, -1, 1},
    };
    for (const Case& c : cases)
    {
        const cnWaterGridCell cell = grid.CellOf(c.x, c.z);
        EXPECT_EQ(cell.column, c.column) << c.x << "," << c.z;
        EXPECT_EQ(cell.row, c.row) << c.x << "," << c.z;
    }
}

TEST(WaterGrid, GrowsAtTheLowSideAndStoresTheShapeInEveryCellOfItsRange)
{
    cnWaterGrid grid(800.0f);
    auto shape = Rect(-2000, -100, -1500, 100);
    ASSERT_TRUE(grid.Insert(shape.get()));
    EXPECT_EQ(grid.GetOriginX(), -2400.0f);
    EXPECT_EQ(grid.GetColumnCount(), 4);
    EXPECT_EQ(grid.GetRowCount(), 2);
    // The left edge needed two more columns, moving the origin to -800 - 2 * 800 = -2400. From
    // there -2000 is 400 along, in column 0, and -1500 is 900 along, in column 1; both ends of the
    // range are inclusive.
    const cnWaterGridRange range = grid.CellRange(-2000, -100, -1500, 100);
    EXPECT_EQ(range.column0, 0);
    EXPECT_EQ(range.column1, 1);
    EXPECT_EQ(range.row0, 0);
    EXPECT_EQ(range.row1, 1);
    for (int32_t c = 0; c < grid.GetColumnCount(); ++c)
        for (int32_t r = 0; r < grid.GetRowCount(); ++r)
        {
            const bool inRange = c <= 1;
            EXPECT_EQ(grid.GetCell(c, r)->size(), inRange ? 1u : 0u) << c << "," << r;
        }
    // Again: each cell keeps it once.
    ASSERT_TRUE(grid.Insert(shape.get()));
    EXPECT_EQ(CellsHolding(grid, shape.get()), 4);
}

TEST(WaterGrid, GrowsOnEverySideWithoutLosingEarlierShapes)
{
    cnWaterGrid grid(100.0f);
    auto middle = Rect(-10, -10, 10, 10);
    auto low = Rect(-450, -350, -420, -330);   // below on both axes
    auto high = Rect(250, 380, 260, 420);      // above on both axes
    ASSERT_TRUE(grid.Insert(middle.get()));
    ASSERT_TRUE(grid.Insert(low.get()));
    ASSERT_TRUE(grid.Insert(high.get()));
    EXPECT_EQ(grid.GetOriginX(), -500.0f);
    EXPECT_EQ(grid.GetOriginZ(), -400.0f);
    // The middle shape straddles zero on both axes and zero is a cell border, giving 2 * 2 cells.
    // The high one stays between x 200 and 300 but crosses z = 400, giving two.
    EXPECT_EQ(CellsHolding(grid, middle.get()), 4);
    EXPECT_EQ(CellsHolding(grid, low.get()), 1);
    EXPECT_EQ(CellsHolding(grid, high.get()), 2);
    EXPECT_EQ(AtPoint(grid, 0, 0), std::vector<cnWaterCollisionShape*>{middle.get()});
    EXPECT_EQ(AtPoint(grid, -430, -340), std::vector<cnWaterCollisionShape*>{low.get()});
    EXPECT_EQ(AtPoint(grid, 255, 410), std::vector<cnWaterCollisionShape*>{high.get()});
    // Columns added for one shape must also have the rows added for another, so the last row is
    // looked up in each column.
    for (int32_t c = 0; c < grid.GetColumnCount(); ++c)
        EXPECT_NE(grid.GetCell(c, grid.GetRowCount() - 1), nullptr);
}

TEST(WaterGrid, QueriesVisitOnlyCellsInsideTheGrid)
{
    cnWaterGrid grid(800.0f);
    auto wide = Rect(-100, -100, 100, 100); // four cells
    auto east = Rect(100, 100, 200, 200);   // one cell
    ASSERT_TRUE(grid.Insert(wide.get()));
    ASSERT_TRUE(grid.Insert(east.get()));
    EXPECT_TRUE(AtPoint(grid, 5000, 0).empty());
    EXPECT_TRUE(AtPoint(grid, std::numeric_limits<float>::quiet_NaN(), 0).empty());
    // The shape spanning two cells comes once per cell.
    const auto both = InRange(grid, -50, -50, -40, 50);
    EXPECT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], wide.get());
    EXPECT_EQ(both[1], wide.get());
    // A range reaching far outside visits the inside cells only, column by column.
    const auto all = InRange(grid, -1e9f, -1e9f, 1e9f, 1e9f);
    EXPECT_EQ(all.size(), 5u);
    EXPECT_TRUE(InRange(grid, 900, 900, 5000, 5000).empty());
}

TEST(WaterGrid, ShapesBeyondTheExtentLimitAreRefused)
{
    cnWaterGrid grid(800.0f);
    grid.SetMaxExtent(10000.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float minX, minZ, maxX, maxZ;
        bool accepted;
    };
    // The limit of 10000 is itself accepted and one unit beyond it is not. 3e38 is finite, so a
    // test for infinity alone would let it through, and NaN makes ordinary range comparisons
    // false, so it must be refused too.
    const Case cases[] = {
        {-100, -100, 100, 100, true},
        {-10000, -5, 10000, 5, true},
        {-10001, -5, 0, 5, false},
        {0, 0, 3e38f, 5, false},
        {0, 0, inf, 5, false},
        {nan, 0, 5, 5, false},
    };
    for (const Case& c : cases)
    {
        cnWaterCollisionShape shape(gfxWaterPolygon({{0, 0}, {1, 0}, {1, 1}}), 0.0f);
        // The bounds are overwritten after construction, in the order minX, minZ, maxX, maxZ, so
        // that infinite and NaN values reach Insert without passing through the polygon code.
        shape.bounds[0] = c.minX;
        shape.bounds[1] = c.minZ;
        shape.bounds[2] = c.maxX;
        shape.bounds[3] = c.maxZ;
        const int32_t columns = grid.GetColumnCount();
        twLogCapture log;
        EXPECT_EQ(grid.Insert(&shape), c.accepted) << c.minX << " " << c.maxX;
        if (!c.accepted)
        {
            // A refusal must leave the grid at its old size, so the check has to come before any
            // growth.
            EXPECT_EQ(grid.GetColumnCount(), columns);
            EXPECT_NE(log.Text().find("ERROR"), std::string::npos);
        }
    }
    // Covering -10000 to 10000 with borders at multiples of 800 takes -10400 to 10400, which is 26
    // columns; the bound works out at 25 + 4 = 29.
    EXPECT_LE(grid.GetColumnCount(), 2 * 10000 / 800 + 4);
}

// ---------------------------------------------------------------------------

TEST(WaterShape, BuildsBoundsInwardNormalsAndSkipsRepeatedPoints)
{
    // Clockwise, with one point repeated: the zero-length edge gives no normal.
    cnWaterCollisionShape shape(gfxWaterPolygon({{0, 0}, {0, 10}, {0, 10}, {10, 10}, {10, 0}}), 5.0f);
    EXPECT_EQ(shape.bounds[0], 0.0f);
    EXPECT_EQ(shape.bounds[3], 10.0f);
    ASSERT_EQ(shape.normals.size(), 4u);
    for (size_t i = 0; i < shape.normals.size(); ++i)
    {
        const maVector3D& n = shape.normals[i];
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.z));
        EXPECT_NEAR(n.x * n.x + n.z * n.z, 1.0f, 1e-6f);
        EXPECT_EQ(n.y, 0.0f);
        // Inward: towards the centre (5, 5).
        EXPECT_GT(n.x * (5 - shape.edgeStarts[i].x) + n.z * (5 - shape.edgeStarts[i].z), 0.0f);
    }
    EXPECT_EQ(shape.boxMin.y, 5.0f);
    EXPECT_NEAR(shape.sphereRadius, std::sqrt(200.0f) * 0.5f, 1e-5f);
}

// The point (2, 2) lies on the origin's side of the line from (10, 0) to (0, 10), which dents the
// outline. The shape only warns and still gets a normal for each of its four edges.
TEST(WaterShape, ConcavePolygonsWarnAndAreKept)
{
    twLogCapture log;
    cnWaterCollisionShape shape(gfxWaterPolygon({{0, 0}, {10, 0}, {2, 2}, {0, 10}}), 0.0f);
    EXPECT_NE(log.Text().find("cnWaterCollisionShape poly is not convex"), std::string::npos);
    EXPECT_EQ(shape.normals.size(), 4u);
}

TEST(WaterShape, PointsOnTheBoundsAreOutside)
{
    cnWaterCollisionShape shape(gfxWaterPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 0.0f);
    struct Case
    {
        float x, z;
        bool inside;
    };
    const Case cases[] = {{5, 5, true}, {0, 5, false}, {10, 5, false}, {5, 0, false}, {5, 10, false},
                          {0.001f, 9.999f, true}, {11, 5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(shape.ContainsPoint(c.x, c.z), c.inside) << c.x << "," << c.z;
}

TEST(WaterShape, SegmentsMeetTheSurfaceInsideThePiece)
{
    cnWaterCollisionShape lake(gfxWaterPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 2.0f);
    struct Case
    {
        maVector3D start, end;
        float t;
        bool hit;
        float after;
    };
    // The crossing fraction is f = (start.y - 2) / (start.y - end.y), so the first case gives 10 /
    // 20 = 0.5. A hit needs f above 0, at most 1 and nearer than the t already held; the fourth
    // case gives 10 / 5 = 2 and misses.
    const Case cases[] = {
        {maVector3D(5, 12, 5), maVector3D(5, -8, 5), 1.0f, true, 0.5f},
        {maVector3D(5, 12, 5), maVector3D(5, -8, 5), 0.4f, false, 0.4f},  // a nearer hit stands
        {maVector3D(5, 2, 5), maVector3D(5, -8, 5), 1.0f, false, 1.0f},   // starts on the surface: f = 0
        {maVector3D(5, 12, 5), maVector3D(5, 7, 5), 1.0f, false, 1.0f},   // ends above
        {maVector3D(15, 12, 5), maVector3D(15, -8, 5), 1.0f, false, 1.0f}, // outside the piece
        {maVector3D(5, 12, 5), maVector3D(5, 2, 5), 5.0f, true, 1.0f},    // f = 1 counts
    };
    for (const Case& c : cases)
    {
        cnWaterSegment segment{c.start, c.end, c.t};
        EXPECT_EQ(lake.IntersectSegment(segment), c.hit);
        EXPECT_FLOAT_EQ(segment.t, c.after);
    }
}
