/*
 * Decides when turrets and flak launchers fire, and where each shot goes. Each step, a group looks
 * up its entity and turret by id, checks that the entity is live and the turret is enabled, and
 * runs its own burst timing. It then predicts the target's position, turns the shot into the
 * entity's space and hands the transform to its weapon. RefreshActive comes before Update, since
 * the machine gun group caches its turret there. Launchers differ: they fire when StartFiring is
 * called and have no timed update.
 */
#include "WeaponSystem/WS_TurretGroups.h"

#include <algorithm>
#include <cmath>

#include "AI/Combat/AI_AimGeometry.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/World/AI_SoundEffectHandler.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/Events/EV_EventQueue.h"
#include "Maths/MA_Quaternion.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/System/SL_ParticleSystem.h"
#include "SL_EffectInstance.h"
#include "SL_EffectReference.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_ProjectileEffects.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
constexpr float kTurretRadiansToDegrees = 57.29578f;
constexpr float kTurretTwoPi = 6.28318531f;
constexpr uint32_t kLimitedFlightConstant = 29;
constexpr uint8_t kFlakShotFlags = 6;
constexpr uint8_t kFlakLauncherShotFlags = 4;
constexpr const char* kFlakMarkerEffect = "ES_FlakMarkerBurn";

// Both turret flash handlers are the vehicles' muzzle-flash handler.
aiVehicle_MuzzleFlashHandler s_machineGunFlashHandler;
aiVehicle_MuzzleFlashHandler s_flakFlashHandler;
// Passed to the one-shot flashes of the battle cannon, which do not use the two muzzle-flash
// handlers.
aiSoundEffectHandler s_soundHandler;

// A negative id is answered with null before the manager is asked. The groups keep ids and look
// the entity up each time, so they hold no entity pointer between steps.
aiEntity* TurretGroupEntityOf(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr && id >= 0 ? manager->GetEntity(id) : nullptr;
}

// Accepts null, so callers can pass a lookup result straight in.
bool IsLive(const aiEntity* entity)
{
    return entity != nullptr && entity->IsActive() && !entity->IsDeadOrDying();
}

bool IsVehicleOrShip(const aiEntity& entity)
{
    return entity.currentType == aiEntityType_ComplexVehicle || entity.currentType == aiEntityType_Ship;
}

bool IsAircraft(const aiEntity& entity)
{
    return entity.currentType == aiEntityType_ComplexAIAircraft || entity.currentType == aiEntityType_PlayerAircraft;
}

bool LimitedFlight()
{
    // The order matters: the table is asked for only once the constants are initialised, and
    // indexed only when it exists. Otherwise the flag counts as off.
    return dfConstants_IsInitialised() && dfConstants_GetSmallTable() != nullptr &&
           dfConstants_GetSmallTable()[kLimitedFlightConstant] != 0;
}

maVector3D TargetPosition(const aiTurret& turret)
{
    return maVector3D(turret.target.position[0], turret.target.position[1], turret.target.position[2]);
}

// The target's forward axis, taken from its orientation quaternion. Multiplied by the target's
// speed it serves as the velocity in every prediction here, so a target is assumed to move where
// it points.
maVector3D TargetForward(const aiTurret& turret)
{
    const float* o = turret.target.orientation;
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, maQuaternion(o[0], o[1], o[2], o[3]));
    return forward;
}

maVector3D Scaled(const maVector3D& v, float s)
{
    return maVector3D(v.x * s, v.y * s, v.z * s);
}

maVector3D Plus(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x + b.x, a.y + b.y, a.z + b.z);
}

