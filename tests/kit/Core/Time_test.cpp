// The kit clock through a registered time source, deadlines, the stopwatch and packed dates.

#include <gtest/gtest.h>

#include <string>

#include "KitTestSupport.h"
#include "kit/Core/DateTime.h"
#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Core/Time.h"

namespace
{
using Ostrel::SystemClock;
using Ostrel::Time;

// Tests on this fixture set the source reading by hand through `clock.now`, in milliseconds, and
// compare it with what Time makes of it.
class KitClock : public kitTest::KitClockFixture
{
};

TEST_F(KitClock, StartsAtOneAndAbsorbsBackwardSteps)
{
    // Each row builds on the one before, so their order matters. A source that moves forward adds
    // its difference: 100050 to 100499 is 449, and 51 + 449 = 500. A source that moves back adds 1
    // and becomes the new base, which is why 99010 after 99000 adds 10 to 503.
    const struct
    {
        uint64_t source;
        uint64_t kit;
    } steps[] = {
        {100000, 1},    // the first reading
        {100050, 51},   // 50 ms of source time later
        {100499, 500},
        {100399, 501},  // the source stepped back 100 ms: one millisecond of kit time
        {100400, 502},
        {100400, 502},  // equal readings are allowed
        {99000, 503},   // behind the point where the kit clock started
        {99010, 513},
    };
    for (const auto& s : steps)
    {
        clock.now = s.source;
        EXPECT_EQ(Time::GetTime().GetValue(), s.kit) << "source " << s.source;
    }
    // Without the reset, 5 would count as one more backward step and give 514.
    SystemClock::Reset();
    clock.now = 5;
    EXPECT_EQ(Time::GetTime().GetValue(), 1u);
}

TEST_F(KitClock, SwitchingSourcesNeverMovesTheKitTime)
{
    clock.now = 1000;
    EXPECT_EQ(Time::GetTime().GetValue(), 1u);
    clock.now = 1200;
    EXPECT_EQ(Time::GetTime().GetValue(), 201u);
    kitTest::SteppedClock ahead;
    ahead.now = uint64_t(1) << 40;
    // The first reading after a switch only sets the new base. The huge value of this source
    // therefore adds nothing to 201, and just its later steps count.
    SystemClock::RegisterTimeProvider(&ahead);
    EXPECT_EQ(Time::GetTime().GetValue(), 201u);
    ahead.now += 10;
    EXPECT_EQ(Time::GetTime().GetValue(), 211u);
    kitTest::SteppedClock behind;
    behind.now = 50;
    // A lower reading from a new source is not a backward step: the time stays at 211, without the
    // extra millisecond.
    SystemClock::RegisterTimeProvider(&behind);
    EXPECT_EQ(Time::GetTime().GetValue(), 211u);
    behind.now += 5;
    EXPECT_EQ(Time::GetTime().GetValue(), 216u);
    // `clock` still reads 1200 here. It goes back in before the two local sources leave scope,
    // because the registration holds a pointer.
    SystemClock::RegisterTimeProvider(&clock);
    EXPECT_EQ(Time::GetTime().GetValue(), 216u);
    clock.now += 10;
    EXPECT_EQ(Time::GetTime().GetValue(), 226u);
    EXPECT_EQ(SystemClock::GetTimeProvider(), &clock);
    // The raw time is the source's own reading, 1200 + 10, with no offset applied.
    EXPECT_EQ(SystemClock::GetRawTime(), 1210u);
}

TEST_F(KitClock, ObsoleteRegistrationStillRegistersAndIsCounted)
{
    // The record has to exist before the obsolete call for that call to be counted in it.
    Ostrel::BadEvents* record = Ostrel::BadEvents::Create();
    kitTest::LogCapture capture;
    clock.now = 700;
    Time::GetTime();
    kitTest::SteppedClock other;
    Time::RegisterTimeProvider(&other);
    EXPECT_EQ(SystemClock::GetTimeProvider(), &other);
    EXPECT_EQ(record->Read(Ostrel::BadEvents::ObsoleteCall), 1u);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0],
              "(Info) WARNING  Using obsolete API 'Time::RegisterTimeProvider', use "
              "'SystemClock::RegisterTimeProvider' instead");
    Ostrel::BadEvents::Destroy();
    // `other` is a local, so the fixture's source replaces it before the test ends.
    SystemClock::RegisterTimeProvider(&clock);
}

TEST_F(KitClock, DeadlinesAndTimeouts)
{
    clock.now = 5000;
    Time::GetTime();  // kit time 1
    // A timeout of -1 means no deadline and maps to the null Time, and the next line maps it back.
    EXPECT_TRUE(Time::DeadlineFromTimeout(-1).IsNull());
    EXPECT_EQ(Time::TimeoutUntilDeadline(Time()), -1);
    const Time deadline = Time::DeadlineFromTimeout(200);
    EXPECT_EQ(deadline.GetValue(), 201u);
    EXPECT_EQ(Time::TimeoutUntilDeadline(deadline), 200);
    clock.now += 150;
    // Kit time is now 1 + 150 = 151, and 201 - 151 leaves 50.
    EXPECT_EQ(Time::TimeoutUntilDeadline(deadline), 50);
    clock.now += 50;
    EXPECT_EQ(Time::TimeoutUntilDeadline(deadline), 0);
    // Kit time reaches 701, well past 201. The result stays at 0, since a negative one could be
    // mistaken for the -1 of no deadline.
    clock.now += 500;
    EXPECT_EQ(Time::TimeoutUntilDeadline(deadline), 0);
}

