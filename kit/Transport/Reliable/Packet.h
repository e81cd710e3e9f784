#pragma once
// The reliable-UDP packet. On the wire (little-endian, no padding): Source, Destination (stream
// type in the high nibble, stream port in the low one), type and flags, session id, 32-bit
// signature, 16-bit sequence id; a 32-bit connection signature for SYN and CONNECT; a part number
// for DATA; a 16-bit payload size with HAS_SIZE; the payload (compressed, then encrypted, as the
// stream type's settings say); last a one-byte checksum seeded from the type's settings. A RAW
// packet is its payload alone. A datagram holds one packet or several back to back; only the
// last may leave out its size.
//
// Packets are reference counted and not locked: the transport's queues and the streams use them
// under the core lock.

#include <cstdint>

#include "kit/Core/Text/String.h"
#include "kit/Core/Time.h"
#include "kit/Core/RefCountedObject.h"
#include "kit/Transport/Addresses/InetAddress.h"

namespace Ostrel
{
class Buffer;
class ByteStream;
class HMACChecksum;
class PacketQueue;
class StreamSeal;

struct PacketType
{
    enum : uint8_t
    {
        SYN = 0,
        CONNECT = 1,
        DATA = 2,
        DISCONNECT = 3,
        PING = 4,
        USER = 5,
        ROUTE = 6,
        RAW = 7
    };
};

struct PacketFlag
{
    enum : uint8_t
    {
        ACK = 0x08,
        RELIABLE = 0x10,
        NEED_ACK = 0x20,
        HAS_SIZE = 0x40,
        // Placed after the framed part of a VDP datagram; no further meaning here.
        VDP = 0x80
    };
};

// The trace flag of the packets the transport queues and dispatches.
constexpr uint32_t PacketTraceFlag = 0x04000000;

class Packet : public RefCountedObject
{
public:
    // The kit's per-packet header allowance.
    static constexpr uint32_t HeaderAllowance = 29;

    Packet();
    ~Packet() override;

    virtual void Trace(uint32_t flags) = 0;

    uint8_t GetType() const { return m_typeFlags & 0x07; }
    // Only bits 3 to 7 of the argument are or-ed in.
    void AddFlags(uint8_t flags) { m_typeFlags = uint8_t(m_typeFlags | (flags & 0xF8)); }
    void SetTypeFlags(uint8_t type, uint8_t flags) { m_typeFlags = uint8_t((type & 0x07) | (flags & 0xF8)); }
    bool HasFlag(uint8_t mask) const { return (m_typeFlags & mask) != 0; }
    static uint8_t StreamTypeOf(uint8_t addressing) { return uint8_t(addressing >> 4); }

    // The payload (a reference is taken; null clears it).
    void SetPayload(Buffer* payload);
    Buffer* GetPayload() const { return m_payload; }
    // The seal of the packet's connection (a reference is taken; null clears it). A sealed
    // packet's payload goes out sealed, an empty one too, before compression and encryption.
    void SetSeal(StreamSeal* seal);
    StreamSeal* GetSeal() const { return m_seal; }
    // The header fields a seal authenticates, as on the wire (at most StreamSeal::MaxHeader
    // bytes); returns their count.
    uint32_t GetSealHeader(uint8_t* out) const;

    // Appends the packet to the stream, which must be empty (its checksum covers the stream's
    // bytes). False when a write fails or the payload outgrows its 16-bit size.
    bool Serialize(ByteStream& out);
    // The payload size plus the header allowance (the payload alone for RAW).
    uint32_t GetWireSize() const;
    bool IsBundlable() const;
    // The previous packet of the datagram is bundlable and goes to the same peer from the same port.
    bool CanBundleWith(const Packet& previous) const;
    bool IsReadyToSend() const;
    // "(%5d)(%5d)(%5d) " with session id, sequence id and wire size, the type column and the
    // R, A, W and V flag letters (header fields only).
    String BuildTraceLine() const;
    // Traces the line when all the flags are set in the trace log's, or the stream type of the
    // packet traces its packets.
    void TraceWith(uint32_t flags, uint8_t streamType) const;

    // The packets alive in the process.
    static uint32_t GetLiveCount();
    // The part number of fragment `index` (from 0) of a message of `count` fragments: 1 to 255
    // and round again, 0 for the last (and for a message of one).
    static uint8_t PartNumberOf(uint32_t index, uint32_t count)
    {
        return index + 1 >= count ? 0 : uint8_t(index % 255 + 1);
    }

