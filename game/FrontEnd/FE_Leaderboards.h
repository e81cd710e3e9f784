#pragma once
// The game's four online leaderboards, one per network game mode (ids 11, 21, 31, 41, named by
// text ids 8000 to 8003), each with the same 32 columns: heading 300 as column id 0, then headings
// 301 to 331 as column ids 2 to 32 (column id 1 is not used); the column added n-th shows value n
// of a player's leaderboard row and is headed by text 300 + n.

#include <cstdint>
#include <vector>

constexpr int32_t feLeaderboards_Count = 4;
constexpr int32_t feLeaderboards_ColumnCount = 32;
constexpr int32_t feLeaderboards_TextCount = 43;

// One id and text the network UI shows for the leaderboards (game modes, rating names, headings).
struct feLeaderboardText
{
    int32_t id;
    const char* text;
};
// The texts in the order they are handed over: 8000-8007, then 300-334 (334 the empty text).
const feLeaderboardText* muloLeaderboard_GetTexts();

// Defines the four and hands them to the leaderboard manager in order; nothing without one.
void muloLeaderboard_DefineLeaderboards();
// Online, with a network UI manager whose flow is the online one: hands it every text above, in
// order. Nothing otherwise (the local-network flow keeps no texts).
void muloLeaderboard_RegisterTexts();
// Takes every leaderboard out of the manager, last first, and deletes it: the manager ends empty.
void muloLeaderboard_ReleaseLeaderboards();

// A player's leaderboard row: Kills, Deaths, Assists and time flying in whole minutes (rounded
// up), then for each of the seven plane classes and packs ("all_rookie_class" ..
// "all_rocket_pack2") the same four when the match's pack is that one (any case), else zeros.
std::vector<float> muloLeaderboard_BuildRow(float kills, float deaths, float assists, float secondsFlying,
                                            const char* planePack);
// The leaderboard of a network game mode: modes 0 to 3 (dogfight, team dogfight, survivor, team
// survivor) have 11, 21, 31 and 41; any other mode none (0).
int32_t muloLeaderboard_ModeLeaderboardId(int32_t gameMode);
// The game's play time the kit sends with its end: whole minutes of the seconds played, rounded
// up (0 for a time that is not a positive number).
uint32_t muloLeaderboard_PlayTimeMinutes(double seconds);
// The performance value by game mode: modes 0 and 1 kills / target (0 for a target below 1);
// modes 2 and 3 1 - deaths / rounds (0 without rounds); any other mode 0.
float muloLeaderboard_PerformanceValue(int32_t gameMode, float kills, float deaths, int32_t dogfightTarget,
                                       int32_t roundCount);
// What goes on the wire is finite: a performance value or row entry that is not becomes 0. The
// count of values replaced.
int32_t muloLeaderboard_ZeroNonFinite(float& performance, std::vector<float>& row);
