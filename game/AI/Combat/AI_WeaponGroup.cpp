/*
 * Aims and fires the machine guns of one load-out group for the entity that carries it.
 * Construction registers one weapon per load-out point and Initialise resolves the handles to
 * pointers, which StartFiring and Update then index, so Initialise has to come first. Each Update
 * picks a world-space aim point from the crosshair, the known hostile target or straight ahead,
 * spreads it per gun, moves it into the carrier's frame and clamps it to a cone about the gun's
 * fire point. The m_flags bits that starting and stopping change tell Update how to aim and
 * whether to raise heat events.
 */
#include "AI/Combat/AI_WeaponGroup.h"
#include "Maths/MA_VectorValue.h"

#include <cmath>
#include <cstring>

#include "AI/Combat/AI_AimGeometry.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Combat/AI_TorpedoConditions.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_Mission.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Maths/MA_Random.h"
#include "Maths/MA_Scalar.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_MachineGunWeapon.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "UTL_Heading.h"
#include "Utility/EN_Environment.h"

namespace
{
// Distance below which the auto-aim cone narrows in proportion.
constexpr float kConeFullDistance = 300.0f;
// Distance ahead of an aircraft that has nothing to aim at.
constexpr float kStraightAheadDistance = 500.0f;
// Spread radius as a share of the harmonisation distance.
constexpr float kSpreadShare = 0.02f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kRadiansToDegrees = 57.29578f;
// Shots per second shared by a group's weapons while the forced rate is on.
constexpr float kForcedGroupRate = 100.0f;
// Bit of the first controls byte that forces the rate of fire.
constexpr uint32_t kForcedRateControlBit = 0x40;

using maVectorOps::Add;

using maVectorOps::Sub;

maVector3D Scaled(const maVector3D& v, float s)
{
    return maVector3D(v.x * s, v.y * s, v.z * s);
}

maVector3D Row(const maMatrix4x4& m, int row)
{
    return maVector3D(m.m[row][0], m.m[row][1], m.m[row][2]);
}

aiEntity* WeaponGroupEntityOf(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetEntity(id) : nullptr;
}

// Aim at the hostile target the carrier's knowledge holds while it is in view: its sampled
// position led by the intercept time of the first weapon (the carrier's speed towards the
// target added to the projectile's), with the small random lead and jitter that keep AI
// gunners from being perfect. False without such a target.
bool AimAtKnownTarget(const aiEntity& carrier, const maVector3D& position, const maVector3D& forward,
                      const wsWeaponGroupProperties& properties, bool forcedRate, maVector3D* aim)
{
    // Simple AI aircraft leave before the cast below, so their knowledge data is never read as
    // aiKnowledgeComplex.
    if (carrier.currentType == aiEntityType_SimpleAIAircraft)
        return false;
    const auto* knowledge = static_cast<const aiKnowledgeComplex*>(aiEntity_GetKnowledgeData(carrier));
    // An id of -1 means no target is held, and any staleness above zero rules the sample out, so
    // the caller's own aim stands.
    if (knowledge == nullptr || knowledge->hostileTarget.targetId == -1 || knowledge->hostileTarget.m_staleness > 0.0f)
        return false;
    aiPhysicsState target;
    static_assert(sizeof(target) == sizeof(knowledge->hostileTarget.sample));
    // The sample is copied bytewise into a typed state rather than read through a cast pointer;
    // the assertion above stops the build if the two sizes drift apart.
    std::memcpy(&target, knowledge->hostileTarget.sample, sizeof(target));
    const maVector3D targetVelocity = target.GetVelocity();
    const maVector3D carrierVelocity = carrier.GetVelocity();
    const maVector3D toTarget = Sub(target.m_position, position);
    const float distance = std::sqrt(toTarget.x * toTarget.x + toTarget.y * toTarget.y + toTarget.z * toTarget.z);
    const float carrierSpeed = std::sqrt(carrierVelocity.x * carrierVelocity.x + carrierVelocity.y * carrierVelocity.y +
                                         carrierVelocity.z * carrierVelocity.z);
    // Cosine of the angle between the nose and the target, for a unit forward vector. A carrier at
    // speed 100 with the target 60 degrees off the nose adds 50 to the projectile's speed; with
    // the nose pointing away it subtracts. Zero distance gives 0 instead of a division by zero.
    const float closing =
        distance > 0.0f ? (forward.x * toTarget.x + forward.y * toTarget.y + forward.z * toTarget.z) / distance : 0.0f;
    const wsWeaponPoint* first = properties.GetWeaponPointCount() > 0 ? &properties.GetWeaponPoint(0) : nullptr;
    const float projectileSpeed =
        first != nullptr && first->WeaponSpec != nullptr ? first->WeaponSpec->ProjectileSpeed : 0.0f;
    float t = aiAim_InterceptTime(position, carrierVelocity, target.m_position, targetVelocity,
                                  projectileSpeed + carrierSpeed * closing);
    // Without a positive intercept time there is no usable lead, so the aim is the sampled
    // position itself, with neither lead nor jitter.
    if (t <= 0.0f)
    {
        *aim = target.m_position;
        return true;
    }
    // One to two more seconds of target travel: a target at speed 100 is led by a further 100 to
    // 200 units.
    if (forcedRate)
        t += maRandom_Uniform(1.0f, 2.0f);
    t += maRandom_Uniform(0.0f, 0.09f);
    *aim = Add(Add(target.m_position, Scaled(targetVelocity, t)), maVector3_RandomInBox(maVector3D(0.5f, 0.5f, 0.5f)));
    return true;
}

bool ForcedRateBit(const aiEntity& entity)
{
    const auto* controls = static_cast<const aiControls*>(entity.GetControlsData());
    return controls != nullptr && (controls->controlFlags & kForcedRateControlBit) != 0;
}
} // namespace

