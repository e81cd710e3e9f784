/*
 * Lets the ace-kill zone manager run without the game around it. Queries answer from plain fields
 * that a test writes directly, while commands are stored for the test to read afterwards. A few
 * stored values also feed back into later queries, such as physics flags, statistics, hit location
 * state and the last player time event. The fixture owns the world and the tuning records and
 * builds the manager over them on first use, so a test can add enemies and change values before
 * that. TearDown destroys the manager while both still exist.
 */
#pragma once
// A small world for the ace-kill tests: entities, hit locations, camera and crosshair set by the
// test, and everything the mode asks of the game recorded.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AI/Sequences/AI_AceKillMaths.h"
#include "AI/Sequences/AI_AceKillParams.h"
#include "AI/Sequences/AI_AceKillWorld.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Events/EV_EventTypes.h"
#include "TW_TestSupport.h"

// The recorded lists only grow, because nothing here clears them. A test that checks a later phase
// has to clear a list itself or count from its earlier size.
class akTestWorld : public aiAceKillWorld
{
public:
    struct Blend
    {
        int32_t slot;
        float time;
        int32_t mode;
    };
    struct Focus
    {
        int32_t entity;
        float overshoot;
        float range;
        float blur;
        float time;
    };
    struct Details
    {
        std::vector<int32_t> hits;
        std::string planeType;
        double time;
    };

    // ---- Set by the tests ----
    bool network = false;
    bool takingPart = true;
    uint32_t cheats = 0;
    aiAceKillDifficulty difficulty;
    bool ekzActive = false;
    float networkTime = -1.0f;
    bool sphere = false;
    int32_t playerId = 0;
    std::map<int32_t, aiAceKillEntity> entities;
    // Ids in the order they were added, which is what GetEntityIds reports. Erasing from entities
    // alone leaves the id listed here, and GetEntity then returns false for it.
    std::vector<int32_t> order;
    std::map<int32_t, std::vector<aiAceKillHitLocation>> hitLocations;
    // Pairs of entity id and hit location index. The viewing point passed to the query is ignored,
    // so a pair counts as hidden from everywhere.
    std::set<std::pair<int32_t, int32_t>> occluded;
    bool taxiing = false;
    bool firing = false;
    float pitch = 0.0f;
    float roll = 0.0f;
    aiAceKillCameraFrame camera;
    float weights[23] = {};
    // The default ray runs 1000 along +z from the origin, the same way the fixture's player faces.
    maVector3D rayStart = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D rayEnd = maVector3D(0.0f, 0.0f, 1000.0f);
    aiAceKillCrosshairHit crosshairHit;
    bool dofMoving = false;
    float vignetteBase[2] = {0.1f, 0.2f};
    bool cutsceneRunning = false;
    std::set<std::string> sequences;
    bool hasTurret = true;
    // Written to the caller's variable even when hasTurret is false.
    float turretDistanceSquared = 0.5f;
    float fieldOfView = 1.0f;
    std::map<int32_t, float> statistics;

    // ---- Recorded ----
    std::vector<float> globalScales;
    std::vector<float> playerScales;
    std::vector<aiAceKillTemporalEvent> playerEvents;
    std::vector<evEvent_AceKillActivated> activated;
    std::vector<evEvent_AceKillStateChange> changes;
    std::vector<std::string> scriptEvents;
    std::vector<Blend> blends;
    std::vector<std::string> handHeld;
    std::vector<Focus> focuses;
    std::vector<float> restores;
    std::vector<int32_t> blurModes;
    // Starts at -1 so a test can tell that SetVignette was never called; redMist does the same for
    // SetRedMist.
    float vignette[2] = {-1.0f, -1.0f};
    float redMist = -1.0f;
    maVector3D redMistCentre = maVector3D(0.0f, 0.0f, 0.0f);
    std::vector<float> effectResets;
    std::vector<bool> fireAllowed;
    std::vector<evEvent_DamageEffect> damages;
    std::vector<std::string> cutscenes;
    std::vector<std::string> aceKilledNames;
    std::vector<Details> details;
    // Both input and record: a test can preset flags here, and SetPhysicsFlags overwrites them for
    // the next read.
    std::map<int32_t, uint32_t> physicsFlags;
    std::vector<int32_t> effectsStarted;
    // Holds the id for on and -1 - id for off, so id 0 stays distinct too: 0 on gives 0, 0 off
    // gives -1, 3 off gives -4.
    std::vector<int32_t> beingAceKilled;
    struct Pose
    {
        maVector3D position;
        maMatrix4x4 orientation;
        float speed;
    };
    std::vector<Pose> poses;
    std::vector<float> fovBlends;  // from, to, time, mode
    // Three floats per call: opacity, size, time. The second call therefore starts at index 3.
    std::vector<float> vignetteBlends;
    // Two floats per call: opacity, then time.
    std::vector<float> redMistBlends;
    std::vector<std::pair<bool, int32_t>> forcedCrosshair;
    std::vector<bool> tutorialGaugeFlags;
    std::vector<bool> skippable;
    bool barsSuppressed = false;
    std::map<int32_t, bool> swaying;

