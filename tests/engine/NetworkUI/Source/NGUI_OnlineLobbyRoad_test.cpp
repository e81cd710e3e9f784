// The online lobby against twkitserver on 127.0.0.1, with the game's real network system, lobby,
// kit and transport: the lobby makes the kit's online UI host from the server settings, the
// online flow is driven through the manager as the "NetworkUI_" functions drive it (Play Online,
// log in with the fixture account), the multiplayer menu's logged-in page has the lobby fetch its
// public URL through the server's NAT echo over the game's own socket, and the create-match road
// (4008, 4019, 4022) ends with the lobby hosting (Initialised, CreatingGame, InLobby).
// A client in a process of its own (this program again, its disabled client test) logs in,
// finds the host's game by browsing and joins it: its lobby connects the game's transport to the
// host over 127.0.0.1 (Connecting, RetrievingGameInfo, InLobby). Neither credential is logged.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "KV_PlayerTest.h"
#include "NGUI_OnlineRoad.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "Network/Lobby/NG_OstrelLobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_Page.h"
#include "NetworkUI/NGUI_PageID.h"
#include "TW_KitServer.h"
#include "TW_TestSupport.h"
#include "kit/ClientUI/Embrin.h"
#include "kit/ClientUI/Foundation/UIPage.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Transport/Security/Credentials.h"

namespace ngUiOnlineLobbyRoadTests
{
using namespace Ostrel;

const char* const kClientName = "tailgunner";
const char* const kClientPassword = "Gunner#42";
constexpr const char* kClientPortVariable = "TW_ONLINE_ROAD_CLIENT_PORT";
using ngUiOnlineRoadSupport::kPassword;

int64_t MonotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class ngUiOnlineLobbyRoad : public ngUiOnlineRoadSupport::OnlineRoad
{
protected:
    // The local user signed in as the kit's logged-in player (a login from the login page leaves
    // that to the game's own sign-in).
    void SignInAsOnlinePlayer()
    {
        Lobby().UseOnlineAccount();
        ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
        ASSERT_NE(accounts, nullptr);
        ASSERT_EQ(accounts->CountSignedIn(), 1);
    }
    // The lobby's lines of the log, for a failure's message.
    static std::string LobbyLines(twLogCapture& log)
    {
        std::string lines;
        for (const std::string& line : log.Take())
            if (line.find("obby") != std::string::npos || line.find("oin") != std::string::npos ||
                line.find("onnect") != std::string::npos)
                lines += line;
        return lines;
    }
    // The host's road from the multiplayer menu to its lobby, its game registered.
    void HostAMatch()
    {
        ASSERT_TRUE(Choose(UIMenuItemID::CreateMatch));
        ASSERT_TRUE(FramesUntilPage(UIPageID::CreateMatch));
        ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Create - 2000));
        ASSERT_TRUE(FramesUntilPage(UIPageID::WaitingForPlayers))
            << "page " << Locked([](ngUiAbstractFlow& flow) { return flow.GetCurrentPageId(); }) << ", lobby state "
            << Lobby().GetCurrentState();
        ASSERT_EQ(Lobby().GetCurrentState(), ngLobbyState_InLobby);
        // The lobby opens the registered game to participants itself.
        ASSERT_TRUE(FramesUntil([this] { return !Lobby().IsSessionHostPending(); }));
    }
    // Under the kit's core lock, on the kit flow's current page.
    template <class Call>
    static auto OnKitPage(Call call)
    {
        Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
        return call(*Ostrel::UIFlow::GetInstance()->GetCurrentPage());
    }
};

