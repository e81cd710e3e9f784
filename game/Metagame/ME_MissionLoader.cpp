#include "Metagame/ME_MissionLoader.h"
#include "AI/Network/AI_NetworkArbitration.h"
#include "AI/Network/AI_NetworkEventsListener.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetPhysicsLODManager.h"
#include "AI/Network/AI_NetworkObjects.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Combat/AI_AircraftWeaponGroups.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Sequences/AI_BattleCamera.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Events/EV_EventQueue.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/Simulation/CN_PlaneChunkManager.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Core/CO_FileSystemStartup.h"
#include "Core/CO_GameMemoryPools.h"
#include "Memory/MEM_PoolTable.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "DevSupport/DebugPages/Entities/DP_AIAvoidance.h"
#include "DevSupport/DebugPages/Entities/DP_AceKillOcclusion.h"
#include "DevSupport/DebugPages/Entities/DP_Dogfight.h"
#include "DevSupport/DebugPages/Entities/DP_AIEntity.h"
#include "DevSupport/DebugPages/Entities/DP_AIPlanePhysicsTweaker.h"
#include "DevSupport/DebugPages/Cameras/DP_BombCamTweaker.h"
#include "DevSupport/DebugPages/Cameras/DP_CamTweaker.h"
#include "DevSupport/DebugPages/Cameras/DP_CameraInfo.h"
#include "DevSupport/DebugPages/Rendering/DP_CityScape.h"
#include "DevSupport/DebugPages/Rendering/DP_CloudVsEntity.h"
#include "DevSupport/DebugPages/Rendering/DP_ColorAndDecals.h"
#include "DevSupport/DebugPages/Entities/DP_Difficulty.h"
#include "DevSupport/DebugPages/Rendering/DP_Environment.h"
#include "DevSupport/DebugPages/Entities/DP_FireZones.h"
#include "DevSupport/DebugPages/Rendering/DP_GroundMesh.h"
#include "DevSupport/DebugPages/Rendering/DP_HUDEditor.h"
#include "DevSupport/DebugPages/Cameras/DP_HandyCam.h"
#include "DevSupport/DebugPages/Entities/DP_LittlePeople.h"
#include "DevSupport/DebugPages/Game/DP_FileSystem.h"
#include "DevSupport/DebugPages/Game/DP_MultiPlayerStats.h"
#include "DevSupport/DebugPages/Game/DP_PlayerStats.h"
#include "DevSupport/DebugPages/Game/DP_Profile.h"
#include "DevSupport/DebugPages/Entities/DP_Projectiles.h"
#include "DevSupport/DebugPages/Game/DP_Rumble.h"
#include "DevSupport/DebugPages/Game/DP_ScratchPad.h"
#include "DevSupport/DebugPages/Entities/DP_SequenceTrigger.h"
#include "DevSupport/DebugPages/Rendering/DP_SolvaneEffects.h"
#include "DevSupport/DebugPages/Game/DP_SoundInfoFactory.h"
#include "DevSupport/DebugPages/Entities/DP_SpeedMatching.h"
#include "DevSupport/DebugPages/Entities/DP_Squads.h"
#include "DevSupport/DebugPages/Rendering/DP_SwarmPlane.h"
#include "DevSupport/DebugPages/Entities/DP_WaypointInfo.h"
#include "DevSupport/DebugPages/Rendering/DP_FullScreenEffects.h"
#include "DevSupport/DebugPages/Rendering/DP_Render.h"
#include "DevSupport/DebugPages/Rendering/DP_Water.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "UTL_ScreenSpace.h"
#include "DevSupport/DebugPages/Game/DP_Network.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "Input/CTL_Devices.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Wad.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Swarms/GFX_SwarmActorInfantry.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Effects/GFX_EffectListeners.h"
#include "Graphics/Simulation/Effects/GFX_Fires.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Effects/GFX_SpeedLines.h"
#include "Graphics/Effects/GFX_TrailManager.h"
#include "Graphics/Effects/GFX_Tracers.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Environmental/GFX_MissionEnvironment.h"
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "Graphics/Environmental/GFX_CityScape.h"
#include "Metagame/ME_GraphicsSettings.h"
#include "Metagame/InGame/ME_InGameCommon.h"
#include "DeferredShading/SL_SceneShadows.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/Scene/Environmental/GFX_LandMarkStreaming.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Graphics/Environmental/GFX_LevelTerrain.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Environmental/GFX_Water.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "Graphics/GFX_AAManager.h"
#include "Graphics/GFX_MissionLights.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Input/SignalManager/CTL_InputConnectionSet.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Metagame/ME_HUDSources.h"
#include "Metagame/Simulation/ME_MetagameRecords.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Graphics/Swarms/GFX_SwarmActorCrew.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "Metagame/ME_MissionPlaneTypes.h"
#include "Metagame/ME_MissionSwarmActors.h"
#include "AI/Events/AI_SoundHooks.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include "Metagame/ME_CommonMissionData.h"
#include "Metagame/State/ME_GameState.h"
#include "AI/Mission/AI_Mission.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Network/NG_Trace.h"
#include "SL_SSAOConfig.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsDatabase.h"
#include "Metagame/Simulation/ME_StatisticsEventListener.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/GFX_WorldEffect.h"
#include "Particles/System/SL_ParticleBuffer.h"
#include "GFX_RenderDevice.h"
#include "SL_Material.h"
#include "SL_StreamingManager.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmTexturePacks.h"
#include "Graphics/Swarms/GFX_SwarmVehicleEffects.h"
#include "PHY_JobCollisionModelManager.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"
#include "Utility/EN_Main.h"
#include "WeaponSystem/WS_AreaOfEffect.h"
#include "WeaponSystem/WS_ProjectileEffects.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// An attached world effect's entity, by placement id.
bool meMissionLoader_WorldEffectEntity(int32_t placementId, maMatrix4x4* world, maVector3D* velocity)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* entity = entities != nullptr ? entities->FindEntityByPlacementId(placementId) : nullptr;
    if (entity == nullptr)
        return false;
    *world = entity->GetWorldMatrix();
    *velocity = entity->GetVelocity();
    return true;
}
} // namespace

void meMissionLoader_ReadEffectPlacements(const utlXmlElement* placements)
{
    gfxWorldEffect_SetSoundHandler(gfxEffects_GetSoundHandler());
    gfxWorldEffect_SetEntityLookup(&meMissionLoader_WorldEffectEntity);
    if (gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance())
        effects->CreateWorldEffects(placements);
}

namespace
{
// A sequence of the mission's cutscene list, read from the open mission wad.
void meMissionLoader_LoadCutsceneSequence(const char* name, const char* fileName)
{
    if (aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance())
        cutscenes->LoadSequence(name, fileName, nullptr, -1);
}

const char* const kStepNames[meMissionLoader::kStepCount + 1] = {
    "Create RTU Folder",
    "Initialise Cutscene Manager",
    "Initialise Job Collision Model Manager",
    "IntitialiseParticleEffectManager",
    "Cache Common and Mission",
    "LUA",
    "InGameFlowNode (1)",
    "Waiting for Mission",
    "Mission String Tables",
    "MissionSpec",
    "Prepare Network",
    "Waiting for Common",
    "Sound (1)",
    "Planet Environment",
    "Effects (1)",
    "Cutscenes (1)",
    "Common String Tables",
    "Common Lua Scripts",
    "Bomb Effects",
    "HUD Fonts 1",
    "HUD Fonts 2",
    "HUD Fonts 3",
    "HUD Fonts 4",
    "CommonMissionEnd",
    "Weapons",
    "Cache Little People",
    "Spotlights",
    "Planet Environment (Water)",
    "Planet Environment (Cityscape)",
    "Planet Environment (Terrain)",
    "Plane Shadows",
    "Wait For City",
    "Swarm Manager",
    "InGameCommon (Init)",
    "Physics",
    "Network",
    "Statistics",
    "In-game front end",
    "Cutscenes (2)",
    "Debug (1)",
    "Effect Listeners",
    "Effects (2)",
    "Light Manager",
    "Full Screen Effects",
    "Landmarks",
    "Streamed Vehicle Resolve",
    "Streamed Train Resolve",
    "Streamed Spotlight Resolve",
    "Streamed Ship Resolve",
    "Streamed Plane Resolve",
    "Wait For Water",
    "Wait For Low Detail Landmark",
    "Entity Manager",
    "Job Collision Model Manager",
    "God Batch",
    "Pilot Banter",
    "Cut Scene Manager",
    "Stats Begin",
    "Clouds",
    "Camera Manager",
    "Lua Scripts",
    "NetworkConnection",
    "Render States",
    "Scene Shadows",
    "Wait for in-game front end",
    "HUD",
    "Sound (2)",
    "Debug (2)",
    "InGameCommon (Finish)",
    "Wait For City Models",
    "Waiting...",
    "Completed",
};

constexpr const char* kRtuFolder = "RTUHelper";
constexpr const char* kLittlePeopleWad = "wads/littlepeople.wad.w32";
constexpr const char* kCrewWad = "wads/crew/common.wad.w32";
constexpr const char* kAceKillWad = "cutscenes/ace_kill.wad.w32";
constexpr const char* kLandmarksWad = "cutscenes/animated_landmarks.wad.w32";
constexpr const char* kLanguage = "english";

meMissionLoader_PoolTrace s_poolTrace = nullptr;
void* s_poolTraceUser = nullptr;

void PushPool(int32_t kind)
{
    coMemoryPools::PushPool(kind);
    if (s_poolTrace != nullptr)
        s_poolTrace(kind, true, s_poolTraceUser);
}

void PopPool(int32_t kind)
{
    coMemoryPools::PopPool(kind);
    if (s_poolTrace != nullptr)
        s_poolTrace(kind, false, s_poolTraceUser);
}

// A pool held for the rest of a step.
class StepPool
{
public:
    explicit StepPool(int32_t kind) : m_kind(kind) { PushPool(kind); }
    ~StepPool() { PopPool(m_kind); }
    StepPool(const StepPool&) = delete;
    StepPool& operator=(const StepPool&) = delete;

private:
    int32_t m_kind;
};

const char* MissionName()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetMissionName() : "";
}

