// Diagnostics: rate counters, watermarks, profiling units and the stack tracer.

#include <gtest/gtest.h>

#include <string>

#include "KitTestSupport.h"
#include "kit/Core/Diagnostics/PerfCounter.h"
#include "kit/Core/Diagnostics/ProfilingUnit.h"
#include "kit/Core/Diagnostics/StackTracer.h"
#include "kit/Core/Diagnostics/WaterMark.h"

namespace
{
using Ostrel::PerfCounter;
using Ostrel::Time;

TEST(KitPerfCounter, SlidingWindowTotalsAndMarks)
{
    struct Step
    {
        uint64_t time;
        uint32_t add;
        uint32_t level;
    };
    const struct
    {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"window restarts after a second", {{0, 1, 1}, {150, 1, 2}, {1200, 1, 1}}},
        {"old slots leave the window", {{50, 1, 1}, {250, 1, 2}, {950, 1, 3}, {1020, 0, 2}}},
        {"wrap clears the slots passed", {{850, 2, 2}, {1050, 1, 3}, {1900, 0, 1}}},
    };
    for (const auto& c : cases)
    {
        PerfCounter counter(c.name, Time(0), false, false);
        uint32_t total = 0;
        for (const Step& s : c.steps)
        {
            counter.Add(s.add, Time(s.time));
            total += s.add;
            EXPECT_EQ(counter.GetLevel(Time(s.time)), s.level) << c.name << " at " << s.time;
        }
        EXPECT_EQ(counter.GetTotal(Time(c.steps.back().time)), total) << c.name;
    }

    PerfCounter marks("marks", Time(0), false, false);
    marks.Add(5, Time(100));
    EXPECT_EQ(marks.GetMaximum(Time(900)), 0u);  // not in the first second
    EXPECT_EQ(marks.GetMinimum(Time(900)), 0xFFFFFFFFu);
    marks.Add(3, Time(1050));  // the 100-ms value is still in the window
    EXPECT_EQ(marks.GetMaximum(Time(1060)), 8u);
    EXPECT_EQ(marks.GetMinimum(Time(1060)), 8u);
    marks.Subtract(3, Time(1070));
    EXPECT_EQ(marks.GetMinimum(Time(1070)), 5u);
    EXPECT_EQ(marks.GetMaximum(Time(1070)), 8u);
}

TEST(KitPerfCounter, AverageOverWholeSeconds)
{
    PerfCounter counter("average", Time(0), false, false);
    counter.Add(30, Time(10));
    EXPECT_EQ(counter.GetAverage(Time(999)), 0.0f);
    EXPECT_EQ(counter.GetAverage(Time(10500)), 3.0f);
    counter.Reset(Time(20000));
    EXPECT_EQ(counter.GetTotal(Time(20000)), 0u);
    EXPECT_EQ(counter.GetAverage(Time(20500)), 0.0f);
}

TEST(KitPerfCounter, RegistryAndPrint)
{
    Ostrel::EventLog::GetInstance();  // its counters exist before the list is read
    const Ostrel::IdList before = PerfCounter::GetIds();
    uint32_t id;
    {
        PerfCounter counter("Registry Probe", Time(0), false, true);
        id = counter.GetId();
        EXPECT_EQ(PerfCounter::FindById(id), &counter);
        EXPECT_EQ(PerfCounter::FindByName("Registry Probe"), &counter);
        EXPECT_EQ(PerfCounter::GetIds().size(), before.size() + 1);
        EXPECT_EQ(PerfCounter::GetIds().back(), id);
        EXPECT_TRUE(counter.GetUserFlag());
        counter.ClearUserFlag();
        EXPECT_FALSE(counter.GetUserFlag());

        kitTest::LogCapture capture;
        counter.Add(4, Time::GetTime());
        counter.Print();
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_EQ(capture.Lines()[0].rfind("(Info) PerfCounter Registry Probe: L=4, T=4, Mn= ", 0), 0u)
            << capture.Lines()[0];
        EXPECT_EQ(counter.GetValue(PerfCounter::Total), 4u);
        EXPECT_EQ(counter.GetValue(9), 0u);
    }
    EXPECT_EQ(PerfCounter::FindById(id), nullptr);
    EXPECT_EQ(PerfCounter::GetIds(), before);
}

