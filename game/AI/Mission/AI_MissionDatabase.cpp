// The mission database side of the mission specification: its folders, loading it from the kept
// copy (and again on a checkpoint restart), the plane actors, the physics and entity properties
// indices, the token counts and the mission fingerprint.

#include "AI/Mission/AI_MissionSpec.h"

#include <cmath>
#include <cstring>
#include <string>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityPropertiesTable.h"
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_TestFramework.h"
#include "Database/DB_AttributeType.h"
#include "Database/DB_BinaryFile.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_Vector.h"
#include "FileIO/FI_CachedFile.h"
#include "FileIO/FI_File.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_MemoryFile.h"
#include "FileIO/FI_Wad.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicleProperties.h"
#include "Memory/MEM_PoolTable.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "UTL_Adler32.h"
#include "UTL_Serializer.h"
#include "Utility/CR_CStr.h"

namespace
{
// Turns the mission file into database objects, then into the tables and counts the simulation
// looks up. LoadDatabase reads the file whole into a persistent buffer and LoadDatabaseFromCopy
// builds the objects from it, so ReloadDatabaseFromOpenWad can rebuild them from the same bytes.
// Data that is damaged or holds a number that is not finite is cleared again. ResolvePlaneActors
// must run before AssignPropertyIndices, because it can replace the actor ids by which placements
// are matched to physics rows. The checksum covers the entity, squad and crowd counts.
bool aiMissionDb_HasNonFinite(dbObjectType* type, void* data, std::string* where, int32_t depth);

// True (with the attribute's path in where) when the attribute of the data holds a float or
// double that is not finite, directly, in an object held in place or in a vector's element.
bool aiMissionDb_AttributeHasNonFinite(dbAttributeType* attribute, void* data, std::string* where, int32_t depth)
{
    const int32_t kind = attribute->GetKind();
    bool found = false;
    if (kind == dbAttributeKind_Float)
    {
        float value = 0.0f;
        // A value the attribute cannot deliver counts as finite, since GetFloat then returns
        // false.
        found = attribute->GetFloat(data, &value) && !std::isfinite(value);
    }
    else if (kind == dbAttributeKind_Double)
    {
        double value = 0.0;
        found = attribute->GetDouble(data, &value) && !std::isfinite(value);
    }
    else if (dbAttributeType_IsEmbeddedObject(attribute))
    {
        found = aiMissionDb_HasNonFinite(attribute->GetObjectType(), attribute->GetAddress(data), where, depth + 1);
    }
    else if (dbAttributeType_IsVector(attribute))
    {
        dbVectorType* vector = static_cast<dbVectorType*>(attribute);
        dbAttributeType* element = vector->GetElementType();
        // A vector without an element type is treated as empty, which keeps the null element out
        // of the loop.
        const int32_t size = element != nullptr ? vector->GetSize(data) : 0;
        for (int32_t i = 0; i < size && !found; ++i)
        {
            void* elementData = vector->GetElementAddress(data, i);
            if (elementData == nullptr || !aiMissionDb_AttributeHasNonFinite(element, elementData, where, depth + 1))
                continue;
            // The path is built from the inside out, so the index goes in front of what the inner
            // call left. An inner path "x" at element 2 becomes "[2].x", while an inner "[1]"
            // becomes "[2][1]" without a dot. This relies on the string being empty when the
            // search of an object starts.
            found = true;
            *where = "[" + std::to_string(i) + "]" + (where->empty() || (*where)[0] == '[' ? "" : ".") + *where;
        }
        // The vector's name joins its index directly, as in "Points[2].x", so this branch returns
        // before the naming below could add the name a second time.
        if (found)
            *where = std::string(attribute->GetName()) + *where;
        return found;
    }
    // An object held in place puts a dot between its name and the inner path, as in "Body.Mass"; a
    // plain number is the innermost part and starts the path.
    if (found && dbAttributeType_IsEmbeddedObject(attribute))
        *where = std::string(attribute->GetName()) + "." + *where;
    else if (found)
        *where = attribute->GetName();
    return found;
}

// Searches one object and stops at its first bad number. It and aiMissionDb_AttributeHasNonFinite
// call each other: a nested object adds one to the depth and so does a vector element, so a vector
// of objects uses two levels. Data below the limit is not looked at and counts as finite.
bool aiMissionDb_HasNonFinite(dbObjectType* type, void* data, std::string* where, int32_t depth)
{
    // Object types do not nest without end; the limit only guards a damaged registry.
    if (data == nullptr || depth > 32)
        return false;
    // Each pass handles the attributes listed by one type and then moves to its base, with the
    // same data address throughout, so inherited fields are checked as well.
    for (; type != nullptr; type = type->GetBaseType())
    {
        for (size_t i = 0; i < type->GetAttributeCount(); ++i)
        {
            if (aiMissionDb_AttributeHasNonFinite(type->GetAttribute(i), data, where, depth))
                return true;
        }
    }
    return false;
}

// The first object below the folder with a number that is not finite, as "folder/object: attribute".
bool aiMissionDb_FindNonFinite(dbFolder* folder, std::string* where)
{
    if (folder == nullptr)
        return false;
    // A folder's own objects are searched before its sub-folders, which decides the object that is
    // reported when several are bad.
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
    {
        dbNamedObject* object = folder->GetObjectAt(i);
        // A fresh string for each object keeps the path building correct, because it tests whether
        // the string is empty.
        std::string attribute;
        if (object != nullptr && aiMissionDb_HasNonFinite(object->GetObjectType(), object->GetData(), &attribute, 0))
        {
            *where = std::string(folder->GetName()) + "/" + object->GetName() + ": " + attribute;
            return true;
        }
    }
    for (uint32_t i = 0; i < folder->GetSubFolderCount(); ++i)
    {
        if (aiMissionDb_FindNonFinite(folder->GetSubFolderAt(i), where))
            return true;
    }
    return false;
}

// This name is used both to create the folder and to form the path the file is loaded into, so the
// two cannot drift apart.
const char* const k_missionFolderName = "missionData";
const char* const k_entityFolderName = "entityData";
const char* const k_objectFolderName = "objectData";
const char* const k_pathManagerFolderName = "pathManagerData";
const char* const k_swarmActorFolderName = "swarmActorsData";
const char* const k_animatedLandmarkFolderName = "animatedLandmarkSequenceFolder";

// With a null parent the new folder is still returned but hangs nowhere in the tree, leaving the
// returned pointer as the way to reach it.
dbFolder* aiAttachFolder(dbFolder* parent, const char* name)
{
    dbFolder* folder = new dbFolder(name);
    if (folder != nullptr && parent != nullptr)
        parent->AddSubFolder(folder);
    return folder;
}

// Writes the low byte first whatever the machine's byte order: 0x01020304 goes out as 04 03 02 01.
// The checksum therefore does not depend on how the processor stores integers.
void aiWriteWord(utlSerialSaver& saver, uint32_t value)
{
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    saver.Serialise(bytes, 4);
}
}  // namespace

