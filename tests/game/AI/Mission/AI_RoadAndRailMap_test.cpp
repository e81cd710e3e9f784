/*
 * Checks the single aiRoadAndRailMap instance: track offsets and rail searches, road geometry, box
 * queries on the road tree, logging of bad ids, and creation, saving and loading through the
 * database. Most tests use a fixture that creates the map before the test and destroys it after,
 * since a second Create while one stands is fatal. The tests fill the map's public lists directly,
 * and junctions, entries, roads and inner paths refer to each other by index into those lists.
 * Prepare must follow the filling: it recomputes rail lengths, logs bad ids and builds the tree
 * that road queries need. The database tests make the instance through the type manager instead
 * and so do without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AI/Mission/AI_RoadAndRailMap.h"
#include "Database/DB_BinaryFile.h"
#include "Database/DB_Folder.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectManager.h"
#include "FileIO/FI_TestSupport.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Maths/MA_Curve.h"
#include "AI_SplineTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// The id that stands for nothing: a new junction's Waypoint and both waypoints of an empty path
// hold it. Printed unsigned it is 4294967295, the number one of the bad-id cases looks for in the
// log.
const uint32_t kNone = uint32_t(-1);

// A straight line with evenly spaced control points, so that the parameter is the fraction of
// the length.
twuSpline3D Line(const maVector3D& a, const maVector3D& b)
{
    // The inner control points go at one and two thirds of the way. From x = 0 to x = 100 they sit
    // at 33.3 and 66.7, and x = 25 then has the parameter 0.25, which the projection test relies
    // on.
    const maVector3D d(b.x - a.x, b.y - a.y, b.z - a.z);
    return twuSpline3D{a, maVector3D(a.x + d.x / 3, a.y + d.y / 3, a.z + d.z / 3),
                       maVector3D(a.x + 2 * d.x / 3, a.y + 2 * d.y / 3, a.z + 2 * d.z / 3), b};
}

aiRailSegment Rail(int32_t id, uint32_t from, uint32_t to, const maVector3D& a, const maVector3D& b,
                   int32_t tracks = 2, float spacing = 4.0f)
{
    aiRailSegment segment;
    segment.Path.ID = id;
    segment.Path.StartWaypointID = from;
    segment.Path.EndWaypointID = to;
    segment.Path.Spline = Line(a, b);
    // The straight distance equals the arc length here because Line does not bend; a curved spline
    // would need twuSpline_ArcLength.
    segment.Path.Length = maVector3D::Distance(a, b);
    segment.RailCount = tracks;
    segment.WidthBetweenTracks = spacing;
    return segment;
}

class RoadAndRailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_map = static_cast<aiRoadAndRailMap*>(aiRoadAndRailMap::Create(nullptr, nullptr, nullptr));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use m_map
        // without checking it.
        ASSERT_NE(m_map, nullptr);
        ASSERT_EQ(aiRoadAndRailMap::GetInstance(), m_map);
    }
    void TearDown() override
    {
        aiRoadAndRailMap::Destroy(m_map, false);
        // An instance left standing would make Create in the next test's SetUp end the whole test
        // program.
        EXPECT_EQ(aiRoadAndRailMap::GetInstance(), nullptr);
    }

    // Junctions 0 (waypoint 10) and 1 (waypoint 20) joined by road 0 along +x from (0,0,0) to
    // (100,0,0); junction 2 (waypoint 30) and road 1 far away at x = 1000.
    void BuildRoads()
    {
        // The first two points are the ends of road 0, the last two those of road 1.
        const maVector3D points[] = {maVector3D(0, 0, 0), maVector3D(100, 0, 0), maVector3D(1000, 0, 0),
                                     maVector3D(1100, 0, 0)};
        const uint32_t waypoints[] = {10, 20, 30};
        // The junctions have to be in the list before AddEntry is called, because it indexes
        // RoadJunctions.
        for (uint32_t j = 0; j < 3; ++j)
        {
            aiRoadJunction junction;
            junction.Waypoint = waypoints[j];
            m_map->RoadJunctions.push_back(junction);
        }
        // The order of these calls fixes the entry numbers the roads use below. Junction 2 holds
        // both ends of road 1, as its entries 0 and 1, while junctions 0 and 1 have a single entry
        // each.
        AddEntry(0, 0, points[0]);
        AddEntry(1, 0, points[1]);
        AddEntry(2, 1, points[2]);
        AddEntry(2, 1, points[3]);
        m_map->RoadSegments.push_back(Road(0, 0, 1, 0, maVector3D(33, 0, 0), maVector3D(66, 0, 0)));
        m_map->RoadSegments.push_back(Road(2, 0, 2, 1, maVector3D(1033, 0, 0), maVector3D(1066, 0, 0)));
    }

    // Appends, so the new entry's index is the number of entries the junction had before. The
    // junction must already exist.
    void AddEntry(uint32_t junction, uint32_t road, const maVector3D& centre)
    {
        aiRoadJunctionEntry entry;
        entry.RoadID = road;
        entry.CentrePoint = centre;
        m_map->RoadJunctions[junction].Entries.push_back(entry);
    }

    // A road stores its two inner control points but not its ends: those come from the CentrePoint
    // of the junction entries named here, so a road with a wrong id has no proper geometry.
    static aiRoadSegment Road(uint32_t startJunction, uint32_t startEntry, uint32_t endJunction, uint32_t endEntry,
                              const maVector3D& c1, const maVector3D& c2)
    {
        aiRoadSegment road;
        road.StartJunctionID = startJunction;
        road.StartJunctionEntryID = startEntry;
        road.EndJunctionID = endJunction;
        road.EndJunctionEntryID = endEntry;
        road.ControlPoint1 = c1;
        road.ControlPoint2 = c2;
        // Two lanes of 3 give the width of 6 that RoadGeometry expects; the pavement is not
        // counted in it.
        road.LaneCount = 2;
        road.LaneWidth = 3.0f;
        road.PavementWidth = 1.5f;
        return road;
    }

    // Starts from an empty list because FindRoadSegmentsNear appends to what it is given. The
    // result points into RoadSegments, so it is no longer valid once that list is resized.
    aiRoadSegmentList Near(const maVector3D& point, float r)
    {
        aiRoadSegmentList list;
        m_map->FindRoadSegmentsNear(point, r, list);
        return list;
    }

    aiRoadAndRailMap* m_map = nullptr;
};
}  // namespace

// ---------------------------------------------------------------------------
// Rails

TEST_F(RoadAndRailTest, TrackOffsets)
{
    // Tracks are spread evenly about the centre line: track i lies at (i - (tracks - 1) / 2) *
    // spacing. With 4 tracks 2 apart, track 0 is at -1.5 * 2 = -3 and track 3 at 3.
    struct Case
    {
        int32_t tracks;
        float spacing;
        std::vector<float> offsets;
    } cases[] = {{1, 5, {0}}, {2, 4, {-2, 2}}, {3, 4, {-4, 0, 4}}, {4, 2, {-3, -1, 1, 3}}};
    for (const Case& c : cases)
    {
        const aiRailSegment segment = Rail(0, 1, 2, maVector3D(0, 0, 0), maVector3D(1, 0, 0), c.tracks, c.spacing);
        for (size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(segment.GetTrackOffset(int32_t(i)), c.offsets[i]) << c.tracks << " tracks, track " << i;
    }
}

TEST_F(RoadAndRailTest, ProjectionPicksTheNearestTrackAndOrientsAlongTheTravelDirection)
{
    // Two tracks 4 apart along +x; the side vector of +x is (0, 0, -1).
    const aiRailSegment segment = Rail(7, 1, 2, maVector3D(0, 0, 0), maVector3D(100, 0, 0));
    // A point at z = -1.9 is 1.9 along the side vector and so nearest the track at 2, while z =
    // 1.9 is nearest the one at -2. On the centre line both are equally near and the lower index
    // wins.
    struct Case
    {
        const char* name;
        maVector3D point;
        maVector3D travel;
        // Measured against the segment as stored, not as travelled: the "travelling back" case
        // still expects 2, though its path is turned round.
        float offset;
        // Follows the sign of the travel direction along the segment. At a right angle that
        // product is 0 and the path is turned; a component of only 0.01 forward keeps it as
        // stored.
        bool reversed;
        // Counted along the returned path, so turning it gives 1 - 0.25 = 0.75 for the same place.
        float parameter;
    } cases[] = {
        {"side -z", maVector3D(25, 0, -1.9f), maVector3D(1, 0, 0), 2.0f, false, 0.25f},
        {"side +z", maVector3D(25, 0, 1.9f), maVector3D(1, 0, 0), -2.0f, false, 0.25f},
        {"centre: the lower track", maVector3D(25, 0, 0), maVector3D(1, 0, 0), -2.0f, false, 0.25f},
        {"travelling back", maVector3D(25, 0, -1.9f), maVector3D(-1, 0, 0), 2.0f, true, 0.75f},
        {"right angle", maVector3D(25, 0, 0), maVector3D(0, 0, 1), -2.0f, true, 0.75f},
        {"slightly forward", maVector3D(60, 0, 0), maVector3D(0.01f, 0, 1), -2.0f, false, 0.6f},
    };
    for (const Case& c : cases)
    {
        // Neither starting value is expected by a case, so an output left unwritten shows up as a
        // failure.
        float parameter = -1.0f;
        float offset = 99.0f;
        const aiMovementPath path = m_map->ProjectOntoRailSegment(segment, c.point, c.travel, &parameter, &offset);
        EXPECT_EQ(offset, c.offset) << c.name;
        EXPECT_NEAR(parameter, c.parameter, 1e-3f) << c.name;
        EXPECT_EQ(path.ID, 7) << c.name;
        // Turning the path swaps its waypoints together with its spline, so a reversed one starts
        // at 2.
        EXPECT_EQ(path.StartWaypointID, c.reversed ? 2u : 1u) << c.name;
        // The parameter names the same place on the returned path.
        EXPECT_NEAR(aiTestPointAt(path.Spline, parameter).x, c.point.x, 0.05f) << c.name;
    }

    // No tracks: the offset is left as it was.
    aiRailSegment bare = segment;
    bare.RailCount = 0;
    float parameter = 0.0f, offset = 42.0f;
    m_map->ProjectOntoRailSegment(bare, maVector3D(10, 0, 0), maVector3D(1, 0, 0), &parameter, &offset);
    EXPECT_EQ(offset, 42.0f);
}

TEST_F(RoadAndRailTest, RailSearches)
{
    // A line 1 - 2 - 3 with a branch 2 - 4; segment 1 is stored from 3 to 2; a segment with no
    // tracks touching 1 and 3 is never found.
    m_map->RailSegments.push_back(Rail(100, 1, 2, maVector3D(0, 0, 0), maVector3D(100, 0, 0)));
    m_map->RailSegments.push_back(Rail(101, 3, 2, maVector3D(200, 0, 0), maVector3D(100, 0, 0)));
    m_map->RailSegments.push_back(Rail(102, 2, 4, maVector3D(100, 0, 0), maVector3D(100, 0, 100)));
    // This is the only segment that joins 1 and 3 directly, so the search between them finds
    // nothing as long as segments without tracks are passed over.
    m_map->RailSegments.push_back(Rail(103, 1, 3, maVector3D(0, 0, 0), maVector3D(200, 0, 0), 0));
    // Gives -1 for no segment, which cannot be mistaken for a path here since their ids run from
    // 100 to 103.
    const auto id = [](const aiRailSegment* segment) { return segment != nullptr ? segment->Path.ID : -1; };

    // The searches run while the table is being built; the loop below merely compares. Where
    // several segments fit, the first in the list is expected: 100 for "touching 2", and for
    // "between 2 and 2", where one end satisfies both ids. Going away from 2 but not to 1 rules
    // out 100 and leaves 101 ahead of 102. In the tie, (100, 5, 0) is 5 from the shared end of all
    // three segments at waypoint 2.
    struct Case
    {
        const char* name;
        int32_t found;
        int32_t expected;
    } cases[] = {
        {"touching 2", id(m_map->FindRailSegment(2)), 100},
        {"touching 4", id(m_map->FindRailSegment(4)), 102},
        {"touching 9", id(m_map->FindRailSegment(9)), -1},
        {"between 2 and 3 (stored 3 to 2)", id(m_map->FindRailSegmentBetween(2, 3)), 101},
        {"between 3 and 2", id(m_map->FindRailSegmentBetween(3, 2)), 101},
        {"between 1 and 3 (no tracks)", id(m_map->FindRailSegmentBetween(1, 3)), -1},
        {"between 2 and 2", id(m_map->FindRailSegmentBetween(2, 2)), 100},
        {"away from 2 not 1", id(m_map->FindRailSegmentAwayFrom(2, 1)), 101},
        {"away from 1 not 2", id(m_map->FindRailSegmentAwayFrom(1, 2)), -1},
        {"nearest at 2 to (150, 0, 1)", id(m_map->FindNearestRailSegment(2, maVector3D(150, 0, 1))), 101},
        {"nearest at 2 to (101, 0, 60)", id(m_map->FindNearestRailSegment(2, maVector3D(101, 0, 60))), 102},
        {"nearest at 2, tie: the first", id(m_map->FindNearestRailSegment(2, maVector3D(100, 5, 0))), 100},
        {"nearest at 9", id(m_map->FindNearestRailSegment(9, maVector3D(0, 0, 0))), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, c.expected) << c.name;

    // Behind waypoint 2 coming from 3: segment 100 turned to end at 2.
    const aiMovementPath behind = m_map->GetRailPathBehind(2, 3);
    // Segment 101 leads back to 3 and is ruled out, which makes 100 the first of the rest. It is
    // stored from 1 to 2 and already ends at 2, so it keeps its direction.
    EXPECT_EQ(behind.ID, 100);
    EXPECT_EQ(behind.EndWaypointID, 2u);
    EXPECT_EQ(behind.StartWaypointID, 1u);
    // Behind 3 coming from 2: segment 101 as stored (it ends at... 2), so it is turned.
    const aiMovementPath turned = m_map->GetRailPathBehind(3, 4);
    // No segment joins 3 and 4, so nothing is ruled out, and 101 is the only one with tracks at
    // waypoint 3.
    EXPECT_EQ(turned.ID, 101);
    EXPECT_EQ(turned.EndWaypointID, 3u);
    aiTestExpectNear(turned.Spline.end, maVector3D(200, 0, 0), 0);
    // The end of the line: nothing behind 1 except the way it came.
    const aiMovementPath none = m_map->GetRailPathBehind(1, 2);
    // Segment 100 leads back to 2 and 103 has no tracks, so what comes back is an empty path, to
    // be tested with IsNone.
    EXPECT_EQ(none.ID, -1);
    EXPECT_EQ(none.StartWaypointID, kNone);
    EXPECT_EQ(none.EndWaypointID, kNone);
    EXPECT_TRUE(none.IsNone());
}

TEST_F(RoadAndRailTest, PrepareRecomputesRailLengthsAndLogsSegmentsWithoutTracks)
{
    // The end point (30, 40, 0) makes a 3-4-5 triangle, so the length must come out as 50.
    m_map->RailSegments.push_back(Rail(1, 1, 2, maVector3D(0, 0, 0), maVector3D(30, 40, 0)));
    m_map->RailSegments.push_back(Rail(2, 2, 3, maVector3D(0, 0, 0), maVector3D(0, 10, 0), 0));
    // A stale length that Prepare has to replace instead of keeping.
    m_map->RailSegments[0].Path.Length = 999.0f;
    // The capture has to exist before Prepare runs in order to hold its messages.
    twLogCapture log;
    m_map->Prepare();
    EXPECT_NEAR(m_map->RailSegments[0].Path.Length, 50.0f, 1e-3f);
    // Exact equality is meant: the stored length is the very value this function returns for the
    // whole spline.
    EXPECT_EQ(m_map->RailSegments[0].Path.Length, twuSpline_ArcLength(m_map->RailSegments[0].Path.Spline, 0, 1));
    EXPECT_NE(log.Text().find("rail segment 1 (path 2) has 0 tracks"), std::string::npos) << log.Text();
    // The only segment at waypoint 3 has no tracks, so it is logged but still not found.
    EXPECT_EQ(m_map->FindRailSegment(3), nullptr);
}

// ---------------------------------------------------------------------------
// Roads

TEST_F(RoadAndRailTest, RoadGeometry)
{
    BuildRoads();
    const aiRoadSegment& road = m_map->RoadSegments[0];
    EXPECT_EQ(road.GetWidth(), 6.0f);
    // The box around the road is grown by half its width, 6 / 2 = 3, on each axis, so x runs from
    // -3 to 103 and the flat road still gets a height.
    const maAlignedBox bounds = road.GetBounds();
    aiTestExpectNear(bounds.min, maVector3D(-3, -3, -3), 0);
    aiTestExpectNear(bounds.max, maVector3D(103, 3, 3), 0);

    const twuSpline3D spline = road.GetSpline();
    aiTestExpectNear(spline.start, maVector3D(0, 0, 0), 0);
    aiTestExpectNear(spline.control1, maVector3D(33, 0, 0), 0);
    aiTestExpectNear(spline.end, maVector3D(100, 0, 0), 0);
    const twuSpline3D back = road.GetDirectedSpline(false);
    // Turning a spline swaps the inner control points as well as the ends; swapping the ends alone
    // would change its shape.
    aiTestExpectNear(back.start, spline.end, 0);
    aiTestExpectNear(back.control1, spline.control2, 0);
    const twuSpline3D forward = road.GetDirectedSpline(true);
    // Compared byte by byte, because the forward direction must hand back the spline unchanged.
    EXPECT_EQ(std::memcmp(&forward, &spline, sizeof(spline)), 0);

    // None of the lookups in this test needs the tree; Prepare has not been called.
    EXPECT_EQ(road.GetStartJunction(), &m_map->RoadJunctions[0]);
    EXPECT_EQ(road.GetEndJunction(), &m_map->RoadJunctions[1]);
    // The argument picks the end: true is the entry at the end junction, false the one at the
    // start.
    EXPECT_EQ(road.GetJunctionEntry(true), &m_map->RoadJunctions[1].Entries[0]);
    EXPECT_EQ(road.GetJunctionEntry(false), &m_map->RoadJunctions[0].Entries[0]);
    EXPECT_TRUE(road.TouchesWaypoint(10));
    EXPECT_TRUE(road.TouchesWaypoint(20));
    EXPECT_FALSE(road.TouchesWaypoint(30));

    EXPECT_EQ(m_map->FindJunction(20), &m_map->RoadJunctions[1]);
    EXPECT_EQ(m_map->FindJunction(99), nullptr);
    EXPECT_EQ(m_map->RoadJunctions[0].GetEntryRoad(0), &m_map->RoadSegments[0]);
    // Junction 0 has one entry, so index 1 is out of range and gives null; a direction asked for
    // out of range is a zero vector, as with entry 5 below.
    EXPECT_EQ(m_map->RoadJunctions[0].GetEntryRoad(1), nullptr);
    // Into the start junction the road runs backwards; into the end junction forwards.
    aiTestExpectNear(m_map->RoadJunctions[0].GetEntryDirection(0), maVector3D(-1, 0, 0), 1e-6f);
    aiTestExpectNear(m_map->RoadJunctions[1].GetEntryDirection(0), maVector3D(1, 0, 0), 1e-6f);
    aiTestExpectNear(m_map->RoadJunctions[1].GetEntryDirection(5), maVector3D(0, 0, 0), 0);
}

TEST_F(RoadAndRailTest, RoadQueriesOnlyBetweenPrepareAndRelease)
{
    BuildRoads();
    const maVector3D nearFirst(50, 0, 4);
    EXPECT_TRUE(Near(nearFirst, 2).empty());  // before Prepare

    m_map->Prepare();
    ASSERT_TRUE(m_map->HasRoadTree());
    // The queries are matched against bounds grown by half the width. From z = 6 a radius of 2
    // reaches down to z = 4 and misses the edge at 3. From x = 500 a radius of 600 spans -100 to
    // 1100 and meets both roads, while a radius of 10 falls in the gap between 103 and 997.
    struct Case
    {
        maVector3D point;
        float r;
        std::vector<uint32_t> roads;
    } cases[] = {
        {maVector3D(50, 0, 4), 2, {0}},       // the bounds reach z = 3
        {maVector3D(50, 0, 6), 2, {}},
        {maVector3D(1050, 0, 0), 1, {1}},
        {maVector3D(500, 0, 0), 600, {0, 1}},
        {maVector3D(500, 0, 0), 10, {}},
    };
    for (const Case& c : cases)
    {
        aiRoadSegmentList list;
        list.push_back(nullptr);  // appended to, not cleared
        m_map->FindRoadSegmentsNear(c.point, c.r, list);
        std::vector<uint32_t> found;
        // Starts at 1 to pass over the null put in beforehand. Subtracting the first road's
        // address turns each pointer into its index.
        for (size_t i = 1; i < list.size(); ++i)
            found.push_back(uint32_t(list[i] - &m_map->RoadSegments[0]));
        // The order in which the tree yields roads is not part of what is checked.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(list[0], nullptr);
        EXPECT_EQ(found, c.roads) << c.point.x << ", " << c.point.z << " r " << c.r;
    }

    // A visitor that returns false stops the query.
    struct FirstOnly : aiRoadSegmentVisitor
    {
        int visits = 0;
        bool Visit(uint32_t) override
        {
            ++visits;
            return false;
        }
    } first;
    // The box takes in both roads, so a single visit proves that the query stopped early.
    m_map->VisitRoadSegmentsInBox(maAlignedBox{maVector3D(-1e6f, -1e6f, -1e6f), maVector3D(1e6f, 1e6f, 1e6f)}, first);
    EXPECT_EQ(first.visits, 1);

    m_map->ReleaseRoadTree();
    EXPECT_FALSE(m_map->HasRoadTree());
    EXPECT_TRUE(Near(nearFirst, 2).empty());
    // The tree can be built again after a release, and the same query then answers as before.
    m_map->Prepare();
    EXPECT_EQ(Near(nearFirst, 2).size(), 1u);
}

TEST_F(RoadAndRailTest, NoRoadsPrepareWithoutATreeRoot)
{
    m_map->Prepare();
    ASSERT_TRUE(m_map->HasRoadTree());
    // With no roads the tree still exists but has no root node, so HasRoadTree is true and a query
    // must cope with the missing root.
    EXPECT_EQ(m_map->GetRoadTree()->root, utlAlignedBoxTree_None);
    EXPECT_TRUE(Near(maVector3D(0, 0, 0), 1e6f).empty());
}

TEST_F(RoadAndRailTest, BadIdsAreLoggedAndTheRoadLeftOut)
{
    BuildRoads();
    struct Case
    {
        const char* name;
        uint32_t startJunction, startEntry, endJunction, endEntry;
        const char* log;
    } cases[] = {
        {"start junction", 7, 0, 1, 0, "road 2 has the start junction 7, but there are 3 junctions"},
        {"end junction", 0, 0, kNone, 0, "road 2 has the end junction 4294967295, but there are 3 junctions"},
        {"start entry", 0, 3, 1, 0, "road 2 has the start entry 3 of junction 0, which has 1 entries"},
        {"end entry", 0, 0, 2, 2, "road 2 has the end entry 2 of junction 2, which has 2 entries"},
    };
    for (const Case& c : cases)
    {
        // Drops the bad road of the previous case, so that the new one is again road 2, the number
        // the expected messages name.
        while (m_map->RoadSegments.size() > 2)
            m_map->RoadSegments.pop_back();
        m_map->RoadSegments.push_back(
            Road(c.startJunction, c.startEntry, c.endJunction, c.endEntry, maVector3D(0, 0, 0), maVector3D(0, 0, 0)));
        // A fresh capture for each case keeps a message from an earlier one from satisfying this
        // check.
        twLogCapture log;
        m_map->Prepare();
        EXPECT_NE(log.Text().find(c.log), std::string::npos) << c.name << ": " << log.Text();
        EXPECT_FALSE(m_map->IsRoadUsable(2)) << c.name;
        EXPECT_TRUE(m_map->IsRoadUsable(0)) << c.name;
        // The good roads are still found; the bad one never is.
        const aiRoadSegmentList all = Near(maVector3D(0, 0, 0), 1e6f);
        EXPECT_EQ(all.size(), 2u) << c.name;
        // Its geometry falls back to the origin rather than reading outside the junctions.
        m_map->RoadSegments[2].GetSpline();
        // A missing junction must not pass for one whose Waypoint is kNone, or a broken road would
        // match a search for no waypoint.
        EXPECT_FALSE(m_map->RoadSegments[2].TouchesWaypoint(kNone)) << c.name;
    }

    // Junction entries and inner paths naming nothing are logged too.
    m_map->RoadJunctions[0].Entries[0].Paths.push_back(5);
    aiRoadJunctionInnerPath inner;
    inner.ExitRoadID = 9;
    inner.IntersectingPaths.push_back(3);
    m_map->JunctionPaths.push_back(inner);
    // The road from the last case is still in the list, which is why the message about road 12
    // counts 3 roads.
    AddEntry(1, 12, maVector3D(0, 0, 0));
    twLogCapture log;
    m_map->Prepare();
    const std::string text = log.Text();
    EXPECT_NE(text.find("entry 0 of junction 0 names the inner path 5, but there are 1 inner paths"), std::string::npos);
    EXPECT_NE(text.find("entry 1 of junction 1 names the road 12, but there are 3 roads"), std::string::npos);
    EXPECT_NE(text.find("inner path 0 leaves by the road 9"), std::string::npos);
    EXPECT_NE(text.find("inner path 0 crosses the inner path 3"), std::string::npos);
    // Besides being logged, ids that name nothing give null when looked up, so callers have to
    // check the result.
    EXPECT_EQ(m_map->JunctionPaths[0].GetExitRoad(), nullptr);
    EXPECT_EQ(m_map->RoadJunctions[1].GetEntryRoad(1), nullptr);
}

// ---------------------------------------------------------------------------
// The database object

TEST(RoadAndRailDatabase, TheTypeCreatesTheSingleInstance)
{
    // The fixture is not used here, as its SetUp would already have made the one instance allowed.
    dbTypeManager::Instance()->ResolveAll();
    dbObjectType* type = dbTypeManager::Instance()->FindObjectType("aiRoadAndRailMap");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetBaseTypeName(), "dbNamedObject");
    for (const char* name : {"RailSegments", "RoadSegments", "RoadJunctions", "JunctionPaths", "DriveOnRight"})
        EXPECT_NE(type->FindAttribute(name), nullptr) << name;
    for (const char* name : {"aiRailSegment", "aiRoadSegment", "aiRoadJunction", "aiRoadJunctionEntry",
                             "aiRoadJunctionInnerPath"})
        EXPECT_NE(dbTypeManager::Instance()->FindObjectType(name), nullptr) << name;

    dbNamedObject* object = type->CreateInstance("network", nullptr, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object, aiRoadAndRailMap::GetInstance());
    EXPECT_EQ(object->GetObjectType(), type);
    // Records edited through the database: a new junction has no waypoint.
    aiRoadAndRailMap* map = aiRoadAndRailMap::GetInstance();
    // Writing to an index in an empty list makes the element: junction 0 and its entry 0 both come
    // into being before RoadID is set. The other fields keep their defaults.
    EXPECT_TRUE(object->SetAttributeText("RoadJunctions[0].Entries[0].RoadID", "3"));
    ASSERT_EQ(map->RoadJunctions.size(), 1u);
    EXPECT_EQ(map->RoadJunctions[0].Waypoint, kNone);
    ASSERT_EQ(map->RoadJunctions[0].Entries.size(), 1u);
    EXPECT_EQ(map->RoadJunctions[0].Entries[0].RoadID, 3u);
    EXPECT_TRUE(object->SetAttributeText("RailSegments[0].RailCount", "2"));
    ASSERT_EQ(map->RailSegments.size(), 1u);
    EXPECT_TRUE(map->RailSegments[0].Path.IsNone());
    EXPECT_EQ(map->RailSegments[0].RailCount, 2);
    // Destroying the object through its type must clear the instance too, so that a later test can
    // create its own.
    type->DestroyInstance(object, false);
    EXPECT_EQ(aiRoadAndRailMap::GetInstance(), nullptr);
}

TEST(RoadAndRailDeathTest, ASecondInstanceIsFatal)
{
    // gtest runs the statement in a child process, so the map created there does not become the
    // instance of this one.
    EXPECT_DEATH(
        {
            aiRoadAndRailMap::Create(nullptr, nullptr, nullptr);
            aiRoadAndRailMap::Create(nullptr, nullptr, nullptr);
        },
        "Singleton initialised twice.  Can't tell you which one <template>, need to check the callstack.");
}

TEST(RoadAndRailDatabase, ANetworkSavedAsADatabaseFileLoadsBackAsTheInstance)
{
    twScopedTempDir dir;
    fiTestSystem files;
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectManager* objects = dbObjectManager::Instance();
    types->SetObjectManager(objects);
    types->ResolveAll();
    objects->Clear();

    aiRoadAndRailMap* map = static_cast<aiRoadAndRailMap*>(types->CreateObject("aiRoadAndRailMap", "network"));
    ASSERT_NE(map, nullptr);
    // The map has to be in the "level" folder because that is the folder saved below. From here on
    // the object manager owns it, and Clear destroys it.
    objects->GetRootFolder()->CreateFolderPath("level")->AddObject(map, false);
    map->DriveOnRight = true;
    map->RailSegments.push_back(Rail(3, 10, 11, maVector3D(0, 0, 0), maVector3D(30, 40, 0), 3, 2.5f));
    map->RailSegments[0].Path.IsTunnel = 1;
    map->RailSegments[0].BoundingBoxMax = maVector3D(30, 5, 2);
    aiRoadJunction junction;
    junction.Waypoint = 44;
    aiRoadJunctionEntry entry;
    entry.RoadID = 0;
    entry.CentrePoint = maVector3D(1, 2, 3);
    entry.Paths.push_back(0);
    junction.Entries.push_back(entry);
    // The second entry gives EndJunctionEntryID = 1 something to name.
    junction.Entries.push_back(entry);
    map->RoadJunctions.push_back(junction);
    aiRoadSegment road;
    road.EndJunctionEntryID = 1;
    road.ControlPoint2 = maVector3D(5, 6, 7);
    road.LaneCount = 3;
    road.LaneWidth = 2.75f;
    road.PavementWidth = 1.25f;
    map->RoadSegments.push_back(road);
    aiRoadJunctionInnerPath inner;
    inner.ExitRoadID = 0;
    inner.Spline = twuSpline_Make(1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4);
    inner.IntersectingPaths.push_back(0);
    map->JunctionPaths.push_back(inner);

    const std::string path = dir.Path() + "/network.db.w32";
    ASSERT_TRUE(dbSerialiser_SaveFile(types, objects, "/level", path.c_str(), dbByteOrder_Default, -1));
    // The saved map must be gone before loading, since the load creates a map itself and a second
    // instance is fatal.
    objects->Clear();
    EXPECT_EQ(aiRoadAndRailMap::GetInstance(), nullptr);

    ASSERT_TRUE(dbSerialiser_LoadFile(types, objects, "/level", path.c_str(), dbByteOrder_Default, -1));
    aiRoadAndRailMap* loaded = aiRoadAndRailMap::GetInstance();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(objects->FindObjectByPath("level/network"), loaded);
    EXPECT_TRUE(loaded->DriveOnRight);
    ASSERT_EQ(loaded->RailSegments.size(), 1u);
    const aiRailSegment& rail = loaded->RailSegments[0];
    EXPECT_EQ(rail.Path.ID, 3);
    EXPECT_EQ(rail.Path.StartWaypointID, 10u);
    EXPECT_EQ(rail.Path.EndWaypointID, 11u);
    EXPECT_EQ(rail.Path.IsTunnel, 1);
    EXPECT_EQ(rail.Path.Spline.end.y, 40.0f);
    EXPECT_EQ(rail.RailCount, 3);
    EXPECT_EQ(rail.WidthBetweenTracks, 2.5f);
    EXPECT_EQ(rail.BoundingBoxMax.y, 5.0f);
    ASSERT_EQ(loaded->RoadJunctions.size(), 1u);
    EXPECT_EQ(loaded->RoadJunctions[0].Waypoint, 44u);
    ASSERT_EQ(loaded->RoadJunctions[0].Entries.size(), 2u);
    EXPECT_EQ(loaded->RoadJunctions[0].Entries[1].CentrePoint.z, 3.0f);
    EXPECT_EQ(loaded->RoadJunctions[0].Entries[1].Paths, (dbVector<uint32_t>{0}));
    ASSERT_EQ(loaded->RoadSegments.size(), 1u);
    EXPECT_EQ(loaded->RoadSegments[0].EndJunctionEntryID, 1u);
    EXPECT_EQ(loaded->RoadSegments[0].ControlPoint2.z, 7.0f);
    EXPECT_EQ(loaded->RoadSegments[0].LaneCount, 3);
    EXPECT_EQ(loaded->RoadSegments[0].PavementWidth, 1.25f);
    ASSERT_EQ(loaded->JunctionPaths.size(), 1u);
    // twuSpline_Make takes control2 as its last three numbers, unlike the braces in Line, which
    // finish with the end point; hence 4 and not 3.
    EXPECT_EQ(loaded->JunctionPaths[0].Spline.control2.x, 4.0f);
    EXPECT_EQ(loaded->JunctionPaths[0].IntersectingPaths.size(), 1u);
    // The loaded network prepares and answers.
    loaded->Prepare();
    // Asked for in the opposite order to the stored 10 to 11, since the search ignores direction.
    EXPECT_EQ(loaded->FindRailSegmentBetween(11, 10), &loaded->RailSegments[0]);
    EXPECT_NEAR(loaded->RailSegments[0].Path.Length, 50.0f, 1e-3f);
    EXPECT_EQ(loaded->RoadJunctions[0].GetEntryRoad(0), &loaded->RoadSegments[0]);
    // Destroys the loaded map, without which the next fixture's Create would be fatal.
    objects->Clear();
    EXPECT_EQ(aiRoadAndRailMap::GetInstance(), nullptr);
}

TEST_F(RoadAndRailTest, RoadsBeyondWhatTheTreeCanIndexAreLoggedOnceAndLeftOut)
{
    // The tree's mark for "no node" cannot double as an index, so it can hold 65535 roads,
    // numbered 0 to 65534. The count of 65537 is two more than that.
    const uint32_t count = uint32_t(utlAlignedBoxTree_None) + 2;
    m_map->RoadJunctions.resize(count);
    m_map->RoadSegments.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        aiRoadJunctionEntry entry;
        entry.RoadID = i;
        entry.CentrePoint = maVector3D(float(i) * 10.0f, 0, 0);
        m_map->RoadJunctions[i].Entries.push_back(entry);
        aiRoadSegment& road = m_map->RoadSegments[i];
        // Each road starts and ends at its own junction, so its ids are valid and the tree's limit
        // is the only reason to leave one out.
        road.StartJunctionID = road.EndJunctionID = i;
        road.ControlPoint1 = road.ControlPoint2 = maVector3D(float(i) * 10.0f + 1.0f, 0, 0);
    }
    twLogCapture log;
    m_map->Prepare();
    // Two roads are over the limit, yet the message must appear once, not once per road.
    EXPECT_EQ(twCountOf(log.Text(), "the road tree holds 65535 roads at most"), 1) << log.Text();
    uint32_t usable = 0;
    for (uint32_t i = 0; i < count; ++i)
        usable += m_map->IsRoadUsable(i) ? 1 : 0;
    EXPECT_EQ(usable, uint32_t(utlAlignedBoxTree_None));
    // The last road lies near x = 655360, so this radius covers them all and the query must return
    // exactly the usable ones.
    EXPECT_EQ(Near(maVector3D(0, 0, 0), 1e9f).size(), size_t(usable));
}
