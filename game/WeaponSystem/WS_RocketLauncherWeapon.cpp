/*
 * Fires one rocket per call: takes a projectile, adds its flags, attaches a trail by slot index,
 * launches it, and only then starts the reload timer.
 */
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_LauncherWeapon.h"
#include "WeaponSystem/WS_ProjectileEffects.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponLaunch.h"
#include "WeaponSystem/WS_WeaponSystem.h"

bool wsRocketLauncherWeapon::FireWeapon()
{
    if (!CanFire())
        return false;
    wsProjectile* projectile = wsWeapon_AllocateProjectile(m_base.owner, wsWeaponType_Rocket);
    if (projectile == nullptr)
    {
        static int32_t s_refusals = 0;
        crLog_WarningRepeated(
            ++s_refusals, "wsRocketLauncherWeapon::FireWeapon() no more projectiles available in the projectile pool.\n");
        // Leaves before the reload timer is set, so a refused shot costs no reload time.
        return false;
    }
    // Or-ed in, so flags already set by the allocation survive.
    projectile->flags |= wsProjectileFlag_Launched | wsProjectileFlag_TestGround | wsProjectileFlag_TestLandmarks |
                         wsProjectileFlag_TestWater;
    wsLaunchFrame frame;
    wsWeapon_GetLaunchFrame(m_base, false, &frame);
    if (wsWeapon_IsRemoteFired(frame.owner))
        projectile->flags |= wsProjectileFlag_RemoteFired;
    // The trail rides with the rocket until it ends; a trail that cannot start is skipped.
    if (slEffectInstance* trail = wsEffect_Start("plane_rockettrails", frame.position, nullptr))
    {
        if (const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
            if (wsProjectileEffectList* effects = weapons->GetProjectileEffectList())
                effects->Add(trail, projectile->slotIndex);
        // Runs even when there is no weapon system or effect list to add the trail to.
        wsEffect_Release(trail);
    }
    wsWeapon_Launch(projectile, m_base, frame.position, wsLaunchFrame_Velocity(frame, m_base.spec, 1.0f), -1.0f);
    // Without a spec the timer is 0, so no reload time is added.
    m_reloadTimer = m_base.spec != nullptr ? m_base.spec->ReloadTime : 0.0f;
    return true;
}
