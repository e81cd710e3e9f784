// The camera pages over a started camera system: the information page's camera lines with the
// cutscene clock, and the tweakers' slew-camera steps (opening leaves the slew camera, closing
// enters it only while the in-game flow steps frame by frame).
#include <gtest/gtest.h>

#include "Graphics/GFX_RenderSwitches.h"

#include <string>
#include <vector>

#include "AI/Sequences/AI_CutsceneManager.h"
#include "DevSupport/DebugPages/Entities/DP_AIEntity.h"
#include "DevSupport/DebugPages/Cameras/DP_BombCamTweaker.h"
#include "DevSupport/DebugPages/Cameras/DP_CamTweaker.h"
#include "DevSupport/DebugPages/Cameras/DP_CameraInfo.h"
#include "GFX_SlotCameraTestSupport.h"

namespace
{
bool g_frameStepping = false;

class CameraSlewTest : public gfxSlotCameraTest
{
protected:
    void SetUp() override
    {
        gfxSlotCameraTest::SetUp();
        AddAt(maVector3D(0.0f, 50.0f, 0.0f));
        Build();
        gfxCamera_Startup();
        g_frameStepping = false;
        dpCam_SetFrameStepModeHook([] { return g_frameStepping; });
    }
    void TearDown() override
    {
        dpCam_SetFrameStepModeHook(nullptr);
        gfxCamera_Shutdown();
        gfxSlotCameraTest::TearDown();
    }
};

TEST_F(CameraSlewTest, CameraLinesCarryTheCutsceneClock)
{
    std::vector<std::string> lines = dpCameraInfo::BuildCameraLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Camera Manipulators:");
    EXPECT_EQ(lines[2].rfind("Current FOV : ", 0), 0u);
    EXPECT_EQ(lines[3], "Cutscene Time : 0.00");  // no cutscene manager
}

TEST_F(CameraSlewTest, TweakersLeaveTheSlewCameraAndEnterItOnlyWhenFrameStepping)
{
    dpCamTweaker follow;
    dpBombCamTweaker bomb;
    for (twDebugPage* page : {static_cast<twDebugPage*>(&follow), static_cast<twDebugPage*>(&bomb)})
    {
        gfxCamera_UseSlewChain();
        ASSERT_TRUE(gfxCamera_IsSlewChainActive());
        page->OnActivate();
        EXPECT_TRUE(gfxCamera_IsMainChainActive()) << page->GetTitle().c_str();
        g_frameStepping = false;
        page->OnDeactivate();
        EXPECT_TRUE(gfxCamera_IsMainChainActive()) << page->GetTitle().c_str();
        page->OnActivate();
        g_frameStepping = true;
        page->OnDeactivate();
        EXPECT_TRUE(gfxCamera_IsSlewChainActive()) << page->GetTitle().c_str();
        gfxCamera_UseMainChain();
    }
    // Without the hook a close never enters it.
    dpCam_SetFrameStepModeHook(nullptr);
    follow.OnActivate();
    follow.OnDeactivate();
    EXPECT_TRUE(gfxCamera_IsMainChainActive());
    // The follow camera tweaker puts the swarms' debug model away; the bomb camera's leaves it.
    gfxRender_GetSwitches().debugModel = true;
    bomb.OnActivate();
    bomb.OnDeactivate();
    EXPECT_TRUE(gfxRender_GetSwitches().debugModel);
    follow.OnActivate();
    follow.OnDeactivate();
    EXPECT_FALSE(gfxRender_GetSwitches().debugModel);
}
TEST_F(CameraSlewTest, TheEntityPagesOrbitCameraGoesOnTheSelectionAndBackOff)
{
    twDebugInput::CreateInstance();
    {
        dpAIEntity page;
        page.PressButton(dpAIEntity::Button_OrbitCamera);  // nothing selected: nothing
        EXPECT_TRUE(gfxCamera_IsMainChainActive());
        page.SelectEntity(0);
        page.PressButton(dpAIEntity::Button_OrbitCamera);
        EXPECT_EQ(gfxCamera_GetOrbitObject(), m_entities[0].get());
        EXPECT_FALSE(gfxCamera_IsMainChainActive());
        page.PressButton(dpAIEntity::Button_OrbitCamera);
        EXPECT_EQ(gfxCamera_GetOrbitObject(), nullptr);
        EXPECT_TRUE(gfxCamera_IsMainChainActive());
    }
    twDebugInput::DestroyInstance();
}
}  // namespace
