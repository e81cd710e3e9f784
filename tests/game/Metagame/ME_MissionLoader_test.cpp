// The mission loader stepped in-process over the packed test mission: its step names, pools,
// waits, "quittest", IO errors and the teardown after a load that stopped anywhere.
#include "PM_Texture.h"
#include "Metagame/ME_MissionLoader.h"
#include "AI/Network/AI_NetPhysicsLODManager.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "Database/DB_XmlObjectFile.h"

#include <gtest/gtest.h>
#include <lua.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "../Collision/CN_CollisionTestSupport.h"
#include "DevSupport/DebugPages/Entities/DP_AceKillOcclusion.h"
#include "DevSupport/TW_DebugControls.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "AI/World/AI_ModelInstances.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/World/AI_SwarmActorBridge.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Swarms/GFX_SwarmVehicleEffects.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Graphics/Simulation/Cameras/GFX_PlayerCameras.h"
#include "Graphics/Simulation/Cameras/GFX_HandyCam.h"
#include "Graphics/GFX_RenderBuffer.h"
#include "PM_ShaderSymbols.h"
#include "AI/Flight/AI_LandMarkEntity.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Memory/MEM_PoolTable.h"
#include "FileIO/FI_AsyncTestSupport.h"
#include "Graphics/Scene/Environmental/GFX_LandMarkSettings.h"
#include "Graphics/Scene/Environmental/GFX_LandMarkStreaming.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Scene/Swarms/GFX_PlaneStreamingManager.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Events/AI_SoundHooks.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI_MissionTestSupport.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionSettings.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Core/CO_TimeManager.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Effects/GFX_EffectListeners.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_MissionEnvironment.h"
#include "Graphics/GFX_MissionLights.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "Sound/SO_PilotBanter.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Graphics/Scene/Cameras/GFX_CutsceneCamera.h"
#include "Job/JOB_TestSupport.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Core/CO_LocalisedStrings.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include <unistd.h>
#include <climits>
#include <cstring>
#include "TW_TestSupport.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "AI/World/AI_StateHash.h"
#include "Metagame/ME_CommonMissionData.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Metagame/State/ME_StatisticsDatabase.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorCrewDefinition.h"
#include "Metagame/Simulation/ME_StatisticsEventListener.h"
#include "SL_SSAOConfig.h"
#include "PHY_JobCollisionModelManager.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_Material.h"
#include "StandardGame/CS_SequenceData.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
const char* const kWads[] = {"wads/missions/test_mission.wad.w32", "wads/mdata.wad.w32", "wads/littlepeople.wad.w32",
                             "wads/crew/common.wad.w32", "cutscenes/ace_kill.wad.w32",
                             "cutscenes/animated_landmarks.wad.w32", "deathsequences/planes.db.w32"};

std::vector<std::pair<int32_t, bool>>& PoolTrace()
{
    static std::vector<std::pair<int32_t, bool>> trace;
    return trace;
}

// The innermost name of the thread's named call stack at each pool push or pop.
std::vector<std::string>& PoolTraceLabels()
{
    static std::vector<std::string> labels;
    return labels;
}

void RecordPool(int32_t pool, bool push, void*)
{
    PoolTrace().emplace_back(pool, push);
    const char* label = mem_GetScopeLabel(mem_GetScopeLabelCount() - 1);
    PoolTraceLabels().emplace_back(label != nullptr ? label : "");
}

// Every singleton a mission load makes; none may be left behind by a teardown.
std::vector<std::string> LiveSingletons()
{
    std::vector<std::string> live;
    auto check = [&live](bool exists, const char* name) {
        if (exists)
            live.emplace_back(name);
    };
    check(aiCutsceneManager::GetInstance() != nullptr, "aiCutsceneManager");
    check(phyJobCollisionModelManager::GetInstance() != nullptr, "phyJobCollisionModelManager");
    check(meCommonMissionData::GetInstance() != nullptr, "meCommonMissionData");
    check(slMaterial_GetTextureSource() != nullptr, "the materials' texture source");
    check(luaScriptEnvironment::GetInstance() != nullptr, "luaScriptEnvironment");
    check(meCheckpointManager::GetInstance() != nullptr, "meCheckpointManager");
    check(wsWeaponSystem::GetInstance() != nullptr, "wsWeaponSystem");
    check(evEventManager::GetInstance() != nullptr, "evEventManager");
    check(twPhysicsSceneManager::GetInstance() != nullptr, "twPhysicsSceneManager");
    check(cnCollisionManager::GetInstance() != nullptr, "cnCollisionManager");
    check(meStatisticsDatabase::GetInstance() != nullptr, "meStatisticsDatabase");
    check(meStatisticsEventListener::GetInstance() != nullptr, "meStatisticsEventListener");
    check(dsDebugMessage::GetInstance() != nullptr, "dsDebugMessage");
    check(aiAceKillZoneManager::GetInstance() != nullptr, "aiAceKillZoneManager");
    check(aiEntityManager::GetInstance() != nullptr, "aiEntityManager");
    check(aiEKZManager::GetInstance() != nullptr, "aiEKZManager");
    check(aiMission::GetInstance() != nullptr, "aiMission");
    check(gfxHUDManager::GetInstance() != nullptr, "gfxHUDManager");
    check(gfxSpotLightManager::GetInstance() != nullptr, "gfxSpotLightManager");
    check(gfxLightManager::GetInstance() != nullptr, "gfxLightManager");
    check(gfxLensFlare::GetInstance() != nullptr, "gfxLensFlare");
    check(gfxSwarmPlaneShadowManager::GetInstance() != nullptr, "gfxSwarmPlaneShadowManager");
    check(gfxCloudscape::GetInstance() != nullptr, "gfxCloudscape");
    check(gfxLandMarkBuildings::GetInstance() != nullptr, "gfxLandMarkBuildings");
    check(gfxPlaneEffectsListener::GetInstance() != nullptr, "gfxPlaneEffectsListener");
    check(gfxShipEffectsListener::GetInstance() != nullptr, "gfxShipEffectsListener");
    check(soPilotBanter::GetInstance() != nullptr, "soPilotBanter");
    check(gfxParticleEffectManager::GetInstance() != nullptr, "gfxParticleEffectManager");
    check(meGameState::GetInstance() != nullptr && meGameState::GetInstance()->GetMissionSpec() != nullptr,
          "mission spec");
    check(dbObjectManager::GetInstance() != nullptr &&
              dbObjectManager::GetInstance()->GetRootFolder()->FindSubFolder("RTUHelper") != nullptr,
          "RTUHelper");
    return live;
}

// The dataflow constants and the game's clock, whose scaled step the surface entities read,
// made as the game makes them; gone again with the effect trace however the test ends.
struct GameClock
{
    bool ownsConstants = !dfConstants_IsInitialised();
    GameClock()
    {
        if (ownsConstants)
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        coTimeManager::CreateInstance();
    }
    ~GameClock()
    {
        gfxPlaneEffects_SetStartTrace(nullptr);
        coTimeManager::DestroyInstance();
        if (ownsConstants)
            dfConstants_Shutdown();
    }
    GameClock(const GameClock&) = delete;
    GameClock& operator=(const GameClock&) = delete;
};

// The built demo data copied into the scratch folder as the game's data tree holds it.
class MissionLoaderTest : public twMissionFixture
{
protected:
    void SetUp() override
    {
        twMissionFixture::SetUp();
        const std::string data = twBinaryDir() + "/data/";
        m_built = !twReadFile(data + kWads[0]).empty();
        for (const char* folder : {"wads", "wads/missions", "wads/crew", "cutscenes", "deathsequences", "scripts"})
            mkdir(folder, 0755);
        for (const char* wad : kWads)
            WriteText(wad, twReadFile(data + wad));
        for (const char* name : {"master.lua", "cutscenecameras.lua", "save.lua", "networkmaster.lua"})
            WriteText((std::string("scripts/") + name).c_str(),
                      twReadFile(twBinaryDir() + "/../../data/scripts/" + name));
        meGameState::GetInstance()->SetMissionName("test_mission");
        // The crew types the plane actors name (the crew start-up needs their definitions).
        for (const char* crewType : {"Pilot", "Gunner"})
            Make<gfxSwarmActorCrew::CrewDefinition_Prototype>(root->CreateFolderPath("global/crewdefinitions"), crewType);
        // The global records the collision manager reads.
        Make<cnCollisionSettings>(root->CreateFolderPath("global/ai"), "CollisionSettings");
        // The enemy kill zone's parameters, which its manager must find.
        Make<aiEKZParameters>(root->CreateFolderPath("global/ai"), "EnemyKillZone");
        // The level environment every level falls back to, with its one stage; no ocean (there is
        // no water texture pack here, and a level with water would need one).
        gfxLevelEnvironmentSettings* level =
            Make<gfxLevelEnvironmentSettings>(root->CreateFolderPath("global/environment"), "default");
        level->StageList.push_back(gfxStageSettings());
        level->Oceaninfo.Enabled = false;
        // The landmark buildings' LOD limits and lists.
        dbFolder* landmarks = root->CreateFolderPath("global/swarms/landmarks");
        Make<gfxLandmarkLODSettings>(landmarks, "lodsettings");
        Make<gfxLandmarkReflectionList>(landmarks, "landmarkReflectionList");
        Make<gfxLandmarkLod0DisableList>(landmarks, "landmarkLod0DisableList");
        // The flak gun's properties (its weapon point) and its shell.
        gfxSwarmActorProperties* flak = new gfxSwarmActorProperties();
        flak->SetName("Flak88");
        flak->WeaponPoints.push_back(crString("Flak88Shell"));
        root->CreateFolderPath("global/swarms/Vehicles")->AddObject(flak, false);
        wsWeaponSpecProxy* shell = new wsWeaponSpecProxy();
        shell->SetName("Flak88Shell");
        shell->Type = uint32_t(wsWeaponType_Flak);
        root->CreateFolderPath("global/weapons")->AddObject(shell, false);
        // The physics send levels of detail a network mission needs.
        const std::string lod = twBinaryDir() + "/../../data/databases/global/network/netphysicslod.db.xml";
        ASSERT_TRUE(dbXmlObjectReader_ReadFile(types, root->CreateFolderPath("global/network"), lod.c_str(), nullptr,
                                               false));
        PoolTrace().clear();
        meMissionLoader_SetPoolTrace(RecordPool, nullptr);
    }

