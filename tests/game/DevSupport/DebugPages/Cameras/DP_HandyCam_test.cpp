// The hand-held camera page: the components button's thirteen presses by key, "Next Mode"
// wrapping from the last mode, "None" on opening without a mode, the graph's history kept while
// off, the steps of the camera's change it graphs, the title the camera looks for, and the save's refusals and file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "DS_TestPages.h"
#include "Database/DB_Folder.h"
#include "DevSupport/DebugPages/Cameras/DP_HandyCam.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugSave.h"
#include "Graphics/Effects/GFX_SpeedLines.h"
#include "Graphics/Scene/Effects/GFX_EffectRecords.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Graphics/Simulation/Cameras/GFX_HandyCam.h"
#include "Maths/MA_Scalar.h"

namespace
{
class HandyCamPageTest : public dsPageTest
{
protected:
    void SetUp() override
    {
        dsPageTest::SetUp();
        dbObjectManager::Instance()->Clear();
        dbFolder* modes = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(dpHandyCam::kModesFolder);
        for (const char* name : {"None", "Calm", "Rough"})
        {
            dbNamedObject* mode = dbTypeManager::Instance()->CreateObject(gfxHandyCamMode::GetStaticObjectType()->GetTypeName(), name);
            ASSERT_NE(mode, nullptr);
            modes->AddObject(mode, false);
        }
        gfxCamera_GetHandyCamManipulator()->Reset();
    }
    void TearDown() override
    {
        gfxCamera_GetHandyCamManipulator()->Reset();
        twDebugSave_SetDesignSourceRoot(nullptr);
        twDebugPageManager::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        dsPageTest::TearDown();
    }
    static const char* CurrentName()
    {
        const gfxHandyCamMode* mode = gfxCamera_GetHandyCamManipulator()->GetMode();
        return mode != nullptr ? mode->GetName() : "";
    }
    static std::string Keys(int32_t downs, int32_t presses)
    {
        std::string keys = "t . a .";
        for (int32_t i = 0; i < downs; ++i)
            keys += " d .";
        for (int32_t i = 0; i < presses; ++i)
            keys += " a .";
        return keys;
    }
};
}  // namespace

TEST_F(HandyCamPageTest, ButtonsByKey)
{
    const struct
    {
        const char* name;
        int32_t downs, presses;
        const char* mode;
        uint32_t rotational;
    } cases[] = {
        {"opening without a mode selects None", 0, 0, "None", 0},
        {"Next Mode", 0, 1, "Calm", 0},
        {"Next Mode on the last mode wraps to the first", 0, 3, "None", 0},
        {"RotationalComponents once", 3, 1, "None", 1},
        {"RotationalComponents thirteen times returns", 3, 13, "None", 0},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        gfxCamera_GetHandyCamManipulator()->Reset();
        dpHandyCam& page = Start<dpHandyCam>(Keys(test.downs, test.presses));
        Run();
        EXPECT_STREQ(CurrentName(), test.mode);
        const gfxHandyCamMode* mode = gfxCamera_GetHandyCamManipulator()->GetMode();
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->RotationalComponents, test.rotational);
        EXPECT_EQ(std::string(page.GetRotationalButton()->GetText()), "RotationalComponents (" + std::to_string(test.rotational) + ")");
        const_cast<gfxHandyCamMode*>(mode)->RotationalComponents = 0;
    }
}

TEST_F(HandyCamPageTest, ThePageIsTheOneTheCameraLooksFor)
{
    dpHandyCam& page = Start<dpHandyCam>("t . a .");
    Run();
    // The camera keeps its mode while the page of this title is the one shown.
    EXPECT_STREQ(page.GetTitle().c_str(), gfxCamera_HandHeldTweakerTitle);
    EXPECT_TRUE(Manager().IsShown() && page.IsOpen());
}

TEST_F(HandyCamPageTest, SlidersEditTheCurrentModeAndTheGraphKeepsItsHistoryWhileOff)
{
    dpHandyCam& page = Start<dpHandyCam>("t . a . d . r .");
    Run();
    const gfxHandyCamMode* mode = gfxCamera_GetHandyCamManipulator()->GetMode();
    ASSERT_NE(mode, nullptr);
    // "Strength" (scale 3, step 0.03): one step up from its 1.0, written into the mode.
    EXPECT_GT(mode->Strength, 1.0f);
    EXPECT_LT(mode->Strength, 1.031f);
    EXPECT_STREQ(page.GetNextModeButton()->GetText(), "Next Mode (Calm)");

    page.UpdateAlways(0.1f);
    EXPECT_EQ(page.GetHistory(0).size(), size_t(dpHandyCam::kHistory));
    page.GetGraphSwitch()->Activate();
    page.UpdateAlways(0.1f);
    const float newest = page.GetHistory(0)[0];
    page.GetGraphSwitch()->Activate();
    page.UpdateAlways(0.1f);
    page.UpdateAlways(0.1f);
    EXPECT_EQ(page.GetHistory(0)[0], newest) << "nothing recorded while off";
    EXPECT_EQ(page.GetHistory(4)[1], 0.0f);
}

