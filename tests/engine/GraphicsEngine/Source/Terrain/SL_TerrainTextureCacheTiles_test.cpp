// A channel's pre-made tile textures: defaults per channel code, unpacked tiles by name, the
// packing image and its malformed forms, and packed pages streamed as texture packs with each
// tile's scale and offset on its page.
#include <gtest/gtest.h>

#include "PM_TestSupport.h"
#include "PM_TexturePackTestSupport.h"
#include "SL_StreamingManager.h"
#include "SL_TerrainTestSupport.h"
#include "FileIO/FI_FileSystem.h"
#include "PM_DDS.h"
#include "Terrain/SL_TerrainTextureCacheTiles.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A 4 x 2 grid on two pages of 2 x 2 tiles: tiles (0..1, 0..1) on page 0, (2..3, 0..1) on page 1.
std::vector<uint8_t> TileCachePacking()
{
    return slTerrainTexturePacking_BuildImage(4, 2, {0, 0, 1, 1, 0, 0, 1, 1},
                                              {{0, 0, 0.5f, 0.5f}, {2, 0, 0.5f, 0.5f}});
}

// Where the packing's map lies in its image (the word at offset 12 of the root, self-relative once
// resolved; in the file, the map's image offset).
size_t MapOffset(const std::vector<uint8_t>& image)
{
    uint32_t rootOffset, map;
    std::memcpy(&rootOffset, &image[12], 4);
    std::memcpy(&map, &image[rootOffset + 12], 4);
    return map;
}

class TileCacheTest : public ::testing::Test
{
protected:
    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
};
}  // namespace

TEST_F(TileCacheTest, DefaultsFollowTheChannelCode)
{
    struct Case
    {
        char letter;
        pmTexture* expected;
    };
    for (const Case& c : {Case{'D', pmTextureDefaults_GetWhite()}, Case{'N', pmTextureDefaults_GetUnitNormalZ()},
                          Case{'S', pmTextureDefaults_GetBlack()}, Case{'Q', pmTextureDefaults_GetWhite()}})
    {
        slTerrainTileTextureCache cache(2, 2, nullptr, 0, c.letter, 4);
        EXPECT_EQ(cache.GetDefaultTexture(), c.expected) << c.letter;
    }
    EXPECT_NE(scope.LogText().find(
                  "slTerrainTextureCache::TextureCache::GetDefaultTexture doesn't handle character code 'Q'."),
              std::string::npos);
}

TEST_F(TileCacheTest, AnUnpackedChannelWhoseFirstTileIsMissingUsesTheDefaultEverywhere)
{
    slTerrainTileTextureCache cache(3, 2, nullptr, 0, 'N', 4);
    EXPECT_FALSE(cache.IsPacked());
    EXPECT_FALSE(cache.Load(scope.Prefix().c_str(), 0));
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
        {
            float scaleOffset[4] = {9, 9, 9, 9};
            EXPECT_EQ(cache.GetTexture(x, y, scaleOffset), pmTextureDefaults_GetUnitNormalZ()) << x << ", " << y;
            EXPECT_EQ(scaleOffset[0], 1.0f);
            EXPECT_EQ(scaleOffset[1], 1.0f);
            EXPECT_EQ(scaleOffset[2], 0.0f);
            EXPECT_EQ(scaleOffset[3], 0.0f);
        }
    // A tile texture set later gives its texel area; outside the grid there is nothing.
    pmTexture* tile = pmTexture_Create2D("tile", 64, 64, pmTextureFormat(1), 1);
    cache.SetTileTexture(1, 1, tile);
    EXPECT_EQ(cache.GetTexture(1, 1, nullptr), tile);
    EXPECT_EQ(cache.GetTexelArea(1, 1), 64u * 64u);
    EXPECT_EQ(cache.GetTexture(3, 0, nullptr), nullptr);
    EXPECT_EQ(cache.GetTexelArea(3, 0), 0u);
    pmTexture_Destroy(tile);
    // Mode 1 gives every tile the default; any other mode leaves the entries alone.
    slTerrainTileTextureCache other(2, 1, nullptr, 0, 'D', 4);
    EXPECT_FALSE(other.Load(nullptr, 7));
    EXPECT_EQ(other.GetTexture(0, 0, nullptr), nullptr);
    EXPECT_FALSE(other.Load(nullptr, 1));
    EXPECT_EQ(other.GetTexture(1, 0, nullptr), pmTextureDefaults_GetWhite());
    other.EnsureTileTexture(0, 0);
}

