/*
 * Builds a page of controls from one table and ties each slider or colour to a value in the
 * running environment. A row's index is the common key: it selects the table entry, the control
 * and the binding handed to the callback. Lookups turn a row's field into a pointer to the live
 * value, or null when its source is absent, and both directions use them: refreshing copies values
 * into the controls, callbacks write them back. The sun's angles take a separate path because they
 * need converting between degrees and radians. Sources are looked up on every access, so no
 * pointer to a stage or level is held between calls.
 */
#include "DevSupport/DebugPages/Rendering/DP_Environment.h"

#include <cstring>

#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"

namespace
{
// Selects the control class and callback in the constructor. Refresh relies on it too: its casts
// are valid only because a row's kind matches the class created for it.
enum Kind
{
    Kind_Float,
    Kind_Colour,
    Kind_DayButton,
    Kind_RefreshButton
};

// Where a row's value lives.
enum Field
{
    Field_None,
    Field_SunHeading,
    Field_SunElevation,
    Field_SunShininess,
    Field_SunStrength,
    Field_SunColour,
    Field_SunGlare,
    Field_Ambient,
    Field_Specular,
    Field_Diffuse,
    Field_FogDensity,
    Field_FogAltitude,
    Field_FogColour,
    Field_NearClip,
    Field_FarClip,
    Field_Rain,
    Field_Snow,
    Field_Mood,
    Field_MoodDiffuse,
    Field_MoodSpecular,
    Field_TerrainCutoff,
    Field_TerrainIntensity,
    Field_SoftCloud,
    Field_BloomSize,
    Field_BloomThreshold,
    Field_Contrast,
    Field_ContrastCentre,
    Field_Brightness,
    Field_BrightPass,
    Field_BloomBlur,
    Field_BloomScale,
    Field_DiffuseFalloff,
    Field_AmbientFill,
    Field_ShadowPercent,
    Field_ShadowColour,
    Field_ShadowBias,
    Field_ShadowPower,
};

// One control of the page. The range and step matter only to sliders, so other kinds leave them at
// zero.
struct Row
{
    const char* label;
    Kind kind;
    float x, y;
    float minimum, maximum, step;
    Field field;
    bool kept;  // keeps the value last set on it at a refresh
};

// Row order fixes the index shared by m_controls and m_bindings, so rows can be moved or inserted
// freely as long as both are filled from this table. Labels must stay unique, because Find returns
// the first match.
const Row kRows[] = {
    {"Sun Horizontal", Kind_Float, 64, 30, 0, 360, 0.5f, Field_SunHeading, false},
    {"Sun Vertical", Kind_Float, 64, 54, 0, 360, 0.5f, Field_SunElevation, false},
    {"Day/Night: Day", Kind_DayButton, 64, 78, 0, 0, 0, Field_None, false},
    {"Refresh", Kind_RefreshButton, 256, 102, 0, 0, 0, Field_None, false},
    {"Sun Shininess", Kind_Float, 64, 126, 0, 1500, 1, Field_SunShininess, true},
    {"Sun Strength", Kind_Float, 64, 150, 0, 2500, 1, Field_SunStrength, true},
    {"Sun Color", Kind_Colour, 64, 174, 0, 0, 0, Field_SunColour, false},
    {"Sun Glare Color", Kind_Colour, 64, 198, 0, 0, 0, Field_SunGlare, false},
    {"Ambient Color", Kind_Colour, 64, 222, 0, 0, 0, Field_Ambient, false},
    {"Light Specular Color", Kind_Colour, 64, 246, 0, 0, 0, Field_Specular, false},
    {"Directional Light Color", Kind_Colour, 64, 270, 0, 0, 0, Field_Diffuse, false},
    {"Fog Density", Kind_Float, 64, 294, 0, 1, 0.001f, Field_FogDensity, false},
    {"Fog Altitude Density", Kind_Float, 270, 294, 0, 1, 0.001f, Field_FogAltitude, false},
    {"Fog Color", Kind_Colour, 64, 318, 0, 0, 0, Field_FogColour, false},
    {"Near Clip", Kind_Float, 64, 342, 0, 10, 0.01f, Field_NearClip, false},
    {"Far Clip", Kind_Float, 64, 366, 1000, 50000, 100, Field_FarClip, false},
    {"Rain", Kind_Float, 64, 390, 0, 1, 0.01f, Field_Rain, false},
    {"Snow", Kind_Float, 300, 390, 0, 1, 0.01f, Field_Snow, false},
    {"Mood", Kind_Float, 64, 414, 0, 1, 0.01f, Field_Mood, false},
    {"Mood Diffuse", Kind_Float, 270, 414, 0, 10, 0.01f, Field_MoodDiffuse, false},
    {"Mood Spec", Kind_Float, 476, 414, 0, 10, 0.01f, Field_MoodSpecular, false},
    {"Terrain Spec Cutoff", Kind_Float, 64, 438, 0, 1, 0.01f, Field_TerrainCutoff, true},
    {"Terrain Spec Intensity", Kind_Float, 320, 438, 0, 2, 0.01f, Field_TerrainIntensity, true},
    {"SoftCloud Threshold", Kind_Float, 64, 462, 0, 10000, 5, Field_SoftCloud, true},
    {"Bloom Size", Kind_Float, 64, 486, 0, 1, 0.01f, Field_BloomSize, false},
    {"Bloom Thres", Kind_Float, 270, 486, 0, 1, 0.01f, Field_BloomThreshold, false},
    {"Contrast", Kind_Float, 64, 510, -0.7f, 0.7f, 0.01f, Field_Contrast, false},
    {"Center", Kind_Float, 320, 510, 0, 1, 0.01f, Field_ContrastCentre, false},
    {"Brightness", Kind_Float, 576, 510, -0.5f, 0.5f, 0.01f, Field_Brightness, false},
    {"BrightPass-Thres", Kind_Float, 64, 534, 0, 1, 0.01f, Field_BrightPass, false},
    {"Bloom-Blur", Kind_Float, 350, 534, 0, 3, 0.01f, Field_BloomBlur, false},
    {"Bloom-Scale", Kind_Float, 650, 534, 0, 1, 0.01f, Field_BloomScale, false},
    {"Diffuse-falloff", Kind_Float, 64, 558, 0.1f, 3, 0.01f, Field_DiffuseFalloff, false},
    {"Ambient-Fill", Kind_Float, 320, 558, 0, 1, 0.01f, Field_AmbientFill, false},
    {"Shadow-opaqueness", Kind_Float, 620, 558, 0.1f, 1, 0.01f, Field_ShadowPercent, false},
    {"Shadow Color", Kind_Colour, 64, 582, 0, 0, 0, Field_ShadowColour, false},
    {"LitShadow-Bias", Kind_Float, 64, 606, 0, 1, 0.01f, Field_ShadowBias, false},
    {"LitShadow-Power", Kind_Float, 320, 606, 0, 16, 0.1f, Field_ShadowPower, false},
};
constexpr int32_t kRowCount = int32_t(sizeof(kRows) / sizeof(kRows[0]));
// Degrees in one radian: a stored angle of 1.5708 shows as about 90, and a slider at 180 stores
// about 3.1416.
constexpr float kDegrees = 57.29578f;

// Each of the three sources is replaced on its own: one left null still comes from the running
// game. The pointers are borrowed and must outlive their use.
gfxStageSettings* s_stageOverride = nullptr;
gfxLevelEnvironmentSettings* s_levelOverride = nullptr;
bool* s_dayOverride = nullptr;

gfxStageSettings* dpEnv_Stage()
{
    if (s_stageOverride != nullptr)
        return s_stageOverride;
    gfxEnvironment* environment = gfxEnvironment::GetInstance();
    return environment != nullptr ? environment->GetCurrentStage() : nullptr;
}

// The level's record, which the page edits in place.
gfxLevelEnvironmentSettings* dpEnv_Level()
{
    if (s_levelOverride != nullptr)
        return s_levelOverride;
    const gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance();
    // The planet environment hands out its settings as const. The cast lets the callbacks write to
    // that same record, so an edit reaches whoever reads it.
    return planet != nullptr ? const_cast<gfxLevelEnvironmentSettings*>(planet->GetSettings()) : nullptr;
}

bool* dpEnv_Day()
{
    if (s_dayOverride != nullptr)
        return s_dayOverride;
    gfxEnvironment* environment = gfxEnvironment::GetInstance();
    // The day flag comes from the environment's own level settings, not from the record
    // dpEnv_Level returns, so it can be present when that one is missing, and the reverse.
    return environment != nullptr ? &environment->GetLevelSettings().IsDayTime : nullptr;
}

// The address of a slider's live value, or null when its source is missing or the field is not a
// plain float. The pointer is meant for immediate use, since the current stage can change.
float* dpEnv_Float(Field field)
{
    gfxStageSettings* stage = dpEnv_Stage();
    gfxLevelEnvironmentSettings* level = dpEnv_Level();
    // Handled ahead of the stage check because this value belongs to the level, and so stays
    // editable when there is no stage.
    if (field == Field_SoftCloud)
        return level != nullptr ? &level->SoftCloudThreshold : nullptr;
    if (stage == nullptr)
        return nullptr;
    gfxLightSettings& light = stage->LightSettings;
    switch (field)
    {
    case Field_SunShininess: return &stage->SunSettings.specularPower;
    case Field_SunStrength: return &stage->SunSettings.specularStrength;
    case Field_FogDensity: return &stage->FogSettings.FogDensity;
    case Field_FogAltitude: return &stage->FogSettings.FogAltitudeDensity;
    case Field_NearClip: return &stage->ZNear;
    case Field_FarClip: return &stage->ZFar;
    case Field_Rain: return &stage->Rain;
    case Field_Snow: return &stage->Snow;
    case Field_Mood: return &light.Mood;
    case Field_MoodDiffuse: return &light.ToneDiffuse;
    case Field_MoodSpecular: return &light.ToneSpecular;
    case Field_TerrainCutoff: return &light.TerrainSpecularCutoff;
    case Field_TerrainIntensity: return &light.TerrainSpecularIntensity;
    case Field_BloomSize: return &stage->BloomSize;
    case Field_BloomThreshold: return &stage->BloomThreshold;
    case Field_Contrast: return &light.Contrast;
    case Field_ContrastCentre: return &light.ContrastCenter;
    case Field_Brightness: return &light.Brightness;
    case Field_BrightPass: return &light.BrightPassParam.x;
    case Field_BloomBlur: return &light.BloomParam.x;
    case Field_BloomScale: return &light.BloomParam.y;
    case Field_DiffuseFalloff: return &light.LitDiffuseFalloff;
    case Field_AmbientFill: return &light.LitAmbientFill;
    case Field_ShadowPercent: return &light.ShadowPerc;
    case Field_ShadowBias: return &light.LitShadParm.x;
    case Field_ShadowPower: return &light.LitShadParm.y;
    // Reached by the sun's angles, the colours and Field_None; callers take null as nothing to
    // read or write.
    default: return nullptr;
    }
}

// The colour counterpart of dpEnv_Float, with the same null result for a missing stage or a field
// that is no colour. All colours belong to the stage.
maVector4D* dpEnv_Colour(Field field)
{
    gfxStageSettings* stage = dpEnv_Stage();
    if (stage == nullptr)
        return nullptr;
    switch (field)
    {
    case Field_SunColour: return &stage->SunSettings.SunColor;
    case Field_SunGlare: return &stage->SunSettings.SunGlareColor;
    case Field_Ambient: return &stage->LightSettings.LightAmbient;
    case Field_Specular: return &stage->LightSettings.LightSpecular;
    case Field_Diffuse: return &stage->LightSettings.LightDiffuse;
    case Field_FogColour: return &stage->FogSettings.FogColor;
    case Field_ShadowColour: return &stage->LightSettings.ShadowColor;
    default: return nullptr;
    }
}

// The sun's heading and elevation in degrees (the level keeps radians).
bool dpEnv_GetSun(Field field, float* degrees)
{
    // Any field other than the heading is read as the elevation, so callers must check that they
    // have one of the two. Without a level the output is left untouched.
    const gfxLevelEnvironmentSettings* level = dpEnv_Level();
    if (level == nullptr)
        return false;
    *degrees = (field == Field_SunHeading ? level->SunTheta : level->SunAlpha) * kDegrees;
    return true;
}
}  // namespace

