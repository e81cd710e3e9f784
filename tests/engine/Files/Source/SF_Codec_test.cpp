/*
 * Checks three codecs: Huffman coding, variable-length integers and an LZ compressor that stores
 * its match lengths and distances as those integers. Tests pack and unpack shared samples, pin
 * exact bytes for small inputs and feed in damaged data. LZ compression needs a global work area
 * allocated first. Failure shows in the result: 0 from the encoders, the integer reader and LZ
 * decompression, -1 from sfHuffman_Decode. PlainLz is a second, slow LZ encoder that gives the
 * expected bytes, so a change of format has to be made in both.
 */
#include "SF_Codec.h"
#include "TW_TestSupport.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A fixed seed gives the same bytes on each run. A small range gives a small alphabet, such as the
// values 0 to 3 for range 4.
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

// Ties the global work area to a scope, so it is freed even when an ASSERT leaves the test early
// and does not leak into a test that expects none.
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
        // The spare 512 bytes hold the tree. With 256 leaves of 9 bits and 255 nodes of 3 bits it
        // takes 3069 bits, or 384 bytes, which matters most for the one-byte sample.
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
            // The result may exceed size - 3, since zero bits that pad the last byte can decode as
            // further symbols. The count keeps them inside tail.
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
    // Holds the last three bits of 'x', the flag for no right child and the first four symbols,
    // all zero.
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
    // The highest group comes first, and each byte but the last has its top bit set. 128 is 1 *
    // 128 + 0, so it gives 0x81, 0x00. 32 bits need five groups, the first holding only 4 bits:
    // 0x0F with the top bit is 0x8F.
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
        // Starts at 1 so that reading back 0 proves the value was written.
        uint32_t back = 1;
        EXPECT_EQ(sfVarint_Read(&back, c.bytes.data(), c.bytes.size()), c.bytes.size());
        EXPECT_EQ(back, c.value);
        if (c.bytes.size() > 1)
        {
            // Without its last byte the value ends on a byte that promises another, and the reader
            // returns 0 instead of a partial value.
            EXPECT_EQ(sfVarint_Read(&back, c.bytes.data(), c.bytes.size() - 1), 0u);
        }
    }
    // The first group is 0x10, which shifted left by 28 is 2 to the power 32, one bit too many for
    // the result.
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
    // The first byte is the marker: 0, the lowest value that does not occur in the input. Four
    // literals follow, then triples of marker, length and distance. A match may not overlap the
    // current position, so lengths double from 4 to 32, and the last 36 bytes complete the 100.
    const Bytes expected = {0, 120, 120, 120, 120, 0, 4, 4, 0, 8, 8, 0, 16, 16, 0, 32, 32, 0, 36, 36};
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + n), expected);
    Bytes out(100);
    EXPECT_EQ(sfLz_Decompress(packed.data(), out.data(), n, 100), 100u);
    EXPECT_EQ(out, input);
}

namespace
{
// The encoder exactly as the format describes it, searched the slow way: pair chains walked
// nearest first with no limit on the steps.
Bytes PlainLz(const Bytes& in)
{
    const uint32_t n = uint32_t(in.size());
    // The counts are 8 bits wide on purpose here: they wrap, so a byte that occurs 256 times
    // counts as 0. Wider counts could choose another marker than the encoder under test.
    uint8_t counts[256] = {};
    for (uint8_t b : in)
        ++counts[b];
    uint32_t marker = 0;
    for (uint32_t v = 1; v < 256; ++v)
        marker = counts[v] < counts[marker] ? v : marker;
    Bytes out = {uint8_t(marker)};
    auto literal = [&](uint8_t b) {
        out.push_back(b);
        // A literal equal to the marker is followed by a 0. That cannot be mistaken for a match,
        // whose length is at least 4.
        if (b == marker)
            out.push_back(0);
    };
    auto varint = [&](uint32_t v) {
        uint8_t tmp[5];
        out.insert(out.end(), tmp, tmp + sfVarint_Write(v, tmp));
    };
    uint32_t cur = 0;
    // The shortest match is 4 bytes, so the last three or fewer always go out as literals. The
    // bound also keeps in[cur + 1] inside the input.
    while (n - cur > 3)
    {
        uint32_t L = 3, D = 0;
        // Runs from cur - 1 down to 0. Since only a longer match replaces the best one, the
        // nearest of equally long matches wins.
        for (uint32_t c = cur; c-- > 0;)
        {
            if (in[c] != in[cur] || in[c + 1] != in[cur + 1])
                continue;
            // A candidate that differs at offset L cannot beat the best length, so skipping it
            // changes nothing in the result.
            if (cur + L < n && in[c + L] != in[cur + L])
                continue;
            // The match stops at the end of the input and before cur, so source and target never
            // overlap.
            const uint32_t limit = std::min(n - cur, cur - c);
            uint32_t m = 2;
            while (m < limit && in[c + m] == in[cur + m])
                ++m;
            if (m > L)
            {
                L = m;
                D = cur - c;
            }
        }
        // Accepts a match only if it is shorter than the literals it replaces. Length 4 with
        // distance 127 costs 1 + 1 + 1 = 3 bytes; distance 128 needs a second byte and gains
        // nothing. From length 8 on, even a 5-byte distance pays.
        const bool usable = L >= 4 && ((L == 4 && D <= 127) || (L == 5 && D <= 16383) || (L == 6 && D <= 2097151) ||
                                       (L == 7 && D <= 268435455) || L >= 8);
        if (usable)
        {
            out.push_back(uint8_t(marker));
            varint(L);
            varint(D);
            cur += L;
        }
        else
            literal(in[cur++]);
    }
    for (; cur < n; ++cur)
        literal(in[cur]);
    return out;
}
}  // namespace

