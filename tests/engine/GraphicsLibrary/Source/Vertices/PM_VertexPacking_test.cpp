/*
 * Checks the conversions between floats and the packed forms used in vertices: halves, normalised
 * shorts and bytes, packed normals, colours and plain integers. Most expected values are exact bit
 * patterns, with the first value in the lowest bits. Rounding depends on the form: halves and
 * normalised bytes round, while normalised shorts and integers truncate. The tests are independent
 * except for the colour order, a global setting that its test has to put back to 0.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "PM_VertexPacking.h"
#include "TW_TestSupport.h"

TEST(PmVertexPacking, HalvesRoundAndFlushTinyValues)
{
    const struct
    {
        // 0.00009 is above the smallest normal half, 2^-14 or about 0.000061, and still becomes 0,
        // losing its sign as well. 1.0009765625 is 1 + 2^-10, one step of the mantissa.
        // 1.99951171875 lies midway between 0x3FFF and 2.
        float value;
        uint16_t half;
    } cases[] = {{1.0f, 0x3C00},
                 {-2.0f, 0xC000},
                 {0.00009f, 0},
                 {-0.00009f, 0},
                 {0.0f, 0},
                 {1.0009765625f, 0x3C01},
                 {0.5f, 0x3800},
                 {65504.0f, 0x7BFF},
                 {-0.0f, 0},
                 // The mantissa rounds half up and carries into the exponent.
                 {1.99951171875f, 0x4000}};
    for (const auto& c : cases)
        EXPECT_EQ(pmHalf_FromFloat(c.value), c.half) << c.value;
    EXPECT_EQ(pmFloat_FromHalf(0x3C00), 1.0f);
    EXPECT_EQ(pmFloat_FromHalf(0), 0.0f);
    EXPECT_EQ(pmFloat_FromHalf(0xC000), -2.0f);
    // -0 is not special: a tiny negative number.
    EXPECT_LT(pmFloat_FromHalf(0x8000), 0.0f);
}

TEST(PmVertexPacking, HalfGroupsKeepTheFirstValueLow)
{
    // 1 is 0x3C00 in the low half of the word and -2 is 0xC000 in the high half.
    EXPECT_EQ(pmHalf2_FromFloats(1.0f, -2.0f), 0xC0003C00u);
    uint32_t four[2];
    pmHalf4_FromFloats(1.0f, -2.0f, 0.5f, 0.0f, four);
    EXPECT_EQ(four[0], 0xC0003C00u);
    EXPECT_EQ(four[1], 0x00003800u);
    uint8_t six[6];
    pmHalf3_FromFloats(1.0f, -2.0f, 0.5f, six);
    // The same halves as bytes, each with its low byte first: 0x3C00 is stored as 00 3C.
    const uint8_t expected[6] = {0x00, 0x3C, 0x00, 0xC0, 0x00, 0x38};
    EXPECT_EQ(std::memcmp(six, expected, 6), 0);
    uint32_t xy = 0;
    uint16_t z = 0;
    pmHalf3_FromFloats(1.0f, -2.0f, 0.5f, &xy, &z);
    EXPECT_EQ(xy, 0xC0003C00u);
    EXPECT_EQ(z, 0x3800);
    float back[4];
    pmHalf4_ToFloats(four[0], four[1], back);
    EXPECT_EQ(back[0], 1.0f);
    EXPECT_EQ(back[1], -2.0f);
    EXPECT_EQ(back[2], 0.5f);
    EXPECT_EQ(back[3], 0.0f);
    pmHalf3_ToFloats(xy, z, back);
    EXPECT_EQ(back[2], 0.5f);
}

TEST(PmVertexPacking, ShortNormalisedTruncatesAndSignExtends)
{
    EXPECT_EQ(pmShortNormalised2_FromFloats(1.0f, -1.0f), 0x80017FFFu);
    // 0.5 * 32767 is 16383.5, and the fraction is cut off towards zero for both signs.
    EXPECT_EQ(pmShortNormalised_FromFloat(0.5f), 16383);
    EXPECT_EQ(pmShortNormalised_FromFloat(-0.5f), uint16_t(-16383));
    // -1 is stored as -32767, which is 0x8001, so the range is symmetric about 0.
    EXPECT_FLOAT_EQ(pmFloat_FromShortNormalised(0x8001), -1.0f);
    uint32_t four[2];
    pmShortNormalised4_FromFloats(1.0f, -1.0f, 0.0f, 1.0f, four);
    EXPECT_EQ(four[0], 0x80017FFFu);
    EXPECT_EQ(four[1], 0x7FFF0000u);
    float back[4];
    pmShortNormalised4_ToFloats(four[0], four[1], back);
    EXPECT_FLOAT_EQ(back[1], -1.0f);
    EXPECT_FLOAT_EQ(back[3], 1.0f);
    uint8_t six[6];
    pmShortNormalised3_FromFloats(1.0f, -1.0f, 0.0f, six);
    const uint8_t expected[6] = {0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(six, expected, 6), 0);
}

TEST(PmVertexPacking, PackedNormalsBorrowFromTheFieldsAbove)
{
    // The fields are added as signed numbers, not masked. -1 in x is -511, and the borrow sets all
    // the bits above it.
    EXPECT_EQ(pmDec3Normalised_FromFloats(-1.0f, 0.0f, 0.0f), 0xFFFFFE01u);
    EXPECT_EQ(pmDec3Normalised_FromFloats(1.0f, 0.0f, 0.0f), 511u);
    EXPECT_EQ(pmDec3Normalised_FromFloats(0.0f, 1.0f, 1.0f), 511u * 1024u + 511u * 1048576u);
    // The factors 2048 and 4194304 place fields of 11, 11 and 10 bits, so the scales are 1023,
    // 1023 and 511.
    EXPECT_EQ(pmPacked11_11_10_FromFloats(1.0f, 1.0f, 1.0f), 1023u + 1023u * 2048u + 511u * 4194304u);
    EXPECT_EQ(pmPacked11_11_10_FromFloats(0.0f, -1.0f, 0.0f), uint32_t(-1023 * 2048));
    float back[3];
    pmDec3Normalised_ToFloats(pmDec3Normalised_FromFloats(0.0f, 1.0f, -1.0f), back);
    EXPECT_FLOAT_EQ(back[0], 0.0f);
    EXPECT_FLOAT_EQ(back[1], 1.0f);
    EXPECT_FLOAT_EQ(back[2], -1.0f);
    pmPacked11_11_10_ToFloats(pmPacked11_11_10_FromFloats(1.0f, 0.5f, -1.0f), back);
    EXPECT_FLOAT_EQ(back[0], 1.0f);
    // 0.5 * 1023 is not whole, so up to one step is lost on the way.
    EXPECT_NEAR(back[1], 0.5f, 1.0f / 1023.0f);
    EXPECT_FLOAT_EQ(back[2], -1.0f);
}

TEST(PmVertexPacking, NormalisedBytesRoundHalfUp)
{
    // 0.5 * 255 is 127.5 and rounds up to 0x80.
    EXPECT_EQ(pmUByteNormalised_FromFloats(1.0f, 0.0f, 0.5f, 1.0f), 0xFF8000FFu);
    float back[4];
    pmUByteNormalised4_ToFloats(0x000000FFu, back);
    // Decoding takes off half a step, so bytes do not return exactly: 255 comes back just below 1
    // and 0 slightly negative.
    EXPECT_FLOAT_EQ(back[0], (255.0f - 0.5f) / 255.0f);
    EXPECT_LT(back[0], 1.0f);
    EXPECT_FLOAT_EQ(back[1], -0.5f / 255.0f);
    pmUByteNormalised2_ToFloats(0x8000u, back);
    EXPECT_FLOAT_EQ(back[1], 127.5f / 255.0f);
}

TEST(PmVertexPacking, ColourOrderTwoReversesTheBytes)
{
    twLogCapture log;
    EXPECT_EQ(pmColorOrder_Get(), 0);
    EXPECT_EQ(pmUByteNormalised_FromColor(0x11, 0x22, 0x33, 0x44), 0x44332211u);
    EXPECT_EQ(pmColor_FromUByteNormalised(0x44332211u), 0x33221144u);
    pmColorOrder_Set(1);
    // The floats are already on the 0 to 255 scale and are truncated: 17.9 gives 17, or 0x11.
    EXPECT_EQ(pmUByteNormalised_FromColorFloats(17.9f, 34.0f, 51.0f, 68.2f), 0x44332211u);
    pmColorOrder_Set(2);
    EXPECT_EQ(pmUByteNormalised_FromColor(0x11, 0x22, 0x33, 0x44), 0x11223344u);
    EXPECT_EQ(pmColor_FromUByteNormalised(0x44332211u), 0x44332211u);
    EXPECT_TRUE(log.Text().empty());
    // An unknown order packs like order 0 but unpacks the word unchanged, and each call logs a
    // message.
    pmColorOrder_Set(5);
    EXPECT_EQ(pmUByteNormalised_FromColor(0x11, 0x22, 0x33, 0x44), 0x44332211u);
    EXPECT_EQ(pmColor_FromUByteNormalised(0x44332211u), 0x44332211u);
    pmColorOrder_Set(0);
    EXPECT_EQ(twCountOf(log.Text(), "unsupported platform"), 2);
}

TEST(PmVertexPacking, IntegerFormsKeepTheLowBits)
{
    uint8_t bytes[3];
    pmUByte3_FromFloats(1.9f, -1.0f, 256.0f, bytes);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0);
    pmUByte2_FromInts(300, 7, bytes);
    // 300 - 256 = 44; values wrap and are not clamped.
    EXPECT_EQ(bytes[0], 44);
    EXPECT_EQ(bytes[1], 7);
    const float values[3] = {-1.5f, 70000.0f, 3.99f};
    uint16_t shorts[3];
    pmShort_FromFloats(values, 3, shorts);
    EXPECT_EQ(shorts[0], 0xFFFF);
    // Truncated first, then cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(shorts[1], uint16_t(70000));
    EXPECT_EQ(shorts[2], 3);
    int32_t ints[3];
    pmInt_FromFloats(values, 3, ints);
    EXPECT_EQ(ints[0], -1);
    EXPECT_EQ(ints[1], 70000);
}
