/*
 * Lets scripts set off single pieces of the ace-kill presentation on the one shared manager:
 * camera, screen effects, time scales, crosshair, gauge and state. Most operations go through
 * TutorialZoneManager, since their targets and durations come from the parameter records; a few
 * that read no record take the manager directly. Starting and resetting are separate calls, so an
 * effect that was started lasts until a script resets it or something else changes it.
 */
#include "AI/Sequences/AI_AceKillTutorialScripts.h"

#include "AI/Sequences/AI_AceKillWorld.h"
#include "AI/Sequences/AI_AceKillParams.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr float kRadiansToDegrees = 57.295776f;

// The manager with its records; null (nothing to do) otherwise.
aiAceKillZoneManager* TutorialZoneManager()
{
    aiAceKillZoneManager* manager = aiAceKillZoneManager::GetInstance();
    return manager != nullptr && manager->GetParams() != nullptr ? manager : nullptr;
}
} // namespace

// Switching off drops the state straight to idle and stops the tutorial gauge, without going
// through LeaveZone. Cutscenes can be skipped only while the mode is off.
void aiAceKillZoneManager::EnableTutorialMode(bool enable)
{
    tutorialMode = enable;
    if (!enable)
    {
        state = aiAceKillState_Idle;
        stateTimer = 0.0f;
        tutorialGauge.active = false;
    }
    m_world->SetCutscenesSkippable(!enable);
}

void aiAceKillTutorial_EnableTutorialMode(bool enable)
{
    if (aiAceKillZoneManager* manager = aiAceKillZoneManager::GetInstance())
        manager->EnableTutorialMode(enable);
}

void aiAceKillTutorial_StartDOFInterpolation(int32_t placementId)
{
    aiAceKillZoneManager* manager = TutorialZoneManager();
    if (manager == nullptr)
        return;
    aiAceKillWorld& world = manager->GetWorld();
    const int32_t entityId = world.FindEntityByPlacement(placementId);
    // Placement ids come from the mission's data, so an unknown one is logged and ignored.
    if (entityId < 0)
    {
        crLog_Warning("Tried to get an entity that didn't exist (pID) %d\n", placementId);
        return;
    }
    const aiAceKillParams& params = *manager->GetParams();
    world.FocusDepthOfField(entityId, params.DOF_OvershootDistance, params.DOF_FocalRange, params.DOF_BlurSize,
                            params.DOF_OvershootTransitionTime);
}

void aiAceKillTutorial_ResetDOFInterpolation()
{
    if (aiAceKillZoneManager* manager = TutorialZoneManager())
        manager->GetWorld().RestoreDepthOfField(manager->GetParams()->TutorialFillDuration);
}

void aiAceKillTutorial_SetFOVOverTimeForCharging()
{
    aiAceKillZoneManager* manager = TutorialZoneManager();
    if (manager == nullptr)
        return;
    aiAceKillWorld& world = manager->GetWorld();
    // The camera reports radians but the blend takes degrees: 1.0 becomes about 57.3, and a drop
    // of 10 ends at 47.3. The drop is relative to the current view, so calling this again once the
    // blend is done narrows it further.
    const float current = world.GetFieldOfView() * kRadiansToDegrees;
    world.BlendFieldOfView(current, current - manager->GetParams()->FovDropWhenGaugeCharging,
                           manager->GetParams()->TutorialFillDuration, 3);
}

void aiAceKillTutorial_SetCameraPosAKActive()
{
    aiAceKillZoneManager* manager = TutorialZoneManager();
    if (manager == nullptr)
        return;
    aiAceKillWorld& world = manager->GetWorld();
    // Unlike the charging blend, this ends at a fixed angle, whatever the view was before.
    world.BlendFieldOfView(world.GetFieldOfView() * kRadiansToDegrees, manager->GetParams()->TutorialActiveAKFOV,
                           manager->GetParams()->SwitchToAKZCameraTime, 1);
    world.SelectHandHeldMode("AceKill");
}

void aiAceKillTutorial_DisableWidescreenBars()
{
    if (aiAceKillZoneManager* manager = TutorialZoneManager())
        manager->GetWorld().SuppressWidescreenBars();
}

void aiAceKillTutorial_SetVignettingCharging()
{
    if (aiAceKillZoneManager* manager = TutorialZoneManager())
    {
        const aiAceKillParams& params = *manager->GetParams();
        manager->GetWorld().BlendVignette(params.VignettingMaxOpacityWhileCharging, params.VignettingMaxSizeWhileCharging,
                                          params.TutorialFillDuration);
    }
}

void aiAceKillTutorial_SetVignettingAKActive()
{
    if (aiAceKillZoneManager* manager = TutorialZoneManager())
    {
        const aiAceKillParams& params = *manager->GetParams();
        manager->GetWorld().BlendVignette(params.VignettingMaxOpacityWhileActive, params.VignettingMaxSizeWhileActive,
                                          params.TutorialFillDuration);
    }
}

void aiAceKillTutorial_ResetVignetting()
{
    aiAceKillZoneManager* manager = TutorialZoneManager();
    if (manager == nullptr)
        return;
    float opacity = 0.0f;
    float size = 0.0f;
    // Blends back to the game's own base values rather than to zero, so a vignette that is
    // normally present survives.
    manager->GetWorld().GetVignetteBase(&opacity, &size);
    manager->GetWorld().BlendVignette(opacity, size, manager->GetParams()->GaugeDrainDuration);
}

