/*
 * Connects the sound module to the simulation, HUD, cutscenes, checkpoints and front end, which
 * call it through tables of function pointers. soSound_RegisterHooks fills those tables and
 * soSound_UnregisterHooks takes the entries out again. The functions in between are adapters: they
 * look up the singleton they need at the moment of the call, and most do nothing when it does not
 * exist. The hooks can therefore be registered before there is a sound manager, which is itself
 * created and destroyed through two of them. Level loading runs through SoStartupLevel,
 * SoIsLoadingSounds and SoFinishLevelLoad, and SoShutdownLevel ends the level.
 */
#include "Sound/SO_SoundHooks.h"


#include <string>

#include "Database/DB_ObjectManager.h"
#include "DevSupport/DebugPages/Sound/DP_SoundInfo.h"
#include "FrontEnd/Screens/FE_CommonPlaneScreen.h"

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/World/AI_Entity.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "Metagame/Simulation/ME_Checkpoint.h"
#include "Metagame/State/ME_GameState.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Sound/SO_BriefingDialogue.h"
#include "Sound/SO_EntityEffects.h"
#include "Sound/SO_FrontendSoundManager.h"
#include "Sound/SO_MusicManager.h"
#include "Sound/SO_ParticleManager.h"
#include "Sound/SO_PilotBanter.h"
#include "Sound/SO_PlacementManager.h"
#include "Sound/SO_PlaneFilter.h"
#include "Sound/SO_ProjectileManager.h"
#include "Sound/SO_SimpleVehicleEffectsManager.h"
#include "Sound/SO_SoundManager.h"
#include "Sound/SO_SpeechManager.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

namespace
{
// One handler serves both effect hooks and soSound_GetEffectHandler. It is a static object, so it
// does not depend on the sound manager's lifetime.
soStandardSolvaneEffectEventHandler s_soEffectHandler;

void SoCreateMissionBanter()
{
    soPilotBanter::CreateInstance();
}

void SoDestroyMissionBanter()
{
    soPilotBanter::DestroyInstance();
}

void SoEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event)
{
    s_soEffectHandler.OnEffectEvent(instance, event);
}

void SoEffectFinished(slEffectInstance* instance)
{
    s_soEffectHandler.OnEffectFinished(instance);
}

// Folds two cases into one null, no sound manager and no front-end manager in it, so that callers
// test a single pointer.
soFrontendSoundManager* SoFrontend()
{
    soSoundManager* manager = soSoundManager::GetInstance();
    return manager != nullptr ? manager->GetFrontendSoundManager() : nullptr;
}

void SoPauseCategory(int32_t category)
{
    if (soSoundManager* manager = soSoundManager::GetInstance())
        manager->SetCategoryPaused(category, true);
}

// Releases all categories, not just one paused through SoPauseCategory, so a pause made by
// SoPauseGame ends here as well. The profile's volumes are applied again afterwards.
void SoReleasePausedCategories()
{
    if (soSoundManager* manager = soSoundManager::GetInstance())
    {
        manager->SetAllCategoriesPaused(false);
        manager->ApplyProfileVolumes(false);
    }
}

void SoPauseGame()
{
    if (soSoundManager* manager = soSoundManager::GetInstance())
        manager->SetAllCategoriesPaused(true);
}

void SoEnterPhase(int32_t phase)
{
    if (soFrontendSoundManager* frontend = SoFrontend())
        frontend->EnterPhase(phase);
}

void SoLeavePhase(int32_t phase)
{
    if (soFrontendSoundManager* frontend = SoFrontend())
        frontend->LeavePhase(phase);
}

void SoPlayActionSound(int32_t slot)
{
    if (soFrontendSoundManager* frontend = SoFrontend())
        frontend->PlayActionSound(slot);
}

// The new manager is used without a null test, so CreateInstance must return one whose front-end
// manager already exists. The meta-game phase entered here is left again in SoDestroySoundManager.
void SoCreateSoundManager()
{
    soSoundManager* manager = soSoundManager::CreateInstance();
    manager->GetFrontendSoundManager()->EnterPhase(soFrontendSoundManager::Phase_MetaGame);
    manager->ApplyProfileVolumes(false);
}

