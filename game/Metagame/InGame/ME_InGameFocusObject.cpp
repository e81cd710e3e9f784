#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "MatchMaking/MM_NetworkErrorDialog.h"
#include "Utility/UTL_Random.h"

#include "Graphics/Environmental/GFX_Cloudscape.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Swarms/GFX_SwarmActorInfantry.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "AI/Network/AI_NetworkMessages.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_StateHash.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_FlightJobs.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/World/AI_SwarmActorBridge.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Events/AI_SoundHooks.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Core/CO_Screenshot.h"
#include "FileIO/FI_FileSystem.h"
#include "Memory/MEM_PoolTable.h"
#include "SL_Screenshot.h"
#include "Core/CO_TestFramework.h"
#include "Core/CO_TimeManager.h"
#include "GFX_RenderDevice.h"
#include "Database/FW_MetaValues.h"
#include "GameFlow/FW_FlowNode.h"
#include "Metagame/InGame/ME_InGameUIMethods.h"
#include "Metagame/ME_InputBindings.h"
#include "Input/CTL_Controller.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/TW_InputManager.h"
#include "Graphics/Effects/GFX_EffectListeners.h"
#include "Graphics/Effects/GFX_FireLights.h"
#include "Graphics/Simulation/Effects/GFX_MuzzleFlare.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Effects/GFX_SpeedLines.h"
#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"
#include "Graphics/Effects/GFX_TrailManager.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "Graphics/Effects/GFX_Tracers.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Swarms/GFX_SwarmPlanePass.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "SL_Camera.h"
#include "StandardGame/SG_SlewCamera.h"
#include "Metagame/InGame/ME_InGameFlow.h"
#include "Metagame/InGame/ME_InGamePlaneSelect.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_System.h"
#include "Network/NG_TimeManager.h"
#include "Network/NG_Trace.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Job/JOB_Batch.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_MissionFile.h"
#include "Metagame/InGame/ME_PauseScreen.h"
#include "Metagame/InGame/ME_ResultsScreen.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_LocalisedStrings.h"
#include "PHY_Scene.h"
#include "PM_RenderControl.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/System/SL_ParticleModuleJobController.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "DevSupport/DS_NetworkProfiler.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "Profiling/CR_Profiler.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_ProjectileTargetSet.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// Job-chain parameters of the batch.
constexpr int32_t kBatchCommands = 256;
constexpr int32_t kBatchChains = 2;
constexpr float kFrameStep = 1.0f / 30.0f;

meInGameFocusObject::ClockFunction s_clock = nullptr;
meInGameFocusObject::SleepFunction s_sleep = nullptr;
void* s_pacingUser = nullptr;

// The frame target of the frame wait: the first step it ever saw.
float s_frameTarget = 0.0f;

bool QuitFlag()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    return environment != nullptr && environment->IsShuttingDown();
}

// "renderAllFrames": every update is one simulation step at the fixed step, without sleeping.
bool RenderingAllFrames()
{
    if (const coTestFramework* framework = coTestFramework::GetInstance())
        return framework->IsRenderingAllFrames();
    return enEnvironment_HasOption("renderAllFrames");
}

float OptionValue(const char* name, float fallback)
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* value = environment != nullptr ? environment->GetOptionValue(name) : nullptr;
    if (environment == nullptr || !environment->HasOption(name) || value == nullptr || value[0] == '\0')
        return fallback;
    return float(std::atof(value));
}

bool IsNetworkGame()
{
    return aiNetwork_IsNetworkGame();
}

// The cutscene manager's world-visible flag (visible without a cutscene manager).
bool WorldVisible()
{
    const aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
    return cutscenes == nullptr || cutscenes->worldVisible;
}

// The game state asks for a checkpoint or mission restart.
bool RestartRequested()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->GetRestartRequest() != 0;
}

// "jumpingClock": while a mission runs, a wall clock that jumps forwards by up to ten seconds at
// every reading (the simulation must not notice; start-up and loading keep the real clock).
uint64_t JumpingClock()
{
    static std::atomic<uint64_t> now{1000000000ull};
    static std::atomic<uint32_t> seed{12345u};
    const uint32_t next = seed.fetch_add(0x9E3779B9u, std::memory_order_relaxed) * 2654435761u;
    return now.fetch_add(uint64_t(next % 10000u) * 1000000ull, std::memory_order_relaxed);
}

// "traceCamera <n>": every n-th simulated frame logs the view's dominant slot, eye and forward axis.
void TraceCamera(uint32_t frame)
{
    static const int32_t every = int32_t(OptionValue("traceCamera", 0.0f));
    if (every <= 0 || frame % uint32_t(every) != 0)
        return;
    const slCamera* camera = gfxCamera_GetMainCamera();
    maVector3D eye(0.0f, 0.0f, 0.0f), forward(0.0f, 0.0f, 0.0f);
    if (camera != nullptr)
    {
        camera->GetPosition(&eye);
        camera->GetForwardAxis(&forward);
    }
    crLog_Info("Camera %u: slot %d eye (%.3f, %.3f, %.3f) forward (%.4f, %.4f, %.4f)", frame,
               gfxCamera_GetDominantManipulator(), eye.x, eye.y, eye.z, forward.x, forward.y, forward.z);
}

// "traceEntities <n>": every n-th simulated frame logs each entity's pose, speed and health.
void TraceEntities(uint32_t frame)
{
    static const int32_t every = int32_t(OptionValue("traceEntities", 0.0f));
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (every <= 0 || entities == nullptr || frame % uint32_t(every) != 0)
        return;
    for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
        if (const aiEntity* entity = entities->GetEntity(id))
        {
            const maVector3D at = entity->GetPosition();
            const maVector3D velocity = entity->GetVelocity();
            // Complex AI: the priority slot, the objective kind and the hostile target it knows.
            int32_t slot = -9, objective = -1, target = -1, priority = -1, state = -1;
            uint32_t controls = 0;
            if (const auto* words = static_cast<const uint32_t*>(entity->GetControlsData()))
                controls = words[0];
            if (entity->currentType == aiEntityType_ComplexAIAircraft)
            {
                if (const auto* logic = static_cast<const aiLogicComplex*>(entity->GetLogicData()))
                {
                    slot = logic->currentSlot;
                    objective = logic->objective.head.m_update;
                    if (objective == 1)
                    {
                        const aiGoalObjective& goal = logic->objective.goal;
                        const auto* physics = static_cast<const aiFlightPhysics*>(entity->GetPhysicsData());
                        crLog_Info("frame %u entity %d goal %d engage mode %d dogfight state %d tokens %d physics "
                                   "0x%x flight 0x%x queue %d\n",
                                   frame, id, goal.goalId, goal.goal.engage.mode, goal.goal.engage.dogfight.state,
                                   int32_t(goal.goal.engage.dogfight.attackTokenRequest),
                                   physics != nullptr ? uint32_t(physics->m_common.m_physicsFlags) : 0u,
                                   physics != nullptr ? uint32_t(physics->m_flightFlags) : 0u,
                                   logic->actionQueue.IsEmpty() ? -1 : int32_t(const_cast<aiActionQueue&>(logic->actionQueue).GetFront()->m_update));
                    }
                }
                if (const auto* knowledge = static_cast<const aiKnowledgeComplex*>(entity->GetKnowledgeData()))
                {
                    target = knowledge->hostileTarget.targetId;
                    priority = knowledge->prioritySlots[0].priorityIndex;
                    state = int32_t(knowledge->prioritySlots[0].slotState);
                    crLog_Info("frame %u entity %d knows flags 0x%x sample (%.1f %.1f %.1f)\n", frame, id,
                               knowledge->knowledgeFlags, double(knowledge->hostileTarget.sample[0]),
                               double(knowledge->hostileTarget.sample[1]), double(knowledge->hostileTarget.sample[2]));
                }
            }
            crLog_Info("frame %u entity %d type %d at (%.1f %.1f %.1f) velocity (%.1f %.1f %.1f) health %.1f%s%s "
                       "slot %d objective %d target %d priority %d/%d controls 0x%x\n",
                       frame, id, int32_t(entity->currentType), double(at.x), double(at.y), double(at.z),
                       double(velocity.x), double(velocity.y), double(velocity.z), double(entity->currentHealth),
                       entity->GetCollisionModel() != nullptr ? " model" : "", entity->IsDeadOrDying() ? " down" : "",
                       slot, objective, target, priority, state, controls);
        }
}
// What the full-screen war-speed boost reads of the local player: its boost (the war-speed
// control), and whether it is dying.
gfxWarSpeedInput WarSpeedOfPlayer()
{
    gfxWarSpeedInput input;
    aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
    if (player == nullptr)
        return input;
    input.hasPlayer = true;
    input.dying = player->currentType == aiEntityType_DyingAircraft;
    const auto* controls = static_cast<const aiPlayerFlightControls*>(aiEntity_GetControlsData(*player));
    input.boosting = controls != nullptr && controls->m_controls.m_warspeed != 0.0f;
    input.rising = input.boosting && !player->IsDeadOrDying();
    return input;
}

