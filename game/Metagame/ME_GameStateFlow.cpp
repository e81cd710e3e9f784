// The game state's members that read the mission specification, the network game, the player
// profiles and the in-game flow: they sit on the metagame floor above the simulation, which
// reads the rest of the game state (ME_GameState.cpp) from below.
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsDatabase.h"
#include "Metagame/Simulation/ME_StatisticsEventListener.h"

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "Core/CO_GameMemoryPools.h"
#include "Metagame/InGame/ME_InGameFlowNode.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Tracing/CR_Log.h"
#include "Debugging/CR_Debug.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include <string>
#include "Utility/CR_CStr.h"

int32_t meGameState::SelectDifficulty()
{
    // Starts at index 1, "Intermediate", which stands when there is no profile manager or no
    // profile.
    int32_t index = 1;
    if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
        if (const mePlayerProfile* profile = profiles->GetProfile())
            index = profile->GetDifficulty();
    // Checked after the profile, so a network game overrides the player's own choice.
    if (aiNetwork_IsNetworkGame())
        index = aiMissionDifficulty_Multiplayer;
    // Catches an index outside the name table, such as 7 from a profile, before the name is used
    // for the record lookup and the path below.
    if (GetDifficultyName(index) == nullptr)
    {
        crLog_Warning("meGameState::SelectDifficulty - no difficulty %d, using %s\n", index, GetDifficultyName(1));
        index = aiMissionDifficulty_Intermediate;
    }
    m_difficultyIndex = index;
    m_difficultyRecord = meDifficulty_Find(GetDifficultyName(index));
    if (m_difficultyRecord == nullptr)
    {
        const std::string path = std::string("global/difficulty/") + GetDifficultyName(index);
        crDebug_FatalError("DB object '%s' (type 'meDifficulty') not found", path.c_str());
    }
    return index;
}

bool meGameState::LoadMissionSpec(const char* missionName, uint32_t flags)
{
    // Runs before the load, so the difficulty index and record are updated even when the
    // specification then fails to load.
    SelectDifficulty();
    const char* name = missionName != nullptr ? missionName : "";
    char path[256];
    crCStr_Format(path, sizeof(path), "%s.xml", name);
    // The old specification goes first: a failed load leaves none behind, and pointers to the old
    // one are invalid from here on.
    ReleaseMissionSpec();
    coMemoryPools::PushPool(coMemoryPoolType_MissionPersistent);
    // Only bit 0 of flags counts: 1 and 3 pass true, 2 passes false. The load sits between push
    // and pop of the same pool, so an early return added here would have to pop too.
    m_missionSpec = aiMissionSpec::Load(path, name, (flags & 1u) != 0);
    coMemoryPools::PopPool(coMemoryPoolType_MissionPersistent);
    return m_missionSpec != nullptr;
}

void meGameState::ReleaseMissionSpec()
{
    delete m_missionSpec;
    // Cleared so that a second release deletes null, which does nothing.
    m_missionSpec = nullptr;
}

void meGameState::RestartMission(int32_t kind)
{
    m_missionOutcome = 0;
    // Leaves before the pool is pushed, which keeps push and pop paired.
    if (m_inGameFocusObject == nullptr)
        return;
    coMemoryPools::PushPool(coMemoryPoolType_GeneralGame);
    // The flow node is optional here and is reset before the focus object restarts the mission.
    if (m_inGameFlowNode != nullptr)
        m_inGameFlowNode->ResetForRestart();
    m_inGameFocusObject->RestartMission(kind);
    m_missionEndState = 0;
    coMemoryPools::PopPool(coMemoryPoolType_GeneralGame);
}

void meGameState::SendInGameSignal(const char* signal)
{
    // Without both a focus object and a flow node the signal is dropped, not queued.
    if (m_inGameFocusObject != nullptr && m_inGameFlowNode != nullptr)
        m_inGameFlowNode->SendToFocusObject(signal);
}

void meGameState::BeginMissionStatistics()
{
    if (m_statistics != nullptr)
        meStatistics_BeginMission(*m_statistics, meStatisticsDatabase::GetInstance());
}

void meGameState::EndMissionStatistics()
{
    if (m_statistics != nullptr)
        meStatistics_EndMission(*m_statistics);
}
