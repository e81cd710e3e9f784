#include "Graphics/Environmental/GFX_WorldAppearance.h"

namespace
{
constexpr size_t kKeptRequests = 64;
gfxWorldAppearance s_appearance;
gfxFadeSettings s_fadeSettings;
bool s_hasFadeSettings = false;
} // namespace

gfxWorldAppearance& gfxWorldAppearance_Get() { return s_appearance; }

void gfxWorldAppearance_Reset()
{
    s_appearance = gfxWorldAppearance();
    s_hasFadeSettings = false;
}

void gfxFullScreenFade_Start(bool fadeIn, float time)
{
    gfxFullScreenFade& fade = s_appearance.fade;
    fade.state = fadeIn ? gfxFade_In : gfxFade_Out;
    fade.level = fadeIn ? 1.0f : 0.0f;
    fade.rate = time > 0.0f ? 1.0f / time : 1.0f;
    ++fade.requests;
}

void gfxFullScreenFade_StartDefault(bool fadeIn)
{
    const float time = !s_hasFadeSettings ? 0.0f : fadeIn ? s_fadeSettings.fadeInTime : s_fadeSettings.fadeOutTime;
    gfxFullScreenFade_Start(fadeIn, time);
}

void gfxFullScreenFade_SetSettings(const gfxFadeSettings* settings)
{
    s_hasFadeSettings = settings != nullptr;
    if (settings != nullptr)
        s_fadeSettings = *settings;
}

void gfxWorldAppearance_AddContrast(float amount) { s_appearance.contrast += amount; }
void gfxWorldAppearance_AddBrightness(float amount) { s_appearance.brightness += amount; }

namespace
{
float Clamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

void Blend(gfxTimedBlend& blend, float& value, float to, float time, int32_t kind)
{
    blend.from = value;
    blend.to = to;
    blend.time = time;
    blend.kind = kind;
    ++blend.requests;
    // Without a renderer to run it the blend ends at once.
    value = to;
}
} // namespace

void gfxVignetting_Set(float size, float opacity)
{
    s_appearance.vignetteSize = Clamp01(size);
    s_appearance.vignetteOpacity = Clamp01(opacity);
}

void gfxVignetting_BlendOpacity(float opacity, float time, int32_t kind)
{
    Blend(s_appearance.vignetteOpacityBlend, s_appearance.vignetteOpacity, opacity, time, kind);
}

void gfxVignetting_BlendSize(float size, float time, int32_t kind)
{
    Blend(s_appearance.vignetteSizeBlend, s_appearance.vignetteSize, size, time, kind);
}

void gfxRedMist_BlendOpacity(float opacity, float time, int32_t kind)
{
    Blend(s_appearance.redMistBlend, s_appearance.redMistOpacity, opacity, time, kind);
}

// The records keep the latest requests only.
void gfxShakeCamera_AddBasicShake(const maVector3D& amplitude)
{
    if (s_appearance.shakes.size() >= kKeptRequests)
        s_appearance.shakes.erase(s_appearance.shakes.begin());
    s_appearance.shakes.push_back({amplitude});
}

void gfxLandMarkAnimation_Play(int32_t entityId)
{
    if (s_appearance.landmarkAnimations.size() >= kKeptRequests)
        s_appearance.landmarkAnimations.erase(s_appearance.landmarkAnimations.begin());
    s_appearance.landmarkAnimations.push_back(entityId);
}
