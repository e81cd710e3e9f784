// The wire format: every command field by field, the header, voice records and the checksum.

#include "RUDP_Protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The buffer starts as the largest command's size filled with 0xEE, so a byte the writer skips
// shows up as 0xEE instead of passing for a zero. It is then cut to the size the writer returned,
// which is 0 for an invalid command.
std::vector<uint8_t> Written(const rudpProtocolCommand& command)
{
    std::vector<uint8_t> bytes(RUDP_PROTOCOL_LARGEST_COMMAND, 0xEE);
    const size_t size = rudp_protocol_write_command(command, bytes.data());
    bytes.resize(size);
    return bytes;
}

// Sets the fields of all command kinds at once, whatever the first byte says, so one filler serves
// the whole table. Neighbouring bytes differ, so a swapped order or a wrong width shows:
// dataLength 0x0203 has to appear as 02 03.
rudpProtocolCommand Filled(uint8_t first)
{
    rudpProtocolCommand c;
    c.command = first;
    c.channelID = 0x21;
    c.reliableSequenceNumber = 0x1234;
    c.receivedReliableSequenceNumber = 0xA1A2;
    c.receivedSentTime = 0xB1B2;
    c.version = 0x20090729;
    c.outgoingPeerID = 0x0102;
    c.mtu = 1400;
    c.windowSize = 0x8000;
    c.channelCount = 2;
    c.incomingBandwidth = 0x11223344;
    c.outgoingBandwidth = 0x55667788;
    c.packetThrottleInterval = 5000;
    c.packetThrottleAcceleration = 2;
    c.packetThrottleDeceleration = 3;
    // Copied as raw bytes, so the expected wire order DE AD BE EF holds on a machine of either
    // byte order.
    const uint8_t session[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    std::memcpy(&c.sessionID, session, 4);
    // Key bytes run 1, 2, 3 and so on, which lets the table check only the ends: in the 108-byte
    // command the key starts at offset 44 with 1 and ends at 107 with 64.
    for (int i = 0; i < RUDP_PROTOCOL_PUBLIC_KEY_SIZE; ++i)
        c.publicKey[i] = uint8_t(i + 1);
    c.data = 0x00000068;
    c.dataLength = 0x0203;
    c.unreliableSequenceNumber = 0x0405;
    c.unsequencedGroup = 0x0607;
    c.startSequenceNumber = 0x0809;
    c.fragmentCount = 0x0A0B0C0D;
    c.fragmentNumber = 0x01020304;
    c.totalLength = 0x05060708;
    c.fragmentOffset = 0x090A0B0C;
    return c;
}
}  // namespace

