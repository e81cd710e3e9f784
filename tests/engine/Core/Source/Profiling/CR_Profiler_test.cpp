#include "Profiling/CR_Profiler.h"

#include "FileIO/FI_FileSystem.h"
#include "TW_TestSupport.h"

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char* const k_main = "main";
const char* const k_update = "update";
const char* const k_render = "render";

// Starts the file system in a temporary directory and makes the profiler (64 slots, history H).
class ProfilerTest : public ::testing::Test
{
protected:
    void Start(uint32_t slots, uint32_t history)
    {
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        fiSystem_Startup(&options);
        m_profiler = crExecutionProfiler::CreateInstance(slots, history);
        crExecutionProfiling_SetEnabled(true);
    }
    ~ProfilerTest() override
    {
        crExecutionProfiler::DestroyInstance();
        crExecutionProfiling_SetEnabled(false);
        fiSystem_Shutdown();
    }

    struct Visit
    {
        std::string name;
        uint32_t depth;
        uint32_t count;
    };
    std::vector<Visit> Report(uint32_t frame)
    {
        std::vector<Visit> visits;
        m_profiler->ReportFrame(
            frame,
            [](const char* name, uint32_t depth, float, uint32_t count, void* c1, void*) {
                static_cast<std::vector<Visit>*>(c1)->push_back(Visit{name, depth, count});
            },
            nullptr, &visits, nullptr);
        return visits;
    }

    std::string ReadCsv()
    {
        std::ifstream in(m_dir.Path() + "/profile.csv", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    twScopedTempDir m_dir;
    crExecutionProfiler* m_profiler = nullptr;
};

size_t CountLines(const std::string& text)
{
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}
}

TEST_F(ProfilerTest, SlotsPerNameAndParentWithSaturatingCounts)
{
    Start(64, 300);
    static const char otherMain[] = "main";   // same text, other address: another slot
    crExecutionProfiling_Begin(k_main);
    crExecutionProfiling_Begin(k_update);
    crExecutionProfiling_End();
    for (int i = 0; i < 300; ++i)
    {
        crExecutionProfiling_Begin(k_render);
        crExecutionProfiling_End();
    }
    crExecutionProfiling_End();
    crExecutionProfiling_Begin(k_update);   // top level: a second "update" slot
    crExecutionProfiling_End();
    crExecutionProfiling_Begin(otherMain);
    crExecutionProfiling_End();

    const crExecutionProfilerThread* record = crExecutionProfiling_GetThreadRecord();
    EXPECT_EQ(record->m_slotsUsed, 5u);
    EXPECT_EQ(crExecutionProfiling_GetSlotDepth(2), 1u);
    EXPECT_EQ(crExecutionProfiling_GetSlotDepth(3), 0u);

    const std::vector<Visit> visits = Report(0);
    ASSERT_EQ(visits.size(), 5u);
    EXPECT_EQ(visits[0].name, "main");
    EXPECT_EQ(visits[1].name, "update");
    EXPECT_EQ(visits[1].depth, 1u);
    EXPECT_EQ(visits[2].name, "render");
    EXPECT_EQ(visits[2].count, 255u);   // 300 entries saturate
    EXPECT_EQ(visits[3].name, "update");
    EXPECT_EQ(visits[3].depth, 0u);
    EXPECT_EQ(visits[4].name, "main");

    m_profiler->EndFrame();
    EXPECT_EQ(crExecutionProfiling_GetFrameCount(), 1u);
    EXPECT_EQ(Report(1)[2].count, 0u);   // the new frame starts cleared
    EXPECT_EQ(Report(0)[2].count, 255u);
}

TEST_F(ProfilerTest, RunningOutOfSlotsTurnsProfilingOff)
{
    Start(64, 10);
    static char names[65][8];
    twLogCapture log;
    for (int i = 0; i < 65; ++i)
    {
        crExecutionProfiling_Begin(names[i]);
        if (i < 64)
            crExecutionProfiling_End();
    }
    EXPECT_FALSE(crExecutionProfiling_IsEnabled());
    EXPECT_NE(log.Text().find("Ran out of slots for execution profiling. Disabling profiling."), std::string::npos);
    const uint32_t frames = crExecutionProfiling_GetFrameCount();
    m_profiler->EndFrame();   // does nothing now
    EXPECT_EQ(crExecutionProfiling_GetFrameCount(), frames);
}

TEST_F(ProfilerTest, ProfileCsvGetsABlockOfHistoryLinesEveryHistoryFrames)
{
    Start(64, 300);
    m_profiler->SetCSVOutput(true);
    for (uint32_t frame = 0; frame < 600; ++frame)
    {
        crExecutionProfiling_Begin(k_main);
        crExecutionProfiling_Begin(k_update);
        crExecutionProfiling_End();
        crExecutionProfiling_End();
        m_profiler->EndFrame();
        const std::string text = ReadCsv();
        if (frame == 0)
        {
            EXPECT_EQ(text, "\"Frame Count\",\"main\",\"update\"\r\n");
        }
        if (frame == 298)
        {
            EXPECT_EQ(CountLines(text), 1u);
        }
        if (frame == 299)
        {
            // After the 300th frame: frames 0-299.
            ASSERT_EQ(CountLines(text), 301u);
            EXPECT_NE(text.find("\r\n\"0\",\""), std::string::npos);
            EXPECT_NE(text.find("\r\n\"299\",\""), std::string::npos);
            EXPECT_EQ(text.find("\"300\""), std::string::npos);
        }
    }
    const std::string text = ReadCsv();
    EXPECT_EQ(CountLines(text), 601u);
    EXPECT_NE(text.find("\r\n\"599\",\""), std::string::npos);
    // Each row: the frame number and one quoted "%f" cell per slot.
    const size_t row = text.find("\r\n\"42\",");
    ASSERT_NE(row, std::string::npos);
    const std::string line = text.substr(row + 2, text.find("\r\n", row + 2) - row - 2);
    int frame = 0;
    float a = -1, b = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "\"%d\",\"%f\",\"%f\"", &frame, &a, &b), 3) << line;
    EXPECT_EQ(frame, 42);
    EXPECT_GE(a, b);
    EXPECT_GE(b, 0.0f);
}

