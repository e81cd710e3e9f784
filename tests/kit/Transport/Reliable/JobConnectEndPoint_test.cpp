// The connect job without a network: the URLs of one peer ordered against the local ones, the
// share of time each attempt gets, failure when nothing is left to try, a pending resolution
// polled every 100 ms, and a caller that gave up ends the job with nothing reported.

#include "TransportTestSupport.h"

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Transport/Reliable/ConnectionManager.h"
#include "kit/Transport/Reliable/JobConnectEndPoint.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/TransportAdapter.h"

namespace
{
using Ostrel::CallContext;
using Ostrel::JobConnectEndPoint;
using Ostrel::StationURL;
using Ostrel::StationURLList;

std::vector<std::string> Texts(const std::vector<StationURL>& urls)
{
    // The URLs are copied out as text because a failing EXPECT_EQ on string vectors prints both
    // lists, which shows at once which URL is out of place.
    std::vector<std::string> texts;
    for (const StationURL& url : urls)
        texts.emplace_back(url.CStr());
    return texts;
}

TEST(KitJobConnectEndPoint, TheURLsOfOnePeerAreOrderedAgainstTheLocalOnes)
{
    const char* const localA = "prudp:/address=10.0.0.1;port=1;type=1";
    const char* const localB = "prudp:/address=10.0.0.2;port=2;type=1";
    const char* const publicP = "prudp:/address=1.2.3.4;port=3;type=3";
    const char* const publicQ = "prudp:/address=1.2.3.5;port=4;type=2";
    // The cases pin down the ordering. Types 2 and 3 act as public, type 1 as private. A match
    // with a local URL looks at the address alone: port 4 of publicQ against port 7 of the local
    // one still counts as the same address.
    const struct
    {
        const char* what;
        std::vector<const char*> urls;
        std::vector<const char*> local;
        std::vector<const char*> expected;
    } cases[] = {
        {"no public URL: the order stands", {localB, localA}, {"prudp:/address=1.2.3.4;port=9"}, {localB, localA}},
        {"a public URL matching no local address: public ones only", {localA, publicP, localB, publicQ},
         {"prudp:/address=9.9.9.9;port=9"}, {publicP, publicQ}},
        {"behind the same public address: private ones first", {publicP, localA, publicQ, localB},
         {"prudp:/address=1.2.3.4;port=7;type=2"}, {localA, localB, publicP, publicQ}},
        {"the second public URL matches", {publicP, localA, publicQ}, {"prudp:/address=1.2.3.5;port=7"}, {localA, publicP, publicQ}},
        {"URLs of another peer go", {"prudp:/address=10.0.0.1;port=1;CVCID=5", "prudp:/address=10.0.0.3;port=1;CVCID=6",
                                     "prudp:/address=10.0.0.4;port=1", "prudp:/address=10.0.0.5;port=1;CVCID=5"},
         {}, {"prudp:/address=10.0.0.1;port=1;CVCID=5", "prudp:/address=10.0.0.4;port=1", "prudp:/address=10.0.0.5;port=1;CVCID=5"}},
        {"nothing", {}, {}, {}},
    };
    // The first URL's CVCID names the peer in the filtering case: 5 leads, so the URL with 6 goes,
    // while the one without a CVCID stays in its place. Within the private and the public group
    // the given order is kept.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<StationURL> urls;
        for (const char* text : c.urls)
            urls.emplace_back(text);
        StationURLList local;
        for (const char* text : c.local)
            local.emplace_back(text);
        // Works in place: urls is reordered and may shrink, local is only compared with.
        JobConnectEndPoint::OrderURLs(urls, local);
        // The expected texts go through StationURL as well, so both sides are compared in the form
        // CStr() gives and not in the spelling of the table.
        std::vector<std::string> expected;
        for (const char* text : c.expected)
            expected.emplace_back(StationURL(text).CStr());
        EXPECT_EQ(Texts(urls), expected);
    }
}

class KitConnectJob : public kitTest::KitClockFixture
{
protected:
    // Queues a job for the context (started here) and keeps a reference on it.
    JobConnectEndPoint* Queue(Ostrel::ConnectionManager& manager, CallContext& context, const StationURLList& urls, int32_t timeout)
    {
        // The job finds its caller by the call id taken from this context, so the context is
        // started before the id is handed over.
        EXPECT_TRUE(context.Start());
        JobConnectEndPoint* job =
            new JobConnectEndPoint(&manager, context.GetCallId(), nullptr, nullptr, urls, &endPoint, Ostrel::Time::DeadlineFromTimeout(timeout));
        // This reference is taken before queueing, so the tests can still read the job's state
        // after the scheduler has run it to its end. Each test gives it back with Release().
        job->AddRef();
        EXPECT_TRUE(kit.core->GetScheduler()->Queue(job));
        return job;
    }
    // Runs the due jobs on the calling thread. Nothing moves between two calls, so a test can look
    // at each state of the job in turn.
    void Dispatch() { kit.core->GetScheduler()->Dispatch(Ostrel::Scheduler::NoTimeout, 0); }

