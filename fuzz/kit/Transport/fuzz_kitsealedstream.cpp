// A stateful sequence of packets from fake peers into an accepting PRUDP stream that takes only
// sealed connections. A record's payload goes as it came or sealed by the peer's client seal (its
// CONNECT request with the key prefix), so the fuzzer reaches past the seal into the handshake,
// data, acknowledgements and disconnects. Nothing may crash, the stream holds no more end points
// than its limit, and without a sealed record nothing is ever accepted or delivered.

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
#include "kit/Transport/Security/StreamSeal.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
struct fzSealRig
{
    fzSealRig()
    {
        Ostrel::SetUseThreads(false);
        Ostrel::EventLog::SetLevel(7);
        Ostrel::SystemClock::RegisterTimeProvider(&clock);
        transport = new Ostrel::UDPTransport();
        const uint8_t seed[32] = {42};
        keys.FromSeed(seed);
    }
    fzKitClock clock;
    Ostrel::UDPTransport* transport;
    Ostrel::StreamKeyPair keys;
};

fzSealRig& SealRig()
{
    static fzSealRig* rig = new fzSealRig();
    return *rig;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzSealRig& rig = SealRig();
    fzKitHandler handler;
    Ostrel::ConnectionManager manager(&handler, true, false);
    manager.SetAcceptIncoming(true);
    Ostrel::PRUDPStream* stream = new Ostrel::PRUDPStream(Ostrel::StreamType::CVSec, rig.transport);
    stream->SetSealKeys(rig.keys);
    manager.AddStream(stream, 1);
    stream->Open(1, nullptr);
    // One client seal per fake peer.
    Ostrel::StreamSeal* clients[2] = {new Ostrel::StreamSeal(), new Ostrel::StreamSeal()};
    for (Ostrel::StreamSeal* client : clients)
        client->Connect(rig.keys.GetPublicKey());
    bool anySealed = false;
    size_t at = 0;
    while (at + ksStreamRecordHead <= size)
    {
        const uint8_t* r = data + at;
        const uint32_t length = r[8] % ksStreamRecordMaxPayload;
        at += ksStreamRecordHead;
        if (at + length > size)
            break;
        const int which = r[0] & 1;
        Ostrel::PacketIn* packet = fzKitRecordPacket(r, *stream);
        packet->m_source = uint8_t(Ostrel::StreamType::CVSec << 4 | (r[0] >> 4));
        packet->m_destination = uint8_t(Ostrel::StreamType::CVSec << 4 | 1);
        Ostrel::Buffer* payload = new Ostrel::Buffer(length + Ostrel::StreamSeal::Overhead + Ostrel::StreamSeal::ConnectPrefix);
        if ((r[6] & 4) != 0)
        {
            uint8_t header[Ostrel::StreamSeal::MaxHeader];
            const uint32_t headerSize = packet->GetSealHeader(header);
            const bool prefix = packet->GetType() == Ostrel::PacketType::CONNECT && !packet->HasFlag(Ostrel::PacketFlag::ACK);
            clients[which]->Seal(header, headerSize, length != 0 ? data + at : nullptr, length, prefix, *payload);
            anySealed = true;
        }
        else if (length != 0)
            payload->WriteAt(data + at, length, -1);
        packet->SetPayload(payload);
        payload->Release();
        at += length;
        packet->m_timeStamp = Ostrel::Time::GetTime();
        stream->ProcessPacket(0, uint8_t(r[0] >> 4), packet);
        rig.clock.now += r[7] * 40u;
        stream->Service();
        if (stream->GetEndPointCount() > uint32_t(Ostrel::PRUDPStream::MaxEndPoints.GetValue()))
            abort();
        // Unsealed bytes alone never open a connection nor deliver a message.
        if (!anySealed && (handler.messages != 0 || stream->GetEndPointCount() != 0))
            abort();
    }
    delete stream;
    for (Ostrel::StreamSeal* client : clients)
        client->Release();
    return 0;
}
