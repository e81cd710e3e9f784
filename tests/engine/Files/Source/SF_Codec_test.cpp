#include "SF_Codec.h"
#include "TW_TestSupport.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Random(size_t n, uint32_t seed, int range = 256)
{
    std::mt19937 r(seed);
    Bytes b(n);
    for (uint8_t& x : b)
        x = uint8_t(r() % uint32_t(range));
    return b;
}

// Inputs every codec must carry unchanged.
std::vector<Bytes> Samples()
{
    std::string prose;
    for (int i = 0; i < 200; ++i)
        prose += "The squadron climbed through broken cloud towards the bombers. ";
    return {Bytes{7},
            Bytes(100, 120),
            Text("abracadabra"),
            Text(prose),
            Random(5000, 1),
            Random(5000, 2, 4),
            Bytes{0, 255, 0, 255, 0, 255, 0}};
}

struct WorkArea
{
    explicit WorkArea(uint32_t n) { sfCodec_AllocWorkArea(n); }
    ~WorkArea() { sfCodec_FreeWorkArea(); }
};
}  // namespace

TEST(Huffman, RoundTripsSamples)
{
    for (const Bytes& input : Samples())
    {
        Bytes packed(input.size() * 5 + 512);
        const uint32_t n = sfHuffman_Encode(input.data(), uint32_t(input.size()), packed.data(), uint32_t(packed.size()));
        ASSERT_GT(n, 0u);
        Bytes out(input.size());
        EXPECT_EQ(sfHuffman_Decode(packed.data(), n, out.data(), uint32_t(out.size())), int32_t(input.size()));
        EXPECT_EQ(out, input);

        // Skipping drops the first symbols and stops at the end of the code.
        if (input.size() > 3)
        {
            Bytes tail(input.size());
            const int32_t got = sfHuffman_DecodeSkip(packed.data(), n, tail.data(), 3, uint32_t(input.size()));
            ASSERT_GE(got, int32_t(input.size() - 3));
            EXPECT_TRUE(std::equal(input.begin() + 3, input.end(), tail.begin()));
        }
    }
}

TEST(Huffman, OneRepeatedByteHasAOneBitCode)
{
    const Bytes input(64, 'x');
    Bytes packed(64);
    const uint32_t n = sfHuffman_Encode(input.data(), 64, packed.data(), 64);
    // Tree: node, left leaf 'x' (1 + 8 bits), no right: 12 bits; then 64 one-bit codes.
    EXPECT_EQ(n, (12u + 64u + 7u) / 8u);
    // 0 (node) 1 (left) 1 (leaf) 01111000 ('x') 0 (no right), then 0 per symbol.
    EXPECT_EQ(packed[0], 0x6F);
    EXPECT_EQ(packed[1], 0x00);
    Bytes out(64);
    EXPECT_EQ(sfHuffman_Decode(packed.data(), n, out.data(), 64), 64);
    EXPECT_EQ(out, input);
}

TEST(Huffman, BoundedOnBothSides)
{
    const Bytes input = Random(1000, 3);
    Bytes packed(2000);
    const uint32_t n = sfHuffman_Encode(input.data(), 1000, packed.data(), 2000);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(sfHuffman_Encode(input.data(), 1000, packed.data(), n - 1), 0u);  // no room
    EXPECT_EQ(sfHuffman_Encode(input.data(), 0, packed.data(), 2000), 0u);
    // Asking for more symbols than were coded reads zero bits past the end, within count.
    Bytes out(1100);
    EXPECT_EQ(sfHuffman_Decode(packed.data(), n, out.data(), 1100), 1100);
    // Cut-off input: DecodeSkip stops at its end.
    EXPECT_LE(sfHuffman_DecodeSkip(packed.data(), n / 2, out.data(), 0, 1100), 1000);
    // Malformed trees.
    const Bytes noLeaf = {0x00, 0x00};
    const Bytes deep(64, 0x2A);  // node, no left, right, node, ... deeper than 32
    const Bytes empty;
    for (const Bytes* bad : {&noLeaf, &deep})
    {
        twLogCapture log;
        EXPECT_EQ(sfHuffman_Decode(bad->data(), uint32_t(bad->size()), out.data(), 10), -1);
    }
    EXPECT_EQ(sfHuffman_Decode(empty.data(), 0, out.data(), 10), -1);
}

