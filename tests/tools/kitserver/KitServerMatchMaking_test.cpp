// Matchmaking between this process (the kit's real protocol clients) and twkitserver on
// 127.0.0.1: register, find by description and by id, participants, station URLs, the session
// host, ownership and the end of a gathering; unknown kinds carried unchanged both ways; a host
// whose connection drops leaves the lists; an invitation pushed to the invited player only.

#include <gtest/gtest.h>

#include "../../kit/Core/KitTestSupport.h"
#include "TW_KitServer.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/Platform.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"
#include "kit/Services/MatchMakingProtocol.h"
#include "kit/Services/NotificationEventManager.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/Sockets/Socket.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
using Ostrel::CallContext;
using Ostrel::ProtocolCallContext;
using namespace Ostrel;

// One station: its own transport and stream manager, connected to the server, with both
// matchmaking protocols bound to the connection.
struct MatchStation
{
    // The constructor can't use ASSERT macros, since those return a value, so failures here are
    // only recorded. A test must check connected itself before it goes on.
    explicit MatchStation(const twKitServer::KitServer& server)
    {
        EXPECT_TRUE(transport.Start().IsSuccess());
        manager = new ClientStreamManager(StreamType::CVSec, &transport);
        EXPECT_TRUE(manager->Start(0, 0, 0));
        StationURL url("prudp:/");
        url.SetAddress(server.GetAddress().c_str());
        url.SetPort(server.GetPort());
        url.SetStreamID(1);
        url.SetStreamType(int32_t(StreamType::CVSec));
        endPoint = manager->GetConnectionManager()->CreateEndPoint(url);
        // A null end point short-circuits to connected == false, so a failed CreateEndPoint ends
        // in the test's own ASSERT instead of a crash here.
        connected = endPoint != nullptr && endPoint->Connect(nullptr, nullptr, nullptr, nullptr, 10000).IsSuccess();
        // The two clients are different classes, and a braced list in a range-for needs one
        // element type; hence the casts to the common base.
        for (ClientProtocol* protocol : {static_cast<ClientProtocol*>(&client), static_cast<ClientProtocol*>(&ext)})
        {
            EXPECT_TRUE(manager->GetBroker()->RegisterProtocol(protocol));
            protocol->SetEndPoint(endPoint);
        }
    }
    // The order matters: the broker is reached through the manager, so both protocols are
    // unregistered and the end point released before the manager is deleted. The client, ext and
    // transport members are destroyed after this body, so they outlive the manager that was given
    // their addresses.
    ~MatchStation()
    {
        manager->GetBroker()->UnregisterProtocol(&client);
        manager->GetBroker()->UnregisterProtocol(&ext);
        if (endPoint != nullptr)
            endPoint->Release();
        delete manager;
    }
    // The manager keeps working with this object's address, so it must stay a member that is
    // destroyed only after the destructor body has deleted the manager.
    UDPTransport transport;
    ClientStreamManager* manager = nullptr;
    EndPoint* endPoint = nullptr;
    bool connected = false;
    MatchMakingProtocolClient client;
    MatchMakingProtocolExtClient ext;
};

