// The matchmaking protocols' client side through a broker and an end point that keeps what it is
// sent: request bytes, replies reaching their out values (gatherings of known and unknown kinds,
// a holder read with no address for it, methods without out values), and hostile replies that
// fail their call and leave the caller's values untouched.

#include <gtest/gtest.h>

#include <functional>

#include "../Calls/CallsTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Core/Core.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"
#include "kit/Services/MatchMakingProtocol.h"
#include "kit/Transport/ProtocolRequestBroker.h"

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

// Each test drives two matchmaking clients through one broker: a Call method sends a request to
// the fake end point, which keeps the bytes, and Deliver feeds a hand-built reply back into the
// broker. The broker pairs a reply with its call by the call id, so the request has to go out
// before the reply can be built from the context's GetCallId. A reply then settles the context's
// state and fills the out values whose addresses the caller gave. Both clients share the broker
// and the end point, and are told apart by the protocol number in the first byte of a message.
class KitMatchMakingProtocol : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The prototypes decide what a type name in a reply becomes. "GameSession" is registered
        // and comes back as a GameSession, while "Lobby2" is not and comes back as a
        // DynamicGathering that keeps the name it was sent with.
        adapter.AcquireAdapter();
        adapter.RegisterPrototype(new Gathering());
        adapter.RegisterPrototype(new DynamicGathering());
        adapter.RegisterPrototype(new GameSession());
        // The casts are needed because a braced list in a range-for must have one element type,
        // and the two clients are of different classes.
        for (ClientProtocol* protocol : {static_cast<ClientProtocol*>(&client), static_cast<ClientProtocol*>(&ext)})
        {
            protocol->SetEndPoint(&endPoint);
            ASSERT_TRUE(broker.RegisterProtocol(protocol));
        }
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order of declaration, so both clients go before the
        // broker does. Unregistering here keeps the broker from holding pointers to clients that
        // are gone.
        broker.UnregisterProtocol(&client);
        broker.UnregisterProtocol(&ext);
        adapter.ReleaseAdapter();
    }
    // Processing runs inside this call, so the tests read the context's state and the out values
    // straight after it. The release at the end gives up this function's own hold on the buffer.
    void Deliver(const Bytes& message)
    {
        Buffer* buffer = kitTest::BufferOf(message);
        broker.ProcessMessage(&endPoint, buffer);
        buffer->Release();
    }
    // A success reply of protocol 21 to the call.
    static Bytes Reply(uint32_t callId, uint32_t method, const Bytes& values, uint8_t key = 21)
    {
        // A reply carries the plain protocol number, a 1 for success, the call id, and the method
        // id with 0x8000 added: method 40 goes out as 0x8028. Requests instead set the top bit of
        // the first byte, so protocol 21 is 0x15 here and 0x95 there.
        return Framed(Join({{key, 0x01}, U32(callId), U32(0x8000 + method), values}));
    }
    // Builds one gathering as it travels inside a reply: type name, outer count, inner count, then
    // the body. The extra bytes go after the description, where a kind with fields of its own
    // would have them, and both counts include them.
    static Bytes Holder(const char* typeName, uint32_t id, const Bytes& extra = {})
    {
        // The fields before the description take 4 + 12 + 4 + 12 = 32 bytes. The id is the first
        // of them, which is how a test gets a gathering with the id it asks for.
        Bytes body = Join({U32(id), Bytes(12, 0), U32(1), Bytes(12, 0), KitString("dogfight"), extra});
        // The outer count also covers the four bytes of the inner count, so a body of 40 bytes is
        // announced as 44 and then 40. A reader can step over the whole gathering by the outer
        // count alone.
        return Join({KitString(typeName), U32(uint32_t(body.size() + 4)), U32(uint32_t(body.size())), body});
    }

    kitTest::KitCore kit{false};
    // This initializer reads kit.core, so kit has to stay declared above it.
    CallContextRegister* calls = kit.core->GetCallRegister();
    ProtocolRequestBroker broker;
    FakeEndPoint endPoint;
    AnyGatheringAdapter adapter;
    MatchMakingProtocolClient client;
    MatchMakingProtocolExtClient ext;
};

