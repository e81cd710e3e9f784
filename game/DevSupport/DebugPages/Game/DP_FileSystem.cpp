/*
 * Turns the running totals of the file access statistics into per-second text and per-frame
 * graphs. Update calls Sample, which keeps two pairs of snapshots, one renewed about once a second
 * for BuildLines and one renewed per frame while the graph is on; the figures for an interval are
 * the differences within a pair. In each pair the counter's lowest bit selects the newest slot and
 * the other slot holds the one before, so nothing has to be copied. Render prints the lines and
 * draws the graphs from what Sample left.
 */
#include "DevSupport/DebugPages/Game/DP_FileSystem.h"

#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "PM_RenderControl.h"
#include "Utility/CR_Time.h"

namespace
{
// Upper limit for the requests taken into the time graph in one frame; it sizes the array that is
// drained into.
constexpr int32_t kMaxRecentPerFrame = 10;

float dpFs_Ms(uint64_t ticks) { return crTime_TicksToMilliseconds(ticks); }
// The difference of two tick totals in milliseconds, negative when the later is smaller.
float dpFs_DeltaMs(uint64_t newer, uint64_t older)
{
    // The totals are unsigned, so a plain subtraction would wrap to a huge value when the newer
    // one is smaller. With 100 and 250 ticks the result is minus the time of 150 ticks.
    return newer >= older ? dpFs_Ms(newer - older) : -dpFs_Ms(older - newer);
}
}  // namespace

dpFileSystemGraph::dpFileSystemGraph(float x, float y, float width, float height, float maximum, uint32_t sampleCount)
    : m_x(x), m_y(y), m_width(width), m_height(height), m_maximum(maximum), m_sampleCount(sampleCount)
{
}

void dpFileSystemGraph::AddLine(const char* label, uint32_t colour)
{
    // Only the label's pointer is stored, so the text has to outlive the graph; string literals
    // do. m_lines and m_added grow together, which lets one index serve both.
    m_lines.push_back({label, colour, std::vector<float>(m_sampleCount, 0.0f)});
    m_added.push_back(0);
}

void dpFileSystemGraph::AddSample(uint32_t line, float value)
{
    if (line >= m_lines.size())
        return;
    std::vector<float>& samples = m_lines[line].samples;
    // Removing the front before appending keeps the length fixed and scrolls the curve to the
    // left: 1, 2, 3 becomes 2, 3, 4 when 4 is added.
    if (!samples.empty())
        samples.erase(samples.begin());
    samples.push_back(value);
    ++m_added[line];
}

void dpFileSystemGraph::ClearAddedCounts()
{
    for (uint32_t& count : m_added)
        count = 0;
}

void dpFileSystemGraph::Render() const
{
    // The viewport is read on each call, so the graph follows a change of its size. On a width of
    // 1280, an x of 0.5 puts the left edge at 640.
    const float w = float(pmRenderControl_GetViewportWidth()), h = float(pmRenderControl_GetViewportHeight());
    const float left = m_x * w, top = m_y * h, width = m_width * w, height = m_height * h;
    twDebug_FillRect(left, top, width, height, 0x00000080u);
    twDebug_OutlineRect(left, top, width, height, twDebugColour_White);
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        const Line& line = m_lines[i];
        twDebug_PrintText(line.label, left + 4.0f, top + 2.0f + 12.0f * float(i), 0.5f, line.colour);
        // Starts at 1 because each piece joins a sample to the one before it. With fewer than two
        // samples nothing is drawn, so the division by size() - 1 below never divides by zero.
        for (size_t s = 1; s < line.samples.size(); ++s)
        {
            auto point = [&](size_t k, float* px, float* py) {
                *px = left + width * float(k) / float(line.samples.size() - 1);
                // Values are clamped to the rectangle, and y grows downwards. With a maximum of
                // 30, a sample of 15 lies at half height, 45 sits on the top edge and a negative
                // one on the bottom edge. A maximum of 0 or less puts all samples on the bottom
                // edge.
                const float t = m_maximum > 0.0f ? line.samples[k] / m_maximum : 0.0f;
                *py = top + height * (1.0f - (t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t));
            };
            float x0, y0, x1, y1;
            point(s - 1, &x0, &y0);
            point(s, &x1, &y1);
            twDebug_DrawLine(x0, y0, x1, y1, line.colour);
        }
    }
}

