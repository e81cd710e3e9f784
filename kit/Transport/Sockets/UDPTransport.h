#pragma once
// The kit's UDP transport: one queuing socket per local port in use (at most four: the notifier's
// eight contexts), one place that receives on all of them (the "Transport Thread", or an inline
// job of the kit scheduler when the kit runs without threads), the decoding of each datagram into
// packets for the streams of the stream port table, and the sending of the packets the streams
// queue, bundled into datagrams of at most the maximum datagram size.
//
// Opening, closing, processing sockets, queueing and sending hold the kit core lock; the receive
// thread blocks only in the notifier's wait and its idle sleeps, never with the lock held. The
// transport must not be destroyed with the core lock held (the destructor joins the thread).

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "kit/Core/Threads/Job.h"
#include "kit/Core/Threads/ObjectThreadRoot.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Transport/Addresses/InterfaceTable.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Sockets/RootTransport.h"
#include "kit/Transport/Routing/RoutingComponent.h"
#include "kit/Transport/Sockets/Socket.h"

namespace Ostrel
{
class Core;
class CriticalSection;
class ProfilingUnit;
class QueuingSocket;

class UDPTransport : public RootTransport
{
public:
    class TransportJob : public Job
    {
    public:
        explicit TransportJob(UDPTransport* transport) : Job("UDPTransport::TransportJob"), m_transport(transport) {}
        void Execute() override;

    private:
        UDPTransport* m_transport;
    };

    // The size of the socket buffers.
    static constexpr uint32_t SocketBufferSize = 8192;
    static constexpr uint32_t MaxSockets = IOCompletionNotifier::SlotCount / 2;

    UDPTransport();
    ~UDPTransport() override;

    // The receive thread, or the inline job without kit threads; 0x8001000C when the socket
    // library does not start.
    Result Start() override;
    // Port 0 reuses the first open socket of the traffic type, else lets the system pick; a port
    // already open is shared (and must be closed as often as it was opened). With publication the
    // adapter's local URLs get the bound port and join the network object's, and the port becomes
    // the default port.
    bool Listen(uint16_t port, uint16_t* outPort, bool publish, uint32_t trafficType) override;
    bool CloseAll() override;
    bool Close(uint16_t port) override;
    int32_t GetSocketCount() override;
    // A raw datagram to a "udp:/" URL, sent from the default port by the next send pass.
    Result SendRaw(const StationURL& url, Buffer* buffer) override;
    bool Send(uint16_t localPort, uint32_t streamType, uint8_t sourceId, uint8_t destinationId, Packet* packet,
              bool defer) override;
    bool Deliver(uint16_t port, Buffer* buffer, const InetAddress& sender) override;
    RoutingComponent* GetRouting() override { return &m_routing; }
    int GetDefaultSocketHandle() override;
    int32_t GetPacketCount() override;
    int32_t GetPacketMemory() override;
    void Stop() override { m_stop.store(true); }

    void ThreadLoop(void*);
    void JobStep();
    void ProcessSockets();
    bool HandleDatagram(QueuingSocket* socket, Buffer* buffer, const InetAddress& sender);
    void PumpIncoming();
    void SendQueued();
    QueuingSocket* FindSocket(uint16_t port) const;

    IOCompletionNotifier& GetNotifier() { return m_notifier; }
    PacketQueue& GetOutgoingQueue() { return m_outgoing; }
    PacketQueue& GetIncomingQueue() { return m_incoming; }
    bool HasThread() const { return m_thread != nullptr; }
    TransportJob* GetJob() const { return m_job; }
    // Times the receive loop found no socket open and slept.
    uint32_t GetIdleSleepCount() const { return m_idleSleeps.load(); }

    // Milliseconds the receive thread sleeps after a wait that found nothing (0: none).
    static SystemSetting IdleSleep;

private:
    typedef std::pair<uint16_t, QueuingSocket*> SocketEntry;

    // Sends of the socket that finished at once are collected here rather than on the next pass.
    static void CollectFinishedSend(QueuingSocket* socket);
    void RemoveLocalURLs(uint16_t port);
    CriticalSection& CoreLock() const { return *m_coreLock; }

    ObjectThread<UDPTransport, void*>* m_thread = nullptr;
    TransportJob* m_job = nullptr;
    std::vector<SocketEntry, KitAllocator<SocketEntry>> m_sockets;
    std::atomic<uint32_t> m_socketCount{0};
    IOCompletionNotifier m_notifier;
    std::atomic<bool> m_stop{false};
    InterfaceTable m_interfaces;
    PacketQueue m_incoming{"UDP Incoming Queue Size"};
    PacketQueue m_outgoing{"UDP Outgoing Queue Size"};
    CriticalSection* m_coreLock = nullptr;
    ProfilingUnit* m_profile = nullptr;
    uint32_t m_instanceContext = 0;
    Core* m_core = nullptr;
    RoutingComponent m_routing;
    std::atomic<uint32_t> m_idleSleeps{0};
};
}  // namespace Ostrel
