// Two players' online pages against twkitserver on 127.0.0.1, each in its own process with its
// own Embrin (the client code is the real kit): the host creates a match; the joiner (this test
// program run again for its disabled joiner test) finds it by quick match, its host's round trip measured through
// the host process's kit emulator (40 ms output latency), and by browse, joins it from the
// results; both play and read the debriefing; Play Again makes the host create the marked next
// game, which the joiner's play-again search finds and joins; the host's Cancel deletes it. The
// joiner reports each step on a line of its standard output; every wait is bounded.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KV_FlowDriver.h"
#include "KV_PlayerTest.h"
#include "TW_KitServer.h"
#include "kit/ClientUI/Embrin.h"
#include "kit/ClientUI/States/Convene/HostProbe.h"
#include "kit/ClientUI/States/FoundGameState.h"
#include "kit/ClientUI/States/PlayAgainJoinState.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace kitTwoPlayerRoadTest
{
using namespace Ostrel;
using kvPlayerTest::AccountsFixture;
using kvPlayerTest::kAccessKey;

constexpr const char* kPortVariable = "TW_KIT_ROAD_JOINER_PORT";
constexpr const char* kGameVariable = "TW_KIT_ROAD_JOINER_GAME";
constexpr uint32_t kHostLatency = 40;

class KitServerTwoPlayerRoad : public kvPlayerTest::PlayerTest, protected kvFlowDriver::FlowDriver
{
protected:
    using FlowDriver::LogIn;
    static void Say(const std::string& line)
    {
        printf("%s\n", line.c_str());
        fflush(stdout);
    }
    // Frames until the condition holds (at most about 30 s).
    template <class Condition>
    static bool FramesUntilTrue(UIFlow& flow, Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int frame = 0; frame < 3000 && std::chrono::steady_clock::now() < end; ++frame)
        {
            if (Frame(flow, [&] { return !flow.IsCallInProgress() && condition(); }))
                return true;
            usleep(10000);
        }
        return false;
    }
    static std::string Description(CVGameContext& game)
    {
        EmbrinGame* current = game.GetEmbrinGame();
        return current != nullptr && !current->GetDescription().IsNull() ? current->GetDescription().CStr() : "";
    }
    // As the game program does while its game is made or joined: the station's own URLs (with
    // its connection id, which the peers' probes name) before the creation or join completes.
    // The sockets are bound to loopback: the URLs name 127.0.0.1, so probes go there only.
    static std::string RegisterStationURLs(Embrin& embrin)
    {
        StationURLList locals;
        Network::GetInstance()->GetLocalURLs(locals);
        const uint32_t connection = Network::GetInstance()->GetNATTraversalEngine()->GetLocalConnectionID();
        std::string shown;
        for (StationURL url : locals)
        {
            const uint16_t port = url.GetPort();
            url.SetInetAddress(InetAddress::InetAddress_FromText("127.0.0.1", port));
            if (url.GetCVConnectionID() == 0)
                url.SetCVConnectionID(int32_t(connection));
            embrin.GetLobbyBinding()->GetGameContext()->RegisterLocalURL(url);
            shown += std::string(url.CStr()) + " ";
        }
        return shown;
    }
    static size_t RowCount(UIFlow& flow)
    {
        return Frame(flow, [&] { return flow.GetCurrentPage()->GetTable().GetRows().size(); });
    }
    // Reports a score and ends the game: the debriefing.
    static uint32_t PlayAndDebrief(UIFlow& flow, Embrin& embrin, float score)
    {
        if (!Act(flow, UIActionID::StartGame) || State(flow) != 24u)
            return UINoTransition;
        Frame(flow, [&] {
            const uint32_t self = embrin.GetLobbyBinding()->GetPlayerContext()->GetPrincipalId();
            return embrin.GetLobbyBinding()->GetGameContext()->ReportStats(self, &score, FloatList(), FloatList());
        });
        if (!Act(flow, UIActionID::GameOver))
            return UINoTransition;
        return Settle(flow, {24u});
    }
};

