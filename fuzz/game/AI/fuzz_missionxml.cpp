// Feeds each input to the mission loader as the mission's XML file, beside a small fixed mission
// database, and deletes the specification again. Fatal data errors return here (a handler that
// goes on), so the reader's paths after them are exercised too.

#include "AI/World/AI_Entity.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "Database/DB_BinaryFile.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Debugging/CR_Debug.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_MemoryFile.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Tracing/CR_Log.h"

#include <cstdarg>
#include <cstdint>
#include <vector>

namespace
{
// Backing store for the in-memory database file. It starts at 65,536 bytes as room for the save
// and is then cut to the length written. Registration takes its data pointer, so the vector must
// not be resized or destroyed while the file is registered.
std::vector<uint8_t> s_database(1 << 16);

void fzIgnoreFatal(const char*, va_list, void*) {}
void fzDropLine(const char*) {}

void fzMission_Start()
{
    // The fuzzer calls the entry point once per input in the same process, so the set-up runs on
    // the first call only and its saved database serves every later one.
    static bool started = false;
    if (started)
        return;
    started = true;
    crLog_Startup();
    crLog_SetOutputSink(fzDropLine);
    crDebug_SetFatalErrorHandler(fzIgnoreFatal, nullptr);
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    // Two memory files are registered at once at most: the database and the input's XML.
    options.m_maxMemoryFiles = 8;
    options.m_maxAsyncRequests = 0;
    fiSystem_Startup(&options);
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectManager* objects = dbObjectManager::Instance();
    types->SetObjectManager(objects);
    types->ResolveAll();

    // Two aircraft and an actor index with their properties records.
    dbFolder* root = objects->GetRootFolder();
    for (const char* kind : {"global/swarms/Planes", "global/swarms/Vehicles", "global/swarms/Trains",
                             "global/swarms/LittlePersons", "global/swarms/Spotlights", "global/swarms/Ships"})
    {
        gfxSwarmActorProperties* properties = new gfxSwarmActorProperties();
        properties->SetName("default");
        root->CreateFolderPath(kind)->AddObject(properties, false);
    }
    dbFolder* mission = root->CreateFolderPath("missionData");
    for (const char* name : {"entityData", "objectData", "pathManagerData", "swarmActorsData",
                             "animatedLandmarkSequenceFolder"})
        mission->CreateFolderPath(name);
    // Entity 0 becomes the player with placement 100 and entity 1 the bandit with placement 101.
    // Each swarmActorID equals the entity's id, matching the order of the two AddActor calls
    // below.
    for (uint32_t id = 0; id < 2; ++id)
    {
        aiEntity* entity = new aiEntity();
        entity->SetName(id == 0 ? "player" : "bandit");
        entity->entityID = id;
        entity->m_placementID = int32_t(100 + id);
        entity->type = id == 0 ? aiEntityType_PlayerAircraft : aiEntityType_SimpleAIAircraft;
        entity->swarmActorID = id;
        mission->FindSubFolder("entityData")->AddObject(entity, false);
    }
    gfxSwarmActorIndex* index = new gfxSwarmActorIndex();
    index->SetName("actors");
    index->AddActor(gfxSwarmActorType_Plane, "Spitfire", 1);
    index->AddActor(gfxSwarmActorType_Plane, "Bf109", 1);
    mission->FindSubFolder("swarmActorsData")->AddObject(index, false);
    fiMemoryFile_Register("missiondata.db.w32", s_database.data(), uint32_t(s_database.size()));
    dbSerialiser_SaveFile(types, objects, "/missionData", "missiondata.db.w32", dbByteOrder_Default, -1);
    // The length is looked up by file name, so it has to be read before the file is unregistered.
    const uint64_t written = fiMemoryFile_GetWrittenLength("missiondata.db.w32");
    fiMemoryFile_Unregister("missiondata.db.w32");
    s_database.resize(size_t(written));
    // The second registration makes the file end at the last byte saved. With the first size, a
    // reader would also see the unused zeros up to 65,536.
    fiMemoryFile_Register("missiondata.db.w32", s_database.data(), uint32_t(s_database.size()));
    // The live folder goes only after it has been saved. The default records under global/swarms
    // lie outside it and are not part of this deletion.
    dbDeleteNamedObject(&mission);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzMission_Start();
    // The input is const while the registration is given a writable pointer, so it gets a private
    // copy, which must live until the file is unregistered below.
    std::vector<uint8_t> copy(data, data + size);
    fiMemoryFile_Register("fuzz/mission.xml", copy.data(), uint32_t(copy.size()));
    aiMissionSpec* spec = aiMissionSpec::Load("fuzz/mission.xml", "fuzz", false);
    if (spec != nullptr)
    {
        spec->ComputeChecksum();
        spec->ReleasePlacementsXml();
        delete spec;
    }
    // Runs whether or not a specification was returned. A registration left behind would keep a
    // pointer into the copy, which is freed on return.
    fiMemoryFile_Unregister("fuzz/mission.xml");
    return 0;
}