maVector3D Minus(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The entity's turret at the index when it is enabled and wants to fire, on a live entity.
aiTurret* FiringTurret(const aiEntity* entity, int32_t index)
{
    // A live entity is required before its turrets are read, so a non-null result also tells the
    // caller that the entity is not null.
    if (!IsLive(entity))
        return nullptr;
    aiTurret* turret = wsTurrets_Get(*entity, index);
    if (turret == nullptr || (turret->flags & aiTurretFlag_Enabled) == 0 ||
        (turret->flags & aiTurretFlag_WantsToFire) == 0)
        return nullptr;
    return turret;
}

bool TurretEnabled(const aiEntity* entity, int32_t index)
{
    if (!IsLive(entity))
        return false;
    const aiTurret* turret = wsTurrets_Get(*entity, index);
    return turret != nullptr && (turret->flags & aiTurretFlag_Enabled) != 0;
}

// The fire point of a weapon point; -1 without properties or such a point.
int32_t FirePointOf(const wsWeaponGroupProperties* properties, int32_t point)
{
    // The range check guards GetWeaponPoint, and callers use -1 as the sign that there is no fire
    // point.
    if (properties == nullptr || point < 0 || point >= properties->GetWeaponPointCount())
        return -1;
    return int32_t(properties->GetWeaponPoint(point).FirePointIndex);
}

// Gives an empty string and not null when there is no name, so callers can test the first
// character directly.
const char* FlashNameOf(const aiTurret* turret)
{
    const aiTurretProperties* properties = turret != nullptr ? aiTurretProperties_Get(turret->propertiesIndex) : nullptr;
    return properties != nullptr ? properties->MuzzleFlashEffectName.c_str() : "";
}

// "-traceTurretFlashes": every barrel flash a turret starts is logged with where it plays.
void TraceFlash(int32_t entity, int32_t turret, int32_t barrel, const char* name, const maMatrix4x4& world)
{
    // The option is read once, on the first call, and kept for the rest of the run.
    static const bool trace = enEnvironment_HasOption("traceTurretFlashes");
    if (trace)
        crLog_Info("wsTurretFlash - entity %d turret %d barrel %d starts \"%s\" at %.2f %.2f %.2f\n", int(entity),
                   int(turret), int(barrel), name, double(world.m[3][0]), double(world.m[3][1]),
                   double(world.m[3][2]));
}

// The world transform of a vehicle's or ship's Turret-category fire point.
maMatrix4x4 FirePointWorld(const aiEntity& entity, int32_t firePoint)
{
    const maMatrix4x4 local = entity.GetWeaponPointTransform(aiWeaponPointCategory_Turret, firePoint);
    maMatrix4x4 world;
    maMatrix4x4_Multiply(&world, entity.GetWorldMatrix(), local);
    return world;
}

// The orientation at a position looking along a direction.
maMatrix4x4 LookAlong(const maVector3D& position, const maVector3D& direction)
{
    maMatrix4x4 m;
    maVector3D forward;
    // A direction of zero length falls back to +Z, so a shot aimed at its own origin still gets a
    // usable orientation.
    maVector3D::SafeNormalised(&forward, direction, maVector3D(0.0f, 0.0f, 1.0f));
    maMatrix4x4_MakeOrientation(&m, position, forward, maVector3D(0.0f, 1.0f, 0.0f));
    return m;
}
} // namespace

float aiTurretGroup_DrawMissOffset(float accuracy, utlRandom* random)
{
    if (utlRandom_Float(random) < accuracy)
        return 0.0f;
    const float offset = utlRandom_FloatRange(random, 1.0f, 1.5f);
    return utlRandom_Float(random) < 0.5f ? -offset : offset;
}

// The largest angle a shot may turn away from the barrel. It is 5 degrees at timer 0 and shrinks
// in a straight line to 0 as the timer reaches aiTurret_StartEngagementTime.
float aiTurretGroup_ConeDegrees(float engagementTimer, float offAimDegrees)
{
    float q = 1.0f - engagementTimer / aiTurret_StartEngagementTime;
    // Beyond 5 degrees off aim the factor works out as 5 divided by the angle, so the cone narrows
    // the further the barrel is from the target. At timer 0 and 20 degrees off, q is 0.25 and the
    // cone is 1.25 degrees.
    if (offAimDegrees > 5.0f)
        q *= 1.0f - (offAimDegrees - 5.0f) / offAimDegrees;
    return 5.0f * q;
}

slEffectEventHandler* aiTurretMachineGunGroup_MuzzleFlashHandler()
{
    return &s_machineGunFlashHandler;
}

slEffectEventHandler* aiTurretFlakGroup_MuzzleFlashHandler()
{
    return &s_flakFlashHandler;
}

// ---------------------------------------------------------------------------
// Barrel flashes

slEffectInstance* aiTurretBarrelFlashes::Get(int32_t barrel) const
{
    // The generation check makes instances from an earlier life of the effect system unreachable,
    // so Move and Stop quietly do nothing to them.
    if (barrel < 0 || size_t(barrel) >= m_flashes.size() || m_generation != slEffectSystem::GetGeneration())
        return nullptr;
    return m_flashes[size_t(barrel)];
}

// Starts or restarts the barrel's flash and places it. Returns false for a negative barrel or when
// no instance could be made, and the caller then skips its trace.
bool aiTurretBarrelFlashes::Start(int32_t barrel, slEffectID effect, const maMatrix4x4& world)
{
    if (barrel < 0)
        return false;
    if (m_generation != slEffectSystem::GetGeneration())
    {
        // The instances held lost their binding: nothing of them is touched.
        m_flashes.clear();
        m_generation = slEffectSystem::GetGeneration();
    }
    // Slots are added on demand, so a first flash on barrel 2 makes three slots, with 0 and 1
    // null.
    if (size_t(barrel) >= m_flashes.size())
        m_flashes.resize(size_t(barrel) + 1, nullptr);
    // The reference is taken after the resize, which may move the slots.
    slEffectInstance*& flash = m_flashes[size_t(barrel)];
    // An instance kept from an earlier burst is restarted, so a barrel creates its effect once per
    // effect system generation. The effect argument is not looked at in that case.
    if (flash != nullptr)
        flash->Restart();
    else
    {
        gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
        // The creation's use is the barrel's hold.
        if (manager == nullptr || effect == nullptr ||
            manager->CreateEffect(&flash, effect, aiTurretMachineGunGroup_MuzzleFlashHandler()) == nullptr)
        {
            // The slot is left null so that the next Start tries the creation again.
            flash = nullptr;
            return false;
        }
    }
    flash->SetTransform(world);
    return true;
}

