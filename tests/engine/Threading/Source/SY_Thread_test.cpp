/*
 * Starts engine threads on ObserveEntry, which records what the thread sees of itself, and
 * compares that record with what was asked for. The record is one shared global without a lock, so
 * a test reads it only after syThread_Destroy or syThread_RunEntry has returned. Other tests cover
 * the main thread, threads the engine did not start, priority, sleeping and fatal misuse. The
 * main-thread checks rely on the test program having registered its own thread.
 */
#include "SY_Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <pthread.h>
#include <string>
#include <thread>

#include "Utility/CR_Time.h"

namespace
{
struct Observed
{
    uint64_t user = 0;
    bool isMain = true;
    bool infoValid = false;
    bool infoNamesRecord = false;
    std::string infoName;
    std::string osName;
    size_t stackSize = 0;
    uint32_t id = 0;
};

Observed s_observed;
// Hands the thread its own record in the self-join test: the entry is a lambda without captures
// and can reach only statics and globals.
std::atomic<syThread*> s_self{nullptr};

// Returning user + 1 lets a caller check that the result is passed through: syThread_RunEntry with
// 41 must give 42.
uint64_t ObserveEntry(uint64_t user)
{
    Observed& o = s_observed;
    o.user = user;
    o.isMain = syThread_IsMainThread();
    const syThreadInfo* info = syThread_GetCurrentInfo();
    o.infoValid = info != nullptr && info->valid == 1;
    if (info != nullptr)
    {
        o.infoName = info->name;
        o.infoNamesRecord = info->thread != nullptr && strcmp(info->thread->name, info->name) == 0;
    }
    char osName[32] = {};
    pthread_getname_np(pthread_self(), osName, sizeof(osName));
    o.osName = osName;
    pthread_attr_t attributes;
    // The attributes are filled in from the running thread, and only on success is there something
    // to destroy.
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        pthread_attr_getstacksize(&attributes, &o.stackSize);
        pthread_attr_destroy(&attributes);
    }
    o.id = syThread_GetCurrentThreadId();
    return user + 1;
}
}  // namespace

TEST(SyThread, StartsWithNameRecordAndStack)
{
    const char* longName = "A thread name that is longer than thirty-one characters";
    // The user value is passed as two 32-bit halves, low half first: 0x89ABCDEF and 0x01234567
    // must arrive as 0x0123456789ABCDEF.
    syThread* thread = syThread_New(ObserveEntry, 0x89ABCDEFu, 0x01234567u, 7, 65536, longName);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(thread->threadId, 0u);  // known once New returns
    // Copied now, because the record must not be read after syThread_Destroy.
    const uint32_t id = thread->threadId;
    syThread_Destroy(thread);

    const Observed& o = s_observed;
    EXPECT_EQ(o.user, 0x0123456789ABCDEFull);
    EXPECT_FALSE(o.isMain);
    EXPECT_TRUE(o.infoValid);
    EXPECT_TRUE(o.infoNamesRecord);
    // The engine's record keeps 31 characters. Linux limits a thread name to 16 bytes with its
    // terminator, so the system's copy keeps 15.
    EXPECT_EQ(o.infoName, std::string(longName, 31));
    EXPECT_EQ(o.osName, std::string(longName, 15));
    EXPECT_GE(o.stackSize, size_t(syThread_MinStackSize));
    EXPECT_EQ(o.id, id);
}

TEST(SyThread, DefaultStackAndRecordFields)
{
    syThread* thread = syThread_NewDefault(ObserveEntry, 1, 0, -1, "Worker");
    EXPECT_STREQ(thread->name, "Worker");
    EXPECT_EQ(thread->option, -1);
    EXPECT_EQ(thread->stackSize, -1);
    // Room for three characters and the terminator, so "Worker" must be cut to "Wor".
    char name[4];
    syThread_GetName(thread, name, sizeof(name));
    EXPECT_STREQ(name, "Wor");
    syThread_Join(thread);
    syThread_Join(thread);  // a finished thread: returns at once
    syThread_CloseHandle(thread);
    // Closing leaves the no-handle mark in the record; a second close and the destroy after it
    // must both accept that state.
    EXPECT_EQ(thread->handle, syThread_NoHandle);
    syThread_CloseHandle(thread);
    syThread_Destroy(thread);
    EXPECT_GE(s_observed.stackSize, size_t(syThread_MinStackSize));
    EXPECT_EQ(s_observed.osName, "Worker");
}

