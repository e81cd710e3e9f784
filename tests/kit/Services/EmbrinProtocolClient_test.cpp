// The game protocol's client side through a broker and an end point that keeps what it is sent:
// one table over its 27 methods (request bytes, the reply's out values reaching their addresses,
// the methods with no out values completing on the header alone), replies read with no
// addresses, and replies that do not read whole (a list naming more entries than the bytes left,
// a cut game holder, another method's id) failing their call with the caller's values untouched.

#include <gtest/gtest.h>

#include <functional>

#include "../Calls/CallsTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace embrinProtocolTest
{
using kitCallsTest::Bytes;
using kitCallsTest::FakeEndPoint;
using kitCallsTest::Framed;
using kitCallsTest::Join;
using kitCallsTest::KitString;
using kitCallsTest::Payload;
using kitCallsTest::U32;
using namespace Ostrel;

const Bytes NoText = KitString("");
// These are 38 bytes: 4 + 12 + 4 + 12 for the fixed part and 6 for "map", which is a two-byte
// length, three letters and a terminator. The id 31 and the text are read back after a join.
const Bytes GatheringBody = Join({U32(31), Bytes(12, 0), U32(1), Bytes(12, 0), KitString("map")});
// After the type name come two lengths, and the first counts the second as well: 42, then 38 for
// the body. The definition must stay below GatheringBody, since constants in one file are
// initialised in the order they are written.
const Bytes GameHolder = Join({KitString("Gathering"), U32(uint32_t(GatheringBody.size() + 4)),
                               U32(uint32_t(GatheringBody.size())), GatheringBody});
// One player's statistics: id, name, status, then three float lists.
const Bytes StatsBytes = Join({U32(1000), KitString("Rex"), U32(2), U32(0), U32(1), {0, 0, 0x80, 0x3F}, U32(0)});
// The bytes expected from a default ResultRange, which the tests pass wherever a method takes a
// range.
const Bytes Range = Join({U32(0), U32(20)});
// One record: gathering 31, then a list holding a single URL.
const Bytes URLsBytes = Join({U32(31), U32(1), KitString("prudp:/address=127.0.0.1;port=1")});

// No credentials or stream manager here: the client is registered with a broker directly and given
// the end point that records its requests.
class KitEmbrinProtocol : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The adapter is shared by the process, so it is acquired before the prototype goes in and
        // released in TearDown. A game holder names its type, and the replies below use
        // "Gathering", so that name must be registered for them to be read.
        adapter.AcquireAdapter();
        adapter.RegisterPrototype(new Gathering());
        client.SetEndPoint(&endPoint);
        ASSERT_TRUE(broker.RegisterProtocol(&client));
    }
    void TearDown() override
    {
        // The broker knows the client by address, and the client, declared later, is destroyed
        // first. It has to be taken out while both still exist.
        broker.UnregisterProtocol(&client);
        adapter.ReleaseAdapter();
    }
    // The message is handled before ProcessMessage returns, so a test can check the call's state
    // straight after this. The buffer made here is also released here.
    void Deliver(const Bytes& message)
    {
        Buffer* buffer = kitTest::BufferOf(message);
        broker.ProcessMessage(&endPoint, buffer);
        buffer->Release();
    }
    // The call id comes from the context, so a reply can be built only after its call has been
    // started. The method is sent back with 0x8000 added: 5 becomes 0x8005.
    void Reply(const ProtocolCallContext& context, uint32_t method, const Bytes& values)
    {
        Deliver(Framed(Join({{60, 0x01}, U32(context.GetCallId()), U32(0x8000 + method), values})));
    }

    kitTest::KitCore kit{false};
    AnyGatheringAdapter& adapter = AnyGatheringAdapter::GetStatic();
    ProtocolRequestBroker broker;
    FakeEndPoint endPoint;
    EmbrinProtocolClient client;
};

