#include "Graphics/Swarms/GFX_SwarmVehicleEffects.h"

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_SwarmActorBridge.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"

namespace
{
aiSwarmBridgeHooks s_installed;
const aiSwarmBridgeHooks* s_previous = nullptr;
bool s_isInstalled = false;
} // namespace

void gfxSwarmVehicleEffects_StepTurrets(aiVehicleEntity& vehicle, gfxSwarmTurretSpecFn specOf)
{
    for (int32_t turret = 0; turret < aiVehicle_TurretCount; ++turret)
    {
        switch (vehicle.GetTurretFiring(turret))
        {
        case aiVehicleTurretFiring_StartRequested:
            vehicle.SetTurretFiring(turret, aiVehicleTurretFiring_Firing);
            aiSound_SimpleVehicleStartFiring(vehicle.GetId(), specOf != nullptr ? specOf(vehicle, turret) : nullptr);
            break;
        case aiVehicleTurretFiring_StopRequested:
            vehicle.SetTurretFiring(turret, aiVehicleTurretFiring_Idle);
            aiSound_SimpleVehicleStopFiring(vehicle.GetId());
            break;
        default:
            break;
        }
    }
}

const wsWeaponSpec* gfxSwarmVehicleEffects_TurretSpec(const aiVehicleEntity& vehicle, int32_t turret)
{
    const aiVehiclePhysics* physics = vehicle.GetVehiclePhysics();
    if (physics == nullptr || turret < 0 || turret >= aiVehicle_TurretCount)
        return nullptr;
    // The simple layout begins with the vehicle record.
    const auto* simple = reinterpret_cast<const aiSimpleVehiclePhysics*>(physics);
    const aiTurretProperties* properties = aiTurretProperties_Get(simple->m_turrets[turret].row);
    const wsWeaponSpecProxy* proxy =
        properties != nullptr ? properties->GetChosenWeaponSpec(aiNetwork_IsNetworkGame()) : nullptr;
    return proxy != nullptr ? proxy->spec : nullptr;
}

void gfxSwarmVehicleEffects_Step(aiEntity& entity, float)
{
    if (entity.type != aiEntityType_SimpleVehicle)
        return;
    gfxSwarmVehicleEffects_StepTurrets(static_cast<aiVehicleEntity&>(entity), &gfxSwarmVehicleEffects_TurretSpec);
}

void gfxSwarmVehicleEffects_Install()
{
    if (s_isInstalled)
        return;
    s_previous = &aiSwarmBridge_GetHooks();
    s_installed = *s_previous;
    s_installed.stepEffects = &gfxSwarmVehicleEffects_Step;
    s_isInstalled = true;
    aiSwarmBridge_SetHooks(&s_installed);
}

void gfxSwarmVehicleEffects_Uninstall()
{
    if (!s_isInstalled)
        return;
    s_isInstalled = false;
    if (&aiSwarmBridge_GetHooks() == &s_installed)
        aiSwarmBridge_SetHooks(s_previous);
    s_previous = nullptr;
}