// Affects later lookups only. Controls already built keep what they show until Refresh, so set the
// sources before creating the page or refresh it afterwards.
void dpEnvironment::SetSourcesOverride(gfxStageSettings* stage, gfxLevelEnvironmentSettings* level, bool* day)
{
    s_stageOverride = stage;
    s_levelOverride = level;
    s_dayOverride = day;
}

dpEnvironment::dpEnvironment() : twDebugPage("Environment Information", "Tarnwing", twDebugPage::kInputFlag)
{
    // Sized in full before the loop because callbacks keep the addresses of the elements; growing
    // the vector later would move them and leave those pointers dangling.
    m_bindings.resize(size_t(kRowCount));
    for (int32_t i = 0; i < kRowCount; ++i)
    {
        const Row& row = kRows[i];
        m_bindings[size_t(i)] = {this, i};
        twDebugControl* control = nullptr;
        switch (row.kind)
        {
        case Kind_Float:
        {
            twDebugControlFloat* slider = new twDebugControlFloat(row.label);
            slider->SetRange(row.minimum, row.maximum, row.step);
            // The starting zero is set before the callback is attached, so it cannot reach the
            // environment. Rows marked as kept still hold this value after the constructor's
            // Refresh, until someone moves them.
            slider->SetValue(0.0f);
            slider->SetCallback(&OnFloat, &m_bindings[size_t(i)]);
            control = slider;
            break;
        }
        case Kind_Colour:
        {
            twDebugControlColor* colour = new twDebugControlColor(row.label);
            colour->SetCallback(&OnColour, &m_bindings[size_t(i)]);
            control = colour;
            break;
        }
        case Kind_DayButton:
            m_day = new twDebugControlButton(row.label);
            // The buttons pass the page itself as data, not a binding, as they have no field to
            // look up.
            m_day->SetCallback([](void* page) { static_cast<dpEnvironment*>(page)->ToggleDay(); }, this);
            control = m_day;
            break;
        case Kind_RefreshButton:
        {
            twDebugControlButton* refresh = new twDebugControlButton(row.label);
            refresh->SetCallback([](void* page) { static_cast<dpEnvironment*>(page)->Refresh(); }, this);
            control = refresh;
            break;
        }
        }
        control->SetPosition({row.x, row.y});
        // Runs once for each row, buttons included, so that m_controls[i] stays the control of
        // kRows[i].
        m_controls.push_back(control);
        AddControl(control);
    }
    // Must follow the loop: Refresh indexes m_controls for all rows and uses m_day, both of which
    // are complete only now.
    Refresh();
}

