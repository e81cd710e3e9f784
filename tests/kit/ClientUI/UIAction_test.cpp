// The online menus' elements and actions: an element's label and text from the flow's table
// ("NO NAME" without one), its status from the callback it owns, replaced and refreshed; an action
// whose status is not 0 answers 36 without its callback, a change-state action its target, a
// state-bound callback the member's answer; validation without a callback passes; deleting an
// action deletes both of its callbacks once. A menu: nothing selected (0) at first, selection by
// id, and a disabled item answering 36 without its callback. The flow answers the leaderboard's
// call-in-progress question while it lives.

#include <gtest/gtest.h>

#include "kit/ClientUI/Foundation/UIAction.h"
#include "kit/ClientUI/Foundation/UIMenu.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/Leaderboard.h"

namespace
{
using namespace Ostrel;

// Counts its deletions and calls; answers what it is told.
struct Counted
{
    int calls = 0;
    int deleted = 0;
};

class CountedCallback : public UICallbackRoot
{
public:
    CountedCallback(Counted& counts, uint32_t answer) : m_counts(counts), m_answer(answer) {}
    ~CountedCallback() override { ++m_counts.deleted; }
    uint32_t Call() override
    {
        ++m_counts.calls;
        return m_answer;
    }

private:
    Counted& m_counts;
    uint32_t m_answer;
};

class CountedValidation : public UIActionValidationCallbackBase
{
public:
    CountedValidation(Counted& counts, bool answer) : m_counts(counts), m_answer(answer) {}
    ~CountedValidation() override { ++m_counts.deleted; }
    bool Validate() override
    {
        ++m_counts.calls;
        return m_answer;
    }

private:
    Counted& m_counts;
    bool m_answer;
};

struct State
{
    uint32_t Next() { return 6; }
    int32_t Busy() { return busy; }
    int32_t busy = 0;
};

TEST(UIElementTest, LabelTextAndStatus)
{
    {
        UIElement orphan(UIActionID::Login, nullptr);
        EXPECT_EQ(orphan.GetLabel(), "NO NAME");
    }
    UIFlow flow;
    UIElement login(UIActionID::Login, nullptr);
    EXPECT_EQ(login.GetLabel(), "Login");
    EXPECT_EQ(login.GetSecondText(), "");
    EXPECT_TRUE(login.IsEnabled());
    EXPECT_FALSE(login.RefreshStatus());
    // The text is looked up afresh; the label stays as it was made.
    flow.GetLocalization().SetMessage(UIActionID::Login, "Sign in");
    EXPECT_EQ(login.GetText(), "Sign in");
    EXPECT_EQ(login.GetLabel(), "Login");
    UIElement unknown(1234567, nullptr);
    EXPECT_EQ(unknown.GetText(), "NO NAME");

    State state;
    state.busy = 1;
    UIElement select(UIActionID::Select, new UIStatusCallback<State>(&state, &State::Busy));
    EXPECT_FALSE(select.IsEnabled());
    EXPECT_FALSE(select.RefreshStatus());
    state.busy = 0;
    EXPECT_TRUE(select.RefreshStatus());
    EXPECT_TRUE(select.IsEnabled());
    select.SetStatusCallback(new UIStatusConstant(3));
    EXPECT_EQ(select.GetStatus(), 3);
    select.SetStatusCallback(nullptr);
    EXPECT_EQ(select.GetStatus(), 0);

    UIStatusConstant constant(2);
    UIStatusCallbackBase* copy = constant.Clone();
    EXPECT_EQ(copy->GetStatus(), 2);
    delete copy;
    UIStatusCallback<State> bound(&state, &State::Busy);
    copy = bound.Clone();
    state.busy = 4;
    EXPECT_EQ(copy->GetStatus(), 4);
    delete copy;
    EXPECT_EQ(UIElement::LASTID, 0xFFFFFFFFu);
}

TEST(UIActionTest, ExecuteValidateAndOwnership)
{
    Counted callback, validation;
    {
        State state;
        UIAction action(new CountedCallback(callback, 12), UIActionID::Next, UIAction::Forward,
                        new UIStatusCallback<State>(&state, &State::Busy), new CountedValidation(validation, false));
        EXPECT_EQ(action.GetKind(), 1u);
        EXPECT_EQ(action.Execute(), 12u);
        // A status turned non-zero: 36, the callback not called.
        state.busy = 1;
        EXPECT_EQ(action.Execute(), UINoTransition);
        EXPECT_EQ(callback.calls, 1);
        EXPECT_FALSE(action.Validate());
        EXPECT_EQ(validation.calls, 1);
    }
    EXPECT_EQ(callback.deleted, 1);
    EXPECT_EQ(validation.deleted, 1);

    UIAction plain(nullptr, UIActionID::Back, UIAction::Backward, nullptr);
    EXPECT_TRUE(plain.Validate());
    EXPECT_EQ(plain.Execute(), UINoTransition);

    UIChangeStateAction back(UIActionID::Back, UIAction::Backward, 4);
    EXPECT_EQ(back.Execute(), 4u);
    EXPECT_EQ(back.GetTarget(), 4u);
    EXPECT_TRUE(back.Validate());

    State state;
    UIAction bound(new UICallback<State>(&state, &State::Next), UIActionID::Select, UIAction::Forward, nullptr);
    EXPECT_EQ(bound.Execute(), 6u);
    ChangeStateCallback fixed(9);
    EXPECT_EQ(fixed.Call(), 9u);
}
TEST(UIMenuTest, SelectionAndDisabledItems)
{
    Counted counts;
    {
        UIMenu menu;
        EXPECT_EQ(menu.GetSelectedId(), 0u);
        EXPECT_EQ(menu.Select(UIMenuItemID::Login), nullptr);
        State state;
        menu.AddItem(new UIMenuItem(UIMenuItemID::Login, new CountedCallback(counts, 3)));
        menu.AddItem(new UIMenuItem(UIMenuItemID::QuickMatch, new CountedCallback(counts, 8),
                                    new UIStatusCallback<State>(&state, &State::Busy)));
        menu.AddItem(new UIMenuItem(UIMenuItemID::Login, new CountedCallback(counts, 4)));
        // The first item with the id.
        ASSERT_NE(menu.Select(UIMenuItemID::Login), nullptr);
        EXPECT_EQ(menu.GetSelected(), menu.GetItems().front());
        EXPECT_EQ(menu.GetSelectedId(), uint32_t(UIMenuItemID::Login));
        EXPECT_EQ(menu.GetSelected()->Execute(), 3u);
        UIMenuItem* quick = menu.FindItem(UIMenuItemID::QuickMatch);
        ASSERT_NE(quick, nullptr);
        state.busy = 1;
        EXPECT_EQ(quick->Execute(), UINoTransition);
        EXPECT_EQ(counts.calls, 1);
        state.busy = 0;
        EXPECT_EQ(quick->Execute(), 8u);
        EXPECT_EQ(menu.Select(UIMenuItemID::Logout), nullptr);
        EXPECT_EQ(menu.GetSelectedId(), 0u);
    }
    // The menu deletes its items, each item its callback.
    EXPECT_EQ(counts.deleted, 3);
}
bool s_flowBusy = false;
bool FlowBusy(const UIFlow&)
{
    return s_flowBusy;
}

TEST(UIFlowHooksTest, TheLeaderboardWaitsForTheFlowsCall)
{
    Leaderboard board;
    board.AddEntry(3, 100);
    board.AddEntry(5, 101);
    UIFlow::SetCallInProgressQuery(FlowBusy);
    {
        UIFlow flow;
        s_flowBusy = true;
        board.SelectEntry(5);
        EXPECT_EQ(board.GetCurrentKey(), 3u);
        s_flowBusy = false;
        board.SelectEntry(5);
        EXPECT_EQ(board.GetCurrentKey(), 5u);
    }
    // Without a flow there is no call.
    s_flowBusy = true;
    board.SelectEntry(3);
    EXPECT_EQ(board.GetCurrentKey(), 3u);
    s_flowBusy = false;
    UIFlow::SetCallInProgressQuery(nullptr);
}
}  // namespace