// An unpacked channel's tile files are the terrain's own reads: a level's load holds a file block
// of its own meanwhile, which the file system's reads of other folders may not leave. A file that
// is no texture stands for a missing tile.
TEST_F(TileCacheTest, AnUnpackedChannelReadsItsTileFilesWhileTheLoadHoldsAFileBlock)
{
    const auto writeTile = [&](uint32_t x, uint32_t y, uint32_t side) {
        std::vector<uint32_t> texels(size_t(side) * side, 0xFF8080FFu);
        pmDdsImage image{pmD3DFormat_A8R8G8B8, side, side, 1, 1, 1, false, false,
                         reinterpret_cast<const uint8_t*>(texels.data()), texels.size() * 4};
        char name[32];
        std::snprintf(name, sizeof(name), "Tile_%04u_%04u_N.dds", x, y);
        ASSERT_TRUE(pmDds_WriteFile((scope.Prefix() + name).c_str(), image));
    };
    writeTile(0, 0, 8);
    writeTile(1, 0, 16);
    writeTile(0, 1, 4);
    std::FILE* broken = std::fopen((scope.Prefix() + "Tile_0001_0001_N.dds").c_str(), "wb");
    ASSERT_NE(broken, nullptr);
    std::fputs("not a texture", broken);
    std::fclose(broken);
    const char* previousBlock = fiGetCurrentBlock();
    fiBeginBlock("Locked");
    slTerrainTileTextureCache cache(2, 3, nullptr, 0, 'N', 4);
    EXPECT_FALSE(cache.Load(scope.Prefix().c_str(), 0));
    if (previousBlock != nullptr)
        fiBeginBlock(previousBlock);
    else
        fiEndBlock();
    EXPECT_EQ(scope.LogText().find("not within file IO block"), std::string::npos) << scope.LogText();
    struct Case
    {
        uint32_t x, y, texelArea;
        bool isDefault;
    };
    for (const Case& c : {Case{0, 0, 64, false}, Case{1, 0, 256, false}, Case{0, 1, 16, false},
                          Case{1, 1, 0, true}, Case{0, 2, 0, true}, Case{1, 2, 0, true}})
    {
        pmTexture* texture = cache.GetTexture(c.x, c.y, nullptr);
        EXPECT_EQ(texture == pmTextureDefaults_GetUnitNormalZ(), c.isDefault) << c.x << ", " << c.y;
        if (!c.isDefault)
        {
            EXPECT_EQ(cache.GetTexelArea(c.x, c.y), c.texelArea) << c.x << ", " << c.y;
        }
    }
    // A tile asked for later comes from the same folder.
    slTerrainTileTextureCache later(2, 1, nullptr, 0, 'N', 4);
    EXPECT_FALSE(later.Load(scope.Prefix().c_str(), 1));
    later.SetTileTexture(1, 0, nullptr);
    later.EnsureTileTexture(1, 0);
    EXPECT_EQ(later.GetTexelArea(1, 0), 256u);
}

