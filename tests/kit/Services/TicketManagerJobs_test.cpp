// The ticket store's login and ticket jobs against a service in the same broker (loopback), with
// the key derived at once (threads on) and asynchronously (threads off): the right password keeps
// the user's key, a wrong one is told apart by the login result, a refused login and a failed call
// keep no key; a caller that gave its context up gets no outputs; a ticket answer that does not
// open or names another target stores nothing.

#include <gtest/gtest.h>

#include <string>

#include "../Core/KitTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Plugins/Key.h"
#include "kit/Records/AnyObjectHolder.h"
#include "kit/Records/DataRecord.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Services/Base/TicketGrantingProtocol.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/Security/Ticket.h"
#include "kit/Transport/Security/TicketManager.h"

namespace
{
using Ostrel::Buffer;
using Ostrel::CallContext;
using Ostrel::Key;
using Ostrel::String;

const char* const kJobPassword = "Hurricane-Mk2";

// A service that knows "pilot" (principal 1000) and seals its answers under the pilot's key; a
// ticket request for target 9 is answered with a ticket naming target 8.
// The extra login data a login may carry (LoginEx).
class PilotLoginData : public Ostrel::DataRecord<PilotLoginData>
{
public:
    static const char* const TypeName;
    auto Fields() const { return std::tie(squadron); }
    auto Fields() { return std::tie(squadron); }
    String squadron;
};
const char* const PilotLoginData::TypeName = "PilotLoginData";

class SealingService : public Ostrel::TicketGrantingProtocolServer
{
public:
    SealingService() { Ostrel::KerberosEncryption::DeriveKey(m_key, 1000, kJobPassword); }
    // The squadrons the LoginEx requests named.
    std::vector<std::string> squadrons;

protected:
    void AnswerLoginEx(const String& userName, const Ostrel::DataHolder& loginData, LoginAnswer& answer) override
    {
        const auto* data = dynamic_cast<const PilotLoginData*>(loginData.Get());
        squadrons.emplace_back(data != nullptr ? data->squadron.CStr() : "(none)");
        AnswerLogin(userName, answer);
    }
    void AnswerLogin(const String& userName, LoginAnswer& answer) override
    {
        if (userName == "broken")
        {
            SetOperationResult(Ostrel::Result(0x80010002));
            return;
        }
        if (!(userName == "pilot"))
        {
            answer.result = Ostrel::Result(0x80030064);
            return;
        }
        answer.result = Ostrel::Result(Ostrel::Result::Success);
        answer.principalId = 1000;
        Seal(2, answer.ticket);
        answer.connection.secureUrl = "prudps:/address=127.0.0.1;port=9";
        answer.connection.specialProtocols = {20};
    }
    void AnswerTicket(uint32_t, uint32_t target, Ostrel::Result& result, Buffer& ticketResponse) override
    {
        result = Ostrel::Result(Ostrel::Result::Success);
        if (target == 7)
            ticketResponse.WriteAt("garbage-garbage-garbage", 23, -1);
        else
            Seal(target == 9 ? 8 : target, ticketResponse);
    }

private:
    void Seal(uint32_t target, Buffer& out)
    {
        Ostrel::TicketResponse response;
        response.sessionKey = Key(16);
        response.target = target;
        response.blob.WriteAt("blob", 4, -1);
        Buffer plain;
        response.Write(plain);
        EXPECT_TRUE(Ostrel::KerberosEncryption::Encrypt(plain, out, m_key));
    }
    Key m_key;
};

// A kit core with the threading given, a loopback broker with the service, and the user.
struct TicketJobsRig
{
    explicit TicketJobsRig(bool useThreads) : kit(useThreads)
    {
        EXPECT_TRUE(broker.RegisterProtocol(&client));
        EXPECT_TRUE(broker.RegisterProtocol(&service));
        client.SetLoopback(0, 0);
        user.SetProtocol(&client);
    }
    ~TicketJobsRig()
    {
        broker.UnregisterProtocol(&client);
        broker.UnregisterProtocol(&service);
    }
    kitTest::KitCore kit;
    Ostrel::ProtocolRequestBroker broker;
    Ostrel::TicketGrantingProtocolClient client;
    SealingService service;
    Ostrel::AuthenticationClient user;
};

class KitTicketJobs : public ::testing::TestWithParam<bool>
{
protected:
    TicketJobsRig rig{GetParam()};
    Ostrel::AuthenticationClient& user = rig.user;
};

TEST_P(KitTicketJobs, LoginOutcomes)
{
    struct Case
    {
        const char* name;
        const char* password;
        uint32_t state;
        uint32_t code;
        uint32_t loginResult;
        uint32_t principal;
        bool keyKept;
    };
    const Case cases[] = {
        {"pilot", "wrong", CallContext::CallSuccess, 0x8003006A, 0x80030065, 1000, false},
        {"nobody", kJobPassword, CallContext::CallSuccess, 0x00010001, 0x80030064, 0, false},
        {"broken", kJobPassword, CallContext::CallFailure, 0x80010002, 0x12345678, 77, false},
        {"pilot", kJobPassword, CallContext::CallSuccess, 0x00010001, 0x00010001, 1000, true},
    };
    // The same outcomes with extra login data (LoginEx), which reaches the service.
    Ostrel::AnyDataAdapter::GetInstance()->RegisterPrototype(new PilotLoginData());
    for (const bool extra : {false, true})
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password + (extra ? " / LoginEx" : ""));
        CallContext login;
        Ostrel::Result loginResult(0x12345678);
        uint32_t principal = 77;
        Ostrel::LoginConnectionData connection;
        String message;
        Ostrel::DataHolder loginData(new PilotLoginData());
        static_cast<PilotLoginData*>(loginData.Get())->squadron = "No. 303";
        const size_t exBefore = rig.service.squadrons.size();
        ASSERT_TRUE(user.GetTicketManager().Login(&login, &loginResult, c.name, c.password, &principal, &connection,
                                                  &message, extra ? &loginData : nullptr));
        // The job keeps its own copy of the data.
        loginData.Reset();
        ASSERT_TRUE(login.Wait(10000));
        EXPECT_EQ(login.GetState(), c.state);
        EXPECT_EQ(login.GetResult().GetReturnCode(), c.code);
        EXPECT_EQ(loginResult.GetReturnCode(), c.loginResult);
        EXPECT_EQ(principal, c.principal);
        // The kept key opens what the service seals for the pilot.
        user.SetPrincipalId(1000);
        CallContext acquire;
        Ostrel::Ticket* ticket = nullptr;
        ASSERT_TRUE(user.GetTicketManager().AcquireTicket(&acquire, 1000, 2, &ticket));
        ASSERT_TRUE(acquire.Wait(10000));
        EXPECT_EQ(ticket != nullptr, c.keyKept);
        if (ticket != nullptr)
        {
            EXPECT_EQ(acquire.GetState(), uint32_t(CallContext::CallSuccess));
            user.GetTicketManager().ReleaseTicket(ticket);
        }
        EXPECT_EQ(user.GetTicketManager().GetTicketCount(), 0u);
        ASSERT_EQ(rig.service.squadrons.size(), exBefore + (extra ? 1 : 0));
        if (extra)
        {
            EXPECT_EQ(rig.service.squadrons.back(), "No. 303");
        }
    }
    Ostrel::AnyDataAdapter::GetInstance()->UnregisterPrototype(PilotLoginData::TypeName);
    // An empty holder is nothing to send: no login starts.
    CallContext refused;
    Ostrel::DataHolder empty;
    EXPECT_FALSE(user.GetTicketManager().Login(&refused, nullptr, "pilot", kJobPassword, nullptr, nullptr, nullptr, &empty));
    EXPECT_EQ(refused.GetState(), uint32_t(CallContext::Available));
}

