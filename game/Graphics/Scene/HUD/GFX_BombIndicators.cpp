/*
 * Predicts where a bomb released now would land and marks that spot with a crosshair or a
 * level-bombing sight, and draws speed and altitude needles for torpedo drops. Each element's
 * Update reads the shared player view and stores the readings that its Render later draws, so a
 * drawing is only as fresh as the last Update that got past its early return. The two bomb
 * elements share the impact prediction and ease their marker towards it. The gfxBombHUD functions
 * hold the arithmetic and keep no state.
 */
#include "Graphics/Scene/HUD/GFX_BombIndicators.h"

#include <algorithm>
#include <cmath>

#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Scene/HUD/GFX_Crosshair.h"
#include "Graphics/Scene/HUD/GFX_FlightInstruments.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "UTL_ScreenSpace.h"

namespace
{
// A quarter turn in radians, shared out among the markers in gfxBombHUD_DotAngles.
constexpr float kBombQuarterArc = 1.5707964f;

// The bomb elements act for secondary kinds 4 and 7 while the player lives and the ace-kill
// manager is idle (states 0 and 1, or none).
bool BombAidsActive(const gfxHUDPlayerView& view)
{
    const bool idle = view.aceKillState <= 1;
    return view.hasPlayer && view.hasSecondary && (view.secondaryKind == 4 || view.secondaryKind == 7) &&
           !view.deadOrDying && idle;
}

// Where the bomb lands, on the ground (the view's ground height there plus 0.5).
maVector3D BombAidsImpact(const gfxHUDPlayerView& view)
{
    const maVector3D offset = gfxBombHUD_PredictOffset(view.forward, view.up, view.speed, view.projectileSpeed,
                                                       view.gravity, view.heightAboveGround, view.secondaryKind == 7);
    maVector3D impact(view.position.x + offset.x, view.position.y + offset.y, view.position.z + offset.z);
    // The predicted y is level with the ground under the aircraft. Where the terrain can be
    // sampled, the height at the landing spot replaces it, while x and z stay as predicted for
    // flat ground.
    if (view.groundHeightNear != nullptr)
        impact.y = view.groundHeightNear(impact) + 0.5f;
    return impact;
}

maVector3D BombAidsLerp(const maVector3D& a, const maVector3D& b, float t)
{
    // Callers pass rate * frameTime, which a long frame can push above 1; the clamp then lands on
    // b instead of overshooting it.
    const float f = std::clamp(t, 0.0f, 1.0f);
    return maVector3D(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
}

// A marker centred on the projection of a world point, sized as a fraction of the screen height.
void BombAidsDrawProjected(const maVector3D& point, float size, const gfxHUDImage* image, uint32_t colour)
{
    maVector2D screen;
    if (!utlScreenSpace_WorldToScreen(point, &screen))
        return;
    const maVector2D pixels = gfxHUD_GetScreenSize();
    // The width is a fraction of the screen width, so the size is scaled by height / width to stay
    // square: on 1920 x 1080 a size of 0.1 gives a width of 0.05625, which is 108 pixels both
    // ways.
    const float aspect = pixels.x > 0.0f ? pixels.y / pixels.x : 1.0f;
    gfxHUD_DrawImageCentred(screen.x, screen.y, size * aspect, size, image, colour);
}

// The screen-height fraction that a ground square of the given world side covers at a point: its
// half side along the ground right axis, projected (0 when the point is off screen).
float BombAidsScreenSize(const maVector3D& point, const maVector3D& forward, float worldSide)
{
    // Forward's horizontal part turned by 90 degrees. It gets shorter as the nose leaves the
    // horizon, which is why the half side below is divided by its length.
    maVector3D right(forward.z, 0.0f, -forward.x);
    const float length = std::sqrt(right.x * right.x + right.z * right.z);
    maVector2D centre, edge;
    // Pointing straight up or down leaves no horizontal direction to measure along, so the size is
    // 0. The negated comparison catches a NaN length as well.
    if (!(length > 0.0f) || !utlScreenSpace_WorldToScreen(point, &centre))
        return 0.0f;
    const float half = worldSide * 0.5f / length;
    utlScreenSpace_WorldToScreen(maVector3D(point.x + right.x * half, point.y, point.z + right.z * half), &edge);
    const maVector2D pixels = gfxHUD_GetScreenSize();
    const float wide = pixels.y > 0.0f ? pixels.x / pixels.y : 1.0f;
    // Screen x counts in widths and y in heights; this brings both to heights before the distance
    // is taken. The result is doubled because only half the side was projected.
    const float dx = (edge.x - centre.x) * wide;
    const float dy = edge.y - centre.y;
    return 2.0f * std::sqrt(dx * dx + dy * dy);
}
} // namespace

// The later root of the fall equation, with vy positive upwards and gravity positive downwards.
// With vy 0, gravity 10 and height 20 it gives sqrt(400) / 10 = 2.
float gfxBombHUD_FallTime(float vy, float gravity, float height)
{
    if (!(std::fabs(gravity) > 0.0f))
        return 0.0f;
    const float t = (std::sqrt(gravity * 2.0f * height + vy * vy) + vy) / gravity;
    // A height far enough below zero makes the square root NaN, which is returned as a fall time
    // of 0.
    return std::isfinite(t) ? t : 0.0f;
}

// Drag is left out: the horizontal velocity holds for the whole fall. Level flight at speed 100
// with projectileSpeed 0, gravity 10 and height 500 falls for 10 and lands 1000 ahead and 500
// below; with quarterVelocity it lands 250 ahead.
maVector3D gfxBombHUD_PredictOffset(const maVector3D& forward, const maVector3D& up, float speed, float projectileSpeed,
                                    float gravity, float height, bool quarterVelocity)
{
    // Down is the negated up axis: -speed x down = +speed x up.
    maVector3D v(projectileSpeed * up.x + speed * forward.x, projectileSpeed * up.y + speed * forward.y,
                 projectileSpeed * up.z + speed * forward.z);
    // Scaled before the fall time is worked out, so a climb or dive changes the time less too, not
    // just the distance.
    if (quarterVelocity)
        v = maVector3D(v.x * 0.25f, v.y * 0.25f, v.z * 0.25f);
    const float t = gfxBombHUD_FallTime(v.y, gravity, height);
    return maVector3D(v.x * t, -height, v.z * t);
}

// Linear between the two altitudes and constant beyond them. Sizes 2 and 6 over altitudes 100 to
// 300 give 4 at 200. Equal sizes return early, so the altitude limits then play no part.
float gfxBombHUD_SizeByAltitude(float altitude, float altitudeLow, float altitudeHigh, float sizeLow, float sizeHigh)
{
    if (sizeLow == sizeHigh)
        return sizeHigh;
    const float f = std::clamp(gfxHUD_RangeRatio(altitude, altitudeLow, altitudeHigh), 0.0f, 1.0f);
    return sizeLow + (sizeHigh - sizeLow) * f;
}

// How far the reading nearest to a limit still is from it, as a share of its range. Ratios of 0.4,
// 0.7 and 0.5 give min(0.4, 1 - 0.7) = 0.3. A reading on or beyond a limit brings the result to 0
// or below; it is not clamped, and StepFade tests its sign.
float gfxBombHUD_EnvelopeVisibility(float angle, float angleMin, float angleMax, float speed, float speedMin,
                                    float speedMax, float height, float heightMin, float heightMax, bool ignoreSpeed)
{
    float ratios[3] = {gfxHUD_RangeRatio(angle, angleMin, angleMax), gfxHUD_RangeRatio(height, heightMin, heightMax),
                       gfxHUD_RangeRatio(speed, speedMin, speedMax)};
    // Speed stands last in the array so that a shorter count leaves it out.
    const int32_t count = ignoreSpeed ? 2 : 3;
    const float smallest = *std::min_element(ratios, ratios + count);
    const float largest = *std::max_element(ratios, ratios + count);
    return std::min(smallest, 1.0f - largest);
}

// Fades the marker out close to the ground: nothing up to 20, the full alpha from 50. An alpha of
// 200 at height 35 gives 200 * 15 / 30 = 100.
int32_t gfxBombHUD_HeightAlpha(int32_t alpha, float height)
{
    if (height <= 20.0f)
        return 0;
    if (height < 50.0f)
        return int32_t(float(alpha) * (height - 20.0f) / 30.0f);
    return alpha;
}

// Splits the quarter arc into markerCount equal slots and puts a dot in the middle of each loaded
// one: two markers give slots of 45 degrees and dots at 22.5 and 67.5, returned in radians.
std::vector<float> gfxBombHUD_DotAngles(int32_t markerCount, int32_t loaded)
{
    std::vector<float> angles;
    if (markerCount <= 0)
        return angles;
    const float step = kBombQuarterArc / float(markerCount);
    for (int32_t i = 0; i < loaded; ++i)
        angles.push_back(step * 0.5f + step * float(i));
    return angles;
}

// ---------------------------------------------------------------------------
// Bomb crosshair

void gfxBombCrosshair::StepFade(float visibility, float timeStep)
{
    // Only the sign of the visibility counts. Leaving the envelope hides the marker at once; only
    // its return is faded.
    if (!(visibility > 0.0f))
    {
        m_alpha = 0;
        m_shown = false;
        return;
    }
    if (!m_shown)
    {
        m_shown = true;
        m_fadeTime = 0.0f;
    }
    const float fadeIn = GetFloat(7);
    // Capped at the fade length so that the ratio below ends at 1 and the alpha at 255. With a
    // length of 0.5, a time of 0.1 gives 51.
    m_fadeTime = std::min(m_fadeTime + timeStep, std::max(fadeIn, 0.0f));
    m_alpha = fadeIn > 0.0f ? int32_t(std::lround(m_fadeTime / fadeIn * 255.0f)) : 255;
}

// StepFade rebuilds the alpha from the fade time, the height fade then scales it, and the hide
// flag overrides both. Because of that rebuild, the height scaling does not build up from frame to
// frame.
void gfxBombCrosshair::Update(float frameTime)
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    if (!BombAidsActive(view))
        return;
    m_kind = view.secondaryKind;
    // Degrees from straight up: 90 is level flight and 180 a vertical dive. The clamp keeps a
    // rounding error in the forward vector from turning acos into NaN.
    const float dive = std::acos(std::clamp(view.forward.y, -1.0f, 1.0f)) * 57.29578f;
    // Flight mode 3 leaves speed out of the envelope, so only angle and height decide.
    const float visibility = gfxBombHUD_EnvelopeVisibility(
        dive, view.bombAngleRange[0], view.bombAngleRange[1], view.speed, view.bombSpeedRange[0],
        view.bombSpeedRange[1], view.heightAboveGround, view.bombHeightRange[0], view.bombHeightRange[1],
        view.flightMode == 3);
    StepFade(visibility, frameTime);
    m_alpha = gfxBombHUD_HeightAlpha(m_alpha, view.heightAboveGround);
    // Covers a share of the remaining distance each frame, which steadies the marker: a rate of 5
    // at 0.02 s moves it 10 percent of the way.
    m_impact = BombAidsLerp(m_impact, BombAidsImpact(view), GetFloat(5) * frameTime);
    if (view.hideBombMarker)
    {
        // Clearing m_shown too makes the marker fade in from the start once the flag is dropped.
        m_alpha = 0;
        m_shown = false;
    }
    m_target = -1;
    if (m_alpha > 0)
    {
        SetFloat(0, gfxBombHUD_SizeByAltitude(view.heightAboveGround, GetFloat(1), GetFloat(2), GetFloat(3),
                                              GetFloat(4)));
        m_markers = view.markerCount;
        m_loaded = view.secondaryAmmo;
        FindTarget();
    }
}

