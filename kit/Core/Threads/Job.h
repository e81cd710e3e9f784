#pragma once
// Kit work: a job is a reference-counted unit that the scheduler runs; its state tells the
// scheduler what to do after each run (run again, run after a delay, set it aside, drop it).
// Periodic jobs rerun at a period, method-call jobs call a member function, step-sequence jobs
// run a chain of named steps and wait for remote calls between them. Callbacks call a member
// function of an object with one argument.
//
// A job's state may be changed from another thread (a completion callback readies a suspended
// job); the scheduler picks the change up under its own locks.

#include <atomic>
#include <cstdint>

#include "kit/Core/Text/String.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Core/Time.h"
#include "kit/Core/RefCountedObject.h"

namespace Ostrel
{
class CallContext;
class Scheduler;
class SystemComponent;

class CallbackRoot : public RootObject
{
public:
    CallbackRoot() = default;
    virtual ~CallbackRoot() = default;
    CallbackRoot(const CallbackRoot&) = delete;
    CallbackRoot& operator=(const CallbackRoot&) = delete;
    virtual void Invoke() { Call(); }
    virtual void Call() = 0;
};

template <class T, class A>
class Callback : public CallbackRoot
{
public:
    typedef void (T::*Function)(A);
    Callback(T* object, Function function, A argument) : m_object(object), m_function(function), m_argument(argument) {}
    void Call() override { (m_object->*m_function)(m_argument); }

protected:
    T* m_object;
    Function m_function;
    A m_argument;
};

// Job states (their texts: Job::GetStateName).
struct JobState
{
    enum : uint32_t
    {
        Initial = 0,
        Waiting = 1,
        Suspended = 2,
        Ready = 3,
        Running = 4,
        Complete = 5
    };
};

class Job : public RefCountedObject
{
public:
    // Called when the job becomes Complete, with the job and its context word.
    typedef void (*CompletionFunction)(Job* job, uintptr_t* context);

    // The name is not kept.
    explicit Job(const char* name = nullptr);
    ~Job() override;

    virtual void Run() { Execute(); }
    virtual void Execute() = 0;
    // Called by the scheduler for a Suspended job at each queue update.
    virtual void Poll() {}
    // The description (and ", suppl=" and the supplement) to the kit's stack tracer.
    virtual void Trace(const char* supplement);
    virtual String GetDescription() const { return String(""); }
    // Complete, and the completion function.
    virtual void Complete();
    virtual bool IsPeriodUnset() const { return false; }

    void SetState(uint32_t state);
    uint32_t GetState() const { return m_state.load(); }
    static const char* GetStateName(uint32_t state);
    void SetWaiting(uint32_t delay);
    void Suspend() { SetState(JobState::Suspended); }
    void SetReady() { SetState(JobState::Ready); }
    void SetRunning() { SetState(JobState::Running); }
    void Reset() { SetState(JobState::Initial); }
    // Complete without the virtual dispatch.
    void CompleteNow() { SetState(JobState::Complete); }

    uint32_t GetWaitingDelay() const { return m_waitingDelay.load(); }
    uint32_t GetExecutionCount() const { return m_executionCount; }
    // The deadline of the dispatch that runs the job (null: none); a long job may stop early.
    Time GetDispatchDeadline() const { return m_deadline; }

    void SetCompletionCallback(CompletionFunction function, uintptr_t context);
    // The completion then invokes the callback and deletes it.
    void SetCompletionCallbackObject(CallbackRoot* callback);
    // Run while the InstanceLock is held as well.
    void RequireInstanceLock() { m_instanceLock = true; }
    bool RequiresInstanceLock() const { return m_instanceLock; }

    // What the scheduler calls once it has made the job Running.
    void Perform(Time deadline);
    // True once the job is Complete. 0 does not wait; a wait with a time-out from inside a dispatch
    // fails with 0xe000001a, a time-out with 0xe000000c.
    bool WaitForCompletion(uint32_t timeout);

protected:
    // Stores the state, running the completion when the job becomes Complete; false when the
    // state was not `expected` (when one is given).
    bool ChangeState(uint32_t state, const uint32_t* expected = nullptr);
    void SetWaitingDelay(uint32_t delay) { m_waitingDelay.store(delay); }

private:
    friend class Scheduler;
    void RunCompletion();

