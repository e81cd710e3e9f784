// The terrain's cull-and-sort and level-of-detail grid kernels, run on parameter areas built by
// the fill functions, and the fatal scratch request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Job/JOB_Manager.h"
#include "Maths/MA_Scalar.h"
#include "SL_JobKernelTestArea.h"
#include "SL_TerrainJobs.h"

namespace
{
// A terrain of square tiles from the origin, boxes 10 high, a view along +z from z = 0.
class TerrainCullTest : public ::testing::Test
{
protected:
    // Resets the boxes, planes, view and output, so a test calls it first, then changes planes or
    // view, then calls Run. Changes made before it are lost.
    void MakeTerrain(uint32_t width, uint32_t height, float size)
    {
        header = slTerrainHeader{uint16_t(width), 0, uint16_t(height), 0, 4, size};
        boxes.assign(size_t(width) * height * 6, 0.0f);
        for (uint32_t row = 0; row < height; ++row)
            for (uint32_t column = 0; column < width; ++column)
            {
                // Row-major, six floats to a tile: in a terrain 4 wide, column 1 of row 2 is tile
                // 9 and starts at float 54.
                float* box = &boxes[(size_t(row) * width + column) * 6];
                // The minimum corner x, y, z comes first, then the maximum corner.
                const float b[6] = {column * size, 0, row * size, (column + 1) * size, 10, (row + 1) * size};
                std::copy(b, b + 6, box);
            }
        // Everything in front of every plane unless a test moves one.
        for (maPlane& p : planes)
            p = maPlane{maVector3D(0, 1, 0), 1e7f};
        view = maMatrix4x4_Identity; // depth = world z
        // Marker values that differ from what a run should give, so a test can tell a field that
        // was written from one left alone.
        std::fill(std::begin(output.tileIds), std::end(output.tileIds), uint16_t(0xABCD));
        std::fill(std::begin(output.depthRange), std::end(output.depthRange), 7.0f);
        output.count = 12345;
    }
    // Fills and runs in one go. The job keeps the addresses of params, enableByte and the rest, so
    // they are members of the fixture and not locals that could end before the kernel reads them.
    void Run(uint32_t slot, uint8_t enable = 1)
    {
        params = slTerrainCullPassParams_Make(header, slot);
        enableByte = enable;
        slTerrainCullAndSortJob_Fill(&bench.job, &params, boxes.data(), planes, &view, &enableByte, &output);
        bench.Run(SL_TerrainCullAndSortJob);
    }
    // Takes the first count entries; those beyond still hold the marker.
    std::vector<uint16_t> Ids() const { return std::vector<uint16_t>(output.tileIds, output.tileIds + output.count); }

