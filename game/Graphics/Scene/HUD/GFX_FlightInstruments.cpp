/*
 * Turns the shared player view into flight instruments: a secondary-weapon icon with its count, a
 * gun heat bar, a speed needle with text, an altitude alarm and a health bar. Most elements derive
 * their state from the view in Update and draw it in Render, which may check the view again; the
 * heat bar is worked out entirely in Render. Layout comes from numbered Float, Color and Image
 * properties, so an index must mean the same in the code and in the label and limit tables. The
 * altitude alarm also drives sound and rumble through hooks, on changes of state.
 */
#include "Graphics/Scene/HUD/GFX_FlightInstruments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "PM_RenderState.h"
#include "Tracing/CR_Log.h"

namespace
{
// A span, rate, fade time or panel weight no larger than this counts as zero.
constexpr float kInstrumentEpsilon = 1.1920929e-7f;
constexpr float kInstrumentPi = 3.14159265f;

// A quad by its corners (top-left, top-right, bottom-left, bottom-right) in screen fractions.
void InstrumentCorners(const maVector2D corners[4], const gfxHUDImage* image, uint32_t colour)
{
    const bool textured = image != nullptr && image->texture != nullptr;
    // The corners arrive row by row but are drawn column by column: top-left, bottom-left,
    // top-right, bottom-right. The texture coordinates below follow the same order, so change both
    // together.
    const maVector2D positions[4] = {corners[0], corners[2], corners[1], corners[3]};
    const maVector2D uvs[4] = {textured ? maVector2D(image->uL, image->vT) : maVector2D(0.0f, 0.0f),
                               textured ? maVector2D(image->uL, image->vB) : maVector2D(0.0f, 1.0f),
                               textured ? maVector2D(image->uR, image->vT) : maVector2D(1.0f, 0.0f),
                               textured ? maVector2D(image->uR, image->vB) : maVector2D(1.0f, 1.0f)};
    gfxHUD_DrawPolygon(positions, uvs, 4, textured ? image->texture : nullptr, colour, 1);
}

// An image over a rectangle (top-left corner); an image without texture draws nothing, none at
// all an untextured quad.
void InstrumentImageAt(float x, float y, float width, float height, const gfxHUDImage* image, uint32_t colour)
{
    gfxHUD_DrawImageCentred(x + width * 0.5f, y + height * 0.5f, width, height, image, colour);
}

uint32_t InstrumentAlpha(uint32_t rgba, float factor)
{
    // A negative factor counts as 0, and the product is capped at 255 before it becomes an
    // integer. Alpha 128 with factor 0.5 gives 64.
    const float alpha = std::min(float(rgba & 0xFFu) * std::max(factor, 0.0f), 255.0f);
    return gfxHUD_WithAlpha(rgba, uint32_t(alpha));
}
} // namespace

// The result isn't clamped, so a value outside the limits gives less than 0 or more than 1.
// Reversed limits work too: 25 between 100 and 0 gives 0.75.
float gfxHUD_RangeRatio(float value, float low, float high)
{
    const float span = high - low;
    // Written as a negated test so that a NaN span also ends here. Equal limits answer 1, the full
    // end of the range.
    if (!(std::fabs(span) > kInstrumentEpsilon))
        return 1.0f;
    const float ratio = (value - low) / span;
    return std::isfinite(ratio) ? ratio : 1.0f;
}

