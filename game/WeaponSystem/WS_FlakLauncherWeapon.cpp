/*
 * Fires flak shells that burst at a distance chosen by the caller for each shot. FireWeapon takes
 * a projectile from the pool, turns the weapon's damage options into spare flags, launches it with
 * the fuse distance and restarts the reload timer. The job entry steps the timers of active
 * weapons, and a weapon can fire again once its timer allows it. Options and fire transform are
 * read at the moment of firing, so later changes affect only later shells.
 */
#include "WeaponSystem/WS_FlakLauncherWeapon.h"

#include "Job/JOB_Types.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponKernels.h"
#include "WeaponSystem/WS_WeaponLaunch.h"
#include "WeaponSystem/WS_WeaponSystem.h"

// All three options start at 1, so a shell spares nobody until SetOptions says otherwise.
wsFlakLauncherWeapon::wsFlakLauncherWeapon()
    : m_base{maMatrix4x4_Identity, -1, nullptr, -1, 3}, m_reloadTimer(0.0f), m_options{1, 1, 1}
{
}

wsFlakLauncherWeapon::wsFlakLauncherWeapon(const wsWeaponSpec* spec, int32_t owner, int32_t role)
    : m_base{maMatrix4x4_Identity, -1, spec, owner, role}, m_reloadTimer(0.0f), m_options{1, 1, 1}
{
}

void wsFlakLauncherWeapon::SetFireTransform(const maMatrix4x4& transform, int32_t firePointIndex)
{
    m_base.fireTransform = transform;
    m_base.firePointIndex = firePointIndex;
}

// Zero means spare, any other value means damage. Team AI narrows the AI option: with damageAI 1
// and damageTeamAI 0, only AI aircraft of the shooter's own team are spared, while damageAI 0
// spares them all.
void wsFlakLauncherWeapon::SetOptions(uint8_t damagePlayer, uint8_t damageAI, uint8_t damageTeamAI)
{
    m_options[wsFlakOption_DamagePlayer] = damagePlayer;
    m_options[wsFlakOption_DamageAI] = damageAI;
    m_options[wsFlakOption_DamageTeamAI] = damageTeamAI;
}

void wsFlakLauncherWeapon::Step(float timeStep)
{
    wsWeapon_CountDownReload(&m_reloadTimer, timeStep);
}

bool wsFlakLauncherWeapon::FireWeapon(float fuseDistance)
{
    if (!CanFire())
        return false;
    wsProjectile* projectile = wsWeapon_AllocateProjectile(m_base.owner, wsWeaponType_Flak);
    // An empty pool leaves the timer alone, so the next call can try again without waiting for a
    // reload.
    if (projectile == nullptr)
    {
        static int32_t s_refusals = 0;
        crLog_WarningRepeated(
            ++s_refusals, "wsFlakLauncherWeapon::FireWeapon() no more projectiles available in the projectile pool.\n");
        return false;
    }
    // Flak bursts at its fuse: no ground, water or landmark tests.
    projectile->flags |= wsProjectileFlag_Launched | wsProjectileFlag_Fused;
    // The options are inverted here: a cleared option sets a flag, and
    // SphereDamageTestVisitor::Visit skips the matching aircraft when it sees that flag.
    if (m_options[wsFlakOption_DamagePlayer] == 0)
        projectile->flags |= wsProjectileFlag_SparePlayerAircraft;
    if (m_options[wsFlakOption_DamageAI] == 0)
        projectile->flags |= wsProjectileFlag_SpareAIAircraft;
    if (m_options[wsFlakOption_DamageTeamAI] == 0)
        projectile->flags |= wsProjectileFlag_SpareTeamAIAircraft;
    wsLaunchFrame frame;
    wsWeapon_GetLaunchFrame(m_base, false, &frame);
    if (wsWeapon_IsRemoteFired(frame.owner))
        projectile->flags |= wsProjectileFlag_RemoteFired;
    wsWeapon_Launch(projectile, m_base, frame.position, wsLaunchFrame_Velocity(frame, m_base.spec, 1.0f), fuseDistance);
    // Set only after a successful launch; a missing spec gives 0.
    m_reloadTimer = m_base.spec != nullptr ? m_base.spec->ReloadTime : 0.0f;
    return true;
}

// Reads the time step once and applies it to each weapon whose active byte is not 0. Both arrays
// must hold at least count elements.
void wsFlakLauncher_StepRun(const uint32_t* constants, const uint8_t* active, wsFlakLauncherWeapon* weapons,
                            uint32_t count)
{
    const float step = wsWeaponJob_Constant(constants, wsWeaponJob_WorldTimeStepConstant);
    for (uint32_t i = 0; i < count; ++i)
        if (active[i] != 0)
            weapons[i].Step(step);
}

// Takes the pointers and the count from fixed words of the parameter area, then runs the same loop
// that can be called directly.
void WS_FlakGunJob(const JobKernelArgs* args)
{
    const uint8_t* area = args->parameterArea;
    wsFlakLauncher_StepRun(static_cast<const uint32_t*>(Job_GetPointer(area, wsWeaponJob_ConstantsWord)),
                           static_cast<const uint8_t*>(Job_GetPointer(area, wsWeaponJob_ActiveWord)),
                           static_cast<wsFlakLauncherWeapon*>(Job_GetPointer(area, wsWeaponJob_WeaponsWord)),
                           Job_GetWord(area, wsWeaponJob_CountWord));
}