void aiTurretBarrelFlashes::Move(int32_t barrel, const maMatrix4x4& world)
{
    if (slEffectInstance* flash = Get(barrel))
        flash->SetTransform(world);
}

void aiTurretBarrelFlashes::Stop(int32_t barrel)
{
    // Only emission ends. The instance stays in its slot, which is what lets Start restart it for
    // the next burst.
    if (slEffectInstance* flash = Get(barrel))
        flash->StopEmitting();
}

void aiTurretBarrelFlashes::StopAll()
{
    for (int32_t barrel = 0; barrel < int32_t(m_flashes.size()); ++barrel)
        Stop(barrel);
}

void aiTurretBarrelFlashes::Release()
{
    // Instances of an older generation are just forgotten, for the same reason as in Start. Live
    // ones stop emitting before their hold is given up.
    const bool live = m_generation == slEffectSystem::GetGeneration();
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    for (slEffectInstance*& flash : m_flashes)
        if (flash != nullptr && live)
        {
            flash->StopEmitting();
            // With the manager already gone, the barrel's hold is dropped through slEffectPointer
            // instead, so shutdown order does not leak the instance.
            if (manager != nullptr)
                manager->ReleaseEffect(&flash);
            else
                slEffectPointer{flash}.Release();
        }
    m_flashes.clear();
}

// ---------------------------------------------------------------------------
// Machine guns

aiTurretMachineGunGroup::aiTurretMachineGunGroup(const wsWeaponGroupProperties* properties, int32_t entity,
                                                 int32_t turretIndex)
    : aiWeaponGroup(properties, entity, 2), m_turretIndex(turretIndex)
{
    // Without properties the group has no weapons, and its loops over the weapon count do nothing.
    if (properties != nullptr)
        m_weapons.Create(*properties, false, entity, 2);
}

aiTurretMachineGunGroup::~aiTurretMachineGunGroup() = default;

void aiTurretMachineGunGroup::Initialise()
{
    // Must follow construction, where the weapons are created, and come before the group fires.
    m_weapons.Resolve();
}

// Sets the weapons going and raises one event for the whole burst, not one per shot. The turret
// index in the event tells listeners which of the entity's turrets fires.
void aiTurretMachineGunGroup::StartFiring()
{
    m_weapons.StartFiring();
    m_flags |= aiTurretMachineGunGroup_Firing;
    evEvent_FiringStarted started;
    started.entityId = m_entity;
    started.weaponKind = m_properties != nullptr ? int32_t(m_properties->GetFirstWeaponType()) : 0;
    started.flags = aiFiringEvent_Turret;
    started.weaponIndex = m_turretIndex;
    started.value = 0;
    RaiseFiringStarted(started);
}

// The counterpart of StartFiring. Callers test IsFiring first, so a burst raises a single stop
// event.
void aiTurretMachineGunGroup::StopFiring()
{
    m_weapons.StopFiring();
    m_flags &= ~aiTurretMachineGunGroup_Firing;
    evEvent_FiringStopped stopped;
    stopped.entityId = m_entity;
    stopped.weaponKind = m_properties != nullptr ? int32_t(m_properties->GetFirstWeaponType()) : 0;
    stopped.flags = aiFiringEvent_Turret;
    stopped.weaponIndex = m_turretIndex;
    RaiseFiringStopped(stopped);
}

// Checks the cached turret and returns whether the group should be stepped. It has to run before
// Update, because UpdateBursts and Aim read m_turret without looking it up again.
bool aiTurretMachineGunGroup::RefreshActive()
{
    const aiEntity* entity = TurretGroupEntityOf(m_entity);
    // A dead or missing entity drops the cached pointer, so nothing reads the turret after its
    // entity is gone.
    if (!IsLive(entity))
        m_turret = nullptr;
    else if (m_turret == nullptr || m_turret->entityId != m_entity || m_turret->turretIndex != m_turretIndex)
    {
        aiTurret* found = wsTurrets_Get(*entity, m_turretIndex);
        m_turret = nullptr;
        if (found != nullptr && found->entityId == m_entity && found->turretIndex == m_turretIndex)
            m_turret = found;
        else
            crLog_Error("Tried to cache a new turret for aiTurretMachineGunGroup, but failed. %d %d %d %d\n",
                        found != nullptr ? found->turretIndex : -1, m_turretIndex,
                        found != nullptr ? found->entityId : -1, m_entity);
    }
    // A turret that is switched off mid-burst is stopped here, since Update will no longer be
    // called for it. The burst timer is left as it was.
    const bool active = m_turret != nullptr && (m_turret->flags & aiTurretFlag_Enabled) != 0;
    if (!active)
    {
        if (IsFiring())
            StopFiring();
        StopFlashes(entity);
    }
    m_weapons.SetActive(active);
    return active;
}