// ---------------------------------------------------------------------------
// Folders

void aiMissionSpec::CreateDatabaseFolders()
{
    // The mission's entities are live entities, not plain records.
    aiEntity_InstallDatabaseClass();
    // A reload calls this while the previous folders still exist, so they are removed before the
    // members are overwritten.
    DeleteDatabaseFolders();
    dbFolder* root = dbObjectManager::Instance()->GetRootFolder();
    // The mission folder comes first because the five folders below are attached to it.
    m_missionFolder = aiAttachFolder(root, k_missionFolderName);
    m_entityFolder = aiAttachFolder(m_missionFolder, k_entityFolderName);
    m_objectFolder = aiAttachFolder(m_missionFolder, k_objectFolderName);
    m_pathManagerFolder = aiAttachFolder(m_missionFolder, k_pathManagerFolderName);
    m_swarmActorFolder = aiAttachFolder(m_missionFolder, k_swarmActorFolderName);
    m_animatedLandmarkFolder = aiAttachFolder(m_missionFolder, k_animatedLandmarkFolderName);
    // This folder is looked up, not created, so it may be null. DeleteDatabaseFolders accordingly
    // drops the pointer without deleting the folder.
    m_liveUpdateFolder = root != nullptr ? root->FindSubFolder("RTUHelper") : nullptr;
}

