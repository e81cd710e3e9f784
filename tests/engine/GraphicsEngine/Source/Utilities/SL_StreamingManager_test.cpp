// Texture-pack streaming: blocks given out by priority and released after two updates, the
// widest loaded image shown per texture, failed reads never swapped in, and texture-pack groups.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../../GraphicsLibrary/Source/PM_TestSupport.h"
#include "../../../GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "SL_StreamingManager.h"

namespace
{
class SlStreaming : public ::testing::Test
{
protected:
    // Packs "p<i>" of one texture "tile" each, of the given widths.
    void MountTilePacks(const std::vector<uint32_t>& widths)
    {
        for (size_t i = 0; i < widths.size(); ++i)
            m_files.AddPack("tiles/p" + std::to_string(i) + ".texpack.w32.chunk",
                            pmTestBuildPack({{"tile", pmTestImage(widths[i])}, {"p" + std::to_string(i), pmTestImage(4)}}));
        m_files.Mount();
    }

    // Waits until no block is loading, then runs one manager update.
    static void WaitThenUpdate(slStreamingManager* manager)
    {
        EXPECT_TRUE(pmTestPollUntil([&] {
            for (int32_t i = 0; i < manager->GetBlockCount(); ++i)
            {
                const slStreamingBlock* block = manager->GetBlock(i);
                if (block->state == slStreamingBlock_Loading && !pmTexturePack_IsDone(block->owner->m_pack))
                    return false;
            }
            return true;
        }));
        manager->Update();
    }

    static slStreamingBlockSizes SizesOf(const std::vector<slStreamingTexturePack*>& packs)
    {
        slStreamingBlockSizes sizes;
        for (const slStreamingTexturePack* pack : packs)
            sizes.Add(pack);
        return sizes;
    }

    pmTestControl m_control{pmBackEnd_Null, 64, 64};
    pmTestChunkFiles m_files;
};
}  // namespace

// Two blocks and priorities 5, 3, 1: the first two load. Raised to 4, the third ranks second:
// the 3 loses its block once in use, and the third loads on the second update after the release.
TEST_F(SlStreaming, BlocksGoToTheHighestPrioritiesAndAreReusedTwoUpdatesAfterRelease)
{
    MountTilePacks({8, 8, 8});
    slStreamingTexturePack five("tiles/p0.texpack.w32.chunk"), three("tiles/p1.texpack.w32.chunk"),
        one("tiles/p2.texpack.w32.chunk");
    slStreamingManager_BlockRequestCount manager(2, nullptr, 3, 0.3f);
    manager.Initialise(SizesOf({&five, &three, &one}));
    manager.SetRequest(0, &one);
    manager.SetRequest(1, &three);
    manager.SetRequest(2, &five);
    five.AddPriority(5);
    three.AddPriority(3);
    one.AddPriority(1);
    manager.Update();
    EXPECT_NE(five.m_block, nullptr);
    EXPECT_NE(three.m_block, nullptr);
    EXPECT_EQ(one.m_block, nullptr);
    EXPECT_TRUE(five.IsLoading());
    WaitThenUpdate(&manager);
    EXPECT_EQ(three.m_block->state, slStreamingBlock_InUse);
    EXPECT_TRUE(three.m_swappedIn);
    one.AddPriority(3);
    slStreamingBlock* released = three.m_block;
    manager.Update();
    EXPECT_EQ(three.m_block, nullptr);
    EXPECT_EQ(three.m_pack, nullptr);
    EXPECT_EQ(released->state, slStreamingBlock_Released);
    EXPECT_EQ(one.m_block, nullptr);
    manager.Update();
    EXPECT_EQ(one.m_block, nullptr);
    manager.Update();
    EXPECT_EQ(one.m_block, released);
    EXPECT_EQ(released->owner, &one);
    WaitThenUpdate(&manager);
    EXPECT_TRUE(one.m_swappedIn);
    // Decay scales every wish.
    manager.Decay();
    EXPECT_FLOAT_EQ(five.m_priority, 1.5f);
    EXPECT_FLOAT_EQ(one.m_priority, 1.2f);
}

