// Range coder and plain buffers: byte-exact output, round trips over every range width, and a
// decoder that never reads outside its packet.

#include "Network/NG_Buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
struct Value
{
    uint32_t value;
    uint32_t maximum;
};

std::vector<uint8_t> Encode(const std::vector<Value>& values)
{
    ngRangeCoderOutput out;
    for (const Value& v : values)
        out.WriteValue(v.value, v.maximum);
    out.Finish();
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

std::vector<uint32_t> Decode(const std::vector<uint8_t>& bytes, const std::vector<Value>& values)
{
    ngRangeCoderInput in;
    EXPECT_TRUE(in.Append(bytes.data(), uint32_t(bytes.size())));
    std::vector<uint32_t> decoded;
    for (const Value& v : values)
        decoded.push_back(in.ReadValue(v.maximum));
    return decoded;
}
}  // namespace

TEST(ngRangeCoder, KnownValuesGiveTheKnownBytes)
{
    const std::vector<uint8_t> bytes = Encode({{5, 16}, {1, 1}, {0x12345678, 0xFFFFFFFF}});
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x56, 0x5c, 0xe2, 0xab, 0x1a, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Decode(bytes, {{0, 16}, {0, 1}, {0, 0xFFFFFFFF}}), (std::vector<uint32_t>{5, 1, 0x12345678}));
}

// Exact bytes of short streams, one for each path through the coder: single bits and two-bit
// fields, divisors that are not powers of two, 16-bit fields split at their high byte, values
// wider than 16 bits, a carry through an 0xFF byte already written, empty ranges and clamping.
TEST(ngRangeCoder, ShortStreamsOfEachShapeGiveTheirKnownBytes)
{
    struct Case
    {
        const char* name;
        std::vector<Value> values;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"bits", {{1, 1}, {0, 1}, {1, 1}, {1, 1}, {0, 1}, {1, 3}, {2, 3}}, {0xb3, 0x00, 0x00, 0x00}},
        {"odd divisors",
         {{16, 16}, {0, 16}, {99, 100}, {42, 100}, {1000, 1000}, {7, 2}},
         {0xf1, 0xd0, 0x2c, 0x29, 0x18, 0x00, 0x00, 0x00}},
        {"16-bit fields",
         {{767, 768}, {0xFFFF, 0xFFFF}, {0x1234, 0xFFFF}, {300, 767}},
         {0xff, 0xbf, 0xff, 0xcd, 0x04, 0x8b, 0x2a, 0x00}},
        {"wide fields",
         {{0x10000, 0x10000}, {0xFFFFFFFF, 0xFFFFFFFF}, {0xABCDEF, 0x123456}, {0, 0xFFFFFFFF}},
         {0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xab, 0x1a, 0x79, 0x43, 0x5e, 0x3c}},
        {"carry",
         {{0xC, 0x10}, {0xFFFF, 0xFFFF}, {0x10, 0x10}, {0xFFFF, 0xFFFF}, {0x8DED3955, 0xFFFFFFFF}, {0xFFFF, 0xFFFF}},
         {0xc3, 0xc3, 0xc2, 0xa7, 0xff, 0x5e, 0xba, 0x00, 0x01, 0x2d, 0xe9, 0x33}},
        {"empty ranges", {{0, 0}, {5, 0}}, {}},
        {"clamped", {{300, 255}, {0x20000, 0x10000}}, {0xff, 0x00, 0x00, 0xff}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Encode(c.values);
        EXPECT_EQ(bytes, c.bytes);
        std::vector<uint32_t> expected;
        for (const Value& v : c.values)
            expected.push_back(v.value > v.maximum ? v.maximum : v.value);
        EXPECT_EQ(Decode(bytes, c.values), expected);
    }
}