TEST_F(ProfilerTest, MarkerRingKeepsTheLast127)
{
    Start(8, 5);
    static const char marker[] = "marker";
    for (int i = 0; i < 200; ++i)
        m_profiler->AddMarker(marker);
    int seen = 0;
    m_profiler->ReportFrame(
        0, nullptr, [](const char*, void* c1, void*) { ++*static_cast<int*>(c1); }, &seen, nullptr);
    EXPECT_EQ(seen, 127);
    seen = 0;
    m_profiler->ReportFrame(
        1, nullptr, [](const char*, void* c1, void*) { ++*static_cast<int*>(c1); }, &seen, nullptr);
    EXPECT_EQ(seen, 0);
}

TEST_F(ProfilerTest, EveryThreadHasItsOwnRecord)
{
    Start(8, 5);
    bool ok = false;
    std::thread worker([&ok] {
        crExecutionProfiling_Initialise(32, 5);
        crExecutionProfiling_Begin(k_main);
        crExecutionProfiling_End();
        ok = crExecutionProfiling_GetThreadRecord()->m_slotsUsed == 1 &&
             crExecutionProfiling_GetThreadRecord()->m_slotCapacity == 32;
        crExecutionProfiling_Shutdown();
    });
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(crExecutionProfiling_GetThreadRecord()->m_slotsUsed, 0u);

    EXPECT_DEATH(
        {
            std::thread other([] { crExecutionProfiling_Begin(k_main); });
            other.join();
        },
        "You must call crExecutionProfiling_Initialise for each thread that uses the profiler\\.");
}

TEST_F(ProfilerTest, TheLastPartialBlockIsWrittenAtShutdown)
{
    // 25 frames with a history of 10: two blocks while running, the last five frames at shutdown.
    Start(64, 10);
    m_profiler->SetCSVOutput(true);
    for (uint32_t frame = 0; frame < 25; ++frame)
    {
        crExecutionProfiling_Begin(k_main);
        crExecutionProfiling_End();
        m_profiler->EndFrame();
    }
    EXPECT_EQ(CountLines(ReadCsv()), 21u);
    crExecutionProfiler::DestroyInstance();
    m_profiler = nullptr;
    const std::string text = ReadCsv();
    EXPECT_EQ(CountLines(text), 26u) << text;
    for (int frame = 0; frame < 25; ++frame)
        EXPECT_EQ(twCountOf(text, "\r\n\"" + std::to_string(frame) + "\","), 1) << frame;
    EXPECT_EQ(text.find("\"25\""), std::string::npos);
}
