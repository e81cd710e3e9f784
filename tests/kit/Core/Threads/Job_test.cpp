// Kit jobs: states, completion, method-call jobs, step sequences resumed by call completion,
// waits for completion, and the event handler.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KitTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Threads/EventHandler.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/Diagnostics/StackTracer.h"
#include "kit/Core/SystemComponent.h"

namespace
{
using Ostrel::CallContext;
using Ostrel::Job;
using Ostrel::JobState;
using Ostrel::Scheduler;
using Ostrel::SystemComponent;

TEST(KitJob, StateNames)
{
    // Numbers 6 and 7 lie past the last state, so the table also pins the fallback: a value
    // without a state gives "Unknown" instead of an empty or null name.
    const struct
    {
        uint32_t state;
        const char* name;
    } cases[] = {{0, "Initial"}, {1, "Waiting"}, {2, "Suspended"}, {3, "Ready"},
                 {4, "Running"}, {5, "Complete"}, {6, "Unknown"}, {7, "Unknown"}};
    for (const auto& c : cases)
        EXPECT_STREQ(Job::GetStateName(c.state), c.name) << c.state;
}

// Declared ahead of its body because the method-call test below needs it before the point where it
// is defined.
bool TracerHolds(const std::string& text);

class PlainJob : public Job
{
public:
    // The flag is optional. When one is given, the destructor writes through the pointer, so the
    // flag must outlive the job.
    explicit PlainJob(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~PlainJob() override
    {
        if (m_destroyed != nullptr)
            *m_destroyed = true;
    }
    void Execute() override { ++runs; }
    int runs = 0;

private:
    bool* m_destroyed;
};

TEST(KitJob, ABodyThatLeavesItsJobRunningCompletesItOnce)
{
    Scheduler scheduler;
    bool destroyed = false;
    int completions = 0;
    uintptr_t seenContext = 0;
    // The completion callback is a lambda without captures, so it can't reach the test's locals
    // and goes through these statics instead. They are assigned below rather than initialised
    // here, because a static's initialiser runs once and would leave them pointing at dead locals
    // if the test ran again in the same process.
    static int* s_completions;
    static uintptr_t* s_seen;
    s_completions = &completions;
    s_seen = &seenContext;
    // The test takes no reference of its own, so the job is gone once Dispatch has completed it.
    // From then on its end can be checked through the flag and the counters, not through the
    // pointer.
    PlainJob* job = new PlainJob(&destroyed);
    job->SetCompletionCallback(
        [](Job* done, uintptr_t* context) {
            EXPECT_EQ(done->GetState(), JobState::Complete);
            ++*s_completions;
            *s_seen = *context;
        },
        0x1234);
    scheduler.Queue(job);
    scheduler.Dispatch(Scheduler::NoTimeout, 0);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(seenContext, 0x1234u);
    EXPECT_TRUE(destroyed);  // the scheduler released it

    // Completing a complete job again runs no second completion; a callback object is invoked
    // and deleted.
    class Counting : public Ostrel::CallbackRoot
    {
    public:
        explicit Counting(int* calls) : m_calls(calls) {}
        void Call() override { ++*m_calls; }

    private:
        int* m_calls;
    };
    int calls = 0;
    // This job lives on the stack and is not queued; it is completed by hand. It is declared after
    // the counter its callback writes to, so the counter outlives it.
    PlainJob manual;
    manual.SetCompletionCallbackObject(new Counting(&calls));
    // The first call moves the job to Complete and raises calls to 1. The two calls after it reach
    // the same state by other routes, find the job complete already and leave the count at 1.
    manual.CompleteNow();
    manual.Complete();
    manual.SetState(JobState::Complete);
    EXPECT_EQ(calls, 1);
}

TEST(KitJob, MethodCallJobsCallTheirMemberAndDescribeTheArgument)
{
    struct Target
    {
        void Take(int value) { taken.push_back(value); }
        std::vector<int> taken;
    } target;
    Scheduler scheduler;
    auto* job = new Ostrel::MethodCallJob<Target, int, Ostrel::PeriodicJob>("Target::Take", &target, &Target::Take, -42);
    EXPECT_STREQ(job->GetDescription().CStr(), "\tArgument: -42");
    // The extra reference keeps the job alive after the scheduler has dropped its own, so that its
    // state can be read and Trace called on it after the dispatch.
    job->AddRef();
    scheduler.Queue(job);
    scheduler.Dispatch(Scheduler::NoTimeout, 0);
    EXPECT_EQ(target.taken, std::vector<int>({-42}));
    EXPECT_EQ(job->GetState(), JobState::Complete);  // period 0: once
    // Traced, its description reaches the stack tracer.
    job->Trace("more");
    EXPECT_TRUE(TracerHolds(": \tArgument: -42, suppl=more"));
    job->Release();
}

// A chain of steps that records them: A goes on to B in the same run; B waits for a call and
// resumes at C; C finishes.
class ChainJob : public Ostrel::StepSequenceJob
{
public:
    ChainJob(std::vector<std::string>* log, CallContext* call) : m_log(log), m_call(call)
    {
        // The first step is chosen at construction, so the job can be queued as soon as it exists.
        SetStep(Step::Of(&ChainJob::StepA, "ChainJob::StepA"));
    }
    void StepA()
    {
        m_log->push_back("A");
        // Setting a step without suspending or completing leaves the job running, and the sequence
        // goes straight on to StepB. That is why the test below counts one execution but two
        // steps.
        SetStep(Step::Of(&ChainJob::StepB, "ChainJob::StepB"));
    }
    void StepB()
    {
        m_log->push_back("B");
        if (startCall)
            m_call->Start();
        // The callback has to be registered before the job suspends, or nothing would wake it. The
        // call may complete between this line and Suspend, while the job is still running; that
        // completion must not be lost, and startCall together with completeDuringStep produces
        // exactly this case.
        ContinueOnCompletion(m_call, new Step(Step::Of(&ChainJob::StepC, "ChainJob::StepC")));
        if (completeDuringStep)
            m_call->SetSuccess();
        Suspend();
    }
    void StepC()
    {
        // The entry joins the step and the outcome it found, for example "C:CallFailure", so one
        // string shows both that the job resumed and what state the call was in.
        m_log->push_back(std::string("C:") + CallContext::GetStateName(m_call->GetState()));
        CompleteNow();
    }
    bool startCall = false;
    bool completeDuringStep = false;

private:
    std::vector<std::string>* m_log;
    CallContext* m_call;
};

// Appends a mark to the log when invoked.
class MarkCallback : public Ostrel::CallbackRoot
{
public:
    MarkCallback(std::vector<std::string>* log, const char* mark) : m_log(log), m_mark(mark) {}
    void Call() override { m_log->push_back(m_mark); }

private:
    std::vector<std::string>* m_log;
    const char* m_mark;
};

TEST(KitStepSequence, StepsRunOnAndResumeAfterTheCallWhateverItsOutcome)
{
    kitTest::KitCore kit(false);
    Scheduler* scheduler = kit.core->GetScheduler();
    const struct
    {
        uint32_t outcome;
        const char* last;
    } cases[] = {{CallContext::CallSuccess, "C:CallSuccess"},
                 {CallContext::CallFailure, "C:CallFailure"},
                 {CallContext::CallCancelled, "C:CallCancelled"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.last);
        std::vector<std::string> log;
        CallContext* call = new CallContext();
        ASSERT_TRUE(call->Start());
        // This callback is registered before the job adds its own in StepB. Its mark is logged
        // when the call completes, so it must stand ahead of the entry from StepC.
        call->AddCompletionCallback(new MarkCallback(&log, "before"), false, true);
        ChainJob* job = new ChainJob(&log, call);
        // One reference for the scheduler and one for the test. The count of 1 checked at the end
        // is the test's, which shows that the scheduler and the pending resume have both returned
        // theirs.
        job->AddRef();
        scheduler->Queue(job);
        scheduler->Dispatch(Scheduler::NoTimeout, 0);
        EXPECT_EQ(log, std::vector<std::string>({"A", "B"}));
        EXPECT_EQ(job->GetState(), JobState::Suspended);
        EXPECT_EQ(job->GetExecutionCount(), 1u);
        EXPECT_EQ(job->GetStepCount(), 2u);
        EXPECT_STREQ(job->GetStepName(), "ChainJob::StepB");
        scheduler->Dispatch(Scheduler::NoTimeout, 0);
        EXPECT_EQ(log.size(), 2u);  // still waiting

        // Completion moves the job to Ready but does not run it; StepC waits for the Dispatch
        // below. The same flow is expected for success, failure and cancellation, since StepC is a
        // continuation and not a success handler.
        call->SetState(c.outcome, Ostrel::Result(0x80010004u), true);
        EXPECT_EQ(job->GetState(), JobState::Ready);
        scheduler->Dispatch(Scheduler::NoTimeout, 0);
        EXPECT_EQ(log, std::vector<std::string>({"A", "B", "before", c.last}));
        EXPECT_EQ(job->GetState(), JobState::Complete);
        EXPECT_EQ(job->GetRefCount(), 1);  // the resume gave its reference back
        job->Release();
        call->Release();
    }
}

TEST(KitStepSequence, ACallCompletedBeforeTheStepSuspendsLetsTheJobGoOn)
{
    kitTest::KitCore kit(false);
    Scheduler* scheduler = kit.core->GetScheduler();
    std::vector<std::string> log;
    CallContext* call = new CallContext();
    // No extra reference is taken, so the job must not be touched after the dispatch, and the log
    // alone is checked. The call is released last because StepC still reads its state.
    ChainJob* job = new ChainJob(&log, call);
    job->startCall = true;
    job->completeDuringStep = true;
    scheduler->Queue(job);
    // One dispatch yields all three entries: the completion inside StepB outweighs the Suspend
    // that follows it, so the job does not stay parked.
    scheduler->Dispatch(Scheduler::NoTimeout, 0);
    EXPECT_EQ(log, std::vector<std::string>({"A", "B", "C:CallSuccess"}));
    call->Release();
}

TEST(KitStepSequence, AResumeCallbackThatIsNeverInvokedGivesItsReferenceBack)
{
    std::vector<std::string> log;
    CallContext* call = new CallContext();
    ChainJob* job = new ChainJob(&log, call);
    // The pending callback holds a reference to the job, so the count goes from 1 to 2. Releasing
    // the call destroys the callback uninvoked, which must bring the count back to 1, or the job
    // would leak.
    job->ContinueOnCompletion(call, new ChainJob::Step(ChainJob::Step::Of(&ChainJob::StepC, "C")));
    EXPECT_EQ(job->GetRefCount(), 2);
    call->Release();  // the context drops its callbacks
    EXPECT_EQ(job->GetRefCount(), 1);
    job->Release();
}

// Searches all slots because the caller can't know which one its entry landed in. It matches a
// substring, so callers may leave out whatever the tracer puts around the text.
bool TracerHolds(const std::string& text)
{
    for (uint32_t slot = 0; slot < Ostrel::StackTracer::SlotCount; ++slot)
    {
        if (std::string(Ostrel::StackTracer::GetCurrent()->GetRecentActivity(slot).CStr()).find(text) != std::string::npos)
            return true;
    }
    return false;
}

class KitJobWait : public kitTest::KitClockFixture
{
};

// A step waits for a component to terminate: 50 ms at a time until it is Terminated.
TEST_F(KitJobWait, ContinueWhenTerminatedRetriesUntilTheComponentIsTerminated)
{
    class Slow : public Ostrel::SystemComponent
    {
    public:
        Slow() : SystemComponent("Slow") {}
        void DeclareType() override {}
        // Both termination hooks report the same flag, so the component can't reach Terminated
        // until the test sets it, and then does so at the next attempt.
        bool BeginTermination() override { return done; }
        bool ContinueTermination() override { return done; }
        bool done = false;
    } component;
    component.Initialize();
    class Closer : public Ostrel::StepSequenceJob
    {
    public:
        explicit Closer(SystemComponent* component) : m_component(component)
        {
            SetStep(Step::Of(&Closer::Close, "Closer::Close"));
        }
        void Close()
        {
            ++attempts;
            // While the component is not yet terminated, the job waits with Close still as its
            // step, so each wake-up runs Close again. Here attempts 1 and 2 fail at 0 and 50 ms;
            // done is then set, and attempt 3 at 100 ms succeeds and goes on to Done within the
            // same dispatch.
            ContinueWhenTerminated(m_component, Step::Of(&Closer::Done, "Closer::Done"));
        }
        void Done() { CompleteNow(); }
        int attempts = 0;

    private:
        SystemComponent* m_component;
    };
    Scheduler scheduler;
    scheduler.SetTraceJobs(true);
    Closer* job = new Closer(&component);
    job->AddRef();
    scheduler.Queue(job);
    scheduler.Dispatch(Scheduler::NoTimeout, 0);
    EXPECT_EQ(job->GetState(), JobState::Waiting);
    EXPECT_EQ(job->GetWaitingDelay(), 50u);
    // Advancing by exactly the delay is enough: a job is due when the clock reaches its wake-up
    // time, not one tick later.
    clock.now += 50;
    scheduler.Dispatch(Scheduler::NoTimeout, 0);
    EXPECT_EQ(job->attempts, 2);
    component.done = true;
    clock.now += 50;
    scheduler.Dispatch(Scheduler::NoTimeout, 0);
    EXPECT_EQ(job->attempts, 3);
    EXPECT_EQ(job->GetState(), JobState::Complete);
    EXPECT_EQ(component.GetState(), SystemComponent::Terminated);
    job->Release();

    // With the trace switch on, jobs are traced before they run.
    struct Target
    {
        void Take(int) {}
    } target;
    // The argument 31337 is used nowhere else in these tests, so a match can't come from an entry
    // that an earlier job left in the tracer.
    scheduler.Queue(new Ostrel::MethodCallJob<Target, int>("Target::Take", &target, &Target::Take, 31337));
    scheduler.Dispatch(Scheduler::NoTimeout, 0);
    EXPECT_TRUE(TracerHolds("\tArgument: 31337"));
}

TEST_F(KitJobWait, WaitForCompletionAnswersAtOnceFailsInsideADispatchAndTimesOut)
{
    kitTest::KitCore kit(false);
    Scheduler* scheduler = kit.core->GetScheduler();
    EXPECT_FALSE(Scheduler::MustWaitPassively());

    PlainJob done;
    done.CompleteNow();
    EXPECT_TRUE(done.WaitForCompletion(0));

    // Not complete: one poll, then the time-out.
    clock.step = 1;
    PlainJob pending;
    // Suspended and in no queue, this job has nothing that could complete it, which makes it the
    // unfinished job for the three failing waits below.
    pending.Suspend();
    // Cleared first, so that the code read afterwards is known to come from this wait.
    Ostrel::ClearError();
    EXPECT_FALSE(pending.WaitForCompletion(0));
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorTimeout);

