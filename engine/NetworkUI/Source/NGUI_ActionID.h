#pragma once
// The numbers of the network UI's actions (the kit's action id less 2000) and the field types the
// flows report.

#include <cstdint>

enum ngUiActionID : int32_t
{
    ngUiActionID_First = 0,
    ngUiActionID_Select = 0,
    ngUiActionID_Next = 1,
    ngUiActionID_Back = 2,
    ngUiActionID_Login = 3,
    ngUiActionID_Cancel = 4,
    ngUiActionID_Ok = 5,
    ngUiActionID_ForgotPassword = 6,
    ngUiActionID_ChangeName = 7,
    ngUiActionID_Create = 8,
    ngUiActionID_Retry = 9,
    ngUiActionID_Logout = 10,
    ngUiActionID_Update = 11,
    ngUiActionID_SearchAgain = 12,
    ngUiActionID_Join = 13,
    ngUiActionID_Browse = 14,
    ngUiActionID_Accept = 15,
    ngUiActionID_Decline = 16,
    ngUiActionID_AddFriend = 17,
    ngUiActionID_ViewPlayerInfo = 18,
    ngUiActionID_Friends = 19,
    ngUiActionID_Stats = 20,
    ngUiActionID_QuitGame = 21,
    ngUiActionID_ExitOnline = 22,
    ngUiActionID_PlayOnline = 23,
    ngUiActionID_Launch = 24,
    ngUiActionID_RequestFriendship = 25,
    ngUiActionID_NextPlayer = 26,
    ngUiActionID_PlayAgain = 27,
    ngUiActionID_Apply = 28,
    ngUiActionID_Refresh = 29,
    ngUiActionID_Quit = 30,
    ngUiActionID_FriendsStats = 31,
    ngUiActionID_ParticipantsStats = 32,
    ngUiActionID_OwnStats = 33,
    ngUiActionID_LeaderboardStats = 34,
    ngUiActionID_Rating = 35,
    ngUiActionID_InviteAnother = 36,
    ngUiActionID_BackToGame = 37,
    ngUiActionID_GameOver = 38,
    ngUiActionID_Success = 39,
    ngUiActionID_Error = 40,
    ngUiActionID_InternalAction = 41,
    ngUiActionID_StartGame = 42,
    // No name: what a name lookup that fails answers.
    ngUiActionID_Unknown = 43,
    ngUiActionID_ConnectionError = 44,
};

// The first name of the number, null when it has none.
const char* ngUiActionID_GetName(int32_t action);
// The number of the name compared without regard to case; 43 when none has it.
int32_t ngUiActionID_FromName(const char* name);

enum ngUiFieldType : int32_t
{
    ngUiFieldType_String = 0,
    ngUiFieldType_Integer = 1,
    ngUiFieldType_Enumeration = 2,
    ngUiFieldType_Boolean = 3,
    ngUiFieldType_Password = 4,
    ngUiFieldType_Date = 5,
    ngUiFieldType_Invalid = 6,
};

// Integer, enumeration and boolean fields carry whole-number values.
bool ngUiFieldType_IsInteger(int32_t type);
// "string" .. "invalid"; "invalid" for a code outside the list.
const char* ngUiFieldType_GetName(int32_t type);

// Player slots 0..15 are named by 700000 + slot in the UI; 700016 is no player.
constexpr int32_t ngUiPlayerIdOffset = 700000;
constexpr int32_t ngUiPlayerSlotCount = 16;
