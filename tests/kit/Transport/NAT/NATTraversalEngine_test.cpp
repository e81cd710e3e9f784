// The NAT traversal engine: probes (made, renewed, reported, probed, expired), the probe
// messages both ways, the public-URL job against an echo server, the connectivity test and the
// candidate set's statistics. The clock is stepped by hand; probes to "udp" URLs go out through a
// recording host adapter, others through the engine's stream hook.

#include "TransportTestSupport.h"

#include "kit/Calls/Core/CallContext.h"
#include "kit/Transport/NAT/ConnectivityCandidateSet.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Transport/NAT/NATTransportAdapter.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/NAT/URLProber.h"

namespace
{
using Ostrel::NATTraversalEngine;
using Ostrel::StationURL;
using Bytes = kitTest::Bytes;

// One outgoing message, kept as text and a byte copy. The copy is needed because the pointer given
// to a send call need not stay valid once that call returns.
struct Sent
{
    std::string to;
    Bytes bytes;
};

class RecordingAdapter : public Ostrel::NATTransportAdapter
{
public:
    // Hands out a pointer to a static array, so it stays valid after the call. The length is 2,
    // which is why tests skip two bytes of a host-sent message before they read the probe fields.
    bool GetHeader(const uint8_t** header, uint32_t* length) const override
    {
        *header = kHeader;
        *length = sizeof(kHeader);
        return true;
    }
    bool Send(const StationURL& to, const uint8_t* data, uint32_t length) override
    {
        sent.push_back({to.CStr(), Bytes(data, data + length)});
        return true;
    }
    static constexpr uint8_t kHeader[2] = {0xFE, 0xED};
    std::vector<Sent> sent;
};

// Keeps the two kinds of request in separate lists, so a test can tell which call the engine chose
// for a peer. URLs are stored as text, which makes a mismatch readable in the test output.
class RecordingRelay : public Ostrel::NATRelayInterface
{
public:
    void RequestPeerProbesFromURL(const Ostrel::StationURLList& peers, const StationURL& from) override
    {
        fromURL.push_back({Texts(peers), from.CStr()});
    }
    void RequestPeerProbes(const Ostrel::StationURLList& peers) override { plain.push_back(Texts(peers)); }
    static std::vector<std::string> Texts(const Ostrel::StationURLList& peers)
    {
        std::vector<std::string> texts;
        for (const StationURL& url : peers)
            texts.emplace_back(url.CStr());
        return texts;
    }
    std::vector<std::vector<std::string>> plain;
    std::vector<std::pair<std::vector<std::string>, std::string>> fromURL;
};

// Keeps what would go out on the NAT stream.
class TestEngine : public NATTraversalEngine
{
public:
    std::vector<Sent> streamed;

protected:
    // Takes the place of the engine's stream sending, so that nothing needs a network. What lands
    // here has no host header, so the kind byte is at index 0, not at 2 as in the adapter's
    // messages.
    bool SendOnStream(const StationURL& to, const uint8_t* data, uint32_t length) override
    {
        streamed.push_back({to.CStr(), Bytes(data, data + length)});
        return true;
    }
};

// Builds the 13-byte probe message by hand: the kind, then the id in 4 bytes, then the time in 8,
// both lowest byte first. With kind 0 and id 77 it begins 0, 77, 0, 0, 0. Writing it out byte by
// byte pins the wire layout independently of the engine and of the machine's byte order.
Bytes ProbeMessage(uint8_t kind, uint32_t id, uint64_t time)
{
    Bytes bytes{kind};
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(id >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        bytes.push_back(uint8_t(time >> (8 * i)));
    return bytes;
}

// Reads the time back from offset 5, which is one kind byte plus four id bytes. The host header
// must be cut off first. A message that is too short makes at() throw instead of being read past
// its end.
uint64_t TimeOf(const Bytes& message)
{
    uint64_t time = 0;
    for (int i = 0; i < 8; ++i)
        time |= uint64_t(message.at(5 + i)) << (8 * i);
    return time;
}

class KitNATEngine : public kitTest::KitClockFixture
{
protected:
    // The local id 77 is what requests and answers must carry. The adapter goes into slot 3, the
    // same number the public-URL tests pass to RequestPublicURL and GetURL. A relay has to be
    // attached here, since without one the engine refuses to add probes.
    void SetUp() override
    {
        clock.now = 500000;
        engine.SetHostAdapter(3, &adapter);
        engine.SetLocalConnectionID(77);
        ASSERT_TRUE(engine.AttachRelay(&relay));
    }
    // The engine holds a pointer to the fixture's relay, so it lets go of it before the members
    // are destroyed.
    void TearDown() override { engine.DetachRelay(); }
    // Moves past the next service time and runs one pass.
    void Pass()
    {
        // One more than the interval puts the clock strictly past the next service time, so the
        // Service call below is a full pass. Service without such a step does nothing.
        clock.now += NATTraversalEngine::ServiceInterval + 1;
        engine.Service();
    }
    void Receive(const char* from, const Bytes& bytes) { engine.ProcessMessage(StationURL(from), bytes.data(), uint32_t(bytes.size())); }
    // Reads the kit's time, not clock.now, so expected values come from the same source the engine
    // uses.
    uint64_t Now() const { return Ostrel::Time::GetTime().GetValue(); }

    // Order matters here: members are destroyed from last to first, so the engine goes before the
    // relay and adapter it points to, and the core goes last of the four.
    kitTest::KitCore kit{false};
    RecordingAdapter adapter;
    RecordingRelay relay;
    TestEngine engine;
};

const char* const kPeer = "udp:/address=10.0.0.5;port=4000;CVCID=9";

TEST_F(KitNATEngine, ProbesNeedARelayAndAConnectionIdAndTheSamePeerIsRenewed)
{
    EXPECT_FALSE(engine.AddProbe(StationURL("udp:/address=10.0.0.5;port=4000"))) << "no CVCID";
    EXPECT_TRUE(engine.GetProbes().empty());

    EXPECT_TRUE(engine.AddProbe(StationURL(kPeer)));
    ASSERT_EQ(engine.GetProbes().size(), 1u);
    // A report value of 1 marks a probe the relay has yet to hear about; it is 0 once reported.
    EXPECT_EQ(engine.GetProbes()[0].report, 1);
    Pass();  // reported
    Pass();  // one request
    ASSERT_EQ(adapter.sent.size(), 1u);
    // The peer answers from another port: the probe learns it and its round trip.
    clock.now += 40;
    // The reply is what the peer would send: kind 1, its own id 9, and the time copied from the
    // request after the two header bytes. The clock moved 40 since that request, so the round trip
    // must come out as 40.
    Bytes reply = ProbeMessage(1, 9, TimeOf(Bytes(adapter.sent[0].bytes.begin() + 2, adapter.sent[0].bytes.end())));
    Receive("udp:/address=10.0.0.5;port=4111", reply);
    // Taken before the clock moves on, so that the later comparison shows the renewal itself
    // pushed the expiry back.
    const uint64_t expiryBefore = engine.GetProbes()[0].expiry.GetValue();

    // Added again (another port, same address and CVCID): renewed, nothing else changes.
    clock.now += 1000;
    // False here means that no new probe was made, not that the call had no effect: the existing
    // one gets a new expiry. The port is not part of the match, so 4999 finds the probe that has
    // learnt 4111, and it does not replace the learnt port.
    EXPECT_FALSE(engine.StartProbe(StationURL("udp:/address=10.0.0.5;port=4999;CVCID=9"), true));
    ASSERT_EQ(engine.GetProbes().size(), 1u);
    const Ostrel::URLProbe probe = engine.GetProbes()[0];
    EXPECT_GT(probe.expiry.GetValue(), expiryBefore);
    EXPECT_EQ(probe.expiry.GetValue(), Now() + NATTraversalEngine::ProbeLifetime);
    EXPECT_EQ(probe.roundTrip, 40);
    EXPECT_EQ(probe.sent, 1u);
    EXPECT_EQ(probe.url.GetPort(), 4111);
    EXPECT_EQ(probe.report, 0) << "a renewal does not report again";

    StationURL learnt;
    // The lookup uses the original URL with port 4000 and still finds the probe, because address
    // and CVCID decide the match. The URL handed back has the learnt port.
    EXPECT_TRUE(engine.GetProbeURL(StationURL(kPeer), &learnt));
    EXPECT_EQ(learnt.GetPort(), 4111);
    EXPECT_EQ(engine.GetProbeRoundTrip(StationURL(kPeer)), 40);
    // -1 is the value for no known round trip, which keeps it apart from a real trip of 0.
    EXPECT_EQ(engine.GetProbeRoundTrip(StationURL("udp:/address=10.0.0.5;port=4000;CVCID=8")), -1) << "another CVCID";

    // Without a relay nothing is probed.
    engine.DetachRelay();
    EXPECT_FALSE(engine.AddProbe(StationURL("udp:/address=10.0.0.6;port=1;CVCID=3")));
    EXPECT_FALSE(engine.AddProbes(Ostrel::StationURLList{StationURL("udp:/address=10.0.0.6;port=1;CVCID=3")}));
    EXPECT_FALSE(engine.StartProbe(StationURL("udp:/address=10.0.0.6;port=1;CVCID=3"), false));
    // The probe made earlier outlives the relay; detaching blocks new probes but does not clear
    // the old ones.
    EXPECT_EQ(engine.GetProbes().size(), 1u);
    EXPECT_TRUE(engine.AttachRelay(&relay));
    EXPECT_FALSE(engine.AttachRelay(&relay)) << "one relay at a time";
}

TEST_F(KitNATEngine, AReportableProbeIsReportedFirstProbedTenTimesAndGoesAtExpiry)
{
    // One peer for each way out: "udp" goes through the adapter, while "prudp" and "prudps" go
    // through the stream hook.
    ASSERT_TRUE(engine.AddProbes(Ostrel::StationURLList{StationURL(kPeer), StationURL("prudp:/address=10.0.0.7;port=5000;CVCID=4"),
                                                        StationURL("prudps:/address=10.0.0.8;port=5000;CVCID=4")}));
    Pass();
    EXPECT_TRUE(adapter.sent.empty()) << "nothing is sent in the reporting pass";
    EXPECT_TRUE(engine.streamed.empty());
    ASSERT_EQ(relay.plain.size(), 1u);
    // The prudp peer is reported by the plain call and the udp peer by the one that carries a from
    // URL. The prudps peer is in neither list, yet it is probed like the others below.
    EXPECT_EQ(relay.plain[0], (std::vector<std::string>{"prudp:/address=10.0.0.7;port=5000;CVCID=4"}));
    ASSERT_EQ(relay.fromURL.size(), 1u);
    EXPECT_EQ(relay.fromURL[0].first, (std::vector<std::string>{kPeer}));

    // A call between service intervals does nothing.
    engine.Service();
    // Fourteen passes are four more than the limit, so the counts below show that sending stops at
    // ten and not merely that ten passes have run.
    for (int pass = 1; pass <= 14; ++pass)
        Pass();
    EXPECT_EQ(relay.plain.size(), 1u) << "reported once";
    ASSERT_EQ(adapter.sent.size(), 10u) << "the eleventh and later passes send nothing";
    EXPECT_EQ(engine.streamed.size(), 20u) << "prudp and prudps peers, ten each";
    // Probe requests: the adapter's header, then kind 0, the local id and the time.
    const Bytes& request = adapter.sent[0].bytes;
    // Two header bytes and 13 message bytes. The kind is therefore at index 2, and the low byte of
    // the id at index 3.
    ASSERT_EQ(request.size(), 2u + 13u);
    EXPECT_EQ(request[0], 0xFE);
    EXPECT_EQ(request[2], 0);
    EXPECT_EQ(request[3], 77);
    EXPECT_EQ(adapter.sent[0].to, kPeer);
    // For a stream peer the engine adds the stream's sid and stream values to the URL, whereas a
    // host adapter gets the peer's URL unchanged.
    EXPECT_EQ(engine.streamed[0].to, "prudp:/address=10.0.0.7;port=5000;CVCID=4;sid=1;stream=5");
    EXPECT_EQ(engine.streamed[0].bytes.size(), 13u) << "no host header on the stream";

    // Expiry: 60 s after creation the probes go.
    clock.now += NATTraversalEngine::ProbeLifetime;
    // Moving the clock does not remove anything by itself; expired probes are dropped during a
    // service pass.
    Pass();
    EXPECT_TRUE(engine.GetProbes().empty());
}

TEST_F(KitNATEngine, ARequestIsAnsweredWithoutAProbeAndAnIdOfZeroSendsNothing)
{
    // A request from an unknown peer: answered to its URL with its id, no probe made.
    Receive("udp:/address=10.0.0.9;port=7000", ProbeMessage(0, 12, 0x1122334455667788ull));
    ASSERT_EQ(adapter.sent.size(), 1u);
    // The sender's URL had no CVCID. The id 12 from the message is added to it, so the answer is
    // addressed to the right connection.
    EXPECT_EQ(adapter.sent[0].to, "udp:/address=10.0.0.9;port=7000;CVCID=12");
    // The answer has kind 1 and the local id, and returns the requester's time bit for bit. That
    // lets the requester measure the trip on its own clock, with no need for the two clocks to
    // agree. Eight different bytes in the time would expose a lost or swapped one.
    EXPECT_EQ(Bytes(adapter.sent[0].bytes.begin() + 2, adapter.sent[0].bytes.end()), ProbeMessage(1, 77, 0x1122334455667788ull));
    EXPECT_TRUE(engine.GetProbes().empty());

    // A request updates a known probe's port and last-heard time, not its round trip.
    ASSERT_TRUE(engine.AddProbe(StationURL(kPeer)));
    // The time of 1 is deliberately far in the past: if a request were mistaken for a reply, the
    // round trip would become a huge number instead of staying at -1.
    Receive("udp:/address=10.0.0.5;port=4321", ProbeMessage(0, 9, 1));
    EXPECT_EQ(engine.GetProbes()[0].url.GetPort(), 4321);
    EXPECT_EQ(engine.GetProbes()[0].roundTrip, -1);
    EXPECT_EQ(engine.GetProbes()[0].lastHeard.GetValue(), Now());

    // Local id 0: no requests, no answers, but replies still count.
    engine.SetLocalConnectionID(0);
    adapter.sent.clear();
    Receive("udp:/address=10.0.0.9;port=7000", ProbeMessage(0, 12, 5));
    // Two passes are needed for the check to mean anything: the first reports the new probe, and
    // the second is the one in which a request would normally go out.
    Pass();
    Pass();
    EXPECT_TRUE(adapter.sent.empty());
    const uint64_t sentAt = Now();
    clock.now += 25;
    // No request was really sent. The engine works the trip out from the time inside the reply, so
    // a time read 25 ago gives 25.
    Receive("udp:/address=10.0.0.5;port=4321", ProbeMessage(1, 9, sentAt));
    EXPECT_EQ(engine.GetProbes()[0].roundTrip, 25);
}

TEST_F(KitNATEngine, MalformedMessagesAreDropped)
{
    ASSERT_TRUE(engine.AddProbe(StationURL(kPeer)));
    // A well-formed reply from the known peer, which the short case cuts by one byte, from 13 to
    // 12.
    const Bytes full = ProbeMessage(1, 9, 1);
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"one byte", {1}},
        {"a reply short of its time", Bytes(full.begin(), full.end() - 1)},
        {"a request with connection id 0", ProbeMessage(0, 0, 1)},
        {"a reply with connection id 0", ProbeMessage(1, 0, 1)},
        {"an unknown kind", ProbeMessage(3, 9, 1)},
        {"an echo answer with no job", Bytes{2, 'u', 'd', 'p', ':', '/', 0}},
    };
    for (const auto& c : cases)
    {
        // The sender's address fits the known probe but its port is 4999. A message wrongly taken
        // would change the probe's port from 4000, which makes the checks below sensitive to it.
        Receive("udp:/address=10.0.0.5;port=4999", c.bytes);
        EXPECT_TRUE(adapter.sent.empty()) << c.name;
        ASSERT_EQ(engine.GetProbes().size(), 1u) << c.name;
        EXPECT_EQ(engine.GetProbes()[0].url.GetPort(), 4000) << c.name;
        EXPECT_EQ(engine.GetProbes()[0].roundTrip, -1) << c.name;
    }
    // Messages are counted on arrival, before they are judged, so all seven dropped ones show up
    // here.
    EXPECT_EQ(engine.GetReceivedCount(), uint32_t(std::size(cases)));
}