// Removes the folders themselves, unlike ClearDatabaseFolders, which empties them and keeps them
// usable. The five inner folders go before the mission folder that holds them, so that their
// members are not left pointing into a deleted tree.
void aiMissionSpec::DeleteDatabaseFolders()
{
    dbDeleteNamedObject(&m_entityFolder);
    dbDeleteNamedObject(&m_objectFolder);
    dbDeleteNamedObject(&m_pathManagerFolder);
    dbDeleteNamedObject(&m_animatedLandmarkFolder);
    // In single player the index is an object of the swarm-actor folder.
    m_swarmActorIndex = nullptr;
    dbDeleteNamedObject(&m_swarmActorFolder);
    dbDeleteNamedObject(&m_missionFolder);
    m_liveUpdateFolder = nullptr;
}

// Empties the tree after a refused load while the mission folder and its five own folders stay in
// place. Their member pointers remain valid, and another load can fill them without
// CreateDatabaseFolders.
void aiMissionSpec::ClearDatabaseFolders()
{
    dbFolder* folders[] = {m_entityFolder, m_objectFolder, m_pathManagerFolder, m_swarmActorFolder,
                           m_animatedLandmarkFolder};
    for (dbFolder* folder : folders)
    {
        if (folder == nullptr)
            continue;
        folder->DeleteObjects();
        folder->DeleteSubFolders();
    }
    // Folders the file added beside the five.
    if (m_missionFolder != nullptr)
    {
        // Counting down keeps the indices still to be visited right when a deletion shortens the
        // list. The test comes before the decrement takes effect, so a count of 0 never enters the
        // loop although the index is unsigned.
        for (uint32_t i = m_missionFolder->GetSubFolderCount(); i-- > 0;)
        {
            dbFolder* folder = m_missionFolder->GetSubFolderAt(i);
            bool known = false;
            // Folders are told apart by address, not by name, so a second folder that bears one of
            // the five names is removed too.
            for (dbFolder* own : folders)
                known = known || own == folder;
            if (!known)
                dbDeleteNamedObject(&folder);
        }
        m_missionFolder->DeleteObjects();
    }
    // The index lived in the swarm-actor folder just emptied; ResolvePlaneActors sets the pointer
    // again after a load.
    m_swarmActorIndex = nullptr;
}

// ---------------------------------------------------------------------------
// Loading

bool aiMissionSpec::LoadDatabase()
{
    // The old copy goes before anything can fail. After a failed open, size check, allocation or
    // read there is no copy at all, and LoadDatabaseFromCopy returns false instead of building
    // from the previous data.
    mem_Free(m_databaseCopy);
    m_databaseCopy = nullptr;
    m_databaseCopySize = 0;
    fiFile file;
    if (!file.Open(kDatabaseFileName, fiOpen_Existing, fiKind_Read))
    {
        crLog_Error("aiMissionSpec: cannot open the mission database '%s' of level '%s'\n", kDatabaseFileName,
                    m_levelName.c_str());
        return false;
    }
    const uint64_t size = file.GetSize();
    // The size is kept in 32 bits, so a larger file has to be refused: 0x100000000 bytes would be
    // stored as 0.
    if (size == 0 || size > 0xffffffffu)
    {
        crLog_Error("aiMissionSpec: the mission database '%s' has an unusable size (%llu bytes)\n", kDatabaseFileName,
                    static_cast<unsigned long long>(size));
        return false;
    }
    {
        // The copy goes into the persistent mission pool, while the objects made from it are
        // loaded under the mission pool. The copy has to outlive those objects for a restart to
        // rebuild them.
        coMemoryPools::PushPool(coMemoryPoolType_MissionPersistent);
        m_databaseCopy = mem_Allocate(size_t(size));
        coMemoryPools::PopPool(coMemoryPoolType_MissionPersistent);
    }
    if (m_databaseCopy == nullptr)
    {
        crLog_Error("aiMissionSpec: no memory for the mission database (%llu bytes)\n",
                    static_cast<unsigned long long>(size));
        return false;
    }
    // A short read counts as a failure, because the loader would otherwise parse bytes that were
    // never filled.
    if (file.Read(m_databaseCopy, size_t(size)) != size_t(size))
    {
        crLog_Error("aiMissionSpec: the mission database '%s' could not be read whole\n", kDatabaseFileName);
        mem_Free(m_databaseCopy);
        m_databaseCopy = nullptr;
        return false;
    }
    file.Close();
    // The size is set once the buffer is complete, so a nonzero size goes with a whole copy.
    m_databaseCopySize = uint32_t(size);
    return LoadDatabaseFromCopy();
}

