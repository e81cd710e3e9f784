// Lock objects: the kit's core lock is held for an object's life, one level each when nested.

#include "NetworkUI/NGUI_LockObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"

namespace
{
// Whether another thread takes the core lock within the time.
bool OtherThreadTakesCoreLock(std::chrono::milliseconds wait, std::thread& thread, std::atomic<bool>& taken)
{
    thread = std::thread([&taken] {
        Ostrel::CriticalSection& lock = Ostrel::Core::GetCoreLock();
        lock.Enter();
        taken = true;
        lock.Leave();
    });
    const auto end = std::chrono::steady_clock::now() + wait;
    while (!taken && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return taken;
}

TEST(ngUiLockObject, NestedKitLocksLeaveOneLevelEachInReverseOrder)
{
    auto* outer = new ngUiEmbrinLockObject;
    auto* inner = new ngUiEmbrinLockObject;
    EXPECT_TRUE(outer->IsHeld());
    EXPECT_TRUE(inner->IsHeld()) << "the core lock is re-entrant";
    delete inner;

    std::atomic<bool> taken{false};
    std::thread other;
    EXPECT_FALSE(OtherThreadTakesCoreLock(std::chrono::milliseconds(100), other, taken))
        << "the outer object still holds the lock";
    delete outer;
    other.join();
    EXPECT_TRUE(taken) << "the last object left the lock";
}

TEST(ngUiLockObject, HolderReleasesWhatItHolds)
{
    ngUiLockHolder holder;
    EXPECT_TRUE(holder.IsEmpty());
    holder.Release();
    {
        ngUiLockHolder scoped;
        scoped.Set(new ngUiEmbrinLockObject);
        EXPECT_FALSE(scoped.IsEmpty());
    }
    // The scope's end released the lock: another thread takes it at once.
    std::atomic<bool> taken{false};
    std::thread other;
    EXPECT_TRUE(OtherThreadTakesCoreLock(std::chrono::milliseconds(5000), other, taken));
    other.join();
}
} // namespace
