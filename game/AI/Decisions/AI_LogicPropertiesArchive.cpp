/*
 * Collects the AI logic records of one database folder and its direct sub-folders into a list
 * whose positions serve as indices, and publishes one further record as a dataflow constant. The
 * constructor loads through LoadFolder, which validates the records and fills a missing fall-back
 * from the same folder. Lookups turn names or pointers into indices and indices into records, and
 * a failed lookup by entity is reported. LoadGlobalLogicProperties and
 * ReleaseGlobalLogicProperties bracket the time in which the pursuit constants can be read;
 * without published data the reader gets a zeroed table.
 */
#include "AI/Decisions/AI_LogicPropertiesArchive.h"

#include <cstring>
#include <new>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Debugging/CR_Debug.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

namespace
{
const char k_folderPath[] = "global/ai/logicproperties";
const char k_globalPath[] = "global/ai/logicpropertiesglobal";

// Objects of other types met in the folders, over every load.
int32_t s_foreignObjectCount = 0;

// Checks the four sequence lists of a record, each in full; false when any had an error.
bool CheckSequenceLists(const aiLogicProperties& record)
{
    const char* name = record.Name.c_str();
    const aiEvasionReactionParameters& reactions = record.EvasionReaction;
    bool valid = aiMissionActionSequence_ValidateList(reactions.SmokeReaction.Maneuvers, name, aiSequenceListKind_Smoke);
    // The right side of &= is evaluated even when valid is already false; with && the first bad
    // list would hide the errors of the later ones.
    valid &= aiMissionActionSequence_ValidateList(reactions.DamageReaction.Maneuvers, name, aiSequenceListKind_Damage);
    valid &= aiMissionActionSequence_ValidateList(record.Maneuvers, name, aiSequenceListKind_Maneuvers);
    valid &= aiMissionActionSequence_ValidateList(reactions.AceKillReaction.Maneuvers, name, aiSequenceListKind_AceKill);
    return valid;
}

// The first RookieMinus record lying directly in the folder, or null.
aiLogicProperties* FindFolderRookieMinus(dbFolder* folder)
{
    dbObjectType* type = aiLogicProperties::GetStaticObjectType();
    for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
    {
        dbNamedObject* object = *it;
        // The type test has to come first, since the cast to aiLogicProperties is only valid for
        // objects that pass it. With several RookieMinus records the folder's order decides.
        if (object != nullptr && object->GetObjectType() == type &&
            static_cast<aiLogicProperties*>(object)->ExpLevel == aiExperienceLevel_RookieMinus)
            return static_cast<aiLogicProperties*>(object);
    }
    return nullptr;
}

// What constant 65 reads when no mission publishes one: every level all zero.
const aiGlobalLogicProperties k_zeroGlobal = {};
} // namespace

aiLogicPropertiesArchive::aiLogicPropertiesArchive()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* root = objects != nullptr ? objects->GetRootFolder() : nullptr;
    dbFolder* folder = root != nullptr ? root->FindFolder(k_folderPath) : nullptr;
    if (folder == nullptr)
    {
        crLog_Fatal("Could not access [%s] in the database, has global db been loaded?", k_folderPath);
        return;
    }
    // The folder's own records first, then those of each direct sub-folder; deeper ones are not
    // loaded.
    bool errors = LoadFolder(folder);
    // LoadFolder stands on the right of |=, so the remaining sub-folders are loaded even after an
    // error. The load order fixes the index of a record.
    for (dbFolder* subFolder : folder->GetSubFolders())
        if (subFolder != nullptr)
            errors |= LoadFolder(subFolder);
    if (errors)
        crLog_Fatal("There are some logicProperties with errors in them.  Check your log.\n");
}

aiLogicPropertiesArchive::~aiLogicPropertiesArchive()
{
    // Covers a shutdown without a mission end. The records are not deleted: the list holds plain
    // pointers to objects found in the database folders.
    ReleaseGlobalLogicProperties();
}

bool aiLogicPropertiesArchive::LoadFolder(dbFolder* folder)
{
    if (folder == nullptr)
        return false;
    dbObjectType* type = aiLogicProperties::GetStaticObjectType();
    bool errors = false;
    for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
    {
        dbNamedObject* object = *it;
        if (object == nullptr)
            continue;
        if (object->GetObjectType() != type)
        {
            ++s_foreignObjectCount;
            if (crLog_ShouldReportRepeat(crLog_LevelWarning, s_foreignObjectCount))
                crLog_WarningRepeated(s_foreignObjectCount,
                                      "Trying to load non-aiLogicProperties node [%s] from global/ai/logicproperties",
                                      object->GetName());
            continue;
        }
        aiLogicProperties* record = static_cast<aiLogicProperties*>(object);
        if (!CheckSequenceLists(*record))
            errors = true;
        // Kept also with errors: a program that goes on after fatal messages runs with it.
        m_records.push_back(record);
        // Writes into the database object itself. The search covers this folder alone, so a
        // sub-folder's record does not get the parent folder's default. It reads the folder and
        // not m_records, so a default that comes later in the order is found too. A RookieMinus
        // record without a fall-back can be given itself, so code that follows DowngradedLogic
        // must not count on reaching null.
        if (record->DowngradedLogic == nullptr)
        {
            record->DowngradedLogic = FindFolderRookieMinus(folder);
            if (record->DowngradedLogic == nullptr)
            {
                // The object name is bounded to the message buffer.
                char message[256];
                crCStr_Format(message, sizeof(message),
                              "aiLogicProperties [%s] does not have a valid downgraded logic value - and we couldn't "
                              "find a default rookie-minus in the same directory",
                              record->GetName());
                // The text goes in as an argument, so a percent sign in a record name is not read
                // as a format.
                crLog_Fatal("%s", message);
                errors = true;
            }
        }
    }
    return errors;
}

