#pragma once
// The local player's target selection: one current target and one friendly target, chosen by
// cycling through a scored candidate list (objectives, enemies before the crosshair, or the
// nearest objective); the exclude and critical lists the scripts set; and the threats, the
// aircraft firing at the player from outside the camera's view.

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"

class aiEntity;
class aiObjectiveCycling;
class utlSerializer;

typedef int32_t aiEntityId;

// The kinds of candidate list.
enum aiTargetListKind : int32_t
{
    aiTargetListKind_None = 0,
    aiTargetListKind_Objectives = 1,
    aiTargetListKind_Enemies = 2,
    aiTargetListKind_NearestObjective = 3,
};

constexpr int32_t aiPlayerTargets_MaxThreats = 10;
// Seconds a threat stays listed after its last shot.
constexpr float aiPlayerTargets_ThreatTime = 2.0f;
// Seconds without a target before one is picked.
constexpr float aiPlayerTargets_NoTargetInterval = 0.25f;

struct aiTargetCandidate
{
    aiEntityId entity;
    float score;
};

struct aiTargetThreat
{
    aiEntityId entity;
    float timeLeft;
};

// What the selector asks of the HUD and the game: the objective marker of an entity (-1 none,
// 0 primary, 1 secondary, 2 and above other), whether the objective-marker element accepts it,
// and the network targeting range. Tests and the HUD install their own; the defaults know no
// markers and accept nothing.
struct aiPlayerTargetHooks
{
    int32_t (*markerKind)(aiEntityId entity) = nullptr;
    bool (*markerAccepts)(aiEntityId entity) = nullptr;
    float networkTargetingRange = 0.0f;
    // The current camera's field of view (radians), for the threats' view cone.
    float cameraFieldOfView = 1.0471976f;
    // The look-to-target camera's settings: a press shorter than the tap time cycles enemies;
    // the blend time of its camera.
    float lookToTargetTapTime = 0.2f;
    float lookToTargetBlendTime = 0.5f;
};

// The turret camera's blend, and the default camera's return blend after a target look.
constexpr float aiPlayerTargets_TurretBlendTime = 0.25f;
constexpr float aiPlayerTargets_LookReturnTime = 1.2f;
void aiPlayerTargets_SetHooks(const aiPlayerTargetHooks& hooks);
const aiPlayerTargetHooks& aiPlayerTargets_GetHooks();

// The aim the target cycling scores against: the camera's forward direction in the look-back
// view, else the ray from the camera through the crosshair's aim point (the player's nose
// without a crosshair).
maVector3D aiPlayerTargets_GetAimDirection(bool lookBackActive);

// The local player's target selector; null without one.
class aiPlayerTargetSelector;
aiPlayerTargetSelector* aiPlayerTargets_GetLocal();

// The settings the selector works with when "ObjectiveCycling" is missing: the record's defaults.
const aiObjectiveCycling& aiPlayerTargets_DefaultCycling();

class aiPlayerTargetSelector
{
public:
    // Null settings: the record's defaults.
    explicit aiPlayerTargetSelector(const aiObjectiveCycling* settings = nullptr);

    void SetSettings(const aiObjectiveCycling* settings);
    const aiObjectiveCycling& GetSettings() const { return *m_settings; }

    // Sizes the exclude, critical and candidate lists to the mission's entity count.
    void Resize(int32_t entityCount);

    // Whether the entity may be the player's target (by entity type, state and team).
    bool IsValidTarget(const aiEntity* entity) const;
    // A valid entity becomes the current target; otherwise nothing changes (false).
    bool SelectTarget(aiEntityId entity);
    void ClearTarget() { m_currentTarget = -1; }
    // Accepted only for an entity of team Allies; -1 clears.
    bool SetFriendlyTarget(aiEntityId entity);
    // Set or clear the entity's byte; false for an id outside the lists.
    bool Exclude(aiEntityId entity, bool flag);
    bool Critical(aiEntityId entity, bool flag);
    bool IsExcluded(aiEntityId entity) const;
    bool IsCritical(aiEntityId entity) const;

    // Lists an aircraft that fires at the player from outside the camera's view cone (camera
    // forward direction, cosine of its field of view).
    void AddThreat(aiEntityId entity, const maVector3D& cameraPosition, const maVector3D& cameraForward,
                   float cosFieldOfView);
    // The same against the current camera.
    void AddThreat(aiEntityId entity);

    // Walks the candidate list (rebuilding it when stale or of another kind) and takes the
    // next live entry as the current target. The aim direction given is used for the angles.
    void CycleTarget(bool objectives, bool preferMarked, bool nearest, const maVector3D& aimDirection);
    // The same with the aim of the player's crosshair (the camera forward in the look-back view).
    void CycleTarget(bool objectives, bool preferMarked, bool nearest, bool lookBackActive);

    // The per-frame step: drops gone targets, picks one every 0.25 s without one, ages threats.
    void Update(float timeStep, bool lookBackActive = false);

    aiEntity* GetCurrentTarget() const;
    aiEntityId GetCurrentTargetId() const { return m_currentTarget; }
    aiEntityId GetFriendlyTargetId() const { return m_friendlyTarget; }
    int32_t GetListKind() const { return m_listKind; }
    int32_t GetCursor() const { return m_cursor; }
    float GetGameTime() const { return m_gameTime; }
    const std::vector<aiTargetCandidate>& GetCandidates() const { return m_candidates; }
    const std::vector<aiTargetThreat>& GetThreats() const { return m_threats; }
    const std::vector<uint8_t>& GetExcludeList() const { return m_exclude; }
    const std::vector<uint8_t>& GetCriticalList() const { return m_critical; }

    // Checkpoint: the exclude list, the critical list and the current target.
    void Serialise(utlSerializer& serializer);

private:
    void ResetList();
    void BuildList(int32_t kind, bool objectives, bool preferMarked, bool nearest, const maVector3D& aim);
    void TakeNextEntry();

    const aiObjectiveCycling* m_settings;
    int32_t m_listKind = aiTargetListKind_None;
    float m_listBuildTime = 0.0f;
    int32_t m_cursor = 0;
    float m_noTargetTimer = 0.0f;
    // The game clock as the updates advance it.
    float m_gameTime = 0.0f;
    std::vector<aiTargetCandidate> m_candidates;
    std::vector<uint8_t> m_exclude;
    std::vector<uint8_t> m_critical;
    aiEntityId m_currentTarget = -1;
    aiEntityId m_friendlyTarget = -1;
    std::vector<aiTargetThreat> m_threats;
};
