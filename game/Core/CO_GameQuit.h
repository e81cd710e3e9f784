#pragma once

// The quit request and the window query: what the game's flow nodes ask of the main loop. They
// sit below the game's floors, so the front end and the in-game flow reach them without the
// main loop (CO_Game.h) that runs above everything.

#include <cstdint>

// Asks the game to quit: sets the environment's quit flag, so the frame loop ends after the
// current frame; a non-zero code becomes the program's exit code (the first one asked for).
void coGame_RequestQuit(int32_t exitCode);
// The exit code asked for (0 when none) and its reset.
int32_t coGame_GetRequestedExitCode();
void coGame_ResetRequestedExitCode();
// True when the render device shows a window (not the null or headless device).
bool coGame_HasWindow();