void SoSetCategoryVolume(int32_t category, float volume)
{
    if (soSoundManager* manager = soSoundManager::GetInstance())
        manager->SetCategoryVolume(category, volume);
}

void SoBeginFadeOut()
{
    if (soSoundManager* manager = soSoundManager::GetInstance())
        manager->BeginFadeOut();
}

void SoApplyProfileVolumes()
{
    if (soSoundManager* manager = soSoundManager::GetInstance())
        manager->ApplyProfileVolumes(false);
}

void SoUpdateSoundManager()
{
    if (soSoundManager* manager = soSoundManager::GetInstance())
        manager->Update();
}

void SoDestroySoundManager()
{
    // The phase has to be left first, because the front-end manager is reached through the sound
    // manager that is destroyed next. Without a manager this step is skipped.
    if (soFrontendSoundManager* frontend = SoFrontend())
        frontend->LeavePhase(soFrontendSoundManager::Phase_MetaGame);
    soSoundManager::DestroyInstance();
}

void SoSetPoolLocked(int32_t pool, bool locked)
{
    if (soSoundManager* manager = soSoundManager::GetInstance())
        manager->SetPoolLocked(pool, locked);
}

// First step of a level load. The in-game pool is unlocked before anything else and stays so until
// SoFinishLevelLoad locks it, so the sounds of the level are registered in between.
void SoStartupLevel()
{
    soSoundManager* manager = soSoundManager::GetInstance();
    if (manager == nullptr)
        return;
    manager->SetPoolLocked(soSoundPool_InGame, false);
    // The front-end phases are left before the level starts up, and the event paths are registered
    // only after StartupLevel has run.
    manager->LeaveFrontEndPhases();
    manager->StartupLevel();
    manager->RegisterLevelEventPaths();
}

// Without a placement manager the level's placements are dropped silently; nothing keeps them for
// a later call.
void SoReadSoundPlacements(const utlXmlElement* placements)
{
    if (soPlacementManager* manager = soPlacementManager::GetInstance())
        manager->CreatePlacements(placements);
}

void SoUnregisterWeaponSpecSounds(const wsWeaponSpec* spec)
{
    // The method is static and could be called without an instance. The test turns the call into a
    // no-op while no projectile manager exists. The registering hook has no such adapter and
    // points straight at the static method.
    if (soProjectileManager::GetInstance() != nullptr)
        soProjectileManager::UnregisterWeaponSpecSounds(spec);
}

void SoCheckFlyby(wsProjectile* projectile)
{
    if (soProjectileManager* manager = soProjectileManager::GetInstance())
        manager->CheckFlyby(projectile);
}

// Drops the result, since this hook returns nothing: a vehicle that finds no free wrapper just
// stays silent.
void SoSimpleVehicleStartFiring(int32_t entityId, const wsWeaponSpec* spec)
{
    soSimpleVehicle_StartFiring(entityId, spec);
}

void SoSimpleVehicleStopFiring(int32_t entityId)
{
    soSimpleVehicle_StopFiring(entityId);
}

void SoSetOcean(const gfxOceanSettings* ocean)
{
    if (soOcean* sea = soOcean::GetInstance())
        sea->SetOcean(ocean);
}

void SoCreateEntityHandlers()
{
    if (soEntityEffectsListener* listener = soEntityEffectsListener::GetInstance())
        listener->CreateHandlers();
}

void SoBindEntitySounds()
{
    if (soEntityEffectsListener* listener = soEntityEffectsListener::GetInstance())
        listener->BindEntities();
}

void SoInitEntitySounds(aiEntity* entity)
{
    // The handler is looked up by the entity's id, so the listener and the entity are both tested
    // before GetId is called. An entity without a handler is skipped.
    const soEntityEffectsListener* listener = soEntityEffectsListener::GetInstance();
    if (soEntityEffectsHandler* handler = listener != nullptr && entity != nullptr ? listener->GetHandler(entity->GetId())
                                                                                  : nullptr)
        handler->Init(entity);
}

