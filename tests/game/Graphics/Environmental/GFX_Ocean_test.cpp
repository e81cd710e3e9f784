#include "Graphics/Environmental/GFX_Ocean.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(GfxOceanGrid, TheLevelsGridCoversTheUnitSquareWithTwoTrianglesACell)
{
    std::vector<gfxOceanVertex> vertices;
    std::vector<uint32_t> indices;
    gfxOcean::BuildGrid(32, 64, &vertices, &indices);
    ASSERT_EQ(vertices.size(), 2145u); // 33 x 65
    ASSERT_EQ(indices.size(), 12288u);
    EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 2144u);

    const gfxOceanVertex& last = vertices.back();
    EXPECT_EQ(last.uv0[0], 1.0f);
    EXPECT_EQ(last.uv0[1], 1.0f);
    EXPECT_NEAR(last.uv1[0], 1.0f, 1e-5f);
    EXPECT_NEAR(last.uv1[1], 1.0f, 1e-5f);
    EXPECT_EQ(last.position[0], 0.0f);
    EXPECT_EQ(last.position[1], 0.0f);
    const gfxOceanVertex& rowStart = vertices[33 * 2];
    EXPECT_EQ(rowStart.uv0[0], 0.0f);
    EXPECT_FLOAT_EQ(rowStart.uv0[1], 2.0f / 64.0f);

    // The first cell and the last: (i, i + 1, i + W) and (i + W, i + 1, i + W + 1).
    const uint32_t first[6] = {0, 1, 33, 33, 1, 34};
    EXPECT_TRUE(std::equal(first, first + 6, indices.begin()));
    const uint32_t i = 63 * 33 + 31;
    const uint32_t lastCell[6] = {i, i + 1, i + 33, i + 33, i + 1, i + 34};
    EXPECT_TRUE(std::equal(lastCell, lastCell + 6, indices.end() - 6));
}
