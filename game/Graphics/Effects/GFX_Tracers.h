#pragma once
// Tracer classes: machine-gun tracers (0, "plane_mgtracerfire"), aircraft cannon tracers (1,
// "plane_cannontracer") and anti-aircraft tracers (2, "aatracerburst").

#include <cstdint>

constexpr int32_t gfxTracer_None = -1;
constexpr int32_t gfxTracer_MachineGun = 0;
constexpr int32_t gfxTracer_AircraftCannon = 1;
constexpr int32_t gfxTracer_AntiAircraft = 2;

// A projectile's class from its weapon type and its owner's entity type: machine guns and Jazz
// guns 0 whoever fires them; cannons 1 from an aircraft (types 0-3), else 2; anything else
// (flak among them) none.
int32_t gfxTracers_ClassOf(int32_t weaponType, int32_t ownerEntityType);