void SoSetEngineSound(int32_t entityId, bool enabled)
{
    soEntityEffects_SetEngineEnabled(entityId, enabled);
}

// Same call as SoSetEngineSound, but the cutscene table wants the result, so the two need separate
// adapters.
bool SoSetCutsceneEngineSound(int32_t entityId, bool enabled)
{
    return soEntityEffects_SetEngineEnabled(entityId, enabled);
}

void SoRegisterProjectileCallbacks()
{
    // Both managers must exist: the sound manager does the registering, and the projectile manager
    // is what the callbacks serve.
    if (soSoundManager* manager = soSoundManager::GetInstance())
        if (soProjectileManager::GetInstance() != nullptr)
            manager->RegisterProjectileCallbacks();
}

// Last step of a level load, the counterpart of SoStartupLevel: the fade-in begins and the in-game
// pool is locked again.
void SoFinishLevelLoad()
{
    if (soSoundManager* manager = soSoundManager::GetInstance())
    {
        manager->BeginFadeIn();
        manager->SetPoolLocked(soSoundPool_InGame, true);
    }
}

// The load runs its steps without frames in between: while sample files load, each poll also
// runs the sound module's update, which starts the queued reads and takes in the finished ones.
bool SoIsLoadingSounds()
{
    // Without a sound manager nothing counts as loading, so a load that polls this does not wait
    // for sounds.
    if (soSoundManager::GetInstance() == nullptr || !soSoundManager::IsLoadingSounds())
        return false;
    // What the files bring lives as long as the sounds, never in the mission's pools.
    soSoundMemoryScope memory;
    SNV::System::Update();
    // Asked again after the update, so that a load which the update has just completed ends the
    // wait with this poll and not the next.
    return soSoundManager::IsLoadingSounds();
}

// The level is reset while its managers still exist, and only then shut down.
void SoShutdownLevel()
{
    if (soSoundManager* manager = soSoundManager::GetInstance())
    {
        manager->ResetLevel();
        manager->ShutdownLevel();
    }
}

// ---- Cutscene samples: "global/sound/<name>", kept in the in-game pool ----

void* SoCreateCutsceneSample(const char* name)
{
    soSoundManager* manager = soSoundManager::GetInstance();
    if (manager == nullptr || name == nullptr)
        return nullptr;
    // A name of "intro" becomes "global/sound/intro".
    const std::string path = std::string("global/sound/") + name;
    dbObjectManager* objects = dbObjectManager::GetInstance();
    // A dynamic_cast of null gives null, so a missing object manager, an unknown path and an
    // object of another type all end in the one test below.
    auto* properties = dynamic_cast<SNV::SoundProperties*>(objects != nullptr ? objects->FindObjectByPath(path.c_str()) : nullptr);
    if (properties == nullptr)
        return nullptr;
    SNV::Sample* sample = SNV::SoundSystem::CreateSample(properties);
    if (sample == nullptr)
        return nullptr;
    // Registered only once the sample exists, so a failed creation leaves nothing behind in the
    // pool.
    manager->RegisterSoundProperties(properties, soSoundPool_InGame);
    return sample;
}

void SoPlayCutsceneSample(void* sample)
{
    if (sample == nullptr)
        return;
    auto* sound = static_cast<SNV::Sample*>(sample);
    // Clears the end callback before the start, so that none set earlier is called when this
    // playback ends.
    sound->SetEndCallback(nullptr, nullptr);
    sound->Play();
}

void SoReleaseCutsceneSample(void* sample)
{
    if (sample != nullptr)
        static_cast<SNV::Sample*>(sample)->Release();
}

// ---- The HUD messages' teletype: a sample of the "Teletype" properties, category 0 ----

void* SoCreateTeletypeSample(void* properties)
{
    return properties != nullptr ? SNV::SoundSystem::CreateSample(static_cast<SNV::SoundProperties*>(properties))
                                 : nullptr;
}

void SoReleaseTeletypeSample(void* sample)
{
    if (sample != nullptr)
        static_cast<SNV::Sample*>(sample)->Release();
}

