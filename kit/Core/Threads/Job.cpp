/*
 * Moves jobs through their states and runs their completion. Perform calls Run on a job that is
 * already Running and completes it only if Run left it in that state. PeriodicJob turns completion
 * into another wait, while StepSequenceJob runs steps until one leaves Running, and a
 * ResumeCallback later installs the next step. State changes go through the atomic in ChangeState,
 * because callbacks and stops may arrive from other threads.
 */
#include "kit/Core/Threads/Job.h"

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Threads/ObjectThreadRoot.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/Diagnostics/StackTracer.h"
#include "kit/Core/SystemComponent.h"

namespace Ostrel
{
namespace
{
// Indexed by the state's value, so the order must follow JobState, with Complete last as the bound
// in GetStateName.
const char* const kJobStateNames[] = {"Initial", "Waiting", "Suspended", "Ready", "Running", "Complete"};
}

Job::Job(const char*) {}

Job::~Job()
{
    // A callback that was never invoked is deleted with the job, which lets its destructor give
    // back what it holds.
    delete m_completionObject.exchange(nullptr);
}

void Job::Trace(const char* supplement)
{
    const String description = GetDescription();
    StringStream text;
    text << description;
    if (supplement != nullptr)
        text << ", suppl=" << supplement;
    StackTracer::GetCurrent()->Trace(text.CStr());
}

void Job::Complete()
{
    ChangeState(JobState::Complete);
}

void Job::SetState(uint32_t state)
{
    ChangeState(state);
}

// With expected given, the change happens only from that state: expecting Running on a job that is
// already Complete returns false and leaves it Complete. Without it, the change is unconditional.
bool Job::ChangeState(uint32_t state, const uint32_t* expected)
{
    uint32_t previous;
    if (expected != nullptr)
    {
        previous = *expected;
        if (!m_state.compare_exchange_strong(previous, state))
            return false;
    }
    else
        previous = m_state.exchange(state);
    // The completion runs once, when the job becomes Complete.
    if (state == JobState::Complete && previous != JobState::Complete)
        RunCompletion();
    return true;
}

void Job::RunCompletion()
{
    // The exchange hands the object to one caller only. When there is one, it runs instead of the
    // plain function.
    if (CallbackRoot* callback = m_completionObject.exchange(nullptr))
    {
        callback->Invoke();
        delete callback;
        return;
    }
    if (m_completion != nullptr)
        m_completion(this, &m_completionContext);
}

const char* Job::GetStateName(uint32_t state)
{
    return state <= JobState::Complete ? kJobStateNames[state] : "Unknown";
}

void Job::SetWaiting(uint32_t delay)
{
    // Stored before the state, so a thread that sees Waiting also sees the new delay.
    m_waitingDelay.store(delay);
    ChangeState(JobState::Waiting);
}

void Job::SetCompletionCallback(CompletionFunction function, uintptr_t context)
{
    m_completion = function;
    m_completionContext = context;
}

void Job::SetCompletionCallbackObject(CallbackRoot* callback)
{
    delete m_completionObject.exchange(callback);
}

void Job::Perform(Time deadline)
{
    m_deadline = deadline;
    Run();
    // A run that left the job Waiting or Suspended has not finished it, so it is not completed
    // here, though it still counts as an execution.
    if (GetState() == JobState::Running)
        Complete();
    ++m_executionCount;
}

bool Job::WaitForCompletion(uint32_t timeout)
{
    // A timeout of 0 takes this path too, which lets the loop further down use
    // WaitForCompletion(0) as a check that does not dispatch.
    if (timeout == 0 || Scheduler::MustWaitPassively())
    {
        SpinTest test(10, timeout);
        test.SetSignalMode();
        while (GetState() != JobState::Complete && test.Test("Job", 113, "GetState()!=Complete"))
        {
        }
        return GetState() == JobState::Complete;
    }
    // No other thread dispatches: this one pumps, unless it is inside the dispatch.
    Scheduler* scheduler = Scheduler::GetCurrent();
    // The dispatching thread would wait for work that its own dispatch has to run, so it fails at
    // once.
    if (scheduler != nullptr && scheduler->IsDispatchingThread())
    {
        SignalError(nullptr, 0, ErrorInvalidWait, 0);
        return false;
    }
    SpinTest test(10, timeout);
    test.SetSignalMode();
    for (;;)
    {
        if (WaitForCompletion(0))
            return true;
        Scheduler::DispatchAll(test.GetRemainingTime());
        if (!test.Test("Job", 109, "(vResult=WaitForCompletion(0))==false"))
            break;
    }
    SignalError(nullptr, 0, ErrorTimeout, 0);
    return false;
}

PeriodicJob::PeriodicJob(const char* name) : Job(name)
{
    SetWaiting(0);
}

void PeriodicJob::Complete()
{
    const uint32_t period = GetPeriod();
    if (period == 0)
    {
        Job::Complete();
        return;
    }
    // Only a run that is still going reschedules: a Stop from another thread wins.
    const uint32_t running = JobState::Running;
    // The first test keeps a stopped job's delay untouched; the conditional change then covers a
    // stop that arrives between the two.
    if (GetState() == JobState::Running)
    {
        SetWaitingDelay(period);
        ChangeState(JobState::Waiting, &running);
    }
}

// The resume callback of a step sequence: it holds a reference on the job, which a callback
// deleted without being invoked gives back (with its step).
class StepSequenceJob::ResumeCallback : public Callback<StepSequenceJob, StepSequenceJob::Step*>
{
public:
    ResumeCallback(StepSequenceJob* job, Step* step) : Callback(job, &StepSequenceJob::Resume, step) {}
    ~ResumeCallback() override
    {
        if (!m_invoked)
        {
            delete m_argument;
            m_object->Release();
        }
    }
    void Invoke() override
    {
        // Set before the call because Resume itself deletes the step and releases the job; the
        // destructor must not do either again.
        m_invoked = true;
        Call();
    }

private:
    bool m_invoked = false;
};

StepSequenceJob::StepSequenceJob(const char* name) : Job(name) {}

void StepSequenceJob::Execute()
{
    for (;;)
    {
        // This hook may move the job out of Running, and then the step is not run.
        BeforeStep();
        if (GetState() != JobState::Running)
            return;
        Scheduler* scheduler = Scheduler::GetCurrent();
        if (scheduler != nullptr && scheduler->GetTraceJobs())
        {
            const String description = GetDescription();
            StackTracer::GetCurrent()->Trace(description.IsEmpty() ? m_step.name : description.CStr());
        }
        const StepFunction step = m_step.function;
        if (step == nullptr)
        {
            // Nothing left to run.
            CompleteNow();
            return;
        }
        // Cleared before the step, so a true value afterwards can only come from a resume during
        // or after this step.
        m_resumed.store(false);
        (this->*step)();
        ++m_stepCount;
        // The call completed before the step suspended the job: it goes on.
        const uint32_t suspended = JobState::Suspended;
        // Example: the step starts a call, Resume runs on another thread and sets Ready, then the
        // step sets Suspended over it. The flag reveals this and the job becomes Ready again;
        // otherwise it would stay suspended with no callback left to wake it.
        if (GetState() == JobState::Suspended && m_resumed.exchange(false))
            ChangeState(JobState::Ready, &suspended);
        if (GetState() != JobState::Running)
            return;
    }
}

void StepSequenceJob::SetStep(const Step& step)
{
    m_step = step;
    m_stepStart = Time::GetTime();
}

void StepSequenceJob::ContinueOnCompletion(CallContext* context, Step* nextStep)
{
    CallbackRoot* callback = MakeResumeCallback(nextStep);
    if (callback != nullptr)
        context->AddCompletionCallback(callback, false, true);
}

// Takes ownership of nextStep. The job reference taken here keeps the job alive until the callback
// is invoked or deleted, and both are given back at once if the callback cannot be allocated.
CallbackRoot* StepSequenceJob::MakeResumeCallback(Step* nextStep)
{
    AddRef();
    CallbackRoot* callback = new ("StepSequenceJob", 56) ResumeCallback(this, nextStep);
    if (callback == nullptr)
    {
        delete nextStep;
        Release();
    }
    return callback;
}

void StepSequenceJob::ContinueWhenTerminated(SystemComponent* component, const Step& nextStep)
{
    // While the component is still terminating, m_step is left as it is, so the same step runs
    // again after the delay and asks again.
    if (component->Terminate() != SystemComponent::Terminated)
        SetWaiting(50);
    else
        SetStep(nextStep);
}

void StepSequenceJob::Resume(Step* step)
{
    m_stepStart = Time::GetTime();
    // The new step is in place before the flag and the state change, so a thread that finds the
    // job Ready runs the new step and not the old one.
    m_step = *step;
    delete step;
    m_resumed.store(true);
    // A job completed meanwhile stays complete.
    const uint32_t suspended = JobState::Suspended;
    const uint32_t running = JobState::Running;
    if (!ChangeState(JobState::Ready, &suspended))
        ChangeState(JobState::Ready, &running);
    if (Scheduler* scheduler = Scheduler::GetCurrent())
        scheduler->Wake();
    // Comes last because it may drop the final reference; no member may be touched after it.
    Release();
}
}  // namespace Ostrel
