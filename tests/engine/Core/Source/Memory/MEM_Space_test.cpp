/*
 * Tests the allocator that manages one given region of memory, and the process-wide space beside
 * it. Most tests use a fixture that builds a fresh 1 MiB space and keeps its empty totals, do some
 * work, free all blocks and expect one free block again. The randomised tests fill their blocks
 * with known bytes and compare them before a free and after a reallocation, so overlapping blocks
 * show up as changed contents. Misuse is checked in death tests, while the global tests compare
 * with a snapshot, because that space is shared by the whole process.
 */
#include "Memory/MEM_Space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "MEM_TestSupport.h"
#include "TW_CrashDirectory.h"

namespace
{
// A live block with the byte written over all of its size; size and fill must be kept in step with
// the memory, or memTest_Intact reports damage that is not there.
struct memTestBlock
{
    unsigned char* address;
    size_t size;
    unsigned char fill;
};

bool memTest_Intact(const memTestBlock& block)
{
    for (size_t i = 0; i < block.size; ++i)
    {
        if (block.address[i] != block.fill)
            return false;
    }
    return true;
}

// A new region and space are made for each test, so damage or leftover blocks in one test cannot
// affect the next.
class memSpaceTest : public ::testing::Test
{
protected:
    memSpaceTest() : m_region(1 << 20) {}
    void SetUp() override
    {
        m_space = memSpace_Create(m_region.Base(), m_region.Size());
        ASSERT_NE(m_space, nullptr);
        // Taken before any allocation. Even an empty space has bytes in use for its bookkeeping,
        // so tests compare with this baseline and not with 0.
        memSpace_GetInfo(m_space, &m_empty);
    }
    // Takes a new snapshot on each call, so two calls around an operation show its effect.
    memSpaceInfo Info() const
    {
        memSpaceInfo info;
        memSpace_GetInfo(m_space, &info);
        return info;
    }

    // The space lives inside this region, so m_space is valid only as long as the region is.
    memTestRegion m_region;
    memSpace* m_space = nullptr;
    memSpaceInfo m_empty = {};
};
}  // namespace

TEST_F(memSpaceTest, AFreshSpaceIsOneFreeBlockThatSpansItsMemory)
{
    EXPECT_EQ(m_empty.footprint, m_region.Size());
    EXPECT_EQ(m_empty.freeBlocks, 1u);
    // Bytes are either in use or free; overhead and bookkeeping count as in use, so nothing is
    // left over.
    EXPECT_EQ(m_empty.inUse + m_empty.freeBytes, m_empty.footprint);
    // The bookkeeping is small next to the memory.
    EXPECT_LT(m_empty.inUse, 16u * 1024);
    EXPECT_TRUE(memSpace_Check(m_space));
}

