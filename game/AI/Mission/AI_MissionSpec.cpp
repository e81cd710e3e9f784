/*
 * Builds, holds and tears down the data of one mission, drawn from two sources: a database that
 * gives entity placements and path objects, and an XML tree that gives the other placements and
 * the mission settings. Load runs numbered steps in a fixed order, because later readers look up
 * what earlier ones stored, such as priorities that name entity lists. Bad data does not throw:
 * Refuse stores a reason in the spec, and Load hands that spec back for the caller to test. The
 * XML tree outlives Load, so that ReleasePlacementsXml can pass its placements to the effect and
 * sound services before freeing it. Service callbacks, the step hook and the set of left-out
 * placements are shared by all specs, and most allocation follows the memory pool pushed at the
 * time.
 */
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Wingmen/AI_Wingmen.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityList.h"
#include "AI/Mission/AI_PlacementCounts.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/World/AI_EntityPropertiesTable.h"
#include "AI/Mission/AI_MovementPath.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Decisions/AI_PriorityRecord.h"
#include "AI/Mission/AI_Waypoint.h"
#include "AI/Mission/AI_PathObject.h"
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_LoadPool.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Maths/MA_Curve.h"
#include "Memory/MEM_PoolTable.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"
#include "UTL_XmlElement.h"
#include "Utility/CR_CStr.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"

namespace
{
// Zeroed at start, so each callback is null until SetServices runs; the calls through this table
// test their pointer first, and a missing service skips its work without failing the load.
aiMissionSpecServices s_services = {};
aiMissionSpecStepHook s_stepHook = nullptr;
void* s_stepHookUser = nullptr;

// Indexed [attacker][target] with neutral 0, allies 1 and axis 2, so [1][2] is
// AlliesVsAxisDamageScale. ReadMissionInfo walks it with the same two indices it uses for
// m_damageScales, so the order here must match the team numbering.
const char* const k_damageScaleFields[3][3] = {
    {"NeutralVsNeutralDamageScale", "NeutralVsAlliesDamageScale", "NeutralVsAxisDamageScale"},
    {"AlliesVsNeutralDamageScale", "AlliesVsAlliesDamageScale", "AlliesVsAxisDamageScale"},
    {"AxisVsNeutralDamageScale", "AxisVsAlliesDamageScale", "AxisVsAxisDamageScale"},
};

// XML tags whose text is the name of a script. CollectReferencedScripts gathers elements by these
// tags, so a new hook field has to be added here before its scripts are counted.
const char* const k_hookFields[] = {
    "On_Takeoff",     "On_Dying",      "On_Spawned",        "On_Damaged",    "On_OutOfAmmo",
    "On_WantsToRespawn", "On_Respawn", "On_VisitWaypoint",  "On_ChooseWaypoint", "On_Visited",
    "On_SquadDying",  "On_GunsOverheat", "On_Spawn",        "On_Update",     "On_Warn",
    "On_Trigger",     "On_Increment",  "On_Success",        "On_Failed",     "On_EnterOuter",
    "On_ExitOuter",   "On_EnterInner", "On_ExitInner",      "On_Activate",   "On_RecycleAvailable",
    "On_Complete",    "Script0",       "Script1",           "Script2",       "Script3",
    "Script4",        "Script5",       "Script6",           "Script7",       "Script8",
    "Script9",
};

// Pushes a game pool kind for the rest of the scope.
class aiPoolScope
{
public:
    // Push and pop are tied to the object's lifetime, so a scope left early still pops. Scopes may
    // nest, and they then pop in reverse order of their pushes.
    explicit aiPoolScope(int32_t kind) : m_kind(kind) { coMemoryPools::PushPool(kind); }
    ~aiPoolScope() { coMemoryPools::PopPool(m_kind); }
    aiPoolScope(const aiPoolScope&) = delete;
    aiPoolScope& operator=(const aiPoolScope&) = delete;

private:
    // Kept so that the destructor pops the same kind that was pushed.
    int32_t m_kind;
};

// The placements of the mission being loaded that reuse an earlier placement's id: left out.
std::set<const utlXmlElement*> s_droppedPlacements;

// The direct children of Placements whose tag is one of the "|"-separated alternatives.
void aiSelectElements(const utlXmlElement* placements, const char* pattern, utlElementList& result)
{
    // Emptied first so that a caller can use one list for several selections, as ReadPriorities
    // does, and so that a null Placements element gives an empty result and not an old one.
    result.clear();
    if (placements == nullptr)
        return;
    uint32_t count = 0;
    // The pattern may name several tags, as "Squad|SquadPoolEntity" does; both kinds then land in
    // the same list.
    utlFindElementsByTags(placements, crString(pattern), &count, result, false);
    // Left-out placements are matched by element address, not by id. The set therefore has meaning
    // only while the tree it was filled from exists, and Load empties it once the arrays are read.
    if (!s_droppedPlacements.empty())
        std::erase_if(result, [](const utlXmlElement* element) { return s_droppedPlacements.count(element) != 0; });
}

// Reads every matching element into a new array of records: each record is built from its
// element into a temporary and assigned into its slot.
template <class T, class Make>
void aiLoadPlacementArray(const utlXmlElement* placements, const char* pattern, aiMissionSpec::Array<T>& array,
                          Make make)
{
    // Releasing first lets the same array be filled again without leaking its earlier records; a
    // mission without matching placements ends with the array released.
    array.Release();
    utlElementList elements;
    aiSelectElements(placements, pattern, elements);
    if (elements.empty())
        return;
    array.items = new T[elements.size()];
    if (array.items == nullptr)
    {
        crLog_Error("aiMissionSpec: no memory for %zu %s placements\n", elements.size(), pattern);
        return;
    }
    // The count is set after the allocation is known to have worked, so no one who loops up to it
    // can meet a null item pointer.
    array.count = uint32_t(elements.size());
    for (uint32_t i = 0; i < array.count; ++i)
    {
        // T has to be default constructible, for the array, and assignable, for this step. The
        // temporary is destroyed after each pass, so a record type that owns memory needs an
        // assignment that does not share it.
        T record = make(elements[i]);
        array.items[i] = record;
    }
}

// For record types that have a constructor taking the XML element; the types that need extra input
// or a changed field pass their own make function to the overload above.
template <class T>
void aiLoadPlacementArray(const utlXmlElement* placements, const char* pattern, aiMissionSpec::Array<T>& array)
{
    aiLoadPlacementArray(placements, pattern, array, [](const utlXmlElement* element) { return T(element); });
}

// The element's text without surrounding blanks.
std::string aiTrimmedText(const utlXmlElement* element)
{
    // Built from pointer and length, so the copy covers exactly the length the element reports.
    const std::string text(element->GetText(), element->GetTextLength());
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    // The third part is the length: for "  12 \n" the first kept character is at 2 and the last at
    // 3, so 3 + 1 - 2 gives the two characters "12". The all-blank case has returned already, so
    // both searches find something.
    return text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
}

// The first element below (or at) the element whose text does not fit a string of the game
// (scripts and names are read into them); null when all fit.
const utlXmlElement* aiFindOverlongText(const utlXmlElement* element)
{
    if (element == nullptr)
        return nullptr;
    // A text of exactly kMaxCharacters still fits. The element itself is tested before its
    // children, so the one reported is the first in document order.
    if (element->GetTextLength() > crString::kMaxCharacters)
        return element;
    for (uint32_t i = 0; i < element->GetChildCount(); ++i)
        if (const utlXmlElement* found = aiFindOverlongText(element->GetChild(i)))
            return found;
    return nullptr;
}

// Whether the text reads wholly as a number that is NaN, infinite or beyond a float.
bool aiIsUnplayableNumber(const std::string& text)
{
    // Expects trimmed text: a trailing blank would leave strtod short of the end, and the text
    // would pass as a word instead of a number.
    if (text.empty())
        return false;
    char* stop = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &stop);
    // Text that is not a number from start to end, such as a script name, is not this function's
    // concern and passes.
    if (stop == text.c_str() || *stop != '\0')
        return false;
    // "nan" and "inf" are caught by the first test. "1e39" is a finite double but lies above
    // FLT_MAX, about 3.4e38, so the second test catches what would overflow once narrowed to
    // float.
    return !std::isfinite(value) || std::fabs(value) > double(FLT_MAX);
}

