// The per-frame entity update of the entity manager: Update1 / Update2 with the frame's AI
// program, the passes they run, and the manager's stages of the simulation batch.
#include "AI/World/AI_EntityUpdate.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkObjects.h"
#include "AI/Network/AI_NetworkQueries.h"

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/Decisions/AI_Priorities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/Mission/AI_Anchor.h"
#include "AI/World/AI_CallbackBinding.h"
#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/Player/AI_PlayerTargets.h"
#include "AI/World/AI_JobSets.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Squads/AI_LittlePeopleManager.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsProperties.h"
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/SkyDefences/AI_SearchlightJobs.h"
#include "AI/Flight/AI_SplineRide.h"
#include "AI/World/AI_SwarmActorBridge.h"
#include "AI/Flight/AI_TrainEntities.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "AI/Events/EV_EventQueue.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/Simulation/CN_PlaneChunkManager.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Containers/UTL_AABBTree.h"
#include "Core/CO_TimeManager.h"
#include "Job/JOB_Batch.h"
#include "Job/JOB_Tasks.h"
#include "Job/JOB_Wait.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "PHY_Scene.h"
#include "Profiling/CR_Profiler.h"
#include "PHY_Actor.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "AI/SkyDefences/AI_FlakBattery.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/Invoke/IV_Results.h"
#include "systemsproxy/VerennaProxy/VN_PipePool.h"

namespace
{
// When an emitter is set it replaces the manager's execute table for every operation, and it gets
// this context back with each call.
aiUpdateOperationEmitter s_emitter = nullptr;
void* s_emitterContext = nullptr;

// Physics flag bits of the player the update sets.
constexpr uint32_t kPlayerFlag_AceKill = 0x04;
constexpr uint32_t kPlayerFlag_Bomber = 0x08;
constexpr uint32_t kPlayerFlag_BombingView = 0x10;
// Collision-model physics node flag: the avoidance pass found the aircraft steering away.
constexpr uint32_t kAvoidanceNodeFlag = 0x10;

// Dying aircraft are left out on purpose of the test, so UpdateAircraftControlFlags handles no
// firing, sound or threat for them.
bool EntityUpdateIsAircraftType(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_PlayerAircraft;
}

void SetConstantInt(uint32_t id, int32_t value)
{
    // Before the constants table is initialised the value is dropped, not kept for later. The
    // frame's constants are set anew on each update, so they arrive once the table exists.
    if (dfConstants_IsInitialised())
        dfConstants_SetInt(id, value);
}
void SetConstantFloat(uint32_t id, float value)
{
    if (dfConstants_IsInitialised())
        dfConstants_SetFloat(id, value);
}

void SetAvoidanceNodeFlag(cnCollisionModel* model, bool on)
{
    // A missing model or actor is accepted and changes nothing. The flag word is read, changed and
    // written back without a lock, so job blocks may call this together only when each works on a
    // different actor.
    phyActor* actor = model != nullptr ? model->GetActor() : nullptr;
    if (actor == nullptr)
        return;
    if (on)
        actor->body.properties.flags |= kAvoidanceNodeFlag;
    else
        actor->body.properties.flags &= ~kAvoidanceNodeFlag;
}

maVector3D ForwardOf(const maQuaternion& orientation)
{
    // The local z axis is forward, so an identity orientation gives (0, 0, 1). Scaled by the speed
    // this is the velocity that the collision and terrain steps use.
    maVector3D forward;
    maQuaternion_RotateVector(&forward, orientation, maVector3D(0.0f, 0.0f, 1.0f));
    return forward;
}

maVector3D Scaled(const maVector3D& v, float s)
{
    maVector3D r;
    maVector3D_Scale(&r, v, s);
    return r;
}

// Polls a phase flag with yields until the job side has run its part.
void WaitForPhase(const std::atomic<int32_t>& flag)
{
    // This is the usual way out, since the program has run by the time Update2 asks; the busy wait
    // is then never set up.
    if (flag.load(std::memory_order_acquire) >= 1)
        return;
    JobBusyWait wait("Waiting for arrivals at sync barrier");
    // The acquire load keeps later reads from moving ahead of the check, so results published
    // before the flag was raised can be used after the loop.
    while (flag.load(std::memory_order_acquire) < 1)
        wait.Step(nullptr);
}

void ProgramSection(vnStreamWriter& writer, uint32_t section)
{
    // The marker is pushed after both words, so the section's begin word and number precede
    // whatever is written inside it.
    writer.WriteWord(aiProgram_SectionBegin);
    writer.WriteWord(section);
    writer.PushMarker(section);
}

void ProgramOperation(int32_t index, vnPipe* pipe)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // The emitter is asked first, then the manager's table. With neither, the operation adds
    // nothing to the pipe, but the sections and phase increments around it are still written, so
    // waits on the phases still end.
    if (s_emitter != nullptr)
        s_emitter(s_emitterContext, index, pipe);
    else if (manager != nullptr && manager->GetExecuteTable() != nullptr)
        manager->GetExecuteTable()->Emit(uint32_t(index), pipe);
}

// The jobs planned for one entity type's table: entities per job and the job count.
struct TypeJobs
{
    // Jobs are planned in full before any is added, because the job list must be created with the
    // total count. This keeps each table's share until the second pass.
    aiEntityComponents* table;
    int32_t perJob;
    int32_t jobs;
};

aiReplayCounts ReplayQueries(vnPipe* pipe)
{
    aiQueryManager* queries = aiQueryManager::GetInstance();
    // Without a query manager the counts come back zeroed, and the pipe is left unread.
    if (queries == nullptr)
        return {};
    return queries->ProcessPipe(pipe);
}

// Entities per job, floored: a large mission may leave a job no room at all.
int32_t FloorEntitiesPerJob(int32_t perJob, const char* job, int64_t budget)
{
    // A result under the minimum is raised to it even though the entities then exceed the job's
    // budget. Returning 0 instead would make aiUpdate_JobCount plan no jobs, and the table would
    // not be processed at all.
    if (perJob >= aiUpdate_MinEntitiesPerJob)
        return perJob;
    crLog_Error("Can't step down to less entities (%d) for %s. The job is left %d bytes for its entities.  This may "
                "hang when we try and wait for this job.\n",
                aiUpdate_MinEntitiesPerJob, job, int(budget));
    return aiUpdate_MinEntitiesPerJob;
}
} // namespace

// ---------------------------------------------------------------------------
float aiUpdate_AdvanceClock(float clock, float step)
{
    // fmod keeps the sign of its input, so a negative step can leave a negative remainder: a clock
    // of 0.25 with a step of -0.75 gives -0.5, which becomes the wrap value less 0.5. The wrap
    // keeps the clock small enough for a float to resolve short steps.
    const float advanced = std::fmod(clock + step, aiUpdate_ClockWrap);
    return advanced < 0.0f ? advanced + aiUpdate_ClockWrap : advanced;
}

int32_t aiUpdate_CollisionEntitiesPerJob(int32_t capacity, int32_t elementSize, uint32_t constantsSize)
{
    // A job holds the whole physics table plus one byte for each slot and the constants, and only
    // the rest is free for models. The sums are in 64 bits, since a large capacity times the
    // element size could overflow 32.
    const int64_t left = int64_t(aiUpdate_CollisionJobBudget) - int64_t(capacity) * (int64_t(elementSize) + 1) -
                         int64_t(constantsSize);
    // Room is counted in whole blocks of 16 entities, so space for three and a half blocks gives
    // 48 entities. An overdrawn budget gives 0, which the floor then raises and reports.
    const int64_t perJob = left > 0 ? (left / aiUpdate_CollisionBytesPerBlock) * 16 : 0;
    return FloorEntitiesPerJob(int32_t(std::min<int64_t>(perJob, INT32_MAX)), "UpdateCollisionModelsJob", left);
}

