// The zlib plug-in: the frames it writes (stored, ratio byte), the frames it reads (from other
// zlib writers too, with doublings of a too-small hint), damaged and oversized bodies, the
// in-place wrappers, the totals behind the compression ratio, and the plug-in shared by threads.

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <thread>
#include <vector>

#include "PluginTestSupport.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Plugins/ZLibCompression.h"

namespace
{
using Ostrel::Buffer;
using Ostrel::ZLibCompression;
using pluginTest::Bytes;
using pluginTest::BytesOf;
using pluginTest::Fill;
using pluginTest::NoiseBytes;

// A frame of another zlib writer: the marker, then compress2's stream of the bytes.
Bytes ForeignFrame(uint8_t marker, const Bytes& plain)
{
    uLongf size = compressBound(uLong(plain.size()));
    Bytes frame(size + 1);
    frame[0] = marker;
    EXPECT_EQ(compress2(frame.data() + 1, &size, plain.data(), uLong(plain.size()), Z_DEFAULT_COMPRESSION), Z_OK);
    frame.resize(size + 1);
    return frame;
}

// The first `random` bytes do not compress, the rest are zeros.
Bytes HalfNoise(size_t length, size_t random)
{
    Bytes bytes = NoiseBytes(random, 7);
    bytes.resize(length, 0);
    return bytes;
}

// Sets the receive cap for the scope.
class LimitScope
{
public:
    explicit LimitScope(int32_t limit) : m_saved(ZLibCompression::DecompressedPayloadLimit.GetValue())
    {
        ZLibCompression::DecompressedPayloadLimit.SetValue(limit);
    }
    ~LimitScope() { ZLibCompression::DecompressedPayloadLimit.SetValue(m_saved); }

private:
    int32_t m_saved;
};

Bytes Compressed(ZLibCompression& zlib, const Bytes& plain)
{
    Buffer in, out;
    Fill(in, plain);
    EXPECT_EQ(zlib.Compress(in, out), 0);
    return BytesOf(out);
}

// 0 and the bytes, or the failure.
int Decompressed(ZLibCompression& zlib, const Bytes& frame, Bytes& plain, uint32_t capacity = 0)
{
    Buffer in, out(capacity);
    Fill(in, frame);
    const int result = zlib.Decompress(in, out);
    plain = BytesOf(out);
    return result;
}

TEST(KitZLibCompression, TheFramesItWritesAndReadsBack)
{
    struct Case
    {
        const char* name;
        Bytes plain;
        // The marker expected (-1: compare with the ratio formula).
        int marker;
        bool stored;
    };
    const Case cases[] = {
        {"empty: the 8-byte stream of nothing is not shorter", {}, 0, true},
        {"one byte", {0x41}, 0, true},
        {"incompressible", NoiseBytes(900, 1), 0, true},
        {"1000 bytes of about 300 compressed", HalfNoise(1000, 280), 4, false},
        {"a payload of text", pluginTest::TextBytes(std::string(40, 'a') + "the quick brown fox" + std::string(60, 'b')), -1,
         false},
        {"963 zero bytes", Bytes(963, 0), -1, false},
    };
    ZLibCompression zlib;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes frame = Compressed(zlib, c.plain);
        ASSERT_FALSE(frame.empty());
        if (c.stored)
        {
            EXPECT_EQ(frame.size(), c.plain.size() + 1);
            EXPECT_EQ(Bytes(frame.begin() + 1, frame.end()), c.plain);
            EXPECT_EQ(frame[0], 0);
        }
        else
        {
            const size_t body = frame.size() - 1;
            EXPECT_LT(body, c.plain.size());
            const float ratio = float(double(c.plain.size()) / double(body) + 1.0);
            EXPECT_EQ(frame[0], ratio > 255.0f ? 255 : int(ratio));
            if (c.marker >= 0)
            {
                EXPECT_EQ(frame[0], c.marker) << body << " bytes of body";
            }
        }
        Bytes back;
        EXPECT_EQ(Decompressed(zlib, frame, back), 0);
        EXPECT_EQ(back, c.plain);
    }
}

TEST(KitZLibCompression, AMillionZerosGiveTheRatioByte255AndTheReceiveCapHoldsThemBack)
{
    ZLibCompression zlib;
    const Bytes plain(1000000, 0);
    const Bytes frame = Compressed(zlib, plain);
    EXPECT_EQ(frame[0], 255);
    EXPECT_LT(frame.size(), 2000u);
    Bytes back;
    // One datagram may not claim a megabyte: the default cap is 64 KiB.
    EXPECT_EQ(ZLibCompression::DecompressedPayloadLimit.GetValue(), 65536);
    EXPECT_EQ(Decompressed(zlib, frame, back), 1);
    EXPECT_EQ(Decompressed(zlib, frame, back, 4000000), 1) << "a large output buffer does not lift the cap";
    LimitScope wider(2000000);
    EXPECT_EQ(Decompressed(zlib, frame, back), 0);
    EXPECT_EQ(back, plain);
}