    slJobKernelTestArea bench;
    slTerrainHeader header{};
    std::vector<float> boxes;
    maPlane planes[6];
    maMatrix4x4 view;
    uint8_t enableByte = 1;
    slTerrainCullPassParams params{};
    slTerrainCullOutput output{};
};

TEST_F(TerrainCullTest, FillSetsTheWordsAndTheSlotsPassRecord)
{
    MakeTerrain(4, 3, 100.0f);
    params = slTerrainCullPassParams_Make(header, 0);
    EXPECT_EQ(4u, params.width);
    EXPECT_EQ(3u, params.height);
    // Slot 0 asks for a depth range and is no shadow slot; slot 3 is the reverse.
    EXPECT_EQ(1u, params.depthRangeFlag);
    EXPECT_EQ(0u, params.shadowFlag);
    const slTerrainCullPassParams shadow = slTerrainCullPassParams_Make(header, 3);
    EXPECT_EQ(0u, shadow.depthRangeFlag);
    EXPECT_EQ(1u, shadow.shadowFlag);

    slTerrainCullAndSortJob_Fill(&bench.job, &params, boxes.data(), planes, &view, &enableByte, &output);
    // The kernel has not run here, so it is the fill function that turns the marker 12345 into 0.
    EXPECT_EQ(0u, output.count);
    EXPECT_EQ(&params, bench.job.GetPointer(0));
    EXPECT_EQ(boxes.data(), bench.job.GetPointer(1));
    EXPECT_EQ(static_cast<void*>(planes), bench.job.GetPointer(2));
    EXPECT_EQ(&view, bench.job.GetPointer(3));
    EXPECT_EQ(&enableByte, bench.job.GetPointer(4));
    EXPECT_EQ(output.tileIds, bench.job.GetPointer(12));
    EXPECT_EQ(&output.count, bench.job.GetPointer(13));
    EXPECT_EQ(output.depthRange, bench.job.GetPointer(14));
    // The same number is the longest list the kernel gives, as
    // MoreThan1024VisibleTilesListsTheNearest1024 shows.
    EXPECT_EQ(1024u, bench.job.GetWord(24));
}

TEST_F(TerrainCullTest, DisabledSlotLeavesCountZeroAndTheRestUntouched)
{
    MakeTerrain(4, 4, 100.0f);
    // The zero count comes from the fill function. With the enable byte at 0 the kernel must write
    // neither ids nor range, so the markers survive.
    Run(0, 0);
    EXPECT_EQ(0u, output.count);
    EXPECT_EQ(0xABCD, output.tileIds[0]);
    for (float v : output.depthRange)
        EXPECT_EQ(7.0f, v);
}

TEST_F(TerrainCullTest, IdsAreColumnAndRowAndTheListIsSortedNearToFar)
{
    MakeTerrain(6, 5, 100.0f);
    // A view along -x: depth = -x, so the highest column is nearest; x in [150, 450].
    view = maMatrix4x4{{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}};
    // A point is inside where normal * point + d is at least 0, so this plane keeps x >= 150 and
    // the next keeps x <= 450.
    planes[0] = maPlane{maVector3D(1, 0, 0), -150.0f};
    planes[1] = maPlane{maVector3D(-1, 0, 0), 450.0f};
    // Row 2 spans z 200 to 300 and only partly reaches past 250; a box that straddles a plane is
    // kept. Four columns by three rows make the 12 tiles.
    planes[2] = maPlane{maVector3D(0, 0, 1), -250.0f}; // z >= 250: rows 2 to 4
    Run(0);
    // Columns 1 (x 100-200) to 4 (x 400-500) reach into [150, 450].
    ASSERT_EQ(12u, output.count);
    std::vector<uint16_t> ids = Ids();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // The column is in the high byte and the row in the low one: 0x0402 is column 4, row 2.
        const uint32_t column = ids[i] >> 8, row = ids[i] & 0xFF;
        EXPECT_GE(column, 1u);
        EXPECT_LE(column, 4u);
        EXPECT_GE(row, 2u);
        EXPECT_LE(row, 4u);
        if (i > 0)
        {
            // Tiles of one column have equal depth here, so the order of their rows is left
            // unchecked.
            EXPECT_GE(ids[i - 1] >> 8, column) << "nearest (highest column) first";
        }
    }
    EXPECT_EQ(0x0400, ids[0] & 0xFF00);
    // Depth range: the centre depth -(x centre) less and plus half the box diagonal.
    const float half = std::sqrt(100.0f * 100.0f + 10.0f * 10.0f + 100.0f * 100.0f) * 0.5f;
    // The nearest listed centre is x = 450 and the farthest x = 150. Half the diagonal is about
    // 70.9, so the range runs from about -520.9 to -79.1, somewhat wider than the boxes' own -500
    // to -100.
    EXPECT_FLOAT_EQ(-450.0f - half, output.depthRange[2]);
    EXPECT_FLOAT_EQ(-150.0f + half, output.depthRange[5]);
    // Elements 0 and 3 keep the values of an empty range, the largest float as minimum and its
    // negative as maximum.
    EXPECT_EQ(maFloatMax, output.depthRange[0]);
    EXPECT_EQ(-maFloatMax, output.depthRange[3]);

    // The largest grid: the id of tile (255, 254).
    MakeTerrain(256, 256, 10.0f);
    // Column 254 ends at x = 2550, so x >= 2551 leaves column 255 alone.
    planes[0] = maPlane{maVector3D(1, 0, 0), -2551.0f};
    // Row 254 spans z 2540 to 2550. This plane cuts off row 253, which ends at 2540, and the next
    // cuts off row 255, which starts at 2550.
    planes[2] = maPlane{maVector3D(0, 0, 1), -2541.0f};
    planes[3] = maPlane{maVector3D(0, 0, -1), 2549.0f};
    Run(0);
    ASSERT_EQ(1u, output.count);
    // Column 255 and row 254 give 0xFF << 8 | 0xFE.
    EXPECT_EQ(0xFFFE, output.tileIds[0]);
}

TEST_F(TerrainCullTest, MoreThan1024VisibleTilesListsTheNearest1024)
{
    MakeTerrain(64, 64, 10.0f);
    // Depth = -z: the highest row is nearest.
    view = maMatrix4x4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
    // All 4096 tiles are inside the planes, four times what the list can hold.
    Run(0);
    ASSERT_EQ(1024u, output.count);
    std::vector<uint16_t> ids = Ids();
    for (uint16_t id : ids)
        EXPECT_GE(id & 0xFF, 48) << "the 16 nearest rows (64 x 16 tiles), whichever columns come first";
    // The depth range covers the listed tiles only: rows 48-63, boxes 10 x 10 x 10.
    const float half = std::sqrt(300.0f) * 0.5f;
    // Row 63 has its centre at z = 635 and row 48 at z = 485. With half a diagonal of about 8.66
    // the range is about -643.7 to -476.3; tiles that were dropped must not widen it.
    EXPECT_FLOAT_EQ(output.depthRange[2], -635.0f - half);
    EXPECT_FLOAT_EQ(output.depthRange[5], -485.0f + half);
    // Sorting a copy brings equal ids together, and ids itself keeps the draw order for the loop
    // below. With no duplicates, 1024 ids from rows 48 to 63 must be every tile of those rows
    // once.
    std::vector<uint16_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end()));
    for (size_t i = 1; i < ids.size(); ++i)
    {
        EXPECT_GE(ids[i - 1] & 0xFF, ids[i] & 0xFF) << "near to far: rows descending";
    }
}