TEST_F(ngUiOnlineLobbyRoad, CreateAMatchAndHostIt)
{
    twKitServer::KitServer server({"--accounts", kvPlayerTest::AccountsFixture(), "--access-key", kvPlayerTest::kAccessKey});
    ASSERT_TRUE(server.IsReady());
    twLogCapture log;
    LoggedIn(server.GetPort());
    // The kit's echo request goes to its NAT traversal end point (the fixture's secure port),
    // which answers it: the public URL is the game's own socket as the server sees it.
    ASSERT_TRUE(Acquired()) << "the public URL's fetch failed";
    EXPECT_TRUE(m_errors.Ids().empty());
    Ostrel::StationURL publicUrl;
    ASSERT_TRUE(Lobby().GetKit().GetPublicUrl(publicUrl));
    EXPECT_EQ(publicUrl.GetPort(), m_system->GetTransport()->GetLocalPort()) << "the game's own socket";
    EXPECT_EQ(std::string(publicUrl.GetAddress().CStr()), "127.0.0.1");
    ASSERT_TRUE(Choose(UIMenuItemID::CreateMatch));
    ASSERT_TRUE(FramesUntilPage(UIPageID::CreateMatch));
    ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Create - 2000));
    ASSERT_TRUE(FramesUntilPage(UIPageID::WaitingForPlayers))
        << "page " << Locked([](ngUiAbstractFlow& flow) { return flow.GetCurrentPageId(); }) << ", lobby state "
        << Lobby().GetCurrentState();
    EXPECT_EQ(Lobby().GetCurrentState(), ngLobbyState_InLobby);
    EXPECT_TRUE(m_system->IsHost());
    CVGameContext& game = *Lobby().GetKit().GetHost()->GetLobbyBinding()->GetGameContext();
    EXPECT_NE(Locked([&](ngUiAbstractFlow&) { return game.GetGatheringId(); }), 0u);
    // The game is registered as the kit's creating page completes: the lobby then asks the
    // server to make this station the session host (refused before, with no gathering id).
    EXPECT_TRUE(FramesUntil([this] { return !Lobby().IsSessionHostPending(); }));
    EXPECT_TRUE(Lobby().IsSessionHostAsked());
    // The lobby opened the game to participants, a call nothing waits for: the server's stop
    // below comes while it may still be out.
    // The game's URLs: the fetched public one (type 2), then each local interface (type 1), all
    // on the game's own port and, as the game context keeps them, with the login's connection id.
    const Credentials* credentials = Lobby().GetKit().GetHost()->GetLobbyBinding()->GetPlayerContext()->GetCredentials();
    ASSERT_NE(credentials, nullptr);
    const int32_t connection = int32_t(credentials->GetConnectionId());
    EXPECT_NE(connection, 0);
    const std::vector<StationURL> urls = Locked([&](ngUiAbstractFlow&) {
        const StationURLList* list = game.GetLocalURLs();
        return list != nullptr ? std::vector<StationURL>(list->begin(), list->end()) : std::vector<StationURL>();
    });
    ASSERT_GE(urls.size(), 2u);
    for (size_t i = 0; i < urls.size(); ++i)
    {
        SCOPED_TRACE(urls[i].CStr());
        EXPECT_EQ(urls[i].GetType(), i == 0 ? 2 : 1);
        EXPECT_EQ(urls[i].GetCVConnectionID(), connection);
        EXPECT_EQ(urls[i].GetPort(), m_system->GetTransport()->GetLocalPort());
        EXPECT_EQ(urls[i].GetURLType(), StationURL::UDP);
    }
    EXPECT_EQ(std::string(urls[0].GetAddress().CStr()), "127.0.0.1");
    EXPECT_TRUE(m_errors.Ids().empty());
    const std::string text = log.Text();
    // The host road's transitions, in order, creating only once the fetch has ended.
    size_t at = 0;
    for (const char* step : {"Uninitialised => ngLobbyState_Initialised", "Initialised => ngLobbyState_CreatingGame",
                             "CreatingGame => ngLobbyState_InLobby"})
    {
        at = text.find(std::string("ngOstrelLobby performing state transition ngLobbyState_") + step, at);
        EXPECT_NE(at, std::string::npos) << step;
        if (at == std::string::npos)
            break;
    }
    EXPECT_EQ(text.find("Current gathering is an invalid gathering"), std::string::npos);
    EXPECT_EQ(text.find(kPassword), std::string::npos) << "the password is never logged";
    EXPECT_EQ(text.find(kvPlayerTest::kAccessKey), std::string::npos) << "nor the access key";
}

// The real kit, whose current page the lobby's initialised state sees as the kit UI gone
// (External) while hidden: the public URL is let go and not fetched again.
class HidingKit : public ngOstrelKit
{
public:
    int32_t GetCurrentPageId() override { return hidden ? 4039 : ngOstrelKit::GetCurrentPageId(); }
    bool hidden = false;
};