TEST(ngRangeCoder, EveryRangeWidthReadsBackAndClampsToItsMaximum)
{
    // Each maximum with its edges; a value above the maximum reads back as the maximum.
    const uint32_t maxima[] = {0, 1, 16, 255, 256, 0xFFFF, 0x10000, 0xFFFFFFFF};
    for (uint32_t maximum : maxima)
    {
        SCOPED_TRACE(maximum);
        std::vector<Value> values = {{0, maximum}, {maximum, maximum}, {maximum / 2, maximum}, {1, maximum}};
        std::vector<uint32_t> expected = {0, maximum, maximum / 2, maximum >= 1 ? 1u : 0u};
        if (maximum != 0xFFFFFFFF)
        {
            values.push_back({maximum + 1, maximum});
            expected.push_back(maximum);
            values.push_back({0xFFFFFFFF, maximum});
            expected.push_back(maximum);
        }
        // Between known values, so that a fault shows in the neighbours too.
        std::vector<Value> framed;
        std::vector<uint32_t> framedExpected;
        for (size_t i = 0; i < values.size(); ++i)
        {
            framed.push_back({7, 9});
            framed.push_back(values[i]);
            framedExpected.push_back(7);
            framedExpected.push_back(expected[i]);
        }
        const std::vector<uint8_t> bytes = Encode(framed);
        EXPECT_EQ(bytes.size() % 4, 0u);
        EXPECT_EQ(Decode(bytes, framed), framedExpected);
    }
}

TEST(ngRangeCoder, LongRandomStreamsRoundTripThroughCarries)
{
    // Many values of mixed ranges force carries through runs of 0xFF and buffer growth.
    std::mt19937 random(1234);
    for (int run = 0; run < 20; ++run)
    {
        std::vector<Value> values;
        for (int i = 0; i < 3000; ++i)
        {
            const uint32_t shapes[] = {1, 2, 16, 255, 256, 767, 768, 0xFFFF, 0x10000, 0x123456, 0xFFFFFFFF};
            const uint32_t maximum = shapes[random() % 11];
            const uint32_t value = uint32_t(random()) % (maximum == 0xFFFFFFFF ? 0xFFFFFFFF : maximum + 1);
            values.push_back({value, maximum});
        }
        const std::vector<uint8_t> bytes = Encode(values);
        ASSERT_EQ(bytes.size() % 4, 0u);
        ASSERT_GT(bytes.size(), ngBuffer::InitialCapacity);
        const std::vector<uint32_t> decoded = Decode(bytes, values);
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(decoded[i], values[i].value) << "run " << run << " value " << i;
    }
}

TEST(ngRangeCoder, ValuesCostWhatTheirRangeNeeds)
{
    // 1000 booleans take about 125 bytes; 1000 values of 0..16 about 512.
    std::vector<Value> booleans(1000, Value{1, 1});
    std::vector<Value> sixteens(1000, Value{9, 16});
    EXPECT_LE(Encode(booleans).size(), 132u);
    EXPECT_LE(Encode(sixteens).size(), 520u);
    // A maximum of 0 costs nothing.
    std::vector<Value> nothing(1000, Value{5, 0});
    nothing.push_back({1, 1});
    EXPECT_EQ(Encode(nothing).size(), 4u);
}

TEST(ngRangeCoder, EmptyAndResetStates)
{
    ngRangeCoderOutput out;
    EXPECT_TRUE(out.IsEmpty());
    out.WriteValue(0, 0);  // costs nothing, so the stream stays empty
    EXPECT_TRUE(out.IsEmpty());
    out.WriteValue(3, 7);
    EXPECT_FALSE(out.IsEmpty());
    out.Reset();
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(out.GetSize(), 0u);

    // A coder reused after Reset gives the same bytes as a fresh one.
    out.WriteValue(5, 16);
    out.WriteValue(1, 1);
    out.WriteValue(0x12345678, 0xFFFFFFFF);
    out.Finish();
    EXPECT_EQ(std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize()),
              Encode({{5, 16}, {1, 1}, {0x12345678, 0xFFFFFFFF}}));

    ngRangeCoderInput in;
    EXPECT_TRUE(in.IsEnd());  // no data
    const uint8_t one = 0x80;
    in.Append(&one, 1);
    EXPECT_FALSE(in.IsEnd());
    in.Reset();
    EXPECT_TRUE(in.IsEnd());
    EXPECT_EQ(in.GetPosition(), 0u);
}

TEST(ngRangeCoder, DecoderPastTheDataReadsZeroBitsWithinItsBuffer)
{
    // A one-byte packet in a heap block of its own: ASan sees any read past it.
    std::vector<uint8_t> packet = {0xFF};
    ngRangeCoderInput in;
    in.Append(packet.data(), 1);
    for (int i = 0; i < 200; ++i)
    {
        const uint32_t maxima[] = {1, 300, 0xFFFFFFFF};
        const uint32_t maximum = maxima[i % 3];
        EXPECT_LE(in.ReadValue(maximum), maximum);
    }
    EXPECT_TRUE(in.IsEnd());
}

