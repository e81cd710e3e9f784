#pragma once
// Turrets of ground entities and ships as the entities switch and reset them: the head of each
// Turret component record (fire flags, on byte, running muzzle effects). Least form of the turret
// records until the weapon system's turret code comes.

#include <cstdint>

#include "AI/AI_QueryRecords.h"
#include "Maths/MA_Matrix.h"

class aiEntity;

constexpr uint32_t wsTurretFire_Primary = 0x1;
constexpr uint32_t wsTurretFire_Secondary = 0x2;

struct wsTurretHead
{
    uint32_t fireFlags;
    uint8_t on;
    uint8_t unused[3];
    // Muzzle effect instances of its weapon points still running.
    int32_t runningEffects;
};

// The entity's Turret records (0 / null without).
int32_t wsTurrets_Count(const aiEntity& entity);
wsTurretHead* wsTurrets_Get(const aiEntity& entity, int32_t turret);
// Every turret on or off.
void wsTurrets_SetEnabled(const aiEntity& entity, bool on);
// The turret switch of scripts and entity methods: the entity with the placement id gets every
// turret (all) or the one with that index switched on or off and the weapon system rebinds.
// An entity without turrets is reported on the "script" channel and nothing changes.
void wsTurrets_TurnOnOff(int32_t placementId, int32_t turret, bool on, bool all);
// Fire flags cleared and its weapon points' effects stopped.
void wsTurrets_Reset(const aiEntity& entity, int32_t turret);
// Every turret's weapon-point effects stopped.
void wsTurrets_StopEffects(const aiEntity& entity);

// ---------------------------------------------------------------------------
// The turret's target as the query manager sets it, kept after the head in the Turret record.
constexpr uint8_t wsTurretFlag_OwnTarget = 4; // keeps a target of its own, takes no shared one
constexpr uint32_t wsTurretTarget_Offset = 16;

struct wsTurretTarget
{
    aiTargetRecord target;  // its entity id is the turret's target id (-1 none)
    float groundHeight;     // under the target for battle cannon, else -3.4028235e38
    uint8_t flags;          // wsTurretFlag_*
    uint8_t unused[3];
    int32_t weaponType;     // wsWeaponType of the turret's weapon
};
static_assert(sizeof(wsTurretTarget) == 76);

// Null when the entity has no such turret.
wsTurretTarget* wsTurrets_GetTarget(const aiEntity& entity, int32_t turret);

// Where a turret sits and what it reaches: its matrix in the entity's frame, its bounds (radians:
// left and right about its up axis, top and bottom about its side axis) and its range.
struct wsTurretFrame
{
    maMatrix4x4 local;
    float left;
    float right;
    float top;
    float bottom;
    float range;
};
// False when the entity has no such turret. Least form: turrets sit at the entity's origin
// facing forward, with the bounds and range of the turret properties' default row.
bool wsTurrets_GetFrame(const aiEntity& entity, int32_t turret, wsTurretFrame* frame);
// Grows the box (min x, y, z, max x, y, z) to hold the turret's position and its reach in the
// world; false (box untouched) when the entity has no such turret.
bool wsTurrets_GetFieldOfFireBox(const aiEntity& entity, int32_t turret, float boxMin[3], float boxMax[3]);
// Sets the target of one turret and raises its own-target flag, or, with a negative index, of
// every turret and clears their flags (through aiQueryManager::SetTurretTargetEntity).
void aiTurrets_ForceTarget(int32_t entity, int32_t turret, int32_t target);
