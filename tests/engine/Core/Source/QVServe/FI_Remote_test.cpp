#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Network/NET_DebugSocket.h"
#include "Network/NET_Startup.h"
#include "QVServe/FI_Remote.h"
#include "TW_FakeAssetServer.h"
#include "TW_TestSupport.h"

namespace
{
using Clock = std::chrono::steady_clock;
using Fault = twFakeAssetServer::Fault;

std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> data(size);
    uint32_t x = seed;
    for (uint8_t& byte : data)
    {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(x >> 24);
    }
    return data;
}

fiStartupOptions ServedOptions(const char* project = "tarnwing")
{
    fiStartupOptions options = {};
    options.m_flags = fiStartupFlag_FileService;
    options.m_fileMode = fiFileMode_Served;
    options.m_serverAddress = "127.0.0.1";
    options.m_projectName = project;
    return options;
}

class FiRemote : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net_Startup(false);
        ASSERT_NE(0, server.Port());
        server.AddFile("data/big.bin", big);
        server.AddFile("data/empty.bin", {});
        fiRemote_SetServerPort(server.Port());
    }
    void TearDown() override
    {
        fiRemote_Shutdown();
        fiRemote_SetServerPort(0);
        fiRemote_SetTimeout(netDebugClient_DefaultTimeoutMs);
        server.Stop();
        net_Shutdown();
    }

    void Connect()
    {
        const fiStartupOptions options = ServedOptions();
        fiRemote_Connect(&options);
        ASSERT_TRUE(fiRemote_IsConnected());
    }

    // Reads with the given fault and checks that the read ends quickly, stays inside the
    // buffer and takes the connection down.
    size_t FaultyRead(Fault fault)
    {
        Connect();
        const fiPlatformOps* ops = fiRemote_GetPlatformOps();
        void* handle = ops->m_open("data/big.bin", fiOpen_Existing, fiKind_Read);
        EXPECT_NE(nullptr, handle);
        server.SetFault(fault);
        std::vector<uint8_t> buffer(4000 + 64, 0xEE);
        const Clock::time_point start = Clock::now();
        const size_t got = ops->m_read(handle, buffer.data(), 4000);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
        for (size_t i = 4000; i < buffer.size(); ++i)
            EXPECT_EQ(0xEE, buffer[i]) << "nothing written past the request at " << i;
        EXPECT_LE(got, 4000u);
        EXPECT_EQ(0, std::memcmp(buffer.data(), big.data(), got)) << "what was kept is the file's data";
        EXPECT_FALSE(fiRemote_IsConnected());
        return got;
    }

    std::vector<uint8_t> big = Pattern(70000, 7);
    twFakeAssetServer server{twFakeAssetServer::Kind::FileService};
};
} // namespace

TEST_F(FiRemote, FilesReadByteEqualThroughTheFileService)
{
    Connect();
    EXPECT_EQ("tarnwing", server.ProjectAnnounced());
    const fiPlatformOps* ops = fiRemote_GetPlatformOps();

    EXPECT_TRUE(ops->m_fileExists("data/big.bin"));
    EXPECT_FALSE(ops->m_fileExists("data/missing.bin"));
    EXPECT_EQ(70000u, ops->m_getFileSize("data/big.bin"));
    EXPECT_EQ(0u, ops->m_getFileSize("data/missing.bin"));
    EXPECT_EQ(nullptr, ops->m_open("data/missing.bin", fiOpen_Existing, fiKind_Read)) << "a refused open is null";

    void* handle = ops->m_open("data/big.bin", fiOpen_Existing, fiKind_Read);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(70000u, ops->m_getHandleSize(handle));

    // Whole file in one read (70 pieces of 1000 bytes), then piecewise after a seek.
    std::vector<uint8_t> whole(70000);
    EXPECT_EQ(70000u, ops->m_read(handle, whole.data(), whole.size()));
    EXPECT_EQ(big, whole);
    uint8_t extra[16];
    EXPECT_EQ(0u, ops->m_read(handle, extra, sizeof(extra))) << "a reply total of 0 brings no pieces";

    EXPECT_EQ(0, ops->m_seek(handle, 12345, 0));
    std::vector<uint8_t> part(777);
    EXPECT_EQ(777u, ops->m_read(handle, part.data(), part.size()));
    EXPECT_EQ(0, std::memcmp(part.data(), big.data() + 12345, part.size()));
    EXPECT_EQ(0, ops->m_seek(handle, -10, 2));
    EXPECT_EQ(10u, ops->m_read(handle, extra, sizeof(extra))) << "short at the end of the file";
    EXPECT_EQ(0, std::memcmp(extra, big.data() + 69990, 10));
    ops->m_close(handle);

    EXPECT_EQ(std::vector<uint8_t>({1, 9, 9, 8, 8, 2, 2, 7, 4, 4, 6, 4, 6, 4, 3}), server.Commands());
}

