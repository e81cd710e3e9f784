#include "kit/Transport/Network.h"

#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Plugins/ZLibCompression.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/Sockets/SocketDriver.h"
#include "kit/Transport/Sockets/TransportAdapter.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace Ostrel
{
namespace
{
std::atomic<int32_t> s_compressionAlgorithm{Network::ZLib};
std::atomic<bool> s_secureStreamEncryption{true};
std::atomic<TransportAdapter*> s_transportAdapter{nullptr};

void LogUnsupportedCompression(int32_t algorithm)
{
    if (EventLog::GetLevel() > EventLog::Fatal)
        return;
    EventLog::Log(EventLog::Fatal, "Not supported Network::ECompAlgo: %d", int(algorithm));
    EventLog::Log(EventLog::Fatal, "%s", "E.g.: do you use LZoComp while this is not supported?");
}

void LogInfo(const char* text)
{
    if (EventLog::GetLevel() <= EventLog::Info)
        EventLog::Log(EventLog::Info, "%s", text);
}
}  // namespace

Network::Network() : m_singleton(InstanceNetwork)
{
    m_singleton.SetObject(this);
    Core::AcquireInstance();
    SetTransportAdapter(&TransportAdapter::GetDefault());
    m_transport = new UDPTransport();
    if (m_transport != nullptr)
        m_transport->Start();
    m_natEngine = new NATTraversalEngine(m_transport);
    if (m_natEngine != nullptr)
        m_natEngine->Start();
    SetCompression(s_compressionAlgorithm.load());
    if (s_secureStreamEncryption.load())
        UseRC4();
}

Network::~Network()
{
    if (m_natEngine != nullptr)
        m_natEngine->Stop();
    delete m_natEngine;
    m_natEngine = nullptr;
    delete m_transport;
    m_transport = nullptr;
    // No record may keep pointing at engines that end with this object.
    ForgetEngines();
    Core::ReleaseInstance();
    if (TransportAdapter* adapter = GetTransportAdapter())
        adapter->Detach();
    delete m_compression;
    m_compression = nullptr;
    {
        ScopedCS hold(m_localURLLock);
        m_localURLs.clear();
    }
    m_singleton.SetObject(nullptr);
}

Network* Network::Acquire()
{
    ScopedCS hold(GetInstanceLock());
    if (Network* network = GetInstance())
    {
        network->AddRef();
        return network;
    }
    return new Network();
}

void Network::ReleaseInstance()
{
    ScopedCS hold(GetInstanceLock());
    if (Network* network = GetInstance())
        network->RefCountedObject::Release();
}

Network* Network::GetInstance()
{
    InstanceControl* slot = InstanceTable::GetInstance(InstanceNetwork, InstanceControl::GetCurrentContext());
    if (slot == nullptr || slot == InstanceTable::InvalidHandle())
        return nullptr;
    return static_cast<Network*>(slot->GetObject());
}

Network* Network::AcquireIfPresent()
{
    ScopedCS hold(GetInstanceLock());
    Network* network = GetInstance();
    if (network != nullptr)
        network->AddRef();
    return network;
}

void Network::SetCompressionAlgorithm(int32_t algorithm)
{
    s_compressionAlgorithm.store(algorithm);
    ScopedCS hold(GetInstanceLock());
    if (Network* network = GetInstance())
        network->SetCompression(algorithm);
}

int32_t Network::GetCompressionAlgorithm()
{
    return s_compressionAlgorithm.load();
}

const char* Network::GetCompressionAlgorithmName()
{
    switch (s_compressionAlgorithm.load())
    {
    case NoCompression:
        return "No Compression";
    case ZLib:
        return "ZLib";
    default:
        LogUnsupportedCompression(s_compressionAlgorithm.load());
        return "Unkown";
    }
}

void Network::EnableSecureStreamEncryption()
{
    s_secureStreamEncryption.store(true);
    ScopedCS hold(GetInstanceLock());
    if (Network* network = GetInstance())
        network->UseRC4();
}

void Network::DisableSecureStreamEncryption()
{
    s_secureStreamEncryption.store(false);
    ScopedCS hold(GetInstanceLock());
    if (Network* network = GetInstance())
        network->UseNoEncryption();
}

bool Network::IsSecureStreamEncryptionEnabled()
{
    return s_secureStreamEncryption.load();
}

StreamSettings& Network::GetStreamSettings(uint32_t streamType)
{
    if (streamType > StreamType::Highest && EventLog::GetLevel() <= EventLog::Fatal)
        EventLog::Log(EventLog::Fatal, "%s", "Invalid stream type provided to Stream::Stream.");
    return StreamSettings::Get(streamType);
}

bool Network::SetTransportAdapter(TransportAdapter* adapter)
{
    if (adapter == nullptr)
        return false;
    s_transportAdapter.store(adapter);
    if (adapter->GetSocketDriver() != nullptr)
        SetSocketDriver(adapter->GetSocketDriver());
    adapter->Attach();
    return true;
}

TransportAdapter* Network::GetTransportAdapter()
{
    TransportAdapter* adapter = s_transportAdapter.load();
    return adapter != nullptr ? adapter : &TransportAdapter::GetDefault();
}

void Network::SetSocketDriver(SocketDriver* driver)
{
    SocketDriver::SetInstalled(driver);
}

SocketDriver* Network::GetSocketDriver()
{
    return SocketDriver::GetInstalled();
}

bool Network::SetConnectivityTester(ConnectivityTester* tester)
{
    ScopedCS hold(Core::GetCoreLock());
    if (tester == nullptr || m_tester != nullptr)
        return false;
    m_tester = tester;
    return true;
}

bool Network::ClearConnectivityTester()
{
    ScopedCS hold(Core::GetCoreLock());
    if (m_tester == nullptr)
        return false;
    m_tester = nullptr;
    return true;
}

void Network::AddLocalURL(const StationURL& url)
{
    ScopedCS hold(m_localURLLock);
    for (const StationURL& present : m_localURLs)
        if (present == url)
            return;
    m_localURLs.push_back(url);
}

bool Network::RemoveLocalURL(const StationURL& url)
{
    ScopedCS hold(m_localURLLock);
    for (auto at = m_localURLs.begin(); at != m_localURLs.end(); ++at)
        if (*at == url)
        {
            m_localURLs.erase(at);
            return true;
        }
    return false;
}

void Network::AddPublicURL(const StationURL& url)
{
    ScopedCS hold(m_localURLLock);
    RemovePublicURL(url.GetCVConnectionID());
    m_publicURLs.push_back(url);
}

bool Network::RemovePublicURL(int32_t connectionId)
{
    ScopedCS hold(m_localURLLock);
    const size_t before = m_publicURLs.size();
    m_publicURLs.remove_if([connectionId](const StationURL& url) { return url.GetCVConnectionID() == connectionId; });
    return m_publicURLs.size() != before;
}

void Network::GetPublicURLs(StationURLList& out)
{
    ScopedCS hold(m_localURLLock);
    out.insert(out.end(), m_publicURLs.begin(), m_publicURLs.end());
}

void Network::GetLocalURLs(StationURLList& out)
{
    ScopedCS hold(m_localURLLock);
    out = m_localURLs;
}

void Network::FilterURLs(StationURLList& peer)
{
    ScopedCS hold(m_localURLLock);
    GetTransportAdapter()->FilterURLs(m_localURLs, nullptr, peer);
}

void Network::SetCompression(int32_t algorithm)
{
    ZLibCompression* engine = nullptr;
    switch (algorithm)
    {
    case NoCompression:
        LogInfo("Network: no compression engine used for Convene Secure streams.");
        break;
    case ZLib:
        LogInfo("Network: set ZLib as compression engine for Convene Secure streams.");
        engine = new ZLibCompression();
        break;
    default:
        LogUnsupportedCompression(algorithm);
        break;
    }
    // The transport reads the engines under the core lock: the old one goes only once no packet
    // can reach it.
    ZLibCompression* old;
    {
        ScopedCS hold(Core::GetCoreLock());
        old = m_compression;
        m_compression = engine;
        StreamSettings::Get(StreamType::CVSec).Compression = engine;
        StreamSettings::Get(StreamType::CV).Compression = engine;
    }
    delete old;
}

void Network::UseRC4()
{
    LogInfo("Network: set RC4 encryption engine for Convene Secure streams.");
    ScopedCS hold(Core::GetCoreLock());
    StreamSettings::Get(StreamType::CVSec).Encryption = &m_rc4;
    StreamSettings::Get(StreamType::CV).Encryption = &m_rc4;
}

void Network::UseNoEncryption()
{
    LogInfo("Network: no encryption engine used for Convene Secure streams.");
    ScopedCS hold(Core::GetCoreLock());
    StreamSettings::Get(StreamType::CVSec).Encryption = nullptr;
    StreamSettings::Get(StreamType::CV).Encryption = nullptr;
}

void Network::ForgetEngines()
{
    ScopedCS hold(Core::GetCoreLock());
    for (uint32_t type = 0; type < StreamType::Count; ++type)
    {
        StreamSettings& settings = StreamSettings::Get(type);
        if (settings.Compression != nullptr && settings.Compression == m_compression)
            settings.Compression = nullptr;
        if (settings.Encryption == &m_rc4)
            settings.Encryption = nullptr;
    }
}
}  // namespace Ostrel