TEST(SyThread, MainThreadIsRecognised)
{
    // The test main runs the tests as "Main Thread".
    ASSERT_NE(syThread_MainThread, nullptr);
    EXPECT_TRUE(syThread_IsMainThread());
    const syThreadInfo* info = syThread_GetCurrentInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "Main Thread");
    EXPECT_EQ(info->thread, syThread_MainThread);

    // A thread the engine did not start has no record.
    bool foreignHasInfo = true;
    // Both flags start as true, the opposite of what is expected, so the checks also show that the
    // thread really ran.
    bool foreignIsMain = true;
    std::thread foreign([&] {
        foreignHasInfo = syThread_GetCurrentInfo() != nullptr;
        foreignIsMain = syThread_IsMainThread();
    });
    foreign.join();
    EXPECT_FALSE(foreignHasInfo);
    EXPECT_FALSE(foreignIsMain);
}

TEST(SyThread, RunEntryRunsOnTheCallingThreadAndRestoresItsRecord)
{
    const syThreadInfo* outer = syThread_GetCurrentInfo();
    syThread record;
    // This record never went through syThread_New, so the fields not set below must start at zero.
    memset(&record, 0, sizeof(record));
    strcpy(record.name, "Nested");
    record.entry = ObserveEntry;
    record.userValue = 41;
    record.stackSize = -1;
    EXPECT_EQ(syThread_RunEntry(&record), 42u);
    EXPECT_EQ(s_observed.infoName, "Nested");
    EXPECT_EQ(s_observed.id, syThread_GetCurrentThreadId());
    // False although the id just checked is the caller's own: the answer follows the record in
    // force, here "Nested", and not the system thread.
    EXPECT_FALSE(s_observed.isMain);
    EXPECT_EQ(syThread_GetCurrentInfo(), outer);
    // Puts the main thread's name back after the run under "Nested".
    syThread_SetDebuggerName(UINT32_MAX, "Main Thread");
}

TEST(SyThread, PriorityCanBeLowered)
{
    // Static so that the lambda without captures can read it, and set to false again in case the
    // test is repeated. It keeps the thread alive until its priority has been read back.
    static std::atomic<bool> release{false};
    release = false;
    syThread* thread = syThread_NewDefault(
        [](uint64_t) -> uint64_t {
            while (!release.load())
                syThread_Sleep(1);
            return 0;
        },
        0, 0, -1, "Low");
    syThread_SetPriority(thread, -2);
    EXPECT_EQ(syThread_GetPriority(thread), -2);
    release = true;
    syThread_Destroy(thread);
}

TEST(SyThread, SleepWaitsAtLeastTheTime)
{
    const uint64_t start = crTime_GetTicks();
    syThread_Sleep(15);
    // Half a millisecond is allowed below the 15 asked for.
    EXPECT_GE(crTime_TicksToMilliseconds(crTime_TicksBetween(start, crTime_GetTicks())), 14.5f);
    syThread_Yield();
}

TEST(SyThreadDeathTest, MisuseIsFatal)
{
    EXPECT_DEATH(syThread_GetName(nullptr, nullptr, 0), "NULL pointer passed to syThread_GetName");
    EXPECT_DEATH(syThread_Destroy(syThread_MainThread), "The current thread was passed to syThread_Destroy\\.");
    EXPECT_DEATH(
        {
            syThread* thread = syThread_NewDefault(
                [](uint64_t) -> uint64_t {
                    // The thread can start before its creator has stored the pointer, so it waits
                    // for it. The creator's long sleep then keeps the child process alive until
                    // the self-join ends it.
                    while (s_self.load() == nullptr)
                        syThread_Sleep(1);
                    syThread_Join(s_self.load());
                    return 0;
                },
                0, 0, -1, "Self");
            s_self.store(thread);
            syThread_Sleep(5000);
        },
        "a thread is waiting for itself to terminate");
}
