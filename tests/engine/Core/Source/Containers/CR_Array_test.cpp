/*
 * Exercises crArray, an untyped growable array that holds elements of a size given at creation and
 * takes its memory through an allocator record. Elements are read back by casting what
 * crArray_GetAt returns. The first tests cover growth, search, removal and resizing; the later
 * ones pass in allocators that align, count calls or overwrite released blocks, so that the
 * handling of storage becomes visible. A custom record is copied into the array with its full
 * size, so its functions work on that copy and not on the caller's record.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Containers/CR_Array.h"

namespace
{
struct Element
{
    uint32_t a;
    uint32_t b;
    uint32_t c;
};

// Notes the capacity after a push only when it has changed, so the result is the growth sequence.
// The push index goes into a, which lets the caller check that the contents survived the moves.
std::vector<uint32_t> CapacitiesWhilePushing(crArray* array, int pushes)
{
    std::vector<uint32_t> capacities;
    for (int i = 0; i < pushes; ++i)
    {
        const Element e{uint32_t(i), 0, 0};
        crArray_Push(array, &e);
        if (capacities.empty() || capacities.back() != crArray_GetCapacity(array))
            capacities.push_back(crArray_GetCapacity(array));
    }
    return capacities;
}

// An allocator record with state of its own: counts its calls in the array's copy.
struct CountingRecord
{
    // Has to stay the first member: the functions receive a crArrayAllocator pointer and cast it
    // back to the whole record.
    crArrayAllocator functions;
    int allocations;
    int releases;
    size_t lastBytes;
};

void* CountingAllocate(crArrayAllocator* record, size_t bytes)
{
    auto* r = reinterpret_cast<CountingRecord*>(record);
    ++r->allocations;
    r->lastBytes = bytes;
    return std::malloc(bytes);
}

void CountingRelease(crArrayAllocator* record, void* block)
{
    // A release of null is counted too; std::free accepts it.
    ++reinterpret_cast<CountingRecord*>(record)->releases;
    std::free(block);
}
} // namespace

TEST(crArrayTest, PushGrowsByHalf)
{
    crArray* array = crArray_CreateDefault(sizeof(Element), 0);
    EXPECT_EQ(nullptr, array->storage);
    EXPECT_EQ(0u, crArray_GetCapacity(array));
    // Each growth adds half the capacity, rounded down, but at least one: 1 becomes 2, 9 becomes
    // 13 and 141 becomes 211, which holds all 200 elements.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 6, 9, 13, 19, 28, 42, 63, 94, 141, 211}),
              CapacitiesWhilePushing(array, 200));
    EXPECT_EQ(200u, crArray_GetCount(array));
    for (uint32_t i = 0; i < 200; ++i)
        EXPECT_EQ(i, static_cast<Element*>(crArray_GetAt(array, i))->a);
    crArray_Destroy(array);
}

TEST(crArrayTest, FindRemoveAndResize)
{
    crArray* array = crArray_CreateDefault(sizeof(Element), 4);
    const Element probe{7, 7, 7};
    EXPECT_EQ(crArray_NotFound, crArray_Find(array, &probe));
    for (uint32_t i = 0; i < 6; ++i)
    {
        const Element e{i, i * 2, i * 3};
        EXPECT_EQ(crArray_GetAt(array, i), crArray_Push(array, &e));
    }
    const Element third{3, 6, 9};
    EXPECT_EQ(3u, crArray_Find(array, &third));
    // Differs from the stored {3, 6, 9} in the last field alone, so a match on the leading fields
    // is not enough.
    const Element near{3, 6, 10};
    EXPECT_EQ(crArray_NotFound, crArray_Find(array, &near));

    auto values = [&] {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < crArray_GetCount(array); ++i)
            v.push_back(static_cast<Element*>(crArray_GetAt(array, i))->a);
        return v;
    };
    crArray_RemoveRange(array, 1, 0);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 5}), values());
    crArray_RemoveRange(array, 5, 1); // the last: nothing moves
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4}), values());
    crArray_RemoveRange(array, 1, 2); // the middle keeps order
    EXPECT_EQ((std::vector<uint32_t>{0, 3, 4}), values());
    crArray_RemoveRange(array, 0, 3);
    EXPECT_TRUE(values().empty());

    crArray_Resize(array, 5);
    EXPECT_EQ(5u, crArray_GetCount(array));
    // Taken after the resize to 5, so the checks below show that shrinking and clearing change the
    // count but keep the block.
    const uint32_t capacity = crArray_GetCapacity(array);
    void* storage = array->storage;
    crArray_Resize(array, 2);
    EXPECT_EQ(2u, crArray_GetCount(array));
    EXPECT_EQ(capacity, crArray_GetCapacity(array));
    EXPECT_EQ(storage, array->storage);
    crArray_Clear(array);
    EXPECT_EQ(0u, crArray_GetCount(array));
    EXPECT_EQ(storage, array->storage);
    crArray_Reserve(array, 2); // never shrinks
    EXPECT_EQ(capacity, crArray_GetCapacity(array));
    crArray_Destroy(array);
}

TEST(crArrayTest, AlignedStorageAfterEveryGrowth)
{
    crArray* array = crArray_Create(sizeof(Element), 1, &crArrayAllocator_Aligned16, sizeof(crArrayAllocator_Aligned16));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(array->storage) % 16);
    for (uint32_t i = 0; i < 100; ++i)
    {
        const Element e{i, 0, 0};
        crArray_Push(array, &e);
        // Checked after every push because a growth replaces the block, and the new one must be
        // aligned as well.
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(array->storage) % 16) << i;
    }
    EXPECT_EQ(99u, static_cast<Element*>(crArray_GetAt(array, 99))->a);
    crArray_Destroy(array);
}

TEST(crArrayTest, TheAllocatorCopyTravelsWithTheArray)
{
    CountingRecord record{{CountingAllocate, CountingRelease}, 0, 0, 0};
    crArray* array = crArray_Create(4, 0, &record, sizeof(record));
    const uint32_t value = 42;
    for (int i = 0; i < 4; ++i)
        crArray_Push(array, &value); // capacities 1, 2, 3, 4
    // The counts are in the array's copy, so they are read before crArray_Destroy.
    const CountingRecord* copy = reinterpret_cast<const CountingRecord*>(array->GetAllocator());
    EXPECT_EQ(4, copy->allocations);
    EXPECT_EQ(4, copy->releases) << "the first growth releases null";
    // The last growth asked for 4 elements of 4 bytes.
    EXPECT_EQ(16u, copy->lastBytes);
    EXPECT_EQ(0, record.allocations) << "the caller's record is not touched";
    crArray_Destroy(array);
}

namespace
{
// Storage that is overwritten when it is given back, so reads of a released block show.
void* PoisoningAllocate(crArrayAllocator*, size_t bytes)
{
    // One size_t in front of the storage keeps the byte count, which the release function isn't
    // given but needs for the overwrite.
    auto* block = static_cast<size_t*>(std::malloc(bytes + sizeof(size_t)));
    *block = bytes;
    return block + 1;
}

void PoisoningRelease(crArrayAllocator*, void* storage)
{
    // The first growth from an empty array releases null, which has no size in front of it to
    // read.
    if (storage == nullptr)
        return;
    size_t* block = static_cast<size_t*>(storage) - 1;
    std::memset(storage, 0xDD, *block);
    std::free(block);
}
} // namespace

TEST(crArrayTest, PushingOneOfItsOwnElementsWhileGrowing)
{
    const crArrayAllocator record{PoisoningAllocate, PoisoningRelease};
    crArray* array = crArray_Create(sizeof(Element), 0, &record, sizeof(record));
    const Element first{1, 2, 3};
    crArray_Push(array, &first);
    // Pushes that find the array full move the storage while the element is being copied.
    for (uint32_t i = 1; i < 20; ++i)
    {
        const uint32_t capacity = crArray_GetCapacity(array);
        // Points into the array's own storage. If the push grows, the old block is filled with
        // 0xDD and freed, so a copy taken after that would not give 1, 2, 3. From then on only the
        // returned pointer is read.
        const Element* source = static_cast<const Element*>(crArray_GetAt(array, crArray_GetCount(array) - 1));
        const Element* stored = static_cast<const Element*>(crArray_Push(array, source));
        EXPECT_EQ(1u, stored->a) << i;
        EXPECT_EQ(3u, stored->c) << i;
        // One element fills a capacity of 1, so this push is sure to take the growing path.
        if (i == 1)
        {
            EXPECT_GT(crArray_GetCapacity(array), capacity) << "the first push grows the storage";
        }
    }
    for (uint32_t i = 0; i < crArray_GetCount(array); ++i)
        EXPECT_EQ(2u, static_cast<Element*>(crArray_GetAt(array, i))->b) << i;
    crArray_Destroy(array);
}
