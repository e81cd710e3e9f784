#pragma once
// The reward manager: the hooks gameplay calls at fixed points do nothing on this platform; the
// manager counts the calls it was given (a developer read-out and what tests check) and keeps the
// run-time flags: rewards blocked after a progress cheat, acknowledged by the autosave message,
// the earned flags, and the planes flown in the current network game. Its worker thread
// "RewardManagerUnlockerThread" only waits on its queue for the stop event the destructor sends.
// The database makes it from the reward record (its criteria); null until then, and every caller
// tests.

#include <cstdint>
#include <string>
#include <vector>

#include "Metagame/State/ME_RewardRecord.h"
#include "Utility/CR_Singleton.h"

struct meStatisticsRecord;
struct syEventQueue;
struct syThread;

class meRewardManager : public meRewardRecord, public crSingleton<meRewardManager>
{
public:
    // Has the database make the manager from the reward record (done once the game is linked).
    static void InstallDatabaseFactory();

    static constexpr int32_t kEarnedCount = 43;
    static constexpr int32_t kQueueEvents = 64;

    // Rewards blocked, flags clear; the queue "RewardsToUnlockQueue" made and the thread started.
    // A second manager is a fatal error.
    meRewardManager();
    // Sends the stop event (third word 1) and waits for the thread, then frees the queue.
    ~meRewardManager() override;
    meRewardManager(const meRewardManager&) = delete;
    meRewardManager& operator=(const meRewardManager&) = delete;

    // The autosave message closed: acknowledged, not blocked, earned flags clear.
    void Acknowledge();
    void ClearAcknowledged() { m_acknowledged = false; }
    bool IsAcknowledged() const { return m_acknowledged; }
    // A network game starts: both network flags set, no plane flown yet.
    void BeginNetworkGame();
    bool IsNetworkGameStarted() const { return m_networkGameStarted; }
    // The player spawned in the plane: recorded once per network game.
    void AddFlownPlane(const char* plane);
    const std::vector<std::string>& GetFlownPlanes() const { return m_flownPlanes; }
    // Every mission of the list completed at the difficulty or above in the current profile
    // (false without a profile manager).
    bool AreMissionsCompleted(const std::vector<std::string>& missions, int32_t difficulty) const;
    bool IsEarned(int32_t reward) const { return reward >= 0 && reward < kEarnedCount && m_earned[reward] != 0; }
    void SetEarned(int32_t reward) { if (reward >= 0 && reward < kEarnedCount) m_earned[reward] = 1; }
    // The network game's start test: never on this platform.
    bool IsNetworkGameStartPending() const { return false; }
    // The per-frame update, the in-game frame, plane unlocks, ace-kill events and the script
    // hook: nothing on this platform.
    void Update() {}
    void OnInGameFrame() {}
    void OnPlaneUnlocked(const char*) {}
    void OnAceKillEvent(int32_t) {}
    void OnScriptEvent(const char*) {}
    // The worker thread while it runs (tests wait on it).
    bool IsThreadRunning() const;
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
    // Rewards held back (an unlock cheat sets it) until the profile's next load clears it; the
    // earned flags clear either way.
    void SetBlocked(bool blocked);
    bool IsBlocked() const { return m_blocked; }

private:
    static uint64_t ThreadBody(uint64_t user);

    std::vector<std::string> m_flownPlanes;
    bool m_acknowledged = false;
    bool m_blocked = true;
    bool m_networkGameStarted = false;
    bool m_networkGameSecond = false;
    syThread* m_thread = nullptr;
    syEventQueue* m_queue = nullptr;
    uint8_t m_earned[kEarnedCount] = {};
    uint32_t m_missionCompletions = 0;
    std::string m_lastMission;
    int32_t m_lastMissionDifficulty = -1;
    uint32_t m_statisticChanges = 0;
    int32_t m_lastStatistic = -1;
    uint32_t m_kills = 0;
    int32_t m_lastKiller = -1;
    int32_t m_lastVictim = -1;
};
