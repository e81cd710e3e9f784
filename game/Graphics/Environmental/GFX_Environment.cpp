/*
 * Supplies the lighting look of the running level: the stage settings in force and three generated
 * lookup textures for diffuse tone, specular tone and mood. LoadStageSettings chooses the source
 * of the stage, and SetCurrentStage stores it by value. The textures are computed texel by texel
 * on the CPU and belong to the environment once it has created them. Script changes of contrast
 * and brightness arrive through hooks installed at static initialisation and alter the current
 * stage directly.
 */
#include "Graphics/Environmental/GFX_Environment.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Graphics/Cameras/GFX_FullScreenRecords.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Scene/Environmental/GFX_WorldAppearance.h"
#include "PM_Texture.h"

namespace
{
constexpr pmTextureFormat kEnvTextureFormat = 1; // A8R8G8B8

// Packs as 0xRRGGBBAA with full alpha: (1, 0.5, 0) gives 0xFF8000FF, as 127.5 rounds to 128.
// Without the clamp a value above 1 would spill into the neighbouring channel.
uint32_t EnvPack(float r, float g, float b)
{
    const auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | 0xFFu;
}

// The texels must hold width times height entries, row by row. Returns null when the texture
// cannot be created.
pmTexture* EnvMakeTexture(const char* name, uint32_t width, uint32_t height, const std::vector<uint32_t>& texels)
{
    pmTexture* texture = pmTexture_Create2D(name, width, height, kEnvTextureFormat, 1);
    if (texture != nullptr)
        pmTexture_FillFromRGBA(texture, texels.data());
    return texture;
}

// The scripts' contrast and brightness changes go into the stage in force.
void EnvAddContrast(float amount)
{
    // The amount is added to the present value, so repeated calls accumulate. Without an
    // environment or a stage the change is dropped.
    if (gfxEnvironment* environment = gfxEnvironment::GetInstance())
        if (gfxStageSettings* stage = environment->GetCurrentStage())
            stage->LightSettings.Contrast += amount;
}

void EnvAddBrightness(float amount)
{
    if (gfxEnvironment* environment = gfxEnvironment::GetInstance())
        if (gfxStageSettings* stage = environment->GetCurrentStage())
            stage->LightSettings.Brightness += amount;
}

// The value itself is not needed; initialising it runs the lambda, which installs the hooks
// without an explicit call.
const bool s_envStageHooksSet = [] {
    gfxWorldAppearanceStageHooks hooks;
    hooks.addContrast = &EnvAddContrast;
    hooks.addBrightness = &EnvAddBrightness;
    gfxWorldAppearance_SetStageHooks(hooks);
    return true;
}();
} // namespace

// Shadowed light keeps a cool blue; full light turns slightly warm.
uint32_t gfxEnvironment_DiffuseToneTexel(uint32_t x)
{
    // An x past the end takes the last texel, so t stays within 0 to 1. The ends are (0.10, 0.12,
    // 0.18) and (1.02, 1.00, 0.94), where EnvPack cuts the red to 1.
    const float t = float(std::min(x, gfxEnvironment_ToneSize - 1)) / float(gfxEnvironment_ToneSize - 1);
    return EnvPack(0.10f + 0.92f * t, 0.12f + 0.88f * t, 0.18f + 0.76f * t);
}

// A highlight that only rises near the top of the lit range.
uint32_t gfxEnvironment_SpecularToneTexel(uint32_t x)
{
    const float t = float(std::min(x, gfxEnvironment_ToneSize - 1)) / float(gfxEnvironment_ToneSize - 1);
    // The fourth power keeps the lower range dark: halfway along, s is only 0.0625.
    const float s = t * t * t * t;
    return EnvPack(s, s * 0.97f, s * 0.9f);
}

// Saturated colours are pushed towards their own hue; greys (saturation 0) stay neutral.
uint32_t gfxEnvironment_MoodMapTexel(uint32_t x, uint32_t y)
{
    const float n = float(gfxEnvironment_MoodMapSize - 1);
    const float hue = float(std::min(x, gfxEnvironment_MoodMapSize - 1)) / n;
    const float saturation = float(std::min(y, gfxEnvironment_MoodMapSize - 1)) / n;
    const float twoPi = 6.28318531f;
    // The three cosines are a third of a turn apart. Hue 0 at full saturation gives (0.65, 0.425,
    // 0.425), a push towards red, while saturation 0 gives 0.5 in each channel.
    const float k = 0.15f * saturation;
    return EnvPack(0.5f + k * std::cos(twoPi * hue), 0.5f + k * std::cos(twoPi * (hue - 1.0f / 3.0f)),
                   0.5f + k * std::cos(twoPi * (hue - 2.0f / 3.0f)));
}

gfxEnvironment::~gfxEnvironment()
{
    // Textures that were set from outside belong to someone else and are left alone.
    if (!m_ownsLightingTextures)
        return;
    for (pmTexture* texture : {diffuseToneTexture, specularToneTexture, moodMapTexture})
        if (texture != nullptr)
            pmTexture_Destroy(texture);
}

