#pragma once
// The lobby screen's start of the game and its team-swap requests, as the test scripts reach
// them ("NetworkUI_StartGame", "NetworkUI_LobbySwapTeams"). The screen is the record
// "LobbyScreen" of the screens' folder.

#include <cstdint>

class mmUiScreen;

// The "LobbyScreen" record of the screens' folder, null when the folder or the record is missing.
const mmUiScreen* mmLobbyScreen_Find();
// The host asks the lobby page for Start Game (the page waits for another player and retries);
// a client executes Start Game once the host's start reached its lobby, else nothing. False only
// when the screen is missing.
bool mmLobbyScreen_StartGame();
// One more team-swap request when the network game allows swapping teams.
void mmLobbyScreen_RequestTeamSwap();
// The pending requests (odd: a swap is wanted) and their reset (with a warning when any were
// pending).
int32_t mmLobbyScreen_GetPendingTeamSwaps();
void mmLobbyScreen_ClearTeamSwaps();
// The two calls as the test framework's lobby hooks.
void mmLobbyScreen_SetTestHooks();
