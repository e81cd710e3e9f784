/*
 * Exercises a pool that hands out ids instead of lasting addresses, counts references to its
 * blocks and slides the survivors together on compaction. The last release runs a block's
 * destructor at once, but the block keeps its space and id until Compact. The tests therefore
 * allocate, release, compact and then look ids up afresh, comparing contents, counts and used
 * bytes. The fixture supplies the buffer and clears the globals through which test destructors
 * report. Blocks still referenced when a pool goes are destroyed and logged as leaks, so tests not
 * about leaks give their references back first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Memory/MEM_GCPool.h"
#include "Memory/MEM_PoolTable.h"
#include "TW_TestSupport.h"

namespace
{
// A pool destructor callback receives only the data pointer, so its results have to go into
// globals.
int g_destroyed = 0;
std::vector<void*> g_destroyedAt;
// Keeps the address as well as the count, so a test can check that the callback was given the
// block's data and not its header.
void CountingDestructor(void* data)
{
    ++g_destroyed;
    g_destroyedAt.push_back(data);
}
// A second function with its own address, so that the leak report has two groups to tell apart.
void OtherDestructor(void*) {}

class memGCPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a new fixture object, but the globals outlive it and would carry counts
        // over from the test before.
        g_destroyed = 0;
        g_destroyedAt.clear();
    }
    // The known alignment lets a test make a misaligned start on purpose by adding an offset.
    alignas(16) char m_buffer[4096];
};

void Fill(void* data, uint32_t size, char c) { std::memset(data, c, size); }
// Checks each byte, so a move that copied too little or overwrote a neighbour is noticed. A size
// of 0 holds trivially.
bool Holds(const void* data, uint32_t size, char c)
{
    const char* p = static_cast<const char*>(data);
    for (uint32_t i = 0; i < size; ++i)
        if (p[i] != c)
            return false;
    return true;
}
} // namespace

TEST_F(memGCPoolTest, BlocksFitWithHeaderAndEndMarker)
{
    // 64 bytes: a 40-byte block takes 16 + 40 and leaves room for the 2-byte end marker.
    {
        // 16 + 40 = 56 bytes are used, and with the end marker 58 of the 64 are taken. The marker
        // is not part of GetUsedBytes.
        memGarbageCollectedPool pool(m_buffer, 64, 8);
        EXPECT_EQ(0, pool.Allocate(40, true, nullptr));
        EXPECT_EQ(56u, pool.GetUsedBytes());
        EXPECT_EQ(-1, pool.Allocate(1, true, nullptr)) << "16 + 8 + 2 more bytes do not fit";
        EXPECT_EQ(56u, pool.GetUsedBytes());
        EXPECT_EQ(1u, pool.GetEntryCount());
        // Releasing before the scope ends keeps the pool's destruction from reporting a leak.
        pool.ReleaseById(0);
    }
    {
        memGarbageCollectedPool pool(m_buffer, 64, 8);
        EXPECT_EQ(-1, pool.Allocate(41, true, nullptr)) << "41 rounds up to 48: 16 + 48 + 2 > 64";
        // The refused request used up no id, so this block gets 0. One byte rounds up to 8, which
        // makes 16 + 8 = 24 bytes.
        EXPECT_EQ(0, pool.Allocate(1, true, nullptr));
        EXPECT_EQ(24u, pool.GetUsedBytes());
        pool.ReleaseById(0);
    }
    {
        memGarbageCollectedPool pool(m_buffer, sizeof(m_buffer), 8);
        EXPECT_EQ(-1, pool.Allocate(32768, true, nullptr)) << "the size field holds at most 32767";
        EXPECT_EQ(0u, pool.GetEntryCount());
    }
    // Data stays 8-byte aligned even in an unaligned buffer.
    {
        // The start is 3 bytes past a 16-byte boundary, so the pool has to skip ahead to align its
        // data. Sizes 3 and 5 both round up to 8, which keeps the following block aligned too.
        memGarbageCollectedPool pool(m_buffer + 3, 200, 8);
        const int32_t a = pool.Allocate(3, true, nullptr);
        const int32_t b = pool.Allocate(5, true, nullptr);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pool.Lookup(a)) % 8);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pool.Lookup(b)) % 8);
        pool.ReleaseById(a);
        pool.ReleaseById(b);
    }
}

TEST_F(memGCPoolTest, CompactionMovesLiveBlocksAndForgetsDeadIds)
{
    memGarbageCollectedPool pool(m_buffer, sizeof(m_buffer), 16);
    const int32_t a = pool.Allocate(10, true, nullptr);
    const int32_t b = pool.Allocate(20, true, nullptr);
    const int32_t c = pool.Allocate(30, true, nullptr);
    EXPECT_EQ(0, a);
    EXPECT_EQ(1, b);
    EXPECT_EQ(2, c);
    Fill(pool.Lookup(a), 10, 'a');
    Fill(pool.Lookup(b), 20, 'b');
    Fill(pool.Lookup(c), 30, 'c');
    // Raw addresses are kept only to measure the move; after Compact the old address of C is
    // stale.
    char* addressA = static_cast<char*>(pool.Lookup(a));
    char* addressC = static_cast<char*>(pool.Lookup(c));

    pool.ReleaseById(b);
    EXPECT_NE(nullptr, pool.Lookup(b)) << "a dead block keeps its id until compaction";
    pool.Compact();

    // A lies before the gap and stays put. B's 20 bytes were rounded up to 24, so with its header
    // it leaves a gap of 40 bytes.
    EXPECT_EQ(addressA, pool.Lookup(a));
    EXPECT_EQ(addressC - (16 + 24), pool.Lookup(c)) << "C moves down by B's header and rounded size";
    EXPECT_EQ(nullptr, pool.Lookup(b)) << "a removed id answers none, not a neighbour";
    EXPECT_TRUE(Holds(pool.Lookup(a), 10, 'a'));
    EXPECT_TRUE(Holds(pool.Lookup(c), 30, 'c'));
    EXPECT_EQ(2u, pool.GetEntryCount());
    // -1 means the id is unknown, whereas a dead block not yet compacted answers 0.
    EXPECT_EQ(-1, pool.GetRefCountById(b));

    // Ids keep growing after compaction.
    EXPECT_EQ(3, pool.Allocate(4, true, nullptr));
    pool.ReleaseById(a);
    pool.ReleaseById(c);
    pool.ReleaseById(3);
    // Releasing alone does not lower the used bytes or the entry count; compaction does.
    pool.Compact();
    EXPECT_EQ(0u, pool.GetUsedBytes());
    EXPECT_EQ(0u, pool.GetEntryCount());
}

TEST_F(memGCPoolTest, LookupsOfRemovedIdsAnswerNone)
{
    memGarbageCollectedPool pool(m_buffer, sizeof(m_buffer), 16);
    for (int i = 0; i < 6; ++i)
        pool.Allocate(8, true, nullptr);
    // Leaves only 1 and 4, so there are gaps at the front, between survivors (two dead blocks side
    // by side) and at the end.
    for (int32_t id : {0, 2, 3, 5})
        pool.ReleaseById(id);
    pool.Compact();
    // Besides the removed ids this tries a negative one, the next id to be given (6) and one far
    // beyond.
    for (int32_t id : {-1, 0, 2, 3, 5, 6, 100})
    {
        EXPECT_EQ(nullptr, pool.Lookup(id)) << id;
        memGCHandle handle(&pool, id);
        EXPECT_EQ(nullptr, handle.Get()) << id;
        EXPECT_EQ(0xFFFF, handle.GetRefCount());
        twLogCapture log; // releasing an unknown id reports an error and changes nothing
        // Locals are destroyed in reverse order, so the handle outlives the capture. Clearing it
        // here brings the release error inside the capture and leaves the handle's own destructor
        // nothing to release.
        handle.Clear();
    }
    EXPECT_NE(nullptr, pool.Lookup(1));
    EXPECT_NE(nullptr, pool.Lookup(4));
    pool.ReleaseById(1);
    pool.ReleaseById(4);
}

TEST_F(memGCPoolTest, UnreferencedBlocksDisappearUnlessReferenced)
{
    memGarbageCollectedPool pool(m_buffer, sizeof(m_buffer), 16);
    // With false the block starts at zero references, so it survives a compaction only if someone
    // adds one first.
    const int32_t lost = pool.Allocate(16, false, CountingDestructor);
    const int32_t kept = pool.Allocate(16, false, CountingDestructor);
    EXPECT_EQ(0, pool.GetRefCountById(lost));
    pool.AddRefById(kept);
    // lost is still at 0 and goes; kept was raised to 1 and stays.
    pool.Compact();
    EXPECT_EQ(nullptr, pool.Lookup(lost));
    EXPECT_NE(nullptr, pool.Lookup(kept));
    EXPECT_EQ(0, g_destroyed) << "a block that never had a reference is not destroyed";
    // Going from 1 to 0 is what runs the destructor, which is why lost was dropped without it.
    pool.ReleaseById(kept);
    EXPECT_EQ(1, g_destroyed);
}

TEST_F(memGCPoolTest, LastReleaseRunsTheDestructorOnceBeforeCompaction)
{
    memGarbageCollectedPool pool(m_buffer, sizeof(m_buffer), 16);
    const int32_t id = pool.Allocate(12, true, CountingDestructor);
    // The address stays valid for the comparison below because nothing compacts in between.
    void* data = pool.Lookup(id);
    pool.AddRefById(id);
    // The count went 1, 2 and is now back to 1, so the destructor has to wait for the next
    // release.
    pool.ReleaseById(id);
    EXPECT_EQ(0, g_destroyed);
    pool.ReleaseById(id);
    EXPECT_EQ(1, g_destroyed);
    ASSERT_EQ(1u, g_destroyedAt.size());
    EXPECT_EQ(data, g_destroyedAt[0]);
    {
        twLogCapture log;
        pool.ReleaseById(id); // already dead: reported, not destroyed again
        EXPECT_NE(std::string::npos, log.Text().find("no reference to release"));
    }
    // Compaction only reclaims the space; the destructor has already run.
    pool.Compact();
    EXPECT_EQ(1, g_destroyed);
}

TEST_F(memGCPoolTest, HandlesCountReferencesAndSurviveCompaction)
{
    memGarbageCollectedPool pool(m_buffer, sizeof(m_buffer), 16);
    memGCHandle empty;
    EXPECT_EQ(nullptr, empty.Get());
    EXPECT_EQ(0xFFFF, empty.GetRefCount());
    // On an empty handle both calls do nothing, so callers need not test for emptiness first.
    empty.AddRef();
    empty.Release();

    // The handle takes over the reference made by Allocate instead of adding its own, so the count
    // starts at 1. This block lies before first and later makes the gap that first moves into.
    memGCHandle gap(&pool, pool.Allocate(100, true, CountingDestructor));
    memGCHandle first(&pool, pool.Allocate(24, true, CountingDestructor));
    Fill(first.Get(), 24, 'x');
    EXPECT_EQ(1, first.GetRefCount());
    {
        memGCHandle copy(first);
        EXPECT_EQ(2, first.GetRefCount());
        memGCHandle assigned;
        assigned = copy;
        EXPECT_EQ(3, first.GetRefCount());
        // Self-assignment has to leave the count as it was, with no net gain or loss.
        assigned = assigned;
        EXPECT_EQ(3, first.GetRefCount());
        // Assigning an empty handle gives up copy's reference, 3 to 2. Leaving the scope then
        // drops the one held by assigned.
        copy = empty;
        EXPECT_EQ(2, first.GetRefCount());
    }
    EXPECT_EQ(1, first.GetRefCount());

    void* before = first.Get();
    gap.Clear();
    EXPECT_EQ(1, g_destroyed);
    // The cleared block's 16 + 104 bytes are closed up here, so first's data moves down by 120.
    pool.Compact();
    EXPECT_NE(before, first.Get()) << "the block moved";
    EXPECT_TRUE(Holds(first.Get(), 24, 'x')) << "the handle still finds it";

    memGCHandle second;
    // Init also takes over the reference from Allocate. That is the only one, so the assignment
    // below destroys this block.
    second.Init(&pool, pool.Allocate(8, true, CountingDestructor));
    second = first; // releases the old block
    EXPECT_EQ(2, g_destroyed);
    EXPECT_EQ(2, first.GetRefCount());
    // Two handles share the block: this brings the count from 2 to 1, and the next Clear brings it
    // to 0 and runs the third destructor.
    second.Clear();
    first.Clear();
    EXPECT_EQ(3, g_destroyed);
    EXPECT_TRUE(first.IsEmpty());
}

TEST_F(memGCPoolTest, LeaksAreReportedAndDestroyedWithThePool)
{
    // Made before the pool, so it is still capturing when the pool's destruction logs its message.
    twLogCapture log;
    {
        memGarbageCollectedPool pool(m_buffer, sizeof(m_buffer), 16);
        pool.Allocate(10, true, CountingDestructor);
        pool.Allocate(20, true, CountingDestructor);
        pool.Allocate(5, true, OtherDestructor);
        const int32_t dead = pool.Allocate(7, true, CountingDestructor);
        pool.ReleaseById(dead);
        EXPECT_EQ(1, g_destroyed);
        pool.ReportLeaks();
        const std::string text = log.Text();
        // Dead blocks not yet compacted are included: 3 with the counting destructor.
        char expected[128];
        // 37 is 10 + 20 + 7, the sizes as requested; rounded to multiples of 8 they would add up
        // to 48.
        std::snprintf(expected, sizeof(expected), "3 objects with destructor %p for a total size of 37.",
                      reinterpret_cast<void*>(&CountingDestructor));
        EXPECT_NE(std::string::npos, text.find(expected)) << text;
        std::snprintf(expected, sizeof(expected), "1 objects with destructor %p for a total size of 5.",
                      reinterpret_cast<void*>(&OtherDestructor));
        EXPECT_NE(std::string::npos, text.find(expected)) << text;
        // Empties the capture, so the later search sees only what the destruction itself writes.
        log.Take();
    }
    EXPECT_EQ(3, g_destroyed) << "the two live blocks with the counting destructor, once each";
    EXPECT_NE(std::string::npos, log.Text().find("Destroying leaked memory in memGarbageCollectedPool."));

    // A pool whose blocks are all released says nothing.
    log.Take();
    {
        memGarbageCollectedPool pool(m_buffer, sizeof(m_buffer), 16);
        // Released but not compacted: a dead block still in the buffer must not count as a leak.
        pool.ReleaseById(pool.Allocate(10, true, nullptr));
    }
    EXPECT_EQ(std::string::npos, log.Text().find("Destroying leaked memory"));
}

TEST_F(memGCPoolTest, RandomUseAgreesWithAModel)
{
    // The fixed seed makes a failing step repeatable.
    std::mt19937 random(1234);
    memGarbageCollectedPool pool(m_buffer, sizeof(m_buffer), 64);
    struct Live
    {
        uint32_t size;
        char fill;
        int refs;
    };
    // Holds only blocks with at least one reference. Once a count reaches 0 the id moves to
    // removed, since the pool may still answer it until the next compaction.
    std::map<int32_t, Live> model;
    std::vector<int32_t> removed;
    for (int step = 0; step < 5000; ++step)
    {
        // Of ten actions, 0 to 3 allocate, 4 adds a reference, 5 to 7 release one and 9 compacts.
        // 8 changes nothing, nor do 4 to 7 while the model is empty.
        const int action = int(random() % 10);
        if (action < 4)
        {
            const uint32_t size = random() % 100;
            const int32_t id = pool.Allocate(size, true, nullptr);
            // A full pool answers a negative id, which is an expected outcome here and leaves the
            // model alone. Size 0 is among the requests.
            if (id >= 0)
            {
                const char fill = char('A' + id % 26);
                Fill(pool.Lookup(id), size, fill);
                model[id] = Live{size, fill, 1};
            }
        }
        else if (action < 8 && !model.empty())
        {
            auto it = model.begin();
            std::advance(it, random() % model.size());
            if (action < 5)
            {
                pool.AddRefById(it->first);
                ++it->second.refs;
            }
            else
            {
                pool.ReleaseById(it->first);
                if (--it->second.refs == 0)
                {
                    removed.push_back(it->first);
                    model.erase(it);
                }
            }
        }
        else if (action == 9)
        {
            pool.Compact();
            for (int32_t id : removed)
                ASSERT_EQ(nullptr, pool.Lookup(id)) << "step " << step;
            removed.clear();
            // The counts agree only right after compaction, because dead entries are counted until
            // then.
            ASSERT_EQ(model.size(), pool.GetEntryCount());
        }
        // The whole model is checked after every step, so damage to a neighbouring block is pinned
        // to the step that caused it.
        for (const auto& [id, live] : model)
        {
            ASSERT_NE(nullptr, pool.Lookup(id)) << "step " << step;
            ASSERT_TRUE(Holds(pool.Lookup(id), live.size, live.fill)) << "step " << step;
            ASSERT_EQ(live.refs, pool.GetRefCountById(id));
        }
    }
    // Gives back as many references as the model recorded. The loop leaves refs at -1, which is
    // harmless as the model is not read again.
    for (auto& [id, live] : model)
        while (live.refs-- > 0)
            pool.ReleaseById(id);
    pool.Compact();
    EXPECT_EQ(0u, pool.GetUsedBytes());
}

// Ids stay found as the id index grows past its reserve, shrinks after most blocks go, and
// one old block lives on while the ids climb far past it.
TEST_F(memGCPoolTest, IdsAreFoundAcrossIndexGrowthAndLongRuns)
{
    // 64-bit elements give the buffer 8-byte alignment. The 4001 blocks of 16 + 8 bytes need 96024
    // bytes, so 256 KB holds them without compaction.
    std::vector<uint64_t> memory(256 * 1024 / 8);
    memGarbageCollectedPool pool(memory.data(), uint32_t(memory.size() * 8), 4);
    // First in the buffer, so compaction has nothing below it to close up while its id falls ever
    // further behind the newest.
    const int32_t old = pool.Allocate(8, true, nullptr);
    ASSERT_EQ(old, 0);
    Fill(pool.Lookup(old), 8, 'o');
    std::vector<int32_t> ids;
    for (int i = 0; i < 4000; ++i)
    {
        const int32_t id = pool.Allocate(8, true, nullptr);
        ASSERT_GE(id, 0);
        Fill(pool.Lookup(id), 8, char('a' + id % 26));
        ids.push_back(id);
    }
    // Every other block goes; the rest keep their ids and bytes after compaction.
    for (size_t i = 0; i < ids.size(); i += 2)
        pool.ReleaseById(ids[i]);
    pool.Compact();
    // 2000 of the 4000 blocks are left, plus the old one.
    ASSERT_EQ(pool.GetEntryCount(), 2001u);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (i % 2 == 0)
            ASSERT_EQ(pool.Lookup(ids[i]), nullptr) << ids[i];
        else
            ASSERT_TRUE(Holds(pool.Lookup(ids[i]), 8, char('a' + ids[i] % 26))) << ids[i];
    }
    for (size_t i = 1; i < ids.size(); i += 2)
        pool.ReleaseById(ids[i]);
    pool.Compact();
    EXPECT_EQ(pool.GetEntryCount(), 1u);
    // A frame's worth of short-lived blocks at a time, for many frames.
    int32_t last = -1;
    // A frame uses 50 * (16 + 16) = 1600 bytes, so 2000 frames would need 3.2 MB if Compact did
    // not reclaim the space each time.
    for (int frame = 0; frame < 2000; ++frame)
    {
        for (int i = 0; i < 50; ++i)
        {
            last = pool.Allocate(16, true, nullptr);
            ASSERT_GE(last, 0);
            ASSERT_NE(pool.Lookup(last), nullptr);
            ASSERT_EQ(pool.GetRefCountById(last), 1);
            pool.ReleaseById(last);
        }
        pool.Compact();
        ASSERT_EQ(pool.Lookup(last), nullptr);
    }
    // Ids are not reused: 0 is the old block, 1 to 4000 the first batch, and 100000 more follow,
    // ending at 104000.
    EXPECT_EQ(last, 4000 + 2000 * 50);
    EXPECT_TRUE(Holds(pool.Lookup(old), 8, 'o'));
    // LookupCounted agrees with Lookup as long as the block has a reference.
    EXPECT_EQ(pool.LookupCounted(old), pool.Lookup(old));
    EXPECT_EQ(pool.Lookup(-1), nullptr);
    EXPECT_EQ(pool.Lookup(last + 1), nullptr);
    pool.ReleaseById(old);
    // Released but not yet compacted: known, but no longer counted.
    EXPECT_NE(pool.Lookup(old), nullptr);
    EXPECT_EQ(pool.LookupCounted(old), nullptr);
    pool.Compact();
    EXPECT_EQ(pool.GetUsedBytes(), 0u);
}

// A pool's destruction is told to the hook once, after its blocks.
TEST_F(memGCPoolTest, DestructionCallsTheHook)
{
    // These are static because the hook is a plain function pointer, so its lambda cannot capture
    // locals.
    static memGarbageCollectedPool* s_told = nullptr;
    static int s_destroyedBefore = -1;
    const memGCPoolDestroyHook previous = memGarbageCollectedPool::SetDestroyHook([](memGarbageCollectedPool* pool) {
        s_told = pool;
        // Notes how many destructors had run when the hook was called; 1 shows that the leaked
        // block went first.
        s_destroyedBefore = g_destroyed;
    });
    // The hook is shared by all pools, so it is put back by a destructor, which also runs when a
    // failed ASSERT leaves the test early.
    struct Restore
    {
        memGCPoolDestroyHook hook;
        ~Restore() { memGarbageCollectedPool::SetDestroyHook(hook); }
    } restore{previous};
    memGarbageCollectedPool* address = nullptr;
    {
        // The block is leaked on purpose, and the capture takes in the resulting message.
        twLogCapture log;
        memGarbageCollectedPool pool(m_buffer, sizeof(m_buffer), 8);
        // Only compared afterwards and not dereferenced, since the pool is gone by then.
        address = &pool;
        ASSERT_GE(pool.Allocate(8, true, &CountingDestructor), 0);
    }
    EXPECT_EQ(s_told, address);
    EXPECT_EQ(s_destroyedBefore, 1);
}

namespace
{
// Static storage, because the pool built on it must have its memory until it is destroyed at the
// end of the test.
alignas(64) char g_entryPoolMemory[64 * 1024];
} // namespace

TEST_F(memGCPoolTest, EntriesLiveInThePoolCurrentAtConstruction)
{
    const int32_t entryPool = mem_CreateDlmallocPool("gc entries", g_entryPoolMemory, sizeof(g_entryPoolMemory), 0);
    ASSERT_GE(entryPool, 0);
    {
        // The entry pool is current only while the constructor runs. Popping it at once means that
        // later growth happens with another pool current, which must not change where the entries
        // live.
        mem_PushPool(entryPool);
        memGarbageCollectedPool pool(m_buffer, sizeof(m_buffer), 4);
        mem_PopPool();
        EXPECT_EQ(entryPool, pool.GetPool());
        // Twenty entries exceed the reserve of 4, so the storage has to grow.
        for (int i = 0; i < 20; ++i) // grows the entry storage from another current pool
            pool.Allocate(4, false, nullptr);
        EXPECT_EQ(entryPool, pool.GetPool());
        pool.Compact();
    }
    // Comes after the inner scope, because the collected pool's entries live in this pool and have
    // to be freed first.
    mem_DestroyPool(entryPool);
}

// Ids found a moment ago are answered again after everything that moves entries: the entry list
// growing past its reserve, compaction removing blocks before them, ids sharing a recent slot;
// unknown and negative ids (the lowest included) are never answered.
TEST_F(memGCPoolTest, RecentlyFoundIdsFollowTheirBlocks)
{
    // A reserve of only 2 makes the entry list grow several times on the way to 40 blocks.
    memGarbageCollectedPool pool(m_buffer, sizeof(m_buffer), 2);
    std::vector<int32_t> ids;
    for (int i = 0; i < 40; ++i)
    {
        ids.push_back(pool.Allocate(8, true, nullptr));
        ASSERT_GE(ids.back(), 0);
        Fill(pool.Lookup(ids.back()), 8, char('a' + i % 26));
        // Every id so far is looked up after each growth of the list.
        for (int j = 0; j <= i; ++j)
            ASSERT_TRUE(Holds(pool.Lookup(ids[size_t(j)]), 8, char('a' + j % 26))) << i << " " << j;
    }
    // 40 is the next id to be given, so it must not be answered early.
    for (int32_t id : {-1, -2, INT32_MIN, 40, 48, INT32_MAX})
        EXPECT_EQ(nullptr, pool.Lookup(id)) << id;
    // The even ones go; the odd ones move down.
    for (size_t i = 0; i < ids.size(); i += 2)
        pool.ReleaseById(ids[i]);
    // Dead but not yet compacted, so the count is 0 and not the -1 of an unknown id.
    for (size_t i = 0; i < ids.size(); i += 2)
        EXPECT_EQ(0, pool.GetRefCountById(ids[i]));
    // 20 blocks go and each odd one moves down, so an entry position remembered from an earlier
    // lookup no longer fits.
    pool.Compact();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (i % 2 == 0)
            EXPECT_EQ(nullptr, pool.Lookup(ids[i])) << i;
        else
            EXPECT_TRUE(Holds(pool.Lookup(ids[i]), 8, char('a' + i % 26))) << i;
    }
    for (size_t i = 1; i < ids.size(); i += 2)
        pool.ReleaseById(ids[i]);
    pool.Compact();
    for (int32_t id : ids)
        EXPECT_EQ(nullptr, pool.Lookup(id));
    EXPECT_EQ(0u, pool.GetUsedBytes());
}

// Survivors a power of two apart (one block kept of every run made and dropped) all stay found,
// the unknown ids between them never are, whatever the index's size at the time.
TEST_F(memGCPoolTest, IdsAPowerOfTwoApartStayFound)
{
    for (const int stride : {16, 64, 512, 1024})
    {
        // Room for 300 survivors and a full run of dropped blocks: at stride 1024 at most 1323 *
        // 24 = 31752 of the 65536 bytes are in use.
        std::vector<uint64_t> memory(64 * 1024 / 8);
        memGarbageCollectedPool pool(memory.data(), uint32_t(memory.size() * 8), 8);
        std::vector<int32_t> kept;
        for (int run = 0; run < 300; ++run)
        {
            for (int i = 0; i < stride; ++i)
            {
                const int32_t id = pool.Allocate(8, true, nullptr);
                ASSERT_GE(id, 0);
                // Only the first block of each run is kept, so the surviving ids are 0, stride, 2
                // * stride and so on.
                if (i == 0)
                {
                    Fill(pool.Lookup(id), 8, char('a' + run % 26));
                    kept.push_back(id);
                }
                else
                {
                    pool.ReleaseById(id);
                }
            }
            // Without this, runs of 1024 blocks at 24 bytes each would fill the buffer during the
            // third run.
            pool.Compact();
        }
        ASSERT_EQ(pool.GetEntryCount(), kept.size());
        for (size_t run = 0; run < kept.size(); ++run)
        {
            ASSERT_EQ(kept[run], int32_t(run) * stride) << stride;
            ASSERT_TRUE(Holds(pool.Lookup(kept[run]), 8, char('a' + run % 26))) << stride << " " << run;
            // The id after a survivor belonged to a block dropped in the same run, so an index
            // that confused the two would answer here.
            ASSERT_EQ(pool.Lookup(kept[run] + 1), nullptr) << stride << " " << run;
        }
        for (int32_t id : kept)
            pool.ReleaseById(id);
        pool.Compact();
        EXPECT_EQ(pool.GetUsedBytes(), 0u);
    }
}