aiWeaponPointCategory aiWeaponGroup_CategoryOf(int32_t weaponType)
{
    switch (weaponType)
    {
    case wsWeaponType_MachineGun:
        return aiWeaponPointCategory_Gun;
    case wsWeaponType_Cannon:
        return aiWeaponPointCategory_Cannon;
    case wsWeaponType_Bomb:
        return aiWeaponPointCategory_Bomb;
    case wsWeaponType_Rocket:
        return aiWeaponPointCategory_Rocket;
    case wsWeaponType_Flare:
        return aiWeaponPointCategory_Flare;
    case wsWeaponType_Torpedo:
        return aiWeaponPointCategory_Torpedo;
    case wsWeaponType_Jazz:
        return aiWeaponPointCategory_Jazz;
    // Types without a case of their own, including the unknown type GetWeaponType returns for a
    // point without a spec, use the model's turret fire points.
    default:
        return aiWeaponPointCategory_Turret;
    }
}

// --- aiWeaponGroup ---------------------------------------------------------------------------

aiWeaponGroup::aiWeaponGroup() : m_properties(nullptr), m_entity(-1), m_role(3), m_constructed(0), m_flags(0)
{
}

// Keeps the properties pointer without copying, so the properties have to outlive the group.
// m_constructed tells a bound group from a default-constructed one.
aiWeaponGroup::aiWeaponGroup(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role)
    : m_properties(properties), m_entity(entity), m_role(role), m_constructed(1), m_flags(0)
{
}

aiWeaponGroup::~aiWeaponGroup() = default;

// Like the two lookups below, this reads m_properties without a null test, so it needs a bound
// group and a point below GetWeaponPointCount. Null means the point has no proxy or the proxy has
// no spec.
const wsWeaponSpec* aiWeaponGroup::GetWeaponSpec(int32_t point) const
{
    const wsWeaponSpecProxy* proxy = m_properties->GetWeaponPoint(point).WeaponSpec;
    return proxy != nullptr ? proxy->spec : nullptr;
}

int32_t aiWeaponGroup::GetWeaponType(int32_t point) const
{
    const wsWeaponSpecProxy* proxy = m_properties->GetWeaponPoint(point).WeaponSpec;
    return proxy != nullptr ? int32_t(proxy->Type) : int32_t(wsWeaponType_Unknown);
}

