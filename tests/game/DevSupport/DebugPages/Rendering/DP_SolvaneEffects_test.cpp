// The effects and clouds page: the view mode without impostors and through three sheets, the
// cloud flag buttons by key, the invariance slider's stop at 2 degrees, the shadow caster bits,
// the impostor settings and the shadow maps' update mode the page writes; the bounding-box switch
// by whether the debug primitives' shaders loaded, and the emitters' boxes it draws; the effect
// watcher's line and the clouds' impostering-only switch.
#include <gtest/gtest.h>

#include <string>

#include "DS_TestPages.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "SL_EffectTestSupport.h"
#include "SL_Primitive.h"
#include "DeferredShading/SL_SceneShadows.h"
#include "DevSupport/DebugPages/Rendering/DP_SolvaneEffects.h"
#include "DevSupport/TW_DebugControls.h"
#include "Particles/System/SL_EffectSystemWatcher.h"
#include "SL_CloudImpostors.h"
#include "SL_Clouds.h"

namespace
{
class SolvaneEffectsPageTest : public dsPageTest
{
protected:
    void SetUp() override
    {
        dsPageTest::SetUp();
        m_flags = slClouds_ControlFlags;
        m_casters = slSceneShadow_GetCasterBits();
        m_impostors = slCloudImpostors_GetSettings();
    }
    void TearDown() override
    {
        slEffectSystemWatcher::DestroyInstance();
        slCloudImpostors_GetSettings() = m_impostors;
        slClouds_ControlFlags = m_flags;
        slSceneShadow_SetCasterBits(m_casters);
        dpSolvaneEffects_GetSettings() = dpSolvaneSettings();
        dsPageTest::TearDown();
    }
    // Open, Down to the control at the row (0 the bounding boxes, 1 the view mode, ...), presses.
    static std::string Keys(int32_t row, int32_t presses)
    {
        std::string keys = "t . a .";
        for (int32_t i = 0; i < row; ++i)
            keys += " d .";
        for (int32_t i = 0; i < presses; ++i)
            keys += " a .";
        return keys;
    }
    uint32_t m_flags = 0;
    uint32_t m_casters = 0;
    slCloudImpostorSettings m_impostors;
};
}  // namespace

TEST_F(SolvaneEffectsPageTest, ViewModesWithoutAndWithImpostorSheets)
{
    // Without impostors: 0, 1, 2, 3, then straight back to 0.
    const struct
    {
        int32_t presses;
        int32_t mode;
        const char* label;
    } cases[] = {{1, 1, "Heap"}, {2, 2, "Modules"}, {3, 3, "Cloud: <no impostors>"}, {4, 0, "Rendering"}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.presses);
        dpSolvaneEffects& page = Start<dpSolvaneEffects>(Keys(1, test.presses));
        Run();
        EXPECT_EQ(page.GetViewMode(), test.mode);
        EXPECT_STREQ(page.GetButton(96.0f)->GetText(), test.label);
    }
    // Three sheets: from mode 3, sheets 1 and 2, then mode 0 with the index back at 0.
    int32_t mode = 3, sheet = 0;
    dpSolvaneEffects::NextViewMode(&mode, &sheet, 3);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(sheet, 1);
    dpSolvaneEffects::NextViewMode(&mode, &sheet, 3);
    EXPECT_EQ(sheet, 2);
    dpSolvaneEffects::NextViewMode(&mode, &sheet, 3);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(sheet, 0);
    dpSolvaneEffects::NextViewMode(&mode, &sheet, -1);
    EXPECT_EQ(mode, 1);
}

TEST_F(SolvaneEffectsPageTest, CloudFlagButtonsByKey)
{
    const struct
    {
        const char* name;
        int32_t row;
        uint32_t before;
        uint32_t after;
    } cases[] = {
        {"Clouds only", 6, 0x7u, (0x7u & ~0x2u) | 0x14u},
        {"Impostors only", 7, 0x17u, (0x17u & ~0x14u) | 0x3u},
        {"Clouds-Boxes", 8, 0x7u, 0x107u},
        {"Impostors-Frames", 9, 0x207u, 0x7u},
        {"Clouds - Reset event", 10, 0xFFFFu, 135u},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        slClouds_ControlFlags = test.before;
        dpSolvaneEffects& page = Start<dpSolvaneEffects>(Keys(test.row, 1));
        Run();
        EXPECT_STREQ(page.GetFocusedControl()->GetText(), test.name);
        EXPECT_EQ(slClouds_ControlFlags, test.after);
    }
}

