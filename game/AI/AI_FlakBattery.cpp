/*
 * Picks aircraft for a battery's guns, marks a point ahead of the chosen aircraft and fires a
 * timed burst at it. An update runs in a fixed order: members choose targets and add markers,
 * markers count down and fire, then the guns turn to their aim points. In a network game the host
 * alone chooses targets and raises an event, and AddMarker builds a marker from such an event. The
 * batteries live in one list that the aiFlakBatteries_ functions fill, update and clear.
 */
#include "AI/AI_FlakBattery.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/AI_Entity.h"
#include "AI/AI_EntityManager.h"
#include "AI/AI_FlakGunEntity.h"
#include "AI/AI_FlakZone.h"
#include "AI/AI_MissionSpec.h"
#include "AI/AI_NetworkGame.h"
#include "AI/AI_PlacementRecords.h"
#include "AI/AI_QueryManager.h"
#include "AI/AI_ScriptedObject.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Events/EV_EventTypes.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "DevSupport/DS_DebugMessage.h"
#include "Graphics/Effects/GFX_PreloadedEffects.h"
#include "Maths/MA_Quaternion.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Sound/SO_ParticleEffects.h"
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
constexpr float kRadiansToDegrees = 57.2957795131f;

soStandardSolvaneEffectEventHandler s_soundHandler;
// Owns the batteries. They are held by pointer because a battery passes its own address to
// CreateEffect and so must not move when the list grows.
std::vector<std::unique_ptr<aiFlakBattery>> s_batteries;

maVector3D Sub(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x - b.x, a.y - b.y, a.z - b.z);
}
maVector3D Add(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x + b.x, a.y + b.y, a.z + b.z);
}
maVector3D Scale(const maVector3D& v, float s)
{
    return maVector3D(v.x * s, v.y * s, v.z * s);
}

// Ids are looked up again at each use, so a battery holds no pointers to entities. Null without an
// entity manager.
aiEntity* EntityOf(int32_t id)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetEntity(id) : nullptr;
}

bool IsUsableGun(const aiEntity* gun)
{
    return gun != nullptr && gun->IsActive() && !gun->IsDeadOrDying();
}

// True when something stands between the two points.
bool IsBlocked(const maVector3D& from, const maVector3D& to)
{
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    // Without a physics scene the view counts as clear.
    if (scene == nullptr)
        return false;
    cnCollisionRay ray;
    ray.start = from;
    ray.end = to;
    ray.fraction = 1.0f;
    return scene->RayTest(ray);
}

// The kind is checked before the index is used, because the index is only meaningful among the
// flak weapons when the group was built as a flak launcher.
wsFlakLauncherWeapon* FlakWeaponOf(const aiEntity& gun)
{
    const wsWeaponSystem* system = wsWeaponSystem::GetInstance();
    const wsWeaponGroup* group = gun.GetSelectedWeaponGroup();
    if (system == nullptr || group == nullptr || group->GetBuiltGroupKind() != wsBuiltGroup_FlakLauncher)
        return nullptr;
    return system->GetFlakWeapon(group->GetBuiltGroupIndex());
}

// Six floats in a row can be swapped without a compile error, so keep the order. The shot flags
// keep their defaults here.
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
    // Also keeps the unsigned difference from wrapping: low 5 and high 3 give 5 instead of a range
    // of about four billion.
    if (high <= low)
        return low;
    return low + int32_t(utlRandom_UIntUpTo(random, uint32_t(high - low)));
}
} // namespace

