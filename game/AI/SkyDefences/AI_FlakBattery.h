#pragma once
// Flak batteries: groups of flak guns that fire barrages at aircraft. Each member gun now and
// then asks for a random enemy aircraft in its range; the battery then places a marker a short
// lead ahead of it, which that gun fires a number of shots at. AI aircraft and the player have
// separate settings, and the player is marked at most MaxMarkers_Player times per window. In a
// network game the host decides the markers and the other machines place the same markers
// from its flak-fire messages. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "AI/SkyDefences/AI_FlakMarker.h"
#include "SL_Effects.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "Utility/UTL_Random.h"

class aiFlakBatteryPlacement;
class aiMissionSpec;
struct evEvent_FlakFire;

struct aiFlakBatteryMember
{
    // Entity id of the gun.
    int32_t entity = -1;
    // Seconds until it looks for a target again.
    float retargetTimer = 0.0f;
};

// The settings of one kind of target (AI aircraft or the player).
struct aiFlakTargetSettings
{
    float accuracy = 1.0f;
    float markerAccuracy = 1.0f;
    // Seconds between two shots at a marker.
    float rateOfFire = 1.0f;
    // Lead time.
    float pause = 1.0f;
    float markerDistMin = 1.0f;
    float markerDistMax = 1.0f;
    int32_t shotsMin = 1;
    int32_t shotsMax = 1;
    bool enabled = true;
    // The shot flags handed to the gun's flak weapon for markers of this kind (damage player,
    // damage AI, damage team AI).
    uint8_t shotFlags[3] = {1, 1, 1};
};

struct aiQuery;

// What a battery reads of and does to the world: its guns and targets by entity id, the target
// query, lines of sight and the guns' weapons. The default goes to the entity manager, the
// query manager, the physics scene and the weapon system; tests put in their own.
struct aiFlakGunInfo
{
    maVector3D position;
    // Targeting range, largest angle from straight up (degrees), shortest range and the
    // heights above the gun a target must lie between.
    float range;
    float maxAngle;
    float minRange;
    float floorHeight;
    float ceilingHeight;
    // Active, and neither dying nor dead.
    bool usable;
};
struct aiFlakTargetInfo
{
    maVector3D position;
    maVector3D velocity;
    maQuaternion orientation;
    int32_t entityType;
};
class aiFlakBatteryWorld
{
public:
    virtual ~aiFlakBatteryWorld() {}
    virtual bool GetGun(int32_t entity, aiFlakGunInfo* gun) = 0;
    virtual bool GetTarget(int32_t entity, aiFlakTargetInfo* target) = 0;
    // The entity id found, -1 for none.
    virtual int32_t FindTarget(const aiQuery& query) = 0;
    // True when something stands between the points.
    virtual bool IsBlocked(const maVector3D& from, const maVector3D& to) = 0;
    // The shot flags the gun's next shots take (damage player, AI, team AI).
    virtual void SetGunFlags(int32_t gun, const uint8_t flags[3]) = 0;
    // One shot of the gun's flak weapon at the point.
    virtual void FireGun(int32_t gun, const maVector3D& aim, const uint8_t flags[3]) = 0;
    // The gun's own aim step towards the point.
    virtual void AimGun(int32_t gun, float dt, const maVector3D& aim) = 0;
};
aiFlakBatteryWorld& aiFlakBatteryWorld_GetDefault();

class aiFlakBattery : public slEffectEventHandler
{
public:
    static constexpr int32_t kMaxMarkers = 200;

    // Copies the placement's settings; members are looked up by placement id (unknown ids are
    // skipped).
    explicit aiFlakBattery(const aiFlakBatteryPlacement& placement);
    ~aiFlakBattery() override;
    aiFlakBattery(const aiFlakBattery&) = delete;
    aiFlakBattery& operator=(const aiFlakBattery&) = delete;

    // Once per frame from the entity manager's update.
    void Update(float dt);
    // A flak-fire record from the host: places the same marker here. False (nothing placed)
    // when the record is refused.
    bool AddMarker(const evEvent_FlakFire& record);

