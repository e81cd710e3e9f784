/*
 * Exercises the sound module's error reporters, resource counters and statistics texts through
 * what they log and return. Reporters and counters keep their counts between calls, so the fixture
 * resets both before each test, and the log capture is emptied with Take before a step whose
 * output is to be judged alone. The first four tests never start the module and so see placeholder
 * values; the last brings it up on an offline output and reads the same texts again.
 */
#include "Sound/SNV_Diagnostics.h"

#include <string>
#include <vector>

#include "FileIO/FI_Stream.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_System.h"
#include "TW_TestSupport.h"

namespace
{
using SNV::Mixer::Result;

class SoundDiagnosticsTest : public ::testing::Test
{
protected:
    // Report counts outlive a single test. Without the reset, an earlier test could have used up
    // the low counts that are logged, and a message expected here would be filtered out.
    SoundDiagnosticsTest()
    {
        SNV::ResetReportCounts();
        SNV::ResetResourceCounts();
    }
    twLogCapture m_log;
};
}  // namespace

TEST_F(SoundDiagnosticsTest, RepeatedFailuresAreLoggedAtTheFilterCounts)
{
    struct Burst
    {
        const char* name;
        Result (*report)(Result, const char*, int32_t);
        const char* marker;
    };
    const Burst bursts[] = {
        {"CheckResult", SNV::CheckResult, "FMODEx Return Value: "},
        {"CheckEventResult", SNV::CheckEventResult, "): Error: "},
    };
    // Both reporters must give the same list although they run one after the other with the same
    // result. This holds only if each keeps its own count: the second starts again at 1, not at
    // 15001.
    for (const Burst& b : bursts)
    {
        SCOPED_TRACE(b.name);
        m_log.Take();
        std::vector<int32_t> loggedAt;
        for (int32_t n = 1; n <= 15000; ++n)
        {
            // The result comes back unchanged, logged or not, so a caller can wrap a call in the
            // reporter and still test what it returned.
            EXPECT_EQ(b.report(Result::FileNotFound, "caller.cpp", 42), Result::FileNotFound);
            const std::string text = m_log.Text();
            // Text here belongs to call n alone, because the capture is emptied after each logged
            // call.
            if (!text.empty())
            {
                loggedAt.push_back(n);
                EXPECT_NE(text.find(b.marker), std::string::npos) << text;
                EXPECT_NE(text.find("caller.cpp(42)"), std::string::npos) << text;
                EXPECT_NE(text.find(SNV::Mixer::ErrorString(Result::FileNotFound)), std::string::npos);
                m_log.Take();
            }
        }
        // The first five calls are logged, then ever fewer: call 6 is silent, call 10 is not. The
        // loop ends on 15000 so that the last entry is covered.
        const std::vector<int32_t> expected = {1, 2, 3, 4, 5, 10, 25, 50, 100, 1000, 5000, 10000, 15000};
        EXPECT_EQ(loggedAt, expected);
    }
}

