/*
 * Drives a six-megabyte particle heap through its public calls and reads the results from the
 * bucket counters, the header below a returned address and the log. A request costs its size plus
 * its alignment plus 12 bytes; that total gets one block, or a run of blocks where no single one
 * serves. The tests build their own heaps, so their counts start at zero. The last one plays a
 * long pseudo-random sequence against HeapModel, a plain restatement of the placement rule.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../../SL_EffectTestSupport.h"
#include "Particles/System/SL_ParticleHeap.h"

namespace
{
constexpr uint32_t kSixMegabytes = 6291456u;

// Answers the bucket whose region holds the address, or -1 if none does. The region's end is
// excluded because regions abut: the byte at regionBase + regionSize is already the next bucket's.
int32_t BucketOf(const slParticleHeap& heap, const void* address)
{
    const uint8_t* p = static_cast<const uint8_t*>(address);
    for (int32_t i = 0; i < slParticleHeap::kBucketCount; ++i)
    {
        const slParticleHeapBucket& b = heap.GetBucket(i);
        if (p >= b.regionBase && p < b.regionBase + b.regionSize)
            return i;
    }
    return -1;
}

uint64_t UsedBlocks(const slParticleHeap& heap)
{
    uint64_t used = 0;
    for (int32_t i = 0; i < slParticleHeap::kBucketCount; ++i)
        used += heap.GetBucket(i).usedBlocks;
    return used;
}
}  // namespace

// Block size times count gives 3,145,728 + 1,572,864 + 786,432 + 393,216 + 196,608 + 196,608 =
// 6,291,456 bytes, so the six regions use up the heap exactly.
TEST(SlParticleHeap, BucketsOfASixMegabyteHeapFollowEachOther)
{
    slParticleHeap heap(kSixMegabytes);
    const uint64_t sizes[] = {2048, 4096, 4096, 8192, 16384, 32768};
    const uint64_t counts[] = {1536, 384, 192, 48, 12, 6};
    uint64_t offset = 0;
    for (int32_t i = 0; i < slParticleHeap::kBucketCount; ++i)
    {
        const slParticleHeapBucket& b = heap.GetBucket(i);
        EXPECT_EQ(b.blockSize, sizes[i]) << i;
        EXPECT_EQ(b.blockCount, counts[i]) << i;
        EXPECT_EQ(b.regionOffset, offset) << i;
        EXPECT_EQ(b.regionBase, heap.GetBase() + offset) << i;
        // One bit per block in 64-bit words, rounded up: 1536 blocks take 24 words, and 6 blocks
        // still take one.
        EXPECT_EQ(b.freeBits.size(), (counts[i] + 63) / 64) << i;
        offset += b.regionSize;
    }
    EXPECT_LE(offset, kSixMegabytes);
}

// Alignment 16 adds 28 bytes to a size. 5000 becomes 5028, too much for both 4096-byte buckets, so
// it goes to bucket 3; 40000 becomes 40028 and needs two blocks of 32768. 190028 bytes would also
// need all 12 blocks of bucket 4, last one included, which leaves 24 blocks of 8192 in bucket 3.
TEST(SlParticleHeap, RequestsLandInTheBucketTheirTotalNeeds)
{
    const struct
    {
        uint32_t size;
        int32_t bucket;
        uint64_t blocks;
    } cases[] = {
        {1, 0, 1},       {2000, 0, 1},  {2020, 0, 1}, {2021, 1, 1},  // 2020 + 16 + 12 = 2048
        {5000, 3, 1},    {9000, 4, 1},  {30000, 5, 1},
        {40000, 5, 2},
        // Six 32 KB blocks would end on bucket 5's last block: the run comes from bucket 3.
        {190000, 3, 24},
    };
    for (const auto& c : cases)
    {
        slParticleHeap heap(kSixMegabytes);
        void* p = heap.Allocate(c.size, 16);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(BucketOf(heap, p), c.bucket) << c.size;
        EXPECT_EQ(heap.GetBucket(c.bucket).usedBlocks, c.blocks) << c.size;
        EXPECT_EQ(heap.GetBucket(c.bucket).allocationCount, 1u) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << c.size;
        heap.Free(p);
        EXPECT_EQ(UsedBlocks(heap), 0u) << c.size;
        EXPECT_EQ(heap.GetBucket(c.bucket).allocationCount, 0u) << c.size;
    }
}

TEST(SlParticleHeap, HeaderAndAlignmentGap)
{
    slParticleHeap heap(kSixMegabytes);
    // The blocks stay allocated through the loop, so each alignment gets a block of its own. The
    // largest total is 100 + 64 + 12 = 176 bytes, which keeps them all in bucket 0.
    for (uint32_t alignment : {1u, 4u, 16u, 64u})
    {
        uint8_t* p = static_cast<uint8_t*>(heap.Allocate(100, alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        const slParticleHeapBucket& b = heap.GetBucket(0);
        const uint64_t index = uint64_t(p - b.regionBase) / b.blockSize;
        const uint8_t* block = b.regionBase + index * b.blockSize;
        ASSERT_GE(p - block, 12);
        uint32_t header[3];
        std::memcpy(header, p - 12, 12);
        EXPECT_EQ(header[0], 0xFFFFFFFFu);
        // The second word is the first block's offset from the heap's base, the third the whole
        // total, such as 100 + 16 + 12 = 128.
        EXPECT_EQ(header[1], uint32_t(block - heap.GetBase()));
        EXPECT_EQ(header[2], 100u + alignment + 12u);
        for (const uint8_t* gap = block; gap < p - 12; ++gap)
            EXPECT_EQ(*gap, 0);
    }
}

// A large alignment may put the header past the first block of a run: the free still releases
// the blocks the header's first block names, and nothing else.
TEST(SlParticleHeap, LargeAlignmentsFreeTheirWholeRun)
{
    const struct
    {
        uint32_t size;
        uint32_t alignment;
    } cases[] = {{100, 4096}, {100, 16384}, {100, 65536}, {30000, 65536}};
    for (const auto& c : cases)
    {
        slParticleHeap heap(kSixMegabytes);
        void* held = heap.Allocate(3000, 16);  // moves the next block off the base's alignment
        ASSERT_NE(held, nullptr);
        uint8_t* p = static_cast<uint8_t*>(heap.Allocate(c.size, c.alignment));
        ASSERT_NE(p, nullptr) << c.alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u) << c.alignment;
        // Read before the free, and used in place of p to find the bucket, since p may lie whole
        // blocks past the start of its run.
        uint32_t first = 0;
        std::memcpy(&first, p - 8, 4);
        const int32_t bucket = BucketOf(heap, heap.GetBase() + first);
        ASSERT_GE(bucket, 0) << c.alignment;
        EXPECT_GT(heap.GetBucket(bucket).usedBlocks, 0u) << c.alignment;
        heap.Free(p);
        heap.Free(held);
        EXPECT_EQ(UsedBlocks(heap), 0u) << c.alignment;
        for (int32_t i = 0; i < slParticleHeap::kBucketCount; ++i)
            EXPECT_EQ(heap.GetBucket(i).allocationCount, 0u) << c.alignment << " bucket " << i;
    }
}

TEST(SlParticleHeap, RunsOfBlocksAndTheirRelease)
{
    slParticleHeap heap(kSixMegabytes);
    // 40028 bytes take two blocks, so this run holds blocks 0 and 1 and the next one blocks 2 and
    // 3.
    void* first = heap.Allocate(40000, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(BucketOf(heap, first), 5);
    EXPECT_EQ(heap.GetBucket(5).usedBlocks, 2u);
    void* second = heap.Allocate(40000, 16);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(second) - static_cast<uint8_t*>(first), 2 * 32768);
    // Blocks 4 and 5 remain, but a run may not end on the last block: the run moves to bucket 4.
    void* third = heap.Allocate(40000, 16);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(BucketOf(heap, third), 4);
    EXPECT_EQ(heap.GetBucket(4).usedBlocks, 3u);

    // Only the first run's two bits may clear. The search goes from the lowest block up, so the
    // same request then gets the same address back.
    heap.Free(first);
    EXPECT_EQ(heap.GetBucket(5).usedBlocks, 2u);
    EXPECT_FALSE(heap.GetBucket(5).IsTaken(0));
    EXPECT_FALSE(heap.GetBucket(5).IsTaken(1));
    EXPECT_TRUE(heap.GetBucket(5).IsTaken(2));
    void* again = heap.Allocate(40000, 16);
    EXPECT_EQ(again, first);
    heap.Free(again);
    heap.Free(second);
    heap.Free(third);
    heap.Free(nullptr);
    EXPECT_EQ(UsedBlocks(heap), 0u);
}

// The first size totals 196,609 bytes, one too many. It fails although bucket 0 alone has 3 MB of
// adjoining free blocks: once bucket 5 has too few blocks, the smaller buckets are not tried.
TEST(SlParticleHeap, TooLargeForBucketFiveFailsAtOnce)
{
    slParticleHeap heap(kSixMegabytes);
    // 196,608 bytes is all of bucket 5; more would need 7 blocks of the 6 it has.
    EXPECT_EQ(heap.Allocate(196608 - 28 + 1, 16), nullptr);
    EXPECT_EQ(UsedBlocks(heap), 0u);
    EXPECT_EQ(heap.Allocate(kSixMegabytes, 16), nullptr);
}

// 1000 bytes total 1028 and take one 2048-byte block. Single blocks may use a bucket's last block,
// unlike runs, so all 1536 fill before the next request moves up.
TEST(SlParticleHeap, FullBucketsSpillToLargerBlocks)
{
    slParticleHeap heap(kSixMegabytes);
    std::vector<void*> held;
    for (int i = 0; i < 1536; ++i)
        held.push_back(heap.Allocate(1000, 16));
    EXPECT_EQ(heap.GetBucket(0).usedBlocks, 1536u);
    void* spilled = heap.Allocate(1000, 16);
    EXPECT_EQ(BucketOf(heap, spilled), 1);
    held.push_back(spilled);
    for (void* p : held)
        heap.Free(p);
    EXPECT_EQ(UsedBlocks(heap), 0u);
}

TEST(SlParticleHeap, ForeignOrDamagedAddressesAreFatal)
{
    slTestFatalScope fatal;
    slParticleHeap heap(kSixMegabytes);
    twLogCapture log;
    auto foreign = std::make_unique<uint8_t[]>(64);
    // Stepping 32 bytes in keeps the 12 bytes where a header would sit inside the array.
    heap.Free(foreign.get() + 32);
    EXPECT_NE(log.Text().find("DIDNT come from ParticleSystem (or is corrupted)"), std::string::npos);
    // The first message also contains "is corrupted", so the search below proves something only
    // once that text is out of the log.
    log.Take();

    uint8_t* p = static_cast<uint8_t*>(heap.Allocate(100, 16));
    // The header's total is overwritten with more than the whole heap holds, which no real
    // allocation can have.
    const uint32_t huge = kSixMegabytes + 1;
    std::memcpy(p - 4, &huge, 4);
    heap.Free(p);
    EXPECT_NE(log.Text().find("is corrupted"), std::string::npos);
    EXPECT_EQ(heap.GetBucket(0).usedBlocks, 1u);  // nothing released
}

namespace
{
// The heap's rule walked block by block, as a model: the lowest free block of the first bucket
// large enough, else the lowest run of free blocks, largest blocks first, never ending on a
// bucket's last block. Answers (bucket, first block, count), or bucket -1.
struct HeapModel
{
    std::vector<std::vector<bool>> taken;
    std::vector<uint64_t> sizes;

    // Copies the layout alone and marks every block free, so the model must be built before the
    // heap's first allocation.
    explicit HeapModel(const slParticleHeap& heap)
    {
        for (int32_t i = 0; i < slParticleHeap::kBucketCount; ++i)
        {
            taken.emplace_back(heap.GetBucket(i).blockCount, false);
            sizes.push_back(heap.GetBucket(i).blockSize);
        }
    }
    std::tuple<int32_t, uint64_t, uint64_t> Allocate(uint64_t total)
    {
        for (size_t i = 0; i < taken.size(); ++i)
        {
            if (sizes[i] < total)
                continue;
            for (uint64_t b = 0; b < taken[i].size(); ++b)
                if (!taken[i][b])
                {
                    taken[i][b] = true;
                    return {int32_t(i), b, 1};
                }
        }
        // Also reached when every bucket with large enough blocks is full: 30028 bytes can then
        // become two blocks of 16384 in bucket 4.
        for (int32_t i = int32_t(taken.size()) - 1; i >= 0; --i)
        {
            const uint64_t k = (total + sizes[size_t(i)] - 1) / sizes[size_t(i)];
            std::vector<bool>& t = taken[size_t(i)];
            if (k > t.size())
                return {-1, 0, 0};
            // The strict comparison keeps a run off the last block: with k = 6 in bucket 5, 0 + 6
            // < 6 fails at once.
            for (uint64_t j = 0; j + k < t.size(); ++j)
            {
                bool free = true;
                for (uint64_t p = j; p < j + k && free; ++p)
                    free = !t[p];
                if (free)
                {
                    for (uint64_t p = j; p < j + k; ++p)
                        t[p] = true;
                    return {i, j, k};
                }
            }
        }
        return {-1, 0, 0};
    }
};
} // namespace

// Thousands of requests of every size, freed in a shuffled order, land where the block-by-block
// rule puts them.
TEST(SlParticleHeap, EveryRequestLandsWhereTheBlockByBlockRulePutsIt)
{
    slParticleHeap heap(kSixMegabytes);
    HeapModel model(heap);
    struct Held
    {
        void* address;
        int32_t bucket;
        uint64_t first, count;
    };
    std::vector<Held> held;
    // A fixed seed and wrapping unsigned arithmetic repeat the same sequence on every run, so a
    // failing step number can be reproduced.
    uint32_t x = 777u;
    const auto next = [&x] { return x = x * 1664525u + 1013904223u; };
    for (int step = 0; step < 6000; ++step)
    {
        if (held.size() > 40 && next() % 3 == 0)
        {
            const size_t at = (next() >> 8) % held.size();
            heap.Free(held[at].address);
            if (held[at].bucket >= 0)
                for (uint64_t p = held[at].first; p < held[at].first + held[at].count; ++p)
                    model.taken[size_t(held[at].bucket)][p] = false;
            held.erase(held.begin() + std::ptrdiff_t(at));
            continue;
        }
        const uint32_t size = 1u + (next() >> 8) % (step % 5 == 0 ? 200000u : 40000u);
        const uint32_t alignment = 1u << ((next() >> 12) % 7);
        const auto [bucket, first, count] = model.Allocate(uint64_t(size) + alignment + slParticleHeap::kHeaderSize);
        void* address = heap.Allocate(size, alignment);
        // Stops at the first difference, refusals included, because after it the model and the
        // heap hold different blocks and later comparisons mean nothing.
        ASSERT_EQ(address != nullptr, bucket >= 0) << step;
        if (address == nullptr)
            continue;
        ASSERT_EQ(BucketOf(heap, address), bucket) << step;
        const slParticleHeapBucket& b = heap.GetBucket(bucket);
        // Alignments reach 64 at most, so the address lies no more than 76 bytes into its run and
        // this division gives the run's first block.
        const uint64_t block = uint64_t(static_cast<uint8_t*>(address) - b.regionBase) / b.blockSize;
        ASSERT_EQ(block, first) << step << " size " << size;
        held.push_back({address, bucket, first, count});
    }
    for (const Held& h : held)
        heap.Free(h.address);
    EXPECT_EQ(UsedBlocks(heap), 0u);
}
