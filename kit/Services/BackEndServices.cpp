#include "kit/Services/BackEndServices.h"

#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Calls/RemoteLogDeviceServer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Services/JobBackEndServicesLogin.h"
#include "kit/Services/JobBackEndServicesLogout.h"
#include "kit/Services/JobBackEndServicesTerminate.h"
#include "kit/Services/NotificationEventManager.h"
#include "kit/Services/SecureConnectionClient.h"
#include "kit/Services/Base/TicketGrantingProtocol.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/ProtocolRequestBroker.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t kServicesSuccess = 0x00010001;

// Queues the new job (its first reference goes to the scheduler) and keeps one reference in the
// slot; a job that cannot be queued is dropped and fails the caller's context.
void StartJob(Job*& slot, Job* job, CallContext* context)
{
    Core* core = Core::GetInstance();
    Scheduler* scheduler = core != nullptr ? core->GetScheduler() : nullptr;
    if (job == nullptr)
    {
        context->SetFailure(Result(0x8001000D));
        return;
    }
    job->AddRef();
    slot = job;
    if (scheduler == nullptr || !scheduler->Queue(job))
    {
        job->Release();
        slot = nullptr;
        job->Release();
        context->SetFailure(Result(0x8001000D));
    }
}
}  // namespace

BackEndServices::BackEndServices() : m_core(Core::AcquireInstance()), m_network(Network::Acquire()) {}

BackEndServices::~BackEndServices()
{
    if (m_credentials != nullptr)
    {
        EventLog::Log(4, "%s", "BackEndServices is destroyed with valid credentials, a blocking Terminate will now be "
                               "done.  You should call Logout or Terminate prior to the object destruction.");
        CallContext terminate;
        if (Terminate(&terminate))
            terminate.Wait(-1);
    }
    {
        ScopedCS hold(Core::GetCoreLock());
        for (Job** job : {&m_terminateJob, &m_loginJob, &m_logoutJob})
            if (*job != nullptr)
            {
                (*job)->Release();
                *job = nullptr;
            }
        m_terminateCaller = nullptr;
    }
    // Whatever a login left (a terminate that could not run).
    if (m_credentials != nullptr)
    {
        DeleteStreamManager();
        ReleaseCredentials();
    }
    if (m_network != nullptr)
        Network::ReleaseInstance();
    if (m_core != nullptr)
        Core::ReleaseInstance();
}

bool BackEndServices::ForgetFinished(Job*& job)
{
    if (job == nullptr)
        return true;
    if (job->GetState() != JobState::Complete)
        return false;
    job->Release();
    job = nullptr;
    return true;
}

bool BackEndServices::IsLoginOrLogoutRunning() const
{
    ScopedCS hold(Core::GetCoreLock());
    for (Job* job : {m_loginJob, m_logoutJob})
        if (job != nullptr && job->GetState() != JobState::Complete)
            return true;
    return false;
}

bool BackEndServices::CreateCredentials()
{
    StreamManager* manager = nullptr;
    if (m_factory != nullptr)
        manager = m_factory(m_factoryArgument);
    else
    {
        if (m_network == nullptr || m_network->GetTransport() == nullptr ||
            !m_network->GetTransport()->Start().IsSuccess())
            return false;
        manager = new ("ClientStreamManager", 0) ClientStreamManager(StreamType::CVSec);
    }
    // The client takes no incoming connections (no accept flag): only what it connected to talks
    // to it.
    if (manager == nullptr || (!manager->IsStarted() && !manager->Start(m_localPort, m_streamFlag, 0)))
    {
        delete manager;
        return false;
    }
    m_credentials = new ("Credentials", 0) Credentials(0, manager);
    if (m_credentials == nullptr)
    {
        delete manager;
        return false;
    }
    m_ticketGranting = new ("TicketGrantingProtocolClient", 0) TicketGrantingProtocolClient();
    m_authentication = new AuthenticationClient();
    m_secureConnection = new ("SecureConnectionClient", 0) SecureConnectionClient();
    m_authentication->SetProtocol(m_ticketGranting);
    if (m_ticketGranting == nullptr || m_authentication == nullptr ||
        m_secureConnection == nullptr || !manager->GetBroker()->RegisterProtocol(m_ticketGranting))
    {
        DeleteStreamManager();
        ReleaseCredentials();
        return false;
    }
    UpdateRemoteLog();
    return true;
}

