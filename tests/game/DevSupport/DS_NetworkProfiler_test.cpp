#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "DevSupport/Messages/DS_DebugMessage.h"
#include "DevSupport/DS_NetworkProfiler.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "TW_TestSupport.h"
#include "Tracing/CR_Log.h"

namespace
{
// Two message classes of the test program's own: "dsTestChunkA" carries traffic, "dsTestChunkB"
// never does.
class dsTestChunkA : public ngDataChunk
{
    NG_DECLARE_CHUNK(dsTestChunkA)
};
class dsTestChunkB : public ngDataChunk
{
    NG_DECLARE_CHUNK(dsTestChunkB)
};
} // namespace
NG_DEFINE_CHUNK(dsTestChunkA)
NG_DEFINE_CHUNK(dsTestChunkB)

namespace
{
// The "net" channel's file: each write is one piece of text.
std::vector<std::string> s_written;
int s_file = 0;
crLogChannelFile* OpenFile(const char*) { return reinterpret_cast<crLogChannelFile*>(&s_file); }
void WriteFile(crLogChannelFile*, const char* text) { s_written.emplace_back(text); }
void CloseFile(crLogChannelFile*) {}
const crLogChannelFileHooks kHooks = {&OpenFile, &WriteFile, &CloseFile};

class NetworkProfilerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ngMarshallingRegistrar::Shutdown();
        ngMarshallingRegistrar::Initialise();
        m_registrar = ngMarshallingRegistrar::Get();
        for (uint32_t id = 0; id < m_registrar->GetTypeCount(); ++id)
            m_registrar->GetPrototype(id)->GetStatistics()->Reset();
        crLog_SetChannelFileHooks(&kHooks);
        m_channel = crLog_GetChannel("net");
        crLog_SetChannelFlags(m_channel, crLogChannel_ToFile);
        s_written.clear();
    }
    void TearDown() override
    {
        dsNetworkProfiler::DestroyInstance();
        crLog_SetChannelFlags(m_channel, crLogChannel_ToOutput);
        crLog_SetChannelFileHooks(nullptr);
        ngMarshallingRegistrar::Shutdown();
    }

    // Messages and bytes of class A written into its reliable stream, then the packet that took them.
    static void SendA(int32_t messages, int32_t bytes)
    {
        ngTrafficStatistics& statistics = dsTestChunkA::s_statistics;
        ngTrafficStatistics_Add(statistics.Current(0), ngTraffic_Count, messages);
        ngTrafficStatistics_Add(statistics.Current(0), ngTraffic_Bytes, bytes);
        ngMarshallingRegistrar::Get()->CountPacket(0);
    }
    static std::string Written()
    {
        std::string all;
        for (const std::string& piece : s_written)
            all += piece;
        return all;
    }

    ngMarshallingRegistrar* m_registrar = nullptr;
    crLogChannel* m_channel = nullptr;
};
} // namespace

// Three frames give rows 0 to 2 in the dump with the columns of the class that had traffic only;
// the frame before recording counts nothing.
TEST_F(NetworkProfilerTest, RecordsOneRowAFrameAndColumnsOnlyForTypesWithTraffic)
{
    dsNetworkProfiler& profiler = *dsNetworkProfiler::CreateInstance();
    const uint32_t types = m_registrar->GetTypeCount();
    ASSERT_GE(types, 2u);
    EXPECT_EQ(dsNetworkProfiler_GetRequiredBytes(10), (size_t(types) * 132u + 24u) * 10u + size_t(types) * 48u);
    SendA(5, 500);  // before the recording
    profiler.StartRecording(3);
    EXPECT_EQ(profiler.GetState(), dsNetworkProfilerState_Starting);
    profiler.Step();
    EXPECT_EQ(profiler.GetState(), dsNetworkProfilerState_Recording);
    const int32_t sends[3][2] = {{0, 0}, {2, 60}, {1, 7}};
    for (const auto& send : sends)
    {
        if (send[0] > 0)
            SendA(send[0], send[1]);
        profiler.Step();
    }
    ASSERT_EQ(profiler.GetState(), dsNetworkProfilerState_Finished);
    // The network log's own lines, then the dump.
    const std::string written = Written();
    const size_t finished = written.find("Finished profiling, dumping data.\n");
    ASSERT_NE(finished, std::string::npos);
    EXPECT_LT(written.find("Started profiling.\n"), finished);
    const std::string dump = written.substr(finished + 34);
    EXPECT_EQ(dump, "\n----\nFrame#,Packets.Count,Packets.Sent,Voice.Sent,ChunkStream.Sent,Chunks.Sent,Chunks.Count"
                    ",dsTestChunkA.Sent,dsTestChunkA.Count\n"
                    "0,0,0,0,0,0,0,0,0\n"
                    "1,0,0,0,0,60,2,60,2\n"
                    "2,0,0,0,0,7,1,7,1\n"
                    "----\n\n");
    // Steps once finished change nothing.
    profiler.Step();
    EXPECT_EQ(Written(), written);
}

