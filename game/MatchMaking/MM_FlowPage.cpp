/*
 * Moves the flow between network pages: as a page is entered, updated or has an error resolved, it
 * writes meta values and fields first, then runs an action. Actions from the movies and from the
 * pages go through mmFlowPage_ExecuteAction, where the current page may refuse before the manager
 * is asked. A failed quick match spans several pages: the search or found page runs Create, the
 * hook held by the create page notices which page that came from, and the filter screen is asked
 * for its quick-match state. The meta values "ngPageUpdated" and "mpQuickmatchFailed" carry state
 * between these steps.
 */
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
#include "Database/DB_Folder.h"
#include "Database/FW_MetaValues.h"
#include "MatchMaking/MM_FilterScreen.h"
#include "MatchMaking/MM_UiScreen.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "Network/NG_TrafficStatistics.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

namespace
{
constexpr const char* k_actionFunction = "ExecuteUIAction";
// Remembers a publish, so that a withdraw without one leaves the global methods alone.
bool s_published = false;

ngUiManager* mmFlowPage_Ui()
{
    return ngUiManager::GetInstance();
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
    // Both arguments are checked before anything is done, so a bad element number cannot leave the
    // action half carried out.
    for (uint32_t i = 0; i < count; ++i)
        if (!arguments.Get(i).IsInteger())
        {
            if (machine != nullptr)
                machine->Assert(false, "ExecuteUIAction expects whole numbers, received %s\n", arguments.Get(i).GetTypeName());
            return false;
        }
    ngUiManager* ui = mmFlowPage_Ui();
    // The focus moves before the action runs, and it stays moved even when the page then refuses
    // the action.
    if (ui != nullptr && count == 2)
        ui->FocusOnElement(arguments.Get(1).GetInt());
    const bool taken = ui != nullptr && mmFlowPage_ExecuteAction(arguments.Get(0).GetInt());
    // A refused action is still a valid call: the movie reads 0 while the native call itself
    // reports success. False is kept for wrong arguments.
    context.SetReturnValue(pdrOperand(int32_t(taken ? 1 : 0)));
    return true;
}

// The global method is published by this object's address, so it has static lifetime.
pdrNativeMethod s_executeUIAction(nullptr, nullptr, &mmFlowPage_ExecuteUIAction);
} // namespace

const char* mmFlowPage_PageName(int32_t id)
{
    const char* name = ngUiPageID_GetName(id);
    return name != nullptr ? name : "None";
}

// Never returns null, because the result goes straight into a "%s" of the trace.
const char* mmFlowPage_ActionName(int32_t action)
{
    const char* name = ngUiActionID_GetName(action);
    return name != nullptr ? name : "Unknown";
}

// Asks the flow and not the manager, whose current page can lag behind until its next update.
// mmFlowPage_ExecuteAction compares the two to recognise a page that has already been left.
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
    // The cast gives null for no page or for one of another class, which then has no veto. The id
    // test takes the veto from a page the flow has already left; in each of these cases the action
    // goes directly to the manager.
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

namespace
{
void mmFlowPage_SetMeta(const char* name, const char* value)
{
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue(name, value);
}

// Null without the meta values' instance, so callers test the result before making a string view
// of it.
const char* mmFlowPage_GetMeta(const char* name)
{
    const fwMetaValues* values = fwMetaValues::GetInstance();
    return values != nullptr ? values->GetMetaValue(name) : nullptr;
}

bool mmFlowPage_IsOnline()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr && system->IsOnlineLobbyActive();
}

// The first text id of the page's text list, -1 when the list is empty.
int32_t mmFlowPage_FirstTextId()
{
    ngUiManager* ui = mmFlowPage_Ui();
    if (ui == nullptr || ui->GetTextListCount() <= 0)
        return -1;
    return ui->GetTextListID(0);
}

ngErrorManager* mmFlowPage_Errors()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetErrorManager() : nullptr;
}

void mmFlowPage_SetRanked()
{
    if (ngUiManager* ui = mmFlowPage_Ui())
        ui->SetFieldValueInt(1015, aiNetwork_GetMatchKind());
}

