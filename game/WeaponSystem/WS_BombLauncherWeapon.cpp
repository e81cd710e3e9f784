/*
 * Releases bombs, torpedoes and flares from a carrier aircraft. FireWeapon takes a projectile from
 * the pool, picks velocity and flags by weapon type, launches it and then sets its attitude from
 * the carrier and the fire point. Helpers decide whether the release counts as a dive and turn
 * failed torpedo launch conditions into flags. The reload timer restarts only once the launch is
 * done, so a refused call can be repeated.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/World/AI_Entity.h"
#include "AI/Combat/AI_TorpedoConditions.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Maths/MA_Quaternion.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_LauncherWeapon.h"
#include "WeaponSystem/WS_ProjectileEffects.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponLaunch.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// The flare velocity keeps this share of the carrier's.
constexpr float kFlareOwnerShare = 0.25f;
constexpr float kRadiansToDegrees = 57.29578f;

// Tilted past the plane type's dive angle with the nose down.
bool IsDiveRelease(const aiEntity& owner)
{
    const gfxSwarmActorPlaneProperties* properties = wsWeapon_PlanePropertiesOf(&owner);
    const float limit = properties != nullptr ? properties->DiveBombingAngleMin : 0.0f;
    const maQuaternion orientation = owner.GetOrientation();
    maVector3D up;
    maVector3D forward;
    maQuaternion_GetYAxis(&up, orientation);
    maQuaternion_GetZAxis(&forward, orientation);
    // The clamp guards against rounding just past 1, for which acos gives NaN and the comparison
    // would fail.
    const float tilt = std::acos(std::clamp(up.y, -1.0f, 1.0f)) * kRadiansToDegrees;
    return tilt > limit && forward.y < 0.0f;
}

// Each of the low four bits maps to its own flag, beside a general one set for any failure: 5
// gives TorpedoFailed, TorpedoFail1 and TorpedoFail4. A result of 0 adds no flag.
uint32_t TorpedoFlags(int32_t owner)
{
    const uint8_t failures = aiTorpedoConditions_CheckSuccessfulLaunch(owner);
    if (failures == 0)
        return 0;
    uint32_t flags = wsProjectileFlag_TorpedoFailed;
    if (failures & 0x1)
        flags |= wsProjectileFlag_TorpedoFail1;
    if (failures & 0x2)
        flags |= wsProjectileFlag_TorpedoFail2;
    if (failures & 0x4)
        flags |= wsProjectileFlag_TorpedoFail4;
    if (failures & 0x8)
        flags |= wsProjectileFlag_TorpedoFail8;
    return flags;
}
} // namespace

const char* wsBombLauncher_FlareEffectName(const wsWeaponSpec* spec)
{
    return spec != nullptr && std::strcmp(spec->name, "FlareGunRed") == 0 ? "red_flare" : "green_flare";
}

bool wsBombLauncherWeapon::FireWeapon()
{
    if (!CanFire())
        return false;
    // Without a spec the type is unknown, and the release takes the plain bomb path below.
    const int32_t type = m_base.spec != nullptr ? m_base.spec->Type : int32_t(wsWeaponType_Unknown);
    wsProjectile* projectile = wsWeapon_AllocateProjectile(m_base.owner, type);
    if (projectile == nullptr)
    {
        static int32_t s_refusals = 0;
        crLog_WarningRepeated(
            ++s_refusals, "wsBombLauncherWeapon::FireWeapon() no more projectiles available in the projectile pool.\n");
        return false;
    }
    projectile->flags |= wsProjectileFlag_Launched | wsProjectileFlag_TestGround | wsProjectileFlag_TestLandmarks |
                         wsProjectileFlag_TestWater;
    // The release point is scaled with the carrier's model.
    wsLaunchFrame frame;
    wsWeapon_GetLaunchFrame(m_base, true, &frame);
    const aiEntity* owner = frame.owner;
    if (wsWeapon_IsRemoteFired(owner))
        projectile->flags |= wsProjectileFlag_RemoteFired;

    // Flares take a quarter of the carrier's velocity and bombs all of it, both through the spec;
    // torpedoes bypass the spec's launch velocity.
    maVector3D velocity;
    if (type == wsWeaponType_Flare)
        velocity = wsLaunchFrame_Velocity(frame, m_base.spec, kFlareOwnerShare);
    else if (type == wsWeaponType_Torpedo)
        velocity = frame.ownerVelocity; // a torpedo falls with the aircraft's velocity
    else
        velocity = wsLaunchFrame_Velocity(frame, m_base.spec, 1.0f);

    if (type == wsWeaponType_Torpedo)
        projectile->flags |= wsProjectileFlag_WaterSpecial | TorpedoFlags(m_base.owner);
    // The flare's effect is listed under the projectile's slot, which ties the two together. The
    // local hold is released afterwards whether or not a list was there to take it.
    if (type == wsWeaponType_Flare)
        if (slEffectInstance* flare = wsEffect_Start(wsBombLauncher_FlareEffectName(m_base.spec), frame.position, nullptr))
        {
            if (const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
                if (wsProjectileEffectList* effects = weapons->GetProjectileEffectList())
                    effects->Add(flare, projectile->slotIndex);
            wsEffect_Release(flare);
        }
    if (owner != nullptr && IsDiveRelease(*owner))
        projectile->flags |= wsProjectileFlag_DiveRelease;

    wsWeapon_Launch(projectile, m_base, frame.position, velocity, -1.0f);

    // A dropped weapon keeps the carrier's attitude (a torpedo runs along it).
    const maQuaternion ownerOrientation = owner != nullptr ? owner->GetOrientation() : maQuaternion_Identity;
    maQuaternion pointRotation;
    maQuaternion_FromMatrix(&pointRotation, m_base.fireTransform);
    // Written after wsWeapon_Launch so that this attitude is the one that stays. The carrier's
    // rotation is combined with the fire point's; with no owner the fire point's rotation is used
    // alone.
    maQuaternion_Multiply(&projectile->orientation, ownerOrientation, pointRotation);

    // Called for every type released here, flares and torpedoes included.
    gfxCamera_SetFollowBombProjectile(projectile->slotIndex);
    m_reloadTimer = m_base.spec != nullptr ? m_base.spec->ReloadTime : 0.0f;
    return true;
}
