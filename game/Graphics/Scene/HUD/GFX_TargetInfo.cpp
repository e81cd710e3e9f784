/*
 * Implements three HUD elements that take their data from the shared player view: a target
 * read-out, a segmented token meter and a one-shot text prompt. The read-out runs on one timer
 * that restarts whenever the target changes, and its fade, pulse and visibility all derive from
 * that timer. The meter takes its segment count in Init and refreshes its tokens at each render.
 * The prompt is cleared by the render that draws it, so its text must be set again for each frame
 * it should stay.
 */
#include "Graphics/Scene/HUD/GFX_TargetInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Core/CO_LocalisedStrings.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"

namespace
{
std::string TargetInfoLocalised(const char* key) { return coLocalisedStrings_GetString(key).c_str(); }
} // namespace

// ---------------------------------------------------------------------------
// Target information

gfxTargetInfo::gfxTargetInfo(const char* name) : gfxHUDElement(name) { m_font = gfxHUD_FindFont("Calibri"); }

crString gfxTargetInfo::GetFloatLabel(int32_t index) const
{
    static const char* const kLabels[] = {"Font Scale",   "Fade Delay",   "Fade Alpha",  "Fade Duration",
                                          "Pulse Time",   "Pulse Amount", "Line Spacing"};
    return crString(index >= 0 && index < 7 ? kLabels[index] : "");
}

std::string gfxTargetInfo::DistanceText(float metres, int32_t unit)
{
    // Unit 1 converts to feet, any other value stays in metres. The cast drops the fraction: 100
    // metres become 328.084 and print as 328.
    const float distance = unit == 1 ? metres * 3.28084f : metres;
    char text[64];
    std::snprintf(text, sizeof(text), "%d%s", int32_t(distance),
                  TargetInfoLocalised(unit == 1 ? "FEET_ABBREVIATION" : "METER_ABBREVIATION").c_str());
    return text;
}

void gfxTargetInfo::Update(float frameTime)
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    const int32_t target = view.hasPlayer ? view.targetId : -1;
    // Losing the target counts as a change too, so the timer restarts and the fade-out begins from
    // full alpha.
    if (target != m_target)
    {
        m_target = target;
        m_time = 0.0f;
    }
    m_time += frameTime;
    // The lines keep the last target's text, which Render still needs while it fades out.
    if (m_target < 0)
        return;
    const float dx = view.position.x - view.targetPosition.x;
    const float dy = view.position.y - view.targetPosition.y;
    const float dz = view.position.z - view.targetPosition.z;
    m_lines[0] = DistanceText(std::sqrt(dx * dx + dy * dy + dz * dz), view.distanceUnit);
    // Names starting with IDS are string keys and get localised; others are shown as they are.
    m_lines[1] = std::strncmp(view.targetName, "IDS", 3) == 0 ? TargetInfoLocalised(view.targetName) : view.targetName;
    m_lines[2] = view.network ? view.targetPlayer : std::string();
}

float gfxTargetInfo::GetAlphaFactor() const
{
    const float delay = GetFloat(1);
    if (m_time <= delay)
        return 1.0f;
    const float duration = GetFloat(3);
    // A duration of zero or less jumps to the goal once the delay has passed, which also avoids
    // dividing by zero. With delay 2, duration 1 and goal 0.4, a time of 2.5 gives f = 0.5 and a
    // factor of 0.7.
    const float f = duration > 0.0f ? std::clamp((m_time - delay) / duration, 0.0f, 1.0f) : 1.0f;
    // With a target the text settles at the fade alpha and stays; without one it fades to nothing.
    const float goal = m_target >= 0 ? GetFloat(2) : 0.0f;
    return 1.0f + (goal - 1.0f) * f;
}

float gfxTargetInfo::GetTextScale() const
{
    const float pulseTime = GetFloat(4);
    // The extra scale starts at the full pulse amount and shrinks linearly to zero. Amount 0.2
    // over 0.5 seconds adds 0.1 at 0.25 seconds.
    const float pulse = m_time <= pulseTime && pulseTime > 0.0f ? GetFloat(5) * (1.0f - m_time / pulseTime) : 0.0f;
    return GetFloat(0) + pulse;
}

bool gfxTargetInfo::IsShown() const
{
    if (!gfxHUD_GetPlayerView().showTargetInfo)
        return false;
    // After the target is lost, the read-out stays up just long enough for the delay and the fade
    // to finish.
    return m_target >= 0 || m_time < GetFloat(1) + GetFloat(3);
}

