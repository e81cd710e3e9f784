// The hi-res collision streamer: chunks shared by 2 x 2 tiles, slots by priority, failed reads,
// chunks too big or spoilt, eviction, odd grid edges and waiting for reads on destruction.
#include <gtest/gtest.h>

#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "SL_TerrainGeometryTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/Collision/SL_CollisionArrayLoader.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace
{
// A chunk whose four tiles are empty records marked by boxMin[0] = 1000 c' + r' (the tile's
// terrain column and row), padded with zeros to size bytes.
std::vector<uint8_t> Chunk(int32_t column, int32_t row, size_t size = 0)
{
    slTerrainHiResChunk root{2, {}};
    slTerrainCollisionTileRecord tiles[4] = {};
    crRelPtr<slTerrainCollisionTileRecord> list[4];
    for (int i = 0; i < 4; ++i)
        tiles[i].boxMin[0] = float(1000 * (2 * column + (i & 1)) + 2 * row + (i >> 1));
    crInPlaceDataBuilder builder;
    builder.SerialiseRoot(&root, [&](crInPlaceDataBuilder& b, slTerrainHiResChunk& r) {
        b.AddMember32(&r.m_version);
        b.SerialisePointer(
            &r.m_tiles, list, 4, 4,
            [](crInPlaceDataBuilder& inner, void* elements, uint32_t, uint32_t, void* user) {
                auto* words = static_cast<crRelPtr<slTerrainCollisionTileRecord>*>(elements);
                auto* records = static_cast<slTerrainCollisionTileRecord*>(user);
                for (int i = 0; i < 4; ++i)
                    inner.SerialisePointer(&words[i], &records[i], 1, sizeof(slTerrainCollisionTileRecord), nullptr,
                                           nullptr);
            },
            tiles);
    });
    uint32_t bytes = 0;
    uint8_t* image = builder.GetImage(crInPlaceData_LittleEndian, &bytes);
    std::vector<uint8_t> out(image, image + bytes);
    mem_Free(image);
    if (out.size() < size)
        out.resize(size, 0);
    return out;
}

float Mark(const slTerrainCollisionTileRecord* tile)
{
    return tile != nullptr ? tile->boxMin[0] : -1.0f;
}

class HiResCollisionTest : public ::testing::Test
{
protected:
    using LoaderPtr = std::unique_ptr<slCollisionArrayLoader, void (*)(slCollisionArrayLoader*)>;
    LoaderPtr Make(uint32_t width, uint32_t height, uint32_t blockSize, uint32_t slots)
    {
        return LoaderPtr(slCollisionArrayLoader::Create(width, height, "hr/", blockSize, slots),
                         slCollisionArrayLoader::Destroy);
    }
    void Put(int32_t column, int32_t row, size_t size = 0)
    {
        io.memory[slCollisionArrayLoader_ChunkName("hr/", column, row)] = Chunk(column, row, size);
    }

    slTerrainTestScope scope;
    slTerrainTestIO io;
};
}  // namespace

TEST_F(HiResCollisionTest, TwoTilesOfOneBlockShareAChunkWhoseFourTilesBecomeResident)
{
    Put(1, 2);
    LoaderPtr loader = Make(8, 8, 1024, 2);
    loader->Request(2, 4, 2);
    loader->Request(3, 5, 2);  // the same chunk: nothing more is read
    ASSERT_EQ(io.reads.size(), 1u);
    EXPECT_EQ(io.reads[0].name, "hr/tcf_0001_0002.w32.chunk");
    EXPECT_EQ(loader->GetTile(2, 4), nullptr) << "still reading";
    io.FinishAll();
    loader->Request(3, 5, 2);
    for (const auto& [c, r] : {std::pair{2, 4}, std::pair{3, 4}, std::pair{2, 5}, std::pair{3, 5}})
        EXPECT_EQ(Mark(loader->GetTile(c, r)), float(1000 * c + r)) << c << ", " << r;
    EXPECT_EQ(loader->GetTile(4, 4), nullptr);
    EXPECT_EQ(loader->GetPriority(2, 4), 2);
    loader->SetPriority(3, 5, 7);
    EXPECT_EQ(loader->GetPriority(2, 4), 7);
    loader->ResetPriorities();
    EXPECT_EQ(loader->GetPriority(2, 4), 0);
    // Outside the grid: null, whatever the sign.
    for (const auto& [c, r] : {std::pair{8, 0}, std::pair{0, 8}, std::pair{-1, 0}, std::pair{0, -1}})
        EXPECT_EQ(loader->GetTile(c, r), nullptr);
}