    Packet* m_queueNext = nullptr;
    Packet* m_queuePrevious = nullptr;
    PacketQueue* m_queue = nullptr;
    uint8_t m_source = 0;
    uint8_t m_destination = 0;
    uint8_t m_typeFlags = 0;
    uint8_t m_sessionId = 0;
    uint32_t m_signature = 0;
    uint16_t m_sequenceId = 0;
    uint32_t m_connectionSignature = 0;
    uint8_t m_partNumber = 0;
    InetAddress m_peer;
    Time m_timeStamp;
    Time m_queuedTime;
    uint16_t m_localPort = 0;
    // Set when the packet may leave without waiting for the bundling delay.
    bool m_sendNow = false;

protected:
    Buffer* m_payload = nullptr;
    StreamSeal* m_seal = nullptr;
};

// The resend timer of a packet that needs an acknowledgement.
class ResendTimer : public RootObject
{
public:
    void SetTimeout(uint32_t milliseconds) { m_timeout = milliseconds; }
    uint32_t GetTimeout() const { return m_timeout; }
    void SetDeadlineIn(uint32_t milliseconds) { m_deadline = Time::GetTime().GetValue() + milliseconds; }
    void SetDeadline(Time deadline) { m_deadline = deadline; }
    Time GetDeadline() const { return m_deadline; }
    void ScheduleNextResend() { m_nextResend = Time::GetTime().GetValue() + m_timeout; }
    Time GetNextResend() const { return m_nextResend; }
    bool IsResendDue() const { return Time::GetTime().GetValue() > m_nextResend.GetValue(); }
    bool IsDeadlinePassed() const { return !m_deadline.IsNull() && Time::GetTime().GetValue() > m_deadline.GetValue(); }
    bool operator<(const ResendTimer& other) const { return m_nextResend.GetValue() < other.m_nextResend.GetValue(); }

private:
    uint32_t m_timeout = 0;
    Time m_nextResend;
    Time m_deadline;
};

class PacketOut : public Packet
{
public:
    // Type from the low 3 bits, flags from the high 5 bits; a reference on the payload; a resend
    // timer with NEED_ACK.
    PacketOut(void* endPoint, uint8_t type, uint8_t flags, Buffer* payload);
    ~PacketOut() override;
    void Trace(uint32_t flags) override { TraceWith(flags, StreamTypeOf(m_source)); }

    ResendTimer* GetResendTimer() const { return m_resendTimer; }
    void* GetEndPoint() const { return m_endPoint; }
    uint16_t m_sendCount = 0;

private:
    ResendTimer* m_resendTimer = nullptr;
    void* m_endPoint;
};

class PacketIn : public Packet
{
public:
    // An empty payload buffer of 1024 bytes.
    PacketIn();
    void Trace(uint32_t flags) override { TraceWith(flags, StreamTypeOf(m_destination)); }

    // Reads one packet from the stream's position (the sender is m_peer, for messages). `end`
    // receives the offset just past its checksum whenever its extent is known. Never reads past
    // the datagram; the buffer's length is the same afterwards on every path.
    bool Extract(ByteStream& datagram, uint32_t* end);
};

// Makes and checks packet signatures: HMAC-MD5, keyed with 16 random bytes at construction, over
// the peer's host-order address and port; the first four digest bytes. The key never leaves.
class TransportSignatureGenerator : public RootObject
{
public:
    TransportSignatureGenerator();
    ~TransportSignatureGenerator();
    TransportSignatureGenerator(const TransportSignatureGenerator&) = delete;
    TransportSignatureGenerator& operator=(const TransportSignatureGenerator&) = delete;

    uint32_t GenerateSignature(const InetAddress& peer) const;
    bool IsKeyed() const;

private:
    HMACChecksum* m_checksum;
};

// An intrusive list of packets with its count and an optional water mark. A packet sits in at most
// one queue; the queue holds a reference on each of its packets.
class PacketQueue : public RootObject
{
public:
    explicit PacketQueue(const char* waterMarkName = nullptr);
    ~PacketQueue();
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    // Nothing for a packet already in a queue; stamps the queued time.
    bool Push(Packet* packet);
    // Unlinks, clears the queued time and releases the queue's reference.
    void Remove(Packet* packet);
    Packet* Front() const { return m_head; }
    static Packet* Next(const Packet* packet) { return packet->m_queueNext; }
    uint32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_head == nullptr; }
    void Clear();
    class WaterMark* GetWaterMark() const { return m_waterMark; }

private:
    Packet* m_head = nullptr;
    Packet* m_tail = nullptr;
    uint32_t m_count = 0;
    class WaterMark* m_waterMark = nullptr;
};
}  // namespace Ostrel
