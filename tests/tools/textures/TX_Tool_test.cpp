// The texture tool: descriptions and their errors, the patterns, DDS files with their chains
// and block compression, PNG files.
#include <gtest/gtest.h>

#include <cmath>

#include <stb_image.h>

#include <algorithm>

#include "PM_DDS.h"
#include "PM_Texture.h"
#include "TX_Tool.h"

namespace
{
txDescription Parse(const std::string& text)
{
    txDescription d;
    std::string error;
    EXPECT_TRUE(txTool_Parse(text, &d, &error)) << error;
    return d;
}
}  // namespace

TEST(TxTool, DescriptionsAndTheirErrors)
{
    const txDescription d = Parse("# sky\nsize 64 32  # wide\nformat dxt5\nmips full\npattern gradient horizontal "
                                  "0x000000FF 0xFFFFFFFF\n");
    EXPECT_EQ(d.width, 64u);
    EXPECT_EQ(d.height, 32u);
    EXPECT_EQ(d.format, uint32_t(pmD3DFormat_DXT5));
    EXPECT_EQ(d.levels, 0u);
    EXPECT_FALSE(d.vertical);
    const struct
    {
        const char* text;
        const char* error;
    } bad[] = {
        {"size 0 4\npattern checker 2 0x000000FF 0xFFFFFFFF\n", "line 1: size"},
        {"size 8 8\nformat bc7\npattern checker 2 0x000000FF 0xFFFFFFFF\n", "line 2: format"},
        {"size 8 8\nmips 0\npattern checker 2 0x000000FF 0xFFFFFFFF\n", "line 2: mips"},
        {"size 8 8\nmips 5\npattern checker 2 0x000000FF 0xFFFFFFFF\n", "more mip levels"},
        {"size 8 8\npattern stripes 2 0x000000FF 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 8 8\npattern checker 2 0x000000 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 8 8\npattern checker 0 0x000000FF 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 8 4\ncube yes\npattern checker 2 0x000000FF 0xFFFFFFFF\n", "square faces"},
        {"size 8 8\ncolour red\n", "line 2: unknown key \"colour\""},
        {"size 8 8\n", "needs a size and a pattern"},
        // Stops: at least two, rising inside 0..1, each with a colour.
        {"size 8 8\npattern stops vertical 0 0x000000FF\n", "line 2: pattern"},
        {"size 8 8\npattern stops vertical 0 0x000000FF 1\n", "line 2: pattern"},
        {"size 8 8\npattern stops vertical 0.5 0x000000FF 0.5 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 8 8\npattern stops vertical 0.6 0x000000FF 0.2 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 8 8\npattern stops vertical 0 0x000000FF 1.5 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 8 8\npattern stops diagonal 0 0x000000FF 1 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 8 8\npattern stops vertical x 0x000000FF 1 0xFFFFFFFF\n", "line 2: pattern"},
        // Blobs: a cell count, a seed, a positive softness, cells of at least 4 x 4 pixels.
        {"size 16 16\npattern blobs 0 1 1.5 0x00000000 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 16 16\npattern blobs 2 1 0 0x00000000 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 16 16\npattern blobs 2 1 nan 0x00000000 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 16 16\npattern blobs 2 1 1.5 0x00000000\n", "line 2: pattern"},
        {"size 16 16\npattern blobs 3 1 1.5 0x00000000 0xFFFFFFFF\n", "cells of at least 4 x 4"},
        {"size 16 16\npattern blobs 8 1 1.5 0x00000000 0xFFFFFFFF\n", "cells of at least 4 x 4"},
        {"size 16 16\npattern glow 0 0x00000000 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 16 16\npattern glow 2 0x00000000\n", "line 2: pattern"},
        {"size 16 16\npattern glow -1 0x00000000 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 16 16\npattern disc 0 2 0x00000000 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 16 16\npattern disc 3 0 0x00000000 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 16 16\npattern disc 3 2 0x00000000\n", "line 2: pattern"},
        // Rings: cells of 4 pixels or more that split the size, a band narrower than the radius.
        {"size 16 16\npattern rings 2 0.2 0x00000000 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 16 16\npattern rings 8 1 0x00000000 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 16 16\npattern rings 8 0 0x00000000 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 16 16\npattern rings 6 0.2 0x00000000 0xFFFFFFFF\n", "whole cells"},
        // Arrows: one of four directions and two colours.
        {"size 16 16\npattern arrow diagonal 0x00000000 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 16 16\npattern arrow left 0x00000000\n", "line 2: pattern"},
        // Digits: cells of 4 pixels or more, at least one across.
        {"size 16 16\npattern digits 3 0x00000000 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 16 16\npattern digits 8 0x00000000\n", "line 2: pattern"},
        {"size 16 16\npattern digits 32 0x00000000 0xFFFFFFFF\n", "at least one cell"},
    };
    for (const auto& b : bad)
    {
        txDescription d2;
        std::string error;
        EXPECT_FALSE(txTool_Parse(b.text, &d2, &error)) << b.text;
        EXPECT_NE(error.find(b.error), std::string::npos) << error;
    }
}

