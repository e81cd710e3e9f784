// Script functions that steer groups: squads and vehicle squads, the player's wingmen, the damage
// scale between teams, little-people groups and searchlights.
#include "AI/AI_ScriptFunctions.h"

std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetSquadFamily() { return {}; }
