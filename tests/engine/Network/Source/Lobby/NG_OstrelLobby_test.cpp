// The online lobby in one process, over a kit whose calls complete as each test says: the host's
// road as a trace, the client's road, the failure table, the edge cases, the host URLs from the
// back end as outside bytes, the server settings and the bounded waits. The transport host runs
// on a free game port; a client "connects" to 127.0.0.1 port 9, where nothing answers, and the
// test says when its host is connected.

#include "Debugging/CR_CoreDump.h"
#include "NG_LobbyTestSupport.h"
#include "Network/Lobby/NG_OstrelLobby.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "TW_TestSupport.h"
#include "Utility/CR_Time.h"
#include "kit/Transport/StreamSettings.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ngostrellobbytest
{
using ngtest::LobbyFixture;

// The time the engine's clock reads. It stands still except when Advance is called, so time-outs
// fall exactly where a test puts them, however slowly the test itself runs.
uint64_t s_nanoseconds = 0;
uint64_t TestCounter()
{
    return s_nanoseconds;
}

std::vector<ngLobbyStateChange> s_changes;
void RecordChange(ngLobbyStateChange* change)
{
    s_changes.push_back(*change);
}
// One entry per call of the delegate, so a test can tell "never called" (empty) from "called with
// false", and would notice a second call.
std::vector<bool> s_joinResults;
void OnJoinResult(bool* result)
{
    s_joinResults.push_back(*result);
}
std::vector<bool> s_createResults;
void OnCreateResult(bool* result)
{
    s_createResults.push_back(*result);
}
std::vector<int32_t> s_ended;
void OnLobbyEnded(int32_t* reason)
{
    s_ended.push_back(*reason);
}

// Counts overlapping matches too, as the search goes on one character after the last hit: "aa" in
// "aaa" is found at 0 and 1 and gives 2. The log texts searched for here do not overlap
// themselves.
size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// What the lobby did with the kit, and what the kit answers; outlives the kit object.
struct KitRecord
{
    // The actions in the order they were made. Locking, queries and registered URLs leave no entry
    // here, so looking at the last one or two calls is enough to see what the lobby has just done.
    std::vector<std::string> calls;
    std::vector<std::string> registered;
    std::vector<std::string> hostUrls;
    std::vector<std::string> localAddresses{"192.168.1.4", "10.0.0.3"};
    std::string publicUrl = "udp:/address=81.2.3.4;port=40001";
    // The URL the probe finds (empty: none); whether the probe call ever ends.
    std::string probeFinds;
    // Comes before probeFinds: when it is false the probe starts and stays running, whatever URL
    // is set. When it is true, an empty probeFinds ends the probe as a failure and any other text
    // ends it as a success.
    bool probeEnds = true;
    int32_t page = 4039;
    bool owner = true;
    // The current game's gathering id (0: not registered yet); whether the session-host request goes out.
    uint32_t gathering = 31;
    bool sessionHostSent = true;
    // These two flags are sampled inside the kit calls themselves, which is the one moment when it
    // matters whether the lobby holds the kit lock.
    bool lockHeldForSessionHost = false;
    bool lockHeldWhileCopying = false;
    int32_t probeTimeout = -1;
    size_t probedUrls = 0;
    uint32_t probeGroups = 0;
    ngLobbyServerSettings hostSettings;
    // The context handed to the fetch, null until a fetch has started. A test finishes the fetch
    // by calling SetSuccess or SetFailure on it; nothing else in the fake does.
    Ostrel::CallContext* fetchContext = nullptr;
};

class FakeKit : public ngOstrelKit
{
public:
    explicit FakeKit(KitRecord& record) : m_record(record) {}
    ~FakeKit() override = default;
    bool CreateHost(const ngLobbyServerSettings& settings) override
    {
        m_record.hostSettings = settings;
        m_record.calls.push_back("CreateHost");
        return true;
    }
    void DestroyHost() override { m_record.calls.push_back("DestroyHost"); }
    int32_t GetCurrentPageId() override { return m_record.page; }
    void ExecuteUiAction(int32_t action) override { m_record.calls.push_back("action " + std::to_string(action)); }
    // A counter and not a flag, so that nested locking still reads as held until the last Unlock.
    void Lock() override { ++m_locks; }
    void Unlock() override { --m_locks; }
    bool RegisterNATAdapter() override
    {
        m_record.calls.push_back("RegisterNATAdapter");
        return true;
    }
    void UnregisterNATAdapter() override { m_record.calls.push_back("UnregisterNATAdapter"); }
    // Starts the context and leaves it running. The lobby stays in Fetching for as many updates as
    // the test wants, until the test ends the call through fetchContext.
    bool StartPublicUrlFetch(Ostrel::CallContext& context) override
    {
        m_record.calls.push_back("FetchPublicURL");
        m_record.fetchContext = &context;
        return context.Start();
    }
    bool GetPublicUrl(Ostrel::StationURL& url) override
    {
        if (m_record.publicUrl.empty())
            return false;
        url = Ostrel::StationURL(m_record.publicUrl.c_str());
        return true;
    }
    std::vector<std::string> GetLocalAddresses() override { return m_record.localAddresses; }
    uint32_t GetPrincipalId() override { return 77; }
    std::string GetPlayerName() override { return "Galland"; }
    void RegisterLocalUrl(const Ostrel::StationURL& url) override { m_record.registered.emplace_back(url.CStr()); }
    void GetHostUrls(Ostrel::StationURLList& urls) override
    {
        // The texts are turned into station URLs without being checked, so that malformed ones
        // reach the lobby just as a back end could send them.
        m_record.lockHeldWhileCopying = m_locks > 0;
        urls.clear();
        for (const std::string& text : m_record.hostUrls)
            urls.push_back(Ostrel::StationURL(text.c_str()));
    }
    bool IsGameOwner() override { return m_record.owner; }
    uint32_t GetGatheringId() override { return m_record.gathering; }
    bool SetSelfAsSessionHost() override
    {
        m_record.lockHeldForSessionHost = m_locks > 0;
        m_record.calls.push_back("SetSelfAsSessionHost");
        return m_record.sessionHostSent;
    }
    void OpenParticipation() override { m_record.calls.push_back("OpenParticipation"); }
    void CloseParticipation() override { m_record.calls.push_back("CloseParticipation"); }
    bool GetGameFlag() override { return true; }
    bool ProbeUrls(Ostrel::CallContext& context, Ostrel::URLProbeList& list, int32_t timeoutMs) override
    {
        m_record.calls.push_back("ProbeURLs");
        // What was asked for is noted before the context starts, so the record is filled in even
        // if Start refuses.
        m_record.probeTimeout = timeoutMs;
        m_record.probeGroups = list.GetGroupCount();
        m_record.probedUrls = list.GetGroupCount() > 0 ? list.GetCandidates().candidates[0].urls.size() : 0;
        if (!context.Start())
            return false;
        if (!m_record.probeEnds)
            return true;
        if (!m_record.probeFinds.empty())
        {
            // The result is written before SetSuccess, so it is already in place when the context
            // reads as finished.
            list.GetCandidates().candidates[0].bestURL = Ostrel::StationURL(m_record.probeFinds.c_str());
            list.GetCandidates().candidates[0].bestRoundTrip = 12;
            context.SetSuccess();
        }
        else
            context.SetFailure(Ostrel::Result(0x8001000Bu));
        return true;
    }
    void OnNetworkLost() override { m_record.calls.push_back("OnNetworkLost"); }

private:
    KitRecord& m_record;
    int32_t m_locks = 0;
};

// The online lobby whose host connection the test sets.
class TestOnlineLobby : public ngOstrelLobby
{
public:
    bool connected = false;

protected:
    bool IsConnectedToHost() const override { return connected; }
};

class ngOstrelLobbyTest : public LobbyFixture
{
public:
    void SetUp() override
    {
        // The clock source goes in before the base's SetUp, so what is created there already reads
        // the test's time. It starts from the real steady clock and not from 0.
        s_nanoseconds = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
        crTime_SetCounterSource(TestCounter);
        LobbyFixture::SetUp();
        // Noted before the next line replaces the lobby the system made for itself;
        // TheSystemMakesTheOnlineLobby reads it.
        m_systemMadeOnlineLobby = dynamic_cast<ngOstrelLobby*>(m_system->GetOnlineLobby()) != nullptr;
        m_system->SetOnlineLobby(std::make_unique<TestOnlineLobby>());
        // The system owns the lobby and m_online is a plain pointer to it. It is valid until
        // TearDown sets the online lobby to null, and must be fetched again after each SetUp.
        m_online = static_cast<TestOnlineLobby*>(m_system->GetOnlineLobby());
        m_online->SetKit(std::make_unique<FakeKit>(m_kit));
        m_system->SetActiveLobby(m_online);
        m_errors.m_ids.clear();
        m_system->GetErrorManager()->AddListener(&m_errors);
        m_online->AddStateChangeListener(crDelegate<ngLobbyStateChange>(&RecordChange));
        m_online->m_joinResult = crDelegate<bool>(&OnJoinResult);
        m_online->m_createResult = crDelegate<bool>(&OnCreateResult);
        m_online->m_lobbyEnded = crDelegate<int32_t>(&OnLobbyEnded);
        s_changes.clear();
        s_joinResults.clear();
        s_createResults.clear();
        s_ended.clear();
        ASSERT_EQ(m_system->GetTransport()->StartHostOnGamePort(ngRudp_GetGameVersion()), ngRudpStatus_Done);
        ngtest::SignInLanUser(0, "Crew", 1);
    }
    // The lobby stops being the active one before it is taken from the system, so the system does
    // not keep it as active once it is gone. The clock source is put back after the base has
    // finished. The limits are static, and without the last line one test's short limit would
    // carry over into the next.
    void TearDown() override
    {
        m_system->GetErrorManager()->RemoveListener(&m_errors);
        m_system->SetActiveLobby(nullptr);
        m_system->SetOnlineLobby(nullptr);
        LobbyFixture::TearDown();
        crTime_SetCounterSource(nullptr);
        ngOstrelLobby::SetLimits(ngOstrelLobbyLimits());
    }
    // The product is worked out in double: 0.6f gives 600000023 ns. In float, a step such as 14.9
    // s could only be held to the nearest 1024 ns.
    void Advance(float seconds) { s_nanoseconds += uint64_t(double(seconds) * 1e9); }
    // Updates the lobby directly and not through the network system, so a count of updates here is
    // exactly a count of the lobby's steps.
    void Update(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_online->Update();
    }
    int32_t State() const { return m_online->GetCurrentState(); }
    // Initialised with the public URL acquired (a logged-in page, the fetch answered).
    void InitialisedWithPublicUrl()
    {
        m_online->Initialise(0);
        Update();
        ASSERT_EQ(State(), ngLobbyState_Initialised);
        m_kit.page = 4020;
        Update();
        ASSERT_EQ(m_online->GetInitialisedState().GetStep(), ngOstrelInitialisedLobbyState::Fetching);
        ASSERT_NE(m_kit.fetchContext, nullptr);
        m_kit.fetchContext->SetSuccess();
        Update();
        ASSERT_EQ(m_online->GetInitialisedState().GetStep(), ngOstrelInitialisedLobbyState::Acquired);
    }
    // A client in Connecting, waiting for its transport connection to the probed host.
    void ClientWaitingForConnection()
    {
        m_kit.hostUrls = {"udp:/address=127.0.0.1;port=9;CVCID=5;type=1"};
        m_kit.probeFinds = "udp:/address=127.0.0.1;port=9;CVCID=5;type=1";
        InitialisedWithPublicUrl();
        m_online->JoinGame(ngLobby_GameDetails());
        Update(3);
        ASSERT_EQ(State(), ngLobbyState_Connecting);
        ASSERT_EQ(m_online->GetConnectingStep(), ngOstrelLobby::WaitForConnection);
    }
    // A client admitted to the lobby.
    void ClientInLobby()
    {
        ClientWaitingForConnection();
        // Set before OnPeerConnect. With the flag still false the lobby would reach
        // RetrievingGameInfo and then take the host for lost, as a row of TheFailureTable does on
        // purpose.
        m_online->connected = true;
        m_online->OnPeerConnect(0);
        Update(2);
        ASSERT_EQ(State(), ngLobbyState_RetrievingGameInfo);
        // There is no host to answer the join request, so the step that its answer would bring
        // about is queued by hand.
        m_online->QueueState(ngLobbyState_InLobby);
        Update();
        ASSERT_EQ(State(), ngLobbyState_InLobby);
    }

    // SetUp does not clear this record. Tests that run several cases assign a new KitRecord
    // between TearDown and SetUp: after the old lobby has finished with it and before the new one
    // starts to fill it.
    KitRecord m_kit;
    bool m_systemMadeOnlineLobby = false;
    TestOnlineLobby* m_online = nullptr;
    ngtest::ErrorRecorder m_errors;
};

TEST_F(ngOstrelLobbyTest, TheSystemMakesTheOnlineLobby)
{
    EXPECT_TRUE(m_systemMadeOnlineLobby);
    EXPECT_EQ(m_online->GetName(), "online lobby");
    EXPECT_TRUE(m_online->SupportsPrivateSlots());
    EXPECT_EQ(m_online->GetFoundGameCount(), 0);
    EXPECT_EQ(m_online->GetMaxFoundGames(), 0);
    EXPECT_EQ(m_online->GetFoundGame(5), &m_online->GetGameDetails()) << "whatever the index";
    EXPECT_TRUE(m_online->IsGameFlagSet());
}

// The host's road, with its trace: the fetch runs while the kit UI is on a logged-in page,
// creating waits for it, the URLs are registered, the host hosts and is the session host.
TEST_F(ngOstrelLobbyTest, TheHostRoadFromInitialisedThroughPlayAndBack)
{
    twLogCapture capture;
    // Set before Initialise, which passes the settings on to the kit's CreateHost. The two
    // credentials are texts that occur nowhere else in the log, so the search for them at the end
    // of the test means something.
    ngOstrelLobby::SetServerSettings("127.0.0.1", 9815, "fixture-key", "fixture-secret");
    m_online->Initialise(0);
    EXPECT_STREQ(m_kit.hostSettings.host, "127.0.0.1");
    Update();
    ASSERT_EQ(State(), ngLobbyState_Initialised);
    Update();
    EXPECT_EQ(m_online->GetInitialisedState().GetStep(), ngOstrelInitialisedLobbyState::Idle) << "page 4039";
    m_kit.page = 4020;
    Update();
    ASSERT_EQ(m_online->GetInitialisedState().GetStep(), ngOstrelInitialisedLobbyState::Fetching);
    EXPECT_EQ(m_kit.calls, (std::vector<std::string>{"CreateHost", "RegisterNATAdapter", "FetchPublicURL"}));
    // A deadline 30 s ahead on the kit's clock.
    const uint64_t deadline = m_online->GetCallContext().GetDeadline().GetValue();
    const uint64_t now = Ostrel::Time::GetTime().GetValue();
    EXPECT_GE(deadline, now + 29000);
    EXPECT_LE(deadline, now + 30001);

    ngLobby_GameDetails details;
    details.SetName("Dawn patrol");
    details.m_publicSlots = 6;
    details.m_privateSlots = 2;
    // False means that the game is not ready yet, not that creating it failed. The result arrives
    // later through m_createResult, unlike in the base lobby's test, where CreateGame returns true
    // at once.
    EXPECT_FALSE(m_online->CreateGame(details));
    Update(2);
    EXPECT_EQ(State(), ngLobbyState_Initialised) << "not while the fetch runs";
    EXPECT_EQ(m_online->GetQueuedState(), ngLobbyState_CreatingGame);
    m_kit.fetchContext->SetSuccess();
    Update();
    EXPECT_EQ(State(), ngLobbyState_Initialised) << "the fetch's end is read after the transition";
    Update();
    ASSERT_EQ(State(), ngLobbyState_CreatingGame);
    const std::string port = std::to_string(m_system->GetTransport()->GetLocalPort());
    // The public URL keeps the port the back end gave and is marked type=2. The local addresses
    // take the port the transport really listens on and are marked type=1. The kit's principal id,
    // 77, is added to each of the three.
    EXPECT_EQ(m_kit.registered,
              (std::vector<std::string>{"udp:/address=81.2.3.4;port=40001;CVCID=77;type=2",
                                        "udp:/address=192.168.1.4;port=" + port + ";CVCID=77;type=1",
                                        "udp:/address=10.0.0.3;port=" + port + ";CVCID=77;type=1"}));
    EXPECT_FALSE(m_system->IsHost());
    Update();
    EXPECT_TRUE(m_system->IsHost());
    EXPECT_EQ(s_createResults, std::vector<bool>{true});
    EXPECT_EQ(std::vector<std::string>(m_kit.calls.end() - 2, m_kit.calls.end()),
              (std::vector<std::string>{"SetSelfAsSessionHost", "OpenParticipation"}))
        << "the registered game opened to participants";
    Update();
    ASSERT_EQ(State(), ngLobbyState_InLobby);
    EXPECT_EQ(m_online->GetPlayerManagement().GetJoinSlot(0).m_state, ngLobbyPlayerManagement::Slot_Joined)
        << "the host's own player admitted";
    // The 6 public and 2 private slots given above become 8 public and none private.
    EXPECT_EQ(m_online->GetGameDetails().m_publicSlots, 8);
    EXPECT_EQ(m_online->GetGameDetails().m_privateSlots, 0);

    m_online->EnableJoining();
    m_online->DisableJoining();
    EXPECT_EQ(std::vector<std::string>(m_kit.calls.end() - 2, m_kit.calls.end()),
              (std::vector<std::string>{"OpenParticipation", "CloseParticipation"}));
    m_online->StartGame();
    Update();
    EXPECT_EQ(State(), ngLobbyState_GameStarting);
    m_online->SetGamePlaying();
    Update();
    EXPECT_EQ(State(), ngLobbyState_GamePlaying);
    m_online->CancelLobby();
    Update();
    EXPECT_EQ(State(), ngLobbyState_CancelLobby);
    Update();
    EXPECT_EQ(State(), ngLobbyState_Initialised);
    EXPECT_FALSE(m_system->IsHost());

    std::vector<std::pair<int32_t, int32_t>> road;
    for (const ngLobbyStateChange& change : s_changes)
        road.emplace_back(change.m_oldState, change.m_newState);
    EXPECT_EQ(road, (std::vector<std::pair<int32_t, int32_t>>{
                        {ngLobbyState_Uninitialised, ngLobbyState_Initialised},
                        {ngLobbyState_Initialised, ngLobbyState_CreatingGame},
                        {ngLobbyState_CreatingGame, ngLobbyState_InLobby},
                        {ngLobbyState_InLobby, ngLobbyState_GameStarting},
                        {ngLobbyState_GameStarting, ngLobbyState_GamePlaying},
                        {ngLobbyState_GamePlaying, ngLobbyState_CancelLobby},
                        {ngLobbyState_CancelLobby, ngLobbyState_Initialised}}));
    const std::string log = capture.Text();
    EXPECT_EQ(Count(log, "ngOstrelLobby performing state transition ngLobbyState_Uninitialised => "
                         "ngLobbyState_Initialised"),
              1u);
    EXPECT_EQ(Count(log, "ngOstrelLobby performing state transition ngLobbyState_CancelLobby => "
                         "ngLobbyState_Initialised"),
              1u);
    EXPECT_EQ(Count(log, "Finishing CancelLobby state; 0 active connections in system"), 1u);
    // The warning belongs to leaving CancelLobby for a state other than Initialised. This road
    // finishes the state properly, so it must not appear; TheEdgeCases has the row where it does.
    EXPECT_EQ(Count(log, "WARNING: prior CancelLobby state not finished"), 0u);
    EXPECT_EQ(Count(log, "fixture-key"), 0u);
    EXPECT_EQ(Count(log, "fixture-secret"), 0u);
    EXPECT_TRUE(m_errors.m_ids.empty());
    // The settings are static, so the ones used here must not be left for the next test.
    ngOstrelLobby::ResetServerSettings();
}

// The session host is asked once, when the kit has registered the game (its gathering id) and
// this station owns it: with the real kit that happens only after the lobby is in InLobby. The
// game is then opened to participants.
TEST_F(ngOstrelLobbyTest, TheSessionHostIsAskedOnceTheGameIsRegistered)
{
    // registeredAfterUpdates is the update in InLobby just before which the kit reports a
    // gathering id. The loop runs six updates, so 3 falls inside it and 1000 never comes.
    struct Row
    {
        const char* situation;
        bool owner;
        uint32_t registeredAfterUpdates;  // 0: registered when the creation completes
        bool sent;
        int asks;
        bool asked;
    };
    const Row rows[] = {
        {"registered as the creation completes", true, 0, true, 1, true},
        {"registered in InLobby, three updates on", true, 3, true, 1, true},
        {"never registered", true, 1000, true, 0, false},
        {"registered but not the owner", false, 2, true, 0, false},
        {"the request cannot be sent", true, 1, false, 1, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.situation);
        TearDown();
        // The old lobby is gone by now and the new one not yet made, so neither can write into the
        // record while it is replaced.
        m_kit = KitRecord();
        SetUp();
        m_kit.owner = row.owner;
        m_kit.sessionHostSent = row.sent;
        m_kit.gathering = row.registeredAfterUpdates == 0 ? 9 : 0;
        InitialisedWithPublicUrl();
        m_online->CreateGame(ngLobby_GameDetails());
        Update(3);
        ASSERT_EQ(State(), ngLobbyState_InLobby);
        for (int update = 1; update <= 6; ++update)
        {
            if (uint32_t(update) == row.registeredAfterUpdates)
                m_kit.gathering = 9;
            Update();
        }
        EXPECT_EQ(std::count(m_kit.calls.begin(), m_kit.calls.end(), "SetSelfAsSessionHost"), row.asks);
        // Compared with the same count as the request: the game is opened even when the request
        // cannot be sent, but not when this station is not the owner.
        EXPECT_EQ(std::count(m_kit.calls.begin(), m_kit.calls.end(), "OpenParticipation"), row.asks)
            << "a registered game of its own is opened to participants once";
        EXPECT_EQ(m_online->IsSessionHostAsked(), row.asked);
        // Pending means still waiting for a registration. Only the row with 1000 is left waiting.
        // A game owned by another and a request that could not be sent both settle the matter, so
        // there is no second try.
        EXPECT_EQ(m_online->IsSessionHostPending(), row.registeredAfterUpdates > 6);
        if (row.asks > 0)
        {
            EXPECT_TRUE(m_kit.lockHeldForSessionHost) << "the game context is read under the kit lock";
        }
        // Back to no game: nothing more is asked, even once a game is registered.
        m_online->CancelLobby();
        Update(3);
        ASSERT_EQ(State(), ngLobbyState_Initialised);
        EXPECT_FALSE(m_online->IsSessionHostPending());
        // Registers a game only after the lobby is back in Initialised. A wait left over from the
        // cancelled game would show here as one more request.
        m_kit.gathering = 9;
        Update(2);
        EXPECT_EQ(std::count(m_kit.calls.begin(), m_kit.calls.end(), "SetSelfAsSessionHost"), row.asks);
    }
}

// The client's road: own URLs registered, the host URLs copied under the kit lock and probed
// within 5000 ms as one group, the transport dialled, the join request retried every 500 ms
// while none is outstanding and timed out after 5 s, then the lobby.
TEST_F(ngOstrelLobbyTest, TheClientRoadFromConnectingToTheLobby)
{
    ClientWaitingForConnection();
    EXPECT_TRUE(m_kit.lockHeldWhileCopying);
    EXPECT_EQ(m_kit.probeTimeout, 5000);
    EXPECT_EQ(m_kit.probeGroups, 1u);
    EXPECT_EQ(m_kit.probedUrls, 1u);
    // One public URL and the two local addresses of the record.
    EXPECT_EQ(m_kit.registered.size(), 3u) << "the client's own URLs, as a host's";
    EXPECT_EQ(m_online->GetGameDetails().m_hostAddress, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(m_online->GetGameDetails().m_hostPort, 9);
    EXPECT_EQ(m_system->GetTransport()->GetActiveConnectionCount(), 1) << "dialling the host";
    EXPECT_EQ(m_online->GetConnectResult(), ngOstrelLobby::ConnectPending);

    twLogCapture capture;
    m_online->connected = true;
    m_online->OnPeerConnect(0);
    EXPECT_EQ(m_online->GetConnectResult(), ngOstrelLobby::Connected);
    Update(2);
    ASSERT_EQ(State(), ngLobbyState_RetrievingGameInfo);
    EXPECT_EQ(Count(capture.Text(), "sending client join request"), 1u);
    // The times since the first request: at 0.6 s the 500 ms are over, but a request is
    // outstanding and nothing is sent. At 5.1 s it times out and raises the error. At 5.7 s
    // another 500 ms have passed with none outstanding, and the second request goes out. The
    // time-out by itself does not end the join.
    Advance(0.6f);
    Update();
    EXPECT_EQ(Count(capture.Text(), "sending client join request"), 1u) << "one is outstanding";
    EXPECT_TRUE(m_errors.m_ids.empty());
    Advance(4.5f);
    Update();
    EXPECT_EQ(m_errors.m_ids, std::vector<ngErrorID>{ngErrorID_GameJoinResult_JoinTimeout});
    Advance(0.6f);
    Update();
    EXPECT_EQ(Count(capture.Text(), "sending client join request"), 2u) << "the timed-out request is sent again";

    m_online->QueueState(ngLobbyState_InLobby);
    Update();
    EXPECT_EQ(State(), ngLobbyState_InLobby);
    // The join result is reported on entering InLobby, once, although a time-out was raised on the
    // way.
    EXPECT_EQ(s_joinResults, std::vector<bool>{true});
    m_online->OnReceiveTransitionToStarting(0);
    Update();
    EXPECT_EQ(State(), ngLobbyState_GameStarting);
}

// The failure table: each row from its own start, the state afterwards, the errors raised and
// what the join-result delegate heard.
TEST_F(ngOstrelLobbyTest, TheFailureTable)
{
    // run brings the lobby from a new fixture into the failure, and the other fields say what is
    // left afterwards. An ASSERT inside run leaves only the lambda, so the checks after it still
    // take place.
    struct Row
    {
        const char* situation;
        std::function<void(ngOstrelLobbyTest&)> run;
        int32_t state;
        std::vector<ngErrorID> errors;
        std::vector<bool> joinResults;
    };
    const Row rows[] = {
        {"public URL fetch failed",
         [](ngOstrelLobbyTest& t) {
             t.m_online->Initialise(0);
             t.m_kit.page = 4020;
             t.Update(2);
             t.m_kit.fetchContext->SetFailure(Ostrel::Result(0x80010004u));
             t.Update();
             ASSERT_EQ(t.m_online->GetInitialisedState().GetStep(), ngOstrelInitialisedLobbyState::Failed);
             // Raised by the state while no error is current, then once by the transition.
             t.Update();
             t.Update();
             t.m_online->CreateGame(ngLobby_GameDetails());
             t.Update(2);
         },
         ngLobbyState_Uninitialised,
         {41, 41},
         {}},
        {"no public URL when connecting",
         [](ngOstrelLobbyTest& t) {
             // The page stays at 4039, so no fetch ever starts and there is no public URL to
             // register when Connecting is entered.
             t.m_online->Initialise(0);
             t.Update();
             t.m_online->JoinGame(ngLobby_GameDetails());
             t.Update();
         },
         ngLobbyState_Connecting,
         {6},
         {false}},
        {"probe or connect call fails",
         [](ngOstrelLobbyTest& t) {
             t.ClientWaitingForConnection();
             // The lobby uses one call context for its calls. Starting and failing it from here
             // looks to the lobby like a call of its own that went wrong.
             t.m_online->GetCallContext().Start();
             t.m_online->GetCallContext().SetFailure(Ostrel::Result(0x80010001u));
             t.Update();
         },
         ngLobbyState_Connecting,
         {6},
         {}},
        {"call still running after 15 s",
         [](ngOstrelLobbyTest& t) {
             t.ClientWaitingForConnection();
             t.m_online->GetCallContext().Start();
             // The two steps straddle the limit: at 14.9 s nothing is queued yet, at 15.1 s the
             // lobby gives up.
             t.Advance(14.9f);
             t.Update();
             ASSERT_EQ(t.m_online->GetQueuedState(), ngLobbyState_Connecting);
             t.Advance(0.2f);
             t.Update();
         },
         ngLobbyState_Connecting,
         {5},
         {false}},
        {"no address to connect to",
         [](ngOstrelLobbyTest& t) {
             // The record holds no host URLs and the probe finds none, so there is nothing to
             // dial. The fourth update carries out the queued cancel, which is why this row ends
             // in CancelLobby while others stop in Connecting.
             t.InitialisedWithPublicUrl();
             t.m_online->JoinGame(ngLobby_GameDetails());
             t.Update(4);
         },
         ngLobbyState_CancelLobby,
         {3},
         {}},
        {"no connection 15 s after connecting",
         [](ngOstrelLobbyTest& t) {
             t.ClientWaitingForConnection();
             t.Advance(15.1f);
             t.Update();
         },
         ngLobbyState_Connecting,
         {5},
         {false}},
        {"host connection lost in RetrievingGameInfo",
         [](ngOstrelLobbyTest& t) {
             t.ClientWaitingForConnection();
             // connected is left false, so the lobby moves on to RetrievingGameInfo and finds its
             // host gone there.
             t.m_online->OnPeerConnect(0);
             t.Update(2);
         },
         ngLobbyState_RetrievingGameInfo,
         {6},
         {false}},
        {"creating the game fails",
         [](ngOstrelLobbyTest& t) {
             t.InitialisedWithPublicUrl();
             t.m_online->CreateGame(ngLobby_GameDetails());
             // Fails the call before the update that enters CreatingGame, so the state finds the
             // failure at once. The lobby then asks the kit UI for action 40 and falls back to
             // Initialised.
             t.m_online->GetCallContext().Reset();
             t.m_online->GetCallContext().Start();
             t.m_online->GetCallContext().SetFailure(Ostrel::Result(0x80010001u));
             t.Update(2);
             EXPECT_EQ(t.m_kit.calls.back(), "action 40");
         },
         ngLobbyState_Initialised,
         {10},
         {}},
        {"creating a game with no public URL ever fetched",
         [](ngOstrelLobbyTest& t) {
             t.m_online->Initialise(0);
             t.Update();
             twLogCapture capture;
             t.m_online->CreateGame(ngLobby_GameDetails());
             t.Update(2);
             EXPECT_EQ(t.m_kit.calls.back(), "action 40");
             EXPECT_TRUE(t.m_kit.registered.empty());
             EXPECT_EQ(Count(capture.Text(), "FATAL"), 0u);
             // The create delegate stays silent in this failure. The screen learns of it from the
             // error and the UI action.
             EXPECT_TRUE(s_createResults.empty());
         },
         ngLobbyState_Initialised,
         {10},
         {}},
        {"network interface lost",
         [](ngOstrelLobbyTest& t) {
             t.InitialisedWithPublicUrl();
             t.m_online->HandleNetworkInterfaceLost();
             EXPECT_EQ(t.m_kit.calls.back(), "OnNetworkLost");
         },
         ngLobbyState_Uninitialised,
         {34},
         {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.situation);
        TearDown();
        m_kit = KitRecord();
        SetUp();
        row.run(*this);
        EXPECT_EQ(State(), row.state);
        EXPECT_EQ(m_errors.m_ids, row.errors);
        EXPECT_EQ(s_joinResults, row.joinResults);
        // The rows that end in these two states stop at the update that found the failure: the
        // cancel is queued but not yet entered, so the state alone would not show it.
        if (row.state == ngLobbyState_Connecting || row.state == ngLobbyState_RetrievingGameInfo)
        {
            EXPECT_EQ(m_online->GetQueuedState(), ngLobbyState_CancelLobby);
        }
    }
}

// A client in the lobby that loses its host calls the lobby-ended delegate once and cancels.
TEST_F(ngOstrelLobbyTest, AHostLostInTheLobbyEndsItOnce)
{
    ClientInLobby();
    m_online->connected = false;
    // No disconnect is announced. The lobby's own update notices that the host is no longer
    // connected.
    Update();
    EXPECT_EQ(s_ended.size(), 1u);
    EXPECT_EQ(m_online->GetQueuedState(), ngLobbyState_CancelLobby);
    Update(2);
    EXPECT_EQ(s_ended.size(), 1u);
}

// The host tells each machine once that the game is starting: those in the lobby at the start,
// and one admitted to the game under way as soon as its player is in, until the game has ended.
TEST_F(ngOstrelLobbyTest, TheHostTellsAPlayerAdmittedToTheGameUnderWayThatItIsStarting)
{
    InitialisedWithPublicUrl();
    m_online->CreateGame(ngLobby_GameDetails());
    Update(3);
    ASSERT_EQ(State(), ngLobbyState_InLobby);
    HostMesh();
    PlacePlayer(1, 1, true);   // in the lobby at the start
    PlacePlayer(2, 2, false);  // joins later
    // Connections count from 0 and leave out this machine, so the player on peer 1 is told through
    // connection 0 and the one on peer 2 through connection 1.
    for (const ngPeerConnectionId c : {0, 1})
        EXPECT_EQ(StartingMessagesSent(c), 0) << "nothing before the start";
    m_online->StartGame();
    // No update has run yet: StartGame sends the message itself. Asking for the count also uses it
    // up, so the zeros further down mean nothing new has been sent.
    EXPECT_EQ(StartingMessagesSent(0), 1) << "the player in the lobby, at the start";
    EXPECT_EQ(StartingMessagesSent(1), 0);
    Update();
    ASSERT_EQ(State(), ngLobbyState_GameStarting);
    EXPECT_EQ(StartingMessagesSent(0), 0) << "told once";
    m_online->SetGamePlaying();
    Update(2);
    ASSERT_EQ(State(), ngLobbyState_GamePlaying);
    EXPECT_EQ(StartingMessagesSent(0), 0);
    PlacePlayer(2, 2, true);
    Update();
    EXPECT_EQ(StartingMessagesSent(1), 1) << "the late joiner";
    Update();
    EXPECT_EQ(StartingMessagesSent(1), 0);
    EXPECT_EQ(StartingMessagesSent(0), 0);
    // The game has ended (the match's end clears the flag): a player admitted now is not told.
    PlacePlayer(2, 2, false);
    Update();
    m_online->SetTransitionToStarting(false);
    PlacePlayer(2, 2, true);
    Update();
    EXPECT_EQ(StartingMessagesSent(1), 0);
}

// A joiner of a game under way hears the host's start with the answer to its join, before it is
// in the lobby: it starts once there. A start heard by a join that then falls back is forgotten.
TEST_F(ngOstrelLobbyTest, AStartHeardWhileJoiningIsTakenInTheLobby)
{
    for (const bool fallsBack : {false, true})
    {
        SCOPED_TRACE(fallsBack ? "the join falls back" : "the join goes on");
        TearDown();
        m_kit = KitRecord();
        SetUp();
        ClientWaitingForConnection();
        m_online->connected = true;
        m_online->OnPeerConnect(0);
        Update(2);
        ASSERT_EQ(State(), ngLobbyState_RetrievingGameInfo);
        // The message comes too early to act on. The lobby remembers it, leaves the queued state
        // alone and uses it once it is in InLobby.
        m_online->OnReceiveTransitionToStarting(0);
        EXPECT_EQ(m_online->GetQueuedState(), ngLobbyState_RetrievingGameInfo) << "not started outside the lobby";
        if (fallsBack)
        {
            // Going back to Initialised forgets the remembered start. Otherwise the next lobby
            // this machine joins would begin a game that its host has not started.
            m_online->QueueState(ngLobbyState_Initialised);
            Update();
            ASSERT_EQ(State(), ngLobbyState_Initialised);
        }
        m_online->QueueState(ngLobbyState_InLobby);
        Update();
        ASSERT_EQ(State(), ngLobbyState_InLobby);
        Update(2);
        EXPECT_EQ(State(), fallsBack ? ngLobbyState_InLobby : ngLobbyState_GameStarting);
    }
}

// The edge cases, each from its own start.
TEST_F(ngOstrelLobbyTest, TheEdgeCases)
{
    struct Row
    {
        const char* edge;
        std::function<void(ngOstrelLobbyTest&)> run;
    };
    const Row rows[] = {
        {"six public and two private slots make eight public",
         [](ngOstrelLobbyTest& t) {
             ngLobby_GameDetails details;
             details.m_publicSlots = 6;
             details.m_privateSlots = 2;
             EXPECT_FALSE(t.m_online->CreateGame(details));
             EXPECT_EQ(t.m_online->GetGameDetails().m_publicSlots, 8);
             EXPECT_EQ(t.m_online->GetGameDetails().m_privateSlots, 0);
         }},
        {"lobby ended, reason 4: kicked back to Initialised",
         [](ngOstrelLobbyTest& t) {
             t.ClientInLobby();
             t.m_online->OnReceiveLobbyEnded(0, 4);
             // One update is enough to get back to Initialised: a kicked client does not pass
             // through CancelLobby as it does for reason 1. The error is the only sign of the kick
             // left, since the end reason is back to 0.
             t.Update();
             EXPECT_EQ(t.State(), ngLobbyState_Initialised);
             EXPECT_EQ(t.m_online->GetEndReason(), 0) << "Initialised's entry clears it";
             EXPECT_EQ(t.m_errors.m_ids, std::vector<ngErrorID>{4});
         }},
        {"lobby ended, reason 1: cancelled, host lost",
         [](ngOstrelLobbyTest& t) {
             t.ClientInLobby();
             t.m_online->OnReceiveLobbyEnded(0, 1);
             EXPECT_EQ(t.m_online->GetEndReason(), 1);
             t.Update();
             EXPECT_EQ(t.State(), ngLobbyState_CancelLobby);
             EXPECT_EQ(t.m_errors.m_ids, std::vector<ngErrorID>{39});
         }},
        {"lobby ended, reason 3 or a reason outside the values: error 7 only",
         [](ngOstrelLobbyTest& t) {
             t.ClientInLobby();
             // Three calls with reasons that are not acted on, three errors. Neither the state nor
             // the stored end reason changes, so an odd value from the network cannot end the
             // lobby.
             t.m_online->OnReceiveLobbyEnded(0, 3);
             t.m_online->OnReceiveLobbyEnded(0, 1234567);
             t.m_online->OnReceiveLobbyEnded(0, -1);
             t.Update();
             EXPECT_EQ(t.State(), ngLobbyState_InLobby);
             EXPECT_EQ(t.m_errors.m_ids, (std::vector<ngErrorID>{7, 7, 7}));
             EXPECT_EQ(t.m_online->GetEndReason(), 0);
         }},
        {"lobby ended in GamePlaying: host lost whatever the reason",
         [](ngOstrelLobbyTest& t) {
             t.ClientInLobby();
             t.m_online->SetGamePlaying();
             t.Update();
             // The same reason 3 gives error 7 in InLobby but 39 here: once the game is playing,
             // the reason is not looked at. The error is raised during the call, without an
             // update.
             t.m_online->OnReceiveLobbyEnded(0, 3);
             EXPECT_EQ(t.m_errors.m_ids, std::vector<ngErrorID>{39});
         }},
        {"leaving CancelLobby for another state than Initialised resets at once",
         [](ngOstrelLobbyTest& t) {
             t.ClientInLobby();
             t.m_online->CancelLobby();
             t.Update();
             ASSERT_EQ(t.State(), ngLobbyState_CancelLobby);
             // Started after CancelLobby has been entered, so the one reset counted below is the
             // one made on leaving it.
             twLogCapture capture;
             t.m_online->QueueState(ngLobbyState_Connecting);
             t.Update();
             EXPECT_EQ(Count(capture.Text(), "WARNING: prior CancelLobby state not finished; performing "
                                             "immediate ngSystem reset"),
                       1u);
             EXPECT_EQ(Count(capture.Text(), "ngSystem::Reset()"), 1u);
         }},
        {"a page back to 4039 unregisters the adapter; the next logged-in page fetches again",
         [](ngOstrelLobbyTest& t) {
             t.InitialisedWithPublicUrl();
             t.m_kit.page = 4039;
             t.Update();
             EXPECT_EQ(t.m_online->GetInitialisedState().GetStep(), ngOstrelInitialisedLobbyState::Idle);
             EXPECT_EQ(t.m_kit.calls.back(), "UnregisterNATAdapter");
             // Three kinds of page: 4039 gives up the URL, 4012 changes nothing, and 4021 counts
             // as logged in and starts the fetch again. The count of 2 includes the fetch made in
             // InitialisedWithPublicUrl.
             t.m_kit.page = 4012;
             t.Update();
             EXPECT_EQ(t.m_online->GetInitialisedState().GetStep(), ngOstrelInitialisedLobbyState::Idle)
                 << "an account page";
             t.m_kit.page = 4021;
             t.Update();
             EXPECT_EQ(t.m_online->GetInitialisedState().GetStep(), ngOstrelInitialisedLobbyState::Fetching);
             EXPECT_EQ(std::count(t.m_kit.calls.begin(), t.m_kit.calls.end(), "FetchPublicURL"), 2);
         }},
        {"host URLs all at the client's public address: the last is dialled",
         [](ngOstrelLobbyTest& t) {
             // probeFinds is empty, so the probe fails and the lobby must choose from the host
             // URLs. An address equal to the client's own public one is passed over while another
             // is left; here they are all equal, so the last of the three remains. The next row
             // has a different address in second place and takes that one.
             t.m_kit.publicUrl = "udp:/address=127.0.0.1;port=40001";
             t.m_kit.hostUrls = {"udp:/address=127.0.0.1;port=7001;type=2", "udp:/address=127.0.0.1;port=7002;type=1",
                                 "udp:/address=127.0.0.1;port=7003;type=1"};
             t.InitialisedWithPublicUrl();
             t.m_online->JoinGame(ngLobby_GameDetails());
             t.Update(3);
             EXPECT_EQ(t.m_online->GetGameDetails().m_hostPort, 7003);
             EXPECT_EQ(t.m_online->GetConnectResult(), ngOstrelLobby::ConnectPending);
         }},
        {"the first host URL at another address than the client's own is dialled",
         [](ngOstrelLobbyTest& t) {
             t.m_kit.publicUrl = "udp:/address=81.2.3.4;port=40001";
             t.m_kit.hostUrls = {"udp:/address=81.2.3.4;port=7001;type=2", "udp:/address=127.0.0.1;port=7002;type=1",
                                 "udp:/address=127.0.0.1;port=7003;type=1"};
             t.InitialisedWithPublicUrl();
             t.m_online->JoinGame(ngLobby_GameDetails());
             t.Update(3);
             EXPECT_EQ(t.m_online->GetGameDetails().m_hostPort, 7002);
         }},
        {"UseOnlineAccount makes the online player stored account 0 and signs the user in",
         [](ngOstrelLobbyTest& t) {
             ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
             // Leaves an old password and the stay-signed-in mark in the account, so the checks
             // show that both are overwritten and not just empty from the start.
             accounts->GetAccount(0)->SetPassword("old-secret");
             accounts->GetAccount(0)->SetRemainSignedIn(true);
             t.m_online->Initialise(0);
             t.m_online->UseOnlineAccount();
             const ngUserAccount* account = accounts->GetAccount(0);
             EXPECT_STREQ(account->GetUserName().c_str(), "Galland");
             EXPECT_STREQ(account->GetPassword().c_str(), "");
             EXPECT_FALSE(account->IsRemainSignedIn());
             EXPECT_TRUE(accounts->GetUser(0)->IsSignedIn());
             EXPECT_STREQ(accounts->GetUser(0)->GetUserName().c_str(), "Galland");
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.edge);
        TearDown();
        m_kit = KitRecord();
        SetUp();
        row.run(*this);
    }
}

// Host URLs are outside bytes: a text that does not parse, another scheme, port 0, an address the
// transport cannot use are skipped with a log line; at most the settings' count is kept.
TEST_F(ngOstrelLobbyTest, UnusableHostUrlsAreSkippedAndTheCountIsBounded)
{
    m_kit.hostUrls = {"not a station url",
                      "prudps:/address=10.0.0.1;port=4000",
                      "udp:/address=10.0.0.1;port=0",
                      "udp:/address=nowhere.invalid;port=4000",
                      "udp:/address=0.0.0.0;port=4000",
                      "udp:/port=4000",
                      "udp:/address=255.255.255.255;port=4000"};
    for (int i = 0; i < 20; ++i)
        m_kit.hostUrls.push_back("udp:/address=10.0.1." + std::to_string(i + 1) + ";port=5000");
    InitialisedWithPublicUrl();
    twLogCapture capture;
    m_online->JoinGame(ngLobby_GameDetails());
    Update();
    const Ostrel::StationURLList& kept = m_online->GetHostUrls();
    // Of the seven texts above, six are skipped and the last is kept. It takes the first of the 16
    // places, so 15 of the 20 generated URLs fit and the list ends with the one whose last number
    // is 15. The surplus is logged in one line, not one per URL.
    ASSERT_EQ(kept.size(), 16u);
    EXPECT_STREQ(kept.front().CStr(), "udp:/address=255.255.255.255;port=4000") << "an address, by inet_pton";
    EXPECT_STREQ(kept.back().CStr(), "udp:/address=10.0.1.15;port=5000");
    EXPECT_EQ(Count(capture.Text(), "skipping a host station URL the transport cannot use"), 6u);
    EXPECT_EQ(Count(capture.Text(), "more than 16 host station URLs"), 1u);

    ngOstrelLobbyLimits limits;
    limits.maxHostUrls = 2;
    ngOstrelLobby::SetLimits(limits);
    // Copies again under the smaller limit. The result is 2 and not 18, so the list is replaced
    // and not added to.
    m_online->CopyHostUrls();
    EXPECT_EQ(m_online->GetHostUrls().size(), 2u);
}

// A probe that never ends is cancelled at the settings' limit and the join fails as on a
// time-out; the game's main thread is not held.
TEST_F(ngOstrelLobbyTest, AProbeThatNeverEndsIsCancelledAtTheLimit)
{
    ngOstrelLobbyLimits limits;
    // The test clock is not advanced here, so these 50 ms have to pass in real time. The elapsed
    // time is therefore measured with the steady clock, with a wide bound for slow machines.
    limits.callWaitMs = 50;
    ngOstrelLobby::SetLimits(limits);
    m_kit.hostUrls = {"udp:/address=127.0.0.1;port=9"};
    m_kit.probeEnds = false;
    InitialisedWithPublicUrl();
    m_online->JoinGame(ngLobby_GameDetails());
    const auto start = std::chrono::steady_clock::now();
    Update(2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(m_online->GetCallContext().GetState(), Ostrel::CallContext::Available);
    EXPECT_EQ(m_online->GetQueuedState(), ngLobbyState_CancelLobby);
    EXPECT_EQ(m_errors.m_ids, std::vector<ngErrorID>{ngErrorID_GameJoinResult_JoinTimeout});
    EXPECT_EQ(s_joinResults, std::vector<bool>{false});

    // A call still running before a reset is cancelled the same way.
    m_online->GetCallContext().Start();
    EXPECT_FALSE(m_online->WaitAndResetCall());
    EXPECT_EQ(m_online->GetCallContext().GetState(), Ostrel::CallContext::Available);
}

// The server settings: the program's defaults, texts of up to 63 characters taken, a longer one
// refused with a message that names the field and never a value.
TEST(ngOstrelLobbyServerSettings, TakesUpTo63CharactersAndRefusesMoreWithoutShowingThem)
{
    // The settings are static and may hold what an earlier test set, so the defaults can only be
    // checked after a reset.
    ngOstrelLobby::ResetServerSettings();
    EXPECT_STREQ(ngOstrelLobby::GetServerSettings().host, "");
    EXPECT_EQ(ngOstrelLobby::GetServerSettings().port, 9815);
    EXPECT_STREQ(ngOstrelLobby::GetServerSettings().firstCredential, "k2mqz");
    EXPECT_STREQ(ngOstrelLobby::GetServerSettings().secondCredential, "r3kwmpzoqla");

    const std::string longest(63, 'a');
    EXPECT_TRUE(ngOstrelLobby::SetServerSettings(longest.c_str(), 30960, "Q8tWm4R", longest.c_str()));
    EXPECT_EQ(std::string(ngOstrelLobby::GetServerSettings().host), longest);
    EXPECT_EQ(std::string(ngOstrelLobby::GetServerSettings().secondCredential), longest);

    const std::string tooLong = std::string(64, 'z');
    // Each row has one text of 64 characters, one more than is accepted, and keeps the other two
    // short, so the message has to name exactly that field.
    const struct
    {
        const char* field;
        std::string address, first, second;
    } refused[] = {
        {"server address", tooLong, "k", "s"},
        {"first credential", "127.0.0.1", tooLong, "s"},
        {"second credential", "127.0.0.1", "k", tooLong},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.field);
        twLogCapture capture;
        EXPECT_FALSE(ngOstrelLobby::SetServerSettings(c.address.c_str(), 1, c.first.c_str(), c.second.c_str()));
        EXPECT_EQ(Count(capture.Text(), std::string("the ") + c.field + " is longer than 63 characters"), 1u);
        // Looks for a short run of the refused text and not for the whole of it, so a shortened
        // value in the log would be found too.
        EXPECT_EQ(Count(capture.Text(), "zzzz"), 0u);
        EXPECT_EQ(std::string(ngOstrelLobby::GetServerSettings().host), longest) << "the held set stays";
        // The call passed port 1, which is acceptable in itself. It is not taken either: a refused
        // text rejects the whole set, and the address, credentials and port stay together.
        EXPECT_EQ(ngOstrelLobby::GetServerSettings().port, 30960);
    }
    ngOstrelLobby::ResetServerSettings();
}
}  // namespace ngostrellobbytest

namespace ngostrellobbytest
{
// The real kit before any login: the online UI host made from the settings, the kit UI outside
// (page 4039), no player, game, public URL or network object, so no fetch or probe can start; a
// crash report then holds neither credential.
TEST_F(ngOstrelLobbyTest, TheRealKitBeforeLoginAnswersNothing)
{
    // The access key is global and creating the host may change it. A copy of the text is kept,
    // not the pointer, and put back after the kit's scope has closed.
    const std::string savedKey = Ostrel::AccessKey::Get().CStr();
    {
        ngOstrelKit kit;
        ngLobbyServerSettings settings;
        ngLobbyServerSettings::Copy(settings.host, "127.0.0.1");
        settings.port = 1;
        ngLobbyServerSettings::Copy(settings.firstCredential, "hangar-key");
        ngLobbyServerSettings::Copy(settings.secondCredential, "ground-crew-secret");
        ASSERT_TRUE(kit.CreateHost(settings));
        ASSERT_NE(kit.GetHost(), nullptr);
        EXPECT_EQ(kit.GetCurrentPageId(), 4039);
        EXPECT_EQ(kit.GetPrincipalId(), 0u);
        EXPECT_FALSE(kit.GetGameFlag());
        EXPECT_FALSE(kit.IsGameOwner());
        Ostrel::StationURLList urls;
        kit.GetHostUrls(urls);
        EXPECT_TRUE(urls.empty());
        Ostrel::StationURL url;
        EXPECT_FALSE(kit.GetPublicUrl(url));
        Ostrel::CallContext context;
        EXPECT_FALSE(kit.StartPublicUrlFetch(context));
        Ostrel::URLProbeList list;
        // The group is added from an empty list: there is a group, but nothing in it to probe. The
        // context must stay Available, because a call started here would have nobody to end it.
        list.AddGroup(urls);
        EXPECT_FALSE(kit.ProbeUrls(context, list, 5000));
        EXPECT_EQ(context.GetState(), Ostrel::CallContext::Available);
        // A crash report written while the kit holds the credentials shows neither.
        twScopedTempDir folder;
        crCoreDump_Write("Crash.dmp");
        const std::string report = twReadFile("Crash.dmp");
        // An empty report would contain neither text and let the next two checks pass for nothing.
        ASSERT_FALSE(report.empty());
        EXPECT_EQ(report.find("hangar-key"), std::string::npos);
        EXPECT_EQ(report.find("ground-crew-secret"), std::string::npos);
        kit.DestroyHost();
        EXPECT_EQ(kit.GetHost(), nullptr);
        // Without a host the page id is 0, while a host that is not logged in gives 4039. The two
        // answers must not be mixed up: the lobby treats 4039 as a page of the kit UI.
        EXPECT_EQ(kit.GetCurrentPageId(), 0);
    }
    Ostrel::AccessKey::Set(savedKey.c_str());
}
// Initialise makes the network UI's leaderboard manager through the hooks the network UI
// registers (this program has none of its own), once however often it runs; Shutdown deletes it,
// and so does the lobby's deletion (the network system deletes its lobbies without a Shutdown).
// One made before is its maker's: the lobby deletes nothing. Without hooks nothing is made.
struct LeaderboardManagerRecord
{
    bool exists = false;
    int made = 0;
    int deleted = 0;
};
LeaderboardManagerRecord s_leaderboards;
// False means that a manager was already there. The lobby takes ownership only on true, so the
// answer decides whether it will delete the manager later.
bool MakeLeaderboardManager()
{
    if (s_leaderboards.exists)
        return false;
    s_leaderboards.exists = true;
    ++s_leaderboards.made;
    return true;
}
void DeleteLeaderboardManager()
{
    s_leaderboards.exists = false;
    // Counts without looking at exists, so a second deletion would show as 2 and not be hidden.
    ++s_leaderboards.deleted;
}

TEST_F(ngOstrelLobbyTest, InitialiseMakesTheLeaderboardManagerAndShutdownDeletesIt)
{
    struct Case
    {
        const char* name;
        bool hooks;
        bool madeBefore;
        bool shutdown;
        int made;
        int deleted;
    };
    const Case cases[] = {
        {"Initialise twice, then Shutdown", true, false, true, 1, 1},
        {"deleted without a Shutdown", true, false, false, 1, 1},
        {"made by another before", true, true, true, 0, 0},
        {"no hooks", false, false, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_leaderboards = LeaderboardManagerRecord();
        s_leaderboards.exists = c.madeBefore;
        if (c.hooks)
            ngOstrelLobby::SetLeaderboardManagerHooks(&MakeLeaderboardManager, &DeleteLeaderboardManager);
        // Declared before the lobby, whose kit refers to it, so it is also destroyed after it. The
        // lobby is made outside the network system, and the test alone decides when it is deleted.
        KitRecord record;
        auto lobby = std::make_unique<TestOnlineLobby>();
        lobby->SetKit(std::make_unique<FakeKit>(record));
        lobby->Initialise(0);
        // The second run must find the manager already owned and make no other.
        lobby->Initialise(0);
        EXPECT_EQ(lobby->OwnsLeaderboardManager(), c.made == 1);
        EXPECT_EQ(s_leaderboards.made, c.made);
        EXPECT_EQ(s_leaderboards.deleted, 0) << "not while initialised";
        if (c.shutdown)
        {
            lobby->Shutdown();
            EXPECT_FALSE(lobby->OwnsLeaderboardManager());
        }
        // Runs after Shutdown as well. In those rows the manager is already deleted, and a
        // destructor that deleted it again would raise the count to 2.
        lobby.reset();
        EXPECT_EQ(s_leaderboards.made, c.made);
        EXPECT_EQ(s_leaderboards.deleted, c.deleted) << "once, by the one that made it";
        // Left over are a manager made by another, or one made but not deleted. In the first row
        // that is false || 1 > 1, so nothing remains; in the third the earlier one is still there.
        EXPECT_EQ(s_leaderboards.exists, c.madeBefore || c.made > c.deleted);
        // The hooks are static. Clearing them after each row is what leaves the "no hooks" row
        // really without any.
        ngOstrelLobby::SetLeaderboardManagerHooks(nullptr, nullptr);
    }
}

// The kit UI's page comes from the network UI's hook while it answers (the manager showing the
// online flow), else from the kit flow's own page (none here: 0).
bool s_hookAnswers = false;
// Writes the page only when it answers. On false the argument is left alone and the kit falls back
// to the page of its own flow.
bool PageHook(int32_t& page)
{
    if (s_hookAnswers)
        page = 4020;
    return s_hookAnswers;
}

TEST(ngOstrelKitPage, TheNetworkUIsPageWhileItsHookAnswersElseTheKitFlows)
{
    // No host is created, so the kit's own flow has no page and gives 0. That keeps the two
    // sources apart: 4020 can only have come from the hook.
    ngOstrelKit kit;
    EXPECT_EQ(kit.GetCurrentPageId(), 0) << "no hook";
    ngOstrelLobby::SetUiPageHook(&PageHook);
    for (bool answers : {true, false})
    {
        s_hookAnswers = answers;
        EXPECT_EQ(kit.GetCurrentPageId(), answers ? 4020 : 0) << answers;
    }
    // The hook is static and would otherwise go on answering for kits in later tests.
    ngOstrelLobby::SetUiPageHook(nullptr);
}
}  // namespace ngostrellobbytest
