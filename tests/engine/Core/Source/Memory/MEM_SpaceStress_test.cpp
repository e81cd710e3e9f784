// Randomized work on spaces large enough to hold freed blocks back, checked
// after every step: alignment, contents, the consistency checker and the totals.
#include "Memory/MEM_Space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "MEM_TestSupport.h"
#include "Memory/MEM_PoolTable.h"

namespace
{
// A live allocation and the byte it is filled with. The alignment is the one requested, 0 for a
// plain block or one that has been reallocated.
struct memStressBlock
{
    unsigned char* address;
    size_t size;
    size_t alignment;
    unsigned char fill;
};

// A block of size 0 has nothing to compare and counts as intact.
bool memStress_Intact(const memStressBlock& block)
{
    for (size_t i = 0; i < block.size; ++i)
    {
        if (block.address[i] != block.fill)
            return false;
    }
    return true;
}

// Picks one of four size ranges with equal chance, so small blocks stay frequent while large ones
// still break up the free memory.
size_t memStress_Size(std::mt19937& random)
{
    switch (random() % 4)
    {
    case 0:
        // The one range that includes 0, so zero-byte requests are exercised too.
        return random() % 64;
    case 1:
        return 1 + random() % 1000;
    case 2:
        return 1 + random() % 9000;  // up to beyond the held sizes
    default:
        return 1 + random() % 40000;
    }
}

// The operations under test, so that the same work runs on a bare space and through the pool table.
struct memStressOps
{
    virtual ~memStressOps() = default;
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // A null result means refusal, and the old block must then still be live with its contents
    // untouched; memStress_Run goes on using it.
    virtual void* Reallocate(void* address, size_t size) = 0;
    virtual void Free(void* address) = 0;
    virtual bool Check() = 0;
    virtual size_t InUse() = 0;
};

// Runs the work; returns the number of refused requests.
size_t memStress_Run(memStressOps& ops, uint32_t seed, int steps, size_t emptyInUse)
{
    // The fixed seed makes the sequence repeatable, so a step number in a failure message can be
    // reached again.
    std::mt19937 random(seed);
    std::vector<memStressBlock> live;
    size_t refused = 0;
    for (int step = 0; step < steps; ++step)
    {
        // Of 16 values, 0 to 6 allocate, 7 to 11 free and 12 to 15 reallocate. Allocation
        // outweighs freeing, so the live set tends to grow and a small space comes under pressure.
        const int action = int(random() % 16);
        // With nothing live there is nothing to free or reallocate, so any action becomes an
        // allocation, unaligned if the value was 3 or more.
        if (action < 7 || live.empty())
        {
            const size_t size = memStress_Size(random);
            const size_t alignment = action < 3 ? size_t(8) << (random() % 10) : 0;  // 8 .. 4096
            void* block = ops.Allocate(size, alignment);
            if (block == nullptr)
            {
                // A refusal is counted rather than failed; the caller knows whether its space
                // should have run out.
                ++refused;
                continue;
            }
            // 16 bytes is the least guaranteed, even for a request of 8 or of none: max(8, 16) =
            // 16.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % std::max<size_t>(alignment, 16), 0u)
                << "step " << step << " alignment " << alignment;
            // The fill runs from 1 to 255 and leaves out 0, so memory that was merely zeroed
            // cannot pass for intact.
            const unsigned char fill = static_cast<unsigned char>(1 + random() % 255);
            memset(block, fill, size);
            live.push_back({static_cast<unsigned char*>(block), size, alignment, fill});
        }
        else if (action < 12)
        {
            const size_t at = random() % live.size();
            EXPECT_TRUE(memStress_Intact(live[at])) << "step " << step;
            ops.Free(live[at].address);
            // The last entry takes the freed one's place, which avoids shifting the vector; the
            // order of live blocks does not matter.
            live[at] = live.back();
            live.pop_back();
        }
        else
        {
            // The reference stays valid because this branch neither adds to nor removes from the
            // vector.
            memStressBlock& block = live[random() % live.size()];
            const size_t size = memStress_Size(random);
            unsigned char* moved = static_cast<unsigned char*>(ops.Reallocate(block.address, size));
            if (moved == nullptr)
            {
                ++refused;
                EXPECT_TRUE(memStress_Intact(block)) << "step " << step;
                continue;
            }
            EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 16, 0u) << "step " << step;
            // Only the shorter of the two lengths is preserved: going from 1000 to 300 bytes
            // compares 300, going from 300 to 1000 also 300.
            for (size_t i = 0; i < std::min(size, block.size); ++i)
            {
                if (moved[i] != block.fill)
                {
                    ADD_FAILURE() << "step " << step << " byte " << i;
                    // Leaves only this loop, so a damaged block gives one message; the HasFailure
                    // test below then ends the run.
                    break;
                }
            }
            // Fills the whole new size, since a grown tail holds undefined bytes and the later
            // checks cover all of it.
            memset(moved, block.fill, size);
            // The alignment is reset to 0 because a reallocation promises only the usual 16 bytes.
            block = {moved, size, 0, block.fill};
        }
        if (!ops.Check())
        {
            ADD_FAILURE() << "step " << step;
            break;
        }
        // EXPECT failures do not stop a function, so without this one early fault would repeat
        // over thousands of steps.
        if (::testing::Test::HasFailure())
            break;
        // The scan reads all live bytes, too much work for each step. It catches damage to blocks
        // that the random choice has not touched lately.
        if (step % 97 == 0)
        {
            for (const memStressBlock& block : live)
                EXPECT_TRUE(memStress_Intact(block)) << "step " << step;
        }
    }
    for (const memStressBlock& block : live)
    {
        EXPECT_TRUE(memStress_Intact(block));
        ops.Free(block.address);
    }
    EXPECT_TRUE(ops.Check());
    // The baseline comes from the caller because a space's own bookkeeping counts as in use even
    // when no block is live.
    EXPECT_EQ(ops.InUse(), emptyInUse);
    return refused;
}

