// The environment page over a stage, a level record and a day flag of its own: controls filled
// at construction, live writes, "Refresh" after another system's change and the day/night label.
#include <gtest/gtest.h>

#include "DevSupport/DebugPages/Rendering/DP_Environment.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"

namespace
{
class EnvironmentPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_stage.FogSettings.FogDensity = 0.25f;
        m_stage.FogSettings.FogColor = maVector4D(1.0f, 0.0f, 0.0f, 1.0f);
        m_stage.SunSettings.specularPower = 40.0f;
        m_stage.ZFar = 9000.0f;
        m_level.SunTheta = 1.5707964f;
        dpEnvironment::SetSourcesOverride(&m_stage, &m_level, &m_day);
    }
    void TearDown() override { dpEnvironment::SetSourcesOverride(nullptr, nullptr, nullptr); }

    static twDebugControlFloat* Slider(const dpEnvironment& page, const char* label)
    {
        return static_cast<twDebugControlFloat*>(page.Find(label));
    }
    static void Edit(twDebugControlFloat* slider, float value)
    {
        slider->SetFocused(true);
        slider->Update(0.0f);
        slider->SetValue(value);
        slider->SetFocused(false);
        slider->Update(0.0f);
    }

    gfxStageSettings m_stage;
    gfxLevelEnvironmentSettings m_level;
    bool m_day = true;
};
}  // namespace

TEST_F(EnvironmentPageTest, RefreshReadsAllButTheKeptFive)
{
    dpEnvironment page;
    EXPECT_EQ(page.GetControls().size(), 38u);
    // Sliders round down to their step; a value on a step keeps it.
    EXPECT_FLOAT_EQ(Slider(page, "Fog Density")->GetValue(), 0.25f);
    EXPECT_EQ(Slider(page, "Far Clip")->GetValue(), 9000.0f);
    EXPECT_NEAR(Slider(page, "Sun Horizontal")->GetValue(), 90.0f, 1e-3f);
    EXPECT_EQ(static_cast<twDebugControlColor*>(page.Find("Fog Color"))->GetColor(), 0xFF0000FFu);
    EXPECT_EQ(Slider(page, "Sun Shininess")->GetValue(), 0.0f);  // kept at 0 until moved

    // Another system changes the fog and the sun: Refresh takes the fog, not the shininess.
    m_stage.FogSettings.FogDensity = 0.5f;
    m_stage.SunSettings.specularPower = 80.0f;
    page.Find("Refresh")->Activate();
    EXPECT_FLOAT_EQ(Slider(page, "Fog Density")->GetValue(), 0.5f);
    EXPECT_EQ(Slider(page, "Sun Shininess")->GetValue(), 0.0f);
    EXPECT_EQ(page.Find("No Such Control"), nullptr);
}

TEST_F(EnvironmentPageTest, ControlsWriteTheLiveValues)
{
    dpEnvironment page;
    Edit(Slider(page, "Rain"), 0.75f);
    Edit(Slider(page, "Sun Shininess"), 120.0f);
    Edit(Slider(page, "Bloom-Scale"), 0.5f);
    Edit(Slider(page, "Sun Vertical"), 45.0f);
    EXPECT_FLOAT_EQ(m_stage.Rain, 0.75f);
    EXPECT_FLOAT_EQ(m_stage.SunSettings.specularPower, 120.0f);
    EXPECT_FLOAT_EQ(m_stage.LightSettings.BloomParam.y, 0.5f);
    EXPECT_NEAR(m_level.SunAlpha, 0.7853982f, 1e-5f);
    // A refresh leaves the kept slider where it was set.
    m_stage.SunSettings.specularPower = 3.0f;
    page.Refresh();
    EXPECT_EQ(Slider(page, "Sun Shininess")->GetValue(), 120.0f);
}

TEST_F(EnvironmentPageTest, TheDayNightLabelNamesTheStateAfterThePress)
{
    dpEnvironment page;
    EXPECT_STREQ(page.GetDayButton()->GetText(), "Day/Night: Day");
    page.GetDayButton()->Activate();
    EXPECT_FALSE(m_day);
    EXPECT_STREQ(page.GetDayButton()->GetText(), "Day/Night: Night");
    page.GetDayButton()->Activate();
    EXPECT_TRUE(m_day);
    EXPECT_STREQ(page.GetDayButton()->GetText(), "Day/Night: Day");
}