TEST_F(SlStreaming, APriorityOfZeroInsideTheBlockCountIsNotLoaded)
{
    MountTilePacks({8, 8});
    slStreamingTexturePack wanted("tiles/p0.texpack.w32.chunk"), idle("tiles/p1.texpack.w32.chunk");
    slStreamingManager_BlockRequestCount manager(2, nullptr, 2, 0.3f);
    manager.Initialise(SizesOf({&wanted, &idle}));
    manager.SetRequest(0, &wanted);
    manager.SetRequest(1, &idle);
    wanted.AddPriority(1);
    manager.Update();
    EXPECT_NE(wanted.m_block, nullptr);
    EXPECT_EQ(idle.m_block, nullptr);
    EXPECT_EQ(idle.m_pack, nullptr);
    WaitThenUpdate(&manager);
}

// A texture shows the widest image of its loaded packs; a pack that goes hands it back.
TEST_F(SlStreaming, ATextureShowsItsHighResolutionImageWhileThatPackIsIn)
{
    MountTilePacks({8, 32});
    slStreamingTexturePack low("tiles/p0.texpack.w32.chunk"), high("tiles/p1.texpack.w32.chunk");
    slStreamingManager lows(1, nullptr);
    lows.Initialise(SizesOf({&low}));
    slStreamingManager_BlockRequestCount highs(1, nullptr, 1, 0.3f);
    highs.Initialise(SizesOf({&high}));
    highs.SetRequest(0, &high);
    ASSERT_TRUE(lows.Load(&low));
    WaitThenUpdate(&lows);
    pmTexture* tile = pmTextureDictionary_Find("tile");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(pmTexture_GetWidth(tile), 8u);
    high.AddPriority(1);
    highs.Update();
    WaitThenUpdate(&highs);
    EXPECT_EQ(pmTexture_GetWidth(tile), 32u);
    EXPECT_EQ(slStreamingTexture_GetHead(tile)->entry->pack, high.m_pack);
    EXPECT_EQ(slStreamingTexture_GetHead(tile)->next->entry->pack, low.m_pack);
    EXPECT_EQ(high.GetInfo0(1), 32u);  // iteration order: the pack's last image first
    high.SwapOut();
    EXPECT_TRUE(pmTexture_IsGood(tile));
    EXPECT_EQ(pmTexture_GetWidth(tile), 8u);
    EXPECT_EQ(slStreamingTexture_GetHead(tile)->next, nullptr);
    // The low pack leaving for good empties the map.
    low.Unload();
    EXPECT_EQ(slStreamingTexture_GetCount(), 0u);
}

// Equal widths: the pack swapped in first stays head; the second going leaves the first's image.
TEST_F(SlStreaming, OfEqualWidthTheFirstSwappedInStaysHead)
{
    MountTilePacks({16, 16});
    slStreamingTexturePack first("tiles/p0.texpack.w32.chunk"), second("tiles/p1.texpack.w32.chunk");
    slStreamingManager manager(2, nullptr);
    manager.Initialise(SizesOf({&first, &second}));
    ASSERT_TRUE(manager.Load(&first));
    WaitThenUpdate(&manager);
    ASSERT_TRUE(manager.Load(&second));
    WaitThenUpdate(&manager);
    pmTexture* tile = pmTextureDictionary_Find("tile");
    EXPECT_EQ(slStreamingTexture_GetHead(tile)->entry->pack, first.m_pack);
    second.SwapOut();
    EXPECT_EQ(slStreamingTexture_GetHead(tile)->entry->pack, first.m_pack);
    EXPECT_TRUE(pmTexture_IsGood(tile));
}

// A pack whose read failed counts as done; it is never swapped in, its block is released and a
// later update requests it again.
TEST_F(SlStreaming, AFailedPackIsNeverSwappedInAndItsBlockIsReleased)
{
    MountTilePacks({8});
    pmTestChunkFiles::Cut("tiles/p0.texpack.w32.chunk", 8);
    slStreamingTexturePack pack("tiles/p0.texpack.w32.chunk");
    slStreamingManager_BlockRequestCount manager(1, nullptr, 1, 0.3f);
    manager.Initialise(SizesOf({&pack}));
    manager.SetRequest(0, &pack);
    pack.AddPriority(1);
    manager.Update();
    slStreamingBlock* block = pack.m_block;
    ASSERT_NE(block, nullptr);
    twLogCapture log;
    WaitThenUpdate(&manager);
    EXPECT_FALSE(pack.m_swappedIn);
    EXPECT_EQ(pack.m_pack, nullptr);
    EXPECT_EQ(slStreamingTexture_GetCount(), 0u);
    EXPECT_EQ(block->state, slStreamingBlock_Released);
    EXPECT_NE(log.Text().find("texture pack tiles/p0.texpack.w32.chunk failed to load"), std::string::npos);
    manager.Update();
    manager.Update();
    EXPECT_EQ(pack.m_block, block);
    EXPECT_EQ(block->state, slStreamingBlock_Loading);
    WaitThenUpdate(&manager);
    EXPECT_EQ(pmTexturePack_GetPendingCount(), 0);
}

