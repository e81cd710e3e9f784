// Allocator spaces: two-level segregated fit.
//
// A block starts with two words: the size of the previous block (meaningful
// only while that block is free) and its own size with flags. A used block's
// payload starts 16 bytes in and runs to the end of the block plus the next
// block's first word, so a block costs 8 bytes. A free block keeps two free-
// list links in its payload and its size in the next block's first word.
// Neighbouring free blocks are always merged, so a free block never follows a
// free block. Free blocks are filed by size in 32 classes per power of two
// (exact 16-byte classes below 512 bytes); two bitmaps find the first
// non-empty class that fits in constant time.
//
// Spaces of 1 MiB and more keep a front of recently freed small blocks:
// a freed block below 8 KiB goes, unmerged and still marked used to its
// neighbours, onto a short singly linked list of its size class, and an
// allocation of that class takes it back first. Such a free or allocation
// touches only the block itself. The lists are bounded (a few blocks a
// class, a sixteenth of the space in all); they are merged into the free
// lists before an allocation fails and before any question about free
// memory is answered, so that failures, totals and walks are those of a
// fully merged space.
//
// Each segment of a space ends with a 16-byte fence block, marked used and of
// size 0, which stops merging and walks.
#include "Memory/MEM_Space.h"

#include <cstring>

#include "Memory/MEM_Internal.h"

namespace
{
constexpr size_t kSlLog2 = 5;
constexpr uint32_t kSlCount = 1u << kSlLog2;
constexpr size_t kSmallLog2 = kSlLog2 + 4;
constexpr size_t kSmallSize = size_t(1) << kSmallLog2;  // sizes below map to exact 16-byte classes
constexpr uint32_t kMaxFlCount = 40;
constexpr size_t kMinBlock = 32;
constexpr size_t kBlockOverhead = 8;
constexpr size_t kFenceSize = 16;
constexpr size_t kMaxRequest = size_t(1) << 44;
constexpr uint32_t kSpaceMagic = 0x54534C46;  // "TSLF"

constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;
constexpr size_t kDirectBit = 4;
constexpr size_t kCachedBit = 8;  // a freed block waiting on a quick list
constexpr size_t kFlagMask = 15;

// Quick lists: blocks below 8 KiB (the first five first-level classes).
constexpr uint32_t kQuickFlCount = 5;
constexpr size_t kQuickMaxBlock = size_t(1) << (kSmallLog2 + kQuickFlCount - 1);
constexpr uint32_t kQuickDepth = 8;
constexpr uint32_t kExactClassCount = 2 * kSlCount;  // the classes below 1 KiB step by 16 bytes
constexpr size_t kQuickMinSpace = size_t(1) << 20;
constexpr size_t kQuickMaxBytes = size_t(4) << 20;

struct Block
{
    size_t prevSize;
    size_t head;
    Block* nextFree;
    Block* prevFree;
};

struct Segment
{
    Segment* next;
    char* start;     // the first block
    char* fence;     // the fence block
    size_t mapSize;  // bytes mapped from the system (global segments only)
};

inline size_t BlockSize(const Block* block)
{
    return block->head & ~kFlagMask;
}
inline Block* NextBlock(const Block* block)
{
    return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(block) + BlockSize(block));
}
inline void* Payload(const Block* block)
{
    return reinterpret_cast<char*>(const_cast<Block*>(block)) + 16;
}
inline Block* FromPayload(const void* payload)
{
    return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(payload) - 16);
}
inline size_t RequestToBlock(size_t size)
{
    const size_t block = (size + kBlockOverhead + 15) & ~size_t(15);
    return block < kMinBlock ? kMinBlock : block;
}
inline uint32_t HighBit(size_t value)
{
    return 63u - uint32_t(__builtin_clzll(value));
}

inline void MapInsert(size_t size, uint32_t& fl, uint32_t& sl)
{
    if (size < kSmallSize)
    {
        fl = 0;
        sl = uint32_t(size >> 4);
    }
    else
    {
        const uint32_t high = HighBit(size);
        sl = uint32_t(size >> (high - kSlLog2)) ^ kSlCount;
        fl = high - uint32_t(kSmallLog2) + 1;
    }
}

// The first class all of whose blocks hold size bytes.
inline void MapSearch(size_t size, uint32_t& fl, uint32_t& sl)
{
    if (size >= kSmallSize)
        size += (size_t(1) << (HighBit(size) - kSlLog2)) - 1;
    MapInsert(size, fl, sl);
}

uint32_t FlCountFor(size_t maxBlock)
{
    uint32_t fl, sl;
    MapInsert(maxBlock < kMinBlock ? kMinBlock : maxBlock, fl, sl);
    return fl + 1;
}
}  // namespace

namespace
{
// Freed blocks of one size class held back unmerged, newest first.
struct QuickList
{
    Block* head;  // linked through the first payload word
    uint32_t count;
};
}  // namespace

