/*
 * Drives a component's life cycle: Initialize and Terminate each make one attempt, and the virtual
 * Begin and Continue steps say whether it is complete. An incomplete step leaves the component in
 * its intermediate state, so callers repeat the call or use a wait. State changes go through
 * SetState, which asks the transition table unless forced. Use and EndUse count the operations
 * that hold the component, and termination proceeds only after that count returns to zero.
 */
#include "kit/Core/SystemComponent.h"

#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/ObjectThreadRoot.h"
#include "kit/Core/Threads/Scheduler.h"

namespace Ostrel
{
namespace
{
bool IsComponentState(uint32_t state)
{
    // Accepts exactly one bit: 12 (Ready and ReadyInUse together) fails, since 12 & 11 is 8.
    return state != 0 && state <= SystemComponent::Unknown && (state & (state - 1)) == 0;
}
}  // namespace

const char* const SystemComponent::TypeName = "SystemComponent";
const char* const ComponentState::TypeName = "ComponentState";

SystemComponent::SystemComponent(const char* name) : m_name(name) {}

SystemComponent::~SystemComponent()
{
    m_group = nullptr;
}

bool SystemComponent::CanTransitionTo(uint32_t state) const
{
    if (!IsComponentState(state))
        return false;
    const uint32_t from = GetState();
    // Faulty and Unknown can be entered from anywhere and left for any valid state, so the table
    // below covers only the other states.
    if (state == Faulty || state == Unknown || from == Faulty || from == Unknown)
        return true;
    switch (from)
    {
    case Uninitialized:
        return state == Initializing || state == Terminating || state == Terminated;
    case Initializing:
        return state == Ready;
    case Ready:
        return state == ReadyInUse || state == Terminating;
    case ReadyInUse:
        return state == Ready || state == TerminatingInUse;
    case Terminating:
        return state == Terminated;
    case TerminatingInUse:
        // EndUse has to store the zero count before it asks for this move.
        return state == Terminating && GetUseCount() == 0;
    case Terminated:
        return state == Uninitialized || state == Initializing;
    default:
        return false;
    }
}

bool SystemComponent::IsReady() const
{
    const uint32_t state = GetState();
    return state == Ready || state == ReadyInUse;
}

bool SystemComponent::SetState(uint32_t state, bool force)
{
    if (!force && !CanTransitionTo(state))
        return false;
    // Runs before the store, so GetState inside the hook still returns the old state.
    OnStateChange(state);
    m_state.store(state);
    return true;
}

bool SystemComponent::MoveTo(uint32_t state)
{
    return SetState(state, false);
}

uint32_t SystemComponent::Initialize()
{
    OnInitialize();
    switch (GetState())
    {
    case Uninitialized:
    case Terminated:
        MoveTo(Initializing);
        // When this returns false the state stays Initializing, and the next Initialize goes to
        // ContinueInitialization instead.
        if (BeginInitialization())
            MoveTo(Ready);
        break;
    case Initializing:
        if (ContinueInitialization())
            MoveTo(Ready);
        break;
    case Ready:
    case ReadyInUse:
        break;
    default:
        TraceUnhandledState();
        break;
    }
    return GetState();
}

void SystemComponent::TraceUnhandledState()
{
    TraceIndentScope indent(2);
    Trace(1);
}

uint32_t SystemComponent::Terminate()
{
    OnTerminate();
    switch (GetState())
    {
    case ReadyInUse:
        // Only marks the request; the use that ends last, or a later call that finds no use, moves
        // on to Terminating.
        MoveTo(TerminatingInUse);
        break;
    case Terminating:
        if (ContinueTermination())
            MoveTo(Terminated);
        break;
    case TerminatingInUse:
        if (GetUseCount() > 0)
            break;
        [[fallthrough]];
    case Uninitialized:
    case Initializing:
    case Ready:
    case Faulty:
    case Unknown:
        MoveTo(Terminating);
        if (BeginTermination())
            MoveTo(Terminated);
        break;
    case Terminated:
        break;
    default:
        TraceUnhandledState();
        break;
    }
    return GetState();
}

bool SystemComponent::Use()
{
    if (!IsReady())
        return false;
    // Only the first use changes the state; further ones just raise the count.
    if (GetState() == Ready)
        MoveTo(ReadyInUse);
    m_useCount.fetch_add(1);
    return true;
}

void SystemComponent::EndUse()
{
    uint32_t count = m_useCount.load();
    // An EndUse without a matching use is ignored, so the count cannot wrap below zero.
    if (count == 0)
        return;
    m_useCount.store(--count);
    if (count != 0)
        return;
    if (GetState() == ReadyInUse)
        MoveTo(Ready);
    else
        MoveTo(Terminating);
}

Result SystemComponent::WaitForState(uint32_t target, uint32_t timeout)
{
    const bool ready = target == Ready;
    // Waiting for Ready only updates the component and does not start it, whereas waiting for
    // Terminated makes a termination attempt itself.
    if (ready)
        Update();
    else
        Terminate();
    // In this branch the thread only polls the state. The comparison is exact, so ReadyInUse does
    // not satisfy a wait for Ready.
    if (timeout == 0 || Scheduler::MustWaitPassively())
    {
        SpinTest test(10, timeout);
        test.SetSignalMode();
        while (TestState() != target && test.Test("SystemComponent", ready ? 265 : 250,
                                                  ready ? "TestState()!=Ready" : "TestState()!=Terminated"))
        {
        }
        return TestState() == target ? Result(Result::Success) : Result(WaitFailed);
    }
    // No other thread dispatches: this one pumps, unless it is inside the dispatch.
    Scheduler* scheduler = Scheduler::GetCurrent();
    // Pumping here would enter the dispatch again from within itself, so the wait fails at once.
    if (scheduler != nullptr && scheduler->IsDispatchingThread())
    {
        SignalError(nullptr, 0, ErrorInvalidWait, 0);
        return Result(WaitFailed);
    }
    SpinTest test(10, timeout);
    test.SetSignalMode();
    for (;;)
    {
        // A zero time-out takes the polling branch above, so the recursion is one level deep. It
        // also repeats the Update or Terminate attempt on every round.
        const Result result = WaitForState(target, 0);
        if (result.IsSuccess())
            return result;
        if (!test.Test("SystemComponent", ready ? 261 : 246,
                       ready ? "WaitForReadyState(0)" : "WaitForTerminatedState(0)"))
            break;
        // Jobs run on this thread between attempts, limited to the time that is left, so that they
        // can advance the component.
        Scheduler::DispatchAll(test.GetRemainingTime());
    }
    SignalError(nullptr, 0, ErrorTimeout, 0);
    return Result(WaitFailed);
}

Result SystemComponent::WaitForReadyState(uint32_t timeout)
{
    return WaitForState(Ready, timeout);
}

Result SystemComponent::WaitForTerminatedState(uint32_t timeout)
{
    return WaitForState(Terminated, timeout);
}

const char* SystemComponent::GetStateName(uint32_t state)
{
    switch (state)
    {
    case Uninitialized:
        return "Uninitialized";
    case Initializing:
        return "Initializing";
    case Ready:
        return "Ready";
    case ReadyInUse:
        return "ReadyInUse";
    case Terminating:
        return "Terminating";
    case TerminatingInUse:
        return "TerminatingInUse";
    case Terminated:
        return "Terminated";
    case Faulty:
        return "Faulty";
    case Unknown:
        return "Unknown";
    // Combined bits end here too: 12 gives "Invalid".
    default:
        return "Invalid";
    }
}

}  // namespace Ostrel
