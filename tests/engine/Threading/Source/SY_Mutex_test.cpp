#include "SY_Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "SY_Thread.h"

TEST(SyMutex, LockUnlockAndTryLock)
{
    syMutex mutex;
    syMutex_Initialise(&mutex);
    EXPECT_EQ(mutex.lockWord, 0);
    EXPECT_TRUE(syMutex_TryLock(&mutex));
    EXPECT_EQ(mutex.lockWord, 1);
    EXPECT_FALSE(syMutex_TryLock(&mutex));  // taken: no wait
    syMutex_Unlock(&mutex);
    syMutex_Lock(&mutex);
    std::thread other([&] { EXPECT_FALSE(syMutex_TryLock(&mutex)); });
    other.join();
    syMutex_Unlock(&mutex);
    EXPECT_EQ(mutex.lockWord, 0);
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
    EXPECT_EQ(mutex.lockWord, 0);
    EXPECT_EQ(mutex.waiterCount, 0);
}

TEST(SyMutex, ExactlyOneWaiterTakesTheLockAtATime)
{
    syMutex mutex;
    syMutex_Initialise(&mutex);
    std::atomic<int> inside{0};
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
    EXPECT_EQ(done.load(), 0);
    syMutex_Unlock(&mutex);
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(done.load(), 4);
    EXPECT_EQ(most.load(), 1);
}

TEST(SyMutexDeathTest, UnlockingAFreeMutexIsFatal)
{
    syMutex mutex;
    syMutex_Initialise(&mutex);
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
