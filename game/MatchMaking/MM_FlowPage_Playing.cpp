// The playing page: the local player announced in game, the host's control data awaited on a
// client, the network game started through the network front end; a play-again event starts the
// steps over without telling the lobby a second time.
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkQueries.h"
#include "Database/FW_MetaValues.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "MatchMaking/MM_FlowPage.h"
#include "MatchMaking/MM_LanMatch.h"
#include "MatchMaking/MM_NetworkFlowHost.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

namespace
{
constexpr int32_t k_playingPlayAgainEvent = 5;

ngPlayer* mmPlaying_LocalPlayer()
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    return players != nullptr ? players->GetLocalPlayer(0) : nullptr;
}

bool mmPlaying_IsHost()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr && system->IsHost();
}

ngErrorManager* mmPlaying_Errors()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetErrorManager() : nullptr;
}
} // namespace

mmFlowPage_Playing::~mmFlowPage_Playing()
{
    // A page deleted while current leaves no listener behind in the lobby.
    StopListening();
}

void mmFlowPage_Playing::SetState(int32_t state)
{
    m_state = state;
    m_stateTime = crTime_GetSeconds();
}

bool mmFlowPage_Playing::Waited() const
{
    return crTime_GetSeconds() - m_stateTime > kStepSeconds;
}

void mmFlowPage_Playing::OnEnter(ngUiPage*)
{
    m_state = mmPlayingState_AnnounceInGame;
    m_started = false;
    ngLobby* lobby = mmLanMatch::GetLobby();
    if (lobby != nullptr)
        lobby->StartGame();
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue("feMPLoadScreen", "playing");
    const ngPlayer* local = mmPlaying_LocalPlayer();
    if (local == nullptr || lobby == nullptr || lobby->GetCurrentState() == ngLobbyState_Initialised)
    {
        mmFlowPage_ExecuteAction(ngUiActionID_QuitGame);
        return;
    }
    if (meGameState* state = meGameState::GetInstance())
        state->SetNetworkGame(true);
    aiNetwork_ResetGameVariables();
    lobby->GetPlayerManagement().AddPlayerJoinedListener(
        ngLobbyPlayerManagement::Listener::FromMember<mmFlowPage_Playing, &mmFlowPage_Playing::OnPlayerJoined>(this));
    m_listening = true;
}

void mmFlowPage_Playing::StopListening()
{
    if (m_listening)
        if (ngLobby* lobby = mmLanMatch::GetLobby())
            lobby->GetPlayerManagement().RemovePlayerJoinedListener(
                ngLobbyPlayerManagement::Listener::FromMember<mmFlowPage_Playing, &mmFlowPage_Playing::OnPlayerJoined>(this));
    m_listening = false;
}

void mmFlowPage_Playing::OnLeave(ngUiPage*)
{
    StopListening();
    if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
        profiles->SetScreenChanging(true);
}

void mmFlowPage_Playing::OnEvent(int32_t code)
{
    if (code == k_playingPlayAgainEvent)
        SetState(mmPlayingState_Restart);
}

void mmFlowPage_Playing::OnErrorResolved(ngError& error)
{
    const int32_t resolution = error.GetResolution();
    if (resolution != ngErrorOption_Dismiss && resolution != ngErrorOption_Retry)
        return;
    if (meGameState* state = meGameState::GetInstance())
        state->networkExitCode = 0;
    if (m_state < mmPlayingState_Settle)
        mmFlowPage_ExecuteAction(ngUiActionID_QuitGame);
}

void mmFlowPage_Playing::OnPlayerJoined(uint8_t* slot)
{
    if (slot != nullptr && mmPlaying_IsHost())
        aiNetwork_AssignTeam(aiNetwork_UiPlayerIdBase + int32_t(*slot));
}

void mmFlowPage_Playing::OnUpdate()
{
    ngLobby* lobby = mmLanMatch::GetLobby();
    aiNetworkController* controller = aiNetworkController::GetInstance();
    switch (m_state)
    {
    case mmPlayingState_AnnounceInGame:
        if (ngPlayer* local = mmPlaying_LocalPlayer(); local != nullptr && local->m_active)
            if (ngPropertyValue* inGame = local->m_properties.FindValue("InGameState"))
                inGame->SetFromInt(1);
        // A client asks the host who controls what; the table waits for the mission's entities.
        if (!mmPlaying_IsHost() && controller != nullptr)
            controller->RequestAuthorityDataFromHost();
        SetState(mmPlayingState_WaitForSetup);
        break;
    case mmPlayingState_WaitForSetup:
        // A client starts its mission once the host's control data has come (the host answers
        // once its own mission's set-up is made); the host's start waits in turn for every
        // player's mission. A lobby that fell back meanwhile quits.
        if (mmPlaying_IsHost() || (controller != nullptr && controller->IsInitialSetupComplete()))
        {
            if (!m_restart && lobby != nullptr)
                lobby->StartGame();
            SetState(mmPlayingState_StartGame);
        }
        else if (lobby != nullptr && lobby->GetCurrentState() == ngLobbyState_Initialised)
            mmFlowPage_ExecuteAction(ngUiActionID_QuitGame);
        break;
    case mmPlayingState_StartGame:
    {
        if (!Waited())
            break;
        if (const ngErrorManager* errors = mmPlaying_Errors(); errors != nullptr && errors->HasErrors())
        {
            mmFlowPage_ExecuteAction(ngUiActionID_QuitGame);
            break;
        }
        // The LAN lobby plays once its start has gone through (a restart's lobby already plays).
        if (lobby != nullptr && !m_restart)
        {
            const int32_t state = lobby->GetCurrentState();
            if (state == ngLobbyState_GameStarting && lobby->GetQueuedState() == ngLobbyState_GameStarting)
                lobby->SetGamePlaying();
            if (state != ngLobbyState_GamePlaying)
                break;
        }
        m_started = true;
        if (GetHost() != nullptr)
            GetHost()->StartNetworkGame();
        SetState(mmPlayingState_Settle);
        break;
    }
    case mmPlayingState_Settle:
        if (!Waited())
            break;
        m_restart = false;
        SetState(mmPlayingState_InGame);
        break;
    case mmPlayingState_InGame:
        if (GetHost() != nullptr && GetHost()->IsNetworkUIActive())
            SetState(mmPlayingState_BackInFrontEnd);
        break;
    case mmPlayingState_Restart:
        if (!Waited())
            break;
        if (controller != nullptr)
            controller->Reset();
        m_restart = true;
        SetState(mmPlayingState_AnnounceInGame);
        break;
    case mmPlayingState_BackInFrontEnd:
        // Back from the game with no screen shown yet: the loading animation fills the frames.
        if (GetHost() != nullptr && !GetHost()->HasScreenFocusObject())
        {
            if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
                profiles->SetScreenChanging(false);
            muloQuillaneSystem_UpdateLoadAnimation(false);
        }
        break;
    case mmPlayingState_NotStarted:
        break;
    default:
        crLog_Error("mmPlayingState %i not implemented!", m_state);
        break;
    }
}