void gfxEnvironment::CreateLightingTextures()
{
    // A second call would otherwise overwrite the pointers and leak the first set.
    if (m_ownsLightingTextures)
        return;
    std::vector<uint32_t> texels(gfxEnvironment_ToneSize);
    for (uint32_t x = 0; x < gfxEnvironment_ToneSize; ++x)
        texels[x] = gfxEnvironment_DiffuseToneTexel(x);
    diffuseToneTexture = EnvMakeTexture("DiffuseTone", gfxEnvironment_ToneSize, 1, texels);
    for (uint32_t x = 0; x < gfxEnvironment_ToneSize; ++x)
        texels[x] = gfxEnvironment_SpecularToneTexel(x);
    specularToneTexture = EnvMakeTexture("SpecularTone", gfxEnvironment_ToneSize, 1, texels);
    // Resized from a single row to a square: hue runs along x and saturation along y.
    texels.assign(size_t(gfxEnvironment_MoodMapSize) * gfxEnvironment_MoodMapSize, 0u);
    for (uint32_t y = 0; y < gfxEnvironment_MoodMapSize; ++y)
        for (uint32_t x = 0; x < gfxEnvironment_MoodMapSize; ++x)
            texels[size_t(y) * gfxEnvironment_MoodMapSize + x] = gfxEnvironment_MoodMapTexel(x, y);
    moodMapTexture = EnvMakeTexture("HueSaturationMoodMap", gfxEnvironment_MoodMapSize, gfxEnvironment_MoodMapSize,
                                    texels);
    // Set even if a texture could not be created, which is why the destructor tests each pointer
    // for null.
    m_ownsLightingTextures = true;
}

// Null selects the neutral stage and marks that no stage is set. The settings are copied, so a
// caller may pass a local, as LoadStageSettings does.
void gfxEnvironment::SetCurrentStage(const gfxStageSettings* stage)
{
    m_hasStage = stage != nullptr;
    m_stage = stage != nullptr ? *stage : gfxEnvironment_NeutralStage();
    m_levelStage = m_stage;
}

// Serves as the look without any stage and as the base for a record; fields not set here keep the
// defaults of their types.
gfxStageSettings gfxEnvironment_NeutralStage()
{
    gfxStageSettings stage;
    gfxLightSettings& light = stage.LightSettings;
    light.Contrast = 1.0f;
    light.BloomParam = maVector2D(0.6f, 1.0f);
    light.BrightPassParam = maVector2D(0.8f, 4.0f);
    light.ShadowPerc = 0.5f;
    light.TerrainSpecularCutoff = 0.0f;
    light.TerrainSpecularIntensity = 0.0f;
    light.TerrainVertexNormalBias = 0.0f;
    stage.SunSettings.SunGlareColor = maVector4D(1.0f, 0.95f, 0.8f, 1.0f);
    return stage;
}

void gfxEnvironment::LoadStageSettings()
{
    // The planet's stage comes first, but only with its settings present, as the level flags are
    // read from them. Next comes the database record, and last the neutral stage, which leaves
    // m_level as it was.
    if (const gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance())
        if (const gfxStageSettings* current = planet->GetStage(); current != nullptr && planet->GetSettings() != nullptr)
        {
            SetCurrentStage(current);
            m_level.IsDayTime = planet->GetSettings()->IsDayTime;
            m_level.IsGlareEnabled = planet->GetSettings()->IsGlareEnabled;
            m_level.SunShadowAmount = planet->GetSettings()->BuildingFireLights.SunShadowAmount;
            return;
        }
    const gfxStageSettingsRecord* record = gfxStageSettingsRecord_Find();
    if (record == nullptr)
    {
        SetCurrentStage(nullptr);
        return;
    }
    // Starting from the neutral stage gives values to the fields the record does not fill, such as
    // the terrain specular ones.
    gfxStageSettings stage = gfxEnvironment_NeutralStage();
    gfxLightSettings& light = stage.LightSettings;
    light.Mood = record->Mood;
    light.ToneDiffuse = record->ToneDiffuse;
    light.ToneSpecular = record->ToneSpecular;
    light.BloomParam = maVector2D(record->BloomAmount, record->BloomScale);
    light.BrightPassParam = maVector2D(record->BrightPassThreshold, record->BrightPassScale);
    light.ShadowPerc = record->ShadowPerc;
    light.Contrast = record->Contrast;
    light.ContrastCenter = record->ContrastCenter;
    light.Brightness = record->Brightness;
    light.Desaturation = record->Desaturation;
    stage.SunSettings.SunGlareColor =
        maVector4D(record->SunGlareRed, record->SunGlareGreen, record->SunGlareBlue, record->SunGlareAlpha);
    SetCurrentStage(&stage);
    // SunShadowAmount is taken only from the planet's settings and keeps its value on this path.
    m_level.IsDayTime = record->IsDayTime;
    m_level.IsGlareEnabled = record->IsGlareEnabled;
}
