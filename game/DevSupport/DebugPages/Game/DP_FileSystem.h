#pragma once
// "File System": the file access statistics as per-second text and, on request, as two
// scrolling graphs (request counts, request times in milliseconds), with their reset.

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"
#include "FileIO/FI_AccessStats.h"

class twDebugControlRadioButton;

// A graph's lines of float samples, each a ring of the graph's sample count (zeros at first); a
// sample beyond the line count is ignored.
class dpFileSystemGraph
{
public:
    struct Line
    {
        const char* label;
        uint32_t colour;
        std::vector<float> samples;  // oldest first
    };

    dpFileSystemGraph(float x, float y, float width, float height, float maximum, uint32_t sampleCount);
    void AddLine(const char* label, uint32_t colour);
    void AddSample(uint32_t line, float value);
    // Counts of samples added since the last ClearAddedCounts (tests).
    uint32_t GetAddedCount(uint32_t line) const { return line < m_added.size() ? m_added[line] : 0; }
    void ClearAddedCounts();
    // The rectangle in viewport fractions, lines scaled to the maximum.
    void Render() const;
    const std::vector<Line>& GetLines() const { return m_lines; }

private:
    float m_x, m_y, m_width, m_height, m_maximum;
    uint32_t m_sampleCount;
    std::vector<Line> m_lines;
    std::vector<uint32_t> m_added;
};

class dpFileSystem : public twDebugPage
{
public:
    dpFileSystem();
    ~dpFileSystem() override;

    void Update(float dt) override;
    void Render() override;

    // The one-second snapshot and, with the graph on, the frame's samples (now in ticks).
    void Sample(uint64_t now);
    void ResetStatistics();
    std::vector<std::string> BuildLines() const;

    twDebugControlRadioButton* GetGraphSwitch() const { return m_graphSwitch; }
    int32_t GetActiveRequests() const { return m_active; }
    const dpFileSystemGraph& GetCountGraph() const { return *m_counts; }
    dpFileSystemGraph& GetTimeGraph() const { return *m_times; }

private:
    int32_t m_active = 0;
    fiAccessTotals m_seconds[2] = {};
    uint32_t m_secondCounter = 0;
    fiAccessTotals m_frames[2] = {};
    uint32_t m_frameCounter = 0;
    twDebugControlRadioButton* m_graphSwitch;
    uint64_t m_lastSecond = 0;
    dpFileSystemGraph* m_counts;
    dpFileSystemGraph* m_times;
};
