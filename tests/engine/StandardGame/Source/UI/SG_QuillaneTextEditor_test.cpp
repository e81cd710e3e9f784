// Text entry: activation, the edits of key-down and character messages on a text field's script
// object, the forbidden characters, the maximum length and the end of editing.
#include "StandardGame/UI/SG_QuillaneTextEditor.h"
#include "SG_QuillaneTestFixture.h"

#include <gtest/gtest.h>

#include "Scripting/PDR_ScriptObject.h"
#include "TW_TestSupport.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_Stage.h"

namespace sgQuillaneTextEditorTest
{
// Adds one text-field resource, shared by the instances MakeField creates by default, and a list
// of their ids for TearDown.
class SgQuillaneTextEditor : public sgQuillaneTest::UIHostNull
{
public:
    void SetUp() override
    {
        UIHostNull::SetUp();
        // A limit of eight lets short strings in the table reach it.
        m_field.m_maximumLength = 8;
    }
    void TearDown() override
    {
        // Runs before the base TearDown, which destroys the core. Exists is asked first because
        // some tests release an instance themselves.
        for (uint32_t id : m_ids)
            if (qlnInstanceManager::GetInstance()->Exists(id))
                qlnInstanceManager::GetInstance()->ReleaseInstance(id);
        UIHostNull::TearDown();
    }

    // Creates an instance of the given resource, or of m_field when none is given, and sets its
    // text on the script object rather than on the resource. A resource passed in must outlive the
    // instance.
    uint32_t MakeField(const char* text, qlnResource* resource = nullptr)
    {
        const uint32_t id = qlnInstanceManager::GetInstance()->CreateInstance(resource != nullptr ? resource : &m_field,
                                                                             qlnRenderParameters(), "field", 0);
        m_ids.push_back(id);
        Object(id)->SetProperty("text", pdrOperand(text));
        return id;
    }
    static pdrScriptObject* Object(uint32_t id)
    {
        return qlnInstanceManager::GetInstance()->GetScriptObject(id).GetScriptObject();
    }
    // A text property without a string reads as empty, since std::string must not be built from
    // null.
    static std::string Text(uint32_t id)
    {
        const char* text = Object(id)->GetProperty("text").GetString();
        return text != nullptr ? text : "";
    }
    // Counted in characters, not bytes: after an e acute, which takes two bytes, the caret has
    // moved by one.
    static int32_t Caret(uint32_t id) { return Object(id)->GetProperty("CaretPosition").GetInt(); }
    static bool CaretActive(uint32_t id) { return Object(id)->GetProperty("CaretActive").GetBool(); }
    static void Type(uint32_t character)
    {
        sgQuillaneTextEditor::GetInstance()->HandleWindowMessage(nullptr, sgWindowMessage_Char, character, 0);
    }
    static void Key(uint32_t key)
    {
        sgQuillaneTextEditor::GetInstance()->HandleWindowMessage(nullptr, sgWindowMessage_KeyDown, key, 0);
    }