// Once the dead effect has fully arrived: the player's falling aircraft (not yet dead) ends its
// death motion at once.
void EndPlayerFlightRecord()
{
    aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
    if (player == nullptr || player->IsDead() || player->currentType != aiEntityType_DyingAircraft)
        return;
    if (auto* physics = static_cast<aiFlightPhysicsDying*>(aiEntity_GetPhysicsData(*player)))
        aiFlightPhysicsDying_End(physics->m_dying);
}
} // namespace

namespace
{
void meInGameFocusObject_OnCutsceneCameraStart()
{
    if (meInGameFocusObject* game = meInGameFocusObject::GetInstance())
        game->SetCutsceneCameraState(2);
}
}  // namespace

namespace
{
// What networked play reads of the running game.
float meInGameFocusObject_MatchTime()
{
    const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
    return game != nullptr ? game->GetMatchTime() : 0.0f;
}

void meInGameFocusObject_PostNetworkSignal(const char* signal)
{
    if (meInGameFocusObject* game = meInGameFocusObject::GetInstance())
        game->OnReceiveSignal(signal, "");
}

gfxNetworkMessageLog* meInGameFocusObject_NetworkLog()
{
    const gfxHUDManager* hud = gfxHUDManager::GetInstance();
    return hud != nullptr ? hud->FindElementOf<gfxNetworkMessageLog>("NetworkMessageLog") : nullptr;
}

bool meInGameFocusObject_PostPlayerQuit(int32_t entityId, const char* name)
{
    gfxNetworkMessageLog* log = meInGameFocusObject_NetworkLog();
    if (log == nullptr)
        return false;
    log->AddMessage(new gfxNetworkMessage_PlayerQuit(entityId, name));
    return true;
}

bool meInGameFocusObject_PostPlayerJoin(int32_t entityId, const char* name)
{
    gfxNetworkMessageLog* log = meInGameFocusObject_NetworkLog();
    if (log == nullptr)
        return false;
    log->AddMessage(new gfxNetworkMessage_PlayerJoin(entityId, name));
    return true;
}

bool meInGameFocusObject_SetAuthoritativeTime(float seconds)
{
    meInGameFocusObject* game = meInGameFocusObject::GetInstance();
    if (game == nullptr)
        return false;
    game->SetAuthoritativeTime(seconds);
    return true;
}

double meInGameFocusObject_PacingClock()
{
    const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
    return game != nullptr ? game->GetPacingSeconds() : 0.0;
}

void meInGameFocusObject_MarkHostEntryTime()
{
    if (meInGameFocusObject* game = meInGameFocusObject::GetInstance())
        game->MarkHostEntryTime();
}
}  // namespace

meInGameFocusObject::meInGameFocusObject(fwFlowNode* owner, const char*) : m_owner(owner)
{
    // The overlays read the game through these while a mission runs.
    gfxFullScreenEffects_SetWarSpeedSource(&WarSpeedOfPlayer);
    gfxDeathEffectHooks hooks;
    hooks.isKillZoneActive = &aiEKZManager::IsAnyActive;
    hooks.endFlightRecord = &EndPlayerFlightRecord;
    gfxFullScreenEffects_SetDeathEffectHooks(hooks);
    if (GetInstance() != nullptr)
        crSingleton_ReportCreatedTwice();
    SetInstance(this);
    gfxCamera_SetCutsceneStartHook(&meInGameFocusObject_OnCutsceneCameraStart);
    aiNetworkGameHooks network;
    network.matchTime = &meInGameFocusObject_MatchTime;
    network.postInGameSignal = &meInGameFocusObject_PostNetworkSignal;
    network.postPlayerQuit = &meInGameFocusObject_PostPlayerQuit;
    network.postPlayerJoin = &meInGameFocusObject_PostPlayerJoin;
    network.setAuthoritativeTime = &meInGameFocusObject_SetAuthoritativeTime;
    network.markHostEntryTime = &meInGameFocusObject_MarkHostEntryTime;
    network.clock = &meInGameFocusObject_PacingClock;
    aiNetwork_SetGameHooks(network);
    meInGameUI_Publish(meInGameUI_GetFocusObjectMethods());
    m_batch = std::make_unique<JobBatch>("SimulationGodBatch", 0, 0, kBatchCommands, kBatchChains);
    m_frameMark = Now();
    m_clockStamp = m_frameMark;
    // "pauseForProfile [frame]": the pause screen opens at that unpaused frame and 100 after it.
    if (enEnvironment_HasOption("pauseForProfile"))
        m_pauseForProfileFrame = int32_t(OptionValue("pauseForProfile", 100.0f));
    m_restartAtFrame = int32_t(OptionValue("restartAtFrame", 0.0f));
    s_scoreboardRequested = false;
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue("mpQuittingGame", "false");
    // "frameProfile": the god batch's time beside the main thread, logged when the mission ends.
    if (enEnvironment_HasOption("frameProfile"))
        m_batchProfile = std::make_unique<BatchProfile>();
    pmRenderControl_AddDeviceLostCallback(&meInGameFocusObject::OnDeviceLost, this);
    pmRenderControl_AddDeviceResetCallback(&meInGameFocusObject::OnDeviceReset, this);
}

meInGameFocusObject::~meInGameFocusObject()
{
    pmRenderControl_RemoveDeviceLostCallback(&meInGameFocusObject::OnDeviceLost);
    pmRenderControl_RemoveDeviceResetCallback(&meInGameFocusObject::OnDeviceReset);
    StopDeviceLostThread();
    meInGameUI_Withdraw(meInGameUI_GetFocusObjectMethods());
    gfxCamera_SetCutsceneStartHook(nullptr);
    aiNetwork_SetGameHooks(aiNetworkGameHooks());
    gfxFullScreenEffects_SetWarSpeedSource(nullptr);
    gfxFullScreenEffects_SetDeathEffectHooks(gfxDeathEffectHooks());
    WaitForSimulation();
    LogBatchProfile();
    m_pauseScreen.reset();
    m_planeSelect.reset();
    m_resultsScreen.reset();
    // A load that stopped between the screens' request and their making leaves their movies
    // requested: they go with the object.
    if (m_screensCached && !m_screensCreated)
        ReleaseScreenFiles();
    DisconnectActions();
    if (m_jumpingClock)
        crTime_SetCounterSource(nullptr);
    m_batch.reset();
    if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
        if (wsProjectilePool* pool = weapons->GetProjectilePool();
            pool != nullptr && m_projectileTargets && pool->GetTargets() == m_projectileTargets->GetTargets())
            pool->SetTargets(nullptr);
    m_projectileTargets.reset();
    if (coTimeManager* time = coTimeManager::GetInstance())
    {
        time->SetInGame(false);
        time->SetPaused(false);
    }
    if (GetInstance() == this)
        SetInstance(nullptr);
}

void meInGameFocusObject::SetPacingHooks(ClockFunction clock, SleepFunction sleep, void* user)
{
    s_clock = clock;
    s_sleep = sleep;
    s_pacingUser = user;
    s_frameTarget = 0.0f;
}

double meInGameFocusObject::Now() const
{
    if (s_clock != nullptr)
        return s_clock(s_pacingUser);
    return double(crTime_GetTicks()) * (double(crTime_TicksToSeconds(1000000)) / 1000000.0);
}

float meInGameFocusObject::SimulationTimeStep() const
{
    if (m_stepOverride > 0.0f)
        return m_stepOverride;
    const coTimeManager* time = coTimeManager::GetInstance();
    if (time == nullptr)
        return kFrameStep;
    return time->GetTimeStep() * time->GetCurrentScale(coTimeScale_Simulation);
}

bool meInGameFocusObject::s_scoreboardRequested = false;

// ---- The god batch ----

