// The online UI flow and the state base with states built for the test: start, stop and
// transitions (36 changes nothing; a change to the current state leaves and enters it with both
// transition fields on it; unregistered ids are logged and change nothing), actions refused while
// a call is in progress, Update's report and its forced moves for a logged-out player, the state's
// calls (success, failure to the error page or the connection-error state, a call left behind or
// replaced moving nothing), the menu callback and focus memory, and the failure texts.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../Core/KitTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"

namespace
{
using namespace Ostrel;

std::vector<std::string> s_trail;

class TestState : public UIState
{
public:
    TestState(uint32_t id, uint32_t pageId, bool requiresLogin = false)
        : m_id(id), m_pageId(pageId), m_requiresLogin(requiresLogin)
    {
    }
    uint32_t GetId() const override { return m_id; }
    uint32_t GetPageId() const override { return m_pageId; }
    const char* GetName() const override { return "TestState"; }
    bool RequiresLogin() const override { return m_requiresLogin; }
    void BuildPage() override
    {
        UIFlow* flow = UIFlow::GetInstance();
        s_trail.push_back("enter " + std::to_string(m_id) + Transition(flow));
        UIPage* page = flow->GetCurrentPage();
        page->AddAction(new UIChangeStateAction(UIActionID::Next, UIAction::Forward, 6));
        page->AddAction(new UIAction(new UIStateMenuCallback(this), UIActionID::Select, UIAction::Forward, nullptr));
        page->AddMenuItem(new UIMenuItem(UIMenuItemID::QuickMatch, new ChangeStateCallback(6)));
        page->AddMenuItem(new UIMenuItem(UIMenuItemID::CreateMatch, new ChangeStateCallback(0)));
        if (fixedFocus != UIElement::LASTID)
            SetFixedFocus(fixedFocus);
    }
    void OnLeave() override { s_trail.push_back("leave " + std::to_string(m_id) + Transition(UIFlow::GetInstance())); }
    void BuildErrorPage(UIPage& page) override { AddTextAndAction(page, 6033, UIActionID::Ok, m_id); }

    uint32_t fixedFocus = UIElement::LASTID;

private:
    static std::string Transition(UIFlow* flow)
    {
        const auto id = [](UIState* state) { return state != nullptr ? std::to_string(state->GetId()) : "-"; };
        return " (" + id(flow->GetPreviousState()) + ">" + id(flow->GetNextState()) + ")";
    }
    uint32_t m_id;
    uint32_t m_pageId;
    bool m_requiresLogin;
};

// Keeps the page the error handling made.
class TestErrorState : public TestState
{
public:
    TestErrorState() : TestState(UIState::ErrorStateId, UIState::ErrorPageId) {}
    bool CreatesPage() const override { return false; }
    void BuildPage() override {}
};

class KitUIFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_trail.clear();
        // The connection-error state shows page 4004 of its own.
        for (uint32_t id : {0u, 1u, 5u, 6u})
            flow.RegisterState(states[id] = new TestState(id, id == 5 ? 4004 : 4000 + id));
        flow.RegisterState(new TestErrorState());
    }
    // A call of the current state that is in progress.
    CallContext* StartCall(UICallbackRoot* success, UICallbackRoot* failure)
    {
        CallContext* call = flow.GetCurrentState()->CreateCallContext(success, failure);
        EXPECT_TRUE(call->Start());
        return call;
    }
    kitTest::KitCore core{false};
    UIFlow flow;
    TestState* states[7] = {};
};

TEST_F(KitUIFlow, RegisteredInSlotEightWithTheEnglishTable)
{
    EXPECT_EQ(UIFlow::GetInstance(), &flow);
    EXPECT_EQ(InstanceTable::GetInstance(InstanceUIFlow, 0), static_cast<InstanceControl*>(&flow));
    EXPECT_EQ(flow.GetInitialStateId(), 42u);
    EXPECT_EQ(flow.GetLanguage(), 0u);
    EXPECT_EQ(flow.GetLocalization().GetMessage(UIPageID::Error), "Error");
    // A language without a table keeps the current one.
    flow.SetLanguage(3);
    EXPECT_EQ(flow.GetLanguage(), 0u);
    Localization* french = new Localization("French");
    french->SetMessage(UIPageID::Error, "Erreur");
    EXPECT_TRUE(flow.AddLocalization(3, french));
    flow.SetLanguage(3);
    EXPECT_EQ(UIElement::TextOf(UIPageID::Error), "Erreur");
    flow.SetLanguage(0);
    {
        // A second flow is not registered.
        UIFlow second;
        EXPECT_EQ(UIFlow::GetInstance(), &flow);
    }
    EXPECT_EQ(UIFlow::GetInstance(), &flow);
}

