/*
 * Takes a ship through activation, damage and sinking, keeping its physics record, its turrets and
 * its drawn swarm instance in step. Activation settles it on the water, switches the turrets on
 * and starts the idle animation. Damage goes through the base entity first, is then limited by the
 * hit locations, and may break parts or play a hit animation. Dying picks one of the states that
 * the ship physics steps afterwards. The instance is looked up when needed rather than stored, and
 * it may be missing.
 */
#include "AI/Flight/AI_ShipEntity.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_ModelInstances.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "AI/Mission/AI_PrototypeRecords.h"
#include "AI/Events/EV_DamageEvents.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Maths/MA_Quaternion.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
// Gates the breaking of parts in TakeDamage; other weapons can drain a hit location but do not
// break it there.
bool IsHeavyWeapon(int32_t weaponType)
{
    return weaponType == wsWeaponType_Cannon || weaponType == wsWeaponType_Rocket || weaponType == wsWeaponType_Bomb ||
           weaponType == wsWeaponType_Torpedo || weaponType == wsWeaponType_Jazz;
}

// The torpedo hit animation by the side the impact point lies on.
int32_t HitAnimationFor(const maVector3D& local)
{
    // An impact counts as a side hit unless it lies close to the z axis: x = 2, z = 5 gives 6 > 5
    // and slot 2, while x = 1, z = 5 gives 3 < 5 and slot 5.
    if (3.0f * std::fabs(local.x) > std::fabs(local.z))
        return local.x < 0.0f ? 3 : 2;
    // An impact point of exactly zero also ends up here and gets 5.
    return local.z < 0.0f ? 4 : 5;
}
} // namespace

aiShipEntity::aiShipEntity()
{
}

aiShipEntity::~aiShipEntity()
{
}

gfxSwarmActorShip* aiShipEntity::GetShipActor() const
{
    // Null both when no actor is found and when the one found is of another class.
    return dynamic_cast<gfxSwarmActorShip*>(aiModelInstance_FindActor(*this, gfxSwarmFamily_Ship));
}

gfxSwarmShipInstance* aiShipEntity::GetShipInstance() const
{
    gfxSwarmActorShip* actor = GetShipActor();
    return actor != nullptr ? actor->GetInstance(aiModelInstance_Get(*this)) : nullptr;
}

void aiShipEntity::CreateComponents(aiEntityComponents& table)
{
    aiEntity::CreateComponents(table);
    // The reset wipes the whole record, so it belongs here, before the ship has any motion to
    // lose.
    if (auto* physics = static_cast<aiShipPhysics*>(GetPhysicsData()))
        aiShipPhysics_Reset(*physics, *this);
    wsTurrets_SetEnabled(*this, false);
}

void aiShipEntity::DestroyComponents()
{
    if (aiModelInstance_Has(*this))
        DeallocateModelInstance();
    aiEntity::DestroyComponents();
}

int32_t aiShipEntity::GetWeaponPointCount(int32_t category) const
{
    const gfxSwarmShipInstance* instance = GetShipInstance();
    return instance != nullptr ? instance->GetWeaponPointCount(category) : 0;
}

maMatrix4x4 aiShipEntity::GetWeaponPointTransform(int32_t category, int32_t point) const
{
    const gfxSwarmShipInstance* instance = GetShipInstance();
    if (instance == nullptr)
        return maMatrix4x4_Identity;
    // Posed by the turret records themselves: the instance takes their angles only when the render
    // side copies them in, so the weapons would otherwise fire from a pose of another frame.
    float turrets[gfxSwarmShip_MaxMounts][2] = {};
    // Bounded by the turret count and by the local array; slots without a turret keep pitch and
    // yaw 0.
    for (int32_t i = 0; i < wsTurrets_Count(*this) && i < gfxSwarmShip_MaxMounts; ++i)
        if (const aiTurret* turret = wsTurrets_Get(*this, i))
        {
            turrets[i][0] = turret->pitch;
            turrets[i][1] = turret->yaw;
        }
    return instance->GetWeaponPointTransform(category, point, turrets);
}

