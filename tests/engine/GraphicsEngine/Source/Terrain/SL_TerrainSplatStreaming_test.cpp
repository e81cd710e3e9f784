// Splat streaming: the per-tile cache's size bound, eviction and stamps, and the block loader's
// slots with their two-frame rule, prefill, neighbours and fades.
#include <gtest/gtest.h>

#include "PM_RenderControl.h"
#include "PM_TestSupport.h"
#include "SL_TerrainSplatTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/SL_TerrainSplatStreaming.h"

#include <algorithm>
#include <memory>

namespace
{
class SplatStreamingTest : public ::testing::Test
{
protected:
    // One render frame of the null device.
    void NextFrame()
    {
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        pmRenderControl_EndRender();
    }
    std::string TileName(uint32_t x, uint32_t y, char letter = 'D') const
    {
        return slSplatData_TileFileName(scope.Prefix().c_str(), x, y, letter);
    }
    // Asks for a tile until it arrives: the read waits two updates, then finishes.
    slSplatData* LoadTile(slTerrainSplatManager& manager, uint32_t x, uint32_t y)
    {
        if (slSplatData* data = manager.GetSplatData(x, y))
            return data;
        manager.Update();
        manager.Update();
        io.FinishAll();
        return manager.GetSplatData(x, y);
    }

    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
    slTerrainTestIO io;
};

using SplatManager = slTerrainSplatManager;
using SplatLoader = slTerrainSplatGroupArrayLoader;
}  // namespace

TEST_F(SplatStreamingTest, TileFilesUpToTheBufferSizeAreReadAndLargerOnesRefused)
{
    struct Case
    {
        size_t size;
        bool read;
    };
    for (const Case& c : {Case{32768, true}, Case{32769, false}})
    {
        std::vector<uint8_t> bytes = slSplatTest_Bytes();
        bytes.resize(c.size, 0);
        io.memory[TileName(3, 1)] = bytes;
        io.reads.clear();
        SplatManager manager('D', 16, scope.Prefix().c_str());
        slSplatData* data = LoadTile(manager, 3, 1);
        EXPECT_EQ(io.reads.size(), c.read ? 1u : 0u) << c.size;
        EXPECT_EQ(data != nullptr, c.read) << "trailing bytes after the hunk are ignored";
        if (c.read)
        {
            EXPECT_EQ(io.reads[0].name, TileName(3, 1));
        }
    }
    EXPECT_NE(scope.LogText().find("failed reading splat data because the file size (32769) was bigger than the "
                                   "buffer size (32768)."),
              std::string::npos);
    SplatManager manager('D', 16, scope.Prefix().c_str());
    EXPECT_EQ(LoadTile(manager, 9, 9), nullptr);
    EXPECT_NE(scope.LogText().find("GetSplatData couldn't load"), std::string::npos);
}

TEST_F(SplatStreamingTest, ANinthTileEvictsTheOldestStampAndACachedTileReturnsAtOnce)
{
    for (uint32_t x = 0; x < 10; ++x)
        io.memory[TileName(x, 2)] = slSplatTest_Bytes(1 + x);
    SplatManager manager('D', 16, scope.Prefix().c_str());
    for (uint32_t x = 0; x < 8; ++x)
    {
        slSplatData* data = LoadTile(manager, x, 2);
        ASSERT_NE(data, nullptr) << x;
        EXPECT_EQ(data->indexCount, 6 * (1 + x));
    }
    ASSERT_EQ(io.reads.size(), 8u);
    // Tile 0 is asked for again: no read, and its stamp is now the newest.
    ASSERT_NE(manager.GetSplatData(0, 2), nullptr);
    EXPECT_EQ(io.reads.size(), 8u);
    ASSERT_NE(LoadTile(manager, 8, 2), nullptr);
    EXPECT_EQ(io.reads.size(), 9u);
    // Asking for an evicted tile would start a read, so the table is looked at directly.
    std::vector<int32_t> keys;
    for (uint32_t i = 0; i < SplatManager::EntryCount; ++i)
        keys.push_back(manager.GetEntry(i).key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int32_t>{32, 34, 35, 36, 37, 38, 39, 40})) << "tile 1 had the oldest stamp";
    EXPECT_NE(manager.GetSplatData(0, 2), nullptr);
    EXPECT_EQ(io.reads.size(), 9u);
}