int32_t aiWeaponGroup::GetFirePointIndex(int32_t point) const
{
    return int32_t(m_properties->GetWeaponPoint(point).FirePointIndex);
}

bool aiWeaponGroup::CarrierIsLive() const
{
    // The carrier is looked up by id on each call instead of being held by pointer, so a failed
    // lookup simply reads as not live.
    const aiEntity* carrier = WeaponGroupEntityOf(m_entity);
    return carrier != nullptr && carrier->IsActive() && !carrier->IsDeadOrDying();
}

// Both vectors must be unit length, since their dot product is taken as the cosine. With forward
// (0, 0, 1), d (1, 0, 0) and a cone of 10 degrees, the angle is 90 and the result is about (0.17,
// 0, 0.98): the edge of the cone on d's side.
maVector3D aiWeaponGroup_ClampToCone(const maVector3D& d, const maVector3D& forward, float coneDegrees, bool clamp)
{
    const float angle = maFastArcCos(maVector3D::Dot(d, forward)) * kRadiansToDegrees;
    if (angle <= coneDegrees)
        return d;
    if (!clamp)
        return forward;
    maVector3D axis;
    maVector3D::Cross(&axis, forward, d);
    float length = maVector3D::Length(axis);
    // Opposite vectors have a zero cross product, which cannot be normalised. X replaces Y when
    // forward is itself close to Y, because that product would vanish too.
    if (length < 1e-6f)
    {
        // Straight behind: any axis across the forward one will do.
        maVector3D::Cross(&axis, forward, std::fabs(forward.y) < 0.9f ? maVector3D(0.0f, 1.0f, 0.0f)
                                                                       : maVector3D(1.0f, 0.0f, 0.0f));
        length = maVector3D::Length(axis);
    }
    axis = Scaled(axis, 1.0f / length);
    // Rotating forward about an axis across it: forward cos + (axis x forward) sin.
    maVector3D towards;
    maVector3D::Cross(&towards, axis, forward);
    const float radians = maDegreesToRadians(coneDegrees);
    return Add(Scaled(forward, std::cos(radians)), Scaled(towards, std::sin(radians)));
}

// Expects aim in the carrier's frame, not in world space, and writes the transform in that same
// frame. On false, out is left untouched.
bool aiWeaponGroup::ComputeFireTransform(const aiEntity& entity, int32_t point, const maVector3D& aim,
                                         maMatrix4x4* out, float coneDegrees) const
{
    const int32_t category = aiWeaponGroup_CategoryOf(GetWeaponType(point));
    const int32_t firePoint = GetFirePointIndex(point);
    // The index counts within the weapon's category, so gun 0 and cannon 0 are different points on
    // the model.
    if (firePoint >= entity.GetWeaponPointCount(category))
    {
        static int32_t s_reports = 0;
        crLog_ErrorRepeated(++s_reports, "The firepoint index is greater than the total number of firepoints. There "
                                         "is possibly an error the data for this plane.");
        return false;
    }
    // The model's fire point comes in world space; weapons fire in their carrier's frame.
    const maMatrix4x4 world = entity.GetWorldMatrix();
    const maMatrix4x4 pointWorld = entity.GetWeaponPointTransform(category, firePoint);
    maVector3D muzzle;
    maMatrix4x4_InverseTransformPoint(&muzzle, world, Row(pointWorld, 3));
    maVector3D forward;
    maMatrix4x4_InverseTransformVector(&forward, world, Row(pointWorld, 2));
    // A fire point whose forward row cannot be normalised falls back to the carrier's +Z, so the
    // cone still has an axis.
    maVector3D::SafeNormalised(&forward, forward, maVector3D(0.0f, 0.0f, 1.0f));

    float cone = coneDegrees;
    maVector3D d = Sub(aim, muzzle);
    const float length = maVector3D::Length(d);
    // An aim exactly on the muzzle has no direction, so the fire point's own forward is used.
    d = length > 0.0f ? Scaled(d, 1.0f / length) : forward;
    // At 150 units the default 10 degrees becomes 5, and at the muzzle it reaches 0. Without this
    // a very close aim point could swing the gun through the whole cone.
    if (length < kConeFullDistance)
        cone = cone * length / kConeFullDistance;
    const maVector3D direction = aiWeaponGroup_ClampToCone(d, forward, cone, true);
    maMatrix4x4_MakeOrientation(out, muzzle, direction, maVector3D(0.0f, 1.0f, 0.0f));
    return true;
}

