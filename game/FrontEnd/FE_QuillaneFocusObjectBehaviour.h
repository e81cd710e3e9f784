#pragma once
// The front end's run state that its screens (FE_QuillaneFocusObject.h) read: until the data's
// screens play their movies, once the game came back from a mission (or from a load that
// stopped), a screen answers at once with the quit hook "quitGame_PC", which asks the game to
// quit; the main loop then ends (exit code 1 when the front end shows an error).

#include <cstdint>

#include "GameFlow/FW_FlowNode.h"

#include "GameFlow/FW_FlowNode.h"

// A screen's start: logs it and the shown error; back from a mission it ends the run.
void feFrontEnd_ScreenStarted(const fwFlowNode* owner, const char* movie, void* context);

// Set when the game comes back to the front end from a mission: the next screen ends the run.
void feFrontEnd_SetEndsRun(bool endsRun);
bool feFrontEnd_EndsRun();

// An error for the front end to show when its next screen starts (a mission that did not load);
// empty text clears it. At most 255 characters are kept.
void feFrontEnd_ShowError(const char* error);
const char* feFrontEnd_GetShownError();

// The front end's hook commands: "quitGame_PC" asks the game to quit with exit code 0, or 1
// when the front end shows an error.
int32_t feFrontEnd_OnHookFunction(const char* command, void* context, int32_t value);