// The sound manager's in-game pool.
constexpr int32_t kInGameSoundPool = 2;

bool SoundEnabled()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsSoundEnabled();
}

aiMissionSpec* MissionSpec()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetMissionSpec() : nullptr;
}

bool MissionLoaderQuitFlag()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    return environment != nullptr && environment->IsShuttingDown();
}

std::string Format(const char* format, const char* a, const char* b = "")
{
    char buffer[fiMaxPath];
    if (crCStr_Format(buffer, sizeof(buffer), format, a, b) < 0)
        return std::string();
    return buffer;
}

// Loads a string table file into the manager; a missing file adds nothing.
void LoadStringTable(const char* name, const std::string& path)
{
    crStringTableManager* manager = crStringTableManager::GetInstance();
    if (manager == nullptr || manager->FindTable(name) != nullptr || !fiFileExists(path.c_str()))
        return;
    // Outside a wad only the current file block may be read.
    const char* block = fiGetCurrentBlock();
    if (!fiWad_IsOpen() && block != nullptr && path.compare(0, std::strlen(block), block) != 0)
        return;
    crStringTable* table = crStringTable_Load(name, path.c_str());
    if (table != nullptr && !manager->AddTable(table))
        delete table;
}

void RemoveStringTable(const char* name)
{
    if (crStringTableManager* manager = crStringTableManager::GetInstance())
        if (manager->FindTable(name) != nullptr)
            manager->RemoveTable(name);
}

// The landmarks' main view: the main camera's position, vertical field of view and view volume.
// The landmarks' drawing view: the top viewport's planes and view matrix, the main camera's
// field of view.
bool DrawLandMarkView(gfxLandMarkView* view)
{
    const slCamera* camera = gfxCamera_GetMainCamera();
    pmViewport* top = pmViewportStack_GetTop();
    if (camera == nullptr || top == nullptr)
        return false;
    camera->GetPosition(&view->position);
    view->verticalFov = camera->GetFieldOfView();
    view->viewMatrix = pmViewport_GetViewMatrix(top);
    if (const pmVisibilityVolume* volume = pmViewport_GetVisibilityVolume(top))
        view->planes = pmVisibilityVolume_GetPlanes(volume);
    return true;
}

bool MainLandMarkView(gfxLandMarkView* view)
{
    const slCamera* camera = gfxCamera_GetMainCamera();
    if (camera == nullptr)
        return false;
    camera->GetPosition(&view->position);
    view->verticalFov = camera->GetFieldOfView();
    if (pmViewport* viewport = camera->GetViewport())
        if (const pmVisibilityVolume* volume = pmViewport_GetVisibilityVolume(viewport))
            view->planes = pmVisibilityVolume_GetPlanes(volume);
    return true;
}

// The camera's question: a page manager exists, with the title of the page shown (null when none).
bool DebugPagesShown(const char** shownPage)
{
    const twDebugPageManager* pages = twDebugPageManager::GetInstance();
    if (pages == nullptr)
        return false;
    const twDebugPage* page = pages->GetCurrentPage();
    *shownPage = pages->IsShown() && page != nullptr && page->IsOpen() ? page->GetTitle().c_str() : nullptr;
    return true;
}

// The debug pages' world labels and markers: pixels of the main view.
bool DebugPagesWorldToScreen(const maVector3D& point, float* x, float* y)
{
    maVector2D pixels;
    if (!utlScreenSpace_WorldToPixels(point, &pixels))
        return false;
    *x = pixels.x;
    *y = pixels.y;
    return true;
}

// The camera tweakers' question: does the in-game flow step frame by frame?
bool DebugPagesFrameStepping()
{
    const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
    return game != nullptr && game->IsMatrixMode();
}

// The difficulty page chose a difficulty: its settings become the game's. Most are read where
// they act; the speed-matching parameters were published when the mission loaded, so the new
// record's are published in their place.
void DebugPagesSelectDifficulty()
{
    meGameState* state = meGameState::GetInstance();
    if (state == nullptr)
        return;
    state->SelectDifficulty();
    if (const meDifficulty* record = state->GetDifficultyRecord())
        aiPlayerSupport_PublishSpeedMatching(record->SpeedMatchingParams, aiNetwork_IsNetworkGame());
}

// An entity finished dying: the current debug page hears of it.
void DebugPagesEntityDied(aiEntityId entity)
{
    if (twDebugPageManager* pages = twDebugPageManager::GetInstance())
        pages->OnEntityDied(entity);
}

// The mouse is let go while the debug overlay is shown; hiding it takes the mouse back with the
// cursor in the middle of the window.
void OnDebugOverlayHidden(bool hidden)
{
    ctl_SetMouseAcquired(hidden);
    if (hidden)
        pmRenderControl_SetCursorPosition(int32_t(pmRenderControl_GetViewportWidth() / 2),
                                          int32_t(pmRenderControl_GetViewportHeight() / 2));
}

// "traceDebugCalls": the overlay's calls from the game go to the log as they are made, each with
// the entity manager's entity count and program clock then (a fresh manager's is 0), or "none".
void LogDebugCall(const char* call, void*)
{
    if (const aiEntityManager* entities = aiEntityManager::GetInstance())
        crLog_Info("dsDebugCall - %s (entities %d, clock %.3f)\n", call, entities->GetEntityCount(),
                   double(entities->GetProgramClock()));
    else
        crLog_Info("dsDebugCall - %s (entities none)\n", call);
}

template <class T>
void CreateSingleton()
{
    T::CreateInstance();
}

template <class T>
void DestroySingleton()
{
    T::DestroyInstance();
}

// The cutscene manager's hooks that have a service in the running game.
bool CutsceneGamePaused()
{
    const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
    return game != nullptr && game->IsPaused();
}

// A cut jumps the camera: the game runs two frames more at its next update to catch up.
void CutsceneCameraCut()
{
    gfxCamera_NotifyCut();
    if (meInGameFocusObject* game = meInGameFocusObject::GetInstance())
        game->RequestCatchUpFrames();
}

void RegisterCutsceneHooks()
{
    aiCutsceneHooks& hooks = aiCutsceneManager_GetHooks();
    hooks.isGamePaused = &CutsceneGamePaused;
    hooks.notifyCameraCut = &CutsceneCameraCut;
    hooks.stopAllSpeech = &aiSound_StopAllSpeech;
}

