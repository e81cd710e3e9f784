#include "MatchMaking/MM_FlowPage.h"

#include "MatchMaking/MM_LanMatch.h"
#include "MatchMaking/MM_LobbyScreen.h"
#include "MatchMaking/MM_NetworkFlowHost.h"
#include "Metagame/State/ME_GameState.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_Trace.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "Utility/CR_Time.h"

void mmFlowPage_ErrorExit::OnNetworkError(int32_t severity)
{
    if (severity < 3 || severity > 4 || (m_host != nullptr && m_host->IsNetworkUIActive()))
        return;
    if (meGameState* state = meGameState::GetInstance())
        state->networkExitCode = m_exitCode;
}

namespace
{
constexpr const char* k_actionFunction = "ExecuteUIAction";
bool s_published = false;

ngUiManager* mmFlowPage_Ui()
{
    return ngUiManager::GetInstance();
}

int32_t mmFlowPage_LobbyState()
{
    const ngLobby* lobby = mmLanMatch::GetLobby();
    return lobby != nullptr ? lobby->GetCurrentState() : int32_t(ngLobbyState_Uninitialised);
}

// The lobby fell back to no game (a failed join, a lost host, a cancelled lobby).
bool mmFlowPage_LobbyFellBack()
{
    const int32_t state = mmFlowPage_LobbyState();
    return state == ngLobbyState_Initialised || state == ngLobbyState_LobbyEnded || state == ngLobbyState_CancelLobby;
}

double mmFlowPage_Seconds()
{
    return double(crTime_GetSeconds());
}

// The movies' "ExecuteUIAction(action[, element])": 1 when the current page took the action.
bool mmFlowPage_ExecuteUIAction(pdrArgumentList& arguments, pdrCallContext& context)
{
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    const uint32_t count = arguments.GetCount();
    if (count != 1 && count != 2)
    {
        if (machine != nullptr)
            machine->Assert(false, "ExecuteUIAction expects 1 or 2 parameters, received %d\n", int32_t(count));
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!arguments.Get(i).IsInteger())
        {
            if (machine != nullptr)
                machine->Assert(false, "ExecuteUIAction expects whole numbers, received %s\n", arguments.Get(i).GetTypeName());
            return false;
        }
    ngUiManager* ui = mmFlowPage_Ui();
    if (ui != nullptr && count == 2)
        ui->FocusOnElement(arguments.Get(1).GetInt());
    const bool taken = ui != nullptr && mmFlowPage_ExecuteAction(arguments.Get(0).GetInt());
    context.SetReturnValue(pdrOperand(int32_t(taken ? 1 : 0)));
    return true;
}

pdrNativeMethod s_executeUIAction(nullptr, nullptr, &mmFlowPage_ExecuteUIAction);
} // namespace

const char* mmFlowPage_PageName(int32_t id)
{
    const char* name = ngUiPageID_GetName(id);
    return name != nullptr ? name : "None";
}

const char* mmFlowPage_ActionName(int32_t action)
{
    const char* name = ngUiActionID_GetName(action);
    return name != nullptr ? name : "Unknown";
}

int32_t mmFlowPage_FlowPageId()
{
    const ngUiManager* ui = mmFlowPage_Ui();
    ngUiAbstractFlow* flow = ui != nullptr ? ui->GetFlow() : nullptr;
    return flow != nullptr ? flow->GetCurrentPageId() : int32_t(ngUiPageID_None);
}

bool mmFlowPage_ExecuteAction(int32_t action)
{
    ngUiManager* ui = mmFlowPage_Ui();
    if (ui == nullptr)
        return false;
    // The page the flow is on (the manager follows it at its next update).
    ngUiPage* current = ui->GetCurrentPage();
    auto* page = dynamic_cast<mmFlowPage*>(current);
    if (page != nullptr && page->GetPageId() == mmFlowPage_FlowPageId() && !page->OnAction(action))
    {
        ngPrintf("mmFlowPage - page [%s] refused %s\n", page->GetPageName(), mmFlowPage_ActionName(action));
        return false;
    }
    return ui->ExecuteAction(action);
}

