#include "AI/Events/AI_SoundHooks.h"

namespace
{
aiSoundHooks s_soundHooks;
} // namespace

aiSoundHooks& aiSound_GetHooks()
{
    return s_soundHooks;
}

void aiSound_PauseCategory(int32_t category)
{
    if (s_soundHooks.pauseCategory != nullptr)
        s_soundHooks.pauseCategory(category);
}

void aiSound_ReleasePausedCategories()
{
    if (s_soundHooks.releasePausedCategories != nullptr)
        s_soundHooks.releasePausedCategories();
}

void aiSound_PauseGame()
{
    if (s_soundHooks.pauseGame != nullptr)
        s_soundHooks.pauseGame();
}

void aiSound_EnterFrontendPhase(int32_t phase)
{
    if (s_soundHooks.enterFrontendPhase != nullptr)
        s_soundHooks.enterFrontendPhase(phase);
}

void aiSound_LeaveFrontendPhase(int32_t phase)
{
    if (s_soundHooks.leaveFrontendPhase != nullptr)
        s_soundHooks.leaveFrontendPhase(phase);
}

void aiSound_PlayFrontendActionSound(int32_t action)
{
    if (s_soundHooks.playFrontendActionSound != nullptr)
        s_soundHooks.playFrontendActionSound(action);
}

void aiSound_StopAllSpeech()
{
    if (s_soundHooks.stopAllSpeech != nullptr)
        s_soundHooks.stopAllSpeech();
}

void aiSound_RequestPilotBanter(int32_t line, int32_t entityId)
{
    if (s_soundHooks.requestPilotBanter != nullptr)
        s_soundHooks.requestPilotBanter(line, entityId);
}

void aiSound_PlayPilotBanterLine(int32_t line, int32_t value)
{
    if (s_soundHooks.playPilotBanterLine != nullptr)
        s_soundHooks.playPilotBanterLine(line, value);
}

void aiSound_CreateMissionBanter()
{
    if (s_soundHooks.createMissionBanter != nullptr)
        s_soundHooks.createMissionBanter();
}

void aiSound_DestroyMissionBanter()
{
    if (s_soundHooks.destroyMissionBanter != nullptr)
        s_soundHooks.destroyMissionBanter();
}

void aiSound_EnablePlaneFilter(bool on)
{
    if (s_soundHooks.enablePlaneFilter != nullptr)
        s_soundHooks.enablePlaneFilter(on);
}

void aiSound_SetPlaneFilterParameter0(float value)
{
    if (s_soundHooks.setPlaneFilterParameter0 != nullptr)
        s_soundHooks.setPlaneFilterParameter0(value);
}

void aiSound_RegisterEffectPrototype(const slEffectPrototype* prototype)
{
    if (s_soundHooks.registerEffectPrototype != nullptr)
        s_soundHooks.registerEffectPrototype(prototype);
}

void aiSound_UnregisterEffectPrototype(const slEffectPrototype* prototype)
{
    if (s_soundHooks.unregisterEffectPrototype != nullptr)
        s_soundHooks.unregisterEffectPrototype(prototype);
}

void aiSound_EffectEvent(slEffectInstance* instance, int32_t type, const char* text)
{
    if (s_soundHooks.effectEvent != nullptr)
        s_soundHooks.effectEvent(instance, type, text);
}

void aiSound_EffectFinished(slEffectInstance* instance)
{
    if (s_soundHooks.effectFinished != nullptr)
        s_soundHooks.effectFinished(instance);
}