// One waiting page's load screen text and Cancel setting. "1" hides the button; both are text
// because meta values are set as text.
struct mmWaitScreen
{
    int32_t page;
    const char* screen;
    const char* hideCancel;
};
constexpr mmWaitScreen k_waitScreens[] = {
    {ngUiPageID_LoggingIn, "login", "0"},
    {ngUiPageID_CreatingAccount, "createAccount", "0"},
    {ngUiPageID_CreatingGame, "createGame", "0"},
    {ngUiPageID_JoiningGame, "joinGame", "1"},
    {ngUiPageID_AcceptingGameInvitation, "acceptingInvite", "1"},
    {ngUiPageID_SearchingGames, "search", "0"},
};
// Two number ranges meet here: 6001 and 6015 are text ids, compared with the first entry of the
// page's text list, while 11, 16 and 38 are error ids for the error manager.
constexpr int32_t k_noGameFound = 6001;
constexpr ngErrorID k_quickMatchFailed = 11;
constexpr ngErrorID k_usernameAlreadyExists = 16;
constexpr ngErrorID k_gameDeleted = 38;
constexpr int32_t k_usernameExists = 6015;
} // namespace

void mmFlowPage_Wait::OnEnter(ngUiPage*)
{
    for (const mmWaitScreen& wait : k_waitScreens)
        if (wait.page == GetPageId())
        {
            mmFlowPage_SetMeta("feMPLoadScreen", wait.screen);
            mmFlowPage_SetMeta("mpHideCancelButton", wait.hideCancel);
            return;
        }
    // Both values are written for an unlisted page too, otherwise the text and hidden Cancel
    // button of the previous waiting page would stay.
    crLog_Info("%s not supported by mmFlowPage_Wait", GetPageName());
    mmFlowPage_SetMeta("feMPLoadScreen", "");
    mmFlowPage_SetMeta("mpHideCancelButton", "0");
}

// Only the resolution is chosen here; the move to creating a game waits for OnErrorResolved.
void mmFlowPage_Wait::OnErrorRaised(ngError& error)
{
    if (GetPageId() == ngUiPageID_SearchingGames && error.GetId() == k_quickMatchFailed)
        error.SetResolution(ngErrorResolution_Automatic);
}

void mmFlowPage_Wait::OnErrorResolved(ngError& error)
{
    // Tested before the resolution and left by its own return, so a failed quick match runs Create
    // and not Cancel as well.
    if (GetPageId() == ngUiPageID_SearchingGames && error.GetId() == k_quickMatchFailed)
    {
        mmFlowPage_SetMeta("ngPageUpdated", "0");
        mmFlowPage_ExecuteAction(ngUiActionID_Create);
        return;
    }
    const int32_t resolution = error.GetResolution();
    // Any other resolution leaves the flow on this page.
    if (resolution == ngErrorResolution_Automatic || resolution == ngErrorOption_Dismiss)
        mmFlowPage_ExecuteAction(ngUiActionID_Cancel);
}

// Catches results that arrive as page text instead of as an error. Only the first text counts; an
// empty list gives -1, which matches neither id.
void mmFlowPage_Wait::OnUpdate()
{
    const int32_t first = mmFlowPage_FirstTextId();
    if (GetPageId() == ngUiPageID_SearchingGames && first == k_noGameFound)
    {
        mmFlowPage_SetMeta("ngPageUpdated", "0");
        mmFlowPage_ExecuteAction(ngUiActionID_Create);
    }
    else if (GetPageId() == ngUiPageID_CreatingAccount && first == k_usernameExists)
    {
        // The error is posted before Back, while this page is still the current one.
        if (ngErrorManager* errors = mmFlowPage_Errors())
            errors->PostError(k_usernameAlreadyExists, ngErrorFlag_Dismiss);
        mmFlowPage_ExecuteAction(ngUiActionID_Back);
    }
}

void mmFlowPage_MultiplayerMenu::OnEnter(ngUiPage*)
{
    // A lobby never made ready has nothing to cancel.
    ngLobby* lobby = mmLanMatch::GetLobby();
    if (lobby != nullptr && lobby->GetCurrentState() != ngLobbyState_Uninitialised)
        lobby->CancelLobby();
}

void mmFlowPage_MultiplayerMenu::OnErrorRaised(ngError& error)
{
    const ngSystem* system = ngSystem::GetInstance();
    if (error.GetId() != ngErrorID_Session_ConnectionToHostLost || system == nullptr)
        return;
    // The limit itself is outside the grace time: with a session started at 10.0, a loss at 11.5
    // is dismissed, one at 12.0 is left to be handled normally.
    if (ngTrafficStatistics::Now() - system->GetSessionStartTime() < kStartGraceSeconds)
        error.SetResolution(ngErrorOption_Dismiss);
}

