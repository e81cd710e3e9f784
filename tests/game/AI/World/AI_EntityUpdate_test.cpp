// The per-frame entity update: job sizing of the batch stages, the wrapping clock, the order in
// which Update1 / Update2 reach their neighbours and the shape of the frame's AI program.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "AI/Network/AI_NetworkGlobals.h"
#include "AI/Network/AI_NetworkQueries.h"
#include "AI/World/AI_CallbackBinding.h"
#include "AI_EntityManagerTestSupport.h"
#include "AI/World/AI_EntityUpdate.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Flight/AI_SplineRide.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "Job/JOB_Batch.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_InstructionProcessor.h"
#include "systemsproxy/VerennaProxy/VN_PipePool.h"

namespace
{
// Checks the frame update from its arithmetic up to whole simulation steps. The first tests call
// pure sizing and clock functions. The EntityUpdateTest fixture then installs an operation emitter
// and a pipe consumer: Update2 writes its program into the pipe, the consumer turns it into words
// in s_program and hands the same view to the real dispatcher, which sets the phase flags. Calls
// to neighbouring systems are read from a shared log that must be cleared before each run. The
// last fixture steps a mission through meInGameFocusObject with different worker counts and
// compares the results.
TEST(EntityUpdateSizing, JobsPerTypeCoverEveryEntityOnce)
{
    // lastCount is the size of the final job; with a total of zero there is no job and it is not
    // looked at.
    struct Case
    {
        int32_t total;
        int32_t perJob;
        int32_t jobs;
        int32_t lastCount;
    };
    // Covers an exact fit and a remainder: 64 at 32 per job gives 2 jobs, not 3, and 100 at 32
    // gives 32, 32, 32 and 4.
    const Case cases[] = {{0, 16, 0, 0}, {1, 16, 1, 1}, {16, 16, 1, 16}, {17, 16, 2, 1}, {100, 32, 4, 4}, {64, 32, 2, 32}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.total);
        const int32_t jobs = aiUpdate_JobCount(c.total, c.perJob);
        EXPECT_EQ(jobs, c.jobs);
        // Both the sum so far and the expected start of the next job, so a gap or an overlap fails
        // at once. For 17 at 16 per job the starts are 0 and 16, and the sum ends at 17.
        int32_t covered = 0;
        for (int32_t i = 0; i < jobs; ++i)
        {
            const aiUpdateJobRange range = aiUpdate_JobRange(i, c.perJob, c.total);
            EXPECT_EQ(range.first, covered);
            covered += range.count;
            if (i + 1 == jobs)
            {
                EXPECT_EQ(range.count, c.lastCount);
            }
        }
        EXPECT_EQ(covered, c.total);
        // The index after the last job must give an empty range, not a negative one: for 100 at 32
        // per job, job 4 would start at 128, already past the total.
        EXPECT_EQ(aiUpdate_JobRange(jobs, c.perJob, c.total).count, 0);
    }
}

TEST(EntityUpdateSizing, BudgetsGiveMultiplesOfSixteenAndNeverLessThanSixteen)
{
    // 204796 - 10 x 189 - 268 = 202638; / 35600 = 5 blocks of 16.
    EXPECT_EQ(aiUpdate_CollisionEntitiesPerJob(10, 188, 268), 80);
    // A mission too large for the budget would divide by zero: floored at 16.
    EXPECT_EQ(aiUpdate_CollisionEntitiesPerJob(5000, 188, 268), 16);
    // Here the budget is not yet used up but holds no whole block: 204796 - 1060 x 189 - 268 =
    // 4188, and 4188 / 35600 is 0, so the floor applies again.
    EXPECT_EQ(aiUpdate_CollisionEntitiesPerJob(1060, 188, 268), 16);
    // No tree: 204768 / (188 + 416) = 339, rounded down to 336.
    EXPECT_EQ(aiUpdate_AvoidanceEntitiesPerJob(0, 32, 188), 336);
    // A very large first argument must also end at the floor and not at zero or below.
    EXPECT_EQ(aiUpdate_AvoidanceEntitiesPerJob(100000, 32, 188), 16);
    for (int32_t capacity : {1, 50, 400, 900})
        EXPECT_EQ(aiUpdate_CollisionEntitiesPerJob(capacity, 208, 268) % 16, 0);
}