void aiReadBoundedName(const utlXmlElement* element, const char* field, char* out, size_t size)
{
    // The buffer's present content serves as the default, so a missing field keeps the name
    // already there, which is "Unknown" from the constructor on a first read. The buffer must hold
    // a terminated string before the call.
    const crString value = utlReadAttributeString(element, crString(field), crString(out));
    crCStr_Copy(out, value.c_str(), size);
}
}  // namespace

// ---------------------------------------------------------------------------

void aiMissionSpec::SetServices(const aiMissionSpecServices& services)
{
    // The struct is copied, so the caller's own may go away afterwards; the functions it points to
    // must stay callable until the last spec is destroyed, since the destructor uses them too.
    s_services = services;
}

const aiMissionSpecServices& aiMissionSpec::GetServices()
{
    return s_services;
}

void aiMissionSpec::SetStepHook(aiMissionSpecStepHook hook, void* user)
{
    // Hook and user pointer are one pair for all specs, and a null hook turns the reporting off.
    s_stepHook = hook;
    s_stepHookUser = user;
}

void aiMissionSpec::RunStep(int32_t step)
{
    // Load reports 1 to 17 in rising order. A refused mission stops short: 2 is the last number
    // when the database is at fault, and 3 when the XML file or its placements are rejected before
    // anything is built from them.
    if (s_stepHook != nullptr)
        s_stepHook(step, s_stepHookUser);
}

aiMissionSpec::aiMissionSpec(const char* levelName) : m_levelName(levelName != nullptr ? levelName : "")
{
    // These defaults stand for a mission refused before its settings are read, and the two names
    // are also what ReadMissionInfo falls back on.
    crCStr_Copy(m_missionName, "Unknown", sizeof(m_missionName));
    crCStr_Copy(m_subtitle, "Unknown", sizeof(m_subtitle));
    for (int32_t team = 0; team < kTeamCount; ++team)
    {
        m_tokenDefaults[team][0] = 1;
        m_tokenDefaults[team][1] = 1;
        for (int32_t target = 0; target < kTeamCount; ++target)
            m_damageScales[team][target] = 1.0f;
    }
}

// A non-null result is not yet a playable mission: null comes back only when the spec itself
// cannot be allocated, while bad data gives a spec that IsRefused reports. The caller has to test
// both. The mission pool pushed at the start must be popped on each way out, so a new early return
// needs its own PopPool.
aiMissionSpec* aiMissionSpec::Load(const char* xmlPath, const char* levelName, bool reload)
{
    // 1. Defaults; the spec's lifetime data lives in the mission pool.
    coMemoryPools::PushPool(coMemoryPoolType_Mission);
    aiMissionSpec* spec = new aiMissionSpec(levelName);
    if (spec == nullptr)
    {
        crDebug_FatalError("aiMissionSpec: no memory for the mission specification of '%s'\n",
                           levelName != nullptr ? levelName : "");
        coMemoryPools::PopPool(coMemoryPoolType_Mission);
        return nullptr;
    }
    // This setting outlasts Load; ReleasePlacementsXml puts the index back to -1 when the
    // placements are finished with.
    coGame_SetLoadPoolIndex(coMemoryPools::GetPoolIndex(coMemoryPoolType_SwarmsPlanes));
    spec->RunStep(1);

    // 2. The mission database.
    spec->CreateDatabaseFolders();
    // The result is held back until step 2 has been reported, so the hook sees that step even when
    // the database did not load.
    const bool databaseLoaded = spec->LoadDatabase();
    spec->RunStep(2);
    if (!databaseLoaded)
        spec->Refuse("the mission database of level '%s' did not load", spec->GetLevelName());
    else if (spec->GetEntityPlacementCount() == 0)
        spec->Refuse("the mission database of level '%s' places no entity", spec->GetLevelName());
    // Stops before the paths and the XML file are touched. The half-filled spec is still returned,
    // because it carries the reason, and its destructor copes with members that were not set up.
    if (spec->IsRefused())
    {
        coMemoryPools::PopPool(coMemoryPoolType_Mission);
        return spec;
    }

    // 3. Paths from the path objects.
    {
        aiPoolScope pool(coMemoryPoolType_MissionPersistent);
        spec->BuildMissionPaths();
        spec->RunStep(3);
    }

    // 4. The XML tree, kept until ReleasePlacementsXml.
    const int32_t previousXmlPool = utlXml_TemporaryPool;
    // The parser's pool is a global setting, so it is pointed at the current pool, the mission
    // pool here, for this one file and then put back for other users of the parser.
    utlXml_TemporaryPool = mem_GetCurrentPool();
    spec->m_xmlTree = utlXmlElement::CreateFromFile(crString(xmlPath != nullptr ? xmlPath : ""));
    utlXml_TemporaryPool = previousXmlPool;
    // The mission element is the first child of the tree's root, not the root itself;
    // ReleasePlacementsXml finds it the same way.
    const utlXmlElement* mission = spec->m_xmlTree != nullptr ? spec->m_xmlTree->GetFirstChild() : nullptr;
    if (spec->m_xmlTree == nullptr)
        spec->Refuse("could not read the mission file '%s'", xmlPath != nullptr ? xmlPath : "");
    else if (mission == nullptr)
        spec->Refuse("the mission file '%s' holds no mission element", xmlPath != nullptr ? xmlPath : "");
    if (spec->IsRefused())
    {
        coMemoryPools::PopPool(coMemoryPoolType_Mission);
        return spec;
    }
    const utlXmlElement* info = mission != nullptr ? mission->FindChild("MissionInfo") : nullptr;
    const utlXmlElement* placements = mission != nullptr ? mission->FindChild("Placements") : nullptr;
    // Runs over the whole mission element before anything is read, since the readers copy these
    // texts into game strings. CheckPlacements runs only when the lengths are fine.
    if (const utlXmlElement* overlong = aiFindOverlongText(mission))
        spec->Refuse("the mission file's <%.40s> holds %zu characters of text, more than %u", overlong->GetTagText(),
                     overlong->GetTextLength(), unsigned(crString::kMaxCharacters));
    else
        spec->CheckPlacements(placements);
    if (spec->IsRefused())
    {
        // CheckPlacements may have noted duplicates before it met the fault that refused the
        // mission. Emptying the set keeps pointers into this tree from reaching the next load.
        s_droppedPlacements.clear();
        coMemoryPools::PopPool(coMemoryPoolType_Mission);
        return spec;
    }
    spec->RunStep(4);

    // 5. to 8.
    if (const utlXmlElement* layout = mission->FindChild("BaseTerrain"))
    {
        if (const utlXmlAttribute* city = layout->FindAttribute("Cityscape"))
            spec->m_cityScapeName = city->GetValue();
        // The mesh value may carry a suffix in brackets: "Valley (2)" is cut at the first " (" and
        // gives "Valley", while a value without one is taken whole.
        if (const utlXmlAttribute* mesh = layout->FindAttribute("Mesh"))
        {
            const char* text = mesh->GetValueText();
            const char* cut = std::strstr(text, " (");
            spec->m_terrainName = crString(text, cut != nullptr ? cut : text + std::strlen(text));
        }
    }
    spec->ReadMissionInfo(info);
    spec->RunStep(5);
    // Crowds and wingmen are read with the mission pool on top, unlike the arrays of step 10,
    // which are read under the persistent mission pool. CheckPlacements must have run by now,
    // because these reads already leave out the duplicates.
    spec->ReadAircraftCrowds(placements);
    spec->RunStep(6);
    spec->ComputeTokenCounts();
    spec->RunStep(7);
    spec->ReadPlayerWingmen(placements);
    spec->RunStep(8);

    // 9. Single player: the player entity id stays 0.
    (void)reload;
    spec->RunStep(9);

    // 10. Placements, paths, priorities and lists.
    {
        // The braces matter: the scope ends with step 10, so the steps after it allocate from the
        // mission pool again.
        aiPoolScope pool(coMemoryPoolType_MissionPersistent);
        spec->ReadPlacementArrays(placements);
        // Its nodes live in the mission pool.
        s_droppedPlacements.clear();
        spec->RunStep(10);
    }

    // From here on a refusal raised in step 10, for instance by a priority, does not cut the load
    // short. The remaining steps still run, and the caller learns of it from the returned spec.
    spec->CountEntityTypes();
    spec->RunStep(11);
    spec->CollectReferencedScripts(placements);
    spec->RunStep(12);
    // The layout is read while the tree is still present; without a game state this part is
    // skipped, and the destructor clears the names under the same condition.
    if (meGameState* state = meGameState::GetInstance())
        state->GetLevelLayout().ReadFromXml(mission);
    spec->RunStep(13);
    spec->ResolvePlaneActors(dbObjectManager::Instance()->GetRootFolder());
    spec->RunStep(14);
    spec->ReadCrewOverrides(info);
    spec->RunStep(15);
    spec->ReadCameraValues(info);
    spec->RunStep(16);
    spec->AssignPropertyIndices();
    spec->RunStep(17);
    coMemoryPools::PopPool(coMemoryPoolType_Mission);
    return spec;
}

