#pragma once
// The statistics of entities and of the local player, by statistic id. Least form: a table of
// values that the game adds to and reads; persistence and the resource thresholds come later.

#include <cstdint>
#include <map>
#include <utility>

#include "Utility/CR_Singleton.h"

enum meStatistic : int32_t
{
    meStatistic_BombersRammedKills = 51,
    meStatistic_FlightTime = 52,
    meStatistic_WarSpeedTime = 53,
    meStatistic_Count = 71,
};

class meStatisticsDatabase : public crSingleton<meStatisticsDatabase>
{
public:
    meStatisticsDatabase() = default;

    // Adds delta to the owner's statistic; an id outside the table is refused with a warning.
    void AddToStatistic(int32_t ownerEntityId, int32_t statistic, float delta);
    // 0 for a statistic never added to.
    float GetStatistic(int32_t ownerEntityId, int32_t statistic) const;

private:
    std::map<std::pair<int32_t, int32_t>, float> m_values;
};
