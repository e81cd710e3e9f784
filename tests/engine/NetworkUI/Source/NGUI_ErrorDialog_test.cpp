// The network error dialog's base over an error manager of its own: the buttons of the
// resolution codes, the claim and its trace line, the steps of opening, changing over and closing
// as the concrete dialog reports them, resolving through a button, and the test mode.

#include "NetworkUI/NGUI_ErrorDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TW_TestSupport.h"

namespace
{
// A dialog whose answers the test sets and whose calls it records.
class TestDialog : public ngUiErrorDialog
{
public:
    // The manager is only passed on to the base; this class does not register itself as a
    // listener, which the fixture does in SetUp.
    explicit TestDialog(ngErrorManager* manager) : ngUiErrorDialog(manager) {}

    // Wanting and opening start out as yes, so a raised error opens the dialog without an Update.
    // The change-over and the closing start out as not done, so the dialog waits in those two
    // until a test sets the flag.
    bool wants = true;
    bool canOpen = true;
    bool transitionDone = false;
    bool closed = false;
    std::vector<std::string> calls;
    // Ids seen in the shown slot by Open and FinishTransition, in call order; 0 stands for an
    // empty slot. It proves the slot is filled before either call is made.
    std::vector<ngErrorID> opened;

    bool WantsError(const ngError&) override { return wants; }
    bool CanOpen() override { return canOpen; }
    void Open() override
    {
        calls.push_back("Open");
        opened.push_back(GetShown().error != nullptr ? GetShown().error->GetId() : 0);
    }
    void BeginTransition() override { calls.push_back("BeginTransition"); }
    bool IsTransitionDone() override { return transitionDone; }
    void FinishTransition() override
    {
        calls.push_back("FinishTransition");
        opened.push_back(GetShown().error != nullptr ? GetShown().error->GetId() : 0);
    }
    void Close() override { calls.push_back("Close"); }
    bool IsClosed() override { return closed; }
    void OnClosed() override { calls.push_back("OnClosed"); }
    void Render() override {}
};

class ngUiErrorDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { errors.AddListener(&dialog); }
    void TearDown() override
    {
        // The listener goes first, so resolving what a test left queued no longer calls into the
        // dialog.
        errors.RemoveListener(&dialog);
        errors.ResolveAllErrors(ngErrorResolution_Automatic, ngErrorResolution_Automatic);
    }
    // Options have to be added before QueueError, because the dialog can claim the error, build
    // its buttons and open inside that call. Nothing here deletes the error once it is queued.
    void Raise(ngErrorID id, std::vector<int32_t> options = {ngErrorOption_Dismiss})
    {
        ngError* error = new ngError(id, "text");
        for (int32_t option : options)
            error->AddOption(option);
        errors.QueueError(error);
    }

    // Declared before the dialog, which is built with its address and so must be destroyed first.
    ngErrorManager errors;
    TestDialog dialog{&errors};
};

TEST(ngUiErrorButtonTest, KindAndLabelByResolutionCode)
{
    struct Case
    {
        int32_t resolution;
        int32_t kind;
        const char* label;
    };
    // Codes 3 and 5 share the kind and label of a dismissal, 4 and 6 those of a retry. Zero, a
    // negative and an unlisted code fall to kind 0.
    const Case cases[] = {{3, 1, "Dismiss"}, {4, 3, "Retry"}, {5, 1, "Dismiss"}, {6, 3, "Retry"},
                          {9, 0, "Unknown"}, {0, 0, "Unknown"}, {-1, 0, "Unknown"}};
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.resolution);
        const ngUiErrorButton button = ngUiErrorButton_ForResolution(row.resolution);
        EXPECT_EQ(button.kind, row.kind);
        EXPECT_STREQ(button.label.c_str(), row.label);
        // The code is carried through unchanged even where the label is Unknown, so -1 stays -1.
        EXPECT_EQ(button.resolution, row.resolution);
    }
}

TEST_F(ngUiErrorDialogTest, ClaimsTheTopErrorWithItsButtonsAndOpens)
{
    // The capture has to exist before the error is raised, since the claim is traced during that
    // call.
    twLogCapture capture;
    Raise(ngErrorID_Session_ConnectionToHostLost, {4, 9});
    EXPECT_NE(capture.Text().find("ngUiErrorDialog claiming error "), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find(" with ID 39 ("), std::string::npos);
    ASSERT_EQ(dialog.GetState(), ngUiErrorDialog::State_Open);
    EXPECT_EQ(dialog.GetPendingState(), ngUiErrorDialog::Pending_None);
    const ngUiErrorSlot& shown = dialog.GetShown();
    ASSERT_NE(shown.error, nullptr);
    EXPECT_EQ(shown.error->GetResolution(), ngErrorResolution_Claimed);
    // An assertion that ends the test, because the checks below index both buttons. Code 9 still
    // gets a button, in the order the options were added.
    ASSERT_EQ(shown.buttons.size(), 2u);
    EXPECT_STREQ(shown.buttons[0].label.c_str(), "Retry");
    EXPECT_EQ(shown.buttons[0].kind, 3);
    EXPECT_EQ(shown.buttons[0].resolution, 4);
    EXPECT_STREQ(shown.buttons[1].label.c_str(), "Unknown");
    EXPECT_EQ(shown.buttons[1].kind, 0);
    EXPECT_EQ(shown.buttons[1].resolution, 9);
    EXPECT_EQ(dialog.calls, std::vector<std::string>({"Open"}));
}

