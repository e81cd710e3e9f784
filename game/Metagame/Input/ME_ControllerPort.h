#pragma once
// The active controller port: -1 (none) until the start screen stores the port the player
// pressed a button on; 0 is the only port of this game. The game state holds it as a member and
// points these calls at it while it exists; without a game state they keep a value of their own.

#include <cstdint>

int32_t meGameState_GetActiveControllerPort();
void meGameState_SetActiveControllerPort(int32_t port);
// The game state's member (null: none).
void meControllerPort_SetGameStateMember(int32_t* member);
