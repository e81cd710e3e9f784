// Reliable-UDP packets: the wire layout, the checksum, payload processing both ways, bundled
// datagrams, the reading of hostile datagrams, fragments, traces and signatures.

#include "TransportTestSupport.h"

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Diagnostics/WaterMark.h"
#include "kit/Plugins/RC4Encryption.h"
#include "kit/Plugins/ZLibCompression.h"
#include "kit/Transport/Reliable/Packet.h"
#include "kit/Transport/StreamSettings.h"

namespace
{
using kitTest::Bytes;
using Ostrel::Packet;
using Ostrel::PacketFlag;
using Ostrel::PacketIn;
using Ostrel::PacketOut;
using Ostrel::PacketType;

// Reads one packet from the datagram's position.
struct Extracted
{
    bool ok = false;
    // Offset in the datagram just past the packet, filled in by Extract. It can be valid although
    // ok is false, and that is what lets a caller step over a damaged packet to the next one in
    // the same datagram.
    uint32_t end = 0;
    Bytes payload;
    uint8_t type = 0;
};

// Runs Extract on a fresh packet and copies out what the tests compare, so no caller has to manage
// the PacketIn. The stream is passed by reference because a bundle is read by several calls on the
// same stream, with a Seek to the previous end in between.
Extracted ExtractFrom(Ostrel::ByteStream& datagram)
{
    PacketIn* packet = new PacketIn();
    // Extract names the sender in its log lines; the size field test expects exactly this address
    // and port in the message.
    packet->m_peer = Ostrel::InetAddress::InetAddress_FromText("10.0.0.9", 4000);
    Extracted out;
    out.ok = packet->Extract(datagram, &out.end);
    // Payload and type are copied before Release, since the packet may be gone after it.
    out.payload = kitTest::BytesOf(*packet->GetPayload());
    out.type = packet->GetType();
    packet->Release();
    return out;
}

Extracted ExtractBytes(const Bytes& bytes)
{
    Ostrel::Buffer* buffer = kitTest::BufferOf(bytes);
    Ostrel::ByteStream datagram(buffer);
    // Drops the creating reference at once, so from here on the buffer lives through the reference
    // the stream holds. Tests that need to look at the buffer after the read must build it
    // themselves and call ExtractFrom.
    buffer->Release();
    return ExtractFrom(datagram);
}

class KitPacket : public ::testing::Test
{
protected:
    // Builds a DATA packet with a distinct value in each header field, so that a swapped or
    // byte-reversed field shows in the output. The high four bits of the source byte are the
    // stream type: the default 0x13 means type 1, which picks the StreamSettings entry used, and
    // the destination keeps that type (0x12). The caller owns the returned reference and must
    // release it.
    PacketOut* Data(const Bytes& payload, uint8_t source = 0x13, uint8_t flags = 0)
    {
        PacketOut* packet = kitTransportTest::MakePacket(PacketType::DATA, flags, payload);
        packet->m_source = source;
        packet->m_destination = uint8_t((source & 0xF0) | 2);
        packet->m_sessionId = 0x11;
        packet->m_signature = 0xA1B2C3D4;
        packet->m_sequenceId = 0x0102;
        packet->m_partNumber = 7;
        return packet;
    }
    // The tests below change the shared StreamSettings, and several leave them changed at their
    // end. As a fixture member this object is built anew for each test and lives exactly as long
    // as that test.
    kitTransportTest::StreamSettingsScope settings;
};

TEST(KitPacketChecksum, HandWorkedVectors)
{
    // The checksum adds the bytes as little-endian 32-bit groups, then adds the four bytes of that
    // sum, the leftover bytes and the seed, keeping the low 8 bits. In the carry case 0x80 + 0x80
    // = 0x100, whose bytes give 0 + 1, and seed 1 makes 2; adding the bytes one by one would give
    // 1 instead. For remainder bytes only, 0xFE + 3 * 0xFF = 0x3FB, which leaves 0xFB.
    const struct
    {
        const char* name;
        Bytes bytes;
        uint8_t seed;
        uint8_t checksum;
    } cases[] = {
        // 0x04030201 + 0x08070605 = 0x0C0A0806; 0x10 + 0x09 + 0x0A + 0x06 + 0x08 + 0x0A + 0x0C.
        {"two groups and two bytes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0x10, 0x47},
        // The 32-bit sum wraps to 0.
        {"a wrapping sum", {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0}, 0, 0},
        // A carry into the second byte of the sum: 0x100.
        {"a carry", {0x80, 0, 0, 0, 0x80, 0, 0, 0}, 1, 2},
        {"remainder bytes only", {0xFF, 0xFF, 0xFF}, 0xFE, 0xFB},
        {"the seed alone", {}, 0x5A, 0x5A},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ostrel::Buffer::ComputeChecksum(c.bytes.data(), uint32_t(c.bytes.size()), c.seed), c.checksum);
    }
    // A checksum over no bytes equals the seed, 0 here, so comparing values could not turn this
    // buffer down. It is refused because it holds no checksum byte at all.
    Ostrel::Buffer empty;
    EXPECT_FALSE(empty.CheckChecksum(0)) << "an empty buffer never checks";
}

TEST_F(KitPacket, WireLayoutOfTheHeaders)
{
    PacketOut* data = Data({});
    const Bytes bytes = kitTransportTest::Serialized(*data);
    ASSERT_EQ(bytes.size(), 12u) << "10 header bytes, the part number, the checksum";
    // Multi-byte fields are little-endian: signature 0xA1B2C3D4 goes out as D4 C3 B2 A1 and
    // sequence id 0x0102 as 02 01. The last byte is left out here because it is the checksum,
    // compared on its own next.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end() - 1),
              (Bytes{0x13, 0x12, 0x02, 0x11, 0xD4, 0xC3, 0xB2, 0xA1, 0x02, 0x01, 0x07}));
    EXPECT_EQ(bytes.back(), Ostrel::Buffer::ComputeChecksum(bytes.data(), 11, 0));
    data->Release();

