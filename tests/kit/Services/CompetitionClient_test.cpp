// The competition client over credentials whose end point keeps what is sent: its prototypes
// offered to the matchmaking registry (a second client's refused), the request bytes and replies
// of the four methods in each form, the failure flag, and replies that do not read whole.

#include <gtest/gtest.h>

#include <functional>

#include "../Calls/CallsTestSupport.h"
#include "../Transport/StreamTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Records/Competition.h"
#include "kit/Services/CompetitionClient.h"
#include "kit/Services/MatchMakingClient.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/StreamManager.h"

namespace competitionClientTest
{
using kitCallsTest::Bytes;
using kitCallsTest::FakeEndPoint;
using kitCallsTest::Framed;
using kitCallsTest::Join;
using kitCallsTest::KitString;
using kitCallsTest::Payload;
using kitCallsTest::U32;
using namespace Ostrel;

// Requests leave through a fake end point that records them, and replies are fed straight into the
// stream manager's broker, so a whole call runs inside one test without a network.
class KitCompetitionClient : public kitTest::KitClockFixture
{
protected:
    void SetUp() override
    {
        // The recorder is in place before Bind, so it is there for the client's first request. If
        // the assertion fails, the test body is skipped but TearDown still runs.
        credentials->SetSecureEndPoint(&secure);
        ASSERT_TRUE(client.Bind(credentials));
    }
    void TearDown() override
    {
        // The client lets go of the credentials before the fixture gives up its own reference,
        // which it does with Release, not delete.
        client.Unbind();
        credentials->Release();
    }
    void Deliver(const Bytes& message)
    {
        Buffer* buffer = kitTest::BufferOf(message);
        manager.GetBroker()->ProcessMessage(&secure, buffer);
        buffer->Release();
    }
    // A success reply is protocol id 26, the mark 1, the call id, the method with 0x8000 added,
    // then the values: method 3 answers as 0x8003. The call id pairs the reply with its context.
    void Reply(const ProtocolCallContext& context, uint32_t method, const Bytes& values)
    {
        Deliver(Framed(Join({{26, 0x01}, U32(context.GetCallId()), U32(0x8000 + method), values})));
    }

