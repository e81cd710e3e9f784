/*
 * Steps machine guns on the job side: each active gun gets its time step, counts towards its next
 * shot and warms or cools, and the result is written as one fired byte per gun. Heat feeds back
 * into the rate of fire, which sets the gap between shots. Starting and stopping fire swap the
 * limit on how fast heat may move, so the same follower serves heating and cooling.
 */
#include "WeaponSystem/WS_MachineGunWeapon.h"

#include <algorithm>
#include <cstring>

#include "Job/JOB_Types.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "WeaponSystem/WS_WeaponKernels.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// Dataflow small constants: the world's and the player's time steps.
constexpr uint32_t kWorldTimeStepConstant = 2;
constexpr uint32_t kPlayerTimeStepConstant = 3;
constexpr float kHeatAccelerationLimit = 3.0f;

float PlayerFactor(bool player, bool heatUp)
{
    if (!player)
        return 1.0f;
    const meDifficulty& settings = meDifficulty_GetCurrent();
    return heatUp ? settings.WeaponHeatUpMultiplier : settings.WeaponCoolDownMultiplier;
}

// Copies the bits of the word instead of converting its integer value. Null constants give a step
// of 0, which leaves shot timers and heat where they are.
float ConstantAsFloat(const uint32_t* constants, uint32_t index)
{
    if (constants == nullptr)
        return 0.0f;
    float value;
    std::memcpy(&value, &constants[index], sizeof(value));
    return value;
}
} // namespace

// Finds the acceleration that would land on the target in this step, then limits it, and the
// velocity after it. From rest at 0 towards 1 with limits 3 and 0.5 and steps of 0.1, the wanted
// 100 becomes 3, velocity 0.3 and value 0.03; the next step is held at velocity 0.5 and reaches
// 0.08. Both limits must not be negative, or the clamp bounds would be reversed.
float utlRateLimitedFollower::Follow(float target, float timeStep)
{
    if (timeStep <= 0.0001f)
        return value;
    acceleration = std::clamp(((target - value) / timeStep - velocity) / timeStep, -accelerationLimit, accelerationLimit);
    velocity = std::clamp(velocity + timeStep * acceleration, -velocityLimit, velocityLimit);
    value += timeStep * velocity;
    return value;
}

wsMachineGunWeapon::wsMachineGunWeapon()
    : m_base{maMatrix4x4_Identity, -1, nullptr, -1, 3}, m_flags(0), m_shotTimer(0.0f), m_forcedRateOfFire(-1.0f),
      m_timingOffset(0.0f), m_rateOfFire(0.0f), m_overheatRateOfFire(0.0f), m_aceKillRateOfFire(0.0f),
      m_overheatThreshold(0.0f), m_lastTimeStep(0.0f)
{
    // The follower's own default of 0 would hold its velocity at 0, and the gun would never heat.
    m_heat.accelerationLimit = kHeatAccelerationLimit;
}

wsMachineGunWeapon::wsMachineGunWeapon(const wsWeaponSpec* spec, float timingOffset, bool player, int32_t owner,
                                       int32_t role)
    : wsMachineGunWeapon()
{
    m_base.spec = spec;
    m_base.owner = owner;
    m_base.role = role;
    m_timingOffset = timingOffset;
    m_flags = player ? wsMachineGun_PlayerWeapon : 0;
    // A point without a weapon record gives a weapon with no rate of fire: it never shoots.
    if (spec == nullptr)
        return;
    m_rateOfFire = spec->RateOfFire;
    m_overheatRateOfFire = spec->OverheatRateOfFire;
    m_aceKillRateOfFire = spec->AceKillRateOfFire;
    m_overheatThreshold = spec->OverheatThreshold;
    m_heat.velocityLimit = spec->HeatUpRate * PlayerFactor(player, true);
}

wsMachineGunWeapon::~wsMachineGunWeapon() = default;

// Presets the timer so that guns can start staggered. At 10 shots a second, fraction 0 gives 0.1,
// so the first step with any length fires; fraction 0.5 gives 0.05, and the first shot waits for
// another 0.05 s to pass.
void wsMachineGunWeapon::StartFiring(float fraction)
{
    if (m_base.spec != nullptr)
        m_heat.velocityLimit = m_base.spec->HeatUpRate * PlayerFactor(IsPlayerWeapon(), true);
    m_flags |= wsMachineGun_Firing;
    const float rate = GetRateOfFire();
    m_shotTimer = rate > 0.0f ? (1.0f - fraction) / rate : 0.0f;
}

// Heat isn't dropped here; it drains over the following steps at the cool-down limit set now.
void wsMachineGunWeapon::StopFiring()
{
    if (m_base.spec != nullptr)
        m_heat.velocityLimit = m_base.spec->CoolDownRate * PlayerFactor(IsPlayerWeapon(), false);
    m_flags &= ~wsMachineGun_Firing;
}

float wsMachineGunWeapon::GetOverheatFraction() const
{
    if (m_flags & wsMachineGun_NoOverheatModifier)
        return 0.0f;
    const float heat = (m_flags & wsMachineGun_Hot) ? std::clamp(m_heat.value, 0.0f, 1.0f) : 0.0f;
    const float threshold = m_overheatThreshold;
    // Rescales the heat above the threshold to 0..1: threshold 0.6 and heat 0.8 give 0.5. A
    // threshold of 1 or more means no overheating and also keeps the divisor above 0.
    return heat > threshold && threshold < 1.0f ? (heat - threshold) / (1.0f - threshold) : 0.0f;
}

