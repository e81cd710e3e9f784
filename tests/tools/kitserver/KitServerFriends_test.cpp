// The lobby binding against twkitserver on 127.0.0.1, with a second player in a process of its
// own (this program again, one kit instance each; the client code is the real kit): a login
// through the binding makes the service clients, a friendship asked by name is accepted by the
// second player, both friends lists show it and the first player's friends page hears of it; a
// statistics call of each category reaches the game protocol; the logout takes the clients; a
// login the server refuses leaves none. The password recovery: a guest makes an account through
// the player's account client, asks its question on the game protocol, a wrong answer is refused,
// the right one lets the guest reset the password, and the account logs in with the new one.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "../../kit/Transport/TransportTestSupport.h"
#include "TW_ChildProcess.h"
#include "KV_PlayerTest.h"
#include "TW_KitServer.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Services/AccountManagementClient.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/CompetitionClient.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Services/FriendsClient.h"
#include "kit/Services/MatchMakingClient.h"
#include "kit/Services/NATTraversalClient.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/StreamSettings.h"

namespace kitFriendsTest
{
using namespace Ostrel;
using kvPlayerTest::AccountsFixture;
using kvPlayerTest::Finish;
using kvPlayerTest::kAccessKey;

const char* const kPortVariable = "TW_KIT_FRIENDS_PORT";

// Asks for the friends' details until the test holds (at most about 30 s); whether it did.
bool WaitForFriend(CVPlayerContext& player, uint32_t pid, const std::function<bool(const DetailedFriendInformation&)>& test)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int round = 0; round < 300 && std::chrono::steady_clock::now() < end; ++round)
    {
        DetailedFriendList friends;
        ProtocolCallContext call;
        if (!player.GetGameProtocolClient()->CallGetFriendsDetails(&call, &friends))
            return false;
        if (Finish(call) != CallContext::CallSuccess)
            return false;
        for (const DetailedFriendInformation& information : friends)
            if (information.pid == pid && test(information))
                return true;
        usleep(100000);
    }
    return false;
}

struct FriendsPage : FriendsPageListener
{
    void OnFriendListChanged() override { ++changes; }
    int changes = 0;
};

class KitServerFriends : public kvPlayerTest::PlayerTest
{
};

// The second player: run only by the first one's test, in a process of its own.
TEST_F(KitServerFriends, DISABLED_SecondPlayer)
{
    const char* port = std::getenv(kPortVariable);
    ASSERT_NE(port, nullptr);
    CVLobbyBinding binding(Settings(uint16_t(std::atoi(port))));
    CVPlayerContext& player = *binding.GetPlayerContext();
    ASSERT_EQ(LogIn(player, "tailgunner", "Gunner#42"), CallContext::CallSuccess);
    // The request of principal 1000 arrives, is accepted, and the two are friends.
    ASSERT_TRUE(WaitForFriend(player, 1000, [](const DetailedFriendInformation& f) { return f.wantsFriendship; }));
    bool accepted = false;
    ProtocolCallContext accept;
    ASSERT_TRUE(player.GetFriendsClient()->AcceptFriendship(&accept, &accepted, 1000));
    ASSERT_EQ(Finish(accept), CallContext::CallSuccess);
    ASSERT_TRUE(accepted);
    ASSERT_TRUE(WaitForFriend(player, 1000, [](const DetailedFriendInformation& f) {
        return f.isFriend && f.name == "wingleader";
    }));
    CallContext logout;
    ASSERT_TRUE(player.Logout(&logout));
    EXPECT_EQ(Finish(logout), CallContext::CallSuccess);
}

