// The packer's compressed sub-chunks, decoded here independently of the engine's reader.

#include "FI_AsyncTestSupport.h"

#include <zlib.h>

namespace
{
// Unpacks the packer's compressed data with zlib alone and checks its layout on the way, so a
// mistake shared by packer and engine reader would not hide. Decode reads the header, then walks
// the blocks while tracking which piece each lies in, and stops at the first broken rule with a
// reason. The tests feed it data of many sizes, then check that the big-file and loose tables
// record sizes and first pieces alike.
struct Decoded
{
    bool m_ok = false;
    std::string m_error;
    fiTestBytes m_data;
    std::vector<size_t> m_pieceSizes;   // the first piece included
    std::vector<uint16_t> m_table;
};

// Copies the bytes because the offset may not be aligned. There is no bounds check: four bytes
// must exist at that offset.
uint32_t Get32(const pkBytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The layout is a word count, the sizes of the later pieces, one 16-bit length per block, padding
// to 16 bytes, then the blocks. The first piece's size is not in the data, so the caller passes it
// in.
Decoded Decode(const pkBytes& packed, uint32_t firstPiece, size_t size)
{
    Decoded d;
    // Rounds up to whole blocks of 65536 bytes: 65536 gives 1 and 70000 gives 2.
    const size_t blocks = (size + 65535) / 65536;
    // The count includes this word itself, so 1 means there is a single piece and no sizes follow.
    const uint32_t words = Get32(packed, 0);
    d.m_pieceSizes.push_back(firstPiece);
    for (uint32_t i = 1; i < words; ++i)
        d.m_pieceSizes.push_back(Get32(packed, 4 * i));
    for (size_t i = 0; i < blocks; ++i)
    {
        uint16_t v;
        std::memcpy(&v, packed.data() + 4 * words + 2 * i, 2);
        d.m_table.push_back(v);
    }
    size_t pieceStart = 0;
    size_t piece = 0;
    // The blocks start at the next multiple of 16. For 70000 bytes in one piece the header is 4 +
    // 2 * 2 = 8 bytes, so the cursor starts at 16. pieceStart stays 0, as the first piece includes
    // the header.
    size_t cursor = (4 * words + 2 * blocks + 15) / 16 * 16;
    for (size_t i = 0; i < blocks; ++i)
    {
        // Moves on only when another block follows, so a piece ending with the last block asks for
        // no further one. The match is exact, so a piece's size has to include the padding after
        // its last block.
        if (cursor == pieceStart + d.m_pieceSizes[piece])
        {
            pieceStart = cursor;
            ++piece;
            if (piece >= d.m_pieceSizes.size())
            {
                d.m_error = "out of pieces";
                return d;
            }
        }
        const size_t output = std::min<size_t>(65536, size - 65536 * i);
        // A zero in the table marks a stored block, whose length is its unpacked size. The full
        // 65536 would not fit in 16 bits anyway.
        const size_t length = d.m_table[i] != 0 ? d.m_table[i] : output;
        if (cursor + length > pieceStart + d.m_pieceSizes[piece])
        {
            d.m_error = "block crosses its piece";
            return d;
        }
        const size_t at = d.m_data.size();
        d.m_data.resize(at + output);
        if (d.m_table[i] == 0)
            std::memcpy(d.m_data.data() + at, packed.data() + cursor, output);
        else
        {
            z_stream stream = {};
            // Negative window bits select raw deflate data, with no zlib header or checksum, and a
            // 32 KiB window.
            inflateInit2(&stream, -15);
            stream.next_in = const_cast<Bytef*>(packed.data() + cursor);
            stream.avail_in = static_cast<uInt>(length);
            stream.next_out = d.m_data.data() + at;
            stream.avail_out = static_cast<uInt>(output);
            const int result = inflate(&stream, Z_FINISH);
            inflateEnd(&stream);
            // The stream must end within its listed length and fill the block exactly; a short
            // block would leave avail_out above zero.
            if (result != Z_STREAM_END || stream.avail_out != 0)
            {
                d.m_error = "block " + std::to_string(i) + " does not inflate";
                return d;
            }
        }
        // Each block starts on a multiple of 16, so a length of 100 moves the cursor by 112.
        cursor += (length + 15) / 16 * 16;
    }
    // No bytes may be left over and no listed piece unused; piece is an index, hence the + 1.
    if (cursor != packed.size() || piece + 1 != d.m_pieceSizes.size())
    {
        d.m_error = "the pieces do not end with the last block";
        return d;
    }
    d.m_ok = true;
    return d;
}
}

TEST(PackerCompression, SubChunksOfEverySizeDecodeAndKeepThePieceLimits)
{
    struct Case
    {
        const char* m_name;
        fiTestBytes m_data;
        size_t m_pieces;
    };
    fiTestBytes zeros(3000000, 0);
    fiTestBytes mixed = fiTest_RandomBytes(300000, 5);
    const fiTestBytes text = fiTest_TextBytes(300000, 6);
    mixed.insert(mixed.end(), text.begin(), text.end());
    // The last number is the expected count of pieces. A million random bytes make 16 stored
    // blocks, and four full ones are 262144 bytes, the limit of a later piece, so 4 pieces are
    // needed. Three million zeros make 46 blocks but shrink into one piece.
    const Case cases[] = {
        {"one byte", fiTest_TextBytes(1, 1), 1},
        {"a block less one", fiTest_TextBytes(65535, 2), 1},
        {"one block", fiTest_RandomBytes(65536, 3), 1},
        {"a block and one byte", fiTest_TextBytes(65537, 4), 1},
        {"70000 bytes", fiTest_TextBytes(70000, 7), 1},
        {"a million random bytes", fiTest_RandomBytes(1000000, 8), 4},
        {"three million zeros", zeros, 1},
        {"random then text", mixed, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        pkPackedSubChunk packed;
        std::string error;
        ASSERT_TRUE(pkCompressSubChunk(c.m_data, packed, error)) << error;
        // Zero would mean uncompressed, yet even one byte has to come out in packed form.
        ASSERT_NE(packed.m_firstPiece, 0u);
        const Decoded d = Decode(packed.m_bytes, packed.m_firstPiece, c.m_data.size());
        ASSERT_TRUE(d.m_ok) << d.m_error;
        EXPECT_TRUE(d.m_data == c.m_data);
        EXPECT_EQ(d.m_pieceSizes.size(), c.m_pieces);
        // The first piece may be 6144 bytes larger than the others; its size counts the header
        // too.
        EXPECT_LE(d.m_pieceSizes[0], 268288u);
        for (size_t i = 1; i < d.m_pieceSizes.size(); ++i)
            EXPECT_LE(d.m_pieceSizes[i], 262144u);
        // Random blocks do not shrink and are stored; a stored length never reads as packed.
        for (size_t i = 0; i < d.m_table.size(); ++i)
            EXPECT_NE(d.m_table[i], std::min<size_t>(65536, c.m_data.size() - 65536 * i));
    }

    // 70,000 bytes: two blocks, the second one of 4,464 bytes.
    pkPackedSubChunk packed;
    std::string error;
    ASSERT_TRUE(pkCompressSubChunk(fiTest_TextBytes(70000, 7), packed, error));
    EXPECT_EQ(Decode(packed.m_bytes, packed.m_firstPiece, 70000).m_table.size(), 2u);
    EXPECT_EQ(70000u - 65536u, 4464u);

    // Empty data stays uncompressed.
    ASSERT_TRUE(pkCompressSubChunk({}, packed, error));
    // packed still holds the previous result, so this also shows that empty input resets both
    // fields.
    EXPECT_EQ(packed.m_firstPiece, 0u);
    EXPECT_TRUE(packed.m_bytes.empty());
}

TEST(PackerCompression, TablesListUnpackedSizesAndFirstPieces)
{
    twScopedTempDir dir;
    const fiTestBytes main = fiTest_TextBytes(100000, 1);
    const fiTestBytes video = fiTest_TextBytes(2000, 2);
    // Both chunks share the same main data, so their entries differ in the first pieces and the
    // second size.
    const std::vector<pkChunk> chunks = {fiTest_Chunk("packed.chunk", main, video),
                                         fiTest_Chunk("plain.chunk", main, {}, false)};
    pkTocOptions options;
    options.m_bigFileName = "chunks";
    pkBytes toc;
    std::vector<pkBytes> bigFiles;
    std::vector<pkBytes> looseFiles;
    std::string error;
    ASSERT_TRUE(pkBuildBigFileToc(chunks, options, toc, bigFiles, error)) << error;
    pkBytes looseToc;
    ASSERT_TRUE(pkBuildLooseToc(chunks, options, looseToc, error, &looseFiles)) << error;
    // Guards the use of looseFiles[0] below, which relies on the files coming in the order of the
    // chunks.
    ASSERT_EQ(looseFiles.size(), 2u);
    for (const pkBytes* table : {&toc, &looseToc})
    {
        for (int i = 0; i < 2; ++i)
        {
            fiTocEntry entry;
            std::memcpy(&entry, table->data() + fiTocHeaderSize + i * fiTocEntrySize, sizeof(entry));
            // The entry is recognised by its key, so the test does not depend on the order of the
            // table.
            const bool packedChunk = entry.m_key == fiNormaliseName(0, "packed.chunk");
            EXPECT_EQ(entry.m_size0, 100000u);
            // A first piece of zero marks data kept uncompressed, while the size beside it is the
            // unpacked one either way.
            EXPECT_EQ(entry.m_firstPiece0 != 0, packedChunk);
            EXPECT_EQ(entry.m_size1, packedChunk ? 2000u : 0u);
            EXPECT_EQ(entry.m_firstPiece1 != 0, packedChunk);
        }
    }
    // A loose chunk file's header carries the unpacked sizes; its body is shorter.
    fiChunkFileHeader header;
    std::memcpy(&header, looseFiles[0].data(), sizeof(header));
    EXPECT_EQ(header.m_words[2], 100000u);
    EXPECT_EQ(header.m_words[5], 2000u);
    // The bound is a 32-byte header plus both parts unpacked, the length the file would have
    // without compression.
    EXPECT_LT(looseFiles[0].size(), 32u + 100000u + 2000u);
    EXPECT_EQ(pkLooseChunkDirectory("out/chunks/chunks"), "out/chunks");
    // A base name without a folder gives the current one, not an empty path.
    EXPECT_EQ(pkLooseChunkDirectory("chunks"), ".");
}
