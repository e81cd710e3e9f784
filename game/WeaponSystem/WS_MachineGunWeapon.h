#pragma once
// What every weapon kind shares (the weapon base, taking a projectile slot, launching it) and the
// machine gun: rate of fire, heat and overheating, stepped by "WS_MachineGunJob" on the worker
// thread and fired on the main thread.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

struct JobKernelArgs;
struct JobType;
struct wsProjectile;
struct wsWeaponSpec;

// A value that follows its target with limited velocity and acceleration.
struct utlRateLimitedFollower
{
    float value = 0.0f;
    float velocity = 0.0f;
    float acceleration = 0.0f;
    float velocityLimit = 0.0f;
    float accelerationLimit = 0.0f;

    // Steps of 0.0001 s or less leave the value unchanged.
    float Follow(float target, float timeStep);
};

// The first part of every weapon record.
struct wsWeaponBase
{
    maMatrix4x4 fireTransform;
    int32_t firePointIndex;
    const wsWeaponSpec* spec;
    int32_t owner;
    int32_t role;
};

// Machine-gun flags.
constexpr uint32_t wsMachineGun_Firing = 0x1;
constexpr uint32_t wsMachineGun_PlayerWeapon = 0x2;
constexpr uint32_t wsMachineGun_Hot = 0x4;
constexpr uint32_t wsMachineGun_NoOverheatModifier = 0x8;
constexpr uint32_t wsMachineGun_AceKillFire = 0x10;

class wsMachineGunWeapon
{
public:
    // The default state of an array element.
    wsMachineGunWeapon();
    // From a registration: null spec builds an inert weapon that never fires.
    wsMachineGunWeapon(const wsWeaponSpec* spec, float timingOffset, bool player, int32_t owner, int32_t role);
    virtual ~wsMachineGunWeapon();

    // One bullet (main thread).
    void FireWeapon();
    // fraction: the timing fraction (0 when all weapons start together).
    void StartFiring(float fraction);
    void StopFiring();
    float GetOverheatFraction() const;
    float GetRateOfFire() const;
    // One step; true when it fires a shot. The cheat byte keeps the player's guns cold.
    bool Step(float timeStep, uint8_t noOverheatCheat);
    void SetForcedRateOfFire(float rate) { m_forcedRateOfFire = rate; }
    void SetFireTransform(const maMatrix4x4& transform, int32_t firePointIndex);

    bool IsFiring() const { return (m_flags & wsMachineGun_Firing) != 0; }
    bool IsPlayerWeapon() const { return (m_flags & wsMachineGun_PlayerWeapon) != 0; }
    uint32_t GetFlags() const { return m_flags; }
    void SetSwitchFlags(bool noOverheatModifier, bool aceKillFire);
    float GetHeat() const { return m_heat.value; }
    float GetShotTimer() const { return m_shotTimer; }
    float GetTimingOffset() const { return m_timingOffset; }
    const wsWeaponBase& GetBase() const { return m_base; }

private:
    wsWeaponBase m_base;
    uint32_t m_flags;
    utlRateLimitedFollower m_heat;
    float m_shotTimer;
    float m_forcedRateOfFire;
    float m_timingOffset;
    float m_rateOfFire;
    float m_overheatRateOfFire;
    float m_aceKillRateOfFire;
    float m_overheatThreshold;
    // The last step's length: an ace kill spreads a frame's bullets over it.
    float m_lastTimeStep;
};


// Job parameter area layout of "WS_MachineGunJob" (8-byte pointer slots).
constexpr uint32_t wsMachineGunJob_ConstantsWord = 0;
constexpr uint32_t wsMachineGunJob_CheatWord = 1;
constexpr uint32_t wsMachineGunJob_ModifierWord = 2;
constexpr uint32_t wsMachineGunJob_AceKillWord = 3;
constexpr uint32_t wsMachineGunJob_ActiveWord = 4;
constexpr uint32_t wsMachineGunJob_WeaponsWord = 5;
constexpr uint32_t wsMachineGunJob_FiredWord = 12;
constexpr uint32_t wsMachineGunJob_CountWord = 24;

// The machine-gun kernel and the five weapon job types in table order.
void WS_MachineGunJob(const JobKernelArgs* args);
// Steps a run of weapons as the kernel does (constants: the dataflow small constants).
void wsMachineGun_StepRun(const uint32_t* constants, const uint8_t* switches[3], const uint8_t* active,
                          wsMachineGunWeapon* weapons, uint8_t* fired, uint32_t count);
extern const JobType wsWeaponJobTypes[5];

// Launch record.
struct wsLaunchRecord
{
    maVector3D position;
    maVector3D velocity;
    const wsWeaponSpec* spec;
    float fuseDistance;
    int32_t role;
};

// Takes a pool slot preset for the owner; null when the pool is full (counted for the weapon type).
wsProjectile* wsWeapon_AllocateProjectile(int32_t owner, int32_t weaponType = 0);
// Starts the projectile on its way and raises the launched event.
void wsProjectile_Launch(wsProjectile* projectile, const wsLaunchRecord& launch, int32_t firePointIndex);