uint32_t gfxHUD_LerpColour(uint32_t from, uint32_t to, float t)
{
    // A t that is NaN or infinite selects the second colour; clamp alone would let NaN through.
    const float f = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 1.0f;
    uint32_t result = 0;
    for (int32_t shift = 0; shift < 32; shift += 8)
    {
        const float a = float((from >> shift) & 0xFFu);
        const float b = float((to >> shift) & 0xFFu);
        // Each byte is blended on its own, alpha included, and the added 0.5 rounds to nearest:
        // halfway from 0 to 255 gives 128.
        result |= uint32_t(std::clamp(a + (b - a) * f + 0.5f, 0.0f, 255.0f)) << shift;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Secondary weapon

int32_t gfxSecondaryWeapon_IconImage(int32_t kind)
{
    // Answers an image slot from 0 to 4, -1 for no weapon or -2 for an unknown kind. Render leaves
    // quietly on -1 and logs an error on -2.
    switch (kind)
    {
    case 0:
        return -1;
    case 4:
        return 0;
    case 3:
        return 1;
    case 5:
        return 2;
    case 7:
        return 3;
    case 1:
    case 2:
    case 8:
    case 9:
        return 4;
    // Kind 6 ends up here along with everything outside 0 to 9.
    default:
        return -2;
    }
}

void gfxSecondaryWeapon::Update(float)
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    // Without a player or a weapon the kind falls back to 0, so Render can't show an icon left
    // from before.
    const bool has = view.hasPlayer && view.hasSecondary;
    m_kind = has ? view.secondaryKind : 0;
    m_count = has ? view.secondaryAmmo : 0;
}

maVector2D gfxSecondaryWeapon::GetDigitSize() const
{
    // Floats 2 and 3 are percentages that are then halved: a value of 4 gives 0.02 of the screen.
    return maVector2D(GetFloat(2) / 100.0f * 0.5f, GetFloat(3) / 100.0f * 0.5f);
}

std::vector<gfxHUDDigit> gfxSecondaryWeapon::LayoutDigits(bool markUnlimited) const
{
    std::vector<gfxHUDDigit> digits;
    const maVector2D position = GetPosition();
    const maVector2D size = GetDigitSize();
    // The two offsets have different units: Float 0 is a percentage of the screen width, Float 1 a
    // percentage of a digit's height.
    const float x = position.x + GetFloat(0) / 100.0f;
    const float y = position.y + GetFloat(1) / 100.0f * size.y;
    const float step = GetFloat(4) * size.x * 0.5f;
    // Digit 10 stands for the unlimited mark, not a numeral. Render adds 5 to a digit to find its
    // image, so the mark is image 15.
    if (markUnlimited && m_count >= kUnlimitedAmmunition)
    {
        digits.push_back({10, x + step, y});
        return digits;
    }
    uint32_t count = uint32_t(std::max(m_count, 0));
    int32_t place = 0;
    // Peels off digits from the lowest up. The test comes last so that a count of 0 still gives
    // one digit. A count of 120 gives 0, 2 and 1 at x + step, x and x - step.
    do
    {
        gfxHUDDigit digit;
        digit.digit = int32_t(count % 10u);
        // The lowest digit sits Float 4 half-widths right; each higher one that much further left.
        digit.x = x + step * float(1 - place);
        digit.y = y;
        digits.push_back(digit);
        count /= 10u;
        ++place;
    } while (count != 0u);
    return digits;
}

void gfxSecondaryWeapon::Render()
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    if (!view.hasPlayer || view.deadOrDying)
        return;
    const int32_t icon = gfxSecondaryWeapon_IconImage(m_kind);
    if (icon == -2)
    {
        crLog_Error("Unknown Secondary Weapon Type on player aircraft. See "
                    "gfxSecondaryWeapon::RenderSecondaryWeapon(...)");
        return;
    }
    if (icon < 0)
        return;
    const maVector2D position = GetPosition();
    const maVector2D size = gfxHUD_VirtualFractionToScreenFraction(GetSize());
    if (const gfxHUDImage* image = GetImage(icon))
        InstrumentImageAt(position.x, position.y, size.x, size.y, image, kColour);
    // Kind 9 has an icon but no count, so it stops here.
    if (m_kind < 1 || m_kind > 8)
        return;
    const maVector2D digitSize = GetDigitSize();
    // The mark is asked for only when its image exists; otherwise an unlimited count is written
    // out as plain digits.
    for (const gfxHUDDigit& digit : LayoutDigits(GetImage(kUnlimitedImage) != nullptr))
        if (const gfxHUDImage* image = GetImage(5 + digit.digit))
            gfxHUD_DrawImageCentred(digit.x, digit.y, digitSize.x, digitSize.y, image, kColour);
}