TEST_F(FiRemote, FilesReadAndWriteThroughTheFrontEndOverTheFileService)
{
    Connect();
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    fiSystem_Startup(&options);
    const fiPlatformOps saved = *fiSystem_GetPlatformOps();
    *fiSystem_GetPlatformOps() = *fiRemote_GetPlatformOps();

    fiHandle* handle = fiOpen("Data/Big.bin", fiOpen_Existing, fiKind_Read);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(70000u, fiGetSize(handle));
    std::vector<uint8_t> data(70000);
    // Reads of assorted sizes, the last one cut short at the end of the file.
    size_t done = 0;
    for (size_t piece : {1u, 4095u, 40000u, 30000u})
    {
        const size_t expected = std::min(piece, data.size() - done);
        EXPECT_EQ(expected, fiRead(handle, data.data() + done, piece));
        done += expected;
    }
    EXPECT_EQ(big, data);
    fiClose(handle);

    fiHandle* out = fiOpen("out/front.bin", fiCreate_Always, fiKind_Write);
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(2000u, fiWrite(out, big.data(), 2000));
    fiClose(out);
    EXPECT_EQ(std::vector<uint8_t>(big.begin(), big.begin() + 2000), server.FileContents("out/front.bin"));
    EXPECT_EQ(std::vector<uint32_t>({1024, 976}), server.WritePieces());

    *fiSystem_GetPlatformOps() = saved;
    fiSystem_Shutdown();
}

TEST_F(FiRemote, WritesGoOutInPiecesOfAtMost1024Bytes)
{
    Connect();
    const fiPlatformOps* ops = fiRemote_GetPlatformOps();
    void* handle = ops->m_open("out/new.bin", fiCreate_Always, fiKind_Write);
    ASSERT_NE(nullptr, handle);
    const std::vector<uint8_t> data = Pattern(3000, 3);
    EXPECT_EQ(3000u, ops->m_write(handle, data.data(), data.size()));
    EXPECT_EQ(std::vector<uint32_t>({1024, 1024, 952}), server.WritePieces());
    EXPECT_EQ(0u, ops->m_write(handle, data.data(), 0));
    ops->m_close(handle);
    EXPECT_EQ(data, server.FileContents("out/new.bin"));

    std::vector<uint8_t> commands = server.Commands();
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 5, 5, 5, 3}), commands) << "each piece is its own exchange";
}

TEST_F(FiRemote, MalformedReadRepliesAreRefusedWithoutReadingPastTheBuffer)
{
    const struct
    {
        Fault fault;
        size_t kept;
    } cases[] = {
        {Fault::ReadTotalTooLarge, 0},
        {Fault::ReadPieceTooLarge, 0},
        {Fault::ReadZeroPiece, 0},
    };
    for (const auto& c : cases)
    {
        twLogCapture log;
        EXPECT_EQ(c.kept, FaultyRead(c.fault));
        EXPECT_NE(std::string::npos, log.Text().find("File server sent a malformed reply"));
        fiRemote_Shutdown();
        server.SetFault(Fault::None);
    }
}

TEST_F(FiRemote, AServerClosingMidReplyNeverHangsTheRead)
{
    for (Fault fault : {Fault::CloseAfterReadTotal, Fault::CloseMidPiece})
    {
        twLogCapture log;
        EXPECT_EQ(0u, FaultyRead(fault));
        EXPECT_NE(std::string::npos, log.Text().find("File server connection lost during read"));
        fiRemote_Shutdown();
        server.SetFault(Fault::None);
    }
}

TEST_F(FiRemote, ASilentServerTimesOut)
{
    fiRemote_SetTimeout(200);
    twLogCapture log;
    EXPECT_EQ(0u, FaultyRead(Fault::SilentAfterEcho));
}

TEST_F(FiRemote, AWriteCountBeyondThePieceIsRefused)
{
    Connect();
    const fiPlatformOps* ops = fiRemote_GetPlatformOps();
    void* handle = ops->m_open("out/x.bin", fiCreate_Always, fiKind_Write);
    server.SetFault(Fault::WriteCountTooLarge);
    twLogCapture log;
    const std::vector<uint8_t> data = Pattern(3000, 5);
    EXPECT_EQ(0u, ops->m_write(handle, data.data(), data.size()));
    EXPECT_NE(std::string::npos, log.Text().find("File server sent a malformed reply"));
    EXPECT_EQ(1u, server.WritePieces().size()) << "nothing more is sent after the bad reply";
}

TEST_F(FiRemote, ConnectDoesNothingWithoutTheFileServiceFlag)
{
    fiStartupOptions options = ServedOptions();
    options.m_flags = 0;
    fiRemote_Connect(&options);
    EXPECT_FALSE(fiRemote_IsConnected());
    EXPECT_EQ(0, server.Connections());
    fiRemote_Shutdown(); // never connected: nothing
}

using FiRemoteDeathTest = FiRemote;

TEST_F(FiRemoteDeathTest, ConnectionEchoAndProjectFailuresAreFatal)
{
    const fiStartupOptions unknown = ServedOptions("nope");
    EXPECT_DEATH(fiRemote_Connect(&unknown), "QVServe doesn't recognise project 'nope'");

    server.SetFault(Fault::WrongEcho);
    const fiStartupOptions options = ServedOptions();
    EXPECT_DEATH(fiRemote_Connect(&options), "File server can't perform operation");

    // The death test runs in a fresh process with a server of its own, so the port is any number.
    server.Stop();
    EXPECT_DEATH(fiRemote_Connect(&options), "Can't connect to file server at 127\\.0\\.0\\.1:[0-9]+");
}

TEST_F(FiRemoteDeathTest, AnOperationAfterALostConnectionIsFatal)
{
    FaultyRead(Fault::CloseAfterReadTotal);
    EXPECT_DEATH(fiRemote_GetFileSize("data/big.bin"), "File server can't perform operation");
}