// The first case that applies wins: forced rate, overheating, ace kill, normal rate. A forced rate
// of 0 counts as forced and stops the shots; only a negative one is ignored. With a normal rate of
// 10 and an overheat rate of 4, an overheat fraction of 0.5 gives 7, even during an ace kill.
float wsMachineGunWeapon::GetRateOfFire() const
{
    if (m_forcedRateOfFire >= 0.0f)
        return m_forcedRateOfFire;
    const float overheat = GetOverheatFraction();
    if (overheat > 0.0f)
        return m_rateOfFire + overheat * (m_overheatRateOfFire - m_rateOfFire);
    if (m_flags & wsMachineGun_AceKillFire)
        return m_aceKillRateOfFire;
    return m_rateOfFire;
}

void wsMachineGunWeapon::SetSwitchFlags(bool noOverheatModifier, bool aceKillFire)
{
    // Replaces just these two bits, so the firing, player and hot state survives.
    m_flags = (m_flags & ~(wsMachineGun_NoOverheatModifier | wsMachineGun_AceKillFire)) |
              (noOverheatModifier ? wsMachineGun_NoOverheatModifier : 0) | (aceKillFire ? wsMachineGun_AceKillFire : 0);
}

void wsMachineGunWeapon::SetFireTransform(const maMatrix4x4& transform, int32_t firePointIndex)
{
    m_base.fireTransform = transform;
    m_base.firePointIndex = firePointIndex;
}

bool wsMachineGunWeapon::Step(float timeStep, uint8_t noOverheatCheat)
{
    m_lastTimeStep = timeStep;
    if (!(m_flags & wsMachineGun_Firing))
    {
        // Follow runs only while the gun is hot. Once heat reaches 0 or below, the flag goes and
        // idle guns skip the work.
        if ((m_flags & wsMachineGun_Hot) && m_heat.Follow(0.0f, timeStep) <= 0.0f)
            m_flags &= ~wsMachineGun_Hot;
        return false;
    }
    bool shot = false;
    m_shotTimer += timeStep;
    const float rate = GetRateOfFire();
    if (rate > 0.0f && m_shotTimer > 1.0f / rate)
    {
        // Takes off one interval instead of zeroing the timer, so the rate doesn't drift with the
        // step length: at 10 shots a second and steps of 0.04, the timer fires at 0.12 and keeps
        // 0.02. One call fires one shot at most.
        m_shotTimer -= 1.0f / rate;
        shot = true;
    }
    // The order of the tests matters, because Follow changes the heat. Guns not flagged as the
    // player's never warm up, and the cheat stops heat from rising. The rate was read above, so
    // new heat counts from the next step.
    if (IsPlayerWeapon() && noOverheatCheat == 0 && m_heat.Follow(1.0f, timeStep) > 0.0f)
        m_flags |= wsMachineGun_Hot;
    return shot;
}

void wsMachineGun_StepRun(const uint32_t* constants, const uint8_t* switches[3], const uint8_t* active,
                          wsMachineGunWeapon* weapons, uint8_t* fired, uint32_t count)
{
    const uint8_t cheat = *switches[0];
    const bool modifier = *switches[1] != 0;
    const bool aceKill = *switches[2] != 0;
    const float worldStep = ConstantAsFloat(constants, kWorldTimeStepConstant);
    const float playerStep = ConstantAsFloat(constants, kPlayerTimeStepConstant);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (active[i] == 0)
        {
            // Written for inactive slots too, so that a shot from an earlier run isn't left
            // standing.
            fired[i] = 0;
            continue;
        }
        wsMachineGunWeapon& weapon = weapons[i];
        // Must come before Step, which reads both switches through the rate of fire.
        weapon.SetSwitchFlags(modifier, aceKill);
        fired[i] = weapon.Step(weapon.IsPlayerWeapon() ? playerStep : worldStep, cheat) ? 1 : 0;
    }
}

void WS_MachineGunJob(const JobKernelArgs* args)
{
    const uint8_t* area = args->parameterArea;
    // The order has to match the indices wsMachineGun_StepRun reads: cheat, modifier, ace kill.
    const uint8_t* switches[3] = {static_cast<const uint8_t*>(Job_GetPointer(area, wsMachineGunJob_CheatWord)),
                                  static_cast<const uint8_t*>(Job_GetPointer(area, wsMachineGunJob_ModifierWord)),
                                  static_cast<const uint8_t*>(Job_GetPointer(area, wsMachineGunJob_AceKillWord))};
    wsMachineGun_StepRun(static_cast<const uint32_t*>(Job_GetPointer(area, wsMachineGunJob_ConstantsWord)), switches,
                         static_cast<const uint8_t*>(Job_GetPointer(area, wsMachineGunJob_ActiveWord)),
                         static_cast<wsMachineGunWeapon*>(Job_GetPointer(area, wsMachineGunJob_WeaponsWord)),
                         static_cast<uint8_t*>(Job_GetPointer(area, wsMachineGunJob_FiredWord)),
                         Job_GetWord(area, wsMachineGunJob_CountWord));
}

// The header repeats the array size, so a new kernel needs both changed.
const JobType wsWeaponJobTypes[5] = {
    {&WS_MachineGunJob, "WS_MachineGunJob"},     {&WS_FlakGunJob, "WS_FlakGunJob"},
    {&WS_BattleCannonJob, "WS_BattleCannonJob"}, {&WS_BombLauncherJob, "WS_BombLauncherJob"},
    {&WS_RocketLauncherJob, "WS_RocketLauncherJob"},
};