// ---------------------------------------------------------------------------
// Weapon temperature

float gfxWeaponTemp::HeatOf(bool heats, float heat) { return heats ? std::clamp(heat, 0.0f, 1.0f) : 0.0f; }

void gfxWeaponTemp::Render()
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    if (!view.hasPlayer || !view.hasPrimary)
        return;
    const float heat = HeatOf(view.gunHeats, view.heat);
    if (!Draws(heat))
        return;
    const maVector2D position = GetPosition();
    const float height = GetFloat(0);
    const float width = GetFloat(1);
    // The position is the foot of the bar and y grows downwards, so heights are subtracted. With
    // height 0.2 and threshold 0.8 the mark lies 0.16 above the foot.
    const float markY = position.y - height * view.overheatThreshold;
    const maVector2D screen = gfxHUD_GetScreenSize();
    // One pixel as a fraction of the screen height, with a small fixed value when the height is
    // unknown.
    const float line = screen.y > 0.0f ? 1.0f / screen.y : 0.001f;
    // The mark is twice as wide as the bar and has the same centre, so it sticks out on both
    // sides.
    gfxHUD_DrawImageRect(position.x - width, markY, width * 2.0f, line, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, GetColor(2), 1);
    const float top = position.y - height * heat;
    // The length follows the clamped heat, while the colour follows the view's separate heat
    // ratio, which the blend clamps itself.
    gfxHUD_DrawImageRect(position.x - width * 0.5f, top, width, position.y - top, nullptr, 0.0f, 0.0f, 1.0f, 1.0f,
                         gfxHUD_LerpColour(GetColor(0), GetColor(1), view.heatRatio), 1);
}

// ---------------------------------------------------------------------------
// Speedometer

float gfxSpeedometer::GetFloatMax(int32_t index) const
{
    switch (index)
    {
    case 2:
    case 3:
        return 1000.0f;
    // Below 180 the sweep of 360 less twice this angle stays positive; at 179 it is 2 degrees.
    case 4:
        return 179.0f;
    default:
        return 100.0f;
    }
}

crString gfxSpeedometer::GetFloatLabel(int32_t index) const
{
    static const char* const kLabels[] = {"X axis of rotation ( % of image width )",
                                          "Y axis of rotation ( % of image width )", "Minimum speed displayed (mph)",
                                          "Maximum speed displayed (mph)",
                                          "Minimum angle of rotation ( degrees from 6 o'clock )"};
    return crString(index >= 0 && index < 5 ? kLabels[index] : "Undefined property");
}

// Maps speed to a turn of the needle image, where 0 leaves the image upright. With a minimum angle
// of 30 and limits of 0 and 400 mph, 0 gives -150, 200 gives 0 and 400 gives 150, before the
// jitter.
float gfxSpeedometer::NeedleDegrees(float metresPerSecond, float jitter) const
{
    const float low = GetFloat(2);
    const float high = GetFloat(3);
    const float mph = metresPerSecond * 3600.0f / 1000.0f / 1.609344f;
    // The limits are sorted because clamp needs the lower one first, and the properties may be set
    // the other way round. The ratio below still uses them unsorted, so such a dial runs
    // backwards.
    const float v = std::clamp(mph, std::min(low, high), std::max(low, high));
    const float minimum = GetFloat(4);
    return minimum + (360.0f - 2.0f * minimum) * gfxHUD_RangeRatio(v, low, high) - 180.0f + jitter;
}

namespace
{
int32_t ReadoutValue(float value)
{
    // NaN, infinity and anything not above zero read as 0. The rest is rounded to nearest, and the
    // cap keeps the conversion within the integer's range.
    return std::isfinite(value) && value > 0.0f ? int32_t(std::min(value + 0.5f, 1.0e6f)) : 0;
}
} // namespace

