#include "Graphics/Environmental/GFX_Ocean.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

TEST(GfxOceanProjector, IsLiftedAndAimedOnlyCloseToTheSeaAndNotLookingLevel)
{
    const float down45 = 0.70710678f;
    struct Case
    {
        const char* name;
        maVector3D position;
        maVector3D forward;
        bool aimed;
        float height; // after the lift
    };
    const Case cases[] = {
        {"10 above, 45 degrees down", maVector3D(0, 10, 0), maVector3D(0, -down45, down45), true, 610.0f},
        {"5000 above", maVector3D(0, 5000, 0), maVector3D(0, -down45, down45), false, 5000.0f},
        {"low and level", maVector3D(0, 10, 0), maVector3D(0, 0.005f, 0.99998f), false, 10.0f},
        {"3 under the sea", maVector3D(0, -3, 0), maVector3D(0, -down45, down45), true, 613.0f},
    };
    for (const Case& c : cases)
    {
        maVector3D position = c.position;
        maVector3D forward = c.forward;
        EXPECT_EQ(gfxOcean::AimProjector(10.0f, &position, &forward), c.aimed) << c.name;
        EXPECT_FLOAT_EQ(position.y, c.height) << c.name;
        if (!c.aimed)
        {
            EXPECT_EQ(forward.y, c.forward.y) << c.name;
            EXPECT_EQ(forward.z, c.forward.z) << c.name;
        }
    }
    // 45 degrees down from 610: the weight 1 - (1 - 0.7071)^5 aims almost exactly where the ray
    // meets the sea, 610 ahead (the other aim lies 7.07 ahead).
    maVector3D position(0, 10, 0);
    maVector3D forward(0, -down45, down45);
    gfxOcean::AimProjector(10.0f, &position, &forward);
    const float weight = 1.0f - std::pow(1.0f - down45, 5.0f);
    EXPECT_NEAR(weight, 0.998f, 0.001f);
    EXPECT_FLOAT_EQ(forward.y, -610.0f);
    EXPECT_NEAR(forward.z, 610.0f * weight + 10.0f * down45 * (1.0f - weight), 0.01f);
}
