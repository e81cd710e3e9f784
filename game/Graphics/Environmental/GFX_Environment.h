#pragma once
// The level environment as far as the frame's rendering reads it: the stage settings in force
// (light, tone and colour grading, sun glare), the level's day-time and glare switches, the sun
// direction, the tone, masks and mood-map textures, and the render toggles of its pieces. The
// environment exists for a mission; the terrain, water, sky and cityscape passes are empty until
// those pieces come.

#include <cstdint>

#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

struct pmTexture;

// The neutral stage the frame uses without a level's own: plain grading and the default bloom.
gfxStageSettings gfxEnvironment_NeutralStage();

// The level's settings the frame reads.
struct gfxEnvironmentFrameSettings
{
    bool IsDayTime = true;
    bool IsGlareEnabled = true;
    // Of the burning buildings' fire lights.
    float SunShadowAmount = 0.5f;
    // Lens flare: the visible fraction from which the glare shows, and its response time.
    float GlareVisibilityThreshold = 0.4f;
    float GlareResponseTime = 0.3f;
};

// The level's lighting lookups, made in code: the diffuse and specular tone ramps (256 x 1, by
// the lit amount) and the hue-saturation mood map (64 x 64: hue across, saturation down). A mood
// texel is a tint around 0.5 (neutral): the final combine multiplies the colour by twice the
// tint of its hue and saturation, by the stage's Mood. Texels as 0xRRGGBBAA.
constexpr uint32_t gfxEnvironment_ToneSize = 256;
constexpr uint32_t gfxEnvironment_MoodMapSize = 64;
uint32_t gfxEnvironment_DiffuseToneTexel(uint32_t x);
uint32_t gfxEnvironment_SpecularToneTexel(uint32_t x);
uint32_t gfxEnvironment_MoodMapTexel(uint32_t x, uint32_t y);

class gfxEnvironment : public crSingleton<gfxEnvironment>
{
public:
    gfxEnvironment() = default;
    ~gfxEnvironment() override;
    gfxEnvironment(const gfxEnvironment&) = delete;
    gfxEnvironment& operator=(const gfxEnvironment&) = delete;

    // Makes the tone ramps and the mood map (owned; kept until the environment goes). Without a
    // device that can make them they stay null.
    void CreateLightingTextures();

    // The stage in force (null without one).
    gfxStageSettings* GetCurrentStage() { return m_hasStage ? &m_stage : nullptr; }
    void SetCurrentStage(const gfxStageSettings* stage);
    // The stage in force back to the one last set: what scripts added to its contrast and
    // brightness since is gone (a restarted mission's scripts add theirs again).
    void RestoreLevelStage() { m_stage = m_levelStage; }
    // The stage and the day-time and glare switches: the planet environment's current stage when
    // it has one, else the stage settings record (without either, no stage: the frame uses the
    // neutral stage).
    void LoadStageSettings();
    gfxEnvironmentFrameSettings& GetLevelSettings() { return m_level; }
    const gfxEnvironmentFrameSettings& GetLevelSettings() const { return m_level; }

    // Textures (null until made or given; the tone and mood textures that CreateLightingTextures
    // made are owned, the masks texture is not).
    pmTexture* diffuseToneTexture = nullptr;
    pmTexture* specularToneTexture = nullptr;
    pmTexture* masksTexture = nullptr;
    pmTexture* moodMapTexture = nullptr;

    // Render toggles of the pieces (developer switches, on by default).
    bool terrainEnabled = true;
    bool cityScapeEnabled = true;
    bool hasCityScape = false;
    // A sun-occlusion test exists, and the sun's visible fraction it measured (0..1).
    bool hasSunOcclusion = false;
    float sunVisibleFraction = 1.0f;
    bool waterReflectionInProgress = false;

    // The passes the render entry points forward to, counted (the pieces draw nothing yet).
    struct PassCounts
    {
        uint32_t terrainOffscreen = 0;
        uint32_t terrain = 0;
        // Terrain steps lit by the sun pass over the G-buffer (the deferred path).
        uint32_t terrainDeferredSun = 0;
        uint32_t terrainShadowTexture = 0;
        uint32_t waterReflection = 0;
        uint32_t water = 0;
        uint32_t waterEnd = 0;
        uint32_t skyDome = 0;
        uint32_t sunOcclusion = 0;
        uint32_t cityScape = 0;
        uint32_t weatherSplatter = 0;
    };
    PassCounts passes;

private:
    bool m_ownsLightingTextures = false;
    gfxStageSettings m_stage;
    gfxStageSettings m_levelStage;
    bool m_hasStage = false;
    gfxEnvironmentFrameSettings m_level;
};