int32_t aiUpdate_AvoidanceEntitiesPerJob(int32_t nodeCount, int32_t nodeStride, int32_t elementSize)
{
    // Here the fixed cost is the box tree, its nodes plus 32 bytes for each, while the physics
    // elements count per entity because each job gets only its own part of the table.
    const int64_t left = int64_t(aiUpdate_AvoidanceJobBudget) - int64_t(nodeCount) * (int64_t(nodeStride) + 32);
    // Dividing by 16 and multiplying back rounds down to a multiple of 16: room for 50 entities
    // gives 48, and room for 15 gives 0 before the floor.
    const int64_t perJob = left > 0 ? (left / (int64_t(elementSize) + aiUpdate_AvoidanceBytesPerEntity)) / 16 * 16 : 0;
    return FloorEntitiesPerJob(int32_t(std::min<int64_t>(perJob, INT32_MAX)), "AI_AvoidanceJob", left);
}

int32_t aiUpdate_JobCount(int32_t total, int32_t perJob)
{
    // A total or job size of zero or less means no jobs, which also guards the division. Otherwise
    // the count rounds up: 100 entities at 48 each give 147 / 48 = 3 jobs.
    if (total <= 0 || perJob <= 0)
        return 0;
    return int32_t((int64_t(total) + perJob - 1) / perJob);
}

uint32_t aiUpdate_EntityBlocks(size_t entities)
{
    // Rounds up so that a part-filled last block is counted, and no entities give no blocks. Were
    // a block 64 entities, 130 of them would make (130 + 63) / 64 = 3 blocks.
    return uint32_t((entities + aiUpdate_EntitiesPerBlock - 1) / aiUpdate_EntitiesPerBlock);
}

aiUpdateJobRange aiUpdate_JobRange(int32_t job, int32_t perJob, int32_t total)
{
    // With 100 entities at 48 each, job 2 starts at 96 and has 4 left, while job 3 would start at
    // 144 and gets first 100 with count 0. The product is taken in 64 bits so that it can't
    // overflow before the comparison.
    const int64_t first = int64_t(job) * perJob;
    if (job < 0 || perJob <= 0 || first >= total)
        return {int32_t(std::min<int64_t>(first, total)), 0};
    return {int32_t(first), int32_t(std::min<int64_t>(perJob, total - first))};
}

void aiUpdate_SetOperationEmitter(aiUpdateOperationEmitter emitter, void* context)
{
    // Passing null gives the work back to the manager's execute table. The pair isn't guarded by a
    // lock, so set it while no program is being built.
    s_emitter = emitter;
    s_emitterContext = context;
}

void aiUpdate_EmitOperation(int32_t index, vnPipe* pipe)
{
    ProgramOperation(index, pipe);
}

uint32_t aiUpdate_ProgramOverheadBytes()
{
    // Blocks, five sections opened and closed, five increments, the end word.
    return aiRemoteCallDispatcher_GetBlockBytes() + 10 * aiProgram_SectionBytes + 5 * aiProgram_PhaseIncrementBytes + 4;
}

// ---------------------------------------------------------------------------
void aiEntityManager::CreateUpdateResources()
{
    // Remote calls meant for the query manager reach it through this receiver, which
    // DestroyUpdateResources takes away again.
    aiRemoteCalls_SetReceiver(ivInvokeTarget_QueryManager, ReplayQueries);
    // The views point straight into the pipe buffers and start with a count of 0. Reallocating a
    // buffer afterwards would leave its view pointing at freed memory, so a new buffer needs a new
    // view.
    m_remoteCallView = {m_remoteCallPipe.data(), m_remoteCallCapacity, 0};
    m_entityModifyView = {m_entityModifyPipe.data(), kEntityModifyPipeBytes, 0};
    m_swarmBridge = std::make_unique<aiSwarmActorBridge>(*this);
    m_swarmBridge->BuildSwarmActorBatches();
}

void aiEntityManager::DestroyUpdateResources()
{
    // The bridge holds a reference to this manager and so must go while the manager still exists.
    // Update2 checks the pointer before each use, and Update1 does the same for the entities
    // update.
    m_swarmBridge.reset();
    m_entitiesUpdate.reset();
    aiSearchlightJobs_Reset();
    aiRemoteCalls_SetReceiver(ivInvokeTarget_QueryManager, nullptr);
}

// ---------------------------------------------------------------------------
void aiEntityManager::Update1(float)
{
    crExecutionProfiling_Begin("aiEntityManager::Update1");
    // The jobs that read the frame number finish before it changes.
    aiSearchlightJobs_Wait();
    // This only waits. The results are acted on further down, once the new frame number is set.
    if (aiQueryManager* queries = aiQueryManager::GetInstance())
        queries->WaitForJobs();
    // Only a kicked set has an event that will be signalled; waiting on one that was never started
    // would not end normally. The mark is cleared after the wait so that the next frame doesn't
    // wait again for the same run.
    if (m_entitiesUpdate != nullptr && m_entitiesUpdate->IsKicked())
    {
        // Fatal after the job system's event limit.
        m_entitiesUpdate->GetEvent().Wait();
        m_entitiesUpdate->SetKicked(false);
    }
    // All three waits above must come first, or a job still running could see the frame number
    // change halfway through its work.
    SetConstantInt(aiUpdateConstant_FrameNumber, int32_t(meInGame_GetFrameNumber()));
    // The manager is fetched again and its results handled only now, when its jobs have finished
    // writing them.
    if (aiQueryManager* queries = aiQueryManager::GetInstance())
        queries->ActOnJobResults();
    if (m_entitiesUpdate != nullptr)
        m_entitiesUpdate->CheckAllResults();
    aiSearchlightJobs_Finish();
    crExecutionProfiling_End();
}