TEST(ngPlainBuffers, FourBytesAValueLeastSignificantFirst)
{
    ngOutputBuffer out;
    out.WriteValue(0x12345678, 0);
    out.WriteValue(0xAABBCCDD, 0);
    ASSERT_EQ(out.GetSize(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(out.GetData(), out.GetData() + 8),
              (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0xDD, 0xCC, 0xBB, 0xAA}));

    ngInputBuffer in;
    in.Append(out.GetData(), 8);
    EXPECT_FALSE(in.IsEnd());
    EXPECT_EQ(in.ReadValue(0), 0x12345678u);
    EXPECT_TRUE(in.IsEnd());  // fewer than eight bytes left
    EXPECT_EQ(in.ReadValue(0), 0xAABBCCDDu);
    EXPECT_EQ(in.ReadValue(0), 0u);  // nothing left: no read past the data
    EXPECT_EQ(in.GetPosition(), 8u);
}

TEST(ngPlainBuffers, AppendGrowsAndKeepsTheContents)
{
    ngBuffer buffer;
    EXPECT_EQ(buffer.GetCapacity(), ngBuffer::InitialCapacity);
    std::vector<uint8_t> block(3000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 7);
    EXPECT_TRUE(buffer.Append(block.data(), 1000));
    EXPECT_TRUE(buffer.Append(block.data() + 1000, 2000));
    EXPECT_EQ(buffer.GetSize(), 3000u);
    EXPECT_GE(buffer.GetCapacity(), 3000u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + 3000), block);
    // A length that would overflow the size is refused and adds nothing.
    EXPECT_FALSE(buffer.Append(block.data(), 0xFFFFFFF0u));
    EXPECT_EQ(buffer.GetSize(), 3000u);
    buffer.Clear();
    EXPECT_TRUE(buffer.IsEmpty());
}

// The bytes on the wire are fixed: a long stream of every range shape (and the values a damaged
// stream decodes to) hash as they did when the coder was first written. A faster coder must not
// move them.
TEST(ngRangeCoder, ALongMixedStreamKeepsItsBytesAndItsDamagedDecoding)
{
    std::mt19937 random(90210);
    const uint32_t shapes[] = {0, 1, 2, 3, 16, 100, 255, 256, 767, 768, 1000, 0xFFFF, 0x10000, 0x123456, 0xFFFFFFFF};
    std::vector<Value> values;
    for (int i = 0; i < 20000; ++i)
    {
        const uint32_t maximum = shapes[random() % (sizeof(shapes) / sizeof(shapes[0]))];
        // Runs of maxima push the code's low end up to a carry now and then.
        const uint32_t value = random() % 8 == 0 ? maximum : uint32_t(random()) % (maximum == 0xFFFFFFFF ? 0xFFFFFFFF : maximum + 1);
        values.push_back({value, maximum});
    }
    const auto fnv = [](const uint8_t* data, size_t size) {
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < size; ++i)
            h = (h ^ data[i]) * 1099511628211ull;
        return h;
    };
    const std::vector<uint8_t> bytes = Encode(values);
    EXPECT_EQ(bytes.size(), 24828u);
    EXPECT_EQ(fnv(bytes.data(), bytes.size()), 5326136206425986961ull);
    std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + 4000);
    for (size_t i = 0; i < damaged.size(); i += 7)
        damaged[i] = uint8_t(random());
    ngRangeCoderInput in;
    ASSERT_TRUE(in.Append(damaged.data(), uint32_t(damaged.size())));
    std::vector<uint8_t> decoded;
    for (const Value& v : values)
    {
        const uint32_t read = in.ReadValue(v.maximum);
        ASSERT_LE(read, v.maximum);
        for (int b = 0; b < 4; ++b)
            decoded.push_back(uint8_t(read >> (8 * b)));
    }
    EXPECT_EQ(fnv(decoded.data(), decoded.size()), 15813328758846207090ull);
}