TEST(EntityUpdateClock, WrapsAtOneHundredAndTwentySeconds)
{
    EXPECT_FLOAT_EQ(aiUpdate_AdvanceClock(0.0f, 0.5f), 0.5f);
    // Wrapping keeps the remainder: 119.5 + 1 = 120.5 becomes 0.5, so no time is lost at the wrap.
    EXPECT_FLOAT_EQ(aiUpdate_AdvanceClock(119.5f, 1.0f), 0.5f);
    // Exactly 120 becomes 0, so the clock's range includes 0 and excludes 120.
    EXPECT_FLOAT_EQ(aiUpdate_AdvanceClock(119.0f, 1.0f), 0.0f);
    float clock = 0.0f;
    // Steps of 1/16 are exact in binary, so no rounding error builds up: 3000 of them make 187.5,
    // and one wrap leaves 67.5.
    for (int i = 0; i < 3000; ++i)
        clock = aiUpdate_AdvanceClock(clock, 1.0f / 16.0f);
    EXPECT_GE(clock, 0.0f);
    EXPECT_LT(clock, 120.0f);
    EXPECT_NEAR(clock, 3000.0f / 16.0f - 120.0f, 1e-3f);
}

// The program as a list of words: "S<n>" section begin, "E<n>" section end, "op<i>" an
// operation, "I<flag>" a phase increment, "end".
std::vector<std::string> s_program;
// Points into the manager of the running test and is valid only while that manager lives. It must
// be set before an update runs, as FlagName compares addresses with it.
aiEntityPhaseFlags* s_phases = nullptr;

// Takes the place of the real operations: Update2 calls it with an operation's index, and only a
// mark is left in the stream, so the order can be tested without running the operation.
void RecordOperation(void*, int32_t index, vnPipe* pipe)
{
    // A skipped word carries the index through the stream.
    vnStreamWriter writer(pipe);
    writer.WriteWord(dfOpcode_Skip4);
    // The upper 16 bits are a tag and the lower 16 the index, so operation 4 is written as
    // 0x4F500004. The consumer needs the tag, because section begins use the same opcode.
    writer.WriteWord(0x4F500000u + uint32_t(index));
}

// An increment carries only the address of its counter, so the name is found by comparing
// addresses. An unknown address gives "I:?", which shows up as a mismatch in the expected program.
std::string FlagName(const void* address)
{
    if (address == &s_phases->networkPhysicsDone)
        return "I:network";
    if (address == &s_phases->playerFlightDone)
        return "I:playerFlight";
    if (address == &s_phases->physicsDone)
        return "I:physics";
    if (address == &s_phases->logicDone)
        return "I:logic";
    if (address == &s_phases->aiJobsDone)
        return "I:aiJobs";
    return "I:?";
}

