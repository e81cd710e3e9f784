/*
 * Checks on one thread that the atomic operations answer the value held before the call, then lets
 * four threads update two shared counters to show that no update is lost.
 */
#include "SY_Atomic.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(SyAtomic, EachOperationAnswersThePreviousValue)
{
    int32_t value = 5;
    EXPECT_EQ(syAtomic_Increment(&value), 5);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(syAtomic_Decrement(&value), 6);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(syAtomic_Exchange(&value, -7), 5);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(syAtomic_CompareExchange(&value, 9, 3), -7);  // comparand differs: no store
    EXPECT_EQ(value, -7);
    EXPECT_EQ(syAtomic_CompareExchange(&value, 9, -7), -7);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(syAtomic_Read(&value), 9);

    // Increment wraps at the top of the range: the stored value becomes INT32_MIN while the answer
    // is still INT32_MAX.
    int32_t edge = INT32_MAX;
    EXPECT_EQ(syAtomic_Increment(&edge), INT32_MAX);
    EXPECT_EQ(edge, INT32_MIN);

    uint32_t u = 0;
    EXPECT_EQ(syAtomic_Decrement(&u), 0u);
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_EQ(syAtomic_CompareExchange(&u, 1u, 0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(syAtomic_Exchange(&u, 2u), 1u);
    EXPECT_EQ(syAtomic_Read(&u), 2u);
}

TEST(SyAtomic, ConcurrentIncrementsAndCompareExchangeLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kCount = 100000;
    int32_t counter = 0;
    int32_t casCounter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kCount; ++i)
            {
                syAtomic_Increment(&counter);
                int32_t seen = syAtomic_Read(&casCounter);
                // An answer other than seen means another thread changed the counter after the
                // read, so nothing was stored; reread and retry. Without the retry the final total
                // would fall short.
                while (syAtomic_CompareExchange(&casCounter, seen + 1, seen) != seen)
                    seen = syAtomic_Read(&casCounter);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, kThreads * kCount);
    EXPECT_EQ(casCounter, kThreads * kCount);
}
