// Byte marshalling: the bytes of every core type, the growth of both byte containers, and what
// reads of short, hostile or damaged input do.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Data/Message.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Core/Data/qBuffer.h"

namespace
{
using Ostrel::Buffer;
using Ostrel::ByteStream;
using Ostrel::Message;
using kitTest::BufferOf;
using kitTest::Bytes;
using kitTest::BytesOf;

// Sets "ConnectionEncoding" for the test's scope.
class EncodingScope
{
public:
    explicit EncodingScope(int32_t value) { Ostrel::SystemSetting::SetConnectionEncoding(value); }
    ~EncodingScope() { Ostrel::SystemSetting::SetConnectionEncoding(1); }
};

TEST(KitByteStream, TheBytesOfEveryForm)
{
    const Ostrel::String null(static_cast<const char*>(nullptr));
    ASSERT_TRUE(null.IsNull());
    Buffer abc(4);
    abc.WriteAt("\xAA\xBB\xCC", 3, -1);
    const struct
    {
        const char* name;
        int32_t encoding;
        std::function<void(ByteStream&)> write;
        Bytes bytes;
    } cases[] = {
        {"32-bit value", 1, [](ByteStream& s) { s.Write(uint32_t(7)); }, {7, 0, 0, 0}},
        {"16 and 64 bits", 1, [](ByteStream& s) { s.Write(uint16_t(0x0102)), s.Write(uint64_t(0x0807060504030201ull)); },
         {2, 1, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"bools and a signed byte", 1, [](ByteStream& s) { s.WriteBool(true), s.WriteBool(false), s.Write(int8_t(-1)); },
         {1, 0, 0xFF}},
        {"time", 1, [](ByteStream& s) { s.WriteTime(Ostrel::Time(0x1122334455ull)); }, {0x55, 0x44, 0x33, 0x22, 0x11, 0, 0, 0}},
        {"result", 1, [](ByteStream& s) { s.WriteResult(Ostrel::Result(0x8001000Fu)); }, {0x0F, 0, 1, 0x80}},
        {"string abc", 1, [](ByteStream& s) { s.WriteString(Ostrel::String("abc")); }, {4, 0, 'a', 'b', 'c', 0}},
        {"empty string", 1, [](ByteStream& s) { s.WriteString(Ostrel::String("")); }, {1, 0, 0}},
        {"null string", 1, [&](ByteStream& s) { s.WriteString(null); }, {0, 0}},
        {"UTF-8 string", 1, [](ByteStream& s) { s.WriteString(Ostrel::String("\xC3\xA9")); }, {3, 0, 0xC3, 0xA9, 0}},
        {"the same string as Latin-1", 0, [](ByteStream& s) { s.WriteString(Ostrel::String("\xC3\xA9")); },
         {3, 0, 0xE9, 0, 0}},
        {"character array", 1, [](ByteStream& s) { s.WriteCString("hi", 8, 2); }, {3, 0, 'h', 'i', 0}},
        {"length-form buffer", 1, [&](ByteStream& s) { s.WriteBuffer(abc); }, {3, 0, 0, 0, 0xAA, 0xBB, 0xCC}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EncodingScope encoding(c.encoding);
        ByteStream stream;
        c.write(stream);
        EXPECT_FALSE(stream.HasError());
        EXPECT_EQ(BytesOf(*stream.GetContentBuffer()), c.bytes);
    }
}

TEST(KitByteStream, StringsReadBackInEitherEncoding)
{
    for (int32_t encoding : {1, 0})
    {
        EncodingScope scope(encoding);
        ByteStream stream;
        stream.WriteString(Ostrel::String("caf\xC3\xA9"));
        stream.WriteString(Ostrel::String(static_cast<const char*>(nullptr)));
        stream.WriteCString("name");
        Ostrel::String text("unchanged");
        Ostrel::String empty("unchanged");
        char name[8] = {};
        EXPECT_TRUE(stream.ReadString(text));
        EXPECT_TRUE(stream.ReadString(empty));
        EXPECT_TRUE(stream.ReadCString(name, sizeof(name)));
        EXPECT_STREQ(text.CStr(), "caf\xC3\xA9") << encoding;
        EXPECT_STREQ(empty.CStr(), "unchanged");  // a null string leaves the destination
        EXPECT_STREQ(name, "name");
        EXPECT_FALSE(stream.HasError());
        EXPECT_EQ(stream.GetRemaining(), 0u);
    }
}

TEST(KitMessage, AMessageCarriesItsHeaderAndItsForms)
{
    Message message;
    EXPECT_EQ(message.GetLength(), 4u);
    EXPECT_EQ(message.GetPosition(), 4u);
    EXPECT_EQ(message.GetResult().GetReturnCode(), Ostrel::Result::Success);
    message.Write(uint32_t(7));
    EXPECT_EQ(BytesOf(*message.GetBuffer()), Bytes({4, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_TRUE(message.IsHeaderValid());

    // The tail form adds no length; read back at the end it takes what remains.
    Buffer tail(2);
    tail.WriteAt("\x01\x02", 2, -1);
    message.WriteBuffer(tail);
    EXPECT_EQ(BytesOf(*message.GetBuffer()), Bytes({6, 0, 0, 0, 7, 0, 0, 0, 1, 2}));
    uint32_t seven = 0;
    Buffer read;
    EXPECT_TRUE(message.Read(seven));
    EXPECT_TRUE(message.ReadBuffer(read));
    EXPECT_EQ(BytesOf(read), Bytes({1, 2}));
    EXPECT_TRUE(message.ReadBuffer(read));
    EXPECT_EQ(read.GetLength(), 0u);

    // An embedded message and a qBuffer.
    Message outer;
    Message inner;
    inner.Write(uint16_t(0xBEEF));
    outer.AppendMessage(inner);
    Ostrel::qBuffer q(0, 0);
    q.Append("xyz", 3);
    outer.WriteQBuffer(q);
    Message received(outer.GetBuffer());
    Message extracted;
    Ostrel::qBuffer back(0, 0);
    EXPECT_TRUE(received.ExtractMessage(extracted));
    EXPECT_TRUE(received.ReadQBuffer(back));
    EXPECT_EQ(BytesOf(*extracted.GetBuffer()), Bytes({2, 0, 0, 0, 0xEF, 0xBE}));
    EXPECT_TRUE(back.IsEqual(reinterpret_cast<const uint8_t*>("xyz"), 3));
    EXPECT_EQ(received.GetResult().GetReturnCode(), Ostrel::Result::Success);
}

TEST(KitByteStream, AReadPastTheEndCopiesWhatRemainsAndTellsWhy)
{
    kitTest::LogCapture capture;
    Ostrel::EventLog::SetLevel(4);
    Buffer* bytes = BufferOf({2, 0, 0, 0, 0x34, 0x12});
    Message message(bytes);
    bytes->Release();
    EXPECT_FALSE(message.HasError());
    uint32_t value = 0xAAAAAAAA;
    EXPECT_FALSE(message.Read(value));
    EXPECT_EQ(value, 0xAAAA1234u);  // the two bytes went to the low half
    EXPECT_EQ(message.GetPosition(), 6u);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "(Error) ByteStream limit is exceeded by request of 4 bytes. Length:6 Position: 4");
    EXPECT_EQ(message.GetResult().GetReturnCode(), 0x8001000Fu);
    // The flag sticks until the stream is rewound.
    message.Rewind();
    EXPECT_FALSE(message.HasError());
}

TEST(KitByteStream, ShortAndHostileInputIsRefusedBeforeAnythingIsReserved)
{
    Ostrel::EventLogLevelScope quiet(7);
    const struct
    {
        const char* name;
        Bytes input;
        std::function<bool(ByteStream&)> read;
        bool result;
        uint32_t position;
    } cases[] = {
        // A string with one byte left: the flag, true, nothing read.
        {"string length cut", {4}, [](ByteStream& s) {
             Ostrel::String text("kept");
             const bool r = s.ReadString(text);
             return r && text == "kept";
         }, true, 0},
        {"string longer than what remains", {0xFF, 0xFF, 'a'}, [](ByteStream& s) {
             Ostrel::String text;
             return s.ReadString(text);
         }, false, 2},
        {"character array longer than its capacity", {6, 0, 'a', 'b', 'c', 'd', 'e', 0, 9}, [](ByteStream& s) {
             char text[4] = {'x', 'x', 'x', 'x'};
             const bool r = s.ReadCString(text, sizeof(text));
             return !r && std::string(text) == "abc";
         }, true, 8},
        {"character array without its zero", {3, 0, 'a', 'b', 'c'}, [](ByteStream& s) {
             char text[3] = {};
             return s.ReadCString(text, sizeof(text)) && std::string(text) == "ab";
         }, true, 5},
        {"character array of length 0", {0, 0}, [](ByteStream& s) {
             char text[2] = {'q', 0};
             return !s.ReadCString(text, sizeof(text)) && text[0] == 'q' && !s.HasError();
         }, true, 2},
        {"character array beyond the input", {9, 0, 'a'}, [](ByteStream& s) {
             char text[16] = {'q', 0};
             return !s.ReadCString(text, sizeof(text)) && text[0] == 'q';
         }, true, 2},
        {"buffer announcing 4 GB", {0xFF, 0xFF, 0xFF, 0xFF, 1}, [](ByteStream& s) {
             Buffer target(2);
             const bool r = s.ReadBuffer(target);
             return !r && target.GetCapacity() == 2 && target.GetLength() == 0;
         }, true, 4},
        {"buffer within the input", {2, 0, 0, 0, 7, 8, 9}, [](ByteStream& s) {
             Buffer target;
             target.WriteAt("\x01", 1, -1);
             return s.ReadBuffer(target) && BytesOf(target) == Bytes({1, 7, 8});
         }, true, 6},
        {"list count beyond the input", {0x00, 0x00, 0x00, 0x10, 1, 2}, [](ByteStream& s) {
             uint32_t count = 5;
             return !s.ReadCount(count, 1) && count == 5;
         }, true, 4},
        {"list count overflowing 32 bits", {0xFF, 0xFF, 0xFF, 0xFF}, [](ByteStream& s) {
             uint32_t count = 5;
             return !s.ReadCount(count, 8) && count == 5;
         }, true, 4},
        {"list count within the input", {2, 0, 0, 0, 1, 2, 3, 4}, [](ByteStream& s) {
             uint32_t count = 0;
             return s.ReadCount(count, 2) && count == 2 && !s.HasError();
         }, true, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Buffer* buffer = BufferOf(c.input);
        ByteStream stream(buffer);
        buffer->Release();
        EXPECT_EQ(c.read(stream), c.result);
        EXPECT_EQ(stream.GetPosition(), c.position);
        EXPECT_LE(stream.GetPosition(), stream.GetLength());
    }
}

TEST(KitMessage, AReceivedMessageWhoseHeaderDisagreesIsRefused)
{
    Ostrel::EventLogLevelScope quiet(7);
    const Bytes inputs[] = {{9, 0, 0, 0, 1, 2, 3, 4}, {0, 0, 0}, {}, {0xFF, 0xFF, 0xFF, 0xFF, 1}};
    for (const Bytes& input : inputs)
    {
        Buffer* buffer = BufferOf(input);
        Message message(buffer);
        buffer->Release();
        uint32_t value = 0;
        EXPECT_FALSE(message.Read(value));
        EXPECT_EQ(message.GetResult().GetReturnCode(), 0x8001000Fu);
        Message embedded;
        EXPECT_FALSE(message.ExtractMessage(embedded));
        EXPECT_EQ(embedded.GetPayloadLength(), 0u);
    }
    // An embedded message that claims more than follows copies nothing.
    Buffer* buffer = BufferOf({8, 0, 0, 0, 10, 0, 0, 0, 1, 2, 3, 4});
    Message message(buffer);
    buffer->Release();
    Message embedded;
    EXPECT_FALSE(message.ExtractMessage(embedded));
    EXPECT_EQ(embedded.GetPayloadLength(), 0u);
    EXPECT_TRUE(message.HasError());
}

TEST(KitByteStream, OversizedFieldsAreRefusedAndWriteNothing)
{
    kitTest::LogCapture capture;
    Ostrel::EventLog::SetLevel(4);
    Message message;
    Ostrel::qBuffer big(65536, 0);
    std::vector<uint8_t> bytes(65536, 1);
    big.Append(bytes.data(), 65536);
    EXPECT_FALSE(message.WriteQBuffer(big));
    EXPECT_TRUE(message.HasError());
    EXPECT_EQ(message.GetLength(), 4u);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "(Error) The size of a qBuffer exceeds 16 bits.");

    // A string over 65534 bytes and a character array beyond its limit write nothing either.
    ByteStream stream;
    std::string longText(65535, 'a');
    EXPECT_FALSE(stream.WriteString(Ostrel::String(longText.c_str())));
    EXPECT_TRUE(stream.HasError());
    EXPECT_EQ(stream.GetLength(), 0u);
    stream.Clear();
    longText.pop_back();
    EXPECT_TRUE(stream.WriteString(Ostrel::String(longText.c_str())));
    EXPECT_EQ(stream.GetLength(), 2u + 65535u);
    stream.Clear();
    EXPECT_FALSE(stream.WriteCString("abcd", 4, 4));
    EXPECT_TRUE(stream.WriteCString("abcd", 5, 4));
}

TEST(KitByteStream, SeekStopsAtTheLength)
{
    ByteStream stream;
    stream.Write(uint32_t(1));
    EXPECT_TRUE(stream.Seek(4));
    EXPECT_FALSE(stream.Seek(5));
    EXPECT_EQ(stream.GetPosition(), 4u);
    EXPECT_FALSE(stream.SetLength(stream.GetCapacity() + 1));
    EXPECT_TRUE(stream.SetLength(2));
    EXPECT_EQ(stream.GetRemaining(), 0u);

    // Equal streams: the same bytes and the same capacity.
    ByteStream a;
    ByteStream b;
    a.Write(uint8_t(1));
    b.Write(uint8_t(1));
    EXPECT_TRUE(a == b);
    b.GetContentBuffer()->Resize(2048);
    EXPECT_FALSE(a == b);
}

TEST(KitBuffer, BuffersGrowByDoublingFromAnyCapacity)
{
    const struct
    {
        uint32_t capacity;
        uint32_t written;
        uint32_t grown;
    } cases[] = {{4, 9, 16}, {0, 1, 1}, {0, 5, 8}, {1, 3, 4}, {16, 16, 16}, {16, 17, 32}};
    for (const auto& c : cases)
    {
        Buffer buffer(c.capacity);
        std::vector<uint8_t> bytes(c.written, 0x5A);
        EXPECT_TRUE(buffer.WriteAt(bytes.data(), c.written, -1));
        EXPECT_EQ(buffer.GetCapacity(), c.grown) << c.capacity << " + " << c.written;
        EXPECT_EQ(buffer.GetLength(), c.written);
    }
    // ByteAt grows by half again, and always far enough.
    for (uint32_t capacity : {0u, 1u, 10u})
    {
        Buffer buffer(capacity);
        uint8_t* byte = buffer.ByteAt(capacity);
        ASSERT_NE(byte, nullptr);
        *byte = 3;
        EXPECT_GT(buffer.GetCapacity(), capacity);
        EXPECT_EQ(buffer.GetLength(), capacity + 1);
    }
    Buffer ten(10);
    ten.ByteAt(10);
    EXPECT_EQ(ten.GetCapacity(), 15u);

    // Reads outside the length copy nothing.
    Buffer small(4);
    small.WriteAt("\x01\x02", 2, -1);
    uint8_t out[4] = {9, 9, 9, 9};
    Ostrel::ClearError();
    EXPECT_FALSE(small.Read(out, 3, 0));
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorExtractionOverflow);
    EXPECT_EQ(out[0], 9);
    EXPECT_TRUE(small.Read(out, 2, 0));
    EXPECT_EQ(out[1], 2);
    // The length reads back clamped to the capacity.
    small.SetLength(100);
    EXPECT_EQ(small.GetLength(), 4u);
}

TEST(KitBuffer, HexTextAndTheReliablePacketChecksum)
{
    Buffer* hex = Buffer::Buffer_FromHex(Ostrel::String("00A1ff7"));
    EXPECT_EQ(BytesOf(*hex), Bytes({0x00, 0xA1, 0xFF}));
    EXPECT_STREQ(hex->ToHexString().CStr(), "00A1FF");
    Buffer* copy = Buffer::Buffer_Copy(*hex);
    EXPECT_TRUE(copy->IsEqual(*hex));
    copy->Release();
    hex->Release();
    Buffer* empty = Buffer::Buffer_FromHex(Ostrel::String(""));
    EXPECT_EQ(empty->GetCapacity(), 0u);
    empty->Release();

    // Words 0x04030201 + 0x08070605 = 0x0C0A0806; seed 0x10 + the tail byte 9 + the sum's bytes.
    Buffer packet;
    packet.WriteAt("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9, -1);
    const uint8_t expected = uint8_t(0x10 + 0x09 + 0x06 + 0x08 + 0x0A + 0x0C);
    EXPECT_EQ(packet.ComputeChecksum(9, 0x10), expected);
    EXPECT_TRUE(packet.AppendChecksum(0x10));
    EXPECT_EQ(packet.GetLastByte(), expected);
    EXPECT_TRUE(packet.CheckChecksum(0x10));
    EXPECT_FALSE(packet.CheckChecksum(0x11));
    packet.DropLastByte();
    EXPECT_EQ(packet.GetLength(), 9u);
    Buffer none;
    EXPECT_FALSE(none.CheckChecksum(0));
}

TEST(KitQBuffer, HeadroomTakesHeadersWithoutMovingTheData)
{
    Ostrel::qBuffer defaulted(0, 0);
    EXPECT_EQ(defaulted.GetCapacity(), 1024u);

    Ostrel::qBuffer q(32, 8);
    q.Append("payload", 7);
    const uint8_t* data = q.GetData();
    q.Prepend("HEADER!!", 8);
    EXPECT_EQ(q.GetData() + 8, data);  // the payload did not move
    EXPECT_TRUE(q.IsEqual(reinterpret_cast<const uint8_t*>("HEADER!!payload"), 15));
    // One more header byte does not fit in front: the buffer grows, the bytes stay in order.
    q.Prepend("#", 1);
    EXPECT_TRUE(q.IsEqual(reinterpret_cast<const uint8_t*>("#HEADER!!payload"), 16));
    EXPECT_EQ(q.GetFrontRoom(), 8u);  // the headroom is kept

    // Growth in multiples of half the old capacity.
    Ostrel::qBuffer grow(8, 0);
    grow.Append("0123456789", 10);
    EXPECT_EQ(grow.GetCapacity(), 12u);
    Ostrel::qBuffer one(1, 0);
    one.Append("abc", 3);
    EXPECT_EQ(one.GetSize(), 3u);

    // Erase at the front only advances; in the middle the rest moves down.
    grow.Erase(0, 2);
    EXPECT_TRUE(grow.IsEqual(reinterpret_cast<const uint8_t*>("23456789"), 8));
    grow.Erase(2, 4);
    EXPECT_TRUE(grow.IsEqual(reinterpret_cast<const uint8_t*>("236789"), 6));
    char out[4] = {};
    EXPECT_EQ(grow.CopyTo(out, 3), 3u);
    EXPECT_EQ(std::string(out, 3), "236");
    Ostrel::qBuffer* copy = Ostrel::qBuffer::qBuffer_Copy(grow);
    EXPECT_TRUE(copy->IsEqual(grow.GetData(), grow.GetSize()));
    copy->Assign(q);
    EXPECT_EQ(copy->GetSize(), 16u);
    copy->Release();
}
}  // namespace
