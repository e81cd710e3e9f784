// The bomb camera tweaker: camera sliders bound to the attributes, HUD sliders over the
// "BombIndicator" element, and a page built without the element that edits nothing.
#include <gtest/gtest.h>

#include "DevSupport/DebugPages/Cameras/DP_BombCamTweaker.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Graphics/Scene/HUD/GFX_HUDElement.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"

namespace
{
void EditBomb(twDebugControlFloat* slider, float value)
{
    slider->SetFocused(true);
    slider->Update(0.0f);
    slider->SetValue(value);
    slider->SetFocused(false);
    slider->Update(0.0f);
}
}  // namespace

TEST(BombCamTweakerPage, SlidersEditTheCameraAndTheSight)
{
    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    gfxHUDElement* sight = hud->AddElement("BombIndicator");
    sight->SetFloat(9, 0.0f);  // an element without a definition grows its list
    sight->SetFloat(5, 300.0f);
    gfxBombingCameraAttributes attributes;
    {
        dpBombCamTweaker page(&attributes);
        EXPECT_EQ(page.GetElement(), sight);
        EXPECT_EQ(page.GetControls().size(), 14u);
        EXPECT_FLOAT_EQ(page.FindSlider("Field of View")->GetValue(), 38.0f);
        EXPECT_FLOAT_EQ(page.FindSlider("Max Sight Radius")->GetValue(), 300.0f);
        page.FindSlider("Pivot Offset")->SetValue(-12.0f);
        EXPECT_FLOAT_EQ(attributes.Pivot, -12.0f);
        EditBomb(page.FindSlider("Max Sight Radius"), 450.0f);
        EXPECT_FLOAT_EQ(sight->GetFloat(5), 450.0f);
        EXPECT_EQ(page.FindSlider("No Such Slider"), nullptr);
    }
    gfxHUDManager::DestroyInstance();
    // No HUD element: the page is built and its HUD sliders edit nothing.
    dpBombCamTweaker bare(&attributes);
    EXPECT_EQ(bare.GetElement(), nullptr);
    EditBomb(bare.FindSlider("Transition Time"), 1.0f);
    bare.Open();
    bare.Close();
    // A HUD made after the page: the opening finds its element.
    gfxHUDManager* later = gfxHUDManager::CreateInstance(1);
    gfxHUDElement* found = later->AddElement("BombIndicator");
    found->SetFloat(9, 2.0f);
    bare.Open();
    EXPECT_EQ(bare.GetElement(), found);
    EXPECT_FLOAT_EQ(bare.FindSlider("Transition Time")->GetValue(), 2.0f);
    bare.Close();
    gfxHUDManager::DestroyInstance();
}
