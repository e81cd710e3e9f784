// Call contexts and the register of outstanding calls: states and their moves, the completion
// callbacks, reset, and the register's ids and look-ups within a kit core.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Core/KitTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/SystemComponents.h"

namespace
{
using Ostrel::CallContext;
using Ostrel::CallContextRegister;
using Ostrel::Result;
typedef CallContext CC;

class Mark : public Ostrel::CallbackRoot
{
public:
    Mark(std::vector<std::string>* log, const char* mark, int* deleted = nullptr)
        : m_log(log), m_mark(mark), m_deleted(deleted)
    {
    }
    ~Mark() override
    {
        if (m_deleted != nullptr)
            ++*m_deleted;
    }
    void Call() override { m_log->push_back(m_mark); }

private:
    std::vector<std::string>* m_log;
    const char* m_mark;
    int* m_deleted;
};

TEST(KitCallContext, StateNamesAndTheMovesTheKitAllows)
{
    const struct
    {
        uint32_t state;
        const char* name;
    } names[] = {{0, "Available"}, {1, "CallInProgress"}, {2, "CallSuccess"},
                 {3, "CallFailure"}, {4, "CallCancelled"}, {5, "InvalidState"}};
    for (const auto& n : names)
        EXPECT_STREQ(CC::GetStateName(n.state), n.name);

    for (uint32_t from = 0; from <= 4; ++from)
    {
        for (uint32_t to = 0; to <= 5; ++to)
        {
            const bool allowed = (from == CC::Available && to == CC::CallInProgress) ||
                                 (from == CC::CallInProgress && to >= CC::CallSuccess && to <= CC::CallCancelled) ||
                                 (from >= CC::CallSuccess && from <= CC::CallCancelled && to == CC::Available);
            EXPECT_EQ(CC::CanTransition(from, to), allowed) << from << " -> " << to;
        }
    }
    // A refused move changes nothing: a context never started cannot succeed.
    CallContext context;
    EXPECT_FALSE(context.SetSuccess());
    EXPECT_EQ(context.GetState(), CC::Available);
    EXPECT_EQ(context.GetResult().GetReturnCode(), Result::Failure);
}

TEST(KitCallContext, AFinalStateRunsEveryCallbackOnceInListOrder)
{
    const struct
    {
        uint32_t outcome;
        std::vector<std::string> ran;
    } cases[] = {{CC::CallSuccess, {"front", "first", "second", "success only"}},
                 {CC::CallFailure, {"front", "first", "second"}},
                 {CC::CallCancelled, {"front", "first", "second"}}};
    for (const auto& c : cases)
    {
        std::vector<std::string> log;
        int deleted = 0;
        CallContext context;
        ASSERT_TRUE(context.Start());
        context.AddCompletionCallback(new Mark(&log, "first", &deleted), false, true);
        context.AddCompletionCallback(new Mark(&log, "second", &deleted), false, true);
        context.AddCompletionCallback(new Mark(&log, "success only", &deleted), true, true);
        context.AddCompletionCallback(new Mark(&log, "front", &deleted), false, false);
        EXPECT_EQ(context.GetCallbackCount(), 4u);
        ASSERT_TRUE(context.SetState(c.outcome, Result(0x80050002u), true));
        EXPECT_EQ(log, c.ran);
        EXPECT_EQ(deleted, 4);  // every callback is deleted, run or not
        EXPECT_EQ(context.GetCallbackCount(), 0u);
        EXPECT_EQ(context.GetResult().GetReturnCode(), 0x80050002u);
        // Once finished, a second completion is refused and runs nothing.
        EXPECT_FALSE(context.SetFailure(Result(0x80010004u)));
        EXPECT_EQ(log, c.ran);
    }
}

TEST(KitCallContext, HandlersWithAValueAndTheReleaseOnCompletionFlag)
{
    static uintptr_t s_seen;
    s_seen = 0;
    CallContext* context = new CallContext();
    context->Start();
    context->AddCompletionHandler([](CallContext* done, uintptr_t value) { s_seen = value + done->GetState(); }, 40,
                                  false, true);
    context->SetFlag(CC::FlagReleaseOnCompletion);
    context->AddRef();
    EXPECT_TRUE(context->SetResult(Result(Result::Success)));
    EXPECT_EQ(s_seen, 42u);
    EXPECT_EQ(context->GetRefCount(), 1);  // one reference was given back
    EXPECT_EQ(context->GetState(), CC::CallSuccess);
    context->ClearFlag(CC::FlagReleaseOnCompletion);
    EXPECT_TRUE(context->SetResult(Result(0x80010001u)) == false);  // finished: refused
    context->Release();

    // The flag query: false exactly with flag 8 and without flag 4.
    CallContext flags;
    EXPECT_TRUE(flags.QueryFlag());
    flags.SetFlag(8);
    EXPECT_FALSE(flags.QueryFlag());
    flags.SetFlag(4);
    EXPECT_TRUE(flags.QueryFlag());
}

TEST(KitCallContext, ResetRefusesACallInProgressAndClearsAFinishedOne)
{
    std::vector<std::string> log;
    int deleted = 0;
    CallContext context;
    ASSERT_TRUE(context.Start());
    EXPECT_FALSE(context.Start());  // one call at a time
    Ostrel::ClearError();
    EXPECT_FALSE(context.Reset());
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorInvalidOperation);
    EXPECT_EQ(context.GetState(), CC::CallInProgress);