    // ---- Helpers ----
    aiAceKillEntity& Add(int32_t id, int32_t unitType, const maVector3D& position, const maVector3D& forward,
                         float speed)
    {
        aiAceKillEntity entity;
        entity.id = id;
        // The offset keeps placement ids apart from entity ids: entity 3 is found by placement
        // 103.
        entity.placementId = 100 + id;
        entity.active = true;
        entity.hasPhysics = true;
        entity.hasHitLocations = true;
        entity.hasKnowledge = true;
        entity.unitType = unitType;
        entity.position = position;
        entity.forward = aiAceKillMaths::Normalised(forward, maVector3D(0.0f, 0.0f, 1.0f));
        // Built from the normalised forward, so velocity and speed agree. A test that later
        // changes speed or forward must update velocity as well.
        entity.velocity = aiAceKillMaths::Mul(entity.forward, speed);
        entity.speed = speed;
        entity.health = 100.0f;
        entity.scaledRadius = 5.0f;
        entities[id] = entity;
        order.push_back(id);
        return entities[id];
    }
    int32_t AddHitLocation(int32_t id, int32_t type, const maVector3D& point)
    {
        aiAceKillHitLocation location;
        // Taken before the push, so the index equals the place in the list: 0 for the first, 1 for
        // the second. GetHitLocation and SetHitLocationFlag look locations up by that place.
        location.index = int32_t(hitLocations[id].size());
        location.kind = 1;
        location.targetType = type;
        location.localPoint = point;
        location.health = 20.0f;
        hitLocations[id].push_back(location);
        return location.index;
    }
    int32_t CountChanges(int32_t kind) const
    {
        int32_t count = 0;
        for (const auto& change : changes)
            count += change.state == kind ? 1 : 0;
        return count;
    }
    bool HasScriptEvent(const std::string& name) const
    {
        for (const auto& event : scriptEvents)
            if (event == name)
                return true;
        return false;
    }

