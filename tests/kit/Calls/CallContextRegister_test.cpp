// Cancelling and waiting on call contexts, the failure addresses of a remote call's context, and
// the register's expiry of calls past their deadline, its cancelling of calls on a lost end
// point, its ids at the wrap, and the names of result codes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../Core/KitTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/SystemSetting.h"

namespace
{
using Ostrel::CallContext;
using Ostrel::CallContextRegister;
using Ostrel::ProtocolCallContext;
using Ostrel::Result;
typedef CallContext CC;

class CountingHook : public Ostrel::CallCancelHook
{
public:
    CountingHook(int* cancels, int* deleted) : m_cancels(cancels), m_deleted(deleted) {}
    ~CountingHook() override { ++*m_deleted; }
    void Cancel(CallContext*) override { ++*m_cancels; }

private:
    int* m_cancels;
    int* m_deleted;
};

TEST(KitCallContextCancel, OnlyACallInProgressWithAHookMovesAndOnlyWhereAllowed)
{
    int cancels = 0;
    int deleted = 0;
    CallContext context;
    // Available: nothing to cancel.
    EXPECT_FALSE(context.Cancel(CC::CallCancelled));
    ASSERT_TRUE(context.Start());
    // No hook: refused, still in progress.
    EXPECT_FALSE(context.Cancel(CC::CallCancelled));
    EXPECT_EQ(context.GetState(), CC::CallInProgress);
    context.SetCancelHook(new CountingHook(&cancels, &deleted));
    // A move the kit does not allow.
    EXPECT_FALSE(context.Cancel(CC::Available));
    EXPECT_EQ(context.GetState(), CC::CallInProgress);
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(context.Cancel(CC::CallCancelled));
    EXPECT_EQ(context.GetState(), CC::CallCancelled);
    EXPECT_EQ(context.GetResult().GetReturnCode(), Result::Failure);
    EXPECT_EQ(cancels, 1);
    // Finished: true, the hook is not asked again; a reset deletes it.
    EXPECT_TRUE(context.Cancel(CC::CallCancelled));
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(context.Reset());
    EXPECT_EQ(deleted, 1);

    // A context with a hook that goes while in progress is cancelled first.
    std::vector<uint32_t> seen;
    {
        CallContext gone;
        gone.Start();
        gone.SetCancelHook(new CountingHook(&cancels, &deleted));
        gone.AddCompletionHandler([](CallContext* c, uintptr_t out) { reinterpret_cast<std::vector<uint32_t>*>(out)->push_back(c->GetState()); },
                                  reinterpret_cast<uintptr_t>(&seen), false, true);
    }
    EXPECT_EQ(cancels, 2);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(seen, std::vector<uint32_t>({CC::CallCancelled}));
}

TEST(KitCallContextWait, FinishedAnswersAtOnceInProgressTimesOutAndADispatchMayNotWait)
{
    kitTest::KitCore kit(false);
    CallContext done;
    done.Start();
    done.SetSuccess();
    // The quickest of a few tries (a loaded machine may hold any one up) stays below the sleep.
    auto quickest = std::chrono::steady_clock::duration::max();
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_TRUE(done.Wait(0));
        EXPECT_TRUE(done.Wait(-1));
        quickest = std::min(quickest, std::chrono::steady_clock::now() - t0);
    }
    EXPECT_LT(quickest, std::chrono::milliseconds(5));

    // In progress: one pump, a 10 ms sleep, then the time-out.
    CallContext pending;
    pending.Start();
    Ostrel::ClearError();
    const auto t1 = std::chrono::steady_clock::now();
    EXPECT_FALSE(pending.Wait(0));
    EXPECT_GE(std::chrono::steady_clock::now() - t1, std::chrono::milliseconds(10));
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorTimeout);

    // A wait pumps the scheduler: a job completes the call.
    class Finisher : public Ostrel::Job
    {
    public:
        explicit Finisher(CallContext* context) : m_context(context) {}
        void Execute() override
        {
            m_context->SetSuccess();
            CompleteNow();
        }

    private:
        CallContext* m_context;
    };
    kit.core->GetScheduler()->Queue(new Finisher(&pending));
    Ostrel::ClearError();
    EXPECT_TRUE(pending.Wait(2000));
    EXPECT_EQ(pending.GetState(), CC::CallSuccess);
    EXPECT_NE(Ostrel::GetLastErrorCode(), Ostrel::ErrorTimeout);

    // From inside a dispatch a wait with a time-out is refused.
    class Waiter : public Ostrel::Job
    {
    public:
        explicit Waiter(CallContext* context) : m_context(context) {}
        void Execute() override
        {
            Ostrel::ClearError();
            answered = m_context->Wait(100);
            code = Ostrel::GetLastErrorCode();
            CompleteNow();
        }
        bool answered = true;
        uint32_t code = 0;

    private:
        CallContext* m_context;
    };
    CallContext inside;
    inside.Start();
    Waiter* waiter = new Waiter(&inside);
    waiter->AddRef();
    kit.core->GetScheduler()->Queue(waiter);
    kit.core->GetScheduler()->Dispatch(100, 0);
    EXPECT_FALSE(waiter->answered);
    EXPECT_EQ(waiter->code, Ostrel::ErrorInvalidWait);
    waiter->Release();
    inside.SetSuccess();
}

