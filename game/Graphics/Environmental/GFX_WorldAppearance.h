#pragma once
// Least form of the world's look that scripts change: the full-screen fade, the current
// camera's contrast and brightness settings, the shakes added to the shake camera and the
// landmark animations asked for. Each keeps what it was asked so that it can be read back
// without a renderer.

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"

// Fade states.
constexpr int32_t gfxFade_None = 0;
constexpr int32_t gfxFade_In = 1;
constexpr int32_t gfxFade_Out = 2;

struct gfxFullScreenFade
{
    int32_t state = gfxFade_None;
    // 1 at the start of a fade in (black), 0 at the start of a fade out.
    float level = 0.0f;
    // Level change per second: 1 / time, or 1 for a time not above 0.
    float rate = 0.0f;
    uint32_t requests = 0;
};

// The default fade times (the fade settings record).
struct gfxFadeSettings
{
    float fadeInTime = 1.0f;
    float fadeOutTime = 1.0f;
};

struct gfxBasicShake
{
    maVector3D amplitude = maVector3D(0.0f, 0.0f, 0.0f);
};

// A value blended from one level to another over a time with a blend kind.
struct gfxTimedBlend
{
    float from = 0.0f;
    float to = 0.0f;
    float time = 0.0f;
    int32_t kind = 0;
    uint32_t requests = 0;
};

struct gfxWorldAppearance
{
    gfxFullScreenFade fade;
    // Added to by scripts, not replaced.
    float contrast = 0.0f;
    float brightness = 0.0f;
    std::vector<gfxBasicShake> shakes;
    // Vignetting (0..1 each) and the ace-kill red mist's opacity, with their last timed blends.
    float vignetteSize = 0.0f;
    float vignetteOpacity = 0.0f;
    gfxTimedBlend vignetteSizeBlend;
    gfxTimedBlend vignetteOpacityBlend;
    float redMistOpacity = 0.0f;
    gfxTimedBlend redMistBlend;
    // Entity ids of the landmarks whose animation was played, in order.
    std::vector<int32_t> landmarkAnimations;
};

gfxWorldAppearance& gfxWorldAppearance_Get();
// Everything back to its start (no fade, settings 0, no shakes, no animations, no fade settings).
void gfxWorldAppearance_Reset();

// Starts a fade in or out over the time.
void gfxFullScreenFade_Start(bool fadeIn, float time);
// Over the settings' time (rate 1 without settings).
void gfxFullScreenFade_StartDefault(bool fadeIn);
// Null: none. The settings are copied.
void gfxFullScreenFade_SetSettings(const gfxFadeSettings* settings);

void gfxWorldAppearance_AddContrast(float amount);
void gfxWorldAppearance_AddBrightness(float amount);
// Each clamped to 0..1.
void gfxVignetting_Set(float size, float opacity);
// From the current value to the value over the time with the blend kind.
void gfxVignetting_BlendOpacity(float opacity, float time, int32_t kind);
void gfxVignetting_BlendSize(float size, float time, int32_t kind);
void gfxRedMist_BlendOpacity(float opacity, float time, int32_t kind);
// A shake with the amplitude and the basic shake settings.
void gfxShakeCamera_AddBasicShake(const maVector3D& amplitude);
// Plays the landmark animation of the entity.
void gfxLandMarkAnimation_Play(int32_t entityId);
