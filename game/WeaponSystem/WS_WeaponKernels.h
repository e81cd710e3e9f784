#pragma once
// What the shell and launcher weapon kernels share: their job parameter layout (32 weapons a
// job), the time steps they read from the dataflow constants and the reload countdown.

#include <cstdint>
#include <cstring>

struct JobKernelArgs;

// Parameter area of "WS_FlakGunJob", "WS_BattleCannonJob", "WS_BombLauncherJob" and
// "WS_RocketLauncherJob" (8-byte pointer slots; the count is a 32-bit word).
constexpr uint32_t wsWeaponJob_ConstantsWord = 0;
constexpr uint32_t wsWeaponJob_ActiveWord = 1;
constexpr uint32_t wsWeaponJob_WeaponsWord = 12;
constexpr uint32_t wsWeaponJob_CountWord = 24;

// Dataflow small constants: the world's and the player's time steps.
constexpr uint32_t wsWeaponJob_WorldTimeStepConstant = 2;
constexpr uint32_t wsWeaponJob_PlayerTimeStepConstant = 3;

// A float constant of the table; 0 without a table.
inline float wsWeaponJob_Constant(const uint32_t* constants, uint32_t index)
{
    if (constants == nullptr)
        return 0.0f;
    float value;
    std::memcpy(&value, &constants[index], sizeof(value));
    return value;
}

// A reload timer of 0 or more falls by the step; one below 0 (ready) stays until the next shot.
inline void wsWeapon_CountDownReload(float* timer, float timeStep)
{
    if (*timer >= 0.0f)
        *timer -= timeStep;
}

void WS_FlakGunJob(const JobKernelArgs* args);
void WS_BattleCannonJob(const JobKernelArgs* args);
void WS_BombLauncherJob(const JobKernelArgs* args);
void WS_RocketLauncherJob(const JobKernelArgs* args);