struct memSpace
{
    uint32_t magic;
    uint32_t flCount;
    uint64_t flBitmap;
    size_t footprint;
    size_t maxFootprint;
    size_t freeBytes;
    size_t freeBlocks;
    Segment* segments;
    uint32_t* slBitmap;
    Block** heads;
    uint32_t quickClassCount;  // 0 when the space keeps no quick lists
    uint32_t quickBlocks;
    size_t quickBytes;
    size_t quickLimit;
    QuickList* quick;
};

namespace
{
// ---------------------------------------------------------------------------
// Free lists

inline Block*& Head(memSpace* space, uint32_t fl, uint32_t sl)
{
    return space->heads[fl * kSlCount + sl];
}

void InsertFree(memSpace* space, Block* block)
{
    uint32_t fl, sl;
    MapInsert(BlockSize(block), fl, sl);
    Block*& head = Head(space, fl, sl);
    block->nextFree = head;
    block->prevFree = nullptr;
    if (head != nullptr)
        head->prevFree = block;
    head = block;
    space->slBitmap[fl] |= 1u << sl;
    space->flBitmap |= uint64_t(1) << fl;
    space->freeBytes += BlockSize(block);
    ++space->freeBlocks;
}

void RemoveFree(memSpace* space, Block* block)
{
    uint32_t fl, sl;
    MapInsert(BlockSize(block), fl, sl);
    if (block->prevFree != nullptr)
        block->prevFree->nextFree = block->nextFree;
    else
        Head(space, fl, sl) = block->nextFree;
    if (block->nextFree != nullptr)
        block->nextFree->prevFree = block->prevFree;
    if (Head(space, fl, sl) == nullptr)
    {
        space->slBitmap[fl] &= ~(1u << sl);
        if (space->slBitmap[fl] == 0)
            space->flBitmap &= ~(uint64_t(1) << fl);
    }
    space->freeBytes -= BlockSize(block);
    --space->freeBlocks;
}

Block* FindFree(memSpace* space, size_t need)
{
    uint32_t fl, sl;
    MapSearch(need, fl, sl);
    if (fl < space->flCount)
    {
        uint32_t slMap = space->slBitmap[fl] & (~0u << sl);
        if (slMap == 0)
        {
            const uint64_t flMap = space->flBitmap & (~uint64_t(0) << (fl + 1));
            if (flMap != 0)
            {
                fl = uint32_t(__builtin_ctzll(flMap));
                slMap = space->slBitmap[fl];
            }
        }
        if (slMap != 0)
            return Head(space, fl, uint32_t(__builtin_ctz(slMap)));
    }
    // No class that surely fits: the request's own class may still hold a block large enough.
    MapInsert(need, fl, sl);
    if (fl >= space->flCount)
        return nullptr;
    for (Block* block = Head(space, fl, sl); block != nullptr; block = block->nextFree)
    {
        if (BlockSize(block) >= need)
            return block;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Blocks

// Takes a free block of at least need bytes, splitting off the rest.
Block* TakeBlock(memSpace* space, size_t need)
{
    Block* block = FindFree(space, need);
    if (block == nullptr)
        return nullptr;
    RemoveFree(space, block);
    const size_t size = BlockSize(block);
    Block* next = NextBlock(block);
    if (size - need >= kMinBlock)
    {
        Block* rest = reinterpret_cast<Block*>(reinterpret_cast<char*>(block) + need);
        rest->head = (size - need) | kFreeBit;
        next->prevSize = size - need;
        InsertFree(space, rest);
        block->head = need;
    }
    else
    {
        block->head = size;
        next->head &= ~kPrevFreeBit;
    }
    return block;
}

// Gives the part of a used block beyond need bytes back as a free block.
void TrimBlock(memSpace* space, Block* block, size_t need)
{
    const size_t size = BlockSize(block);
    if (size - need < kMinBlock)
        return;
    Block* next = NextBlock(block);
    Block* rest = reinterpret_cast<Block*>(reinterpret_cast<char*>(block) + need);
    size_t restSize = size - need;
    block->head = need | (block->head & kPrevFreeBit);
    if (next->head & kFreeBit)
    {
        RemoveFree(space, next);
        restSize += BlockSize(next);
    }
    rest->head = restSize | kFreeBit;
    Block* after = NextBlock(rest);
    after->prevSize = restSize;
    after->head |= kPrevFreeBit;
    InsertFree(space, rest);
}

// Frees a used block, merging it with free neighbours; returns the free block.
Block* ReleaseBlock(memSpace* space, Block* block)
{
    size_t size = BlockSize(block);
    Block* next = NextBlock(block);
    if (block->head & kPrevFreeBit)
    {
        Block* previous = reinterpret_cast<Block*>(reinterpret_cast<char*>(block) - block->prevSize);
        RemoveFree(space, previous);
        size += BlockSize(previous);
        block = previous;
    }
    if (next->head & kFreeBit)
    {
        RemoveFree(space, next);
        size += BlockSize(next);
    }
    block->head = size | kFreeBit;
    Block* after = NextBlock(block);
    after->prevSize = size;
    after->head |= kPrevFreeBit;
    InsertFree(space, block);
    return block;
}

const Segment* FindSegment(const memSpace* space, const void* address)
{
    const char* at = static_cast<const char*>(address);
    for (const Segment* segment = space->segments; segment != nullptr; segment = segment->next)
    {
        if (at >= segment->start && at < segment->fence)
            return segment;
    }
    return nullptr;
}

// The used block at address, its own header checked enough to refuse foreign
// and freed addresses; null after the report.
Block* UsedBlock(const memSpace* space, const void* address, const Segment** outSegment)
{
    if ((reinterpret_cast<uintptr_t>(address) & 15) != 0)
    {
        memSpace_ReportUsageError(space, address);
        return nullptr;
    }
    Block* block = FromPayload(address);
    const Segment* segment = FindSegment(space, block);
    if (segment == nullptr || (block->head & (kFreeBit | kDirectBit | kCachedBit)) != 0)
    {
        memSpace_ReportUsageError(space, address);
        return nullptr;
    }
    const size_t size = BlockSize(block);
    if (size < kMinBlock || size > size_t(segment->fence - reinterpret_cast<char*>(block)))
    {
        memSpace_ReportCorruption(address);
        return nullptr;
    }
    *outSegment = segment;
    return block;
}

// The headers that a merge with the neighbours relies on; false after the report.
bool NeighboursIntact(const Segment* segment, const Block* block, const void* address)
{
    if ((NextBlock(block)->head & kPrevFreeBit) != 0)
    {
        memSpace_ReportCorruption(address);
        return false;
    }
    if (block->head & kPrevFreeBit)
    {
        const Block* previous = reinterpret_cast<const Block*>(reinterpret_cast<const char*>(block) - block->prevSize);
        if (block->prevSize < kMinBlock || reinterpret_cast<const char*>(previous) < segment->start ||
            (previous->head & kFreeBit) == 0 || BlockSize(previous) != block->prevSize)
        {
            memSpace_ReportCorruption(address);
            return false;
        }
    }
    return true;
}

Block* CheckedUsedBlock(const memSpace* space, const void* address)
{
    const Segment* segment = nullptr;
    Block* block = UsedBlock(space, address, &segment);
    if (block == nullptr || !NeighboursIntact(segment, block, address))
        return nullptr;
    return block;
}

// Lays out the blocks of a segment: one free block and the fence.
void InitSegment(memSpace* space, Segment* segment, char* start, char* end)
{
    segment->start = start;
    segment->fence = end - kFenceSize;
    Block* first = reinterpret_cast<Block*>(start);
    Block* fence = reinterpret_cast<Block*>(segment->fence);
    first->prevSize = 0;
    first->head = size_t(segment->fence - start) | kFreeBit;
    fence->prevSize = BlockSize(first);
    fence->head = kPrevFreeBit;
    InsertFree(space, first);
    segment->next = space->segments;
    space->segments = segment;
}

// Quick-list classes of a space over size bytes with flCount first-level classes.
uint32_t QuickClassCountFor(size_t size, uint32_t flCount)
{
    if (size < kQuickMinSpace)
        return 0;
    return (flCount < kQuickFlCount ? flCount : kQuickFlCount) * kSlCount;
}

constexpr size_t LayoutSize(uint32_t flCount, uint32_t quickClassCount)
{
    size_t bytes = sizeof(memSpace) + flCount * sizeof(uint32_t);
    bytes = (bytes + alignof(Block*) - 1) & ~(alignof(Block*) - 1);
    bytes += flCount * kSlCount * sizeof(Block*) + quickClassCount * sizeof(QuickList);
    return (bytes + 15) & ~size_t(15);
}

void InitSpace(memSpace* space, uint32_t flCount, uint32_t quickClassCount, size_t quickLimit)
{
    memset(space, 0, LayoutSize(flCount, quickClassCount));
    space->magic = kSpaceMagic;
    space->flCount = flCount;
    space->slBitmap = reinterpret_cast<uint32_t*>(space + 1);
    space->heads = reinterpret_cast<Block**>(
        (reinterpret_cast<uintptr_t>(space->slBitmap + flCount) + alignof(Block*) - 1) & ~(alignof(Block*) - 1));
    space->quickClassCount = quickClassCount;
    space->quickLimit = quickClassCount != 0 ? quickLimit : 0;
    space->quick = reinterpret_cast<QuickList*>(space->heads + flCount * kSlCount);
}

// ---------------------------------------------------------------------------
// Quick lists

inline uint32_t ClassOf(size_t size)
{
    uint32_t fl, sl;
    MapInsert(size, fl, sl);
    return fl * kSlCount + sl;
}

inline Block*& QuickLink(Block* block)
{
    return block->nextFree;
}

// Files a freed block on its quick list; false when the list or the space's quota is full.
inline bool PushQuick(memSpace* space, Block* block, size_t size)
{
    if (size >= kQuickMaxBlock || space->quickBytes + size > space->quickLimit)
        return false;
    const uint32_t index = ClassOf(size);
    if (index >= space->quickClassCount)
        return false;
    QuickList& list = space->quick[index];
    if (list.count >= kQuickDepth)
        return false;
    block->head |= kCachedBit;
    QuickLink(block) = list.head;
    list.head = block;
    ++list.count;
    ++space->quickBlocks;
    space->quickBytes += size;
    return true;
}

inline Block* PopQuickFrom(memSpace* space, QuickList& list)
{
    Block* block = list.head;
    list.head = QuickLink(block);
    --list.count;
    --space->quickBlocks;
    space->quickBytes -= BlockSize(block);
    block->head &= ~kCachedBit;
    return block;
}

// A block of at least need bytes from the quick lists, or null.
inline Block* PopQuick(memSpace* space, size_t need)
{
    if (need >= kQuickMaxBlock)
        return nullptr;
    const uint32_t index = ClassOf(need);
    if (index >= space->quickClassCount)
        return nullptr;
    // A class of 16-byte steps holds blocks of exactly this size. A wider class
    // may hold smaller ones, so the next class, whose blocks all fit, comes first.
    QuickList* lists = space->quick;
    if (index < kExactClassCount)
        return lists[index].head != nullptr ? PopQuickFrom(space, lists[index]) : nullptr;
    if (index + 1 < space->quickClassCount && lists[index + 1].head != nullptr)
        return PopQuickFrom(space, lists[index + 1]);
    if (lists[index].head != nullptr && BlockSize(lists[index].head) >= need)
        return PopQuickFrom(space, lists[index]);
    return nullptr;
}

// Takes one given block off its quick list; false (after the report) when it is not there.
bool RemoveQuick(memSpace* space, Block* block)
{
    const uint32_t index = ClassOf(BlockSize(block));
    if (index < space->quickClassCount)
    {
        for (Block** link = &space->quick[index].head; *link != nullptr; link = &QuickLink(*link))
        {
            if (*link == block)
            {
                *link = QuickLink(block);
                --space->quick[index].count;
                --space->quickBlocks;
                space->quickBytes -= BlockSize(block);
                block->head &= ~kCachedBit;
                return true;
            }
        }
    }
    memSpace_ReportCorruption(block);
    return false;
}

// Merges every block of the quick lists into the free lists.
void DrainQuick(memSpace* space)
{
    if (space->quickBlocks == 0)
        return;
    for (uint32_t index = 0; index < space->quickClassCount; ++index)
    {
        QuickList& list = space->quick[index];
        while (list.head != nullptr)
            ReleaseBlock(space, PopQuickFrom(space, list));
    }
}

void* AllocateIn(memSpace* space, size_t size)
{
    if (size > kMaxRequest)
        return nullptr;
    const size_t need = RequestToBlock(size);
    Block* block = space->quickBlocks != 0 ? PopQuick(space, need) : nullptr;
    if (block == nullptr)
    {
        block = TakeBlock(space, need);
        if (block == nullptr && space->quickBlocks != 0)
        {
            DrainQuick(space);
            block = TakeBlock(space, need);
        }
    }
    return block != nullptr ? Payload(block) : nullptr;
}

void* AllocateAlignedIn(memSpace* space, size_t size, size_t alignment)
{
    if (alignment <= 16)
        return AllocateIn(space, size);
    if ((alignment & (alignment - 1)) != 0)
        alignment = size_t(1) << (HighBit(alignment) + 1);
    if (size > kMaxRequest || alignment > kMaxRequest)
        return nullptr;
    const size_t need = RequestToBlock(size);
    Block* block = TakeBlock(space, need + alignment + kMinBlock);
    if (block == nullptr && space->quickBlocks != 0)
    {
        DrainQuick(space);
        block = TakeBlock(space, need + alignment + kMinBlock);
    }
    if (block == nullptr)
        return nullptr;
    const uintptr_t payload = reinterpret_cast<uintptr_t>(Payload(block));
    size_t gap = ((payload + alignment - 1) & ~(alignment - 1)) - payload;
    if (gap != 0 && gap < kMinBlock)
        gap += alignment;
    if (gap != 0)
    {
        // The leading gap becomes a free block; the block before it is used.
        Block* aligned = reinterpret_cast<Block*>(reinterpret_cast<char*>(block) + gap);
        aligned->head = (BlockSize(block) - gap) | kPrevFreeBit;
        aligned->prevSize = gap;
        block->head = gap | kFreeBit;
        InsertFree(space, block);
        block = aligned;
    }
    TrimBlock(space, block, need);
    return Payload(block);
}

void* GlobalAllocateAny(size_t size);
void GlobalRelease(void* address);

// Grows or shrinks a used block in place when it can, else moves it (in the
// global space when global is set).
void* ReallocateIn(memSpace* space, Block* block, size_t size, bool global)
{
    if (size > kMaxRequest)
        return nullptr;
    const size_t need = RequestToBlock(size);
    const size_t current = BlockSize(block);
    if (need <= current)
    {
        TrimBlock(space, block, need);
        return Payload(block);
    }
    // Held blocks right behind count as free: a merged space would grow into them.
    size_t reach = current;
    bool held = false;
    for (const Block* run = NextBlock(block); reach < need && (run->head & (kFreeBit | kCachedBit)) != 0;
         run = NextBlock(run))
    {
        reach += BlockSize(run);
        held |= (run->head & kCachedBit) != 0;
    }
    if (held && reach >= need)
    {
        // Each held block of the run merges with the free blocks around it.
        const char* const end = reinterpret_cast<char*>(block) + reach;
        for (Block* run = NextBlock(block); reinterpret_cast<char*>(run) < end; run = NextBlock(run))
        {
            if ((run->head & kCachedBit) != 0)
            {
                if (!RemoveQuick(space, run))
                    return nullptr;
                run = ReleaseBlock(space, run);
            }
        }
    }
    Block* next = NextBlock(block);
    if ((next->head & kFreeBit) && current + BlockSize(next) >= need)
    {
        RemoveFree(space, next);
        block->head = (current + BlockSize(next)) | (block->head & kPrevFreeBit);
        NextBlock(block)->head &= ~kPrevFreeBit;
        TrimBlock(space, block, need);
        return Payload(block);
    }
    void* moved = global ? GlobalAllocateAny(size) : AllocateIn(space, size);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, Payload(block), current - kBlockOverhead);
    if (global)
        GlobalRelease(Payload(block));
    else
        ReleaseBlock(space, block);
    return moved;
}

bool CheckSpace(const memSpace* space)
{
    size_t freeBytes = 0;
    size_t freeBlocks = 0;
    size_t cachedBytes = 0;
    size_t cachedBlocks = 0;
    for (const Segment* segment = space->segments; segment != nullptr; segment = segment->next)
    {
        const Block* block = reinterpret_cast<const Block*>(segment->start);
        bool previousFree = false;
        size_t previousSize = 0;
        while (reinterpret_cast<const char*>(block) != segment->fence)
        {
            const size_t size = BlockSize(block);
            const bool isFree = (block->head & kFreeBit) != 0;
            if (size < kMinBlock || (size & 15) != 0 ||
                size > size_t(segment->fence - reinterpret_cast<const char*>(block)) ||
                ((block->head & kPrevFreeBit) != 0) != previousFree || (previousFree && isFree) ||
                (previousFree && block->prevSize != previousSize) || (block->head & kDirectBit) != 0 ||
                (isFree && (block->head & kCachedBit) != 0))
            {
                memSpace_ReportCorruption(block);
                return false;
            }
            if (isFree)
            {
                freeBytes += size;
                ++freeBlocks;
            }
            else if (block->head & kCachedBit)
            {
                cachedBytes += size;
                ++cachedBlocks;
            }
            previousFree = isFree;
            previousSize = size;
            block = NextBlock(block);
        }
        if (((block->head & kPrevFreeBit) != 0) != previousFree || BlockSize(block) != 0)
        {
            memSpace_ReportCorruption(block);
            return false;
        }
    }
    // Every listed block is free, of its class, and the totals agree.
    size_t listed = 0;
    size_t listedBytes = 0;
    for (uint32_t fl = 0; fl < space->flCount; ++fl)
    {
        for (uint32_t sl = 0; sl < kSlCount; ++sl)
        {
            const Block* head = space->heads[fl * kSlCount + sl];
            if ((head != nullptr) != ((space->slBitmap[fl] >> sl) & 1))
            {
                memSpace_ReportCorruption(head);
                return false;
            }
            for (const Block* block = head; block != nullptr; block = block->nextFree)
            {
                uint32_t blockFl, blockSl;
                MapInsert(BlockSize(block), blockFl, blockSl);
                if ((block->head & kFreeBit) == 0 || blockFl != fl || blockSl != sl || ++listed > freeBlocks)
                {
                    memSpace_ReportCorruption(block);
                    return false;
                }
                listedBytes += BlockSize(block);
            }
        }
    }
    if (listed != freeBlocks || listedBytes != freeBytes || freeBytes != space->freeBytes ||
        freeBlocks != space->freeBlocks)
    {
        memSpace_ReportCorruption(space);
        return false;
    }
    // Every block on a quick list waits there, is of its class, and the totals agree.
    size_t quickListed = 0;
    size_t quickListedBytes = 0;
    for (uint32_t index = 0; index < space->quickClassCount; ++index)
    {
        const QuickList& list = space->quick[index];
        uint32_t count = 0;
        for (const Block* block = list.head; block != nullptr; block = block->nextFree)
        {
            if ((block->head & (kCachedBit | kFreeBit)) != kCachedBit || ClassOf(BlockSize(block)) != index ||
                ++quickListed > cachedBlocks)
            {
                memSpace_ReportCorruption(block);
                return false;
            }
            quickListedBytes += BlockSize(block);
            ++count;
        }
        if (count != list.count || count > kQuickDepth)
        {
            memSpace_ReportCorruption(&list);
            return false;
        }
    }
    if (quickListed != cachedBlocks || quickListedBytes != cachedBytes || cachedBlocks != space->quickBlocks ||
        cachedBytes != space->quickBytes || cachedBytes > space->quickLimit)
    {
        memSpace_ReportCorruption(space);
        return false;
    }
    return true;
}

size_t LargestFree(const memSpace* space)
{
    if (space->flBitmap == 0)
        return 0;
    const uint32_t fl = HighBit(space->flBitmap);
    const uint32_t sl = HighBit(space->slBitmap[fl]);
    size_t largest = 0;
    for (const Block* block = space->heads[fl * kSlCount + sl]; block != nullptr; block = block->nextFree)
    {
        if (BlockSize(block) > largest)
            largest = BlockSize(block);
    }
    return largest - kBlockOverhead;
}

// ---------------------------------------------------------------------------
// The global space

constexpr size_t kGlobalSegmentSize = size_t(4) << 20;
constexpr size_t kGlobalSegmentHeader = (sizeof(Segment) + 15) & ~size_t(15);
constexpr size_t kDirectHeader = 16;
constexpr uintptr_t kDirectMagic = 0x5D1EC7A110C0FFEEull;
constexpr uint32_t kGlobalFlCount = 19;  // blocks up to 64 MiB

struct DirectHeader
{
    size_t mapSize;
    uintptr_t check;
};

alignas(16) char s_globalStorage[LayoutSize(kGlobalFlCount, 0)];
memSpace* s_global = nullptr;
int32_t s_globalSegmentCount = 0;

size_t PageSize()
{
    return mem_SystemPageSize();
}

memSpace* Global()
{
    if (s_global == nullptr)
    {
        s_global = reinterpret_cast<memSpace*>(s_globalStorage);
        InitSpace(s_global, kGlobalFlCount, 0, 0);
    }
    return s_global;
}

void NoteFootprint(memSpace* space, ptrdiff_t change)
{
    space->footprint += size_t(change);
    if (space->footprint > space->maxFootprint)
        space->maxFootprint = space->footprint;
}

bool AddGlobalSegment(size_t atLeast)
{
    size_t size = kGlobalSegmentSize;
    if (atLeast + kGlobalSegmentHeader + kFenceSize > size)
        size = (atLeast + kGlobalSegmentHeader + kFenceSize + PageSize() - 1) & ~(PageSize() - 1);
    void* memory = mem_MapSystemMemory(size);
    if (memory == nullptr)
        return false;
    memSpace* space = Global();
    Segment* segment = static_cast<Segment*>(memory);
    segment->mapSize = size;
    InitSegment(space, segment, static_cast<char*>(memory) + kGlobalSegmentHeader, static_cast<char*>(memory) + size);
    ++s_globalSegmentCount;
    NoteFootprint(space, ptrdiff_t(size));
    return true;
}

void* DirectAllocate(size_t size, size_t alignment)
{
    if (size > kMaxRequest)
        return nullptr;
    if (alignment < 16)
        alignment = 16;
    const size_t mapSize = (kDirectHeader + 16 + alignment + size + PageSize() - 1) & ~(PageSize() - 1);
    char* memory = static_cast<char*>(mem_MapSystemMemory(mapSize));
    if (memory == nullptr)
        return nullptr;
    const uintptr_t payload = (reinterpret_cast<uintptr_t>(memory) + kDirectHeader + 16 + alignment - 1) &
                              ~(alignment - 1);
    Block* block = FromPayload(reinterpret_cast<void*>(payload));
    DirectHeader* header = reinterpret_cast<DirectHeader*>(memory);
    header->mapSize = mapSize;
    header->check = reinterpret_cast<uintptr_t>(memory) ^ kDirectMagic;
    block->prevSize = size_t(reinterpret_cast<char*>(block) - memory);
    block->head = size_t(memory + mapSize - reinterpret_cast<char*>(block)) | kDirectBit;
    NoteFootprint(Global(), ptrdiff_t(mapSize));
    return reinterpret_cast<void*>(payload);
}

// The mapping of a direct block, or null when the address is not one.
DirectHeader* DirectMapping(const Block* block)
{
    if ((block->head & kDirectBit) == 0 || (block->head & kFreeBit) != 0)
        return nullptr;
    char* memory = reinterpret_cast<char*>(const_cast<Block*>(block)) - block->prevSize;
    if ((reinterpret_cast<uintptr_t>(memory) & (PageSize() - 1)) != 0)
        return nullptr;
    DirectHeader* header = reinterpret_cast<DirectHeader*>(memory);
    if (header->check != (reinterpret_cast<uintptr_t>(memory) ^ kDirectMagic))
        return nullptr;
    return header;
}

void* GlobalAllocateSmall(size_t size, size_t alignment)
{
    memSpace* space = Global();
    void* block = alignment > 16 ? AllocateAlignedIn(space, size, alignment) : AllocateIn(space, size);
    if (block == nullptr && AddGlobalSegment(RequestToBlock(size) + alignment + kMinBlock))
        block = alignment > 16 ? AllocateAlignedIn(space, size, alignment) : AllocateIn(space, size);
    return block;
}

// Not inside a segment: only a direct block can be meant.
bool IsOutsideSegments(const void* address)
{
    return FindSegment(Global(), FromPayload(address)) == nullptr;
}

void* GlobalAllocateAny(size_t size)
{
    return memGlobal_Allocate(size);
}

void GlobalRelease(void* address)
{
    memGlobal_Free(address);
}
}  // namespace

// ---------------------------------------------------------------------------
// Spaces over caller memory

size_t memSpace_GetOverhead(size_t size)
{
    const uint32_t flCount = FlCountFor(size);
    return 15 + LayoutSize(flCount, QuickClassCountFor(size, flCount)) + ((sizeof(Segment) + 15) & ~size_t(15)) +
           kFenceSize;
}

memSpace* memSpace_Create(void* base, size_t size)
{
    const uintptr_t start = (reinterpret_cast<uintptr_t>(base) + 15) & ~uintptr_t(15);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(base) + size) & ~uintptr_t(15);
    if (base == nullptr || end <= start)
        return nullptr;
    const uint32_t flCount = FlCountFor(end - start);
    const uint32_t quickClassCount = QuickClassCountFor(end - start, flCount);
    const size_t layout = LayoutSize(flCount, quickClassCount);
    const size_t header = layout + ((sizeof(Segment) + 15) & ~size_t(15));
    if (end - start < header + kMinBlock + kFenceSize || flCount > kMaxFlCount)
        return nullptr;
    memSpace* space = reinterpret_cast<memSpace*>(start);
    const size_t quickLimit = (end - start) / 16 < kQuickMaxBytes ? (end - start) / 16 : kQuickMaxBytes;
    InitSpace(space, flCount, quickClassCount, quickLimit);
    Segment* segment = reinterpret_cast<Segment*>(start + layout);
    segment->mapSize = 0;
    InitSegment(space, segment, reinterpret_cast<char*>(start + header), reinterpret_cast<char*>(end));
    space->footprint = size;
    space->maxFootprint = size;
    return space;
}

