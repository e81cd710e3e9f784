#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SL_CloudDensityMapTestSupport.h"
#include "SL_CloudPlacement.h"

TEST(CloudPlacement, TheDefaultGridIsTwelveCellsASide)
{
    twCloudProperties p;
    twDensityImage image(256, 256, 200);
    slCloudDensityMap* map = twBuildDensityMap({image});
    slCloudPlacement placement;
    ASSERT_TRUE(placement.Begin(*p, *map, 0));
    EXPECT_EQ(placement.GetGridWidth(), 12);
    EXPECT_EQ(placement.GetGridHeight(), 12);
    // The last partial cell belongs to the last column.
    EXPECT_EQ(placement.GetCell(0.999f, 0.999f), 1);
    placement.SetCell(0.999f, 0.999f, 0);
    EXPECT_EQ(placement.GetCell(0.95f, 0.95f), 0);
    EXPECT_EQ(placement.GetCell(0.05f, 0.05f), 1);
    placement.SetCells(0.3f, 0.1f, 0.1f, 0.3f, 0);
    EXPECT_EQ(placement.GetCell(0.2f, 0.2f), 0);
    EXPECT_EQ(placement.GetCell(0.2f, 0.35f), 1);
    placement.End();
    // A sample size of zero or one beyond the map makes no grid and no results.
    for (float size : {0.0f, 2000.0f})
    {
        p->SampleSize = size;
        EXPECT_FALSE(placement.Begin(*p, *map, 0)) << size;
        placement.Place(*p, *map, 0);
        EXPECT_TRUE(placement.GetResults().empty()) << size;
    }
    slCloudDensityMap::Release(map);
}

// Uniform dense cover: a rectangle grows by rings (two steps of 80 units each way) until an
// extent reaches the maximum, and is kept only when both extents reach the minimum.
TEST(CloudPlacement, RectanglesGrowRingByRingBetweenTheLimits)
{
    twDensityImage image(256, 256, 255);
    slCloudDensityMap* map = twBuildDensityMap({image});
    struct Case
    {
        float maxSize;
        float minSize;
        float expectedWidth;  // 0: refused
    };
    const Case cases[] = {
        // The defaults: the ring in which 1500 is reached ends at 20 steps.
        {1500.0f, 400.0f, 1600.0f},
        {400.0f, 400.0f, 480.0f},
        {300.0f, 400.0f, 0.0f},
        {300.0f, 300.0f, 320.0f},
    };
    for (const Case& c : cases)
    {
        twCloudProperties p;
        p->Scale = maVector3D(10000.0f, 400.0f, 10000.0f);
        p->MaxCloudSize = c.maxSize;
        p->MinCloudSize = c.minSize;
        slCloudPlacement placement;
        ASSERT_TRUE(placement.Begin(*p, *map, 0));
        slCloudPlacementCandidate grown;
        const bool accepted = placement.Grow(0.5f, 0.5f, &grown);
        EXPECT_EQ(accepted, c.expectedWidth > 0.0f) << c.maxSize;
        const float width = (grown.uMax - grown.uMin) * 10000.0f, depth = (grown.vMax - grown.vMin) * 10000.0f;
        if (accepted)
        {
            EXPECT_NEAR(width, c.expectedWidth, 0.5f) << c.maxSize;
            EXPECT_NEAR(depth, c.expectedWidth, 0.5f) << c.maxSize;
            EXPECT_NEAR(grown.centreU, 0.5f, 1e-4f);
        }
        // A refused rectangle marks nothing.
        EXPECT_EQ(placement.GetCell(0.5f, 0.5f), accepted ? 0 : 1) << c.maxSize;
        placement.End();
    }
    {
        // Growth stops at the map's border: the whole map, at full height and opacity.
        twCloudProperties p;
        p->MaxCloudSize = 1.0e9f;
        slCloudPlacement placement;
        placement.Place(*p, *map, 0);
        ASSERT_EQ(placement.GetResults().size(), 1u);
        const slCloudPlacementResult& r = placement.GetResults().front();
        ASSERT_EQ(r.boxes.size(), 1u);
        EXPECT_NEAR(r.boxes[0].size.x, 1000.0f, 0.01f);
        EXPECT_NEAR(r.boxes[0].size.z, 1000.0f, 0.01f);
        EXPECT_NEAR(r.centre.x, 500.0f, 0.01f);
        EXPECT_FLOAT_EQ(r.boxes[0].size.y, 400.0f);
        EXPECT_FLOAT_EQ(r.boxes[0].opacity, 1.0f);
        EXPECT_FLOAT_EQ(r.boxes[0].heightFactor, 1.0f);
        EXPECT_EQ(r.centre.y, 0.0f);
        EXPECT_EQ(r.channel, 0);
    }
    slCloudDensityMap::Release(map);
}

