// The load screen's two modes: the blocking load behind at most ten screen updates, and the load
// on the thread "loadScreen" while the object, updated each frame, keeps the screen up until the
// load is done, the readiness test passes and the minimum time has gone.
#include "Metagame/ME_LoadScreenFocusObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <pthread.h>
#include <string>
#include <thread>

#include "TW_TestSupport.h"

using ::testing::HasSubstr;

namespace
{
// The user object handed to the callbacks. The atomic members are shared with the loading thread
// while it runs; the thread's name and stack size are plain, written before the load ends and read
// by the test only after IsLoadFinished.
struct LoadScreenRecord
{
    std::atomic<bool> release{false};
    std::atomic<int> loads{0};
    int updates = 0;
    int activations = 0;
    bool ready = false;
    std::string loadThread;
    size_t loadStack = 0;
};

// Notes the thread it runs on, then waits for release before it counts itself, so loads stays 0
// for as long as a test holds the load back.
void LoadScreenLoad(void* user)
{
    LoadScreenRecord* record = static_cast<LoadScreenRecord*>(user);
    // Linux gives the calling thread's own name here; getline drops the newline, so the text
    // compares equal to the bare name.
    std::ifstream comm("/proc/thread-self/comm");
    std::getline(comm, record->loadThread);
    pthread_attr_t attributes;
    // On success the attributes hold resources that must be destroyed; on failure loadStack stays
    // 0 and the size check fails.
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        pthread_attr_getstacksize(&attributes, &record->loadStack);
        pthread_attr_destroy(&attributes);
    }
    while (!record->release.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++record->loads;
}

void LoadScreenUpdate(void* user)
{
    ++static_cast<LoadScreenRecord*>(user)->updates;
}

void LoadScreenActivate(void* user)
{
    ++static_cast<LoadScreenRecord*>(user)->activations;
}

bool LoadScreenReady(void* user)
{
    return static_cast<LoadScreenRecord*>(user)->ready;
}

// Frames until the load's completion is read (at most two seconds of them).
void UpdateLoadScreenUntilLoaded(meLoadScreenFocusObject& screen)
{
    // The bound makes a load that never finishes fail the caller's assertion instead of hanging
    // the test. The updates made here vary with timing, so callers count from a value taken
    // afterwards.
    for (int frame = 0; frame < 2000 && !screen.IsLoadFinished(); ++frame)
    {
        screen.Update();
        if (!screen.IsLoadFinished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(meLoadScreenBlocking, TheScreenUpdatesOnlyWithinTheMinimumTimeAndAtMostTenTimes)
{
    struct Case
    {
        float minimum;
        int updates;
    };
    // No minimum time gives no updates; five seconds leaves room for more than ten, so there the
    // cap decides.
    for (const Case& c : {Case{0.0f, 0}, Case{5.0f, 10}})
    {
        twLogCapture capture;
        LoadScreenRecord record;
        // Must be set before the constructor, which runs the blocking load itself and would
        // otherwise never return.
        record.release = true;
        const meLoadScreenFocusObject screen({&record, &LoadScreenLoad, nullptr}, {&record, &LoadScreenActivate, nullptr},
                                             {&record, &LoadScreenReady, nullptr}, {&record, &LoadScreenUpdate, nullptr}, false,
                                             c.minimum);
        EXPECT_EQ(record.updates, c.updates) << c.minimum;
        EXPECT_EQ(record.loads, 1);
        EXPECT_EQ(record.activations, 0);
        EXPECT_TRUE(screen.IsLoadFinished());
        EXPECT_THAT(capture.Text(), HasSubstr("#### Blocking time in load screen is "));
    }
}

TEST(meLoadScreenAsynchronous, TheLoadRunsOnItsThreadWhileTheScreenUpdatesThenTheActivationRuns)
{
    twLogCapture capture;
    LoadScreenRecord record;
    meLoadScreenFocusObject screen({&record, &LoadScreenLoad, nullptr}, {&record, &LoadScreenActivate, nullptr},
                                   {&record, &LoadScreenReady, nullptr}, {&record, &LoadScreenUpdate, nullptr}, true, 0.0f);
    // Not a race: the load cannot end before release is set below.
    EXPECT_FALSE(screen.IsLoadFinished());
    EXPECT_TRUE(screen.IsLoadRunning());
    // While the load runs every frame updates the screen.
    for (int frame = 0; frame < 3; ++frame)
        screen.Update();
    EXPECT_EQ(record.updates, 3);
    EXPECT_EQ(record.loads, 0);
    record.release = true;
    UpdateLoadScreenUntilLoaded(screen);
    ASSERT_TRUE(screen.IsLoadFinished());
    EXPECT_EQ(record.loads, 1);
    EXPECT_EQ(record.loadThread, "loadScreen");
    // 64 KB asked; the thread gets at least the platform's minimum of 256 KiB.
    EXPECT_GE(record.loadStack, size_t(256 * 1024));
    EXPECT_FALSE(screen.IsLoadRunning());
    // Not ready: the screen goes on, also after the load.
    const int before = record.updates;
    // The load is done and the minimum of 0 has gone, so the readiness answer alone holds the
    // activation back.
    screen.Update();
    screen.Update();
    EXPECT_EQ(record.updates, before + 2);
    EXPECT_EQ(record.activations, 0);
    // LoadScreenReady: the activation runs in place of the update, each frame until the owner acts.
    record.ready = true;
    screen.Update();
    screen.Update();
    EXPECT_EQ(record.activations, 2);
    EXPECT_EQ(record.updates, before + 2);
    EXPECT_THAT(capture.Text(), HasSubstr("#### Blocking time in activation is "));
    EXPECT_THAT(capture.Text(), ::testing::Not(HasSubstr("#### Blocking time in load screen is ")));
}

TEST(meLoadScreenAsynchronous, NoActivationBeforeTheMinimumTimeOrWithoutAReadinessTest)
{
    struct Case
    {
        bool test;
        float minimum;
    };
    // Each case lacks one condition: the first is ready but has 60 seconds to wait, the second has
    // no time to wait but no test to pass.
    for (const Case& c : {Case{true, 60.0f}, Case{false, 0.0f}})
    {
        LoadScreenRecord record;
        record.release = true;
        record.ready = true;
        // Left empty in the second case; record.ready is true there too, but nothing asks for it.
        meLoadScreenTest ready;
        if (c.test)
            ready = {&record, &LoadScreenReady, nullptr};
        meLoadScreenFocusObject screen({&record, &LoadScreenLoad, nullptr}, {&record, &LoadScreenActivate, nullptr}, ready,
                                       {&record, &LoadScreenUpdate, nullptr}, true, c.minimum);
        UpdateLoadScreenUntilLoaded(screen);
        ASSERT_TRUE(screen.IsLoadFinished());
        const int before = record.updates;
        screen.Update();
        EXPECT_EQ(record.activations, 0) << c.test;
        EXPECT_EQ(record.updates, before + 1) << c.test;
    }
}

TEST(meLoadScreenAsynchronous, DeletingTheObjectWaitsForARunningLoad)
{
    LoadScreenRecord record;
    auto* screen = new meLoadScreenFocusObject({&record, &LoadScreenLoad, nullptr}, {}, {}, {}, true, 0.0f);
    // Frees the load after 20 ms, from another thread because this one is to be held in the
    // delete.
    std::thread releaser([&record] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        record.release = true;
    });
    // The load still uses the record on the stack, so the destructor may not return before it
    // ends. A count of 1 afterwards shows that it ran to its end.
    delete screen;
    releaser.join();
    EXPECT_EQ(record.loads, 1);
}

// The function taking the user object wins over the plain one; with no user object the plain one
// runs; with neither nothing runs.
int s_loadScreenPlainCalls = 0;
// The plain functions take no argument, so their count and answer live at file scope and each test
// part resets them.
bool s_loadScreenPlainAnswer = false;
void LoadScreenPlain()
{
    ++s_loadScreenPlainCalls;
}
bool LoadScreenPlainTest()
{
    ++s_loadScreenPlainCalls;
    return s_loadScreenPlainAnswer;
}

TEST(meLoadScreenCallbacks, TheFunctionWithTheUserObjectWinsOverThePlainOne)
{
    struct Case
    {
        bool user;
        bool function;
        bool plain;
        int userCalls;
        int plainCalls;
    };
    // The fifth case is the subtle one: a user object without its function runs nothing, even
    // though a plain function is given. The fourth is its opposite: a function without a user
    // object leaves the call to the plain one.
    const Case cases[] = {
        {true, true, true, 1, 0},   {true, true, false, 1, 0},  {false, false, true, 0, 1},
        {false, true, true, 0, 1},  {true, false, true, 0, 0},  {false, false, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        LoadScreenRecord record;
        s_loadScreenPlainCalls = 0;
        const meLoadScreenCallback callback{c.user ? &record : nullptr, c.function ? &LoadScreenUpdate : nullptr,
                                            c.plain ? &LoadScreenPlain : nullptr};
        callback.Run();
        EXPECT_EQ(record.updates, c.userCalls) << c.user << c.function << c.plain;
        EXPECT_EQ(s_loadScreenPlainCalls, c.plainCalls) << c.user << c.function << c.plain;
    }
    LoadScreenRecord record;
    record.ready = true;
    s_loadScreenPlainCalls = 0;
    s_loadScreenPlainAnswer = false;
    // The two functions would answer differently, true from the record and false from the plain
    // one, so the result also tells which was asked.
    EXPECT_TRUE((meLoadScreenTest{&record, &LoadScreenReady, &LoadScreenPlainTest}.Run()));
    EXPECT_EQ(s_loadScreenPlainCalls, 0);
    EXPECT_FALSE((meLoadScreenTest{nullptr, nullptr, &LoadScreenPlainTest}.Run()));
    EXPECT_EQ(s_loadScreenPlainCalls, 1);
    EXPECT_FALSE(meLoadScreenTest{}.Has());
}
} // namespace
