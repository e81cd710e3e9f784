/*
 * Steps the turrets of simple vehicles, turning their firing requests into muzzle flashes and
 * firing sounds. Installing puts the step into a copy of the swarm bridge's hooks; for each entity
 * it is given, the step finds the vehicle's drawn instance and passes it on to the turret loop.
 * The firing state lives in the vehicle and the running flash in the instance's effect slot, so
 * both carry over from one step to the next. Uninstalling releases the flashes and puts the
 * earlier hooks back.
 */
#include "Graphics/Swarms/GFX_SwarmVehicleEffects.h"

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_ModelInstances.h"
#include "AI/World/AI_SwarmActorBridge.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_EffectInstance.h"
#include "SL_EffectReference.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"

namespace
{
// The bridge is given the address of this table, so it has static lifetime. The earlier hooks are
// likewise kept by address and must remain valid until the uninstall.
aiSwarmBridgeHooks s_installed;
const aiSwarmBridgeHooks* s_previous = nullptr;
bool s_isInstalled = false;
// Sound events go on to the sound handler; the flash restarts at its loop point.
aiVehicle_MuzzleFlashHandler s_muzzleFlashHandler;

// The caller must have checked that the actor and the instance are present. A missing manager, a
// turret without an effect or a failed creation leaves the slot as it was.
void StartFlash(aiVehicleEntity& vehicle, int32_t turret, const gfxSwarmVehicleMuzzles& muzzles)
{
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    const slEffectID effect = muzzles.effectOf != nullptr ? muzzles.effectOf(vehicle, turret) : nullptr;
    if (manager == nullptr || effect == nullptr)
        return;
    slEffectInstance* flash = nullptr;
    if (manager->CreateEffect(&flash, effect, &s_muzzleFlashHandler) == nullptr)
        return;
    // Placed before the slot takes it, so the flash starts at the muzzle and not at its creation
    // transform.
    flash->SetTransform(gfxSwarmVehicleEffects_TurretWorld(*muzzles.actor, *muzzles.instance, turret));
    // The slot takes its own use; the creation's goes.
    muzzles.instance->SetEffect(turret, flash);
    slEffectPointer{flash}.Release();
}

void StopFlash(int32_t turret, const gfxSwarmVehicleMuzzles& muzzles)
{
    // Told to stop while the slot still holds it; emptying the slot first could drop its last use.
    if (slEffectInstance* flash = muzzles.instance->GetEffect(turret))
        flash->StopEmitting();
    muzzles.instance->SetEffect(turret, nullptr);
}
} // namespace

maMatrix4x4 gfxSwarmVehicleEffects_TurretWorld(const gfxSwarmActorVehicle& actor, const gfxSwarmVehicleInstance& instance,
                                               int32_t turret)
{
    const maMatrix4x4 local = actor.GetTurretTransform(instance, turret);
    maMatrix4x4 world;
    // The instance's matrix comes first and the turret's local one second, the same parent-first
    // order the ship draw uses.
    maMatrix4x4_Multiply(&world, instance.matrix, local);
    return world;
}

// Requests last for one step. A turret asked to start goes to Firing and gets its flash and sound;
// later steps move the flash; a stop request takes it to Idle and ends both.
void gfxSwarmVehicleEffects_StepTurrets(aiVehicleEntity& vehicle, gfxSwarmTurretSpecFn specOf,
                                        const gfxSwarmVehicleMuzzles* muzzles)
{
    // Without a drawn instance the flashes are left out, but the states still advance and the
    // sounds still play.
    const bool flashes = muzzles != nullptr && muzzles->actor != nullptr && muzzles->instance != nullptr;
    for (int32_t turret = 0; turret < aiVehicle_TurretCount; ++turret)
    {
        switch (vehicle.GetTurretFiring(turret))
        {
        case aiVehicleTurretFiring_StartRequested:
            // The request is consumed here, so the flash and the start sound are not triggered
            // again in the next step.
            vehicle.SetTurretFiring(turret, aiVehicleTurretFiring_Firing);
            if (flashes)
                StartFlash(vehicle, turret, *muzzles);
            aiSound_SimpleVehicleStartFiring(vehicle.GetId(), specOf != nullptr ? specOf(vehicle, turret) : nullptr);
            break;
        case aiVehicleTurretFiring_Firing:
            // The flash does not follow the turret by itself, so it is placed anew each step. The
            // slot is empty if no effect could be created.
            if (flashes)
                if (slEffectInstance* flash = muzzles->instance->GetEffect(turret))
                    flash->SetTransform(gfxSwarmVehicleEffects_TurretWorld(*muzzles->actor, *muzzles->instance, turret));
            break;
        case aiVehicleTurretFiring_StopRequested:
            vehicle.SetTurretFiring(turret, aiVehicleTurretFiring_Idle);
            if (flashes)
                StopFlash(turret, *muzzles);
            aiSound_SimpleVehicleStopFiring(vehicle.GetId());
            break;
        default:
            break;
        }
    }
}

