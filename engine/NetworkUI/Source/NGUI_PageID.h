#pragma once
// The network UI's page ids and names. 4039 (External) is the state with no page of the flow
// shown; 4044 stands for no such page.

#include <cstdint>

enum ngUiPageID : int32_t
{
    ngUiPageID_PlayOnline = 4000,
    ngUiPageID_ConfigureNetwork = 4001,
    ngUiPageID_Login = 4002,
    ngUiPageID_LoggingIn = 4003,
    ngUiPageID_ConnectionError = 4004,
    ngUiPageID_Multiplayer = 4005,
    ngUiPageID_Invitations = 4006,
    ngUiPageID_InvitedGame = 4007,
    ngUiPageID_CreateMatch = 4008,
    ngUiPageID_BrowseMatches = 4009,
    ngUiPageID_BrowseMatchesResult = 4010,
    ngUiPageID_CreateAccount = 4011,
    ngUiPageID_CreatingAccount = 4012,
    ngUiPageID_AccountCreationFailure = 4013,
    ngUiPageID_ConfirmIdentity = 4014,
    ngUiPageID_UpdateAccountInfo = 4015,
    ngUiPageID_RecoverPassword = 4016,
    ngUiPageID_ValidateSecretAnswer = 4017,
    ngUiPageID_ResetPassword = 4018,
    ngUiPageID_CreatingGame = 4019,
    ngUiPageID_JoiningGame = 4020,
    ngUiPageID_DeletingGame = 4021,
    ngUiPageID_WaitingForPlayers = 4022,
    ngUiPageID_AcceptingGameInvitation = 4023,
    ngUiPageID_Playing = 4024,
    ngUiPageID_GameDebriefing = 4025,
    ngUiPageID_QuickMatch = 4026,
    ngUiPageID_SearchingGames = 4027,
    ngUiPageID_FoundGame = 4028,
    ngUiPageID_PlayerActions = 4029,
    ngUiPageID_PlayerName = 4030,
    ngUiPageID_Friends = 4031,
    ngUiPageID_InviteToGame = 4032,
    ngUiPageID_RetryAddFriend = 4033,
    ngUiPageID_Stats = 4034,
    ngUiPageID_FriendsStats = 4035,
    ngUiPageID_ParticipantsStats = 4036,
    ngUiPageID_LeaderboardStats = 4037,
    ngUiPageID_PlayAgainJoin = 4038,
    ngUiPageID_External = 4039,
    ngUiPageID_Error = 4040,
    ngUiPageID_CustomMatch = 4041,
    ngUiPageID_Logout = 4042,
    ngUiPageID_AccessDenied = 4043,
    ngUiPageID_None = 4044,
    ngUiPageID_First = 4000,
    ngUiPageID_Count = 44,
};

// The page's name, null for an id without one.
const char* ngUiPageID_GetName(int32_t id);
// The id of the name compared without regard to case; 4044 when no page has it.
int32_t ngUiPageID_FromName(const char* name);
// The statistics pages (4034-4037), whose tables come from the leaderboards.
inline bool ngUiPageID_IsStatisticsPage(int32_t id)
{
    return id >= ngUiPageID_Stats && id <= ngUiPageID_LeaderboardStats;
}
