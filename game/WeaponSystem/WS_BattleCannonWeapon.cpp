/*
 * Fires single shells from the main guns and times their reload. FireWeapon takes a projectile
 * from the shared pool, flags it, launches it from the current fire transform and restarts the
 * timer. The job entry unpacks its parameter area and steps the timers of the active weapons,
 * which is what makes CanFire true again. The fire transform must therefore be set before firing,
 * and the timer stepped between shots.
 */
#include "WeaponSystem/WS_BattleCannonWeapon.h"

#include "Job/JOB_Types.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponKernels.h"
#include "WeaponSystem/WS_WeaponLaunch.h"
#include "WeaponSystem/WS_WeaponSystem.h"

// The timer starts at 0, which is not yet ready: CanFire needs a value below 0.
wsBattleCannonWeapon::wsBattleCannonWeapon() : m_base{maMatrix4x4_Identity, -1, nullptr, -1, 3}, m_reloadTimer(0.0f)
{
}

wsBattleCannonWeapon::wsBattleCannonWeapon(const wsWeaponSpec* spec, int32_t owner, int32_t role)
    : m_base{maMatrix4x4_Identity, -1, spec, owner, role}, m_reloadTimer(0.0f)
{
}

void wsBattleCannonWeapon::SetFireTransform(const maMatrix4x4& transform, int32_t firePointIndex)
{
    m_base.fireTransform = transform;
    m_base.firePointIndex = firePointIndex;
}

void wsBattleCannonWeapon::Step(float timeStep)
{
    wsWeapon_CountDownReload(&m_reloadTimer, timeStep);
}

bool wsBattleCannonWeapon::FireWeapon()
{
    if (!CanFire())
        return false;
    wsProjectile* projectile = wsWeapon_AllocateProjectile(m_base.owner, wsWeaponType_BattleCannon);
    // The counter is static, so refusals are numbered across all battle cannons, not per weapon.
    if (projectile == nullptr)
    {
        static int32_t s_refusals = 0;
        crLog_WarningRepeated(
            ++s_refusals, "wsBattleCannonWeapon::FireWeapon() no more projectiles available in the projectile pool.\n");
        return false;
    }
    // Added with |= so that flags already on the allocated projectile survive.
    projectile->flags |= wsProjectileFlag_Launched | wsProjectileFlag_TestGround | wsProjectileFlag_TestLandmarks |
                         wsProjectileFlag_TestWater | wsProjectileFlag_WaterSpecial;
    wsLaunchFrame frame;
    wsWeapon_GetLaunchFrame(m_base, false, &frame);
    if (wsWeapon_IsRemoteFired(frame.owner))
        projectile->flags |= wsProjectileFlag_RemoteFired;
    // The last argument is where the flak launcher passes its fuse distance; shells pass -1.
    wsWeapon_Launch(projectile, m_base, frame.position, wsLaunchFrame_Velocity(frame, m_base.spec, 1.0f), -1.0f);
    // Reached only after a launch. Without a spec the timer becomes 0, so even then it must drop
    // below 0 before the next shot.
    m_reloadTimer = m_base.spec != nullptr ? m_base.spec->ReloadTime : 0.0f;
    return true;
}

// The active bytes run parallel to the weapons, one per element; a weapon whose byte is 0 keeps
// its timer unchanged.
void wsBattleCannon_StepRun(const uint32_t* constants, const uint8_t* active, wsBattleCannonWeapon* weapons,
                            uint32_t count)
{
    const float step = wsWeaponJob_Constant(constants, wsWeaponJob_WorldTimeStepConstant);
    for (uint32_t i = 0; i < count; ++i)
        if (active[i] != 0)
            weapons[i].Step(step);
}

void WS_BattleCannonJob(const JobKernelArgs* args)
{
    const uint8_t* area = args->parameterArea;
    wsBattleCannon_StepRun(static_cast<const uint32_t*>(Job_GetPointer(area, wsWeaponJob_ConstantsWord)),
                           static_cast<const uint8_t*>(Job_GetPointer(area, wsWeaponJob_ActiveWord)),
                           static_cast<wsBattleCannonWeapon*>(Job_GetPointer(area, wsWeaponJob_WeaponsWord)),
                           Job_GetWord(area, wsWeaponJob_CountWord));
}
