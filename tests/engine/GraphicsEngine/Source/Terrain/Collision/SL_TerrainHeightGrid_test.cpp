/*
 * Checks the text form of a height grid: a "grid" line with cell counts, cell size and origin,
 * then one "row" line for each line of samples. Accepted text is followed through to a collision
 * built from it, while refused text must log its line number and leave the grid empty.
 */
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"

#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
bool Load(slTerrainHeightGrid& grid, const std::string& text) { return grid.LoadText(text.data(), text.size(), "test"); }
} // namespace

TEST(TerrainHeightGrid, ReadsAGridOfRows)
{
    slTerrainHeightGrid grid;
    // 2 by 1 cells need 3 samples in each of 2 rows. Comments, a blank line and a carriage return
    // are mixed in to show they are skipped.
    ASSERT_TRUE(Load(grid, "# comment\n"
                           "grid 2 1 10 -5 -5   # trailing comment\r\n"
                           "\n"
                           "row 1 2 3\n"
                           "row 4 5 6.5\n"));
    EXPECT_EQ(grid.cellsX, 2);
    EXPECT_EQ(grid.cellsZ, 1);
    EXPECT_EQ(grid.cellSize, 10.0f);
    EXPECT_EQ(grid.originX, -5.0f);
    EXPECT_EQ(grid.At(2, 1), 6.5f);
    std::unique_ptr<slTerrainCollision> collision(slTerrainCollision_CreateFromGrid(grid, 16));
    ASSERT_NE(collision, nullptr);
    float h = 0.0f;
    // With the origin at -5 and cells of 10, x = 0 is halfway between the samples 1 and 2 of the
    // first row, hence 1.5.
    ASSERT_TRUE(collision->GetHeight(0.0f, -5.0f, &h));
    EXPECT_NEAR(h, 1.5f, 1e-5f);
    EXPECT_EQ(collision->GetMaxHeight(), 6.5f);
}

TEST(TerrainHeightGrid, MalformedTextIsRefusedWithTheLine)
{
    struct Case
    {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"", "line 0"},
        {"row 1 2\n", "line 1"},
        {"grid 1 1 10 0 0\nrow 1 2\n", "line 2"},             // one row short at the end
        {"grid 1 1 10 0 0\nrow 1 2\nrow 1\n", "line 3"},      // too few heights
        {"grid 1 1 10 0 0\nrow 1 2\nrow 1 2 3\n", "line 3"},  // too many
        {"grid 1 1 10 0 0\nrow 1 2\nrow 1 2\nrow 1 2\n", "line 4"},
        {"grid 1 1 10 0 0\nrow 1 nan\n", "line 2"},
        {"grid 1 1 10 0 0\nrow 1 1e39\n", "line 2"},
        {"grid 1 1 10 0 0\nrow 1 2x\n", "line 2"},
        {"grid 0 1 10 0 0\n", "line 1"},
        {"grid 1025 1 10 0 0\n", "line 1"},
        {"grid 1 1 0 0 0\n", "line 1"},
        {"grid 1 1 -3 0 0\n", "line 1"},
        {"grid 1 1 10 0\n", "line 1"},
        {"grid 99999999999 1 10 0 0\n", "line 1"},
        {"grid 1 1 10 0 0\ngrid 1 1 10 0 0\n", "line 2"},
        {"hills 3\n", "line 1"},
    };
    for (const Case& c : cases)
    {
        slTerrainHeightGrid grid;
        // A new capture for each case keeps an earlier case's message from satisfying this one.
        twLogCapture log;
        EXPECT_FALSE(Load(grid, c.text)) << c.text;
        EXPECT_NE(log.Text().find(std::string("test ") + c.line), std::string::npos) << c.text << log.Text();
        EXPECT_TRUE(grid.heights.empty());
        EXPECT_EQ(grid.cellsX, 0);
    }
}

TEST(TerrainHeightGrid, EmbeddedZeroBytesAreBlanks)
{
    // The explicit length of 33 is needed: built from the pointer alone, the string would end at
    // the zero byte, after 21 characters.
    const std::string text("grid 1 1 10 0 0\nrow 1\0 2\nrow 3 4\n", 33);
    slTerrainHeightGrid grid;
    EXPECT_TRUE(grid.LoadText(text.data(), text.size(), "zeros"));
    EXPECT_EQ(grid.heights.size(), 4u);
}

TEST(TerrainHeightGrid, TheDemoLevelLoadsAndAMissingFileIsAnError)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    slTerrainHeightGrid grid;
    ASSERT_TRUE(grid.LoadFile((std::string(source) + "/data/levels/demo/terrain.txt").c_str()));
    EXPECT_EQ(grid.cellsX, 16);
    EXPECT_EQ(grid.cellsZ, 64);
    // Samples outnumber cells by one in each direction.
    EXPECT_EQ(grid.heights.size(), 17u * 65u);
    twLogCapture log;
    EXPECT_FALSE(grid.LoadFile("/nonexistent/terrain.txt"));
    EXPECT_NE(log.Text().find("cannot read"), std::string::npos);
    // The grid held the demo level until the failed load, so a null result shows that the failure
    // left no old data to build from.
    EXPECT_EQ(slTerrainCollision_CreateFromGrid(grid, 16), nullptr);
}