TEST_F(KitServerFriends, FriendshipAskedByNameAcceptedByTheOtherProcess)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    CVLobbyBinding binding(Settings(server.GetPort()));
    CVPlayerContext& player = *binding.GetPlayerContext();
    ASSERT_EQ(LogIn(player, "wingleader", "Spitfire-Mk1a"), CallContext::CallSuccess);
    ASSERT_TRUE(player.IsLoggedIn());
    EXPECT_TRUE(player.IsConnected());
    EXPECT_FALSE(player.IsConnectionLost());
    EXPECT_EQ(player.GetPrincipalId(), 1000u);
    ASSERT_NE(player.GetAccountManagementClient(), nullptr);
    ASSERT_NE(player.GetGameProtocolClient(), nullptr);
    ASSERT_NE(player.GetMatchMakingClient(), nullptr);
    ASSERT_NE(player.GetCompetitionClient(), nullptr);
    ASSERT_NE(player.GetFriendsClient(), nullptr);
    ASSERT_NE(player.GetNATTraversalClient(), nullptr);
    // The game protocol shares the matchmaking client's connection.
    EXPECT_EQ(player.GetMatchMakingClient()->GetProtocols().back(),
              static_cast<ClientProtocol*>(player.GetGameProtocolClient()));
    FriendsPage page;
    binding.GetFriendsList().AddListener(&page);

    bool asked = false;
    ProtocolCallContext ask;
    ASSERT_TRUE(player.GetFriendsClient()->AddFriendByName(&ask, &asked, "tailgunner", 0, ""));
    ASSERT_EQ(Finish(ask), CallContext::CallSuccess);
    EXPECT_TRUE(asked);
    // Asking for oneself, or for a name nobody has, is refused.
    for (const char* name : {"wingleader", "nobody"})
    {
        bool done = true;
        ProtocolCallContext refused;
        ASSERT_TRUE(player.GetFriendsClient()->AddFriendByName(&refused, &done, name, 0, ""));
        ASSERT_EQ(Finish(refused), CallContext::CallSuccess);
        EXPECT_FALSE(done) << name;
    }
    EXPECT_TRUE(WaitForFriend(player, 1001, [](const DetailedFriendInformation& f) { return f.isPending; }));
    // The account client speaks for the logged-in player on the same secure connection.
    AccountData own;
    ProtocolCallContext data;
    ASSERT_TRUE(player.GetAccountManagementClient()->GetAccountData(&data, &own));
    ASSERT_EQ(Finish(data), CallContext::CallSuccess);
    EXPECT_EQ(own.name, "wingleader");
    // So does matchmaking: a gathering registered through the player is owned by its principal.
    {
        GatheringHolder gathering(new Gathering());
        gathering.Get()->m_description = "Channel patrol";
        ProtocolCallContext registered;
        ASSERT_TRUE(player.GetMatchMakingClient()->RegisterGathering(&registered, gathering));
        ASSERT_EQ(Finish(registered), CallContext::CallSuccess);
        bool found = false;
        GatheringHolder held;
        ProtocolCallContext find;
        ASSERT_TRUE(player.GetMatchMakingClient()->FindGatheringById(&find, &found, gathering.Get()->m_id, &held));
        ASSERT_EQ(Finish(find), CallContext::CallSuccess);
        ASSERT_TRUE(found);
        ASSERT_NE(held.Get(), nullptr);
        EXPECT_EQ(held.Get()->m_ownerValue, 1000u);
    }

    const pid_t second = twStartSelf("KitServerFriends.DISABLED_SecondPlayer",
                                     {"GTEST_ALSO_RUN_DISABLED_TESTS=1",
                                      std::string(kPortVariable) + "=" + std::to_string(server.GetPort())});
    ASSERT_GT(second, 0);
    const bool friends = WaitForFriend(player, 1001, [](const DetailedFriendInformation& f) {
        return f.isFriend && f.name == "tailgunner";
    });
    int status = -1;
    for (int round = 0; round < 600 && waitpid(second, &status, WNOHANG) == 0; ++round)
        usleep(100000);
    if (!WIFEXITED(status))
    {
        kill(second, SIGKILL);
        waitpid(second, &status, 0);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(friends);
    // The acceptance was pushed to this player: its friends page heard of it.
    EXPECT_GE(page.changes, 1);
    binding.GetFriendsList().RemoveListener(&page);

    // A statistics call of each category, with the current leaderboard key.
    binding.GetOwnLeaderboard().AddEntry(42, 4037);
    binding.GetOwnLeaderboard().SelectEntry(42);
    const ResultRange range;
    struct Category
    {
        const char* name;
        std::function<bool(ProtocolCallContext*, StatisticsOutput*)> call;
        size_t rows;
    };
    const Category categories[] = {
        {"own", [&](ProtocolCallContext* c, StatisticsOutput* o) { return CVLobbyBinding::StatsCall7(c, range, o); }, 1},
        {"friends", [&](ProtocolCallContext* c, StatisticsOutput* o) { return CVLobbyBinding::StatsCall6(c, o); }, 2},
        {"leaderboard",
         [&](ProtocolCallContext* c, StatisticsOutput* o) { return CVLobbyBinding::StatsCall17(c, range, o); }, 2},
        {"participants", [&](ProtocolCallContext* c, StatisticsOutput* o) { return CVLobbyBinding::StatsCall8(c, o); }, 0},
        {"players",
         [&](ProtocolCallContext* c, StatisticsOutput* o) { return CVLobbyBinding::StatsCall9(c, {1001, 7}, range, o); },
         1},
    };
    for (const Category& category : categories)
    {
        StatisticsOutput rows(3);
        ProtocolCallContext call;
        ASSERT_TRUE(category.call(&call, &rows)) << category.name;
        ASSERT_EQ(Finish(call), CallContext::CallSuccess) << category.name;
        EXPECT_EQ(rows.size(), category.rows) << category.name;
        if (!rows.empty())
        {
            EXPECT_FALSE(rows.front().name.IsEmpty()) << category.name;
        }
    }

    // The logout drops the current game without telling the service.
    ASSERT_TRUE(binding.GetGameContext()->CreateGame(EmbrinGame()));
    CallContext logout;
    ASSERT_TRUE(player.Logout(&logout));
    EXPECT_FALSE(binding.GetGameContext()->IsActive());
    EXPECT_EQ(Finish(logout), CallContext::CallSuccess);
    EXPECT_FALSE(player.IsLoggedIn());
    EXPECT_EQ(player.GetPrincipalId(), 0u);
    EXPECT_EQ(player.GetAccountManagementClient(), nullptr);
    EXPECT_EQ(player.GetGameProtocolClient(), nullptr);
    EXPECT_EQ(player.GetMatchMakingClient(), nullptr);
    EXPECT_EQ(player.GetFriendsClient(), nullptr);
    EXPECT_EQ(player.GetCompetitionClient(), nullptr);
    EXPECT_EQ(player.GetNATTraversalClient(), nullptr);
    StatisticsOutput rows;
    EXPECT_FALSE(CVLobbyBinding::StatsCall6(nullptr, &rows));
    CallContext again;
    EXPECT_FALSE(player.Logout(&again));
}

