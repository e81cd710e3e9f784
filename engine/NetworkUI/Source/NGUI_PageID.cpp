/*
 * Maps page ids to names and back through one table, indexed by the id's distance from the first
 * id, 4000.
 */
#include "NetworkUI/NGUI_PageID.h"

#include <strings.h>

namespace
{
// The order must follow the enum. An entry left out at the end would be a null pointer, which the
// name search would pass to strcasecmp.
const char* const k_pageNames[ngUiPageID_Count] = {
    "PlayOnline",          "ConfigureNetwork",     "Login",               "LoggingIn",
    "ConnectionError",     "Multiplayer",          "Invitations",         "InvitedGame",
    "CreateMatch",         "BrowseMatches",        "BrowseMatchesResult", "CreateAccount",
    "CreatingAccount",     "AccountCreationFailure", "ConfirmIdentity",   "UpdateAccountInfo",
    "RecoverPassword",     "ValidateSecretAnswer", "ResetPassword",       "CreatingGame",
    "JoiningGame",         "DeletingGame",         "WaitingForPlayers",   "AcceptingGameInvitation",
    "Playing",             "GameDebriefing",       "QuickMatch",          "SearchingGames",
    "FoundGame",           "PlayerActions",        "PlayerName",          "Friends",
    "InviteToGame",        "RetryAddFriend",       "Stats",               "FriendsStats",
    "ParticipantsStats",   "LeaderboardStats",     "PlayAgainJoin",       "External",
    "Error",               "CustomMatch",          "Logout",              "AccessDenied",
};
} // namespace

const char* ngUiPageID_GetName(int32_t id)
{
    // Id 4043 is the last one accepted, at index 43; 4044 is refused, so it has no name.
    if (id < ngUiPageID_First || id >= ngUiPageID_First + ngUiPageID_Count)
        return nullptr;
    return k_pageNames[id - ngUiPageID_First];
}

int32_t ngUiPageID_FromName(const char* name)
{
    if (name == nullptr)
        return ngUiPageID_None;
    // "login" matches index 2 despite its case and gives 4002.
    for (int32_t i = 0; i < ngUiPageID_Count; ++i)
        if (strcasecmp(k_pageNames[i], name) == 0)
            return ngUiPageID_First + i;
    return ngUiPageID_None;
}
