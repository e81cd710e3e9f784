#pragma once
// Fixtures of the reliable-stream tests that never touch a socket: a transport that keeps what
// its streams send, and a pair of PRUDP streams whose packets the test carries from one to the
// other by hand (or drops), on a stepped kit clock.

#include "TransportTestSupport.h"

#include <vector>

#include "kit/Transport/Reliable/ConnectionManager.h"
#include "kit/Transport/Reliable/EndPointEventHandler.h"
#include "kit/Transport/Reliable/PRUDPEndPoint.h"
#include "kit/Transport/Reliable/PRUDPStream.h"
#include "kit/Transport/Sockets/RootTransport.h"

namespace kitStreamTest
{
using kitTest::Bytes;

// Keeps every packet its streams hand it (a reference each), stamped as the UDP transport does.
class CaptureTransport : public Ostrel::RootTransport
{
public:
    explicit CaptureTransport(uint16_t port) : address(kitTransportTest::Loopback(port)) { m_defaultPort = port; }
    ~CaptureTransport() override { Clear(); }
    bool Listen(uint16_t, uint16_t* out, bool, uint32_t) override
    {
        if (out != nullptr)
            *out = address.GetPort();
        return true;
    }
    bool CloseAll() override { return true; }
    bool Close(uint16_t) override { return true; }
    int32_t GetSocketCount() override { return 1; }
    bool Send(uint16_t localPort, uint32_t streamType, uint8_t sourceId, uint8_t destinationId, Ostrel::Packet* packet, bool) override
    {
        if (refuse)
            return false;
        packet->m_timeStamp = Ostrel::Time::GetTime();
        packet->m_source = uint8_t(((streamType & 0xF) << 4) | (sourceId & 0xF));
        packet->m_destination = uint8_t(((streamType & 0xF) << 4) | (destinationId & 0xF));
        packet->m_localPort = localPort;
        packet->AddRef();
        sent.push_back(packet);
        return true;
    }
    // Datagrams handed back as received (the routing stream's deliveries); refused unless asked.
    bool Deliver(uint16_t, Ostrel::Buffer* datagram, const Ostrel::InetAddress& from) override
    {
        delivered.emplace_back(kitTest::BytesOf(*datagram), from);
        return acceptDeliveries;
    }
    int32_t GetPacketCount() override { return 0; }
    int32_t GetPacketMemory() override { return 0; }
    void Stop() override {}

    void Clear()
    {
        for (Ostrel::Packet* p : sent)
            p->Release();
        sent.clear();
    }
    // The packets sent of a type (all types with 0xFF).
    std::vector<Ostrel::Packet*> OfType(uint8_t type) const
    {
        std::vector<Ostrel::Packet*> out;
        for (Ostrel::Packet* p : sent)
            if (type == 0xFF || p->GetType() == type)
                out.push_back(p);
        return out;
    }

