// The network object: its lifetime in instance-table slot 1, the payload engines of the secure
// streams chosen from the kit-wide settings, the local URLs, the transport adapter, and the host
// adapter's way in and out.

#include "TransportTestSupport.h"

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Threads/ObjectThreadRoot.h"
#include "kit/Plugins/ZLibCompression.h"
#include "kit/Transport/NAT/NATTransportAdapter.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/SocketDriver.h"
#include "kit/Transport/Sockets/TransportAdapter.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
using Ostrel::Network;
using Ostrel::StreamSettings;
using Ostrel::StreamType;

// Puts the two kit-wide settings back.
class NetworkSettingsScope
{
public:
    // The settings are static and outlive any one network object, so a test that changed them
    // would affect those after it. A destructor also covers a test that an ASSERT ends early.
    ~NetworkSettingsScope()
    {
        Network::SetCompressionAlgorithm(Network::ZLib);
        Network::EnableSecureStreamEncryption();
    }
};

// Looks for the whole text, not a part of it, among the messages with their level prefix removed.
// Where the level matters, tests search the raw lines instead.
bool HasLine(const kitTransportTest::LockedLogCapture& log, const std::string& text)
{
    const std::vector<std::string> lines = kitTransportTest::Messages(log.Lines());
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// The scopes are destroyed in reverse order, so the kit-wide settings are put back before the
// stream settings are restored.
TEST(KitNetwork, DefaultsGiveTheSecureStreamsZLibAndRC4)
{
    kitTransportTest::StreamSettingsScope settings;
    NetworkSettingsScope restore;
    kitTransportTest::LockedLogCapture log;
    Network* network = Network::Acquire();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(Network::GetInstance(), network);
    ASSERT_NE(network->GetCompressionEngine(), nullptr);
    // Both stream types must point to the network's own two engines, not to copies, which is why
    // addresses are compared.
    for (uint32_t type : {StreamType::CV, StreamType::CVSec})
    {
        EXPECT_EQ(StreamSettings::Get(type).Compression, network->GetCompressionEngine());
        EXPECT_EQ(StreamSettings::Get(type).Encryption, &network->GetEncryptionEngine());
    }
    EXPECT_EQ(StreamSettings::Get(StreamType::NAT).Compression, nullptr);
    // Both at the information level.
    const std::vector<std::string> lines = log.Lines();
    // The raw line is used here, with its "(Info)" prefix, because the level is part of what is
    // checked.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "(Info) Network: set ZLib as compression engine for Convene Secure streams."),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "(Info) Network: set RC4 encryption engine for Convene Secure streams."),
              lines.end());
    EXPECT_STREQ(Network::GetCompressionAlgorithmName(), "ZLib");

    // A change takes effect on the live network at once, in the records of both stream types, with
    // no new Acquire.
    Network::SetCompressionAlgorithm(Network::NoCompression);
    EXPECT_EQ(network->GetCompressionEngine(), nullptr);
    EXPECT_EQ(StreamSettings::Get(StreamType::CVSec).Compression, nullptr);
    EXPECT_EQ(StreamSettings::Get(StreamType::CV).Compression, nullptr);
    EXPECT_STREQ(Network::GetCompressionAlgorithmName(), "No Compression");

    Network::DisableSecureStreamEncryption();
    EXPECT_EQ(StreamSettings::Get(StreamType::CVSec).Encryption, nullptr);
    EXPECT_TRUE(HasLine(log, "Network: no encryption engine used for Convene Secure streams."));
    Network::EnableSecureStreamEncryption();
    // Encryption comes back with the same engine object, since switching it off merely cleared the
    // records' pointers.
    EXPECT_EQ(StreamSettings::Get(StreamType::CVSec).Encryption, &network->GetEncryptionEngine());
    Network::ReleaseInstance();
    EXPECT_EQ(Network::GetInstance(), nullptr);
    // The stream settings outlive the network object that owns the engines, so the last release
    // has to clear these pointers; otherwise a later stream would use freed memory.
    EXPECT_EQ(StreamSettings::Get(StreamType::CVSec).Encryption, nullptr) << "no record keeps a freed engine";
}

TEST(KitNetwork, AnUnsupportedAlgorithmIsLoggedAndLeavesNoEngine)
{
    kitTransportTest::StreamSettingsScope settings;
    NetworkSettingsScope restore;
    kitTransportTest::LockedLogCapture log;
    Network* network = Network::Acquire();
    // Acquire logs lines of its own, so the checks below count from here and not from zero.
    const size_t before = log.Lines().size();
    Network::SetCompressionAlgorithm(2);
    // An unknown value does not fall back to the engine used before: the compression is gone, both
    // in the network and in the stream record.
    EXPECT_EQ(network->GetCompressionEngine(), nullptr);
    EXPECT_EQ(StreamSettings::Get(StreamType::CVSec).Compression, nullptr);
    ASSERT_EQ(log.Lines().size(), before + 2);
    EXPECT_EQ(log.Lines()[before], "(Fatal) Not supported Network::ECompAlgo: 2");
    EXPECT_EQ(log.Lines()[before + 1], "(Fatal) E.g.: do you use LZoComp while this is not supported?");
    EXPECT_STREQ(Network::GetCompressionAlgorithmName(), "Unkown");
    // Asking for the name of the unknown value logs two more lines, so there are now four: two
    // from setting it and two from the query.
    EXPECT_EQ(log.Lines().size(), before + 4);
    Network::ReleaseInstance();
}