class KitServerMatchMaking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Socket::BindAddress.SetValue("127.0.0.1"));
        adapter.AcquireAdapter();
        // These are the kinds registered for reading gatherings back. Nothing here mentions
        // Lobby2, the name the unknown-kind test gives its gathering.
        adapter.RegisterPrototype(new Gathering());
        adapter.RegisterPrototype(new DynamicGathering());
        adapter.RegisterPrototype(new GameSession());
    }
    void TearDown() override
    {
        adapter.ReleaseAdapter();
        Socket::BindAddress.SetValue("0.0.0.0");
    }
    // Waits for the call; true when it succeeded.
    static bool Done(ProtocolCallContext& context)
    {
        // The state is read only once Wait has reported the end of the call; a wait that runs out
        // counts as a failure.
        return context.Wait(10000) && context.GetState() == CallContext::CallSuccess;
    }
    // A failed search also returns an empty list, but the EXPECTs have then already failed the
    // test, so callers may read empty as "no match". The call blocks until its answer is in, so a
    // pattern taken from a temporary string stays valid for long enough.
    static GatheringList Find(MatchStation& station, const char* pattern)
    {
        ProtocolCallContext search;
        GatheringList found;
        EXPECT_TRUE(station.client.CallFindByDescription(&search, pattern, ResultRange(), &found));
        EXPECT_TRUE(Done(search)) << pattern;
        return found;
    }
    // Returns 0 when the call fails, which callers that need the id check for. The raw pointer
    // goes into a GatheringHolder; callers neither delete nor use it afterwards.
    static uint32_t Register(MatchStation& station, Gathering* gathering)
    {
        ProtocolCallContext call;
        uint32_t id = 0;
        EXPECT_TRUE(station.client.CallRegisterGathering(&call, GatheringHolder(gathering), &id));
        EXPECT_TRUE(Done(call));
        return id;
    }

    // Acquired by a member initialiser, so the core exists before the adapter declared below is
    // constructed and before SetUp runs. The destructor gives it back after TearDown, when the
    // servers and stations local to the test body are gone.
    Core* core = Core::AcquireInstance();
    ~KitServerMatchMaking() override { Core::ReleaseInstance(); }
    AnyGatheringAdapter adapter;
};

TEST_F(KitServerMatchMaking, AGatheringFromRegisterToItsEnd)
{
    twKitServer::KitServer server;
    ASSERT_TRUE(server.IsReady());
    MatchStation host(server);
    ASSERT_TRUE(host.connected);

    GameSession* session = new GameSession();
    session->SetDescription("dusk patrol over the channel");
    session->SetParticipationPolicy(Gathering::GamePolicy, 0);
    session->m_flags = Gathering::GameFlag;
    const uint32_t id = Register(host, session);
    ASSERT_NE(id, 0u);

    GatheringList found = Find(host, "patrol");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front()->GetTypeName(), "GameSession");
    EXPECT_EQ(found.front()->GetID(), id);
    EXPECT_EQ(found.front()->GetDescription(), "dusk patrol over the channel");
    EXPECT_EQ(found.front()->m_participationPolicy, Gathering::GamePolicy);
    // The counter-check to the search above: a word the description lacks finds nothing, so the
    // server really filters by the pattern.
    EXPECT_TRUE(Find(host, "dawn").empty());

    // The obsolete regular-expression search matches as a plain substring.
    ProtocolCallContext regex;
    GatheringList byRegex;
    ASSERT_TRUE(host.client.CallFindByDescriptionRegex(&regex, "patrol.*", ResultRange(), &byRegex));
    ASSERT_TRUE(Done(regex));
    // Read as a regular expression, "patrol.*" would match "dusk patrol over the channel". Read as
    // plain text it needs the characters ".*", which the description lacks, so the empty list
    // tells the two apart.
    EXPECT_TRUE(byRegex.empty());

    ProtocolCallContext byId;
    bool present = false;
    GatheringHolder held;
    ASSERT_TRUE(host.client.CallFindGatheringById(&byId, id, &present, &held));
    ASSERT_TRUE(Done(byId));
    EXPECT_TRUE(present);
    // dynamic_cast gives null both for an empty holder and for another class, so this one check
    // guards the access to held below and proves the kind survived.
    ASSERT_NE(dynamic_cast<GameSession*>(held.Get()), nullptr);
    EXPECT_EQ(held->GetID(), id);

    ProtocolCallContext missing;
    // An id that isn't registered is a successful call with a negative answer, not an error.
    // present is still true from the lookup before, so false has to come from this answer.
    ASSERT_TRUE(host.client.CallFindGatheringById(&missing, id + 100, &present, nullptr));
    ASSERT_TRUE(Done(missing));
    EXPECT_FALSE(present);

    ProtocolCallContext participants;
    PrincipalList players;
    ASSERT_TRUE(host.client.CallGetParticipants(&participants, id, &players));
    ASSERT_TRUE(Done(participants));
    // The host never called CallParticipate; the one entry shows that registering a gathering
    // already makes its owner a participant.
    EXPECT_EQ(players.size(), 1u);
    ProtocolCallContext extParticipants;
    ParticipantDetailsList details;
    ASSERT_TRUE(host.ext.CallGetDetailedParticipants(&extParticipants, id, false, &details));
    ASSERT_TRUE(Done(extParticipants));
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details.front().m_id, players.front());

    StationURLList urls;
    urls.push_back(StationURL("prudp:/address=127.0.0.1;port=5100"));
    ProtocolCallContext registerUrls;
    ASSERT_TRUE(host.client.CallRegisterURLs(&registerUrls, id, urls));
    ASSERT_TRUE(Done(registerUrls));
    ProtocolCallContext sessionHost;
    ASSERT_TRUE(host.client.CallUpdateSessionHost(&sessionHost, id));
    ASSERT_TRUE(Done(sessionHost));
    // No candidate takes part: the ownership stays.
    ProtocolCallContext migrate;
    // Starts as true, the opposite of the expected answer, so the check can't pass unless the call
    // writes the result. ended below starts as false for the same reason.
    bool migrated = true;
    ASSERT_TRUE(host.client.CallMigrateOwnership(&migrate, id, PrincipalList(), &migrated));
    ASSERT_TRUE(Done(migrate));
    EXPECT_FALSE(migrated);

    ProtocolCallContext end;
    bool ended = false;
    ASSERT_TRUE(host.client.CallUnregisterGathering(&end, id, &ended));
    ASSERT_TRUE(Done(end));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(Find(host, "patrol").empty());
}

