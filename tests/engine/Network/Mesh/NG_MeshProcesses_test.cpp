// The peer mesh across processes: one driver per machine on 127.0.0.1, each with its own port.
// The host numbers joiners in join order, later joiners get direct connections to earlier ones,
// pairs that cannot reach each other route through the host, lost links are rerouted or dropped
// by their reason, and losing the host ends the session everywhere.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "NG_MeshTestSupport.h"
#include "TW_ProcessTestSupport.h"

namespace
{
struct Peer
{
    std::string route;  // "direct", "via-host" or "none"
    unsigned join = 0;
    unsigned reason = 0;
    unsigned probes = 0;
};

struct Report
{
    int node = -1;
    unsigned join = 0;
    std::map<int, Peer> peers;
    std::map<int, unsigned> goneReasons;
    std::vector<int> connected;
    std::vector<int> disconnected;
    bool complete = false;
    std::string log;

    bool Disconnected(int node) const
    {
        return std::find(disconnected.begin(), disconnected.end(), node) != disconnected.end();
    }
};

class ngMeshProcessesTest : public ngMeshProcessFixture
{
protected:
    // Waits for every machine to end by itself and reads the reports.
    std::map<std::string, Report> Finish()
    {
        WaitAll();
        std::map<std::string, Report> reports;
        for (const std::string& name : m_names)
            reports[name] = Read(name);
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
            if (key == "node")
                in >> report.node;
            else if (key == "join")
                in >> report.join;
            else if (key == "peer")
            {
                int id = 0;
                Peer peer;
                std::string word;
                in >> id >> peer.route >> word >> peer.join >> word >> peer.reason >> word >> peer.probes;
                report.peers[id] = peer;
            }
            else if (key == "gone")
            {
                int id = 0;
                unsigned probes = 0, reason = 0;
                std::string word;
                in >> id >> word >> probes >> word >> reason;
                report.goneReasons[id] = reason;
            }
            else if (key == "connected" || key == "disconnected")
            {
                int id = 0;
                while (in >> id)
                    (key == "connected" ? report.connected : report.disconnected).push_back(id);
            }
            else if (key == "end")
                report.complete = true;
        }
        std::ifstream log(m_dir + "/" + name + ".log");
        report.log.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        return report;
    }
    static bool Logged(const Report& report, const std::string& text)
    {
        return report.log.find(text) != std::string::npos;
    }

};
}  // namespace

TEST_F(ngMeshProcessesTest, FourMachinesNumberedInJoinOrderConnectDirectly)
{
    const uint16_t a = twFreePort(), b = twFreePort(), c = twFreePort(), d = twFreePort();
    // Each machine's clock starts with its process; the host reports while every client is there.
    Start("a", a, {"--seconds", "40", "--report-at", "24"});
    Join("b", b, a, {"--seconds", "40", "--report-at", "19"});
    Join("c", c, a, {"--seconds", "40", "--report-at", "19"});
    Join("d", d, a, {"--seconds", "40", "--report-at", "19"});
    std::map<std::string, Report> r = Finish();
    ASSERT_TRUE(r["a"].complete && r["b"].complete && r["c"].complete && r["d"].complete) << r["a"].log;
    EXPECT_EQ(r["a"].node, 0);
    EXPECT_EQ(r["b"].node, 1);
    EXPECT_EQ(r["c"].node, 2);
    EXPECT_EQ(r["d"].node, 3);
    EXPECT_EQ(r["b"].join, 1u);
    EXPECT_EQ(r["d"].join, 3u);
    EXPECT_TRUE(Logged(r["a"], "HOST 0: New Peer Connection: 7f000001")) << r["a"].log;
    // Every client reaches every other node directly, and every probe route delivers.
    for (const char* name : {"b", "c", "d"})
    {
        SCOPED_TRACE(name);
        const Report& report = r[name];
        ASSERT_EQ(report.peers.size(), 3u);
        for (const auto& [id, peer] : report.peers)
        {
            EXPECT_EQ(peer.route, "direct") << id;
            EXPECT_GT(peer.probes, 5u) << id;
        }
        EXPECT_TRUE(report.disconnected.empty());
    }
    for (int id : {1, 2, 3})
        EXPECT_GT(r["a"].peers[id].probes, 5u);
    // The later joiner asked; the earlier one connected on request.
    EXPECT_TRUE(Logged(r["c"], "[peerNodeId 2] sending direct connection request to [peerNodeId 1]")) << r["c"].log;
    EXPECT_TRUE(Logged(r["b"], "[peerNodeId 1] WAITING for direct connection request from [peerNodeId 2]"));
    EXPECT_TRUE(Logged(r["b"], "[peerNodeId 2] attempting a direct connection to [peerNodeId 1] by request"));
}

