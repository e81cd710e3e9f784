// The mission's turret-properties archive.
#include <strings.h>

#include <memory>

#include "AI/World/AI_EntityComponents.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

namespace
{
constexpr uint32_t kTurretPropertiesConstant = 58;
// Not owned: it can point at the archive held by s_mission or at one that some other code owns and
// made current through SetCurrent.
aiTurretPropertiesArchive* s_current = nullptr;
// Owns the archive built for the mission. The release function resets it, and the archive's
// destructor then takes it out of s_current.
std::unique_ptr<aiTurretPropertiesArchive> s_mission;
// The record count of the multi-instance components (bits 0-6 of their count byte).
constexpr uint32_t kMaxTurretsPerEntity = 127;
const char* const kLoadoutFolders[] = {"global/swarms/turrets"};

// Appends to the list without clearing it. A missing object manager, root folder or loadout folder
// adds nothing, so the caller may end up with an empty list, which Build accepts.
void GatherLoadouts(std::vector<aiTurretLoadout*>& loadouts)
{
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    const dbFolder* root = objects != nullptr ? objects->GetRootFolder() : nullptr;
    if (root == nullptr)
        return;
    dbObjectType* type = aiTurretLoadout::GetStaticObjectType();
    for (const char* path : kLoadoutFolders)
    {
        const dbFolder* folder = root->FindFolder(path);
        if (folder == nullptr)
            continue;
        for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
        {
            dbNamedObject* object = folder->GetObjectAt(i);
            // The IsA test is what makes the static_cast valid, since a folder can hold objects of
            // other types.
            if (object != nullptr && object->GetObjectType() != nullptr && object->GetObjectType()->IsA(type))
                loadouts.push_back(static_cast<aiTurretLoadout*>(object));
        }
    }
}
} // namespace

aiTurretPropertiesArchive::~aiTurretPropertiesArchive()
{
    Clear();
    if (s_current == this)
        s_current = nullptr;
}

// Leaves the archive empty and can be called repeatedly: the destructor and Build both start with
// it.
void aiTurretPropertiesArchive::Clear()
{
    if (m_store != nullptr)
    {
        // The store has to leave the constant table before it is deleted, or
        // aiTurretProperties_Get could still reach it through the constant. Before the constants
        // are initialised there is nothing to unregister.
        if (dfConstants_IsInitialised())
            dfConstants_UnregisterLarge(kTurretPropertiesConstant, m_store);
        delete m_store;
        m_store = nullptr;
    }
    m_loadouts.clear();
    m_properties.clear();
}

// Works in two passes: the first keeps the loadouts that have turrets and counts them, the second
// flattens their turrets into one table. Loadouts with 2, 0 and 3 turrets give a count of 5 and
// the rows 0-1 and 2-4, and the empty one is dropped.
void aiTurretPropertiesArchive::Build(const std::vector<aiTurretLoadout*>& loadouts, bool networkGame)
{
    Clear();
    m_networkGame = networkGame;
    size_t count = 0;
    for (aiTurretLoadout* loadout : loadouts)
        if (loadout != nullptr && !loadout->Turrets.empty())
        {
            m_loadouts.push_back(loadout);
            count += loadout->Turrets.size();
        }
    m_properties.reserve(count);
    for (aiTurretLoadout* loadout : m_loadouts)
        for (aiTurretProperties& source : loadout->Turrets)
        {
            // The source is a reference, so the converted units and the row number are written
            // into the loadout itself. Both must be set before the push_back for the table's copy
            // to carry them, and GetTurretRows later reads the row number from the loadout.
            source.ConvertUnits(networkGame);
            source.archiveIndex = int32_t(m_properties.size());
            m_properties.push_back(source);
        }
    const int32_t pool = mem_GetCurrentPool();
    const char* poolName = mem_GetPoolName(pool);
    crLog_Info("%d turret properties just allocated %d bytes in %s\n", int(count),
               int(count * sizeof(aiTurretProperties)), poolName != nullptr ? poolName : "");
    if (!m_properties.empty())
    {
        // Built after the table is complete, because it is given the vector's data pointer and row
        // count. An empty table makes no store, and lookups then find no row.
        m_store = new dfStore(uint32_t(m_properties.size()), uint32_t(sizeof(aiTurretProperties)), m_properties.data());
        if (dfConstants_IsInitialised())
            dfConstants_RegisterLarge(kTurretPropertiesConstant, m_store);
    }
}

// Model names are compared without regard to case. When two loadouts name the same model, the
// first one in build order is found.
const aiTurretLoadout* aiTurretPropertiesArchive::FindLoadout(const char* modelName) const
{
    if (modelName == nullptr)
        return nullptr;
    for (const aiTurretLoadout* loadout : m_loadouts)
        if (strcasecmp(loadout->ModelName.c_str(), modelName) == 0)
            return loadout;
    return nullptr;
}

int32_t aiTurretPropertiesArchive::GetTurretCount(const char* modelName) const
{
    const aiTurretLoadout* loadout = FindLoadout(modelName);
    return loadout != nullptr ? int32_t(loadout->Turrets.size()) : 0;
}