// One random draw sets both radius and angle, so the offsets lie on a spiral that makes a single
// turn from the centre to the full radius. With a harmonisation distance of 400 and a draw of
// 0.25, the radius is 0.25 * 0.02 * 400 = 2 and the angle a quarter turn, which moves x by -2 and
// leaves y as it was. Null properties give no spread.
maVector3D aiWeaponGroup::ApplySpread(const maVector3D& aim) const
{
    const float r = maRandom_Uniform(0.0f, 1.0f);
    const float radius = r * kSpreadShare * (m_properties != nullptr ? m_properties->HarmonisationDistance : 0.0f);
    const float angle = kTwoPi * r;
    // (0, 1, 0) turned by the angle about Z.
    return maVector3D(aim.x - std::sin(angle) * radius, aim.y + std::cos(angle) * radius, aim.z);
}

void aiWeaponGroup::AimAtPoint(maVector3D* out, const maVector3D& shooter, const maVector3D& target, bool spread) const
{
    // The spread goes on the moved point, not on the target, because its radius is scaled to the
    // harmonisation distance.
    utlMoveTowards(out, shooter, target, m_properties != nullptr ? m_properties->HarmonisationDistance : 0.0f);
    if (spread)
        *out = ApplySpread(*out);
}

void aiWeaponGroup::BuildWeaponSpecResult(const aiWeaponGroup& group, wsWeaponSpecResult* out)
{
    *out = wsWeaponSpecResult();
    const wsWeaponGroupProperties* properties = group.GetProperties();
    // One spec describes the whole group: the one with the longest positive damage range, the
    // earliest point winning a tie.
    const wsWeaponSpec* best = nullptr;
    if (properties != nullptr)
    {
        for (int32_t i = 0; i < properties->GetWeaponPointCount(); ++i)
        {
            const wsWeaponSpec* spec = group.GetWeaponSpec(i);
            if (spec != nullptr && spec->DamageRange > 0.0f && (best == nullptr || spec->DamageRange > best->DamageRange))
                best = spec;
        }
        // When no range is positive the first point's spec is used; if that is null too, the
        // weapon fields keep their defaults.
        if (best == nullptr && properties->GetWeaponPointCount() > 0)
            best = group.GetWeaponSpec(0);
    }
    if (best != nullptr)
    {
        out->weaponType = best->Type;
        out->damageRange = best->DamageRange;
        out->projectileSpeed = best->ProjectileSpeed;
        out->rateOfFire = best->RateOfFire;
        out->damage = best->Damage;
        out->gravity = best->Gravity;
        out->explosionDamageRadius = best->ExplosionDamageRadius;
    }
    // Filled even without a spec, since these values come from the group's own override and from
    // the carrier's id.
    out->ammunition = group.GetAmmunition();
    const aiTorpedoLimits limits = aiTorpedo_GetLimits(group.GetEntityId());
    out->torpedoHeightMin = limits.heightMin;
    out->torpedoHeightMax = limits.heightMax;
    out->torpedoSpeedMin = limits.speedMin;
    out->torpedoSpeedMax = limits.speedMax;
    out->torpedoAngleMin = limits.angleMin;
    out->torpedoAngleMax = limits.angleMax;
}

// --- machine-gun weapon set -------------------------------------------------------------------

