#include "Particles/System/SL_ParticleHeap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "Tracing/CR_Log.h"

namespace
{
constexpr uint64_t kSlHeapBlockSizes[slParticleHeap::kBucketCount] = {2048, 4096, 4096, 8192, 16384, 32768};

// Block sizes are powers of two.
uint64_t slHeap_BlocksFor(uint64_t total, const slParticleHeapBucket& bucket)
{
    return (total + bucket.blockSize - 1) >> bucket.blockShift;
}

// count adjacent blocks freed: where no run of failedRun blocks was left, the longest run now is
// at most the two runs beside them (each shorter than failedRun) and the blocks themselves.
inline void FreedRun(slParticleHeapBucket& bucket, uint64_t count)
{
    if (bucket.failedRun != UINT64_MAX)
        bucket.failedRun = 2 * bucket.failedRun - 1 + count;
}

// Blocks first .. first + count - 1 (within the bucket) taken or free, a word at a time.
template <bool Taken>
inline void slHeap_Mark(slParticleHeapBucket& bucket, uint64_t first, uint64_t count)
{
    const uint64_t end = std::min(first + count, bucket.blockCount);
    // Most runs lie in one word: one mask (of 1 to 64 bits), no loop.
    if (first < end && (first ^ (end - 1)) < 64)
    {
        const uint64_t mask = ~uint64_t(0) >> (64 - (end - first)) << (first % 64);
        uint64_t& word = bucket.freeBits[first / 64];
        if constexpr (Taken)
            word &= ~mask;
        else
        {
            word |= mask;
            bucket.fullWords = std::min(bucket.fullWords, first / 64);
            FreedRun(bucket, end - first);
        }
        return;
    }
    for (uint64_t b = first; b < end;)
    {
        const uint64_t w = b / 64, from = b % 64;
        const uint64_t n = std::min<uint64_t>(64 - from, end - b);
        const uint64_t mask = ~uint64_t(0) >> (64 - n) << from;
        if constexpr (Taken)
            bucket.freeBits[w] &= ~mask;
        else
        {
            bucket.freeBits[w] |= mask;
            bucket.fullWords = std::min(bucket.fullWords, w);
        }
        b += n;
    }
    if constexpr (!Taken)
        FreedRun(bucket, end - std::min(first, end));
}
}  // namespace

slParticleHeap::slParticleHeap(uint32_t size) : m_size(size)
{
    m_base = static_cast<uint8_t*>(::operator new(size, std::nothrow));
    if (m_base == nullptr)
    {
        crLog_Fatal("Failed to allocate %i kb for particle effects", int(size / 1024));
        m_size = 0;
    }
    uint64_t offset = 0;
    for (int32_t i = 0; i < kBucketCount; ++i)
    {
        slParticleHeapBucket& bucket = m_buckets[i];
        bucket.blockSize = kSlHeapBlockSizes[i];
        bucket.blockShift = uint32_t(std::countr_zero(bucket.blockSize));
        const int32_t shift = i + 1 < 5 ? i + 1 : 5;
        bucket.blockCount = (uint64_t(m_size) >> shift) / bucket.blockSize;
        bucket.regionOffset = offset;
        bucket.regionSize = bucket.blockCount * bucket.blockSize;
        bucket.usedBlocks = 0;
        bucket.allocationCount = 0;
        bucket.regionBase = m_base != nullptr ? m_base + offset : nullptr;
        bucket.freeBits.assign((bucket.blockCount + 63) / 64, 0u);
        slHeap_Mark<false>(bucket, 0, bucket.blockCount);
        offset += bucket.regionSize;
        SetOpen(i);
    }
}

void slParticleHeap::SetOpen(int32_t index)
{
    const slParticleHeapBucket& bucket = m_buckets[index];
    const uint32_t bit = uint32_t(1) << index;
    // Whether a block is free is not predictable: a mask, not a branch.
    m_openBuckets = (m_openBuckets & ~bit) | (bit & -uint32_t(bucket.usedBlocks < bucket.blockCount));
}

slParticleHeap::~slParticleHeap()
{
    ::operator delete(m_base);
}

void* slParticleHeap::Take(int32_t index, uint64_t first, uint64_t count, uint32_t total, uint32_t alignment)
{
    slParticleHeapBucket& bucket = m_buckets[index];
    slHeap_Mark<true>(bucket, first, count);
    bucket.usedBlocks += count;
    SetOpen(index);
    bucket.allocationCount += 1;
    uint8_t* block = bucket.regionBase + (first << bucket.blockShift);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block) + kHeaderSize;
    const uintptr_t aligned = (start + alignment - 1) & ~uintptr_t(alignment - 1);
    uint8_t* address = reinterpret_cast<uint8_t*>(aligned);
    uint8_t* header = address - kHeaderSize;
    // The gap is 4 bytes at the usual 16-byte alignment: no call for it.
    const size_t gap = size_t(header - block);
    if (gap == 4)
    {
        const uint32_t zero = 0;
        std::memcpy(block, &zero, 4);
    }
    else if (gap != 0)
        std::memset(block, 0, gap);
    const uint32_t marker = kMarker;
    const uint32_t firstOffset = uint32_t(block - m_base);
    std::memcpy(header, &marker, 4);
    std::memcpy(header + 4, &firstOffset, 4);
    std::memcpy(header + 8, &total, 4);
    return address;
}