void aiEntityManager::Update2(float timeStep)
{
    const float t = timeStep;
    // 1. Without a local player the player's steps are skipped and its step is the frame's.
    aiEntity* player = GetPlayerEntity();
    // The player's step is the local time step at its position, so slowed time around the player
    // can make it differ from the frame's. Player steps below take tp and world steps take t.
    const float tp = player != nullptr
                         ? coTimeManager_GetLocalTimeStepAt(player->GetId(), player->GetPosition(), 0)
                         : t;
    // 2, 3.
    UpdateCollisionModelsAndOccupancy(t);
    if (cnCollisionManager* collision = cnCollisionManager::GetInstance())
        collision->Update(t);
    // 4, 5.
    RebuildFrameVectors();
    crExecutionProfiling_Begin("deathsUpdate");
    UpdateDeaths();
    crExecutionProfiling_End();
    // 6.
    crExecutionProfiling_Begin("avoidanceTerrainUpdate");
    // The four aircraft tables are done one after another, each split into blocks.
    // ApplyAvoidanceFlags reads the records written here and so has to come later.
    UpdateTerrainAvoidance(aiEntityType_ComplexAIAircraft);
    UpdateTerrainAvoidance(aiEntityType_PlayerAircraft);
    UpdateTerrainAvoidance(aiEntityType_SimpleAIAircraft);
    UpdateTerrainAvoidance(aiEntityType_DyingAircraft);
    UpdateVehicleTerrainCells();
    for (const std::unique_ptr<aiRuntimeEntityList>& list : m_lists)
        list->UpdateBounds();
    crExecutionProfiling_End();
    // 7.
    aiStandInCalls_Add("speedMatching:Update");
    if (aiTokenSystem* tokens = aiTokenSystem::GetInstance())
        tokens->Update(t);
    // 8.
    crExecutionProfiling_Begin("playerUpdate");
    // The cast turns a null player, or a player that isn't an aircraft, into null, and the step is
    // then skipped.
    if (auto* aircraft = dynamic_cast<aiPlayerAircraftEntity*>(player))
        aircraft->UpdatePlayer(tp);
    crExecutionProfiling_End();
    // 9 (with the spline rides), 10 (ship render records come with the instanced vehicles), 11, 12, 13.
    aiPriority_EvaluateAll();
    aiStandInCalls_Add("attachedEffects:Update");
    // Spline rides move right after the attached effects.
    aiSplineRide_UpdateAll(t);
    // The flags are set before the AI program is built and run in UpdateNonJobbedAI, so its
    // physics operations see this frame's values.
    UpdatePlayerFlags(player);
    ApplyAvoidanceFlags();
    // 14.
    UpdateNonJobbedAI(t, tp);
    // 15.
    crExecutionProfiling_Begin("DoCollisionWithWorld");
    if (cnCollisionManager* collision = cnCollisionManager::GetInstance())
    {
        const twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
        phyScene* scene = scenes != nullptr ? scenes->GetScene() : nullptr;
        phyActor* actor = nullptr;
        // Actors are matched by entity id, and slots not in use are passed over because their id
        // may be left from an earlier owner.
        if (scene != nullptr && player != nullptr)
            for (uint32_t i = 0; i < scene->GetActorCount(); ++i)
                if (scene->GetActors()[i].inUse && scene->GetActors()[i].userId == player->GetId())
                    actor = &scene->GetActors()[i];
        // An actor can only have been found through a scene, so scenes is not null here.
        if (player != nullptr && actor != nullptr)
            collision->CollideWithWorld(player, actor, nullptr, scenes->GetTerrainMaxHeight());
    }
    crExecutionProfiling_End();
    // 16, 17 (network: the entities' network objects, then the local player's respawn request), 18.
    if (aiNetwork_IsNetworkGame())
    {
        if (aiNetworkObjectManager* objects = aiNetworkObjectManager::GetInstance())
        {
            // Active entities have their network objects updated before inactive ones give theirs
            // up; the respawn request is handled after both.
            for (aiEntity* entity : m_activeList.GetEntities())
                objects->UpdateEntity(*entity, t);
            for (aiEntity* entity : m_inactiveList.GetEntities())
                objects->ReleaseInactiveEntity(*entity);
        }
        aiNetwork_ProcessRespawnRequest();
    }
    crExecutionProfiling_Begin("dfProcessManager");
    crExecutionProfiling_End();
    // 19 - 21.
    WaitForPhase(m_phases.playerFlightDone);
    WaitForPhase(m_phases.physicsDone);
    // Trains move after the physics phase and before the logic phase is awaited. List members that
    // aren't locomotives are skipped by the cast.
    for (aiEntity* locomotive : m_locomotives)
        if (auto* train = dynamic_cast<aiTrainLocomotiveEntity*>(locomotive))
            train->UpdateTrain();
    WaitForPhase(m_phases.logicDone);
    // 22.
    UpdatePlayerAfterLogic(player, tp);
    // 23.
    crExecutionProfiling_Begin("aiEntityModify");
    // The program only queues its changes to entities in these pipes, and they take effect here,
    // entity modifications first and the manager's remote calls second. Each count is set back to
    // 0 straight after, or the next frame would replay the same calls.
    aiReplayEntityModifyPipe(&m_entityModifyView);
    vnPipe_SetCount(&m_entityModifyView, 0);
    aiReplayEntityManagerPipe(&m_remoteCallView);
    vnPipe_SetCount(&m_remoteCallView, 0);
    crExecutionProfiling_End();
    // 24, 25 (network).
    if (m_swarmBridge != nullptr)
        m_swarmBridge->KickSwarmActorBatches();
    // 26 - 28.
    if (aiLittlePeopleManager* people = aiLittlePeopleManager::GetInstance())
        people->Update(t);
    if (aiPlayerSupport* support = aiPlayerSupport::GetInstance())
        support->Update(tp);
    aiStandInCalls_Add("aiAceKillZoneManager:Update");
    if (aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance())
        aceKill->Update(tp);
    crExecutionProfiling_Begin("aiMission update");
    if (aiMission* mission = aiMission::GetInstance())
        mission->Update(t);
    crExecutionProfiling_End();
    if (aiDeathCutsceneManager* cutscenes = aiDeathCutsceneManager::GetInstance())
        cutscenes->Update(tp);
    // 29, 30.
    WaitForPhase(m_phases.aiJobsDone);
    if (cnPlaneChunkManager* parts = cnPlaneChunkManager::GetInstance())
        parts->Update(t);
    if (aiSquadManager* squads = aiSquadManager::GetInstance())
        squads->Update(t);
    // By index: an anchor's step may add anchors to the list.
    for (size_t i = 0; i < m_activeAnchors.size(); ++i)
        if (auto* anchor = dynamic_cast<aiAnchor*>(m_activeAnchors[i]))
            anchor->Update(t);
    aiFlakBatteries_Update(t);
    // 31, 32.
    UpdatePlaneSoundFilter(t);
    crExecutionProfiling_Begin("PerformQueries");
    if (aiQueryManager* queries = aiQueryManager::GetInstance())
        queries->PerformQueries();
    crExecutionProfiling_End();
}

void aiEntityManager::UpdatePlayerAfterLogic(aiEntity* player, float tp)
{
    // A dead player gets nothing from here on, while a dying one still reaches UpdateAfterLogic
    // below.
    if (player == nullptr || player->IsDead())
        return;
    const aiEntityComponents* table = GetComponents(player->currentType);
    // A slot that isn't active has no component data to rely on, so the step is skipped.
    if (table == nullptr || table->GetStatus(player->m_componentSlot) != aiComponentStatus_Active)
        return;
    auto* aircraft = dynamic_cast<aiPlayerAircraftEntity*>(player);
    if (aircraft == nullptr)
        return;
    if (!player->IsDying())
    {
        void* physics = GetComponent(*player, aiEntityComponentType_Physics);
        void* knowledge = GetComponent(*player, aiEntityComponentType_Knowledge);
        void* logic = GetComponent(*player, aiEntityComponentType_Logic);
        // All three components must be there before the zones are consulted, although only the
        // logic record is used directly.
        if (physics != nullptr && knowledge != nullptr && logic != nullptr)
            if (aiScriptManager* scripts = aiScriptManager::GetInstance())
            {
                // The zones' demands are the steering offsets the player's logic adds to the stick.
                aiPlayerLogic* offsets = aiPlayerLogic_OfRecord(logic);
                // The offsets go into the demands as they stand, the scripts may change them, and
                // the result is written back. Demands the scripts leave alone therefore keep the
                // value they had.
                aiTurnaroundDemands demands{offsets->steeringOffsets[0], offsets->steeringOffsets[1],
                                            offsets->steeringOffsets[2]};
                scripts->UpdateTurnaroundZones(*player, demands);
                offsets->steeringOffsets[0] = demands.pitch;
                offsets->steeringOffsets[1] = demands.bank;
                offsets->steeringOffsets[2] = demands.third;
            }
        const auto* flight = static_cast<const aiFlightPhysics*>(physics);
        // The forced follow runs only while bit 0 of the flight flags is clear.
        if (flight != nullptr && (flight->m_flightFlags & 1) == 0)
            aircraft->UpdateForcedFollow(tp);
    }
    aircraft->UpdateAfterLogic(tp);
}

