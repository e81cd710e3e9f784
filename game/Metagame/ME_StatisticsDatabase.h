#pragma once
// The statistics of entities and of the local player, by statistic id. Least form: a table of
// values that the game adds to and reads, and the table of resource-level thresholds;
// persistence comes later.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Utility/CR_Singleton.h"

enum meStatistic : int32_t
{
    // Spending resource points goes through a statistic change of this id.
    meStatistic_SpendResourcePoints = 13,
    meStatistic_BombersRammedKills = 51,
    meStatistic_FlightTime = 52,
    meStatistic_WarSpeedTime = 53,
    meStatistic_PrimaryObjectives = 54,
    meStatistic_SecondaryObjectives = 55,
    // The last id scripts may read and add to.
    meStatistic_LastScripted = 61,
    meStatistic_ResourcePoints = 70,
    meStatistic_Count = 71,
};

class meStatisticsDatabase : public crSingleton<meStatisticsDatabase>
{
public:
    meStatisticsDatabase() = default;

    // Adds delta to the owner's statistic; an id outside the table is refused with a warning.
    void AddToStatistic(int32_t ownerEntityId, int32_t statistic, float delta);
    // The same, answering the new value (0 when refused).
    float IncrementStatistic(int32_t ownerEntityId, int32_t statistic, float delta);
    // 0 for a statistic never added to.
    float GetStatistic(int32_t ownerEntityId, int32_t statistic) const;

    // The local player's own statistics, apart from any entity's.
    float AddToLocalPlayerStatistic(int32_t statistic, float delta);
    float GetLocalPlayerStatistic(int32_t statistic) const;

    // Resource levels: ascending thresholds of resource points; a level past the table's end
    // has the threshold 0.
    void SetResourceLevelThresholds(const std::vector<float>& thresholds, int32_t levelCount);
    int32_t GetResourceLevelCount() const { return m_levelCount; }
    float GetResourceLevelThreshold(int32_t level) const;
    // The number of leading levels whose thresholds the points reach (at most the level count).
    int32_t CountResourceLevels(float points) const;

private:
    std::map<std::pair<int32_t, int32_t>, float> m_values;
    std::vector<float> m_thresholds;
    int32_t m_levelCount = 0;
};