TEST_F(TerrainCullTest, ShadowSlotsPullTheNearPlaneBackAndKeepTheRange)
{
    // Rows from z 0, 5000, 10000 and 15000; the near plane at z 26000, 6000 beyond the last row.
    struct Case
    {
        uint32_t slot;
        uint32_t count;
    };
    // Behind by up to 15000: rows whose far side reaches z 11000 (rows 2 and 3).
    for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{4, 2}})
    {
        // Rebuilt for each case to restore the output markers. The near plane has to be set after
        // it, since it resets the planes.
        MakeTerrain(1, 4, 5000.0f);
        planes[4] = maPlane{maVector3D(0, 0, 1), -26000.0f};
        // Slot 0 keeps z >= 26000, beyond the last row's end at 20000, so nothing is listed. Slots
        // 1 and 4 keep z >= 11000: row 1 ends at 10000 and is out, rows 2 and 3 end at 15000 and
        // 20000 and are in.
        Run(c.slot);
        EXPECT_EQ(c.count, output.count) << c.slot;
        // The range is empty in all three cases for two reasons: slot 0 lists no tile, while the
        // shadow slots list two but do not record their depths.
        EXPECT_EQ(maFloatMax, output.depthRange[2]) << c.slot;
        EXPECT_EQ(-maFloatMax, output.depthRange[5]) << c.slot;
    }
    // A plane pulled back in place would read -11000 after the last case.
    EXPECT_EQ(-26000.0f, planes[4].d) << "the caller's planes are not changed";
}

TEST(TerrainCullDeathTest, ScratchBelowTheSortsNeedIsFatal)
{
    // The statement runs in a child process, so the job manager made with too little scratch does
    // not stay behind for other tests. The fill function itself makes the request, so the kernel
    // is never reached and the null boxes are not read. 8191 is one byte short of the 8192 asked
    // for.
    EXPECT_DEATH(
        {
            jobManagerSettings settings;
            settings.scratchSize = 8191;
            jobManager::CreateInstance(settings);
            slJobKernelTestArea bench;
            slTerrainCullPassParams params{};
            maPlane planes[6] = {};
            maMatrix4x4 view = maMatrix4x4_Identity;
            uint8_t enable = 1;
            slTerrainCullOutput output{};
            slTerrainCullAndSortJob_Fill(&bench.job, &params, nullptr, planes, &view, &enable, &output);
        },
        "Job::SetScratchSize\\(\\): Amount of memory requested \\(8192 bytes\\) exceeds the amount currently "
        "supported \\(8191 bytes\\)");
}

// Level-of-detail grid: tile size 400, the camera over the centre of tile (0, 0).
class TerrainLodTest : public ::testing::Test
{
protected:
    static constexpr int32_t kSize = 32;
    TerrainLodTest() : heights(kSize * kSize, 0.0f), grid(kSize * kSize, 99.0f) {}

    // The camera is at (200, 0, 200), so a tile in row 0 with zero height is 400 * column away.
    // The grid is refilled with 99, which is no valid level, so a cell the kernel misses shows up.
    void Run(uint32_t levels, int32_t lookColumn, int32_t lookRow)
    {
        params = slTerrainLodGridParams{kSize, kSize, 200.0f, 0.0f, 200.0f, lookColumn, lookRow, levels, 400.0f};
        std::fill(grid.begin(), grid.end(), 99.0f);
        slTerrainLodGridJob_Fill(&bench.job, &params, heights.data(), grid.data());
        bench.Run(SL_TerrainLodGridJob);
    }
    float At(int32_t column, int32_t row) const { return grid[size_t(row) * kSize + column]; }
    // k + the blend fraction for a squared distance inside transition k.
    static float Blend(int k, double d2)
    {
        // The fraction runs over squared distances, not distances: at startSquared the result is
        // k, at endSquared k + 1, and halfway between the two squares k + 0.5.
        const slTerrainLodTransition& t = slTerrainLodDistances[k];
        return float(k + (d2 - t.startSquared) / (t.endSquared - t.startSquared));
    }