// Clears only what RegisterCutsceneHooks set.
void UnregisterCutsceneHooks()
{
    aiCutsceneHooks& hooks = aiCutsceneManager_GetHooks();
    if (hooks.isGamePaused == &CutsceneGamePaused)
        hooks.isGamePaused = nullptr;
    if (hooks.notifyCameraCut == &CutsceneCameraCut)
        hooks.notifyCameraCut = nullptr;
    if (hooks.stopAllSpeech == &aiSound_StopAllSpeech)
        hooks.stopAllSpeech = nullptr;
}

void DestroyEntityManager()
{
    if (aiEntityManager* entities = aiEntityManager::GetInstance())
        delete entities;
}

// The key names bound to a signal of the first port's input, for the HUD's input symbols.
bool HudInputSymbol(const char* symbol, std::vector<crString>* keys)
{
    const twInputManager* input = twInputManager::GetInstance();
    ctlSignalManager* signals = input != nullptr ? input->GetSignalManager(0) : nullptr;
    const ctlLogicalSignal* signal = signals != nullptr ? signals->FindSignal(crString(symbol)) : nullptr;
    if (signal == nullptr)
        return false;
    for (int32_t i = 0; i < signal->GetSourceCount(); ++i)
        keys->push_back(signal->GetSourceName(i));
    return true;
}

bool HudInvertPitch()
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    return profiles != nullptr && profiles->GetProfile()->IsYAxisInverted();
}

// ---- What the HUD asks of the cutscenes, cameras, input and the in-game screen ----

bool HudCutsceneRunning()
{
    const aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
    return cutscenes != nullptr && (cutscenes->IsRunning() || cutscenes->IsOptionalRunning());
}

bool HudOptionalCutsceneRunning()
{
    const aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
    return cutscenes != nullptr && cutscenes->IsOptionalRunning();
}

bool HudTriggerOptionalCutscene(const char* name)
{
    aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
    return cutscenes != nullptr && cutscenes->TriggerOptional(name);
}

void HudPlayCutscene(const char*)
{
    if (aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance())
        cutscenes->PlayOptional();
}

void HudStopCutscene()
{
    if (aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance())
        cutscenes->StopOptional();
}

// The game's own camera chain drives the main camera and no death sequence plays.
bool HudGameplayView()
{
    const aiDeathCutsceneManager* deaths = aiDeathCutsceneManager::GetInstance();
    return gfxCamera_IsMainChainActive() && (deaths == nullptr || !deaths->IsPlaying());
}

// Blender slot 20 carries weight.
bool HudFlightHudHidden() { return gfxCamera_GetManipulatorWeight(20) > 0.0f; }

bool HudFrameStepPending()
{
    const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
    return game != nullptr && game->GetPendingFrameSteps() != 0;
}

bool HudBattleCameraIdle()
{
    const aiBattleCam* camera = aiBattleCam::GetInstance();
    return camera == nullptr || camera->GetState() == 0 || camera->GetState() == 4;
}

// The prompt's connection to "PlayerControl_FocusCamera": it forwards the value and never
// consumes the signal.
struct HudFocusCameraHandler
{
    bool OnInput(const ctlInputData& data)
    {
        if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
            if (gfxOptionalCutscene* prompt = hud->FindElementOf<gfxOptionalCutscene>("OptionalCutscene"))
                prompt->OnFocusCamera(data.GetValue());
        return false;
    }
    ctlInputConnectionSet connections;
};
HudFocusCameraHandler s_focusCamera;

void HudConnectFocusCamera(bool connect)
{
    s_focusCamera.connections.DisconnectAll();
    if (!connect)
        return;
    if (twInputManager* input = twInputManager::GetInstance())
        if (ctlSignalManager* signals = input->GetSignalManager(0))
            s_focusCamera.connections.Connect(
                *signals, "PlayerControl_FocusCamera", &s_focusCamera,
                ctlInputMethodOf<HudFocusCameraHandler, &HudFocusCameraHandler::OnInput>, 0);
}

// The training messager's connection to "Activate": it forwards presses and never consumes.
struct HudTrainingResumeHandler
{
    bool OnInput(const ctlInputData& data)
    {
        const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
        if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
            if (gfxTrainingMessager* training = hud->FindElementOf<gfxTrainingMessager>("TrainingMessager"))
                training->OnResumeSignal(data.name != nullptr ? data.name->c_str() : "", data.IsPressed(),
                                         game != nullptr && game->IsPaused());
        return false;
    }
    ctlInputConnectionSet connections;
};
HudTrainingResumeHandler s_trainingResume;

void HudConnectTrainingResume(bool connect)
{
    s_trainingResume.connections.DisconnectAll();
    if (!connect)
        return;
    if (twInputManager* input = twInputManager::GetInstance())
        if (ctlSignalManager* signals = input->GetSignalManager(0))
            s_trainingResume.connections.Connect(
                *signals, "Activate", &s_trainingResume,
                ctlInputMethodOf<HudTrainingResumeHandler, &HudTrainingResumeHandler::OnInput>, 0);
}

void HudFlowSignal(const char* signal)
{
    if (meInGameFocusObject* game = meInGameFocusObject::GetInstance())
        game->OnReceiveSignal(signal, "");
}

bool HudGamePaused()
{
    const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
    return game != nullptr && game->IsPaused();
}

float HudMissionTime()
{
    const aiMission* mission = aiMission::GetInstance();
    return mission != nullptr ? float(mission->GetMissionTime()) : 0.0f;
}

void HudNetworkTrace(const char* line)
{
    ngPrintf("%s", line);
}

gfxHUDHooks HudHooks()
{
    gfxHUDHooks hooks;
    hooks.cutsceneRunning = &HudCutsceneRunning;
    hooks.optionalCutsceneRunning = &HudOptionalCutsceneRunning;
    hooks.triggerOptionalCutscene = &HudTriggerOptionalCutscene;
    hooks.gameplayView = &HudGameplayView;
    hooks.flightHudHidden = &HudFlightHudHidden;
    hooks.frameStepPending = &HudFrameStepPending;
    hooks.battleCameraIdle = &HudBattleCameraIdle;
    hooks.playCutscene = &HudPlayCutscene;
    hooks.stopCutscene = &HudStopCutscene;
    hooks.connectFocusCamera = &HudConnectFocusCamera;
    hooks.connectTrainingResume = &HudConnectTrainingResume;
    hooks.flowSignal = &HudFlowSignal;
    hooks.gamePaused = &HudGamePaused;
    hooks.missionTime = &HudMissionTime;
    hooks.networkTrace = &HudNetworkTrace;
    return hooks;
}

// The mission record's location and year make the intro caption.
void HudSetIntroTextKeys(const char* mission)
{
    const meMissionInfo* info = meMissionInfo::Find(mission);
    gfxHUD_SetIntroTextKeys(info != nullptr ? info->MissionLocation.c_str() : "",
                            info != nullptr ? info->MissionYear.c_str() : "");
}
} // namespace

int32_t meMissionLoader_RegisterLandmarks(const aiMissionSpec& spec, gfxLandMarkBuildings& landmarks)
{
    int32_t made = 0;
    for (uint32_t i = 0; i < spec.GetEntityPlacementCount(); ++i)
    {
        const aiEntityPlacement* placement = spec.GetEntityPlacement(i);
        if (placement == nullptr || placement->type != aiEntityType_LandMark)
            continue;
        made += landmarks.AddLandmark(placement->GetName(), placement->GetPosition(), placement->GetOrientation(),
                                      placement->entityID) != nullptr
                    ? 1
                    : 0;
    }
    return made;
}

void meMissionLoader_ArmPlacedEntities(bool sound)
{
    // The placed entities registered their load-outs' groups: the weapon system builds them.
    if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
    {
        weapons->Initialise();
        weapons->UpdateAttachedWeapons();
    }
    // Every entity exists with its weapons: the plane handlers make their muzzle flares.
    if (gfxPlaneEffectsListener* planes = gfxPlaneEffectsListener::GetInstance())
    {
        StepPool pool(coMemoryPoolType_VisualEffects);
        planes->OnEntitiesCreated();
    }
    // The entities' sound handlers take their entities (the guns' groups exist now).
    if (sound)
    {
        StepPool pool(coMemoryPoolType_GlobalSound);
        aiSound_BindEntitySounds();
    }
}

void meMissionLoader_SetPoolTrace(meMissionLoader_PoolTrace trace, void* user)
{
    s_poolTrace = trace;
    s_poolTraceUser = user;
}

meMissionLoader::meMissionLoader() : m_index(new int32_t(0)), m_previousBlock(fiGetCurrentBlock()) {}