// Returns the model's full turret count even when fewer rows are written. With 4 turrets and a
// capacity of 2 it fills two entries and returns 4, and a null rows pointer just asks for the
// count.
uint32_t aiTurretPropertiesArchive::GetTurretRows(const char* modelName, int32_t* rows, uint32_t capacity) const
{
    const aiTurretLoadout* loadout = FindLoadout(modelName);
    if (loadout == nullptr)
        return 0;
    const uint32_t count = uint32_t(loadout->Turrets.size());
    for (uint32_t i = 0; i < count && i < capacity && rows != nullptr; ++i)
        rows[i] = loadout->Turrets[i].archiveIndex;
    return count;
}

const aiTurretProperties* aiTurretPropertiesArchive::GetProperties(int32_t index) const
{
    return index >= 0 && index < GetCount() ? &m_properties[size_t(index)] : nullptr;
}

aiTurretPropertiesArchive* aiTurretPropertiesArchive::GetCurrent()
{
    return s_current;
}

// Takes no ownership. The archive's destructor resets the pointer if it is still the current one.
void aiTurretPropertiesArchive::SetCurrent(aiTurretPropertiesArchive* archive)
{
    s_current = archive;
}

// Looks in the registered constant table first and falls back to the current archive. A negative
// index, or one outside both, gives null.
const aiTurretProperties* aiTurretProperties_Get(int32_t index)
{
    if (index < 0)
        return nullptr;
    if (dfConstants_IsInitialised() && dfConstants_IsValid(kTurretPropertiesConstant))
    {
        // The byte size divided by the record size gives the number of rows. With a record of 100
        // bytes, a 300-byte table accepts indices 0 to 2, while a 250-byte table fails the
        // remainder test and is passed over.
        const uint32_t count = dfConstants_GetSize(kTurretPropertiesConstant) / uint32_t(sizeof(aiTurretProperties));
        // Another table (a stand-in row) may hold the id: only a table of whole records counts.
        if (dfConstants_GetSize(kTurretPropertiesConstant) % sizeof(aiTurretProperties) == 0 && uint32_t(index) < count)
            return static_cast<const aiTurretProperties*>(dfConstants_Get(kTurretPropertiesConstant)) + index;
    }
    return s_current != nullptr ? s_current->GetProperties(index) : nullptr;
}

aiTurretPropertiesArchive* aiTurretPropertiesArchive_BuildForMission(bool networkGame)
{
    // Releasing first also takes the previous mission's archive out of s_current, so whatever is
    // still current below belongs to someone else.
    aiTurretPropertiesArchive_ReleaseForMission();
    // An archive made current by its owner (a tool, a test) stays, with its count hook.
    if (aiTurretPropertiesArchive* current = aiTurretPropertiesArchive::GetCurrent())
        return current;
    std::vector<aiTurretLoadout*> loadouts;
    GatherLoadouts(loadouts);
    s_mission = std::make_unique<aiTurretPropertiesArchive>();
    s_mission->Build(loadouts, networkGame);
    aiTurretPropertiesArchive::SetCurrent(s_mission.get());
    aiComponentCountHooks hooks = aiComponent_GetCountHooks();
    // An existing turret count hook is left in place. The other hooks are kept too, because the
    // whole set is read, changed in one field and written back.
    if (hooks.turrets == nullptr)
    {
        hooks.turrets = aiTurretPropertiesArchive_CountTurrets;
        aiComponent_SetCountHooks(hooks);
    }
    return s_mission.get();
}

void aiTurretPropertiesArchive_ReleaseForMission()
{
    if (s_mission == nullptr)
        return;
    aiComponentCountHooks hooks = aiComponent_GetCountHooks();
    // Removes the hook only when it is the one installed here, so a hook set by other code
    // survives the release.
    if (hooks.turrets == aiTurretPropertiesArchive_CountTurrets)
    {
        hooks.turrets = nullptr;
        aiComponent_SetCountHooks(hooks);
    }
    s_mission.reset(); // the destructor clears the current archive when it is this one
}

// Tells the entity components how many turrets to make for a placement, by its model name. No
// placement, no current archive or an unknown model all give 0.
uint32_t aiTurretPropertiesArchive_CountTurrets(const aiEntityPlacement* placement)
{
    const aiTurretPropertiesArchive* archive = aiTurretPropertiesArchive::GetCurrent();
    if (placement == nullptr || archive == nullptr)
        return 0;
    const int32_t count = archive->GetTurretCount(placement->modelName.c_str());
    // The component's count field holds 7 bits, so a model with 130 turrets is logged and cut to
    // 127.
    if (uint32_t(count) > kMaxTurretsPerEntity)
    {
        crLog_Error("Model %s has %d turrets, only %u are used\n", placement->modelName.c_str(), int(count),
                    kMaxTurretsPerEntity);
        return kMaxTurretsPerEntity;
    }
    return uint32_t(count);
}
