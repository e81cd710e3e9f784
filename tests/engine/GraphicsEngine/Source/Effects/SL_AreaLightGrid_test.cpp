// The area-light grid: which cells a light enters, the two nearest kept per cell, the refused
// grids, and the constants a cell upload writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "SL_AreaLightGrid.h"
#include "TW_TestSupport.h"

namespace
{
// The shader symbols are started before each test and shut down after it, because the grid writes
// its constants there and Symbol reads them back by name.
class AreaLightGridTest : public ::testing::Test
{
protected:
    void SetUp() override { pmShaderSymbols_Startup(64); }
    void TearDown() override { pmShaderSymbols_Shutdown(); }

    static const float* Symbol(const char* name) { return pmShaderSymbolId_Get(pmShaderSymbols_GetId(name)); }

    // The cells holding a light, as (column, row) pairs in row order.
    static std::vector<std::pair<int32_t, int32_t>> LitCells(const slAreaLightGrid& grid)
    {
        std::vector<std::pair<int32_t, int32_t>> lit;
        for (int32_t row = 0; row < grid.GetRows(); ++row)
            for (int32_t column = 0; column < grid.GetColumns(); ++column)
                if (grid.GetLightCount(column, row) > 0)
                    lit.emplace_back(column, row);
        return lit;
    }

    // Used where the colour does not matter except that it is not zero, so an uploaded light can
    // be told from a cleared one.
    const maVector4D white{1.0f, 1.0f, 1.0f, 1.0f};
};

using Cells = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(AreaLightGridTest, CellsALightEnters)
{
    // A 4 x 3 grid of 10-unit cells from (100, 200): far edges at x 140, z 230.
    struct Case
    {
        const char* what;
        maVector3D position;
        float radius;
        Cells cells;
        // Counted apart from the cells, since a light can be kept in the grid's list and still
        // enter no cell, as in the first case.
        size_t lightsKept;
    };
    // A cell needs to lie in the light's square range and also within its circle. At x 143 with
    // radius 5 the light starts at 138, before the edge at 140; at 146 it starts at 141 and is
    // dropped. From the middle of (1, 1), radius 6 spans 109 to 121 and so three columns. Side
    // neighbours have centres 10 away, inside 6 plus the cell's half diagonal of about 7.07;
    // corner cells are 14.14 away and stay out.
    const Case cases[] = {
        {"at the origin corner, radius 0: no cell but (0, 0) is a candidate", {100, 0, 200}, 0.0f, {}, 1},
        {"at the origin corner, a small radius", {100, 0, 200}, 0.5f, {{0, 0}}, 1},
        {"reaching exactly the far edges", {135, 0, 225}, 5.0f, {{3, 2}}, 1},
        {"beyond the far x edge by less than its radius", {143, 0, 225}, 5.0f, {{3, 2}}, 1},
        {"beyond the far x edge by more than its radius", {146, 0, 225}, 5.0f, {}, 0},
        {"before the origin by more than its radius", {94, 0, 215}, 5.0f, {}, 0},
        {"in the middle of cell (1, 1), small", {115, 0, 215}, 1.0f, {{1, 1}}, 1},
        {"in the middle of cell (1, 1), reaching its neighbours but not the corners",
         {115, 0, 215},
         6.0f,
         {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}},
         1},
    };
    for (const Case& c : cases)
    {
        slAreaLightGrid grid;
        ASSERT_TRUE(grid.Create(4, 3, 10.0f, 100.0f, 200.0f));
        grid.AddLight(c.position, 0.0f, c.radius, 0.5f, white);
        const Cells lit = LitCells(grid);
        // The corner (100, 200) is half a diagonal from the cell centre (105, 205), exactly the
        // cell circle's radius, so rounding decides this case.
        if (c.cells.empty() && lit.size() == 1)
            EXPECT_EQ(std::make_pair(0, 0), lit[0]) << c.what; // on the cell's own circle: may count either way
        else
            EXPECT_EQ(c.cells, lit) << c.what;
        EXPECT_EQ(c.lightsKept, grid.GetLights().size()) << c.what;
    }
}

