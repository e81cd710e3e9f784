/*
 * Runs the bomb and rocket groups of a carrier: picks a loaded weapon, gives it a fire transform,
 * fires it, takes off one charge and sets the recharge countdown. The constructors register one
 * weapon per weapon point with the weapon system and keep the handles; Initialise turns the
 * handles into pointers and has to run before firing, because Drop and Fire refuse while m_weapons
 * is empty. StartFiring, StopFiring and Update decide when to shoot, sharing the firing flag and
 * the timers. m_ammunition is the sum of the weapons' charges, lowered by hand at a shot and
 * recounted in Update.
 */
#include "WeaponSystem/WS_LauncherGroups.h"
#include "AI/Network/AI_NetworkMatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/Combat/AI_AimGeometry.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Events/EV_EventQueue.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Simulation/Swarms/GFX_AttachedWeapons.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Maths/MA_Random.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Profiling/CR_Profiler.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_LauncherWeapon.h"
#include "WeaponSystem/WS_WeaponLaunch.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "UTL_Heading.h"

namespace
{
// Network game modifier under which spent secondaries come back at once.
constexpr int32_t kQuickRechargeModifier = 11;
// Seconds a charge takes to come back under that modifier or the cheat.
constexpr float kQuickRechargeTime = 0.28f;
// A computer-controlled rocket carrier with nothing to aim at fires this far ahead.
constexpr float kRocketStraightAhead = 1000.0f;
// Extra gap after a random share of a fixed drop interval.
constexpr float kIntervalMinimumGap = 0.15f;
// Rows of a transform this close to unit length keep their scale.
constexpr float kUnitRowTolerance = 0.01f;

// A single plain function pointer: setting a listener replaces the previous one, and null switches
// the report off.
void (*s_outOfAmmoListener)(int32_t) = nullptr;

// The groups store the carrier's id instead of a pointer and look it up again whenever they need
// it, so callers must test the result for null.
aiEntity* EntityOf(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetEntity(id) : nullptr;
}

maVector3D Row(const maMatrix4x4& m, int row)
{
    return maVector3D(m.m[row][0], m.m[row][1], m.m[row][2]);
}

bool NetworkGame()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsNetworkGame();
}

// Null for a null entity as well as for one that is not an aircraft, since dynamic_cast passes
// null through.
gfxSwarmPlaneInstance* PlaneInstanceOf(const aiEntity* entity)
{
    const auto* aircraft = dynamic_cast<const aiAircraftEntity*>(entity);
    return aircraft != nullptr ? aircraft->GetPlaneInstance() : nullptr;
}

// The carrier's fire point (category, index) in the carrier's own frame.
maMatrix4x4 LocalFirePoint(const aiEntity& carrier, int32_t category, int32_t index)
{
    const maMatrix4x4 world = carrier.GetWorldMatrix();
    const maMatrix4x4 pointWorld = carrier.GetWeaponPointTransform(category, index);
    maMatrix4x4 inverse;
    // Undoing the carrier's world matrix leaves the point relative to the carrier, so the result
    // stays valid while the carrier moves. AttachedTransform applies the world matrix again to get
    // back.
    maMatrix4x4_Invert(&inverse, world);
    maMatrix4x4 local;
    maMatrix4x4_Multiply(&local, inverse, pointWorld);
    return local;
}

// Removes the scale of the first three rows when they are not of unit length.
void RemoveScale(maMatrix4x4* m)
{
    for (int row = 0; row < 3; ++row)
    {
        const maVector3D axis = Row(*m, row);
        const float length = maVector3D::Length(axis);
        // Rows within 0.01 of unit length are left alone, and a zero row is skipped to avoid
        // dividing by zero. A row of length 2 is divided by 2, one of length 1.005 stays. The
        // translation in row 3 is not touched.
        if (length > 0.0f && std::fabs(length - 1.0f) > kUnitRowTolerance)
            for (int column = 0; column < 3; ++column)
                m->m[row][column] /= length;
    }
}

