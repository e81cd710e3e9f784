/*
 * Edits the ocean's colour, noise, animation speed and height from debug controls. Noise and speed
 * are written straight into the level's ocean record, which may be absent, while colour and height
 * go through gfxOcean. OnActivate loads the controls again from the current values, and Render
 * adds the normal map view and the water's text lines.
 */
#include "DevSupport/DebugPages/Rendering/DP_Water.h"

#include <algorithm>

#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_Ocean.h"
#include "Graphics/Environmental/GFX_Water.h"
#include "Tracing/CR_Log.h"

namespace
{
// The level's ocean record, which the page edits in place.
gfxOceanSettings* dpWater_Settings() { return const_cast<gfxOceanSettings*>(gfxWater::GetOceanSettings()); }

// No callback is attached yet, so setting the start value here cannot reach OnSlider. The caller
// attaches it and adds the slider to the page.
twDebugControlFloat* dpWater_Slider(const char* label, float minimum, float maximum, float step, float value, float y)
{
    twDebugControlFloat* slider = new twDebugControlFloat(label);
    slider->SetRange(minimum, maximum, step);
    slider->SetValue(value);
    slider->SetPosition({64.0f, y});
    return slider;
}
}  // namespace

dpWater::dpWater() : twDebugPage("Water", "Tarnwing", twDebugPage::kInputFlag)
{
    // May be null, in which case the three sliders tied to the record start at 0; colour and
    // height do not need it.
    const gfxOceanSettings* settings = dpWater_Settings();
    m_colour = new twDebugControlColor("Ocean Water Color");
    m_colour->SetColor(twDebugColour_FromFloats(gfxOcean::GetWaterColour()));
    m_colour->SetPosition({64.0f, 50.0f});
    m_colour->SetCallback([](twDebugControlColor* control, void* page) {
        static_cast<dpWater*>(page)->SetOceanColour(control->GetColor());
    }, this);
    AddControl(m_colour);
    m_scale = dpWater_Slider("Scale", 0.0f, 5.0f, 0.01f, settings != nullptr ? settings->NoiseScale : 0.0f, 78.0f);
    m_strength = dpWater_Slider("Strength", 0.0f, 100.0f, 0.1f, settings != nullptr ? settings->NoiseStrength : 0.0f, 106.0f);
    m_speed = dpWater_Slider("Animation Speed", 0.0f, 5.0f, 0.01f, settings != nullptr ? settings->AnimationSpeed : 0.0f,
                             134.0f);
    m_height = dpWater_Slider("Ocean Height", -200.0f, 200.0f, 1.0f, gfxOcean::GetHeight(), 162.0f);
    for (twDebugControlFloat* slider : {m_scale, m_strength, m_speed, m_height})
    {
        slider->SetCallback(&OnSlider, this);
        AddControl(slider);
    }
}

// The values may have changed since the page was built or last shown. Without an ocean record the
// scale, strength and speed sliders keep what they had.
void dpWater::OnActivate()
{
    twDebugPage::OnActivate();
    m_colour->SetColor(twDebugColour_FromFloats(gfxOcean::GetWaterColour()));
    if (const gfxOceanSettings* settings = dpWater_Settings())
    {
        m_scale->SetValue(settings->NoiseScale);
        m_strength->SetValue(settings->NoiseStrength);
        m_speed->SetValue(settings->AnimationSpeed);
    }
    m_height->SetValue(gfxOcean::GetHeight());
}

void dpWater::SetOceanColour(uint32_t colour)
{
    const maVector4D floats = twDebugColour_ToFloats(colour);
    gfxOcean::SetWaterColour(floats.x, floats.y, floats.z, floats.w);
    // Read back so that the log shows what the ocean reports after the change and not what was
    // asked for.
    const maVector4D stored = gfxOcean::GetWaterColour();
    crLog_Info("dpWater - ocean colour %.4f %.4f %.4f %.4f\n", double(stored.x), double(stored.y), double(stored.z),
               double(stored.w));
}

void dpWater::OnSlider(twDebugControlFloat* control, void* data)
{
    const dpWater* page = static_cast<const dpWater*>(data);
    // Height is handled first because it is not part of the ocean record and has to work without
    // one.
    if (control == page->m_height)
    {
        gfxOcean::SetHeight(std::clamp(control->GetValue(), -200.0f, 200.0f));
        return;
    }
    gfxOceanSettings* settings = dpWater_Settings();
    if (settings == nullptr)
        return;
    // A control that is neither scale nor strength is taken as animation speed, so a further
    // slider on this callback needs its own case.
    float* field = control == page->m_scale ? &settings->NoiseScale
                   : control == page->m_strength ? &settings->NoiseStrength
                                                 : &settings->AnimationSpeed;
    *field = control->GetValue();
}

std::vector<std::string> dpWater::BuildLines() { return gfxWater::DebugPageLines(); }

void dpWater::Render()
{
    twDebugPage::Render();
    gfxOcean::DrawNormalMapDebug();
    const float step = twDebug_LineStep(0.7f, 2.5f);
    float y = 256.0f;
    for (const std::string& line : BuildLines())
    {
        // Moves down before printing, so the first line sits one step below 256.
        y += step;
        twDebug_PrintText(line.c_str(), 44.0f, y, 0.7f, twDebugColour_White);
    }
}
