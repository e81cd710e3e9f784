// Terrain geometry streaming: block slots with their active count, delays and eviction, the
// single-file loader's 64 KiB bound, and synchronous loading.
#include <gtest/gtest.h>

#include "PM_TestSupport.h"
#include "SL_TerrainGeometryTestSupport.h"
#include "SL_TerrainTestSupport.h"
#include "Terrain/SL_Terrain.h"
#include "Terrain/SL_TerrainGeometryStreaming.h"
#include "Terrain/SL_TerrainRenderer.h"

#include <memory>

namespace
{
// An 8 x 8 terrain with blocks of 2 x 2 tiles (4 x 4 blocks a level, the coarsest level one block),
// on the null device, its chunks read through the test's file interface.
class TerrainStreamingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        slTerrainTest_WriteGeometry(scope.Prefix(), 8, 2);
        slTerrainGeometry_ResetUseCounter();
    }

    // The tile of block (bx, bz).
    static uint32_t Tile(uint32_t block) { return block * 2; }

    pmTestControl device{pmBackEnd_Null, 64, 64};
    slTerrainTestScope scope;
    slTerrainTestIO io;
};

using Loader = slTerrainGeometryGroupArrayLoader;

// Requests a block and lets its read start and finish.
void LoadBlock(Loader& loader, slTerrainTileGeometryGroup* group, slTerrainTestIO& io, uint32_t bx, uint32_t bz)
{
    loader.Request(group, 0, bx * 2, bz * 2);
    loader.UpdateDelays();
    loader.UpdateDelays();
    io.FinishAll();
    loader.PollAll(group);
}
}  // namespace

TEST_F(TerrainStreamingTest, ActiveCountHoldsBackANewBlockWhileTwoSlotsAreReadingOrRecentlyTouched)
{
    std::unique_ptr<slTerrainTileGeometryGroup, void (*)(slTerrainTileGeometryGroup*)> group(
        slTerrainTileGeometryGroup::Load(scope.Prefix().c_str(), 0), slTerrainTileGeometryGroup::Free);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->m_arraysAcross, 4u);
    Loader loader(32768, 9, 2, scope.Prefix().c_str());
    // Never-used slots take blocks at once: nine blocks fill the nine slots.
    for (uint32_t b = 0; b < 9; ++b)
        LoadBlock(loader, group.get(), io, b % 4, b / 4);
    for (uint32_t b = 0; b < 9; ++b)
        ASSERT_TRUE(group->IsGeometryArrayForTileLoaded({b % 4, b / 4})) << b;

    // The last slots were touched within 8 counter steps: no tenth block.
    loader.Request(group.get(), 0, Tile(1), Tile(3));
    EXPECT_EQ(loader.FindSlot(1, 3), -1);

    // Touching block 0 over and over ages every other slot: one busy slot lets one block in.
    for (int i = 0; i < 20; ++i)
        loader.Request(group.get(), 0, Tile(0), Tile(0));
    loader.Request(group.get(), 0, Tile(1), Tile(3));
    const int32_t slot = loader.FindSlot(1, 3);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(loader.GetSlot(uint32_t(slot)).delay, 2u);

    // Block 0 recent and the new one waiting: two busy, nothing more.
    loader.Request(group.get(), 0, Tile(2), Tile(3));
    EXPECT_EQ(loader.FindSlot(2, 3), -1);
    loader.UpdateDelays();
    loader.UpdateDelays();
    ASSERT_NE(loader.GetSlot(uint32_t(slot)).request, 0u);
    // Reading and block 0 within 8 steps: still nothing.
    loader.Request(group.get(), 0, Tile(2), Tile(3));
    EXPECT_EQ(loader.FindSlot(2, 3), -1);
    // Asking for the reading block moves the counter on; once block 0 was touched 8 steps ago
    // the read in flight is the only busy slot.
    const uint32_t touched = loader.GetSlot(0).lastUse;
    while (slTerrainGeometry_GetUseCounter() - touched < 8)
    {
        loader.Request(group.get(), 0, Tile(2), Tile(3));
        ASSERT_EQ(loader.FindSlot(2, 3), -1) << slTerrainGeometry_GetUseCounter() - touched << " steps";
        loader.Request(group.get(), 0, Tile(1), Tile(3));
    }
    loader.Request(group.get(), 0, Tile(2), Tile(3));
    EXPECT_GE(loader.FindSlot(2, 3), 0);

    io.FinishAll();
    loader.FreeAllBlocks(group.get());
}