// The extra value travels in the event's value field: bombs and the player's released rocket send
// 0, rockets of other carriers send 1.
void RaiseShot(int32_t entity, int32_t weaponType, int32_t extra)
{
    evEvent_FiringStarted started;
    started.entityId = entity;
    started.weaponKind = weaponType;
    started.flags = aiFiringEvent_Shot;
    started.weaponIndex = -1;
    started.value = extra;
    RaiseFiringStarted(started);
}

// The target the carrier's knowledge holds while it is in view, led for the projectile speed.
bool AimAtKnownTarget(const aiEntity& carrier, float projectileSpeed, maVector3D* aim)
{
    const auto* knowledge = static_cast<const aiKnowledgeComplex*>(aiEntity_GetKnowledgeData(carrier));
    // The order of the tests matters: the null and type tests come before hostileTarget is read
    // through the cast pointer. A staleness above zero counts as out of view. On false the
    // caller's aim point is left as it was, which Fire relies on for its straight-ahead default.
    if (knowledge == nullptr || carrier.currentType == aiEntityType_SimpleAIAircraft ||
        knowledge->hostileTarget.targetId == -1 || knowledge->hostileTarget.m_staleness > 0.0f)
        return false;
    aiPhysicsState target;
    static_assert(sizeof(target) == sizeof(knowledge->hostileTarget.sample));
    // The sample is copied into a real aiPhysicsState, and the assertion above stops the build if
    // the two sizes ever drift apart.
    std::memcpy(&target, knowledge->hostileTarget.sample, sizeof(target));
    *aim = target.m_position;
    aiAim_InterceptPoint(carrier.GetPosition(), carrier.GetVelocity(), *aim, target.GetVelocity(), projectileSpeed);
    return true;
}

// Every attached model of a launcher: the fire point's transform, the translation scaled by the
// carrier's model, into the world.
maMatrix4x4 AttachedTransform(const aiEntity& carrier, int32_t category, int32_t index)
{
    maMatrix4x4 local = LocalFirePoint(carrier, category, index);
    const float scale = carrier.GetModelScale();
    // Only the translation is scaled, not the axes: a point 1.5 along an axis on a carrier of
    // scale 2 ends up 3 along it.
    for (int column = 0; column < 3; ++column)
        local.m[3][column] *= scale;
    maMatrix4x4 world;
    maMatrix4x4_Multiply(&world, carrier.GetWorldMatrix(), local);
    return world;
}
} // namespace

float aiLauncher_GetRechargeTime(const wsWeaponSpec* spec, const aiEntity* carrier)
{
    const float rechargeTime = spec != nullptr ? spec->RechargeTime : 0.0f;
    const meGameState* state = meGameState::GetInstance();
    // In a network game the answer comes from here alone, so neither the cheat nor the difficulty
    // multiplier can change it. The modifier shortens the time for every carrier and weapon type,
    // flares included.
    if (state != nullptr && state->IsNetworkGame())
        return aiNetwork_IsModifierActive(kQuickRechargeModifier) ? kQuickRechargeTime : rechargeTime;
    if (carrier == nullptr || carrier->type != aiEntityType_PlayerAircraft)
        return rechargeTime;
    const bool flare = spec != nullptr && spec->Type == wsWeaponType_Flare;
    // Flares are left out of the cheat and fall through to the difficulty multiplier. With a
    // RechargeTime of 10 and a multiplier of 1.5, the player waits 15 seconds.
    if (state != nullptr && state->IsCheatActive(meCheat_UnlimitedSecondaryAmmo) && !flare)
        return kQuickRechargeTime;
    return rechargeTime * meDifficulty_GetCurrent().SecondaryWeaponRespawnMultiplier;
}

// --- aiLauncherGroup -------------------------------------------------------------------------

aiLauncherGroup::aiLauncherGroup(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role)
    : aiWeaponGroup(properties, entity, role)
{
    // These two flags are set in the base constructor because the derived constructors test them
    // when they decide on aiLauncher_ShowsWeapons.
    const aiEntity* carrier = EntityOf(entity);
    if (carrier != nullptr && carrier->type == aiEntityType_PlayerAircraft)
        m_flags |= aiLauncher_PlayerCarrier;
    if (NetworkGame())
        m_flags |= aiLauncher_NetworkGame;
}