TEST_F(AreaLightGridTest, EveryCellKeepsItsTwoNearestLights)
{
    // The fixed seed gives the same sequence of random numbers on each run, so a failing cell can
    // be reproduced.
    std::mt19937 random(85);
    std::uniform_real_distribution<float> across(0.0f, 80.0f), reach(60.0f, 120.0f);
    slAreaLightGrid grid;
    ASSERT_TRUE(grid.Create(8, 8, 10.0f, 0.0f, 0.0f));
    // The radius is at least 60 + 60 = 120, more than the grid's diagonal of about 113, so no
    // light can miss a cell.
    for (int i = 0; i < 12; ++i) // every light covers the whole grid
        grid.AddLight(maVector3D(across(random), 5.0f, across(random)), 1.0f, reach(random) + 60.0f, 0.0f, white);
    const std::vector<slAreaLight>& lights = grid.GetLights();
    ASSERT_EQ(12u, lights.size());
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t column = 0; column < 8; ++column)
        {
            ASSERT_EQ(2, grid.GetLightCount(column, row));
            const float cx = (float(column) + 0.5f) * 10.0f, cz = (float(row) + 0.5f) * 10.0f;
            std::vector<std::pair<float, int32_t>> ranked;
            // Nearness is the distance to the cell centre minus the light's radius, with height
            // left out. A light 50 away with radius 170 scores -120 and beats one 20 away with
            // radius 130, which scores -110.
            for (size_t i = 0; i < lights.size(); ++i)
                ranked.emplace_back(std::hypot(lights[i].position.x - cx, lights[i].position.z - cz) - lights[i].radius,
                                    int32_t(i));
            std::sort(ranked.begin(), ranked.end());
            const slAreaLightCell* cell = grid.GetCell(column, row);
            std::vector<int32_t> kept = {cell->lights[0], cell->lights[1]};
            // Both pairs are sorted by index because the test asks which two lights are kept, not
            // which slot each one takes.
            std::sort(kept.begin(), kept.end());
            std::vector<int32_t> nearest = {ranked[0].second, ranked[1].second};
            std::sort(nearest.begin(), nearest.end());
            EXPECT_EQ(nearest, kept) << "cell " << column << ", " << row;
        }
}