// The ray runs to the smoothed impact point, not the raw prediction, so the target matches the
// marker on screen. It relies on Update having moved m_impact first.
void gfxBombCrosshair::FindTarget()
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    const gfxCrosshairWorld& world = gfxCrosshair_GetWorld();
    m_target = -1;
    gfxCrosshairRayHit hit;
    if (world.hitTest == nullptr || !world.hitTest(view.position, m_impact, 0.0f, view.playerId, -1, &hit) ||
        hit.entityId < 0)
        return;
    // Aircraft (types 0-3) count only once marked for bombing, which no entity is yet.
    gfxCrosshairEntity entity;
    // Only an entity found to be an aircraft is refused; when the lookup is unset or fails, the
    // hit still counts as a target.
    if (world.findEntity != nullptr && world.findEntity(hit.entityId, &entity) && entity.type >= 0 && entity.type <= 3)
        return;
    m_target = hit.entityId;
}

void gfxBombCrosshair::Render()
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    if (!BombAidsActive(view) || m_alpha <= 0)
        return;
    const uint32_t alpha = uint32_t(std::min(m_alpha, 255));
    const float size = GetFloat(0);
    // One index picks both image and colour: 1 with a target under the marker, 0 without.
    const int32_t look = m_target >= 0 ? 1 : 0;
    BombAidsDrawProjected(m_impact, size, GetImage(look), gfxHUD_WithAlpha(GetColor(look), alpha));
    if (m_kind != 4)
        return;
    // The loaded bombs as dots on a quarter arc around the marker, turned from the ground right.
    maVector3D right(view.forward.z, 0.0f, -view.forward.x);
    const float length = std::sqrt(right.x * right.x + right.z * right.z);
    if (length <= 0.0f)
        return;
    right = maVector3D(right.x / length, 0.0f, right.z / length);
    // In inverted flight the aircraft's own right is opposite to the one derived from forward, so
    // it is flipped to keep the dots on the same side for the pilot.
    if (view.up.y < 0.0f)
        right = maVector3D(-right.x, 0.0f, -right.z);
    for (float angle : gfxBombHUD_DotAngles(m_markers, m_loaded))
    {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // A turn about the vertical axis. With the aircraft upright, angle 0 is the ground right
        // and a quarter turn is straight back, so the dots fill the quarter between.
        const maVector3D turned(right.x * c + right.z * s, 0.0f, -right.x * s + right.z * c);
        const maVector3D dot(m_impact.x + turned.x * size * 0.5f, m_impact.y, m_impact.z + turned.z * size * 0.5f);
        BombAidsDrawProjected(dot, size * GetFloat(6), GetImage(3), gfxHUD_WithAlpha(GetColor(2), alpha));
    }
}

