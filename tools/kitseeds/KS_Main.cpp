// twkitseeds <byte stream folder> <bit stream folder>: writes the seeds of the kit stream fuzz
// targets with the kit's own writers: each seed is the list of reads (KS_StreamOps.h) followed by
// the bytes that the matching writes made.
// twkitseeds plugins <frame folder> <checksum folder> <key text folder>: the seeds of the payload
// plug-in targets: frames of the zlib plug-in, data signed by the checksum plug-ins
// (KS_ChecksumInput.h) and the text form of keys.
// twkitseeds transport <datagram folder> <station URL folder>: received datagrams as the kit's
// transport writes them, one per payload mode (KS_DatagramInput.h), and station URL texts.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KS_ChecksumInput.h"
#include "KS_DatagramInput.h"
#include "KS_StreamRecord.h"
#include "KS_StreamOps.h"
#include "kit/Core/Data/BitStream.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Data/Message.h"
#include "kit/Core/Result.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Core/Time.h"
#include "kit/Core/Data/qBuffer.h"
#include "kit/Plugins/Checksum/MD5/MD5Checksum.h"
#include "kit/Plugins/HMACChecksum.h"
#include "kit/Plugins/RC4Encryption.h"
#include "kit/Plugins/Key.h"
#include "kit/Plugins/ZLibCompression.h"
#include "kit/Transport/Reliable/Packet.h"

namespace
{
typedef std::vector<uint8_t> ksBytes;

bool ksWrite(const std::string& path, const ksBytes& head, const Ostrel::Buffer& payload)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    ok = ok && std::fwrite(payload.GetContent(), 1, payload.GetLength(), file) == payload.GetLength();
    return std::fclose(file) == 0 && ok;
}

// A byte-stream seed: the reads in order, and the writes that make their bytes.
class ksByteSeed
{
public:
    explicit ksByteSeed(uint8_t flags) : m_flags(flags) {}
    ksByteSeed& Op(ksByteOp op)
    {
        m_ops.push_back(op);
        return *this;
    }
    Ostrel::ByteStream& Stream() { return (m_flags & ksFlag_Message) != 0 ? m_message : m_plain; }
    Ostrel::Message& MessageStream() { return m_message; }
    bool Save(const std::string& path)
    {
        ksBytes head = {m_flags, uint8_t(m_ops.size())};
        head.insert(head.end(), m_ops.begin(), m_ops.end());
        Ostrel::Buffer* buffer = (m_flags & ksFlag_Message) != 0 ? m_message.GetBuffer() : m_plain.GetContentBuffer();
        return ksWrite(path, head, *buffer);
    }

private:
    uint8_t m_flags;
    ksBytes m_ops;
    Ostrel::ByteStream m_plain;
    Ostrel::Message m_message;
};

