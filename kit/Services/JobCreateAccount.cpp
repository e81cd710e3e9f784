#include "kit/Services/JobCreateAccount.h"

#include <cstring>

#include "kit/Services/AccountManagementClient.h"
#include "kit/Services/BackEndServices.h"
#include "kit/Services/JobManageAccount.h"

namespace Ostrel
{
namespace
{
void CopyPassword(Buffer& to, const char* password)
{
    const uint32_t length = uint32_t(strlen(password)) + 1;
    to.Resize(length);
    to.WriteAt(password, length, 0);
}
}  // namespace

JobCreateAccount::JobCreateAccount(uint32_t callId, Arguments& arguments)
    : JobCallerSteps("JobCreateAccount", callId),
      m_loginHost(arguments.loginHost),
      m_loginPort(arguments.loginPort),
      m_name(arguments.name),
      m_flags(arguments.flags),
      m_email(arguments.email),
      m_operation(arguments.operation),
      m_publicData(arguments.publicData),
      m_privateData(arguments.privateData),
      m_customData(arguments.customData),
      m_principalId(arguments.principalId),
      m_overall(Result::Success),
      m_services(new ("JobCreateAccount", 0) Convene()),
      m_client(new ("JobCreateAccount", 0) AccountManagementClient())
{
    CopyPassword(m_guestPassword, arguments.guestPassword);
    CopyPassword(m_password, arguments.password);
    SetStep(Step::Of(&JobCreateAccount::LoginGuest, "JobCreateAccount::LoginGuest"));
}

JobCreateAccount::~JobCreateAccount()
{
    m_guestPassword.Wipe();
    m_password.Wipe();
    delete m_client;
    delete m_services;
}

String JobCreateAccount::GetDescription() const
{
    static const char* const names[] = {"CreateAccount", "CreateAccountWithCustomData", "ChangePasswordByGuest",
                                        "CustomCreateAccount"};
    StringStream text;
    text << "JobCreateAccount\tOperation: " << names[m_operation] << "\tStep: " << GetStepName();
    return String(text.CStr());
}

void JobCreateAccount::LoginGuest()
{
    const char* guestPassword = reinterpret_cast<const char*>(m_guestPassword.GetContent());
    const bool started = m_services->Login(&m_login, String(GuestName), guestPassword, m_loginHost, m_loginPort,
                                           &m_guestCredentials, nullptr);
    // The login job keeps its own copy.
    m_guestPassword.Wipe();
    if (!started)
        return Finish(m_login.GetResult());
    WaitFor(m_login, Step::Of(&JobCreateAccount::ProcessLoginGuestResult, "JobCreateAccount::ProcessLoginGuestResult"));
}

void JobCreateAccount::ProcessLoginGuestResult()
{
    if (m_login.GetState() != CallContext::CallSuccess)
        return Finish(m_login.GetResult());
    static const char* const steps[] = {"JobCreateAccount::CreateAccount", "JobCreateAccount::CreateAccountWithCustomData",
                                        "JobCreateAccount::ChangePasswordByGuest",
                                        "JobCreateAccount::CustomCreateAccount"};
    SetStep(Step::Of(&JobCreateAccount::RunOperation, steps[m_operation]));
}

void JobCreateAccount::RunOperation()
{
    bool started = false;
    if (m_client->Bind(m_guestCredentials))
    {
        switch (m_operation)
        {
        case CreateAccount:
            started = m_client->CreateAccount(&m_operationCall, &m_returnedResult, m_name, PasswordText(), m_flags,
                                              m_email);
            break;
        case CreateAccountWithCustomData:
            started = m_client->CreateAccountWithCustomData(&m_operationCall, m_name, PasswordText(), m_flags, m_email,
                                                            m_publicData.IsEmpty() ? nullptr : &m_publicData,
                                                            m_privateData.IsEmpty() ? nullptr : &m_privateData);
            break;
        case ChangePasswordByGuest:
            started = m_client->ChangePasswordByGuest(&m_operationCall, m_name, m_email, PasswordText());
            break;
        case CustomCreateAccount:
            started = m_client->CustomCreateAccount(&m_operationCall, m_name, PasswordText(), m_flags, m_email,
                                                    m_customData.IsEmpty() ? nullptr : &m_customData, m_principalId);
            break;
        }
    }
    // The client's job holds its own copy.
    m_password.Wipe();
    if (started)
        return WaitFor(m_operationCall, Step::Of(&JobCreateAccount::ProcessCreateAccountResult,
                                                 "JobCreateAccount::ProcessCreateAccountResult"));
    const bool ownCode = m_operation == CreateAccount || m_operation == CustomCreateAccount;
    m_overall = ownCode ? m_operationCall.GetResult() : Result(JobManageAccount::CallNotStarted);
    delete m_client;
    m_client = nullptr;
    SetStep(Step::Of(&JobCreateAccount::LogoutGuest, "JobCreateAccount::LogoutGuest"));
}

void JobCreateAccount::ProcessCreateAccountResult()
{
    if (m_operationCall.GetState() != CallContext::CallSuccess)
        m_overall = m_operationCall.GetResult();
    else if (m_operation == CreateAccount)
        m_overall = m_returnedResult.IsSuccess() ? Result(Result::Success) : m_returnedResult;
    delete m_client;
    m_client = nullptr;
    SetStep(Step::Of(&JobCreateAccount::LogoutGuest, "JobCreateAccount::LogoutGuest"));
}

void JobCreateAccount::LogoutGuest()
{
    if (!m_services->Logout(&m_logout, m_guestCredentials))
        return Finish(m_logout.GetResult());
    WaitFor(m_logout, Step::Of(&JobCreateAccount::ProcessLogoutGuestResult, "JobCreateAccount::ProcessLogoutGuestResult"));
}

void JobCreateAccount::ProcessLogoutGuestResult()
{
    m_guestCredentials = nullptr;
    Finish(m_logout.GetResult());
}

void JobCreateAccount::Finish(const Result& result)
{
    const bool success = result.IsSuccess() && m_overall.IsSuccess();
    CompleteCaller(success ? CallContext::CallSuccess : CallContext::CallFailure, result.IsSuccess() ? m_overall : result,
                   true);
}
}  // namespace Ostrel