twDebugControl* dpEnvironment::Find(const char* label) const
{
    // Compares with the table's label and not the text on display, so "Day/Night: Day" finds the
    // day button even while it reads "Day/Night: Night".
    for (int32_t i = 0; i < kRowCount; ++i)
        if (std::strcmp(kRows[i].label, label) == 0)
            return m_controls[size_t(i)];
    return nullptr;
}

void dpEnvironment::Refresh()
{
    for (int32_t i = 0; i < kRowCount; ++i)
    {
        const Row& row = kRows[i];
        // A kept slider is skipped even when its live value has changed, so it can differ from the
        // environment until it is next moved.
        if (row.kept)
            continue;
        if (row.kind == Kind_Float)
        {
            float value = 0.0f;
            // The angles are tested first because dpEnv_Float returns null for them, which would
            // skip both sliders.
            if (row.field == Field_SunHeading || row.field == Field_SunElevation)
            {
                if (!dpEnv_GetSun(row.field, &value))
                    continue;
            }
            else if (const float* field = dpEnv_Float(row.field))
                value = *field;
            else
                continue;
            // Reached only when a value was found; a missing source takes a continue above and
            // leaves the slider as it was.
            static_cast<twDebugControlFloat*>(m_controls[size_t(i)])->SetValue(value);
        }
        else if (row.kind == Kind_Colour)
        {
            if (const maVector4D* colour = dpEnv_Colour(row.field))
                static_cast<twDebugControlColor*>(m_controls[size_t(i)])->SetColor(twDebugColour_FromFloats(*colour));
        }
    }
    // The day button has no field, so its label is brought up to date here, outside the row loop.
    if (const bool* day = dpEnv_Day())
        m_day->SetLabel(*day ? "Day/Night: Day" : "Day/Night: Night");
}