// Copies what it needs from the placement. The guns must already be in the entity manager, because
// ids are resolved here once and those that match no entity are left out.
aiFlakBattery::aiFlakBattery(const aiFlakBatteryPlacement& placement)
    : m_position(placement.position), m_orientation(placement.orientation)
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
    // The array starts zeroed and its last byte is not copied over, so the text ends properly even
    // when it is cut.
    std::strncpy(members, placement.Members.c_str(), sizeof(members) - 1);
    std::vector<int32_t> ids;
    aiScriptedObject_ReadIdList(members, ids);
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    for (int32_t id : ids)
        if (const aiEntity* gun = entities != nullptr ? entities->FindEntityByPlacementId(id) : nullptr)
            m_members.push_back({gun->GetId(), 0.0f});
    m_aimPoints.assign(m_members.size(), maVector3D(0.0f, 0.0f, 0.0f));
    // Until its first shot a gun aims at a point 100 units straight above itself.
    for (size_t i = 0; i < m_members.size(); ++i)
        if (const aiEntity* gun = EntityOf(m_members[i].entity))
            m_aimPoints[i] = Add(gun->GetPosition(), maVector3D(0.0f, 100.0f, 0.0f));
    // Both places that add markers check the same limit, so the list does not reallocate.
    m_markers.reserve(kMaxMarkers);
    // The seed depends on the placement id alone, so a battery draws the same sequence in each
    // run. Id 1 seeds 2246822526.
    utlRandom_Seed(&m_random, uint32_t(m_placementId) * 2246822519u + 7u);
}

aiFlakBattery::~aiFlakBattery() = default;

void aiFlakBattery::Update(float dt)
{
    // Nothing counts down while the battery is off, so its markers wait and carry on when it is
    // switched on again.
    if (!m_active || !aiFlakZone_AADefencesEnabled())
        return;
    if (!aiNetwork_IsNetworkGame() || aiNetwork_IsHost())
        Target(dt);
    FireAtMarkers(dt);
    AimMembers(dt);
}

void aiFlakBattery::Target(float dt)
{
    // Counted once per frame and not per member, because the guns of the battery share one player
    // window.
    m_playerWindowTimer -= dt;
    for (size_t i = 0; i < m_members.size(); ++i)
        UpdateMember(m_members[i], int32_t(i), dt);
}

