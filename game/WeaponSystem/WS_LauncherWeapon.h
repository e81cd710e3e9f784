#pragma once
// What the rocket and bomb launcher weapons share: a limited number of charges that their
// launcher groups fire one at a time, a reload time between shots and an optional recharge that
// puts charges back over time ("WS_RocketLauncherJob", "WS_BombLauncherJob").

#include <cstdint>

#include "WeaponSystem/WS_MachineGunWeapon.h"

// Launcher flags (set by the owning launcher group at its initialisation).
constexpr uint32_t wsLauncher_RechargeEnabled = 0x1;
constexpr uint32_t wsLauncher_PlayerWeapon = 0x2;

class wsLauncherWeapon
{
public:
    // The default state of an array element: identity transform, fire point -1, no spec.
    wsLauncherWeapon();
    // Charges and capacity = AmmoCount, recharge time = RechargeTime, timers 0, flags 0.
    wsLauncherWeapon(const wsWeaponSpec* spec, int32_t owner, int32_t role);

    bool CanFire() const { return m_reloadTimer < 0.0f; }
    void SetFireTransform(const maMatrix4x4& transform, int32_t firePointIndex);
    // Back to full: charges = capacity, recharge countdown 0, reload timer 0.
    void Refill();

    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    float GetReloadTimer() const { return m_reloadTimer; }
    void SetReloadTimer(float timer) { m_reloadTimer = timer; }
    int32_t GetCharges() const { return m_charges; }
    void SetCharges(int32_t charges) { m_charges = charges; }
    float GetRechargeCountdown() const { return m_rechargeCountdown; }
    void SetRechargeCountdown(float countdown) { m_rechargeCountdown = countdown; }
    float GetRechargeTime() const { return m_rechargeTime; }
    int32_t GetCapacity() const { return m_capacity; }
    const wsWeaponBase& GetBase() const { return m_base; }
    const wsWeaponSpec* GetSpec() const { return m_base.spec; }

protected:
    wsWeaponBase m_base;
    uint32_t m_flags;
    float m_reloadTimer;
    int32_t m_charges;
    float m_rechargeCountdown;
    float m_rechargeTime;
    int32_t m_capacity;
};

// One job step of a launcher: the reload countdown, then, with RechargeEnabled, the recharge
// countdown and one charge back per step while it has run out and charges are missing.
void wsLauncher_Step(wsLauncherWeapon* launcher, float timeStep);
class wsRocketLauncherWeapon : public wsLauncherWeapon
{
public:
    using wsLauncherWeapon::wsLauncherWeapon;
    // One rocket with its trail when ready (main thread); charges are counted by the launcher
    // group. False when not ready or the pool is full (the timer is kept then).
    bool FireWeapon();
};

class wsBombLauncherWeapon : public wsLauncherWeapon
{
public:
    using wsLauncherWeapon::wsLauncherWeapon;
    // Drops one bomb, torpedo or flare when ready (main thread); a torpedo is judged by its
    // carrier's launch conditions, a flare lights its effect, a bomb dropped in a dive is marked.
    // False when not ready or the pool is full (the timer is kept then).
    bool FireWeapon();
};

// Step a run of launchers as the kernels do (the player's step for PlayerWeapon launchers).
void wsRocketLauncher_StepRun(const uint32_t* constants, const uint8_t* active, wsRocketLauncherWeapon* launchers,
                              uint32_t count);
void wsBombLauncher_StepRun(const uint32_t* constants, const uint8_t* active, wsBombLauncherWeapon* launchers,
                            uint32_t count);

// The effect a flare of this spec lights: "red_flare" for "FlareGunRed", else "green_flare".
const char* wsBombLauncher_FlareEffectName(const wsWeaponSpec* spec);
