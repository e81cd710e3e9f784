// The local-network lobby in one process: queued states and their exit work, the Connecting
// timeout, the host's discovery reading interval, cancelling, lobby-ended messages, creating a
// game, the lost interface and the found-game queries. Discovery sockets are bound to free ports
// and aimed at 127.0.0.1: nothing is broadcast.

#include "NG_LobbyTestSupport.h"
#include "Network/NG_ErrorManager.h"
#include "Network/Lobby/NG_LanLobby.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "TW_TestSupport.h"
#include "Utility/CR_Time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace nglanlobbytest
{
// Also notes how many options the last error offered.
struct ErrorRecorder : ngtest::ErrorRecorder
{
    // Notes the option count first and then passes the error on to the shared recorder, so the
    // list of error ids that the tests compare is still kept.
    void OnErrorRaised(ngError& error) override
    {
        m_lastOptions = error.GetOptionCount();
        ngtest::ErrorRecorder::OnErrorRaised(error);
    }
    // Starts at -1 so that "no error yet" differs from an error raised with 0 options, which the
    // lost-interface test expects.
    int32_t m_lastOptions = -1;
};
using ngtest::LobbyFixture;
using ngtest::SentChunk;

// The clock of these tests in nanoseconds. It stands still unless Advance moves it, so timeouts
// are tested without waiting.
uint64_t s_nanoseconds = 0;
uint64_t TestCounter()
{
    return s_nanoseconds;
}

// The recorders below are free functions bound to delegates, so their results are kept at
// namespace scope. SetUp empties them, because they outlive a single test.
std::vector<ngLobbyStateChange> s_changes;
void RecordChange(ngLobbyStateChange* change)
{
    s_changes.push_back(*change);
}
std::vector<bool> s_joinResults;
void OnJoinResult(bool* result)
{
    s_joinResults.push_back(*result);
}
std::vector<int32_t> s_ended;
void OnLobbyEnded(int32_t* reason)
{
    s_ended.push_back(*reason);
}

// Counts occurrences of a text. The search resumes one character after each hit, so overlapping
// ones count too: "aa" occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Adds to the shared lobby fixture a hand-driven clock, recorders for state changes, join results,
// lobby ends and errors, and helpers that bring the LAN lobby to Initialised or to InLobby as a
// host.
class ngLanLobbyTest : public LobbyFixture
{
protected:
    void SetUp() override
    {
        // The test clock starts at the real one, so that the engine's seconds stay small.
        s_nanoseconds = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
        // Installed before the base set-up creates the engine objects, so that they see the test
        // clock from their first reading on.
        crTime_SetCounterSource(TestCounter);
        LobbyFixture::SetUp();
        m_lan = static_cast<ngLanLobby*>(m_system->GetLanLobby());
        m_system->SetActiveLobby(m_lan);
        m_lan->GetDiscovery().SetBindPorts(0, 0);
        m_lan->GetDiscovery().SetDestination(htonl(INADDR_LOOPBACK), 9, 9);
        // Needed because one test runs TearDown and SetUp itself between its cases, with the same
        // recorder object.
        m_errors.m_ids.clear();
        m_system->GetErrorManager()->AddListener(&m_errors);
        m_lan->AddStateChangeListener(crDelegate<ngLobbyStateChange>(&RecordChange));
        m_lan->m_joinResult = crDelegate<bool>(&OnJoinResult);
        m_lan->m_lobbyEnded = crDelegate<int32_t>(&OnLobbyEnded);
        // Cleared after the lobby has been made active and the delegates bound, so a test starts
        // with no recorded events.
        s_changes.clear();
        s_joinResults.clear();
        s_ended.clear();
    }
    // The listener is removed while the error manager still exists, and the test clock is given up
    // after the base fixture has taken the engine down.
    void TearDown() override
    {
        m_system->GetErrorManager()->RemoveListener(&m_errors);
        m_system->SetActiveLobby(nullptr);
        LobbyFixture::TearDown();
        crTime_SetCounterSource(nullptr);
    }
    // Moves the clock and nothing else. The lobby notices at its next Update, so tests pair the
    // two calls.
    void Advance(float seconds) { s_nanoseconds += uint64_t(double(seconds) * 1e9); }
    // Queues the Initialised state and runs the one update that enters it. The recorded change is
    // then dropped, so tests count their own changes from zero.
    void Initialise()
    {
        m_lan->Initialise(0);
        m_lan->Update();
        ASSERT_EQ(m_lan->GetCurrentState(), ngLobbyState_Initialised);
        s_changes.clear();
    }
    // A hosted game in InLobby with the transport host up.
    void Host()
    {
        // The transport host has to be running before the game is created, because the created
        // game takes its port from the transport.
        ASSERT_EQ(m_system->GetTransport()->StartHostOnGamePort(ngRudp_GetGameVersion()), ngRudpStatus_Done);
        ngtest::SignInLanUser(0, "Host", 1);
        Initialise();
        ngLobby_GameDetails details;
        details.m_publicSlots = 4;
        ASSERT_TRUE(m_lan->CreateGame(details));
        // Two updates are needed: the first enters CreatingGame, whose work queues InLobby, and
        // the second enters InLobby.
        m_lan->Update();
        m_lan->Update();
        ASSERT_EQ(m_lan->GetCurrentState(), ngLobbyState_InLobby);
    }

    ngLanLobby* m_lan = nullptr;
    ErrorRecorder m_errors;
};

TEST_F(ngLanLobbyTest, TheSystemMakesTheLanLobbyWithAnEmptyList)
{
    EXPECT_EQ(m_lan->GetName(), "lan lobby");
    EXPECT_EQ(m_lan->GetCurrentState(), ngLobbyState_Uninitialised);
    EXPECT_EQ(m_lan->GetMaxFoundGames(), 32);
    EXPECT_EQ(m_lan->GetFoundGameCount(), 0);
    EXPECT_FALSE(m_lan->SupportsPrivateSlots());
    EXPECT_FALSE(m_lan->GetDiscovery().HasSocket());
    EXPECT_TRUE(m_lan->GetDiscovery().IsAnswering());
    std::vector<std::string> names;
    m_lan->GetFoundGameNames(names);
    // The name list has one entry for each possible game, even with no game found.
    EXPECT_EQ(names.size(), 32u);
    Initialise();
    EXPECT_EQ(m_lan->GetLocalUserIndex(), 0);
    // Shutdown takes effect at once: the user index and the state are reset without another
    // update.
    m_lan->Shutdown();
    EXPECT_EQ(m_lan->GetLocalUserIndex(), -1);
    EXPECT_EQ(m_lan->GetCurrentState(), ngLobbyState_Uninitialised);
}

TEST_F(ngLanLobbyTest, OfTwoQueuedStatesOnlyTheSecondIsEnteredAndExitWorkRunsOnceInTheUpdate)
{
    Initialise();
    {
        // Queued between updates: entered at the next update, with no exit work of Initialised.
        twLogCapture capture;
        m_lan->BrowseGames();
        // The queue holds one state, so this replaces the browsing state queued just before it,
        // and the browsing state's work never runs.
        m_lan->QueueState(ngLobbyState_GameEnded);
        m_lan->Update();
        EXPECT_EQ(m_lan->GetCurrentState(), ngLobbyState_GameEnded);
        ASSERT_EQ(s_changes.size(), 1u);
        EXPECT_EQ(s_changes[0].m_newState, ngLobbyState_GameEnded);
        EXPECT_EQ(Count(capture.Text(), "SimpleLobbyManager exiting state"), 0u);
        EXPECT_FALSE(m_lan->GetDiscovery().HasSocket()) << "browsing never started";
    }
    {
        // Queued by the state's own work: the exit work runs once, at the end of that update.
        ASSERT_EQ(m_system->GetTransport()->StartHostOnGamePort(ngRudp_GetGameVersion()), ngRudpStatus_Done);
        twLogCapture capture;
        ngLobby_GameDetails details;
        details.m_publicSlots = 2;
        m_lan->CreateGame(details);
        m_lan->Update();
        EXPECT_EQ(m_lan->GetCurrentState(), ngLobbyState_CreatingGame);
        // One update enters CreatingGame, does its work and runs its exit work, yet the current
        // state changes at the next update. In between, the current and the queued state differ.
        EXPECT_EQ(m_lan->GetQueuedState(), ngLobbyState_InLobby);
        EXPECT_EQ(Count(capture.Text(), "SimpleLobbyManager exiting state: ngLobbyState_CreatingGame"), 1u);
    }
}

TEST_F(ngLanLobbyTest, NoHostWithinSevenAndAHalfSecondsOfConnectingEndsTheJoinOnce)
{
    Initialise();
    ngLobby_GameDetails game;
    game.m_hostAddress = htonl(INADDR_LOOPBACK);
    // No lobby host is set up for this address and port, so the time limit is what has to end the
    // join.
    game.m_hostPort = 9;
    game.SetName("Nobody");
    m_lan->JoinGame(game);
    m_lan->Update();
    ASSERT_EQ(m_lan->GetCurrentState(), ngLobbyState_Connecting);
    EXPECT_STREQ(m_lan->GetGameDetails().GetName(), "Nobody");
    // The state's time is a float difference of the engine's seconds, a few ulps off 7.5 s
    // exactly, so the step below the limit keeps a margin.
    Advance(7.45f);
    m_lan->Update();
    EXPECT_EQ(m_lan->GetQueuedState(), ngLobbyState_Connecting) << "7.45 s is not yet past";
    EXPECT_TRUE(m_errors.m_ids.empty());
    // Brings the total to 7.6 s, clearly past the limit of 7.5 s.
    Advance(0.15f);
    m_lan->Update();
    // The timeout queues Initialised but does not enter it. That takes the next update.
    EXPECT_EQ(m_lan->GetCurrentState(), ngLobbyState_Connecting);
    EXPECT_EQ(m_lan->GetQueuedState(), ngLobbyState_Initialised);
    m_lan->Update();
    EXPECT_EQ(m_lan->GetCurrentState(), ngLobbyState_Initialised);
    // Lets much more than another full limit pass, to show that neither the error nor the failed
    // join result is repeated.
    Advance(10.0f);
    m_lan->Update();
    EXPECT_EQ(m_errors.m_ids, std::vector<ngErrorID>{ngErrorID_GameJoinResult_JoinTimeout});
    EXPECT_EQ(m_errors.m_lastOptions, 1) << "raised with the dismiss option (flags 8)";
    EXPECT_EQ(s_joinResults, std::vector<bool>{false});
}

TEST_F(ngLanLobbyTest, ACreatedGameStoresAddressZeroItsOwnPortAndNoPrivateSlots)
{
    ASSERT_EQ(m_system->GetTransport()->StartHostOnGamePort(ngRudp_GetGameVersion()), ngRudpStatus_Done);
    Initialise();
    ngLobby_GameDetails details;
    // Address, port and private slots are given values that must not survive, so the checks below
    // show that the lobby replaces them.
    details.m_hostAddress = 0x01020304;
    details.m_hostPort = 4444;
    details.m_privateSlots = 3;
    details.m_publicSlots = 6;
    details.SetName("Mine");
    ASSERT_TRUE(m_lan->CreateGame(details));
    const ngLobby_GameDetails& stored = m_lan->GetGameDetails();
    EXPECT_EQ(stored.m_hostAddress, 0u);
    // Compared with the transport's actual port, not with the 4444 passed in. It is the port that
    // joiners must connect to.
    EXPECT_EQ(stored.m_hostPort, m_system->GetTransport()->GetLocalPort());
    EXPECT_NE(stored.m_hostPort, 0);
    EXPECT_EQ(stored.m_privateSlots, 0);
    EXPECT_EQ(stored.m_publicSlots, 6);
    EXPECT_STREQ(stored.GetName(), "Mine");
    EXPECT_TRUE(m_system->IsHost());
}

TEST_F(ngLanLobbyTest, AHostInLobbyReadsDiscoveryAtMostOncePerHalfSecond)
{
    Host();
    EXPECT_TRUE(m_lan->GetDiscovery().HasSocket()) << "the host opens its discovery socket in InLobby";
    EXPECT_EQ(ngPlayerManager::GetInstance()->GetActivePlayerCount(), 1) << "the host's own player";
    // The advances add up. At 0.25 s and 0.49 s the half second is not over; at 0.51 s discovery
    // is read; at 0.91 s just 0.4 s have passed since then; at 1.11 s it is 0.6 s, so it is read
    // again.
    const struct
    {
        float advance;
        float lastRead;
    } steps[] = {{0.25f, 0.0f}, {0.24f, 0.0f}, {0.02f, 0.51f}, {0.4f, 0.51f}, {0.2f, 1.11f}};
    for (const auto& step : steps)
    {
        Advance(step.advance);
        m_lan->Update();
        EXPECT_NEAR(m_lan->GetLastDiscoveryTime(), step.lastRead, 1e-3);
    }
}

TEST_F(ngLanLobbyTest, CancelInInitialisedSendsNothingAndKeepsTheState)
{
    ClientMesh();
    Initialise();
    m_lan->CancelLobby();
    // A client's connection 0 leads to its host, so an empty list means that the host was told
    // nothing.
    EXPECT_TRUE(Sent(0).empty());
    EXPECT_EQ(m_lan->GetQueuedState(), ngLobbyState_Initialised);
    EXPECT_EQ(m_lan->GetEndReason(), 0);
}

TEST_F(ngLanLobbyTest, AClientTakesLobbyEndedOnlyFromTheHost)
{
    // The first and third rows use the same reason, 4, from different nodes, which shows that the
    // sender decides whether the message counts. From the host, reasons 1 and 2 raise an error,
    // while 4 calls the lobby-ended delegate and queues CancelLobby.
    const struct
    {
        const char* name;
        ngPeerNodeId from;
        int32_t reason;
        std::vector<ngErrorID> errors;
        size_t ended;
        bool cancels;
    } cases[] = {
        {"from another client", 1, 4, {}, 0, false},
        {"cancelled by the host", 0, 1, {ngErrorID_Session_ConnectionToHostLost}, 0, false},
        {"kicked", 0, 4, {}, 1, true},
        {"ended for another reason", 0, 2, {ngErrorID_GameJoinResult_MatchDoesNotExist}, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh lobby and empty recorders, so the fixture is rebuilt inside the
        // test. The framework's own TearDown then handles the last one.
        TearDown();
        SetUp();
        ClientMesh();
        Initialise();
        m_lan->QueueState(ngLobbyState_LobbyEnded);
        m_lan->Update();
        m_lan->OnReceiveLobbyEnded(c.from, c.reason);
        EXPECT_EQ(m_errors.m_ids, c.errors);
        EXPECT_EQ(s_ended.size(), c.ended);
        EXPECT_EQ(m_lan->GetQueuedState() == ngLobbyState_CancelLobby, c.cancels);
    }
}

TEST_F(ngLanLobbyTest, TheHostIgnoresLobbyEndedAndTransitionToStarting)
{
    Host();
    twLogCapture capture;
    m_lan->OnReceiveLobbyEnded(1, 1);
    m_lan->OnReceiveTransitionToStarting(0);
    EXPECT_EQ(m_lan->GetQueuedState(), ngLobbyState_InLobby);
    EXPECT_TRUE(m_errors.m_ids.empty());
    m_lan->StartGame();
    // The end reason is already set by StartGame, before the update that enters GameStarting.
    EXPECT_EQ(m_lan->GetEndReason(), ngLobbyEnd_HostEnded);
    m_lan->Update();
    EXPECT_EQ(m_lan->GetCurrentState(), ngLobbyState_GameStarting);
    EXPECT_TRUE(m_lan->GetTransitionToStarting());
    EXPECT_TRUE(ngPlayerManager::GetInstance()->GetPlayer(0)->m_ready) << "every active player is ready";
}

// A full game: the fifteenth joiner is node 15 on connection 14 (sixteen nodes, fifteen
// connections); it is told too.
TEST_F(ngLanLobbyTest, TheHostTellsTheLastNodeOfAFullGameThatItIsStarting)
{
    Host();
    HostMesh();
    Node(15, &Bind(14, 2015));
    ASSERT_EQ(m_peers->GetConnectionCount(), 15);
    ngPlayerManager* players = ngPlayerManager::GetInstance();
    // Adds players until slot 1 exists. The host's own player is already in slot 0.
    while (players->GetPlayerCount() < 2)
        players->AddPlayer(0, 100 + players->GetPlayerCount(), ngInvalidId, "Joiner");
    ngPlayer* last = players->GetPlayer(1);
    // Node and active flag are set by hand, as no real joiner takes part. The host sends the
    // message to active players, by their node.
    last->m_peerNodeId = 15;
    last->m_active = true;
    // Reading the sent chunks also removes them, so this call throws away earlier traffic and the
    // count below covers the start alone.
    Sent(14);
    m_lan->StartGame();
    m_lan->Update();
    ASSERT_EQ(m_lan->GetCurrentState(), ngLobbyState_GameStarting);
    int told = 0;
    for (const SentChunk& chunk : Sent(14))
        told += chunk.type == "ngMessage_LobbyTransitionToStarting" ? 1 : 0;
    EXPECT_EQ(told, 1);
}

// Each player in the game is told once that it is starting, also one who joins the game under
// way (when joining is still open), and again a player who comes back on a node that had left.
TEST_F(ngLanLobbyTest, TheHostTellsEachPlayerOnceThatTheGameIsStartingLateJoinersToo)
{
    Host();
    HostMesh();
    const auto place = [](uint32_t slot, ngPeerNodeId node, bool active) { PlacePlayer(slot, node, active); };
    const auto told = [this](ngPeerConnectionId c) { return StartingMessagesSent(c); };
    // Node n sits on connection n - 1 here, so the player on node 1 is checked with told(0) and
    // the one on node 2 with told(1). The second is inactive at first and must not be told yet.
    place(1, 1, true);
    place(2, 2, false);
    Sent(0);
    Sent(1);
    m_lan->StartGame();
    m_lan->Update();
    ASSERT_EQ(m_lan->GetCurrentState(), ngLobbyState_GameStarting);
    EXPECT_EQ(told(0), 1);
    EXPECT_EQ(told(1), 0);
    m_lan->SetGamePlaying();
    m_lan->Update();
    // Extra updates in GamePlaying give the host the chance to repeat itself, which the next check
    // rules out.
    m_lan->Update();
    ASSERT_EQ(m_lan->GetCurrentState(), ngLobbyState_GamePlaying);
    EXPECT_EQ(told(0), 0) << "told once";
    place(2, 2, true);
    m_lan->Update();
    EXPECT_EQ(told(1), 1) << "the late joiner";
    m_lan->Update();
    EXPECT_EQ(told(1), 0);
    place(1, 1, false);
    // This update must run while the player is inactive. It lets the host see that the node has
    // left and forget that it was told; without it the return would go unnoticed.
    m_lan->Update();
    place(1, 1, true);
    m_lan->Update();
    EXPECT_EQ(told(0), 1) << "the node came back";
    // The game has ended: nobody joins it any more.
    place(2, 2, false);
    // The host forgets node 2 here, so the silence checked at the end comes from the cleared
    // starting flag and not from the node having been told before.
    m_lan->Update();
    m_lan->SetTransitionToStarting(false);
    place(2, 2, true);
    m_lan->Update();
    EXPECT_EQ(told(1), 0);
}

// A joiner that hears the host's start before it is in the lobby keeps it (taken in the lobby:
// the late joiner of the process tests); one that then loses its host forgets it.
TEST_F(ngLanLobbyTest, AStartHeardBeforeTheLobbyIsForgottenWhenTheJoinFallsBack)
{
    ClientMesh();
    Initialise();
    // No transport connection here: the joiner has lost its host and falls back.
    ASSERT_FALSE(m_lan->IsConnectedToHost());
    m_lan->QueueState(ngLobbyState_RetrievingGameInfo);
    m_lan->Update();
    ASSERT_EQ(m_lan->GetCurrentState(), ngLobbyState_RetrievingGameInfo);
    // Sent as from node 0, the host, so the message is genuine and is held back because of the
    // state the lobby is in.
    m_lan->OnReceiveTransitionToStarting(0);
    EXPECT_EQ(m_lan->GetQueuedState(), ngLobbyState_Initialised) << "not started outside the lobby";
    m_lan->Update();
    ASSERT_EQ(m_lan->GetCurrentState(), ngLobbyState_Initialised);
    // Enters the lobby again without a new message. A start still remembered from the failed join
    // would queue GameStarting in this update.
    m_lan->QueueState(ngLobbyState_InLobby);
    m_lan->Update();
    EXPECT_NE(m_lan->GetQueuedState(), ngLobbyState_GameStarting);
}

TEST_F(ngLanLobbyTest, ALostInterfaceRaisesErrorThirtyFourAndResets)
{
    Host();
    // Called through the system's active lobby, which SetUp made the LAN lobby. No update follows,
    // so the reset has to be complete when the call returns.
    m_system->GetActiveLobby()->HandleNetworkInterfaceLost();
    EXPECT_EQ(m_errors.m_ids, std::vector<ngErrorID>{ngErrorID_NetworkInterfaceDisconnected});
    EXPECT_EQ(m_errors.m_lastOptions, 0) << "raised with no options";
    EXPECT_EQ(m_lan->GetCurrentState(), ngLobbyState_Uninitialised);
    EXPECT_EQ(m_lan->GetQueuedState(), ngLobbyState_Uninitialised);
}

TEST_F(ngLanLobbyTest, EnablingAndDisablingJoinsIsTheHostsAlone)
{
    Initialise();
    m_lan->DisableJoining();
    EXPECT_TRUE(m_lan->GetDiscovery().IsAnswering()) << "a client changes nothing";
    Host();
    // As host, one call closes both ways in: discovery stops answering, so new players no longer
    // find the game, and the player management turns down those who try to join. EnableJoining
    // must open both again.
    m_lan->DisableJoining();
    EXPECT_FALSE(m_lan->GetDiscovery().IsAnswering());
    EXPECT_FALSE(m_lan->GetPlayerManagement().IsAcceptingJoins());
    m_lan->EnableJoining();
    EXPECT_TRUE(m_lan->GetDiscovery().IsAnswering());
    EXPECT_TRUE(m_lan->GetPlayerManagement().IsAcceptingJoins());
}
}  // namespace nglanlobbytest