// Keeps the first reason and ignores later ones, since the first fault is often the cause of the
// rest. It only records: control returns to the caller, which has to stop by itself if going on
// makes no sense.
void aiMissionSpec::Refuse(const char* format, ...)
{
    if (!m_refusal.empty())
        return;
    // The reason is formatted into this fixed buffer, which is why callers cut texts from the
    // mission file with %.40s: one long name cannot crowd out the rest of the message.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    crCStr_FormatV(text, sizeof(text), format, arguments);
    va_end(arguments);
    m_refusal = crString(text);
}

aiMissionSpec::~aiMissionSpec()
{
    // The query manager's movement-path answers read this mission's paths.
    if (aiQueryManager_GetMission() == this)
        aiQueryManager_SetMission(nullptr);
    // Must come before ReleaseArrays, because the service is handed pointers to records that live
    // in the m_flakZones array.
    for (uint32_t i = 0; i < m_flakZones.count; ++i)
    {
        if (s_services.shutdownFlakZone != nullptr)
            s_services.shutdownFlakZone(&m_flakZones.items[i]);
    }
    mem_Free(m_databaseCopy);
    m_databaseCopy = nullptr;
    m_databaseCopySize = 0;
    // Priorities and groups were built with placement new in raw blocks, and the blocks are freed
    // without running destructors. Their records must therefore stay plain values that own
    // nothing.
    mem_Free(m_priorities);
    m_priorities = nullptr;
    mem_Free(m_priorityGroups);
    m_priorityGroups = nullptr;
    DeletePropertyObjects();
    delete m_waypointMap;
    m_waypointMap = nullptr;
    // Movement paths and crowds are released here because ReleaseArrays does not cover them.
    m_movementPaths.Release();
    m_crowds.Release();
    ReleaseArrays();
    DeleteDatabaseFolders();
    if (meGameState* state = meGameState::GetInstance())
        state->GetLevelLayout().ClearNames();
    // BuildMissionPaths allocated each path with new, and the spec is their owner, so a pointer
    // obtained from FindMissionPath ends here.
    for (maBezierPath* path : m_missionPaths)
        delete path;
    m_missionPaths.clear();
    m_missionPathNames.clear();
    // The tree is still here when ReleasePlacementsXml was not called, as may happen with a
    // refused mission. Otherwise that method has set the pointer to null and this is skipped.
    if (m_xmlTree != nullptr)
    {
        m_xmlTree->Destroy();
        delete m_xmlTree;
        m_xmlTree = nullptr;
    }
}

// Frees the placement arrays and the entity lists, leaving counts and pointers reset so that a
// later lookup through GetEntityList finds nothing.
void aiMissionSpec::ReleaseArrays()
{
    m_wingmen.Release();
    m_squads.Release();
    m_recyclers.Release();
    m_battleConductors.Release();
    m_scripters.Release();
    m_secondSpawners.Release();
    m_spawners.Release();
    m_timers.Release();
    m_turnaroundZones.Release();
    m_counters.Release();
    m_objectives.Release();
    m_detectors.Release();
    m_flakBatteries.Release();
    m_flakZones.Release();
    m_fireZones.Release();
    m_recyclePools.Release();
    // The table holds pointers, so each list is deleted before the table. The count covers just
    // the lists that were created, which keeps the loop off unused slots.
    for (uint32_t i = 0; i < m_entityListCount; ++i)
        delete m_entityLists[i];
    delete[] m_entityLists;
    m_entityLists = nullptr;
    m_entityListCount = 0;
}

// The last use of the XML tree, to be called after Load. Effects and sounds read their placements
// straight from it, and then it is freed, so anything else that needs the elements must run
// earlier. A second call finds no tree, reads nothing and merely resets the load pool index.
void aiMissionSpec::ReleasePlacementsXml()
{
    {
        aiPoolScope pool(coMemoryPoolType_Particles);
        const utlXmlElement* mission = m_xmlTree != nullptr ? m_xmlTree->GetFirstChild() : nullptr;
        const utlXmlElement* placements = mission != nullptr ? mission->FindChild("Placements") : nullptr;
        if (placements != nullptr && s_services.readEffectPlacements != nullptr)
            s_services.readEffectPlacements(placements);
        const meGameState* state = meGameState::GetInstance();
        // Sound placements need a running game state with sound enabled as well as the service; if
        // one is missing they are skipped and the tree is freed all the same.
        if (placements != nullptr && state != nullptr && state->IsSoundEnabled() &&
            s_services.readSoundPlacements != nullptr)
        {
            // Nested inside the particle pool scope and popped before it, so the tree is destroyed
            // with the particle pool back on top.
            aiPoolScope sound(coMemoryPoolType_GlobalSound);
            s_services.readSoundPlacements(placements);
        }
        if (m_xmlTree != nullptr)
        {
            m_xmlTree->Destroy();
            delete m_xmlTree;
            m_xmlTree = nullptr;
        }
    }
    coGame_SetLoadPoolIndex(-1);
}

