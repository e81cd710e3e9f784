/*
 * Loads a mission with three waypoints and a single path, then checks how path segments are
 * numbered, looked up by their end waypoints and answered by id.
 */
#include <gtest/gtest.h>

#include "AI/AI_MissionSpec.h"
#include "AI/AI_MovementPath.h"
#include "AI/AI_QueryPaths.h"
#include "AI_MissionTestSupport.h"

using aiQueryPathsTest = twMissionFixture;

TEST_F(aiQueryPathsTest, SegmentsComeFromTheMissionsPathsInRideOrder)
{
    WriteSmallDatabase();
    // Paths and lookups name waypoints by PlacementID (50 to 52), not by ID; waypoint 52 lies on
    // no path.
    ASSERT_NE(LoadMission("", "<Waypoint><ID>0</ID><PlacementID>50</PlacementID><Position>0,0,0</Position></Waypoint>"
                              "<Waypoint><ID>1</ID><PlacementID>51</PlacementID><Position>0,0,100</Position></Waypoint>"
                              "<Waypoint><ID>2</ID><PlacementID>52</PlacementID><Position>30,0,100</Position></Waypoint>"
                              "<MovementPath><ID>0</ID><StartWaypoint>50</StartWaypoint><EndWaypoint>51</EndWaypoint>"
                              "<IsCurve>false</IsCurve></MovementPath>"),
              nullptr);
    aiQueryPaths_SetMission(spec);
    EXPECT_EQ(aiQueryPaths_GetMission(), spec);

    // One path gives two segments, one per direction: 50 to 51 is segment 0 and 51 to 50 is
    // segment 1.
    const int32_t forward = aiQueryPaths_FindSegment(50, 51);
    const int32_t backward = aiQueryPaths_FindSegment(51, 50);
    EXPECT_EQ(forward, 0);
    EXPECT_EQ(backward, 1);
    EXPECT_EQ(aiQueryPaths_FindSegment(50, 52), aiCurveSegment_None);

    const aiCurveSegmentAnswer there = aiQuery_AnswerCurveSegment(forward);
    EXPECT_EQ(there.segmentId, forward);
    EXPECT_EQ(there.startWaypointId, 50);
    EXPECT_EQ(there.endWaypointId, 51);
    // Control points are packed as x, y, z: index 2 is the first point's z and index 11 (3 * 3 +
    // 2) the fourth's, so z runs from 0 to 100 here and from 100 to 0 on the way back.
    EXPECT_EQ(there.controlPoints[2], 0.0f);
    EXPECT_EQ(there.controlPoints[11], 100.0f);
    EXPECT_EQ(there.flags & 1u, 0u);
    EXPECT_NEAR(there.length, 100.0f, 0.5f);

    const aiCurveSegmentAnswer back = aiQuery_AnswerCurveSegment(backward);
    EXPECT_EQ(back.startWaypointId, 51);
    EXPECT_EQ(back.endWaypointId, 50);
    EXPECT_EQ(back.controlPoints[2], 100.0f);
    EXPECT_EQ(back.controlPoints[11], 0.0f);

    // Ids past the mission's paths, and negative ones, are unknown.
    for (int32_t id : {2, 3, -1, -7, 0x7FFFFFFF})
        EXPECT_EQ(aiQuery_AnswerCurveSegment(id).segmentId, aiCurveSegment_None) << id;
    // The mission is shared state; clearing it keeps later tests from reading this fixture's
    // specification.
    aiQueryPaths_SetMission(nullptr);
}