// A long dump reaches the log in pieces under 768 characters, each ending where a print ended.
TEST_F(NetworkProfilerTest, LongDumpsArriveInPiecesSplitBetweenPrints)
{
    dsNetworkProfiler& profiler = *dsNetworkProfiler::CreateInstance();
    profiler.StartRecording(200);
    profiler.Step();
    for (int frame = 0; frame < 200; ++frame)
    {
        SendA(1, frame);
        profiler.Step();
    }
    ASSERT_EQ(profiler.GetState(), dsNetworkProfilerState_Finished);
    ASSERT_GT(s_written.size(), 3u);
    for (size_t i = 0; i < s_written.size(); ++i)
    {
        const std::string& piece = s_written[i];
        EXPECT_LT(piece.size(), dsNetworkProfiler::kLineBufferSize);
        // Pieces end where a print ended: never after a comma, never inside a number.
        EXPECT_NE(piece.back(), ',') << i;
        if (i + 1 < s_written.size())
        {
            EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(piece.back())) &&
                         std::isdigit(static_cast<unsigned char>(s_written[i + 1][0])))
                << "piece " << i << " splits a number";
        }
    }
    const std::string dump = Written();
    EXPECT_NE(dump.find("\n199,0,0,0,0,199,1,199,1\n----\n\n"), std::string::npos);
    // Every row once, in order.
    size_t at = 0;
    for (int row = 0; row < 200; ++row)
    {
        at = dump.find("\n" + std::to_string(row) + ",0,0,0,0,", at);
        ASSERT_NE(at, std::string::npos) << row;
    }
}

// Starting outside Ready only warns; the trigger restarts a recording from frame 0 and resets a
// finished one.
TEST_F(NetworkProfilerTest, TriggerRestartsRecordingAndFinishedProfiles)
{
    dsNetworkProfiler& profiler = *dsNetworkProfiler::CreateInstance();
    profiler.StartRecording(4);
    profiler.Step();
    profiler.Step();
    profiler.Step();
    ASSERT_EQ(profiler.GetFrameIndex(), 2u);
    profiler.StartRecording(10);  // not Ready: nothing changes
    EXPECT_EQ(profiler.GetFrameCount(), 4u);
    EXPECT_EQ(profiler.GetFrameIndex(), 2u);
    ASSERT_TRUE(dsNetworkProfiler_Trigger());
    EXPECT_EQ(profiler.GetState(), dsNetworkProfilerState_Starting);
    EXPECT_EQ(profiler.GetFrameIndex(), 0u);
    EXPECT_EQ(profiler.GetFrameCount(), 900u);
    for (int frame = 0; frame < 901; ++frame)
        profiler.Step();
    ASSERT_EQ(profiler.GetState(), dsNetworkProfilerState_Finished);
    ASSERT_TRUE(dsNetworkProfiler_Trigger());
    EXPECT_EQ(profiler.GetState(), dsNetworkProfilerState_Starting);
    profiler.Reset();
    EXPECT_EQ(profiler.GetState(), dsNetworkProfilerState_Ready);
    EXPECT_EQ(profiler.GetFrameCount(), 0u);
}

// Without the room for 900 frames in the main pool the trigger records nothing and says so on
// screen; a recording under way goes on; with the room it starts.
TEST_F(NetworkProfilerTest, TriggerWithoutRoomRecordsNothingAndSaysSo)
{
    twScopedEnvironment development{{"tarnwing", "-serve", "127.0.0.1"}};
    dsDebugMessage::CreateInstance();
    dsNetworkProfiler& profiler = *dsNetworkProfiler::CreateInstance();
    const size_t needed = dsNetworkProfiler_GetRequiredBytes(900);
    const struct
    {
        size_t available;
        bool recording;
    } cases[] = {{0, false}, {needed - 1, false}, {needed, true}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.available);
        profiler.Reset();
        dsDebugMessage::GetInstance()->Clear();
        EXPECT_EQ(dsNetworkProfiler_Trigger(test.available), test.recording);
        EXPECT_EQ(profiler.GetState(), test.recording ? dsNetworkProfilerState_Starting : dsNetworkProfilerState_Ready);
        EXPECT_EQ(profiler.GetFrameCount(), test.recording ? 900u : 0u);
        const std::vector<crString>& messages = dsDebugMessage::GetInstance()->GetMessages();
        if (test.recording)
        {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(std::string(messages[0].c_str()).rfind("Can't trigger network profiling; ", 0), 0u) << messages[0].c_str();
    }
    // A recording under way is not stopped by a trigger that finds no room.
    profiler.Step();
    EXPECT_FALSE(dsNetworkProfiler_Trigger(0));
    EXPECT_EQ(profiler.GetState(), dsNetworkProfilerState_Recording);
    dsDebugMessage::DestroyInstance();
}
