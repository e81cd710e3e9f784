#pragma once
// What the ace-kill mode reads and asks of the rest of the game, in one place: the entities
// (by entity id), their hit locations, the camera and full-screen effects, the crosshair, the
// time scales, events, statistics, scripts and cutscenes. The manager works only through this
// interface; the game's own implementation (aiAceKillWorld_GetGame) reaches the real
// subsystems, and tests put a world of their own in its place.

#include <cstdint>
#include <string>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

struct evEvent_AceKillActivated;
struct evEvent_AceKillStateChange;
struct evEvent_DamageEffect;

// A snapshot of an entity as the mode needs it.
struct aiAceKillEntity
{
    int32_t id = -1;
    int32_t placementId = -1;
    bool active = false;
    bool dying = false;
    bool dead = false;
    bool invulnerableToAceKill = false;
    // Friend of the player's team.
    bool friendOfPlayer = false;
    // A Physics record exists; bit 0 of its flags word (driven by network updates).
    bool hasPhysics = false;
    bool networkDriven = false;
    // A collision model with hit locations.
    bool hasHitLocations = false;
    bool hasKnowledge = false;
    int32_t unitType = 0;
    // The pilot's aiExperienceLevel, -1 without logic properties.
    int32_t experienceLevel = -1;
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D forward = maVector3D(0.0f, 0.0f, 1.0f);
    maVector3D velocity = maVector3D(0.0f, 0.0f, 0.0f);
    float speed = 0.0f;
    float health = 0.0f;
    // The collision radius times the entity's scale.
    float scaledRadius = 0.0f;
};

// Hit-location state bits the mode uses.
constexpr uint8_t aiAceKillHitFlag_Destroyed = 0x01;
constexpr uint8_t aiAceKillHitFlag_CockpitHit = 0x02;
constexpr uint8_t aiAceKillHitFlag_Glow = 0x04;
constexpr uint8_t aiAceKillHitFlag_AceKilled = 0x08;
constexpr uint8_t aiAceKillHitFlag_DestroyedToo = 0x10;

// A hit location of an entity's collision model, by its index in the model.
struct aiAceKillHitLocation
{
    int32_t index = -1;
    // The template's kind (1 for ace-kill targets) and its target type.
    int32_t kind = 0;
    int32_t targetType = 0;
    maVector3D localPoint = maVector3D(0.0f, 0.0f, 0.0f);
    uint32_t damageMask = 0;
    uint8_t state = 0;
    float health = 0.0f;
};

// The crosshair's answer under its aim: the target entity, the hit location and the second value.
struct aiAceKillCrosshairHit
{
    int32_t entityId = -1;
    int32_t hitLocation = -1;
    int32_t value = -1;
};

// The camera's world frame.
struct aiAceKillCameraFrame
{
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D right = maVector3D(1.0f, 0.0f, 0.0f);
    maVector3D up = maVector3D(0.0f, 1.0f, 0.0f);
    maVector3D forward = maVector3D(0.0f, 0.0f, 1.0f);
};

// The player's temporal event as the mode sets it.
struct aiAceKillTemporalEvent
{
    float scale = 1.0f;
    float rate = 0.0f;
    float target = 1.0f;
    int32_t kind = 0;
    // Kind 0: the two entity ids; kind 1: inner and outer radius.
    float words[2] = {-1.0f, -1.0f};
    maVector3D centre = maVector3D(0.0f, 0.0f, 0.0f);
};

// The difficulty's ace-kill multipliers.
struct aiAceKillDifficulty
{
    float coneMultiplier = 1.0f;
    float fillTimeMultiplier = 1.0f;
    float timeDilationMultiplier = 1.0f;
    float crosshairSpeedMultiplier = 1.0f;
};

class aiAceKillWorld
{
public:
    virtual ~aiAceKillWorld() = default;

    // ---- Game ----
    virtual bool IsNetworkGame() const = 0;
    // In a network game: whether the statistics database counts the local player in.
    virtual bool IsLocalPlayerTakingPart() const = 0;
    virtual bool IsCheatActive(int32_t bit) const = 0;
    virtual aiAceKillDifficulty GetDifficulty() const = 0;
    virtual bool IsEnemyKillZoneActive() const = 0;
    // Network time in seconds, -1 without one.
    virtual float GetNetworkTime() const = 0;
    virtual bool UsesSphereSlowDown() const = 0;

    // ---- Entities ----
    virtual int32_t GetPlayerId() const = 0;
    // Ids of the entity list, in list order (pending list changes applied first).
    virtual void GetEntityIds(std::vector<int32_t>& ids) = 0;
    virtual bool GetEntity(int32_t id, aiAceKillEntity& entity) const = 0;
    virtual maMatrix4x4 GetWorldMatrix(int32_t id) const = 0;
    virtual float GetSurfaceDistance(int32_t a, int32_t b) const = 0;
    // Distance of the entity's collision model to the segment.
    virtual float GetSegmentDistance(int32_t id, const maVector3D& start, const maVector3D& end) const = 0;
    // The larger signed reach of the entity's bounding box along the axis, from the point.
    virtual float GetBoundingReach(int32_t id, const maVector3D& axis, const maVector3D& from) const = 0;
    virtual void SetBeingAceKilled(int32_t id, bool on) = 0;
    virtual void SetSwarmInZone(int32_t id) = 0;
    virtual const char* GetPlaneTypeName(int32_t id) const = 0;
    virtual const char* GetAircraftName(int32_t id) const = 0;

