// Script functions that steer what entities do: forced behaviours, priorities, speed and engines,
// weapons and bomb bays, anti-aircraft guns, simple-vehicle turrets, objective markers, target
// lists and smoke. Entities by placement id; failures are reported on the "script" channel and
// give the row's default.
#include "AI/AI_ScriptFunctions.h"

#include "AI/AI_EntityOperations.h"

int32_t aiScript_NextRequestNumber()
{
    return aiForcedBehaviour_NewId();
}

std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetBehaviourFamily()
{
    return {};
}