TEST_F(TileCacheTest, MalformedPackingImagesLeaveTheChannelUnpacked)
{
    const std::vector<uint8_t> good = TileCachePacking();
    ASSERT_FALSE(good.empty());
    EXPECT_TRUE(slTerrainTexturePacking_BuildImage(2, 2, {0, 0, 0, 3}, {{0, 0, 1, 1}}).empty()) << "page 3 of 1";
    EXPECT_TRUE(slTerrainTexturePacking_BuildImage(2, 2, {0, 0, 0}, {{0, 0, 1, 1}}).empty()) << "short map";
    {
        slTerrainTileTextureCache packed(4, 2, good.data(), good.size(), 'D', 2);
        EXPECT_TRUE(packed.IsPacked());
        EXPECT_EQ(packed.GetPageCount(), 2u);
    }
    struct Spoil
    {
        const char* what;
        size_t offset;  // into the image; SIZE_MAX: cut the image
        uint32_t value;
        uint32_t tilesX;
    };
    uint32_t rootOffset;
    std::memcpy(&rootOffset, &good[12], 4);
    const size_t root = rootOffset;
    const Spoil spoils[] = {
        {"magic", 0, 0x12345678u, 4},
        {"a map too narrow for the grid", root + 4, 3, 4},
        {"map height past its array", root + 8, 9, 4},
        {"a page count past its array", root + 16, 40, 4},
        {"a page index past the pages", MapOffset(good), 5, 4},
        {"the grid wider than the map", root + 4, 4, 5},
        {"cut", SIZE_MAX, 0, 4},
    };
    for (const Spoil& spoil : spoils)
    {
        std::vector<uint8_t> bad(good);
        if (spoil.offset == SIZE_MAX)
            bad.resize(40);
        else
            std::memcpy(&bad[spoil.offset], &spoil.value, 4);
        slTerrainTileTextureCache cache(spoil.tilesX, 2, bad.data(), bad.size(), 'D', 2);
        EXPECT_FALSE(cache.IsPacked()) << spoil.what;
        float scaleOffset[4];
        cache.GetTexture(spoil.tilesX - 1, 1, scaleOffset);
        EXPECT_EQ(scaleOffset[0], 1.0f) << spoil.what;
    }
    // An unpacked packing (flag 0) is no error.
    std::vector<uint8_t> flat(good);
    std::memset(&flat[root], 0, 4);
    slTerrainTileTextureCache unpacked(4, 2, flat.data(), flat.size(), 'D', 2);
    EXPECT_FALSE(unpacked.IsPacked());
}

TEST_F(TileCacheTest, PackedTilesUseTheirPageWithItsScaleAndOffset)
{
    pmTestChunkFiles files;
    // Chunk files are named in lower case (lookups lower-case engine paths).
    const std::string directory = "levels/test/";
    for (uint32_t page = 0; page < 2; ++page)
    {
        const std::string name = "D_000" + std::to_string(page);
        files.AddPack(directory + "d_0_000" + std::to_string(page) + ".texpack.w32.chunk",
                      pmTestBuildPack({{name, pmTestImage(64, 64)}}));
    }
    files.AddPack(directory + "d_1.texpack.w32.chunk",
                  pmTestBuildPack({{"D_0000", pmTestImage(16, 16)}, {"D_0001", pmTestImage(16, 16)}}));
    files.Mount();

    const std::vector<uint8_t> packing = TileCachePacking();
    slTerrainTileTextureCache cache(4, 2, packing.data(), packing.size(), 'D', 1);
    ASSERT_TRUE(cache.IsPacked());
    EXPECT_TRUE(cache.Load(directory.c_str(), 0));
    ASSERT_NE(cache.GetBasePack(), nullptr);
    EXPECT_NE(cache.GetBasePack()->m_block, nullptr) << "the base pack loads at once";

    struct Case
    {
        uint32_t x, y;
        uint32_t page;
        float scaleOffset[4];
    };
    const Case cases[] = {{0, 0, 0, {0.5f, 0.5f, 0.0f, 0.0f}},
                          {1, 1, 0, {0.5f, 0.5f, 0.5f, 0.5f}},
                          {2, 0, 1, {0.5f, 0.5f, 0.0f, 0.0f}},
                          {3, 1, 1, {0.5f, 0.5f, 0.5f, 0.5f}}};
    for (const Case& c : cases)
    {
        float scaleOffset[4];
        pmTexture* texture = cache.GetTexture(c.x, c.y, scaleOffset);
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(pmTexture_GetName(texture), ("D_000" + std::to_string(c.page)).c_str());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(scaleOffset[i], c.scaleOffset[i]) << c.x << ", " << c.y << " [" << i << "]";
    }

    // The base pack in, pages at low resolution; no page pack yet: no texel area.
    ASSERT_TRUE(pmTestPollUntil([&] {
        cache.UpdateStreaming();
        return cache.GetBasePack()->m_swappedIn;
    }));
    EXPECT_EQ(pmTexture_GetWidth(cache.GetTexture(0, 0, nullptr)), 16u);
    EXPECT_EQ(cache.GetTexelArea(0, 0), 0u);

    // The wished-for page streams in (one block: the higher priority wins) and shows its full size.
    cache.PrioritisePage(3, 1, 2.0f);
    cache.PrioritisePage(0, 0, 1.0f);
    EXPECT_FLOAT_EQ(cache.GetPagePack(1)->m_priority, 2.0f);
    ASSERT_TRUE(pmTestPollUntil([&] {
        cache.UpdateStreaming();
        return cache.GetPagePack(1)->m_swappedIn;
    }));
    EXPECT_EQ(cache.GetPagePack(0)->m_block, nullptr);
    EXPECT_EQ(pmTexture_GetWidth(cache.GetTexture(2, 0, nullptr)), 64u);
    EXPECT_EQ(cache.GetTexelArea(2, 1), 32u * 32u) << "half a 64-texel page a tile";
    cache.DecayPriorities();
    EXPECT_FLOAT_EQ(cache.GetPagePack(1)->m_priority, 0.6f);
}

