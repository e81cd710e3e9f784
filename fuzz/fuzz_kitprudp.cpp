// A stateful sequence of packets from one or two fake peers into an accepting PRUDP stream:
// handshakes, data with fragments, acknowledgements, pings and disconnects, with right or wrong
// signatures and sessions, and time moving between them; a record may instead be a raw datagram
// read by the transport's own packet reader and dispatched through its port table. Nothing may
// crash or hold more end points than the stream's limit.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KS_StreamRecord.h"
#include "kit/Core/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/EventLog.h"
#include "kit/Core/MutexPrimitive.h"
#include "kit/Core/Time.h"
#include "kit/Transport/ConnectionManager.h"
#include "kit/Transport/EndPointEventHandler.h"
#include "kit/Transport/Packet.h"
#include "kit/Transport/PRUDPStream.h"
#include "kit/Transport/QueuingSocket.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/UDPTransport.h"

namespace
{
class fzClock : public Ostrel::TimeProvider
{
public:
    void GetTime(Ostrel::Time& out) override { out = Ostrel::Time(now); }
    uint64_t now = 1000;
};

class fzHandler : public Ostrel::EndPointEventHandler
{
public:
    void OnData(Ostrel::EndPoint*, Ostrel::Buffer* payload) override { bytes += payload != nullptr ? payload->GetLength() : 0; }
    void OnFault(Ostrel::EndPoint*, uint32_t) override {}
    void OnDisconnect(Ostrel::EndPoint*) override {}
    uint64_t bytes = 0;
};

struct fzRig
{
    fzRig()
    {
        Ostrel::SetUseThreads(false);
        Ostrel::EventLog::SetLevel(7);
        Ostrel::SystemClock::RegisterTimeProvider(&clock);
        transport = new Ostrel::UDPTransport();
        socket = Ostrel::QueuingSocket::Create(&transport->GetNotifier(), 0, transport);
    }
    fzClock clock;
    Ostrel::UDPTransport* transport;
    Ostrel::QueuingSocket* socket;
};

fzRig& Rig()
{
    static fzRig* rig = new fzRig();
    return *rig;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzRig& rig = Rig();
    fzHandler handler;
    Ostrel::ConnectionManager manager(&handler, true, false);
    manager.SetAcceptIncoming(true);
    Ostrel::PRUDPStream* stream = new Ostrel::PRUDPStream(Ostrel::StreamType::CVSec, rig.transport);
    manager.AddStream(stream, 1);
    stream->Open(1, nullptr);
    // Records as KS_StreamRecord.h lays them out.
    size_t at = 0;
    while (at + ksStreamRecordHead <= size)
    {
        const uint8_t* r = data + at;
        const uint32_t length = r[8] % ksStreamRecordMaxPayload;
        at += ksStreamRecordHead;
        if (at + length > size)
            break;
        const Ostrel::InetAddress peer = Ostrel::InetAddress::InetAddress_FromText("127.0.0.1", uint16_t(4000 + (r[0] & 1)));
        if ((r[0] & 2) != 0)
        {
            // The record's bytes as a datagram of that peer, read and dispatched as received.
            Ostrel::Buffer* datagram = new Ostrel::Buffer(length);
            datagram->WriteAt(data + at, length, -1);
            at += length;
            if (rig.socket->ProcessReceived(datagram, peer, rig.transport->GetIncomingQueue()) == 0)
                rig.transport->RejectPacket(datagram, peer);
            datagram->Release();
            rig.transport->PumpIncoming();
            rig.clock.now += r[7] * 40u;
            stream->Service();
            continue;
        }
        Ostrel::PacketIn* packet = new Ostrel::PacketIn();
        packet->m_peer = peer;
        packet->m_typeFlags = r[1];
        packet->m_sessionId = r[2];
        packet->m_sequenceId = uint16_t(r[3] | (r[4] << 8));
        packet->m_partNumber = r[5];
        const uint32_t right = stream->GetSignatures().GenerateSignature(packet->m_peer);
        packet->m_signature = (r[6] & 1) != 0 ? right : right ^ r[6];
        packet->m_connectionSignature = (r[6] & 2) != 0 ? 0x12345678u : r[6];
        if (length != 0)
        {
            Ostrel::Buffer* payload = new Ostrel::Buffer(length);
            payload->WriteAt(data + at, length, -1);
            packet->SetPayload(payload);
            payload->Release();
        }
        at += length;
        packet->m_timeStamp = Ostrel::Time::GetTime();
        stream->ProcessPacket(0, uint8_t(r[0] >> 4), packet);
        rig.clock.now += r[7] * 40u;
        stream->Service();
        if (stream->GetEndPointCount() > uint32_t(Ostrel::PRUDPStream::MaxEndPoints.GetValue()))
            abort();
    }
    delete stream;
    return 0;
}
