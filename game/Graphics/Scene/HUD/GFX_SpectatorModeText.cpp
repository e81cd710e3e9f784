/*
 * Draws the spectator banner: a title, and below it labels for switching to the previous and next
 * player, each with its control glyph. Update asks the HUD hooks whether the player is spectating,
 * Draws combines that with always-draw and pause, and Render lays everything out from the
 * element's floats. LabelPositions measures the localised labels on each call, so the layout
 * follows the current language without stored state.
 */
#include "Graphics/Scene/HUD/GFX_SpectatorModeText.h"

#include "Core/CO_LocalisedStrings.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Localisation/CR_StringTable.h"

namespace
{
constexpr float kTextMaxWidth = 0.75f;
constexpr float kGlyphScale = 0.65f;
constexpr float kLabelWidthFactor = 0.75f / 1280.0f;

// Floats 0 and 2 hold alphas on a 0 to 255 scale with steps of 1; the other indices run to 1 in
// steps of 0.01.
bool IsAlphaFloat(int32_t index) { return index == 0 || index == 2; }
} // namespace

gfxSpectatorModeText::gfxSpectatorModeText(const char* name) : gfxHUDElement(name)
{
    m_font = gfxHUD_FindFont("Calibri");
}

void gfxSpectatorModeText::Update(float)
{
    const gfxHUDHooks& hooks = gfxHUD_GetHooks();
    // A hook that is not installed counts as not spectating.
    m_shown = hooks.spectating != nullptr && hooks.spectating() ? 2 : 0;
}

float gfxSpectatorModeText::GetFloatMax(int32_t index) const { return IsAlphaFloat(index) ? 255.0f : 1.0f; }
float gfxSpectatorModeText::GetFloatStep(int32_t index) const { return IsAlphaFloat(index) ? 1.0f : 0.01f; }

bool gfxSpectatorModeText::Draws() const
{
    const gfxHUDHooks& hooks = gfxHUD_GetHooks();
    // Pause hides the text even with always-draw; without a pause hook the game counts as running.
    return (m_shown != 0 || IsAlwaysDraw()) && !(hooks.gamePaused != nullptr && hooks.gamePaused());
}

void gfxSpectatorModeText::LabelPositions(float* previous, float* next) const
{
    const crString previousLabel = coLocalisedStrings_GetString("IDS_Previous_Player");
    const crString nextLabel = coLocalisedStrings_GetString("IDS_Next_Player");
    // Widths are measured at float 3, the scale Render draws the labels with; the two must stay
    // equal or the spacing drifts. With a gap float of 0.1 and a measured width of 128, the
    // previous label lands at 0.5 - 0.05 - 0.075 = 0.375.
    const float wp = gfxHUD_MeasureText(m_font, previousLabel.c_str(), GetFloat(3)).x;
    const float wn = gfxHUD_MeasureText(m_font, nextLabel.c_str(), GetFloat(3)).x;
    const float gap = GetFloat(5) * 0.5f;
    *previous = 0.5f - gap - wp * kLabelWidthFactor;
    *next = wn * kLabelWidthFactor + gap + 0.5f;
}

crString gfxSpectatorModeText::ControlGlyph(const char* symbol)
{
    crString text(symbol);
    gfxHUD_ReplaceInputSymbols(text);
    const crStringTableManager* tables = crStringTableManager::GetInstance();
    // Without a string table manager, or when the tables do not know the text, the replaced symbol
    // itself is returned.
    if (const crString* found = tables != nullptr ? tables->FindString(text.c_str()) : nullptr)
        return *found;
    return text;
}

void gfxSpectatorModeText::Render()
{
    if (!Draws())
        return;
    const maVector2D position = GetPosition();
    const uint32_t titleAlpha = uint32_t(GetFloat(0));
    const uint32_t controlAlpha = uint32_t(GetFloat(2));
    gfxHUD_DrawTextLevel(m_font, coLocalisedStrings_GetString("IDS_spectator_mode").c_str(), titleAlpha, position.x,
                         position.y, kTextMaxWidth, -1, GetFloat(1), 1, 0);
    float xp = 0.0f, xn = 0.0f;
    LabelPositions(&xp, &xn);
    const float labelY = GetFloat(4);
    const float glyphY = labelY - position.y / 1280.0f - GetFloat(6);
    gfxHUD_DrawTextLevel(m_font, ControlGlyph(kPreviousGlyph).c_str(), controlAlpha, xp - GetFloat(7), glyphY,
                         kTextMaxWidth, -1, kGlyphScale, gfxHUDAlign_Centre, 0);
    gfxHUD_DrawTextLevel(m_font, ControlGlyph(kNextGlyph).c_str(), controlAlpha, xn - GetFloat(7), glyphY, kTextMaxWidth,
                         -1, kGlyphScale, gfxHUDAlign_Centre, 0);
    gfxHUD_DrawTextLevel(m_font, coLocalisedStrings_GetString("IDS_Previous_Player").c_str(), controlAlpha, xp, labelY,
                         kTextMaxWidth, -1, GetFloat(3), gfxHUDAlign_Centre, 0);
    gfxHUD_DrawTextLevel(m_font, coLocalisedStrings_GetString("IDS_Next_Player").c_str(), controlAlpha, xn, labelY,
                         kTextMaxWidth, -1, GetFloat(3), gfxHUDAlign_Centre, 0);
    gfxHUD_Apply2DState();
}