std::string gfxSpeedometer::SpeedText(float metresPerSecond, int32_t unit)
{
    const float kmh = metresPerSecond * 3.6f;
    char text[32];
    // Unit 1 is miles and feet, any other value metric. 100 metres per second reads as 360 km/h or
    // 224 mph.
    std::snprintf(text, sizeof(text), unit == 1 ? "%d mph" : "%d km/h",
                  ReadoutValue(unit == 1 ? kmh / 1.609344f : kmh));
    return text;
}

std::string gfxSpeedometer::HeightText(float metres, int32_t unit)
{
    char text[32];
    std::snprintf(text, sizeof(text), unit == 1 ? "%d ft" : "%d m", ReadoutValue(unit == 1 ? metres * 3.28084f : metres));
    return text;
}

void gfxSpeedometer::Update(float)
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
    // A new offset of up to one degree either way on each update makes the needle tremble, even at
    // rest or without a player.
    const float drawn = jitter(m_random);
    m_angle = NeedleDegrees(view.hasPlayer ? view.speed : 0.0f, drawn) * 0.017453292f;
    // Stricter than the needle, which needs only a player. The empty strings make Render leave the
    // text out.
    const bool reads = view.hasPlayer && !view.deadOrDying;
    m_lines[0] = reads ? SpeedText(view.speed, view.distanceUnit) : std::string();
    m_lines[1] = reads ? HeightText(view.heightAboveGround, view.distanceUnit) : std::string();
}

void gfxSpeedometer::Render()
{
    // Without a needle image the text is left out as well.
    const gfxHUDImage* image = GetImage(0);
    if (image == nullptr)
        return;
    const float scale = gfxHUD_GetScale();
    const maVector2D screen = gfxHUD_GetScreenSize();
    if (screen.x <= 0.0f || screen.y <= 0.0f)
        return;
    // Pixels: the needle's size, its pivot inside it, turned about the pivot at the position.
    const maVector2D size = GetSize();
    // The size is a fraction of a 1280 by 720 layout, scaled to pixels. The pivot below is a
    // percentage of the needle's own size.
    const float w = size.x * 1280.0f * scale;
    const float h = size.y * 720.0f * scale;
    const float pivotX = GetFloat(0) / 100.0f * w;
    const float pivotY = GetFloat(1) / 100.0f * h;
    const maVector2D position = GetPosition();
    const float px = position.x * screen.x;
    const float py = position.y * screen.y;
    const float c = std::cos(m_angle);
    const float s = std::sin(m_angle);
    // Corners relative to the pivot, in the order InstrumentCorners expects.
    const float local[4][2] = {{-pivotX, -pivotY}, {w - pivotX, -pivotY}, {-pivotX, h - pivotY}, {w - pivotX, h - pivotY}};
    maVector2D corners[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        // The turn is done in pixels and divided by the screen size afterwards; turning fractions
        // directly would skew the needle on a screen that isn't square. With y downwards a
        // positive angle turns clockwise.
        const float x = local[i][0] * c - local[i][1] * s;
        const float y = local[i][0] * s + local[i][1] * c;
        corners[i] = maVector2D((px + x) / screen.x, (py + y) / screen.y);
    }
    InstrumentCorners(corners, image, GetColor(0));
    // Speed and height as text right of the needle's pivot, the speed above.
    if (m_font == nullptr)
        m_font = gfxHUD_FindFont("Calibri");
    const float textX = position.x + 1.1f * h / screen.x;
    const float lineHeight = 0.07f;
    for (int32_t line = 0; line < 2; ++line)
        if (!m_lines[line].empty())
            gfxHUD_DrawText(m_font, m_lines[line].c_str(), GetColor(0), textX,
                            position.y - 0.6f * h / screen.y + lineHeight * float(line), 0.3f, 1.0f, 0, -1, 0);
    gfxHUD_Apply2DState();
}

// ---------------------------------------------------------------------------
// Altitude warning

