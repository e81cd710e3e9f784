/*
 * Runs the ace-kill mode as a state machine: Idle, Charging, InZone, Locked, then Success or
 * Missed, with one state step per Update. Update first refreshes the zone, glow and bonus refill,
 * reselects targets while idle, and then runs the current step, which may set the state for the
 * next frame. The button handlers leave flags such as chargeRequest and entryAllowed for StepIdle
 * and StepCharging to consume. Fill and Drain move a single gauge, and gaugeArmed changes how fast
 * it drains and what a miss costs. LeaveZone undoes the camera, focus and time scale changes when
 * the mode ends.
 */
#include "AI/Sequences/AI_AceKillZoneManager.h"

#include <bit>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "AI/Sequences/AI_AceKillMaths.h"
#include "AI/Sequences/AI_AceKillParams.h"
#include "AI/Sequences/AI_AceKillWorld.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Events/EV_EventTypes.h"
#include "Collision/CN_HitLocation.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

using namespace aiAceKillMaths;

// Construct indexes the parameter records by the collision side's target types, so the two counts
// must agree or the build stops.
static_assert(aiAceKill_TargetTypeCount == cnAKZTargetType_Count);

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
constexpr int32_t kUnitType_Bomber = 4;
constexpr int32_t kAceKillZoneManagerExperience_Boss = 0;
constexpr float kCutsceneEndedTimer = 1.7014117e38f;

// Cutscene hooks of the manager that owns them.
void AbortForCutsceneHook()
{
    if (aiAceKillZoneManager* manager = aiAceKillZoneManager::GetInstance())
        manager->AbortForCutscene(false);
}
// Pushes the timer far past a practical slow-motion duration, so the next StepSuccess finishes at
// once. The value stays finite when dt is added to it.
void CutsceneEndedHook()
{
    if (aiAceKillZoneManager* manager = aiAceKillZoneManager::GetInstance())
        if (manager->state == aiAceKillState_Success)
            manager->stateTimer = kCutsceneEndedTimer;
}
// Once this is set, StepSuccess stops reapplying its own time scale each step. StepCharging clears
// it before entering the zone.
void TimeScaleTakenHook()
{
    if (aiAceKillZoneManager* manager = aiAceKillZoneManager::GetInstance())
        manager->timeScaleOwnedByScript = true;
}

// Hit locations, on the collision floor below, ask the mission's manager through this hook.
bool aiAceKill_TargetTypeEnabledHook(int32_t type)
{
    const aiAceKillZoneManager* manager = aiAceKillZoneManager::GetInstance();
    return manager != nullptr && manager->IsTargetTypeEnabled(type);
}
// Installs the hook during static initialisation; the comma expression merely gives the bool a
// value. Until a manager exists the hook answers false for each type.
[[maybe_unused]] const bool s_aceKillHitLocationHookSet =
    (cnHitLocation_SetAceKillTargetTypeHook(&aiAceKill_TargetTypeEnabledHook), true);
} // namespace

// Installs the cutscene hooks, which the constructor taking a world and records does not.
// m_ownsHooks tells the destructor which case applies.
aiAceKillZoneManager::aiAceKillZoneManager() : m_world(&aiAceKillWorld_GetGame())
{
    Construct(aiAceKillParams_Load(m_world->IsNetworkGame()));
    aiCutsceneHooks& hooks = aiCutsceneManager_GetHooks();
    hooks.abortAceKillForCutscene = &AbortForCutsceneHook;
    hooks.aceKillCutsceneEnded = &CutsceneEndedHook;
    hooks.aceKillTimeScaleTakenByScript = &TimeScaleTakenHook;
    m_ownsHooks = true;
}

aiAceKillZoneManager::aiAceKillZoneManager(aiAceKillWorld& world, const aiAceKillParamSet& records) : m_world(&world)
{
    Construct(records);
}

aiAceKillZoneManager::~aiAceKillZoneManager()
{
    if (m_ownsHooks)
    {
        aiCutsceneHooks& hooks = aiCutsceneManager_GetHooks();
        // Clears a hook just while it still points at this file's function, so a handler installed
        // later by other code survives.
        if (hooks.abortAceKillForCutscene == &AbortForCutsceneHook)
            hooks.abortAceKillForCutscene = nullptr;
        if (hooks.aceKillCutsceneEnded == &CutsceneEndedHook)
            hooks.aceKillCutsceneEnded = nullptr;
        if (hooks.aceKillTimeScaleTakenByScript == &TimeScaleTakenHook)
            hooks.aceKillTimeScaleTakenByScript = nullptr;
    }
}