TEST(KitNetwork, SettingsMadeWithoutANetworkApplyToTheNextOne)
{
    kitTransportTest::StreamSettingsScope settings;
    NetworkSettingsScope restore;
    // The test depends on no network being alive: the settings must be stored without one and then
    // picked up by the next Acquire.
    ASSERT_EQ(Network::GetInstance(), nullptr);
    Network::SetCompressionAlgorithm(Network::NoCompression);
    Network::DisableSecureStreamEncryption();
    Network* network = Network::Acquire();
    EXPECT_EQ(network->GetCompressionEngine(), nullptr);
    EXPECT_EQ(StreamSettings::Get(StreamType::CVSec).Encryption, nullptr);
    EXPECT_FALSE(Network::IsSecureStreamEncryptionEnabled());
    Network::ReleaseInstance();
}

TEST(KitNetwork, ASecondAcquireSharesAndTheLastReleaseEndsIt)
{
    // Taken as a baseline, so that the later check does not assume that no other kit threads are
    // running.
    const uint32_t threadsBefore = Ostrel::ObjectThreadRoot::GetRunningCount();
    Network* first = Network::Acquire();
    Network* second = Network::Acquire();
    EXPECT_EQ(first, second);
    // Each Acquire adds one reference to the shared object and each ReleaseInstance gives one
    // back, so the calls must be paired. The object ends when the count reaches 0.
    EXPECT_EQ(first->GetRefCount(), 2);
    ASSERT_NE(first->GetTransport(), nullptr);
    ASSERT_NE(first->GetNATTraversalEngine(), nullptr);
    EXPECT_TRUE(first->GetTransport()->HasThread());
    EXPECT_EQ(Ostrel::Core::GetLiveCoreCount(), 1u);
    Network::ReleaseInstance();
    EXPECT_EQ(Network::GetInstance(), first);
    Network::ReleaseInstance();
    EXPECT_EQ(Network::GetInstance(), nullptr);
    // The transport's thread and the core's worker are gone with it.
    EXPECT_EQ(Ostrel::Core::GetLiveCoreCount(), 0u);
    // Polled and not checked once, because a thread may be counted as gone a little later than the
    // release returns.
    EXPECT_TRUE(kitTransportTest::WaitFor([&] { return Ostrel::ObjectThreadRoot::GetRunningCount() == threadsBefore; }));
    // A release without a network object does nothing; a new acquire builds a new one.
    Network::ReleaseInstance();
    Network* third = Network::Acquire();
    ASSERT_NE(third, nullptr);
    // Starts from 1 again, which shows that the surplus release before it did not upset the count.
    EXPECT_EQ(third->GetRefCount(), 1);
    Network::ReleaseInstance();
    EXPECT_EQ(Network::GetInstance(), nullptr);
}

TEST(KitNetwork, LocalURLsAreASetAndPeersAreFilteredAgainstThem)
{
    Network* network = Network::Acquire();
    const Ostrel::StationURL own("prudp:/address=192.168.1.2;port=9103;type=1");
    network->AddLocalURL(own);
    network->AddLocalURL(Ostrel::StationURL("prudp:/address=192.168.1.2;port=9103;type=1"));
    network->AddLocalURL(Ostrel::StationURL("prudp:/address=81.2.3.4;port=9103;type=2"));
    Ostrel::StationURLList local;
    network->GetLocalURLs(local);
    // Three URLs were added but two remain: the second has the same text as the first, and URLs
    // are compared by content, not by object.
    EXPECT_EQ(local.size(), 2u);
    EXPECT_FALSE(network->RemoveLocalURL(Ostrel::StationURL("prudp:/address=10.9.9.9")));
    Ostrel::StationURLList peer = {Ostrel::StationURL("prudp:/address=10.0.0.7;type=1"),
                                   Ostrel::StationURL("prudp:/address=81.2.3.4;port=5000;type=2")};
    network->FilterURLs(peer);
    ASSERT_EQ(peer.size(), 2u);
    EXPECT_STREQ(peer.front().GetAddress().CStr(), "10.0.0.7") << "behind our own router: private first";
    EXPECT_TRUE(network->RemoveLocalURL(own));
    // The list still holds the two URLs from before, and a size of 1 afterwards shows that the
    // call replaces its contents and does not append.
    network->GetLocalURLs(local);
    EXPECT_EQ(local.size(), 1u);
    Network::ReleaseInstance();
}