    void TearDown() override
    {
        meMissionLoader_SetPoolTrace(nullptr, nullptr);
        twMissionFixture::TearDown();
    }

    // Steps until the loader answers true or the step limit is reached; the step names seen.
    static std::vector<std::string> Run(meMissionLoader& loader, int32_t limit = 1000)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < limit; ++i)
        {
            const std::string name = loader.GetStepName();
            if (names.empty() || names.back() != name)
                names.push_back(name);
            if (loader.Step())
                break;
        }
        if (names.back() != loader.GetStepName())
            names.emplace_back(loader.GetStepName());
        return names;
    }

    // The pools held after the trace: a push without its pop.
    static std::vector<int32_t> HeldPools()
    {
        std::vector<int32_t> held;
        for (const auto& [pool, push] : PoolTrace())
        {
            if (push)
                held.push_back(pool);
            else if (!held.empty() && held.back() == pool)
                held.pop_back();
            else
                ADD_FAILURE() << "pool " << pool << " popped out of order";
        }
        return held;
    }

    bool m_built = false;
    jobTestSystem m_jobs{1};
};

TEST_F(MissionLoaderTest, TheStepTableHasItsSeventyOneNamesAndCompleted)
{
    EXPECT_EQ(meMissionLoader::kStepCount, 71);
    const std::pair<int32_t, const char*> names[] = {{0, "Create RTU Folder"}, {5, "LUA"},
                                                     {7, "Waiting for Mission"}, {9, "MissionSpec"},
                                                     {32, "Swarm Manager"}, {33, "InGameCommon (Init)"},
                                                     {54, "God Batch"}, {60, "Lua Scripts"},
                                                     {68, "InGameCommon (Finish)"}, {70, "Waiting..."},
                                                     {71, "Completed"}, {72, ""}, {-1, ""}};
    for (const auto& [index, name] : names)
        EXPECT_STREQ(meMissionLoader::GetStepName(index), name) << index;
}

TEST_F(MissionLoaderTest, TheTestMissionLoadsInOrderStartsItsScriptsAndUnloadsEverything)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    {
        meInGameFocusObject game;
        meMissionLoader loader;
        twLogCapture log;
        const std::vector<std::string> names = Run(loader);
        ASSERT_TRUE(loader.IsComplete()) << loader.GetStepName();
        const std::string text = log.Text();
        size_t at = 0;
        for (const char* line : {"Changing to mission <test_mission>", "Initializing GFX_PlanetEnvironment",
                                 "meInGameFocusObject::FinaliseGodBatch()"})
        {
            at = text.find(line, at);
            EXPECT_NE(at, std::string::npos) << line;
            if (at == std::string::npos)
                at = 0;
        }
        ASSERT_NE(gfxSwarmPlaneShadowManager::GetInstance(), nullptr);
        EXPECT_EQ(gfxSwarmPlaneShadowManager::GetInstance()->GetShadowCount(), 4);
        EXPECT_EQ(gfxSwarmPlaneShadowManager::GetInstance()->GetDistance(), 30);
        EXPECT_FALSE(loader.HasFailed());
        // Simple vehicles' turret requests are answered by the swarm pass of the loaded level.
        EXPECT_EQ(aiSwarmBridge_GetHooks().stepEffects, &gfxSwarmVehicleEffects_Step);
        ASSERT_EQ(names.size(), 72u);
        for (int32_t i = 0; i <= meMissionLoader::kStepCount; ++i)
            EXPECT_EQ(names[size_t(i)], meMissionLoader::GetStepName(i)) << i;
        loader.FinishLoad();
        // Every step's pool popped again; "GeneralGame" was held from step 33 to step 68.
        EXPECT_TRUE(HeldPools().empty());
        int32_t generalGamePushes = 0;
        for (const auto& [pool, push] : PoolTrace())
            generalGamePushes += pool == coMemoryPoolType_GeneralGame && push ? 1 : 0;
        EXPECT_GE(generalGamePushes, 1);

        // The mission is up: its entities, its scripts started, the god batch built.
        ASSERT_NE(meGameState::GetInstance()->GetMissionSpec(), nullptr);
        ASSERT_NE(aiEntityManager::GetInstance(), nullptr);
        EXPECT_GT(aiEntityManager::GetInstance()->GetEntityCount(), 0);
        ASSERT_NE(aiMission::GetInstance(), nullptr);
        EXPECT_GT(aiMission::GetInstance()->GetScriptManager().GetCompiledCount(), 0u);
        // The particle-effect manager, its effect files and its effect system.
        ASSERT_NE(gfxParticleEffectManager::GetInstance(), nullptr);
        EXPECT_TRUE(gfxParticleEffectManager::GetInstance()->HasEffectSystem());
        EXPECT_NE(gfxParticleEffectManager_GetPrototypeLibrary(), nullptr);
        // The starting-level script ran and its "On_StartingLevel" was called in the load.
        {
            lua_State* state = luaScriptEnvironment::GetInstance()->GetState();
            lua_getglobal(state, "MissionVars");
            ASSERT_TRUE(lua_istable(state, -1));
            lua_getfield(state, -1, "started");
            EXPECT_TRUE(lua_toboolean(state, -1));
            lua_getfield(state, -2, "level");
            EXPECT_EQ(lua_isnumber(state, -1) ? lua_tonumber(state, -1) : -1.0, 1.0);
            lua_pop(state, 3);
        }
        // The wiring of the running game: the plane types fill the registry, every aircraft has a
        // collision model (so a node in the occupancy tree the projectiles test), complex AI
        // aircraft hold their placement's priorities, and the AI's weapon questions are answered.
        {
            const aiMissionSpec* spec = meGameState::GetInstance()->GetMissionSpec();
            ASSERT_NE(gfxSwarmPlaneRegistry::GetInstance(), nullptr);
            ASSERT_NE(spec->GetPhysicsPropertiesArchive(), nullptr);
            // One plane type per plane actor slot, whose pool is the level registry's actor.
            const gfxSwarmSlotRegistry* planeActors = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Plane);
            ASSERT_NE(planeActors, nullptr);
            EXPECT_EQ(int32_t(gfxSwarmPlaneRegistry::GetInstance()->GetSlots().size()),
                      spec->GetSwarmActorIndex()->GetActorCount(gfxSwarmActorType_Plane));
            for (int32_t slot : gfxSwarmPlaneRegistry::GetInstance()->GetSlots())
            {
                EXPECT_EQ(gfxSwarmPlaneRegistry_FindType(slot)->pool, planeActors->GetActor(slot));
                ASSERT_NE(planeActors->GetActor(slot)->GetCollisionPrototype(), nullptr);
                EXPECT_EQ(planeActors->GetActor(slot)->GetCollisionPrototype()->GetSwarmActorType(),
                          gfxSwarmActorType_Plane);
                EXPECT_EQ(planeActors->GetActor(slot)->GetCollisionPrototype()->GetSwarmIndex(), slot);
            }
            EXPECT_NE(aiRemoteCalls_GetWeaponGroupSource(), nullptr);
            int32_t aircraft = 0;
            const aiEntityManager* entities = aiEntityManager::GetInstance();
            for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
            {
                const aiEntity* entity = entities->GetEntity(id);
                if (entity == nullptr || entity->type > aiEntityType_PlayerAircraft || !entity->IsActive())
                    continue;
                SCOPED_TRACE(entity->GetName());
                ++aircraft;
                const gfxPlaneType* type = gfxSwarmPlaneRegistry_FindType(int32_t(entity->swarmActorID));
                ASSERT_NE(type, nullptr);
                EXPECT_NE(type->pool, nullptr);
                EXPECT_NE(entity->GetCollisionModel(), nullptr);
                EXPECT_NE(entity->GetOccupancyNodeID(), aiEntity_NoOccupancy);
                if (entity->type == aiEntityType_ComplexAIAircraft && entity->primaryPriority != -1)
                {
                    const auto* knowledge = static_cast<const aiKnowledgeComplex*>(entity->GetKnowledgeData());
                    ASSERT_NE(knowledge, nullptr);
                    EXPECT_EQ(knowledge->prioritySlots[0].priorityIndex,
                              spec->FindPriorityIndex(entity->primaryPriority));
                }
            }
            EXPECT_GT(aircraft, 0);
        }
        EXPECT_NE(meCheckpointManager::GetInstance(), nullptr);
        // Materials take the textures they bind by name from the effect textures' packs.
        EXPECT_NE(slMaterial_GetTextureSource(), nullptr);
        // The test mission has no ambient-occlusion record of its own: "default" is installed.
        const slSSAOConfig* ssao = slSSAOConfig::GetInstalled();
        ASSERT_NE(ssao, nullptr);
        EXPECT_STREQ(ssao->GetName(), "default");
        // The level's actors by slot: the flak gun (vehicle slot 1) from its properties, and the
        // entities' instances from them.
        for (int32_t kind = 0; kind < gfxSwarmRegistryKind_Count; ++kind)
            EXPECT_NE(gfxSwarmManager_GetRegistry(kind), nullptr) << kind;
        EXPECT_NE(dynamic_cast<gfxSwarmFlakActor*>(
                      gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Vehicle)->GetActor(1)),
                  nullptr);
        EXPECT_EQ(gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Spotlight)->GetActor(0)->GetUsedCount(), 2u);
        // The villagers' six soldiers take the six render records of their infantry actor's store.
        ASSERT_NE(gfxSwarmInfantry_GetStore(0), nullptr);
        EXPECT_EQ(gfxSwarmInfantry_GetStore(0)->GetCount(), 6u);
        EXPECT_EQ(log.Text().find("Not enough instances"), std::string::npos);
        EXPECT_EQ(meCommonMissionData::GetInstance() != nullptr &&
                      meCommonMissionData::GetInstance()->IsWadOpen(),
                  false);
        // Frames over the loaded mission: one world step and one batch kick per update, none
        // while paused.
        {
            twScopedEnvironment environment({"tarnwing", "-renderAllFrames"});
            for (uint32_t frame = 1; frame <= 5; ++frame)
            {
                game.Update();
                EXPECT_EQ(game.GetSimulatedFrameCount(), frame);
                EXPECT_EQ(game.GetKickCount(), frame);
            }
            game.OnReceiveSignal("pause", "");
            game.Update();
            EXPECT_EQ(game.GetSimulatedFrameCount(), 5u);
            EXPECT_EQ(game.GetKickCount(), 5u);
            game.OnReceiveSignal("continue", "");
            game.Update();
            EXPECT_EQ(game.GetKickCount(), 6u);
        }
        game.SimulationStep(1.0f / 30.0f);
        EXPECT_EQ(game.GetKickCount(), 7u);
        game.WaitForSimulation();
    }
    EXPECT_EQ(LiveSingletons(), std::vector<std::string>{});
    EXPECT_EQ(slSSAOConfig::GetInstalled(), nullptr);
    EXPECT_NE(aiSwarmBridge_GetHooks().stepEffects, &gfxSwarmVehicleEffects_Step);
    for (int32_t kind = 0; kind < gfxSwarmRegistryKind_Count; ++kind)
        EXPECT_EQ(gfxSwarmManager_GetRegistry(kind), nullptr) << kind;
    EXPECT_EQ(gfxSwarmDebugBoxActor_Get(), nullptr);
    EXPECT_EQ(gfxSwarmInfantry_GetStore(0), nullptr);
    // The level's plane types, the collision lookup and the weapon-group source went with it.
    EXPECT_EQ(gfxSwarmPlaneRegistry::GetInstance(), nullptr);
    EXPECT_EQ(gfxPlaneStreamingManager::GetInstance(), nullptr);
    EXPECT_EQ(aiRemoteCalls_GetWeaponGroupSource(), nullptr);
}

