/*
 * Converts commands, datagram headers and voice records between structs and wire bytes, and
 * computes the checksum. The low four bits of a command's first byte choose both its size in the
 * table and its layout in the write and read switches, so these three must change together. The
 * functions keep no state besides constant tables. Only the voice record reader is given the
 * available length; the command and header functions rely on the caller for large enough buffers.
 */
#include "RUDP_Protocol.h"

#include <cstring>

namespace
{
// Indexed by command number; each size includes the four bytes common to all commands. 0 marks a
// number with no command, which the writer refuses.
const uint8_t kRudpCommandSizes[16] = {0, 8, 108, 104, 8, 4, 6, 8, 24, 8, 12, 16, 0, 0, 0, 0};

struct rudpCrcTable
{
    uint32_t entries[256];
    // Each entry is the effect of one byte leaving the top of the register, worked out over eight
    // shifts. For i = 1 the bit reaches the top after seven shifts and the eighth leaves the
    // polynomial itself, 0x04C11DB7.
    rudpCrcTable()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t value = i << 24;
            for (int step = 0; step < 8; ++step)
                value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
            entries[i] = value;
        }
    }
};

const rudpCrcTable s_rudpCrcTable;

// Fills bytes 4..39, the part both handshake commands share; the caller writes what lies before
// and after.
void WriteHandshake(const rudpProtocolCommand& c, uint8_t* out)
{
    rudp_write32be(out + 4, c.version);
    rudp_write16be(out + 8, c.outgoingPeerID);
    rudp_write16be(out + 10, c.mtu);
    rudp_write32be(out + 12, c.windowSize);
    rudp_write32be(out + 16, c.channelCount);
    rudp_write32be(out + 20, c.incomingBandwidth);
    rudp_write32be(out + 24, c.outgoingBandwidth);
    rudp_write32be(out + 28, c.packetThrottleInterval);
    rudp_write32be(out + 32, c.packetThrottleAcceleration);
    rudp_write32be(out + 36, c.packetThrottleDeceleration);
}

// Must use the same offsets as WriteHandshake.
void ReadHandshake(const uint8_t* in, rudpProtocolCommand* c)
{
    c->version = rudp_read32be(in + 4);
    c->outgoingPeerID = rudp_read16be(in + 8);
    c->mtu = rudp_read16be(in + 10);
    c->windowSize = rudp_read32be(in + 12);
    c->channelCount = rudp_read32be(in + 16);
    c->incomingBandwidth = rudp_read32be(in + 20);
    c->outgoingBandwidth = rudp_read32be(in + 24);
    c->packetThrottleInterval = rudp_read32be(in + 28);
    c->packetThrottleAcceleration = rudp_read32be(in + 32);
    c->packetThrottleDeceleration = rudp_read32be(in + 36);
}
}  // namespace

size_t rudp_protocol_command_size(uint8_t commandByte)
{
    // The mask strips the flags and keeps the index within 0..15: 0x86 is command 6, 6 bytes long.
    return kRudpCommandSizes[commandByte & RUDP_PROTOCOL_COMMAND_MASK];
}