// The public-URL job's call outcome after the echo server answers after `answerAfter` requests
// (0: never), with the time from the last request to the success.
class KitNATPublicURL : public KitNATEngine
{
protected:
    // The base set-up runs first because it installs the host adapter that the echo requests go
    // out through.
    void SetUp() override
    {
        KitNATEngine::SetUp();
        // Given as a prudps URL with a CID on purpose: the echo object turns it into a plain udp
        // URL with address and port, and answers are compared with that address.
        echo.SetServer(StationURL("prudps:/address=10.1.1.1;port=6000;CID=1"));
        ASSERT_TRUE(engine.SetEcho(&echo));
        EXPECT_FALSE(engine.SetEcho(&echo));
    }
    // Runs the scheduler's jobs that are due by the stepped clock. A test moves the clock first
    // and then calls this, so it decides exactly when a job gets its next run.
    void Dispatch() { kit.core->GetScheduler()->Dispatch(Ostrel::Scheduler::NoTimeout, 0); }
    // Builds an echo answer: kind 2, then the URL text. The + 1 keeps the terminating zero,
    // without which the engine does not accept the answer.
    Bytes Answer(const char* url)
    {
        Bytes bytes{2};
        bytes.insert(bytes.end(), url, url + strlen(url) + 1);
        return bytes;
    }
    Ostrel::CVNATEcho echo;
};

