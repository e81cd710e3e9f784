/*
 * Runs groups of anti-aircraft guns that shoot at markers placed ahead of aircraft rather than at
 * the aircraft themselves. Each update first lets ready guns pick targets and place markers, then
 * counts down the markers' fuses and fires at them, then turns the guns. In a network game only
 * the host picks targets; markers described by an event record come in through AddMarker. Guns are
 * known by their index, shared by the member list, the aim points and the markers, so that order
 * must not change. The game is reached through a replaceable world interface, whose default is the
 * running game.
 */
#include "AI/SkyDefences/AI_FlakBattery.h"
#include "Maths/MA_VectorValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/SkyDefences/AI_FlakGunEntity.h"
#include "AI/SkyDefences/AI_FlakZone.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Scripting/AI_ScriptedObject.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Events/EV_EventTypes.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Scene/Effects/GFX_PreloadedEffects.h"
#include "Maths/MA_Quaternion.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "AI/World/AI_SoundEffectHandler.h"
#include "WeaponSystem/WS_FlakLauncherWeapon.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
constexpr uint32_t kAircraftTypes = 7;      // simple AI, complex AI and player aircraft
constexpr uint32_t kAircraftUnits = 16414;  // fighter .. bomber and night fighter
// The line of sight starts this far out of the barrel.
constexpr float kMuzzleOffset = 2.5f;
// A marker's fuse is this much shorter than the target's flight to it.
constexpr float kFuseLead = 0.1f;
constexpr float kTwoPi = 6.28318530718f;
constexpr float kFlakRadiansToDegrees = 57.2957795131f;

aiSoundEffectHandler s_soundHandler;
// Owns the batteries; the find and get functions below hand out plain pointers that end with
// Create or Destroy.
std::vector<std::unique_ptr<aiFlakBattery>> s_batteries;

using maVectorOps::Sub;
using maVectorOps::Add;
maVector3D FlakScale(const maVector3D& v, float s)
{
    return maVector3D(v.x * s, v.y * s, v.z * s);
}

aiEntity* EntityOf(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetEntity(id) : nullptr;
}

// Null unless the selected weapon group was built as a flak launcher, since the built index is
// used to look up a flak weapon.
wsFlakLauncherWeapon* FlakWeaponOf(const aiEntity& gun)
{
    const wsWeaponSystem* system = wsWeaponSystem::GetInstance();
    const wsWeaponGroup* group = gun.GetSelectedWeaponGroup();
    if (system == nullptr || group == nullptr || group->GetBuiltGroupKind() != wsBuiltGroup_FlakLauncher)
        return nullptr;
    return system->GetFlakWeapon(group->GetBuiltGroupIndex());
}