TEST_F(ngMeshProcessesTest, APairThatCannotReachEachOtherRoutesThroughTheHost)
{
    const uint16_t a = twFreePort(), b = twFreePort(), c = twFreePort();
    Start("a", a, {"--seconds", "100", "--report-at", "80"});
    Join("b", b, a, {"--seconds", "100", "--report-at", "80", "--drop", std::to_string(c)});
    Join("c", c, a, {"--seconds", "100", "--report-at", "80", "--drop", std::to_string(b)});
    std::map<std::string, Report> r = Finish();
    ASSERT_TRUE(r["b"].complete && r["c"].complete);
    EXPECT_EQ(r["b"].peers[2].route, "via-host");
    EXPECT_EQ(r["c"].peers[1].route, "via-host");
    // Both directions were tried: the earlier joiner asked for the reciprocal connection once.
    EXPECT_TRUE(Logged(r["b"], "failed to connect directly to [peerNodeId 2]")) << r["b"].log;
    EXPECT_TRUE(Logged(r["b"], "Requesting reciprocal connection"));
    EXPECT_TRUE(Logged(r["c"], "[peerNodeId 1] attempting a direct connection to [peerNodeId 2] by request"));
    EXPECT_FALSE(Logged(r["c"], "Requesting reciprocal connection"));
    // Probes between the pair still arrive, forwarded by the host.
    EXPECT_GT(r["b"].peers[2].probes, 20u);
    EXPECT_GT(r["c"].peers[1].probes, 20u);
    EXPECT_TRUE(r["b"].disconnected.empty());
}

TEST_F(ngMeshProcessesTest, AlwaysRouteViaHostMakesNoDirectConnection)
{
    const uint16_t a = twFreePort(), b = twFreePort(), c = twFreePort();
    Start("a", a, {"--seconds", "30", "--report-at", "16"});
    Join("b", b, a, {"--seconds", "30", "--report-at", "16", "--route-via-host"});
    Join("c", c, a, {"--seconds", "30", "--report-at", "16", "--route-via-host"});
    std::map<std::string, Report> r = Finish();
    ASSERT_TRUE(r["b"].complete && r["c"].complete);
    EXPECT_EQ(r["b"].peers[2].route, "via-host");
    EXPECT_EQ(r["c"].peers[1].route, "via-host");
    EXPECT_FALSE(Logged(r["c"], "sending direct connection request"));
    EXPECT_GT(r["b"].peers[2].probes, 5u);
    EXPECT_GT(r["c"].peers[1].probes, 5u);
}

TEST_F(ngMeshProcessesTest, ALostDirectLinkReroutesAndALeavingNodeIsDropped)
{
    // B and C lose each other from 15 s (the transport's loss timeout): both keep the node through
    // the host. D leaves normally at 45 s: everybody drops it.
    const uint16_t a = twFreePort(), b = twFreePort(), c = twFreePort(), d = twFreePort();
    Start("a", a, {"--seconds", "80", "--report-at", "60"});
    Join("b", b, a, {"--seconds", "80", "--report-at", "60", "--drop", std::to_string(c), "--drop-at", "15"});
    Join("c", c, a, {"--seconds", "80", "--report-at", "60", "--drop", std::to_string(b), "--drop-at", "15"});
    Join("d", d, a, {"--seconds", "80", "--leave-at", "45"});
    std::map<std::string, Report> r = Finish();
    ASSERT_TRUE(r["b"].complete && r["c"].complete);
    EXPECT_EQ(r["b"].peers[2].route, "via-host");
    EXPECT_EQ(r["c"].peers[1].route, "via-host");
    EXPECT_GE(r["b"].peers[2].reason, 102u);
    EXPECT_LE(r["b"].peers[2].reason, 105u);
    EXPECT_TRUE(Logged(r["b"], "our peer now rerouting connections to peer 2 via the HOST")) << r["b"].log;
    EXPECT_FALSE(r["b"].Disconnected(2));
    for (const char* name : {"a", "b", "c"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(r[name].peers.count(3), 0u);
        EXPECT_TRUE(r[name].Disconnected(3));
    }
    // A voluntary reason: its own goodbye (100) or the host's word (1), whichever came first.
    EXPECT_TRUE(r["b"].goneReasons[3] == 100u || r["b"].goneReasons[3] == 1u) << r["b"].goneReasons[3];
}

TEST_F(ngMeshProcessesTest, LosingTheHostDisconnectsEveryNode)
{
    const uint16_t a = twFreePort(), b = twFreePort(), c = twFreePort();
    Start("a", a, {"--seconds", "40", "--leave-at", "30"});
    Join("b", b, a, {"--seconds", "50", "--report-at", "45"});
    Join("c", c, a, {"--seconds", "50", "--report-at", "45"});
    std::map<std::string, Report> r = Finish();
    for (const char* name : {"b", "c"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(r[name].complete);
        EXPECT_TRUE(r[name].peers.empty());
        EXPECT_TRUE(r[name].Disconnected(0));
        EXPECT_TRUE(r[name].Disconnected(name[0] == 'b' ? 2 : 1));
        EXPECT_TRUE(Logged(r[name], "HOST DISCONNECTED; triggering disconnect of remaining peers")) << r[name].log;
    }
}
