/*
 * Tests the water polygon's geometry and the loading of lakes and rivers from XML. Small helpers
 * write the XML for one lake or river, WaterFile wraps the elements in the root, and Load hands
 * the text to a gfxLevelWater whose bodies, shapes and surface totals are then checked. The cases
 * go from well-formed water through defaults and faulty elements to files refused as a whole, and
 * end with the demo level's own file. Points are given as x and z on the ground plane; a body's
 * height is a separate value.
 */
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"

#include "Collision/CN_WaterCollisionShape.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

TEST(WaterPolygon, ConvexityBoundsCentroidAndInside)
{
    const gfxWaterPolygon square({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    EXPECT_TRUE(square.IsConvex());
    EXPECT_TRUE(gfxWaterPolygon({{0, 0}, {0, 4}, {4, 4}, {4, 0}}).IsConvex()); // the other winding
    // The point (1, 1) dents the outline: the turn at (4, 0) has a cross product of 4 and the turn
    // at (1, 1) one of -8, and a convex outline keeps one sign.
    EXPECT_FALSE(gfxWaterPolygon({{0, 0}, {4, 0}, {1, 1}, {0, 4}}).IsConvex());
    EXPECT_FALSE(gfxWaterPolygon({{0, 0}, {4, 0}}).IsConvex());
    float b[4];
    square.GetBounds(b);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[3], 4.0f);
    EXPECT_EQ(square.GetCentroid().x, 2.0f);
    gfxWaterPoint a, c;
    // Edge 3 starts at the last point, (0, 4), and closes the outline by wrapping round to point
    // 0.
    square.GetEdge(3, &a, &c);
    EXPECT_EQ(a.z, 4.0f);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_TRUE(square.ContainsPoint(1, 1));
    EXPECT_FALSE(square.ContainsPoint(5, 1));
    EXPECT_FALSE(gfxWaterPolygon().ContainsPoint(0, 0));
}

namespace
{
// A water file of the given elements.
std::string WaterFile(const std::string& elements) { return "<WaterBodies>" + elements + "</WaterBodies>"; }

// Each point's z is written as the file's Y. The fans hold signed indexes into the points and are
// written unchecked, so a test can put in a negative or too large one.
std::string Lake(const std::vector<gfxWaterPoint>& points, const std::vector<std::vector<int>>& fans,
                 const std::string& attributes = "Height=\"5\"", const std::string& colour = "")
{
    std::ostringstream text;
    text << "<WaterBody " << attributes << ">" << colour << "<ControlPoints>";
    for (const gfxWaterPoint& p : points)
        text << "<Vector2D X=\"" << p.x << "\" Y=\"" << p.z << "\"/>";
    text << "</ControlPoints><ControlPointIndexList>";
    for (const std::vector<int>& fan : fans)
    {
        text << "<IndexList>";
        for (int index : fan)
            text << "<Index>" << index << "</Index>";
        text << "</IndexList>";
    }
    text << "</ControlPointIndexList></WaterBody>";
    return text.str();
}

struct RiverPoint
{
    float x, z, width;
};

// Z is a fixed 99 that no expected value contains, so a loader that took the height or the width
// from it would fail the tests. The height comes from the attribute and the width from W.
std::string River(const std::vector<RiverPoint>& points, const std::string& attributes = "Height=\"3\"")
{
    std::ostringstream text;
    text << "<BasicRiver " << attributes << "><ControlPoints>";
    for (const RiverPoint& p : points)
        text << "<Vector4D X=\"" << p.x << "\" Y=\"" << p.z << "\" Z=\"99\" W=\"" << p.width << "\"/>";
    text << "</ControlPoints></BasicRiver>";
    return text.str();
}

// The name passed here is the one that the load failure message quotes, which the malformed cases
// look for.
bool Load(gfxLevelWater& water, const std::string& text) { return water.LoadBuffer(text.data(), text.size(), "test.xml"); }

// The cast and the index are unchecked, so tests assert the number of bodies first when it is in
// doubt.
const gfxWaterBody& LakeAt(const gfxLevelWater& water, size_t i) { return *static_cast<const gfxWaterBody*>(water.GetWaterBodies()[i]); }
const gfxRiver& RiverAt(const gfxLevelWater& water, size_t i) { return *static_cast<const gfxRiver*>(water.GetRivers()[i]); }

std::vector<std::pair<float, float>> Points(const gfxWaterPolygon& polygon)
{
    std::vector<std::pair<float, float>> points;
    for (const gfxWaterPoint& p : polygon.GetPoints())
        points.emplace_back(p.x, p.z);
    return points;
}

using PointList = std::vector<std::pair<float, float>>;

// The points of a built outline, to rounding.
void ExpectNear(const gfxWaterPolygon& polygon, const PointList& expected)
{
    const PointList points = Points(polygon);
    // A failed assert leaves only this helper, not the calling test, and keeps the loop from
    // indexing past the shorter list.
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_NEAR(points[i].first, expected[i].first, 1e-4f) << i;
        EXPECT_NEAR(points[i].second, expected[i].second, 1e-4f) << i;
    }
}
}  // namespace