TEST_F(ngUiErrorDialogTest, AnErrorNotWantedIsLeftToTheManager)
{
    dialog.wants = false;
    Raise(ngErrorID_Session_ConnectionToHostLost);
    EXPECT_EQ(dialog.GetState(), ngUiErrorDialog::State_Closed);
    // Unclaimed, the error does not stay queued once Raise returns.
    EXPECT_FALSE(errors.HasErrors());
    EXPECT_TRUE(dialog.calls.empty());
}

// The step table: what each state does with what the concrete dialog reports.
TEST_F(ngUiErrorDialogTest, StepsOpenChangeOverAndClose)
{
    // Losing priority before the dialog could open leaves nothing pending.
    dialog.canOpen = false;
    Raise(ngErrorID_GameJoinResult_JoinTimeout);
    EXPECT_EQ(dialog.GetPendingState(), ngUiErrorDialog::Pending_Error);
    // The second claim takes over the pending slot from the first while the dialog is still
    // closed.
    Raise(ngErrorID_Session_ConnectionToHostLost);  // ranks above 5
    EXPECT_EQ(dialog.GetPending().error->GetId(), ngErrorID_Session_ConnectionToHostLost);
    // Called on the dialog directly, so the manager still holds both errors. They have to be
    // resolved before the next part starts.
    dialog.OnErrorLostPriority(*dialog.GetPending().error);
    EXPECT_EQ(dialog.GetState(), ngUiErrorDialog::State_Closed);
    EXPECT_EQ(dialog.GetPendingState(), ngUiErrorDialog::Pending_None);
    EXPECT_EQ(dialog.GetPending().error, nullptr);
    EXPECT_TRUE(dialog.calls.empty());

    // Open; a new top error waits for the change-over, then takes the dialog over.
    errors.ResolveAllErrors(ngErrorResolution_Automatic, ngErrorResolution_Automatic);
    dialog.canOpen = true;
    Raise(ngErrorID_GameJoinResult_JoinTimeout);
    ASSERT_EQ(dialog.GetState(), ngUiErrorDialog::State_Open);
    Raise(ngErrorID_Session_ConnectionToHostLost);  // the shown one loses priority
    EXPECT_EQ(dialog.GetPendingState(), ngUiErrorDialog::Pending_Error);
    // The shown slot is emptied at once although the state stays open; error 39 sits in the
    // pending slot until the change-over is done.
    EXPECT_EQ(dialog.GetShown().error, nullptr);
    dialog.Update();
    EXPECT_EQ(dialog.GetState(), ngUiErrorDialog::State_Open);
    dialog.transitionDone = true;
    dialog.Update();
    // This path records no BeginTransition and no second Open: the replacing error enters through
    // FinishTransition alone.
    EXPECT_EQ(dialog.calls, std::vector<std::string>({"Open", "FinishTransition"}));
    EXPECT_EQ(dialog.opened, std::vector<ngErrorID>({5, 39}));
    EXPECT_EQ(dialog.GetPendingState(), ngUiErrorDialog::Pending_None);

    // The shown error resolved: closing; a claim meanwhile waits and opens at the first step
    // after OnClosed.
    dialog.calls.clear();
    errors.ResolveAllErrors(ngErrorResolution_Automatic, ngErrorResolution_Automatic);
    // Resolving only marks the shown error as gone. Close is not called until the next Update runs
    // the steps.
    EXPECT_EQ(dialog.GetPendingState(), ngUiErrorDialog::Pending_ShownGone);
    dialog.Update();
    // The closed flag is still false, so the steps stop here after calling Close.
    EXPECT_EQ(dialog.GetState(), ngUiErrorDialog::State_Closing);
    Raise(1);
    EXPECT_EQ(dialog.GetPendingState(), ngUiErrorDialog::Pending_Error);
    dialog.Update();
    EXPECT_EQ(dialog.GetState(), ngUiErrorDialog::State_Closing);
    dialog.closed = true;
    // One Update carries the dialog through two steps, OnClosed and then Open for the waiting
    // error 1.
    dialog.Update();
    EXPECT_EQ(dialog.calls, std::vector<std::string>({"Close", "OnClosed", "Open"}));
    EXPECT_EQ(dialog.GetShown().error->GetId(), 1);
    EXPECT_EQ(dialog.GetState(), ngUiErrorDialog::State_Open);
    EXPECT_EQ(dialog.GetPendingState(), ngUiErrorDialog::Pending_None);
}

