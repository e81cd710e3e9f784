#pragma once
// The simple vehicles' turret firing requests as the main-thread swarm pass answers them: a
// start request becomes firing and starts the turret's firing sound, a stop request becomes idle
// and stops it. The pass reaches this through the swarm bridge's effects hook.

#include <cstdint>

class aiEntity;
class aiVehicleEntity;
struct wsWeaponSpec;

// The weapon spec the turret (0-4) of a simple vehicle fires, null without one.
using gfxSwarmTurretSpecFn = const wsWeaponSpec* (*)(const aiVehicleEntity& vehicle, int32_t turret);

// One step of the five turrets; a turret without a weapon spec still changes state.
void gfxSwarmVehicleEffects_StepTurrets(aiVehicleEntity& vehicle, gfxSwarmTurretSpecFn specOf);
// The bridge's effects hook: simple vehicles only, their turrets' specs from the turret records.
void gfxSwarmVehicleEffects_Step(aiEntity& entity, float timeStep);
// The turret's spec through its physics slot's turret record (the network game's when set).
const wsWeaponSpec* gfxSwarmVehicleEffects_TurretSpec(const aiVehicleEntity& vehicle, int32_t turret);

// Puts the step into the swarm bridge's hooks (the other hooks stay as they are) and takes it
// out again.
void gfxSwarmVehicleEffects_Install();
void gfxSwarmVehicleEffects_Uninstall();