TEST(WaterFile, ASquareLakeIsOneShapeWithItsColourDepthAndSurface)
{
    gfxLevelWater water;
    water.SetSea(true, -2.0f);
    ASSERT_TRUE(Load(water, WaterFile(Lake({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 1, 2, 3}},
                                           "Height=\"7\" MaxVisibleDepth=\"12\"",
                                           "<Color r=\"255\" g=\"51\" b=\"0\" a=\"255\"/>"))));
    EXPECT_TRUE(water.HasWater()); // the sea is the environment's, not the file's
    EXPECT_EQ(water.GetSeaLevel(), -2.0f);
    ASSERT_EQ(water.GetWaterBodies().size(), 1u);
    const gfxWaterBody& lake = LakeAt(water, 0);
    ASSERT_EQ(lake.shapes.size(), 1u);
    EXPECT_EQ(Points(lake.shapes[0]->polygon), (PointList{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_EQ(lake.height, 7.0f);
    EXPECT_EQ(lake.shapes[0]->height, 7.0f);
    EXPECT_EQ(lake.maxVisibleDepth, 12.0f);
    // Colour bytes are scaled by 255: 255 becomes 1 and 51 becomes 0.2.
    EXPECT_FLOAT_EQ(lake.colour[0], 1.0f);
    EXPECT_FLOAT_EQ(lake.colour[1], 0.2f);
    EXPECT_FLOAT_EQ(lake.colour[3], 1.0f);
    ASSERT_EQ(lake.vertices.size(), 4u);
    EXPECT_EQ(lake.vertices[2].position.y, 7.0f);
    // Vertex 2 is the corner at (10, 10), and 10 / 200 is 0.05.
    EXPECT_FLOAT_EQ(lake.vertices[2].uvw[0], 0.05f);
    EXPECT_EQ(lake.vertices[2].normal.y, 1.0f);
    EXPECT_EQ(lake.boundsMin.x, 0.0f);
    EXPECT_EQ(lake.boundsMax.z, 10.0f);
    ASSERT_EQ(lake.fans.size(), 1u);
    EXPECT_EQ(lake.fans[0], (std::vector<uint16_t>{0, 1, 2, 3}));
    // The sea is in neither total: counted in, it would make 2 surfaces with a height sum of 7 - 2
    // = 5.
    EXPECT_EQ(water.GetSurfaceCount(), 1);
    EXPECT_EQ(water.GetSurfaceHeightSum(), 7.0f);
}

TEST(WaterFile, AConcaveLakeSplitsItsFansIntoConvexRuns)
{
    // An L: adding point 4 to the run (0, 1, 2, 3) breaks convexity.
    const std::vector<gfxWaterPoint> l = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    gfxLevelWater water;
    ASSERT_TRUE(Load(water, WaterFile(Lake(l, {{0, 1, 2, 3, 4, 5}}))));
    const gfxWaterBody& lake = LakeAt(water, 0);
    ASSERT_EQ(lake.shapes.size(), 2u);
    EXPECT_EQ(Points(lake.shapes[0]->polygon), (PointList{{0, 0}, {20, 0}, {20, 10}, {10, 10}}));
    // The second run starts again from the fan's first point and the last point of the run before
    // it, then takes points 4 and 5. The two shapes so share the edge from (0, 0) to (10, 10) and
    // leave no gap between them.
    EXPECT_EQ(Points(lake.shapes[1]->polygon), (PointList{{0, 0}, {10, 10}, {10, 20}, {0, 20}}));
    EXPECT_TRUE(lake.shapes[0]->ContainsPoint(15, 5));
    EXPECT_TRUE(lake.shapes[1]->ContainsPoint(5, 15));
    // (15, 15) lies in the notch of the L, inside the lake's bounds but outside the water.
    EXPECT_FALSE(lake.shapes[0]->ContainsPoint(15, 15) || lake.shapes[1]->ContainsPoint(15, 15));
    // A convex lake keeps one shape whatever its fans.
    gfxLevelWater square;
    ASSERT_TRUE(Load(square, WaterFile(Lake({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{0, 1, 2}, {0, 2, 3}}))));
    // Shapes made fan by fan would number two here, one for each triangle.
    EXPECT_EQ(LakeAt(square, 0).shapes.size(), 1u);
}

TEST(WaterFile, DefaultsOfAbsentAttributesAndElements)
{
    gfxLevelWater water;
    ASSERT_TRUE(Load(water, WaterFile(Lake({{0, 0}, {1, 0}, {1, 1}}, {{0, 1, 2}}, "Height=\"\"") +
                                      River({{0, 0, 2}, {0, 10, 2}}, ""))));
    const gfxWaterBody& lake = LakeAt(water, 0);
    EXPECT_EQ(lake.height, 0.0f);
    EXPECT_EQ(lake.maxVisibleDepth, 0.0f);
    for (float c : lake.colour)
        EXPECT_EQ(c, 0.0f);
    const gfxRiver& river = RiverAt(water, 0);
    EXPECT_EQ(river.flowSpeed, 0.0f); // absent: 0, not the empty river's 100
    EXPECT_EQ(river.height, 0.0f);
    // The default of 100 holds only for a river built in code; loading overwrites it even when the
    // attribute is absent.
    EXPECT_EQ(gfxRiver().flowSpeed, 100.0f);
}

TEST(WaterFile, ARiverOfTwoPointsIsOneQuadWithPushedOutEnds)
{
    gfxLevelWater water;
    ASSERT_TRUE(Load(water, WaterFile(River({{0, 0, 10}, {0, 100, 10}}, "Height=\"4\" FlowSpeed=\"2\"") )));
    ASSERT_EQ(water.GetRivers().size(), 1u);
    const gfxRiver& river = RiverAt(water, 0);
    // Half the width of 10 puts the banks at x = 5 and x = -5, and each end is pushed out by the
    // same 5, from 0 to -5 and from 100 to 105. The outline runs up one bank and back down the
    // other.
    ExpectNear(gfxWaterPolygon(gfxRiver_BuildOutline(river.points, river.widths)),
               {{5, -5}, {5, 105}, {-5, 105}, {-5, -5}});
    // Each of the four outline points is followed by its inner point, so even indexes are on the
    // bank and odd ones inside. The inner points lie at x = 1 and x = -1, a fifth of the way from
    // the centre line to the bank.
    ASSERT_EQ(river.vertices.size(), 8u);
    EXPECT_FLOAT_EQ(river.vertices[1].position.x, 1.0f);
    EXPECT_FLOAT_EQ(river.vertices[5].position.x, -1.0f);
    EXPECT_EQ(river.vertices[1].position.y, 4.0f);
    for (size_t i = 1; i < 8; i += 2)
        EXPECT_EQ(river.vertices[i].uvw[2], 0.0f); // every inner point of two points is an end
    // Three strips of two triangles each: bank 0-2 to inner 1-3, across the middle from 1-3 to
    // 7-5, then inner 7-5 to the other bank 6-4. That makes 18 indexes for each stretch between
    // two points.
    EXPECT_EQ(river.indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 1, 7, 3, 3, 7, 5, 7, 6, 5, 5, 6, 4}));
    ASSERT_EQ(river.shapes.size(), 1u);
    ExpectNear(river.shapes[0]->polygon, {{5, -5}, {5, 105}, {-5, 105}, {-5, -5}});
    EXPECT_EQ(river.height, 4.0f);
    ASSERT_EQ(river.flows.size(), 1u);
    EXPECT_EQ(river.flows[0].x, 0.0f);
    // The river runs along +z, yet its speed of 2 is in the flow's y: the flow is a ground-plane
    // vector with the map's z in y.
    EXPECT_EQ(river.flows[0].y, 2.0f);
    EXPECT_EQ(river.flows[0].z, 0.0f);
    // The bounds start with the smallest x and end with the largest z.
    EXPECT_EQ(river.bounds[0], -5.0f);
    EXPECT_EQ(river.bounds[3], 105.0f);
}

