// The game context over a game protocol client and a matchmaking client whose end point keeps
// what is sent: the life cycle of a created and a joined game (what is sent, what is kept, what a
// failure drops), the ends of a game by kind and owner, the owner-only operations, the session
// host, the service's events for the current gathering only, the results call, and every
// operation's text without a game.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../Calls/CallsTestSupport.h"
#include "../Transport/StreamTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Message.h"
#include "kit/Services/CVGameContext.h"
#include "kit/Services/Leaderboard.h"
#include "kit/Services/MatchMakingClient.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/StreamManager.h"

namespace
{
using kitCallsTest::Bytes;
using kitCallsTest::FakeEndPoint;
using kitCallsTest::Framed;
using kitCallsTest::Join;
using kitCallsTest::KitString;
using kitCallsTest::Payload;
using kitCallsTest::U32;
using namespace Ostrel;

// The local player's principal id. An ownership event that names it makes the context the owner,
// and it is higher than participants 900 and 950, so the local player is not the lowest id in the
// joined games.
constexpr uint32_t Self = 1000;

// What the context asks of its surroundings. The context reads through this object at each use, so
// a test can set game or matchMaking to null halfway and the next request finds no client to go
// through.
struct Services : GameContextServices
{
    EmbrinProtocolClient* GetGameProtocolClient() override { return game; }
    MatchMakingClient* GetMatchMakingClient() override { return matchMaking; }
    uint32_t GetPrincipalId() override { return Self; }
    String GetPlayerName() override { return String("Rex"); }
    uint32_t GetConnectionId() override { return 0x77; }
    Leaderboard* GetLeaderboard() override { return &leaderboard; }
    // One flow state holds at a time. The default 36 counts as not waiting; the participant table
    // switches to 23 to get the waiting case.
    bool IsFlowInState(uint32_t state) override { return state == flowState; }