// ---------------------------------------------------------------------------
// Level-bombing indicator

void gfxLevelBombingIndicator::StartFadeIn()
{
    // The fade starts again from 0, even if the sight is already shown or fading out.
    m_fadeTime = 0.0f;
    m_active = true;
    m_fadingIn = true;
}

// Only reverses the direction. StepFade then counts the time back down, so a fade-out begun
// halfway through the fade-in takes half as long.
void gfxLevelBombingIndicator::StartFadeOut() { m_fadingIn = false; }

void gfxLevelBombingIndicator::StepFade(float frameTime)
{
    if (!m_active)
        return;
    const float duration = std::max(GetFloat(9), 0.0f);
    m_fadeTime = std::clamp(m_fadeTime + (m_fadingIn ? frameTime : -frameTime), 0.0f, duration);
    // The m_fadingIn test keeps a fade-in whose time is still 0 from being taken for a finished
    // fade-out. The blur is requested again on each step while the sight is up.
    if (m_fadeTime > 0.0f || m_fadingIn)
    {
        gfxFullScreenEffects_SetBlurMode(gfxBlurMode_RadialBlur);
        gfxFullScreenEffects_SetRadialBlur(0.1f, 0.3f, 0.1f, 0.5f, 0.5f);
        return;
    }
    // The fade-out has reached 0: the group is hidden, and clearing m_active stops further steps
    // until the next StartFadeIn.
    gfxHUDManager_SetGroupVisible(gfxHUDGroup_Bombing, false);
    m_active = false;
}