void aiEntityManager::UpdateNonJobbedAI(float timeStep, float playerTimeStep)
{
    crExecutionProfiling_Begin("UpdateNonJobbedAI");
    vnPipePool* pool = vnPipePool_Get();
    vnPipe* pipe = pool != nullptr ? pool->AcquirePipe(-1) : nullptr;
    if (pipe == nullptr)
    {
        crLog_Error("aiEntityManager::UpdateNonJobbedAI - no pipe for the AI program\n");
        // With no program nothing would raise the phase flags, and Update2 would spin on them for
        // good. Setting them to 1 lets the frame go on without its AI. The profiling section is
        // closed as well, to keep begin and end paired.
        m_phases.SetAll(1);
        crExecutionProfiling_End();
        return;
    }
    // The writer and the operations add to the same pipe, so the order of the calls below is the
    // order of the program.
    vnStreamWriter writer(pipe);
    // 2. The dispatcher's blocks.
    ivPipeBlock pipes[ivInvokeTarget_Count] = {};
    pipes[ivInvokeTarget_EntityManager] = {m_remoteCallView.buffer, m_remoteCallView.capacity};
    if (aiTokenSystem* tokens = aiTokenSystem::GetInstance())
        pipes[ivInvokeTarget_TokenSystem] = {tokens->GetPipe()->buffer, tokens->GetPipe()->capacity};
    if (aiQueryManager* queries = aiQueryManager::GetInstance())
        pipes[ivInvokeTarget_QueryManager] = {queries->GetPipe()->buffer, queries->GetPipe()->capacity};
    if (evEventManager* events = evEventManager::GetInstance())
        pipes[ivInvokeTarget_EventManager] = {events->GetJobEventPipe()->buffer, events->GetJobEventPipe()->capacity};
    pipes[ivInvokeTarget_EntityModify] = {m_entityModifyView.buffer, kEntityModifyPipeBytes};
    // These blocks tell the program where its remote calls go, so they come before any section
    // that may make such calls. Id 0 stands in when there is no results buffer.
    aiRemoteCallDispatcher_WriteBlocks(writer, m_resultsBuffer != nullptr ? m_resultsBuffer->id : 0, pipes);
    // 3.
    m_programClock = aiUpdate_AdvanceClock(m_programClock, timeStep);
    SetConstantFloat(aiUpdateConstant_Clock, m_programClock);
    if (coTimeManager* time = coTimeManager::GetInstance())
        time->PublishConstants(timeStep);
    // The step is already scaled.
    aiTurrets_AdvanceClock(timeStep, 1.0f);
    PublishFrameConstants(timeStep, playerTimeStep);
    // 4 - 9.
    ProgramSection(writer, aiProgramSection_Program);
    ProgramSection(writer, aiProgramSection_Physics);
    const bool network = aiNetwork_IsNetworkGame();
    if (network)
    {
        // Operations 0 to 2 and their increment are written only in a network game. Update2
        // doesn't wait for that flag, so leaving it at 0 in a local game holds nothing up.
        for (int32_t op = 0; op <= 2; ++op)
            ProgramOperation(op, pipe);
        aiProgram_AppendPhaseIncrement(pipe, &m_phases.networkPhysicsDone);
    }
    // The player's own flight model; the AI one while an autopilot flies it (none yet).
    const bool autopilot = false;
    ProgramOperation(!network && autopilot ? 3 : 4, pipe);
    // Each increment stands right after the operations it vouches for; moved earlier, it would
    // release Update2 before their results exist.
    aiProgram_AppendPhaseIncrement(pipe, &m_phases.playerFlightDone);
    // Both ends are included, so these are 16 operations, and all of them precede the physicsDone
    // increment.
    for (int32_t op = 5; op <= 20; ++op)
        ProgramOperation(op, pipe);
    aiProgram_AppendPhaseIncrement(pipe, &m_phases.physicsDone);
    ProgramSection(writer, aiProgramSection_Logic);
    // Operations 21 to 26 come after the physics ones and so work on moved entities.
    for (int32_t op = 21; op <= 26; ++op)
        ProgramOperation(op, pipe);
    aiProgram_AppendPhaseIncrement(pipe, &m_phases.logicDone);
    ProgramSection(writer, aiProgramSection_Late);
    for (int32_t op = 27; op <= 34; ++op)
        ProgramOperation(op, pipe);
    ProgramSection(writer, aiProgramSection_AIJobs);
    aiProgram_AppendPhaseIncrement(pipe, &m_phases.aiJobsDone);
    // 10. The program runs at once on this thread: every flag is 1 again when Send returns.
    m_phases.SetAll(0);
    writer.Finish();
    crExecutionProfiling_End();
}

void aiEntityManager::PublishFrameConstants(float, float playerTimeStep)
{
    const aiEntity* player = GetPlayerEntity();
    // The id is -1 when there is no local player, a value the program can tell from a real entity.
    const int32_t playerId = player != nullptr ? player->GetId() : -1;
    // The step is worked out anew from the player's present position; the step passed in serves
    // only when there is no player.
    SetConstantFloat(aiUpdateConstant_PlayerLocalStep,
                     player != nullptr ? coTimeManager_GetLocalTimeStepAt(playerId, player->GetPosition(), 0)
                                       : playerTimeStep);
    SetConstantInt(aiUpdateConstant_LocalPlayer, playerId);
    // The turrets of a bomber whose player mans its guns.
    SetConstantInt(aiNetwork_LimitedModeConstant, aiNetwork_GetPlayerLimitedModeFlag() ? 1 : 0);
    const cnCollisionManager* collision = cnCollisionManager::GetInstance();
    // The fixed clearance is raised by the height of the tallest city object, or by nothing when
    // there is no collision manager.
    SetConstantFloat(aiUpdateConstant_GroundClearance,
                     aiUpdate_GroundClearance + (collision != nullptr ? collision->GetCityTallest() : 0.0f));
    for (uint32_t id = 22; id <= 25; ++id)
        SetConstantFloat(id, 1.0f);
    // 7-9, 13-20 and 31-40: the global physics properties of the mission.
    const aiPhysicsPropertiesArchive* archive = aiPhysicsPropertiesArchive::GetCurrent();
    // With no archive, or no global properties in it, this function leaves these constants as they
    // were and doesn't set defaults.
    if (const aiGlobalPhysicsProperties* global = archive != nullptr ? archive->GetGlobalPhysicsProperties() : nullptr)
    {
        const struct
        {
            uint32_t id;
            float value;
        } values[] = {
            {aiFlightConstant_ContrailMinimumDuration, global->ContrailMinimumDuration},
            {aiFlightConstant_ContrailActivateThreshold, global->ContrailActivateThreshold},
            {aiFlightConstant_ContrailDiveActivateThreshold, global->ContrailDiveActivateThreshold},
            {aiFlightConstant_AssistedMinSpeedScalar, global->AssistedMinSpeedScalar},
            {aiFlightConstant_AssistedMaxSpeedMultiplier, global->AssistedMaxSpeedMultiplier},
            {aiFlightConstant_AssistedThrottleMultiplier, global->AssistedThrottleMultiplier},
            {aiFlightConstant_AssistedAgilityMultiplier, global->AssistedAgilityMultiplier},
            {aiFlightConstant_PlaneSwayMaxRoll, global->PlaneSwayMaxRoll},
            {aiFlightConstant_PlaneSwayStrength, global->PlaneSwayStrength},
            {aiFlightConstant_PlaneSwayMinTime, global->PlaneSwayMinTime},
            {aiFlightConstant_PlaneSwayMaxTime, global->PlaneSwayMaxTime},
            {aiFlightConstant_PlayerContrailIntermittentDuration, global->PlayerContrailIntermittentDuration},
            {aiFlightConstant_PlayerContrailIntermittentDurationVariance,
             global->PlayerContrailIntermittentDurationVariance},
            {aiFlightConstant_PlayerContrailIntermittentInterval, global->PlayerContrailIntermittentInterval},
            {aiFlightConstant_PlayerContrailIntermittentIntervalVariance,
             global->PlayerContrailIntermittentIntervalVariance},
            {aiFlightConstant_PlayerSlowSpeedAgilityModifier, global->PlayerSlowSpeedAgilityModifier},
            {aiFlightConstant_PlayerFastSpeedAgilityModifier, global->PlayerFastSpeedAgilityModifier},
            {aiFlightConstant_PlayerZoomAgilityReduction, global->PlayerZoomAgilityReduction},
            {aiFlightConstant_AISlowSpeedAgilityModifier, global->AISlowSpeedAgilityModifier},
            {aiFlightConstant_AIFastSpeedAgilityModifier, global->AIFastSpeedAgilityModifier},
        };
        // All values in the table are floats; the one switch among the properties goes separately
        // as an integer of 0 or 1.
        for (const auto& entry : values)
            SetConstantFloat(entry.id, entry.value);
        SetConstantInt(aiFlightConstant_AISpeedAffectsAgility, global->AISpeedAffectsAgility ? 1 : 0);
    }
    SetConstantFloat(aiUpdateConstant_PlayerFrameStep, playerTimeStep);
    // The player's control scheme (the profile's, direct for a network game's automated test); the
    // physics chunk of the player's aircraft carries it to the replays.
    SetConstantInt(aiUpdateConstant_FlightControls,
                   aiNetwork_IsAutomatedNetworkTest() ? 1 : (mePlayerProfile_GetFlightControls() & 0xFF));
    SetConstantInt(aiUpdateConstant_BattleCameraMode2, -1);
    SetConstantInt(aiUpdateConstant_BattleCameraMode3, -1);
    // These stand when there is no script manager: a floor of 0 and the largest finite float as
    // height, which amounts to no upper limit.
    float turnaroundFloor = 0.0f;
    float turnaroundHeight = 3.4028235e38f;
    if (const aiScriptManager* scripts = aiScriptManager::GetInstance())
        scripts->GetTurnaroundLimits(&turnaroundFloor, &turnaroundHeight);
    SetConstantFloat(aiUpdateConstant_TurnaroundFloor, turnaroundFloor);
    SetConstantFloat(aiUpdateConstant_TurnaroundHeight, turnaroundHeight);
    // Without a primary group the hit-test inflation still needs a range to divide by.
    const wsWeaponGroup* primary = player != nullptr ? player->GetPrimaryWeaponGroup() : nullptr;
    // The range comes from the player's primary weapon group, with the default used as the
    // fallback.
    SetConstantFloat(aiUpdateConstant_PrimaryWeaponRange,
                     wsWeaponGroup_GetRange(primary, aiUpdate_DefaultWeaponRange));
}

