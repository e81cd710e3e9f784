// The online lobby's network helpers over the instance's network object: the NAT transport
// adapter's registration, the station URL by kind, the connectivity-tester slot and its test
// (entries reset first), the peer URL order and the station URL set's connection id; every failed
// precondition changes nothing and logs nothing.

#include <gtest/gtest.h>

#include "../Core/KitTestSupport.h"
#include "kit/Transport/NAT/ConnectivityCandidateSet.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Services/LobbyNetworkHelpers.h"
#include "kit/Transport/NAT/ConnectivityTester.h"
#include "kit/Transport/NAT/NATTransportAdapter.h"
#include "kit/Transport/Network.h"

namespace
{
using namespace Ostrel;

class Adapter : public NATTransportAdapter
{
public:
    bool Send(const StationURL&, const uint8_t*, uint32_t) override { return true; }
};

// Stands in for a real connectivity test. It records the timeout and the state of the candidates
// at the moment it is run, and answers whatever the test has set.
class Tester : public ConnectivityTester
{
public:
    bool RunTest(CallContext*, ConnectivityCandidateSet* candidates, int32_t timeout) override
    {
        ++runs;
        lastTimeout = timeout;
        allReset = true;
        // The entries are checked here, inside the run, because this is what proves the reset came
        // before the tester. One entry that still holds a round trip or a URL turns the flag false
        // for good.
        for (const ConnectivityCandidate& entry : candidates->candidates)
            allReset = allReset && entry.bestRoundTrip == -1 && entry.bestURL == StationURL();
        return answer;
    }
    int runs = 0;
    int32_t lastTimeout = 0;
    bool allReset = false;
    bool answer = true;
};

class KitLobbyNetworkHelpers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The capture starts only now, after the core member has been constructed, so lines logged
        // while the core comes up are not held against the helpers.
        log = std::make_unique<kitTest::LogCapture>();
        EventLog::SetLevel(1);
    }
    void TearDown() override
    {
        // No helper logs, whatever it answered.
        if (log != nullptr)
            for (const std::string& line : log->Lines())
                ADD_FAILURE() << line;
        log.reset();
    }
    kitTest::KitCore core{false};
    std::unique_ptr<kitTest::LogCapture> log;
};

TEST_F(KitLobbyNetworkHelpers, WithoutANetworkObjectEverythingIsRefused)
{
    // The whole test rests on there being no instance, so one left behind by another test must
    // stop it here.
    ASSERT_EQ(Network::GetInstance(), nullptr);
    Adapter adapter;
    Tester tester;
    StationURL url;
    CallContext context;
    EXPECT_FALSE(RegisterNATTransportAdapter(3, &adapter));
    EXPECT_FALSE(UnregisterNATTransportAdapter(3));
    EXPECT_FALSE(GetStationURL(1, &url));
    EXPECT_FALSE(StartPublicURLDiscovery(&context, 3));
    EXPECT_EQ(context.GetState(), CallContext::Available);
    // A slot can be asked for without a network object, but it comes back invalid. Setting,
    // clearing and testing through it must then refuse by themselves.
    ConnectivityTesterSlot slot = GetConnectivityTesterSlot();
    EXPECT_FALSE(slot.IsValid());
    EXPECT_FALSE(SetTester(slot, &tester));
    EXPECT_FALSE(ClearTester(slot));
    ConnectivityCandidateSet set;
    set.candidates.resize(1);
    // 40 is a marker. A reset would turn it into -1, so finding 40 afterwards shows that the
    // refused test did not touch the entries.
    set.candidates[0].bestRoundTrip = 40;
    EXPECT_FALSE(TestConnectivity(slot, &context, &set, 5000));
    EXPECT_EQ(set.candidates[0].bestRoundTrip, 40);
    // The exception among these helpers: with no network object it still answers true.
    EXPECT_TRUE(RefreshPeerURLs(StationURLSetList(1)));
}