StreamManager* BackEndServices::GetStreamManager() const
{
    return m_credentials != nullptr ? m_credentials->GetStreamManager() : nullptr;
}

bool BackEndServices::Login(CallContext* context, Result* result, const String& userName, const char* password,
                            const String& hostName, uint16_t port, Credentials** credentials, String* returnedText,
                            const DataHolder* loginData)
{
    ScopedCS hold(Core::GetCoreLock());
    if (context == nullptr || !ForgetFinished(m_terminateJob) || !ForgetFinished(m_loginJob) ||
        !ForgetFinished(m_logoutJob) || !context->RegisterCall())
        return false;
    if (m_credentials == nullptr && !CreateCredentials())
    {
        context->SetFailure(Result(0x8001000D));
        return true;
    }
    m_credentials->SetUserName(userName);
    m_credentials->SetPassword(password != nullptr ? password : "");
    StartJob(m_loginJob,
             new ("JobBackEndServicesLogin", 0)
                 JobBackEndServicesLogin(this, context->GetCallId(), result, userName, password, hostName, port,
                                         credentials, returnedText, GetEffectiveLoginTimeout(), loginData),
             context);
    return true;
}

bool BackEndServices::Logout(CallContext* context, Credentials* credentials)
{
    ScopedCS hold(Core::GetCoreLock());
    if (!ForgetFinished(m_terminateJob) || !ForgetFinished(m_loginJob))
        return false;
    return LogoutInner(context, credentials);
}

bool BackEndServices::LogoutInner(CallContext* context, Credentials* credentials)
{
    if (context == nullptr || !ForgetFinished(m_logoutJob) || !context->RegisterCall())
        return false;
    if (credentials == nullptr || m_credentials == nullptr)
    {
        context->SetState(CallContext::CallSuccess, Result(kServicesSuccess), true);
        return true;
    }
    StartJob(m_logoutJob, new ("JobBackEndServicesLogout", 0) JobBackEndServicesLogout(this, context->GetCallId(), credentials),
             context);
    return true;
}

bool BackEndServices::LogoutBlocking(Credentials* credentials)
{
    CallContext logout;
    if (!Logout(&logout, credentials))
        return false;
    logout.Wait(-1);
    return logout.GetState() == CallContext::CallSuccess && logout.GetResult().IsSuccess();
}

void BackEndServices::SetPreTerminationHook(PreTerminationHook hook, uint32_t argument, bool enabled)
{
    ScopedCS hold(Core::GetCoreLock());
    m_hook = hook;
    m_hookArgument = argument;
    m_hookEnabled = enabled && hook != nullptr;
}

bool BackEndServices::Terminate(CallContext* context)
{
    ScopedCS hold(Core::GetCoreLock());
    if (context == nullptr || !ForgetFinished(m_terminateJob) || m_terminateCaller != nullptr ||
        !context->RegisterCall())
        return false;
    m_terminateCaller = context;
    if (m_hookEnabled)
    {
        m_hookContext.Reset();
        m_hookContext.AddCompletionHandler(&BackEndServices::RunInnerTerminate, uintptr_t(this), false, true);
        m_hook(&m_hookContext, m_hookArgument);
        return true;
    }
    TerminateInner();
    return true;
}

void BackEndServices::RunInnerTerminate(CallContext*, uintptr_t self)
{
    BackEndServices* services = reinterpret_cast<BackEndServices*>(self);
    ScopedCS hold(Core::GetCoreLock());
    services->TerminateInner();
}

void BackEndServices::TerminateInner()
{
    if (m_terminateCaller == nullptr)
        return;
    StartJob(m_terminateJob,
             new ("JobBackEndServicesTerminate", 0) JobBackEndServicesTerminate(this, m_terminateCaller->GetCallId()),
             m_terminateCaller);
    if (m_terminateJob == nullptr)
        m_terminateCaller = nullptr;
}