    context.SetFailure(Result(0x8001000Bu));
    context.SetDeadline(Ostrel::Time(500));
    // A callback added after the end stays until the reset, which drops it unrun.
    context.AddCompletionCallback(new Mark(&log, "late", &deleted), false, true);
    EXPECT_TRUE(context.Reset());
    EXPECT_EQ(context.GetState(), CC::Available);
    EXPECT_EQ(context.GetResult().GetReturnCode(), Result::Failure);
    EXPECT_TRUE(context.GetDeadline().IsNull());
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(context.Reset());  // an available context: nothing to do

    // Start on a finished context resets it first.
    context.Start();
    context.AddCompletionCallback(new Mark(&log, "kept", &deleted), false, true);
    context.SetSuccess();
    context.AddCompletionCallback(new Mark(&log, "dropped", &deleted), false, true);
    EXPECT_TRUE(context.Start());
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(log, std::vector<std::string>({"kept"}));
    context.SetSuccess();
}

TEST(KitCallContextRegister, TheRegisterGivesIdsFrom1AndForgetsFinishedCalls)
{
    kitTest::KitCore kit(false);
    CallContextRegister* calls = CallContextRegister::GetCurrent();
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls, kit.core->GetCallRegister());
    EXPECT_STREQ(calls->GetName().CStr(), "CallContextRegister");
    EXPECT_EQ(kit.core->GetSystemComponents()->GetCore()->FindComponent("CallContextRegister"), calls);

    CallContext first;
    CallContext second;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    EXPECT_EQ(first.GetCallId(), 1u);
    EXPECT_EQ(second.GetCallId(), 2u);
    EXPECT_EQ(calls->Find(1), &first);
    EXPECT_EQ(calls->Find(2), &second);
    EXPECT_EQ(calls->Find(3), nullptr);

    first.SetSuccess();
    EXPECT_EQ(first.GetCallId(), 0u);
    EXPECT_EQ(calls->Find(1), nullptr);
    EXPECT_EQ(calls->GetCount(), 1u);
    // A new call takes the next id, whether or not the earlier ones completed.
    ASSERT_TRUE(first.Start());
    EXPECT_EQ(first.GetCallId(), 3u);
    // A context destroyed while in progress leaves the register.
    {
        CallContext gone;
        gone.Start();
        EXPECT_EQ(calls->Find(4), &gone);
    }
    EXPECT_EQ(calls->Find(4), nullptr);
    first.SetFailure(Result(0x80010004u));
    second.SetState(CC::CallCancelled);
    EXPECT_EQ(calls->GetCount(), 0u);
}

TEST(KitCallContextRegister, CallsStillRegisteredAtTheCoresEndAreCancelled)
{
    kitTest::LogCapture capture;
    Ostrel::EventLog::SetLevel(4);
    std::vector<std::string> log;
    CallContext pending;
    {
        kitTest::KitCore kit(false);
        ASSERT_TRUE(pending.Start());
        pending.AddCompletionCallback(new Mark(&log, "cancelled"), false, true);
    }
    EXPECT_EQ(pending.GetState(), CC::CallCancelled);
    EXPECT_EQ(pending.GetCallId(), 0u);
    EXPECT_EQ(log, std::vector<std::string>({"cancelled"}));
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "(Error) Canceling pending calls on teardown.");

    // Without a core a call starts unregistered.
    CallContext loose;
    ASSERT_TRUE(loose.Start());
    EXPECT_EQ(loose.GetCallId(), 0u);
    loose.SetSuccess();
}
}  // namespace
