/*
 * Checks the engine mutex for exclusion, fairness and lifetime, first from one thread and then
 * under contention. The counting tests bump plain, non-atomic integers inside the lock, so a gap
 * in exclusion shows up as a wrong total. Several tests end by reading lockWord and handoffCount
 * directly: once the threads are joined both must be back at 0, or the bookkeeping of some waiter
 * was left behind. Misuse is covered by death tests, which run the fatal call in a child process.
 */
#include "SY_Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "SY_Thread.h"
#include "TW_ReleaseStress.h"

TEST(SyMutex, LockUnlockAndTryLock)
{
    syMutex mutex;
    syMutex_Initialise(&mutex);
    EXPECT_EQ(mutex.lockWord.load(), 0u);
    EXPECT_TRUE(syMutex_TryLock(&mutex));
    EXPECT_EQ(mutex.lockWord.load(), syMutex_Locked);
    EXPECT_FALSE(syMutex_TryLock(&mutex));  // taken: no wait
    syMutex_Unlock(&mutex);
    syMutex_Lock(&mutex);
    // The holder itself was refused above; a second thread must be refused too. It is joined
    // before the unlock, so its try is sure to meet a held lock.
    std::thread other([&] { EXPECT_FALSE(syMutex_TryLock(&mutex)); });
    other.join();
    syMutex_Unlock(&mutex);
    EXPECT_EQ(mutex.lockWord.load(), 0u);
    syMutex_Close(&mutex);
    EXPECT_EQ(mutex.event, -1);

    syMutex* created = syMutex_Create();
    ASSERT_NE(created, nullptr);
    syMutex_LockForwarder(created);
    syMutex_Unlock(created);
    syMutex_Destroy(created);
}

TEST(SyMutex, TwoThreadsCountExactly)
{
    constexpr int kIncrements = 1000000;
    syMutex mutex;
    syMutex_Initialise(&mutex);
    // Not atomic: the total of 2,000,000 comes out exact only if the lock keeps the other thread
    // out and also makes its last write visible.
    int64_t counter = 0;
    auto work = [&] {
        for (int i = 0; i < kIncrements; ++i)
        {
            syMutex_Lock(&mutex);
            ++counter;
            syMutex_Unlock(&mutex);
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 2 * kIncrements);
    EXPECT_EQ(mutex.lockWord.load(), 0u);
    EXPECT_EQ(mutex.handoffCount.load(), 0u);
}

TEST(SyMutex, ExactlyOneWaiterTakesTheLockAtATime)
{
    syMutex mutex;
    syMutex_Initialise(&mutex);
    std::atomic<int> inside{0};
    // Highest count of threads seen inside the lock at once. It stays at 1 as long as the lock
    // admits one thread at a time.
    std::atomic<int> most{0};
    std::atomic<int> done{0};
    syMutex_Lock(&mutex);
    std::vector<std::thread> waiters;
    for (int t = 0; t < 4; ++t)
        waiters.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
            {
                syMutex_Lock(&mutex);
                const int now = inside.fetch_add(1) + 1;
                int seen = most.load();
                // Atomic maximum: a failed exchange reloads seen, so the loop ends once this
                // thread has stored now or another thread has stored at least as much.
                while (now > seen && !most.compare_exchange_weak(seen, now))
                {
                }
                if (i % 50 == 0)
                    syThread_Sleep(1);  // make the others sleep on the event
                inside.fetch_sub(1);
                syMutex_Unlock(&mutex);
            }
            done.fetch_add(1);
        });
    // Let all of them block on the held lock before releasing it.
    syThread_Sleep(20);
    // The main thread still holds the lock, so no waiter can have finished even its first turn.
    EXPECT_EQ(done.load(), 0);
    syMutex_Unlock(&mutex);
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(done.load(), 4);
    EXPECT_EQ(most.load(), 1);
}

