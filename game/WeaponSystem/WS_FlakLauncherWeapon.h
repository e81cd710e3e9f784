#pragma once
// The flak launcher weapon of flak guns, flak turrets and flak batteries: one fused shell per
// reload. Its reload timer is counted down by "WS_FlakGunJob" with the world time step and again
// by the weapon system's update with the frame time, so it reloads about twice as fast as a
// battle cannon with the same ReloadTime.

#include <cstdint>

#include "WeaponSystem/WS_MachineGunWeapon.h"

// Option bytes: which aircraft the shells' bursts may damage (a 0 spares them).
enum wsFlakOption : int32_t
{
    wsFlakOption_DamagePlayer = 0,
    wsFlakOption_DamageAI = 1,
    wsFlakOption_DamageTeamAI = 2,
    wsFlakOption_Count = 3,
};

class wsFlakLauncherWeapon
{
public:
    // The default state of an array element: identity transform, fire point -1, no spec.
    wsFlakLauncherWeapon();
    wsFlakLauncherWeapon(const wsWeaponSpec* spec, int32_t owner, int32_t role);

    bool CanFire() const { return m_reloadTimer < 0.0f; }
    // One shell bursting fuseDistance from its fire point, when ready (main thread); false when
    // not ready or the pool is full (the timer is kept then).
    bool FireWeapon(float fuseDistance);
    // The countdown of the job and of the weapon system's update.
    void Step(float timeStep);

    void SetFireTransform(const maMatrix4x4& transform, int32_t firePointIndex);
    // The firing launcher copies its own option bytes in before each shot.
    void SetOptions(uint8_t damagePlayer, uint8_t damageAI, uint8_t damageTeamAI);
    uint8_t GetOption(wsFlakOption option) const { return m_options[option]; }
    float GetReloadTimer() const { return m_reloadTimer; }
    void SetReloadTimer(float timer) { m_reloadTimer = timer; }
    const wsWeaponBase& GetBase() const { return m_base; }

private:
    wsWeaponBase m_base;
    float m_reloadTimer;
    uint8_t m_options[wsFlakOption_Count];
};

// Steps a run of weapons as the kernel does.
void wsFlakLauncher_StepRun(const uint32_t* constants, const uint8_t* active, wsFlakLauncherWeapon* weapons,
                            uint32_t count);
