// System components: the life cycle of single components, the states that groups compute from
// their members, the transition table, state names and the waits for a state.

#include <gtest/gtest.h>

#include <vector>

#include "KitTestSupport.h"
#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/SystemComponents.h"

namespace
{
using Ostrel::SystemComponent;
using Ostrel::SystemComponentGroup;
// Steps components and groups through their states and checks each move. TestComponent decides by
// switches whether a step finishes at once, and a forced SetState puts a component straight into a
// state, so the table and group tests need not walk there. A group steps its members on each
// Initialize or Terminate and derives its own state from theirs. The wait tests repeat such steps
// against a clock that moves only when it is read.
typedef SystemComponent C;

// A component whose initialisation and termination finish only when the test lets them.
class TestComponent : public SystemComponent
{
public:
    explicit TestComponent(const char* name = "Test") : SystemComponent(name) {}
    void DeclareType() override {}
    // Returning false leaves the component in Initializing; the next Initialize then calls
    // ContinueInitialization, not this method again.
    bool BeginInitialization() override
    {
        ++begins;
        return initialiseAtOnce;
    }
    bool ContinueInitialization() override
    {
        ++continues;
        return true;
    }
    bool BeginTermination() override { return terminateAtOnce; }
    // Shares its switch with BeginTermination, so a component held back stays in Terminating
    // through every further attempt until the test sets the switch.
    bool ContinueTermination() override { return terminateAtOnce; }
    void OnStateChange(uint32_t state) override { changes.push_back(state); }
    bool initialiseAtOnce = true;
    bool terminateAtOnce = true;
    int begins = 0;
    int continues = 0;
    std::vector<uint32_t> changes;
};

TEST(KitSystemComponent, LifeCycleOfASingleComponent)
{
    {
        TestComponent plain;
        EXPECT_EQ(plain.GetState(), C::Uninitialized);
        EXPECT_EQ(plain.Initialize(), C::Ready);
        // Even an initialisation that finishes at once passes through Initializing, and both moves
        // are reported.
        EXPECT_EQ(plain.changes, std::vector<uint32_t>({C::Initializing, C::Ready}));
        EXPECT_EQ(plain.Terminate(), C::Terminated);
        EXPECT_EQ(plain.Initialize(), C::Ready);  // a terminated component starts again
    }
    {
        TestComponent slow;
        slow.initialiseAtOnce = false;
        EXPECT_EQ(slow.Initialize(), C::Initializing);
        // Use is refused before Ready, and a refused call does not raise the count, so it needs no
        // EndUse.
        EXPECT_FALSE(slow.Use());
        EXPECT_EQ(slow.GetUseCount(), 0u);
        EXPECT_EQ(slow.Initialize(), C::Ready);
        EXPECT_EQ(slow.begins, 1);
        EXPECT_EQ(slow.continues, 1);
    }
    {
        TestComponent used;
        used.Initialize();
        ASSERT_TRUE(used.Use());
        ASSERT_TRUE(used.Use());
        EXPECT_EQ(used.GetState(), C::ReadyInUse);
        // Termination of a component in use is only noted. Two uses need two EndUse calls: the
        // first leaves the state alone, the second moves it to Terminating, and another Terminate
        // is needed to finish.
        EXPECT_EQ(used.Terminate(), C::TerminatingInUse);
        used.EndUse();
        EXPECT_EQ(used.GetState(), C::TerminatingInUse);
        used.EndUse();
        EXPECT_EQ(used.GetState(), C::Terminating);
        EXPECT_EQ(used.Terminate(), C::Terminated);
    }
    {
        TestComponent scoped;
        scoped.Initialize();
        {
            // The use object takes a use when constructed and gives it back at the end of the
            // block, which returns the component to Ready.
            Ostrel::SystemComponentUse use(scoped);
            EXPECT_TRUE(use.IsUsed());
            EXPECT_EQ(scoped.GetState(), C::ReadyInUse);
        }
        EXPECT_EQ(scoped.GetState(), C::Ready);
    }
}

TEST(KitSystemComponent, TheTransitionTableDecidesEveryMove)
{
    const struct
    {
        uint32_t from;
        uint32_t to;
        bool allowed;
    } cases[] = {
        {C::Uninitialized, C::Initializing, true}, {C::Uninitialized, C::Terminated, true},
        {C::Uninitialized, C::Ready, false},       {C::Initializing, C::Ready, true},
        {C::Initializing, C::Terminating, false},  {C::Ready, C::ReadyInUse, true},
        {C::Ready, C::Terminated, false},          {C::ReadyInUse, C::TerminatingInUse, true},
        {C::Terminating, C::Terminated, true},     {C::Terminating, C::Ready, false},
        {C::Terminated, C::Initializing, true},    {C::Terminated, C::Ready, false},
        {C::Ready, C::Faulty, true},               {C::Faulty, C::Ready, true},
        {C::Unknown, C::Terminated, true},         {C::Ready, 3, false},
    };
    for (const auto& c : cases)
    {
        TestComponent component;
        // The true argument forces the state past the transition table, so any starting state can
        // be set up directly.
        component.SetState(c.from, true);
        EXPECT_EQ(component.SetState(c.to), c.allowed) << C::GetStateName(c.from) << " -> " << c.to;
        // A refused move must leave the old state in place. The last case tries 3, which is no
        // single state: states are separate bits.
        EXPECT_EQ(component.GetState(), c.allowed ? c.to : c.from);
    }
    // TerminatingInUse moves on only once the use count is 0.
    TestComponent used;
    used.Initialize();
    used.Use();
    used.Terminate();
    EXPECT_FALSE(used.SetState(C::Terminating));
}

TEST(KitSystemComponent, StateNames)
{
    // Valid states are the single bits from 1 to 256 that have a name. 0, the combination 3 and
    // the unused bit 512 all read "Invalid".
    const struct
    {
        uint32_t state;
        const char* name;
    } cases[] = {{1, "Uninitialized"}, {2, "Initializing"}, {3, "Invalid"}, {4, "Ready"},
                 {8, "ReadyInUse"},    {16, "Terminating"}, {32, "TerminatingInUse"},
                 {64, "Terminated"},   {128, "Faulty"},     {256, "Unknown"}, {0, "Invalid"}, {512, "Invalid"}};
    for (const auto& c : cases)
        EXPECT_STREQ(C::GetStateName(c.state), c.name) << c.state;
}

TEST(KitSystemComponentGroup, AGroupComputesItsStateFromItsMembers)
{
    // Faulty outweighs Unknown, and Unknown outweighs Ready. A mix of Uninitialized and Ready
    // counts as Initializing, a mix of Ready and Terminated as Terminating, but Uninitialized with
    // Terminated fits no direction and gives Unknown. Use turns Ready and Terminating into their
    // in-use forms, and an empty group is Ready.
    const struct
    {
        std::vector<uint32_t> members;
        bool inUse;
        uint32_t state;
    } cases[] = {
        {{}, false, C::Ready},
        {{C::Ready, C::ReadyInUse}, false, C::Ready},
        {{C::Ready, C::Initializing}, false, C::Initializing},
        {{C::Uninitialized, C::Ready}, false, C::Initializing},
        {{C::Ready, C::Terminated}, false, C::Terminating},
        {{C::Uninitialized, C::Terminated}, false, C::Unknown},
        {{C::Ready, C::Faulty, C::Unknown}, false, C::Faulty},
        {{C::Ready, C::Unknown}, false, C::Unknown},
        {{C::Uninitialized, C::Uninitialized}, false, C::Uninitialized},
        {{C::Terminated}, false, C::Terminated},
        {{C::Ready}, true, C::ReadyInUse},
        {{C::Ready, C::Terminating}, true, C::TerminatingInUse},
        {{C::Terminated}, true, C::Unknown},
    };
    for (const auto& c : cases)
    {
        SystemComponentGroup* group = new SystemComponentGroup("Group");
        for (uint32_t state : c.members)
        {
            TestComponent* member = new TestComponent();
            member->SetState(state, true);
            // The group takes over the reference from new, so the test releases only the group and
            // never the members.
            group->AddComponent(member);
        }
        if (c.inUse)
        {
            // Use is accepted only in a ready state, so the group is forced there first.
            // ComputeState then works from the members and the use count.
            group->SetState(C::Ready, true);
            group->Use();
        }
        EXPECT_EQ(group->ComputeState(), c.state) << C::GetStateName(c.state) << " with " << c.members.size();
        group->Release();
    }
}

TEST(KitSystemComponentGroup, GroupsStepTheirMembersAndHoldTheirReferences)
{
    SystemComponentGroup* group = new SystemComponentGroup("Group");
    TestComponent* quick = new TestComponent("Quick");
    TestComponent* slow = new TestComponent("Slow");
    slow->initialiseAtOnce = false;
    group->AddComponent(quick);
    group->AddComponent(slow);
    EXPECT_EQ(quick->GetGroup(), group);
    EXPECT_EQ(group->FindComponent("Slow"), slow);
    // Names are compared with their case.
    EXPECT_EQ(group->FindComponent("slow"), nullptr);

    // One call steps both members. The quick one is Ready already, but the group stays in
    // Initializing until the slow one has caught up.
    EXPECT_EQ(group->Initialize(), C::Initializing);
    EXPECT_EQ(quick->GetState(), C::Ready);
    EXPECT_EQ(slow->GetState(), C::Initializing);
    EXPECT_EQ(group->FindComponentInState(C::Initializing), slow);
    EXPECT_EQ(group->Initialize(), C::Ready);  // the slow member continues
    EXPECT_EQ(group->Terminate(), C::Terminated);
    EXPECT_EQ(quick->GetState(), C::Terminated);

    // Kinds by type-name pointer; removal gives the group's reference back.
    EXPECT_TRUE(group->IsAKindOf(SystemComponentGroup::TypeName));
    EXPECT_TRUE(group->IsAKindOf(C::TypeName));
    EXPECT_FALSE(quick->IsAKindOf(SystemComponentGroup::TypeName));
    // Keeps the component alive past its removal. The count goes from 1 to 2 here and back to 1
    // when the group gives up its reference; without this call the checks below would touch a
    // deleted object.
    quick->AddRef();
    EXPECT_TRUE(group->RemoveComponent(quick));
    EXPECT_FALSE(group->RemoveComponent(quick));
    EXPECT_EQ(quick->GetRefCount(), 1);
    EXPECT_EQ(quick->GetGroup(), nullptr);
    quick->Release();
    group->Release();
}

class KitSystemComponentWait : public kitTest::KitClockFixture
{
};

TEST_F(KitSystemComponentWait, WaitsSucceedAtOnceFailAfterOnePollAndAreRefusedInsideADispatch)
{
    // Each reading moves the clock by 1; with a step of 0 no time would ever pass for a wait.
    clock.step = 1;
    TestComponent quick;
    // A time-out of 0 still allows one attempt, and a component that was never initialised may go
    // straight to Terminated.
    EXPECT_EQ(quick.WaitForTerminatedState(0).GetReturnCode(), Ostrel::Result::Success);

    TestComponent stuck;
    stuck.Initialize();
    stuck.terminateAtOnce = false;
    Ostrel::ClearError();
    EXPECT_EQ(stuck.WaitForTerminatedState(0).GetReturnCode(), C::WaitFailed);
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorTimeout);
    // A failed wait does not undo what it began: the component stays in Terminating, and the later
    // waits pick it up from there.
    EXPECT_EQ(stuck.GetState(), C::Terminating);
    TestComponent notReady;
    notReady.initialiseAtOnce = false;
    notReady.Initialize();
    EXPECT_EQ(notReady.WaitForReadyState(0).GetReturnCode(), C::WaitFailed);