// A thread that takes the lock again as soon as it lets it go must not keep it
// from the others: the sleepers that keep missing it get it handed over. The
// owner stops after a bound counted in its own turns, never in time; the
// waiters must all be done long before it.
TEST(SyMutex, ThreadsBehindAnOwnerThatRetakesTheLockAreNotStarved)
{
    constexpr int kWaiterTurns = 50;
    // If the waiters got in only after the owner had stopped, ownerTurnsWhenDone would equal this
    // limit and the EXPECT_LT below would fail, where an endless owner would hang the test.
    constexpr int64_t kOwnerTurnLimit = int64_t(1) << 31;
    syMutex mutex;
    syMutex_Initialise(&mutex);
    std::atomic<int> waitersDone{0};
    std::atomic<bool> started{false};
    // Changed by the owner under the lock and read by the last waiter under the lock, so a plain
    // integer will do. The owner's loop condition reads it unlocked, which is no race because no
    // other thread writes it.
    int64_t ownerTurns = 0;
    int64_t ownerTurnsWhenDone = -1;
    std::thread owner([&] {
        while (ownerTurns < kOwnerTurnLimit)
        {
            syMutex_Lock(&mutex);
            ++ownerTurns;
            started.store(true, std::memory_order_relaxed);
            const bool done = waitersDone.load(std::memory_order_relaxed) == 2;
            syMutex_Unlock(&mutex);
            if (done)
                break;
        }
    });
    std::vector<std::thread> waiters;
    int turns[2] = {0, 0};
    for (int w = 0; w < 2; ++w)
        waiters.emplace_back([&, w] {
            // Hold back until the owner has had the lock once; otherwise a waiter could finish its
            // turns before there is an owner to contend with.
            while (!started.load(std::memory_order_relaxed))
                std::this_thread::yield();
            for (int i = 0; i < kWaiterTurns; ++i)
            {
                syMutex_Lock(&mutex);
                ++turns[w];
                // fetch_add returns the count before the addition, so 1 marks the second waiter to
                // finish. It copies ownerTurns while it still holds the lock, when the owner
                // cannot be changing it.
                if (i + 1 == kWaiterTurns && waitersDone.fetch_add(1) == 1)
                    ownerTurnsWhenDone = ownerTurns;
                syMutex_Unlock(&mutex);
            }
        });
    for (std::thread& waiter : waiters)
        waiter.join();
    owner.join();
    EXPECT_EQ(turns[0], kWaiterTurns);
    EXPECT_EQ(turns[1], kWaiterTurns);
    EXPECT_GE(ownerTurnsWhenDone, 0);
    EXPECT_LT(ownerTurnsWhenDone, kOwnerTurnLimit);
    EXPECT_EQ(mutex.lockWord.load(), 0u);
    EXPECT_EQ(mutex.handoffCount.load(), 0u);
}

TEST(SyMutex, FourThreadsCountExactlyAndLeaveTheMutexClean)
{
    constexpr int kIncrements = 200000;
    syMutex mutex;
    syMutex_Initialise(&mutex);
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i)
            {
                syMutex_Lock(&mutex);
                ++counter;
                syMutex_Unlock(&mutex);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4 * kIncrements);
    EXPECT_EQ(mutex.lockWord.load(), 0u);
    EXPECT_EQ(mutex.handoffCount.load(), 0u);
}

// The thread that takes the lock last frees the object that holds it (the lock at its start) as
// soon as it has unlocked: an unlock that touched the mutex after letting the lock go would write
// into the freed object while the other threads still leave it.
TEST(SyMutex, TheLastUserMayFreeTheMutexOnceItHasUnlocked)
{
    struct Holder
    {
        syMutex lock;
        int32_t users;
    };
    for (const int32_t threadCount : {2, 3, 4})
    {
        SCOPED_TRACE(threadCount);
        std::atomic<int32_t> freed{0};
        const int32_t rounds = twRunReleaseRounds(4000, 1.0, [&](int32_t round) {
            Holder* holder = new Holder;
            syMutex_Initialise(&holder->lock);
            holder->users = threadCount;
            syMutex_Lock(&holder->lock);
            std::vector<std::thread> others;
            for (int32_t t = 1; t < threadCount; ++t)
                others.emplace_back([holder, &freed] {
                    syMutex_Lock(&holder->lock);
                    // The count falls under the lock, so exactly one thread sees 0: with
                    // threadCount 3 the main thread takes it from 3 to 2 and the others to 1 and
                    // 0. The result is kept in a local because holder may be gone once the lock is
                    // released.
                    const bool last = --holder->users == 0;
                    syMutex_Unlock(&holder->lock);
                    if (last)
                    {
                        delete holder;
                        freed.fetch_add(1, std::memory_order_relaxed);
                    }
                });
            twReleaseDelay(round); // the others poll or sleep on the lock meanwhile
            // No test for 0 is needed here: the main thread has held the lock since before the
            // others started, so it counts down first and at least one user remains.
            --holder->users;
            syMutex_Unlock(&holder->lock);
            for (std::thread& other : others)
                other.join();
            return true;
        });
        EXPECT_EQ(freed.load(), rounds);
    }
}

TEST(SyMutexDeathTest, UnlockingAFreeMutexIsFatal)
{
    syMutex mutex;
    syMutex_Initialise(&mutex);
    // The statement runs in a child process, so the parent's mutex stays unlocked and the next
    // check starts from a free one.
    EXPECT_DEATH(syMutex_Unlock(&mutex), "Mutex already unlocked\\.");
    EXPECT_DEATH(
        {
            syMutex_Lock(&mutex);
            syMutex_Unlock(&mutex);
            syMutex_Unlock(&mutex);
        },
        "Mutex already unlocked\\.");
}

TEST(SyMutexDeathTest, NullMutexIsFatal)
{
    EXPECT_DEATH(syMutex_Initialise(nullptr), "NULL mutex passed to syMutex_Initialise");
    EXPECT_DEATH(syMutex_Destroy(nullptr), "NULL mutex passed to syMutex_Destroy");
    EXPECT_DEATH(syMutex_Lock(nullptr), "NULL mutex passed to syMutex_Lock");
    EXPECT_DEATH(syMutex_Unlock(nullptr), "NULL mutex passed to syMutex_Unlock");
    EXPECT_DEATH(syMutex_TryLock(nullptr), "NULL mutex passed to syMutex_TryLock");
}