// The occlusion-zone page over the loaded test mission: the player's aircraft's hit location (its
// type's "Bounds" here, without zones), given two zones after load, shows them one at a time as
// "Cycle occlusion zones" is pressed, back to the first after the last, and draws the shown one;
// the hit-location button stays hidden (one location) and the pick is kept.
TEST_F(MissionLoaderTest, TheOcclusionPageCyclesTheZonesOfALoadedHitLocation)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    meInGameFocusObject game;
    meMissionLoader loader;
    Run(loader);
    ASSERT_TRUE(loader.IsComplete()) << loader.GetStepName();
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = nullptr;
    for (int32_t id = 0; id < entities->GetEntityCount() && player == nullptr; ++id)
        if (const aiEntity* entity = entities->GetEntity(id); entity != nullptr && entity->type == aiEntityType_PlayerAircraft)
            player = entity;
    ASSERT_NE(player, nullptr);
    const cnCollisionModel* model = player->GetCollisionModel();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetHitLocationCount(), 1);
    cnHitLocationTemplate* hitTemplate = model->GetHitLocation(0)->GetTemplate();
    ASSERT_EQ(hitTemplate->GetOcclusionZoneCount(), 0);
    cnTest_AddOcclusionZones(*hitTemplate, {3u, 5u}, 30.0f);

    // The overlay's input alone: the manager needs a font the mission's locked file system cannot
    // give, so the buttons have no size to click and are pressed; the page's lines are checked
    // as it lays them out.
    twScopedEnvironment development({"tarnwing", "-serve", "127.0.0.1"});
    struct Input
    {
        Input() { twDebugInput::CreateInstance(); }
        ~Input() { twDebugInput::DestroyInstance(); }
    } input;
    dpAceKillOcclusion page;
    page.Open();
    page.Select(int32_t(player->GetId()));
    const std::string selected = std::string("[Selected: Spitfire eID=") + std::to_string(player->GetId()) + " pID=" +
                                 std::to_string(player->GetPlacementID()) + "]";
    dpAceKillOcclusion::Layout layout = page.BuildLayout();
    ASSERT_GE(layout.lines.size(), 3u);
    EXPECT_EQ(layout.lines[0].text, selected);
    EXPECT_EQ(layout.lines[1].text, std::string("Hit location: ") + hitTemplate->GetName() + " (" +
                                        hitTemplate->LocationName.c_str() + ") [0/0]");
    EXPECT_EQ(layout.lines[2].text, "Occlusion zone: 0/1");
    const struct
    {
        uint32_t zone;
        const char* line;
    } steps[] = {{1u, "Occlusion zone: 1/1"}, {0u, "Occlusion zone: 0/1"}, {1u, "Occlusion zone: 1/1"}};
    for (const auto& step : steps)
    {
        // Pressed while the frame shows it; an update without a press keeps the pick.
        page.Render();
        ASSERT_FALSE(page.GetZoneButton()->IsHidden());
        twLogCapture log;
        page.GetZoneButton()->Activate();
        page.UpdateOpenPage(0.033f);
        EXPECT_EQ(page.GetZoneIndex(), step.zone);
        EXPECT_EQ(page.GetSelected(), int32_t(player->GetId()));
        layout = page.BuildLayout();
        EXPECT_TRUE(layout.showZoneButton);
        EXPECT_FALSE(layout.showHitLocationButton);
        EXPECT_EQ(layout.lines[2].text, step.line);
        EXPECT_NE(log.Text().find(std::string("dpAceKillOcclusion - ") + step.line), std::string::npos) << log.Text();
    }
    page.Render();
    EXPECT_FALSE(page.GetZoneButton()->IsHidden());
    EXPECT_TRUE(page.GetHitLocationButton()->IsHidden());
    // The shown zone (the second, facing the front) is drawn: its five lines after the box's
    // twelve, before the shown box's twelve.
    ASSERT_EQ(page.GetBatch().lines.size(), 12u + 5u + 12u);
    twDebugLineBatch second;
    dpAceKillOcclusion::AddOcclusionZone(second, *model, 0, 1);
    ASSERT_EQ(second.lines.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(page.GetBatch().lines[12 + i].to.x, second.lines[i].to.x) << i;
        EXPECT_FLOAT_EQ(page.GetBatch().lines[12 + i].to.z, second.lines[i].to.z) << i;
    }
    page.Close();
}