TEST_F(memSpaceTest, BlocksAreAlignedAndHoldWhatWasAsked)
{
    // The sizes sit on both sides of rounding steps: 24 + 8 fills a 32-byte block exactly, while
    // 25 + 8 = 33 moves up to 48.
    const size_t sizes[] = {0, 1, 8, 24, 25, 100, 496, 511, 512, 513, 4096, 100000};
    std::vector<memTestBlock> blocks;
    for (size_t size : sizes)
    {
        unsigned char* block = static_cast<unsigned char*>(memSpace_Allocate(m_space, size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        EXPECT_GE(memSpace_GetUsableSize(block), size) << size;
        // At most one 16-byte step and the 8-byte overhead beyond the request (32 bytes at least).
        EXPECT_LE(memSpace_GetUsableSize(block), std::max<size_t>(size + 8 + 15, 24)) << size;
        EXPECT_TRUE(memSpace_Contains(m_space, block));
        memset(block, int(blocks.size() + 1), size);
        // The fill matches the memset above because blocks.size() is read before push_back adds
        // the entry. The values run from 1 to 12, a different one for each block.
        blocks.push_back({block, size, static_cast<unsigned char>(blocks.size() + 1)});
    }
    // Compared only after all blocks were written, so a block that overlaps a later one is found.
    for (const memTestBlock& block : blocks)
        EXPECT_TRUE(memTest_Intact(block)) << block.size;
    EXPECT_TRUE(memSpace_Check(m_space));
    for (const memTestBlock& block : blocks)
        memSpace_Free(m_space, block.address);
    EXPECT_EQ(Info().freeBlocks, 1u);
    EXPECT_EQ(Info().freeBytes, m_empty.freeBytes);
}

TEST_F(memSpaceTest, RandomWorkKeepsContentsAndCoalescesBackToOneBlock)
{
    std::mt19937 random(1234);
    std::vector<memTestBlock> live;
    for (int step = 0; step < 20000; ++step)
    {
        // 0 to 4 allocate, 5 to 7 free, 8 and 9 reallocate.
        const int action = int(random() % 10);
        if (action < 5 || live.empty())
        {
            // About one request in eight may reach 20000 bytes, the others stay at 300 or below,
            // so large blocks have to find room among many small ones.
            const size_t size = 1 + random() % (random() % 8 == 0 ? 20000 : 300);
            unsigned char* block = static_cast<unsigned char*>(memSpace_Allocate(m_space, size));
            if (block == nullptr)
                continue;
            const unsigned char fill = static_cast<unsigned char>(random());
            memset(block, fill, size);
            live.push_back({block, size, fill});
        }
        else if (action < 8)
        {
            const size_t at = random() % live.size();
            ASSERT_TRUE(memTest_Intact(live[at])) << "step " << step;
            memSpace_Free(m_space, live[at].address);
            // Overwrites the freed entry with the last one, so removal needs no shifting.
            live[at] = live.back();
            live.pop_back();
        }
        else
        {
            memTestBlock& block = live[random() % live.size()];
            const size_t size = 1 + random() % 3000;
            unsigned char* moved = static_cast<unsigned char*>(memSpace_Reallocate(m_space, block.address, size));
            if (moved == nullptr)
                continue;
            // Contents are guaranteed only up to the smaller of the old and new sizes.
            for (size_t i = 0; i < std::min(size, block.size); ++i)
                ASSERT_EQ(moved[i], block.fill) << "step " << step;
            memset(moved, block.fill, size);
            block.address = moved;
            block.size = size;
        }
        if (step % 1000 == 0)
        {
            // The checker runs on a sample of steps; contents are still compared whenever a block
            // is freed or reallocated.
            ASSERT_TRUE(memSpace_Check(m_space)) << "step " << step;
        }
    }
    for (const memTestBlock& block : live)
    {
        ASSERT_TRUE(memTest_Intact(block));
        memSpace_Free(m_space, block.address);
    }
    EXPECT_TRUE(memSpace_Check(m_space));
    EXPECT_EQ(Info().freeBlocks, 1u);
    // Equal to the baseline means that no header, padding or lost block is still counted as in
    // use.
    EXPECT_EQ(Info().inUse, m_empty.inUse);
}

// Work that keeps the space near full, against a model of the live blocks:
// recently freed blocks held back for reuse must never make an allocation
// fail that a merged space would serve, nor show up in the walk or the totals.
TEST_F(memSpaceTest, NearFullWorkAgreesWithAModelOfTheLiveBlocks)
{
    // What one walk collects: the addresses of the used blocks as a caller would know them, and
    // the number of free ones.
    struct Walked
    {
        std::vector<const void*> used;
        size_t freeBlocks = 0;
    };
    const auto walk = [this] {
        Walked walked;
        memSpace_Walk(
            m_space,
            [](const void* block, size_t, bool used, void* user) {
                Walked* w = static_cast<Walked*>(user);
                // The walk reports where a block starts, 16 bytes before the address its caller
                // received. Adding 16 makes the entries comparable with the model.
                if (used)
                    w->used.push_back(static_cast<const char*>(block) + 16);
                else
                    ++w->freeBlocks;
            },
            &walked);
        return walked;
    };

    std::mt19937 random(77);
    std::vector<memTestBlock> live;
    size_t failures = 0;
    for (int step = 0; step < 30000; ++step)
    {
        // 0 to 7 allocate, 8 to 13 free, 14 and 15 reallocate. Together with the large sizes below
        // this keeps the space close to its limit.
        const int action = int(random() % 16);
        if (action < 8 || live.empty())
        {
            // Mostly small sizes, some large ones; now and then an aligned block.
            const size_t size = random() % 4 == 0 ? 1 + random() % 40000 : 1 + random() % 2000;
            // Only action 0 asks for alignment: 32 shifted by 0 to 7, so 32 up to 4096.
            const size_t alignment = action == 0 ? size_t(32) << (random() % 8) : 0;
            void* block = alignment != 0 ? memSpace_AllocateAligned(m_space, size, alignment)
                                         : memSpace_Allocate(m_space, size);
            if (block == nullptr)
            {
                ++failures;
                // Only when no free block, merged, could hold it.
                if (alignment == 0)
                {
                    // If a request for 30000 is refused, the largest free block must be under
                    // 30000. Aligned requests are left out, as they may need extra room to reach
                    // an aligned address and can fail although a block of that size is free.
                    ASSERT_LT(memSpace_GetLargestFree(m_space), size) << "step " << step;
                }
                continue;
            }
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % (alignment != 0 ? alignment : 16), 0u);
            const unsigned char fill = static_cast<unsigned char>(random());
            memset(block, fill, size);
            live.push_back({static_cast<unsigned char*>(block), size, fill});
        }
        else if (action < 14)
        {
            const size_t at = random() % live.size();
            ASSERT_TRUE(memTest_Intact(live[at])) << "step " << step;
            memSpace_Free(m_space, live[at].address);
            live[at] = live.back();
            live.pop_back();
        }
        else
        {
            memTestBlock& block = live[random() % live.size()];
            const size_t size = 1 + random() % 6000;
            unsigned char* moved = static_cast<unsigned char*>(memSpace_Reallocate(m_space, block.address, size));
            if (moved == nullptr)
            {
                // A refused reallocation must leave the old block as it was; the model keeps its
                // entry unchanged and goes on using it.
                ASSERT_TRUE(memTest_Intact(block)) << "step " << step;
                continue;
            }
            for (size_t i = 0; i < std::min(size, block.size); ++i)
                ASSERT_EQ(moved[i], block.fill) << "step " << step;
            memset(moved, block.fill, size);
            block.address = moved;
            block.size = size;
        }
        if (step % 500 == 0)
        {
            ASSERT_TRUE(memSpace_Check(m_space)) << "step " << step;
        }
        if (step % 2500 == 0)
        {
            // The walk sees exactly the live blocks as used.
            Walked walked = walk();
            std::vector<const void*> expected;
            for (const memTestBlock& block : live)
                expected.push_back(block.address);
            std::sort(walked.used.begin(), walked.used.end());
            // Removal by swapping shuffles the model, so both lists are sorted before they are
            // compared.
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(walked.used, expected) << "step " << step;
            // The totals and the walk must count free blocks alike, including those held back and
            // not yet merged.
            ASSERT_EQ(Info().freeBlocks, walked.freeBlocks) << "step " << step;
            ASSERT_TRUE(memSpace_Check(m_space)) << "step " << step;
        }
    }
    // Without a single refusal the assertion on the largest free block would not have run, and the
    // test would prove little.
    EXPECT_GT(failures, 0u);  // the work did reach the space's limit
    for (const memTestBlock& block : live)
    {
        ASSERT_TRUE(memTest_Intact(block));
        memSpace_Free(m_space, block.address);
    }
    EXPECT_TRUE(memSpace_Check(m_space));
    EXPECT_EQ(Info().freeBlocks, 1u);
    EXPECT_EQ(Info().inUse, m_empty.inUse);
    // The largest free figure is a size one can request, 8 bytes less than the block itself; in an
    // empty space that one block holds all the free bytes.
    EXPECT_EQ(memSpace_GetLargestFree(m_space) + 8, m_empty.freeBytes);
}

TEST_F(memSpaceTest, AlignedBlocksMeetTheirAlignment)
{
    // 16 is what any block gets anyway; 65536 forces large gaps in front of blocks within a region
    // of only 1 MiB.
    const size_t alignments[] = {16, 32, 64, 256, 4096, 65536};
    std::vector<void*> blocks;
    for (size_t alignment : alignments)
    {
        for (size_t size : {1u, 100u, 5000u})
        {
            void* block = memSpace_AllocateAligned(m_space, size, alignment);
            ASSERT_NE(block, nullptr) << alignment << " " << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << alignment << " " << size;
            memset(block, 0xAB, size);
            blocks.push_back(block);
        }
    }
    EXPECT_TRUE(memSpace_Check(m_space));
    for (void* block : blocks)
        memSpace_Free(m_space, block);
    // Gaps left in front of aligned blocks must merge back as well, or more than one free block
    // would remain.
    EXPECT_EQ(Info().freeBlocks, 1u);
}

TEST_F(memSpaceTest, ReallocationGrowsInPlaceWhenTheNextBlockIsFree)
{
    void* block = memSpace_Allocate(m_space, 100);
    memset(block, 7, 100);
    // Nothing else is allocated, so the free rest of the space lies directly behind the block and
    // the address must not change.
    void* grown = memSpace_Reallocate(m_space, block, 1000);
    EXPECT_EQ(grown, block);
    EXPECT_GE(memSpace_GetUsableSize(grown), 1000u);

    // A neighbour in the way makes it move, keeping the contents.
    void* neighbour = memSpace_Allocate(m_space, 16);
    void* moved = memSpace_Reallocate(m_space, grown, 5000);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, grown);
    // Only the first 100 bytes were written; those added by growing are undefined and are not
    // compared.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(static_cast<unsigned char*>(moved)[i], 7);

    // Shrinking stays in place and gives the tail back.
    const size_t freeBefore = Info().freeBytes;
    // The request for 5000 took 5008 bytes and one for 40 needs 48, so about 4960 return to the
    // free total.
    EXPECT_EQ(memSpace_Reallocate(m_space, moved, 40), moved);
    EXPECT_GT(Info().freeBytes, freeBefore);
    EXPECT_TRUE(memSpace_Check(m_space));
    memSpace_Free(m_space, moved);
    memSpace_Free(m_space, neighbour);
    EXPECT_EQ(Info().freeBlocks, 1u);
}