void wsMachineGunWeaponSet::Create(const wsWeaponGroupProperties& properties, bool player, int32_t entity,
                                   int32_t role)
{
    wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    // Both lists are emptied before the system is tested, so without a weapon system the set has a
    // count of 0 and no old handles survive.
    m_handles.clear();
    m_weapons.clear();
    if (weapons == nullptr)
        return;
    m_handles.reserve(size_t(properties.GetWeaponPointCount()));
    for (const wsWeaponPoint& point : properties.WeaponPoints)
    {
        const wsWeaponSpec* spec = point.WeaponSpec != nullptr ? point.WeaponSpec->spec : nullptr;
        // A point without a spec is still registered, which keeps handle i matched to point i.
        // Update relies on that when it pairs transforms with guns.
        m_handles.push_back(weapons->AddMachineGunWeapon(spec, point.TimingOffset, player ? 1 : 0, entity, role));
    }
}

void wsMachineGunWeaponSet::Resolve()
{
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    // Entries start null and stay null without a weapon system; the firing, rate and transform
    // methods skip them. The pointers are cached, so Resolve has to run again after another
    // Create.
    m_weapons.assign(m_handles.size(), nullptr);
    if (weapons == nullptr)
        return;
    for (size_t i = 0; i < m_handles.size(); ++i)
        m_weapons[i] = weapons->GetMachineGunWeapon(m_handles[i]);
}

void wsMachineGunWeaponSet::StartFiring()
{
    for (wsMachineGunWeapon* weapon : m_weapons)
        if (weapon != nullptr)
            weapon->StartFiring(0.0f);
}

void wsMachineGunWeaponSet::StartFiring(int32_t weapon, float fraction)
{
    // An index outside the set or an unresolved gun is ignored. The range comes from the handle
    // count, so Resolve must have sized m_weapons before this call.
    if (weapon >= 0 && weapon < GetCount() && m_weapons[size_t(weapon)] != nullptr)
        m_weapons[size_t(weapon)]->StartFiring(fraction);
}

void wsMachineGunWeaponSet::StopFiring()
{
    for (wsMachineGunWeapon* weapon : m_weapons)
        if (weapon != nullptr)
            weapon->StopFiring();
}

void wsMachineGunWeaponSet::StopFiring(int32_t weapon)
{
    if (weapon >= 0 && weapon < GetCount() && m_weapons[size_t(weapon)] != nullptr)
        m_weapons[size_t(weapon)]->StopFiring();
}

void wsMachineGunWeaponSet::SetActive(bool active)
{
    wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    if (weapons == nullptr)
        return;
    // Goes through the handles, not the resolved pointers, so it does not depend on Resolve.
    for (int32_t handle : m_handles)
        weapons->SetMachineGunWeaponActive(handle, active ? 1 : 0);
}

void wsMachineGunWeaponSet::SetForcedRateOfFire(float rate)
{
    for (wsMachineGunWeapon* weapon : m_weapons)
        if (weapon != nullptr)
            weapon->SetForcedRateOfFire(rate);
}

void wsMachineGunWeaponSet::SetFireTransform(int32_t weapon, const maMatrix4x4& transform, int32_t firePointIndex)
{
    // The bound here is the resolved list itself, so a call before Resolve does nothing.
    if (weapon >= 0 && weapon < int32_t(m_weapons.size()) && m_weapons[size_t(weapon)] != nullptr)
        m_weapons[size_t(weapon)]->SetFireTransform(transform, firePointIndex);
}

void wsMachineGunWeaponSet::Release()
{
    // Swapping with an empty temporary gives up the storage, which clear() would keep.
    std::vector<int32_t>().swap(m_handles);
    std::vector<wsMachineGunWeapon*>().swap(m_weapons);
}

// --- aiMachineGunGroup --------------------------------------------------------------------------

aiMachineGunGroup::aiMachineGunGroup(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role)
    : aiWeaponGroup(properties, entity, role)
{
    const aiEntity* carrier = WeaponGroupEntityOf(entity);
    // The player flag is fixed at registration from the carrier's type, so the carrier must be in
    // the entity manager before its group is made; otherwise the guns are registered as
    // non-player.
    const bool player = carrier != nullptr && carrier->type == aiEntityType_PlayerAircraft;
    if (properties != nullptr)
        m_weapons.Create(*properties, player, entity, role);
}

aiMachineGunGroup::~aiMachineGunGroup()
{
    m_weapons.Release();
}

void aiMachineGunGroup::Initialise()
{
    m_weapons.Resolve();
}

