#pragma once
// Least form of the checkpoint manager: its state (5 while a checkpoint is being restored) and
// the Lua text of the checkpoint image, which the scripts' save writes. A checkpoint is
// requested (2, or 1 while the ace-kill mode is busy), the scripts save their state as Lua
// text (3) and say when they are done (4).

#include <cstddef>
#include <cstdint>
#include <string>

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
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    bool IsRestoring() const { return m_state == meCheckpointState_Restoring; }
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
    // Sizes to 0, text cleared.
    void ResetImage()
    {
        m_luaReservedSize = 0;
        m_luaText.clear();
        m_luaTextComplete = true;
    }

private:
    int32_t m_state = 0;
    int32_t m_lastRequestKind = -1;
    uint32_t m_luaReservedSize = 0;
    std::string m_luaText;
    bool m_luaTextComplete = true;
};
