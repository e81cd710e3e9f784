#pragma once
// The game's four online leaderboards, one per network game mode (ids 11, 21, 31, 41, named by
// text ids 8000 to 8003), each with the same 32 columns: heading 300 as column 0, then headings
// 301 to 331 as columns 2 to 32 (column id 1 is not used); column n shows value n of a
// player's leaderboard row and is headed by text 300 + n.

#include <cstdint>

constexpr int32_t feLeaderboards_Count = 4;
constexpr int32_t feLeaderboards_ColumnCount = 32;

// Defines the four and hands them to the leaderboard manager in order; nothing without one.
void muloLeaderboard_DefineLeaderboards();
// Takes every leaderboard out of the manager, last first, and deletes it: the manager ends empty.
void muloLeaderboard_ReleaseLeaderboards();
