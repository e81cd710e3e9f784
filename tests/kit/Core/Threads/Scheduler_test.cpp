// The kit scheduler: the order in which queued, timed and suspended jobs run, removal, the two
// dispatch modes, the long-delay warning, inline jobs, and queueing, removing and dispatching
// from several threads at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KitTestSupport.h"
#include "kit/Core/Core.h"
#include "kit/Core/InstanceTable.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/Threads/ObjectThreadRoot.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/Diagnostics/WaterMark.h"

namespace
{
using Ostrel::Job;
using Ostrel::JobState;
using Ostrel::Scheduler;

std::atomic<int> g_liveJobs{0};

// A job that appends its id to a log when it runs, and may do more.
class LogJob : public Job
{
public:
    LogJob(std::vector<int>* log, int id, std::function<void(LogJob&)> body = nullptr)
        : m_log(log), m_id(id), m_body(std::move(body))
    {
        ++g_liveJobs;
    }
    ~LogJob() override { --g_liveJobs; }
    void Execute() override
    {
        m_log->push_back(m_id);
        if (m_body)
            m_body(*this);
    }

private:
    std::vector<int>* m_log;
    int m_id;
    std::function<void(LogJob&)> m_body;
};

class KitScheduler : public kitTest::KitClockFixture
{
public:
    void SetUp() override
    {
        KitClockFixture::SetUp();
        g_liveJobs = 0;
        scheduler = std::make_unique<Scheduler>();
    }
    void TearDown() override
    {
        scheduler.reset();
        KitClockFixture::TearDown();
    }
    LogJob* Make(int id, std::function<void(LogJob&)> body = nullptr) { return new LogJob(&log, id, std::move(body)); }
    LogJob* Timed(int id, uint32_t delay)
    {
        LogJob* job = Make(id);
        job->SetWaiting(delay);
        return job;
    }
    void RunAll() { scheduler->Dispatch(Scheduler::NoTimeout, 0); }
    kitTest::SteppedClock& Clock() { return clock; }