    EmbrinProtocolClient* game = nullptr;
    MatchMakingClient* matchMaking = nullptr;
    Leaderboard leaderboard;
    uint32_t flowState = 36;
};

// Counts calls and keeps nothing else, so tests compare counts before and after an event. A
// listener is local to its test while the context lives on into TearDown, so it has to be removed
// before the test body ends.
struct Listener : GameContextListener
{
    void OnParticipantsChanged() override { ++participants; }
    void OnResultsChanged() override { ++results; }
    int participants = 0;
    int results = 0;
};

// A sent request: its protocol, method and call id, and the values after them.
struct Request
{
    uint8_t protocol;
    uint32_t method;
    uint32_t callId;
    Bytes values;
};

// Little-endian read: 1F 00 00 00 gives 31. The casts come before the shifts so that the top byte
// is not shifted into the sign bit of an int. Bounds are not checked; at + 3 must lie inside
// bytes.
uint32_t ReadU32(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Builds a game as it travels inside a message: the type name, the body's length plus 4, the
// body's length, then the body. A body of 50 bytes is preceded by 54 and 50.
Bytes GameHolder(const EmbrinGame& game)
{
    Message message;
    game.WriteTo(message);
    // The first four bytes of the message's buffer are not part of the game's own values, so the
    // body starts after them.
    const Bytes all = kitTest::BytesOf(*message.GetBuffer());
    const Bytes body(all.begin() + 4, all.end());
    return Join({KitString("EmbrinGame"), U32(uint32_t(body.size() + 4)), U32(uint32_t(body.size())), body});
}

// One participant as replies carry it: id, name, status and three further values left at zero.
// Lists of rows need their count put in front by the caller.
Bytes StatsRow(uint32_t player, const std::string& name, uint32_t status)
{
    return Join({U32(player), KitString(name), U32(status), U32(0), U32(0), U32(0)});
}

// Requests go from the context through the two protocol clients into secure.sent; answers are made
// by Reply or Fail and go back through the manager's broker. With no worker thread, an answer has
// taken effect when Deliver returns, so tests check states right after it without waiting.
class KitGameContext : public kitTest::KitClockFixture
{
protected:
    void SetUp() override
    {
        credentials->SetConnectionId(0x77);
        // Both end points are the same object, so requests of either client land in one list, in
        // the order they were sent.
        credentials->SetSecureEndPoint(&secure);
        credentials->SetSpecialEndPoint(&secure);
        ASSERT_TRUE(matchMaking.Bind(credentials));
        matchMaking.RegisterProtocol(&gameProtocol);
        // Registration is made on the class, not on this fixture's client, while SetUp runs again
        // for each test. A refused prototype still belongs to the fixture and is deleted; an
        // accepted one must not be.
        EmbrinGame* prototype = new EmbrinGame();
        if (!MatchMakingClient::RegisterPrototype(prototype))
            delete prototype;
        services.game = &gameProtocol;
        services.matchMaking = &matchMaking;
        context.SetServices(&services);
        log = std::make_unique<kitTest::LogCapture>();
        // Set again for each test, because one test changes the level to 5 and the texts checked
        // with Logged would then not be written.
        EventLog::SetLevel(EventLog::Info);
    }
    void TearDown() override
    {
        // The game goes first, while clients, broker and services still exist, since dropping it
        // cancels the calls that are still out. Only then are the protocol unregistered, the
        // client unbound and the fixture's reference to the credentials released.
        context.DeleteData();
        log.reset();
        matchMaking.UnregisterProtocol(&gameProtocol);
        matchMaking.Unbind();
        credentials->Release();
    }
    // Takes the count of messages noted before an action and decodes what came after it. Calling
    // it again with the same count also returns later requests, so back() is the newest one.
    std::vector<Request> SentSince(size_t before)
    {
        std::vector<Request> out;
        for (size_t i = before; i < secure.sent.size(); ++i)
        {
            // Layout of a request: byte 0 is the protocol with its top bit set apart, bytes 1 to 4
            // the call id, 5 to 8 the method, values from 9. A first byte of 0xBC gives 0xBC &
            // 0x7F = 60.
            const Bytes payload = Payload(secure.sent[i]);
            out.push_back({uint8_t(payload[0] & 0x7F), ReadU32(payload, 5), ReadU32(payload, 1),
                           Bytes(payload.begin() + 9, payload.end())});
        }
        return out;
    }
    // Hands the broker a framed message as if it had arrived on the secure end point, then gives
    // up this function's reference to the buffer.
    void Deliver(const Bytes& message)
    {
        Buffer* buffer = kitTest::BufferOf(Framed(message));
        manager.GetBroker()->ProcessMessage(&secure, buffer);
        buffer->Release();
    }
    // A success answer: protocol, 1, call id, method plus 0x8000, values. Method 4 is answered as
    // 0x8004. The call id ties it to its request, so a test can also answer a call that has since
    // been cancelled.
    void Reply(const Request& request, const Bytes& values = {})
    {
        Deliver(Join({{request.protocol, 1}, U32(request.callId), U32(0x8000 + request.method), values}));
    }
    // A failure answer has 0 in the second byte and puts the error code before the call id, the
    // reverse of where Reply has the id. It carries no method.
    void Fail(const Request& request)
    {
        Deliver(Join({{request.protocol, 0}, U32(0x80030001), U32(request.callId)}));
    }
    // Searches all lines captured since SetUp for a part of a line. Nothing is cleared between
    // checks, so a text logged earlier in the same test still matches.
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : log->Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // A created game registered as gathering 31 with the local player's row.
    void Registered(bool ranked = false)
    {
        // A failed ASSERT in this helper returns from the helper alone; the calling test goes on
        // with whatever state was reached.
        EmbrinGame game;
        game.m_ranked = ranked;
        ASSERT_TRUE(context.CreateGame(game));
        ProtocolCallContext creation;
        const size_t before = secure.sent.size();
        ASSERT_TRUE(context.CompleteCreation(&creation));
        ASSERT_EQ(SentSince(before).size(), 1u);
        // The answer's single value becomes the gathering id; later events must name 31 to concern
        // this game.
        Reply(SentSince(before)[0], U32(31));
        ASSERT_EQ(creation.GetState(), CallContext::CallSuccess);
        ASSERT_EQ(context.GetGatheringId(), 31u);
    }
    // A joined game 44 with participants 900 (status 2) and the game given.
    void Joined(const EmbrinGame& game, const Bytes& urls = U32(0))
    {
        // The call context is local, so the answer has to complete the call before this function
        // returns. Callers also give the game the id 44, to agree with the id asked for here.
        ProtocolCallContext join;
        const size_t before = secure.sent.size();
        ASSERT_TRUE(context.JoinGame(44, &join));
        const std::vector<Request> sent = SentSince(before);
        ASSERT_EQ(sent.size(), 1u);
        // The reading order is host URLs, row count, rows, game. The default urls is a bare count
        // of zero.
        Reply(sent[0], Join({urls, U32(1), StatsRow(900, "Ann", 2), GameHolder(game)}));
        ASSERT_EQ(join.GetState(), CallContext::CallSuccess);
    }
    // Goes straight to the context, not through the broker. The parameters change places by type:
    // 4000 takes the gathering first and the player second, 900000 to 900002 the player first and
    // the gathering second, 901000 the gathering first.
    void Event(uint32_t type, uint32_t first, uint32_t second, const char* text = "")
    {
        NotificationEvent event;
        event.m_type = type;
        event.m_firstParameter = first;
        event.m_secondParameter = second;
        event.m_text = text;
        context.ProcessNotificationEvent(event);
    }

    // Declaration order matters: members are destroyed in reverse, so the context goes before the
    // services it points to, the manager before its transport, and the kit core last.
    kitTest::KitCore core{false};
    kitStreamTest::CaptureTransport transport{9300};
    ClientStreamManager manager{StreamType::CVSec, &transport};
    // Held by a plain pointer and given up with Release in TearDown, not with delete.
    Credentials* credentials = new Credentials(5, &manager);
    FakeEndPoint secure;
    MatchMakingClient matchMaking;
    EmbrinProtocolClient gameProtocol;
    Services services;
    CVGameContext context;
    std::unique_ptr<kitTest::LogCapture> log;
};

// Each lambda turns its operation's result into "did it give anything", so one EXPECT_FALSE fits
// getters, requests and void operations alike; the void ones return a fixed false and are judged
// by their log text.
TEST_F(KitGameContext, EveryOperationWithoutAGameSaysSo)
{
    ProtocolCallContext call;
    // Starts with an entry on purpose: the list must come back empty, which shows that
    // GetParticipantsIdList clears it even without a game.
    EmbrinIdList ids{5};
    const FloatList none;
    const float value = 1.0f;
    const struct
    {
        const char* text;
        std::function<bool()> call;
    } cases[] = {
        {"GetGameMode", [&] { return context.GetGameMode() != 0; }},
        {"GetAttribByID", [&] { return context.GetAttribByID(1100) != 0; }},
        {"GetAttrib", [&] { return context.GetAttrib(1) != 0; }},
        {"GetEmbrinGame", [&] { return context.GetEmbrinGame() != nullptr; }},
        {"ReportPlayTime", [&] { return context.ReportPlayTime(5); }},
        {"ReportStats", [&] { return context.ReportStats(Self, &value, none, none); }},
        {"SomeStatsReported", [&] { return context.SomeStatsReported(); }},
        {"RegisterLocalURL", [&] { context.RegisterLocalURL(StationURL("udp:/address=10.0.0.2;port=3")); return false; }},
        {"GetHostURLs", [&] { return !context.GetHostURLs().empty(); }},
        {"GetParticipantsIdList", [&] { context.GetParticipantsIdList(ids); return !ids.empty(); }},
        {"CompleteCreation", [&] { return context.CompleteCreation(&call); }},
        {"CompleteJoin", [&] { context.CompleteJoin(); return false; }},
        {"CancelJoin", [&] { return context.CancelJoin(&call); }},
        {"Terminate", [&] { return context.Terminate(&call, true); }},
        {"CloseParticipation", [&] { return context.CloseParticipation(); }},
        {"OpenParticipation", [&] { return context.OpenParticipation(); }},
        {"ModifyCurrentGameAttribute", [&] { return context.ModifyCurrentGameAttribute(&call, 1100, 1); }},
    };
    const size_t before = secure.sent.size();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(c.call());
        // The colon after the name keeps similar names apart: the text for GetAttrib is not found
        // in a line written by GetAttribByID.
        EXPECT_TRUE(Logged(std::string("CVGameContext::") + c.text + ": Game is not active"));
    }
    // The one call context was offered to several operations; a refusal sends nothing and leaves
    // it Available, ready for reuse.
    EXPECT_EQ(secure.sent.size(), before);
    EXPECT_EQ(call.GetState(), CallContext::Available);
    EXPECT_FALSE(context.IsActive());
    EXPECT_FALSE(context.IsOwner());
    EXPECT_FALSE(context.HasResults());
    // Kept out of the table because its text differs: it complains about the gathering, not about
    // the game.
    EXPECT_FALSE(context.SetSelfAsSessionHost());
    EXPECT_TRUE(Logged("CVGameContext::SetSelfAsSessionHost: Current gathering is an invalid gathering"));
    // Events without a game change nothing and log nothing.
    const size_t lines = log->Lines().size();
    // Gathering 0 is also the id of a game not yet registered, so comparing ids alone would not be
    // enough to turn this event away.
    Event(4000, 0, Self);
    Event(901000, 0, 0);
    EXPECT_EQ(log->Lines().size(), lines);
    EXPECT_FALSE(context.IsActive());
    // The error texts are built only when the level admits them.
    EventLog::SetLevel(5);
    context.GetGameMode();
    EXPECT_EQ(log->Lines().size(), lines);
}

// CreateGame works locally and makes the player owner at once; CompleteCreation sends the game;
// the gathering id and the player's row are there once the answer has come.
TEST_F(KitGameContext, CreatedGameRegistersWithItsURLsAndItsOwner)
{
    EmbrinGame game;
    game.SetGameMode(2);
    game.SetDescription("Channel");
    ASSERT_TRUE(context.CreateGame(game));
    EXPECT_TRUE(context.IsOwner());
    EXPECT_EQ(context.GetGameMode(), 2u);
    // One game at a time.
    EXPECT_FALSE(context.CreateGame(game));
    ProtocolCallContext other;
    // The game held blocks a join as well as a second creation, and the refused join leaves its
    // call context untouched.
    EXPECT_FALSE(context.JoinGame(9, &other));
    EXPECT_TRUE(Logged("CVGameContext::CreateData: Game data has already been created, we cannot create or join a "
                       "new game while still being active in another game"));
    EXPECT_EQ(other.GetState(), CallContext::Available);

    context.RegisterLocalURL(StationURL("udp:/address=10.0.0.2;port=3;type=1"));
    ProtocolCallContext creation;
    size_t before = secure.sent.size();
    ASSERT_TRUE(context.CompleteCreation(&creation));
    std::vector<Request> sent = SentSince(before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].protocol, 60);
    EXPECT_EQ(sent[0].method, 4u);
    // The registered game: policy 99, flag 0x10; then the product flag and the URL stamped with the
    // player's connection id.
    EmbrinGame registered = game;
    registered.SetParticipationPolicy(99, 0);
    registered.m_flags = 0x10;
    // Read back after CompleteCreation, because the URL sent is the stamped one and its text
    // differs from the one registered above.
    const StationURL url = context.GetLocalURLs()->front();
    EXPECT_EQ(url.GetCVConnectionID(), 0x77);
    EXPECT_EQ(sent[0].values, Join({GameHolder(registered), {0}, U32(1), KitString(url.CStr())}));
    // Sending gives no id. It stays 0 until the answer brings 31.
    EXPECT_EQ(context.GetGatheringId(), 0u);
    Reply(sent[0], U32(31));
    EXPECT_EQ(creation.GetState(), CallContext::CallSuccess);
    EXPECT_EQ(context.GetGatheringId(), 31u);
    EmbrinStats self;
    // The row is filled from the services: GetPrincipalId gives its key and GetPlayerName the name
    // "Rex".
    ASSERT_TRUE(context.GetParticipantStats(Self, &self));
    EXPECT_EQ(self.name, "Rex");
    EXPECT_EQ(self.status, EmbrinStats::TakingPart);
    EXPECT_FALSE(context.GetParticipantStats(5, nullptr));