// One timer serves both the burst and the pause after it. With BurstTime 0.5, DelayTime 0.25 and
// steps of 0.25, the first call starts firing and leaves 0.25, the second leaves 0, the third
// stops and uses up the pause, and the fourth may start again.
void aiTurretMachineGunGroup::UpdateBursts(float dt, bool entityActive, bool limitedFlight)
{
    const aiTurretProperties* properties = m_turret != nullptr ? aiTurretProperties_Get(m_turret->propertiesIndex)
                                                               : nullptr;
    const bool wants = m_turret != nullptr && (m_turret->flags & aiTurretFlag_WantsToFire) != 0;
    if (IsFiring())
    {
        // A burst ends when its time is up or the turret no longer wants to fire. In limited
        // flight the wish is ignored and the burst runs its full time. Either ending is followed
        // by the whole DelayTime.
        if (!(m_burstTimer != 0.0f && (wants || limitedFlight)))
        {
            StopFiring();
            m_burstTimer = properties != nullptr ? properties->DelayTime : 0.0f;
            StopFlashes(TurretGroupEntityOf(m_entity));
        }
    }
    else if (m_burstTimer == 0.0f && wants && entityActive && properties != nullptr)
    {
        StartFiring();
        m_burstTimer = properties->BurstTime;
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        const int32_t player = manager != nullptr ? manager->GetPlayerEntityId() : -1;
        // A turret has a separate accuracy against the player. The player id of -1 is ruled out
        // first, because a turret without a target also carries -1.
        const bool atPlayer = player != -1 && m_turret->target.entityId == player;
        // Drawn once per burst, so all barrels and all steps of the burst miss by the same amount
        // until the next one starts.
        m_missOffset = aiTurretGroup_DrawMissOffset(atPlayer ? m_turret->accuracyPlayer : m_turret->accuracy,
                                                    utlRandom_GetCurrent());
        if (const aiEntity* entity = TurretGroupEntityOf(m_entity))
            StartFlashes(*entity);
    }
    // Clamping at 0 is what allows the exact comparisons with 0.0f above.
    m_burstTimer = std::max(0.0f, m_burstTimer - dt);
}

void aiTurretMachineGunGroup::Update(float timeStep, float)
{
    const aiEntity* entity = TurretGroupEntityOf(m_entity);
    const bool active = IsLive(entity);
    // Burst timing comes first because it can start or end the firing that decides whether to aim
    // in this step.
    UpdateBursts(timeStep, active, LimitedFlight());
    if (!IsFiring())
        return;
    if (active)
        Aim();
    else
    {
        // The entity died during the burst. The timer is cleared so that neither burst nor pause
        // time is carried over.
        StopFiring();
        m_burstTimer = 0.0f;
        StopFlashes(entity);
    }
}

// Plays on vehicles and ships only, one flash per weapon. A turret without an effect name has
// none.
void aiTurretMachineGunGroup::StartFlashes(const aiEntity& entity)
{
    if (!IsVehicleOrShip(entity))
        return;
    const char* name = FlashNameOf(m_turret);
    if (name[0] == '\0')
        return;
    // Fetched once, as all barrels share the effect.
    const slEffectID effect = gfxParticleEffectManager_GetEffect(name, true);
    for (int32_t n = 0; n < m_weapons.GetCount(); ++n)
    {
        const maMatrix4x4 world = FirePointWorld(entity, FirePointOf(m_properties, n));
        if (m_flashes.Start(n, effect, world))
            TraceFlash(m_entity, m_turretIndex, n, name, world);
    }
}

// With a null entity the type cannot be asked, so the flashes are stopped anyway, which does no
// harm to a group that started none.
void aiTurretMachineGunGroup::StopFlashes(const aiEntity* entity)
{
    if (entity == nullptr || IsVehicleOrShip(*entity))
        m_flashes.StopAll();
}

