#pragma once
// An account operation for a caller that is not logged in: a login as "guest" on a back-end object
// of the job's own, the operation through a client of its own bound to the guest's credentials,
// then the guest's logout, in that order. A failed guest login ends the job with its failure and no
// logout (the login undid itself); a failed operation still logs the guest out and reports its own
// failure, unless the logout fails, whose failure is reported instead. The guest session never
// outlives the job. Both password copies are wiped when the job goes.

#include <cstdint>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Records/AccountRecords.h"
#include "kit/Services/JobCallerSteps.h"
#include "kit/Services/JobManageAccount.h"

namespace Ostrel
{
class AccountManagementClient;
class Convene;
class Credentials;

class JobCreateAccount : public JobCallerSteps
{
public:
    enum Operation : uint32_t
    {
        CreateAccount,
        CreateAccountWithCustomData,
        ChangePasswordByGuest,
        CustomCreateAccount
    };
    static constexpr const char* GuestName = "guest";

    struct Arguments : AccountOperationArguments
    {
        Operation operation = CreateAccount;
        const char* guestPassword = "";
        String loginHost;
        uint16_t loginPort = 0;
    };

    JobCreateAccount(uint32_t callId, Arguments& arguments);
    ~JobCreateAccount() override;
    // The operation's name only.
    String GetDescription() const override;
    // The job's own back-end object (its guest login), for tests.
    Convene* GetServices() const { return m_services; }

private:
    void LoginGuest();
    void ProcessLoginGuestResult();
    void RunOperation();
    void ProcessCreateAccountResult();
    void LogoutGuest();
    void ProcessLogoutGuestResult();
    // Completes the caller (when still registered) by the rule of the result and the overall one.
    void Finish(const Result& result);
    const char* PasswordText() const { return reinterpret_cast<const char*>(m_password.GetContent()); }

    Credentials* m_guestCredentials = nullptr;
    Buffer m_guestPassword;
    String m_loginHost;
    uint16_t m_loginPort;
    String m_name;
    Buffer m_password;
    uint32_t m_flags;
    String m_email;
    Operation m_operation;
    DataHolder m_publicData;
    DataHolder m_privateData;
    DataHolder m_customData;
    uint32_t* m_principalId;
    Result m_returnedResult;
    Result m_overall;
    Convene* m_services;
    AccountManagementClient* m_client;
    CallContext m_login;
    ProtocolCallContext m_operationCall;
    CallContext m_logout;
};
}  // namespace Ostrel
