// The matchmaking client over credentials whose end points keep what is sent: the prototype set
// and its lifetime, the guards that send nothing, RegisterGathering by kind, the result flag of a
// failed call, the single-player and extension forms, URLs stamped with the connection id, and the
// obsolete search's warning.

#include <gtest/gtest.h>

#include "../Calls/CallsTestSupport.h"
#include "../Transport/StreamTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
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

// Binds a client to credentials whose end point stores each message instead of sending it. Tests
// read requests from that store and play the server by handing answers to the manager's broker.
class KitMatchMakingClient : public kitTest::KitClockFixture
{
protected:
    void SetUp() override
    {
        credentials->SetConnectionId(0x77);
        credentials->SetSecureEndPoint(&secure);
        // One fake serves as both end points, so whichever of them a call goes out on, its bytes
        // land in the same list.
        credentials->SetSpecialEndPoint(&secure);
        ASSERT_TRUE(client.Bind(credentials));
    }
    void TearDown() override
    {
        // The client lets go of the credentials before the fixture gives up its own hold on them.
        // The client member itself is destroyed only after TearDown.
        client.Unbind();
        credentials->Release();
    }
    // The last request's payload, or nothing when the count of sends did not change.
    Bytes Sent(size_t before)
    {
        return secure.sent.size() == before ? Bytes() : Payload(secure.sent.back());
    }
    void Fail(ProtocolCallContext& context, uint8_t protocol = 21)
    {
        // A failure answer holds the protocol, a 0 where a success has 1, the error code and the
        // call id. The call id must be the context's own, since that is how the broker finds the
        // waiting call.
        Buffer* buffer = kitTest::BufferOf(Framed(Join({{protocol, 0}, U32(0x80030001), U32(context.GetCallId())})));
        manager.GetBroker()->ProcessMessage(&secure, buffer);
        buffer->Release();
    }

    kitTest::KitCore core{false};
    // Declared before the manager, which takes its address. Members are destroyed in reverse
    // order, so the transport outlives the manager.
    kitStreamTest::CaptureTransport transport{9300};
    ClientStreamManager manager{StreamType::CVSec, &transport};
    Credentials* credentials = new Credentials(5, &manager);
    FakeEndPoint secure;
    MatchMakingClient client;
};

TEST_F(KitMatchMakingClient, PrototypesLiveWhileAnyClientDoes)
{
    AnyGatheringAdapter& adapter = MatchMakingClient::GetGatheringAdapter();
    EXPECT_EQ(adapter.GetPrototypeCount(), 3u);
    ASSERT_NE(MatchMakingClient::FindPrototype("DynamicGathering"), nullptr);
    {
        MatchMakingClient second;
        EXPECT_EQ(adapter.GetUseCount(), 2u);
        EXPECT_EQ(adapter.GetPrototypeCount(), 3u);
        // A second prototype of a known kind is refused and stays the caller's, which is why the
        // test deletes it.
        GameSession* again = new GameSession();
        EXPECT_FALSE(MatchMakingClient::RegisterPrototype(again));
        delete again;
    }
    // The second client is gone, but the fixture's client still counts as a user, so the three
    // prototypes stay.
    EXPECT_EQ(adapter.GetPrototypeCount(), 3u);
    EXPECT_EQ(AnyGatheringAdapter::GetCurrent(), &adapter);
}

TEST_F(KitMatchMakingClient, GuardsSendNothingAndLeaveTheContext)
{
    const size_t before = secure.sent.size();
    ProtocolCallContext context;
    // The result flag starts as true and the player list as {9}, so a guard that cleared either
    // one before refusing would show at the end.
    bool result = true;
    PrincipalList players = {9};
    GatheringHolder empty;
    EXPECT_FALSE(client.Invite(&context, &result, 0, 42, ""));
    EXPECT_FALSE(client.DeclineInvitation(&context, &result, 0, ""));
    EXPECT_FALSE(client.CancelParticipation(&context, &result, 0, ""));
    EXPECT_FALSE(client.GetParticipants(&context, 0, &players, true));
    EXPECT_FALSE(client.MigrateOwnership(&context, &result, 0, players));
    EXPECT_FALSE(client.RegisterURLs(&context, 0, StationURLList()));
    // The gathering id is valid in both calls. First the players are missing, then the bytes, and
    // either one alone is enough to refuse.
    EXPECT_FALSE(client.GetGatheringStats(&context, &result, 5, PrincipalList(), ByteList{1}, nullptr));
    EXPECT_FALSE(client.GetGatheringStats(&context, &result, 5, players, ByteList(), nullptr));
    EXPECT_FALSE(client.RegisterGathering(&context, empty));
    EXPECT_EQ(secure.sent.size(), before);
    EXPECT_EQ(context.GetState(), CallContext::Available);
    EXPECT_TRUE(result);
    EXPECT_EQ(players, PrincipalList({9}));
}

// A kind the registry has no prototype for.
class Convoy : public DataRecord<Convoy, Gathering>
{
public:
    static const char* const TypeName;
};
const char* const Convoy::TypeName = "Convoy";