TEST_F(KitEmbrinProtocol, EveryMethodSendsItsArgumentsAndReadsItsOutValues)
{
    EXPECT_EQ(client.GetProtocolId(), 60u);
    // The lambdas in the table refer to these variables, so they are declared ahead of it and
    // outlive it. Rows share them, and a later row still sees what an earlier one stored.
    DetailedInvitationList invitations;
    GatheringList games;
    GatheringURLsRecordList urls;
    URLTextList urlTexts;
    EmbrinStatsList stats;
    DetailedFriendList friends;
    PlayerStatus status;
    String question;
    uint32_t id = 0;
    GatheringHolder game;
    GatheringURLs gatheringURLs;
    GatheringHolder sent(new Gathering());
    sent->SetID(31);
    EmbrinGameSearch search;
    search.m_rankedCriterion = "dogfight";
    // The criterion set above, followed by the two fields left at their defaults.
    const Bytes searchBytes = Join({KitString("dogfight"), U32(0), NoText});
    const StationURLList stations{StationURL("prudp:/address=127.0.0.1;port=1")};
    const Bytes stationBytes = Join({U32(1), KitString("prudp:/address=127.0.0.1;port=1")});
    // The lengths are spelled out as numbers. The body is 4 + 12 + 4 + 12 bytes plus 3 for the
    // empty description, 35 or 0x23; the outer length adds the four bytes of the inner one, giving
    // 39 or 0x27.
    const Bytes sentGame = Join({KitString("Gathering"), U32(0x27), U32(0x23), U32(31), Bytes(12, 0), U32(1),
                                 Bytes(12, 0), NoText});
    // Two untouched records. The row for method 12 lists their bytes in full: for each an id, an
    // empty name, a status and three empty lists.
    EmbrinStatsList two(2);
    const Bytes invitationList = U32(0);
    // Of the three flag bytes only the middle one is 1, so wantsFriendship coming out true also
    // pins down its position.
    const Bytes friendBytes = Join({U32(9), KitString("Ann"), KitString("Online"), {0, 1, 0}, U32(0), NoText});
    const ResultRange range;
    // Shared by the rows that answer with StatsBytes. A failed ASSERT leaves just this lambda,
    // which is enough to keep front() off an empty list.
    const auto expectStats = [&] {
        ASSERT_EQ(stats.size(), 1u);
        EXPECT_EQ(stats.front().principalId, 1000u);
        EXPECT_EQ(stats.front().name, "Rex");
        // The bytes 00 00 80 3F are 1.0 as a little-endian float. They sit in the second of the
        // three lists; the first and third are empty.
        EXPECT_EQ(stats.front().values, FloatList({1.0f}));
    };
    struct Case
    {
        uint32_t method;
        std::function<bool(ProtocolCallContext&)> call;
        Bytes args;
        Bytes reply;
        std::function<void()> check;
    };
    // Rows depend on their order. Methods 3 and 21 answer with a count of 0 right after a row that
    // left a game in the list, so an empty list proves that the old contents were replaced, not
    // added to.
    const Case cases[] = {
        {1, [&](ProtocolCallContext& c) { return client.CallEmbrinMethod1(&c, &invitations); }, {}, invitationList,
         [&] { EXPECT_TRUE(invitations.empty()); }},
        {2, [&](ProtocolCallContext& c) { return client.CallEmbrinMethod2(&c, search, range, &games); },
         Join({searchBytes, Range}), Join({U32(1), GameHolder}), [&] { ASSERT_EQ(games.size(), 1u); }},
        {3, [&](ProtocolCallContext& c) { return client.CallEmbrinMethod3(&c, true, 3, 50, range, &games); },
         Join({{1}, U32(3), U32(50), Range}), U32(0), [&] { EXPECT_TRUE(games.empty()); }},
        {4, [&](ProtocolCallContext& c) { return client.CallRegisterGame(&c, sent, false, stations, &id); },
         Join({sentGame, {0}, stationBytes}), U32(31), [&] { EXPECT_EQ(id, 31u); }},
        {5, [&](ProtocolCallContext& c) { return client.CallJoinGame(&c, 31, true, false, &urlTexts, &stats, &game); },
         Join({U32(31), {1, 0}}), Join({U32(1), KitString("prudp:/x"), U32(1), StatsBytes, GameHolder}),
         [&] {
             // The join reply has three parts, read in this order: URLs, statistics, then the game
             // holder. The checks cover all three addresses.
             EXPECT_EQ(urlTexts, URLTextList({"prudp:/x"}));
             expectStats();
             ASSERT_FALSE(game.IsEmpty());
             EXPECT_EQ(game->GetID(), 31u);
             EXPECT_EQ(game->GetDescription(), "map");
         }},
        {6, [&](ProtocolCallContext& c) { return client.CallGetFriendsStats(&c, 42, &stats); }, U32(42),
         Join({U32(1), StatsBytes}), expectStats},
        {7, [&](ProtocolCallContext& c) { return client.CallGetOwnStats(&c, 42, range, &stats); }, Join({U32(42), Range}),
         Join({U32(1), StatsBytes}), expectStats},
        {8, [&](ProtocolCallContext& c) { return client.CallGetParticipantsStats(&c, 42, 31, &stats); },
         Join({U32(42), U32(31)}), Join({U32(1), StatsBytes}), expectStats},
        {9, [&](ProtocolCallContext& c) { return client.CallGetPlayersStats(&c, 42, {7, 8}, range, &stats); },
         Join({U32(42), U32(2), U32(7), U32(8), Range}), Join({U32(1), StatsBytes}), expectStats},
        {10, [&](ProtocolCallContext& c) { return client.CallGetFriendsDetails(&c, &friends); }, {},
         Join({U32(1), friendBytes}),
         [&] {
             ASSERT_EQ(friends.size(), 1u);
             EXPECT_TRUE(friends.front().IsOnline());
             EXPECT_TRUE(friends.front().wantsFriendship);
         }},
        {11, [&](ProtocolCallContext& c) { return client.CallGetPlayerStatus(&c, 9, &status); }, U32(9),
         Join({{1, 0, 0, 0}, U32(31), KitString("Online"), {1}}),
         [&] {
             // The gathering id is the second four-byte value of the reply, and the joinable flag
             // is its last byte, after the text.
             EXPECT_EQ(status.m_gatheringId, 31u);
             EXPECT_TRUE(status.m_gameJoinable);
         }},
        {12, [&](ProtocolCallContext& c) { return client.CallEndRankedGame(&c, 31, 600, two); },
         Join({U32(31), U32(600), U32(2), U32(0), NoText, U32(0), U32(0), U32(0), U32(0), U32(0), NoText, U32(0),
               U32(0), U32(0), U32(0)}),
         {}, [] {}},
        {13, [&](ProtocolCallContext& c) { return client.CallGetSecretQuestion(&c, "pilot", "p@x", &question); },
         Join({KitString("pilot"), KitString("p@x")}), KitString("Pet?"), [&] { EXPECT_EQ(question, "Pet?"); }},
        {14, [&](ProtocolCallContext& c) { return client.CallAnswerSecretQuestion(&c, "pilot", "p@x", "Rex"); },
         Join({KitString("pilot"), KitString("p@x"), KitString("Rex")}), {}, [] {}},
        {15, [&](ProtocolCallContext& c) { return client.CallEndGame(&c, 31, 60); }, Join({U32(31), U32(60)}), {},
         [] {}},
        {16, [&](ProtocolCallContext& c) { return client.CallLeaveGame(&c, 31, 61); }, Join({U32(31), U32(61)}), {},
         [] {}},
        {17, [&](ProtocolCallContext& c) { return client.CallGetLeaderboardStats(&c, 42, range, &stats); },
         Join({U32(42), Range}), Join({U32(1), StatsBytes}), expectStats},
        {18, [&](ProtocolCallContext& c) { return client.CallGetNextGameCreator(&c, 31, &id); }, U32(31), U32(1000),
         [&] { EXPECT_EQ(id, 1000u); }},
        {19, [&](ProtocolCallContext& c) { return client.CallCloseParticipation(&c, 31); }, U32(31), {}, [] {}},
        {20, [&](ProtocolCallContext& c) { return client.CallBrowseGames(&c, search, range, &games, &urls); },
         Join({searchBytes, Range}), Join({U32(1), GameHolder, U32(1), URLsBytes}),
         [&] {
             EXPECT_EQ(games.size(), 1u);
             ASSERT_EQ(urls.size(), 1u);
             EXPECT_EQ(urls.front().m_gatheringId, 31u);
         }},
        {21, [&](ProtocolCallContext& c) { return client.CallQuickMatchSearch(&c, false, 3, 50, range, &games, &urls); },
         Join({{0}, U32(3), U32(50), Range}), Join({U32(0), U32(0)}),
         [&] {
             EXPECT_TRUE(games.empty());
             EXPECT_TRUE(urls.empty());
         }},
        {22, [&](ProtocolCallContext& c) { return client.CallGetInvitations(&c, &invitations, &urls); }, {},
         Join({U32(0), U32(1), URLsBytes}), [&] { EXPECT_EQ(urls.size(), 1u); }},
        {23, [&](ProtocolCallContext& c) { return client.CallOpenParticipation(&c, 31); }, U32(31), {}, [] {}},
        {24, [&](ProtocolCallContext& c) { return client.CallEmbrinMethod24(&c, sent, true, stations, {5}, &id); },
         Join({sentGame, {1}, stationBytes, U32(1), U32(5)}), U32(24), [&] { EXPECT_EQ(id, 24u); }},
        {25, [&](ProtocolCallContext& c) { return client.CallEndRankedGameWithValues(&c, 31, 600, {}, {4, 5}); },
         Join({U32(31), U32(600), U32(0), U32(2), U32(4), U32(5)}), {}, [] {}},
        {26, [&](ProtocolCallContext& c) { return client.CallModifyGameAttribute(&c, 31, 2, 7); },
         Join({U32(31), U32(2), U32(7)}), {}, [] {}},
        {27, [&](ProtocolCallContext& c) { return client.CallGetGatheringURLs(&c, 31, &gatheringURLs); }, U32(31),
         URLsBytes, [&] { EXPECT_EQ(gatheringURLs.m_urls.size(), 1u); }},
    };
    for (const Case& c : cases)
    {
        ProtocolCallContext context;
        ASSERT_TRUE(c.call(context)) << c.method;
        // 0xBC is 60 (0x3C) with the request bit 0x80 added. For method 26, with three numbers as
        // arguments, the payload is 1 + 4 + 4 + 12 = 21 bytes.
        EXPECT_EQ(Payload(endPoint.sent.back()), Join({{0xBC}, U32(context.GetCallId()), U32(c.method), c.args}))
            << c.method;
        Reply(context, c.method, c.reply);
        EXPECT_EQ(context.GetState(), CallContext::CallSuccess) << c.method;
        c.check();
    }
}

