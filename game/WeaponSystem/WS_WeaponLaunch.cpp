/*
 * Turns a weapon's shot into a flying projectile. A slot is taken from the pool and stamped with
 * its owner, the caller works out position and velocity from the fire point and the owner's
 * motion, and wsProjectile_Launch writes them into the slot and raises the fired event. Machine
 * guns run this whole path in FireWeapon, while other weapon kinds can combine the launch frame,
 * velocity and launch helpers. Allocation has to come first and can fail, so its result needs a
 * null test before launching.
 */
#include "WeaponSystem/WS_MachineGunWeapon.h"
#include "AI/Network/AI_NetworkController.h"

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Events/EV_EventQueue.h"
#include "Maths/MA_Random.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponLaunch.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// A cold gun always warns the target; a warm one a quarter of the time.
constexpr float kWarmNearMissChance = 0.25f;
// Bit of the first controls byte that marks shots which hit the player half the time.
constexpr uint32_t kHalfChanceControlBit = 0x40;

aiEntity* WeaponLaunchEntityOf(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetEntity(id) : nullptr;
}

// Matrices keep their axes in rows: callers read row 2 as the firing direction and row 3 as the
// position.
maVector3D Row(const maMatrix4x4& m, int row)
{
    return maVector3D(m.m[row][0], m.m[row][1], m.m[row][2]);
}
} // namespace

// Returns null without a weapon system or pool, or when the pool refuses. Otherwise the slot
// carries its owner data but no position, velocity or spec until wsProjectile_Launch fills them.
wsProjectile* wsWeapon_AllocateProjectile(int32_t owner, int32_t weaponType)
{
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    wsProjectilePool* pool = weapons != nullptr ? weapons->GetProjectilePool() : nullptr;
    wsProjectile* projectile = pool != nullptr ? pool->Allocate(owner, weaponType) : nullptr;
    if (projectile == nullptr)
        return nullptr;
    const aiEntity* source = WeaponLaunchEntityOf(owner);
    // Ids are narrowed to 16 bits, and a negative owner becomes the no-entity marker instead of
    // wrapping to a large id.
    projectile->sourceEntity = owner >= 0 ? uint16_t(owner) : wsProjectile_NoEntity;
    projectile->hitsToKill = 0;
    projectile->damageScale = 1.0f;
    projectile->sourceOccupancy = source != nullptr ? source->m_occupancyId : wsProjectile_NoEntity;
    // The creation type stays PlayerAircraft while the aircraft is dying.
    if (source != nullptr && source->type == aiEntityType_PlayerAircraft)
        projectile->flags |= wsProjectileFlag_PlayerFired | wsProjectileFlag_TestGround | wsProjectileFlag_TestWater;
    return projectile;
}

// Overwrites the slot's motion and spec fields but leaves its flags alone, so flags set between
// allocation and launch survive. Neither the projectile nor a missing owner is checked here.
void wsProjectile_Launch(wsProjectile* projectile, const wsLaunchRecord& launch, int32_t firePointIndex)
{
    projectile->position = launch.position;
    // Both positions start at the muzzle, so the shot begins with no path behind it.
    projectile->previousPosition = launch.position;
    projectile->velocity = launch.velocity;
    projectile->distanceTravelled = 0.0f;
    projectile->spec = launch.spec;
    projectile->fuseDistance = launch.fuseDistance;
    projectile->deathReason = wsProjectileDeath_Flying;
    projectile->gravity = launch.spec != nullptr ? launch.spec->Gravity : 0.0f;
    projectile->explosionRadius = launch.spec != nullptr ? launch.spec->ExplosionDamageRadius : 0.0f;
    // Slot, fire point, weapon type, weapon set (the group's role), position.
    evEvent_ProjectileFired fired;
    fired.projectileIndex = projectile->slotIndex;
    fired.launchPointIndex = firePointIndex;
    fired.weaponKind = launch.spec != nullptr ? launch.spec->Type : 0;
    fired.weaponSet = launch.role;
    fired.position[0] = launch.position.x;
    fired.position[1] = launch.position.y;
    fired.position[2] = launch.position.z;
    // Raised last, once the slot is filled in. The event holds its own copy of the launch
    // position, so later changes to the projectile do not alter it.
    RaiseProjectileFired(fired);
}

