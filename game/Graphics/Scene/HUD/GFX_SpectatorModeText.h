#pragma once
// "SpectatorModeText": while the player spectates (or with always-draw), the words for spectator
// mode and, below them, the previous-player and next-player labels with their control glyphs.
// Floats: 0 title alpha (0-255), 1 title scale, 2 control alpha (0-255), 3 label scale, 4 label y,
// 5 gap between the labels, 6 glyph height above the labels, 7 glyph offset from the labels.

#include <cstdint>

#include "Graphics/Scene/HUD/GFX_HUDElement.h"
#include "String/CR_String.h"

struct pmFont;

class gfxSpectatorModeText : public gfxHUDElement
{
public:
    static constexpr const char* kPreviousGlyph = "<PlayerControl_Spectator_Prev>";
    static constexpr const char* kNextGlyph = "<PlayerControl_Spectator_Next>";

    explicit gfxSpectatorModeText(const char* name);

    void Update(float frameTime) override;
    void Render() override;
    float GetFloatMax(int32_t index) const override;
    float GetFloatStep(int32_t index) const override;

    // 2 while spectating, else 0.
    int32_t GetShown() const { return m_shown; }
    // Whether Render draws now (shown or always-draw, the game not paused).
    bool Draws() const;
    // The x of the previous-player and next-player labels (screen fractions).
    void LabelPositions(float* previous, float* next) const;
    // A control glyph: its input symbols replaced, then the string tables' text when they know
    // the result.
    static crString ControlGlyph(const char* symbol);
    void SetFont(pmFont* font) { m_font = font; }

private:
    pmFont* m_font = nullptr;
    int32_t m_shown = 0;
};
