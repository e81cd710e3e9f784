#pragma once
// The lobby's and the screens' questions about the network game: the mode's teams, who may swap
// sides, team names, the local player's row in the lobby's player list, a joining player's team
// and the host's side of a team swap, a player's ace type and the voice traffic.

#include <cstdint>
#include <string>

#include "Network/NG_Types.h"

class ngPlayer;

// The UI's number for a network player: this plus the player index.
constexpr int32_t aiNetwork_UiPlayerIdBase = 700000;
// A team holds at most this many players: a swap to a full team is refused.
constexpr int32_t aiNetwork_TeamCapacity = 8;

// By the network game's mode (aiNetwork_GetGameMode).
bool aiNetwork_IsTeamGame();
bool aiNetwork_IsConquest();
// Every mode but 0, 2 and 4 (also -1 and values past 6); 1 and 3 only while the online lobby
// is not ready.
bool aiNetwork_CanSwapTeam();
bool aiNetwork_CanRespawn();
// "IDS_alliedlowercase" for 1, "IDS_axislowercase" for 2 (localised), else the empty text.
std::string aiNetwork_GetTeamName(int32_t team);

// The local player's row in the lobby's player list: its index plus the first field of the first
// row of "NetworkUI_Players"; an index past 15 is an error and gives 0.
int32_t GetLocalPlayerIndex();
int32_t aiNetwork_GetPlayerRowNumber(const ngPlayer& player);

// A joining player's team: in a team game the side with fewer of the other players (a tie drawn
// from the team generator), else 3; stored in the player's "Team". A UI player id outside
// 700000..700016 is refused with an error and gives 0.
int32_t aiNetwork_AssignTeam(int32_t uiPlayerId);
// The team generator draws only for team ties: seeded from the clock unless a test seeds it (the
// simulation's generators never move with it).
void aiNetwork_SeedTeamDraw(uint32_t seed);
// The seed the draw starts from: the clock's whole seconds, or the option "-teamSeed <n>" (a
// scripted match's sides then do not hang on how long its start took).
uint32_t aiNetwork_TeamDrawSeed();
// The host's side of a swap request: in a team game, a player whose "InGameState" is 0 goes to
// the other side unless it holds 8 players; the lobby publishes the change. False when refused.
bool aiNetwork_SwitchTeam(ngPlayerIndex index);

// The bombers' limited flight: in a network game the local player flying a bomber (unit type 4)
// mans the guns rather than the warspeed, unless modifier 41 (unlimited warspeed) is active.
constexpr int32_t aiNetwork_UnlimitedWarSpeedModifier = 41;
bool aiNetwork_IsWarSpeedLimited();
// Whether the local player is in the limited mode now: the limit holds, its aircraft is neither
// dead nor dying, and its turret view is engaged. Published each frame as small constant 29.
bool aiNetwork_GetPlayerLimitedModeFlag();
constexpr uint32_t aiNetwork_LimitedModeConstant = 29;

// The player's "AceType"; -1 without the player or the property.
int32_t aiNetwork_GetAceType(ngPlayerIndex index);
// The voice state the lobby's voice column shows for a player: 1 while the voice controller
// shows it talking (its voice arrived lately, or this machine's player speaking), else 0 (also
// without voice).
int32_t aiNetwork_GetPlayerVoiceState(ngPlayerIndex index);
// The voice bytes sent and received in kilobytes; nothing without both outputs or a local node.
void aiNetwork_GetVoiceTrafficKilobytes(float* sent, float* received);