    // Ownership: open and close participation, modify an attribute (index id - 1099).
    before = secure.sent.size();
    // These two take no call context from the caller; their requests are answered further down by
    // Reply.
    EXPECT_TRUE(context.OpenParticipation());
    EXPECT_TRUE(context.CloseParticipation());
    ProtocolCallContext modify;
    EXPECT_TRUE(context.ModifyCurrentGameAttribute(&modify, 1101, 4));
    sent = SentSince(before);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].method, 23u);
    EXPECT_EQ(sent[1].method, 19u);
    EXPECT_EQ(sent[2].method, 26u);
    // Gathering 31, then attribute 1101 as 1101 - 1099 = 2, then the new value 4.
    EXPECT_EQ(sent[2].values, Join({U32(31), U32(2), U32(4)}));
    Reply(sent[0]);
    Reply(sent[1]);

    // A failed creation drops the game.
    context.DeleteData();
    ASSERT_TRUE(context.CreateGame(game));
    ProtocolCallContext refused;
    before = secure.sent.size();
    ASSERT_TRUE(context.CompleteCreation(&refused));
    // The failure alone removes the game; no DeleteData is needed before IsActive turns false.
    Fail(SentSince(before)[0]);
    EXPECT_EQ(refused.GetState(), CallContext::CallFailure);
    EXPECT_FALSE(context.IsActive());
}