// Needs the copy and the folders of CreateDatabaseFolders. Damaged data and numbers that are not
// finite make it fail with the folders emptied; misplaced objects are dealt with one by one and do
// not fail the load. The copy is kept in either case.
bool aiMissionSpec::LoadDatabaseFromCopy()
{
    if (m_databaseCopy == nullptr || m_missionFolder == nullptr)
        return false;
    // The buffer is registered under a file name so that the ordinary database loader can open it
    // like a file.
    fiMemoryFile_Register(kMemoryFileName, m_databaseCopy, m_databaseCopySize);
    char path[64];
    crCStr_Format(path, sizeof(path), "/%s", k_missionFolderName);
    bool loaded;
    {
        coMemoryPools::PushPool(coMemoryPoolType_Mission);
        loaded = dbSerialiser_LoadFile(dbTypeManager::Instance(), dbObjectManager::Instance(), path, kMemoryFileName,
                                       dbByteOrder_Default, coMemoryPools::GetPoolIndex(coMemoryPoolType_Mission));
        coMemoryPools::PopPool(coMemoryPoolType_Mission);
    }
    // The name is withdrawn before the result is tested, so the failure path does not leave it
    // registered.
    fiMemoryFile_Unregister(kMemoryFileName);
    if (!loaded)
    {
        crLog_Error("aiMissionSpec: the mission database of level '%s' is damaged; nothing of it is kept\n",
                    m_levelName.c_str());
        // A load that fails part way may have added objects already, and those must not stay
        // behind.
        ClearDatabaseFolders();
        return false;
    }
    // A number that is not finite would travel into the simulation: the mission is refused.
    std::string where;
    // The search starts at the mission folder, so it also covers folders the file added beside the
    // five.
    if (aiMissionDb_FindNonFinite(m_missionFolder, &where))
    {
        Refuse("the mission database of level '%s' holds a number that is not finite (%s)", m_levelName.c_str(),
               where.c_str());
        ClearDatabaseFolders();
        return false;
    }
    // Everything of the entity folder is read as an entity placement.
    dbObjectType* placementType = aiEntityPlacement::GetStaticObjectType();
    // Going from the last object down means that a removal does not shift the ones still to be
    // checked.
    for (uint32_t i = m_entityFolder->GetObjectCount(); i-- > 0;)
    {
        dbNamedObject* object = m_entityFolder->GetObjectAt(i);
        dbObjectType* type = object->GetObjectType();
        if (type == nullptr || !type->IsA(placementType))
        {
            crLog_Error("aiMissionSpec: '%s' in the entity data of level '%s' is no entity placement; left out\n",
                        object->GetName(), m_levelName.c_str());
            // The object is taken out of the folder before it is deleted, so the folder does not
            // hold a pointer to freed memory.
            m_entityFolder->RemoveObject(object);
            delete object;
        }
    }
    dbNamedObject* index = m_swarmActorFolder->GetObjectCount() > 0 ? m_swarmActorFolder->GetObjectAt(0) : nullptr;
    // A wrong type is reported here but does not fail the load. ResolvePlaneActors repeats the
    // test and leaves the index null, and the later steps then work without actors.
    if (index != nullptr && (index->GetObjectType() == nullptr ||
                             !index->GetObjectType()->IsA(gfxSwarmActorIndex::GetStaticObjectType())))
    {
        crLog_Error("aiMissionSpec: the first object of the swarm actor data of level '%s' is no actor index\n",
                    m_levelName.c_str());
    }
    return true;
}