TEST_F(SoundDiagnosticsTest, TheTwoReportersTreatResultsDifferently)
{
    // Each reporter gets five calls at most after the reset, within the counts that are always
    // logged, so silence here comes from the result itself. The event reporter ignores bad handles
    // and parameters, and answers Memory with the memory statistics.
    const struct
    {
        Result result;
        bool viaCheck;
        bool viaEvent;
        const char* eventText;
    } cases[] = {
        {Result::Ok, false, false, ""},
        {Result::InvalidHandle, true, false, ""},
        {Result::InvalidParam, true, false, ""},
        {Result::Memory, true, true, "FMOD Out of Memory - MEM: 0kB, (MAX: 0kB, POOL: 0kB)"},
        {Result::FileCouldNotSeek, true, true, "Error: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int32_t(c.result));
        m_log.Take();
        EXPECT_EQ(SNV::CheckResult(c.result, "a.cpp", 1), c.result);
        EXPECT_EQ(!m_log.Text().empty(), c.viaCheck) << m_log.Text();
        m_log.Take();
        EXPECT_EQ(SNV::CheckEventResult(c.result, "b.cpp", 2), c.result);
        const std::string text = m_log.Text();
        EXPECT_EQ(!text.empty(), c.viaEvent) << text;
        EXPECT_NE(text.find(c.eventText), std::string::npos) << text;
    }
}

TEST_F(SoundDiagnosticsTest, ResourceCountersNeverGoBelowZero)
{
    // The rows build on each other and must stay in order. The DSP count runs 1, 2, 1, ignores the
    // delta of 2, drops to 0 and stays there, with an error for each further decrement.
    // ChannelGroup then starts from its own zero.
    const struct
    {
        int32_t kind;
        int32_t delta;
        uint32_t expected;
        const char* error;
    } steps[] = {
        {SNV::ResourceType_DSP, 1, 1, nullptr},
        {SNV::ResourceType_DSP, 1, 2, nullptr},
        {SNV::ResourceType_DSP, -1, 1, nullptr},
        {SNV::ResourceType_DSP, 2, 1, "Invalid value change!"},
        {SNV::ResourceType_DSP, -1, 0, nullptr},
        {SNV::ResourceType_DSP, -1, 0, "Decrementing when equal to zero!"},
        {SNV::ResourceType_DSP, -1, 0, "Decrementing when equal to zero!"},
        {SNV::ResourceType_ChannelGroup, 1, 1, nullptr},
        {5, 1, 0, "Invalid resource type!"},
        {-1, -1, 0, "Invalid resource type!"},
    };
    for (const auto& s : steps)
    {
        m_log.Take();
        SNV::AdjustResourceCount(s.kind, s.delta);
        const std::string text = m_log.Text();
        if (s.error != nullptr)
        {
            EXPECT_EQ(twCountOf(text, s.error), 1) << text;
        }
        else
        {
            EXPECT_TRUE(text.empty()) << text;
        }
        // Reading a kind outside the range would log an error of its own, so the count is compared
        // only for valid kinds.
        if (s.kind >= 0 && s.kind < SNV::ResourceType_Count)
        {
            EXPECT_EQ(SNV::GetResourceCount(s.kind), s.expected);
        }
    }
    m_log.Take();
    // The getter checks its kind too: 7 yields 0 and one message.
    EXPECT_EQ(SNV::GetResourceCount(7), 0u);
    EXPECT_EQ(twCountOf(m_log.Text(), "Invalid resource type!"), 1);
}

TEST_F(SoundDiagnosticsTest, StatisticsTextsWithoutAModule)
{
    // Indexed by mode. Mode 8 lies past the last known one and falls back to the same name as mode
    // 0.
    const char* const names[] = {"Unknown", "Mono", "Stereo", "Quad", "Surround", "5.1", "7.1", "5.1 Prologic",
                                 "Unknown"};
    for (int32_t mode = 0; mode <= 8; ++mode)
        EXPECT_STREQ(SNV::GetSpeakerModeName(mode), names[mode]) << mode;
    EXPECT_STREQ(SNV::GetSpeakerModeStatistics().c_str(), "SPEAKER MODE: Unknown");
    EXPECT_STREQ(SNV::GetCPUStatistics().c_str(), "CPU: -1.00 (DSP: -1.00, STREAM: -1.00, UPDATE: -1.00)");
    EXPECT_STREQ(SNV::GetChannelStatistics().c_str(), "CHANNELS: -1 (SOFTWARE: -1, HARDWARE: -1)");
    EXPECT_STREQ(SNV::GetNetworkStatistics().c_str(), "NETWORK ENABLED: false");
    EXPECT_STREQ(SNV::GetMemoryStatistics().c_str(), "MEM: 0kB, (MAX: 0kB, POOL: 0kB)");
    EXPECT_STREQ(SNV::GetEventDataStatistics().c_str(), "DATA NOT AVAILABLE WITH VERSION 4.20.01");
    EXPECT_STREQ(SNV::GetVersionStatistics().c_str(), "FMOD Ex 0\n");
}

TEST_F(SoundDiagnosticsTest, StatisticsTextsOfARunningModule)
{
    SNV::Configuration configuration;
    // Counted in megabytes: 1 here appears as "POOL: 1024kB" below.
    configuration.MemoryPoolSize = 1;
    configuration.MaxVirtualChannels = 32;
    configuration.MaxSoftwareChannels = 16;
    configuration.StreamBufferSize = 2048;
    configuration.NetworkEnabled = true;
    configuration.m_loadLimit = 1;
    configuration.m_audibilityThreshold = 0.1f;
    SNV::OutputOptions output;
    output.output = SNV::Mixer::OutputType::Offline;
    output.offlineMode = SNV::Mixer::SpeakerMode::FivePointOne;
    // Must come before Startup, which opens the mixer with these options; the "5.1" text below
    // follows from them.
    SNV::System::SetOutputOptions(output);
    fiAsyncStreamManager_Startup(32);
    ASSERT_TRUE(SNV::System::Startup(&configuration));
    EXPECT_STREQ(SNV::GetSpeakerModeStatistics().c_str(), "SPEAKER MODE: 5.1");
    EXPECT_STREQ(SNV::GetChannelStatistics().c_str(), "CHANNELS: 0 (SOFTWARE: 16, HARDWARE: 0)");
    EXPECT_STREQ(SNV::GetNetworkStatistics().c_str(), "NETWORK ENABLED: true");
    EXPECT_STREQ(SNV::GetVersionStatistics().c_str(), "FMOD Ex 42209\n");
    const std::string memory = SNV::GetMemoryStatistics().c_str();
    EXPECT_EQ(memory.find("MEM: "), 0u) << memory;
    EXPECT_NE(memory.find("POOL: 1024kB)"), std::string::npos) << memory;
    EXPECT_EQ(memory.find("MEM: 0kB"), std::string::npos) << "the mixer's objects are in the block";
    SNV::System::Shutdown();
    // The options are held outside the module's run, so they are put back to defaults for whatever
    // starts it next.
    SNV::System::SetOutputOptions(SNV::OutputOptions());
    fiAsyncStreamManager_Shutdown();
}
