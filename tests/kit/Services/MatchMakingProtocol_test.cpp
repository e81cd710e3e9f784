// The matchmaking protocols' client side through a broker and an end point that keeps what it is
// sent: request bytes, replies reaching their out values (gatherings of known and unknown kinds,
// a holder read with no address for it, methods without out values), and hostile replies that
// fail their call and leave the caller's values untouched.

#include <gtest/gtest.h>

#include "../Calls/CallsTestSupport.h"
#include "kit/Calls/CallContext.h"
#include "kit/Calls/CallContextRegister.h"
#include "kit/Core/Core.h"
#include "kit/Services/AnyGatheringAdapter.h"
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

class KitMatchMakingProtocol : public ::testing::Test
{
protected:
    void SetUp() override
    {
        adapter.AcquireAdapter();
        adapter.RegisterPrototype(new Gathering());
        adapter.RegisterPrototype(new DynamicGathering());
        adapter.RegisterPrototype(new GameSession());
        for (ClientProtocol* protocol : {static_cast<ClientProtocol*>(&client), static_cast<ClientProtocol*>(&ext)})
        {
            protocol->SetEndPoint(&endPoint);
            ASSERT_TRUE(broker.RegisterProtocol(protocol));
        }
    }
    void TearDown() override
    {
        broker.UnregisterProtocol(&client);
        broker.UnregisterProtocol(&ext);
        adapter.ReleaseAdapter();
    }
    void Deliver(const Bytes& message)
    {
        Buffer* buffer = kitTest::BufferOf(message);
        broker.ProcessMessage(&endPoint, buffer);
        buffer->Release();
    }
    // A success reply of protocol 21 to the call.
    static Bytes Reply(uint32_t callId, uint32_t method, const Bytes& values, uint8_t key = 21)
    {
        return Framed(Join({{key, 0x01}, U32(callId), U32(0x8000 + method), values}));
    }
    static Bytes Holder(const char* typeName, uint32_t id, const Bytes& extra = {})
    {
        Bytes body = Join({U32(id), Bytes(12, 0), U32(1), Bytes(12, 0), KitString("dogfight"), extra});
        return Join({KitString(typeName), U32(uint32_t(body.size() + 4)), U32(uint32_t(body.size())), body});
    }

    kitTest::KitCore kit{false};
    CallContextRegister* calls = kit.core->GetCallRegister();
    ProtocolRequestBroker broker;
    FakeEndPoint endPoint;
    AnyGatheringAdapter adapter;
    MatchMakingProtocolClient client;
    MatchMakingProtocolExtClient ext;
};

TEST_F(KitMatchMakingProtocol, RequestBytes)
{
    calls->SetNextId(3);
    ProtocolCallContext participants;
    ASSERT_TRUE(client.CallGetParticipants(&participants, 5, nullptr));
    EXPECT_EQ(Payload(endPoint.sent.back()), Bytes({0x95, 3, 0, 0, 0, 0x0D, 0, 0, 0, 5, 0, 0, 0}));

    calls->SetNextId(4);
    ProtocolCallContext extParticipants;
    ASSERT_TRUE(ext.CallGetParticipants(&extParticipants, 5, false, nullptr));
    EXPECT_EQ(Payload(endPoint.sent.back()), Join({{0xB2}, U32(4), U32(2), U32(5), {0}}));

    ProtocolCallContext invite;
    const PrincipalList players = {42};
    ASSERT_TRUE(client.CallInvite(&invite, 9, players, "", nullptr));
    EXPECT_EQ(Payload(endPoint.sent.back()), Join({{0x95}, U32(invite.GetCallId()), U32(5), U32(9), U32(1), U32(42),
                                                   KitString("")}));

    ProtocolCallContext find;
    ASSERT_TRUE(client.CallFindByDescription(&find, "dog", ResultRange(), nullptr));
    EXPECT_EQ(Payload(endPoint.sent.back()), Join({{0x95}, U32(find.GetCallId()), U32(18), KitString("dog"), U32(0),
                                                   U32(20)}));

    ProtocolCallContext registered;
    GatheringHolder session(new GameSession());
    ASSERT_TRUE(client.CallRegisterGathering(&registered, session, nullptr));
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
    Deliver(Reply(byId.GetCallId(), 21, Join({{1}, Holder("GameSession", 5)})));
    EXPECT_EQ(byId.GetState(), CallContext::CallSuccess);
    EXPECT_TRUE(found);

    ProtocolCallContext byIdHeld;
    GatheringHolder held;
    ASSERT_TRUE(client.CallFindGatheringById(&byIdHeld, 5, nullptr, &held));
    Deliver(Reply(byIdHeld.GetCallId(), 21, Join({{1}, Holder("GameSession", 5)})));
    ASSERT_NE(dynamic_cast<GameSession*>(held.Get()), nullptr);
    EXPECT_EQ(held->GetID(), 5u);

    // Known and unknown kinds in one list.
    ProtocolCallContext search;
    GatheringList gatherings;
    ASSERT_TRUE(client.CallFindByDescription(&search, "dog", ResultRange(), &gatherings));
    Deliver(Reply(search.GetCallId(), 18, Join({U32(2), Holder("GameSession", 6), Holder("Lobby2", 7, {1, 2})})));
    EXPECT_EQ(search.GetState(), CallContext::CallSuccess);
    ASSERT_EQ(gatherings.size(), 2u);
    EXPECT_EQ(gatherings.front()->GetTypeName(), "GameSession");
    const DynamicGathering* lobby = dynamic_cast<const DynamicGathering*>(gatherings.back().Get());
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->GetTypeName(), "Lobby2");
    EXPECT_EQ(lobby->GetData().GetLength(), 2u);
    EXPECT_EQ(lobby->GetDescription(), "dogfight");

    ProtocolCallContext participants;
    PrincipalList players;
    ASSERT_TRUE(ext.CallGetParticipants(&participants, 5, false, &players));
    Deliver(Reply(participants.GetCallId(), 2, Join({U32(2), U32(11), U32(12)}), 50));
    EXPECT_EQ(players, PrincipalList({11, 12}));
}

TEST_F(KitMatchMakingProtocol, HostileRepliesFailTheirCallAndKeepTheValues)
{
    struct Case
    {
        const char* what;
        Bytes values;
    };
    const Bytes holder = Holder("GameSession", 6);
    Bytes cutHolder = holder;
    cutHolder.resize(cutHolder.size() - 3);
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
        gatherings.push_back(GatheringHolder(new Gathering()));
        ASSERT_TRUE(client.CallFindByDescription(&search, "dog", ResultRange(), &gatherings));
        Deliver(Reply(search.GetCallId(), 18, c.values));
        EXPECT_EQ(search.GetState(), CallContext::CallFailure) << c.what;
        EXPECT_EQ(gatherings.size(), 1u) << c.what;
    }

    // A reply for a method the protocol does not have fails the call.
    ProtocolCallContext host;
    ASSERT_TRUE(client.CallUpdateSessionHost(&host, 5));
    Deliver(Framed(Join({{21, 0x01}, U32(host.GetCallId()), U32(0x8000 + 77)})));
    EXPECT_EQ(host.GetState(), CallContext::CallFailure);

    // A participant list longer than its bytes.
    ProtocolCallContext participants;
    PrincipalList players = {1};
    ASSERT_TRUE(client.CallGetParticipants(&participants, 5, &players));
    Deliver(Reply(participants.GetCallId(), 13, Join({U32(5), U32(11)})));
    EXPECT_EQ(participants.GetState(), CallContext::CallFailure);
    EXPECT_EQ(players, PrincipalList({1}));
}
}  // namespace
