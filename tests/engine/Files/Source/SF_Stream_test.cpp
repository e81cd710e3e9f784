/*
 * Checks plain memory and file streams, with their numbered blocks and closing length table, and
 * compressed streams that cut data into chunks and pass each one through a codec. The tests write
 * through one object and close it or let it go out of scope so that held-back data reaches the
 * buffer or file, then read the same bytes through a second object and compare. Several tests feed
 * malformed bytes and expect HasFailed to report them. Payload supplies repeatable data, while
 * StreamWord and ChunkSizes look at the raw layout without help from the reading classes.
 */
#include "Memory/MEM_PoolTable.h"
#include "SF_Codec.h"
#include "SF_Stream.h"
#include "SF_TestSupport.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;

// Copies the four bytes out instead of casting the pointer, because a word that follows an
// odd-sized chunk need not be aligned. The result is in the machine's own byte order, and the
// caller must make sure that at + 4 lies within the data.
uint32_t StreamWord(const uint8_t* p, size_t at)
{
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}

// The generator starts from the same seed on each call, so two calls with the same n give equal
// bytes and a test can compare against a second call. Every seventh byte is random; the others
// hold i / 64 cut to a byte, so index 130 gives 2.
Bytes Payload(size_t n)
{
    Bytes b(n);
    std::mt19937 r(9);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i % 7 == 0 ? r() : i / 64);  // compressible, not trivial
    return b;
}

// Writes three blocks (lengths 8, 0, 4) to a stream and the table.
void WriteBlocks(sfStream& s)
{
    // BlockIndex(false) writes the index word and returns the number that EndBlock needs, so the
    // two calls must enclose the block's own writes. The table has to come last, since the third
    // length is not known before its EndBlock.
    const uint32_t a = s.BlockIndex(false);
    s.WriteWord(1);
    s.WriteWord(2);
    s.EndBlock(a);
    const uint32_t b = s.BlockIndex(false);
    s.EndBlock(b);
    const uint32_t c = s.BlockIndex(false);
    s.WriteWord(3);
    s.EndBlock(c);
    s.WriteBlockTable();
}

// In the layout of WriteBlocks the first index ends at 4, its payload at 12, the second index at
// 16 and the third at 20, where the word 3 begins. BlockIndex must come before SkipBlock, because
// the skip starts from the position just after the index word.
void ReadBlocksSkippingTheFirst(sfStream& s)
{
    EXPECT_EQ(s.BlockIndex(true), 0u);
    EXPECT_EQ(s.Tell(), 4);  // reading the table kept the position
    EXPECT_EQ(s.GetBlockTable(), (std::vector<uint32_t>{8, 0, 4}));
    s.SkipBlock(0);
    EXPECT_EQ(s.BlockIndex(true), 1u);
    // Block 1 has length 0, so its skip must leave the position at 16, where the third index
    // begins.
    const int32_t at = s.Tell();
    s.SkipBlock(1);
    EXPECT_EQ(s.Tell(), at);
    EXPECT_EQ(s.BlockIndex(true), 2u);
    uint32_t v = 0;
    EXPECT_TRUE(s.ReadWord(&v));
    EXPECT_EQ(v, 3u);
    EXPECT_FALSE(s.HasFailed());
}
}  // namespace

TEST(BlockStreams, MemoryBlocksEndWithTheirTable)
{
    sfMemoryBuffer buffer(nullptr, 0, true, false);
    {
        sfMemoryStream out(&buffer);
        WriteBlocks(out);
    }
    // Three index words take 12 bytes, the payloads 8 and 4, and the table 16: three lengths, then
    // the count. That makes 40 bytes, with the first length at 24 and the count at 36.
    ASSERT_EQ(buffer.m_size, 4u * 3 + 8 + 4 + 16u);
    EXPECT_EQ(StreamWord(buffer.m_data, buffer.m_size - 4), 3u);
    EXPECT_EQ(StreamWord(buffer.m_data, buffer.m_size - 16), 8u);
    sfMemoryStream in(&buffer);
    ReadBlocksSkippingTheFirst(in);
}

