// The waypoint page: switches by key, waypoints with their links and ids, the path batch (none
// without paths), and nothing from the road and rail switches without a road network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Mission/AI_MovementPath.h"
#include "AI/Mission/AI_RoadAndRailMap.h"
#include "AI/Mission/AI_Waypoint.h"
#include "DS_TestPages.h"
#include "DevSupport/DebugPages/Entities/DP_WaypointInfo.h"
#include "DevSupport/TW_DebugControls.h"

namespace
{
class WaypointPageTest : public dsPageTest
{
};

// PlacementID is set 100 above ID so the two can't be confused: the label "(1)" expected below can
// only come from the ID, as the placement would give 101. Links are written by index, so the list
// must fit in LinkToID.
aiWaypoint MakeWaypoint(int32_t id, const maVector3D& position, std::vector<int32_t> links)
{
    aiWaypoint waypoint;
    waypoint.ID = id;
    waypoint.PlacementID = 100 + id;
    waypoint.Position = position;
    waypoint.LinkCount = int32_t(links.size());
    for (size_t i = 0; i < links.size(); ++i)
        waypoint.LinkToID[i] = links[i];
    return waypoint;
}
}  // namespace

TEST_F(WaypointPageTest, SwitchesByKeyAndWhatEachDraws)
{
    // The first "t . a ." only opens the page, so that case leaves every switch off. After it, "a"
    // flips the selected switch and "d" moves the selection down one. In the last case two "d" go
    // from switch 0 to 2, "a" turns it on, and "d" then "a" turn on 3.
    const struct
    {
        const char* keys;
        bool on[4];
    } cases[] = {{"t . a .", {false, false, false, false}},
                 {"t . a . a .", {true, false, false, false}},
                 {"t . a . d . d . a . d . a .", {false, false, true, true}}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.keys);
        dpWaypointInfo& page = Start<dpWaypointInfo>(test.keys);
        Run();
        for (int32_t i = 0; i < dpWaypointInfo::Switch_Count; ++i)
            EXPECT_EQ(page.GetSwitch(i)->GetState(), test.on[i]) << i;
        EXPECT_EQ(page.GetSwitch(3)->GetY(), 276.0f);
        EXPECT_EQ(page.GetPathBatch(), nullptr) << "no mission paths: no batch";
    }

    aiWaypointMap map;
    const aiWaypoint waypoints[] = {MakeWaypoint(0, maVector3D(0.0f, 0.0f, 0.0f), {1}),
                                    MakeWaypoint(1, maVector3D(100.0f, 0.0f, 0.0f), {})};
    map.SetWaypoints(waypoints, 2);
    const bool all[4] = {true, true, true, true};
    // All four switches are on, but the null path batch and null network add nothing, so every
    // line counted below comes from the two waypoints.
    const dpWaypointInfo::Frame frame = dpWaypointInfo::Build(all, &map, nullptr, nullptr);
    // Two boxes of 12 edges and one arrow (shaft and two head lines); the roads and rails need a
    // road network, the paths a batch.
    EXPECT_EQ(frame.batch.lines.size(), 2u * 12u + 3u);
    ASSERT_EQ(frame.labels.size(), 2u);
    EXPECT_EQ(frame.labels[1].text, "(1)");
    EXPECT_FLOAT_EQ(frame.batch.lines[0].from.x, -1.5f);
    EXPECT_EQ(frame.batch.lines[12].to.x, 100.0f) << "the link's arrow ends at the linked waypoint";
    const bool none[4] = {false, false, true, true};
    EXPECT_TRUE(dpWaypointInfo::Build(none, &map, nullptr, nullptr).batch.lines.empty());
}

TEST_F(WaypointPageTest, PathsAreSampledIntoOneBatch)
{
    // An empty list gives null and not an empty batch, the same state the page reports above
    // without mission paths.
    EXPECT_EQ(dpWaypointInfo::BuildPathBatch({}), nullptr);
    const aiWaypoint start = MakeWaypoint(0, maVector3D(0.0f, 0.0f, 0.0f), {});
    const aiWaypoint end = MakeWaypoint(1, maVector3D(50.0f, 0.0f, 0.0f), {});
    aiMovementPath path;
    path.InitStraight(7, start, end, false);
    const std::unique_ptr<twDebugLineBatch> batch = dpWaypointInfo::BuildPathBatch({&path, &path});
    ASSERT_NE(batch, nullptr);
    ASSERT_EQ(batch->lines.size(), 10u);
    EXPECT_NEAR(batch->lines[0].from.x, 0.0f, 1e-3f);
    EXPECT_NEAR(batch->lines[4].to.x, 50.0f, 1e-3f);
    EXPECT_EQ(batch->lines[0].fromColour, 0xA07000FFu);
    const bool paths[4] = {false, true, false, false};
    EXPECT_EQ(dpWaypointInfo::Build(paths, nullptr, batch.get(), nullptr).batch.lines.size(), 10u);
}

// The line the road and rail switches log: the network's counts, or that there is none.
TEST(WaypointPageNetwork, TheNetworkLineCountsRoadsJunctionsAndRails)
{
    EXPECT_EQ(dpWaypointInfo::DescribeNetwork(nullptr), "No road and rail network");
    aiRoadAndRailMap map;
    EXPECT_EQ(dpWaypointInfo::DescribeNetwork(&map),
              "Road and rail network: 0 road segment(s), 0 junction(s), 0 rail segment(s)");
    // Three different counts, so that a swapped pair in the text would fail.
    map.RoadSegments.resize(3);
    map.RoadJunctions.resize(2);
    map.RailSegments.resize(1);
    EXPECT_EQ(dpWaypointInfo::DescribeNetwork(&map),
              "Road and rail network: 3 road segment(s), 2 junction(s), 1 rail segment(s)");
}