// Pins the exact layout of requests: first byte, call id, method id, then the in values in
// argument order. No reply is delivered here, so the out addresses are null.
TEST_F(KitMatchMakingProtocol, RequestBytes)
{
    // Fixing the next call id at 3 lets the expected message be written out as literal bytes.
    calls->SetNextId(3);
    ProtocolCallContext participants;
    ASSERT_TRUE(client.CallGetParticipants(&participants, 5, nullptr));
    // The 13 bytes are 0x95 (0x80 + 21), call id 3, method 13 (0x0D) and the argument 5. Each
    // number takes four bytes with the lowest first.
    EXPECT_EQ(Payload(endPoint.sent.back()), Bytes({0x95, 3, 0, 0, 0, 0x0D, 0, 0, 0, 5, 0, 0, 0}));

    calls->SetNextId(4);
    ProtocolCallContext extParticipants;
    ASSERT_TRUE(ext.CallGetParticipants(&extParticipants, 5, false, nullptr));
    // The bool argument takes a single byte, so this message is 14 bytes long. 0xB2 is 0x80 + 50,
    // the other client's protocol.
    EXPECT_EQ(Payload(endPoint.sent.back()), Join({{0xB2}, U32(4), U32(2), U32(5), {0}}));

    ProtocolCallContext invite;
    const PrincipalList players = {42};
    ASSERT_TRUE(client.CallInvite(&invite, 9, players, "", nullptr));
    // A list is written as its count and then its elements, here 1 and 42. The empty message is
    // still written as a string, not left out. From here on the call id is read back from the
    // context instead of being fixed beforehand.
    EXPECT_EQ(Payload(endPoint.sent.back()), Join({{0x95}, U32(invite.GetCallId()), U32(5), U32(9), U32(1), U32(42),
                                                   KitString("")}));

    ProtocolCallContext find;
    ASSERT_TRUE(client.CallFindByDescription(&find, "dog", ResultRange(), nullptr));
    // A default ResultRange is not omitted either: it goes out as the two numbers 0 and 20.
    EXPECT_EQ(Payload(endPoint.sent.back()), Join({{0x95}, U32(find.GetCallId()), U32(18), KitString("dog"), U32(0),
                                                   U32(20)}));

    ProtocolCallContext registered;
    GatheringHolder session(new GameSession());
    ASSERT_TRUE(client.CallRegisterGathering(&registered, session, nullptr));
    // The body of a fresh GameSession has the same layout as the one Holder builds, with id 0 as
    // the first four of the 16 zero bytes and an empty description.
    const Bytes body = Join({Bytes(16, 0), Bytes{1, 0, 0, 0}, Bytes(12, 0), KitString("")});
    EXPECT_EQ(Payload(endPoint.sent.back()), Join({{0x95}, U32(registered.GetCallId()), U32(1), KitString("GameSession"),
                                                   U32(uint32_t(body.size() + 4)), U32(uint32_t(body.size())), body}));

    // An empty holder sends nothing and leaves the context as it was.
    const size_t sent = endPoint.sent.size();
    ProtocolCallContext empty;
    EXPECT_FALSE(client.CallRegisterGathering(&empty, GatheringHolder(), nullptr));
    EXPECT_EQ(endPoint.sent.size(), sent);
    EXPECT_EQ(empty.GetState(), CallContext::Available);
}

