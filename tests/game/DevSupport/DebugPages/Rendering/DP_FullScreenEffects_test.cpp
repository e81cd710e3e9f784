// The full-screen effects page on the live effect state: the blur-mode presses, the
// depth-of-field sliders (a value equal to the current one asks for nothing) and the fades.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DevSupport/DebugPages/Rendering/DP_FullScreenEffects.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"

namespace
{
class FullScreenEffectsPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxFullScreenEffects_ResetAll();
        dpFullScreenEffects::ResetPressCount();
    }
    void TearDown() override { gfxFullScreenEffects_ResetAll(); }

    // An edit of the slider that ends with the focus leaving it.
    static void Edit(twDebugControlFloat* slider, float value)
    {
        slider->SetFocused(true);
        slider->Update(0.0f);
        slider->SetValue(value);
        slider->SetFocused(false);
        slider->Update(0.0f);
    }
};
}  // namespace

TEST_F(FullScreenEffectsPageTest, BlurModePressesCycleFromDepthOfField)
{
    dpFullScreenEffects page;
    EXPECT_STREQ(page.GetBlurButton()->GetText(), "None");
    std::vector<std::string> labels;
    std::vector<int32_t> modes;
    for (int press = 0; press < 4; ++press)
    {
        page.GetBlurButton()->Activate();
        labels.push_back(page.GetBlurButton()->GetText());
        modes.push_back(gfxFullScreenEffects_GetState().forcedBlurMode);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"DepthOfField", "RadialBlur", "None", "DepthOfField"}));
    EXPECT_EQ(modes, (std::vector<int32_t>{1, 2, 0, 1}));
}

TEST_F(FullScreenEffectsPageTest, DepthOfFieldSlidersAskOnlyForChanges)
{
    dpFullScreenEffects page;
    const int32_t before = gfxFullScreenEffects_GetState().focusSets;
    Edit(page.GetFocalRange(), page.GetFocalRange()->GetValue());  // its own value
    EXPECT_EQ(gfxFullScreenEffects_GetState().focusSets, before);
    Edit(page.GetFocalDepth(), 1200.0f);
    const gfxFullScreenEffectsState& state = gfxFullScreenEffects_GetState();
    EXPECT_EQ(state.focusSets, before + 1);
    EXPECT_EQ(state.focus.kind, gfxDepthOfFieldFocus_FixedDistance);
    EXPECT_FLOAT_EQ(state.focus.distance, 1200.0f);
    // The next slider keeps the depth just asked for.
    Edit(page.GetBlurSize(), 2.0f);
    EXPECT_FLOAT_EQ(state.focus.distance, 1200.0f);
    EXPECT_NEAR(state.focusBlur, 2.0f, 1e-5f);
    EXPECT_EQ(state.focusSets, before + 2);
}

TEST_F(FullScreenEffectsPageTest, FadeButtonsStartFades)
{
    dpFullScreenEffects page;
    const int32_t before = gfxFullScreenEffects_GetState().fades;
    for (twDebugControl* control : page.GetControls())
        if (control->GetText() != nullptr && std::string(control->GetText()).rfind("Start Fade", 0) == 0)
            control->Activate();
    EXPECT_EQ(gfxFullScreenEffects_GetState().fades, before + 2);
}
