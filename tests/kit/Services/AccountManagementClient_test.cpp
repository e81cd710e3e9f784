// The account-management client over credentials whose secure end point keeps what is sent: every
// password operation derives the key first on the kit scheduler and sends only its hex text, in the
// step order of its job; a caller that drops its context gets no call sent; a second operation on
// a busy context is refused; a refused ChangePassword leaves its flag false; Submit sends the key,
// the e-mail and both custom records but not the name; the obsolete name search warns every call.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "../Calls/CallsTestSupport.h"
#include "../Transport/StreamTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Plugins/KeyDerivation.h"
#include "kit/Plugins/Key.h"
#include "kit/Services/AccountManagementClient.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/StreamManager.h"

namespace
{
using kitCallsTest::Bytes;
using kitCallsTest::FakeEndPoint;
using kitCallsTest::Framed;
using kitCallsTest::Join;
using kitCallsTest::KitString;
using kitCallsTest::Payload;
using kitCallsTest::U32;
using namespace Ostrel;

bool Contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string KeyTextOf(const char* password)
{
    Key key;
    KerberosEncryption::DeriveInitialHash(key, password);
    return key.ToString().CStr();
}

class KitAccountClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        credentials->SetConnectionId(0x77);
        credentials->SetSecureEndPoint(&secure);
        ASSERT_TRUE(client.Bind(credentials));
    }
    void TearDown() override
    {
        client.Unbind();
        credentials->Release();
    }
    // Runs the kit scheduler until the condition holds (bounded in turns).
    bool PumpUntil(const std::function<bool()>& done)
    {
        for (int turn = 0; turn < 2000 && !done(); ++turn)
            core.core->GetScheduler()->Dispatch(5, 0);
        return done();
    }
    void Reply(uint32_t callId, uint32_t method, const Bytes& values)
    {
        Buffer* buffer = kitTest::BufferOf(Framed(Join({{25, 0x01}, U32(callId), U32(0x8000 + method), values})));
        manager.GetBroker()->ProcessMessage(&secure, buffer);
        buffer->Release();
    }
    void Fail(uint32_t callId, uint32_t code)
    {
        Buffer* buffer = kitTest::BufferOf(Framed(Join({{25, 0x00}, U32(code), U32(callId)})));
        manager.GetBroker()->ProcessMessage(&secure, buffer);
        buffer->Release();
    }
    // The call id of the last request (its bytes after the protocol byte).
    uint32_t LastCallId() const
    {
        const Bytes payload = Payload(secure.sent.back());
        return uint32_t(payload[1]) | uint32_t(payload[2]) << 8 | uint32_t(payload[3]) << 16 | uint32_t(payload[4]) << 24;
    }
    uint32_t LastMethod() const
    {
        const Bytes payload = Payload(secure.sent.back());
        return uint32_t(payload[5]) | uint32_t(payload[6]) << 8;
    }
    std::vector<std::string> Steps() const
    {
        std::vector<std::string> steps;
        if (client.GetLastJob() != nullptr)
            for (const char* label : client.GetLastJob()->GetSteps())
                steps.push_back(label);
        return steps;
    }

    kitTest::KitCore core{false};
    kitStreamTest::CaptureTransport transport{9310};
    ClientStreamManager manager{StreamType::CVSec, &transport};
    Credentials* credentials = new Credentials(5, &manager);
    FakeEndPoint secure;
    AccountManagementClient client;
};