TEST(WaterFile, ARiverOfThreePointsBendsAndMeetsInLine)
{
    gfxLevelWater water;
    ASSERT_TRUE(Load(water, WaterFile(River({{0, 0, 10}, {0, 100, 10}, {100, 100, 20}}) +
                                      River({{0, 0, 10}, {0, 50, 10}, {0, 100, 10}}))));
    ASSERT_EQ(water.GetRivers().size(), 2u);
    const gfxRiver& bend = RiverAt(water, 0);
    // Three points give two banks of three outline points, each with an inner point: 2 x 3 x 2 =
    // 12. Two stretches of 18 indexes make the 36 below.
    EXPECT_EQ(bend.vertices.size(), 12u);
    EXPECT_EQ(bend.indices.size(), 36u);
    EXPECT_EQ(bend.shapes.size(), 2u);
    // Only the middle inner points are off the shore.
    EXPECT_EQ(bend.vertices[3].uvw[2], 1.0f);
    // The middle river point is outline point 1 on the way out and 4 on the way back, so its inner
    // points are vertices 2 x 1 + 1 = 3 and 2 x 4 + 1 = 9. Vertex 5 belongs to an end.
    EXPECT_EQ(bend.vertices[9].uvw[2], 1.0f);
    EXPECT_EQ(bend.vertices[5].uvw[2], 0.0f);
    for (const cnWaterCollisionShape* quad : bend.shapes)
        EXPECT_TRUE(quad->polygon.IsConvex());
    EXPECT_TRUE(bend.shapes[1]->ContainsPoint(50, 100));
    // In line: the parallel banks meet at the shared point.
    const gfxRiver& straight = RiverAt(water, 1);
    // Parallel bank lines have no single crossing point to use as the corner, so this case needs
    // an answer of its own: half the width to each side of the shared point, (5, 50) and (-5, 50).
    const std::vector<gfxWaterPoint> outline = gfxRiver_BuildOutline(straight.points, straight.widths);
    ExpectNear(gfxWaterPolygon(outline), {{5, -5}, {5, 50}, {5, 105}, {-5, 105}, {-5, 50}, {-5, -5}});
    // Rivers are counted, not their shapes; the bend alone has two of those.
    EXPECT_EQ(water.GetSurfaceCount(), 2);
}

