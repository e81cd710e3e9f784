// A stateful sequence of packets from one or two fake peers into an accepting PRUDP stream:
// handshakes, data with fragments, acknowledgements, pings and disconnects, with right or wrong
// signatures and sessions, and time moving between them; a record may instead be a raw datagram
// read by the transport's own packet reader and dispatched through its port table. Nothing may
// crash or hold more end points than the stream's limit.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FZ_KitStream.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Time.h"
#include "kit/Transport/Reliable/ConnectionManager.h"
#include "kit/Transport/Reliable/EndPointEventHandler.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Reliable/PRUDPStream.h"
#include "kit/Transport/Sockets/QueuingSocket.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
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
    fzKitClock clock;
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
    fzKitHandler handler;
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
        const Ostrel::InetAddress peer = fzKitRecordPeer(r);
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
        Ostrel::PacketIn* packet = fzKitRecordPacket(r, *stream);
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