slEffectID gfxSwarmVehicleEffects_TurretEffect(const aiVehicleEntity& vehicle, int32_t turret)
{
    const aiVehiclePhysics* physics = vehicle.GetVehiclePhysics();
    if (physics == nullptr || turret < 0 || turret >= aiVehicle_TurretCount)
        return nullptr;
    // The cast relies on the physics being the simple vehicle layout, which the step ensures by
    // checking the entity's type. Other callers must do the same.
    const auto* simple = reinterpret_cast<const aiSimpleVehiclePhysics*>(physics);
    const aiTurretProperties* properties = aiTurretProperties_Get(simple->m_turrets[turret].row);
    // An empty effect name means the turret has no flash, so no lookup is made.
    if (properties == nullptr || properties->MuzzleFlashEffectName.c_str()[0] == '\0')
        return nullptr;
    return gfxParticleEffectManager_GetEffect(properties->MuzzleFlashEffectName.c_str(), true);
}

void gfxSwarmVehicleEffects_ReleaseAll()
{
    const gfxSwarmRegistryInterface* registry = gfxSwarmRegistry_Get(gfxSwarmFamily_Vehicle);
    if (registry == nullptr)
        return;
    for (int32_t slot : registry->GetSlots())
        if (auto* actor = dynamic_cast<gfxSwarmActorVehicle*>(registry->GetActor(slot)))
            for (uint32_t i = 0; i < actor->GetInstanceCount(); ++i)
                if (gfxSwarmVehicleInstance* instance = actor->GetInstance(int32_t(i)))
                    instance->ReleaseEffects();
}

const wsWeaponSpec* gfxSwarmVehicleEffects_TurretSpec(const aiVehicleEntity& vehicle, int32_t turret)
{
    const aiVehiclePhysics* physics = vehicle.GetVehiclePhysics();
    if (physics == nullptr || turret < 0 || turret >= aiVehicle_TurretCount)
        return nullptr;
    // The simple layout begins with the vehicle record.
    const auto* simple = reinterpret_cast<const aiSimpleVehiclePhysics*>(physics);
    const aiTurretProperties* properties = aiTurretProperties_Get(simple->m_turrets[turret].row);
    // The turret's weapon spec can differ between network and single games, so the choice is made
    // at each call.
    const wsWeaponSpecProxy* proxy =
        properties != nullptr ? properties->GetChosenWeaponSpec(aiNetwork_IsNetworkGame()) : nullptr;
    return proxy != nullptr ? proxy->spec : nullptr;
}

void gfxSwarmVehicleEffects_Step(aiEntity& entity, float)
{
    // Guards both the cast to a vehicle below and the layout casts in the functions passed along.
    if (entity.type != aiEntityType_SimpleVehicle)
        return;
    gfxSwarmVehicleMuzzles muzzles;
    muzzles.actor = dynamic_cast<gfxSwarmActorVehicle*>(aiModelInstance_FindActor(entity, gfxSwarmFamily_Vehicle));
    // An entity without a vehicle actor gets a null instance, and the turret loop then runs
    // without flashes.
    muzzles.instance = muzzles.actor != nullptr ? muzzles.actor->GetInstance(aiModelInstance_Get(entity)) : nullptr;
    muzzles.effectOf = &gfxSwarmVehicleEffects_TurretEffect;
    gfxSwarmVehicleEffects_StepTurrets(static_cast<aiVehicleEntity&>(entity), &gfxSwarmVehicleEffects_TurretSpec,
                                       &muzzles);
}

void gfxSwarmVehicleEffects_Install()
{
    // A second install would store this file's own table as the previous one, and the uninstall
    // could not get back to the earlier hooks.
    if (s_isInstalled)
        return;
    s_previous = &aiSwarmBridge_GetHooks();
    // Starts from a full copy, so the hooks other than stepEffects keep working as before. The
    // earlier stepEffects is replaced, not called.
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
    gfxSwarmVehicleEffects_ReleaseAll();
    // The earlier hooks return only if this table is still the current one; hooks set by someone
    // else since then are left in place.
    if (&aiSwarmBridge_GetHooks() == &s_installed)
        aiSwarmBridge_SetHooks(s_previous);
    s_previous = nullptr;
}
