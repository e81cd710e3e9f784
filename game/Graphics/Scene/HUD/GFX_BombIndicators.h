#pragma once
// The aiming aids of falling and running secondary weapons: the bomb crosshair ("BombCrosshair",
// pass 1), the level-bombing indicator ("BombIndicator", pass 2, with its own fade and radial
// blur) and the torpedo gauge ("TorpedoIndicator"). The rules are free functions so that the
// elements and their tests share them.

#include <cstdint>
#include <vector>

#include "Graphics/Scene/HUD/GFX_HUDElement.h"

// Fall time of a bomb released with vertical speed vy (up positive) from h above the ground
// under gravity g; 0 for a NaN and for no gravity.
float gfxBombHUD_FallTime(float vy, float gravity, float height);
// Where a bomb lands relative to the aircraft (x, -height, z): released with -projectileSpeed
// along the aircraft's down axis plus its speed along forward; kind 7 at a quarter of both.
maVector3D gfxBombHUD_PredictOffset(const maVector3D& forward, const maVector3D& up, float speed, float projectileSpeed,
                                    float gravity, float height, bool quarterVelocity);
// Float 3 .. Float 4 over the altitudes Float 1 .. Float 2 (Float 4 when the sizes match or
// the altitude range is empty).
float gfxBombHUD_SizeByAltitude(float altitude, float altitudeLow, float altitudeHigh, float sizeLow,
                                float sizeHigh);
// min(smallest ratio, 1 - largest ratio) of the dive angle, speed and height within their
// ranges (the speed left out in flight mode 3); at or below 0 the bomb marker hides.
float gfxBombHUD_EnvelopeVisibility(float angle, float angleMin, float angleMax, float speed, float speedMin,
                                    float speedMax, float height, float heightMin, float heightMax, bool ignoreSpeed);
// The marker alpha near the ground: 0 at or below 20, scaled down below 50.
int32_t gfxBombHUD_HeightAlpha(int32_t alpha, float height);
// The turn (radians about the vertical) of each loaded bomb's dot on the quarter arc.
std::vector<float> gfxBombHUD_DotAngles(int32_t markerCount, int32_t loaded);

class gfxBombCrosshair : public gfxHUDElement
{
public:
    explicit gfxBombCrosshair(const char* name) : gfxHUDElement(name) {}

    void Update(float frameTime) override;
    void Render() override;

    // The envelope step: hidden at visibility <= 0, else the fade-in over Float 7 seconds.
    void StepFade(float visibility, float timeStep);
    // Alpha after the height rule.
    int32_t GetAlpha() const { return m_alpha; }
    bool IsShown() const { return m_shown; }
    float GetFadeTime() const { return m_fadeTime; }
    const maVector3D& GetImpact() const { return m_impact; }
    void SetImpact(const maVector3D& impact) { m_impact = impact; }
    // The entity under the marker (-1 none): the sight's hit test from the aircraft to the
    // impact; aircraft are passed over (none is marked for bombing yet).
    int32_t GetTargetId() const { return m_target; }
    void FindTarget();

private:
    int32_t m_alpha = 0;
    int32_t m_target = -1;
    bool m_shown = false;
    float m_fadeTime = 0.0f;
    maVector3D m_impact = maVector3D(0.0f, 0.0f, 0.0f);
    int32_t m_loaded = 0;
    int32_t m_markers = 0;
    int32_t m_kind = 0;
};

// The level-bombing indicator's floats, in world units and seconds: the pulled marker's size (the
// darkened mask's radius), the impact marker's size (written each update from the sight radius
// rule), the pull distance (negative: no pull), the altitudes of the largest and smallest sight
// radius and those radii, the smoothing rate, the lowest bombing height, the fade and camera blend
// time and the dots' size factor.
enum gfxLevelBombingFloat : int32_t
{
    gfxLevelBombing_MarkerSize = 0,
    gfxLevelBombing_ImpactSize = 1,
    gfxLevelBombing_PullDistance = 2,
    gfxLevelBombing_MaxRadiusAltitude = 3,
    gfxLevelBombing_MinRadiusAltitude = 4,
    gfxLevelBombing_MaxRadius = 5,
    gfxLevelBombing_MinRadius = 6,
    gfxLevelBombing_SmoothingRate = 7,
    gfxLevelBombing_MinimumHeight = 8,
    gfxLevelBombing_FadeTime = 9,
    gfxLevelBombing_DotSize = 10,
};

class gfxLevelBombingIndicator : public gfxHUDElement
{
public:
    explicit gfxLevelBombingIndicator(const char* name) : gfxHUDElement(name) {}

    uint32_t GetRenderPassMask() const override { return 2; }
    void Update(float frameTime) override;
    void Render() override;

    // The bombing view starts and ends it.
    void StartFadeIn();
    void StartFadeOut();
    // The fade step alone (radial blur while not faded out; group 5 hidden once it is).
    void StepFade(float frameTime);

    bool IsIndicatorActive() const { return m_active; }
    bool IsFadingIn() const { return m_fadingIn; }
    float GetFadeTime() const { return m_fadeTime; }
    const maVector3D& GetImpact() const { return m_impact; }
    void SetImpact(const maVector3D& impact) { m_impact = impact; }
    // The impact marker's size at a height above the ground.
    float ImpactSizeAt(float altitude) const;
    float GetImpactSize() const { return m_impactSize; }

private:
    maVector3D m_impact = maVector3D(0.0f, 0.0f, 0.0f);
    float m_impactSize = 0.0f;
    float m_fadeTime = 0.0f;
    bool m_active = false;
    bool m_fadingIn = false;
    int32_t m_loaded = 0;
    int32_t m_markers = 0;
};

class gfxTorpedoIndicator : public gfxHUDElement
{
public:
    static constexpr uint32_t kDimmedAlpha = 0x40;

    explicit gfxTorpedoIndicator(const char* name) : gfxHUDElement(name) {}

    void Update(float frameTime) override;
    void Render() override;
    float GetFloatMin(int32_t) const override { return -1.0f; }
    float GetFloatMax(int32_t) const override { return 1.0f; }
    float GetFloatStep(int32_t) const override { return 0.001f; }
    crString GetFloatLabel(int32_t index) const override;

    // A needle's value in -1..1 for a window [low, high] whose green zone is the fraction zone of
    // the gauge (1 for an empty gauge).
    static float NeedleValue(float value, float low, float high, float zone);
    // The in-window flags: both false (and the gauge dimmed) when a pitch value is outside.
    struct Window
    {
        bool altitude = false;
        bool speed = false;
        bool dimmed = false;
    };
    static Window Evaluate(float height, float altitudeMin, float altitudeMax, float speed, float speedMin,
                           float speedMax, float pitch, float vertical, float pitchMin, float pitchMax);

    bool IsValid() const { return m_valid; }

private:
    float m_pitch = 0.0f;
    float m_vertical = 0.0f;
    float m_speed = 0.0f;
    float m_height = 0.0f;
    float m_window[6] = {};
    bool m_valid = false;
};