// Each block sends a call, delivers its reply and looks at the values. A null out address means
// the value is still read from the bytes but not stored, so the values after it are found in the
// right place.
TEST_F(KitMatchMakingProtocol, RepliesReachTheirOutValues)
{
    // No out values: complete on the header alone.
    ProtocolCallContext host;
    ASSERT_TRUE(client.CallUpdateSessionHost(&host, 5));
    Deliver(Reply(host.GetCallId(), 40, {}));
    EXPECT_EQ(host.GetState(), CallContext::CallSuccess);

    // The holder is read and dropped when no address wants it.
    ProtocolCallContext byId;
    bool found = false;
    ASSERT_TRUE(client.CallFindGatheringById(&byId, 5, &found, nullptr));
    // The flag is one byte in front of the holder. The call succeeds only if the whole holder
    // parses, even though just the flag is stored.
    Deliver(Reply(byId.GetCallId(), 21, Join({{1}, Holder("GameSession", 5)})));
    EXPECT_EQ(byId.GetState(), CallContext::CallSuccess);
    EXPECT_TRUE(found);

    ProtocolCallContext byIdHeld;
    GatheringHolder held;
    // The other way round from the call before: the flag has no address, and the holder must still
    // be read from the byte after it.
    ASSERT_TRUE(client.CallFindGatheringById(&byIdHeld, 5, nullptr, &held));
    Deliver(Reply(byIdHeld.GetCallId(), 21, Join({{1}, Holder("GameSession", 5)})));
    // The cast shows that the holder got the registered class and not a DynamicGathering. It is an
    // ASSERT because the next line dereferences the holder.
    ASSERT_NE(dynamic_cast<GameSession*>(held.Get()), nullptr);
    EXPECT_EQ(held->GetID(), 5u);

    // Known and unknown kinds in one list.
    ProtocolCallContext search;
    GatheringList gatherings;
    ASSERT_TRUE(client.CallFindByDescription(&search, "dog", ResultRange(), &gatherings));
    // Two gatherings follow the count. The second has an unregistered name and two bytes beyond
    // the common fields, which must not upset the reading of the list.
    Deliver(Reply(search.GetCallId(), 18, Join({U32(2), Holder("GameSession", 6), Holder("Lobby2", 7, {1, 2})})));
    EXPECT_EQ(search.GetState(), CallContext::CallSuccess);
    ASSERT_EQ(gatherings.size(), 2u);
    EXPECT_EQ(gatherings.front()->GetTypeName(), "GameSession");
    const DynamicGathering* lobby = dynamic_cast<const DynamicGathering*>(gatherings.back().Get());
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->GetTypeName(), "Lobby2");
    // The bytes {1, 2} are kept as raw data, while the common fields before them are still parsed,
    // as the description shows.
    EXPECT_EQ(lobby->GetData().GetLength(), 2u);
    EXPECT_EQ(lobby->GetDescription(), "dogfight");

    ProtocolCallContext participants;
    PrincipalList players;
    ASSERT_TRUE(ext.CallGetParticipants(&participants, 5, false, &players));
    // The key 50 addresses the reply to the second client, whose method 2 answers as 0x8002. Two
    // ids follow the count of 2.
    Deliver(Reply(participants.GetCallId(), 2, Join({U32(2), U32(11), U32(12)}), 50));
    EXPECT_EQ(players, PrincipalList({11, 12}));
}

// The malformed lists come in replies that have the right call id and the success byte, so it is
// the reading of the values that has to fail the call.
TEST_F(KitMatchMakingProtocol, HostileRepliesFailTheirCallAndKeepTheValues)
{
    struct Case
    {
        const char* what;
        Bytes values;
    };
    const Bytes holder = Holder("GameSession", 6);
    Bytes cutHolder = holder;
    // Three bytes are taken off the end while both counts stay as they were, so the holder
    // promises more than the message has.
    cutHolder.resize(cutHolder.size() - 3);
    // The rows break the reading at different depths: a count of 0xFFFFFFFF with nothing behind
    // it, a count of 3 with one whole holder, a holder short by three bytes, an outer count of
    // 1000 with four bytes left, and no count at all.
    const Case cases[] = {
        {"count past the bytes", U32(0xFFFFFFFF)},
        {"count above what is there", Join({U32(3), holder})},
        {"holder cut short", Join({U32(1), cutHolder})},
        {"outer count past the bytes", Join({U32(1), KitString("GameSession"), U32(1000), U32(0)})},
        {"nothing", {}},
    };
    for (const Case& c : cases)
    {
        ProtocolCallContext search;
        GatheringList gatherings;
        // The list starts with one entry so that a failed call can be seen to leave it alone. With
        // an empty list, clearing it first would go unnoticed.
        gatherings.push_back(GatheringHolder(new Gathering()));
        ASSERT_TRUE(client.CallFindByDescription(&search, "dog", ResultRange(), &gatherings));
        Deliver(Reply(search.GetCallId(), 18, c.values));
        EXPECT_EQ(search.GetState(), CallContext::CallFailure) << c.what;
        // One entry means the list was neither cleared nor added to. In the row with count 3 the
        // first holder is complete, and even that one must not reach the caller.
        EXPECT_EQ(gatherings.size(), 1u) << c.what;
    }

    // A reply for a method the protocol does not have fails the call.
    ProtocolCallContext host;
    ASSERT_TRUE(client.CallUpdateSessionHost(&host, 5));
    // Method 77 answers as 0x804D. The call id is that of a waiting call, so the reply finds its
    // context and fails it instead of being ignored.
    Deliver(Framed(Join({{21, 0x01}, U32(host.GetCallId()), U32(0x8000 + 77)})));
    EXPECT_EQ(host.GetState(), CallContext::CallFailure);

    // A participant list longer than its bytes.
    ProtocolCallContext participants;
    PrincipalList players = {1};
    ASSERT_TRUE(client.CallGetParticipants(&participants, 5, &players));
    Deliver(Reply(participants.GetCallId(), 13, Join({U32(5), U32(11)})));
    EXPECT_EQ(participants.GetState(), CallContext::CallFailure);
    // The id 11 is readable before the bytes run out, yet the list stays {1}: values reach the
    // caller only once the whole reply has been read.
    EXPECT_EQ(players, PrincipalList({1}));
}

