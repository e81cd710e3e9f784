// Hit lists and the two hit collectors the projectile jobs run: which entities a segment or a
// sphere meets, with which keys, and which of them a full list keeps.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "AI/Squads/AI_QueryVisitors.h"
#include "TW_TestSupport.h"

namespace
{
aiEntityOccupancyData Record(uint16_t entityId, const maVector3D& position, float radius)
{
    aiEntityOccupancyData record;
    record.m_entityId = entityId;
    record.position = position;
    record.radius = radius;
    return record;
}

std::vector<int32_t> Nodes(const aiQueryHitEntry* list, int32_t n)
{
    std::vector<int32_t> nodes;
    for (int32_t i = 0; i < n; ++i)
        nodes.push_back(list[i].node == aiOccupancy_NoNode ? -1 : int32_t(list[i].node));
    return nodes;
}

std::vector<float> Keys(const aiQueryHitEntry* list, int32_t n)
{
    std::vector<float> keys;
    for (int32_t i = 0; i < n; ++i)
        keys.push_back(list[i].key);
    return keys;
}

// A segment along +x from start, length 100, fired by entity 9.
VisitorSegmentHitEntities Segment(const maVector3D& start = maVector3D(0.0f, 0.0f, 0.0f), float length = 100.0f)
{
    VisitorSegmentHitEntities segment;
    segment.m_firingEntity = 9;
    segment.m_start = start;
    segment.m_direction = maVector3D(1.0f, 0.0f, 0.0f);
    segment.m_length = length;
    return segment;
}

float DoubleRadius(const void*, const void*, const maVector3D&)
{
    return 2.0f;
}
} // namespace

TEST(aiQueryHitList, KeepsTheSmallestKeysInOrderAndTheEarlierOfEqualKeys)
{
    const struct
    {
        std::vector<float> keys;     // node i gets keys[i]
        std::vector<int32_t> nodes;  // the list afterwards
        int32_t stored;              // inserts that lost nothing
    } cases[] = {
        {{5, 3, 6, 1, 4, 2, 0.5f}, {6, 3, 5, 1, 4}, 5},
        {{2, 2, 2}, {0, 1, 2, -1, -1}, 3},
        {{1, 2, 3, 4, 5, 5}, {0, 1, 2, 3, 4}, 5},   // a sixth equal to the fifth is dropped
        {{1, 2, 3, 4, 5, 4}, {0, 1, 2, 3, 5}, 5},   // equal to the fourth: after it, the fifth falls off
        {{FLT_MAX, std::nanf("")}, {-1, -1, -1, -1, -1}, 0},
        {{}, {-1, -1, -1, -1, -1}, 0},
    };
    for (const auto& c : cases)
    {
        aiQueryHitEntry list[5];
        aiQueryHitList_Clear(list, 5);
        int32_t stored = 0;
        for (size_t i = 0; i < c.keys.size(); ++i)
            stored += aiQueryHitList_Insert(uint16_t(i), c.keys[i], list, 5) ? 1 : 0;
        EXPECT_EQ(Nodes(list, 5), c.nodes) << c.keys.size();
        EXPECT_EQ(stored, c.stored) << c.keys.size();
        for (int32_t i = 1; i < 5; ++i)
            EXPECT_LE(list[i - 1].key, list[i].key);
    }
}

TEST(aiQueryHitCollectors, ASegmentRecordsTheSpheresItCrossesKeyedByItsFirstCrossing)
{
    const struct
    {
        const char* name;
        maVector3D start;
        maVector3D centre;
        float radius;
        uint16_t entity;
        float key;                   // -1: no hit
    } cases[] = {
        {"crossing", {0, 0, 0}, {50, 3, 0}, 5, 1, 25},           // enters at x 46: key r squared
        {"passes by", {0, 0, 0}, {50, 6, 0}, 5, 1, -1},
        {"grazes", {0, 0, 0}, {50, 5, 0}, 5, 1, 25},              // at the radius: a hit
        {"firing entity", {0, 0, 0}, {50, 0, 0}, 5, 9, -1},
        {"behind the start", {0, 0, 0}, {-10, 0, 0}, 5, 1, -1},
        {"past the end", {0, 0, 0}, {110, 0, 0}, 5, 1, -1},
        {"reaches into", {0, 0, 0}, {104, 0, 0}, 5, 1, 25},
        {"starts inside", {0, 0, 0}, {2, 0, 0}, 5, 1, 25},       // the way out, at x 7
        // Start and end inside: keyed from the segment's start (30 away), not the world origin.
        {"wholly inside", {10, 0, 0}, {40, 0, 0}, 200, 1, 900},
    };
    for (const auto& c : cases)
    {
        VisitorSegmentHitEntities segment = Segment(c.start);
        aiEntityOccupancyData record = Record(c.entity, c.centre, c.radius);
        EXPECT_EQ(segment.Visit(&record, 7), 1) << c.name;
        if (c.key < 0.0f)
        {
            EXPECT_EQ(segment.m_hits[0].node, aiOccupancy_NoNode) << c.name;
            continue;
        }
        EXPECT_EQ(segment.m_hits[0].node, 7) << c.name;
        EXPECT_NEAR(segment.m_hits[0].key, c.key, 0.01f) << c.name;
        EXPECT_EQ(segment.m_hits[1].node, aiOccupancy_NoNode) << c.name;
    }
}