TEST_F(memSpaceTest, AFullSpaceRefusesAndTheLargestFreeBlockFits)
{
    std::vector<void*> blocks;
    // Each block takes 10016 bytes, so a little over 100 fit before the null result ends the loop.
    while (void* block = memSpace_Allocate(m_space, 10000))
        blocks.push_back(block);
    ASSERT_FALSE(blocks.empty());
    const size_t largest = memSpace_GetLargestFree(m_space);
    // A free block able to hold 10000 bytes would have kept the loop going.
    EXPECT_LT(largest, 10000u);
    if (largest > 0)
    {
        // The reported size already leaves out the overhead, so a request for exactly that many
        // bytes must succeed.
        void* last = memSpace_Allocate(m_space, largest);
        EXPECT_NE(last, nullptr);
        memSpace_Free(m_space, last);
    }
    // Too large even when empty: a failure leaves the space as it was.
    EXPECT_EQ(memSpace_Allocate(m_space, m_region.Size()), nullptr);
    for (void* block : blocks)
        memSpace_Free(m_space, block);
    EXPECT_EQ(Info().freeBlocks, 1u);
    EXPECT_EQ(memSpace_GetLargestFree(m_space) + 8, m_empty.freeBytes);
}

TEST(memSpace, TooLittleMemoryMakesNoSpace)
{
    // Aligned to 16, so the refusal can only come from the 64 bytes being too few.
    alignas(16) static char small[64];
    EXPECT_EQ(memSpace_Create(small, sizeof(small)), nullptr);
    EXPECT_EQ(memSpace_Create(nullptr, 1 << 20), nullptr);
    // A small but workable region: the bookkeeping grows with the size it must cover.
    memTestRegion region(4096);
    memSpace* space = memSpace_Create(region.Base(), region.Size());
    ASSERT_NE(space, nullptr);
    // Of 4096 bytes, at least 1000 must be left after the bookkeeping; a fixed amount sized for a
    // large region would not leave that.
    EXPECT_NE(memSpace_Allocate(space, 1000), nullptr);
}

