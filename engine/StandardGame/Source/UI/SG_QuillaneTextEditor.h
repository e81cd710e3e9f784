#pragma once
// sgQuillaneTextEditor: keyboard editing of one UI text field at a time. A movie makes a field the
// active one through its script object's ActivateKeyboardInput; key-down and character messages
// then edit the object's "text" (UTF-8) and "CaretPosition" (a character index), and
// "CaretActive" shows the caret. Deactivation, another field's activation or the destruction of
// the field's script object end the editing.

#include "Scripting/PDR_NativeMethod.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>
#include <string>

class pdrScriptObject;

// Window messages the editor takes (the platform's key and text-input events, through the render
// control's message hook the UI host installs).
enum : uint32_t
{
    sgWindowMessage_KeyDown = 0x0100,
    sgWindowMessage_Char = 0x0102,
};
// Virtual keys of key-down messages.
enum : uint32_t
{
    sgVirtualKey_Left = 0x25,
    sgVirtualKey_Right = 0x27,
    sgVirtualKey_Delete = 0x2E,
};

class sgQuillaneTextEditor;

// The working copy every edit reads from and writes back to the field's script object.
struct sgTextEditBuffer
{
    std::string text;
    uint32_t caret = 0;
    uint32_t maximum = 256;
    bool valid = false;
    sgQuillaneTextEditor* editor = nullptr;
};

class sgQuillaneTextEditor : public crSingleton<sgQuillaneTextEditor>
{
public:
    // Defines ActivateKeyboardInput, DeactivateKeyboardInput and IsKeyboardActive on the
    // text-field prototype (when there is one).
    sgQuillaneTextEditor();
    ~sgQuillaneTextEditor() override;

    void Activate(uint32_t instanceId);
    // Only when the id is the active field.
    void Deactivate(uint32_t instanceId);
    void DeactivateActive();
    int32_t GetActiveField() const { return m_active; }
    bool IsKeyboardActive() const { return m_keyboard; }

    // Key-down and character messages while a field is active; everything else is ignored.
    void HandleWindowMessage(void* window, uint32_t message, uint64_t wParam, int64_t lParam);
    // UTF-8 text typed on the platform: each code point below 0x100 as a character message.
    void HandleTextInput(const char* utf8);
    void Update() {}

    void InsertChar(uint8_t character);
    void DeleteBeforeCaret();
    void DeleteAtCaret();
    void MoveCaret(int32_t count);
    // The field's maximum length when it is a text field below 256, else 256.
    static uint32_t GetMaxCharacters(uint32_t instanceId);

private:
    bool IsForbidden(uint8_t character) const;
    void OpenBuffer(sgTextEditBuffer& buffer);
    void CloseBuffer(sgTextEditBuffer& buffer);
    static bool ScriptActivate(void* editor, pdrArgumentList& arguments, pdrCallContext& context);
    static bool ScriptDeactivate(void* editor, pdrArgumentList& arguments, pdrCallContext& context);
    static bool ScriptIsActive(void* editor, pdrArgumentList& arguments, pdrCallContext& context);
    static void GuardFinaliser(void* data);

    int32_t m_active = -1;
    pdrNativeMethod m_activateMethod;
    pdrNativeMethod m_deactivateMethod;
    pdrNativeMethod m_isActiveMethod;
    bool m_keyboard = false;
    const uint8_t* m_forbidden = nullptr;
    uint32_t m_forbiddenCount = 0;
};
