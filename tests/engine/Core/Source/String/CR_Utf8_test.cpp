#include <gtest/gtest.h>

#include <string>

#include "String/CR_Utf8.h"
#include "TW_TestSupport.h"

namespace
{
struct DecodeCase
{
    const char* bytes;
    size_t length;
    uint32_t codePoint; // when decoded
    size_t advance;     // 0: nothing decodes
};
} // namespace

TEST(utlUTF8Test, DecodeAcceptsWellFormedSequences)
{
    const DecodeCase cases[] = {
        {"A", 1, 0x41, 1},
        {"\x7f", 1, 0x7F, 1},
        {"\xc2\x80", 2, 0x80, 2},
        {"\xc3\xa9", 2, 0xE9, 2},
        {"\xdf\xbf", 2, 0x7FF, 2},
        {"\xe0\xa0\x80", 3, 0x800, 3},
        {"\xe2\x82\xac", 3, 0x20AC, 3},
        {"\xed\x9f\xbf", 3, 0xD7FF, 3},
        {"\xee\x80\x80", 3, 0xE000, 3},
        {"\xef\xbf\xbf", 3, 0xFFFF, 3},
        {"\xf0\x90\x80\x80", 4, 0x10000, 4},
        {"\xf0\x9f\x98\x80", 4, 0x1F600, 4},
        {"\xf4\x8f\xbf\xbf", 4, 0x10FFFF, 4},
        {"\xc3\xa9zz", 4, 0xE9, 2},
    };
    for (const DecodeCase& c : cases)
    {
        const utlUTF8Decoder decoder(c.bytes, c.bytes + c.length);
        uint32_t cp = 0xDEADBEEF;
        const char* next = decoder.Decode(c.bytes, cp);
        EXPECT_EQ(c.advance, size_t(next - c.bytes)) << testing::PrintToString(std::string(c.bytes, c.length));
        EXPECT_EQ(c.codePoint, cp);
    }
}

TEST(utlUTF8Test, DecodeRejectsInvalidAndOverlongSequences)
{
    const DecodeCase cases[] = {
        {"", 0, 0, 0},                   // at the end
        {"\x80", 1, 0, 0},               // continuation byte as lead
        {"\xbf", 1, 0, 0},
        {"\xc0\x80", 2, 0, 0},           // overlong NUL
        {"\xc1\xbf", 2, 0, 0},           // overlong 0x7F
        {"\xe0\x80\x80", 3, 0, 0},       // overlong 3-byte
        {"\xe0\x9f\xbf", 3, 0, 0},       // overlong 0x7FF
        {"\xf0\x80\x80\x80", 4, 0, 0},   // overlong 4-byte
        {"\xf0\x8f\xbf\xbf", 4, 0, 0},   // overlong 0xFFFF
        {"\xed\xa0\x80", 3, 0, 0},       // surrogate D800
        {"\xed\xbf\xbf", 3, 0, 0},       // surrogate DFFF
        {"\xf4\x90\x80\x80", 4, 0, 0},   // above U+10FFFF
        {"\xf5\x80\x80\x80", 4, 0, 0},
        {"\xf8\x88\x80\x80\x80", 5, 0, 0}, // 5-byte form
        {"\xff", 1, 0, 0},
        {"\xc3\x28", 2, 0, 0},           // bad continuation
        {"\xe2\x28\xa1", 3, 0, 0},
        {"\xe2\x82\x28", 3, 0, 0},
        {"\xf0\x9f\x98\x28", 4, 0, 0},
        {"\xc3", 1, 0, 0},               // cut by the end of the range
        {"\xe2\x82", 2, 0, 0},
        {"\xf0\x9f\x98", 3, 0, 0},
    };
    for (const DecodeCase& c : cases)
    {
        const utlUTF8Decoder decoder(c.bytes, c.bytes + c.length);
        uint32_t cp = 0xDEADBEEF;
        EXPECT_EQ(c.bytes, decoder.Decode(c.bytes, cp)) << testing::PrintToString(std::string(c.bytes, c.length));
        EXPECT_EQ(0xDEADBEEFu, cp) << "out is left alone";
        EXPECT_FALSE(utlUTF8_IsValid(c.bytes, c.bytes + c.length) && c.length > 0);
    }
}

