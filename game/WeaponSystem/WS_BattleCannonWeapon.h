#pragma once
// The battle cannon: ship and vehicle main guns, fired by the turret battle-cannon groups. One
// shell per reload; "WS_BattleCannonJob" counts the reload timer down with the world time step.

#include <cstdint>

#include "WeaponSystem/WS_MachineGunWeapon.h"

class wsBattleCannonWeapon
{
public:
    // The default state of an array element: identity transform, fire point -1, no spec.
    wsBattleCannonWeapon();
    wsBattleCannonWeapon(const wsWeaponSpec* spec, int32_t owner, int32_t role);

    // Ready when the reload timer is below 0.
    bool CanFire() const { return m_reloadTimer < 0.0f; }
    // One shell when ready (main thread); false when not ready or the pool is full, in which
    // case the timer is kept and the next call tries again.
    bool FireWeapon();
    // The job's step.
    void Step(float timeStep);

    void SetFireTransform(const maMatrix4x4& transform, int32_t firePointIndex);
    float GetReloadTimer() const { return m_reloadTimer; }
    void SetReloadTimer(float timer) { m_reloadTimer = timer; }
    const wsWeaponBase& GetBase() const { return m_base; }

private:
    wsWeaponBase m_base;
    float m_reloadTimer;
};

// Steps a run of weapons as the kernel does.
void wsBattleCannon_StepRun(const uint32_t* constants, const uint8_t* active, wsBattleCannonWeapon* weapons,
                            uint32_t count);