    std::unique_ptr<Scheduler> scheduler;
    std::vector<int> log;
};

struct OrderCase
{
    const char* name;
    std::function<void(KitScheduler&)> setup;
    std::vector<int> order;
};

class KitSchedulerOrder : public KitScheduler
{
};

TEST_F(KitSchedulerOrder, JobsRunInTheOrderTheirQueuesGive)
{
    const OrderCase cases[] = {
        {"front-queued jobs run before older ready ones",
         [](KitScheduler& t) {
             t.scheduler->Queue(t.Make(1));
             t.scheduler->Queue(t.Make(2));
             t.scheduler->Queue(t.Make(3), true);
         },
         {3, 1, 2}},
        {"a job promoted from the timed queue goes to the back",
         [](KitScheduler& t) {
             t.scheduler->Queue(t.Timed(1, 0));
             t.scheduler->Queue(t.Make(2), true);
         },
         {2, 1}},
        {"a job promoted from the suspended queue goes to the back",
         [](KitScheduler& t) {
             LogJob* parked = t.Make(1);
             parked->Suspend();
             t.scheduler->Queue(parked, true);
             t.scheduler->Queue(t.Make(2));
             parked->SetReady();  // as a completion handler does
         },
         {2, 1}},
        {"equal wake-up times run in queue order, earlier ones first",
         [](KitScheduler& t) {
             t.scheduler->Queue(t.Timed(1, 5));
             t.scheduler->Queue(t.Timed(2, 5));
             t.scheduler->Queue(t.Timed(3, 3));
             t.scheduler->Queue(t.Timed(4, 5));
             t.Clock().now += 5;
         },
         {3, 1, 2, 4}},
        {"a timed job completed before its time is released unrun",
         [](KitScheduler& t) {
             LogJob* early = t.Timed(1, 100);
             t.scheduler->Queue(early);
             t.scheduler->Queue(t.Make(2));
             early->CompleteNow();
         },
         {2}},
        {"a job that readies itself runs again after the others",
         [](KitScheduler& t) {
             int runs = 0;
             t.scheduler->Queue(t.Make(1, [runs](LogJob& job) mutable {
                 if (++runs == 1)
                     job.SetReady();
             }));
             t.scheduler->Queue(t.Make(2));
         },
         {1, 2, 1}},
    };
    for (const OrderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        c.setup(*this);
        RunAll();
        EXPECT_EQ(log, c.order);
        EXPECT_EQ(scheduler->GetTotalQueueSize(), 0u);
        EXPECT_EQ(g_liveJobs.load(), 0);  // every job was released
        EXPECT_EQ(scheduler->GetJobCounter()->GetCurrent(), 0u);
    }
}

TEST_F(KitScheduler, RemoveTakesAQueuedJobOutAndReleasesOnlyWhatItHeld)
{
    LogJob* ready = Make(1);
    LogJob* parked = Make(2);
    parked->Suspend();
    LogJob* timed = Timed(3, 50);
    LogJob* loose = Make(4);
    for (Job* job : {static_cast<Job*>(ready), static_cast<Job*>(parked), static_cast<Job*>(timed)})
    {
        job->AddRef();  // the test keeps one
        scheduler->Queue(job);
    }
    EXPECT_EQ(scheduler->GetTotalQueueSize(), 3u);

    // A job in no queue: false, and nothing is released.
    EXPECT_FALSE(scheduler->Remove(loose));
    EXPECT_EQ(loose->GetRefCount(), 1);

    for (Job* job : {static_cast<Job*>(ready), static_cast<Job*>(parked), static_cast<Job*>(timed)})
    {
        EXPECT_TRUE(scheduler->IsQueued(job));
        EXPECT_TRUE(scheduler->Remove(job));
        EXPECT_FALSE(scheduler->IsQueued(job));
        EXPECT_EQ(job->GetRefCount(), 1);  // the scheduler's reference is gone
        EXPECT_FALSE(scheduler->Remove(job));
    }
    clock.now += 100;
    RunAll();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(scheduler->GetJobCounter()->GetCurrent(), 0u);
    for (Job* job : {static_cast<Job*>(ready), static_cast<Job*>(parked), static_cast<Job*>(timed),
                     static_cast<Job*>(loose)})
        job->Release();
    EXPECT_EQ(g_liveJobs.load(), 0);
}

TEST_F(KitScheduler, AJobRemovedByTheJobBeforeItDoesNotRun)
{
    LogJob* second = Make(2);
    second->AddRef();
    scheduler->Queue(Make(1, [&](LogJob&) { EXPECT_TRUE(scheduler->Remove(second)); }));
    scheduler->Queue(second);
    RunAll();
    EXPECT_EQ(log, std::vector<int>({1}));
    EXPECT_EQ(second->GetRefCount(), 1);
    second->Release();

    // A job that removes itself while it runs is not queued again.
    LogJob* self = Make(3, [&](LogJob& job) {
        job.SetReady();
        EXPECT_TRUE(scheduler->Remove(&job));
    });
    self->AddRef();
    scheduler->Queue(self);
    RunAll();
    EXPECT_EQ(log, std::vector<int>({1, 3}));
    EXPECT_EQ(self->GetRefCount(), 1);
    EXPECT_EQ(scheduler->GetTotalQueueSize(), 0u);
    self->Release();
    EXPECT_EQ(g_liveJobs.load(), 0);
}

TEST_F(KitScheduler, QueueRefusesWhatItCannotStore)
{
    // A queued job queued again, a running or complete job: not stored, the reference handed back.
    LogJob* job = Make(1);
    job->AddRef();
    job->AddRef();
    EXPECT_TRUE(scheduler->Queue(job));
    EXPECT_FALSE(scheduler->Queue(job));
    EXPECT_EQ(job->GetRefCount(), 2);
    LogJob* done = Make(2);
    done->AddRef();
    done->CompleteNow();
    EXPECT_FALSE(scheduler->Queue(done));
    EXPECT_EQ(done->GetRefCount(), 1);
    done->Release();
    RunAll();
    EXPECT_EQ(log, std::vector<int>({1}));
    job->Release();
    EXPECT_EQ(g_liveJobs.load(), 0);
}

TEST_F(KitScheduler, DispatchWithoutDeadlineRunsWhatBecomesReadyAndReturns)
{
    // A job that queues another and a timed job that is not due: the first two run, the call
    // returns with the timed job still waiting.
    scheduler->Queue(Make(1, [&](LogJob&) { scheduler->Queue(Make(2)); }));
    scheduler->Queue(Timed(3, 1000));
    RunAll();
    EXPECT_EQ(log, std::vector<int>({1, 2}));
    EXPECT_EQ(scheduler->GetTotalQueueSize(), 1u);
    clock.now += 1000;
    RunAll();
    EXPECT_EQ(log, std::vector<int>({1, 2, 3}));
}

TEST_F(KitScheduler, DispatchUntilADeadlineReturnsOnceItPassesAndRunsWorkThatArrives)
{
    // No work: the call returns once 100 ms of kit time have passed.
    clock.step = 50;
    const uint64_t start = clock.now;
    scheduler->Dispatch(100, Scheduler::DispatchUntilDeadline);
    EXPECT_GE(clock.now - start, 100u);
    EXPECT_TRUE(log.empty());

    // A job queued from another thread while the dispatch waits wakes it; its body moves the
    // kit clock past the deadline.
    clock.step = 0;
    std::thread feeder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        scheduler->Queue(Make(7, [&](LogJob&) { clock.now += 200; }));
    });
    scheduler->Dispatch(100, Scheduler::DispatchUntilDeadline);
    feeder.join();
    EXPECT_EQ(log, std::vector<int>({7}));
}