TEST_F(KitServerMatchMaking, UnknownKindsTravelUnchangedAndADroppedHostLeavesTheLists)
{
    twKitServer::KitServer server;
    ASSERT_TRUE(server.IsReady());
    // Declared outside the inner block so that it outlives the host and can go on searching after
    // the host has gone.
    MatchStation seeker(server);
    ASSERT_TRUE(seeker.connected);
    {
        MatchStation host(server);
        ASSERT_TRUE(host.connected);
        DynamicGathering* lobby = new DynamicGathering();
        lobby->SetTypeName("Lobby2");
        lobby->SetDescription("night raid");
        const uint8_t own[4] = {0xDE, 0xAD, 0xBE, 0xEF};
        lobby->GetData().WriteAt(own, 4, -1);
        ASSERT_NE(Register(host, lobby), 0u);

        GatheringList found = Find(seeker, "raid");
        ASSERT_EQ(found.size(), 1u);
        // Points into an element of found, so it is valid only as long as that list is.
        const DynamicGathering* back = dynamic_cast<const DynamicGathering*>(found.front().Get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetTypeName(), "Lobby2");
        // Must be an ASSERT: the lines below index bytes 0 and 3 of the content.
        ASSERT_EQ(back->GetData().GetLength(), 4u);
        EXPECT_EQ(back->GetData().GetContent()[0], 0xDE);
        EXPECT_EQ(back->GetData().GetContent()[3], 0xEF);

        // A pattern longer than the server takes answers nothing.
        EXPECT_TRUE(Find(seeker, std::string(300, 'r').c_str()).empty());
        // Ends the connection explicitly while the station still exists; the destructor at the end
        // of the block then only releases the end point and the manager.
        ASSERT_TRUE(host.endPoint->Disconnect(nullptr, nullptr, 5000).IsSuccess());
    }
    // The host's gathering is gone once its connection is: bounded in count and time (30 s, room
    // for a loaded machine).
    bool gone = false;
    for (int attempt = 0; attempt < 300 && !gone; ++attempt)
    {
        // The server may need a while to drop the gathering, so a hit only means another pass. An
        // empty list from a failed search would end the loop too, but Find has then already failed
        // the test.
        gone = Find(seeker, "raid").empty();
        if (!gone)
            Platform::Sleep(100);
    }
    EXPECT_TRUE(gone);
}
// Keeps the invitations that reach it (the invitation list's part).
class Invitations : public NotificationEventHandler
{
public:
    // Drops the other categories, so the size of received counts invitations alone. The event is
    // copied, as the reference need not outlive the call.
    void ProcessNotificationEvent(const NotificationEvent& event) override
    {
        if (event.GetCategory() == NotificationEvent::GameInvitation)
            received.push_back(event);
    }
    std::vector<NotificationEvent> received;
};

