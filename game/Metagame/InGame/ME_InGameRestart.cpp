// The mission restart: every per-mission manager that holds simulation state is torn down and
// made again from the mission's loaded data, so that the mission starts again as it was loaded.
// A checkpoint restore (restart phase 1) runs the same rebuild and then lays the saved states over
// the fresh mission.
#include "Metagame/InGame/ME_InGameFocusObject.h"

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_TimeManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "GFX_RenderDevice.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Effects/GFX_EffectListeners.h"
#include "Graphics/Effects/GFX_FireLights.h"
#include "Graphics/Simulation/Effects/GFX_Fires.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Effects/GFX_SpeedLines.h"
#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"
#include "Graphics/Effects/GFX_Tracers.h"
#include "Graphics/Effects/GFX_TrailManager.h"
#include "Graphics/Environmental/GFX_CityScape.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/Environmental/GFX_LevelTerrain.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Environmental/GFX_Weather.h"
#include "Graphics/Scene/Environmental/GFX_WorldAppearance.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Swarms/GFX_SwarmPlanePass.h"
#include "DeferredShading/SL_SceneShadows.h"
#include "Input/TW_InputManager.h"
#include "Job/JOB_Batch.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Memory/MEM_PoolTable.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_MissionFile.h"
#include "Metagame/ME_MissionLoader.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Wad.h"
#include "SY_Thread.h"
#include "Utility/CR_CStr.h"
#include "Utility/UTL_Random.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Utility/CR_Time.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// A pool type current for the rest of a block.
class RestartPool
{
public:
    explicit RestartPool(int32_t kind) : m_kind(kind) { coMemoryPools::PushPool(kind); }
    ~RestartPool() { coMemoryPools::PopPool(m_kind); }
    RestartPool(const RestartPool&) = delete;
    RestartPool& operator=(const RestartPool&) = delete;

private:
    int32_t m_kind;
};

bool RestartSoundEnabled()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsSoundEnabled();
}

// The sound manager's in-game pool.
constexpr int32_t kRestartSoundPool = 2;

template <class T>
void RestartDestroy()
{
    if (T::GetInstance() != nullptr)
        T::DestroyInstance();
}

template <class T>
void RestartCreate()
{
    T::CreateInstance();
}
} // namespace

namespace
{
// The mission wad streamed again (a cached chunk or a loose file) and the mission's database read
// again from the specification's kept copy.
void ReloadMissionDatabase(aiMissionSpec& spec, const char* mission)
{
    RestartPool pool(coMemoryPoolType_Mission);
    char wad[fiMaxPath];
    crCStr_Format(wad, sizeof(wad), "wads/missions/%s.wad.w32", mission);
    meMissionFile_Request(wad);
    int32_t status;
    while ((status = meMissionFile_GetStatus(wad)) == 0)
    {
        fiSystem_Update();
        syThread_Yield();
    }
    char name[fiMaxPath];
    crCStr_Format(name, sizeof(name), "wads/missions/%s", mission);
    if (status < 0 || fiOpenWad(name, false) <= 0)
        crLog_Fatal("IO Error streaming mission wad %s", mission);
    else
        spec.ReloadDatabaseFromOpenWad();
    meMissionFile_Release(wad);
}
} // namespace

bool meInGame_ReportLuaFragmentation(size_t fragmentedBytes)
{
    if (fragmentedBytes <= 1024)
        return false;
    const int kilobytes = int(fragmentedBytes / 1024);
    dsReportError("script", "Lua pool was fragmented %dK on checkpoint restart - check pool for leaks", kilobytes);
    crLog_Error("Lua pool was fragmented %dK on checkpoint restart - check pool for leaks\n", kilobytes);
    return true;
}

size_t meInGame_LuaPoolFragmentation()
{
    const int32_t pool = coMemoryPools::GetPoolIndex(coMemoryPoolType_Lua);
    return pool >= 0 ? mem_GetFragmentation(pool) : 0;
}

void meInGameFocusObject::KeepStartRandom(StartRandom which)
{
    if (!m_startRandom)
        m_startRandom = std::make_unique<utlRandom[]>(StartRandom_Count);
    m_startRandom[which] = *utlRandom_GetCurrent();
    m_startRandomKept[which] = true;
}

void meInGameFocusObject::RestoreStartRandom(StartRandom which) const
{
    if (m_startRandomKept[which])
        *utlRandom_GetCurrent() = m_startRandom[which];
}

