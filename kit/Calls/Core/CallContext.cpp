/*
 * Drives one asynchronous call: Start puts it in progress and registers it, and every later move,
 * including those of Cancel and Reset, goes through SetState. State, result, callback list and
 * hook change under the core lock, which must be re-entrant because Start calls Reset and SetState
 * while holding it. Callbacks and hooks are first moved out of the members, then run or deleted
 * once the method's own lock scope has ended.
 */
#include "kit/Calls/Core/CallContext.h"

#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/ObjectThreadRoot.h"
#include "kit/Core/Threads/Scheduler.h"

namespace Ostrel
{
namespace
{
// Indexed by state value, so the order must match the State enumeration.
const char* const kCallStateNames[] = {"Available", "CallInProgress", "CallSuccess", "CallFailure", "CallCancelled"};

// A completion handler with its context value, as a callback object.
class CallCompletionHandler : public CallbackRoot
{
public:
    CallCompletionHandler(CallContext* context, CallContext::CompletionHandler handler, uintptr_t value)
        : m_context(context), m_handler(handler), m_value(value)
    {
    }
    void Call() override { m_handler(m_context, m_value); }

private:
    // Holds no reference: the handler object sits in this context's own callback list and is
    // deleted with it.
    CallContext* m_context;
    CallContext::CompletionHandler m_handler;
    uintptr_t m_value;
};
}  // namespace

CallContext::CallContext() = default;

CallContext::~CallContext()
{
    CompletionList dropped;
    CallCancelHook* hook = nullptr;
    {
        ScopedCS hold(Core::GetCoreLock());
        // Only a context with a hook can be cancelled; the callbacks of that move have run.
        if (GetState() == CallInProgress)
            Cancel(CallCancelled);
        // Reached with an id when the call could not be cancelled, for example without a hook; the
        // register would otherwise keep a pointer to a destroyed object.
        if (m_callId != 0 && m_register != nullptr)
            m_register->Unregister(m_callId, this);
        m_callId = 0;
        m_register = nullptr;
        dropped.swap(m_callbacks);
        hook = m_cancelHook;
        m_cancelHook = nullptr;
        m_deadline.Clear();
    }
    delete hook;
    // Callbacks still listed here are deleted without being invoked.
    for (const CompletionEntry& entry : dropped)
        delete entry.callback;
}

void CallContext::SetCancelHook(CallCancelHook* hook)
{
    CallCancelHook* old = nullptr;
    {
        ScopedCS hold(Core::GetCoreLock());
        old = m_cancelHook;
        m_cancelHook = hook;
    }
    // Setting the same hook again must not delete it.
    if (old != hook)
        delete old;
}

void CallContext::SetDeadline(Time deadline)
{
    ScopedCS hold(Core::GetCoreLock());
    m_deadline = deadline;
}

Time CallContext::GetDeadline() const
{
    ScopedCS hold(Core::GetCoreLock());
    return m_deadline;
}

bool CallContext::Cancel(uint32_t targetState)
{
    CallCancelHook* hook = nullptr;
    {
        ScopedCS hold(Core::GetCoreLock());
        const uint32_t state = GetState();
        // A call that has already ended counts as cancelled, whatever its final state.
        if (IsFinishedState(state))
            return true;
        if (state != CallInProgress || m_cancelHook == nullptr || !CanTransition(CallInProgress, targetState))
            return false;
        hook = m_cancelHook;
    }
    // The hook stays owned by the context; the move runs the callbacks outside the lock.
    if (!SetState(targetState))
        return IsFinished();
    // The hook is told after the state is final and the callbacks have run. A finished context
    // accepts no second final state, so the hook cannot change the outcome by completing the call.
    hook->Cancel(this);
    return true;
}

bool CallContext::Wait(int32_t timeoutMs)
{
    // Any negative time-out becomes 0xffffffff, which stands for no limit.
    const uint32_t timeout = timeoutMs < 0 ? 0xffffffffu : uint32_t(timeoutMs);
    if (GetState() == CallInProgress)
    {
        Scheduler* scheduler = Scheduler::GetCurrent();
        const bool inside = scheduler != nullptr && scheduler->IsDispatchingThread();
        // A wait of 0 skips this branch and uses the lower loop, even from inside a dispatch.
        if (timeout != 0 && (inside || !Scheduler::MustWaitPassively()))
        {
            // A call cannot be awaited from within the dispatch that would complete it.
            if (inside)
            {
                SignalError(nullptr, 0, ErrorInvalidWait, 0);
                return false;
            }
            SpinTest test(10, timeout);
            test.SetSignalMode();
            for (;;)
            {
                // The check of a passive wait of 0, without its time-out signal.
                if (GetState() != CallInProgress)
                    return IsFinished();
                // An unlimited wait dispatches with 10 at a time, so the state is looked at again
                // between rounds; a limited one passes what is left.
                Scheduler::DispatchCurrent(test.GetRemainingTime() == 0xffffffffu ? 10 : test.GetRemainingTime());
                if (!test.Test("CallContext.cpp", 294, "(vResult=Wait(0))==false"))
                    return false;
            }
        }
        SpinTest test(10, timeout);
        test.SetSignalMode();
        while (GetState() == CallInProgress)
        {
            Scheduler::DispatchCurrent(test.GetRemainingTime() == 0xffffffffu ? 10 : test.GetRemainingTime());
            // The state is tested before the timer, so a call completed by the last dispatch is
            // not reported as timed out.
            if (GetState() != CallInProgress || !test.Test("CallContext.cpp", 298, "GetState()==CallContext::CallInProgress"))
                break;
        }
    }
    // An Available context enters no loop and gives false at once.
    return IsFinished();
}

bool CallContext::QueryFlag() const
{
    // Flags 8 give false; 12 and 0 give true.
    return !((m_flags & 8) != 0 && (m_flags & 4) == 0);
}

void CallContext::OnStateChange(uint32_t, const Result&, bool) {}

const char* CallContext::GetStateName(uint32_t state)
{
    return state <= CallCancelled ? kCallStateNames[state] : "InvalidState";
}

// A move to the same state is refused, as is one between final states: CallSuccess to
// CallCancelled gives false. That makes a second completion harmless and keeps callbacks to one
// run. A finished context must pass through Available before it can start again.
bool CallContext::CanTransition(uint32_t from, uint32_t to)
{
    if (from == Available)
        return to == CallInProgress;
    if (from == CallInProgress)
        return IsFinishedState(to);
    return IsFinishedState(from) && to == Available;
}

Result CallContext::GetResult() const
{
    ScopedCS hold(Core::GetCoreLock());
    return m_result;
}

// The state is not checked here. Callbacks added while Available survive Start, but one added
// after completion is not invoked for that call, and the next Reset deletes it.
void CallContext::AddCompletionCallback(CallbackRoot* callback, bool onSuccessOnly, bool atEnd)
{
    if (callback == nullptr)
        return;
    ScopedCS hold(Core::GetCoreLock());
    const CompletionEntry entry{callback, onSuccessOnly};
    if (atEnd)
        m_callbacks.push_back(entry);
    else
        m_callbacks.insert(m_callbacks.begin(), entry);
}

void CallContext::AddCompletionHandler(CompletionHandler handler, uintptr_t value, bool onSuccessOnly, bool atEnd)
{
    if (handler != nullptr)
        AddCompletionCallback(new ("CallContext", 0) CallCompletionHandler(this, handler, value), onSuccessOnly, atEnd);
}

uint32_t CallContext::GetCallbackCount() const
{
    ScopedCS hold(Core::GetCoreLock());
    return uint32_t(m_callbacks.size());
}

void CallContext::SetEndPoint(void* endPoint, uint32_t connectionId)
{
    m_endPoint = endPoint;
    m_connectionId = connectionId;
}

bool CallContext::Start()
{
    ScopedCS hold(Core::GetCoreLock());
    if (GetState() == CallInProgress)
        return false;
    // Reset also drops the deadline, callbacks and cancel hook of the earlier call, so set those
    // for a new call after resetting.
    if (IsFinished())
        Reset();
    if (!SetState(CallInProgress))
        return false;
    // Without a current register the call still starts, with id 0.
    if (CallContextRegister* calls = CallContextRegister::GetCurrent())
    {
        m_register = calls;
        m_callId = calls->Register(this);
    }
    return true;
}

bool CallContext::SetState(uint32_t state, const Result& result, bool copyResult)
{
    CompletionList taken;
    {
        ScopedCS hold(Core::GetCoreLock());
        const uint32_t from = GetState();
        // Checked under the lock, so of two threads completing the same call one wins and the
        // other gets false.
        if (!CanTransition(from, state))
            return false;
        // A call starts, and a context becomes available, with the initial result.
        Result stored = result;
        bool store = copyResult;
        if (state == CallInProgress || state == Available)
        {
            stored = Result();
            store = true;
        }
        // The id is given up before the final state is stored, so a late response no longer finds
        // this call.
        if (from == CallInProgress && m_callId != 0)
        {
            if (m_register != nullptr)
                m_register->Unregister(m_callId, this);
            m_callId = 0;
            m_register = nullptr;
        }
        // Overrides still see the old state through GetState. They receive the caller's copyResult
        // rather than store, so a failure set without a result is not reported as having one.
        OnStateChange(state, stored, copyResult);
        // The result is written before the state, so code that sees a final state can read the
        // matching outcome.
        if (store)
            m_result = stored;
        m_state.store(state);
        // Swapping leaves the member list empty, so a callback that adds another does not disturb
        // the loop below.
        if (IsFinishedState(state))
            taken.swap(m_callbacks);
    }
    if (!IsFinishedState(state))
        return true;
    for (const CompletionEntry& entry : taken)
    {
        if (!entry.successOnly || state == CallSuccess)
            entry.callback->Invoke();
        delete entry.callback;
    }
    OnCompleted();
    // Must stay last, since this may drop the final reference and destroy the context.
    if (TestFlag(FlagReleaseOnCompletion))
        Release();
    return true;
}

bool CallContext::Reset()
{
    CompletionList dropped;
    CallCancelHook* hook = nullptr;
    {
        ScopedCS hold(Core::GetCoreLock());
        const uint32_t state = GetState();
        if (state == CallInProgress)
        {
            SignalError(nullptr, 0, ErrorInvalidOperation, 0);
            return false;
        }
        // Returning early keeps the deadline, callbacks and hook prepared before the first Start.
        if (state == Available)
            return true;
        // This move also restores the initial result and lets ProtocolCallContext clear its out
        // values.
        SetState(Available);
        m_deadline.Clear();
        dropped.swap(m_callbacks);
        hook = m_cancelHook;
        m_cancelHook = nullptr;
    }
    delete hook;
    for (const CompletionEntry& entry : dropped)
        delete entry.callback;
    return true;
}

ProtocolCallContext::~ProtocolCallContext()
{
    ScopedCS hold(Core::GetCoreLock());
    m_failureFlag = nullptr;
    m_failureResult = nullptr;
}

void ProtocolCallContext::AddOutValue(void* address)
{
    m_outValues.push_back(address);
}

void ProtocolCallContext::OnStateChange(uint32_t newState, const Result& result, bool resultGiven)
{
    if (newState == Available)
        m_outValues.clear();
    // Runs under the core lock, from SetState. Success, cancellation and a failure without a
    // result leave the caller's flag and result untouched.
    if (newState == CallFailure && resultGiven)
    {
        if (m_failureFlag != nullptr)
            *m_failureFlag = false;
        if (m_failureResult != nullptr)
            *m_failureResult = result;
        // Forgetting the addresses after the write keeps a later call on this context from writing
        // to them again.
        m_failureFlag = nullptr;
        m_failureResult = nullptr;
    }
}
}  // namespace Ostrel
