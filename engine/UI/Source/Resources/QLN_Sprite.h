#pragma once
// The interactive and scripted parts of a movie: sprites (a character with a timeline of its own),
// buttons, the clip actions that bind events to commands, and the script command that runs byte
// code through the executor.

#include "QLN_FrameCommands.h"
#include "QLN_Shape.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class pdrProgram;
class sfStream;

// The event of a clip-action condition.
enum qlnClipEvent : uint32_t
{
    qlnClipEvent_KeyUp = 0,
    qlnClipEvent_KeyDown = 1,
    qlnClipEvent_MouseUp = 2,
    qlnClipEvent_MouseDown = 3,
    qlnClipEvent_MouseMove = 4,
    qlnClipEvent_Unload = 5,
    qlnClipEvent_EnterFrame = 6,
    qlnClipEvent_Load = 7,
    qlnClipEvent_DragOver = 8,
    qlnClipEvent_RollOut = 9,
    qlnClipEvent_RollOver = 10,
    qlnClipEvent_ReleaseOutside = 11,
    qlnClipEvent_Release = 12,
    qlnClipEvent_Press = 13,
    qlnClipEvent_Initialize = 14,
    qlnClipEvent_Data = 15,
    qlnClipEvent_Construct = 16,
    qlnClipEvent_KeyPress = 17,
    qlnClipEvent_DragOut = 18,
    qlnClipEvent_Count = 19
};

// The key of a KeyPress condition; events without a key carry qlnKeyCode_None.
enum qlnKeyCode : uint32_t
{
    qlnKeyCode_Left = 0,
    qlnKeyCode_Right = 1,
    qlnKeyCode_Home = 2,
    qlnKeyCode_End = 3,
    qlnKeyCode_Insert = 4,
    qlnKeyCode_Delete = 5,
    qlnKeyCode_Backspace = 6,
    qlnKeyCode_Enter = 7,
    qlnKeyCode_Up = 8,
    qlnKeyCode_Down = 9,
    qlnKeyCode_PageUp = 10,
    qlnKeyCode_PageDown = 11,
    qlnKeyCode_Tab = 12,
    qlnKeyCode_Escape = 13,
    qlnKeyCode_None = 14,
    qlnKeyCode_Count = 15
};

// Names of events and keys ("KeyUp", "Escape", "None"); null outside the tables.
const char* qlnClipEventName(uint32_t event);
const char* qlnKeyCodeName(uint32_t key);
// The number of a name; false when it is none of the table's.
bool qlnFindClipEvent(const char* name, uint32_t& event);
bool qlnFindKeyCode(const char* name, uint32_t& key);

struct qlnClipCondition
{
    uint32_t m_event = 0;
    uint32_t m_key = 0;
};

// Conditions and the command they run (owned; null when its record did not load).
class qlnClipAction
{
public:
    qlnClipAction() = default;
    ~qlnClipAction() { delete m_command; }
    qlnClipAction(const qlnClipAction&) = delete;
    qlnClipAction& operator=(const qlnClipAction&) = delete;

    std::vector<qlnClipCondition> m_conditions;
    qlnCommand* m_command = nullptr;
};

class qlnClipActionList
{
public:
    qlnClipActionList() = default;
    ~qlnClipActionList() { Clear(); }
    qlnClipActionList(const qlnClipActionList&) = delete;
    qlnClipActionList& operator=(const qlnClipActionList&) = delete;

    // Hands the command of every action with a condition on this event and key to the context,
    // in list order (a script command queues its run); true when any action matched.
    bool CheckEvent(qlnOperand& context, uint32_t event, uint32_t key) const;
    void Clear();

    std::vector<qlnClipAction*> m_actions;
};

// A u32 count, then the actions (u32 condition count, {u32 event, u32 key} pairs, one command
// record). The list is emptied first.
void qlnReadClipActionList(sfStream& reader, qlnClipActionList& list);

class qlnSprite : public qlnShape
{
public:
    static constexpr uint32_t UnknownFrameCount = 0xFFFFFFFFu;

    qlnSprite() = default;
    ~qlnSprite() override;
    qlnSprite(const qlnSprite&) = delete;
    qlnSprite& operator=(const qlnSprite&) = delete;
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::Sprite; }
    qlnSprite* AsSprite() override { return this; }

    uint32_t GetCommandCount() const { return uint32_t(m_commands.size()); }
    // Null outside the list.
    const qlnCommand* GetCommand(uint32_t index) const { return index < m_commands.size() ? m_commands[index] : nullptr; }
    // The stored count; an unknown one is counted (show-frame commands) once and kept.
    uint32_t GetFrameCount();

    uint32_t m_frameCount = UnknownFrameCount;
    std::vector<qlnCommand*> m_commands;
};

// One entry of a button state list (filled by movie converters only).
struct qlnButtonRecord
{
    uint32_t m_characterId = 0;
    uint32_t m_depth = 0;
    qlnRenderParameters m_placement;
};

class qlnButton : public qlnSprite
{
public:
    static constexpr uint32_t StateCount = 4;
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::Button; }

    std::vector<qlnButtonRecord> m_states[StateCount];
    qlnClipActionList m_actions;
};

// The frame command that runs a program of byte code through the executor.
class qlnPindrelCommand : public qlnCommand
{
public:
    // An empty program whose constant table holds 64 empty entries.
    qlnPindrelCommand();
    ~qlnPindrelCommand() override;
    qlnPindrelCommand(const qlnPindrelCommand&) = delete;
    qlnPindrelCommand& operator=(const qlnPindrelCommand&) = delete;
    const utlRTTI* GetType() const override { return &qlnTypeIdentity::PindrelCommand; }

    // Queues the run of the program on the context (run with the context's "this").
    void Accept(qlnOperand& executor) const override;

    // Takes the code as the program's (a new program: breakpoints and constants start again).
    void SetCode(std::vector<uint8_t> code);
    const std::vector<uint8_t>& GetCode() const { return m_code; }
    pdrProgram& GetProgram() const { return *m_program; }

    // Set while a run waits at a break; a debugging tool clears it.
    mutable std::atomic<uint32_t> m_paused{0};

private:
    std::vector<uint8_t> m_code;
    std::unique_ptr<pdrProgram> m_program;
};

// The function a script command queues: runs the command (data) with the context's "this"
// through the executor.
void qlnRunScriptCommand(qlnOperand& context, void* command);

// Registers qlnSprite, qlnButton and qlnPindrelCommand with the record reader.
void qlnRegisterSpriteTypes();