    // The scheduler's links (one queue at a time).
    Job* m_next = nullptr;
    Job* m_previous = nullptr;
    uint8_t m_queue = 0;
    CompletionFunction m_completion = nullptr;
    uintptr_t m_completionContext = 0;
    std::atomic<CallbackRoot*> m_completionObject{nullptr};
    std::atomic<uint32_t> m_state{JobState::Initial};
    std::atomic<uint32_t> m_waitingDelay{0};
    uint32_t m_executionCount = 0;
    Time m_deadline;
    bool m_instanceLock = false;
};

class PeriodicJob : public Job
{
public:
    // Waiting with no delay: it runs at the next dispatch.
    explicit PeriodicJob(const char* name = nullptr);
    // With a period above 0 the job waits the period and runs again; otherwise it completes.
    void Complete() override;
    bool IsPeriodUnset() const override { return GetPeriod() == 0; }
    void SetPeriod(uint32_t milliseconds) { m_period.store(milliseconds); }
    uint32_t GetPeriod() const { return m_period.load(); }
    // Completes the job at once, so that it is not rescheduled.
    void Stop() { CompleteNow(); }

private:
    std::atomic<uint32_t> m_period{0};
};

// A job that calls a member function of an object with an argument.
template <class T, class Arg, class Base = Job>
class MethodCallJob : public Base
{
public:
    typedef void (T::*Function)(Arg);
    MethodCallJob(const char* name, T* object, Function function, Arg argument)
        : Base(name), m_object(object), m_function(function), m_argument(argument)
    {
    }
    void Execute() override { (m_object->*m_function)(m_argument); }
    String GetDescription() const override
    {
        StringStream text;
        text << Base::GetDescription() << "\tArgument: " << int64_t(m_argument);
        return String(text.CStr());
    }

private:
    T* m_object;
    Function m_function;
    Arg m_argument;
};

// A chain of named steps. A step sets the next step and either returns with the job still Running
// (the next step runs at once) or changes the state (Waiting to continue after a delay, Suspended
// to wait for an event, Complete to finish).
class StepSequenceJob : public Job
{
public:
    typedef void (StepSequenceJob::*StepFunction)();
    class Step : public RootObject
    {
    public:
        Step() = default;
        Step(StepFunction function, const char* name) : function(function), name(name) {}
        // A step of a derived job class.
        template <class Derived>
        static Step Of(void (Derived::*step)(), const char* name)
        {
            return Step(static_cast<StepFunction>(step), name);
        }
        StepFunction function = nullptr;
        const char* name = "";
    };

    explicit StepSequenceJob(const char* name = nullptr);
    ~StepSequenceJob() override = default;

    void Execute() override;
    void Trace(const char*) override {}
    String GetDescription() const override { return String(""); }
    // Called before every step.
    virtual void BeforeStep() {}

    void SetStep(const Step& step);
    // Resumes the job at the step (a heap step, which the resume deletes) once the call completes,
    // whatever its outcome, after the callbacks registered on the context before it. The step
    // suspends the job after this call.
    void ContinueOnCompletion(CallContext* context, Step* nextStep);
    // The same resume callback, handed to the caller.
    CallbackRoot* MakeResumeCallback(Step* nextStep);
    // Asks the component to terminate; the next step once it is Terminated, else the same step
    // again after 50 ms.
    void ContinueWhenTerminated(SystemComponent* component, const Step& nextStep);
    const char* GetStepName() const { return m_step.name; }
    uint32_t GetStepCount() const { return m_stepCount; }
    Time GetStepStartTime() const { return m_stepStart; }

private:
    class ResumeCallback;
    void Resume(Step* step);

    Time m_stepStart;
    uint32_t m_stepCount = 0;
    Step m_step;
    // Set by a resume; a step that suspends after its own call already completed goes on.
    std::atomic<bool> m_resumed{false};
};
}  // namespace Ostrel
