#include "kit/Transport/Sockets/UDPTransport.h"

#include <algorithm>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/InstanceTable.h"
#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Diagnostics/ProfilingUnit.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/QueuingSocket.h"
#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/Sockets/TransportAdapter.h"

namespace Ostrel
{
SystemSetting UDPTransport::IdleSleep("TransportIdleSleep", 0);

namespace
{
// Datagrams collected from one socket in one pass of the receive loop at most.
constexpr uint32_t kReceivesPerPass = 32;
// Passes of the job step over sockets that keep reporting ready operations.
constexpr uint32_t kJobPassesPerStep = 64;

void LogListenFailure(uint16_t port)
{
    if (EventLog::GetLevel() > EventLog::Warning)
        return;
    StringStream message;
    message << "UDPTransport failed to listen to port " << uint32_t(port);
    EventLog::Log(EventLog::Warning, "%s", message.CStr());
}
}  // namespace

void UDPTransport::TransportJob::Execute()
{
    m_transport->JobStep();
    // An inline job comes back complete; the scheduler runs it again at the next dispatch.
    CompleteNow();
}

UDPTransport::UDPTransport()
{
    m_sockets.reserve(2);
    m_core = Core::AcquireInstance();
    m_coreLock = &Core::GetCoreLock();
    m_profile = new ProfilingUnit("Transport Job", 1000);
    m_instanceContext = InstanceControl::GetCurrentContext();
    m_routing.SetTransport(this);
}

UDPTransport::~UDPTransport()
{
    m_stop.store(true);
    if (m_thread != nullptr)
    {
        m_thread->WaitTermination(ObjectThreadRoot::Infinite);
        delete m_thread;
        m_thread = nullptr;
    }
    if (m_job != nullptr)
    {
        if (m_core != nullptr && m_core->GetScheduler() != nullptr)
            m_core->GetScheduler()->RemoveInlineJob(m_job);
        m_job->Release();
        m_job = nullptr;
    }
    RemovePacketFilter();
    CloseAll();
    {
        ScopedCS hold(CoreLock());
        m_outgoing.Clear();
        m_incoming.Clear();
    }
    StopSockets();
    delete m_profile;
    m_profile = nullptr;
    m_interfaces.Clear();
    m_routing.SetTransport(nullptr);
    // The core goes last: its lock guarded everything above.
    m_coreLock = nullptr;
    if (m_core != nullptr)
        Core::ReleaseInstance();
    m_core = nullptr;
}

Result UDPTransport::Start()
{
    if (!StartSockets())
        return Result(0x8001000C, "UDPTransport", __LINE__);
    if (GetUseThreads())
    {
        if (m_thread == nullptr)
        {
            m_thread = new ObjectThread<UDPTransport, void*>("Transport Thread");
            if (m_thread != nullptr && !m_thread->Launch(this, &UDPTransport::ThreadLoop, nullptr))
            {
                delete m_thread;
                m_thread = nullptr;
            }
        }
    }
    else if (m_job == nullptr && m_core != nullptr && m_core->GetScheduler() != nullptr)
    {
        m_job = new TransportJob(this);
        if (m_job != nullptr)
        {
            m_job->AddRef();
            if (!m_core->GetScheduler()->AddInlineJob(m_job))
                m_job->Release();
        }
    }
    return Result(Result::Success, "UDPTransport", __LINE__);
}

void UDPTransport::ThreadLoop(void*)
{
    while (!m_stop.load())
    {
        if (m_socketCount.load() == 0)
        {
            m_idleSleeps.fetch_add(1);
            Posix::SleepMilliseconds(50);
            continue;
        }
        const bool ready = m_notifier.Wait(10);
        if (!ready && IdleSleep.GetValue() > 0)
            Posix::SleepMilliseconds(uint32_t(IdleSleep.GetValue()));
        if (ready || m_output.IsEnabled() || m_input.IsEnabled())
            ProcessSockets();
        m_ports.ServiceAll();
        PumpIncoming();
        SendQueued();
    }
}

void UDPTransport::JobStep()
{
    if (m_socketCount.load() == 0)
        return;
    ProfilingScope timing(m_profile);
    PumpIncoming();
    SendQueued();
    m_ports.ServiceAll();
    const bool emulating = m_output.IsEnabled() || m_input.IsEnabled();
    if (emulating)
    {
        ProcessSockets();
        PumpIncoming();
        SendQueued();
        m_ports.ServiceAll();
    }
    for (uint32_t pass = 0; pass < kJobPassesPerStep && m_notifier.Wait(0); ++pass)
    {
        ProcessSockets();
        PumpIncoming();
        SendQueued();
        m_ports.ServiceAll();
    }
}

QueuingSocket* UDPTransport::FindSocket(uint16_t port) const
{
    ScopedCS hold(CoreLock());
    for (const SocketEntry& entry : m_sockets)
        if (entry.first == port)
            return entry.second;
    return nullptr;
}

bool UDPTransport::Listen(uint16_t port, uint16_t* outPort, bool publish, uint32_t trafficType)
{
    ScopedCS hold(CoreLock());
    if (port == 0 && !m_sockets.empty() && m_sockets.front().second->GetTrafficType() == trafficType)
        port = m_sockets.front().first;
    uint16_t boundPort = port;
    bool opened = false;
    if (QueuingSocket* existing = port != 0 ? FindSocket(port) : nullptr)
        existing->AddUse();
    else
    {
        InetAddress local;
        QueuingSocket* socket = m_sockets.size() < MaxSockets ? QueuingSocket::Create(&m_notifier, trafficType, this) : nullptr;
        bool ok = socket != nullptr && Socket::GetBindAddress(local);
        if (ok)
        {
            local.SetPort(port);
            socket->SetMTU(m_maxDatagramSize);
            ok = socket->Open(true) && socket->Open(local, &boundPort);
        }
        if (!ok)
        {
            if (socket != nullptr)
                socket->Destroy();
            LogListenFailure(port);
            return false;
        }
        const auto at = std::lower_bound(m_sockets.begin(), m_sockets.end(), boundPort,
                                         [](const SocketEntry& entry, uint16_t wanted) { return entry.first < wanted; });
        m_sockets.insert(at, SocketEntry(boundPort, socket));
        m_socketCount.store(uint32_t(m_sockets.size()));
        socket->StartReceive(m_maxDatagramSize);
        opened = true;
    }
    if (opened && publish)
    {
        StationURLList urls;
        if (Network::GetTransportAdapter()->GetLocalURLs(urls))
        {
            if (Network* network = Network::GetInstance())
                for (StationURL& url : urls)
                {
                    url.SetPort(boundPort);
                    network->AddLocalURL(url);
                }
        }
        m_defaultPort = boundPort;
    }
    if (outPort != nullptr)
        *outPort = boundPort;
    return true;
}

void UDPTransport::RemoveLocalURLs(uint16_t port)
{
    Network* network = Network::GetInstance();
    if (network == nullptr)
        return;
    StationURLList urls;
    Network::GetTransportAdapter()->GetLocalURLs(urls);
    for (StationURL& url : urls)
    {
        url.SetPort(port);
        network->RemoveLocalURL(url);
    }
}

bool UDPTransport::Close(uint16_t port)
{
    ScopedCS hold(CoreLock());
    const auto at = std::find_if(m_sockets.begin(), m_sockets.end(), [port](const SocketEntry& entry) { return entry.first == port; });
    if (at == m_sockets.end())
        return false;
    QueuingSocket* socket = at->second;
    if (socket->GetUses() > 1)
    {
        socket->DropUse();
        return true;
    }
    m_sockets.erase(at);
    m_socketCount.store(uint32_t(m_sockets.size()));
    socket->Destroy();
    RemoveLocalURLs(port);
    return true;
}

bool UDPTransport::CloseAll()
{
    ScopedCS hold(CoreLock());
    while (!m_sockets.empty())
        if (!Close(m_sockets.front().first))
            return false;
    return true;
}

int32_t UDPTransport::GetSocketCount()
{
    ScopedCS hold(CoreLock());
    return int32_t(m_sockets.size());
}

int UDPTransport::GetDefaultSocketHandle()
{
    QueuingSocket* socket = FindSocket(m_defaultPort);
    return socket != nullptr ? socket->GetHandle() : 0;
}

int32_t UDPTransport::GetPacketCount()
{
    return int32_t(Packet::GetLiveCount());
}

int32_t UDPTransport::GetPacketMemory()
{
    return GetPacketCount() * 1292;
}

Result UDPTransport::SendRaw(const StationURL& url, Buffer* buffer)
{
    if (!url.IsValid() || url.GetURLType() != StationURL::UDP)
        return Result(0x80050003, "UDPTransport", __LINE__);
    if (buffer == nullptr)
        return Result(0x8001000A, "UDPTransport", __LINE__);
    PacketOut* packet = new PacketOut(nullptr, PacketType::RAW, 0, buffer);
    if (packet == nullptr)
        return Result(0x80010003, "UDPTransport", __LINE__);
    packet->m_peer = url.GetInetAddress();
    ScopedCS hold(CoreLock());
    packet->m_localPort = m_defaultPort;
    m_outgoing.Push(packet);
    packet->Trace(PacketTraceFlag);
    packet->Release();
    return Result(Result::Success, "UDPTransport", __LINE__);
}

bool UDPTransport::Send(uint16_t localPort, uint32_t streamType, uint8_t sourceId, uint8_t destinationId, Packet* packet,
                        bool defer)
{
    if (packet == nullptr)
        return false;
    ScopedCS hold(CoreLock());
    if (m_packetFilter != nullptr)
    {
        StationURL destination;
        destination.SetInetAddress(packet->m_peer);
        const bool drop = m_packetFilter->FilterOutgoing(destination);
        packet->m_peer = destination.GetInetAddress();
        if (drop)
            return true;
    }
    packet->m_timeStamp = Time::GetTime();
    packet->m_source = uint8_t(((streamType & 0xF) << 4) | (sourceId & 0xF));
    packet->m_destination = uint8_t(((streamType & 0xF) << 4) | (destinationId & 0xF));
    packet->m_localPort = localPort;
    m_outgoing.Push(packet);
    packet->Trace(PacketTraceFlag);
    if (m_flushOnSend && !defer)
        SendQueued();
    return true;
}

void UDPTransport::CollectFinishedSend(QueuingSocket* socket)
{
    if (socket->IsSendInProgress() && socket->GetSendContext()->GetState() == IOCompletionContext::READY_FOR_COMPL)
        socket->OnSendComplete();
}

void UDPTransport::SendQueued()
{
    ScopedCS hold(CoreLock());
    for (;;)
    {
        Packet* first = m_outgoing.Front();
        if (first == nullptr)
            break;
        QueuingSocket* socket = FindSocket(first->m_localPort);
        if (socket == nullptr)
        {
            m_outgoing.Remove(first);
            continue;
        }
        CollectFinishedSend(socket);
        const bool emulating = m_output.IsEnabled();
        if (!emulating && socket->IsSendInProgress())
            break;
        const InetAddress destination = first->m_peer;
        const uint16_t localPort = first->m_localPort;
        const uint32_t queued = m_outgoing.GetCount();
        Buffer* datagram = socket->BundlePackets(m_outgoing, m_routing.GetMaxDatagramSize());
        if (datagram == nullptr)
        {
            // A packet that could never leave was dropped: go on with the next one.
            if (m_outgoing.GetCount() != queued)
                continue;
            break;
        }
        if (m_routing.IsRouted(destination))
        {
            m_routing.SendRouted(datagram, destination, localPort);
            datagram->Release();
            continue;
        }
        if (emulating)
        {
            socket->QueueForSend(datagram, destination);
            continue;
        }
        socket->SendBuffer(datagram, destination);
        datagram->Release();
    }
    if (m_output.IsEnabled())
        for (const SocketEntry& entry : m_sockets)
            for (;;)
            {
                CollectFinishedSend(entry.second);
                if (!entry.second->SendNextFromEmulator())
                    break;
            }
}

void UDPTransport::ProcessSockets()
{
    ScopedCS hold(CoreLock());
    // A stream may close a port while its packets are dispatched: sockets are found again by port.
    uint16_t ports[MaxSockets];
    uint32_t count = 0;
    for (const SocketEntry& entry : m_sockets)
        ports[count++] = entry.first;
    for (uint32_t i = 0; i < count; ++i)
    {
        QueuingSocket* socket = FindSocket(ports[i]);
        for (uint32_t received = 0; socket != nullptr && received < kReceivesPerPass; ++received)
        {
            if (socket->GetReceiveContext()->GetState() != IOCompletionContext::READY_FOR_COMPL)
                break;
            InetAddress sender;
            if (Buffer* datagram = socket->OnReceiveComplete(&sender))
            {
                if (m_input.IsEnabled())
                    socket->PushInput(datagram, sender);
                else
                    HandleDatagram(socket, datagram, sender);
                datagram->Release();
            }
            socket = FindSocket(ports[i]);
            if (socket != nullptr)
                socket->StartReceive(m_maxDatagramSize);
        }
        if (socket != nullptr && m_input.IsEnabled())
        {
            Buffer* datagram = nullptr;
            InetAddress sender;
            while (socket->PopReadyInput(&datagram, &sender))
            {
                if (socket->ProcessReceived(datagram, sender, m_incoming) == 0)
                    RejectPacket(datagram, sender);
                if (datagram != nullptr)
                    datagram->Release();
                datagram = nullptr;
            }
        }
        PumpIncoming();
        socket = FindSocket(ports[i]);
        if (socket != nullptr && socket->IsSendInProgress() &&
            socket->GetSendContext()->GetState() == IOCompletionContext::READY_FOR_COMPL)
        {
            socket->OnSendComplete();
            SendQueued();
        }
    }
}

bool UDPTransport::HandleDatagram(QueuingSocket* socket, Buffer* buffer, const InetAddress& sender)
{
    ScopedCS hold(CoreLock());
    if (socket->ProcessReceived(buffer, sender, m_incoming) > 0)
        return true;
    return !RejectPacket(buffer, sender);
}

bool UDPTransport::Deliver(uint16_t port, Buffer* buffer, const InetAddress& sender)
{
    ScopedCS hold(CoreLock());
    QueuingSocket* socket = FindSocket(port);
    return socket != nullptr && HandleDatagram(socket, buffer, sender);
}

void UDPTransport::PumpIncoming()
{
    ScopedCS hold(CoreLock());
    while (Packet* packet = m_incoming.Front())
    {
        packet->m_timeStamp = Time::GetTime();
        packet->AddRef();
        m_incoming.Remove(packet);
        m_ports.Dispatch(packet);
    }
}
}  // namespace Ostrel
