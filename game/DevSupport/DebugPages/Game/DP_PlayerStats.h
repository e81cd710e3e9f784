#pragma once
// "Player Statistics": every statistic of the local player, then the four teams' statistics, as
// name and value rows in columns that continue to the right at the foot of the screen.

#include <cstdint>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"

class meStatisticsCollector;

// The rows' cursor of the statistics pages: the value column 280 right of the name column; a
// row below the requested height minus 64 starts a new column at y 96, 64 right of the values.
class dpStatsCursor
{
public:
    dpStatsCursor(float y, float nameX, float step, float height) : m_y(y), m_nameX(nameX), m_step(step), m_height(height) {}

    void Row(const char* name, float value, std::vector<twDebugTextLine>* lines);
    // One step down without the column check.
    void Skip() { m_y += m_step; }
    float GetY() const { return m_y; }
    float GetNameX() const { return m_nameX; }

private:
    float m_y;
    float m_nameX;
    float m_step;
    float m_height;
};

// Statistic names by id ("Unknown" outside 0..74) and team statistic names by id ("Unknown"
// outside 0..11).
const char* dpStats_Name(int32_t id);
const char* dpStats_TeamName(int32_t id);
// Neutral, Allies, Axis and Hostile text colours ("Neutral" colour outside 0..3).
uint32_t dpStats_TeamColour(int32_t team);

class dpPlayerStats : public twDebugPage
{
public:
    dpPlayerStats();

    void Update(float) override {}
    void Render() override;

    // The page's lines for the screen height (no statistics: every value 0).
    static std::vector<twDebugTextLine> BuildLines(const meStatisticsCollector* statistics, float height);
};
