// The lobby page (WaitingForPlayers): the local player's properties published on entering, the
// host's details announced; on the LAN the host's start waits until another player is in and every
// joiner is in its lobby with the details, and a lobby that fell back is left.
#include <algorithm>
#include <array>

#include "AI/Network/AI_NetworkGameVariables.h"
#include "MatchMaking/MM_FlowPage.h"
#include "MatchMaking/MM_LanMatch.h"
#include "MatchMaking/MM_LobbyScreen.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_PageID.h"
#include "Tracing/CR_Log.h"

namespace
{
bool mmLobbyPage_IsOnline()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr && system->IsOnlineLobbyActive();
}

// The lobby fell back to no game (a failed join, a lost host, a cancelled lobby).
bool mmLobbyPage_LobbyFellBack()
{
    const ngLobby* lobby = mmLanMatch::GetLobby();
    const int32_t state = lobby != nullptr ? lobby->GetCurrentState() : int32_t(ngLobbyState_Uninitialised);
    return state == ngLobbyState_Initialised || state == ngLobbyState_LobbyEnded || state == ngLobbyState_CancelLobby;
}

void mmLobbyPage_SetProperty(ngPropertySet& properties, const char* name, int32_t value)
{
    if (ngPropertyValue* property = properties.FindValue(name))
        property->SetFromInt(value);
}
// A colour of the profile packed as red << 24 | green << 16 | blue << 8 | 255, each channel a
// byte (a value past 0..1 is held at the byte's range).
int32_t mmLobbyPage_PackColour(const std::array<float, 3>& colour)
{
    uint32_t packed = 0xFFu;
    for (size_t i = 0; i < 3; ++i)
    {
        const float scaled = std::clamp(colour[i] * 255.0f, 0.0f, 255.0f);
        packed |= (uint32_t(scaled) & 0xFFu) << (24 - 8 * i);
    }
    return int32_t(packed);
}

// The profile's plane customisation: its flag always, the colours and decals only when set.
void mmLobbyPage_PublishCustomisation(ngPropertySet& properties)
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    mePlayerProfile* profile = profiles != nullptr ? profiles->GetProfile() : nullptr;
    const bool customised = profile != nullptr && profile->GetPlaneCustomisation().set != 0;
    mmLobbyPage_SetProperty(properties, "isCustomized", customised ? 1 : 0);
    if (!customised)
        return;
    const mePlayerProfile::PlaneCustomisation& customisation = profile->GetPlaneCustomisation();
    static const char* const k_colours[] = {"Color0", "Color1", "Color2"};
    for (size_t i = 0; i < 3; ++i)
        mmLobbyPage_SetProperty(properties, k_colours[i], mmLobbyPage_PackColour(customisation.colours[i]));
    static const char* const k_decals[] = {"DecalIndex0", "DecalIndex1", "DecalIndex2", "DecalIndex3"};
    for (size_t i = 0; i < 4; ++i)
        mmLobbyPage_SetProperty(properties, k_decals[i], customisation.choices[i]);
    crLog_Info("mmFlowPage_Lobby - the plane goes out customised (colours %08x %08x %08x, decals %d %d %d %d)\n",
               unsigned(mmLobbyPage_PackColour(customisation.colours[0])),
               unsigned(mmLobbyPage_PackColour(customisation.colours[1])),
               unsigned(mmLobbyPage_PackColour(customisation.colours[2])), int(customisation.choices[0]),
               int(customisation.choices[1]), int(customisation.choices[2]), int(customisation.choices[3]));
}
} // namespace

mmFlowPage_Lobby::mmFlowPage_Lobby(int32_t pageId) : mmFlowPage(pageId)
{
    // Online, a client entering the game's lobby publishes its properties as it gets there.
    if (ngLobby* lobby = mmLanMatch::GetLobby(); lobby != nullptr && mmLobbyPage_IsOnline())
    {
        lobby->m_joinResult = crDelegate<bool>(&mmFlowPage_Lobby::OnLobbyConnectionResult);
        m_resultLobby = lobby;
    }
}