// Tries to find one gun a target and place a marker for it. The wait is drawn first; a target that
// fails a later test sets it back to zero, so the gun tries again next frame. Finding no target,
// or reaching the marker limit, keeps the full wait.
void aiFlakBattery::UpdateMember(aiFlakBatteryMember& member, int32_t index, float dt)
{
    aiEntity* gun = EntityOf(member.entity);
    if (!IsUsableGun(gun))
        return;
    member.retargetTimer -= dt;
    if (member.retargetTimer > 0.0f)
        return;
    member.retargetTimer = utlRandom_FloatRange(&m_random, m_markerTimeMin, m_markerTimeMax);

    const maVector3D gunPosition = gun->GetPosition();
    aiQueryManager* queries = aiQueryManager::GetInstance();
    if (queries == nullptr)
        return;
    aiQuery query;
    query.m_entityTypeMask = kAircraftTypes;
    query.m_unitTypeMask = kAircraftUnits;
    query.m_queryType = aiQueryType_RandomEnemy;
    query.m_querierId = gun->GetId();
    query.m_tokenCondition = aiQueryTokens_Any;
    query.m_readiness = aiQueryReadiness_Airborne;
    // The search box is a cube, so its corners lie beyond range: with a range of 1000 they are
    // about 1732 away.
    const float range = gun->range;
    query.m_boxMin[0] = gunPosition.x - range;
    query.m_boxMin[1] = gunPosition.y - range;
    query.m_boxMin[2] = gunPosition.z - range;
    query.m_boxMax[0] = gunPosition.x + range;
    query.m_boxMax[1] = gunPosition.y + range;
    query.m_boxMax[2] = gunPosition.z + range;
    aiEntity* target = EntityOf(queries->ExecuteQuery(query));
    if (target == nullptr)
        return;
    if (m_markers.size() >= size_t(kMaxMarkers))
    {
        dsReportError("ai", "Limit of %d flak markers reached.", kMaxMarkers);
        return;
    }
    const maVector3D targetPosition = target->GetPosition();
    const maVector3D offset = Sub(targetPosition, gunPosition);
    const float distance = maVector3D::Length(offset);
    // Written as a negated test so that a NaN distance is refused too; the division below needs a
    // positive one.
    if (!(distance > 0.0f))
    {
        member.retargetTimer = 0.0f;
        return;
    }
    const maVector3D direction = Scale(offset, 1.0f / distance);
    // With a unit direction, y is the cosine of the angle from straight up. An offset of (300,
    // 400, 0) has length 500 and y 0.8, so about 36.9 degrees, which a maxAngle of 45 accepts. The
    // clamp keeps rounding from pushing acos out of its domain.
    const float fromUp = std::acos(std::clamp(direction.y, -1.0f, 1.0f)) * kRadiansToDegrees;
    // The angle is tested first, which saves the ray for targets the gun can tilt to.
    if (fromUp > gun->maxAngle || IsBlocked(Add(gunPosition, Scale(direction, kMuzzleOffset)), targetPosition))
    {
        member.retargetTimer = 0.0f;
        return;
    }
    const float height = targetPosition.y - gunPosition.y;
    // Floor and ceiling are measured from the gun: one standing at y 50 with a ceiling of 500
    // reaches y 550.
    if (distance < gun->minRange || height < gun->floorHeight || height > gun->ceilingHeight)
    {
        member.retargetTimer = 0.0f;
        return;
    }

    int32_t kind = aiFlakMarkerKind_AI;
    const int32_t type = target->currentType;
    // A player aircraft whose settings are disabled matches neither branch and is refused; it is
    // not handled as an AI aircraft.
    if (type == aiEntityType_PlayerAircraft && m_player.enabled)
    {
        // Limits the markers on players that the whole battery places in one window. With a
        // maximum of 2 and a window of 4 seconds, two are placed and further tries are refused
        // until the timer runs out; then the count restarts and a new length is drawn.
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
        // Counted ahead of the sight test below, so a marker refused there still uses one of the
        // window's places.
        ++m_playerWindowMarkers;
        kind = aiFlakMarkerKind_Player;
    }
    else if ((type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft) && m_ai.enabled)
        kind = aiFlakMarkerKind_AI;
    else
    {
        member.retargetTimer = 0.0f;
        return;
    }
    const aiFlakTargetSettings& settings = GetSettings(kind);

    const maVector3D velocity = target->GetVelocity();
    const maVector3D lead = Lead(velocity, settings);
    const int32_t shots = RandomInt(&m_random, settings.shotsMin, settings.shotsMax);
    // A standing target is at its marker at once.
    const float speedSquared = maVector3D::LengthSquared(velocity);
    // Lead length over speed is the flight time to the marker. At speed 100 with a lead of 300 the
    // fuse is 3 - 0.1 = 2.9 seconds. A marker less than 0.1 seconds away gets a negative fuse and
    // is due in the next marker pass.
    const float fuse = speedSquared > 0.0f ? std::sqrt(maVector3D::LengthSquared(lead) / speedSquared) - kFuseLead : 0.0f;
    const maVector3D position = Scatter(*target, lead, settings);
    // A second sight test, on the marker this time: the lead can put it behind an obstacle
    // although the aircraft itself is in view.
    if (IsBlocked(position, gunPosition))
    {
        member.retargetTimer = 0.0f;
        return;
    }
    // Other kinds of entity can be members and are skipped. The copy takes the size of the gun's
    // array, so shotFlags must be at least as long.
    if (auto* flakGun = dynamic_cast<aiFlakGunEntity*>(gun))
        std::memcpy(flakGun->m_gunFlags, settings.shotFlags, sizeof(flakGun->m_gunFlags));
    // The marker refers to its gun by position in m_members, so that list must keep its order
    // while markers exist.
    m_markers.push_back({position, kind, fuse, index, shots});
    if (aiNetwork_IsNetworkGame())
    {
        evEvent_FlakFire record;
        record.batteryId = m_placementId;
        record.targetId = target->GetId();
        // Sent as a point in network time, so a delayed event shortens the receiver's fuse instead
        // of postponing the burst.
        record.arrivalTime = ngTimeManager::GetNetworkTime() + fuse;
        record.shots = shots;
        evEventManager_RaiseEvent(evEventType_FlakFire, &record);
    }
    StartMarkerEffect(position, kind);
}

// The distance flown in pause seconds, held between markerDistMin and markerDistMax without
// changing direction. Velocity 100 and pause 3 give 300; with a maximum of 200 the vector is
// scaled by two thirds. A standing target has no direction to stretch, so its lead stays zero,
// even below the minimum.
maVector3D aiFlakBattery::Lead(const maVector3D& velocity, const aiFlakTargetSettings& settings) const
{
    maVector3D lead = Scale(velocity, settings.pause);
    const float length = maVector3D::Length(lead);
    if (!(length > 0.0f))
        return lead;
    if (length < settings.markerDistMin)
        lead = Scale(lead, settings.markerDistMin / length);
    else if (length > settings.markerDistMax)
        lead = Scale(lead, settings.markerDistMax / length);
    return lead;
}