    // From inside a job of the dispatching thread, a wait with a time-out fails at once.
    kitTest::KitCore kit(false);
    class Waiter : public Ostrel::Job
    {
    public:
        explicit Waiter(SystemComponent* component) : m_component(component) {}
        void Execute() override
        {
            // Cleared first, so the code read afterwards can only come from this wait.
            // ErrorInvalidWait tells a refused wait from one that ran out of time.
            Ostrel::ClearError();
            result = m_component->WaitForTerminatedState(100).GetReturnCode();
            error = Ostrel::GetLastErrorCode();
        }
        uint32_t result = 0;
        uint32_t error = 0;

    private:
        SystemComponent* m_component;
    };
    Waiter* waiter = new Waiter(&stuck);
    // The test's own reference keeps the job alive after the scheduler has run it, so its results
    // can still be read.
    waiter->AddRef();
    kit.core->GetScheduler()->Queue(waiter);
    // The core was made without a worker thread, so the job runs inside this call, on the test's
    // thread.
    kit.core->GetScheduler()->Dispatch(Ostrel::Scheduler::NoTimeout, 0);
    EXPECT_EQ(waiter->result, C::WaitFailed);
    EXPECT_EQ(waiter->error, Ostrel::ErrorInvalidWait);
    waiter->Release();