    // With a time-out, from inside a job of the dispatch: refused.
    class Waiter : public Job
    {
    public:
        explicit Waiter(Job* other) : m_other(other) {}
        void Execute() override
        {
            Ostrel::ClearError();
            answer = m_other->WaitForCompletion(100);
            // Read right after the wait, inside the job, before the scheduler goes on and could
            // change the last error.
            error = Ostrel::GetLastErrorCode();
        }
        // Starts as true so that the false expected later also proves that Execute ran and stored
        // its answer.
        bool answer = true;
        uint32_t error = 0;

    private:
        Job* m_other;
    };
    Waiter* waiter = new Waiter(&pending);
    waiter->AddRef();
    scheduler->Queue(waiter);
    scheduler->Dispatch(Scheduler::NoTimeout, 0);
    EXPECT_FALSE(waiter->answer);
    EXPECT_EQ(waiter->error, Ostrel::ErrorInvalidWait);
    waiter->Release();

    // Outside a dispatch the waiting thread pumps the scheduler: a queued job completes.
    PlainJob* queued = new PlainJob();
    queued->AddRef();
    scheduler->Queue(queued);
    // There is no Dispatch call here: the wait itself has to run the queued job on this thread,
    // and runs == 1 shows that it did.
    EXPECT_TRUE(queued->WaitForCompletion(1000));
    EXPECT_EQ(queued->runs, 1);
    queued->Release();

