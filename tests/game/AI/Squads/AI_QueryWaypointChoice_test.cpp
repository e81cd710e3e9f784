// The query manager's waypoint operations: nearest waypoints, the next waypoint an entity
// chooses (script first, else a random link), waypoint positions, movement paths between two
// waypoints and chains of movement paths to a waypoint of a kind.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_MovementPath.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Mission/AI_Waypoint.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "AI_MissionTestSupport.h"
#include "AI_RouteTestSupport.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"

namespace
{
// The placement id the Lua function TestChoice() hands to the script, with -1 standing for no
// choice. SetUp puts it back to -1, and a test sets it before it asks for a waypoint.
int32_t s_scriptChoice = -1;

// Lua calls this as Entity_SetNextWaypoint(e, w). The entity argument is only checked to be an
// integer and its value is dropped; the waypoint goes to the script manager through a static call.
// Returning 0 tells Lua that there are no results.
int ScriptSetNextWaypoint(lua_State* state)
{
    luaScript_CheckInteger(state, 1);
    aiScriptManager::SetChosenWaypoint(luaScript_CheckInteger(state, 2));
    return 0;
}

// Lua reads a C function's return value as its number of results, so what the push returns is
// passed straight on.
int ScriptTestChoice(lua_State* state)
{
    return luaScript_PushInteger(state, s_scriptChoice);
}

// Installed as the environment's function binder in SetUp. Both functions go into the globals
// table, so the hook script can call them by their bare names.
void QueryWaypointChoiceBindTestFunctions(LuaScriptEngine* engine)
{
    luaScriptEnvironment_RegisterFunction(engine, "", "Entity_SetNextWaypoint", &ScriptSetNextWaypoint,
                                          luaScript_GlobalsIndex);
    luaScriptEnvironment_RegisterFunction(engine, "", "TestChoice", &ScriptTestChoice, luaScript_GlobalsIndex);
}

// Replaces the links of a waypoint. The ids are array ids, not placement ids: {1, 2, 3} on the hub
// means the waypoints placed as 11, 12 and 13.
void Link(aiWaypoint& waypoint, std::initializer_list<int32_t> ids)
{
    waypoint.LinkCount = 0;
    for (int32_t id : ids)
        waypoint.LinkToID[waypoint.LinkCount++] = id;
}

// Every answer of many random choices.
template <class Choose>
std::set<int32_t> Answers(Choose&& choose)
{
    // The set drops repeats, so comparing it with the expected set fails both on an answer that
    // must not occur and on one that never came up. With three equally likely links, 200 draws
    // practically cannot miss one.
    std::set<int32_t> answers;
    for (int32_t i = 0; i < 200; ++i)
        answers.insert(choose());
    return answers;
}

// A hub 10 linked to 11 (hint 1), 12 (hint 2) and 13 (hints 1 and 2); 14 (hint 1) lies apart.
// Entity 0 (placement 100) has a choose-waypoint script that names TestChoice(); entity 1 has
// none.
class aiQueryWaypointChoiceTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        s_scriptChoice = -1;
        luaScriptEnvironment::CreateInstance(-1);
        luaScriptEnvironment_SetFunctionBinder(&QueryWaypointChoiceBindTestFunctions);
        // Placement ids are 100 and 101, yet the tests and the log lines name these entities by
        // their entity ids, 0 and 1.
        for (int32_t i = 0; i < 2; ++i)
            AddEntity(aiEntityType_ComplexVehicle)->m_placementID = 100 + i;
        Build();
        // Each entry gives array id, placement id, position and hint bits. The hints form a mask,
        // so 13 with the value 3 is of kind 1 and of kind 2.
        std::vector<aiWaypoint> waypoints = {
            twMakeWaypoint(0, 10, maVector3D(0, 0, 0)),       twMakeWaypoint(1, 11, maVector3D(100, 0, 0), 1),
            twMakeWaypoint(2, 12, maVector3D(0, 0, 100), 2),  twMakeWaypoint(3, 13, maVector3D(-100, 0, 0), 3),
            twMakeWaypoint(4, 14, maVector3D(500, 0, 500), 1),
        };
        // Only 10 and 11 have links of their own. 14 is neither linked from nor to another
        // waypoint, which lets the tests tell an existing waypoint from a reachable one.
        Link(waypoints[0], {1, 2, 3});
        Link(waypoints[1], {0});
        m_map.SetWaypoints(waypoints.data(), uint32_t(waypoints.size()));
        aiWaypointMap::SetCurrent(&m_map);