TEST_F(KitUIFlow, StartStopAndTransitions)
{
    kitTest::LogCapture log;
    EXPECT_EQ(flow.GetCurrentStateId(), 36u);
    flow.Stop();
    // The initial id 42 names no state: logged, nothing entered.
    flow.Start();
    EXPECT_EQ(flow.GetCurrentStateId(), 36u);
    EXPECT_EQ(flow.GetCurrentPage(), nullptr);
    flow.SetInitialState(77);
    EXPECT_EQ(flow.GetInitialStateId(), 42u);
    EXPECT_EQ(log.Lines().size(), 2u);
    flow.SetInitialState(0);
    flow.Start();
    EXPECT_EQ(flow.GetCurrentStateId(), 0u);
    ASSERT_NE(flow.GetCurrentPage(), nullptr);
    EXPECT_EQ(flow.GetCurrentPage()->GetId(), 4000u);

    UIPage* page = flow.GetCurrentPage();
    flow.ChangeState(36);
    EXPECT_EQ(flow.GetCurrentPage(), page);
    EXPECT_EQ(flow.GetCurrentStateId(), 0u);
    EXPECT_EQ(flow.GetPreviousState(), nullptr);
    EXPECT_EQ(flow.GetNextState(), nullptr);
    flow.ChangeState(99);
    EXPECT_EQ(flow.GetCurrentPage(), page);
    EXPECT_EQ(log.Lines().size(), 3u);

    s_trail.clear();
    flow.ChangeState(0);
    EXPECT_EQ(s_trail, std::vector<std::string>({"leave 0 (0>0)", "enter 0 (0>0)"}));
    EXPECT_EQ(flow.GetPreviousState(), nullptr);
    flow.ChangeState(6);
    EXPECT_EQ(s_trail.back(), "enter 6 (0>6)");
    flow.Stop();
    EXPECT_EQ(s_trail.back(), "leave 6 (6>0)");
    EXPECT_EQ(flow.GetCurrentStateId(), 36u);
    EXPECT_EQ(flow.GetCurrentPage(), nullptr);
}

TEST_F(KitUIFlow, ActionsWaitForTheCallAndUpdateReportsChanges)
{
    flow.SetInitialState(0);
    flow.Start();
    EXPECT_FALSE(flow.ExecuteAction(UIActionID::Login));
    CallContext* call = StartCall(new ChangeStateCallback(1), new ChangeStateCallback(5));
    EXPECT_TRUE(flow.IsCallInProgress());
    EXPECT_FALSE(flow.ExecuteAction(UIActionID::Next));
    EXPECT_EQ(flow.GetCurrentStateId(), 0u);
    // The call succeeds: its success callback moves the flow; the state holds no call after.
    call->SetSuccess();
    EXPECT_EQ(flow.GetCurrentStateId(), 1u);
    EXPECT_EQ(states[0]->GetCallContext(), nullptr);
    EXPECT_TRUE(flow.ExecuteAction(UIActionID::Next));
    EXPECT_EQ(flow.GetCurrentStateId(), 6u);

    // A new page reports once, then a quiet frame reports nothing.
    EXPECT_TRUE(flow.Update());
    EXPECT_FALSE(flow.Update());
}