TEST(TxTool, PatternsReachTheirColours)
{
    const txDescription gradient = Parse("size 4 5\npattern gradient vertical 0x102030FF 0x50607000\n");
    const std::vector<uint8_t> g = txTool_Render(gradient, 0);
    EXPECT_EQ(std::vector<uint8_t>(g.begin(), g.begin() + 4), (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xFF}));
    EXPECT_EQ(std::vector<uint8_t>(g.end() - 4, g.end()), (std::vector<uint8_t>{0x50, 0x60, 0x70, 0x00}));
    EXPECT_EQ(g[4 * 4 * 2], 0x30);  // the middle row is half way
    const txDescription checker = Parse("size 4 4\npattern checker 2 0xFF0000FF 0x0000FFFF\n");
    const std::vector<uint8_t> c = txTool_Render(checker, 0);
    EXPECT_EQ(c[0], 0xFF);             // (0, 0) first colour
    EXPECT_EQ(c[2 * 4 + 2], 0xFF);     // (2, 0) second colour: blue
    EXPECT_EQ(c[(2 * 4 + 2) * 4], 0xFF);  // (2, 2) first again
    // Noise is the same for a seed and differs between seeds.
    const txDescription a = Parse("size 16 16\npattern noise 5 4 0x000000FF 0xFFFFFFFF\n");
    const txDescription b = Parse("size 16 16\npattern noise 6 4 0x000000FF 0xFFFFFFFF\n");
    EXPECT_EQ(txTool_Render(a, 0), txTool_Render(a, 0));
    EXPECT_NE(txTool_Render(a, 0), txTool_Render(b, 0));
    // Halving averages each 2 x 2 square; odd and unit sides clamp.
    const std::vector<uint8_t> half = pmImage_HalveRGBA(c, 4, 4);
    ASSERT_EQ(half.size(), 16u);
    EXPECT_EQ(half[0], 0xFF);
    const std::vector<uint8_t> column = {0, 0, 0, 0, 100, 0, 0, 0, 201, 0, 0, 0};
    const std::vector<uint8_t> shorter = pmImage_HalveRGBA(column, 1, 3);
    ASSERT_EQ(shorter.size(), 4u);
    EXPECT_EQ(shorter[0], 50);
}

// An arrow is a triangle with its base at 0.15 and its tip at 0.85 of the way it points.
TEST(TxTool, ArrowsPointTheirWay)
{
    const struct
    {
        const char* direction;
        uint32_t baseX, baseY;  // a pixel near the base's end (inside)
        uint32_t tipX, tipY;    // a pixel beside the tip (outside)
    } cases[] = {
        {"right", 4, 4, 12, 4},
        {"left", 15, 4, 3, 4},
        {"down", 4, 4, 4, 12},
        {"up", 4, 15, 4, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.direction);
        const txDescription d =
            Parse(std::string("size 20 20\npattern arrow ") + c.direction + " 0x00000000 0xFF8000FF\n");
        const std::vector<uint8_t> p = txTool_Render(d, 0);
        auto alpha = [&](uint32_t x, uint32_t y) { return p[(y * 20 + x) * 4 + 3]; };
        EXPECT_EQ(alpha(10, 10), 0xFF) << "the middle";
        EXPECT_EQ(p[(10 * 20 + 10) * 4 + 1], 0x80);
        EXPECT_EQ(alpha(c.baseX, c.baseY), 0xFF) << "near the base";
        EXPECT_EQ(alpha(c.tipX, c.tipY), 0x00) << "beside the tip";
        EXPECT_EQ(alpha(0, 0), 0x00);
        EXPECT_EQ(alpha(19, 19), 0x00);
    }
}

