// The lobby base: queued states entered at the next update, the listeners, losing the host or
// another peer, the reset, and the broadcasting of changed game details and players.

#include "NG_LobbyTestSupport.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_TrafficStatistics.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using ngtest::LobbyFixture;

// Keeps the ids in the order the errors are raised, repeats included. The tests compare the whole
// vector, so a second raise of the same error shows up as well as a wrong one.
struct ErrorCounter : ngErrorListener
{
    void OnErrorRaised(ngError& error) override
    {
        m_ids.push_back(error.GetId());
        error.Claim();
    }
    std::vector<ngErrorID> m_ids;
};

// The delegates here are built from plain functions, which carry no pointer to the test object.
// What they hear is therefore kept at namespace scope, and SetUp must clear it because it outlives
// the single test.
std::vector<ngLobbyStateChange> s_changes;
void RecordChange(ngLobbyStateChange* change)
{
    // Stored by value, so the checks made after Update do not depend on how long the lobby keeps
    // the object it passed.
    s_changes.push_back(*change);
}

int32_t s_lobbyEndedCalls = 0;
int32_t s_reasonGiven = -1;
int32_t s_reasonToSet = -1;  // -1: the listener leaves the end reason alone
ngLobby* s_listeningLobby = nullptr;
void OnLobbyEnded(int32_t* reason)
{
    ++s_lobbyEndedCalls;
    // Read before SetEndReason below, so it holds the reason the lobby passed in even when the
    // listener then changes it.
    s_reasonGiven = *reason;
    if (s_reasonToSet >= 0)
        s_listeningLobby->SetEndReason(s_reasonToSet);
}

int32_t s_detailsChanged = 0;
void OnDetailsChanged(void*)
{
    ++s_detailsChanged;
}

class ngLobbyTest : public LobbyFixture
{
protected:
    // The base goes first because it supplies the m_lobby and m_system used below. Some tests call
    // TearDown and SetUp themselves to start a table row afresh, so the counters and sentinels
    // have to be put back here and not only where they are defined.
    void SetUp() override
    {
        LobbyFixture::SetUp();
        s_changes.clear();
        s_lobbyEndedCalls = 0;
        s_reasonGiven = -1;
        s_reasonToSet = -1;
        s_detailsChanged = 0;
        s_listeningLobby = m_lobby.get();
        m_errors.m_ids.clear();
        m_system->GetErrorManager()->AddListener(&m_errors);
    }
    void TearDown() override
    {
        // Taken out while m_system is still set up; the base's TearDown comes after it, the
        // reverse of the order in SetUp.
        m_system->GetErrorManager()->RemoveListener(&m_errors);
        LobbyFixture::TearDown();
    }
    // Queues the state and runs one update, which also runs that state's own work, so a following
    // state may already be queued on return. A failed ASSERT in here leaves this helper but not
    // the test that called it.
    void Enter(int32_t state)
    {
        m_lobby->QueueState(state);
        m_lobby->Update();
        ASSERT_EQ(m_lobby->GetCurrentState(), state);
    }
    ErrorCounter m_errors;
};
}  // namespace

TEST_F(ngLobbyTest, TheThirteenStatesAreNamedInTheStateLogLines)
{
    const char* const names[] = {"ngLobbyState_Uninitialised",  "ngLobbyState_Initialised",
                                 "ngLobbyState_CreatingGame",   "ngLobbyState_BrowsingGames",
                                 "ngLobbyState_Connecting",     "ngLobbyState_RetrievingGameInfo",
                                 "ngLobbyState_InLobby",        "ngLobbyState_LobbyEnded",
                                 "ngLobbyState_GameStarting",   "ngLobbyState_GamePlaying",
                                 "ngLobbyState_GameEnded",      "ngLobbyState_CancelLobby",
                                 "ngLobbyState_QuittingCreateGame"};
    // An ASSERT, because the loop below indexes names by the state's value: a state added without
    // a name would read past the end of the array.
    ASSERT_EQ(sizeof(names) / sizeof(names[0]), size_t(ngLobbyState_Count));
    for (int32_t state = 0; state < ngLobbyState_Count; ++state)
    {
        std::string name;
        ngLobby::GetStateName(state, name);
        EXPECT_EQ(name, names[state]);
        twLogCapture capture;
        // No update runs in this loop, so the lobby stays in ngLobbyState_Uninitialised. The first
        // pass queues that very state and still expects the line: the log is written even when the
        // queued state is the current one. The capture is made anew for each state, so a line from
        // an earlier pass cannot satisfy the search.
        m_lobby->QueueState(state);
        EXPECT_NE(capture.Text().find(std::string("ngLobby queued transition to state ") + names[state]),
                  std::string::npos)
            << capture.Text();
    }
    // The thirteen states have the values 0 to 12, so 13 is the first value past the end and -1
    // the one just before the start.
    EXPECT_STREQ(ngLobby::GetStateName(13), "ngLobbyState_Invalid");
    EXPECT_STREQ(ngLobby::GetStateName(-1), "ngLobbyState_Invalid");
}

