#pragma once
// Turrets of ground entities and ships as the entities switch and reset them: the head of each
// Turret component record (fire flags, on byte, running muzzle effects). Least form of the turret
// records until the weapon system's turret code comes.

#include <cstdint>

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