        Scripts().AllocateScripts(1, "");
        // The script asks TestChoice() at each run, so one loaded script serves every row of a
        // test: changing s_scriptChoice is enough.
        Scripts().SetEntityHookScript(
            aiScriptHook_ChooseWaypoint, 0,
            Scripts().AddScript("function On_ChooseWaypoint_Bridge(e, w) Entity_SetNextWaypoint(e, TestChoice()) end",
                                "choose"));
        luaScriptEnvironment::GetInstance()->BindAllFunctions();
        // The fixed seed makes the random choices repeat from run to run. The former generator is
        // kept so that TearDown can put it back.
        utlRandom_Seed(&m_random, 7);
        m_previousRandom = utlRandom_SetCurrent(&m_random);
    }

    // The generator and the waypoint map are members of the fixture, so the global pointers to
    // them have to be reset before the fixture is destroyed.
    void TearDown() override
    {
        utlRandom_SetCurrent(m_previousRandom);
        aiWaypointMap::SetCurrent(nullptr);
        Scripts().Initialise(nullptr);
        LifeCycleTest::TearDown();
        luaScriptEnvironment::DestroyInstance();
        luaScriptEnvironment_SetFunctionBinder(nullptr);
    }

    static aiScriptManager& Scripts() { return *aiScriptManager::GetInstance(); }
    static aiQueryManager& Queries() { return *aiQueryManager::GetInstance(); }

    aiWaypointMap m_map;
    utlRandom m_random;
    utlRandom* m_previousRandom = nullptr;
};
} // namespace