TEST(BlockStreams, FileBlocksAndDamagedTables)
{
    sfTestFiles files;
    const std::string path = files.Path("blocks.bin");
    {
        sfFileStream out(sfFile_Open(path.c_str(), "wb"));
        ASSERT_TRUE(out.IsOpen());
        WriteBlocks(out);
        out.Close();
        EXPECT_FALSE(out.IsOpen());
    }
    {
        sfFileStream in(sfFile_Open(path.c_str(), "rb"));
        ReadBlocksSkippingTheFirst(in);
    }
    // A count that claims more lengths than the file holds.
    Bytes bytes = files.Read("blocks.bin");
    // This many four-byte lengths come to exactly 2^32 bytes, a product that becomes 0 in 32-bit
    // arithmetic, so the case also catches a bounds check that multiplies without widening.
    const uint32_t huge = 0x40000000;
    std::memcpy(bytes.data() + bytes.size() - 4, &huge, 4);
    files.Write("blocks.bin", bytes);
    sfFileStream in(sfFile_Open(path.c_str(), "rb"));
    twLogCapture log;
    in.BlockIndex(true);
    EXPECT_TRUE(in.HasFailed());
    EXPECT_TRUE(in.GetBlockTable().empty());
    // With an empty table there is no length to skip by, so the position stays at 4, just after
    // the index word.
    in.SkipBlock(0);
    EXPECT_EQ(in.Tell(), 4);
}