// Streams the mission's wad, opens it and has ReloadDatabaseFromOpenWad rebuild the database. The
// call blocks until the wad has arrived or failed. The pool pushed here and the request for the
// wad are both undone on each way out.
bool aiMissionSpec::ReloadDatabase()
{
    const meGameState* state = meGameState::GetInstance();
    const char* missionName = state != nullptr ? state->GetMissionName() : m_levelName.c_str();
    char wadPath[fiMaxPath];
    crCStr_Format(wadPath, sizeof(wadPath), "wads/missions/%s.wad.w32", missionName);

    coMemoryPools::PushPool(coMemoryPoolType_Mission);
    fiCachedFile_Request(wadPath, 0);
    int32_t status;
    // Status 0 means still pending and -1 an error. The loop updates the file system itself while
    // it waits, and yields so that other threads can run.
    while ((status = fiCachedFile_GetStatus(wadPath)) == 0)
    {
        fiSystem_Update();
        syThread_Yield();
    }
    if (status == -1)
    {
        crLog_Error("IO Error streaming mission wad %s", missionName);
        fiCachedFile_Release(wadPath);
        coMemoryPools::PopPool(coMemoryPoolType_Mission);
        return false;
    }

    // The request names the file with its extension, while the wad is opened by the name without
    // it.
    char wadName[fiMaxPath];
    crCStr_Format(wadName, sizeof(wadName), "wads/missions/%s", missionName);
    fiOpenWad(wadName, false);
    ReloadDatabaseFromOpenWad();
    fiCachedFile_Release(wadPath);
    coMemoryPools::PopPool(coMemoryPoolType_Mission);
    // True says that the wad was streamed; the outcome of the database load is not part of the
    // result.
    return true;
}

// Expects the mission wad to be open and closes it. The folders are made anew and filled from the
// kept copy, so placements return to their authored values, dropping the actor, property and token
// values written into them earlier.
void aiMissionSpec::ReloadDatabaseFromOpenWad()
{
    coMemoryPools::PushPool(coMemoryPoolType_Mission);
    dbFolder* root = dbObjectManager::Instance()->GetRootFolder();
    CreateDatabaseFolders();
    LoadDatabaseFromCopy();
    if (GetEntityPlacementCount() == 0)
        crLog_Fatal("We've failed to load up the missiondata file. Please re-export the level '%s'\n",
                    m_levelName.c_str());
    fiCloseWad();
    // The actors come first: this step may give the player's placements another actor, and
    // AssignPropertyIndices counts actors and matches placements by actor id.
    ResolvePlaneActors(root);
    DeletePropertyObjects();
    AssignPropertyIndices();
    ComputeTokenCounts();
    coMemoryPools::PopPool(coMemoryPoolType_Mission);
}

// The kept copy is not freed here, so LoadDatabaseFromCopy can use it again once the folders have
// been created.
void aiMissionSpec::UnloadDatabase()
{
    DeleteDatabaseFolders();
    DeletePropertyObjects();
}

// Both pointers are set to null, so a repeated call, or the deletes in AssignPropertyIndices, find
// nothing left to free.
void aiMissionSpec::DeletePropertyObjects()
{
    delete m_physicsArchive;
    m_physicsArchive = nullptr;
    delete m_entityProperties;
    m_entityProperties = nullptr;
}

// ---------------------------------------------------------------------------
// Actors and property indices

void aiMissionSpec::ResolvePlaneActors(dbFolder* databaseRoot)
{
    (void)databaseRoot;  // plane packs are for network games
    coMemoryPools::PushPool(coMemoryPoolType_MissionPersistent);
    m_swarmActorIndex = nullptr;
    if (m_swarmActorFolder != nullptr && m_swarmActorFolder->GetObjectCount() > 0)
    {
        dbNamedObject* first = m_swarmActorFolder->GetObjectAt(0);
        if (first->GetObjectType() != nullptr && first->GetObjectType()->IsA(gfxSwarmActorIndex::GetStaticObjectType()))
            m_swarmActorIndex = static_cast<gfxSwarmActorIndex*>(first);
    }

    const meGameState* state = meGameState::GetInstance();
    // The placeholder name means that no plane was chosen. It is compared below, and the player's
    // placements then keep their authored actor.
    const char* planeName = state != nullptr ? state->GetPlayerPlaneName() : "InsertNewPlaneNameHere";
    const coTestFramework* tests = coTestFramework::GetInstance();
    // A plane under test takes precedence over the player's choice, provided a test name is set.
    if (state != nullptr && tests != nullptr && tests->IsTestingPlanes() && state->GetTestPlaneName()[0] != '\0')
        planeName = state->GetTestPlaneName();
    const uint32_t count = GetEntityPlacementCount();
    if (m_swarmActorIndex != nullptr && planeName[0] != '\0' && !crCStr_EqualNoCase(planeName, "InsertNewPlaneNameHere"))
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            aiEntityPlacement* placement = GetEntityPlacement(i);
            if (placement->type != aiEntityType_PlayerAircraft)
                continue;
            const int32_t actor = m_swarmActorIndex->AddActor(gfxSwarmActorType_Plane, planeName, 1);
            placement->swarmActorID = uint32_t(actor);
            // The skin was authored together with the actor that has just been replaced, so it is
            // cleared along with it.
            placement->modelSkin = crString();
        }
    }

    if (m_swarmActorIndex != nullptr)
    {
        // Runs after the player's plane has been added, so the new actor's properties are resolved
        // too.
        m_swarmActorIndex->ResolveActorProperties();
        int32_t playerActor = -1;
        // The first player placement with an actor decides. Without one, -1 is passed on.
        for (uint32_t i = 0; i < count && playerActor == -1; ++i)
        {
            const aiEntityPlacement* placement = GetEntityPlacement(i);
            if (placement->type == aiEntityType_PlayerAircraft)
                playerActor = int32_t(placement->swarmActorID);
        }
        m_swarmActorIndex->SetPlayerPlaneActor(playerActor);
    }
    coMemoryPools::PopPool(coMemoryPoolType_MissionPersistent);
}

