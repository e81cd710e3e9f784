/*
 * Takes queries through the whole round trip: posts write records into a pipe, the query manager
 * replays the pipe, and the answers are read back through result handles. The fixture supplies two
 * entities, two linked waypoints and a results buffer, and Ask makes the trip for a list of posts.
 * Replay must follow the end of the posting scope, and the results buffer must be current while
 * handles are read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "AI/AI_Query.h"
#include "AI/AI_RemoteCalls.h"
#include "AI/AI_Waypoint.h"
#include "AI_EntityManagerTestSupport.h"
#include "AI_RouteTestSupport.h"
#include "TW_TestSupport.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

namespace
{
// Owns a pipe and lends its buffer to an invoke scope as a block, so it must outlive that scope.
struct QueryPipe
{
    QueryPipe() { vnPipe_Create(&pipe, 1024); }
    ~QueryPipe() { vnPipe_Destroy(&pipe); }
    ivPipeBlock Block() const { return {pipe.buffer, pipe.capacity}; }
    vnPipe pipe;
};
} // namespace

// Queries posted from a job are answered by the query manager from the entity table and the
// mission's waypoints.
class aiQueryTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        // The entities get ids 0 and 1 in the order of adding; the tests ask for them by these
        // ids.
        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(1.0f, 2.0f, 3.0f)});
        Add({aiEntityType_Building, 100.0f, true, maVector3D(-50.0f, 0.0f, 9.0f)});
        Build();
        // Waypoint 100 links to 101 by its array id, 1; waypoint 101 has no link and is the only
        // taxi end.
        aiWaypoint first = twMakeWaypoint(0, 100, maVector3D(0, 0, 0));
        first.LinkCount = 1;
        first.LinkToID[0] = 1;
        const aiWaypoint waypoints[] = {first, twMakeWaypoint(1, 101, maVector3D(100, 0, 0), aiWaypointHint_TaxiEnd)};
        m_map.SetWaypoints(waypoints, 2);
        // A job group's results buffer.
        m_results = ivResultsBuffer_Create(ivResults_GetGameRegistry(), 8, 132);
    }
    void TearDown() override
    {
        ivResultsBuffer_Free(m_results);
        aiWaypointMap::SetCurrent(nullptr);
        EntityManagerTest::TearDown();
    }

    // Posts through the bound pipe, replays it and returns the answers' bytes.
    template <typename Post> std::vector<std::vector<uint8_t>> Ask(const std::vector<Post>& posts, size_t answerSize)
    {
        ivResultsBuffer* results = m_results;
        QueryPipe pipe;
        std::vector<ivResult> handles;
        {
            // The inner block ends the scope, and with it the posting, before the pipe is
            // replayed.
            ivInvokeScope scope(results);
            scope.Bind(ivInvokeTarget_QueryManager, pipe.Block());
            for (const Post& post : posts)
                handles.push_back(post());
        }
        const aiReplayCounts counts = aiQueryManager::GetInstance()->ReplayPipe(&pipe.pipe, ivResults_GetGameRegistry());
        // Each record must be both seen and handled, even one whose answer is none.
        EXPECT_EQ(counts.records, int32_t(posts.size()));
        EXPECT_EQ(counts.handled, int32_t(posts.size()));
        std::vector<std::vector<uint8_t>> answers;
        // Reading and releasing take only a handle, so the buffer it belongs to is made current
        // first.
        ivResults_SetCurrentBuffer(results);
        for (ivResult& handle : handles)
        {
            EXPECT_NE(handle, ivResult_None);
            const uint8_t* data = ivResult_GetData(handle);
            EXPECT_NE(data, nullptr);
            // EXPECT does not stop the test, so a null pointer is turned into an empty range
            // rather than read.
            answers.emplace_back(data, data + (data != nullptr ? answerSize : 0));
            ivResult_Release(&handle);
        }
        ivResults_SetCurrentBuffer(nullptr);
        return answers;
    }

    aiWaypointMap m_map;
    ivResultsBuffer* m_results = nullptr;
    twScopedEnvironment m_environment{{"tests"}};
};

TEST_F(aiQueryTest, EntityStateAnswersFromTheEntityTable)
{
    using PostFn = std::function<ivResult()>;
    // Only ids 0 and 1 exist; 2 lies past the table and -1 names no entity.
    const std::vector<PostFn> posts = {[] { return aiQuery_EntityState(0); }, [] { return aiQuery_EntityState(1); },
                                       [] { return aiQuery_EntityState(2); }, [] { return aiQuery_EntityState(-1); }};
    const auto answers = Ask(posts, sizeof(aiEntityStateAnswer));
    ASSERT_EQ(answers.size(), 4u);
    aiEntityStateAnswer state[4];
    for (int32_t i = 0; i < 4; ++i)
        std::memcpy(&state[i], answers[i].data(), sizeof(aiEntityStateAnswer));

    const aiEntity* aircraft = m_manager->GetEntity(0);
    const maVector3D position = aircraft->GetPosition();
    EXPECT_EQ(state[0].entityId, 0);
    EXPECT_EQ(state[0].position[0], position.x);
    EXPECT_EQ(state[0].position[1], position.y);
    EXPECT_EQ(state[0].position[2], position.z);
    EXPECT_EQ(state[0].entityType, aiEntityType_ComplexAIAircraft);
    EXPECT_EQ(state[0].health, aircraft->GetHealthFraction());
    // Health is word 11 of the answer.
    float word11 = 0.0f;
    // Byte offset 44, taken from the raw bytes: a shift in the struct's layout shows here, while
    // reading the field alone would hide it.
    std::memcpy(&word11, answers[0].data() + 11 * 4, sizeof(word11));
    EXPECT_EQ(word11, state[0].health);
    EXPECT_EQ(state[1].entityId, 1);
    EXPECT_EQ(state[1].entityType, aiEntityType_Building);
    EXPECT_EQ(state[1].position[0], m_manager->GetEntity(1)->GetPosition().x);
    // Unknown ids still get a full answer, marked by entity id -1 and zero health.
    for (int32_t i : {2, 3})
    {
        EXPECT_EQ(state[i].entityId, -1) << i;
        EXPECT_EQ(state[i].health, 0.0f) << i;
    }
}

TEST_F(aiQueryTest, WaypointQueriesAnswerFromTheMissionsWaypoints)
{
    using PostFn = std::function<ivResult()>;
    const std::vector<PostFn> nearest = {
        [] { return aiQuery_FindNearestWaypoint(maVector3D(90, 0, 0), 0); },
        [] { return aiQuery_FindNearestWaypoint(maVector3D(-5, 0, 0), aiWaypointHint_TaxiEnd); },
        [] { return aiQuery_FindNearestWaypoint(maVector3D(-5, 0, 0), aiWaypointHint_Takeoff); },
        [] { return aiQuery_FindNearestWaypoint(maVector3D(-5, 0, 0), 0); }};
    const auto ids = Ask(nearest, sizeof(int32_t));
    // At x = 90 waypoint 101 is 10 away and 100 is 90 away. From x = -5 waypoint 100 is nearer,
    // but only 101 is a taxi end; no waypoint is a take-off end, giving -1; and hint 0 accepts any
    // waypoint, giving 100.
    const int32_t expectedIds[] = {101, 101, -1, 100};
    for (size_t i = 0; i < ids.size(); ++i)
    {
        int32_t id = 0;
        std::memcpy(&id, ids[i].data(), sizeof(id));
        EXPECT_EQ(id, expectedIds[i]) << i;
    }

    const std::vector<PostFn> waypoints = {[] { return aiQuery_Waypoint(100); }, [] { return aiQuery_NextWaypoint(100); },
                                           [] { return aiQuery_NextWaypoint(101); }, [] { return aiQuery_Waypoint(-1); }};
    twLogCapture log;
    const auto answers = Ask(waypoints, sizeof(aiWaypointAnswer));
    EXPECT_EQ(log.Text(), ""); // -1 means none, not a missing waypoint
    struct Expected
    {
        int32_t id;
        int32_t successor;
        int32_t hints;
        float x;
    };
    // NextWaypoint answers with the successor itself, so asking for 100 gives 101's data; 101 has
    // no successor and gives the none answer, as -1 does.
    const Expected expected[] = {{100, 101, 0, 0.0f}, {101, -1, aiWaypointHint_TaxiEnd, 100.0f}, {-1, -1, 0, 0.0f},
                                 {-1, -1, 0, 0.0f}};
    for (size_t i = 0; i < answers.size(); ++i)
    {
        aiWaypointAnswer answer;
        std::memcpy(&answer, answers[i].data(), sizeof(answer));
        EXPECT_EQ(answer.waypointId, expected[i].id) << i;
        EXPECT_EQ(answer.successorId, expected[i].successor) << i;
        EXPECT_EQ(answer.hintFlags, expected[i].hints) << i;
        EXPECT_EQ(answer.position[0], expected[i].x) << i;
        // Holds for the none answers too: their first orientation component is 1, not 0.
        EXPECT_EQ(answer.orientation[0], 1.0f) << i;
    }
}

TEST_F(aiQueryTest, ShortPayloadsAndOtherQueriesAnswerNone)
{
    QueryPipe pipe;
    ivResultsBuffer* results = m_results;
    ivResult shortState = ivResult_None;
    ivResult other = ivResult_None;
    {
        ivInvokeScope scope(results);
        scope.Bind(ivInvokeTarget_QueryManager, pipe.Block());
        shortState = ivResult_Allocate(aiQueryProcedure_EntityState);
        // A payload of two bytes, too short for the id. Entity 0 exists, so the -1 expected below
        // shows that the short payload was refused and not read as id 0.
        const uint16_t half = 0;
        ivInvoke_Post(ivInvokeTarget_QueryManager, aiQueryProcedure_EntityState, &half, sizeof(half), shortState);
        other = ivResult_Allocate(aiQueryProcedure_First);
        const int32_t word = 5;
        ivInvoke_Post(ivInvokeTarget_QueryManager, aiQueryProcedure_First, &word, sizeof(word), other);
    }
    const aiReplayCounts counts = aiQueryManager::GetInstance()->ReplayPipe(&pipe.pipe, ivResults_GetGameRegistry());
    // Both records count as handled although neither gets a real answer.
    EXPECT_EQ(counts.handled, 2);
    ivResults_SetCurrentBuffer(results);
    aiEntityStateAnswer state;
    std::memcpy(&state, ivResult_GetData(shortState), sizeof(state));
    EXPECT_EQ(state.entityId, -1);
    // The other query is answered with the none value in its first word.
    int32_t none = 0;
    std::memcpy(&none, ivResult_GetData(other), sizeof(none));
    EXPECT_EQ(none, aiQueryAnswer_None);
    ivResult_Release(&shortState);
    ivResult_Release(&other);
    ivResults_SetCurrentBuffer(nullptr);
}