TEST_F(memSpaceTest, WalkVisitsEveryBlockInAddressOrder)
{
    void* a = memSpace_Allocate(m_space, 100);
    void* b = memSpace_Allocate(m_space, 200);
    // Leaves a hole in front of a live block. b separates it from the free rest, so the two cannot
    // merge.
    memSpace_Free(m_space, a);
    struct Seen
    {
        std::vector<std::pair<size_t, bool>> blocks;
        const void* previous = nullptr;
        bool ordered = true;
    } seen;
    memSpace_Walk(
        m_space,
        [](const void* block, size_t size, bool used, void* user) {
            Seen* s = static_cast<Seen*>(user);
            // Addresses must rise strictly, so a block visited twice fails as well; the first
            // block has no predecessor to compare with.
            if (s->previous != nullptr && block <= s->previous)
                s->ordered = false;
            s->previous = block;
            s->blocks.push_back({size, used});
        },
        &seen);
    // The freed hole, the live block and the free remainder, in that order.
    ASSERT_EQ(seen.blocks.size(), 3u);
    EXPECT_TRUE(seen.ordered);
    // 100 + 8 = 108 rounds up to 112, and 200 + 8 = 208 is already a multiple of 16. The
    // remainder's size depends on the bookkeeping, so only its state is checked.
    EXPECT_EQ(seen.blocks[0], std::make_pair(size_t(112), false));
    EXPECT_EQ(seen.blocks[1], std::make_pair(size_t(208), true));
    EXPECT_FALSE(seen.blocks[2].second);
    memSpace_Free(m_space, b);
}

