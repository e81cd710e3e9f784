// The probe of found games' hosts without a network: entries only for games with host URLs, the
// times the engine measured, silent hosts left at all ones and sorted last (stably), the time-out
// and the early end once every probed host answered, and a probe cancelled or whose call was
// deleted writing nothing and completing nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kit/Calls/Core/CallContext.h"
#include "kit/ClientUI/States/Convene/HostProbe.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"

namespace kitUIHostProbeTest
{
using namespace Ostrel;

// Accepts URLs with a connection id; answers the configured time of a URL's host address.
class FakeEngine : public NATTraversalEngine
{
public:
    // A URL whose connection id is 0 is refused and not recorded, so `added` holds just the
    // accepted URLs and its size can be checked against the number of URLs that can be probed.
    bool AddProbe(const StationURL& url) override
    {
        if (url.GetCVConnectionID() == 0)
            return false;
        added.push_back(url.CStr());
        return true;
    }
    uint32_t GetPingTime(const StationURL& url) const override
    {
        const String address = url.GetAddress();
        // A null address is looked up as the empty string, since building the `std::string` key
        // from a null pointer would be undefined.
        auto found = times.find(address.IsNull() ? "" : address.CStr());
        // The map is read afresh on each call, so a test can make a host answer later by adding
        // its address. A host missing from the map counts as silent.
        return found != times.end() ? found->second : NoPingTime;
    }
    bool GetTranslatedURL(const StationURL&, StationURL*) const override { return false; }
    std::map<std::string, uint32_t> times;
    std::vector<std::string> added;
};

// Builds one game's record. An empty list gives a record without host URLs, which is itself a case
// under test.
GatheringURLs Record(uint32_t gathering, std::initializer_list<const char*> urls)
{
    GatheringURLs record;
    record.m_gatheringId = gathering;
    for (const char* url : urls)
        record.m_urls.push_back(StationURL(url));
    return record;
}

class KitUIHostProbe : public ::testing::Test
{
protected:
    // Core is acquired and released around each test of this fixture. The plain `TEST` cases above
    // the fixture's tests run without it.
    void SetUp() override { Core::AcquireInstance(); }
    void TearDown() override { Core::ReleaseInstance(); }