void* memSpace_Allocate(memSpace* space, size_t size)
{
    return AllocateIn(space, size);
}

void* memSpace_AllocateAligned(memSpace* space, size_t size, size_t alignment)
{
    return AllocateAlignedIn(space, size, alignment);
}

void* memSpace_Reallocate(memSpace* space, void* address, size_t size)
{
    if (address == nullptr)
        return AllocateIn(space, size);
    Block* block = CheckedUsedBlock(space, address);
    if (block == nullptr)
        return nullptr;
    return ReallocateIn(space, block, size, false);
}

void memSpace_Free(memSpace* space, void* address)
{
    if (address == nullptr)
        return;
    const Segment* segment = nullptr;
    Block* block = UsedBlock(space, address, &segment);
    if (block == nullptr || PushQuick(space, block, BlockSize(block)))
        return;
    if (NeighboursIntact(segment, block, address))
        ReleaseBlock(space, block);
}

size_t memSpace_GetUsableSize(const void* address)
{
    const Block* block = FromPayload(address);
    if (block->head & kDirectBit)
        return BlockSize(block) - 16;
    return BlockSize(block) - kBlockOverhead;
}

void memSpace_GetInfo(memSpace* space, memSpaceInfo* info)
{
    DrainQuick(space);
    info->footprint = space->footprint;
    info->maxFootprint = space->maxFootprint;
    info->freeBytes = space->freeBytes;
    info->freeBlocks = space->freeBlocks;
    info->inUse = space->footprint - space->freeBytes;
}