// The running game's entities, queries, scene and weapons.
class GameWorld : public aiFlakBatteryWorld
{
public:
    // A dead or inactive gun still answers true with usable cleared, so callers test both. On
    // false the output is left untouched.
    bool GetGun(int32_t entity, aiFlakGunInfo* gun) override
    {
        const aiEntity* found = EntityOf(entity);
        if (found == nullptr)
            return false;
        gun->position = found->GetPosition();
        gun->range = found->range;
        gun->maxAngle = found->maxAngle;
        gun->minRange = found->minRange;
        gun->floorHeight = found->floorHeight;
        gun->ceilingHeight = found->ceilingHeight;
        gun->usable = found->IsActive() && !found->IsDeadOrDying();
        return true;
    }
    bool GetTarget(int32_t entity, aiFlakTargetInfo* target) override
    {
        const aiEntity* found = EntityOf(entity);
        if (found == nullptr)
            return false;
        target->position = found->GetPosition();
        target->velocity = found->GetVelocity();
        target->orientation = found->GetOrientation();
        target->entityType = found->currentType;
        return true;
    }
    // Without a query manager the answer is -1, which UpdateMember reads as no target.
    int32_t FindTarget(const aiQuery& query) override
    {
        aiQueryManager* queries = aiQueryManager::GetInstance();
        return queries != nullptr ? queries->ExecuteQuery(query) : -1;
    }
    bool IsBlocked(const maVector3D& from, const maVector3D& to) override
    {
        // With no physics scene nothing blocks the line of sight.
        const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
        if (scene == nullptr)
            return false;
        cnCollisionRay ray;
        ray.start = from;
        ray.end = to;
        ray.fraction = 1.0f;
        return scene->RayTest(ray);
    }
    void SetGunFlags(int32_t gun, const uint8_t flags[3]) override
    {
        // The cast gives null both for a missing entity and for one of another class, so either is
        // passed over.
        if (auto* flakGun = dynamic_cast<aiFlakGunEntity*>(EntityOf(gun)))
            std::memcpy(flakGun->m_gunFlags, flags, sizeof(flakGun->m_gunFlags));
    }
    void FireGun(int32_t gun, const maVector3D& aim, const uint8_t flags[3]) override
    {
        const aiEntity* found = EntityOf(gun);
        wsFlakLauncherWeapon* weapon = found != nullptr ? FlakWeaponOf(*found) : nullptr;
        if (weapon == nullptr)
            return;
        const maVector3D from = found->GetPosition();
        const maVector3D toAim = Sub(aim, from);
        const float distance = maVector3D::Length(toAim);
        maMatrix4x4 transform;
        // The shot leaves from the gun's position straight towards the aim point, whatever way the
        // barrel is turned at the moment. An aim point on the gun itself has no direction, so up
        // is used instead of dividing by zero.
        gfxMatrix_FromPositionAndDirection(&transform, from,
                                           distance > 0.0f ? FlakScale(toAim, 1.0f / distance) : maVector3D(0.0f, 1.0f, 0.0f));
        weapon->SetFireTransform(transform, 0);
        weapon->SetOptions(flags[0], flags[1], flags[2]);
        // The battery sets the pace of its guns.
        weapon->SetReloadTimer(-1.0f);
        weapon->FireWeapon(distance);
    }
    void AimGun(int32_t gun, float dt, const maVector3D& aim) override
    {
        if (auto* flakGun = dynamic_cast<aiFlakGunEntity*>(EntityOf(gun)))
            flakGun->AimAt(dt, aim);
    }
};

// The values are passed by position and mostly share a type, so a swapped pair would still
// compile; keep both calls in the constructor in this order.
aiFlakTargetSettings ReadSettings(float accuracy, float markerAccuracy, float rateOfFire, float pause, float distMin,
                                  float distMax, int32_t shotsMin, int32_t shotsMax, bool enabled)
{
    aiFlakTargetSettings settings;
    settings.accuracy = accuracy;
    settings.markerAccuracy = markerAccuracy;
    settings.rateOfFire = rateOfFire;
    settings.pause = pause;
    settings.markerDistMin = distMin;
    settings.markerDistMax = distMax;
    settings.shotsMin = shotsMin;
    settings.shotsMax = shotsMax;
    settings.enabled = enabled;
    return settings;
}

int32_t RandomInt(utlRandom* random, int32_t low, int32_t high)
{
    // Besides giving an empty range a result, this keeps a negative difference from the unsigned
    // cast below: -1 would become 4294967295.
    if (high <= low)
        return low;
    return low + int32_t(utlRandom_UIntUpTo(random, uint32_t(high - low)));
}
} // namespace