void dpEnvironment::ToggleDay()
{
    bool* day = dpEnv_Day();
    if (day == nullptr)
        return;
    *day = !*day;
    // Set here as well as in Refresh, so a press shows at once without rereading the other
    // controls.
    m_day->SetLabel(*day ? "Day/Night: Day" : "Day/Night: Night");
}

void dpEnvironment::OnFloat(twDebugControlFloat* control, void* data)
{
    const Binding* binding = static_cast<const Binding*>(data);
    const Field field = kRows[binding->row].field;
    // Converts back to radians, the reverse of dpEnv_GetSun: 90 on the slider is stored as about
    // 1.5708. It returns even without a level, in which case the change is dropped.
    if (field == Field_SunHeading || field == Field_SunElevation)
    {
        if (gfxLevelEnvironmentSettings* level = dpEnv_Level())
            (field == Field_SunHeading ? level->SunTheta : level->SunAlpha) = control->GetValue() / kDegrees;
        return;
    }
    if (float* target = dpEnv_Float(field))
        *target = control->GetValue();
}

void dpEnvironment::OnColour(twDebugControlColor* control, void* data)
{
    const Binding* binding = static_cast<const Binding*>(data);
    // Replaces all four components, so the control's alpha overwrites the stored one too. Without
    // a stage the edit has no effect.
    if (maVector4D* target = dpEnv_Colour(kRows[binding->row].field))
        *target = twDebugColour_ToFloats(control->GetColor());
}
