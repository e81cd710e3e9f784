// The friends client over credentials whose end point keeps what is sent: the request bytes of
// every method (each form of the forwarders), replies reaching the out values, the failure flag
// of a failed call, and replies that do not read whole (a list naming more entries than the bytes
// left, a cut record, an unknown method) failing their call with the caller's values untouched.

#include <gtest/gtest.h>

#include <functional>

#include "../Calls/CallsTestSupport.h"
#include "../Transport/StreamTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Services/FriendsClient.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/StreamManager.h"

namespace friendsClientTest
{
using kitCallsTest::Bytes;
using kitCallsTest::FakeEndPoint;
using kitCallsTest::Framed;
using kitCallsTest::Join;
using kitCallsTest::KitString;
using kitCallsTest::Payload;
using kitCallsTest::U32;
using namespace Ostrel;

class KitFriendsClient : public kitTest::KitClockFixture
{
protected:
    void SetUp() override
    {
        credentials->SetSecureEndPoint(&secure);
        ASSERT_TRUE(client.Bind(credentials));
    }
    void TearDown() override
    {
        // Unbind first, while the credentials are certain to exist; the Release after it gives up
        // the reference held since construction.
        client.Unbind();
        credentials->Release();
    }
    // An unchanged count gives empty bytes, so a call that sent nothing fails the comparison
    // instead of being matched against the previous call's message. It also keeps back() off an
    // empty list.
    Bytes Sent(size_t before) { return secure.sent.size() == before ? Bytes() : Payload(secure.sent.back()); }
    // The message is presented as coming from the secure end point, the one the request went out
    // on.
    void Deliver(const Bytes& message)
    {
        Buffer* buffer = kitTest::BufferOf(message);
        manager.GetBroker()->ProcessMessage(&secure, buffer);
        buffer->Release();
    }
    // The values follow the header directly. Method 10 answers as 0x800A, under the id of the call
    // that is waiting.
    void Reply(const ProtocolCallContext& context, uint32_t method, const Bytes& values)
    {
        Deliver(Framed(Join({{20, 0x01}, U32(context.GetCallId()), U32(0x8000 + method), values})));
    }
    // A failure has the mark 0 and the code ahead of the call id, the reverse of where a success
    // puts the id, and it names no method.
    void Fail(const ProtocolCallContext& context, uint32_t code)
    {
        Deliver(Framed(Join({{20, 0x00}, U32(code), U32(context.GetCallId())})));
    }
    // 0x94 is 20 (0x14) with 0x80 added. A request for relationship ids has two one-byte
    // arguments, so it comes to 1 + 4 + 4 + 2 = 11 bytes.
    static Bytes Request(const ProtocolCallContext& context, uint32_t method, const Bytes& args)
    {
        return Join({{0x94}, U32(context.GetCallId()), U32(method), args});
    }