TEST_F(KitNATPublicURL, AnAnswerAfterTheSixthRequestSucceedsAtTheNextRun)
{
    EXPECT_STREQ(echo.GetServer().CStr(), "udp:/address=10.1.1.1;port=6000");
    Ostrel::CallContext context;
    EXPECT_FALSE(engine.RequestPublicURL(&context, 1)) << "only kind 3";
    ASSERT_TRUE(engine.RequestPublicURL(&context, 3));
    Ostrel::CallContext second;
    EXPECT_FALSE(engine.RequestPublicURL(&second, 3)) << "one job at a time";
    // The first run sends at once and the later ones follow an interval apart. The loop ends with
    // the clock already one interval past the sixth request, so the next Dispatch is due to send a
    // seventh.
    for (int request = 1; request <= 6; ++request)
    {
        Dispatch();
        ASSERT_EQ(adapter.sent.size(), size_t(request));
        clock.now += NATTraversalEngine::PublicURLInterval;
    }
    // The request: the serialised user packet between the echo streams, carrying the host
    // header and the kind byte, sent to the server as is.
    EXPECT_EQ(adapter.sent[0].to, "udp:/address=10.1.1.1;port=6000");
    const Bytes& request = adapter.sent[0].bytes;
    ASSERT_GE(request.size(), 3u);
    EXPECT_EQ(request[0], 0x71);
    EXPECT_EQ(request[1], 0x71);
    // Takes the last four bytes without the final one. That leaves the two header bytes and kind
    // 2, so the check does not depend on the checksum's value.
    EXPECT_EQ(Bytes(request.end() - 4, request.end() - 1), (Bytes{0xFE, 0xED, 2})) << "payload, then the checksum";

    // An answer from another address is not taken; one without its terminating zero neither.
    Receive("udp:/address=10.9.9.9;port=6000", Answer("udp:/address=1.2.3.4;port=99"));
    // The three answers differ in port, 99, 98 and 97, so the final URL shows which of them was
    // taken.
    Bytes open = Answer("udp:/address=1.2.3.4;port=98");
    open.pop_back();
    Receive("udp:/address=10.1.1.1;port=6000", open);
    Dispatch();
    EXPECT_EQ(adapter.sent.size(), 7u) << "still asking";
    EXPECT_EQ(context.GetState(), Ostrel::CallContext::CallInProgress);

    Receive("udp:/address=10.1.1.1;port=6000", Answer("udp:/address=1.2.3.4;port=97"));
    EXPECT_EQ(context.GetState(), Ostrel::CallContext::CallInProgress) << "seen at the job's next run";
    // Stops one short of the interval to show that an answer does not wake the job early. One step
    // later the job runs, finds the answer and ends without sending an eighth request.
    clock.now += NATTraversalEngine::PublicURLInterval - 1;
    Dispatch();
    EXPECT_EQ(context.GetState(), Ostrel::CallContext::CallInProgress);
    clock.now += 1;
    Dispatch();
    EXPECT_EQ(context.GetState(), Ostrel::CallContext::CallSuccess);
    EXPECT_EQ(adapter.sent.size(), 7u);
    StationURL publicURL;
    ASSERT_TRUE(engine.GetURL(3, &publicURL));
    // The found URL gets the local connection id as its CVCID, so peers can use it for probes
    // straight away; a URL without one is refused by AddProbe.
    EXPECT_STREQ(publicURL.CStr(), "udp:/address=1.2.3.4;port=97;CVCID=77");
    EXPECT_FALSE(engine.GetURL(2, &publicURL));

    // The job has gone: another may run.
    Ostrel::CallContext again;
    EXPECT_TRUE(engine.RequestPublicURL(&again, 3));
    // The job still refers to this context, which lives on the stack. Cancelling and then
    // dispatching gives the job a run in which to end while the context still exists.
    again.Cancel(Ostrel::CallContext::CallCancelled);
    Dispatch();
}

