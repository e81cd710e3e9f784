// The render switch page and the one-shot pages: a press twice restores switch and label, the HUD
// toggle survives closing its page, and a HUD without "ObjectiveMarkers" is left as it is.
#include <gtest/gtest.h>

#include <string>

#include "DevSupport/DebugPages/Rendering/DP_Render.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Cameras/GFX_FullScreenPasses.h"
#include "Graphics/GFX_RenderSwitches.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Terrain/SL_TerrainSplatTarget.h"

namespace
{
// Puts back the process-wide state that these tests change, so each test starts from default
// switches whatever ran before it, even when an ASSERT ends a test early.
class RenderPagesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        gfxRender_GetSwitches() = gfxRenderSwitches();
        slTerrainNormalMapOverdraw = false;
        gfxFullScreenEffects_GetDebugToggles() = gfxFullScreenDebugToggles();
        // The switch test never creates a HUD manager, so there may be none to destroy.
        if (gfxHUDManager::GetInstance() != nullptr)
            gfxHUDManager::DestroyInstance();
    }
};
}  // namespace

TEST_F(RenderPagesTest, EachButtonTwiceRestoresItsSwitchAndLabel)
{
    dpRender page;
    EXPECT_EQ(page.GetControls().size(), 13u);
    EXPECT_STREQ(page.GetButton(0)->GetText(), "Plane rendering enabled");
    EXPECT_STREQ(page.GetButton(3)->GetText(), "Terrain normal map overdraw disabled");  // off at start
    // Rows lie 32 apart from 40 down, which puts button 11 at 392.
    EXPECT_EQ(page.GetButton(11)->GetY(), 40.0f + 32.0f * 11.0f);
    for (int32_t i = 0; i < dpRender::kSwitchCount; ++i)
    {
        SCOPED_TRACE(i);
        const bool before = *dpRender::GetSwitch(i);
        // Copied into a string, so the comparisons after each press are by text and do not depend
        // on the button's own buffer.
        const std::string label = page.GetButton(i)->GetText();
        page.GetButton(i)->Activate();
        EXPECT_NE(*dpRender::GetSwitch(i), before);
        EXPECT_NE(label, page.GetButton(i)->GetText());
        // The label names the new state: a switch that was on must now read "disabled". Neither
        // word contains the other, so a match is unambiguous.
        EXPECT_NE(std::string(page.GetButton(i)->GetText()).find(before ? "disabled" : "enabled"), std::string::npos);
        page.GetButton(i)->Activate();
        EXPECT_EQ(*dpRender::GetSwitch(i), before);
        EXPECT_EQ(label, page.GetButton(i)->GetText());
    }
    // The loop left every switch as it found it, so this single press by index turns terrain off.
    page.Press(2);
    EXPECT_FALSE(gfxRender_GetSwitches().terrain);
    // Index 12 is past the switches; the thirteenth control is the last one and sets
    // printRenderTargets.
    EXPECT_EQ(dpRender::GetSwitch(12), nullptr);
    page.GetControls().back()->Activate();
    EXPECT_TRUE(gfxRender_GetSwitches().printRenderTargets);
}

TEST_F(RenderPagesTest, OneShotPagesActOnEachOpening)
{
    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    dpToggleHUD toggleHud;
    dpShowObjectiveMarkers markers;
    dpToggleAA toggleAA;
    // No "ObjectiveMarkers" element: opening changes nothing.
    markers.Open();
    markers.Close();
    EXPECT_TRUE(hud->IsShowHUD());
    EXPECT_EQ(hud->FindElement("ObjectiveMarkers"), nullptr);

    toggleHud.Open();
    EXPECT_FALSE(hud->IsShowHUD());
    toggleHud.Close();
    EXPECT_FALSE(hud->IsShowHUD()) << "closing does not undo";
    toggleHud.Open();
    toggleHud.Close();
    EXPECT_TRUE(hud->IsShowHUD());

    // Added after the page was built and already opened once, so the page has to look the element
    // up by name on opening. The earlier opening left nothing pending: the next one hides the
    // markers.
    gfxObjectiveMarkers* element = hud->AddElementOf<gfxObjectiveMarkers>("ObjectiveMarkers");
    ASSERT_NE(element, nullptr);
    markers.Open();
    EXPECT_TRUE(element->IsHidingMarkers());
    markers.Close();
    markers.Open();
    EXPECT_FALSE(element->IsHidingMarkers());

    toggleAA.Open();
    EXPECT_TRUE(gfxFullScreenEffects_GetDebugToggles().quincunx);
    toggleAA.Close();
    toggleAA.Open();
    EXPECT_FALSE(gfxFullScreenEffects_GetDebugToggles().quincunx);
}