// Offsets the led position by a random vertical distance turned by a random angle about the
// target's nose axis. In level flight that spreads markers across the flight path; the steeper the
// climb or dive, the more the offset lies along it. A larger markerAccuracy means a wider spread.
maVector3D aiFlakBattery::Scatter(const aiEntity& target, const maVector3D& lead, const aiFlakTargetSettings& settings)
{
    const float r = utlRandom_FloatRange(&m_random, -settings.markerAccuracy, settings.markerAccuracy);
    const float angle = utlRandom_FloatRange(&m_random, 0.0f, kTwoPi);
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, target.GetOrientation());
    maQuaternion spin;
    maQuaternion_FromAxisAngle(&spin, maRotationAboutAxis{angle, forward});
    maVector3D offset;
    maQuaternion_RotateVector(&offset, spin, maVector3D(0.0f, r, 0.0f));
    return Add(Add(target.GetPosition(), lead), offset);
}

void aiFlakBattery::StartMarkerEffect(const maVector3D& position, int32_t kind)
{
    const slEffectID effect = gfxPreloadedEffect_Get(kind == aiFlakMarkerKind_Player ? gfxPreloadedEffect_FlakMarkerBurn
                                                                                       : gfxPreloadedEffect_FlakMarker);
    gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance();
    // The effect is for show: the marker is already stored and fires without it.
    if (effect == nullptr || effects == nullptr)
        return;
    slEffectInstance* instance = nullptr;
    if (effects->CreateEffect(&instance, effect, this) == nullptr)
        return;
    instance->SetPosition(position.x, position.y, position.z);
    effects->ReleaseEffect(&instance);
}

// Counts the markers down and fires at most one shot for each in a frame. Dead time between shots
// is settings.rateOfFire, which is a number of seconds: 0.5 gives two shots a second.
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
        // A marker with 3 shots fires on three expiries and is removed on the fourth. One with 0
        // shots is removed on the first without firing.
        if (--marker.shots < 0)
        {
            // Fired all its shots: the last marker takes its place.
            m_markers[i] = m_markers.back();
            // The index stays put, so the marker moved in gets its countdown in this same pass.
            m_markers.pop_back();
            continue;
        }
        // Added to the overrun and not simply set, which keeps the average pace: -0.02 + 0.5
        // leaves 0.48.
        marker.timer += settings.rateOfFire;
        const maVector3D aim(
            marker.position.x + utlRandom_FloatRange(&m_random, -settings.accuracy, settings.accuracy),
            marker.position.y + utlRandom_FloatRange(&m_random, -settings.accuracy, settings.accuracy),
            marker.position.z + utlRandom_FloatRange(&m_random, -settings.accuracy, settings.accuracy));
        // Counted before the gun is looked up, so a marker runs down at the same pace when its gun
        // no longer resolves.
        ++m_shotsFired;
        m_lastShotAim = aim;
        if (marker.member >= 0 && size_t(marker.member) < m_members.size())
        {
            m_aimPoints[size_t(marker.member)] = aim;
            const aiEntity* gun = EntityOf(m_members[size_t(marker.member)].entity);
            if (wsFlakLauncherWeapon* weapon = gun != nullptr ? FlakWeaponOf(*gun) : nullptr)
            {
                const maVector3D from = gun->GetPosition();
                const maVector3D toAim = Sub(aim, from);
                maMatrix4x4 transform;
                // The lower bound avoids a division by zero when the aim point falls on the gun.
                gfxMatrix_FromPositionAndDirection(&transform, from, Scale(toAim, 1.0f / std::max(maVector3D::Length(toAim), 1e-6f)));
                weapon->SetFireTransform(transform, 0);
                weapon->SetOptions(settings.shotFlags[0], settings.shotFlags[1], settings.shotFlags[2]);
                // The battery sets the pace of its guns.
                weapon->SetReloadTimer(-1.0f);
                weapon->FireWeapon(maVector3D::Length(toAim));
            }
        }
        ++i;
    }
}