TEST_F(SplatStreamingTest, OneReadAtATimeAndTheOldDataLivesUntilTheReadStarts)
{
    for (uint32_t x = 0; x < 9; ++x)
        io.memory[TileName(x, 0)] = slSplatTest_Bytes();
    SplatManager manager('D', 16, scope.Prefix().c_str());
    for (uint32_t x = 0; x < 8; ++x)
        ASSERT_NE(LoadTile(manager, x, 0), nullptr);
    // The ninth tile takes tile 0's buffer; tile 0 is gone from the table at once but its data is
    // freed only when the read starts two updates later.
    EXPECT_EQ(manager.GetSplatData(8, 0), nullptr);
    EXPECT_TRUE(manager.IsReading());
    EXPECT_EQ(manager.GetSplatData(7, 0) != nullptr, true);
    EXPECT_EQ(manager.GetSplatData(5, 1), nullptr) << "another tile waits for the read in flight";
    manager.Update();
    EXPECT_EQ(io.reads.size(), 8u);
    manager.Update();
    EXPECT_EQ(io.reads.size(), 9u);
    EXPECT_EQ(manager.GetSplatData(8, 0), nullptr) << "still reading";
    io.FinishAll();
    EXPECT_NE(manager.GetSplatData(8, 0), nullptr);
    EXPECT_FALSE(manager.IsReading());

    // A failed read leaves its entry free for the next one.
    io.memory[TileName(9, 0)] = slSplatTest_Bytes();
    EXPECT_EQ(manager.GetSplatData(9, 0), nullptr);
    manager.Update();
    manager.Update();
    io.Finish(uint32_t(io.reads.size()), false);
    EXPECT_EQ(manager.GetSplatData(9, 0), nullptr);
    EXPECT_NE(scope.LogText().find("Error reading splat data for async id"), std::string::npos);
    EXPECT_NE(LoadTile(manager, 9, 0), nullptr);
}

TEST_F(SplatStreamingTest, TheStampCounterFoldsKeepingRecentOrder)
{
    for (uint32_t x = 0; x < 10; ++x)
        io.memory[TileName(x, 0)] = slSplatTest_Bytes();
    SplatManager manager('D', 16, scope.Prefix().c_str());
    for (uint32_t x = 0; x < 8; ++x)
        ASSERT_NE(LoadTile(manager, x, 0), nullptr);
    manager.SetStampCounter(SplatManager::StampFold - 2);
    ASSERT_NE(manager.GetSplatData(7, 0), nullptr);  // stamp S - 2
    ASSERT_NE(LoadTile(manager, 8, 0), nullptr);     // inserted at S - 2, refreshed to S - 1
    ASSERT_NE(LoadTile(manager, 9, 0), nullptr);     // inserted at S - 1: the counter folds
    EXPECT_EQ(manager.GetStampCounter(), 1073741824u);
    uint32_t stamps[10] = {};
    for (uint32_t i = 0; i < SplatManager::EntryCount; ++i)
    {
        const SplatManager::Entry& entry = manager.GetEntry(i);
        if (entry.stamp != 0 && entry.key >= 0)
            stamps[entry.key] = entry.stamp;
    }
    // A tile that arrives is asked for again at once, which gives it the current stamp.
    EXPECT_EQ(stamps[7], 1073741822u);
    EXPECT_EQ(stamps[8], 1073741823u);
    EXPECT_EQ(stamps[9], 1073741824u);
    for (uint32_t x = 2; x < 7; ++x)
        EXPECT_EQ(stamps[x], 1u) << x;
    // The folded entries still go in order: the next tile evicts an old one, not 7, 8 or 9.
    io.memory[TileName(10, 0)] = slSplatTest_Bytes();
    ASSERT_NE(LoadTile(manager, 10, 0), nullptr);
    for (uint32_t x = 7; x < 10; ++x)
        EXPECT_NE(manager.GetSplatData(x, 0), nullptr) << x;
}