size_t memSpace_GetLargestFree(memSpace* space)
{
    DrainQuick(space);
    return LargestFree(space);
}

void memSpace_Walk(memSpace* space, memSpaceWalker walker, void* user)
{
    DrainQuick(space);
    for (const Segment* segment = space->segments; segment != nullptr; segment = segment->next)
    {
        const Block* block = reinterpret_cast<const Block*>(segment->start);
        while (reinterpret_cast<const char*>(block) < segment->fence && BlockSize(block) != 0)
        {
            walker(block, BlockSize(block), (block->head & kFreeBit) == 0, user);
            block = NextBlock(block);
        }
    }
}

bool memSpace_Check(const memSpace* space)
{
    if (space == nullptr || space->magic != kSpaceMagic)
    {
        memSpace_ReportCorruption(space);
        return false;
    }
    return CheckSpace(space);
}

bool memSpace_Contains(const memSpace* space, const void* address)
{
    return FindSegment(space, address) != nullptr;
}

// ---------------------------------------------------------------------------
// The global space

void* memGlobal_Allocate(size_t size)
{
    if (size >= memGlobal_DirectThreshold)
        return DirectAllocate(size, 16);
    return GlobalAllocateSmall(size, 16);
}

void* memGlobal_AllocateAligned(size_t size, size_t alignment)
{
    if (alignment <= 16)
        return memGlobal_Allocate(size);
    if ((alignment & (alignment - 1)) != 0)
        alignment = size_t(1) << (HighBit(alignment) + 1);
    if (size >= memGlobal_DirectThreshold || alignment >= memGlobal_DirectThreshold / 4)
        return DirectAllocate(size, alignment);
    return GlobalAllocateSmall(size, alignment);
}

