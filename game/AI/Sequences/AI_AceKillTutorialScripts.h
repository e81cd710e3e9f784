#pragma once
// The operations the ace-kill tutorial's scripts drive the presentation with, one by one, on
// the mission's ace-kill manager. Each does nothing without a manager; the entity arguments are
// placement ids.

#include <cstdint>

void aiAceKillTutorial_EnableTutorialMode(bool enable);
void aiAceKillTutorial_StartDOFInterpolation(int32_t placementId);
void aiAceKillTutorial_ResetDOFInterpolation();
void aiAceKillTutorial_SetFOVOverTimeForCharging();
void aiAceKillTutorial_SetCameraPosAKActive();
void aiAceKillTutorial_DisableWidescreenBars();
void aiAceKillTutorial_SetVignettingCharging();
void aiAceKillTutorial_SetVignettingAKActive();
void aiAceKillTutorial_ResetVignetting();
void aiAceKillTutorial_SetRedMistOpacityAKActive();
void aiAceKillTutorial_ResetRedMistOpacity();
void aiAceKillTutorial_SlowDownTime();
void aiAceKillTutorial_ResetTime();
void aiAceKillTutorial_ForceEnableAKCrosshair(int32_t placementId, bool enable);
void aiAceKillTutorial_StartChargingTutorialAKGauge();
void aiAceKillTutorial_StartDrainingTutorialAKGauge();
void aiAceKillTutorial_PlayEnteringSound();
void aiAceKillTutorial_PlaySuccessSound();
void aiAceKillTutorial_StateChangedEventsEnabled(bool enable);
void aiAceKillTutorial_EnableSwayingForEntity(int32_t placementId, bool enable);
void aiAceKillTutorial_ForceEnd();
