#pragma once
// Test helpers of the transport: hosts on 127.0.0.1 with ports of their own choosing, a held
// transport clock, a raw UDP socket that plays a remote peer byte by byte, and crafted datagrams.

#include "RUDP_Host.h"
#include "RUDP_Impair.h"
#include "RUDP_Log.h"
#include "RUDP_SecureSession.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string>
#include <vector>

namespace rudptest
{
inline std::vector<std::string>& NetLines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void NetSink(const char* line)
{
    NetLines().push_back(line);
}

inline bool Logged(const std::string& text)
{
    for (const std::string& line : NetLines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

inline RudpAddress Loopback(uint16_t port)
{
    RudpAddress address = {};
    address.host = htonl(INADDR_LOOPBACK);
    address.port = port;
    return address;
}

// A datagram put together command by command.
class Craft
{
public:
    Craft(uint16_t peerID, uint32_t session, bool sentTime = true, uint16_t time = 0)
    {
        rudpProtocolHeader header;
        header.checksum = session;
        header.peerID = uint16_t(peerID | (sentTime ? RUDP_PROTOCOL_SENT_TIME_FLAG : 0));
        header.sentTime = time;
        m_bytes.resize(12);
        m_bytes.resize(rudp_protocol_write_header(header, m_bytes.data()));
    }
    Craft& Add(const rudpProtocolCommand& command, const std::vector<uint8_t>& payload = {})
    {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + RUDP_PROTOCOL_LARGEST_COMMAND);
        m_bytes.resize(at + rudp_protocol_write_command(command, m_bytes.data() + at));
        m_bytes.insert(m_bytes.end(), payload.begin(), payload.end());
        return *this;
    }
    Craft& Raw(const std::vector<uint8_t>& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Sets the length to cover everything so far (commands); later Trailer bytes are not counted.
    Craft& Seal()
    {
        rudp_write16le(m_bytes.data(), uint16_t(m_bytes.size() - 2));
        m_sealed = true;
        return *this;
    }
    Craft& Trailer(const std::vector<uint8_t>& bytes)
    {
        if (!m_sealed)
            Seal();
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    std::vector<uint8_t> Bytes()
    {
        if (!m_sealed)
            Seal();
        return m_bytes;
    }

private:
    std::vector<uint8_t> m_bytes;
    bool m_sealed = false;
};

inline rudpProtocolCommand Command(uint8_t first, uint8_t channel = RUDP_PROTOCOL_PEER_CHANNEL, uint16_t sequence = 1)
{
    rudpProtocolCommand command;
    command.command = first;
    command.channelID = channel;
    command.reliableSequenceNumber = sequence;
    return command;
}

inline rudpProtocolCommand Payload(uint8_t first, uint8_t channel, uint16_t sequence, size_t length)
{
    rudpProtocolCommand command = Command(first, channel, sequence);
    command.dataLength = uint16_t(length);
    return command;
}

// The walk of a received datagram's commands, for reading what a host sent.
struct Parsed
{
    rudpProtocolHeader header;
    std::vector<rudpProtocolCommand> commands;
    std::vector<std::vector<uint8_t>> payloads;
    size_t trailerBytes = 0;
    size_t length = 0;
};

inline Parsed Parse(const std::vector<uint8_t>& bytes)
{
    Parsed parsed;
    parsed.length = bytes.size();
    if (bytes.size() < 10)
        return parsed;
    rudp_protocol_read_header(bytes.data(), &parsed.header);
    const size_t end = size_t(parsed.header.length) + 2;
    size_t at = parsed.header.Size();
    while (at + 4 <= end && end <= bytes.size())
    {
        const size_t size = rudp_protocol_command_size(bytes[at]);
        if (size == 0 || at + size > end)
            break;
        rudpProtocolCommand command;
        rudp_protocol_read_command(bytes.data() + at, &command);
        at += size;
        std::vector<uint8_t> payload;
        const uint8_t n = command.Number();
        if (n >= RUDP_PROTOCOL_COMMAND_SEND_RELIABLE && n <= RUDP_PROTOCOL_COMMAND_SEND_UNSEQUENCED)
        {
            payload.assign(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + command.dataLength));
            at += command.dataLength;
        }
        parsed.commands.push_back(command);
        parsed.payloads.push_back(payload);
    }
    parsed.trailerBytes = bytes.size() > end ? bytes.size() - end : 0;
    return parsed;
}

// A plain UDP socket standing for a remote transport.
class RawRemote
{
public:
    RawRemote()
    {
        RudpAddress any = Loopback(0);
        m_socket = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &any);
        rudp_socket_get_local_address(m_socket, &m_address);
        m_address.host = htonl(INADDR_LOOPBACK);
    }
    ~RawRemote() { rudp_socket_destroy(m_socket); }
    const RudpAddress& Address() const { return m_address; }
    void SendTo(const RudpAddress& to, const std::vector<uint8_t>& bytes)
    {
        rudpBuffer buffer = {const_cast<uint8_t*>(bytes.data()), bytes.size()};
        rudp_socket_send_direct(m_socket, &to, &buffer, 1);
    }
    std::vector<std::vector<uint8_t>> Take()
    {
        std::vector<std::vector<uint8_t>> all;
        for (;;)
        {
            std::vector<uint8_t> data(8192);
            rudpBuffer buffer = {data.data(), data.size()};
            RudpAddress from = {};
            const int got = rudp_socket_receive(m_socket, &from, &buffer, 1);
            if (got <= 0)
                break;
            data.resize(size_t(got));
            all.push_back(data);
        }
        return all;
    }

private:
    rudpSocket m_socket = RUDP_SOCKET_NULL;
    RudpAddress m_address = {};
};

struct Event
{
    RudpHost* host;
    RudpEventType type;
    RudpPeer* peer;
    uint32_t data;
    uint8_t channel;
    std::vector<uint8_t> bytes;
};

class HostFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rudp_time_hold(1);
        m_now = 100000;
        rudp_time_set(m_now);
        NetLines().clear();
        rudp_set_net_log_sink(NetSink);
    }
    void TearDown() override
    {
        for (RudpHost* host : m_hosts)
            rudp_host_destroy(host);
        rudp_set_net_log_sink(nullptr);
        rudp_impair_disable();
        rudp_time_hold(0);
    }
    RudpHost* MakeHost(size_t peers = 4, uint32_t version = RUDP_GAME_VERSION, uint8_t secure = 0)
    {
        RudpAddress address = Loopback(0);
        RudpHost* host = rudp_host_create(&address, peers, 0, 0, version, secure);
        EXPECT_NE(host, nullptr);
        if (host)
            m_hosts.push_back(host);
        return host;
    }
    RudpAddress AddressOf(RudpHost* host) { return Loopback(rudp_host_port(host)); }
    void Advance(uint32_t ms)
    {
        m_now += ms;
        rudp_time_set(m_now);
    }
    // Services each host until it has no more events.
    std::vector<Event> Service(std::initializer_list<RudpHost*> hosts)
    {
        std::vector<Event> events;
        // The secure-session worker's answers are picked up as the network update does.
        if (RudpSecureSessionWorker_IsRunning())
        {
            EXPECT_TRUE(RudpSecureSessionWorker_WaitIdle(10000));
            RudpSecureSessionWorker_ProcessResponses();
        }
        for (RudpHost* host : hosts)
        {
            RudpEvent event;
            while (rudp_host_service(host, &event, 0) > 0)
            {
                Event e{host, event.type, event.peer, event.data, event.channelID, {}};
                if (event.packet)
                {
                    e.bytes.assign(event.packet->data, event.packet->data + event.packet->dataLength);
                    rudp_packet_destroy(event.packet);
                }
                events.push_back(e);
            }
        }
        return events;
    }
    std::vector<Event> Run(std::initializer_list<RudpHost*> hosts, uint32_t ms, uint32_t step = 10)
    {
        std::vector<Event> events;
        for (uint32_t t = 0; t < ms; t += step)
        {
            Advance(step);
            for (int round = 0; round < 2; ++round)
            {
                std::vector<Event> some = Service(hosts);
                events.insert(events.end(), some.begin(), some.end());
            }
        }
        return events;
    }
    static size_t Count(const std::vector<Event>& events, RudpHost* host, RudpEventType type)
    {
        size_t n = 0;
        for (const Event& e : events)
            n += e.host == host && e.type == type;
        return n;
    }
    // Connects a to b; returns a's peer (b's in *remote).
    RudpPeer* Connect(RudpHost* a, RudpHost* b, RudpPeer** remote = nullptr)
    {
        RudpAddress address = AddressOf(b);
        RudpPeer* peer = rudp_host_connect(a, &address, 2);
        std::vector<Event> events = Run({a, b}, 100);
        for (const Event& e : events)
            if (e.host == b && e.type == RUDP_EVENT_TYPE_CONNECT && remote)
                *remote = e.peer;
        EXPECT_EQ(peer ? peer->state : RUDP_PEER_STATE_DISCONNECTED, RUDP_PEER_STATE_CONNECTED);
        return peer;
    }