// ---------------------------------------------------------------------------
void aiEntityManager::UpdateCollisionModelsAndOccupancy(float timeStep)
{
    // The refresh must come before the list is read. The blocks share a reference to that list, so
    // nothing they run may add or remove active entities.
    m_activeList.Refresh();
    // Each entity's model, body and physics record are its own: blocks of entities go to the job
    // workers.
    const std::vector<aiEntity*>& entities = m_activeList.GetEntities();
    JobSystem_ForEachTask("aiEntityManager collision models", aiUpdate_EntityBlocks(entities.size()),
                          [&](uint32_t block)
                          {
                              // The last block is cut at the size of the list. With N entities in
                              // a block, block 1 covers N to 2N - 1, so no entity falls into two
                              // blocks.
                              const size_t end = std::min(entities.size(), size_t(block + 1) * aiUpdate_EntitiesPerBlock);
                              for (size_t i = size_t(block) * aiUpdate_EntitiesPerBlock; i < end; ++i)
                                  UpdateCollisionModel(*entities[i], timeStep);
                          });
    RewriteOccupancyTree();
}

void aiEntityManager::UpdateCollisionModel(aiEntity& entity, float timeStep)
{
    cnCollisionModel* model = entity.GetCollisionModel();
    if (model == nullptr)
        return;
    const int32_t type = entity.currentType;
    // These types are not moved by physics here, so their models stay where they are.
    if (type == aiEntityType_Building || type == aiEntityType_LandMark || type == aiEntityType_FlakGun ||
        type == aiEntityType_Spotlight)
        return;
    auto* physics = static_cast<aiPhysics*>(GetComponent(entity, aiEntityComponentType_Physics));
    if (physics == nullptr)
        return;
    // The velocity is built from the orientation and the speed, so it points along the nose, with
    // no sideways drift.
    const aiPhysicsState& state = physics->m_trajectory;
    const maVector3D velocity = Scaled(ForwardOf(state.m_orientation), state.m_speed);
    const bool alive = !entity.IsDeadOrDying();
    // A true result means the model has something to hand back, and only then is the entity
    // brought into line with it through its physics record.
    if (model->Update(timeStep, state.m_position, state.m_orientation, velocity, alive))
        entity.SyncFromCollisionModel(*physics);
}

void aiEntityManager::RewriteOccupancyTree()
{
    if (m_occupancyTree == nullptr)
        return;
    // The active entities with a collision model are in the tree, with this frame's record: each
    // entity's node written by blocks on the job workers, then the nodes appended in the list's
    // order.
    m_activeList.Refresh();
    // The boxes are resized before the tasks start, so each block writes to elements of its own
    // and the vector can't move beneath them.
    const std::vector<aiEntity*>& entities = m_activeList.GetEntities();
    m_occupancyBoxes.resize(entities.size());
    m_occupancyWriter.Begin(m_occupancyTree);
    JobSystem_ForEachTask("aiEntityManager occupancy records", aiUpdate_EntityBlocks(entities.size()),
                          [&](uint32_t block)
                          {
                              const size_t end = std::min(entities.size(), size_t(block + 1) * aiUpdate_EntitiesPerBlock);
                              for (size_t i = size_t(block) * aiUpdate_EntitiesPerBlock; i < end; ++i)
                              {
                                  OccupancyBox& written = m_occupancyBoxes[i];
                                  // The flag is written for every entity, false as well as true,
                                  // because the elements are reused from frame to frame and an old
                                  // true would append a node that wasn't written.
                                  written.written = entities[i]->GetCollisionModel() != nullptr &&
                                                    m_occupancyWriter.Write(entities[i]->GetOccupancyNodeID(),
                                                                            aiQueryManager::MakeOccupancy(*entities[i]),
                                                                            written.box);
                              }
                          });
    // Appending is done on one thread and in list order, so the tree comes out the same however
    // the blocks were shared among the workers.
    for (size_t i = 0; i < entities.size(); ++i)
        if (m_occupancyBoxes[i].written)
            m_occupancyWriter.Append(entities[i]->GetOccupancyNodeID(), m_occupancyBoxes[i].box);
    m_occupancyWriter.Finish();
}

void aiEntityManager::RebuildFrameVectors()
{
    // Clearing keeps the vectors' memory, so a rebuild on each frame seldom has to allocate.
    m_attachedEffectEntities.clear();
    m_shipEntities.clear();
    for (aiEntity* entity : m_activeList.GetEntities())
    {
        const int32_t type = entity->currentType;
        // A dead entity loses its attached effects, except for a dying aircraft, which keeps them
        // even once it is marked dead.
        if (GetComponent(*entity, aiEntityComponentType_Effects) != nullptr &&
            (!entity->IsDead() || type == aiEntityType_DyingAircraft))
            m_attachedEffectEntities.push_back(entity);
        if (type == aiEntityType_Ship || type == aiEntityType_DyingShip)
            m_shipEntities.push_back(entity);
    }
}

