// Script functions of turrets: switch them, give them targets or a list of candidates, make them
// search afresh and change their accuracy. Entities by placement id; failures are reported on
// the "script" channel by the operations and change nothing.
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "WeaponSystem/WS_GroundTurrets.h"

namespace
{
void TurretsFireAt(int32_t firer, int32_t target, int32_t turret)
{
    aiTurrets_FireAt(firer, target, turret);
}

void TurretsFireAtEntityList(int32_t firer, int32_t list, int32_t extra)
{
    aiTurrets_FireAtEntityList(firer, list, extra);
}

void TurretsReset(int32_t firer)
{
    aiTurrets_Reset(firer);
}

void TurretsSetAccuracy(int32_t firer, float accuracy)
{
    aiTurrets_SetAccuracy(firer, accuracy);
}

void TurretsSetAccuracyVsPlayer(int32_t firer, float accuracy)
{
    aiTurrets_SetAccuracyVsPlayer(firer, accuracy);
}

void TurnTurretOnOff(int32_t placementId, int32_t turret, bool on, bool all)
{
    aiTurrets_TurnOnOff(placementId, turret, on, all);
}

void TurretsDisable(int32_t placementId)
{
    aiTurrets_TurnOnOff(placementId, -1, false, true);
}

constexpr aiScriptFamily kTurretScriptFamily = aiScriptFamily_EntityControl;

const aiScriptFunctionEntry kTurretFamily[] = {
    aiScriptEntry<&TurretsFireAt>("Entity_TurretsFireAt", kTurretScriptFamily),
    aiScriptEntry<&TurretsFireAtEntityList>("Entity_TurretsFireAtEntityList", kTurretScriptFamily),
    aiScriptEntry<&TurretsReset>("Entity_TurretsReset", kTurretScriptFamily),
    aiScriptEntry<&TurretsSetAccuracy>("Entity_TurretsSetAccuracy", kTurretScriptFamily),
    aiScriptEntry<&TurretsSetAccuracyVsPlayer>("Entity_TurretsSetAccuracyVsPlayer", kTurretScriptFamily),
    aiScriptEntry<&TurnTurretOnOff>("Entity_TurnTurretOnOff", kTurretScriptFamily),
    aiScriptEntry<&TurretsDisable>("Entity_TurretsDisable", kTurretScriptFamily),
};
} // namespace

std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetTurretFamily()
{
    return kTurretFamily;
}