    // The order of these members matters: the manager takes the transport's address and the
    // credentials take the manager's, so each must be built after the one it points to.
    kitTest::KitCore core{false};
    kitStreamTest::CaptureTransport transport{9310};
    ClientStreamManager manager{StreamType::CVSec, &transport};
    Credentials* credentials = new Credentials(5, &manager);
    FakeEndPoint secure;
    FriendsClient client;
};

// Written out byte by byte, not through KitString, so the text format is checked independently.
// The length is two bytes, low byte first, and is 4 because it counts the terminator along with
// the three letters.
const Bytes Rex = Bytes{0x04, 0x00, 0x52, 0x65, 0x78, 0x00};
const Bytes EmptyText = Bytes{0x01, 0x00, 0x00};

TEST_F(KitFriendsClient, ServiceAndProtocolIds)
{
    EXPECT_EQ(client.GetServiceId(), 10u);
    EXPECT_EQ(client.GetProtocol().GetProtocolId(), 20u);
    ASSERT_EQ(client.GetProtocols().size(), 1u);
    // Comparing addresses shows that the list refers to the client's own protocol object and not
    // to another one with the same id.
    EXPECT_EQ(client.GetProtocols().front(), &client.GetProtocol());
}

TEST_F(KitFriendsClient, EveryMethodInEachFormSendsItsArgumentsAndReadsItsReply)
{
    bool done = false;
    FriendIdList ids;
    FriendDataList friends;
    // One record takes 20 bytes: 4 for the id, 6 for the name, 1 for the relationship, 4 for the
    // details and 5 for the comment. The relationship is a single byte here.
    const Bytes friendBytes = Join({U32(1000), KitString("Rex"), {3}, U32(7), KitString("hi")});
    struct Case
    {
        uint32_t method;
        std::function<bool(ProtocolCallContext&)> call;
        Bytes args;
        Bytes reply;
        std::function<void()> check;
    };
    // The returned check runs long after flagIs has ended, so it holds its own copy of the
    // expected value; done is held by reference to be read after the reply.
    const auto flagIs = [&](bool expected) { return [&done, expected] { EXPECT_EQ(done, expected); }; };
    // The rows that pass a flag expect true and false in turn, starting from false, so a reply
    // that failed to reach the address would show at once. Method 3 is answered with 2, which also
    // has to read as true.
    const Case cases[] = {
        {1, [&](ProtocolCallContext& c) { return client.AddFriend(&c, &done, 1000, 0, ""); },
         Join({U32(1000), U32(0), EmptyText}), {1}, flagIs(true)},
        {1, [&](ProtocolCallContext& c) { return client.AddFriend(&c, 1000, 5, "x"); },
         Join({U32(1000), U32(5), KitString("x")}), {0}, [] {}},
        // The name, the value 0, the empty text as a string of the terminator alone.
        {2, [&](ProtocolCallContext& c) { return client.AddFriendByName(&c, &done, "Rex", 0, ""); },
         Join({Rex, U32(0), EmptyText}), {0}, flagIs(false)},
        {2, [&](ProtocolCallContext& c) { return client.AddFriendByName(&c, "Rex", 0, ""); },
         Join({Rex, U32(0), EmptyText}), {1}, [] {}},
        {3, [&](ProtocolCallContext& c) { return client.AcceptFriendship(&c, &done, 1000); },
         Bytes{0xE8, 0x03, 0x00, 0x00}, {2}, flagIs(true)},
        {3, [&](ProtocolCallContext& c) { return client.AcceptFriendship(&c, 1000); }, U32(1000), {1}, [] {}},
        {4, [&](ProtocolCallContext& c) { return client.DenyFriendship(&c, &done, 9); }, U32(9), {0}, flagIs(false)},
        {4, [&](ProtocolCallContext& c) { return client.DenyFriendship(&c, 9); }, U32(9), {1}, [] {}},
        {5, [&](ProtocolCallContext& c) { return client.UpdateDetails(&c, &done, 9, 3); }, Join({U32(9), U32(3)}), {1},
         flagIs(true)},
        {5, [&](ProtocolCallContext& c) { return client.UpdateDetails(&c, 9, 3); }, Join({U32(9), U32(3)}), {1}, [] {}},
        {6, [&](ProtocolCallContext& c) { return client.UpdateDetailsByName(&c, &done, "Rex", 3); },
         Join({Rex, U32(3)}), {0}, flagIs(false)},
        {6, [&](ProtocolCallContext& c) { return client.UpdateDetailsByName(&c, "Rex", 3); }, Join({Rex, U32(3)}), {1},
         [] {}},
        {7, [&](ProtocolCallContext& c) { return client.DeleteFriend(&c, &done, 1000); }, U32(1000), {1},
         flagIs(true)},
        {7, [&](ProtocolCallContext& c) { return client.DeleteFriend(&c, 1000); }, U32(1000), {1}, [] {}},
        {8, [&](ProtocolCallContext& c) { return client.BlackList(&c, &done, 4, 2); }, Join({U32(4), U32(2)}), {0},
         flagIs(false)},
        {8, [&](ProtocolCallContext& c) { return client.BlackList(&c, 4, 2); }, Join({U32(4), U32(2)}), {1}, [] {}},
        {9, [&](ProtocolCallContext& c) { return client.GetRelationshipIds(&c, 7, true, &ids); }, Bytes{7, 1},
         Join({U32(2), U32(5), U32(6)}), [&] { EXPECT_EQ(ids, FriendIdList({5, 6})); }},
        // The shorthand forms: relationship 1, then 3, never reversed.
        {9, [&](ProtocolCallContext& c) { return client.GetFriendIds(&c, &ids); }, Bytes{1, 0}, U32(0),
         [&] { EXPECT_TRUE(ids.empty()); }},
        {9, [&](ProtocolCallContext& c) { return client.GetRequestIds(&c, &ids); }, Bytes{3, 0},
         Join({U32(1), U32(8)}), [&] { EXPECT_EQ(ids, FriendIdList({8})); }},
        {10, [&](ProtocolCallContext& c) { return client.GetRelationships(&c, 2, false, &friends); }, Bytes{2, 0},
         Join({U32(1), friendBytes}),
         [&] {
             ASSERT_EQ(friends.size(), 1u);
             EXPECT_EQ(friends.front().pid, 1000u);
             EXPECT_EQ(friends.front().name, "Rex");
             EXPECT_EQ(friends.front().relationship, 3u);
             EXPECT_EQ(friends.front().details, 7u);
             EXPECT_EQ(friends.front().comment, "hi");
         }},
        {10, [&](ProtocolCallContext& c) { return client.GetFriends(&c, &friends); }, Bytes{1, 0},
         Join({U32(2), friendBytes, friendBytes}), [&] { EXPECT_EQ(friends.size(), 2u); }},
        {10, [&](ProtocolCallContext& c) { return client.GetRequests(&c, &friends); }, Bytes{3, 0}, U32(0),
         [&] { EXPECT_TRUE(friends.empty()); }},
    };
    for (const Case& c : cases)
    {
        const size_t before = secure.sent.size();
        ProtocolCallContext context;
        ASSERT_TRUE(c.call(context)) << c.method;
        // Compared before the reply goes in. The expected bytes are built after the call, since
        // the context has its call id only then.
        EXPECT_EQ(Sent(before), Request(context, c.method, c.args)) << c.method;
        Reply(context, c.method, c.reply);
        EXPECT_EQ(context.GetState(), CallContext::CallSuccess) << c.method;
        c.check();
    }
}

TEST_F(KitFriendsClient, AcceptFriendshipWritesTheDocumentedBytes)
{
    // Key byte 20 with the request bit, the call id, method 3, player 1000.
    ProtocolCallContext context;
    ASSERT_TRUE(client.AcceptFriendship(&context, 1000));
    // The arguments are literal bytes so that the byte order is fixed as well: 1000 is 0x3E8, sent
    // low byte first as E8 03 00 00.
    const Bytes expected = Join({{0x94}, U32(context.GetCallId()), {0x03, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00}});
    EXPECT_EQ(Payload(secure.sent.back()), expected);
    // One key byte, then four each for the call id, the method and the player: 1 + 4 + 4 + 4.
    EXPECT_EQ(Payload(secure.sent.back()).size(), 13u);
}

TEST_F(KitFriendsClient, FailuresAndRepliesThatDoNotReadWhole)
{
    // A failure leaves false in the flag form's address (it is the failure flag).
    {
        // Starts as true, so that the false found afterwards must have been written by the failed
        // call.
        bool done = true;
        ProtocolCallContext context;
        ASSERT_TRUE(client.AddFriendByName(&context, &done, "Rex", 0, ""));
        Fail(context, 0x80030065);
        EXPECT_EQ(context.GetState(), CallContext::CallFailure);
        EXPECT_FALSE(done);
    }
    // Lists naming more entries than the bytes left, and a record cut short: the call fails and
    // the caller's list keeps what it held.
    {
        FriendIdList ids{42};
        ProtocolCallContext context;
        ASSERT_TRUE(client.GetFriendIds(&context, &ids));
        // A million ids would take 4,000,000 bytes, and 4 are left after the count.
        Reply(context, 9, Join({U32(1000000), U32(1)}));
        EXPECT_EQ(context.GetState(), CallContext::CallFailure);
        EXPECT_EQ(ids, FriendIdList({42}));

        FriendDataList friends(1);
        friends.front().name = "kept";
        ProtocolCallContext listed;
        ASSERT_TRUE(client.GetFriends(&listed, &friends));
        // Three friends are announced, but the first stops after its name, before the
        // relationship, details and comment.
        Reply(listed, 10, Join({U32(3), U32(1000), KitString("Rex")}));
        EXPECT_EQ(listed.GetState(), CallContext::CallFailure);
        ASSERT_EQ(friends.size(), 1u);
        EXPECT_EQ(friends.front().name, "kept");

        ProtocolCallContext empty;
        bool done = true;
        ASSERT_TRUE(client.DeleteFriend(&empty, &done, 3));
        // Marked as a success but lacking the one byte the flag is read from, so the call fails.
        // The flag is then set to false, whereas a list keeps its old contents.
        Reply(empty, 7, {});
        EXPECT_EQ(empty.GetState(), CallContext::CallFailure);
        EXPECT_FALSE(done);
    }
    // A reply carrying another method's id is not a reply to this call.
    {
        ProtocolCallContext context;
        ASSERT_TRUE(client.AcceptFriendship(&context, 1));
        // The methods end at 10. The single byte 1 would be a good answer to method 3, so the id
        // alone makes the call fail.
        Reply(context, 11, {1});
        EXPECT_EQ(context.GetState(), CallContext::CallFailure);
    }
}
}  // namespace