struct memStressSpaceOps : memStressOps
{
    explicit memStressSpaceOps(memSpace* space) : m_space(space) {}
    void* Allocate(size_t size, size_t alignment) override
    {
        // An alignment of 0 selects the plain call, so both entry points of the space are
        // exercised.
        return alignment != 0 ? memSpace_AllocateAligned(m_space, size, alignment) : memSpace_Allocate(m_space, size);
    }
    void* Reallocate(void* address, size_t size) override { return memSpace_Reallocate(m_space, address, size); }
    void Free(void* address) override { memSpace_Free(m_space, address); }
    bool Check() override { return memSpace_Check(m_space); }
    size_t InUse() override
    {
        memSpaceInfo info;
        memSpace_GetInfo(m_space, &info);
        return info.inUse;
    }
    memSpace* m_space;
};

struct memStressPoolOps : memStressOps
{
    explicit memStressPoolOps(int32_t pool) : m_pool(pool) {}
    void* Allocate(size_t size, size_t alignment) override { return mem_AllocateFromPool(m_pool, size, alignment); }
    void* Reallocate(void* address, size_t size) override
    {
        return mem_ReallocateFromPool(m_pool, address, size, 0);
    }
    // No pool is passed: mem_Free has to find the owner from the address, which is part of what
    // this variant tests.
    void Free(void* address) override { mem_Free(address); }
    bool Check() override
    {
        mem_CheckPool(m_pool);  // fatal on any inconsistency
        return true;
    }
    size_t InUse() override { return mem_GetTotalCommit(m_pool); }
    int32_t m_pool;
};
}  // namespace

TEST(memSpaceStress, RandomWorkWithAlignedBlocksStaysConsistentAtEveryStep)
{
    // The size also serves as the seed, so the two runs differ in their sequence as well as in
    // their room.
    for (const size_t size : {size_t(1) << 20, size_t(3) << 20})
    {
        memTestRegion region(size);
        memSpace* space = memSpace_Create(region.Base(), region.Size());
        ASSERT_NE(space, nullptr);
        memSpaceInfo empty;
        memSpace_GetInfo(space, &empty);
        memStressSpaceOps ops(space);
        EXPECT_GT(memStress_Run(ops, uint32_t(size), 12000, empty.inUse), 0u) << size;  // the work filled it
        memSpaceInfo info;
        memSpace_GetInfo(space, &info);
        // With all blocks freed, anything above one free block means that neighbours were left
        // unmerged.
        EXPECT_EQ(info.freeBlocks, 1u);
    }
}

TEST_F(memPoolTest, RandomWorkThroughThePoolTableStaysConsistentAtEveryStep)
{
    // Large enough never to fill: the pool stays on its own paths, without fallback.
    const int32_t pool = MakeSpacePool("stress", size_t(16) << 20);
    ASSERT_GE(pool, 0);
    const size_t empty = mem_GetTotalCommit(pool);
    memStressPoolOps ops(pool);
    // Zero refusals are required here, the opposite of the bare-space test, as a refusal would
    // mean the pool had filled.
    EXPECT_EQ(memStress_Run(ops, 99, 6000, empty), 0u);
    EXPECT_FALSE(mem_HasPoolOverflowed(pool));
}

// A block freed just behind a live one is held back unmerged; growing the live
// block must still use that room in place, as it would in a merged space.
TEST(memSpaceStress, ReallocationGrowsIntoHeldBlocksBehindIt)
{
    memTestRegion region(size_t(1) << 20);
    memSpace* space = memSpace_Create(region.Base(), region.Size());
    ASSERT_NE(space, nullptr);
    // With 8 bytes of overhead rounded up to 16, the four blocks take 1008, 1008, 3008 and 112
    // bytes, and lie one behind the other.
    void* block = memSpace_Allocate(space, 1000);
    void* behind = memSpace_Allocate(space, 1000);
    void* behindThat = memSpace_Allocate(space, 3000);
    void* last = memSpace_Allocate(space, 100);
    // The rest of the space in use: no free block could take a moved copy.
    void* rest = memSpace_Allocate(space, memSpace_GetLargestFree(space));
    ASSERT_NE(rest, nullptr);
    memset(block, 0x5A, 1000);
    memSpace_Free(space, behind);
    memSpace_Free(space, behindThat);
    memSpace_Free(space, last);
    ASSERT_TRUE(memSpace_Check(space));

    // 4500 needs 4512 bytes. The block and its first neighbour give only 2016, so the third must
    // be joined too: 1008 + 1008 + 3008 = 5024.
    void* grown = memSpace_Reallocate(space, block, 4500);
    EXPECT_EQ(grown, block);
    ASSERT_NE(grown, nullptr);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(static_cast<unsigned char*>(grown)[i], 0x5A) << i;
    EXPECT_TRUE(memSpace_Check(space));
    // Then the last held block too, and the space merges back to one free block.
    EXPECT_EQ(memSpace_Reallocate(space, grown, 5100), block);
    EXPECT_TRUE(memSpace_Check(space));
    memSpace_Free(space, block);
    memSpace_Free(space, rest);
    memSpaceInfo info;
    memSpace_GetInfo(space, &info);
    EXPECT_EQ(info.freeBlocks, 1u);
    EXPECT_TRUE(memSpace_Check(space));
}
