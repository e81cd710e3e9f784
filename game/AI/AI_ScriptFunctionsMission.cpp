// The mission, game-state and script-control script functions.
#include "AI/AI_ScriptFunctions.h"

std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetMissionFamily() { return {}; }