    // A job that never completes: false once the kit clock passed the time-out.
    clock.step = 10;
    Ostrel::ClearError();
    // With the clock moving 10 ms at each reading, the 50 ms pass after about five readings,
    // without any real delay.
    EXPECT_FALSE(pending.WaitForCompletion(50));
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorTimeout);
}

TEST(KitEventHandler, ASignalBeforeTheWaitIsKeptUntilAWaitTakesIt)
{
    Ostrel::EventHandler handler(2);
    Ostrel::Event* first = handler.CreateEvent(1, 2);
    Ostrel::Event* second = handler.CreateEvent(3, 4);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(handler.CreateEvent(0, 0), nullptr);  // full
    EXPECT_EQ(first->GetSecondWord(), 2u);

    second->Signal();
    EXPECT_TRUE(second->IsSignalled());
    Ostrel::Event* woken = nullptr;
    // A wait of 0 still takes a signal that is already there. Taking it resets the event, so the
    // second wait of 0 finds nothing and times out.
    ASSERT_TRUE(handler.Wait(0, woken));
    EXPECT_EQ(woken, second);
    EXPECT_FALSE(second->IsSignalled());  // auto-reset
    Ostrel::ClearError();
    EXPECT_FALSE(handler.Wait(0, woken));
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorTimeout);

    // A signal from another thread ends a wait without limit.
    std::thread signaller([&] {
        // The pause makes it likely that the main thread is already waiting, but the result
        // doesn't depend on it, because a signal sent before the wait is kept as well.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        first->Signal();
    });
    ASSERT_TRUE(handler.Wait(Ostrel::EventHandler::Infinite, woken));
    signaller.join();
    EXPECT_EQ(woken, first);

    // A deleted event's slot is free again and starts unsignalled.
    first->Signal();
    // The event is deleted while signalled, so a signal left behind in the slot would show up in
    // the next event. The second event still holds slot 1, which leaves slot 0 as the one to be
    // reused.
    handler.DeleteEvent(first);
    Ostrel::Event* again = handler.CreateEvent(5, 6);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetSlot(), 0u);
    EXPECT_FALSE(again->IsSignalled());
}
}  // namespace