void aiShipEntity::TakeDamage(const evEvent_DamageEffect& damage)
{
    // Taken before the base class applies the damage: the hit animation at the end needs a ship
    // that was alive before the hit and still is after it.
    const bool wasDeadOrDying = IsDeadOrDying();
    aiEntity::TakeDamage(damage);
    if (IgnoresDamage(damage))
        return;

    // The hull is no healthier than its hit locations.
    cnCollisionModel* model = GetCollisionModel();
    float locationFraction = 1.0f;
    if (model != nullptr)
    {
        float health = 0.0f;
        float maxHealth = 0.0f;
        for (int32_t i = 0; i < model->GetHitLocationCount(); ++i)
            if (const cnHitLocation* location = model->GetHitLocation(i))
            {
                // Overkill on one part must not eat into the health of the others: -20 and 100 add
                // up to 100, not 80.
                health += std::max(location->GetHealth(), 0.0f);
                maxHealth += location->GetMaxHealth();
            }
        // Without hit locations the fraction stays 1 and the hull keeps its own health; the test
        // also prevents a division by zero.
        if (maxHealth > 0.0f)
            locationFraction = health / maxHealth;
    }
    // With a maximum of 1000, an own fraction of 0.8 and locations at 150 of 300, the hull drops
    // to 1000 * 0.5 = 500. Because the minimum is taken, healthy parts cannot raise it.
    currentHealth = GetMaxHealth() * std::min(GetHealthFraction(), locationFraction);

    gfxSwarmShipInstance* instance = GetShipInstance();
    if (IsHeavyWeapon(damage.m_weaponType) && model != nullptr)
    {
        for (int32_t pair = 0; pair < evDamage_PairCount; ++pair)
        {
            // Pairs without damage are passed over; the negated test drops NaN as well.
            if (!(damage.m_hitLocationDamages[pair] > 0.0f))
                continue;
            cnHitLocation* location = model->GetHitLocation(damage.m_hitLocations[pair]);
            // A part breaks once, and only when its health is used up. One drained earlier by a
            // lighter weapon breaks at the next heavy hit on it.
            if (location == nullptr || location->IsBroken() || location->GetHealth() > 0.0f)
                continue;
            location->SetStateFlag(cnHitLocationState_Broken);
            const cnHitLocationTemplate* hitTemplate = location->GetTemplate();
            // A part without a template gets -1, which the range check below turns away.
            const int32_t turret = hitTemplate != nullptr ? hitTemplate->GetTurretIndex() : -1;
            if (turret >= 0 && turret < wsTurrets_Count(*this))
            {
                // The turret is reset even when there is no instance to show the loss on.
                wsTurrets_Reset(*this, turret);
                if (instance != nullptr)
                    instance->SetTurretDestroyed(turret, true);
            }
        }
    }

    // A dying ship is left out, since a hit animation would replace the one OnBeginDying started.
    if (wasDeadOrDying || IsDeadOrDying() || damage.m_weaponType != wsWeaponType_Torpedo)
        return;
    gfxSwarmActorShip* actor = GetShipActor();
    // A hit animation starts only from 1, and the value then stays at 2 to 5, so the ship shows
    // one until OnActivate or AllocateModelInstance sets it back.
    if (actor != nullptr && actor->UseHitAnimations && instance != nullptr && m_hitAnimation == 1)
    {
        m_hitAnimation = HitAnimationFor(damage.m_localSpaceImpactPoint);
        // Slot 0 is queued in a loop, which brings the ship back to its idle animation.
        PlayShipAnimation(m_hitAnimation, 0, true);
    }
}

void aiShipEntity::PlayShipAnimation(int32_t slot, int32_t nextSlot, bool nextLooping)
{
    gfxSwarmActorShip* actor = GetShipActor();
    gfxSwarmShipInstance* instance = GetShipInstance();
    if (actor == nullptr || instance == nullptr)
        return;
    instance->PlayAnimation(actor->GetAnimation(slot), slot == 0, actor->GetAnimation(nextSlot), nextLooping);
    actor->UpdateInstanceNodes(*instance);
}

void aiShipEntity::AllocateModelInstance()
{
    aiModelInstance_Create(*this, gfxSwarmFamily_Ship);
    m_hitAnimation = 1;
}

void aiShipEntity::DeallocateModelInstance()
{
    if (aiModelInstance_Has(*this))
        aiModelInstance_Destroy(*this, gfxSwarmFamily_Ship);
}

maMatrix4x4 aiShipEntity::GetModelMatrix() const
{
    const gfxSwarmShipInstance* instance = GetShipInstance();
    // The instance's own transform is seeded from the world matrix in OnActivate; the world matrix
    // itself is the fallback.
    return instance != nullptr ? instance->transform : GetWorldMatrix();
}