// A null sample counts as not playing, so the caller needs no test of its own.
bool SoIsTeletypePlaying(void* sample)
{
    return sample != nullptr && static_cast<SNV::Sample*>(sample)->HasState(SNV::SoundState_Playing);
}

void SoPlayTeletype(void* sample)
{
    if (sample != nullptr)
        static_cast<SNV::Sample*>(sample)->Play();
}

void SoStopTeletype(void* sample)
{
    if (sample != nullptr)
        static_cast<SNV::Sample*>(sample)->Stop();
}

void SoPauseTeletype(void* sample, bool paused)
{
    if (sample != nullptr)
        static_cast<SNV::Sample*>(sample)->SetPaused(paused);
}

// Copies the category's volume and pause state as they are now. The sample does not follow later
// changes by this call, so it has to be repeated for them to take effect. Without a manager the
// sample keeps its settings.
void SoApplyTeletypeCategory(void* sample)
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    if (sample == nullptr || manager == nullptr)
        return;
    auto* sound = static_cast<SNV::Sample*>(sample);
    sound->SetVolume(manager->GetCategoryVolume(soSoundCategory_Effects));
    sound->SetPaused(manager->IsCategoryPaused(soSoundCategory_Effects));
}

// One hook does both directions. The two branches must name the same pool, or the records would be
// taken out of a pool they were never put into.
void SoRegisterTeletype(void* properties, bool registered)
{
    soSoundManager* manager = soSoundManager::GetInstance();
    if (manager == nullptr || properties == nullptr)
        return;
    auto* sound = static_cast<SNV::SoundProperties*>(properties);
    if (registered)
        manager->RegisterSoundProperties(sound, soSoundPool_InGame);
    else
        manager->UnregisterSoundProperties(sound, soSoundPool_InGame);
}

// Built by value and handed over whole when the hooks are registered; unregistering hands over a
// default-constructed table in its place.
gfxHUDTeletypeHooks SoTeletypeHooks()
{
    gfxHUDTeletypeHooks hooks;
    hooks.createSample = &SoCreateTeletypeSample;
    hooks.releaseSample = &SoReleaseTeletypeSample;
    hooks.isPlaying = &SoIsTeletypePlaying;
    hooks.play = &SoPlayTeletype;
    hooks.stop = &SoStopTeletype;
    hooks.setPaused = &SoPauseTeletype;
    hooks.applyCategory = &SoApplyTeletypeCategory;
    hooks.registerProperties = &SoRegisterTeletype;
    return hooks;
}

// ---- The HUD's altitude warning: a looped sample of "global/sound/<name>", kept by the sound
// manager, which follows it every frame and lets it go once it has stopped ----

void SoWarningSound(const char* name, bool play)
{
    soSoundManager* manager = soSoundManager::GetInstance();
    if (manager == nullptr)
        return;
    SNV::Sample* sample = manager->GetAltitudeWarning();
    if (!play)
    {
        if (sample != nullptr)
            sample->Stop();
        // No name: the level's HUD goes, and the sample with it.
        if (name == nullptr)
            manager->ReleaseAltitudeWarning();
        return;
    }
    // The name matters only when a sample has to be created. While the manager still holds one,
    // that one is played again, whatever name is given.
    if (sample == nullptr)
    {
        dbObjectManager* objects = dbObjectManager::GetInstance();
        if (objects == nullptr || name == nullptr || name[0] == '\0')
            return;
        const std::string path = std::string("global/sound/") + name;
        auto* properties = dynamic_cast<SNV::SoundProperties*>(objects->FindObjectByPath(path.c_str()));
        if (properties == nullptr)
            return;
        manager->RegisterSoundProperties(properties, soSoundPool_InGame);
        sample = SNV::SoundSystem::CreateSample(properties);
        if (sample == nullptr)
            return;
        // From here on the manager holds the sample, and the next call finds it through
        // GetAltitudeWarning.
        manager->SetAltitudeWarning(sample);
    }
    // Set at each start and not just at creation, because the sample may be one that was used
    // before and the category's volume may have changed since.
    sample->SetLoopCount(-1);
    sample->SetVolume(manager->GetCategoryVolume(soSoundCategory_Effects));
    sample->SetPaused(false);
    sample->Play();
}