bool ksByteSeeds(const std::string& folder)
{
    Ostrel::Buffer blob;
    blob.WriteAt("\x01\x02\x03\x04\x05", 5, -1);
    bool ok = true;
    // Every scalar and text form in a plain stream.
    {
        ksByteSeed seed(0);
        Ostrel::ByteStream& s = seed.Stream();
        s.Write(uint8_t(0x7F)), seed.Op(ksByteOp_U8);
        s.Write(uint16_t(0x1234)), seed.Op(ksByteOp_U16);
        s.Write(uint32_t(0xDEADBEEF)), seed.Op(ksByteOp_U32);
        s.Write(uint64_t(0x0102030405060708ull)), seed.Op(ksByteOp_U64);
        s.WriteBool(true), seed.Op(ksByteOp_Bool);
        s.WriteTime(Ostrel::Time(123456789)), seed.Op(ksByteOp_Time);
        s.WriteResult(Ostrel::Result(0x8001000Fu)), seed.Op(ksByteOp_Result);
        s.WriteString(Ostrel::String("caf\xC3\xA9 au lait")), seed.Op(ksByteOp_String);
        s.WriteCString("short"), seed.Op(ksByteOp_CStringSmall);
        s.WriteCString("a longer name that fits in sixty-four"), seed.Op(ksByteOp_CStringLarge);
        s.WriteBuffer(blob), seed.Op(ksByteOp_Buffer);
        s.Write(uint32_t(3)), s.Write(uint32_t(10)), s.Write(uint32_t(20)), s.Write(uint32_t(30));
        seed.Op(ksByteOp_Count);
        ok = ok && seed.Save(folder + "/plain.bin");
    }
    // The same text over a Latin-1 connection.
    {
        Ostrel::SystemSetting::SetConnectionEncoding(0);
        ksByteSeed seed(ksFlag_Latin1);
        seed.Stream().WriteString(Ostrel::String("na\xC3\xAFve")), seed.Op(ksByteOp_String);
        seed.Stream().WriteCString("\xC3\xA9t\xC3\xA9"), seed.Op(ksByteOp_CStringSmall);
        ok = ok && seed.Save(folder + "/latin1.bin");
        Ostrel::SystemSetting::SetConnectionEncoding(1);
    }
    // A message with a qBuffer, an embedded message and a tail-form buffer.
    {
        ksByteSeed seed(ksFlag_Message);
        Ostrel::Message& m = seed.MessageStream();
        m.Write(uint32_t(0x0A0B0C0D)), seed.Op(ksByteOp_U32);
        Ostrel::qBuffer q(0, 16);
        q.Append("queued bytes", 12);
        m.WriteQBuffer(q), seed.Op(ksByteOp_QBuffer);
        Ostrel::Message inner;
        inner.WriteString(Ostrel::String("inner"));
        inner.Write(uint32_t(99));
        m.AppendMessage(inner), seed.Op(ksByteOp_Embedded);
        m.WriteBuffer(blob), seed.Op(ksByteOp_Tail);
        ok = ok && seed.Save(folder + "/message.bin");
    }
    return ok;
}

class ksBitSeed
{
public:
    ksBitSeed& Op(ksBitOp op)
    {
        m_ops.push_back(op);
        return *this;
    }
    Ostrel::BitStream& Stream() { return m_stream; }
    bool Save(const std::string& path)
    {
        ksBytes head = {uint8_t(m_ops.size())};
        head.insert(head.end(), m_ops.begin(), m_ops.end());
        return ksWrite(path, head, *m_stream.GetBuffer());
    }

private:
    ksBytes m_ops;
    Ostrel::BitStream m_stream;
};

bool ksBitSeeds(const std::string& folder)
{
    Ostrel::Buffer blob;
    blob.WriteAt("ticket", 6, -1);
    bool ok = true;
    {
        // Aligned: the form of tickets and handshake records.
        ksBitSeed seed;
        seed.Stream().Write(uint32_t(0x01020304)), seed.Op(ksBitOp_U32);
        seed.Stream().WriteBuffer(blob), seed.Op(ksBitOp_Buffer);
        seed.Stream().WriteByte(0x5A), seed.Op(ksBitOp_Byte);
        ok = ok && seed.Save(folder + "/aligned.bin");
    }
    {
        // Off the byte boundary, with a nested stream.
        ksBitSeed seed;
        seed.Stream().WriteBit(true), seed.Op(ksBitOp_Bit);
        const uint8_t bits[2] = {0xAB, 0xC8};
        seed.Stream().WriteBits(bits, 13), seed.Op(ksBitOp_Bits13);
        Ostrel::BitStream nested;
        nested.Write(uint32_t(7));
        Ostrel::Buffer* nestedBytes = nested.GetBuffer();
        seed.Stream().WriteBuffer(*nestedBytes), seed.Op(ksBitOp_Nested);
        seed.Stream().WriteByte(0xFF), seed.Op(ksBitOp_Byte);
        ok = ok && seed.Save(folder + "/shifted.bin");
    }
    return ok;
}
bool ksWriteBytes(const std::string& path, const ksBytes& bytes)
{
    Ostrel::Buffer none;
    return ksWrite(path, bytes, none);
}

ksBytes ksText(const char* text)
{
    return ksBytes(text, text + std::strlen(text));
}