void meInGameFocusObject::FinaliseGodBatch()
{
    WaitForSimulation();
    m_batch->Reset();
    aiEntityManager* entities = aiEntityManager::GetInstance();
    twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
    phyScene* scene = scenes != nullptr ? scenes->GetScene() : nullptr;
    // Stage 1: the entity updates.
    if (entities != nullptr)
        entities->AddEntitiesUpdateJobs(*m_batch);
    // Stage 2: collision models meet actors only where a physics scene holds one actor per model
    // (until every model makes its actor at the start of the mission, the stage waits).
    if (entities != nullptr && scene != nullptr)
    {
        if (scene->GetActorCount() == entities->GetCollisionModelPoolCount())
            entities->AddCollisionToActorJobs(*m_batch);
        else
            crLog_Warning("meInGameFocusObject::FinaliseGodBatch() - %u physics actors for %u collision models: "
                          "no collision-to-actor jobs\n",
                          uint32_t(scene->GetActorCount()), entities->GetCollisionModelPoolCount());
    }
    // Stage 3: the physics scene.
    if (scene != nullptr)
        scene->AddJobs(*m_batch);
    // Stage 4: the projectiles' flight, entity tests and blasts. Stage 5: the weapon kernels.
    m_projectileJobs = false;
    if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
    {
        if (wsProjectilePool* pool = weapons->GetProjectilePool())
        {
            pool->AddJobs(m_batch.get());
            m_projectileJobs = true;
        }
        weapons->AddJobs(*m_batch);
    }
    // Stage 6: the queued queries.
    if (aiQueryManager* queries = aiQueryManager::GetInstance())
        queries->InitialiseJobBatch(*m_batch);
    // Stage 7: avoidance.
    if (entities != nullptr)
        entities->AddAvoidanceJobs(*m_batch);
    crLog_Info("meInGameFocusObject::FinaliseGodBatch()");
    m_finalised = true;
}

void meInGameFocusObject::WaitForSimulation()
{
    HoldOffDeviceLostThread();
    if (m_batch != nullptr && m_kicked)
    {
        const uint64_t waitStart = m_batchProfile ? crTime_GetTicks() : 0;
        m_batch->WaitForAllJobsToFinish(false);
        if (m_batchProfile)
        {
            // The batch ran beside the main thread from its kick to here; then the main thread waited.
            m_batchProfile->kickToWait += crTime_TicksToMilliseconds(crTime_TicksBetween(m_batchProfile->kickTicks, waitStart));
            m_batchProfile->wait += crTime_TicksToMilliseconds(crTime_TicksBetween(waitStart, crTime_GetTicks()));
            ++m_batchProfile->waits;
        }
    }
    m_kicked = false;
}

void meInGameFocusObject::LogBatchProfile() const
{
    if (!m_batchProfile || m_batchProfile->waits == 0 || m_batchProfile->frames == 0)
        return;
    const BatchProfile& profile = *m_batchProfile;
    const double frame = profile.frame / double(profile.frames);
    const double kickToWait = profile.kickToWait / double(profile.waits);
    const double wait = profile.wait / double(profile.waits);
    // Shares of the frame: kicks and frames pair one to one with every frame drawn.
    crLog_Info("meInGameFocusObject - god batch profile: mean kick to wait %.3f ms, mean wait %.3f ms, mean frame "
               "%.3f ms over %u kick(s) and %u frame(s); overlap share %.3f, wait share %.3f\n",
               kickToWait, wait, frame, profile.waits, profile.frames, frame > 0.0 ? kickToWait / frame : 0.0,
               frame > 0.0 ? wait / frame : 0.0);
}

void meInGameFocusObject::KickSimulation(float timeStep)
{
    HoldOffDeviceLostThread();
    if (!m_simulationEnabled || !m_finalised)
        return;
    aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr)
        return;
    WaitForSimulation();
    twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
    if (phyScene* scene = scenes != nullptr ? scenes->GetScene() : nullptr)
        scene->SetTimeStep(timeStep);
    // The hi-res ground under the player and where the player will be in four seconds: the
    // simulation's own state, so every run streams the same chunks at the same step.
    if (const aiEntity* player = scenes != nullptr ? entities->GetPlayerEntity() : nullptr)
        if (const auto* physics = static_cast<const aiPhysics*>(entities->GetPhysics(*player)))
            scenes->UpdateHiResTerrain(physics->m_trajectory.m_position, physics->m_trajectory.PredictPosition(4.0f));
    if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
    {
        wsProjectilePool* pool = weapons->GetProjectilePool();
        if (m_projectileJobs && pool != nullptr)
        {
            if (!m_projectileTargets)
                m_projectileTargets = std::make_unique<wsProjectileTargetSet>();
            m_projectileTargets->Build(entities->GetOccupancyTree(), entities->IsOccupancyLinkedInNodeOrder());
            if (const int32_t every = int32_t(OptionValue("traceEntities", 0.0f)); every > 0 && m_kickCount % uint32_t(every) == 0)
                crLog_Info("kick %u: %u projectile target(s)\n", m_kickCount, m_projectileTargets->GetItemCount());
            pool->SetTargets(m_projectileTargets->GetTargets());
            pool->PrepareJobs(timeStep);
        }
        weapons->PrepareJobs(timeStep);
    }
    if (aiQueryManager* queries = aiQueryManager::GetInstance())
        queries->SetBatchInFlight();
    // The searchlight jobs of the batch write the beams: the frame draws the states before them.
    if (gfxSpotLightManager* lights = gfxSpotLightManager::GetInstance())
        lights->CopyFrameStates();
    m_batch->Kick();
    if (m_batchProfile)
        m_batchProfile->kickTicks = crTime_GetTicks();
    m_kicked = true;
    ++m_kickCount;
    entities->OnSimulationBatchKicked();
}