    // Waits (bounded) until the context is finished; the elapsed milliseconds.
    static long WaitFinished(CallContext& context)
    {
        const auto start = std::chrono::steady_clock::now();
        // At most 1000 sleeps of 5 ms, so it gives up after 5 seconds or a little more, well
        // beyond the longest time-out used here. Giving up returns the elapsed time just as
        // finishing does, so the caller has to check the context's state itself.
        for (int i = 0; i < 1000; ++i)
        {
            {
                // The inner block releases the core lock before the sleep. Holding it while
                // sleeping would keep out other threads that need the lock to move the call
                // forward.
                ScopedCS hold(Core::GetCoreLock());
                if (context.IsFinished())
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                        .count());
    }
};

TEST(KitUIHostProbeEntries, OnePerRecordSortedByTimeSilentLast)
{
    GatheringURLsRecordList records;
    records.push_back(Record(11, {"prudp:/address=127.0.0.1;port=5001;CVCID=3"}));
    records.push_back(Record(12, {}));
    records.push_back(Record(13, {"prudp:/address=127.0.0.1;port=5003;CVCID=4", "prudp:/address=127.0.0.1;port=5004;CVCID=4"}));
    ProbeResultList probes;
    HostProbe::MakeEntries(records, probes);
    ASSERT_EQ(probes.size(), 3u);
    EXPECT_EQ(probes[0].gatheringId, 11u);
    // A record without URLs still gets an entry, so entries and records match index by index.
    EXPECT_EQ(probes[1].urls.size(), 0u);
    EXPECT_EQ(probes[2].urls.size(), 2u);
    for (const ProbeResult& p : probes)
        EXPECT_EQ(p.pingTime, ProbeResult::NoPingTime);

    // Ids are the positions counted from 1. In the first case the times 120, silent, 45 belong to
    // ids 1, 2, 3 and sort to 3, 1, 2. Three equal times must keep their order, 0 is a real time
    // that comes first, and even 0x7FFFFFFF goes before a silent host.
    const struct
    {
        std::vector<uint32_t> times;
        std::vector<uint32_t> sortedIds;
    } cases[] = {
        {{120, ProbeResult::NoPingTime, 45}, {3, 1, 2}},
        {{ProbeResult::NoPingTime, ProbeResult::NoPingTime, 7}, {3, 1, 2}},
        {{50, 50, 50}, {1, 2, 3}},
        {{0, ProbeResult::NoPingTime, 0x7FFFFFFFu}, {1, 3, 2}},
        {{}, {}},
    };
    for (const auto& c : cases)
    {
        ProbeResultList list;
        for (size_t i = 0; i < c.times.size(); ++i)
        {
            list.emplace_back();
            list.back().gatheringId = uint32_t(i + 1);
            list.back().pingTime = c.times[i];
        }
        HostProbe::Sort(list);
        std::vector<uint32_t> ids;
        for (const ProbeResult& p : list)
            ids.push_back(p.gatheringId);
        EXPECT_EQ(ids, c.sortedIds);
    }
}

// Keeps the lines a log writes.
class Lines : public LogDevice
{
public:
    void Output(const String& line) override { lines.push_back(line.IsNull() ? "" : line.CStr()); }
    std::vector<std::string> lines;
};

TEST(KitUIHostProbeTrace, OneLinePerEntryOnlyUnderItsFlag)
{
    ProbeResultList probes(2);
    probes[0].gatheringId = 7;
    probes[0].pingTime = 45;
    // Its ping time is left at the default, which has to be traced as "no answer".
    probes[1].gatheringId = 9;
    TraceLog* trace = TraceLog::GetInstance();
    // The trace log is one shared instance, so its flags and device are saved here and put back at
    // the end for the tests that follow.
    const uint32_t savedFlags = TraceLog::GetFlags();
    LogDevice* savedDevice = trace->GetLogDevice();
    Lines* lines = new Lines();
    trace->SetLogDevice(lines, false);
    for (const uint32_t flags : {1u, HostProbe::TraceFlag | 1u})
    {
        // Emptied on each pass, so the count below covers this pass's flags alone.
        lines->lines.clear();
        TraceLog::SetFlags(flags);
        HostProbe::Trace(probes);
        if (flags == 1u)
        {
            EXPECT_TRUE(lines->lines.empty());
        }
        else
        {
            ASSERT_EQ(lines->lines.size(), 2u);
            // Searches for a substring, so whatever else the log puts on the line does not matter.
            EXPECT_NE(lines->lines[0].find("Probe of game 7: 45 ms"), std::string::npos) << lines->lines[0];
            EXPECT_NE(lines->lines[1].find("Probe of game 9: no answer"), std::string::npos) << lines->lines[1];
        }
    }
    TraceLog::SetFlags(savedFlags);
    // The old device goes back before `lines` is deleted, so the log never points at a freed
    // device.
    trace->SetLogDevice(savedDevice, false);
    delete lines;
}

TEST_F(KitUIHostProbe, MeasuredTimesTimeOutAndEarlyEnd)
{
    const struct
    {
        const char* name;
        std::map<std::string, uint32_t> times;
        // The values stay in record order, because the probe fills the entries in place and
        // sorting is a separate step.
        std::vector<uint32_t> expected;  // per entry P, Q, R, S (S has no probe-able URL)
        bool waitsForTimeout;
    } cases[] = {
        {"one silent host", {{"127.0.0.1", 120}, {"127.0.0.3", 45}}, {120, ProbeResult::NoPingTime, 45, ProbeResult::NoPingTime}, true},
        {"every host answers", {{"127.0.0.1", 120}, {"127.0.0.2", 9}, {"127.0.0.3", 45}}, {120, 9, 45, ProbeResult::NoPingTime}, false},
        {"all silent", {}, {ProbeResult::NoPingTime, ProbeResult::NoPingTime, ProbeResult::NoPingTime, ProbeResult::NoPingTime}, true},
    };
    // Long enough that an early end stands clear of the time-out on a loaded machine.
    constexpr uint32_t timeout = 1500;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The engine and the entries are declared before the probe that gets pointers to them, so
        // they are destroyed after it.
        FakeEngine engine;
        engine.times = c.times;
        GatheringURLsRecordList records;
        records.push_back(Record(1, {"prudp:/address=127.0.0.1;port=5001;CVCID=3"}));
        records.push_back(Record(2, {"prudp:/address=127.0.0.2;port=5002;CVCID=4"}));
        // The first address is in no case's map, so this entry's 45 can come only from its second
        // URL. One answering URL is enough for the entry to count as answered.
        records.push_back(Record(3, {"prudp:/address=127.0.0.9;port=5003;CVCID=5", "prudp:/address=127.0.0.3;port=5003;CVCID=5"}));
        // No connection id: nothing to probe, so it cannot hold the call up.
        records.push_back(Record(4, {"prudp:/address=127.0.0.4;port=5004"}));
        ProbeResultList probes;
        HostProbe::MakeEntries(records, probes);
        HostProbe probe;
        CallContext context;
        {
            ScopedCS hold(Core::GetCoreLock());
            ASSERT_TRUE(probe.Start(&context, &probes, timeout, &engine));
            // Checked under the same hold of the lock as `Start`, before the call is given time to
            // end.
            EXPECT_EQ(context.GetState(), uint32_t(CallContext::CallInProgress));
        }
        // One URL each from the first two records and two from the third make 4. The fourth
        // record's URL is refused for its missing connection id.
        EXPECT_EQ(engine.added.size(), 4u);
        const long elapsed = WaitFinished(context);
        ScopedCS hold(Core::GetCoreLock());
        EXPECT_EQ(context.GetState(), uint32_t(CallContext::CallSuccess));
        EXPECT_FALSE(probe.IsRunning());
        std::vector<uint32_t> times;
        for (const ProbeResult& p : probes)
            times.push_back(p.pingTime);
        EXPECT_EQ(times, c.expected);
        // The clock starts in `WaitFinished`, after `Start`, so a full time-out can measure
        // slightly under 1500 ms, and 1440 is accepted. An early end must stay below 1400, so the
        // two outcomes cannot overlap.
        if (c.waitsForTimeout)
            EXPECT_GE(elapsed, long(timeout) - 60);
        else
            EXPECT_LT(elapsed, long(timeout) - 100);
    }
}

TEST_F(KitUIHostProbe, CancelledOrDeletedCallWritesNothing)
{
    // Two ways to end early: the call itself is cancelled and released, or the probe is cancelled
    // while its call lives on.
    for (bool deleteCall : {false, true})
    {
        SCOPED_TRACE(deleteCall ? "call deleted" : "cancelled");
        FakeEngine engine;
        GatheringURLsRecordList records;
        records.push_back(Record(1, {"prudp:/address=127.0.0.1;port=5001;CVCID=3"}));
        ProbeResultList probes;
        HostProbe::MakeEntries(records, probes);
        HostProbe probe;
        // Allocated on the heap so that it can be released while the probe still exists.
        CallContext* context = new CallContext();
        {
            ScopedCS hold(Core::GetCoreLock());
            ASSERT_TRUE(probe.Start(context, &probes, 300, &engine));
            if (deleteCall)
            {
                // If `Cancel` refuses, the state is set by hand, so the context is no longer in
                // progress when it is released.
                if (!context->Cancel(CallContext::CallCancelled))
                    context->SetState(CallContext::CallCancelled);
                context->Release();
                // Null tells the checks below that the call is gone and must not be touched.
                context = nullptr;
            }
            else
                probe.Cancel();
            // Answers arriving after the end are not read.
            engine.times["127.0.0.1"] = 10;
        }
        // Sleeps 150 ms past the 300 ms time-out, so a late write or completion would have had
        // time to show.
        std::this_thread::sleep_for(std::chrono::milliseconds(450));
        ScopedCS hold(Core::GetCoreLock());
        EXPECT_EQ(probes[0].pingTime, ProbeResult::NoPingTime);
        if (context != nullptr)
        {
            // Cancelling the probe leaves its call in progress, so the test has to end and release
            // the call itself.
            EXPECT_EQ(context->GetState(), uint32_t(CallContext::CallInProgress));
            if (!context->Cancel(CallContext::CallCancelled))
                context->SetState(CallContext::CallCancelled);
            context->Release();
        }
        if (deleteCall)
        {
            // With its call gone, the probe reports that it is done when polled and no longer
            // counts as running.
            EXPECT_TRUE(probe.Poll());
            EXPECT_FALSE(probe.IsRunning());
        }
    }
}
}  // namespace kitUIHostProbeTest
