/*
 * Records the request's kind and picks the requested state; no ace-kill manager counts as an idle
 * one.
 */
#include "Metagame/ME_CheckpointManager.h"

#include "AI/Sequences/AI_AceKillZoneManager.h"

void meCheckpointManager::RequestCheckpoint(int32_t kind)
{
    m_lastRequestKind = kind;
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    m_state = aceKill == nullptr || aceKill->IsIdle() ? meCheckpointState_Requested : meCheckpointState_RequestedAceKill;
}
