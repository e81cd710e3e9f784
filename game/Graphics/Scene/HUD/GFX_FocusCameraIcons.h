#pragma once
// The HUD element "FocusCameraIcons" (the battle camera's offer): an icon and the prompt to press
// the focus-camera control, fading in and out over the time the battle camera asks; reset hides
// it at once, and so does the ace-kill manager's state 2. The fade value advances with Advance
// (the update does it with the frame time).

#include <cstdint>

#include "Graphics/Scene/HUD/GFX_HUDManager.h"

struct pmFont;

class gfxFocusCameraIcons : public gfxHUDElement
{
public:
    static constexpr const char* ElementName = "FocusCameraIcons";

    explicit gfxFocusCameraIcons(const char* name = ElementName);

    void FadeIn(float time);
    void FadeOut(float time);
    void Reset() override;
    void Update(float frameTime) override;
    void Render() override;
    float GetFloatMin(int32_t) const override { return -1.0f; }
    float GetFloatMax(int32_t) const override { return 1.0f; }
    float GetFloatStep(int32_t) const override { return 0.001f; }
    crString GetFloatLabel(int32_t index) const override;
    // 0-255 (255 with the always-draw flag).
    uint32_t GetAlpha() const;
    // The prompt: String 0 and the localised "COM_press_focus_camera", symbols replaced.
    crString GetPromptText() const;
    // Moves the fade value towards its goal (1 in, 0 out); a fade time of 0 lands at once.
    void Advance(float timeStep);

    bool IsFadingIn() const { return m_goal > 0.0f; }
    float GetFadeTime() const { return m_time; }
    uint32_t GetFadeIns() const { return m_fadeIns; }
    uint32_t GetFadeOuts() const { return m_fadeOuts; }
    uint32_t GetResets() const { return m_resets; }

private:
    pmFont* m_font = nullptr;
    float m_goal = 0.0f;
    float m_time = 0.0f;
    uint32_t m_fadeIns = 0;
    uint32_t m_fadeOuts = 0;
    uint32_t m_resets = 0;
};

// The HUD's "FocusCameraIcons" element when it is a gfxFocusCameraIcons, else null.
gfxFocusCameraIcons* gfxFocusCameraIcons_Find();
