#include "kit/Services/JobBackEndServicesLogout.h"

#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/BackEndServices.h"
#include "kit/Services/SecureConnectionClient.h"
#include "kit/Transport/Reliable/ConnectionManager.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/StreamManager.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t kLogoutSuccess = 0x00010001;
constexpr uint32_t kTerminationPoll = 50;
constexpr uint8_t kSecureProtocol = SecureConnectionProtocol::ProtocolId;

typedef JobBackEndServicesLogout LogoutJob;

// The special end point: the one of the first special protocol, when it is not the secure one.
EndPoint* SpecialEndPoint(const Credentials& credentials)
{
    const std::vector<uint8_t>& special = credentials.GetSpecialProtocols();
    EndPoint* endPoint = special.empty() ? nullptr : credentials.GetEndPoint(special.front());
    return endPoint != credentials.GetEndPoint(kSecureProtocol) ? endPoint : nullptr;
}

void ResetEndPoint(EndPoint* endPoint)
{
    endPoint->SetPrincipalID(0);
    endPoint->SetConnectionID(0);
    endPoint->Release();
}
}  // namespace

JobBackEndServicesLogout::JobBackEndServicesLogout(BackEndServices* services, uint32_t callId, Credentials* credentials)
    : JobBackEndServices("JobBackEndServicesLogout", services, callId), m_credentials(credentials)
{
    m_credentials->AddRef();
    SetStep(Step::Of(&LogoutJob::DisconnectFromSpecialSecureConnection,
                     "JobBackEndServicesLogout::DisconnectFromSpecialSecureConnection"));
}

JobBackEndServicesLogout::~JobBackEndServicesLogout()
{
    m_credentials->Release();
}

void JobBackEndServicesLogout::DisconnectFromSpecialSecureConnection()
{
    SecureConnectionClient* client = m_services->GetSecureConnectionClient();
    if (client == nullptr)
        return SetStep(Step::Of(&LogoutJob::MarkCredentialsInvalid, "JobBackEndServicesLogout::MarkCredentialsInvalid"));
    EndPoint* special = SpecialEndPoint(*m_credentials);
    if (!client->IsConnected())
    {
        if (client->IsDisconnected())
        {
            if (EndPoint* secure = m_credentials->GetEndPoint(kSecureProtocol))
                ResetEndPoint(secure);
            if (special != nullptr)
                ResetEndPoint(special);
            m_credentials->SetSecureEndPoint(nullptr);
            m_credentials->SetSpecialEndPoint(nullptr);
        }
        return SetStep(Step::Of(&LogoutJob::UnregisterAllProtocols, "JobBackEndServicesLogout::UnregisterAllProtocols"));
    }
    if (special == nullptr)
        return SetStep(Step::Of(&LogoutJob::DisconnectFromSecureConnectionService,
                                "JobBackEndServicesLogout::DisconnectFromSecureConnectionService"));
    StreamManager* manager = m_credentials->GetStreamManager();
    if (manager == nullptr || !manager->GetConnectionManager()->Disconnect(&m_disconnection, special))
        return SetStep(Step::Of(&LogoutJob::CompleteLogoutFailure, "JobBackEndServicesLogout::CompleteLogoutFailure"));
    WaitFor(m_disconnection, Step::Of(&LogoutJob::ProcessSpecialDisconnectionResult, "JobBackEndServicesLogout::ProcessSpecialDisconnectionResult"));
}

void JobBackEndServicesLogout::ProcessSpecialDisconnectionResult()
{
    if (m_disconnection.GetState() != CallContext::CallSuccess)
        return SetStep(Step::Of(&LogoutJob::CompleteLogoutFailure, "JobBackEndServicesLogout::CompleteLogoutFailure"));
    m_credentials->SetSpecialEndPoint(nullptr);
    m_disconnection.Reset();
    SetStep(Step::Of(&LogoutJob::DisconnectFromSecureConnectionService,
                     "JobBackEndServicesLogout::DisconnectFromSecureConnectionService"));
}

void JobBackEndServicesLogout::DisconnectFromSecureConnectionService()
{
    SecureConnectionClient* client = m_services->GetSecureConnectionClient();
    if (client == nullptr)
        return SetStep(Step::Of(&LogoutJob::MarkCredentialsInvalid, "JobBackEndServicesLogout::MarkCredentialsInvalid"));
    EndPoint* secure = m_credentials->GetEndPoint(kSecureProtocol);
    StreamManager* manager = m_credentials->GetStreamManager();
    if (!client->IsConnected() && secure == nullptr)
        return SetStep(Step::Of(&LogoutJob::UnregisterAllProtocols, "JobBackEndServicesLogout::UnregisterAllProtocols"));
    const Step next =
        Step::Of(&LogoutJob::ProcessSecConnDisconnectionResult, "JobBackEndServicesLogout::ProcessSecConnDisconnectionResult");
    m_disconnection.Reset();
    if (manager == nullptr || secure == nullptr || !manager->GetConnectionManager()->Disconnect(&m_disconnection, secure))
        return SetStep(next);
    WaitFor(m_disconnection, next);
}

void JobBackEndServicesLogout::ProcessSecConnDisconnectionResult()
{
    if (SecureConnectionClient* client = m_services->GetSecureConnectionClient())
        client->Unbind();
    m_credentials->SetSecureEndPoint(nullptr);
    // The ticket-granting client's end point went with it.
    m_credentials->SetAuthenticationEndPoint(nullptr);
    m_services->DisableRemoteLog();
    SetStep(Step::Of(&LogoutJob::UnregisterAllProtocols, "JobBackEndServicesLogout::UnregisterAllProtocols"));
}

void JobBackEndServicesLogout::UnregisterAllProtocols()
{
    m_services->DeleteNotificationServer();
    SetStep(Step::Of(&LogoutJob::MarkCredentialsInvalid, "JobBackEndServicesLogout::MarkCredentialsInvalid"));
}

void JobBackEndServicesLogout::MarkCredentialsInvalid()
{
    if (m_credentials->GetConnectionId() != 0)
        if (Network* network = Network::GetInstance())
            network->RemovePublicURL(int32_t(m_credentials->GetConnectionId()));
    // The clients made on the stream manager go before it.
    m_services->DeleteClients();
    m_streamManager = m_credentials->TakeStreamManager();
    SetStep(Step::Of(&LogoutJob::TerminateStreamManager, "JobBackEndServicesLogout::TerminateStreamManager"));
}

void JobBackEndServicesLogout::TerminateStreamManager()
{
    if (m_streamManager != nullptr)
        m_streamManager->Terminate();
    SetStep(Step::Of(&LogoutJob::WaitForStreamManagerTermination, "JobBackEndServicesLogout::WaitForStreamManagerTermination"));
}

void JobBackEndServicesLogout::WaitForStreamManagerTermination()
{
    if (m_streamManager != nullptr)
    {
        if (!m_streamManager->IsTerminated())
            return SetWaiting(kTerminationPoll);
        delete m_streamManager;
        m_streamManager = nullptr;
    }
    SetStep(Step::Of(&LogoutJob::CompleteLogout, "JobBackEndServicesLogout::CompleteLogout"));
}

void JobBackEndServicesLogout::CompleteLogout()
{
    m_services->ReleaseCredentials();
    CompleteCaller(CallContext::CallSuccess, Result(kLogoutSuccess), true);
}

void JobBackEndServicesLogout::CompleteLogoutFailure()
{
    m_services->DeleteNotificationServer();
    m_services->DeleteStreamManager();
    m_services->ReleaseCredentials();
    CompleteCaller(CallContext::CallFailure, Result(), false);
}

}  // namespace Ostrel