TEST_F(HiResCollisionTest, ChunksUpToTheBlockSizeStreamLargerOnesAreRefusedAndAbsentOnesAreQuiet)
{
    const uint32_t block = 2048;
    const struct
    {
        int32_t column;
        size_t size;
        bool streams;
    } cases[] = {{0, block, true}, {1, block + 1, false}};
    for (const auto& c : cases)
        Put(c.column, 0, c.size);
    LoaderPtr loader = Make(8, 8, block - 15, 4);  // rounded up to 2048
    EXPECT_EQ(loader->GetBlockSize(), block);
    for (const auto& c : cases)
    {
        const size_t before = io.reads.size();
        loader->Request(c.column * 2, 0, 1);
        EXPECT_EQ(io.reads.size() - before, c.streams ? 1u : 0u) << c.size;
    }
    EXPECT_NE(scope.LogText().find("Chunk hr/tcf_0001_0000.w32.chunk excess the size of hi res collision block size "
                                   "(chunkSize=2049, blockSize=2048)"),
              std::string::npos);
    // The refused and the absent chunks keep their slots and are not asked for again.
    // (Their priorities set as the terrain collision does, so no request of theirs evicts another.)
    loader->SetPriority(0, 0, 1);
    loader->SetPriority(2, 0, 1);
    loader->Request(4, 0, 1);
    loader->SetPriority(4, 0, 1);
    loader->Request(4, 0, 1);
    loader->Request(2, 0, 1);
    EXPECT_EQ(io.reads.size(), 1u);
    const std::string log = scope.LogText();
    EXPECT_EQ(log.find("excess"), log.rfind("excess")) << "reported once";
    bool held = false;
    for (uint32_t i = 0; i < loader->GetSlotCount(); ++i)
        held = held || (loader->GetSlot(i).column == 2 && loader->GetSlot(i).request == 0);
    EXPECT_TRUE(held);
}

TEST_F(HiResCollisionTest, NothingStartsWhileEverySlotIsReadingOrNotLowerInPriority)
{
    for (int32_t c = 0; c < 4; ++c)
        Put(c, 0);
    LoaderPtr loader = Make(8, 8, 1024, 2);
    loader->Request(0, 0, 2);
    loader->Request(2, 0, 2);
    ASSERT_EQ(io.reads.size(), 2u);
    loader->Request(4, 0, 5);  // both reading
    EXPECT_EQ(io.reads.size(), 2u);
    io.FinishAll();
    // A slot keeps its priority when it takes a chunk; the terrain collision sets them each update.
    EXPECT_EQ(loader->GetPriority(0, 0), 0);
    loader->SetPriority(0, 0, 2);
    loader->SetPriority(2, 0, 2);
    loader->Request(4, 0, 2);  // both resident at priority 2: not lower
    EXPECT_EQ(io.reads.size(), 2u);
    EXPECT_NE(loader->GetTile(2, 0), nullptr);
    // A higher priority takes the last slot below it (slot 1, which the first chunk took as the
    // last free slot), evicting its chunk.
    ASSERT_EQ(loader->GetSlot(1).column, 0);
    loader->Request(4, 0, 3);
    ASSERT_EQ(io.reads.size(), 3u);
    EXPECT_EQ(io.reads[2].name, "hr/tcf_0002_0000.w32.chunk");
    EXPECT_NE(loader->GetTile(2, 0), nullptr);
    EXPECT_EQ(loader->GetTile(0, 0), nullptr) << "evicted";
    EXPECT_EQ(loader->GetTile(1, 1), nullptr) << "evicted";
    EXPECT_EQ(loader->GetSlot(1).column, 2);
    EXPECT_EQ(loader->GetSlot(1).priority, 2) << "the evicted slot keeps its priority";
}