void mmFlowPage_PublishScriptFunctions()
{
    qlnAddGlobalMethod(k_actionFunction, pdrOperand(&s_executeUIAction));
    s_published = true;
}

void mmFlowPage_WithdrawScriptFunctions()
{
    if (s_published)
        qlnRemoveGlobalMethod(k_actionFunction);
    s_published = false;
}

bool mmFlowPage_AreScriptFunctionsPublished()
{
    return s_published;
}

void mmFlowPage_BrowseGames::OnEnter(ngUiPage*)
{
    m_joinPending = false;
}

bool mmFlowPage_BrowseGames::OnAction(int32_t action)
{
    if (action != ngUiActionID_Join)
    {
        m_joinPending = false;
        return true;
    }
    const ngLobby* lobby = mmLanMatch::GetLobby();
    const ngUiManager* ui = mmFlowPage_Ui();
    m_joinPending = lobby == nullptr || lobby->GetFoundGameCount() == 0 || ui == nullptr || ui->GetCurrentFocus() < 1;
    return !m_joinPending;
}

void mmFlowPage_BrowseGames::OnUpdate()
{
    const ngLobby* lobby = mmLanMatch::GetLobby();
    const ngUiManager* ui = mmFlowPage_Ui();
    if (m_joinPending && lobby != nullptr && lobby->GetFoundGameCount() > 0 && ui != nullptr && ui->GetCurrentFocus() >= 1)
        mmFlowPage_ExecuteAction(ngUiActionID_Join);
}

void mmFlowPage_Lobby::OnEnter(ngUiPage*)
{
    // Team swaps asked before the lobby are not carried into it.
    mmLobbyScreen_ClearTeamSwaps();
    m_startPending = false;
    m_fullSince = -1.0;
}

bool mmFlowPage_Lobby::OnAction(int32_t action)
{
    if (action != ngUiActionID_StartGame || mmLanMatch::GetAsk() != mmLanMatch::Ask_Create)
        return true;
    // A start asked alone waits for another player, who then has a second to take the details.
    // The start itself goes with the action (MM_LanMatch's execute hook).
    const bool ready = m_fullSince >= 0.0 && mmFlowPage_Seconds() - m_fullSince >= kStartDelaySeconds;
    m_startPending = !(ready && mmLanMatch::CanStartGame());
    return !m_startPending;
}

void mmFlowPage_Lobby::OnUpdate()
{
    if (mmLanMatch::GetAsk() != mmLanMatch::Ask_Create)
        return;
    if (mmFlowPage_LobbyFellBack())
    {
        mmFlowPage_ExecuteAction(ngUiActionID_Cancel);
        return;
    }
    if (mmLanMatch::CountPlayers() < 2)
        m_fullSince = -1.0;
    else if (m_fullSince < 0.0)
        m_fullSince = mmFlowPage_Seconds();
    if (m_startPending && m_fullSince >= 0.0 && mmFlowPage_Seconds() - m_fullSince >= kStartDelaySeconds)
        mmFlowPage_ExecuteAction(ngUiActionID_StartGame);
}

void mmFlowPage_Playing::OnEnter(ngUiPage*)
{
    m_started = false;
}

void mmFlowPage_Playing::OnUpdate()
{
    const mmLanMatch::Ask ask = mmLanMatch::GetAsk();
    ngLobby* lobby = mmLanMatch::GetLobby();
    if (m_started || lobby == nullptr || (ask != mmLanMatch::Ask_Start && ask != mmLanMatch::Ask_Join))
        return;
    const int32_t state = lobby->GetCurrentState();
    if (state == ngLobbyState_GameStarting && lobby->GetQueuedState() == ngLobbyState_GameStarting)
        lobby->SetGamePlaying();
    if (state != ngLobbyState_GamePlaying)
        return;
    m_started = true;
    if (GetHost() != nullptr)
        GetHost()->StartNetworkGame();
}
