// The resource meter: equal and threshold segments with their gaps, filled and current
// segments, the approach of the shown value, the script-facing limits, and what it draws on
// the null device; the image box without its picture.

#include <gtest/gtest.h>

#include <vector>

#include "GFX_TestDevice.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveTimer.h"
#include "Graphics/Scene/HUD/GFX_ResourceMeter.h"
#include "PM_Draw.h"

// Checks the resource meter first through its static functions, with plain numbers and no device,
// then as an element that is updated, reset and drawn. The layout functions give the start and end
// of each box along a width of 1, the filled functions count the full boxes, and the current-fill
// functions tell how far the next one has come, so they have to agree on where a segment ends. The
// drawing tests need a ready null device and a HUD manager, and they compare draw counts instead
// of pixels.
TEST(ResourceMeter, EqualSegmentsWithTheirGaps)
{
    const std::vector<gfxMeterSegment> three = gfxResourceMeter::LayoutEqual(3);
    ASSERT_EQ(three.size(), 3u);
    const float w = (1.0f - 0.02f) / 3.0f;
    EXPECT_FLOAT_EQ(three[0].x0, 0.0f);
    EXPECT_FLOAT_EQ(three[0].x1, w);
    EXPECT_FLOAT_EQ(three[1].x0, w + 0.01f);
    EXPECT_FLOAT_EQ(three[2].x1, 1.0f);
    EXPECT_NEAR(three[1].x0 - three[0].x1, 0.01f, 1e-6f);
    // No segments count as one.
    for (int32_t n : {0, -4})
    {
        const std::vector<gfxMeterSegment> one = gfxResourceMeter::LayoutEqual(n);
        ASSERT_EQ(one.size(), 1u) << n;
        EXPECT_FLOAT_EQ(one[0].x1, 1.0f);
    }
}

// The shown value times the segment count splits into full boxes and a remainder: 0.5 x 3 = 1.5,
// so one box is full and the next is half full.
TEST(ResourceMeter, ThreeSegmentsAtOneHalf)
{
    EXPECT_EQ(gfxResourceMeter::FilledEqual(0.5f, 3), 1);
    EXPECT_NEAR(gfxResourceMeter::CurrentFillEqual(0.5f, 3), 0.5f, 1e-5f);
    EXPECT_EQ(gfxResourceMeter::FilledEqual(1.0f, 3), 3);
    EXPECT_EQ(gfxResourceMeter::FilledEqual(0.0f, 3), 0);
    EXPECT_FLOAT_EQ(gfxResourceMeter::CurrentFillEqual(0.0f, 3), 0.0f);
    EXPECT_EQ(gfxResourceMeter::FilledEqual(0.5f, 0), 0);
}

// The last threshold is the maximum, which a shown value of 1 stands for. A shown 0.75 is
// therefore 75 here: it passes 25 and 50 and lies halfway from 50 to 100.
TEST(ResourceMeter, ThresholdSegments)
{
    const std::vector<float> thresholds = {25.0f, 50.0f, 100.0f};
    const std::vector<gfxMeterSegment> boxes = gfxResourceMeter::LayoutThresholds(thresholds);
    ASSERT_EQ(boxes.size(), 3u);
    // Usable width 0.98 shared by the thresholds, 0.01 between.
    EXPECT_FLOAT_EQ(boxes[0].x0, 0.0f);
    EXPECT_FLOAT_EQ(boxes[0].x1, 0.245f);
    EXPECT_FLOAT_EQ(boxes[1].x0, 0.255f);
    EXPECT_FLOAT_EQ(boxes[1].x1, 0.5f);
    EXPECT_FLOAT_EQ(boxes[2].x0, 0.51f);
    EXPECT_FLOAT_EQ(boxes[2].x1, 1.0f);
    // A threshold that is just reached counts as filled, so 0.25 gives one full box and an empty
    // current one. At 1.0 the filled count is 3, one past the last index, and the current fill has
    // to be 0.
    const struct
    {
        float shown;
        int32_t filled;
        float current;
    } cases[] = {{0.0f, 0, 0.0f}, {0.125f, 0, 0.5f}, {0.25f, 1, 0.0f}, {0.375f, 1, 0.5f}, {0.75f, 2, 0.5f}, {1.0f, 3, 0.0f}};
    for (const auto& c : cases)
    {
        const int32_t filled = gfxResourceMeter::FilledThresholds(c.shown, thresholds);
        EXPECT_EQ(filled, c.filled) << c.shown;
        EXPECT_FLOAT_EQ(gfxResourceMeter::CurrentFillThresholds(c.shown, thresholds, filled), c.current) << c.shown;
    }
    // Equal thresholds and a zero maximum stay finite.
    const std::vector<float> flat = {50.0f, 50.0f};
    // Segment 1 runs from 50 to 50, so its fill cannot be found by dividing by its width.
    EXPECT_FLOAT_EQ(gfxResourceMeter::CurrentFillThresholds(0.2f, flat, 1), 0.0f);
    const std::vector<float> zero = {0.0f};
    EXPECT_EQ(gfxResourceMeter::LayoutThresholds(zero).size(), 1u);
    EXPECT_FALSE(std::isnan(gfxResourceMeter::CurrentFillThresholds(0.5f, zero, 0)));
}