TEST_F(ngLobbyTest, QueuedStatesAreEnteredAtTheNextUpdateAndTheLastOneWins)
{
    m_lobby->AddStateChangeListener(crDelegate<ngLobbyStateChange>(&RecordChange));
    m_lobby->Initialise(0);
    EXPECT_EQ(m_lobby->GetCurrentState(), ngLobbyState_Uninitialised) << "nothing before the update";
    m_lobby->Update();
    EXPECT_EQ(m_lobby->GetCurrentState(), ngLobbyState_Initialised);
    // Two queued states: only the second is entered.
    m_lobby->BrowseGames();
    m_lobby->QueueState(ngLobbyState_Connecting);
    m_lobby->Update();
    EXPECT_EQ(m_lobby->GetCurrentState(), ngLobbyState_Connecting);
    // Queuing the current state queues nothing: no transition, no listener call.
    m_lobby->QueueState(ngLobbyState_Connecting);
    m_lobby->Update();
    // Two changes in all: Uninitialised to Initialised, then Initialised to Connecting. The
    // browsing state was replaced before the update and leaves no trace, and the old state of the
    // second change is the one really left.
    ASSERT_EQ(s_changes.size(), 2u);
    EXPECT_EQ(s_changes[0].m_newState, ngLobbyState_Initialised);
    EXPECT_EQ(s_changes[0].m_oldState, ngLobbyState_Uninitialised);
    EXPECT_EQ(s_changes[1].m_newState, ngLobbyState_Connecting);
    EXPECT_EQ(s_changes[1].m_oldState, ngLobbyState_Initialised);
    // A queued state undone before the update is not entered.
    m_lobby->StopBrowsing();
    m_lobby->QueueState(ngLobbyState_Connecting);
    m_lobby->Update();
    EXPECT_EQ(s_changes.size(), 2u);
    // A removed listener hears nothing more.
    EXPECT_TRUE(m_lobby->RemoveStateChangeListener(crDelegate<ngLobbyStateChange>(&RecordChange)));
    EXPECT_FALSE(m_lobby->RemoveStateChangeListener(crDelegate<ngLobbyStateChange>(&RecordChange)));
    Enter(ngLobbyState_Initialised);
    EXPECT_EQ(s_changes.size(), 2u);
}

TEST_F(ngLobbyTest, ATransitionRunsBeforeTheStateWorkOfTheSameUpdate)
{
    Enter(ngLobbyState_Initialised);
    ngLobby_GameDetails details;
    EXPECT_TRUE(m_lobby->CreateGame(details));
    // Creating takes two updates. The first enters CreatingGame and its work queues InLobby; that
    // transition has to wait for the next update, because the transition step of this one has
    // already run.
    m_lobby->Update();
    // CreatingGame was entered and its work (the game is ready) ran in the same update.
    EXPECT_EQ(m_lobby->GetCurrentState(), ngLobbyState_CreatingGame);
    EXPECT_EQ(m_lobby->GetQueuedState(), ngLobbyState_InLobby);
    m_lobby->Update();
    EXPECT_EQ(m_lobby->GetCurrentState(), ngLobbyState_InLobby);
    // The network system's update runs the active lobby.
    m_lobby->StartGame();
    m_system->Update();
    EXPECT_EQ(m_lobby->GetCurrentState(), ngLobbyState_GameStarting);
    m_lobby->SetGamePlaying();
    m_system->Update();
    EXPECT_EQ(m_lobby->GetCurrentState(), ngLobbyState_GamePlaying);
    // Cancelled: back to Initialised once no connection is left.
    m_lobby->CancelLobby();
    m_system->Update();
    EXPECT_EQ(m_lobby->GetCurrentState(), ngLobbyState_CancelLobby);
    m_system->Update();
    EXPECT_EQ(m_lobby->GetCurrentState(), ngLobbyState_Initialised);
}

