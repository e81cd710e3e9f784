// The account service against twkitserver on 127.0.0.1, driven by the kit's own client: an account
// made through the guest login (guest login, creation, guest logout), refused when its name is
// taken, a guest login that fails, a reset without an answered question refused; the new account
// logs in with its own password, reads back its data without the answer, changes its password, and
// a restart of the server keeps it. The captured kit log and the server's database hold no test
// password, key text or secret answer in clear.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../kit/Transport/TransportTestSupport.h"
#include "KV_AccountStore.h"
#include "TW_KitServer.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Plugins/Key.h"
#include "kit/Services/AccountManagementClient.h"
#include "kit/Services/BackEndServices.h"
#include "kit/Services/JobCreateAccount.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/Socket.h"

namespace kitAccountServiceTest
{
using namespace Ostrel;

const char* const kGuestPassword = "r3kwmpzoqla";
const char* const kPassword = "Galland-JG26";
const char* const kNewPassword = "Galland-JV44";
const char* const kAnswer = "Havana-Cigar";
const char* const kEmail = "dolfo@jg26.example";

std::string FixtureAccounts()
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/kit/fixtures/accounts.txt";
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string KeyTextOf(const char* password)
{
    Key key;
    KerberosEncryption::DeriveInitialHash(key, password);
    return key.ToString().CStr();
}

struct Outcome
{
    uint32_t state = 0;
    uint32_t code = 0;
};

// Waits (bounded) for the context and gives its outcome.
Outcome Await(CallContext& context)
{
    EXPECT_TRUE(context.Wait(60000));
    return {context.GetState(), context.GetResult().GetReturnCode()};
}

class KitServerAccountService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Socket::BindAddress.SetValue("127.0.0.1"));
        char folder[] = "/tmp/twaccountsXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        Core::AcquireInstance();
        Network::Acquire();
        // As the lobby binding does: the account records read back into their own kinds.
        AnyDataAdapter::GetInstance()->RegisterPrototype(new AccountInfoPublicData());
        AnyDataAdapter::GetInstance()->RegisterPrototype(new AccountInfoPrivateData());
    }
    void TearDown() override
    {
        AnyDataAdapter::GetInstance()->UnregisterPrototype(AccountInfoPublicData::TypeName);
        AnyDataAdapter::GetInstance()->UnregisterPrototype(AccountInfoPrivateData::TypeName);
        Network::ReleaseInstance();
        Core::ReleaseInstance();
        Socket::BindAddress.SetValue("0.0.0.0");
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    Outcome CreateThroughGuest(uint16_t port, const char* guestPassword, const char* name)
    {
        DataHolder publicData(new AccountInfoPublicData());
        static_cast<AccountInfoPublicData*>(publicData.Get())->country = "DE";
        AccountInfoPrivateData* secret = new AccountInfoPrivateData();
        secret->secretQuestion = "Favourite smoke?";
        secret->answer = kAnswer;
        DataHolder privateData(secret);
        ProtocolCallContext create;
        // The guest password comes with the connection settings, as the account pages take it.
        const ConnectionInfo settings("127.0.0.1", port, "access key", guestPassword);
        EXPECT_TRUE(AccountManagementClient::GuestLoginCreateAccountWithCustomData(&create, settings, name, kPassword, 32,
                                                                                   kEmail, &publicData, &privateData));
        return Await(create);
    }
    Outcome LogIn(Convene& services, uint16_t port, const char* name, const char* password, Credentials** credentials)
    {
        CallContext login;
        EXPECT_TRUE(services.Login(&login, name, password, "127.0.0.1", port, credentials, nullptr));
        return Await(login);
    }

    std::string m_folder;
};

