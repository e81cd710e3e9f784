#pragma once
// The particle heap: one block of memory cut into six buckets of fixed-size blocks. A request
// takes the first free block large enough, else a run of adjacent blocks of one bucket. Each
// allocation carries a 12-byte header in front of the returned address (marker, first block
// as an offset from the heap base, total size), so it is freed by address alone. No locking:
// the owner allocates and frees on one thread at a time.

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
    std::vector<uint32_t> blockUsage;  // 1 taken, 0 free
};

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
    void* Take(slParticleHeapBucket& bucket, uint64_t first, uint64_t count, uint32_t total, uint32_t alignment);

    uint32_t m_size;
    uint8_t* m_base;
    slParticleHeapBucket m_buckets[kBucketCount];
};
