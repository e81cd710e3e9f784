#pragma once
// The transport's wire format: datagram header, the twelve commands, voice records of the trailer
// and the checksum. Every field is built and parsed byte by byte; multi-byte command fields are
// big-endian, the length prefix and the voice words marked so are little-endian, and the session
// word is copied as it stands.

#include "RUDP_Socket.h"

#include <cstddef>
#include <cstdint>

enum
{
    RUDP_PROTOCOL_COMMAND_NONE = 0,
    RUDP_PROTOCOL_COMMAND_ACKNOWLEDGE = 1,
    RUDP_PROTOCOL_COMMAND_CONNECT = 2,
    RUDP_PROTOCOL_COMMAND_VERIFY_CONNECT = 3,
    RUDP_PROTOCOL_COMMAND_DISCONNECT = 4,
    RUDP_PROTOCOL_COMMAND_PING = 5,
    RUDP_PROTOCOL_COMMAND_SEND_RELIABLE = 6,
    RUDP_PROTOCOL_COMMAND_SEND_UNRELIABLE = 7,
    RUDP_PROTOCOL_COMMAND_SEND_FRAGMENT = 8,
    RUDP_PROTOCOL_COMMAND_SEND_UNSEQUENCED = 9,
    RUDP_PROTOCOL_COMMAND_BANDWIDTH_LIMIT = 10,
    RUDP_PROTOCOL_COMMAND_THROTTLE_CONFIGURE = 11,
    RUDP_PROTOCOL_COMMAND_COUNT = 12,
    RUDP_PROTOCOL_COMMAND_MASK = 0x0F,

    RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE = 0x80,
    RUDP_PROTOCOL_COMMAND_FLAG_UNSEQUENCED = 0x40,

    RUDP_PROTOCOL_SENT_TIME_FLAG = 0x8000,
    RUDP_PROTOCOL_PEER_ID_MASK = 0x7FFF,
    RUDP_PROTOCOL_NO_PEER = 0x7FFF,
    RUDP_PROTOCOL_MAXIMUM_PEER_ID = 0x7FFF,
    RUDP_PROTOCOL_PEER_CHANNEL = 0xFF,

    RUDP_PROTOCOL_HEADER_SIZE = 12,         // with a sent time
    RUDP_PROTOCOL_SHORT_HEADER_SIZE = 10,   // without
    RUDP_PROTOCOL_MINIMUM_DATAGRAM = 12,
    RUDP_PROTOCOL_MINIMUM_MTU = 576,
    RUDP_PROTOCOL_MAXIMUM_MTU = 4096,
    RUDP_HOST_DEFAULT_MTU = 1400,
    RUDP_PROTOCOL_MINIMUM_WINDOW_SIZE = 4096,
    RUDP_PROTOCOL_MAXIMUM_WINDOW_SIZE = 32768,
    RUDP_PROTOCOL_MINIMUM_CHANNEL_COUNT = 1,
    RUDP_PROTOCOL_MAXIMUM_CHANNEL_COUNT = 255,
    RUDP_PROTOCOL_MAXIMUM_PACKET_COMMANDS = 32,
    RUDP_BUFFER_MAXIMUM = 66,
    RUDP_PROTOCOL_RECEIVE_BUFFER = 4096,
    RUDP_PROTOCOL_FRAGMENT_OVERHEAD = 36,
    RUDP_PROTOCOL_LARGEST_COMMAND = 108,
    RUDP_PEER_UNSEQUENCED_WINDOW_SIZE = 128,
    RUDP_PROTOCOL_PUBLIC_KEY_SIZE = 64,

    RUDP_VOICE_RECORD_HEADER = 16,
    RUDP_VOICE_RECORD_PAYLOAD = 80,
};

// One command with every field of every kind; only those of its number travel.
struct rudpProtocolCommand
{
    uint8_t command = 0;    // number and flags, as on the wire
    uint8_t channelID = 0;
    uint16_t reliableSequenceNumber = 0;

