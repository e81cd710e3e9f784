/*
 * Exercises the AI job kernels by filling their parameter areas by hand and calling them directly,
 * without a job manager. The helper structs own the record arrays and write pointers and counts to
 * the words a kernel reads. Routines swapped into the kernel table note which records arrived and
 * what random numbers were drawn. The tests cover the skipping of inactive items, result pipes,
 * repeatable draws, avoidance, collision models and the job tables. The routine table is shared
 * state, so it goes back to its defaults after a test that changes it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "AI/World/AI_JobKernels.h"
#include "AI/World/AI_JobSets.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "Containers/UTL_AABBTree.h"
#include "Maths/MA_Random.h"
#include "TW_TestSupport.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

namespace
{
constexpr uint32_t kFrame = 77;

// A job block in a parameter area of its own.
struct JobBlock
{
    alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
    // args points into this object's own area, so a copied JobBlock would still hand the kernel
    // the area it was copied from.
    JobKernelArgs args{area, nullptr, nullptr, 2};

    void Pointer(uint32_t word, const void* p) { Job_SetPointer(area, word, p); }
    void Word(uint32_t word, uint32_t v) { Job_SetWord(area, word, v); }
};

// Entities of the complex aircraft's records, filled as the plan job's words.
struct EntityArrays
{
    explicit EntityArrays(uint32_t n)
        : status(n, 0x81), logic(n * aiJobRecord_Logic), knowledge(n * aiJobRecord_Knowledge),
          physics(n * aiJobRecord_Physics), controls(n * aiJobRecord_Controls)
    {
        // The kernels find the frame number in word 44 of the constants, and it goes into the
        // random keys. The ids start at 100 so that an id cannot be mistaken for a slot index.
        constants.assign(64, 0);
        constants[44] = kFrame;
        for (uint32_t i = 0; i < n; ++i)
            Physics(i)->m_entityId = 100 + i;
    }
    aiPhysics* Physics(uint32_t i) { return reinterpret_cast<aiPhysics*>(&physics[i * aiJobRecord_Physics]); }
    // A job over entities [first, first + n) for the kernel of the row (logic words: Physics,
    // Knowledge, Logic, Controls from the row's first word).
    void Fill(JobBlock& block, uint32_t first, uint32_t n, std::vector<uint8_t>& pipe, int32_t row)
    {
        // The array pointers are moved forward by first, so the kernel counts its items from 0: a
        // job with first 3 and n 1 sees entity 103 as item 0. Arrays and pipe are passed by
        // address and must outlive the kernel call.
        block.Pointer(aiJobWord_Presence, &status[first]);
        block.Pointer(aiJobWord_Constants, constants.data());
        // The four record pointers start at word 5, 7 or 6 depending on the row. Flight physics
        // and knowledge have layouts of their own and do not use w.
        uint32_t w = row == aiEntityJob_PrioritiesUpdate ? 5 : row == aiEntityJob_ObjectivesUpdate ? 7 : 6;
        if (row == aiEntityJob_FlightPhysics)
        {
            block.Pointer(7, &physics[first * aiJobRecord_Physics]);
            block.Pointer(6, &controls[first * aiJobRecord_Controls]);
        }
        else if (row == aiEntityJob_KnowledgeUpdate)
        {
            block.Pointer(4, &physics[first * aiJobRecord_Physics]);
            block.Pointer(6, &knowledge[first * aiJobRecord_Knowledge]);
        }
        else
        {
            block.Pointer(w, &physics[first * aiJobRecord_Physics]);
            block.Pointer(w + 1, &knowledge[first * aiJobRecord_Knowledge]);
            block.Pointer(w + 2, &logic[first * aiJobRecord_Logic]);
            block.Pointer(w + 3, &controls[first * aiJobRecord_Controls]);
        }
        block.Word(aiJobWord_ItemCount, n);
        block.Pointer(aiJobWord_Pipe, pipe.data());
        // The first 4 bytes of the pipe hold the byte count and are not part of the capacity: a
        // buffer of 36 bytes leaves 32 for records. A buffer under 4 bytes would wrap to a huge
        // capacity.
        block.Word(aiJobWord_PipeCapacity, uint32_t(pipe.size() - 4));
    }

    std::vector<uint8_t> status;
    std::vector<uint8_t> logic;
    std::vector<uint8_t> knowledge;
    std::vector<uint8_t> physics;
    std::vector<uint8_t> controls;
    std::vector<uint32_t> constants;
};

// Routines that write down what they were given.
std::mutex s_mutex;
std::map<uint32_t, std::vector<float>> s_draws;
std::vector<uint32_t> s_called;

void Drawing(const aiKernelEntityCall& call)
{
    // The draws come from the generator that is current on this thread and need no lock. The lock
    // guards the shared containers, which several workers may fill at once.
    std::vector<float> draws;
    for (int32_t i = 0; i < 3; ++i)
        draws.push_back(maRandom_Uniform(0.0f, 1.0f));
    std::lock_guard<std::mutex> lock(s_mutex);
    s_draws[call.entityId] = draws;
    s_called.push_back(call.entityId);
}

class JobKernelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_draws.clear();
        s_called.clear();
        aiJobKernels_ResetDefaultCalls();
    }
    // A null table puts the default routines back, so a routine installed by one test does not run
    // in the next.
    void TearDown() override { aiJobKernels_SetRoutines(nullptr); }
};

TEST_F(JobKernelsTest, AllInactiveJobWritesNoResultBytesAndTouchesNothing)
{
    for (int32_t kind = aiEntityJob_FlightPhysics; kind < aiEntityJob_TurretUpdate; ++kind)
    {
        EntityArrays entities(8);
        for (uint8_t& s : entities.status)
            s = 0x01; // counted but inactive
        // The 0xEE fill makes an untouched count visible: a kernel with results writes a count of
        // 0 here, while the knowledge kernel leaves the pipe alone and 0xEEEEEEEE remains.
        std::vector<uint8_t> pipe(68, 0xEE);
        JobBlock block;
        entities.Fill(block, 0, 8, pipe, kind);
        const std::vector<uint8_t> logic = entities.logic;
        aiEntityJobTable[kind].kernel(&block.args);
        uint32_t written;
        std::memcpy(&written, pipe.data(), 4);
        if (kind == aiEntityJob_KnowledgeUpdate)
            EXPECT_EQ(0xEEEEEEEEu, written) << "the knowledge kernel has no results";
        else
            EXPECT_EQ(0u, written) << aiEntityJobTable[kind].name;
        EXPECT_EQ(logic, entities.logic);
        EXPECT_EQ(0u, aiJobKernels_GetDefaultCalls(kind));
    }
}

TEST_F(JobKernelsTest, OnlyActiveEntitiesReachTheRoutineWithTheirRecords)
{
    aiKernelRoutines routines = aiJobKernels_GetRoutines();
    static std::vector<aiKernelEntityCall> calls;
    calls.clear();
    routines.entity[aiEntityJob_PlanUpdate] = [](const aiKernelEntityCall& call) {
        calls.push_back(call);
        // A call to a main-thread manager is recorded into the job's pipe.
        ivInvoke_Post(ivInvokeTarget_EntityModify, 0x0EE00004, &call.entityId, 4);
    };
    aiJobKernels_SetRoutines(&routines);
    EntityArrays entities(6);
    // The top bit 0x80 alone decides. 0x80 is run with its low bit clear, while 0x7F has the other
    // seven bits set and is skipped, which leaves slots 0, 2 and 4.
    entities.status = {0x81, 0x01, 0x80, 0x00, 0x81, 0x7F};
    std::vector<uint8_t> pipe(4 + 128);
    JobBlock block;
    entities.Fill(block, 0, 6, pipe, aiEntityJob_PlanUpdate);
    AI_PlanUpdateJob(&block.args);
    EXPECT_EQ(nullptr, ivInvoke_GetBinding(ivInvokeTarget_EntityModify)) << "unbound after the job";
    uint32_t words[5];
    std::memcpy(words, pipe.data(), sizeof(words));
    // A record is three header words plus the 4-byte payload, 16 bytes in all, so three calls fill
    // 48. words[0] is that byte count; words[1] to words[4] are the first record, with the
    // payload, entity id 100, at its end.
    EXPECT_EQ(3u * 16u, words[0]);
    EXPECT_EQ(0x0EE00004u, words[1]);
    EXPECT_EQ(4u, words[2]);
    EXPECT_EQ(100u, words[4]);
    ASSERT_EQ(3u, calls.size());
    const uint32_t expected[] = {0, 2, 4};
    for (size_t i = 0; i < 3; ++i)
    {
        const uint32_t slot = expected[i];
        EXPECT_EQ(100 + slot, calls[i].entityId);
        // The routine receives logic, knowledge, physics, controls, which differs from the order
        // of the job words, where physics comes first.
        EXPECT_EQ(&entities.logic[slot * aiJobRecord_Logic], calls[i].records[0]);
        EXPECT_EQ(&entities.knowledge[slot * aiJobRecord_Knowledge], calls[i].records[1]);
        EXPECT_EQ(entities.Physics(slot), calls[i].records[2]);
        EXPECT_EQ(&entities.controls[slot * aiJobRecord_Controls], calls[i].records[3]);
        EXPECT_EQ(entities.constants.data(), calls[i].constants);
    }
}

// An entity's draws depend only on its id and the frame: not on how the type is split into
// jobs, nor on the thread that runs the job, nor on what the thread drew before.
TEST_F(JobKernelsTest, EntityDrawsTheSameNumbersWhateverJobOrWorkerRunsIt)
{
    aiKernelRoutines routines = aiJobKernels_GetRoutines();
    routines.entity[aiEntityJob_ObjectivesUpdate] = Drawing;
    aiJobKernels_SetRoutines(&routines);
    EntityArrays entities(8);
    std::vector<uint8_t> pipe(36);

    JobBlock whole;
    entities.Fill(whole, 0, 8, pipe, aiEntityJob_ObjectivesUpdate);
    AI_ObjectivesUpdateJob(&whole.args);
    const auto oneJob = s_draws;
    ASSERT_EQ(8u, oneJob.size());

    s_draws.clear();
    std::vector<std::thread> workers;
    std::vector<std::vector<uint8_t>> pipes(3, std::vector<uint8_t>(36));
    const uint32_t splits[][2] = {{0, 3}, {3, 1}, {4, 4}};
    for (int32_t j = 0; j < 3; ++j)
    {
        // j is captured by value because the loop changes it; the rest is captured by reference
        // and lives until the joins. The workers share the entity arrays, cut into separate
        // ranges, but have a block and a pipe each.
        workers.emplace_back([&, j] {
            maRandom_Uniform(0.0f, 1.0f); // the worker's own generator moved on first
            JobBlock block;
            entities.Fill(block, splits[j][0], splits[j][1], pipes[size_t(j)], aiEntityJob_ObjectivesUpdate);
            AI_ObjectivesUpdateJob(&block.args);
        });
    }
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(oneJob, s_draws);

    // The objectives kernel draws from a counter-based generator keyed by the id and the frame.
    utlRandom expected;
    // Rebuilds the generator for entity 103 outside the kernel. Its first number must equal the
    // first one that entity drew inside the job, so the key is the generator's whole starting
    // state.
    utlRandom_SetCounterKey(&expected, aiJobKernels_EntityKey(103, kFrame, true));
    EXPECT_NE(aiJobKernels_EntityKey(103, kFrame, true), aiJobKernels_EntityKey(103, kFrame + 1, true));
    EXPECT_NE(aiJobKernels_EntityKey(103, kFrame, true), aiJobKernels_EntityKey(103, kFrame, false));
    EXPECT_EQ(utlRandom_FloatRange(&expected, 0.0f, 1.0f), oneJob.at(103)[0]);
    EXPECT_NE(oneJob.at(103), oneJob.at(104));
}

TEST_F(JobKernelsTest, ThreadGeneratorIsRestoredAfterAKernel)
{
    aiKernelRoutines routines = aiJobKernels_GetRoutines();
    routines.entity[aiEntityJob_ObjectivesUpdate] = Drawing;
    aiJobKernels_SetRoutines(&routines);
    utlRandom mine;
    utlRandom_Seed(&mine, 9);
    utlRandom_SetCurrent(&mine);
    EntityArrays entities(2);
    std::vector<uint8_t> pipe(36);
    JobBlock block;
    entities.Fill(block, 0, 2, pipe, aiEntityJob_ObjectivesUpdate);
    AI_ObjectivesUpdateJob(&block.args);
    EXPECT_EQ(&mine, utlRandom_GetCurrent());
    utlRandom fresh;
    utlRandom_Seed(&fresh, 9);
    // The kernel must neither leave its own generator current nor take numbers from the caller's:
    // after the job, the next number still equals the first one of a fresh generator seeded with
    // 9.
    EXPECT_EQ(utlRandom_UInt32(&fresh), utlRandom_UInt32(utlRandom_GetCurrent()));
    // mine is a local variable, so the thread must stop pointing at it before the test returns.
    utlRandom_SetCurrent(nullptr);
}

// Turrets: three owners; owner 1 has two turrets that straddle two jobs.
struct TurretSetup
{
    TurretSetup()
    {
        constants.assign(64, 0);
        constants[44] = kFrame;
        // The entries agree with the owner list below: owner 0 starts at turret 0, owner 1 at
        // turret 1 and owner 2 at turret 3, so turrets 1 and 2 share owner 1.
        remap = {0, 1, 3};
        presence = {0x81, 0x82, 0x01};
        turrets.resize(4 * aiComponentSize_aiTurret / sizeof(uint32_t));
        const int32_t owners[] = {10, 11, 11, 12};
        for (uint32_t t = 0; t < 4; ++t)
            Turret(t)->entityId = owners[t];
        physics.resize(3 * aiComponentSize_aiFlightPhysicsDying);
    }
    aiTurretHead* Turret(uint32_t t)
    {
        return reinterpret_cast<aiTurretHead*>(reinterpret_cast<uint8_t*>(turrets.data()) + t * aiComponentSize_aiTurret);
    }
    void Fill(JobBlock& block, uint32_t first, uint32_t n, int32_t kind)
    {
        block.Pointer(aiJobWord_Constants, constants.data());
        // The turret pointer is moved to the job's first turret while the owner arrays stay at
        // their start, so word 28 passes the offset needed to match the two. A job starting at
        // turret 2 thus still finds owner 1.
        block.Pointer(3, Turret(first));
        block.Pointer(4, remap.data());
        block.Pointer(5, presence.data());
        block.Pointer(6, physics.data());
        block.Word(26, n);
        block.Word(27, 3);
        block.Word(28, first);
        block.Word(29, uint32_t(kind));
    }
    std::vector<uint32_t> constants;
    std::vector<uint16_t> remap;
    std::vector<uint8_t> presence;
    std::vector<uint32_t> turrets;
    std::vector<uint8_t> physics;
};

std::vector<std::pair<aiTurretHead*, void*>> s_turretCalls;
std::vector<float> s_turretDraws;

TEST_F(JobKernelsTest, TurretsFindTheirActiveOwnersPhysicsByKind)
{
    aiKernelRoutines routines = aiJobKernels_GetRoutines();
    routines.turret = [](aiTurretHead* turret, void* physics, const uint32_t*) {
        s_turretCalls.emplace_back(turret, physics);
        s_turretDraws.push_back(maRandom_Uniform(0.0f, 1.0f));
    };
    aiJobKernels_SetRoutines(&routines);
    for (int32_t kind : {0, 1})
    {
        TurretSetup setup;
        s_turretCalls.clear();
        JobBlock block;
        setup.Fill(block, 0, 4, kind);
        AI_TurretUpdateJob(&block.args);
        // Owner 2 is inactive: its turret is skipped.
        ASSERT_EQ(3u, s_turretCalls.size()) << kind;
        // The kind selects the stride into the owners' physics: Simple for 0, Dying for 1. Turrets
        // 1 and 2 belong to the same owner, so both must get the record one stride in.
        const uint32_t stride = kind == 0 ? aiComponentSize_aiFlightPhysicsSimple : aiComponentSize_aiFlightPhysicsDying;
        EXPECT_EQ(setup.physics.data(), s_turretCalls[0].second);
        EXPECT_EQ(setup.physics.data() + stride, s_turretCalls[1].second);
        EXPECT_EQ(setup.physics.data() + stride, s_turretCalls[2].second);
        EXPECT_EQ(setup.Turret(2), s_turretCalls[2].first);
    }

    // The same draws when the owner's turrets fall into two jobs.
    TurretSetup setup;
    s_turretDraws.clear();
    JobBlock whole;
    setup.Fill(whole, 0, 4, 0);
    AI_TurretUpdateJob(&whole.args);
    const std::vector<float> together = s_turretDraws;
    s_turretDraws.clear();
    // The cut falls between the two turrets of owner 1. Job b also holds turret 3, whose owner is
    // inactive, so both runs give three draws. The jobs run one after the other, which keeps the
    // draws in turret order.
    JobBlock a, b;
    setup.Fill(a, 0, 2, 0);
    setup.Fill(b, 2, 2, 0);
    AI_TurretUpdateJob(&a.args);
    AI_TurretUpdateJob(&b.args);
    EXPECT_EQ(together, s_turretDraws);
    EXPECT_NE(together[1], together[2]) << "two turrets of one entity draw apart";
}

TEST_F(JobKernelsTest, TurretOfAnUnsupportedPhysicsKindGivesBothErrorLines)
{
    TurretSetup setup;
    JobBlock block;
    // The one turret here has an active owner, entity 10, so the unknown kind 2 is what keeps it
    // from being updated.
    setup.Fill(block, 0, 1, 2);
    twLogCapture log;
    AI_TurretUpdateJob(&block.args);
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("Unsupported physics type 2 in AI_TurretUpdateJob")) << text;
    EXPECT_NE(std::string::npos, text.find("WTF?  No physics for turret with aiEntityID 10, of physics type 2")) << text;
    EXPECT_EQ(0u, aiJobKernels_GetDefaultCalls(5));
}

TEST_F(JobKernelsTest, AvoidanceRecordsAreCopiedEvenWhenSkipped)
{
    constexpr uint32_t n = 3;
    std::vector<aiAvoidanceData> in(n), out(n);
    std::vector<aiPhysics> physics(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        // The outputs start at zero and the inputs do not, so a missing copy shows up in the
        // memcmp below. The leaf indices are set after this fill, which would otherwise overwrite
        // them.
        std::memset(&in[i], int(0x10 + i), sizeof(aiAvoidanceData));
        std::memset(&out[i], 0, sizeof(aiAvoidanceData));
        physics[i].m_trajectory.m_orientation = maQuaternion_Identity;
        // Speed 10 over two seconds sweeps 20 units, which puts the box at 15 inside and the one
        // at 30 out of reach.
        physics[i].m_trajectory.m_speed = 10.0f;
        physics[i].m_physicsFlags = 0;
    }
    in[0].leafIndex = aiAvoidance_NoLeaf; // no leaf
    in[1].leafIndex = 0;
    physics[1].m_physicsFlags = 0x4;      // avoidance off
    in[2].leafIndex = 0;

    utlAlignedBoxTree* tree = utlAlignedBoxTree_Create(4, 0);
    ASSERT_NE(nullptr, tree);
    tree->root = utlAlignedBoxTree_AddNode(tree, 0, 0, 0, 1, 1, 1);
    // Inside the two-second sweep along +Z, and beyond it.
    utlAlignedBoxTreeNode_InsertCoord(tree, tree->root, utlAlignedBoxTree_AddNode(tree, 0, 0, 15, 1, 1, 16), 0);
    utlAlignedBoxTreeNode_InsertCoord(tree, tree->root, utlAlignedBoxTree_AddNode(tree, 0, 0, 30, 1, 1, 31), 0);
    std::vector<uint32_t> leafData(4 * aiAvoidance_LeafWords, 0);

    static std::vector<uint16_t> visited;
    visited.clear();
    aiKernelRoutines routines = aiJobKernels_GetRoutines();
    routines.avoidancePair = [](const uint32_t*, uint16_t other, aiAvoidanceData* record) {
        visited.push_back(other);
        record->neighbours[0].radius = 5.0f;
    };
    aiJobKernels_SetRoutines(&routines);

    JobBlock block;
    block.Pointer(0, in.data());
    block.Pointer(2, physics.data());
    block.Pointer(3, tree);
    block.Pointer(4, leafData.data());
    block.Pointer(aiKernelWord_Output, out.data());
    block.Word(aiKernelWord_Count, n);
    block.Word(aiKernelWord_Scalar2, sizeof(aiPhysics));
    AI_AvoidanceJob(&block.args);
    utlAlignedBoxTree_Destroy(tree);

    EXPECT_EQ(0, std::memcmp(&in[0], &out[0], sizeof(aiAvoidanceData)));
    EXPECT_EQ(0, std::memcmp(&in[1], &out[1], sizeof(aiAvoidanceData)));
    // The expected list has one element with the value 1: the far box is not visited, nor is leaf
    // 0, the entity's own. The radius is then looked up in out[2], so the pair routine's write
    // must reach the output record.
    EXPECT_EQ(std::vector<uint16_t>{1}, visited);
    EXPECT_EQ(5.0f, out[2].neighbours[0].radius);
}

TEST_F(JobKernelsTest, CollisionModelsUpdateFromTheirActiveEntity)
{
    struct Model
    {
        int32_t entityId;
        const void* physics;
    };
    // Models name their entity by id, not by position: model 0 wants 101 and must get the physics
    // of slot 1, while model 2 wants 100 and gets slot 0. The last model also names the active
    // 101, so its skip byte is what keeps it from an update.
    std::vector<Model> models = {{101, nullptr}, {102, nullptr}, {100, nullptr}, {101, nullptr}};
    std::vector<uint8_t> skip = {0, 0, 0, 1};
    EntityArrays entities(3);
    entities.status[2] = 0x01;
    // The kernel takes word 2 of the constants as the bits of a float time step. The update
    // routine stores its pointer when exactly 1.0 arrives, so a wrong step leaves the models at
    // null.
    entities.constants[2] = 0x3F800000; // 1.0
    aiKernelRoutines routines = aiJobKernels_GetRoutines();
    routines.collisionModelEntity = [](const void* model) { return static_cast<const Model*>(model)->entityId; };
    routines.collisionModelUpdate = [](void* model, const void* physics, float dt) {
        if (dt == 1.0f)
            static_cast<Model*>(model)->physics = physics;
    };
    aiJobKernels_SetRoutines(&routines);
    JobBlock block;
    block.Pointer(0, models.data());
    block.Pointer(2, skip.data());
    block.Pointer(3, entities.physics.data());
    block.Pointer(4, entities.status.data());
    block.Pointer(aiJobWord_Constants, entities.constants.data());
    block.Word(aiKernelWord_Count, 4);
    block.Word(aiKernelWord_Scalar2, aiJobRecord_Physics);
    block.Word(aiKernelWord_Scalar3, 3);
    block.Word(aiKernelWord_Scalar4, sizeof(Model));
    CN_UpdateCollisionModelsJob(&block.args);
    EXPECT_EQ(entities.Physics(1), models[0].physics);
    EXPECT_EQ(nullptr, models[1].physics) << "entity 102 is inactive";
    EXPECT_EQ(entities.Physics(0), models[2].physics);
    EXPECT_EQ(nullptr, models[3].physics) << "skipped";
}

TEST(JobKernelTables, RowsInOrder)
{
    const char* entity[] = {"AI_FlightPhysicsJob",    "AI_KnowledgeUpdateJob", "AI_PrioritiesUpdateJob",
                            "AI_ObjectivesUpdateJob", "AI_PlanUpdateJob",      "AI_TurretUpdateJob"};
    for (int32_t i = 0; i < aiEntityJob_Count; ++i)
        EXPECT_STREQ(entity[i], aiEntityJobTable[i].name);
    EXPECT_STREQ("AI_UpdateSwarmActorPlaneJob", aiSwarmActorJobTable[0].name);
    EXPECT_STREQ("AI_UpdateSwarmActorTurretsJob", aiSwarmActorJobTable[1].name);
    EXPECT_STREQ("AI_UpdateSwarmActorShipJob", aiSwarmActorJobTable[2].name);
    EXPECT_STREQ("CN_UpdateCollisionModelsJob", cnCollisionJobTable[0].name);
    EXPECT_STREQ("AI_AvoidanceJob", aiAvoidanceJobTable[0].name);
    EXPECT_STREQ("AI_FindEntityJob", aiQueryJobTable[0].name);
    // 11 and 8 give 96 rather than 88, so the first argument counts from one: (11 + 1) * 8.
    EXPECT_EQ(12u * 8u, aiJobKernels_EntitySeed(11, 8, false));
}
} // namespace

namespace
{
void KnowledgeStub(const aiKernelEntityCall&) {}
void PlanStub(const aiKernelEntityCall&) {}
} // namespace

// Installing one routine keeps the others in place; clearing the table brings back the defaults.
TEST(JobKernelRoutines, InstallingOneEntityRoutineKeepsTheOthers)
{
    // This test has no fixture, so it puts the defaults in place itself, before and after.
    aiJobKernels_SetRoutines(nullptr);
    // Copied by value, as the table itself changes with the installs below.
    const aiKernelRoutines defaults = aiJobKernels_GetRoutines();
    aiJobKernels_InstallEntityRoutine(aiEntityJob_KnowledgeUpdate, KnowledgeStub);
    aiJobKernels_InstallEntityRoutine(aiEntityJob_PlanUpdate, PlanStub);
    aiJobKernels_InstallEntityRoutine(aiEntityJob_TurretUpdate, PlanStub); // not an entity routine
    const aiKernelRoutines& routines = aiJobKernels_GetRoutines();
    EXPECT_EQ(routines.entity[aiEntityJob_KnowledgeUpdate], &KnowledgeStub);
    EXPECT_EQ(routines.entity[aiEntityJob_PlanUpdate], &PlanStub);
    EXPECT_EQ(routines.entity[aiEntityJob_FlightPhysics], defaults.entity[aiEntityJob_FlightPhysics]);
    EXPECT_EQ(routines.turret, defaults.turret);
    aiJobKernels_SetRoutines(nullptr);
    EXPECT_EQ(aiJobKernels_GetRoutines().entity[aiEntityJob_KnowledgeUpdate],
              defaults.entity[aiEntityJob_KnowledgeUpdate]);
}
