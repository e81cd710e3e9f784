#include "MatchMaking/MM_FlowPage.h"

#include "MatchMaking/MM_LanMatch.h"
#include "MatchMaking/MM_NetworkFlowHost.h"
#include "Metagame/ME_GameState.h"
#include "Network/NG_Lobby.h"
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
} // namespace

bool mmFlowPage_MultiplayerMenu::OnAction(int32_t action)
{
    if (action == ngUiAction_CreateMatch)
        return mmLanMatch::CreateGame();
    if (action == ngUiAction_BrowseMatches)
        return mmLanMatch::BrowseGames();
    return true;
}

void mmFlowPage_BrowseGames::OnEnter(int32_t)
{
    m_joinPending = false;
}

bool mmFlowPage_BrowseGames::OnAction(int32_t action)
{
    if (action == ngUiAction_Back)
    {
        m_joinPending = false;
        if (ngLobby* lobby = mmLanMatch::GetLobby(); lobby != nullptr && mmLanMatch::GetAsk() == mmLanMatch::Ask_Browse)
            lobby->StopBrowsing();
        return true;
    }
    if (action != ngUiAction_Select || mmLanMatch::GetAsk() != mmLanMatch::Ask_Browse)
        return true;
    m_joinPending = !mmLanMatch::JoinFirstFoundGame();
    return !m_joinPending;
}

void mmFlowPage_BrowseGames::Update()
{
    const ngLobby* lobby = mmLanMatch::GetLobby();
    if (m_joinPending && lobby != nullptr && lobby->GetFoundGameCount() > 0)
        if (ngUiManager* ui = mmFlowPage_Ui())
            ui->ExecuteAction(ngUiAction_Select);
}

void mmFlowPage_JoiningGame::Update()
{
    if (mmLanMatch::GetAsk() != mmLanMatch::Ask_Join)
        return;
    ngUiManager* ui = mmFlowPage_Ui();
    const int32_t state = mmFlowPage_LobbyState();
    if (ui != nullptr && state == ngLobbyState_InLobby)
        ui->ExecuteAction(ngUiAction_Next);
    else if (ui != nullptr && mmFlowPage_LobbyFellBack())
        ui->ExecuteAction(ngUiAction_Cancel);
}

void mmFlowPage_Lobby::OnEnter(int32_t)
{
    m_startPending = false;
    m_fullSince = -1.0;
}

bool mmFlowPage_Lobby::OnAction(int32_t action)
{
    if (action != ngUiAction_StartGame || mmLanMatch::GetAsk() != mmLanMatch::Ask_Create)
        return true;
    // A start asked alone waits for another player, who then has a second to take the details.
    const bool ready = m_fullSince >= 0.0 && mmFlowPage_Seconds() - m_fullSince >= kStartDelaySeconds;
    m_startPending = !(ready && mmLanMatch::StartGame());
    return !m_startPending;
}

void mmFlowPage_Lobby::Update()
{
    ngUiManager* ui = mmFlowPage_Ui();
    const mmLanMatch::Ask ask = mmLanMatch::GetAsk();
    if (ui == nullptr || (ask != mmLanMatch::Ask_Create && ask != mmLanMatch::Ask_Join))
        return;
    if (mmFlowPage_LobbyFellBack())
    {
        ui->ExecuteAction(ngUiAction_Cancel);
        return;
    }
    if (ask == mmLanMatch::Ask_Join)
    {
        const int32_t state = mmFlowPage_LobbyState();
        if (state == ngLobbyState_GameStarting || state == ngLobbyState_GamePlaying)
            ui->ExecuteAction(ngUiAction_Next);
        return;
    }
    if (mmLanMatch::CountPlayers() < 2)
        m_fullSince = -1.0;
    else if (m_fullSince < 0.0)
        m_fullSince = mmFlowPage_Seconds();
    if (m_startPending && m_fullSince >= 0.0 && mmFlowPage_Seconds() - m_fullSince >= kStartDelaySeconds)
        ui->ExecuteAction(ngUiAction_StartGame);
}

void mmFlowPage_Playing::OnEnter(int32_t)
{
    m_started = false;
}

void mmFlowPage_Playing::Update()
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