void aiMissionSpec::ApplyNetworkModeTeams()
{
    // Changes no team itself: each flak zone record is handed to the effect service, which gets
    // the record's address inside the array and not a copy.
    for (uint32_t i = 0; i < m_flakZones.count; ++i)
    {
        if (s_services.loadFlakZoneEffect != nullptr)
            s_services.loadFlakZoneEffect(&m_flakZones.items[i]);
    }
}

// ---------------------------------------------------------------------------
// Reading the XML file

void aiMissionSpec::BuildMissionPaths()
{
    // A mission without a path folder simply has no paths, which is not a reason to refuse it.
    if (m_pathManagerFolder == nullptr)
        return;
    for (dbFolder::ObjectIterator it = m_pathManagerFolder->ObjectsBegin(); it != m_pathManagerFolder->ObjectsEnd();
         ++it)
    {
        dbObjectType* type = (*it)->GetObjectType();
        // The folder may hold other kinds of object. This test is what makes the static_cast below
        // valid, so the two must stay together.
        if (type == nullptr || !type->IsA(aiPathObject::GetStaticObjectType()))
            continue;
        const aiPathObject* object = static_cast<const aiPathObject*>(*it);
        maBezierPath* path = new maBezierPath();
        if (path == nullptr)
            continue;
        for (const aiPathSegment& entry : object->segments)
        {
            maBezierPathSegment segment;
            // Each end is passed as a group of end point, control point and up vector. That is why
            // P3 comes before P2 in the second group, although the curve runs from P0 to P3.
            maBezierPathSegment_Initialise(&segment, entry.P0, entry.P1, entry.Up0, entry.P3, entry.P2, entry.Up3);
            path->segments.push_back(segment);
            // The running sum gives the whole path's length: segments of 100 and 50 leave 150. It
            // uses the length the initialiser has just filled in, so it cannot move above that
            // call.
            path->totalLength += segment.length;
        }
        // Path and name are added together, since FindMissionPath pairs them by index; skipping
        // one of the two would shift the names of all later paths.
        m_missionPaths.push_back(path);
        m_missionPathNames.emplace_back(object->GetName());
    }
}

const maBezierPath* aiMissionSpec::FindMissionPath(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // Compares case-sensitively and returns the first match, so a second path of the same name
    // cannot be reached by name. The path stays the property of the spec.
    for (size_t i = 0; i < m_missionPathNames.size() && i < m_missionPaths.size(); ++i)
        if (std::strcmp(m_missionPathNames[i].c_str(), name) == 0)
            return m_missionPaths[i];
    return nullptr;
}

void aiMissionSpec::ReadMissionInfo(const utlXmlElement* info)
{
    aiReadBoundedName(info, "MissionName", m_missionName, sizeof(m_missionName));
    aiReadBoundedName(info, "Subtitle", m_subtitle, sizeof(m_subtitle));
    // Slot 1 of each team stays at 1 here. The three reads that follow replace slot 0 for the
    // named teams, where a missing neutral value means 0 tokens but a missing allied or axis value
    // means 1.
    for (int32_t team = 0; team < kTeamCount; ++team)
        m_tokenDefaults[team][0] = m_tokenDefaults[team][1] = 1;
    m_tokenDefaults[aiTeam_Neutral][0] = utlReadAttributeInt(info, crString("AttackVsAINeutralTokens"), 0);
    m_tokenDefaults[aiTeam_Allies][0] = utlReadAttributeInt(info, crString("AttackVsAIAlliesTokens"), 1);
    m_tokenDefaults[aiTeam_Axis][0] = utlReadAttributeInt(info, crString("AttackVsAIAxisTokens"), 1);
    m_aiVsAiDamageScale = utlReadAttributeFloat(info, crString("AIVsAIDamageScale"), 1.0f);
    m_playerGroundAvoidHeight = utlReadAttributeFloat(info, crString("PlayerGroundAvoidHeight"), 25.0f);
    // The present value is the default, so a mission that names no flare weapon keeps the one the
    // spec already had.
    m_flareWeapon = utlReadAttributeString(info, crString("FlareWeapon"), m_flareWeapon);
    // The full table is reset before the named block is read, because the file has fields for
    // three teams only; pairs with a further team keep the neutral factor 1.
    for (int32_t attacker = 0; attacker < kTeamCount; ++attacker)
    {
        for (int32_t target = 0; target < kTeamCount; ++target)
            m_damageScales[attacker][target] = 1.0f;
    }
    for (int32_t attacker = 0; attacker < 3; ++attacker)
    {
        for (int32_t target = 0; target < 3; ++target)
            m_damageScales[attacker][target] =
                utlReadAttributeFloat(info, crString(k_damageScaleFields[attacker][target]), 1.0f);
    }
    m_startingLevelScript = utlReadAttributeString(info, crString("StartingLevelScript"), crString());
    m_statisticsDatabase = utlReadAttributeString(info, crString("StatisticsDatabase"), crString());
}

void aiMissionSpec::ReadAircraftCrowds(const utlXmlElement* placements)
{
    aiLoadPlacementArray(placements, "AircraftCrowd", m_crowds, [](const utlXmlElement* element) {
        // Starts from the record's own defaults, and Position falls back on them. A crowd without
        // a Count has 0 members and adds nothing to GetEntityCount.
        AircraftCrowd crowd;
        crowd.Position = utlReadAttributeVector3(element, crString("Position"), crowd.Position);
        crowd.StartIndex = utlReadAttributeInt(element, crString("StartIndex"), 0);
        crowd.Count = utlReadAttributeInt(element, crString("Count"), 0);
        crowd.Radius = utlReadAttributeFloat(element, crString("Radius"), 100.0f);
        crowd.Team = utlReadAttributeInt(element, crString("Team"), 0);
        crowd.ActorID = utlReadAttributeInt(element, crString("ActorID"), 0);
        return crowd;
    });
}

void aiMissionSpec::ReadPlayerWingmen(const utlXmlElement* placements)
{
    aiLoadPlacementArray(placements, "PlayerWingman", m_wingmen, [](const utlXmlElement* element) {
        PlayerWingman wingman;
        wingman.ID = utlReadAttributeInt(element, crString("ID"), 0);
        // The file names the wingman by text, which is turned into a slot here, so the rest of the
        // game can work with the number.
        wingman.WingmanID = aiWingmen_SlotOfName(utlReadAttributeText(element, crString("WingmanID"), ""));
        // A record without a rank is a Rookie.
        wingman.Rank = aiWingmen_RankOfText(utlReadAttributeText(element, crString("Rank"), "Rookie"));
        return wingman;
    });
}

