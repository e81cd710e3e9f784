#include "Linux/SY_Futex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

TEST(syFutex, AWaitReturnsAtOnceWhenTheWordDiffersAndTimesOutAtItsDeadline)
{
    std::atomic<uint32_t> word{5};
    EXPECT_EQ(syFutex_Wait(&word, 4, syFutex_NoDeadline), 0);
    EXPECT_EQ(syFutex_WaitWhileEqual(&word, 4, 10, syFutex_NoDeadline), 0);

    const int64_t start = syFutex_Now();
    EXPECT_EQ(syFutex_Wait(&word, 5, start + 2000000), ETIMEDOUT);
    EXPECT_GE(syFutex_Now(), start + 2000000);
    // A deadline already behind answers without a system call.
    EXPECT_EQ(syFutex_Wait(&word, 5, start), ETIMEDOUT);
    EXPECT_EQ(syFutex_WaitWhileEqual(&word, 5, 10, start), ETIMEDOUT);
    EXPECT_EQ(syFutex_Wake(&word, syFutex_WakeAll), 0);  // nobody sleeps
}

TEST(syFutex, ASleeperWakesWhenTheWordChanges)
{
    std::atomic<uint32_t> word{0};
    std::atomic<int> woken{0};
    std::thread sleepers[3];
    for (std::thread& sleeper : sleepers)
        sleeper = std::thread([&] {
            EXPECT_EQ(syFutex_WaitWhileEqual(&word, 0, 0, syFutex_NoDeadline), 0);
            EXPECT_EQ(word.load(), 1u);
            woken.fetch_add(1);
        });
    word.store(1);
    // Sleepers that have not gone to sleep yet see the new value; the rest are woken.
    while (woken.load() < 3)
        syFutex_Wake(&word, syFutex_WakeAll);
    for (std::thread& sleeper : sleepers)
        sleeper.join();
    EXPECT_EQ(woken.load(), 3);
}
