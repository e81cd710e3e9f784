/*
 * Draws a segmented meter whose shown fill glides towards a target. An update optionally takes the
 * target from the local player's points and then moves the shown value; drawing turns that value
 * into full boxes, one partly filled box and empty ones. Boxes are either equal in width or
 * proportional to the player's level thresholds, and the layout, the filled count and the partial
 * fill must all use the same scheme. Values and box edges are fractions of the meter, 0 to 1,
 * until drawing scales them to the element's rectangle.
 */
#include "Graphics/Scene/HUD/GFX_ResourceMeter.h"

#include <algorithm>
#include <cmath>

#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"

namespace
{
// The distance at which a moving fill counts as arrived, and up to which a change in the player's
// fraction is ignored.
constexpr float kSettled = 0.0001f;

// The top of the thresholds (100 without any; never 0 to divide by).
float TopOf(const std::vector<float>& thresholds)
{
    // The last threshold stands for the largest, so the list has to be ascending.
    const float top = thresholds.empty() ? 100.0f : thresholds.back();
    return top > 0.0f ? top : 100.0f;
}
} // namespace

gfxResourceMeter::gfxResourceMeter(const char* name) : gfxHUDElement(name)
{
    m_font = gfxHUD_FindFont("Calibri");
    Reset();
}

void gfxResourceMeter::Reset()
{
    // A full target with nothing shown makes an activated meter grow from empty.
    target = 1.0f;
    shown = 0.0f;
    fastRate = 0.5f;
    slowRate = 0.1f;
    SetActive(false);
    boundToPlayerResources = false;
    segments = 1;
    caption.clear();
    segmentCaptions.clear();
}