// A creation that fails (no public URL: nobody could reach the game) ends on the kit's error
// page with "Error: Failed to create game", once: the lobby's Error on the creating page runs the
// page's Back, so the page does not stay to create again. Cancel there is the way to the hub.
TEST_F(ngUiOnlineLobbyRoad, ACreationThatFailsShowsTheKitsErrorOnce)
{
    twKitServer::KitServer server({"--accounts", kvPlayerTest::AccountsFixture(), "--access-key", kvPlayerTest::kAccessKey});
    ASSERT_TRUE(server.IsReady());
    auto owned = std::make_unique<HidingKit>();
    HidingKit& kit = *owned;
    Lobby().SetKit(std::move(owned));
    twLogCapture log;
    LoggedIn(server.GetPort());
    kit.hidden = true;
    ASSERT_TRUE(FramesUntil([this] { return Lobby().GetInitialisedState().GetStep() == ngOstrelInitialisedLobbyState::Idle; }));
    ASSERT_TRUE(Choose(UIMenuItemID::CreateMatch));
    ASSERT_TRUE(FramesUntilPage(UIPageID::CreateMatch));
    ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Create - 2000));
    ASSERT_TRUE(FramesUntilPage(UIPageID::Error))
        << "page " << Locked([](ngUiAbstractFlow& flow) { return flow.GetCurrentPageId(); }) << LobbyLines(log);
    EXPECT_EQ(OnKitPage([](UIPage& page) { return page.GetTexts().empty() ? 0u : page.GetTexts().front()->GetId(); }),
              uint32_t(UITextID::ErrMsgGameCreation));
    // Frames go on: the lobby rests in Initialised and creates nothing more.
    const auto start = std::chrono::steady_clock::now();
    FramesUntil([&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(1); });
    EXPECT_EQ(Lobby().GetCurrentState(), ngLobbyState_Initialised);
    EXPECT_EQ(Locked([](ngUiAbstractFlow& flow) { return flow.GetCurrentPageId(); }), UIPageID::Error);
    const std::string text = log.Text();
    EXPECT_EQ(twCountOf(text, "ngOstrelCreatingLobbyState::OnCreatingGameFailure()"), 1) << LobbyLines(log);
    EXPECT_EQ(twCountOf(text, "ngLobbyState_Initialised => ngLobbyState_CreatingGame"), 1);
    EXPECT_EQ(twCountOf(text, "Executed action 40, with result 1"), 1);
    const std::vector<int32_t> raised = m_errors.Ids();
    EXPECT_NE(std::find(raised.begin(), raised.end(), int32_t(ngErrorID_GameCreateResult_Failed)), raised.end());
    ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Cancel - 2000));
    EXPECT_TRUE(FramesUntilPage(UIPageID::Multiplayer));
}

// The other process's lines, read without blocking while this one runs its frames.
class ChildLines
{
public:
    explicit ChildLines(int fd) : m_fd(fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }
    ~ChildLines() { close(m_fd); }
    ChildLines(const ChildLines&) = delete;
    ChildLines& operator=(const ChildLines&) = delete;
    // The next line beginning with the prefix, frames run meanwhile; "" after the limit or once
    // the other end is closed.
    template <class Frame>
    std::string WaitFor(const std::string& prefix, Frame frame, int seconds = 60)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            const size_t newline = m_buffer.find('\n');
            if (newline != std::string::npos)
            {
                const std::string line = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                // Shown with the test's output: what the client did, and its failures.
                fprintf(stderr, "client> %s\n", line.c_str());
                if (line.rfind(prefix, 0) == 0)
                    return line;
                continue;
            }
            char chunk[4096];
            const ssize_t got = read(m_fd, chunk, sizeof chunk);
            if (got > 0)
            {
                m_buffer.append(chunk, size_t(got));
                continue;
            }
            if (got == 0)
                return "";
            frame();
            usleep(5000);
        }
        return "";
    }

private:
    int m_fd;
    std::string m_buffer;
};

