#include "AI/Network/AI_NetworkMatch.h"

#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "Metagame/ME_StatisticsCollector.h"
#include "Network/NG_PeerList.h"

namespace
{
struct RoundState
{
    bool respawnRequested = false;
    bool roundOver = false;
};

RoundState& Round()
{
    static RoundState state;
    return state;
}
} // namespace

void aiNetwork_RequestRespawn() { Round().respawnRequested = true; }
bool aiNetwork_IsRespawnRequested() { return Round().respawnRequested; }
void aiNetwork_ClearRespawnRequest() { Round().respawnRequested = false; }
bool aiNetwork_IsRoundOver() { return Round().roundOver; }
void aiNetwork_SetRoundOver(bool over) { Round().roundOver = over; }
void aiNetwork_ResetRoundState() { Round() = RoundState(); }

int32_t aiNetwork_FindLeader(uint8_t* leader, float* score, bool countSuicides, uint32_t excluded)
{
    uint8_t best = aiNetwork_NoSlot;
    float bestScore = -1000.0f;
    int32_t sharing = 0;
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    for (uint32_t slot = 0; controller != nullptr && slot < uint32_t(aiNetwork_SlotCount); ++slot)
    {
        if (!controller->IsSlotActive(slot) || slot == excluded)
            continue;
        float s = aiNetwork_GetSlotStatistic(int32_t(slot), meStatistic_Kills);
        if (countSuicides)
            s -= aiNetwork_GetSlotStatistic(int32_t(slot), meStatistic_Suicides);
        if (s > bestScore)
        {
            bestScore = s;
            best = uint8_t(slot);
            sharing = 1;
        }
        else if (s == bestScore)
            ++sharing;
    }
    if (leader != nullptr)
        *leader = best;
    if (score != nullptr)
        *score = bestScore;
    return sharing;
}

bool aiNetwork_CheckRoundOver() { return false; }
bool aiNetwork_CanPlayAnotherRound() { return true; }

void aiNetwork_BeginNextRound()
{
    ++aiNetwork_GetSettings().roundNumber;
    aiNetwork_ResetRoundState();
    aiNetwork_PostInGameSignal("networkstart");
}

bool aiNetwork_HasGameEnded() { return aiNetwork_GetSettings().gameHasEnded; }

void aiNetwork_SendGameOver()
{
    if (ngPeerList* peers = ngPeerList::GetInstance())
    {
        NV_NetworkGameOver message;
        message.m_time = 0;
        peers->SendToAll(message);
    }
}

void aiNetwork_InvalidateGameVariables() {}
void aiNetwork_UpdatePushToTalk() {}