void aiAceKillZoneManager::Construct(const aiAceKillParamSet& records)
{
    params = records.params;
    for (int32_t type = 0; type < cnAKZTargetType_Count; ++type)
    {
        typeParams[type] = records.types[type];
        // One bit per target type: type 3 sets the value 8. The None type gets no bit, and a type
        // without a record stays disabled.
        if (type != cnAKZTargetType_None && typeParams[type] != nullptr && typeParams[type]->Enabled)
            m_enabledTypes |= 1u << type;
    }
    if (params != nullptr)
    {
        GaugeBonusRefill = params->GaugeBonusRefill;
        GaugeBonusDrain = params->GaugeBonusDrain;
        GaugeBonusDrainInTheZone = params->GaugeBonusDrainInTheZone;
        GaugeValueAfterCollision = params->GaugeValueAfterCollision;
    }
    bonusRefill.Set(0.0f, 0.0f, 0.0f, 0.0f, false, 6);
    tutorialGauge.Set(0.0f, 0.0f, 0.0f, 0.0f, false, 6);
}

// ---------------------------------------------------------------------------------------------
// Target types

bool aiAceKillZoneManager::IsTargetTypeEnabled(int32_t targetType) const
{
    // Shifting a 32-bit value by a negative amount or by 32 and more is undefined, so such types
    // are refused first.
    if (targetType <= 0 || targetType >= 32)
        return false;
    return (m_enabledTypes & (1u << targetType)) != 0;
}

void aiAceKillZoneManager::SetTargetTypeEnabled(int32_t targetType, bool on)
{
    if (targetType <= 0 || targetType >= 32)
        return;
    if (on)
        m_enabledTypes |= 1u << targetType;
    else
        m_enabledTypes &= ~(1u << targetType);
}

bool aiAceKillZoneManager::IsAceKillTarget(const aiAceKillHitLocation& location) const
{
    return location.kind == 1 && location.targetType != cnAKZTargetType_None &&
           IsTargetTypeEnabled(location.targetType);
}

// ---------------------------------------------------------------------------------------------
// Small helpers

void aiAceKillZoneManager::SetState(int32_t newState)
{
    state = newState;
    // Each state is timed from its own entry; StepSuccess and StepMissed compare this timer with
    // their durations.
    stateTimer = 0.0f;
}

// Decides how slow motion is applied: through an event for the player when true, through the
// global time scale when false. Lock, StepSuccess and LeaveZone must agree on it, or a slowdown
// would not be undone the way it was made.
bool aiAceKillZoneManager::UsesTemporalEvents() const
{
    return m_world->IsNetworkGame() || forceTemporal;
}

float aiAceKillZoneManager::GetCameraWeight() const
{
    return m_world->GetCameraWeight(aiAceKill_Stage2CameraSlot) + m_world->GetCameraWeight(aiAceKill_Stage1CameraSlot);
}

void aiAceKillZoneManager::RaiseStateChange(int32_t kind, int32_t target, float value, int32_t extra)
{
    evEvent_AceKillStateChange event;
    event.playerId = m_world->GetPlayerId();
    event.targetId = target;
    event.state = kind;
    event.networkTime = m_world->GetNetworkTime();
    event.value = value;
    event.extra = extra;
    m_world->RaiseStateChange(event);
}

void aiAceKillZoneManager::SetPlayerEvent(const aiAceKillTemporalEvent& event)
{
    m_world->SetPlayerEvent(event);
}

int32_t aiAceKillZoneManager::LockedType() const
{
    aiAceKillHitLocation location;
    if (lockedTarget < 0 || lockedHitLocation < 0 || !m_world->GetHitLocation(lockedTarget, lockedHitLocation, location))
        return cnAKZTargetType_None;
    // An out-of-range type becomes None, so StepSuccess can use the result directly as an index
    // into successCounts.
    return location.targetType >= 0 && location.targetType < cnAKZTargetType_Count ? location.targetType
                                                                                   : cnAKZTargetType_None;
}