TEST_F(TerrainStreamingTest, AnEvictedBlockIsReadTwoUpdatesLaterAndItsMemoryGivenBackThen)
{
    std::unique_ptr<slTerrainTileGeometryGroup, void (*)(slTerrainTileGeometryGroup*)> group(
        slTerrainTileGeometryGroup::Load(scope.Prefix().c_str(), 0), slTerrainTileGeometryGroup::Free);
    ASSERT_NE(group, nullptr);
    Loader loader(32768, 1, 1, scope.Prefix().c_str());
    LoadBlock(loader, group.get(), io, 0, 0);
    ASSERT_TRUE(group->IsGeometryArrayForTileLoaded({0, 0}));
    loader.Request(group.get(), 0, Tile(3), Tile(3));
    EXPECT_EQ(loader.FindSlot(3, 3), -1) << "the slot was touched just now";
    // Age the only slot through a second loader sharing the counter: then it is the victim.
    Loader other(32768, 1, 1, scope.Prefix().c_str());
    LoadBlock(other, group.get(), io, 1, 1);
    for (int i = 0; i < 8; ++i)
        other.Request(group.get(), 0, Tile(1), Tile(1));
    const size_t readsBefore = io.reads.size();
    loader.Request(group.get(), 0, Tile(3), Tile(3));
    ASSERT_EQ(loader.FindSlot(3, 3), 0);
    // Detached from the group at once, its memory still held.
    EXPECT_FALSE(group->IsGeometryArrayForTileLoaded({0, 0}));
    EXPECT_NE(loader.GetSlot(0).dataToFree, nullptr);
    loader.UpdateDelays();
    EXPECT_NE(loader.GetSlot(0).dataToFree, nullptr);
    EXPECT_EQ(loader.GetSlot(0).request, 0u);
    EXPECT_EQ(io.reads.size(), readsBefore);
    loader.UpdateDelays();
    EXPECT_EQ(loader.GetSlot(0).dataToFree, nullptr);
    ASSERT_EQ(io.reads.size(), readsBefore + 1);
    EXPECT_NE(io.reads.back().name.find("TGG_00_0003_0003"), std::string::npos) << io.reads.back().name;
    io.FinishAll();
    loader.PollAll(group.get());
    EXPECT_TRUE(group->IsGeometryArrayForTileLoaded({3, 3}));
    EXPECT_NE(group->GetTile(7, 6), nullptr);
    loader.FreeAllBlocks(group.get());
    other.FreeAllBlocks(group.get());
    EXPECT_FALSE(group->IsGeometryArrayForTileLoaded({3, 3}));
}

TEST_F(TerrainStreamingTest, WithNoVictimSlotNothingIsRequestedAndReadingSlotsAreLeftAlone)
{
    std::unique_ptr<slTerrainTileGeometryGroup, void (*)(slTerrainTileGeometryGroup*)> group(
        slTerrainTileGeometryGroup::Load(scope.Prefix().c_str(), 0), slTerrainTileGeometryGroup::Free);
    ASSERT_NE(group, nullptr);
    // Two slots, both reading; an active count above the slots lets the request through.
    Loader loader(32768, 2, 4, scope.Prefix().c_str());
    loader.Request(group.get(), 0, Tile(0), Tile(0));
    loader.Request(group.get(), 0, Tile(1), Tile(0));
    loader.UpdateDelays();
    loader.UpdateDelays();
    ASSERT_EQ(io.Pending(), 2u);
    loader.Request(group.get(), 0, Tile(2), Tile(0));
    EXPECT_EQ(loader.FindSlot(2, 0), -1);
    EXPECT_GE(loader.FindSlot(0, 0), 0);
    EXPECT_GE(loader.FindSlot(1, 0), 0);
    EXPECT_NE(scope.LogText().find("There is not block available"), std::string::npos);
    io.FinishAll();
    loader.FreeAllBlocks(group.get());
}

