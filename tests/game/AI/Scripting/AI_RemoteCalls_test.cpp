/*
 * Exercises remote calls from recording to effect: a stub writes a record into the pipe that an
 * ivInvokeScope has bound to its target, and a replay function later reads the pipe and carries
 * the calls out. A pipe's count covers the records once the scope has ended, so the tests close
 * the scope's block before they replay. Further tests look at weapon group selection, at the
 * splitting of entity updates into jobs with a result pipe each, and at the calls recorded while
 * an entity's logic shuts down. The weapon group source and the shutdown callback are global
 * settings, which the tests set back to null when done.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_EntityJobs.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI_EntityManagerTestSupport.h"
#include "Job/JOB_Batch.h"
#include "TW_TestSupport.h"

namespace
{
// A pipe of its own, with the count word the writers and readers share.
struct TestPipe
{
    // The buffer holds the count word first and the records after it. Scopes only point at this
    // memory, so a TestPipe is declared outside the scope's block and outlives it.
    explicit TestPipe(uint32_t capacity = 1024) { vnPipe_Create(&pipe, capacity); }
    ~TestPipe() { vnPipe_Destroy(&pipe); }
    ivPipeBlock Block() const { return {pipe.buffer, pipe.capacity}; }
    uint32_t Count() const { return vnPipe_GetCount(&pipe); }
    vnPipe pipe;
};

class RemoteCallsTest : public EntityManagerTest
{
protected:
    aiEntity* m_aircraft = nullptr;
    aiEntity* m_vehicle = nullptr;
    // Entity ids follow the order of the Add calls: 0 is the aircraft, 1 the vehicle, and the
    // tests address them by these numbers. Both pointers are null until a test has called this.
    void Make()
    {
        m_aircraft = Add({aiEntityType_ComplexAIAircraft});
        m_vehicle = Add({aiEntityType_ComplexVehicle});
        Build();
        m_manager->ActivateInitialEntities();
    }
};
} // namespace

TEST(RemoteCallsUnbound, StubsOnTheMainThreadAreFatalNamingTheTarget)
{
    // No scope is open here, so the target has no pipe and the stub nowhere to record.
    // EXPECT_DEATH runs the statement in a child process, which is why several fatal calls can
    // follow one another in one test.
    EXPECT_DEATH(aiEntityManagerInvoke::TakeOff(1),
                 "Tried to call aiEntityManager via Invoke - main thread must call aiEntityManager's methods directly");
    EXPECT_DEATH(aiEntityModifyInvoke::Jolt(1, 2.0f),
                 "Tried to call aiEntityModify via Invoke - main thread must call aiEntityModify's methods directly");
    EXPECT_DEATH(evEventManager_GetRemoteTarget(),
                 "Tried to call evEventManager via Invoke - main thread must call evEventManager's methods directly");
}

TEST(RemoteCallsScope, BindsZeroesRestoresAndStoresTheBytesWritten)
{
    TestPipe outer(256);
    TestPipe inner(256);
    vnPipe_SetCount(&inner.pipe, 77); // stale count from an earlier frame
    {
        ivInvokeScope scope;
        scope.Bind(ivInvokeTarget_EntityManager, outer.Block());
        {
            ivInvokeScope nested;
            nested.Bind(ivInvokeTarget_All, inner.Block());
            EXPECT_EQ(0u, inner.Count());
            aiEntityManagerInvoke::SelectNextWeaponGroup(3);
            aiEntityModifyInvoke::SetFlightFlags(3, 0x11);
            // With ivInvokeTarget_All the targets share one pipe, so asking for one of them gives
            // the bytes of both records. A record has a 12-byte header: 12 + 4 bytes of arguments
            // make 16, and 12 + 6 make 18.
            EXPECT_EQ(16u + 18u, nested.GetBytesWritten(ivInvokeTarget_EntityModify));
        }
        EXPECT_EQ(34u, inner.Count());
        // The outer scope bound only the entity manager. Leaving the nested scope brings that
        // state back: the entity manager has a pipe again, entity modify has none.
        EXPECT_EQ(nullptr, ivInvoke_GetBinding(ivInvokeTarget_EntityModify));
        ASSERT_NE(nullptr, ivInvoke_GetBinding(ivInvokeTarget_EntityManager));
        aiEntityManagerInvoke::RequestAssistKill(1, 2);
    }
    EXPECT_EQ(20u, outer.Count());
    for (uint32_t t = 0; t < ivInvokeTarget_Count; ++t)
        EXPECT_EQ(nullptr, ivInvoke_GetBinding(ivInvokeTarget(t)));
    // The record: {id, payload bytes, result handle}, then the arguments.
    uint32_t words[5];
    std::memcpy(words, outer.pipe.buffer + 4, sizeof(words));
    EXPECT_EQ(aiEntityManagerProc_RequestAssistKill, words[0]);
    EXPECT_EQ(8u, words[1]);
    EXPECT_EQ(0u, words[2]);
    EXPECT_EQ(1u, words[3]);
    EXPECT_EQ(2u, words[4]);
}

TEST(RemoteCallsReplay, EmptyPipeAndForeignRecords)
{
    TestPipe pipe;
    aiReplayCounts empty = aiReplayEntityManagerPipe(&pipe.pipe);
    EXPECT_EQ(0, empty.records);
    EXPECT_EQ(0, empty.handled);
    {
        ivInvokeScope scope;
        scope.Bind(ivInvokeTarget_All, pipe.Block());
        aiEntityManagerInvoke::RequestAssistKill(1, 2); // logged as not implemented, handled
        aiEntityModifyInvoke::Jolt(99, 1.0f);           // no such entity: logged, handled
        aiEntityModifyInvoke::SetPosition(99, maVector3D(1.0f, 2.0f, 3.0f));
    }
    twLogCapture log;
    // A replay steps over records meant for another receiver: it counts them as records but not as
    // handled. It also leaves the pipe as it was, so the same three records can be read again
    // below.
    const aiReplayCounts manager = aiReplayEntityManagerPipe(&pipe.pipe);
    EXPECT_EQ(3, manager.records);
    EXPECT_EQ(1, manager.handled);
    const aiReplayCounts modify = aiReplayEntityModifyPipe(&pipe.pipe);
    EXPECT_EQ(3, modify.records);
    EXPECT_EQ(2, modify.handled);
    EXPECT_NE(std::string::npos, log.Text().find("RequestEntityAssistKill, Not implemented"));
    // Several receivers over one pipe: the last one's records, the sum of the handled counts.
    const ivInvokeTarget both[] = {ivInvokeTarget_EntityManager, ivInvokeTarget_EntityModify};
    // Handled is 1 + 2 = 3. Adding up the records in the same way would give 6 and make a fully
    // handled pipe look incomplete.
    const aiReplayCounts through = aiReplayThrough(&pipe.pipe, both, 2);
    EXPECT_EQ(3, through.records);
    EXPECT_EQ(3, through.handled);
}

TEST(RemoteCallsReplay, TruncatedRecordsAreFatal)
{
    TestPipe pipe;
    const uint32_t header[2] = {aiEntityManagerProc_TakeOff, 4};
    std::memcpy(pipe.pipe.buffer + 4, header, sizeof(header));
    vnPipe_SetCount(&pipe.pipe, 8); // the third header word is missing
    EXPECT_DEATH(aiReplayEntityManagerPipe(&pipe.pipe), "Tried to read past the end of buffer in vnReceivePipe");
    const uint32_t foreign[3] = {0x1234, 40, 0};
    std::memcpy(pipe.pipe.buffer + 4, foreign, sizeof(foreign));
    // 16 bytes less the 12-byte header leave 4, but the record claims 40. Its id is foreign to the
    // entity manager, so the payload is skipped, not read, and the skip check is the one that
    // fires.
    vnPipe_SetCount(&pipe.pipe, 16); // its payload runs past the count
    EXPECT_DEATH(aiReplayEntityManagerPipe(&pipe.pipe), "Tried to skip past the end of buffer in vnReceivePipe");
}

TEST_F(RemoteCallsTest, ReplayedCallsChangeTheEntities)
{
    Make();
    TestPipe managerPipe;
    TestPipe modifyPipe;
    {
        ivInvokeScope scope;
        scope.Bind(ivInvokeTarget_EntityManager, managerPipe.Block());
        scope.Bind(ivInvokeTarget_EntityModify, modifyPipe.Block());
        aiEntityManagerInvoke::OrControlFlags(0, 0x5);
        aiEntityManagerInvoke::OrControlFlags2(0, 0x100);
        aiEntityManagerInvoke::OrControlFlags(1, 0x2); // a vehicle: its own Controls record
        aiEntityModifyInvoke::SetKnowledgeFlags(0, 0x30);
        aiEntityModifyInvoke::SetMinimumSpeedOverride(0, -1, 2.0f);
    }
    auto* controls = static_cast<aiControls*>(aiEntity_GetControlsData(*m_aircraft));
    ASSERT_NE(nullptr, controls);
    // Set after the calls were recorded and before they are replayed. The result 0x40 | 0x5 = 0x45
    // shows that the OR is carried out at replay, on the flags found then.
    controls->controlFlags = 0x40;
    const aiReplayCounts manager = aiReplayEntityManagerPipe(&managerPipe.pipe);
    EXPECT_EQ(3, manager.records);
    EXPECT_EQ(3, manager.handled);
    EXPECT_EQ(0x45u, controls->controlFlags);
    EXPECT_EQ(0x100u, controls->controlFlags2);
    const aiReplayCounts modify = aiReplayEntityModifyPipe(&modifyPipe.pipe);
    EXPECT_EQ(2, modify.handled);
    auto* knowledge = static_cast<uint8_t*>(aiEntity_GetKnowledgeData(*m_aircraft));
    uint32_t flags;
    // The flags sit at byte 596 of the knowledge block, and memcpy reads them without relying on
    // alignment. Only the two bits of the call are compared, so other bits may be set.
    std::memcpy(&flags, knowledge + 596, 4);
    EXPECT_EQ(0x30u, flags & 0x30u);
}

namespace
{
// Groups: {exists, kind, usable}.
struct FakeGroup
{
    bool exists;
    int32_t kind;
    bool usable;
};

class FakeWeaponGroups : public aiWeaponGroupSource
{
public:
    std::vector<FakeGroup> groups;
    int32_t current = 0;
    int32_t turretsChanged = 0;

    // The methods below index the list without a range check, so callers may ask only about groups
    // from 0 to this count less one.
    int32_t GetGroupCount(const aiEntity&) const override { return int32_t(groups.size()); }
    bool GroupExists(const aiEntity&, int32_t g) const override { return groups[size_t(g)].exists; }
    int32_t GetGroupKind(const aiEntity&, int32_t g) const override { return groups[size_t(g)].kind; }
    bool IsGroupUsable(const aiEntity&, int32_t g) const override { return groups[size_t(g)].usable; }
    int32_t GetCurrentGroup(const aiEntity&) const override { return current; }
    void SetCurrentGroup(aiEntity&, int32_t g) override { current = g; }
    int32_t GetPrimaryGroup(const aiEntity&) const override { return 0; }
    bool GetWeaponSpec(const aiEntity&, int32_t g, void* spec) const override
    {
        // Fills the spec with a byte that tells its group, such as 0x11 for group 1, so a test can
        // see whose spec arrived. The buffer must hold aiWeaponSpec_Size bytes.
        std::memset(spec, 0x10 + g, aiWeaponSpec_Size);
        return true;
    }
    void MarkTurretsChanged() override { ++turretsChanged; }
};
} // namespace

// The search begins after the current group, wraps at the end and comes to the current one last. A
// group matches if it exists, is usable and has the kind. Without a match the answer is false, yet
// the current group may still change: looking for kind 7 among two groups of kind 1 moves from the
// unusable 0 to the usable 1.
TEST(WeaponGroupSelection, StepsToAUsableGroupOfTheKindOrFallsBack)
{
    struct Case
    {
        const char* name;
        std::vector<FakeGroup> groups;
        int32_t start;
        int32_t kind;
        bool found;
        int32_t end;
    };
    const Case cases[] = {
        {"next of kind", {{true, 1, true}, {true, 5, true}, {true, 7, true}}, 0, 5, true, 1},
        {"wraps round", {{true, 7, true}, {true, 1, true}, {true, 5, true}}, 2, 7, true, 0},
        {"unusable skipped", {{true, 5, false}, {true, 1, true}, {true, 5, true}}, 1, 5, true, 2},
        {"missing groups skipped", {{true, 1, true}, {false, 5, true}, {true, 5, true}}, 0, 5, true, 2},
        {"kind lacking: a usable group stays current", {{true, 1, false}, {true, 1, true}}, 0, 7, false, 1},
        {"current itself after a full turn", {{true, 5, true}}, 0, 5, true, 0},
    };
    FakeWeaponGroups source;
    aiRemoteCalls_SetWeaponGroupSource(&source);
    aiEntity entity;
    for (const Case& c : cases)
    {
        source.groups = c.groups;
        source.current = c.start;
        EXPECT_EQ(c.found, aiWeaponGroups_SelectKind(entity, c.kind)) << c.name;
        EXPECT_EQ(c.end, source.current) << c.name;
    }
    source.groups = {{true, 1, true}, {true, 2, false}, {true, 3, true}};
    source.current = 0;
    aiWeaponGroups_SelectNextUsable(entity);
    EXPECT_EQ(2, source.current);
    source.groups = {{true, 1, true}};
    aiWeaponGroups_SelectNextUsable(entity); // one group: nothing to step to
    // With a single group the call leaves the current index alone, even though the 2 is a leftover
    // of the three groups before and lies outside the new list.
    EXPECT_EQ(2, source.current);
    aiRemoteCalls_SetWeaponGroupSource(nullptr);
}

TEST_F(RemoteCallsTest, WeaponSpecAndSelectionAnswerThroughTheResultsBuffer)
{
    Make();
    FakeWeaponGroups source;
    source.groups = {{true, 1, true}, {true, 5, true}};
    source.current = 1;
    aiRemoteCalls_SetWeaponGroupSource(&source);
    ivResultsBuffer* results = m_manager->GetResultsBuffer();
    ASSERT_NE(nullptr, results);
    ASSERT_GE(results->slotCount, 2u);
    TestPipe pipe;
    ivResult spec = ivResult_None;
    ivResult bad = ivResult_None;
    {
        // The scope is given the results buffer so that ivResult_Allocate can reserve slots in it.
        // The handles are written into the record headers, so they must be allocated before the
        // calls are recorded.
        ivInvokeScope scope(results);
        scope.Bind(ivInvokeTarget_EntityManager, pipe.Block());
        spec = ivResult_Allocate(1);
        bad = ivResult_Allocate(2);
        aiEntityManagerInvoke::GetWeaponSpec(0, aiWeaponEffect_Selected, spec);
        aiEntityManagerInvoke::GetWeaponSpec(0, 3, bad);
    }
    twLogCapture log;
    const aiReplayCounts counts = aiReplayEntityManagerPipe(&pipe.pipe);
    // The illegal effect counts as handled too: it is logged and its result is still answered,
    // starting with a zero byte, so the caller finds data behind both handles.
    EXPECT_EQ(2, counts.handled);
    EXPECT_NE(std::string::npos,
              log.Text().find("Illegal weaponEffect parameter 3 for aiEntityManager::GetWeaponSpec() on entity 0"));
    ivResults_SetCurrentBuffer(results);
    const uint8_t* answer = ivResult_GetData(spec);
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(0x11, answer[0]);
    EXPECT_EQ(0x11, answer[aiWeaponSpec_Size - 1]);
    const uint8_t* zero = ivResult_GetData(bad);
    ASSERT_NE(nullptr, zero);
    EXPECT_EQ(0, zero[0]);
    ivResult_Release(&spec);
    ivResult_Release(&bad);
    ivResults_SetCurrentBuffer(nullptr);
    aiRemoteCalls_SetWeaponGroupSource(nullptr);
}

// ---------------------------------------------------------------------------
namespace
{
// An updater over the Physics component whose replay answers what the test says.
class CountingUpdater : public aiJobUpdater
{
public:
    uint32_t bytes = 10;
    aiReplayCounts answer;
    const char* GetName() const override { return "counting"; }
    int32_t GetComponentType() const override { return aiEntityComponentType_Physics; }
    const JobType* GetJobType() const override { return &SimpleSetEventJobType; }
    uint32_t GetInvokeBytesPerItem() const override { return bytes; }
    aiReplayCounts HandleInvokeProcs(vnPipe*) override { return answer; }
    void BindComponents(const aiEntityComponents&) override {}
    uint32_t FillJob(Job*, uint32_t) override { return 0; }
    uint32_t GetJobInputBytes(uint32_t) const override { return 0; }
    void Advance(uint32_t) override {}
};

aiEntityComponents MakeTable(int32_t capacity)
{
    return aiEntityComponents(aiEntityType_ComplexAIAircraft,
                              aiEntityComponents_GetDescription(aiEntityType_ComplexAIAircraft), capacity, nullptr);
}
} // namespace

TEST(JobUpdaterSplit, ResultPipesAndJobsFollowTheItems)
{
    struct Case
    {
        int32_t capacity;
        uint32_t jobs;
        std::vector<uint32_t> pipeBytes;
        std::vector<uint32_t> jobItems;
    };
    // A full job takes 8 items. 12 items give 8 + 4, and the last pipe is sized for the remaining
    // 4: 4 * 10 = 40 bytes. With 16 the remainder of the division is 0, yet the last job still has
    // 8 items and needs 80 bytes.
    const Case cases[] = {
        {12, 2, {80, 40}, {8, 4}},
        {16, 2, {80, 80}, {8, 8}}, // an exact multiple: a full last pipe
        {3, 1, {30}, {3}},
    };
    for (const Case& c : cases)
    {
        aiEntityComponents table = MakeTable(c.capacity);
        CountingUpdater updater;
        JobBatch batch("test", 4, 0, 8, 0);
        updater.AddJobs(table, &batch, nullptr, c.jobs, 8, uint32_t(c.capacity));
        ASSERT_EQ(c.jobs, updater.GetPipeCount());
        for (uint32_t i = 0; i < c.jobs; ++i)
            EXPECT_EQ(c.pipeBytes[i], updater.GetPipe(i)->capacity) << c.capacity << " job " << i;
        ASSERT_EQ(2u, batch.GetListCount()); // the batch's own first list, then the updater's
        JobList* list = batch.GetList(1);
        ASSERT_EQ(c.jobItems.size(), list->GetCount());
        for (uint32_t i = 0; i < list->GetCount(); ++i)
        {
            Job* job = list->GetJob(i);
            EXPECT_EQ(c.jobItems[i], job->GetWord(aiJobWord_ItemCount));
            // Presence takes one byte per item, so a job starts 8 bytes after the one before: the
            // second job of the 12-item case begins at byte 8.
            EXPECT_EQ(table.GetActiveBytes()->Bytes() + 8 * i, job->GetPointer(aiJobWord_Presence));
            EXPECT_EQ(updater.GetPipe(i)->buffer, job->GetPointer(aiJobWord_Pipe));
            EXPECT_EQ(updater.GetPipe(i)->capacity, job->GetWord(aiJobWord_PipeCapacity));
        }
    }
}

TEST(JobUpdaterSplit, MiscountedSplitsAreFatal)
{
    aiEntityComponents table = MakeTable(8);
    CountingUpdater updater;
    JobBatch batch("test", 4, 0, 8, 0);
    // The first job takes all 8 entities and nothing is left for the second. The brackets in the
    // message are escaped because EXPECT_DEATH matches a regular expression.
    EXPECT_DEATH(updater.AddJobs(table, &batch, nullptr, 2, 8, 8),
                 "mis-calculated required jobs to update all entities \\(at least 1 too many entities\\)");
    CountingUpdater other;
    EXPECT_DEATH(other.AddJobs(table, &batch, nullptr, 1, 4, 8),
                 "mis-calculated required jobs to update all entities \\(4 entities left over\\)");
}

TEST(JobUpdaterSplit, CheckResultsReportsCountMismatchesAndEmptiesThePipes)
{
    aiEntityComponents table = MakeTable(8);
    CountingUpdater updater;
    JobBatch batch("test", 4, 0, 8, 0);
    updater.AddJobs(table, &batch, nullptr, 1, 8, 8);
    vnPipe_SetCount(updater.GetPipe(0), 24);
    // The two numbers are the records found and the calls handled. Equal numbers pass, and the
    // count goes back to 0 so that old records are not replayed next time.
    updater.answer = {2, 2};
    updater.CheckResults(1);
    EXPECT_EQ(0u, vnPipe_GetCount(updater.GetPipe(0)));
    updater.answer = {2, 1};
    EXPECT_DEATH(updater.CheckResults(1),
                 "Not all Invoke procs handled in job 'counting', index 0 of 1 \\(1 of 2 procs handled\\)");
    // More handled than recorded means that more than one receiver acted on the same record, so
    // its change would be applied twice.
    updater.answer = {1, 2};
    EXPECT_DEATH(updater.CheckResults(1),
                 "Invoke procs handled multiple times in job 'counting', index 0 of 1 \\(2 of 1 procs handled\\)");
}

TEST(JobBudget, FloorsAtSixteenAndCountsJobs)
{
    twLogCapture log;
    // 204800 - 46000 = 158800, and 158800 / 481 is a little over 330. Rounded down to a multiple
    // of 16 that is 320.
    EXPECT_EQ(320, aiJobBudget_ItemsPerJob(204800, 46000, 481, "turrets"));
    EXPECT_TRUE(log.Text().empty());
    // 300000 is more than 204800, so nothing is left to divide. The answer is 16 instead of zero
    // or a negative number, and the log names the job.
    EXPECT_EQ(16, aiJobBudget_ItemsPerJob(204800, 300000, 481, "turrets"));
    EXPECT_NE(std::string::npos, log.Text().find("turrets"));
    EXPECT_EQ(16, aiJobBudget_ItemsPerJob(1000, 0, 100, "small"));
    EXPECT_EQ(0u, aiJobBudget_JobCount(0, 16));
    EXPECT_EQ(1u, aiJobBudget_JobCount(16, 16));
    EXPECT_EQ(2u, aiJobBudget_JobCount(17, 16));
}

// ---------------------------------------------------------------------------
namespace
{
int32_t s_shutdownCalls = 0;
// Stubs are fatal without a bound pipe, so this may run only while TerminateEntityLogic has pipes
// bound. Recording one call for each of two targets shows that both are bound and replayed.
void ShutdownRecordingCalls(aiEntity& entity)
{
    ++s_shutdownCalls;
    aiEntityManagerInvoke::OrControlFlags(int32_t(entity.entityID), 0x8);
    aiEntityModifyInvoke::SetKnowledgeFlags(int32_t(entity.entityID), 0x1);
}
void ShutdownPostingToNobody(aiEntity&)
{
    const uint32_t word = 0;
    ivInvoke_Post(ivInvokeTarget_QueryManager, 0x7700001, &word, 4);
}
} // namespace

TEST_F(RemoteCallsTest, TerminateEntityLogicReplaysWhatTheShutdownRecorded)
{
    Make();
    aiRemoteCalls_SetLogicShutdown(ShutdownRecordingCalls);
    twLogCapture log;
    TerminateEntityLogic(*m_aircraft);
    EXPECT_EQ(1, s_shutdownCalls);
    EXPECT_EQ(0x8u, static_cast<aiControls*>(aiEntity_GetControlsData(*m_aircraft))->controlFlags & 0x8u);
    EXPECT_EQ(std::string::npos, log.Text().find("Didn't handle all Invoke procs"));
    for (uint32_t t = 0; t < ivInvokeTarget_Count; ++t)
        EXPECT_EQ(nullptr, ivInvoke_GetBinding(ivInvokeTarget(t)));
    aiRemoteCalls_SetLogicShutdown(ShutdownPostingToNobody);
    TerminateEntityLogic(*m_aircraft);
    // A record without a receiver is only logged here and the program goes on, whereas
    // CheckResults treats the same mismatch as fatal.
    EXPECT_NE(std::string::npos,
              log.Text().find("Didn't handle all Invoke procs (0 of 1) when terminating AI logic for entity ID=0"));
    aiRemoteCalls_SetLogicShutdown(nullptr);
}