TEST_F(KitServerMatchMaking, AnInvitationIsPushedToTheInvitedPlayerOnly)
{
    twKitServer::KitServer server;
    ASSERT_TRUE(server.IsReady());
    MatchStation host(server);
    MatchStation guest(server);
    MatchStation bystander(server);
    ASSERT_TRUE(host.connected && guest.connected && bystander.connected);

    // Each player's events, taken only from its own connection to the server.
    struct Listener
    {
        // Not the KitServer of the test: this is the protocol that takes pushed events from the
        // connection. It hands them to ui, which hands them to invitations, as wired up in the
        // loop below.
        NotificationEventManager server;
        CVNotificationManager ui;
        Invitations invitations;
    } heard[2];
    MatchStation* listeners[2] = {&guest, &bystander};
    for (int i = 0; i < 2; ++i)
    {
        heard[i].server.SetTrustedEndPoints(listeners[i]->endPoint, nullptr);
        ASSERT_TRUE(listeners[i]->manager->GetBroker()->RegisterProtocol(&heard[i].server));
        ASSERT_TRUE(heard[i].server.RegisterHandler(&heard[i].ui));
        heard[i].ui.AddHandler(&heard[i].invitations);
    }

    // The guest learns the id the server knows it by from a gathering of its own.
    const uint32_t own = Register(guest, new GameSession());
    ProtocolCallContext mine;
    GatheringHolder held;
    ASSERT_TRUE(guest.client.CallFindGatheringById(&mine, own, nullptr, &held));
    ASSERT_TRUE(Done(mine));
    ASSERT_FALSE(held.IsEmpty());
    // The guest registered this gathering, so the owner the server wrote into it is the guest's
    // own id.
    const uint32_t guestId = held->m_ownerValue;

    GameSession* session = new GameSession();
    session->SetDescription("escort duty");
    const uint32_t id = Register(host, session);
    ProtocolCallContext invite;
    bool invited = false;
    ASSERT_TRUE(host.client.CallInvite(&invite, id, PrincipalList{guestId}, "", &invited));
    ASSERT_TRUE(Done(invite));
    EXPECT_TRUE(invited);

    // Bounded in count and time (20 s); every pass pumps the guest's calls.
    bool arrived = false;
    for (int attempt = 0; attempt < 400 && !arrived; ++attempt)
    {
        Find(guest, "escort");
        ScopedCS hold(Core::GetCoreLock());
        arrived = heard[0].ui.HasNotifications();
        if (!arrived)
            Platform::Sleep(50);
    }
    ASSERT_TRUE(arrived);
    {
        // One lock covers all the checks, so the guest's and the bystander's lists are compared in
        // the same state.
        ScopedCS hold(Core::GetCoreLock());
        ASSERT_EQ(heard[0].ui.GetNotifications().size(), 1u);
        EXPECT_EQ(heard[0].ui.GetNotifications().front()->GetID(), 3000u);
        ASSERT_EQ(heard[0].invitations.received.size(), 1u);
        // The parameter names the host's session, not the gathering the guest registered to learn
        // its id.
        EXPECT_EQ(heard[0].invitations.received[0].m_firstParameter, id);
        EXPECT_FALSE(heard[1].ui.HasNotifications());
        EXPECT_TRUE(heard[1].invitations.received.empty());
    }
    // heard is declared after the stations and so destroyed before them; the protocols are taken
    // off the brokers while both sides still exist.
    for (int i = 0; i < 2; ++i)
        listeners[i]->manager->GetBroker()->UnregisterProtocol(&heard[i].server);
}
TEST_F(KitServerMatchMaking, AJoinedPlayerTakesTheGatheringOverFromItsHost)
{
    twKitServer::KitServer server;
    ASSERT_TRUE(server.IsReady());
    MatchStation guest(server);
    ASSERT_TRUE(guest.connected);
    uint32_t id = 0;
    {
        MatchStation host(server);
        ASSERT_TRUE(host.connected);
        GameSession* session = new GameSession();
        session->SetDescription("bomber escort");
        id = Register(host, session);

        ProtocolCallContext join;
        bool joined = false;
        ASSERT_TRUE(guest.client.CallParticipate(&join, id, "", &joined));
        ASSERT_TRUE(Done(join));
        EXPECT_TRUE(joined);
        ProtocolCallContext again;
        ASSERT_TRUE(guest.client.CallParticipate(&again, id, "", &joined));
        ASSERT_TRUE(Done(again));
        // Joining twice is a successful call answered with false. joined was true before it, so
        // the value comes from the second answer.
        EXPECT_FALSE(joined);

        ProtocolCallContext participants;
        PrincipalList players;
        ASSERT_TRUE(host.client.CallGetParticipants(&participants, id, &players));
        ASSERT_TRUE(Done(participants));
        // Two, not three: the repeated join added no entry. It also guards the use of
        // players.back() below.
        ASSERT_EQ(players.size(), 2u);

        ProtocolCallContext migrate;
        bool migrated = false;
        // Takes the last entry to be the guest, who joined after the host. Were it the host, the
        // gathering would leave with the host's connection and the searches below would fail.
        ASSERT_TRUE(host.client.CallMigrateOwnership(&migrate, id, PrincipalList{players.back()}, &migrated));
        ASSERT_TRUE(Done(migrate));
        EXPECT_TRUE(migrated);
        ASSERT_TRUE(host.endPoint->Disconnect(nullptr, nullptr, 5000).IsSuccess());
    }
    // The old host is gone; the gathering stays with its new owner.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // One search could run before the server has dealt with the lost connection, so each of
        // the five passes must find the gathering, with at least 200 ms between the first and the
        // last.
        GatheringList found = Find(guest, "escort");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front()->GetID(), id);
        Platform::Sleep(50);
    }
}
}  // namespace

