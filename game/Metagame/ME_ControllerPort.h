#pragma once
// The game state's active controller port: -1 (none) until the start screen stores the port the
// player pressed a button on; 0 is the only port of this game.

#include <cstdint>

int32_t meGameState_GetActiveControllerPort();
void meGameState_SetActiveControllerPort(int32_t port);