using SlStreamingDeathTest = SlStreaming;

// A pack keeps its nodes between swaps: loaded again with another texture count, it is fatal.
TEST_F(SlStreamingDeathTest, SwappingInAnotherTextureCountIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    m_files.AddPack("tiles/two.texpack.w32.chunk", pmTestBuildPack({{"a", pmTestImage(8)}, {"b", pmTestImage(8)}}));
    m_files.AddPack("tiles/one.texpack.w32.chunk", pmTestBuildPack({{"a", pmTestImage(8)}}));
    m_files.Mount();
    slStreamingTexturePack pack("tiles/two.texpack.w32.chunk");
    slStreamingManager manager(1, nullptr);
    slStreamingBlockSizes sizes = SizesOf({&pack});
    manager.Initialise(sizes);
    ASSERT_TRUE(manager.Load(&pack));
    WaitThenUpdate(&manager);
    EXPECT_EQ(pack.m_textureCount, 2);
    pack.SwapOut();
    EXPECT_DEATH(
        {
            std::snprintf(pack.m_name, sizeof(pack.m_name), "tiles/one.texpack.w32.chunk");
            pack.LoadInto(manager.GetBlock(0)->header, manager.GetBlock(0)->image);
            pmTestPollUntil([&] { return pack.IsDone(); });
            pack.SwapIn();
        },
        "Swapping texture pack with different texture count");
}

// A pack larger than the blocks is never read into them.
TEST_F(SlStreaming, APackLargerThanTheBlocksIsNotLoaded)
{
    MountTilePacks({8, 64});
    slStreamingTexturePack small("tiles/p0.texpack.w32.chunk"), large("tiles/p1.texpack.w32.chunk");
    slStreamingManager manager(1, nullptr);
    manager.Initialise(SizesOf({&small}));
    twLogCapture log;
    EXPECT_FALSE(manager.Load(&large));
    EXPECT_EQ(large.m_pack, nullptr);
    EXPECT_EQ(manager.GetBlock(0)->state, slStreamingBlock_Free);
}

TEST_F(SlStreaming, AGroupStartsOneReadPerNameAndGivesAReferenceEachTime)
{
    m_files.AddPack("effects/textures/smoke.texpack.w32.chunk", pmTestBuildPack({{"smoke", pmTestImage(16)}}));
    m_files.Mount();
    slTexturePackGroup group("effects/textures/%s.texpack.w32.chunk");
    pmTexture* first = group.GetTexture("smoke");
    pmTexture* second = group.GetTexture("smoke");
    EXPECT_EQ(first, second);
    EXPECT_EQ(group.GetCount(), 1u);
    EXPECT_EQ(pmTexturePack_GetPendingCount(), 1);
    ASSERT_TRUE(pmTestPollUntil([&] { return group.IsLoaded(); }));
    EXPECT_TRUE(pmTexture_IsGood(first));
    // The pack's reference and the caller's two.
    EXPECT_EQ(pmTexture_GetReferenceCount(first), 3);
    {
        twLogCapture log;
        group.Request("fire");
        group.Request("fire");
        EXPECT_EQ(twCountOf(log.Text(), "slTexturePackGroup could not stream effects/textures/fire.texpack.w32.chunk"), 2);
        EXPECT_EQ(group.GetCount(), 1u);
    }
    group.DestroyAll();
    EXPECT_EQ(group.GetCount(), 0u);
    EXPECT_EQ(pmTexture_GetReferenceCount(first), 2);
    pmTexture_Destroy(first);
    pmTexture_Destroy(second);
}