maVector3D aiAceKillZoneManager::HitLocationWorldPoint(int32_t entityId, int32_t index) const
{
    aiAceKillHitLocation location;
    // The zone's centre stands in when the location cannot be read.
    if (!m_world->GetHitLocation(entityId, index, location))
        return zone.centroid;
    maVector3D point;
    maMatrix4x4_TransformPoint(&point, m_world->GetWorldMatrix(entityId), location.localPoint);
    return point;
}

const aiAceKillXPModifiers* aiAceKillZoneManager::GetTargetModifiers() const
{
    aiAceKillEntity target;
    if (params == nullptr || zone.currentTarget < 0 || !m_world->GetEntity(zone.currentTarget, target))
        return nullptr;
    if (!target.active || target.dying || target.dead || target.id == m_world->GetPlayerId())
        return nullptr;
    return params->FindModifiers(target.experienceLevel);
}

// Falls back to the neutral factor 1 when there is no living target or no modifier record for its
// level.
float aiAceKillZoneManager::TargetTimeDilation() const
{
    const aiAceKillXPModifiers* modifiers = GetTargetModifiers();
    return modifiers != nullptr ? modifiers->TimeDilationModifier : 1.0f;
}

// ---------------------------------------------------------------------------------------------
// Per-frame update

void aiAceKillZoneManager::Update(float dt)
{
    if (params == nullptr)
        return;
    if (params->AutoCharge)
    {
        // Judged on the target left by the previous update, since the zone is refreshed further
        // down. With ReEnterAKViaKeypress an armed gauge waits for the button instead of charging
        // by itself.
        if (zone.currentTarget >= 0 && IsIdle() && !entryAllowed && !(params->ReEnterAKViaKeypress && gaugeArmed))
            chargeRequest = true;
        else if (IsIdle())
            chargeRequest = false;
    }
    playerDriven = false;
    if (m_world->IsEnemyKillZoneActive())
        return;
    aiAceKillEntity player;
    if (!m_world->GetEntity(m_world->GetPlayerId(), player) || player.dying || player.dead)
        return;
    if (m_world->IsNetworkGame() && !m_world->IsLocalPlayerTakingPart())
        return;
    // Runs before the tutorial check, so the tutorial gauge keeps moving while the rest of the
    // mode is held.
    tutorialGauge.Update(dt);
    if (tutorialMode)
        return;
    zone.UpdateZone(*this);
    UpdateGlow(dt);
    UpdateCharged(dt);
    // Reselection waits until the stage 1 camera has blended out completely, so the target does
    // not change during a kill or the blend back. It comes before the state step, which then sees
    // the new choice.
    if (IsIdle() && enabled && m_world->GetCameraWeight(aiAceKill_Stage1CameraSlot) <= 0.0f)
        zone.SelectTargets(*this);
    switch (state)
    {
    case aiAceKillState_Idle: StepIdle(dt); break;
    case aiAceKillState_Charging: StepCharging(dt); break;
    case aiAceKillState_InZone: StepInZone(dt); break;
    case aiAceKillState_Locked: StepLocked(dt); break;
    case aiAceKillState_Success: StepSuccess(dt); break;
    case aiAceKillState_Missed: StepMissed(dt); break;
    default: break;
    }
    UpdateScreenEffects(dt);
}

// Asked by both StepIdle and StepCharging, so losing the target, firing the primary weapon or a
// cutscene starting also breaks off a charge in progress. A player flying a unit of type
// kUnitType_Bomber cannot charge at all.
bool aiAceKillZoneManager::CanCharge() const
{
    if (m_world->IsEnemyKillZoneActive() || m_world->IsCutsceneRunning() || !zone.HasTargetInRange() ||
        m_world->IsPlayerFiringPrimary())
        return false;
    aiAceKillEntity player;
    return m_world->GetEntity(m_world->GetPlayerId(), player) && player.unitType != kUnitType_Bomber;
}