// Looks over all placements before anything is built from them, either refusing the mission or
// marking repeated ids as left out. It must run before the first call of aiSelectElements, which
// relies on those marks.
void aiMissionSpec::CheckPlacements(const utlXmlElement* placements)
{
    // Beyond these a mission is broken or hostile; refused before anything is built from it.
    constexpr uint32_t kMaxPlacements = 20000;
    constexpr uint32_t kMaxScriptImages = 4096;
    if (placements == nullptr)
        return;
    const uint32_t count = placements->GetChildCount();
    // Tested before the loop so that the id set cannot grow without bound; exactly 20000
    // placements still pass.
    if (count > kMaxPlacements)
    {
        Refuse("the mission file holds %u placements, more than %u", count, kMaxPlacements);
        return;
    }
    s_droppedPlacements.clear();
    std::set<int32_t> ids;
    const utlXmlElement* firstDuplicate = nullptr;
    uint32_t scripts = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const utlXmlElement* placement = placements->GetChild(i);
        const utlXmlElement* idElement = placement->FindChild("PlacementID");
        // A placement without a PlacementID element is allowed and is not checked for duplicates;
        // -1 then stands for it in the messages.
        int32_t id = -1;
        if (idElement != nullptr)
        {
            const std::string text = aiTrimmedText(idElement);
            char* stop = nullptr;
            errno = 0;
            const long value = std::strtol(text.c_str(), &stop, 10);
            // The whole trimmed text must be a decimal number from 0 to INT32_MAX. "12a" leaves
            // stop on the 'a', "-1" is negative and 2147483648 is one too large, so all three
            // refuse the mission. Empty text needs its own test, because strtol would read it as 0
            // with stop at the end.
            if (text.empty() || errno != 0 || *stop != '\0' || value < 0 || value > INT32_MAX)
            {
                Refuse("a %.40s placement has the placement id '%.40s', which is no id", placement->GetTagText(),
                       text.c_str());
                return;
            }
            id = int32_t(value);
            // insert reports false when the id is taken already. With ids 5, 7, 5 the third
            // placement is left out and the first 5 stays.
            if (!ids.insert(id).second)
            {
                // An empty set means that this is the first repeat, the one the warning quotes, so
                // the test has to come before the insertion.
                if (s_droppedPlacements.empty())
                    firstDuplicate = placement;
                s_droppedPlacements.insert(placement);
                // Skips the field checks: a placement that will not be read neither adds to the
                // script count nor refuses the mission over a bad number.
                continue;
            }
        }
        for (uint32_t f = 0; f < placement->GetChildCount(); ++f)
        {
            const utlXmlElement* field = placement->GetChild(f);
            // The order of the two tests matters: the counter rises only for tags that start with
            // "On_". The total runs across all kept placements, and the 4097th such field refuses
            // the mission.
            if (std::strncmp(field->GetTagText(), "On_", 3) == 0 && ++scripts > kMaxScriptImages)
            {
                Refuse("the mission file holds more than %u placement scripts", kMaxScriptImages);
                return;
            }
            if (aiIsUnplayableNumber(aiTrimmedText(field)))
            {
                Refuse("placement %d (%.40s): %.40s is '%.40s', not a finite number", id, placement->GetTagText(),
                       field->GetTagText(), aiTrimmedText(field).c_str());
                return;
            }
        }
    }
    // The first placement with an id is the one kept; one warning for all that reuse one.
    if (firstDuplicate != nullptr)
        crLog_Warning("aiMissionSpec: %zu placements reuse the id of an earlier one (the first a %.40s with id "
                      "%.40s); left out\n",
                      s_droppedPlacements.size(), firstDuplicate->GetTagText(),
                      aiTrimmedText(firstDuplicate->FindChild("PlacementID")).c_str());
}

void aiMissionSpec::ReadPlacementArrays(const utlXmlElement* placements)
{
    // Created before the movement paths, whose loader takes the map as an argument; without a map
    // the paths are not read at all.
    m_waypointMap = new aiWaypointMap();
    if (m_waypointMap != nullptr)
    {
        utlElementList waypoints;
        aiSelectElements(placements, "Waypoint", waypoints);
        m_waypointMap->Load(waypoints);
    }
    // Both tags fill the one squad array, so a squad's index counts across the two kinds together.
    aiLoadPlacementArray(placements, "Squad|SquadPoolEntity", m_squads);
    if (m_waypointMap != nullptr)
    {
        const aiWaypointMap& map = *m_waypointMap;
        aiLoadPlacementArray(placements, "MovementPath", m_movementPaths,
                             [&map](const utlXmlElement* element) { return aiMovementPath::Load(element, map); });
    }
    aiLoadPlacementArray(placements, "IndividualRecycler", m_recyclers);
    aiLoadPlacementArray(placements, "LinearBattleConductor", m_battleConductors);
    aiLoadPlacementArray(placements, "PlayerTurnaroundZone", m_turnaroundZones);
    aiLoadPlacementArray(placements, "AIScripter", m_scripters);
    aiLoadPlacementArray(placements, "AISpawner2", m_secondSpawners, [](const utlXmlElement* element) {
        // AISpawner2 placements share the record type of scripters but go into an array of their
        // own; the flag tells the two apart once a record is handled outside its array.
        aiScripterPlacement spawner(element);
        spawner.IsSpawner = true;
        return spawner;
    });
    aiLoadPlacementArray(placements, "AISpawner", m_spawners);
    aiLoadPlacementArray(placements, "AITimer", m_timers);
    aiLoadPlacementArray(placements, "AICounter", m_counters);
    aiLoadPlacementArray(placements, "AIPlayerObjective", m_objectives);
    aiLoadPlacementArray(placements, "AIProximityDetector", m_detectors);
    aiLoadPlacementArray(placements, "AIFlakBattery", m_flakBatteries);
    aiLoadPlacementArray(placements, "AIFlakZone", m_flakZones);
    aiLoadPlacementArray(placements, "FireZone", m_fireZones);
    aiLoadPlacementArray(placements, "AIRecyclerPool", m_recyclePools);
    // Entity lists come before priorities, because ReadPriorities looks up the lists that its
    // targets name and refuses the mission when one is absent.
    ReadEntityLists(placements);
    ReadPriorities(placements);
    ReadCutsceneLists(placements);
    ReadCrewAnimationLists(placements);
}

void aiMissionSpec::ReadEntityLists(const utlXmlElement* placements)
{
    Array<aiEntityListPlacement> lists;
    aiLoadPlacementArray(placements, "AIEntityList", lists);
    // The ids the database places, gathered once so that each list can be filtered against the
    // same set. This needs the database to be loaded already.
    std::set<int32_t> placed;
    for (uint32_t i = 0; i < GetEntityPlacementCount(); ++i)
        placed.insert(int32_t(GetEntityPlacement(i)->entityID));
    if (lists.count > 0)
    {
        // The trailing brackets set the slots to null, so the slots not yet reached hold no stray
        // pointers.
        m_entityLists = new aiEntityList*[lists.count]();
        if (m_entityLists != nullptr)
        {
            for (uint32_t i = 0; i < lists.count; ++i)
            {
                const int32_t listId = lists.items[i].m_placementID;
                m_entityLists[i] = new aiEntityList(listId, lists.items[i].EntityList.c_str());
                if (m_entityLists[i] == nullptr)
                    break;
                // Raised as soon as the list exists, before it is checked, so that ReleaseArrays
                // frees the list even if the mission is then refused because of it.
                ++m_entityListCount;
                // Members the mission does not place are left out, with one warning per list.
                const uint32_t dropped = m_entityLists[i]->KeepMembers(placed);
                if (dropped > 0)
                    crLog_Warning("aiMissionSpec: entity list %d names %u entities the mission does not place; left "
                                  "out\n",
                                  listId, dropped);
                // Holds for a list that was empty from the start as well as for one whose members
                // were all left out. The loop goes on, so the remaining lists are built too.
                if (m_entityLists[i]->GetCount() == 0)
                    Refuse("the entity list %d names no entity the mission places", listId);
            }
        }
    }
    // The temporary records are finished with: their id and text have been handed to the
    // aiEntityList objects.
    lists.Release();
}