meMissionLoader::~meMissionLoader()
{
    UnloadWorld(*m_index);
    UnloadLevel(*m_index);
    delete m_index;
}

const char* meMissionLoader::GetStepName(int32_t index)
{
    if (index < 0 || index > kStepCount)
        return "";
    return kStepNames[index];
}

bool meMissionLoader::Step()
{
    // Registers the cached files that arrived.
    fiSystem_Update();

    const int32_t index = *m_index;
    if (index >= kStepCount)
        return true;
    if (const enEnvironment* environment = enEnvironment_GetInstance())
    {
        const char* value = environment->GetOptionValue("quittest");
        if (environment->HasOption("quittest") && value != nullptr && index >= std::atoi(value))
        {
            crLog_Info("Quitting at step [%s]", GetStepName(index));
            const_cast<enEnvironment*>(environment)->SetShuttingDown();
        }
    }
    if (MissionLoaderQuitFlag() || m_failed)
    {
        ReleaseGeneralGame();
        return true;
    }

    // The step's name stands on the thread's named call stack while it runs (the memory trace
    // and the fatal-error screen read it).
    const memScopeLabel label(GetStepName(index));
    StepResult result = RunStep(index);
    // A script that did not compile or run, or a mission file that cannot be played, ends the
    // load as an IO error does.
    if (result == StepResult_Done)
    {
        const luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance();
        const aiMissionSpec* spec = MissionSpec();
        if (environment != nullptr && environment->HasFailed())
            result = Refuse(environment->GetFailure());
        else if (spec != nullptr && spec->IsRefused())
            result = Refuse(spec->GetRefusal());
    }
    switch (result)
    {
    case StepResult_Wait:
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return false;
    case StepResult_Stop:
        // The load ends here: nothing may call the loader again to give the pool back.
        m_failed = true;
        ReleaseGeneralGame();
        return true;
    case StepResult_Done:
        break;
    }
    *m_index = index + 1;
    return *m_index == kStepCount;
}

void meMissionLoader::ReleaseGeneralGame()
{
    if (m_generalGameHeld)
        PopPool(coMemoryPoolType_GeneralGame);
    m_generalGameHeld = false;
}

meMissionLoader::StepResult meMissionLoader::Refuse(const char* reason)
{
    // One line: in the log, and on standard error where there is no log to read.
    crLog_Error("Mission <%s> refused: %s\n", MissionName(), reason);
    if (!enEnvironment_IsLoggingEnabled())
        enMain_PrintError("Mission <%s> refused: %s", MissionName(), reason);
    m_error = Format("Mission <%s> refused: %s", MissionName(), reason);
    return StepResult_Stop;
}

meMissionLoader::StepResult meMissionLoader::Fail(std::string error)
{
    crLog_Error("%s", error.c_str());
    m_error = std::move(error);
    return StepResult_Stop;
}

void meMissionLoader_ApplyGraphicsSettings(const meGraphicsSettings* settings)
{
    // The player's texture settings, in force before the terrain and the planes load.
    gfxLevelTerrain_SetTextureQuality(settings != nullptr ? settings->terrainTexturesQuality : 1);
    gfxSwarmPlane_SetDroppedMipMaps(settings != nullptr ? settings->planeTexturesDroppedMipMaps : 0);
    gfxSwarmVehicle_SetDroppedMipMaps(settings != nullptr ? settings->vehicleTexturesDroppedMipMaps : 0);
    gfxCityScape_SetDroppedMipMaps(settings != nullptr ? settings->cityscapeTexturesDroppedMipMaps : 0);
    // And the frame's: its lights (and with them the deferred path) and its soldiers' detail.
    gfxLightManager_SetLightingQuality(settings != nullptr ? settings->lightingQuality : 1);
    gfxSwarmInfantry_SetDetail(settings != nullptr ? settings->littlePeopleDetail : 1);
}

const char* meMissionLoader_CheckMissionName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return "it is empty";
    const size_t length = strlen(name);
    if (length > meMissionLoader_kMissionNameLimit)
        return "it is longer than 64 characters";
    if (strstr(name, "..") != nullptr)
        return "it holds \"..\"";
    for (const char* at = name; *at; ++at)
    {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c == '/' || c == '\\' || c == ':')
            return "a mission name is not a path";
        if (c < 0x20 || c == 0x7f)
            return "it holds a control character";
    }
    return nullptr;
}

