/*
 * Tests how aiEntitiesUpdate turns a component table into job lists in a JobBatch, and what
 * running those lists produces. Small kernels take the place of the real ones, so a table of
 * component slots is enough and no entities are built. Most tests read the job words, buffer sizes
 * and turret job sizes right after construction, without running a job. The last one starts a job
 * manager, runs several frames, and compares pipe records and component bytes for different worker
 * counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AI/World/AI_JobSets.h"
#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "TW_TestSupport.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

namespace
{
// Test kernels: each processes its job's active items and records one call per item into the
// job's pipe through the invoke bindings, as the real kernels do.
void PhysicsKernel(const JobKernelArgs* args)
{
    // The scope routes the invoke calls made below it into this job's pipe, so it has to stay
    // alive for the whole loop.
    ivInvokeScope scope(static_cast<ivResultsBuffer*>(args->GetPointer(aiJobWord_Results)));
    scope.Bind(ivInvokeTarget_All,
               {static_cast<uint8_t*>(args->GetPointer(aiJobWord_Pipe)), args->GetWord(aiJobWord_PipeCapacity)});
    const uint8_t* presence = static_cast<const uint8_t*>(args->GetPointer(aiJobWord_Presence));
    uint8_t* physics = static_cast<uint8_t*>(args->GetPointer(14));
    for (uint32_t i = 0; i < args->GetWord(aiJobWord_ItemCount); ++i)
    {
        if ((presence[i] & 0x80) == 0)
            continue;
        uint32_t steps;
        std::memcpy(&steps, physics + i * aiJobRecord_Physics + 8, 4);
        ++steps;
        std::memcpy(physics + i * aiJobRecord_Physics + 8, &steps, 4);
        // i counts within the job, so slot 8 reports itself as 0 in the second job. The new step
        // count makes the record differ from frame to frame, which lets a byte comparison notice a
        // lost or repeated step.
        aiEntityManagerInvoke::RequestAssistKill(int32_t(i), int32_t(steps));
    }
}
void LogicKernel(const JobKernelArgs* args)
{
    ivInvokeScope scope(static_cast<ivResultsBuffer*>(args->GetPointer(aiJobWord_Results)));
    scope.Bind(ivInvokeTarget_All,
               {static_cast<uint8_t*>(args->GetPointer(aiJobWord_Pipe)), args->GetWord(aiJobWord_PipeCapacity)});
    const uint8_t* presence = static_cast<const uint8_t*>(args->GetPointer(aiJobWord_Presence));
    uint8_t* logic = static_cast<uint8_t*>(args->GetPointer(14));
    for (uint32_t i = 0; i < args->GetWord(aiJobWord_ItemCount); ++i)
        if ((presence[i] & 0x80) != 0)
        {
            // Three rows of the table use this kernel, so the first byte of an active logic record
            // rises by 3 per frame.
            logic[i * aiJobRecord_Logic] += 1;
            aiEntityModifyInvoke::Jolt(1000 + int32_t(i), 0.5f); // no such entity: logged, handled
        }
}
void NothingKernel(const JobKernelArgs*) {}

const JobType k_table[aiEntityJobRow_Count] = {
    {PhysicsKernel, "AI_FlightPhysicsJob"}, {NothingKernel, "AI_KnowledgeUpdateJob"},
    {LogicKernel, "AI_PrioritiesUpdateJob"}, {LogicKernel, "AI_ObjectivesUpdateJob"},
    {LogicKernel, "AI_PlanUpdateJob"}, {NothingKernel, "AI_TurretUpdateJob"},
};

std::unique_ptr<aiEntityComponents> MakeAircraft(int32_t capacity, uint32_t turrets,
                                                uint32_t physicsSize = aiJobRecord_Physics)
{
    // This is a local description, so the changed physics size applies to this table alone.
    // Turrets get a count of their own, as an aircraft can have several or none.
    aiEntityComponentDescription description = aiEntityComponents_GetDescription(aiEntityType_ComplexAIAircraft);
    for (aiEntityComponentDescriptor& d : description.descriptors)
        if (d.component == aiEntityComponentType_Physics)
            d.elementSize = physicsSize;
    uint32_t counts[aiEntityComponentType_Count];
    for (uint32_t& c : counts)
        c = uint32_t(capacity);
    counts[aiEntityComponentType_Turret] = turrets;
    auto table = std::make_unique<aiEntityComponents>(aiEntityType_ComplexAIAircraft, description, capacity, counts);
    return table;
}

// The batch's own first list comes before the set's.
JobList* List(JobBatch& batch, uint32_t i)
{
    return batch.GetList(i + 1);
}

class JobSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ivResults_ResetGameRegistry();
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
    }
    void TearDown() override
    {
        dfConstants_Shutdown();
        ivResults_ResetGameRegistry();
    }
};
} // namespace

TEST_F(JobSetTest, ResultsBuffersPerGroup)
{
    struct Case
    {
        int32_t n;
        std::vector<uint32_t> slots;
    };
    // A group takes 8 entities and an entity takes 7 slots: 9 entities give 8 * 7 = 56 and 1 * 7 =
    // 7.
    const Case cases[] = {{8, {56}}, {9, {56, 7}}, {16, {56, 56}}, {1, {7}}};
    for (const Case& c : cases)
    {
        auto table = MakeAircraft(c.n, 0);
        JobBatch batch("SimulationGodBatch", 4, 0, 64, 0);
        aiEntitiesUpdate set(*table, 8, &batch, k_table, nullptr);
        ASSERT_EQ(c.slots.size(), set.GetGroupCount()) << c.n;
        for (uint32_t g = 0; g < set.GetGroupCount(); ++g)
        {
            EXPECT_EQ(c.slots[g], set.GetResultsBuffer(g)->slotCount) << c.n;
            EXPECT_EQ(144u, set.GetResultsBuffer(g)->slotSize);
        }
        if (c.n == 8)
        {
            // 56 slots of 144 bytes are 8064, which leaves 20 bytes beyond the slots.
            EXPECT_EQ(8084u, set.GetResultsBuffer(0)->GetTotalSize());
        }
        ivResults_ResetGameRegistry();
    }
}

TEST_F(JobSetTest, ListsRunInUpdaterOrderThenTheSignal)
{
    auto table = MakeAircraft(9, 0);
    JobBatch batch("SimulationGodBatch", 4, 0, 64, 0);
    // The capture must exist before the set, which logs its line while being constructed.
    twLogCapture log;
    aiEntitiesUpdate set(*table, 8, &batch, k_table, nullptr);
    EXPECT_NE(std::string::npos, log.Text().find("GodBatch, Stage 1: The aiEntitiesUpdate set has been added\n"));
    const char* const expected[] = {"AI_FlightPhysicsJob", "AI_KnowledgeUpdateJob", "AI_PrioritiesUpdateJob",
                                    "AI_ObjectivesUpdateJob", "AI_PlanUpdateJob"};
    // One list of the batch's own, five entity updaters, the turret list and the signal.
    ASSERT_EQ(8u, batch.GetListCount());
    for (uint32_t i = 0; i < 5; ++i)
    {
        JobList* list = List(batch, i);
        ASSERT_EQ(2u, list->GetCount());
        EXPECT_STREQ(expected[i], list->GetJob(0)->GetName());
        EXPECT_EQ(8u, list->GetJob(0)->GetWord(aiJobWord_ItemCount));
        EXPECT_EQ(1u, list->GetJob(1)->GetWord(aiJobWord_ItemCount));
    }
    EXPECT_EQ(0u, List(batch, 5)->GetCount()); // no turrets: a list without jobs
    EXPECT_EQ(1u, List(batch, 6)->GetCount());
    EXPECT_EQ(&SimpleSetEventJobType, List(batch, 6)->GetJob(0)->jobType);
    // The knowledge updater has no pipes and no results words.
    EXPECT_EQ(0u, set.GetKnowledge().GetPipeCount());
    EXPECT_EQ(table->GetBlock(aiEntityComponentType_Messages).store->GetData(),
              List(batch, 1)->GetJob(0)->GetPointer(12));
    EXPECT_EQ(0u, List(batch, 1)->GetJob(0)->GetWord(aiJobWord_PipeCapacity));
    // The ninth entity is group 1, so the second job gets the second buffer, both as results and
    // as results out.
    EXPECT_EQ(set.GetResultsBuffer(1), List(batch, 0)->GetJob(1)->GetPointer(aiJobWord_Results));
    EXPECT_EQ(set.GetResultsBuffer(1), List(batch, 0)->GetJob(1)->GetPointer(aiJobWord_ResultsOut));
    // Physics: Physics at word 7 and 14, advanced by 8 records in the second job.
    uint8_t* physics = table->GetBlock(aiEntityComponentType_Physics).store->GetData();
    EXPECT_EQ(physics + 8 * aiJobRecord_Physics, List(batch, 0)->GetJob(1)->GetPointer(7));
    EXPECT_EQ(physics + 8 * aiJobRecord_Physics, List(batch, 0)->GetJob(1)->GetPointer(14));
    // Objectives and plan get the shared word and 4, 20.
    Job* objectives = List(batch, 3)->GetJob(0);
    EXPECT_EQ(set.GetSharedWord(), objectives->GetPointer(4));
    EXPECT_EQ(4u, objectives->GetWord(26));
    EXPECT_EQ(20u, objectives->GetWord(27));
}

TEST_F(JobSetTest, TurretJobsAreSizedFromTheBudget)
{
    // 230 turret property rows of 164 bytes make the budget leave 320 turrets per job.
    dfStore turretProperties(230, 164);
    // The store is registered before the set is built, as the constructor settles the job size and
    // the property pointer. The rows come to 37720 bytes.
    dfConstants_RegisterLarge(58, &turretProperties);
    auto table = MakeAircraft(8, 12);
    JobBatch batch("SimulationGodBatch", 4, 0, 64, 0);
    aiEntitiesUpdate set(*table, 8, &batch, k_table, nullptr);
    EXPECT_EQ(320u, set.GetTurrets().GetJobSize());
    JobList* turrets = List(batch, 5);
    ASSERT_EQ(1u, turrets->GetCount());
    Job* job = turrets->GetJob(0);
    // Word 26 is the turret count, 27 the owner count, 28 the first turret and 29 the owner
    // layout. Twelve turrets fit one job of up to 320, which therefore starts at turret 0.
    EXPECT_EQ(12u, job->GetWord(26));
    EXPECT_EQ(8u, job->GetWord(27));
    EXPECT_EQ(0u, job->GetWord(28));
    EXPECT_EQ(0u, job->GetWord(29));
    EXPECT_EQ(turretProperties.GetData(), job->GetPointer(8));
    EXPECT_EQ(table->GetBlock(aiEntityComponentType_Physics).store->GetData(), job->GetPointer(6));
    // Sized for the 12 turrets present at 65 bytes each, 780 in all, not for the 320 that the job
    // could hold.
    EXPECT_EQ(12u * 65u, set.GetTurrets().GetPipe(0)->capacity);
}

TEST_F(JobSetTest, TurretBudgetsFloorAndOwnerLayoutsOtherThanTheTwo)
{
    // A budget the fixed inputs eat up entirely: 16 per job, and enough to hold every turret.
    dfStore turretProperties(1300, 164);
    dfConstants_RegisterLarge(58, &turretProperties);
    twLogCapture log;
    // A physics record of 100 bytes matches neither known owner layout, so the layout becomes -1
    // and the turret job gets no physics pointer.
    auto table = MakeAircraft(2, 40, 100);
    JobBatch batch("SimulationGodBatch", 4, 0, 64, 0);
    aiEntitiesUpdate set(*table, 8, &batch, k_table, nullptr);
    // The floor of 16 could not hold the 40 turrets of the one group, so the size goes up to 48,
    // the next multiple of 16 above 40.
    EXPECT_EQ(48u, set.GetTurrets().GetJobSize()); // 40 turrets in the one group's job
    EXPECT_EQ(-1, set.GetTurrets().GetOwnerLayout());
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("Not going to be pretty\n"));
    EXPECT_NE(std::string::npos, text.find("using 16 items per job"));
    EXPECT_EQ(nullptr, List(batch, 5)->GetJob(0)->GetPointer(6));
}

namespace
{
// Runs the set's lists and returns the component bytes and the pipes' replays.
std::vector<uint8_t> RunFrames(int32_t workers, int32_t frames)
{
    jobManagerSettings settings;
    settings.workerThreadCount = workers;
    jobManager* manager = jobManager::CreateInstance(settings);
    manager->Start();
    auto table = MakeAircraft(19, 0);
    // 19 slots make groups of 8, 8 and 3. Slots 1, 4, 7, 10, 13 and 16 stay inactive, so 13 are
    // worked on and all three groups contain a gap.
    for (int32_t slot = 0; slot < 19; ++slot)
    {
        table->CreateSlot(nullptr);
        if (slot % 3 != 1)
            table->SetSlotActive(slot);
    }
    std::vector<uint8_t> bytes;
    {
        // The inner block destroys the set and the batch before the job manager goes away at the
        // end.
        JobBatch batch("SimulationGodBatch", 4, 0, 64, 0);
        aiEntitiesUpdate set(*table, 8, &batch, k_table, nullptr);
        for (int32_t frame = 0; frame < frames; ++frame)
        {
            batch.Kick();
            set.GetEvent().Wait();
            // The event is set by a job of the last list, so that job may still be finishing when
            // the wait returns. Waiting for the batch as well comes before the pipes are read.
            batch.WaitForAllJobsToFinish(false);
            // Every pipe's records, in job order, before the check empties them.
            for (aiJobUpdater* updater : std::initializer_list<aiJobUpdater*>{&set.GetPhysics(), &set.GetPlan()})
                for (uint32_t i = 0; i < updater->GetPipeCount(); ++i)
                {
                    const vnPipe* pipe = updater->GetPipe(i);
                    // The 4 bytes ahead of the records are the pipe's count, so a wrong number of
                    // records shows up as well.
                    bytes.insert(bytes.end(), pipe->buffer, pipe->buffer + 4 + vnPipe_GetCount(pipe));
                }
            set.CheckAllResults();
        }
    }
    for (int32_t component : {aiEntityComponentType_Physics, aiEntityComponentType_Logic})
    {
        const dfStore* store = table->GetBlock(component).store;
        // Whole stores are taken, inactive slots included, so a write to the wrong record is
        // noticed. After 3 frames an active slot's counter has risen by 3 in physics and by 9 in
        // logic.
        bytes.insert(bytes.end(), store->GetData(), store->GetData() + store->GetCount() * store->GetStride());
    }
    jobManager::DestroyInstance();
    return bytes;
}
} // namespace

TEST_F(JobSetTest, FramesGiveTheSameBytesForOneTwoAndEightWorkers)
{
    twLogCapture log; // the replayed calls log
    const std::vector<uint8_t> one = RunFrames(1, 3);
    // Without this check, runs that produced nothing would compare equal.
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one, RunFrames(2, 3));
    EXPECT_EQ(one, RunFrames(8, 3));
}
