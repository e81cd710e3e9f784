#pragma once
// The player's ace-kill mode: the gauge the ace-kill button charges, the state machine (0 idle,
// 1 charging, 2 in the zone, 3 locked on a hit location, 4 success, 5 miss cool-down), the slowed
// zone with its camera, crosshair and screen effects, and the hits on chosen parts of the target.
// One manager per mission, main thread only. Everything outside the mode is reached through an
// aiAceKillWorld (the game's own unless a test gives another).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "AI/Sequences/AI_AceKillEasedFloat.h"
#include "AI/Sequences/AI_AceKillZone.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

class aiAceKillParams;
class aiAceKillTargetTypeParams;
class aiAceKillWorld;
class aiAceKillXPModifiers;
class utlSerializer;
struct aiAceKillParamSet;
struct evEvent_AceKillActivated;
struct aiAceKillHitLocation;
struct aiAceKillTemporalEvent;

enum aiAceKillState : int32_t
{
    aiAceKillState_Idle = 0,
    aiAceKillState_Charging = 1,
    aiAceKillState_InZone = 2,
    aiAceKillState_Locked = 3,
    aiAceKillState_Success = 4,
    aiAceKillState_Missed = 5,
};

// Kinds of the state-change event (5).
enum aiAceKillChange : int32_t
{
    aiAceKillChange_ChargingStarted = 1,
    aiAceKillChange_ChargingStopped = 2,
    aiAceKillChange_Left = 3,
    aiAceKillChange_Hit = 4,
    aiAceKillChange_Kill = 5,
    aiAceKillChange_LeftMissed = 6,
};

// Camera blender slots of the zone.
constexpr int32_t aiAceKill_Stage1CameraSlot = 4;
constexpr int32_t aiAceKill_Stage2CameraSlot = 5;

// Statistic ids the mode adds to.
enum aiAceKillStatistic : int32_t
{
    aiAceKillStatistic_TimeFiringTotal = 27,
    aiAceKillStatistic_TimeFiringOnTarget = 28,
    aiAceKillStatistic_Attempts = 39,
    aiAceKillStatistic_Successes = 40,
    aiAceKillStatistic_Failures = 41,
    aiAceKillStatistic_Kills = 42,
    aiAceKillStatistic_EnemyBossPilot = 43,
    aiAceKillStatistic_TimeFlying = 52,
    aiAceKillStatistic_MaxChained = 58,
};

// The ace-kill target types (cnAKZTargetType: None 0 .. Engine 7).
constexpr int32_t aiAceKill_TargetTypeCount = 8;

// The cheat bits the mode reads.
constexpr int32_t aiAceKill_CheatUnlimited = 5;
constexpr int32_t aiAceKill_CheatFullGauge = 6;

class aiAceKillZoneManager : public crSingleton<aiAceKillZoneManager>
{
public:
    // The game's world and the records of "global/ai/acekill".
    aiAceKillZoneManager();
    // A given world and records (the records stay the caller's).
    aiAceKillZoneManager(aiAceKillWorld& world, const aiAceKillParamSet& records);
    ~aiAceKillZoneManager() override;

    // ---- Per frame and buttons ----
    void Update(float dt);
    void OnAceKillPressed();
    void OnAceKillReleased();
    // The player-input hooks: presses and releases are also counted.
    void OnButtonDown()
    {
        ++buttonDowns;
        OnAceKillPressed();
    }
    void OnButtonUp()
    {
        ++buttonUps;
        OnAceKillReleased();
    }

    // ---- Gauge ----
    float GetGauge() const { return m_gauge; }
    void SetGauge(float value) { m_gauge = std::clamp(value, 0.0f, 1.0f); }
    void AddGauge(float delta) { SetGauge(m_gauge + delta); }
    float GetDisplayedGauge() const { return tutorialGauge.active ? tutorialGauge.value : m_gauge; }
    bool IsCharged() const { return gaugeArmed; }
    void Fill(float dt, float duration);
    void Drain(float dt, float duration);
    float GetFillDuration();
    void UpdateCharged(float dt);
    void StartBonusRefill(float amount, float duration);
    void UpdateGlow(float dt);

    // ---- State ----
    bool IsIdle() const { return state == 0 || state == 1; }
    bool IsInState(int32_t n) const { return state == n; }
    bool IsActive() const { return state == 2 || state == 3 || (state == 4 && !killFinished); }
    // A missed ace kill plays its shot sound only after a shot was taken (the sound's check).
    bool IsShotSoundDue() const { return shotTaken; }
    bool IsDrivingPlayer() const { return !tutorialMode && playerDriven; }
    float GetCameraWeight() const;
    bool CanCharge() const;
    bool UsesTemporalEvents() const;
    void EnterZone(float blendTime);
    void LeaveZone(int32_t newState);
    void AbortForCutscene(bool clearGauge);
    // The running ace kill ends, the gauge kept (its player left the match).
    void Abort() { AbortForCutscene(false); }
    // The aircraft whose ace kill the mode runs.
    int32_t GetPlayerEntity() const;
    void BeginSuccess(bool withCutscene);
    void Miss();
    // The enabled flag, one byte; false (nothing changed) for a record without it.
    bool SerialiseCheckpoint(utlSerializer& serializer);

    // ---- Zone helpers ----
    bool IsTooClose(int32_t entityId) const;
    const aiAceKillXPModifiers* GetTargetModifiers() const;
    void SetHighlighting(bool on);
    // False (with a warning) when the entity does not exist.
    bool SetEntityHighlighting(int32_t entityId, bool on);
    bool HasTargetInRange() const { return zone.HasTargetInRange(); }
    // Whether the entity is one the mode acts on (in range, or listed by a script).
    bool IsHighlighted(int32_t entityId) const
    {
        return zone.Contains(entityId) ||
               std::find(highlighted.begin(), highlighted.end(), entityId) != highlighted.end();
    }
    // A hit location of the entity is an ace-kill target of an enabled type.
    bool IsAceKillTarget(const aiAceKillHitLocation& location) const;