    // The raw remote connects to the host (CONNECT, VERIFY_CONNECT, acknowledgement); returns the
    // host's peer. The raw side's own index is 0.
    RudpPeer* RawConnect(RudpHost* host, RawRemote& raw, uint32_t session = 0x1234)
    {
        rudpProtocolCommand connect = Command(0x82);
        connect.version = host->version;
        connect.outgoingPeerID = 0;
        connect.mtu = 1400;
        connect.windowSize = 32768;
        connect.channelCount = 2;
        connect.packetThrottleInterval = 5000;
        connect.packetThrottleAcceleration = 2;
        connect.packetThrottleDeceleration = 2;
        connect.sessionID = session;
        raw.SendTo(AddressOf(host), Craft(RUDP_PROTOCOL_NO_PEER, session, true, uint16_t(m_now)).Add(connect).Bytes());
        Service({host});
        Parsed verify;
        for (const auto& datagram : raw.Take())
        {
            Parsed p = Parse(datagram);
            for (const auto& c : p.commands)
                if (c.Number() == RUDP_PROTOCOL_COMMAND_VERIFY_CONNECT)
                    verify = p;
        }
        EXPECT_EQ(verify.commands.size(), 1u);
        if (verify.commands.empty())
            return nullptr;
        m_rawSlot = verify.commands[0].outgoingPeerID;
        m_rawSession = session;
        rudpProtocolCommand ack = Command(0x01);
        ack.receivedReliableSequenceNumber = verify.commands[0].reliableSequenceNumber;
        ack.receivedSentTime = verify.header.sentTime;
        raw.SendTo(AddressOf(host), Craft(m_rawSlot, session, false).Add(ack).Bytes());
        std::vector<Event> events = Service({host});
        EXPECT_EQ(Count(events, host, RUDP_EVENT_TYPE_CONNECT), 1u);
        // What the host sent on connecting (its bandwidth limits) is acknowledged at once.
        AcknowledgeAll(host, raw);
        return &host->peers[m_rawSlot];
    }
    // The raw remote acknowledges every reliable command the host has sent it.
    void AcknowledgeAll(RudpHost* host, RawRemote& raw)
    {
        Craft acks = FromRaw(false);
        size_t count = 0;
        for (const auto& datagram : raw.Take())
        {
            Parsed p = Parse(datagram);
            for (const auto& c : p.commands)
                if (c.command & RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE)
                {
                    rudpProtocolCommand ack = Command(0x01, c.channelID);
                    ack.receivedReliableSequenceNumber = c.reliableSequenceNumber;
                    ack.receivedSentTime = p.header.sentTime;
                    acks.Add(ack);
                    ++count;
                }
        }
        if (count)
            Feed(host, raw, acks.Bytes());
    }
    // A datagram from the raw remote to the host, handled at once (no socket in between).
    int Feed(RudpHost* host, const RawRemote& raw, const std::vector<uint8_t>& bytes, RudpEvent* event = nullptr)
    {
        RudpEvent local;
        RudpAddress from = raw.Address();
        return rudp_host_handle_datagram(host, &from, bytes.data(), bytes.size(), event ? event : &local);
    }
    Craft FromRaw(bool sentTime = true) { return Craft(m_rawSlot, m_rawSession, sentTime, uint16_t(m_now)); }

    uint32_t m_now = 0;
    uint16_t m_rawSlot = 0;
    uint32_t m_rawSession = 0;
    std::vector<RudpHost*> m_hosts;
};

inline std::vector<uint8_t> Delivered(RudpPeer* peer, uint8_t channel)
{
    std::vector<uint8_t> firstBytes;
    while (RudpPacket* packet = rudp_peer_receive(peer, channel))
    {
        firstBytes.push_back(packet->dataLength ? packet->data[0] : 0xFF);
        rudp_packet_destroy(packet);
    }
    return firstBytes;
}
}  // namespace rudptest