// The methods this program has no use of: each request writes its method id and its in values in
// wire order (a mix-up of order or width shows here), and their replies reach their out values.
TEST_F(KitMatchMakingProtocol, TheUnusedMethodsWriteTheirValuesInWireOrder)
{
    const PrincipalList ids = {7, 8};
    const Bytes idList = Join({U32(2), U32(7), U32(8)});
    // The two numbers differ from each other and from the other arguments used beside them, so
    // swapped fields give different bytes.
    const ResultRange range(3, 9);
    const Bytes rangeBytes = Join({U32(3), U32(9)});
    struct Case
    {
        uint8_t key;  // 0x95 protocol 21, 0xB2 protocol 50
        uint32_t method;
        // The methods take different arguments, so each row wraps its call in a lambda that needs
        // only the context. The lambdas capture by reference, and the lists and the range they use
        // outlive the table.
        std::function<bool(ProtocolCallContext*)> send;
        Bytes values;
    };
    const Case cases[] = {
        {0x95, 3, [&](ProtocolCallContext* c) { return client.CallMethod3(c, ids, nullptr); }, idList},
        {0x95, 6, [&](ProtocolCallContext* c) { return client.CallMethod6(c, 5, "hi", nullptr); },
         Join({U32(5), KitString("hi")})},
        {0x95, 8, [&](ProtocolCallContext* c) { return client.CallMethod8(c, 5, ids, "x", nullptr); },
         Join({U32(5), idList, KitString("x")})},
        {0x95, 9, [&](ProtocolCallContext* c) { return client.CallMethod9(c, 12, nullptr); }, U32(12)},
        {0x95, 10, [&](ProtocolCallContext* c) { return client.CallMethod10(c, nullptr); }, {}},
        {0x95, 14, [&](ProtocolCallContext* c) { return client.CallMethod14(c, 5, ids, "", nullptr); },
         Join({U32(5), idList, KitString("")})},
        {0x95, 16, [&](ProtocolCallContext* c) { return client.CallMethod16(c, 5, nullptr); }, U32(5)},
        {0x95, 17, [&](ProtocolCallContext* c) { return client.CallMethod17(c, "dog", range, nullptr); },
         Join({KitString("dog"), rangeBytes})},
        {0x95, 20, [&](ProtocolCallContext* c) { return client.CallMethod20(c, ids, nullptr); }, idList},
        {0x95, 22, [&](ProtocolCallContext* c) { return client.CallMethod22(c, 4, range, nullptr); },
         Join({U32(4), rangeBytes})},
        {0x95, 23, [&](ProtocolCallContext* c) { return client.CallMethod23(c, ids, nullptr); }, idList},
        {0x95, 24, [&](ProtocolCallContext* c) { return client.CallMethod24(c, range, nullptr); }, rangeBytes},
        {0x95, 25, [&](ProtocolCallContext* c) { return client.CallMethod25(c, "a", range, nullptr); },
         Join({KitString("a"), rangeBytes})},
        {0x95, 26, [&](ProtocolCallContext* c) { return client.CallMethod26(c, 5, "b", nullptr); },
         Join({U32(5), KitString("b")})},
        {0x95, 27, [&](ProtocolCallContext* c) { return client.CallMethod27(c, 5, "c", nullptr); },
         Join({U32(5), KitString("c")})},
        {0x95, 28, [&](ProtocolCallContext* c) { return client.CallMethod28(c, 5, nullptr, nullptr); }, U32(5)},
        {0x95, 29, [&](ProtocolCallContext* c) { return client.CallMethod29(c, 5, nullptr, nullptr); }, U32(5)},
        {0x95, 30, [&](ProtocolCallContext* c) { return client.CallMethod30(c, 5, 6, nullptr); },
         Join({U32(5), U32(6)})},
        {0x95, 31, [&](ProtocolCallContext* c) { return client.CallMethod31(c, 5, GatheringStatsList(), nullptr); },
         Join({U32(5), U32(0)})},
        {0x95, 33, [&](ProtocolCallContext* c) { return client.CallMethod33(c, 5, nullptr); }, U32(5)},
        {0x95, 34, [&](ProtocolCallContext* c) { return client.CallMethod34(c, 4, range, nullptr, nullptr); },
         Join({U32(4), rangeBytes})},
        {0x95, 35, [&](ProtocolCallContext* c) { return client.CallMethod35(c, ids, nullptr); }, idList},
        {0x95, 38, [&](ProtocolCallContext* c) { return client.CallMethod38(c, 5, "prudp:/address=1.2.3.4"); },
         Join({U32(5), KitString("prudp:/address=1.2.3.4")})},
        {0x95, 41, [&](ProtocolCallContext* c) { return client.CallMethod41(c, 5, nullptr); }, U32(5)},
        {0xB2, 1, [&](ProtocolCallContext* c) { return ext.CallMethod1(c, 5, "d", nullptr); },
         Join({U32(5), KitString("d")})},
        {0xB2, 5, [&](ProtocolCallContext* c) { return ext.CallMethod5(c, 5, "e", nullptr); },
         Join({U32(5), KitString("e")})},
        {0xB2, 6, [&](ProtocolCallContext* c) { return ext.CallMethod6(c, ids, 9); }, Join({idList, U32(9)})},
    };
    for (const Case& c : cases)
    {
        ProtocolCallContext call;
        ASSERT_TRUE(c.send(&call)) << c.method;
        // The call id is read from the context after the send, as the ids are not fixed in this
        // test. The last message at the end point is the one this row has just sent.
        EXPECT_EQ(Payload(endPoint.sent.back()), Join({{c.key}, U32(call.GetCallId()), U32(c.method), c.values}))
            << int(c.key) << " method " << c.method;
    }

    // A gathering to send needs a holder with one.
    const size_t sent = endPoint.sent.size();
    ProtocolCallContext empty;
    EXPECT_FALSE(client.CallMethod4(&empty, GatheringHolder(), nullptr));
    EXPECT_EQ(endPoint.sent.size(), sent);

    // Replies of two values, and one with none.
    ProtocolCallContext text;
    bool done = false;
    String answer;
    ASSERT_TRUE(client.CallMethod28(&text, 5, &done, &answer));
    // Both addresses are given this time: one byte for the flag, then the string.
    Deliver(Reply(text.GetCallId(), 28, Join({{1}, KitString("ready")})));
    EXPECT_EQ(text.GetState(), CallContext::CallSuccess);
    EXPECT_TRUE(done);
    EXPECT_EQ(answer, "ready");

    ProtocolCallContext number;
    uint32_t value = 0;
    ASSERT_TRUE(client.CallMethod29(&number, 5, nullptr, &value));
    // The number has four different bytes, so a wrong byte order, or a start one byte off because
    // the unwanted flag was not skipped, would give another value.
    Deliver(Reply(number.GetCallId(), 29, Join({{1}, U32(0x01020304)})));
    EXPECT_EQ(value, 0x01020304u);

    ProtocolCallContext deletions;
    DeletionEntryList entries;
    ASSERT_TRUE(client.CallMethod34(&deletions, 4, range, nullptr, &entries));
    // After the flag and the count of 1, the three numbers together make one entry of 12 bytes.
    Deliver(Reply(deletions.GetCallId(), 34, Join({{1}, U32(1), U32(1), U32(2), U32(3)})));
    EXPECT_EQ(deletions.GetState(), CallContext::CallSuccess);
    EXPECT_EQ(entries.size(), 1u);
    // A list past its bytes leaves the caller's list as it was.
    ProtocolCallContext cut;
    ASSERT_TRUE(client.CallMethod34(&cut, 4, range, nullptr, &entries));
    // The count says 2, which needs 24 bytes, but only the 12 of one entry follow.
    Deliver(Reply(cut.GetCallId(), 34, Join({{1}, U32(2), U32(1), U32(2), U32(3)})));
    EXPECT_EQ(cut.GetState(), CallContext::CallFailure);
    // The one entry is the one read by the call before, so the failed reply has neither emptied
    // the list nor added its readable first entry.
    EXPECT_EQ(entries.size(), 1u);

    ProtocolCallContext none;
    ASSERT_TRUE(ext.CallMethod6(&none, ids, 9));
    Deliver(Reply(none.GetCallId(), 6, {}, 50));
    EXPECT_EQ(none.GetState(), CallContext::CallSuccess);
}
}  // namespace
