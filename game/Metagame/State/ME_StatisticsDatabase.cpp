/*
 * Looks up statistics settings and names: a folder of database objects supplies the assist
 * settings, level thresholds and point values, while fixed tables turn statistic ids into names.
 * The constructor picks one folder, and each query walks that folder again, keeping no cached
 * result. Objects of differing types share the folder, so every lookup filters by record type
 * first. With no folder the walks cover zero objects and the queries answer their defaults. The
 * player-to-entity table is separate state that the folder queries don't read.
 */
#include "Metagame/State/ME_StatisticsDatabase.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"
#include "Metagame/State/ME_StatisticsRecords.h"
#include "String/CR_String.h"
#include "Tracing/CR_Log.h"

namespace
{
// Indexed directly by statistic id, so the order must follow meStatisticId: entry 31 is the
// machine gun's rounds, and the derived names start at 62. Inserting a name in the middle would
// shift every later one.
const char* const k_statisticNames[] = {
    "Kills", "Assists", "Deaths", "Suicides", "Kills_Wingmen", "KillsVersus_Players", "KillsVersus_Fighters",
    "KillsVersus_Bombers", "KillsVersus_LandUnits", "KillsVersus_SeaUnits", "PointsAwarded", "PointsLost",
    "ResourcePointsAwarded", "ResourcePointsSpent", "ResourcePointsLost", "GameWins", "GameLosses",
    "OutnumberedGameWins", "PerfectGames", "GamesAsAllies", "GamesAsAxis", "DogfightGames", "TeamDogfightGames",
    "ConquestGames", "ConquestWarGames", "RoundsFired_Primary", "RoundsHit_Primary", "TimeFiringTotal_Primary",
    "TimeFiringOnTarget_Primary", "RoundsFired_Secondary", "RoundsHit_Secondary", "RoundsFired_MachineGun",
    "RoundsFired_Cannon", "RoundsFired_Rocket", "RoundsFired_Bomb", "RoundsFired_Torpedo", "RoundsFired_Flak",
    "RoundsFired_Flare", "RoundsFired_BattleCannon", "AceKillAttempts", "AceKillSuccesses", "AceKillFailures",
    "AceKillKills", "AceKillEnemyBossPilot", "AceKillType_LeftWing", "AceKillType_RightWing", "AceKillType_Cockpit",
    "AceKillType_FuelTank", "AceKillType_Turret", "AceKillType_BombBay", "AceKillType_Engine", "BombersRammedKills",
    "TimeFlying", "TimeFlyingInWarSpeed", "PrimaryObjectives", "SecondaryObjectives", "ConsecutiveKills",
    "ConsecutiveKillsWithRockets", "MaxChainedAceKillsInTheZone", "TankKillsWithRockets", "OnlineRankedKills",
    "SurvivorRoundsWon", "Derived_PrimaryAccuracy", "Derived_PrimaryAccuracyTime", "Derived_SecondaryAccuracy",
    "Derived_PercentageTalliedAccuracy", "Derived_EnemyKills", "Derived_CurrentPointsForKillValue",
    "Derived_CurrentPointsForKillValueAI", "Derived_PointsTotal", "Derived_AvailableResourcePoints",
    "Derived_CurrentDamagePercent", "Derived_CurrentDamagePercentAI", "Derived_AceTokensPrimary",
    "Derived_AceTokensSecondary"};
// Catches a missing or extra name at compile time, but not two names swapped. The bound in
// GetStatisticName repeats this 75 and has to change with it.
static_assert(sizeof(k_statisticNames) / sizeof(k_statisticNames[0]) == 75);

// Indexed by meTeamStatisticId, which numbers its entries differently from the entity statistics:
// deaths are 1 here and 2 there.
const char* const k_teamStatisticNames[] = {
    "Team_Kills", "Team_Deaths", "Team_Suicides", "Team_Kills_Wingmen", "Team_KillsVersus_Players",
    "Team_KillsVersus_Fighters", "Team_KillsVersus_Bombers", "Team_KillsVersus_LandUnits",
    "Team_KillsVersus_SeaUnits", "Team_PointsAwarded", "Team_PointsLost", "Team_SurvivorRoundsWon"};
static_assert(sizeof(k_teamStatisticNames) / sizeof(k_teamStatisticNames[0]) == 12);

// The position in this table is the entity type number that aiEntityType_FromName returns, so
// "Building" gives 4.
const char* const k_entityTypeNames[] = {
    "SimpleAIAircraft", "ComplexAIAircraft", "PlayerAircraft", "DyingAircraft", "Building", "LandMark",
    "ComplexVehicle", "SimpleVehicle", "LittlePeopleGroup", "TrainLocomotive", "TrainCarriage", "FlakGun",
    "Spotlight", "Ship", "DyingVehicle", "DyingShip", "Anchor"};

// The object's record when it is exactly of type T.
template <class T>
const T* meStatistics_RecordOf(dbNamedObject* object)
{
    // The cast below is valid only for an identical type, so objects of other types, derived ones
    // included, give null. A null type is refused too, or it could equal an object's null type.
    const dbObjectType* type = dbClassTypeCache<T>::Get();
    if (object == nullptr || type == nullptr || object->GetObjectType() != type)
        return nullptr;
    return static_cast<const T*>(object->GetData());
}

// A null folder counts as empty, which keeps the loops from ever reaching meStatistics_ObjectAt,
// where the folder is dereferenced unchecked.
int32_t meStatistics_ObjectCount(const dbFolder* folder)
{
    return folder != nullptr ? int32_t(folder->GetObjectCount()) : 0;
}

dbNamedObject* meStatistics_ObjectAt(const dbFolder* folder, int32_t index)
{
    return folder->GetObjectAt(uint32_t(index));
}
} // namespace

