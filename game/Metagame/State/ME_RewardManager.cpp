/*
 * Runs the manager's worker thread from construction to destruction, and stores what gameplay
 * reports as counters plus the last values seen. The constructor registers the singleton, makes
 * the queue and then the thread that reads it; the destructor stops and joins the thread before it
 * destroys the queue. The database reaches the constructor through a factory pointer that is set
 * during static initialisation.
 */
#include "Metagame/State/ME_RewardManager.h"

#include <algorithm>
#include <cstring>

#include "Debugging/CR_Debug.h"
#include "Memory/MEM_PoolTable.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "SY_EventQueue.h"
#include "SY_Thread.h"

namespace
{
meRewardRecord* meRewardManager_CreateForDatabase()
{
    return new meRewardManager();
}

// The database makes the manager from the stored record as soon as the game is linked.
const bool s_meRewardManagerFactoryInstalled = (meRewardManager::InstallDatabaseFactory(), true);
} // namespace

void meRewardManager::InstallDatabaseFactory()
{
    (void)s_meRewardManagerFactoryInstalled;
    meRewardRecord::s_factory = &meRewardManager_CreateForDatabase;
}

meRewardManager::meRewardManager()
{
    if (GetInstance() != nullptr)
        crDebug_FatalError("meRewardManager created more than once");
    SetInstance(this);
    const memRootPoolScope root;
    m_queue = syEventQueue_Create("RewardsToUnlockQueue", kQueueEvents);
    // The thread takes its argument as two 32-bit halves, low half first. ThreadBody receives them
    // as one 64-bit value and turns it back into the queue pointer, so the queue has to exist
    // before the thread.
    const uint64_t user = reinterpret_cast<uintptr_t>(m_queue);
    m_thread = syThread_New(&meRewardManager::ThreadBody, uint32_t(user), uint32_t(user >> 32), -1,
                            syThread_MinStackSize, "RewardManagerUnlockerThread");
}

meRewardManager::~meRewardManager()
{
    syQueueEvent stop;
    std::memset(static_cast<void*>(&stop), 0, sizeof(stop));
    // ThreadBody tests this word for 1; the memset leaves the others at zero.
    stop.SetWord(2, 1);
    syEventQueue_PushBack(m_queue, &stop);
    // Join first, since the thread may still be waiting inside a receive on the queue.
    syThread_Join(m_thread);
    syThread_Destroy(m_thread);
    syEventQueue_Destroy(m_queue);
    if (GetInstance() == this)
        SetInstance(nullptr);
}

uint64_t meRewardManager::ThreadBody(uint64_t user)
{
    syEventQueue* queue = reinterpret_cast<syEventQueue*>(uintptr_t(user));
    syQueueEvent event;
    // An event with another third word is taken off the queue and dropped.
    for (;;)
        if (syEventQueue_Receive(queue, &event, 1) == 1 && event.GetWord(2) == 1)
            return 0;
}

bool meRewardManager::IsThreadRunning() const
{
    return m_thread != nullptr && m_thread->joined == 0;
}

void meRewardManager::SetBlocked(bool blocked)
{
    m_blocked = blocked;
    // Unblocking wipes the flags too, so Acknowledge also discards what SetEarned stored.
    std::fill(std::begin(m_earned), std::end(m_earned), uint8_t(0));
}

void meRewardManager::Acknowledge()
{
    m_acknowledged = true;
    SetBlocked(false);
}

void meRewardManager::BeginNetworkGame()
{
    m_networkGameStarted = true;
    m_networkGameSecond = true;
    m_flownPlanes.clear();
}

void meRewardManager::AddFlownPlane(const char* plane)
{
    const std::string name = plane != nullptr ? plane : "";
    if (std::find(m_flownPlanes.begin(), m_flownPlanes.end(), name) != m_flownPlanes.end())
        return;
    const memRootPoolScope root;
    m_flownPlanes.push_back(name);
}

bool meRewardManager::AreMissionsCompleted(const std::vector<std::string>& missions, int32_t difficulty) const
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    if (profiles == nullptr)
        return false;
    const mePlayerProfile* profile = profiles->GetProfile();
    // An empty list counts as completed once a profile manager exists.
    return std::all_of(missions.begin(), missions.end(), [profile, difficulty](const std::string& mission) {
        return profile->IsMissionCompletedAtOrAbove(mission.c_str(), difficulty);
    });
}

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
    const memRootPoolScope root;
    m_lastMission = mission != nullptr ? mission : "";
    m_lastMissionDifficulty = difficulty;
}