void gfxLevelBombingIndicator::Update(float frameTime)
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    if (!BombAidsActive(view))
        return;
    m_impact = BombAidsLerp(m_impact, BombAidsImpact(view), GetFloat(7) * frameTime);
    m_impactSize = ImpactSizeAt(view.heightAboveGround);
    // The element may have fewer floats than this index. Render reads m_impactSize, so the sight
    // does not depend on the slot.
    if (GetFloatCount() > gfxLevelBombing_ImpactSize)
        SetFloat(gfxLevelBombing_ImpactSize, m_impactSize);
    m_markers = view.markerCount;
    m_loaded = view.secondaryAmmo;
    StepFade(frameTime);
}

void gfxLevelBombingIndicator::Render()
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    if (!m_active || !BombAidsActive(view))
        return;
    const float duration = GetFloat(9);
    // A fade length of 0 or less shows the sight at full strength instead of dividing by it.
    const float f = duration > 0.0f ? std::clamp(m_fadeTime / duration, 0.0f, 1.0f) : 1.0f;
    // The colour's own alpha sits in its low byte and is scaled by the fade, so 128 becomes 64
    // halfway through.
    const uint32_t colour = gfxHUD_WithAlpha(GetColor(0), uint32_t(float(GetColor(0) & 0xFFu) * f));
    const uint32_t mask = gfxHUD_WithAlpha(0xFFFFFFFFu, uint32_t(255.0f * f));
    // Both markers are squares on the ground, sized in world units.
    BombAidsDrawProjected(m_impact, BombAidsScreenSize(m_impact, view.forward, m_impactSize), GetImage(1), mask);
    BombAidsDrawProjected(m_impact, BombAidsScreenSize(m_impact, view.forward, GetFloat(gfxLevelBombing_MarkerSize)),
                          GetImage(0), colour);
}

