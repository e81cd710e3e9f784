// Two players' social pages against twkitserver on 127.0.0.1, each in its own process with its
// own kit and Embrin (the client code is the real kit), driven as a host drives them: a
// friendship requested by name, accepted from the player actions page and deleted, each step on
// both friends pages; an invitation into the host's game (notification 3000 on the guest's page)
// declined from the invited game's page, the game browsed and quick-matched (its host silent on
// loopback), a second invitation accepted and joined, the game joined again from the browsed
// list; the statistics of each category from the lobby. The two processes meet at numbered steps over a pair of pipes.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "KV_FlowDriver.h"
#include "KV_PlayerTest.h"
#include "TW_KitServer.h"
#include "kit/ClientUI/Embrin.h"
#include "kit/Core/Text/UINotification.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/Socket.h"

namespace kitSocialRoadTest
{
using namespace Ostrel;
using kvFlowDriver::FlowDriver;
using kvPlayerTest::AccountsFixture;
using kvPlayerTest::kAccessKey;

// One end of the pipes between the two processes.
struct Peer
{
    int in = -1;
    int out = -1;
    void Tell(int step) const
    {
        const char byte = char(step);
        EXPECT_EQ(write(out, &byte, 1), 1);
    }
    // The other side reached the step (at most 90 s).
    bool Await(int step) const
    {
        pollfd ready{in, POLLIN, 0};
        if (poll(&ready, 1, 90000) != 1)
            return false;
        char byte = 0;
        return read(in, &byte, 1) == 1 && byte == char(step);
    }
};

struct Row
{
    std::string name;
    uint32_t flags;
    bool selectable;
    uint32_t id;
};

// One player's flow with the checks both processes make.
class Player : public FlowDriver
{
public:
    Player(uint16_t port) : embrin("127.0.0.1", port, kAccessKey, ""), flow(*embrin.GetFlow()) {}

    std::vector<Row> Rows()
    {
        return Frame(flow, [&] {
            std::vector<Row> rows;
            for (const UITableRow* row : flow.GetCurrentPage()->GetTable().GetRows())
                rows.push_back(Row{row->GetCells().empty() ? "" : row->GetCells()[0].CStr(), row->flags,
                                   row->IsSelectable(), row->GetId()});
            return rows;
        });
    }
    // Frames until the test holds with no call running (at most about 30 s).
    bool Until(const std::function<bool()>& test)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end)
        {
            if (Frame(flow, [&] { return !flow.IsCallInProgress(); }) && test())
                return true;
            usleep(10000);
        }
        return false;
    }
    bool Enabled(uint32_t id)
    {
        return Frame(flow, [&] {
            const UIElement* element = flow.GetCurrentPage()->FindElement(id);
            return element != nullptr && element->IsEnabled();
        });
    }
    bool HasText(uint32_t id)
    {
        return Frame(flow, [&] {
            for (const UIText* text : flow.GetCurrentPage()->GetTexts())
                if (text->GetId() == id)
                    return true;
            return false;
        });
    }
    // The row whose name cell starts the given name is selected and Select run.
    bool SelectRowOf(const std::string& name)
    {
        for (const Row& row : Rows())
            if (!row.name.empty() && name.compare(0, row.name.size(), row.name) == 0)
                return Frame(flow, [&] { return flow.GetCurrentPage()->SelectRow(row.id); }) &&
                       Act(flow, UIActionID::Select);
        return false;
    }
    // The actions page has the player's status: the item comes on, then it is chosen.
    bool RunPlayerAction(uint32_t item)
    {
        return Until([&] { return Enabled(item); }) && Choose(flow, item);
    }

    Embrin embrin;
    UIFlow& flow;
};

constexpr uint32_t Hub = 6;
constexpr uint32_t FriendsPage = 32;
constexpr uint32_t Pending = 2;
constexpr uint32_t Wants = 4;