TEST_F(KitEmbrinProtocol, RepliesThatDoNotReadWholeAndGamesThatCannotBeSent)
{
    // A count of statistics beyond the bytes left, and one record cut short.
    EmbrinStatsList stats(1);
    stats.front().name = "kept";
    // The first two replies announce 0x10000000 and 2 records but hold one. The third has no count
    // in front, so the record's own first number, 1000, stands where the count is read, with 24
    // bytes after it.
    for (const Bytes& reply : {Join({U32(0x10000000), StatsBytes}), Join({U32(2), StatsBytes}),
                               Bytes(StatsBytes.begin(), StatsBytes.end() - 2)})
    {
        ProtocolCallContext context;
        ASSERT_TRUE(client.CallGetLeaderboardStats(&context, 1, ResultRange(), &stats));
        Reply(context, 17, reply);
        EXPECT_EQ(context.GetState(), CallContext::CallFailure);
        // The size is asserted first so that front() is valid. In the reply that announces two
        // records the first one is whole, and it must not reach the list either.
        ASSERT_EQ(stats.size(), 1u);
        EXPECT_EQ(stats.front().name, "kept");
    }
    // The social pages' lists: a count beyond the bytes left fails the call, the lists untouched.
    {
        DetailedFriendList friends(1);
        DetailedInvitationList invitations(1);
        GatheringURLsRecordList urls(1);
        PlayerStatus status;
        status.m_gatheringId = 5;
        // The counts run from slightly too many up to 0xFFFFFFFF. Large ones put the bounds check
        // to the test: 0x40000000 entries of four bytes come to 2^32, which is 0 in 32-bit
        // arithmetic, so a check that multiplied that way would let the count through.
        const struct
        {
            uint32_t method;
            std::function<bool(ProtocolCallContext&)> call;
            Bytes reply;
        } cases[] = {
            {10, [&](ProtocolCallContext& c) { return client.CallGetFriendsDetails(&c, &friends); }, U32(0x7FFFFFFF)},
            {10, [&](ProtocolCallContext& c) { return client.CallGetFriendsDetails(&c, &friends); },
             Join({U32(3), U32(7), KitString("Rall")})},
            {22, [&](ProtocolCallContext& c) { return client.CallGetInvitations(&c, &invitations, &urls); },
             Join({U32(0), U32(0x40000000)})},
            {22, [&](ProtocolCallContext& c) { return client.CallGetInvitations(&c, &invitations, &urls); },
             Join({U32(0), U32(1), U32(31), U32(9), KitString("prudp:/")})},
            {11, [&](ProtocolCallContext& c) { return client.CallGetPlayerStatus(&c, 9, &status); },
             Join({{1, 0, 0, 0}, U32(31), Bytes{0xFF, 0x7F, 0x4F}})},
            {27, [&](ProtocolCallContext& c) { return client.CallGetGatheringURLs(&c, 31, &urls.front()); },
             Join({U32(31), U32(0xFFFFFFFF)})},
        };
        for (const auto& c : cases)
        {
            // Names the method in the message of any check that fails inside this loop.
            SCOPED_TRACE(c.method);
            ProtocolCallContext context;
            ASSERT_TRUE(c.call(context));
            Reply(context, c.method, c.reply);
            EXPECT_EQ(context.GetState(), CallContext::CallFailure);
        }
        EXPECT_EQ(friends.size(), 1u);
        // Both replies for method 22 begin with a whole, empty invitation list. That the old entry
        // survives shows that nothing is stored until the entire reply has been read.
        EXPECT_EQ(invitations.size(), 1u);
        EXPECT_EQ(urls.size(), 1u);
        EXPECT_TRUE(urls.front().m_urls.empty());
        // The reply's id, 31, comes before the text that breaks off: a length of 0x7FFF, or 32767,
        // with one byte behind it. The 5 is still there because the id was not stored on its own.
        EXPECT_EQ(status.m_gatheringId, 5u);
    }
    // A join whose game holder is cut: nothing reaches the addresses.
    {
        URLTextList urls{"old"};
        GatheringHolder game;
        ProtocolCallContext context;
        ASSERT_TRUE(client.CallJoinGame(&context, 31, false, false, &urls, nullptr, &game));
        // The URL list is whole and the statistics list is empty; the holder alone is short, by
        // its last four bytes. That is enough to keep "new" from replacing "old".
        Reply(context, 5, Join({U32(1), KitString("new"), U32(0), Bytes(GameHolder.begin(), GameHolder.end() - 4)}));
        EXPECT_EQ(context.GetState(), CallContext::CallFailure);
        EXPECT_EQ(urls, URLTextList({"old"}));
        EXPECT_TRUE(game.IsEmpty());
    }
    // Null addresses: values read and dropped.
    {
        ProtocolCallContext context;
        ASSERT_TRUE(client.CallJoinGame(&context, 31, false, false, nullptr, nullptr, nullptr));
        // Values nobody wants must still be read in step, because the holder can be found only
        // after the statistics record ahead of it has been passed.
        Reply(context, 5, Join({U32(0), U32(1), StatsBytes, GameHolder}));
        EXPECT_EQ(context.GetState(), CallContext::CallSuccess);
    }
    // A reply with an id the protocol does not know fails its call.
    {
        ProtocolCallContext context;
        ASSERT_TRUE(client.CallEndGame(&context, 31, 1));
        // The methods end at 27. CallEndGame completes on an empty body, so it is the id alone
        // that fails the call.
        Reply(context, 28, {});
        EXPECT_EQ(context.GetState(), CallContext::CallFailure);
    }
    // An empty game, or no adapter to write it with, sends nothing.
    const size_t sent = endPoint.sent.size();
    ProtocolCallContext empty;
    uint32_t id = 0;
    // The refusal comes before the context is taken into use: the call returns false, sends
    // nothing and leaves the state Available, so the same context can serve for the next call.
    EXPECT_FALSE(client.CallRegisterGame(&empty, GatheringHolder(), false, {}, &id));
    EXPECT_FALSE(client.CallEmbrinMethod24(&empty, GatheringHolder(), false, {}, {}, &id));
    EXPECT_EQ(endPoint.sent.size(), sent);
    EXPECT_EQ(empty.GetState(), CallContext::Available);
}
}  // namespace embrinProtocolTest