TEST_F(KitServerAccountService, AnAccountMadeAsGuestLogsInAndOutlivesARestart)
{
    kitTransportTest::LockedLogCapture log;
    EventLog::SetLevel(EventLog::Debug);
    {
        twKitServer::KitServer server({"--accounts", FixtureAccounts(), "--data", m_folder});
        ASSERT_TRUE(server.IsReady());
        const Outcome made = CreateThroughGuest(server.GetPort(), kGuestPassword, "Galland");
        ASSERT_EQ(made.state, uint32_t(CallContext::CallSuccess)) << std::hex << made.code;

        // The name is taken now: the guest is logged out and the caller fails with the code.
        ProtocolCallContext again;
        ASSERT_TRUE(AccountManagementClient::GuestLoginCreateAccount(&again, kGuestPassword, "127.0.0.1",
                                                                     server.GetPort(), "Galland", "other", 32, kEmail));
        const Outcome taken = Await(again);
        EXPECT_EQ(taken.state, uint32_t(CallContext::CallFailure));
        EXPECT_EQ(taken.code, 0x80030066u);
        // A bad name is refused too.
        const Outcome badName = CreateThroughGuest(server.GetPort(), kGuestPassword, "");
        EXPECT_EQ(badName.code, 0x80030064u);

        // A wrong guest password: the login's own failure, no logout of its own.
        const Outcome refused = CreateThroughGuest(server.GetPort(), "not-the-guest", "Molders");
        EXPECT_EQ(refused.state, uint32_t(CallContext::CallFailure));
        EXPECT_NE(refused.code, 0x00010001u);

        // A reset without a right answer in the same guest session changes nothing.
        ProtocolCallContext reset;
        ASSERT_TRUE(AccountManagementClient::GuestLoginChangePasswordByGuest(
            &reset, ConnectionInfo("127.0.0.1", server.GetPort(), "access key", kGuestPassword), "Galland", kEmail,
            "stolen"));
        const Outcome resetOutcome = Await(reset);
        EXPECT_EQ(resetOutcome.state, uint32_t(CallContext::CallFailure));
        EXPECT_EQ(resetOutcome.code, 0x80010006u);

        // The new account logs in with its own password and reads its data back.
        Convene services;
        Credentials* credentials = nullptr;
        const Outcome login = LogIn(services, server.GetPort(), "Galland", kPassword, &credentials);
        ASSERT_EQ(login.state, uint32_t(CallContext::CallSuccess)) << std::hex << login.code;
        AccountManagementClient client;
        ASSERT_TRUE(client.Bind(credentials));
        AccountInfo info;
        ProtocolCallContext retrieve;
        ASSERT_TRUE(AccountInfoCalls::Retrieve(info, &retrieve, &client));
        const Outcome retrieved = Await(retrieve);
        ASSERT_EQ(retrieved.state, uint32_t(CallContext::CallSuccess)) << std::hex << retrieved.code;
        EXPECT_EQ(info.accountData.name, "Galland");
        EXPECT_EQ(info.accountData.email, kEmail);
        EXPECT_EQ(info.GetCountry(), "DE");
        EXPECT_EQ(info.GetSecretQuestion(), "Favourite smoke?");
        EXPECT_EQ(info.GetAnswer(), "");
        // Changing the password; the guest-only reset is refused to a user.
        ProtocolCallContext change;
        bool changed = false;
        ASSERT_TRUE(client.ChangePassword(&change, &changed, kNewPassword));
        EXPECT_EQ(Await(change).state, uint32_t(CallContext::CallSuccess));
        EXPECT_TRUE(changed);
        ProtocolCallContext userReset;
        ASSERT_TRUE(client.ChangePasswordByGuest(&userReset, "wingleader", "", "stolen"));
        EXPECT_EQ(Await(userReset).code, 0x80010006u);
        client.Unbind();
        CallContext logout;
        ASSERT_TRUE(services.Logout(&logout, credentials));
        EXPECT_EQ(Await(logout).state, uint32_t(CallContext::CallSuccess));
    }
    {
        // A restart serves the account with its changed password.
        twKitServer::KitServer again({"--data", m_folder});
        ASSERT_TRUE(again.IsReady());
        Convene services;
        Credentials* credentials = nullptr;
        EXPECT_NE(LogIn(services, again.GetPort(), "Galland", kPassword, &credentials).state,
                  uint32_t(CallContext::CallSuccess));
        const Outcome login = LogIn(services, again.GetPort(), "Galland", kNewPassword, &credentials);
        ASSERT_EQ(login.state, uint32_t(CallContext::CallSuccess)) << std::hex << login.code;
        CallContext logout;
        ASSERT_TRUE(services.Logout(&logout, credentials));
        Await(logout);
    }
    const std::string database = FileBytes(kitServer::KvAccountStore::DatabasePath(m_folder));
    ASSERT_FALSE(database.empty());
    EXPECT_NE(database.find("Galland"), std::string::npos);
    for (const std::string& secret : {std::string(kPassword), std::string(kNewPassword), std::string(kAnswer),
                                      std::string(kGuestPassword), KeyTextOf(kPassword), KeyTextOf(kNewPassword)})
    {
        EXPECT_EQ(database.find(secret), std::string::npos) << "in the database: " << secret;
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line.find(secret), std::string::npos) << "in the kit log: " << line;
    }
}
// The guest job's steps in order, its guest logged out at the end (its back-end object holds no
// credentials), and the caller's outcome.
struct GuestRun
{
    std::vector<std::string> steps;
    bool loggedOut = false;
    Outcome outcome;
};