namespace
{
// "traceFiring": the mission time at which each entity's machine guns start and stop (the
// offline mix's check reads the lines).
void TraceFiring(int32_t entity, const char* what)
{
    // The option is read once, on the first call, and holds for the rest of the run.
    static const bool trace = enEnvironment_HasOption("traceFiring");
    if (!trace)
        return;
    const aiMission* mission = aiMission::GetInstance();
    crLog_Info("traceFiring - entity %d %s its machine guns at %.3f s\n", entity, what,
               mission != nullptr ? mission->GetMissionTime() : -1.0);
}
}  // namespace

void aiMachineGunGroup::StartFiring()
{
    // A blocked group ignores the request: no gun starts and no event is raised.
    if (m_flags & aiMachineGunGroup_Blocked)
        return;
    // Tested before the bit is set below, so only the change from silent to firing is traced,
    // while the event is raised on repeated calls too.
    if ((m_flags & aiMachineGunGroup_Firing) == 0)
        TraceFiring(m_entity, "starts");
    // The first gun stands for the whole group in the heat tests, here and in Update.
    const wsMachineGunWeapon* first = m_weapons.GetCount() > 0 ? m_weapons.GetWeapon(0) : nullptr;
    const bool overheating = first != nullptr && first->GetOverheatFraction() > 0.0f;
    m_weapons.StartFiring();
    evEvent_FiringStarted started;
    started.entityId = m_entity;
    started.weaponKind = m_properties != nullptr ? int32_t(m_properties->GetFirstWeaponType()) : 0;
    // Starting while still hot gives 16 + 1 = 17, otherwise 1.
    started.flags = overheating ? aiFiringEvent_Overheating + aiFiringEvent_MachineGun : aiFiringEvent_MachineGun;
    started.weaponIndex = -1;
    started.value = 0;
    RaiseFiringStarted(started);
    // Also rearms the heat events, which Update switches off once the first gun is out of fire.
    m_flags |= aiMachineGunGroup_Firing | aiMachineGunGroup_OverheatEvents;
}

void aiMachineGunGroup::StopFiring()
{
    if ((m_flags & aiMachineGunGroup_Firing) != 0)
        TraceFiring(m_entity, "stops");
    m_weapons.StopFiring();
    evEvent_FiringStopped stopped;
    stopped.entityId = m_entity;
    stopped.weaponKind = m_properties != nullptr ? int32_t(m_properties->GetFirstWeaponType()) : 0;
    stopped.flags = aiFiringEvent_MachineGun;
    stopped.weaponIndex = -1;
    RaiseFiringStopped(stopped);
    // Clears just these two bits. Blocked must survive because SetFiringBlocked sets it and then
    // calls this method, and ForcedRate because Update needs it to notice when the forced rate
    // ends.
    m_flags &= ~(aiMachineGunGroup_Firing | aiMachineGunGroup_OverheatEvents);
}

void aiMachineGunGroup::SetFiringBlocked(bool blocked)
{
    // Blocking stops the guns at once. Unblocking only lifts the ban, so firing waits for the next
    // StartFiring.
    if (blocked)
    {
        m_flags |= aiMachineGunGroup_Blocked;
        StopFiring();
    }
    else
        m_flags &= ~aiMachineGunGroup_Blocked;
}

bool aiMachineGunGroup::RefreshActive()
{
    const bool active = CarrierIsLive();
    m_weapons.SetActive(active);
    return active;
}