TEST(MemoryStream, ReadsPastTheEndDisableAndFixedBuffersDoNotGrow)
{
    uint8_t storage[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    sfMemoryBuffer buffer(storage, 8, false, false);
    sfMemoryStream s(&buffer);
    uint8_t peek[2];
    EXPECT_TRUE(s.Peek(peek, 2));
    EXPECT_EQ(s.Tell(), 0);
    uint32_t v;
    EXPECT_TRUE(s.ReadWord(&v));
    EXPECT_EQ(v, 0x04030201u);
    uint8_t big[8];
    // Four bytes are left, so a read of five fails and disables the stream. The one-byte read
    // after it fails too, although bytes remain.
    EXPECT_FALSE(s.Read(big, 5));
    EXPECT_FALSE(s.IsEnabled());
    EXPECT_FALSE(s.Read(big, 1));  // disabled: nothing more

    sfMemoryBuffer fixed(storage, 8, false, false);
    // Setting the size to 0 keeps the eight bytes of storage as room to write into. Eight letters
    // fill it; the ninth is dropped and counted in m_discarded, and the data pointer does not
    // change.
    fixed.m_size = 0;
    sfMemoryStream w(&fixed);
    EXPECT_TRUE(w.Write("abcdefgh", 8));
    EXPECT_FALSE(w.Write("i", 1));
    EXPECT_EQ(fixed.m_discarded, 1u);
    EXPECT_EQ(fixed.m_data, storage);

    sfMemoryBuffer growing(nullptr, 0, true, false);
    sfMemoryStream g(&growing);
    const Bytes data = Payload(1000);
    EXPECT_TRUE(g.Write(data.data(), 1000));
    EXPECT_EQ(growing.m_capacity, 1024u);
    sfMemoryBuffer copy;
    ASSERT_TRUE(copy.CopyFrom(growing));
    // The copy has storage of its own, and its write cursor stands at the end of the copied data.
    EXPECT_NE(copy.m_data, growing.m_data);
    EXPECT_EQ(std::memcmp(copy.m_data, data.data(), 1000), 0);
    EXPECT_EQ(copy.m_writeCursor, 1000u);
}

TEST(MemoryStream, LoadsWholeFiles)
{
    sfTestFiles files;
    files.Write("whole.bin", Payload(300));
    sfMemoryBuffer buffer;
    ASSERT_TRUE(sfMemoryBuffer_LoadFile(files.Path("whole.bin").c_str(), &buffer));
    EXPECT_EQ(buffer.m_size, 300u);
    EXPECT_FALSE(buffer.m_growable);
    EXPECT_EQ(Bytes(buffer.m_data, buffer.m_data + 300), Payload(300));
    // A failed load also clears the buffer: the 300 bytes of the first load are gone, so old
    // contents cannot be taken for those of the missing file.
    EXPECT_FALSE(sfMemoryBuffer_LoadFile(files.Path("none.bin").c_str(), &buffer));
    EXPECT_EQ(buffer.m_data, nullptr);
}

namespace
{
// Pairs the two directions of one codec so that the same checks can run over each entry of
// k_codecs; the name labels failures.
struct CodecCase
{
    const char* name;
    sfCodec encode;
    sfCodec decode;
};
const CodecCase k_codecs[] = {{"zlib", sfCodec_ZlibCompress, sfCodec_ZlibUncompress},
                              {"huffman", sfCodec_HuffmanEncode, sfCodec_HuffmanDecode},
                              {"lz", sfCodec_LzCompress, sfCodec_LzDecompress}};

// The chunk sizes a stream holds: a 32-bit size before each chunk's bytes.
std::vector<uint32_t> ChunkSizes(const sfMemoryBuffer& b)
{
    std::vector<uint32_t> sizes;
    // Each step passes the size word and the n encoded bytes behind it, so the sizes are those
    // after encoding. Fewer than four bytes at the end stop the walk.
    for (uint32_t at = 0; at + 4 <= b.m_size;)
    {
        const uint32_t n = StreamWord(b.m_data, at);
        sizes.push_back(n);
        at += 4 + n;
    }
    return sizes;
}
}  // namespace

TEST(CompressedStreams, ChunksRoundTripWithEveryCodec)
{
    const Bytes data = Payload(10000);
    for (const CodecCase& c : k_codecs)
    {
        sfMemoryBuffer buffer(nullptr, 0, true, false);
        {
            sfCompressedMemoryWriter w(&buffer, c.encode, 4096);
            w.Serialise(const_cast<uint8_t*>(data.data()), 10000);
            // 10000 bytes are two chunks of 4096 and a rest of 1808. The rest waits in the writer
            // until Flush.
            EXPECT_EQ(ChunkSizes(buffer).size(), 2u) << c.name;  // two full chunks at once
            w.Flush();
            EXPECT_EQ(ChunkSizes(buffer).size(), 3u) << c.name;  // the last at flush
            EXPECT_FALSE(w.HasFailed()) << c.name;
        }
        EXPECT_LT(buffer.m_size, 10000u) << c.name;

        sfCompressedMemoryReader r(&buffer, c.decode, 4096);
        // The reads ask for 1, 4, 13, 40, 121, 364, 1093, 1503 and 956 bytes and so reach 4095;
        // the next one, of 1092, runs across the chunk end at 4096. The minimum cuts the last read
        // to what is left.
        Bytes back(10000);
        // Uneven reads cross chunk ends.
        for (uint32_t at = 0, step = 1; at < 10000; at += step, step = step * 3 % 1777 + 1)
            r.Serialise(back.data() + at, std::min<uint32_t>(step, 10000 - at));
        EXPECT_EQ(back, data) << c.name;
        EXPECT_FALSE(r.HasFailed()) << c.name;
        // Left uninitialised, so the zeros checked below must have been written by the failing
        // read.
        uint8_t more[4];
        r.Serialise(more, 4);  // past the data: zeros and failed
        EXPECT_TRUE(r.HasFailed()) << c.name;
        EXPECT_EQ(StreamWord(more, 0), 0u);
    }
    sfCodec_FreeWorkArea();
}

TEST(CompressedStreams, ReaderTakesTheNextChunkForTheRest)
{
    sfMemoryBuffer buffer(nullptr, 0, true, false);
    {
        sfCompressedMemoryWriter w(&buffer, sfCodec_ZlibCompress, 4);
        uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
        w.Serialise(bytes, 6);
    }  // closing writes the 2-byte chunk
    EXPECT_EQ(ChunkSizes(buffer).size(), 2u);
    sfCompressedMemoryReader r(&buffer, sfCodec_ZlibUncompress, 4);
    uint8_t back[6] = {};
    // A single call empties the 4-byte chunk and then takes the other two bytes from the next one.
    r.Serialise(back, 6);
    EXPECT_EQ(back[5], 6);
    EXPECT_FALSE(r.HasFailed());
}

TEST(CompressedStreams, FilesRoundTrip)
{
    sfTestFiles files;
    const std::string path = files.Path("packed.bin");
    const Bytes data = Payload(9000);
    {
        // The writer must be gone before the file is opened for reading: 9000 bytes are two chunks
        // of 4096 and a rest of 808, which is written when the writer is destroyed.
        sfCompressedFileWriter w(sfFile_Open(path.c_str(), "wb"), sfCodec_ZlibCompress, 4096);
        w.Serialise(const_cast<uint8_t*>(data.data()), 9000);
    }
    sfCompressedFileReader r(sfFile_Open(path.c_str(), "rb"), sfCodec_ZlibUncompress, 4096);
    Bytes back(9000);
    r.Serialise(back.data(), 9000);
    EXPECT_EQ(back, data);
    EXPECT_FALSE(r.HasFailed());
}

TEST(CompressedStreams, MalformedChunksFailWithoutOverrunning)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // The first case announces 0x7FFFFFFF bytes with four behind the size, the second 20 with
    // three. The garbage has a fitting size, so the decoder itself must refuse it. A chunk of size
    // 0 counts as malformed and not as the end of the data.
    Bytes tooBig(8, 0);
    const uint32_t huge = 0x7FFFFFFF;
    std::memcpy(tooBig.data(), &huge, 4);
    Bytes cut = {20, 0, 0, 0, 1, 2, 3};
    Bytes garbage = {4, 0, 0, 0, 0xDE, 0xAD, 0xBE, 0xEF};
    Bytes empty = {0, 0, 0, 0};
    const Case cases[] = {{"size past the buffer", tooBig}, {"cut off", cut}, {"garbage", garbage}, {"empty chunk", empty}};
    for (const Case& c : cases)
    {
        for (const CodecCase& codec : k_codecs)
        {
            sfMemoryBuffer buffer(const_cast<uint8_t*>(c.bytes.data()), uint32_t(c.bytes.size()), false, false);
            sfCompressedMemoryReader r(&buffer, codec.decode, 64);
            uint8_t out[100];
            std::memset(out, 0xEE, sizeof(out));
            twLogCapture log;
            r.Serialise(out, 100);
            EXPECT_TRUE(r.HasFailed()) << c.what << " " << codec.name;
        }
    }
}