// ---- The front end's plane view: the engine samples of the front-end sound manager ----

SNV::SoundProperties* SoPlaneViewEngine(int32_t kind)
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    const soFrontendSoundManager* frontend = manager != nullptr ? manager->GetFrontendSoundManager() : nullptr;
    // The bounds keep the kind from reaching the neighbouring slots, which hold other front-end
    // sounds.
    if (frontend == nullptr || kind < 0 || kind >= muloCommonPlaneScreen::Engine_Count)
        return nullptr;
    // Jet, fighter, bomber: slots 13, 14, 15.
    return frontend->GetSoundProperties(13 + kind);
}

// Without a sound manager the volume is 1, which leaves the engine sounds unscaled.
float SoPlaneViewEffectsVolume()
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    return manager != nullptr ? manager->GetCategoryVolume(soSoundCategory_Effects) : 1.0f;
}

// Passed to the plane screen by address, so it has to be a static object and not a local table
// like the others.
const muloPlaneEngineSoundHooks k_soPlaneViewHooks = {&SoPlaneViewEngine, &SoPlaneViewEffectsVolume};

// Builds the same table at each call. Registering copies it whole over the shared one, and
// unregistering builds it again to recognise its own entries. An entry points straight at a sound
// function where the signature fits, and at an adapter where a singleton has to be looked up
// first.
aiSoundHooks SoHooks()
{
    aiSoundHooks hooks;
    hooks.pauseCategory = &SoPauseCategory;
    hooks.releasePausedCategories = &SoReleasePausedCategories;
    hooks.pauseGame = &SoPauseGame;
    hooks.setCategoryVolume = &SoSetCategoryVolume;
    hooks.beginFadeOut = &SoBeginFadeOut;
    hooks.enterFrontendPhase = &SoEnterPhase;
    hooks.leaveFrontendPhase = &SoLeavePhase;
    hooks.playFrontendActionSound = &SoPlayActionSound;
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
    hooks.createSoundManager = &SoCreateSoundManager;
    hooks.updateSoundManager = &SoUpdateSoundManager;
    hooks.destroySoundManager = &SoDestroySoundManager;
    hooks.applyProfileVolumes = &SoApplyProfileVolumes;
    hooks.setSoundPoolLocked = &SoSetPoolLocked;
    hooks.startupLevel = &SoStartupLevel;
    hooks.registerProjectileCallbacks = &SoRegisterProjectileCallbacks;
    hooks.finishLevelLoad = &SoFinishLevelLoad;
    hooks.isLoadingSounds = &SoIsLoadingSounds;
    hooks.shutdownLevel = &SoShutdownLevel;
    hooks.readSoundPlacements = &SoReadSoundPlacements;
    // Bound without an adapter, so this hook can be called before a projectile manager exists.
    hooks.registerWeaponSpecSounds = &soProjectileManager::RegisterWeaponSpecSounds;
    hooks.unregisterWeaponSpecSounds = &SoUnregisterWeaponSpecSounds;
    hooks.checkFlyby = &SoCheckFlyby;
    hooks.simpleVehicleStartFiring = &SoSimpleVehicleStartFiring;
    hooks.simpleVehicleStopFiring = &SoSimpleVehicleStopFiring;
    hooks.setOcean = &SoSetOcean;
    hooks.createEntityHandlers = &SoCreateEntityHandlers;
    hooks.bindEntitySounds = &SoBindEntitySounds;
    hooks.initEntitySounds = &SoInitEntitySounds;
    hooks.setEngineSound = &SoSetEngineSound;
    return hooks;
}

