// The kit memory manager: block headers and sizes, free functions carried by each block across
// hook changes, counted blocks, and the reference-counted base.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <atomic>
#include <thread>
#include <vector>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/RefCountedObject.h"

namespace
{
// Watches the kit's allocator through replaceable allocate and free hooks that log into one global
// record, and watches reference counts through destructors that report back. The fixture empties
// the record before each test and takes the hooks out afterwards. Tests allocate under one hook
// setting, sometimes switch it, and compare the addresses the hooks saw with those the caller got,
// which lie 16 bytes higher. The reference-count tests install no hooks.
struct HookRecord
{
    std::vector<size_t> allocations;
    std::vector<void*> frees;
};
HookRecord g_hooks;

// Logs the size the manager asks for, with header and rounding included, not the size its caller
// passed.
void* RecordingAllocate(size_t size)
{
    g_hooks.allocations.push_back(size);
    return malloc(size);
}

void RecordingFree(void* block)
{
    g_hooks.frees.push_back(block);
    free(block);
}

void* FailingAllocate(size_t)
{
    return nullptr;
}

class KitMemory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ostrel::MemoryManager::GetDefault();  // made before the hooks are watched
        g_hooks = {};
    }
    // The hooks are static state of the manager, so a test that left them set would change the
    // allocations of the tests after it.
    void TearDown() override { Ostrel::MemoryManager::SetHooks(nullptr, nullptr); }
};

TEST_F(KitMemory, BlocksAskForTheirBytesRoundedAfterASixteenByteHeader)
{
    using Ostrel::MemoryManager;
    EXPECT_EQ(MemoryManager::GetHeaderSize(), 16u);
    MemoryManager::SetHooks(RecordingAllocate, RecordingFree);
    // The request is the 16-byte header plus the size rounded up to a multiple of 8: 5 gives 16 +
    // 8 = 24, 9 gives 16 + 16 = 32, and 100 gives 16 + 104 = 120. Size 0 still asks for the header
    // and yields a usable, non-null pointer.
    const struct
    {
        size_t size;
        size_t asked;
    } cases[] = {{0, 16}, {5, 24}, {8, 24}, {9, 32}, {100, 120}};
    for (const auto& c : cases)
    {
        g_hooks.allocations.clear();
        void* block = MemoryManager::Allocate(MemoryManager::GetDefault(), c.size);
        ASSERT_NE(block, nullptr) << c.size;
        ASSERT_EQ(g_hooks.allocations.size(), 1u);
        EXPECT_EQ(g_hooks.allocations[0], c.asked) << c.size;
        // The caller's bytes keep malloc's alignment.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(max_align_t), 0u);
        // Writes the caller's whole range, so the free that follows shows that the header below it
        // was left intact.
        memset(block, 0xAB, c.size);
        MemoryManager::Free(MemoryManager::GetDefault(), block);
        ASSERT_EQ(g_hooks.frees.size(), 1u);
        EXPECT_EQ(static_cast<char*>(g_hooks.frees[0]) + 16, block);
        g_hooks.frees.clear();
    }
}

TEST_F(KitMemory, ABlockIsFreedByTheFreeFunctionInForceWhenItWasMade)
{
    using Ostrel::MemoryManager;
    // Each block is made under one setting and freed under the opposite one. A free function
    // looked up at the time of the free would therefore fail both checks.
    MemoryManager::SetHooks(RecordingAllocate, RecordingFree);
    void* hooked = MemoryManager::Allocate(MemoryManager::GetDefault(), 32);
    MemoryManager::SetHooks(nullptr, nullptr);
    void* plain = MemoryManager::Allocate(MemoryManager::GetDefault(), 32);
    MemoryManager::SetHooks(RecordingAllocate, RecordingFree);

    // The plain block goes back to free() although the hook is now set, the hooked one to the
    // hook although it was cleared in between.
    MemoryManager::Free(MemoryManager::GetDefault(), plain);
    EXPECT_TRUE(g_hooks.frees.empty());
    MemoryManager::SetHooks(nullptr, nullptr);
    MemoryManager::Free(MemoryManager::GetDefault(), hooked);
    ASSERT_EQ(g_hooks.frees.size(), 1u);
    EXPECT_EQ(static_cast<char*>(g_hooks.frees[0]) + 16, hooked);
    MemoryManager::Free(MemoryManager::GetDefault(), nullptr);  // nothing
}

TEST_F(KitMemory, AFailedAllocationIsNullAndConstructsNothing)
{
    using Ostrel::MemoryManager;
    MemoryManager::SetHooks(FailingAllocate, nullptr);
    EXPECT_EQ(MemoryManager::Allocate(MemoryManager::GetDefault(), 10), nullptr);
    EXPECT_EQ(MemoryManager::AllocateCounted(10), nullptr);
    // A new expression can give null only if the class's operator new is declared non-throwing;
    // the language then skips the constructor, so nothing is written through the null pointer.
    EXPECT_EQ(new Ostrel::CriticalSection(), nullptr);
    EXPECT_EQ(MemoryManager::Allocate(nullptr, ~size_t(0) - 4), nullptr);
}