// The fast search gives the plain search's bytes: runs, text, records with zero padding,
// short periods and noise.
TEST(Lz, CompressGivesThePlainSearchsBytes)
{
    std::vector<Bytes> inputs = Samples();
    inputs.push_back(Bytes(3000, 0));
    inputs.push_back(Bytes(4097, 'z'));
    Bytes records;
    for (uint32_t i = 0; i < 300; ++i)
    {
        const uint8_t record[16] = {uint8_t(i), uint8_t(i >> 8), 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, uint8_t(i * 7), 0, 0, 0x3F};
        records.insert(records.end(), record, record + 16);
    }
    inputs.push_back(records);
    Bytes period;
    for (uint32_t i = 0; i < 3000; ++i)
        period.push_back(uint8_t("ab"[i % 2]));
    inputs.push_back(period);
    Bytes runs;
    std::mt19937 r(5);
    for (int i = 0; i < 60; ++i)
    {
        runs.insert(runs.end(), r() % 300, uint8_t(r() % 3));
        runs.push_back(uint8_t(r()));
    }
    inputs.push_back(runs);
    inputs.push_back(Random(3000, 3, 2));
    // The area has to be at least as large as the biggest input, or sfLz_Compress returns 0.
    WorkArea area(100000);
    for (const Bytes& input : inputs)
    {
        Bytes packed(sfLz_CompressBound(uint32_t(input.size())));
        const uint32_t n = sfLz_Compress(input.data(), packed.data(), uint32_t(input.size()), uint32_t(packed.size()));
        ASSERT_GT(n, 0u);
        EXPECT_EQ(Bytes(packed.begin(), packed.begin() + n), PlainLz(input)) << input.size();
    }
    // A run of one byte value doubles its match length at each step: 4097 equal bytes are the
    // marker, 4 literals, matches of 4 to 64 (3 bytes each) and of 128 to 2048 (5 bytes each)
    // and a last literal.
    Bytes packed(64);
    // Index 8 is the run of 'z': Samples gives seven inputs and the zeros come before it. The
    // total is 46 bytes. Adding a sample shifts this index.
    EXPECT_EQ(sfLz_Compress(inputs[8].data(), packed.data(), 4097, 64), 1u + 4 + 5 * 3 + 5 * 5 + 1);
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
    // Relies on earlier tests having freed their work area.
    EXPECT_EQ(sfLz_Compress(input.data(), packed.data(), 16, 64), 0u);  // no work area
    WorkArea area(8);
    EXPECT_EQ(sfLz_Compress(input.data(), packed.data(), 16, 64), 0u);  // too small for 16
    sfCodec_FreeWorkArea();
    // The destructor of area frees this second allocation.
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
    // The first byte names the marker, so 0xAA later on starts a match. In the first case one byte
    // has been written when the match asks for data from 2 back, which is before the output
    // begins. In the cut-off cases a set top bit promises a byte that never comes.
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
        // Each refusal returns 0 and also leaves a message in the log.
        EXPECT_EQ(sfLz_Decompress(c.input.data(), out.data(), uint32_t(c.input.size()), c.capacity), 0u) << c.what;
        EXPECT_FALSE(log.Text().empty()) << c.what;
    }
    Bytes out(4);
    EXPECT_EQ(sfLz_Decompress(Bytes{1}.data(), out.data(), 1, 4), 0u);  // shorter than 2 bytes
}