    // ACKNOWLEDGE
    uint16_t receivedReliableSequenceNumber = 0;
    uint16_t receivedSentTime = 0;
    // CONNECT, VERIFY_CONNECT
    uint32_t version = 0;
    uint16_t outgoingPeerID = 0;
    uint16_t mtu = 0;
    uint32_t windowSize = 0;
    uint32_t channelCount = 0;
    uint32_t incomingBandwidth = 0;   // also BANDWIDTH_LIMIT
    uint32_t outgoingBandwidth = 0;
    uint32_t packetThrottleInterval = 0;  // also THROTTLE_CONFIGURE
    uint32_t packetThrottleAcceleration = 0;
    uint32_t packetThrottleDeceleration = 0;
    uint32_t sessionID = 0;   // opaque: copied byte for byte
    uint8_t publicKey[RUDP_PROTOCOL_PUBLIC_KEY_SIZE] = {};
    // DISCONNECT
    uint32_t data = 0;
    // payload commands
    uint16_t dataLength = 0;
    uint16_t unreliableSequenceNumber = 0;
    uint16_t unsequencedGroup = 0;
    uint16_t startSequenceNumber = 0;
    uint32_t fragmentCount = 0;
    uint32_t fragmentNumber = 0;
    uint32_t totalLength = 0;
    uint32_t fragmentOffset = 0;

    uint8_t Number() const { return uint8_t(command & RUDP_PROTOCOL_COMMAND_MASK); }
};

// Bytes of the command whose first byte is given (0 for NONE and the invalid numbers 12..15).
size_t rudp_protocol_command_size(uint8_t commandByte);

// Writes the command's fixed part (its size in bytes); returns the size, 0 for an invalid number.
size_t rudp_protocol_write_command(const rudpProtocolCommand& command, uint8_t* out);
// Reads a command's fixed part from at least rudp_protocol_command_size bytes.
void rudp_protocol_read_command(const uint8_t* in, rudpProtocolCommand* command);

// Datagram header.
struct rudpProtocolHeader
{
    uint16_t length = 0;       // bytes from offset 2 to the end of the command block
    uint32_t checksum = 0;     // session word (opaque) in plain mode
    uint16_t peerID = 0;       // with the sent-time flag in bit 15
    uint16_t sentTime = 0;
    size_t Size() const { return (peerID & RUDP_PROTOCOL_SENT_TIME_FLAG) ? RUDP_PROTOCOL_HEADER_SIZE
                                                                         : RUDP_PROTOCOL_SHORT_HEADER_SIZE; }
};

// Writes the header (10 or 12 bytes); returns its size.
size_t rudp_protocol_write_header(const rudpProtocolHeader& header, uint8_t* out);
// Reads a header from at least 12 bytes.
void rudp_protocol_read_header(const uint8_t* in, rudpProtocolHeader* header);

// A voice record of the trailer, in host order.
struct rudpVoiceRecord
{
    uint16_t fragmentWord = 0;
    uint32_t length = 0;        // payload bytes, at most 80
    uint32_t playerIndex = 0;
    uint32_t masks = 0;         // low half destination, high half served
    uint8_t payload[RUDP_VOICE_RECORD_PAYLOAD] = {};
};

// Writes a record (16 bytes and its payload); returns the bytes written.
size_t rudp_protocol_write_voice_record(const rudpVoiceRecord& record, uint8_t* out);
// Reads the record at in; 0 when fewer than its bytes are left or it claims more than 80 payload
// bytes, else the bytes it took.
size_t rudp_protocol_read_voice_record(const uint8_t* in, size_t available, rudpVoiceRecord* record);

// The transport's checksum over a list of pieces (polynomial 0x04C11DB7, bytes shifted in),
// returned so that storing it in memory gives the big-endian bytes of the value.
uint32_t rudp_crc32(const rudpBuffer* buffers, size_t bufferCount);
// The value itself.
uint32_t rudp_crc32_value(const rudpBuffer* buffers, size_t bufferCount);

// Byte helpers.
inline void rudp_write16be(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void rudp_write32be(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}
inline uint16_t rudp_read16be(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t rudp_read32be(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void rudp_write16le(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void rudp_write32le(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline uint16_t rudp_read16le(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t rudp_read32le(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