// The placements' flags behind their count. Flags of another count (saved under the other sound
// setting, or by other placement data) are read past and the placements left as they are.
bool SoSerialisePlacements(utlSerializer& serializer, soPlacementManager* placements)
{
    utlFieldMover mover(serializer);
    // When saving, this is the count written, 0 without a placement manager. When loading, the
    // count from the checkpoint takes its place, and the comparison below shows whether the two
    // agree.
    uint32_t count = placements != nullptr ? uint32_t(placements->GetPlacementCount()) : 0u;
    mover.Count(count, 1);
    // Without a valid count the length of the flags is unknown, so nothing after it can be read.
    if (!mover.IsOk())
        return false;
    if (placements != nullptr && count == uint32_t(placements->GetPlacementCount()))
    {
        placements->Serialise(serializer);
        return true;
    }
    if (placements != nullptr)
        crLog_Warning("Checkpoint holds %u sound placement flags for %d placements: not restored\n", count,
                      placements->GetPlacementCount());
    // Each flag takes one byte, and reading them all leaves the serializer at the data that
    // follows. With 12 flags stored for 10 placements, 12 bytes are read and dropped. That is no
    // failure, so the checkpoint goes on loading.
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t flag = 0;
        serializer.Serialise(&flag, 1);
    }
    return true;
}

// The checkpoint's sound records, there whatever the sound setting so that a checkpoint restores
// under the other setting too: without sound, an empty manager's records are written and the
// records read are dropped.
bool SoSerialiseCheckpoint(utlSerializer& serializer, bool logSizes)
{
    const meGameState* state = meGameState::GetInstance();
    // Without a game state, sound counts as enabled.
    const bool sound = state == nullptr || state->IsSoundEnabled();
    soMusicManager* music = sound ? soMusicManager::GetInstance() : nullptr;
    // The size of a piece is the difference between the totals before and after it, so the
    // starting total is taken again for the second piece.
    uint32_t before = meCheckpoint_SizeSoFar(serializer, logSizes);
    if (music != nullptr)
        music->Serialise(serializer);
    else
        soMusicManager::SerialiseEmpty(serializer);
    meCheckpoint_LogPieceSize(logSizes && sound, "soMusicManager", before, meCheckpoint_SizeSoFar(serializer, logSizes));
    before = meCheckpoint_SizeSoFar(serializer, logSizes);
    const bool ok = SoSerialisePlacements(serializer, sound ? soPlacementManager::GetInstance() : nullptr);
    meCheckpoint_LogPieceSize(logSizes && sound, "soPlacementManager", before,
                              meCheckpoint_SizeSoFar(serializer, logSizes));
    return ok;
}

// Clears the hook when it is still the one given.
template <class F>
void SoClear(F& hook, F mine)
{
    // The comparison leaves alone a hook that another module has installed since, and an entry
    // that is already null stays null.
    if (hook == mine)
        hook = nullptr;
}
} // namespace

// Needs no sound manager yet, since the adapters look it up when called. It has to run before the
// simulation creates its sound manager, because that goes through one of these hooks.
void soSound_RegisterHooks()
{
    // Replaces the whole table, so entries set by anyone else before this are lost.
    aiSound_GetHooks() = SoHooks();
    dpSoundInfo_RegisterPage();
    aiScriptFunctions_SetSoundFamily(&aiScriptFunctions_GetSoundFamily);
    aiCutsceneHooks& cutscenes = aiCutsceneManager_GetHooks();
    cutscenes.createSample = &SoCreateCutsceneSample;
    cutscenes.playSample = &SoPlayCutsceneSample;
    cutscenes.releaseSample = &SoReleaseCutsceneSample;
    cutscenes.setEngineSound = &SoSetCutsceneEngineSound;
    gfxHUD_SetTeletypeHooks(SoTeletypeHooks());
    gfxHUD_SetWarningSoundHook(&SoWarningSound);
    meCheckpoint_SetSoundPiece(&SoSerialiseCheckpoint);
    muloMissionBriefing_SetDialogueHooks(soBriefingDialogue_GetHooks());
    muloCommonPlaneScreen_SetEngineSoundHooks(&k_soPlaneViewHooks);
    muloVideoFocusObject_SetSoundHooks(soVideoSound_GetHooks());
}