// The test mission's tank: a ground vehicle with its record's health on the "Tiger" actor, which
// the game's vehicle record marks as a tank. Killed once the intro has played (a sequence puts
// dying vehicles to sleep), it burns out in the running frames and is marked dead by the game
// itself; its dead state starts the burning-tank effect once.
TEST_F(MissionLoaderTest, TheTestMissionsTankBurnsOutAndEndsDeadInTheFrames)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // The game's tank record and its list of particle effect files.
    const std::pair<const char*, const char*> records[] = {
        {"global/swarms/Vehicles", "swarms/Vehicles/Tiger.db.xml"},
        {"global/effects", "effects/ParticleEffectFilesToLoadAndCreate.db.xml"}};
    for (const auto& [folder, file] : records)
        ASSERT_TRUE(dbXmlObjectReader_ReadFileInto(
            types, root->CreateFolderPath(folder),
            (std::string(source) + "/data/databases/global/" + file).c_str()))
            << file;
    static std::vector<std::pair<int32_t, std::string>> s_started;
    s_started.clear();
    {
        const GameClock clock;
        meInGameFocusObject game;
        meMissionLoader loader;
        Run(loader);
        ASSERT_TRUE(loader.IsComplete()) << loader.GetStepName();
        loader.FinishLoad();

        aiEntityManager* entities = aiEntityManager::GetInstance();
        ASSERT_NE(entities, nullptr);
        const int32_t id = entities->FindEntityIdByName("tiger", 0);
        auto* tank = dynamic_cast<aiVehicleEntity*>(entities->GetEntity(id));
        ASSERT_NE(tank, nullptr);
        EXPECT_EQ(tank->type, aiEntityType_ComplexVehicle);
        EXPECT_EQ(tank->currentType, aiEntityType_ComplexVehicle);
        EXPECT_EQ(tank->team, aiTeam_Axis);
        EXPECT_EQ(tank->currentHealth, 500.0f);
        EXPECT_EQ(tank->GetMaxHealth(), 500.0f);
        EXPECT_FALSE(tank->IsDeadOrDying());
        EXPECT_TRUE(tank->IsActive());
        const auto* actor =
            dynamic_cast<const gfxSwarmVehicleActor*>(aiModelInstance_FindActor(*tank, gfxSwarmFamily_Vehicle));
        ASSERT_NE(actor, nullptr);
        EXPECT_TRUE(actor->IsTank);

        twScopedEnvironment options({"tarnwing", "-renderAllFrames"});
        // The starting level's intro plays to its end first.
        aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
        ASSERT_NE(cutscenes, nullptr);
        uint32_t frames = 0;
        do
        {
            game.Update();
            ++frames;
        } while (cutscenes->IsRunning() && frames < 200);
        ASSERT_FALSE(cutscenes->IsRunning());
        game.WaitForSimulation();
        ASSERT_TRUE(tank->IsActive());
        ASSERT_FALSE(tank->IsDeadOrDying());

        // Killed between frames: its dying event goes with the next frame's event reset, while
        // its dead event is raised in the frame that marks it dead.
        gfxPlaneEffects_SetStartTrace([](int32_t entity, const char* name) { s_started.emplace_back(entity, name); });
        ASSERT_TRUE(tank->Kill("", "test"));
        EXPECT_EQ(tank->currentType, aiEntityType_DyingVehicle);
        ASSERT_NE(tank->GetVehiclePhysics(), nullptr);
        EXPECT_EQ(tank->GetVehiclePhysics()->m_dyingState, aiVehicleDyingState_BurningOut);
        EXPECT_TRUE(tank->IsDying());
        EXPECT_FALSE(tank->IsDead());
        frames = 0;
        while (!tank->IsDead() && frames < 90)
        {
            game.Update();
            ++frames;
        }
        game.WaitForSimulation();
        gfxPlaneEffects_SetStartTrace(nullptr);
        EXPECT_TRUE(tank->IsDead());
        EXPECT_FALSE(tank->IsActive());
        // The burn-out lasts its time at 30 steps a second, give or take the frame that marks it.
        EXPECT_GE(frames, uint32_t(aiVehicle_BurnOutTime * 30.0f) - 1);
        EXPECT_LE(frames, uint32_t(aiVehicle_BurnOutTime * 30.0f) + 3);
        int32_t deadStates = 0;
        for (const auto& [entity, name] : s_started)
            deadStates += name == "tankdeadstate" && entity == id ? 1 : 0;
        EXPECT_EQ(deadStates, 1);
    }
    EXPECT_EQ(LiveSingletons(), std::vector<std::string>{});
}

// A checkpoint of the running test mission: saved and restored it gives the entities back as they
// were at the save (the entity hash), the ace-kill byte with them, and the player at least the
// difficulty's share of health; its file reads back and restores the same, while a file of
// another mission is refused with the header's text.
TEST_F(MissionLoaderTest, ACheckpointOfTheTestMissionGivesBackTheEntitiesAndItsFileRestoresTheSame)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    const char* previousHome = std::getenv("XDG_DATA_HOME");
    const std::string keptHome = previousHome != nullptr ? previousHome : "";
    char folder[PATH_MAX];
    ASSERT_NE(getcwd(folder, sizeof(folder)), nullptr);
    setenv("XDG_DATA_HOME", folder, 1);
    meDifficulty* difficulty = Make<meDifficulty>(root->CreateFolderPath("global/difficulty"), "Hard");
    difficulty->GateAddCheckpointHealthRefill = 2;
    {
        const GameClock clock;
        meInGameFocusObject game;
        meMissionLoader loader;
        Run(loader);
        ASSERT_TRUE(loader.IsComplete()) << loader.GetStepName();
        loader.FinishLoad();
        meGameState::GetInstance()->SetDifficultyRecord(difficulty);
        twScopedEnvironment options({"tarnwing", "-renderAllFrames"});
        aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
        for (uint32_t frames = 0; cutscenes->IsRunning() && frames < 200; ++frames)
            game.Update();
        game.WaitForSimulation();

        aiEntityManager* entities = aiEntityManager::GetInstance();
        meCheckpointManager* checkpoints = meCheckpointManager::GetInstance();
        aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
        ASSERT_NE(checkpoints, nullptr);
        aiEntity* player = entities->GetPlayerEntity();
        ASSERT_NE(player, nullptr);
        ASSERT_GT(player->GetMaxHealth(), 0.0f);
        // The player saved at a tenth of its health; the ace-kill zones enabled.
        player->currentHealth = player->GetMaxHealth() * 0.1f;
        aceKill->enabled = true;
        checkpoints->SetFileOutput(true);
        checkpoints->ResetImage();
        // The test mission's HUD has no tape messager: one made in code takes the announcement.
        gfxHUDManager* hud = gfxHUDManager::GetInstance();
        if (hud->FindElement("TapeTextMessager") == nullptr)
            hud->AddElementOf<gfxTapeText>("TapeTextMessager");
        const char* text = "checkpointed = 1\n";
        checkpoints->SetLuaReservedSize(uint32_t(std::strlen(text)));
        ASSERT_TRUE(checkpoints->AppendLuaText(text, std::strlen(text)));
        checkpoints->RequestSave();
        checkpoints->Update();
        ASSERT_TRUE(checkpoints->HasCheckpoint());
        EXPECT_EQ(checkpoints->GetState(), meCheckpointState_Idle);
        const meCheckpoint& image = checkpoints->GetCheckpoint();
        EXPECT_EQ(image.GetEntityCount(), uint32_t(entities->GetEntityCount()));
        EXPECT_NE(image.GetFingerprint(), 0u);
        EXPECT_GT(image.GetBlockSize(meCheckpointBlock_Mission), 0u);
        EXPECT_STREQ(reinterpret_cast<const char*>(image.GetBlock(meCheckpointBlock_Script)), text);
        // The save is announced on the tape messager for 2.5 s.
        {
            const gfxMessager* tape = hud->FindElementOf<gfxMessager>("TapeTextMessager");
            ASSERT_NE(tape, nullptr);
            ASSERT_FALSE(tape->GetQueue().empty());
            const gfxHUDMessage& shown = tape->GetQueue().front();
            EXPECT_EQ(std::string(shown.text.c_str()),
                      "\\c1" + std::string(coLocalisedStrings_GetString("COM_Checkpoint_Reached").c_str()));
            EXPECT_EQ(shown.duration, 2.5f);
        }
        // The player's refill is the restore's: the entity hash with the player as it will come back.
        const float savedHealth = player->currentHealth;
        player->currentHealth = 0.5f * player->GetMaxHealth();
        const uint64_t atSave = aiStateHash_Compute(*entities);
        player->currentHealth = savedHealth;

        // The mission goes on and the state moves away from the save.
        aceKill->enabled = false;
        for (int32_t frame = 0; frame < 45; ++frame)
            game.Update();
        game.WaitForSimulation();
        ASSERT_NE(aiStateHash_Compute(*entities), atSave);

        const uint32_t cutsBeforeRestore = gfxCamera_GetCutCount();
        {
            twLogCapture capture;
            checkpoints->RestartFromCheckpoint(false);
            EXPECT_EQ(checkpoints->GetState(), meCheckpointState_Restoring);
            checkpoints->Update();
            EXPECT_NE(capture.Text().find(" Min gates for the current difficulty: 2"), std::string::npos);
        }
        // The camera starts the level again: a cut.
        EXPECT_EQ(gfxCamera_GetCutCount(), cutsBeforeRestore + 1);
        EXPECT_EQ(checkpoints->GetState(), meCheckpointState_Idle);
        EXPECT_EQ(aiStateHash_Compute(*entities), atSave);
        EXPECT_TRUE(aceKill->enabled);
        EXPECT_GE(player->currentHealth, 0.5f * player->GetMaxHealth());
        EXPECT_EQ(meGameState::GetInstance()->GetRestartRequest(), 0);
        EXPECT_EQ(meGameState::GetInstance()->GetRestartPhase(), 0);

        // The file written with the save restores the same.
        for (int32_t frame = 0; frame < 20; ++frame)
            game.Update();
        game.WaitForSimulation();
        checkpoints->RestartFromCheckpoint(true);
        checkpoints->Update();
        EXPECT_EQ(aiStateHash_Compute(*entities), atSave);

        // The same file with another mission's fingerprint is refused and changes nothing.
        const std::string path = std::string(folder) + "/Tarnwing2/checkpoint.bcpdata";
        std::string file = twReadFile(path);
        ASSERT_GE(file.size(), 12u);
        file[4] = char(file[4] ^ 0x5A);
        WriteText(path.c_str(), file);
        for (int32_t frame = 0; frame < 20; ++frame)
            game.Update();
        game.WaitForSimulation();
        const uint64_t before = aiStateHash_Compute(*entities);
        {
            twLogCapture capture;
            checkpoints->RestartFromCheckpoint(true);
            checkpoints->Update();
            EXPECT_NE(capture.Text().find("Checkpoint was saved using different level/misison data\n"),
                      std::string::npos);
        }
        EXPECT_EQ(aiStateHash_Compute(*entities), before);

        // A save with the player dead is reported and leaves the checkpoint as it was.
        const uint32_t used = checkpoints->GetCheckpoint().GetUsed();
        player->m_stateFlags |= aiEntityFlag_Dead;
        checkpoints->RequestSave();
        checkpoints->Update();
        player->m_stateFlags &= ~aiEntityFlag_Dead;
        EXPECT_TRUE(checkpoints->HasCheckpoint());
        EXPECT_EQ(checkpoints->GetCheckpoint().GetUsed(), used);
    }
    if (previousHome != nullptr)
        setenv("XDG_DATA_HOME", keptHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(LiveSingletons(), std::vector<std::string>{});
}