void aiMissionSpec::ReadPriorities(const utlXmlElement* placements)
{
    utlElementList elements;
    aiSelectElements(placements, "AIPriority", elements);
    if (!elements.empty())
    {
        // Raw, 16-byte aligned memory; the records are constructed one by one below. The count is
        // set only if this succeeds, so after a failure the loop does not run on a null block.
        m_priorities = static_cast<Priority*>(mem_AllocateAligned(sizeof(Priority) * elements.size(), 16));
        if (m_priorities != nullptr)
            m_priorityCount = uint32_t(elements.size());
    }
    for (uint32_t i = 0; i < m_priorityCount; ++i)
    {
        const utlXmlElement* element = elements[i];
        Priority* priority = new (&m_priorities[i]) Priority();
        priority->placementID = utlReadAttributeInt(element, crString("PlacementID"), -1);
        priority->type = aiPriority_ParseType(utlReadAttributeText(element, crString("Type"), ""));
        priority->targetType = aiPriority_ParseTarget(utlReadAttributeText(element, crString("TargetType"), ""));
        priority->escortType = aiPriority_ParseEscortType(utlReadAttributeText(element, crString("EscortType"), ""));
        // The escort type decides which field is read: 1 takes an offset vector, 2 takes an index,
        // and other types get index -1.
        if (priority->escortType == 1)
        {
            const maVector3D offset =
                utlReadAttributeVector3(element, crString("EscortOffset"), maVector3D(0.0f, 0.0f, 0.0f));
            priority->escortOffset[0] = offset.x;
            priority->escortOffset[1] = offset.y;
            priority->escortOffset[2] = offset.z;
        }
        else if (priority->escortType == 2)
            priority->escortIndex = utlReadAttributeInt(element, crString("EscortIndex"), -1);
        else
            priority->escortIndex = -1;
        // The default 2 lies above the final range on purpose of the steps below: it marks a value
        // that is still to be settled as 0 or 1.
        priority->strategicValue = utlReadAttributeInt(element, crString("StrategicValue"), 2);
        priority->zoneInner = utlReadAttributeFloat(element, crString("ZoneInner"), 500.0f);
        priority->zoneOuter = utlReadAttributeFloat(element, crString("ZoneOuter"), 1000.0f);
        priority->speed = utlReadAttributeFloat(element, crString("Speed"), -1.0f);
        priority->target = utlReadAttributeInt(element, crString("Target"), -1);

        // Mission data that no mission can play refuses the mission (the loader stops on it).
        if (priority->targetType == 0)
            Refuse("priority %d has an invalid target type", priority->placementID);
        else if (priority->targetType >= 1 && priority->targetType <= 6 && priority->target == -1)
            Refuse("priority %d of type %d does not contain a target, though it requires one", priority->placementID,
                   priority->targetType);
        else if (priority->targetType == 1 && GetEntityList(priority->target) == nullptr)
            Refuse("priority %d names the entity list %d, which the mission does not have", priority->placementID,
                   priority->target);
        // A value above 1 becomes 0 when the target is an entity list that contains the player; an
        // explicit 0 or 1 is left alone. The list is looked up before EntityListContainsPlayer is
        // called, because that method raises a fatal error for an unknown id, and a refused
        // priority can still reach this point.
        if (priority->targetType == 1 && priority->target != -1 && priority->strategicValue > 1 &&
            GetEntityList(priority->target) != nullptr && EntityListContainsPlayer(priority->target))
            priority->strategicValue = 0;
        // What is still above 1 is capped: the default 2 ends as 1 for a list without the player,
        // and so does a 5 from the file.
        if (priority->strategicValue > 1)
            priority->strategicValue = 1;
    }

    // The same element list is used again; aiSelectElements empties it, so no priority element is
    // left among the groups.
    aiSelectElements(placements, "AIPriorityGroup", elements);
    if (!elements.empty())
    {
        m_priorityGroups =
            static_cast<PriorityGroup*>(mem_AllocateAligned(sizeof(PriorityGroup) * elements.size(), 16));
        if (m_priorityGroups != nullptr)
            m_priorityGroupCount = uint32_t(elements.size());
    }
    for (uint32_t i = 0; i < m_priorityGroupCount; ++i)
    {
        const utlXmlElement* element = elements[i];
        // A group refers to its priorities by placement id, with -1 for a place left out. The ids
        // are not checked against m_priorities here, so a user of the group has to handle a lookup
        // that fails.
        PriorityGroup* group = new (&m_priorityGroups[i]) PriorityGroup();
        group->PlacementID = utlReadAttributeInt(element, crString("PlacementID"), -1);
        group->PrimaryPriority = utlReadAttributeInt(element, crString("PrimaryPriority"), -1);
        group->SecondaryPriority = utlReadAttributeInt(element, crString("SecondaryPriority"), -1);
        group->TertiaryPriority = utlReadAttributeInt(element, crString("TertiaryPriority"), -1);
    }
}

void aiMissionSpec::ReadCutsceneLists(const utlXmlElement* placements)
{
    utlElementList elements;
    aiSelectElements(placements, "CutsceneList", elements);
    for (const utlXmlElement* element : elements)
    {
        // The list has no count: numbering starts at 0 and the first missing or empty name ends
        // it. With Cutscene0, Cutscene1 and Cutscene3 present, just the first two are read.
        for (int32_t number = 0;; ++number)
        {
            char field[32];
            crCStr_Format(field, sizeof(field), "Cutscene%d", number);
            const crString name = utlReadAttributeString(element, crString(field), crString());
            if (name.empty())
                break;
            m_cutsceneNames.push_back(name);
            if (s_services.loadCutsceneSequence != nullptr)
            {
                // The file name is the sequence name plus a fixed ending, so "Intro" asks for
                // "Intro.db.w32". The name itself is recorded above even when no service is there
                // to load it.
                const crString fileName = crString::Printf("%s.db.w32", name.c_str());
                aiPoolScope pool(coMemoryPoolType_GeneralGame);
                s_services.loadCutsceneSequence(name.c_str(), fileName.c_str());
            }
        }
    }
}

void aiMissionSpec::ReadCrewAnimationLists(const utlXmlElement* placements)
{
    utlElementList elements;
    aiSelectElements(placements, "CrewAnimationList", elements);
    for (const utlXmlElement* element : elements)
    {
        const int32_t count = utlReadAttributeInt(element, crString("AnimationCount"), 0);
        // Here the count comes from the file, so a gap is skipped and does not end the list,
        // unlike the cutscene names. A count of 0 or below reads nothing.
        for (int32_t number = 0; number < count; ++number)
        {
            char field[32];
            crCStr_Format(field, sizeof(field), "Animation%d", number);
            const crString name = utlReadAttributeString(element, crString(field), crString());
            if (!name.empty())
                m_crewAnimationNames.push_back(name);
        }
    }
}