// The world is set in the initialiser list because AddMember already asks it for gun positions.
// The gun entities must exist before the battery is built, as ids are resolved here once.
aiFlakBattery::aiFlakBattery(const aiFlakBatteryPlacement& placement)
    : m_position(placement.position), m_orientation(placement.orientation), m_world(&aiFlakBatteryWorld_GetDefault())
{
    m_active = aiScriptedObject_StateOf(placement) == 1;
    m_placementId = placement.GetPlacementID();
    m_markerTimeMin = placement.MarkerTimeMin_AI;
    m_markerTimeMax = placement.MarkerTimeMax_AI;
    m_markerTimeMinPlayer = placement.MarkerTimeMin_Player;
    m_markerTimeMaxPlayer = placement.MarkerTimeMax_Player;
    m_maxMarkersPlayer = placement.MaxMarkers_Player;
    m_ai = ReadSettings(placement.Accuracy_AI, placement.MarkerAccuracy_AI, placement.RateOfFire_AI, placement.Pause_AI,
                        placement.MarkerDistMin_AI, placement.MarkerDistMax_AI, placement.ShotsMin_AI,
                        placement.ShotsMax_AI, placement.Enabled_AI);
    m_player = ReadSettings(placement.Accuracy_Player, placement.MarkerAccuracy_Player, placement.RateOfFire_Player,
                            placement.Pause_Player, placement.MarkerDistMin_Player, placement.MarkerDistMax_Player,
                            placement.ShotsMin_Player, placement.ShotsMax_Player, placement.Enabled_Player);
    // Player markers spare the team's AI; AI markers hurt every aircraft.
    m_player.shotFlags[2] = 0;

    // At most 255 characters of ids.
    char members[256] = {};
    // The buffer is zero-filled and its last byte is never written, so the text stays terminated
    // even when the list is cut.
    std::strncpy(members, placement.Members.c_str(), sizeof(members) - 1);
    std::vector<int32_t> ids;
    aiScriptedObject_ReadIdList(members, ids);
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // Ids without an entity are skipped, so member indices count the guns found: with ids 10, 11
    // and 12 and no entity for 11, gun 12 becomes member 1.
    for (int32_t id : ids)
        if (const aiEntity* gun = entities != nullptr ? entities->FindEntityByPlacementId(id) : nullptr)
            AddMember(gun->GetId());
    // Both places that add markers refuse at this limit, so the list never has to grow its storage
    // during play.
    m_markers.reserve(kMaxMarkers);
    // Seeding from the placement id gives a battery the same random sequence whenever it is built.
    // The odd multiplier keeps different ids on different seeds; id 0 gives 7.
    utlRandom_Seed(&m_random, uint32_t(m_placementId) * 2246822519u + 7u);
}

aiFlakBattery::~aiFlakBattery() = default;

// Null goes back to the running game. The battery only keeps the pointer, so the caller's world
// must outlive its use here.
void aiFlakBattery::SetWorld(aiFlakBatteryWorld* world)
{
    m_world = world != nullptr ? world : &aiFlakBatteryWorld_GetDefault();
}

void aiFlakBattery::AddMember(int32_t entity)
{
    // The zero timer lets the gun look for a target on the first targeting pass. The aim point
    // pushed below must stay at the same index as this entry.
    m_members.push_back({entity, 0.0f});
    aiFlakGunInfo gun;
    // Until they have a marker the guns point straight up.
    const maVector3D above = m_world->GetGun(entity, &gun) ? Add(gun.position, maVector3D(0.0f, 100.0f, 0.0f))
                                                           : maVector3D(0.0f, 100.0f, 0.0f);
    m_aimPoints.push_back(above);
}

// An inactive battery also stops its markers: their fuses stand still and go on when it is active
// again. Aiming comes last so that guns turn to the points just fired at.
void aiFlakBattery::Update(float dt)
{
    if (!m_active || !aiFlakZone_AADefencesEnabled())
        return;
    if (!aiNetwork_IsNetworkGame() || aiNetwork_IsHost())
        Target(dt);
    FireAtMarkers(dt);
    AimMembers(dt);
}

void aiFlakBattery::Target(float dt)
{
    // The window is shared by the whole battery, so it is counted down once here and not for each
    // gun.
    m_playerWindowTimer -= dt;
    for (size_t i = 0; i < m_members.size(); ++i)
        UpdateMember(m_members[i], int32_t(i), dt);
}

