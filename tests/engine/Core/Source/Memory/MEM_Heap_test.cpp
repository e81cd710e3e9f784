/*
 * Runs two allocators over memory that the tests supply: a heap that cuts a region into rounded
 * blocks and joins them again when freed, and a block allocator that hands out equal slots tracked
 * by a few state words. The heap fixture sets up an 8192-byte heap in 1024-byte granules and turns
 * its linked block list into tuples, so a test can compare the whole layout after a series of
 * calls. Heap blocks are described by records from a node pool, which must exist before a heap is
 * initialised. Refusals are checked through captured log text and fatal errors through death
 * tests.
 */
#include "Memory/MEM_Heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "MEM_TestSupport.h"
#include "Memory/MEM_BlockAllocator.h"
#include "TW_CrashDirectory.h"
#include "TW_TestSupport.h"

namespace
{
class memHeapTest : public ::testing::Test
{
protected:
    memHeapTest() : m_region(8192) {}
    void SetUp() override
    {
        // Initialising a heap takes a record for its first free block, so the pool has to come
        // first. It is shared between heaps and may already exist from an earlier test.
        if (!memHeap_HasNodePool())
            memHeap_CreateNodePool(memHeap_DefaultNodeCount);
        // 8192 bytes in granules of 1024 give room for exactly eight one-granule blocks.
        memHeap_Initialise(&m_heap, m_region.Base(), 8192, 1024, "test heap");
        ASSERT_NE(m_heap.firstBlock, nullptr);
    }
    void TearDown() override
    {
        // Shutdown runs here just for a heap that is back to a single free block. A test that has
        // shut its heap down itself sets firstBlock to null to skip this.
        if (m_heap.firstBlock != nullptr && m_heap.firstBlock->next == nullptr &&
            !(m_heap.firstBlock->flags & memHeapBlock_Allocated))
            memHeap_Shutdown(&m_heap);
    }

    // The blocks as (offset, size, allocated).
    std::vector<std::tuple<size_t, size_t, bool>> Blocks() const
    {
        std::vector<std::tuple<size_t, size_t, bool>> blocks;
        // Offsets are taken from the region's base, so the expected layouts do not depend on where
        // the region lies.
        for (const memHeapBlock* block = m_heap.firstBlock; block != nullptr; block = block->next)
            blocks.emplace_back(size_t(block->start - m_region.Base()), block->size,
                                (block->flags & memHeapBlock_Allocated) != 0);
        return blocks;
    }

    memTestRegion m_region;
    memHeap m_heap = {};
};

typedef std::vector<std::tuple<size_t, size_t, bool>> memTestLayout;
}  // namespace

TEST_F(memHeapTest, RequestsAreRoundedToTheGranularityAndFreedBlocksMerge)
{
    // The three blocks start at offsets 0, 1024 and 2048 and take 4096 bytes together, which
    // leaves the upper half of the region free.
    const struct
    {
        size_t request;
        size_t taken;
    } cases[] = {{1, 1024}, {1024, 1024}, {1025, 2048}};
    std::vector<char*> blocks;
    size_t offset = 0;
    for (const auto& test : cases)
    {
        char* block = static_cast<char*>(memHeap_Allocate(&m_heap, test.request, 0));
        ASSERT_EQ(block, m_region.Base() + offset) << test.request;
        EXPECT_EQ(memHeap_GetSizeOfAllocation(&m_heap, block), test.taken) << test.request;
        offset += test.taken;
        blocks.push_back(block);
    }
    EXPECT_EQ(memHeap_GetUsedBytes(&m_heap), 4096u);

    // Freeing the middle block leaves a hole between two allocated blocks. Freeing the first then
    // joins that hole to it, giving one free block of 2048 bytes, and the last free below joins
    // free neighbours on both sides.
    memHeap_Free(&m_heap, blocks[1]);
    memHeap_Free(&m_heap, blocks[0]);
    EXPECT_EQ(Blocks(), (memTestLayout{{0, 2048, false}, {2048, 2048, true}, {4096, 4096, false}}));
    memHeap_Free(&m_heap, blocks[2]);
    EXPECT_EQ(Blocks(), (memTestLayout{{0, 8192, false}}));
}