// "quittest" N stops before step N: the steps before it ran, the info line names step N, and
// the teardown after the stop leaves no singleton, no mission and no held pool behind; in single
// player and in a network game.
TEST_F(MissionLoaderTest, QuittestAtEachStepStopsThereAndTheTeardownLeavesNothing)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    for (int32_t run = 0; run <= 2 * meMissionLoader::kStepCount + 1; ++run)
    {
        const bool network = run > meMissionLoader::kStepCount;
        const int32_t stop = network ? run - meMissionLoader::kStepCount - 1 : run;
        SCOPED_TRACE(std::string(meMissionLoader::GetStepName(stop)) + (network ? " (network game)" : ""));
        meGameState::GetInstance()->SetNetworkGame(network);
        PoolTrace().clear();
        twScopedEnvironment environment({"tarnwing", "-quittest", std::to_string(stop)});
        {
            twLogCapture log;
            meInGameFocusObject game;
            meMissionLoader loader;
            const std::vector<std::string> names = Run(loader);
            EXPECT_EQ(loader.GetStepIndex(), stop);
            EXPECT_EQ(loader.IsComplete(), stop == meMissionLoader::kStepCount);
            if (stop < meMissionLoader::kStepCount)
            {
                EXPECT_NE(log.Text().find(std::string("Quitting at step [") + meMissionLoader::GetStepName(stop) + "]"),
                          std::string::npos);
                // A stopped load is not stepped again.
                EXPECT_TRUE(loader.Step());
                EXPECT_EQ(loader.GetStepIndex(), stop);
            }
            EXPECT_EQ(int32_t(names.size()), stop + 1);
            loader.FinishLoad();
        }
        EXPECT_TRUE(HeldPools().empty());
        EXPECT_EQ(LiveSingletons(), std::vector<std::string>{});
    }
    meGameState::GetInstance()->SetNetworkGame(false);
}

// A missing or truncated mission wad stops the load at "Waiting for Mission" with the error, the
// index unchanged; so does a missing little-people wad at "Swarm Manager".
// With the data's landmark chunks mounted, the mission's two landmarks (the bridge, id 12, and the
// Windmill, id 21) get their buildings from their placements at "Landmarks", before any entity;
// the near-model slots are sized by both; "Wait For Low Detail Landmark" waits for their low
// chunks, so that the entities made after it take the buildings' collision prototypes (tagged as
// landmarks) and bind to them.
TEST_F(MissionLoaderTest, TheLandmarksAreMadeFromThePlacementsAndLoadedBeforeTheirEntities)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    // The landmarks' packs bring their textures: a load by name reads no file here (after a GL
    // device has come and gone in the same process, the materials' clones ask for them by name,
    // and the mission's file IO block forbids loose files).
    struct NoTextureFiles
    {
        NoTextureFiles() { pmTexture_SetLoadHook([](const char*, pmTexture*, size_t*) -> void* { return nullptr; }); }
        ~NoTextureFiles() { pmTexture_SetLoadHook(nullptr); }
    } noTextureFiles;
    const std::string stage = twBinaryDir() + "/data/stage/landmarks/";
    std::vector<pkChunk> chunks;
    uint32_t largestHigh = 0;
    for (const char* type : {"bridge", "Windmill"})
    {
        const std::string low = twReadFile(stage + type + ".landmark_low.w32.chunk");
        const std::string video = twReadFile(stage + type + ".landmark_low.w32.chunk.vram");
        const std::string high = twReadFile(stage + type + ".landmark_high.w32.chunk");
        ASSERT_FALSE(low.empty() || high.empty()) << type;
        largestHigh = std::max(largestHigh, uint32_t(high.size()));
        chunks.push_back(fiTest_Chunk(std::string("landmarks/") + type + ".landmark_low.w32.chunk",
                                      fiTestBytes(low.begin(), low.end()), fiTestBytes(video.begin(), video.end()),
                                      false));
        chunks.push_back(fiTest_Chunk(std::string("landmarks/") + type + ".landmark_high.w32.chunk",
                                      fiTestBytes(high.begin(), high.end()), {}, false));
    }
    files.Restart(fiChunkSource_BigFiles, 16);
    fiTest_WriteBigFileToc(dir.Path() + "/chunks", chunks);
    ASSERT_TRUE(fiTest_Mount("chunks"));
    // The mission has fire zones: its buildings take fire lights as area lights only at night.
    auto* level = static_cast<gfxLevelEnvironmentSettings*>(
        root->CreateFolderPath("global/environment")->FindObject("default"));
    ASSERT_NE(level, nullptr);
    for (const bool day : {true, false})
    {
        SCOPED_TRACE(day ? "by day" : "at night");
        level->IsDayTime = day;
        meInGameFocusObject game;
        meMissionLoader loader;
        bool sawWait = false, sawEntities = false;
        for (int32_t i = 0; i < 1000; ++i)
        {
            const std::string name = loader.GetStepName();
            gfxLandMarkBuildings* landmarks = gfxLandMarkBuildings::GetInstance();
            if (name == "Wait For Low Detail Landmark" && !sawWait)
            {
                sawWait = true;
                ASSERT_NE(landmarks, nullptr);
                EXPECT_EQ(aiEntityManager::GetInstance(), nullptr);
                ASSERT_EQ(landmarks->GetLandmarkCount(), 2) << "made from the placements";
                EXPECT_GE(landmarks->FindLandmarkIndex(12), 0);
                EXPECT_GE(landmarks->FindLandmarkIndex(21), 0);
                EXPECT_TRUE(landmarks->GetStreaming()->HasSlotBuffers());
                EXPECT_EQ(landmarks->GetStreaming()->GetSlotSize(), (largestHigh + 15u) & ~15u);
            }
            if (name == "Entity Manager" && !sawEntities)
            {
                sawEntities = true;
                ASSERT_NE(landmarks, nullptr);
                EXPECT_TRUE(landmarks->AreLandmarksLoaded()) << "the wait waited";
                const gfxLandMarkBuilding* windmill = landmarks->GetLandmark(landmarks->FindLandmarkIndex(21));
                ASSERT_NE(windmill, nullptr);
                EXPECT_TRUE(windmill->IsLowLoaded());
                EXPECT_TRUE(windmill->destructible);
                ASSERT_NE(windmill->collisionPrototype, nullptr);
                EXPECT_EQ(windmill->collisionPrototype->GetSwarmActorType(), int32_t(gfxSwarmActorType_Landmark));
                EXPECT_EQ(windmill->collisionPrototype->GetSwarmIndex(), windmill->index);
                EXPECT_EQ(windmill->entityValue, -1) << "no entity yet";
                EXPECT_EQ(landmarks->AreAreaLightsEnabled(), !day);
            }
            if (loader.Step())
                break;
        }
        ASSERT_TRUE(loader.IsComplete()) << loader.GetStepName();
        EXPECT_TRUE(sawWait && sawEntities);
        gfxLandMarkBuildings* landmarks = gfxLandMarkBuildings::GetInstance();
        ASSERT_NE(landmarks, nullptr);
        EXPECT_EQ(landmarks->GetLandmarkCount(), 2) << "the entities found their buildings";
        for (const int32_t id : {12, 21})
        {
            auto* entity = dynamic_cast<aiLandMarkEntity*>(aiEntityManager::GetInstance()->GetEntity(id));
            ASSERT_NE(entity, nullptr) << id;
            ASSERT_NE(entity->m_landMark, nullptr) << id;
            EXPECT_EQ(entity->m_landMark, landmarks->GetLandmark(landmarks->FindLandmarkIndex(uint32_t(id)))) << id;
            EXPECT_EQ(entity->m_landMark->entityValue, id) << "bound";
        }
        auto* windmill = aiEntityManager::GetInstance()->GetEntity(21);
        EXPECT_NE(windmill->GetCollisionModel(), nullptr) << "the building's prototype was there to take";
        loader.FinishLoad();
    }
    EXPECT_EQ(LiveSingletons(), std::vector<std::string>{});
}

