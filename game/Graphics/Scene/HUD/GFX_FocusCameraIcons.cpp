/*
 * Fades an icon and a two-line prompt in and out. FadeIn and FadeOut set a goal and a duration,
 * and Advance moves the inherited fade value towards that goal, which Render turns into alpha. The
 * element stays active through a fade-out and is switched off when both value and goal are 0.
 */
#include "Graphics/Scene/HUD/GFX_FocusCameraIcons.h"

#include <algorithm>
#include <cstdio>

#include "Core/CO_LocalisedStrings.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"

// The font is looked up once, here, so the managed fonts must be started before construction for
// the prompt to show.
gfxFocusCameraIcons::gfxFocusCameraIcons(const char* name) : gfxHUDElement(name) { m_font = gfxHUD_FindFont("Calibri"); }

crString gfxFocusCameraIcons::GetFloatLabel(int32_t index) const
{
    return crString(index == 0 ? "Image Offset X" : index == 1 ? "Image Offset Y" : "Error");
}

uint32_t gfxFocusCameraIcons::GetAlpha() const
{
    return IsAlwaysDraw() ? 255u : uint32_t(std::clamp(GetFadeValue(), 0.0f, 1.0f) * 255.0f);
}

crString gfxFocusCameraIcons::GetPromptText() const
{
    char text[512];
    std::snprintf(text, sizeof(text), "%s\n%s", GetString(0).c_str(),
                  coLocalisedStrings_GetString("COM_press_focus_camera").c_str());
    crString prompt(text);
    gfxHUD_ReplaceInputSymbols(prompt);
    return prompt;
}

void gfxFocusCameraIcons::Update(float frameTime)
{
    // With the goal cleared too, the prompt stays hidden after the state changes until the next
    // FadeIn.
    if (gfxHUD_GetPlayerView().aceKillState == 2)
    {
        // Hidden at once, without counting as the battle camera's reset.
        m_goal = 0.0f;
        SetFadeValue(0.0f);
        SetActive(false);
        return;
    }
    Advance(frameTime);
}

void gfxFocusCameraIcons::Render()
{
    if (!IsActive() && GetFadeValue() <= 0.0f && !IsAlwaysDraw())
        return;
    const uint32_t alpha = GetAlpha();
    const maVector2D position = GetPosition();
    const maVector2D size = GetSize();
    if (const gfxHUDImage* icon = GetImage(0))
        gfxHUD_DrawImageCentred(position.x + GetFloat(0), position.y + GetFloat(1), size.x, size.y, icon,
                                0xFFFFFF00u | alpha);
    // The Float offsets move the icon alone; the text stays at the element's position.
    gfxHUD_DrawTextLevel(m_font, GetPromptText().c_str(), alpha, position.x, position.y, 0.75f, -1, 0.5333f,
                         gfxHUDAlign_Centre, 0);
}

void gfxFocusCameraIcons::FadeIn(float time)
{
    m_goal = 1.0f;
    m_time = time > 0.0f ? time : 0.0f;
    SetActive(true);
    ++m_fadeIns;
    // A zero step lets a fade time of 0 land now rather than at the next update; with a longer
    // time the value does not move yet.
    Advance(0.0f);
}

void gfxFocusCameraIcons::FadeOut(float time)
{
    m_goal = 0.0f;
    m_time = time > 0.0f ? time : 0.0f;
    ++m_fadeOuts;
    Advance(0.0f);
}

void gfxFocusCameraIcons::Reset()
{
    m_goal = 0.0f;
    m_time = 0.0f;
    SetFadeValue(0.0f);
    SetActive(false);
    ++m_resets;
}

void gfxFocusCameraIcons::Advance(float timeStep)
{
    const float fade = GetFadeValue();
    // A zero fade time lands at once.
    const float step = m_time > 0.0f ? std::max(timeStep, 0.0f) / m_time : 1.0f;
    // Min and max stop the value at the goal: with a time of 0.5 and a frame of 0.1 the step is
    // 0.2, so 0.9 becomes 1.0.
    const float next = fade < m_goal ? std::min(m_goal, fade + step) : std::max(m_goal, fade - step);
    SetFadeValue(next);
    if (next <= 0.0f && m_goal <= 0.0f)
        SetActive(false);
}

gfxFocusCameraIcons* gfxFocusCameraIcons_Find()
{
    return dynamic_cast<gfxFocusCameraIcons*>(gfxHUDManager_FindElement(gfxFocusCameraIcons::ElementName));
}
