// Objective notices and tape text: title and body split, the boxes (which do not fade), the
// notice refused while the player dies, typed queuing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GFX_HUDTestDefinition.h"
#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "TW_TestSupport.h"

namespace
{
// The hook lambda captures nothing, so the flag it reads has to live outside the fixture. SetUp
// puts it back to false, so a test that leaves it true does not affect the next one.
bool s_playerDying = false;

class ObjectiveNotifyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_playerDying = false;
        // The hook is asked when a message is added, not when the element is built, so changing
        // the flag between two AddMessage calls changes the answer.
        gfxObjectiveNotify_SetMessagesHeldHook([] { return s_playerDying; });
    }
    void TearDown() override
    {
        gfxObjectiveNotify_SetMessagesHeldHook(nullptr);
        dbObjectManager::Instance()->Clear();
    }
    // Spacing 1, extra height 4, extra width 6, shown 3 s, 0.05 s a character, box alpha 128.
    static bool Define(const char* name, const char* className)
    {
        return gfxTest_DefineHUDElement(name, className, 10.0f, 10.0f, {1.0f, 4.0f, 6.0f, 3.0f, 0.05f, 128.0f});
    }
};
} // namespace

TEST_F(ObjectiveNotifyTest, TitleAndBodySplitAtTheFirstEscapedBreak)
{
    // The doubled backslash makes a two-character break, a backslash and an n; the row with a real
    // newline must not split. The character before the break is dropped from the title, so "New
    // objective:" loses its colon and "A" leaves an empty title. Later breaks stay in the body,
    // and a break with nothing after it does not count as a split.
    const struct
    {
        const char* text;
        bool split;
        const char* title;
        const char* body;
    } cases[] = {
        {"New objective:\\nDestroy the bridge", true, "New objective", "Destroy the bridge"},
        {"A\\nB\\nC", true, "", "B\\nC"},
        {"No break at all", false, "", ""},
        {"Break at the end\\n", false, "", ""},
        {"Real line break\nhere", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases)
    {
        std::string title, body;
        EXPECT_EQ(gfxObjectiveNotify::SplitTitle(c.text, &title, &body), c.split) << c.text;
        // In the rows that do not split, the empty title and body are fillers and are not
        // compared.
        if (c.split)
        {
            EXPECT_EQ(title, c.title) << c.text;
            EXPECT_EQ(body, c.body) << c.text;
        }
    }
}

TEST_F(ObjectiveNotifyTest, ANoticeIsTypedAfterItsTitleAndRefusedWhileThePlayerDies)
{
    ASSERT_TRUE(Define("ObjectiveMessage", "ObjectiveNotify"));
    gfxObjectiveNotify notify("ObjectiveMessage");
    EXPECT_FLOAT_EQ(notify.GetTextScale(), 0.85f);
    // No duration is passed here: the 3 seconds checked below come from the fourth float of the
    // definition.
    ASSERT_TRUE(notify.AddMessage("Title:\\nBody", 0.5f, 0.2f, 0.8f, true));
    const gfxHUDMessage& queued = notify.GetQueue().front();
    EXPECT_FLOAT_EQ(queued.duration, 3.0f);
    EXPECT_EQ(queued.typed, 1u);
    EXPECT_EQ(queued.typeAfterFirstLine, 1u);
    EXPECT_EQ(queued.twoPart, 1u);
    s_playerDying = true;
    // The refusal must leave the queue as it was, hence the size check after it.
    EXPECT_FALSE(notify.AddMessage("Refused", 0.5f, 0.2f, 0.8f, true));
    EXPECT_EQ(notify.GetQueue().size(), 1u);
    // The untyped form of every messager stays.
    EXPECT_TRUE(notify.AddMessage("Plain", 2.0f, 0.5f, 0.5f, 0.6f));
    // The accepted plain message has taken the front from the typed notice, which had typed set to
    // 1.
    EXPECT_EQ(notify.GetQueue().front().typed, 0u);
    EXPECT_STREQ(notify.GetFloatLabel(0).c_str(), "Spaceing");
    // The definition holds six floats, so indexes 9 and 7 are out of range; they answer with a
    // fallback label and a step of 0.
    EXPECT_STREQ(notify.GetFloatLabel(9).c_str(), "Undefined property");
    EXPECT_FLOAT_EQ(notify.GetFloatMax(0), 4.0f);
    EXPECT_FLOAT_EQ(notify.GetFloatMin(1), -10.0f);
    EXPECT_FLOAT_EQ(notify.GetFloatStep(7), 0.0f);
}

// One box without a break; the box keeps the box alpha through the fade.
TEST_F(ObjectiveNotifyTest, BoxesPerPartAtTheBoxAlpha)
{
    gfxTestGLDevice null(640, 360, pmBackEnd_Null);
    ASSERT_TRUE(null.Ready());
    ASSERT_TRUE(Define("ObjectiveMessage", "ObjectiveNotify"));
    gfxObjectiveNotify notify("ObjectiveMessage");
    // The lambda returns by value, so a result stays valid after later renders change the
    // element's own boxes.
    const auto render = [&] {
        null.Device()->BeginScene();
        notify.Render();
        null.Device()->EndScene(1);
        return notify.GetBoxes();
    };
    EXPECT_TRUE(render().empty()) << "nothing in state 0";
    ASSERT_TRUE(notify.AddMessage("Two-part text without a break", 0.5f, 0.2f, 0.8f, true));
    // A step of 0.01 s leaves state 0 without finishing the fade in. The two assertions below pin
    // that down, because at full alpha the box check would prove nothing about fading.
    notify.Update(0.01f);
    ASSERT_NE(notify.GetState(), 0);
    ASSERT_LT(notify.GetAlpha(), 255);
    std::vector<gfxNoticeBox> boxes = render();
    ASSERT_EQ(boxes.size(), 1u);
    // The low byte of the colour is its alpha: 128 as defined, although the text is still fading.
    EXPECT_EQ(boxes[0].colour & 0xFFu, 128u);
    EXPECT_FLOAT_EQ(boxes[0].centre.x, 0.5f);
    EXPECT_LT(boxes[0].centre.y, 0.2f);

    notify.EndCurrentMessage(true);
    notify.Update(0.01f);
    ASSERT_TRUE(notify.AddMessage("Title:\\nBody", 0.5f, 0.2f, 0.8f, true));
    notify.Update(0.01f);
    // Without a font the body measures nothing: only the title's box (the GL check has both).
    boxes = render();
    ASSERT_EQ(boxes.size(), 1u);
}

TEST_F(ObjectiveNotifyTest, TapeTextIsTypedOverOneBox)
{
    gfxTestGLDevice null(640, 360, pmBackEnd_Null);
    ASSERT_TRUE(null.Ready());
    // The order of the floats differs from the objective element: here the third is the box alpha
    // (200) and the fourth the text scale (0.6).
    ASSERT_TRUE(gfxTest_DefineHUDElement("TapeTextMessager", "TapeTextMessager", 10.0f, 10.0f,
                                         {4.0f, 6.0f, 200.0f, 0.6f, 0.05f}));
    gfxTapeText tape("TapeTextMessager");
    EXPECT_FLOAT_EQ(tape.GetTextScale(), 0.6f);
    ASSERT_TRUE(tape.AddMessage("LONDON, 1940", 4.0f, 0.5f, 0.8f, 0.6f));
    EXPECT_EQ(tape.GetQueue().front().typed, 1u);
    EXPECT_EQ(tape.GetQueue().front().typeAfterFirstLine, 0u);
    tape.Update(0.01f);
    null.Device()->BeginScene();
    tape.Render();
    null.Device()->EndScene(1);
    ASSERT_EQ(tape.GetBoxes().size(), 1u);
    EXPECT_EQ(tape.GetBoxes()[0].colour & 0xFFu, 200u);
}