    kitTest::KitCore core{false};
    kitStreamTest::CaptureTransport transport{9320};
    ClientStreamManager manager{StreamType::CVSec, &transport};
    Credentials* credentials = new Credentials(5, &manager);
    FakeEndPoint secure;
    MatchMakingClient matchMaking;
    // Declared after matchMaking because it is constructed from it; members are destroyed in
    // reverse, so it also goes first.
    CompetitionClient client{matchMaking};
};

TEST_F(KitCompetitionClient, PrototypesOfTheFirstClientAreKept)
{
    EXPECT_EQ(client.GetServiceId(), 15u);
    EXPECT_EQ(client.GetProtocol().GetProtocolId(), 26u);
    AnyGatheringAdapter& adapter = MatchMakingClient::GetGatheringAdapter();
    // Counted with the fixture's client already constructed, so any growth would come from the
    // second one.
    const size_t count = adapter.GetPrototypeCount();
    Gathering* tournament = MatchMakingClient::FindPrototype("Tournament");
    ASSERT_NE(tournament, nullptr);
    ASSERT_NE(MatchMakingClient::FindPrototype("Competition"), nullptr);
    ASSERT_NE(MatchMakingClient::FindPrototype("Ranking"), nullptr);
    {
        CompetitionClient second(matchMaking);
        EXPECT_EQ(adapter.GetPrototypeCount(), count);
        // A lookup by name would succeed whoever registered it; the same address shows that the
        // first client's prototype is still in place.
        EXPECT_EQ(MatchMakingClient::FindPrototype("Tournament"), tournament);
    }
    // Destroying the second client must not take away prototypes it failed to register.
    EXPECT_EQ(MatchMakingClient::FindPrototype("Tournament"), tournament);

    // A received "Tournament" holder is a Tournament, a kind of competition.
    Tournament sent;
    sent.competitionText = "cup";
    Message message;
    GatheringHolder holder(CopyGathering(sent));
    ASSERT_TRUE(WriteGatheringHolder(message, holder));
    // Goes back to just past the header, where the holder's first byte was written, so that
    // reading starts there.
    message.Seek(Message::HeaderSize);
    GatheringHolder read;
    ASSERT_TRUE(ReadGatheringHolder(message, read));
    // A plain Gathering would fit the holder too; the cast shows that the name in the message
    // chose the derived type.
    ASSERT_NE(dynamic_cast<Tournament*>(read.Get()), nullptr);
    EXPECT_TRUE(read->IsAKindOf("Competition"));
}

TEST_F(KitCompetitionClient, EveryMethodInEachForm)
{
    // The out values are shared by the rows, so row order matters. The flag goes true, false,
    // true, and the list goes from 99 to 10 and 11 and then to empty, which exposes a reply that
    // is appended or not stored.
    bool done = false;
    CompetitionValueList values{99};
    CompetitionTextList texts{"old"};
    struct Case
    {
        uint32_t method;
        std::function<bool(ProtocolCallContext&)> call;
        Bytes args;
        Bytes reply;
        std::function<void()> check;
    };
    const Case cases[] = {
        {1, [&](ProtocolCallContext& c) { return client.CompetitionMethod1(&c, &done, 4); }, U32(4), {1},
         [&] { EXPECT_TRUE(done); }},
        {1, [&](ProtocolCallContext& c) { return client.CompetitionMethod1(&c, 4); }, U32(4), {0}, [] {}},
        {2, [&](ProtocolCallContext& c) { return client.CompetitionMethod2(&c, &done, 4, 5); }, Join({U32(4), U32(5)}),
         {0}, [&] { EXPECT_FALSE(done); }},
        {2, [&](ProtocolCallContext& c) { return client.CompetitionMethod2(&c, 4, 5); }, Join({U32(4), U32(5)}), {1},
         [] {}},
        {3, [&](ProtocolCallContext& c) { return client.CompetitionMethod3(&c, &done, 6, &values); }, U32(6),
         Join({{1}, U32(2), U32(10), U32(11)}),
         [&] {
             EXPECT_TRUE(done);
             EXPECT_EQ(values, CompetitionValueList({10, 11}));
         }},
        // A count of 0 empties the list.
        {3, [&](ProtocolCallContext& c) { return client.CompetitionMethod3(&c, 6, &values); }, U32(6),
         Join({{1}, U32(0)}), [&] { EXPECT_TRUE(values.empty()); }},
        {4, [&](ProtocolCallContext& c) { return client.CompetitionMethod4(&c, &texts); }, {},
         Join({U32(2), KitString("a"), KitString("b")}),
         [&] { EXPECT_EQ(texts, CompetitionTextList({"a", "b"})); }},
    };
    for (const Case& c : cases)
    {
        const size_t before = secure.sent.size();
        ProtocolCallContext context;
        ASSERT_TRUE(c.call(context)) << c.method;
        ASSERT_EQ(secure.sent.size(), before + 1);
        // 0x9A is 26 (0x1A) with the top bit, 0x80, set for a request. Method 2 with its two
        // arguments makes 1 + 4 + 4 + 8 = 17 bytes.
        EXPECT_EQ(Payload(secure.sent.back()), Join({{0x9A}, U32(context.GetCallId()), U32(c.method), c.args}))
            << c.method;
        Reply(context, c.method, c.reply);
        EXPECT_EQ(context.GetState(), CallContext::CallSuccess) << c.method;
        c.check();
    }
}

TEST_F(KitCompetitionClient, FailuresAndShortReplies)
{
    bool done = true;
    ProtocolCallContext failed;
    ASSERT_TRUE(client.CompetitionMethod1(&failed, &done, 1));
    // A failure carries the mark 0 and puts the error code ahead of the call id, with no method
    // id.
    Deliver(Framed(Join({{26, 0x00}, U32(0x80030001), U32(failed.GetCallId())})));
    EXPECT_EQ(failed.GetState(), CallContext::CallFailure);
    EXPECT_FALSE(done);

    // More entries named than bytes left: the call fails, the list and the flag stay.
    CompetitionValueList values{1, 2};
    done = true;
    ProtocolCallContext shortList;
    ASSERT_TRUE(client.CompetitionMethod3(&shortList, 6, &values));
    // After the flag byte, 1000 entries of four bytes would need 4000 bytes, and 4 are left.
    Reply(shortList, 3, Join({{0}, U32(1000), U32(1)}));
    EXPECT_EQ(shortList.GetState(), CallContext::CallFailure);
    EXPECT_EQ(values, CompetitionValueList({1, 2}));

    CompetitionTextList texts{"kept"};
    ProtocolCallContext cut;
    ASSERT_TRUE(client.CompetitionMethod4(&cut, &texts));
    // One text is announced with a length of 9, but a single character follows.
    Reply(cut, 4, Join({U32(1), {9, 0, 'a'}}));
    EXPECT_EQ(cut.GetState(), CallContext::CallFailure);
    EXPECT_EQ(texts, CompetitionTextList({"kept"}));

    ProtocolCallContext unknown;
    ASSERT_TRUE(client.CompetitionMethod4(&unknown, nullptr));
    // Four zero bytes would be a valid empty list for method 4, so it is the id alone, 0x8005,
    // that fails the call.
    Reply(unknown, 5, U32(0));
    EXPECT_EQ(unknown.GetState(), CallContext::CallFailure);
}
}  // namespace