TEST_F(memHeapTest, FreeingEveryBlockInAnyOrderLeavesOneFreeBlock)
{
    // The orders make a freed block meet a free neighbour before it, after it, on both sides or on
    // neither side.
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1, 0}, {1, 3, 5, 7, 0, 2, 4, 6}, {4, 0, 7, 2, 6, 1, 3, 5}};
    for (const std::vector<int>& order : orders)
    {
        std::vector<void*> blocks;
        // Eight requests of 1000 bytes round up to 8 * 1024 = 8192 and fill the heap, so even one
        // more byte has to fail.
        for (int i = 0; i < 8; ++i)
            blocks.push_back(memHeap_Allocate(&m_heap, 1000, 0));
        ASSERT_EQ(std::count(blocks.begin(), blocks.end(), nullptr), 0);
        {
            twLogCapture capture;
            EXPECT_EQ(memHeap_Allocate(&m_heap, 1, 0), nullptr);
            EXPECT_TRUE(memTest_Contains(capture.Take(), "memHeap_Allocate() was unable to allocate 1024 bytes."));
        }
        for (int i : order)
            memHeap_Free(&m_heap, blocks[size_t(i)]);
        EXPECT_EQ(Blocks(), (memTestLayout{{0, 8192, false}}));
    }
    twLogCapture capture;
    memHeap_Shutdown(&m_heap);
    EXPECT_TRUE(capture.Take().empty());
    // Tells TearDown that the heap is already shut down.
    m_heap.firstBlock = nullptr;
}

TEST_F(memHeapTest, AnAddressInsideABlockFreesTheWholeBlock)
{
    char* block = static_cast<char*>(memHeap_Allocate(&m_heap, 3000, 0));
    // 3000 bytes round up to 3072, so offsets 2000 and 1500 both lie inside the block, and a
    // lookup works from any address in it.
    EXPECT_EQ(memHeap_GetSizeOfAllocation(&m_heap, block + 2000), 3072u);
    memHeap_Free(&m_heap, block + 1500);
    EXPECT_EQ(Blocks(), (memTestLayout{{0, 8192, false}}));
    twLogCapture capture;
    // The region is one free block by now, so no allocated block holds the address and the heap
    // reports the second free.
    memHeap_Free(&m_heap, block);
    EXPECT_TRUE(memTest_Contains(capture.Take(), "memHeap_Free() couldn't locate heap block for freed memory. Was "
                                                 "memory freed more than once?"));
    EXPECT_EQ(memHeap_GetSizeOfAllocation(&m_heap, m_region.Base() + 9000), 0u);
}

TEST_F(memHeapTest, ZeroBytesTakeOneGranuleAndAlignmentPadsTheBlock)
{
    twLogCapture capture;
    void* zero = memHeap_Allocate(&m_heap, 0, 0);
    EXPECT_TRUE(memTest_Contains(capture.Take(), "Attempting to allocation 0 bytes from heap. Allocating 1 byte instead"));
    EXPECT_EQ(memHeap_GetSizeOfAllocation(&m_heap, zero), 1024u);
    char* aligned = static_cast<char*>(memHeap_Allocate(&m_heap, 100, 4096));
    // The first granule is taken, so free space starts at 1024. Padding of 3072 bytes leads to the
    // aligned address, and with one granule for the 100 bytes the block takes 4096. This relies on
    // a region base that is itself aligned to 4096.
    EXPECT_EQ(aligned, m_region.Base() + 4096);
    // The padding belongs to the block.
    EXPECT_EQ(memHeap_GetSizeOfAllocation(&m_heap, aligned), 4096u);
    memHeap_Free(&m_heap, zero);
    memHeap_Free(&m_heap, aligned);
}

TEST_F(memHeapTest, ShutdownListsTheBlocksStillAllocated)
{
    void* leaked = memHeap_Allocate(&m_heap, 1500, 0);
    twLogCapture capture;
    memHeap_Shutdown(&m_heap);
    const std::vector<std::string> lines = capture.Take();
    EXPECT_TRUE(memTest_Contains(lines, "memHeap_Shutdown() detected leaks. Details follow in warning messages."));
    char expected[128];
    // The report shows the rounded size, 2048 for a request of 1500, right-aligned to eight
    // characters.
    snprintf(expected, sizeof(expected), "Allocation: (%p), size in bytes (    2048)", leaked);
    EXPECT_TRUE(memTest_Contains(lines, expected));
    memHeap_Free(&m_heap, leaked);
}