void aiEntityManager::MarkDead(aiEntity& entity)
{
    // The flag is set before the mission and the entity are told, so whatever they check in
    // response already finds it dead.
    entity.m_stateFlags |= aiEntityFlag_Dead;
    if (aiMission* mission = aiMission::GetInstance())
        mission->OnEntityChanged(entity.GetId());
    entity.OnDead(entity.GetId());
}

void aiEntityManager::UpdateDeaths()
{
    for (aiEntity* entity : m_activeList.GetEntities())
    {
        // Entities already dead are passed over, so the mission isn't told of the same death on
        // each frame.
        if (entity->IsDead())
            continue;
        const void* physics = GetComponent(*entity, aiEntityComponentType_Physics);
        switch (entity->currentType)
        {
        case aiEntityType_DyingAircraft:
        {
            if (physics == nullptr)
                break;
            const aiDyingRecord& dying = static_cast<const aiFlightPhysicsDying*>(physics)->m_dying;
            // While the dying state is running, the entity is offered to the cutscenes on every
            // frame; only the finished state marks it dead.
            if (dying.m_dyingState == aiDyingState_Running)
            {
                if (aiDeathCutsceneManager* cutscenes = aiDeathCutsceneManager::GetInstance())
                    cutscenes->TakeEntity(entity->GetId());
            }
            else if (dying.m_dyingState == aiDyingState_Finished)
                MarkDead(*entity);
            break;
        }
        case aiEntityType_DyingVehicle:
            if (physics != nullptr &&
                static_cast<const aiVehiclePhysics*>(physics)->m_dyingState == aiVehicleDyingState_Done)
                MarkDead(*entity);
            break;
        case aiEntityType_DyingShip:
            if (physics != nullptr && static_cast<const aiShipPhysics*>(physics)->m_dyingState == aiShipDyingState_Done)
                MarkDead(*entity);
            break;
        // A spotlight has no dying form here: it counts as dead as soon as its health is 0 or
        // less.
        case aiEntityType_Spotlight:
            if (entity->currentHealth <= 0.0f)
                MarkDead(*entity);
            break;
        default:
            break;
        }
    }
}

void aiEntityManager::UpdateTerrainAvoidance(aiEntityType type)
{
    const aiEntityComponents* table = GetComponents(type);
    // Both components are needed: the physics record gives the position and the avoidance record
    // takes the result.
    if (table == nullptr || !table->HasComponent(aiEntityComponentType_AvoidanceData) ||
        !table->HasComponent(aiEntityComponentType_Physics))
        return;
    const twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
    const int32_t playerId = GetPlayerEntityId();
    // Each slot writes its own avoidance record and its own actor's flag, reading the terrain
    // and its own records only: blocks of slots go to the job workers.
    const int32_t capacity = table->GetCapacity();
    JobSystem_ForEachTask("aiEntityManager terrain avoidance", aiUpdate_EntityBlocks(size_t(std::max(capacity, 0))),
                          [&](uint32_t block)
                          {
                              const int32_t first = int32_t(block * aiUpdate_EntitiesPerBlock);
                              const int32_t end = std::min(capacity, first + int32_t(aiUpdate_EntitiesPerBlock));
                              for (int32_t slot = first; slot < end; ++slot)
                                  UpdateTerrainAvoidanceSlot(*table, slot, type, scenes, playerId);
                          });
}

void aiEntityManager::UpdateTerrainAvoidanceSlot(const aiEntityComponents& table, int32_t slot, aiEntityType type,
                                                 const twPhysicsSceneManager* scenes, int32_t playerId)
{
    if (table.GetStatus(slot) != aiComponentStatus_Active)
        return;
    const auto* physics = static_cast<const aiPhysics*>(table.GetElement(slot, aiEntityComponentType_Physics));
    auto* avoidance = static_cast<aiAvoidanceData*>(table.GetElement(slot, aiEntityComponentType_AvoidanceData));
    if (physics == nullptr || avoidance == nullptr)
        return;
    const aiPhysicsState& state = physics->m_trajectory;
    const maVector3D velocity = Scaled(ForwardOf(state.m_orientation), state.m_speed);
    const float lookAhead = 0.5f;
    // The hint is local to this slot and serves both queries, so job blocks share none of it.
    twTerrainQueryHint hint;
    // Without a scene manager the ground counts as height 0, here and at the point ahead.
    const float here = scenes != nullptr ? scenes->GetGroundHeightNear(state.m_position, 150.0f, &hint) : 0.0f;
    // The second point lies half a second ahead along the velocity: at a speed of 100 it is 50
    // units away.
    const maVector3D ahead(state.m_position.x + velocity.x * lookAhead, state.m_position.y + velocity.y * lookAhead,
                           state.m_position.z + velocity.z * lookAhead);
    const float there = scenes != nullptr ? scenes->GetGroundHeightNear(ahead, 150.0f, &hint) : 0.0f;
    avoidance->groundNormal = maVector3D(0.0f, 1.0f, 0.0f);
    // The lower ground is kept here, but the smaller clearance below. At height 120 over ground
    // 20, with the point ahead at 115 over ground 60, the ground height is 20, the second height
    // 60 and the height above ground min(100, 55) = 55.
    avoidance->groundHeight = std::min(here, there);
    avoidance->secondHeight = there;
    avoidance->heightAboveGround = std::min(state.m_position.y - here, ahead.y - there);
    std::memset(avoidance->passWords, 0, sizeof(avoidance->passWords));
    aiEntity* owner = GetEntity(int32_t(physics->m_entityId));
    const cnCollisionModel* ownModel = owner != nullptr ? owner->GetCollisionModel() : nullptr;
    avoidance->radius = ownModel != nullptr ? ownModel->GetScaledRadius() : 0.0f;
    // A negative radius marks an empty neighbour, and ApplyAvoidanceFlags tests for it. Zeroing
    // alone wouldn't do, since a radius of 0 counts as filled.
    for (aiAvoidanceNeighbour& neighbour : avoidance->neighbours)
    {
        std::memset(&neighbour, 0, sizeof(neighbour));
        neighbour.radius = -1.0f;
    }
    aiEntity* entity = GetEntity(int32_t(physics->m_entityId));
    // A dying aircraft gets its terrain record but its node flag is left alone.
    if (entity != nullptr && entity->GetCollisionModel() != nullptr && type != aiEntityType_DyingAircraft)
    {
        // The neighbours were emptied just above, so at this point the outcome rests on the other
        // two tests: the player and any entity with physics flag 0x4 set have the node flag
        // cleared.
        const bool steer = int32_t(physics->m_entityId) != playerId && (physics->m_physicsFlags & 0x4) == 0 &&
                           avoidance->neighbours[0].radius < 0.0f;
        SetAvoidanceNodeFlag(entity->GetCollisionModel(), steer);
    }
}

void aiEntityManager::UpdateVehicleTerrainCells()
{
    // The terrain cell table comes with the paged terrain; no vehicle asks for cells yet.
}

void aiEntityManager::UpdatePlayerFlags(aiEntity* player)
{
    if (player == nullptr)
        return;
    // Modification access is asked for because the flags are written back below.
    auto* physics = static_cast<aiPhysics*>(GetComponent(*player, aiEntityComponentType_Physics,
                                                         aiComponentAccess_Modification));
    if (physics == nullptr)
        return;
    // The three bits are cleared first and then set again as they apply, so none is left over from
    // an earlier frame. The other bits are kept.
    uint32_t flags = physics->m_physicsFlags & ~(kPlayerFlag_AceKill | kPlayerFlag_Bomber | kPlayerFlag_BombingView);
    if (player->GetUnitType() == aiUnitType_Bomber)
        flags |= kPlayerFlag_Bomber;
    // The ace-kill zone flies the player: its own flight step is skipped.
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    if (aceKill != nullptr && aceKill->IsDrivingPlayer())
        flags |= kPlayerFlag_AceKill;
    physics->m_physicsFlags = flags;
}