void gfxTargetInfo::Render()
{
    if (!IsShown())
        return;
    const bool network = gfxHUD_GetPlayerView().network;
    const uint32_t level = uint32_t(std::clamp(GetAlphaFactor(), 0.0f, 1.0f) * 255.0f);
    const float scale = GetTextScale();
    const maVector2D position = GetPosition();
    // Slots from the bottom: the network player, the name, the distance (no player slot alone).
    const int32_t order[3] = {2, 1, 0};
    int32_t slot = 0;
    for (int32_t index : order)
    {
        if (index == 2 && !network)
            continue;
        const std::string& line = m_lines[index];
        if (!line.empty())
            gfxHUD_DrawTextLevel(m_font, line.c_str(), level, position.x, position.y - GetFloat(6) * float(slot),
                                 0.75f, -1, scale, gfxHUDAlign_Right, 0);
        // An empty line still uses its slot, so the lines above it do not move down.
        ++slot;
    }
}

// ---------------------------------------------------------------------------
// Ace meter

void gfxAceMeter::SegmentSpan(int32_t i, int32_t n, float* left, float* right)
{
    // The n - 1 gaps of 0.01 come off the full width before it is divided. For n = 4, w is 0.2425:
    // segment 1 spans 0.2525 to 0.495 and segment 3 ends at exactly 1.
    const float w = n > 0 ? (1.0f - float(n - 1) * 0.01f) / float(n) : 0.0f;
    *left = float(i) * w + float(i) * 0.01f;
    *right = float(i + 1) * w + float(i) * 0.01f;
}

uint32_t gfxAceMeter::SegmentColour(int32_t i) const
{
    if (i < m_tokens)
        return m_tokenFlag ? kHeldColour : kHeldPlainColour;
    return kEmptyColour;
}

void gfxAceMeter::Init()
{
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    m_enabled = view.network && view.aceTokensEnabled;
    m_segments = m_enabled ? view.aceTokenSlots : 0;
}

void gfxAceMeter::Render()
{
    if (!m_enabled && !IsAlwaysDraw())
        return;
    const gfxHUDPlayerView& view = gfxHUD_GetPlayerView();
    // Without a player the last tokens set remain in use.
    if (view.hasPlayer)
        SetTokens(view.aceTokens, view.aceTokenFlag);
    const maVector2D position = GetDefinition() != nullptr ? GetPosition() : maVector2D(0.0f, 0.0f);
    const maVector2D size = GetDefinition() != nullptr ? GetSize() : maVector2D(0.0f, 0.0f);
    for (int32_t i = 0; i < m_segments; ++i)
    {
        float left = 0.0f;
        float right = 0.0f;
        SegmentSpan(i, m_segments, &left, &right);
        gfxHUD_DrawImageRect(position.x + left * size.x, position.y, (right - left) * size.x, size.y, nullptr, 0.0f,
                             0.0f, 1.0f, 1.0f, SegmentColour(i), 1);
    }
}

// ---------------------------------------------------------------------------
// Ace-kill text

gfxAceKillTextDisplay::gfxAceKillTextDisplay(const char* name) : gfxHUDElement(name)
{
    m_font = gfxHUD_FindFont("Calibri");
}

void gfxAceKillTextDisplay::SetText(const char* text)
{
    if (text == nullptr || text[0] == '\0')
    {
        // Only the show state is cleared; the old text stays stored and always-draw can still
        // print it.
        m_show = 0;
        return;
    }
    m_text = crString(text);
    gfxHUD_ReplaceInputSymbols(m_text);
    m_show = 2;
}

void gfxAceKillTextDisplay::Update(float)
{
    // State 2 drops a text that was set before this update.
    if (gfxHUD_GetPlayerView().aceKillState == 2)
        m_show = 0;
    m_alpha = int32_t(GetFloat(0));
    m_x = GetFloat(2);
    m_y = GetFloat(3);
}

void gfxAceKillTextDisplay::Render()
{
    if (m_show == 0 && !IsAlwaysDraw())
        return;
    if (m_font != nullptr)
    {
        // Working on a copy of the current settings changes the two scales and leaves the font's
        // other settings as they were.
        pmFontSettings settings = *pmFont_GetSettings(m_font);
        settings.xScale = GetFloat(1);
        settings.yScale = GetFloat(1);
        pmFont_SetSettings(m_font, &settings);
    }
    // The clamp comes before the unsigned cast, where a negative alpha would turn into a huge one.
    gfxHUD_DrawTextLevel(m_font, m_text.c_str(), uint32_t(std::clamp(m_alpha, 0, 255)), m_x, m_y, 0.75f, -1, 0.5333f,
                         gfxHUDAlign_Centre, 0);
    m_show = 0;
}