void aiMissionSpec::ReadCrewOverrides(const utlXmlElement* info)
{
    const utlXmlElement* overrides = info != nullptr ? info->FindChild("CrewOverrides") : nullptr;
    if (overrides == nullptr)
        return;
    struct Kind
    {
        const char* tag;
        const char* idField;
        std::vector<CrewOverride>* list;
    };
    // Pilots and gunners differ just in tag, id field and target list, so one loop serves both;
    // pilots are registered before gunners.
    const Kind kinds[2] = {{"PilotOverride", "PilotID", &m_pilotOverrides},
                           {"GunnerOverride", "GunnerID", &m_gunnerOverrides}};
    for (const Kind& kind : kinds)
    {
        utlElementList elements;
        uint32_t count = 0;
        utlFindElementsByTags(overrides, crString(kind.tag), &count, elements, true);
        for (const utlXmlElement* element : elements)
        {
            CrewOverride entry;
            entry.PlaneID = utlReadAttributeInt(element, crString("PlaneID"), 0);
            entry.CrewID = utlReadAttributeInt(element, crString(kind.idField), 0);
            entry.OverrideDefinition = utlReadAttributeString(element, crString("OverrideDefinition"), crString());
            kind.list->push_back(entry);
            // The service gets the definition's name from the local entry, while the list keeps
            // its own copy; overrides that share a definition call the service once each.
            if (s_services.registerCrewOverride != nullptr)
                s_services.registerCrewOverride(entry.OverrideDefinition.c_str());
        }
    }
}

void aiMissionSpec::ReadCameraValues(const utlXmlElement* info)
{
    m_blendCameraAltitudeHigh = utlReadAttributeFloat(info, crString("BlendCameraAltitudeHigh"), 500.0f);
    m_blendCameraAltitudeLow = utlReadAttributeFloat(info, crString("BlendCameraAltitudeLow"), 50.0f);
    m_heightTestLookAheadTime = utlReadAttributeFloat(info, crString("HeightTestLookAheadTime"), 2.5f);
    m_minBlendDuration = utlReadAttributeFloat(info, crString("MinBlendDuration"), 5.0f);
    m_staticCameraPosition =
        utlReadAttributeVector3(info, crString("StaticCameraPosition"), maVector3D(0.0f, 0.0f, 0.0f));
    const maVector3D target = utlReadAttributeVector3(info, crString("StaticCameraTarget"), maVector3D(0.0f, 0.0f, 0.0f));
    // The direction runs from camera to target: position (0, 10, 0) and target (0, 10, 5) give (0,
    // 0, 5), not scaled to unit length here. Without a target element the direction keeps its
    // earlier value, as the default target would otherwise point the camera at the origin. The
    // position must have been read first.
    if (info != nullptr && info->FindChild("StaticCameraTarget") != nullptr)
        maVector3D::Subtract(&m_staticCameraDirection, target, m_staticCameraPosition);
}

void aiMissionSpec::CountEntityTypes()
{
    // Reset first so that a repeated call counts afresh instead of adding to the old numbers.
    for (uint32_t& count : m_entityCounts)
        count = 0;
    const uint32_t placements = GetEntityPlacementCount();
    for (uint32_t i = 0; i < placements; ++i)
    {
        const aiEntityPlacement* placement = GetEntityPlacement(i);
        // Guards the array index: a placement with a type outside the known range is left out of
        // the per-type counts, though GetEntityPlacementCount still includes it.
        if (placement->type >= 0 && placement->type < kEntityTypeCount)
            ++m_entityCounts[placement->type];
    }
    // The counts the physics scene sizes itself by.
    aiPlacementCounts& counts = aiMissionSpec_GetPlacementCounts();
    // Each type is overwritten, zeros included, so no number from an earlier mission remains in
    // the shared counts.
    for (int32_t type = 0; type < kEntityTypeCount; ++type)
        counts.counts[type] = int32_t(m_entityCounts[type]);
}

void aiMissionSpec::CollectReferencedScripts(const utlXmlElement* placements)
{
    // Only the number of different names outlives this method; the set is there to recognise
    // repeats. Three entities that share one script add 1. The member count is added to and not
    // reset here, so the method is meant to run once per spec.
    std::set<std::string> functions;
    auto add = [&](const char* name) {
        if (name != nullptr && name[0] != '\0' && functions.insert(name).second)
            ++m_referencedScriptCount;
    };
    const uint32_t count = GetEntityPlacementCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const aiEntityPlacement* placement = GetEntityPlacement(i);
        // Entity hooks come from the database records, while the other placements' hooks come from
        // the XML tree below. A name used in both is counted once, since both go through the same
        // set.
        const crString* hooks[] = {&placement->onTakeoff,       &placement->onDying,        &placement->onSpawned,
                                   &placement->onDamaged,       &placement->onOutOfAmmo,    &placement->onWantsToRespawn,
                                   &placement->onRespawn,       &placement->onVisitWaypoint, &placement->onChooseWaypoint,
                                   &placement->onGunsOverheat};
        for (const crString* hook : hooks)
            add(hook->c_str());
    }
    // The database hooks are counted by now, so a file without placements still has those in its
    // total.
    if (placements == nullptr)
        return;
    utlStringList tags;
    for (const char* field : k_hookFields)
        tags.push_back(crString(field));
    utlElementList elements;
    utlCollectElementsByTag(placements, tags, elements, true);
    for (const utlXmlElement* element : elements)
        add(element->GetText());
}

// ---------------------------------------------------------------------------
// Accessors

#define AI_MISSION_ARRAY_ACCESSOR(Type, Name, member)              \
    Type* aiMissionSpec::Name(uint32_t index) const                \
    {                                                              \
        return member.At(index);                                   \
    }
// The returned pointers refer to records inside the spec's arrays: callers must not delete them,
// nor keep them after the arrays are released.
AI_MISSION_ARRAY_ACCESSOR(aiSquadPlacement, GetSquad, m_squads)
AI_MISSION_ARRAY_ACCESSOR(aiRecyclerPlacement, GetIndividualRecycler, m_recyclers)
AI_MISSION_ARRAY_ACCESSOR(aiLinearBattleConductorPlacement, GetLinearBattleConductor, m_battleConductors)
AI_MISSION_ARRAY_ACCESSOR(aiScripterPlacement, GetScripter, m_scripters)
AI_MISSION_ARRAY_ACCESSOR(aiScripterPlacement, GetSecondSpawner, m_secondSpawners)
AI_MISSION_ARRAY_ACCESSOR(aiSpawnerPlacement, GetSpawner, m_spawners)
AI_MISSION_ARRAY_ACCESSOR(aiTimerPlacement, GetTimer, m_timers)
AI_MISSION_ARRAY_ACCESSOR(aiTurnaroundZonePlacement, GetTurnaroundZone, m_turnaroundZones)
AI_MISSION_ARRAY_ACCESSOR(aiCounterPlacement, GetCounter, m_counters)
AI_MISSION_ARRAY_ACCESSOR(aiPlayerObjectivePlacement, GetPlayerObjective, m_objectives)
AI_MISSION_ARRAY_ACCESSOR(aiProximityDetectorPlacement, GetProximityDetector, m_detectors)
AI_MISSION_ARRAY_ACCESSOR(aiFlakBatteryPlacement, GetFlakBattery, m_flakBatteries)
AI_MISSION_ARRAY_ACCESSOR(aiFlakZonePlacement, GetFlakZone, m_flakZones)
AI_MISSION_ARRAY_ACCESSOR(aiFireZonePlacement, GetFireZone, m_fireZones)
AI_MISSION_ARRAY_ACCESSOR(aiMovementPath, GetMovementPath, m_movementPaths)
#undef AI_MISSION_ARRAY_ACCESSOR

