/*
 * Exercises flat water polygons in the x-z plane and the text loader that builds a level's sea,
 * rivers and lakes out of them. The loader reads line by line: a river or lake line opens a body
 * with a name and a height, and the piece lines after it add polygons to that body. Loading is all
 * or nothing, so one bad line makes the load fail and leaves no water behind.
 */
#include "Graphics/Environmental/GFX_WaterPolygon.h"

#include "Collision/CN_WaterCollisionShape.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(WaterPolygon, ConvexityBoundsCentroidAndInside)
{
    const gfxWaterPolygon square({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    EXPECT_TRUE(square.IsConvex());
    EXPECT_TRUE(gfxWaterPolygon({{0, 0}, {0, 4}, {4, 4}, {4, 0}}).IsConvex()); // the other winding
    // The corner at (1, 1) dents the outline: the turn is +4 at (4, 0) but -8 here, and mixed
    // signs mean not convex.
    EXPECT_FALSE(gfxWaterPolygon({{0, 0}, {4, 0}, {1, 1}, {0, 4}}).IsConvex());
    EXPECT_FALSE(gfxWaterPolygon({{0, 0}, {4, 0}}).IsConvex());
    float b[4];
    square.GetBounds(b);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[3], 4.0f);
    EXPECT_EQ(square.GetCentroid().x, 2.0f);
    gfxWaterPoint a, c;
    // Edge 3 is the closing one, so its end wraps round to the first point: it runs from (0, 4) to
    // (0, 0).
    square.GetEdge(3, &a, &c);
    EXPECT_EQ(a.z, 4.0f);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_TRUE(square.ContainsPoint(1, 1));
    EXPECT_FALSE(square.ContainsPoint(5, 1));
    EXPECT_FALSE(gfxWaterPolygon().ContainsPoint(0, 0));
}

TEST(LevelWater, ReadsSeaBodiesAndPieces)
{
    const std::string text = "sea -1.5\n"
                             "river Thames 3 # the river\n"
                             "piece 0 0 10 0 10 10\n"
                             "piece 10 0 20 0 20 10 10 10\n"
                             "lake Pond 7\n"
                             "piece 0 0 1 0 1 1\n";
    gfxLevelWater water;
    ASSERT_TRUE(water.LoadText(text.data(), text.size(), "level"));
    EXPECT_TRUE(water.HasWater());
    EXPECT_EQ(water.GetSeaLevel(), -1.5f);
    ASSERT_EQ(water.GetRivers().size(), 1u);
    EXPECT_EQ(water.GetRivers()[0]->name, "Thames");
    ASSERT_EQ(water.GetRivers()[0]->shapes.size(), 2u);
    // A piece line carries no height; each shape takes its body's, here the river's 3.
    EXPECT_EQ(water.GetRivers()[0]->shapes[1]->height, 3.0f);
    ASSERT_EQ(water.GetWaterBodies().size(), 1u);
    EXPECT_EQ(water.GetWaterBodies()[0]->height, 7.0f);
}

TEST(LevelWater, MalformedTextIsRefusedAndNothingKept)
{
    struct Case
    {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"river r 1\n\npiece 0 0 1 0 1 1\nrock\n", 7}, // after a good river
        {"lake a 1\npiece 0 0 1 0\n", 5},               // two points
        {"lake a 1\npiece 0 0 1 0 1\n", 5},             // odd count
        {"lake a 1\npiece 0 0 1 0 1 inf\n", 5},
        {"lake a\n", 4},
        {"lake a x\n", 4},
        {"sea\n", 4},
        {"sea 1 2\n", 4},
        {"ocean 3\n", 4},
    };
    for (const Case& c : cases)
    {
        gfxLevelWater water;
        const std::string good = "sea 1\nlake b 2\npiece 0 0 1 0 1 1\n";
        const std::string all = good + c.text;
        twLogCapture log;
        EXPECT_FALSE(water.LoadText(all.data(), all.size(), "bad")) << c.text;
        EXPECT_NE(log.Text().find("gfxLevelWater - bad line " + std::to_string(c.line) + ":"), std::string::npos)
            << c.text << log.Text();
        // The prefix alone gives a sea and a lake, so this shows that what was already read is
        // dropped too.
        EXPECT_FALSE(water.HasWater());
        EXPECT_TRUE(water.GetWaterBodies().empty());
    }
    gfxLevelWater early;
    // A piece needs a river or lake line before it.
    const std::string orphan = "piece 0 0 1 0 1 1\n";
    EXPECT_FALSE(early.LoadText(orphan.data(), orphan.size(), "orphan"));
    // 65 points make 130 numbers, an even count, so the odd-count rule is not what refuses this
    // piece.
    std::string many = "lake a 1\npiece";
    for (int i = 0; i < 65; ++i)
        many += " 0 0";
    gfxLevelWater water;
    EXPECT_FALSE(water.LoadText(many.data(), many.size(), "many"));
}

TEST(LevelWater, TheDemoLevelHasASeaAndOneLake)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    // Must stop the test here, since building a std::string from null is undefined.
    ASSERT_NE(source, nullptr);
    gfxLevelWater water;
    ASSERT_TRUE(water.LoadFile((std::string(source) + "/data/levels/demo/water.txt").c_str()));
    EXPECT_TRUE(water.HasWater());
    EXPECT_EQ(water.GetSeaLevel(), 0.0f);
    ASSERT_EQ(water.GetWaterBodies().size(), 1u);
    EXPECT_TRUE(water.GetWaterBodies()[0]->shapes[0]->ContainsPoint(600, 600));
    EXPECT_FALSE(water.LoadFile("/nonexistent/water.txt"));
}
