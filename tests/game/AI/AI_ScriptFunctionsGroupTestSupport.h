#pragma once
// A running mission for the script-function tests of groups and scripted objects: the mission's
// XML placements loaded as its specification (priorities, waypoints, scripted objects), an entity
// manager of plain entities made in code (entity i has placement id 100 + i), the mission's
// script state built from the specification and the whole script-function table bound, with
// Record(text) for the objects' bridges.

#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <memory>
#include <string>
#include <vector>

#include "AI/Mission/AI_Anchor.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI_LuaTestCalls.h"
#include "AI_MissionTestSupport.h"
#include "AI_ScriptTestSupport.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Sound/SO_SpeechManager.h"
#include "TW_TestSupport.h"

class twScriptGroupTest : public twMissionFixture
{
protected:
    void SetUp() override
    {
        twMissionFixture::SetUp();
        m_environment = std::make_unique<twScopedEnvironment>(std::vector<std::string>{"tests", "-serve"});
        twScriptRecorded().clear();
        dsDebugMessage::CreateInstance();
        evEventManager::CreateInstance();
        aiTokenSystem::CreateInstance();
        aiPlayerTargetManager::CreateInstance();
        gfxPlaneEffectsListener::CreateInstance();
        soSpeechManager::CreateInstance();
        luaScriptEnvironment::CreateInstance(-1);
        luaScriptEnvironment_SetFunctionBinder(&Bind);
        meGameState::GetInstance()->SetPlayerEntityId(-1);
    }

    void TearDown() override
    {
        m_manager.reset();
        if (m_ownsMission)
            aiMission::DestroyInstance();
        luaScriptEnvironment::DestroyInstance();
        luaScriptEnvironment_SetFunctionBinder(nullptr);
        soSpeechManager::DestroyInstance();
        gfxPlaneEffectsListener::DestroyInstance();
        aiPlayerTargetManager::DestroyInstance();
        aiTokenSystem::DestroyInstance();
        evEventManager::DestroyInstance();
        dsDebugMessage::DestroyInstance();
        meGameState::GetInstance()->SetMissionSpec(nullptr);
        m_entities.clear();
        m_environment.reset();
        twMissionFixture::TearDown();
    }

    static void Bind(LuaScriptEngine* engine)
    {
        aiScriptFunctions_RegisterAll(engine);
        luaScriptEnvironment_RegisterFunction(engine, "", "Record", &twScriptRecord, luaScript_GlobalsIndex);
    }

    // An entity of the kind with 100 health, active, at the position.
    aiEntity* Add(aiEntityType type, const maVector3D& position = maVector3D(0.0f, 0.0f, 0.0f),
                  aiTeam team = aiTeam_Allies)
    {
        return Keep(std::make_unique<aiEntity>(), type, position, team);
    }
    aiAnchor* AddAnchor(const maVector3D& position)
    {
        return static_cast<aiAnchor*>(Keep(std::make_unique<aiAnchor>(), aiEntityType_Anchor, position, aiTeam_Allies));
    }

    // The mission: the placements as its specification, the entities, the script state; then
    // every script function is bound.
    void Start(const std::string& placements)
    {
        WriteSmallDatabase();
        ASSERT_NE(LoadMission("", placements), nullptr);
        StartLoaded();
    }
    // The script state of a mission of the built data, without entities or an entity manager;
    // false when the data tree has not been built.
    bool StartBuilt(const std::string& name)
    {
        if (!LoadBuiltMission(name))
            return false;
        EXPECT_NE(spec, nullptr);
        if (spec == nullptr)
            return true;
        meGameState::GetInstance()->SetMissionSpec(spec);
        aiMission::CreateInstance();
        m_ownsMission = true;
        aiMission::GetInstance()->Initialise(spec);
        luaScriptEnvironment::GetInstance()->BindAllFunctions();
        return true;
    }
    void StartLoaded()
    {
        meGameState::GetInstance()->SetMissionSpec(spec);
        aiEntityManagerMission mission;
        for (const auto& entity : m_entities)
        {
            mission.entities.push_back(entity.get());
            ++mission.typeCounts[entity->type];
        }
        m_manager = std::make_unique<aiEntityManager>(mission);
        m_manager->ActivateInitialEntities();
        aiMission::GetInstance()->Initialise(spec);
        luaScriptEnvironment::GetInstance()->BindAllFunctions();
    }

    static aiScriptManager& Scripts() { return aiMission::GetInstance()->GetScriptManager(); }

    static LuaScriptEngine* Engine() { return luaScriptEnvironment::GetInstance()->GetEngine(); }
    // Runs the text as a chunk; a failure leaves its message in m_error.
    bool RunChunk(const std::string& code) { return twLuaRunChunk(Engine(), code, m_error); }
    bool Run(const std::string& code) { return twLuaRun(Engine(), code); }
    // The results of a call as text, comma-separated: numbers as %.9g, other values through
    // tostring; "<error>" when the call raises an error.
    std::string Eval(const std::string& call) { return twLuaEvalResults(Engine(), call, &m_error); }
    std::string ErrorOf(const std::string& code) { return RunChunk(code) ? std::string() : m_error; }

    static std::vector<std::string> Reports() { return twScriptReports(); }
    static std::string LastReport() { return twScriptLastReport(); }
    static size_t ReportCount() { return dsDebugMessage::GetInstance()->GetMessages().size(); }

    // One row of a family's table: a call, what it returns and the report it leaves ("" for none).
    struct Row
    {
        const char* call;
        const char* results;
        const char* report;
    };
    void CheckRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
        {
            // The list keeps only its last few lines: each row starts from an empty one.
            dsDebugMessage::GetInstance()->Clear();
            EXPECT_EQ(Eval(row.call), row.results) << row.call;
            std::vector<std::string> expected;
            if (row.report[0] != '\0')
                expected.push_back(std::string("<script> ") + row.report + "\n");
            EXPECT_EQ(Reports(), expected) << row.call;
        }
    }

    std::vector<std::unique_ptr<aiEntity>> m_entities;
    std::unique_ptr<aiEntityManager> m_manager;
    std::unique_ptr<twScopedEnvironment> m_environment;
    std::string m_error;
    bool m_ownsMission = false;

private:
    aiEntity* Keep(std::unique_ptr<aiEntity> entity, aiEntityType type, const maVector3D& position, aiTeam team)
    {
        const uint32_t index = uint32_t(m_entities.size());
        entity->type = type;
        entity->entityID = index;
        entity->m_placementID = int32_t(100 + index);
        entity->SetName(("entity" + std::to_string(index)).c_str());
        entity->currentHealth = 100.0f;
        entity->maxHealth = 100.0f;
        entity->initialHealth = 100.0f;
        entity->team = team;
        entity->position = position;
        entity->SetStatus(aiPlacementStatus_Active);
        m_entities.push_back(std::move(entity));
        return m_entities.back().get();
    }
};