// Gives each placement the index of its physics row and of its entity properties. It first counts
// what is placed to size both tables, then adds flight rows, then entity entries, and last fills
// the physics of trains, vehicles, spotlights and ships. The entity entries are looked up by actor
// and physics index together, so the flight rows have to be settled before them.
void aiMissionSpec::AssignPropertyIndices()
{
    gfxSwarmActorIndex* index = m_swarmActorIndex;
    const int32_t planes = index != nullptr ? index->GetActorCount(gfxSwarmActorType_Plane) : 0;
    const int32_t vehicles = index != nullptr ? index->GetActorCount(gfxSwarmActorType_Vehicle) : 0;
    const int32_t trains = index != nullptr ? index->GetActorCount(gfxSwarmActorType_Train) : 0;
    const int32_t spotlights = index != nullptr ? index->GetActorCount(gfxSwarmActorType_Spotlight) : 0;
    const int32_t ships = index != nullptr ? index->GetActorCount(gfxSwarmActorType_Ship) : 0;
    const uint32_t count = GetEntityPlacementCount();
    bool hasBuilding = false;
    int32_t playerAircraft = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const aiEntityPlacement* placement = GetEntityPlacement(i);
        hasBuilding = hasBuilding || placement->type == aiEntityType_Building;
        playerAircraft += placement->type == aiEntityType_PlayerAircraft ? 1 : 0;
    }

    // Wingmen: the actors of their placements, in up to three slots, each distinct actor once.
    int32_t slots[kWingmanActorSlots] = {-1, -1, -1};
    int32_t used = 0;
    for (uint32_t w = 0; w < m_wingmen.count; ++w)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const aiEntityPlacement* placement = GetEntityPlacement(i);
            if (int32_t(placement->entityID) != m_wingmen.items[w].ID)
                continue;
            const int32_t actor = int32_t(placement->swarmActorID);
            if (used < kWingmanActorSlots)
            {
                slots[used++] = actor;
                continue;
            }
            bool known = false;
            for (int32_t slot : slots)
                known = known || slot == actor;
            if (!known)
                crLog_Warning("aiMissionSpec: wingman %d flies plane actor %d, beyond the %d wingman actors kept; it "
                              "gets no physics properties of its own\n",
                              m_wingmen.items[w].ID, actor, kWingmanActorSlots);
        }
    }
    int32_t wingmanActors = m_wingmen.count > 0 ? 1 : 0;
    static const int32_t pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    // Pairwise comparison blanks a later slot that repeats an earlier one and counts the differing
    // pairs. Slots 5, 5, 7 become 5, -1, 7 and the count goes from 1 to 2. The result is used for
    // table sizes: it may exceed the number of distinct actors in the slots but does not fall
    // below it.
    for (const auto& pair : pairs)
    {
        int32_t& earlier = slots[pair[0]];
        int32_t& later = slots[pair[1]];
        if (earlier == -1 || later == -1)
            continue;
        if (later == earlier)
            later = -1;
        else
            ++wingmanActors;
    }

    coMemoryPools::PushPool(coMemoryPoolType_MissionPersistent);
    delete m_physicsArchive;
    m_physicsArchive =
        new aiPhysicsPropertiesArchive(playerAircraft + wingmanActors + planes, vehicles, trains, spotlights, ships);

    if (m_physicsArchive != nullptr)
    {
        // Placements that share both actor and aircraft type share one row. Two simple AI aircraft
        // on actor 4 get the same index, while a player aircraft on actor 4 gets a row of its own,
        // added with the player flag set.
        for (int32_t actor = 0; actor < planes; ++actor)
        {
            const char* name = index->GetActorName(gfxSwarmActorType_Plane, actor, nullptr);
            // The loop runs over enumeration values, so the aircraft types must stay contiguous
            // from the simple AI aircraft to the player's.
            for (int32_t type = aiEntityType_SimpleAIAircraft; type <= aiEntityType_PlayerAircraft; ++type)
            {
                // -2 means that no row has been asked for yet. It differs from -1, the value for
                // no index, so a request that yields -1 is not repeated for the next placement.
                int32_t physics = -2;
                for (uint32_t i = 0; i < count; ++i)
                {
                    aiEntityPlacement* placement = GetEntityPlacement(i);
                    if (placement->type != type || int32_t(placement->swarmActorID) != actor)
                        continue;
                    if (physics == -2)
                        physics = m_physicsArchive->AddFlightPhysicsProperties(name, type == aiEntityType_PlayerAircraft);
                    placement->physicsPropertiesIndex = physics;
                }
            }
        }
        // Wingmen get a row of their own that replaces the index given above, so this pass must
        // come second. Wingmen flying the same actor share that row.
        for (int32_t slot : slots)
        {
            if (slot == -1)
                continue;
            const int32_t physics = m_physicsArchive->AddFlightPhysicsProperties(
                index != nullptr ? index->GetActorName(gfxSwarmActorType_Plane, slot, nullptr) : "", false);
            for (uint32_t w = 0; w < m_wingmen.count; ++w)
            {
                for (uint32_t i = 0; i < count; ++i)
                {
                    aiEntityPlacement* placement = GetEntityPlacement(i);
                    if (int32_t(placement->entityID) != m_wingmen.items[w].ID)
                        continue;
                    // A wingman on another actor is left alone here; it is handled when the loop
                    // reaches the slot with its actor.
                    if (int32_t(placement->swarmActorID) == slot)
                        placement->physicsPropertiesIndex = physics;
                    break;
                }
            }
        }
    }

    // Sized from the same counts as the physics archive, with one more entry when any building is
    // placed.
    delete m_entityProperties;
    m_entityProperties = new aiEntityPropertiesTable(wingmanActors + playerAircraft + ships + spotlights + trains +
                                                     vehicles + planes + (hasBuilding ? 1 : 0));
    if (m_entityProperties != nullptr)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            aiEntityPlacement* placement = GetEntityPlacement(i);
            placement->entityPropertiesIndex =
                m_entityProperties->Add(int32_t(placement->swarmActorID), placement->physicsPropertiesIndex);
        }
    }

    // Unlike the flight rows, these are stored under the actor's own number, which is why the
    // archive was created with the actor count of each kind.
    if (m_physicsArchive != nullptr && index != nullptr)
    {
        // A vehicle, train, searchlight or ship record gives its Physics; otherwise only records of the
        // kind's physics type are kept, and an actor whose properties are of another type leaves
        // its slot empty.
        for (int32_t actor = 0; actor < trains; ++actor)
            m_physicsArchive->SetTrainPhysicsProperties(
                actor, gfxSwarmActorVehicleProperties_TrainPhysics(index->GetActorProperties(gfxSwarmActorType_Train, actor)));
        for (int32_t actor = 0; actor < vehicles; ++actor)
            m_physicsArchive->SetVehiclePhysicsProperties(
                actor,
                gfxSwarmActorVehicleProperties_VehiclePhysics(index->GetActorProperties(gfxSwarmActorType_Vehicle, actor)));
        for (int32_t actor = 0; actor < spotlights; ++actor)
            m_physicsArchive->SetSpotlightPhysicsProperties(
                actor, gfxSwarmActorVehicleProperties_SpotlightPhysics(
                           index->GetActorProperties(gfxSwarmActorType_Spotlight, actor)));
        for (int32_t actor = 0; actor < ships; ++actor)
            m_physicsArchive->SetShipPhysicsProperties(
                actor, gfxSwarmActorVehicleProperties_ShipPhysics(index->GetActorProperties(gfxSwarmActorType_Ship, actor)));
    }
    coMemoryPools::PopPool(coMemoryPoolType_MissionPersistent);
    // The flight jobs read the mission's rows as large constant 56.
    if (m_physicsArchive != nullptr)
        m_physicsArchive->PublishFlightRows();

    for (uint32_t i = 0; i < count; ++i)
    {
        const aiEntityPlacement* placement = GetEntityPlacement(i);
        // The checks from here on just write to the log. A landmark without physics is expected
        // and stays unmentioned; for other types a missing entity index is reported when the
        // physics index is present.
        if (placement->physicsPropertiesIndex == -1)
        {
            if (placement->type != aiEntityType_LandMark)
                crLog_Info("Entity %d did not get a physics properties index to go with it's swarm actor instance of "
                           "%d\n",
                           int32_t(placement->entityID), int32_t(placement->swarmActorID));
        }
        else if (placement->entityPropertiesIndex == -1)
            crLog_Info("Entity %d did not get an entity properties index to go with it's swarm actor instance of %d "
                       "and physics properties index of %d\n",
                       int32_t(placement->entityID), int32_t(placement->swarmActorID),
                       placement->physicsPropertiesIndex);
    }
}