void aiEntityManager::ApplyAvoidanceFlags()
{
    // Despite its name, a nonzero value means that a kicked batch has still to be waited for. It
    // is cleared after the wait, so a frame without a new batch goes straight on.
    if (m_avoidanceDone != 0)
    {
        m_avoidanceEvent.Wait();
        m_avoidanceDone = 0;
    }
    static const aiEntityType k_types[] = {aiEntityType_SimpleAIAircraft, aiEntityType_ComplexAIAircraft,
                                           aiEntityType_PlayerAircraft, aiEntityType_DyingAircraft};
    for (aiEntityType type : k_types)
    {
        const aiEntityComponents* table = GetComponents(type);
        if (table == nullptr || !table->HasComponent(aiEntityComponentType_AvoidanceData))
            continue;
        // Each slot sets its own actor's flag: blocks of slots on the job workers.
        const int32_t capacity = table->GetCapacity();
        JobSystem_ForEachTask(
            "aiEntityManager avoidance flags", aiUpdate_EntityBlocks(size_t(std::max(capacity, 0))),
            [&](uint32_t block)
            {
                const int32_t first = int32_t(block * aiUpdate_EntitiesPerBlock);
                const int32_t end = std::min(capacity, first + int32_t(aiUpdate_EntitiesPerBlock));
                for (int32_t slot = first; slot < end; ++slot)
                {
                    if (table->GetStatus(slot) != aiComponentStatus_Active)
                        continue;
                    const auto* avoidance =
                        static_cast<const aiAvoidanceData*>(table->GetElement(slot, aiEntityComponentType_AvoidanceData));
                    const auto* physics =
                        static_cast<const aiPhysics*>(table->GetElement(slot, aiEntityComponentType_Physics));
                    // A radius of 0 or more means the first neighbour is filled, and such a slot
                    // is left as it is. This pass only ever sets the flag; clearing it is the work
                    // of UpdateTerrainAvoidanceSlot.
                    if (avoidance == nullptr || physics == nullptr || avoidance->neighbours[0].radius >= 0.0f)
                        continue;
                    aiEntity* entity = GetEntity(int32_t(physics->m_entityId));
                    if (entity != nullptr && entity->GetCollisionModel() != nullptr)
                        SetAvoidanceNodeFlag(entity->GetCollisionModel(), true);
                }
            });
    }
}

// ---------------------------------------------------------------------------
void aiEntityManager::UpdateAircraftControlFlags()
{
    const int32_t playerId = GetPlayerEntityId();
    for (aiEntity* entity : m_activeList.GetEntities())
    {
        if (!EntityUpdateIsAircraftType(entity->currentType))
            continue;
        const auto* controls = static_cast<const aiControls*>(GetComponent(*entity, aiEntityComponentType_Controls));
        if (controls == nullptr)
            continue;
        if (controls->controlFlags & aiControlFlag_FirePrimaryAlt)
        {
            StartPlaneSoundRamp(entity->GetId());
            // Ids below 0 mean that there is no local player, so there is nobody to warn of the
            // threat.
            if (playerId >= 0)
                if (aiPlayerTargetSelector* targets = aiPlayerTargets_GetLocal())
                    targets->AddThreat(entity->GetId());
        }
        if (!entity->IsDead())
        {
            // The fire flags go through the network rules into a copy, so the entity's own
            // controls stay as the logic wrote them.
            const aiControls fire = {aiNetwork_WeaponFireFlags(*entity, controls->controlFlags), controls->controlFlags2};
            entity->UpdateWeaponFiring(&fire);
        }
    }
}

void aiEntityManager::BufferBuildingDamage(int32_t entityId, const evEvent_DamageEffect& damage)
{
    // Asking the map for an id it doesn't hold creates an empty queue, so the first hit needs no
    // set-up. Nothing is applied until UpdateBufferedBuildingDamage runs.
    m_bufferedBuildingDamage[entityId].push_back(damage);
}

void aiEntityManager::UpdateBufferedBuildingDamage()
{
    for (auto& [entityId, queue] : m_bufferedBuildingDamage)
    {
        aiEntity* entity = GetEntity(entityId);
        size_t i = 0;
        while (i < queue.size())
        {
            evEvent_DamageEffect merged = queue[i];
            size_t next = i + 1;
            // Only neighbouring hits from one source are joined. Amounts of 10 and 5 from A, 3
            // from B and 2 from A become three hits: 15, 3 and 2. The joined hit keeps the other
            // fields of the first.
            while (next < queue.size() && queue[next].m_source == merged.m_source)
                merged.m_amount += queue[next++].m_amount;
            // Damage for an entity that no longer exists is dropped, as is a joined amount of 0 or
            // less.
            if (entity != nullptr && merged.m_amount > 0.0f)
                entity->TakeDamage(merged);
            i = next;
        }
        // The queue is emptied but its entry stays in the map, ready for the next hits on that
        // entity.
        queue.clear();
    }
}

void aiEntityManager::UpdateFlakBatteries(float)
{
    aiStandInCalls_Add("aiEntityManager:UpdateFlakBatteries");
}

// ---------------------------------------------------------------------------
void aiEntityManager::AddEntitiesUpdateJobs(JobBatch& batch)
{
    const aiEntityComponents* table = GetComponents(aiEntityType_ComplexAIAircraft);
    if (table != nullptr && table->GetCapacity() > 0)
        m_entitiesUpdate = std::make_unique<aiEntitiesUpdate>(*table, 8u, &batch, aiEntityJobTable,
                                                              ivResults_GetGameRegistry());
    aiSearchlightJobs_Add(*this, batch);
}

