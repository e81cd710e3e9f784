/*
 * Checks a fixed-size buffer that hands out consecutive blocks, can be read back in the order
 * written and keeps references to objects until it is reset. Each test calls Init for the capacity
 * and then Reset to begin a cycle before allocating. Writing and reading use separate positions in
 * the same buffer, and Reset rewinds the writing, clears an overflow and gives up the recorded
 * references.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "GameFlow/FW_FlowNode.h"
#include "Utility/UTL_LinearAllocator.h"

namespace
{
// Counts how often the last reference to it is dropped. The tests keep these objects on the stack
// or in a vector, so a release must only notify and not delete.
class Counted : public fwReferencedObject
{
public:
    explicit Counted(fwReferencedObject* parent = nullptr) { SetReferenceParent(parent); }
    int m_releases = 0;

protected:
    void OnReleased() override { ++m_releases; }
};
}

// Blocks are packed without padding: after 10 bytes the next block starts at offset 10, even
// though the buffer itself is aligned to 16. The request for 34 shows that an exact fit, 30 + 34 =
// 64, still succeeds.
TEST(utlLinearAllocatorTest, AllocationsFollowEachOther)
{
    utlLinearAllocator allocator;
    allocator.Init(64);
    allocator.Reset();
    const uint8_t* start = allocator.GetBuffer();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % 16, 0u);
    EXPECT_EQ(allocator.Allocate(10), start);
    EXPECT_EQ(allocator.Allocate(20), start + 10);
    EXPECT_EQ(allocator.GetUsed(), 30u);
    EXPECT_EQ(allocator.GetEnd(), start + 64);
    EXPECT_EQ(allocator.Allocate(34), start + 30);
    EXPECT_EQ(allocator.GetUsed(), 64u);
    allocator.Reset();
    EXPECT_EQ(allocator.Allocate(1), start);
}

TEST(utlLinearAllocatorTest, AnOverflowFailsTheRestOfTheCycleAndKeepsTheWritePositionInside)
{
    utlLinearAllocator allocator;
    allocator.Init(32);
    allocator.Reset();
    void* first = allocator.Allocate(24);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xAB, 24);
    // 24 + 9 = 33 is one byte too many for 32. The later request for 8 would fit exactly, yet it
    // fails too, because an overflow lasts until Reset.
    EXPECT_EQ(allocator.Allocate(9), nullptr);
    EXPECT_TRUE(allocator.HasOverflowed());
    // What was written stays readable, and nothing past it (or past the buffer) is.
    EXPECT_EQ(allocator.GetUsed(), 24u);
    EXPECT_EQ(allocator.GetUnread(), 24u);
    EXPECT_EQ(allocator.Allocate(8), nullptr);
    EXPECT_EQ(allocator.Allocate(1), nullptr);
    // The destination is larger than the data and zeroed, so byte 24 shows whether the read went
    // past the 24 written bytes.
    std::vector<uint8_t> out(100, 0);
    EXPECT_EQ(allocator.Read(out.data(), 100), 24u);
    EXPECT_EQ(out[23], 0xAB);
    EXPECT_EQ(out[24], 0);
    allocator.Reset();
    EXPECT_FALSE(allocator.HasOverflowed());
    EXPECT_NE(allocator.Allocate(32), nullptr);
    // A size that would wrap the address range fails too.
    allocator.Reset();
    EXPECT_EQ(allocator.Allocate(UINT32_MAX), nullptr);
    EXPECT_LE(allocator.GetUsed(), allocator.GetCapacity());
}

TEST(utlLinearAllocatorTest, ReadingBackCopiesOnlyWhatWasWritten)
{
    utlLinearAllocator allocator;
    allocator.Init(16);
    allocator.Reset();
    std::memcpy(allocator.Allocate(4), "abcd", 4);
    std::memcpy(allocator.Allocate(3), "efg", 3);
    char out[16] = {};
    // Peek copies without moving the read position, so all 7 bytes are still unread afterwards.
    EXPECT_EQ(allocator.Peek(out, 2), 2u);
    EXPECT_EQ(std::string(out, 2), "ab");
    EXPECT_EQ(allocator.GetUnread(), 7u);
    allocator.Skip(1);
    EXPECT_EQ(allocator.Read(out, 3), 3u);
    EXPECT_EQ(std::string(out, 3), "bcd");
    EXPECT_EQ(allocator.GetReadPosition(), allocator.GetBuffer() + 4);
    EXPECT_EQ(allocator.Read(out, 10), 3u);
    EXPECT_EQ(std::string(out, 3), "efg");
    EXPECT_EQ(allocator.Read(out, 10), 0u);
    // Skipping with nothing left stops at the end of the written data, offset 7, and does not run
    // on into the unused part of the buffer.
    allocator.Skip(5);
    EXPECT_EQ(allocator.GetUnread(), 0u);
    EXPECT_EQ(allocator.GetReadPosition(), allocator.GetBuffer() + 7);
}

TEST(utlLinearAllocatorTest, PlacedObjectsComeFromTheBuffer)
{
    struct Command
    {
        int32_t m_code;
        float m_value;
    };
    utlLinearAllocator allocator;
    allocator.Init(sizeof(Command) * 2);
    allocator.Reset();
    Command* a = new (allocator) Command{1, 2.0f};
    Command* b = new (allocator) Command{3, 4.0f};
    EXPECT_EQ(static_cast<void*>(a), allocator.GetBuffer());
    EXPECT_EQ(reinterpret_cast<uint8_t*>(b), allocator.GetBuffer() + sizeof(Command));
    // The placement form must yield null when the buffer is full. C++ skips the initialisation on
    // null only if that operator new is non-throwing, so dropping noexcept there would make this
    // line write through a null pointer.
    Command* full = new (allocator) Command{5, 6.0f};
    EXPECT_EQ(full, nullptr);
    Command read;
    EXPECT_EQ(allocator.Read(&read, sizeof(read)), sizeof(read));
    EXPECT_EQ(read.m_code, 1);
}

// A reference to the child also counts on its parent, and copying the list takes a further
// reference on both. OnReleased comes only when the count reaches 0, which here needs both
// allocators to reset.
TEST(utlLinearAllocatorTest, ResetReleasesEachRecordedReferenceOnce)
{
    Counted root;
    Counted child(&root);
    utlLinearAllocator allocator;
    allocator.Init(16);
    allocator.Reset();
    allocator.AddReference(&child);
    EXPECT_EQ(child.GetReferenceCount(), 1);
    EXPECT_EQ(root.GetReferenceCount(), 1);

    utlLinearAllocator other;
    other.Init(16);
    other.Reset();
    other.CopyReferences(allocator);
    EXPECT_EQ(child.GetReferenceCount(), 2);
    EXPECT_EQ(root.GetReferenceCount(), 2);

    allocator.Reset();
    EXPECT_EQ(child.GetReferenceCount(), 1);
    EXPECT_EQ(child.m_releases, 0);
    other.Reset();
    EXPECT_EQ(child.GetReferenceCount(), 0);
    EXPECT_EQ(child.m_releases, 1);
    EXPECT_EQ(root.m_releases, 1);
    // The list was emptied by the earlier reset, so another one must not release the child again.
    allocator.Reset();
    EXPECT_EQ(child.m_releases, 1);
}

// An allocator records at most 16 references. The 17th object must not be counted at all, since no
// reset would ever give that count back.
TEST(utlLinearAllocatorTest, ReferencesBeyondSixteenAreNotTaken)
{
    std::vector<Counted> objects(17);
    utlLinearAllocator allocator;
    allocator.Init(16);
    allocator.Reset();
    for (Counted& object : objects)
        allocator.AddReference(&object);
    EXPECT_EQ(allocator.GetReferenceCount(), 16u);
    // The refused one holds no reference that nothing would release.
    EXPECT_EQ(objects[16].GetReferenceCount(), 0);
    allocator.ResetAndFree();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(objects[i].m_releases, 1) << i;
    EXPECT_EQ(allocator.GetCapacity(), 0u);
}

TEST(utlLinearAllocatorTest, ThreadsAllocatingAtOnceGetDisjointBlocks)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    constexpr uint32_t kSize = 24;
    utlLinearAllocator allocator;
    // Room for all but a few blocks: the overflow happens while others still allocate.
    allocator.Init(kThreads * kPerThread * kSize - 3 * kSize);
    allocator.Reset();
    std::vector<std::vector<uint8_t*>> blocks(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            // Each thread waits until all have started, so that the allocations really overlap in
            // time.
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i)
            {
                uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(kSize));
                if (block == nullptr)
                    continue;
                // The fill value differs per thread and is never 0, so overlapping blocks would
                // show up as foreign bytes.
                std::memset(block, t + 1, kSize);
                blocks[t].push_back(block);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::vector<std::pair<uint8_t*, int>> all;
    for (int t = 0; t < kThreads; ++t)
        for (uint8_t* block : blocks[t])
            all.emplace_back(block, t);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all.size(), size_t(kThreads * kPerThread - 3));
    EXPECT_EQ(allocator.GetUsed(), all.size() * kSize);
    for (size_t i = 0; i < all.size(); ++i)
    {
        // Sorted by address, the blocks must lie back to back, which rules out gaps left by failed
        // or competing requests as well as overlaps.
        EXPECT_EQ(all[i].first, allocator.GetBuffer() + i * kSize);
        // Each block still holds its own writer's bytes.
        for (uint32_t b = 0; b < kSize; ++b)
            ASSERT_EQ(all[i].first[b], all[i].second + 1);
    }
}