TEST_F(KitGameContext, JoinedGameKeepsItsHostsAndParticipants)
{
    ProtocolCallContext join;
    size_t before = secure.sent.size();
    ASSERT_TRUE(context.JoinGame(44, &join));
    std::vector<Request> sent = SentSince(before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, 5u);
    // The byte after the gathering id is 0 for a plain join; JoinGameByInvitation sends 1 in the
    // same place.
    EXPECT_EQ(sent[0].values, Join({U32(44), {0}, {0}}));
    // Pending: not ranked, mode 0, no game to read.
    EXPECT_TRUE(context.IsJoinPending());
    EXPECT_FALSE(context.IsRanked());
    EXPECT_EQ(context.GetGameMode(), 0u);
    // A pending join counts as active for IsJoinPending but has no game yet, so this getter gives
    // null and logs the same text as with no game at all.
    EXPECT_EQ(context.GetEmbrinGame(), nullptr);
    EXPECT_TRUE(Logged("CVGameContext::GetEmbrinGame: Game is not active"));
    EXPECT_FALSE(context.IsOwner());

    EmbrinGame game;
    game.SetID(44);
    game.m_ranked = true;
    game.SetGameMode(3);
    // Only "udp" and "prudp" URLs with an address and a port are kept.
    const Bytes urls = Join({U32(4), KitString("udp:/address=192.168.1.5;port=9103;type=1"),
                             KitString("http:/address=192.168.1.5;port=80"), KitString("prudp:/port=9103"),
                             KitString("prudp:/address=81.2.3.4;port=9103;type=2")});
    Reply(sent[0], Join({urls, U32(2), StatsRow(900, "Ann", 2), StatsRow(901, "Bob", 1), GameHolder(game)}));
    EXPECT_EQ(join.GetState(), CallContext::CallSuccess);
    EXPECT_FALSE(context.IsJoinPending());
    EXPECT_TRUE(context.IsRanked());
    EXPECT_EQ(context.GetGameMode(), 3u);
    ASSERT_NE(context.GetEmbrinGame(), nullptr);
    const StationURLList& hosts = context.GetHostURLs();
    // Of four URLs two remain, in their order: the http one has the wrong scheme and the first
    // prudp one has no address.
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts.front().GetAddress(), "192.168.1.5");
    EXPECT_EQ(hosts.back().GetType(), 2);
    EmbrinIdList ids;
    context.GetParticipantsIdList(ids);
    // Row 901 came in the join's answer with status 1 and is not listed. That is no filter on the
    // list itself: a participant set to status 1 later by an event stays listed, as 950 does in
    // EventsOfTheCurrentGatheringOnly.
    EXPECT_EQ(ids, EmbrinIdList({900}));

    // No local URL: CompleteJoin sends nothing; with one it registers them on matchmaking.
    before = secure.sent.size();
    context.CompleteJoin();
    EXPECT_EQ(secure.sent.size(), before);
    context.RegisterLocalURL(StationURL("udp:/address=10.0.0.2;port=3;type=1"));
    context.CompleteJoin();
    sent = SentSince(before);
    // RegisterLocalURL only stores the URL; the single request comes from CompleteJoin and goes
    // over protocol 21, not over the game protocol 60.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].protocol, 21);
    EXPECT_EQ(sent[0].method, 39u);
    Reply(sent[0]);

    // A non-owner gets the owner-only texts and sends nothing.
    ProtocolCallContext modify;
    EXPECT_FALSE(context.CloseParticipation());
    EXPECT_FALSE(context.OpenParticipation());
    EXPECT_FALSE(context.ModifyCurrentGameAttribute(&modify, 1100, 1));
    EXPECT_TRUE(Logged("CVGameContext::CloseParticipation: This console is not the game owner"));
    EXPECT_TRUE(Logged("CVGameContext::OpenParticipation: Local station is not the game owner"));
    EXPECT_TRUE(Logged("CVGameContext::ModifyCurrentGameAttribute: allowed by game owner only"));
    // The one message beyond the earlier count is the URL registration above; the three refusals
    // added none.
    EXPECT_EQ(secure.sent.size(), before + 1);
}

