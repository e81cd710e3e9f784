/*
 * Builds one job batch from the managers present and, on each simulation step, does the
 * main-thread work before kicking that batch. The jobs may then run on after SimulationStep
 * returns, until the next step, a rebuild or the destructor waits for them. The flag m_kicked
 * links these paths by telling WaitForSimulation whether a run is outstanding. FinaliseGodBatch
 * must come after the managers are created, since it looks them up at that moment.
 */
#include "Metagame/ME_InGameFocusObject.h"

#include "AI/AI_EntityManager.h"
#include "AI/AI_MissionManagers.h"
#include "AI/AI_PlayerAircraftEntity.h"
#include "AI/AI_PlayerInput.h"
#include "AI/AI_SwarmActorBridge.h"
#include "AI/Events/EV_EventQueue.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Job/JOB_Batch.h"
#include "PHY_Scene.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
constexpr uint32_t kBatchCommands = 128;
} // namespace

meInGameFocusObject::meInGameFocusObject(fwFlowNode* owner, const char*) : m_owner(owner)
{
    // A second object is reported but still becomes the instance.
    if (GetInstance() != nullptr)
        crSingleton_ReportCreatedTwice();
    SetInstance(this);
}

meInGameFocusObject::~meInGameFocusObject()
{
    // The wait comes first because resetting the batch destroys it, and its jobs may still be
    // running.
    WaitForSimulation();
    m_batch.reset();
    // Cleared only if still registered, so destroying an older object leaves a newer one in place.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

void meInGameFocusObject::FinaliseGodBatch()
{
    // Assigning the new batch destroys the old one, so a run in progress has to end first.
    WaitForSimulation();
    m_batch = std::make_unique<JobBatch>("SimulationGodBatch", 0, 0, int32_t(kBatchCommands), 1);
    aiEntityManager* entities = aiEntityManager::GetInstance();
    twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
    phyScene* scene = scenes != nullptr ? scenes->GetScene() : nullptr;
    // A missing manager adds no jobs; one created later takes part only after the batch is built
    // again.
    if (entities != nullptr)
        entities->AddEntitiesUpdateJobs(*m_batch);
    // Collision models meet actors only where a physics scene holds them.
    if (entities != nullptr && scene != nullptr)
        entities->AddCollisionToActorJobs(*m_batch);
    if (scene != nullptr)
        scene->AddJobs(*m_batch);
    // Stage 5: the weapon kernels and the weapon system's completion event.
    if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
        weapons->AddJobs(*m_batch);
    // Stage 4 (projectiles) comes with its subsystem. Stage 6: the query manager's jobs.
    if (aiQueryManager* queries = aiQueryManager::GetInstance())
        queries->InitialiseJobBatch(*m_batch);
    if (entities != nullptr)
        entities->AddAvoidanceJobs(*m_batch);
}

void meInGameFocusObject::WaitForSimulation()
{
    if (m_batch != nullptr && m_kicked)
        m_batch->WaitForAllJobsToFinish(false);
    // Clearing the flag makes repeated waits return at once until the next kick.
    m_kicked = false;
}

void meInGameFocusObject::SimulationStep(float timeStep)
{
    aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr)
        return;
    // Counted after the check above, so the frame number stands still while there is no entity
    // manager.
    ++m_frameNumber;
    if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
        wsWeaponSystem_Update(*weapons, timeStep);
    entities->Update1(timeStep);
    entities->Update2(timeStep);
    evEventManager* events = evEventManager::GetInstance();
    if (events != nullptr)
        events->DispatchEvents();
    // The player's view change (free look in and out).
    if (aiPlayerAircraftEntity* player = aiPlayerInput::GetPlayer())
        if (player->m_input != nullptr)
            player->m_input->ConsumeViewChangeRequest();
    entities->UpdateBufferedBuildingDamage();
    aiSwarmActorBridge* swarms = entities->GetSwarmActorBridge();
    if (swarms != nullptr)
        swarms->WaitSwarmActorBatches();
    entities->UpdateAircraftControlFlags();
    // This is the only call in the step that receives the pause flag; the other updates get the
    // same time step whether paused or not.
    if (swarms != nullptr)
        swarms->UpdateSwarmActors(m_paused, timeStep);

    // The batch runs for the next frame once its previous run has finished (every stage was
    // waited for above).
    if (m_batch != nullptr)
    {
        // The wait must precede the calls below, which set up the scene, weapons and queries for
        // the coming run; otherwise they could change data under jobs still working.
        WaitForSimulation();
        twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
        if (phyScene* scene = scenes != nullptr ? scenes->GetScene() : nullptr)
            scene->SetTimeStep(timeStep);
        if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
            weapons->PrepareJobs(timeStep);
        if (aiQueryManager* queries = aiQueryManager::GetInstance())
            queries->SetBatchInFlight();
        m_batch->Kick();
        // Without this flag the next wait would return immediately, and the batch could be kicked
        // again or destroyed while running.
        m_kicked = true;
        entities->OnSimulationBatchKicked();
    }
}

// Also 0 before the first step, so 0 alone does not prove that the game object is absent.
uint32_t meInGame_GetFrameNumber()
{
    const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
    return game != nullptr ? game->GetFrameNumber() : 0;
}

void meInGameFocusObject::Update() {}
void meInGameFocusObject::OnReceiveSignal(const char*, const char*) {}
bool meInGameFocusObject::UpdateInput() { return true; }
void meInGameFocusObject::RenderFrame(float) {}
void meInGameFocusObject::CacheScreens(int32_t) {}
bool meInGameFocusObject::CreateScreens() { return false; }
void meInGameFocusObject::KickSimulation(float) {}
void meInGameFocusObject::WorldStep(bool, bool) {}
void meInGameFocusObject::SetState(InGameFocusObjectState state) { m_state = state; }
void meInGameFocusObject::HidePauseScreen() {}
void meInGameFocusObject::PauseForDemo() {}
void meInGameFocusObject::ToggleScoreboard() {}
// Sets the count instead of adding to it: two requests in a row still leave 2.
void meInGameFocusObject::RequestCatchUpFrames() { m_forcedSteps = 2; }
void meInGameFocusObject::SetPacingHooks(ClockFunction, SleepFunction, void*) {}
