/*
 * Lets the keyboard edit one text field at a time. Script methods placed on the text field
 * prototype choose the field, whose instance id is held in m_active (-1 for none). Key and
 * character messages then become edits, each of which opens a buffer from the field's script
 * object, changes that copy and closes it to write text and caret back. The text and caret
 * therefore live in the script object between edits, where other code can change them. Carets and
 * limits count characters, while string operations need byte offsets.
 */
#include "StandardGame/UI/SG_QuillaneTextEditor.h"

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "String/CR_Utf8.h"
#include "Tracing/CR_Log.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Resources/QLN_TypeIdentities.h"
#include "UI/Stage/QLN_InstanceManager.h"

#include <algorithm>
#include <cstring>

namespace
{
const char k_activate[] = "ActivateKeyboardInput";
const char k_deactivate[] = "DeactivateKeyboardInput";
const char k_isActive[] = "IsKeyboardActive";

// Backslash, then every control character.
const uint8_t k_forbidden[33] = {0x5C, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                 16,   17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// The script object of an instance id, null when it does not resolve to one.
pdrScriptObject* FieldObject(int32_t id)
{
    // The id is tested for existence at each use, since an instance can disappear while its id is
    // still held here.
    const qlnInstanceManager* manager = qlnInstanceManager::GetInstance();
    if (id < 0 || manager == nullptr || !manager->Exists(uint32_t(id)))
        return nullptr;
    return manager->GetScriptObject(uint32_t(id)).GetScriptObject();
}

uint32_t CountCharacters(const std::string& text)
{
    return utlUTF8_CountCodePoints(text.data(), text.data() + text.size());
}

// The byte offset of a character index (the end for an index past the text).
size_t ByteOffset(const std::string& text, uint32_t index)
{
    // Characters of several bytes make the two counts differ: in "aéb", index 2 is byte offset 3.
    size_t offset = 0;
    for (uint32_t i = 0; i < index && offset < text.size(); ++i)
        offset += utlUTF8_GetByteSpan(text.data() + offset, text.data() + text.size(), 0, 1);
    return std::min(offset, text.size());
}

// The machine's assertion with the message of a wrong count; true when there are no arguments.
#define SG_CHECK_NO_ARGUMENTS(context, count, message)                                                     \
    ((context).GetVirtualMachine() == nullptr ? (count) == 0                                              \
                                              : (context).GetVirtualMachine()->Assert((count) == 0, message, \
                                                                                      int32_t(count)))

// Gives -1 when the call has no script object as its "this". Activate then fails with its error,
// and Deactivate does nothing.
int32_t ThisInstanceId(pdrCallContext& context)
{
    const pdrOperand self = context.GetThis();
    pdrScriptObject* object = self.GetScriptObject();
    return object != nullptr ? object->GetProperty("instanceId").GetInt() : -1;
}
}  // namespace

sgQuillaneTextEditor::sgQuillaneTextEditor()
    : m_activateMethod(this, &sgQuillaneTextEditor::ScriptActivate, nullptr),
      m_deactivateMethod(this, &sgQuillaneTextEditor::ScriptDeactivate, nullptr),
      m_isActiveMethod(this, &sgQuillaneTextEditor::ScriptIsActive, nullptr)
{
    // Text fields find the methods through their prototype. The operands hold the addresses of
    // this editor's members, so the destructor must remove them before those members go.
    if (pdrScriptObject* prototype = qlnGetTextFieldPrototype())
    {
        prototype->SetProperty(k_activate, pdrOperand(&m_activateMethod));
        prototype->SetProperty(k_deactivate, pdrOperand(&m_deactivateMethod));
        prototype->SetProperty(k_isActive, pdrOperand(&m_isActiveMethod));
    }
}

sgQuillaneTextEditor::~sgQuillaneTextEditor()
{
    if (pdrScriptObject* prototype = qlnGetTextFieldPrototype())
    {
        prototype->RemoveProperty(k_activate);
        prototype->RemoveProperty(k_deactivate);
        prototype->RemoveProperty(k_isActive);
    }
}

void sgQuillaneTextEditor::Activate(uint32_t instanceId)
{
    // The previous field is closed first, because Deactivate also clears the forbidden list that
    // is set below. This happens before the new id is checked, so a failed activation still ends
    // the old one. Activating the current field again skips this step and just moves its caret to
    // the end.
    if (m_active != -1 && m_active != int32_t(instanceId))
        Deactivate(uint32_t(m_active));
    m_active = int32_t(instanceId);
    m_forbidden = k_forbidden;
    m_forbiddenCount = sizeof(k_forbidden);
    pdrScriptObject* object = FieldObject(m_active);
    if (object == nullptr)
    {
        crLog_Error("Tried to activate keyboard on an instance that is not a ScriptObject");
        m_active = -1;
        return;
    }
    // The guard is a small script-heap block that holds the instance id and is referenced by the
    // field's object. When it is collected, GuardFinaliser deactivates the field, so the editor
    // does not stay on a field that has gone. The property test avoids a second guard on repeated
    // activation.
    if (!object->HasProperty("DeactivateKeyboardDestructor"))
    {
        sgQuillane::Core* core = sgQuillane::Core::GetInstance();
        memGarbageCollectedPool* heap = core != nullptr ? core->GetScriptHeap() : nullptr;
        const int32_t id = heap != nullptr ? heap->Allocate(sizeof(int32_t), true, &GuardFinaliser) : -1;
        if (id >= 0)
        {
            // The finaliser reads the id from the block, so it must be written before the block
            // can be collected.
            std::memcpy(heap->Lookup(id), &m_active, sizeof(m_active));
            pdrOperand guard;
            guard.SetReference(memGCHandle(heap, id), pdrType_Object);
            object->SetProperty("DeactivateKeyboardDestructor", guard);
        }
    }
    object->SetProperty("CaretActive", pdrOperand(true));
    const pdrOperand text = object->GetProperty("text");
    const char* characters = text.GetString() != nullptr ? text.GetString() : "";
    // The caret starts behind the last character: "né" is three bytes long but gives position 2.
    object->SetProperty("CaretPosition",
                        pdrOperand(int32_t(utlUTF8_CountCodePoints(characters, characters + std::strlen(characters)))));
}

void sgQuillaneTextEditor::Deactivate(uint32_t instanceId)
{
    // An id that is not the active one is ignored, so a guard collected late for an earlier field
    // cannot close the field being edited now.
    if (m_active == -1 || m_active != int32_t(instanceId))
        return;
    m_forbidden = nullptr;
    m_forbiddenCount = 0;
    // The object may no longer resolve, for instance when the call comes from the guard's
    // finaliser. The lookup needs m_active, which is therefore reset afterwards.
    if (pdrScriptObject* object = FieldObject(m_active))
        object->SetProperty("CaretActive", pdrOperand(false));
    m_active = -1;
    m_keyboard = false;
}

// Closes whichever field is active, without needing its id. The editor's state is reset even when
// there is none.
void sgQuillaneTextEditor::DeactivateActive()
{
    if (m_active != -1)
        if (pdrScriptObject* object = FieldObject(m_active))
            object->SetProperty("CaretActive", pdrOperand(false));
    m_forbidden = nullptr;
    m_forbiddenCount = 0;
    m_active = -1;
    m_keyboard = false;
}

void sgQuillaneTextEditor::GuardFinaliser(void* data)
{
    int32_t id = -1;
    std::memcpy(&id, data, sizeof(id));
    // A guard block can be collected after the editor has been destroyed, so the instance is
    // tested first.
    if (sgQuillaneTextEditor* editor = GetInstance())
        editor->Deactivate(uint32_t(id));
}

bool sgQuillaneTextEditor::IsForbidden(uint8_t character) const
{
    // Without a list no character is forbidden.
    return m_forbidden != nullptr && std::find(m_forbidden, m_forbidden + m_forbiddenCount, character) !=
                                         m_forbidden + m_forbiddenCount;
}

void sgQuillaneTextEditor::HandleWindowMessage(void* window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    (void)window;
    (void)lParam;
    if (m_active == -1)
        return;
    // Key-down messages move the caret or delete at it; typed characters and backspace arrive as
    // character messages.
    if (message == sgWindowMessage_KeyDown)
    {
        if (wParam == sgVirtualKey_Left)
            MoveCaret(-1);
        else if (wParam == sgVirtualKey_Right)
            MoveCaret(1);
        else if (wParam == sgVirtualKey_Delete)
            DeleteAtCaret();
        return;
    }
    if (message != sgWindowMessage_Char)
        return;
    const uint8_t character = uint8_t(wParam & 0xFF);
    // Backspace (8) is also in the forbidden list, so it has to be handled before that test.
    if (character == 8)
        DeleteBeforeCaret();
    else if (character == 9 || character == 10 || character == 13 || character == 27 || IsForbidden(character))
        return;
    else
        InsertChar(character);
}

void sgQuillaneTextEditor::HandleTextInput(const char* utf8)
{
    if (utf8 == nullptr)
        return;
    const char* at = utf8;
    const char* end = utf8 + std::strlen(utf8);
    while (at < end)
    {
        // At least one byte is consumed per turn, so a span of 0 cannot stall the loop.
        const uint32_t span = std::max<uint32_t>(1, utlUTF8_GetByteSpan(at, end, 0, 1));
        const uint8_t lead = uint8_t(at[0]);
        uint32_t code = lead;
        // The bytes 0xC3 0xA9 ("é") give (0x03 << 6) | 0x29 = 0xE9, which is typed. 0xC4 0x80
        // gives 0x100, which is skipped below like the longer sequences.
        if (span == 2 && (lead & 0xE0) == 0xC0)
            code = (uint32_t(lead & 0x1F) << 6) | (uint8_t(at[1]) & 0x3F);
        else if (span > 1)
            code = 0x100;  // no Latin-1 character: nothing to type
        // Sending the code as a character message applies the same filtering and control handling
        // as window input.
        if (code < 0x100)
            HandleWindowMessage(nullptr, sgWindowMessage_Char, code, 0);
        at += span;
    }
}

uint32_t sgQuillaneTextEditor::GetMaxCharacters(uint32_t instanceId)
{
    const qlnInstanceManager* manager = qlnInstanceManager::GetInstance();
    const qlnResource* resource = manager != nullptr ? manager->GetResource(instanceId) : nullptr;
    // The type test makes the cast valid. A field's maximum of 20 gives 20, while 1000 or a
    // resource of another type gives 256.
    if (resource != nullptr && resource->GetType()->IsDerivedFrom(&qlnTypeIdentity::DynamicText))
    {
        const uint32_t length = static_cast<const qlnDynamicText*>(resource)->m_maximumLength;
        if (length < 256)
            return length;
    }
    return 256;
}

void sgQuillaneTextEditor::OpenBuffer(sgTextEditBuffer& buffer)
{
    // The reset clears valid, so if the field does not resolve, the edit is skipped and
    // CloseBuffer writes nothing.
    buffer = sgTextEditBuffer();
    buffer.editor = this;
    const pdrScriptObject* object = FieldObject(m_active);
    if (object == nullptr)
        return;
    buffer.valid = true;
    const pdrOperand caret = object->GetProperty("CaretPosition");
    // A missing or non-integer position counts as the start of the text.
    buffer.caret = caret.GetType() == pdrType_Int32 || caret.GetType() == pdrType_UInt32 ? caret.GetUInt() : 0;
    const pdrOperand text = object->GetProperty("text");
    if (text.GetType() == pdrType_String && text.GetString() != nullptr)
        buffer.text = text.GetString();
    buffer.maximum = GetMaxCharacters(uint32_t(m_active));
}

// Writes the copy back as a new script string. The edit functions call it even when they changed
// nothing, which also corrects a stored caret that lies past the end: position 9 on a text of 5
// characters becomes 5.
void sgQuillaneTextEditor::CloseBuffer(sgTextEditBuffer& buffer)
{
    if (!buffer.valid)
        return;
    pdrScriptObject* object = FieldObject(m_active);
    sgQuillane::Core* core = sgQuillane::Core::GetInstance();
    if (object == nullptr || core == nullptr)
        return;
    pdrOperand text;
    core->CreateScriptString(text, buffer.text.c_str());
    object->SetProperty("text", text);
    object->SetProperty("CaretPosition", pdrOperand(int32_t(std::min(buffer.caret, CountCharacters(buffer.text)))));
}

void sgQuillaneTextEditor::InsertChar(uint8_t character)
{
    sgTextEditBuffer buffer;
    OpenBuffer(buffer);
    // The limit counts characters, so an accented letter uses up one place although it is stored
    // as two bytes.
    if (buffer.valid && CountCharacters(buffer.text) < buffer.maximum)
    {
        unsigned char bytes[2] = {0, 0};
        utlUTF8_EncodeLatin1(character, bytes);
        // Codes from 0x80 up take two bytes in UTF-8: 0xE9 is inserted as 0xC3 0xA9. The caret
        // still moves by one, because it counts characters.
        const size_t length = character < 0x80 ? 1 : 2;
        buffer.text.insert(ByteOffset(buffer.text, buffer.caret), reinterpret_cast<const char*>(bytes), length);
        ++buffer.caret;
    }
    CloseBuffer(buffer);
}

void sgQuillaneTextEditor::DeleteBeforeCaret()
{
    sgTextEditBuffer buffer;
    OpenBuffer(buffer);
    if (buffer.valid && buffer.caret > 0 && !buffer.text.empty())
    {
        // The range runs from the previous character's first byte to the caret. For "aéb" with
        // caret 2 it is bytes 1 to 3, which leaves "ab" with the caret at 1.
        const size_t from = ByteOffset(buffer.text, buffer.caret - 1);
        buffer.text.erase(from, ByteOffset(buffer.text, buffer.caret) - from);
        --buffer.caret;
    }
    CloseBuffer(buffer);
}

void sgQuillaneTextEditor::DeleteAtCaret()
{
    sgTextEditBuffer buffer;
    OpenBuffer(buffer);
    if (buffer.valid && buffer.caret < CountCharacters(buffer.text))
    {
        // The character behind the caret is removed and the caret stays: "aéb" with caret 1
        // becomes "ab", still at 1.
        const size_t from = ByteOffset(buffer.text, buffer.caret);
        buffer.text.erase(from, ByteOffset(buffer.text, buffer.caret + 1) - from);
    }
    CloseBuffer(buffer);
}

void sgQuillaneTextEditor::MoveCaret(int32_t count)
{
    sgTextEditBuffer buffer;
    OpenBuffer(buffer);
    if (buffer.valid)
    {
        // The sum is signed and 64 bits wide, so a step left from 0 gives -1 and is clamped to 0
        // instead of wrapping to a huge position.
        const int64_t moved = int64_t(buffer.caret) + count;
        if (count < 1)
            buffer.caret = uint32_t(std::max<int64_t>(0, moved));
        else
            buffer.caret = uint32_t(std::min<int64_t>(CountCharacters(buffer.text), moved));
    }
    CloseBuffer(buffer);
}

bool sgQuillaneTextEditor::ScriptActivate(void* editor, pdrArgumentList& arguments, pdrCallContext& context)
{
    // A wrong argument count goes to the virtual machine's assertion, and the method leaves
    // without touching the editor.
    if (!SG_CHECK_NO_ARGUMENTS(context, arguments.GetCount(), "pdrActivateKeyboardInput expected 0 parameters, received %d\n"))
        return true;
    const int32_t id = ThisInstanceId(context);
    static_cast<sgQuillaneTextEditor*>(editor)->Activate(uint32_t(id));
    return true;
}

bool sgQuillaneTextEditor::ScriptDeactivate(void* editor, pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!SG_CHECK_NO_ARGUMENTS(context, arguments.GetCount(),
                          "pdrDeactivateKeyboardInput expected 0 parameters, received %d\n"))
        return true;
    static_cast<sgQuillaneTextEditor*>(editor)->Deactivate(uint32_t(ThisInstanceId(context)));
    return true;
}

bool sgQuillaneTextEditor::ScriptIsActive(void* editor, pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!SG_CHECK_NO_ARGUMENTS(context, arguments.GetCount(), "pdrIsKeyboardActive expected 0 parameters, received %d\n"))
        return true;
    // The answer concerns the editor as a whole; the field on which the method was called is not
    // looked at.
    context.SetReturnValue(pdrOperand(static_cast<sgQuillaneTextEditor*>(editor)->IsKeyboardActive()));
    return true;
}