// The guest's side (the child process): 0 when every step held, else the step that failed.
int Guest(uint16_t port, const Peer& host)
{
    int step = 0;
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "guest: step %d failed: %s\n", step, what);
        return step == 0 ? 99 : step;
    };
    Player me(port);
    UIFlow& flow = me.flow;
    step = 1;
    if (!FlowDriver::Act(flow, UIActionID::PlayOnline) || !FlowDriver::Choose(flow, UIMenuItemID::Login) ||
        FlowDriver::LogIn(flow, "tailgunner", "Gunner#42") != Hub)
        return fail("log in");
    host.Tell(1);

    // The request reaches the guest's friends page as a player who wants to be a friend.
    step = 2;
    if (!host.Await(2))
        return fail("wait for the request");
    if (!FlowDriver::Choose(flow, UIMenuItemID::Friends) || FlowDriver::State(flow) != FriendsPage)
        return fail("friends page");
    if (!me.Until([&] {
            const auto rows = me.Rows();
            return rows.size() == 1 && rows[0].name == "wingl" && (rows[0].flags & Wants) != 0;
        }))
        return fail("the request shown");
    if (!me.SelectRowOf("wingleader") || FlowDriver::State(flow) != 30)
        return fail("actions page");
    if (!me.RunPlayerAction(UIMenuItemID::AcceptFriendship))
        return fail("accept friendship");
    if (FlowDriver::Settle(flow, {30u}) != FriendsPage)
        return fail("back to friends");
    if (!me.Until([&] {
            const auto rows = me.Rows();
            return rows.size() == 1 && (rows[0].flags & (Pending | Wants)) == 0 && (rows[0].flags & 1) != 0;
        }))
        return fail("a friend, online");
    host.Tell(3);

    // The first invitation: notification 3000 on the page shown (after the friendship's, shown
    // and dismissed as the host does), then declined.
    step = 4;
    if (!host.Await(4))
        return fail("wait for the invitation");
    if (!me.Until([&] {
            return FlowDriver::Frame(flow, [&] {
                UIPage* page = flow.GetCurrentPage();
                for (UINotification* note = page->GetNotification(); note != nullptr; note = page->GetNotification())
                {
                    if (note->GetID() == UINotificationID::GameInvite)
                        return true;
                    page->PopNotification();
                }
                return false;
            });
        }))
        return fail("notification 3000");
    FlowDriver::Frame(flow, [&] { return flow.GetCurrentPage()->PopNotification(); });
    if (!FlowDriver::Act(flow, UIActionID::Back) || FlowDriver::State(flow) != Hub ||
        !FlowDriver::Choose(flow, UIMenuItemID::ShowInvitations))
        return fail("invitations page");
    if (!me.Until([&] { return me.Rows().size() == 1; }) || me.Rows()[0].name != "wingleader")
        return fail("the invitation listed");
    // The host's round trip, or "N/A" when its URL did not answer within the probe's time.
    const std::string ping = FlowDriver::Frame(flow, [&] {
        return std::string(flow.GetCurrentPage()->GetTable().GetRows().front()->GetCells()[1].CStr());
    });
    if (ping != "N/A" && ping.find_first_not_of("0123456789") != std::string::npos)
        return fail("the ping time");
    if (!me.SelectRowOf("wingleader") || FlowDriver::State(flow) != 8)
        return fail("invited game");
    if (!me.Until([&] { return me.Enabled(UIActionID::Decline); }) || !me.HasText(UITextID::Players))
        return fail("the game shown");
    if (!FlowDriver::Act(flow, UIActionID::Decline) || FlowDriver::Settle(flow, {8u}) != 7)
        return fail("decline");
    if (!me.Until([&] { return me.HasText(UITextID::NoInvitFound) && me.Rows().empty(); }))
        return fail("the list empty after declining");

    // The host's game browsed: one row, its description cut to its column, the host's loopback
    // URL silent ("N/A"). Quick match never offers a game whose host did not answer.
    step = 5;
    if (!FlowDriver::Act(flow, UIActionID::Back) || FlowDriver::State(flow) != Hub ||
        !FlowDriver::Choose(flow, UIMenuItemID::BrowseMatches) || FlowDriver::State(flow) != 10 ||
        !FlowDriver::Act(flow, UIActionID::Browse) || FlowDriver::State(flow) != 11)
        return fail("browse");
    if (!me.Until([&] { return me.Rows().size() == 1; }))
        return fail("the host's game listed");
    const std::vector<std::string> listed = FlowDriver::Frame(flow, [&] {
        std::vector<std::string> cells;
        for (const String& cell : flow.GetCurrentPage()->GetTable().GetRows().front()->GetCells())
            cells.push_back(cell.CStr());
        return cells;
    });
    if (listed.size() < 3 || listed[0] != "Channel swee" || listed[2] != "N/A")
        return fail("the browsed row");
    if (!FlowDriver::Act(flow, UIActionID::Back) || FlowDriver::State(flow) != 10 ||
        !FlowDriver::Act(flow, UIActionID::Back) || FlowDriver::State(flow) != Hub)
        return fail("back from browsing");
    if (!FlowDriver::Choose(flow, UIMenuItemID::QuickMatch) || FlowDriver::State(flow) != 27 ||
        !FlowDriver::Frame(flow, [&] { return flow.GetCurrentPage()->FindField(UIFieldID::Ranked)->SetIntValue(2); }) ||
        !FlowDriver::Act(flow, UIActionID::Next) || FlowDriver::Settle(flow, {28u}) != 29)
        return fail("quick match");
    if (!me.HasText(UITextID::NoGameFound) || me.Enabled(UIActionID::Join))
        return fail("a silent host offered");
    if (!FlowDriver::Act(flow, UIActionID::Back) || FlowDriver::State(flow) != Hub ||
        !FlowDriver::Choose(flow, UIMenuItemID::ShowInvitations) ||
        !me.Until([&] { return me.HasText(UITextID::NoInvitFound); }))
        return fail("back to the invitations");
    host.Tell(5);

    // The second one arrives while the list is shown: accepted and joined.
    step = 6;
    if (!host.Await(6))
        return fail("wait for the second invitation");
    if (!me.Until([&] { return me.Rows().size() == 1; }))
        return fail("the list refreshed by the notification");
    if (!me.SelectRowOf("wingleader") || !me.Until([&] { return me.Enabled(UIActionID::Accept); }))
        return fail("invited game again");
    if (!FlowDriver::Act(flow, UIActionID::Accept) || FlowDriver::Settle(flow, {8u}) != 21)
        return fail("accept and join");
    if (!FlowDriver::Act(flow, UIActionID::Success) || FlowDriver::Settle(flow, {21u}) != 23)
        return fail("the lobby");
    if (!me.Until([&] { return me.Rows().size() == 2; }))
        return fail("both players in the lobby");
    // The host's row hands the host to the actions page (the whole name), Back to the lobby.
    if (!me.SelectRowOf("wingleader") || FlowDriver::State(flow) != 30 ||
        !me.Until([&] { return me.Enabled(UIMenuItemID::DeleteFriend); }))
        return fail("the host's actions from the lobby");
    const std::string shown = FlowDriver::Frame(flow, [&] {
        return std::string(flow.GetCurrentPage()->GetTexts().front()->GetText().CStr());
    });
    if (shown != "wingleader" || me.Enabled(UIMenuItemID::InviteToGame) || me.Enabled(UIMenuItemID::JoinGame) ||
        !FlowDriver::Act(flow, UIActionID::Back) || FlowDriver::State(flow) != 23)
        return fail("the actions page of a player in my game");
    host.Tell(7);

    // The friendship deleted by the host: the guest's page has nobody.
    step = 8;
    if (!host.Await(8))
        return fail("wait for the deletion");
    if (!FlowDriver::Act(flow, UIActionID::Friends) || FlowDriver::State(flow) != FriendsPage)
        return fail("friends page from the lobby");
    if (!me.Until([&] { return me.Rows().empty(); }))
        return fail("no friend left");
    if (!FlowDriver::Act(flow, UIActionID::Back) || FlowDriver::State(flow) != 23 ||
        !FlowDriver::Act(flow, UIActionID::Cancel) || FlowDriver::Settle(flow, {23u}) != Hub)
        return fail("leave the game");
    // Joined again from the browsed list: the lobby with both players, left again.
    step = 9;
    if (!FlowDriver::Choose(flow, UIMenuItemID::BrowseMatches) || !FlowDriver::Act(flow, UIActionID::Browse) ||
        !me.Until([&] { return me.Rows().size() == 1; }))
        return fail("browse again");
    if (!FlowDriver::Frame(flow, [&] {
            return flow.GetCurrentPage()->SelectRow(flow.GetCurrentPage()->GetTable().GetRows().front()->GetId());
        }) ||
        !me.Until([&] { return me.Enabled(UIActionID::Join); }) || !FlowDriver::Act(flow, UIActionID::Join) ||
        FlowDriver::Settle(flow, {11u}) != 21)
        return fail("join from the list");
    if (!FlowDriver::Act(flow, UIActionID::Success) || FlowDriver::Settle(flow, {21u}) != 23 ||
        !me.Until([&] { return me.Rows().size() == 2; }))
        return fail("the lobby from the list");
    if (!FlowDriver::Act(flow, UIActionID::Cancel) || FlowDriver::Settle(flow, {23u}) != Hub)
        return fail("leave the game again");
    host.Tell(9);
    return 0;
}