// Runs as the pipe's consumer. It returns nothing, as the ASSERT macros need, and a failed one
// leaves before the real dispatcher is reached.
void RecordingConsumer(vnPipeReadView* view, uint32_t value)
{
    s_program.clear();
    dfInstructionProcessor processor;
    // The processor gets the buffer itself and keeps its own position, so the view is still unread
    // when it is passed on at the end.
    ASSERT_TRUE(dfInstructionProcessor_Init(&processor, view->buffer, view->capacity));
    uint8_t block[64];
    // The loop below expects to start on an opcode, so these blocks have to be read first; a
    // negative result means a failed read.
    for (int i = 0; i < 6; ++i)
        ASSERT_GE(dfInstructionProcessor_ReadBlock(&processor, block, sizeof(block)), 0);
    // Each pass takes one instruction, a four-byte opcode with its operand, until the end word,
    // which has none.
    for (;;)
    {
        uint32_t word = 0;
        ASSERT_TRUE(dfInstructionProcessor_ReadBytes(&processor, &word, 4));
        if (word == dfOpcode_EndStream)
        {
            s_program.push_back("end");
            break;
        }
        uint32_t operand = 0;
        // Handled before the common operand read because its operand is a pointer; taking only
        // four bytes of it would put the rest of the stream out of step.
        if (word == dfOpcode_IncrementCounter)
        {
            void* address = nullptr;
            ASSERT_TRUE(dfInstructionProcessor_ReadBytes(&processor, &address, sizeof(address)));
            s_program.push_back(FlagName(address));
            continue;
        }
        ASSERT_TRUE(dfInstructionProcessor_ReadBytes(&processor, &operand, 4));
        // The tagged form must be tested first. Both kinds are Skip4, so an operand of 0x4F500004
        // becomes "op4", while an untagged 59 falls through to "S59".
        if (word == dfOpcode_Skip4 && (operand & 0xFFFF0000u) == 0x4F500000u)
            s_program.push_back("op" + std::to_string(operand & 0xFFFF));
        else if (word == dfOpcode_Skip4)
            s_program.push_back("S" + std::to_string(operand));
        else if (word == dfOpcode_Marker)
            s_program.push_back("E" + std::to_string(operand));
        else
            s_program.push_back("?" + std::to_string(word));
    }
    // Then the real run: phase flags and the pipe's barrier.
    aiRemoteCallDispatcher_Consume(view, value);
}

// Sets up what Update2 depends on: the constants, a pipe pool with the recording consumer, the
// operation emitter and the token system. TearDown undoes them in reverse order.
class EntityUpdateTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        // The constants are global and may already be set up; only a fixture that did so itself
        // may shut them down.
        if (!dfConstants_IsInitialised())
        {
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
            m_ownsConstants = true;
        }
        const vnPipePoolRow row = {RecordingConsumer, 0};
        vnPipePool_Create(1, &row, 1 << 16);
        aiUpdate_SetOperationEmitter(RecordOperation, nullptr);
        // The call log is shared between tests, so old entries would otherwise appear in this
        // test's list.
        aiStandInCalls_Get().clear();
        aiTokenSystem::CreateInstance();
    }
    void TearDown() override
    {
        // The manager goes first, while the systems it was built on still exist.
        m_manager.reset();
        aiTokenSystem::DestroyInstance();
        // The emitter is global too; left in place, it would go on replacing the real operations
        // in later tests.
        aiUpdate_SetOperationEmitter(nullptr, nullptr);
        vnPipePool_Destroy();
        if (m_ownsConstants)
            dfConstants_Shutdown();
        EntityManagerTest::TearDown();
    }
    // The order of the Add calls fixes the indices the tests use: 0 is the simple aircraft, 1 the
    // complex aircraft and 2 the building.
    aiEntityManager& BuildMission()
    {
        Add({aiEntityType_SimpleAIAircraft});
        Add({aiEntityType_ComplexAIAircraft});
        Add({aiEntityType_Building});
        aiEntityManager& manager = Build();
        manager.ActivateInitialEntities();
        // Taken again for each mission, since the flags belong to the manager just built.
        s_phases = &manager.GetPhaseFlags();
        return manager;
    }
    bool m_ownsConstants = false;
};