TEST_F(MissionLoaderTest, AnUnreadableWadStopsTheLoadWithTheIndexUnchanged)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    const std::string mission = twReadFile("wads/missions/test_mission.wad.w32");
    struct Case
    {
        const char* name;
        const char* path;
        std::string content; // empty: the file is removed
        int32_t step;
        const char* error;
    };
    const Case cases[] = {
        {"missing mission wad", "wads/missions/test_mission.wad.w32", "", 7, "Mission <test_mission> refused: not found"},
        {"truncated mission wad", "wads/missions/test_mission.wad.w32", mission.substr(0, mission.size() / 2), 7,
         "IO Error streaming mission wad test_mission"},
        {"mission wad with a bad header", "wads/missions/test_mission.wad.w32", std::string(16, 'x'), 7,
         "IO Error streaming mission wad test_mission"},
        {"missing little people", "wads/littlepeople.wad.w32", "", 32, "IO Error streaming littlepeople.wad"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string saved = twReadFile(c.path);
        if (c.content.empty())
            std::remove(c.path);
        else
            WriteText(c.path, c.content);
        {
            twLogCapture log;
            meInGameFocusObject game;
            meMissionLoader loader;
            Run(loader);
            EXPECT_TRUE(loader.HasFailed());
            EXPECT_FALSE(loader.IsComplete());
            EXPECT_EQ(loader.GetStepIndex(), c.step);
            EXPECT_STREQ(loader.GetStepName(), meMissionLoader::GetStepName(c.step));
            EXPECT_NE(log.Text().find(c.error), std::string::npos) << log.Text();
            // The error is kept for the front end the game goes back to.
            EXPECT_EQ(loader.GetError(), c.error);
            // Stepping again changes nothing; finishing does nothing.
            EXPECT_TRUE(loader.Step());
            EXPECT_EQ(loader.GetStepIndex(), c.step);
            loader.FinishLoad();
        }
        EXPECT_EQ(LiveSingletons(), std::vector<std::string>{});
        WriteText(c.path, saved);
    }
}

// The loader fills the cutscene manager: the death sequences, the ace-kill wad's sequences read
// from the loose wad, the keyframe script compiled before the mission's functions are bound and
// run after them. A script call then plays a sequence in the running frame to its end.
TEST_F(MissionLoaderTest, TheLoadedMissionsCutsceneManagerPlaysAScriptedSequenceInTheFrame)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    {
        meInGameFocusObject game;
        meMissionLoader loader;
        twLogCapture log;
        Run(loader);
        ASSERT_TRUE(loader.IsComplete()) << loader.GetStepName();
        EXPECT_EQ(log.Text().find("IO Error streaming cutscene manager wads"), std::string::npos);
        EXPECT_EQ(log.Text().find("Failed to load sequence"), std::string::npos);
        loader.FinishLoad();

        aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
        ASSERT_NE(cutscenes, nullptr);
        for (const char* name : {"AceKill", "Spitfire_Explode"})
            EXPECT_NE(cutscenes->FindSequence(name), nullptr) << name;
        // The ace kill opens on the chase camera, offset from the entity as its record writes.
        if (const sequenceData* aceKill = cutscenes->FindSequence("AceKill"))
        {
            ASSERT_FALSE(aceKill->Keyframes.empty());
            const dbNamedObject* section = aceKill->Keyframes[0].sectionObject;
            ASSERT_NE(section, nullptr);
            ASSERT_TRUE(section->GetObjectType()->IsA(changeCamera::GetStaticObjectType()));
            const maVector3D& offset = static_cast<const changeCamera*>(section)->position.vector;
            EXPECT_EQ(offset.x, 0.0f);
            EXPECT_EQ(offset.y, 3.0f);
            EXPECT_EQ(offset.z, -20.0f);
        }
        // The wads went back once read.
        EXPECT_EQ(meMissionFile_GetStatus("cutscenes/ace_kill.wad.w32"), -1);
        EXPECT_NE(std::string(cutscenes->GetScriptText().c_str()).find("function AceKill_dkeyframe2()"), std::string::npos);

        luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance();
        ASSERT_NE(environment, nullptr);
        lua_State* state = environment->GetState();
        const auto globalNumber = [state](const char* name) {
            lua_getglobal(state, name);
            const double value = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : -1.0;
            lua_pop(state, 1);
            return value;
        };
        // The keyframe functions and the mission's functions live in one state.
        lua_getglobal(state, "AceKill_dkeyframe2");
        EXPECT_TRUE(lua_isfunction(state, -1));
        lua_pop(state, 1);
        EXPECT_EQ(globalNumber("aceKillShots"), -1.0);

        // An unknown name is refused and nothing starts.
        ASSERT_TRUE(environment->CallFunction("Cutscene_Trigger", "s", "NoSuchSequence"));
        EXPECT_FALSE(cutscenes->IsRunning());

        const int32_t cutsBefore = int32_t(gfxCamera_GetCutCount());
        // The player's aircraft as the flow names it.
        const int32_t playerId = aiEntityManager::GetInstance()->FindEntityIdByName("player", 0);
        meGameState::GetInstance()->SetPlayerEntityId(playerId);
        auto* player = dynamic_cast<aiPlayerAircraftEntity*>(aiEntityManager::GetInstance()->GetPlayerEntity());
        ASSERT_NE(player, nullptr);
        aiPlayerInput* input = player->m_input;
        if (input != nullptr)
        {
            EXPECT_TRUE(input->IsControlEnabled(PlayerInputType_FirePrimary));
        }
        // The aircraft that are up (the player's at least) sleep while the sequence plays.
        aiEntityManager* entities = aiEntityManager::GetInstance();
        entities->ActivateEntity(playerId);
        const bool playerWasActive = player->IsActive();
        EXPECT_TRUE(playerWasActive);
        std::vector<int32_t> awakeAircraft;
        for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
            if (const aiEntity* entity = entities->GetEntity(id))
                if (entity->IsActive() && (entity->type == aiEntityType_SimpleAIAircraft ||
                                           entity->type == aiEntityType_ComplexAIAircraft ||
                                           entity->type == aiEntityType_PlayerAircraft))
                    awakeAircraft.push_back(id);
        ASSERT_TRUE(environment->CallFunction("Cutscene_Trigger", "s", "AceKill"));
        EXPECT_TRUE(cutscenes->IsRunning());
        EXPECT_FALSE(player->IsActive());
        for (int32_t id : awakeAircraft)
            EXPECT_FALSE(entities->GetEntity(id)->IsActive()) << id;
        if (input != nullptr)
        {
            EXPECT_FALSE(input->IsControlEnabled(PlayerInputType_FirePrimary));
        }
        EXPECT_NE(player->m_stateFlags & aiEntityFlag_Invulnerable, 0u);
        EXPECT_EQ(cutscenes->GetRunningSequence(), cutscenes->FindSequence("AceKill"));
        EXPECT_GT(int32_t(gfxCamera_GetCutCount()), cutsBefore);
        // The start's cut asks the game for two catch-up frames at its next update.
        EXPECT_EQ(game.GetPendingFrameSteps(), 2u);
        uint32_t updates = 0;
        const uint32_t simulatedBefore = game.GetSimulatedFrameCount();
        bool keyframeSeenWhileRunning = false;
        {
            twScopedEnvironment options({"tarnwing", "-renderAllFrames"});
            while (cutscenes->IsRunning() && updates < 300)
            {
                game.Update();
                ++updates;
                keyframeSeenWhileRunning |= cutscenes->IsRunning() && globalNumber("aceKillShots") == 1.0;
            }
        }
        game.WaitForSimulation();
        // 2.5 s of keyframes at 30 steps a second, played by the world step; with every frame
        // drawn the cuts' catch-up frames are not run.
        const uint32_t frames = game.GetSimulatedFrameCount() - simulatedBefore;
        EXPECT_EQ(updates, frames);
        EXPECT_FALSE(cutscenes->IsRunning());
        EXPECT_GE(frames, 74u);
        EXPECT_LE(frames, 80u);
        EXPECT_TRUE(keyframeSeenWhileRunning);
        EXPECT_EQ(globalNumber("aceKillShots"), 1.0);
        EXPECT_FALSE(cutscenes->running);
        EXPECT_EQ(cutscenes->GetRunningSequence(), nullptr);
        if (input != nullptr)
        {
            EXPECT_TRUE(input->IsControlEnabled(PlayerInputType_FirePrimary));
        }
        EXPECT_EQ(player->m_stateFlags & aiEntityFlag_Invulnerable, 0u);
        // Whatever slept for the sequence is awake again.
        EXPECT_EQ(player->IsActive(), playerWasActive);
        for (int32_t id : awakeAircraft)
            EXPECT_TRUE(entities->GetEntity(id)->IsActive()) << id;
        // Nothing left changed: no letterbox, the world's time scale back to 1.
        if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        {
            EXPECT_FALSE(hud->IsLetterboxMode());
        }
        if (coTimeManager* time = coTimeManager::GetInstance())
        {
            EXPECT_FLOAT_EQ(time->GetRequestedScale(coTimeScale_World), 1.0f);
        }
    }
    EXPECT_EQ(LiveSingletons(), std::vector<std::string>{});
}
} // namespace