// Takes the hooks out in two ways. Where the current entry can be compared with the module's own,
// it is cleared only on a match, so a later owner keeps its hook. The plane screen, teletype,
// altitude warning and script family are reset whoever set them.
void soSound_UnregisterHooks()
{
    dpSoundInfo_UnregisterPage();
    if (muloMissionBriefing_GetDialogueHooks() == soBriefingDialogue_GetHooks())
        muloMissionBriefing_SetDialogueHooks(nullptr);
    muloCommonPlaneScreen_SetEngineSoundHooks(nullptr);
    if (muloVideoFocusObject_GetSoundHooks() == soVideoSound_GetHooks())
        muloVideoFocusObject_SetSoundHooks(nullptr);
    gfxHUD_SetTeletypeHooks(gfxHUDTeletypeHooks());
    gfxHUD_SetWarningSoundHook(nullptr);
    if (meCheckpoint_GetSoundPiece() == &SoSerialiseCheckpoint)
        meCheckpoint_SetSoundPiece(nullptr);
    // The HUD can no longer ask for the release, its hook being gone by now, so a warning sample
    // that is still held is let go here.
    if (soSoundManager* manager = soSoundManager::GetInstance())
        manager->ReleaseAltitudeWarning();
    aiSoundHooks& hooks = aiSound_GetHooks();
    // A fresh table from the same function that filled the shared one, so equal pointers mean that
    // the entry is still this module's.
    const aiSoundHooks mine = SoHooks();
    SoClear(hooks.pauseCategory, mine.pauseCategory);
    SoClear(hooks.releasePausedCategories, mine.releasePausedCategories);
    SoClear(hooks.pauseGame, mine.pauseGame);
    SoClear(hooks.setCategoryVolume, mine.setCategoryVolume);
    SoClear(hooks.beginFadeOut, mine.beginFadeOut);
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
    SoClear(hooks.createSoundManager, mine.createSoundManager);
    SoClear(hooks.updateSoundManager, mine.updateSoundManager);
    SoClear(hooks.destroySoundManager, mine.destroySoundManager);
    SoClear(hooks.setSoundPoolLocked, mine.setSoundPoolLocked);
    SoClear(hooks.startupLevel, mine.startupLevel);
    SoClear(hooks.registerProjectileCallbacks, mine.registerProjectileCallbacks);
    SoClear(hooks.finishLevelLoad, mine.finishLevelLoad);
    SoClear(hooks.isLoadingSounds, mine.isLoadingSounds);
    SoClear(hooks.shutdownLevel, mine.shutdownLevel);
    SoClear(hooks.readSoundPlacements, mine.readSoundPlacements);
    SoClear(hooks.registerWeaponSpecSounds, mine.registerWeaponSpecSounds);
    SoClear(hooks.unregisterWeaponSpecSounds, mine.unregisterWeaponSpecSounds);
    SoClear(hooks.checkFlyby, mine.checkFlyby);
    SoClear(hooks.simpleVehicleStartFiring, mine.simpleVehicleStartFiring);
    SoClear(hooks.simpleVehicleStopFiring, mine.simpleVehicleStopFiring);
    SoClear(hooks.setOcean, mine.setOcean);
    SoClear(hooks.createEntityHandlers, mine.createEntityHandlers);
    SoClear(hooks.bindEntitySounds, mine.bindEntitySounds);
    SoClear(hooks.initEntitySounds, mine.initEntitySounds);
    SoClear(hooks.setEngineSound, mine.setEngineSound);
    aiCutsceneHooks& cutscenes = aiCutsceneManager_GetHooks();
    // The cutscene table is not part of SoHooks, so its entries are compared with the functions
    // themselves.
    SoClear(cutscenes.createSample, &SoCreateCutsceneSample);
    SoClear(cutscenes.playSample, &SoPlayCutsceneSample);
    SoClear(cutscenes.releaseSample, &SoReleaseCutsceneSample);
    SoClear(cutscenes.setEngineSound, &SoSetCutsceneEngineSound);
    aiScriptFunctions_SetSoundFamily(nullptr);
}

// The very handler that the effect hooks feed, so a change made through this reference affects the
// events that arrive there.
soStandardSolvaneEffectEventHandler& soSound_GetEffectHandler()
{
    return s_soEffectHandler;
}
