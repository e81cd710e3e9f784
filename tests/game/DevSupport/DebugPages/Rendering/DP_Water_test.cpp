// The water page over a started water with an ocean record: controls filled from the record, the
// height slider's ends, the colour conversion and the text lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DevSupport/DebugPages/Rendering/DP_Water.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_Ocean.h"
#include "Graphics/Environmental/GFX_Water.h"

namespace
{
class WaterPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_ocean.Height = 12.0f;
        m_ocean.NoiseScale = 0.07f;
        m_ocean.AnimationSpeed = 1.4f;
        m_ocean.ReflectionHeight = 3.0f;
        gfxWater::Startup(false, &m_ocean, &m_shiny);
    }
    void TearDown() override { gfxWater::Shutdown(); }

    static void Edit(twDebugControlFloat* slider, float value)
    {
        slider->SetFocused(true);
        slider->Update(0.0f);
        slider->SetValue(value);
        slider->SetFocused(false);
        slider->Update(0.0f);
    }

    gfxOceanSettings m_ocean;
    gfxShinyWaterSettings m_shiny;
};
}  // namespace

TEST_F(WaterPageTest, ControlsStartFromTheRecordAndWriteIt)
{
    dpWater page;
    EXPECT_EQ(page.GetOceanHeight()->GetValue(), 12.0f);
    EXPECT_NEAR(page.GetScale()->GetValue(), 0.07f, 1e-5f);
    EXPECT_NEAR(page.GetAnimationSpeed()->GetValue(), 1.4f, 1e-5f);
    Edit(page.GetScale(), 2.5f);
    Edit(page.GetStrength(), 40.0f);
    Edit(page.GetAnimationSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(m_ocean.NoiseScale, 2.5f);
    EXPECT_FLOAT_EQ(m_ocean.NoiseStrength, 40.0f);
    EXPECT_FLOAT_EQ(m_ocean.AnimationSpeed, 0.5f);
    // The height ends exactly at the slider's ends.
    for (const auto& c : {std::pair<float, float>{250.0f, 200.0f}, {200.0f, 200.0f}, {-200.0f, -200.0f}, {-999.0f, -200.0f}})
    {
        Edit(page.GetOceanHeight(), c.first);
        EXPECT_EQ(gfxOcean::GetHeight(), c.second) << c.first;
    }
}

// The loader makes the page before the level's water starts: opening it takes the live values,
// so a colour edit starts from the ocean's colour and a slider leaving the focus writes back the
// value it read.
TEST_F(WaterPageTest, ThePageMadeBeforeTheWaterTakesItsValuesWhenItOpens)
{
    gfxWater::Shutdown();
    dpWater page;
    EXPECT_EQ(page.GetColour()->GetColor(), 0x00000000u);
    EXPECT_EQ(page.GetScale()->GetValue(), 0.0f);
    m_ocean.WaterColor = maVector4D(0.5f, 0.25f, 1.0f, 1.0f);
    gfxWater::Startup(false, &m_ocean, &m_shiny);
    page.Open();
    EXPECT_EQ(page.GetColour()->GetColor(), 0x7F3FFFFFu);
    EXPECT_EQ(page.GetOceanHeight()->GetValue(), 12.0f);
    EXPECT_NEAR(page.GetScale()->GetValue(), 0.07f, 1e-5f);
    EXPECT_NEAR(page.GetAnimationSpeed()->GetValue(), 1.4f, 1e-5f);
    Edit(page.GetScale(), page.GetScale()->GetValue());
    EXPECT_NEAR(m_ocean.NoiseScale, 0.07f, 1e-5f);
    page.Close();
}

TEST_F(WaterPageTest, ColoursAndLines)
{
    dpWater page;
    page.SetOceanColour(0xFF0000FFu);
    const maVector4D colour = gfxOcean::GetWaterColour();
    EXPECT_EQ(colour.x, 1.0f);
    EXPECT_EQ(colour.y, 0.0f);
    EXPECT_EQ(colour.z, 0.0f);
    EXPECT_EQ(colour.w, 1.0f);
    EXPECT_EQ(gfxWater::GetWaterColour()[0], 1.0f);
    EXPECT_EQ(twDebugColour_FromFloats(maVector4D(0.5f, 0.25f, 1.0f, 1.0f)), 0x7F3FFFFFu);
    EXPECT_EQ(twDebugColour_FromFloats(twDebugColour_ToFloats(0x12345678u)), 0x12345678u);
    // No sampled water height: only the reflection height line.
    EXPECT_EQ(dpWater::BuildLines(), std::vector<std::string>{"Water reflection height: 3.000000"});
}