TEST(KitZLibCompression, FramesOfOtherWritersAndBodiesThatFail)
{
    const Bytes pattern = [] {
        Bytes bytes;
        for (int i = 0; i < 20000; ++i)
            bytes.push_back(uint8_t("abcdefgh"[i % 8]));
        return bytes;
    }();
    const Bytes small = pluginTest::TextBytes("a small payload, a small payload");
    const Bytes good = ForeignFrame(3, small);
    Bytes truncated = ForeignFrame(2, pattern);
    truncated.resize(truncated.size() - 4);
    Bytes corrupted = ForeignFrame(2, small);
    corrupted[3] ^= 0xFF;
    struct Case
    {
        const char* name;
        Bytes frame;
        int result;
        Bytes plain;
    };
    const Case cases[] = {
        {"a ratio byte of 1 over a body inflating far more: doublings", ForeignFrame(1, pattern), 0, pattern},
        {"a ratio byte of 255 over a small body", ForeignFrame(255, small), 0, small},
        {"marker only: stored and empty", {0x00}, 0, {}},
        {"a stored frame", {0x00, 1, 2, 3}, 0, {1, 2, 3}},
        {"no marker at all", {}, 1, {}},
        {"a marker over bytes that are no zlib stream", {0x04, 'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'}, 1, {}},
        {"a marker alone", {0x04}, 1, {}},
        {"a truncated body: doubled up to the cap, then refused", truncated, 1, {}},
        {"a damaged body", corrupted, 1, {}},
        {"a body inflating beyond the cap", ForeignFrame(1, Bytes(70000, 0)), 1, {}},
        {"a body inflating to the cap exactly", ForeignFrame(1, Bytes(65536, 9)), 0, Bytes(65536, 9)},
    };
    ZLibCompression zlib;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes back;
        EXPECT_EQ(Decompressed(zlib, c.frame, back), c.result);
        if (c.result == 0)
        {
            EXPECT_EQ(back, c.plain);
        }
        // A failure leaves nothing behind: the next frame reads as usual.
        EXPECT_EQ(Decompressed(zlib, good, back), 0);
        EXPECT_EQ(back, small);
    }
}

TEST(KitZLibCompression, TheWrappersCountTimeAndTotalsAndWorkInPlace)
{
    ZLibCompression zlib;
    EXPECT_EQ(zlib.GetCompressionRatio(), 0.0f);

    // Find the mix of noise that makes a 301-byte frame of 1000 bytes.
    Bytes plain;
    for (size_t random = 200; random < 320 && plain.empty(); ++random)
    {
        const Bytes candidate = HalfNoise(1000, random);
        if (Compressed(zlib, candidate).size() == 301)
            plain = candidate;
    }
    ASSERT_FALSE(plain.empty()) << "no mix of noise and zeros compressed to 300 bytes";
    EXPECT_EQ(zlib.GetCompressionRatio(), 0.0f) << "the virtual operation counts nothing";

    Buffer in, out(1000 + 64);
    Fill(in, plain);
    const uint32_t compressions = zlib.GetCompressionUnit().GetCount();
    EXPECT_EQ(zlib.CompressBuffer(in, out), 0);
    EXPECT_EQ(out.GetLength(), 301u);
    EXPECT_EQ(out.GetContent()[0], 4);
    EXPECT_FLOAT_EQ(zlib.GetCompressionRatio(), 0.301f) << "the marker byte is counted";
    EXPECT_EQ(zlib.GetCompressionUnit().GetCount(), compressions + 1);

    const uint32_t decompressions = zlib.GetDecompressionUnit().GetCount();
    Buffer back;
    EXPECT_EQ(zlib.DecompressBuffer(out, back), 0);
    EXPECT_EQ(BytesOf(back), plain);
    EXPECT_EQ(zlib.GetBytesIn(), 1000u) << "decompression leaves the totals";
    EXPECT_EQ(zlib.GetDecompressionUnit().GetCount(), decompressions + 1);

    // In place, both ways; the totals count the buffer before and the frame after.
    Buffer buffer(2048);
    Fill(buffer, plain);
    EXPECT_EQ(zlib.CompressInPlace(buffer), 0);
    EXPECT_EQ(buffer.GetLength(), 301u);
    EXPECT_EQ(zlib.GetBytesIn(), 2000u);
    EXPECT_EQ(zlib.GetBytesOut(), 602u);
    EXPECT_EQ(zlib.DecompressInPlace(buffer), 0);
    EXPECT_EQ(BytesOf(buffer), plain);

    // A failed decompression still hands the work buffer back: the damaged frame is gone.
    Fill(buffer, {0x05, 0xDE, 0xAD, 0xBE, 0xEF});
    EXPECT_EQ(zlib.DecompressInPlace(buffer), 1);
    EXPECT_EQ(buffer.GetLength(), 0u);

    Buffer a(10), b(20);
    a.SetLength(10);
    b.SetLength(5);
    zlib.AddToTotals(a, b);
    EXPECT_EQ(zlib.GetBytesIn(), 2010u);
    EXPECT_EQ(zlib.GetBytesOut(), 607u);
}

TEST(KitZLibCompression, OnePlugInSharedByFourThreads)
{
    ZLibCompression zlib;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&zlib, &wrong, t] {
            for (int i = 0; i < 150; ++i)
            {
                Bytes plain = HalfNoise(963, size_t(100 + 37 * t + i));
                plain[0] = uint8_t(t);
                Buffer in, frame(963 + 64), back;
                Fill(in, plain);
                if (zlib.CompressBuffer(in, frame) != 0 || zlib.DecompressBuffer(frame, back) != 0 ||
                    BytesOf(back) != plain)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(zlib.GetBytesIn(), 4u * 150u * 963u);
}
}  // namespace