TEST(KitProtocolCallContext, AFailureWritesTheCallersFlagAndResultOnce)
{
    ProtocolCallContext context;
    bool flag = true;
    Result failure(Result::Success);
    int value = 0;
    ASSERT_TRUE(context.Start());
    context.AddOutValue(&value);
    context.AddOutValue(nullptr);
    EXPECT_EQ(context.GetOutValueCount(), 2u);
    EXPECT_EQ(context.GetOutValue(0), &value);
    EXPECT_EQ(context.GetOutValue(1), nullptr);
    EXPECT_EQ(context.GetOutValue(5), nullptr);
    context.SetFailureFlagAddress(&flag);
    context.SetFailureResultAddress(&failure);
    context.SetFailure(Result(0x80030066u));
    EXPECT_FALSE(flag);
    EXPECT_EQ(failure.GetReturnCode(), 0x80030066u);
    // The addresses are forgotten: the next failure writes nothing.
    flag = true;
    context.Reset();
    EXPECT_EQ(context.GetOutValueCount(), 0u);
    context.Start();
    context.SetFailure(Result(0x80010004u));
    EXPECT_TRUE(flag);
    EXPECT_EQ(failure.GetReturnCode(), 0x80030066u);

    // Flag 2: one reference is given back after the callbacks; the last one deletes.
    static int s_deleted;
    s_deleted = 0;
    class Counted : public ProtocolCallContext
    {
    public:
        ~Counted() override { ++s_deleted; }
    };
    Counted* released = new Counted();
    released->Start();
    released->SetFlag(CC::FlagReleaseOnCompletion);
    released->SetFailure(Result(0x80010004u));
    EXPECT_EQ(s_deleted, 1);
}

class KitCallExpiry : public kitTest::KitClockFixture
{
protected:
    void SetUp() override { clock.now = 200000; }
};

TEST_F(KitCallExpiry, ADeadlineEqualToTheClockHasNotPassedOneMillisecondLaterItHas)
{
    kitTest::KitCore kit(false);
    CallContextRegister* calls = kit.core->GetCallRegister();
    CallContext timed;
    CallContext forever;
    ASSERT_TRUE(timed.Start());
    ASSERT_TRUE(forever.Start());
    const uint64_t deadline = Ostrel::Time::GetTime().GetValue() + 50;
    timed.SetDeadline(Ostrel::Time(deadline));
    clock.now += 50;
    ASSERT_EQ(Ostrel::Time::GetTime().GetValue(), deadline);
    calls->CheckExpiredCalls();
    EXPECT_EQ(timed.GetState(), CC::CallInProgress);
    clock.now += 1;
    calls->CheckExpiredCalls();
    EXPECT_EQ(timed.GetState(), CC::CallFailure);
    EXPECT_EQ(timed.GetResult().GetReturnCode(), 0x8001000Bu);
    EXPECT_EQ(calls->Find(timed.GetCallId()), nullptr);
    // No deadline: never expires.
    clock.now += 100000000;
    calls->CheckExpiredCalls();
    EXPECT_EQ(forever.GetState(), CC::CallInProgress);

    // The periodic job does the same from the scheduler.
    ASSERT_NE(calls->GetExpiryJob(), nullptr);
    EXPECT_EQ(calls->GetExpiryJob()->GetPeriod(), 100u);
    EXPECT_STREQ(calls->GetExpiryJob()->GetDescription().CStr(), "\tArgument: 0");
    CallContext later;
    ASSERT_TRUE(later.Start());
    later.SetDeadline(Ostrel::Time(Ostrel::Time::GetTime().GetValue() + 10));
    clock.step = 20;
    for (int i = 0; i < 200 && later.GetState() == CC::CallInProgress; ++i)
        kit.core->GetScheduler()->Dispatch(0, 0);
    clock.step = 0;
    EXPECT_EQ(later.GetResult().GetReturnCode(), 0x8001000Bu);
    forever.SetSuccess();
}

TEST(KitCallContextRegister, APeriodOfZeroRunsTheExpiryJobOnce)
{
    Ostrel::KitSettings::CallContextRegisterCheckExpiredCalls.SetValue(0);
    {
        kitTest::KitCore kit(false);
        Ostrel::Scheduler* scheduler = kit.core->GetScheduler();
        CallContextRegister::ExpiryJob* job = kit.core->GetCallRegister()->GetExpiryJob();
        ASSERT_NE(job, nullptr);
        scheduler->Dispatch(10, 0);
        EXPECT_EQ(job->GetExecutionCount(), 1u);
        EXPECT_EQ(job->GetState(), Ostrel::JobState::Complete);
        EXPECT_FALSE(scheduler->IsQueued(job));
    }
    Ostrel::KitSettings::CallContextRegisterCheckExpiredCalls.SetValue(100);
}