std::vector<gfxMeterSegment> gfxResourceMeter::LayoutEqual(int32_t count)
{
    const int32_t n = std::max(count, 1);
    // The gaps come off the unit width first: with a gap g, two boxes are (1 - g) / 2 wide each
    // and the second ends at 1.
    const float w = (1.0f - float(n - 1) * kGap) / float(n);
    std::vector<gfxMeterSegment> boxes(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        boxes[size_t(i)] = {float(i) * w + float(i) * kGap, float(i) * kGap + float(i + 1) * w};
    return boxes;
}

std::vector<gfxMeterSegment> gfxResourceMeter::LayoutThresholds(const std::vector<float>& thresholds)
{
    if (thresholds.empty())
        return LayoutEqual(1);
    const float m = TopOf(thresholds);
    const int32_t k = int32_t(thresholds.size());
    // u is the width left for boxes. Thresholds 100 and 300 with a gap g give boxes from 0 to u /
    // 3 and from u / 3 + g to 1.
    const float u = 1.0f - float(k - 1) * kGap;
    std::vector<gfxMeterSegment> boxes(static_cast<size_t>(k));
    for (int32_t i = 0; i < k; ++i)
    {
        const float low = i == 0 ? 0.0f : thresholds[size_t(i - 1)];
        boxes[size_t(i)] = {low / m * u + float(i) * kGap, float(i) * kGap + u * (thresholds[size_t(i)] / m)};
    }
    return boxes;
}

int32_t gfxResourceMeter::FilledEqual(float value, int32_t count)
{
    const int32_t n = std::max(count, 1);
    // Rounds down to completed boxes: 0.6 of four is 2.4, so 2 are full.
    return std::clamp(int32_t(std::floor(std::clamp(value, 0.0f, 1.0f) * float(n))), 0, n);
}

float gfxResourceMeter::CurrentFillEqual(float value, int32_t count)
{
    const int32_t n = std::max(count, 1);
    const float v = std::clamp(value, 0.0f, 1.0f);
    // The remainder within one box, scaled to 0..1: 0.6 over four boxes leaves 0.1 of 0.25, a fill
    // of 0.4.
    return std::clamp(float(n) * std::fmod(v, 1.0f / float(n)), 0.0f, 1.0f);
}

int32_t gfxResourceMeter::FilledThresholds(float value, const std::vector<float>& thresholds)
{
    // Back to points, since thresholds are absolute: 0.5 with thresholds 100 and 300 is 150
    // points, which fills one segment. Reaching a threshold exactly fills its segment.
    const float points = value * TopOf(thresholds);
    int32_t filled = 0;
    while (filled < int32_t(thresholds.size()) && points >= thresholds[size_t(filled)])
        ++filled;
    return filled;
}

float gfxResourceMeter::CurrentFillThresholds(float value, const std::vector<float>& thresholds, int32_t segment)
{
    if (segment < 0 || segment >= int32_t(thresholds.size()))
        return 0.0f;
    const float m = TopOf(thresholds);
    const float low = segment == 0 ? 0.0f : thresholds[size_t(segment - 1)] / m;
    const float high = thresholds[size_t(segment)] / m;
    // Equal thresholds: an empty segment, filled once reached.
    if (!(high > low))
        return value >= high ? 1.0f : 0.0f;
    // Clamped to the segment before scaling: 150 points between 100 and 300 give 0.25.
    return (std::max(low, std::min(value, high)) - low) / (high - low);
}

float gfxResourceMeter::Approach(float value, float goal, float slow, float fast, float frameTime)
{
    const float distance = std::fabs(goal - value);
    if (!(distance > kSettled))
        return goal;
    // The speed blends from slow near the goal to fast at a distance of 1. With rates 0.1 and 0.5,
    // a distance of 0.5 moves 0.3 per second, and the slow part keeps the last stretch from
    // stalling.
    const float step = (slow + (fast - slow) * distance) * frameTime;
    if (!(step > 0.0f))
        return value;
    // Stops at the goal, so a long frame cannot overshoot and swing back.
    return goal > value ? std::min(value + step, goal) : std::max(value - step, goal);
}

std::vector<float> gfxResourceMeter::PlayerThresholds()
{
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    return statistics != nullptr ? statistics->GetLevelThresholds() : std::vector<float>();
}

float gfxResourceMeter::PlayerFraction()
{
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    if (statistics == nullptr)
        return 0.0f;
    // Can exceed 1 once the points pass the top threshold; Update clamps it.
    return statistics->GetLocalPlayerStatistic(meStatistic_ResourcePoints) / TopOf(statistics->GetLevelThresholds());
}

bool gfxResourceMeter::SetSegmentCaption(int32_t index, const std::string& text)
{
    if (index < 0 || index >= kMaxSegmentCaptions)
        return false;
    // Grows just far enough for the index; skipped slots become empty strings, which Render passes
    // over.
    if (size_t(index) >= segmentCaptions.size())
        segmentCaptions.resize(size_t(index) + 1);
    segmentCaptions[size_t(index)] = text;
    return true;
}

void gfxResourceMeter::Update(float frameTime)
{
    if (!IsActive())
        return;
    if (boundToPlayerResources)
    {
        const float v = PlayerFraction();
        if (std::fabs(v - target) > kSettled)
            target = std::clamp(v, 0.0f, 1.0f);
    }
    shown = Approach(shown, target, slowRate, fastRate, frameTime);
}

void gfxResourceMeter::Render()
{
    if (!IsActive() && !IsAlwaysDraw())
        return;
    const maVector2D position = GetPosition();
    const maVector2D size = GetSize();
    const std::vector<float> thresholds = boundToPlayerResources ? PlayerThresholds() : std::vector<float>();
    // Without thresholds a bound meter falls back to equal segments, and the same flag picks the
    // layout, count and fill below.
    const bool bound = boundToPlayerResources && !thresholds.empty();
    const std::vector<gfxMeterSegment> boxes = bound ? LayoutThresholds(thresholds) : LayoutEqual(segments);
    const int32_t filled = bound ? FilledThresholds(shown, thresholds) : FilledEqual(shown, segments);
    const auto box = [&](float x0, float x1, uint32_t colour) {
        gfxHUD_DrawImageRect(position.x + x0 * size.x, position.y, (x1 - x0) * size.x, size.y, nullptr, 0.0f, 0.0f, 1.0f,
                             1.0f, colour, pmIm2DProjectionMode_UnitSquare);
    };
    for (int32_t i = 0; i < int32_t(boxes.size()); ++i)
        box(boxes[size_t(i)].x0, boxes[size_t(i)].x1, i < filled ? kFilledColour : kEmptyColour);
    // A full meter has no current box, and the index would run past the end. Otherwise the partial
    // fill is drawn over the empty box already laid down.
    if (filled < int32_t(boxes.size()))
    {
        const gfxMeterSegment& current = boxes[size_t(filled)];
        const float fill = bound ? CurrentFillThresholds(shown, thresholds, filled) : CurrentFillEqual(shown, segments);
        box(current.x0, current.x0 + fill * (current.x1 - current.x0), kCurrentColour);
    }
    const float virtualHeight = gfxHUD_GetVirtualScreenSize().y;
    if (!caption.empty() && m_font != nullptr)
        gfxHUD_DrawText(m_font, caption.c_str(), 0xFFFFFFFFu, position.x,
                        position.y + size.y + pmFont_GetMetrics(m_font)->values[0] * 0.5f / virtualHeight,
                        1.0f - position.x, 0.5f, 1, -1, 0);
    // Captions beyond the number of boxes stay stored but are not drawn.
    for (int32_t j = 0; j < int32_t(std::min(segmentCaptions.size(), boxes.size())); ++j)
    {
        const std::string& text = segmentCaptions[size_t(j)];
        if (text.empty() || m_font == nullptr)
            continue;
        const maVector2D measured = gfxHUD_MeasureText(m_font, text.c_str(), 1.0f);
        const gfxMeterSegment& segment = boxes[size_t(j)];
        // Centred on the box. The text is measured at scale 1 but drawn at 0.3, so a measured
        // height of 40 raises it by 6 virtual units, half its drawn height.
        gfxHUD_DrawText(m_font, text.c_str(), 0xFFFFFFFFu, position.x + (segment.x0 + segment.x1) * 0.5f * size.x,
                        position.y + size.y * 0.5f - 0.3f * measured.y * 0.5f / virtualHeight, 1.0f, 0.3f,
                        gfxHUDAlign_Centre, -1, 0);
    }
    gfxHUD_Apply2DState();
}
