// The bomb camera tweaker: camera sliders bound to the attributes, HUD sliders over the
// "BombIndicator" element, and a page built without the element that edits nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "DevSupport/DebugPages/Cameras/DP_BombCamTweaker.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Simulation/Cameras/GFX_CameraRecords.h"
#include "Graphics/Scene/HUD/GFX_HUDElement.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "TW_TestSupport.h"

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

// The game's own "BombIndicator" record fits the page: each HUD slider shows its float as it is
// (inside the slider's range, on its step), so a step moves the value by one step and no more.
TEST(BombCamTweakerPage, TheSightRecordFitsTheSliders)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
    dbTypeManager::Instance()->ResolveAll();
    dbObjectManager::Instance()->Clear();
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
    const std::string xml = twReadFile(std::string(source) + "/data/databases/global/hud/BombIndicator.db.xml");
    ASSERT_FALSE(xml.empty());
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), folder, xml.c_str()));
    const auto* record = dynamic_cast<const gfxHUDElementDef*>(folder->FindObject("BombIndicator"));
    ASSERT_NE(record, nullptr);
    {
        // As in a mission: the page first, then the HUD, whose element takes the record.
        gfxBombingCameraAttributes attributes;
        dpBombCamTweaker page(&attributes);
        gfxHUDManager::CreateInstance(1)->AddElement("BombIndicator");
        page.Open();
        ASSERT_NE(page.GetElement(), nullptr);
        // The colour control starts from the sight's colour too (it kept white, and its first
        // edit wrote white over the sight's colour).
        const twDebugControlColor* colour = nullptr;
        for (twDebugControl* control : page.GetControls())
            if (auto* c = dynamic_cast<const twDebugControlColor*>(control))
                colour = c;
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(colour->GetColor(), 0xFFFFFFC0u);
        const struct
        {
            const char* label;
            int32_t index;
        } sliders[] = {{"Darkened Radius", 0},      {"Darkness Height", 2},      {"Max Sight Radius Alt", 3},
                       {"Min Sight Radius Alt", 4}, {"Max Sight Radius", 5},     {"Min Sight Radius", 6},
                       {"Minimum bombing height", 8}, {"Interpolate Speed", 7}, {"Transition Time", 9}};
        for (const auto& s : sliders)
        {
            const twDebugControlFloat* slider = page.FindSlider(s.label);
            ASSERT_NE(slider, nullptr) << s.label;
            const float value = record->Floats[s.index];
            EXPECT_GE(value, slider->GetMinimum()) << s.label;
            EXPECT_LE(value, slider->GetMaximum()) << s.label;
            EXPECT_FLOAT_EQ(slider->GetValue(), value) << s.label << ": not on the slider's step";
        }
        // The larger sight radius at the higher altitude.
        EXPECT_GT(record->Floats[3], record->Floats[4]);
        EXPECT_GT(record->Floats[5], record->Floats[6]);
        page.Close();
    }
    gfxHUDManager::DestroyInstance();
    dbObjectManager::Instance()->Clear();
}