TEST_F(KitAccountClient, EveryPasswordOperationSendsOnlyTheKeyTextAfterTheDerivation)
{
    const char* password = "Spitfire-41";
    const std::string keyText = KeyTextOf(password);
    ASSERT_EQ(keyText.size(), 32u);
    EXPECT_TRUE(std::all_of(keyText.begin(), keyText.end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }));
    Result result;
    bool done = true;
    uint32_t principal = 0;
    DataHolder publicData(new AccountInfoPublicData());
    DataHolder privateData(new AccountInfoPrivateData());
    DataHolder custom(new AccountInfoPublicData());
    struct Case
    {
        const char* name;
        uint32_t method;
        std::function<bool(ProtocolCallContext&)> start;
        Bytes reply;
    };
    const Case cases[] = {
        {"CallCreateAccount", 1,
         [&](ProtocolCallContext& c) { return client.CreateAccount(&c, &result, "pilot", password, 32, "p@x"); },
         U32(0x00010001)},
        {"CallCreateAccountWithCustomData", 21,
         [&](ProtocolCallContext& c) {
             return client.CreateAccountWithCustomData(&c, "pilot", password, 32, "p@x", &publicData, &privateData);
         },
         {}},
        {"CallChangePassword", 4, [&](ProtocolCallContext& c) { return client.ChangePassword(&c, &done, password); },
         {1}},
        {"CallUpdateAccount", 23,
         [&](ProtocolCallContext& c) { return client.UpdateAccount(&c, password, "p@x", &publicData, &privateData); },
         {}},
        {"CallChangePasswordByGuest", 24,
         [&](ProtocolCallContext& c) { return client.ChangePasswordByGuest(&c, "pilot", "p@x", password); }, {}},
        {"CallCustomCreateAccount", 26,
         [&](ProtocolCallContext& c) {
             return client.CustomCreateAccount(&c, "pilot", password, 32, "p@x", &custom, &principal);
         },
         U32(1234)},
        {"CallAccountManagementCommand", 27,
         [&](ProtocolCallContext& c) {
             return client.LookupOrCreateAccount(&c, "pilot", password, 32, "p@x", &custom, &principal);
         },
         U32(1235)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = secure.sent.size();
        ProtocolCallContext caller;
        ASSERT_TRUE(c.start(caller));
        EXPECT_EQ(caller.GetState(), CallContext::CallInProgress);
        // Nothing goes out before the derivation has run on the scheduler.
        EXPECT_EQ(secure.sent.size(), before);
        ASSERT_TRUE(PumpUntil([&] { return secure.sent.size() > before; }));
        EXPECT_EQ(LastMethod(), c.method);
        const Bytes payload = Payload(secure.sent.back());
        EXPECT_TRUE(Contains(payload, KitString(keyText)));
        EXPECT_FALSE(Contains(payload, TextBytes(password)));
        Reply(LastCallId(), c.method, c.reply);
        ASSERT_TRUE(PumpUntil([&] { return caller.IsFinished(); }));
        EXPECT_EQ(caller.GetState(), CallContext::CallSuccess);
        EXPECT_EQ(Steps(), (std::vector<std::string>{"JobManageAccount::PasswordInitialHash",
                                                     "JobManageAccount::PasswordInitialHashCompletion",
                                                     std::string("JobManageAccount::") + c.name,
                                                     "JobManageAccount::CompleteJob"}));
        EXPECT_FALSE(client.GetLastJob()->HoldsPassword());
    }
    EXPECT_TRUE(result.IsSuccess());
    EXPECT_TRUE(done);
    EXPECT_EQ(principal, 1235u);
}

TEST_F(KitAccountClient, AnEmptyPasswordSendsThe33ByteKeyText)
{
    ProtocolCallContext caller;
    bool done = false;
    ASSERT_TRUE(client.ChangePassword(&caller, &done, ""));
    ASSERT_TRUE(PumpUntil([&] { return !secure.sent.empty(); }));
    const Bytes payload = Payload(secure.sent.back());
    // Protocol byte, call id, method id, then the string: its 16-bit length 33 and 32 digits + 0.
    ASSERT_EQ(payload.size(), 1u + 4 + 4 + 2 + 33);
    EXPECT_EQ(payload[9], 33);
    EXPECT_EQ(payload.back(), 0);
    EXPECT_EQ(std::string(payload.begin() + 11, payload.end() - 1), KeyTextOf(""));
}