TEST_F(KitServerFriends, ABindingDestroyedLoggedInLogsOutFirst)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    // At the most verbose level, no line holds the password or the access key.
    kitTransportTest::LockedLogCapture log;
    EventLog::SetLevel(EventLog::Debug);
    {
        CVLobbyBinding binding(Settings(server.GetPort()));
        ASSERT_EQ(LogIn(*binding.GetPlayerContext(), "wingleader", "Spitfire-Mk1a"), CallContext::CallSuccess);
        ASSERT_TRUE(binding.GetGameContext()->CreateGame(EmbrinGame()));
        DetailedFriendList friends;
        ProtocolCallContext call;
        ASSERT_TRUE(binding.GetPlayerContext()->GetGameProtocolClient()->CallGetFriendsDetails(&call, &friends));
        EXPECT_EQ(Finish(call), CallContext::CallSuccess);
        // Settings with a key too long for the kit: refused with a message naming neither.
        binding.SetConnectionSettings(SandboxConnectionInfo::SandboxConnectionInfo_AllFrom(
            "127.0.0.1", server.GetPort(), std::string(128, 'k').c_str(), "Spitfire-Mk1a"));
        EXPECT_STREQ(AccessKey::Get().CStr(), kAccessKey);
    }
    EXPECT_EQ(CVLobbyBinding::GetInstance(), nullptr);
    EXPECT_TRUE(log.Contains("access key is refused"));
    for (const std::string& line : log.Lines())
    {
        EXPECT_EQ(line.find("Spitfire-Mk1a"), std::string::npos) << line;
        EXPECT_EQ(line.find(kAccessKey), std::string::npos) << line;
        EXPECT_EQ(line.find("kkkkkkkk"), std::string::npos) << line;
    }
    // The same account logs in again at once: the first session ended cleanly.
    CVLobbyBinding again(Settings(server.GetPort()));
    EXPECT_EQ(LogIn(*again.GetPlayerContext(), "wingleader", "Spitfire-Mk1a"), CallContext::CallSuccess);
}

