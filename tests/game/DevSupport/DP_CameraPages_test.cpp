// The follow camera tweaker over two attribute sets of its own and the camera information page
// without a running camera: set switching, the groups by "CameraStyle", live edits, the save of
// the camera folder and the blender slots' lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DS_TestFont.h"
#include "Database/DB_Folder.h"
#include "Database/DB_TreeFixture.h"
#include "Database/DB_XmlObjectFile.h"
#include "DevSupport/DebugPages/Cameras/DP_CamTweaker.h"
#include "DevSupport/DebugPages/Cameras/DP_CameraInfo.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugSave.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Metagame/State/ME_GameState.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "PM_RenderControl.h"
#include "TW_TestSupport.h"

namespace
{
class CameraPagesTest : public tdbFixture
{
protected:
    void SetUp() override
    {
        tdbFixture::SetUp();
        pmRenderControl_SetApplicationActive(true);
        ASSERT_NE(dsTest_ManageFont(m_files), nullptr);
        // Camera slots start at weight 0 whatever an earlier test of this program blended.
        gfxCamera_ResetBlends();
        meGameState::CreateInstance();
        twDebugInput::CreateInstance();
        twDebugPageManager::CreateInstance();
        m_normal.Name = "Standard";
        m_normal.Fov = 55.0f;
        m_nearGround.Name = "Low";
        m_nearGround.Fov = 70.0f;
        m_nearGround.OLD.TargetOffset.z = 300.0f;
        dpCamTweaker::SetAttributeSetsOverride(&m_normal, &m_nearGround);
    }
    void TearDown() override
    {
        dpCamTweaker::SetAttributeSetsOverride(nullptr, nullptr);
        twDebugSave_SetDesignSourceRoot(nullptr);
        twDebugPageManager::DestroyInstance();
        twDebugInput::DestroyInstance();
        meGameState::DestroyInstance();
        pmFont_ShutdownManagedFonts();
        tdbFixture::TearDown();
    }

    twScopedEnvironment m_development{{"tarnwing", "-serve", "127.0.0.1"}};
    pmTestControl m_control{pmBackEnd_Null, 640, 360};
    pmTestFiles m_files;
    gfxFollowPlaneCameraManipulatorDB m_normal, m_nearGround;
};

std::vector<int32_t> VisibleSliders(const dpCamTweaker& page)
{
    std::vector<int32_t> visible;
    for (int32_t i = 0; i < dpCamTweaker::kSliderCount; ++i)
        if (!page.GetSlider(i)->IsHidden())
            visible.push_back(i);
    return visible;
}
}  // namespace

TEST_F(CameraPagesTest, SwitchingTheSetTwiceRestoresTheSliders)
{
    dpCamTweaker page;
    EXPECT_TRUE(page.IsEditingNormalSet());
    EXPECT_FLOAT_EQ(page.GetSlider(0)->GetValue(), 55.0f);
    page.SwitchAttributeSet();
    EXPECT_FALSE(page.IsEditingNormalSet());
    EXPECT_FLOAT_EQ(page.GetSlider(0)->GetValue(), 70.0f);
    EXPECT_FLOAT_EQ(page.GetSlider(7)->GetValue(), 300.0f);
    EXPECT_EQ(page.BuildLines()[1], "Near Ground Attributes: Low (0.00) (editing)");
    page.SwitchAttributeSet();
    EXPECT_FLOAT_EQ(page.GetSlider(0)->GetValue(), 55.0f);
    EXPECT_FLOAT_EQ(page.GetSlider(7)->GetValue(), 400.0f);
    EXPECT_EQ(page.BuildLines()[0], "Current Attributes: Standard (1.00) (editing)");
    // A slider writes straight into the set it is bound to.
    page.GetSlider(9)->SetValue(0.5f);
    EXPECT_FLOAT_EQ(m_normal.RollLag, 0.5f);
    EXPECT_FLOAT_EQ(m_nearGround.RollLag, 0.04f);
}