// "NetworkConnection" makes the network message log's listener in a network game only; the
// teardown takes it down.
TEST_F(MissionLoaderTest, TheNetworkMessageLogListenerLivesFromItsStepInANetworkGameOnly)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    constexpr int32_t kConnectionStep = 61;
    ASSERT_STREQ(meMissionLoader::GetStepName(kConnectionStep), "NetworkConnection");
    for (const bool network : {false, true})
    {
        SCOPED_TRACE(network ? "network game" : "single player");
        meGameState::GetInstance()->SetNetworkGame(network);
        {
            twLogCapture log;
            meInGameFocusObject game;
            meMissionLoader loader;
            while (loader.GetStepIndex() < kConnectionStep && !loader.Step())
            {
            }
            ASSERT_EQ(loader.GetStepIndex(), kConnectionStep) << log.Text();
            EXPECT_EQ(gfxNetworkMessageLogEventListener::GetInstance(), nullptr);
            loader.Step();
            EXPECT_EQ(gfxNetworkMessageLogEventListener::GetInstance() != nullptr, network);
        }
        EXPECT_EQ(gfxNetworkMessageLogEventListener::GetInstance(), nullptr);
        meGameState::GetInstance()->SetNetworkGame(false);
        EXPECT_EQ(LiveSingletons(), std::vector<std::string>{});
    }
}

// "Prepare Network" and "Network" unlatch the network game variables, in single player and in a
// network game: the next read computes them again.
TEST_F(MissionLoaderTest, TheNetworkStepsResetTheReplicatedGameVariables)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    ASSERT_STREQ(meMissionLoader::GetStepName(10), "Prepare Network");
    ASSERT_STREQ(meMissionLoader::GetStepName(35), "Network");
    aiNetworkGameVariables* variables = aiNetworkGameVariables::CreateInstance();
    for (const bool network : {false, true})
    {
        SCOPED_TRACE(network ? "network game" : "single player");
        meGameState::GetInstance()->SetNetworkGame(network);
        {
            twLogCapture log;
            meInGameFocusObject game;
            meMissionLoader loader;
            for (const int32_t step : {10, 35})
            {
                variables->KillLimit.Get();
                variables->GameMode.Get();
                while (loader.GetStepIndex() < step && !loader.Step())
                {
                }
                ASSERT_EQ(loader.GetStepIndex(), step) << log.Text();
                EXPECT_TRUE(variables->KillLimit.IsLatched());
                loader.Step();
                EXPECT_EQ(loader.GetStepIndex(), step + 1) << step;
                EXPECT_FALSE(variables->KillLimit.IsLatched()) << step;
                EXPECT_FALSE(variables->GameMode.IsLatched()) << step;
            }
        }
        meGameState::GetInstance()->SetNetworkGame(false);
    }
    aiNetworkGameVariables::DestroyInstance();
    EXPECT_EQ(LiveSingletons(), std::vector<std::string>{});
}

// A network mission whose physics send levels of detail have no band is refused at the network
// step, with the reason; a single-player mission does not need them.
TEST_F(MissionLoaderTest, ANetworkMissionWithoutSendLevelsOfDetailIsRefused)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    constexpr int32_t kNetworkStep = 35;
    NetPhysicsLODManager* lod = NetPhysicsLODManager::GetInstance();
    ASSERT_NE(lod, nullptr);
    lod->LevelsOfDetail.clear();
    for (const bool network : {false, true})
    {
        SCOPED_TRACE(network ? "network game" : "single player");
        meGameState::GetInstance()->SetNetworkGame(network);
        {
            twLogCapture log;
            meInGameFocusObject game;
            meMissionLoader loader;
            while (loader.GetStepIndex() < kNetworkStep && !loader.Step())
            {
            }
            ASSERT_EQ(loader.GetStepIndex(), kNetworkStep) << log.Text();
            loader.Step();
            EXPECT_EQ(loader.HasFailed(), network);
            EXPECT_EQ(loader.GetStepIndex(), network ? kNetworkStep : kNetworkStep + 1);
            if (network)
            {
                EXPECT_NE(loader.GetError().find("physics send levels of detail"), std::string::npos) << loader.GetError();
                EXPECT_NE(log.Text().find("\"LevelsOfDetail\" is empty"), std::string::npos) << log.Text();
            }
        }
        meGameState::GetInstance()->SetNetworkGame(false);
    }
}

// The pools each step pushes, in single player and in a network game: every step of the table
// that names a pool pushes it, and the steps that name none push nothing. Beyond the table: the
// level's plane types in "SwarmsPlanes" (32), the entities' sounds and effects (52), the cutscene
// wads' test (56, "Mission") and the terrain's prestream (70, "Terrain"). "meCheckpointManager"
// comes with step 6, in single player only.
TEST_F(MissionLoaderTest, EachStepPushesItsPoolsInBothModes)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    using P = coMemoryPoolType;
    const std::map<int32_t, std::set<int32_t>> expected = {
        {3, {P::coMemoryPoolType_Particles}},
        {4, {P::coMemoryPoolType_SwarmsOthers}},
        {5, {P::coMemoryPoolType_MissionPersistent}},
        {12, {P::coMemoryPoolType_GlobalSound}},
        {13, {P::coMemoryPoolType_VisualEffects}},
        {14, {P::coMemoryPoolType_VisualEffects}},
        {18, {P::coMemoryPoolType_Particles}},
        {19, {P::coMemoryPoolType_HUD}},
        {20, {P::coMemoryPoolType_HUD}},
        {21, {P::coMemoryPoolType_HUD}},
        {22, {P::coMemoryPoolType_HUD}},
        {25, {P::coMemoryPoolType_Terrain}},
        {26, {P::coMemoryPoolType_VisualEffects}},
        {27, {P::coMemoryPoolType_VisualEffects}},
        {28, {P::coMemoryPoolType_VisualEffects}},
        {29, {P::coMemoryPoolType_VisualEffects}},
        {30, {P::coMemoryPoolType_SwarmsPlanes}},
        {31, {P::coMemoryPoolType_Cityscape}},
        {32, {P::coMemoryPoolType_SwarmsPlanes}},
        {33, {P::coMemoryPoolType_GeneralGame}},
        {34, {P::coMemoryPoolType_GeneralGame, P::coMemoryPoolType_Terrain}},
        {40, {P::coMemoryPoolType_VisualEffects}},
        {41, {P::coMemoryPoolType_VisualEffects}},
        {42, {P::coMemoryPoolType_VisualEffects}},
        {43, {P::coMemoryPoolType_VisualEffects}},
        {44, {P::coMemoryPoolType_SwarmsOthers}},
        {51, {P::coMemoryPoolType_SwarmsOthers}},
        {52, {P::coMemoryPoolType_GlobalSound, P::coMemoryPoolType_Mission, P::coMemoryPoolType_VisualEffects}},
        {56, {P::coMemoryPoolType_MissionPersistent, P::coMemoryPoolType_Mission}},
        {58, {P::coMemoryPoolType_Clouds}},
        {60, {P::coMemoryPoolType_Mission}},
        {63, {P::coMemoryPoolType_VisualEffects}},
        {65, {P::coMemoryPoolType_HUD}},
        {66, {P::coMemoryPoolType_GlobalSound}},
        {67, {P::coMemoryPoolType_DebugPages}},
        {70, {P::coMemoryPoolType_Mission, P::coMemoryPoolType_Terrain}},
    };
    for (const bool network : {false, true})
    {
        SCOPED_TRACE(network ? "network game" : "single player");
        meGameState::GetInstance()->SetNetworkGame(network);
        {
            meInGameFocusObject game;
            meMissionLoader loader;
            std::map<int32_t, std::set<int32_t>> pushed;
            int32_t checkpointsFrom = -1;
            for (int32_t call = 0; call < 2000 && !loader.IsComplete(); ++call)
            {
                const int32_t index = loader.GetStepIndex();
                PoolTrace().clear();
                PoolTraceLabels().clear();
                const int32_t depth = mem_GetScopeLabelCount();
                loader.Step();
                for (const auto& [pool, push] : PoolTrace())
                    if (push)
                        pushed[index].insert(pool);
                // Each step's pools are pushed with its name on the named call stack, which the
                // step pops again.
                for (const std::string& label : PoolTraceLabels())
                    EXPECT_EQ(label, meMissionLoader::GetStepName(index)) << index;
                EXPECT_EQ(mem_GetScopeLabelCount(), depth) << index;
                if (checkpointsFrom < 0 && meCheckpointManager::GetInstance() != nullptr)
                    checkpointsFrom = index;
            }
            ASSERT_TRUE(loader.IsComplete()) << loader.GetStepName();
            // A network game's "Network" step makes the network objects' tables in the network pool.
            std::map<int32_t, std::set<int32_t>> wanted = expected;
            if (network)
                wanted[35] = {P::coMemoryPoolType_Network};
            for (int32_t step = 0; step < meMissionLoader::kStepCount; ++step)
            {
                const auto want = wanted.find(step);
                const auto got = pushed.find(step);
                EXPECT_EQ(got != pushed.end() ? got->second : std::set<int32_t>(),
                          want != wanted.end() ? want->second : std::set<int32_t>())
                    << step << " " << meMissionLoader::GetStepName(step);
            }
            EXPECT_EQ(checkpointsFrom, network ? -1 : 6);
            loader.FinishLoad();
        }
        EXPECT_EQ(LiveSingletons(), std::vector<std::string>{});
    }
    meGameState::GetInstance()->SetNetworkGame(false);
}