wsLauncherWeapon* aiLauncherGroup::GetLauncherWeapon(int32_t point) const
{
    return point >= 0 && size_t(point) < m_weapons.size() ? m_weapons[size_t(point)] : nullptr;
}

// Passes the carrier's present state on to every weapon of the group through the derived class's
// SetWeaponsActive, and returns the same state to the caller.
bool aiLauncherGroup::RefreshActive()
{
    const bool active = CarrierIsLive();
    SetWeaponsActive(active);
    return active;
}

void aiLauncherGroup::StartFiringWithInterval(float interval)
{
    // The interval must be stored before StartFiring, because the first bomb drops inside that
    // call and Drop reads the interval to set the shot timer.
    m_fixedInterval = interval;
    StartFiring();
}

// The player's aircraft can run on a different time step from the rest of the world, so the shot
// and queue timers must be counted down or up with the step chosen here.
float aiLauncherGroup::StepFor(float timeStep, float playerTimeStep) const
{
    return (m_flags & aiLauncher_PlayerCarrier) ? playerTimeStep : timeStep;
}

// Collects indices into m_weapons, in ascending order, of weapons that can fire and have a charge
// left. The order is part of the contract: the rocket launcher takes the last entry as the last
// loaded point.
void aiLauncherGroup::CollectCandidates(int32_t category, bool flaresExempt, std::vector<int32_t>* out) const
{
    out->clear();
    const aiEntity* carrier = EntityOf(m_entity);
    const int32_t count = carrier != nullptr ? carrier->GetWeaponPointCount(category) : 0;
    for (size_t i = 0; i < m_weapons.size(); ++i)
    {
        const wsLauncherWeapon* weapon = m_weapons[i];
        if (weapon == nullptr || !weapon->CanFire() || weapon->GetCharges() <= 0)
            continue;
        const bool flare = weapon->GetSpec() != nullptr && weapon->GetSpec()->Type == wsWeaponType_Flare;
        // A weapon needs a fire point that exists on the carrier's model. With flaresExempt set,
        // flares pass without one, and Drop then gives them an identity transform. If the carrier
        // is gone the count is 0, so no other weapon passes.
        if ((flaresExempt && flare) || GetFirePointIndex(int32_t(i)) < count)
            out->push_back(int32_t(i));
    }
}

void aiLauncherGroup::RecountAmmunition()
{
    m_ammunition = 0;
    for (const wsLauncherWeapon* weapon : m_weapons)
        if (weapon != nullptr)
            m_ammunition += weapon->GetCharges();
}

// Bits are only added here, never taken away, and the group's own flags must be complete first;
// that is why Initialise calls this and not the base constructor.
void aiLauncherGroup::SetWeaponFlags()
{
    for (wsLauncherWeapon* weapon : m_weapons)
    {
        if (weapon == nullptr)
            continue;
        uint32_t flags = weapon->GetFlags();
        if (m_flags & aiLauncher_ShowsWeapons)
            flags |= wsLauncher_RechargeEnabled;
        if (m_flags & aiLauncher_PlayerCarrier)
            flags |= wsLauncher_PlayerWeapon;
        weapon->SetFlags(flags);
    }
}

void aiLauncherGroup::ReloadWeapons(int32_t category)
{
    // The refill and the recount come before the carrier lookup, so the ammunition is restored
    // even when the carrier cannot be found; only the attached models are then left out.
    for (wsLauncherWeapon* weapon : m_weapons)
        if (weapon != nullptr)
            weapon->Refill();
    RecountAmmunition();
    const aiEntity* carrier = EntityOf(m_entity);
    if (carrier == nullptr)
        return;
    const gfxSwarmPlaneInstance* instance = PlaneInstanceOf(carrier);
    for (size_t i = 0; i < m_weapons.size(); ++i)
    {
        const int32_t point = GetFirePointIndex(int32_t(i));
        if (m_weapons[i] == nullptr || !carrier->IsWeaponPointUsable(category, point))
            continue;
        const wsWeaponSpec* spec = m_weapons[i]->GetSpec();
        gfxAttachedWeapons_Add(instance, spec != nullptr ? spec->index : -1, AttachedTransform(*carrier, category, point),
                               -1);
    }
}

