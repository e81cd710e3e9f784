#pragma once
// The statistics configuration of the running mission: the set "global/metagame/missions/
// statistics/<name>" (else ".../default") that the mission names, asked for point values by
// entity, the assist settings and the resource-point level thresholds.

#include <cstdint>
#include <vector>

#include "Utility/CR_Singleton.h"

class dbFolder;
struct meStatisticsConfiguration;

// What the point values compare of an entity.
struct meStatisticsEntityFacts
{
    const char* modelName = nullptr;         // its render actor's name (null: none)
    int32_t entityType = 0;                  // aiEntityType
    const char* logicPropertiesId = nullptr; // null: none
    float maxHealth = 0.0f;
};

// Which point value: the kill value, the AI kill value, the damage values per health.
enum meStatisticsPointValueKind : int32_t
{
    meStatisticsPointValue_Kill = 0,
    meStatisticsPointValue_AIKill = 1,
    meStatisticsPointValue_Damage = 2,
    meStatisticsPointValue_AIDamage = 3,
};

// "SimpleAIAircraft" 0 ... "Anchor" 16 (exact case); any other text is read as a number, with a
// warning.
int32_t aiEntityType_FromName(const char* name);

class meStatisticsDatabase : public crSingleton<meStatisticsDatabase>
{
public:
    static constexpr const char* kRoot = "global/metagame/missions/statistics";

    // Finds the set by name, else the set "default"; neither leaves every answer at its default.
    explicit meStatisticsDatabase(const char* setName);
    ~meStatisticsDatabase() override {}

    const dbFolder* GetFolder() const { return m_folder; }

    // The set's first configuration record's values: 0, 0 and none without one.
    float GetAssistTimeLimit() const;
    float GetAssistPointsPercentage() const;
    std::vector<float> GetPointsRequiredForLevel() const;

    // The least specific qualifying entry's value of the kind (1 when none qualifies); the
    // damage kinds are per point of maximum health.
    float GetPointValue(const meStatisticsEntityFacts& entity, int32_t kind) const;

    // The aircraft of each network player (by slot, 0..15), as the network's ownership gives
    // it; -1 before any and for a slot out of range.
    void SetPlayerEntity(int32_t player, int32_t entity);
    int32_t GetPlayerEntity(int32_t player) const;

    // "Kills" ... "Derived_AceTokensSecondary"; "" for any other id.
    static const char* GetStatisticName(int32_t id);
    // "Team_Kills" ... "Team_SurvivorRoundsWon"; "" for any other id.
    static const char* GetTeamStatisticName(int32_t id);

private:
    const meStatisticsConfiguration* FindConfiguration() const;

    dbFolder* m_folder = nullptr;
    int32_t m_playerEntities[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