dpFileSystem::dpFileSystem() : twDebugPage("File System", " ", twDebugPage::kInputFlag)
{
    m_graphSwitch = new twDebugControlRadioButton("Enable Graph", "Disable Graph", false);
    m_graphSwitch->SetPosition({128.0f, 64.0f});
    AddControl(m_graphSwitch);
    twDebugControlButton* reset = new twDebugControlButton("Reset Statistics");
    reset->SetPosition({128.0f, 96.0f});
    // The page passes itself as the callback data, so it has to live as long as the button can be
    // pressed.
    reset->SetCallback([](void* page) { static_cast<dpFileSystem*>(page)->ResetStatistics(); }, this);
    AddControl(reset);
    // The order of the AddLine calls fixes the line indices that Sample uses: 0 to 2 in this graph
    // and 0 to 4 in the next. A line inserted in between would shift the curves after it.
    m_counts = new dpFileSystemGraph(0.5f, 0.13f, 0.4f, 0.2f, 30.0f, 60);
    for (const char* label : {"ActiveRequests", "StartedRequests", "FinishedRequests"})
        m_counts->AddLine(label, 0xFFFF00FFu);
    m_times = new dpFileSystemGraph(0.5f, 0.53f, 0.4f, 0.2f, 120.0f, 40);
    m_times->AddLine("RequestTime", 0xFF0000FFu);
    m_times->AddLine("QueueTime", 0x00FF00FFu);
    m_times->AddLine("ProcessTime", 0xFF8000FFu);
    m_times->AddLine("ReadTime", 0x0000FFFFu);
    m_times->AddLine("SeekTime", 0xFF00FFFFu);
    // All four snapshots start from the same totals, so the first differences count from the
    // page's creation and not from the start of the program. Until the first second has passed,
    // the per-second figures are 0.
    fiAccessStats_GetTotals(&m_seconds[0]);
    m_seconds[1] = m_seconds[0];
    m_frames[0] = m_frames[1] = m_seconds[0];
    m_lastSecond = crTime_GetTicks();
}

dpFileSystem::~dpFileSystem()
{
    // The graphs are not controls and are never passed to AddControl, so the page deletes them
    // itself.
    delete m_counts;
    delete m_times;
}

void dpFileSystem::ResetStatistics() { fiAccessStats_Reset(); }

void dpFileSystem::Sample(uint64_t now)
{
    // Expects now to be no earlier than m_lastSecond, since the unsigned difference would wrap.
    // The interval restarts at now and not at an exact second, so each one lasts a little over a
    // second, by up to the time between two calls.
    if (crTime_TicksToSeconds(now - m_lastSecond) > 1.0f)
    {
        ++m_secondCounter;
        // Advancing the counter first makes this overwrite the older slot: at counter 3 the new
        // totals go to slot 1, and slot 0 holds those of counter 2.
        fiAccessStats_GetTotals(&m_seconds[m_secondCounter & 1]);
        m_lastSecond = now;
    }
    if (!m_graphSwitch->GetState())
        return;
    // The counter stands still while the graph is off, so the first sample after a pause is
    // compared with the last one before it and covers the whole pause.
    ++m_frameCounter;
    fiAccessTotals& newest = m_frames[m_frameCounter & 1];
    const fiAccessTotals& previous = m_frames[(m_frameCounter + 1) & 1];
    fiAccessStats_GetTotals(&newest);
    const int32_t started = int32_t(newest.m_requestsQueued - previous.m_requestsQueued);
    const int32_t finished = int32_t(newest.m_requestsRetired - previous.m_requestsRetired);
    // A running balance of requests begun and ended: 3 started and 1 finished raise it by 2. It
    // relies on no interval being left out of the differences.
    m_active += started - finished;
    m_counts->AddSample(0, float(m_active));
    m_counts->AddSample(1, float(started));
    m_counts->AddSample(2, float(finished));
    // The two graphs move at different rates: the counts advance once per sampled frame, the times
    // once per drained request, so a frame in which nothing finished leaves the times as they are.
    if (finished == 0)
        return;
    fiAccessRecent recent[kMaxRecentPerFrame];
    // Goes in as the array's capacity and comes back as the number of entries to read.
    int32_t count = kMaxRecentPerFrame;
    fiAccessStats_DrainRecent(recent, &count);
    for (int32_t i = 0; i < count; ++i)
    {
        m_times->AddSample(0, dpFs_Ms(recent[i].m_requestTime));
        m_times->AddSample(1, dpFs_Ms(recent[i].m_queueTime));
        m_times->AddSample(2, dpFs_Ms(recent[i].m_processingTime));
        m_times->AddSample(3, dpFs_Ms(recent[i].m_readTime));
        m_times->AddSample(4, dpFs_Ms(recent[i].m_seekTime));
    }
}