uint32_t aiMissionSpec::GetEntityCount() const
{
    // Entities of the database plus the members of the crowds: 40 placements with crowds of 30 and
    // 50 give 120. GetEntityPlacementCount leaves the crowds out, so this number is no bound for
    // GetEntityPlacement.
    uint32_t count = m_entityFolder != nullptr ? m_entityFolder->GetObjectCount() : 0;
    for (uint32_t i = 0; i < m_crowds.count; ++i)
        count += uint32_t(m_crowds.items[i].Count);
    return count;
}

uint32_t aiMissionSpec::GetEntityCountByMask(uint32_t typeMask) const
{
    uint32_t count = 0;
    for (int32_t type = 0; type < kEntityTypeCount; ++type)
    {
        // Bit n selects type n, so mask 5 adds up types 0 and 2. The shift works on 32 bits, so
        // kEntityTypeCount must not exceed 32.
        if (typeMask & (1u << type))
            count += m_entityCounts[type];
    }
    return count;
}

uint32_t aiMissionSpec::GetEntityCountExceptAnchors() const
{
    // Sums the other types' counts, so it needs CountEntityTypes to have run, and it does not
    // include crowd members.
    return GetEntityCountByMask(~(1u << aiEntityType_Anchor));
}

aiRecyclePool* aiMissionSpec::GetRecyclePoolByPlacementId(int32_t placementId) const
{
    for (uint32_t i = 0; i < m_recyclePools.count; ++i)
    {
        // Searches by the id from the mission file, not by array position, and returns the record
        // inside the array, so changes made through the pointer stay in the spec.
        if (m_recyclePools.items[i].m_placementID == placementId)
            return &m_recyclePools.items[i];
    }
    return nullptr;
}

aiEntityList* aiMissionSpec::GetEntityList(int32_t listId) const
{
    for (uint32_t i = 0; i < m_entityListCount; ++i)
    {
        // Returns null for an unknown id; callers such as ReadPriorities use that to test whether
        // a list exists.
        if (m_entityLists[i]->GetId() == listId)
            return m_entityLists[i];
    }
    return nullptr;
}

bool aiMissionSpec::EntityListContainsPlayer(int32_t listId) const
{
    const aiEntityList* list = GetEntityList(listId);
    // An unknown list is treated as a fatal error here, unlike in GetEntityList, so a caller that
    // is unsure of the id should ask that method first.
    if (list == nullptr)
    {
        crDebug_FatalError("Tried to retrieve an entityList that no longer exists (it has probably been deleted). ID "
                           "of entityList that couldn't be found: %d",
                           listId);
        return false;
    }
    return list->Contains(m_playerEntityId);
}

int32_t aiMissionSpec::FindMovementPath(int32_t waypointA, int32_t waypointB) const
{
    for (uint32_t i = 0; i < m_movementPaths.count; ++i)
    {
        const aiMovementPath& path = m_movementPaths.items[i];
        const int32_t start = int32_t(path.StartWaypointID);
        const int32_t end = int32_t(path.EndWaypointID);
        // A path serves both directions: one from 3 to 7 is found for (3, 7) and for (7, 3). The
        // caller has to compare the start waypoint to learn which way it runs. The result is an
        // index for GetMovementPath.
        if ((start == waypointA && end == waypointB) || (start == waypointB && end == waypointA))
            return int32_t(i);
    }
    return -1;
}

int32_t aiMissionSpec::FindPriorityIndex(int32_t placementId) const
{
    for (uint32_t i = 0; i < m_priorityCount; ++i)
    {
        // Gives the position in m_priorities instead of a pointer, so -1 has to be tested before
        // it is used as an index.
        if (m_priorities[i].placementID == placementId)
            return int32_t(i);
    }
    return -1;
}

const aiMissionSpec::PriorityGroup* aiMissionSpec::FindPriorityGroup(int32_t placementId) const
{
    for (uint32_t i = 0; i < m_priorityGroupCount; ++i)
    {
        // The pointer leads into the block that the destructor frees, so it must not be kept
        // longer than the spec.
        if (m_priorityGroups[i].PlacementID == placementId)
            return &m_priorityGroups[i];
    }
    return nullptr;
}

dbNamedObject* aiMissionSpec::FindContainmentField(int32_t placementId) const
{
    if (m_objectFolder == nullptr || m_objectFolder->GetObjectCount() == 0)
        return nullptr;
    // The type is looked up by name at run time; if it is not registered, no object can be of that
    // type and the search ends.
    dbObjectType* containment = dbTypeManager::Instance()->FindObjectType("aiContainmentField");
    if (containment == nullptr)
        return nullptr;
    for (dbFolder::ObjectIterator it = m_objectFolder->ObjectsBegin(); it != m_objectFolder->ObjectsEnd(); ++it)
    {
        dbObjectType* type = (*it)->GetObjectType();
        // IsA is given the containment type, so the id of another kind of placement that happens
        // to match is passed over.
        if (type == nullptr || !type->IsA(containment))
            continue;
        if (static_cast<const aiPlacement*>(*it)->m_placementID == placementId)
            return *it;
    }
    return nullptr;
}

bool aiMissionSpec::HasHeavyBomberActor() const
{
    if (m_swarmActorIndex == nullptr)
        return false;
    // Actor names are fixed here, so a heavy bomber under another name is not noticed until it is
    // added to this list. One match is enough.
    static const char* const bombers[] = {"LANCASTER1", "FLYINGFORTRESS1", "FLYINGFORTRESS2"};
    for (const char* name : bombers)
    {
        if (m_swarmActorIndex->FindActor(gfxSwarmActorType_Plane, name) >= 0)
            return true;
    }
    return false;
}

bool aiMissionSpec::HasShipActors() const
{
    // The null test comes first, so a spec without an actor index answers false instead of reading
    // through a null pointer.
    return m_swarmActorIndex != nullptr && m_swarmActorIndex->GetActorCount(gfxSwarmActorType_Ship) > 0;
}

uint32_t aiMissionSpec::GetEntityPlacementCount() const
{
    return m_entityFolder != nullptr ? m_entityFolder->GetObjectCount() : 0;
}

aiEntityPlacement* aiMissionSpec::GetEntityPlacement(uint32_t index) const
{
    // An index past the end gives null, as does a spec without an entity folder, so loops bounded
    // by GetEntityPlacementCount need no test of their own.
    if (m_entityFolder == nullptr || index >= m_entityFolder->GetObjectCount())
        return nullptr;
    // The cast has no type test, so the entity folder must hold nothing but aiEntityPlacement
    // objects.
    return static_cast<aiEntityPlacement*>(m_entityFolder->GetObjectAt(index));
}

void aiMissionSpec::PrepareObjects()
{
    if (m_objectFolder == nullptr)
        return;
    dbObjectType* placementType = aiPlacement::GetStaticObjectType();
    for (dbFolder::ObjectIterator it = m_objectFolder->ObjectsBegin(); it != m_objectFolder->ObjectsEnd(); ++it)
    {
        dbObjectType* type = (*it)->GetObjectType();
        // Objects that are not placements are skipped, since PrepareObject belongs to aiPlacement
        // and the cast would be invalid for them.
        if (type != nullptr && type->IsA(placementType))
            static_cast<aiPlacement*>(*it)->PrepareObject();
    }
}
