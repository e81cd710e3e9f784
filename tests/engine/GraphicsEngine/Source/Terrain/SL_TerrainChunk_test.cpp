// The level terrain chunk: a built chunk reads back block for block; version 0 is empty, version 1
// has no optional block; every malformed header is refused with a reason and names no block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Terrain/SL_TerrainChunk.h"

namespace
{
std::vector<uint8_t> slChunkTest_Bytes(size_t size, uint8_t fill)
{
    return std::vector<uint8_t>(size, fill);
}

// Each filled block has its own byte value, so a block returned in another's place is noticed.
// Sizes such as 3, 5 and 17 force padding, the second texture block is empty on purpose, and
// dataBlock1 is left unset.
slTerrainChunkContents slChunkTest_Contents(uint32_t version)
{
    slTerrainChunkContents contents;
    contents.version = version;
    contents.terrain = slChunkTest_Bytes(40, 1);
    contents.textureBlocks = {slChunkTest_Bytes(3, 2), slChunkTest_Bytes(0, 0), slChunkTest_Bytes(17, 3)};
    contents.dataBlock0 = slChunkTest_Bytes(5, 4);
    contents.collision = slChunkTest_Bytes(64, 5);
    contents.setup = slChunkTest_Bytes(8, 6);
    contents.optional = slChunkTest_Bytes(9, 7);
    return contents;
}

// Writes the value lowest byte first whatever the machine's order: 100 becomes 64 00 00 00 in hex.
// The caller must keep at + 3 inside the vector.
void slChunkTest_Put32(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*bytes)[at + size_t(i)] = uint8_t(value >> (8 * i));
}

bool slChunkTest_Holds(const slTerrainChunkBlock& block, const std::vector<uint8_t>& expected)
{
    // An empty block matches on size alone. The comparison is skipped because its data may be
    // null, which memcmp does not allow even for zero bytes.
    return block.size == expected.size() &&
           (expected.empty() || std::memcmp(block.data, expected.data(), expected.size()) == 0);
}
} // namespace

TEST(slTerrainChunk, ABuiltChunkReadsBackBlockForBlock)
{
    for (uint32_t version : {1u, 2u})
    {
        const slTerrainChunkContents contents = slChunkTest_Contents(version);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(slTerrainChunk_Build(contents, &bytes));
        EXPECT_EQ(bytes.size() % 16, 0u);
        slTerrainChunkView view;
        std::string reason;
        ASSERT_TRUE(slTerrainChunk_Parse(bytes.data(), bytes.size(), &view, &reason)) << reason;
        EXPECT_EQ(view.version, version);
        EXPECT_TRUE(slChunkTest_Holds(view.terrain, contents.terrain));
        // Checked before the loop indexes the view's texture blocks.
        ASSERT_EQ(view.textureBlockCount, 3u);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_TRUE(slChunkTest_Holds(view.textureBlocks[i], contents.textureBlocks[i])) << i;
        EXPECT_TRUE(slChunkTest_Holds(view.dataBlock0, contents.dataBlock0));
        EXPECT_TRUE(slChunkTest_Holds(view.dataBlock1, {}));
        EXPECT_TRUE(slChunkTest_Holds(view.collision, contents.collision));
        EXPECT_TRUE(slChunkTest_Holds(view.setup, contents.setup));
        // Alignment is measured from the start of the chunk, so the result does not depend on
        // where the vector's memory happens to lie.
        EXPECT_EQ(uintptr_t(view.collision.data - bytes.data()) % 16, 0u) << "blocks lie on 16-byte boundaries";
        // Version 1 has no optional block, 2 has.
        EXPECT_TRUE(slChunkTest_Holds(view.optional, version >= 2 ? contents.optional : std::vector<uint8_t>()));
    }
}