void aiLauncher_SetOutOfAmmoListener(void (*listener)(int32_t entityId))
{
    s_outOfAmmoListener = listener;
}

void aiLauncherGroup::ReportOutOfAmmunition() const
{
    // Called at the shot that brings m_ammunition to zero. The mission is told first, then the
    // listener, and either may be absent.
    if (aiMission* mission = aiMission::GetInstance())
        mission->OnOutOfAmmo(m_entity);
    if (s_outOfAmmoListener != nullptr)
        s_outOfAmmoListener(m_entity);
}

// --- aiBombLauncher --------------------------------------------------------------------------

aiBombLauncher::aiBombLauncher(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role)
    : aiLauncherGroup(properties, entity, role)
{
    wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    if (properties != nullptr && weapons != nullptr)
        for (const wsWeaponPoint& point : properties->WeaponPoints)
            m_handles.push_back(
                weapons->AddBombWeapon(point.WeaponSpec != nullptr ? point.WeaponSpec->spec : nullptr, entity, role));
    const aiEntity* carrier = EntityOf(entity);
    switch (carrier != nullptr ? carrier->GetUnitType() : aiUnitType_Unknown)
    {
    case aiUnitType_Bomber:
        m_flags |= aiBombLauncher_Bomber;
        break;
    case aiUnitType_DiveBomber:
        m_flags |= aiBombLauncher_DiveBomber;
        break;
    case aiUnitType_FighterBomber:
        m_flags |= aiBombLauncher_FighterBomber;
        break;
    case aiUnitType_Fighter:
        m_flags |= aiBombLauncher_Fighter;
        break;
    default:
        break;
    }
    if (const gfxSwarmActorPlaneProperties* plane = wsWeapon_PlanePropertiesOf(carrier))
    {
        if (plane->AttachedBombsCloseUpOnly)
            m_flags |= aiBombLauncher_DrawnCloseUpOnly;
        if (plane->AlwaysRenderAttachedBombs)
            m_flags |= aiBombLauncher_AlwaysRenderAttached;
    }
    // The player's carrier gets the flag whatever its unit type. In a network game other carriers
    // get it too, except bombers. SetWeaponFlags later turns this flag into
    // wsLauncher_RechargeEnabled on the weapons.
    if ((m_flags & aiLauncher_PlayerCarrier) ||
        ((m_flags & aiLauncher_NetworkGame) && !(m_flags & aiBombLauncher_Bomber)))
        m_flags |= aiLauncher_ShowsWeapons;
}

void aiBombLauncher::Initialise()
{
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    // Sized to match m_handles and filled with null first, so a missing weapon system leaves null
    // entries, which the loops over m_weapons skip.
    m_weapons.assign(m_handles.size(), nullptr);
    for (size_t i = 0; i < m_handles.size() && weapons != nullptr; ++i)
        m_weapons[i] = weapons->GetBombWeapon(m_handles[i]);
    RecountAmmunition();
    SetWeaponFlags();
}

void aiBombLauncher::SetWeaponsActive(bool active)
{
    if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
        for (int32_t handle : m_handles)
            weapons->SetBombWeaponActive(handle, active ? 1 : 0);
}