GuestRun RunGuestJob(const char* guestPassword, uint16_t port, const char* name)
{
    GuestRun run;
    ProtocolCallContext caller;
    if (!caller.Start())
        return run;
    JobCreateAccount::Arguments arguments;
    arguments.operation = JobCreateAccount::CreateAccount;
    arguments.guestPassword = guestPassword;
    arguments.loginHost = "127.0.0.1";
    arguments.loginPort = port;
    arguments.name = name;
    arguments.password = kPassword;
    arguments.email = kEmail;
    JobCreateAccount* job = new JobCreateAccount(caller.GetCallId(), arguments);
    job->AddRef();
    EXPECT_TRUE(Core::GetInstance()->GetScheduler()->Queue(job));
    run.outcome = Await(caller);
    EXPECT_TRUE(job->WaitForCompletion(10000));
    for (const char* step : job->GetSteps())
        run.steps.push_back(step);
    run.loggedOut = job->GetServices()->GetCredentials() == nullptr;
    job->Release();
    return run;
}

TEST_F(KitServerAccountService, TheGuestJobLogsInCreatesAndLogsOutInThatOrder)
{
    twKitServer::KitServer server({"--accounts", FixtureAccounts(), "--data", m_folder});
    ASSERT_TRUE(server.IsReady());
    const std::vector<std::string> whole = {
        "JobCreateAccount::LoginGuest",    "JobCreateAccount::ProcessLoginGuestResult",
        "JobCreateAccount::CreateAccount", "JobCreateAccount::ProcessCreateAccountResult",
        "JobCreateAccount::LogoutGuest",   "JobCreateAccount::ProcessLogoutGuestResult"};
    const GuestRun made = RunGuestJob(kGuestPassword, server.GetPort(), "Rall");
    EXPECT_EQ(made.outcome.state, uint32_t(CallContext::CallSuccess)) << std::hex << made.outcome.code;
    EXPECT_EQ(made.steps, whole);
    EXPECT_TRUE(made.loggedOut);
    // The creation answered a failure: still logged out, the caller fails with it.
    const GuestRun taken = RunGuestJob(kGuestPassword, server.GetPort(), "Rall");
    EXPECT_EQ(taken.outcome.state, uint32_t(CallContext::CallFailure));
    EXPECT_EQ(taken.outcome.code, 0x80030066u);
    EXPECT_EQ(taken.steps, whole);
    EXPECT_TRUE(taken.loggedOut);
    // A refused guest login: no operation and no logout of its own.
    const GuestRun refused = RunGuestJob("wrong", server.GetPort(), "Hahn");
    EXPECT_EQ(refused.outcome.state, uint32_t(CallContext::CallFailure));
    EXPECT_EQ(refused.steps, (std::vector<std::string>{"JobCreateAccount::LoginGuest",
                                                       "JobCreateAccount::ProcessLoginGuestResult"}));
    EXPECT_TRUE(refused.loggedOut);
}
}  // namespace kitAccountServiceTest
