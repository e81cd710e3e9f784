#pragma once
// The base of the online menus' states. A state has an id, a page id, a name and a page builder;
// the flow enters and leaves it. While it waits for a service call it holds the call's context and
// the pair of callbacks that decide the next state on success and on failure. The base supplies
// the error handling every state shares (a failed call shows the state's error page in the error
// state 37, a connection error or a lost connection the connection-error state 5), the
// menu-selection callback, the memory of where the focus was, and page helpers.
//
// A call's completion finds its pair through the call itself: leaving the state, or starting
// another call, detaches the pair first, so a late or cancelled completion does nothing.

#include <cstdint>

#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/Core/Result.h"
#include "kit/Services/CVGameContext.h"

namespace Ostrel
{
class CallContext;
class ProtocolCallContext;
class UIFlow;

// A state listens to the game context when it registers itself there (participants, results).
class UIState : public RootObject, public GameContextListener
{
public:
    // The states the base itself moves to.
    static constexpr uint32_t ConnectionErrorStateId = 5;
    static constexpr uint32_t ErrorStateId = 37;
    static constexpr uint32_t ErrorPageId = 4040;
    static constexpr uint32_t ConnectionErrorPageId = 4004;

    UIState() = default;
    virtual ~UIState();
    UIState(const UIState&) = delete;
    UIState& operator=(const UIState&) = delete;

    virtual bool SetNextPage(uint32_t, uint32_t) { return true; }
    virtual uint32_t GetId() const = 0;
    virtual uint32_t GetPageId() const = 0;
    virtual const char* GetName() const = 0;
    virtual bool IsGameState() const { return false; }
    virtual bool RequiresLogin() const { return true; }
    virtual void OnFriendListChanged() {}
    void OnParticipantsChanged() override {}
    virtual void OnStatsProcessed() {}
    void OnResultsChanged() override { OnStatsProcessed(); }
    virtual void OnOtherNotification() {}
    virtual void OnInvitationListChanged() {}
    // "Error: Operation error" and OK back to this state.
    virtual void BuildErrorPage(UIPage& page);
    virtual void BuildPage() = 0;
    virtual void OnLeave() {}
    virtual bool CreatesPage() const { return true; }

    // Called by the flow only.
    void Enter();
    void Leave();

    bool IsCallInProgress() const;
    // Holds the context (set to release itself once done) with the callbacks (both taken over);
    // a call still held is detached first (its completion then moves nothing). A context already
    // finished is released at once with the callbacks: it would complete no more.
    void StartCall(UICallbackRoot* success, UICallbackRoot* failure, CallContext* context);
    CallContext* CreateCallContext(UICallbackRoot* success, UICallbackRoot* failure);
    ProtocolCallContext* CreateProtocolCallContext(UICallbackRoot* success, UICallbackRoot* failure);
    CallContext* GetCallContext() const { return m_call; }

    // The failure callback most states use, and the Select action of menu pages.
    uint32_t OnError();
    uint32_t RunSelectedMenuItem();
    class UIStateErrorCallback : public UICallback<UIState>
    {
    public:
        explicit UIStateErrorCallback(UIState* state) : UICallback<UIState>(state, &UIState::OnError) {}
    };
    class UIStateMenuCallback : public UICallback<UIState>
    {
    public:
        explicit UIStateMenuCallback(UIState* state) : UICallback<UIState>(state, &UIState::RunSelectedMenuItem) {}
    };
    // An action (id 2040) that runs the state's error callback.
    class UIStateErrorAction : public UIAction
    {
    public:
        static constexpr uint32_t ErrorActionId = 2040;
        UIStateErrorAction(UIState* state, uint32_t kind)
            : UIAction(new UIStateErrorCallback(state), ErrorActionId, kind, nullptr)
        {
        }
    };

    // Page helpers.
    static void AddTextAndAction(UIPage& page, uint32_t textId, uint32_t actionId, uint32_t targetState);
    static void AddTextAndBackAction(UIPage& page, uint32_t textId, uint32_t actionId, uint32_t targetState);
    static void AddErrorTextAndAction(UIPage& page, const String& text, uint32_t actionId, uint32_t targetState);
    static void AddTextAndTwoActions(UIPage& page, uint32_t textId, uint32_t actionId1, uint32_t target1,
                                     uint32_t actionId2, uint32_t target2);
    void AddMenuItem(UIMenuItem* item);

    // Focus memory.
    void SetFixedFocus(uint32_t id) { m_fixedFocus = id; }
    void RestoreMenuFocus();
    void RestoreTableSelection();
    void ResetFocusMemory();
    uint32_t GetMenuFocus() const { return m_menuFocus; }
    uint32_t GetRowFocus() const { return m_rowFocus; }
    uint32_t GetRowMark() const { return m_rowMark; }
    // The row a table page remembers (UIElement::LASTID: none).
    void SetRowFocus(uint32_t row) { m_rowFocus = row; }
    void SetRowMark(uint32_t mark) { m_rowMark = mark; }

    // The outcome of the most recently completed state call.
    static const Result& GetLastCallResult();
    static void SetLastCallResult(const Result& result);
    // Failure texts of the game operations from the last call result.
    static uint32_t GetJoinErrorTextId();
    static uint32_t GetQuickMatchErrorTextId();
    static uint32_t GetPlayAgainErrorTextId();

protected:
    static UIFlow* Flow();
    static UIPage* CurrentPage();

private:
    struct CallbackPair;
    static void OnCallCompleted(CallContext* context, uintptr_t pair);
    // Takes the held call and pair off the state: a call still out keeps its pair until its
    // completion, which then does nothing (cancelled at once when asked, as on leaving); a call
    // that never started goes with its pair.
    void DetachCall(bool cancel);

    CallContext* m_call = nullptr;
    CallbackPair* m_pair = nullptr;
    uint32_t m_fixedFocus = UIElement::LASTID;
    uint32_t m_menuFocus = UIElement::LASTID;
    uint32_t m_rowFocus = UIElement::LASTID;
    uint32_t m_rowMark = UIElement::LASTID;
};
}  // namespace Ostrel