TEST(ResourceMeter, ShownApproachesTheTarget)
{
    // From 0 to 1: (0.1 + 0.4 x 1) per second at first.
    EXPECT_FLOAT_EQ(gfxResourceMeter::Approach(0.0f, 1.0f, 0.1f, 0.5f, 0.1f), 0.05f);
    // Close by: about the slow rate; never past the target.
    EXPECT_NEAR(gfxResourceMeter::Approach(0.99f, 1.0f, 0.1f, 0.5f, 0.05f), 0.9952f, 1e-5f);
    EXPECT_FLOAT_EQ(gfxResourceMeter::Approach(0.999f, 1.0f, 0.1f, 0.5f, 1.0f), 1.0f);
    // The way down is limited too: 10 seconds at 0.1 + 0.4 x 0.6 = 0.34 would go 3.4 down, far
    // below 0.2.
    EXPECT_FLOAT_EQ(gfxResourceMeter::Approach(0.8f, 0.2f, 0.1f, 0.5f, 10.0f), 0.2f);
    // Within 0.0001: settled.
    EXPECT_FLOAT_EQ(gfxResourceMeter::Approach(0.49995f, 0.5f, 0.1f, 0.5f, 0.0f), 0.5f);
}

TEST(ResourceMeter, UpdatesOnlyWhileActiveAndResets)
{
    gfxResourceMeter meter("Meter");
    EXPECT_FLOAT_EQ(meter.target, 1.0f);
    EXPECT_FLOAT_EQ(meter.shown, 0.0f);
    meter.Update(1.0f);
    EXPECT_FLOAT_EQ(meter.shown, 0.0f);
    meter.SetActive(true);
    meter.Update(1.0f);
    // One second from 0 towards 1 at the starting rate of 0.1 + 0.4 x 1.
    EXPECT_FLOAT_EQ(meter.shown, 0.5f);
    // Setting index 2 on an empty list grows it to three, with empty captions before it. A refused
    // index must leave the size alone.
    EXPECT_TRUE(meter.SetSegmentCaption(2, "two"));
    EXPECT_EQ(meter.segmentCaptions.size(), 3u);
    EXPECT_EQ(meter.segmentCaptions[0], "");
    EXPECT_FALSE(meter.SetSegmentCaption(-1, "x"));
    EXPECT_FALSE(meter.SetSegmentCaption(gfxResourceMeter::kMaxSegmentCaptions, "x"));
    EXPECT_EQ(meter.segmentCaptions.size(), 3u);
    meter.caption = "fuel";
    meter.segments = 4;
    meter.Reset();
    EXPECT_FALSE(meter.IsActive());
    EXPECT_FLOAT_EQ(meter.target, 1.0f);
    EXPECT_FLOAT_EQ(meter.shown, 0.0f);
    EXPECT_EQ(meter.segments, 1);
    EXPECT_TRUE(meter.caption.empty());
    EXPECT_TRUE(meter.segmentCaptions.empty());
}

TEST(ResourceMeter, DrawsItsBoxesOnlyWhileActive)
{
    gfxTestGLDevice null(640, 360, pmBackEnd_Null);
    ASSERT_TRUE(null.Ready());
    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    gfxResourceMeter* meter = hud->AddElementOf<gfxResourceMeter>("Meter");
    meter->segments = 3;
    meter->shown = 0.5f;
    // The counter is reset after the scene begins and read before it ends, so that only the draws
    // of Render are counted.
    const auto draws = [&] {
        null.Device()->BeginScene();
        pmDrawStats_Reset();
        meter->Render();
        const uint32_t count = pmDrawStats_Get().draws;
        null.Device()->EndScene(1);
        return count;
    };
    EXPECT_EQ(draws(), 0u);
    meter->SetActive(true);
    // Three boxes and the current segment's fill.
    EXPECT_EQ(draws(), 4u);
    // A full meter has no current segment, so the extra fill goes away and the three boxes remain.
    meter->shown = 1.0f;
    EXPECT_EQ(draws(), 3u);
    meter->SetActive(false);
    meter->SetAlwaysDraw(true);
    EXPECT_EQ(draws(), 3u);
    gfxHUDManager::DestroyInstance();
}

TEST(ImageBox, WithoutItsPictureDrawsNothing)
{
    gfxTestGLDevice null(640, 360, pmBackEnd_Null);
    ASSERT_TRUE(null.Ready());
    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    // No definition, so no Images[0]: the registry has nothing to give.
    gfxHUDImageBox* box = hud->AddElementOf<gfxHUDImageBox>("Pictures");
    ASSERT_EQ(box->GetImage(0), nullptr);
    null.Device()->BeginScene();
    pmDrawStats_Reset();
    box->Render();
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    null.Device()->EndScene(1);
    gfxHUDManager::DestroyInstance();
}