// The comparison is case-sensitive. Text outside the table is read as a decimal number: "7" gives
// 7, while text with no leading number gives 0, the same value as "SimpleAIAircraft".
int32_t aiEntityType_FromName(const char* name)
{
    const char* text = name != nullptr ? name : "";
    for (int32_t type = 0; type < int32_t(sizeof(k_entityTypeNames) / sizeof(k_entityTypeNames[0])); ++type)
        if (std::strcmp(text, k_entityTypeNames[type]) == 0)
            return type;
    crLog_Warning("Unknown EntityType '%s'.  Using direct number, may not be desired result.  Will error eventually, "
                  "you have been warned.\n",
                  text);
    return int32_t(std::strtol(text, nullptr, 10));
}

// Slots outside 0-15 are ignored here and read back as -1 by the getter.
void meStatisticsDatabase::SetPlayerEntity(int32_t player, int32_t entity)
{
    if (player >= 0 && player < 16)
        m_playerEntities[player] = entity;
}

int32_t meStatisticsDatabase::GetPlayerEntity(int32_t player) const
{
    return player >= 0 && player < 16 ? m_playerEntities[player] : -1;
}

// The default folder replaces a named set only when that set isn't found. The two are never
// merged, so an entry absent from a found set is not looked for in the default one.
meStatisticsDatabase::meStatisticsDatabase(const char* setName)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    if (objects == nullptr)
        return;
    const crString path = crString::Printf("%s/%s", kRoot, setName != nullptr ? setName : "");
    m_folder = objects->FindObject(path.c_str());
    if (m_folder == nullptr)
    {
        const crString fallback = crString::Printf("%s/default", kRoot);
        m_folder = objects->FindObject(fallback.c_str());
    }
}

// The first configuration in folder order wins; later ones have no effect.
const meStatisticsConfiguration* meStatisticsDatabase::FindConfiguration() const
{
    for (int32_t i = 0; i < meStatistics_ObjectCount(m_folder); ++i)
        if (const auto* configuration = meStatistics_RecordOf<meStatisticsConfiguration>(meStatistics_ObjectAt(m_folder, i)))
            return configuration;
    return nullptr;
}

float meStatisticsDatabase::GetAssistTimeLimit() const
{
    const meStatisticsConfiguration* configuration = FindConfiguration();
    return configuration != nullptr ? configuration->AssistTimeLimit : 0.0f;
}