namespace
{
// The decoder one step at a time, as first written: low and code in 31-bit windows, a carry
// regained by setting bit 31 of the code, a division for every step. The decoder's merged steps
// must give what this gives on any bytes, damaged or not.
class StepDecoder
{
public:
    explicit StepDecoder(const std::vector<uint8_t>& bytes) : m_bytes(bytes)
    {
        for (int i = 0; i < 4; ++i)
            m_code = (m_code << 8) | NextShiftedByte();
    }
    uint32_t ReadValue(uint32_t maximum)
    {
        uint32_t value = maximum >= 0x10000 ? Decode16(0xFFFF) | Decode16(maximum >> 16) << 16 : Decode16(maximum);
        return value > maximum ? maximum : value;
    }

private:
    uint32_t NextShiftedByte()
    {
        const size_t p = m_position++;
        const uint32_t high = (p > 0 && p <= m_bytes.size()) ? (m_bytes[p - 1] & 1u) : 0u;
        const uint32_t low = p < m_bytes.size() ? uint32_t(m_bytes[p] >> 1) : 0u;
        return high << 7 | low;
    }
    void Normalise()
    {
        while (m_range <= 0x800000u)
        {
            m_range <<= 8;
            m_low = (m_low & 0x7FFFFFu) << 8;
            m_code = (m_code & 0x7FFFFFu) << 8;
            if (m_code < m_low)
                m_code |= 0x80000000u;
            m_code |= NextShiftedByte();
        }
    }
    uint32_t Split(uint32_t parts)
    {
        const uint32_t r = m_range / parts;
        const uint32_t v = (m_code - m_low) / r;
        m_range = r;
        m_low += r * v;
        return v & 0xFF;
    }
    uint32_t Decode16(uint32_t maximum)
    {
        Normalise();
        if (maximum >> 8)
        {
            const uint32_t lo = Split(256);
            Normalise();
            return Split((maximum >> 8) + 1) << 8 | lo;
        }
        return Split(maximum + 1);
    }

    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
    uint32_t m_low = 0, m_range = 0x80000000u, m_code = 0;
};
}  // namespace