    // SYN carries a 4-byte connection signature at offset 10 where DATA has its one-byte part
    // number, hence 10 + 4 + 1 = 15 bytes. Byte 2 combines type and flags; SYN adds nothing to it,
    // so the 0x08 is the ACK flag alone.
    PacketOut* syn = kitTransportTest::MakePacket(PacketType::SYN, PacketFlag::ACK, {});
    syn->m_source = syn->m_destination = 0x31;
    syn->m_connectionSignature = 0x01020304;
    const Bytes synBytes = kitTransportTest::Serialized(*syn);
    ASSERT_EQ(synBytes.size(), 15u);
    EXPECT_EQ(synBytes[2], 0x08);
    EXPECT_EQ(Bytes(synBytes.begin() + 10, synBytes.begin() + 14), (Bytes{4, 3, 2, 1}));
    syn->Release();

    // A RAW packet goes out as its bare payload, with neither header nor checksum, and its wire
    // size has no overhead added.
    PacketOut* raw = kitTransportTest::MakePacket(PacketType::RAW, 0, {9, 9, 9});
    EXPECT_EQ(kitTransportTest::Serialized(*raw), (Bytes{9, 9, 9}));
    EXPECT_EQ(raw->GetWireSize(), 3u);
    raw->Release();

    PacketOut* user = kitTransportTest::MakePacket(PacketType::USER, 0, Bytes(100, 1));
    // The wire size counts a fixed 29 bytes on top of the payload, 100 + 29 here. It is not the
    // length of the serialized bytes: an empty DATA packet serializes to 12 bytes, yet its trace
    // line shows 29.
    EXPECT_EQ(user->GetWireSize(), 129u);
    // The type shares its byte with the flags, so AddFlags has to mask out the type bits; 0xFF
    // tries to set them all.
    user->AddFlags(0xFF);
    EXPECT_EQ(user->GetType(), PacketType::USER) << "adding flags keeps the type";
    EXPECT_TRUE(user->HasFlag(PacketFlag::ACK | PacketFlag::VDP));
    user->Release();
}

