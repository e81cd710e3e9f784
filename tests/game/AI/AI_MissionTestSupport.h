#pragma once
// Helpers of the mission tests: a mission written as files into a scratch folder (the database
// built from objects made in code and saved as "missiondata.db.w32", the XML file from text),
// loaded with the file system and the object database started for the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "Database/DB_BinaryFile.h"
#include "Database/DB_TreeFixture.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Wad.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Scene/Swarms/GFX_SwarmScaleFactorList.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_GameState.h"
#include "SL_SSAOConfig.h"
#include "TW_TestSupport.h"

struct twMissionEntity
{
    int32_t placementId;
    uint32_t entityId;
    aiEntityType type;
    aiTeam team;
    uint32_t actor;
    int32_t physics = 0;
    int32_t attackTokens = -1;
    int32_t defendTokens = -1;
    const char* onDying = "";
};

struct twMissionActor
{
    gfxSwarmActorType type;
    const char* name;
    int32_t count;
};

// Starts the file system in a scratch folder and gives the test an empty object tree with the
// actor properties records that actor look-ups need and the default SSAO record.
class twMissionFixture : public tdbFixture
{
protected:
    twMissionFixture() : tdbFixture(16) {}

    void SetUp() override
    {
        tdbFixture::SetUp();
        for (const char* kind : {"Planes", "Vehicles", "Trains", "LittlePersons", "Spotlights", "Ships"})
        {
            dbFolder* folder = root->CreateFolderPath((std::string("global/swarms/") + kind).c_str());
            gfxSwarmActorProperties* properties = new gfxSwarmActorProperties();
            properties->SetName("default");
            folder->AddObject(properties, false);
        }
        // The level's actors take their scales from the default scale-factor list.
        gfxSwarmScaleFactorList* scales = new gfxSwarmScaleFactorList();
        scales->SetName("default");
        root->CreateFolderPath("global/swarms/swarmScaleFactorList")->AddObject(scales, false);
        // The mission loader installs the ambient-occlusion settings; "default" must exist.
        slSSAOConfig* ssao = new slSSAOConfig();
        ssao->SetName("default");
        root->CreateFolderPath("global/ssao")->AddObject(ssao, false);
        // A mission load selects its difficulty record by the profile's level.
        dbFolder* difficulties = root->CreateFolderPath("global/difficulty");
        for (int32_t level = 0; level < aiMissionDifficulty_Count; ++level)
        {
            meDifficulty* difficulty = new meDifficulty();
            difficulty->SetName(aiMissionDifficulty_GetName(level));
            difficulties->AddObject(difficulty, false);
        }
        meGameState::CreateInstance();
        meGameState::GetInstance()->SetMissionName("m");
    }

    void TearDown() override
    {
        delete spec;
        spec = nullptr;
        aiMissionSpec::SetServices(aiMissionSpecServices{});
        aiMissionSpec::SetStepHook(nullptr, nullptr);
        meGameState::DestroyInstance();
        tdbFixture::TearDown();
    }

    // Writes the database file of the entities and actors (no actor index when actors is null).
    void WriteDatabase(const std::vector<twMissionEntity>& entities, const std::vector<twMissionActor>* actors,
                       const char* fileName = "missiondata.db.w32")
    {
        dbFolder* mission = root->CreateFolderPath("missionData");
        dbFolder* entityFolder = mission->CreateFolderPath("entityData");
        mission->CreateFolderPath("objectData");
        mission->CreateFolderPath("pathManagerData");
        dbFolder* actorFolder = mission->CreateFolderPath("swarmActorsData");
        mission->CreateFolderPath("animatedLandmarkSequenceFolder");
        int32_t number = 0;
        for (const twMissionEntity& e : entities)
        {
            aiEntity* entity = new aiEntity();
            entity->SetName(("e" + std::to_string(number++)).c_str());
            entity->m_placementID = e.placementId;
            entity->entityID = e.entityId;
            entity->type = e.type;
            entity->team = e.team;
            entity->swarmActorID = e.actor;
            entity->physicsPropertiesIndex = e.physics;
            entity->attackTokensOnMe = e.attackTokens;
            entity->defendTokensOnMe = e.defendTokens;
            entity->onDying = crString(e.onDying);
            entityFolder->AddObject(entity, false);
        }
        if (actors != nullptr)
        {
            gfxSwarmActorIndex* index = new gfxSwarmActorIndex();
            index->SetName("actors");
            for (const twMissionActor& actor : *actors)
                index->AddActor(actor.type, actor.name, actor.count);
            actorFolder->AddObject(index, false);
        }
        ASSERT_TRUE(dbSerialiser_SaveFile(types, objects, "/missionData", fileName, 3, -1));
        dbFolder* written = root->FindSubFolder("missionData");
        dbDeleteNamedObject(&written);
    }

    static void WriteText(const char* path, const std::string& text)
    {
        std::FILE* file = std::fopen(path, "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    // A demo mission as the build packs it (data/wads/missions/<name>.wad.w32), its XML file and
    // database read from the wad as the mission loader opens it. False when the data tree has not
    // been built (the caller skips); a wad that does not load leaves spec null.
    bool LoadBuiltMission(const std::string& name)
    {
        const std::string wad = twReadFile(twBinaryDir() + "/data/wads/missions/" + name + ".wad.w32");
        if (wad.empty())
            return false;
        EXPECT_EQ(system("mkdir -p wads/missions"), 0);
        WriteText(("wads/missions/" + name + ".wad.w32").c_str(), wad);
        EXPECT_GT(fiOpenWad(("wads/missions/" + name).c_str(), false), 0u);
        spec = aiMissionSpec::Load((name + ".xml").c_str(), name.c_str(), false);
        fiCloseWad();
        return true;
    }

    // A mission document with the given MissionInfo and Placements children.
    static std::string MissionXml(const std::string& info, const std::string& placements)
    {
        return "<Mission><MissionInfo>" + info + "</MissionInfo><Placements>" + placements +
               "</Placements></Mission>";
    }

    aiMissionSpec* LoadMission(const std::string& info, const std::string& placements)
    {
        WriteText("m.xml", MissionXml(info, placements));
        spec = aiMissionSpec::Load("m.xml", "m", false);
        return spec;
    }

    // One player aircraft (entity 0) and an AI fighter (entity 1) with a two-plane index.
    void WriteSmallDatabase()
    {
        const std::vector<twMissionActor> actors = {{gfxSwarmActorType_Plane, "Spitfire", 1},
                                                    {gfxSwarmActorType_Plane, "Bf109", 1}};
        WriteDatabase({{100, 0, aiEntityType_PlayerAircraft, aiTeam_Allies, 0},
                       {101, 1, aiEntityType_SimpleAIAircraft, aiTeam_Axis, 1}},
                      &actors);
    }

    aiMissionSpec* spec = nullptr;
};
