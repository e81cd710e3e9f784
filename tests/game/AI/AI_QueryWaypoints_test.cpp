/*
 * Checks the waypoint path search and the answering of replayed query calls on small networks
 * built in code. The fixture makes its map the current one, the queries search that map without
 * being handed it, and the answers are compared with the expected placement ids. The last test
 * calls the answering functions directly with a results buffer, covering whole, short and foreign
 * calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AI/AI_HoldingGoals.h"
#include "AI/AI_Query.h"
#include "AI/AI_Waypoint.h"
#include "AI_RouteTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// A small taxi network: 100 -> 101 -> 102 (take-off end); 100 -> 103 -> 104 (taxi end);
// 101 -> 104 as well. Links name array ids.
class QueryWaypointsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first number is the array id used by links, the second the placement id used by
        // queries and answers: linking waypoint 0 to {1, 3} means 100 leads to 101 and 103.
        std::vector<aiWaypoint> waypoints = {
            twMakeWaypoint(0, 100, maVector3D(0, 0, 0), 8),
            twMakeWaypoint(1, 101, maVector3D(0, 0, 100)),
            twMakeWaypoint(2, 102, maVector3D(0, 0, 200), aiWaypointHint_Takeoff),
            twMakeWaypoint(3, 103, maVector3D(100, 0, 0)),
            twMakeWaypoint(4, 104, maVector3D(100, 0, 100), aiWaypointHint_TaxiEnd),
        };
        Link(waypoints[0], {1, 3});
        Link(waypoints[1], {2, 4});
        Link(waypoints[3], {4});
        m_map.SetWaypoints(waypoints.data(), uint32_t(waypoints.size()));
        aiWaypointMap::SetCurrent(&m_map);
    }
    // The current map is a pointer to a member of this fixture, so it is cleared before the member
    // goes.
    void TearDown() override { aiWaypointMap::SetCurrent(nullptr); }

    // Replaces the waypoint's links, keeping the given order, which decides between equally short
    // paths.
    static void Link(aiWaypoint& waypoint, std::initializer_list<int32_t> ids)
    {
        waypoint.LinkCount = 0;
        for (int32_t id : ids)
            waypoint.LinkToID[waypoint.LinkCount++] = id;
    }

    static std::vector<int32_t> Points(const aiPathAnswer& answer)
    {
        return std::vector<int32_t>(answer.waypoints, answer.waypoints + answer.count);
    }

    aiWaypointMap m_map;
};
} // namespace

TEST_F(QueryWaypointsTest, PathsFollowTheLinksToTheNearestEndOfTheKind)
{
    // An empty list means no path: no waypoint here is a path end, kind 0 finds nothing, and -1
    // names no waypoint. A start that already is of the kind, such as 102, is a path of one point.
    const struct
    {
        int32_t start;
        int32_t kind;
        std::vector<int32_t> points;
    } cases[] = {
        {100, aiWaypointHint_Takeoff, {100, 101, 102}},
        // Fewest links; of equals the one reached through the earlier link.
        {100, aiWaypointHint_TaxiEnd, {100, 101, 104}},
        {103, aiWaypointHint_TaxiEnd, {103, 104}},
        {102, aiWaypointHint_Takeoff, {102}},
        // Links are one-way.
        {104, aiWaypointHint_Takeoff, {}},
        {100, aiWaypointHint_PathEnd, {}},
        {100, 0, {}},
        {-1, aiWaypointHint_Takeoff, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Points(aiQuery_AnswerPath({c.start, c.kind})), c.points) << c.start << " " << c.kind;
}

TEST_F(QueryWaypointsTest, APathTooLongForAnAnswerIsNone)
{
    // A line of 40 waypoints, 500 to 539, with the path end only at 539.
    std::vector<aiWaypoint> chain;
    for (int32_t i = 0; i < 40; ++i)
    {
        chain.push_back(twMakeWaypoint(i, 500 + i, maVector3D(0, 0, float(i)), i == 39 ? aiWaypointHint_PathEnd : 0));
        if (i < 39)
            Link(chain.back(), {i + 1});
    }
    m_map.SetWaypoints(chain.data(), uint32_t(chain.size()));
    aiWaypointMap::SetCurrent(&m_map);
    twLogCapture log;
    EXPECT_EQ(aiQuery_AnswerPath({500, aiWaypointHint_PathEnd}).count, 0);
    EXPECT_NE(log.Text().find("at most 32"), std::string::npos);
    // From 508 to 539 is exactly 32 points, the longest path that still fits; from 500 it would be
    // 40.
    EXPECT_EQ(aiQuery_AnswerPath({508, aiWaypointHint_PathEnd}).count, 32);
}

TEST_F(QueryWaypointsTest, ReplayedCallsAnswerTheirHandles)
{
    ivResultDatabase registry;
    ivResultDatabase_Initialise(&registry, 1);
    ivResultsBuffer* results = ivResultsBuffer_Create(&registry, 8, 132);
    ivResults_SetCurrentBuffer(results);

    // A path request, whole and cut short (malformed: answered as no path).
    const aiPathRequest request = {100, aiWaypointHint_Takeoff};
    // Even a short or missing request counts as answered and writes a count of 0, so whoever holds
    // the handle can still read an answer.
    for (const uint32_t size : {uint32_t(sizeof(request)), 4u, 0u})
    {
        ivResult handle = ivResult_Allocate(aiQueryProcedure_Path);
        ASSERT_NE(handle, ivResult_None);
        EXPECT_TRUE(aiQuery_AnswerCall(aiQueryProcedure_Path, size > 0 ? &request : nullptr, size, &registry, handle));
        const uint8_t* data = ivResult_GetData(handle);
        ASSERT_NE(data, nullptr);
        aiPathAnswer answer;
        std::memcpy(&answer, data, sizeof(answer));
        EXPECT_EQ(answer.count, size == sizeof(request) ? 3 : 0) << size;
        ivResult_Release(&handle);
    }

    // A clock position for a target that is not the player: spread by the asker's id, level.
    ivResult handle = ivResult_Allocate(aiQueryProcedure_ClockPosition);
    const aiClockPositionRequest clock = {27, 5};
    EXPECT_TRUE(aiQuery_AnswerCall(aiQueryProcedure_ClockPosition, &clock, sizeof(clock), &registry, handle));
    aiClockPositionAnswer answer;
    std::memcpy(&answer, ivResult_GetData(handle), sizeof(answer));
    EXPECT_EQ(answer.clockPosition, 3);
    EXPECT_EQ(answer.heightCode, 0);
    ivResult_Release(&handle);

    // Calls without an answer, whole or short, and codes of others.
    EXPECT_TRUE(aiQuery_AnswerCall(aiQueryProcedure_TellAboutPlayer, &clock, 2, &registry, ivResult_None));
    EXPECT_TRUE(aiQuery_AnswerCall(aiQueryProcedure_ReleaseClockPosition, &clock, sizeof(clock), &registry,
                                   ivResult_None));
    // False tells the caller that the code is not one of the waypoint queries.
    EXPECT_FALSE(aiQuery_AnswerWaypointCall(0x111099, &clock, sizeof(clock), &registry, ivResult_None));

    // The buffer stops being current before it is freed, and the registry it was created from goes
    // last.
    ivResults_SetCurrentBuffer(nullptr);
    ivResultsBuffer_Free(results);
    ivResultDatabase_Free(&registry);
}
