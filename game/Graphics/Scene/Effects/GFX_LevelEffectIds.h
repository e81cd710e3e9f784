#pragma once
// The level's effect ids: 82 slots looked up by name once per level load, so that starting an
// effect during play is a slot read. A slot whose effect is missing (or whose group the level
// does not load) stays null; every start from a null id starts nothing.

#include <cstdint>

#include "SL_Effects.h"

class slEffectPrototype;

enum gfxLevelEffect : int32_t
{
    gfxLevelEffect_PlaneDeathHeavyFirst = 0, // loaded, read by nothing
    gfxLevelEffect_PlaneDeathHeavy,
    gfxLevelEffect_PlaneDeathMedium,
    gfxLevelEffect_PlaneDeathLight,
    gfxLevelEffect_PlaneDeathSmokeOnly,
    gfxLevelEffect_PlayerPlaneDeathHeavy,
    gfxLevelEffect_PlayerPlaneDeathMedium,
    gfxLevelEffect_PlayerPlaneDeathLight,
    gfxLevelEffect_SmokeTrailRed,
    gfxLevelEffect_DeadStateSmokeSmall,
    gfxLevelEffect_ExplosionAircraft,
    gfxLevelEffect_PlaneFuelExplosion,
    gfxLevelEffect_ShellEjection,
    gfxLevelEffect_BulletStrike,
    gfxLevelEffect_CannonStrike,
    gfxLevelEffect_StrafeWaterWide,
    gfxLevelEffect_WaterDeathImpact,
    gfxLevelEffect_StrafeGround,
    gfxLevelEffect_StrafeGroundSoft, // "plane_strafesnow" on snow levels
    gfxLevelEffect_ExplosionWaterBomb,
    gfxLevelEffect_ExplosionWaterBombLarge,
    gfxLevelEffect_EngineBackfire,
    gfxLevelEffect_EngineExhaust,
    gfxLevelEffect_V1RocketTrail,
    gfxLevelEffect_PlaneSpray,
    gfxLevelEffect_MegaExplosion,
    gfxLevelEffect_DebrisLight,
    gfxLevelEffect_AceKillPilot,
    gfxLevelEffect_WingFire, // loaded, read by nothing
    gfxLevelEffect_TyreSmokeDirt,
    gfxLevelEffect_ExplosionVehicle,
    gfxLevelEffect_TankDeadState,
    gfxLevelEffect_ExplosionBarrageBalloon,
    gfxLevelEffect_VehicleDust,
    gfxLevelEffect_TrainDeath0, // the four train deaths have no sounds of their own
    gfxLevelEffect_TrainDeath1,
    gfxLevelEffect_TrainDeath2,
    gfxLevelEffect_TrainDeath3,
    gfxLevelEffect_AmmoBox,
    gfxLevelEffect_FuelTankExplosion,
    gfxLevelEffect_EngineExplosion,
    gfxLevelEffect_MgTracerFire,
    gfxLevelEffect_AaTracerBurst,
    gfxLevelEffect_CannonTracer,
    gfxLevelEffect_RocketTrails,
    gfxLevelEffect_RedFlare,
    gfxLevelEffect_GreenFlare,
    gfxLevelEffect_CannonTrails,
    gfxLevelEffect_TorpedoWake,
    gfxLevelEffect_TorpedoImpact,
    gfxLevelEffect_MuzzleFlash,
    gfxLevelEffect_AiMuzzleFlash,
    gfxLevelEffect_Overheat,
    gfxLevelEffect_OverheatSmoke,
    gfxLevelEffect_SpeedLines,
    gfxLevelEffect_Rain,
    gfxLevelEffect_Snow,
    gfxLevelEffect_FireSmall,
    gfxLevelEffect_FireLarge,
    gfxLevelEffect_DebrisMedium,
    gfxLevelEffect_DebrisHeavy,
    gfxLevelEffect_DebrisSmokeMedium,
    gfxLevelEffect_DebrisSmokeHeavy,
    gfxLevelEffect_FlakMarker,
    gfxLevelEffect_FlakMarkerBurn,
    gfxLevelEffect_Flak,
    gfxLevelEffect_LittleManMuzzleFlash,
    gfxLevelEffect_Birds,
    // Loaded only when the mission lists ships.
    gfxLevelEffect_ShipWakeIdle,
    gfxLevelEffect_WakeSmall,
    gfxLevelEffect_ShipWake,
    gfxLevelEffect_ShipSmokestack,
    gfxLevelEffect_ShipDeadStateSmokeSmall,
    gfxLevelEffect_ShipDeadStateSmokeMedium,
    gfxLevelEffect_ShipDamageSmoke,
    gfxLevelEffect_OilSlickSmall,
    // Loaded only when the plane pack holds a large bomber.
    gfxLevelEffect_BomberDeathLight,
    gfxLevelEffect_BomberDeathMedium,
    gfxLevelEffect_BomberDeathHeavy,
    gfxLevelEffect_BomberEngineExplosion,
    gfxLevelEffect_B17Exhaust,
    gfxLevelEffect_DeadB17Exhaust,
    gfxLevelEffect_Count
};
static_assert(gfxLevelEffect_Count == 82);

// The slot's effect; null when not loaded (also for an index out of range).
slEffectID gfxLevelEffect_Get(int32_t slot);
// The name the slot is looked up by on this level (the strafe slot depends on the snow flag).
const char* gfxLevelEffect_GetName(int32_t slot, bool snowTerrain);

// What a load reads of the level; gfxEffects_LoadLevelEffectIds takes it from the particle
// manager's level info, the game state's sound flag and the effect library.
struct gfxLevelEffectIdsSource
{
    // Finds an effect by name; report: log a missing one.
    slEffectPrototype* (*lookup)(const char* name, bool report) = nullptr;
    bool sound = false;
    bool snowTerrain = false;
    bool ships = false;
    bool largeBombers = false;
};
// With ships the ship instances' effect hooks are installed (GFX_ShipInstanceEffects).
void gfxEffects_LoadLevelEffectIds(const gfxLevelEffectIdsSource& source);
void gfxEffects_LoadLevelEffectIds();
// Removes the ship instances' effect hooks, unbinds what the load bound, gives back the reserves
// and nulls every slot.
void gfxEffects_UnloadLevelEffectIds();