void memGlobal_Free(void* address)
{
    if (address == nullptr)
        return;
    memSpace* space = Global();
    if (IsOutsideSegments(address))
    {
        DirectHeader* header =
            (reinterpret_cast<uintptr_t>(address) & 15) == 0 ? DirectMapping(FromPayload(address)) : nullptr;
        if (header == nullptr)
        {
            memSpace_ReportUsageError(space, address);
            return;
        }
        NoteFootprint(space, -ptrdiff_t(header->mapSize));
        mem_UnmapSystemMemory(header, header->mapSize);
        return;
    }
    Block* block = CheckedUsedBlock(space, address);
    if (block == nullptr)
        return;
    block = ReleaseBlock(space, block);

    // A segment that became wholly free goes back to the system while another remains.
    if (s_globalSegmentCount > 1)
    {
        for (Segment** link = &space->segments; *link != nullptr; link = &(*link)->next)
        {
            Segment* segment = *link;
            if (reinterpret_cast<char*>(block) == segment->start &&
                BlockSize(block) == size_t(segment->fence - segment->start))
            {
                RemoveFree(space, block);
                *link = segment->next;
                --s_globalSegmentCount;
                NoteFootprint(space, -ptrdiff_t(segment->mapSize));
                mem_UnmapSystemMemory(segment, segment->mapSize);
                break;
            }
        }
    }
}

