/*
 * Runs the network UI as a state machine: a current page, edges keyed by page and action, and page
 * objects that may refuse an action or react to it. Start lays out the graph, ExecuteAction moves
 * along it and tells the new page, and Update drives whichever page is current. Movies come in
 * through the script function ExecuteUIAction, which PublishScriptFunctions puts among the UI
 * player's global methods. Page objects are borrowed, so they must stay alive until they are
 * unregistered or the manager shuts down.
 */
#include "FrontEnd/NG_UiManager.h"

#include "FrontEnd/NG_UiScriptMethods.h"
#include "FrontEnd/NG_UiTypes.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"
#include "UI/Objects/QLN_GlobalObjects.h"

namespace
{
// The network UI's script functions and data types are made by their own files' static
// initialisation: these references keep those files in every program that has the manager.
[[gnu::used]] const ngUiScriptMethod* (*const k_keepScriptMethods)(uint32_t&) = &ngUiScriptMethods_Get;
[[gnu::used]] dbObjectType* (*const k_keepDataTypes)() = &ngUiLanPageData::GetStaticObjectType;

// Indexed by the id less 4000, so the order must follow the page ids: Multiplayer is 4005 and
// stands at entry 5. A name inserted or left out in the middle would shift all the names after it.
const char* const k_pageNames[ngUiPageId_Count] = {
    "PlayOnline",          "ConfigureNetwork",   "Login",           "LoggingIn",
    "ConnectionError",     "Multiplayer",        "Invitations",     "InvitedGame",
    "CreateMatch",         "BrowseMatches",      "BrowseMatchesResult", "CreateAccount",
    "CreatingAccount",     "AccountCreationFailure", "ConfirmIdentity", "UpdateAccountInfo",
    "RecoverPassword",     "ValidateSecretAnswer", "ResetPassword", "CreatingGame",
    "JoiningGame",         "DeletingGame",       "WaitingForPlayers", "AcceptingGameInvitation",
    "Playing",             "GameDebriefing",     "QuickMatch",      "SearchingGames",
    "FoundGame",           "PlayerActions",      "PlayerName",      "Friends",
    "InviteToGame",        "RetryAddFriend",     "Stats",           "FriendsStats",
    "ParticipantsStats",   "LeaderboardStats",   "PlayAgainJoin",   "External",
    "Error",               "CustomMatch",        "Logout",          "AccessDenied",
};

// Action numbers have gaps (2 is followed by 4, and 5 by 21), so names are searched for by number
// instead of indexed.
struct ActionName
{
    int32_t action;
    const char* name;
};
constexpr ActionName k_actionNames[] = {
    {ngUiAction_Select, "Select"},       {ngUiAction_Next, "Next"},         {ngUiAction_Back, "Back"},
    {ngUiAction_Cancel, "Cancel"},       {ngUiAction_Ok, "Ok"},             {ngUiAction_QuitGame, "QuitGame"},
    {ngUiAction_ExitOnline, "ExitOnline"}, {ngUiAction_PlayOnline, "PlayOnline"},
    {ngUiAction_CreateMatch, "CreateMatch"}, {ngUiAction_StartGame, "StartGame"},
    {ngUiAction_BrowseMatches, "BrowseMatches"}, {ngUiAction_Quit, "Quit"},
    {ngUiAction_GameOver, "GameOver"},   {ngUiAction_Error, "Error"},
};
// Publishing and withdrawing both use this name, so the entry removed is the one that was added.
constexpr const char* k_actionFunction = "ExecuteUIAction";

// The movies' "ExecuteUIAction(action)": 1 when the current page took the action, else 0.
bool ngUiManager_ExecuteUIAction(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!pdrNativeCall_CheckArgumentCount(context, arguments, 1))
        return false;
    const pdrOperand& action = arguments.Get(0);
    if (!action.IsInteger())
    {
        // Without a virtual machine in the context the call still fails, just with no message.
        if (pdrVirtualMachine* machine = context.GetVirtualMachine())
            machine->Assert(false, "ExecuteUIAction expects a whole number, received %s\n", action.GetTypeName());
        return false;
    }
    ngUiManager* ui = ngUiManager::GetInstance();
    // The tests run left to right: with no manager, or before Start, the action is neither run nor
    // recorded and the script gets 0. A refused action also gives 0, yet the native call itself
    // succeeds; false is kept for bad arguments.
    const bool taken = ui != nullptr && ui->IsStarted() && ui->ExecuteAction(action.GetInt());
    context.SetReturnValue(pdrOperand(int32_t(taken ? 1 : 0)));
    return true;
}