    // ---- aiAceKillWorld ----
    bool IsNetworkGame() const override { return network; }
    bool IsLocalPlayerTakingPart() const override { return takingPart; }
    // Cheats are single bits of the mask, so bit 3 tests the value 8. The bit must be from 0 to 31
    // for the shift to be defined.
    bool IsCheatActive(int32_t bit) const override { return (cheats & (1u << bit)) != 0; }
    aiAceKillDifficulty GetDifficulty() const override { return difficulty; }
    bool IsEnemyKillZoneActive() const override { return ekzActive; }
    float GetNetworkTime() const override { return networkTime; }
    bool UsesSphereSlowDown() const override { return sphere; }
    int32_t GetPlayerId() const override { return playerId; }
    void GetEntityIds(std::vector<int32_t>& ids) override { ids = order; }
    bool GetEntity(int32_t id, aiAceKillEntity& entity) const override
    {
        const auto found = entities.find(id);
        if (found == entities.end())
            return false;
        // The caller gets a copy. Changing it does not alter the world, and a copy taken earlier
        // does not see what the test changes later.
        entity = found->second;
        return true;
    }
    // Builds the axes from the forward direction alone, so roll is never represented. Rows 0 to 3
    // are right, up, forward and position; an unknown id gives the identity.
    maMatrix4x4 GetWorldMatrix(int32_t id) const override
    {
        maMatrix4x4 matrix = maMatrix4x4_Identity;
        const auto found = entities.find(id);
        if (found == entities.end())
            return matrix;
        using namespace aiAceKillMaths;
        const maVector3D forward = found->second.forward;
        // Close to vertical, the cross product with +y would shrink towards zero, so +x is the
        // guess instead.
        const maVector3D upGuess = std::fabs(forward.y) > 0.99f ? maVector3D(1.0f, 0.0f, 0.0f) : maVector3D(0.0f, 1.0f, 0.0f);
        const maVector3D right = Normalised(Cross(upGuess, forward), maVector3D(1.0f, 0.0f, 0.0f));
        // Needs no normalising because right and forward are perpendicular unit vectors. This
        // relies on forward having unit length, which a test that writes it directly must keep.
        // Forward +z gives right +x and up +y.
        const maVector3D up = Cross(forward, right);
        maMatrix4x4_SetAxis(&matrix, 0, right, 0.0f);
        maMatrix4x4_SetAxis(&matrix, 1, up, 0.0f);
        maMatrix4x4_SetAxis(&matrix, 2, forward, 0.0f);
        maMatrix4x4_SetAxis(&matrix, 3, found->second.position, 1.0f);
        return matrix;
    }
    // The gap between two bounding spheres: centres 100 apart with radii of 5 give 90, and
    // overlapping spheres give a negative value. Both ids must exist, since at() throws otherwise.
    float GetSurfaceDistance(int32_t a, int32_t b) const override
    {
        const aiAceKillEntity& first = entities.at(a);
        const aiAceKillEntity& second = entities.at(b);
        return aiAceKillMaths::Length(aiAceKillMaths::Sub(first.position, second.position)) - first.scaledRadius -
               second.scaledRadius;
    }
    float GetSegmentDistance(int32_t id, const maVector3D& start, const maVector3D& end) const override
    {
        using namespace aiAceKillMaths;
        const maVector3D centre = entities.at(id).position;
        const maVector3D segment = Sub(end, start);
        // Projects the centre onto the segment and clamps to its ends. For a segment from the
        // origin to z = 1000 and a centre at (3, 0, -4), t is -0.004 and becomes 0, so the
        // distance is 5. The start and end must differ, as their squared distance is the divisor.
        const float t = std::clamp(Dot(Sub(centre, start), segment) / Dot(segment, segment), 0.0f, 1.0f);
        // Add is qualified because the member function Add of this class hides the one brought in
        // by the using directive.
        return Length(Sub(centre, aiAceKillMaths::Add(start, Mul(segment, t))));
    }
    float GetBoundingReach(int32_t id, const maVector3D& axis, const maVector3D& from) const override
    {
        const aiAceKillEntity& entity = entities.at(id);
        const float offset = aiAceKillMaths::Dot(aiAceKillMaths::Sub(entity.position, from), axis);
        // The farthest extent along the axis, whichever side the entity is on: an offset of 12 or
        // -12 with radius 5 gives 17. The axis is expected to have unit length.
        return std::fabs(offset) + entity.scaledRadius;
    }
    void SetBeingAceKilled(int32_t id, bool on) override { beingAceKilled.push_back(on ? id : -1 - id); }
    void SetSwarmInZone(int32_t) override {}
    const char* GetPlaneTypeName(int32_t) const override { return "Bf109"; }
    const char* GetAircraftName(int32_t) const override { return "Bf109_Yellow"; }
    bool IsPlayerTaxiing() const override { return taxiing; }
    bool IsPlayerFiringPrimary() const override { return firing; }
    void GetPlayerDemands(float* p, float* r) const override
    {
        *p = pitch;
        *r = roll;
    }
    maVector3D GetPlayerAimPoint() const override
    {
        const aiAceKillEntity& player = entities.at(playerId);
        return aiAceKillMaths::Add(player.position, aiAceKillMaths::Mul(player.forward, 600.0f));
    }
    // A fixed step for every entity and position, so slow-down has no effect on it.
    float GetLocalTimeStep(int32_t, const maVector3D&) const override { return 1.0f / 30.0f; }
    void SetPlayerPose(const maVector3D& position, const maMatrix4x4& orientation, float speed) override
    {
        // Only recorded. The player's entity stays where it is, so a test that needs the new pose
        // in later queries must write it to entities.
        poses.push_back({position, orientation, speed});
    }
    void SetFireAllowed(bool allowed) override { fireAllowed.push_back(allowed); }
    int32_t GetHitLocationCount(int32_t id) const override
    {
        const auto found = hitLocations.find(id);
        // An entity without a list has zero hit locations, whatever its hasHitLocations flag says.
        return found != hitLocations.end() ? int32_t(found->second.size()) : 0;
    }
    bool GetHitLocation(int32_t id, int32_t index, aiAceKillHitLocation& location) const override
    {
        const auto found = hitLocations.find(id);
        if (found == hitLocations.end() || index < 0 || index >= int32_t(found->second.size()))
            return false;
        location = found->second[size_t(index)];
        return true;
    }
    void SetHitLocationFlag(int32_t id, int32_t index, uint8_t flag, bool on) override
    {
        // Changes the stored location, so the next GetHitLocation returns the new state. Clearing
        // flag 4 from state 5 leaves 1, and the other bits are untouched. An unknown id or index
        // throws.
        uint8_t& state = hitLocations.at(id).at(size_t(index)).state;
        state = on ? uint8_t(state | flag) : uint8_t(state & ~flag);
    }
    bool IsHitLocationOccluded(int32_t id, int32_t index, const maVector3D&) const override
    {
        return occluded.count({id, index}) != 0;
    }
    void ApplyDamage(const evEvent_DamageEffect& damage) override { damages.push_back(damage); }
    uint32_t GetPhysicsFlags(int32_t id) const override
    {
        const auto found = physicsFlags.find(id);
        return found != physicsFlags.end() ? found->second : 0u;
    }
    void SetPhysicsFlags(int32_t id, uint32_t flags) override { physicsFlags[id] = flags; }
    void StartHitLocationEffects(int32_t, int32_t index) override { effectsStarted.push_back(index); }
    bool ShutDownClosestTurret(int32_t, const maVector3D&, float* squared) override
    {
        *squared = turretDistanceSquared;
        return hasTurret;
    }
    aiAceKillCameraFrame GetCameraFrame() const override { return camera; }
    // Slots outside 0 to 22 weigh nothing instead of reading past the array.
    float GetCameraWeight(int32_t slot) const override { return slot >= 0 && slot < 23 ? weights[slot] : 0.0f; }
    void BlendCamera(int32_t slot, float time, int32_t mode) override { blends.push_back({slot, time, mode}); }
    void SelectHandHeldMode(const char* name) override { handHeld.emplace_back(name); }
    void GetCrosshairRay(maVector3D* start, maVector3D* end) const override
    {
        *start = rayStart;
        *end = rayEnd;
    }
    aiAceKillCrosshairHit QueryCrosshairHit() override { return crosshairHit; }
    void SetBlurMode(int32_t mode) override { blurModes.push_back(mode); }
    void FocusDepthOfField(int32_t entity, float overshoot, float range, float blur, float time) override
    {
        focuses.push_back({entity, overshoot, range, blur, time});
    }
    void RestoreDepthOfField(float time) override { restores.push_back(time); }
    bool IsDepthOfFieldMoving() const override { return dofMoving; }
    void GetVignetteBase(float* opacity, float* size) const override
    {
        *opacity = vignetteBase[0];
        *size = vignetteBase[1];
    }
    void SetVignette(float opacity, float size) override
    {
        vignette[0] = opacity;
        vignette[1] = size;
    }
    void SetRedMist(const maVector3D& centre, float opacity) override
    {
        redMistCentre = centre;
        redMist = opacity;
    }
    void ResetVignetteAndRedMist(float time) override { effectResets.push_back(time); }
    void SetGlobalTimeScale(float scale) override { globalScales.push_back(scale); }
    // Reads back the last event that was set, or 1 before the first. The scale does not change
    // with time; it holds until another event arrives.
    float GetPlayerEventScale() const override { return playerEvents.empty() ? 1.0f : playerEvents.back().scale; }
    void SetPlayerEvent(const aiAceKillTemporalEvent& event) override { playerEvents.push_back(event); }
    void RaiseActivated(const evEvent_AceKillActivated& event) override { activated.push_back(event); }
    void RaiseStateChange(const evEvent_AceKillStateChange& event) override { changes.push_back(event); }
    // A statistic not seen before starts from 0, because operator[] creates it.
    void AddStatistic(int32_t statistic, float amount) override { statistics[statistic] += amount; }
    float GetStatistic(int32_t statistic) const override
    {
        const auto found = statistics.find(statistic);
        return found != statistics.end() ? found->second : 0.0f;
    }
    void RaiseStatisticTo(int32_t statistic, float value) override
    {
        // Keeps the larger value, so a statistic never drops: 5 raised to 3 stays 5. One not seen
        // before counts as 0.
        statistics[statistic] = std::max(statistics[statistic], value);
    }
    void RaiseScriptEvent(const char* name) override { scriptEvents.emplace_back(name); }
    bool IsCutsceneRunning() const override { return cutsceneRunning; }
    bool HasCutsceneSequence(const char* name) const override { return sequences.count(name) != 0; }
    void PlayAceKillCutscene(const char* name, int32_t, int32_t) override { cutscenes.emplace_back(name); }
    void AddAceKilledAircraft(const char* name) override { aceKilledNames.emplace_back(name); }
    void AppendAceKillDetails(const int32_t* hits, int32_t count, const char* planeType, double time) override
    {
        // Copies the hits and the name, so the record does not depend on the caller's buffers.
        details.push_back({std::vector<int32_t>(hits, hits + count), planeType, time});
    }
    int32_t FindEntityByPlacement(int32_t placementId) const override
    {
        // The map runs in id order, so the lowest id wins if two entities share a placement id.
        for (const auto& [id, entity] : entities)
            if (entity.placementId == placementId)
                return id;
        return -1;
    }
    float GetFieldOfView() const override { return fieldOfView; }
    void BlendFieldOfView(float from, float to, float time, int32_t mode) override
    {
        // The mode is stored as a float so that one list can hold all four values; call n, counted
        // from 0, starts at index 4n. The fieldOfView field is left alone, so GetFieldOfView keeps
        // returning what the test set.
        fovBlends.insert(fovBlends.end(), {from, to, time, float(mode)});
    }
    void BlendVignette(float opacity, float size, float time) override
    {
        vignetteBlends.insert(vignetteBlends.end(), {opacity, size, time});
    }
    void BlendRedMist(float opacity, float time) override { redMistBlends.insert(redMistBlends.end(), {opacity, time}); }
    void SetPlayerTimeScale(float scale) override { playerScales.push_back(scale); }
    void SetCrosshairForced(bool forced, int32_t id) override { forcedCrosshair.push_back({forced, id}); }
    void SetCrosshairTutorialGauge(bool on) override { tutorialGaugeFlags.push_back(on); }
    void SetCutscenesSkippable(bool on) override { skippable.push_back(on); }
    void SuppressWidescreenBars() override { barsSuppressed = true; }
    bool SetSwaying(int32_t id, bool on) override
    {
        swaying[id] = on;
        // Succeeds for any id, even one that is not in entities.
        return true;
    }
};