// Hooked for the object's whole life and not just while the page is current, since the Create it
// looks for is executed on another page. m_hooked stays false when there is no manager yet.
mmFlowPage_CreateGame::mmFlowPage_CreateGame(int32_t pageId) : mmFlowPage(pageId)
{
    if (ngUiManager* ui = mmFlowPage_Ui())
    {
        ui->HookExecuteAction(ngUiManager::ActionHook::FromMember<mmFlowPage_CreateGame, &mmFlowPage_CreateGame::OnActionExecuted>(this));
        m_hooked = true;
    }
}

// The hook holds this object's address, so it must go before the object does. The manager is
// looked up again because it may already be gone.
mmFlowPage_CreateGame::~mmFlowPage_CreateGame()
{
    if (m_hooked)
        if (ngUiManager* ui = mmFlowPage_Ui())
            ui->UnhookExecuteAction(ngUiManager::ActionHook::FromMember<mmFlowPage_CreateGame, &mmFlowPage_CreateGame::OnActionExecuted>(this));
}

// Asks the filter screen for a quick match and clears the failure flag, so that a later visit from
// the multiplayer menu does not start another one. The flag is cleared even when the screen is not
// found.
void mmFlowPage_CreateGame::ResetQuickMatchFailure()
{
    if (mmFilterScreen* filter = mmUiScreen_FindAs<mmFilterScreen>("FilterScreen"))
        filter->SetRequestedState(mmFilterScreen::State_QuickMatch);
    mmFlowPage_SetMeta("mpQuickmatchFailed", "0");
}

void mmFlowPage_CreateGame::OnActionExecuted(ngUiExecutedAction* executed)
{
    // Create run from another page, such as the multiplayer menu, is an ordinary new game and must
    // not put the filter screen into its quick-match state.
    if (executed != nullptr && executed->action == ngUiActionID_Create &&
        (executed->pageId == ngUiPageID_SearchingGames || executed->pageId == ngUiPageID_FoundGame))
        ResetQuickMatchFailure();
}

void mmFlowPage_CreateGame::OnEnter(ngUiPage* previous)
{
    if (ngUiManager* ui = mmFlowPage_Ui())
    {
        mmFlowPage_SetRanked();
        // Written on each entering, replacing what the fields held. The filter screen applies the
        // profile's saved settings at its first update, after these defaults.
        ui->SetFieldValueString(1013, crString("16"));
        ui->SetFieldValueString(1014, crString("0"));
    }
    const char* failed = mmFlowPage_GetMeta("mpQuickmatchFailed");
    // The second way into a quick match: the failure was recorded as "1" and the flow came back
    // through the multiplayer menu. The null test must come before the string view is built.
    if (previous != nullptr && previous->GetPageId() == ngUiPageID_Multiplayer && failed != nullptr &&
        std::string_view(failed) == "1")
        ResetQuickMatchFailure();
}

void mmFlowPage_CreateGame::OnUpdate()
{
    // Repeated at each update, so a change of the current local user made meanwhile does not last
    // while this page is shown.
    if (ngPlayerManager* players = ngPlayerManager::GetInstance())
        players->SetCurrentLocalUser(0);
}

void mmFlowPage_BrowseGames::OnEnter(ngUiPage*)
{
    if (ngUiManager* ui = mmFlowPage_Ui())
    {
        mmFlowPage_SetRanked();
        // Set back on each entering, so an earlier choice of map or mode does not narrow the new
        // list.
        ui->SetFieldValueInt(1100, -1);
        ui->SetFieldValueInt(1020, -1);
    }
}

