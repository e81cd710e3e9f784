/*
 * Builds, reads and queues the packets of the reliable UDP transport. Serialize writes the header,
 * passes the payload through seal, compression and encryption, and closes with a checksum; Extract
 * verifies that checksum, then undoes encryption and compression, leaving a sealed payload sealed.
 * Both take their settings from the stream type in the source byte, so the two ends must agree on
 * them. Buffers, seals and queued packets are kept alive by reference counts, and PacketQueue
 * links packets through fields inside the packets themselves.
 */
#include "kit/Transport/Reliable/Packet.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Result.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Core/Diagnostics/WaterMark.h"
#include "kit/Plugins/CompressionAlgorithm.h"
#include "kit/Plugins/EncryptionAlgorithm.h"
#include "kit/Plugins/HMACChecksum.h"
#include "kit/Plugins/Key.h"
#include "kit/Transport/Security/StreamSeal.h"
#include "kit/Transport/StreamSettings.h"

namespace Ostrel
{
namespace
{
// Indexed by GetType, whose three-bit mask keeps the index within 0 to 7, so the order must follow
// PacketType. Each entry is padded to twelve characters to keep the flag letters in one column.
const char* const kPacketTypeColumns[] = {"SYN        (", "CONNECT    (", "DATA       (", "DISCONNECT (",
                                          "PING       (", "USER       (", "ROUTE      (", "RAW        ("};

// Atomic so that GetLiveCount can read it without taking PacketCountLock.
std::atomic<uint32_t> s_livePackets{0};

// Guards the shared packet water mark, which has no lock of its own.
CriticalSection& PacketCountLock()
{
    // Created on first use and never deleted, so a packet destroyed while the process shuts down
    // still finds a lock to take.
    static CriticalSection* lock = new CriticalSection();
    return *lock;
}

void LogExtractWarning(const char* text)
{
    // The text is passed as an argument to "%s", so a percent sign in it is not read as a format.
    if (EventLog::GetLevel() <= EventLog::Warning)
        EventLog::Log(EventLog::Warning, "%s", text);
}

// Puts a buffer's length back when it goes out of scope.
class LengthRestore
{
public:
    // The length is captured here, so the object must exist before the buffer is shortened.
    explicit LengthRestore(Buffer* buffer) : m_buffer(buffer), m_length(buffer->GetLength()) {}
    ~LengthRestore() { m_buffer->SetLength(m_length); }
    LengthRestore(const LengthRestore&) = delete;
    LengthRestore& operator=(const LengthRestore&) = delete;

private:
    Buffer* m_buffer;
    uint32_t m_length;
};

// Assembles bytes lowest first whatever the host's byte order: 34 12 gives 0x1234. The count may
// be at most 4, the width of the result, and the caller checks that the bytes exist.
uint32_t ReadLittle(const uint8_t* bytes, uint32_t count)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i)
        value |= uint32_t(bytes[i]) << (8 * i);
    return value;
}
}  // namespace

Packet::Packet()
{
    s_livePackets.fetch_add(1);
    ScopedCS hold(PacketCountLock());
    if (WaterMark* mark = KitStatistics::PacketQuantity())
        mark->Add(1);
}

// There are no queue links to undo: a queue holds a reference on its packets, so the count cannot
// reach zero while a packet is queued.
Packet::~Packet()
{
    if (m_payload != nullptr)
        m_payload->Release();
    if (m_seal != nullptr)
        m_seal->Release();
    s_livePackets.fetch_sub(1);
    ScopedCS hold(PacketCountLock());
    if (WaterMark* mark = KitStatistics::PacketQuantity())
        mark->Subtract(1);
}

uint32_t Packet::GetLiveCount()
{
    return s_livePackets.load();
}

void Packet::SetPayload(Buffer* payload)
{
    // The new reference comes first: if the same buffer is set again and this packet holds its
    // last reference, releasing first would destroy it.
    if (payload != nullptr)
        payload->AddRef();
    if (m_payload != nullptr)
        m_payload->Release();
    m_payload = payload;
}

void Packet::SetSeal(StreamSeal* seal)
{
    if (seal != nullptr)
        seal->AddRef();
    if (m_seal != nullptr)
        m_seal->Release();
    m_seal = seal;
}