void meInGameFocusObject::DestroyMissionManagers()
{
    {
        RestartPool pool(coMemoryPoolType_Mission);
        RestartDestroy<aiAceKillZoneManager>();
        RestartDestroy<aiEKZManager>();
        // The cameras let go of the mission's entities before they go; the mission and its
        // scripts' state go with the entity manager.
        gfxCamera_OnMissionEnd();
        delete aiEntityManager::GetInstance();
        if (meGameState* state = meGameState::GetInstance())
            state->ClearTargets();
    }
    // The monitors go only where the load made them (it makes them all, the planes' among them),
    // as the rebuild makes them again only then: a city's own listener stays.
    if (gfxPlaneEffectsListener::GetInstance() != nullptr)
    {
        RestartPool pool(coMemoryPoolType_VisualEffects);
        gfxEffectMonitors_Destroy();
    }
}

void meInGameFocusObject::RestartMission(int32_t kind)
{
    crLog_Info("About to Restart Mission\n");
    const uint64_t start = crTime_GetTicks();
    WaitForSimulation();
    meGameState* state = meGameState::GetInstance();
    aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    const bool sound = RestartSoundEnabled();

    // What plays stops: the cutscene, the on-screen messages, the sounds.
    if (aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance())
        cutscenes->StopSequence();
    if (dsDebugMessage* messages = dsDebugMessage::GetInstance())
        messages->Clear();
    if (sound)
    {
        aiSound_SetSoundPoolLocked(kRestartSoundPool, false);
        aiSound_StopAllSpeech();
    }

    // The next update starts the clocks again.
    m_firstUpdate = true;
    if (state != nullptr && state->GetRestartPhase() != 1)
        state->SetRestartPhase(2);
    if (const twInputManager* input = twInputManager::GetInstance())
        input->ClearPendingInput();

    // ---- Teardown ----
    // What the mission's load made is made again; what it did not make stays absent.
    const bool hadCollision = cnCollisionManager::GetInstance() != nullptr;
    const bool hadSpotLights = gfxSpotLightManager::GetInstance() != nullptr;
    const bool hadAceKill = aiAceKillZoneManager::GetInstance() != nullptr;
    const bool hadKillZones = aiEKZManager::GetInstance() != nullptr;
    const bool hadEntities = aiEntityManager::GetInstance() != nullptr;
    const bool hadMonitors = gfxPlaneEffectsListener::GetInstance() != nullptr;
    DestroyMissionManagers();
    RestartDestroy<cnCollisionManager>();
    // The fires and the weather let go of their effects before every effect goes with the world
    // effects' reset (the weather makes its fields again when its amounts ask).
    gfxFires_Clear();
    gfxWeather_DestroyEmitters();
    // So do the tracers and the speed lines.
    gfxTracers_Reset();
    gfxSpeedLines_Unload();
    // The planes' instances go back to a fresh load's state before the new entities take them.
    gfxSwarmPlanes_ResetForRestart();
    // The stage's light goes back to the level's: the scripts' contrast and brightness changes
    // were added to it, and the mission's scripts add theirs again when they start.
    if (gfxEnvironment* environment = gfxEnvironment::GetInstance())
        environment->RestoreLevelStage();
    gfxWorldAppearance_Reset();
    // So do the terrain's view culls.
    if (gfxLevelTerrain* terrain = gfxLevelTerrain::GetInstance())
        terrain->ResetForRestart();
    // And the scene shadow's fit, which starts from the cascades of the frame before.
    if (slSceneShadow* shadow = slSceneShadow::GetInstance())
        shadow->ResetFitHistory();
    {
        RestartPool pool(coMemoryPoolType_VisualEffects);
        RestartDestroy<gfxSpotLightManager>();
    }
    // The mission's placed objects go with their database folders; the rebuild reads them again
    // from the mission wad.
    if (spec != nullptr)
        spec->UnloadDatabase();
    // The Lua state starts fresh: every global, chunk result and bound function goes.
    if (luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance())
    {
        environment->Reset();
        environment->ClearFunctionsBound();
        environment->ClearFailure();
    }
    meInGame_ReportLuaFragmentation(meInGame_LuaPoolFragmentation());
    m_batch->Reset();
    m_finalised = false;
    crLog_Info("TraceAllocations when checkpoint restart shutdown has finished\n");

    // ---- Rebuild ----
    if (spec != nullptr)
        ReloadMissionDatabase(*spec, state->GetMissionName());
    if (twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance())
    {
        RestartPool pool(coMemoryPoolType_GeneralGame);
        scenes->RecreateScene();
    }
    if (state != nullptr)
        state->ResetMissionStatistics();
    {
        RestartPool pool(coMemoryPoolType_GeneralGame);
        if (hadCollision)
            RestartCreate<cnCollisionManager>();
    }
    if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        if (cnCollisionManager* collision = cnCollisionManager::GetInstance(); collision != nullptr &&
                                                                                environment->AreWaterBodiesStarted())
            collision->SetupWater(&environment->GetLevelWater());
    if (hadSpotLights)
    {
        RestartPool pool(coMemoryPoolType_VisualEffects);
        RestartCreate<gfxSpotLightManager>();
    }
    if (gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance())
    {
        RestartPool pool(coMemoryPoolType_Particles);
        effects->ResetWorldEffects();
    }
    // The fire zones light their fires again from their placements.
    gfxFires_RestartMissionZones();
    if (gfxTrailManager* trails = gfxTrailManager::GetInstance())
        trails->Clear();
    // The tracers start again with empty slots, the speed lines from the camera where it is.
    gfxTracers_ClearSlots();
    gfxSpeedLines_Load();
    // The old entities' weapon groups go; the new entities register theirs again.
    if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
    {
        weapons->Clear();
        weapons->Reset();
    }
    if (hadMonitors)
    {
        RestartPool pool(coMemoryPoolType_VisualEffects);
        gfxEffectMonitors_Create(spec);
    }
    // The city stands intact again, unless a checkpoint restore brings its damage back.
    const meCheckpointManager* checkpoints = meCheckpointManager::GetInstance();
    if (checkpoints == nullptr || !checkpoints->IsBusy())
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
            if (gfxCityScape* city = environment->GetCityScape())
                city->ResetDamage();
    {
        RestartPool pool(coMemoryPoolType_Mission);
        if (hadAceKill)
            RestartCreate<aiAceKillZoneManager>();
        RestoreStartRandom(StartRandom_Entities);
        if (hadEntities && spec != nullptr)
            new aiEntityManager(aiEntityManagerMission::FromSpec(*spec));
        if (hadKillZones)
            RestartCreate<aiEKZManager>();
    }
    meMissionLoader_ArmPlacedEntities(sound);
    if (twDebugPageManager* pages = twDebugPageManager::GetInstance())
        pages->OnMissionRestart();
    if (coTimeManager* time = coTimeManager::GetInstance())
    {
        for (uint32_t scale = 0; scale < coTimeScale_Count; ++scale)
            time->SetRequestedScale(coTimeScale(scale), 1.0f);
        time->ResetAllEvents();
    }
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
    {
        RestartPool pool(coMemoryPoolType_HUD);
        hud->Reset(kind == 1);
    }
    FinaliseGodBatch();

    {
        RestartPool pool(coMemoryPoolType_Mission);
        const bool checkpointRestore = state != nullptr && state->GetRestartPhase() == 1;
        aiScriptManager_StartMission(spec);
        if (!checkpointRestore)
        {
            if (aiScriptManager* scripts = aiScriptManager::GetInstance())
                if (const int32_t script = scripts->GetStartingLevelScript(); script >= 0)
                    scripts->RunScriptAndCall(script, "On_StartingLevel", "");
            if (aiEntityManager* entities = aiEntityManager::GetInstance())
                entities->ActivateInitialEntities();
            gfxCamera_SetLevelStart();
            if (aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance())
                cutscenes->RunScripts();
        }
        if (evEventManager* events = evEventManager::GetInstance())
            events->DispatchEvents();
    }
    if (state != nullptr)
        state->BeginMissionStatistics();

    m_matrixMode = false;
    m_halted = false;
    m_paused = false;
    m_failed = false;
    m_respawnPending = false;
    m_deferredFailure = false;
    if (sound)
        aiSound_SetSoundPoolLocked(kRestartSoundPool, true);
    if (state != nullptr && state->GetRestartPhase() != 1)
    {
        state->SetRestartPhase(0);
        state->SetRestartRequest(0);
    }
    m_frameNumber = 0;
    RestoreStartRandom(StartRandom_FirstUpdate);
    if (const aiEntityManager* entities = aiEntityManager::GetInstance())
    {
        int32_t active = 0;
        for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
            if (const aiEntity* entity = entities->GetEntity(id); entity != nullptr && entity->IsActive())
                ++active;
        crLog_Info("meInGameFocusObject::RestartMission - %s: %d of %d entities active\n",
                   state != nullptr && state->GetRestartPhase() == 1 ? "a checkpoint restore" : "a mission restart",
                   int(active), int(entities->GetEntityCount()));
    }
    crLog_Info("Restart Mission Complete\n");
    crLog_Info("meInGameFocusObject::RestartMission - the restart took %.1f ms\n",
               double(crTime_TicksToMilliseconds(crTime_TicksBetween(start, crTime_GetTicks()))));
}
