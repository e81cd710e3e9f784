// Kit strings, the text stream, the text conversions, the converter and the tokenizer.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KitTestSupport.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Text/StringConversion.h"
#include "kit/Core/Text/StringStream.h"

namespace
{
using Ostrel::String;
using Ostrel::StringStream;

std::string Text(const String& s)
{
    return s.IsNull() ? std::string("<null>") : std::string(s.CStr());
}

TEST(KitString, ConstructionAssignmentAndOwnership)
{
    String empty;
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_EQ(empty.GetCapacity(), 1u);

    String null(static_cast<const char*>(nullptr));
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null.GetLength(), 0u);
    EXPECT_TRUE(null == empty);

    String hello("hello");
    EXPECT_EQ(hello.GetCapacity(), 6u);
    String copy(hello);
    EXPECT_NE(copy.CStr(), hello.CStr());  // buffers are never shared
    EXPECT_TRUE(copy == hello);

    const char* before = hello.CStr();
    hello = hello;
    EXPECT_EQ(hello.CStr(), before);
    hello = hello.CStr();
    EXPECT_EQ(hello.CStr(), before);

    // A text inside the own buffer is copied before the buffer goes.
    String tail("abcdef");
    tail = tail.CStr() + 3;
    EXPECT_EQ(Text(tail), "def");

    copy = nullptr;
    EXPECT_TRUE(copy.IsNull());
    String reserved("x");
    reserved.Reserve(40);
    EXPECT_EQ(reserved.GetCapacity(), 40u);
    EXPECT_EQ(reserved.GetLength(), 0u);
}

TEST(KitString, Operations)
{
    String text("Hello");
    const struct
    {
        const char* pattern;
        int32_t find;
        int32_t findNoCase;
    } finds[] = {{"lo", 3, 3}, {"LO", -1, 3}, {"", -1, -1}, {nullptr, -1, -1}, {"xyz", -1, -1}, {"Hello!", -1, -1}};
    for (const auto& f : finds)
    {
        EXPECT_EQ(text.Find(f.pattern), f.find) << (f.pattern ? f.pattern : "null");
        EXPECT_EQ(text.FindNoCase(f.pattern), f.findNoCase) << (f.pattern ? f.pattern : "null");
    }
    EXPECT_EQ(String("").Find("a"), -1);
    EXPECT_EQ(String(static_cast<const char*>(nullptr)).Find("a"), -1);

    EXPECT_EQ(Text(String("abc").Left(10)), "abc");
    EXPECT_EQ(Text(String("abc").Left(0)), "");
    EXPECT_EQ(Text(String("abc").Left(2)), "ab");
    EXPECT_EQ(Text(String(static_cast<const char*>(nullptr)).Left(3)), "");

    String upper("MiXeD 1");
    upper.ToUpper();
    EXPECT_EQ(Text(upper), "MIXED 1");
    upper.ToLower();
    EXPECT_EQ(Text(upper), "mixed 1");
    String null(static_cast<const char*>(nullptr));
    null.ToUpper();
    EXPECT_TRUE(null.IsNull());

    String formatted;
    formatted.Format("%s-%d", "id", 42);
    EXPECT_EQ(Text(formatted), "id-42");
    std::string big(5000, 'z');
    formatted.Format("%s", big.c_str());
    EXPECT_EQ(formatted.GetLength(), 4095u);
}

TEST(KitString, ConcatenationOfNullAndEmptySides)
{
    const String null(static_cast<const char*>(nullptr));
    const String empty("");
    const String a("a");
    const String b("bc");
    const struct
    {
        const String& left;
        const String& right;
        const char* result;  // null: the null string
    } cases[] = {
        {a, b, "abc"}, {a, null, "a"}, {null, a, "a"}, {null, null, nullptr},
        {empty, a, "a"}, {empty, null, nullptr}, {a, empty, "a"}, {empty, empty, ""},
    };
    for (const auto& c : cases)
    {
        const String sum = c.left + c.right;
        if (c.result == nullptr)
            EXPECT_TRUE(sum.IsNull()) << Text(c.left) << "+" << Text(c.right);
        else
            EXPECT_EQ(Text(sum), c.result) << Text(c.left) << "+" << Text(c.right);
    }
    EXPECT_EQ(Text(String("x") + "y"), "xy");
    EXPECT_EQ(Text("x" + String("y")), "xy");
    String grow("ab");
    grow += String("cd");
    EXPECT_EQ(Text(grow), "abcd");
    EXPECT_EQ(grow.GetCapacity(), 5u);
}

