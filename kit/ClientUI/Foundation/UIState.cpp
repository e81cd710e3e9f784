#include "kit/ClientUI/Foundation/UIState.h"

#include "kit/Calls/Core/CallContext.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
// One call's callbacks, owned by the call's completion; the state is null once detached.
struct UIState::CallbackPair
{
    UICallbackRoot* success;
    UICallbackRoot* failure;
    UIState* state;

    ~CallbackPair()
    {
        if (success != failure)
            delete success;
        delete failure;
    }
};

namespace
{
Result s_lastCallResult(Result::Failure);

constexpr uint32_t ErrorOperationText = 6039;
constexpr uint32_t ErrorTextWithParameter = 6045;
constexpr uint32_t OkAction = 2005;

// The text for a failure of a game operation: by facility (8 and 3 are the service's), then code.
uint32_t GameErrorText(uint32_t general, uint32_t gone, uint32_t full, uint32_t notAllowed, uint32_t unreachable)
{
    const Result& result = s_lastCallResult;
    if (result.GetFacility() != 8 && result.GetFacility() != 3)
        return general;
    switch (result.GetReturnCode())
    {
    case 0x80030073:
    case 0x80080004: return gone;
    case 0x80080003: return full;
    case 0x80080005: return notAllowed;
    case 0x80080006: return unreachable;
    default: return general;
    }
}
}  // namespace

UIState::~UIState()
{
    DetachCall(true);
}

UIFlow* UIState::Flow()
{
    return UIFlow::GetInstance();
}

UIPage* UIState::CurrentPage()
{
    UIFlow* flow = Flow();
    return flow != nullptr ? flow->GetCurrentPage() : nullptr;
}

const Result& UIState::GetLastCallResult()
{
    return s_lastCallResult;
}

void UIState::SetLastCallResult(const Result& result)
{
    s_lastCallResult = result;
}

void UIState::BuildErrorPage(UIPage& page)
{
    AddTextAndAction(page, ErrorOperationText, OkAction, GetId());
}

void UIState::Enter()
{
    UIFlow* flow = Flow();
    if (flow == nullptr)
        return;
    if (CreatesPage())
        flow->NewPage(GetPageId());
    BuildPage();
    UIPage* page = CurrentPage();
    if (page == nullptr)
        return;
    if (m_fixedFocus != UIElement::LASTID)
    {
        page->SetFocus(m_fixedFocus);
        return;
    }
    RestoreMenuFocus();
    if (page->GetFocus() == UIElement::LASTID)
        if (const uint32_t row = page->FocusTableRow(m_rowFocus); row != UIElement::LASTID)
            m_rowFocus = row;
}

void UIState::Leave()
{
    OnLeave();
    DetachCall(true);
}

bool UIState::IsCallInProgress() const
{
    // A call that has finished counts until its completion has run: the completion may be waiting
    // for the core lock on the thread that finished it, and an action taken meanwhile would drop
    // its outcome.
    return m_call != nullptr && m_call->GetState() != CallContext::Available;
}

void UIState::DetachCall(bool cancel)
{
    CallContext* call = m_call;
    CallbackPair* pair = m_pair;
    m_call = nullptr;
    m_pair = nullptr;
    if (pair != nullptr)
        pair->state = nullptr;
    if (call == nullptr)
    {
        delete pair;
        return;
    }
    // Started: its completion (now when cancelled, or later) deletes the pair and releases the
    // context.
    if (call->GetState() == CallContext::CallInProgress)
    {
        if (cancel && !call->Cancel(CallContext::CallCancelled))
            call->SetState(CallContext::CallCancelled);
        return;
    }
    if (call->GetState() == CallContext::Available)
    {
        // Never started: nothing will complete it.
        delete pair;
        call->Release();
    }
}

void UIState::StartCall(UICallbackRoot* success, UICallbackRoot* failure, CallContext* context)
{
    DetachCall(false);
    if (context == nullptr || context->IsFinished())
    {
        // A finished context runs no completion again: nothing would take it off the state.
        CallbackPair dropped{success, failure, nullptr};
        if (context != nullptr)
            context->Release();
        return;
    }
    m_call = context;
    context->SetFlag(CallContext::FlagReleaseOnCompletion);
    m_pair = new CallbackPair{success, failure, this};
    context->AddCompletionHandler(&UIState::OnCallCompleted, uintptr_t(m_pair), false, false);
}

CallContext* UIState::CreateCallContext(UICallbackRoot* success, UICallbackRoot* failure)
{
    CallContext* context = new CallContext();
    StartCall(success, failure, context);
    return context;
}