bool aiBombLauncher::Drop()
{
    aiEntity* carrier = EntityOf(m_entity);
    if (carrier == nullptr || m_properties == nullptr || m_weapons.empty())
        return false;
    const int32_t category = aiWeaponGroup_CategoryOf(GetWeaponType(0));
    std::vector<int32_t> candidates;
    CollectCandidates(category, true, &candidates);
    if (candidates.empty())
        return false;
    // The early return above guards this line: with no candidates the unsigned subtraction would
    // wrap round to a huge bound. With three candidates the bound is 2, the last valid index.
    const int32_t chosen = candidates[maRandom_UIntUpTo(uint32_t(candidates.size()) - 1)];
    wsLauncherWeapon* weapon = m_weapons[size_t(chosen)];
    const int32_t point = GetFirePointIndex(chosen);
    const bool flare = weapon->GetSpec() != nullptr && weapon->GetSpec()->Type == wsWeaponType_Flare;
    maMatrix4x4 transform = maMatrix4x4_Identity;
    // Flares may have no fire point on the model, so they keep the identity transform. For bombs
    // the scale is taken out of the axes, leaving a pure orientation and the point's position.
    if (!flare)
    {
        transform = LocalFirePoint(*carrier, category, point);
        RemoveScale(&transform);
    }
    weapon->SetFireTransform(transform, point);
    // The transform has to be set before this call. The cast holds because Initialise fills
    // m_weapons from GetBombWeapon.
    static_cast<wsBombLauncherWeapon*>(weapon)->FireWeapon();
    weapon->SetCharges(weapon->GetCharges() - 1);
    --m_ammunition;

    // Each drop restarts the countdown of all weapons in the group that are short of charges, not
    // just the one used. With a recharge time of 10 seconds, a weapon with 2 seconds left goes
    // back to 10. Rockets queue up instead.
    for (wsLauncherWeapon* other : m_weapons)
        if (other != nullptr && other->GetSpec() != nullptr && other->GetSpec()->RechargeTime > 0.0f &&
            other->GetCharges() < int32_t(other->GetSpec()->AmmoCount))
            other->SetRechargeCountdown(aiLauncher_GetRechargeTime(other->GetSpec(), carrier));
    if (m_ammunition == 0)
        ReportOutOfAmmunition();
    const float rate = weapon->GetSpec() != nullptr ? weapon->GetSpec()->RateOfFire : 0.0f;
    // A negative interval means none was given, and the spec's rate sets the gap: a rate of 2
    // gives 0.5 seconds. A fixed interval of 2 gives a random gap between 0.15 and 2.15 seconds.
    if (m_fixedInterval < 0.0f)
        m_shotTimer = rate > 0.0f ? 1.0f / rate : 0.0f;
    else
        m_shotTimer = maRandom_Uniform(0.0f, m_fixedInterval) + kIntervalMinimumGap;
    RaiseShot(m_entity, GetWeaponType(0), 0);
    return true;
}

void aiBombLauncher::StartFiring()
{
    if (IsFiring())
        return;
    // The first bomb goes at once, whatever the shot timer says. For carriers that do not lay a
    // stick it is the only one per trigger pull, as Update drops none for them. The interval is
    // cleared after the drop so that the drop can still use it.
    Drop();
    m_flags |= aiLauncher_Firing;
    m_fixedInterval = -1.0f;
}

void aiBombLauncher::StopFiring()
{
    m_flags &= ~aiLauncher_Firing;
}

void aiBombLauncher::Update(float timeStep, float playerTimeStep)
{
    // Read once and kept, so that Begin and End stay paired even if profiling is switched during
    // the update.
    const bool profiling = crExecutionProfiling_IsEnabled();
    if (profiling)
        crExecutionProfiling_Begin("aiBombLauncher::Update");
    const float step = StepFor(timeStep, playerTimeStep);
    // Bombers and computer-controlled fighter-bombers lay a stick while the trigger is held.
    const bool stick = (m_flags & aiBombLauncher_Bomber) ||
                       ((m_flags & aiBombLauncher_FighterBomber) && !(m_flags & aiLauncher_PlayerCarrier));
    if (stick)
    {
        // Firing comes before the countdown, so the step is already taken off in the update that
        // drops: a gap of 0.5 with a step of 0.1 leaves 0.4. A failed drop leaves the timer as it
        // was, and the next update tries again. The timer also runs down while the trigger is
        // released.
        if (IsFiring() && m_shotTimer <= 0.0f)
            Drop();
        if (m_shotTimer > 0.0f)
            m_shotTimer -= step;
    }
    // Picks up charges that changed outside Drop, such as those that have come back by recharging.
    RecountAmmunition();
    if (profiling)
        crExecutionProfiling_End();
}

bool aiBombLauncher::Reload()
{
    ReloadWeapons(aiWeaponPointCategory_Bomb);
    return true;
}

