// BackEndServices without a back end, with and without the kit's worker thread: a logout and a
// terminate without credentials complete with success, the pre-termination hook runs first and
// the terminate waits for its context, a second terminate is refused while one runs, and a login
// that cannot reach anything fails at its deadline and leaves nothing behind. The logins against a
// server are tests/tools/kitserver/KitServerBackEnd_test.cpp.

#include <gtest/gtest.h>

#include "../Core/KitTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Services/BackEndServices.h"
#include "kit/Services/JobBackEndServices.h"
#include "kit/Transport/Sockets/Socket.h"

namespace kitBackEndServicesTest
{
using Ostrel::BackEndServices;
using Ostrel::CallContext;

struct HookRecord
{
    int calls = 0;
    uint32_t argument = 0;
    CallContext* context = nullptr;
};
HookRecord s_hook;

void RecordHook(CallContext* context, uint32_t argument)
{
    ++s_hook.calls;
    s_hook.argument = argument;
    s_hook.context = context;
}

class KitBackEndServices : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        s_hook = HookRecord();
        ASSERT_TRUE(Ostrel::Socket::BindAddress.SetValue("127.0.0.1"));
    }
    void TearDown() override { Ostrel::Socket::BindAddress.SetValue("0.0.0.0"); }
    kitTest::KitCore kit{GetParam()};
};

TEST_P(KitBackEndServices, WithoutCredentialsLogoutAndTerminateSucceedAtOnce)
{
    Ostrel::Convene services;
    CallContext logout;
    ASSERT_TRUE(services.Logout(&logout, nullptr));
    EXPECT_EQ(logout.GetState(), uint32_t(CallContext::CallSuccess));
    EXPECT_EQ(logout.GetResult().GetReturnCode(), 0x00010001u);
    EXPECT_TRUE(services.LogoutBlocking(nullptr));

    CallContext terminate;
    ASSERT_TRUE(services.Terminate(&terminate));
    // A second terminate while the first runs is refused, its context untouched. A worker may end
    // the first at any moment, so a second that starts means the first had ended.
    CallContext early;
    if (services.Terminate(&early))
        ASSERT_TRUE(early.Wait(10000));
    else
        EXPECT_EQ(early.GetState(), uint32_t(CallContext::Available));
    ASSERT_TRUE(terminate.Wait(10000));
    EXPECT_EQ(terminate.GetState(), uint32_t(CallContext::CallSuccess));
    EXPECT_EQ(terminate.GetResult().GetReturnCode(), 0x00010001u);
    const auto* job = static_cast<const Ostrel::JobBackEndServices*>(services.GetTerminateJob());
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(job->GetSteps().size(), 2u);
    EXPECT_STREQ(job->GetSteps()[1], "JobBackEndServicesTerminate::StepInitLogoutIfRequired");
    // Once it ended, another one runs.
    CallContext second;
    ASSERT_TRUE(services.Terminate(&second));
    ASSERT_TRUE(second.Wait(10000));
    EXPECT_EQ(second.GetState(), uint32_t(CallContext::CallSuccess));
}

TEST_P(KitBackEndServices, TheHookRunsBeforeTheTerminateAndHoldsItUntilItsContextCompletes)
{
    BackEndServices services;
    services.SetPreTerminationHook(&RecordHook, 41, true);
    CallContext terminate;
    ASSERT_TRUE(services.Terminate(&terminate));
    EXPECT_EQ(s_hook.calls, 1);
    EXPECT_EQ(s_hook.argument, 41u);
    ASSERT_NE(s_hook.context, nullptr);
    EXPECT_EQ(services.GetTerminateJob(), nullptr);
    EXPECT_FALSE(terminate.Wait(200));
    EXPECT_EQ(terminate.GetState(), uint32_t(CallContext::CallInProgress));
    // The hook's work is done: the terminate goes on.
    ASSERT_TRUE(s_hook.context->Start());
    s_hook.context->SetSuccess();
    ASSERT_TRUE(terminate.Wait(10000));
    EXPECT_EQ(terminate.GetState(), uint32_t(CallContext::CallSuccess));
    EXPECT_NE(services.GetTerminateJob(), nullptr);

    // Disabled: no hook.
    services.SetPreTerminationHook(&RecordHook, 41, false);
    CallContext again;
    ASSERT_TRUE(services.Terminate(&again));
    ASSERT_TRUE(again.Wait(10000));
    EXPECT_EQ(s_hook.calls, 1);
}

TEST_P(KitBackEndServices, ALoginThatReachesNothingFailsAtItsDeadlineAndLeavesNothing)
{
    BackEndServices services;
    services.SetLoginTimeout(600);
    CallContext login;
    Ostrel::Result result;
    Ostrel::Credentials* credentials = nullptr;
    // Port 9 (discard) on the loopback: no answer.
    ASSERT_TRUE(services.Login(&login, &result, "wingleader", "password", "127.0.0.1", 9, &credentials, nullptr));
    EXPECT_NE(services.GetCredentials(), nullptr);
    ASSERT_TRUE(login.Wait(20000));
    EXPECT_EQ(login.GetState(), uint32_t(CallContext::CallFailure));
    EXPECT_FALSE(login.GetResult().IsSuccess());
    EXPECT_EQ(result.GetReturnCode(), login.GetResult().GetReturnCode());
    EXPECT_EQ(credentials, nullptr);
    EXPECT_EQ(services.GetCredentials(), nullptr);
    EXPECT_EQ(services.GetStreamManager(), nullptr);
    EXPECT_FALSE(services.IsLoginOrLogoutRunning());
}

INSTANTIATE_TEST_SUITE_P(WorkerThreadOrNot, KitBackEndServices, ::testing::Bool());
}  // namespace kitBackEndServicesTest
