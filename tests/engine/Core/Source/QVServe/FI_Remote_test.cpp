/*
 * Drives the remote file client against servers running inside the test process and checks the
 * bytes, the command order and the error reports. Most tests use the fixture's fake file service:
 * they connect, fetch the client's operations table, work through it, then compare results with
 * what the server recorded. The later part swaps in a peer that plays back fixed bytes, for
 * replies a well-behaved server would not give. Failures arrive through a handler that stores them
 * in a static list, so each test can count reports. Port, time-out and handler are process-wide
 * settings, which is why the fixture sets them up before connecting and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../Network/NET_TestPeer.h"
#include "Network/NET_DebugSocket.h"
#include "Network/NET_Startup.h"
#include "QVServe/FI_Remote.h"
#include "TW_FakeAssetServer.h"
#include "TW_TestSupport.h"

namespace
{
using Clock = std::chrono::steady_clock;
using Fault = twFakeAssetServer::Fault;

// Repeatable test bytes: the same size and seed give the same data. The top eight bits of the
// state are taken because the low bits of such a generator repeat after short cycles.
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

// Failures the service reported through the handler the tests install.
std::vector<std::string>& Failures()
{
    static std::vector<std::string> failures;
    return failures;
}

// Returns to the caller, so the client carries on after a failure and the test can look at its
// state. With no handler installed the same failure ends the process, as the death test shows.
void RecordFailure(const char* message)
{
    Failures().push_back(message);
}

// Counts lines, not occurrences: a line holding the word twice still adds one.
size_t ErrorLines(twLogCapture& log)
{
    size_t count = 0;
    for (const std::string& line : log.Take())
        count += line.find("ERROR") != std::string::npos ? 1 : 0;
    return count;
}

class FiRemote : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Failures().clear();
        fiRemote_SetFailureHandler(RecordFailure);
        net_Startup(false);
        // The fake binds its port in its constructor, before this runs; port 0 means it could not
        // listen.
        ASSERT_NE(0, server.Port());
        server.AddFile("data/big.bin", big);
        server.AddFile("data/empty.bin", {});
        fiRemote_SetServerPort(server.Port());
    }
    void TearDown() override
    {
        // The client goes first, while the server and the network layer are still up. The settings
        // after it outlive the fixture object, so they are restored for the next test.
        fiRemote_Shutdown();
        fiRemote_SetServerPort(0);
        fiRemote_SetTimeout(netDebugClient_DefaultTimeoutMs);
        fiRemote_SetFailureHandler(nullptr);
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
        // Set only after the hello and the open have succeeded, so the fault strikes the read
        // alone.
        server.SetFault(fault);
        // The request is for 4000 bytes; the 64 bytes behind it keep the value 0xEE unless the
        // client writes too far.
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

    // 70000 is above 65535, so a size or offset cut to 16 bits would show up. The initialiser runs
    // before SetUp hands the data to the server.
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
    // One call sends a single read command, however many pieces the reply is split into; the
    // command list at the end of the test confirms it.
    EXPECT_EQ(70000u, ops->m_read(handle, whole.data(), whole.size()));
    EXPECT_EQ(big, whole);
    uint8_t extra[16];
    EXPECT_EQ(0u, ops->m_read(handle, extra, sizeof(extra))) << "a reply total of 0 brings no pieces";

    EXPECT_EQ(0, ops->m_seek(handle, 12345, 0));
    std::vector<uint8_t> part(777);
    EXPECT_EQ(777u, ops->m_read(handle, part.data(), part.size()));
    EXPECT_EQ(0, std::memcmp(part.data(), big.data() + 12345, part.size()));
    // Origin 2 counts from the end of the file: 70000 - 10 = 69990, so a request for 16 bytes can
    // yield only 10.
    EXPECT_EQ(0, ops->m_seek(handle, -10, 2));
    EXPECT_EQ(10u, ops->m_read(handle, extra, sizeof(extra))) << "short at the end of the file";
    EXPECT_EQ(0, std::memcmp(extra, big.data() + 69990, 10));
    ops->m_close(handle);

    // In order: hello, two exists queries, two sizes, the refused and the granted open, the handle
    // size, the whole read, the read at the end, seek and read twice, and close. The read that
    // returned 0 also went to the server, since it has its own 4.
    EXPECT_EQ(std::vector<uint8_t>({1, 9, 9, 8, 8, 2, 2, 7, 4, 4, 6, 4, 6, 4, 3}), server.Commands());
}

TEST_F(FiRemote, FilesReadAndWriteThroughTheFrontEndOverTheFileService)
{
    Connect();
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    fiSystem_Startup(&options);
    // The front end calls through one shared table. A copy is kept so the original entries are
    // back in place before the file system shuts down.
    const fiPlatformOps saved = *fiSystem_GetPlatformOps();
    *fiSystem_GetPlatformOps() = *fiRemote_GetPlatformOps();

    // The server holds this file as "data/big.bin", so the open succeeds only if the front end's
    // path handling bridges the difference in case.
    fiHandle* handle = fiOpen("Data/Big.bin", fiOpen_Existing, fiKind_Read);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(70000u, fiGetSize(handle));
    std::vector<uint8_t> data(70000);
    // Reads of assorted sizes, the last one cut short at the end of the file.
    size_t done = 0;
    // The first three reads take 1 + 4095 + 40000 = 44096 bytes, leaving 25904 for the last
    // request of 30000.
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

// 3000 bytes become 1024 + 1024 + 952. The later write of zero bytes returns 0 without any
// exchange, which is why the command list holds three writes and not four.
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

// For the 4000-byte request the faults announce a total of 4016, a piece of 4001 out of 4000, and
// a piece of 0 with 4000 still to come. The last would make no progress if it were accepted.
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
        // A new capture for each case, so a message from the case before can't satisfy the check.
        twLogCapture log;
        EXPECT_EQ(c.kept, FaultyRead(c.fault));
        EXPECT_NE(std::string::npos, log.Text().find("File server sent a malformed reply"));
        fiRemote_Shutdown();
        server.SetFault(Fault::None);
    }
}

// One fault closes right after the total, the other after 2000 bytes of an announced 4000-byte
// piece. Both keep 0 bytes: a piece that arrives in part doesn't count towards the result.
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
    // Well below the 2000 ms FaultyRead allows, so the read has to end by this time-out to pass.
    fiRemote_SetTimeout(200);
    twLogCapture log;
    EXPECT_EQ(0u, FaultyRead(Fault::SilentAfterEcho));
}

// The server stores the first 1024 bytes but answers 1025. The client counts none of them as
// written and leaves the other two pieces unsent.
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
    // Address, port and project are all valid here, so the cleared flag is the only thing that can
    // hold the connection back.
    fiStartupOptions options = ServedOptions();
    options.m_flags = 0;
    fiRemote_Connect(&options);
    EXPECT_FALSE(fiRemote_IsConnected());
    EXPECT_EQ(0, server.Connections());
    fiRemote_Shutdown(); // never connected: nothing
}

namespace
{
// A peer that says what its row gives it, whatever the client sends, then closes or keeps
// silent until the client goes.
struct ScriptedServerRow
{
    const char* what;
    // A string with its own length, because replies contain zero bytes.
    std::string reply; // bytes the server sends once the client is in
    bool close;        // closes after the reply; else stays silent
    bool readAfterHello;
    // Text that must appear in the one failure reported for this row.
    const char* message;
};

// Sends the whole reply as soon as the client connects, without reading a request first; the
// client finds each answer already waiting. The destructor only joins, so the client must have
// closed its end before this object goes away.
class ScriptedServer
{
public:
    explicit ScriptedServer(const ScriptedServerRow& row)
        : m_thread([this, row] {
              if (!m_peer.Accept())
                  return;
              m_peer.Send(row.reply);
              // Ends the sending direction only: the client reads the full reply, then the end of
              // the stream. Draining afterwards matters because closing a TCP socket with unread
              // input can reset the connection and lose the reply.
              if (row.close)
                  m_peer.ShutdownSend();
              m_peer.Drain(5000);
          })
    {
    }
    ~ScriptedServer() { m_thread.join(); }
    uint16_t Port() const { return m_peer.Port(); }

private:
    // Declared before the thread so that it exists when the thread starts using it and is
    // destroyed after the join.
    netTestPeer m_peer;
    std::thread m_thread;
};

// Lowest byte first, as the protocol sends its words: Word(7) gives 07 00 00 00.
std::string Word(uint32_t value)
{
    return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

// Hello echoed and the project accepted, then the open of a file answered with handle 7.
const std::string k_helloAndOpen = std::string("\x01\x01\x02", 3) + Word(7);

// The rows copy k_helloAndOpen while they are initialised, so it must stay defined above them.
// Garbage fails on its first byte, which isn't the echo 1. The over-long read announces 0xFFFFFFFF
// bytes for a request of 16; the cut read promises 16 and delivers 3. The death test picks the
// over-long row by index 4, so a row inserted ahead of it changes what that test runs.
const ScriptedServerRow k_hostileServers[] = {
    {"silent", "", false, false, "File server can't perform operation"},
    {"garbage", "HTTP/1.1 400 Bad Request\r\n\r\n", true, false, "File server can't perform operation"},
    {"cut before the answer", "\x01", true, false, "File server connection lost during hello"},
    {"refused project", std::string("\x01\x00", 2), true, false, "QVServe doesn't recognise project 'tarnwing'"},
    {"over-long read", k_helloAndOpen + "\x04" + Word(0xFFFFFFFFu), false, true, "malformed reply (read total"},
    {"cut read", k_helloAndOpen + "\x04" + Word(16) + Word(16) + "abc", true, true,
     "File server connection lost during read"},
    {"silent read", k_helloAndOpen, false, true, "File server can't perform operation"},
};

// Connects to the row's server (no server at all when row is null), reads when the row
// asks for it, and gives back what the read kept.
size_t ConnectToHostile(const ScriptedServerRow* row)
{
    const fiStartupOptions options = ServedOptions();
    if (!row)
    {
        // Stays in scope until the connect attempt is over.
        const netTestClosedPort closed;
        fiRemote_SetServerPort(closed.Port());
        fiRemote_Connect(&options);
        return 0;
    }
    ScriptedServer peer(*row);
    fiRemote_SetServerPort(peer.Port());
    fiRemote_Connect(&options);
    size_t got = 0;
    if (row->readAfterHello)
    {
        const fiPlatformOps* ops = fiRemote_GetPlatformOps();
        void* handle = ops->m_open("data/big.bin", fiOpen_Existing, fiKind_Read);
        // 16 bytes for the request and 8 guard bytes behind it.
        uint8_t buffer[16 + 8];
        std::memset(buffer, 0xEE, sizeof(buffer));
        got = ops->m_read(handle, buffer, 16);
        for (size_t i = 16; i < sizeof(buffer); ++i)
            EXPECT_EQ(0xEE, buffer[i]) << "nothing written past the request";
    }
    fiRemote_Shutdown(); // lets the silent peer see the close
    return got;
}
} // namespace

TEST_F(FiRemote, HostileServersGiveOneErrorAndAQuickEnd)
{
    fiRemote_SetTimeout(300);
    server.Stop();
    {
        twLogCapture log;
        ConnectToHostile(nullptr);
        ASSERT_EQ(1u, Failures().size()) << "no server";
        // Position 0 means the message starts with this text; the port that follows differs from
        // run to run.
        EXPECT_EQ(0u, Failures()[0].find("Can't connect to file server at 127.0.0.1:")) << Failures()[0];
        EXPECT_EQ(1u, ErrorLines(log));
    }
    for (const ScriptedServerRow& row : k_hostileServers)
    {
        SCOPED_TRACE(row.what);
        // The list is static and outlives a row, so it is emptied to let the count below speak for
        // this row alone.
        Failures().clear();
        twLogCapture log;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(0u, ConnectToHostile(&row));
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000));
        ASSERT_EQ(1u, Failures().size()) << "one report however many operations failed";
        EXPECT_NE(std::string::npos, Failures()[0].find(row.message)) << Failures()[0];
        EXPECT_EQ(1u, ErrorLines(log));
        EXPECT_FALSE(fiRemote_IsConnected());
    }
}

// The first failure takes the connection down. Later queries then answer 0 and false, the same
// values as for a missing file, and add neither a report nor an error line. The capture starts
// after the failure so that it sees only those queries.
TEST_F(FiRemote, AnOperationAfterAReportedFailureReportsNothingMore)
{
    FaultyRead(Fault::CloseAfterReadTotal);
    ASSERT_EQ(1u, Failures().size());
    twLogCapture log;
    EXPECT_EQ(0u, fiRemote_GetFileSize("data/big.bin"));
    EXPECT_FALSE(fiRemote_FileExists("data/big.bin"));
    EXPECT_EQ(1u, Failures().size());
    EXPECT_EQ(0u, ErrorLines(log));
}

using FiRemoteDeathTest = FiRemote;

// The suite name ends in DeathTest, which makes GoogleTest run it ahead of the ordinary suites.
// Each EXPECT_EXIT statement runs in a child process, so the test's own process stays unconnected
// and the next statement starts from the same state.
TEST_F(FiRemoteDeathTest, WithoutAHandlerAFailureEndsTheProcessWithStatus1)
{
    fiRemote_SetFailureHandler(nullptr);
    fiRemote_SetTimeout(300);
    const fiStartupOptions unknown = ServedOptions("nope");
    EXPECT_EXIT(fiRemote_Connect(&unknown), ::testing::ExitedWithCode(fiRemote_FailureExitCode),
                "QVServe doesn't recognise project 'nope'");

    // The hello, command 1, is answered with 2.
    server.SetFault(Fault::WrongEcho);
    const fiStartupOptions options = ServedOptions();
    EXPECT_EXIT(fiRemote_Connect(&options), ::testing::ExitedWithCode(fiRemote_FailureExitCode),
                "File server can't perform operation");

    // The pattern is a regular expression, hence the escaped dots and the digits for a changing
    // port.
    EXPECT_EXIT(ConnectToHostile(nullptr), ::testing::ExitedWithCode(fiRemote_FailureExitCode),
                "Can't connect to file server at 127\\.0\\.0\\.1:[0-9]+");
    EXPECT_EXIT(ConnectToHostile(&k_hostileServers[4]), ::testing::ExitedWithCode(fiRemote_FailureExitCode),
                "malformed reply");
}