void aiBombLauncher::UpdateAttachedModels()
{
    const aiEntity* carrier = EntityOf(m_entity);
    // Callers are expected to ask only for active, living carriers; anything else is logged as
    // fatal and adds no models.
    if (carrier == nullptr || !carrier->IsActive() || carrier->IsDeadOrDying())
    {
        crLog_Fatal("This, also, shouldn't be going off!\n");
        return;
    }
    // The stand-in plane instance is always at its most detailed level.
    const bool shown = !(m_flags & aiBombLauncher_DrawnCloseUpOnly) || (m_flags & aiBombLauncher_AlwaysRenderAttached) ||
                       PlaneInstanceOf(carrier) != nullptr;
    if (!shown || m_properties == nullptr || m_weapons.empty())
        return;
    const int32_t category = aiWeaponGroup_CategoryOf(GetWeaponType(0));
    const gfxSwarmPlaneInstance* instance = PlaneInstanceOf(carrier);
    for (size_t i = 0; i < m_weapons.size(); ++i)
    {
        const wsLauncherWeapon* weapon = m_weapons[i];
        const int32_t point = GetFirePointIndex(int32_t(i));
        if (weapon == nullptr || !weapon->CanFire() || weapon->GetCharges() <= 0 ||
            !carrier->IsWeaponPointUsable(category, point))
            continue;
        gfxAttachedWeapons_Add(instance, weapon->GetSpec() != nullptr ? weapon->GetSpec()->index : -1,
                               AttachedTransform(*carrier, category, point), m_entity);
    }
}

// Tests the fire point of each loaded bomb against a box, edges included. The points are in the
// carrier's own frame, so the matrix must place the box in that frame too. Only the point itself
// counts, not the size of the bomb's model.
bool aiBombLauncher::AnyAttachedWeaponInside(const maVector3D& boxMin, const maVector3D& boxMax,
                                             const maMatrix4x4& matrix) const
{
    const aiEntity* carrier = EntityOf(m_entity);
    if (carrier == nullptr)
        return false;
    for (size_t i = 0; i < m_weapons.size(); ++i)
    {
        const wsLauncherWeapon* weapon = m_weapons[i];
        const int32_t point = GetFirePointIndex(int32_t(i));
        if (weapon == nullptr || !weapon->CanFire() || weapon->GetCharges() <= 0 ||
            !carrier->IsWeaponPointUsable(aiWeaponPointCategory_Bomb, point))
            continue;
        maVector3D inBox;
        maMatrix4x4_InverseTransformPoint(&inBox, matrix, Row(LocalFirePoint(*carrier, aiWeaponPointCategory_Bomb, point), 3));
        if (inBox.x >= boxMin.x && inBox.x <= boxMax.x && inBox.y >= boxMin.y && inBox.y <= boxMax.y &&
            inBox.z >= boxMin.z && inBox.z <= boxMax.z)
            return true;
    }
    return false;
}

// --- aiRocketLauncher ------------------------------------------------------------------------

aiRocketLauncher::aiRocketLauncher(const wsWeaponGroupProperties* properties, int32_t entity, int32_t role)
    : aiLauncherGroup(properties, entity, role)
{
    wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    if (properties != nullptr && weapons != nullptr)
        for (const wsWeaponPoint& point : properties->WeaponPoints)
            m_handles.push_back(
                weapons->AddRocketWeapon(point.WeaponSpec != nullptr ? point.WeaponSpec->spec : nullptr, entity, role));
    const aiEntity* carrier = EntityOf(entity);
    const aiUnitType unit = carrier != nullptr ? carrier->GetUnitType() : aiUnitType_Unknown;
    if (unit == aiUnitType_Bomber)
        m_flags |= aiRocketLauncher_Bomber;
    else if (unit == aiUnitType_FighterBomber)
        m_flags |= aiRocketLauncher_FighterBomber;
    // The same rule as for bombs: the player's carrier has it in any case, other carriers only in
    // a network game and only if they are not bombers.
    if ((m_flags & aiLauncher_PlayerCarrier) ||
        ((m_flags & aiLauncher_NetworkGame) && !(m_flags & aiRocketLauncher_Bomber)))
        m_flags |= aiLauncher_ShowsWeapons;
}

void aiRocketLauncher::Initialise()
{
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    m_weapons.assign(m_handles.size(), nullptr);
    for (size_t i = 0; i < m_handles.size() && weapons != nullptr; ++i)
        m_weapons[i] = weapons->GetRocketWeapon(m_handles[i]);
    RecountAmmunition();
    SetWeaponFlags();
}

