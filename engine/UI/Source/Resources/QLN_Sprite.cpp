/*
 * Reads sprites, buttons and script commands, and leads their scripts to the executor. A sprite is
 * a frame count and a command list; a button stores a clip action list ahead of these. A clip
 * action links event and key pairs to a command, which CheckEvent hands to the context. A script
 * command that is accepted only queues itself, and its code runs when the context performs its
 * actions.
 */
#include "QLN_Sprite.h"

#include "QLN_ResourceKinds.h"
#include "SF_RecordReader.h"
#include "Scripting/PDR_Operand.h"
#include "Scripting/PDR_Program.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Core/QLN_Executor.h"

#include <cstring>
#include <utility>

namespace
{
// The position of a name is its event number, so the order must follow the clip event values. A
// gap at the end would be a null pointer, which FindName hands to strcmp.
const char* const k_eventNames[qlnClipEvent_Count] = {
    "KeyUp",   "KeyDown",        "MouseUp", "MouseDown", "MouseMove",  "Unload", "EnterFrame",
    "Load",    "DragOver",       "RollOut", "RollOver",  "ReleaseOutside", "Release", "Press",
    "Initialize", "Data",        "Construct", "KeyPress", "DragOut"};

// Indexed by key code under the same rule as the event names.
const char* const k_keyNames[qlnKeyCode_Count] = {"Left",   "Right", "Home",   "End",      "Insert",
                                                  "Delete", "Backspace", "Enter", "Up",   "Down",
                                                  "PageUp", "PageDown", "Tab",   "Escape", "None"};

// Compares whole names, case included. A null or unknown name gives false and leaves the value
// untouched.
template <size_t N>
bool FindName(const char* const (&names)[N], const char* name, uint32_t& value)
{
    for (size_t i = 0; i < N; ++i)
        if (name != nullptr && std::strcmp(names[i], name) == 0)
        {
            value = uint32_t(i);
            return true;
        }
    return false;
}

// The smallest clip action: its condition count and an empty command record.
constexpr uint32_t k_actionBytes = 4 + sfRecord_MinimumBytes;
// Two 32-bit words: the event and the key.
constexpr uint32_t k_conditionBytes = 8;

sfStream& SerialiseSprite(sfStream& reader, sfSerialisable* object)
{
    auto* sprite = static_cast<qlnSprite*>(object);
    sfRecord_ReadU32(reader, sprite->m_frameCount);
    qlnReadCommandList(reader, sprite->m_commands);
    return reader;
}

sfStream& SerialiseButton(sfStream& reader, sfSerialisable* object)
{
    auto* button = static_cast<qlnButton*>(object);
    qlnReadClipActionList(reader, button->m_actions);
    // The button's own list comes first in the record, then the sprite part. Reusing the sprite
    // reader works because a button is also a qlnSprite.
    return SerialiseSprite(reader, button);
}

sfStream& SerialisePindrelCommand(sfStream& reader, sfSerialisable* object)
{
    uint32_t size = 0;
    // If the size or the bytes cannot be read, SetCode is not reached and the command keeps the
    // empty program of its constructor.
    if (!sfRecord_ReadCount(reader, 1, size))
        return reader;
    std::vector<uint8_t> code(size);
    if (size > 0 && !sfRecord_ReadBytes(reader, code.data(), size))
        return reader;
    static_cast<qlnPindrelCommand*>(object)->SetCode(std::move(code));
    return reader;
}

}  // namespace

const char* qlnClipEventName(uint32_t event) { return event < qlnClipEvent_Count ? k_eventNames[event] : nullptr; }

const char* qlnKeyCodeName(uint32_t key) { return key < qlnKeyCode_Count ? k_keyNames[key] : nullptr; }

bool qlnFindClipEvent(const char* name, uint32_t& event) { return FindName(k_eventNames, name, event); }

bool qlnFindKeyCode(const char* name, uint32_t& key) { return FindName(k_keyNames, name, key); }