// Uses entity 1, which has no script, so each answer is a random link. A link qualifies when it
// shares a bit with the mask and is not the previous waypoint: for mask 2 with previous 12, the
// kind leaves 12 and 13, and dropping 12 leaves 13.
TEST_F(aiQueryWaypointChoiceTest, RandomChoicesKeepToTheMaskAndAvoidThePreviousWaypoint)
{
    const struct
    {
        uint32_t mask;
        int32_t previous;
        std::set<int32_t> answers;
    } cases[] = {
        {0, -1, {11, 12, 13}}, // mask 0: every link
        {2, -1, {12, 13}},
        {1, 11, {13}},
        {4, -1, {-1}},         // no link of the kind
        {2, 12, {13}},
        {1, 13, {11}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answers([&] { return Queries().ChooseWaypoint(1, 10, c.mask, c.previous); }), c.answers)
            << c.mask << " " << c.previous;
    // A waypoint whose only link is the previous one has nothing to choose.
    EXPECT_EQ(Queries().ChooseWaypoint(1, 11, 0, 10), -1);
    EXPECT_EQ(Queries().ChooseWaypoint(1, 14, 0, -1), -1);
}

// A script's choice has to exist, be linked from the current waypoint, match the mask and differ
// from the previous waypoint. A rejected choice is logged and replaced by a random link under the
// same mask and previous waypoint, so the last row can only give 13.
TEST_F(aiQueryWaypointChoiceTest, ScriptChoicesAreTakenOrRejectedWithTheirReason)
{
    const struct
    {
        int32_t choice;
        uint32_t mask;
        int32_t previous;
        const char* line;               // the info line, "" for none
        // One id where the script's choice is taken; otherwise the whole set of links the random
        // choice may give.
        std::set<int32_t> answers;
    } cases[] = {
        {12, 0, -1, "", {12}},
        {13, 2, 11, "", {13}},
        {-1, 2, -1, "", {12, 13}},      // the script named none: a random link
        {99, 0, -1, "Entity 0 cannot choose waypoint 99 from 10 (no such waypoint)\n", {11, 12, 13}},
        {14, 0, -1, "Entity 0 cannot choose waypoint 14 from 10 (no link between)\n", {11, 12, 13}},
        {11, 2, -1, "Entity 0 cannot choose waypoint 11 from 10 (incorrect hint)\n", {12, 13}},
        {12, 2, 12, "Entity 0 cannot choose waypoint 12 from 10 ()\n", {13}},
    };
    for (const auto& c : cases)
    {
        s_scriptChoice = c.choice;
        twLogCapture log;
        EXPECT_EQ(Answers([&] { return Queries().ChooseWaypoint(0, 10, c.mask, c.previous); }), c.answers)
            << c.choice;
        // The search needs the line just once among the 200 choices, so how often it is logged is
        // not tested.
        const std::string text = log.Text();
        if (c.line[0] == '\0')
            EXPECT_EQ(text.find("cannot choose"), std::string::npos) << c.choice << text;
        else
            EXPECT_NE(text.find(c.line), std::string::npos) << c.choice << text;
    }
}

TEST_F(aiQueryWaypointChoiceTest, WaypointAnswersCarryThePositionAndTheChoice)
{
    s_scriptChoice = 12;
    // The answer pairs two different waypoints: the position is that of the current one, 10 at the
    // origin, while the id is that of the next one, 12.
    const aiWaypointPositionAnswer next = Queries().ChooseNextWaypoint(0, 10, 0);
    EXPECT_EQ(std::vector<float>(next.position, next.position + 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(next.waypointId, 12);
    const aiWaypointPositionAnswer fromEleven = Queries().ChooseNextWaypoint(1, 11, 0);
    EXPECT_EQ(fromEleven.position[0], 100.0f);
    EXPECT_EQ(fromEleven.waypointId, 10);

    // A plain position lookup chooses nothing, so its id is -1 for a known waypoint too. The -1
    // therefore does not mark an unknown waypoint here.
    const aiWaypointPositionAnswer position = Queries().GetWaypointPosition(12);
    EXPECT_EQ(std::vector<float>(position.position, position.position + 3), (std::vector<float>{0, 0, 100}));
    EXPECT_EQ(position.waypointId, -1);

    // Unknown waypoints answer the origin and -1.
    for (const aiWaypointPositionAnswer& none :
         {Queries().ChooseNextWaypoint(1, 77, 0), Queries().GetWaypointPosition(77)})
    {
        EXPECT_EQ(std::vector<float>(none.position, none.position + 3), (std::vector<float>{0, 0, 0}));
        EXPECT_EQ(none.waypointId, -1);
    }
}

// The mask filters before distance counts. From (10, 0, 0) with mask 1 the hub is only 10 away but
// has no hint, so 11 at 90 wins over 13 at 110. In the tie row the hub is just as near as 11 and
// 12, about 70.7, and mask 3 rules it out.
TEST_F(aiQueryWaypointChoiceTest, NearestWaypointsOfAKind)
{
    const struct
    {
        maVector3D point;
        uint32_t mask;
        int32_t nearest;
    } cases[] = {
        {maVector3D(10, 0, 0), 0, 10},      // mask 0: any waypoint
        {maVector3D(10, 0, 0), 1, 11},
        {maVector3D(10, 0, 0), 2, 12},
        {maVector3D(-60, 0, 0), 2, 13},
        {maVector3D(400, 0, 400), 1, 14},
        {maVector3D(0, 0, 0), 8, -1},       // none of the kind
        {maVector3D(50, 0, 50), 3, 11},     // 11 and 12 equally near: the first in waypoint order
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Queries().FindNearestWaypoint(c.point, c.mask), c.nearest) << c.mask;
        // Starting from a point, an entity heads for that nearest waypoint.
        const aiWaypointPositionAnswer near = Queries().ChooseWaypointNearPoint(c.point, c.mask);
        // Unlike ChooseNextWaypoint, the id and the position here belong to the same waypoint.
        EXPECT_EQ(near.waypointId, c.nearest);
    }
    // The position returned is the waypoint's own, z 100, not the point asked about, z 90.
    const aiWaypointPositionAnswer near = Queries().ChooseWaypointNearPoint(maVector3D(0, 0, 90), 2);
    EXPECT_EQ(std::vector<float>(near.position, near.position + 3), (std::vector<float>{0, 0, 100}));
}

// ---------------------------------------------------------------------------
// Movement paths and path sequences, from a mission's waypoints and paths.

namespace
{
// One waypoint of a test mission. Its array id is its index in the list given to Load; paths and
// queries use placementId instead.
struct TestWaypoint
{
    int32_t placementId;
    int32_t hints;
    std::vector<int32_t> links; // array ids
};

// Works on a query manager of its own rather than the singleton, built by Load over a mission
// parsed from generated text.
class aiQueryPathSequenceTest : public twMissionFixture
{
protected:
    void TearDown() override
    {
        // The query manager goes first, then the global pointers into the mission are cleared, all
        // before the base fixture tears down.
        m_queries.reset();
        aiWaypointMap::SetCurrent(nullptr);
        aiQueryManager_SetMission(nullptr);
        twMissionFixture::TearDown();
    }

    // Waypoint i has array id i; paths join the given placement ids.
    void Load(const std::vector<TestWaypoint>& waypoints, const std::vector<std::pair<int32_t, int32_t>>& paths)
    {
        std::string text;
        for (size_t i = 0; i < waypoints.size(); ++i)
        {
            std::string links;
            for (int32_t link : waypoints[i].links)
                links += (links.empty() ? "" : ",") + std::to_string(link);
            // Waypoint i stands at x = 10 * i. The link element is left out altogether when there
            // are no links.
            text += "<Waypoint><ID>" + std::to_string(i) + "</ID><PlacementID>" +
                    std::to_string(waypoints[i].placementId) + "</PlacementID><Position>" + std::to_string(i * 10) +
                    ",0,0</Position><HintFlags>" + std::to_string(waypoints[i].hints) + "</HintFlags>" +
                    (links.empty() ? "" : "<LinkToID>" + links + "</LinkToID>") + "</Waypoint>";
        }
        // A path's id is its index in the list, so the path numbers the tests expect are positions
        // in that list.
        for (size_t i = 0; i < paths.size(); ++i)
            text += "<MovementPath><ID>" + std::to_string(i) + "</ID><StartWaypoint>" +
                    std::to_string(paths[i].first) + "</StartWaypoint><EndWaypoint>" +
                    std::to_string(paths[i].second) + "</EndWaypoint><IsCurve>false</IsCurve></MovementPath>";
        WriteSmallDatabase();
        // ASSERT_NE can only be used in a function returning void, which is why Load returns
        // nothing.
        ASSERT_NE(LoadMission("", text), nullptr);
        aiQueryManager_SetMission(spec);
        aiWaypointMap::SetCurrent(spec->GetWaypointMap());
        m_queries = std::make_unique<aiQueryManager>(8);
    }

    static std::vector<int32_t> Paths(const aiPathSequence& sequence)
    {
        // The count is capped at the 32 entries of the array, so a larger count cannot make the
        // copy read past its end.
        return std::vector<int32_t>(sequence.paths, sequence.paths + std::min<uint32_t>(sequence.count, 32));
    }

    std::unique_ptr<aiQueryManager> m_queries;
};
} // namespace

// Path 1 is stored as 52 to 51 and is found from both ends. 50 and 52 are joined only by way of
// 51, which is not a path between them, so the answer is -1.
TEST_F(aiQueryPathSequenceTest, MovementPathsAreFoundEitherWayRound)
{
    Load({{50, 0, {1}}, {51, 0, {0, 2}}, {52, 0, {1}}}, {{50, 51}, {52, 51}});
    const struct
    {
        int32_t a, b, path;
    } cases[] = {{50, 51, 0}, {51, 50, 0}, {51, 52, 1}, {52, 51, 1}, {50, 52, -1}, {50, 99, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(m_queries->FindMovementPath(c.a, c.b), c.path) << c.a << " " << c.b;
    ASSERT_NE(m_queries->GetMovementPath(1), nullptr);
    // The path keeps its stored direction whichever way round it was asked for.
    EXPECT_EQ(m_queries->GetMovementPath(1)->StartWaypointID, 52u);
    EXPECT_EQ(m_queries->GetMovementPath(2), nullptr);
    EXPECT_EQ(m_queries->GetMovementPath(-1), nullptr);
}

// With mask 2 from 10, the branch 13, 14, 15 is walked first without a match, then 11 leads to 12,
// giving paths 0 and 1. A non-empty chain does not prove that a waypoint of the kind was reached:
// masks 8 and 0 also answer the chain to 12.
TEST_F(aiQueryPathSequenceTest, ChainsRunDepthFirstToTheFirstWaypointOfTheKind)
{
    // 0 (hint 1) - 1 - 2 (hint 2)      paths: 0 = 10-11, 1 = 11-12, 2 = 10-13, 3 = 13-14, 4 = 14-15
    //   \- 3 - 4 - 5 (hint 4)          6 is linked from 1 without a path; 6 has hint 8.
    Load({{10, 1, {1, 3}}, {11, 0, {2, 6}}, {12, 2, {}}, {13, 0, {4}}, {14, 0, {5}}, {15, 4, {}}, {16, 8, {}}},
         {{10, 11}, {11, 12}, {10, 13}, {13, 14}, {14, 15}});
    const struct
    {
        int32_t start;
        uint32_t mask;
        std::vector<int32_t> paths;
    } cases[] = {
        {10, 2, {0, 1}},
        {10, 4, {2, 3, 4}},
        {10, 6, {2, 3, 4}},     // depth first, the last link first: 15 is met before 12
        {10, 8, {0, 1}},        // 16 is linked without a path: never chained; the last scanned is 12
        {10, 0, {0, 1}},        // mask 0 matches none: the chain to the last waypoint scanned
        {11, 1, {1}},           // links lead one way: from 11 only 12 is reached
        {10, 1, {}},            // the start matches and no neighbour does
        {12, 2, {}},            // no links
        {99, 2, {}},            // no such waypoint
    };
    for (const auto& c : cases)
    {
        const aiPathSequence sequence = m_queries->CompletePathSequence(c.start, c.mask);
        EXPECT_EQ(sequence.count, c.paths.size()) << c.start << " " << c.mask;
        EXPECT_EQ(Paths(sequence), c.paths) << c.start << " " << c.mask;
    }
}

// A matching start does not end the search by itself: the chain still goes on to the neighbour,
// over path 0.
TEST_F(aiQueryPathSequenceTest, AStartOfTheKindTakesANeighbourOfTheKind)
{
    Load({{20, 1, {1}}, {21, 1, {}}}, {{20, 21}});
    const aiPathSequence sequence = m_queries->CompletePathSequence(20, 1);
    EXPECT_EQ(Paths(sequence), (std::vector<int32_t>{0}));
}

TEST_F(aiQueryPathSequenceTest, ChainsLongerThanTheRecordAnswerTheirFirstSteps)
{
    // A line of 40 waypoints; the last has hint 1.
    std::vector<TestWaypoint> waypoints;
    std::vector<std::pair<int32_t, int32_t>> paths;
    for (int32_t i = 0; i < 40; ++i)
    {
        waypoints.push_back({100 + i, i == 39 ? 1 : 0, {}});
        if (i + 1 < 40)
        {
            // Each waypoint links only to the next, and path i joins 100 + i to 101 + i. The last
            // one gets no link and no path, so 40 waypoints make 39 paths.
            waypoints.back().links = {i + 1};
            paths.push_back({100 + i, 101 + i});
        }
    }
    Load(waypoints, paths);
    twLogCapture log;
    // From 100 to 139 takes 39 paths. The log names that full length, while the record holds paths
    // 0 to 31 and so stops at 132, short of the waypoint of the kind.
    const aiPathSequence sequence = m_queries->CompletePathSequence(100, 1);
    EXPECT_NE(log.Text().find("pathCount(39) > c_maxWaypointsInSequence(32)"), std::string::npos);
    ASSERT_EQ(sequence.count, 32u);
    for (int32_t k = 0; k < 32; ++k)
        EXPECT_EQ(sequence.paths[k], k);
    // A chain of exactly 32 fits.
    const aiPathSequence fits = m_queries->CompletePathSequence(107, 1);
    // From 107 to 139 is 32 steps, paths 7 to 38, so the limit itself still fits and the last
    // entry does reach the waypoint of the kind.
    EXPECT_EQ(fits.count, 32u);
    EXPECT_EQ(fits.paths[0], 7);
    EXPECT_EQ(fits.paths[31], 38);
}