// Closing clears the shown slot; an error claimed before the shown one went is not lost.
TEST_F(ngUiErrorDialogTest, AClaimedErrorWaitingWhenTheShownOneGoesOpensNext)
{
    Raise(ngErrorID_GameJoinResult_JoinTimeout);
    ngError* shown = dialog.GetShown().error;
    // A local error that never enters the manager's queue; the dialog hears of it only through the
    // direct calls below. It must be let go before the test returns.
    ngError waiting(ngErrorID_Session_ConnectionToHostLost, "");
    dialog.OnErrorGainedPriority(waiting);
    EXPECT_EQ(dialog.GetPendingState(), ngUiErrorDialog::Pending_Error);
    // Set beforehand so that the single RunSteps below passes through closing without stopping
    // there.
    dialog.closed = true;
    dialog.OnErrorResolved(*shown);
    dialog.RunSteps();
    // With the shown error resolved, the waiting one is reached by closing and opening again, not
    // by a change-over.
    EXPECT_EQ(dialog.calls, std::vector<std::string>({"Open", "Close", "OnClosed", "Open"}));
    EXPECT_EQ(dialog.GetShown().error, &waiting);
    dialog.OnErrorResolved(waiting);
    dialog.RunSteps();
    EXPECT_EQ(dialog.GetState(), ngUiErrorDialog::State_Closed);
    EXPECT_EQ(dialog.GetShown().error, nullptr);
    EXPECT_TRUE(dialog.GetShown().buttons.empty());
}

// The shown error gone, then the error that replaced it dropped before the change-over: the
// dialog closes rather than stay open with nothing.
TEST_F(ngUiErrorDialogTest, OpenWithNothingLeftToShowCloses)
{
    Raise(ngErrorID_GameJoinResult_JoinTimeout);
    Raise(ngErrorID_Session_ConnectionToHostLost);
    ASSERT_EQ(dialog.GetShown().error, nullptr);
    ngError* replacing = dialog.GetPending().error;
    ASSERT_NE(replacing, nullptr);
    dialog.OnErrorLostPriority(*replacing);
    // With the dialog open, dropping the pending error leaves ShownGone, not None as when it was
    // still closed. That is what makes the next Update close it.
    EXPECT_EQ(dialog.GetPendingState(), ngUiErrorDialog::Pending_ShownGone);
    dialog.closed = true;
    dialog.Update();
    EXPECT_EQ(dialog.calls, std::vector<std::string>({"Open", "Close", "OnClosed"}));
    EXPECT_EQ(dialog.GetState(), ngUiErrorDialog::State_Closed);
    EXPECT_EQ(dialog.GetPendingState(), ngUiErrorDialog::Pending_None);
}