// The demo level's diffuse tile packs as the data build writes them and the table of contents
// holds them: the base pack and a page stream in without an I/O error. Packs written as one joined
// file make one-part chunks whose image part the stream never reads.
TEST_F(TileCacheTest, TheDemoTilePacksStreamFromTheBuiltTableOfContents)
{
    const std::string data = twBinaryDir() + "/data";
    const std::string packing = twReadFile(data + "/levels/demo/TexturePacking_D.w32");
    ASSERT_FALSE(packing.empty()) << "the data build writes it";
    pmTestChunkFiles files;
    fiSetRootPath(data.c_str());
    ASSERT_TRUE(fiAsync_LoadTableOfContents("chunks/chunks") && fiAsync_OpenBigFiles("chunks/chunks"));
    for (const char* chunk : {"levels/demo/d_1.texpack.w32.chunk", "levels/demo/d_0_0005.texpack.w32.chunk"})
    {
        const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(chunk);
        EXPECT_NE(sizes.first, 0u) << chunk;
        EXPECT_NE(sizes.second, 0u) << chunk << ": the images are the chunk's second part";
    }

    slTerrainTileTextureCache cache(16, 16, packing.data(), packing.size(), 'D', 1);
    ASSERT_TRUE(cache.IsPacked());
    ASSERT_TRUE(cache.Load("levels/demo/", 0));
    // Polled until the pack is in or a read has failed.
    const auto settled = [&](slStreamingTexturePack* pack) {
        return pmTestPollUntil([&] {
            cache.UpdateStreaming();
            return pack->m_swappedIn || scope.LogText().find("IO Error streaming texture pack") != std::string::npos;
        });
    };
    ASSERT_TRUE(settled(cache.GetBasePack()));
    EXPECT_TRUE(cache.GetBasePack()->m_swappedIn) << scope.LogText();
    EXPECT_EQ(pmTexture_GetWidth(cache.GetTexture(5, 5, nullptr)), 32u) << "a quarter of a 128-texel page";

    // Tile (5, 5) lies on page 5 (4 x 4 tiles a page): its pack streams in at full size.
    cache.PrioritisePage(5, 5, 1.0f);
    ASSERT_TRUE(settled(cache.GetPagePack(5)));
    EXPECT_TRUE(cache.GetPagePack(5)->m_swappedIn) << scope.LogText();
    EXPECT_EQ(pmTexture_GetWidth(cache.GetTexture(5, 5, nullptr)), 128u);
    EXPECT_EQ(cache.GetTexelArea(5, 5), 32u * 32u);
    EXPECT_EQ(scope.LogText().find("IO Error streaming texture pack"), std::string::npos) << scope.LogText();
}