// ---------------------------------------------------------------------------
// Tokens and the fingerprint

int32_t aiMissionSpec::GetTokensOnEntity(int32_t entityId, int32_t which) const
{
    const uint32_t count = GetEntityPlacementCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const aiEntityPlacement* placement = GetEntityPlacement(i);
        if (int32_t(placement->entityID) != entityId)
            continue;
        // 0 selects the attack tokens and any other value the defend tokens.
        const int32_t own = which == 0 ? placement->attackTokensOnMe : placement->defendTokensOnMe;
        // -1 stands for no value of its own and takes the team's default. An authored 0 is a real
        // value and is returned as 0.
        if (own != -1)
            return own;
        return GetTokenDefault(placement->team, which);
    }
    // An id that no placement carries has no tokens.
    return 0;
}

// Replaces the authored token values by final ones, with team defaults filled in and the
// difficulty's extra attack tokens added for the player. It should run once on freshly loaded
// placements, because it reads the fields it writes: with 2 authored and 1 extra the first run
// stores 3, and a second would store 4.
void aiMissionSpec::ComputeTokenCounts()
{
    const int32_t extra = int32_t(meDifficulty_GetCurrent().ExtraAttackTokensOnPlayer);
    const uint32_t count = GetEntityPlacementCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        aiEntityPlacement* placement = GetEntityPlacement(i);
        // Both values are read before either is stored, through the lookup that turns -1 into the
        // team's default.
        int32_t attack = GetTokensOnEntity(int32_t(placement->entityID), 0);
        const int32_t defend = GetTokensOnEntity(int32_t(placement->entityID), 1);
        // Before the entity exists its current type is the placed one.
        const int32_t type = placement->currentType != aiEntityType_None ? placement->currentType : placement->type;
        if (type == aiEntityType_PlayerAircraft)
            attack += extra;
        placement->attackTokensOnMe = attack;
        placement->defendTokensOnMe = defend;
    }
}

// Lays out the entity counts in array order, then the squad count and the crowd count, four bytes
// each. The checksum depends on this order. The number of bytes used is reported even when the
// buffer was too small, so the return value tells whether the data is complete.
bool aiMissionSpec::WriteChecksumBytes(void* buffer, uint32_t capacity, uint32_t* written) const
{
    utlSerialSaver saver(buffer, capacity);
    for (uint32_t count : m_entityCounts)
        aiWriteWord(saver, count);
    aiWriteWord(saver, m_squads.count);
    aiWriteWord(saver, m_crowds.count);
    if (written != nullptr)
        *written = saver.GetUsed();
    return !saver.HasFailed();
}

uint32_t aiMissionSpec::ComputeChecksum() const
{
    // 512 bytes hold 128 words; after the squad and crowd counts, 126 remain for the entity
    // counts.
    uint8_t buffer[512];
    uint32_t written = 0;
    WriteChecksumBytes(buffer, sizeof(buffer), &written);
    // 1 is the usual starting value of an Adler-32 sum.
    return utlAdler32(1, buffer, written);
}