TEST_F(memSpaceTest, MisuseIsAFatalUsageError)
{
    twCrashDirectory crashDirectory;
    void* block = memSpace_Allocate(m_space, 64);
    memSpace_Free(m_space, block);
    // The statement runs in a child process, so the parent's space is unchanged and can be used
    // for the further cases.
    EXPECT_DEATH(memSpace_Free(m_space, block), "Malloc encountered a usage error at");
    char outside[32];
    // An address 16 bytes into the array, so a look at the bytes just before it stays within the
    // array.
    EXPECT_DEATH(memSpace_Free(m_space, outside + 16), "Malloc encountered a usage error at");
    void* live = memSpace_Allocate(m_space, 64);
    // Lies inside a live block but is not the address that was handed out, and it is not a
    // multiple of 16 either.
    EXPECT_DEATH(memSpace_Free(m_space, static_cast<char*>(live) + 8), "Malloc encountered a usage error at");
}

TEST_F(memSpaceTest, AnOverwrittenHeaderIsFatalCorruption)
{
    twCrashDirectory crashDirectory;
    char* a = static_cast<char*>(memSpace_Allocate(m_space, 64));
    char* b = static_cast<char*>(memSpace_Allocate(m_space, 64));
    // 64 + 8 = 72 rounds up to 80. The test relies on b following a directly, or the overwrite
    // would miss its header.
    ASSERT_EQ(b - a, 80);
    // Both steps run in the child process. Writing 96 bytes from a passes the 80 at which b
    // begins, so the header just before b is overwritten and the checker must stop on it.
    EXPECT_DEATH(
        {
            memset(a, 0x55, 96);  // runs over b's header
            memSpace_Check(m_space);
        },
        "Malloc encountered an corruption error at");
}

