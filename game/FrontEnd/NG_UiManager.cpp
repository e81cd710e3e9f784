#include "FrontEnd/NG_UiManager.h"

#include "FrontEnd/NG_UiScriptMethods.h"
#include "FrontEnd/NG_UiTypes.h"
#include "Tracing/CR_Log.h"

namespace
{
// The network UI's script functions and data types are made by their own files' static
// initialisation: these references keep those files in every program that has the manager.
[[gnu::used]] const ngUiScriptMethod* (*const k_keepScriptMethods)(uint32_t&) = &ngUiScriptMethods_Get;
[[gnu::used]] dbObjectType* (*const k_keepDataTypes)() = &ngUiLanPageData::GetStaticObjectType;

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

struct ActionName
{
    int32_t action;
    const char* name;
};
constexpr ActionName k_actionNames[] = {
    {ngUiAction_Select, "Select"},       {ngUiAction_Next, "Next"},         {ngUiAction_Back, "Back"},
    {ngUiAction_Cancel, "Cancel"},       {ngUiAction_Ok, "Ok"},             {ngUiAction_QuitGame, "QuitGame"},
    {ngUiAction_ExitOnline, "ExitOnline"}, {ngUiAction_PlayOnline, "PlayOnline"},
    {ngUiAction_CreateMatch, "CreateMatch"}, {ngUiAction_StartGame, "StartGame"}, {ngUiAction_Quit, "Quit"},
    {ngUiAction_GameOver, "GameOver"},   {ngUiAction_Error, "Error"},
};
} // namespace

const char* ngUiManager::GetPageName(int32_t id)
{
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

void ngUiManager::Start(bool online, const char* path)
{
    m_started = true;
    m_online = online;
    m_path = path != nullptr ? path : "";
    m_currentPage = ngUiPageId_External;
    // The LAN path: into the multiplayer menu, a match created and waited for, played, and back.
    AddTransition(ngUiPageId_External, ngUiAction_PlayOnline, ngUiPageId_Multiplayer);
    AddTransition(ngUiPageId_Multiplayer, ngUiAction_Back, ngUiPageId_External);
    AddTransition(ngUiPageId_Multiplayer, ngUiAction_ExitOnline, ngUiPageId_External);
    // The menu's element that leaves multiplayer.
    AddTransition(ngUiPageId_Multiplayer, ngUiAction_Select, ngUiPageId_PlayOnline);
    AddTransition(ngUiPageId_PlayOnline, ngUiAction_ExitOnline, ngUiPageId_External);
    AddTransition(ngUiPageId_Multiplayer, ngUiAction_CreateMatch, ngUiPageId_WaitingForPlayers);
    AddTransition(ngUiPageId_WaitingForPlayers, ngUiAction_Cancel, ngUiPageId_Multiplayer);
    AddTransition(ngUiPageId_WaitingForPlayers, ngUiAction_StartGame, ngUiPageId_Playing);
    AddTransition(ngUiPageId_Playing, ngUiAction_GameOver, ngUiPageId_WaitingForPlayers);
    AddTransition(ngUiPageId_Playing, ngUiAction_QuitGame, ngUiPageId_Multiplayer);
    AddTransition(ngUiPageId_Error, ngUiAction_Ok, ngUiPageId_Multiplayer);
    AddTransition(ngUiPageId_ConnectionError, ngUiAction_Ok, ngUiPageId_Multiplayer);
    crLog_Info("ngUiManager - started (%s, %s)\n", online ? "online" : "LAN", m_path.c_str());
}

void ngUiManager::Shutdown()
{
    m_started = false;
    m_transitions.clear();
    m_pages.clear();
    m_currentPage = ngUiPageId_None;
}

bool ngUiManager::ExecuteAction(int32_t action)
{
    crLog_Info("ngUiManager::ExecuteAction - %d\n", int(action));
    m_actions.push_back(action);
    for (const Transition& edge : m_transitions)
        if (edge.page == m_currentPage && edge.action == action)
        {
            m_currentPage = edge.to;
            break;
        }
    return true;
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
            entry.page = page;
            return;
        }
    m_pages.push_back({name != nullptr ? name : "", page});
}

ngUiPage* ngUiManager::FindPage(const char* name) const
{
    for (const NamedPage& entry : m_pages)
        if (name != nullptr && entry.name == name)
            return entry.page;
    return nullptr;
}
