#pragma once
// The base of the dialog that shows network errors one at a time, a button per way the error may
// be resolved. It decides which error is shown and which waits, and when to open, change over and
// close; the concrete dialog draws it through the operations below. With "networkErrorTestHarness"
// it raises every error id in turn.

#include <cstdint>
#include <vector>

#include "Network/NG_ErrorManager.h"
#include "String/CR_String.h"

struct ngUiErrorButton
{
    int32_t kind = 0;
    crString label;
    int32_t resolution = 0;
};

// The button of a resolution code: Dismiss (kind 1) for 3 and 5, Retry (kind 3) for 4 and 6,
// else Unknown (kind 0).
ngUiErrorButton ngUiErrorButton_ForResolution(int32_t resolution);

struct ngUiErrorSlot
{
    ngError* error = nullptr;  // not owned
    crString text;
    std::vector<ngUiErrorButton> buttons;

    void Clear()
    {
        error = nullptr;
        text = crString();
        buttons.clear();
    }
};

class ngUiErrorDialog : public ngErrorListener
{
public:
    enum State : int32_t
    {
        State_Closed = 0,
        State_Open = 1,
        State_Closing = 2,
    };
    enum PendingState : int32_t
    {
        Pending_None = -1,
        Pending_Error = 1,
        Pending_ShownGone = 2,
    };
    enum TestHarnessState : int32_t
    {
        TestHarness_NotStarted = 0,
        TestHarness_Running = 1,
        TestHarness_Finished = 2,
    };

    // The error manager the dialog resolves through and the test mode posts to (null: the
    // network system's, looked up at use).
    explicit ngUiErrorDialog(ngErrorManager* manager = nullptr);
    ~ngUiErrorDialog() override = default;
    ngUiErrorDialog(const ngUiErrorDialog&) = delete;
    ngUiErrorDialog& operator=(const ngUiErrorDialog&) = delete;

    void OnErrorGainedPriority(ngError& error) override;
    void OnErrorLostPriority(ngError& error) override;
    void OnErrorResolved(ngError& error) override;

    // Once a frame: the test mode when due, then the steps.
    void Update();
    // Steps until one changes neither state.
    void RunSteps();
    void Step();
    // Only while open and showing the top error: the button's resolution for the first raised
    // error, automatic for every other.
    void ResolveWithButton(const ngUiErrorButton& button);

    int32_t GetState() const { return m_state; }
    int32_t GetPendingState() const { return m_pendingState; }
    int32_t GetTestHarnessState() const { return m_testHarnessState; }
    const ngUiErrorSlot& GetShown() const { return m_shown; }
    const ngUiErrorSlot& GetPending() const { return m_pending; }

    virtual bool WantsError(const ngError& error) = 0;
    virtual bool CanOpen() = 0;
    virtual void Open() = 0;
    virtual void BeginTransition() = 0;
    virtual bool IsTransitionDone() = 0;
    virtual void FinishTransition() = 0;
    virtual void Close() = 0;
    virtual bool IsClosed() = 0;
    virtual void OnClosed() = 0;
    virtual void Render() = 0;

protected:
    ngUiErrorSlot& Shown() { return m_shown; }
    ngErrorManager* GetErrorManager() const;

private:
    void PromotePendingError();
    // Drops the error from the slot that holds it.
    void Forget(const ngError& error);
    void PostTestError(ngErrorID id, const std::vector<int32_t>& resolutions);

    ngUiErrorSlot m_shown;
    ngUiErrorSlot m_pending;
    int32_t m_state = State_Closed;
    int32_t m_pendingState = Pending_None;
    int32_t m_testHarnessState = TestHarness_NotStarted;
    ngErrorManager* m_manager;
};