TEST(utlUTF8Test, CountingAndByteSpans)
{
    const crString text("a\xc3\xa9" "b", false);
    EXPECT_EQ(3u, utlUTF8_CountCodePoints(text));
    EXPECT_EQ(2u, utlUTF8_GetByteSpan(text, 1, 2));
    EXPECT_EQ(4u, utlUTF8_GetByteSpan(text, 0, 3));
    EXPECT_EQ(3u, utlUTF8_GetByteSpan(text, 1, 3));
    EXPECT_EQ(0u, utlUTF8_GetByteSpan(text, 2, 2));
    EXPECT_EQ(0u, utlUTF8_GetByteSpan(text, 3, 3)) << "a start at the end spans nothing";

    // Undecodable bytes count as one code point each.
    const crString broken("x\xc3", false);
    EXPECT_EQ(2u, utlUTF8_CountCodePoints(broken));
    const crString mixed("\x80\x80\xe2\x82\xac\xff", false);
    EXPECT_EQ(4u, utlUTF8_CountCodePoints(mixed));
    EXPECT_EQ(3u, utlUTF8_GetByteSpan(mixed, 2, 3));
    EXPECT_EQ(0u, utlUTF8_CountCodePoints(crString()));
}

TEST(utlUTF8Test, ByteSpanCorrectsIndicesWithWarnings)
{
    const crString text("a\xc3\xa9" "b", false);
    twLogCapture log;
    EXPECT_EQ(1u, utlUTF8_GetByteSpan(text, -1, 1));
    EXPECT_NE(std::string::npos, log.Text().find("the startIndex less than 0, adjusting to 0."));
    log.Take();
    EXPECT_EQ(3u, utlUTF8_GetByteSpan(text, 1, 10));
    EXPECT_NE(std::string::npos, log.Text().find("the endIndex is greater than the string size"));
    log.Take();
    EXPECT_EQ(2u, utlUTF8_GetByteSpan(text, 2, 1));
    EXPECT_NE(std::string::npos, log.Text().find("the startIndex is greater than the endIndex, switching them around"));
}

TEST(utlUTF8Test, Validation)
{
    const std::string good = "plain \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80";
    EXPECT_TRUE(utlUTF8_IsValid(good.data(), good.data() + good.size()));
    EXPECT_TRUE(utlUTF8_IsValid(good.data(), good.data()));
    const std::string nak = "a\x15" "b";
    EXPECT_FALSE(utlUTF8_IsValid(nak.data(), nak.data() + nak.size())) << "21 stands for an undecodable byte";
    const std::string cut = good.substr(0, good.size() - 1);
    EXPECT_FALSE(utlUTF8_IsValid(cut.data(), cut.data() + cut.size()));
}

TEST(utlUTF8Test, EncodeLatin1)
{
    const struct
    {
        uint32_t code;
        unsigned char a, b;
    } cases[] = {{0x41, 0x41, 0x00}, {0x00, 0x00, 0x00}, {0x7F, 0x7F, 0x00}, {0x80, 0xC2, 0x80},
                 {0xE9, 0xC3, 0xA9}, {0xFF, 0xC3, 0xBF}};
    for (const auto& c : cases)
    {
        unsigned char out[2] = {0xAA, 0xAA};
        utlUTF8_EncodeLatin1(c.code, out);
        EXPECT_EQ(c.a, out[0]) << c.code;
        EXPECT_EQ(c.b, out[1]) << c.code;
        if (c.code >= 0x80)
        {
            const utlUTF8Decoder decoder(reinterpret_cast<const char*>(out), reinterpret_cast<const char*>(out) + 2);
            uint32_t cp = 0;
            decoder.Decode(reinterpret_cast<const char*>(out), cp);
            EXPECT_EQ(c.code, cp) << "round trip";
        }
    }
}