namespace
{
// The loader's calls into the sound system; the sound system "still loads" for its first three
// questions.
struct SoundCalls
{
    int32_t startupLevel = 0;
    int32_t finishLevelLoad = 0;
    int32_t loadingQuestions = 0;
    int32_t poolLocks = 0;
    int32_t shutdownLevel = 0;
};
SoundCalls s_soundCalls;
}  // namespace

// With "EnableSound" off the sound steps (12, 66) do nothing, the last step does not wait for the
// sound system and the teardown leaves the sound pools alone; with it on, step 12 starts the
// level's sound, 66 finishes its load, "Waiting..." waits while the sounds load and the teardown
// ends the level's sound.
TEST_F(MissionLoaderTest, TheSoundSwitchDecidesTheSoundStepsAndTheLastWait)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    const aiSoundHooks saved = aiSound_GetHooks();
    for (const bool sound : {true, false})
    {
        SCOPED_TRACE(sound ? "sound on" : "sound off");
        meGameState::GetInstance()->SetSoundEnabled(sound);
        s_soundCalls = SoundCalls();
        aiSoundHooks& hooks = aiSound_GetHooks();
        hooks.startupLevel = [] { ++s_soundCalls.startupLevel; };
        hooks.finishLevelLoad = [] { ++s_soundCalls.finishLevelLoad; };
        hooks.isLoadingSounds = [] { return ++s_soundCalls.loadingQuestions <= 3; };
        hooks.setSoundPoolLocked = [](int32_t, bool) { ++s_soundCalls.poolLocks; };
        hooks.shutdownLevel = [] { ++s_soundCalls.shutdownLevel; };
        int32_t waitsAtTheEnd = 0;
        {
            meInGameFocusObject game;
            meMissionLoader loader;
            for (int32_t call = 0; call < 2000 && !loader.IsComplete(); ++call)
            {
                const int32_t index = loader.GetStepIndex();
                if (!loader.Step() && loader.GetStepIndex() == index && index == meMissionLoader::kStepCount - 1)
                    ++waitsAtTheEnd;
            }
            ASSERT_TRUE(loader.IsComplete()) << loader.GetStepName();
            EXPECT_EQ(s_soundCalls.startupLevel, sound ? 1 : 0);
            EXPECT_EQ(s_soundCalls.finishLevelLoad, sound ? 1 : 0);
            EXPECT_EQ(s_soundCalls.loadingQuestions, sound ? 4 : 0);
            if (sound)
            {
                EXPECT_GE(waitsAtTheEnd, 3);
            }
            else
            {
                EXPECT_EQ(waitsAtTheEnd, 0);
            }
            loader.FinishLoad();
        }
        EXPECT_EQ(s_soundCalls.shutdownLevel, sound ? 1 : 0);
        if (!sound)
        {
            EXPECT_EQ(s_soundCalls.poolLocks, 0);
        }
        EXPECT_EQ(LiveSingletons(), std::vector<std::string>{});
        aiSound_GetHooks() = saved;
    }
    meGameState::GetInstance()->SetSoundEnabled(true);
}

// "Statistics" makes the statistics configuration only when the mission names one: the test
// mission's "test_mission_stats", and none once the name is taken away before the step.
TEST_F(MissionLoaderTest, TheStatisticsConfigurationComesOnlyWithItsName)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    for (const bool named : {true, false})
    {
        SCOPED_TRACE(named ? "named" : "no name");
        {
            meInGameFocusObject game;
            meMissionLoader loader;
            for (int32_t call = 0; call < 2000 && loader.GetStepIndex() < 36; ++call)
                ASSERT_FALSE(loader.Step()) << loader.GetStepName();
            const aiMissionSpec* spec = meGameState::GetInstance()->GetMissionSpec();
            ASSERT_NE(spec, nullptr);
            EXPECT_STREQ(spec->GetStatisticsDatabase().c_str(), "test_mission_stats");
            // The specification has no setter: the read name is emptied in place.
            if (!named)
                const_cast<crString&>(spec->GetStatisticsDatabase()) = crString();
            EXPECT_EQ(meStatisticsDatabase::GetInstance(), nullptr);
            ASSERT_FALSE(loader.Step());
            EXPECT_EQ(loader.GetStepIndex(), 37);
            EXPECT_NE(meStatisticsEventListener::GetInstance(), nullptr);
            EXPECT_EQ(meStatisticsDatabase::GetInstance() != nullptr, named);
        }
        EXPECT_EQ(LiveSingletons(), std::vector<std::string>{});
    }
}

// The steps that wait on or finish what earlier steps started: each leaves its state live once it
// has run (the master scripts compiled, the streamed actors of its kind resolved, the projectile
// jobs' model tables built, the hand-held camera in its "Default" mode).
TEST_F(MissionLoaderTest, TheLateStepsLeaveTheirStateLiveWhenTheyHaveRun)
{
    if (!m_built)
        GTEST_SKIP() << "the data tree has not been built";
    gfxHandyCamMode* handyDefault = Make<gfxHandyCamMode>(root->CreateFolderPath("global/camera/handycammodes"), "Default");
    const auto masters = [] { return aiScriptManager::GetMasterScript(aiScriptManager::MasterScript_Master) != nullptr; };
    const auto resolved = [](int32_t kind) { return [kind] { return !gfxSwarmManager_PollStreaming(kind); }; };
    const auto jobModels = [] {
        const phyJobCollisionModelManager* models = phyJobCollisionModelManager::GetInstance();
        // Flattened: the tables exist (the test mission's models are the debug boxes of its entities).
        return models != nullptr && models->GetModels() != nullptr;
    };
    // The camera step: the hand-held camera's default mode, and the player's cameras on the player
    // (the camera's level start).
    const auto cameraStart = [handyDefault] {
        const gfxHandyCamManipulator* handy = gfxCamera_GetHandyCamManipulator();
        const auto* cockpit =
            dynamic_cast<const gfxCockpitCameraManipulator*>(gfxCamera_GetManipulator(gfxCamera_CockpitManipulator));
        const aiEntityManager* entities = aiEntityManager::GetInstance();
        const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
        return handy != nullptr && handy->GetMode() == handyDefault && cockpit != nullptr && player != nullptr &&
               cockpit->GetEntity() == player->GetId();
    };
    // A symbol table of this test's own: no ids were looked up in it before the load.
    pmShaderSymbols_Startup(1024);
    struct SymbolTable
    {
        ~SymbolTable() { pmShaderSymbols_Shutdown(); }
    } symbolTable;
    struct Case
    {
        int32_t step;
        const char* name;
        std::function<bool()> live;
        bool liveBefore; // false: not yet live before the step runs
    };
    const Case cases[] = {
        {17, "Common Lua Scripts", masters, false},
        {45, "Streamed Vehicle Resolve", resolved(gfxSwarmRegistryKind_Vehicle), true},
        {46, "Streamed Train Resolve", resolved(gfxSwarmRegistryKind_Train), true},
        {47, "Streamed Spotlight Resolve", resolved(gfxSwarmRegistryKind_Spotlight), true},
        {48, "Streamed Ship Resolve", resolved(gfxSwarmRegistryKind_Ship), true},
        {53, "Job Collision Model Manager", jobModels, false},
        {59, "Camera Manager", cameraStart, false},
        {62, "Render States", gfxRenderBuffer_AreFrameSymbolsResolved, false},
    };
    twLogCapture log;
    {
        meInGameFocusObject game;
        meMissionLoader loader;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            ASSERT_STREQ(meMissionLoader::GetStepName(c.step), c.name);
            while (loader.GetStepIndex() < c.step && !loader.Step())
            {
            }
            ASSERT_EQ(loader.GetStepIndex(), c.step) << log.Text();
            if (c.step == 59)
                gfxCamera_GetHandyCamManipulator()->Reset();
            if (!c.liveBefore)
            {
                EXPECT_FALSE(c.live());
            }
            // A wait runs the step again: it ends when its state is live.
            for (int32_t call = 0; call < 500 && loader.GetStepIndex() == c.step; ++call)
                loader.Step();
            ASSERT_EQ(loader.GetStepIndex(), c.step + 1) << log.Text();
            EXPECT_TRUE(c.live());
        }
        // The streamed vehicles resolved before any entity took one (the test mission's flak gun).
        const gfxSwarmSlotRegistry* vehicles = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Vehicle);
        ASSERT_NE(vehicles, nullptr);
        EXPECT_GT(vehicles->GetCount(), 0u);
        for (int32_t slot : vehicles->GetSlots())
        {
            const auto* vehicle = dynamic_cast<const gfxSwarmActorVehicle*>(vehicles->GetActor(slot));
            EXPECT_TRUE(vehicle == nullptr || vehicle->IsStreamingFinished()) << slot;
        }
        while (!loader.Step())
        {
        }
        EXPECT_TRUE(loader.IsComplete()) << log.Text();
        loader.FinishLoad();
    }
    EXPECT_EQ(LiveSingletons(), std::vector<std::string>{});
}