TEST_F(KitLobbyNetworkHelpers, AdapterURLsAndTesterSlot)
{
    // Paired with ReleaseInstance at the end of the test. An instance left alive would break the
    // test above, which requires that none exists.
    Network* network = Network::Acquire();
    // What the network object says of itself when it is made is not the helpers'.
    log.reset();
    // The old capture is dropped before this one is made. A plain assignment would construct the
    // new capture first and have both alive for a moment.
    log = std::make_unique<kitTest::LogCapture>();
    EventLog::SetLevel(1);
    Adapter adapter;
    // GetURL gives a reference, so this writes the adapter's own URL. It is the one kind 3 has to
    // return below.
    adapter.GetURL() = StationURL("udp:/address=81.2.3.4;port=9103");
    StationURL url;
    CallContext context;
    // No adapter yet: no public URL, no discovery.
    EXPECT_FALSE(GetStationURL(3, &url));
    EXPECT_FALSE(StartPublicURLDiscovery(&context, 3));
    EXPECT_TRUE(RegisterNATTransportAdapter(3, &adapter));
    // Kind 3 is occupied now, so even the same adapter is refused a second time. Kind 1 takes no
    // adapter here either.
    EXPECT_FALSE(RegisterNATTransportAdapter(3, &adapter));
    EXPECT_FALSE(RegisterNATTransportAdapter(1, &adapter));
    ASSERT_TRUE(GetStationURL(3, &url));
    EXPECT_EQ(url, adapter.GetURL());
    EXPECT_FALSE(GetStationURL(2, &url));
    EXPECT_FALSE(GetStationURL(3, nullptr));
    // A refused discovery must not start the call, so the context stays Available and can be used
    // again.
    EXPECT_FALSE(StartPublicURLDiscovery(&context, 1));
    EXPECT_EQ(context.GetState(), CallContext::Available);

    // Kind 1: the first local URL with the public bit.
    EXPECT_FALSE(GetStationURL(1, &url));
    // The type=1 URL is added first but lacks the public bit (1 & 2 is 0). The search has to go on
    // to the type=2 URL, which gives 81.2.3.4.
    network->AddLocalURL(StationURL("prudp:/address=10.0.0.2;port=9103;type=1"));
    network->AddLocalURL(StationURL("prudp:/address=81.2.3.4;port=9103;type=2"));
    ASSERT_TRUE(GetStationURL(1, &url));
    EXPECT_EQ(url.GetAddress(), "81.2.3.4");

    EXPECT_FALSE(UnregisterNATTransportAdapter(1));
    EXPECT_TRUE(UnregisterNATTransportAdapter(3));
    EXPECT_FALSE(UnregisterNATTransportAdapter(3));

    // The tester slot: set once, cleared once; the test resets every entry before the tester runs.
    Tester tester, second;
    ConnectivityTesterSlot slot = GetConnectivityTesterSlot();
    ASSERT_TRUE(slot.IsValid());
    ConnectivityCandidateSet set;
    set.candidates.resize(2);
    set.candidates[0].bestRoundTrip = 40;
    set.candidates[1].bestURL = StationURL("udp:/address=81.2.3.5;port=1");
    // The slot is valid but has no tester yet. The refusal has to come before the reset, so the
    // first entry keeps its 40.
    EXPECT_FALSE(TestConnectivity(slot, &context, &set, 5000));
    EXPECT_EQ(set.candidates[0].bestRoundTrip, 40);
    EXPECT_TRUE(SetTester(slot, &tester));
    EXPECT_FALSE(SetTester(slot, &second));
    // Now the first entry's 40 becomes -1 and the second entry's URL becomes empty before the
    // tester looks at them.
    EXPECT_TRUE(TestConnectivity(slot, &context, &set, 5000));
    EXPECT_EQ(tester.runs, 1);
    EXPECT_TRUE(tester.allReset);
    EXPECT_EQ(tester.lastTimeout, 5000);
    // The tester still runs, but its own false is passed back to the caller as the helper's
    // answer.
    tester.answer = false;
    EXPECT_FALSE(TestConnectivity(slot, &context, &set, 5000));
    EXPECT_TRUE(ClearTester(slot));
    EXPECT_FALSE(ClearTester(slot));
    // The second tester was refused while the first held the slot, so no test may have reached it.
    EXPECT_EQ(second.runs, 0);
    // The lines are checked here and the capture is dropped before the network object is released,
    // so that what the release logs is not counted. TearDown then finds no capture and skips its
    // own check.
    for (const std::string& line : log->Lines())
        ADD_FAILURE() << line;
    log.reset();
    Network::ReleaseInstance();
}

TEST_F(KitLobbyNetworkHelpers, PeerURLOrderAndTheSetsConnectionId)
{
    const StationURL localA("udp:/address=10.0.0.2;port=9103;type=1");
    const StationURL localPublic("udp:/address=81.2.3.4;port=9103;type=2");
    const StationURL peerLocal("udp:/address=192.168.1.5;port=9103;type=1;CVCID=7");
    const StationURL peerPublic("udp:/address=90.1.1.1;port=9103;type=2;CVCID=7");
    const StationURL peerSamePublic("udp:/address=81.2.3.4;port=9104;type=2;CVCID=7");
    const StationURLSet local(StationURLList{localA, localPublic});
    struct Case
    {
        const char* what;
        StationURLList peer;
        StationURLList ordered;
    };
    const Case cases[] = {
        {"another public address: the public URLs alone", {peerLocal, peerPublic}, {peerPublic}},
        {"local URLs only: unchanged", {peerLocal}, {peerLocal}},
        {"the same public address: local URLs first", {peerSamePublic, peerLocal}, {peerLocal, peerSamePublic}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StationURLSet peer(c.peer);
        OrderPeerURLs(local, peer);
        // The URLs by address, port and type (the text of a parsed URL is rebuilt in key order).
        const auto key = [](const StationURLList& urls) {
            std::vector<std::string> out;
            for (const StationURL& url : urls)
                out.push_back(std::string(url.GetAddress().CStr()) + ":" + std::to_string(url.GetPort()) + ":" +
                              std::to_string(url.GetType()));
            return out;
        };
        EXPECT_EQ(key(peer.GetURLs()), key(c.ordered));
    }

    // The set takes its connection id from its URLs. It is 0 while empty and 7 once a URL with
    // CVCID=7 is in. A URL with no id is accepted, one with 8 is refused, and another with 7 fits,
    // so four adds leave three URLs.
    StationURLSet set;
    EXPECT_EQ(set.GetCVCID(), 0);
    EXPECT_TRUE(set.Add(StationURL("udp:/address=10.0.0.9;port=1")));
    EXPECT_TRUE(set.Add(peerLocal));
    EXPECT_EQ(set.GetCVCID(), 7);
    EXPECT_FALSE(set.Add(StationURL("udp:/address=10.0.0.9;port=1;CVCID=8")));
    EXPECT_TRUE(set.Add(peerPublic));
    EXPECT_EQ(set.GetCount(), 3u);
}
}  // namespace