TEST_F(KitServerFriends, ARefusedLoginLeavesNoClients)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    CVLobbyBinding binding(Settings(server.GetPort()));
    CVPlayerContext& player = *binding.GetPlayerContext();
    // No account is called "guest" here.
    CallContext guest;
    ASSERT_TRUE(player.LoginAsGuest(&guest));
    EXPECT_EQ(Finish(guest), CallContext::CallFailure);
    EXPECT_EQ(LogIn(player, "wingleader", "wrong"), CallContext::CallFailure);
    EXPECT_FALSE(player.IsLoggedIn());
    EXPECT_EQ(player.GetPrincipalId(), 0u);
    EXPECT_EQ(player.GetGameProtocolClient(), nullptr);
    EXPECT_EQ(player.GetFriendsClient(), nullptr);
    EXPECT_EQ(player.GetMatchMakingClient(), nullptr);
    EXPECT_EQ(player.GetAccountManagementClient(), nullptr);
}

TEST_F(KitServerFriends, PasswordRecoveryThroughTheGameProtocol)
{
    const char* const guestPassword = "r3kwmpzoqla";
    const char* const email = "dolfo@jg26.example";
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    CVLobbyBinding binding(
        SandboxConnectionInfo::SandboxConnectionInfo_AllFrom("127.0.0.1", server.GetPort(), kAccessKey, guestPassword));
    CVPlayerContext& player = *binding.GetPlayerContext();
    // The account the account states fill in, created through the player context.
    AccountInfo& account = player.GetAccountInfo();
    account.GetName() = "Galland";
    account.GetPassword() = "Galland-JG26";
    account.accountData.email = email;
    account.GetSecretQuestion() = "Favourite smoke?";
    account.GetAnswer() = "Havana-Cigar";
    ProtocolCallContext tooEarly;
    EXPECT_FALSE(player.CreateAccount(&tooEarly)) << "no account client before a login";
    CallContext guest;
    ASSERT_TRUE(player.LoginAsGuest(&guest));
    ASSERT_EQ(Finish(guest), CallContext::CallSuccess);
    ASSERT_NE(player.GetAccountManagementClient(), nullptr);
    {
        ProtocolCallContext create;
        ASSERT_TRUE(player.CreateAccount(&create));
        ASSERT_EQ(Finish(create), CallContext::CallSuccess) << std::hex << create.GetResult().GetReturnCode();
    }
    EmbrinProtocolClient& game = *player.GetGameProtocolClient();
    String question;
    ProtocolCallContext ask;
    ASSERT_TRUE(game.CallGetSecretQuestion(&ask, "Galland", email, &question));
    ASSERT_EQ(Finish(ask), CallContext::CallSuccess);
    EXPECT_EQ(question, "Favourite smoke?");
    // A name and e-mail that do not belong together get no question.
    ProtocolCallContext mismatched;
    ASSERT_TRUE(game.CallGetSecretQuestion(&mismatched, "Galland", "other@mail.example", &question));
    EXPECT_EQ(Finish(mismatched), CallContext::CallFailure);

    ProtocolCallContext wrong;
    ASSERT_TRUE(game.CallAnswerSecretQuestion(&wrong, "Galland", email, "Pipe"));
    EXPECT_EQ(Finish(wrong), CallContext::CallFailure);
    EXPECT_EQ(wrong.GetResult().GetReturnCode(), 0x80010006u);
    // Refused while no right answer was given in this session.
    ProtocolCallContext early;
    ASSERT_TRUE(player.GetAccountManagementClient()->ChangePasswordByGuest(&early, "Galland", email, "stolen"));
    EXPECT_EQ(Finish(early), CallContext::CallFailure);

    ProtocolCallContext right;
    ASSERT_TRUE(game.CallAnswerSecretQuestion(&right, "Galland", email, "Havana-Cigar"));
    ASSERT_EQ(Finish(right), CallContext::CallSuccess);
    ProtocolCallContext reset;
    ASSERT_TRUE(player.GetAccountManagementClient()->ChangePasswordByGuest(&reset, "Galland", email, "Galland-JV44"));
    ASSERT_EQ(Finish(reset), CallContext::CallSuccess) << std::hex << reset.GetResult().GetReturnCode();
    CallContext logout;
    ASSERT_TRUE(player.Logout(&logout));
    ASSERT_EQ(Finish(logout), CallContext::CallSuccess);

    EXPECT_EQ(LogIn(player, "Galland", "Galland-JG26"), CallContext::CallFailure);
    ASSERT_EQ(LogIn(player, "Galland", "Galland-JV44"), CallContext::CallSuccess);
    EXPECT_NE(player.GetPrincipalId(), 0u);
    CallContext last;
    ASSERT_TRUE(player.Logout(&last));
    EXPECT_EQ(Finish(last), CallContext::CallSuccess);
}
}  // namespace kitFriendsTest
