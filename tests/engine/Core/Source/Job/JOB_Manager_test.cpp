/*
 * Drives the job system through its public calls: manager start and stop, pools, batches, handles,
 * events, the priority queue and the fatal checks on misuse. The usual path is AddJob, store a
 * pointer in the returned job, KickJob, then wait on a handle before reading what the job wrote. A
 * counting job shows how many jobs ran, and a gated job stays unfinished until its test opens the
 * gate, which lets a test hold the system in a chosen state. Jobs work on the test's own counters
 * and gates by address, so a test must not leave or free them while a job can still run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <sched.h>

#include "JOB_TestSupport.h"
#include "../Memory/MEM_TestSupport.h"
#include "SY_Processor.h"
#include "TW_ReleaseStress.h"
#include "TW_TestSupport.h"

namespace
{
// Leaves the job added but not kicked. The caller must pass it to KickJob before the next AddJob
// on the same pool, because nesting the two calls is fatal. The counter is stored as a bare
// pointer and must outlive the job.
Job* AddCounting(JobPool& pool, std::atomic<int32_t>* counter, JobHandle* handle)
{
    Job* job = pool.AddJob(&jobTest_CountJob, handle);
    job->SetPointer(0, counter);
    return job;
}

// The job completes only after its gate opens, so waiting on its handle first, from the thread
// that is to open the gate, would hang. A null handle is accepted for a job that nobody waits on.
Job* AddGated(JobPool& pool, jobTestGate* gate, JobHandle* handle)
{
    Job* job = pool.AddJob(&jobTest_GateJob, handle);
    job->SetPointer(0, gate);
    return job;
}
} // namespace

TEST(JobManager, StartsAndStopsWithItsSettings)
{
    jobManagerSettings settings;
    settings.poolJobCount = 64;
    settings.workerThreadCount = 2;
    settings.scratchSize = 100000;
    // Creating the instance makes it visible through GetInstance and puts the scratch size into
    // effect, but the global pool stays null until Start.
    jobManager& manager = *jobManager::CreateInstance(settings);
    EXPECT_EQ(jobManager::GetInstance(), &manager);
    EXPECT_EQ(Job_GetScratchSize(), 100000u);
    EXPECT_FALSE(manager.IsStarted());
    EXPECT_EQ(manager.GetGlobalPool(), nullptr);
    manager.Start();
    EXPECT_TRUE(manager.IsStarted());
    EXPECT_TRUE(JobSystem_IsStarted());
    EXPECT_EQ(manager.GetWorkerThreadCount(), 2);
    JobPool* pool = manager.GetGlobalPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetSlotCount(), 64);
    EXPECT_EQ(pool->GetBlockSize(), int32_t(Job_ParameterAreaSize) + 48);
    manager.Start(); // a second start changes nothing
    EXPECT_EQ(manager.GetGlobalPool(), pool);

    std::atomic<int32_t> counter{0};
    JobHandle handle;
    manager.KickJob(AddCounting(*pool, &counter, &handle));
    handle.Wait();
    EXPECT_EQ(counter.load(), 1);

    manager.Restart();
    EXPECT_TRUE(manager.IsStarted());
    // The pool is fetched again because the pointer taken before Restart need not be the pool in
    // use now. The handle can be used again as it is, since Wait left it empty.
    manager.KickJob(AddCounting(*manager.GetGlobalPool(), &counter, &handle));
    handle.Wait();
    EXPECT_EQ(counter.load(), 2);

    // Stop drops the global pool, while removing the instance itself takes the separate
    // DestroyInstance call.
    manager.Stop();
    EXPECT_FALSE(manager.IsStarted());
    EXPECT_FALSE(JobSystem_IsStarted());
    EXPECT_EQ(manager.GetGlobalPool(), nullptr);
    jobManager::DestroyInstance();
    EXPECT_EQ(jobManager::GetInstance(), nullptr);
}

// The scheduler and the workers' scratch grow with the worker count: started with a small
// budgeted pool current, the system takes none of it for them and the pool never overflows.
class JobManagerPools : public memPoolTest
{
};

TEST_F(JobManagerPools, TheWorkersScratchComesFromTheRootPoolNotTheCallers)
{
    constexpr int32_t kScratch = 131072;
    // The sizes make a mistake visible: 4 workers with 131072 bytes of scratch each need 524288
    // bytes, twice this budget of 262144. Scratch taken from the caller's pool would therefore
    // overflow it, and even one worker's share would break the commit check below.
    const int32_t budget = MakeSpacePool("caller's budget", 262144);
    const size_t before = mem_GetTotalCommit(budget);
    jobManagerSettings settings;
    settings.poolJobCount = 16;
    settings.workerThreadCount = 4;
    settings.scratchSize = kScratch;
    // The budget has to be current across both CreateInstance and Start, so that allocations made
    // in either step would be charged to it if they followed the caller's pool.
    mem_PushPool(budget);
    jobManager& manager = *jobManager::CreateInstance(settings);
    manager.Start();
    mem_PopPool();
    EXPECT_FALSE(mem_HasPoolOverflowed(budget));
    // The manager and its fixed global job pool may live there; no scratch does.
    EXPECT_LT(mem_GetTotalCommit(budget) - before, size_t(kScratch));

    std::atomic<int32_t> counter{0};
    JobHandle handle;
    manager.KickJob(AddCounting(*manager.GetGlobalPool(), &counter, &handle));
    handle.Wait();
    EXPECT_EQ(counter.load(), 1);
    jobManager::DestroyInstance();
    // Whatever the manager did place in the caller's pool must be given back by DestroyInstance,
    // which is called here without a Stop before it.
    EXPECT_EQ(mem_GetTotalCommit(budget), before);
}

TEST(JobManager, StopRunsEveryQueuedJobFirst)
{
    std::atomic<int32_t> counter{0};
    // This manager is a plain local object, not one made by CreateInstance.
    jobManager manager(jobManagerSettings{});
    manager.Start();
    JobHandle handle;
    for (int i = 0; i < 500; ++i)
        manager.KickJob(AddCounting(*manager.GetGlobalPool(), &counter, &handle));
    // A kicked batch runs to its end too.
    JobBatch batch("StopBatch", 300, 0, 128, 1);
    for (int i = 0; i < 300; ++i)
        batch.AddJob(&jobTest_CountJob)->SetPointer(0, &counter);
    batch.AddJobList(1);
    batch.AddJob(&jobTest_CountJob)->SetPointer(0, &counter);
    batch.Kick();
    // Nothing waits on the handle or the batch before this call, so Stop alone has to drain them.
    // The count is 500 pool jobs, 300 jobs in the batch's first list and 1 in the list added after
    // it: 801.
    manager.Stop();
    EXPECT_EQ(counter.load(), 801);
    EXPECT_TRUE(batch.IsComplete());
    // The batch is already complete here, so this wait must return although the workers are
    // stopped.
    batch.WaitForAllJobsToFinish(true);
}

TEST(JobManager, ImmediatePriorityThreadCountIsLimited)
{
    // A single worker leaves none to devote to immediate jobs, so the request for 1 is cut to 0
    // and logged. With two workers, as in the next test, a request for 1 is granted.
    jobTestSystem system(1);
    twLogCapture capture;
    system.Manager()->SetImmediatePriorityThreadCount(1);
    EXPECT_NE(capture.Text().find("Asked for 1 threads devoted to immediate-priority jobs but maximum allowed for "
                                  "this platform is 0 - using value of 0"),
              std::string::npos);
    EXPECT_EQ(JobSystem_GetImmediatePriorityThreadCount(), 0);
}

TEST(JobManager, ImmediateOnlyWorkersLeavePriorityOneToOthers)
{
    jobTestSystem system(2);
    system.Manager()->SetImmediatePriorityThreadCount(1);
    EXPECT_EQ(JobSystem_GetImmediatePriorityThreadCount(), 1);
    EXPECT_TRUE(JobSystem_IsImmediateOnlyWorker(0));
    EXPECT_FALSE(JobSystem_IsImmediateOnlyWorker(1));

    // Priority-1 jobs still run (on worker 1, thread number 3).
    JobPool pool("Low", 16, 0, 0, 1);
    // The pool has 16 slots for 40 jobs, so the kick loop itself depends on worker 1 finishing
    // jobs. If no worker took priority 1, the loop would block once the slots ran out, before
    // reaching the wait.
    std::atomic<int32_t> counter{0};
    JobHandle handle;
    for (int i = 0; i < 40; ++i)
        pool.KickJob(AddCounting(pool, &counter, &handle));
    handle.Wait();
    EXPECT_EQ(counter.load(), 40);
    system.Manager()->SetImmediatePriorityThreadCount(0);
}

TEST(JobPool, HandlesJoinAndWait)
{
    jobTestSystem system(1);
    JobPool pool("Test", 16, 1024, 48, 0);
    jobTestGate first;
    jobTestGate second;
    JobHandle handle;
    EXPECT_TRUE(handle.IsComplete());
    handle.Wait(); // an empty handle returns at once

    // The handle returned by KickJob and the one filled in through the pointer name the same
    // tracker and generation, so either can be used to wait.
    JobHandle returned = pool.KickJob(AddGated(pool, &first, &handle));
    EXPECT_EQ(returned.tracker, handle.tracker);
    EXPECT_EQ(returned.generation, handle.generation);
    // A pending handle collects the next job too.
    JobHandle joined = handle;
    pool.KickJob(AddGated(pool, &second, &joined));
    EXPECT_EQ(joined.tracker, handle.tracker);
    EXPECT_FALSE(handle.IsComplete());
    // Opening one gate completes one of the two jobs on the shared tracker. The sleep gives that
    // job time to arrive, so the check after it shows that a single arrival is not enough.
    first.Open();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(handle.IsComplete());
    second.Open();
    handle.Wait();
    // Wait empties only the handle it is called on. The copy in joined keeps its tracker pointer
    // and reports completion through it.
    EXPECT_EQ(handle.tracker, nullptr);
    EXPECT_TRUE(joined.IsComplete());

    // A complete handle passed in is replaced by a fresh tracker.
    JobHandle fresh = joined;
    std::atomic<int32_t> counter{0};
    pool.KickJob(AddCounting(pool, &counter, &fresh));
    // Either difference is enough: the pool may hand out another slot's tracker, or the same
    // tracker again under a new generation.
    EXPECT_TRUE(fresh.tracker != joined.tracker || fresh.generation != joined.generation);
    fresh.Wait();
    EXPECT_EQ(counter.load(), 1);
}

// The tracker's event, on which a waiting thread sleeps, is set by the arrival that completes
// the handle's jobs and by no earlier one.
TEST(JobPool, TheLastJobOfAHandleSetsItsTrackersEvent)
{
    // Two workers are needed: after the first gate opens, one can run the counting job while the
    // second gated job still holds the other.
    jobTestSystem system(2);
    JobPool pool("Test", 16, 1024, 48, 0);
    jobTestGate first;
    jobTestGate second;
    std::atomic<int32_t> counter{0};
    JobHandle handle;
    pool.KickJob(AddGated(pool, &first, &handle));
    pool.KickJob(AddGated(pool, &second, &handle));
    pool.KickJob(AddCounting(pool, &counter, &handle));
    // The tracker pointer is taken now because the final Wait sets the handle's tracker to null.
    JobTracker* tracker = handle.tracker;
    ASSERT_NE(tracker, nullptr);
    first.Open();
    // Waiting for the count alone would not do, since a job's arrival at the tracker is separate
    // from its work. Two arrivals means that the first gated job and the counting job are both in.
    ASSERT_TRUE(jobTest_WaitFor([&] { return counter.load() == 1 && tracker->barrier.arrivals.load() == 2; }, 10000));
    EXPECT_FALSE(tracker->done.TryWait()) << "two of three jobs have arrived";
    EXPECT_FALSE(handle.WaitFor(5));
    second.Open();
    ASSERT_TRUE(jobTest_WaitFor([&] { return handle.IsComplete(); }, 10000));
    EXPECT_TRUE(tracker->done.TryWait());
    // The handle still has to report completion after TryWait has been called on the event, so a
    // finished handle must not depend on a signal being left there.
    EXPECT_TRUE(handle.WaitFor(0));
    handle.Wait();
    EXPECT_EQ(handle.tracker, nullptr);
}

TEST(JobPool, AReusedSlotCountsAsCompleteForOldHandles)
{
    jobTestSystem system(1);
    // With two slots the jobs take slots 0, 1, 0, 1 in turn, so the fourth job gets the second
    // job's tracker back.
    JobPool pool("Small", 2, 0, 0, 0);
    std::atomic<int32_t> counter{0};
    JobHandle old;
    pool.KickJob(AddCounting(pool, &counter, &old));
    old.Wait();
    old = JobHandle{};
    pool.KickJob(AddCounting(pool, &counter, &old)); // slot 1
    JobHandle slot1 = old;
    // The wait goes through a copy because it clears the handle it is called on. The original must
    // keep its tracker and generation to become the stale handle.
    slot1.Wait();
    JobHandle stale = old;
    // Slot 1 again: its tracker starts afresh with a new generation.
    JobHandle dummy;
    pool.KickJob(AddCounting(pool, &counter, &dummy)); // slot 0
    dummy.Wait();
    jobTestGate gate;
    JobHandle pending;
    pool.KickJob(AddGated(pool, &gate, &pending)); // slot 1
    // The tracker address is the same for both handles, and only the generation tells them apart.
    // Without that comparison the old handle would appear to be waiting for the gated job.
    EXPECT_EQ(pending.tracker, stale.tracker);
    EXPECT_NE(pending.generation, stale.generation);
    EXPECT_TRUE(stale.IsComplete());
    EXPECT_FALSE(pending.IsComplete());
    gate.Open();
    pending.Wait();
}

TEST(JobPool, WritePositionAdvancesByTheUsedBlock)
{
    jobTestSystem system(1);
    // 4 slots, no extra bytes, 48 bytes of temporary data: a ring of 4 areas
    // whose last whole block (area + 48) starts at 3 areas - 48.
    constexpr int64_t A = Job_ParameterAreaSize;
    JobPool pool("Ring", 4, 0, 48, 0);
    const uint8_t* base = pool.GetRingBase();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 16, 0u);
    std::atomic<int32_t> counter{0};
    // One handle can serve all the jobs here. If earlier jobs are still pending it collects the
    // next one, and if they are done it gets a fresh tracker, so a final Wait covers every job in
    // both cases.
    JobHandle handle;

    Job* job = AddCounting(pool, &counter, &handle);
    EXPECT_EQ(job->parameterArea, base);
    EXPECT_EQ(job->blockEnd - job->parameterArea, A + 48);
    pool.KickJob(job);
    // The block was handed out with A + 48 bytes, but the job reserved no temporary data, so the
    // position moves by A alone and the unused 48 bytes go to the next block.
    EXPECT_EQ(pool.GetWritePosition() - base, A);

    job = AddCounting(pool, &counter, &handle);
    EXPECT_EQ(job->parameterArea - base, A);
    EXPECT_NE(job->ReserveTemporaryData(48), nullptr);
    EXPECT_EQ(job->ReserveTemporaryData(1), nullptr); // the block is used up
    pool.KickJob(job);
    // This job started at A and used its full 48 bytes: A + (A + 48) = 2A + 48. The refused
    // request for one more byte adds nothing.
    EXPECT_EQ(pool.GetWritePosition() - base, 2 * A + 48);

    job = AddCounting(pool, &counter, &handle);
    EXPECT_NE(job->ReserveTemporaryData(40), nullptr); // rounded up to 48
    pool.KickJob(job);
    // 2A + 48 + (A + 48) lies beyond the limit (3A - 48): the next block starts at the base.
    EXPECT_EQ(pool.GetWritePosition(), base);
    handle.Wait();
    job = AddCounting(pool, &counter, &handle);
    EXPECT_EQ(job->parameterArea, base);
    pool.KickJob(job);
    handle.Wait();
    EXPECT_EQ(counter.load(), 4);
}

// A pool whose slots are all in use makes the next submitter wait until the
// oldest job completes.
TEST(JobPool, AFullPoolMakesTheNextSubmitterWait)
{
    jobTestSystem system(1);
    // Room in the ring for more than four blocks: only the slots run out.
    JobPool pool("Full", 4, 1024, 0, 0);
    jobTestGate gate;
    std::atomic<int32_t> counter{0};
    JobHandle handle;
    // The gated job takes slot 0 and the three counting jobs take the rest. The fifth job comes
    // round to slot 0 and cannot have it until the gate opens.
    pool.KickJob(AddGated(pool, &gate, nullptr));
    for (int i = 0; i < 3; ++i)
        pool.KickJob(AddCounting(pool, &counter, &handle));

    std::atomic<bool> added{false};
    // The fifth job is submitted from its own thread because AddJob blocks on the full pool, and
    // this thread has to stay free to open the gate.
    std::thread submitter(
        [&]
        {
            JobHandle h;
            pool.KickJob(AddCounting(pool, &counter, &h));
            added.store(true);
            h.Wait();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(added.load());
    EXPECT_FALSE(pool.IsSlotFree(0));
    gate.Open();
    submitter.join();
    EXPECT_TRUE(added.load());
    // The three jobs kicked by this thread and the one from the submitter make 4. The gated job
    // does not touch the counter.
    EXPECT_EQ(counter.load(), 4);
}

// A pool of one slot whose job is done takes the next job at once.
TEST(JobPool, OneSlotPoolReusesItsBlock)
{
    jobTestSystem system(2);
    JobPool pool("One", 1, 0, 0, 0);
    std::atomic<int32_t> counter{0};
    for (int i = 0; i < 200; ++i)
    {
        JobHandle handle;
        pool.KickJob(AddCounting(pool, &counter, &handle));
        // Waiting on only every third handle mixes two cases: the slot is already free, or AddJob
        // itself must wait for the running job before using the slot again.
        if (i % 3 == 0)
            handle.Wait();
    }
    JobHandle last;
    pool.KickJob(AddCounting(pool, &counter, &last));
    // Waiting for the last job is enough to read the total of 200 + 1. It could only get the
    // single slot after the job before it was done, and the same holds back to the first.
    last.Wait();
    EXPECT_EQ(counter.load(), 201);
}

TEST(JobPool, GlobalPoolRunsManyJobsWithTemporaryData)
{
    for (int workers : {1, 2})
    {
        jobTestSystem system(workers);
        std::atomic<int32_t> counter{0};
        JobHandle handle;
        for (int i = 0; i < 5000; ++i)
        {
            Job* job = system.Manager()->AddJob(&jobTest_CountJob, &handle);
            job->SetPointer(0, &counter);
            // Reservations run from 0 to 48 bytes, for example 48 at i = 48 and 0 again at i = 98,
            // and odd jobs make none. The blocks therefore differ in size, and the write position
            // does not repeat one fixed step.
            if (i % 2 == 0)
                job->ReserveTemporaryData(static_cast<uint32_t>(i % 49));
            system.Manager()->KickJob(job);
        }
        handle.Wait();
        EXPECT_EQ(counter.load(), 5000);
    }
}

// ---------------------------------------------------------------------------
TEST(JobEvent, SetReleasesOneWait)
{
    JobEvent event;
    EXPECT_FALSE(event.IsSet());
    // TimedWait returns true when the time runs out, the opposite sense to WaitFor on
    // jobAutoResetEvent, which returns true when it got the signal.
    EXPECT_TRUE(event.TimedWait(1));
    event.Set();
    event.Set(); // collapses into one signal
    EXPECT_TRUE(event.IsSet());
    // IsSet is not a plain query: the call before it took the signal, so the second one finds the
    // event clear although nothing else waited.
    EXPECT_FALSE(event.IsSet());

    std::atomic<int32_t> woken{0};
    std::thread waiter(
        [&]
        {
            event.Wait();
            woken.store(1);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(woken.load(), 0);
    JobEvent_Set(&event);
    waiter.join();
    EXPECT_EQ(woken.load(), 1);

    std::thread forever([&] { event.WaitForever(); });
    event.Set();
    forever.join();
    EXPECT_TRUE(event.TimedWait(0)); // the waiter consumed the signal
}

TEST(JobEvent, ManyProducersAndConsumers)
{
    // Every Set is matched by a wait when a waiter is always there to take it.
    JobEvent ping;
    JobEvent pong;
    std::thread partner(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                ping.WaitForever();
                pong.Set();
            }
        });
    // Each side sets its event only after taking the other's signal, so at most one Set is
    // outstanding and none can collapse into another. A single lost signal would leave both
    // threads waiting for ever.
    for (int i = 0; i < 2000; ++i)
    {
        ping.Set();
        pong.WaitForever();
    }
    partner.join();
}

// The waiter frees the event as soon as it has consumed the signal: a Set or SetAndWake that
// touched the event after publishing the signal would write into the freed event.
TEST(JobEvent, TheWaiterMayFreeTheEventOnceSignalled)
{
    struct Wait
    {
        const char* name;
        void (*wait)(jobAutoResetEvent*);
    };
    // WaitOnce and TryWait may return without the signal, so they are repeated until they report
    // it. The others either block until it comes or must succeed within their time limit.
    const Wait waits[] = {
        {"WaitForever", [](jobAutoResetEvent* e) { e->WaitForever(); }},
        {"WaitFor, spinning", [](jobAutoResetEvent* e) { EXPECT_TRUE(e->WaitFor(20000, true)); }},
        {"WaitFor, sleeping at once", [](jobAutoResetEvent* e) { EXPECT_TRUE(e->WaitFor(20000, false)); }},
        {"WaitOnce", [](jobAutoResetEvent* e) {
             while (!e->WaitOnce(20000))
             {
             }
         }},
        {"TryWait", [](jobAutoResetEvent* e) {
             while (!e->TryWait())
                 std::this_thread::yield();
         }},
    };
    struct Signal
    {
        const char* name;
        void (*set)(jobAutoResetEvent*);
    };
    const Signal signals[] = {
        {"Set", [](jobAutoResetEvent* e) { e->Set(); }},
        {"SetAndWake(1)", [](jobAutoResetEvent* e) { e->SetAndWake(1); }},
        {"SetAndWake(4)", [](jobAutoResetEvent* e) { e->SetAndWake(4); }},
    };
    // Five ways to wait against three ways to signal give 15 pairs, since each wait has its own
    // path from seeing the signal to returning, and each must leave the event free to delete.
    for (const Wait& wait : waits)
        for (const Signal& signal : signals)
        {
            SCOPED_TRACE(std::string(wait.name) + " after " + signal.name);
            twRunReleaseRounds(1500, 0.25, [&](int32_t round) {
                jobAutoResetEvent* event = new jobAutoResetEvent;
                std::thread setter([event, round, set = signal.set] {
                    twReleaseDelay(round);
                    set(event);
                });
                // The event is deleted before the setter is joined, and that order is the point of
                // the test. Joining first would let the signalling call finish and hide a late
                // access. No value is compared, so such an access shows only as a crash, a hang or
                // a memory checker's report.
                wait.wait(event);
                delete event;
                setter.join();
                return true;
            });
        }
}

// The owner frees what its jobs wrote as soon as their handle is complete: a worker that touched
// a job's data after its arrival at the tracker would write into freed memory.
TEST(JobHandle, TheOwnerMayFreeTheJobsDataOnceTheHandleIsComplete)
{
    for (const int32_t workers : {2, 3})
    {
        SCOPED_TRACE(workers);
        jobTestSystem system(workers);
        JobPool& pool = *system.Manager()->GetGlobalPool();
        twRunReleaseRounds(20000, 1.0, [&](int32_t round) {
            // The job count cycles through 1, 2, 3, 4. Even rounds, with 1 or 3 jobs, use Wait,
            // and odd rounds, with 2 or 4, only poll IsComplete, because either one must be enough
            // to allow the delete.
            const int32_t jobs = 1 + round % 4;
            std::atomic<int32_t>* counter = new std::atomic<int32_t>(0);
            JobHandle handle;
            for (int32_t j = 0; j < jobs; ++j)
                pool.KickJob(AddCounting(pool, counter, &handle));
            if (round % 2 == 0)
                handle.Wait();
            else
                while (!handle.IsComplete())
                    std::this_thread::yield();
            // The value is copied out first because the counter is gone by the time it is
            // compared.
            const int32_t counted = counter->load();
            delete counter;
            EXPECT_EQ(counted, jobs);
            return counted == jobs;
        });
    }
}

TEST(JobBusyWait, WarnsAfterTheTimeLimit)
{
    jobTimeLimits limits = JobSystem_GetTimeLimits();
    // Only this field changes, and the rest keep the limits in force. The loops below run for 40
    // ms, well past the 10 ms limit, and keep calling Step because the warning comes from there.
    limits.busyWaitWarnSeconds = 0.01f;
    jobScopedTimeLimits scoped(limits);
    twLogCapture capture;
    JobBusyWait wait("TestWait");
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
    while (std::chrono::steady_clock::now() < end)
        wait.Step(nullptr);
    // The message shows one decimal, so a time near 0.01 s reads as 0.0s. A null tracker leaves
    // out the part that names the job.
    EXPECT_NE(capture.Text().find("TestWait, busy waited too long (0.0s)"), std::string::npos);

    JobTracker tracker;
    tracker.blockStart = nullptr;
    tracker.name.store("TrackedJob");
    tracker.generation.store(0);
    // The tracker is filled in by hand, without a pool or worker. The total in the message is one
    // more than the value given to Reset, so 2 with one arrival reads as "1 of 3".
    tracker.barrier.Reset(2);
    tracker.barrier.arrivals.store(1);
    JobBusyWait tracked("TrackedWait");
    const auto end2 = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
    while (std::chrono::steady_clock::now() < end2)
        tracked.Step(&tracker);
    EXPECT_NE(capture.Text().find("TrackedWait, (waiting on'TrackedJob', 1 of 3 complete), busy waited too long"),
              std::string::npos);
}

TEST(JobSystem, TimeLimitsScaleFromTheDefaults)
{
    const jobTimeLimits one = JobSystem_DefaultTimeLimits(1.0f);
    EXPECT_EQ(one.eventWaitMilliseconds, 5000u);
    EXPECT_EQ(one.schedulerWaitMilliseconds, 60000u);
    EXPECT_FLOAT_EQ(one.busyWaitWarnSeconds, 5.0f);
    EXPECT_FLOAT_EQ(one.chainWarnSeconds, 20.0f);
    const jobTimeLimits ten = JobSystem_DefaultTimeLimits(10.0f);
    EXPECT_EQ(ten.eventWaitMilliseconds, 50000u);
    EXPECT_FLOAT_EQ(ten.chainWarnSeconds, 200.0f);
}

// A chain that runs past the warning limit is reported, quoting the limit.
TEST(JobSystem, SlowChainIsReported)
{
    jobTimeLimits limits = JobSystem_GetTimeLimits();
    limits.chainWarnSeconds = 0.02f;
    // The chain must leave the queue within this short wait, since staying queued through all of
    // it would be fatal. Here no other chain is in its way, and only its gated job keeps it from
    // finishing.
    limits.schedulerWaitMilliseconds = 5;
    jobScopedTimeLimits scoped(limits);
    twLogCapture capture;
    jobTestSystem system(1);
    jobTestGate gate;
    JobBatch batch("SlowBatch", 1, 0, 128, 1);
    batch.AddJob(&jobTest_GateJob)->SetPointer(0, &gate);
    batch.Kick();
    EXPECT_TRUE(jobTest_WaitFor(
        [&]
        {
            return capture.Text().find("JobChain 'SlowBatch' took too long (0.02s) for 0 of "
                                       "1 jobs to finish (up to job chain command 1 of 128)") != std::string::npos;
        }));
    // The gate stays shut until the report has been seen. Opened earlier, it could let the chain
    // finish inside its limit, and nothing would be logged.
    gate.Open();
    batch.WaitForAllJobsToFinish(true);
}

TEST(JobQueue, PriorityZeroIsTakenFirst)
{
    // The arguments are the room in each ring: 2 entries for priority 0 and 3 for priority 1. Only
    // the addresses of the jobs matter here, as none of them is run.
    JobPriorityQueue queue(2, 3);
    Job jobs[5]{};
    EXPECT_TRUE(queue.Push(&jobs[0], 1));
    EXPECT_TRUE(queue.Push(&jobs[1], 1));
    EXPECT_TRUE(queue.Push(&jobs[2], 0));
    EXPECT_TRUE(queue.Push(&jobs[3], 0));
    EXPECT_FALSE(queue.Push(&jobs[4], 0)); // ring 0 is full
    // Ring 0 is emptied before ring 1 although its jobs were pushed later, and within a ring the
    // order is first in, first out: jobs 2, 3, then 0, 1.
    EXPECT_EQ(queue.Pop(false, true), &jobs[2]);
    EXPECT_EQ(queue.Pop(true, true), &jobs[3]);
    EXPECT_EQ(queue.Pop(true, true), nullptr); // immediate-only leaves ring 1 alone
    EXPECT_EQ(queue.Pop(false, true), &jobs[0]);
    EXPECT_EQ(queue.Pop(false, true), &jobs[1]);
    EXPECT_EQ(queue.Pop(false, true), nullptr);

    // A ring of size 0 refuses its priority altogether, so CanPush and Push both fail even though
    // the queue is empty.
    JobPriorityQueue immediateOnly(4, 0);
    EXPECT_FALSE(immediateOnly.CanPush(1));
    EXPECT_FALSE(immediateOnly.Push(&jobs[0], 1));
}

// ---------------------------------------------------------------------------
using JobManagerDeathTest = ::testing::Test;

TEST_F(JobManagerDeathTest, TooMuchTemporaryDataIsFatal)
{
    jobManagerSettings settings;
    // One byte over the limit of 16240. The constructor accepts the value, and the check is made
    // in Start, so only that call is expected to die.
    settings.maxTemporaryDataPerJob = 16241;
    jobManager manager(settings);
    EXPECT_DEATH(manager.Start(), "Max temporary data for a job cannot exceed 16240 bytes");
}

TEST_F(JobManagerDeathTest, NestedAddJobIsFatal)
{
    // EXPECT_DEATH treats the text as a regular expression, hence the escaped parentheses.
    const char* message =
        "Cannot nest calls to JobPool::AddJob\\(\\) and JobPool::KickJob\\(\\) - must call them together in succession";
    // The system is created inside the statement so that its threads belong to the child process
    // that runs it. The first case adds a second job while the first is not yet kicked.
    EXPECT_DEATH(
        {
            jobTestSystem system(1);
            std::atomic<int32_t> counter{0};
            Job* first = system.Manager()->AddJob(&jobTest_CountJob, nullptr);
            first->SetPointer(0, &counter);
            system.Manager()->AddJob(&jobTest_CountJob, nullptr);
        },
        message);
    // The same check catches the reverse mistake: a second KickJob with no AddJob in between.
    EXPECT_DEATH(
        {
            jobTestSystem system(1);
            std::atomic<int32_t> counter{0};
            Job* first = system.Manager()->AddJob(&jobTest_CountJob, nullptr);
            first->SetPointer(0, &counter);
            system.Manager()->KickJob(first);
            system.Manager()->KickJob(first);
        },
        message);
}

TEST_F(JobManagerDeathTest, JobEventWaitTimesOutFatally)
{
    jobTimeLimits limits = JobSystem_GetTimeLimits();
    limits.eventWaitMilliseconds = 30;
    jobScopedTimeLimits scoped(limits);
    JobEvent event;
    // The message goes on with the event's address, which differs between runs, so the pattern
    // stops at its prefix.
    EXPECT_DEATH(event.Wait(), "Waited too long for JobEvent 0x");
}

// A chain left queued through a whole scheduler wait (every slot held by a gated
// chain) is a stall and fatal; the slow chain above, queued only briefly, is not.
TEST_F(JobManagerDeathTest, ChainQueuedThroughTheSchedulerWaitIsFatal)
{
    // With one chain slot, the first batch holds it behind the closed gate and the second stays
    // queued past the 20 ms wait, which is why the message counts 1 chain. The 100 s warning limit
    // keeps the slow-chain report out of the way. The fatal check does not come from this thread,
    // so the sleep only gives it time to strike.
    EXPECT_DEATH(
        {
            jobTimeLimits limits = JobSystem_GetTimeLimits();
            limits.schedulerWaitMilliseconds = 20;
            limits.chainWarnSeconds = 100.0f;
            jobScopedTimeLimits scoped(limits);
            jobManagerSettings settings;
            settings.chainSlots = 1;
            jobTestSystem system(1, settings);
            jobTestGate gate;
            JobBatch first("HeldBatch", 1, 0, 128, 1);
            first.AddJob(&jobTest_GateJob)->SetPointer(0, &gate);
            first.Kick();
            JobBatch second("QueuedBatch", 1, 0, 128, 1);
            second.AddJob(&jobTest_GateJob)->SetPointer(0, &gate);
            second.Kick();
            std::this_thread::sleep_for(std::chrono::seconds(5));
        },
        "Scheduler timed out waiting, when queue contains 1 job chains to process");
}

// Without a worker count the system starts a worker per CPU of the process's mask (taskset), not
// one per processor of the machine.
TEST(JobManager, DefaultWorkersFollowTheCpuMask)
{
    cpu_set_t saved;
    CPU_ZERO(&saved);
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
    // The first two CPUs of the mask (one when it has one).
    cpu_set_t narrow;
    CPU_ZERO(&narrow);
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
        if (CPU_ISSET(cpu, &saved))
        {
            CPU_SET(cpu, &narrow);
            ++kept;
        }
    // The mask is set on the calling thread, and threads started from it inherit it. It must be in
    // place before the system below is created, since that is when the workers are counted.
    ASSERT_EQ(sched_setaffinity(0, sizeof(narrow), &narrow), 0);
    EXPECT_EQ(syProcessor_GetAvailableCount(), kept);
    {
        // A count of 0 asks for the default. The inner scope ends the system before the mask is
        // put back.
        jobTestSystem jobs(0);
        EXPECT_EQ(JobSystem_GetWorkerThreadCount(), kept);
    }
    // Without this, tests that run later in the same process would stay confined to one or two
    // CPUs.
    ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
    EXPECT_EQ(syProcessor_GetAvailableCount(), CPU_COUNT(&saved));
}