namespace
{
// Keeps every event that reaches it.
class HeardEvents : public NotificationEventHandler
{
public:
    void ProcessNotificationEvent(const NotificationEvent& event) override { received.push_back(event); }
    std::vector<NotificationEvent> received;
};

// The id the server knows a station's player by, read from a gathering of its own.
uint32_t PlayerIdOf(MatchStation& station, const char* description)
{
    // Leaves this gathering registered on the server, so its description must not match a pattern
    // the calling test searches for.
    GameSession* own = new GameSession();
    own->SetDescription(description);
    ProtocolCallContext call;
    uint32_t id = 0;
    EXPECT_TRUE(station.client.CallRegisterGathering(&call, GatheringHolder(own), &id));
    EXPECT_TRUE(call.Wait(10000) && call.GetState() == CallContext::CallSuccess);
    ProtocolCallContext find;
    GatheringHolder held;
    EXPECT_TRUE(station.client.CallFindGatheringById(&find, id, nullptr, &held));
    EXPECT_TRUE(find.Wait(10000) && find.GetState() == CallContext::CallSuccess);
    // 0 stands for "not found"; the caller asserts that the ids are neither 0 nor equal.
    return held.IsEmpty() ? 0 : held->m_ownerValue;
}
}  // namespace

// A gathering's changes reach its other participants only: a player joining (900, subtype 2) and
// leaving (subtype 0) with the player and the gathering, a new owner (category 4) with the
// gathering and the owner; none makes a UI notification, and a player outside hears nothing.
TEST_F(KitServerMatchMaking, GatheringEventsArePushedToTheOtherParticipantsOnly)
{
    twKitServer::KitServer server;
    ASSERT_TRUE(server.IsReady());
    MatchStation host(server);
    MatchStation guest(server);
    MatchStation bystander(server);
    ASSERT_TRUE(host.connected && guest.connected && bystander.connected);
    // The index is shared with heard: 0 is the host, 1 the guest, 2 the bystander.
    MatchStation* stations[3] = {&host, &guest, &bystander};
    struct Listener
    {
        NotificationEventManager server;
        CVNotificationManager ui;
        HeardEvents events;
    } heard[3];
    for (int i = 0; i < 3; ++i)
    {
        heard[i].server.SetTrustedEndPoints(stations[i]->endPoint, nullptr);
        ASSERT_TRUE(stations[i]->manager->GetBroker()->RegisterProtocol(&heard[i].server));
        ASSERT_TRUE(heard[i].server.RegisterHandler(&heard[i].ui));
        heard[i].ui.AddHandler(&heard[i].events);
    }
    const uint32_t hostId = PlayerIdOf(host, "host's own");
    const uint32_t guestId = PlayerIdOf(guest, "guest's own");
    ASSERT_NE(hostId, 0u);
    ASSERT_NE(guestId, 0u);
    ASSERT_NE(hostId, guestId);

    GameSession* session = new GameSession();
    session->SetDescription("night raid");
    const uint32_t id = Register(host, session);
    ASSERT_NE(id, 0u);

    // Waits (bounded in count and time, each pass pumping every station's calls) until the
    // listener has heard the count of events.
    auto waitFor = [&](int listener, size_t count) {
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            for (MatchStation* station : stations)
                Find(*station, "night raid");
            ScopedCS hold(Core::GetCoreLock());
            if (heard[listener].events.received.size() >= count)
                return true;
            Platform::Sleep(50);
        }
        return false;
    };
    struct Expected
    {
        uint32_t type, first, second;
    };
    // ASSERT inside a lambda leaves only the lambda, not the test. It looks at the newest event
    // alone, so it has to follow the waitFor for that event.
    auto expectLast = [&](int listener, const Expected& expected) {
        ScopedCS hold(Core::GetCoreLock());
        ASSERT_FALSE(heard[listener].events.received.empty());
        const NotificationEvent& event = heard[listener].events.received.back();
        EXPECT_EQ(event.m_type, expected.type);
        EXPECT_EQ(event.m_firstParameter, expected.first);
        EXPECT_EQ(event.m_secondParameter, expected.second);
    };

    ProtocolCallContext join;
    bool joined = false;
    ASSERT_TRUE(guest.client.CallParticipate(&join, id, "", &joined));
    ASSERT_TRUE(Done(join));
    ASSERT_TRUE(joined);
    ASSERT_TRUE(waitFor(0, 1));
    // The type is the category times 1000 plus the subtype: 900 * 1000 + 2 = 900002 for a join,
    // and 900000 for the leave below. The player comes first, then the gathering.
    expectLast(0, {900002u, guestId, id});

    ProtocolCallContext migrate;
    bool migrated = false;
    ASSERT_TRUE(host.client.CallMigrateOwnership(&migrate, id, PrincipalList{guestId}, &migrated));
    ASSERT_TRUE(Done(migrate));
    ASSERT_TRUE(migrated);
    ASSERT_TRUE(waitFor(1, 1));
    // Category 4 gives 4 * 1000 = 4000. Here the order is reversed: the gathering first, then its
    // new owner.
    expectLast(1, {4000u, id, guestId});

    ProtocolCallContext leave;
    bool left = false;
    ASSERT_TRUE(guest.client.CallCancelParticipation(&leave, id, "", &left));
    ASSERT_TRUE(Done(leave));
    ASSERT_TRUE(left);
    // The host gave up the ownership but still takes part, so it hears the new owner leave.
    ASSERT_TRUE(waitFor(0, 2));
    expectLast(0, {900000u, guestId, id});

    // A few more passes for anything sent late; then the counts are exact.
    for (int pass = 0; pass < 5; ++pass)
    {
        for (MatchStation* station : stations)
            Find(*station, "night raid");
        Platform::Sleep(20);
    }
    {
        ScopedCS hold(Core::GetCoreLock());
        // The host hears the join and the leave but not the migration it asked for; the guest
        // hears only that migration, not its own join or leave. The gatherings made by PlayerIdOf
        // have added nothing.
        EXPECT_EQ(heard[0].events.received.size(), 2u);
        EXPECT_EQ(heard[1].events.received.size(), 1u);
        EXPECT_TRUE(heard[2].events.received.empty());
        for (const Listener& listener : heard)
            EXPECT_FALSE(listener.ui.HasNotifications());
    }
    for (int i = 0; i < 3; ++i)
        stations[i]->manager->GetBroker()->UnregisterProtocol(&heard[i].server);
}