TEST_F(KitScheduler, ALongGapBetweenDispatchesIsLoggedOnce)
{
    kitTest::LogCapture capture;
    Ostrel::EventLog::SetLevel(3);
    RunAll();
    clock.now += 1500;
    RunAll();
    RunAll();
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0],
              "(Warning) A long delay has been observed between two calls to Scheduler::Dispatch (1500 ms)");
    // A gap of exactly a second is not long.
    clock.now += 1000;
    RunAll();
    EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST_F(KitScheduler, PeriodicJobsRerunUntilStopped)
{
    class Counting : public Ostrel::PeriodicJob
    {
    public:
        explicit Counting(std::atomic<int>* runs) : m_runs(runs) { ++g_liveJobs; }
        ~Counting() override { --g_liveJobs; }
        void Execute() override { ++*m_runs; }

    private:
        std::atomic<int>* m_runs;
    };
    std::atomic<int> runs{0};
    Counting* periodic = new Counting(&runs);
    periodic->SetPeriod(1000);
    periodic->AddRef();
    scheduler->Queue(periodic);
    RunAll();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(periodic->GetState(), JobState::Waiting);
    clock.now += 999;
    RunAll();
    EXPECT_EQ(runs.load(), 1);
    for (int i = 2; i <= 4; ++i)
    {
        clock.now += 1000;
        RunAll();
        EXPECT_EQ(runs.load(), i);
    }
    periodic->Stop();
    clock.now += 1000;
    RunAll();
    EXPECT_EQ(runs.load(), 4);
    EXPECT_EQ(periodic->GetRefCount(), 1);  // dropped from the timed queue
    periodic->Release();

    // A period of 0 runs once and completes.
    Counting* once = new Counting(&runs);
    scheduler->Queue(once);
    RunAll();
    clock.now += 1000;
    RunAll();
    EXPECT_EQ(runs.load(), 5);
    EXPECT_EQ(g_liveJobs.load(), 0);
}

TEST_F(KitScheduler, InlineJobsRunAroundEveryDispatchAndStayInTheirQueue)
{
    kitTest::LogCapture capture;
    Ostrel::EventLog::SetLevel(4);
    int runs = 0;
    LogJob* inlineJob = Make(9, [&](LogJob& job) {
        // The second run suspends itself: it is completed, not queued anywhere else.
        if (++runs == 2)
            job.Suspend();
    });
    ASSERT_TRUE(scheduler->AddInlineJob(inlineJob));
    EXPECT_FALSE(scheduler->AddInlineJob(inlineJob));
    scheduler->Queue(Make(1));
    RunAll();
    EXPECT_EQ(log, std::vector<int>({9, 1, 9}));
    EXPECT_EQ(inlineJob->GetState(), JobState::Initial);
    EXPECT_EQ(scheduler->GetTotalQueueSize(), 0u);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "(Error) Scheduler: an inline job came back Suspended; it is completed");

    // Only the inline queue.
    scheduler->Queue(Make(2));
    scheduler->Dispatch(Scheduler::NoTimeout, Scheduler::DispatchInlineOnly);
    EXPECT_EQ(log, std::vector<int>({9, 1, 9, 9, 9}));
    inlineJob->AddRef();
    EXPECT_TRUE(scheduler->RemoveInlineJob(inlineJob));
    EXPECT_EQ(inlineJob->GetRefCount(), 1);  // the queue's reference is gone
    EXPECT_FALSE(scheduler->RemoveInlineJob(inlineJob));
    inlineJob->Release();
    RunAll();
    EXPECT_EQ(log, std::vector<int>({9, 1, 9, 9, 9, 2}));
    EXPECT_EQ(g_liveJobs.load(), 0);
}