size_t rudp_protocol_write_command(const rudpProtocolCommand& c, uint8_t* out)
{
    const size_t size = rudp_protocol_command_size(c.command);
    if (size == 0)
        return 0;
    std::memset(out, 0, size);
    // The byte goes out with its flags, while the switch below looks at the number alone.
    out[0] = c.command;
    out[1] = c.channelID;
    rudp_write16be(out + 2, c.reliableSequenceNumber);
    switch (c.Number())
    {
    case RUDP_PROTOCOL_COMMAND_ACKNOWLEDGE:
        rudp_write16be(out + 4, c.receivedReliableSequenceNumber);
        rudp_write16be(out + 6, c.receivedSentTime);
        break;
    case RUDP_PROTOCOL_COMMAND_CONNECT:
        WriteHandshake(c, out);
        std::memcpy(out + 40, &c.sessionID, 4);
        // The key follows the session word and ends the command: 44 + 64 = 108 bytes.
        std::memcpy(out + 44, c.publicKey, RUDP_PROTOCOL_PUBLIC_KEY_SIZE);
        break;
    case RUDP_PROTOCOL_COMMAND_VERIFY_CONNECT:
        WriteHandshake(c, out);
        // There is no session word in this reply, so the key starts at 40 and the command ends at
        // 104.
        std::memcpy(out + 40, c.publicKey, RUDP_PROTOCOL_PUBLIC_KEY_SIZE);
        break;
    case RUDP_PROTOCOL_COMMAND_DISCONNECT:
        rudp_write32be(out + 4, c.data);
        break;
    case RUDP_PROTOCOL_COMMAND_SEND_RELIABLE:
        // Just the length is written here; the payload itself is left to the caller.
        rudp_write16be(out + 4, c.dataLength);
        break;
    case RUDP_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        rudp_write16be(out + 4, c.unreliableSequenceNumber);
        rudp_write16be(out + 6, c.dataLength);
        break;
    case RUDP_PROTOCOL_COMMAND_SEND_FRAGMENT:
        rudp_write16be(out + 4, c.startSequenceNumber);
        rudp_write16be(out + 6, c.dataLength);
        rudp_write32be(out + 8, c.fragmentCount);
        rudp_write32be(out + 12, c.fragmentNumber);
        rudp_write32be(out + 16, c.totalLength);
        rudp_write32be(out + 20, c.fragmentOffset);
        break;
    case RUDP_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        rudp_write16be(out + 4, c.unsequencedGroup);
        rudp_write16be(out + 6, c.dataLength);
        break;
    case RUDP_PROTOCOL_COMMAND_BANDWIDTH_LIMIT:
        rudp_write32be(out + 4, c.incomingBandwidth);
        rudp_write32be(out + 8, c.outgoingBandwidth);
        break;
    case RUDP_PROTOCOL_COMMAND_THROTTLE_CONFIGURE:
        rudp_write32be(out + 4, c.packetThrottleInterval);
        rudp_write32be(out + 8, c.packetThrottleAcceleration);
        rudp_write32be(out + 12, c.packetThrottleDeceleration);
        break;
    // PING ends up here: it has nothing beyond the common four bytes.
    default:
        break;
    }
    return size;
}

void rudp_protocol_read_command(const uint8_t* in, rudpProtocolCommand* c)
{
    *c = rudpProtocolCommand();
    // The reset above leaves the fields that this command does not carry at zero, so nothing
    // survives from an earlier read into the same struct.
    c->command = in[0];
    c->channelID = in[1];
    c->reliableSequenceNumber = rudp_read16be(in + 2);
    switch (c->Number())
    {
    case RUDP_PROTOCOL_COMMAND_ACKNOWLEDGE:
        c->receivedReliableSequenceNumber = rudp_read16be(in + 4);
        c->receivedSentTime = rudp_read16be(in + 6);
        break;
    case RUDP_PROTOCOL_COMMAND_CONNECT:
        ReadHandshake(in, c);
        // Copied without a byte swap, as in the writer, so the word returns to its sender with the
        // same bytes in memory.
        std::memcpy(&c->sessionID, in + 40, 4);
        std::memcpy(c->publicKey, in + 44, RUDP_PROTOCOL_PUBLIC_KEY_SIZE);
        break;
    case RUDP_PROTOCOL_COMMAND_VERIFY_CONNECT:
        ReadHandshake(in, c);
        std::memcpy(c->publicKey, in + 40, RUDP_PROTOCOL_PUBLIC_KEY_SIZE);
        break;
    case RUDP_PROTOCOL_COMMAND_DISCONNECT:
        c->data = rudp_read32be(in + 4);
        break;
    case RUDP_PROTOCOL_COMMAND_SEND_RELIABLE:
        c->dataLength = rudp_read16be(in + 4);
        break;
    case RUDP_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        c->unreliableSequenceNumber = rudp_read16be(in + 4);
        c->dataLength = rudp_read16be(in + 6);
        break;
    case RUDP_PROTOCOL_COMMAND_SEND_FRAGMENT:
        c->startSequenceNumber = rudp_read16be(in + 4);
        c->dataLength = rudp_read16be(in + 6);
        c->fragmentCount = rudp_read32be(in + 8);
        c->fragmentNumber = rudp_read32be(in + 12);
        c->totalLength = rudp_read32be(in + 16);
        c->fragmentOffset = rudp_read32be(in + 20);
        break;
    case RUDP_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        c->unsequencedGroup = rudp_read16be(in + 4);
        c->dataLength = rudp_read16be(in + 6);
        break;
    case RUDP_PROTOCOL_COMMAND_BANDWIDTH_LIMIT:
        c->incomingBandwidth = rudp_read32be(in + 4);
        c->outgoingBandwidth = rudp_read32be(in + 8);
        break;
    case RUDP_PROTOCOL_COMMAND_THROTTLE_CONFIGURE:
        c->packetThrottleInterval = rudp_read32be(in + 4);
        c->packetThrottleAcceleration = rudp_read32be(in + 8);
        c->packetThrottleDeceleration = rudp_read32be(in + 12);
        break;
    // A number without a layout of its own leaves just the three common fields set.
    default:
        break;
    }
}

