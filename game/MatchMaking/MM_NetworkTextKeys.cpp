/*
 * Points the online UI's numbered texts at the game's own string keys. One constant table pairs
 * text ids with keys, and a registration pass writes each row into the flow's localisation: the
 * key itself or, for the marked rows, the text that key has in the current language. An accessor
 * hands out the same table, so a reader of it sees exactly the rows the pass writes. The pass
 * keeps no state between runs; it simply sets the ids again.
 */
#include "MatchMaking/MM_NetworkTextKeys.h"

#include <iterator>

#include "Core/CO_LocalisedStrings.h"
#include "kit/ClientUI/UIFlow.h"

namespace
{
// An id appears once, but a key may serve several ids: 2021 and 2030 both carry IDS_quit. A number
// without a row, such as 2038, is not touched by the registration. The rows are walked from first
// to last and nothing here finds one by position, so a new row can join its group.
constexpr mmNetworkTextKey k_keys[] = {
    // Actions.
    {2000, "IDS_select", false}, {2001, "IDS_next", false}, {2002, "IDS_back", false},
    {2003, "IDS_login_uc", false}, {2004, "IDS_cancel_uc", false}, {2005, "IDS_ok", false},
    {2006, "IDS_recover_password", false}, {2007, "IDS_change_name", false}, {2008, "IDS_create", false},
    {2009, "IDS_retry", false}, {2010, "IDS_logout_uc", false}, {2011, "IDS_update", false},
    {2012, "IDS_search_again", false}, {2013, "IDS_join", false}, {2014, "IDS_browse", false},
    {2015, "IDS_accept", false}, {2016, "IDS_decline", false}, {2017, "IDS_add_friend_uc", false},
    {2018, "IDS_player_info", false}, {2019, "IDS_friends_uc", false}, {2020, "IDS_stats_uc", false},
    {2021, "IDS_quit", false}, {2022, "IDS_exit_online", false}, {2023, "IDS_play_online", false},
    {2024, "IDS_launch", false}, {2025, "IDS_request_friendship_uc", false}, {2026, "IDS_next_player", false},
    {2027, "IDS_play_again", false}, {2028, "IDS_apply", false}, {2029, "IDS_refresh", false},
    {2030, "IDS_quit", false}, {2031, "IDS_friend_stats", false}, {2032, "IDS_participant_stats_uc", false},
    {2033, "IDS_own_stats_uc", false}, {2034, "IDS_stats_uc", false}, {2035, "IDS_rating_uc", false},
    {2036, "IDS_invite_another_uc", false}, {2037, "IDS_back_to_game_uc", false}, {2039, "IDS_success", false},
    {2042, "IDS_start_game", false},
    // Page fields.
    {1000, "IDS_username", false}, {1001, "IDS_password", false}, {1002, "IDS_verify_password", false},
    {1003, "IDS_email", false}, {1004, "IDS_secret_question", false}, {1005, "IDS_answer", false},
    {1006, "IDS_real_name", false}, {1007, "IDS_gender", false}, {1008, "IDS_birth_date", false},
    {1009, "IDS_country", false}, {1010, "IDS_validate_answer", false}, {1011, "IDS_new_password", false},
    {1012, "IDS_description", false}, {1013, "IDS_MaxPlayers", false}, {1014, "IDS_private_slots", false},
    {1015, "IDS_ranked", false}, {1016, "IDS_playername", false}, {1017, "IDS_address", false},
    {1018, "IDS_port", false}, {1019, "IDS_acces_key", false}, {1020, "IDS_game_mode", false},
    // Message texts.
    {6001, "IDS_no_game_found", false}, {6002, "IDS_no_invite_found", false}, {6003, "IDS_joining_game", false},
    {6004, "IDS_starting_game", false}, {6005, "IDS_players", false}, {6006, "IDS_ranked", false},
    {6010, "IDS_waiting_for_host", false}, {6011, "IDS_game_mode", false}, {6012, "IDS_confirm_password", false},
    {6013, "ngErrorID_WrongPassword", true}, {6050, "IDS_enter_password", false},
    {6051, "IDS_name_not_found", false}, {6052, "IDS_searching_for_games", false}, {6055, "IDS_male", true},
    {6056, "IDS_female", true}, {6058, "IDS_Any", true}, {6059, "IDS_true", false}, {6060, "IDS_false", false},
    {6061, "IDS_yes", false}, {6062, "IDS_no", false}, {6063, "IDS_ping_time", true},
    {6064, "IDS_not_available", false},
    // Menu items.
    {5000, "IDS_login", false}, {5001, "IDS_create_account", false}, {5002, "IDS_configure_network", false},
    {5003, "IDS_quick_match", false}, {5004, "IDS_browse_matches", false}, {5005, "IDS_create_match", false},
    {5006, "IDS_show_invites", false}, {5007, "IDS_edit_account_info", false}, {5008, "IDS_logout", false},
    {5009, "IDS_friends", false}, {5010, "IDS_stats", false}, {5011, "IDS_invite_to_game", false},
    {5012, "IDS_accept_game_invite", false}, {5013, "IDS_decline_game_invite", false},
    {5014, "IDS_request_friendship", false}, {5015, "IDS_delete_friend", false},
    {5016, "IDS_accept_friendship", false}, {5017, "IDS_deny_friendship", false}, {5018, "IDS_JoinGame", false},
};
// Adding or removing a row stops the build until this number changes with it: 40 actions, 21 page
// fields, 22 messages and 19 menu items make 102.
static_assert(std::size(k_keys) == 102);
} // namespace

const mmNetworkTextKey* mmNetworkTextKeys_GetTable(size_t* count)
{
    // The count is optional. The rows have static storage, so the returned pointer stays valid
    // while the program runs and is not the caller's to free.
    if (count != nullptr)
        *count = std::size(k_keys);
    return k_keys;
}

void mmRegisterNetworkTextKeys()
{
    Ostrel::UIFlow* flow = Ostrel::UIFlow::GetInstance();
    if (flow == nullptr)
        return;
    Ostrel::Localization& texts = flow->GetLocalization();
    for (const mmNetworkTextKey& entry : k_keys)
    {
        // A marked row stores finished text, so it stays in the language of this run until the
        // pass runs again. Id 6055 gets the current text of IDS_male, while 6059 gets the
        // characters IDS_true themselves.
        if (entry.localised)
            texts.SetMessage(entry.id, Ostrel::String(coLocalisedStrings_GetString(entry.key).c_str()));
        else
            texts.SetMessage(entry.id, Ostrel::String(entry.key));
    }
}