// The loader makes the page before the follow camera: it finds no sets then, and takes the live
// ones when it opens (a slider bound to nothing shows 0 and edits nothing).
TEST_F(CameraPagesTest, ThePageMadeBeforeTheCameraBindsItsSetsWhenItOpens)
{
    dpCamTweaker::SetAttributeSetsOverride(nullptr, nullptr);
    dpCamTweaker page;
    EXPECT_FLOAT_EQ(page.GetSlider(0)->GetValue(), 0.0f);
    dpCamTweaker::SetAttributeSetsOverride(&m_normal, &m_nearGround);
    page.Open();
    EXPECT_FLOAT_EQ(page.GetSlider(0)->GetValue(), 55.0f);
    page.GetSlider(9)->SetValue(0.5f);
    EXPECT_FLOAT_EQ(m_normal.RollLag, 0.5f);
    page.Close();
}

TEST_F(CameraPagesTest, CameraStyleFourShowsTheNewStyleGroup)
{
    dpCamTweaker page;
    std::vector<int32_t> classic;
    for (int32_t i = 0; i <= 14; ++i)
        classic.push_back(i);
    const std::vector<int32_t> newStyle = {0, 9, 15, 16, 17, 18, 19, 20, 21, 22};
    for (const auto& c : {std::pair<int32_t, std::vector<int32_t>>{0, classic}, {4, newStyle}, {3, classic}})
    {
        meGameState::GetInstance()->CameraStyle = c.first;
        page.LayOut();
        EXPECT_EQ(VisibleSliders(page), c.second) << c.first;
        // The two buttons always show, laid out after the visible sliders 35 pixels apart.
        const twDebugControl* last = page.GetAllControls().back();
        EXPECT_FALSE(last->IsHidden());
        EXPECT_FLOAT_EQ(last->GetY(), 128.0f + 35.0f * float(c.second.size() + 1));
    }
}

TEST_F(CameraPagesTest, SaveWritesTheCameraFolder)
{
    twScopedTempDir directory;
    dbFolder* camera = root->CreateFolderPath("global/camera");
    Make<gfxFollowPlaneCameraManipulatorDB>(camera, "Standard")->Fov = 61.0f;
    Make<gfxFollowPlaneCameraManipulatorDB>(root->CreateFolderPath("global/camera/low"), "Low")->Fov = 72.0f;
    dpCamTweaker page;
    EXPECT_FALSE(page.Save());  // no design-source root
    twDebugSave_SetDesignSourceRoot("design");
    ASSERT_TRUE(page.Save());
    dbFolder* readBack = root->CreateFolderPath("readback");
    // The font's test files moved the file layer's root: the files are read by their full paths.
    for (const char* file : {"design/database/global/camera/standard.db.xml", "design/database/global/camera/low/low.db.xml"})
        ASSERT_TRUE(dbXmlObjectReader_ReadFileInto(types, readBack, std::filesystem::absolute(file).c_str())) << file;
    ASSERT_EQ(readBack->GetObjectCount(), 2u);
    EXPECT_FLOAT_EQ(static_cast<gfxFollowPlaneCameraManipulatorDB*>(readBack->GetObjectAt(0))->Fov, 61.0f);
    EXPECT_FLOAT_EQ(static_cast<gfxFollowPlaneCameraManipulatorDB*>(readBack->GetObjectAt(1))->Fov, 72.0f);
}

TEST_F(CameraPagesTest, InformationPageSlotsAndSliders)
{
    meGameState::GetInstance()->SetDefaultFOV(65.0f);
    dpCameraInfo page;
    EXPECT_FLOAT_EQ(page.GetFieldOfViewSlider()->GetValue(), 65.0f);
    EXPECT_FLOAT_EQ(page.GetSlewSlider()->GetValue(), 1.0f);
    const std::vector<dpCameraInfo::SlotLine> slots = dpCameraInfo::BuildSlotLines();
    ASSERT_EQ(slots.size(), 23u);
    EXPECT_EQ(slots[2].text, "0.00   FollowPlane");
    EXPECT_EQ(slots[22].text, "0.00   Spectator");
    for (const dpCameraInfo::SlotLine& line : slots)
    {
        EXPECT_EQ(line.colour, 0xC0C0C0FFu) << line.text;  // weight 0: grey
        EXPECT_EQ(line.barColour, 0u) << line.text;        // and no bar
    }
    EXPECT_EQ(dpCameraInfo::BuildCameraLines(), (std::vector<std::string>{"Camera Manipulators:"}));
    EXPECT_STREQ(dpCamera_SlotName(14), "Bombing");
    EXPECT_STREQ(dpCamera_SlotName(23), "");
    page.Render();
}