float gfxLevelBombingIndicator::ImpactSizeAt(float altitude) const
{
    // The sight's radius runs from its size at the low altitude to its size at the high one.
    return gfxBombHUD_SizeByAltitude(altitude, GetFloat(gfxLevelBombing_MinRadiusAltitude),
                                     GetFloat(gfxLevelBombing_MaxRadiusAltitude), GetFloat(gfxLevelBombing_MinRadius),
                                     GetFloat(gfxLevelBombing_MaxRadius));
}

// ---------------------------------------------------------------------------
// Torpedo gauge

crString gfxTorpedoIndicator::GetFloatLabel(int32_t index) const
{
    // The order is that of the GetFloat indices in Render, so a label and its value must move
    // together.
    static const char* const kLabels[] = {"Altitude bar offset",    "Speed bar offset",      "Altitude label offset",
                                          "Speed label offset",     "Label scale",           "Needle scale",
                                          "Altitude needle offset", "Speed needle offset",   "Green zone range",
                                          "Altitude needle range",  "Speed needle range"};
    return crString(index >= 0 && index < 11 ? kLabels[index] : "");
}

// Maps a reading to -1..1 along the bar, where zone is the share of the bar that the allowed range
// fills. For 100 to 200 and a zone of 0.5 the bar spans 50 to 250: 100 gives -0.5, 150 gives 0 and
// 200 gives 0.5. A zone of 0 or less puts the needle at 1.
float gfxTorpedoIndicator::NeedleValue(float value, float low, float high, float zone)
{
    if (!(zone > 0.0f))
        return 1.0f;
    const float span = (high - low) / zone;
    const float start = (low + high) * 0.5f - span * 0.5f;
    const float ratio = std::clamp(gfxHUD_RangeRatio(value, start, start + span), 0.0f, 1.0f);
    return ratio * 2.0f - 1.0f;
}

// Height and speed are each judged against their own limits, ends included. Pitch and flight path
// then rule over both: if either leaves the pitch limits, neither bar counts as inside and the
// gauge is dimmed.
gfxTorpedoIndicator::Window gfxTorpedoIndicator::Evaluate(float height, float altitudeMin, float altitudeMax,
                                                          float speed, float speedMin, float speedMax, float pitch,
                                                          float vertical, float pitchMin, float pitchMax)
{
    Window window;
    window.altitude = height >= altitudeMin && height <= altitudeMax;
    window.speed = speed >= speedMin && speed <= speedMax;
    const bool pitchInside =
        pitch >= pitchMin && pitch <= pitchMax && vertical >= pitchMin && vertical <= pitchMax;
    if (!pitchInside)
    {
        window.altitude = false;
        window.speed = false;
        window.dimmed = true;
    }
    return window;
}

void gfxTorpedoIndicator::Update(float)
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    if (!view.hasPlayer || !view.hasSecondary || view.secondaryKind != 5 || view.deadOrDying)
        return;
    m_pitch = view.forward.y;
    m_speed = std::sqrt(view.velocity.x * view.velocity.x + view.velocity.y * view.velocity.y +
                        view.velocity.z * view.velocity.z);
    // The vertical share of the velocity is the sine of the path angle, as forward.y is of the
    // nose angle, so Evaluate can hold both to one pair of limits. Standing still counts as level.
    m_vertical = m_speed > 0.0f ? view.velocity.y / m_speed : 0.0f;
    m_height = view.position.y - view.surfaceHeight;
    // Three pairs of minimum and maximum: altitude, speed, then pitch.
    std::copy(view.torpedoWindow, view.torpedoWindow + 6, m_window);
    // Render clears this flag, so the gauge needs a completed Update before each draw. Switching
    // to another secondary thus removes it, although Render does not check the kind.
    m_valid = true;
}