// Lives as long as the program because the published operand is built from its address.
pdrNativeMethod s_executeUIAction(nullptr, nullptr, &ngUiManager_ExecuteUIAction);
} // namespace

const char* ngUiManager::GetPageName(int32_t id)
{
    // Page 4043 reads the last entry, 43; 4044 is already outside the table and gives "None".
    return id >= ngUiPageId_First && id < ngUiPageId_First + ngUiPageId_Count ? k_pageNames[id - ngUiPageId_First]
                                                                               : "None";
}

const char* ngUiManager::GetActionName(int32_t action)
{
    for (const ActionName& entry : k_actionNames)
        if (entry.action == action)
            return entry.name;
    return "Unknown";
}

// A second Start adds no double edges, since AddTransition overwrites an edge with the same page
// and action. Edges added by others stay until ClearTransitions or Shutdown.
void ngUiManager::Start(bool online, const char* path)
{
    m_started = true;
    m_online = online;
    m_path = path != nullptr ? path : "";
    // Set directly, so no page gets an OnEnter call for it.
    m_currentPage = ngUiPageId_External;
    // The LAN path: into the multiplayer menu, a match created and waited for, played, and back.
    AddTransition(ngUiPageId_External, ngUiAction_PlayOnline, ngUiPageId_Multiplayer);
    AddTransition(ngUiPageId_Multiplayer, ngUiAction_Back, ngUiPageId_External);
    AddTransition(ngUiPageId_Multiplayer, ngUiAction_ExitOnline, ngUiPageId_External);
    // The menu's element that leaves multiplayer.
    AddTransition(ngUiPageId_Multiplayer, ngUiAction_Select, ngUiPageId_PlayOnline);
    // PlayOnline is both a page and an action. Leaving by the menu element takes two actions:
    // Select goes from Multiplayer to the PlayOnline page, then ExitOnline goes on to External.
    AddTransition(ngUiPageId_PlayOnline, ngUiAction_ExitOnline, ngUiPageId_External);
    AddTransition(ngUiPageId_Multiplayer, ngUiAction_CreateMatch, ngUiPageId_WaitingForPlayers);
    AddTransition(ngUiPageId_WaitingForPlayers, ngUiAction_Cancel, ngUiPageId_Multiplayer);
    AddTransition(ngUiPageId_WaitingForPlayers, ngUiAction_StartGame, ngUiPageId_Playing);
    // A joiner: the games found, one chosen and joined, its lobby; the host's start moves it on.
    AddTransition(ngUiPageId_Multiplayer, ngUiAction_BrowseMatches, ngUiPageId_BrowseMatches);
    AddTransition(ngUiPageId_BrowseMatches, ngUiAction_Back, ngUiPageId_Multiplayer);
    AddTransition(ngUiPageId_BrowseMatches, ngUiAction_Select, ngUiPageId_JoiningGame);
    AddTransition(ngUiPageId_JoiningGame, ngUiAction_Next, ngUiPageId_WaitingForPlayers);
    AddTransition(ngUiPageId_JoiningGame, ngUiAction_Cancel, ngUiPageId_Multiplayer);
    AddTransition(ngUiPageId_WaitingForPlayers, ngUiAction_Next, ngUiPageId_Playing);
    // The end of a game leads back to the lobby, where StartGame or Next can begin another;
    // quitting skips the lobby.
    AddTransition(ngUiPageId_Playing, ngUiAction_GameOver, ngUiPageId_WaitingForPlayers);
    AddTransition(ngUiPageId_Playing, ngUiAction_QuitGame, ngUiPageId_Multiplayer);
    // No edge in this graph leads into the two error pages. They become current through
    // SetCurrentPage or an edge added elsewhere, and Ok then returns to the menu.
    AddTransition(ngUiPageId_Error, ngUiAction_Ok, ngUiPageId_Multiplayer);
    AddTransition(ngUiPageId_ConnectionError, ngUiAction_Ok, ngUiPageId_Multiplayer);
    crLog_Info("ngUiManager - started (%s, %s)\n", online ? "online" : "LAN", m_path.c_str());
}

