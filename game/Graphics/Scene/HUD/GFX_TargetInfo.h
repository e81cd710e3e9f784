#pragma once
// The target read-out beside the reticle ("TargetInfo"), the ace-token meter ("AceMeter") and
// the ace-kill prompt ("AceKillTextDisplay"). They read the player view and draw in pass 1.

#include <cstdint>
#include <string>

#include "Graphics/Scene/HUD/GFX_HUDElement.h"

struct pmFont;

class gfxTargetInfo : public gfxHUDElement
{
public:
    explicit gfxTargetInfo(const char* name);

    void Update(float frameTime) override;
    void Render() override;
    float GetFloatMin(int32_t) const override { return -5.0f; }
    float GetFloatMax(int32_t) const override { return 5.0f; }
    float GetFloatStep(int32_t) const override { return 0.001f; }
    crString GetFloatLabel(int32_t index) const override;

    // The distance line: the truncated distance (feet with unit 1) and the localised abbreviation.
    static std::string DistanceText(float metres, int32_t unit);
    // The alpha factor and text scale at the current display time.
    float GetAlphaFactor() const;
    float GetTextScale() const;
    // Whether a render prints the lines.
    bool IsShown() const;

    int32_t GetTarget() const { return m_target; }
    float GetDisplayTime() const { return m_time; }
    const std::string& GetLine(int32_t index) const { return m_lines[index]; }

private:
    pmFont* m_font = nullptr;
    int32_t m_target = -1;
    float m_time = 0.0f;
    std::string m_lines[3];
};

class gfxAceMeter : public gfxHUDElement
{
public:
    static constexpr uint32_t kHeldColour = 0xFF2040FFu;
    static constexpr uint32_t kHeldPlainColour = 0xFFB000FFu;
    static constexpr uint32_t kEmptyColour = 0xFFFFFF80u;

    explicit gfxAceMeter(const char* name) : gfxHUDElement(name) {}

    // From the network game: enabled with tokens on, then as many segments as token slots.
    void Init() override;
    void Render() override;

    // Set from the network game: enabled, and the number of token slots.
    void Configure(bool enabled, int32_t segments)
    {
        m_enabled = enabled;
        m_segments = segments;
    }
    void SetTokens(int32_t tokens, bool flag)
    {
        m_tokens = tokens;
        m_tokenFlag = flag;
    }
    // Segment i of n in the element's own 0..1 coordinates: x from *left to *right.
    static void SegmentSpan(int32_t i, int32_t n, float* left, float* right);
    uint32_t SegmentColour(int32_t i) const;
    bool IsMeterEnabled() const { return m_enabled; }
    int32_t GetSegments() const { return m_segments; }

private:
    bool m_enabled = false;
    int32_t m_segments = 0;
    int32_t m_tokens = 0;
    bool m_tokenFlag = false;
};

class gfxAceKillTextDisplay : public gfxHUDElement
{
public:
    static constexpr const char* ElementName = "AceKillTextDisplay";

    explicit gfxAceKillTextDisplay(const char* name);

    void Update(float frameTime) override;
    void Render() override;

    // Empty: hidden; else the text with its input symbols replaced, shown until the next render.
    void SetText(const char* text);
    const crString& GetText() const { return m_text; }
    int32_t GetShow() const { return m_show; }
    int32_t GetAlpha() const { return m_alpha; }

private:
    pmFont* m_font = nullptr;
    crString m_text;
    int32_t m_show = 0;
    int32_t m_alpha = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
};
