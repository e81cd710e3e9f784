#pragma once
// The reward manager, as far as the statistics report to it: the hooks gameplay calls at fixed
// points do nothing on this platform; the manager only counts the calls it was given (a
// developer read-out and what tests check). Null until something makes it; every caller tests.

#include <cstdint>
#include <string>

#include "Utility/CR_Singleton.h"

struct meStatisticsRecord;

class meRewardManager : public crSingleton<meRewardManager>
{
public:
    // A statistic of the local player changed.
    void OnStatisticChanged(int32_t statistic);
    // An enemy kill: the killer's record, the killer and the victim.
    void OnKill(const meStatisticsRecord* killerRecord, int32_t killer, int32_t victim);

    // The profile recorded a completed mission whose rewards are to be granted.
    void OnMissionCompleted(const char* mission, int32_t difficulty);
    uint32_t GetMissionCompletionCount() const { return m_missionCompletions; }
    const std::string& GetLastCompletedMission() const { return m_lastMission; }
    int32_t GetLastCompletedDifficulty() const { return m_lastMissionDifficulty; }
    uint32_t GetStatisticChangeCount() const { return m_statisticChanges; }
    int32_t GetLastChangedStatistic() const { return m_lastStatistic; }
    uint32_t GetKillCount() const { return m_kills; }
    int32_t GetLastKiller() const { return m_lastKiller; }
    int32_t GetLastVictim() const { return m_lastVictim; }
    // Rewards held back (an unlock cheat sets it) until the profile's next load clears it.
    void SetBlocked(bool blocked) { m_blocked = blocked; }
    bool IsBlocked() const { return m_blocked; }

private:
    bool m_blocked = false;
    uint32_t m_missionCompletions = 0;
    std::string m_lastMission;
    int32_t m_lastMissionDifficulty = -1;
    uint32_t m_statisticChanges = 0;
    int32_t m_lastStatistic = -1;
    uint32_t m_kills = 0;
    int32_t m_lastKiller = -1;
    int32_t m_lastVictim = -1;
};