TEST_F(KitScheduler, DestroyingTheSchedulerReleasesWhatItStillHolds)
{
    scheduler->Queue(Make(1));
    LogJob* parked = Make(2);
    parked->Suspend();
    scheduler->Queue(parked);
    scheduler->Queue(Timed(3, 10000));
    scheduler->AddInlineJob(Make(4));
    EXPECT_EQ(g_liveJobs.load(), 4);
    scheduler.reset();
    EXPECT_EQ(g_liveJobs.load(), 0);
    EXPECT_TRUE(log.empty());
}

// The worker thread of a core runs queued jobs by itself, under the core lock.
TEST(KitSchedulerWorker, TheCoresWorkerThreadRunsQueuedJobs)
{
    kitTest::KitCore kit(true);
    Scheduler* scheduler = kit.core->GetScheduler();
    EXPECT_EQ(scheduler->GetNbWorkerThreads(), 1u);
    EXPECT_TRUE(Scheduler::MustWaitPassively());
    std::atomic<bool> ran{false};
    std::string threadName;
    class NamedJob : public Job
    {
    public:
        NamedJob(std::atomic<bool>* ran, std::string* name) : m_ran(ran), m_name(name) {}
        void Execute() override
        {
            const char* name = Ostrel::ObjectThreadRoot::GetCurrentName();
            *m_name = name != nullptr ? name : "";
            m_ran->store(true);
        }

    private:
        std::atomic<bool>* m_ran;
        std::string* m_name;
    };
    Job* job = new NamedJob(&ran, &threadName);
    job->AddRef();
    scheduler->Queue(job);
    EXPECT_TRUE(job->WaitForCompletion(Scheduler::NoTimeout));
    EXPECT_TRUE(ran.load());
    {
        Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
        EXPECT_EQ(threadName, "WorkerThread ID 1");
    }
    job->Release();
}

// Four threads queue, remove and dispatch at once while the core's worker dispatches too; jobs
// that ask for it run under the InstanceLock, and the threads acquire and release the core. Every
// job either runs once or is removed, and every job is released.
TEST(KitSchedulerThreads, QueueRemoveAndDispatchFromFourThreads)
{
    kitTest::KitCore kit(true);
    Scheduler* scheduler = kit.core->GetScheduler();
    // The core's own periodic jobs (the expiry check of outstanding calls) stay queued.
    const uint32_t standing = scheduler->GetTotalQueueSize();
    std::atomic<int> live{0};
    class CountedJob : public Job
    {
    public:
        explicit CountedJob(std::atomic<int>* live) : m_live(live) { ++*m_live; }
        ~CountedJob() override { --*m_live; }
        void Execute() override { runs.fetch_add(1); }
        std::atomic<int> runs{0};
        bool removed = false;

    private:
        std::atomic<int>* m_live;
    };
    constexpr int kThreads = 4;
    constexpr int kJobs = 300;
    std::vector<std::vector<CountedJob*>> jobs(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kJobs; ++i)
            {
                CountedJob* job = new CountedJob(&live);
                if (i % 5 == 0)
                    job->RequireInstanceLock();
                if (i % 7 == 0)
                    job->SetWaiting(0);
                job->AddRef();
                scheduler->Queue(job, i % 2 == 0);
                jobs[t].push_back(job);
                if (i % 3 == 0)
                    job->removed = scheduler->Remove(job);
                if (i % 4 == 0)
                    scheduler->Dispatch(0, 0);
                if (i % 25 == 0)
                {
                    Ostrel::Core::AcquireInstance();
                    Ostrel::Core::ReleaseInstance();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The worker runs what is left.
    for (int tries = 0; tries < 3000 && scheduler->GetTotalQueueSize() > standing; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(scheduler->GetTotalQueueSize(), standing);
    for (auto& list : jobs)
    {
        for (CountedJob* job : list)
        {
            EXPECT_TRUE(job->removed || job->WaitForCompletion(Scheduler::NoTimeout));
            EXPECT_EQ(job->runs.load() + (job->removed ? 1 : 0), 1);
            job->Release();
        }
    }
    EXPECT_EQ(live.load(), 0);
}
}  // namespace
