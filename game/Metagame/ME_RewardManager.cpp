/*
 * Keeps a running count and the latest arguments for each kind of event.
 */
#include "Metagame/ME_RewardManager.h"

#include "Memory/MEM_PoolTable.h"

void meRewardManager::OnStatisticChanged(int32_t statistic)
{
    ++m_statisticChanges;
    m_lastStatistic = statistic;
}

void meRewardManager::OnKill(const meStatisticsRecord*, int32_t killer, int32_t victim)
{
    ++m_kills;
    m_lastKiller = killer;
    m_lastVictim = victim;
}

void meRewardManager::OnMissionCompleted(const char* mission, int32_t difficulty)
{
    ++m_missionCompletions;
    // Must be in scope before the assignment, because the string may allocate and has to outlive
    // the caller's pool.
    const memRootPoolScope root;
    m_lastMission = mission != nullptr ? mission : "";
    m_lastMissionDifficulty = difficulty;
}
