/*
 * Keeps float totals in one map keyed by owner and statistic id, with the local player under a
 * reserved owner key in the same map. Every add goes through IncrementStatistic, which checks the
 * id, while reads never create an entry. The resource-level thresholds are separate data, compared
 * with points the caller passes in.
 */
#include "Metagame/ME_StatisticsDatabase.h"

#include "Tracing/CR_Log.h"

namespace
{
// The owner key of the local player's statistics; entity ids are never negative.
constexpr int32_t kLocalPlayerOwner = -2;
} // namespace

void meStatisticsDatabase::AddToStatistic(int32_t ownerEntityId, int32_t statistic, float delta)
{
    IncrementStatistic(ownerEntityId, statistic, delta);
}

float meStatisticsDatabase::IncrementStatistic(int32_t ownerEntityId, int32_t statistic, float delta)
{
    if (statistic < 0 || statistic >= meStatistic_Count)
    {
        crLog_Warning("meStatisticsDatabase::AddToStatistic(%d, %d) - no such statistic\n", ownerEntityId, statistic);
        return 0.0f;
    }
    // A missing entry starts at 0, so the first add returns delta itself.
    return m_values[{ownerEntityId, statistic}] += delta;
}

float meStatisticsDatabase::GetStatistic(int32_t ownerEntityId, int32_t statistic) const
{
    const auto found = m_values.find({ownerEntityId, statistic});
    return found != m_values.end() ? found->second : 0.0f;
}

float meStatisticsDatabase::AddToLocalPlayerStatistic(int32_t statistic, float delta)
{
    return IncrementStatistic(kLocalPlayerOwner, statistic, delta);
}

float meStatisticsDatabase::GetLocalPlayerStatistic(int32_t statistic) const
{
    return GetStatistic(kLocalPlayerOwner, statistic);
}

void meStatisticsDatabase::SetResourceLevelThresholds(const std::vector<float>& thresholds, int32_t levelCount)
{
    m_thresholds = thresholds;
    // A negative count becomes 0, and then no level is ever reached.
    m_levelCount = levelCount > 0 ? levelCount : 0;
}

float meStatisticsDatabase::GetResourceLevelThreshold(int32_t level) const
{
    return level >= 0 && size_t(level) < m_thresholds.size() ? m_thresholds[size_t(level)] : 0.0f;
}

int32_t meStatisticsDatabase::CountResourceLevels(float points) const
{
    int32_t level = 0;
    // Stops at the first threshold not reached: with 100, 300 and 600 and a count of 3, 300 points
    // give 2.
    while (level < m_levelCount && points >= GetResourceLevelThreshold(level))
        ++level;
    return level;
}