    kitTest::KitCore kit{false};
    // The job is given the address of this member as its place for the result; it stays null as
    // long as no attempt succeeds.
    Ostrel::EndPoint* endPoint = nullptr;
    const StationURLList three{StationURL("prudp:/address=10.0.0.1;port=1"), StationURL("prudp:/address=10.0.0.2;port=1"),
                               StationURL("prudp:/address=10.0.0.3;port=1")};
};

TEST_F(KitConnectJob, EachAttemptGetsItsShareAndNothingLeftFailsTheCall)
{
    const struct
    {
        const char* what;
        bool direct, routing;
        bool withURLs;
        // The expected share is the whole time divided by techniques times URLs: 12000 / (2 * 3) =
        // 2000, and 12000 / (1 * 3) = 4000 with direct connections only. With no technique or no
        // URL there is nothing to divide by, and the share is 0.
        uint32_t attemptTimeout;
    } cases[] = {
        {"two techniques, three URLs, 12 s", true, true, true, 2000},
        {"direct only", true, false, true, 4000},
        {"no technique", false, false, true, 0},
        {"no URL", true, true, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A manager of its own for each row, as the two techniques are fixed in its constructor.
        Ostrel::ConnectionManager manager(nullptr, c.direct, c.routing);
        CallContext context;
        JobConnectEndPoint* job = Queue(manager, context, c.withURLs ? three : StationURLList(), 12000);
        // Read before the first Dispatch(): the share is already worked out when the job is built.
        EXPECT_EQ(job->GetAttemptTimeout(), c.attemptTimeout);
        Dispatch();
        // No stream takes the URLs: every attempt is passed over at once.
        EXPECT_EQ(job->GetState(), Ostrel::JobState::Complete);
        EXPECT_TRUE(job->GetAttempts().empty());
        // Even with nothing to try the caller hears of it: the context ends in failure with the
        // same code in all four rows, and is not left pending.
        EXPECT_EQ(context.GetState(), CallContext::CallFailure);
        EXPECT_EQ(context.GetResult().GetReturnCode(), 0x80050002u);
        EXPECT_EQ(endPoint, nullptr);
        job->Release();
    }
}

// Leaves every resolution in progress.
class PendingAdapter : public Ostrel::TransportAdapter
{
public:
    // Starts the context and never finishes it. Returning the result of Start() tells the job that
    // the resolution is under way, so it has to wait.
    bool ResolveURL(Ostrel::CallContext* context, StationURL& url) override
    {
        // The count tells a job that polls the running resolution from one that asks for a new one
        // at each poll.
        ++resolutions;
        last = url.CStr();
        return context->Start();
    }
    int resolutions = 0;
    std::string last;
};

TEST_F(KitConnectJob, APendingResolutionIsPolledAndACallerThatGaveUpGetsNothing)
{
    PendingAdapter adapter;
    ASSERT_TRUE(Ostrel::Network::SetTransportAdapter(&adapter));
    Ostrel::ConnectionManager manager(nullptr, true, false);
    // On the heap, unlike in the test above, because the test lets it go while the job is still
    // waiting.
    CallContext* context = new CallContext();
    JobConnectEndPoint* job = Queue(manager, *context, three, -1);
    // A time-out of -1 becomes 0xFFFFFFFF, and one technique with three URLs leaves a third of it:
    // 1431655765 ms.
    EXPECT_EQ(job->GetAttemptTimeout(), 0xFFFFFFFFu / 3) << "an infinite time-out";
    Dispatch();
    EXPECT_EQ(adapter.resolutions, 1);
    EXPECT_EQ(adapter.last, "prudp:/address=10.0.0.1;port=1");
    // Each round checks the wait and then moves the clock by exactly one poll period, which makes
    // the job due again. After five rounds 500 ms have passed and the job is still at its first
    // URL.
    for (int poll = 0; poll < 5; ++poll)
    {
        EXPECT_EQ(job->GetState(), Ostrel::JobState::Waiting);
        EXPECT_EQ(job->GetWaitingDelay(), JobConnectEndPoint::ResolutionPoll);
        EXPECT_EQ(job->GetStep(), JobConnectEndPoint::WaitForURLResolution);
        clock.now += JobConnectEndPoint::ResolutionPoll;
        Dispatch();
    }
    EXPECT_EQ(adapter.resolutions, 1) << "polled, not asked again";
    // The caller's context goes: the next step ends the job.
    context->Release();
    // The job notices the missing caller only when it next runs, so one more poll period has to
    // pass before it can end.
    clock.now += JobConnectEndPoint::ResolutionPoll;
    Dispatch();
    EXPECT_EQ(job->GetState(), Ostrel::JobState::Complete);
    EXPECT_EQ(endPoint, nullptr);
    job->Release();
    // The adapter is a local of this test, so the default one has to be back in place before it
    // goes out of scope. The checks after its installation are EXPECTs, which do not return early
    // and so cannot skip this line.
    Ostrel::Network::SetTransportAdapter(&Ostrel::TransportAdapter::GetDefault());
}
}  // namespace