TEST(CloudPlacement, ThinOrUngrowableMapsGiveNothing)
{
    struct Case
    {
        const char* name;
        uint8_t value;
        float finishThreshold;
        float minSize;
        bool results;
    };
    const Case cases[] = {
        // 25 / 255 is below 0.1: no seed.
        {"densest point 0.098", 25, 0.15f, 400.0f, false},
        {"densest point 0.11", 28, 0.15f, 400.0f, true},
        // No growth: extents stay 0.
        {"finish threshold 1", 255, 1.0f, 400.0f, false},
        {"finish threshold 2", 255, 2.0f, 400.0f, false},
        {"finish threshold 1, no minimum", 255, 1.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        twDensityImage image(256, 256, c.value);
        slCloudDensityMap* map = twBuildDensityMap({image});
        ASSERT_EQ(map->GetChannelCount(), 1) << c.name;
        twCloudProperties p;
        p->FinishCloudDensityThreshold = c.finishThreshold;
        p->MinCloudSize = c.minSize;
        // Low cover keeps a shaped edge density above the edge threshold.
        p->FinishEdgeDensityThreshold = 0.0f;
        slCloudPlacement placement;
        placement.Place(*p, *map, 0);
        EXPECT_EQ(!placement.GetResults().empty(), c.results) << c.name;
        if (c.results && c.finishThreshold >= 1.0f)
        {
            EXPECT_EQ(placement.GetResults().front().boxes[0].size.x, 0.0f) << c.name;
        }
        slCloudDensityMap::Release(map);
    }
}

// An accepted rectangle marks its cells taken, so later seeds inside it are skipped: one blob
// gives one cloud. At most 100 a channel, appended channel after channel.
TEST(CloudPlacement, TakenSeedsAreSkippedAndAChannelStopsAtOneHundred)
{
    twDensityImage a(256, 256, 0), b(256, 256, 0);
    a.Blob(128, 128, 120, 255);
    b.Blob(64, 64, 110, 255).Blob(200, 190, 110, 255);
    slCloudDensityMap* map = twBuildDensityMap({a, b});
    ASSERT_EQ(map->GetChannelCount(), 2);
    {
        twCloudProperties p;
        slCloudPlacement placement;
        ASSERT_TRUE(placement.Begin(*p, *map, 0));
        slCloudPlacementCandidate grown;
        ASSERT_TRUE(placement.Grow(0.5f, 0.5f, &grown));
        EXPECT_EQ(placement.GetCell(0.5f, 0.5f), 0);
        EXPECT_EQ(placement.GetCell(grown.uMin, grown.vMin), 0);
        EXPECT_EQ(placement.GetCell(grown.uMax, grown.vMax), 0);
        EXPECT_EQ(placement.GetCell(0.02f, 0.02f), 1);
        EXPECT_NEAR(grown.centreU, 0.5f, 0.1f);
        EXPECT_FLOAT_EQ(grown.width, (grown.uMax - grown.uMin) * 1000.0f);
        EXPECT_FLOAT_EQ(grown.aspect, (grown.uMax - grown.uMin) / (grown.vMax - grown.vMin));
        placement.End();

        placement.Place(*p, *map, 0);
        ASSERT_GE(placement.GetResults().size(), 1u);
        // The densest point first: the blob's centre.
        EXPECT_NEAR(placement.GetResults()[0].centre.x, 500.0f, 100.0f);
        EXPECT_NEAR(placement.GetResults()[0].centre.z, 500.0f, 100.0f);
        // The second channel has a grid of its own (its blobs overlap the first channel's) and
        // appends.
        const size_t first = placement.GetResults().size();
        placement.Place(*p, *map, 1);
        ASSERT_GE(placement.GetResults().size(), first + 2);
        for (size_t i = 0; i < placement.GetResults().size(); ++i)
            EXPECT_EQ(placement.GetResults()[i].channel, i < first ? 0 : 1);
        placement.Clear();
        EXPECT_TRUE(placement.GetResults().empty());
    }
    {
        // The first rectangle takes the whole map: every later seed is in a taken cell. Were it
        // grown, with no minimum size and no edge density limit, it would make a cloud.
        twDensityImage flat(256, 256, 255);
        slCloudDensityMap* full = twBuildDensityMap({flat});
        twCloudProperties p;
        p->MaxCloudSize = 1.0e9f;
        p->MinCloudSize = 0.0f;
        p->FinishEdgeDensityThreshold = 0.0f;
        slCloudPlacement placement;
        placement.Place(*p, *full, 0);
        EXPECT_EQ(placement.GetResults().size(), 1u);
        slCloudDensityMap::Release(full);
    }
    {
        // A fine grid with small clouds has more than 100 places.
        twCloudProperties p;
        p->Scale = maVector3D(100000.0f, 400.0f, 100000.0f);
        p->MinCloudSize = 0.0f;
        p->MaxCloudSize = 100.0f;
        slCloudPlacement placement;
        placement.Place(*p, *map, 0);
        EXPECT_EQ(placement.GetResults().size(), 100u);
        placement.Place(*p, *map, 1);
        EXPECT_EQ(placement.GetResults().size(), 200u);
    }
    slCloudDensityMap::Release(map);
}

// An edge whose density falls off closes: a narrow band of cloud gives a rectangle as wide as
// the band, not as wide as the map.
TEST(CloudPlacement, EdgesCloseWhereTheDensityFallsOff)
{
    twDensityImage image(256, 256, 0);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 100; x < 156; ++x)
            image.At(x, y) = 255;
    slCloudDensityMap* map = twBuildDensityMap({image});
    twCloudProperties p;
    p->Scale = maVector3D(4000.0f, 400.0f, 4000.0f);
    p->MaxCloudSize = 3000.0f;
    slCloudPlacement placement;
    placement.Place(*p, *map, 0);
    ASSERT_FALSE(placement.GetResults().empty());
    const slCloudPlacementResult& r = placement.GetResults().front();
    // The band is 56 / 256 of 4000 = 875 units wide.
    EXPECT_LE(r.boxes[0].size.x, 875.0f + 2 * 80.0f);
    EXPECT_GE(r.boxes[0].size.x, 400.0f);
    EXPECT_GE(r.boxes[0].size.z, 3000.0f);
    EXPECT_GE(r.centre.x, 100.0f / 256.0f * 4000.0f);
    EXPECT_LE(r.centre.x, 156.0f / 256.0f * 4000.0f);
    slCloudDensityMap::Release(map);
}