// Gives the barrel's transform in the entity's space. Returns false for entity types without
// turrets and then leaves the output unwritten, so the caller must skip that weapon.
bool aiTurretMachineGunGroup::FireTransformOf(const aiEntity& entity, int32_t weapon, maMatrix4x4* barrel) const
{
    if (!IsAircraft(entity) && !IsVehicleOrShip(entity))
    {
        crLog_Error("Entity Type %d doesnt have turret support", int(entity.currentType));
        return false;
    }
    const aiTurretProperties* properties = m_turret != nullptr ? aiTurretProperties_Get(m_turret->propertiesIndex)
                                                               : nullptr;
    // The turret's own properties are preferred, with the group's first weapon point as the
    // fallback. Barrels are consecutive: a first point of 4 and weapon 2 read fire point 6.
    const int32_t first = properties != nullptr ? properties->FirePointIndex : FirePointOf(m_properties, 0);
    *barrel = entity.GetWeaponPointTransform(aiWeaponPointCategory_Turret, first + weapon);
    return true;
}

// Runs in each step of a burst and gives each barrel a fresh fire transform: predict the target,
// turn the direction into the entity's space, then limit it to a cone around the barrel.
void aiTurretMachineGunGroup::Aim()
{
    const aiEntity* entity = TurretGroupEntityOf(m_entity);
    if (entity == nullptr)
        return;
    const maMatrix4x4 world = entity->GetWorldMatrix();
    const bool limited = entity->currentType == aiEntityType_PlayerAircraft && LimitedFlight();
    for (int32_t n = 0; n < m_weapons.GetCount(); ++n)
    {
        maMatrix4x4 barrel;
        if (!FireTransformOf(*entity, n, &barrel))
            continue;
        const int32_t firePoint = FirePointOf(m_properties, n);
        const maVector3D barrelPosition(barrel.m[3][0], barrel.m[3][1], barrel.m[3][2]);
        maVector3D muzzle;
        if (IsAircraft(*entity))
            muzzle = Plus(entity->GetPosition(), barrelPosition);
        else
            maMatrix4x4_TransformPoint(&muzzle, world, barrelPosition);
        // Without a target, or for the player's aircraft in limited flight, the shot leaves along
        // the barrel with no lead. The flash of a vehicle or ship is stopped in that case.
        if (m_turret == nullptr || m_turret->target.entityId == -1 || limited)
        {
            m_weapons.SetFireTransform(n, barrel, firePoint);
            if (IsVehicleOrShip(*entity))
                m_flashes.Stop(n);
            continue;
        }
        const maVector3D targetVelocity = Scaled(TargetForward(*m_turret), m_turret->target.speed);
        maVector3D aim = TargetPosition(*m_turret);
        const wsWeaponPoint* point =
            m_properties != nullptr && m_properties->GetWeaponPointCount() > 0 ? &m_properties->GetWeaponPoint(0) : nullptr;
        // The group's weapon points share one spec, so the first one's projectile speed holds for
        // all barrels. Without a spec the speed is 0.
        const float speed = point != nullptr && point->WeaponSpec != nullptr ? point->WeaponSpec->ProjectileSpeed : 0.0f;
        // The miss offset shifts both the lead time and the height. An intercept time of 2 with an
        // offset of 1.2 aims 3.2 ahead and 1.2 higher. With a time of 1 and an offset of -1.2 the
        // sum is negative, and the shot goes at the target's present position.
        const float t = aiAim_InterceptTime(muzzle, entity->GetVelocity(), aim, targetVelocity, speed) + m_missOffset;
        if (t > 0.0f)
        {
            aim = Plus(aim, Scaled(targetVelocity, t));
            aim.y += m_missOffset;
        }
        maVector3D local;
        // Transformed as a vector, without the entity's position, because only the direction is
        // needed. The barrel's forward axis is in the same space, so the two can be compared.
        maMatrix4x4_InverseTransformVector(&local, world, Minus(aim, muzzle));
        maVector3D direction;
        maVector3D::SafeNormalised(&direction, local, maVector3D(0.0f, 0.0f, 1.0f));
        maVector3D forward;
        maVector3D::SafeNormalised(&forward, maVector3D(barrel.m[2][0], barrel.m[2][1], barrel.m[2][2]),
                                   maVector3D(0.0f, 0.0f, 1.0f));
        float k = maAngleBetweenDirections(direction, forward) * kTurretRadiansToDegrees;
        // Brings the angle into the range up to 180, so 350 degrees becomes -10. A negative value
        // stays under the 5-degree threshold of aiTurretGroup_ConeDegrees and leaves the cone at
        // full width.
        if (k > 180.0f)
            k -= 360.0f;
        const float cone = aiTurretGroup_ConeDegrees(m_turret->engagementTimer, k);
        const maVector3D shot = aiWeaponGroup_ClampToCone(direction, forward, cone, true);
        // The shot starts at the barrel and points along the limited direction, still in the
        // entity's space.
        m_weapons.SetFireTransform(n, LookAlong(barrelPosition, shot), firePoint);
        if (IsVehicleOrShip(*entity))
        {
            maMatrix4x4 barrelWorld;
            // The flash follows the barrel itself and not the limited shot direction.
            maMatrix4x4_Multiply(&barrelWorld, world, barrel);
            m_flashes.Move(n, barrelWorld);
        }
    }
}