TEST(RudpProtocol, EveryCommandIsBuiltAndParsedFieldByField)
{
    // The low four bits of the first byte are the command number and the higher bits are flags, so
    // 0x84 and 0x44 share one layout. Multi-byte numbers are big-endian: mtu 1400 is 0x0578 and
    // appears as 05 78, interval 5000 is 0x1388 and appears as 13 88.
    const struct
    {
        uint8_t first;
        size_t size;
        // Bytes expected at given offsets (beyond the common 4-byte head).
        std::vector<std::pair<size_t, std::vector<uint8_t>>> bytes;
    } cases[] = {
        {0x01, 8, {{4, {0xA1, 0xA2, 0xB1, 0xB2}}}},
        {0x82, 108, {{4, {0x20, 0x09, 0x07, 0x29, 0x01, 0x02, 0x05, 0x78}}, {40, {0xDE, 0xAD, 0xBE, 0xEF, 1, 2}}, {107, {64}}}},
        {0x83, 104, {{8, {0x01, 0x02}}, {16, {0, 0, 0, 2, 0x11, 0x22, 0x33, 0x44}}, {36, {0, 0, 0, 3, 1}}, {103, {64}}}},
        {0x84, 8, {{4, {0, 0, 0, 0x68}}}},
        {0x44, 8, {{4, {0, 0, 0, 0x68}}}},
        {0x85, 4, {}},
        {0x86, 6, {{4, {0x02, 0x03}}}},
        {0x07, 8, {{4, {0x04, 0x05, 0x02, 0x03}}}},
        {0x88, 24, {{4, {0x08, 0x09, 0x02, 0x03, 0x0A, 0x0B, 0x0C, 0x0D, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}}},
        {0x49, 8, {{4, {0x06, 0x07, 0x02, 0x03}}}},
        {0x8A, 12, {{4, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}}}},
        {0x8B, 16, {{4, {0, 0, 0x13, 0x88, 0, 0, 0, 2, 0, 0, 0, 3}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.first));
        const rudpProtocolCommand command = Filled(c.first);
        EXPECT_EQ(rudp_protocol_command_size(c.first), c.size);
        const std::vector<uint8_t> bytes = Written(command);
        // Fatal on a mismatch, because the checks below index into the bytes by offset.
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(bytes[0], c.first);
        EXPECT_EQ(bytes[1], 0x21);
        EXPECT_EQ(bytes[2], 0x12);  // sequence number big-endian
        EXPECT_EQ(bytes[3], 0x34);
        for (const auto& expected : c.bytes)
            for (size_t i = 0; i < expected.second.size(); ++i)
                EXPECT_EQ(bytes[expected.first + i], expected.second[i]) << "offset " << expected.first + i;

        // Read back: the fields of the command's kind come back, written again they give the same bytes.
        rudpProtocolCommand read;
        // Writing the parsed command again and comparing bytes covers the fields that belong to
        // this kind, without a list here of which ones those are.
        rudp_protocol_read_command(bytes.data(), &read);
        EXPECT_EQ(Written(read), bytes);
        EXPECT_EQ(read.Number(), c.first & 0x0F);
    }
    // NONE and the numbers above the last are invalid.
    for (uint8_t invalid : {0x00, 0x0C, 0x8D, 0x0F})
    {
        // The number alone decides: 0x8D has a flag bit set but is still number 13, and the last
        // valid number is 11. Size 0 is the sign of an invalid command from both the size query
        // and the writer.
        EXPECT_EQ(rudp_protocol_command_size(invalid), 0u);
        uint8_t out[RUDP_PROTOCOL_LARGEST_COMMAND];
        rudpProtocolCommand command;
        command.command = invalid;
        EXPECT_EQ(rudp_protocol_write_command(command, out), 0u);
    }
}

TEST(RudpProtocol, HeaderWithAndWithoutSentTime)
{
    const uint8_t session[4] = {1, 2, 3, 4};
    rudpProtocolHeader header;
    header.length = 0x0123;
    std::memcpy(&header.checksum, session, 4);
    header.peerID = 0x8005;
    header.sentTime = 0xABCD;
    uint8_t out[12] = {};
    ASSERT_EQ(rudp_protocol_write_header(header, out), 12u);
    // The header mixes byte orders. The length 0x0123 is little-endian (23 01) and followed by two
    // zero bytes, the checksum is copied as it lies in memory, and the peer ID and sent time are
    // big-endian.
    const uint8_t expected[12] = {0x23, 0x01, 0, 0, 1, 2, 3, 4, 0x80, 0x05, 0xAB, 0xCD};
    EXPECT_EQ(0, std::memcmp(out, expected, 12));
    rudpProtocolHeader read;
    rudp_protocol_read_header(out, &read);
    EXPECT_EQ(read.length, 0x0123);
    EXPECT_EQ(read.checksum, header.checksum);
    EXPECT_EQ(read.sentTime, 0xABCD);

    header.peerID = RUDP_PROTOCOL_NO_PEER;  // no sent time: 10 bytes
    uint8_t shortOut[12] = {};
    EXPECT_EQ(rudp_protocol_write_header(header, shortOut), 10u);
    EXPECT_EQ(shortOut[8], 0x7F);
    EXPECT_EQ(shortOut[9], 0xFF);
    // The same struct is read into again and still holds 0xABCD from above, so a sent time of 0
    // shows that the reader clears the field when the header has none.
    rudp_protocol_read_header(shortOut, &read);
    EXPECT_EQ(read.Size(), 10u);
    EXPECT_EQ(read.sentTime, 0);
}

TEST(RudpProtocol, ChecksumOfTheShiftInForm)
{
    const struct
    {
        std::vector<std::vector<uint8_t>> pieces;
        uint32_t value;
    } cases[] = {
        {{{'a', 'b', 'c'}}, 0x48FAE09Cu},
        {{{'a'}, {}, {'b', 'c'}}, 0x48FAE09Cu},  // pieces join as one
        {{}, 0x00000000u},
        {{{}}, 0x00000000u},
    };
    for (const auto& c : cases)
    {
        std::vector<rudpBuffer> buffers;
        for (const auto& piece : c.pieces)
            buffers.push_back({const_cast<uint8_t*>(piece.data()), piece.size()});
        EXPECT_EQ(rudp_crc32_value(buffers.data(), buffers.size()), c.value);
        // The same checksum in two forms: the value is a plain number, while this one is arranged
        // for copying straight into a header, so 0x48FAE09C lies in memory as 48 FA E0 9C.
        const uint32_t stored = rudp_crc32(buffers.data(), buffers.size());
        uint8_t bytes[4];
        std::memcpy(bytes, &stored, 4);
        EXPECT_EQ(bytes[0], uint8_t(c.value >> 24));  // big-endian in memory
        EXPECT_EQ(bytes[3], uint8_t(c.value));
    }
    // Not the reflected CRC-32 of zlib (0x352441C2 for "abc").
    uint8_t abc[3] = {'a', 'b', 'c'};
    rudpBuffer one = {abc, 3};
    EXPECT_NE(rudp_crc32_value(&one, 1), 0x352441C2u);
}

TEST(RudpProtocol, VoiceRecords)
{
    rudpVoiceRecord record;
    record.fragmentWord = 0x1234;
    record.length = 3;
    record.playerIndex = 5;
    record.masks = 0x00020001;
    record.payload[0] = 9;
    record.payload[2] = 7;
    uint8_t out[RUDP_VOICE_RECORD_HEADER + RUDP_VOICE_RECORD_PAYLOAD] = {};
    ASSERT_EQ(rudp_protocol_write_voice_record(record, out), 19u);
    // The record is a 16-byte header and then only the payload bytes in use, hence 16 + 3 = 19.
    // The fragment word, length and masks are little-endian, but player index 5 ends up in byte
    // 11.
    const uint8_t head[16] = {0, 0, 0x34, 0x12, 3, 0, 0, 0, 0, 0, 0, 5, 1, 0, 2, 0};
    EXPECT_EQ(0, std::memcmp(out, head, 16));

    // Each refusal isolates one rule. With 200 bytes available, a claim of 81 would fit (16 + 81 =
    // 97), so only the 80-byte limit can refuse it; 16 + 80 = 96 is accepted.
    const struct
    {
        size_t available;
        uint32_t claimed;
        size_t taken;
    } cases[] = {
        {19, 3, 19},    // whole
        {18, 3, 0},     // runs past the data
        {15, 3, 0},     // not even a header
        {200, 81, 0},   // claims more than 80 bytes
        {96, 80, 96},   // the largest
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.available);
        // Never smaller than the 19 bytes copied in. The reader is told the shorter size
        // separately, so the truncated cases test its own bounds check.
        std::vector<uint8_t> data(c.available < 19 ? 19 : c.available, 0);
        std::memcpy(data.data(), out, 19);
        data[4] = uint8_t(c.claimed);
        rudpVoiceRecord read;
        EXPECT_EQ(rudp_protocol_read_voice_record(data.data(), c.available, &read), c.taken);
        if (c.taken)
        {
            EXPECT_EQ(read.playerIndex, 5u);
            EXPECT_EQ(read.masks, 0x00020001u);
            EXPECT_EQ(read.fragmentWord, 0x1234);
            EXPECT_EQ(read.payload[0], 9);
        }
    }
}
