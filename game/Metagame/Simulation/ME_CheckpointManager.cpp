#include "Metagame/Simulation/ME_CheckpointManager.h"

#include "AI/Sequences/AI_AceKillZoneManager.h"

// The requests, on the simulation's floor (the scripts make them); the update that saves and
// restores is the metagame's (ME_CheckpointUpdate.cpp).

namespace
{
bool AceKillIdle()
{
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    return aceKill == nullptr || aceKill->IsIdle();
}
} // namespace

void meCheckpointManager::RequestCheckpoint(int32_t kind)
{
    m_lastRequestKind = kind;
    m_state = AceKillIdle() ? meCheckpointState_Requested : meCheckpointState_RequestedAceKill;
}

void meCheckpointManager::Init(bool fileOutput)
{
    m_fileOutput = fileOutput;
    m_state = AceKillIdle() ? meCheckpointState_Requested : meCheckpointState_RequestedAceKill;
}

void meCheckpointManager::ArmOnceAceKillIdle()
{
    if (m_state == meCheckpointState_RequestedAceKill && AceKillIdle())
        m_state = meCheckpointState_Requested;
}