void BackEndServices::ReleaseCredentials()
{
    ScopedCS hold(Core::GetCoreLock());
    if (m_credentials == nullptr)
        return;
    m_credentials->Clear();
    m_credentials->Release();
    m_credentials = nullptr;
}

void BackEndServices::DeleteStreamManager()
{
    DeleteClients();
    StreamManager* manager = nullptr;
    {
        ScopedCS hold(Core::GetCoreLock());
        if (m_credentials != nullptr)
            manager = m_credentials->TakeStreamManager();
    }
    delete manager;
}

bool BackEndServices::CreateNotificationServer()
{
    ScopedCS hold(Core::GetCoreLock());
    if (m_notifications != nullptr)
        return true;
    StreamManager* manager = GetStreamManager();
    if (m_credentials == nullptr || manager == nullptr || manager->GetBroker() == nullptr)
        return false;
    m_notifications = new NotificationEventManager();
    m_notifications->TrustCredentials(*m_credentials);
    if (manager->GetBroker()->RegisterProtocol(m_notifications))
        return true;
    delete m_notifications;
    m_notifications = nullptr;
    return false;
}

void BackEndServices::DeleteNotificationServer()
{
    ScopedCS hold(Core::GetCoreLock());
    if (m_notifications == nullptr)
        return;
    if (ProtocolRequestBroker* broker = m_notifications->GetBroker())
        broker->UnregisterProtocol(m_notifications);
    delete m_notifications;
    m_notifications = nullptr;
}

bool BackEndServices::RegisterNotificationHandler(NotificationEventHandler* handler)
{
    ScopedCS hold(Core::GetCoreLock());
    return m_notifications != nullptr && m_notifications->RegisterHandler(handler);
}

bool BackEndServices::UnregisterNotificationHandler(NotificationEventHandler* handler)
{
    ScopedCS hold(Core::GetCoreLock());
    return m_notifications != nullptr && m_notifications->UnregisterHandler(handler);
}

void BackEndServices::DeleteClients()
{
    DeleteNotificationServer();
    ScopedCS hold(Core::GetCoreLock());
    delete m_remoteLog;
        m_remoteLog = nullptr;
        if (m_secureConnection != nullptr)
        {
            m_secureConnection->Unbind();
            delete m_secureConnection;
            m_secureConnection = nullptr;
        }
        if (m_ticketGranting != nullptr && m_ticketGranting->GetBroker() != nullptr)
            m_ticketGranting->GetBroker()->UnregisterProtocol(m_ticketGranting);
        delete m_authentication;
        m_authentication = nullptr;
        delete m_ticketGranting;
        m_ticketGranting = nullptr;
}

void BackEndServices::EnableRemoteLog()
{
    ScopedCS hold(Core::GetCoreLock());
    m_remoteLogEnabled = true;
    UpdateRemoteLog();
}

void BackEndServices::DisableRemoteLog()
{
    ScopedCS hold(Core::GetCoreLock());
    m_remoteLogEnabled = false;
    UpdateRemoteLog();
}

void BackEndServices::UpdateRemoteLog()
{
    StreamManager* manager = GetStreamManager();
    // Only the secure server may ask the client to log: no server before it is connected.
    EndPoint* secure = m_credentials != nullptr ? m_credentials->GetEndPoint(SecureConnectionProtocol::ProtocolId) : nullptr;
    if (m_remoteLogEnabled && m_remoteLog == nullptr && manager != nullptr && secure != nullptr)
    {
        m_remoteLog = new ("RemoteLogDeviceServer", 0) RemoteLogDeviceServer(manager->GetBroker());
        if (m_remoteLog != nullptr)
            m_remoteLog->SetTrustedCaller(secure);
    }
    else if (!m_remoteLogEnabled)
    {
        delete m_remoteLog;
        m_remoteLog = nullptr;
    }
}
}  // namespace Ostrel