// This program again with only the client's test, its standard input and output on pipes.
pid_t StartClient(int input, int output, int serverPort)
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return -1;
    std::string program = self;
    std::string all = "--gtest_also_run_disabled_tests";
    std::string filter = "--gtest_filter=ngUiOnlineLobbyRoad.DISABLED_ClientSide";
    char* argv[] = {program.data(), all.data(), filter.data(), nullptr};
    std::string port = std::string(kClientPortVariable) + "=" + std::to_string(serverPort);
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!twIsShardVariable(*entry))
            environment.push_back(*entry);
    environment.push_back(port.data());
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// One line to this process's standard input, read without blocking while its frames run; ""
// after about 60 s or once the input is closed.
template <class Frame>
std::string ReadInputLine(Frame frame)
{
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end)
    {
        pollfd input{0, POLLIN, 0};
        if (poll(&input, 1, 0) == 1)
        {
            char c = 0;
            if (read(0, &c, 1) != 1)
                return "";
            if (c == '\n')
                return line;
            line += c;
            continue;
        }
        frame();
        usleep(5000);
    }
    return "";
}

void Say(const std::string& line)
{
    printf("client| %s\n", line.c_str());
    fflush(stdout);
}

// The client's side, run by AClientFindsTheGameAndJoinsIt in a process of its own: logged in as
// the fixture's second player, it waits for the host's word that the game is up, browses, joins
// from the results and reports when its lobby is in InLobby.
TEST_F(ngUiOnlineLobbyRoad, DISABLED_ClientSide)
{
    const char* port = std::getenv(kClientPortVariable);
    if (port == nullptr)
        GTEST_SKIP() << "the client's process of AClientFindsTheGameAndJoinsIt";
    twLogCapture log;
    LoggedIn(std::atoi(port), kClientName, kClientPassword);
    ASSERT_TRUE(Acquired()) << "the client's public URL";
    SignInAsOnlinePlayer();
    Say("logged-in");
    const std::string hosted = ReadInputLine([this] { Frame(); });
    ASSERT_EQ(hosted.rfind("hosted ", 0), 0u) << hosted;
    const uint32_t gathering = uint32_t(std::strtoul(hosted.c_str() + 7, nullptr, 10));

    ASSERT_TRUE(Choose(UIMenuItemID::BrowseMatches));
    ASSERT_TRUE(FramesUntilPage(UIPageID::BrowseMatches));
    const int64_t browsed = MonotonicNanoseconds();
    ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Browse - 2000));
    ASSERT_TRUE(FramesUntil([&] {
        return OnKitPage([&](Ostrel::UIPage& page) {
            for (const UITableRow* row : page.GetTable().GetRows())
                if (row->userData == gathering)
                {
                    page.GetTable().selectedRow = int32_t(row->GetId());
                    return true;
                }
            return false;
        });
    })) << "the host's game among the results";
    const int64_t joining = MonotonicNanoseconds();
    ASSERT_TRUE(Manager().ExecuteAction(UIActionID::Join - 2000));
    ASSERT_TRUE(FramesUntil([this] { return Lobby().GetCurrentState() == ngLobbyState_InLobby; }))
        << "lobby state " << Lobby().GetCurrentState() << ", page "
        << Locked([](ngUiAbstractFlow& flow) { return flow.GetCurrentPageId(); }) << "\n"
        << LobbyLines(log);
    const int64_t inLobby = MonotonicNanoseconds();
    Say("in-lobby " + std::to_string(inLobby) + " browse " + std::to_string((joining - browsed) / 1000) + " us join " +
        std::to_string((inLobby - joining) / 1000) + " us");
    EXPECT_FALSE(m_system->IsHost());
    // The joining page's logic tells the kit the join succeeded: its lobby page.
    EXPECT_TRUE(FramesUntilPage(UIPageID::WaitingForPlayers));
    EXPECT_EQ(Lobby().GetGameDetails().m_hostPort, uint16_t(std::atoi(ReadInputLine([this] { Frame(); }).c_str())))
        << "connected to the host's own game socket";
    EXPECT_EQ(m_errors.Ids(), std::vector<int32_t>());
    const std::string text = log.Text();
    size_t at = 0;
    // Connecting from the browse (the results page's logic has the lobby browse).
    for (const char* step : {"BrowsingGames => ngLobbyState_Connecting", "Connecting => ngLobbyState_RetrievingGameInfo",
                             "RetrievingGameInfo => ngLobbyState_InLobby"})
    {
        at = text.find(std::string("ngOstrelLobby performing state transition ngLobbyState_") + step, at);
        EXPECT_NE(at, std::string::npos) << step << "\n" << LobbyLines(log);
        if (at == std::string::npos)
            break;
    }
    EXPECT_EQ(text.find(kClientPassword), std::string::npos) << "the password is never logged";
    EXPECT_EQ(text.find(kvPlayerTest::kAccessKey), std::string::npos) << "nor the access key";
    Say(::testing::Test::HasFailure() ? "failed" : "done");
}

