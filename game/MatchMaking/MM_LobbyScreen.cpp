#include "MatchMaking/MM_LobbyScreen.h"

#include "AI/Network/AI_NetworkQueries.h"
#include "Core/CO_TestFramework.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"
#include "MatchMaking/MM_FlowPage.h"
#include "MatchMaking/MM_LanMatch.h"
#include "MatchMaking/MM_UiScreen.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_System.h"
#include "Network/NG_Trace.h"
#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_PageID.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr const char* k_lobbyScreen = "LobbyScreen";
int32_t s_pendingTeamSwaps = 0;
[[maybe_unused]] const bool s_testHooksSet = (mmLobbyScreen_SetTestHooks(), true);
} // namespace

const mmUiScreen* mmLobbyScreen_Find()
{
    return mmUiScreen_FindByName(k_lobbyScreen);
}

bool mmLobbyScreen_StartGame()
{
    if (mmLobbyScreen_Find() == nullptr)
        return false;
    const ngSystem* system = ngSystem::GetInstance();
    if (system != nullptr && system->IsHost())
    {
        mmFlowPage_ExecuteAction(ngUiActionID_StartGame);
        return true;
    }
    // The lobby page's logic follows the host's start as well: once it has, the page is past
    // the lobby and nothing is executed twice.
    const ngLobby* lobby = mmLanMatch::GetLobby();
    if (lobby != nullptr && lobby->GetQueuedState() == ngLobbyState_GameStarting &&
        mmFlowPage_FlowPageId() == ngUiPageID_WaitingForPlayers)
        mmFlowPage_ExecuteAction(ngUiActionID_StartGame);
    else
        ngPrintf("mmLobbyScreen - the host has not launched the game yet\n");
    return true;
}

void mmLobbyScreen_RequestTeamSwap()
{
    if (aiNetwork_CanSwapTeam())
        ++s_pendingTeamSwaps;
}

int32_t mmLobbyScreen_GetPendingTeamSwaps()
{
    return s_pendingTeamSwaps;
}

void mmLobbyScreen_ClearTeamSwaps()
{
    if (s_pendingTeamSwaps != 0)
        crLog_Warning("This would have killed everyone.  EVERRRRRRRRRRRRRRRRRRYOOOOOOOOOOOOOOOOOOONNNNNNE!\n");
    s_pendingTeamSwaps = 0;
}

void mmLobbyScreen_SetTestHooks()
{
    coTestLobbyHooks hooks;
    hooks.startGame = &mmLobbyScreen_StartGame;
    hooks.requestTeamSwap = &mmLobbyScreen_RequestTeamSwap;
    coTestFramework_SetLobbyHooks(hooks);
}
