#pragma once
// The simple vehicles' turret firing requests as the main-thread swarm pass answers them: a
// start request becomes firing and starts the turret's firing sound and muzzle flash, a stop
// request becomes idle and stops them. The pass reaches this through the swarm bridge's effects
// hook.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "SL_EffectPrototype.h"

class aiEntity;
class gfxSwarmActorVehicle;
struct gfxSwarmVehicleInstance;
class aiVehicleEntity;
struct wsWeaponSpec;

// The weapon spec the turret (0-4) of a simple vehicle fires, null without one.
using gfxSwarmTurretSpecFn = const wsWeaponSpec* (*)(const aiVehicleEntity& vehicle, int32_t turret);
// The effect of the turret's muzzle flash, null without one.
using gfxSwarmTurretEffectFn = slEffectID (*)(const aiVehicleEntity& vehicle, int32_t turret);

// Where a simple vehicle's muzzle flashes play: its render instance, whose effect slot k holds
// turret k's flash, and the actor whose level 0 places the turrets (turret locator k).
struct gfxSwarmVehicleMuzzles
{
    gfxSwarmActorVehicle* actor = nullptr;
    gfxSwarmVehicleInstance* instance = nullptr;
    gfxSwarmTurretEffectFn effectOf = nullptr;
};

// One step of the five turrets; a turret without a weapon spec still changes state. With
// muzzles: a start request starts the turret's flash (looping until stopped) at the turret in
// its slot, a firing turret's flash follows the turret, a stop request stops it (its particles
// die out) and empties the slot.
void gfxSwarmVehicleEffects_StepTurrets(aiVehicleEntity& vehicle, gfxSwarmTurretSpecFn specOf,
                                        const gfxSwarmVehicleMuzzles* muzzles = nullptr);
// The turret's world transform: its locator in the actor's level 0 carried by the instance's
// world matrix (identity locator without models).
maMatrix4x4 gfxSwarmVehicleEffects_TurretWorld(const gfxSwarmActorVehicle& actor, const gfxSwarmVehicleInstance& instance,
                                               int32_t turret);
// The turret's "MuzzleFlashEffectName" from its turret record, null without one.
slEffectID gfxSwarmVehicleEffects_TurretEffect(const aiVehicleEntity& vehicle, int32_t turret);
// Releases the muzzle flashes every vehicle instance of the vehicle registry still holds.
void gfxSwarmVehicleEffects_ReleaseAll();
// The bridge's effects hook: simple vehicles only, their turrets' specs from the turret records.
void gfxSwarmVehicleEffects_Step(aiEntity& entity, float timeStep);
// The turret's spec through its physics slot's turret record (the network game's when set).
const wsWeaponSpec* gfxSwarmVehicleEffects_TurretSpec(const aiVehicleEntity& vehicle, int32_t turret);

// Puts the step into the swarm bridge's hooks (the other hooks stay as they are) and takes it
// out again, releasing the flashes still held.
void gfxSwarmVehicleEffects_Install();
void gfxSwarmVehicleEffects_Uninstall();
