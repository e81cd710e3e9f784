/*
 * Hands out zeroed blocks from one address range, mapped on the first allocation. A block comes
 * from the free list of its power-of-two size class or, when that list is empty, from the unused
 * end of the range. A 16-byte header before each block keeps the class, which the free reads to
 * put the block back on the right list. One mutex guards the range and its lists in allocate, free
 * and contains alike.
 */
#include "SL_CloudMemory.h"

#include <sys/mman.h>

#include <cstring>
#include <mutex>

#include "Tracing/CR_Log.h"

namespace
{
// 1 GiB of address space: any two records inside it are less than 2^31 bytes apart. Pages are
// only backed once touched.
constexpr size_t k_cloudRangeBytes = size_t(1) << 30;
constexpr size_t k_cloudHeaderBytes = 16;
constexpr int k_cloudClassCount = 31;

struct CloudRange
{
    std::mutex lock;
    uint8_t* base = nullptr;
    size_t used = 0;
    // Free blocks per size class (class c holds 2^(c + 5) bytes with the header).
    void* freeLists[k_cloudClassCount] = {};
    // Set when the mapping fails, so that later allocations return null without mapping or logging
    // again.
    bool failed = false;
};

CloudRange& CloudMemoryRange()
{
    static CloudRange range;
    return range;
}

int CloudSizeClass(size_t bytes)
{
    // The header counts towards the size: 16 bytes make 32 and fit class 0, while 17 make 33 and
    // go to class 1, a 64-byte block.
    const size_t total = bytes + k_cloudHeaderBytes;
    int c = 0;
    while ((size_t(32) << c) < total)
        ++c;
    return c;
}
}  // namespace

void slCloudMemory_ReportUnreachable(const void* word, const void* target)
{
    crLog_Error("slCloudMemory: the record at %p cannot reach %p with a 32-bit offset\n", word, target);
}

void* slCloudMemory_Allocate(size_t bytes)
{
    CloudRange& range = CloudMemoryRange();
    std::lock_guard<std::mutex> guard(range.lock);
    if (range.base == nullptr && !range.failed)
    {
        void* mapped = mmap(nullptr, k_cloudRangeBytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED)
        {
            range.failed = true;
            crLog_Error("slCloudMemory: could not reserve %zu bytes for cloud records\n", k_cloudRangeBytes);
        }
        else
            range.base = static_cast<uint8_t*>(mapped);
    }
    if (range.base == nullptr)
        return nullptr;
    const int c = CloudSizeClass(bytes);
    if (c >= k_cloudClassCount)
    {
        crLog_Error("slCloudMemory: a block of %zu bytes is too big for the cloud records\n", bytes);
        return nullptr;
    }
    const size_t blockBytes = size_t(32) << c;
    uint8_t* block;
    if (range.freeLists[c] != nullptr)
    {
        block = static_cast<uint8_t*>(range.freeLists[c]);
        // A free block holds the link to the next one just after its header, so the link must be
        // read before the clearing below wipes it.
        std::memcpy(&range.freeLists[c], block + k_cloudHeaderBytes, sizeof(void*));
    }
    else
    {
        if (k_cloudRangeBytes - range.used < blockBytes)
        {
            crLog_Error("slCloudMemory: the cloud records' %zu bytes are spent (asked for %zu)\n", k_cloudRangeBytes,
                        bytes);
            return nullptr;
        }
        block = range.base + range.used;
        range.used += blockBytes;
    }
    // A reused block still has its former contents; it is cleared whole before the header is
    // written.
    std::memset(block, 0, blockBytes);
    const uint32_t header = uint32_t(c);
    std::memcpy(block, &header, 4);
    return block + k_cloudHeaderBytes;
}

void slCloudMemory_Free(void* pointer)
{
    if (pointer == nullptr)
        return;
    CloudRange& range = CloudMemoryRange();
    std::lock_guard<std::mutex> guard(range.lock);
    uint8_t* block = static_cast<uint8_t*>(pointer) - k_cloudHeaderBytes;
    // The pointer is checked against the used part of the range before its header is read, since
    // memory elsewhere has no class there.
    if (range.base == nullptr || block < range.base || block >= range.base + range.used)
    {
        crLog_Error("slCloudMemory: %p was not allocated for cloud records\n", pointer);
        return;
    }
    uint32_t c;
    std::memcpy(&c, block, 4);
    std::memcpy(block + k_cloudHeaderBytes, &range.freeLists[c], sizeof(void*));
    range.freeLists[c] = block;
}

bool slCloudMemory_Contains(const void* pointer)
{
    CloudRange& range = CloudMemoryRange();
    std::lock_guard<std::mutex> guard(range.lock);
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    return range.base != nullptr && p >= range.base && p < range.base + range.used;
}