uint32_t aiLogicPropertiesArchive::FindIndexByName(const char* name) const
{
    if (name == nullptr)
        return aiLogicProperties_NoIndex;
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i] != nullptr && std::strcmp(m_records[i]->GetName(), name) == 0)
            return uint32_t(i);
    return aiLogicProperties_NoIndex;
}

uint32_t aiLogicPropertiesArchive::FindIndexOfRecord(const aiLogicProperties* record) const
{
    if (record == nullptr)
        return aiLogicProperties_NoIndex;
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i] == record)
            return uint32_t(i);
    return aiLogicProperties_NoIndex;
}

aiLogicProperties* aiLogicPropertiesArchive::GetEntry(uint32_t index) const
{
    // aiLogicProperties_NoIndex, the largest uint32_t, fails the range test like any other bad
    // index and needs no case of its own.
    return index < m_records.size() ? m_records[index] : nullptr;
}

void aiLogicPropertiesArchive::LoadGlobalLogicProperties()
{
    // A second call while a holder exists changes nothing; the record is looked up again only
    // after ReleaseGlobalLogicProperties.
    if (m_globalHolder != nullptr)
        return;
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* object = objects != nullptr ? objects->FindObjectByPath(k_globalPath) : nullptr;
    void* data = nullptr;
    // The bytes are later read as aiGlobalLogicProperties without a further check, so an object of
    // another type counts as missing.
    if (object != nullptr && object->GetObjectType() == aiGlobalLogicProperties_GetObjectType())
        data = object->GetData();
    if (data == nullptr)
        crLog_Fatal("Global AI logic properties not found in the database [%s]", k_globalPath);
    // Without a record the store keeps bytes of its own: zeroed, so that jobs read zeros.
    m_globalHolder = new (std::nothrow) dfStore(1, uint32_t(sizeof(aiGlobalLogicProperties)), data);
    if (m_globalHolder == nullptr)
        return;
    if (data == nullptr && m_globalHolder->GetData() != nullptr)
        std::memset(m_globalHolder->GetData(), 0, sizeof(aiGlobalLogicProperties));
    if (dfConstants_IsInitialised())
        dfConstants_RegisterLarge(aiLogicLargeConstant_GlobalLogicProperties, m_globalHolder);
}

void aiLogicPropertiesArchive::ReleaseGlobalLogicProperties()
{
    if (m_globalHolder == nullptr)
        return;
    // The registration goes first: no job may read the store once it is freed.
    if (dfConstants_IsInitialised())
        dfConstants_UnregisterLarge(aiLogicLargeConstant_GlobalLogicProperties, m_globalHolder);
    delete m_globalHolder;
    // Null lets the next LoadGlobalLogicProperties publish again and makes a second release, such
    // as the destructor's after a mission end, do nothing.
    m_globalHolder = nullptr;
}

const aiLogicProperties* aiLogicPropertiesArchive_GetProperties(uint32_t propertiesIndex, int32_t entityId)
{
    const aiLogicPropertiesArchive* archive = aiLogicPropertiesArchive::GetInstance();
    if (archive != nullptr)
        if (const aiLogicProperties* record = archive->GetEntry(propertiesIndex))
            return record;
    // Reached only without an archive or with an index that gives no record. The entity is looked
    // up just for the message; the result is null either way, so a caller has to expect it if
    // crDebug_FatalError returns.
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (const aiEntity* entity = entities != nullptr ? entities->GetEntity(entityId) : nullptr)
        crDebug_FatalError("Entity [ID=%d PlacementID=%d Active=%d DoD=%d LogicEntID=%d] does not have valid logic "
                           "properties (it's trying to use m_propertiesIndex=%d)\n",
                           int(entity->GetId()), int(entity->GetPlacementID()), entity->IsActive() ? 1 : 0,
                           entity->IsDeadOrDying() ? 1 : 0, int(entityId), int(propertiesIndex));
    else
        crDebug_FatalError("Unable to get logic properties for entity eID %d", int(entityId));
    return nullptr;
}

const aiLogicProperties* aiLogicPropertiesArchive_GetProperties(const aiLogicHead& logic)
{
    return aiLogicPropertiesArchive_GetProperties(logic.propertiesIndex, logic.entityId);
}

const aiXPLogicProperties& aiLogicProperties_GetPursuitConstants(int32_t level)
{
    // The reference returned points into the published data or into k_zeroGlobal, so it must not
    // be kept past ReleaseGlobalLogicProperties, which frees the store.
    const void* data = dfConstants_Get(aiLogicLargeConstant_GlobalLogicProperties);
    const aiGlobalLogicProperties& global =
        data != nullptr ? *static_cast<const aiGlobalLogicProperties*>(data) : k_zeroGlobal;
    return aiGlobalLogicProperties_SelectLevel(global, level);
}