TEST_F(KitNATPublicURL, TenUnansweredRequestsFailTheCall)
{
    Ostrel::CallContext context;
    ASSERT_TRUE(engine.RequestPublicURL(&context, 3));
    // Ten runs send a request; the two extra ones leave the job time to give up and show that no
    // eleventh request goes out.
    for (int run = 0; run < 12; ++run)
    {
        Dispatch();
        clock.now += NATTraversalEngine::PublicURLInterval;
    }
    EXPECT_EQ(adapter.sent.size(), 10u);
    EXPECT_EQ(context.GetState(), Ostrel::CallContext::CallFailure);
    EXPECT_EQ(context.GetResult().GetReturnCode(), 0x80010004u);
    // Without a host adapter there is no public URL to find.
    engine.ClearHostAdapter(3);
    Ostrel::CallContext none;
    EXPECT_FALSE(engine.RequestPublicURL(&none, 3));
    EXPECT_FALSE(engine.GetURL(3, nullptr));
}

TEST_F(KitNATPublicURL, AConnectivityTestWaitsForEveryCandidateOrItsDeadline)
{
    Ostrel::ConnectivityCandidateSet set;
    set.candidates.resize(2);
    set.candidates[0].urls.push_back(StationURL(kPeer));
    set.candidates[1].urls.push_back(StationURL("udp:/address=10.0.0.6;port=4000;CVCID=10"));
    Ostrel::CallContext context;
    ASSERT_TRUE(engine.RunConnectivityTest(&context, &set, 1000));
    // The test adds the candidates' URLs as probes itself; nobody has to call AddProbe beforehand.
    EXPECT_EQ(engine.GetProbes().size(), 2u);
    Dispatch();
    EXPECT_EQ(context.GetState(), Ostrel::CallContext::CallInProgress);
    const uint64_t sent = Now();
    clock.now += 30;
    Receive("udp:/address=10.0.0.5;port=4100", ProbeMessage(1, 9, sent));
    // The job looks at the probes once per poll, so an answer reaches the candidate at the next
    // poll and not when the message arrives.
    clock.now += NATTraversalEngine::WaitForProbesPoll;
    Dispatch();
    EXPECT_EQ(set.candidates[0].bestRoundTrip, 30);
    // The best URL is the probe's, with the learnt port 4100, and not the candidate's own entry
    // with port 4000.
    EXPECT_STREQ(set.candidates[0].bestURL.CStr(), "udp:/address=10.0.0.5;port=4100;CVCID=9");
    EXPECT_EQ(context.GetState(), Ostrel::CallContext::CallInProgress);
    // Passes the 1000 allowed. One answer out of two is not enough, so the call fails, but the
    // first candidate keeps its result.
    clock.now += 1000;
    Dispatch();
    EXPECT_EQ(context.GetState(), Ostrel::CallContext::CallFailure);
    EXPECT_EQ(context.GetResult().GetReturnCode(), 0x8001000Bu);

    // Once the other answers, a second test succeeds.
    Receive("udp:/address=10.0.0.6;port=4000", ProbeMessage(1, 10, Now() - 12));
    Ostrel::CallContext second;
    ASSERT_TRUE(engine.RunConnectivityTest(&second, &set, 1000));
    Dispatch();
    EXPECT_EQ(second.GetState(), Ostrel::CallContext::CallSuccess);
    EXPECT_EQ(set.candidates[1].bestRoundTrip, 12);
    EXPECT_STREQ(set.candidates[1].bestURL.CStr(), "udp:/address=10.0.0.6;port=4000;CVCID=10") << "no port learnt";
}

