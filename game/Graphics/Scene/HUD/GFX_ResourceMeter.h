#pragma once
// "ResourceMeter": a horizontal bar of segments filling towards a value between 0 and 1, with a
// caption under it and an optional caption in each segment. Scripts drive it by name; bound, it
// follows the local player's resource points over the game's resource thresholds.

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/Scene/HUD/GFX_HUDManager.h"

struct pmFont;

// One segment's box across the meter, in unit coordinates (full height).
struct gfxMeterSegment
{
    float x0 = 0.0f;
    float x1 = 0.0f;
};

class gfxResourceMeter : public gfxHUDElement
{
public:
    static constexpr float kGap = 0.01f;
    // Segment captions kept at most (a script's index beyond is refused).
    static constexpr int32_t kMaxSegmentCaptions = 64;
    static constexpr uint32_t kFilledColour = 0x20FF40FFu;
    static constexpr uint32_t kEmptyColour = 0xFFFFFF80u;
    static constexpr uint32_t kCurrentColour = 0xC04000FFu;

    explicit gfxResourceMeter(const char* name);

    // Equal segments (n below 1 counts as 1), or the segments of ascending thresholds over
    // their last value (the maximum; none: one segment of 100).
    static std::vector<gfxMeterSegment> LayoutEqual(int32_t segments);
    static std::vector<gfxMeterSegment> LayoutThresholds(const std::vector<float>& thresholds);
    // How many segments the value fills, and how far it fills the next one (0..1).
    static int32_t FilledEqual(float shown, int32_t segments);
    static float CurrentFillEqual(float shown, int32_t segments);
    static int32_t FilledThresholds(float shown, const std::vector<float>& thresholds);
    static float CurrentFillThresholds(float shown, const std::vector<float>& thresholds, int32_t segment);
    // Shown moved towards target at the slow rate plus the fast one in proportion to the distance.
    static float Approach(float shown, float target, float slowRate, float fastRate, float frameTime);

    void Reset() override;
    void Init() override {}
    void Update(float frameTime) override;
    void Render() override;

    // The local player's thresholds and points (empty and 0 without statistics).
    static std::vector<float> PlayerThresholds();
    static float PlayerFraction();

    // Grows the captions to index + 1; an index outside 0..kMaxSegmentCaptions-1 is refused.
    bool SetSegmentCaption(int32_t index, const std::string& text);

    float target = 1.0f;
    float shown = 0.0f;
    float fastRate = 0.5f;
    float slowRate = 0.1f;
    int32_t segments = 1;
    bool boundToPlayerResources = false;
    std::string caption;
    std::vector<std::string> segmentCaptions;

private:
    pmFont* m_font = nullptr;
};