meMissionLoader::StepResult meMissionLoader::RunStep(int32_t index)
{
    const char* mission = MissionName();
    const bool network = aiNetwork_IsNetworkGame();
    switch (index)
    {
    case 0:
        if (const char* why = meMissionLoader_CheckMissionName(mission))
        {
            char reason[128];
            crCStr_Format(reason, sizeof(reason), "no mission name: %s", why);
            return Refuse(reason);
        }
        if (dbObjectManager* objects = dbObjectManager::GetInstance())
            if (objects->GetRootFolder()->FindSubFolder(kRtuFolder) == nullptr)
            {
                dbFolder* folder = objects->CreateFolder(kRtuFolder);
                objects->GetRootFolder()->AddSubFolder(folder);
            }
        meMissionLoader_ApplyGraphicsSettings(meGraphicsSettings::Get());
        break;
    case 1:
        CreateSingleton<aiCutsceneManager>();
        RegisterCutsceneHooks();
        gfxSwarmVehicleEffects_Install();
        {
            aiMissionSpecServices services = aiMissionSpec::GetServices();
            services.loadCutsceneSequence = &meMissionLoader_LoadCutsceneSequence;
            aiMissionSpec::SetServices(services);
        }
        break;
    case 2:
        CreateSingleton<phyJobCollisionModelManager>();
        break;
    case 3:
    {
        StepPool pool(coMemoryPoolType_Particles);
        if (gfxParticleEffectManager::GetInstance() == nullptr)
        {
            gfxParticleLevelInfo level = gfxParticleEffectManager_GetLevelInfo();
            level.levelName = crString(mission);
            gfxParticleEffectManager_SetLevelInfo(level);
            new gfxParticleEffectManager(gfxParticleEffectManager::kDefaultHeapSize);
        }
        break;
    }
    case 4:
    {
        {
            StepPool pool(coMemoryPoolType_SwarmsOthers);
            meMissionFile_Request(Format("wads/missions/%s.wad.w32", mission).c_str());
        }
        CreateSingleton<meCommonMissionData>();
        break;
    }
    case 5:
    {
        StepPool pool(coMemoryPoolType_MissionPersistent);
        // The master scripts compile at "Common Lua Scripts".
        aiScriptManager_CreateEnvironment(false);
        break;
    }
    case 17:
        aiScriptManager::CompileMasterScripts();
        break;
    case 6:
        if (!network)
            CreateSingleton<meCheckpointManager>();
        break;
    case 7:
    {
        const std::string wad = Format("wads/missions/%s.wad.w32", mission);
        const int32_t status = meMissionFile_GetStatus(wad.c_str());
        if (status == 0)
            return StepResult_Wait;
        if (status > 0 && fiOpenWad(Format("wads/missions/%s", mission).c_str(), false) > 0)
        {
            m_wadOpen = true;
            fiBeginBlock(mission);
            break;
        }
        // A mission the data does not hold is refused as one that cannot be played.
        if (meMissionFile_IsMissing(wad.c_str()))
            return Refuse("not found");
        return Fail(Format("IO Error streaming mission wad %s", mission));
    }
    case 8:
        LoadStringTable(mission, Format("%s/%s.csv", kLanguage, mission));
        LoadStringTable(Format("%s_strings", mission).c_str(), Format("%s/%s_strings.csv", kLanguage, mission));
        break;
    case 9:
    {
        crLog_Info("Changing to mission <%s>\n", mission);
        if (meGameState* state = meGameState::GetInstance())
            if (state->GetMissionSpec() == nullptr)
                state->LoadMissionSpec(mission, 0);
        if (m_wadOpen)
            fiCloseWad();
        m_wadOpen = false;
        meMissionFile_Release(Format("wads/missions/%s.wad%s", mission, ".w32").c_str());
        fiBeginBlock("Locked");
        break;
    }
    case 11:
        if (meCommonMissionData* common = meCommonMissionData::GetInstance())
            if (common->PollWad())
                return StepResult_Wait;
        break;
    case 12:
        if (SoundEnabled())
        {
            StepPool pool(coMemoryPoolType_GlobalSound);
            aiSound_StartupLevel();
        }
        break;
    case 66:
        if (SoundEnabled())
        {
            StepPool pool(coMemoryPoolType_GlobalSound);
            aiSound_FinishLevelLoad();
        }
        break;
    case 13:
    {
        StepPool pool(coMemoryPoolType_VisualEffects);
        if (gfxPlanetEnvironment::GetInstance() == nullptr)
            gfxPlanetEnvironment_Create();
        gfxPlanetEnvironment::GetInstance()->Initialise();
        break;
    }
    case 26:
    {
        StepPool pool(coMemoryPoolType_VisualEffects);
        CreateSingleton<gfxSpotLightManager>();
        break;
    }
    case 28:
    {
        // The running game's city (the selected one, else the level layout's), loaded while the
        // world comes up.
        StepPool pool(coMemoryPoolType_VisualEffects);
        const meGraphicsSettings* graphics = meGraphicsSettings::Get();
        gfxCityScape::SetGraphicsOptions(graphics == nullptr || graphics->cityscapeLODDistance != 0);
        const meGameState* state = meGameState::GetInstance();
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
            environment->CreateCityScape(state != nullptr ? state->GetCityScapeName() : "", coMemoryPoolType_SwarmsPlanes);
        break;
    }
    case 31:
    {
        StepPool pool(coMemoryPoolType_Cityscape);
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
            environment != nullptr && environment->StreamCityScape())
            return StepResult_Wait;
        break;
    }
    case 69:
    {
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
            environment != nullptr && environment->IsCityScapeStreaming())
            return StepResult_Wait;
        break;
    }
    case 29:
    {
        StepPool pool(coMemoryPoolType_VisualEffects);
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
            environment->CreateTerrain();
        break;
    }
    case 27:
    {
        StepPool pool(coMemoryPoolType_VisualEffects);
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
            environment->LoadWaterTexturePack(coMemoryPoolType_WaterBodies);
        break;
    }
    case 41:
    {
        StepPool pool(coMemoryPoolType_VisualEffects);
        {
            // The sky bodies are chosen once, by the level's time of day.
            const gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
            const gfxLevelEnvironmentSettings* level = environment != nullptr ? environment->GetSettings() : nullptr;
            // Its textures come from the environment's folder, beside the environment's pack.
            std::string folder;
            if (environment != nullptr)
            {
                folder = environment->GetTexturePackBase();
                folder.resize(folder.rfind('/') + 1);
            }
            gfxLensFlare::CreateInstance(level == nullptr || level->IsDayTime,
                                         folder.empty() ? nullptr : folder.c_str());
        }
        gfxTrailManager_Startup();
        gfxSpeedLines_Load();
        gfxTracers_ClearSlots();
        gfxFires_Startup();
        break;
    }
    case 40:
    {
        StepPool pool(coMemoryPoolType_VisualEffects);
        gfxEffectMonitors_Create(MissionSpec());
        // The collision manager's chunk manager exists (step 34) and the level's effect ids are
        // loaded (step 14): broken-off parts burn, smoke and splash from here.
        gfxPlaneEffects_SetChunkEffects();
        if (SoundEnabled())
        {
            aiSound_CreateEntityHandlers();
            aiSound_RegisterProjectileCallbacks();
        }
        break;
    }
    case 42:
    {
        // The frame's render buffer with the run's anti-aliasing mode, then the light manager
        // (whose engine list wants the deferred resources the buffer starts) and the full-screen
        // passes over the buffer.
        {
            StepPool bufferPool(coMemoryPoolType_VisualEffects);
            CreateSingleton<gfxEnvironment>();
            gfxEnvironment::GetInstance()->LoadStageSettings();
            gfxEnvironment::GetInstance()->CreateLightingTextures();
            gfxRenderBuffer_Startup(gfxAAManager_GetMode());
        }
        StepPool pool(coMemoryPoolType_VisualEffects);
        CreateSingleton<gfxLightManager>();
        gfxLightManager::GetInstance()->SetDiffuseTextureDimensions();
        gfxFullScreenEffects_Startup();
        gfxFullScreenEffects_SetQuality(meInGameCommon_FullScreenQuality(meGraphicsSettings::Get()));
        gfxFullScreenEffects_CreateOverlays();
        m_renderBufferStarted = true;
        break;
    }
    case 14:
    {
        StepPool pool(coMemoryPoolType_VisualEffects);
        gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance();
        if (effects != nullptr)
            effects->LoadEffects();
        gfxEffects_LoadLevelEffectIds();
        // The placements' effects are made as the kept XML tree goes.
        meGameState* state = meGameState::GetInstance();
        if (aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr)
        {
            aiMissionSpecServices services = aiMissionSpec::GetServices();
            services.readEffectPlacements = &meMissionLoader_ReadEffectPlacements;
            services.readSoundPlacements = &aiSound_ReadSoundPlacements;
            aiMissionSpec::SetServices(services);
            spec->ReleasePlacementsXml();
        }
        if (effects != nullptr)
            effects->CreateEffectSystem();
        break;
    }
    case 15:
        // The manager itself leaves them out under "editDeaths" (read from the source instead).
        if (aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance())
            cutscenes->LoadPlaneDeathSequences();
        break;
    case 16:
        LoadStringTable("pauseScreen", Format("stringtables/%s/pause_screen_strings.csv", kLanguage));
        LoadStringTable("common", Format("stringtables/%s/common_strings.csv", kLanguage));
        if (network)
            LoadStringTable("multiplayer", Format("stringtables/%s/multiplayer_levels_strings.csv", kLanguage));
        break;
    case 18:
    {
        StepPool pool(coMemoryPoolType_Particles);
        wsAreaOfEffect_LoadBombEffects();
        break;
    }
    case 19:
    case 20:
    case 21:
    case 22:
    {
        StepPool pool(coMemoryPoolType_HUD);
        gfxHUD_LoadFont(index - 19);
        break;
    }
    case 23:
        if (meCommonMissionData* common = meCommonMissionData::GetInstance())
            common->EndWadStep();
        break;
    case 24:
        CreateSingleton<wsWeaponSystem>();
        // The AI's weapon questions are answered from the aircraft's weapon groups.
        aiAircraftWeaponGroups_Install();
        break;
    case 25:
    {
        StepPool pool(coMemoryPoolType_Terrain);
        meMissionFile_Request(kLittlePeopleWad);
        meMissionFile_Request(kCrewWad);
        gfxSwarmManager_LoadSwarmTexturePacks();
        break;
    }
    case 30:
    {
        StepPool pool(coMemoryPoolType_SwarmsPlanes);
        const meGraphicsSettings* graphics = meGraphicsSettings::Get();
        gfxSwarmPlaneShadowManager* shadows = gfxSwarmPlaneShadowManager::CreateInstance(
            4, 30, 0, graphics == nullptr || graphics->planesShadowsQuality != 0);
        shadows->AcquireShadowTargets();
        break;
    }
    case 32:
    {
        // The soldiers' and crews' models find their textures in the swarm packs.
        const int32_t status = meMissionFile_GetStatus(kLittlePeopleWad);
        if (status == 0 || gfxSwarmManager_AreSwarmTexturePacksLoading())
            return StepResult_Wait;
        meMissionFile_Release(kLittlePeopleWad);
        if (status < 0)
        {
            return Fail("IO Error streaming littlepeople.wad");
        }
        // The level's actors of every kind, by slot; then the plane types of the plane slots,
        // with their load-outs and collision prototypes, before any entity exists.
        if (const aiMissionSpec* spec = MissionSpec())
        {
            // The vehicles, trains, searchlights and ships go on streaming: steps 45 to 48 wait.
            if (!meMissionSwarmActors_Create(*spec, false))
                return StepResult_Stop;
            {
                StepPool pool(coMemoryPoolType_SwarmsPlanes);
                meMissionPlaneTypes_CreateLevelTypes(*spec);
                aiEntity_SetCollisionPrototypeLookup(&meMissionPlaneTypes_FindCollisionPrototype);
            }
            gfxSwarmManager_TagCollisionPrototypes();
        }
        break;
    }
    case 33:
        PushPool(coMemoryPoolType_GeneralGame);
        m_generalGameHeld = true;
        CreateSingleton<evEventManager>();
        break;
    case 34:
    {
        {
            StepPool pool(coMemoryPoolType_GeneralGame);
            CreateSingleton<twPhysicsSceneManager>();
            CreateSingleton<cnCollisionManager>();
        }
        StepPool terrain(coMemoryPoolType_Terrain);
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
            environment->LoadTerrainCollision();
        break;
    }
    case 36:
        if (meGameState* state = meGameState::GetInstance())
            state->ResetMissionStatistics();
        if (const aiMissionSpec* spec = MissionSpec())
            if (spec->GetStatisticsDatabase().c_str()[0] != '\0')
                meStatisticsDatabase::CreateInstance(spec->GetStatisticsDatabase().c_str());
        CreateSingleton<meStatisticsEventListener>();
        break;
    case 57:
        // The mission's entities have had their records since their creation (the player's slot
        // outside network games): the statistics begin.
        if (meGameState* state = meGameState::GetInstance())
            state->BeginMissionStatistics();
        break;
    case 37:
        if (meInGameFocusObject* game = meInGameFocusObject::GetInstance())
            game->CacheScreens(coMemoryPoolType_Terrain);
        break;
    case 38:
        if (aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance())
            cutscenes->CacheWads(coMemoryPoolType_GeneralGame);
        break;
    case 39:
        if (enEnvironment_HasOption("traceDebugCalls") && !enEnvironment_IsRetail())
            dsDebug_SetCallRecorder(&LogDebugCall, nullptr);
        CreateSingleton<dsDebugMessage>();
        // The overlay draws in a managed font: runs without the graphics' fonts have none.
        if (pmFont_AreManagedFontsStarted())
        {
            CreateSingleton<twDebugInput>();
            twDebugPageManager::SetOverlayHiddenHook(&OnDebugOverlayHidden);
            CreateSingleton<twDebugPageManager>();
            // The pages that exist, in the menu's order.
            if (twDebugPageManager* pages = twDebugPageManager::GetInstance())
            {
                const meGameState* state = meGameState::GetInstance();
                pages->AddPage(new dpAIEntity());
                pages->AddPage(new dpNetwork(state != nullptr && state->DrawNetworkStatsOnHUD));
                pages->AddPage(new dpSequenceTrigger());
                pages->AddPage(new dpAIAvoidance());
                pages->AddPage(new dpDogfight());
                pages->AddPage(new dpFullScreenEffects());
                pages->AddPage(new dpToggleAA());
                pages->AddPage(new dpWaypointInfo());
                if (twDebugPage* sound = dpSoundInfo_Make()) pages->AddPage(sound);
                pages->AddPage(new dpSwarmPlane());
                pages->AddPage(new dpEnvironment());
                pages->AddPage(new dpWater());
                pages->AddPage(new dpCameraInfo());
                pages->AddPage(new dpPlayerStats());
                pages->AddPage(new dpMultiPlayerStats());
                pages->AddPage(new dpGroundMesh());
                pages->AddPage(new dpSolvaneEffects());
                pages->AddPage(new dpHUDEditor());
                pages->AddPage(new dpBombCamTweaker());
                pages->AddPage(new dpCityScape());
                pages->AddPage(new dpAIPlanePhysicsTweaker());
                pages->AddPage(new dpLittlePeople());
                pages->AddPage(new dpShowObjectiveMarkers());
                pages->AddPage(new dpToggleHUD());
                pages->AddPage(new dpCamTweaker());
                pages->AddPage(new dpRender());
                pages->AddPage(new dpSpeedLineTweaker());
                pages->AddPage(new dpSpeedMatching());
                pages->AddPage(new dpHandyCam());
                pages->AddPage(new dpFireZones());
                pages->AddPage(new dpColorAndDecals());
                pages->AddPage(new dpCloudVsEntity());
                pages->AddPage(new dpProfile());
                pages->AddPage(new dpRumble());
                pages->AddPage(new dpScratchPad());
                pages->AddPage(new dpDifficulty());
                pages->AddPage(new dpSquads());
                pages->AddPage(new dpProjectiles());
                pages->AddPage(new dpFileSystem());
                pages->AddPage(new dpAceKillOcclusion());
            }
            gfxCamera_SetDebugPagesFunction(&DebugPagesShown);
            twDebugPage_SetWorldToScreen(&DebugPagesWorldToScreen);
            dpDifficulty::SetSelectHook(&DebugPagesSelectDifficulty);
            dpCam_SetFrameStepModeHook(&DebugPagesFrameStepping);
            aiEntity_SetDiedHook(&DebugPagesEntityDied);
        }
        else
            crLog_Info("meMissionLoader - no managed fonts: the run has no debug overlay\n");
        break;
    case 43:
    {
        StepPool pool(coMemoryPoolType_VisualEffects);
        break;
    }
    case 44:
    {
        // Not while the asynchronous file system has fewer than 50 request slots free.
        if (const std::pair<int32_t, int32_t> requests = fiAsync_GetRequestCounts();
            requests.second > 50 && requests.second - requests.first < 50)
            return StepResult_Wait;
        StepPool pool(coMemoryPoolType_SwarmsOthers);
        const meGraphicsSettings* settings = meGraphicsSettings::Get();
        gfxLandMarkBuildings::SetLandmarksDetail(settings != nullptr ? settings->landmarksDetail : 1);
        gfxLandMarkStreaming_SetDroppedMipMaps(settings != nullptr ? settings->landmarkTexturesDroppedMipMaps : 0);
        gfxLandMarkBuildings::SetMainViewSource(&MainLandMarkView);
        gfxLandMarkBuildings::SetDrawViewSource(&DrawLandMarkView);
        const gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
        const gfxLevelEnvironmentSettings* level = environment != nullptr ? environment->GetSettings() : nullptr;
        gfxLandMarkBuildings* landmarks =
            level != nullptr ? gfxLandMarkBuildings::CreateInstance(uint32_t(std::max(level->MaxLandmarkTypes, 0)),
                                                                    uint32_t(std::max(level->MaxLod0Landmarks, 0)))
                             : gfxLandMarkBuildings::CreateInstance();
        // Fire lights light the landmarks at night when the mission has fire zones.
        const aiMissionSpec* spec = MissionSpec();
        landmarks->SetAreaLightsEnabled(level != nullptr && !level->IsDayTime && spec != nullptr &&
                                        spec->GetFireZoneCount() > 0);
        if (level != nullptr)
            landmarks->SetShininess(level->ShininessLandmarks);
        // Every landmark of the mission, by its placement: their low chunks are read from now on
        // (step 51 waits for them) and the near-model slots are sized by all of them.
        if (spec != nullptr)
            meMissionLoader_RegisterLandmarks(*spec, *landmarks);
        landmarks->AllocateHighLodBuffers();
        break;
    }
    case 50:
    {
        // The level's lakes, rivers and sea, and the collision manager's water; the water's
        // reflections follow the player's setting.
        const meGraphicsSettings* graphics = meGraphicsSettings::Get();
        gfxWater::SetReflectionsQuality(graphics != nullptr ? graphics->reflectionsQuality : 1);
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
            if (environment->StartWaterBodies())
                return StepResult_Wait;
        break;
    }
    case 51:
    {
        StepPool pool(coMemoryPoolType_SwarmsOthers);
        if (gfxLandMarkBuildings* landmarks = gfxLandMarkBuildings::GetInstance())
        {
            landmarks->Update(0.16f);
            if (landmarks->IsLoading())
                return StepResult_Wait;
        }
        // The buildings' collision prototypes exist now: they take their landmark tags.
        gfxSwarmManager_TagCollisionPrototypes();
        break;
    }
    case 45:
    case 46:
    case 47:
    case 48:
    {
        // The streamed vehicles, trains, searchlights and ships, a kind a step.
        static constexpr int32_t kStreamedKinds[] = {gfxSwarmRegistryKind_Vehicle, gfxSwarmRegistryKind_Train,
                                                     gfxSwarmRegistryKind_Spotlight, gfxSwarmRegistryKind_Ship};
        if (gfxSwarmManager_PollStreaming(kStreamedKinds[index - 45]))
            return StepResult_Wait;
        break;
    }
    case 55:
        aiSound_CreateMissionBanter();
        break;
    case 49:
    {
        // The crew starts once the plane types have loaded, from the wad read since step 25.
        const int32_t status = meMissionFile_GetStatus(kCrewWad);
        std::vector<std::string> animations;
        if (const aiMissionSpec* spec = MissionSpec())
            for (const crString& name : spec->GetCrewAnimationNames())
                animations.emplace_back(name.c_str());
        if (!gfxSwarmManager_StartCrew(status, animations))
            return StepResult_Wait;
        meMissionFile_Release(kCrewWad);
        break;
    }
    case 52:
    {
        {
            StepPool pool(coMemoryPoolType_Mission);
            CreateSingleton<aiAceKillZoneManager>();
            // A restart makes the entities again from this generator state.
            if (meInGameFocusObject* game = meInGameFocusObject::GetInstance())
                game->KeepStartRandom(meInGameFocusObject::StartRandom_Entities);
            if (const aiMissionSpec* spec = MissionSpec())
            {
                const aiEntityManagerMission mission = aiEntityManagerMission::FromSpec(*spec);
                // The local player flies the mission's first player aircraft.
                if (meGameState* state = meGameState::GetInstance(); state != nullptr && state->GetPlayerEntityId() < 0)
                    for (const aiEntity* entity : mission.entities)
                        if (entity != nullptr && entity->type == aiEntityType_PlayerAircraft)
                        {
                            state->SetPlayerEntityId(entity->GetId());
                            break;
                        }
                new aiEntityManager(mission);
            }
            CreateSingleton<aiEKZManager>();
        }
        meMissionLoader_ArmPlacedEntities(SoundEnabled());
        break;
    }
    case 53:
        // Every prototype of the mission has loaded: the projectile jobs' flat model tables.
        // (The plane types' prototypes are bound to their entities at step 32.)
        if (phyJobCollisionModelManager* models = phyJobCollisionModelManager::GetInstance())
            models->Finalise();
        break;
    case 54:
        if (meInGameFocusObject* game = meInGameFocusObject::GetInstance())
            game->FinaliseGodBatch();
        break;
    case 56:
    {
        aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
        if (cutscenes == nullptr)
            break;
        {
            StepPool waitPool(coMemoryPoolType_Mission);
            if (meMissionFile_GetStatus(kAceKillWad) == 0 || meMissionFile_GetStatus(kLandmarksWad) == 0)
                return StepResult_Wait;
        }
        StepPool pool(coMemoryPoolType_MissionPersistent);
        if (cutscenes->LoadLevelSequences(coMemoryPools::GetPoolIndex(coMemoryPoolType_MissionPersistent)))
            return StepResult_Wait;
        // Before the mission's functions are bound: a compile starts a fresh Lua state.
        cutscenes->CompileScripts();
        break;
    }
    case 58:
    {
        // The mission's ambient-occlusion settings for the deferred lighting ("default" must exist).
        slSSAOConfig::Install(slSSAOConfig_Load("global/ssao/", MissionName()));
        StepPool pool(coMemoryPoolType_Clouds);
        CreateSingleton<gfxCloudscape>();
        if (const meGameState* state = meGameState::GetInstance(); state == nullptr || state->IsCloudsEnabled())
            gfxCloudscape::GetInstance()->StartMission(MissionName());
        break;
    }
    case 59:
        // The hand-held camera's modes and the camera's level start: the cameras follow the
        // player from a standing start.
        gfxCamera_StartHandyCamModes();
        gfxCamera_SetLevelStart();
        break;
    case 60:
    {
        StepPool pool(coMemoryPoolType_Mission);
        aiScriptManager_StartMission(MissionSpec());
        // The level starts: the mission's starting-level script gets its "On_StartingLevel" call.
        if (aiScriptManager* scripts = aiScriptManager::GetInstance(); scripts != nullptr)
            if (const int32_t script = scripts->GetStartingLevelScript(); script >= 0)
                scripts->RunScriptAndCall(script, "On_StartingLevel", "");
        // The entity manager's first activation pass: the placed entities that start active.
        if (aiEntityManager* entities = aiEntityManager::GetInstance())
            entities->ActivateInitialEntities();
        // The keyframe functions go into the state the mission's scripts run in.
        if (aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance())
            cutscenes->RunScripts();
        if (evEventManager* events = evEventManager::GetInstance())
            events->DispatchEvents();
        break;
    }
    case 63:
    {
        // The stage chooses what casts; the level's scene shadow is switched on when anything does.
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
            environment->ConfigureSceneShadows();
        const bool casters = (slSceneShadow_GetCasterBits() & (slSceneShadowCaster_CityScape | slSceneShadowCaster_Terrain |
                                                               slSceneShadowCaster_Landmarks)) != 0;
        StepPool pool(coMemoryPoolType_VisualEffects);
        slSceneShadow* shadow = slSceneShadow::GetInstance();
        if (shadow == nullptr)
            shadow = slSceneShadow::CreateInstance(slSceneShadowSettings());
        shadow->SetEnabled(casters);
        shadow->SetDisabled(!casters);
        break;
    }
    case 64:
        if (meInGameFocusObject* game = meInGameFocusObject::GetInstance())
            if (game->CreateScreens())
                return StepResult_Wait;
        break;
    case 65:
    {
        StepPool pool(coMemoryPoolType_HUD);
        if (gfxHUDManager::GetInstance() == nullptr)
        {
            gfxHUD_SetHooks(HudHooks());
            HudSetIntroTextKeys(MissionName());
            meHUD_InstallSources();
            gfxHUD_SetInputSymbolHooks(&HudInputSymbol, &HudInvertPitch);
            gfxHUDManager::Create(1);
        }
        break;
    }
    case 67:
    {
        StepPool pool(coMemoryPoolType_DebugPages);
        break;
    }
    case 68:
        ReleaseGeneralGame();
        break;
    case 70:
    {
        const meCommonMissionData* common = meCommonMissionData::GetInstance();
        gfxCloudscape* clouds = gfxCloudscape::GetInstance();
        if ((common != nullptr && common->IsLoading()) || (clouds != nullptr && clouds->IsStreaming()))
            return StepResult_Wait;
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        {
            StepPool pool(coMemoryPoolType_Terrain);
            if (environment->PrestreamTerrain())
                return StepResult_Wait;
        }
        // The level's terrain collision is in: the fire zones that waited for the ground under
        // them stand on it now, before the first frame on every machine.
        if (aiScriptManager* scripts = aiScriptManager::GetInstance())
        {
            StepPool pool(coMemoryPoolType_Mission);
            scripts->GroundFireZones(true);
        }
        if (SoundEnabled() && aiSound_IsLoadingSounds())
            return StepResult_Wait;
        if (gfxSwarmManager_IsCrewLoading())
            return StepResult_Wait;
        if (gfxHUDImageRegistry* images = gfxHUDImageRegistry::GetInstance())
            if (gfxHUDManager::GetInstance() != nullptr && images->ResolveImages())
                return StepResult_Wait;
        // The mission starts without the input given during the load.
        if (const twInputManager* input = twInputManager::GetInstance())
            input->ClearPendingInput();
        break;
    }
    case 61:
        // In "GeneralGame", held from step 33.
        if (network)
            CreateSingleton<gfxNetworkMessageLogEventListener>();
        break;
    case 10:
        // The host decides who controls what; the clients that asked before get its table.
        aiNetwork_ResetGameVariables();
        if (aiNetworkController* controller = aiNetworkController::GetInstance(); network && controller != nullptr)
        {
            controller->SetUpInitialControl();
            controller->ProcessPendingControlDataRequests();
        }
        break;
    case 35:
        // The arbitration shells around the events listener, which turns this machine's game
        // events into network messages, and the tables of the entities' network objects.
        aiNetwork_ResetGameVariables();
        // Remote aircraft's physics go out by the send levels of detail: a network mission needs
        // a usable record of them.
        if (network && NetPhysicsLODManager::CheckForNetworkMission() == nullptr)
            return Refuse("the physics send levels of detail (NetPhysicsLODManager) are missing or unusable");
        if (network && aiNetworkArbitration::GetInstance() == nullptr)
            CreateSingleton<aiNetworkArbitration>();
        if (network && aiNetworkEventsListener::GetInstance() == nullptr)
            CreateSingleton<aiNetworkEventsListener>();
        if (network && aiArbitrationEventListener::GetInstance() == nullptr)
            CreateSingleton<aiArbitrationEventListener>();
        if (const aiMissionSpec* spec = MissionSpec(); network && spec != nullptr &&
                                                        aiNetworkObjectManager::GetInstance() == nullptr)
        {
            StepPool pool(coMemoryPoolType_Network);
            aiNetworkObjectManager::CreateInstance(spec->GetEntityCount());
        }
        break;
    case 62:
        // The ids of the frame's lighting constants, which the scene pass writes every frame.
        gfxRenderBuffer_ResolveFrameSymbols();
        break;
    default:
        break;
    }
    return StepResult_Done;
}