TEST_F(SolvaneEffectsPageTest, InvarianceStopsAtTwoDegreesAndCastersToggle)
{
    // Down to the slider, then Right held with the fast modifier far past the range's end.
    std::string keys = Keys(3, 0) + " f";
    for (int32_t i = 0; i < 150; ++i)
        keys += " fr";
    keys += " .";
    dpSolvaneEffects& page = Start<dpSolvaneEffects>(keys);
    Run();
    twDebugControlFloat* slider = page.GetInvarianceSlider();
    EXPECT_EQ(page.GetFocusedControl(), slider);
    EXPECT_NEAR(slider->GetValue(), 2.0f, 1e-4f) << "90 degrees cannot be set: the slider stops at 2";
    EXPECT_NEAR(dpSolvaneEffects_GetSettings().invarianceRadians, 2.0f * dpSolvaneEffects::kDegreesToRadians, 1e-6f);
    EXPECT_NEAR(slCloudImpostors_GetSettings().regenerationAngle, 2.0f * dpSolvaneEffects::kDegreesToRadians, 1e-6f);

    slSceneShadow_SetCasterBits(slSceneShadowCaster_CityScape | slSceneShadowCaster_Terrain);
    page.GetButton(512.0f)->Activate();
    EXPECT_EQ(slSceneShadow_GetCasterBits(), slSceneShadowCaster_CityScape);
    EXPECT_STREQ(page.GetButton(512.0f)->GetText(), "Csm-Terrain:OFF");
    page.GetButton(544.0f)->Activate();
    EXPECT_EQ(slSceneShadow_GetCasterBits(), 0u);
    EXPECT_STREQ(page.GetButton(544.0f)->GetText(), "Csm-Cityscape:OFF");
    page.GetButton(576.0f)->Activate();
    EXPECT_EQ(dpSolvaneEffects_GetSettings().splitMode, 3);
    page.GetButton(576.0f)->Activate();
    EXPECT_EQ(dpSolvaneEffects_GetSettings().splitMode, 0) << "back to the saved mode";
    EXPECT_STREQ(page.GetButton(128.0f)->GetText(), "Clouds: Impostering Only");
}

// The impostor sliders start at the cloud population's settings and write them; "csm-updateAll"
// puts the shadow maps on mode 3 and back on the mode they had.
TEST_F(SolvaneEffectsPageTest, ImpostorSlidersAndUpdateAllDriveTheRenderersSettings)
{
    slCloudImpostors_GetSettings().startDistance = 250.0f;
    slCloudImpostors_GetSettings().scale = 0.5f;
    slSceneShadow::CreateInstance(slSceneShadow::DefaultTag{}, false);
    slSceneShadow::GetInstance()->SetUpdateMode(1);
    dpSolvaneEffects& page = Start<dpSolvaneEffects>("t . a .");
    Run();
    auto slider = [&](float y) -> twDebugControlFloat* {
        for (twDebugControl* control : page.GetControls())
            if (control->GetY() == y)
                return dynamic_cast<twDebugControlFloat*>(control);
        return nullptr;
    };
    ASSERT_NE(slider(448.0f), nullptr);
    EXPECT_FLOAT_EQ(slider(448.0f)->GetValue(), 250.0f);
    EXPECT_FLOAT_EQ(slider(480.0f)->GetValue(), 0.5f);
    const struct
    {
        float y, value;
        float* setting;
    } edits[] = {{448.0f, 4000.0f, &slCloudImpostors_GetSettings().startDistance},
                 {480.0f, 0.8f, &slCloudImpostors_GetSettings().scale},
                 {160.0f, 1.0f, &slCloudImpostors_GetSettings().regenerationAngle}};
    for (const auto& e : edits)
    {
        slider(e.y)->Change(e.value);
        const float expected = e.y == 160.0f ? e.value * dpSolvaneEffects::kDegreesToRadians : e.value;
        EXPECT_NEAR(*e.setting, expected, 1e-4f) << e.y;
    }
    const int32_t modes[] = {3, 1, 3, 1};
    for (int32_t mode : modes)
    {
        page.GetButton(576.0f)->Activate();
        EXPECT_EQ(slSceneShadow::GetInstance()->GetUpdateMode(), mode);
    }
    slSceneShadow::DestroyInstance();
}

// The line under the invariance slider lists the effect watcher's longest updates while a watcher
// exists, else says none is in use; the impostering button drives the cloud population's switch.
TEST_F(SolvaneEffectsPageTest, TheWatcherLineAndTheImposteringSwitch)
{
    auto slow = slTest_MakePrototype("slowsmoke", {});
    auto slower = slTest_MakePrototype("bigfire", {});
    slEffectSystemWatcher* watcher = slEffectSystemWatcher::CreateInstance();
    watcher->Record(slow.get(), 1.0f);
    watcher->Record(slower.get(), 2.0f);
    // Down to the impostering button and a press; the open page updates every frame.
    dpSolvaneEffects& page = Start<dpSolvaneEffects>(Keys(2, 1));
    EXPECT_STREQ(page.GetButton(192.0f)->GetText(), "[slEffectSystemWatcher not in use]") << "until the first update";
    EXPECT_STREQ(page.GetButton(128.0f)->GetText(), "Clouds: Impostering Only");
    Run();
    EXPECT_STREQ(page.GetButton(192.0f)->GetText(), "Highest CPU: 1:bigfire, 2:slowsmoke, ");
    EXPECT_FALSE(slCloudImpostors_GetSettings().imposteringOnly);
    EXPECT_STREQ(page.GetButton(128.0f)->GetText(), "Clouds: Particles Only");
    slEffectSystemWatcher::DestroyInstance();
    page.Update(1.0f / 30.0f);
    EXPECT_STREQ(page.GetButton(192.0f)->GetText(), "[slEffectSystemWatcher not in use]");
    page.GetButton(128.0f)->Activate();
    EXPECT_TRUE(slCloudImpostors_GetSettings().imposteringOnly);
    EXPECT_STREQ(page.GetButton(128.0f)->GetText(), "Clouds: Impostering Only");
}

