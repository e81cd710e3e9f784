#pragma once
// Least form of what the entity update needs of the weapon system beside the weapon groups
// (WS_WeaponGroup.h): the 56-byte weapon specification, weapon ranges, the per-turret routine
// the bindings and turret jobs call, the turret property rows jobs read (dataflow constant 58)
// and the per-step update that steps the flak batteries.

#include <cstdint>

struct aiTurretHead;

// The 56 bytes a remote weapon-spec request answers with.
struct wsWeaponSpec
{
    float range = 0.0f;        // metres; dataflow constant 54 for the player's primary group
    float muzzleSpeed = 0.0f;
    float damage = 0.0f;
    int32_t weaponType = 0;    // wsWeaponType
    float reserved[10] = {};
};
static_assert(sizeof(wsWeaponSpec) == 56);

class wsWeaponGroup;
class wsWeaponSystem;

// The range of a group's first weapon (as registered with wsWeapon_SetRange); the fallback
// when the group, its points or the range are missing.
float wsWeaponGroup_GetRange(const wsWeaponGroup* group, float fallback);
// Ranges of weapons by name ("global/weapons" holds them with the weapon system).
void wsWeapon_SetRange(const char* weapon, float range);
void wsWeapon_ClearRanges();

// One row of the turret properties (dataflow constant 58).
struct wsTurretProperties
{
    float yawRate = 1.0f;
    float pitchRate = 1.0f;
    float minPitch = 0.0f;
    float maxPitch = 1.5f;
    float range = 500.0f;
    float minYaw = -3.14159265f;
    float maxYaw = 3.14159265f;
    float reserved[1] = {};
};
static_assert(sizeof(wsTurretProperties) == 32);

// The per-turret routine of "AI_TurretUpdateJob" and of the turret bindings: one turret
// record with its owner's physics record and the small constants (the kernels' turret routine
// shape). Least form: counts the call and changes nothing.
void wsTurret_Update(aiTurretHead* turret, void* ownerPhysics, const uint32_t* constants);
// Turret records the routine has been called for since the last reset.
uint64_t wsTurret_GetUpdateCount();
void wsTurret_ResetUpdateCount();

// The weapon system's per-step update: steps the entity manager's flak batteries with t
// (recorded as "wsWeaponSystem:Update").
void wsWeaponSystem_Update(wsWeaponSystem& system, float timeStep);
// Registers the turret property rows (one default row) as dataflow constant 58.
void wsTurretProperties_Register();