void aiAceKillTutorial_SetRedMistOpacityAKActive()
{
    if (aiAceKillZoneManager* manager = TutorialZoneManager())
        manager->GetWorld().BlendRedMist(manager->GetParams()->RedMistMaxOpacityWhenActive,
                                         manager->GetParams()->SwitchToAKZCameraTime);
}

void aiAceKillTutorial_ResetRedMistOpacity()
{
    if (aiAceKillZoneManager* manager = TutorialZoneManager())
    {
        // A zero time removes the mist without a fade. The crosshair's tutorial gauge, switched on
        // when draining starts, is switched off here as well.
        manager->GetWorld().BlendRedMist(0.0f, 0.0f);
        manager->GetWorld().SetCrosshairTutorialGauge(false);
    }
}

void aiAceKillTutorial_SlowDownTime()
{
    if (aiAceKillZoneManager* manager = TutorialZoneManager())
    {
        // The on-tail scale is used as it is, without the angle or difficulty factors that
        // EnterZone applies. The world and the player have separate scales, so ResetTime has to
        // restore both.
        manager->GetWorld().SetGlobalTimeScale(manager->GetParams()->SlowDownTimeScaleOnTail);
        manager->GetWorld().SetPlayerTimeScale(manager->GetParams()->SlowDownTimeScaleOnTail);
    }
}

void aiAceKillTutorial_ResetTime()
{
    if (aiAceKillZoneManager* manager = TutorialZoneManager())
    {
        manager->GetWorld().SetGlobalTimeScale(1.0f);
        manager->GetWorld().SetPlayerTimeScale(1.0f);
    }
}

void aiAceKillTutorial_ForceEnableAKCrosshair(int32_t placementId, bool enable)
{
    // An unknown placement is not rejected here: the crosshair then receives entity id -1.
    if (aiAceKillZoneManager* manager = TutorialZoneManager())
        manager->GetWorld().SetCrosshairForced(enable, manager->GetWorld().FindEntityByPlacement(placementId));
}

void aiAceKillTutorial_StartChargingTutorialAKGauge()
{
    if (aiAceKillZoneManager* manager = TutorialZoneManager())
        manager->tutorialGauge.Set(0.0f, 0.0f, 1.0f, manager->GetParams()->TutorialFillDuration, true, 6);
}

void aiAceKillTutorial_StartDrainingTutorialAKGauge()
{
    if (aiAceKillZoneManager* manager = TutorialZoneManager())
    {
        // Draining starts from the gauge's present value, so a charge cut short at 0.6 falls from
        // 0.6 instead of jumping to full.
        const float value = manager->tutorialGauge.value;
        manager->tutorialGauge.Set(value, value, 0.0f, manager->GetParams()->GaugeDrainDuration, true, 6);
        manager->GetWorld().SetCrosshairTutorialGauge(true);
    }
}

void aiAceKillTutorial_PlayEnteringSound()
{
    if (aiAceKillZoneManager* manager = TutorialZoneManager())
    {
        // Only the state and its timer change. The fields are written directly, so none of
        // EnterZone's work happens, but UpdateCrosshair and UpdateScreenEffects now treat the zone
        // as active.
        manager->state = aiAceKillState_InZone;
        manager->stateTimer = 0.0f;
    }
}

void aiAceKillTutorial_PlaySuccessSound()
{
    if (aiAceKillZoneManager* manager = TutorialZoneManager())
    {
        // Written directly as well. UpdateCrosshair stops in this state, while UpdateScreenEffects
        // still shows the in-zone levels as long as the gauge is above zero.
        manager->state = aiAceKillState_Success;
        manager->stateTimer = 0.0f;
    }
}

void aiAceKillTutorial_StateChangedEventsEnabled(bool enable)
{
    // Needs no parameter records, so the flag can be set before they are there.
    if (aiAceKillZoneManager* manager = aiAceKillZoneManager::GetInstance())
        manager->scriptEventsEnabled = enable;
}

void aiAceKillTutorial_EnableSwayingForEntity(int32_t placementId, bool enable)
{
    aiAceKillZoneManager* manager = aiAceKillZoneManager::GetInstance();
    if (manager == nullptr)
        return;
    const int32_t entityId = manager->GetWorld().FindEntityByPlacement(placementId);
    if (entityId < 0)
    {
        crLog_Warning("AceKill_EnableSwayingForEntity - no entity with placement id %d\n", placementId);
        return;
    }
    manager->GetWorld().SetSwaying(entityId, enable);
}

void aiAceKillTutorial_ForceEnd()
{
    aiAceKillZoneManager* manager = aiAceKillZoneManager::GetInstance();
    if (manager == nullptr)
        return;
    // When already idle there is no zone to leave, so firing and the zone are left alone.
    if (!manager->IsIdle())
    {
        manager->GetWorld().SetFireAllowed(true);
        manager->LeaveZone(aiAceKillState_Idle);
    }
    // Cleared even when idle, because a partly filled gauge can exist outside the zone. At zero,
    // UpdateScreenEffects also restarts its blend.
    manager->SetGauge(0.0f);
}