TEST_F(TerrainStreamingTest, AFailedReadIsLoggedWithItsIdAndAskedForAgain)
{
    std::unique_ptr<slTerrainTileGeometryGroup, void (*)(slTerrainTileGeometryGroup*)> group(
        slTerrainTileGeometryGroup::Load(scope.Prefix().c_str(), 0), slTerrainTileGeometryGroup::Free);
    ASSERT_NE(group, nullptr);
    Loader loader(32768, 3, 2, scope.Prefix().c_str());
    loader.Request(group.get(), 0, Tile(1), Tile(2));
    loader.UpdateDelays();
    loader.UpdateDelays();
    ASSERT_EQ(io.reads.size(), 1u);
    io.Finish(1, false);
    loader.Request(group.get(), 0, Tile(1), Tile(2));
    EXPECT_NE(scope.LogText().find("IO error streaming geometry group array ( async ID = 1 )"), std::string::npos)
        << scope.LogText();
    EXPECT_FALSE(group->IsGeometryArrayForTileLoaded({1, 2}));
    loader.FreeAllBlocks(group.get());
}

TEST_F(TerrainStreamingTest, PrefillStartsReadsAtOnceUntilEverySlotIsFilled)
{
    std::unique_ptr<slTerrainTileGeometryGroup, void (*)(slTerrainTileGeometryGroup*)> group(
        slTerrainTileGeometryGroup::Load(scope.Prefix().c_str(), 0), slTerrainTileGeometryGroup::Free);
    ASSERT_NE(group, nullptr);
    Loader loader(32768, 2, 1, scope.Prefix().c_str());
    EXPECT_TRUE(loader.PrefillRequest(group.get(), 0, Tile(0), Tile(0)));
    EXPECT_EQ(io.reads.size(), 1u);
    EXPECT_TRUE(loader.PrefillRequest(group.get(), 0, Tile(0) + 1, Tile(0)));  // same block
    EXPECT_EQ(io.reads.size(), 1u);
    EXPECT_TRUE(loader.PrefillRequest(group.get(), 0, Tile(1), Tile(0)));
    EXPECT_FALSE(loader.PrefillRequest(group.get(), 0, Tile(2), Tile(0)));
    EXPECT_EQ(loader.GetUsedSlots(), 2u);
    io.FinishAll();
    loader.PollAll(group.get());
    EXPECT_TRUE(group->IsGeometryArrayForTileLoaded({0, 0}));
    EXPECT_TRUE(group->IsGeometryArrayForTileLoaded({1, 0}));
    loader.FreeAllBlocks(group.get());
}

// A reset loader is the loader as made (a mission restart streams as a fresh load): the blocks
// are given back to the group and the prefill fills from the first slot again, reading anew.
TEST_F(TerrainStreamingTest, AResetLoaderGivesItsBlocksBackAndPrefillsFromTheFirstSlotAgain)
{
    std::unique_ptr<slTerrainTileGeometryGroup, void (*)(slTerrainTileGeometryGroup*)> group(
        slTerrainTileGeometryGroup::Load(scope.Prefix().c_str(), 0), slTerrainTileGeometryGroup::Free);
    ASSERT_NE(group, nullptr);
    Loader loader(32768, 2, 1, scope.Prefix().c_str());
    ASSERT_TRUE(loader.PrefillRequest(group.get(), 0, Tile(0), Tile(0)));
    ASSERT_TRUE(loader.PrefillRequest(group.get(), 0, Tile(1), Tile(0)));
    ASSERT_FALSE(loader.PrefillRequest(group.get(), 0, Tile(2), Tile(0)));
    io.FinishAll();
    loader.PollAll(group.get());
    ASSERT_TRUE(group->IsGeometryArrayForTileLoaded({0, 0}));

    loader.Reset(group.get());
    EXPECT_FALSE(group->IsGeometryArrayForTileLoaded({0, 0}));
    EXPECT_FALSE(group->IsGeometryArrayForTileLoaded({1, 0}));
    EXPECT_EQ(loader.GetUsedSlots(), 0u);
    EXPECT_EQ(loader.FindSlot(0, 0), -1);
    // FreeAllBlocks alone would leave every slot counted as filled and refuse this prefill.
    const size_t reads = io.reads.size();
    EXPECT_TRUE(loader.PrefillRequest(group.get(), 0, Tile(2), Tile(0)));
    EXPECT_EQ(io.reads.size(), reads + 1);
    EXPECT_EQ(loader.GetUsedSlots(), 1u);
    io.FinishAll();
    loader.PollAll(group.get());
    EXPECT_TRUE(group->IsGeometryArrayForTileLoaded({2, 0}));
    loader.FreeAllBlocks(group.get());
}