void wsMachineGunWeapon::FireWeapon()
{
    const int32_t type = m_base.spec != nullptr ? m_base.spec->Type : int32_t(wsWeaponType_Unknown);
    wsProjectile* projectile = wsWeapon_AllocateProjectile(m_base.owner, type);
    if (projectile == nullptr)
    {
        static int32_t s_refusals = 0;
        crLog_WarningRepeated(++s_refusals,
                              "wsMachineGunWeapon::FireWeapon() no more projectiles available in the projectile pool.\n");
        return;
    }
    projectile->flags |= wsProjectileFlag_Launched | wsProjectileFlag_TestLandmarks;
    // A heat of exactly 0 short-circuits the test, so no random number is drawn for a cold gun.
    if (m_heat.value == 0.0f || maRandom_Chance(kWarmNearMissChance))
        projectile->flags |= wsProjectileFlag_NearMissWarning;

    const aiEntity* owner = WeaponLaunchEntityOf(m_base.owner);
    if (wsWeapon_IsRemoteFired(owner))
        projectile->flags |= wsProjectileFlag_RemoteFired;

    const maMatrix4x4 world = owner != nullptr ? owner->GetWorldMatrix() : maMatrix4x4_Identity;
    const maVector3D ownerVelocity = owner != nullptr ? owner->GetVelocity() : maVector3D(0.0f, 0.0f, 0.0f);
    wsLaunchRecord launch;
    maMatrix4x4_TransformPoint(&launch.position, world, Row(m_base.fireTransform, 3));
    maVector3D direction = Row(m_base.fireTransform, 2);
    maVector3D::SafeNormalised(&direction, direction, maVector3D(0.0f, 0.0f, 1.0f));
    maVector3D worldDirection;
    maMatrix4x4_TransformVector(&worldDirection, world, direction);
    // Uses the direction in the owner's space, before the turn into the world, so its z is the
    // share of the barrel pointing along the owner's Z axis. With an owner speed of 100 and a
    // ProjectileSpeed of 800, a forward barrel (z = 1) gives 900, a sideways one (z = 0) 800 and a
    // backward one (z = -1) 700. The shot flies exactly along the barrel, with no sideways drift
    // from the owner.
    const float speed = maVector3D::Length(ownerVelocity) * direction.z +
                        (m_base.spec != nullptr ? m_base.spec->ProjectileSpeed : 0.0f);
    maVector3D::Scale(&launch.velocity, speed, worldDirection);
    launch.spec = m_base.spec;
    launch.fuseDistance = -1.0f;
    launch.role = m_base.role;

    projectile->flags |= wsProjectileFlag_FlybySound;
    const auto* controls = owner != nullptr ? static_cast<const aiControls*>(owner->GetControlsData()) : nullptr;
    if (controls != nullptr && (controls->controlFlags & kHalfChanceControlBit) != 0)
        projectile->flags |= wsProjectileFlag_HalfChanceOnPlayer;
    // Comes before the spread below, because launching resets the position to the muzzle. The
    // fired event therefore reports the muzzle even for a bullet that is moved afterwards.
    wsProjectile_Launch(projectile, launch, m_base.firePointIndex);

    // While an ace kill runs, the bullets of one frame spread along their path.
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    if (aceKill != nullptr && !aceKill->IsIdle())
    {
        const float r = maRandom_Uniform(0.0f, 1.0f);
        // About half the bullets stay at the muzzle and the rest jump ahead by 0.5 to 1 of a time
        // step. With r = 0.8, a step of 0.02 and a speed of 900, the bullet moves 14.4 units.
        // previousPosition stays at the muzzle, so the skipped stretch remains visible as the path
        // since the last position.
        if (r > 0.5f)
        {
            const float step = m_lastTimeStep;
            projectile->position.x += projectile->velocity.x * r * step;
            projectile->position.y += projectile->velocity.y * r * step;
            projectile->position.z += projectile->velocity.z * r * step;
        }
    }
}