gfxAltitudeWarning::~gfxAltitudeWarning()
{
    // Stops a sound still playing under its own name first, then calls the hook once more without
    // a name.
    PlaySound(false);
    if (auto* sound = gfxHUD_GetWarningSoundHook())
        sound(nullptr, false);
}

float gfxAltitudeWarning::GetFloatMax(int32_t index) const
{
    // Index 0 is the fade time, 1 the flash rate, 2 and 3 the heights, 4 and 5 the crash times.
    // The step and label tables below use the same order, as do Evaluate and Step.
    static const float kMax[] = {10.0f, 60.0f, 1000.0f, 1000.0f, 5.0f, 5.0f};
    return index >= 0 && index < 6 ? kMax[index] : 100.0f;
}

float gfxAltitudeWarning::GetFloatStep(int32_t index) const
{
    static const float kStep[] = {0.1f, 1.0f, 10.0f, 10.0f, 0.25f, 0.25f};
    return index >= 0 && index < 6 ? kStep[index] : 1.0f;
}

crString gfxAltitudeWarning::GetFloatLabel(int32_t index) const
{
    static const char* const kLabels[] = {"Fade in/out time ( in seconds )",     "Flash rate ( flashes per second )",
                                          "Fade in altitude ( meters )",         "Flashing light altitude ( meters )",
                                          "Fade in crash time ( seconds )",      "Flashing light crash time ( seconds )"};
    return crString(index >= 0 && index < 6 ? kLabels[index] : "Undefined property");
}

void gfxAltitudeWarning::PlaySound(bool play)
{
    // The hook is called only on a change, so callers may ask for the same state repeatedly
    // without restarting the sound.
    if (m_soundPlaying == play)
        return;
    m_soundPlaying = play;
    if (auto* sound = gfxHUD_GetWarningSoundHook())
        sound(GetString(0).c_str(), play);
}

// Works out the three flags from the view and changes no state. All are cleared first, so an early
// return reports no alarm.
void gfxAltitudeWarning::Evaluate(bool* warning, bool* danger, bool* suppressed) const
{
    *warning = false;
    *danger = false;
    *suppressed = false;
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    if (!view.hasPlayer || !view.active || view.deadOrDying)
        return;
    // Leaves before the height tests, so warning and danger stay false while suppression lasts.
    if (view.warningSuppression > 0.0f)
    {
        *suppressed = true;
        return;
    }
    // The ground lookup is optional; without it only the height tests at the end can raise the
    // alarm.
    if (view.groundHeightNear != nullptr)
    {
        // Where the heading takes the aircraft in Float 5 and Float 4 seconds.
        const float times[2] = {GetFloat(5), GetFloat(4)};
        for (int32_t i = 0; i < 2; ++i)
        {
            const float t = times[i];
            // Assumes a straight path at the present speed, and tests just the point reached at
            // that time. At 100 metres per second with forward.y at -0.5, 4 seconds put it 200
            // metres lower.
            const maVector3D ahead(view.position.x + view.forward.x * view.speed * t,
                                   view.position.y + view.forward.y * view.speed * t,
                                   view.position.z + view.forward.z * view.speed * t);
            if (ahead.y <= view.groundHeightNear(ahead))
            {
                *warning = true;
                // The first time is Float 5, the flashing-light limit, so only that one raises
                // danger as well as warning.
                if (i == 0)
                    *danger = true;
            }
        }
    }
    // The height tests add to the flags above and never clear them. Danger can be set without
    // warning when Float 3 is the larger, which is why Step looks at danger first.
    if (view.heightAboveGround <= GetFloat(2))
        *warning = true;
    if (view.heightAboveGround <= GetFloat(3))
        *danger = true;
}