// The camera keeps its change's step and the smoothed step from its own updates: a graph switched
// on while the camera has been turning starts from the camera's step, not from a jump off zero.
TEST_F(HandyCamPageTest, TheGraphShowsTheStepsTheCameraKeeps)
{
    dpHandyCam& page = Start<dpHandyCam>("t . a .");
    Run();
    gfxHandyCamMode* mode = gfxHandyCamManipulator_FindMode("Calm");
    ASSERT_NE(mode, nullptr);
    mode->RotationalComponents = 1;
    mode->CameraChangeMagnifier = 50.0f;
    gfxHandyCamManipulator* camera = gfxCamera_GetHandyCamManipulator();
    camera->SetMode(mode);
    // The camera reads its turn through the maths' arc-cosine table, which start-up fills.
    maFastArcCos_Initialise();
    slCameraContext context(slCameraContextForm_Matrix);
    // A turn that speeds up by 0.02 rad a second, one-second updates.
    float yaw = 0.0f;
    float before = camera->GetChangeMagnification();
    float smoothed = 0.0f;
    for (int32_t i = 1; i <= 4; ++i)
    {
        yaw += 0.02f * float(i);
        slCameraFrame frame{maMatrix4x4_Identity, 1.0f};
        frame.matrix.m[0][0] = std::cos(yaw);
        frame.matrix.m[0][2] = -std::sin(yaw);
        frame.matrix.m[2][0] = std::sin(yaw);
        frame.matrix.m[2][2] = std::cos(yaw);
        context.SetMatrix(frame, true);
        camera->UpdateWithTime(1.0f, &context);
        const float step = camera->GetChangeMagnification() - before;
        before = camera->GetChangeMagnification();
        smoothed += 0.1f * (step - smoothed);
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(camera->GetChangeDerivative(), step);
        EXPECT_FLOAT_EQ(camera->GetSmoothedChangeDerivative(), smoothed);
    }
    EXPECT_GT(camera->GetChangeMagnification(), 1.0f);
    EXPECT_GT(camera->GetChangeDerivative(), 0.0f);
    page.GetGraphSwitch()->Activate();
    page.UpdateAlways(0.1f);
    float samples[gfxHandyCamManipulator::ChangeSampleCount];
    camera->GetChangeSamples(samples);
    const float expected[] = {camera->GetChangeMagnification(), camera->GetChangeDerivative(),
                              camera->GetSmoothedChangeDerivative()};
    for (uint32_t i = 0; i < dpHandyCam::kHistoryCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.GetHistory(i)[0], samples[i]);
        if (i < 3)
            EXPECT_EQ(samples[i], expected[i]);
        else
            EXPECT_GT(samples[i], 0.0f) << "the turn change and the turn speed of a turning camera";
    }
    // The step graphed is the camera's last, well below the change itself.
    EXPECT_LT(page.GetHistory(1)[0], page.GetHistory(0)[0] - 1.0f);
    // A camera back at its start keeps no step.
    camera->Reset();
    EXPECT_EQ(camera->GetChangeDerivative(), 0.0f);
    EXPECT_EQ(camera->GetSmoothedChangeDerivative(), 0.0f);
    page.GetGraphSwitch()->Activate();
}

TEST_F(HandyCamPageTest, SaveIsRefusedWithoutARootAndWritesOneFileUnderIt)
{
    dbFolder* camera = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/camera");
    ASSERT_NE(camera, nullptr);
    Start<dpHandyCam>("t .");
    EXPECT_FALSE(dpHandyCam::Save()) << "no design-source root";
    twScopedTempDir scratch;
    const std::string root = scratch.Path() + "/design";
    twDebugSave_SetDesignSourceRoot(root.c_str());
    ASSERT_TRUE(dpHandyCam::Save());
    const std::string file = root + "/common/database/cameraeffects.db.xml";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), 0u);
}

TEST_F(HandyCamPageTest, RefreshEffectReappliesTheSpeedLineSettings)
{
    gfxSpeedLinesState& state = gfxSpeedLines_GetState();
    const gfxSpeedLinesState before = state;
    gfxSpeedLinesProperties properties;
    properties.SpawnDelayMin = 0.05f;
    properties.SpawnDelayMax = 0.05f;
    properties.SpawnDelayMaxSpeed = 100.0f;
    state.properties = &properties;
    state.spawnInterval = 1.0f;
    state.spawnDelayMultiplier = 1.0f;
    Start<dpSpeedLineTweaker>("t . a .");
    Run();
    EXPECT_EQ(state.spawnInterval, 1.0f) << "opening the page applies nothing";
    Start<dpSpeedLineTweaker>("t . a . a .");
    Run();
    EXPECT_NEAR(state.spawnInterval, 0.05f, 1e-5f);
    state = before;
}