    // Outside a dispatch, with a time-out: it pumps until the kit clock passes it.
    clock.step = 10;
    Ostrel::ClearError();
    EXPECT_EQ(stuck.WaitForTerminatedState(40).GetReturnCode(), C::WaitFailed);
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorTimeout);
    // Lets the next ContinueTermination succeed, so the same component that failed three waits now
    // reaches Terminated.
    stuck.terminateAtOnce = true;
    EXPECT_EQ(stuck.WaitForTerminatedState(40).GetReturnCode(), Ostrel::Result::Success);
}

TEST(KitSystemComponents, TheCoreHoldsTheCallRegisterInItsCoreGroup)
{
    kitTest::KitCore kit(false);
    Ostrel::SystemComponents* components = kit.core->GetSystemComponents();
    EXPECT_STREQ(components->GetName().CStr(), "System Components");
    Ostrel::SystemComponentGroup* core = components->GetCore();
    EXPECT_STREQ(core->GetName().CStr(), "Core");
    EXPECT_EQ(components->FindComponent("Core"), core);
    SystemComponent* calls = core->FindComponent("CallContextRegister");
    // The group must hold the very object that the core hands out itself, not a second register of
    // the same name.
    ASSERT_EQ(calls, kit.core->GetCallRegister());
    EXPECT_TRUE(calls->IsAKindOf(Ostrel::CallContextRegister::TypeName));
    EXPECT_EQ(calls->GetState(), C::Ready);
    EXPECT_EQ(core->GetState(), C::Ready);
}
}  // namespace