// The URL prober over the engine's probes: each group's reachable URL, read after the call;
// an earlier call's findings are forgotten; refused with nothing to probe or no engine.
TEST_F(KitNATPublicURL, TheURLProberFindsAReachableURLOfEachGroup)
{
    Ostrel::URLProbeList list;
    Ostrel::StationURLList first;
    first.push_back(StationURL("udp:/address=10.0.0.7;port=4000;CVCID=9"));
    first.push_back(StationURL(kPeer));
    list.AddGroup(first);
    Ostrel::StationURLList second;
    second.push_back(StationURL("udp:/address=10.0.0.6;port=4000;CVCID=10"));
    list.AddGroup(second);
    Ostrel::CallContext context;
    ASSERT_TRUE(Ostrel::URLProber::ProbeURLsWith(&engine, &context, &list, 1000));
    EXPECT_EQ(engine.GetProbes().size(), 3u);
    const uint64_t sent = Now();
    clock.now += 20;
    Receive("udp:/address=10.0.0.5;port=4000", ProbeMessage(1, 9, sent));
    clock.now += NATTraversalEngine::WaitForProbesPoll;
    Dispatch();
    EXPECT_EQ(context.GetState(), Ostrel::CallContext::CallInProgress);
    clock.now += 1000;
    Dispatch();
    EXPECT_EQ(context.GetState(), Ostrel::CallContext::CallFailure) << "the second group never answered";
    StationURL found;
    // A failed call still leaves its findings readable: group 0 has a URL even though group 1 kept
    // the call from succeeding.
    ASSERT_TRUE(list.GetFoundURL(0, &found));
    EXPECT_STREQ(found.CStr(), kPeer);
    EXPECT_FALSE(list.GetFoundURL(1, &found));
    // There are two groups, so index 2 is past the end; that and a null result pointer are
    // answered with false.
    EXPECT_FALSE(list.GetFoundURL(2, &found));
    EXPECT_FALSE(list.GetFoundURL(0, nullptr));

    // A later call starts from nothing found: a group's answer must come again.
    Ostrel::CallContext again;
    ASSERT_TRUE(Ostrel::URLProber::ProbeURLsWith(&engine, &again, &list, 1000));
    // Checked before any dispatch, which shows that the findings are cleared when the call starts
    // and not when its job first runs.
    EXPECT_FALSE(list.GetFoundURL(0, &found));
    clock.now += 1100;
    Dispatch();
    EXPECT_EQ(again.GetState(), Ostrel::CallContext::CallFailure);
    EXPECT_TRUE(list.GetFoundURL(0, &found)) << "the engine's probe still knows the round trip";
    EXPECT_FALSE(list.GetFoundURL(1, &found));

    Ostrel::URLProbeList empty;
    Ostrel::CallContext unused;
    EXPECT_FALSE(Ostrel::URLProber::ProbeURLsWith(&engine, &unused, &empty, 1000));
    empty.AddGroup(Ostrel::StationURLList());
    EXPECT_FALSE(Ostrel::URLProber::ProbeURLsWith(&engine, &unused, &empty, 1000)) << "a group with no URL";
    EXPECT_FALSE(Ostrel::URLProber::ProbeURLsWith(nullptr, &unused, &list, 1000));
    EXPECT_FALSE(Ostrel::URLProber::ProbeURLs(nullptr, &list, 1000));
    // A refused call leaves its context untouched, so the caller can use the same one for another
    // call.
    EXPECT_EQ(unused.GetState(), Ostrel::CallContext::Available);
}