TEST_F(HiResCollisionTest, AFailedReadFreesItsSlotForTheWantedChunkUnlessItWasTheWantedOne)
{
    Put(0, 0);
    Put(1, 0);
    LoaderPtr loader = Make(8, 8, 1024, 1);
    loader->Request(0, 0, 1);
    io.Finish(1, false);
    loader->Request(2, 0, 1);
    EXPECT_NE(scope.LogText().find("Error occurred while streaming hi res collision for (0, 0)"), std::string::npos);
    ASSERT_EQ(io.reads.size(), 2u);
    EXPECT_EQ(io.reads[1].name, "hr/tcf_0001_0000.w32.chunk");
    EXPECT_EQ(loader->GetSlot(0).column, 1);

    // The failed chunk was the wanted one: the slot is left empty this time, asked again next.
    io.Finish(2, false);
    loader->Request(2, 0, 1);
    EXPECT_EQ(io.reads.size(), 2u);
    EXPECT_EQ(loader->GetSlot(0).column, -1);
    loader->Request(2, 0, 1);
    EXPECT_EQ(io.reads.size(), 3u);
}

TEST_F(HiResCollisionTest, AChunkOnAnOddEdgeWritesOnlyTheTilesInsideTheGrid)
{
    Put(1, 1);
    LoaderPtr loader = Make(3, 3, 1024, 1);
    loader->Request(2, 2, 1);
    io.FinishAll();
    loader->Request(2, 2, 1);
    EXPECT_EQ(Mark(loader->GetTile(2, 2)), 2002.0f);
    EXPECT_EQ(loader->GetTile(3, 2), nullptr);
    EXPECT_EQ(loader->GetTile(2, 3), nullptr);
}

TEST_F(HiResCollisionTest, SpoiltChunksLeaveTheGridUnchanged)
{
    const std::vector<uint8_t> good = Chunk(0, 0);
    crInPlaceDataHeader header;
    std::memcpy(&header, good.data(), sizeof(header));
    const size_t root = header.m_rootOffset;
    const struct
    {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> spoil;
    } cases[] = {
        {"not an image", [](std::vector<uint8_t>* b) { (*b)[0] = 'X'; }},
        {"an alignment beyond the slot's", [](std::vector<uint8_t>* b) { (*b)[8] = 64; }},
        {"the tile list at the root", [&](std::vector<uint8_t>* b) { std::memset(b->data() + root + 4, 0, 4); }},
        {"a tile with nodes past the image", [&](std::vector<uint8_t>* b) {
             // Tile (1, 0) is marked 1000 in its box minimum, 8 bytes into its record.
             const float mark = 1000.0f;
             const auto at = std::search(b->begin(), b->end(), reinterpret_cast<const uint8_t*>(&mark),
                                         reinterpret_cast<const uint8_t*>(&mark) + 4);
             ASSERT_NE(at, b->end());
             const uint16_t count = 4000;
             std::memcpy(&*(at - 8), &count, 2);
         }},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        c.spoil(&bytes);
        uint8_t* block = static_cast<uint8_t*>(mem_AllocateAligned(bytes.size(), 16));
        std::memcpy(block, bytes.data(), bytes.size());
        const slTerrainCollisionTileRecord* tiles[4] = {};
        EXPECT_FALSE(slCollisionArrayLoader_ResolveChunk(block, bytes.size(), tiles)) << c.what;
        mem_Free(block);
    }
    // Through the streamer: the tiles stay null and the slot keeps the chunk.
    std::vector<uint8_t> bad = good;
    std::memset(bad.data() + root + 4, 0, 4);
    io.memory[slCollisionArrayLoader_ChunkName("hr/", 0, 0)] = bad;
    LoaderPtr loader = Make(4, 4, 1024, 1);
    loader->Request(1, 1, 1);
    io.FinishAll();
    loader->Request(1, 1, 1);
    EXPECT_EQ(loader->GetTile(1, 1), nullptr);
    EXPECT_EQ(loader->GetSlot(0).column, 0);
    EXPECT_EQ(io.reads.size(), 1u);
}

TEST_F(HiResCollisionTest, DestroyWaitsForItsReads)
{
    Put(0, 0);
    slCollisionArrayLoader* loader = slCollisionArrayLoader::Create(4, 4, "hr/", 1024, 2);
    loader->Request(0, 0, 1);
    ASSERT_EQ(io.Pending(), 1u);
    io.finishAt = 3;
    slCollisionArrayLoader::Destroy(loader);
    EXPECT_EQ(io.updates, 3u);
    EXPECT_EQ(io.Pending(), 0u);
}