void meMissionLoader::FinishLoad()
{
    if (!IsComplete())
        return;
    StepPool pool(coMemoryPoolType_VisualEffects);
    if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        environment->CreateSunOcclusionQuery();
    // The scene shadows are drawn unless the player's settings switch every shadow off.
    if (slSceneShadow* shadow = slSceneShadow::GetInstance())
    {
        const meGraphicsSettings* graphics = meGraphicsSettings::Get();
        shadow->SetShadowsOn(graphics == nullptr || !graphics->ShadowsDisabled());
    }
    // The lit emitters' particle buffers, sized as the main viewport.
    if (slParticleBufferManager* buffers = slParticleBufferManager::GetInstance())
    {
        gfxRenderDevice* device = gfxRenderDevice_Get();
        gfxViewport* main = device != nullptr ? device->GetMainViewport() : nullptr;
        if (main != nullptr && main->GetViewport() != nullptr)
            buffers->Init(1024, main->GetViewport());
    }
}

void meMissionLoader::UnloadWorld(int32_t reached)
{
    if (SoundEnabled())
        aiSound_SetSoundPoolLocked(kInGameSoundPool, false);
    const char* mission = MissionName();
    RemoveStringTable(mission);
    RemoveStringTable(Format("%s_strings", mission).c_str());
    RemoveStringTable("pauseScreen");
    RemoveStringTable("common");
    if (aiNetwork_IsNetworkGame())
        RemoveStringTable("multiplayer");

    DestroySingleton<gfxCloudscape>();
    slSSAOConfig::Install(nullptr);
    aiSound_DestroyMissionBanter();
    DestroySingleton<aiAceKillZoneManager>();
    DestroySingleton<aiEKZManager>();
    // The planet environment, its terrain first, before the pools they were made in.
    DestroySingleton<gfxPlanetEnvironment>();
    DestroySingleton<gfxLevelTerrain>();
    // The cameras let go of the mission's entities before they go.
    gfxCamera_OnMissionEnd();
    // The mission and its scripts' state go with the entity manager, and the targets its
    // entities registered with them.
    DestroyEntityManager();
    if (meGameState* state = meGameState::GetInstance())
    {
        state->SetPlayerEntityId(-1);
        state->ClearTargets();
    }
    if (m_renderBufferStarted)
    {
        gfxFullScreenEffects_Shutdown();
        DestroySingleton<gfxLightManager>();
        gfxRenderBuffer_Shutdown();
        DestroySingleton<gfxEnvironment>();
        m_renderBufferStarted = false;
    }
    DestroySingleton<gfxLightManager>();
    DestroySingleton<gfxLensFlare>();
    gfxTrailManager_Shutdown();
    gfxSpeedLines_Unload();
    gfxTracers_Release();
    gfxFires_Shutdown();
    if (reached > 1)
    {
        DestroySingleton<aiCutsceneManager>();
        UnregisterCutsceneHooks();
        gfxSwarmVehicleEffects_Uninstall();
    }
    DestroySingleton<phyJobCollisionModelManager>();
    gfxEffectMonitors_Destroy();
    {
        StepPool pool(coMemoryPoolType_Cityscape);
        DestroySingleton<gfxCityScape>();
    }
    // The chunk manager outlives the level's effect ids: its parts start nothing more.
    if (cnPlaneChunkManager* chunks = cnPlaneChunkManager::GetInstance())
        chunks->SetEffects(cnChunkEffects{});
    gfxEffects_UnloadLevelEffectIds();
    gfxHUD_ReleaseFonts();
    HudConnectFocusCamera(false);
    meHUD_RemoveSources();
    DestroySingleton<gfxHUDManager>();
    DestroySingleton<gfxLandMarkBuildings>();
    aiScriptManager_DestroyEnvironment();
    if (meStatisticsEventListener::GetInstance() != nullptr)
        if (meStatisticsCollector* statistics = meGameState::GetStatistics())
            meStatistics_UnloadMission(*statistics);
    DestroySingleton<meStatisticsEventListener>();
    DestroySingleton<gfxNetworkMessageLogEventListener>();
    DestroySingleton<aiArbitrationEventListener>();
    DestroySingleton<aiNetworkObjectManager>();
    DestroySingleton<aiNetworkEventsListener>();
    DestroySingleton<aiNetworkArbitration>();
    DestroySingleton<meStatisticsDatabase>();
    gfxCamera_SetDebugPagesFunction(nullptr);
    aiEntity_SetDiedHook(nullptr);
    twDebugPage_SetWorldToScreen(&twDebugPage_ProjectThroughCamera);
    dpDifficulty::SetSelectHook(nullptr);
    DestroySingleton<twDebugPageManager>();
    DestroySingleton<twDebugInput>();
    DestroySingleton<dsDebugMessage>();
    if (dsDebug_GetCallRecorder() == &LogDebugCall)
        dsDebug_SetCallRecorder(nullptr, nullptr);
    DestroySingleton<evEventManager>();
    DestroySingleton<cnCollisionManager>();
    DestroySingleton<twPhysicsSceneManager>();
    DestroySingleton<slSceneShadow>();
    if (SoundEnabled())
        aiSound_SetSoundPoolLocked(kInGameSoundPool, true);
}

