#pragma once
// The transport's interface and the state every transport shares: the datagram size limit, the
// traffic counters, the two emulation devices, the stream port table, the packet filter, the
// default port and the handlers of datagrams that no stream takes.

#include <cstdint>
#include <list>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Diagnostics/PerfCounter.h"
#include "kit/Core/Result.h"
#include "kit/Transport/Addresses/InetAddress.h"
#include "kit/Transport/Sockets/NetworkEmulator.h"
#include "kit/Transport/StreamPortTable.h"

namespace Ostrel
{
class Buffer;
class Packet;
class RoutingComponent;
class StationURL;
class Stream;

// Checks on the station of a packet; each may rewrite it and answers true to drop the packet.
class PacketFilter : public RootObject
{
public:
    virtual ~PacketFilter() = default;
    virtual bool FilterOutgoing(StationURL& destination) = 0;
    virtual bool FilterIncoming(StationURL& sender) = 0;
};

// Offered every datagram that no stream took; true when it accepts it.
class PacketHandler : public RootObject
{
public:
    virtual ~PacketHandler() = default;
    virtual bool HandlePacket(Buffer* buffer, const StationURL& sender) = 0;
};

// Twelve counters: bits and packets sent and received, the end points' losses and
// (re)transmissions, routed and forwarded traffic. A datagram counts 8 bits a byte and 224 bits
// of IP and UDP headers.
class TrafficCounters : public RootObject
{
public:
    enum Index : uint32_t
    {
        BitsSent = 0,
        BitsReceived = 1,
        PacketsSent = 2,
        PacketsReceived = 3,
        PacketsLost = 4,
        UnreliableXmit = 5,
        ReliableXmit = 6,
        ReliableRexmit = 7,
        RoutedPacketsXmit = 8,
        RoutedBitsXmit = 9,
        ForwardedPacketsXmit = 10,
        ForwardedBitsXmit = 11,
        Count = 12
    };
    static constexpr uint32_t HeaderBits = 224;

    TrafficCounters();
    ~TrafficCounters();
    TrafficCounters(const TrafficCounters&) = delete;
    TrafficCounters& operator=(const TrafficCounters&) = delete;

    void Add(uint32_t index, uint32_t value);
    // The total of the counter, or another kind of its values.
    uint32_t Get(uint32_t index, uint32_t kind = PerfCounter::Total);
    PerfCounter* GetCounter(uint32_t index) const { return index < Count ? m_counters[index] : nullptr; }
    // One datagram of that many bytes: bits and packets of the pair of counters.
    void CountDatagram(uint32_t bitsIndex, uint32_t packetsIndex, uint32_t length);

private:
    PerfCounter* m_counters[Count] = {};
};

class RootTransport : public RootObject
{
public:
    static constexpr uint32_t DefaultMaxDatagramSize = 1000;

    RootTransport();
    virtual ~RootTransport();
    RootTransport(const RootTransport&) = delete;
    RootTransport& operator=(const RootTransport&) = delete;

    virtual Result Start() { return Result(Result::Success, "RootTransport", __LINE__); }
    virtual bool Listen(uint16_t port, uint16_t* outPort, bool publish, uint32_t trafficType) = 0;
    virtual bool CloseAll() = 0;
    virtual bool Close(uint16_t port) = 0;
    virtual int32_t GetSocketCount() = 0;
    virtual Result SendRaw(const StationURL& url, Buffer* buffer);
    // Queues the packet (the queue takes a reference of its own).
    virtual bool Send(uint16_t localPort, uint32_t streamType, uint8_t sourceId, uint8_t destinationId, Packet* packet,
                      bool defer) = 0;
    virtual bool Deliver(uint16_t port, Buffer* buffer, const InetAddress& sender) = 0;
    virtual RoutingComponent* GetRouting() { return nullptr; }
    virtual int GetDefaultSocketHandle() { return 0; }
    virtual int32_t GetPacketCount() = 0;
    virtual int32_t GetPacketMemory() = 0;
    virtual void Stop() = 0;

    // Offers a datagram that no stream took to the handlers; true when none accepted it (it was
    // logged and dropped).
    bool RejectPacket(Buffer* buffer, const InetAddress& sender);
    bool AddPacketHandler(PacketHandler* handler);
    bool RemovePacketHandler(PacketHandler* handler);
    void SetPacketFilter(PacketFilter* filter);
    void RemovePacketFilter();
    PacketFilter* GetPacketFilter() const { return m_packetFilter; }
    bool RegisterStream(Stream* stream, uint8_t port, uint8_t* outPort) { return m_ports.Register(stream, port, outPort); }
    bool UnregisterStream(uint32_t streamType, uint8_t port) { return m_ports.Unregister(streamType, port); }
    StreamPortTable& GetStreamPortTable() { return m_ports; }

    uint32_t GetMaxDatagramSize() const { return m_maxDatagramSize; }
    void SetMaxDatagramSize(uint32_t size) { m_maxDatagramSize = size; }
    bool GetFlushOnSend() const { return m_flushOnSend; }
    void SetFlushOnSend(bool on) { m_flushOnSend = on; }
    uint16_t GetDefaultPort() const { return m_defaultPort; }
    TrafficCounters& GetCounters() { return m_counters; }
    OutputEmulationDevice& GetOutputEmulation() { return m_output; }
    InputEmulationDevice& GetInputEmulation() { return m_input; }

protected:
    uint32_t m_maxDatagramSize = DefaultMaxDatagramSize;
    bool m_flushOnSend = true;
    TrafficCounters m_counters;
    OutputEmulationDevice m_output;
    InputEmulationDevice m_input;
    StreamPortTable m_ports;
    PacketFilter* m_packetFilter = nullptr;
    uint16_t m_defaultPort = 0;
    std::list<PacketHandler*, KitAllocator<PacketHandler*>> m_handlers;
};
}  // namespace Ostrel
