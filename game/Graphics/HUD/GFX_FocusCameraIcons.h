#pragma once
// Least form of the HUD element "FocusCameraIcons" (the battle camera's offer): fade in and fade
// out over a time, and reset (hidden at once). It records the fade it was asked for; the fade
// value advances with Advance.

#include <cstdint>

#include "Graphics/HUD/GFX_HUDManager.h"

class gfxFocusCameraIcons : public gfxHUDElement
{
public:
    static constexpr const char* ElementName = "FocusCameraIcons";

    explicit gfxFocusCameraIcons(const char* name = ElementName) : gfxHUDElement(name) {}

    void FadeIn(float time);
    void FadeOut(float time);
    void Reset();
    // Moves the fade value towards its goal (1 in, 0 out); a fade time of 0 lands at once.
    void Advance(float timeStep);

    bool IsFadingIn() const { return m_goal > 0.0f; }
    float GetFadeTime() const { return m_time; }
    uint32_t GetFadeIns() const { return m_fadeIns; }
    uint32_t GetFadeOuts() const { return m_fadeOuts; }
    uint32_t GetResets() const { return m_resets; }

private:
    float m_goal = 0.0f;
    float m_time = 0.0f;
    uint32_t m_fadeIns = 0;
    uint32_t m_fadeOuts = 0;
    uint32_t m_resets = 0;
};

// The HUD's "FocusCameraIcons" element when it is a gfxFocusCameraIcons, else null.
gfxFocusCameraIcons* gfxFocusCameraIcons_Find();