namespace
{
// A Huffman chunk over the two bytes 'a' and 'b' written bit by bit as the code lays it out:
// node 0, left present 1, leaf 1 'a', right present 1, leaf 1 'b' (so 'a' is 0 and 'b' is 1),
// then one bit per byte, zero bits filling the last byte.
Bytes HandHuffmanChunk(const std::string& text)
{
    std::vector<int> bits = {0, 1, 1};
    // Appends the highest bit first, the same order in which the packing loop below fills each
    // byte.
    auto byte = [&](uint8_t v) {
        for (int i = 7; i >= 0; --i)
            bits.push_back((v >> i) & 1);
    };
    byte('a');
    bits.push_back(1);
    bits.push_back(1);
    byte('b');
    for (char c : text)
        bits.push_back(c == 'b' ? 1 : 0);
    // For "abba" the tree takes 21 bits and the text 4, and 25 bits round up to four bytes: 6C 3B
    // 13 00. For "ab" the 23 bits fit in three.
    Bytes packed((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        packed[i / 8] |= uint8_t(bits[i] << (7 - i % 8));
    const uint32_t size = uint32_t(packed.size());
    Bytes chunk(4 + packed.size());
    std::memcpy(chunk.data(), &size, 4);
    std::memcpy(chunk.data() + 4, packed.data(), packed.size());
    return chunk;
}
}  // namespace

// A Huffman chunk is its 32-bit size and the code's bytes, nothing more: a full chunk decodes
// to the chunk size, the last one to the bytes it holds; our writer lays chunks out the same way.
TEST(CompressedStreams, HuffmanChunksHoldTheCodeAlone)
{
    const Bytes full = HandHuffmanChunk("abba"), last = HandHuffmanChunk("ab");
    Bytes stream(full.size() + last.size());
    std::memcpy(stream.data(), full.data(), full.size());
    std::memcpy(stream.data() + full.size(), last.data(), last.size());

    sfMemoryBuffer written(nullptr, 0, true, false);
    {
        sfCompressedMemoryWriter w(&written, sfCodec_HuffmanEncode, 4);
        const char text[] = "abbaab";
        w.Serialise(const_cast<char*>(text), 6);
    }
    EXPECT_EQ(Bytes(written.m_data, written.m_data + written.m_size), stream);

    sfMemoryBuffer buffer(stream.data(), uint32_t(stream.size()), false, false);
    sfCompressedMemoryReader r(&buffer, sfCodec_HuffmanDecode, 4);
    // The seventh byte stays 0 and ends the string for the comparison.
    char back[7] = {};
    r.Serialise(back, 6);
    EXPECT_STREQ(back, "abbaab");
    EXPECT_FALSE(r.HasFailed());
}

// Only the last chunk may be shorter than the chunk size: a short chunk with another after it is refused.
TEST(CompressedStreams, AShortChunkBeforeAnotherIsRefused)
{
    for (const CodecCase& c : k_codecs)
    {
        sfMemoryBuffer buffer(nullptr, 0, true, false);
        {
            sfCompressedMemoryWriter w(&buffer, c.encode, 64);
            const Bytes data = Payload(200);
            // The flush leaves 10 bytes where a full chunk holds 64; the 200 that follow make
            // three full chunks and one of 8.
            w.Serialise(const_cast<uint8_t*>(data.data()), 10);
            w.Flush();  // a 10-byte chunk in the middle of the stream
            w.Serialise(const_cast<uint8_t*>(data.data()), 200);
        }
        sfCompressedMemoryReader r(&buffer, c.decode, 64);
        Bytes back(210);
        twLogCapture log;
        // This read succeeds because a short chunk could still be the last one. The fault shows
        // when the next read needs another chunk.
        r.Serialise(back.data(), 10);
        EXPECT_FALSE(r.HasFailed()) << c.name;
        r.Serialise(back.data() + 10, 200);
        EXPECT_TRUE(r.HasFailed()) << c.name;
        EXPECT_NE(log.Text().find("a chunk shorter than 64 bytes is followed by another"), std::string::npos)
            << c.name << log.Text();
    }
    sfCodec_FreeWorkArea();
}
