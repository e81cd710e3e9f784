#pragma once
// The "Statistics" behaviour: while its node is active the game database holds the table
// "Statistics" (one record per statistic id: "Name" and the local player's value as a whole
// number); leaving the node removes the table and resets the statistics.

#include <cstdint>

#include "GameFlow/FW_FlowNode.h"

class muloStatisticsBehaviour : public fwFlowNodeBehaviour
{
public:
    static constexpr const char* kTableName = "Statistics";
    static constexpr uint32_t kTextBytes = 256;

    // Reads no attributes.
    void SetAttribute(const crString&, const crString&) override {}
    void OnActivate() override;
    void OnDeactivate() override;
};

// A statistic as the table shows it: truncated toward zero.
int32_t muloStatistics_WholeValue(float value);

// Makes the table anew from the local player's values (nothing without a game database).
void muloStatistics_BuildTable();