TEST_F(KitPacket, BundlingWritesTheSizeEvenForNoPayload)
{
    // With bundling on, a reader has to find where one packet ends and the next begins, so
    // HAS_SIZE is set without the caller asking for it. The two size bytes follow the part number
    // at offsets 11 and 12, giving 10 + 1 + 2 + 0 + 1 = 14 bytes.
    Ostrel::StreamSettings::Get(1).Bundling.Enable(0);
    PacketOut* empty = Data({}, 0x13);
    const Bytes bytes = kitTransportTest::Serialized(*empty);
    ASSERT_EQ(bytes.size(), 14u);
    EXPECT_EQ(bytes[2], uint8_t(PacketType::DATA) | uint8_t(PacketFlag::HAS_SIZE));
    EXPECT_EQ(bytes[11], 0);
    EXPECT_EQ(bytes[12], 0);
    EXPECT_TRUE(empty->IsBundlable());
    empty->Release();
    // Source 0x23 is stream type 2, whose settings were not touched.
    PacketOut* other = Data({1}, 0x23);
    EXPECT_FALSE(other->IsBundlable()) << "bundling is per stream type";
    other->Release();
}

TEST_F(KitPacket, TheSizeFieldMustStayWithinTheDatagram)
{
    // A packet with HAS_SIZE and a 3-byte payload, then its checksum.
    PacketOut* packet = Data({0xAA, 0xBB, 0xCC}, 0x13, PacketFlag::HAS_SIZE);
    Bytes bytes = kitTransportTest::Serialized(*packet);
    packet->Release();
    // The part number sits at offset 10, the size at 11 and 12, the payload at 13 to 15 and the
    // checksum at 16.
    ASSERT_EQ(bytes.size(), 17u);
    {
        const Extracted exact = ExtractBytes(bytes);
        EXPECT_TRUE(exact.ok) << "a size that reaches the checksum byte is accepted";
        EXPECT_EQ(exact.end, 17u);
        EXPECT_EQ(exact.payload, (Bytes{0xAA, 0xBB, 0xCC}));
    }
    Bytes past = bytes;
    // Raises the low byte of the size from 3 to 4, so the payload would take in offset 16, the
    // checksum byte. That is one byte too many, the smallest overrun there is.
    past[11] = 4;
    kitTest::LogCapture log;
    // The checksum was not recomputed after the change, yet the single line logged is about the
    // size: the field is judged before it is used to locate the checksum.
    const Extracted corrupted = ExtractBytes(past);
    EXPECT_FALSE(corrupted.ok);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(kitTransportTest::Message(log.Lines()[0]), "Corrupted Payload size field from 10.0.0.9:4000, ignoring the packet.");
}

TEST_F(KitPacket, BundledPacketsEachCheckAlone)
{
    // Both settings belong to type 1, the type of both packets. Bundling adds the size field that
    // separates them, and the key makes the checksum depend on more than the packet's bytes, so
    // reader and writer must share it.
    Ostrel::StreamSettings::Get(1).Bundling.Enable(0);
    Ostrel::StreamSettings::Get(1).SetChecksumKey("seed");
    PacketOut* first = Data({1, 2, 3, 4, 5});
    PacketOut* second = Data({6, 7});
    Bytes datagram = kitTransportTest::Serialized(*first);
    const size_t firstLength = datagram.size();
    const Bytes tail = kitTransportTest::Serialized(*second);
    datagram.insert(datagram.end(), tail.begin(), tail.end());
    first->Release();
    second->Release();

    // The test keeps its own reference until the end, because it reads the buffer's length after
    // the extraction. The datagram is 19 + 16 = 35 bytes: 14 bytes of framing per packet plus
    // payloads of 5 and 2.
    Ostrel::Buffer* buffer = kitTest::BufferOf(datagram);
    Ostrel::ByteStream stream(buffer);
    const Extracted one = ExtractFrom(stream);
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.end, firstLength);
    // While reading the first packet the length is cut to that packet's end. If it stayed cut, the
    // second packet would lie outside the buffer.
    EXPECT_EQ(buffer->GetLength(), datagram.size()) << "the length is restored";
    // Moving on is the caller's job: the next read starts wherever the stream stands.
    ASSERT_TRUE(stream.Seek(one.end));
    const Extracted two = ExtractFrom(stream);
    ASSERT_TRUE(two.ok);
    EXPECT_EQ(two.payload, (Bytes{6, 7}));
    EXPECT_EQ(two.end, datagram.size());
    buffer->Release();

    // A damaged byte in the first packet fails only the first; its end is still known.
    Bytes damaged = datagram;
    // Offset 14 is the second payload byte, so the flipped bit breaks the checksum but leaves the
    // size field at 11 and 12 intact. That is why the end can still be worked out as 19.
    damaged[14] ^= 0x40;
    Ostrel::Buffer* again = kitTest::BufferOf(damaged);
    Ostrel::ByteStream second_stream(again);
    const Extracted bad = ExtractFrom(second_stream);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.end, firstLength);
    ASSERT_TRUE(second_stream.Seek(bad.end));
    EXPECT_TRUE(ExtractFrom(second_stream).ok);
    again->Release();
}

