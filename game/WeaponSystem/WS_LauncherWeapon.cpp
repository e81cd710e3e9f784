/*
 * Keeps the charges and timers of rocket and bomb launchers and moves them on in job kernels. A
 * kernel unpacks its pointers from the job's parameter area and hands them to one shared loop,
 * which passes over inactive slots and picks the player's or the world's time step by the
 * launcher's flag. Stepping lowers the timers and gives charges back but never takes one away.
 */
#include "WeaponSystem/WS_LauncherWeapon.h"

#include "Job/JOB_Types.h"
#include "WeaponSystem/WS_WeaponKernels.h"
#include "WeaponSystem/WS_WeaponSystem.h"

wsLauncherWeapon::wsLauncherWeapon()
    : m_base{maMatrix4x4_Identity, -1, nullptr, -1, 3}, m_flags(0), m_reloadTimer(0.0f), m_charges(0),
      m_rechargeCountdown(0.0f), m_rechargeTime(0.0f), m_capacity(0)
{
}

wsLauncherWeapon::wsLauncherWeapon(const wsWeaponSpec* spec, int32_t owner, int32_t role) : wsLauncherWeapon()
{
    m_base.spec = spec;
    m_base.owner = owner;
    m_base.role = role;
    // Without a spec the charges, capacity and recharge time stay 0, so stepping can never add a
    // charge.
    if (spec == nullptr)
        return;
    m_charges = int32_t(spec->AmmoCount);
    m_capacity = int32_t(spec->AmmoCount);
    m_rechargeTime = spec->RechargeTime;
}

void wsLauncherWeapon::SetFireTransform(const maMatrix4x4& transform, int32_t firePointIndex)
{
    m_base.fireTransform = transform;
    m_base.firePointIndex = firePointIndex;
}

// The timer ends at exactly 0 while CanFire wants it below 0, so a refilled launcher isn't ready
// until its timer has dropped further.
void wsLauncherWeapon::Refill()
{
    m_charges = m_capacity;
    m_rechargeCountdown = 0.0f;
    m_reloadTimer = 0.0f;
}

void wsLauncher_Step(wsLauncherWeapon* launcher, float timeStep)
{
    float reload = launcher->GetReloadTimer();
    wsWeapon_CountDownReload(&reload, timeStep);
    launcher->SetReloadTimer(reload);
    if (!(launcher->GetFlags() & wsLauncher_RechargeEnabled))
        return;
    float countdown = launcher->GetRechargeCountdown();
    // The step that brings the countdown to 0 or below also returns a charge: 0.05 left and a step
    // of 0.1 give -0.05 and one charge at once. If nobody restarts the countdown, 4 of 6 charges
    // are full again one step later. A recharge time of 0 returns none.
    if (countdown > 0.0f)
    {
        countdown -= timeStep;
        launcher->SetRechargeCountdown(countdown);
    }
    // One charge a step while the countdown has run out; the group restarts the countdown.
    if (countdown <= 0.0f && launcher->GetRechargeTime() > 0.0f && launcher->GetCharges() < launcher->GetCapacity())
        launcher->SetCharges(launcher->GetCharges() + 1);
}

namespace
{
// A template, so that indexing the array uses the size of the concrete launcher type.
template <typename Launcher>
void StepRun(const uint32_t* constants, const uint8_t* active, Launcher* launchers, uint32_t count)
{
    const float worldStep = wsWeaponJob_Constant(constants, wsWeaponJob_WorldTimeStepConstant);
    const float playerStep = wsWeaponJob_Constant(constants, wsWeaponJob_PlayerTimeStepConstant);
    for (uint32_t i = 0; i < count; ++i)
        if (active[i] != 0)
            wsLauncher_Step(&launchers[i], (launchers[i].GetFlags() & wsLauncher_PlayerWeapon) ? playerStep : worldStep);
}

template <typename Launcher>
void RunKernel(const JobKernelArgs* args)
{
    const uint8_t* area = args->parameterArea;
    StepRun(static_cast<const uint32_t*>(Job_GetPointer(area, wsWeaponJob_ConstantsWord)),
            static_cast<const uint8_t*>(Job_GetPointer(area, wsWeaponJob_ActiveWord)),
            static_cast<Launcher*>(Job_GetPointer(area, wsWeaponJob_WeaponsWord)), Job_GetWord(area, wsWeaponJob_CountWord));
}
} // namespace

void wsRocketLauncher_StepRun(const uint32_t* constants, const uint8_t* active, wsRocketLauncherWeapon* launchers,
                              uint32_t count)
{
    StepRun(constants, active, launchers, count);
}

void wsBombLauncher_StepRun(const uint32_t* constants, const uint8_t* active, wsBombLauncherWeapon* launchers,
                            uint32_t count)
{
    StepRun(constants, active, launchers, count);
}

void WS_RocketLauncherJob(const JobKernelArgs* args)
{
    RunKernel<wsRocketLauncherWeapon>(args);
}

void WS_BombLauncherJob(const JobKernelArgs* args)
{
    RunKernel<wsBombLauncherWeapon>(args);
}