// Takes one gun from search to marker. Every test has to pass before a marker is stored, and the
// gun's timer decides how soon a failed attempt is repeated.
void aiFlakBattery::UpdateMember(aiFlakBatteryMember& member, int32_t index, float dt)
{
    aiFlakGunInfo gun;
    if (!m_world->GetGun(member.entity, &gun) || !gun.usable)
        return;
    member.retargetTimer -= dt;
    if (member.retargetTimer > 0.0f)
        return;
    // Drawn before the search, so finding no target or a full marker list costs the whole wait.
    // The rejections further down set the timer to zero instead, and the gun tries again on the
    // next update.
    member.retargetTimer = utlRandom_FloatRange(&m_random, m_markerTimeMin, m_markerTimeMax);

    aiQuery query;
    query.m_entityTypeMask = kAircraftTypes;
    query.m_unitTypeMask = kAircraftUnits;
    query.m_queryType = aiQueryType_RandomEnemy;
    query.m_querierId = member.entity;
    query.m_tokenCondition = aiQueryTokens_Any;
    query.m_readiness = aiQueryReadiness_Airborne;
    // The search box is a cube around the gun, so its corners lie beyond the range: with range
    // 1000 they are about 1732 away.
    query.m_boxMin[0] = gun.position.x - gun.range;
    query.m_boxMin[1] = gun.position.y - gun.range;
    query.m_boxMin[2] = gun.position.z - gun.range;
    query.m_boxMax[0] = gun.position.x + gun.range;
    query.m_boxMax[1] = gun.position.y + gun.range;
    query.m_boxMax[2] = gun.position.z + gun.range;
    const int32_t targetId = m_world->FindTarget(query);
    aiFlakTargetInfo target;
    if (targetId == -1 || !m_world->GetTarget(targetId, &target))
        return;
    if (m_markers.size() >= size_t(kMaxMarkers))
    {
        dsReportError("ai", "Limit of %d flak markers reached.", kMaxMarkers);
        return;
    }
    const maVector3D offset = Sub(target.position, gun.position);
    const float distance = maVector3D::Length(offset);
    // Written as a negation so that a NaN distance is turned away along with zero, which has no
    // direction.
    if (!(distance > 0.0f))
    {
        member.retargetTimer = 0.0f;
        return;
    }
    const maVector3D direction = FlakScale(offset, 1.0f / distance);
    // The y part of a unit vector is the cosine of its angle from straight up: 0.5 gives 60
    // degrees, too low for a gun with maxAngle 45. The clamp keeps rounding just past 1 from
    // making acos return NaN.
    const float fromUp = std::acos(std::clamp(direction.y, -1.0f, 1.0f)) * kFlakRadiansToDegrees;
    // The angle is tested first, which saves the ray test for targets the barrel can't reach.
    if (fromUp > gun.maxAngle ||
        m_world->IsBlocked(Add(gun.position, FlakScale(direction, kMuzzleOffset)), target.position))
    {
        member.retargetTimer = 0.0f;
        return;
    }
    // Floor and ceiling are measured from the gun, not from sea level: a target at 300 over a gun
    // at 50 has height 250.
    const float height = target.position.y - gun.position.y;
    if (distance < gun.minRange || height < gun.floorHeight || height > gun.ceilingHeight)
    {
        member.retargetTimer = 0.0f;
        return;
    }

    int32_t kind = aiFlakMarkerKind_AI;
    // With player fire disabled a player aircraft fails the next branch too, because that accepts
    // only AI aircraft, and so ends in the rejection.
    if (target.entityType == aiEntityType_PlayerAircraft && m_player.enabled)
    {
        // Limits markers on players per time window. With a maximum of 2 and a window of 10
        // seconds, a third marker is refused until the 10 seconds are over; the next one then
        // opens a new window and counts as its first.
        if (m_playerWindowTimer > 0.0f && m_playerWindowMarkers >= m_maxMarkersPlayer)
        {
            member.retargetTimer = 0.0f;
            return;
        }
        if (m_playerWindowTimer <= 0.0f)
        {
            m_playerWindowMarkers = 0;
            m_playerWindowTimer = utlRandom_FloatRange(&m_random, m_markerTimeMinPlayer, m_markerTimeMaxPlayer);
        }
        ++m_playerWindowMarkers;
        kind = aiFlakMarkerKind_Player;
    }
    else if ((target.entityType == aiEntityType_SimpleAIAircraft ||
              target.entityType == aiEntityType_ComplexAIAircraft) &&
             m_ai.enabled)
        kind = aiFlakMarkerKind_AI;
    else
    {
        member.retargetTimer = 0.0f;
        return;
    }
    const aiFlakTargetSettings& settings = GetSettings(kind);

    const maVector3D lead = Lead(target.velocity, settings);
    const int32_t shots = RandomInt(&m_random, settings.shotsMin, settings.shotsMax);
    // A standing target is at its marker at once.
    const float speedSquared = maVector3D::LengthSquared(target.velocity);
    // The fuse is the time the target needs to cover the lead distance, less a little. At speed
    // 100 and pause 2 the lead is 200 and the fuse 1.9 seconds; a markerDistMax of 150 shortens
    // that to 1.4. A negative result means firing at once.
    const float fuse =
        speedSquared > 0.0f ? std::sqrt(maVector3D::LengthSquared(lead) / speedSquared) - kFuseLead : 0.0f;
    const maVector3D position = Scatter(target, lead, settings);
    // The target was visible, but the marker lies ahead of it and off to a side, so the line to
    // the gun is tested again.
    if (m_world->IsBlocked(position, gun.position))
    {
        member.retargetTimer = 0.0f;
        return;
    }
    m_world->SetGunFlags(member.entity, settings.shotFlags);
    m_markers.push_back({position, kind, fuse, index, shots});
    // The record carries the arrival as absolute network time, so a receiver can subtract its own
    // present time. The position is not sent: AddMarker works out its own from the target and its
    // own random numbers.
    if (aiNetwork_IsNetworkGame())
    {
        evEvent_FlakFire record;
        record.batteryId = m_placementId;
        record.targetId = targetId;
        record.arrivalTime = ngTimeManager::GetNetworkTime() + fuse;
        record.shots = shots;
        evEventManager_RaiseEvent(evEventType_FlakFire, &record);
    }
    StartMarkerEffect(position, kind);
}

