// The lobby's two messages between two processes on 127.0.0.1: the client's team-swap request for
// its own player reaches the host, which swaps it and sends the player's update back; its request
// for the host's player is refused; the host's ready message starts the client's game (action 42).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TW_ProcessTestSupport.h"
#include "TW_TestSupport.h"

extern char** environ;

namespace
{
class mmLobbyProcessesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (pid_t pid : m_running)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    void Start(const std::string& name, std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), MM_LOBBY_DRIVER);
        arguments.insert(arguments.end(), {"--report", Path(name + ".report")});
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string log = Path(name + ".log");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int error = posix_spawn(&pid, MM_LOBBY_DRIVER, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(error, 0) << "could not start " << MM_LOBBY_DRIVER;
        m_running.push_back(pid);
    }
    // Each process's exit status, in start order (each ends by itself within its seconds).
    std::vector<int> WaitAll()
    {
        std::vector<int> statuses;
        for (pid_t pid : m_running)
        {
            int status = 0;
            waitpid(pid, &status, 0);
            statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + status);
        }
        m_running.clear();
        return statuses;
    }
    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }
    std::string Read(const std::string& name) const
    {
        std::ifstream file(Path(name));
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    twScopedTempDir m_dir;
    std::vector<pid_t> m_running;
};

TEST_F(mmLobbyProcessesTest, BothMessagesCrossBetweenTwoProcesses)
{
    const uint16_t host = twFreePort();
    const uint16_t client = twFreePort();
    ASSERT_NE(host, 0);
    ASSERT_NE(client, 0);
    ASSERT_NE(host, client);
    Start("host", {"--port", std::to_string(host)});
    Start("client", {"--port", std::to_string(client), "--join", std::to_string(host)});
    const std::vector<int> statuses = WaitAll();
    ASSERT_EQ(statuses, std::vector<int>({0, 0})) << Read("host.log") << Read("client.log");
    const std::string hostReport = Read("host.report");
    const std::string clientReport = Read("client.report");
    // The host swapped the client's player only; the update reached the client.
    EXPECT_NE(hostReport.find("player 0 team 1\n"), std::string::npos) << hostReport;
    EXPECT_NE(hostReport.find("player 1 team 2\n"), std::string::npos) << hostReport;
    EXPECT_NE(clientReport.find("node 1\n"), std::string::npos) << clientReport;
    EXPECT_NE(clientReport.find("player 1 team 2\n"), std::string::npos) << clientReport;
    EXPECT_NE(Read("host.log").find("refusing a swap of player 0"), std::string::npos);
    // The client's network UI started the game; the host's executed nothing from its own message.
    EXPECT_NE(clientReport.find("executed 42\n"), std::string::npos) << clientReport;
    EXPECT_NE(hostReport.find("executed\n"), std::string::npos) << hostReport;
}
}  // namespace
