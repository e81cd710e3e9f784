#include "Metagame/ME_StatisticsDatabase.h"

#include "Tracing/CR_Log.h"

void meStatisticsDatabase::AddToStatistic(int32_t ownerEntityId, int32_t statistic, float delta)
{
    if (statistic < 0 || statistic >= meStatistic_Count)
    {
        crLog_Warning("meStatisticsDatabase::AddToStatistic(%d, %d) - no such statistic\n", ownerEntityId, statistic);
        return;
    }
    m_values[{ownerEntityId, statistic}] += delta;
}

float meStatisticsDatabase::GetStatistic(int32_t ownerEntityId, int32_t statistic) const
{
    const auto found = m_values.find({ownerEntityId, statistic});
    return found != m_values.end() ? found->second : 0.0f;
}