// Runs the alarm through kOff, kWarning, kDanger and kLeaving. The meaning of m_level depends on
// the state: the panel's strength in a warning, the light's strength in danger, and how far the
// panel has faded when leaving. GetWeights must read it the same way. Sound and rumble are
// switched only when a state is entered or left.
void gfxAltitudeWarning::Step(float frameTime, bool warning, bool danger, bool suppressed)
{
    const gfxHUDFeedbackHooks& hooks = gfxHUD_GetFeedbackHooks();
    const float fade = GetFloat(0);
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    if (suppressed)
        warning = danger = false;
    // The view's permission is needed only to enter danger, not to stay in it. When it is refused,
    // control falls through to the warning test.
    if (danger && (m_state == kDanger || view.dangerAllowed))
    {
        // The entering update only resets the light and swaps the rumbles; flashing starts with
        // the next one.
        if (m_state != kDanger)
        {
            m_state = kDanger;
            m_phase = 0.0f;
            m_level = 0.0f;
            PlaySound(true);
            if (hooks.lowAltitudeRumble != nullptr)
                hooks.lowAltitudeRumble(false);
            if (hooks.crashRumble != nullptr)
                hooks.crashRumble(true);
            return;
        }
        // A triangle wave at the flash rate (a rate of 0 holds the light on).
        const float rate = GetFloat(1);
        if (!(rate > kInstrumentEpsilon))
        {
            m_level = 1.0f;
            return;
        }
        const float period = 1.0f / rate;
        const float half = period * 0.5f;
        // The remainder keeps the phase within one period even after a long frame. At 2 flashes a
        // second the period is 0.5: phase 0.125 gives level 0.5 rising, and 0.375 gives 0.5
        // falling.
        m_phase = std::fmod(m_phase + frameTime, period);
        m_level = m_phase < half ? m_phase / half : 1.0f - (m_phase - half) / half;
        m_level = std::clamp(m_level, 0.0f, 1.0f);
        return;
    }
    if (warning)
    {
        if (m_state == kWarning)
        {
            m_phase += frameTime;
            // Equals phase over fade time: with a fade of 2 seconds, 0.5 seconds in gives 0.25. A
            // fade time of 0 goes straight to full and avoids the division.
            m_level = fade > kInstrumentEpsilon ? std::clamp(1.0f - (fade - m_phase) / fade, 0.0f, 1.0f) : 1.0f;
            return;
        }
        if (m_state == kOff)
        {
            m_phase = 0.0f;
            m_level = 0.0f;
        }
        else if (m_state == kLeaving)
        {
            // While leaving, the panel shows 1 minus the level, so flipping it keeps the panel's
            // strength. A fade-out at 0.3 resumes as a fade-in at 0.7, and the phase is set to
            // match.
            m_level = 1.0f - m_level;
            m_phase = fade * m_level;
        }
        else
        {
            // In danger the panel was already at full strength, so the warning takes over with its
            // fade-in finished.
            m_phase = fade;
            m_level = 1.0f;
            PlaySound(false);
            if (hooks.crashRumble != nullptr)
                hooks.crashRumble(false);
        }
        m_state = kWarning;
        if (hooks.lowAltitudeRumble != nullptr)
            hooks.lowAltitudeRumble(true);
        return;
    }
    // Both alarm states leave the same way, and since the state changes here the hooks are
    // switched off just once.
    if (m_state == kWarning || m_state == kDanger)
    {
        m_state = kLeaving;
        m_phase = 0.0f;
        m_level = 0.0f;
        PlaySound(false);
        if (hooks.lowAltitudeRumble != nullptr)
            hooks.lowAltitudeRumble(false);
        if (hooks.crashRumble != nullptr)
            hooks.crashRumble(false);
        return;
    }
    if (m_state == kLeaving)
    {
        m_phase += frameTime;
        m_level = fade > kInstrumentEpsilon ? std::clamp(m_phase / fade, 0.0f, 1.0f) : 1.0f;
        // The panel's weight has reached zero by now. With a fade time of 0 this happens on the
        // first step after leaving.
        if (m_phase >= fade)
            m_state = kOff;
    }
}

