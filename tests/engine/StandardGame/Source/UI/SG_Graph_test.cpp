// Statistics graphs on the null device: sample rings and profiler sources, the legend and spike
// lists (texts caught at the graph's text sink), line vertices, line removal and the refusals.
#include "StandardGame/UI/SG_Graph.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GFX_TestDevice.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "Profiling/CR_Profiler.h"

namespace
{
struct GraphPrintedText
{
    std::string text;
    float x, y, scale;
    uint32_t colour;
};

std::vector<GraphPrintedText> g_graphPrinted;

void GraphCatchText(pmFont*, const char* text, float x, float y, float scale, uint32_t colour)
{
    g_graphPrinted.push_back({text, x, y, scale, colour});
}

struct GraphVertex
{
    float x, y;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(GraphVertex) == 20, "the immediate 2-D vertex");

std::vector<GraphVertex> GraphLastVertices()
{
    std::vector<GraphVertex> vertices(pmDrawStats_Get().lastCount);
    std::memcpy(vertices.data(), pmDraw_GetLastVertices(), vertices.size() * sizeof(GraphVertex));
    return vertices;
}

// A ring filled from a list, oldest first.
struct GraphFilledRing
{
    explicit GraphFilledRing(const std::vector<float>& values, uint32_t size)
    {
        ring.Init(size);
        for (float value : values)
            ring.Push(value);
    }
    ~GraphFilledRing() { ring.Free(); }
    sgSampleRing ring;
};

constexpr uint32_t kGraphWidth = 400, kGraphHeight = 200;

class SgGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_device.Ready());
        std::memset(static_cast<void*>(&m_font), 0, sizeof(m_font));
        m_font.metrics.values[2] = 20.0f;
        g_graphPrinted.clear();
        sgGraph_SetTextSink(&GraphCatchText);
        m_device.Device()->BeginScene();
    }
    void TearDown() override
    {
        m_device.Device()->EndScene(1);
        sgGraph_SetTextSink(nullptr);
        m_graph.Release();
    }
    // A graph of four samples over the left half and top half of the viewport.
    void InitGraph(uint32_t capacity)
    {
        ASSERT_TRUE(m_graph.Init(&m_font, 0.25f, 0.1f, 0.5f, 0.5f, capacity));
        m_graph.SetRange(10.0f, 4);
    }
    // The legend and spike texts (the axis labels left out).
    std::vector<GraphPrintedText> Entries() const
    {
        std::vector<GraphPrintedText> entries;
        for (const GraphPrintedText& printed : g_graphPrinted)
            if (printed.scale == 1.0f)
                entries.push_back(printed);
        return entries;
    }
    float RowY(uint32_t row) const { return kGraphHeight * 0.1f + (20.0f * 0.5f + 5.0f) * float(row); }

    gfxTestGLDevice m_device{kGraphWidth, kGraphHeight, pmBackEnd_Null};
    pmFont m_font;
    sgGraph m_graph;
};
}  // namespace