class KitServerSocialRoad : public ::testing::Test, protected FlowDriver
{
};

TEST_F(KitServerSocialRoad, FriendsInvitationsAndStatisticsBetweenTwoPlayers)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    int toGuest[2];
    int toHost[2];
    ASSERT_EQ(pipe(toGuest), 0);
    ASSERT_EQ(pipe(toHost), 0);
    // The guest runs in a process of its own, forked before this one starts any kit thread.
    const pid_t guest = fork();
    ASSERT_GE(guest, 0);
    if (guest == 0)
    {
        close(toGuest[1]);
        close(toHost[0]);
        Socket::BindAddress.SetValue("127.0.0.1");
        Core::AcquireInstance();
        Network::Acquire();
        const int status = Guest(uint16_t(server.GetPort()), Peer{toGuest[0], toHost[1]});
        Network::ReleaseInstance();
        Core::ReleaseInstance();
        _exit(status);
    }
    close(toGuest[0]);
    close(toHost[1]);
    struct Reap
    {
        pid_t pid;
        int status = -1;
        ~Reap()
        {
            if (pid > 0)
            {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        int Wait()
        {
            for (int i = 0; i < 3000 && pid > 0; ++i)
            {
                int raw = 0;
                if (waitpid(pid, &raw, WNOHANG) == pid)
                {
                    pid = -1;
                    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                }
                else
                    usleep(10000);
            }
            return status;
        }
    } reap{guest};
    const Peer peer{toHost[0], toGuest[1]};
    const std::string savedKey = AccessKey::Get().CStr();
    ASSERT_TRUE(Socket::BindAddress.SetValue("127.0.0.1"));
    Core::AcquireInstance();
    Network::Acquire();
    {
        Player me(uint16_t(server.GetPort()));
        UIFlow& flow = me.flow;
        ASSERT_TRUE(Act(flow, UIActionID::PlayOnline));
        ASSERT_TRUE(Choose(flow, UIMenuItemID::Login));
        ASSERT_EQ(LogIn(flow, "wingleader", "Spitfire-Mk1a"), Hub);
        ASSERT_TRUE(peer.Await(1));

        // A friendship asked for by name: pending on the host's page.
        ASSERT_TRUE(Choose(flow, UIMenuItemID::Friends));
        ASSERT_EQ(State(flow), FriendsPage);
        ASSERT_TRUE(me.Until([&] { return me.Rows().empty(); }));
        ASSERT_TRUE(Act(flow, UIActionID::AddFriend));
        ASSERT_TRUE(Type(flow, UIFieldID::Playername, "tailgunner"));
        ASSERT_TRUE(Act(flow, UIActionID::Next));
        ASSERT_EQ(Settle(flow, {31u}), FriendsPage);
        ASSERT_TRUE(me.Until([&] {
            const auto rows = me.Rows();
            return rows.size() == 1 && rows[0].name == "tailg" && (rows[0].flags & Pending) != 0;
        }));
        peer.Tell(2);
        // Accepted by the guest: the friend notification refreshes the page shown.
        ASSERT_TRUE(peer.Await(3));
        EXPECT_TRUE(me.Until([&] {
            const auto rows = me.Rows();
            return rows.size() == 1 && (rows[0].flags & (Pending | Wants)) == 0 && (rows[0].flags & 1) != 0;
        }));

        // An unranked game; the friend invited from the lobby's friends page.
        ASSERT_TRUE(Act(flow, UIActionID::Back));
        ASSERT_EQ(State(flow), Hub);
        ASSERT_TRUE(Choose(flow, UIMenuItemID::CreateMatch));
        ASSERT_TRUE(Frame(flow, [&] { return flow.GetCurrentPage()->FindField(UIFieldID::Ranked)->SetIntValue(2); }));
        ASSERT_TRUE(Type(flow, UIFieldID::Description, "Channel sweep"));
        ASSERT_TRUE(Act(flow, UIActionID::Create));
        ASSERT_EQ(State(flow), 20u);
        // The game program's session is up on loopback: its URL goes with the game (an invited
        // player's list shows no game without its host's URLs).
        CVGameContext& game = *me.embrin.GetLobbyBinding()->GetGameContext();
        Frame(flow, [&] {
            game.RegisterLocalURL(StationURL("udp:/address=127.0.0.1;port=9103;type=1"));
            return true;
        });
        ASSERT_TRUE(Act(flow, UIActionID::Success));
        ASSERT_EQ(Settle(flow, {20u}), 23u);
        // The game program takes players: the game is open to searches.
        ASSERT_TRUE(Frame(flow, [&] { return game.OpenParticipation(); }));
        const auto invite = [&] {
            ASSERT_TRUE(me.SelectRowOf("tailgunner"));
            ASSERT_EQ(State(flow), 30u);
            ASSERT_TRUE(me.RunPlayerAction(UIMenuItemID::InviteToGame));
            ASSERT_EQ(State(flow), 33u);
            ASSERT_TRUE(me.Until([&] { return me.HasText(UITextID::MsgInvitation); }));
        };
        ASSERT_TRUE(Act(flow, UIActionID::Friends));
        ASSERT_TRUE(me.Until([&] { return me.Rows().size() == 1; }));
        invite();
        peer.Tell(4);
        ASSERT_TRUE(peer.Await(5));
        // Declined; Invite Another goes back to the friends page for a second one.
        ASSERT_TRUE(Act(flow, UIActionID::InviteAnother));
        ASSERT_EQ(State(flow), FriendsPage);
        ASSERT_TRUE(me.Until([&] { return me.Rows().size() == 1; }));
        invite();
        peer.Tell(6);
        ASSERT_TRUE(peer.Await(7));
        ASSERT_TRUE(Act(flow, UIActionID::BackToGame));
        ASSERT_EQ(State(flow), 23u);
        ASSERT_TRUE(me.Until([&] { return me.Rows().size() == 2; }));

        // Statistics of each category: the participants first (a game is on), the button naming
        // the next one; the host's own row never selectable.
        ASSERT_TRUE(Act(flow, UIActionID::Stats));
        const struct
        {
            uint32_t page;
            uint32_t button;
        } pages[] = {{4036, UIActionID::OwnStats}, {4034, UIActionID::FriendsStats},
                     {4035, UIActionID::LeaderboardStats}, {4037, UIActionID::ParticipantsStats}};
        for (const auto& p : pages)
        {
            SCOPED_TRACE(p.page);
            ASSERT_TRUE(me.Until([&] { return Frame(flow, [&] { return flow.GetCurrentPage()->GetId(); }) == p.page; }));
            EXPECT_TRUE(me.Enabled(p.button));
            const auto rows = me.Rows();
            for (const Row& row : rows)
                EXPECT_EQ(row.selectable, row.name != "wingl") << row.name;
            if (p.page == 4036)
            {
                EXPECT_EQ(rows.size(), 2u);
            }
            ASSERT_TRUE(Act(flow, p.button));
        }
        // Actions wait while a request is out.
        ASSERT_TRUE(me.Until([] { return true; }));
        ASSERT_TRUE(Act(flow, UIActionID::Back));
        ASSERT_EQ(State(flow), 23u);

        // The friendship deleted from the actions page: gone on both pages.
        ASSERT_TRUE(Act(flow, UIActionID::Friends));
        ASSERT_TRUE(me.Until([&] { return me.Rows().size() == 1; }));
        ASSERT_TRUE(me.SelectRowOf("tailgunner"));
        ASSERT_TRUE(me.RunPlayerAction(UIMenuItemID::DeleteFriend));
        ASSERT_EQ(Settle(flow, {30u}), FriendsPage);
        EXPECT_TRUE(me.Until([&] { return me.Rows().empty(); }));
        peer.Tell(8);
        EXPECT_TRUE(peer.Await(9));
        ASSERT_TRUE(Act(flow, UIActionID::Back));
        ASSERT_TRUE(Act(flow, UIActionID::Cancel));
        ASSERT_EQ(Settle(flow, {23u}), Hub);
    }
    Network::ReleaseInstance();
    Core::ReleaseInstance();
    AccessKey::Set(savedKey.c_str());
    Socket::BindAddress.SetValue("0.0.0.0");
    EXPECT_EQ(reap.Wait(), 0) << "the guest's exit status";
}
}  // namespace kitSocialRoadTest
