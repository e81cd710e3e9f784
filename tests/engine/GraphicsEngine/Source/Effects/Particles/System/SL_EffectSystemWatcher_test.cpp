// The effect watcher's list of the longest effect updates: its order under new, repeated and
// shorter measurements, its eight places, the timing between Begin and End, and the page text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Particles/System/SL_EffectSystemWatcher.h"
#include "SL_EffectPrototype.h"
#include "Utility/CR_Time.h"

namespace
{
struct WatcherTest : ::testing::Test
{
    void SetUp() override
    {
        // Ten prototypes are two more than the list has places, enough to overflow it twice.
        for (int i = 0; i < 10; ++i)
        {
            prototypes.push_back(std::make_unique<slEffectPrototype>(nullptr));
            prototypes.back()->SetName(("fx" + std::to_string(i)).c_str());
        }
    }
    // The tests use watchers of their own; this drops the shared instance, so that nothing of it
    // is carried into the next test.
    void TearDown() override { slEffectSystemWatcher::DestroyInstance(); }
    // The listed names, longest first.
    static std::string Order(const slEffectSystemWatcher& watcher)
    {
        std::string names;
        for (int32_t i = 0; i < watcher.GetCount(); ++i)
            names += std::string(i > 0 ? " " : "") + watcher.GetPrototype(i)->GetName();
        return names;
    }
    // Owns the prototypes. The watchers are handed plain pointers, and being local to the tests
    // they are gone before these are.
    std::vector<std::unique_ptr<slEffectPrototype>> prototypes;
};

// The time that WatchClock reports, moved forward by hand so that the measured duration is exact.
uint64_t s_watchNanoseconds = 0;
uint64_t WatchClock() { return s_watchNanoseconds; }
}  // namespace

TEST_F(WatcherTest, TheListKeepsTheLongestTimesInOrder)
{
    // Measurements as (prototype, milliseconds), then the list they leave.
    const struct
    {
        const char* name;
        std::vector<std::pair<int, float>> records;
        const char* order;
        std::vector<float> times;
    } cases[] = {
        {"appended while there is room", {{0, 1.0f}, {1, 0.5f}}, "fx0 fx1", {1.0f, 0.5f}},
        {"a longer new one goes in its place", {{0, 1.0f}, {1, 0.5f}, {2, 0.75f}}, "fx0 fx2 fx1", {1.0f, 0.75f, 0.5f}},
        {"a listed one rises with a longer time", {{0, 3.0f}, {1, 2.0f}, {2, 1.0f}, {2, 2.5f}}, "fx0 fx2 fx1",
         {3.0f, 2.5f, 2.0f}},
        {"a listed one to the top", {{0, 3.0f}, {1, 2.0f}, {1, 4.0f}}, "fx1 fx0", {4.0f, 3.0f}},
        {"a shorter time leaves a listed one", {{0, 3.0f}, {1, 2.0f}, {0, 0.1f}}, "fx0 fx1", {3.0f, 2.0f}},
        {"eight places: the ninth shortest is left out",
         {{0, 8}, {1, 7}, {2, 6}, {3, 5}, {4, 4}, {5, 3}, {6, 2}, {7, 1}, {8, 0.5f}},
         "fx0 fx1 fx2 fx3 fx4 fx5 fx6 fx7",
         {8, 7, 6, 5, 4, 3, 2, 1}},
        {"eight places: a longer ninth pushes out the shortest",
         {{0, 8}, {1, 7}, {2, 6}, {3, 5}, {4, 4}, {5, 3}, {6, 2}, {7, 1}, {8, 6.5f}, {9, 9}},
         "fx9 fx0 fx1 fx8 fx2 fx3 fx4 fx5",
         {9, 8, 7, 6.5f, 6, 5, 4, 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new watcher for each case, so no times carry over. In the last case the list is full
        // with 8 to 1. Then 6.5 goes in between 7 and 6 and pushes out fx7, and 9 goes to the top
        // and pushes out fx6.
        slEffectSystemWatcher watcher;
        for (const auto& [index, ms] : c.records)
            watcher.Record(prototypes[size_t(index)].get(), ms);
        EXPECT_EQ(Order(watcher), c.order);
        ASSERT_EQ(watcher.GetCount(), int32_t(c.times.size()));
        for (size_t i = 0; i < c.times.size(); ++i)
            EXPECT_FLOAT_EQ(watcher.GetTime(int32_t(i)), c.times[i]) << i;
    }
}

TEST_F(WatcherTest, BeginAndEndTimeOneUpdate)
{
    crTime_SetCounterSource(&WatchClock);
    slEffectSystemWatcher watcher;
    // Starts away from zero, so that only the difference can give the right result: 2,500,000 ns
    // are 2.5 ms.
    s_watchNanoseconds = 1000000000ull;
    watcher.Begin(prototypes[3].get());
    s_watchNanoseconds += 2500000ull;  // 2.5 ms
    watcher.End();
    watcher.End();  // nothing begun: nothing recorded
    // The clock is put back before the first assertion, which could otherwise leave the test early
    // with the hand-moved clock still set.
    crTime_SetCounterSource(nullptr);
    ASSERT_EQ(watcher.GetCount(), 1);
    EXPECT_EQ(watcher.GetPrototype(0), prototypes[3].get());
    EXPECT_NEAR(watcher.GetTime(0), 2.5f, 1e-3f);
}

TEST_F(WatcherTest, TheTextNumbersTheEntriesAndFitsItsBuffer)
{
    slEffectSystemWatcher watcher;
    char text[64];
    // The heading alone is 13 characters; the terminating zero is not counted.
    EXPECT_EQ(watcher.Format(text, sizeof(text)), 13u);
    EXPECT_STREQ(text, "Highest CPU: ");
    watcher.Record(prototypes[4].get(), 2.0f);
    watcher.Record(prototypes[7].get(), 3.0f);
    // fx7 comes first with its 3 ms, although it was recorded second. The times themselves are not
    // printed.
    watcher.Format(text, sizeof(text));
    EXPECT_STREQ(text, "Highest CPU: 1:fx7, 2:fx4, ");
    // Cut to the buffer, ended.
    char small[18];
    // Eighteen bytes hold 17 characters and the terminating zero, so the text stops in the middle
    // of the first name and the result counts what was written, not the full length.
    EXPECT_EQ(watcher.Format(small, sizeof(small)), 17u);
    EXPECT_STREQ(small, "Highest CPU: 1:fx");
    // With a size of zero there is no room even for the terminating zero.
    EXPECT_EQ(watcher.Format(small, 0), 0u);
}