// Distance flown during the pause, held between the two marker distances. Speed 50 and pause 3
// give 150, which a minimum of 200 stretches to 200. A target standing still has no direction to
// stretch, so its lead stays zero.
maVector3D aiFlakBattery::Lead(const maVector3D& velocity, const aiFlakTargetSettings& settings) const
{
    maVector3D lead = FlakScale(velocity, settings.pause);
    const float length = maVector3D::Length(lead);
    if (!(length > 0.0f))
        return lead;
    if (length < settings.markerDistMin)
        lead = FlakScale(lead, settings.markerDistMin / length);
    else if (length > settings.markerDistMax)
        lead = FlakScale(lead, settings.markerDistMax / length);
    return lead;
}

// Turns an upward offset of random length about the aircraft's forward axis. In level flight the
// marker therefore lands above, below or beside the path: length 10 turned by 90 degrees is 10 to
// one side.
maVector3D aiFlakBattery::Scatter(const aiFlakTargetInfo& target, const maVector3D& lead,
                                  const aiFlakTargetSettings& settings)
{
    const float r = utlRandom_FloatRange(&m_random, -settings.markerAccuracy, settings.markerAccuracy);
    const float angle = utlRandom_FloatRange(&m_random, 0.0f, kTwoPi);
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, target.orientation);
    maQuaternion spin;
    maQuaternion_FromAxisAngle(&spin, maRotationAboutAxis{angle, forward});
    maVector3D offset;
    maQuaternion_RotateVector(&offset, spin, maVector3D(0.0f, r, 0.0f));
    return Add(Add(target.position, lead), offset);
}