// Must give the same bytes in the same order as the header writes in Serialize, or the seal would
// cover something other than what is sent. That is 10 bytes, plus 4 for SYN and CONNECT or 1 for
// DATA; the size field is not included.
uint32_t Packet::GetSealHeader(uint8_t* out) const
{
    uint32_t at = 0;
    out[at++] = m_source;
    out[at++] = m_destination;
    out[at++] = m_typeFlags;
    out[at++] = m_sessionId;
    for (uint32_t i = 0; i < 4; ++i)
        out[at++] = uint8_t(m_signature >> (8 * i));
    out[at++] = uint8_t(m_sequenceId);
    out[at++] = uint8_t(m_sequenceId >> 8);
    if (GetType() == PacketType::SYN || GetType() == PacketType::CONNECT)
        for (uint32_t i = 0; i < 4; ++i)
            out[at++] = uint8_t(m_connectionSignature >> (8 * i));
    if (GetType() == PacketType::DATA)
        out[at++] = m_partNumber;
    return at;
}

bool Packet::Serialize(ByteStream& out)
{
    // A seal makes even an empty payload count, because its sealed form has content. RAW is
    // excluded from that rule, so for RAW a true value means m_payload is set and not empty, and
    // the write below needs no null check.
    const bool hasPayload = (m_payload != nullptr && m_payload->GetLength() > 0) || (m_seal != nullptr && GetType() != PacketType::RAW);
    if (GetType() == PacketType::RAW)
        return !hasPayload || out.WriteBytes(m_payload->GetContent(), 1, m_payload->GetLength());
    StreamSettings& settings = StreamSettings::Get(StreamTypeOf(m_source));
    // Set before the type byte is written and before GetSealHeader runs, so the wire and the
    // sealed header carry the same flags.
    if (settings.Bundling.IsEnabled())
        m_typeFlags = uint8_t(m_typeFlags | PacketFlag::HAS_SIZE);
    // The checksum starts here, so bytes already in the stream do not enter it.
    const uint32_t start = out.GetLength();
    bool written = out.Write(m_source) && out.Write(m_destination) && out.Write(m_typeFlags) && out.Write(m_sessionId) &&
                   out.Write(m_signature) && out.Write(m_sequenceId);
    if (GetType() == PacketType::SYN || GetType() == PacketType::CONNECT)
        written = written && out.Write(m_connectionSignature);
    if (GetType() == PacketType::DATA)
        written = written && out.Write(m_partNumber);
    // Nothing is rolled back on failure: here and at the later returns, false can leave part of a
    // packet in the stream.
    if (!written)
        return false;
    if (hasPayload)
    {
        // Points at the latest form of the payload as each stage replaces it. The payload buffer
        // itself stays as it was, so the packet can be serialized again for a resend.
        const Buffer* body = m_payload;
        // A fresh counter for every transmission: a resend is not a replay.
        Buffer sealed(m_seal != nullptr ? (m_payload != nullptr ? m_payload->GetLength() : 0) + StreamSeal::Overhead +
                                              StreamSeal::ConnectPrefix
                                        : 0);
        if (m_seal != nullptr)
        {
            uint8_t header[StreamSeal::MaxHeader];
            const uint32_t headerSize = GetSealHeader(header);
            // Only the connecting side's CONNECT without ACK carries the prefix.
            const bool prefix =
                m_seal->IsConnectingSide() && GetType() == PacketType::CONNECT && !HasFlag(PacketFlag::ACK);
            const bool any = m_payload != nullptr && m_payload->GetLength() > 0;
            if (!m_seal->Seal(header, headerSize, any ? m_payload->GetContent() : nullptr, any ? m_payload->GetLength() : 0,
                              prefix, sealed))
                return false;
            body = &sealed;
        }
        // The work buffers only when the type processes its payloads.
        Buffer compressed(settings.Compression != nullptr ? body->GetLength() + 64 : 0);
        // Compression comes before encryption because Extract decrypts first and then
        // decompresses. Both calls report success as 0.
        if (settings.Compression != nullptr)
        {
            if (settings.Compression->CompressBuffer(*body, compressed) != 0)
                return false;
            body = &compressed;
        }
        Buffer encrypted(settings.Encryption != nullptr ? body->GetLength() + 64 : 0);
        if (settings.Encryption != nullptr)
        {
            if (settings.Encryption->Encrypt(*body, encrypted) != 0)
                return false;
            body = &encrypted;
        }
        if (HasFlag(PacketFlag::HAS_SIZE))
        {
            // This is the size of the processed body, not of the original payload, since Extract
            // needs it to find the checksum before decoding anything.
            if (body->GetLength() > 0xFFFF || !out.Write(uint16_t(body->GetLength())))
                return false;
        }
        if (!out.WriteBytes(body->GetContent(), 1, body->GetLength()))
            return false;
    }
    else if (HasFlag(PacketFlag::HAS_SIZE) && !out.Write(uint16_t(0)))
        return false;
    const uint8_t checksum =
        Buffer::ComputeChecksum(out.GetContentBuffer()->GetContent() + start, out.GetLength() - start, settings.ChecksumSeed);
    return out.Write(checksum);
}