TEST_F(KitGameContext, FailedOrCancelledJoinsDropTheGame)
{
    ProtocolCallContext join;
    size_t before = secure.sent.size();
    ASSERT_TRUE(context.JoinGame(44, &join));
    Fail(SentSince(before)[0]);
    EXPECT_EQ(join.GetState(), CallContext::CallFailure);
    EXPECT_FALSE(context.IsActive());

    // CancelJoin drops the game even when its request cannot go.
    ProtocolCallContext again, cancel;
    ASSERT_TRUE(context.JoinGameByInvitation(45, &again));
    EXPECT_EQ(SentSince(before).back().values, Join({U32(45), {1}, {0}}));
    // Without a matchmaking client the cancel request has nowhere to go, yet CancelJoin still
    // returns true and drops the game.
    services.matchMaking = nullptr;
    EXPECT_TRUE(context.CancelJoin(&cancel));
    EXPECT_FALSE(context.IsActive());
    // The join that was still out is cancelled: its late answer writes nothing.
    EXPECT_EQ(again.GetState(), CallContext::CallCancelled);
    // This answers the cancelled join by its old call id with otherwise valid values; if the call
    // were still known, a game would appear.
    Reply(SentSince(before).back(), Join({U32(0), U32(0), GameHolder(EmbrinGame())}));
    EXPECT_FALSE(context.IsActive());

    // A join whose request was not sent keeps its pending game until it is deleted.
    services.game = nullptr;
    ProtocolCallContext unsent;
    // The pending game is set up before the request is tried, so false does not mean that nothing
    // changed. The caller has to delete it before another game can be created or joined.
    EXPECT_FALSE(context.JoinGame(46, &unsent));
    EXPECT_TRUE(context.IsJoinPending());
    EXPECT_EQ(unsent.GetState(), CallContext::Available);
    EXPECT_TRUE(context.DeleteData());
    EXPECT_FALSE(context.IsActive());
}

