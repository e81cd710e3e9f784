#pragma once
// Tracers: the projectiles that ask for a tracer, mirrored as particles of three effects, one per
// class: machine-gun tracers (0, "plane_mgtracerfire"), aircraft cannon tracers (1,
// "plane_cannontracer") and anti-aircraft tracers (2, "aatracerburst"). Each particle carries its
// projectile slot in its user word and follows its projectile until the projectile ends; the
// effects' emitters never spawn on their own. Main thread, after the weapon system's update.

#include <cstdint>

#include "SL_Effects.h"

class slEffectInstance;
class slParticleEmitterPrototype;
class wsProjectilePool;

constexpr int32_t gfxTracer_None = -1;
constexpr int32_t gfxTracer_MachineGun = 0;
constexpr int32_t gfxTracer_AircraftCannon = 1;
constexpr int32_t gfxTracer_AntiAircraft = 2;
constexpr int32_t gfxTracer_ClassCount = 3;
// A particle's age while its projectile flies never passes this.
constexpr float gfxTracer_MaxFlyingAge = 0.75f;

// A projectile's class from its weapon type and its owner's entity type: machine guns and Jazz
// guns 0 whoever fires them; cannons 1 from an aircraft (types 0-3), else 2; anything else
// (flak among them) none.
int32_t gfxTracers_ClassOf(int32_t weaponType, int32_t ownerEntityType);

struct gfxTracerSystem
{
    slEffectID effect = g_slEffectID_Invalid;
    slEffectInstance* instance = nullptr;
    slParticleEmitterPrototype* emitter = nullptr;
    // 1: the projectile slot has a tracer particle.
    uint8_t slots[608] = {};
    // 3 before the first set-up.
    int32_t tracerClass = 3;
};

// The frame: each class's system set up from the level's effect ids, then the machine-gun,
// cannon and anti-aircraft systems updated over the weapon system's projectile pool.
void gfxTracers_Update(float timeStep);
// Level unload and mission restart: each system's instance released and its effect forgotten.
void gfxTracers_Release();
void gfxTracers_Reset();
// Every slot state of the three systems 0.
void gfxTracers_ClearSlots();

// The parts, over a given pool. s: the simulation time scale over the effects time scale.
void gfxTracers_SetUp(gfxTracerSystem& system, slEffectID effect, int32_t tracerClass);
void gfxTracers_UpdateSystem(gfxTracerSystem& system, wsProjectilePool& pool, float timeScaleRatio);
gfxTracerSystem& gfxTracers_GetSystem(int32_t tracerClass);