    Ostrel::InetAddress address;
    std::vector<Ostrel::Packet*> sent;
    std::vector<std::pair<Bytes, Ostrel::InetAddress>> delivered;
    bool refuse = false;
    bool acceptDeliveries = false;
};

// An incoming copy of a sent packet, as its receiver reads it from the sender's address.
inline Ostrel::PacketIn* Received(const Ostrel::Packet& sent, const Ostrel::InetAddress& from)
{
    Ostrel::PacketIn* in = new Ostrel::PacketIn();
    in->m_source = sent.m_source;
    in->m_destination = sent.m_destination;
    in->m_typeFlags = sent.m_typeFlags;
    in->m_sessionId = sent.m_sessionId;
    in->m_signature = sent.m_signature;
    in->m_sequenceId = sent.m_sequenceId;
    in->m_connectionSignature = sent.m_connectionSignature;
    in->m_partNumber = sent.m_partNumber;
    in->SetPayload(sent.GetPayload() != nullptr ? Ostrel::Buffer::Buffer_Copy(*sent.GetPayload()) : nullptr);
    if (in->GetPayload() != nullptr)
        in->GetPayload()->Release();
    in->m_peer = from;
    in->m_timeStamp = Ostrel::Time::GetTime();
    return in;
}

// What an end point reported.
class Events : public Ostrel::EndPointEventHandler
{
public:
    void OnData(Ostrel::EndPoint*, Ostrel::Buffer* payload) override
    {
        messages.push_back(payload != nullptr ? kitTest::BytesOf(*payload) : Bytes());
    }
    void OnFault(Ostrel::EndPoint*, uint32_t reason) override { faults.push_back(reason); }
    void OnDisconnect(Ostrel::EndPoint*) override { ++disconnects; }
    std::vector<Bytes> messages;
    std::vector<uint32_t> faults;
    uint32_t disconnects = 0;
};

// One side: a capture transport, a PRUDP stream on stream port 1 and its connection manager.
struct Side
{
    Side(uint16_t port, bool accept) : transport(port), manager(&events, true, false)
    {
        stream = new Ostrel::PRUDPStream(Ostrel::StreamType::CVSec, &transport);
        manager.AddStream(stream, 1);
        manager.SetAcceptIncoming(accept);
        EXPECT_TRUE(stream->Open(1, nullptr));
    }
    ~Side()
    {
        delete stream;
        transport.Clear();
    }
    Ostrel::StationURL URL() const
    {
        Ostrel::StationURL url("prudp:/");
        url.SetInetAddress(transport.address);
        url.SetStreamID(1);
        url.SetStreamType(int32_t(Ostrel::StreamType::CVSec));
        return url;
    }
    Events events;
    CaptureTransport transport;
    Ostrel::ConnectionManager manager;
    Ostrel::PRUDPStream* stream;
};

// Carries every packet `from` sent to `to` (the filter may drop some: false); the count carried.
inline uint32_t Carry(Side& from, Side& to, const std::function<bool(Ostrel::Packet&)>& keep = nullptr)
{
    std::vector<Ostrel::Packet*> packets;
    packets.swap(from.transport.sent);
    uint32_t carried = 0;
    for (Ostrel::Packet* p : packets)
    {
        if (!keep || keep(*p))
        {
            Ostrel::PacketIn* in = Received(*p, from.transport.address);
            to.stream->ProcessPacket(to.transport.address.GetPort(), uint8_t(p->m_source & 0xF), in);
            ++carried;
        }
        p->Release();
    }
    return carried;
}

// Both ways until nothing moves (bounded).
inline void Exchange(Side& a, Side& b)
{
    for (int round = 0; round < 50 && (!a.transport.sent.empty() || !b.transport.sent.empty()); ++round)
    {
        Carry(a, b);
        Carry(b, a);
    }
}

class StreamPairTest : public kitTest::KitClockFixture
{
protected:
    // Connects the client side's end point to the server; the end point (one use held).
    Ostrel::PRUDPEndPoint* Connected()
    {
        auto* endPoint = static_cast<Ostrel::PRUDPEndPoint*>(client.manager.CreateEndPoint(server.URL()));
        EXPECT_TRUE(endPoint->Connect(nullptr, nullptr, &Completed, &context, 10000).IsSuccess());
        Exchange(client, server);
        EXPECT_TRUE(endPoint->IsConnected());
        return endPoint;
    }
    // Steps the clock and runs both streams' services (every 30 ms of the step).
    void Advance(uint64_t milliseconds)
    {
        for (uint64_t done = 0; done < milliseconds; done += 30)
        {
            clock.now += milliseconds - done < 30 ? milliseconds - done : 30;
            client.stream->Service();
            server.stream->Service();
        }
    }
    static void Completed(Ostrel::EndPoint*, Ostrel::Result outcome, uint32_t* value)
    {
        Outcomes().push_back(outcome.GetReturnCode());
        Contexts().push_back(*value);
    }
    static std::vector<uint32_t>& Outcomes()
    {
        static std::vector<uint32_t> outcomes;
        return outcomes;
    }
    static std::vector<uint32_t>& Contexts()
    {
        static std::vector<uint32_t> contexts;
        return contexts;
    }
    void SetUp() override
    {
        Outcomes().clear();
        Contexts().clear();
    }

    kitTransportTest::StreamSettingsScope settings;
    uint32_t context = 0x5eed;
    Side server{7001, true};
    Side client{7002, false};
};
}  // namespace kitStreamTest