void aiFlakBattery::StartMarkerEffect(const maVector3D& position, int32_t kind)
{
    const slEffectID effect = gfxPreloadedEffect_Get(kind == aiFlakMarkerKind_Player ? gfxPreloadedEffect_FlakMarkerBurn
                                                                                       : gfxPreloadedEffect_FlakMarker);
    gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance();
    if (effect == nullptr || effects == nullptr)
        return;
    slEffectInstance* instance = nullptr;
    if (effects->CreateEffect(&instance, effect, this) == nullptr)
        return;
    instance->SetPosition(position.x, position.y, position.z);
    // The marker plays on by itself; only the hold goes (a release would end it at once).
    slEffectPointer{instance}.Release();
}

// A marker with fuse 1, two shots and a rate of 0.5 fires at 1.0 and 1.5 seconds and is removed at
// 2.0. It fires at most once per call, however long the frame.
void aiFlakBattery::FireAtMarkers(float dt)
{
    for (size_t i = 0; i < m_markers.size();)
    {
        aiFlakMarker& marker = m_markers[i];
        marker.timer -= dt;
        const aiFlakTargetSettings& settings = GetSettings(marker.kind);
        if (marker.timer > 0.0f)
        {
            ++i;
            continue;
        }
        if (--marker.shots < 0)
        {
            // Fired all its shots: the last marker takes its place.
            m_markers[i] = m_markers.back();
            // The index stays put, because the marker moved into this slot has not been counted
            // down yet in this pass.
            m_markers.pop_back();
            continue;
        }
        // Adding keeps the overshoot, so the pace holds on average: a timer at -0.02 with a rate
        // of 0.5 goes to 0.48.
        marker.timer += settings.rateOfFire;
        const maVector3D aim(
            marker.position.x + utlRandom_FloatRange(&m_random, -settings.accuracy, settings.accuracy),
            marker.position.y + utlRandom_FloatRange(&m_random, -settings.accuracy, settings.accuracy),
            marker.position.z + utlRandom_FloatRange(&m_random, -settings.accuracy, settings.accuracy));
        ++m_shotsFired;
        m_lastShotAim = aim;
        if (marker.member >= 0 && size_t(marker.member) < m_members.size())
        {
            // Kept after the marker is gone, so the gun goes on pointing at its last shot until it
            // gets another.
            m_aimPoints[size_t(marker.member)] = aim;
            m_world->FireGun(m_members[size_t(marker.member)].entity, aim, settings.shotFlags);
        }
        ++i;
    }
}

void aiFlakBattery::AimMembers(float dt)
{
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        aiFlakGunInfo gun;
        if (m_world->GetGun(m_members[i].entity, &gun) && gun.usable)
            m_world->AimGun(m_members[i].entity, dt, m_aimPoints[i]);
    }
}

