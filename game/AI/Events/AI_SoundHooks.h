#pragma once
// What the simulation asks of the sound. The sound sits on a floor above the simulation and
// fills this table at start-up (soSound_RegisterHooks); the simulation calls the aiSound_
// functions below, each of which does nothing while its hook is unset.

#include <cstdint>

class slEffectInstance;
struct slEffectScheduleEvent;
class utlXmlElement;
class slEffectPrototype;
struct wsWeaponSpec;
struct wsProjectile;
class gfxOceanSettings;
class aiEntity;

struct aiSoundHooks
{
    // Sound categories (0..4) of the in-game sound.
    void (*pauseCategory)(int32_t category) = nullptr;
    void (*releasePausedCategories)() = nullptr;
    void (*pauseGame)() = nullptr;
    // A category's volume (0..1) as the menus preview it, and the fade-out of a failed mission.
    void (*setCategoryVolume)(int32_t category, float volume) = nullptr;
    void (*beginFadeOut)() = nullptr;
    // Front-end sound phases and action sounds.
    void (*enterFrontendPhase)(int32_t phase) = nullptr;
    void (*leaveFrontendPhase)(int32_t phase) = nullptr;
    void (*playFrontendActionSound)(int32_t action) = nullptr;
    // Speech and the pilots' banter.
    void (*stopAllSpeech)() = nullptr;
    void (*requestPilotBanter)(int32_t line, int32_t entityId) = nullptr;
    void (*playPilotBanterLine)(int32_t line, int32_t value) = nullptr;
    // The banter of a loaded mission, made and deleted with it.
    void (*createMissionBanter)() = nullptr;
    void (*destroyMissionBanter)() = nullptr;
    // The plane sound filter.
    void (*enablePlaneFilter)(bool on) = nullptr;
    void (*setPlaneFilterParameter0)(float value) = nullptr;
    // Effect prototypes whose schedule events play sounds, and the events themselves.
    void (*registerEffectPrototype)(const slEffectPrototype* prototype) = nullptr;
    void (*unregisterEffectPrototype)(const slEffectPrototype* prototype) = nullptr;
    void (*effectEvent)(slEffectInstance* instance, const slEffectScheduleEvent* event) = nullptr;
    void (*effectFinished)(slEffectInstance* instance) = nullptr;
    // The game sound manager of the run: made (with the front end's MetaGame phase and the
    // profile's volumes) once the sound module is up, updated once a frame, deleted at the end.
    void (*createSoundManager)() = nullptr;
    void (*updateSoundManager)() = nullptr;
    void (*destroySoundManager)() = nullptr;
    // The profile's volumes again (a profile was loaded).
    void (*applyProfileVolumes)() = nullptr;
    // A level's sound: the lock of a sound pool (2: in game), the start-up (front-end phases
    // left, level managers made, event paths registered), the projectile callbacks, the end of
    // the load (fade-in, pool locked), whether sample files still load, and the unload.
    void (*setSoundPoolLocked)(int32_t pool, bool locked) = nullptr;
    void (*startupLevel)() = nullptr;
    void (*registerProjectileCallbacks)() = nullptr;
    void (*finishLevelLoad)() = nullptr;
    bool (*isLoadingSounds)() = nullptr;
    void (*shutdownLevel)() = nullptr;
    // The sound placements among the mission's placements (read while the loaded level's
    // placement manager exists).
    void (*readSoundPlacements)(const utlXmlElement* placements) = nullptr;
    // The sound records of a weapon spec, kept in the in-game pool while the weapon system holds
    // the spec; the release happens only while the level's projectile sounds exist.
    void (*registerWeaponSpecSounds)(const wsWeaponSpec* spec) = nullptr;
    void (*unregisterWeaponSpecSounds)(const wsWeaponSpec* spec) = nullptr;
    // A flying fly-by candidate offered to the fly-by sound (which may clear its candidate flag).
    void (*checkFlyby)(wsProjectile* projectile) = nullptr;
    // A simple vehicle's turret starts and stops firing.
    void (*simpleVehicleStartFiring)(int32_t entityId, const wsWeaponSpec* spec) = nullptr;
    void (*simpleVehicleStopFiring)(int32_t entityId) = nullptr;
    // The level's ocean record (the environment's; its present flag and water level), for the
    // sea's sound.
    void (*setOcean)(const gfxOceanSettings* ocean) = nullptr;
    // The entities' sound handlers: made from the mission's placements (before the projectile
    // callbacks), bound once the entities have their weapons, a respawned aircraft's rebuilt,
    // and an aircraft's engine sound switched (only while the game has sound on).
    void (*createEntityHandlers)() = nullptr;
    void (*bindEntitySounds)() = nullptr;
    void (*initEntitySounds)(aiEntity* entity) = nullptr;
    void (*setEngineSound)(int32_t entityId, bool enabled) = nullptr;
};

// The table the sound fills; set before the simulation runs, read from then on.
aiSoundHooks& aiSound_GetHooks();

void aiSound_PauseCategory(int32_t category);
void aiSound_ReleasePausedCategories();
void aiSound_PauseGame();
void aiSound_SetCategoryVolume(int32_t category, float volume);
void aiSound_BeginFadeOut();
void aiSound_EnterFrontendPhase(int32_t phase);
void aiSound_LeaveFrontendPhase(int32_t phase);
void aiSound_PlayFrontendActionSound(int32_t action);
void aiSound_StopAllSpeech();
void aiSound_RequestPilotBanter(int32_t line, int32_t entityId);
void aiSound_PlayPilotBanterLine(int32_t line, int32_t value);
void aiSound_CreateMissionBanter();
void aiSound_DestroyMissionBanter();
void aiSound_EnablePlaneFilter(bool on);
void aiSound_SetPlaneFilterParameter0(float value);
void aiSound_RegisterEffectPrototype(const slEffectPrototype* prototype);
void aiSound_UnregisterEffectPrototype(const slEffectPrototype* prototype);
void aiSound_EffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event);
void aiSound_EffectFinished(slEffectInstance* instance);
void aiSound_CreateSoundManager();
void aiSound_UpdateSoundManager();
void aiSound_DestroySoundManager();
void aiSound_ApplyProfileVolumes();
void aiSound_SetSoundPoolLocked(int32_t pool, bool locked);
void aiSound_StartupLevel();
void aiSound_RegisterProjectileCallbacks();
void aiSound_FinishLevelLoad();
// False while no hook answers.
bool aiSound_IsLoadingSounds();
void aiSound_ShutdownLevel();
void aiSound_ReadSoundPlacements(const utlXmlElement* placements);
void aiSound_RegisterWeaponSpecSounds(const wsWeaponSpec* spec);
void aiSound_UnregisterWeaponSpecSounds(const wsWeaponSpec* spec);
void aiSound_CheckFlyby(wsProjectile* projectile);
void aiSound_SimpleVehicleStartFiring(int32_t entityId, const wsWeaponSpec* spec);
void aiSound_SimpleVehicleStopFiring(int32_t entityId);
void aiSound_SetOcean(const gfxOceanSettings* ocean);
void aiSound_CreateEntityHandlers();
void aiSound_BindEntitySounds();
void aiSound_InitEntitySounds(aiEntity* entity);
void aiSound_SetEngineSound(int32_t entityId, bool enabled);