TEST(slTerrainChunk, VersionZeroIsAnEmptyChunk)
{
    std::vector<uint8_t> bytes;
    // The contents still carry every block the helper fills; version 0 alone reduces the output to
    // the bare header.
    ASSERT_TRUE(slTerrainChunk_Build(slChunkTest_Contents(0), &bytes));
    EXPECT_EQ(bytes.size(), slTerrainChunk_HeaderSize);
    slTerrainChunkView view;
    // The reason pointer is optional, and null is passed here.
    ASSERT_TRUE(slTerrainChunk_Parse(bytes.data(), bytes.size(), &view, nullptr));
    EXPECT_EQ(view.version, 0u);
    EXPECT_EQ(view.terrain.data, nullptr);
    EXPECT_EQ(view.collision.size, 0u);
}

TEST(slTerrainChunk, MalformedHeadersAreRefusedWithAReasonAndNameNoBlock)
{
    std::vector<uint8_t> good;
    ASSERT_TRUE(slTerrainChunk_Build(slChunkTest_Contents(2), &good));
    const uint32_t size = uint32_t(good.size());
    const struct
    {
        const char* what;
        size_t at;
        // Apart from 100, the offsets used are multiples of 16, so the alignment check cannot hide
        // the fault being tested. 0xfffffff0 is also so near the 32-bit limit that adding 16 would
        // wrap to 0 and look like a valid position.
        uint32_t value;
        const char* reason;
    } cases[] = {
        {"nine texture blocks", 16, 9, "more than 8"},
        {"a block inside the header", 8, 16, "header"},
        {"a block off its alignment", 68, 100, "alignment"},
        {"a block past the end", 68, size, "past the end"},
        {"a huge offset", 76, 0xfffffff0u, "past the end"},
        {"the optional block past the end", 84, size + 16, "past the end"},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        slChunkTest_Put32(&bytes, c.at, c.value);
        slTerrainChunkView view;
        std::string reason;
        EXPECT_FALSE(slTerrainChunk_Parse(bytes.data(), bytes.size(), &view, &reason)) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        // A refused chunk must leave the view empty, even when the faulty word comes after blocks
        // that are valid.
        EXPECT_EQ(view.collision.data, nullptr) << c.what;
        EXPECT_EQ(view.textureBlockCount, 0u) << c.what;
    }
    // A length that runs past the end of the chunk.
    {
        std::vector<uint8_t> bytes = good;
        // Reads the collision block's offset from its header word. Three bytes are enough for a
        // chunk this small.
        const uint32_t collision = uint32_t(bytes[68]) | uint32_t(bytes[69]) << 8 | uint32_t(bytes[70]) << 16;
        // The word at that offset is the block's length. The block starts after the header, so a
        // length equal to the whole chunk must overrun its end.
        slChunkTest_Put32(&bytes, collision, size);
        std::string reason;
        slTerrainChunkView view;
        EXPECT_FALSE(slTerrainChunk_Parse(bytes.data(), bytes.size(), &view, &reason));
        EXPECT_NE(reason.find("runs past the end"), std::string::npos) << reason;
    }
    // Shorter than the header, and cut inside the last block.
    for (size_t cut : {size_t(0), size_t(40), size_t(slTerrainChunk_HeaderSize - 1), good.size() - 8})
    {
        // Fresh for each cut, so a reason left by an earlier length cannot satisfy the check
        // below.
        std::string reason;
        slTerrainChunkView view;
        EXPECT_FALSE(slTerrainChunk_Parse(good.data(), cut, &view, &reason)) << cut;
        EXPECT_FALSE(reason.empty()) << cut;
    }
    // An optional block's word is not read before version 2.
    std::vector<uint8_t> v1;
    ASSERT_TRUE(slTerrainChunk_Build(slChunkTest_Contents(1), &v1));
    // The same value in a version 2 chunk would be neither aligned nor inside the chunk, so
    // success here shows that the word is ignored.
    slChunkTest_Put32(&v1, 84, 0xffffffffu);
    slTerrainChunkView view;
    EXPECT_TRUE(slTerrainChunk_Parse(v1.data(), v1.size(), &view, nullptr));
    // More than eight blocks cannot be built.
    slTerrainChunkContents many = slChunkTest_Contents(1);
    // The added blocks are empty, so the count of nine alone causes the refusal, not the amount of
    // data.
    many.textureBlocks.resize(9);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(slTerrainChunk_Build(many, &bytes));
}