// Sample k is the k-th newest; a ring wraps over its oldest sample; an empty ring reads 0.
TEST(SgSampleRing, ReadsNewestFirst)
{
    const struct
    {
        const char* name;
        std::vector<float> pushed;
        uint32_t size;
        std::vector<float> read;  // k = 0, 1, ...
    } cases[] = {
        {"three of four", {1, 2, 3}, 4, {3, 2, 1, 0}},
        {"six of four", {1, 2, 3, 4, 5, 6}, 4, {6, 5, 4, 3, 6}},
        {"one of one", {7, 8}, 1, {8, 8}},
        {"empty", {1}, 0, {0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphFilledRing filled(c.pushed, c.size);
        const sgGraphSampleSource source = filled.ring.Bind();
        for (uint32_t k = 0; k < c.read.size(); ++k)
        {
            EXPECT_EQ(filled.ring.Read(k), c.read[k]) << "k " << k;
            EXPECT_EQ(source.Read(k), c.read[k]) << "k " << k;
        }
    }
}

TEST(SgSampleRing, ResizeStartsAgainAtZero)
{
    GraphFilledRing filled({4, 5}, 3);
    ASSERT_TRUE(filled.ring.Resize(2));
    EXPECT_EQ(filled.ring.count, 2u);
    EXPECT_EQ(filled.ring.writeIndex, 0u);
    EXPECT_EQ(filled.ring.Read(0), 0.0f);
    EXPECT_EQ(filled.ring.Read(1), 0.0f);
}

namespace
{
float GraphPlainSample(uint32_t k)
{
    return float(k) + 100.0f;
}
float GraphUserSample(void* data, uint32_t k)
{
    return *static_cast<float*>(data) + float(k);
}
}  // namespace

// User data selects the callback, else the plain function, else 0.
TEST(SgGraphSampleSource, PicksItsReader)
{
    float base = 5.0f;
    const struct
    {
        const char* name;
        sgGraphSampleSource source;
        float read2;
    } cases[] = {
        {"callback", {&base, &GraphUserSample, &GraphPlainSample}, 7.0f},
        {"plain", {nullptr, &GraphUserSample, &GraphPlainSample}, 102.0f},
        {"user data without callback", {&base, nullptr, &GraphPlainSample}, 0.0f},
        {"none", {}, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.source.Read(2), c.read2) << c.name;
}

// The frame and each line as line strips: point i at x + w - i w / samples and
// y + h - value h / range (unit square), in the line's colour; totals and peaks follow.
TEST_F(SgGraph, LinesAreStripsOverTheirSamples)
{
    InitGraph(2);
    GraphFilledRing filled({-1, 5, 2.5f}, 4);
    ASSERT_TRUE(m_graph.AddLine("fps", 0x11223344u, filled.ring.Bind()));
    pmDrawStats_Reset();
    m_graph.Draw(0.02f);
    EXPECT_EQ(pmDrawStats_Get().draws, 2u);  // frame and line
    EXPECT_EQ(pmDrawStats_Get().lastKind, int32_t(pmPrimitive_LineStrip));
    const std::vector<GraphVertex> vertices = GraphLastVertices();
    ASSERT_EQ(vertices.size(), 4u);
    const float values[4] = {2.5f, 5.0f, -1.0f, 0.0f};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(vertices[i].x, 0.75f - float(i) * 0.5f / 4.0f) << i;
        EXPECT_FLOAT_EQ(vertices[i].y, 0.6f - values[i] * 0.5f / 10.0f) << i;
        // Stored alpha first, then red, green and blue.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&vertices[i].colour);
        EXPECT_EQ(bytes[0], 0x44);
        EXPECT_EQ(bytes[1], 0x11);
        EXPECT_EQ(bytes[3], 0x33);
    }
    EXPECT_FLOAT_EQ(m_graph.lines[0].total, 6.5f);
    EXPECT_FLOAT_EQ(m_graph.lines[0].peak, 5.0f);

    // The axis labels: "0" at the bottom right, the range at the top right, half size.
    ASSERT_EQ(g_graphPrinted.size(), 2u);
    EXPECT_EQ(g_graphPrinted[0].text, "0");
    EXPECT_FLOAT_EQ(g_graphPrinted[0].x, kGraphWidth * (0.75f + 0.001f));
    EXPECT_FLOAT_EQ(g_graphPrinted[0].y, kGraphHeight * 0.6f + 20.0f * 0.25f);
    EXPECT_EQ(g_graphPrinted[1].text, "10.0");
    EXPECT_FLOAT_EQ(g_graphPrinted[1].y, kGraphHeight * 0.1f + 20.0f * 0.25f);
    EXPECT_EQ(g_graphPrinted[1].scale, 0.5f);
}

// The legend: bare names at threshold 0, averages and peaks above it, quiet lines hidden;
// rows advance only for drawn entries; a line of negative samples peaks at 0.
TEST_F(SgGraph, LegendTable)
{
    const struct
    {
        const char* name;
        float threshold;
        float dt;
        std::vector<std::string> texts;
    } cases[] = {
        {"names", 0.0f, 0.02f, {"busy", "quiet", "negative"}},
        {"averages", 0.5f, 0.02f, {"busy (av 100.0/s  2.0/f h  4.0)"}},
        {"dt 0 gives the total", 0.5f, 0.0f, {"busy (av  8.0/s  2.0/f h  4.0)"}},
        {"negative threshold", -5.0f, 0.5f, {"busy", "quiet", "negative"}},
        {"per second", 0.1f, 0.5f, {"busy (av  4.0/s  2.0/f h  4.0)", "quiet (av  0.2/s  0.1/f h  0.4)"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        InitGraph(4);
        GraphFilledRing busy({1, 2, 1, 4}, 4), quiet({0.4f}, 4), negative({-1, -1, -1, -1}, 4);
        m_graph.AddLine("busy", 0xff0000ffu, busy.ring.Bind());
        m_graph.AddLine("quiet", 0x00ff00ffu, quiet.ring.Bind());
        m_graph.AddLine("negative", 0x0000ffffu, negative.ring.Bind());
        m_graph.legend = 1;
        m_graph.legendThreshold = c.threshold;
        g_graphPrinted.clear();
        m_graph.Draw(c.dt);
        EXPECT_EQ(m_graph.lines[2].peak, 0.0f);
        const std::vector<GraphPrintedText> entries = Entries();
        ASSERT_EQ(entries.size(), c.texts.size());
        for (uint32_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(entries[i].text, c.texts[i]);
            EXPECT_FLOAT_EQ(entries[i].x, kGraphWidth * 0.25f + 10.0f);
            EXPECT_FLOAT_EQ(entries[i].y, RowY(i));
        }
        EXPECT_EQ(entries[0].colour, 0xff0000ffu);
    }
}

// Spike mode with thresholds 3 and 5: above 5 in red first, then above 3 up to 5 in orange,
// rows counted across both; nothing else is drawn.
TEST_F(SgGraph, SpikeModeListsRedThenOrange)
{
    InitGraph(4);
    GraphFilledRing four({4}, 4), six({1, 6}, 4), five({5}, 4), three({3, 3}, 4);
    m_graph.AddLine("four", 1, four.ring.Bind());
    m_graph.AddLine("six", 2, six.ring.Bind());
    m_graph.AddLine("five", 3, five.ring.Bind());
    m_graph.AddLine("three", 4, three.ring.Bind());
    m_graph.SetSpikeMode(true, 3.0f, 5.0f);
    pmDrawStats_Reset();
    m_graph.Draw(0.02f);
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    const struct
    {
        const char* text;
        uint32_t colour;
    } expected[] = {
        {"six ( Peak = 6.000 )", 0xff0000ffu},
        {"four ( Peak = 4.000 )", 0xff8000ffu},
        {"five ( Peak = 5.000 )", 0xff8000ffu},
    };
    ASSERT_EQ(g_graphPrinted.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(g_graphPrinted[i].text, expected[i].text);
        EXPECT_EQ(g_graphPrinted[i].colour, expected[i].colour);
        EXPECT_FLOAT_EQ(g_graphPrinted[i].y, RowY(i));
    }
}

// Removing moves the last line into the freed slot with total and peak 0.
TEST_F(SgGraph, RemoveLineMovesTheLastIntoItsSlot)
{
    InitGraph(3);
    GraphFilledRing a({1}, 4), b({2}, 4), c({3}, 4);
    m_graph.AddLine("first", 1, a.ring.Bind());
    m_graph.AddLine("second", 2, b.ring.Bind());
    m_graph.AddLine("third", 3, c.ring.Bind());
    m_graph.Draw(0.02f);
    m_graph.RemoveLine("first");
    ASSERT_EQ(m_graph.count, 2u);
    EXPECT_STREQ(m_graph.lines[0].name, "third");
    EXPECT_EQ(m_graph.lines[0].colour, 3u);
    EXPECT_EQ(m_graph.lines[0].total, 0.0f);
    EXPECT_EQ(m_graph.lines[0].source.Read(0), 3.0f);
    EXPECT_STREQ(m_graph.lines[1].name, "second");
    m_graph.RemoveLine("firs");
    m_graph.RemoveLine("unknown");
    EXPECT_EQ(m_graph.count, 2u);
    m_graph.RemoveLine("second");
    ASSERT_EQ(m_graph.count, 1u);
    EXPECT_STREQ(m_graph.lines[0].name, "third");
}

// A full graph and a name over 63 characters are refused and nothing is written past them.
TEST_F(SgGraph, AddLineRefusesWhatDoesNotFit)
{
    InitGraph(2);
    const std::string longest(63, 'n');
    const std::string tooLong(64, 'n');
    EXPECT_FALSE(m_graph.AddLine(tooLong.c_str(), 1, nullptr, nullptr, nullptr));
    EXPECT_EQ(m_graph.count, 0u);
    EXPECT_TRUE(m_graph.AddLine(longest.c_str(), 1, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::string(m_graph.lines[0].name), longest);
    EXPECT_TRUE(m_graph.AddLine("b", 2, nullptr, nullptr, &GraphPlainSample));
    EXPECT_FALSE(m_graph.AddLine("c", 3, nullptr, nullptr, nullptr));
    EXPECT_EQ(m_graph.count, 2u);
}

// A graph that was never set up, or was released, ignores lines and draws.
TEST_F(SgGraph, DisabledGraphIgnoresEverything)
{
    sgGraph graph;
    EXPECT_FALSE(graph.AddLine("a", 1, nullptr, nullptr, nullptr));
    graph.RemoveLine("a");
    pmDrawStats_Reset();
    graph.Draw(0.02f);
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    EXPECT_TRUE(g_graphPrinted.empty());

    InitGraph(2);
    m_graph.AddLine("a", 1, nullptr, nullptr, nullptr);
    m_graph.Release();
    EXPECT_FALSE(m_graph.AddLine("b", 1, nullptr, nullptr, nullptr));
    m_graph.Draw(0.02f);
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
}

// The value format takes one float conversion; anything else keeps the previous format.
TEST_F(SgGraph, ValueFormatTable)
{
    const struct
    {
        const char* format;
        bool accepted;
        const char* label;  // the range label of 10 afterwards
    } cases[] = {
        {"%6.2f", true, " 10.00"},
        {"%g ms", true, "10 ms"},
        {"%.0f%%", true, "10%"},
        {"%s", false, "10.0"},
        {"%d", false, "10.0"},
        {"%f %f", false, "10.0"},
        {"plain", false, "10.0"},
        {"%4.1", false, "10.0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        InitGraph(1);
        EXPECT_EQ(m_graph.SetValueFormat(c.format), c.accepted);
        g_graphPrinted.clear();
        m_graph.Draw(0.02f);
        ASSERT_EQ(g_graphPrinted.size(), 2u);
        EXPECT_EQ(g_graphPrinted[1].text, c.label);
    }
}

// Profiler sources over a hand-made profiler record of 60 frames at frame index 2.
namespace
{
class SgProfilerSource : public ::testing::Test
{
protected:
    static constexpr uint32_t kFrames = 60;

    void SetUp() override
    {
        crExecutionProfiling_Initialise(8, kFrames);
        std::memset(static_cast<void*>(&m_record), 0, sizeof(m_record));
        m_record.m_historyLength = kFrames;
        m_record.m_currentIndex = 2;
        m_record.m_slots = m_slots;
        m_record.m_slotCapacity = 8;
        for (uint32_t s = 0; s < 8; ++s)
        {
            m_slots[s] = {};
            m_slots[s].m_times = m_times[s];
            for (uint32_t f = 0; f < kFrames; ++f)
                m_times[s][f] = float(s + 1) * 1000.0f + float(f);
        }
    }
    void TearDown() override { crExecutionProfiling_Shutdown(); }
    void AddSlot(const char* name)
    {
        m_slots[m_record.m_slotsUsed++].m_name = name;
    }

    crExecutionProfilerThread m_record;
    crExecutionProfilerSlot m_slots[8];
    float m_times[8][kFrames];
};
}  // namespace

TEST_F(SgProfilerSource, ReadsFinishedFramesOfItsScope)
{
    char physics[] = "Physics";
    char render[] = "Render";
    sgProfilerSource source("Render");
    source.profiler = &m_record;
    const sgGraphSampleSource bound = source.Bind();
    // No slot of the name yet: 0, and it tries again.
    AddSlot(physics);
    EXPECT_EQ(bound.Read(0), 0.0f);
    AddSlot(render);  // slot 1: 2000 + frame
    // Sample 0 is frame 1, sample 2 wraps round to frame 59.
    EXPECT_EQ(bound.Read(0), 2001.0f);
    EXPECT_EQ(bound.Read(2), 2059.0f);
    EXPECT_EQ(bound.Read(1), 2000.0f);
    // Matched once: a later slot of the name is not added.
    char renderAgain[] = "Render";
    AddSlot(renderAgain);
    EXPECT_EQ(bound.Read(0), 2001.0f);
}

TEST_F(SgProfilerSource, SumsTheFirstFourSlotsOfTheName)
{
    static char names[6][8] = {"Scope", "Other", "Scope", "Scope", "Scope", "Scope"};
    for (char* name : names)
        AddSlot(name);
    sgProfilerSource source("Scope");
    source.profiler = &m_record;
    // Slots 0, 2, 3 and 4 at frame 1.
    EXPECT_EQ(source.Read(0), 1001.0f + 3001.0f + 4001.0f + 5001.0f);
    EXPECT_EQ(source.matched[3], &m_slots[4]);
}

TEST_F(SgProfilerSource, NameIsCutAndCopiesKeepEverything)
{
    const std::string longName(200, 'p');
    sgProfilerSource source(longName.c_str());
    EXPECT_EQ(std::string(source.name), std::string(127, 'p'));
    EXPECT_EQ(source.profiler, crExecutionProfiling_GetThreadRecord());
    source.profiler = &m_record;
    static char scope[] = "Scope";
    AddSlot(scope);
    sgProfilerSource named("Scope");
    named.profiler = &m_record;
    named.MatchSlots();
    const sgProfilerSource copy = named;
    EXPECT_EQ(copy.matched[0], &m_slots[0]);
    EXPECT_STREQ(copy.name, "Scope");
}