    // ---- Player aircraft ----
    virtual bool IsPlayerTaxiing() const = 0;
    virtual bool IsPlayerFiringPrimary() const = 0;
    virtual void GetPlayerDemands(float* pitch, float* roll) const = 0;
    virtual maVector3D GetPlayerAimPoint() const = 0;
    virtual float GetLocalTimeStep(int32_t id, const maVector3D& position) const = 0;
    virtual void SetPlayerPose(const maVector3D& position, const maMatrix4x4& orientation, float speed) = 0;
    virtual void SetFireAllowed(bool allowed) = 0;

    // ---- Hit locations ----
    virtual int32_t GetHitLocationCount(int32_t id) const = 0;
    virtual bool GetHitLocation(int32_t id, int32_t index, aiAceKillHitLocation& location) const = 0;
    virtual void SetHitLocationFlag(int32_t id, int32_t index, uint8_t flag, bool on) = 0;
    virtual bool IsHitLocationOccluded(int32_t id, int32_t index, const maVector3D& from) const = 0;
    virtual void ApplyDamage(const evEvent_DamageEffect& damage) = 0;
    // Engines: the target's engine-out bits (1 to 4) of its physics flags.
    virtual uint32_t GetPhysicsFlags(int32_t id) const = 0;
    virtual void SetPhysicsFlags(int32_t id, uint32_t flags) = 0;
    virtual void StartHitLocationEffects(int32_t id, int32_t index) = 0;
    // Turrets: the squared distance of the closest turret to the point (false without one), and
    // its shut-down.
    virtual bool ShutDownClosestTurret(int32_t id, const maVector3D& localPoint, float* squaredDistance) = 0;

    // ---- Camera, crosshair and screen effects ----
    virtual aiAceKillCameraFrame GetCameraFrame() const = 0;
    virtual float GetCameraWeight(int32_t slot) const = 0;
    virtual void BlendCamera(int32_t slot, float time, int32_t mode) = 0;
    virtual void SelectHandHeldMode(const char* name) = 0;
    virtual void GetCrosshairRay(maVector3D* start, maVector3D* end) const = 0;
    virtual aiAceKillCrosshairHit QueryCrosshairHit() = 0;
    virtual void SetBlurMode(int32_t mode) = 0;
    virtual void FocusDepthOfField(int32_t entityId, float overshoot, float range, float blur, float time) = 0;
    virtual void RestoreDepthOfField(float time) = 0;
    virtual bool IsDepthOfFieldMoving() const = 0;
    virtual void GetVignetteBase(float* opacity, float* size) const = 0;
    virtual void SetVignette(float opacity, float size) = 0;
    virtual void SetRedMist(const maVector3D& centre, float opacity) = 0;
    virtual void ResetVignetteAndRedMist(float time) = 0;

    // ---- Time ----
    virtual void SetGlobalTimeScale(float scale) = 0;
    virtual float GetPlayerEventScale() const = 0;
    virtual void SetPlayerEvent(const aiAceKillTemporalEvent& event) = 0;

    // ---- Events, statistics, scripts, cutscenes ----
    virtual void RaiseActivated(const evEvent_AceKillActivated& event) = 0;
    virtual void RaiseStateChange(const evEvent_AceKillStateChange& event) = 0;
    virtual void AddStatistic(int32_t statistic, float amount) = 0;
    virtual float GetStatistic(int32_t statistic) const = 0;
    virtual void RaiseStatisticTo(int32_t statistic, float value) = 0;
    virtual void RaiseScriptEvent(const char* name) = 0;
    virtual bool IsCutsceneRunning() const = 0;
    virtual bool HasCutsceneSequence(const char* name) const = 0;
    virtual void PlayAceKillCutscene(const char* name, int32_t entityId, int32_t hitLocation) = 0;
    virtual void AddAceKilledAircraft(const char* lowerCaseName) = 0;
    // Appends to the player aircraft's valdry-token statistics.
    virtual void AppendAceKillDetails(const int32_t* hitTypes, int32_t count, const char* planeType, double time) = 0;

    // ---- Tutorial presentation ----
    // Entity id of a placement, -1 when none.
    virtual int32_t FindEntityByPlacement(int32_t placementId) const = 0;
    // The game camera's field of view in radians, and a blend of it (degrees).
    virtual float GetFieldOfView() const = 0;
    virtual void BlendFieldOfView(float fromDegrees, float toDegrees, float time, int32_t mode) = 0;
    virtual void BlendVignette(float opacity, float size, float time) = 0;
    virtual void BlendRedMist(float opacity, float time) = 0;
    virtual void SetPlayerTimeScale(float scale) = 0;
    virtual void SetCrosshairForced(bool forced, int32_t entityId) = 0;
    virtual void SetCrosshairTutorialGauge(bool on) = 0;
    virtual void SetCutscenesSkippable(bool skippable) = 0;
    virtual void SuppressWidescreenBars() = 0;
    // ComplexAIAircraft only: bit 1 of the physics flags word; false for another entity.
    virtual bool SetSwaying(int32_t entityId, bool on) = 0;
};

// The game's world (the real subsystems); lives for the program.
aiAceKillWorld& aiAceKillWorld_GetGame();