void* slParticleHeap::Allocate(uint32_t size, uint32_t alignment)
{
    if (m_base == nullptr)
        return nullptr;
    if (alignment == 0)
        alignment = 1;
    const uint64_t total = uint64_t(size) + alignment + kHeaderSize;
    if (total > m_size)
        return nullptr;

    // One block of the first bucket whose blocks are large enough and that has a free one: the
    // lowest free block.
    // Block sizes grow with the index: the buckets whose blocks are too small are counted without
    // a branch (the size of a request is not predictable), the open ones taken from their bits.
    int32_t first = 0;
#pragma GCC unroll 6
    for (const uint64_t blockSize : kSlHeapBlockSizes)
        first += int32_t(blockSize < total);
    for (uint32_t open = m_openBuckets >> first << first; open != 0; open &= open - 1)
    {
        // The lowest free block: the words below fullWords are full, and so is each one passed.
        const int32_t index = std::countr_zero(open);
        slParticleHeapBucket& bucket = m_buckets[index];
        for (uint64_t w = bucket.fullWords; w < bucket.freeBits.size(); bucket.fullWords = ++w)
            if (const uint64_t word = bucket.freeBits[w]; word != 0)
                return Take(index, w * 64 + uint64_t(std::countr_zero(word)), 1, uint32_t(total), alignment);
    }

    // A run of adjacent blocks, largest blocks first, the lowest run first; a run never ends on a
    // bucket's last block.
    for (int32_t i = kBucketCount - 1; i >= 0; --i)
    {
        slParticleHeapBucket& bucket = m_buckets[i];
        const uint64_t k = slHeap_BlocksFor(total, bucket);
        if (k > bucket.blockCount)
            return nullptr;
        // Fewer free blocks than the run needs, or a search since the last free found none as
        // long: no run here.
        if ((bucket.blockCount - bucket.usedBlocks < k) | (k >= bucket.failedRun))
            continue;
        const uint64_t j = bucket.FirstRun(k);
        if (j < bucket.blockCount)
            return Take(i, j, k, uint32_t(total), alignment);
        bucket.failedRun = k;
    }
    return nullptr;
}

void slParticleHeap::Free(void* address)
{
    if (address == nullptr)
        return;
    const uint8_t* header = static_cast<const uint8_t*>(address) - kHeaderSize;
    uint32_t marker = 0;
    uint32_t firstOffset = 0;
    uint32_t total = 0;
    // A foreign address is not read through: its header may lie outside any mapping of ours.
    const bool inside = m_base != nullptr && header >= m_base && header + kHeaderSize <= m_base + m_size;
    if (inside)
    {
        std::memcpy(&marker, header, 4);
        std::memcpy(&firstOffset, header + 4, 4);
        std::memcpy(&total, header + 8, 4);
    }
    if (!inside || marker != kMarker || firstOffset >= m_size)
    {
        crLog_Fatal("Memory at %p (size %d) DIDNT come from ParticleSystem (or is corrupted)", address, int(total));
        return;
    }
    if (total > m_size)
    {
        crLog_Fatal("Memory at %p (size %d) is corrupted", address, int(total));
        return;
    }
    // Regions follow each other: the block's bucket is the count of regions ending at or before it.
    // The header lies in the first block at the usual alignments, so the bucket and the block are
    // found from its address while the header is read; the header's first block confirms them.
    const uint64_t at = uint64_t(header - m_base);
    int32_t owner = 0;
#pragma GCC unroll 6
    for (const slParticleHeapBucket& bucket : m_buckets)
        owner += int32_t(bucket.regionOffset + bucket.regionSize <= at);
    if (owner < kBucketCount)
    {
        slParticleHeapBucket& bucket = m_buckets[owner];
        const uint64_t index = (at - bucket.regionOffset) >> bucket.blockShift;
        if (__builtin_expect(firstOffset == bucket.regionOffset + (index << bucket.blockShift), 1))
        {
            Release(owner, index, slHeap_BlocksFor(total, bucket));
            return;
        }
    }
    // Elsewhere (a larger alignment, or a damaged header): the header's first block decides.
    owner = 0;
    for (const slParticleHeapBucket& bucket : m_buckets)
        owner += int32_t(bucket.regionOffset + bucket.regionSize <= firstOffset);
    if (owner < kBucketCount)
    {
        const slParticleHeapBucket& bucket = m_buckets[owner];
        Release(owner, (firstOffset - bucket.regionOffset) >> bucket.blockShift, slHeap_BlocksFor(total, bucket));
    }
}

void slParticleHeap::Release(int32_t owner, uint64_t index, uint64_t count)
{
    slParticleHeapBucket& bucket = m_buckets[owner];
    slHeap_Mark<false>(bucket, index, count);
    bucket.usedBlocks -= count;
    SetOpen(owner);
    bucket.allocationCount -= 1;
}
