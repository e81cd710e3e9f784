// Protocol 3 through one broker in loopback: the station's requests reach the service whole, the
// service's probe request starts a probe on the engine (never a reportable one), and requests
// whose arguments do not read are refused with nothing handed on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../Core/KitTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Data/Message.h"
#include "kit/Transport/NAT/NATTraversalProtocol.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace
{
using Ostrel::CallContext;
using Ostrel::NATTraversalProtocol;
using Ostrel::ProtocolCallContext;
using Ostrel::StationURL;
using Ostrel::StationURLList;

// Stands in for the service and keeps what the protocol layer hands on. Both forms of the peer
// request end up in the same list, in order of arrival, while probe requests have their own.
class RecordingService : public Ostrel::NATTraversalProtocolServer
{
public:
    std::vector<std::pair<std::vector<std::string>, std::string>> requests;
    std::vector<std::string> probes;

protected:
    void OnRequestPeerProbes(const StationURLList& peers, const StationURL* from) override
    {
        std::vector<std::string> texts;
        for (const StationURL& url : peers)
            texts.emplace_back(url.CStr());
        // The pointer is null when the request came without a from URL, so it is tested before
        // use; "(none)" keeps the two forms apart in the record.
        requests.emplace_back(texts, from != nullptr ? from->CStr() : "(none)");
    }
    void OnInitiateURLProbe(const StationURL& url) override { probes.emplace_back(url.CStr()); }
};

// Wraps raw argument bytes as a received message: a 4-byte length first, then the bytes
// themselves, so the buffer needs 4 more than the payload. The caller owns the result and deletes
// it.
Ostrel::Message* MessageOf(const std::vector<uint8_t>& bytes)
{
    Ostrel::Buffer* buffer = new Ostrel::Buffer(uint32_t(bytes.size() + 4));
    const uint32_t length = uint32_t(bytes.size());
    buffer->WriteAt(&length, 4, -1);
    // An empty vector's data pointer may be null, so nothing is written for it; the message is
    // then just a length of 0.
    if (!bytes.empty())
        buffer->WriteAt(bytes.data(), length, -1);
    Ostrel::Message* message = new Ostrel::Message(buffer);
    // Gives up this function's own reference, leaving the message to keep the buffer alive.
    buffer->Release();
    return message;
}

TEST(KitNATTraversalProtocol, RequestsReachTheServiceWhole)
{
    kitTest::KitCore kit(false);
    Ostrel::ProtocolRequestBroker broker;
    Ostrel::NATTraversalProtocolClient client;
    RecordingService service;
    ASSERT_TRUE(broker.RegisterProtocol(&client));
    ASSERT_TRUE(broker.RegisterProtocol(&service));
    // In loopback the client's calls come back to the broker they left from, where the service is
    // registered too, so no connection is needed.
    client.SetLoopback(0, 0);
    const StationURLList peers{StationURL("prudp:/address=10.0.0.1;port=1;CVCID=5"), StationURL("udp:/address=10.0.0.2;port=2;CVCID=6")};
    // A new call context is used for each method, and its state is checked right after the call:
    // in loopback the call has finished by the time it returns.
    for (int method : {1, 2, 3})
    {
        ProtocolCallContext call;
        if (method == 1)
            ASSERT_TRUE(client.CallRequestPeerProbes(&call, peers));
        else if (method == 2)
            ASSERT_TRUE(client.CallInitiateURLProbe(&call, StationURL("udp:/address=10.0.0.3;port=3;CVCID=7")));
        else
            ASSERT_TRUE(client.CallRequestPeerProbesFromURL(&call, peers, StationURL("udp:/address=1.2.3.4;port=9;CVCID=8")));
        EXPECT_EQ(call.GetState(), CallContext::CallSuccess) << method;
    }
    // Three calls give two entries here, methods 1 and 3 in that order; method 2 goes to the probe
    // list.
    ASSERT_EQ(service.requests.size(), 2u);
    const std::vector<std::string> texts{"prudp:/address=10.0.0.1;port=1;CVCID=5", "udp:/address=10.0.0.2;port=2;CVCID=6"};
    EXPECT_EQ(service.requests[0].first, texts);
    EXPECT_EQ(service.requests[0].second, "(none)");
    EXPECT_EQ(service.requests[1].first, texts);
    EXPECT_EQ(service.requests[1].second, "udp:/address=1.2.3.4;port=9;CVCID=8");
    EXPECT_EQ(service.probes, (std::vector<std::string>{"udp:/address=10.0.0.3;port=3;CVCID=7"}));
    // Both protocols leave the broker while all three objects are still alive.
    broker.UnregisterProtocol(&client);
    broker.UnregisterProtocol(&service);
}

TEST(KitNATTraversalProtocol, TheRelayClientStartsTheProbesTheServiceAsksFor)
{
    kitTest::KitCore kit(false);
    Ostrel::ProtocolRequestBroker broker;
    Ostrel::NATTraversalRelayClient relayClient;
    ASSERT_TRUE(relayClient.RegisterProtocols(&broker));
    EXPECT_FALSE(relayClient.RegisterProtocols(&broker)) << "once";
    relayClient.GetClient()->SetLoopback(0, 0);
    Ostrel::NATTraversalEngine engine;
    engine.SetLocalConnectionID(3);
    // Ties the two directions together: the engine reports its probes through this relay, and
    // probe requests the relay client receives are started on this engine.
    ASSERT_TRUE(engine.AttachRelay(relayClient.GetRelay()));

    // The service's request: a probe, not reported back.
    {
        ProtocolCallContext call;
        // The relay client's own protocol-3 client sends it here, as the service would.
        ASSERT_TRUE(relayClient.GetClient()->CallInitiateURLProbe(&call, StationURL("udp:/address=10.0.0.3;port=3;CVCID=7")));
        EXPECT_EQ(call.GetState(), CallContext::CallSuccess);
    }
    EXPECT_EQ(relayClient.GetProbesRequested(), 1u);
    ASSERT_EQ(engine.GetProbes().size(), 1u);
    EXPECT_STREQ(engine.GetProbes()[0].url.CStr(), "udp:/address=10.0.0.3;port=3;CVCID=7");
    // AddProbe would have given 1. A probe made at the service's request stays at 0, so that it
    // does not cause a fresh request to the other side in turn.
    EXPECT_EQ(engine.GetProbes()[0].report, 0);

    // The engine's reports go out through the relay as calls nobody waits for; a station's
    // service accepts and ignores them.
    ASSERT_TRUE(engine.AddProbe(StationURL("prudp:/address=10.0.0.4;port=4;CVCID=9")));
    // The first service pass is the reporting one, so this sends the new probe's report through
    // the relay. Both probes must still be there afterwards.
    engine.Service();
    EXPECT_EQ(engine.GetProbes().size(), 2u);

    // The engine lets go of the relay before the relay client takes its protocols down; after that
    // the client pointer is null.
    engine.DetachRelay();
    relayClient.UnregisterProtocols();
    EXPECT_EQ(relayClient.GetClient(), nullptr);
}

TEST(KitNATTraversalProtocol, ArgumentsThatDoNotReadAreRefused)
{
    // "udp:/a" as a kit string: 16-bit length with its zero, the text, the zero.
    const std::vector<uint8_t> url = {7, 0, 'u', 'd', 'p', ':', '/', 'a', 0};
    // A list is a 32-bit count, lowest byte first, followed by its URLs: here 4 bytes of count and
    // 9 of URL, 13 in all. Adding a second URL gives the 22-byte form with a from URL.
    std::vector<uint8_t> list = {1, 0, 0, 0};
    list.insert(list.end(), url.begin(), url.end());
    std::vector<uint8_t> listAndURL = list;
    listAndURL.insert(listAndURL.end(), url.begin(), url.end());
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // The expected outcome of the three readers for the same bytes. The plain list reader
        // accepts bytes left over after the list, so the longer form is true for all three.
        bool peers, peersAndURL, one;
    } cases[] = {
        {"nothing", {}, false, false, false},
        {"an empty list", {0, 0, 0, 0}, true, false, false},
        {"a list of one", list, true, false, true},
        {"the list and the URL", listAndURL, true, true, true},
        {"a count past the bytes", {3, 0, 0, 0, 7, 0}, false, false, false},
        {"a huge count", {0xFF, 0xFF, 0xFF, 0x7F}, false, false, false},
        {"a URL cut short", std::vector<uint8_t>(list.begin(), list.end() - 2), false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The outputs start with known contents, so a refused read can be shown to leave them as
        // they were.
        StationURLList peers{StationURL("udp:/address=9.9.9.9;port=9")};
        StationURL from("udp:/address=8.8.8.8;port=8");
        Ostrel::Message* a = MessageOf(c.bytes);
        EXPECT_EQ(NATTraversalProtocol::ReadPeerProbes(*a, peers), c.peers);
        // For a good list the size must equal the count, whose low byte is enough for these small
        // numbers. After a refusal the one preset URL must remain.
        EXPECT_EQ(peers.size(), c.peers ? size_t(c.bytes[0]) : 1u);
        delete a;
        peers = StationURLList{StationURL("udp:/address=9.9.9.9;port=9")};
        // Built afresh from the same bytes, so this result does not depend on how far the first
        // reader got.
        Ostrel::Message* b = MessageOf(c.bytes);
        EXPECT_EQ(NATTraversalProtocol::ReadPeerProbesFromURL(*b, peers, from), c.peersAndURL);
        // The empty list matters most here: its list part reads well and then the from URL is
        // missing. The peers must still hold their one old entry, so the list may not be stored
        // until the URL has been read too.
        if (!c.peersAndURL)
        {
            EXPECT_STREQ(from.CStr(), "udp:/address=8.8.8.8;port=8");
            EXPECT_EQ(peers.size(), 1u);
        }
        delete b;
        StationURL one("udp:/address=7.7.7.7;port=7");
        // Skips the 4 count bytes so that the rest reads as a single URL; the case with no bytes
        // has nothing to skip. For the URL cut short, 7 of its 9 bytes remain: the length promises
        // 7 characters but 5 follow, so it is refused.
        Ostrel::Message* d = MessageOf(std::vector<uint8_t>(c.bytes.begin() + (c.bytes.size() >= 4 ? 4 : 0), c.bytes.end()));
        EXPECT_EQ(NATTraversalProtocol::ReadInitiateURLProbe(*d, one), c.one);
        if (!c.one)
        {
            EXPECT_STREQ(one.CStr(), "udp:/address=7.7.7.7;port=7");
        }
        delete d;
    }
}
}  // namespace