// A child process's output read line by line, without blocking the frames of this one.
class LineReader
{
public:
    explicit LineReader(int fd) : m_fd(fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }
    // The next line beginning with the prefix (earlier lines are dropped), frames of the flow run
    // meanwhile; "" after about 60 s or once the child closed its output.
    std::string WaitFor(const std::string& prefix, UIFlow& flow)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end)
        {
            const size_t newline = m_buffer.find('\n');
            if (newline != std::string::npos)
            {
                const std::string line = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                // Shown with the test's output: what the joiner did, and its failures.
                fprintf(stderr, "joiner| %s\n", line.c_str());
                if (line.rfind(prefix, 0) == 0)
                    return line;
                continue;
            }
            char chunk[512];
            const ssize_t got = read(m_fd, chunk, sizeof chunk);
            if (got > 0)
            {
                m_buffer.append(chunk, size_t(got));
                continue;
            }
            if (got == 0)
                return "";
            kvFlowDriver::FlowDriver::Frame(flow, [] { return true; });
            usleep(10000);
        }
        return "";
    }

private:
    int m_fd;
    std::string m_buffer;
};

// The joiner's side, run by HostCreatesJoinerFindsJoinsPlaysAndPlaysAgain in a process of its
// own; it has nothing to do without that test's server.
TEST_F(KitServerTwoPlayerRoad, DISABLED_JoinerSide)
{
    const char* port = std::getenv(kPortVariable);
    const char* game = std::getenv(kGameVariable);
    if (port == nullptr || game == nullptr)
        GTEST_SKIP() << "the joiner's process of HostCreatesJoinerFindsJoinsPlaysAndPlaysAgain";
    const uint32_t gathering = uint32_t(std::strtoul(game, nullptr, 10));
    Embrin embrin("127.0.0.1", uint16_t(std::atoi(port)), kAccessKey, "");
    UIFlow& flow = *embrin.GetFlow();
    ASSERT_TRUE(Act(flow, UIActionID::PlayOnline));
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Login));
    ASSERT_EQ(LogIn(flow, "tailgunner", "Gunner#42"), 6u);
    Say("logged-in");

    // Quick match for unranked games: the search, the probe, the found game.
    ASSERT_TRUE(Choose(flow, UIMenuItemID::QuickMatch));
    ASSERT_TRUE(Type(flow, UIFieldID::Ranked, "No"));
    ASSERT_TRUE(Act(flow, UIActionID::Next));
    ASSERT_EQ(Settle(flow, {28u}), 29u);
    FoundGameState& found = *static_cast<FoundGameState*>(flow.FindState(29));
    const auto probed = [&] {
        return Frame(flow, [&] {
            for (const ProbeResult& probe : found.GetProbes())
                if (probe.gatheringId == gathering)
                    return probe.pingTime;
            return ProbeResult::NoPingTime - 1;
        });
    };
    const uint32_t ping = probed();
    Say("quick-match games " + std::to_string(Frame(flow, [&] { return found.GetGames().size(); })) + " probes " +
        std::to_string(Frame(flow, [&] { return found.GetProbes().size(); })));
    Say("quick-match offered " + std::to_string(Frame(flow, [&] { return found.GetChosenGame(); })) + " ping " +
        std::to_string(ping));
    ASSERT_EQ(Frame(flow, [&] { return found.GetChosenGame(); }), gathering);
    EXPECT_GE(ping, kHostLatency);
    EXPECT_LT(ping, HostProbe::Timeout);
    ASSERT_TRUE(Act(flow, UIActionID::Back));

    // Browse: the game's row, its ping measured; joined from the results.
    ASSERT_EQ(State(flow), 6u);
    ASSERT_TRUE(Choose(flow, UIMenuItemID::BrowseMatches));
    ASSERT_EQ(State(flow), 10u);
    ASSERT_TRUE(Act(flow, UIActionID::Browse));
    ASSERT_TRUE(FramesUntilTrue(flow, [&] { return flow.GetCurrentPage()->GetTable().GetRows().size() > 0; }));
    const std::vector<std::string> row = Frame(flow, [&] {
        std::vector<std::string> cells;
        for (const UITableRow* r : flow.GetCurrentPage()->GetTable().GetRows())
            if (r->userData == gathering)
            {
                flow.GetCurrentPage()->GetTable().selectedRow = int32_t(r->GetId());
                for (const String& cell : r->GetCells())
                    cells.push_back(cell.IsNull() ? "" : cell.CStr());
            }
        return cells;
    });
    ASSERT_GE(row.size(), 3u);
    Say("browse row " + row[0] + " ping " + row[2]);
    EXPECT_EQ(row[0], "Channel swee");  // the description cut to its column
    EXPECT_NE(row[2], "N/A");
    ASSERT_TRUE(Act(flow, UIActionID::Join));
    ASSERT_EQ(Settle(flow, {11u}), 21u);
    // The game program's session joined: the lobby.
    Frame(flow, [&] { return RegisterStationURLs(embrin); });
    ASSERT_TRUE(Act(flow, UIActionID::Success));
    ASSERT_EQ(State(flow), 23u);
    Say("joined " + std::to_string(Frame(flow, [&] { return embrin.GetLobbyBinding()->GetGameContext()->GetGatheringId(); })));

    ASSERT_EQ(PlayAndDebrief(flow, embrin, 3.0f), 26u);
    Say("debriefed");
    // Play Again as the joiner: the host's marked game is searched for until found.
    ASSERT_TRUE(Act(flow, UIActionID::PlayAgain));
    ASSERT_EQ(Settle(flow, {26u}), 25u);
    PlayAgainJoinState& again = *static_cast<PlayAgainJoinState*>(flow.FindState(25));
    ASSERT_TRUE(FramesUntilTrue(flow, [&] { return again.GetFoundGatheringId() != 0; }));
    const uint32_t next = Frame(flow, [&] { return again.GetFoundGatheringId(); });
    EXPECT_EQ(Frame(flow, [&] { return again.GetDescription().IsNull() ? std::string() : std::string(again.GetDescription().CStr()); }),
              "(" + std::to_string(gathering) + ")Channel sweep");
    ASSERT_TRUE(Act(flow, UIActionID::Join));
    ASSERT_EQ(Settle(flow, {25u}), 21u);
    Frame(flow, [&] { return RegisterStationURLs(embrin); });
    ASSERT_TRUE(Act(flow, UIActionID::Success));
    ASSERT_EQ(State(flow), 23u);
    Say("joined-again " + std::to_string(next));
    ASSERT_TRUE(Act(flow, UIActionID::Cancel));
    ASSERT_EQ(Settle(flow, {23u}), 6u);
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Logout));
    ASSERT_TRUE(FramesUntil(flow, 1u));
    Say("done");
}