// Tuning records with plain, easily checked values; the tests change what they need.
struct akTestRecords
{
    aiAceKillParams params;
    // Indexed by target type, one record for each, including None.
    aiAceKillTargetTypeParams types[cnAKZTargetType_Count];

    akTestRecords()
    {
        aiAceKillParams& p = params;
        p.SelectTargetAngleMax = 10.0f;
        p.SelectTargetAngleLateralMultiplier = 2.0f;
        p.SelectTargetDistanceMax = 500.0f;
        p.SelectTargetDistanceMin = 50.0f;
        p.SelectTargetDistanceHeadOnMultiplier = 2.0f;
        p.SelectTargetLookAheadTimeMax = 2.0f;
        // Head-on, on-tail and second-stage scales all differ, so a recorded time scale shows
        // which one was used.
        p.SlowDownTimeScaleHeadOn = 0.1f;
        p.SlowDownTimeScaleOnTail = 0.3f;
        p.SlowDownTimeScaleStage2 = 0.05f;
        p.SwitchToAKZCameraTime = 0.5f;
        p.SwitchFromAKZCameraTime = 1.0f;
        p.SwitchAKZToAKZCameraTime = 0.25f;
        p.GaugeFillMultiplierLastQuarter = 1.0f;
        p.GaugeFillDuration = 4.0f;
        p.GaugeFillDurationHeadOn = 2.0f;
        p.GaugeFillRampInDistance = 0.0f;
        p.GaugeFillMax = 0.9f;
        // The three drain durations are 8, 2 and 4. The shorter ones empty the gauge faster, so
        // the amount lost over a known time tells the cases apart.
        p.GaugeDrainDuration = 8.0f;
        p.GaugeDrainDurationInTheZone = 2.0f;
        p.GaugeDrainDurationInvalidTarget = 4.0f;
        p.GaugeDrainPercentWhenMissInTheZone = 0.5f;
        p.GaugeMinimumToEnterAK = 0.3f;
        p.SuperSlowMotionTimeScale = 0.1f;
        p.SuperSlowMotionHoldTime = 1.0f;
        p.TutorialFillDuration = 2.0f;
        p.TutorialActiveAKFOV = 40.0f;
        p.FovDropWhenGaugeCharging = 10.0f;
        p.CrosshairMovementSensitivity = 1.0f;
        p.CrosshairMovementInertia = 1.0f;
        p.CrosshairConstrainThreshold = 1.0f;
        p.BoundingEllipseScale = 1.0f;
        p.DOF_FocalRange = 30.0f;
        p.DOF_BlurSize = 4.0f;
        p.DOF_BlurSizeMaxWhenCharging = 2.0f;
        p.DOF_OvershootTransitionTime = 0.4f;
        p.DOF_OvershootCorrectionTime = 0.3f;
        p.DOF_OvershootDistance = 15.0f;
        p.VignettingFadeRateInTheZone = 1.0f;
        p.VignettingMaxOpacityWhileCharging = 0.4f;
        p.VignettingMaxOpacityWhileActive = 0.8f;
        p.VignettingMaxSizeWhileCharging = 0.6f;
        p.VignettingMaxSizeWhileActive = 0.9f;
        p.RedMistMaxOpacityWhenCharging = 0.2f;
        p.RedMistMaxOpacityWhenActive = 0.5f;
        p.GlowAlpha = 200;
        p.GlowAlphaPulsePeriod = 1.0f;
        p.GlowAlphaPulsePeriodOnMaxCharge = 2.0f;
        p.MinSpeedHeadOn = 40.0f;
        // Each type gets the same values, so a test that needs types to differ changes one
        // afterwards. Fields not named here keep their defaults.
        for (auto& type : types)
        {
            type.RequiredHitDuration = 0.2f;
            type.SlowMotionSuccessDuration = 2.0f;
            type.RechargeAKAmount = 0.3f;
        }
        // None stands for no target type, so it must not be open to selection like the others.
        types[cnAKZTargetType_None].Enabled = false;
    }
    aiAceKillParamSet Set()
    {
        aiAceKillParamSet set;
        // The set points into this object instead of copying, so the records must outlive it, and
        // later changes to them show through the set.
        set.params = &params;
        for (int32_t t = 0; t < cnAKZTargetType_Count; ++t)
            set.types[t] = &types[t];
        return set;
    }
};

