// The checkpoint manager's update and restart: they save and restore the whole mission, so they
// sit on the metagame floor.
#include "Metagame/Simulation/ME_CheckpointManager.h"

#include <memory>

#include "Core/CO_TestFramework.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"

namespace
{
// An autotest script's request: a checkpoint taken as the mission scripts take one; the restarts
// asked of the game state as the pause menu's "restartCheckpoint" and "restartMission" ask
// (the in-game update acts on them). The checkpoint requests need the checkpoint manager.
void AnswerTestRequest(int32_t request)
{
    meGameState* state = meGameState::GetInstance();
    if (request == coTestCheckpointRequest_RestartMission)
    {
        if (state != nullptr)
            state->SetRestartRequest(2);
        return;
    }
    meCheckpointManager* checkpoints = meCheckpointManager::GetInstance();
    if (checkpoints == nullptr)
        return;
    if (request == coTestCheckpointRequest_Take)
        checkpoints->RequestCheckpoint(0);
    else if (request == coTestCheckpointRequest_Restart && state != nullptr)
        state->SetRestartRequest(1);
}

[[maybe_unused]] const bool s_testHookSet = (coTestFramework_SetCheckpointHook(&AnswerTestRequest), true);
} // namespace

void meCheckpointManager::RestartFromCheckpoint(bool fromFile)
{
    if (m_hasCheckpoint)
    {
        m_restoreFromFile = fromFile;
        m_state = meCheckpointState_Restoring;
        return;
    }
    RestartMissionInstead();
}

void meCheckpointManager::RestartMissionInstead()
{
    if (meGameState* state = meGameState::GetInstance())
    {
        state->SetRestartRequest(2);
        state->RestartMission(1);
    }
}

void meCheckpointManager::Update()
{
    switch (m_state)
    {
    case meCheckpointState_RequestedAceKill:
        ArmOnceAceKillIdle();
        break;
    case meCheckpointState_ScriptsFinished:
        // Only a complete text is kept: a save whose text was cut is no checkpoint.
        if (m_luaTextComplete && m_checkpoint.Save(m_luaText.data(), m_luaText.size()))
        {
            if (m_fileOutput)
                m_checkpoint.WriteToFile(kFileName);
            m_hasCheckpoint = true;
        }
        m_state = meCheckpointState_Idle;
        break;
    case meCheckpointState_Restoring:
    {
        bool restored = false;
        if (!m_restoreFromFile)
            restored = m_checkpoint.Restore();
        else
        {
            // A second image of its own, so the manager's checkpoint stays as it was.
            const std::unique_ptr<meCheckpoint> file = std::make_unique<meCheckpoint>();
            restored = file->ReadFromFile(kFileName) && file->Restore();
        }
        m_state = meCheckpointState_Idle;
        if (!restored)
        {
            // A refused image would be refused again on every frame the restart request stands:
            // it is dropped and the mission restarts from its start instead.
            crLog_Error("Checkpoint restore refused (%s): the mission restarts from its start\n",
                        m_restoreFromFile ? "file" : "memory");
            if (!m_restoreFromFile)
                ForgetCheckpoint();
            RestartMissionInstead();
        }
        break;
    }
    default:
        break;
    }
}