// An estimate, not the length Serialize produces: the effect of compression and encryption is not
// counted and the header is a flat allowance. An unsealed 100-byte payload gives 129. A sealed
// CONNECT is charged for the prefix even when it goes out without one.
uint32_t Packet::GetWireSize() const
{
    const uint32_t payload = m_payload != nullptr ? m_payload->GetLength() : 0;
    if (GetType() == PacketType::RAW)
        return payload;
    const uint32_t seal = m_seal == nullptr ? 0
                          : StreamSeal::Overhead + (GetType() == PacketType::CONNECT ? StreamSeal::ConnectPrefix : 0);
    return payload + seal + HeaderAllowance;
}

// A RAW packet has no size field, so a reader could not tell where a following packet starts.
bool Packet::IsBundlable() const
{
    return GetType() != PacketType::RAW && StreamSettings::Get(StreamTypeOf(m_source)).Bundling.IsEnabled();
}

bool Packet::CanBundleWith(const Packet& previous) const
{
    return previous.IsBundlable() && previous.m_peer == m_peer && previous.m_localPort == m_localPort;
}

// RAW packets are not bundled and so have nothing to wait for. Others wait until the flush mark of
// their stream type reaches the time stamped by PacketQueue::Push.
bool Packet::IsReadyToSend() const
{
    if (GetType() == PacketType::RAW || m_sendNow)
        return true;
    return m_queuedTime.GetValue() <= StreamSettings::Get(StreamTypeOf(m_source)).Bundling.GetFlushMark().GetValue();
}

String Packet::BuildTraceLine() const
{
    char line[64];
    // Takes 38 characters when each number fits its five-character field, which leaves room in the
    // line for wider wire sizes.
    const int used = snprintf(line, sizeof(line), "(%5d)(%5d)(%5d) %s%c%c%c%c", int(m_sessionId), int(m_sequenceId),
                              int(GetWireSize()), kPacketTypeColumns[GetType()], HasFlag(PacketFlag::RELIABLE) ? 'R' : ' ',
                              HasFlag(PacketFlag::ACK) ? 'A' : ' ', HasFlag(PacketFlag::NEED_ACK) ? 'W' : ' ',
                              HasFlag(PacketFlag::VDP) ? 'V' : ' ');
    (void)used;
    return String(line);
}

void Packet::TraceWith(uint32_t flags, uint8_t streamType) const
{
    // Either condition is enough to trace. Testing first spares an untraced packet the formatting.
    if (!TraceLog::IsTraced(flags) && !StreamSettings::Get(streamType).TracePackets)
        return;
    const String line = BuildTraceLine();
    TraceLog::GetInstance()->Print("%s", line.CStr());
}

// ---------------------------------------------------------------------------------------------

PacketOut::PacketOut(void* endPoint, uint8_t type, uint8_t flags, Buffer* payload) : m_endPoint(endPoint)
{
    // Must precede the HasFlag test below. The timer depends on the flags given here: NEED_ACK
    // added later through AddFlags creates none, and GetResendTimer stays null.
    SetTypeFlags(type, flags);
    SetPayload(payload);
    if (HasFlag(PacketFlag::NEED_ACK))
        m_resendTimer = new ResendTimer();
}

PacketOut::~PacketOut()
{
    delete m_resendTimer;
}

PacketIn::PacketIn()
{
    // Extract writes into this buffer without a null check, so the payload must not be cleared
    // with SetPayload before it runs.
    m_payload = new Buffer(1024);
}

