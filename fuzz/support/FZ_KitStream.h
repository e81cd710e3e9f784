#pragma once
// What the kit's stream fuzz targets share: a kit clock the input moves, a handler that counts
// what its end points deliver, and the packet of a stream record (KS_StreamRecord.h) from a fake
// peer, with the right signature or a wrong one as the record says.

#include <cstdint>

#include "KS_StreamRecord.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Time.h"
#include "kit/Transport/Reliable/EndPointEventHandler.h"
#include "kit/Transport/Addresses/InetAddress.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Reliable/PRUDPStream.h"

class fzKitClock : public Ostrel::TimeProvider
{
public:
    void GetTime(Ostrel::Time& out) override { out = Ostrel::Time(now); }
    uint64_t now = 1000;
};

class fzKitHandler : public Ostrel::EndPointEventHandler
{
public:
    void OnData(Ostrel::EndPoint*, Ostrel::Buffer* payload) override
    {
        ++messages;
        bytes += payload != nullptr ? payload->GetLength() : 0;
    }
    void OnFault(Ostrel::EndPoint*, uint32_t) override {}
    void OnDisconnect(Ostrel::EndPoint*) override {}
    uint64_t bytes = 0;
    uint64_t messages = 0;
};

// The fake peer of a record: 127.0.0.1, port 4000 or 4001.
inline Ostrel::InetAddress fzKitRecordPeer(const uint8_t* record)
{
    return Ostrel::InetAddress::InetAddress_FromText("127.0.0.1", uint16_t(4000 + (record[0] & 1)));
}

// The record's header fields as a received packet (no payload yet).
inline Ostrel::PacketIn* fzKitRecordPacket(const uint8_t* r, const Ostrel::PRUDPStream& stream)
{
    Ostrel::PacketIn* packet = new Ostrel::PacketIn();
    packet->m_peer = fzKitRecordPeer(r);
    packet->m_typeFlags = r[1];
    packet->m_sessionId = r[2];
    packet->m_sequenceId = uint16_t(r[3] | (r[4] << 8));
    packet->m_partNumber = r[5];
    const uint32_t right = stream.GetSignatures().GenerateSignature(packet->m_peer);
    packet->m_signature = (r[6] & 1) != 0 ? right : right ^ r[6];
    packet->m_connectionSignature = (r[6] & 2) != 0 ? 0x12345678u : r[6];
    return packet;
}