// ---------------------------------------------------------------------------
// Battle cannon

aiTurretBattleCannonGroup::aiTurretBattleCannonGroup(const wsWeaponGroupProperties* properties, int32_t entity,
                                                     int32_t turretIndex)
    : aiWeaponGroup(properties, entity, 2), m_turretIndex(turretIndex)
{
}

bool aiTurretBattleCannonGroup::RefreshActive()
{
    // The turret is looked up on every call, so this group keeps no turret pointer that could go
    // stale.
    const bool active = TurretEnabled(TurretGroupEntityOf(m_entity), m_turretIndex);
    if (m_weapon != nullptr)
        m_weapon->SetActive(active);
    return active;
}

void aiTurretBattleCannonGroup::Update(float timeStep, float)
{
    const aiEntity* entity = TurretGroupEntityOf(m_entity);
    // Without a turret that wants to fire there is no step at all, so the shot timer stands still
    // and goes on where it stopped.
    aiTurret* turret = FiringTurret(entity, m_turretIndex);
    const aiTurretProperties* properties = turret != nullptr ? aiTurretProperties_Get(turret->propertiesIndex) : nullptr;
    if (turret != nullptr && properties != nullptr)
        Step(timeStep, *turret, *properties, entity);
}

void aiTurretBattleCannonGroup::Step(float dt, aiTurret& turret, const aiTurretProperties& properties,
                                     const aiEntity* entity)
{
    // Update has already checked these flags, but Step can be called on its own and keeps the rule
    // itself.
    if ((turret.flags & aiTurretFlag_Enabled) == 0 || (turret.flags & aiTurretFlag_WantsToFire) == 0)
        return;
    // The timer must fall below 0, not just reach it. While the weapon cannot fire it keeps
    // falling, and the shot goes off in the first step in which CanFire is true.
    m_shotTimer -= dt;
    if (m_shotTimer >= 0.0f || m_weapon == nullptr || !m_weapon->CanFire())
        return;
    const maVector3D forward = TargetForward(turret);
    // The aim point is the target's position after ArcSweepTime, dropped to the ground height. At
    // a speed of 10 and a sweep time of 2, that is 20 units along the target's forward axis before
    // the drop.
    maVector3D aim = Plus(TargetPosition(turret), Scaled(forward, turret.target.speed * properties.ArcSweepTime));
    aim.y = turret.targetGroundHeight;
    maVector3D velocity = Scaled(forward, turret.target.speed);
    // The vertical speed is removed so that the lead added below keeps the aim point at ground
    // height.
    velocity.y = 0.0f;
    // A null entity is allowed and counts as standing still at the origin.
    const maVector3D position = entity != nullptr ? entity->GetPosition() : maVector3D(0.0f, 0.0f, 0.0f);
    const maVector3D ownVelocity = entity != nullptr ? entity->GetVelocity() : maVector3D(0.0f, 0.0f, 0.0f);
    const float t = aiAim_InterceptTime(position, ownVelocity, aim, velocity, properties.projectileSpeed);
    // A time of 0 or less adds no lead.
    if (t > 0.0f)
        aim = Plus(aim, Scaled(velocity, t));

    maMatrix4x4 transform = maMatrix4x4_Identity;
    // The shot counter is also the weapon point index, so successive shots move from barrel to
    // barrel.
    const int32_t point = m_shotCounter;
    if (entity != nullptr && FirePointOf(m_properties, point) != -1)
    {
        maVector3D local;
        // ComputeFireTransform takes the aim as a point in the entity's space, so here the
        // position is included in the transform. If it fails, the shot uses the identity
        // transform.
        maMatrix4x4_InverseTransformPoint(&local, entity->GetWorldMatrix(), aim);
        if (!ComputeFireTransform(*entity, point, local, &transform))
            transform = maMatrix4x4_Identity;
    }
    m_weapon->SetFireTransform(transform, FirePointOf(m_properties, point));
    m_weapon->Fire(aiTurretGroup_NoFuse);
    // A one-shot flash at the barrel; it plays out on its own.
    if (entity != nullptr && properties.MuzzleFlashEffectName.c_str()[0] != '\0')
        if (slEffectInstance* flash = wsEffect_Start(properties.MuzzleFlashEffectName.c_str(), entity->GetPosition(),
                                                     &s_soundHandler))
        {
            // Started at the entity's position, then moved to the fire point of the barrel that
            // has just fired. The shot counter must not advance before this.
            flash->SetTransform(FirePointWorld(*entity, FirePointOf(m_properties, point)));
            // Gives up this function's hold at once, as nothing here touches the flash again.
            wsEffect_Release(flash);
        }

    // With 3 fire points, BurstTime 0.5 and DelayTime 4, the first two shots each set the timer to
    // 0.5. The third sets it to 4 and returns the counter to 0. The timer is set and not added to,
    // so any overshoot is dropped.
    ++m_shotCounter;
    if (m_shotCounter < properties.FirePointCount)
        m_shotTimer = properties.BurstTime;
    else
    {
        m_shotCounter = 0;
        m_shotTimer = properties.DelayTime;
    }
}

