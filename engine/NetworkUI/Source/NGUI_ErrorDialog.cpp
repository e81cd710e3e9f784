/*
 * Keeps one error on show and one waiting, and walks a small state machine between them. The error
 * manager's listener calls fill or empty the two slots and set a pending state; RunSteps then
 * repeats Step until nothing moves, which opens, changes over or closes the dialog through the
 * virtual operations. Losing or resolving an error only marks the change and leaves it for a later
 * run of the steps. The slots hold bare pointers, so Forget has to drop an error as soon as the
 * manager reports it gone.
 */
#include "NetworkUI/NGUI_ErrorDialog.h"

#include <cstdint>

#include "Network/NG_Trace.h"
#include "Utility/EN_Environment.h"

namespace
{
constexpr int32_t k_dismissResolution = 5;
constexpr int32_t k_retryResolution = 6;
// The first id the test run does not raise: it posts 1 to 41.
constexpr ngErrorID k_testHarnessEnd = 42;
} // namespace

ngUiErrorButton ngUiErrorButton_ForResolution(int32_t resolution)
{
    ngUiErrorButton button;
    // The code is kept as given, so a button built from 5 resolves with 5, though it looks the
    // same as one built from 3.
    button.resolution = resolution;
    switch (resolution)
    {
    case ngErrorOption_Dismiss:
    case k_dismissResolution:
        button.kind = 1;
        button.label = crString("Dismiss");
        break;
    case ngErrorOption_Retry:
    case k_retryResolution:
        button.kind = 3;
        button.label = crString("Retry");
        break;
    default:
        button.kind = 0;
        button.label = crString("Unknown");
        break;
    }
    return button;
}

ngUiErrorDialog::ngUiErrorDialog(ngErrorManager* manager) : m_manager(manager) {}

ngErrorManager* ngUiErrorDialog::GetErrorManager() const
{
    // Looked up at each call and not stored, so a system manager made after the dialog is still
    // found.
    return m_manager != nullptr ? m_manager : ngErrorManager::GetSystemManager();
}

void ngUiErrorDialog::OnErrorGainedPriority(ngError& error)
{
    if (!WantsError(error))
        return;
    const char* name = ngErrorID_GetName(error.GetId());
    ngPrintf("ngUiErrorDialog claiming error %08x with ID %d (%s %s)\n", uint32_t(reinterpret_cast<uintptr_t>(&error)),
             error.GetId(), name != nullptr ? name : "", error.GetText());
    error.Claim();
    // A newer error replaces one still waiting and overrides a pending close: an open dialog then
    // changes over to it without closing.
    m_pendingState = Pending_Error;
    m_pending.Clear();
    m_pending.error = &error;
    for (int32_t i = 0; i < error.GetOptionCount(); ++i)
        m_pending.buttons.push_back(ngUiErrorButton_ForResolution(error.GetOption(i)));
    RunSteps();
}

void ngUiErrorDialog::Forget(const ngError& error)
{
    if (m_shown.error == &error)
    {
        // Only the pointer goes; the text and buttons stay until the dialog has closed or changed
        // over.
        m_shown.error = nullptr;
        m_pendingState = Pending_ShownGone;
    }
    else if (m_pending.error == &error)
    {
        // An open dialog whose shown error went before this one came still has to close.
        const bool shownGone = m_state == State_Open && m_shown.error == nullptr;
        m_pendingState = shownGone ? Pending_ShownGone : Pending_None;
        m_pending.Clear();
    }
}

void ngUiErrorDialog::OnErrorLostPriority(ngError& error)
{
    Forget(error);
}

void ngUiErrorDialog::OnErrorResolved(ngError& error)
{
    Forget(error);
    if (m_testHarnessState != TestHarness_Running)
        return;
    // Each resolved error brings the next id: 1 offers {5}, 2 offers {6}, 3 offers both, 4 offers
    // {5} again, and after 41 the run ends.
    const ngErrorID next = error.GetId() + 1;
    if (next >= k_testHarnessEnd)
    {
        m_testHarnessState = TestHarness_Finished;
        return;
    }
    // The option sets cycle: {5} -> {6} -> {5, 6} -> {5}.
    const bool dismiss = error.HasOption(k_dismissResolution);
    const bool retry = error.HasOption(k_retryResolution);
    if (dismiss && !retry)
        PostTestError(next, {k_retryResolution});
    else if (retry && !dismiss)
        PostTestError(next, {k_dismissResolution, k_retryResolution});
    else
        PostTestError(next, {k_dismissResolution});
}

void ngUiErrorDialog::PostTestError(ngErrorID id, const std::vector<int32_t>& resolutions)
{
    ngErrorManager* manager = GetErrorManager();
    if (manager == nullptr)
        return;
    ngError* error = manager->NewError(id, "");
    // The options go on before queueing, because OnErrorGainedPriority makes its buttons from
    // those present when it is called.
    for (int32_t resolution : resolutions)
        error->AddOption(resolution);
    manager->QueueError(error);
}

void ngUiErrorDialog::Update()
{
    if (m_testHarnessState == TestHarness_NotStarted && enEnvironment_HasOption("networkErrorTestHarness"))
    {
        m_testHarnessState = TestHarness_Running;
        PostTestError(1, {k_dismissResolution});
    }
    RunSteps();
}

void ngUiErrorDialog::RunSteps()
{
    for (;;)
    {
        const int32_t state = m_state;
        const int32_t pendingState = m_pendingState;
        Step();
        // One change may allow another at once: a finished close with an error waiting gives
        // State_Closed and Pending_Error, and the next pass can open it.
        if (state == m_state && pendingState == m_pendingState)
            return;
    }
}

void ngUiErrorDialog::Step()
{
    switch (m_state)
    {
    case State_Closed:
        if (m_pendingState == Pending_Error && CanOpen())
        {
            PromotePendingError();
            Open();
        }
        break;
    case State_Open:
        if (m_pendingState == Pending_Error && IsTransitionDone())
        {
            PromotePendingError();
            FinishTransition();
        }
        else if (m_pendingState == Pending_ShownGone)
        {
            m_state = State_Closing;
            Close();
        }
        break;
    case State_Closing:
        if (IsClosed())
        {
            OnClosed();
            m_state = State_Closed;
            m_shown.Clear();
            // A claimed error still waiting opens next (the shown one may have gone after it came).
            if (m_pendingState == Pending_ShownGone)
                m_pendingState = m_pending.error != nullptr ? Pending_Error : Pending_None;
        }
        break;
    default:
        break;
    }
}

void ngUiErrorDialog::PromotePendingError()
{
    // Pending_Error and State_Open are both 1, and both callers have checked for Pending_Error, so
    // this leaves the dialog open. The two enums must go on sharing that value.
    m_state = m_pendingState;
    m_pendingState = Pending_None;
    m_shown = m_pending;
    m_pending.Clear();
}

void ngUiErrorDialog::ResolveWithButton(const ngUiErrorButton& button)
{
    ngErrorManager* manager = GetErrorManager();
    // A press counts only while the error on show is also the manager's top one, so a button still
    // on screen cannot resolve a different error.
    if (m_state != State_Open || manager == nullptr || m_shown.error == nullptr ||
        manager->GetTopError() != m_shown.error)
        return;
    manager->ResolveAllErrors(button.resolution, ngErrorResolution_Automatic);
}