void gfxAltitudeWarning::Update(float frameTime)
{
    bool warning = false;
    bool danger = false;
    bool suppressed = false;
    Evaluate(&warning, &danger, &suppressed);
    Step(frameTime, warning, danger, suppressed);
}

void gfxAltitudeWarning::GetWeights(float* panel, float* light) const
{
    *panel = 0.0f;
    *light = 0.0f;
    // An element that is always drawn shows both images in full, whatever the state.
    if (IsAlwaysDraw())
    {
        *panel = 1.0f;
        *light = 1.0f;
        return;
    }
    switch (m_state)
    {
    case kWarning:
        *panel = m_level;
        break;
    // The panel stays solid in danger and only the light flashes.
    case kDanger:
        *panel = 1.0f;
        *light = m_level;
        break;
    case kLeaving:
        *panel = 1.0f - m_level;
        break;
    default:
        break;
    }
}

void gfxAltitudeWarning::Render()
{
    float panel = 0.0f;
    float light = 0.0f;
    GetWeights(&panel, &light);
    if (m_state == kOff && !IsAlwaysDraw())
        return;
    const float scale = gfxHUD_GetScale();
    const maVector2D screen = gfxHUD_GetScreenSize();
    const maVector2D position = GetPosition();
    // The horizontal position is laid out on a scaled 1280 wide screen measured from the left,
    // then made a fraction of the real one. At 0.5 with scale 1.5 on 2560 pixels it becomes 0.375.
    const float x = screen.x > 0.0f ? position.x * 1280.0f * scale / screen.x : position.x;
    const maVector2D size = gfxHUD_VirtualFractionToScreenFraction(GetSize());
    if (std::fabs(panel) > kInstrumentEpsilon)
        InstrumentImageAt(x, position.y, size.x, size.y, GetImage(0), InstrumentAlpha(GetColor(0), panel));
    if (light > 0.0f)
    {
        // The light is added to what lies beneath it, so it is drawn after the panel. The call at
        // the end puts the 2-D states back.
        pmBlendState_Set(&pmBlendState_Additive, 0xFFFFFFFFu);
        InstrumentImageAt(x, position.y, size.x, size.y, GetImage(1), InstrumentAlpha(GetColor(1), light));
    }
    gfxHUD_Apply2DState();
}

// ---------------------------------------------------------------------------
// Player health bar

int32_t gfxPlayerHealthBar::BandImage(float health) { return health < 0.25f ? 0 : health < 0.5f ? 1 : 2; }

// Rounds health up to twentieths, so the bar moves in steps and a small remainder still shows:
// 0.01 gives 0.05 and 0.52 gives 0.55.
float gfxPlayerHealthBar::WidthFraction(float health)
{
    // A hair below each step keeps 0.25 from rounding up to 0.3 through float error.
    return std::clamp(std::ceil(health * 20.0f - 1e-4f) / 20.0f, 0.0f, 1.0f);
}

void gfxPlayerHealthBar::Update(float frameTime)
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    const float h = view.hasPlayer ? view.health : 0.0f;
    // An exact comparison, so the slightest change of health brings the bar up.
    const bool changed = h != m_health;
    m_health = h;
    int32_t state = kHiding;
    if (m_pulse > 0.0f)
        m_pulse -= GetFloat(3) * frameTime;
    // Starts a new half sine when the last has run out. Adding to the remainder instead of
    // overwriting it carries the overshoot on and keeps the beat even. When regeneration leaves
    // state 2, the current pulse just runs down.
    if (view.regenerationRate && view.regenerationState == 2 && m_pulse <= 0.0f)
        m_pulse += kInstrumentPi;
    // The bar shows while regenerating, on a change, at a quarter of health or less, or until it
    // has been up for Float 2 seconds. That time counts from when the bar appeared; a later change
    // doesn't restart it.
    if ((view.regenerationRate && view.regenerationState != 0) || changed || (h > 0.0f && h <= 0.25f) ||
        (m_shownTime > 0.0f && m_shownTime < GetFloat(2)))
        state = kShowing;
    if (state == kShowing)
    {
        // The divisor is never below the frame time, so one update adds at most 1. A frame of 0.1
        // with a fade of 0.5 adds 0.2, and a fade time of 0 shows the bar at once.
        m_alpha = std::clamp(m_alpha + frameTime / std::max(frameTime, GetFloat(0)), 0.0f, 1.0f);
        m_shownTime += frameTime;
        m_state = kShowing;
        return;
    }
    m_shownTime = 0.0f;
    m_alpha -= frameTime / std::max(frameTime, GetFloat(1));
    // With frame time and fade time both 0 the division above gives NaN, which the finite test
    // turns into hidden.
    if (!std::isfinite(m_alpha) || m_alpha <= 0.0f)
    {
        m_alpha = 0.0f;
        m_state = kHidden;
        return;
    }
    m_state = kHiding;
}