// Runs after firing, so guns turn towards this frame's aim point and hold the last one between
// bursts. A shot takes its direction from its own transform and does not wait for the gun to turn.
void aiFlakBattery::AimMembers(float dt)
{
    for (size_t i = 0; i < m_members.size(); ++i)
    {
        aiEntity* gun = EntityOf(m_members[i].entity);
        if (!IsUsableGun(gun))
            continue;
        if (auto* flakGun = dynamic_cast<aiFlakGunEntity*>(gun))
            flakGun->AimAt(dt, m_aimPoints[i]);
    }
}

// Builds a marker from a flak event and returns false when the record does not fit this battery or
// its target is gone. The position is not taken from the record but scattered with this battery's
// own random numbers, so it can differ from the sender's.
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
    const aiEntity* target = EntityOf(record.targetId);
    if (target == nullptr)
        return false;
    const int32_t kind =
        target->currentType == aiEntityType_PlayerAircraft ? aiFlakMarkerKind_Player : aiFlakMarkerKind_AI;
    const aiFlakTargetSettings& settings = GetSettings(kind);
    // The larger of the two is the bound, because RandomInt returns shotsMin when the range is
    // reversed: a minimum of 6 and a maximum of 4 send 6.
    if (record.shots < 0 || record.shots > std::max(settings.shotsMax, settings.shotsMin))
        return false;
    // An infinite arrival time would keep a marker in the list for good.
    if (!std::isfinite(record.arrivalTime))
        return false;
    // An arrival of 52.9 read at time 50.4 leaves 2.5 seconds; one already past gives zero, so the
    // burst starts in the next marker pass.
    const float fuse = std::max(record.arrivalTime - ngTimeManager::GetNetworkTime(), 0.0f);
    const maVector3D lead = Lead(target->GetVelocity(), settings);
    const maVector3D position = Scatter(*target, lead, settings);
    // The sender's gun is not used, so one is drawn; the upper end of size - 1 keeps the index in
    // range.
    const int32_t member = RandomInt(&m_random, 0, int32_t(m_members.size()) - 1);
    m_markers.push_back({position, kind, fuse, member, record.shots});
    StartMarkerEffect(position, kind);
    return true;
}

void aiFlakBattery::OnEffectFinished(slEffectInstance* instance)
{
    s_soundHandler.OnEffectFinished(instance);
}

void aiFlakBattery::OnEffectEvent(slEffectInstance* instance, int32_t type, const char* text)
{
    s_soundHandler.OnEffectEvent(instance, type, text);
}

// ---------------------------------------------------------------------------

void aiFlakBatteries_Create(const aiMissionSpec& spec)
{
    // Clearing first means a second call replaces the batteries instead of doubling them.
    s_batteries.clear();
    for (uint32_t i = 0; i < spec.GetFlakBatteryCount(); ++i)
        if (const aiFlakBatteryPlacement* placement = spec.GetFlakBattery(i))
            s_batteries.push_back(std::make_unique<aiFlakBattery>(*placement));
}

void aiFlakBatteries_Destroy()
{
    s_batteries.clear();
}

void aiFlakBatteries_Update(float dt)
{
    for (const std::unique_ptr<aiFlakBattery>& battery : s_batteries)
        battery->Update(dt);
}

// When two batteries share a placement id, the first in the list is found.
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

// Takes ownership. The battery must not be null, since updating and finding use the entries
// without a test. The reference is good until the list is cleared.
aiFlakBattery& aiFlakBatteries_Add(std::unique_ptr<aiFlakBattery> battery)
{
    s_batteries.push_back(std::move(battery));
    return *s_batteries.back();
}

// False means that no battery has this id, not that the state was already set.
bool aiFlakBattery_SetActive(int32_t placementId, bool active)
{
    aiFlakBattery* battery = aiFlakBatteries_Find(placementId);
    if (battery == nullptr)
        return false;
    battery->SetActive(active);
    return true;
}

bool aiFlakBattery_ApplyNetworkFlakFire(const evEvent_FlakFire& record)
{
    aiFlakBattery* battery = aiFlakBatteries_Find(record.batteryId);
    return battery != nullptr && battery->AddMarker(record);
}