TEST(KitWaterMark, HighLowAndAverage)
{
    Ostrel::WaterMark started("started", true, 60000);
    started.Set(5);
    started.Set(3);
    EXPECT_EQ(started.GetHigh(), 5u);
    EXPECT_EQ(started.GetLow(), 0u);

    Ostrel::WaterMark idle("idle", false, 60000);
    idle.Set(5);
    idle.Set(3);
    EXPECT_EQ(idle.GetHigh(), 5u);
    EXPECT_EQ(idle.GetLow(), 3u);
    idle.Add(10);
    EXPECT_EQ(idle.GetHigh(), 13u);
    idle.Subtract(12);
    EXPECT_EQ(idle.GetLow(), 1u);

    const struct
    {
        uint32_t after;
        float average;
    } cases[] = {{500, 2.5f}, {3000, 10.0f}, {0, 0.0f}};
    for (const auto& c : cases)
    {
        Ostrel::WaterMark mark("avg", true, 2000);
        mark.Reset(0, 1000);
        mark.Set(10);
        mark.UpdateAverage(1000 + c.after);
        EXPECT_FLOAT_EQ(mark.GetAverageValue(), c.average) << c.after;
    }
    Ostrel::WaterMark noPeriod("avg", true, 0);
    noPeriod.Set(7);
    noPeriod.UpdateAverage(5);
    EXPECT_EQ(noPeriod.GetAverage(), 7u);
}

TEST(KitWaterMark, Registry)
{
    uint32_t id;
    {
        Ostrel::WaterMark mark("Probe", true, 0);
        id = mark.GetId();
        EXPECT_EQ(Ostrel::WaterMark::FindById(id), &mark);
        EXPECT_EQ(Ostrel::WaterMark::GetIds().back(), id);
        kitTest::LogCapture capture;
        mark.Set(9);
        mark.Print();
        EXPECT_EQ(capture.Lines().back(), "(Info) WaterMark Probe: Current = 9, High = 9, Low = 0");
    }
    EXPECT_EQ(Ostrel::WaterMark::FindById(id), nullptr);

    Ostrel::WaterMark::SetRegistrationDisabled(true);
    Ostrel::WaterMark hidden("Hidden", true, 0);
    Ostrel::WaterMark::SetRegistrationDisabled(false);
    EXPECT_EQ(Ostrel::WaterMark::FindById(hidden.GetId()), nullptr);
}

class KitProfiling : public kitTest::KitClockFixture
{
};

TEST_F(KitProfiling, SamplesMeanAndVariance)
{
    Ostrel::ProfilingUnit unit("Unit A", 0);
    EXPECT_EQ(unit.GetMean(), 0.0);
    EXPECT_EQ(unit.GetVariance(), -1.0);
    unit.AddSample(100);
    EXPECT_EQ(unit.GetVariance(), -1.0);
    unit.AddSample(300);
    EXPECT_EQ(unit.GetMean(), 200.0);
    EXPECT_EQ(unit.GetVariance(), 20000.0);
    EXPECT_EQ(unit.GetMinimum(), 100u);
    EXPECT_EQ(unit.GetMaximum(), 300u);
    EXPECT_EQ(unit.GetLastSample(), 300u);
    EXPECT_EQ(unit.GetTotal(), 400u);
    unit.Reset(Time::GetTime());
    EXPECT_EQ(unit.GetCount(), 0u);
    EXPECT_EQ(unit.GetMinimum(), ~uint64_t(0));
}