void aiEntityManager::AddCollisionToActorJobs(JobBatch& batch)
{
    const twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
    const phyScene* scene = scenes != nullptr ? scenes->GetScene() : nullptr;
    const int32_t actors = scene != nullptr ? int32_t(scene->GetActorCount()) : 0;
    const int32_t models = int32_t(GetCollisionModelPoolCount());
    // The jobs take models and actors as matching one to one. When the counts differ nothing is
    // added, neither jobs nor signal event.
    if (actors != models)
    {
        crLog_Fatal("Part of the CollisionToActor job makes the assumption that there are the same number of actors "
                    "(%d) as there are collision(%d) models.  It cannot proceed.\n",
                    actors, models);
        return;
    }
    const uint32_t constants = dfConstants_IsInitialised() ? dfConstants_GetSmallSize() : 0;
    std::vector<TypeJobs> plan;
    int32_t expected = 0;
    for (int32_t type = 0; type < aiEntityType_Count; ++type)
    {
        aiEntityComponents* table = GetComponents(type);
        if (table == nullptr || table->GetCapacity() <= 0 || !table->HasComponent(aiEntityComponentType_Physics))
            continue;
        const int32_t p = int32_t(table->GetBlock(aiEntityComponentType_Physics).descriptor.elementSize);
        const int32_t perJob = aiUpdate_CollisionEntitiesPerJob(table->GetCapacity(), p, constants);
        // The jobs are counted over all the actors, not over the table's slots, so each entity
        // type gets a set that covers the whole model pool.
        const int32_t jobs = aiUpdate_JobCount(actors, perJob);
        plan.push_back({table, perJob, jobs});
        expected += jobs;
    }
    int32_t added = 0;
    // The list is created with the exact total and only when there is one; a null list makes the
    // loops below add nothing.
    JobList* list = expected > 0 ? batch.AddJobList(uint32_t(expected)) : nullptr;
    aiCollisionModelPool* pool = GetCollisionModelPool();
    for (const TypeJobs& type : plan)
    {
        const aiEntityComponentBlock& physics = type.table->GetBlock(aiEntityComponentType_Physics);
        crLog_Info("UpdateCollisionModelsJob for entity type %d, %d jobs\n", int(type.table->GetType()), type.jobs);
        for (int32_t i = 0; i < type.jobs && list != nullptr; ++i)
        {
            // The range picks the models and enable bytes of this job. The physics data and active
            // bytes are passed from their start with the full capacity, so a job can look up any
            // slot of the table.
            const aiUpdateJobRange range = aiUpdate_JobRange(i, type.perJob, actors);
            Job* job = list->AddJob(&cnCollisionJobTable[0]);
            if (job == nullptr)
                break;
            const uint32_t* constants = dfConstants_IsInitialised() ? dfConstants_GetSmallTable() : nullptr;
            job->SetPointer(aiKernelWord_Input0 + 0, pool != nullptr ? pool->GetModels() + range.first : nullptr);
            job->SetPointer(aiKernelWord_Input0 + 1, constants);
            job->SetPointer(aiKernelWord_Input0 + 2, pool != nullptr ? pool->GetEnableBytes() + range.first : nullptr);
            job->SetPointer(aiKernelWord_Input0 + 3, physics.store != nullptr ? physics.store->GetData() : nullptr);
            job->SetPointer(aiKernelWord_Input0 + 4, type.table->GetActiveBytes() != nullptr
                                                         ? type.table->GetActiveBytes()->Bytes()
                                                         : nullptr);
            job->SetWord(aiKernelWord_Count, uint32_t(range.count));
            job->SetWord(aiKernelWord_Scalar2, physics.descriptor.elementSize);
            job->SetWord(aiKernelWord_Scalar3, uint32_t(type.table->GetCapacity()));
            job->SetWord(aiKernelWord_Scalar4, uint32_t(sizeof(cnCollisionModel)));
            ++added;
        }
    }
    // A list that couldn't be made, or a job that was refused, shows up here as a shortfall.
    if (added != expected)
        crLog_Fatal("You didn't add it up right.  We expected %d jobs, we got %d\n", expected, added);
    // The number really added is kept, not the number planned, and OnSimulationBatchKicked reads
    // it.
    m_collisionToActorJobs = added;
    batch.AddSignalEvent(&m_collisionToActorEvent);
    m_collisionToActorDone = 0;
    crLog_Info("GodBatch, Stage 2: The Collision To Actor set has been added\n");
}

void aiEntityManager::AddAvoidanceJobs(JobBatch& batch)
{
    const twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
    const phyScene* scene = scenes != nullptr ? scenes->GetScene() : nullptr;
    const utlAlignedBoxTree* tree = scene != nullptr ? scene->GetTree() : nullptr;
    // The tree's capacity is used, not its present fill, so the plan still holds when the tree
    // fills up.
    const int32_t nodes = tree != nullptr ? int32_t(tree->capacity) : 0;
    const int32_t stride = int32_t(sizeof(utlAlignedBoxTreeNode));
    static const aiEntityType k_types[] = {aiEntityType_SimpleAIAircraft, aiEntityType_ComplexAIAircraft,
                                           aiEntityType_PlayerAircraft, aiEntityType_DyingAircraft};
    std::vector<TypeJobs> plan;
    int32_t expected = 0;
    for (aiEntityType type : k_types)
    {
        aiEntityComponents* table = GetComponents(type);
        if (table == nullptr || table->GetCapacity() <= 0 || !table->HasComponent(aiEntityComponentType_AvoidanceData) ||
            !table->HasComponent(aiEntityComponentType_Physics))
            continue;
        const int32_t p = int32_t(table->GetBlock(aiEntityComponentType_Physics).descriptor.elementSize);
        const int32_t perJob = aiUpdate_AvoidanceEntitiesPerJob(nodes, stride, p);
        // Unlike the collision jobs, these are split over the slots of the type's own table.
        const int32_t jobs = aiUpdate_JobCount(table->GetCapacity(), perJob);
        plan.push_back({table, perJob, jobs});
        expected += jobs;
    }
    JobList* list = expected > 0 ? batch.AddJobList(uint32_t(expected)) : nullptr;
    int32_t added = 0;
    for (const TypeJobs& type : plan)
    {
        const aiEntityComponentBlock& physics = type.table->GetBlock(aiEntityComponentType_Physics);
        const aiEntityComponentBlock& avoidance = type.table->GetBlock(aiEntityComponentType_AvoidanceData);
        const uint32_t p = physics.descriptor.elementSize;
        int32_t typeJobs = 0;
        for (int32_t i = 0; i < type.jobs && list != nullptr; ++i)
        {
            const aiUpdateJobRange range = aiUpdate_JobRange(i, type.perJob, type.table->GetCapacity());
            Job* job = list->AddJob(&aiAvoidanceJobTable[0]);
            if (job == nullptr)
                break;
            // Avoidance records have a fixed size and physics elements the size their table gives,
            // so each pointer steps by its own stride. Both start at the same slot, which keeps
            // entry i of one matched to entry i of the other.
            uint8_t* avoidanceData = avoidance.store != nullptr
                                         ? avoidance.store->GetData() + size_t(range.first) * aiUpdate_AvoidanceRecordSize
                                         : nullptr;
            job->SetPointer(aiKernelWord_Input0 + 0, avoidanceData);
            job->SetPointer(aiKernelWord_Input0 + 1, dfConstants_IsInitialised() ? dfConstants_GetSmallTable() : nullptr);
            job->SetPointer(aiKernelWord_Input0 + 2,
                            physics.store != nullptr ? physics.store->GetData() + size_t(range.first) * p : nullptr);
            job->SetPointer(aiKernelWord_Input0 + 3, const_cast<utlAlignedBoxTree*>(tree));
            job->SetPointer(aiKernelWord_Input0 + 4, tree != nullptr ? tree->userData : nullptr);
            // Input and output are the same records: the job updates them in place, and the ranges
            // don't overlap between jobs.
            job->SetPointer(aiKernelWord_Output, avoidanceData);
            job->SetWord(aiKernelWord_Count, uint32_t(range.count));
            job->SetWord(aiKernelWord_Scalar2, p);
            ++typeJobs;
        }
        crLog_Info("Added %d avoidance jobs for entity type %d\n", typeJobs, int(type.table->GetType()));
        added += typeJobs;
    }
    if (added != expected)
        crLog_Error("Problem setting up avoidance job list.  There were supposed to be %d jobs, but %d were added\n",
                    expected, added);
    m_avoidanceJobs = added;
    batch.AddSignalEvent(&m_avoidanceEvent);
    crLog_Info("GodBatch, Stage 7: The aiAvoidance set has been added\n");
    // Until the batch is kicked there is nothing to wait for, and a nonzero value would make
    // ApplyAvoidanceFlags wait on an event that nobody has started.
    m_avoidanceDone = 0;
}

void aiEntityManager::OnSimulationBatchKicked()
{
    if (m_collisionToActorJobs > 0 || m_collisionToActorDone == 0)
        m_collisionToActorDone = 1;
    // From here on the next ApplyAvoidanceFlags waits for the avoidance event, just as the kicked
    // mark below makes the next Update1 wait for the entities update.
    m_avoidanceDone = 1;
    if (m_entitiesUpdate != nullptr)
        m_entitiesUpdate->SetKicked(true);
    aiSearchlightJobs_OnKicked();
}