TEST_F(KitUIFlow, UpdateForcesALoggedOutPlayerToPlayOnline)
{
    CVLobbyBinding binding(SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", 1, "key", ""));
    UIFlow& local = flow;
    TestState* guarded = new TestState(8, 4008, true);
    local.RegisterState(guarded);
    local.SetInitialState(8);
    local.Start();
    // A call in progress holds the flow where it is.
    CallContext* call = StartCall(nullptr, nullptr);
    local.Update();
    EXPECT_EQ(local.GetCurrentStateId(), 8u);
    call->SetSuccess();
    local.Update();
    EXPECT_EQ(local.GetCurrentStateId(), 1u);
    // States that need no login stay.
    local.Update();
    EXPECT_EQ(local.GetCurrentStateId(), 1u);
}

TEST_F(KitUIFlow, FailedCallsShowTheErrorPageOrTheConnectionError)
{
    CVLobbyBinding binding(SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", 1, "key", ""));
    flow.SetInitialState(0);
    flow.Start();
    struct Case
    {
        uint32_t result;
        uint32_t state;
        uint32_t page;
    };
    for (const Case& c : {Case{0x80030001, 5, 4004}, Case{0x80050002, 5, 4004}, Case{0x80030066, 37, 4040}})
    {
        SCOPED_TRACE(c.result);
        flow.ChangeState(0);
        CallContext* call = StartCall(new ChangeStateCallback(6), new UIState::UIStateErrorCallback(states[0]));
        call->SetFailure(Result(c.result));
        EXPECT_EQ(flow.GetCurrentStateId(), c.state);
        ASSERT_NE(flow.GetCurrentPage(), nullptr);
        EXPECT_EQ(flow.GetCurrentPage()->GetId(), c.page);
        EXPECT_EQ(UIState::GetLastCallResult().GetReturnCode(), c.result);
        if (c.state == 37)
        {
            // The failed state's own error page, kept by the error state.
            ASSERT_EQ(flow.GetCurrentPage()->GetTexts().size(), 1u);
            EXPECT_EQ(flow.GetCurrentPage()->GetTexts().front()->GetId(), 6033u);
            EXPECT_TRUE(flow.ExecuteAction(UIActionID::Ok));
            EXPECT_EQ(flow.GetCurrentStateId(), 0u);
        }
    }
}

TEST_F(KitUIFlow, CallsLeftOrReplacedMoveNothing)
{
    flow.SetInitialState(0);
    flow.Start();
    // Leaving with a call out cancels it; no second transition comes from inside Leave.
    StartCall(new ChangeStateCallback(1), new ChangeStateCallback(5));
    ASSERT_TRUE(flow.ExecuteAction(UIActionID::Next) == false);
    flow.GetCurrentState()->Leave();
    EXPECT_EQ(flow.GetCurrentStateId(), 0u);
    EXPECT_EQ(states[0]->GetCallContext(), nullptr);
    flow.ChangeState(0);

    // A second call detaches the first: the first one's answer moves nothing.
    CallContext* first = StartCall(new ChangeStateCallback(1), new ChangeStateCallback(5));
    first->AddRef();
    CallContext* second = StartCall(new ChangeStateCallback(6), new ChangeStateCallback(5));
    first->SetSuccess();
    EXPECT_EQ(flow.GetCurrentStateId(), 0u);
    first->Release();
    second->SetSuccess();
    EXPECT_EQ(flow.GetCurrentStateId(), 6u);

    // A context already finished is not held: it would never complete again.
    CallContext* done = new CallContext();
    ASSERT_TRUE(done->Start());
    done->SetSuccess();
    flow.GetCurrentState()->StartCall(new ChangeStateCallback(1), nullptr, done);
    EXPECT_EQ(flow.GetCurrentState()->GetCallContext(), nullptr);
    EXPECT_FALSE(flow.IsCallInProgress());

    // A call that never started goes with the state's leaving.
    flow.GetCurrentState()->CreateCallContext(new ChangeStateCallback(1), nullptr);
    EXPECT_FALSE(flow.IsCallInProgress());
    flow.ChangeState(0);
    EXPECT_EQ(states[6]->GetCallContext(), nullptr);
}

TEST_F(KitUIFlow, MenuSelectionAndFocusMemory)
{
    flow.SetInitialState(0);
    flow.Start();
    flow.Update();
    EXPECT_EQ(flow.GetCurrentPage()->GetFocus(), uint32_t(UIMenuItemID::QuickMatch));
    // Select before any selection does nothing.
    EXPECT_TRUE(flow.ExecuteAction(UIActionID::Select));
    EXPECT_EQ(flow.GetCurrentStateId(), 0u);
    // The item used is focused when the state comes back.
    flow.GetCurrentPage()->SelectMenuItem(UIMenuItemID::CreateMatch);
    EXPECT_TRUE(flow.ExecuteAction(UIActionID::Select));
    EXPECT_EQ(flow.GetCurrentStateId(), 0u);
    EXPECT_EQ(states[0]->GetMenuFocus(), uint32_t(UIMenuItemID::CreateMatch));
    EXPECT_EQ(flow.GetCurrentPage()->GetFocus(), uint32_t(UIMenuItemID::CreateMatch));
    // A fixed focus wins on entry.
    states[6]->fixedFocus = UIActionID::Next;
    flow.ChangeState(6);
    EXPECT_EQ(flow.GetCurrentPage()->GetFocus(), uint32_t(UIActionID::Next));
}

TEST_F(KitUIFlow, TheGameContextAsksTheFlowsState)
{
    flow.RegisterState(new TestState(CVGameContext::WaitingForPlayersState, 4022));
    flow.SetInitialState(0);
    flow.Start();
    CVGameContext game;
    ASSERT_TRUE(game.CreateGame(EmbrinGame()));
    const auto event = [&](uint32_t type) {
        NotificationEvent participant;
        participant.m_type = type;
        participant.m_firstParameter = 950;
        participant.m_text = "Cid";
        game.ProcessNotificationEvent(participant);
    };
    // Not waiting for players: a leaving participant is marked.
    event(900002);
    event(900001);
    EmbrinStats row;
    ASSERT_TRUE(game.GetParticipantStats(950, &row));
    EXPECT_EQ(row.status, EmbrinStats::Leaving);
    // Waiting for players: removed; a state told as a listener hears of it.
    flow.ChangeState(CVGameContext::WaitingForPlayersState);
    struct Listening : TestState
    {
        Listening() : TestState(40, 4040) {}
        void OnParticipantsChanged() override { ++heard; }
        int heard = 0;
    } listening;
    game.AddParticipantListener(&listening);
    event(900001);
    EXPECT_FALSE(game.GetParticipantStats(950, nullptr));
    EXPECT_EQ(listening.heard, 1);
    game.RemoveParticipantListener(&listening);
}

// The host's thread drives the flow frame by frame under the core lock while another thread
// completes the calls, as the kit's worker does; some calls are left behind (the host moves the
// flow while they run), and their late completion must move nothing.
TEST(KitUIFlowThreads, AHostThreadDrivesTheFlowWhileCallsCompleteElsewhere)
{
    kitTest::KitCore core{true};
    s_trail.clear();
    UIFlow flow;
    for (uint32_t id : {0u, 1u, 5u, 6u})
        flow.RegisterState(new TestState(id, id == 5 ? 4004 : 4000 + id));
    flow.RegisterState(new TestErrorState());
    flow.SetInitialState(0);
    {
        ScopedCS hold(Core::GetCoreLock());
        flow.Start();
    }
    std::atomic<CallContext*> handed{nullptr};
    std::atomic<bool> finished{false};
    std::atomic<int> completed{0};
    std::thread worker([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int n = 0;
        while (!finished.load() && std::chrono::steady_clock::now() < end)
        {
            CallContext* call = handed.exchange(nullptr);
            if (call == nullptr)
            {
                usleep(200);
                continue;
            }
            if (++n % 3 == 0)
                call->SetFailure(Result(0x80030066));
            else
                call->SetSuccess();
            completed.fetch_add(1);
            call->Release();
        }
    });
    int mismatches = 0;
    int rounds = 0;
    std::thread host([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (; rounds < 120 && std::chrono::steady_clock::now() < end; ++rounds)
        {
            uint32_t expected = 0;
            {
                ScopedCS hold(Core::GetCoreLock());
                flow.Update();
                UIState* state = flow.GetCurrentState();
                expected = state->GetId() == 6 ? 0 : 6;
                CallContext* call =
                    state->CreateCallContext(new ChangeStateCallback(expected), new UIState::UIStateErrorCallback(state));
                call->Start();
                call->AddRef();  // the worker's
                handed.store(call);
                if (rounds % 5 == 4)
                {
                    // Left while its call runs: the late completion finds nothing.
                    flow.ChangeState(1);
                    expected = 1;
                }
            }
            // Frames until the call is done (bounded).
            bool settled = false;
            for (int frame = 0; frame < 20000 && !settled; ++frame)
            {
                {
                    ScopedCS hold(Core::GetCoreLock());
                    flow.Update();
                    settled = !flow.IsCallInProgress() && handed.load() == nullptr;
                    if (settled && flow.GetCurrentStateId() != expected && flow.GetCurrentStateId() != 37)
                        ++mismatches;
                    if (settled && flow.GetCurrentStateId() == 37)
                    {
                        EXPECT_TRUE(flow.ExecuteAction(UIActionID::Ok));
                    }
                    (void)flow.GetCurrentPage()->GetFocus();
                }
                if (!settled)
                    usleep(100);
            }
        }
    });
    host.join();
    finished.store(true);
    worker.join();
    EXPECT_EQ(rounds, 120);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(completed.load(), 120);
    ScopedCS hold(Core::GetCoreLock());
    flow.Stop();
}

TEST(UIStateTest, FailureTextsOfGameOperations)
{
    const struct
    {
        uint32_t result;
        uint32_t join;
        uint32_t quick;
        uint32_t again;
    } cases[] = {
        {0x80080005, 6029, 6023, 6041}, {0x80010004, 6026, 6023, 6041}, {0x80030073, 6028, 6025, 6043},
        {0x80080004, 6028, 6025, 6043}, {0x80080003, 6027, 6024, 6042}, {0x80080006, 6030, 6023, 6041},
        {0x80080009, 6026, 6023, 6041},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.result);
        UIState::SetLastCallResult(Result(c.result));
        EXPECT_EQ(UIState::GetJoinErrorTextId(), c.join);
        EXPECT_EQ(UIState::GetQuickMatchErrorTextId(), c.quick);
        EXPECT_EQ(UIState::GetPlayAgainErrorTextId(), c.again);
    }
}
}  // namespace