    // Null goes back to the default.
    void SetWorld(aiFlakBatteryWorld* world);
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    int32_t GetPlacementId() const { return m_placementId; }
    const maVector3D& GetPosition() const { return m_position; }
    const maQuaternion& GetOrientation() const { return m_orientation; }

    const std::vector<aiFlakBatteryMember>& GetMembers() const { return m_members; }
    // Adds a member gun by entity id.
    void AddMember(int32_t entity);
    const std::vector<aiFlakMarker>& GetMarkers() const { return m_markers; }
    float GetPlayerWindowTimer() const { return m_playerWindowTimer; }
    int32_t GetPlayerWindowMarkers() const { return m_playerWindowMarkers; }
    const aiFlakTargetSettings& GetSettings(int32_t kind) const { return kind == aiFlakMarkerKind_Player ? m_player : m_ai; }
    aiFlakTargetSettings& GetSettings(int32_t kind) { return kind == aiFlakMarkerKind_Player ? m_player : m_ai; }
    int32_t GetMaxMarkersPlayer() const { return m_maxMarkersPlayer; }
    // Shots fired at markers so far, and the last shot's aim point.
    uint32_t GetShotsFired() const { return m_shotsFired; }
    const maVector3D& GetLastShotAim() const { return m_lastShotAim; }

    // Effect events of the marker effects.
    void OnEffectFinished(slEffectInstance* instance) override;
    void OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event) override;

private:
    void Target(float dt);
    void UpdateMember(aiFlakBatteryMember& member, int32_t index, float dt);
    void FireAtMarkers(float dt);
    void AimMembers(float dt);
    // The lead of a target flying at the velocity, clamped to the kind's distances.
    maVector3D Lead(const maVector3D& velocity, const aiFlakTargetSettings& settings) const;
    // The marker position: target + lead + scatter about the target's forward axis.
    maVector3D Scatter(const aiFlakTargetInfo& target, const maVector3D& lead, const aiFlakTargetSettings& settings);
    void StartMarkerEffect(const maVector3D& position, int32_t kind);

    maVector3D m_position;
    maQuaternion m_orientation;
    bool m_active = true;
    int32_t m_placementId = -1;
    float m_playerWindowTimer = 0.0f;
    int32_t m_playerWindowMarkers = 0;
    float m_markerTimeMin = 1.0f;
    float m_markerTimeMax = 1.0f;
    float m_markerTimeMinPlayer = 1.0f;
    float m_markerTimeMaxPlayer = 1.0f;
    int32_t m_maxMarkersPlayer = 1;
    aiFlakTargetSettings m_ai;
    aiFlakTargetSettings m_player;
    std::vector<aiFlakBatteryMember> m_members;
    std::vector<aiFlakMarker> m_markers;
    // Each member's aim point (its gun turns towards it).
    std::vector<maVector3D> m_aimPoints;
    aiFlakBatteryWorld* m_world;
    uint32_t m_shotsFired = 0;
    maVector3D m_lastShotAim = maVector3D(0.0f, 0.0f, 0.0f);
    utlRandom m_random;
};

// The mission's batteries, owned with the entity manager's lifetime: made from the mission's
// "AIFlakBattery" placements, updated once per frame, found by placement id.
void aiFlakBatteries_Create(const aiMissionSpec& spec);
void aiFlakBatteries_Destroy();
void aiFlakBatteries_Update(float dt);
// The battery with the placement id, or null.
aiFlakBattery* aiFlakBatteries_Find(int32_t placementId);
uint32_t aiFlakBatteries_GetCount();
aiFlakBattery* aiFlakBatteries_Get(uint32_t index);
// Adds a battery made elsewhere (tests, mission set-up); the list owns it.
aiFlakBattery& aiFlakBatteries_Add(std::unique_ptr<aiFlakBattery> battery);

// Script side ("FlakBattery_SetActive"): false when no battery has the placement id.
bool aiFlakBattery_SetActive(int32_t placementId, bool active);

// The receiving side of a network flak-fire message: checks the battery, the target and the
// shots (at most the battery's most shots of the target's kind) and places the marker.
bool aiFlakBattery_ApplyNetworkFlakFire(const evEvent_FlakFire& record);
