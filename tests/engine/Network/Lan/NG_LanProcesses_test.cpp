// Local-network games across processes: one driver per machine. On 127.0.0.1 clients join the
// host by address (what discovery would fill in); inside network namespaces that the fixture
// makes (a bridge, veth ends, 198.18.0.0/24, no route out) clients find the host by broadcast
// discovery. Limited broadcast is only ever sent inside those namespaces.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TW_NetworkNamespaces.h"
#include "TW_ProcessTestSupport.h"

namespace
{
struct Report
{
    std::vector<std::string> states;
    std::vector<std::string> players;
    std::vector<int> errors;
    int found = 0;
    bool complete = false;
    std::string log;

    bool Visited(const std::string& state) const
    {
        return std::find(states.begin(), states.end(), "ngLobbyState_" + state) != states.end();
    }
};

class ngLanProcessesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/nglanXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        for (pid_t pid : m_running)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!std::getenv("NG_LAN_KEEP"))  // set to look at the reports and logs afterwards
            std::system(("rm -rf " + m_dir).c_str());
    }

    // Starts a machine; `prefix` runs it elsewhere (inside a namespace).
    void Start(const std::string& name, std::vector<std::string> arguments, std::vector<std::string> prefix = {})
    {
        std::vector<std::string> command = prefix;
        command.push_back(NG_LAN_DRIVER);
        command.insert(command.end(), {"--report", m_dir + "/" + name + ".report"});
        command.insert(command.end(), arguments.begin(), arguments.end());
        const pid_t pid = twSpawn(command, m_dir + "/" + name + ".log");
        ASSERT_GT(pid, 0) << "could not start " << command[0];
        m_running.push_back(pid);
        m_names.push_back(name);
    }
    // Waits for every machine (at most the seconds given) and reads the reports.
    std::vector<Report> Finish(int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::vector<Report> reports;
        for (size_t i = 0; i < m_running.size(); ++i)
        {
            twWaitOrKill(m_running[i], deadline, 20);
            reports.push_back(Read(m_names[i]));
        }
        m_running.clear();
        return reports;
    }
    Report Read(const std::string& name) const
    {
        Report report;
        std::ifstream file(m_dir + "/" + name + ".report");
        std::string line;
        while (std::getline(file, line))
        {
            std::istringstream in(line);
            std::string key;
            in >> key;
            if (key == "state")
                report.states.push_back(line.substr(6));
            else if (key == "player")
                report.players.push_back(line.substr(7));
            else if (key == "error")
            {
                int id = 0;
                in >> id;
                report.errors.push_back(id);
            }
            else if (key == "found")
                in >> report.found;
            else if (key == "end")
                report.complete = true;
        }
        std::ifstream log(m_dir + "/" + name + ".log");
        std::stringstream text;
        text << log.rdbuf();
        report.log = text.str();
        return report;
    }

    std::string m_dir;
    std::vector<pid_t> m_running;
    std::vector<std::string> m_names;
};