// ---------------------------------------------------------------------------
// Flak turrets

aiTurretFlakGroup::aiTurretFlakGroup(const wsWeaponGroupProperties* properties, int32_t entity, int32_t turretIndex)
    : aiWeaponGroup(properties, entity, 2), m_turretIndex(turretIndex)
{
}

bool aiTurretFlakGroup::RefreshActive()
{
    const bool active = TurretEnabled(TurretGroupEntityOf(m_entity), m_turretIndex);
    if (m_weapon != nullptr)
        m_weapon->SetActive(active);
    return active;
}

void aiTurretFlakGroup::Update(float timeStep, float)
{
    const aiEntity* entity = TurretGroupEntityOf(m_entity);
    const aiTurret* turret = FiringTurret(entity, m_turretIndex);
    const aiTurretProperties* properties = turret != nullptr ? aiTurretProperties_Get(turret->propertiesIndex) : nullptr;
    // The entity needs no null check here, because FiringTurret returns a turret only for a live
    // one.
    if (turret != nullptr && properties != nullptr)
        Step(timeStep, *turret, *properties, entity->GetWorldMatrix(), utlRandom_GetCurrent());
}

// A cycle of three states: wait, burn a marker at the predicted point, then fire shells around it.
// At most one change of state happens per call, and a turret that stops wanting to fire is frozen
// in its present state.
void aiTurretFlakGroup::Step(float dt, const aiTurret& turret, const aiTurretProperties& properties,
                             const maMatrix4x4& entityWorld, utlRandom* random)
{
    if ((turret.flags & aiTurretFlag_Enabled) == 0 || (turret.flags & aiTurretFlag_WantsToFire) == 0)
        return;
    switch (m_state)
    {
    case aiTurretFlakState_Waiting:
    {
        // The pause counts down only while the turret wants to fire. The burst centre is chosen
        // once, when the pause ends, and later movement of the target does not change it.
        m_pauseTimer -= dt;
        if (m_pauseTimer > 0.0f)
            break;
        const maVector3D forward = TargetForward(turret);
        const maVector3D velocity = Scaled(forward, turret.target.speed);
        const maVector3D ahead = Scaled(velocity, properties.ArcSweepTime);
        const maVector3D predicted = Plus(TargetPosition(turret), ahead);
        // A still target would divide 0 by 0: the marker burns for no time.
        const float speedSquared = maVector3D::LengthSquared(velocity);
        // Distance over speed, so the marker burns for as long as the target needs to reach the
        // predicted point. A speed of 10 and a sweep time of 3 give the root of 900 / 100, which
        // is 3.
        m_markerTimer = speedSquared > 0.0f ? std::sqrt(maVector3D::LengthSquared(ahead) / speedSquared) : 0.0f;
        // Here accuracy is a distance: a larger value scatters the centre more widely, the reverse
        // of its meaning for machine guns.
        const float accuracy =
            turret.target.entityType == aiEntityType_PlayerAircraft ? properties.AccuracyPlayer : properties.Accuracy;
        const float* o = turret.target.orientation;
        const maQuaternion q(o[0], o[1], o[2], o[3]);
        maVector3D up;
        maQuaternion_GetYAxis(&up, q);
        // A random length along the target's up axis is then turned by a random angle about its
        // forward axis. This puts the burst centre on a disc across the target's path, with
        // accuracy as its radius.
        const maVector3D offset = Scaled(up, utlRandom_FloatRange(random, -accuracy, accuracy));
        const float angle = utlRandom_FloatRange(random, 0.0f, kTurretTwoPi);
        maQuaternion spin;
        maQuaternion_FromAxisAngle(&spin, maRotationAboutAxis{angle, forward});
        maVector3D turned;
        maQuaternion_RotateVector(&turned, spin, offset);
        m_burstCentre = Plus(predicted, turned);
        // The effect is released at once and not stored, so the marker state runs on its own timer
        // and not on the effect.
        wsEffect_Release(wsEffect_Start(kFlakMarkerEffect, m_burstCentre, aiTurretFlakGroup_MuzzleFlashHandler()));
        m_state = aiTurretFlakState_Marker;
        break;
    }
    case aiTurretFlakState_Marker:
        m_markerTimer -= dt;
        if (m_markerTimer <= 0.0f)
        {
            // The first shell follows in the next call, not in this one.
            m_burstTimer = properties.BurstTime;
            m_state = aiTurretFlakState_Burst;
        }
        break;
    default:
        // The timer is tested before it is reduced, so a BurstTime of 0.5 with steps of 0.25 tries
        // a shell in two steps, and the third returns to waiting. A BurstTime of 0 fires none.
        if (m_burstTimer > 0.0f)
        {
            m_burstTimer -= dt;
            FireShell(entityWorld, random);
        }
        else
        {
            m_pauseTimer = properties.DelayTime;
            m_state = aiTurretFlakState_Waiting;
        }
        break;
    }
}

