#pragma once
// "Speed Matching Info": switches the game's speed matching, shows the player's matching record
// and, with debug rendering on, graphs its inputs and labels every aircraft the matching weighs.

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "StandardGame/UI/SG_Graph.h"

class twDebugControlRadioButton;

class dpSpeedMatching : public twDebugPage
{
public:
    static constexpr uint32_t kHistory = 300;
    // The player's input, then the matching record's raw sample, moving average and throttle.
    static constexpr uint32_t kHistoryCount = 4;

    dpSpeedMatching();
    ~dpSpeedMatching() override;

    void Render() override;
    void RenderAlways() override;
    void UpdateAlways(float dt) override;

    // The record's lines (none without a player or its matching record).
    static std::vector<twDebugTextLine> BuildLines();
    // "%.2f x %.2f x %.2f = %.2f" of each aircraft the matching weighed last.
    static std::vector<std::string> BuildLabels();

    // Newest first.
    const std::vector<float>& GetHistory(uint32_t index) const { return m_histories[index]; }
    twDebugControlRadioButton* GetEnableSwitch() const { return m_enable; }
    twDebugControlRadioButton* GetDebugSwitch() const { return m_debug; }

private:
    std::vector<float> m_histories[kHistoryCount];
    sgGraph m_graph;
    float m_frameTime = 0.0f;
    twDebugControlRadioButton* m_enable;
    twDebugControlRadioButton* m_debug;
};