// The normal channel's tiles share one atlas when every file is an uncompressed square of one size
// and chain: each tile on a cell with a border of 2^(levels-1) texels (the chain cut to four
// levels), its scale and offset onto its cell; any odd file leaves every tile its own texture.
TEST_F(TileCacheTest, UniformNormalTilesShareOneAtlasAndOddOnesKeepTheirOwnTextures)
{
    struct Tile
    {
        uint32_t side, levels, format;
    };
    const Tile plain{16, 1, pmD3DFormat_A8R8G8B8}, chained{16, 5, pmD3DFormat_A8R8G8B8};
    struct Case
    {
        const char* name;
        std::vector<Tile> tiles;  // 3 x 2, row by row
        uint32_t border;          // 0: no atlas
    };
    const Case cases[] = {
        {"one level", {plain, plain, plain, plain, plain, plain}, 1},
        {"five levels, four kept", {chained, chained, chained, chained, chained, chained}, 8},
        {"one tile of another size", {plain, plain, plain, plain, {8, 1, pmD3DFormat_A8R8G8B8}, plain}, 0},
        {"one tile of another chain", {chained, chained, plain, chained, chained, chained}, 0},
        {"one compressed tile", {plain, plain, plain, {16, 1, pmD3DFormat_DXT1}, plain, plain}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (uint32_t i = 0; i < 6; ++i)
        {
            const Tile& tile = c.tiles[i];
            size_t bytes = 0;
            for (uint32_t level = 0; level < tile.levels; ++level)
                bytes += pmDds_LevelSize(tile.format, pmDds_MipSize(tile.side, level), pmDds_MipSize(tile.side, level));
            std::vector<uint8_t> data(bytes, uint8_t(0x40 + i));
            const pmDdsImage image{tile.format, tile.side, tile.side, 1, tile.levels, 1, false, false, data.data(),
                                   data.size()};
            ASSERT_TRUE(pmDds_WriteFile(slTerrainTileTexture_FileName(scope.Prefix().c_str(), i % 3, i / 3, 'N').c_str(),
                                        image));
        }
        slTerrainTileTextureCache cache(3, 2, nullptr, 0, 'N', 4);
        cache.Load(scope.Prefix().c_str(), 0);
        pmTexture* first = cache.GetTexture(0, 0, nullptr);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first, cache.GetDefaultTexture());
        const uint32_t cell = 16 + 2 * c.border;
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 3; ++x)
            {
                float placement[4];
                pmTexture* texture = cache.GetTexture(x, y, placement);
                ASSERT_NE(texture, cache.GetDefaultTexture()) << x << ", " << y;
                EXPECT_EQ(cache.GetTexelArea(x, y), c.tiles[y * 3 + x].side * c.tiles[y * 3 + x].side);
                if (c.border == 0)
                {
                    EXPECT_EQ(texture == first, x == 0 && y == 0) << x << ", " << y;
                    EXPECT_EQ(std::vector<float>(placement, placement + 4), (std::vector<float>{1, 1, 0, 0}));
                    continue;
                }
                EXPECT_EQ(texture, first) << x << ", " << y;
                EXPECT_EQ(pmTexture_GetWidth(texture), 3 * cell);
                EXPECT_EQ(pmTexture_GetHeight(texture), 2 * cell);
                EXPECT_EQ(pmTexture_GetLevelCount(texture), c.tiles[0].levels > 4 ? 4u : c.tiles[0].levels);
                // The tile's first and last texel centres fall on its cell's inner texels.
                const float width = float(3 * cell), height = float(2 * cell);
                EXPECT_FLOAT_EQ(placement[0] * 0.5f / 16 + placement[2], (x * cell + c.border + 0.5f) / width);
                EXPECT_FLOAT_EQ(placement[0] * 15.5f / 16 + placement[2], (x * cell + c.border + 15.5f) / width);
                EXPECT_FLOAT_EQ(placement[1] * 0.5f / 16 + placement[3], (y * cell + c.border + 0.5f) / height);
            }
        // A tile given a texture of its own leaves the atlas with the identity placement.
        pmTexture* own = cache.GetDefaultTexture();
        cache.SetTileTexture(2, 1, own);
        float placement[4];
        EXPECT_EQ(cache.GetTexture(2, 1, placement), own);
        EXPECT_EQ(std::vector<float>(placement, placement + 4), (std::vector<float>{1, 1, 0, 0}));
    }
    EXPECT_EQ(scope.LogText().find("ERROR"), std::string::npos) << scope.LogText();
}