TEST(KitTime, Arithmetic)
{
    Time t(1000);
    t += 500;
    EXPECT_EQ(t.GetValue(), 1500u);
    t -= 2000;
    // Subtraction wraps modulo 2^64, and adding 500 afterwards wraps back to 0.
    EXPECT_EQ(t.GetValue(), uint64_t(-500));
    t += -(-500);
    EXPECT_EQ(t.GetValue(), 0u);
    // The second argument supplies the upper 32 bits.
    EXPECT_EQ(Time(5, 1).GetValue(), (uint64_t(1) << 32) | 5);
    EXPECT_EQ(Time(1000).Scaled(0.0f).GetValue(), 0u);
    EXPECT_EQ(Time(1000).Scaled(1.0f).GetValue(), 1000u);
    EXPECT_EQ(Time(1000).Scaled(2.5f).GetValue(), 2500u);
    EXPECT_EQ(Time(1000).Scaled(0.5f).GetValue(), 500u);
    Ostrel::StringStream text;
    // 2^33 does not fit in 32 bits, so a truncated conversion would show up here.
    text << Time(uint64_t(1) << 33);
    EXPECT_STREQ(text.CStr(), "8589934592");
}

uint64_t g_fineMicroseconds = 0;
uint64_t FineCounter()
{
    return g_fineMicroseconds;
}

TEST_F(KitClock, StopWatchTrustsTheFineCounterOnlyWhileItAgrees)
{
    Ostrel::StopWatch::SetMicrosecondSource(FineCounter);
    // `fine` and `elapsed` are microseconds, `clockMs` milliseconds. In the last row the sources
    // differ by 2000000 - 1899999 = 100001, just over 100 ms, so the kit clock wins.
    const struct
    {
        uint64_t fine;
        uint64_t clockMs;
        uint64_t elapsed;
    } cases[] = {
        {2000000, 2000, 2000000},  // agree: the fine counter
        {5000000, 2000, 2000000},  // the counter jumped: the kit clock
        {2099000, 2000, 2099000},  // within 100 ms
        {1899999, 2000, 2000000},
    };
    for (const auto& c : cases)
    {
        // Both sources start away from zero, so a watch that returned absolute readings would
        // fail.
        g_fineMicroseconds = 10;
        clock.now = 9000;
        Ostrel::StopWatch watch;
        g_fineMicroseconds += c.fine;
        clock.now += c.clockMs;
        EXPECT_EQ(watch.GetElapsed(true), c.elapsed) << c.fine;
        EXPECT_EQ(watch.GetElapsed(false), 0u);  // restarted
    }
    // The source is set through a static call and would outlast this test.
    Ostrel::StopWatch::SetMicrosecondSource(nullptr);
}

TEST(KitDateTime, PackingValidityAndText)
{
    using Ostrel::DateTime;
    const DateTime date(2009, 9, 11, 18, 30, 5);
    EXPECT_TRUE(date.IsValid());
    EXPECT_EQ(date.GetYear(), 2009u);
    EXPECT_EQ(date.GetMonth(), 9u);
    EXPECT_EQ(date.GetDay(), 11u);
    EXPECT_EQ(date.GetHour(), 18u);
    EXPECT_EQ(date.GetMinute(), 30u);
    EXPECT_EQ(date.GetSecond(), 5u);
    Ostrel::StringStream text;
    text << date;
    EXPECT_STREQ(text.CStr(), "2009-09-11 18:30:05");

    // A year of 1899 is stored and can be read back, but the date is not valid. The impossible
    // dates below become Null instead.
    const DateTime old(1899, 1, 1, 0, 0, 0);
    EXPECT_FALSE(old.IsValid());
    EXPECT_EQ(old.GetYear(), 1899u);
    const struct
    {
        uint32_t year, month, day;
    } nulls[] = {{2009, 13, 1}, {2009, 1, 0}, {2009, 0, 1}, {10000, 1, 1}, {2009, 1, 32}};
    for (const auto& n : nulls)
        EXPECT_EQ(DateTime(n.year, n.month, n.day, 0, 0, 0), DateTime::Null) << n.year << "-" << n.month << "-" << n.day;
    EXPECT_TRUE(DateTime(2009, 1, 1, 0, 0, 0) < DateTime(2009, 1, 1, 0, 0, 1));
    // The earlier date has the larger month, day and time, so the year must weigh most in the
    // comparison.
    EXPECT_TRUE(DateTime(2008, 12, 31, 23, 59, 59) < DateTime(2009, 1, 1, 0, 0, 0));

    DateTime now = old;
    now.Now();
    EXPECT_FALSE(now.IsValid());  // the flags stay
    EXPECT_GE(now.GetYear(), 2024u);
}
}  // namespace