// Without an owner the fire point is used untransformed and the owner's velocity is zero, so
// callers still get a usable frame.
void wsWeapon_GetLaunchFrame(const wsWeaponBase& base, bool scaleByModel, wsLaunchFrame* out)
{
    out->owner = WeaponLaunchEntityOf(base.owner);
    out->world = out->owner != nullptr ? out->owner->GetWorldMatrix() : maMatrix4x4_Identity;
    out->ownerVelocity = out->owner != nullptr ? out->owner->GetVelocity() : maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D point = Row(base.fireTransform, 3);
    // Only the offset is scaled, and before the world transform: at scale 2 the point (0, -1, 3)
    // becomes (0, -2, 6). The direction keeps its length.
    if (scaleByModel && out->owner != nullptr)
        maVector3D::Scale(&point, out->owner->GetModelScale(), point);
    maMatrix4x4_TransformPoint(&out->position, out->world, point);
    maVector3D direction = Row(base.fireTransform, 2);
    maVector3D::SafeNormalised(&direction, direction, maVector3D(0.0f, 0.0f, 1.0f));
    maMatrix4x4_TransformVector(&out->direction, out->world, direction);
}

bool wsWeapon_IsRemoteFired(const aiEntity* owner)
{
    // Shots of an aircraft that another machine flies: that machine deals their damage.
    const meGameState* state = meGameState::GetInstance();
    // The null tests come first because the later terms dereference both pointers. Flak guns are
    // excluded by type, so their shots never count as remote here.
    return owner != nullptr && state != nullptr && state->IsNetworkGame() && owner->GetNetworkPhysicsData() != nullptr &&
           owner->type != aiEntityType_FlakGun && aiNetwork_IsRemotelySimulated(owner);
}

void wsWeapon_Launch(wsProjectile* projectile, const wsWeaponBase& base, const maVector3D& position,
                     const maVector3D& velocity, float fuseDistance)
{
    wsLaunchRecord launch;
    launch.position = position;
    launch.velocity = velocity;
    launch.spec = base.spec;
    launch.fuseDistance = fuseDistance;
    launch.role = base.role;
    wsProjectile_Launch(projectile, launch, base.firePointIndex);
}

namespace
{
wsPlanePropertiesLookup s_planePropertiesLookup = nullptr;
} // namespace

void wsWeapon_SetPlanePropertiesLookup(wsPlanePropertiesLookup lookup)
{
    s_planePropertiesLookup = lookup;
}

const gfxSwarmActorPlaneProperties* wsWeapon_PlanePropertiesOf(const aiEntity* entity)
{
    // An installed lookup replaces the default entirely: if it returns null there is no fallback
    // to the plane type. It takes a reference, hence the null test before the call.
    if (s_planePropertiesLookup != nullptr)
        return entity != nullptr ? s_planePropertiesLookup(*entity) : nullptr;
    // A dynamic_cast of a null pointer gives null, so a missing entity and one that is not an
    // aircraft take the same path.
    const auto* aircraft = dynamic_cast<const aiAircraftEntity*>(entity);
    const gfxPlaneType* planeType = aircraft != nullptr ? aircraft->GetPlaneType() : nullptr;
    return planeType != nullptr ? planeType->properties : nullptr;
}

// Adds the owner's velocity as a vector, so sideways and vertical motion carries over, unlike the
// machine gun's speed along the barrel. With direction (0, 0, 1), ProjectileSpeed 50, owner
// velocity (0, -10, 100) and a share of 0.5, the result is (0, -5, 100). A null spec leaves only
// the owner's share.
maVector3D wsLaunchFrame_Velocity(const wsLaunchFrame& frame, const wsWeaponSpec* spec, float ownerShare)
{
    const float speed = spec != nullptr ? spec->ProjectileSpeed : 0.0f;
    return maVector3D(frame.direction.x * speed + frame.ownerVelocity.x * ownerShare,
                      frame.direction.y * speed + frame.ownerVelocity.y * ownerShare,
                      frame.direction.z * speed + frame.ownerVelocity.z * ownerShare);
}