TEST_F(ngUiErrorDialogTest, ButtonsResolveOnlyTheTopErrorWhileOpen)
{
    Raise(ngErrorID_GameJoinResult_JoinTimeout, {ngErrorOption_Dismiss, ngErrorOption_Retry});
    // A copy, because the slot's buttons change as errors come and go and this one is pressed
    // again further down.
    const ngUiErrorButton retry = dialog.GetShown().buttons[1];
    // Another error on top: nothing resolved.
    dialog.canOpen = false;
    ngError* other = new ngError(ngErrorID_Session_ConnectionToHostLost, "");
    // Claimed by the test itself, so the error stays in the queue and on top without the dialog
    // showing it.
    other->Claim();
    errors.QueueError(other);
    ASSERT_EQ(errors.GetTopError(), other);
    dialog.ResolveWithButton(retry);
    // Still claimed means the press wrote no code to the error on top.
    EXPECT_EQ(other->GetResolution(), ngErrorResolution_Claimed);
    EXPECT_TRUE(errors.HasErrors());
    errors.ResolveError(other, ngErrorResolution_Automatic);

    // While closing: nothing resolved.
    errors.ResolveAllErrors(ngErrorResolution_Automatic, ngErrorResolution_Automatic);
    dialog.canOpen = true;
    dialog.closed = true;
    // Runs the dialog down to closed, so that the next Raise opens it afresh.
    dialog.RunSteps();
    Raise(ngErrorID_GameJoinResult_JoinTimeout, {ngErrorOption_Retry});
    ASSERT_EQ(dialog.GetState(), ngUiErrorDialog::State_Open);
    ngError* shown = dialog.GetShown().error;
    dialog.closed = false;
    // The manager is not told, so this error is still queued there and only the closing state can
    // stop the button.
    dialog.OnErrorLostPriority(*shown);
    dialog.RunSteps();
    ASSERT_EQ(dialog.GetState(), ngUiErrorDialog::State_Closing);
    dialog.ResolveWithButton(retry);
    EXPECT_EQ(shown->GetResolution(), ngErrorResolution_Claimed);

    // Open and on top: the button's code for the first, automatic for the rest.
    dialog.closed = true;
    dialog.RunSteps();
    errors.ResolveAllErrors(ngErrorResolution_Automatic, ngErrorResolution_Automatic);
    struct Resolved : ngErrorListener
    {
        std::vector<int32_t> codes;
        // The code is read during the call, which shows it is already set when listeners hear of
        // the resolution.
        void OnErrorResolved(ngError& error) override { codes.push_back(error.GetResolution()); }
    } resolved;
    errors.AddListener(&resolved);
    Raise(1, {ngErrorOption_Retry});
    ngError* second = new ngError(ngErrorID_GameJoinResult_JoinTimeout, "");
    // Queued beneath error 1, which stays shown, so one press has a second error to resolve as
    // well.
    second->Claim();
    errors.QueueError(second);
    ASSERT_EQ(dialog.GetState(), ngUiErrorDialog::State_Open);
    dialog.ResolveWithButton(dialog.GetShown().buttons[0]);
    EXPECT_EQ(resolved.codes, std::vector<int32_t>({ngErrorOption_Retry, ngErrorResolution_Automatic}));
    EXPECT_FALSE(errors.HasErrors());
    // The listener is a local and must be off the manager before it goes out of scope, as TearDown
    // may still resolve errors.
    errors.RemoveListener(&resolved);
}

// "networkErrorTestHarness": ids 1 to 41 once each, the options cycling {5}, {6}, {5, 6}; no 42.
TEST_F(ngUiErrorDialogTest, TestHarnessRaisesEveryIdInTurn)
{
    // Set before the first Update, which is where the option takes effect.
    twScopedEnvironment environment({"tarnwing", "-networkErrorTestHarness"});
    struct Seen : ngErrorListener
    {
        std::vector<ngErrorID> ids;
        std::vector<std::vector<int32_t>> options;
        void OnErrorRaised(ngError& error) override
        {
            ids.push_back(error.GetId());
            // Ids and options are copied out as values, since each error is resolved long before
            // the checks at the end.
            std::vector<int32_t> list;
            for (int32_t i = 0; i < error.GetOptionCount(); ++i)
                list.push_back(error.GetOption(i));
            options.push_back(list);
        }
    } seen;
    errors.AddListener(&seen);
    // With both flags true no step has to wait, so one Update after each press closes the dialog
    // and opens the next error.
    dialog.closed = true;
    dialog.transitionDone = true;
    dialog.Update();
    EXPECT_EQ(dialog.GetTestHarnessState(), ngUiErrorDialog::TestHarness_Running);
    // The bound of 60 ends the loop if the errors never stop coming; 41 passes are enough.
    for (int i = 0; i < 60 && errors.HasErrors(); ++i)
    {
        ASSERT_EQ(dialog.GetState(), ngUiErrorDialog::State_Open);
        // For an error with options 5 and 6 this presses the button for 6; with one option it is
        // the only button.
        dialog.ResolveWithButton(dialog.GetShown().buttons.back());
        dialog.Update();
    }
    EXPECT_EQ(dialog.GetTestHarnessState(), ngUiErrorDialog::TestHarness_Finished);
    EXPECT_FALSE(errors.HasErrors());
    ASSERT_EQ(seen.ids.size(), 41u);
    const std::vector<std::vector<int32_t>> cycle = {{5}, {6}, {5, 6}};
    for (size_t i = 0; i < seen.ids.size(); ++i)
    {
        EXPECT_EQ(seen.ids[i], ngErrorID(i + 1));
        // Index 2, id 3, gives 2 % 3 = 2 and so {5, 6}; the last, index 40, id 41, gives 40 % 3 =
        // 1 and so {6}.
        EXPECT_EQ(seen.options[i], cycle[i % 3]) << i;
    }
    // Finished: a later update starts nothing.
    dialog.Update();
    EXPECT_FALSE(errors.HasErrors());
    errors.RemoveListener(&seen);
}

TEST_F(ngUiErrorDialogTest, WithoutTheOptionNoTestMode)
{
    // Only the program name is given, so Update finds no option and raises nothing.
    twScopedEnvironment environment({"tarnwing"});
    dialog.Update();
    EXPECT_EQ(dialog.GetTestHarnessState(), ngUiErrorDialog::TestHarness_NotStarted);
    EXPECT_FALSE(errors.HasErrors());
}
}  // namespace