// Operations 4 to 34 must each appear once and in rising order, with the phase increments between
// them, so moving an increment changes which work a waiting stage can rely on.
TEST_F(EntityUpdateTest, ProgramHoldsSectionsOperationsAndIncrementsInOrder)
{
    aiEntityManager& manager = BuildMission();
    manager.Update2(1.0f / 30.0f);
    // The player flight flag follows operation 4 directly, so a wait on it ends before the other
    // physics operations have run.
    std::vector<std::string> expected = {"S59", "S56", "op4", "I:playerFlight"};
    for (int op = 5; op <= 20; ++op)
        expected.push_back("op" + std::to_string(op));
    expected.insert(expected.end(), {"I:physics", "S65"});
    for (int op = 21; op <= 26; ++op)
        expected.push_back("op" + std::to_string(op));
    expected.insert(expected.end(), {"I:logic", "S64"});
    for (int op = 27; op <= 34; ++op)
        expected.push_back("op" + std::to_string(op));
    // The sections are nested, so their ends come in reverse order of their begins. The last
    // increment stands inside all of them.
    expected.insert(expected.end(), {"S63", "I:aiJobs", "E63", "E64", "E65", "E56", "E59", "end"});
    EXPECT_EQ(s_program, expected);
    // The program ran on this thread: every wait of Update2 found its flag at 1; outside a
    // network game nothing increments the network flag, which Update2 reset.
    aiEntityPhaseFlags& phases = manager.GetPhaseFlags();
    EXPECT_EQ(phases.playerFlightDone.load(), 1);
    EXPECT_EQ(phases.physicsDone.load(), 1);
    EXPECT_EQ(phases.logicDone.load(), 1);
    EXPECT_EQ(phases.aiJobsDone.load(), 1);
    EXPECT_EQ(phases.networkPhysicsDone.load(), 0);
}

// Both updates write to one log, and the whole list is compared, so an extra call fails as surely
// as a missing or misplaced one.
TEST_F(EntityUpdateTest, UpdatesReachTheirNeighboursInOrder)
{
    aiEntityManager& manager = BuildMission();
    manager.Update1(1.0f / 30.0f);
    manager.Update2(1.0f / 30.0f);
    const std::vector<std::string> expected = {
        "aiQueryManager:ActOnJobResults", "speedMatching:Update",    "attachedEffects:Update",
        "aiPlayerSupport:Update",         "aiAceKillZoneManager:Update", "aiMission:Update",
        "aiDeathCutsceneManager:Update",  "aiSquadManager:Update",   "aiQueryManager:PerformQueries",
    };
    EXPECT_EQ(aiStandInCalls_Get(), expected);
}

namespace
{
// Ignores the name and answers the same path for any spline, so the test can attach a rider
// without spline data.
const maBezierPath* StraightRoute(const char*)
{
    // Built on the first call and kept from then on, so the returned pointer stays valid between
    // calls.
    static maBezierPath* path = [] {
        maBezierPath* p = maBezierPath_Create();
        const maVector3D up(0.0f, 1.0f, 0.0f);
        // The four points lie evenly spaced along z at 0, 10, 20 and 30, which makes the curve
        // linear: z is 30 times the fraction travelled.
        maBezierPath_AddSegment(p, maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 10.0f), up,
                                maVector3D(0.0f, 0.0f, 30.0f), maVector3D(0.0f, 0.0f, 20.0f), up);
        return p;
    }();
    return path;
}
} // namespace

// Riders move in the main-thread update, right after the attached effects.
TEST_F(EntityUpdateTest, SplineRidersMoveInTheSecondUpdate)
{
    aiEntityManager& manager = BuildMission();
    // The lookup is global; it is needed for the attach and during the update, and is cleared
    // again once the update is done.
    aiSplineRide_SetSplineLookup(&StraightRoute);
    aiEntity* rider = manager.GetEntity(1);
    ASSERT_TRUE(rider->AttachToSpline("any", 3.0f, 0, 0, 0, 0.0f));
    manager.Update2(0.5f);
    aiSplineRide_SetSplineLookup(nullptr);
    // Half a second of a three-second ride is 1/6 of the route, and 30 / 6 = 5.
    EXPECT_NEAR(rider->GetPosition().z, 5.0f, 1e-3f);
    EXPECT_EQ(rider->m_splineElapsed, 0.5f);
    // An entity that was never attached must not be moved onto the route by the pass over the
    // riders.
    EXPECT_FALSE(manager.GetEntity(0)->IsOnSpline());
}