void aiRocketLauncher::SetWeaponsActive(bool active)
{
    if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
        for (int32_t handle : m_handles)
            weapons->SetRocketWeaponActive(handle, active ? 1 : 0);
}

bool aiRocketLauncher::Fire(int32_t extra)
{
    aiEntity* carrier = EntityOf(m_entity);
    if (carrier == nullptr || m_properties == nullptr || m_weapons.empty())
        return false;
    std::vector<int32_t> candidates;
    CollectCandidates(aiWeaponPointCategory_Rocket, false, &candidates);
    if (candidates.empty())
        return false;
    // The last loaded point in point order fires.
    const int32_t chosen = candidates.back();
    wsLauncherWeapon* weapon = m_weapons[size_t(chosen)];
    const float speed = weapon->GetSpec() != nullptr ? weapon->GetSpec()->ProjectileSpeed : 0.0f;

    const maMatrix4x4 world = carrier->GetWorldMatrix();
    const maVector3D position = Row(world, 3);
    // The default aim is 1000 units along the carrier's forward axis. It stays in force for a
    // player without a crosshair and for a computer-controlled carrier without a target in view,
    // which is why the result of AimAtKnownTarget can be ignored.
    maVector3D aim(position.x + world.m[2][0] * kRocketStraightAhead, position.y + world.m[2][1] * kRocketStraightAhead,
                   position.z + world.m[2][2] * kRocketStraightAhead);
    if (m_flags & aiLauncher_PlayerCarrier)
    {
        const gfxHUDManager* hud = gfxHUDManager::GetInstance();
        if (hud != nullptr && hud->HasCrosshair())
            AimAtPoint(&aim, position, hud->GetCrosshairAimPoint(), true);
    }
    else
        AimAtKnownTarget(*carrier, speed, &aim);

    maVector3D local;
    maMatrix4x4_InverseTransformPoint(&local, world, aim);
    maMatrix4x4 transform;
    // The aim point is passed in the carrier's frame. If no transform can be computed, the weapon
    // fires with the one it already has.
    if (ComputeFireTransform(*carrier, chosen, local, &transform))
        weapon->SetFireTransform(transform, GetFirePointIndex(chosen));
    static_cast<wsRocketLauncherWeapon*>(weapon)->FireWeapon();
    weapon->SetCharges(weapon->GetCharges() - 1);
    --m_ammunition;

    // Spent rockets come back one after another.
    float latest = 0.0f;
    // Finds the longest countdown among the weapons short of charges and adds the new recharge
    // time to it. If two spent rockets have 3 and 7 seconds left and the recharge time is 10, this
    // one comes back after 17. The search must run before the new countdown is set.
    for (const wsLauncherWeapon* other : m_weapons)
        if (other != nullptr && other->GetCharges() < other->GetCapacity())
            latest = std::max(latest, other->GetRechargeCountdown());
    weapon->SetRechargeCountdown(aiLauncher_GetRechargeTime(weapon->GetSpec(), carrier) + latest);
    if (m_ammunition == 0)
        ReportOutOfAmmunition();
    RaiseShot(m_entity, GetWeaponType(0), extra);
    return true;
}

void aiRocketLauncher::StartFiring()
{
    // For the player nothing is launched yet: the hold time starts at zero and StopFiring launches
    // the rocket. Calling this again while the trigger is held starts the hold time over.
    if (m_flags & aiLauncher_PlayerCarrier)
    {
        // The player's rocket goes on release, or once the trigger has been held long enough.
        m_flags |= aiLauncher_Firing;
        m_queueTimer = 0.0f;
        return;
    }
    if (IsFiring())
        return;
    Fire(1);
    m_flags |= aiLauncher_Firing;
    m_fixedInterval = -1.0f;
}

void aiRocketLauncher::StopFiring()
{
    // The firing test makes sure a release launches one rocket per pull: after Update has ended a
    // long hold through this method, the later release finds the flag cleared and fires nothing.
    if ((m_flags & aiLauncher_PlayerCarrier) && IsFiring())
        Fire(0);
    m_flags &= ~aiLauncher_Firing;
}

