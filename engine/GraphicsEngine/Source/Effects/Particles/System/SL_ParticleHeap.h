#pragma once
// The particle heap: one block of memory cut into six buckets of fixed-size blocks. A request
// takes the first free block large enough, else a run of adjacent blocks of one bucket. Each
// allocation carries a 12-byte header in front of the returned address (marker, first block
// as an offset from the heap base, total size), so it is freed by address alone. No locking:
// the owner allocates and frees on one thread at a time.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

struct slParticleHeapBucket
{
    uint64_t blockSize;
    uint64_t blockCount;
    uint64_t regionOffset;
    uint64_t regionSize;
    uint64_t usedBlocks;
    uint64_t allocationCount;
    uint8_t* regionBase;
    std::vector<uint64_t> freeBits;    // a bit a block, 1 free (bits past blockCount 0): 64 blocks a word
    mutable uint64_t fullWords = 0;    // every word below this one has no free block
    // No run of this many free blocks (or more) is left: set by a failed search, cleared by a
    // free (taking blocks only shortens runs).
    uint64_t failedRun = UINT64_MAX;
    uint32_t blockShift = 0;           // blockSize is 1 << blockShift

    bool IsTaken(uint64_t block) const { return (freeBits[block / 64] >> (block % 64) & 1u) == 0; }

    // The first free block at or after from; blockCount when there is none.
    uint64_t NextFree(uint64_t from) const;
    // The first block of the lowest run of count free blocks that does not end on the last
    // block; blockCount when there is none.
    uint64_t FirstRun(uint64_t count) const;
};

// The shifts that leave a bit where count free blocks start (count up to 64): the lengths double
// until the last shift brings them to count, then shifts of 0.
struct slParticleHeapRunShiftTable
{
    uint8_t shifts[65][6] = {};
    constexpr slParticleHeapRunShiftTable()
    {
        for (uint64_t count = 1; count <= 64; ++count)
            for (uint64_t i = 0, length = 1; i < 6; ++i)
            {
                const uint64_t s = std::min(length, count - length);
                shifts[count][i] = uint8_t(s);
                length += s;
            }
    }
};
inline constexpr slParticleHeapRunShiftTable slParticleHeap_RunShiftTable{};
inline constexpr const uint8_t (&slParticleHeap_RunShifts)[65][6] = slParticleHeap_RunShiftTable.shifts;

// Free bits are 1, so a free block is a set bit and a taken one a clear bit (below blockCount).
inline uint64_t slParticleHeapBucket::NextFree(uint64_t from) const
{
    // Words below fullWords have no free block; a walk from there moves it on past full words.
    bool fromFull = from / 64 <= fullWords;
    for (uint64_t w = std::max(from / 64, fullWords); w < freeBits.size(); ++w)
    {
        const uint64_t word = freeBits[w] & (w == from / 64 ? ~uint64_t(0) << (from % 64) : ~uint64_t(0));
        if (word != 0)
            return std::min(blockCount, w * 64 + uint64_t(std::countr_zero(word)));
        if (fromFull && freeBits[w] == 0)
            fullWords = w + 1;
        else
            fromFull = false;
    }
    return blockCount;
}

// A word at a time: the free run carried in from the words below, the run at the word's low
// end that completes it, then a run inside the word (bits where count ones start), then the run
// at its high end carried on.
inline uint64_t slParticleHeapBucket::FirstRun(uint64_t count) const
{
    if (count == 0 || count + 1 > blockCount)
        return blockCount;
    // The last block never ends a run: its bit reads as taken.
    const uint64_t lastWord = (blockCount - 1) / 64;
    const uint64_t lastBit = uint64_t(1) << ((blockCount - 1) % 64);
    uint64_t run = 0;
    for (uint64_t w = fullWords; w <= lastWord; ++w)
    {
        uint64_t word = freeBits[w];
        if (w == lastWord)
            word &= ~lastBit;
        if (word == 0)
        {
            run = 0;
            continue;
        }
        if (word == ~uint64_t(0))
        {
            run += 64;
            if (run >= count)
                return w * 64 + 64 - run;
            continue;
        }
        if (run + uint64_t(std::countr_one(word)) >= count)
            return w * 64 - run;
        if (count <= 64)
        {
            uint64_t starts = word;
            // Each step doubles the length of the runs the bits stand for, up to count.
            const uint8_t* steps = slParticleHeap_RunShifts[count];
#pragma GCC unroll 6
            for (int32_t i = 0; i < 6; ++i)
                starts &= starts >> steps[i];
            if (starts != 0)
                return w * 64 + uint64_t(std::countr_zero(starts));
        }
        run = uint64_t(std::countl_one(word));
    }
    return blockCount;
}

class slParticleHeap
{
public:
    static constexpr int32_t kBucketCount = 6;
    static constexpr uint32_t kHeaderSize = 12;
    static constexpr uint32_t kMarker = 0xFFFFFFFFu;

    // Takes size bytes from the general allocator; a failure is fatal ("Failed to allocate %i kb
    // for particle effects") and leaves an empty heap that refuses every request.
    explicit slParticleHeap(uint32_t size);
    ~slParticleHeap();
    slParticleHeap(const slParticleHeap&) = delete;
    slParticleHeap& operator=(const slParticleHeap&) = delete;

    // At least size usable bytes at a multiple of alignment (a power of two), or null.
    void* Allocate(uint32_t size, uint32_t alignment);
    // Null is ignored; an address this heap did not hand out is fatal.
    void Free(void* address);

    uint32_t GetSize() const { return m_size; }
    const uint8_t* GetBase() const { return m_base; }
    const slParticleHeapBucket& GetBucket(int32_t index) const { return m_buckets[index]; }

private:
    void* Take(int32_t index, uint64_t first, uint64_t count, uint32_t total, uint32_t alignment);
    // Frees count blocks of bucket owner from index on (an allocation's blocks).
    void Release(int32_t owner, uint64_t index, uint64_t count);
    // Sets bucket index's bit of m_openBuckets from its used blocks.
    void SetOpen(int32_t index);

    uint32_t m_size;
    uint8_t* m_base;
    slParticleHeapBucket m_buckets[kBucketCount];
    uint32_t m_openBuckets = 0;  // a bit a bucket with a free block
};