// The page starts the debug primitives and its end shuts them down; without their shaders (no
// GL device here) both labels of the bounding-box switch say so and a press draws nothing.
TEST_F(SolvaneEffectsPageTest, TheBoundingBoxSwitchNamesMissingPrimitiveShaders)
{
    ASSERT_EQ(slPrimitive_GetStartupCount(), 0);
    dpSolvaneEffects& page = Start<dpSolvaneEffects>(Keys(0, 1));
    EXPECT_EQ(slPrimitive_GetStartupCount(), 1);
    EXPECT_FALSE(page.PrimitivesLoaded());
    Run();
    twDebugControl* boxes = page.GetFocusedControl();
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(boxes->GetY(), 64.0f);
    EXPECT_STREQ(boxes->GetText(), "Boundingboxes: Off (Primitive shaders not loaded!)");
    page.Render();
    twDebugPageManager::DestroyInstance();
    EXPECT_EQ(slPrimitive_GetStartupCount(), 0);
}

// Each live instance's emitters give their boxes' twelve edges, placed by the instance's effect
// transform; an instance whose emitter has not begun and a finished instance give none.
TEST(SolvaneEffectsBoxes, EveryLiveEmittersBoxPlacedByItsEffectTransform)
{
    auto prototype = slTest_MakePrototype("boxes", {{10.0f, 0.0f, 10.0f, 0}, {10.0f, 0.0f, 10.0f, 0}});
    auto late = slTest_MakePrototype("late", {{10.0f, 5.0f, 10.0f, 0}});
    slEffectSystem system(slEffectSystemSettings{1u << 20, 8, 8, 8});
    const struct
    {
        slEffectPrototype* prototype;
        maVector3D position;
        maVector3D shift;  // the effect transform's translation
        bool finished;
        int32_t boxes;
    } cases[] = {
        {prototype.get(), {100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false, 2},
        {prototype.get(), {-50.0f, 20.0f, 0.0f}, {0.0f, 10.0f, 5.0f}, false, 2},
        {prototype.get(), {0.0f, 0.0f, 300.0f}, {0.0f, 0.0f, 0.0f}, true, 0},
        {late.get(), {0.0f, 0.0f, 600.0f}, {0.0f, 0.0f, 0.0f}, false, 0},
    };
    std::vector<slEffectInstance*> instances;
    for (const auto& c : cases)
    {
        slEffectInstance* instance = system.CreateInstance(c.prototype, nullptr);
        ASSERT_NE(instance, nullptr);
        instance->SetPosition(c.position);
        maMatrix4x4 shift = maMatrix4x4_Identity;
        shift.m[3][0] = c.shift.x;
        shift.m[3][1] = c.shift.y;
        shift.m[3][2] = c.shift.z;
        instance->SetEffectTransform(shift);
        instances.push_back(instance);
    }
    slTest_Frame(system, 1.0f / 30.0f);
    for (size_t i = 0; i < instances.size(); ++i)
        if (cases[i].finished)
            instances[i]->ForceFinish();
    twDebugLineBatch batch;
    dpSolvaneEffects::AddBoundingBoxes(system, &batch);
    int32_t expected = 0;
    for (const auto& c : cases)
        expected += 12 * c.boxes;
    ASSERT_EQ(int32_t(batch.lines.size()), expected);
    // The timed emitters' boxes are the points they stand on: every edge of a box at its
    // instance's position moved by its effect transform, in the page's colour.
    size_t line = 0;
    for (const auto& c : cases)
        for (int32_t n = 0; n < 12 * c.boxes; ++n, ++line)
        {
            SCOPED_TRACE(line);
            const twDebugLineBatch::Line& edge = batch.lines[line];
            EXPECT_FLOAT_EQ(edge.from.x, c.position.x + c.shift.x);
            EXPECT_FLOAT_EQ(edge.from.y, c.position.y + c.shift.y);
            EXPECT_FLOAT_EQ(edge.to.z, c.position.z + c.shift.z);
            EXPECT_EQ(edge.toColour, dpSolvaneEffects::kBoxColour);
        }
}
