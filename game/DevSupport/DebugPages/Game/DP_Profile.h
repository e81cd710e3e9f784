#pragma once
// "Profile": the frame rate and the main thread's profiler scopes as an indented tree, each with
// its mean over the last 30 frames against a 33 ms frame.

#include <cstdint>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"

struct crExecutionProfilerThread;
struct crExecutionProfilerSlot;

class dpProfile : public twDebugPage
{
public:
    static constexpr uint32_t kMeanSamples = 30;
    static constexpr float kFrameMs = 33.0f;

    dpProfile();

    void Render() override;

    // The sum of the 30 entries before the next sample's place (newest first, around the ring),
    // divided by 30 however many frames were recorded.
    static float Mean(const crExecutionProfilerSlot& slot, uint32_t historyLength, uint32_t nextIndex);
    // The page's lines: "FPS: %d" at (64, 10), then each root scope's tree depth first.
    static std::vector<twDebugTextLine> BuildLines(const crExecutionProfilerThread* record, uint32_t framesPerSecond);
};