    qlnDynamicText m_field;
    std::vector<uint32_t> m_ids;
};

TEST_F(SgQuillaneTextEditor, ActivationPutsTheCaretAtTheEnd)
{
    const uint32_t id = MakeField("abc");
    ASSERT_NE(Object(id), nullptr);
    // The script functions reach the field through the text-field prototype.
    EXPECT_TRUE(Object(id)->HasProperty("ActivateKeyboardInput"));
    EXPECT_TRUE(Object(id)->HasProperty("DeactivateKeyboardInput"));
    EXPECT_TRUE(Object(id)->HasProperty("IsKeyboardActive"));
    sgQuillaneTextEditor::GetInstance()->Activate(id);
    EXPECT_EQ(sgQuillaneTextEditor::GetInstance()->GetActiveField(), int32_t(id));
    EXPECT_TRUE(CaretActive(id));
    // Three characters put the caret at 3, behind the last one.
    EXPECT_EQ(Caret(id), 3);
    EXPECT_TRUE(Object(id)->HasProperty("DeactivateKeyboardDestructor"));
}

// One table of edits, each from a text and caret: the text and caret after it.
TEST_F(SgQuillaneTextEditor, EditsChangeTheTextAndCaret)
{
    // Selects the way in: a character message, a key-down message, or a direct HandleTextInput
    // call with a UTF-8 string.
    enum Action
    {
        TypeChar,
        KeyDown,
        TextInput
    };
    // The value column serves the two message actions and input serves TextInput alone. Some rows
    // worked through: 0x100 + 'd' is 0x164, whose low byte 0x64 types a d; the three-byte
    // character is U+20AC, above 0xFF, so it is dropped; typing x, backslash, y into an empty
    // field loses the backslash and leaves the caret at 2.
    const struct
    {
        const char* name;
        const char* text;
        int32_t caret;
        Action action;
        uint32_t value;
        const char* input;
        // In the e acute row this literal is split in two because a hex escape reads on through
        // every hex digit, and b is one.
        const char* expected;
        int32_t expectedCaret;
    } cases[] = {
        {"x at 1", "abc", 1, TypeChar, 'x', nullptr, "axbc", 2},
        {"backspace at 2", "axbc", 2, TypeChar, 8, nullptr, "abc", 1},
        {"delete at 1", "abc", 1, KeyDown, sgVirtualKey_Delete, nullptr, "ac", 1},
        {"backspace at 0", "abc", 0, TypeChar, 8, nullptr, "abc", 0},
        {"delete at the end", "abc", 3, KeyDown, sgVirtualKey_Delete, nullptr, "abc", 3},
        {"left at 0", "abc", 0, KeyDown, sgVirtualKey_Left, nullptr, "abc", 0},
        {"left at 2", "abc", 2, KeyDown, sgVirtualKey_Left, nullptr, "abc", 1},
        {"right at the end", "abc", 3, KeyDown, sgVirtualKey_Right, nullptr, "abc", 3},
        {"right at 1", "abc", 1, KeyDown, sgVirtualKey_Right, nullptr, "abc", 2},
        {"another key", "abc", 1, KeyDown, 0x41, nullptr, "abc", 1},
        {"e acute", "ab", 1, TypeChar, 0xE9, nullptr, "a\xC3\xA9"
                                                        "b",
         2},
        {"after e acute", "\xC3\xA9", 1, TypeChar, 'z', nullptr, "\xC3\xA9z", 2},
        {"backspace over e acute", "a\xC3\xA9", 2, TypeChar, 8, nullptr, "a", 1},
        {"typed text e acute", "ab", 2, TextInput, 0, "\xC3\xA9", "ab\xC3\xA9", 3},
        {"typed text of three", "", 0, TextInput, 0, "x\\y", "xy", 2},
        {"typed text beyond Latin-1", "a", 1, TextInput, 0, "\xE2\x82\xAC", "a", 1},
        {"backslash", "abc", 1, TypeChar, '\\', nullptr, "abc", 1},
        {"tab", "abc", 1, TypeChar, 9, nullptr, "abc", 1},
        {"line feed", "abc", 1, TypeChar, 10, nullptr, "abc", 1},
        {"return", "abc", 1, TypeChar, 13, nullptr, "abc", 1},
        {"escape", "abc", 1, TypeChar, 27, nullptr, "abc", 1},
        {"a control character", "abc", 1, TypeChar, 1, nullptr, "abc", 1},
        {"the low byte of the message", "abc", 3, TypeChar, 0x100 + 'd', nullptr, "abcd", 4},
        {"a caret past the text is clamped", "abc", 10, KeyDown, sgVirtualKey_Right, nullptr, "abc", 3},
        {"eight characters are the maximum", "abcdefgh", 8, TypeChar, 'i', nullptr, "abcdefgh", 8},
        {"seven take one more", "abcdefg", 7, TypeChar, 'h', nullptr, "abcdefgh", 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t id = MakeField(c.text);
        sgQuillaneTextEditor::GetInstance()->Activate(id);
        // Set after Activate, which moves the caret to the end and would overwrite it. The value
        // may lie past the text: 10 on "abc" comes back as 3 after the right key.
        Object(id)->SetProperty("CaretPosition", pdrOperand(c.caret));
        if (c.action == TypeChar)
            Type(c.value);
        else if (c.action == KeyDown)
            Key(c.value);
        else
            sgQuillaneTextEditor::GetInstance()->HandleTextInput(c.input);
        EXPECT_EQ(Text(id), c.expected);
        EXPECT_EQ(Caret(id), c.expectedCaret);
        // Ends the editing so that the next row starts without an active field; the instance
        // itself stays until TearDown.
        sgQuillaneTextEditor::GetInstance()->Deactivate(id);
    }
}

// A field whose instance is no text field takes up to 256 characters.
TEST_F(SgQuillaneTextEditor, WithoutATextFieldTheMaximumIs256)
{
    qlnAnimation movie;
    const uint32_t id = MakeField("", &movie);
    ASSERT_NE(Object(id), nullptr);
    EXPECT_EQ(sgQuillaneTextEditor::GetMaxCharacters(id), 256u);
    EXPECT_EQ(sgQuillaneTextEditor::GetMaxCharacters(MakeField("")), 8u);
    // Changes the shared resource, so the 8 had to be checked first. A field's own maximum counts
    // only up to the general limit: 300 yields 256.
    m_field.m_maximumLength = 300;
    EXPECT_EQ(sgQuillaneTextEditor::GetMaxCharacters(MakeField("")), 256u);
    sgQuillaneTextEditor::GetInstance()->Activate(id);
    // The last 44 of the 300 characters are refused. Each a is one byte, so the byte size checked
    // next equals the character count.
    for (int i = 0; i < 300; ++i)
        Type('a');
    EXPECT_EQ(Text(id).size(), 256u);
    sgQuillaneTextEditor::GetInstance()->DeactivateActive();
    // Released here because movie is a local of this test and is gone by the time TearDown walks
    // the ids.
    qlnInstanceManager::GetInstance()->ReleaseInstance(id);
}

TEST_F(SgQuillaneTextEditor, ASecondFieldTakesTheCaret)
{
    const uint32_t first = MakeField("one");
    const uint32_t second = MakeField("two");
    sgQuillaneTextEditor* editor = sgQuillaneTextEditor::GetInstance();
    editor->Activate(first);
    // Activated without deactivating the first field, so the editor has to switch that one's caret
    // off by itself.
    editor->Activate(second);
    EXPECT_FALSE(CaretActive(first));
    EXPECT_TRUE(CaretActive(second));
    EXPECT_EQ(editor->GetActiveField(), int32_t(second));
    // The backslash and the control character 2 are refused, so of three messages only the
    // exclamation mark reaches the text.
    Type('\\');
    Type(2);
    Type('!');
    EXPECT_EQ(Text(second), "two!");
    EXPECT_EQ(Text(first), "one");
    // Deactivating the field that is not active changes nothing.
    editor->Deactivate(first);
    EXPECT_EQ(editor->GetActiveField(), int32_t(second));
    editor->Deactivate(second);
    EXPECT_EQ(editor->GetActiveField(), -1);
    EXPECT_FALSE(CaretActive(second));
    // Without an active field nothing is typed.
    Type('?');
    EXPECT_EQ(Text(second), "two!");
}

TEST_F(SgQuillaneTextEditor, ADestroyedFieldEndsTheEditing)
{
    const uint32_t id = MakeField("abc");
    sgQuillaneTextEditor* editor = sgQuillaneTextEditor::GetInstance();
    editor->Activate(id);
    // Released while still being edited, without a Deactivate call. The checks come after an
    // Update, by which time the instance has to be gone and the editor back at -1.
    qlnInstanceManager::GetInstance()->ReleaseInstance(id);
    sgQuillane::Core::GetInstance()->Update();
    EXPECT_FALSE(qlnInstanceManager::GetInstance()->Exists(id));
    EXPECT_EQ(editor->GetActiveField(), -1);
    // Must neither reach the released instance nor make a field active again.
    Type('x');
    EXPECT_EQ(editor->GetActiveField(), -1);
}

TEST_F(SgQuillaneTextEditor, AnIdWithoutAScriptObjectIsReported)
{
    // Created before Activate, so that the message is caught.
    twLogCapture log;
    // No instance has been created in this test, so the id has no script object behind it; the
    // editor logs that and stays without an active field.
    sgQuillaneTextEditor::GetInstance()->Activate(123456);
    EXPECT_EQ(sgQuillaneTextEditor::GetInstance()->GetActiveField(), -1);
    EXPECT_NE(log.Text().find("Tried to activate keyboard on an instance that is not a ScriptObject"),
              std::string::npos);
}
}  // namespace sgQuillaneTextEditorTest
