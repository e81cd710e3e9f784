// A received datagram on the kit's transport, as its queuing socket reads it: the mode byte
// (KS_DatagramInput.h) chooses plain, zlib and RC4 payloads, VDP framing and bundling. Reading
// never changes the datagram's length, yields no packet smaller than a header, and every packet
// read writes back and reads back the same.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "KS_DatagramInput.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Plugins/RC4Encryption.h"
#include "kit/Plugins/ZLibCompression.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/Sockets/QueuingSocket.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace
{
void fzDatagramCheck(bool condition)
{
    if (!condition)
        abort();
}

struct fzDatagramRig
{
    fzDatagramRig()
    {
        // No kit threads: the transport is never started, the socket never opened.
        Ostrel::SetUseThreads(false);
        Ostrel::EventLog::SetLevel(7);
        transport = new Ostrel::UDPTransport();
        socket = Ostrel::QueuingSocket::Create(&transport->GetNotifier(), 0, transport);
        fzDatagramCheck(socket != nullptr);
    }
    Ostrel::UDPTransport* transport;
    Ostrel::QueuingSocket* socket;
    Ostrel::ZLibCompression zlib;
    Ostrel::RC4Encryption rc4;
};

Ostrel::Buffer* fzPayloadOf(Ostrel::Packet* packet)
{
    return packet->GetPayload();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    static fzDatagramRig* rig = new fzDatagramRig();
    const uint8_t mode = data[0];
    ksApplyDatagramMode(mode, &rig->zlib, &rig->rc4);
    rig->socket->SetVDP((mode & ksDatagram_VDP) != 0);
    const uint32_t length = uint32_t(size - 1);
    Ostrel::Buffer* datagram = new Ostrel::Buffer(length);
    if (length > 0)
        datagram->WriteAt(data + 1, length, -1);
    Ostrel::InetAddress sender = Ostrel::InetAddress::InetAddress_FromText("10.0.0.9", 4000);
    Ostrel::PacketQueue incoming;
    const uint32_t count = rig->socket->ProcessReceived(datagram, sender, incoming);
    fzDatagramCheck(datagram->GetLength() == length);
    fzDatagramCheck(count == incoming.GetCount());
    fzDatagramCheck(count * 11 <= length);
    for (Ostrel::Packet* packet = incoming.Front(); packet != nullptr; packet = Ostrel::PacketQueue::Next(packet))
    {
        fzDatagramCheck(packet->m_peer == sender);
        fzDatagramCheck(Ostrel::Packet::StreamTypeOf(packet->m_source) <= Ostrel::StreamType::Highest);
        // A RAW packet is written as its payload alone: nothing to read back.
        if (packet->GetType() == Ostrel::PacketType::RAW)
            continue;
        Ostrel::ByteStream written;
        if (!packet->Serialize(written))
            continue;
        Ostrel::PacketIn* again = new Ostrel::PacketIn();
        uint32_t end = 0;
        fzDatagramCheck(again->Extract(written, &end));
        fzDatagramCheck(end == written.GetLength());
        fzDatagramCheck(again->m_source == packet->m_source && again->m_typeFlags == packet->m_typeFlags &&
                        again->m_sequenceId == packet->m_sequenceId && again->m_signature == packet->m_signature);
        fzDatagramCheck(fzPayloadOf(again)->IsEqual(*fzPayloadOf(packet)));
        again->Release();
    }
    incoming.Clear();
    datagram->Release();
    return 0;
}