// A player at the origin flying +z at 100, and the manager over the world and records.
class akFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Id 0 matches the default playerId of the world, so player queries such as
        // GetPlayerAimPoint find this entity.
        world.Add(0, 1, maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 1.0f), 100.0f);
        // Add turns the flag on for everyone, but no hit locations are added for the player.
        world.entities[0].hasHitLocations = false;
    }
    // The instance is global and outlives a single test. Without this, the next test's Manager()
    // would find it and return a manager built over the previous fixture's world.
    void TearDown() override { aiAceKillZoneManager::DestroyInstance(); }
    // The mission's manager over the test world and records, made on first use.
    aiAceKillZoneManager& Manager()
    {
        // Set up whatever must be in place at creation before the first call to Manager, EnterOn
        // or LockOn, since each of them can trigger it.
        if (aiAceKillZoneManager::GetInstance() == nullptr)
            aiAceKillZoneManager::CreateInstance(world, records.Set());
        return *aiAceKillZoneManager::GetInstance();
    }
    // A charged, full gauge and the zone entered on the entity (selected as the only target).
    void EnterOn(int32_t id)
    {
        aiAceKillZoneManager& m = Manager();
        m.SetGauge(1.0f);
        m.gaugeArmed = true;
        // Both lists are replaced by the single id, which drops any other candidate before
        // UpdateZone works on them.
        m.zone.inRange = {id};
        m.zone.inCone = {id};
        m.zone.UpdateZone(m);
        // Comes last, after the gauge, the armed flag and the target are in place. The blend time
        // is read from the records, so a test's own value applies.
        m.EnterZone(records.params.SwitchToAKZCameraTime);
    }
    // Fire with the crosshair on the hit location: the update locks it.
    void LockOn(int32_t id, int32_t index)
    {
        // Firing and the crosshair hit stay set after this returns. A test that wants the trigger
        // released must reset them itself.
        world.firing = true;
        world.crosshairHit = {id, index, 7};
        Manager().Update(0.01f);
    }
    // An enemy fighter ahead at the distance flying the given way, with a cockpit hit location.
    aiAceKillEntity& Enemy(int32_t id, const maVector3D& position, const maVector3D& forward, float speed = 100.0f)
    {
        aiAceKillEntity& entity = world.Add(id, 1, position, forward, speed);
        // The first location of a new id has index 0, so LockOn(id, 0) aims at this cockpit. The
        // reference to the entity stays valid, as locations live in a separate map.
        world.AddHitLocation(id, cnAKZTargetType_Cockpit, maVector3D(0.0f, 1.0f, 2.0f));
        return entity;
    }

    akTestWorld world;
    akTestRecords records;
};