bool ksPluginSeeds(const std::string& frames, const std::string& checksums, const std::string& keys)
{
    ksBytes payload = ksText("a remote call of a secure stream: ");
    for (int i = 0; i < 20; ++i)
        payload.insert(payload.end(), payload.begin(), payload.begin() + 16);
    ksBytes noise;
    uint32_t state = 12345;
    for (int i = 0; i < 300; ++i)
    {
        state = state * 1103515245u + 12345u;
        noise.push_back(uint8_t(state >> 24));
    }
    const std::pair<const char*, ksBytes> plains[] = {
        {"text", payload}, {"zeros", ksBytes(963, 0)}, {"noise", noise}, {"empty", ksBytes()}};
    bool ok = true;
    Ostrel::ZLibCompression zlib;
    for (const auto& plain : plains)
    {
        Ostrel::Buffer in, frame;
        if (!plain.second.empty())
            in.WriteAt(plain.second.data(), uint32_t(plain.second.size()), -1);
        ok = ok && zlib.Compress(in, frame) == 0 && ksWrite(frames + "/" + plain.first + ".bin", {}, frame);
    }

    // Data signed as the kit signs it: full MD5, MD5 folded to 4 bytes, HMAC-MD5 under a key.
    const ksBytes key = ksText("session key bytes");
    struct Signed
    {
        const char* name;
        uint8_t flags;
        uint8_t length;
    };
    for (const Signed& s : {Signed{"md5", 0, 16}, Signed{"md5folded", 0, 4}, Signed{"hmac", ksChecksum_HMAC, 16}})
    {
        Ostrel::MD5Checksum md5;
        Ostrel::HMACChecksum hmac;
        hmac.SetKey(Ostrel::Key(key.data(), uint32_t(key.size())));
        Ostrel::ChecksumAlgorithm& checksum = (s.flags & ksChecksum_HMAC) != 0
                                                  ? static_cast<Ostrel::ChecksumAlgorithm&>(hmac)
                                                  : static_cast<Ostrel::ChecksumAlgorithm&>(md5);
        checksum.SetChecksumLength(s.length);
        Ostrel::Buffer data;
        data.WriteAt(payload.data(), 64, -1);
        ok = ok && checksum.AppendChecksum(data);
        ksChecksumInput input;
        input.flags = s.flags;
        input.length = s.length;
        if ((s.flags & ksChecksum_HMAC) != 0)
            input.key = key;
        input.data.assign(data.GetContent(), data.GetContent() + data.GetLength());
        ok = ok && ksWriteBytes(checksums + "/" + s.name + ".bin", input.Write());
    }

    // Key texts: a digest-sized key and a short one.
    const uint8_t digest[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    const uint8_t shortKey[2] = {0x0a, 0xff};
    ok = ok && ksWriteBytes(keys + "/digest.txt", ksText(Ostrel::Key(digest, 16).ToString().CStr()));
    ok = ok && ksWriteBytes(keys + "/short.txt", ksText(Ostrel::Key(shortKey, 2).ToString().CStr()));
    return ok;
}
// The serialized bytes of a packet of stream type 1 under the current settings.
ksBytes ksPacket(uint8_t type, uint8_t flags, const ksBytes& payload)
{
    Ostrel::Buffer* body = nullptr;
    if (!payload.empty())
    {
        body = new Ostrel::Buffer(uint32_t(payload.size()));
        body->WriteAt(payload.data(), uint32_t(payload.size()), -1);
    }
    Ostrel::PacketOut* packet = new Ostrel::PacketOut(nullptr, type, flags, body);
    if (body != nullptr)
        body->Release();
    packet->m_source = 0x13;
    packet->m_destination = 0x12;
    packet->m_sessionId = 0x5A;
    packet->m_signature = 0x11223344;
    packet->m_sequenceId = 77;
    packet->m_connectionSignature = 0x55667788;
    packet->m_partNumber = 1;
    Ostrel::ByteStream out;
    packet->Serialize(out);
    packet->Release();
    return ksBytes(out.GetContentBuffer()->GetContent(), out.GetContentBuffer()->GetContent() + out.GetLength());
}

bool ksTransportSeeds(const std::string& datagrams, const std::string& urls)
{
    Ostrel::ZLibCompression zlib;
    Ostrel::RC4Encryption rc4;
    const ksBytes call = ksText("a remote call of a secure stream, a remote call of a secure stream");
    bool ok = true;
    for (const uint8_t mode : {0, 1, 2, 3, 4, 8, 9, 11, 12, 15})
    {
        ksApplyDatagramMode(mode, &zlib, &rc4);
        ksBytes datagram;
        if ((mode & ksDatagram_VDP) != 0)
            datagram = {0, 0};
        const ksBytes packets[] = {ksPacket(Ostrel::PacketType::DATA, Ostrel::PacketFlag::RELIABLE | Ostrel::PacketFlag::NEED_ACK, call),
                                   ksPacket(Ostrel::PacketType::SYN, 0, {}),
                                   ksPacket(Ostrel::PacketType::USER, 0, ksText("probe"))};
        // Without bundling a datagram holds one packet (only the last may leave out its size).
        const size_t count = (mode & ksDatagram_Bundling) != 0 ? 3 : 1;
        for (size_t i = 0; i < count; ++i)
            datagram.insert(datagram.end(), packets[i].begin(), packets[i].end());
        if ((mode & ksDatagram_VDP) != 0)
        {
            const uint32_t framed = uint32_t(datagram.size() - 2);
            datagram[0] = uint8_t(framed);
            datagram[1] = uint8_t(framed >> 8);
        }
        datagram.insert(datagram.begin(), mode);
        ok = ok && ksWriteBytes(datagrams + "/mode" + std::to_string(mode) + ".bin", datagram);
    }
    ksApplyDatagramMode(0, nullptr, nullptr);
    const char* const texts[] = {"prudp:/address=10.0.0.2;port=3074;sid=15;type=2",
                                 "udp:/address=127.0.0.1;port=1301",
                                 "prudps:/address=81.2.3.4;port=9103;CID=7;PID=1234;stream=3#name=value;x=1",
                                 "prudp:/"};
    for (size_t i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i)
        ok = ok && ksWriteBytes(urls + "/url" + std::to_string(i) + ".txt", ksText(texts[i]));
    return ok;
}
// Handshake, fragments, acknowledgements, a ping and a disconnect of one peer; the same
// interleaved with a second peer whose packets carry wrong signatures and sessions; routed DATA and
// a ROUTE (the routing target's type byte, then the route header and an inner datagram).
bool ksStreamSeeds(const std::string& prudp, const std::string& route)
{
    const uint8_t peer = 0x10;
    const std::vector<ksStreamRecord> one = {
        {peer, 0x20, 0, 7, 0, 0, 0, {}},
        {peer, 0x31, 0x5A, 1, 0, 3, 1, ksText("connect")},
        {peer, 0x32, 0x5A, 2, 1, 1, 0, ksText("first part ")},
        {peer, 0x32, 0x5A, 3, 0, 1, 0, ksText("last part")},
        {peer, 0x02, 0x5A, 0, 0, 1, 0, ksText("unreliable")},
        {peer, 0x0A, 0x5A, 1, 0, 1, 0, {}},
        {peer, 0x24, 0x5A, 1, 0, 1, 30, {}},
        {peer, 0x33, 0x5A, 4, 0, 1, 1, {}}};
    std::vector<uint8_t> onePeer, twoPeers;
    bool ok = true;
    for (const ksStreamRecord& record : one)
    {
        ok = ok && ksAppendStreamRecord(onePeer, record);
        ksStreamRecord other = record;
        other.peer = uint8_t(peer | 1);
        other.signatureMode = uint8_t(record.signatureMode ^ 1);
        other.session = uint8_t(record.session + 1);
        ok = ok && ksAppendStreamRecord(twoPeers, record) && ksAppendStreamRecord(twoPeers, other);
    }
    ok = ok && ksWriteBytes(prudp + "/onepeer.bin", onePeer) && ksWriteBytes(prudp + "/twopeers.bin", twoPeers);
    // Route header: 10.0.0.2:3074 (address as host order, little-endian), then the inner datagram.
    const ksBytes inner = ksPacket(Ostrel::PacketType::SYN, Ostrel::PacketFlag::NEED_ACK, {});
    ksBytes data = {0, 2, 0, 0, 10, 0x02, 0x0C};
    data.insert(data.end(), inner.begin(), inner.end());
    ksBytes routed = data;
    routed[0] = 1;
    return ok && ksWriteBytes(route + "/data.bin", data) && ksWriteBytes(route + "/route.bin", routed);
}
// A remote-call message with the kit's message writer: its bytes, length field first.
class ksCallMessage
{
public:
    ksCallMessage& Byte(uint8_t value) { return m_message.Write(value), *this; }
    ksCallMessage& Word(uint32_t value) { return m_message.Write(value), *this; }
    ksCallMessage& Text(const char* text) { return m_message.WriteString(Ostrel::String(text)), *this; }
    const Ostrel::Buffer& Bytes() { return *m_message.GetBuffer(); }
    // The body alone, after the length field.
    ksBytes Body()
    {
        const Ostrel::Buffer& all = Bytes();
        return ksBytes(all.GetContent() + Ostrel::Message::HeaderSize, all.GetContent() + all.GetLength());
    }

private:
    Ostrel::Message m_message;
};

// The broker target's seeds: its framing byte 0 (the bytes are the whole message, from the calls'
// end point), then a request or a response of each kind its protocols take. The calls it has
// outstanding are 1 (Echo of 100), 2 (Sum of 100) and 3 (Echo of 10).
bool ksCallSeeds(const std::string& broker, const std::string& remoteLog)
{
    const ksBytes raw{0};
    struct Seed
    {
        const char* name;
        ksCallMessage message;
    };
    std::vector<Seed> seeds(8);
    seeds[0].name = "echo_request.bin";
    seeds[0].message.Byte(0xE4).Word(7).Word(1).Word(5).Text("x");
    seeds[1].name = "sum_request.bin";
    seeds[1].message.Byte(0xE4).Word(8).Word(2).Word(3).Word(1).Word(2).Word(3);
    seeds[2].name = "echo_response.bin";
    seeds[2].message.Byte(0x64).Byte(1).Word(1).Word(0x8001).Word(5).Text("x");
    seeds[3].name = "sum_response.bin";
    seeds[3].message.Byte(0x64).Byte(1).Word(2).Word(0x8002).Word(3);
    seeds[4].name = "failure_response.bin";
    seeds[4].message.Byte(0x0A).Byte(0).Word(0x80030065).Word(3);
    seeds[5].name = "remote_log.bin";
    seeds[5].message.Byte(0x81).Word(9).Word(1).Text("a line the back end logs");
    seeds[6].name = "unknown_server.bin";
    seeds[6].message.Byte(0x95).Word(10).Word(1);
    seeds[7].name = "unknown_client.bin";
    seeds[7].message.Byte(0x0E).Byte(1).Word(1).Word(0x8001);
    bool ok = true;
    for (Seed& seed : seeds)
        ok = ok && ksWrite(broker + "/" + seed.name, raw, seed.message.Bytes());
    // The remote-log reader sees the body after the method id: one kit string.
    ksCallMessage line;
    line.Text("a line the back end logs\twith a tab");
    ksCallMessage empty;
    empty.Text("");
    return ok && ksWriteBytes(remoteLog + "/line.bin", line.Body()) && ksWriteBytes(remoteLog + "/empty.bin", empty.Body());
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "calls")
    {
        if (!ksCallSeeds(argv[2], argv[3]))
        {
            std::fprintf(stderr, "twkitseeds: cannot write the remote-call seeds\n");
            return 1;
        }
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "streams")
    {
        if (!ksStreamSeeds(argv[2], argv[3]))
        {
            std::fprintf(stderr, "twkitseeds: cannot write the stream seeds\n");
            return 1;
        }
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "transport")
    {
        if (!ksTransportSeeds(argv[2], argv[3]))
        {
            std::fprintf(stderr, "twkitseeds: cannot write the transport seeds\n");
            return 1;
        }
        return 0;
    }
    if (argc == 5 && std::string(argv[1]) == "plugins")
    {
        if (!ksPluginSeeds(argv[2], argv[3], argv[4]))
        {
            std::fprintf(stderr, "twkitseeds: cannot write the plug-in seeds\n");
            return 1;
        }
        return 0;
    }
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: twkitseeds <byte stream folder> <bit stream folder>\n"
                             "       twkitseeds plugins <frame folder> <checksum folder> <key text folder>\n"
                             "       twkitseeds transport <datagram folder> <station URL folder>\n"
                             "       twkitseeds streams <PRUDP stream folder> <routing folder>\n"
                             "       twkitseeds calls <broker folder> <remote log folder>\n");
        return 2;
    }
    if (!ksByteSeeds(argv[1]) || !ksBitSeeds(argv[2]))
    {
        std::fprintf(stderr, "twkitseeds: cannot write the seeds\n");
        return 1;
    }
    return 0;
}