void aiShipEntity::OnActivate()
{
    if (aiPhysics* physics = static_cast<aiPhysics*>(GetPhysicsData()))
    {
        float height = 0.0f;
        const cnCollisionManager* collision = cnCollisionManager::GetInstance();
        // Done before the base activation, so that it and the instance transform below start from
        // the settled height. Where no water is found, the ship keeps the height it was placed at.
        if (collision != nullptr && collision->GetWaterHeight(physics->m_trajectory.m_position, &height))
            physics->m_trajectory.m_position.y = height;
    }
    wsTurrets_SetEnabled(*this, true);
    aiEntity::OnActivate();
    // The instance starts over on the entity: its collision model, its place, the idle animation.
    m_hitAnimation = 1;
    if (gfxSwarmShipInstance* instance = GetShipInstance())
    {
        // The reset comes first, so that the fields set below survive it.
        instance->Reset();
        instance->collisionModel = GetCollisionModel();
        instance->transform = GetWorldMatrix();
        const gfxSwarmActorShip* actor = GetShipActor();
        instance->PlayAnimation(actor != nullptr ? actor->GetAnimation(0) : nullptr, true, nullptr, false);
    }
}

void aiShipEntity::OnDeactivate()
{
    // Takes down what OnActivate set up, with the base class last, after the turrets and the
    // instance are at rest.
    for (int32_t turret = 0; turret < wsTurrets_Count(*this); ++turret)
        wsTurrets_Reset(*this, turret);
    wsTurrets_SetEnabled(*this, false);
    if (gfxSwarmShipInstance* instance = GetShipInstance())
        instance->Reset();
    aiEntity::OnDeactivate();
}

void aiShipEntity::CloneFromPrototype(aiEntity& prototype)
{
    aiEntity::CloneFromPrototype(prototype);
    // Ship physics and logic start as the prototype's.
    aiEntity_CopyRecordsFromPrototype(*this, prototype, true);
}

void aiShipEntity::OnBeginDying(const evEvent_EntityDying& dying)
{
    // The change of type at the end of this block lets it run once; a repeat would restart the
    // animation and set the sunk depth back to 0. The base call runs either way.
    if (type != aiEntityType_DyingShip)
    {
        // Shaded as damaged; the dying one-shot (slot 1) when the type has one, which ends the
        // instance's drawing when it has played.
        if (gfxSwarmShipInstance* instance = GetShipInstance())
        {
            instance->damageShade = 1.0f;
            const gfxSwarmActorShip* actor = GetShipActor();
            // Hides the event parameter of the same name inside this block only; the base call
            // still receives the event.
            rgAnimation* dying = actor != nullptr ? actor->GetAnimation(1) : nullptr;
            instance->PlayAnimation(dying, false, nullptr, false);
        }
        for (int32_t turret = 0; turret < wsTurrets_Count(*this); ++turret)
            wsTurrets_Reset(*this, turret);
        // The dying physics: a type with a sinking animation of its own coasts to a stop while
        // it plays; the rest sink along their heading, bending down.
        if (auto* physics = static_cast<aiShipPhysics*>(GetPhysicsData()))
        {
            const gfxSwarmActorShip* actor = GetShipActor();
            // The choice also decides how the dying ends: coasting lasts until the instance is
            // finished, sinking until the ship has travelled a distance set by its collision
            // radius.
            if (actor != nullptr && actor->HasSinkingAnimation)
                physics->m_dyingState = aiShipDyingState_Coasting;
            else
            {
                physics->m_dyingState = aiShipDyingState_Sinking;
                physics->m_sunkDepth = 0.0f;
                // The sinking starts straight along the nose; aiShipPhysics_StepDying then bends
                // this direction downwards.
                maQuaternion_GetZAxis(&physics->m_sinkDirection, physics->m_common.m_trajectory.m_orientation);
            }
        }
        ChangeType(aiEntityType_DyingShip);
    }
    aiEntity::OnBeginDying(dying);
}

bool aiShipEntity::IgnoresDamage(const evEvent_DamageEffect& damage) const
{
    if (damage.m_weaponType == wsWeaponType_MachineGun)
    {
        const gfxSwarmActorShip* actor = GetShipActor();
        // Without an actor there is no ship type to ask, and machine gun damage is ignored.
        if (actor == nullptr || !actor->TakesDamageFromMachineGun)
            return true;
    }
    return aiEntity::IgnoresDamage(damage);
}