void mmFlowPage_DeletingGame::OnEnter(ngUiPage* previous)
{
    const ngLobby* lobby = mmLanMatch::GetLobby();
    // The wait screen and the error appear only when a live lobby is being left. From another
    // page, or with the lobby in another state, the flow just goes on with Ok.
    if (previous != nullptr && previous->GetPageId() == ngUiPageID_WaitingForPlayers && lobby != nullptr &&
        lobby->GetCurrentState() == ngLobbyState_InLobby)
    {
        mmFlowPage_SetMeta("feMPLoadScreen", "deleteGame");
        mmFlowPage_SetMeta("mpHideCancelButton", "1");
        mmFlowPage_SetMeta("ngPageUpdated", "1");
        if (ngErrorManager* errors = mmFlowPage_Errors())
            errors->PostError(k_gameDeleted, ngErrorFlag_Dismiss);
    }
    mmFlowPage_ExecuteAction(ngUiActionID_Ok);
}

void mmFlowPage_QuickMatch::OnEnter(ngUiPage*)
{
    // Returning without an action keeps the flow on this page, so no new search begins during the
    // shutdown. Without a host the search goes ahead.
    if (m_host != nullptr && m_host->IsShuttingDownOnline())
    {
        ngPrintf("Smoking gun: we just avoiding searching for games again while shutting down Embrin! Grab a cookie.\n");
        return;
    }
    // The ranked field has to be set before Next moves the flow on.
    mmFlowPage_SetRanked();
    mmFlowPage_ExecuteAction(ngUiActionID_Next);
}

void mmFlowPage_FoundGame::OnEnter(ngUiPage*)
{
    // The game found is joined at once (the LAN's page has no texts, so it always joins); "No
    // game found" creates one instead. The manager signals the page updated after entering it, so
    // the create waits for the page's update, which follows in the same frame.
    m_createPending = mmFlowPage_FirstTextId() == k_noGameFound;
    if (!m_createPending)
        mmFlowPage_ExecuteAction(ngUiActionID_Join);
}

void mmFlowPage_FoundGame::OnUpdate()
{
    if (!m_createPending)
        return;
    // Cleared before the action, so that Create is run once for each entering. The create page's
    // hook accepts Create from this page and turns it into a quick match.
    m_createPending = false;
    mmFlowPage_SetMeta("ngPageUpdated", "0");
    mmFlowPage_ExecuteAction(ngUiActionID_Create);
}

// Unknown ids give the empty text and never null, so OnUpdate can read the first character: 31
// gives "Survivor", 12 gives "".
const char* mmFlowPage_Leaderboard::GetGameModeName(int32_t leaderboardId)
{
    switch (leaderboardId)
    {
    case 11: return "Deathmatch";
    case 21: return "TeamDeathmatch";
    case 31: return "Survivor";
    case 41: return "TeamSurvivor";
    default: return "";
    }
}

void mmFlowPage_Leaderboard::OnUpdate()
{
    const ngUiLeaderboardManager* leaderboards = ngUiLeaderboardManager::GetInstance();
    const int32_t id = leaderboards != nullptr ? leaderboards->GetCurrentLeaderboardID() : 0;
    const char* mode = GetGameModeName(id);
    if (mode[0] == '\0')
        crLog_Error("Unhandled leaderboard Id %u.", uint32_t(id));
    // Written for an unknown id too, so the mode of a leaderboard shown earlier does not remain.
    // Without a manager the id is 0, which counts as unknown.
    mmFlowPage_SetMeta("netLeaderboardGameMode", mode);
}

void mmFlowPage_ConnectionError::OnErrorResolved(ngError& error)
{
    const int32_t resolution = error.GetResolution();
    if (resolution != ngErrorOption_Dismiss && resolution != ngErrorOption_Retry)
        return;
    mmNetworkFlowHost* host = GetHost();
    // With the network UI active the game state is left alone: an online session is shut down, and
    // on the LAN nothing more happens. Exit code 3 is for errors met outside that UI.
    if (host != nullptr && host->IsNetworkUIActive())
    {
        if (mmFlowPage_IsOnline())
            host->ShutdownOnline();
        return;
    }
    if (meGameState* state = meGameState::GetInstance())
        state->networkExitCode = 3;
}

void mmFlowPage_Error::OnErrorResolved(ngError& error)
{
    const int32_t resolution = error.GetResolution();
    if (resolution != ngErrorOption_Dismiss && resolution != ngErrorOption_Retry)
        return;
    // Unlike the connection error, this one does not shut the online session down; with the
    // network UI active it changes nothing.
    if (GetHost() != nullptr && GetHost()->IsNetworkUIActive())
        return;
    if (meGameState* state = meGameState::GetInstance())
        state->networkExitCode = 4;
}