// Each row gives the end reason held before the loss, what the listener sets, and the errors and
// reason that result. A reason of 1 held beforehand silences the error even if the listener then
// sets 2, and the final reason is again 1. A reason of 4, whether held before or set by the
// listener, survives and picks the kicked error. A reason of 2 is replaced by 1.
TEST_F(ngLobbyTest, LosingTheHostEndsTheLobbyOnceWithTheRightError)
{
    const struct
    {
        const char* name;
        int32_t reasonBefore;
        int32_t listenerSets;  // -1: untouched
        std::vector<ngErrorID> errors;
        int32_t reasonAfter;
    } cases[] = {
        {"no reason: connection to host lost", 0, -1, {ngErrorID_Session_ConnectionToHostLost}, 1},
        {"already cancelled: no error", 1, -1, {}, 1},
        {"kicked: error 4 and reason 4 kept", 4, -1, {ngErrorID_GameJoinResult_ErrorYouHaveBeenKicked}, 4},
        {"host ended: lost host", 2, -1, {ngErrorID_Session_ConnectionToHostLost}, 1},
        {"the listener says kicked", 0, 4, {ngErrorID_GameJoinResult_ErrorYouHaveBeenKicked}, 4},
        {"cancelled before, the listener changes it", 1, 2, {}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Rebuilds the fixture for the row; the first pass takes down the one the framework has
        // just set up. The row's values must be applied after SetUp, which puts s_reasonToSet back
        // to -1.
        TearDown();
        SetUp();
        ClientMesh();
        Enter(ngLobbyState_InLobby);
        m_lobby->m_lobbyEnded = crDelegate<int32_t>(&OnLobbyEnded);
        m_lobby->SetEndReason(c.reasonBefore);
        s_reasonToSet = c.listenerSets;
        m_lobby->OnPeerDisconnect(0);
        EXPECT_EQ(s_lobbyEndedCalls, 1);
        // The delegate is handed 1 in every row, even where the lobby already holds 4. The reason
        // held before reaches the result through GetEndReason and not through this argument.
        EXPECT_EQ(s_reasonGiven, 1);
        EXPECT_TRUE(m_lobby->IsLobbyEndPosted());
        EXPECT_EQ(m_errors.m_ids, c.errors);
        EXPECT_EQ(m_lobby->GetEndReason(), c.reasonAfter);
        EXPECT_EQ(m_lobby->GetQueuedState(), ngLobbyState_CancelLobby);
        // Losing it again posts nothing more.
        m_lobby->OnPeerDisconnect(0);
        EXPECT_EQ(s_lobbyEndedCalls, 1);
        EXPECT_EQ(m_errors.m_ids, c.errors);
    }
}

// On a client the loss of a peer that is not the host changes nothing by itself; the player goes
// when the host's announcement arrives. Players get their indices in the order they are added, so
// index 1 is the first player of peer 1.
TEST_F(ngLobbyTest, LosingAnotherPeerLeavesItsPlayersToTheHostsAnnouncements)
{
    ClientMesh();
    Enter(ngLobbyState_InLobby);
    m_lobby->m_lobbyEnded = crDelegate<int32_t>(&OnLobbyEnded);
    ngPlayerManager& players = *m_system->GetPlayerManager();
    players.AddPlayer(0, 10, 0, "host player");
    players.AddPlayer(0, 11, 1, "one");
    players.AddPlayer(1, 12, 1, "one too");
    players.AddPlayer(0, 13, 2, "me");
    std::vector<int> left;
    static std::vector<int>* s_left = nullptr;
    // The listener is a lambda without captures and reaches the vector through a static pointer.
    // The static's initialiser runs once, so the pointer is assigned here on each run to follow
    // the current local vector.
    s_left = &left;
    m_lobby->GetPlayerManagement().AddPlayerLeftListener(
        ngLobbyPlayerManagement::Listener([](uint8_t* index) { s_left->push_back(*index); }));
    // A client removes players only when the host announces that they left.
    m_lobby->OnPeerDisconnect(1);
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(players.GetActivePlayerCount(), 4);
    m_lobby->OnReceivePlayerLeftAnnouncement(0, 1);
    EXPECT_EQ(left, (std::vector<int>{1}));
    EXPECT_FALSE(players.GetPlayer(1)->m_active);
    EXPECT_EQ(players.GetPlayer(1)->m_name, "") << "a player who left is reset";
    EXPECT_EQ(s_lobbyEndedCalls, 0);
    EXPECT_TRUE(m_errors.m_ids.empty());
    // With no transition pending, the queued state reads the same as the current one, so this
    // shows that nothing was queued.
    EXPECT_EQ(m_lobby->GetQueuedState(), ngLobbyState_InLobby);
    // The host's record no longer in use counts as losing the host, whoever left.
    m_peers->GetNode(0)->m_inUse = false;
    m_lobby->OnPeerDisconnect(3);
    EXPECT_EQ(s_lobbyEndedCalls, 1);
    EXPECT_EQ(m_lobby->GetQueuedState(), ngLobbyState_CancelLobby);
}

// The counterpart of the client's case: the host removes the lost peer's player at once, without
// waiting for an announcement, and its lobby goes on.
TEST_F(ngLobbyTest, TheHostLosingAPeerKeepsItsLobby)
{
    HostMesh();
    Enter(ngLobbyState_InLobby);
    m_lobby->m_lobbyEnded = crDelegate<int32_t>(&OnLobbyEnded);
    m_system->GetPlayerManager()->AddPlayer(0, 11, 1, "one");
    m_lobby->OnPeerDisconnect(1);
    EXPECT_EQ(m_system->GetPlayerManager()->GetActivePlayerCount(), 0);
    EXPECT_EQ(s_lobbyEndedCalls, 0);
    EXPECT_EQ(m_lobby->GetQueuedState(), ngLobbyState_InLobby);
}

TEST_F(ngLobbyTest, ResetKeepsListenersAndDelegates)
{
    m_lobby->AddStateChangeListener(crDelegate<ngLobbyStateChange>(&RecordChange));
    m_lobby->m_gameDetailsChanged = crDelegate<void>(&OnDetailsChanged);
    m_lobby->m_lobbyEnded = crDelegate<int32_t>(&OnLobbyEnded);
    Enter(ngLobbyState_InLobby);
    // These four calls move the values away from their defaults, so the checks after Reset cannot
    // pass merely because nothing was ever set.
    m_lobby->SetEndReason(4);
    m_lobby->SetLobbyEndPosted(true);
    m_lobby->SetTransitionToStarting(true);
    m_lobby->GetPlayerManagement().DisableJoins();
    m_lobby->Reset();
    EXPECT_EQ(m_lobby->GetCurrentState(), ngLobbyState_Uninitialised);
    EXPECT_EQ(m_lobby->GetQueuedState(), ngLobbyState_Uninitialised);
    EXPECT_EQ(m_lobby->GetEndReason(), 0);
    EXPECT_EQ(m_lobby->GetStateEntryTime(), 0.0f);
    EXPECT_FALSE(m_lobby->IsLobbyEndPosted());
    EXPECT_FALSE(m_lobby->GetTransitionToStarting());
    // Joins are accepted again (in a joinable state).
    Enter(ngLobbyState_InLobby);
    EXPECT_TRUE(m_lobby->GetPlayerManagement().IsAcceptingJoins());
    // The two changes are the two Enter calls. Reset's own return to Uninitialised is not reported
    // to the listeners.
    EXPECT_EQ(s_changes.size(), 2u) << "the listener still hears transitions";
    // The next game's details still reach the screen's delegate.
    ngLobby_GameDetails received;
    m_lobby->OnReceiveGameDetails(received);
    EXPECT_EQ(s_detailsChanged, 1);
    EXPECT_FALSE(m_lobby->m_lobbyEnded.IsEmpty());
}

TEST_F(ngLobbyTest, LosingTheNetworkInterfaceTellsTheLobbyAndResetsIt)
{
    // InLobby is entered first, so that finding Uninitialised afterwards can only come from the
    // reset.
    Enter(ngLobbyState_InLobby);
    m_lobby->HandleNetworkInterfaceLost();
    EXPECT_EQ(m_lobby->GetNetworkLostCount(), 1);
    EXPECT_EQ(m_lobby->GetCurrentState(), ngLobbyState_Uninitialised);
}

TEST_F(ngLobbyTest, JoinsAreAcceptedOnlyInTheJoinableStates)
{
    for (int32_t state = 0; state < ngLobbyState_Count; ++state)
    {
        // Walks through the states in numeric order without regard to the usual road. If the work
        // of one state queues a follower, as CreatingGame does with InLobby, the next Enter
        // replaces it before an update can take it.
        Enter(state);
        const bool joinable = state == ngLobbyState_InLobby || state == ngLobbyState_GameStarting ||
                              state == ngLobbyState_GamePlaying;
        EXPECT_EQ(m_lobby->GetPlayerManagement().IsAcceptingJoins(), joinable) << ngLobby::GetStateName(state);
        m_lobby->DisableJoining();
        EXPECT_FALSE(m_lobby->GetPlayerManagement().IsAcceptingJoins());
        // Undoes the disabling before the next pass, so that each state is judged by itself and
        // not by a switch left off in the pass before.
        m_lobby->EnableJoining();
    }
}

TEST_F(ngLobbyTest, ChangedGameDetailsAreSentOnceAndOnlyFromTheLobbyOrTheHost)
{
    ClientMesh();
    m_lobby->m_gameDetailsChanged = crDelegate<void>(&OnDetailsChanged);
    ngLobby_GameDetails& details = m_lobby->GetGameDetails();
    // A client outside InLobby sends none (its flags are cleared all the same).
    Enter(ngLobbyState_Connecting);
    details.m_values.GetValue(0)->SetFromInt(2);
    m_lobby->SendChangedGameDetails(details);
    EXPECT_TRUE(Sent(0).empty());
    EXPECT_EQ(s_detailsChanged, 0);
    // In the lobby: two changes before the poll make one update to every other node.
    Enter(ngLobbyState_InLobby);
    details.m_values.GetValue(0)->SetFromInt(3);
    details.m_values.GetValue(1)->SetFromFloat(90.0f);
    m_lobby->SendChangedGameDetails(details);
    m_lobby->SendChangedGameDetails(details);
    // Sent hands over what has gone out since it was last asked, which is why the later check on
    // the same connection can expect an empty list.
    const std::vector<ngtest::SentChunk> viaHost = Sent(0);
    ASSERT_EQ(viaHost.size(), 1u);
    EXPECT_EQ(viaHost[0].type, "ngMessage_GameDetailsUpdate");
    // Bits 0, 1 and 3 make 11. Bit 2 is left out because it is this machine's own node, and the
    // details go to the others.
    EXPECT_EQ(viaHost[0].masks.m_destination, (1u << 0) | (1u << 1) | (1u << 3));
    EXPECT_EQ(Sent(1).size(), 1u);
    EXPECT_EQ(s_detailsChanged, 1);
    EXPECT_FALSE(details.m_values.AnyChanged());
    // A refused set is never sent.
    details.m_values.GetValue(0)->SetFromInt(9);
    m_lobby->SendChangedGameDetails(details);
    EXPECT_TRUE(Sent(0).empty());

    // The host sends in any state.
    TearDown();
    SetUp();
    HostMesh();
    // Fetched again from the lobby, since the details reference above was taken before the
    // rebuild. No state is entered either: the host sends from the state SetUp leaves it in.
    m_lobby->GetGameDetails().m_values.GetValue(2)->SetFromString("open");
    m_lobby->SendChangedGameDetails(m_lobby->GetGameDetails());
    EXPECT_EQ(Sent(0).size(), 1u);
    EXPECT_EQ(Sent(1).size(), 1u);
}

TEST_F(ngLobbyTest, ChangedPlayersAreSentByTheirOwnerOrTheHost)
{
    ClientMesh();
    ngPlayerManager& players = *m_system->GetPlayerManager();
    const ngPlayerIndex mine = players.AddPlayer(0, 21, 2, "me");
    const ngPlayerIndex theirs = players.AddPlayer(0, 22, 1, "them");
    // Clears what adding the player may have flagged, so that the two sets below are the changes
    // under test. They are two properties of one player and travel in one message.
    players.GetPlayer(mine)->m_properties.ClearChanged();
    players.GetPlayer(mine)->m_properties.GetValue(0)->SetFromInt(1);
    players.GetPlayer(mine)->m_properties.GetValue(1)->SetFromInt(0x00FF00);
    players.GetPlayer(theirs)->m_properties.GetValue(1)->SetFromInt(7);
    int updated = 0;
    static int* s_updated = nullptr;
    s_updated = &updated;
    m_lobby->GetPlayerManagement().AddPlayerUpdatedListener(
        ngLobbyPlayerManagement::Listener([](uint8_t*) { ++*s_updated; }));
    m_lobby->SendChangedPlayers();
    m_lobby->SendChangedPlayers();
    const std::vector<ngtest::SentChunk> sent = Sent(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, "ngMessage_PlayerUpdate");
    EXPECT_EQ(sent[0].values[0].value, mine);
    EXPECT_EQ(updated, 1);
    // The flag has to stay set: it is what makes the host part below send this player. The
    // client's own player was cleared by its send, so only one message follows there.
    EXPECT_TRUE(players.GetPlayer(theirs)->m_properties.AnyChanged()) << "a client does not send others' players";

    // The host sends anyone's.
    m_system->SetHost(true);
    m_lobby->SendChangedPlayers();
    const std::vector<ngtest::SentChunk> byHost = Sent(0);
    ASSERT_EQ(byHost.size(), 1u);
    EXPECT_EQ(byHost[0].values[0].value, theirs);
}

// Received details are merged, not copied whole. Address, port, m_reserved and name stay the
// lobby's own, while the slots, the in-use mark and the values come from the message; the delegate
// is called once for the whole message.
TEST_F(ngLobbyTest, ReceivedGameDetailsKeepTheLobbysOwnHostAndName)
{
    ngLobby_GameDetails& own = m_lobby->GetGameDetails();
    own.m_hostAddress = 0x0200000A;
    own.m_hostPort = 1305;
    own.m_reserved = 5;
    own.SetName("our game");
    m_lobby->m_gameDetailsChanged = crDelegate<void>(&OnDetailsChanged);
    ngLobby_GameDetails received;
    received.m_hostAddress = 1;
    received.m_hostPort = 2;
    received.SetName("theirs");
    received.m_publicSlots = 6;
    received.m_inUse = 1;
    received.m_values.GetValue(0)->SetFromInt(3);
    m_lobby->OnReceiveGameDetails(received);
    EXPECT_EQ(own.m_hostAddress, 0x0200000Au);
    EXPECT_EQ(own.m_hostPort, 1305);
    EXPECT_EQ(own.m_reserved, 5u);
    EXPECT_STREQ(own.GetName(), "our game");
    EXPECT_EQ(own.m_publicSlots, 6);
    EXPECT_EQ(own.m_inUse, 1);
    EXPECT_EQ(own.m_values.GetValue(0)->GetAsInt(), 3);
    EXPECT_EQ(s_detailsChanged, 1);
}

TEST_F(ngLobbyTest, ANewPeerIsSentThisMachinesPlayers)
{
    ClientMesh();
    ngPlayerManager& players = *m_system->GetPlayerManager();
    players.AddPlayer(0, 1, 0, "host's");
    const ngPlayerIndex mine = players.AddPlayer(0, 2, 2, "mine");
    // Marking the player as local decides what is sent: the host's player is known here too but is
    // not passed on. The destination is 1 << 1, the new peer alone, as the others are not being
    // greeted.
    players.SetLocalPlayer(mine, 0);
    m_lobby->OnPeerConnect(1);
    const std::vector<ngtest::SentChunk> sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, "ngMessage_PlayerUpdate");
    EXPECT_EQ(sent[0].values[0].value, mine);
    EXPECT_EQ(sent[0].masks.m_destination, 1u << 1);
}

TEST_F(ngLobbyTest, ResetNetworkStatisticsClearsEveryMessageClass)
{
    ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get();
    ASSERT_NE(registrar, nullptr);
    // The statistics belong to the message class's static prototype and so outlive the lobby and
    // the test. Comparing with a newly made object avoids assuming what the cleared value is.
    ngTrafficStatistics* statistics = ngMessage_LobbyEnded::s_prototype.GetStatistics();
    const ngTrafficStatistics fresh;
    const auto cleared = fresh.Current(0).m_counters[ngTraffic_Count];
    ngTrafficStatistics_Add(statistics->Current(0), ngTraffic_Count, 3);
    // Proves that the counter has moved. Without this the last check could pass with a reset that
    // did nothing.
    ASSERT_NE(statistics->Current(0).m_counters[ngTraffic_Count], cleared);
    m_lobby->ResetNetworkStatistics();
    EXPECT_EQ(statistics->Current(0).m_counters[ngTraffic_Count], cleared);
}