size_t memGlobal_GetUsableSize(const void* address)
{
    return memSpace_GetUsableSize(address);
}

void* memGlobal_Reallocate(void* address, size_t size)
{
    if (address == nullptr)
        return memGlobal_Allocate(size);
    memSpace* space = Global();
    if (IsOutsideSegments(address))
    {
        DirectHeader* header =
            (reinterpret_cast<uintptr_t>(address) & 15) == 0 ? DirectMapping(FromPayload(address)) : nullptr;
        if (header == nullptr)
        {
            memSpace_ReportUsageError(space, address);
            return nullptr;
        }
        const size_t usable = memSpace_GetUsableSize(address);
        if (size <= usable && size >= memGlobal_DirectThreshold / 2)
            return address;
        void* moved = memGlobal_Allocate(size);
        if (moved == nullptr)
            return nullptr;
        memcpy(moved, address, size < usable ? size : usable);
        memGlobal_Free(address);
        return moved;
    }
    Block* block = CheckedUsedBlock(space, address);
    if (block == nullptr)
        return nullptr;
    if (size >= memGlobal_DirectThreshold)
    {
        void* moved = DirectAllocate(size, 16);
        if (moved == nullptr)
            return nullptr;
        memcpy(moved, address, BlockSize(block) - kBlockOverhead);
        memGlobal_Free(address);
        return moved;
    }
    return ReallocateIn(space, block, size, true);
}

void memGlobal_GetInfo(memSpaceInfo* info)
{
    memSpace_GetInfo(Global(), info);
}

bool memGlobal_Check()
{
    return CheckSpace(Global());
}

// ---------------------------------------------------------------------------
// Errors

void memSpace_ReportCorruption(const void* address)
{
    mem_Report(memReport_Fatal, 0, "Malloc encountered an corruption error at %p", address);
}

void memSpace_ReportUsageError(const void* space, const void* address)
{
    mem_Report(memReport_Fatal, 0, "Malloc encountered a usage error at %p with %p", space, address);
}

void memSpace_ReportInternalError()
{
    mem_Report(memReport_Fatal, 0, "Malloc encountered an internal error");
}
