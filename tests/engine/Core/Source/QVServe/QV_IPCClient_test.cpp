/*
 * Tests the command client that talks to QVServe, using a fake command server in the same process.
 * The client is a single shared instance: a test creates it through the fixture, sends requests,
 * then compares the commands, texts and log lines the server recorded. Some requests get no reply,
 * so tests wait for the server to catch up before they look at its records. The last fixture adds
 * the file system, to check that loading a loose chunk table first asks the connected server to
 * rebuild it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Network/NET_Startup.h"
#include "QVServe/FI_Remote.h"
#include "QVServe/QV_IPCClient.h"
#include "TW_FakeAssetServer.h"
#include "TW_TestSupport.h"

namespace
{
using Clock = std::chrono::steady_clock;

class QvIPCClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net_Startup(false);
        ASSERT_NE(0, server.Port());
    }
    void TearDown() override
    {
        // Some tests have already deleted the client, so this also runs when there is none.
        qvIPCClient_Delete();
        server.Stop();
        net_Shutdown();
    }

    // Waits until the server has recorded the hello, so the command lists the tests compare begin
    // with 1 and the counts they wait for include it.
    qvIPCClient* Connect()
    {
        qvIPCClient* client = qvIPCClient_Create("127.0.0.1", 1, false, server.Port());
        EXPECT_TRUE(client->IsConnected());
        EXPECT_TRUE(server.WaitForCommands(1));
        return client;
    }

    twFakeAssetServer server{twFakeAssetServer::Kind::Command};
};
} // namespace

TEST_F(QvIPCClient, ConnectsAndSaysHello)
{
    qvIPCClient* client = Connect();
    EXPECT_EQ(client, qvIPCClient_GetInstance());
    EXPECT_EQ(std::vector<uint8_t>({1}), server.Commands());
    qvIPCClient_Delete();
    EXPECT_EQ(nullptr, qvIPCClient_GetInstance());
}

// With the server stopped before the client is created, nothing listens on its port. The client
// object is still created; queries then return false and the sending calls return without effect.
TEST_F(QvIPCClient, WithoutAServerEveryCommandIsANoOp)
{
    server.Stop();
    twLogCapture log;
    // Standard output is captured around the creation and thrown away; the log capture is what the
    // test checks.
    testing::internal::CaptureStdout();
    qvIPCClient* client = qvIPCClient_Create("127.0.0.1", 1, false, server.Port());
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(client->IsConnected());
    EXPECT_NE(std::string::npos, log.Text().find("Couldn't connect to QVServe. Make sure it's running."));

    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(client->IsReady());
    EXPECT_FALSE(client->WaitUntilReady()) << "no connection: nothing to wait for";
    EXPECT_FALSE(client->SerialiseTOC("tarnwing", "w32"));
    client->SendLogLine(0, "lost", "file.cpp", 1);
    client->RequestBuild("database.win32", "w32", true);
    client->SendEvent("Win32", "testFramework.TestCompleted");
    // Nothing waits: far below any time-out, with room for a loaded machine.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
}

TEST_F(QvIPCClient, LogLinesAreForwardedWithSeverityTextFileAndLine)
{
    Connect();
    qvIPCClient_ForwardLogLine(crLog_LevelFatal, "fatal text", "a.cpp", 10);
    qvIPCClient_ForwardLogLine(crLog_LevelError, "error text", "b.cpp", 20);
    qvIPCClient_ForwardLogLine(crLog_LevelWarning, "warning text", "c.cpp", 30);
    qvIPCClient_ForwardLogLine(crLog_LevelInfo, "info text", "", 0);
    // Five commands: the hello and four log lines.
    ASSERT_TRUE(server.WaitForCommands(5));
    // Commands are recorded before their arguments are read; wait for the last line to land.
    twWaitUntil([&] { return server.LogLines().size() >= 4; });

    const std::vector<twFakeAssetServer::LogLine> lines = server.LogLines();
    ASSERT_EQ(4u, lines.size());
    const uint8_t severities[] = {0, 0, 1, 2};
    const char* texts[] = {"fatal text", "error text", "warning text", "info text"};
    const char* files[] = {"a.cpp", "b.cpp", "c.cpp", ""};
    const uint32_t numbers[] = {10, 20, 30, 0};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(severities[i], lines[i].severity) << i;
        EXPECT_EQ(texts[i], lines[i].message) << i;
        EXPECT_EQ(files[i], lines[i].file) << i;
        EXPECT_EQ(numbers[i], lines[i].line) << i;
    }

    qvIPCClient_Delete();
    qvIPCClient_ForwardLogLine(crLog_LevelError, "nobody", "d.cpp", 1); // no client: nothing
}

TEST_F(QvIPCClient, TheLogForwardsItsLinesToTheClient)
{
    Connect();
    crLog_Warning("forwarded %d", 42);
    // Must stay directly below the warning, since it works out that call's line number by
    // subtracting 1.
    const int line = __LINE__ - 1;
    ASSERT_TRUE(server.WaitForCommands(2));
    twWaitUntil([&] { return !server.LogLines().empty(); });
    const std::vector<twFakeAssetServer::LogLine> lines = server.LogLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(1, lines[0].severity);
    EXPECT_EQ("forwarded 42", lines[0].message);
    // Only part of the path is compared, because the compiler decides how much of it __FILE__
    // holds.
    EXPECT_NE(std::string::npos, lines[0].file.find("QV_IPCClient_test.cpp"));
    EXPECT_EQ(uint32_t(line), lines[0].line);
}

TEST_F(QvIPCClient, ALineWhileTheConnectionIsBusyIsDroppedWithoutWaiting)
{
    qvIPCClient* client = Connect();
    // The server holds back its ready answer for two seconds, which keeps the connection occupied
    // from the other thread.
    server.SetReadyReplyDelayMs(2000);
    std::thread busy([client] { EXPECT_TRUE(client->IsReady()); });
    ASSERT_TRUE(server.WaitForCommands(2)); // the ready query is in progress

    const Clock::time_point start = Clock::now();
    client->SendLogLine(2, "dropped", "x.cpp", 1);
    // The limit is half the server's delay, so a call that waited for the connection would fail
    // here.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000)) << "no wait on the busy connection";
    busy.join();

    server.SetReadyReplyDelayMs(0);
    client->SendLogLine(2, "kept", "x.cpp", 2);
    // Hello, ready query and the kept line make three. The dropped line is not queued for later
    // either, or it would be counted and stored too.
    ASSERT_TRUE(server.WaitForCommands(3));
    twWaitUntil([&] { return !server.LogLines().empty(); });
    const std::vector<twFakeAssetServer::LogLine> lines = server.LogLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("kept", lines[0].message);
}

TEST_F(QvIPCClient, WaitUntilReadyPollsAndReportsTheWaitOnce)
{
    qvIPCClient* client = Connect();
    // Three answers of "not ready" and then one "ready": four queries with three pauses of 50 ms,
    // 150 ms in all. The check for 140 leaves a little room for timer rounding.
    server.SetNotReadyCount(3);
    twLogCapture log;
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(client->WaitUntilReady());
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(140)) << "50 ms between queries";
    EXPECT_EQ(1, twCountOf(log.Text(), "Waiting for QVServe to become ready."));
    std::vector<uint8_t> queries = server.Commands();
    // The waiting message goes through the log, which can forward it to the server as a command of
    // its own.
    queries.erase(std::remove(queries.begin(), queries.end(), uint8_t(qvCommand_LogLine)), queries.end());
    EXPECT_EQ(std::vector<uint8_t>({1, 22, 22, 22, 22}), queries) << "forwarded log lines aside";
}

TEST_F(QvIPCClient, BuildEventAndTOCRequestsCarryTheirTexts)
{
    qvIPCClient* client = Connect();
    client->RequestBuild("database.win32", "w32", true);
    client->SendEvent("Win32", "testFramework.TestCompleted");
    EXPECT_TRUE(client->SerialiseTOC("tarnwing", "w32"));
    server.SetTOCResult(0);
    EXPECT_FALSE(client->SerialiseTOC("tarnwing", "w32"));

    // No wait is needed although build and event requests get no reply. The server works through
    // one connection in order and stores the texts before it answers a table request, so that
    // answer proves the earlier requests have landed.
    EXPECT_EQ(std::vector<uint8_t>({1, 3, 4, 23, 23}), server.Commands());
    // "0/1" is the server's note of the build request's leading word and its closing flag, here
    // set by true.
    const std::vector<std::string> expected = {"database.win32", "w32", "0/1", "Win32", "testFramework.TestCompleted",
                                               "tarnwing", "w32", "tarnwing", "w32"};
    EXPECT_EQ(expected, server.Texts());
}

// After a wrong echo the client sends no arguments and the server reads none. Both sides stay in
// step, so the connection survives and the next command can still be tried; the three commands are
// hello, event and ready query.
TEST_F(QvIPCClient, AWrongEchoSkipsTheRestOfTheExchange)
{
    qvIPCClient* client = Connect();
    server.SetFault(twFakeAssetServer::Fault::WrongEcho);
    client->SendEvent("Win32", "skipped");
    EXPECT_FALSE(client->IsReady());
    ASSERT_TRUE(server.WaitForCommands(3));
    EXPECT_TRUE(server.Texts().empty()) << "no arguments follow a wrong echo";
    EXPECT_TRUE(client->IsConnected());
}

TEST_F(QvIPCClient, AServerThatClosesOrFallsSilentNeverHangsTheClient)
{
    qvIPCClient* client = Connect();
    client->SetTimeout(200);
    // Set after the hello, so the connection is up and it is the table request that runs into the
    // silence.
    server.SetFault(twFakeAssetServer::Fault::SilentAfterEcho);
    twLogCapture log;
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(client->SerialiseTOC("tarnwing", "w32"));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_FALSE(client->IsConnected());
    // Returns false because the time-out has already dropped the connection; it doesn't start
    // polling.
    EXPECT_FALSE(client->WaitUntilReady());

    // A server that goes away entirely.
    qvIPCClient_Delete();
    server.SetFault(twFakeAssetServer::Fault::None);
    // The fake serves one connection at a time, so the old client had to be deleted before this
    // one could be answered. The old pointer is no longer valid and is replaced here.
    client = qvIPCClient_Create("127.0.0.1", 1, false, server.Port());
    ASSERT_TRUE(client->IsConnected());
    server.Stop();
    // The limit covers both calls together.
    start = Clock::now();
    EXPECT_FALSE(client->IsReady());
    EXPECT_FALSE(client->WaitUntilReady());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
}

namespace
{
// Starts the file system with loose chunk files and writes an empty table of contents "chunks".
class QvIPCClientTableOfContents : public QvIPCClient
{
protected:
    void StartFileSystem()
    {
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_LooseFiles;
        options.m_maxAsyncRequests = 4;
        options.m_projectName = "tarnwing";
        // The project name set above is the one the server later receives in the table request.
        fiSystem_Startup(&options);
        const fiTableOfContents header = {fiTocIdent | (1u << 24), 0, 0, 0};
        // The name is the "chunks" the tests load, plus the table extension and the platform "w32"
        // that the client sends.
        std::FILE* file = std::fopen("chunks.toc.w32", "wb");
        ASSERT_NE(nullptr, file);
        ASSERT_EQ(1u, std::fwrite(&header, sizeof(header), 1, file));
        std::fclose(file);
    }
    void TearDown() override
    {
        // The file system stops while the client and the network layer still exist. The base
        // version must be called by hand, since this override replaces it.
        fiSystem_Shutdown();
        QvIPCClient::TearDown();
    }

    twScopedTempDir dir;
};
} // namespace

TEST_F(QvIPCClientTableOfContents, LooseChunkTableIsRegeneratedByTheConnectedServerFirst)
{
    Connect();
    StartFileSystem();
    // One "not ready" gives two ready queries, 22 and 22, before the table request 23.
    server.SetNotReadyCount(1);
    twLogCapture log;
    EXPECT_TRUE(fiAsync_LoadTableOfContents("chunks"));
    EXPECT_EQ(std::string::npos, log.Text().find("QVServe not connected.")) << log.Text();
    std::vector<uint8_t> commands = server.Commands();
    commands.erase(std::remove(commands.begin(), commands.end(), uint8_t(qvCommand_LogLine)), commands.end());
    EXPECT_EQ(std::vector<uint8_t>({1, 22, 22, 23}), commands) << "waits until ready, then asks for the table";
    EXPECT_EQ(std::vector<std::string>({"tarnwing", "w32"}), server.Texts());
}

TEST_F(QvIPCClientTableOfContents, ARefusedRegenerationEndsTheRunWithStatus1)
{
    Connect();
    StartFileSystem();
    // The server still reads both names but answers 0. The load then ends the process, so it runs
    // in a child process and the fixture's clean-up still takes place in this one.
    server.SetTOCResult(0);
    EXPECT_EXIT(fiAsync_LoadTableOfContents("chunks"), ::testing::ExitedWithCode(fiRemote_FailureExitCode),
                "QVServe couldn't serialise the TOC");
}