TEST(aiQueryHitCollectors, TheWeaponsHitScaleGrowsTheSpheres)
{
    VisitorSegmentHitEntities segment = Segment();
    segment.m_hitScale = DoubleRadius;
    aiEntityOccupancyData record = Record(1, maVector3D(50.0f, 8.0f, 0.0f), 5.0f);
    segment.Visit(&record, 3);
    ASSERT_EQ(segment.m_hits[0].node, 3);
    // Radius 10: enters at x 44, 10 from the centre.
    EXPECT_NEAR(segment.m_hits[0].key, 100.0f, 0.01f);
}

TEST(aiQueryHitCollectors, ASegmentThatIsNotANumberRecordsNothing)
{
    VisitorSegmentHitEntities segment = Segment();
    segment.m_direction = maVector3D(std::nanf(""), 0.0f, 0.0f);
    aiEntityOccupancyData record = Record(4, maVector3D(50.0f, 0.0f, 0.0f), 5.0f);
    twLogCapture log;
    segment.Visit(&record, 2);
    EXPECT_EQ(segment.m_hits[0].node, aiOccupancy_NoNode);
    EXPECT_NE(log.Text().find("We got qNan back for the closest point."), std::string::npos);
    EXPECT_NE(log.Text().find("against utlAlignedBoxTreeNodeId 2, which is userData->m_entityId 4"),
              std::string::npos);
}

TEST(aiQueryHitCollectors, ASegmentKeepsFiveOfSixCrossedEntities)
{
    VisitorSegmentHitEntities segment = Segment();
    // Radii 6, 5, 4, 3, 2 and another 2, all crossed: keys are the radii squared.
    const float radii[6] = {6, 5, 4, 3, 2, 2};
    for (uint16_t i = 0; i < 6; ++i)
    {
        aiEntityOccupancyData record = Record(uint16_t(20 + i), maVector3D(15.0f * float(i + 1), 0.0f, 0.0f), radii[i]);
        segment.Visit(&record, i);
    }
    EXPECT_EQ(Nodes(segment.m_hits, 5), (std::vector<int32_t>{4, 5, 3, 2, 1}));
    EXPECT_EQ(Keys(segment.m_hits, 5), (std::vector<float>{4, 4, 9, 16, 25}));
    EXPECT_EQ(segment.m_dropped, 1u);
}

TEST(aiQueryHitCollectors, ASphereRecordsTheSpheresItMeetsByCentreDistance)
{
    const struct
    {
        maVector3D centre;
        float radius;
        uint16_t entity;
        float key;                   // -1: no hit
    } cases[] = {
        {{14, 0, 0}, 5, 1, 14},
        {{15, 0, 0}, 5, 1, -1},      // touching is not meeting
        {{0, 0, 0}, 0, 1, 0},
        {{3, 4, 0}, 0, 1, 5},
        {{1, 0, 0}, 5, 9, -1},       // the firing entity
    };
    for (const auto& c : cases)
    {
        aiQueryHitEntry hits[3];
        aiQueryHitList_Clear(hits, 3);
        VisitorSphereHitEntities sphere;
        sphere.m_firingEntity = 9;
        sphere.m_centre = maVector3D(0.0f, 0.0f, 0.0f);
        sphere.m_radius = 10.0f;
        sphere.m_count = 3;
        sphere.m_hits = hits;
        aiEntityOccupancyData record = Record(c.entity, c.centre, c.radius);
        EXPECT_EQ(sphere.Visit(&record, 6), 1);
        if (c.key < 0.0f)
            EXPECT_EQ(hits[0].node, aiOccupancy_NoNode) << c.centre.x;
        else
        {
            EXPECT_EQ(hits[0].node, 6) << c.centre.x;
            EXPECT_FLOAT_EQ(hits[0].key, c.key) << c.centre.x;
        }
    }
}
