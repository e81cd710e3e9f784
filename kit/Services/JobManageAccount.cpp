#include "kit/Services/JobManageAccount.h"

#include <cstring>

#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Services/AccountManagementClient.h"
#include "kit/Services/AccountManagementProtocol.h"

namespace Ostrel
{
namespace
{
// The key's text for one call; wiped by its owner once the call is built.
class KeyText
{
public:
    explicit KeyText(const Key& key) : text(key.ToString()) {}
    ~KeyText() { WipeText(text); }
    KeyText(const KeyText&) = delete;
    KeyText& operator=(const KeyText&) = delete;
    String text;
};
}  // namespace

bool AccountOperationArguments::CloneRecords(const DataHolder* publicHolder, const DataHolder* privateHolder,
                                             const DataHolder* customHolder)
{
    Data** targets[] = {&publicData, &privateData, &customData};
    const DataHolder* holders[] = {publicHolder, privateHolder, customHolder};
    for (int i = 0; i < 3; ++i)
    {
        *targets[i] = nullptr;
        if (holders[i] == nullptr)
            continue;
        *targets[i] = holders[i]->IsEmpty() ? nullptr : AccountManagementClient::CloneRecord(holders[i]->Get());
        if (*targets[i] == nullptr)
        {
            DeleteRecords();
            return false;
        }
    }
    return true;
}

void AccountOperationArguments::DeleteRecords()
{
    for (Data** record : {&publicData, &privateData, &customData})
    {
        delete *record;
        *record = nullptr;
    }
}

JobManageAccount::JobManageAccount(uint32_t callId, AccountManagementProtocolClient* protocol, Arguments& arguments)
    : JobCallerSteps("JobManageAccount", callId),
      m_protocol(protocol),
      m_name(arguments.name),
      m_password(uint32_t(strlen(arguments.password)) + 1),
      m_flags(arguments.flags),
      m_email(arguments.email),
      m_operation(arguments.operation),
      m_publicData(arguments.publicData),
      m_privateData(arguments.privateData),
      m_customData(arguments.customData),
      m_principalId(arguments.principalId),
      m_result(arguments.result),
      m_done(arguments.done),
      m_command(arguments.command)
{
    m_password.WriteAt(arguments.password, uint32_t(strlen(arguments.password)) + 1, 0);
    SetStep(Step::Of(&JobManageAccount::PasswordInitialHash, "JobManageAccount::PasswordInitialHash"));
}

JobManageAccount::~JobManageAccount()
{
    m_password.Wipe();
    ReleaseResources();
    m_key.Clear();
}

const char* JobManageAccount::OperationName(Operation operation)
{
    switch (operation)
    {
    case CreateAccount: return "CreateAccount";
    case CreateAccountWithCustomData: return "CreateAccountWithCustomData";
    case ChangePassword: return "ChangePassword";
    case UpdateAccount: return "UpdateAccount";
    case ChangePasswordByGuest: return "ChangePasswordByGuest";
    case CustomCreateAccount: return "CustomCreateAccount";
    case Command: return "AccountManagementCommand";
    }
    return "";
}

String JobManageAccount::GetDescription() const
{
    StringStream text;
    text << "JobManageAccount\tOperation: " << OperationName(m_operation) << "\tStep: " << GetStepName();
    return String(text.CStr());
}

bool JobManageAccount::HoldsPassword() const
{
    return m_password.GetLength() != 0;
}

void JobManageAccount::ReleaseResources()
{
    m_publicData.Reset();
    m_privateData.Reset();
    m_customData.Reset();
    m_hash.Cancel(CallContext::CallCancelled);
    delete m_command;
    m_command = nullptr;
}

bool JobManageAccount::EndedWithoutCaller()
{
    if (FindCaller() != nullptr)
        return false;
    m_password.Wipe();
    ReleaseResources();
    CompleteNow();
    return true;
}

void JobManageAccount::FailCaller(uint32_t code)
{
    m_password.Wipe();
    CompleteCaller(CallContext::CallFailure, Result(code), true);
}

void JobManageAccount::PasswordInitialHash()
{
    if (EndedWithoutCaller())
        return;
    const char* password = reinterpret_cast<const char*>(m_password.GetContent());
    if (!KerberosEncryption::DeriveInitialHashAsync(&m_hash, password != nullptr ? password : "", &m_key))
        return FailCaller(CallNotStarted);
    WaitFor(m_hash, Step::Of(&JobManageAccount::PasswordInitialHashCompletion,
                             "JobManageAccount::PasswordInitialHashCompletion"));
}

void JobManageAccount::PasswordInitialHashCompletion()
{
    // The password is not needed past its key.
    m_password.Wipe();
    if (EndedWithoutCaller())
        return;
    if (m_hash.GetState() != CallContext::CallSuccess)
        return SetStep(Step::Of(&JobManageAccount::CompleteJob, "JobManageAccount::CompleteJob"));
    static const char* const callSteps[] = {
        "JobManageAccount::CallCreateAccount",     "JobManageAccount::CallCreateAccountWithCustomData",
        "JobManageAccount::CallChangePassword",    "JobManageAccount::CallUpdateAccount",
        "JobManageAccount::CallChangePasswordByGuest", "JobManageAccount::CallCustomCreateAccount",
        "JobManageAccount::CallAccountManagementCommand"};
    if (m_command != nullptr)
    {
        WipeText(m_command->keyText);
        m_command->keyText = m_key.ToString();
        m_operation = Command;
    }
    SetStep(Step::Of(&JobManageAccount::CallOperation, callSteps[m_operation]));
}

void JobManageAccount::CallOperation()
{
    if (EndedWithoutCaller())
        return;
    m_call.Reset();
    bool started = false;
    {
        const KeyText key(m_key);
        switch (m_operation)
        {
        case CreateAccount:
            m_call.SetFailureResultAddress(&m_resultValue);
            started = m_protocol->CallCreateAccount(&m_call, m_name, key.text, m_flags, m_email, &m_resultValue);
            break;
        case CreateAccountWithCustomData:
            started = m_protocol->CallCreateAccountWithCustomData(&m_call, m_name, key.text, m_flags, m_email,
                                                                  m_publicData, m_privateData);
            break;
        case ChangePassword:
            m_call.SetFailureFlagAddress(&m_doneValue);
            started = m_protocol->CallChangePassword(&m_call, key.text, &m_doneValue);
            break;
        case UpdateAccount:
            started = m_protocol->CallUpdateAccount(&m_call, key.text, m_email, m_publicData, m_privateData);
            break;
        case ChangePasswordByGuest:
            started = m_protocol->CallChangePasswordByGuest(&m_call, m_name, m_email, key.text);
            break;
        case CustomCreateAccount:
            started = m_protocol->CallCustomCreateAccount(&m_call, m_name, key.text, m_flags, m_email, m_customData,
                                                          &m_principalValue);
            break;
        case Command:
            started = m_command != nullptr && m_command->Execute(&m_call);
            break;
        }
    }
    m_key.Clear();
    if (m_command != nullptr)
        WipeText(m_command->keyText);
    if (!started)
        return FailCaller(CallNotStarted);
    WaitFor(m_call, Step::Of(&JobManageAccount::CompleteJob, "JobManageAccount::CompleteJob"));
}

void JobManageAccount::CompleteJob()
{
    if (EndedWithoutCaller())
        return;
    // A failed derivation reports its own failure; otherwise the call's outcome, its out values
    // (or the failure's code and flag) handed over first.
    const bool derived = m_hash.GetState() == CallContext::CallSuccess;
    if (derived && m_call.IsFinished())
    {
        const bool answered = m_call.GetState() == CallContext::CallSuccess;
        if (m_operation == CreateAccount && m_result != nullptr && (answered || m_call.GetState() == CallContext::CallFailure))
            *m_result = m_resultValue;
        if (m_operation == ChangePassword && m_done != nullptr)
            *m_done = answered && m_doneValue;
        if (m_operation == CustomCreateAccount && m_principalId != nullptr && answered)
            *m_principalId = m_principalValue;
        if (m_operation == Command && m_command != nullptr && answered)
            m_command->Deliver();
    }
    const CallContext& outcome = derived ? static_cast<CallContext&>(m_call) : m_hash;
    CompleteCaller(outcome.GetState(), outcome.GetResult(), true);
}
}  // namespace Ostrel