void aiAceKillZoneManager::StepIdle(float dt)
{
    killFinished = true;
    if (!CanCharge())
    {
        // Without a valid target the gauge drains at its own rate, and an entry granted earlier is
        // withdrawn.
        Drain(dt, params->GaugeDrainDurationInvalidTarget);
        entryAllowed = false;
        focusEntity = m_world->GetPlayerId();
    }
    else if (!chargeRequest)
    {
        Drain(dt, params->GaugeDrainDuration);
        if (gaugeArmed)
            entryAllowed = false;
        if (scriptEventsEnabled)
            m_world->RaiseScriptEvent("AKTraining_Charging");
    }
    else
    {
        // Just changes state; the gauge starts to fill on the next update, in StepCharging.
        SetState(aiAceKillState_Charging);
        if (m_world->IsNetworkGame())
            RaiseStateChange(aiAceKillChange_ChargingStarted, zone.currentTarget, 1.0f, 0);
    }
}

void aiAceKillZoneManager::StepCharging(float dt)
{
    if (!CanCharge())
    {
        StopCharging();
        return;
    }
    if (!params->ReEnterAKViaKeypress && gaugeArmed)
        entryAllowed = true;
    if (chargeRequest)
    {
        // The step that completes the gauge does not enter the zone; automatic entry is tested on
        // a following one.
        if (m_gauge < 1.0f)
            Fill(dt, GetFillDuration());
        else if (m_gauge >= params->GaugeFillMax && params->AutoEnterZone)
        {
            gaugeArmed = true;
            chargeRequest = false;
            chain = false;
            timeScaleOwnedByScript = false;
            EnterZone(params->SwitchToAKZCameraTime);
        }
        focusEntity = zone.currentTarget;
        return;
    }
    // The request has ended, so the flags left by TryStartCharging decide: entryPending arms the
    // gauge, and entryAllowed is used up by a single entry. With neither set, charging stops.
    if (entryPending)
    {
        gaugeArmed = true;
        entryPending = false;
    }
    if (entryAllowed)
    {
        entryAllowed = false;
        chain = false;
        timeScaleOwnedByScript = false;
        EnterZone(params->SwitchToAKZCameraTime);
        focusEntity = zone.currentTarget;
    }
    else
        StopCharging();
}

// Keeps the gauge as it is; StepIdle drains it from the next update on.
void aiAceKillZoneManager::StopCharging()
{
    if (state != aiAceKillState_Charging)
        return;
    if (m_world->IsNetworkGame())
        RaiseStateChange(aiAceKillChange_ChargingStopped, zone.currentTarget, 1.0f, 0);
    SetState(aiAceKillState_Idle);
}

void aiAceKillZoneManager::StepInZone(float dt)
{
    stateTimer += dt;
    if (scriptEventsEnabled && stateTimer > params->SwitchToAKZCameraTime)
        m_world->RaiseScriptEvent("AKTraining_Active");
    UpdateCrosshair(dt);
    // Sampled before the pending focus starts, so that focus does not suspend the drain within
    // this same step.
    const bool dofMoving = m_world->IsDepthOfFieldMoving();
    if (depthOfFieldPending && !dofMoving)
    {
        m_world->FocusDepthOfField(zone.currentTarget, 0.0f, params->DOF_FocalRange, params->DOF_BlurSize,
                                   params->DOF_OvershootCorrectionTime);
        depthOfFieldPending = false;
    }
    if ((params->GaugeDrainWhileZoomingInForAK || !dofMoving) && !m_world->IsCheatActive(aiAceKill_CheatUnlimited))
        Drain(dt, params->GaugeDrainDurationInTheZone);
    // Tested after the drain, so a gauge that empties in this step ends the zone immediately as a
    // miss.
    if (m_gauge > 0.0f && !zone.AreAllTargetsGone(*m_world) && !IsTooClose(zone.currentTarget))
    {
        DrivePlayer(zone.currentTarget);
        // In a chain the trigger may still be held from the previous kill; shots count only once
        // the stage 1 camera has full weight.
        const bool waitForCamera = chain && m_world->GetCameraWeight(aiAceKill_Stage1CameraSlot) < 1.0f;
        if (!waitForCamera && m_world->IsPlayerFiringPrimary())
        {
            m_world->AddStatistic(aiAceKillStatistic_TimeFiringTotal, dt);
            Lock(dt);
        }
    }
    else
        Miss();
}