    // The job holds pointers to the members below, so they must outlast the run of the kernel.
    slJobKernelTestArea bench;
    slTerrainLodGridParams params{};
    std::vector<float> heights;
    std::vector<float> grid;
};

TEST_F(TerrainLodTest, LevelsAndBlendsByDistance)
{
    // Tile (6, 0) is 2400 away across and 1147 up: 2659 in all, inside the first transition.
    heights[6] = 1147.0f;
    // The height counts in the distance: 5760000 + 1315609 = 7075609 squared.
    const double d6 = 2400.0 * 2400.0 + 1147.0 * 1147.0;
    const double d12 = 4800.0 * 4800.0;
    struct Case
    {
        uint32_t levels;
        // A whole number is a tile between transitions; Blend(k, ...) is one inside transition k.
        // With n levels, from 1 to 4, the first n transitions blend and tiles past them stay at n
        // - 1, so one level gives column 6 a blend but column 7 a 0.
        float expected[6]; // tiles (3, 0), (6, 0), (7, 0), (9, 0), (12, 0), (13, 0)
    };
    const Case cases[] = {
        {4, {0, Blend(0, d6), 1, Blend(1, 3600.0 * 3600.0), Blend(2, d12), 3}},
        {9, {0, Blend(0, d6), 1, Blend(1, 3600.0 * 3600.0), Blend(2, d12), 3}}, // more than 4: as 4
        {0xFFFFFFFFu, {0, Blend(0, d6), 1, Blend(1, 3600.0 * 3600.0), Blend(2, d12), 3}},
        {1, {0, Blend(0, d6), 0, 0, 0, 0}}, // the one transition still blends
        {2, {0, Blend(0, d6), 1, Blend(1, 3600.0 * 3600.0), 1, 1}},
        {0, {-1, -1, -1, -1, -1, -1}},
    };
    const int32_t columns[6] = {3, 6, 7, 9, 12, 13};
    for (const Case& c : cases)
    {
        // Looking at column 8, row 0 computes columns 0 to 15 and rows 0 to 7, so the six tiles
        // checked are all inside the window.
        Run(c.levels, 8, 0);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(c.expected[i], At(columns[i], 0), 1e-5f) << c.levels << " levels, column " << columns[i];
        // Clamped while unsigned, then made signed before the 1 is taken off: 0xFFFFFFFF levels
        // give 3, and 0 levels give -1 where an unsigned subtraction would wrap round.
        const float coarsest = float(int32_t(std::min(c.levels, 4u)) - 1);
        // Column 20 is past the window's columns and row 31 past its rows, so the two checks cover
        // one direction each.
        EXPECT_EQ(coarsest, At(20, 0)) << "outside the window";
        EXPECT_EQ(coarsest, At(0, 31)) << "outside the window";
    }
}

TEST_F(TerrainLodTest, OnlyTheWindowAroundTheLookAheadTileIsComputed)
{
    struct Case
    {
        int32_t column, row;
        // The end column and row are exclusive. The window goes from 8 before the look-ahead tile
        // up to 8 past it, cut to the grid: column 20 gives 12 to 28, and column 31 gives 23 to
        // 39, cut to 32.
        int32_t firstColumn, endColumn, firstRow, endRow;
    };
    const Case cases[] = {
        {0, 0, 0, 8, 0, 8},
        {8, 8, 0, 16, 0, 16},
        {20, 10, 12, 28, 2, 18},
        {31, 31, 23, 32, 23, 32},
        {40, -20, 32, 32, 0, 0}, // wholly outside the grid: nothing computed
    };
    for (const Case& c : cases)
    {
        // Tiles of 10: every tile is nearer than 2560, so computed tiles get 0, the others 3.
        params = slTerrainLodGridParams{kSize, kSize, 0.0f, 0.0f, 0.0f, c.column, c.row, 4, 10.0f};
        // Cells outside the window must be written too, with the coarsest level, so no 99 may
        // remain anywhere in the grid.
        std::fill(grid.begin(), grid.end(), 99.0f);
        slTerrainLodGridJob_Fill(&bench.job, &params, heights.data(), grid.data());
        bench.Run(SL_TerrainLodGridJob);
        for (int32_t row = 0; row < kSize; ++row)
            for (int32_t column = 0; column < kSize; ++column)
            {
                // Where first equals end, as in the last case, no tile is inside and the whole
                // grid is expected to be 3.
                const bool inside =
                    column >= c.firstColumn && column < c.endColumn && row >= c.firstRow && row < c.endRow;
                ASSERT_EQ(inside ? 0.0f : 3.0f, At(column, row)) << c.column << "," << c.row << ": " << column << ","
                                                                  << row;
            }
    }
}
} // namespace