TEST_F(KitProfiling, ReportAndScopes)
{
    clock.now = 1000;
    Ostrel::ProfilingUnit unit("Unit B", 0);
    kitTest::LogCapture capture;
    unit.Report();  // no sample: nothing
    unit.AddSample(100);
    unit.AddSample(300);
    unit.Report();  // no time has passed: nothing
    EXPECT_TRUE(capture.Lines().empty());
    clock.now += 1000;
    const char* names[] = {"Unit B", "Other", "Unit B"};
    Ostrel::ProfilingUnit::ReportUnits(names, 3);
    ASSERT_EQ(capture.Lines().size(), 2u + 2u * 7u);
    EXPECT_EQ(capture.Lines()[0], "(Info) ProfilingUnit Report begin");
    EXPECT_EQ(capture.Lines()[1], "(Info) Profiling Unit Unit B: ");
    EXPECT_EQ(capture.Lines()[2], "(Info) \tTotal Time :        400 usec (0.04 percent)");
    EXPECT_EQ(capture.Lines()[3], "(Info) \tOccurence  :          2      (  2.0/sec)");
    EXPECT_EQ(capture.Lines()[6], "(Info) \tAvg Time   :        200 usec");
    EXPECT_EQ(capture.Lines().back(), "(Info) ProfilingUnit Report end");
    EXPECT_EQ(Ostrel::ProfilingUnit::FindByName("Unit B"), &unit);

    // A scope adds one sample, however it ends.
    {
        Ostrel::ProfilingScope scope(&unit);
        EXPECT_TRUE(scope.Stop());
        EXPECT_FALSE(scope.Stop());
    }
    EXPECT_EQ(unit.GetCount(), 3u);
    {
        Ostrel::ProfilingScope scope(&unit);
    }
    EXPECT_EQ(unit.GetCount(), 4u);
}

TEST_F(KitProfiling, PeriodicReports)
{
    clock.now = 1000;
    Ostrel::ProfilingUnit unit("Unit C", 100);
    unit.SetReport(true);
    kitTest::LogCapture capture;
    clock.now += 250;
    unit.AddSample(5);  // a new period: reported
    const size_t afterFirst = capture.Lines().size();
    EXPECT_EQ(afterFirst, 7u);
    unit.AddSample(5);  // the same period: not again
    EXPECT_EQ(capture.Lines().size(), afterFirst);
    clock.now += 100;
    unit.AddSample(5);
    EXPECT_EQ(capture.Lines().size(), 2 * afterFirst);
}

TEST(KitStackTracer, KeepsTheLastFortyLines)
{
    Ostrel::StackTracer tracer;
    for (int i = 0; i < 45; ++i)
        tracer.Trace(("step " + std::to_string(i)).c_str());
    // Slots are storage positions: the 41st to 45th lines overwrote slots 0 to 4.
    EXPECT_NE(std::string(tracer.GetRecentActivity(0).CStr()).find(": step 40"), std::string::npos);
    EXPECT_NE(std::string(tracer.GetRecentActivity(5).CStr()).find(": step 5"), std::string::npos);
    EXPECT_STREQ(tracer.GetRecentActivity(40).CStr(), "<OUT OF RANGE>");
    EXPECT_EQ(std::string(tracer.GetRecentActivity(1).CStr()).rfind("Thread 0x", 0), 0u);

    kitTest::LogCapture capture;
    tracer.DumpRecentActivity();
    ASSERT_EQ(capture.Lines().size(), 1u);
    const std::string dump = capture.Lines()[0];
    EXPECT_EQ(dump.rfind("Recent activity at ", 0), 0u);
    const size_t oldest = dump.find(": step 5\n");
    const size_t newest = dump.find(": step 44");
    ASSERT_NE(oldest, std::string::npos);
    ASSERT_NE(newest, std::string::npos);
    EXPECT_LT(oldest, newest);
    EXPECT_EQ(dump.find(": step 4\n"), std::string::npos);
    size_t lines = 0;
    for (size_t at = dump.find("\n   "); at != std::string::npos; at = dump.find("\n   ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 40u);

    Ostrel::StackTracer empty;
    empty.DumpRecentActivity();
    EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST(KitStackTracer, CurrentTracer)
{
    Ostrel::StackTracer* kit = Ostrel::StackTracer::GetCurrent();
    ASSERT_NE(kit, nullptr);
    {
        Ostrel::StackTracer mine;
        Ostrel::StackTracer::SetCurrent(&mine);
        EXPECT_EQ(Ostrel::StackTracer::GetCurrent(), &mine);
    }
    // The destroyed tracer is no longer current: the kit's own serves again.
    EXPECT_EQ(Ostrel::StackTracer::GetCurrent(), kit);
    Ostrel::StackTracer::ResetCurrent();
    EXPECT_EQ(Ostrel::StackTracer::GetCurrent(), kit);
}
}  // namespace
