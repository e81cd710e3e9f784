// The lobby's player management: join scripts between a host and its clients (admission by
// state, kicks and free slots; statuses and the errors they become; timeouts; unique names;
// join keys), leaving, ready changes, lost peers and the hostile inputs a host refuses.

#include "NG_LobbyTestSupport.h"
#include "Network/NG_ErrorManager.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ngplayermanagementtest
{
using ngtest::ErrorRecorder;
using ngtest::LobbyFixture;
using ngtest::SentChunk;

// The three recorders below keep player indices in the order the listeners were called, so a test
// can compare whole sequences and catch a duplicate or a wrong order. They live outside the
// fixture because the callbacks are free functions with no object to write to, which is why SetUp
// must empty them before a case runs.
std::vector<int> s_joined;
std::vector<int> s_left;
std::vector<int> s_updated;
// The delegate passes the index by pointer, so the value is copied out at once. Storing it as int
// rather than uint8_t makes a failed comparison print numbers instead of characters.
void OnJoined(uint8_t* index)
{
    s_joined.push_back(*index);
}
void OnLeft(uint8_t* index)
{
    s_left.push_back(*index);
}
void OnUpdated(uint8_t* index)
{
    s_updated.push_back(*index);
}

// A lobby whose private-slot support a case chooses; the join protocol of the base.
class ScriptLobby : public ngLobbyStandIn
{
public:
    ScriptLobby() : ngLobbyStandIn("script lobby") {}
    // With the default of false a wish for a private slot has to be met from the public ones. Set
    // m_private before the join request is handled, since admission depends on it.
    bool SupportsPrivateSlots() const override { return m_private; }
    void CancelLobby() override
    {
        // Counted before the call is forwarded, so the base still does the real cancelling and a
        // test can check both the count and the queued state.
        ++m_cancels;
        ngLobbyStandIn::CancelLobby();
    }
    bool m_private = false;
    int32_t m_cancels = 0;
};

// A shorthand for Add: three values in braces are enough and leave isPrivate false. The name is a
// borrowed pointer, so its string must outlive the call.
struct Player
{
    int32_t localIndex;
    ngPeerNodeId node;
    const char* name;
    bool isPrivate = false;
};

class ngLobbyPlayerManagementTest : public LobbyFixture
{
protected:
    // The base fixture comes first, because everything after it needs m_system. Tests driven by a
    // table call TearDown and SetUp again for each case, so the error list and the recorders are
    // emptied here and not left to construction.
    void SetUp() override
    {
        LobbyFixture::SetUp();
        m_script = std::make_unique<ScriptLobby>();
        m_system->SetActiveLobby(m_script.get());
        m_errors.m_ids.clear();
        m_system->GetErrorManager()->AddListener(&m_errors);
        Pm().AddPlayerJoinedListener(crDelegate<uint8_t>(&OnJoined));
        Pm().AddPlayerLeftListener(crDelegate<uint8_t>(&OnLeft));
        Pm().AddPlayerUpdatedListener(crDelegate<uint8_t>(&OnUpdated));
        s_joined.clear();
        s_left.clear();
        s_updated.clear();
    }
    // Undoes SetUp in reverse. The system must drop its pointers to the error listener and to the
    // lobby before m_script is destroyed, or it would be left holding a dangling lobby.
    void TearDown() override
    {
        m_system->GetErrorManager()->RemoveListener(&m_errors);
        m_system->SetActiveLobby(nullptr);
        m_script.reset();
        LobbyFixture::TearDown();
    }
    ngLobbyPlayerManagement& Pm() { return m_script->GetPlayerManagement(); }
    ngLobby_GameDetails& Details() { return m_script->GetGameDetails(); }
    ngPlayerManager& Players() { return *m_system->GetPlayerManager(); }
    // Queuing only requests a state; the Update call is what makes it current. The check proves
    // that one Update was enough, so the caller's next step really runs in that state.
    void Enter(int32_t state)
    {
        m_script->QueueState(state);
        m_script->Update();
        ASSERT_EQ(m_script->GetCurrentState(), state);
    }
    // Writes the counters directly, with no link to the player table. A case can thus have 3 of 3
    // slots filled while no player exists, and a test that adds players itself must set the filled
    // counts to match.
    void Slots(uint8_t publicSlots, uint8_t publicFilled, uint8_t privateSlots, uint8_t privateFilled)
    {
        Details().m_publicSlots = publicSlots;
        Details().m_publicSlotsFilled = publicFilled;
        Details().m_privateSlots = privateSlots;
        Details().m_privateSlotsFilled = privateFilled;
    }
    // Puts a player straight into the table, past the join protocol: no joined callback fires, no
    // slot is counted and the name is not made unique. Indices are handed out from 0 upwards,
    // which several tests rely on when they name a player by number.
    ngPlayerIndex Add(const Player& p)
    {
        const ngPlayerIndex index = Players().AddPlayer(p.localIndex, 100 + p.localIndex, p.node, p.name);
        Players().GetPlayer(index)->m_isPrivate = p.isPrivate;
        return index;
    }
    // A request is an array of four whose position is the local index, so Entry(2, "C") lands in
    // element 2 and the others keep their defaults. An index of 4 or more falls back to element 0
    // to stay inside the array.
    static void Entries(ngJoinEntry* entries, const std::vector<ngJoinEntry>& wanted)
    {
        for (const ngJoinEntry& e : wanted)
            entries[e.m_localIndex < 4 ? e.m_localIndex : 0] = e;
    }
    static ngJoinEntry Entry(int32_t local, const char* name, bool wantsPrivate = false)
    {
        ngJoinEntry e;
        e.m_localIndex = local;
        e.m_name = name;
        e.m_wantsPrivate = wantsPrivate;
        // Gives each local index its own account id, for example 500 for index 0 and 502 for index
        // 2. The kick test looks for 500 in the kicked list.
        e.m_uniqueId = 500 + uint64_t(local);
        return e;
    }
    // Status of the join response connection c carries (-1 when none), and the types it carries.
    static int32_t Status(const std::vector<SentChunk>& sent)
    {
        // The first response found decides, and its first value is the status. In these tests 4
        // means admitted, 1 no free slots, 2 kicked and 0 refused for another reason.
        for (const SentChunk& chunk : sent)
            if (chunk.type == "ngMessage_NetPlayerJoinResponse")
                return int32_t(chunk.values.at(0).value);
        return -1;
    }
    static std::vector<std::string> Types(const std::vector<SentChunk>& sent)
    {
        std::vector<std::string> types;
        for (const SentChunk& chunk : sent)
            types.push_back(chunk.type);
        return types;
    }
    // Walks the whole table and filters on m_active, because a player who has left can still
    // occupy an entry and must not be counted.
    int32_t ActiveOf(ngPeerNodeId node)
    {
        int32_t count = 0;
        for (uint32_t i = 0; i < Players().GetPlayerCount(); ++i)
            if (const ngPlayer* p = Players().GetPlayer(i); p && p->m_active && p->m_peerNodeId == node)
                ++count;
        return count;
    }

    std::unique_ptr<ScriptLobby> m_script;
    ErrorRecorder m_errors;
};

// ---------------------------------------------------------------------------------------------
// The host's admission

TEST_F(ngLobbyPlayerManagementTest, HostAdmissionFollowsStateSlotsAndPrivateSupport)
{
    // Admission is all or nothing. In the first case one public and one private slot are free, so
    // A takes the private one and B the public one: status 4, two admitted, one of them private.
    // In the second, A needs a public slot and none is free, so B is turned away too although its
    // private slot is there.
    const struct
    {
        const char* name;
        int32_t state;
        bool accepting;
        bool privateSupport;
        uint8_t slots[4];  // public, public filled, private, private filled
        std::vector<ngJoinEntry> request;
        int32_t status;
        int32_t admitted;
        int32_t admittedPrivate;
    } cases[] = {
        {"1 private and 1 public free, one wants private: both admitted",
         ngLobbyState_InLobby, true, true, {2, 1, 1, 0}, {Entry(0, "A", true), Entry(1, "B")}, 4, 2, 1},
        {"1 private and 0 public free, the public player first: no slots, nobody admitted",
         ngLobbyState_InLobby, true, true, {2, 2, 1, 0}, {Entry(0, "A"), Entry(1, "B", true)}, 1, 0, 0},
        {"no private support: private wishes get public slots",
         ngLobbyState_InLobby, true, false, {4, 0, 4, 0}, {Entry(0, "A", true), Entry(1, "B", true)}, 4, 2, 0},
        {"no private support and one public slot: no slots",
         ngLobbyState_InLobby, true, false, {1, 0, 4, 0}, {Entry(0, "A", true), Entry(1, "B", true)}, 1, 0, 0},
        {"game starting admits", ngLobbyState_GameStarting, true, false, {4, 0, 0, 0}, {Entry(2, "C")}, 4, 1, 0},
        {"game playing admits", ngLobbyState_GamePlaying, true, false, {4, 0, 0, 0}, {Entry(3, "D")}, 4, 1, 0},
        {"CancelLobby refuses", ngLobbyState_CancelLobby, true, false, {4, 0, 0, 0}, {Entry(0, "A")}, 0, 0, 0},
        {"Initialised refuses", ngLobbyState_Initialised, true, false, {4, 0, 0, 0}, {Entry(0, "A")}, 0, 0, 0},
        {"joins disabled in InLobby refuse", ngLobbyState_InLobby, false, false, {4, 0, 0, 0}, {Entry(0, "A")}, 0, 0,
         0},
        {"full public slots", ngLobbyState_InLobby, true, false, {3, 3, 0, 0}, {Entry(0, "A")}, 1, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh session, since players, filled slots and undelivered messages
        // would otherwise carry over. The framework's own TearDown then closes the last one.
        TearDown();
        SetUp();
        HostMesh();
        m_script->m_private = c.privateSupport;
        Enter(c.state);
        // This case has the right state and four free public slots, so the disabled joins alone
        // account for its status 0.
        if (!c.accepting)
            Pm().DisableJoins();
        Slots(c.slots[0], c.slots[1], c.slots[2], c.slots[3]);
        ngJoinEntry entries[4];
        Entries(entries, c.request);
        Pm().OnJoinRequest(1, entries);
        // Connection 0 leads to node 1, the requester, and connection 1 to node 2. Reading a
        // connection also empties it, so the result is kept for the checks that follow.
        const std::vector<SentChunk> sent = Sent(0);
        EXPECT_EQ(Status(sent), c.status);
        EXPECT_EQ(ActiveOf(1), c.admitted);
        // Counted from the players themselves, to check that their private flags agree with the
        // slot counters tested below.
        int32_t privateCount = 0;
        for (uint32_t i = 0; i < Players().GetPlayerCount(); ++i)
            if (const ngPlayer* p = Players().GetPlayer(i); p && p->m_active && p->m_isPrivate)
                ++privateCount;
        EXPECT_EQ(privateCount, c.admittedPrivate);
        EXPECT_EQ(int32_t(s_joined.size()), c.admitted);
        // Public slots grow only by those admitted without a private slot. In the first case that
        // is 1 + (2 - 1) = 2 public and 0 + 1 = 1 private; a refusal leaves both counters as they
        // were.
        EXPECT_EQ(Details().m_publicSlotsFilled, c.slots[1] + (c.admitted - c.admittedPrivate));
        EXPECT_EQ(Details().m_privateSlotsFilled, c.slots[3] + c.admittedPrivate);
        // The other client hears of the new players; the response comes last to the requester.
        EXPECT_EQ(int32_t(Sent(1).size()), c.admitted);
        // Guards back(), which is undefined on an empty vector; the missing response itself is
        // already caught by the status check.
        if (!sent.empty())
        {
            EXPECT_EQ(sent.back().type, "ngMessage_NetPlayerJoinResponse");
        }
    }
}

// The requester hears its own players, the others, the game's details as they stand and then
// the response, in that order (the messages are ordered: it holds the details once it is in).
TEST_F(ngLobbyPlayerManagementTest, TheRequesterHearsItsPlayersThenTheOthersThenTheResponse)
{
    HostMesh();
    Enter(ngLobbyState_InLobby);
    Slots(8, 0, 0, 0);
    Add({0, 0, "Host"});  // the host's own player
    Add({0, 2, "Other"});  // client 2's player
    ngJoinEntry entries[4];
    Entries(entries, {Entry(0, "A"), Entry(1, "B")});
    Pm().OnJoinRequest(1, entries);
    const std::vector<SentChunk> sent = Sent(0);
    // Two new players and two already present make four announcements. They share one type, so
    // this fixes their number and their place before the details and the response, but not whose
    // each one is.
    EXPECT_EQ(Types(sent), (std::vector<std::string>{"ngMessage_NetPlayerJoinAnnouncement",
                                                     "ngMessage_NetPlayerJoinAnnouncement",
                                                     "ngMessage_NetPlayerJoinAnnouncement",
                                                     "ngMessage_NetPlayerJoinAnnouncement",
                                                     "ngMessage_GameDetailsUpdate",
                                                     "ngMessage_NetPlayerJoinResponse"}));
    EXPECT_EQ(Status(sent), 4);
    // Both new players share one join key, unlike the next request's.
    const ngPlayer* a = Players().GetPlayer(2);
    // The two players added by hand hold indices 0 and 1, so the admitted pair gets 2 and 3, and
    // client 2's later request gets 4.
    const ngPlayer* b = Players().GetPlayer(3);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->m_joinKey, b->m_joinKey);
    // Zero must not be handed out as a key, and a new player starts out not ready.
    EXPECT_NE(a->m_joinKey, 0u);
    EXPECT_FALSE(a->m_ready);
    ngJoinEntry second[4];
    Entries(second, {Entry(1, "C")});
    Pm().OnJoinRequest(2, second);
    const ngPlayer* c = Players().GetPlayer(4);
    ASSERT_TRUE(c);
    EXPECT_NE(c->m_joinKey, a->m_joinKey);
}

TEST_F(ngLobbyPlayerManagementTest, NamesAreMadeUniqueAmongTheActivePlayers)
{
    // A clash adds the first free number in brackets, tested against all active names: with N and
    // N(1) present the next one is N(2). Twelve characters still take the suffix whole, giving 15.
    // The longer names lose their last four characters first, so 13 become 9 + 3 = 12 and 15
    // become 11 + 3 = 14.
    const struct
    {
        const char* name;
        std::vector<std::string> existing;
        std::vector<std::string> joining;
        std::vector<std::string> expected;
    } cases[] = {
        {"two more N", {"N"}, {"N", "N"}, {"N(1)", "N(2)"}},
        {"no clash", {"M"}, {"N"}, {"N"}},
        {"15 characters", {"ABCDEFGHIJKLMNO"}, {"ABCDEFGHIJKLMNO"}, {"ABCDEFGHIJK(1)"}},
        {"12 characters append", {"ABCDEFGHIJKL"}, {"ABCDEFGHIJKL"}, {"ABCDEFGHIJKL(1)"}},
        {"13 characters overwrite", {"ABCDEFGHIJKLM"}, {"ABCDEFGHIJKLM"}, {"ABCDEFGHI(1)"}},
        {"an existing N(1) and N", {"N", "N(1)"}, {"N"}, {"N(2)"}},
        {"case matters", {"n"}, {"N"}, {"N"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        HostMesh();
        Enter(ngLobbyState_InLobby);
        Slots(12, 0, 0, 0);
        // The existing players belong to node 2, so the collection of node 1's names below holds
        // just the joiners.
        for (const std::string& name : c.existing)
            Add({0, 2, name.c_str()});
        for (size_t i = 0; i < c.joining.size(); ++i)
        {
            // Each name is sent as its own request under its own local index. The second N
            // therefore meets both N and the N(1) admitted a moment before, and becomes N(2).
            ngJoinEntry entries[4];
            Entries(entries, {Entry(int32_t(i), c.joining[i].c_str())});
            Pm().OnJoinRequest(1, entries);
        }
        std::vector<std::string> names;
        for (uint32_t i = 0; i < Players().GetPlayerCount(); ++i)
            if (const ngPlayer* p = Players().GetPlayer(i); p && p->m_active && p->m_peerNodeId == 1)
                names.push_back(p->m_name);
        EXPECT_EQ(names, c.expected);
    }
}

TEST_F(ngLobbyPlayerManagementTest, HostileRequestsAreRefusedAndLoggedWithNothingAdmitted)
{
    // The blocks below share one session and depend on their order: the first two must leave the
    // table empty so that A and B get indices 0 and 1, and the kick then removes a player admitted
    // by the repeated requests block.
    HostMesh();
    Enter(ngLobbyState_InLobby);
    Slots(16, 0, 0, 0);
    {
        SCOPED_TRACE("one account named twice (more than four players from one machine)");
        twLogCapture capture;
        ngJoinEntry entries[4];
        // Filled directly, because Entries would put all four into element 0 and leave a harmless
        // request for one player. Here all four elements carry local index 0 and account id 500.
        for (int i = 0; i < 4; ++i)
            entries[i] = Entry(0, "Many");
        Pm().OnJoinRequest(1, entries);
        EXPECT_EQ(Status(Sent(0)), 0);
        EXPECT_EQ(ActiveOf(1), 0);
        EXPECT_NE(capture.Text().find("refusing the request of [peerNodeId 1]"), std::string::npos);
    }
    {
        SCOPED_TRACE("a node that is not in the session");
        twLogCapture capture;
        ngJoinEntry entries[4];
        Entries(entries, {Entry(0, "Ghost")});
        // Neither node 5 nor the invalid id has a place in this session. Such a request must add
        // no player and must send no answer to the real client either.
        Pm().OnJoinRequest(5, entries);
        Pm().OnJoinRequest(ngInvalidId, entries);
        EXPECT_EQ(Players().GetActivePlayerCount(), 0);
        EXPECT_TRUE(Sent(0).empty());
        EXPECT_NE(capture.Text().find("not a peer node of this session"), std::string::npos);
    }
    {
        SCOPED_TRACE("repeated requests: the players keep their indices, no extra slots");
        ngJoinEntry entries[4];
        Entries(entries, {Entry(0, "A"), Entry(1, "B")});
        Pm().OnJoinRequest(1, entries);
        EXPECT_EQ(Status(Sent(0)), 4);
        // Taken after the first admission. The rounds below must be answered with 4 again, yet
        // leave this number alone, or a client that repeats its request could use up the lobby.
        const uint8_t filled = Details().m_publicSlotsFilled;
        for (int round = 0; round < 3; ++round)
        {
            Pm().OnJoinRequest(1, entries);
            const std::vector<SentChunk> sent = Sent(0);
            EXPECT_EQ(Status(sent), 4);
        }
        EXPECT_EQ(ActiveOf(1), 2);
        EXPECT_EQ(Details().m_publicSlotsFilled, filled);
        EXPECT_EQ(Players().GetPlayer(0)->m_name, "A");
        EXPECT_EQ(Players().GetPlayer(1)->m_name, "B");
    }
    {
        SCOPED_TRACE("a kicked peer is refused with status 2");
        // Index 0 is A on node 1. The peer is told through a lobby ended message, and the list
        // keeps A's account id.
        EXPECT_TRUE(Pm().KickPlayer(0));
        const std::vector<SentChunk> kick = Sent(0);
        ASSERT_FALSE(kick.empty());
        EXPECT_EQ(kick.back().type, "ngMessage_LobbyEnded");
        EXPECT_EQ(kick.back().values.at(0).value, 4u);
        ASSERT_EQ(Pm().GetKickedList().size(), 1u);
        EXPECT_EQ(Pm().GetKickedList()[0].m_uniqueId, 500u);
        twLogCapture capture;
        ngJoinEntry entries[4];
        // This entry has account id 502, which is not in the kicked list, so the refusal does not
        // rest on the id the request carries: the peer as a whole stays out.
        Entries(entries, {Entry(2, "Back")});
        Pm().OnJoinRequest(1, entries);
        EXPECT_EQ(Status(Sent(0)), 2);
        // Still two, as KickPlayer by itself deactivates neither A nor B, and the newcomer was not
        // added.
        EXPECT_EQ(ActiveOf(1), 2);
        EXPECT_NE(capture.Text().find("Received Join Request from kicked Player"), std::string::npos);
        // A reset of the player management keeps the kicked list.
        Pm().Reset();
        EXPECT_EQ(Pm().GetKickedList().size(), 1u);
    }
    {
        SCOPED_TRACE("kicking a local, unknown or inactive player fails");
        // A player on node 0 belongs to the host itself and cannot be kicked. Index 12 has no
        // player, and the invalid id must be turned down before it is used as an index.
        const ngPlayerIndex local = Add({0, 0, "Host"});
        EXPECT_FALSE(Pm().KickPlayer(local));
        EXPECT_FALSE(Pm().KickPlayer(12));
        EXPECT_FALSE(Pm().KickPlayer(ngInvalidId));
    }
}

TEST_F(ngLobbyPlayerManagementTest, FullPlayerTableAnswersNoSlotsWithoutTouchingAnyone)
{
    HostMesh();
    Enter(ngLobbyState_InLobby);
    // With 40 public slots the slot count cannot be the reason for the refusal; the size of the
    // player table must be.
    Slots(40, 0, 0, 0);
    // Fifteen players leave one place of sixteen, while the request needs two. The host must see
    // this before it adds A, otherwise one player would be left half joined and the joined
    // listeners would have been called.
    for (int i = 0; i < 15; ++i)
        Add({0, 2, "Filler"});
    ngJoinEntry entries[4];
    Entries(entries, {Entry(0, "A"), Entry(1, "B")});
    Pm().OnJoinRequest(1, entries);
    EXPECT_EQ(Status(Sent(0)), 1);
    EXPECT_EQ(ActiveOf(1), 0);
    EXPECT_TRUE(s_joined.empty());
}

// ---------------------------------------------------------------------------------------------
// The client's side

class ngLobbyPlayerManagementClientTest : public ngLobbyPlayerManagementTest
{
protected:
    // Sets up this machine as client node 2 with the host as node 0. Accounts sit at local indices
    // 0 and 2 with a gap at 1, so a test notices code that counts accounts instead of using their
    // index.
    void SetUp() override
    {
        ngLobbyPlayerManagementTest::SetUp();
        ClientMesh();
        ngtest::SignInLanUser(0, "Pilot", 0x1122334455667788ull);
        ngtest::SignInLanUser(2, "Gunner", 42);
        // The address is stored in network byte order, hence htonl, while the port is given as a
        // plain number.
        Details().m_hostAddress = htonl(INADDR_LOOPBACK);
        Details().m_hostPort = 1301;
        // Joining starts from this state, and the tests read the queued state afterwards to see
        // whether an answer moved the client on.
        Enter(ngLobbyState_RetrievingGameInfo);
    }
    // Builds the host's answer. The slot totals are filled in for every status, the player records
    // only for an admission. A record's position is the local index, while its player index, 3 or
    // 4, is the one the host chose.
    ngMessage_NetPlayerJoinResponse Response(int32_t status)
    {
        ngMessage_NetPlayerJoinResponse response;
        response.m_status = status;
        response.m_publicSlots = 6;
        response.m_privateSlots = 1;
        if (status >= 4)
        {
            response.m_records[0].m_playerIndex = 3;
            response.m_records[0].m_active = true;
            response.m_records[0].m_localIndex = 0;
            response.m_records[0].m_peerNodeId = 2;
            response.m_records[0].m_name = "Pilot";
            response.m_records[2].m_playerIndex = 4;
            response.m_records[2].m_active = true;
            response.m_records[2].m_localIndex = 2;
            response.m_records[2].m_peerNodeId = 2;
            response.m_records[2].m_name = "Gunner";
        }
        return response;
    }
};

TEST_F(ngLobbyPlayerManagementClientTest, TheJoinRequestNamesTheSignedInAccountsAndGoesToTheHost)
{
    Pm().JoinLocalPlayers();
    const std::vector<SentChunk> sent = Sent(0);
    // Both accounts travel in a single message, so there is one request and not one per player.
    ASSERT_EQ(Types(sent), std::vector<std::string>{"ngMessage_NetPlayerJoinRequest"});
    EXPECT_EQ(sent[0].values.at(0).value, 0u);  // entry 0: local index 0
    EXPECT_EQ(Pm().GetJoinSlot(0).m_state, ngLobbyPlayerManagement::Slot_Requested);
    EXPECT_EQ(Pm().GetJoinSlot(1).m_state, ngLobbyPlayerManagement::Slot_Idle);
    EXPECT_EQ(Pm().GetJoinSlot(2).m_state, ngLobbyPlayerManagement::Slot_Requested);
    // One request at a time.
    Pm().JoinLocalPlayers();
    // The first read emptied connection 0, so finding it empty now shows that the second call sent
    // nothing. Connection 1 was not read before, so it also proves that neither request went to
    // the other client.
    EXPECT_TRUE(Sent(0).empty());
    EXPECT_TRUE(Sent(1).empty());
}

TEST_F(ngLobbyPlayerManagementClientTest, RefusalsBecomeErrorsAndTheClientCancels)
{
    // One refusal raises one error although two slots were waiting, unlike a timeout, which raises
    // one for each. Status 3 raises none, but the client cancels just the same.
    const struct
    {
        int32_t status;
        std::vector<ngErrorID> errors;
    } cases[] = {
        {0, {ngErrorID_GameJoinResult_ErrorServerBusy}},
        {1, {ngErrorID_GameJoinResult_ErrorNoSlotsAvailable}},
        {2, {ngErrorID_GameJoinResult_ErrorYouHaveBeenKicked}},
        {3, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        TearDown();
        SetUp();
        Pm().JoinLocalPlayers();
        // Discards the join request, so the messages checked below are those the refusal caused.
        Sent(0);
        Pm().OnJoinResponse(Response(c.status));
        EXPECT_EQ(m_errors.m_ids, c.errors);
        EXPECT_EQ(m_script->m_cancels, 1);
        EXPECT_EQ(m_script->GetQueuedState(), ngLobbyState_CancelLobby);
        EXPECT_EQ(Pm().GetJoinSlot(0).m_state, ngLobbyPlayerManagement::Slot_Refused);
        // The slot keeps the raw status, so the reason can still be read after the error has been
        // raised.
        EXPECT_EQ(Pm().GetJoinSlot(0).m_result, c.status);
        // The client announces its own disconnection (reason 100) to the host.
        const std::vector<SentChunk> sent = Sent(0);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().type, "ngPeerDisconnected");
    }
}

TEST_F(ngLobbyPlayerManagementClientTest, AnAdmissionStoresThePlayersAsLocalAndQueuesInLobby)
{
    Pm().JoinLocalPlayers();
    Pm().OnJoinResponse(Response(4));
    EXPECT_TRUE(m_errors.m_ids.empty());
    EXPECT_EQ(m_script->GetQueuedState(), ngLobbyState_InLobby);
    // The totals come from the response, replacing whatever the client held before.
    EXPECT_EQ(Details().m_publicSlots, 6);
    EXPECT_EQ(Details().m_privateSlots, 1);
    // Maps a local index to the host's player index: record 0 gave 3 and record 2 gave 4. Local
    // index 1 has no account and so stays invalid.
    EXPECT_EQ(Players().GetLocalPlayerIndex(0), 3);
    EXPECT_EQ(Players().GetLocalPlayerIndex(2), 4);
    EXPECT_EQ(Players().GetLocalPlayerIndex(1), ngInvalidId);
    EXPECT_TRUE(Players().IsLocalPlayer(3));
    EXPECT_EQ(Pm().GetJoinSlot(0).m_state, ngLobbyPlayerManagement::Slot_Joined);
    // A second response finds no requested slot and is ignored.
    Pm().OnJoinResponse(Response(0));
    EXPECT_TRUE(m_errors.m_ids.empty());
    EXPECT_EQ(m_script->m_cancels, 0);
}

// A full LAN lobby filling up in quick succession: while this client waits for its answer the
// host admits other joiners and this client's own players and announces each to every peer, then
// its response repeats every player of the other machines. Each player joins once; a repeat is an
// update of its record (here a name made unique meanwhile); a player who left and a new join given
// a known index (another join key) join again.
TEST_F(ngLobbyPlayerManagementClientTest, PlayersAnnouncedTwiceWhileJoiningJoinOnce)
{
    // The slots must be in the requested state first, or the response further down would be
    // ignored.
    Pm().JoinLocalPlayers();
    auto record = [](ngPlayerIndex index, uint32_t key, const char* name) {
        ngPlayer player;
        player.m_playerIndex = index;
        player.m_active = true;
        player.m_localIndex = 0;
        // Every LAN machine signs in as one pilot: the join keys tell the players apart.
        player.m_uniqueId = 7;
        player.m_peerNodeId = ngPeerNodeId(index + 1);
        // The key decides whether a known index is the same player: an active player with an equal
        // key is updated, one with a different key is a new join.
        player.m_joinKey = key;
        player.m_name = name;
        return player;
    };
    // Indexes 3 and 4 are this client's (the response's records).
    for (ngPlayerIndex index = 1; index < 8; ++index)
        Pm().OnJoinAnnouncement(record(index, 100u + index, "Pilot"));
    // This client's own players, 3 and 4, also join through the announcements, before the response
    // arrives.
    EXPECT_EQ(s_joined, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(s_updated.empty());
    // The response's repeats: the host (index 0) is new, the other machines' players are known.
    for (int index : {0, 1, 2, 5, 6, 7})
    {
        const char* name = index == 0 ? "Host" : index == 2 ? "Pilot(2)" : "Pilot";
        Pm().OnJoinAnnouncement(record(ngPlayerIndex(index), 100u + uint32_t(index), name));
    }
    Pm().OnJoinResponse(Response(4));
    // The host comes last because it was first heard of in the second round. The response's
    // records for 3 and 4 cause neither a second join nor an update, which is why the updates are
    // 1, 2, 5, 6 and 7.
    EXPECT_EQ(s_joined, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0})) << "each player joins once";
    EXPECT_EQ(s_updated, (std::vector<int>{1, 2, 5, 6, 7}));
    EXPECT_EQ(Players().GetPlayer(2)->m_name, "Pilot(2)") << "a repeat still updates the record";
    EXPECT_TRUE(Players().IsLocalPlayer(3));
    EXPECT_EQ(Players().GetActivePlayerCount(), 8);
    EXPECT_TRUE(m_errors.m_ids.empty());

    // Later joiners are announced once each.
    for (ngPlayerIndex index = 8; index < 16; ++index)
        Pm().OnJoinAnnouncement(record(index, 100u + index, "Pilot"));
    EXPECT_EQ(s_joined.size(), 16u);
    EXPECT_EQ(Players().GetActivePlayerCount(), 16);

    s_joined.clear();
    s_updated.clear();
    Pm().OnPlayerLeft(5);
    // Player 5 returns with its old key 105, but it has left in between, so this is a join. Player
    // 6 never left, yet its key changes from 106 to 206, so it counts as somebody new under the
    // same index.
    Pm().OnJoinAnnouncement(record(5, 105u, "Pilot"));
    Pm().OnJoinAnnouncement(record(6, 206u, "Pilot"));
    EXPECT_EQ(s_joined, (std::vector<int>{5, 6}));
    EXPECT_TRUE(s_updated.empty());
}

// The host sends its players to a machine that connects as updates, before any announcement: the
// first update of a player not yet here is its join (the voice controller registers its talker
// then); later updates and the repeated announcement are updates.
TEST_F(ngLobbyPlayerManagementClientTest, APlayerFirstHeardOfByAnUpdateJoinsOnce)
{
    Pm().JoinLocalPlayers();
    ngPlayer host;
    host.m_playerIndex = 0;
    host.m_active = true;
    host.m_localIndex = 0;
    host.m_uniqueId = 7;
    host.m_peerNodeId = 0;
    host.m_joinKey = 100u;
    host.m_name = "Host";
    // Nothing is known of index 0 yet, so this update has to reach the joined listeners and not
    // the updated ones.
    Pm().OnPlayerUpdate(host);
    EXPECT_EQ(s_joined, (std::vector<int>{0}));
    EXPECT_TRUE(s_updated.empty());
    host.m_ready = true;
    Pm().OnPlayerUpdate(host);
    Pm().OnJoinAnnouncement(host);
    EXPECT_EQ(s_joined, (std::vector<int>{0})) << "joined once";
    // One entry for the changed ready flag and one for the announcement, which repeats the same
    // key.
    EXPECT_EQ(s_updated, (std::vector<int>{0, 0}));
    EXPECT_TRUE(Players().GetPlayer(0)->m_ready);
    // An update of a player no longer active joins nobody.
    s_updated.clear();
    ngPlayer gone = host;
    gone.m_playerIndex = 3;
    // Index 3 is unknown here too, so the inactive flag is what keeps this update from being taken
    // as a join.
    gone.m_active = false;
    Pm().OnPlayerUpdate(gone);
    EXPECT_EQ(s_joined, (std::vector<int>{0}));
}

TEST_F(ngLobbyPlayerManagementClientTest, NoAnswerWithinFiveSecondsTimesOutOnceAndALateAnswerIsIgnored)
{
    Pm().JoinLocalPlayers();
    // Measuring from the recorded request time keeps the test independent of the real clock.
    const float sent = Pm().GetJoinSlot(0).m_requestTime;
    Pm().CheckJoinTimeouts(sent + 5.0f);
    EXPECT_TRUE(m_errors.m_ids.empty()) << "exactly 5 s is not late";
    // The limit is strict: 5.0 seconds still counts as in time and 5.25 does not. Accounts 0 and 2
    // each had a slot waiting, hence two errors.
    Pm().CheckJoinTimeouts(sent + 5.25f);
    EXPECT_EQ(m_errors.m_ids, (std::vector<ngErrorID>{ngErrorID_GameJoinResult_JoinTimeout,
                                                      ngErrorID_GameJoinResult_JoinTimeout}))
        << "one error per requested slot";
    // The slots have left the requested state, so a later check finds nothing to time out and the
    // error count stays at two.
    Pm().CheckJoinTimeouts(sent + 9.0f);
    EXPECT_EQ(m_errors.m_ids.size(), 2u);
    EXPECT_EQ(Pm().GetJoinSlot(0).m_state, ngLobbyPlayerManagement::Slot_TimedOut);
    Pm().OnJoinResponse(Response(4));
    // The late admission neither moves the client into the lobby nor stores its players. The
    // queued state also shows that the timeout did not cancel the lobby by itself.
    EXPECT_EQ(m_script->GetQueuedState(), ngLobbyState_RetrievingGameInfo);
    EXPECT_EQ(Players().GetActivePlayerCount(), 0);
}

TEST_F(ngLobbyPlayerManagementClientTest, LosingTheHostClearsEveryPlayerThroughTheLeftPath)
{
    // Nodes 0 and 2 are the host and this client. Without a host no player is valid any more, this
    // client's own included, so all three are reported as left in index order.
    Add({0, 0, "H"});
    Add({1, 0, "H2"});
    Add({0, 2, "Me"});
    Pm().OnPeerDisconnect(1);  // another client: nothing on a client
    EXPECT_TRUE(s_left.empty());
    Pm().OnPeerDisconnect(0);
    EXPECT_EQ(s_left, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Players().GetActivePlayerCount(), 0);
    EXPECT_TRUE(Sent(0).empty()) << "a client announces no departures";
}

// ---------------------------------------------------------------------------------------------
// Ready flags, leaving and peers

TEST_F(ngLobbyPlayerManagementTest, ReadyChangesAreTakenOnlyForThePlayersOfTheSendingNode)
{
    HostMesh();
    Enter(ngLobbyState_InLobby);
    const ngPlayerIndex ofOne = Add({0, 1, "One"});
    const ngPlayerIndex ofTwo = Add({0, 2, "Two"});
    // The sender may change only a player whose node matches its own. Index 9 has no player, and
    // the invalid id must not be used to look one up.
    const struct
    {
        const char* name;
        ngPeerNodeId from;
        ngPlayerIndex index;
        bool changes;
    } cases[] = {
        {"own player", 1, ofOne, true},
        {"another node's player", 1, ofTwo, false},
        {"unknown index", 1, 9, false},
        {"out of range", 1, ngInvalidId, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_updated.clear();
        // Both flags are cleared for each case, and both are read afterwards, so a change applied
        // to the wrong player shows up as well.
        Players().GetPlayer(ofOne)->m_ready = false;
        Players().GetPlayer(ofTwo)->m_ready = false;
        Pm().OnReadyStateChange(c.from, c.index, true);
        const bool changed = Players().GetPlayer(ofOne)->m_ready || Players().GetPlayer(ofTwo)->m_ready;
        EXPECT_EQ(changed, c.changes);
        EXPECT_EQ(s_updated.size(), c.changes ? 1u : 0u);
        // The host forwards an accepted change to every peer.
        EXPECT_EQ(Sent(1).size(), c.changes ? 1u : 0u);
        Sent(0);
    }
    // An inactive player's flag stays.
    Players().GetPlayer(ofOne)->m_active = false;
    // The node matches and the flag was false beforehand, so being inactive is the one thing that
    // stops the change.
    Pm().OnReadyStateChange(1, ofOne, true);
    EXPECT_FALSE(Players().GetPlayer(ofOne)->m_ready);
}

TEST_F(ngLobbyPlayerManagementTest, LeavingMessagesAreTakenOnlyForThePlayersOfTheSendingNode)
{
    HostMesh();
    Enter(ngLobbyState_InLobby);
    // Two filled slots are entered by hand for the two players added next, as Add does not count
    // them.
    Slots(8, 2, 0, 0);
    const ngPlayerIndex ofOne = Add({0, 1, "One"});
    const ngPlayerIndex ofTwo = Add({0, 2, "Two"});
    {
        twLogCapture capture;
        // Node 1 names a player of node 2. Accepting it would let one client remove another's
        // players.
        Pm().OnPlayerLeaving(1, ofTwo);
        EXPECT_TRUE(Players().GetPlayer(ofTwo)->m_active);
        EXPECT_TRUE(s_left.empty());
        EXPECT_NE(capture.Text().find("refusing the leaving"), std::string::npos);
    }
    Pm().OnPlayerLeaving(1, ofOne);
    EXPECT_FALSE(Players().GetPlayer(ofOne)->m_active);
    EXPECT_EQ(s_left, std::vector<int>{ofOne});
    // Two less one: the accepted leaving frees a slot, the refused one did not.
    EXPECT_EQ(Details().m_publicSlotsFilled, 1);
    // Every peer hears that the player left.
    const std::vector<SentChunk> toTwo = Sent(1);
    // Exactly one announcement, so the refused attempt was not passed on to the other client.
    ASSERT_EQ(Types(toTwo), std::vector<std::string>{"ngMessage_NetPlayerLeftAnnouncement"});
    EXPECT_EQ(toTwo[0].values.at(0).value, uint32_t(ofOne));
}

TEST_F(ngLobbyPlayerManagementTest, ALeftAnnouncementForAnUnknownIndexStillTellsTheListeners)
{
    int32_t changed = 0;
    static int32_t* s_changed = nullptr;
    // The unary plus below turns the lambda into a plain function pointer, which rules out
    // captures, so the counter is reached through this static pointer. It is assigned separately
    // because a static initialiser would run only once, while the local counter is new on every
    // run.
    s_changed = &changed;
    m_script->m_gameDetailsChanged = crDelegate<void>(+[](void*) { ++*s_changed; });
    // No player holds index 7, yet the left listeners and the change of details must both be
    // reported once.
    Pm().OnPlayerLeft(7);
    EXPECT_EQ(s_left, std::vector<int>{7});
    EXPECT_EQ(changed, 1);
}

TEST_F(ngLobbyPlayerManagementTest, APeerThatDropsTakesItsPlayersByLobbyState)
{
    // In the lobby only active players are reported as left. While a game is starting or running
    // the inactive one is reported too, giving two, and in Initialised nobody is.
    const struct
    {
        int32_t state;
        int32_t leaving;  // of node 1's players (one active, one inactive)
    } cases[] = {
        {ngLobbyState_InLobby, 1},
        {ngLobbyState_GameStarting, 2},
        {ngLobbyState_GamePlaying, 2},
        {ngLobbyState_Initialised, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        TearDown();
        SetUp();
        HostMesh();
        Enter(c.state);
        Add({0, 1, "Active"});
        const ngPlayerIndex gone = Add({1, 1, "Inactive"});
        Add({0, 0, "Host"});
        // Deactivated in the table directly, so no left callback fires before the peer drops.
        Players().GetPlayer(gone)->m_active = false;
        Pm().OnPeerDisconnect(1);
        EXPECT_EQ(int32_t(s_left.size()), c.leaving);
        EXPECT_EQ(ActiveOf(0), 1) << "the host's own player stays";
    }
}

TEST_F(ngLobbyPlayerManagementTest, TheHostAdmitsItsOwnSignedInPlayersWhenSlotsAllow)
{
    HostMesh();
    ngtest::SignInLanUser(0, "Host", 1);
    ngtest::SignInLanUser(1, "Second", 2);
    // The host needs room for all its players at once: with one public slot and two accounts
    // neither gets in, and a single error is raised for the pair.
    const struct
    {
        const char* name;
        uint8_t publicSlots;
        bool admitted;
    } cases[] = {
        {"room for both", 4, true},
        {"room for one: error 2, nobody", 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_errors.m_ids.clear();
        // The mesh and the sign-ins serve both cases, so players, join slots and errors are
        // cleared by hand here instead of rebuilding the fixture.
        Players().Clear();
        Pm().Reset();
        Slots(c.publicSlots, 0, 0, 0);
        Enter(ngLobbyState_RetrievingGameInfo);
        // On the host the outcome is there as soon as the call returns, with no answer to wait
        // for.
        Pm().JoinLocalPlayers();
        EXPECT_EQ(ActiveOf(0), c.admitted ? 2 : 0);
        EXPECT_EQ(m_errors.m_ids, c.admitted ? std::vector<ngErrorID>{}
                                             : std::vector<ngErrorID>{ngErrorID_GameJoinResult_ErrorNoSlotsAvailable});
        if (c.admitted)
        {
            EXPECT_EQ(Details().m_publicSlotsFilled, 2);
            EXPECT_EQ(Pm().GetJoinSlot(1).m_state, ngLobbyPlayerManagement::Slot_Joined);
            EXPECT_EQ(Pm().GetJoinSlot(1).m_result, 4);
            EXPECT_TRUE(Players().IsLocalPlayer(Players().GetLocalPlayerIndex(1)));
        }
        // Leaves the joining state, so the next case enters it anew.
        Enter(ngLobbyState_Initialised);
    }
}

TEST_F(ngLobbyPlayerManagementTest, LeavingLocalPlayersRemovesThemOnTheHostAndTellsTheHostOnAClient)
{
    HostMesh();
    ngtest::SignInLanUser(0, "Host", 1);
    Slots(4, 0, 0, 0);
    Enter(ngLobbyState_RetrievingGameInfo);
    Pm().JoinLocalPlayers();
    // Clears what the joining sent, so the last check sees the messages of the leaving alone.
    Sent(0);
    Pm().LeaveLocalPlayers();  // before InLobby: nothing
    EXPECT_EQ(ActiveOf(0), 1);
    Enter(ngLobbyState_InLobby);
    Pm().LeaveLocalPlayers();
    EXPECT_EQ(ActiveOf(0), 0);
    // The slot goes back to idle and not merely to an ended state, so the account is no longer
    // marked as joined.
    EXPECT_EQ(Pm().GetJoinSlot(0).m_state, ngLobbyPlayerManagement::Slot_Idle);
    EXPECT_EQ(Types(Sent(0)), std::vector<std::string>{"ngMessage_NetPlayerLeftAnnouncement"});
}
}  // namespace ngplayermanagementtest
