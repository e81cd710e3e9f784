#pragma once
// Least form of the checkpoint manager: its state and the checkpoint image's script text.
// A checkpoint is requested (2, or 1 while the ace-kill mode is busy), the scripts save their
// state as Lua text (3) and say when they are done (4); 5 while a checkpoint is being restored.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Utility/CR_Singleton.h"

constexpr int32_t meCheckpointState_Idle = 0;
constexpr int32_t meCheckpointState_RequestedAceKill = 1;
constexpr int32_t meCheckpointState_Requested = 2;
constexpr int32_t meCheckpointState_ScriptsSaving = 3;
constexpr int32_t meCheckpointState_ScriptsFinished = 4;
constexpr int32_t meCheckpointState_Restoring = 5;

// The script text of a checkpoint image: a sizing pass reserves the bytes, a writing pass
// fills them. A piece that would not fit is refused whole, and the text is marked broken: a
// cut text would restore a different state.
class meCheckpointLuaText
{
public:
    void Reserve(size_t bytes) { m_reserved += bytes; }
    // False (nothing appended, the text marked broken) when the piece would pass the reserve.
    bool Append(const char* text, size_t length);
    // Sizes to 0, buffer emptied, not broken.
    void Reset();

    size_t GetReservedSize() const { return m_reserved; }
    size_t GetSize() const { return m_text.size(); }
    const std::string& GetText() const { return m_text; }
    bool IsBroken() const { return m_broken; }

private:
    std::string m_text;
    size_t m_reserved = 0;
    bool m_broken = false;
};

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

    meCheckpointLuaText& GetLuaText() { return m_luaText; }
    // Clears the image's script text for a new save.
    void ResetImage() { m_luaText.Reset(); }

private:
    int32_t m_state = meCheckpointState_Idle;
    int32_t m_lastRequestKind = -1;
    meCheckpointLuaText m_luaText;
};
