#pragma once
// The mission countdown ("ObjectiveTimer", the base of "MultiplayerTimer"): minutes and seconds
// that change colour as time runs out and blink near the end, counted in game time; and the image
// box ("ImageBox"), one picture of the HUD pack in the element's rectangle.

#include <cstdint>
#include <string>

#include "Graphics/Scene/HUD/GFX_HUDManager.h"

struct pmFont;
class utlSerializer;

class gfxHUDObjectiveTimer : public gfxHUDElement
{
public:
    explicit gfxHUDObjectiveTimer(const char* name);

    // The text of a remaining time: minutes and seconds, hundreds of minutes before them or a
    // space (125 s: " 2:05", 6000 s: "100:00").
    static std::string FormatTime(float remaining);
    // The game time step the timer counts by (the time manager's step at the world scale; 0
    // without one).
    static float GameTimeStep();

    void Reset() override { m_enabled = false; }
    void Init() override {}
    // Counts by the game time step, not the frame time.
    void Update(float frameTime) override;
    // Counts one step (what Update does with the game time step).
    void Step(float step);
    void Render() override;

    // The checkpoint state: enabled, blink off (a byte each), fade length, fade, remaining,
    // blink timer (4 bytes each, little-endian). A short record changes nothing (false).
    bool Save(utlSerializer& serializer);
    static constexpr uint32_t kSavedBytes = 18;

    void SetTimerEnabled(bool enabled) { m_enabled = enabled; }
    bool IsTimerEnabled() const { return m_enabled; }
    float GetRemaining() const { return m_remaining; }
    // Whole seconds, truncated.
    int32_t GetRemainingSeconds() const { return int32_t(m_remaining); }
    // The script's set: the time, blinking from the start of its period.
    void SetRemaining(float seconds)
    {
        m_remaining = seconds < 0.0f ? 0.0f : seconds;
        m_blinkTimer = 0.0f;
    }
    bool IsBlinkOff() const { return m_blinkOff; }
    float GetBlinkTimer() const { return m_blinkTimer; }
    void SetFade(float fade) { m_fade = fade; }
    // Whether Render draws, and in which colour (RGBA, the fade in its alpha).
    bool Draws() const { return IsAlwaysDraw() || (m_enabled && !m_blinkOff); }
    uint32_t TextColour() const;

    // One line in the timer's font: x and y in pixels, right-aligned (2) or left.
    void DrawTimerText(const char* text, float x, float y, uint32_t colour, float scale, int32_t alignment) const;
    pmFont* GetFont() const { return m_font; }

protected:
    // The time alone (the blink keeps its phase).
    void SetRemainingTime(float seconds) { m_remaining = seconds < 0.0f ? 0.0f : seconds; }
    void SetBlinkTimer(float timer) { m_blinkTimer = timer; }

private:
    pmFont* m_font = nullptr;
    bool m_enabled = false;
    bool m_blinkOff = false;
    float m_fadeLength = 1.0f;
    float m_fade = 0.0f;
    float m_remaining = 0.0f;
    float m_blinkTimer = 0.0f;
};

class gfxHUDImageBox : public gfxHUDElement
{
public:
    explicit gfxHUDImageBox(const char* name) : gfxHUDElement(name) {}
    // Images[0] in Colors[0] over the element's rectangle; nothing without the picture.
    void Render() override;
};