    // ---- Presentation ----
    maVector3D GetAimPoint() const;
    void DrivePlayer(int32_t entityId);
    void UpdateCrosshair(float dt);
    void UpdateScreenEffects(float dt);
    // The success curve's global time scale at the success clock.
    float GetSuccessTimeScale() const;

    // ---- Target types ----
    // False for None (0) and for types outside 1..31.
    bool IsTargetTypeEnabled(int32_t targetType) const;
    void SetTargetTypeEnabled(int32_t targetType, bool enabled);
    void SetAllTargetTypesEnabled(bool enabled) { m_enabledTypes = enabled ? ~1u : 0u; }

    // ---- Scripted ace kills (entity operations) ----
    struct ScriptedAceKill
    {
        int32_t killerId;
        int32_t targetId;
        int32_t first;
        int32_t second;
    };
    void StartScriptedAceKill(const ScriptedAceKill& request) { scriptedAceKills.push_back(request); }
    std::vector<ScriptedAceKill> scriptedAceKills;

    // ---- Tutorial (AI_AceKillTutorialScripts.cpp) ----
    void EnableTutorialMode(bool enable);

    aiAceKillWorld& GetWorld() const { return *m_world; }
    const aiAceKillParams* GetParams() const { return params; }
    const aiAceKillTargetTypeParams* GetTypeParams(int32_t type) const
    {
        return type >= 0 && type < aiAceKill_TargetTypeCount ? typeParams[type] : nullptr;
    }
    // The gauge's parameters the damage handling reads (0 without a record).
    float GaugeBonusRefill = 0.0f;
    float GaugeBonusDrain = 0.0f;
    float GaugeBonusDrainInTheZone = 0.0f;
    float GaugeValueAfterCollision = 0.0f;

    // ---- Members ----
    bool forceTemporal = false;
    int32_t state = 0;
    bool chain = false;
    aiAceKillZone zone;
    int32_t lockedTarget = -1;
    int32_t lockedTargetLevel = 0;
    int32_t lockedHitLocation = -1;
    int32_t previousHitLocation = -1;
    // The current ace kill: target types hit, plane type, flying time.
    std::vector<int32_t> recordHits;
    std::string recordPlaneType;
    double recordTime = 0.0;
    int32_t successCounts[aiAceKill_TargetTypeCount] = {};
    float stateTimer = 0.0f;
    bool shotTaken = false;
    bool playerDriven = false;
    bool chargeRequest = false;
    int32_t returnCameraSlot = 2;
    int32_t notCharging = 1;
    bool entryAllowed = false;
    bool entryPending = false;
    // Charged: the gauge has been full since it was last empty.
    bool gaugeArmed = false;
    float glowTime = 0.0f;
    float glowValue = 0.0f;
    int32_t focusEntity = -1;
    int32_t hitQueryValue = -1;
    float onTargetTime = 0.0f;
    float successClock = 0.0f;
    float cutsceneDelay = 0.0f;
    float crosshair[2] = {0.0f, 0.0f};
    float crosshairVelocity[2] = {0.0f, 0.0f};
    maVector3D entryOffset = maVector3D(0.0f, 0.0f, 0.0f);
    const aiAceKillParams* params = nullptr;
    const aiAceKillTargetTypeParams* typeParams[aiAceKill_TargetTypeCount] = {};
    bool enabled = true;
    bool timeScaleOwnedByScript = false;
    bool depthOfFieldPending = false;
    float effectsBlend = 0.0f;
    utlEasedFloat bonusRefill;
    bool headOn = false;
    bool tutorialMode = false;
    utlEasedFloat tutorialGauge;
    int32_t chainCount = 0;
    bool scriptEventsEnabled = false;
    bool killFinished = true;
    int32_t glowAlpha = 0;
    // Set: the ace-kill sounds keep their mute through cutscenes.
    bool soundMuteOverride = false;

    // Entities a script highlighted.
    std::vector<int32_t> highlighted;
    // Set in network games whose players keep full lethal damage.
    bool networkFlag = false;
    int32_t buttonDowns = 0;
    int32_t buttonUps = 0;

private:
    void Construct(const aiAceKillParamSet& records);
    void SetState(int32_t newState);
    void RaiseStateChange(int32_t kind, int32_t target, float value, int32_t extra);
    void StepIdle(float dt);
    void StepCharging(float dt);
    void StepInZone(float dt);
    void StepLocked(float dt);
    void StepSuccess(float dt);
    void StepMissed(float dt);
    void StopCharging();
    void TryStartCharging();
    void Lock(float dt);
    void ResolveHit();
    bool ResolveEngineHit();
    bool ResolveTurretHit();
    void ResetRecord();
    int32_t LockedType() const;
    float TargetTimeDilation() const;
    maVector3D HitLocationWorldPoint(int32_t entityId, int32_t index) const;
    void SetPlayerEvent(const aiAceKillTemporalEvent& event);

    aiAceKillWorld* m_world;
    float m_gauge = 0.0f;
    uint32_t m_enabledTypes = 0;
    bool m_ownsHooks = false;
};

// The target position that the zone-entry event (4) carries in its three 32-bit values (the
// bits of three floats).
maVector3D aiAceKill_GetActivatedPosition(const evEvent_AceKillActivated& event);