TEST(memHeapDeathTest, AnExhaustedNodePoolFailsTheSplit)
{
    // The child process swaps the shared node pool for one of two records, so other tests keep
    // theirs. The heap's first free block uses one record and the first split the other. The
    // second request needs another split to cut off the remainder, and gets null.
    twCrashDirectory crashDirectory;
    EXPECT_EXIT(
        {
            memTestRegion region(8192);
            memHeap_DestroyNodePool();
            memHeap_CreateNodePool(2);
            memHeap heap;
            memHeap_Initialise(&heap, region.Base(), 8192, 1024, "small");
            const bool first = memHeap_Allocate(&heap, 1000, 0) != nullptr;  // takes the second record
            const bool second = memHeap_Allocate(&heap, 1000, 0) == nullptr;
            fprintf(stderr, "results %d %d\n", first, second);
            exit(first && second ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "memHeapBlock_Acquire\\(\\) detected that the node pool was exhausted");
}

// ---------------------------------------------------------------------------
// Block allocator

namespace
{
struct memTestBlocks
{
    alignas(16) char memory[4 * 256];
    // Five words are enough to track 4 blocks but not 33, as the death test below shows.
    alignas(8) uint32_t state[5];
    memBlockAllocator* Allocator() { return reinterpret_cast<memBlockAllocator*>(state); }
};
}  // namespace

TEST(memBlockAllocator, BlocksAreHandedOutInOrderAndReused)
{
    memTestBlocks blocks;
    memBlockAllocator* allocator = blocks.Allocator();
    memBlockAllocator_Initialise(4, sizeof(blocks.memory), allocator, sizeof(blocks.state));
    EXPECT_EQ(allocator->blockSize, 256u);
    // A request of 100 bytes takes a whole 256-byte block, so the fifth request fails and the used
    // count is 4 * 256 = 1024, not 400.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(memBlockAllocator_Allocate(allocator, blocks.memory, 100, 0), blocks.memory + i * 256);
    EXPECT_EQ(memBlockAllocator_Allocate(allocator, blocks.memory, 100, 0), nullptr);
    EXPECT_EQ(memBlockAllocator_GetUsedBytes(allocator), 1024u);

    memBlockAllocator_Free(allocator, blocks.memory, blocks.memory + 512);
    EXPECT_TRUE(memBlockAllocator_IsBlockFree(allocator, 2));
    EXPECT_EQ(memBlockAllocator_Allocate(allocator, blocks.memory, 100, 0), blocks.memory + 512);

    // Freeing a free block, a null address or an address between blocks changes nothing.
    memBlockAllocator_Free(allocator, blocks.memory, blocks.memory + 256);
    // Read after the first free of block 1, so the three calls below must each leave the count as
    // it is. Offset 100 lies inside block 0 but is not its start.
    const uint32_t used = allocator->usedCount;
    memBlockAllocator_Free(allocator, blocks.memory, blocks.memory + 256);
    memBlockAllocator_Free(allocator, blocks.memory, nullptr);
    memBlockAllocator_Free(allocator, blocks.memory, blocks.memory + 100);
    EXPECT_EQ(allocator->usedCount, used);

    // Block 3 is still taken here: marking it free gives -1, and marking it taken again gives 1.
    EXPECT_EQ(memBlockAllocator_SetBlockState(allocator, 3, true), -1);
    EXPECT_EQ(memBlockAllocator_SetBlockState(allocator, 3, false), 1);
}

TEST(memBlockAllocator, TooLargeARequestIsRefusedWithItsText)
{
    memTestBlocks blocks;
    memBlockAllocator_Initialise(4, sizeof(blocks.memory), blocks.Allocator(), sizeof(blocks.state));
    twLogCapture capture;
    EXPECT_EQ(memBlockAllocator_Allocate(blocks.Allocator(), blocks.memory, 300, 0), nullptr);
    const std::vector<std::string> lines = capture.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Failed to allocate from a block allocator. Requested size 300 is too big. Block size is 256\n");
}

TEST(memBlockAllocatorDeathTest, BadStateAndAlignmentAreFatal)
{
    twCrashDirectory crashDirectory;
    memTestBlocks blocks;
    EXPECT_DEATH(memBlockAllocator_Initialise(4, 1024, blocks.Allocator(), 18),
                 "Extra space for block allocator must be a multiple of sizeof\\(crUInt32\\) \\(4\\)");
    // 33 blocks need a second 32-bit tracking word, hence the 8 bytes in the message.
    EXPECT_DEATH(memBlockAllocator_Initialise(33, 1024, blocks.Allocator(), 20),
                 "Not enough tracking space allocated for block allocator. Requires 8 bytes of extra storage.");
    memBlockAllocator_Initialise(4, sizeof(blocks.memory), blocks.Allocator(), sizeof(blocks.state));
    // The pool memory is aligned to 16, so shifting it by 8 gives a base that cannot meet an
    // alignment of 16.
    EXPECT_DEATH(memBlockAllocator_Allocate(blocks.Allocator(), blocks.memory + 8, 16, 16),
                 "Block allocator can only support alignment that matches the alignment of the base memory pool.");
}
