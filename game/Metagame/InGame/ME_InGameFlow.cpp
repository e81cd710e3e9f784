/*
 * Turns mission-end signals and the end of a network game into calls on the current mission;
 * without a mission neither function has any effect.
 */
#include "Metagame/InGame/ME_InGameFlow.h"

#include <cstring>

#include "AI/Mission/AI_Mission.h"
#include "Metagame/State/ME_GameState.h"

void meInGameFlow_OnMissionEndSignal(const char* signal)
{
    if (signal == nullptr || (std::strcmp(signal, "failed") != 0 && std::strcmp(signal, "death") != 0))
        return;
    if (aiMission* mission = aiMission::GetInstance())
        mission->BeginFail();
}

bool meInGameFlow_UpdateNetworkEnd(double secondsSinceEnd, bool statisticsSynchronised)
{
    const meGameState* state = meGameState::GetInstance();
    aiMission* mission = aiMission::GetInstance();
    if (state == nullptr || mission == nullptr || state->GetMissionEndState() != aiMissionEndState_NetworkEnded)
        return false;
    // At 5 seconds, synchronised statistics are past their wait while unsynchronised ones still
    // return false.
    if (secondsSinceEnd < (statisticsSynchronised ? 2.0 : 10.0))
        return false;
    // Asked before completing, since Complete would count a failed match as finished.
    if (mission->HasNetworkMatchFailed())
        mission->FinishFailedNetworkMatch();
    else
        mission->Complete(0);
    return true;
}
