/*
 * Registers the integer and string properties that describe a network game and its players, and
 * answers lookups of maps, mode folders and plane packs. mmRegisterGameProperties rebuilds the
 * shared map name list, then turns localised texts into enumerated definitions and hands them to
 * the property manager, where the order of the calls fixes each property's index. The plane pack
 * queries keep no state: they scan the object database's folders again on every call. Until the
 * first registration has run, the map name list is empty.
 */
#include "MatchMaking/MM_Properties.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Metagame/Simulation/ME_PlanePack.h"
#include "Network/NG_Properties.h"
#include "Tracing/CR_Log.h"

namespace
{
// The trailing slash is needed because mmPlanePackPlaneLabels appends the mode folder directly,
// giving for instance "global/metagame/planepacks/DeathMatch/mp_london".
constexpr const char* k_planePackFolder = "global/metagame/planepacks/";

// Holds the one list that registration fills and mmGetMapNames exposes; as a local static it is
// constructed on first use.
std::vector<std::string>& MapNames()
{
    static std::vector<std::string> names;
    return names;
}

// Ties one choice's text id to its number in the UI and its value in the property. The two numbers
// differ: in the rows registered below the UI counts from 1 and the property from 0, so {6501, 2,
// 1} shows property value 1 as UI value 2.
struct Row
{
    int32_t textId;
    int32_t uiValue;
    int32_t propertyValue;
};

// A key's localised text; the key itself while its string table is not loaded, so that the
// choices of an enumeration stay apart (the pages tell them by their texts).
std::string LocalisedOrKey(const char* key)
{
    // The lookup happens once, when the caller builds its list, so a string table loaded later
    // does not change texts that were already resolved.
    const crString text = coLocalisedStrings_GetString(key);
    return text.c_str()[0] != '\0' ? std::string(text.c_str()) : std::string(key);
}

std::vector<std::string> Localised(std::initializer_list<const char*> keys)
{
    std::vector<std::string> texts;
    texts.reserve(keys.size());
    for (const char* key : keys)
        texts.push_back(LocalisedOrKey(key));
    return texts;
}

// An integer game property: its enumeration (none for no texts) and its UI mapping (none for no
// rows).
void AddGameProperty(ngPropertyManager& properties, const char* name, int32_t defaultValue,
                     const std::vector<std::string>& texts, int32_t fieldId = 0, int32_t secondId = 0,
                     std::initializer_list<Row> rows = {})
{
    const ngPropertyIntValue prototype(defaultValue);
    std::unique_ptr<ngPropertyConstraint_Enumeration> constraint;
    if (!texts.empty())
        constraint = std::make_unique<ngPropertyConstraint_Enumeration>(texts);
    std::unique_ptr<ngPropertyMatchMaking> mapping;
    if (rows.size() > 0)
    {
        mapping = std::make_unique<ngPropertyMatchMaking>();
        mapping->m_name = name;
        mapping->m_uiFieldId = fieldId;
        mapping->m_attributeId = secondId;
        for (const Row& row : rows)
            mapping->m_options.push_back({row.textId, row.uiValue, row.propertyValue});
    }
    properties.AddGameDetailsProperty(
        ngPropertyDefinition(name, ngPropertyKind_Integer, &prototype, constraint.get(), mapping.get()));
}

// Player integers carry neither an enumeration nor a UI mapping, just the default value.
void AddPlayerProperty(ngPropertyManager& properties, const char* name, int32_t defaultValue)
{
    const ngPropertyIntValue prototype(defaultValue);
    properties.AddPlayerProperty(ngPropertyDefinition(name, ngPropertyKind_Integer, &prototype));
}

// The localised names of the plane packs in "Id" order (the first met of one "Id"); false when
// the folder does not exist.
// The plane packs of the folder, one a distinct "Id", by "Id".
std::vector<const mePlanePack*> PlanePacksById(bool& found)
{
    std::vector<const mePlanePack*> packs;
    const dbObjectManager* objects = dbObjectManager::Instance();
    const dbFolder* folder = objects != nullptr ? objects->GetRootFolder()->FindFolder(k_planePackFolder) : nullptr;
    // Tells a missing folder, or a missing object manager, from a folder that holds no packs; both
    // return an empty list, but only the former leaves found false.
    found = folder != nullptr;
    for (uint32_t i = 0; folder != nullptr && i < folder->GetObjectCount(); ++i)
    {
        const dbNamedObject* object = folder->GetObjectAt(i);
        // The type check must come before the cast below, since the folder may hold objects of
        // other types.
        if (object == nullptr || object->GetObjectType() != mePlanePack::GetStaticObjectType())
            continue;
        const auto* pack = static_cast<const mePlanePack*>(object);
        // Of packs sharing an "Id" the first in folder order stays, so with Ids 3, 1, 3 the result
        // is the second object, then the first.
        const bool known = std::any_of(packs.begin(), packs.end(), [pack](const mePlanePack* other) {
            return other->Id == pack->Id;
        });
        if (!known)
            packs.push_back(pack);
    }
    std::stable_sort(packs.begin(), packs.end(),
                     [](const mePlanePack* a, const mePlanePack* b) { return a->Id < b->Id; });
    return packs;
}

bool PlanePackNames(std::vector<std::string>& names)
{
    bool found = false;
    const std::vector<const mePlanePack*> packs = PlanePacksById(found);
    if (!found)
        return false;
    // Cleared only once the folder is known to exist; on false the caller's list is untouched. A
    // folder without packs returns true with no names, and the property is then registered without
    // an enumeration.
    names.clear();
    for (const mePlanePack* pack : packs)
        names.push_back(LocalisedOrKey(pack->GetName()));
    return true;
}
} // namespace