// ---------------------------------------------------------------------------
// The global space

TEST(memGlobal, SmallDirectAndAlignedBlocks)
{
    // Other code in the process may hold memory from this space, so the test compares with a
    // snapshot instead of expecting zero.
    memSpaceInfo before;
    memGlobal_GetInfo(&before);
    void* small = memGlobal_Allocate(100);
    void* direct = memGlobal_Allocate(memGlobal_DirectThreshold);
    void* aligned = memGlobal_AllocateAligned(300, 4096);
    // The alignment is far larger than the size, so the result depends on how the padding is
    // handled and not on the 100 bytes.
    void* bigAligned = memGlobal_AllocateAligned(100, 1 << 20);
    ASSERT_TRUE(small && direct && aligned && bigAligned);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(direct) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 4096, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bigAligned) % (1 << 20), 0u);
    EXPECT_GE(memGlobal_GetUsableSize(direct), memGlobal_DirectThreshold);
    memset(direct, 1, memGlobal_DirectThreshold);
    memset(small, 2, 100);

    // Reallocation across the direct threshold keeps the contents.
    char* grown = static_cast<char*>(memGlobal_Reallocate(small, 1 << 20));
    ASSERT_NE(grown, nullptr);
    // Index 99 is the last byte of the original 100, the one a copy that stops short would lose.
    EXPECT_EQ(grown[99], 2);
    char* shrunk = static_cast<char*>(memGlobal_Reallocate(grown, 50));
    ASSERT_NE(shrunk, nullptr);
    // After shrinking to 50 bytes, index 49 is the last one that must survive.
    EXPECT_EQ(shrunk[49], 2);

    memGlobal_Free(shrunk);
    memGlobal_Free(direct);
    memGlobal_Free(aligned);
    memGlobal_Free(bigAligned);
    EXPECT_TRUE(memGlobal_Check());
    memSpaceInfo after;
    memGlobal_GetInfo(&after);
    // Only the bookkeeping of a new segment (its header and fence) stays in use.
    EXPECT_LE(after.inUse, before.inUse + 64);
}

TEST(memGlobal, WhollyFreeSegmentsGoBackWhileAnotherRemains)
{
    memSpaceInfo before;
    memGlobal_GetInfo(&before);
    std::vector<void*> blocks;
    // More than one segment's worth of small blocks.
    for (int i = 0; i < 700; ++i)
        blocks.push_back(memGlobal_Allocate(16 * 1024));
    // 700 blocks of 16 KiB come to 11468800 bytes, above the 8 MiB of growth that the next check
    // asks for.
    memSpaceInfo full;
    memGlobal_GetInfo(&full);
    EXPECT_GE(full.footprint, before.footprint + (size_t(8) << 20));
    for (void* block : blocks)
        memGlobal_Free(block);
    memSpaceInfo after;
    memGlobal_GetInfo(&after);
    // If the footprint was small before, up to 4 MiB may stay behind, as the last segment need not
    // be given back; otherwise it must not exceed the earlier footprint.
    EXPECT_LE(after.footprint, std::max(before.footprint, size_t(4) << 20));
    EXPECT_TRUE(memGlobal_Check());
}

TEST(memGlobal, AForeignAddressIsAUsageError)
{
    twCrashDirectory crashDirectory;
    alignas(16) static char notOurs[64];
    // Offset 32 keeps the address a multiple of 16 and leaves bytes of the same array in front of
    // it, so the refusal is about ownership and not alignment.
    EXPECT_DEATH(memGlobal_Free(notOurs + 32), "Malloc encountered a usage error at");
}