// Aims silent guns too, so their transforms are current when firing starts.
void aiMachineGunGroup::Update(float timeStep, float playerTimeStep)
{
    aiEntity* carrier = WeaponGroupEntityOf(m_entity);
    if (carrier == nullptr || m_properties == nullptr)
        return;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // The player is matched by id here, not by type as in the constructor. The player's own time
    // step then drives the crosshair dwell.
    const bool player = entities != nullptr && entities->GetPlayerEntityId() == m_entity;
    const float step = player ? playerTimeStep : timeStep;
    const maMatrix4x4 world = carrier->GetWorldMatrix();
    const maVector3D position = Row(world, 3);
    const maVector3D forward = Row(world, 2);
    const bool forcedRate = ForcedRateBit(*carrier);

    // This aim stands while the group is silent, when the player has no crosshair and when
    // AimAtKnownTarget returns false, which is why that result is not tested below.
    maVector3D aim = Add(position, Scaled(forward, kStraightAheadDistance));
    if (IsFiring() && player)
    {
        const wsMachineGunWeapon* first = m_weapons.GetCount() > 0 ? m_weapons.GetWeapon(0) : nullptr;
        if ((m_flags & aiMachineGunGroup_OverheatEvents) && first != nullptr)
        {
            // Raised again on every update while the first gun carries heat and the heat events
            // are on.
            if (first->GetOverheatFraction() > 0.0f)
            {
                evEvent_FiringStarted overheating;
                overheating.entityId = m_entity;
                overheating.weaponKind = int32_t(m_properties->GetFirstWeaponType());
                overheating.flags = aiFiringEvent_Overheating;
                overheating.weaponIndex = -1;
                RaiseFiringStarted(overheating);
            }
            // Dropping the bit makes this event fire once and ends the overheating events as well,
            // until StartFiring sets it again. The group still counts as firing.
            if (first->GetRateOfFire() <= 0.0f)
            {
                evEvent_FiringStopped outOfFire;
                outOfFire.entityId = m_entity;
                outOfFire.weaponKind = int32_t(m_properties->GetFirstWeaponType());
                outOfFire.flags = aiFiringEvent_OutOfFire;
                outOfFire.weaponIndex = -1;
                RaiseFiringStopped(outOfFire);
                m_flags &= ~aiMachineGunGroup_OverheatEvents;
            }
        }
        const gfxHUDManager* hud = gfxHUDManager::GetInstance();
        if (hud != nullptr && hud->HasCrosshair())
        {
            utlMoveTowards(&aim, position, hud->GetCrosshairAimPoint(), m_properties->HarmonisationDistance);
            const int32_t target = hud->GetCrosshairTarget();
            // Dwell is 0 on the first update of a new target and grows by step after that. Updates
            // with no target change neither value: 0.5 s on target 7, a gap, then 7 again goes on
            // from 0.5.
            if (target != -1 && target == m_lastCrosshairTarget)
                m_crosshairDwell += step;
            else if (target != -1)
            {
                m_crosshairDwell = 0.0f;
                m_lastCrosshairTarget = target;
            }
        }
    }
    else if (IsFiring())
    {
        AimAtKnownTarget(*carrier, position, forward, *m_properties, forcedRate, &aim);
    }

    // The second bound matters when no weapon system existed at construction, which leaves the set
    // empty while the properties still have points.
    for (int32_t i = 0; i < m_properties->GetWeaponPointCount() && i < m_weapons.GetCount(); ++i)
    {
        // A fresh draw per gun scatters the guns independently. The spread is added in world
        // space, before the move into the carrier's frame that ComputeFireTransform expects.
        const maVector3D spread = ApplySpread(aim);
        maVector3D local;
        maMatrix4x4_InverseTransformPoint(&local, world, spread);
        maMatrix4x4 transform;
        if (ComputeFireTransform(*carrier, i, local, &transform))
            m_weapons.SetFireTransform(i, transform, GetFirePointIndex(i));
    }

    // Acts only when the control bit changes, with ForcedRate remembering the last state. The
    // group's 100 shots per second are shared, so four guns get 25 each; an empty set takes -1 and
    // avoids dividing by zero.
    if (forcedRate && !(m_flags & aiMachineGunGroup_ForcedRate))
    {
        m_weapons.SetForcedRateOfFire(m_weapons.GetCount() > 0 ? kForcedGroupRate / float(m_weapons.GetCount()) : -1.0f);
        m_flags |= aiMachineGunGroup_ForcedRate;
    }
    else if (!forcedRate && (m_flags & aiMachineGunGroup_ForcedRate))
    {
        m_weapons.SetForcedRateOfFire(-1.0f);
        m_flags &= ~aiMachineGunGroup_ForcedRate;
    }
}