void aiAceKillZoneManager::Lock(float dt)
{
    const aiAceKillCrosshairHit hit = m_world->QueryCrosshairHit();
    aiAceKillHitLocation location;
    // A shot at nothing, at an ineligible location or at one already ace-killed costs the whole
    // attempt.
    if (hit.entityId < 0 || hit.hitLocation < 0 || !m_world->GetHitLocation(hit.entityId, hit.hitLocation, location) ||
        !IsAceKillTarget(location) || (location.state & aiAceKillHitFlag_AceKilled) != 0)
    {
        Miss();
        shotTaken = true;
        return;
    }
    lockedHitLocation = hit.hitLocation;
    lockedTarget = hit.entityId;
    hitQueryValue = hit.value;
    aiAceKillEntity target;
    // A negative level is not stored, so lockedTargetLevel keeps its earlier value.
    if (m_world->GetEntity(lockedTarget, target) && target.experienceLevel >= 0)
        lockedTargetLevel = target.experienceLevel;
    SetState(aiAceKillState_Locked);
    onTargetTime = 0.0f;
    if (!UsesTemporalEvents())
        m_world->SetGlobalTimeScale(params->SlowDownTimeScaleStage2);
    else
    {
        // Scale and target are equal and the rate is 0, so the slowdown holds steady instead of
        // blending. The ids travel as floats, which represent integers exactly up to 2^24.
        aiAceKillTemporalEvent event;
        event.scale = params->SlowDownTimeScaleStage2;
        event.rate = 0.0f;
        event.target = params->SlowDownTimeScaleStage2;
        event.words[0] = float(m_world->GetPlayerId());
        event.words[1] = float(lockedTarget);
        SetPlayerEvent(event);
    }
    m_world->AddStatistic(aiAceKillStatistic_TimeFiringOnTarget, dt);
    shotTaken = true;
}

void aiAceKillZoneManager::StepLocked(float dt)
{
    DrivePlayer(lockedTarget);
    // The trigger must stay down: one update without fire is a miss, whatever time has built up.
    if (m_world->IsPlayerFiringPrimary() && !zone.AreAllTargetsGone(*m_world))
    {
        onTargetTime += dt;
        const aiAceKillTargetTypeParams* type = GetTypeParams(LockedType());
        // Without a type record nothing is required, so the first step with a positive dt resolves
        // the hit.
        const float required = type != nullptr ? type->RequiredHitDuration : 0.0f;
        if (onTargetTime > required)
            ResolveHit();
    }
    else
        Miss();
}

void aiAceKillZoneManager::StepSuccess(float dt)
{
    stateTimer += dt;
    DrivePlayer(lockedTarget);
    successClock -= dt;
    const bool temporal = UsesTemporalEvents();
    if (!temporal && !timeScaleOwnedByScript)
        m_world->SetGlobalTimeScale(GetSuccessTimeScale());
    const int32_t type = LockedType();
    const aiAceKillTargetTypeParams* typeRecord = GetTypeParams(type);
    const float duration = typeRecord != nullptr ? typeRecord->SlowMotionSuccessDuration : 0.0f;
    // Negated so that the kill ends strictly after the duration. A missing type record gives 0 and
    // ends it on the first step with a positive dt.
    if (!(stateTimer > duration))
        return;
    if (!m_world->IsCutsceneRunning())
        m_world->BlendCamera(returnCameraSlot, params->SwitchFromAKZCameraTime, 6);
    m_world->SetFireAllowed(true);
    if (!temporal)
        m_world->SetGlobalTimeScale(1.0f);
    if (type != cnAKZTargetType_None && params->GaugeFillOnSuccessfulAK && typeRecord != nullptr)
        StartBonusRefill(typeRecord->RechargeAKAmount, params->GaugeFillOnSuccessfulAKFillTime);
    // Set again below just when the chain goes on, so a location from an older kill is not carried
    // over.
    previousHitLocation = -1;
    ++successCounts[type];
    // Re-entering skips LeaveZone, which zeroes successCounts, so the counts add up over a whole
    // chain.
    if (chain && !zone.AreAllTargetsGone(*m_world))
    {
        previousHitLocation = lockedHitLocation;
        EnterZone(params->SwitchAKZToAKZCameraTime);
    }
    else
    {
        killFinished = true;
        ResetRecord();
        LeaveZone(aiAceKillState_Idle);
    }
}