void gfxPlayerHealthBar::Render()
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    if (!view.hasPlayer || !view.active || view.deadOrDying)
        return;
    // A network game keeps the bar up at full alpha.
    if (view.network)
        SetAlwaysDraw(true);
    if (m_state == kHidden && !IsAlwaysDraw())
        return;
    const uint32_t alpha = IsAlwaysDraw() ? 255u : uint32_t(std::clamp(m_alpha, 0.0f, 1.0f) * 255.0f);
    const maVector2D position = GetPosition();
    const maVector2D size = GetSize();
    const gfxHUDImage* bar = GetImage(BandImage(m_health));
    const gfxHUDImage* frame = GetImage(3);
    // Frame texels to screen fractions: the frame's texel size spans the element's size.
    float texelX = 0.0f, texelY = 0.0f, barW = size.x, barH = size.y;
    // The divisions need a frame with a texel size. Without one the bar takes the element's whole
    // size and no inset.
    if (frame != nullptr && frame->UV.z > 0.0f && frame->UV.w > 0.0f)
    {
        texelX = size.x / frame->UV.z;
        texelY = size.y / frame->UV.w;
        if (bar != nullptr)
        {
            // Scales the bar by the frame's texels so that the two fit: an element 0.1 wide with a
            // 128 texel frame makes a 120 texel bar 0.09375 wide.
            barW = bar->UV.z * texelX;
            barH = bar->UV.w * texelY;
        }
    }
    // Moves the bar in by four frame texels from the top left corner, times the element's scale.
    const float left = position.x + 4.0f * texelX * m_scale;
    const float top = position.y + 4.0f * texelY * m_scale;
    const float q = WidthFraction(m_health);
    const uint32_t white = gfxHUD_WithAlpha(0xFFFFFFFFu, alpha);
    // The right texture edge is cut by the same fraction as the width, so the image is cropped and
    // not squeezed. A bar image without a texture draws nothing, while no image at all gives a
    // plain quad.
    if (bar != nullptr && bar->texture != nullptr)
        gfxHUD_DrawImageRect(left, top, barW * q, barH, bar->texture, bar->uL, bar->vT,
                             bar->uL + (bar->uR - bar->uL) * q, bar->vB, white, 1);
    else if (bar == nullptr)
        gfxHUD_DrawImageRect(left, top, barW * q, barH, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, white, 1);
    if (m_pulse > 0.0f)
    {
        // The pulse runs from pi down to 0, so the sine brightens and fades once. Its peak is 0.3
        // of the bar's alpha, 76 of 255 when fully shown.
        const float pulse = std::sin(m_pulse) * 255.0f * 0.3f * (float(alpha) / 255.0f);
        gfxHUD_DrawImageRect(left, top, barW * q, barH, nullptr, 0.0f, 0.0f, 1.0f, 1.0f,
                             gfxHUD_WithAlpha(0xFFFFFFFFu, uint32_t(std::clamp(pulse, 0.0f, 255.0f))), 1);
    }
    // The frame goes on last, so it lies over the bar and the pulse.
    InstrumentImageAt(position.x, position.y, size.x, size.y, frame, white);
}