TEST_F(KitAccountClient, ACallerThatDropsItsContextGetsNoCallSent)
{
    {
        ProtocolCallContext dropped;
        DataHolder publicData(new AccountInfoPublicData());
        DataHolder privateData(new AccountInfoPrivateData());
        ASSERT_TRUE(client.CreateAccountWithCustomData(&dropped, "pilot", "pw", 32, "p@x", &publicData, &privateData));
    }
    // A cancelled caller too (the context is then no longer in progress).
    ProtocolCallContext cancelled;
    ASSERT_TRUE(client.CreateAccount(&cancelled, "pilot", "pw", 32, "p@x"));
    const Job* job = client.GetLastJob();
    cancelled.SetState(CallContext::CallCancelled);
    ASSERT_TRUE(PumpUntil([&] { return job->GetState() == JobState::Complete; }));
    for (int turn = 0; turn < 20; ++turn)
        core.core->GetScheduler()->Dispatch(5, 0);
    EXPECT_TRUE(secure.sent.empty());
    EXPECT_EQ(client.GetLastJob()->GetSteps().size(), 1u);

    // A caller gone while its call is out is never written to, whatever the reply brings.
    bool done = false;
    uint32_t principal = 7;
    DataHolder custom(new AccountInfoPublicData());
    uint32_t callId = 0;
    {
        ProtocolCallContext change;
        ASSERT_TRUE(client.ChangePassword(&change, nullptr, "pw"));
        ASSERT_TRUE(PumpUntil([&] { return secure.sent.size() == 1; }));
    }
    {
        ProtocolCallContext change;
        ASSERT_TRUE(client.ChangePassword(&change, &done, "pw"));
        ASSERT_TRUE(PumpUntil([&] { return secure.sent.size() == 2; }));
        callId = LastCallId();
        // Gone without waiting: the flag must keep its value.
        change.SetState(CallContext::CallCancelled);
    }
    Reply(callId, 4, {1});
    ProtocolCallContext lookup;
    ASSERT_TRUE(client.LookupOrCreateAccount(&lookup, "pilot", "pw", 0, "", &custom, &principal));
    ASSERT_TRUE(PumpUntil([&] { return secure.sent.size() == 3; }));
    const uint32_t lookupId = LastCallId();
    lookup.SetState(CallContext::CallCancelled);
    Reply(lookupId, 27, U32(99));
    for (int turn = 0; turn < 20; ++turn)
        core.core->GetScheduler()->Dispatch(5, 0);
    EXPECT_FALSE(done);
    EXPECT_EQ(principal, 7u);
}

TEST_F(KitAccountClient, ABusyContextIsRefusedAndARefusedChangeLeavesItsFlagFalse)
{
    ProtocolCallContext caller;
    DataHolder publicData(new AccountInfoPublicData());
    DataHolder privateData(new AccountInfoPrivateData());
    ASSERT_TRUE(client.UpdateAccount(&caller, "pw", "p@x", &publicData, &privateData));
    EXPECT_FALSE(client.UpdateAccount(&caller, "pw", "p@x", &publicData, &privateData));
    // A holder that is given must hold a record.
    ProtocolCallContext other;
    DataHolder empty;
    EXPECT_FALSE(client.UpdateAccount(&other, "pw", "p@x", &empty, &privateData));
    EXPECT_EQ(other.GetState(), CallContext::Available);
    ASSERT_TRUE(PumpUntil([&] { return !secure.sent.empty(); }));
    Reply(LastCallId(), 23, {});
    ASSERT_TRUE(PumpUntil([&] { return caller.IsFinished(); }));

    ProtocolCallContext change;
    bool done = true;
    ASSERT_TRUE(client.ChangePassword(&change, &done, "new"));
    ASSERT_TRUE(PumpUntil([&] { return secure.sent.size() == 2; }));
    Fail(LastCallId(), 0x80030065);
    ASSERT_TRUE(PumpUntil([&] { return change.IsFinished(); }));
    EXPECT_EQ(change.GetState(), CallContext::CallFailure);
    EXPECT_EQ(change.GetResult().GetReturnCode(), 0x80030065u);
    EXPECT_FALSE(done);

    // A call that cannot start (no end point) fails the caller with 0x8001000D.
    secure.connected = false;
    ProtocolCallContext unsent;
    Result result(Result::Success);
    ASSERT_TRUE(client.CreateAccount(&unsent, &result, "pilot", "pw", 32, "p@x"));
    ASSERT_TRUE(PumpUntil([&] { return unsent.IsFinished(); }));
    EXPECT_EQ(unsent.GetState(), CallContext::CallFailure);
    EXPECT_EQ(unsent.GetResult().GetReturnCode(), 0x8001000Du);
}

// A scheme whose principal-free derivation does not start, or starts and fails with a code.
class FailingDerivation : public KeyDerivation
{
public:
    explicit FailingDerivation(uint32_t code) : m_code(code) {}
    bool DeriveKeyAsync(CallContext*, uint32_t, const char*, Key*) override { return false; }
    Key& DeriveKey(Key& out, uint32_t, const char*) override { return out; }
    bool DeriveInitialHashAsync(CallContext* context, const char*, Key*) override
    {
        if (m_code == 0 || !context->Start())
            return false;
        context->SetFailure(Result(m_code));
        return true;
    }
    Key& DeriveInitialHash(Key& out, const char*) override { return out; }
    bool DeriveKeyFromInitialHashAsync(CallContext*, uint32_t, const Key&, Key*) override { return false; }
    Key& DeriveKeyFromInitialHash(Key& out, uint32_t, const Key&) override { return out; }

private:
    uint32_t m_code;
};