// Handed on as stored, with no scaling between percent and fraction here.
float meStatisticsDatabase::GetAssistPointsPercentage() const
{
    const meStatisticsConfiguration* configuration = FindConfiguration();
    return configuration != nullptr ? configuration->AssistPointsPercentage : 0.0f;
}

// Returns a copy, so the caller's thresholds don't depend on the database record afterwards.
// Without a configuration the list is empty.
std::vector<float> meStatisticsDatabase::GetPointsRequiredForLevel() const
{
    const meStatisticsConfiguration* configuration = FindConfiguration();
    if (configuration == nullptr)
        return {};
    return std::vector<float>(configuration->PointsRequiredForLevel.begin(), configuration->PointsRequiredForLevel.end());
}

// Every entry is scored against the entity, and the chosen one supplies the value for the
// requested kind. An entry qualifies when none of its known criteria fail and at least one
// matches. If one entry matches on model name alone and another on model name and entity type, the
// first wins with 1 match against 2, whatever their order.
float meStatisticsDatabase::GetPointValue(const meStatisticsEntityFacts& entity, int32_t kind) const
{
    const meStatisticsPointValueEntry* best = nullptr;
    int32_t bestMatches = 0;
    for (int32_t i = 0; i < meStatistics_ObjectCount(m_folder); ++i)
    {
        const auto* entry = meStatistics_RecordOf<meStatisticsPointValueEntry>(meStatistics_ObjectAt(m_folder, i));
        if (entry == nullptr)
            continue;
        int32_t matches = 0;
        bool failed = false;
        for (const meStatisticsCriteriaEntry& criterion : entry->Criteria)
        {
            bool match = false;
            switch (criterion.CriteriaType)
            {
            case meStatisticsCriteria_ModelName:
                // Model names ignore case, unlike the entity type and logic properties
                // comparisons. A null name is compared as empty text.
                match = strcasecmp(entity.modelName != nullptr ? entity.modelName : "", criterion.CriteriaValue.c_str()) == 0;
                break;
            case meStatisticsCriteria_EntityType:
                // The name is resolved again on every evaluation, so an unknown one logs its
                // warning each time.
                match = aiEntityType_FromName(criterion.CriteriaValue.c_str()) == entity.entityType;
                break;
            case meStatisticsCriteria_LogicPropertiesID:
                match = std::strcmp(entity.logicPropertiesId != nullptr ? entity.logicPropertiesId : "",
                                    criterion.CriteriaValue.c_str()) == 0;
                break;
            default:
                // Continues the criteria loop, not just the switch: an unknown criterion neither
                // matches nor fails. An entry holding only such criteria stays at 0 matches and
                // can't be chosen.
                continue;
            }
            if (match)
                ++matches;
            else
                failed = true;
        }
        // The least specific qualifying entry wins; the first of equals.
        if (matches > 0 && !failed && (best == nullptr || matches < bestMatches))
        {
            best = entry;
            bestMatches = matches;
        }
    }
    // This default applies to all kinds, so without a qualifying entry the damage kinds also give
    // 1, not divided by health.
    if (best == nullptr)
        return 1.0f;
    switch (kind)
    {
    case meStatisticsPointValue_Kill:
        return best->Value;
    case meStatisticsPointValue_AIKill:
        return best->AIValue;
    case meStatisticsPointValue_Damage:
        // The entry's damage value is spread over the entity's full health: 50 with a maximum
        // health of 200 gives 0.25 per point. A maximum of zero or less gives 0 and avoids the
        // division.
        return entity.maxHealth > 0.0f ? best->DamageValue / entity.maxHealth : 0.0f;
    case meStatisticsPointValue_AIDamage:
        return entity.maxHealth > 0.0f ? best->AIDamageValue / entity.maxHealth : 0.0f;
    default:
        return 1.0f;
    }
}

// An id out of range gives empty text, never null.
const char* meStatisticsDatabase::GetStatisticName(int32_t id)
{
    return id >= 0 && id < 75 ? k_statisticNames[id] : "";
}

const char* meStatisticsDatabase::GetTeamStatisticName(int32_t id)
{
    return id >= 0 && id < 12 ? k_teamStatisticNames[id] : "";
}