void gfxTorpedoIndicator::Render()
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    const bool drawable = m_valid && view.hasPlayer && !view.deadOrDying && view.aceKillState != 2 &&
                          view.aceKillState != 3;
    if (!drawable && !IsAlwaysDraw())
        return;
    m_valid = false;
    gfxHUDManager* hud = gfxHUDManager::GetInstance();
    const gfxHUDElement* crosshair = hud != nullptr ? hud->FindElement("Crosshair") : nullptr;
    if (crosshair == nullptr)
        return;
    // The gauge centres on the gun sight's screen position.
    const maVector2D centre = crosshair->GetPosition();
    const Window window = Evaluate(m_height, m_window[0], m_window[1], m_speed, m_window[2], m_window[3], m_pitch,
                                   m_vertical, m_window[4], m_window[5]);
    const float zone = GetFloat(8);
    const float speedValue = NeedleValue(m_speed, m_window[2], m_window[3], zone);
    const float altitudeValue = NeedleValue(m_height, m_window[0], m_window[1], zone);
    uint32_t outside = GetColor(0);
    uint32_t inside = GetColor(1);
    if (window.dimmed)
    {
        outside = gfxHUD_WithAlpha(outside, kDimmedAlpha);
        inside = gfxHUD_WithAlpha(inside, kDimmedAlpha);
    }
    const maVector2D screen = gfxHUD_GetScreenSize();
    // Keeps the pixel size that the layout has on a screen 720 high, times the HUD scale: at 1440
    // and scale 1 this is 0.5, halving the screen fractions.
    const float u = screen.y > 0.0f ? gfxHUD_GetScale() * 720.0f / screen.y : 1.0f;
    // Corrects horizontal offsets on screens that are not 16:9; a 4:3 screen gives about 1.33, so
    // they stay in proportion to the height.
    const float a = screen.y > 0.0f && screen.x > 0.0f ? 1.7777778f / (screen.x / screen.y) : 1.0f;
    const maVector2D size = GetSize();
    const float sw = size.x * u;
    const float sh = size.y * u;
    const uint32_t speedColour = window.speed ? inside : outside;
    const uint32_t altitudeColour = window.altitude ? inside : outside;
    const maVector2D speedBar(centre.x, centre.y + GetFloat(1) * u);
    gfxHUD_DrawImageCentred(speedBar.x, speedBar.y, sw, sh, GetImage(5), speedColour);
    gfxHUD_DrawImageCentred(speedBar.x, speedBar.y + GetFloat(3) * u, GetFloat(4) * sw, GetFloat(4) * sh, GetImage(3),
                            speedColour);
    // The speed needle moves along x from the bar's centre, by up to float 10 either way.
    gfxHUD_DrawImageCentred(speedBar.x + GetFloat(10) * speedValue * a * u, speedBar.y + GetFloat(7) * u,
                            GetFloat(5) * sw, GetFloat(5) * sh, GetImage(1), speedColour);
    const maVector2D altitudeBar(centre.x - GetFloat(0) * a * u, centre.y);
    gfxHUD_DrawImageCentred(altitudeBar.x, altitudeBar.y, sw, sh, GetImage(4), altitudeColour);
    gfxHUD_DrawImageCentred(altitudeBar.x - GetFloat(2) * a * u, altitudeBar.y, GetFloat(4) * sw, GetFloat(4) * sh,
                            GetImage(2), altitudeColour);
    // The altitude needle moves along y instead, and is subtracted, so with a positive range a
    // greater height gives a smaller y.
    gfxHUD_DrawImageCentred(altitudeBar.x + GetFloat(6) * a * u, altitudeBar.y - GetFloat(9) * altitudeValue * u,
                            GetFloat(5) * sw, GetFloat(5) * sh, GetImage(0), altitudeColour);
}