size_t rudp_protocol_write_header(const rudpProtocolHeader& header, uint8_t* out)
{
    rudp_write16le(out, header.length);
    // Bytes 2 and 3 are written as zero and skipped by the reader.
    out[2] = 0;
    out[3] = 0;
    // Stored as it stands: rudp_crc32 already returns a word whose bytes in memory are in wire
    // order, and a swap here would reverse them.
    std::memcpy(out + 4, &header.checksum, 4);
    rudp_write16be(out + 8, header.peerID);
    // The same flag decides the result of Size(). Without it bytes 10 and 11 are left untouched,
    // and the header ends at 10.
    if (header.peerID & RUDP_PROTOCOL_SENT_TIME_FLAG)
        rudp_write16be(out + 10, header.sentTime);
    return header.Size();
}

void rudp_protocol_read_header(const uint8_t* in, rudpProtocolHeader* header)
{
    header->length = rudp_read16le(in);
    std::memcpy(&header->checksum, in + 4, 4);
    header->peerID = rudp_read16be(in + 8);
    // Without the flag, bytes 10 and 11 are not part of the header, so they are ignored and the
    // time reads as 0.
    header->sentTime = (header->peerID & RUDP_PROTOCOL_SENT_TIME_FLAG) ? rudp_read16be(in + 10) : 0;
}

size_t rudp_protocol_write_voice_record(const rudpVoiceRecord& record, uint8_t* out)
{
    // The clamped length is also what goes on the wire, so the record stays consistent: a length
    // of 100 is sent as 80 and 96 bytes are returned.
    const uint32_t length = record.length > RUDP_VOICE_RECORD_PAYLOAD ? uint32_t(RUDP_VOICE_RECORD_PAYLOAD)
                                                                     : record.length;
    out[0] = 0;
    out[1] = 0;
    rudp_write16le(out + 2, record.fragmentWord);
    rudp_write32le(out + 4, length);
    // The player index is big-endian, unlike the other words of the record; the reader does the
    // same.
    rudp_write32be(out + 8, record.playerIndex);
    rudp_write32le(out + 12, record.masks);
    std::memcpy(out + RUDP_VOICE_RECORD_HEADER, record.payload, length);
    return RUDP_VOICE_RECORD_HEADER + length;
}

size_t rudp_protocol_read_voice_record(const uint8_t* in, size_t available, rudpVoiceRecord* record)
{
    // Must come first: the subtraction below is unsigned and would wrap if fewer than 16 bytes
    // were left.
    if (available < RUDP_VOICE_RECORD_HEADER)
        return 0;
    const uint32_t length = rudp_read32le(in + 4);
    // The first test keeps the copy within the payload array, the second within the input. With 40
    // bytes available and a claimed length of 30, only 24 remain after the header, so 0 is
    // returned.
    if (length > RUDP_VOICE_RECORD_PAYLOAD || available - RUDP_VOICE_RECORD_HEADER < length)
        return 0;
    *record = rudpVoiceRecord();
    // The record is reset and filled only after both checks, so a refused one leaves the caller's
    // struct as it was.
    record->fragmentWord = rudp_read16le(in + 2);
    record->length = length;
    record->playerIndex = rudp_read32be(in + 8);
    record->masks = rudp_read32le(in + 12);
    std::memcpy(record->payload, in + RUDP_VOICE_RECORD_HEADER, length);
    return RUDP_VOICE_RECORD_HEADER + length;
}

// The register carries over from piece to piece, so split data gives the same value as one joined
// block. No data at all gives 0.
uint32_t rudp_crc32_value(const rudpBuffer* buffers, size_t bufferCount)
{
    uint32_t value = 0xFFFFFFFFu;
    for (size_t i = 0; i < bufferCount; ++i)
    {
        const uint8_t* data = static_cast<const uint8_t*>(buffers[i].data);
        for (size_t n = 0; n < buffers[i].dataLength; ++n)
            value = ((value << 8) | data[n]) ^ s_rudpCrcTable.entries[value >> 24];
    }
    return ~value;
}

uint32_t rudp_crc32(const rudpBuffer* buffers, size_t bufferCount)
{
    uint8_t bytes[4];
    // For the value 0x12345678 the bytes are 12 34 56 78, so a little-endian host returns
    // 0x78563412. Compare this result with a checksum copied from a header, not with
    // rudp_crc32_value.
    rudp_write32be(bytes, rudp_crc32_value(buffers, bufferCount));
    uint32_t stored;
    std::memcpy(&stored, bytes, 4);
    return stored;
}