TEST(TxTool, ColourStopsBlendBetweenNeighboursAndHoldPastTheEnds)
{
    // Rows 0..8 sit at 0, 0.125 .. 1: the first stop at 0.25 holds above it, the last at 0.75
    // below it, and a row between two stops mixes only those two.
    const txDescription d =
        Parse("size 2 9\npattern stops vertical 0.25 0x000000FF 0.5 0x80808080 0.75 0xFF0000FF\n");
    const std::vector<uint8_t> p = txTool_Render(d, 0);
    auto row = [&](int y) { return std::vector<uint8_t>(p.begin() + y * 8, p.begin() + y * 8 + 4); };
    const struct
    {
        int y;
        std::vector<uint8_t> rgba;
    } rows[] = {
        {0, {0x00, 0x00, 0x00, 0xFF}}, {2, {0x00, 0x00, 0x00, 0xFF}}, {3, {0x40, 0x40, 0x40, 0xC0}},
        {4, {0x80, 0x80, 0x80, 0x80}}, {5, {0xC0, 0x40, 0x40, 0xC0}}, {6, {0xFF, 0x00, 0x00, 0xFF}},
        {8, {0xFF, 0x00, 0x00, 0xFF}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(row(r.y), r.rgba) << "row " << r.y;
    // Both columns of a row agree; horizontal stops run along the columns instead.
    EXPECT_TRUE(std::equal(p.begin() + 12, p.begin() + 16, p.begin() + 12 - 4));
    const txDescription across = Parse("size 3 1\npattern stops horizontal 0 0x000000FF 1 0xFEFEFEFF\n");
    const std::vector<uint8_t> a = txTool_Render(across, 0);
    EXPECT_EQ(a[4], 0x7F);
}

TEST(TxTool, BlobsFillEachCellWithASoftBlobAndLeaveItsBorderClear)
{
    const txDescription d = Parse("size 64 32\nformat argb\npattern blobs 2 9 1.5 0xFFFFFF00 0xFFFFFFFF\n");
    const std::vector<uint8_t> p = txTool_Render(d, 0);
    auto alpha = [&](uint32_t x, uint32_t y) { return int(p[(size_t(y) * 64 + x) * 4 + 3]); };
    // 2 x 2 cells of 32 x 16: each holds one blob, brightest near its middle, clear at its border
    // and falling off (never rising) along a line from its peak to its edge.
    for (uint32_t cy = 0; cy < 2; ++cy)
        for (uint32_t cx = 0; cx < 2; ++cx)
        {
            const uint32_t x0 = cx * 32, y0 = cy * 16;
            int peak = 0;
            uint32_t px = 0, py = 0;
            for (uint32_t y = y0; y < y0 + 16; ++y)
                for (uint32_t x = x0; x < x0 + 32; ++x)
                {
                    if (alpha(x, y) > peak)
                    {
                        peak = alpha(x, y);
                        px = x;
                        py = y;
                    }
                    if (x == x0 || y == y0 || x == x0 + 31 || y == y0 + 15)
                    {
                        EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
                    }
                }
            EXPECT_GT(peak, 200) << cx << "," << cy;
            EXPECT_NEAR(double(px), x0 + 16.0, 5.0);
            EXPECT_NEAR(double(py), y0 + 8.0, 3.0);
            for (uint32_t x = px; x + 1 < x0 + 32; ++x)
                EXPECT_GE(alpha(x, py) + 24, alpha(x + 1, py)) << x;  // ruffled, but no second peak
        }
    // The colour runs from the edge colour to the centre colour; other seeds move the blobs.
    EXPECT_EQ(p[0], 0xFF);
    const txDescription other = Parse("size 64 32\npattern blobs 2 10 1.5 0xFFFFFF00 0xFFFFFFFF\n");
    EXPECT_NE(txTool_Render(other, 0), p);
    // A softer fall-off covers less of the cell.
    const txDescription harder = Parse("size 64 32\npattern blobs 2 9 3 0xFFFFFF00 0xFFFFFFFF\n");
    const std::vector<uint8_t> q = txTool_Render(harder, 0);
    long sumSoft = 0, sumHard = 0;
    for (size_t i = 3; i < p.size(); i += 4)
        sumSoft += p[i], sumHard += q[i];
    EXPECT_LT(sumHard, sumSoft);
}

TEST(TxTool, AGlowIsBrightestAtTheCentreAndClearAtItsRim)
{
    const txDescription d = Parse("size 16 16\nformat argb\npattern glow 2 0x00000000 0xFFFFFFFF\n");
    const std::vector<uint8_t> p = txTool_Render(d, 0);
    auto at = [&](uint32_t x, uint32_t y, int c) { return int(p[(size_t(y) * 16 + x) * 4 + size_t(c)]); };
    // (1 - r)^2 with r from the centre to the inscribed circle: the four middle pixels
    // (r = 0.088) at 213, falling along the row, clear in the corners and at the edges.
    EXPECT_NEAR(at(7, 7, 3), 213, 1);
    EXPECT_EQ(at(7, 7, 3), at(8, 8, 3));
    for (uint32_t x = 8; x < 15; ++x)
        EXPECT_GT(at(x, 8, 3), at(x + 1, 8, 3)) << x;
    EXPECT_EQ(at(0, 0, 3), 0);
    EXPECT_EQ(at(15, 8, 3), at(15, 8, 0));
    EXPECT_LT(at(15, 8, 3), 3);
    // White as opaque as it is bright: every channel equal.
    for (size_t i = 0; i < p.size(); i += 4)
        ASSERT_TRUE(p[i] == p[i + 1] && p[i] == p[i + 2] && p[i] == p[i + 3]) << i;
    // A harder fall-off covers less.
    const std::vector<uint8_t> q = txTool_Render(Parse("size 16 16\npattern glow 4 0x00000000 0xFFFFFFFF\n"), 0);
    EXPECT_LT(q[(8 * 16 + 11) * 4 + 3], p[(8 * 16 + 11) * 4 + 3]);
}

TEST(TxTool, APropellerDiscBlursAlongItsBladesAndIsClearOutsideAndAtTheHub)
{
    const txDescription d = Parse("size 64 64\nformat argb\npattern disc 3 2 0x00000000 0xFFFFFFFF\n");
    const std::vector<uint8_t> p = txTool_Render(d, 0);
    const std::vector<uint8_t> four =
        txTool_Render(Parse("size 64 64\npattern disc 4 2 0x00000000 0xFFFFFFFF\n"), 0);
    auto alphaOf = [](const std::vector<uint8_t>& image, float u, float v) {
        const uint32_t x = uint32_t((u * 0.5f + 0.5f) * 64.0f), y = uint32_t((v * 0.5f + 0.5f) * 64.0f);
        return int(image[(size_t(y) * 64 + x) * 4 + 3]);
    };
    auto alpha = [&](float u, float v) { return alphaOf(p, u, v); };
    // Along a blade (angle 0 and every third of a turn) against half-way between two blades.
    for (float angle : {0.0f, 2.0944f, 4.18879f})
        EXPECT_GT(alpha(0.7f * std::cos(angle), 0.7f * std::sin(angle)), 150) << angle;
    EXPECT_LT(alpha(0.7f * std::cos(1.0472f), 0.7f * std::sin(1.0472f)), 10);
    // The blur grows towards the tip; the corners and the hub are clear.
    EXPECT_GT(alpha(0.9f, 0.0f), alpha(0.3f, 0.0f));
    EXPECT_EQ(alpha(-0.99f, -0.99f), 0);
    EXPECT_EQ(p[(size_t(32) * 64 + 32) * 4 + 3], 0);
    // Four blades blur where three leave a gap.
    EXPECT_GT(alphaOf(four, 0.7f * std::cos(1.0472f), 0.7f * std::sin(1.0472f)),
              alpha(0.7f * std::cos(1.0472f), 0.7f * std::sin(1.0472f)));
}

TEST(TxTool, RingsFillTheirBandInEveryCellAndLeaveTheCentreAndCornersClear)
{
    const std::vector<uint8_t> p =
        txTool_Render(Parse("size 128 64\nformat argb\npattern rings 64 0.25 0x00000000 0xFFFFFFFF\n"), 0);
    auto alpha = [&](uint32_t x, uint32_t y) { return int(p[(size_t(y) * 128 + x) * 4 + 3]); };
    for (uint32_t cell : {0u, 64u})
    {
        // The band lies between 24 and 32 pixels from the cell's centre (32, 32).
        EXPECT_EQ(alpha(cell + 32, 32), 0) << cell;
        EXPECT_EQ(alpha(cell + 32 + 28, 32), 255) << cell;
        EXPECT_EQ(alpha(cell + 32, 32 - 28), 255) << cell;
        EXPECT_EQ(alpha(cell + 32 + 12, 32), 0) << cell;
        EXPECT_EQ(alpha(cell + 1, 1), 0) << cell;
    }
    // Both cells alike.
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            ASSERT_EQ(alpha(x, y), alpha(x + 64, y)) << x << "," << y;
    // The edge is anti-aliased: some pixels lie between clear and full.
    EXPECT_TRUE(std::any_of(p.begin(), p.end(), [](uint8_t b) { return b > 0 && b < 255; }));
}

// Digits: each cell its own seven-segment digit (the segments sampled at their middles), cell 10
// the unlimited mark and the cells after it clear.
TEST(TxTool, DigitsLightTheirSegmentsCellByCell)
{
    const uint32_t width = 256, cell = 16, height = 16;
    const std::vector<uint8_t> p =
        txTool_Render(Parse("size 256 16\nformat argb\npattern digits 16 0xFFFFFF00 0xFFFFFFFF\n"), 0);
    auto lit = [&](uint32_t glyph, float u, float v) {
        const uint32_t x = glyph * cell + uint32_t(u * float(cell)), y = uint32_t(v * float(height));
        return p[(size_t(y) * width + x) * 4 + 3] > 128;
    };
    // a top, b top right, c bottom right, d bottom, e bottom left, f top left, g middle.
    const struct
    {
        float u, v;
    } segments[7] = {{0.5f, 0.15f}, {0.72f, 0.3f}, {0.72f, 0.7f}, {0.5f, 0.85f}, {0.28f, 0.7f}, {0.28f, 0.3f}, {0.5f, 0.5f}};
    const char* expected[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
    for (uint32_t digit = 0; digit < 10; ++digit)
        for (int s = 0; s < 7; ++s)
            EXPECT_EQ(lit(digit, segments[s].u, segments[s].v), std::string(expected[digit]).find(char('a' + s)) != std::string::npos)
                << "digit " << digit << " segment " << char('a' + s);
    // The unlimited mark: its two loops lit left and right of the middle, open at their centres.
    EXPECT_TRUE(lit(10, 0.16f, 0.5f));
    EXPECT_TRUE(lit(10, 0.84f, 0.5f));
    EXPECT_FALSE(lit(10, 0.32f, 0.5f));
    EXPECT_FALSE(lit(10, 0.68f, 0.5f));
    for (uint32_t x = 11 * cell; x < width; ++x)
        for (uint32_t y = 0; y < height; ++y)
            ASSERT_EQ(p[(size_t(y) * width + x) * 4 + 3], 0) << x << "," << y;
    // Strokes are anti-aliased at the edges that fall inside pixels.
    EXPECT_TRUE(std::any_of(p.begin(), p.end(), [](uint8_t b) { return b > 0 && b < 255; }));
}

// Tiling noise fills a volume: the same bytes every run, not flat, its slices wrapping smoothly
// (the last slice next to the first as close as any two neighbours), and only volumes take it.
TEST(TxTool, TilingNoiseFillsAVolumeThatWrapsAndIsTheSameEveryRun)
{
    const txDescription d = Parse("size 16 16 16\nmips 1\npattern tilenoise 2 4 0x000000FF 0xFFFFFFFF\n");
    EXPECT_EQ(d.depth, 16u);
    const std::vector<uint8_t> a = txTool_RenderVolume(d);
    ASSERT_EQ(a.size(), 16u * 16u * 16u * 4u);
    EXPECT_EQ(a, txTool_RenderVolume(d));
    uint8_t lo = 255, hi = 0;
    int stepInside = 0, stepAcross = 0;
    auto at = [&](uint32_t x, uint32_t y, uint32_t z) { return int(a[((z * 16 + y) * 16 + x) * 4]); };
    for (uint32_t z = 0; z < 16; ++z)
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
            {
                lo = std::min(lo, uint8_t(at(x, y, z)));
                hi = std::max(hi, uint8_t(at(x, y, z)));
                EXPECT_EQ(a[((z * 16 + y) * 16 + x) * 4 + 3], 0xFF);
                if (x < 15)
                    stepInside = std::max(stepInside, std::abs(at(x + 1, y, z) - at(x, y, z)));
            }
    for (uint32_t i = 0; i < 16; ++i)
        for (uint32_t j = 0; j < 16; ++j)
            stepAcross = std::max({stepAcross, std::abs(at(15, i, j) - at(0, i, j)), std::abs(at(i, 15, j) - at(i, 0, j)),
                                   std::abs(at(i, j, 15) - at(i, j, 0))});
    EXPECT_GT(hi - lo, 64);
    EXPECT_LE(stepAcross, stepInside);
    // The DDS file is one volume level.
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(txTool_BuildDds(d, &file, &error)) << error;
    pmDdsImage image;
    ASSERT_TRUE(pmDds_Parse(file.data(), file.size(), &image, nullptr));
    EXPECT_TRUE(image.volume);
    EXPECT_EQ(image.depth, 16u);
    EXPECT_EQ(image.levels, 1u);
    EXPECT_EQ(image.dataSize, a.size());
    EXPECT_FALSE(txTool_BuildPng(d, &file, &error));
    const char* const refused[] = {
        "size 8 8\npattern tilenoise 2 4 0x000000FF 0xFFFFFFFF\n",         // not a volume
        "size 8 8 8\npattern noise 1 4 0x000000FF 0xFFFFFFFF\n",           // a volume of other noise
        "size 8 8 8\nmips full\npattern tilenoise 2 4 0x000000FF 0xFFFFFFFF\n",
        "size 8 8 8\nformat dxt1\npattern tilenoise 2 4 0x000000FF 0xFFFFFFFF\n",
        "size 8 8 1\npattern tilenoise 2 4 0x000000FF 0xFFFFFFFF\n",
        "size 8 8 8\npattern tilenoise 0 4 0x000000FF 0xFFFFFFFF\n",
    };
    for (const char* text : refused)
    {
        txDescription out;
        EXPECT_FALSE(txTool_Parse(text, &out, &error)) << text;
    }
}

TEST(TxTool, DdsFilesCarryTheirChainsAndFormats)
{
    const struct
    {
        const char* format;
        uint32_t d3d;
        bool cube;
    } cases[] = {{"argb", pmD3DFormat_A8R8G8B8, false}, {"xrgb", pmD3DFormat_X8R8G8B8, false},
                 {"l8", pmD3DFormat_L8, false},         {"dxt1", pmD3DFormat_DXT1, false},
                 {"dxt3", pmD3DFormat_DXT3, false},     {"dxt5", pmD3DFormat_DXT5, false},
                 {"dxt1", pmD3DFormat_DXT1, true}};
    for (const auto& c : cases)
    {
        const txDescription d = Parse(std::string("size 16 16\nmips full\nformat ") + c.format +
                                      (c.cube ? "\ncube yes" : "") + "\npattern checker 4 0xFF8000FF 0x0080FF80\n");
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(txTool_BuildDds(d, &file, &error)) << error;
        pmDdsImage image;
        ASSERT_TRUE(pmDds_Parse(file.data(), file.size(), &image, nullptr)) << c.format;
        EXPECT_EQ(image.format, c.d3d) << c.format;
        EXPECT_EQ(image.levels, 5u);
        EXPECT_EQ(image.faces, c.cube ? 6u : 1u);
        EXPECT_EQ(image.dataSize + pmDds_HeaderSize, file.size());
    }
    // A plain file holds the pattern's own pixels, blue first.
    const txDescription plain = Parse("size 2 1\npattern gradient horizontal 0x11223344 0x55667788\n");
    std::vector<uint8_t> file;
    ASSERT_TRUE(txTool_BuildDds(plain, &file, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.end()),
              (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x44, 0x77, 0x66, 0x55, 0x88}));
    // A solid DXT5 block keeps its colour and alpha.
    const txDescription solid = Parse("size 4 4\nformat dxt5\npattern checker 4 0xFF0000FF 0xFF0000FF\n");
    ASSERT_TRUE(txTool_BuildDds(solid, &file, nullptr));
    EXPECT_EQ(file[128], 0xFF);  // alpha endpoint
    EXPECT_EQ(uint32_t(file[136] | file[137] << 8), 0xF800u);  // colour endpoint: pure red
}

TEST(TxTool, PngFilesDecodeToThePattern)
{
    const txDescription d = Parse("size 6 3\npattern checker 1 0x10203040 0xA0B0C0D0\n");
    std::vector<uint8_t> file;
    ASSERT_TRUE(txTool_BuildPng(d, &file, nullptr));
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + size_t(w) * h * 4), txTool_Render(d, 0));
    stbi_image_free(pixels);
}

TEST(TxTool, CommandLine)
{
    char tool[] = "twtex";
    char info[] = "info";
    char missing[] = "/nonexistent/file.dds";
    char* infoArgs[] = {tool, info, missing};
    EXPECT_EQ(txTool_Main(3, infoArgs), 1);
    char* none[] = {tool};
    EXPECT_EQ(txTool_Main(1, none), 2);
}