TEST_F(SplatStreamingTest, TilesOutsideTheGroupTouchNoSlot)
{
    slSplatTest_WriteGroup(io, scope.Prefix(), 'D', 4, 4, 2, 2);
    SplatLoader loader(4096, 2, 1, nullptr, scope.Prefix().c_str(), 'D');
    ASSERT_TRUE(loader.HasBlocks());
    const uint32_t counter = slTerrainSplat_GetUseCounter();
    for (auto [x, y] : {std::pair{4u, 0u}, {0u, 4u}, {100u, 3u}, {0xFFFFFFFEu, 1u}})
        EXPECT_EQ(loader.Get(x, y), nullptr);
    EXPECT_EQ(slTerrainSplat_GetUseCounter(), counter);
    for (uint32_t i = 0; i < loader.GetSlotCount(); ++i)
    {
        EXPECT_EQ(loader.GetSlot(i).lastUse, SplatLoader::NeverUsed);
        EXPECT_EQ(loader.GetSlot(i).delay, 0u);
    }
    // A channel without a group streams nothing.
    SplatLoader none(4096, 2, 1, nullptr, scope.Prefix().c_str(), 'N');
    EXPECT_FALSE(none.HasBlocks());
    EXPECT_EQ(none.Get(0, 0), nullptr);
    EXPECT_FALSE(none.Request(0, 0));
}

TEST_F(SplatStreamingTest, AnEvictedBlockWaitsTwoRenderFramesAfterItsLastUse)
{
    slSplatTest_WriteGroup(io, scope.Prefix(), 'D', 4, 4, 2, 2);
    SplatLoader loader(4096, 2, 2, nullptr, scope.Prefix().c_str(), 'D');
    slTerrainTileSplatGroup* group = loader.GetGroup();
    // Blocks (0, 0) and (1, 0) fill both slots.
    for (uint32_t bx = 0; bx < 2; ++bx)
    {
        EXPECT_EQ(loader.Get(bx * 2, 0), nullptr);
        loader.UpdateDelays();
        loader.UpdateDelays();
        io.FinishAll();
        ASSERT_NE(loader.Get(bx * 2, 0), nullptr) << bx;
    }
    // Block (0, 1) finds no slot: both were used in this frame.
    EXPECT_EQ(loader.Get(0, 2), nullptr);
    EXPECT_EQ(loader.FindSlot(0, 1), -1);
    NextFrame();
    ASSERT_NE(loader.Get(2, 1), nullptr);  // block (1, 0) used again in this frame
    EXPECT_EQ(loader.Get(0, 2), nullptr);
    EXPECT_EQ(loader.FindSlot(0, 1), -1) << "slot 0, the least recently used, was used one frame ago";
    NextFrame();
    EXPECT_EQ(loader.Get(0, 2), nullptr);
    ASSERT_EQ(loader.FindSlot(0, 1), 0) << "two frames after its last use slot 0 takes the block";
    EXPECT_FALSE(group->IsSplatArrayForTileLoaded({0, 0}));
    EXPECT_NE(loader.GetSlot(0).dataToFree, nullptr);
    EXPECT_EQ(loader.Get(0, 0), nullptr) << "the detached block is not served";
    // The old block's memory is given back when the read starts, two updates later.
    loader.UpdateDelays();
    EXPECT_NE(loader.GetSlot(0).dataToFree, nullptr);
    EXPECT_EQ(loader.GetSlot(0).request, 0u);
    loader.UpdateDelays();
    EXPECT_EQ(loader.GetSlot(0).dataToFree, nullptr);
    EXPECT_NE(loader.GetSlot(0).request, 0u);
    io.FinishAll();
    EXPECT_NE(loader.Get(1, 3), nullptr);
    EXPECT_EQ(loader.Get(1, 3), group->GetTile(1, 3));
}