TEST(KitCallContextRegister, LostEndPointsAndConnectionsFailTheirCalls)
{
    kitTest::KitCore kit(false);
    CallContextRegister* calls = kit.core->GetCallRegister();
    int endPointA = 0;
    int endPointB = 0;
    CallContext onA;
    CallContext onBSameConnection;
    CallContext onBOther;
    for (CallContext* c : {&onA, &onBSameConnection, &onBOther})
        ASSERT_TRUE(c->Start());
    onA.SetEndPoint(&endPointA, 0);
    onBSameConnection.SetEndPoint(&endPointB, 9);
    onBOther.SetEndPoint(&endPointB, 10);
    // Connection id 0: by end point only.
    calls->CancelCalls(&endPointA, 0);
    EXPECT_EQ(onA.GetState(), CC::CallFailure);
    EXPECT_EQ(onA.GetResult().GetReturnCode(), 0x80010004u);
    EXPECT_EQ(onBSameConnection.GetState(), CC::CallInProgress);
    // A connection id matches calls on any end point.
    calls->CancelCalls(nullptr, 9);
    EXPECT_EQ(onBSameConnection.GetState(), CC::CallFailure);
    EXPECT_EQ(onBOther.GetState(), CC::CallInProgress);
    calls->CancelCalls(&endPointB, 0);
    EXPECT_EQ(onBOther.GetState(), CC::CallFailure);
}

TEST(KitCallContextRegister, IdsSkipZeroAndTheIdsStillOutstandingAtTheWrap)
{
    kitTest::KitCore kit(false);
    CallContextRegister* calls = kit.core->GetCallRegister();
    CallContext old;
    calls->SetNextId(1);
    ASSERT_TRUE(old.Start());
    EXPECT_EQ(old.GetCallId(), 1u);
    calls->SetNextId(0xFFFFFFFFu);
    CallContext last;
    CallContext wrapped;
    ASSERT_TRUE(last.Start());
    ASSERT_TRUE(wrapped.Start());
    EXPECT_EQ(last.GetCallId(), 0xFFFFFFFFu);
    EXPECT_EQ(wrapped.GetCallId(), 2u);  // neither 0 nor 1, which is still out
    EXPECT_EQ(calls->Find(1), &old);
    for (CallContext* c : {&old, &last, &wrapped})
        c->SetSuccess();
}

TEST(KitCallContextRegister, TeardownCancelsEveryPendingCallWithOneLogLine)
{
    kitTest::LogCapture capture;
    Ostrel::EventLog::SetLevel(4);
    std::vector<uint32_t> states;
    CallContext a;
    CallContext b;
    {
        kitTest::KitCore kit(false);
        for (CallContext* c : {&a, &b})
        {
            ASSERT_TRUE(c->Start());
            c->AddCompletionHandler([](CallContext* done, uintptr_t out) { reinterpret_cast<std::vector<uint32_t>*>(out)->push_back(done->GetState()); },
                                    reinterpret_cast<uintptr_t>(&states), false, true);
        }
    }
    EXPECT_EQ(states, std::vector<uint32_t>({CC::CallCancelled, CC::CallCancelled}));
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "(Error) Canceling pending calls on teardown.");
}

TEST(KitErrorCodes, NamesOfCodesAndTheirText)
{
    const struct
    {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0x8003006F, "Login - (Facility:Convene, ErrorCode:InvalidOperationInLiveEnvironment) = 0x8003006f"},
        {0x80020001, "Login - 0x80020001"},
        {0x8003006B, "Login - (Facility:Convene, ErrorCode:InvalidPID) = 0x8003006b"},
        {0x0001000B, "Login - (Facility:Core, ErrorCode:Timeout) = 0x1000b"},
        {0x80050002, "Login - (Facility:Transport, ErrorCode:ConnectionFailure) = 0x80050002"},
        {0x8004000A, "Login - (Facility:PythonCore, ErrorCode:ValidationError) = 0x8004000a"},
        {0x80010002, "Login - 0x80010002"},
        {0x80060001, "Login - 0x80060001"},
        // Bits 24 and up play no part in the facility.
        {0x81030001, "Login - (Facility:Convene, ErrorCode:ConnectionFailure) = 0x81030001"},
    };
    for (const auto& c : cases)
    {
        Ostrel::String text;
        Ostrel::FormatErrorCode(text, "Login", c.code);
        EXPECT_STREQ(text.CStr(), c.text);
    }
    // The whole table: 7 Core, 11 Convene, 10 PythonCore and 1 Transport names.
    int named[6] = {};
    for (uint32_t facility = 0; facility < 6; ++facility)
        for (uint32_t code = 0; code < 200; ++code)
            if (Ostrel::GetErrorCodeName((facility << 16) | code) != nullptr)
                ++named[facility];
    EXPECT_EQ(named[1], 7);
    EXPECT_EQ(named[2], 0);
    EXPECT_EQ(named[3], 11);
    EXPECT_EQ(named[4], 10);
    EXPECT_EQ(named[5], 1);
}
}  // namespace