// The request that ends a game depends on ranked, on game over, and on whether the lowest
// participant id has reported values. With 900 and 950 present, values from 900 lead to method 12
// or 25, while values from 950 alone count as none and lead to 16.
TEST_F(KitGameContext, TerminateByKindOwnerAndReportedValues)
{
    struct Case
    {
        const char* what;
        bool owner;
        bool ranked;
        bool gameOver;
        // Who reports values (0: nobody).
        uint32_t reporter;
        bool allLeaderboards;
        // Expected requests in order, as protocol and method.
        std::vector<std::pair<uint8_t, uint32_t>> sent;
        // Whether the game is still active right after Terminate, before any answer.
        bool kept;
    };
    const Case cases[] = {
        {"unranked game over", false, false, true, 0, true, {{60, 15}}, true},
        {"unranked quit", false, false, false, 0, true, {{60, 16}}, false},
        {"owner quits", true, false, false, 0, true, {{21, 36}, {60, 16}}, false},
        {"ranked, lowest id reported", false, true, false, 900, true, {{60, 12}}, true},
        {"ranked with values", false, true, true, 900, false, {{60, 25}}, true},
        {"ranked, only a higher id reported", false, true, false, 950, true, {{60, 16}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EmbrinGame game;
        game.SetID(44);
        game.m_ranked = c.ranked;
        Joined(game);
        // A joined game starts without ownership; the event is what gives it to the local player.
        if (c.owner)
            Event(4000, 44, Self);
        ASSERT_EQ(context.IsOwner(), c.owner);
        context.ReportPlayTime(12);
        // Adds a second participant, so that there is an id above the lowest one to report for.
        Event(900002, 950, 44, "Cid");
        const float value = 3.0f;
        // ReportStats accepts any of the table's reporters, even 0 and 950; the difference shows
        // in SomeStatsReported, which is true for 900 alone.
        EXPECT_TRUE(context.ReportStats(c.reporter, &value, {1.0f}, {2.0f}));
        EXPECT_EQ(context.SomeStatsReported(), c.reporter == 900);
        std::list<uint32_t, KitAllocator<uint32_t>> selection{7};
        services.leaderboard.SetSelection(selection, c.allLeaderboards);

        ProtocolCallContext end;
        const size_t before = secure.sent.size();
        EXPECT_TRUE(context.Terminate(&end, c.gameOver));
        const std::vector<Request> sent = SentSince(before);
        // Has to stop the test on a mismatch: the loop indexes both lists, and back() needs at
        // least one request.
        ASSERT_EQ(sent.size(), c.sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_EQ(sent[i].protocol, c.sent[i].first);
            EXPECT_EQ(sent[i].method, c.sent[i].second);
        }
        const Request& last = sent.back();
        // Each ending request opens with the gathering 44 and the reported play time 12; what
        // follows depends on the method.
        EXPECT_EQ(Bytes(last.values.begin(), last.values.begin() + 8), Join({U32(44), U32(12)}));
        if (c.sent.size() == 2)
        {
            EXPECT_EQ(sent[0].values, Join({U32(44), U32(0)}));
        }
        if (last.method == 12 || last.method == 25)
        {
            // Only the rows with values, the reporter's.
            EXPECT_EQ(ReadU32(last.values, 8), 1u);
            EXPECT_EQ(ReadU32(last.values, 12), c.reporter);
        }
        if (last.method == 25)
        {
            // Method 25 ends with the leaderboard selection: a count of 1 and the id 7.
            EXPECT_EQ(Bytes(last.values.end() - 8, last.values.end()), Join({U32(1), U32(7)}));
        }
        EXPECT_EQ(context.IsActive(), c.kept);
        // Answers what is still out before the loop's call context goes out of scope; DeleteData
        // then clears a kept game so that the next case can join.
        for (const Request& request : sent)
            Reply(request);
        context.DeleteData();
    }
}

// The context keeps one session host call of its own. While it is out a second request is refused
// and sends nothing; the answer frees it for another.
TEST_F(KitGameContext, SessionHostOnceAtATime)
{
    Registered();
    const size_t before = secure.sent.size();
    EXPECT_TRUE(context.SetSelfAsSessionHost());
    EXPECT_FALSE(context.SetSelfAsSessionHost());
    EXPECT_TRUE(Logged("CVGameContext::SetSelfAsSessionHost: Call in progress"));
    std::vector<Request> sent = SentSince(before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].protocol, 21);
    EXPECT_EQ(sent[0].method, 40u);
    Reply(sent[0]);
    // Done: it may go again.
    EXPECT_TRUE(context.SetSelfAsSessionHost());
    EXPECT_EQ(SentSince(before).size(), 2u);
    // Dropping the game with the call out cancels it; its late answer changes nothing.
    context.DeleteData();
    Reply(SentSince(before).back());
    EXPECT_FALSE(context.IsActive());
}

// Listeners belong to the context, not to a game: they are added under gathering 31 and still hear
// the events of 44 after the game is replaced.
TEST_F(KitGameContext, EventsOfTheCurrentGatheringOnly)
{
    Registered();
    Listener listener;
    context.AddParticipantListener(&listener);
    context.AddResultsListener(&listener);
    EmbrinIdList ids;

    // Ownership: another player named, or another gathering, changes nothing.
    EmbrinGame game;
    game.SetID(44);
    context.DeleteData();
    Joined(game);
    Event(4000, 44, 5);
    Event(4000, 45, Self);
    EXPECT_FALSE(context.IsOwner());
    Event(4000, 44, Self);
    EXPECT_TRUE(context.IsOwner());

    // The rows run in order on one game, each starting from what the row before left, so they
    // cannot be reordered or dropped singly.
    struct Case
    {
        const char* what;
        uint32_t type;
        uint32_t player;
        uint32_t gathering;
        uint32_t flowState;
        EmbrinIdList ids;
        uint32_t status;  // of player 950 when present
        // How many times this row's event calls the listener. The call also comes when the player
        // had already left, as in "left, absent".
        int calls;
    };
    const Case cases[] = {
        {"joins", 900002, 950, 44, 36, {900, 950}, 2, 1},
        {"another gathering", 900000, 950, 45, 36, {900, 950}, 2, 0},
        {"leaving, not waiting", 900001, 950, 44, 36, {900, 950}, 1, 1},
        {"back", 900002, 950, 44, 36, {900, 950}, 2, 1},
        {"leaving while waiting", 900001, 950, 44, 23, {900}, 0, 1},
        {"left, absent", 900000, 950, 44, 36, {900}, 0, 1},
        {"left", 900000, 900, 44, 36, {}, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        services.flowState = c.flowState;
        const int before = listener.participants;
        Event(c.type, c.player, c.gathering, "Cid");
        context.GetParticipantsIdList(ids);
        EXPECT_EQ(ids, c.ids);
        EmbrinStats row;
        // An absent player has no row to compare, so a status of 0 in the table is never checked;
        // the id list above proves the absence.
        if (context.GetParticipantStats(950, &row))
        {
            EXPECT_EQ(row.status, c.status);
            EXPECT_EQ(row.name, "Cid");
        }
        EXPECT_EQ(listener.participants - before, c.calls);
    }
    context.RemoveParticipantListener(&listener);
    Event(900002, 950, 44, "Cid");
    // Six is the sum of the calls column, 1 + 0 + 1 + 1 + 1 + 1 + 1, so neither the joins and
    // ownership events before the loop nor the event after the removal were counted.
    EXPECT_EQ(listener.participants, 6);
    context.RemoveResultsListener(&listener);
}

// An event of type 901000 makes the context ask for the results; listeners are told when the
// answer has been read, not when the event comes.
TEST_F(KitGameContext, ResultsCallRestartsAndEndsWithTheGame)
{
    Registered(true);
    Listener listener;
    context.AddResultsListener(&listener);
    services.leaderboard.AddEntry(7, 6000);

    size_t before = secure.sent.size();
    // Gathering 32 is not the current 31, so no request goes out.
    Event(901000, 32, 0);
    EXPECT_EQ(secure.sent.size(), before);
    Event(901000, 31, 0);
    std::vector<Request> sent = SentSince(before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, 9u);
    EXPECT_EQ(sent[0].values, Join({U32(7), U32(1), U32(Self), U32(0), U32(20)}));
    EXPECT_FALSE(context.HasResults());

    // A new event while the first call is out cancels it: its answer is not read.
    Event(901000, 31, 0);
    sent = SentSince(before);
    // The starting count was not moved, so sent[0] is the cancelled call and sent[1] the live one.
    // Both get the same values; the call id alone decides which answer is read.
    ASSERT_EQ(sent.size(), 2u);
    Reply(sent[0], Join({U32(1), StatsRow(Self, "Rex", 2)}));
    EXPECT_EQ(listener.results, 0);
    EXPECT_FALSE(context.HasResults());
    Reply(sent[1], Join({U32(1), StatsRow(Self, "Rex", 2)}));
    EXPECT_EQ(listener.results, 1);
    // Stops the test here if there are no results, since the next lines dereference GetResults.
    ASSERT_TRUE(context.HasResults());
    ASSERT_EQ(context.GetResults()->size(), 1u);
    EXPECT_EQ(context.GetResults()->front().principalId, Self);

    // Dropping the game with a results call out cancels it; its answer reaches nobody.
    Event(901000, 31, 0);
    context.DeleteData();
    Reply(SentSince(before).back(), Join({U32(1), StatsRow(Self, "Rex", 2)}));
    EXPECT_EQ(listener.results, 1);
    // The results read earlier go with the game, and dropping them does not call the listener: its
    // count stays 1.
    EXPECT_EQ(context.GetResults(), nullptr);
    context.RemoveResultsListener(&listener);
}
}  // namespace