// Works on offsets and leaves the stream's position alone; the caller moves on with `end`. For a
// DATA packet at 0 with a size of 5, the payload starts at 10 + 1 + 2 = 13, the checksum sits at
// 18 and `end` becomes 19. On failure the header fields may already be overwritten.
bool PacketIn::Extract(ByteStream& datagram, uint32_t* end)
{
    Buffer* buffer = datagram.GetContentBuffer();
    // With at least one byte remaining, the unsigned subtraction below cannot wrap; later ones
    // hold because each advance follows a length check.
    if (buffer == nullptr || datagram.GetRemaining() == 0)
        return false;
    const uint32_t length = buffer->GetLength();
    const uint8_t* bytes = buffer->GetContent();
    uint32_t at = datagram.GetPosition();
    const uint32_t start = at;
    // Source, destination, type and flags, session id, signature, sequence id.
    if (length - at < 10)
        return false;
    m_source = bytes[at];
    m_destination = bytes[at + 1];
    m_typeFlags = bytes[at + 2];
    m_sessionId = bytes[at + 3];
    m_signature = ReadLittle(bytes + at + 4, 4);
    m_sequenceId = uint16_t(ReadLittle(bytes + at + 8, 2));
    at += 10;
    const uint8_t type = GetType();
    if (type == PacketType::SYN || type == PacketType::CONNECT)
    {
        if (length - at < 4)
        {
            LogExtractWarning("Unable to extract: ConnectionSignature");
            return false;
        }
        m_connectionSignature = ReadLittle(bytes + at, 4);
        at += 4;
    }
    if (type == PacketType::DATA)
    {
        if (length - at < 1)
        {
            LogExtractWarning("Unable to extract: PartNumber");
            return false;
        }
        m_partNumber = bytes[at];
        at += 1;
    }
    // Without a size field the packet runs to the end of the datagram, so no other can follow it.
    uint32_t packetEnd = length;
    if (HasFlag(PacketFlag::HAS_SIZE))
    {
        if (length - at < 2)
        {
            LogExtractWarning("Unable to extract: PayloadSize");
            return false;
        }
        const uint32_t size = ReadLittle(bytes + at, 2);
        at += 2;
        // The extra 1 is the checksum byte.
        packetEnd = at + size + 1;
        if (packetEnd > length)
        {
            if (EventLog::GetLevel() <= EventLog::Warning)
            {
                StringStream message;
                message << "Corrupted Payload size field from " << m_peer << ", ignoring the packet.";
                EventLog::Log(EventLog::Warning, "%s", message.CStr());
            }
            return false;
        }
    }
    // Stored before the checksum is tested, so a caller can step over a packet that fails from
    // here on. The earlier returns leave `end` untouched.
    if (end != nullptr)
        *end = packetEnd;
    // Declared before the shortening, so each return below restores the full length that the next
    // packet of a bundle is measured against.
    LengthRestore restore(buffer);
    buffer->SetLength(packetEnd);
    const uint8_t streamType = StreamTypeOf(m_source);
    // The nibble can hold values up to 15, so it is checked before it selects settings.
    if (streamType > StreamType::Highest)
        return false;
    StreamSettings& settings = StreamSettings::Get(streamType);
    // Compares the packet's last byte with a checksum of everything before it as sent, so a
    // mismatch is dropped before any decoding.
    if (Buffer::ComputeChecksum(bytes + start, packetEnd - start - 1, settings.ChecksumSeed) != bytes[packetEnd - 1])
        return false;
    const uint32_t payloadEnd = packetEnd - 1;
    // Reached only without a size field: a 10-byte PING whose last byte matches the checksum has
    // its payload start at 10 and its payload end at 9.
    if (at > payloadEnd)
    {
        LogExtractWarning("Buffer content size is smaller than the position of the byte stream.");
        return false;
    }
    m_payload->Clear();
    if (payloadEnd > at && !m_payload->WriteAt(bytes + at, payloadEnd - at, 0))
        return false;
    // Serialize neither compresses nor encrypts an empty unsealed payload, so there is nothing to
    // undo.
    if (m_payload->GetLength() == 0)
        return true;
    if (settings.Encryption != nullptr && settings.Encryption->Decrypt(*m_payload) != 0)
        return false;
    if (settings.Compression != nullptr)
    {
        // Decompression goes into a separate buffer, and the payload is replaced only once it has
        // succeeded.
        Buffer inflated(1024);
        if (settings.Compression->DecompressBuffer(*m_payload, inflated) != 0)
        {
            StringStream text;
            text << "[[Error Code == " << "Transport" << "::" << "DecompressionFailure" << " (" << StringStream::Hex
                 << uint32_t(0x8005000c) << StringStream::Dec << ")]]   "
                 << "An error occured while decompressing received data.";
            Result::Logged(EventLog::Error, 0x8005000c, "Packet", __LINE__, text);
            if (EventLog::GetLevel() <= EventLog::Fatal)
            {
                EventLog::Log(EventLog::Fatal, "%s",
                              "It is possible that the compression algorithm used is not the same on the party's side. "
                              "See Network::UseCompressionAlgorithm.");
                EventLog::Log(EventLog::Fatal, "%s", "If you use Trevnolt, you might have to specify -lzo option.");
            }
            return false;
        }
        m_payload->Assign(inflated);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

TransportSignatureGenerator::TransportSignatureGenerator() : m_checksum(new HMACChecksum())
{
    // Each generator makes its own key, so a signature can only be checked by the generator that
    // made it.
    const Key key(16u);
    if (m_checksum == nullptr || !m_checksum->SetKey(key))
    {
        if (EventLog::GetLevel() <= EventLog::Error)
            EventLog::Log(EventLog::Error, "%s", "TransportSignatureGenerator: no random key, packet signatures are 0");
    }
}

TransportSignatureGenerator::~TransportSignatureGenerator()
{
    delete m_checksum;
}

bool TransportSignatureGenerator::IsKeyed() const
{
    return m_checksum != nullptr && m_checksum->IsReady();
}

// The result depends on the key and the peer alone, so a check can recompute it and nothing is
// stored per peer.
uint32_t TransportSignatureGenerator::GenerateSignature(const InetAddress& peer) const
{
    if (!IsKeyed())
        return 0;
    const uint32_t ip = peer.GetIP();
    const uint16_t port = peer.GetPort();
    // Shifting fixes the layout on any host: address 0x0A000001 with port 0x1234 becomes 01 00 00
    // 0A 34 12.
    const uint8_t data[6] = {uint8_t(ip), uint8_t(ip >> 8), uint8_t(ip >> 16), uint8_t(ip >> 24), uint8_t(port),
                             uint8_t(port >> 8)};
    Buffer input(sizeof(data));
    input.WriteAt(data, sizeof(data), -1);
    Buffer digest(16);
    if (!m_checksum->ComputeChecksum(input, digest) || digest.GetLength() < 4)
        return 0;
    return ReadLittle(digest.GetContent(), 4);
}

// ---------------------------------------------------------------------------------------------

PacketQueue::PacketQueue(const char* waterMarkName)
{
    if (waterMarkName != nullptr)
        m_waterMark = new WaterMark(waterMarkName, true, 60000);
}

PacketQueue::~PacketQueue()
{
    // Must run before the water mark is deleted, since Remove still subtracts from it.
    Clear();
    delete m_waterMark;
}

bool PacketQueue::Push(Packet* packet)
{
    // A packet has one set of links, so entering a second queue would break the chain of the
    // first.
    if (packet == nullptr || packet->m_queue != nullptr)
        return false;
    packet->AddRef();
    packet->m_queue = this;
    packet->m_queueNext = nullptr;
    packet->m_queuePrevious = m_tail;
    if (m_tail != nullptr)
        m_tail->m_queueNext = packet;
    else
        m_head = packet;
    m_tail = packet;
    ++m_count;
    if (m_waterMark != nullptr)
        m_waterMark->Add(1);
    packet->m_queuedTime = Time::GetTime();
    return true;
}

void PacketQueue::Remove(Packet* packet)
{
    if (packet == nullptr || packet->m_queue != this)
        return;
    // A missing neighbour means the packet is at that end of the list, so the head or tail moves
    // instead. Removing a lone packet sets both to null.
    if (packet->m_queuePrevious != nullptr)
        packet->m_queuePrevious->m_queueNext = packet->m_queueNext;
    else
        m_head = packet->m_queueNext;
    if (packet->m_queueNext != nullptr)
        packet->m_queueNext->m_queuePrevious = packet->m_queuePrevious;
    else
        m_tail = packet->m_queuePrevious;
    packet->m_queueNext = nullptr;
    packet->m_queuePrevious = nullptr;
    packet->m_queue = nullptr;
    --m_count;
    if (m_waterMark != nullptr)
        m_waterMark->Subtract(1);
    packet->m_queuedTime.Clear();
    // Comes last because it may destroy the packet.
    packet->Release();
}

void PacketQueue::Clear()
{
    while (m_head != nullptr)
        Remove(m_head);
}
}  // namespace Ostrel