ProtocolCallContext* UIState::CreateProtocolCallContext(UICallbackRoot* success, UICallbackRoot* failure)
{
    ProtocolCallContext* context = new ProtocolCallContext();
    StartCall(success, failure, context);
    return context;
}

void UIState::OnCallCompleted(CallContext* context, uintptr_t value)
{
    CallbackPair* pair = reinterpret_cast<CallbackPair*>(value);
    ScopedCS hold(Core::GetCoreLock());
    UIState* state = pair->state;
    if (state == nullptr)
    {
        delete pair;
        return;
    }
    s_lastCallResult = context->GetResult();
    state->m_call = nullptr;
    state->m_pair = nullptr;
    UICallbackRoot* callback = context->GetState() == CallContext::CallSuccess ? pair->success : pair->failure;
    if (UIFlow* flow = Flow(); flow != nullptr && callback != nullptr)
        flow->HandleCallback(callback);
    delete pair;
}

uint32_t UIState::OnError()
{
    UIFlow* flow = Flow();
    if (flow == nullptr)
        return UINoTransition;
    UIPage* page = flow->NewPage(ErrorPageId);
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    const bool connection = binding != nullptr && (binding->IsConnectionError(s_lastCallResult) ||
                                                   binding->GetPlayerContext()->IsConnectionLost());
    if (connection)
    {
        flow->NewPage(ConnectionErrorPageId);
        return ConnectionErrorStateId;
    }
    BuildErrorPage(*page);
    return ErrorStateId;
}

uint32_t UIState::RunSelectedMenuItem()
{
    UIPage* page = CurrentPage();
    if (page == nullptr)
        return UINoTransition;
    UIMenuItem* item = page->GetMenu().FindItem(page->GetSelectedMenuItemId());
    if (item == nullptr)
        return UINoTransition;
    m_menuFocus = item->GetId();
    return item->Execute();
}

void UIState::AddTextAndAction(UIPage& page, uint32_t textId, uint32_t actionId, uint32_t targetState)
{
    page.AddText(new UIText(textId));
    page.AddAction(new UIChangeStateAction(actionId, UIAction::Forward, targetState));
}

void UIState::AddTextAndBackAction(UIPage& page, uint32_t textId, uint32_t actionId, uint32_t targetState)
{
    page.AddText(new UIText(textId));
    page.AddAction(new UIChangeStateAction(actionId, UIAction::Backward, targetState));
}

void UIState::AddErrorTextAndAction(UIPage& page, const String& text, uint32_t actionId, uint32_t targetState)
{
    page.AddText(new UIText(ErrorTextWithParameter, text));
    page.AddAction(new UIChangeStateAction(actionId, UIAction::Forward, targetState));
}

void UIState::AddTextAndTwoActions(UIPage& page, uint32_t textId, uint32_t actionId1, uint32_t target1,
                                   uint32_t actionId2, uint32_t target2)
{
    AddTextAndAction(page, textId, actionId1, target1);
    page.AddAction(new UIChangeStateAction(actionId2, UIAction::Backward, target2));
}

void UIState::AddMenuItem(UIMenuItem* item)
{
    if (UIPage* page = CurrentPage())
        page->AddMenuItem(item);
    else
        delete item;
}

void UIState::RestoreMenuFocus()
{
    UIPage* page = CurrentPage();
    if (page == nullptr)
        return;
    if (const uint32_t focus = page->FocusMenuItem(m_menuFocus); focus != UIElement::LASTID)
        m_menuFocus = focus;
}

void UIState::RestoreTableSelection()
{
    UIPage* page = CurrentPage();
    if (page == nullptr)
        return;
    if (const uint32_t row = page->FocusTableRow(m_rowFocus); row != UIElement::LASTID)
        m_rowFocus = row;
    if (const uint32_t mark = page->SelectTableRow(m_rowMark); mark != UIElement::LASTID)
        m_rowMark = mark;
}

void UIState::ResetFocusMemory()
{
    m_fixedFocus = UIElement::LASTID;
    m_menuFocus = UIElement::LASTID;
    m_rowFocus = UIElement::LASTID;
}

uint32_t UIState::GetJoinErrorTextId()
{
    return GameErrorText(6026, 6028, 6027, 6029, 6030);
}

uint32_t UIState::GetQuickMatchErrorTextId()
{
    return GameErrorText(6023, 6025, 6024, 6023, 6023);
}

uint32_t UIState::GetPlayAgainErrorTextId()
{
    return GameErrorText(6041, 6043, 6042, 6041, 6041);
}
}  // namespace Ostrel