TEST(KitString, OrderIsOnUnsignedBytesWithNullAsEmpty)
{
    const String null(static_cast<const char*>(nullptr));
    const struct
    {
        String low;
        String high;
    } cases[] = {
        {String(""), String("a")},
        {String("ab"), String("abc")},
        {String("az"), String("a\xE9")},
        {String(static_cast<const char*>(nullptr)), String("a")},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(c.low < c.high) << Text(c.low) << " < " << Text(c.high);
        EXPECT_FALSE(c.high < c.low) << Text(c.high) << " < " << Text(c.low);
    }
    EXPECT_FALSE(null < String(""));
    EXPECT_FALSE(String("") < null);
}

TEST(KitStringStream, Formatting)
{
    const auto written = [](auto&& write) {
        StringStream stream;
        write(stream);
        return std::string(stream.CStr());
    };
    EXPECT_EQ(written([](StringStream& s) { s << true << " " << false; }), "true false");
    EXPECT_EQ(written([](StringStream& s) { s << StringStream::NoBoolAlpha << true; }), "1");
    EXPECT_EQ(written([](StringStream& s) { s << StringStream::NoBoolAlpha << StringStream::Hex << true; }), "0x1");
    EXPECT_EQ(written([](StringStream& s) { s << StringStream::Hex << 255u; }), "0xff");
    EXPECT_EQ(written([](StringStream& s) { s << StringStream::Hex << StringStream::NoShowBase << 255u; }), "ff");
    EXPECT_EQ(written([](StringStream& s) { s << StringStream::Hex << 255u << StringStream::Dec << " " << 255u; }),
              "0xff 255");
    EXPECT_EQ(written([](StringStream& s) { s << int32_t(-5) << " " << uint32_t(4000000000u); }), "-5 4000000000");
    EXPECT_EQ(written([](StringStream& s) { s << uint64_t(18446744073709551615ull); }), "18446744073709551615");
    EXPECT_EQ(written([](StringStream& s) { s << int64_t(-9000000000ll); }), "-9000000000");
    EXPECT_EQ(written([](StringStream& s) { s << StringStream::Hex << uint64_t(0x123456789ull); }), "0x123456789");
    EXPECT_EQ(written([](StringStream& s) { s << uint8_t(65); }), "65");
    EXPECT_EQ(written([](StringStream& s) { s << 1.5 << " " << 0.25f; }), "1.500000 0.250000");
    EXPECT_EQ(written([](StringStream& s) { s << reinterpret_cast<const void*>(uintptr_t(0xbeef)); }), "0xbeef");
    EXPECT_EQ(written([](StringStream& s) { s << static_cast<const char*>(nullptr); }), "(null)");
    EXPECT_EQ(written([](StringStream& s) { s << "a" << StringStream::Endl << String("b"); }), "a\nb");
    EXPECT_EQ(written([](StringStream& s) { s << String(static_cast<const char*>(nullptr)); }), "");
}

