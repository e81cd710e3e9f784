#include "kit/ClientUI/UIFlow.h"

#include <algorithm>

#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/Leaderboard.h"

namespace Ostrel
{
namespace
{
UIFlow::CallInProgressQuery s_callInProgress = nullptr;

// The leaderboard's and the game context's questions, answered by the flow while there is one.
bool FlowCallInProgress()
{
    const UIFlow* flow = UIFlow::GetInstance();
    return flow != nullptr && flow->IsCallInProgress();
}

bool FlowInState(uint32_t state)
{
    const UIFlow* flow = UIFlow::GetInstance();
    return flow != nullptr && flow->GetCurrentStateId() == state;
}
}  // namespace

UIFlow::UIFlow() : PseudoSingleton(InstanceUIFlow)
{
    if (IsRegistered())
    {
        SetObject(this);
        Leaderboard::SetCallInProgressHook(&FlowCallInProgress);
        CVGameContext::SetFlowStateQuery(&FlowInState);
    }
    // Last: each prototype reads its label from the table.
    m_prototypes.AddStandard();
}

UIFlow::~UIFlow()
{
    m_current = nullptr;
    for (auto& [id, state] : m_states)
    {
        state->ResetFocusMemory();
        delete state;
    }
    m_states.clear();
    delete m_page;
    m_page = nullptr;
    for (auto& [language, table] : m_languages)
        delete table;
    m_languages.clear();
    m_prototypes.Clear();
    if (IsRegistered())
    {
        SetObject(nullptr);
        Leaderboard::SetCallInProgressHook(nullptr);
        CVGameContext::SetFlowStateQuery(nullptr);
    }
}

bool UIFlow::RegisterState(UIState* state)
{
    if (state == nullptr)
        return false;
    if (!m_states.emplace(state->GetId(), state).second)
    {
        EventLog::Log(EventLog::Error, "UIFlow::RegisterState: state %u is already registered", state->GetId());
        delete state;
        return false;
    }
    return true;
}

UIState* UIFlow::FindState(uint32_t id) const
{
    const auto it = m_states.find(id);
    return it != m_states.end() ? it->second : nullptr;
}

namespace
{
// A state id the flow may go to: registered (36 is handled by the callers).
UIState* KnownState(const UIFlow& flow, const char* operation, uint32_t id)
{
    UIState* state = flow.FindState(id);
    if (state == nullptr)
        EventLog::Log(EventLog::Error, "UIFlow::%s: no state %u is registered", operation, id);
    return state;
}
}  // namespace

void UIFlow::SetInitialState(uint32_t id)
{
    if (KnownState(*this, "SetInitialState", id) != nullptr)
        m_initialStateId = id;
}

void UIFlow::Start()
{
    UIState* initial = KnownState(*this, "Start", m_initialStateId);
    if (initial == nullptr)
        return;
    m_current = initial;
    NewPage(m_initialStateId);
    m_current->Enter();
}

void UIFlow::Stop()
{
    if (m_current == nullptr)
        return;
    m_previous = m_current;
    m_next = FindState(m_initialStateId);
    m_current->Leave();
    delete m_page;
    m_page = nullptr;
    m_current = nullptr;
    m_previous = nullptr;
    m_next = nullptr;
}

uint32_t UIFlow::ChangeState(uint32_t id)
{
    if (id == NoTransition)
        return 0;
    UIState* next = KnownState(*this, "ChangeState", id);
    if (next == nullptr)
        return 0;
    m_next = next;
    m_previous = m_current;
    if (m_current != nullptr)
        m_current->Leave();
    m_current = next;
    m_current->Enter();
    m_previous = nullptr;
    m_next = nullptr;
    return 0;
}

uint32_t UIFlow::GetCurrentStateId() const
{
    return m_current != nullptr ? m_current->GetId() : NoTransition;
}

UIPage* UIFlow::NewPage(uint32_t pageId)
{
    delete m_page;
    m_page = new UIPage(pageId);
    return m_page;
}

bool UIFlow::Update()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding != nullptr)
        binding->GetGameContext()->Update();
    bool changed = false;
    if (m_page != nullptr && m_page->Update())
    {
        m_page->ClearFlags();
        changed = true;
    }
    if (m_current == nullptr || IsCallInProgress() || !m_current->RequiresLogin() || binding == nullptr)
        return changed;
    CVPlayerContext* player = binding->GetPlayerContext();
    if (player->IsConnectionLost())
        ChangeState(ConnectionErrorStateId);
    else if (!player->IsLoggedIn())
        ChangeState(PlayOnlineStateId);
    return changed;
}

bool UIFlow::ExecuteAction(uint32_t actionId)
{
    UIAction* action = m_page != nullptr ? m_page->FindAction(actionId) : nullptr;
    if (action == nullptr || IsCallInProgress())
        return false;
    ChangeState(action->Execute());
    return true;
}

bool UIFlow::HandleCallback(UICallbackRoot* callback)
{
    if (callback == nullptr || IsCallInProgress())
        return false;
    ChangeState(callback->Call());
    return true;
}

void UIFlow::SetLanguage(uint32_t languageId)
{
    if (languageId == 0 || m_languages.count(languageId) != 0)
        m_language = languageId;
}

bool UIFlow::AddLocalization(uint32_t languageId, Localization* table)
{
    if (languageId == 0 || !m_languages.emplace(languageId, table).second)
    {
        delete table;
        return false;
    }
    return true;
}

Localization& UIFlow::GetLocalization()
{
    if (m_language == 0)
        return m_localization;
    return *m_languages.at(m_language);
}

const Localization& UIFlow::GetLocalization() const
{
    if (m_language == 0)
        return m_localization;
    return *m_languages.at(m_language);
}

UIFlow* UIFlow::GetInstance()
{
    InstanceControl* control = InstanceTable::GetInstance(InstanceUIFlow, 0);
    if (control == nullptr || control == InstanceTable::InvalidHandle())
        return nullptr;
    return static_cast<UIFlow*>(control);
}

void UIFlow::SetCallInProgressQuery(CallInProgressQuery query)
{
    s_callInProgress = query;
}

bool UIFlow::IsCallInProgress() const
{
    if (m_current != nullptr && m_current->IsCallInProgress())
        return true;
    return s_callInProgress != nullptr && s_callInProgress(*this);
}

}  // namespace Ostrel
