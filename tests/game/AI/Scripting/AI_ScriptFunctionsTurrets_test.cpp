/*
 * Runs turret script calls as Lua text against a small mission and checks what they leave in the
 * turrets' fields and in the debug message list. The fixture places the entities, installs turret
 * data, initialises the ship's two turrets and only then binds the script table, so the tests
 * start from the same state. Scripts name entities by placement id while turrets store table
 * indices, so 101 in a call shows up as target 1. The last test leaves scripts aside and reads
 * back the commands a turret poster writes into a pipe.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "AI_EntityManagerTestSupport.h"
#include "AI_LuaTestCalls.h"
#include "AI_TurretTestWorld.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

namespace
{
// The mission: 0 the player (Allies, placement 100), 1 an Allied fighter (101), 2 an Axis ship
// "cruiser" with two turrets (102), 3 an Axis vehicle without turrets (103), 4 an Axis fighter
// (104), an Axis building (105). A script engine with the whole table bound.
class aiScriptTurretFunctions : public EntityManagerTest
{
protected:
    // The message instance has to exist before a script runs, because the tests read reports from
    // it. A failed ASSERT in here skips the test body, so no test works on a ship without turrets
    // or on a half-bound table.
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        dsDebugMessage::CreateInstance();
        static constexpr float accuracies[] = {0.3f, 0.8f};
        m_turrets.Install(2, accuracies);

        const struct
        {
            aiEntityType type;
            aiTeam team;
            maVector3D position;
        } placed[] = {
            {aiEntityType_PlayerAircraft, aiTeam_Allies, maVector3D(0.0f, 300.0f, 0.0f)},
            {aiEntityType_ComplexAIAircraft, aiTeam_Allies, maVector3D(0.0f, 100.0f, 200.0f)},
            {aiEntityType_Ship, aiTeam_Axis, maVector3D(0.0f, 0.0f, 300.0f)},
            {aiEntityType_ComplexVehicle, aiTeam_Axis, maVector3D(50.0f, 0.0f, 400.0f)},
            {aiEntityType_ComplexAIAircraft, aiTeam_Axis, maVector3D(0.0f, 100.0f, 900.0f)},
            {aiEntityType_Building, aiTeam_Axis, maVector3D(500.0f, 0.0f, 500.0f)},
        };
        for (const auto& p : placed)
            Add({p.type, 80.0f, true, p.position})->team = p.team;
        // Placement ids run from 100 to 105 and indices from 0 to 5. The ranges do not overlap, so
        // a function that took one for the other would miss its entity and fail the test.
        for (size_t i = 0; i < m_entities.size(); ++i)
            m_entities[i]->m_placementID = int32_t(100 + i);
        m_entities[2]->modelName = "cruiser";
        m_entities[2]->floorHeight = -10.0f;
        m_entities[2]->ceilingHeight = 1000.0f;
        meGameState::GetInstance()->SetPlayerEntityId(0);
        Build().ActivateInitialEntities();
        m_manager->RewriteOccupancyTree();
        // The result has to match the 2 turrets given to Install; the tests index turrets 0 and 1
        // without checking again.
        ASSERT_EQ(aiTurrets_Initialise(*m_entities[2]), 2);
        m_engine = std::make_unique<LuaScriptEngine>();
        // Compares the number of functions bound with the size of the table, so a shortfall stops
        // the test here and not later as an unknown Lua name.
        ASSERT_EQ(size_t(aiScriptFunctions_RegisterAll(m_engine.get())), aiScriptFunctions_GetCount());
    }
    // The script engine goes first, while the entities and turrets its functions act on still
    // exist. The entities go before the turret data installed for them, and the message instance
    // goes last.
    void TearDown() override
    {
        m_engine.reset();
        twTurretTestWorld::RemoveCountHook();
        EntityManagerTest::TearDown();
        m_turrets.Remove();
        dsDebugMessage::DestroyInstance();
    }

    // Runs the code; the error message, empty when it ran.
    std::string Run(const std::string& code) { return twLuaErrorOf(m_engine.get(), code); }
    static std::vector<std::string> Reports() { return twScriptReports(); }
    static bool Reported(const std::string& text)
    {
        for (const std::string& line : Reports())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Gives a reference to the live turret, so an expectation after Run sees what the script
    // changed. The result is dereferenced unchecked: i must be 0 or 1.
    aiTurret& Turret(int32_t i) { return *wsTurrets_Get(*m_entities[2], i); }

    // Declared first, so it is constructed before the other members here and destroyed after them.
    twScopedEnvironment m_environment{{"tests", "-serve"}};
    twTurretTestWorld m_turrets;
    std::unique_ptr<LuaScriptEngine> m_engine;
};
} // namespace

TEST_F(aiScriptTurretFunctions, TheSevenFunctionsTakeTheirArguments)
{
    const struct
    {
        const char* name;
        int32_t count;
    } rows[] = {
        {"Entity_TurretsFireAt", 3},         {"Entity_TurretsFireAtEntityList", 3},
        {"Entity_TurretsReset", 1},          {"Entity_TurretsSetAccuracy", 2},
        {"Entity_TurretsSetAccuracyVsPlayer", 2}, {"Entity_TurnTurretOnOff", 4},
        {"Entity_TurretsDisable", 1},
    };
    for (const auto& row : rows)
    {
        const aiScriptFunctionEntry* entry = aiScriptFunctions_Find(row.name);
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_EQ(entry->argumentCount, row.count) << row.name;
        EXPECT_EQ(entry->family, aiScriptFamily_EntityControl) << row.name;
    }
    // The argument count is exact: one too many and one too few are both Lua errors, and the text
    // gives the expected and the received number.
    EXPECT_NE(Run("Entity_TurretsReset(102, 1)").find("Expected 1 parameter(s), received 2\n"), std::string::npos);
    EXPECT_NE(Run("Entity_TurnTurretOnOff(102, 0, true)").find("Expected 4 parameter(s), received 3\n"),
              std::string::npos);
    EXPECT_NE(Turret(0).flags & aiTurretFlag_Enabled, 0u) << "nothing changed";
}

TEST_F(aiScriptTurretFunctions, FireAtHoldsOneTurretOrAimsThemAll)
{
    // A value unlike the 0 that an aiming order writes, so the checks can tell an untouched turret
    // from an aimed one.
    Turret(0).engagementTimer = 5.0f;
    ASSERT_EQ(Run("Entity_TurretsFireAt(102, 101, 1)"), "");
    EXPECT_EQ(Turret(1).target.entityId, 1);
    EXPECT_NE(Turret(1).flags & aiTurretFlag_ScriptHeld, 0u);
    EXPECT_EQ(Turret(1).engagementTimer, 0.0f);
    EXPECT_EQ(Turret(0).target.entityId, -1) << "only that turret";
    EXPECT_EQ(Turret(0).engagementTimer, 5.0f);

    // Index -1 aims both turrets at entity 0 but holds neither: turret 1 loses the ScriptHeld flag
    // from the call before, and turret 0's timer drops from 5 to 0.
    ASSERT_EQ(Run("Entity_TurretsFireAt(102, 100, -1)"), "");
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Turret(i).target.entityId, 0) << i;
        EXPECT_EQ(Turret(i).flags & aiTurretFlag_ScriptHeld, 0u) << i;
        EXPECT_EQ(Turret(i).engagementTimer, 0.0f) << i;
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(aiScriptTurretFunctions, FailuresAreReportedAndChangeNothing)
{
    // Copies, not references: they keep the state before the calls for the byte comparison in the
    // loop.
    const aiTurret before0 = Turret(0);
    const aiTurret before1 = Turret(1);
    const struct
    {
        const char* code;
        // The reports expected in this order. An empty list means the call must stay silent; the
        // first case has two entries because firer and target are looked up independently and both
        // are missing.
        std::vector<const char*> reports;
    } cases[] = {
        {"Entity_TurretsFireAt(77, 78, 0)",
         {"Entity_TurretsFireAt(77, 78, 0) - firer not found\n", "Entity_TurretsFireAt(77, 78, 0) - target not found\n"}},
        {"Entity_TurretsFireAt(102, 78, 0)", {"Entity_TurretsFireAt(102, 78, 0) - target not found\n"}},
        {"Entity_TurretsFireAt(103, 101, 0)", {"Entity_TurretsFireAt(103, 101, 0) - firer does not have turrets?\n"}},
        {"Entity_TurretsFireAtEntityList(77, 3, 4)", {"Entity_TurretsFireAtEntityList(77, 3, 4) - firer not found\n"}},
        {"Entity_TurretsFireAtEntityList(103, 3, 4)",
         {"Entity_TurretsFireAtEntityList(103, 3, 4) - firer does not have turrets?\n"}},
        {"Entity_TurretsReset(77)", {"Entity_TurretsReset(77) - firer not found\n"}},
        {"Entity_TurretsReset(103)", {"Entity_TurretsReset(103) - firer does not have turrets?\n"}},
        {"Entity_TurretsSetAccuracy(77, 1)", {"Entity_TurretsSetAccuracy(77) - firer not found\n"}},
        {"Entity_TurretsSetAccuracy(103, 1)", {"Entity_TurretsSetAccuracy(103) - firer does not have turrets?\n"}},
        {"Entity_TurretsSetAccuracyVsPlayer(77, 1)", {"Entity_TurretsSetAccuracyVsPlayer(77) - firer not found\n"}},
        {"Entity_TurretsSetAccuracyVsPlayer(103, 1)",
         {"Entity_TurretsSetAccuracyVsPlayer(103) - firer does not have turrets?\n"}},
        {"Entity_TurnTurretOnOff(103, 0, false, true)",
         {"The entity with placementID 103 has no turrets, so skipping turning any on/off (in script function "
          "TurnTurretOnOff)\n"}},
        // Not found, or no turret component at all: nothing and no report.
        {"Entity_TurnTurretOnOff(77, 0, false, true)", {}},
        {"Entity_TurretsDisable(105)", {}},
    };
    for (const auto& c : cases)
    {
        // Without this the lines of earlier cases would still be counted.
        dsDebugMessage::GetInstance()->Clear();
        // A bad id is not a Lua error: the script runs on and the failure shows only as a report.
        ASSERT_EQ(Run(c.code), "") << c.code;
        const std::vector<std::string> lines = Reports();
        // Has to be an ASSERT, since the loop below indexes c.reports by the position in lines.
        ASSERT_EQ(lines.size(), c.reports.size()) << c.code;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find(c.reports[i]), std::string::npos) << c.code << ": " << lines[i];
        // Compares the whole struct, so a change to a field that no other test looks at fails here
        // too.
        EXPECT_EQ(std::memcmp(&before0, &Turret(0), sizeof(aiTurret)), 0) << c.code;
        EXPECT_EQ(std::memcmp(&before1, &Turret(1), sizeof(aiTurret)), 0) << c.code;
    }
    // A dying firer is not reported as turret-less.
    m_entities[3]->m_stateFlags |= aiEntityFlag_Dying;
    dsDebugMessage::GetInstance()->Clear();
    ASSERT_EQ(Run("Entity_TurretsReset(103) Entity_TurretsSetAccuracy(103, 1)"), "");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(aiScriptTurretFunctions, AccuracyMinusOneRestoresEachTurretsOwn)
{
    // Both turrets get the same two values, which differ from their own, so the restore below is
    // visible in each of them.
    ASSERT_EQ(Run("Entity_TurretsSetAccuracy(102, 0.5) Entity_TurretsSetAccuracyVsPlayer(102, 0.9)"), "");
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ(Turret(i).accuracy, 0.5f) << i;
        EXPECT_FLOAT_EQ(Turret(i).accuracyPlayer, 0.9f) << i;
    }
    ASSERT_EQ(Run("Entity_TurretsSetAccuracy(102, -1)"), "");
    EXPECT_FLOAT_EQ(Turret(0).accuracy, 0.3f);
    EXPECT_FLOAT_EQ(Turret(1).accuracy, 0.8f);
    EXPECT_FLOAT_EQ(Turret(0).accuracyPlayer, 0.9f) << "the other copy stays";
    ASSERT_EQ(Run("Entity_TurretsSetAccuracyVsPlayer(102, -1)"), "");
    // The restored accuracy against the player is half the turret's own: 0.3 gives 0.15 and 0.8
    // gives 0.4.
    EXPECT_FLOAT_EQ(Turret(0).accuracyPlayer, 0.15f);
    EXPECT_FLOAT_EQ(Turret(1).accuracyPlayer, 0.4f);
}

TEST_F(aiScriptTurretFunctions, SwitchingTurretsOnAndOff)
{
    // The steps build on each other: each starts from the switches the one before left. Step 1
    // turns off turret 1 alone and step 2 turns it on again. Index 5 names no turret, yet step 4
    // works because its last argument selects all.
    const struct
    {
        const char* code;
        bool on0, on1;
    } steps[] = {
        {"Entity_TurnTurretOnOff(102, 1, false, false)", true, false},
        {"Entity_TurnTurretOnOff(102, 1, true, false)", true, true},
        {"Entity_TurnTurretOnOff(102, 1, false, true)", false, false}, // all: the index is ignored
        {"Entity_TurnTurretOnOff(102, 5, true, true)", true, true},
        {"Entity_TurretsDisable(102)", false, false},
    };
    for (const auto& step : steps)
    {
        ASSERT_EQ(Run(step.code), "") << step.code;
        EXPECT_EQ((Turret(0).flags & aiTurretFlag_Enabled) != 0, step.on0) << step.code;
        EXPECT_EQ((Turret(1).flags & aiTurretFlag_Enabled) != 0, step.on1) << step.code;
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(aiScriptTurretFunctions, ResetSearchesAfreshAndReleasesHeldTargets)
{
    ASSERT_EQ(Run("Entity_TurretsFireAt(102, 101, 0)"), "");
    ASSERT_NE(Turret(0).flags & aiTurretFlag_ScriptHeld, 0u);
    // Read after the FireAt call, so the difference checked below comes from the reset alone.
    const float searchBefore = Turret(0).searchTimer;
    ASSERT_EQ(Run("Entity_TurretsReset(102)"), "");
    EXPECT_EQ(Turret(0).flags & aiTurretFlag_ScriptHeld, 0u);
    // The aiming call set this timer to 0, so the 5 comes from the reset.
    EXPECT_EQ(Turret(0).engagementTimer, 5.0f);
    EXPECT_FLOAT_EQ(Turret(0).searchTimer, searchBefore + 0.25f);
    // Turret 1 was never aimed, yet the reset delays it as well: 0.3 + 0.25 = 0.55.
    EXPECT_FLOAT_EQ(Turret(1).searchTimer, 0.2f + 0.1f + 0.25f); // entity 2, turret 1: 0.3 at start
}

TEST_F(aiScriptTurretFunctions, TheJobPostsItsRequestsWithTheirPayloads)
{
    vnPipe pipe;
    vnPipe_Create(&pipe, 1024);
    ivResultsBuffer* results = ivResultsBuffer_Create(ivResults_GetGameRegistry(), 4, 132);
    aiQuery query = {};
    {
        // The poster writes to the pipe bound in this scope. The block ends the scope before the
        // pipe is read and the results buffer is freed.
        ivInvokeScope scope(results);
        scope.Bind(ivInvokeTarget_QueryManager, {pipe.buffer, pipe.capacity});
        aiTurretPoster& poster = aiTurretPoster_GetPipe();
        poster.KeepTarget(2, 0, 1);
        poster.Search(query, 2, 0);
        poster.SearchList(query, 2, 0, 5);
        poster.KeepSharedTarget(2, 0, 1);
        poster.SearchShared(query, 2, 0);
        poster.SearchSharedList(query, 2, 0, 5);
    }
    vnReceivePipe reader = {pipe.buffer, pipe.capacity, 0};
    uint32_t words[3];
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    // A command is a header of three words, of which the first is its id and the second its
    // payload size in bytes.
    while (vnReceivePipe_ReadCommand(&reader, &words[0], &words[1], &words[2]))
    {
        seen.emplace_back(words[0], words[1]);
        // The payload has to be read even though its content is not checked, otherwise the next
        // header would be taken from the middle of it.
        std::vector<uint8_t> payload(words[1]);
        if (words[1] > 0)
            vnReceivePipe_Read(&reader, payload.data(), words[1]);
    }
    // Ids and sizes in posting order. A list search is 5 bytes longer than a plain one, 61 against
    // 56, and the shared forms repeat the three sizes under the next three ids.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x111012u, 12u}, {0x111013u, 56u}, {0x111014u, 61u}, {0x111015u, 12u}, {0x111016u, 56u}, {0x111017u, 61u},
    };
    EXPECT_EQ(seen, expected);
    ivResultsBuffer_Free(results);
    vnPipe_Destroy(&pipe);
}