void aiAceKillZoneManager::StepMissed(float dt)
{
    stateTimer += dt;
    // Waits as long as the camera blend LeaveZone started on the miss, then leaves a second time,
    // now to Idle.
    if (stateTimer < params->SwitchFromAKZCameraTime)
        return;
    // An armed gauge loses a share of GaugeFillMax: with a percentage of 0.25 and a maximum of
    // 0.8, 0.9 drops to 0.7. A result below zero is clamped by the next Drain. An unarmed gauge
    // loses everything, and the chain count with it.
    if (gaugeArmed)
        m_gauge -= params->GaugeDrainPercentWhenMissInTheZone * params->GaugeFillMax;
    else
    {
        m_gauge = 0.0f;
        chainCount = 0;
    }
    LeaveZone(aiAceKillState_Idle);
}

void aiAceKillZoneManager::Miss()
{
    m_world->AddStatistic(aiAceKillStatistic_Failures, 1.0f);
    LeaveZone(aiAceKillState_Missed);
}

void aiAceKillZoneManager::LeaveZone(int32_t newState)
{
    SetState(newState);
    // AbortForCutscene can get here without the parameter check that Update makes, so a null
    // record means an instant return.
    const float time = params != nullptr ? params->SwitchFromAKZCameraTime : 0.0f;
    m_world->RestoreDepthOfField(time);
    depthOfFieldPending = false;
    m_world->SelectHandHeldMode("Default");
    if (!m_world->IsCutsceneRunning())
        m_world->BlendCamera(returnCameraSlot, time, 6);
    if (!UsesTemporalEvents())
        m_world->SetGlobalTimeScale(1.0f);
    else
    {
        aiAceKillTemporalEvent event;
        // Ramps from the present scale back to 1 over the camera time: from 0.25 in 0.5 seconds
        // the rate is 1.5 per second. With no time the scale jumps to 1, which avoids dividing by
        // zero.
        event.scale = m_world->GetPlayerEventScale();
        event.target = 1.0f;
        if (time > 0.0f)
            event.rate = (1.0f - event.scale) / time;
        else
            event.scale = 1.0f;
        event.words[0] = float(m_world->GetPlayerId());
        event.words[1] = float(zone.currentTarget);
        SetPlayerEvent(event);
    }
    aiAceKillEntity target;
    if (zone.currentTarget >= 0 && m_world->GetEntity(zone.currentTarget, target) && target.active && !target.dying &&
        !target.dead)
        m_world->SetBeingAceKilled(target.id, false);
    RaiseStateChange(newState == aiAceKillState_Missed ? aiAceKillChange_LeftMissed : aiAceKillChange_Left,
                     zone.currentTarget, m_world->GetPlayerEventScale(), 0);
    SetHighlighting(false);
    // A miss keeps these effects until StepMissed leaves for Idle.
    if (newState == aiAceKillState_Idle)
        m_world->ResetVignetteAndRedMist(time);
    for (int32_t& count : successCounts)
        count = 0;
}

int32_t aiAceKillZoneManager::GetPlayerEntity() const
{
    return m_world != nullptr ? m_world->GetPlayerId() : -1;
}

void aiAceKillZoneManager::AbortForCutscene(bool clearGauge)
{
    // Firing is allowed again before leaving, since an abort can cut the sequence short of the
    // point where StepSuccess does it. The cutscene hook passes false, so the player's charge
    // survives.
    if (!IsIdle())
    {
        m_world->SetFireAllowed(true);
        LeaveZone(aiAceKillState_Idle);
    }
    if (clearGauge)
        m_gauge = 0.0f;
}

