#include "kit/Services/AccountManagementClient.h"

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/InstanceTable.h"
#include "kit/Core/Data/Message.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Platform.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Services/JobCreateAccount.h"
#include "kit/Services/JobManageAccount.h"

namespace Ostrel
{
const char* const AccountManagementClient::ObsoleteFindByNameRegex =
    "AccountManagementClient::FindByNameRegex(ProtocolCallContext*,qUnsignedInt32,const String&,const "
    "ResultRange&,qList<BasicAccountInfo>*)";
const char* const AccountManagementClient::FindByNameLikeName =
    "AccountManagementClient::FindByNameLike(ProtocolCallContext*,qUnsignedInt32,const String&,const "
    "ResultRange&,qList<BasicAccountInfo>*)";

AccountManagementCommand::~AccountManagementCommand()
{
    WipeText(password);
    WipeText(keyText);
}

bool LookupOrCreateAccountCommand::Execute(ProtocolCallContext* context)
{
    return m_protocol->CallLookupOrCreateAccount(context, m_name, keyText, m_flags, m_email, m_customData,
                                                 m_principalId != nullptr ? &m_principalValue : nullptr);
}

void LookupOrCreateAccountCommand::Deliver()
{
    if (m_principalId != nullptr)
        *m_principalId = m_principalValue;
}

namespace
{
// The caller's Result becomes the context's failure result (the bool form is the base's).
Result* FailureResult(ProtocolCallContext* context, Result* result)
{
    if (context != nullptr && result != nullptr && context->GetState() != CallContext::CallInProgress)
        context->SetFailureResultAddress(result);
    return result;
}

Scheduler* KitScheduler()
{
    Core* core = Core::GetInstance();
    return core != nullptr ? core->GetScheduler() : nullptr;
}

// Starts the caller's context and queues the job made for its call id (under the kit lock held by
// the caller); false, nothing queued, when the context cannot start. A job that cannot be queued
// fails the call it started.
template <class MakeJob>
bool StartJob(ProtocolCallContext* context, MakeJob makeJob)
{
    Scheduler* scheduler = KitScheduler();
    if (context == nullptr || scheduler == nullptr || !context->Start())
        return false;
    Job* job = makeJob(context->GetCallId());
    if (job == nullptr || !scheduler->Queue(job))
    {
        if (job != nullptr)
            job->Release();
        context->SetFailure(Result(JobManageAccount::CallNotStarted));
    }
    return true;
}
}  // namespace

Data* AccountManagementClient::CloneRecord(const Data* record)
{
    if (record == nullptr)
        return nullptr;
    Data* copy = record->CreateInstance();
    if (copy == nullptr)
        return nullptr;
    Message bytes;
    record->WriteTo(bytes);
    Buffer* buffer = bytes.GetBuffer();
    Message back(buffer);
    copy->ExtractFrom(back);
    // The private record's answer passes through these bytes.
    buffer->Wipe();
    return copy;
}

AccountManagementClient::AccountManagementClient() : ServiceClient(AccountManagementService)
{
    m_protocol.SetProtocolId(AccountManagementProtocol::ProtocolId);
}

AccountManagementClient::~AccountManagementClient()
{
    if (m_lastJob != nullptr)
        m_lastJob->Release();
    UnregisterAllProtocols();
}

bool AccountManagementClient::RegisterProtocols()
{
    return RegisterProtocol(&m_protocol);
}

bool AccountManagementClient::AccountMethod2(ProtocolCallContext* context, uint32_t value)
{
    return m_protocol.CallAccountMethod2(context, value);
}

bool AccountManagementClient::AccountMethod3(ProtocolCallContext* context, Result* result, uint32_t value,
                                             const DateTime& date, const String& text)
{
    return m_protocol.CallAccountMethod3(context, value, date, text, FailureResult(context, result));
}

bool AccountManagementClient::AccountMethod5(ProtocolCallContext* context, bool* done, uint32_t value)
{
    return m_protocol.CallAccountMethod5(context, value, FailureFlag(context, done));
}

bool AccountManagementClient::AccountMethod6(ProtocolCallContext* context, uint32_t value, String* text)
{
    return m_protocol.CallAccountMethod6(context, value, text);
}

bool AccountManagementClient::GetAccountData(ProtocolCallContext* context, Result* result, AccountData* account)
{
    return m_protocol.CallGetAccountData(context, FailureResult(context, result), account);
}

bool AccountManagementClient::GetCustomData(ProtocolCallContext* context, bool* done, DataHolder* data)
{
    return m_protocol.CallGetCustomData(context, FailureFlag(context, done), data);
}

bool AccountManagementClient::GetCustomDataOf(ProtocolCallContext* context, bool* done, uint32_t principalId,
                                              DataHolder* data)
{
    return m_protocol.CallGetCustomDataOf(context, principalId, FailureFlag(context, done), data);
}

bool AccountManagementClient::GetCustomDataOfList(ProtocolCallContext* context, bool* done,
                                                  const AccountIdList& principalIds, DataHolderList* data)
{
    return m_protocol.CallGetCustomDataOfList(context, principalIds, FailureFlag(context, done), data);
}

bool AccountManagementClient::AccountMethod11(ProtocolCallContext* context, Result* result, const String& text)
{
    return m_protocol.CallAccountMethod11(context, text, FailureResult(context, result));
}

bool AccountManagementClient::AccountMethod12(ProtocolCallContext* context, Result* result, const String& text)
{
    return m_protocol.CallAccountMethod12(context, text, FailureResult(context, result));
}

bool AccountManagementClient::PutCustomData(ProtocolCallContext* context, Result* result, const DataHolder& publicData,
                                            const DataHolder& privateData)
{
    return m_protocol.CallPutCustomData(context, publicData, privateData, FailureResult(context, result));
}

bool AccountManagementClient::FindByNameRegex(ProtocolCallContext* context, uint32_t value, const String& pattern,
                                              const ResultRange& range, BasicAccountInfoList* found)
{
    ReportObsoleteCall(ObsoleteFindByNameRegex, FindByNameLikeName);
    return m_protocol.CallFindByNameRegex(context, value, pattern, range, found);
}

bool AccountManagementClient::AccountMethod15(ProtocolCallContext* context, uint32_t value, const DateTime& date,
                                              const String& text)
{
    return m_protocol.CallAccountMethod15(context, value, date, text);
}

bool AccountManagementClient::AccountMethod16(ProtocolCallContext* context, uint32_t value, const DateTime& date,
                                              const String& text)
{
    return m_protocol.CallAccountMethod16(context, value, date, text);
}

bool AccountManagementClient::AccountMethod17(ProtocolCallContext* context, const String& text)
{
    return m_protocol.CallAccountMethod17(context, text);
}

bool AccountManagementClient::AccountMethod18(ProtocolCallContext* context, uint32_t value, String* text)
{
    return m_protocol.CallAccountMethod18(context, value, text);
}

bool AccountManagementClient::AccountMethod19(ProtocolCallContext* context, uint32_t value, DateTime* first,
                                              DateTime* second, DateTime* third)
{
    return m_protocol.CallAccountMethod19(context, value, first, second, third);
}

bool AccountManagementClient::AccountMethod20(ProtocolCallContext* context)
{
    return m_protocol.CallAccountMethod20(context, nullptr);
}

bool AccountManagementClient::GetAccountInfo(ProtocolCallContext* context, AccountData* account,
                                             CustomDataHolder<PublicData>* publicData,
                                             CustomDataHolder<PrivateData>* privateData)
{
    return m_protocol.CallGetAccountInfo(context, account, publicData, privateData);
}

bool AccountManagementClient::FindByNameLike(ProtocolCallContext* context, uint32_t value, const String& pattern,
                                             const ResultRange& range, BasicAccountInfoList* found)
{
    return m_protocol.CallFindByNameLike(context, value, pattern, range, found);
}

namespace
{
// The job operations' one road: clones of the holders' records, then the job queued.
}  // namespace

bool AccountManagementClient::StartManageAccount(ProtocolCallContext* context, JobManageAccount::Arguments& arguments,
                                                 const DataHolder* publicData, const DataHolder* privateData,
                                                 const DataHolder* customData)
{
    ScopedCS hold(Core::GetCoreLock());
    AccountManagementCommand* command = arguments.command;
    if (arguments.password == nullptr || context == nullptr || context->GetState() == CallContext::CallInProgress ||
        !arguments.CloneRecords(publicData, privateData, customData))
    {
        delete command;
        return false;
    }
    JobManageAccount* made = nullptr;
    const bool started = StartJob(context, [&](uint32_t callId) -> Job* {
        made = new ("JobManageAccount", 0) JobManageAccount(callId, &m_protocol, arguments);
        return made;
    });
    if (!started)
    {
        arguments.DeleteRecords();
        delete command;
        return false;
    }
    if (m_lastJob != nullptr)
        m_lastJob->Release();
    m_lastJob = made;
    if (m_lastJob != nullptr)
        m_lastJob->AddRef();
    return true;
}

namespace
{
// The arguments every account job takes, into the job's own kind.
template <class Arguments, class Operation>
Arguments OperationArguments(Operation operation, const String& name, const char* password, uint32_t flags,
                             const String& email)
{
    Arguments arguments;
    arguments.operation = operation;
    arguments.name = name;
    arguments.password = password;
    arguments.flags = flags;
    arguments.email = email;
    return arguments;
}

JobManageAccount::Arguments ManageArguments(JobManageAccount::Operation operation, const String& name,
                                            const char* password, uint32_t flags, const String& email)
{
    return OperationArguments<JobManageAccount::Arguments>(operation, name, password, flags, email);
}
}  // namespace

bool AccountManagementClient::CreateAccount(ProtocolCallContext* context, Result* result, const String& name,
                                            const char* password, uint32_t flags, const String& email)
{
    JobManageAccount::Arguments arguments = ManageArguments(JobManageAccount::CreateAccount, name, password, flags, email);
    arguments.result = result;
    return StartManageAccount(context, arguments, nullptr, nullptr, nullptr);
}

bool AccountManagementClient::CreateAccountWithCustomData(ProtocolCallContext* context, const String& name,
                                                          const char* password, uint32_t flags, const String& email,
                                                          const DataHolder* publicData, const DataHolder* privateData)
{
    JobManageAccount::Arguments arguments =
        ManageArguments(JobManageAccount::CreateAccountWithCustomData, name, password, flags, email);
    return StartManageAccount(context, arguments, publicData, privateData, nullptr);
}

bool AccountManagementClient::CustomCreateAccount(ProtocolCallContext* context, const String& name,
                                                  const char* password, uint32_t flags, const String& email,
                                                  const DataHolder* customData, uint32_t* principalId)
{
    JobManageAccount::Arguments arguments =
        ManageArguments(JobManageAccount::CustomCreateAccount, name, password, flags, email);
    arguments.principalId = principalId;
    return StartManageAccount(context, arguments, nullptr, nullptr, customData);
}

bool AccountManagementClient::LookupOrCreateAccount(ProtocolCallContext* context, const String& name,
                                                    const char* password, uint32_t flags, const String& email,
                                                    const DataHolder* customData, uint32_t* principalId)
{
    ScopedCS hold(Core::GetCoreLock());
    AccountOperationArguments custom;
    if (password == nullptr || !custom.CloneRecords(nullptr, nullptr, customData))
        return false;
    JobManageAccount::Arguments arguments = ManageArguments(JobManageAccount::Command, String(), password, 0, String());
    arguments.command = new ("LookupOrCreateAccountCommand", 0)
        LookupOrCreateAccountCommand(&m_protocol, name, email, flags, custom.customData, principalId);
    return StartManageAccount(context, arguments, nullptr, nullptr, nullptr);
}

bool AccountManagementClient::ChangePasswordByGuest(ProtocolCallContext* context, const String& name,
                                                    const String& email, const char* password)
{
    JobManageAccount::Arguments arguments =
        ManageArguments(JobManageAccount::ChangePasswordByGuest, name, password, 0, email);
    return StartManageAccount(context, arguments, nullptr, nullptr, nullptr);
}

bool AccountManagementClient::ChangePassword(ProtocolCallContext* context, bool* done, const char* password)
{
    ScopedCS hold(Core::GetCoreLock());
    JobManageAccount::Arguments arguments = ManageArguments(JobManageAccount::ChangePassword, String(), password, 0, String());
    arguments.done = done;
    // Recorded before the context starts (a context in progress keeps its own).
    FailureFlag(context, done);
    return StartManageAccount(context, arguments, nullptr, nullptr, nullptr);
}

bool AccountManagementClient::UpdateAccount(ProtocolCallContext* context, const char* password, const String& email,
                                            const DataHolder* publicData, const DataHolder* privateData)
{
    JobManageAccount::Arguments arguments = ManageArguments(JobManageAccount::UpdateAccount, String(), password, 0, email);
    return StartManageAccount(context, arguments, publicData, privateData, nullptr);
}

namespace
{
bool StartGuestJob(ProtocolCallContext* context, JobCreateAccount::Arguments& arguments, const DataHolder* publicData,
                   const DataHolder* privateData, const DataHolder* customData)
{
    if (KitScheduler() == nullptr)
        return false;
    ScopedCS instance(GetInstanceLock());
    ScopedCS hold(Core::GetCoreLock());
    if (arguments.guestPassword == nullptr || arguments.password == nullptr || context == nullptr ||
        context->GetState() == CallContext::CallInProgress || !arguments.CloneRecords(publicData, privateData, customData))
        return false;
    const bool started = StartJob(context, [&](uint32_t callId) -> Job* {
        return new ("JobCreateAccount", 0) JobCreateAccount(callId, arguments);
    });
    if (!started)
        arguments.DeleteRecords();
    return started;
}

JobCreateAccount::Arguments GuestArguments(JobCreateAccount::Operation operation, const char* guestPassword,
                                           const String& loginHost, uint16_t loginPort, const String& name,
                                           const char* password, uint32_t flags, const String& email)
{
    JobCreateAccount::Arguments arguments =
        OperationArguments<JobCreateAccount::Arguments>(operation, name, password, flags, email);
    arguments.guestPassword = guestPassword;
    arguments.loginHost = loginHost;
    arguments.loginPort = loginPort;
    return arguments;
}
}  // namespace

bool AccountManagementClient::GuestLoginCreateAccount(ProtocolCallContext* context, const char* guestPassword,
                                                      const String& loginHost, uint16_t loginPort, const String& name,
                                                      const char* password, uint32_t flags, const String& email)
{
    JobCreateAccount::Arguments arguments = GuestArguments(JobCreateAccount::CreateAccount, guestPassword, loginHost,
                                                           loginPort, name, password, flags, email);
    return StartGuestJob(context, arguments, nullptr, nullptr, nullptr);
}

bool AccountManagementClient::GuestLoginCreateAccountWithCustomData(
    ProtocolCallContext* context, const char* guestPassword, const String& loginHost, uint16_t loginPort,
    const String& name, const char* password, uint32_t flags, const String& email, const DataHolder* publicData,
    const DataHolder* privateData)
{
    JobCreateAccount::Arguments arguments = GuestArguments(JobCreateAccount::CreateAccountWithCustomData, guestPassword,
                                                           loginHost, loginPort, name, password, flags, email);
    return StartGuestJob(context, arguments, publicData, privateData, nullptr);
}

bool AccountManagementClient::GuestLoginCustomCreateAccount(ProtocolCallContext* context, const char* guestPassword,
                                                            const String& loginHost, uint16_t loginPort,
                                                            const String& name, const char* password, uint32_t flags,
                                                            const String& email, const DataHolder* customData,
                                                            uint32_t* principalId)
{
    JobCreateAccount::Arguments arguments = GuestArguments(JobCreateAccount::CustomCreateAccount, guestPassword,
                                                           loginHost, loginPort, name, password, flags, email);
    arguments.principalId = principalId;
    return StartGuestJob(context, arguments, nullptr, nullptr, customData);
}

bool AccountManagementClient::GuestLoginChangePasswordByGuest(ProtocolCallContext* context, const char* guestPassword,
                                                              const String& loginHost, uint16_t loginPort,
                                                              const String& name, const String& email,
                                                              const char* password)
{
    JobCreateAccount::Arguments arguments = GuestArguments(JobCreateAccount::ChangePasswordByGuest, guestPassword,
                                                           loginHost, loginPort, name, password, 0, email);
    return StartGuestJob(context, arguments, nullptr, nullptr, nullptr);
}

bool AccountManagementClient::GuestLoginCreateAccountWithCustomData(ProtocolCallContext* context,
                                                                    const ConnectionInfo& settings, const String& name,
                                                                    const char* password, uint32_t flags,
                                                                    const String& email, const DataHolder* publicData,
                                                                    const DataHolder* privateData)
{
    const String& guestPassword = settings.GetGuestPassword();
    return GuestLoginCreateAccountWithCustomData(context, guestPassword.IsNull() ? "" : guestPassword.CStr(),
                                                 settings.GetHost(), settings.GetPort(), name, password, flags, email,
                                                 publicData, privateData);
}

bool AccountManagementClient::GuestLoginChangePasswordByGuest(ProtocolCallContext* context,
                                                              const ConnectionInfo& settings, const String& name,
                                                              const String& email, const char* password)
{
    const String& guestPassword = settings.GetGuestPassword();
    return GuestLoginChangePasswordByGuest(context, guestPassword.IsNull() ? "" : guestPassword.CStr(),
                                           settings.GetHost(), settings.GetPort(), name, email, password);
}

bool AccountInfoCalls::Retrieve(AccountInfo& info, ProtocolCallContext* context, AccountManagementClient* client)
{
    return client != nullptr && client->GetAccountInfo(context, &info.accountData, &info.publicData, &info.privateData);
}

bool AccountInfoCalls::Submit(AccountInfo& info, ProtocolCallContext* context, AccountManagementClient* client)
{
    if (client == nullptr)
        return false;
    // Holders found empty get their default records first.
    info.Public();
    info.Private();
    const char* password = info.password.IsNull() ? "" : info.password.CStr();
    return client->UpdateAccount(context, password, info.accountData.email, &info.publicData, &info.privateData);
}
}  // namespace Ostrel