TEST_F(SplatStreamingTest, ActiveCountPrefillAndNeighbours)
{
    slSplatTest_WriteGroup(io, scope.Prefix(), 'N', 8, 8, 4, 4);
    {
        // With active count 1 a second new block waits while the first one is reading.
        SplatLoader loader(4096, 3, 1, nullptr, scope.Prefix().c_str(), 'N');
        loader.Get(0, 0);
        loader.UpdateDelays();
        loader.UpdateDelays();
        ASSERT_EQ(io.Pending(), 1u);
        NextFrame();
        NextFrame();
        loader.Get(4, 4);
        EXPECT_EQ(loader.FindSlot(1, 1), 1) << "a never-used slot is always free to take";
        loader.UpdateDelays();
        loader.UpdateDelays();
        NextFrame();
        NextFrame();
        loader.Get(4, 0);
        loader.Get(0, 4);
        EXPECT_EQ(loader.FindSlot(1, 0), 2);
        EXPECT_EQ(loader.FindSlot(0, 1), -1) << "every slot used, one read in flight: active count reached";
        io.FinishAll();
        loader.FreeAllBlocks();
    }
    {
        SplatLoader loader(4096, 3, 3, nullptr, scope.Prefix().c_str(), 'N');
        EXPECT_TRUE(loader.Request(0, 0));
        EXPECT_TRUE(loader.Request(1, 1)) << "the same block: refreshed";
        EXPECT_EQ(loader.GetUsedSlots(), 1u);
        EXPECT_TRUE(loader.Request(5, 0));
        EXPECT_TRUE(loader.Request(5, 5));
        EXPECT_FALSE(loader.Request(0, 5)) << "every slot filled";
        EXPECT_EQ(io.Pending(), 3u) << "prefill reads start at once";
        EXPECT_TRUE(loader.PollAll());
        io.FinishAll();
        EXPECT_FALSE(loader.PollAll());
        EXPECT_TRUE(loader.GetGroup()->IsSplatArrayForTileLoaded({1, 1}));
        loader.FreeAllBlocks();
        EXPECT_FALSE(loader.GetGroup()->IsSplatArrayForTileLoaded({1, 1}));
    }
    {
        // Tile (5, 5) lies in the near half of block (1, 1): the neighbours are left and up.
        SplatLoader loader(4096, 4, 4, nullptr, scope.Prefix().c_str(), 'N');
        loader.PrefetchNeighbours(5, 5);
        EXPECT_GE(loader.FindSlot(0, 1), 0);
        EXPECT_GE(loader.FindSlot(1, 0), 0);
        EXPECT_GE(loader.FindSlot(0, 0), 0);
        EXPECT_EQ(loader.FindSlot(1, 1), -1);
        // Tile (2, 6): right half of block (0, 1) along x, far half along y: (1, 1) and beyond the edge.
        loader.PrefetchNeighbours(2, 6);
        EXPECT_GE(loader.FindSlot(1, 1), 0);
    }
}

TEST_F(SplatStreamingTest, FadesRiseForResidentBlocksAndDropForBlocksOnTheirWay)
{
    slSplatTest_WriteGroup(io, scope.Prefix(), 'D', 4, 4, 2, 2);
    SplatLoader loader(4096, 2, 2, nullptr, scope.Prefix().c_str(), 'D');
    std::vector<float> fades(16, 0.5f);
    loader.Request(0, 0);
    loader.Request(3, 3);
    io.Finish(1);
    loader.PollAll();
    loader.UpdateFades(fades.data(), 4, 4);
    EXPECT_FLOAT_EQ(fades[0], 0.533f);
    EXPECT_FLOAT_EQ(fades[1 * 4 + 1], 0.533f);
    EXPECT_EQ(fades[3 * 4 + 3], 0.0f) << "block (1, 1) is still reading";
    EXPECT_EQ(fades[2], 0.5f) << "no slot holds block (1, 0)";
    for (int i = 0; i < 20; ++i)
        loader.UpdateFades(fades.data(), 4, 4);
    EXPECT_EQ(fades[0], 1.0f);
    io.FinishAll();
    loader.FreeAllBlocks();
}
