// The HUD manager's record of what it was asked: element floats, fades, messages and the render
// groups the player's views switch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Graphics/HUD/GFX_HUDManager.h"
#include "Tracing/CR_Log.h"

namespace
{
// The hook is a plain function with no context argument, so the messages it captures have to live
// at namespace scope.
std::vector<std::string> g_logged;
void Record(int32_t, const char* message, const char*, int32_t)
{
    // Building a std::string from a null pointer is undefined, so a null message is stored as
    // empty text and still counts as one entry.
    g_logged.emplace_back(message != nullptr ? message : "");
}

TEST(HUDElement, FloatsOutOfRangeAreLoggedAndReadAsZero)
{
    gfxHUDElement element("BombIndicator");
    // Index 9 is the last one in range. Both writes come before the hook is installed, so only the
    // reads below are checked for messages.
    element.SetFloat(9, 0.75f);
    element.SetFloat(-1, 5.0f);
    g_logged.clear();
    crLog_SetForwardHook(&Record);
    EXPECT_FLOAT_EQ(element.GetFloat(9), 0.75f);
    // An unset float in range also reads as zero; only the log tells it apart from a bad index.
    EXPECT_EQ(element.GetFloat(8), 0.0f);
    EXPECT_TRUE(g_logged.empty());
    const int32_t outside[] = {10, -1, 1 << 30};
    for (const int32_t index : outside)
    {
        // Emptied on each pass so that a size of 1 means exactly one message per read.
        g_logged.clear();
        EXPECT_EQ(element.GetFloat(index), 0.0f) << index;
        ASSERT_EQ(g_logged.size(), 1u) << index;
        EXPECT_NE(g_logged[0].find("gfxHUDElement::GetFloat index [" + std::to_string(index) +
                                   "] out of range for element [BombIndicator]"),
                  std::string::npos)
            << g_logged[0];
    }
    crLog_SetForwardHook(nullptr);
}

TEST(HUDElement, MessagesKeepTheirTextAndDisplayArguments)
{
    gfxHUDElement messager("Messager");
    // 152.25 is exact in binary, so one decimal is a tie, and rounding half to even gives 152.2.
    messager.ShowMessage(1.0f, 0.5f, 0.133f, 0.6f, "must be above %0.1fm for bombing mode", 152.25);
    messager.ShowMessage(0.0f, 0.0f, 0.0f, 0.0f, "%s", std::string(600, 'x').c_str());
    ASSERT_EQ(messager.GetMessages().size(), 2u);
    EXPECT_EQ(messager.GetMessages()[0].text, "must be above 152.2m for bombing mode");
    EXPECT_FLOAT_EQ(messager.GetMessages()[0].arguments[2], 0.133f);
    // A long text is cut, never overrun.
    EXPECT_EQ(messager.GetMessages()[1].text.size(), 511u);
}

TEST(HUDManager, RenderGroupsSwitchExceptTheFixedOnes)
{
    gfxHUDManager::CreateInstance();
    gfxHUDManager* hud = gfxHUDManager::GetInstance();
    EXPECT_TRUE(hud->IsGroupVisible(gfxHUDGroup_Bombing));
    gfxHUDManager_SetGroupVisible(gfxHUDGroup_Bombing, false);
    gfxHUDManager_SetGroupVisible(gfxHUDGroup_Flight, false);
    EXPECT_FALSE(hud->IsGroupVisible(gfxHUDGroup_Bombing));
    EXPECT_FALSE(hud->IsGroupVisible(gfxHUDGroup_Flight));
    gfxHUDManager_SetGroupVisible(gfxHUDGroup_Flight, true);
    EXPECT_TRUE(hud->IsGroupVisible(gfxHUDGroup_Flight));
    // Groups 0 and 30 are not switched, nor groups outside the set.
    for (const int32_t group : {0, 30, -1, 32, 1000})
    {
        // A refused switch leaves the group reading as visible, even for -1 and 1000.
        hud->SetGroupVisible(group, false);
        EXPECT_TRUE(hud->IsGroupVisible(group)) << group;
    }
    EXPECT_EQ(gfxHUDManager_FindElement("Messager"), nullptr);
    gfxHUDElement* messager = hud->AddElement("Messager");
    EXPECT_EQ(gfxHUDManager_FindElement("Messager"), messager);
    // The pointer hud must not be used after this, so the remaining calls go through the free
    // functions.
    gfxHUDManager::DestroyInstance();
    // Without a manager the forms do nothing.
    gfxHUDManager_SetGroupVisible(gfxHUDGroup_Flight, false);
    EXPECT_EQ(gfxHUDManager_FindElement("Messager"), nullptr);
}
} // namespace
