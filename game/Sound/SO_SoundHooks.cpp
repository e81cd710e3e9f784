#include "Sound/SO_SoundHooks.h"

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "Sound/SO_ParticleEffects.h"
#include "Sound/SO_ParticleManager.h"
#include "Sound/SO_PilotBanter.h"
#include "Sound/SO_PlaneFilter.h"
#include "Sound/SO_SoundManager.h"
#include "Sound/SO_SpeechManager.h"

namespace
{
soStandardSolvaneEffectEventHandler s_soEffectHandler;

void SoCreateMissionBanter()
{
    soPilotBanter::CreateInstance();
}

void SoDestroyMissionBanter()
{
    soPilotBanter::DestroyInstance();
}

void SoEffectEvent(slEffectInstance* instance, int32_t type, const char* text)
{
    s_soEffectHandler.HandleEvent(instance, type, text);
}

void SoEffectFinished(slEffectInstance* instance)
{
    s_soEffectHandler.OnEffectFinished(instance);
}

aiSoundHooks SoHooks()
{
    aiSoundHooks hooks;
    hooks.pauseCategory = &soSoundManager::PauseCategory;
    hooks.releasePausedCategories = &soSoundManager::ReleasePausedCategories;
    hooks.pauseGame = &soSoundManager::PauseGame;
    hooks.enterFrontendPhase = &soFrontendSoundManager::EnterPhase;
    hooks.leaveFrontendPhase = &soFrontendSoundManager::LeavePhase;
    hooks.playFrontendActionSound = &soFrontendSoundManager::PlayActionSound;
    hooks.stopAllSpeech = &soSpeechManager_StopAll;
    hooks.requestPilotBanter = &soSpeechManager_RequestPilotBanter;
    hooks.playPilotBanterLine = &soPilotBanter_PlayLine;
    hooks.createMissionBanter = &SoCreateMissionBanter;
    hooks.destroyMissionBanter = &SoDestroyMissionBanter;
    hooks.enablePlaneFilter = &soPlaneFilter_Enable;
    hooks.setPlaneFilterParameter0 = &soPlaneFilter_SetParameter0;
    hooks.registerEffectPrototype = &soParticleManager_RegisterEffectPrototype;
    hooks.unregisterEffectPrototype = &soParticleManager_UnregisterEffectPrototype;
    hooks.effectEvent = &SoEffectEvent;
    hooks.effectFinished = &SoEffectFinished;
    return hooks;
}

// Clears the hook when it is still the one given.
template <class F>
void SoClear(F& hook, F mine)
{
    if (hook == mine)
        hook = nullptr;
}
} // namespace

void soSound_RegisterHooks()
{
    aiSound_GetHooks() = SoHooks();
    aiScriptFunctions_SetSoundFamily(&aiScriptFunctions_GetSoundFamily);
}

void soSound_UnregisterHooks()
{
    aiSoundHooks& hooks = aiSound_GetHooks();
    const aiSoundHooks mine = SoHooks();
    SoClear(hooks.pauseCategory, mine.pauseCategory);
    SoClear(hooks.releasePausedCategories, mine.releasePausedCategories);
    SoClear(hooks.pauseGame, mine.pauseGame);
    SoClear(hooks.enterFrontendPhase, mine.enterFrontendPhase);
    SoClear(hooks.leaveFrontendPhase, mine.leaveFrontendPhase);
    SoClear(hooks.playFrontendActionSound, mine.playFrontendActionSound);
    SoClear(hooks.stopAllSpeech, mine.stopAllSpeech);
    SoClear(hooks.requestPilotBanter, mine.requestPilotBanter);
    SoClear(hooks.playPilotBanterLine, mine.playPilotBanterLine);
    SoClear(hooks.createMissionBanter, mine.createMissionBanter);
    SoClear(hooks.destroyMissionBanter, mine.destroyMissionBanter);
    SoClear(hooks.enablePlaneFilter, mine.enablePlaneFilter);
    SoClear(hooks.setPlaneFilterParameter0, mine.setPlaneFilterParameter0);
    SoClear(hooks.registerEffectPrototype, mine.registerEffectPrototype);
    SoClear(hooks.unregisterEffectPrototype, mine.unregisterEffectPrototype);
    SoClear(hooks.effectEvent, mine.effectEvent);
    SoClear(hooks.effectFinished, mine.effectFinished);
    aiScriptFunctions_SetSoundFamily(nullptr);
}

soStandardSolvaneEffectEventHandler& soSound_GetEffectHandler()
{
    return s_soEffectHandler;
}
