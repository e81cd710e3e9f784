/*
 * Fades the icons towards a goal of 1 or 0. FadeIn and FadeOut set the goal and the time, Advance
 * moves the value by its share of that time, and the element goes inactive once a fade-out reaches
 * zero.
 */
#include "Graphics/HUD/GFX_FocusCameraIcons.h"

#include <algorithm>

void gfxFocusCameraIcons::FadeIn(float time)
{
    m_goal = 1.0f;
    m_time = time > 0.0f ? time : 0.0f;
    SetActive(true);
    ++m_fadeIns;
    // A zero step: it lands on the goal at once when the fade time is zero, and otherwise changes
    // nothing.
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
    const float next = fade < m_goal ? std::min(m_goal, fade + step) : std::max(m_goal, fade - step);
    SetFadeValue(next);
    if (next <= 0.0f && m_goal <= 0.0f)
        SetActive(false);
}

gfxFocusCameraIcons* gfxFocusCameraIcons_Find()
{
    return dynamic_cast<gfxFocusCameraIcons*>(gfxHUDManager_FindElement(gfxFocusCameraIcons::ElementName));
}