void meInGameFocusObject::WorldStep(bool simulate, bool foreground)
{
    // The main-thread half of the frame, as named steps in their fixed order; the empty ones are
    // filled in place as their pieces come.
    Step("simulation");
    Step("Debug page update");
    if (twDebugPageManager* pages = twDebugPageManager::GetInstance())
        pages->UpdateSimulation(simulate);
    Step("Cloudscape update");
    evEventManager* events = evEventManager::GetInstance();
    if (events != nullptr)
        events->Reset();
    Step("Time manager update");
    if (coTimeManager* time = coTimeManager::GetInstance())
        time->Update();
    Step("Swarm renderers begin frame");
    const float step = SimulationTimeStep();
    const coTimeManager* timeManager = coTimeManager::GetInstance();
    const float effectsStep = timeManager != nullptr ? timeManager->GetTimeStep() * timeManager->GetCurrentScale(coTimeScale_World) : step;
    aiEntityManager* entities = aiEntityManager::GetInstance();
    if (simulate)
    {
        ++m_simulatedFrames;
        Step("Swarm weapon states");
        Step("World and buildingfire effects");
        gfxFires_UpdateFlicker();
        Step("Weapon system");
        if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
            wsWeaponSystem_Update(*weapons, step);
        gfxTracers_Update(step);
        gfxSpeedLines_Update(step);
        Step("Global effect lists");
        Step("Particles schedules");
        Step("Entity update");
        if (entities != nullptr)
        {
            Step("aiEntityManager::Update1");
            entities->Update1(step);
            Step("aiEntityManager::Update2");
            entities->Update2(step);
        }
        // The swarm animations: the ships' animations and attached effects on the world's time,
        // from the transforms the ships batch wrote.
        if (aiSwarmActorBridge* swarms = entities != nullptr ? entities->GetSwarmActorBridge() : nullptr)
            swarms->WaitShipsBatch();
        gfxSwarmManager_UpdateShipInstances(effectsStep);
        // The soldiers' parachutes, LODs and animation phases, after the groups wrote them.
        gfxSwarmInfantry_UpdateAll(effectsStep);
        Step("DispatchEvents");
        if (events != nullptr)
            events->DispatchEvents();
        TraceEntities(m_simulatedFrames);
        Step("Landmarks update");
        Step("Trails update");
        if (gfxTrailManager* trails = gfxTrailManager::GetInstance())
            trails->Update();
        Step("Full-screen effects update");
        gfxFullScreenEffects_Update(effectsStep);
        Step("Player camera request");
        // The player's view change (free look in and out).
        if (aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer())
            if (player->m_input != nullptr)
                player->m_input->ConsumeViewChangeRequest();
        Step("Cutscenes and pilot banter");
        if (aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance())
            cutscenes->Update(step);
        if (entities != nullptr)
            entities->UpdateBufferedBuildingDamage();
        Step("Network update");
        if (ngSystem* network = ngSystem::GetInstance())
        {
            network->Update();
            if (dsNetworkProfiler* profiler = dsNetworkProfiler::GetInstance())
                profiler->Step();
            if (events != nullptr)
                events->DispatchEvents();
            aiNetwork_TakeDeferredPlayerEntries();
        }
        // The network part of the frame: rounds, the host's answers to control requests.
        if (aiNetworkController* controller = aiNetworkController::GetInstance())
            controller->Update();
        Step("DispatchEvents");
        if (events != nullptr)
            events->DispatchEvents();
        // The particle effects after the world that starts and moves them. No views: what an
        // effect simulates must not hang on where the camera looks.
        Step("Particles and world effects");
        const meGameState* state = meGameState::GetInstance();
        gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance();
        if (effects != nullptr && (state == nullptr || state->IsParticlesEnabled()))
        {
            effects->UpdateFrame(step, nullptr, 0, nullptr);
            effects->UpdateWorldEffects(step);
        }
        Step("Projectile effects listener");
        if (foreground)
        {
            Step("Environment update");
            if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
                environment->Update(step);
        }
        // The cloudscape completes its reads and carries out reload requests.
        if (gfxCloudscape* clouds = gfxCloudscape::GetInstance())
            clouds->Update();
    }
    // The main camera's clip planes from the stage, taken by the camera step below.
    if (const gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        environment->ApplyClipPlanes();
    // The camera after the world moved: paused, its blends and chain stand still.
    Step("Camera");
    {
        const float frameTime = timeManager != nullptr ? timeManager->GetTimeStep() * timeManager->GetCurrentScale(coTimeScale_World) : step;
        // The developer slew camera feeds the engine's slew manipulator before the camera steps.
        sgSlewCamera_Update(frameTime);
        gfxCamera_Update(frameTime, !simulate || IsPaused());
        TraceCamera(m_simulatedFrames);
    }
    const bool worldVisible = WorldVisible();
    if (worldVisible)
        Step("Cityscape pre-cull");
    if (worldVisible && gfxRender_HasCityScape())
        if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
            environment->StartCityScapePrecull(MainViewport());
    Step("Scene view");
    const meGameState* gameState = meGameState::GetInstance();
    gfxParticleEffectManager* particles = gameState == nullptr || gameState->IsParticlesEnabled()
                                              ? gfxParticleEffectManager::GetInstance()
                                              : nullptr;
    if (!simulate)
    {
        // Standing still, the effects are still culled, scheduled and drawn where they are.
        Step("Particles with a zero step");
        if (particles != nullptr)
        {
            coMemoryPools::PushPool(coMemoryPoolType_Particles);
            Step("Particles 1 frustum tests");
            particles->UpdateRenderList(0.0f, nullptr, 0, nullptr);
            Step("Particles 2/3 schedules/emitters");
            particles->UpdateSchedules(0.0f);
            particles->KickEmitters(0.0f);
            Step("Particles 4 particles");
            particles->KickParticles(0.0f);
            coMemoryPools::PopPool(coMemoryPoolType_Particles);
        }
    }
    Step("HUD");
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
    {
        if (simulate && !IsPaused())
            hud->Update(step);
        else
            hud->UpdatePaused(step);
    }
    Step("Camera shader constants");
    Step("Debug pages");
    aiSwarmActorBridge* swarms = entities != nullptr ? entities->GetSwarmActorBridge() : nullptr;
    if (simulate)
    {
        Step("Wait swarm actor batches");
        if (swarms != nullptr)
            swarms->WaitSwarmActorBatches();
    }
    if (worldVisible)
        PrepareShadowJobs(nullptr);
    if (simulate)
    {
        Step("Entity Weapons Controls");
        if (entities != nullptr)
            entities->UpdateAircraftControlFlags();
    }
    Step("Update swarm actors");
    if (swarms != nullptr)
        swarms->UpdateSwarmActors(!simulate, step);
    // The plane actors' animation: highlights and propellers.
    if (simulate && !IsPaused())
        gfxSwarmPlanes_UpdateInstances(step);
    // The landmark buildings follow the swarm actors (streaming, LOD choice, collapse).
    if (gfxLandMarkBuildings* landmarks = gfxLandMarkBuildings::GetInstance())
        landmarks->Update(simulate && !IsPaused() ? step : 0.0f);
    if (simulate)
    {
        Step("Effect listeners and muzzle flares");
        if (gfxPlaneEffectsListener* planes = gfxPlaneEffectsListener::GetInstance())
            planes->UpdateAll();
        gfxEffectMonitors_UpdateAll();
        if (gfxMuzzleFlareManager* flares = gfxMuzzleFlareManager::GetInstance())
            flares->Update(step);
    }
    Step("DispatchEvents");
    if (events != nullptr)
        events->DispatchEvents();
    Step("Particles bounding boxes");
    // A simulated frame's particle pass took its bounds with the rest.
    if (!simulate && particles != nullptr)
    {
        coMemoryPools::PushPool(coMemoryPoolType_Particles);
        particles->UpdateBoundingBoxes(step);
        coMemoryPools::PopPool(coMemoryPoolType_Particles);
    }
    if (slParticleModuleJobController::GetOverflow())
    {
        Step("Particle overflow shown");
        if (dsDebugMessage* messages = dsDebugMessage::GetInstance())
            messages->AddMessage(crString("Particle effects job has overflowed - too many effect running"));
        slParticleModuleJobController::ClearOverflow();
    }
    Step("Debug messages and pages update");
    if (dsDebugMessage* messages = dsDebugMessage::GetInstance())
        messages->Update(step);
    if (twDebugPageManager* pages = twDebugPageManager::GetInstance())
        pages->Update(step);
    // A page's control acting on the world (a kill from the entity page) raises its events after
    // the frame's last delivery: they are heard now, not cleared unheard by the next frame.
    if (events != nullptr && events->GetEventCount() != 0)
        events->DispatchEvents();
}

void meInGameFocusObject::SimulationStep(float timeStep)
{
    HoldOffDeviceLostThread();
    if (aiEntityManager::GetInstance() == nullptr)
        return;
    ++m_frameNumber;
    m_stepOverride = timeStep;
    const bool enabled = m_simulationEnabled;
    m_simulationEnabled = true;
    if (!m_finalised)
        FinaliseGodBatch();
    WorldStep(true, true);
    KickSimulation(timeStep);
    m_simulationEnabled = enabled;
    m_stepOverride = 0.0f;
}

// ---- The frame ----

namespace
{
// "tracePasses <n>": the n-th update logs its world step and render passes in the order they ran.
class PassTrace
{
public:
    explicit PassTrace(uint32_t update)
    {
        static const int32_t traced = int32_t(OptionValue("tracePasses", 0.0f));
        if (traced <= 0 || update != uint32_t(traced))
            return;
        m_update = update;
        meInGameCommon::SetStepRecorder(&m_passes);
    }
    ~PassTrace()
    {
        if (m_update == 0)
            return;
        meInGameCommon::SetStepRecorder(nullptr);
        // Lines the log takes whole; a reader joins the lines of the update.
        std::string line;
        for (const std::string& pass : m_passes)
        {
            if (!line.empty() && line.size() + pass.size() > 600)
            {
                crLog_Info("Frame passes %u: %s\n", m_update, line.c_str());
                line.clear();
            }
            line += (line.empty() ? "" : " | ") + pass;
        }
        crLog_Info("Frame passes %u: %s\n", m_update, line.c_str());
    }
    PassTrace(const PassTrace&) = delete;
    PassTrace& operator=(const PassTrace&) = delete;

private:
    uint32_t m_update = 0;
    std::vector<std::string> m_passes;
};
} // namespace

void meInGameFocusObject::Update()
{
    if (QuitFlag())
        return;
    // The device-lost thread simulates until the device's reset stops it (a failed reset comes
    // back here with the thread still running).
    if (m_deviceLostThread != nullptr)
        return;
    const PassTrace trace(++m_updateCount);
    if (m_firstUpdate)
    {
        m_firstUpdate = false;
        if (!m_startRandomKept[StartRandom_FirstUpdate])
            KeepStartRandom(StartRandom_FirstUpdate);
        if (enEnvironment_HasOption("jumpingClock"))
        {
            crTime_SetCounterSource(&JumpingClock);
            m_jumpingClock = true;
        }
        const double now = Now();
        // A host entry recorded before the first update is re-based on the new stamp.
        if (IsNetworkGame() && m_hostEntryTime != 0.0f)
            m_hostEntryTime = float(now - m_clockStamp) - m_hostEntryTime;
        m_clockStamp = now;
        m_frameMark = now;
        m_previousElapsed = 0.0;
        m_lastWaitEnd = 0.0;
        m_frameNumber = 0;
        if (coTimeManager* time = coTimeManager::GetInstance())
            time->SetInGame(true);
    }
    // A restarted mission takes its first step in the next update, as a freshly loaded one does.
    if (ActOnRestartRequest())
        return;
    if (m_batchProfile)
    {
        const uint64_t now = crTime_GetTicks();
        if (m_batchProfile->updateTicks != 0)
        {
            m_batchProfile->frame += crTime_TicksToMilliseconds(crTime_TicksBetween(m_batchProfile->updateTicks, now));
            ++m_batchProfile->frames;
        }
        m_batchProfile->updateTicks = now;
    }

    const bool allFrames = RenderingAllFrames();
    const float step = SimulationTimeStep();
    const double elapsed = Now() - m_frameMark;
    double diff = elapsed - m_previousElapsed;
    m_previousElapsed = elapsed;
    if (allFrames)
        diff = step;
    // The frame's timing point (the swap waits for no vertical sync).
    Step("main_no_vsync");
    crExecutionProfiling_Begin("main_no_vsync");
    crExecutionProfiling_End();

    bool draw = UpdateInput();
    const float rate = OptionValue("reduce_frame_rate", 1.0f);
    const bool network = IsNetworkGame();
    const float frames = step > 0.0f ? float(diff / step) : 1.0f;
    m_lag = network ? m_lag + frames : frames;
    m_lag -= 1.0f;

    // With every frame drawn, the frames asked for to catch up are not run.
    if (allFrames)
        m_forcedSteps = 0;
    while (m_forcedSteps > 0)
    {
        KickSimulation(step);
        UpdateInput();
        --m_forcedSteps;
        m_lag = 0.0f;
    }

    // A fixed-step network run keeps the step's pace until its match has started: the start
    // waits for the other machines, whose own pace its mission's clock would otherwise outrun.
    bool sleepAllowed = !allFrames || (network && !aiNetwork_HasGameStarted());
    if (m_lag > 0.9f && !allFrames)
    {
        const uint32_t behind = uint32_t(std::floor(m_lag + 0.5f));
        const uint32_t limit = behind <= 30 ? 1u : 0u;
        if (network && m_catchUpSkips < limit)
            ++m_catchUpSkips;
        else
        {
            m_catchUpSkips = 0;
            KickSimulation(step);
            draw = UpdateInput();
            ++m_catchUpFrames;
            sleepAllowed = false;
            if (network)
                m_lag -= 1.0f;
            else
                m_lag = 0.0f;
        }
    }
    else
        ++m_catchUpSkips;

    if (draw && WorldVisible())
        FlushParticleCompositor();

    WaitForFrameEnd(step, rate, sleepAllowed);

    // A hidden world or window draws nothing: the next simulation frame is kicked here, and the
    // shadow jobs are consumed.
    if (!WorldVisible() || pmRenderControl_IsHidden())
    {
        KickSimulation(step);
        FinishShadowJobs();
    }
    else if (draw)
        RenderFrame(step);

    ActOnEndOfMission();
    if (s_scoreboardRequested)
    {
        ToggleScoreboard();
        s_scoreboardRequested = false;
    }
    m_continued = false;
}

void meInGameFocusObject::WaitForFrameEnd(float step, float rate, bool sleepAllowed)
{
    if (s_frameTarget == 0.0f)
        s_frameTarget = step;
    const double target = double(s_frameTarget) * double(rate);
    const double now = Now() - m_frameMark;
    double spent = now - m_lastWaitEnd;
    if (IsNetworkGame() && m_lag < -0.1f)
    {
        m_lag += 0.1f;
        spent -= 0.1 * double(step);
    }
    if (spent >= 0.0 && sleepAllowed && target > spent)
    {
        uint32_t milliseconds = uint32_t((target - spent) * 1000.0);
        if (milliseconds > 1000)
            milliseconds = 1000;
        if (s_sleep != nullptr)
            s_sleep(milliseconds, s_pacingUser);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    m_lastWaitEnd = Now() - m_frameMark;
}

bool meInGameFocusObject::UpdateInput()
{
    if (QuitFlag())
        return false;
    if (!m_paused)
    {
        ++m_frameNumber;
        if (m_pauseForProfileFrame > 0 && (m_frameNumber == uint32_t(m_pauseForProfileFrame) ||
                                           m_frameNumber == uint32_t(m_pauseForProfileFrame) + 100u))
        {
            OnReceiveSignal("pause", "");
            crLog_Info("Enter the pause menu for profiling purposes\n");
        }
        // Once: the restart counts its frames from 0 again.
        if (m_restartAtFrame > 0 && m_frameNumber == uint32_t(m_restartAtFrame))
        {
            crLog_Info("Restart the mission at frame %d (restartAtFrame)\n", m_restartAtFrame);
            m_restartAtFrame = 0;
            if (meGameState* state = meGameState::GetInstance())
                state->SetRestartRequest(2);
        }
    }
    OpenDeferredFailure();
    m_simulationEnabled = !m_halted;
    // Matrix mode runs a frame only when a step was asked for; its free camera keeps moving.
    if (m_matrixMode && m_stepRequest)
    {
        m_stepRequest = false;
        m_simulationEnabled = true;
    }
    if (coTimeManager* time = coTimeManager::GetInstance())
        time->SetPaused(m_matrixMode ? false : m_halted);
    WorldStep(m_simulationEnabled, true);
    // "traceStateHash": the state's hash after each frame's main-thread step, to find where two
    // runs part.
    static const bool traceHash = enEnvironment_HasOption("traceStateHash");
    if (traceHash)
        if (const aiEntityManager* entities = aiEntityManager::GetInstance())
        {
            const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
            crLog_Info("Frame %u state hash %016llx entities %016llx\n", m_frameNumber,
                       static_cast<unsigned long long>(aiStateHash_ComputeFinal(
                           *entities, weapons != nullptr ? weapons->GetProjectilePool() : nullptr, aiMission::GetInstance())),
                       static_cast<unsigned long long>(aiStateHash_Compute(*entities)));
        }
    // A checkpoint asked for in this step is taken (or restored) after it.
    if (meCheckpointManager* checkpoints = meCheckpointManager::GetInstance())
        checkpoints->Update();
    if (evEventManager* events = evEventManager::GetInstance())
    {
        events->Reset();
        events->DispatchEvents();
    }
    UpdateScreens();
    return true;
}

void meInGameFocusObject::RenderFrame(float timeStep)
{
    // The main loop presents the scene begun here (a second begin does nothing). The frame ends the
    // main viewport before its first draw and begins it again with a clear: a clear here would be a
    // scene of its own for a software rasteriser.
    if (gfxRenderDevice* device = gfxRenderDevice_Get(); device != nullptr && device->IsInitialised())
        device->BeginScene(false);
    meInGameCommon::RenderFrame(m_paused, timeStep);
    if (m_pauseScreen != nullptr)
        m_pauseScreen->Render();
    if (m_planeSelect != nullptr)
        m_planeSelect->Render();
    // The results over the mission's frame; a skipping screen draws its blank frame in the update.
    if (m_resultsScreen != nullptr && !m_resultsScreen->IsSkipping())
        m_resultsScreen->Render();
    // A network error over everything the game drew.
    mmNetworkErrorDialog_Render();
    if (coScreenshot_TakeTiledRequest())
        TakeTiledScreenshot();
}

void meInGameFocusObject::DrawScreenshotTile(pmViewport* viewport, void* user)
{
    auto* self = static_cast<meInGameFocusObject*>(user);
    // The frame's own passes end the main viewport the capture began; it is begun again (without
    // a clear) for the capture to end.
    self->meInGameCommon::RenderFrame(self->m_paused, 0.0f);
    if (pmViewportStack_GetTop() != viewport)
        pmViewport_BeginRender(viewport, 0, 1.0f, 0);
}

void meInGameFocusObject::TakeTiledScreenshot()
{
    pmViewport* main = MainViewport();
    if (main == nullptr)
    {
        crLog_Warning("meInGameFocusObject - no main viewport: no tiled screenshot\n");
        return;
    }
    // The capture begins the viewport itself: the frame's is ended first.
    const bool begun = pmViewportStack_GetTop() == main;
    if (begun)
        pmViewport_EndRender(main);
    // The free name is found by opening the folder's shots, which the mission's file block
    // (no reads while it plays) would refuse: the block is lifted for the capture.
    const char* block = fiGetCurrentBlock();
    if (block != nullptr)
        fiEndBlock();
    {
        // The picture (sixteen times the window's) lives only while it is written: from the
        // root pool, not from the mission's.
        memRootPoolScope root;
        if (slScreenshot_Take(coScreenshot_GetDirectorySlot(), main, &DrawScreenshotTile, this) == 0)
            crLog_Error("meInGameFocusObject - the tiled screenshot was not written\n");
    }
    if (block != nullptr)
        fiBeginBlock(block);
    if (begun)
        pmViewport_BeginRender(main, 0, 1.0f, 0);
}

void meInGameFocusObject::ActOnEndOfMission()
{
    meGameState* state = meGameState::GetInstance();
    if (state == nullptr)
        return;
    switch (state->GetMissionEndState())
    {
    case 1:
    case 2:
        // A network game with errors raised stays where it is: the errors' screens lead out.
        if (const ngErrorManager* errors = ngErrorManager::GetSystemManager();
            IsNetworkGame() && errors != nullptr && errors->HasErrors())
        {
            state->SetMissionEndState(0);
            ngPrintf("Deadstated the meInGameFocusObject, as the network has errors active at end of game...\n");
            break;
        }
        // The mission is over: its statistics end (the local player's go to the profile).
        state->EndMissionStatistics();
        if (IsNetworkGame())
            OnReceiveSignal("ExitGame", "");
        else
            OnReceiveSignal("ExitGame", "ResultScreen");
        state->SetMissionEndState(0);
        break;
    case 3:
        OnReceiveSignal("ExitGame", "GreenScreen");
        state->SetMissionEndState(0);
        break;
    case 4:
        OnReceiveSignal("ExitGame", "FrontEnd");
        state->SetMissionEndState(0);
        break;
    case 5:
        OnReceiveSignal("continue", "");
        state->SetMissionEndState(0);
        break;
    case 7:
        WaitForNetworkEnd();
        break;
    default:
        break;
    }
}

bool meInGameFocusObject::ActOnRestartRequest()
{
    meGameState* state = meGameState::GetInstance();
    if (state == nullptr)
        return false;
    meCheckpointManager* checkpoints = meCheckpointManager::GetInstance();
    switch (state->GetRestartRequest())
    {
    case 1:
        OnReceiveSignal("continue", "");
        // Without a checkpoint manager there is nothing to restore from: the mission restarts.
        if (checkpoints != nullptr)
        {
            checkpoints->RestartFromCheckpoint(false);
            // Without a checkpoint the mission restarted at once; a restore runs after this
            // update's step.
            return checkpoints->GetState() != meCheckpointState_Restoring;
        }
        else
        {
            state->SetRestartRequest(2);
            state->RestartMission(1);
            return true;
        }
        break;
    case 2:
        OnReceiveSignal("continue", "");
        state->RestartMission(1);
        if (checkpoints != nullptr)
            checkpoints->ForgetCheckpoint();
        return true;
    default:
        break;
    }
    return false;
}

void meInGameFocusObject::WaitForNetworkEnd()
{
    meGameState* state = meGameState::GetInstance();
    if (ngTimeManager::GetInstance() == nullptr)
    {
        state->SetMissionEndState(0);
        return;
    }
    const float now = ngTimeManager::GetNetworkTime();
    if (m_networkEndStart < 0.0f)
        m_networkEndStart = now;
    // A fixed-step run waits by its steps, as all it draws does: by the wall clock the same wait
    // is thousands of steps on a fast machine and a few on a slow one.
    const coTimeManager* time = coTimeManager::GetInstance();
    const double step = time != nullptr ? double(time->GetTimeStep()) : double(kFrameStep);
    const double elapsed = RenderingAllFrames() ? double(m_networkEndSteps) * step : double(now - m_networkEndStart);
    ++m_networkEndSteps;
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    const bool synced = statistics == nullptr || statistics->AreAllPlayersStatisticsSynced();
    if (meInGameFlow_UpdateNetworkEnd(elapsed, synced))
        aiNetwork_GetSettings().gameHasEnded = true;
}

void meInGameFocusObject::OpenDeferredFailure()
{
    if (!m_deferredFailure || gfxFullScreenEffects_GetDeathEffectAmount() < 2.0f)
        return;
    m_failed = true;
    crLog_Info("meInGameFocusObject - the player's death failed the mission: failure pause\n");
    SetState(InGameFocusObjectState_Paused);
    m_halted = true;
    m_deferredFailure = false;
}

// ---- Signals and states ----

void meInGameFocusObject::OnReceiveSignal(const char* signal, const char* argument)
{
    HandleSignal(signal, argument != nullptr ? argument : "");
    // Whatever the signal did, the game's time follows the pause.
    if (coTimeManager* time = coTimeManager::GetInstance())
        time->SetPaused(m_paused);
}

void meInGameFocusObject::HandleSignal(const char* signal, const char* argument)
{
    const bool network = IsNetworkGame();
    if (std::strcmp(signal, "pause") == 0)
    {
        // The free debug camera keeps the game running.
        if (!sgSlewCamera_IsActive())
        {
            if (m_state != InGameFocusObjectState_Scoreboard)
                m_savedState = m_state;
            SetState(InGameFocusObjectState_Paused);
        }
    }
    else if (std::strcmp(signal, "networkstart") == 0)
    {
        if (network)
        {
            // The player entities are re-spawned from the plane select.
            if (m_paused)
            {
                m_respawnPending = true;
                if (m_planeSelect != nullptr)
                    m_planeSelect->PrepareRespawn();
            }
            else
                SetState(InGameFocusObjectState_PlaneSelect);
            aiNetwork_GetSettings().networkStartStamp = GetMatchTime();
            RemoveSlotAircraft();
        }
    }
    else if (std::strcmp(signal, "onrespawn") == 0)
    {
        // The plane select's request and the controller's spawn both say so: the second finds the
        // game playing already.
        if (m_state == InGameFocusObjectState_Playing)
            return;
        if (m_state == InGameFocusObjectState_Paused)
        {
            m_savedState = InGameFocusObjectState_Playing;
            m_failed = false;
            m_respawnPending = false;
        }
        else
            SetState(InGameFocusObjectState_Playing);
    }
    else if (std::strcmp(signal, "continue") == 0)
    {
        if (m_respawnPending)
            SetState(InGameFocusObjectState_PlaneSelect);
        else
        {
            m_continued = true;
            SetState(m_savedState);
        }
    }
    else if (std::strcmp(signal, "HUDModalPause") == 0 || std::strcmp(signal, "HUDModalResume") == 0)
    {
        m_halted = signal[8] == 'P';
        if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
            hud->SetMessagesPaused(m_halted);
    }
    else if (std::strcmp(signal, "death") == 0 || std::strcmp(signal, "failed") == 0)
    {
        if (network)
        {
            const int32_t mode = aiNetwork_GetGameMode();
            const bool survivor = mode == aiNetworkGameMode_Survivor || mode == aiNetworkGameMode_TeamSurvivor;
            if (m_state == InGameFocusObjectState_Paused)
            {
                if (survivor)
                {
                    m_savedState = InGameFocusObjectState_Scoreboard;
                    m_scoreboardFromPause = false;
                }
                else
                {
                    m_respawnPending = true;
                    if (m_planeSelect != nullptr)
                        m_planeSelect->PrepareRespawn();
                }
            }
            else
                // Sudden death of a deathmatch would ask whether the player can still win; without
                // that test the player gets the plane select.
                SetState(survivor ? InGameFocusObjectState_Scoreboard : InGameFocusObjectState_PlaneSelect);
        }
        else if (m_state != InGameFocusObjectState_Paused && !RestartRequested())
        {
            if (signal[0] == 'f')
            {
                m_failed = true;
                SetState(InGameFocusObjectState_Paused);
            }
            else
                m_deferredFailure = true;
            // The mission fails with the player (a failure it raised itself is already under way).
            meInGameFlow_OnMissionEndSignal(signal);
            aiSound_StopAllSpeech();
        }
    }
    else if (std::strcmp(signal, "ExitGame") == 0)
    {
        DisconnectActions();
        gfxFullScreenEffects_ResetDeathEffect();
        m_paused = false;
        m_failed = false;
        m_respawnPending = false;
        aiSound_StopAllSpeech();
        if (m_owner != nullptr)
            fwFlowNode::PostSignal(m_owner, crString(signal), crString(argument));
    }
    else if (m_owner != nullptr)
        fwFlowNode::PostSignal(m_owner, crString(signal), crString(argument));
}

void meInGameFocusObject::SetState(InGameFocusObjectState state)
{
    const InGameFocusObjectState from = m_state;
    bool allowed = true;
    switch (state)
    {
    case InGameFocusObjectState_Playing:
        if (from == InGameFocusObjectState_Paused)
        {
            m_paused = false;
            m_failed = false;
            m_halted = m_matrixMode;
            // The press that closed the pause menu does not skip a cutscene.
            if (aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance())
                cutscenes->ignoreNextSkip = true;
        }
        else if (from == InGameFocusObjectState_Scoreboard)
        {
            m_scoreboardFromPause = false;
            if (m_planeSelect != nullptr)
                m_planeSelect->SetActive(false);
        }
        else if (from == InGameFocusObjectState_PlaneSelect)
            m_savedState = InGameFocusObjectState_Playing;
        else
            allowed = false;
        break;
    case InGameFocusObjectState_Paused:
        if (from == InGameFocusObjectState_Playing)
        {
            m_paused = true;
            m_halted = m_matrixMode || PauseHalts();
        }
        else if (from == InGameFocusObjectState_Scoreboard || from == InGameFocusObjectState_PlaneSelect)
        {
            m_paused = true;
            if (from == InGameFocusObjectState_Scoreboard)
                m_scoreboardFromPause = false;
            if (m_planeSelect != nullptr && from == InGameFocusObjectState_Scoreboard)
                m_planeSelect->SetActive(false);
            else if (m_planeSelect != nullptr)
                m_planeSelect->Enter(false, false);
        }
        else
            allowed = false;
        break;
    case InGameFocusObjectState_Scoreboard:
        if (from == InGameFocusObjectState_Paused)
        {
            m_paused = false;
            m_scoreboardFromPause = true;
            HidePauseScreen();
            if (m_planeSelect != nullptr)
                m_planeSelect->SetActive(true);
        }
        else if (from == InGameFocusObjectState_Playing)
        {
            if (m_planeSelect != nullptr)
                m_planeSelect->SetActive(true);
        }
        else if (from != InGameFocusObjectState_PlaneSelect)
            allowed = false;
        break;
    case InGameFocusObjectState_PlaneSelect:
        if (from == InGameFocusObjectState_Playing || from == InGameFocusObjectState_Paused ||
            from == InGameFocusObjectState_Scoreboard)
        {
            // From the pause screen the countdown restarts only for a respawn that waited there.
            const bool arm = from != InGameFocusObjectState_Paused || m_respawnPending;
            if (from == InGameFocusObjectState_Paused)
            {
                m_paused = false;
                HidePauseScreen();
            }
            m_respawnPending = false;
            if (m_planeSelect != nullptr)
                m_planeSelect->Enter(true, arm);
        }
        else
            allowed = false;
        break;
    case InGameFocusObjectState_Results:
        allowed = from == InGameFocusObjectState_Playing || from == InGameFocusObjectState_Paused;
        if (allowed)
            m_halted = true;
        break;
    default:
        allowed = false;
        break;
    }
    if (!allowed)
    {
        crLog_Error("Tried to transition to unsupported InGameFocusObjectState [%i] from state [%i]", int(state),
                    int(from));
        return;
    }
    m_state = state;
}

void meInGameFocusObject::HidePauseScreen()
{
    if (m_pauseScreen != nullptr && m_pauseScreen->IsActive())
        m_pauseScreen->SetActive(false, false);
}

void meInGameFocusObject::RemoveSlotAircraft()
{
    // Every player spawns again from the plane select: the slots' aircraft leave the world. A
    // client learns the slots from the host's control data, which may come after the start: its
    // slots' aircraft leave once it has them and they fly under it (else its own would fly on and
    // the plane select, which waits while it flies, would never spawn it).
    aiEntityManager* entities = aiEntityManager::GetInstance();
    aiNetworkController* controller = aiNetworkController::GetInstance();
    m_slotAircraftAwaitSetup = aiNetwork_IsClient() && controller != nullptr &&
                               (!controller->IsInitialSetupComplete() || controller->IsControlTableWaiting());
    if (m_slotAircraftAwaitSetup)
        return;
    for (uint32_t slot = 0; entities != nullptr && controller != nullptr && slot < uint32_t(aiNetwork_SlotCount); ++slot)
    {
        const aiNetworkPlayerSlot* record = controller->GetSlot(slot);
        aiEntity* entity = record != nullptr && record->playerEntity >= 0 ? entities->GetEntity(record->playerEntity) : nullptr;
        if (entity == nullptr)
            continue;
        if (entity->IsActive())
            entities->DeactivateEntity(entity->GetId());
        entity->m_stateFlags &= ~aiEntityFlag_DeadOrDying;
    }
}

void meInGameFocusObject::UpdateScreens()
{
    if (m_slotAircraftAwaitSetup)
        if (const aiNetworkController* controller = aiNetworkController::GetInstance();
            controller != nullptr && controller->IsInitialSetupComplete() && !controller->IsControlTableWaiting())
            RemoveSlotAircraft();
    const bool paused = m_state == InGameFocusObjectState_Paused;
    const bool failedPause = paused && m_failed;
    if (m_pauseScreen != nullptr)
    {
        if (paused && !m_pauseScreen->IsActive())
            m_pauseScreen->SetActive(true, m_failed);
        else if (!paused && m_pauseScreen->IsActive())
            m_pauseScreen->SetActive(false, false);
        m_pauseScreen->Update();
    }
    // Without its screen there is no menu to choose from, and in a run without player input
    // nobody can choose from its movie (a screen without one quits by itself): the failure
    // leaves the mission.
    if (failedPause && !m_failureQuitTaken && (m_pauseScreen == nullptr || (m_pauseScreen->GetStage() != nullptr && !ctl_HasPlayerInput())))
    {
        m_failureQuitTaken = true;
        mePauseScreen_QuitFailedMission();
    }
    if (m_planeSelect != nullptr)
        m_planeSelect->Update();
    if (m_state == InGameFocusObjectState_PlaneSelect && m_planeSelect == nullptr)
    {
        // No plane select to choose from (its movie did not stream): the player goes on with the
        // current plane rather than waiting on a screen that is not there.
        crLog_Info("No plane select: the player respawns with the current plane\n");
        OnReceiveSignal("onrespawn", "");
        return;
    }
    if (m_state == InGameFocusObjectState_PlaneSelect && m_planeSelect->IsRespawnRequested() &&
        !m_planeSelect->IsActive())
    {
        // The respawn was asked for: until the network controller reports the spawned entity,
        // its request counts as the respawn.
        OnReceiveSignal("onrespawn", "");
        return;
    }
    if (m_state != InGameFocusObjectState_Results)
        return;
    if (m_resultsScreen != nullptr)
    {
        if (!m_resultsScreen->IsActive())
            m_resultsScreen->SetActive(true);
        m_resultsScreen->Update();
        if (m_resultsScreen->IsSkipping())
            m_resultsScreen->Render();
        // Nobody can confirm in a run without player input: the first frame, then the debriefing.
        if (!ctl_HasPlayerInput())
            m_resultsScreen->Finish();
    }
    else if (!m_resultsSkipped)
    {
        m_resultsSkipped = true;
        if (m_owner != nullptr)
            fwFlowNode::PostSignal(m_owner, crString("ExitGame"), crString("DebriefScreen"));
    }
}

bool meInGameFocusObject::PauseHalts() const
{
    const meGameState* game = meGameState::GetInstance();
    return !IsNetworkGame() || (game != nullptr && game->NetworkPausable);
}

// ---- Actions ----

void meInGameFocusObject::ConnectActions()
{
    if (AreActionsConnected())
        return;
    const twInputManager* input = twInputManager::GetInstance();
    ctlSignalManager* receiver = input != nullptr ? input->GetSignalManager(0) : nullptr;
    if (receiver == nullptr)
        return;
    static const meInputBinding kActions[] = {
        {"MatrixModeToggle", ctlInputMethodOf<meInGameFocusObject, &meInGameFocusObject::OnMatrixModeToggle>},
        {"MatrixModeStep", ctlInputMethodOf<meInGameFocusObject, &meInGameFocusObject::OnMatrixModeStep>},
        {"Pause", ctlInputMethodOf<meInGameFocusObject, &meInGameFocusObject::OnPause>},
        {"ScoreboardToggle", ctlInputMethodOf<meInGameFocusObject, &meInGameFocusObject::OnScoreboardToggle>},
        {"ScoreboardClose", ctlInputMethodOf<meInGameFocusObject, &meInGameFocusObject::OnScoreboardClose>},
        {"PlayerControl_AceKill", ctlInputMethodOf<meInGameFocusObject, &meInGameFocusObject::OnPushToTalk>},
    };
    if (m_actions == nullptr)
        m_actions = std::make_unique<meInputBindings<meInGameFocusObject, 24>>(this, kActions,
                                                                               uint32_t(std::size(kActions)));
    // A bind that linked nothing (the receiver published none of the actions) is tried anew.
    m_actions->Unbind();
    m_actions->Bind(*receiver, 0);
}

void meInGameFocusObject::DisconnectActions()
{
    if (m_actions != nullptr)
        m_actions->Unbind();
}

bool meInGameFocusObject::AreActionsConnected() const
{
    return m_actions != nullptr && m_actions->GetLinkedCount() != 0;
}

bool meInGameFocusObject::OnMatrixModeToggle(const ctlInputData& input)
{
    if (!input.IsPressed() || enEnvironment_IsRetail())
        return false;
    m_matrixMode = !m_matrixMode;
    m_halted = m_matrixMode || (m_paused && PauseHalts());
    m_stepRequest = false;
    m_stepHoldCount = 0;
    // The player's controls give way to the free debug camera while the frames are stepped.
    aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer();
    aiPlayerInput* controls = player != nullptr ? player->m_input : nullptr;
    if (m_matrixMode)
    {
        m_matrixTookControls = controls != nullptr && controls->IsInputConnected();
        if (m_matrixTookControls)
            controls->DisconnectInput();
        gfxCamera_UseSlewChain();
    }
    else
    {
        gfxCamera_UseMainChain();
        if (m_matrixTookControls && controls != nullptr && !controls->IsInputConnected())
            controls->ConnectInput();
        m_matrixTookControls = false;
    }
    return false;
}

bool meInGameFocusObject::OnMatrixModeStep(const ctlInputData& input)
{
    if (!m_matrixMode)
        return false;
    if (input.IsPressed())
    {
        m_stepRequest = true;
        m_stepHoldCount = 0;
    }
    else if (input.IsDown())
    {
        // Held: after a second, a frame every sixth frame.
        ++m_stepHoldCount;
        if (m_stepHoldCount > 30 && m_stepHoldCount % 6 == 0)
            m_stepRequest = true;
    }
    return false;
}

bool meInGameFocusObject::OnPause(const ctlInputData& input)
{
    if (!input.IsPressed() || m_continued)
        return false;
    const fwMetaValues* values = fwMetaValues::GetInstance();
    const char* quitting = values != nullptr ? values->GetMetaValue("mpQuittingGame") : nullptr;
    if (quitting != nullptr && std::strcmp(quitting, "true") == 0)
        return false;
    if (m_matrixMode)
        m_halted = !m_halted;
    // Without a pause screen there is no menu to resume from: the key resumes.
    if (m_state == InGameFocusObjectState_Paused && m_pauseScreen == nullptr && !m_failed)
    {
        OnReceiveSignal("continue", "");
        return false;
    }
    if (m_state != InGameFocusObjectState_Paused)
    {
        // The fire held when the pause came is not fired on return.
        if (aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer())
            if (aiPlayerLogic* logic = aiPlayerLogic_OfRecord(aiEntity_GetLogicData(*player)))
            {
                logic->firePrimary = 0;
                logic->fireSecondary = 0;
            }
        OnReceiveSignal("pause", "");
    }
    return false;
}

bool meInGameFocusObject::OnScoreboardToggle(const ctlInputData& input)
{
    if (input.IsPressed() && !m_paused && m_state != InGameFocusObjectState_Scoreboard)
        ToggleScoreboard();
    return false;
}

bool meInGameFocusObject::OnScoreboardClose(const ctlInputData& input)
{
    // Without the screen there is nothing to close.
    if (input.IsPressed() && m_state == InGameFocusObjectState_Scoreboard && m_planeSelect != nullptr)
        m_planeSelect->CloseScoreboard();
    return false;
}

bool meInGameFocusObject::OnPushToTalk(const ctlInputData& input)
{
    // Every frame the signal is held; the input stays with its other users.
    if (input.IsDown())
        aiNetwork_OnPushToTalkPressed();
    return false;
}

void meInGameFocusObject::PauseForDemo()
{
    const meGameState* state = meGameState::GetInstance();
    if (state == nullptr || !state->DemoMode)
        return;
    SetState(InGameFocusObjectState_Paused);
    if (coTimeManager* time = coTimeManager::GetInstance())
        time->SetPaused(m_paused);
}

void meInGameFocusObject::ToggleScoreboard()
{
    if (!IsNetworkGame() || m_state == InGameFocusObjectState_PlaneSelect)
        return;
    if (m_state == InGameFocusObjectState_Scoreboard)
        SetState(m_scoreboardFromPause && m_savedState != InGameFocusObjectState_Scoreboard
                     ? InGameFocusObjectState_Paused
                     : InGameFocusObjectState_Playing);
    else
        SetState(InGameFocusObjectState_Scoreboard);
}

void meInGameFocusObject::SetAuthoritativeTime(float seconds)
{
    crLog_Info("AUTHORITATIVE TIME %f", double(seconds));
    m_clockStamp = Now();
    m_authoritativeTime = seconds;
}

void meInGameFocusObject::MarkHostEntryTime()
{
    m_hostEntryTime = float(Now() - m_clockStamp);
    crLog_Info("HOST ENTRY TIME %f", double(m_hostEntryTime));
}

float meInGameFocusObject::GetMatchTime() const
{
    return m_authoritativeTime + float(Now() - m_clockStamp);
}

void meInGameFocusObject::RequestCatchUpFrames()
{
    if (!IsNetworkGame())
        m_forcedSteps = 2;
}

// ---- Screens ----

namespace
{
constexpr const char* kPauseScreenFile = "frontend/ig_pauseScreen.qla.w32";
constexpr const char* kPlaneSelectFile = "frontend/ig_planeSelect.qla.w32";

// "frontend/winlose_<squad>_<language>.qla": the single-player results movie.
crString WinLoseMovie()
{
    const fwMetaValues* values = fwMetaValues::GetInstance();
    const char* squad = values != nullptr ? values->GetMetaValue("feCurrentSquad") : nullptr;
    char movie[260];
    std::snprintf(movie, sizeof(movie), "frontend/winlose_%s_%s.qla", squad != nullptr ? squad : "",
                  coLocalisedStrings_GetLanguageName().c_str());
    return crString(movie);
}

crString CachedFileOf(const crString& movie)
{
    return crString((std::string(movie.c_str()) + ".w32").c_str());
}
} // namespace

void meInGameFocusObject::CacheScreens(int32_t poolType)
{
    const coMemoryPoolScope pool(poolType);
    const meGameState* state = meGameState::GetInstance();
    if (fwMetaValues* values = fwMetaValues::GetInstance();
        values != nullptr && state != nullptr && (state->IsDeveloperStart() || !state->GetRunUI()))
    {
        const char* squad = values->GetMetaValue("feCurrentSquad");
        if (squad == nullptr || squad[0] == '\0')
            values->SetMetaValue("feCurrentSquad", "sq072");
    }
    meMissionFile_Request(kPauseScreenFile);
    if (IsNetworkGame())
        meMissionFile_Request(kPlaneSelectFile);
    else
        meMissionFile_Request(CachedFileOf(WinLoseMovie()).c_str());
    m_screensCached = true;
    m_screensLoading = true;
}

void meInGameFocusObject::ReleaseScreenFiles()
{
    meMissionFile_Release(kPauseScreenFile);
    meMissionFile_Release(kPlaneSelectFile);
    meMissionFile_Release(CachedFileOf(WinLoseMovie()).c_str());
    m_screensCached = false;
    m_screensLoading = false;
}

bool meInGameFocusObject::CreateScreens()
{
    const bool network = IsNetworkGame();
    const crString winLose = WinLoseMovie();
    const crString winLoseFile = CachedFileOf(winLose);
    // A movie never asked for counts as failed.
    const auto status = [this](const char* file) { return m_screensCached ? meMissionFile_GetStatus(file) : -1; };
    if (status(kPauseScreenFile) == 0 || (network && status(kPlaneSelectFile) == 0))
        return true;
    if (!network && status(winLoseFile.c_str()) == 0)
        return true;
    if (!m_screensCreated)
    {
        m_screensCreated = true;
        ConnectActions();
        if (!network)
        {
            if (status(winLoseFile.c_str()) < 0)
                crLog_Warning("IO Error streaming %s", winLose.c_str());
            else
                m_resultsScreen = std::make_unique<meResultsScreen>(m_owner, winLose.c_str());
            meMissionFile_Release(winLoseFile.c_str());
        }
        if (status(kPauseScreenFile) < 0)
            crLog_Warning("IO Error streaming ig_pauseScreen.qla");
        else
            m_pauseScreen = std::make_unique<mePauseScreen>();
        meMissionFile_Release(kPauseScreenFile);
        if (network)
        {
            if (status(kPlaneSelectFile) < 0)
                crLog_Warning("IO Error streaming ig_planeselect.qla");
            else
            {
                const coMemoryPoolScope pool(coMemoryPoolType_GeneralGame);
                m_planeSelect = std::make_unique<meInGamePlaneSelect>();
            }
            meMissionFile_Release(kPlaneSelectFile);
        }
    }
    m_screensLoading = false;
    return false;
}

namespace
{
// The simulation, below, reads the frame number through this source.
uint32_t meInGame_FocusObjectFrameNumber()
{
    const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
    return game != nullptr ? game->GetFrameNumber() : 0;
}
[[maybe_unused]] const bool s_meInGameFrameNumberSourceSet =
    (meInGame_SetFrameNumberSource(&meInGame_FocusObjectFrameNumber), true);
} // namespace