void meMissionLoader::UnloadLevel(int32_t reached)
{
    if (SoundEnabled())
        aiSound_SetSoundPoolLocked(kInGameSoundPool, false);
    if (meGameState* state = meGameState::GetInstance())
        if (aiMissionSpec* spec = state->GetMissionSpec(); spec != nullptr && reached > 9)
        {
            delete spec;
            state->SetMissionSpec(nullptr);
        }
    if (reached > 0)
        if (dbObjectManager* objects = dbObjectManager::GetInstance())
            if (dbFolder* folder = objects->GetRootFolder()->FindSubFolder(kRtuFolder))
            {
                objects->GetRootFolder()->RemoveSubFolder(folder);
                dbDeleteNamedObject(&folder);
            }
    // The swarm manager's level end.
    if (reached > 32)
    {
        aiEntity_SetCollisionPrototypeLookup(nullptr);
        {
            StepPool pool(coMemoryPoolType_SwarmsPlanes);
            meMissionPlaneTypes_DestroyLevelTypes();
        }
        meMissionSwarmActors_Destroy();
    }
    // The swarm texture packs of a load that stopped before its actors.
    gfxSwarmManager_ReleaseSwarmTexturePacks();
    // Destroyed after any load that made it, so that the next load can make it again.
    if (gfxSwarmPlaneShadowManager::GetInstance() != nullptr)
    {
        StepPool pool(coMemoryPoolType_SwarmsPlanes);
        DestroySingleton<gfxSwarmPlaneShadowManager>();
    }
    aiAircraftWeaponGroups_Uninstall();
    DestroySingleton<wsWeaponSystem>();
    if (reached > 3)
    {
        StepPool pool(coMemoryPoolType_Particles);
        delete gfxParticleEffectManager::GetInstance();
    }
    // The effect counts of the mission's weapons live in its pools.
    wsEffect_ResetStartCounts();
    DestroySingleton<gfxSpotLightManager>();
    DestroySingleton<meCheckpointManager>();
    if (SoundEnabled())
    {
        if (reached > 12 && !MissionLoaderQuitFlag())
        {
            StepPool pool(coMemoryPoolType_GlobalSound);
            aiSound_ShutdownLevel();
        }
        aiSound_SetSoundPoolLocked(kInGameSoundPool, true);
    }
    if (m_wadOpen)
        fiCloseWad();
    m_wadOpen = false;
    // Files requested and not yet released (a load that stopped early).
    meMissionFile_Release(Format("wads/missions/%s.wad%s", MissionName(), ".w32").c_str());
    meMissionFile_Release(kLittlePeopleWad);
    meMissionFile_Release(kCrewWad);
    meMissionFile_Release(kAceKillWad);
    meMissionFile_Release(kLandmarksWad);
    DestroySingleton<meCommonMissionData>();
    // The file blocks of the load end with it.
    if (m_previousBlock != nullptr)
        fiBeginBlock(m_previousBlock);
    else
        fiEndBlock();
}