// Single-threaded: the job runs only when the test pumps the scheduler, after the context went.
TEST(KitTicketJobsSingleThreaded, ACallerThatGaveUpGetsNoOutputs)
{
    TicketJobsRig rig(false);
    Ostrel::AuthenticationClient& user = rig.user;
    uint32_t principal = 77;
    Ostrel::Result loginResult(0x12345678);
    {
        CallContext login;
        ASSERT_TRUE(user.GetTicketManager().Login(&login, &loginResult, "pilot", kJobPassword, &principal, nullptr, nullptr));
        // The context goes before the job ran: it is no longer registered.
    }
    // Jobs run in order: once a later login completed, the first one has too.
    CallContext later;
    Ostrel::Result laterResult;
    ASSERT_TRUE(user.GetTicketManager().Login(&later, &laterResult, "pilot", kJobPassword, nullptr, nullptr, nullptr));
    ASSERT_TRUE(later.Wait(10000));
    EXPECT_EQ(laterResult.GetReturnCode(), 0x00010001u);
    EXPECT_EQ(principal, 77u);
    EXPECT_EQ(loginResult.GetReturnCode(), 0x12345678u);
}

TEST_P(KitTicketJobs, TicketAnswersThatMustNotBeStored)
{
    CallContext login;
    Ostrel::Result loginResult;
    ASSERT_TRUE(user.GetTicketManager().Login(&login, &loginResult, "pilot", kJobPassword, nullptr, nullptr, nullptr));
    ASSERT_TRUE(login.Wait(10000));
    ASSERT_EQ(login.GetResult().GetReturnCode(), 0x00010001u);
    for (uint32_t target : {7u, 9u})
    {
        SCOPED_TRACE(target);
        CallContext acquire;
        Ostrel::Ticket* ticket = reinterpret_cast<Ostrel::Ticket*>(&acquire);
        ASSERT_TRUE(user.GetTicketManager().AcquireTicket(&acquire, 1000, target, &ticket));
        ASSERT_TRUE(acquire.Wait(10000));
        EXPECT_EQ(acquire.GetState(), uint32_t(CallContext::CallFailure));
        EXPECT_EQ(acquire.GetResult().GetReturnCode(), 0x00010001u);
        EXPECT_EQ(ticket, nullptr);
        EXPECT_EQ(user.GetTicketManager().GetTicketCount(), 0u);
    }
    // A context in progress cannot start a second job.
    CallContext busy;
    ASSERT_TRUE(busy.Start());
    Ostrel::Ticket* ticket = nullptr;
    EXPECT_FALSE(user.GetTicketManager().AcquireTicket(&busy, 1000, 2, &ticket));
    EXPECT_FALSE(user.GetTicketManager().Login(&busy, nullptr, "pilot", kJobPassword, nullptr, nullptr, nullptr));
    busy.SetSuccess();
}

INSTANTIATE_TEST_SUITE_P(DerivedAtOnceOrAsynchronously, KitTicketJobs, ::testing::Bool());
}  // namespace