TEST_F(KitServerTwoPlayerRoad, HostCreatesJoinerFindsJoinsPlaysAndPlaysAgain)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    Embrin embrin("127.0.0.1", uint16_t(server.GetPort()), kAccessKey, "");
    UIFlow& flow = *embrin.GetFlow();
    CVGameContext& game = *embrin.GetLobbyBinding()->GetGameContext();
    ASSERT_TRUE(Act(flow, UIActionID::PlayOnline));
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Login));
    ASSERT_EQ(LogIn(flow, "wingleader", "Spitfire-Mk1a"), 6u);
    // Everything this process sends waits 40 ms in its emulator: the joiner's probes see it.
    Frame(flow, [&] {
        OutputEmulationDevice& output = Network::GetInstance()->GetTransport()->GetOutputEmulation();
        output.SetLatency(kHostLatency);
        output.Enable();
        return true;
    });

    ASSERT_TRUE(Choose(flow, UIMenuItemID::CreateMatch));
    ASSERT_TRUE(Type(flow, UIFieldID::Description, "Channel sweep"));
    ASSERT_TRUE(Type(flow, UIFieldID::Ranked, "No"));
    ASSERT_TRUE(Act(flow, UIActionID::Create));
    ASSERT_EQ(State(flow), 20u);
    const std::string urls = Frame(flow, [&] { return RegisterStationURLs(embrin); });
    EXPECT_NE(urls.find("CVCID="), std::string::npos) << urls;
    ASSERT_TRUE(Act(flow, UIActionID::Success));
    ASSERT_EQ(Settle(flow, {20u}), 23u);
    const uint32_t first = Frame(flow, [&] { return game.GetGatheringId(); });
    ASSERT_NE(first, 0u);
    // The game program takes players in.
    ASSERT_TRUE(Frame(flow, [&] { return game.OpenParticipation(); }));

    // The joiner: this program again, its one test, in a process of its own.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    setenv(kPortVariable, std::to_string(server.GetPort()).c_str(), 1);
    setenv(kGameVariable, std::to_string(first).c_str(), 1);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const pid_t joiner = twKitServer::SpawnWith(
        {self, "--gtest_also_run_disabled_tests", "--gtest_filter=KitServerTwoPlayerRoad.DISABLED_JoinerSide"}, ends[1], false);
    close(ends[1]);
    unsetenv(kPortVariable);
    unsetenv(kGameVariable);
    ASSERT_GT(joiner, 0);
    LineReader lines(ends[0]);
    const auto finish = [&] {
        int status = -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (waitpid(joiner, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > end)
            {
                kill(joiner, SIGKILL);
                waitpid(joiner, &status, 0);
                return -1;
            }
            Frame(flow, [] { return true; });
            usleep(10000);
        }
        close(ends[0]);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    const std::string offered = lines.WaitFor("quick-match offered", flow);
    EXPECT_EQ(offered.rfind("quick-match offered " + std::to_string(first) + " ", 0), 0u) << offered;
    const std::string joined = lines.WaitFor("joined ", flow);
    if (joined.empty())
    {
        EXPECT_EQ(finish(), 0) << "the joiner's exit status";
        FAIL() << "the joiner did not join";
    }
    EXPECT_EQ(joined, "joined " + std::to_string(first));
    // The lobby shows both players; the joiner's row can be chosen, the host's own cannot.
    EXPECT_TRUE(FramesUntilTrue(flow, [&] { return flow.GetCurrentPage()->GetTable().GetRows().size() == 2; }));
    EXPECT_EQ(Frame(flow, [&] {
        int selectable = 0;
        for (const UITableRow* row : flow.GetCurrentPage()->GetTable().GetRows())
            selectable += row->IsSelectable() ? 1 : 0;
        return selectable;
    }), 1);

    ASSERT_EQ(PlayAndDebrief(flow, embrin, 7.0f), 26u);
    EXPECT_FALSE(lines.WaitFor("debriefed", flow).empty());
    // Play Again: the host creates the next game with the marked description.
    ASSERT_TRUE(Act(flow, UIActionID::PlayAgain));
    ASSERT_EQ(Settle(flow, {26u}), 20u);
    EXPECT_EQ(Frame(flow, [&] { return Description(game); }), "(" + std::to_string(first) + ")Channel sweep");
    Frame(flow, [&] { return RegisterStationURLs(embrin); });
    ASSERT_TRUE(Act(flow, UIActionID::Success));
    ASSERT_EQ(Settle(flow, {20u}), 23u);
    const uint32_t second = Frame(flow, [&] { return game.GetGatheringId(); });
    ASSERT_TRUE(Frame(flow, [&] { return game.OpenParticipation(); }));
    EXPECT_NE(second, first);
    EXPECT_EQ(lines.WaitFor("joined-again", flow), "joined-again " + std::to_string(second));
    EXPECT_FALSE(lines.WaitFor("done", flow).empty());
    EXPECT_EQ(finish(), 0) << "the joiner's exit status";

    // The host's Cancel deletes the game: a new browse finds nothing of it.
    ASSERT_TRUE(Act(flow, UIActionID::Cancel));
    ASSERT_EQ(Settle(flow, {23u}), 6u);
    EXPECT_FALSE(Frame(flow, [&] { return game.IsActive(); }));
    ASSERT_TRUE(Choose(flow, UIMenuItemID::BrowseMatches));
    ASSERT_TRUE(Act(flow, UIActionID::Browse));
    EXPECT_TRUE(FramesUntilTrue(flow, [&] {
        for (const UIText* text : flow.GetCurrentPage()->GetTexts())
            if (text->GetId() == UITextID::NoGameFound)
                return true;
        return false;
    }));
    EXPECT_EQ(RowCount(flow), 0u);
    ASSERT_TRUE(Act(flow, UIActionID::Back));
    ASSERT_TRUE(Act(flow, UIActionID::Back));
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Logout));
    ASSERT_TRUE(FramesUntil(flow, 1u));
}
}  // namespace kitTwoPlayerRoadTest