bool aiAceKillZoneManager::SerialiseCheckpoint(utlSerializer& serializer)
{
    // A load with no byte left fails and leaves enabled unchanged. Saving skips this test, and any
    // nonzero byte loads as true.
    if (serializer.IsLoading() && serializer.GetRemaining() < 1)
    {
        crLog_Error("Checkpoint ace-kill record refused: it holds no enabled flag\n");
        return false;
    }
    uint8_t byte = enabled ? 1 : 0;
    serializer.Serialise(&byte, 1);
    if (serializer.IsLoading())
        enabled = byte != 0;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Gauge

void aiAceKillZoneManager::Fill(float dt, float duration)
{
    // The cheat and a duration of zero or less both fill the gauge at once. Otherwise a dt of 0.02
    // against a duration of 2 adds 0.01.
    if (m_world->IsCheatActive(aiAceKill_CheatFullGauge))
        m_gauge = 1.0f;
    else if (duration > 0.0f)
        m_gauge += dt / duration;
    else
        m_gauge = 1.0f;
    m_gauge = std::min(m_gauge, 1.0f);
    // Acts on the change from draining to filling, so the focus blend starts once per charge and
    // not on each step.
    if (notCharging == 1)
    {
        notCharging = 0;
        if (params->DOFShouldChangeWhileCharging)
        {
            m_world->SetBlurMode(1);
            m_world->FocusDepthOfField(focusEntity, 0.0f, params->DOF_FocalRange, params->DOF_BlurSizeMaxWhenCharging,
                                       duration);
        }
    }
}

void aiAceKillZoneManager::Drain(float dt, float duration)
{
    if (m_world->IsCheatActive(aiAceKill_CheatFullGauge))
        m_gauge = 1.0f;
    else
    {
        // An armed gauge drains at the in-zone rate, whichever duration the caller passed.
        if (gaugeArmed)
            duration = params->GaugeDrainDurationInTheZone;
        if (duration > 0.0f)
            m_gauge -= dt / duration;
        else
            m_gauge = 0.0f;
        m_gauge = std::max(m_gauge, 0.0f);
        // Running dry disarms the gauge and ends the chain, so the next entry needs a fresh
        // charge.
        if (m_gauge == 0.0f)
        {
            gaugeArmed = false;
            chainCount = 0;
        }
    }
    if (notCharging == 0)
    {
        notCharging = 1;
        // Remaining gauge times full drain time is the time left to empty: 0.5 with a duration of
        // 4 restores the focus over 2 seconds.
        if (params->DOFShouldChangeWhileCharging)
            m_world->RestoreDepthOfField(m_gauge * duration);
    }
}

float aiAceKillZoneManager::GetFillDuration()
{
    float fill = params->GaugeFillDuration;
    aiAceKillEntity player;
    aiAceKillEntity target;
    float distance = 0.0f;
    headOn = false;
    if (zone.currentTarget >= 0 && m_world->GetEntity(zone.currentTarget, target) &&
        m_world->GetEntity(m_world->GetPlayerId(), player))
    {
        const maVector3D toPlayer = Sub(player.position, target.position);
        distance = Length(toPlayer);
        const maVector3D direction = Normalised(toPlayer, maVector3D(0.0f, 0.0f, 0.0f));
        // Angle between the target's heading and the direction to the player; 0 means it flies
        // straight at the player.
        const float angle = std::acos(std::clamp(Dot(direction, target.forward), -1.0f, 1.0f));
        if (angle < kHalfPi && target.experienceLevel != kAceKillZoneManagerExperience_Boss)
        {
            headOn = true;
            // Oncoming targets charge faster. With 1 head on and 3 normally, an angle of 45
            // degrees gives 1 + 0.25 * 2 = 1.5; from 90 degrees on the normal duration applies.
            fill = params->GaugeFillDurationHeadOn +
                   angle / kPi * (params->GaugeFillDuration - params->GaugeFillDurationHeadOn);
        }
    }
    const float far = params->SelectTargetDistanceMax;
    const float rampStart = far - params->GaugeFillRampInDistance;
    float ramp = 1.0f;
    // Slows charging near the range limit. With far 1000, a ramp of 200 and a factor of 0.5, a
    // distance of 900 gives 1.25. The strict bounds also keep the divisor above zero.
    if (rampStart < distance && distance < far)
        ramp = 1.0f + params->GaugeFillRampInSlowDownFactor * (distance - rampStart) / (far - rampStart);
    const float lastQuarter = !gaugeArmed && m_gauge > 0.75f ? params->GaugeFillMultiplierLastQuarter : 1.0f;
    // Beyond GaugeFillMax the remaining stretch fills in a tenth of the time.
    const float overFull = m_gauge > params->GaugeFillMax ? 0.1f : 1.0f;
    return fill * ramp * lastQuarter * m_world->GetDifficulty().fillTimeMultiplier * overFull;
}

void aiAceKillZoneManager::UpdateCharged(float dt)
{
    if (params->GaugeFillOnSuccessfulAK)
    {
        const bool wasActive = bonusRefill.active;
        bonusRefill.Update(dt);
        // Pays the bonus out in proportion to time: an amount of 0.3 over 1.5 seconds adds 0.01
        // for a dt of 0.05. The branch below covers a refill without duration, which pays the full
        // amount as it goes inactive.
        if (bonusRefill.active)
            m_gauge = std::min(m_gauge + dt / bonusRefill.duration * bonusRefill.to, 1.0f);
        else if (wasActive && bonusRefill.duration <= 0.0f)
            m_gauge = std::min(m_gauge + bonusRefill.to, 1.0f);
    }
    // With AutoEnterZone off, reaching the maximum outside the zone does not arm the gauge; that
    // takes entryPending in StepCharging.
    if (m_gauge >= params->GaugeFillMax && (params->AutoEnterZone || state == aiAceKillState_InZone))
        gaugeArmed = true;
}

// Leaves the gauge itself unchanged; UpdateCharged pays the amount out over the following updates.
void aiAceKillZoneManager::StartBonusRefill(float amount, float duration)
{
    bonusRefill.Set(0.0f, 0.0f, amount, duration, true, 6);
}

void aiAceKillZoneManager::UpdateGlow(float dt)
{
    const bool runs = (gaugeArmed && state != aiAceKillState_InZone) || m_gauge > params->GaugeFillMax;
    if (!runs)
    {
        glowTime = 0.0f;
        glowValue = 0.0f;
        glowAlpha = 0;
        return;
    }
    if (params->GlowAlphaPulsePeriod == 0.0f || params->GlowAlphaPulsePeriodOnMaxCharge == 0.0f)
        crLog_Error("aiAceKillZoneManager - GlowAlphaPulsePeriod (%f) and GlowAlphaPulsePeriodOnMaxCharge (%f) must "
                    "not be 0\n",
                    double(params->GlowAlphaPulsePeriod), double(params->GlowAlphaPulsePeriodOnMaxCharge));
    glowTime += dt;
    if (state == aiAceKillState_InZone)
        glowValue = 0.0f;
    else
    {
        const float period = gaugeArmed ? params->GlowAlphaPulsePeriod : params->GlowAlphaPulsePeriodOnMaxCharge;
        // Only the positive half of the sine shows. With a period of 2 seconds the glow peaks at
        // 0.5, fades out at 1, and the first negative sample restarts the clock for the next
        // pulse.
        glowValue = period > 0.0f ? std::sin(glowTime * 2.0f * kPi / period) : 0.0f;
        if (glowValue < 0.0f)
        {
            glowTime = 0.0f;
            glowValue = 0.0f;
        }
    }
    // Clamped as a double before the cast, as converting an out-of-range value to int32_t is
    // undefined.
    const double alpha = std::trunc(double(params->GlowAlpha) * double(glowValue));
    glowAlpha = int32_t(std::clamp(alpha, 0.0, 255.0));
}

void aiAceKillZoneManager::TryStartCharging()
{
    if (!IsIdle())
        return;
    chargeRequest = false;
    // An armed gauge needs just over 0.05. With a minimum of 0.5, a gauge of 0.4 gets in when
    // armed but not otherwise.
    if (m_gauge > params->GaugeMinimumToEnterAK || (gaugeArmed && m_gauge > 0.05f))
    {
        if (!entryAllowed)
        {
            SetState(aiAceKillState_Charging);
            if (m_world->IsNetworkGame())
                RaiseStateChange(aiAceKillChange_ChargingStarted, zone.currentTarget, 1.0f, 0);
            entryAllowed = true;
        }
        // Manual entry on an overfull gauge: StepCharging arms it just before entering the zone.
        if (m_gauge > params->GaugeFillMax && !params->AutoEnterZone)
            entryPending = true;
    }
}

void aiAceKillZoneManager::OnAceKillPressed()
{
    if (params == nullptr)
        return;
    // With AutoCharge the press asks for entry, since charging runs by itself. Otherwise holding
    // the button charges and releasing it asks for entry.
    if (params->AutoCharge)
        TryStartCharging();
    else if (IsIdle() && !(params->ReEnterAKViaKeypress && gaugeArmed))
        chargeRequest = true;
}

void aiAceKillZoneManager::OnAceKillReleased()
{
    if (params != nullptr && !params->AutoCharge)
        TryStartCharging();
}