TEST_F(EntityUpdateTest, FrameConstantsWithoutALocalPlayer)
{
    aiEntityManager& manager = BuildMission();
    const float step = 0.25f;
    // The step of 0.25 adds up exactly: frame 480 reaches 120 and wraps to 0, and frame 481 brings
    // the clock to 0.25.
    for (int frame = 0; frame < 481; ++frame)
        manager.Update2(step);
    // 481 x 0.25 = 120.25: the clock wrapped once.
    EXPECT_NEAR(dfConstants_GetFloat(aiUpdateConstant_Clock), 0.25f, 1e-4f);
    // The manager's own clock and the constant sent to the program must not drift apart.
    EXPECT_FLOAT_EQ(manager.GetProgramClock(), dfConstants_GetFloat(aiUpdateConstant_Clock));
    // No primary weapon group: the hit-test inflation still gets a range to divide by.
    EXPECT_FLOAT_EQ(dfConstants_GetFloat(aiUpdateConstant_PrimaryWeaponRange), 250.0f);
    // No local player: its step is the frame's.
    EXPECT_FLOAT_EQ(dfConstants_GetFloat(aiUpdateConstant_PlayerFrameStep), step);
    // The value -1 stands for no player, since 0 is a valid entity index.
    EXPECT_EQ(dfConstants_GetInt(aiUpdateConstant_LocalPlayer), -1);
}

// The player's control scheme and the bombers' limited flight go out each frame: without a profile
// or a network game the assisted scheme and no limit; an automated network test flies direct.
TEST_F(EntityUpdateTest, ControlSchemeAndLimitedFlightConstants)
{
    aiEntityManager& manager = BuildMission();
    // Both constants start at a value the update would not write here, so reading 0 afterwards
    // proves that they were set and not just left alone.
    dfConstants_SetInt(aiUpdateConstant_FlightControls, 7);
    dfConstants_SetInt(aiNetwork_LimitedModeConstant, 7);
    manager.Update2(0.25f);
    EXPECT_EQ(dfConstants_GetInt(aiUpdateConstant_FlightControls), 0);
    EXPECT_EQ(dfConstants_GetInt(aiNetwork_LimitedModeConstant), 0);
    meGameState::GetInstance()->SetNetworkGame(true);
    // The flag only matters together with the network game set above; the pair selects scheme 1 in
    // the next update.
    aiNetworkGlobals::CreateInstance()->AutomatedTesting = true;
    manager.Update2(0.25f);
    EXPECT_EQ(dfConstants_GetInt(aiUpdateConstant_FlightControls), 1);
    EXPECT_EQ(dfConstants_GetInt(aiNetwork_LimitedModeConstant), 0) << "no local player";
    // Both settings are global, so they are undone here to keep later tests out of network mode.
    aiNetworkGlobals::DestroyInstance();
    meGameState::GetInstance()->SetNetworkGame(false);
}

// Calls the stage directly and does not run the batch, so only the shape of the job lists is
// tested.
TEST_F(EntityUpdateTest, AvoidanceStageGivesOneJobListOverTheAircraftTypes)
{
    aiEntityManager& manager = BuildMission();
    JobBatch batch("SimulationGodBatch", 0, 0, 128, 1);
    manager.AddAvoidanceJobs(batch);
    // One job for each aircraft type with capacity (the dying table is as large as the complex
    // aircraft's), all in one list, then the signal list.
    EXPECT_EQ(manager.GetAvoidanceJobCount(), 3);
    // At least two lists are needed, or the index of the last but one below would fall before the
    // start.
    ASSERT_GE(batch.GetListCount(), 2u);
    // The lists are counted from the end, so others may stand before them without disturbing the
    // check.
    EXPECT_EQ(batch.GetList(batch.GetListCount() - 2)->GetCount(), 3u);
    EXPECT_EQ(batch.GetList(batch.GetListCount() - 1)->GetCount(), 1u);
}