// The single-file loader reads files up to its 64 KiB buffer; a bigger one is refused with the
// warning and marked, so it is never asked for again.
TEST_F(TerrainStreamingTest, PerTileFilesUpTo65536BytesAreReadAndBiggerOnesRefusedOnce)
{
    const struct
    {
        size_t size;
        bool read;
    } cases[] = {{65536, true}, {65537, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        io.memory["tile"] = slTerrainTest_TileRecord(c.size);
        io.reads.clear();
        slTerrainGeometryLoader loader;
        slTerrainTileGeometry* entry = nullptr;
        loader.Try(&entry, "tile");
        if (c.read)
        {
            ASSERT_EQ(io.reads.size(), 1u);
            EXPECT_EQ(entry, nullptr) << "pending";
            io.FinishAll();
            loader.Try(&entry, "tile");
            ASSERT_NE(entry, nullptr);
            ASSERT_NE(entry, slTerrainGeometryLoader::FailedMarker());
            EXPECT_EQ(entry->m_indexCount, 6u);
            slTerrainTileGeometry::Free(entry);
        }
        else
        {
            EXPECT_EQ(io.reads.size(), 0u);
            EXPECT_EQ(entry, slTerrainGeometryLoader::FailedMarker());
            EXPECT_NE(scope.LogText().find("the file size (65537) was bigger than the buffer (65536)"),
                      std::string::npos);
            loader.Try(&entry, "tile");
            EXPECT_EQ(io.reads.size(), 0u);
        }
    }
    // A missing file is marked too.
    slTerrainGeometryLoader loader;
    slTerrainTileGeometry* missing = nullptr;
    loader.Try(&missing, "absent");
    EXPECT_EQ(missing, slTerrainGeometryLoader::FailedMarker());
}

TEST_F(TerrainStreamingTest, WithoutAsynchronousLoadingTilesLoadAtOnceFromTheirFilesAndNoLoaderIsUsed)
{
    slTerrain* terrain = new slTerrain(8, 8, 0, 0, 4, 100.0f);
    terrain->CreateRenderer(scope.Prefix().c_str());
    slTerrainRenderer* renderer = terrain->GetRenderer();
    renderer->Initialise(*terrain, 0, nullptr, false, nullptr, nullptr);
    ASSERT_NE(renderer->GetLoader(0), nullptr);
    ASSERT_EQ(renderer->GetLoader(3), nullptr) << "the coarsest level is one block";
    g_slTerrain_EnableAsyncLoading = false;
    const uint32_t readsBefore = io.fileReads;
    for (uint32_t level = 0; level < 3; ++level)
    {
        slTerrainTileGeometry* geometry = renderer->GetTileGeometry(level, 5, 6, false);
        ASSERT_NE(geometry, nullptr) << level;
        EXPECT_EQ(geometry->m_vertexFormat, uint32_t(slTerrainVertexFormat_44));
    }
    g_slTerrain_EnableAsyncLoading = true;
    EXPECT_EQ(io.fileReads, readsBefore + 3);
    EXPECT_TRUE(io.reads.empty());
    for (uint32_t level = 0; level < 3; ++level)
        for (uint32_t s = 0; s < renderer->GetLoader(level)->GetSlotCount(); ++s)
            EXPECT_EQ(renderer->GetLoader(level)->GetSlot(s).lastUse, Loader::NeverUsed);
    // A missing per-tile file is marked and not read again.
    std::remove(slTerrainGeometry_TileFileName(scope.Prefix().c_str(), 1, 0, 0).c_str());
    g_slTerrain_EnableAsyncLoading = false;
    EXPECT_EQ(renderer->GetTileGeometry(1, 0, 0, false), nullptr);
    const uint32_t afterMissing = io.fileReads;
    EXPECT_EQ(renderer->GetTileGeometry(1, 0, 0, false), nullptr);
    g_slTerrain_EnableAsyncLoading = true;
    EXPECT_EQ(io.fileReads, afterMissing);
    terrain->Release();
}
