#pragma once
// The single-player checkpoint manager: it owns the checkpoint image (ME_Checkpoint.h) and moves
// a checkpoint through its states. A checkpoint is requested (2, or 1 while the ace-kill mode is
// busy; the update moves 1 to 2 once it is idle), the scripts save their state as Lua text (3)
// and say when they are done (4); the next update saves the image. A restart from the checkpoint
// (5) is done by the next update too.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Metagame/Simulation/ME_Checkpoint.h"
#include "Utility/CR_Singleton.h"

constexpr int32_t meCheckpointState_Idle = 0;
// Requested while the ace-kill mode is not idle.
constexpr int32_t meCheckpointState_RequestedAceKill = 1;
// Requested and waiting for the scripts to come to rest.
constexpr int32_t meCheckpointState_Requested = 2;
constexpr int32_t meCheckpointState_ScriptsSaving = 3;
constexpr int32_t meCheckpointState_ScriptsFinished = 4;
constexpr int32_t meCheckpointState_Restoring = 5;

class meCheckpointManager : public crSingleton<meCheckpointManager>
{
public:
    // The file "checkpoint.bcpdata" beside the profile: written after each save when file output
    // is on, and read by a restart from file.
    static constexpr const char* kFileName = "checkpoint.bcpdata";

    // Called when the mission scripts start: the file output flag; state 2 when the ace-kill
    // mode is idle, else 1.
    void Init(bool fileOutput);
    // The save itself is requested (the scripts have stored their text): state 4.
    void RequestSave() { m_state = meCheckpointState_ScriptsFinished; }
    // With a checkpoint: restored by the next update (from the file when asked). Without one:
    // the mission restarts (restart request 2).
    void RestartFromCheckpoint(bool fromFile);
    // Once per simulation frame.
    void Update();
    // State 1 becomes 2 once the ace-kill mode is idle.
    void ArmOnceAceKillIdle();
    bool HasCheckpoint() const { return m_hasCheckpoint; }
    // A mission restart forgets the stored checkpoint: the image is emptied and none is available.
    void ForgetCheckpoint()
    {
        m_checkpoint.Reset();
        m_hasCheckpoint = false;
    }
    bool GetFileOutput() const { return m_fileOutput; }
    void SetFileOutput(bool on) { m_fileOutput = on; }
    meCheckpoint& GetCheckpoint() { return m_checkpoint; }
    const meCheckpoint& GetCheckpoint() const { return m_checkpoint; }

    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    bool IsRestoring() const { return m_state == meCheckpointState_Restoring; }
    // A save or a restore under way.
    bool IsBusy() const { return m_state != meCheckpointState_Idle; }
    // Request 0 is the scripts' own; the state becomes 2, or 1 while the ace-kill mode is not
    // idle.
    void RequestCheckpoint(int32_t kind);
    int32_t GetLastRequestKind() const { return m_lastRequestKind; }

    // The image's Lua text: its reserved size (counted by the scripts' first pass) and the
    // text written so far.
    uint32_t GetLuaReservedSize() const { return m_luaReservedSize; }
    void SetLuaReservedSize(uint32_t size) { m_luaReservedSize = size; }
    const std::string& GetLuaText() const { return m_luaText; }
    // Appends the whole text, or nothing (false) when it would pass the reserved size: a cut
    // Lua text would not restore. Once a piece is refused the text stays incomplete and every
    // later piece is refused too, so no text with a hole in it is ever kept.
    bool AppendLuaText(const char* text, size_t length)
    {
        if (!m_luaTextComplete || m_luaText.size() > m_luaReservedSize ||
            length > m_luaReservedSize - m_luaText.size())
        {
            m_luaTextComplete = false;
            return false;
        }
        m_luaText.append(text, length);
        return true;
    }
    // False once a piece was refused since the last reset: the image must not be kept.
    bool IsLuaTextComplete() const { return m_luaTextComplete; }
    // Sizes to 0, text cleared; the scripts start a save, so there is no checkpoint until it is
    // taken.
    void ResetImage()
    {
        m_luaReservedSize = 0;
        m_luaText.clear();
        m_luaTextComplete = true;
        m_hasCheckpoint = false;
    }

private:
    // The restart when no checkpoint can be restored: the whole mission from its start.
    void RestartMissionInstead();

    int32_t m_state = 0;
    int32_t m_lastRequestKind = -1;
    uint32_t m_luaReservedSize = 0;
    std::string m_luaText;
    bool m_luaTextComplete = true;
    meCheckpoint m_checkpoint;
    bool m_fileOutput = false;
    bool m_restoreFromFile = false;
    bool m_hasCheckpoint = false;
};
