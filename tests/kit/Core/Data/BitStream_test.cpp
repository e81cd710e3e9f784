// Bit marshalling: bit order within bytes, whole values, the Buffer form, short input and the
// text form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "kit/Core/Data/BitStream.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"

namespace
{
using Ostrel::BitStream;
using Ostrel::Buffer;
using kitTest::BufferOf;
using kitTest::Bytes;
using kitTest::BytesOf;

TEST(KitBitStream, BitsFillEachByteFromTheTop)
{
    BitStream stream;
    stream.WriteBit(true);
    stream.WriteBit(false);
    stream.WriteBit(true);
    stream.WriteByte(0xFF);
    EXPECT_EQ(stream.GetBitCount(), 11u);
    EXPECT_EQ(BytesOf(*stream.GetBuffer()), Bytes({0xBF, 0xE0}));

    // Read back from the start, across the byte boundary.
    stream.SetBitPosition(0);
    bool bits[3];
    uint8_t byte = 0;
    for (bool& bit : bits)
        ASSERT_TRUE(stream.ReadBit(bit));
    ASSERT_TRUE(stream.ReadByte(byte));
    EXPECT_TRUE(bits[0]);
    EXPECT_FALSE(bits[1]);
    EXPECT_TRUE(bits[2]);
    EXPECT_EQ(byte, 0xFF);
    EXPECT_FALSE(stream.ReadBit(bits[0]));
    EXPECT_TRUE(stream.HasError());
}

TEST(KitBitStream, ValuesAndBuffersKeepTheirBytes)
{
    BitStream stream;
    stream.Write(uint32_t(0x01020304));
    EXPECT_EQ(BytesOf(*stream.GetBuffer()), Bytes({4, 3, 2, 1}));
    EXPECT_EQ(stream.GetBitCount(), 32u);

    BitStream buffers;
    Buffer abc;
    abc.WriteAt("\xAA\xBB\xCC", 3, -1);
    buffers.WriteBuffer(abc);
    EXPECT_EQ(BytesOf(*buffers.GetBuffer()), Bytes({3, 0, 0, 0, 0xAA, 0xBB, 0xCC}));
    BitStream reader(buffers.GetBuffer());
    Buffer back(1);
    ASSERT_TRUE(reader.ReadBuffer(back));
    EXPECT_EQ(BytesOf(back), Bytes({0xAA, 0xBB, 0xCC}));
    EXPECT_FALSE(reader.HasError());

    // Off a byte boundary the same values go through bit by bit.
    BitStream shifted;
    shifted.WriteBool(true);
    shifted.WriteBuffer(abc);
    shifted.Write(uint32_t(0xDEADBEEF));
    BitStream shiftedReader(shifted.GetBuffer());
    bool flag = false;
    Buffer shiftedBack;
    uint32_t value = 0;
    ASSERT_TRUE(shiftedReader.ReadBool(flag));
    ASSERT_TRUE(shiftedReader.ReadBuffer(shiftedBack));
    ASSERT_TRUE(shiftedReader.Read(value));
    EXPECT_TRUE(flag);
    EXPECT_EQ(BytesOf(shiftedBack), Bytes({0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(value, 0xDEADBEEFu);

    // Partial bytes are placed from the top of the next destination byte.
    uint8_t three[2] = {0xFF, 0xFF};
    BitStream bitsReader(BufferOf({0xAB, 0xC0}));
    bitsReader.GetBuffer()->Release();
    ASSERT_TRUE(bitsReader.ReadBits(three, 11));
    EXPECT_EQ(three[0], 0xAB);
    EXPECT_EQ(three[1], 0xC0);
}

TEST(KitBitStream, ShortInputSetsTheFlagAndReadsNothing)
{
    Buffer* four = BufferOf({1, 2, 3, 4});
    BitStream stream(four);
    four->Release();
    EXPECT_EQ(stream.GetBitCount(), 32u);
    uint8_t destination[5] = {9, 9, 9, 9, 9};
    EXPECT_FALSE(stream.ReadBits(destination, 33));
    EXPECT_TRUE(stream.HasError());
    EXPECT_EQ(destination[0], 9);
    EXPECT_EQ(stream.GetBitPosition(), 0u);
    EXPECT_TRUE(stream.CanRead(32));

    // A length that announces more than remains: the flag, and the target is not reserved.
    for (const Bytes& input : {Bytes({4, 0, 0, 0, 1, 2, 3}), Bytes({0xFF, 0xFF, 0xFF, 0xFF}), Bytes({1, 0})})
    {
        Buffer* bytes = BufferOf(input);
        BitStream reader(bytes);
        bytes->Release();
        Buffer target(2);
        EXPECT_FALSE(reader.ReadBuffer(target));
        EXPECT_TRUE(reader.HasError());
        EXPECT_EQ(target.GetCapacity(), 2u);
        EXPECT_EQ(target.GetLength(), 0u);
    }
    // Clear drops the flag.
    stream.Clear();
    EXPECT_FALSE(stream.HasError());
    EXPECT_EQ(stream.GetBitCount(), 0u);
}

TEST(KitBitStream, ByteStreamsNestAsBuffers)
{
    Ostrel::ByteStream bytes;
    bytes.Write(uint16_t(0x0102));
    BitStream outer;
    outer.WriteByteStream(bytes);
    BitStream reader(outer.GetBuffer());
    BitStream inner;
    ASSERT_TRUE(reader.ReadBitStream(inner));
    EXPECT_EQ(inner.GetBitCount(), 16u);
    uint8_t read[2] = {};
    ASSERT_TRUE(inner.ReadBytes(read, 1, 2));
    EXPECT_EQ(read[0], 2);
    EXPECT_EQ(read[1], 1);
    // Equal bit streams: the same bytes and the same bit count.
    BitStream a;
    BitStream b;
    a.WriteByte(5);
    b.WriteByte(5);
    EXPECT_TRUE(a == b);
    b.WriteBit(false);
    EXPECT_FALSE(a == b);
}

TEST(KitBitStream, TextShowsAtMost128BitsInGroupsOfEight)
{
    BitStream empty;
    EXPECT_STREQ(empty.ToText().CStr(), "");

    BitStream stream;
    for (int i = 0; i < 16; ++i)
        stream.WriteByte(uint8_t(i == 0 ? 0xA5 : 0));
    stream.WriteBit(true);
    stream.WriteBit(true);
    EXPECT_EQ(stream.GetBitCount(), 130u);
    std::string expected = "Stream of 130 bits: 10100101 ";
    for (int i = 1; i < 16; ++i)
        expected += "00000000 ";
    expected += "...";
    EXPECT_EQ(std::string(stream.ToText().CStr()), expected);

    BitStream shortStream;
    shortStream.WriteBit(true);
    shortStream.WriteBit(false);
    EXPECT_STREQ(shortStream.ToText().CStr(), "Stream of 2 bits: 10");
}
}  // namespace