mmFlowPage_Lobby::~mmFlowPage_Lobby()
{
    // Only from the lobby it was set on, while the system still has it and it is still ours.
    const ngSystem* system = ngSystem::GetInstance();
    if (m_resultLobby != nullptr && system != nullptr && m_resultLobby == system->GetOnlineLobby() &&
        m_resultLobby->m_joinResult == crDelegate<bool>(&mmFlowPage_Lobby::OnLobbyConnectionResult))
        m_resultLobby->m_joinResult.Clear();
}

void mmFlowPage_Lobby::PublishLocalPlayerProperties()
{
    aiNetwork_ResetGameVariables();
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    ngPlayer* local = players != nullptr ? players->GetLocalPlayer(0) : nullptr;
    if (local == nullptr)
        return;
    if (const meGameState* state = meGameState::GetInstance())
        if (ngPropertyValue* plane = local->m_properties.FindValue("Plane"))
            plane->SetFromString(state->GetPlayerPlaneName());
    mmLobbyPage_PublishCustomisation(local->m_properties);
    if (ngLobby* lobby = mmLanMatch::GetLobby())
        lobby->GetPlayerManagement().SendLocalPlayerUpdate(0);
}

void mmFlowPage_Lobby::OnLobbyConnectionResult(bool* entered)
{
    if (entered != nullptr && *entered)
        PublishLocalPlayerProperties();
}

void mmFlowPage_Lobby::OnEnter(ngUiPage*)
{
    // Team swaps asked before the lobby are not carried into it.
    mmLobbyScreen_ClearTeamSwaps();
    m_startPending = false;
    PublishLocalPlayerProperties();
    const ngSystem* system = ngSystem::GetInstance();
    if (ngLobby* lobby = mmLanMatch::GetLobby(); lobby != nullptr && system != nullptr && system->IsHost())
        lobby->SendGameDetailsUpdate(lobby->GetGameDetails());
}

void mmFlowPage_Lobby::OnErrorResolved(ngError& error)
{
    if (error.GetResolution() == ngErrorOption_Dismiss && !mmLobbyPage_IsOnline())
        mmFlowPage_ExecuteAction(ngUiActionID_Back);
}

bool mmFlowPage_Lobby::IsReadyToStart() const
{
    if (mmLanMatch::GetAsk() != mmLanMatch::Ask_Create)
        return true;
    // A start waits for another player and for every joiner to be in its lobby with the details.
    const ngLobby* lobby = mmLanMatch::GetLobby();
    return mmLanMatch::CanStartGame() && lobby != nullptr && lobby->GetPlayerManagement().AreRemotePlayersInLobby();
}

bool mmFlowPage_Lobby::OnAction(int32_t action)
{
    if (action != ngUiActionID_StartGame || mmLanMatch::GetAsk() != mmLanMatch::Ask_Create)
        return true;
    // The start itself goes with the action (MM_LanMatch's execute hook); one asked too early is
    // retried by the page.
    m_startPending = !IsReadyToStart();
    return !m_startPending;
}

bool mmFlowPage_LobbyIsReadyToStart()
{
    const ngUiManager* ui = ngUiManager::GetInstance();
    if (ui == nullptr)
        return true;
    if (ui->GetCurrentPageId() != ngUiPageID_WaitingForPlayers)
        return false;
    const auto* page = dynamic_cast<const mmFlowPage_Lobby*>(ui->GetCurrentPage());
    return page == nullptr || page->IsReadyToStart();
}

void mmFlowPage_Lobby::OnUpdate()
{
    if (mmLanMatch::GetAsk() != mmLanMatch::Ask_Create)
        return;
    if (mmLobbyPage_LobbyFellBack())
    {
        mmFlowPage_ExecuteAction(ngUiActionID_Cancel);
        return;
    }
    if (m_startPending && IsReadyToStart())
        mmFlowPage_ExecuteAction(ngUiActionID_StartGame);
}