TEST_F(KitAccountClient, AFailedDerivationFailsTheCallerWithNothingSent)
{
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 0x8001000D}, {0x80010007, 0x80010007}};
    for (const auto& [code, expected] : cases)
    {
        SCOPED_TRACE(code);
        FailingDerivation scheme(code);
        KerberosEncryption::SetKeyDerivation(&scheme);
        ProtocolCallContext caller;
        bool done = true;
        const bool started = client.ChangePassword(&caller, &done, "pw");
        const bool finished = started && PumpUntil([&] { return caller.IsFinished(); });
        KerberosEncryption::SetKeyDerivation(nullptr);
        ASSERT_TRUE(finished);
        EXPECT_EQ(caller.GetState(), CallContext::CallFailure);
        EXPECT_EQ(caller.GetResult().GetReturnCode(), expected);
        EXPECT_FALSE(done);
    }
    EXPECT_TRUE(secure.sent.empty());
}

TEST_F(KitAccountClient, SubmitSendsTheKeyTheMailAndBothRecordsButNotTheName)
{
    AccountInfo info;
    info.GetName() = "Hartmann";
    info.SetPassword("Bubi-352");
    info.accountData.email = "erich@jg52.example";
    info.SetAnswer("Usch");
    info.SetSecretQuestion("Wife?");
    info.SetCountry("DE");
    ProtocolCallContext caller;
    ASSERT_TRUE(AccountInfoCalls::Submit(info, &caller, &client));
    ASSERT_TRUE(PumpUntil([&] { return !secure.sent.empty(); }));
    EXPECT_EQ(LastMethod(), 23u);
    const Bytes payload = Payload(secure.sent.back());
    EXPECT_TRUE(Contains(payload, KitString(KeyTextOf("Bubi-352"))));
    EXPECT_TRUE(Contains(payload, KitString("erich@jg52.example")));
    EXPECT_TRUE(Contains(payload, KitString("AccountInfoPublicData")));
    EXPECT_TRUE(Contains(payload, KitString("AccountInfoPrivateData")));
    EXPECT_TRUE(Contains(payload, KitString("DE")));
    EXPECT_FALSE(Contains(payload, TextBytes("Hartmann")));
    EXPECT_FALSE(Contains(payload, TextBytes("Bubi-352")));
    Reply(LastCallId(), 23, {});
    ASSERT_TRUE(PumpUntil([&] { return caller.IsFinished(); }));
    EXPECT_EQ(caller.GetState(), CallContext::CallSuccess);
}

TEST_F(KitAccountClient, FindByNameRegexWarnsEveryCallAndStillSendsMethod14)
{
    kitTest::LogCapture log;
    EventLog::SetLevel(2);
    for (int i = 0; i < 2; ++i)
    {
        ProtocolCallContext regex;
        ASSERT_TRUE(client.FindByNameRegex(&regex, 0, "pil.*", ResultRange(), nullptr));
        EXPECT_EQ(LastMethod(), 14u);
    }
    size_t warnings = 0;
    for (const std::string& line : log.Lines())
        warnings += line.find(std::string("WARNING  Using obsolete API '") + AccountManagementClient::ObsoleteFindByNameRegex +
                              "', use '" + AccountManagementClient::FindByNameLikeName + "' instead") !=
                    std::string::npos;
    EXPECT_EQ(warnings, 2u);
}

TEST_F(KitAccountClient, AForwardedFailureWritesTheRegisteredResult)
{
    ProtocolCallContext caller;
    Result result(Result::Success);
    AccountData account;
    account.name = "kept";
    ASSERT_TRUE(client.GetAccountData(&caller, &result, &account));
    Fail(LastCallId(), 0x80030064);
    EXPECT_EQ(caller.GetState(), CallContext::CallFailure);
    EXPECT_EQ(result.GetReturnCode(), 0x80030064u);
    EXPECT_EQ(account.name, "kept");
}
}  // namespace