// Builds a marker from an event record instead of a search. The record is checked before anything
// is stored, and the marker's kind comes from the target's type, not from the record.
bool aiFlakBattery::AddMarker(const evEvent_FlakFire& record)
{
    if (m_markers.size() >= size_t(kMaxMarkers))
    {
        dsReportError("ai", "Limit of %d flak markers reached.", kMaxMarkers);
        return false;
    }
    // A battery without guns has nobody to fire.
    if (m_members.empty())
        return false;
    aiFlakTargetInfo target;
    if (record.targetId < 0 || !m_world->GetTarget(record.targetId, &target))
        return false;
    const int32_t kind =
        target.entityType == aiEntityType_PlayerAircraft ? aiFlakMarkerKind_Player : aiFlakMarkerKind_AI;
    const aiFlakTargetSettings& settings = GetSettings(kind);
    // The larger of the two limits is used because RandomInt returns the minimum when the range is
    // reversed: with minimum 5 and maximum 3 the sender draws 5, which must be accepted.
    if (record.shots < 0 || record.shots > std::max(settings.shotsMax, settings.shotsMin))
        return false;
    // An infinite time would leave a marker that never fires and never gives its place back.
    if (!std::isfinite(record.arrivalTime))
        return false;
    // A record that comes late fires on the next update: arrival 12.0 read at 12.3 gives 0, not
    // -0.3.
    const float fuse = std::max(record.arrivalTime - ngTimeManager::GetNetworkTime(), 0.0f);
    const maVector3D lead = Lead(target.velocity, settings);
    const maVector3D position = Scatter(target, lead, settings);
    // The record names no gun, so one is drawn. The list is not empty here, and a single gun gives
    // index 0 without a draw.
    const int32_t member = RandomInt(&m_random, 0, int32_t(m_members.size()) - 1);
    m_markers.push_back({position, kind, fuse, member, record.shots});
    StartMarkerEffect(position, kind);
    return true;
}

void aiFlakBattery::OnEffectFinished(slEffectInstance* instance)
{
    // All batteries pass their effect callbacks to one shared sound handler.
    s_soundHandler.OnEffectFinished(instance);
}

void aiFlakBattery::OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event)
{
    s_soundHandler.OnEffectEvent(instance, event);
}

// ---------------------------------------------------------------------------

void aiFlakBatteries_Create(const aiMissionSpec& spec)
{
    // Batteries of an earlier mission go first, which ends every pointer handed out for them. Null
    // placements are skipped, so an index here need not match the one in the mission spec.
    s_batteries.clear();
    for (uint32_t i = 0; i < spec.GetFlakBatteryCount(); ++i)
        if (const aiFlakBatteryPlacement* placement = spec.GetFlakBattery(i))
            s_batteries.push_back(std::make_unique<aiFlakBattery>(*placement));
}

void aiFlakBatteries_Destroy()
{
    // Release the storage too: it lives in the mission's pool, which must be empty at its end.
    std::vector<std::unique_ptr<aiFlakBattery>>().swap(s_batteries);
}

void aiFlakBatteries_Update(float dt)
{
    for (const std::unique_ptr<aiFlakBattery>& battery : s_batteries)
        battery->Update(dt);
}

aiFlakBattery* aiFlakBatteries_Find(int32_t placementId)
{
    for (const std::unique_ptr<aiFlakBattery>& battery : s_batteries)
        if (battery->GetPlacementId() == placementId)
            return battery.get();
    return nullptr;
}

uint32_t aiFlakBatteries_GetCount()
{
    return uint32_t(s_batteries.size());
}

aiFlakBattery* aiFlakBatteries_Get(uint32_t index)
{
    return index < s_batteries.size() ? s_batteries[index].get() : nullptr;
}

// The reference stays good when more batteries are added, since the list moves only the owning
// pointers and not the batteries.
aiFlakBattery& aiFlakBatteries_Add(std::unique_ptr<aiFlakBattery> battery)
{
    s_batteries.push_back(std::move(battery));
    return *s_batteries.back();
}

aiFlakBatteryWorld& aiFlakBatteryWorld_GetDefault()
{
    // Made on the first call, so a battery can be constructed at any time without setting up a
    // world first.
    static GameWorld world;
    return world;
}

bool aiFlakBattery_SetActive(int32_t placementId, bool active)
{
    aiFlakBattery* battery = aiFlakBatteries_Find(placementId);
    if (battery == nullptr)
        return false;
    battery->SetActive(active);
    return true;
}

// False when no battery has the id or when AddMarker turns the record down, so the batteries must
// be created before records are applied.
bool aiFlakBattery_ApplyNetworkFlakFire(const evEvent_FlakFire& record)
{
    aiFlakBattery* battery = aiFlakBatteries_Find(record.batteryId);
    return battery != nullptr && battery->AddMarker(record);
}
