/*
 * Translates action numbers to names and back through one table, and names and classifies field
 * types. Both action lookups scan that table from the top, so the order of its entries decides
 * which one answers. A failed lookup gives null for a name and ngUiActionID_Unknown for a number.
 */
#include "NetworkUI/NGUI_ActionID.h"

#include <strings.h>

namespace
{
struct ActionName
{
    const char* name;
    int32_t action;
};
// In lookup order: a number with two names answers with the first.
constexpr ActionName k_actionNames[] = {
    {"First", 0},           {"Select", 0},           {"Next", 1},              {"Back", 2},
    {"Login", 3},           {"Cancel", 4},           {"Ok", 5},                {"ForgotPassword", 6},
    {"ChangeName", 7},      {"Create", 8},           {"Retry", 9},             {"Logout", 10},
    {"Update", 11},         {"SearchAgain", 12},     {"Join", 13},             {"Browse", 14},
    {"Accept", 15},         {"Decline", 16},         {"AddFriend", 17},        {"ViewPlayerInfo", 18},
    {"Friends", 19},        {"Stats", 20},           {"QuitGame", 21},         {"ExitOnline", 22},
    {"PlayOnline", 23},     {"Launch", 24},          {"RequestFriendship", 25}, {"NextPlayer", 26},
    {"PlayAgain", 27},      {"Apply", 28},           {"Refresh", 29},          {"Quit", 30},
    {"FriendsStats", 31},   {"ParticipantsStats", 32}, {"OwnStats", 33},       {"LeaderboardStats", 34},
    {"Rating", 35},         {"InviteAnother", 36},   {"BackToGame", 37},       {"GameOver", 38},
    {"Success", 39},        {"Error", 40},           {"InternalAction", 41},   {"StartGame", 42},
    {"ConnectionError", 44},
};

// Indexed directly by field type, so the order must follow the enumeration's values, with
// "invalid" at ngUiFieldType_Invalid.
const char* const k_fieldTypeNames[] = {"string", "integer", "enumeration", "boolean", "password", "date", "invalid"};
} // namespace

const char* ngUiActionID_GetName(int32_t action)
{
    // 0 answers "First", never "Select"; 43 has no entry and gives null.
    for (const ActionName& entry : k_actionNames)
        if (entry.action == action)
            return entry.name;
    return nullptr;
}

int32_t ngUiActionID_FromName(const char* name)
{
    // Case is ignored, so "login" gives 3. "Select" gives 0, which translates back to "First".
    if (name != nullptr)
        for (const ActionName& entry : k_actionNames)
            if (strcasecmp(entry.name, name) == 0)
                return entry.action;
    return ngUiActionID_Unknown;
}

bool ngUiFieldType_IsInteger(int32_t type)
{
    return type == ngUiFieldType_Integer || type == ngUiFieldType_Enumeration || type == ngUiFieldType_Boolean;
}

const char* ngUiFieldType_GetName(int32_t type)
{
    // Keeps the index inside the array: -1 answers "invalid".
    if (type < ngUiFieldType_String || type > ngUiFieldType_Invalid)
        return k_fieldTypeNames[ngUiFieldType_Invalid];
    return k_fieldTypeNames[type];
}
