/*
 * Forwards sound requests from the simulation to a table of function pointers that starts out
 * empty. Each aiSound_ function picks its entry from the one shared table and passes its arguments
 * on unchanged, and an unset entry turns the call into a no-op. The table is reached for filling
 * through aiSound_GetHooks. Nothing is queued, so a request made before its hook is set is lost
 * and not repeated later.
 */
#include "AI/Events/AI_SoundHooks.h"

namespace
{
// Every member defaults to null, so the table is usable before anything has filled it.
aiSoundHooks s_soundHooks;

// Calls the hook when it is set.
template <class Hook, class... Args>
void SoundCall(Hook hook, Args... args)
{
    // The hook was copied into the parameter, so the pointer tested is the one called. Arguments
    // are copied too, but for pointers that means the address only: the hook sees the caller's own
    // object.
    if (hook != nullptr)
        hook(args...);
}
} // namespace

aiSoundHooks& aiSound_GetHooks()
{
    // A mutable reference, so an entry assigned through it takes effect from the next call.
    return s_soundHooks;
}

void aiSound_PauseCategory(int32_t category)
{
    SoundCall(s_soundHooks.pauseCategory, category);
}

// No list of paused categories is kept here; the hook's side has to know what to release.
void aiSound_ReleasePausedCategories()
{
    SoundCall(s_soundHooks.releasePausedCategories);
}

void aiSound_PauseGame()
{
    SoundCall(s_soundHooks.pauseGame);
}

// The volume is passed on without clamping, so the caller keeps it in range.
void aiSound_SetCategoryVolume(int32_t category, float volume)
{
    SoundCall(s_soundHooks.setCategoryVolume, category, volume);
}

void aiSound_BeginFadeOut()
{
    SoundCall(s_soundHooks.beginFadeOut);
}

void aiSound_EnterFrontendPhase(int32_t phase)
{
    SoundCall(s_soundHooks.enterFrontendPhase, phase);
}

void aiSound_LeaveFrontendPhase(int32_t phase)
{
    SoundCall(s_soundHooks.leaveFrontendPhase, phase);
}

void aiSound_PlayFrontendActionSound(int32_t action)
{
    SoundCall(s_soundHooks.playFrontendActionSound, action);
}

void aiSound_StopAllSpeech()
{
    SoundCall(s_soundHooks.stopAllSpeech);
}

void aiSound_RequestPilotBanter(int32_t line, int32_t entityId)
{
    SoundCall(s_soundHooks.requestPilotBanter, line, entityId);
}

void aiSound_PlayPilotBanterLine(int32_t line, int32_t value)
{
    SoundCall(s_soundHooks.playPilotBanterLine, line, value);
}

// Creation and destruction are forwarded as they come, with no check that they pair up.
void aiSound_CreateMissionBanter()
{
    SoundCall(s_soundHooks.createMissionBanter);
}

void aiSound_DestroyMissionBanter()
{
    SoundCall(s_soundHooks.destroyMissionBanter);
}

void aiSound_EnablePlaneFilter(bool on)
{
    SoundCall(s_soundHooks.enablePlaneFilter, on);
}

void aiSound_SetPlaneFilterParameter0(float value)
{
    SoundCall(s_soundHooks.setPlaneFilterParameter0, value);
}

void aiSound_RegisterEffectPrototype(const slEffectPrototype* prototype)
{
    SoundCall(s_soundHooks.registerEffectPrototype, prototype);
}

void aiSound_UnregisterEffectPrototype(const slEffectPrototype* prototype)
{
    SoundCall(s_soundHooks.unregisterEffectPrototype, prototype);
}

void aiSound_EffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event)
{
    SoundCall(s_soundHooks.effectEvent, instance, event);
}

// The instance pointer is only passed through; no reference to it is kept here.
void aiSound_EffectFinished(slEffectInstance* instance)
{
    SoundCall(s_soundHooks.effectFinished, instance);
}

void aiSound_CreateSoundManager()
{
    SoundCall(s_soundHooks.createSoundManager);
}

void aiSound_ApplyProfileVolumes()
{
    SoundCall(s_soundHooks.applyProfileVolumes);
}

void aiSound_UpdateSoundManager()
{
    SoundCall(s_soundHooks.updateSoundManager);
}

void aiSound_DestroySoundManager()
{
    SoundCall(s_soundHooks.destroySoundManager);
}

void aiSound_SetSoundPoolLocked(int32_t pool, bool locked)
{
    SoundCall(s_soundHooks.setSoundPoolLocked, pool, locked);
}

void aiSound_StartupLevel()
{
    SoundCall(s_soundHooks.startupLevel);
}

void aiSound_RegisterProjectileCallbacks()
{
    SoundCall(s_soundHooks.registerProjectileCallbacks);
}

void aiSound_FinishLevelLoad()
{
    SoundCall(s_soundHooks.finishLevelLoad);
}

// Written out because SoundCall drops return values. With no hook the answer is false, so a caller
// waiting for loading to finish does not wait forever when there is no sound.
bool aiSound_IsLoadingSounds()
{
    return s_soundHooks.isLoadingSounds != nullptr && s_soundHooks.isLoadingSounds();
}

void aiSound_ShutdownLevel()
{
    SoundCall(s_soundHooks.shutdownLevel);
}

void aiSound_ReadSoundPlacements(const utlXmlElement* placements)
{
    SoundCall(s_soundHooks.readSoundPlacements, placements);
}

void aiSound_RegisterWeaponSpecSounds(const wsWeaponSpec* spec)
{
    SoundCall(s_soundHooks.registerWeaponSpecSounds, spec);
}

void aiSound_UnregisterWeaponSpecSounds(const wsWeaponSpec* spec)
{
    SoundCall(s_soundHooks.unregisterWeaponSpecSounds, spec);
}

// The projectile is passed as non-const because the hook may change it, so callers should read its
// flags again afterwards.
void aiSound_CheckFlyby(wsProjectile* projectile)
{
    SoundCall(s_soundHooks.checkFlyby, projectile);
}

void aiSound_SimpleVehicleStartFiring(int32_t entityId, const wsWeaponSpec* spec)
{
    SoundCall(s_soundHooks.simpleVehicleStartFiring, entityId, spec);
}

void aiSound_SimpleVehicleStopFiring(int32_t entityId)
{
    SoundCall(s_soundHooks.simpleVehicleStopFiring, entityId);
}

void aiSound_SetOcean(const gfxOceanSettings* ocean)
{
    SoundCall(s_soundHooks.setOcean, ocean);
}

void aiSound_CreateEntityHandlers()
{
    SoundCall(s_soundHooks.createEntityHandlers);
}

void aiSound_BindEntitySounds()
{
    SoundCall(s_soundHooks.bindEntitySounds);
}

void aiSound_InitEntitySounds(aiEntity* entity)
{
    SoundCall(s_soundHooks.initEntitySounds, entity);
}

// Takes an entity id, whereas aiSound_InitEntitySounds hands over the entity itself.
void aiSound_SetEngineSound(int32_t entityId, bool enabled)
{
    SoundCall(s_soundHooks.setEngineSound, entityId, enabled);
}