// A faulty element costs only itself: the load still succeeds and the good bodies beside it stay.
// Repeated river points are merged first and the length is judged afterwards, so three points with
// one repeat leave a river of two, while one point given twice leaves a single point and no river.
TEST(WaterFile, MendedInput)
{
    struct Case
    {
        const char* what;
        std::string elements;
        size_t lakes, rivers, riverPoints;
        const char* logged; // in the log, or null
    };
    const std::vector<gfxWaterPoint> tri = {{0, 0}, {1, 0}, {1, 1}};
    const Case cases[] = {
        {"index past the points", Lake(tri, {{0, 1, 3}}), 0, 0, 0, "index 3 outside the lake's 3 points"},
        {"negative index", Lake(tri, {{0, -1, 2}}), 0, 0, 0, "index -1 outside"},
        {"lake without index lists", Lake(tri, {}), 0, 0, 0, nullptr},
        {"river repeating a point", River({{0, 0, 4}, {0, 0, 4}, {0, 10, 4}}), 0, 1, 2, "repeats its neighbour"},
        {"river of one point", River({{0, 0, 4}}), 0, 0, 0, nullptr},
        {"river of one point twice", River({{3, 3, 4}, {3, 3, 4}}), 0, 0, 0, "repeats its neighbour"},
        {"a bad lake beside a good one", Lake(tri, {{0, 1, 9}}) + Lake(tri, {{0, 1, 2}}), 1, 0, 0, "index 9"},
        {"unknown elements", "<Ocean/>" + Lake(tri, {{0, 1, 2}}), 1, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        gfxLevelWater water;
        // Made anew for each case and before the load, so the text searched below holds this
        // case's messages only.
        twLogCapture log;
        EXPECT_TRUE(Load(water, WaterFile(c.elements))) << c.what;
        EXPECT_EQ(water.GetWaterBodies().size(), c.lakes) << c.what;
        // Asserted rather than expected, because RiverAt below indexes the list.
        ASSERT_EQ(water.GetRivers().size(), c.rivers) << c.what;
        if (c.rivers != 0)
        {
            EXPECT_EQ(RiverAt(water, 0).points.size(), c.riverPoints) << c.what;
        }
        // Null means that the log is not looked at, not that it must be empty.
        if (c.logged != nullptr)
        {
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.what << log.Text();
        }
    }
    // Over 65535 points.
    std::vector<gfxWaterPoint> many(65536, gfxWaterPoint{0, 0});
    // 65536 is the first count past the limit. The log text is checked as well, since the null
    // result alone would not tell that the count was the reason.
    const float colour[4] = {};
    twLogCapture log;
    EXPECT_EQ(gfxWaterBody_Create(1.0f, 0.0f, colour, many, {{0, 1, 2}}), nullptr);
    EXPECT_NE(log.Text().find("more than 65535"), std::string::npos);
}

// Unlike a faulty element, text that does not parse or has the wrong root makes the load fail. The
// root's name is matched by case, so waterbodies is refused.
TEST(WaterFile, MalformedFilesKeepNothingButTheSea)
{
    struct Case
    {
        const char* text;
        const char* logged;
    };
    const Case cases[] = {
        {"", "XML test.xml failed to load!\n"},
        {"<WaterBodies>", "XML test.xml failed to load!\n"},
        {"<WaterBodies><WaterBody></WaterBodies>", "XML test.xml failed to load!\n"},
        {"not xml at all", "XML test.xml failed to load!\n"},
        {"<Lakes/>", "XML not valid or not a water bodies xml\n"},
        {"<waterbodies/>", "XML not valid or not a water bodies xml\n"},
    };
    for (const Case& c : cases)
    {
        gfxLevelWater water;
        water.SetSea(true, 1.0f);
        // A good lake is loaded first, so the empty lists below show that a failed load also drops
        // what an earlier one had stored.
        ASSERT_TRUE(Load(water, WaterFile(Lake({{0, 0}, {1, 0}, {1, 1}}, {{0, 1, 2}}))));
        twLogCapture log;
        EXPECT_FALSE(Load(water, c.text)) << c.text;
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.text << log.Text();
        EXPECT_TRUE(water.GetWaterBodies().empty()) << c.text;
        EXPECT_TRUE(water.GetRivers().empty()) << c.text;
        EXPECT_EQ(water.GetSurfaceCount(), 0) << c.text;
        // With the lake gone, only the sea set above can still make this true.
        EXPECT_TRUE(water.HasWater()) << c.text;
    }
}

TEST(WaterFile, TheDemoLevelHasTwoLakesAndARiver)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    // Must stop the test here, since building a std::string from a null pointer is undefined.
    ASSERT_NE(source, nullptr);
    std::ifstream file(std::string(source) + "/data/wads/waterbodies/demo_exportedwaterbodies.xml");
    std::stringstream text;
    text << file.rdbuf();
    gfxLevelWater water;
    // A file that did not open leaves text without the root element, so the test stops here and
    // not at the indexed checks below.
    ASSERT_TRUE(Load(water, text.str()));
    ASSERT_EQ(water.GetWaterBodies().size(), 2u);
    const gfxWaterBody& basin = LakeAt(water, 0);
    EXPECT_EQ(basin.height, 35.0f);
    ASSERT_EQ(basin.shapes.size(), 1u);
    EXPECT_TRUE(basin.shapes[0]->ContainsPoint(600, 600));
    // The long lake on the flight path north.
    const gfxWaterBody& lake = LakeAt(water, 1);
    EXPECT_EQ(lake.height, 30.0f);
    ASSERT_EQ(lake.shapes.size(), 1u);
    EXPECT_TRUE(lake.shapes[0]->ContainsPoint(0, 9500));
    EXPECT_FALSE(lake.shapes[0]->ContainsPoint(0, 12000));
    ASSERT_EQ(water.GetRivers().size(), 1u);
    // With one quad for each stretch between neighbouring points, three shapes mean a course of
    // four points.
    EXPECT_EQ(RiverAt(water, 0).shapes.size(), 3u);
    EXPECT_TRUE(RiverAt(water, 0).shapes[0]->ContainsPoint(0, 11500));
}