TEST_F(AreaLightGridTest, RefusedGridsAndCellsOutside)
{
    struct Case
    {
        int32_t columns, rows;
        float cellSize;
    };
    // NaN has its own entry because its comparisons are false, so a plain "size <= 0" test would
    // let it pass.
    const Case refused[] = {{4, 4, 0.0f}, {4, 4, -1.0f}, {0, 4, 10.0f}, {4, 0, 10.0f}, {-2, 4, 10.0f},
                            {4, 4, std::nanf("")}};
    for (const Case& c : refused)
    {
        twLogCapture log;
        slAreaLightGrid grid;
        EXPECT_FALSE(grid.Create(c.columns, c.rows, c.cellSize, 0.0f, 0.0f)) << c.columns << " " << c.rows;
        EXPECT_NE(std::string::npos, log.Text().find("slAreaLightGrid::Create")) << c.columns << " " << c.rows;
        grid.AddLight(maVector3D(0, 0, 0), 0.0f, 100.0f, 0.0f, white); // nothing to enter
        EXPECT_TRUE(grid.GetLights().empty());
        // With no cells at all, even (0, 0) is outside, and the call must still return normally.
        grid.UploadCell(0, 0);
    }

    slAreaLightGrid grid;
    ASSERT_TRUE(grid.Create(2, 2, 10.0f, 0.0f, 0.0f));
    // The light stands where the four cells meet and reaches 30 units, so each cell holds it.
    grid.AddLight(maVector3D(10, 0, 10), 0.0f, 30.0f, 0.0f, white);
    ASSERT_EQ(1, grid.GetLightCount(1, 1));
    for (auto [column, row] : Cells{{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {2, 2}})
    {
        EXPECT_EQ(0, grid.GetLightCount(column, row));
        EXPECT_EQ(nullptr, grid.GetCell(column, row));
        // Uploading a lit cell first makes the colour nonzero. The zero checked below must then
        // come from the outside cell, which clears the constants instead of leaving the last light
        // in them.
        grid.UploadCell(1, 1);
        grid.UploadCell(column, row);
        EXPECT_EQ(0.0f, Symbol("g_pmAreaLight1Color")[0]) << column << ", " << row;
    }
}

TEST_F(AreaLightGridTest, UploadCellWritesTheLightsInViewSpace)
{
    pmViewport* viewport = pmViewport_Create();
    maMatrix4x4 camera = maMatrix4x4_Identity;
    camera.m[3][0] = 5.0f; // the camera 5 units along x: view x = world x - 5
    pmViewport_SetCameraMatrix(viewport, camera);
    // The view-space positions are worked out with the camera of the viewport on top of the stack,
    // so it has to be pushed before UploadCell.
    pmViewportStack_Push(viewport);

    slAreaLightGrid grid;
    ASSERT_TRUE(grid.Create(2, 1, 10.0f, 0.0f, 0.0f));
    // All zero after create.
    for (const char* name : {"g_pmAreaLight1Params", "g_pmAreaLight2Color", "g_pmAreaLight2ViewSpacePosition"})
        EXPECT_EQ(pmShaderSymbolType_Vector4D, pmShaderSymbolId_GetType(pmShaderSymbols_GetId(name))) << name;

    // For cell (0, 0) with centre (5, 5) this light scores 1 - 3 = -2 and the next one 4 - 4 = 0,
    // which decides the slots 1 and 2.
    grid.AddLight(maVector3D(4, 2, 5), 3.0f, 3.0f, 0.5f, maVector4D(0.1f, 0.2f, 0.3f, 0.4f)); // nearer to (0, 0)
    grid.AddLight(maVector3D(9, 1, 5), 1.0f, 4.0f, 0.0f, maVector4D(0.5f, 0.6f, 0.7f, 0.8f));
    ASSERT_EQ(2, grid.GetLightCount(0, 0));
    grid.UploadCell(0, 0);

    struct Case
    {
        const char* name;
        float expected[4];
    };
    // World x 4 and 9 become -1 and 4 in view space. Params starts with the inner radius and the
    // radius and ends with 1 / (radius - inner radius), here 1 / (4 - 1) for the second light; the
    // difference is held to at least 0.01 so that equal radii do not divide by zero.
    const Case cases[] = {
        {"g_pmAreaLight1ViewSpacePosition", {-1, 2, 5, 1}},
        {"g_pmAreaLight1Params", {3, 3, 2.5f, 100}}, // radius = inner radius: 1 / 0.01
        {"g_pmAreaLight1Specular", {0, 0, 0, 0}},
        {"g_pmAreaLight1Color", {0.1f, 0.2f, 0.3f, 0.4f}},
        {"g_pmAreaLight2ViewSpacePosition", {4, 1, 5, 1}},
        {"g_pmAreaLight2Params", {1, 4, 1, 1.0f / 3.0f}},
        {"g_pmAreaLight2Color", {0.5f, 0.6f, 0.7f, 0.8f}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.expected[i], Symbol(c.name)[i]) << c.name << " component " << i;

    // Cell (1, 0) holds only the second light: light 2's colour goes back to zero.
    ASSERT_EQ(1, grid.GetLightCount(1, 0));
    // The first light ends at x 7 and misses this cell, so the second one moves up into slot 1.
    // Without the reset of slot 2, the colour from the previous upload would still shine here.
    grid.UploadCell(1, 0);
    EXPECT_FLOAT_EQ(0.5f, Symbol("g_pmAreaLight1Color")[0]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0.0f, Symbol("g_pmAreaLight2Color")[i]);

    grid.Clear();
    EXPECT_EQ(0, grid.GetLightCount(0, 0));
    EXPECT_TRUE(grid.GetLights().empty());
    // A cleared grid keeps its cells, so (0, 0) can still be uploaded and writes zeros.
    grid.UploadCell(0, 0);
    EXPECT_EQ(0.0f, Symbol("g_pmAreaLight1Color")[0]);

    // Popped before it is destroyed, so the stack does not keep a pointer to a dead viewport.
    pmViewportStack_Pop();
    pmViewport_Destroy(viewport);
}
} // namespace