TEST(KitConnectivityCandidateSet, StatisticsOverTheBestRoundTrips)
{
    // A trip of -1 stands for a candidate that has not answered. Four trips of 30, 10, 20 and 41
    // sum to 101, so the mean is 25 with the fraction cut, and the median is 20, the lower of the
    // two middle values 20 and 30. With 30, -1 and 10 the minimum skips the missing one, but the
    // mean is -1 because it needs all of them.
    const struct
    {
        std::vector<int32_t> trips;
        int32_t minimum, maximum, mean, median;
    } cases[] = {
        {{}, -1, -1, -1, -1},
        {{-1, -1}, -1, -1, -1, -1},
        {{40}, 40, 40, 40, 40},
        {{30, 10, 20}, 10, 30, 20, 20},
        {{30, 10, 20, 41}, 10, 41, 25, 20},
        {{30, -1, 10}, 10, 30, -1, 10},
    };
    for (const auto& c : cases)
    {
        Ostrel::ConnectivityCandidateSet set;
        for (int32_t trip : c.trips)
        {
            set.candidates.emplace_back();
            set.candidates.back().bestRoundTrip = trip;
        }
        SCOPED_TRACE(testing::PrintToString(c.trips));
        EXPECT_EQ(set.GetMinimumRoundTrip(), c.minimum);
        EXPECT_EQ(set.GetMaximumRoundTrip(), c.maximum);
        EXPECT_EQ(set.GetMeanRoundTrip(), c.mean);
        EXPECT_EQ(set.GetMedianRoundTrip(), c.median);
        // The expected value is true when no trip is -1. An empty set therefore counts as fully
        // answered, although its statistics are all -1.
        EXPECT_EQ(set.EveryCandidateAnswered(), std::find(c.trips.begin(), c.trips.end(), -1) == c.trips.end());
    }
}
}  // namespace
