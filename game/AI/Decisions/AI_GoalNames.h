#pragma once
// Where the goal code publishes the names of the goals an entity runs (a debug page shows them):
// hooks the page's floor sets, none by default. The texts are constant strings; the slot is the
// entity id. Called from goal jobs, so the hooks take no lock and keep only the pointers.

#include <cstdint>

typedef void (*aiGoalNameHook)(int32_t slot, const char* text);
void aiGoalNames_SetHooks(aiGoalNameHook set, aiGoalNameHook push);
// The slot's names become the one text.
void aiGoalNames_Set(int32_t slot, const char* text);
// The text joins the slot's names (the listener keeps at most four).
void aiGoalNames_Push(int32_t slot, const char* text);
// The goal's name ("None" .. "BelowAttackTarget"; "Unknown" beyond the table).
const char* aiGoalNames_GetGoalName(int32_t goalId);