// Random bytes are a damaged stream almost everywhere: every range shape, the small ranges that
// normalise twice after a byte step, and the power-of-two splits the decoder merges.
TEST(ngRangeCoder, DecodingAnyBytesMatchesTheStepByStepDecoder)
{
    std::mt19937 random(4711);
    const uint32_t shapes[] = {0, 1, 2, 3, 16, 100, 255, 256, 511, 767, 768, 1000, 0x7FFF, 0xFFFF,
                               0x10000, 0x1FFFF, 0x123456, 0xFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
    for (int stream = 0; stream < 300; ++stream)
    {
        std::vector<uint8_t> bytes(random() % 64);
        for (uint8_t& b : bytes)
            b = stream % 3 == 0 ? uint8_t(random() % 2 ? 0xFF : 0) : uint8_t(random());
        ngRangeCoderInput in;
        ASSERT_TRUE(in.Append(bytes.data(), uint32_t(bytes.size())));
        StepDecoder model(bytes);
        for (int i = 0; i < 40; ++i)
        {
            const uint32_t maximum = shapes[random() % (sizeof(shapes) / sizeof(shapes[0]))];
            ASSERT_EQ(in.ReadValue(maximum), model.ReadValue(maximum)) << "stream " << stream << " value " << i << " maximum " << maximum;
        }
    }
    // Valid streams too, long enough to carry.
    for (int stream = 0; stream < 20; ++stream)
    {
        std::vector<Value> values;
        for (int i = 0; i < 500; ++i)
        {
            const uint32_t maximum = shapes[random() % (sizeof(shapes) / sizeof(shapes[0]))];
            values.push_back({random() % 4 == 0 ? maximum : uint32_t(uint32_t(random()) % (uint64_t(maximum) + 1)), maximum});
        }
        const std::vector<uint8_t> bytes = Encode(values);
        const std::vector<uint32_t> decoded = Decode(bytes, values);
        StepDecoder model(bytes);
        for (size_t i = 0; i < values.size(); ++i)
        {
            ASSERT_EQ(decoded[i], values[i].value);
            ASSERT_EQ(model.ReadValue(values[i].maximum), values[i].value);
        }
    }
}

namespace
{
// Seeded streams of a few value models: the maxima taken in turn, the values uniform over each
// range, each at its maximum, all zero, or at the range's edges.
enum class ValueModel
{
    Uniform,
    AtMaximum,
    Zero,
    Edges
};

struct StreamModel
{
    const char* name;
    uint32_t seed;
    std::vector<uint32_t> maxima;
    ValueModel values;
};

std::vector<Value> ModelValues(const StreamModel& model, int count)
{
    std::mt19937 random(model.seed);
    std::vector<Value> values;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t maximum = model.maxima[size_t(i) % model.maxima.size()];
        uint32_t value = uint32_t(random() % (uint64_t(maximum) + 1));
        if (model.values == ValueModel::AtMaximum)
            value = maximum;
        else if (model.values == ValueModel::Zero)
            value = 0;
        else if (model.values == ValueModel::Edges)
        {
            const uint32_t edges[4] = {0, 1, maximum - 1, maximum};
            value = edges[random() % 4];
            if (value > maximum)
                value = 0;
        }
        values.push_back({value, maximum});
    }
    return values;
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes)
    {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The encoder one step at a time, as first written: a byte at a time with its own room check, a
// carry walked back through the bytes written, a division for every split.
std::vector<uint8_t> StepEncode(const std::vector<Value>& values)
{
    std::vector<uint8_t> bytes;
    uint32_t low = 0, range = 0x80000000u;
    const auto put = [&](uint32_t b) {
        if (b >= 0x100)
        {
            for (size_t i = bytes.size(); i > 0; --i)
            {
                if (bytes[i - 1] != 0xFF)
                {
                    ++bytes[i - 1];
                    break;
                }
                bytes[i - 1] = 0;
            }
            b -= 0x100;
        }
        bytes.push_back(uint8_t(b));
    };
    const auto normalise = [&] {
        while (range <= 0x800000u)
        {
            put(low >> 23);
            range <<= 8;
            low = (low & 0x7FFFFFu) << 8;
        }
    };
    const auto split = [&](uint32_t v, uint32_t parts) {
        range /= parts;
        low += range * v;
    };
    const auto code16 = [&](uint32_t v, uint32_t m) {
        normalise();
        if (m >> 8)
        {
            split(v & 0xFF, 256);
            normalise();
            split(v >> 8, (m >> 8) + 1);
        }
        else
            split(v, m + 1);
    };
    for (Value v : values)
    {
        const uint32_t value = v.value > v.maximum ? v.maximum : v.value;
        if (v.maximum >= 0x10000)
        {
            normalise();
            split(value & 0xFF, 256);
            normalise();
            split((value >> 8) & 0xFF, 256);
            code16(value >> 16, v.maximum >> 16);
        }
        else
            code16(value, v.maximum);
    }
    normalise();
    if (low != 0)
        put((range + low - 1) >> 23);
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}
}  // namespace

// Bytes pinned from the coder as it was before its loops were made faster: peers of older builds
// and stored streams read these, so they must not move.
TEST(ngRangeCoder, SeededStreamsOfEachModelKeepTheirPinnedBytes)
{
    const std::vector<uint32_t> chunkFields = {1, 16, 255, 768, 0xFFFF, 0x10000, 0xFFFFFFFF, 100};
    struct Case
    {
        StreamModel model;
        const char* hex;
    };
    const Case cases[] = {
        {{"chunk fields", 11, chunkFields, ValueModel::Uniform},
         "f34cd4bc7cb65c3cbdad9a6e7b961bf53d576360e4802e9bbf00e74c86fc44be0b5ebde74edf187f3dc0beaa86f4e160b79ec23981"
         "f5ab354decc49f"},
        {{"booleans", 12, {1}, ValueModel::Uniform}, "db1744b360000000"},
        {{"small odd ranges", 13, {2, 3, 5, 6, 7, 9, 100, 1000}, ValueModel::Uniform},
         "657fa65d993f8a544beac01a5aa528b25d9c7b50"},
        {{"powers of two", 14, {3, 15, 31, 127, 511, 1023, 0x3FFF, 0x3FFFF, 0xFFFFFF}, ValueModel::Uniform},
         "e18591ff3333bd464ce6d2541dd0db9a8674d7017daeff30b84cdc5114f001b3ade300297c328a4e81b9e024322c8d1ab7000000"},
        {{"16-bit fields", 15, {256, 300, 0x1000, 0x7FFF, 0xFFFF}, ValueModel::Uniform},
         "1e7fbe097c8a1ec5ff38412643a0bfc61bb5e5a15da2d284e049b28538e2f747ef3ada9c8291d2990b8e56221e5157b5bd7858bc2e"
         "6cfc5fe3ce6232de830000"},
        {{"wide fields", 16, {0x10000, 0x1FFFF, 0x123456, 0x7FFFFFFF, 0xFFFFFFFF}, ValueModel::Uniform},
         "8061775e6303187e5829f25bda5f069ebe69fe0e6292d1c7f3f0ef9ba6f2b7ef2313a5c9f82899c323ef0e6b2a8f926bff2c5d7665"
         "ba6d09a5081437e0f94b971fdcdcf483064c359f64e0e7f12dc35ca19ed60d8b8decaf07c5e20c3f71e5b384cc443e467b6f3a5c27"
         "baf69d7735f6211a0a63249f0000"},
        {{"every value its maximum", 17, chunkFields, ValueModel::AtMaximum},
         "fff87e61829e21e1dfffffffffeda9ce23827a7d88ffffffff793fcb01c9c8b640fffffffef42d1902f2538dc4fffffffe490ce6b3"
         "0a80f5bbffffff"},
        {{"zeros", 18, chunkFields, ValueModel::Zero},
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000"},
        {{"edges", 19, {2, 17, 256, 767, 0xFFFE, 0x10001, 0xFFFFFFFE, 1000}, ValueModel::Edges},
         "a13423739aa7131187ccaa5b9e851c4d52c647fa3dfd1a09166ff10d87e555f91afc8d00e4b5b1ab81b095a5518262abe72ba7fcc2"
         "e859cba636d559ffc75700"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model.name);
        const std::vector<Value> values = ModelValues(c.model, 40);
        const std::vector<uint8_t> bytes = Encode(values);
        EXPECT_EQ(Hex(bytes), c.hex);
        std::vector<uint32_t> expected;
        for (const Value& v : values)
            expected.push_back(v.value);
        EXPECT_EQ(Decode(bytes, values), expected);
    }
}

// On random seeds: the coder's bytes are the step-by-step encoder's, every value reads back, and
// the step-by-step decoder reads the same. Streams of every length up to a few kilobytes, so that
// the end of the code, carries and the buffer's growth fall anywhere.
TEST(ngRangeCoder, RandomStreamsOnSeedsMatchTheStepCodersAndRoundTrip)
{
    const uint32_t seeds[] = {1, 2, 3, 77, 1001, 65537, 0xC0FFEE, 0xFFFFFFFF};
    for (uint32_t seed : seeds)
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        for (int stream = 0; stream < 40; ++stream)
        {
            std::vector<Value> values(random() % (stream < 20 ? 12 : 3000));
            for (Value& v : values)
            {
                // Any bit width, now and then a full or an empty range; values uniform, at the
                // maximum (runs of those carry), or past it.
                const uint32_t bits = random() % 33;
                v.maximum = bits == 32 ? 0xFFFFFFFF : (uint32_t(1) << bits) - 1 + (random() % 2 ? 0 : uint32_t(random()) % (uint32_t(1) << bits));
                const uint32_t kind = random() % 8;
                v.value = kind == 0 ? v.maximum : kind == 1 ? v.maximum + uint32_t(random() % 4) : uint32_t(uint32_t(random()) % (uint64_t(v.maximum) + 1));
            }
            const std::vector<uint8_t> bytes = Encode(values);
            ASSERT_EQ(Hex(bytes), Hex(StepEncode(values))) << "stream " << stream;
            const std::vector<uint32_t> decoded = Decode(bytes, values);
            StepDecoder model(bytes);
            for (size_t i = 0; i < values.size(); ++i)
            {
                const uint32_t expected = values[i].value > values[i].maximum ? values[i].maximum : values[i].value;
                ASSERT_EQ(decoded[i], expected) << "stream " << stream << " value " << i;
                ASSERT_EQ(model.ReadValue(values[i].maximum), expected) << "stream " << stream << " value " << i;
            }
        }
    }
}