// Tries one shell per step. The weapon's CanFire sets the real rate, and a refused shell raises no
// event.
void aiTurretFlakGroup::FireShell(const maMatrix4x4& entityWorld, utlRandom* random)
{
    if (m_weapon == nullptr || !m_weapon->CanFire())
        return;
    // Each shell gets its own point in a box reaching 10 units from the burst centre on every
    // axis.
    const maVector3D point(m_burstCentre.x + utlRandom_FloatRange(random, -10.0f, 10.0f),
                           m_burstCentre.y + utlRandom_FloatRange(random, -10.0f, 10.0f),
                           m_burstCentre.z + utlRandom_FloatRange(random, -10.0f, 10.0f));
    const maVector3D origin(entityWorld.m[3][0], entityWorld.m[3][1], entityWorld.m[3][2]);
    maVector3D local;
    // The vector runs from the entity's origin and not from a barrel, which is why the transform
    // below has a zero position and the fire point is -1.
    maMatrix4x4_InverseTransformVector(&local, entityWorld, Minus(point, origin));
    m_weapon->SetFireTransform(LookAlong(maVector3D(0.0f, 0.0f, 0.0f), local), -1);
    // The fuse is the length of that vector: a local offset of (30, 40, 0) gives 50, so the shell
    // bursts at the scattered point.
    m_weapon->Fire(maVector3D::Length(local));
    evEvent_FiringStarted started;
    started.entityId = m_entity;
    started.weaponKind = m_properties != nullptr ? int32_t(m_properties->GetFirstWeaponType()) : 0;
    started.flags = kFlakShotFlags;
    started.weaponIndex = -1;
    started.value = 0;
    // Raised for each shell, unlike the machine guns' single event per burst, and no stop event
    // follows.
    RaiseFiringStarted(started);
}

// ---------------------------------------------------------------------------
// Flak guns

aiFlakLauncher::aiFlakLauncher(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role)
    : aiWeaponGroup(properties, entity, role)
{
}

void aiFlakLauncher::Update(float, float)
{
    // A launcher has nothing to step: FlakLauncherBlock leaves its Update empty, so reaching this
    // line means another caller treats it like a turret group.
    crLog_Fatal("This shouldn't be getting called\n");
}

bool aiFlakLauncher::RefreshActive()
{
    // Depends on the entity alone, as a launcher has no turret with an enabled flag.
    const bool active = IsLive(TurretGroupEntityOf(m_entity));
    if (m_weapon != nullptr)
        m_weapon->SetActive(active);
    return active;
}

// Fires a single shell at m_aimPoint. A non-zero m_hold, a missing weapon or one that cannot fire
// makes the call do nothing, without an event.
void aiFlakLauncher::StartFiring()
{
    if (m_hold != 0 || m_weapon == nullptr || !m_weapon->CanFire())
        return;
    const aiEntity* entity = TurretGroupEntityOf(m_entity);
    maMatrix4x4 transform = maMatrix4x4_Identity;
    maVector3D position(0.0f, 0.0f, 0.0f);
    if (entity != nullptr)
    {
        // Launchers use the entity's Gun fire points, where turrets use the Turret category.
        // Without an entity, the identity transform and the origin are used.
        transform = entity->GetWeaponPointTransform(aiWeaponPointCategory_Gun, FirePointOf(m_properties, 0));
        position = entity->GetPosition();
    }
    m_weapon->SetFireTransform(transform, FirePointOf(m_properties, 0));
    // Options and transform are set before Fire so that they apply to this shell.
    m_weapon->SetOptions(m_options);
    // The fuse distance is measured from the entity's position and not from the muzzle.
    m_weapon->Fire(maVector3D::Distance(position, m_aimPoint));
    evEvent_FiringStarted started;
    started.entityId = m_entity;
    started.weaponKind = m_properties != nullptr ? int32_t(m_properties->GetFirstWeaponType()) : 0;
    started.flags = kFlakLauncherShotFlags;
    started.weaponIndex = -1;
    started.value = 0;
    RaiseFiringStarted(started);
}