void ngUiManager::Shutdown()
{
    if (m_published)
        qlnRemoveGlobalMethod(k_actionFunction);
    m_published = false;
    m_started = false;
    // Edges and page pointers go, but the records of actions and values, the counters and the path
    // remain readable after the shutdown.
    m_transitions.clear();
    m_pages.clear();
    m_currentPage = ngUiPageId_None;
}

bool ngUiManager::ExecuteAction(int32_t action)
{
    crLog_Info("ngUiManager::ExecuteAction - %d\n", int(action));
    // Recorded before the page is asked, so GetExecutedActions also lists refused actions.
    m_actions.push_back(action);
    const int32_t from = m_currentPage;
    // Only a registered page can refuse; with none for the current id the action goes straight to
    // the graph.
    if (ngUiPage* page = FindPage(from); page != nullptr && !page->OnAction(action))
    {
        crLog_Info("ngUiManager - page [%s] refused %s\n", GetPageName(from), GetActionName(action));
        return false;
    }
    // The page's handling may have moved the page already.
    if (m_currentPage != from)
        return true;
    // At most one edge matches, as AddTransition keeps one for each page and action. From
    // Multiplayer (4005), CreateMatch (24) leads to WaitingForPlayers (4022). An action without an
    // edge leaves the page where it is and still counts as taken.
    for (const Transition& edge : m_transitions)
        if (edge.page == m_currentPage && edge.action == action)
        {
            m_currentPage = edge.to;
            break;
        }
    // OnEnter comes after the move, so the new page already sees itself as current and may move on
    // from there. An edge back to the same page calls nothing.
    if (m_currentPage != from)
        if (ngUiPage* page = FindPage(m_currentPage))
            page->OnEnter(from);
    return true;
}

void ngUiManager::Update()
{
    ++m_updates;
    if (ngUiPage* page = FindPage(m_currentPage))
        page->Update();
}

void ngUiManager::PublishScriptFunctions()
{
    ++m_publications;
    // Each call adds the method again and is counted, even when it is already published.
    qlnAddGlobalMethod(k_actionFunction, pdrOperand(&s_executeUIAction));
    m_published = true;
}

void ngUiManager::WithdrawScriptFunctions()
{
    ++m_withdrawals;
    // Removal happens only while published, so a second withdrawal, or a Shutdown after one,
    // leaves the UI player's methods alone; the withdrawal count rises regardless.
    if (m_published)
        qlnRemoveGlobalMethod(k_actionFunction);
    m_published = false;
}

void ngUiManager::SendToCurrentPage(int32_t value)
{
    crLog_Info("ngUiManager::SendToCurrentPage - %d\n", int(value));
    m_values.push_back(value);
}

void ngUiManager::AddTransition(int32_t page, int32_t action, int32_t to)
{
    for (Transition& edge : m_transitions)
        if (edge.page == page && edge.action == action)
        {
            // Redirecting the existing edge matters because ExecuteAction stops at the first
            // match: an appended duplicate would have no effect.
            edge.to = to;
            return;
        }
    m_transitions.push_back({page, action, to});
}

void ngUiManager::RegisterPage(const char* name, ngUiPage* page)
{
    for (NamedPage& entry : m_pages)
        if (entry.name == name)
        {
            // A name registered again takes the new page but keeps its place in the list, and the
            // old page object is not deleted.
            entry.page = page;
            return;
        }
    m_pages.push_back({name != nullptr ? name : "", page});
}

ngUiPage* ngUiManager::FindPage(int32_t id) const
{
    // Entries registered with a null page are passed over. If two pages report the same id, the
    // one earlier in the list gets the actions and updates.
    for (const NamedPage& entry : m_pages)
        if (entry.page != nullptr && entry.page->GetPageId() == id)
            return entry.page;
    return nullptr;
}

ngUiPage* ngUiManager::FindPage(const char* name) const
{
    for (const NamedPage& entry : m_pages)
        if (name != nullptr && entry.name == name)
            return entry.page;
    return nullptr;
}