TEST(KitStringStream, GrowsByHalvesAndKeepsEveryByte)
{
    StringStream stream;
    EXPECT_EQ(stream.GetCapacity(), 256u);
    const std::string text(300, 'q');
    stream << text.c_str();
    EXPECT_EQ(stream.GetCapacity(), 384u);
    EXPECT_EQ(stream.GetLength(), 300u);
    EXPECT_EQ(std::string(stream.CStr()), text);

    // Numbers near the end of a buffer, with the hex prefix, never write past it.
    StringStream numbers;
    numbers << std::string(250, 'n').c_str() << StringStream::Hex << uint64_t(~0ull);
    EXPECT_EQ(std::string(numbers.CStr()).substr(250), "0xffffffffffffffff");
    EXPECT_GE(numbers.GetCapacity(), numbers.GetLength() + 1);

    // A double's whole text is kept, however long.
    StringStream huge;
    huge << 1e300;
    EXPECT_EQ(huge.GetLength(), 301u + 7u);

    StringStream other;
    other << "tail";
    stream << other;
    EXPECT_EQ(std::string(stream.CStr()).substr(300), "tail");
    stream << stream;
    EXPECT_EQ(stream.GetLength(), 608u);
    stream.Reset();
    EXPECT_EQ(stream.GetLength(), 0u);
    EXPECT_EQ(stream.GetCapacity(), 256u);
    EXPECT_STREQ(stream.CStr(), "");
}

TEST(KitTextConversion, Latin1AndUtf8)
{
    kitTest::LogCapture capture;
    Ostrel::EventLog::SetLevel(1);
    char out[24];
    const struct
    {
        const char* source;
        uint32_t size;
        const char* latin1;
    } toLatin1[] = {
        {"\xC3\xA9", 16, "\xE9"},
        {"a\xE2\x82\xAC" "b", 16, "a"},
        {"abcd", 3, "ab"},
        {"\xC3", 16, ""},       // a lead cut off by the terminator
        {"\x80z", 16, ""},      // a stray continuation byte
        {"\xC5\x93", 16, "\x53"},  // above 0xFF: the low 8 bits
    };
    for (const auto& c : toLatin1)
    {
        memset(out, 0x55, sizeof(out));
        Ostrel::Utf8ToLatin1(c.source, out, c.size);
        EXPECT_STREQ(out, c.latin1) << c.source;
        EXPECT_EQ(out[c.size], 0x55) << "wrote past the destination";
    }
    ASSERT_GE(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "Utf8ToLatin1: Index of bad character 1, char = 0xe2");

    const struct
    {
        const char* source;
        uint32_t size;
        const char* utf8;
    } toUtf8[] = {{"\xE9", 16, "\xC3\xA9"}, {"\xE9", 2, ""}, {"a\xE9", 3, "a"}, {"abc", 16, "abc"}};
    for (const auto& c : toUtf8)
    {
        memset(out, 0x55, sizeof(out));
        Ostrel::Latin1ToUtf8(c.source, out, c.size);
        EXPECT_STREQ(out, c.utf8) << c.source;
        EXPECT_EQ(out[c.size], 0x55);
    }
    EXPECT_EQ(Ostrel::GetNeededLatin1ToUtf8Size("abc"), 7u);

    // A size of 0 writes nothing.
    out[0] = 'k';
    Ostrel::Utf8ToLatin1("abc", out, 0);
    Ostrel::Latin1ToUtf8("abc", out, 0);
    EXPECT_EQ(out[0], 'k');
}