TEST_F(EntityUpdateTest, BufferedBuildingDamageMergesConsecutiveSourcesAndSkipsZero)
{
    aiEntityManager& manager = BuildMission();
    aiEntity* building = manager.GetEntity(2);
    ASSERT_NE(building, nullptr);
    // Kept as a reference, so the test does not depend on the building's starting health.
    const float before = building->currentHealth;
    evEvent_DamageEffect damage = {};
    damage.m_target = 2;
    damage.m_source = 0;
    damage.m_amount = 5.0f;
    // The same source twice in a row, 5 + 5, gives the 10 points expected after the flush.
    manager.BufferBuildingDamage(2, damage);
    manager.BufferBuildingDamage(2, damage);
    damage.m_source = 1;
    // A new source with an amount of zero must leave the health as it is.
    damage.m_amount = 0.0f;
    manager.BufferBuildingDamage(2, damage);
    manager.UpdateBufferedBuildingDamage();
    EXPECT_FLOAT_EQ(building->currentHealth, before - 10.0f);
    // A second flush without new damage must change nothing, which shows that the first one
    // emptied the buffer.
    manager.UpdateBufferedBuildingDamage();
    EXPECT_FLOAT_EQ(building->currentHealth, before - 10.0f);
}

// The death pass of the second update: a dying aircraft, vehicle or ship is marked dead (and
// goes inactive) once its dying record reaches its last state, and not a frame before.
TEST_F(EntityUpdateTest, TheDeathPassMarksDyingKindsDeadAtTheirLastState)
{
    struct Case
    {
        const char* name;
        aiEntityType alive;
        aiEntityType dying;
        // Takes a void pointer because each kind keeps its dying state in a different physics
        // class. The lambdas capture nothing, so they convert to this plain function pointer.
        void (*setState)(void* physics, bool last);
    };
    const Case cases[] = {
        {"aircraft", aiEntityType_ComplexAIAircraft, aiEntityType_DyingAircraft,
         [](void* physics, bool last) {
             // The cast is only valid once the entity has moved to the dying type, as the pointer
             // must then refer to that type's physics component.
             static_cast<aiFlightPhysicsDying*>(physics)->m_dying.m_dyingState =
                 last ? aiDyingState_Finished : aiDyingState_Falling;
         }},
        {"vehicle", aiEntityType_ComplexVehicle, aiEntityType_DyingVehicle,
         [](void* physics, bool last) {
             static_cast<aiVehiclePhysics*>(physics)->m_dyingState =
                 last ? aiVehicleDyingState_Done : aiVehicleDyingState_BurningOut;
         }},
        {"ship", aiEntityType_Ship, aiEntityType_DyingShip,
         [](void* physics, bool last) {
             static_cast<aiShipPhysics*>(physics)->m_dyingState =
                 last ? aiShipDyingState_Done : aiShipDyingState_Sinking;
         }},
    };
    // Added in table order, so entity i belongs to cases[i] in the loops below.
    for (const Case& c : cases)
        Add({c.alive});
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    // Needed because this test does not go through BuildMission, and the recording consumer
    // compares flag addresses during Update2.
    s_phases = &manager.GetPhaseFlags();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        aiEntity& entity = *manager.GetEntity(int32_t(i));
        // Moves the entity from the table of its living type to that of its dying type; a negative
        // result means that it failed.
        ASSERT_GE(manager.ChangeEntityComponents(cases[i].alive, entity.m_componentSlot, cases[i].dying, &entity), 0)
            << cases[i].name;
        // Fetched only after the change, because the component now comes from the dying type's
        // table.
        void* physics = manager.GetComponent(entity, aiEntityComponentType_Physics);
        ASSERT_NE(physics, nullptr) << cases[i].name;
        cases[i].setState(physics, false);
    }
    // The first update runs with all three in an earlier dying state, so none may be marked dead
    // yet.
    manager.Update2(1.0f / 30.0f);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const aiEntity& entity = *manager.GetEntity(int32_t(i));
        EXPECT_FALSE(entity.IsDead()) << cases[i].name;
        EXPECT_TRUE(entity.IsActive()) << cases[i].name;
        // The component is looked up afresh and not kept from before the update. The last state is
        // set only after the checks, so the next update is the first to see it.
        cases[i].setState(manager.GetComponent(entity, aiEntityComponentType_Physics), true);
    }
    manager.Update2(1.0f / 30.0f);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const aiEntity& entity = *manager.GetEntity(int32_t(i));
        EXPECT_TRUE(entity.IsDead()) << cases[i].name;
        EXPECT_FALSE(entity.IsActive()) << cases[i].name;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// A small mission through the in-game step: the same tables and the same calls whatever the