TEST(KitNetwork, AnAdapterThatCarriesADriverInstallsIt)
{
    class CountingAdapter : public Ostrel::TransportAdapter
    {
    public:
        explicit CountingAdapter(Ostrel::SocketDriver* driver) : TransportAdapter(driver) {}
        // Counts the calls, so the test can see that installing the adapter attaches it exactly
        // once.
        void Attach() override { ++attached; }
        int attached = 0;
    };
    Ostrel::BerkeleySocketDriver driver;
    CountingAdapter adapter(&driver);
    ASSERT_TRUE(Network::SetTransportAdapter(&adapter));
    EXPECT_EQ(Network::GetTransportAdapter(), &adapter);
    EXPECT_EQ(Network::GetSocketDriver(), &driver);
    EXPECT_EQ(adapter.attached, 1);
    EXPECT_FALSE(Network::SetTransportAdapter(nullptr));
    // The adapter and driver installed above are locals of this test, so the default adapter and
    // no driver are put in their place before the locals are destroyed.
    Network::SetTransportAdapter(&Ostrel::TransportAdapter::GetDefault());
    Network::SetSocketDriver(nullptr);
    EXPECT_EQ(Network::GetSocketDriver(), nullptr);

    // The default adapter resolves at once and keeps every URL.
    Ostrel::CallContext context;
    Ostrel::StationURL url("prudp:/address=1.2.3.4");
    EXPECT_TRUE(Ostrel::TransportAdapter::GetDefault().ResolveURL(&context, url));
    EXPECT_EQ(context.GetState(), Ostrel::CallContext::CallSuccess);
    EXPECT_TRUE(Ostrel::TransportAdapter::GetDefault().AcceptURL(url));
    EXPECT_EQ(Ostrel::TransportAdapter::GetDefault().GetIPAddress(url), 0x01020304u);
}

// A host adapter that keeps what it sends.
class HostAdapter : public Ostrel::NATTransportAdapter
{
public:
    bool GetHeader(const uint8_t** header, uint32_t* length) const override
    {
        // Lets a test choose an adapter without a header. False leaves both outputs untouched, so
        // the caller must not read them.
        if (!withHeader)
            return false;
        *header = kHeader;
        *length = sizeof(kHeader);
        return true;
    }
    bool Send(const Ostrel::StationURL& to, const uint8_t* data, uint32_t length) override
    {
        sent.emplace_back(to.CStr(), kitTest::Bytes(data, data + length));
        return true;
    }
    static constexpr uint8_t kHeader[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    bool withHeader = true;
    std::vector<std::pair<std::string, kitTest::Bytes>> sent;
};

TEST(KitNATTransportAdapter, MessagesGoOutWithTheHeaderAndComeInToTheEngine)
{
    HostAdapter adapter;
    EXPECT_FALSE(adapter.GetURL().IsValid()) << "made from the empty text";
    const Ostrel::StationURL peer("udp:/address=10.0.0.3;port=1301");
    const uint8_t message[] = {0, 1, 2};
    ASSERT_TRUE(adapter.SendMessage(peer, message, sizeof(message)));
    adapter.withHeader = false;
    ASSERT_TRUE(adapter.SendMessage(peer, message, sizeof(message)));
    // The same three bytes are sent twice: with the four-byte header they leave as 7 bytes, and
    // without it as 3. A missing header is no failure, since SendMessage succeeds both times.
    ASSERT_EQ(adapter.sent.size(), 2u);
    EXPECT_EQ(adapter.sent[0].first, "udp:/address=10.0.0.3;port=1301");
    EXPECT_EQ(adapter.sent[0].second, (kitTest::Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 2}));
    EXPECT_EQ(adapter.sent[1].second, (kitTest::Bytes{0, 1, 2}));

    // Without a network object a received datagram is dropped.
    ASSERT_EQ(Ostrel::NATTransportAdapter::GetNetwork(), nullptr);
    // The counter is static and keeps its value between tests, so the difference is checked and
    // not the total.
    const uint32_t dropped = Ostrel::NATTransportAdapter::GetDroppedCount();
    adapter.ReceiveFromHost(peer, message, sizeof(message));
    EXPECT_EQ(Ostrel::NATTransportAdapter::GetDroppedCount() - dropped, 1u);

    Network* network = Network::Acquire();
    EXPECT_EQ(Ostrel::NATTransportAdapter::GetNetwork(), network);
    adapter.ReceiveFromHost(peer, message, sizeof(message));
    Ostrel::NATTraversalEngine* engine = network->GetNATTraversalEngine();
    // One, not two: the datagram that came before the network existed was really dropped and not
    // held back for later delivery.
    EXPECT_EQ(engine->GetReceivedCount(), 1u);
    EXPECT_EQ(engine->GetReceivedBytes(), 3u);
    EXPECT_STREQ(engine->GetLastSender().CStr(), "udp:/address=10.0.0.3;port=1301");
    EXPECT_EQ(Ostrel::NATTransportAdapter::GetDroppedCount() - dropped, 1u);
    // Receiving takes a reference to the network while it hands the datagram on. If it were not
    // returned, the release below would not be the last and the network would stay alive.
    EXPECT_EQ(network->GetRefCount(), 1) << "the receive's own reference is given back";
    Network::ReleaseInstance();
}
}  // namespace