TEST_F(KitMatchMakingClient, RegisterGatheringByKind)
{
    size_t before = secure.sent.size();
    ProtocolCallContext session;
    GatheringHolder game(new GameSession());
    ASSERT_TRUE(client.RegisterGathering(&session, game));
    ASSERT_EQ(secure.sent.size(), before + 1);
    // The answer's id goes into the held gathering.
    Buffer* answer = kitTest::BufferOf(Framed(Join({{21, 1}, U32(session.GetCallId()), U32(0x8001), U32(31)})));
    manager.GetBroker()->ProcessMessage(&secure, answer);
    answer->Release();
    EXPECT_EQ(session.GetState(), CallContext::CallSuccess);
    EXPECT_EQ(game->GetID(), 31u);

    ProtocolCallContext convoy;
    // An unknown kind is refused before anything is sent, so the count of sends stays where the
    // first call left it.
    GatheringHolder unknown(new Convoy());
    EXPECT_FALSE(client.RegisterGathering(&convoy, unknown));
    EXPECT_EQ(secure.sent.size(), before + 1);

    kitTest::LogCapture log;
    EventLog::SetLevel(6);
    DynamicGathering* lobby = new DynamicGathering();
    // The type name has no prototype, yet the call differs from the Convoy case: a
    // DynamicGathering is still sent, and the missing prototype only costs a log line.
    lobby->SetTypeName("Lobby2");
    GatheringHolder dynamic(lobby);
    ProtocolCallContext call;
    ASSERT_TRUE(client.RegisterGathering(&call, dynamic));
    ASSERT_EQ(secure.sent.size(), before + 2);
    const Bytes request = Payload(secure.sent.back());
    // Byte 0 is the protocol and bytes 1 to 4 are the call id, so bytes 5 to 8 hold the method,
    // here 1.
    EXPECT_EQ(Bytes(request.begin() + 5, request.begin() + 9), U32(1));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("RegisterGathering: prototype is missing for Lobby2; you must call RegisterPrototype."),
              std::string::npos);
}

TEST_F(KitMatchMakingClient, FormsAndTheirBytes)
{
    size_t before = secure.sent.size();
    ProtocolCallContext invite;
    ASSERT_TRUE(client.Invite(&invite, nullptr, 7, 42, ""));
    // 0x95 is protocol 21 with the request bit 0x80 set. Then come the call id, method 5,
    // gathering 7, a list of one player (42) and the empty message. Passing no result pointer is
    // allowed.
    EXPECT_EQ(Sent(before), Join({{0x95}, U32(invite.GetCallId()), U32(5), U32(7), U32(1), U32(42), KitString("")}));

    before = secure.sent.size();
    ProtocolCallContext participants;
    ASSERT_TRUE(client.GetParticipants(&participants, 5, nullptr, false));
    // 0xB2 is 0x80 plus 50, so this form goes out on another protocol than Invite does. The last
    // byte is the false flag, and the missing player list is no reason to refuse.
    EXPECT_EQ(Sent(before), Join({{0xB2}, U32(participants.GetCallId()), U32(2), U32(5), {0}}));

    // The caller's URLs stay as they were; the copies carry the connection id.
    StationURLList urls;
    urls.push_back(StationURL("prudp:/address=127.0.0.1;port=5000"));
    urls.push_back(StationURL("udp:/address=127.0.0.2;port=5001"));
    const StationURLList mine = urls;
    before = secure.sent.size();
    ProtocolCallContext registerUrls;
    ASSERT_TRUE(client.RegisterURLs(&registerUrls, 5, urls));
    EXPECT_TRUE(urls == mine);
    EXPECT_EQ(urls.front().GetCVConnectionID(), 0);
    const Bytes sent = Sent(before);
    // Skips 13 bytes: 1 for the protocol and 4 each for the call id, the method and the gathering
    // id. What remains is the URL list.
    Buffer* buffer = kitTest::BufferOf(Bytes(sent.begin() + 13, sent.end()));
    ByteStream stream(buffer);
    // The stream must hold the buffer itself from here on, because it is read after the test's own
    // reference is gone.
    buffer->Release();
    StationURLList stamped;
    RecordField::Read(stream, stamped);
    ASSERT_EQ(stamped.size(), 2u);
    for (const StationURL& url : stamped)
        EXPECT_EQ(url.GetCVConnectionID(), 0x77);

    // One warning a call of the obsolete search.
    kitTest::LogCapture log;
    EventLog::SetLevel(2);
    // Two calls tell a warning for each call from one that is given only the first time.
    for (int i = 0; i < 2; ++i)
    {
        ProtocolCallContext regex;
        ASSERT_TRUE(client.FindByDescriptionRegex(&regex, "dusk", ResultRange(), nullptr));
    }
    size_t warnings = 0;
    for (const std::string& line : log.Lines())
        warnings += line.find("Using obsolete API 'MatchMakingClient::FindByDescriptionRegex(") != std::string::npos;
    EXPECT_EQ(warnings, 2u);
}

TEST_F(KitMatchMakingClient, AFailedCallClearsTheResultFlagOnlyWhereItIsRecorded)
{
    ProtocolCallContext cancel;
    bool cancelled = true;
    ASSERT_TRUE(client.CancelParticipation(&cancel, &cancelled, 5, ""));
    // The flag was true when the call went out, so only the failure answer can have turned it
    // false.
    Fail(cancel);
    EXPECT_EQ(cancel.GetState(), CallContext::CallFailure);
    EXPECT_FALSE(cancelled);

    ProtocolCallContext stats;
    bool read = true;
    // Empty lists are sent here, while GetGatheringStats refuses them.
    ASSERT_TRUE(client.GetGatheringStatsUnchecked(&stats, &read, 5, PrincipalList(), ByteList(), nullptr));
    Fail(stats);
    EXPECT_EQ(stats.GetState(), CallContext::CallFailure);
    // This form leaves the flag alone when the call fails. A caller has to look at the context's
    // state, since the flag still reads true.
    EXPECT_TRUE(read);
}
}  // namespace