// The reference is to the live list, which every registration clears and refills, so element
// pointers or c_str() results must not be kept across one.
const std::vector<std::string>& mmGetMapNames()
{
    return MapNames();
}

std::vector<std::string> mmPlanePackPlaneLabels(const char* modeFolder, const char* mapName, int32_t packId,
                                                bool firstPackOnly)
{
    std::vector<std::string> labels;
    const dbObjectManager* objects = dbObjectManager::Instance();
    if (objects == nullptr || modeFolder == nullptr || mapName == nullptr)
        return labels;
    const std::string path = std::string(k_planePackFolder) + modeFolder + "/" + mapName;
    const dbFolder* folder = objects->GetRootFolder()->FindFolder(path.c_str());
    for (uint32_t i = 0; folder != nullptr && i < folder->GetObjectCount(); ++i)
    {
        const dbNamedObject* object = folder->GetObjectAt(i);
        if (object == nullptr || object->GetObjectType() != mePlanePack::GetStaticObjectType())
            continue;
        const auto* pack = static_cast<const mePlanePack*>(object);
        // The sign test precedes the conversion because -1 would otherwise become 4294967295 and
        // be compared as a real "Id".
        if (packId < 0 || pack->Id != uint32_t(packId))
            continue;
        // A plane without a record adds no label, so a label's position may differ from the
        // plane's position in the pack.
        for (const mePlanePackPlane& plane : pack->Planes)
            if (const gfxSwarmActorPlaneProperties* record = gfxSwarmActorPlaneProperties_Find(plane.Plane.c_str()))
                labels.emplace_back(record->Name.c_str());
        // Stops after the first matching pack even if it gave no labels; without the flag, packs
        // repeating the "Id" all contribute, unlike in PlanePacksById.
        if (firstPackOnly)
            break;
    }
    return labels;
}

std::vector<int32_t> mmPlanePackIds()
{
    bool found = false;
    std::vector<int32_t> ids;
    for (const mePlanePack* pack : PlanePacksById(found))
        ids.push_back(int32_t(pack->Id));
    return ids;
}

std::string mmPlanePackName(int32_t packId)
{
    bool found = false;
    for (const mePlanePack* pack : PlanePacksById(found))
        if (int32_t(pack->Id) == packId)
            return LocalisedOrKey(pack->GetName());
    return std::to_string(packId);
}

const char* mmGetGameModeFolder(int32_t mode)
{
    // The negative test guards the unsigned cast and the count guards the array end: 6 gives
    // "ConquestWar", 7 gives null, which mmPlanePackPlaneLabels answers with an empty list.
    return mode >= 0 && uint32_t(mode) < k_mmGameModeCount ? k_mmGameModeFolders[mode] : nullptr;
}