TEST_F(KitPacket, StreamTypesAbove8AreRefusedWithAGoodChecksum)
{
    for (uint8_t type = 9; type <= 15; ++type)
    {
        SCOPED_TRACE(int(type));
        // The stream type is shifted into the high four bits, so type 9 gives source 0x91.
        PacketOut* packet = Data({1, 2}, uint8_t(type << 4 | 1));
        const Bytes bytes = kitTransportTest::Serialized(*packet);
        packet->Release();
        // Proves that the checksum is right, so the refusal that follows must come from the stream
        // type.
        EXPECT_EQ(bytes.back(), Ostrel::Buffer::ComputeChecksum(bytes.data(), uint32_t(bytes.size() - 1), 0));
        EXPECT_FALSE(ExtractBytes(bytes).ok);
    }
    PacketOut* eight = Data({1, 2}, 0x81);
    EXPECT_TRUE(ExtractBytes(kitTransportTest::Serialized(*eight)).ok);
    eight->Release();
}

TEST_F(KitPacket, HostileDatagramsNeverReadPastTheirEndNorKeepACutLength)
{
    // All packets below use source 0x11, type 1, so bundling gives them a size field. A cut packet
    // then contradicts its own size, and its refusal does not hang on a checksum mismatch, which
    // one value in 256 would miss.
    Ostrel::StreamSettings::Get(1).Bundling.Enable(0);
    for (const uint8_t type : {PacketType::SYN, PacketType::CONNECT, PacketType::DATA, PacketType::PING, PacketType::USER})
    {
        PacketOut* packet = kitTransportTest::MakePacket(type, 0, {1, 2, 3, 4, 5, 6});
        packet->m_source = packet->m_destination = 0x11;
        const Bytes whole = kitTransportTest::Serialized(*packet);
        packet->Release();
        EXPECT_TRUE(ExtractBytes(whole).ok);
        kitTest::LogCapture quiet;
        Ostrel::EventLog::SetLevel(7);
        // Tries each length from 0 up to one byte short of the whole packet, so the cut falls
        // inside each field in turn.
        for (size_t cut = 0; cut < whole.size(); ++cut)
        {
            SCOPED_TRACE(testing::Message() << "type " << int(type) << ", " << cut << " bytes");
            // The truncated bytes sit in a larger buffer: nothing after them may be read.
            Bytes storage(whole.begin(), whole.begin() + long(cut));
            Ostrel::Buffer* buffer = new Ostrel::Buffer(uint32_t(whole.size() + 16));
            buffer->WriteAt(storage.data(), uint32_t(storage.size()), 0);
            // Puts the genuine remaining bytes just past the buffer's length. A reader that
            // ignored the length would find a complete, valid packet there and succeed, which
            // would fail the test; with zeros there the overrun could go unnoticed.
            memcpy(buffer->GetContent() + cut, whole.data() + cut, whole.size() - cut);
            Ostrel::ByteStream stream(buffer);
            EXPECT_FALSE(ExtractFrom(stream).ok);
            // The length has to be put back on the failure paths too, not just after a good read.
            EXPECT_EQ(buffer->GetLength(), cut);
            buffer->Release();
        }
    }
    // A header that runs into the checksum byte: the checksum may match by chance, the packet
    // is still refused.
    const Bytes header = {0x11, 0x11, 0x02, 0, 0, 0, 0, 0, 0, 0};
    // Byte 2 is 0x02, DATA, which needs a part number after the 10 header bytes. The one byte
    // there is the checksum, so reading it as the part number leaves the stream past the end of
    // the content. The shortest DATA packet has 12 bytes; this one has 11.
    Bytes tight = header;
    tight.push_back(Ostrel::Buffer::ComputeChecksum(header.data(), 10, 0));
    kitTest::LogCapture log;
    EXPECT_FALSE(ExtractBytes(tight).ok);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(kitTransportTest::Message(log.Lines()[0]), "Buffer content size is smaller than the position of the byte stream.");
}