TEST(Varint, EncodesBigEndianGroupsOfSeven)
{
    struct Case
    {
        uint32_t value;
        Bytes bytes;
    };
    const Case cases[] = {{0, {0x00}},
                          {127, {0x7F}},
                          {128, {0x81, 0x00}},
                          {16383, {0xFF, 0x7F}},
                          {16384, {0x81, 0x80, 0x00}},
                          {0xFFFFFFFFu, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}}};
    for (const Case& c : cases)
    {
        uint8_t out[5];
        ASSERT_EQ(sfVarint_Write(c.value, out), c.bytes.size());
        EXPECT_EQ(Bytes(out, out + c.bytes.size()), c.bytes);
        uint32_t back = 1;
        EXPECT_EQ(sfVarint_Read(&back, c.bytes.data(), c.bytes.size()), c.bytes.size());
        EXPECT_EQ(back, c.value);
        if (c.bytes.size() > 1)
        {
            EXPECT_EQ(sfVarint_Read(&back, c.bytes.data(), c.bytes.size() - 1), 0u);
        }
    }
    const Bytes tooLong = {0x90, 0x80, 0x80, 0x80, 0x00};
    uint32_t v;
    EXPECT_EQ(sfVarint_Read(&v, tooLong.data(), tooLong.size()), 0u);
}

TEST(Lz, HundredEqualBytesGiveDoublingMatches)
{
    WorkArea area(1024);
    const Bytes input(100, 120);
    Bytes packed(256);
    const uint32_t n = sfLz_Compress(input.data(), packed.data(), 100, 256);
    const Bytes expected = {0, 120, 120, 120, 120, 0, 4, 4, 0, 8, 8, 0, 16, 16, 0, 32, 32, 0, 36, 36};
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + n), expected);
    Bytes out(100);
    EXPECT_EQ(sfLz_Decompress(packed.data(), out.data(), n, 100), 100u);
    EXPECT_EQ(out, input);
}

TEST(Lz, RoundTripsSamplesAndTheMarkerByte)
{
    WorkArea area(100000);
    std::vector<Bytes> samples = Samples();
    Bytes markers(300);
    for (size_t i = 0; i < markers.size(); ++i)
        markers[i] = uint8_t(i % 3 == 0 ? 0 : i);  // 0 is common, but counts wrap at 256
    samples.push_back(markers);
    for (const Bytes& input : samples)
    {
        Bytes packed(sfLz_CompressBound(uint32_t(input.size())));
        const uint32_t n = sfLz_Compress(input.data(), packed.data(), uint32_t(input.size()), uint32_t(packed.size()));
        ASSERT_GT(n, 0u);
        Bytes out(input.size());
        EXPECT_EQ(sfLz_Decompress(packed.data(), out.data(), n, uint32_t(out.size())), input.size());
        EXPECT_EQ(out, input);
    }
}

TEST(Lz, RefusesWithoutRoomOrWorkArea)
{
    const Bytes input = Text("abcdabcdabcdabcd");
    Bytes packed(64);
    EXPECT_EQ(sfLz_Compress(input.data(), packed.data(), 16, 64), 0u);  // no work area
    WorkArea area(8);
    EXPECT_EQ(sfLz_Compress(input.data(), packed.data(), 16, 64), 0u);  // too small for 16
    sfCodec_FreeWorkArea();
    sfCodec_AllocWorkArea(16);
    EXPECT_EQ(sfLz_Compress(input.data(), packed.data(), 16, 3), 0u);   // no room for the output
    EXPECT_GT(sfLz_Compress(input.data(), packed.data(), 16, 64), 0u);
}

TEST(Lz, MalformedInputIsRefused)
{
    struct Case
    {
        const char* what;
        Bytes input;
        uint32_t capacity;
    };
    const Case cases[] = {
        {"distance before the start", {0xAA, 'x', 0xAA, 4, 2}, 100},
        {"distance zero", {0xAA, 'x', 0xAA, 4, 0}, 100},
        {"match longer than the room", {0xAA, 'x', 0xAA, 50, 1}, 20},
        {"literals past the room", {0xAA, 'a', 'b', 'c'}, 2},
        {"marker at the end", {0xAA, 'x', 0xAA}, 100},
        {"length cut off", {0xAA, 'x', 0xAA, 0x81}, 100},
        {"distance cut off", {0xAA, 'x', 0xAA, 4, 0x80}, 100},
    };
    for (const Case& c : cases)
    {
        Bytes out(c.capacity);
        twLogCapture log;
        EXPECT_EQ(sfLz_Decompress(c.input.data(), out.data(), uint32_t(c.input.size()), c.capacity), 0u) << c.what;
        EXPECT_FALSE(log.Text().empty()) << c.what;
    }
    Bytes out(4);
    EXPECT_EQ(sfLz_Decompress(Bytes{1}.data(), out.data(), 1, 4), 0u);  // shorter than 2 bytes
}