void mmRegisterGameProperties()
{
    // Without a manager nothing below runs, so the map names are not rebuilt either.
    ngPropertyManager* manager = ngPropertyManager::GetInstance();
    if (manager == nullptr)
    {
        crLog_Error("mmRegisterGameProperties: no property manager\n");
        return;
    }
    ngPropertyManager& properties = *manager;
    coMemoryPoolScope pool(coMemoryPoolType_Network);

    {
        // The names outlive the network pool (and every front end).
        coMemoryPoolScope global(coMemoryPoolType_Global);
        std::vector<std::string>& maps = MapNames();
        maps.clear();
        maps.reserve(4);
        for (const char* map : {"mp_london", "mp_dover", "mp_alps", "mp_berlin"})
            maps.emplace_back(map);
    }

    // A manager that outlived the last front end keeps its definitions: registering them again
    // would double every index (and every lobby's values).
    if (properties.FindGameDetailsProperty("IDS_game_mode") != nullptr ||
        properties.FindPlayerProperty("Team") != nullptr)
    {
        crLog_Info("mmRegisterGameProperties: the properties are registered already\n");
        return;
    }

    const std::vector<std::string> offOn = Localised({"IDS_off", "IDS_on"});
    const std::vector<std::string> noYes = Localised({"IDS_no", "IDS_yes"});
    const std::vector<std::string> times =
        Localised({"IDS_halftimes", "IDS_1Times", "IDS_2Times", "IDS_4Times", "IDS_10Times"});

    // The texts, the property values in the rows and k_mmGameModeFolders must share one order:
    // value 1 is "mp_team_dogfight", UI value 2 and folder "TeamDeathMatch".
    AddGameProperty(properties, "IDS_game_mode", 0,
                    Localised({"mp_dogfight", "mp_team_dogfight", "mp_survivor", "mp_team_survivor"}), 1020, 1000,
                    {{6500, 1, 0}, {6501, 2, 1}, {6502, 3, 2}, {6503, 4, 3}});
    // These titles must stay in the order of the map names filled above, as the property value
    // indexes that list; the default 2 is "mp_alps".
    AddGameProperty(properties, "IDS_map", 2,
                    Localised({"IDS_mp_london_title", "IDS_mp_dover_title", "IDS_mp_alps_title", "IDS_mp_berlin_title"}),
                    1100, 1001, {{6509, 1, 0}, {6510, 2, 1}, {6511, 3, 2}, {6512, 4, 3}});
    AddGameProperty(properties, "IDS_time_limit", 2,
                    Localised({"IDS_unlimited", "IDS_5minutes", "IDS_10minutes", "IDS_15minutes", "IDS_20minutes",
                               "IDS_25minutes", "IDS_30minutes"}));
    AddGameProperty(properties, "IDS_kill_limit", 3,
                    Localised({"IDS_unlimited", "IDS_5", "IDS_10", "IDS_20", "IDS_50", "IDS_100", "IDS_200"}));
    AddGameProperty(properties, "IDS_rounds", 1, Localised({"IDS_1", "IDS_3", "IDS_5", "IDS_7"}));
    AddGameProperty(properties, "IDS_modifiers", 0, offOn);

    std::vector<std::string> packs;
    // Six properties come before this one, so it takes index 6 and "GameHasLaunched" index 7, or 6
    // when the folder is missing. Code addressing properties by number has to allow for both.
    if (PlanePackNames(packs))
        AddGameProperty(properties, "IDS_plane_pack", 10, packs);

    AddGameProperty(properties, "GameHasLaunched", 0, noYes);
    AddGameProperty(properties, "GameHasStarted", 0, noYes);
    AddGameProperty(properties, "GameHasEnded", 0, noYes);
    AddGameProperty(properties, "HandicappedTeam", 0, Localised({"IDS_no", "IDS_Allied", "IDS_Axis"}));
    AddGameProperty(properties, "IDS_health", 1, times);
    AddGameProperty(properties, "IDS_weapon_damage", 1, times);
    AddGameProperty(properties, "IDS_unlimited_warspeed", 0, offOn);
    AddGameProperty(properties, "IDS_no_overheat", 0, offOn);
    AddGameProperty(properties, "IDS_unlimited_secondary_ammo", 0, offOn);
    AddGameProperty(properties, "IDS_lead_target_no_colon", 1, offOn);

    // Registered directly because the AddPlayerProperty helper builds integer properties only;
    // this one is a string and passes no default.
    properties.AddPlayerProperty(ngPropertyDefinition("Plane", ngPropertyKind_String));
    AddPlayerProperty(properties, "Team", 0);
    AddPlayerProperty(properties, "isCustomized", 0);
    AddPlayerProperty(properties, "Color0", 0);
    AddPlayerProperty(properties, "Color1", 0);
    AddPlayerProperty(properties, "Color2", 0);
    AddPlayerProperty(properties, "DecalIndex0", 0);
    AddPlayerProperty(properties, "DecalIndex1", 0);
    AddPlayerProperty(properties, "DecalIndex2", 0);
    AddPlayerProperty(properties, "DecalIndex3", 0);
    AddPlayerProperty(properties, "InGameState", 0);
    AddPlayerProperty(properties, "AceType", -1);
    AddPlayerProperty(properties, "SyncedStats", 0);
}