TEST_F(ngUiOnlineLobbyRoad, AClientFindsTheGameAndJoinsIt)
{
    twKitServer::KitServer server({"--accounts", kvPlayerTest::AccountsFixture(), "--access-key", kvPlayerTest::kAccessKey});
    ASSERT_TRUE(server.IsReady());
    LoggedIn(server.GetPort());
    ASSERT_TRUE(Acquired());
    SignInAsOnlinePlayer();

    int toClient[2];
    int fromClient[2];
    ASSERT_EQ(pipe2(toClient, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(fromClient, O_CLOEXEC), 0);
    const pid_t client = StartClient(toClient[0], fromClient[1], server.GetPort());
    close(toClient[0]);
    close(fromClient[1]);
    ASSERT_GT(client, 0);
    ChildLines lines(fromClient[0]);
    const auto frame = [this] { Frame(); };
    const auto tell = [&](const std::string& line) {
        const std::string text = line + "\n";
        return write(toClient[1], text.data(), text.size()) == ssize_t(text.size());
    };
    const auto finish = [&] {
        close(toClient[1]);
        int status = -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(client, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > end)
            {
                kill(client, SIGKILL);
                waitpid(client, &status, 0);
                return -1;
            }
            Frame();
            usleep(5000);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    if (lines.WaitFor("client| logged-in", frame).empty())
    {
        EXPECT_EQ(finish(), 0) << "the client's exit status";
        FAIL() << "the client did not log in";
    }
    const int64_t created = MonotonicNanoseconds();
    HostAMatch();
    const int64_t hosted = MonotonicNanoseconds();
    const uint32_t gathering = Locked([this](ngUiAbstractFlow&) {
        return Lobby().GetKit().GetHost()->GetLobbyBinding()->GetGameContext()->GetGatheringId();
    });
    ASSERT_NE(gathering, 0u);
    ASSERT_TRUE(tell("hosted " + std::to_string(gathering)));
    const std::string inLobby = lines.WaitFor("client| in-lobby ", frame);
    if (inLobby.empty())
    {
        EXPECT_EQ(finish(), 0) << "the client's exit status";
        FAIL() << "the client's lobby never reached InLobby";
    }
    const int64_t joined = std::stoll(inLobby.substr(17));
    // Create to the client's lobby over loopback, through the server's search and join.
    RecordProperty("create_to_client_lobby_ms", std::to_string((joined - created) / 1000000));
    printf("create to the client's InLobby: %.1f ms (host's create to its InLobby %.1f ms; the client's %s)\n",
           double(joined - created) / 1e6, double(hosted - created) / 1e6, inLobby.substr(inLobby.find(" browse") + 1).c_str());
    // The host took the client in: its transport holds the connection, the player is joined.
    EXPECT_TRUE(FramesUntil([] {
        const ngPlayerManager* players = ngPlayerManager::GetInstance();
        return players != nullptr && players->GetActivePlayerCount() >= 2;
    })) << "the host's player and the client's";
    EXPECT_GE(m_system->GetTransport()->GetConnectedCount(), 1);
    EXPECT_EQ(Lobby().GetCurrentState(), ngLobbyState_InLobby);
    EXPECT_TRUE(tell(std::to_string(m_system->GetTransport()->GetLocalPort())));
    EXPECT_EQ(lines.WaitFor("client| ", frame), "client| done");
    EXPECT_EQ(finish(), 0) << "the client's exit status";
}

} // namespace ngUiOnlineLobbyRoadTests
