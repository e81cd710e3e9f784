#pragma once
// "Multiplayer Statistics": per active network player slot its name, entity and life state, and
// ten of its statistics.

#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"

class meStatisticsCollector;

class dpMultiPlayerStats : public twDebugPage
{
public:
    // The statistics listed per player, in order.
    static constexpr int32_t kStatistics[10] = {0, 2, 1, 52, 6, 7, 10, 11, 27, 28};

    dpMultiPlayerStats();

    void Update(float) override {}
    void Render() override;

    // The lines of the active slots of the network controller (none without one).
    static std::vector<twDebugTextLine> BuildLines(const meStatisticsCollector* statistics, float height);
};