// Event and key must both be equal, so an event without a key matches only if the caller passes
// the same key value that the condition stores.
bool qlnClipActionList::CheckEvent(qlnOperand& context, uint32_t event, uint32_t key) const
{
    bool matched = false;
    for (const qlnClipAction* action : m_actions)
        for (const qlnClipCondition& condition : action->m_conditions)
            if (condition.m_event == event && condition.m_key == key)
            {
                // Set before the command is looked at, so an action without a command still counts
                // as a match.
                matched = true;
                if (action->m_command != nullptr)
                    action->m_command->Accept(context);
                // Leaves only the loop over conditions: an action fires once even if a condition
                // is repeated, and later actions are still checked.
                break;
            }
    return matched;
}

void qlnClipActionList::Clear()
{
    for (qlnClipAction* action : m_actions)
        delete action;
    m_actions.clear();
}

void qlnReadClipActionList(sfStream& reader, qlnClipActionList& list)
{
    list.Clear();
    uint32_t count = 0;
    if (!sfRecord_ReadCount(reader, k_actionBytes, count))
        return;
    list.m_actions.reserve(count);
    for (uint32_t i = 0; i < count && !reader.HasFailed(); ++i)
    {
        // Held by a unique_ptr until complete, so the early returns below free a half-read action
        // and the list holds only finished ones.
        auto action = std::make_unique<qlnClipAction>();
        uint32_t conditions = 0;
        if (!sfRecord_ReadCount(reader, k_conditionBytes, conditions))
            return;
        action->m_conditions.resize(conditions);
        for (qlnClipCondition& condition : action->m_conditions)
            if (!sfRecord_ReadPair(reader, condition.m_event, condition.m_key))
                return;
        action->m_command = static_cast<qlnCommand*>(sfRecord_Read(reader, &qlnTypeIdentity::Command));
        // Only a failed reader drops the action. A null command from a reader that has not failed
        // is kept, which is why CheckEvent tests for it.
        if (reader.HasFailed())
            return;
        // The list takes ownership here. The space reserved above means push_back need not
        // allocate after the pointer is released.
        list.m_actions.push_back(action.release());
    }
}

qlnSprite::~qlnSprite() { qlnDestroyCommandList(m_commands); }

uint32_t qlnSprite::GetFrameCount()
{
    // The commands are counted on the first request and the result is kept, so commands added
    // afterwards do not change it.
    if (m_frameCount == UnknownFrameCount)
        m_frameCount = qlnCountFrames(m_commands);
    return m_frameCount;
}

// Starts with an empty program, so m_program is set even before any code arrives.
qlnPindrelCommand::qlnPindrelCommand() : m_program(std::make_unique<pdrProgram>(nullptr, 0)) {}

qlnPindrelCommand::~qlnPindrelCommand() = default;

void qlnPindrelCommand::Accept(qlnOperand& executor) const
{
    // The queue stores a bare pointer, so the command must outlive the actions queued for it. The
    // cast is needed because action data is not const.
    executor.AddAction(&qlnRunScriptCommand, const_cast<qlnPindrelCommand*>(this));
}

void qlnPindrelCommand::SetCode(std::vector<uint8_t> code)
{
    // The program is built from a pointer into m_code. The old one is destroyed before those bytes
    // are replaced, and the new one is built only after the move.
    m_program.reset();
    m_code = std::move(code);
    m_program = std::make_unique<pdrProgram>(m_code.empty() ? nullptr : m_code.data(), uint32_t(m_code.size()));
}

void qlnRunScriptCommand(qlnOperand& context, void* command)
{
    // The executor is looked up when the action runs, not when it is queued, so it may be created
    // in between.
    qlnExecutor* executor = qlnExecutor::GetInstance();
    if (executor == nullptr)
    {
        qlnDebugError("A script command was queued while no script executor exists.");
        return;
    }
    pdrOperand thisValue;
    // The context supplies "this", so one command can run for different instances.
    context.GetThis(thisValue);
    executor->Execute(*static_cast<qlnPindrelCommand*>(command), thisValue);
}

void qlnRegisterSpriteTypes()
{
    qlnRegisterKind(&qlnTypeIdentity::Sprite, &SerialiseSprite, &qlnCreateKind<qlnSprite>);
    qlnRegisterKind(&qlnTypeIdentity::Button, &SerialiseButton, &qlnCreateKind<qlnButton>);
    qlnRegisterKind(&qlnTypeIdentity::PindrelCommand, &SerialisePindrelCommand, &qlnCreateKind<qlnPindrelCommand>);
}