TEST_F(KitPacket, MissingFieldsAreNamed)
{
    // In each row the full 10-byte header is present but the next field does not fit: a SYN has 2
    // of 4 signature bytes, a DATA has no part number, and 0x44, with the HAS_SIZE bit 0x40, has 1
    // of 2 size bytes.
    const struct
    {
        Bytes bytes;
        const char* message;
    } cases[] = {
        {{0x11, 0x11, 0x00, 0, 0, 0, 0, 0, 0, 0, 1, 2}, "Unable to extract: ConnectionSignature"},
        {{0x11, 0x11, 0x02, 0, 0, 0, 0, 0, 0, 0}, "Unable to extract: PartNumber"},
        {{0x11, 0x11, 0x44, 0, 0, 0, 0, 0, 0, 0, 1}, "Unable to extract: PayloadSize"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        kitTest::LogCapture log;
        EXPECT_FALSE(ExtractBytes(c.bytes).ok);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(kitTransportTest::Message(log.Lines()[0]), c.message);
    }
    kitTest::LogCapture log;
    // Three bytes are fewer than the 10 of the header, so no field can be named.
    EXPECT_FALSE(ExtractBytes({0x11, 0x11, 0x04}).ok);
    EXPECT_FALSE(ExtractBytes({}).ok);
    EXPECT_TRUE(log.Lines().empty()) << "a short header is dropped silently";
}

TEST_F(KitPacket, PayloadsRoundTripPlainCompressedAndEncrypted)
{
    Ostrel::ZLibCompression zlib;
    Ostrel::RC4Encryption rc4;
    // The phrase has 20 characters, so 963 bytes are 48 repeats and 3 more characters: repetitive
    // enough that compression must shrink it.
    Bytes payload(963);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t("the quick brown fox "[i % 20]);
    const struct
    {
        const char* name;
        bool compress;
        bool encrypt;
    } cases[] = {{"plain", false, false}, {"compressed", true, false}, {"encrypted", false, true}, {"both", true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ostrel::StreamSettings& type3 = Ostrel::StreamSettings::Get(3);
        // The settings keep the addresses of zlib and rc4, so both objects have to outlive the
        // write and the read. Extraction looks up the same type 3 entry, which is how it knows
        // what to undo.
        type3.Compression = c.compress ? &zlib : nullptr;
        type3.Encryption = c.encrypt ? &rc4 : nullptr;
        PacketOut* packet = Data(payload, 0x31);
        const Bytes bytes = kitTransportTest::Serialized(*packet);
        // Compression and encryption must work on a copy, since a packet that is sent again has to
        // start from the plain payload.
        EXPECT_EQ(kitTest::BytesOf(*packet->GetPayload()), payload) << "the packet's own payload is unchanged";
        packet->Release();
        if (c.compress)
        {
            EXPECT_LT(bytes.size(), payload.size());
        }
        // Looks for the first 40 payload bytes, two full phrases, in the serialized form. They may
        // show up in the plain case alone; otherwise a configured transformation was skipped.
        const bool plainOnWire = std::search(bytes.begin(), bytes.end(), payload.begin(), payload.begin() + 40) != bytes.end();
        EXPECT_EQ(plainOnWire, !c.compress && !c.encrypt);
        const Extracted back = ExtractBytes(bytes);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.payload, payload);
    }
}

TEST_F(KitPacket, AFailedDecompressionIsLoggedWithItsCode)
{
    Ostrel::ZLibCompression zlib;
    // Compression is off while writing, so the crafted frame goes out as it stands with a correct
    // checksum. It is turned on before the read, so the failure comes from the decompression step.
    Ostrel::StreamSettings::Get(3).Compression = nullptr;
    // A frame that claims compression (ratio byte 3) over bytes that are no zlib stream.
    PacketOut* packet = Data({3, 0x11, 0x22, 0x33, 0x44}, 0x31);
    const Bytes bytes = kitTransportTest::Serialized(*packet);
    packet->Release();
    Ostrel::StreamSettings::Get(3).Compression = &zlib;
    kitTest::LogCapture log;
    EXPECT_FALSE(ExtractBytes(bytes).ok);
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(kitTransportTest::Message(log.Lines()[0]),
              "[[Error Code == Transport::DecompressionFailure (0x8005000c)]]   An error occured while decompressing "
              "received data.");
    EXPECT_EQ(kitTransportTest::Message(log.Lines()[1]), "It is possible that the compression algorithm used is not the same on the party's side. "
                              "See Network::UseCompressionAlgorithm.");
    EXPECT_EQ(kitTransportTest::Message(log.Lines()[2]), "If you use Trevnolt, you might have to specify -lzo option.");
}

TEST(KitPacketFragments, ThreeHundredFragmentsNumberAroundAndEndAtZero)
{
    std::vector<int> numbers;
    // Part numbers run from 1 to 255 and then start again at 1, skipping 0, which is kept for the
    // last fragment. Index 254 gives 255, index 255 gives 1, index 298 gives 44 and index 299, the
    // last, gives 0.
    for (uint32_t i = 0; i < 300; ++i)
        numbers.push_back(Packet::PartNumberOf(i, 300));
    std::vector<int> expected;
    for (int n = 1; n <= 255; ++n)
        expected.push_back(n);
    for (int n = 1; n <= 44; ++n)
        expected.push_back(n);
    expected.push_back(0);
    EXPECT_EQ(numbers, expected);
    // A packet in one piece is its own last fragment.
    EXPECT_EQ(Packet::PartNumberOf(0, 1), 0);
}

TEST_F(KitPacket, TraceLinesShowHeaderFields)
{
    PacketOut* packet = kitTransportTest::MakePacket(PacketType::DATA, PacketFlag::RELIABLE | PacketFlag::NEED_ACK, {});
    packet->m_sessionId = 7;
    packet->m_sequenceId = 42;
    // The columns are session id, sequence id and wire size, padded to five characters, then the
    // type and one fixed place per flag in the order R, A, W, V, blank when the flag is not set.
    EXPECT_STREQ(packet->BuildTraceLine().CStr(), "(    7)(   42)(   29) DATA       (R W ");
    // NEED_ACK gives a packet its resend timer; the SYN below is built without that flag and has
    // none.
    ASSERT_NE(packet->GetResendTimer(), nullptr);
    packet->Release();
    PacketOut* ack = kitTransportTest::MakePacket(PacketType::SYN, PacketFlag::ACK | PacketFlag::VDP, Bytes(3, 0x5E));
    ack->m_sequenceId = 65535;
    EXPECT_STREQ(ack->BuildTraceLine().CStr(), "(    0)(65535)(   32) SYN        ( A V");
    EXPECT_EQ(ack->GetResendTimer(), nullptr);

    // Traced only with all of the flags, or when the type traces its packets.
    kitTest::LogCapture trace(Ostrel::TraceLog::GetInstance());
    // The trace flags are global, so they are saved here and put back before the next ASSERT,
    // which could leave the test early.
    const uint32_t savedFlags = Ostrel::TraceLog::GetFlags();
    Ostrel::TraceLog::SetFlags(0);
    ack->Trace(Ostrel::PacketTraceFlag);
    EXPECT_TRUE(trace.Lines().empty());
    // The source of this packet was not set, and it is looked up under stream type 0.
    Ostrel::StreamSettings::Get(0).TracePackets = true;
    ack->Trace(Ostrel::PacketTraceFlag);
    Ostrel::StreamSettings::Get(0).TracePackets = false;
    Ostrel::TraceLog::SetFlags(Ostrel::PacketTraceFlag);
    ack->Trace(Ostrel::PacketTraceFlag);
    Ostrel::TraceLog::SetFlags(savedFlags);
    // Three calls to Trace but two lines: the first call had neither the flag nor the type
    // setting.
    ASSERT_EQ(trace.Lines().size(), 2u);
    EXPECT_EQ(trace.Lines()[1], "(    0)(65535)(   32) SYN        ( A V");
    ack->Release();
}

TEST_F(KitPacket, BundlingPartners)
{
    Ostrel::StreamSettings::Get(1).Bundling.Enable(0);
    PacketOut* a = Data({1}, 0x13);
    PacketOut* b = Data({2}, 0x13);
    PacketOut* c = Data({3}, 0x23);
    a->m_peer = b->m_peer = c->m_peer = kitTransportTest::Loopback(5000);
    a->m_localPort = b->m_localPort = c->m_localPort = 1;
    EXPECT_TRUE(b->CanBundleWith(*a));
    // Source 0x23 makes this packet type 2, for which bundling is off, although peer and port
    // match.
    EXPECT_FALSE(a->CanBundleWith(*c)) << "the previous packet must be bundlable";
    b->m_peer.SetPort(5001);
    EXPECT_FALSE(b->CanBundleWith(*a));
    // Puts the peer back so that the local port is the one difference in the next check.
    b->m_peer.SetPort(5000);
    b->m_localPort = 2;
    EXPECT_FALSE(b->CanBundleWith(*a));
    a->Release();
    b->Release();
    c->Release();
}

TEST(KitSignatures, KeyedRandomlyPerGeneratorAndStablePerPeer)
{
    const Ostrel::TransportSignatureGenerator one;
    const Ostrel::TransportSignatureGenerator two;
    ASSERT_TRUE(one.IsKeyed());
    const Ostrel::InetAddress a = Ostrel::InetAddress::InetAddress_FromText("10.0.0.1", 1000);
    // Differs from the first address in the port alone, and the third differs in the host alone,
    // so both parts must enter the signature.
    const Ostrel::InetAddress b = Ostrel::InetAddress::InetAddress_FromText("10.0.0.1", 1001);
    const Ostrel::InetAddress c = Ostrel::InetAddress::InetAddress_FromText("10.0.0.2", 1000);
    EXPECT_EQ(one.GenerateSignature(a), one.GenerateSignature(a));
    EXPECT_NE(one.GenerateSignature(a), one.GenerateSignature(b));
    EXPECT_NE(one.GenerateSignature(a), one.GenerateSignature(c));
    // Each generator has its own random key (the kit clock would give two made together the same).
    EXPECT_NE(one.GenerateSignature(a), two.GenerateSignature(a));
}

TEST(KitPacketQueue, HoldsAReferenceAndStampsTheTime)
{
    Ostrel::PacketQueue queue("Test Packet Queue");
    PacketOut* packet = kitTransportTest::MakePacket(PacketType::USER, 0, {1});
    // Counted after the packet was made, so it includes the packet; the last check therefore
    // expects one less.
    const uint32_t live = Packet::GetLiveCount();
    ASSERT_TRUE(queue.Push(packet));
    EXPECT_EQ(packet->GetRefCount(), 2);
    EXPECT_FALSE(packet->m_queuedTime.IsNull());
    EXPECT_FALSE(queue.Push(packet)) << "a packet sits in one queue at most";
    Ostrel::PacketQueue other;
    // The packet itself has to know that it is queued, since this second queue has no record of
    // it.
    EXPECT_FALSE(other.Push(packet));
    EXPECT_EQ(queue.GetWaterMark()->GetCurrent(), 1u);
    queue.Remove(packet);
    EXPECT_TRUE(packet->m_queuedTime.IsNull());
    // Back to 1 also shows that the two refused pushes took no reference.
    EXPECT_EQ(packet->GetRefCount(), 1);
    EXPECT_EQ(queue.GetWaterMark()->GetCurrent(), 0u);
    packet->Release();
    EXPECT_EQ(Packet::GetLiveCount(), live - 1);
}
}  // namespace