// number of workers, and nothing left running at shutdown.
#include "Job/JOB_TestSupport.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"

namespace
{
// What two runs are compared by: the raw bytes of the component tables and the order of the calls
// to neighbouring systems.
struct MissionRun
{
    std::vector<uint8_t> tables;
    std::vector<std::string> calls;
};

// Walks types and components in a fixed order, so two runs that agree give byte sequences that
// agree. Types without a table and blocks without a store add nothing.
void AppendTables(const aiEntityManager& manager, std::vector<uint8_t>& out)
{
    for (int32_t type = 0; type < aiEntityType_Count; ++type)
    {
        const aiEntityComponents* table = manager.GetComponents(type);
        if (table == nullptr)
            continue;
        for (int32_t component = 0; component < aiEntityComponentType_Count; ++component)
        {
            const aiEntityComponentBlock& block = table->GetBlock(component);
            if (block.store == nullptr)
                continue;
            const uint8_t* data = block.store->GetData();
            // Count times stride gives the block's size in bytes; the cast comes first so that the
            // product is formed in size_t.
            out.insert(out.end(), data, data + size_t(block.store->GetCount()) * block.store->GetStride());
        }
    }
}

class InGameStepTest : public EntityManagerTest
{
protected:
    // Holds one complete mission from setup to shutdown, so a single test can call it several
    // times with different worker counts.
    MissionRun Run(int32_t workers)
    {
        MissionRun run;
        // Declared before the game object and so destroyed after it: the workers exist until the
        // game has shut down.
        jobTestSystem jobs(workers);
        const bool ownsConstants = !dfConstants_IsInitialised();
        if (ownsConstants)
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        aiStandInCalls_Get().clear();
        // The list is a fixture member, so without this a second run would build its mission from
        // the first run's 22 entities as well.
        m_entities.clear();
        // Twenty aircraft, 50 apart along x from 0 to 950 at a height of 300, give the stages more
        // than one entity of a type to share out.
        for (int i = 0; i < 20; ++i)
            Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(float(i) * 50.0f, 300.0f, 0.0f)});
        Add({aiEntityType_SimpleAIAircraft});
        Add({aiEntityType_Building});
        aiEntityManager& manager = Build();
        manager.ActivateInitialEntities();
        {
            meInGameFocusObject game;
            // Comes before the first step, which runs the batch prepared here.
            game.FinaliseGodBatch();
            for (int frame = 0; frame < 12; ++frame)
                game.SimulationStep(1.0f / 30.0f);
            EXPECT_EQ(game.GetFrameNumber(), 12u);
        }
        // Read after the game object's scope has closed, when its shutdown is done, and before the
        // manager that owns the tables is released.
        AppendTables(manager, run.tables);
        run.calls = aiStandInCalls_Get();
        m_manager.reset();
        // Shut down: the program's pipe came back, the batch was waited for.
        EXPECT_EQ(vnPipePool_Get(), nullptr);
        if (ownsConstants)
            dfConstants_Shutdown();
        return run;
    }
};

// The run with one worker is the reference; more workers may change the timing of the jobs but not
// a byte of the tables or the order of the calls.
TEST_F(InGameStepTest, WorkerCountChangesNothing)
{
    const MissionRun one = Run(1);
    // Two empty results would compare as equal, so the reference must hold something for the test
    // to mean anything.
    ASSERT_FALSE(one.tables.empty());
    ASSERT_FALSE(one.calls.empty());
    for (int32_t workers : {2, 8})
    {
        SCOPED_TRACE(workers);
        const MissionRun other = Run(workers);
        // Compared as a bool, so a mismatch reports a failure without printing the contents of the
        // tables.
        EXPECT_TRUE(other.tables == one.tables);
        EXPECT_EQ(other.calls, one.calls);
    }
}
} // namespace