void aiRocketLauncher::Update(float timeStep, float playerTimeStep)
{
    const bool profiling = crExecutionProfiling_IsEnabled();
    if (profiling)
        crExecutionProfiling_Begin("aiRocketLauncher::Update");
    const float step = StepFor(timeStep, playerTimeStep);
    if (IsFiring())
    {
        m_queueTimer += step;
        const gfxSwarmActorPlaneProperties* plane = wsWeapon_PlanePropertiesOf(EntityOf(m_entity));
        // A hold that reaches the plane's limit is ended as if the trigger had been released, so
        // for the player it launches the rocket. Without plane properties the limit is 0 and the
        // hold ends at the first update.
        if (m_queueTimer >= (plane != nullptr ? plane->RocketQueueTimeForceAll : 0.0f))
            StopFiring();
    }
    const bool salvo = (m_flags & (aiRocketLauncher_Bomber | aiRocketLauncher_FighterBomber)) != 0;
    // Comes after the hold check, so a carrier whose hold has just ended fires no more in this
    // update. The player's carrier is kept out because its rockets leave through StopFiring.
    if (!(m_flags & aiLauncher_PlayerCarrier) && salvo)
    {
        if (IsFiring() && m_shotTimer <= 0.0f)
            Fire(1);
        if (m_shotTimer > 0.0f)
            m_shotTimer -= step;
    }
    RecountAmmunition();
    if (profiling)
        crExecutionProfiling_End();
}

bool aiRocketLauncher::Reload()
{
    ReloadWeapons(aiWeaponPointCategory_Rocket);
    return true;
}

void aiRocketLauncher::UpdateAttachedModels()
{
    const aiEntity* carrier = EntityOf(m_entity);
    if (carrier == nullptr || !carrier->IsActive() || carrier->IsDeadOrDying())
    {
        crLog_Fatal("I shouldn't be getting this anymore!\n");
        return;
    }
    const gfxSwarmPlaneInstance* instance = PlaneInstanceOf(carrier);
    for (size_t i = 0; i < m_weapons.size(); ++i)
    {
        const wsLauncherWeapon* weapon = m_weapons[i];
        const int32_t point = GetFirePointIndex(int32_t(i));
        if (weapon == nullptr || !weapon->CanFire() || weapon->GetCharges() <= 0 ||
            !carrier->IsWeaponPointUsable(aiWeaponPointCategory_Rocket, point))
            continue;
        gfxAttachedWeapons_Add(instance, weapon->GetSpec() != nullptr ? weapon->GetSpec()->index : -1,
                               AttachedTransform(*carrier, aiWeaponPointCategory_Rocket, point), m_entity);
    }
}

bool aiRocketLauncher::AnyAttachedWeaponInside(const maVector3D& boxMin, const maVector3D& boxMax,
                                               const maMatrix4x4& matrix) const
{
    const aiEntity* carrier = EntityOf(m_entity);
    if (carrier == nullptr)
        return false;
    int32_t tested = 0;
    // An early way out: once as many loaded weapons have been tested as there are charges, no
    // others can be loaded. Each tested weapon holds at least one charge, so the limit cuts none
    // off as long as m_ammunition matches the charges.
    for (size_t i = 0; i < m_weapons.size() && tested < m_ammunition; ++i)
    {
        const wsLauncherWeapon* weapon = m_weapons[i];
        const int32_t point = GetFirePointIndex(int32_t(i));
        if (weapon == nullptr || !weapon->CanFire() || weapon->GetCharges() <= 0 ||
            !carrier->IsWeaponPointUsable(aiWeaponPointCategory_Rocket, point))
            continue;
        ++tested;
        maVector3D inBox;
        // As with the bombs, the point is in the carrier's frame and is taken into the box's frame
        // by the inverse of the matrix, so the limits can be compared axis by axis.
        maMatrix4x4_InverseTransformPoint(&inBox, matrix,
                                          Row(LocalFirePoint(*carrier, aiWeaponPointCategory_Rocket, point), 3));
        if (inBox.x >= boxMin.x && inBox.x <= boxMax.x && inBox.y >= boxMin.y && inBox.y <= boxMax.y &&
            inBox.z >= boxMin.z && inBox.z <= boxMax.z)
            return true;
    }
    return false;
}