void dpFileSystem::Update(float dt)
{
    twDebugPage::Update(dt);
    Sample(crTime_GetTicks());
}

std::vector<std::string> dpFileSystem::BuildLines() const
{
    // n is the newest one-second snapshot and p the one before. Times, started requests and bytes
    // are differences between them; the total, the longest and the highest values are taken from n
    // alone. The active count comes from the frame samples instead.
    const fiAccessTotals& n = m_seconds[m_secondCounter & 1];
    const fiAccessTotals& p = m_seconds[(m_secondCounter + 1) & 1];
    const float request = dpFs_DeltaMs(n.m_totalRequestTime, p.m_totalRequestTime);
    const float processing = dpFs_DeltaMs(n.m_totalProcessingTime, p.m_totalProcessingTime);
    const float seek = dpFs_DeltaMs(n.m_totalSeekTime, p.m_totalSeekTime);
    const float read = dpFs_DeltaMs(n.m_totalReadTime, p.m_totalReadTime);
    return {
        twDebug_Format(" - total number of requests: %d", int32_t(n.m_requestsQueued)),
        twDebug_Format("      - number of requests started: %d", int32_t(n.m_requestsQueued - p.m_requestsQueued)),
        twDebug_Format("      - number of active requests: %d", m_active),
        twDebug_Format(" - request time: %fms", request),
        twDebug_Format("      - read, seek & decompress: %fms", processing),
        twDebug_Format("            - seek time: %fms", seek),
        twDebug_Format("            - read time: %fms", read),
        twDebug_Format("            - decompress/other time: %fms", processing - seek - read),
        twDebug_Format(" - longest request time: %fms", dpFs_Ms(n.m_longestRequest)),
        twDebug_Format("      - longest queue time: %fms", dpFs_Ms(n.m_longestQueue)),
        twDebug_Format("      - longest read, seek & decompress: %fms", dpFs_Ms(n.m_longestProcessing)),
        twDebug_Format("            - longest read time: %f", dpFs_Ms(n.m_longestRead)),
        twDebug_Format("            - longest seek time: %f", dpFs_Ms(n.m_longestSeek)),
        twDebug_Format(" - highest number of reads for a request: %d", int32_t(n.m_highestReadCount)),
        twDebug_Format(" - highest number of seeks for a request: %d", int32_t(n.m_highestSeekCount)),
        twDebug_Format(" - bytes read: %d", int32_t(n.m_bytesRequested - p.m_bytesRequested)),
    };
}

void dpFileSystem::Render()
{
    twDebugPage::Render();
    twDebugTextCursor cursor(44.0f, 160.0f, 0.7f, twDebugColour_White);
    for (const std::string& line : BuildLines())
        cursor.Print("%s", line.c_str());
    // The same switch controls the sampling, so turning it off both hides the graphs and stops
    // them; their old samples are still there when it is turned on again.
    if (m_graphSwitch->GetState())
    {
        m_counts->Render();
        m_times->Render();
    }
}