// Three machines on 127.0.0.1: the clients join by address, the host starts when both are in, all
// play, the host ends the game and everybody is back in Initialised.
TEST_F(ngLanProcessesTest, ThreeMachinesCreateJoinStartAndEndAGameOnLoopback)
{
    const uint16_t hostPort = twFreePort();
    Start("host", {"--port", std::to_string(hostPort), "--host", "Loop Game", "--start-with", "2", "--play-for",
                   "1", "--user", "Pilot"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Start("one", {"--port", std::to_string(twFreePort()), "--join", std::to_string(hostPort), "--user", "Pilot"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Start("two", {"--port", std::to_string(twFreePort()), "--join", std::to_string(hostPort), "--user", "Pilot"});
    const std::vector<Report> reports = Finish(20);
    const std::vector<std::string> names = {"Pilot", "Pilot(1)", "Pilot(2)"};
    for (size_t i = 0; i < reports.size(); ++i)
    {
        SCOPED_TRACE(m_names[i]);
        const Report& r = reports[i];
        ASSERT_TRUE(r.complete) << r.log.substr(r.log.size() > 4000 ? r.log.size() - 4000 : 0);
        EXPECT_TRUE(r.Visited("InLobby"));
        const std::string tail = r.log.substr(r.log.size() > 4000 ? r.log.size() - 4000 : 0);
        EXPECT_TRUE(r.Visited("GameStarting")) << tail;
        EXPECT_TRUE(r.Visited("GamePlaying"));
        EXPECT_EQ(r.states.back(), "ngLobbyState_Initialised");
        EXPECT_EQ(r.players, names) << "every machine sees the same unique names";
    }
    EXPECT_TRUE(reports[0].errors.empty());
    EXPECT_TRUE(reports[1].Visited("Connecting"));
    EXPECT_TRUE(reports[1].Visited("RetrievingGameInfo"));
}

// A client whose host never answers goes back to Initialised with error 5 after 7.5 s.
TEST_F(ngLanProcessesTest, AClientWithNoHostGivesUpAfterSevenAndAHalfSeconds)
{
    Start("lonely",
          {"--port", std::to_string(twFreePort()), "--join", std::to_string(twFreePort()), "--seconds", "12"});
    const std::vector<Report> reports = Finish(15);
    const Report& r = reports[0];
    ASSERT_TRUE(r.complete) << r.log;
    EXPECT_EQ(r.states, (std::vector<std::string>{"ngLobbyState_Initialised", "ngLobbyState_Connecting",
                                                  "ngLobbyState_Initialised"}));
    EXPECT_EQ(r.errors, std::vector<int>{5});
}

// ---------------------------------------------------------------------------------------------
// Network namespaces

// Machines in namespaces of their own on one bridge (TW_NetworkNamespaces.h), removed at the
// end. Needs CAP_NET_ADMIN; without it the tests say so and are skipped.
class ngLanNamespacesTest : public ngLanProcessesTest
{
protected:
    void SetUp() override
    {
        ngLanProcessesTest::SetUp();
        m_namespaces = std::make_unique<twNetworkNamespaces>("twl" + std::to_string(getpid() % 100000), m_dir + "/ip.log");
        if (!m_namespaces->IsAvailable())
            GTEST_SKIP() << twNetworkNamespaces::kUnavailable;
        ASSERT_TRUE(m_namespaces->IsReady());
    }
    void TearDown() override
    {
        ngLanProcessesTest::TearDown();
        m_namespaces.reset();
    }
    std::vector<std::string> Machine(int host)
    {
        std::vector<std::string> prefix = m_namespaces->Machine(host);
        EXPECT_FALSE(prefix.empty()) << "machine " << host;
        return prefix;
    }

    std::unique_ptr<twNetworkNamespaces> m_namespaces;
};

// A client finds the host by broadcast discovery and joins it; a second browsing client finds it
// too; a secure-mode client lists nothing from the plain host.
TEST_F(ngLanNamespacesTest, ClientsFindTheHostByBroadcastAndJoin)
{
    const std::vector<std::string> host = Machine(1);
    const std::vector<std::string> one = Machine(2);
    const std::vector<std::string> two = Machine(3);
    const std::vector<std::string> secure = Machine(4);
    Start("host", {"--port", "1301", "--hostip", "198.18.0.1", "--host", "Bridge Game", "--start-with", "2",
                   "--play-for", "1", "--seconds", "18"},
          host);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The secure client hears the host's broadcast answers to the others' requests, which stop once
    // they have joined: it starts listening first.
    Start("secure", {"--port", "1301", "--hostip", "198.18.0.4", "--browse", "--secure", "--seconds", "12"}, secure);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Start("one", {"--port", "1301", "--hostip", "198.18.0.2", "--browse", "--seconds", "18"}, one);
    Start("two", {"--port", "1301", "--hostip", "198.18.0.3", "--browse", "--seconds", "18", "--user", "Gunner"},
          two);
    const std::vector<Report> reports = Finish(20);
    // In start order: host, secure, one, two.
    for (const size_t i : {size_t(0), size_t(2), size_t(3)})
    {
        SCOPED_TRACE(m_names[i]);
        const Report& r = reports[i];
        ASSERT_TRUE(r.complete) << r.log.substr(r.log.size() > 4000 ? r.log.size() - 4000 : 0);
        EXPECT_TRUE(r.Visited("GamePlaying"));
        EXPECT_EQ(r.players, (std::vector<std::string>{"Gunner", "Pilot", "Pilot(1)"}));
    }
    EXPECT_EQ(reports[2].found, 1);
    EXPECT_TRUE(reports[2].Visited("BrowsingGames"));
    const Report& s = reports[1];
    EXPECT_EQ(s.found, 0) << "a secure client lists no plain host";
    EXPECT_FALSE(s.Visited("Connecting"));
    EXPECT_NE(s.log.find("DISCOVERY: received invalid response from c6120001, wrong magic of 5a525750"),
              std::string::npos);
}
}  // namespace