TEST_F(KitMemory, CountedBlocks)
{
    using Ostrel::MemoryManager;
    uint8_t* six = static_cast<uint8_t*>(MemoryManager::AllocateCounted(6));
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(MemoryManager::GetCountedLength(six), 6u);
    uint32_t stored;
    // The length is a 32-bit number in the four bytes just below the caller's pointer. It is read
    // with memcpy, which needs no cast between pointer types.
    memcpy(&stored, six - 4, 4);
    EXPECT_EQ(stored, 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(six[i], 0) << i;

    // A zero length gives null, not an empty block, so null from these calls does not by itself
    // mean that memory ran out.
    EXPECT_EQ(MemoryManager::AllocateCounted(0), nullptr);
    EXPECT_EQ(MemoryManager::AllocateCountedArray(3, 0), nullptr);
    EXPECT_EQ(MemoryManager::AllocateCountedArray(0, 3), nullptr);
    EXPECT_EQ(MemoryManager::AllocateCountedArray(0x10000, 0x10000), nullptr);  // 2^32 bytes
    void* array = MemoryManager::AllocateCountedArray(3, 4);
    EXPECT_EQ(MemoryManager::GetCountedLength(array), 12u);
    MemoryManager::FreeCounted(array);

    // Smaller: the same block; 0: null and the block stays the caller's.
    six[5] = 7;
    EXPECT_EQ(MemoryManager::ReallocateCounted(six, 4), six);
    EXPECT_EQ(MemoryManager::ReallocateCounted(six, 0), nullptr);
    EXPECT_EQ(six[5], 7);
    // Larger: a new block holding the old bytes, zeros after them.
    uint8_t* grown = static_cast<uint8_t*>(MemoryManager::ReallocateCounted(six, 10));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(MemoryManager::GetCountedLength(grown), 10u);
    // Byte 5 lies beyond the 4 bytes asked for in the shrink above, yet it survives: growing
    // copies by the block's first length of 6, and the zeros start at byte 6.
    EXPECT_EQ(grown[5], 7);
    EXPECT_EQ(grown[9], 0);
    void* fresh = MemoryManager::ReallocateCounted(nullptr, 3);
    EXPECT_EQ(MemoryManager::GetCountedLength(fresh), 3u);
    MemoryManager::FreeCounted(fresh);
    MemoryManager::FreeCounted(grown);
    MemoryManager::FreeCounted(nullptr);
}

TEST_F(KitMemory, TheDefaultManagerIsMadeOnceAndNamed)
{
    using Ostrel::MemoryManager;
    MemoryManager* manager = MemoryManager::GetDefault();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(MemoryManager::GetDefault(), manager);
    EXPECT_STREQ(manager->GetName(), "Default memory manager");
    // The default manager is shared by the whole process, so the test compares against the count
    // it found: 100 - 40 leaves 60 more, and the last line takes those 60 off again.
    const uint32_t before = manager->GetAllocated();
    manager->AddAllocated(100);
    manager->SubAllocated(40);
    EXPECT_EQ(manager->GetAllocated(), before + 60);
    manager->SubAllocated(60);
}

// The counter lives outside the object, so a deletion can still be read once the object's memory
// is gone.
class CountedThing : public Ostrel::RefCountedObject
{
public:
    explicit CountedThing(int* deletions) : m_deletions(deletions) {}
    ~CountedThing() override { ++*m_deletions; }

private:
    int* m_deletions;
};

TEST(KitRefCountedObject, TheLastReleaseDeletesOnce)
{
    int deletions = 0;
    CountedThing* thing = new CountedThing(&deletions);
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->GetRefCount(), 1);
    EXPECT_EQ(thing->AddRef(), thing);
    EXPECT_EQ(thing->GetRefCount(), 2);
    thing->Release();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(thing->GetRefCount(), 1);
    thing->Release();
    EXPECT_EQ(deletions, 1);
}

TEST(KitRefCountedObject, ReleaseDeletesOutsideTheReferenceLock)
{
    // A destructor that takes the lock from another thread would deadlock if Release held it.
    struct LockChecker : Ostrel::RefCountedObject
    {
        bool* m_lockFree;
        explicit LockChecker(bool* lockFree) : m_lockFree(lockFree) {}
        ~LockChecker() override
        {
            std::atomic<bool> entered{false};
            // A second thread is needed because a re-entrant lock would let the thread that
            // already holds it enter again, and the check would prove nothing.
            std::thread other([&] {
                Ostrel::RefCountedObject::GetReferenceLock().Enter();
                entered = true;
                Ostrel::RefCountedObject::GetReferenceLock().Leave();
            });
            other.join();
            *m_lockFree = entered;
        }
    };
    bool lockFree = false;
    (new LockChecker(&lockFree))->Release();
    EXPECT_TRUE(lockFree);
}

TEST(KitRefCountedObject, CountsHoldUnderManyThreads)
{
    int deletions = 0;
    CountedThing* thing = new CountedThing(&deletions);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([thing] {
            for (int i = 0; i < 2000; ++i)
            {
                // Each thread adds before it releases, and the test keeps its own reference, so
                // the count moves between 1 and 5 and cannot reach 0 early.
                thing->AddRef();
                thing->Release();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Read only after the joins: deletions is a plain int and the threads must be done before it
    // is looked at.
    EXPECT_EQ(thing->GetRefCount(), 1);
    EXPECT_EQ(deletions, 0);
    thing->Release();
    EXPECT_EQ(deletions, 1);
}
}  // namespace