TEST(KitTextConversion, Utf16AndUtf8)
{
    char bytes[16];
    const char16_t text[] = {u'a', 0xE9, 0x20AC, 0};
    EXPECT_EQ(Ostrel::GetNeededUtf8BufferSize(text), 7u);
    EXPECT_EQ(Ostrel::UnicodeToUtf8(text, bytes, sizeof(bytes)), 6u);
    EXPECT_STREQ(bytes, "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(Ostrel::UnicodeToUtf8(text, bytes, 5), 3u);  // the euro sign does not fit
    EXPECT_STREQ(bytes, "a\xC3\xA9");

    char16_t wide[8];
    EXPECT_EQ(Ostrel::Utf8ToUnicode("a\xC3\xA9\xE2\x82\xAC", wide, 8), 3u);
    EXPECT_EQ(wide[0], u'a');
    EXPECT_EQ(wide[1], 0xE9);
    EXPECT_EQ(wide[2], 0x20AC);
    EXPECT_EQ(wide[3], 0);
    EXPECT_EQ(Ostrel::GetNeededWideCharBufferSize("a\xC3\xA9\xE2\x82\xAC"), 4u);
    EXPECT_EQ(Ostrel::Utf8ToUnicode("", wide, 8), 0u);
    EXPECT_EQ(Ostrel::Utf8ToUnicode("ab\xF0\x9F\x98\x80z", wide, 8), 2u);  // stops at a 4-byte sequence
    EXPECT_EQ(wide[2], 0);
    EXPECT_EQ(Ostrel::Utf8ToUnicode("abcdef", wide, 3), 2u);
    EXPECT_EQ(wide[2], 0);
}

TEST(KitTextConversion, Hex)
{
    uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(Ostrel::HexToBytes("0A1F", bytes, 2));
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0x1F);
    bytes[1] = 0xEE;
    EXPECT_TRUE(Ostrel::HexToBytes("0A1", bytes, 4));  // the odd digit is ignored
    EXPECT_EQ(bytes[1], 0xEE);

    const struct
    {
        const char* text;
        uint32_t size;
    } refused[] = {{"0a1f", 4}, {"0A1F", 1}, {"G0", 4}, {"0 ", 4}, {"00zz", 4}};
    for (const auto& r : refused)
    {
        uint8_t untouched[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_FALSE(Ostrel::HexToBytes(r.text, untouched, r.size)) << r.text;
        for (uint8_t b : untouched)
            EXPECT_EQ(b, 0xEE) << r.text << ": nothing is written";
    }

    char text[8];
    const uint8_t data[3] = {0x00, 0xAB, 0x7F};
    EXPECT_FALSE(Ostrel::BytesToHex(data, 3, text, 6));
    EXPECT_TRUE(Ostrel::BytesToHex(data, 3, text, 7));
    EXPECT_STREQ(text, "00AB7F");
    EXPECT_EQ(Ostrel::HexDigitValue('F'), 15u);
    EXPECT_EQ(Ostrel::HexDigitValue('7'), 7u);

    char copy[4];
    Ostrel::CopyText("abcdef", copy, sizeof(copy));
    EXPECT_STREQ(copy, "abc");
}

TEST(KitStringConverter, RoundTripsLatin1)
{
    Ostrel::StringConverter converter(4);
    EXPECT_EQ(converter.GetCapacity(), 12);
    converter.SetFromLatin1("caf\xE9", true);
    EXPECT_EQ(converter.GetCapacity(), 9);
    EXPECT_STREQ(converter.GetBuffer(), "caf\xC3\xA9");
    char latin1[8];
    converter.ToLatin1(latin1, sizeof(latin1), true);
    EXPECT_STREQ(latin1, "caf\xE9");
    EXPECT_EQ(converter.Truncate(3), 3u);
    EXPECT_STREQ(converter.GetBuffer(), "ca");
    Ostrel::StringConverter none(0);
    EXPECT_EQ(none.GetBuffer(), nullptr);
}

TEST(KitTokenizer, SplitsAtRunsOfDelimiters)
{
    const struct
    {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    } cases[] = {
        {"   two words  ", " ", {"two", "words"}},
        {"09-11-2009", "-", {"09", "11", "2009"}},
        {"--12-3--", "-", {"12", "3"}},
        {"", "-", {}},
        {"----", "-", {}},
        {"a,b;c", ",;", {"a", "b", "c"}},
    };
    for (const auto& c : cases)
    {
        Ostrel::Tokenizer tokens(c.text, c.delimiters);
        ASSERT_EQ(tokens.GetCount(), c.tokens.size()) << c.text;
        for (uint32_t i = 0; i < tokens.GetCount(); ++i)
            EXPECT_EQ(tokens[i], c.tokens[i]) << c.text;
        EXPECT_EQ(tokens[tokens.GetCount()], nullptr);
    }
    Ostrel::Tokenizer byChar("1-2", '-');
    EXPECT_EQ(byChar.GetCount(), 2u);

    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "t ";
    Ostrel::Tokenizer capped(many.c_str(), " ");
    EXPECT_EQ(capped.GetCount(), Ostrel::Tokenizer::MaxTokens);
}
}  // namespace
