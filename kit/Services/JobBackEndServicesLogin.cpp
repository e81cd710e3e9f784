#include "kit/Services/JobBackEndServicesLogin.h"

#include <cstdio>
#include <cstring>

#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Services/BackEndServices.h"
#include "kit/Services/SecureConnectionClient.h"
#include "kit/Transport/Reliable/ConnectionManager.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Security/JobConnectSecureEndPoint.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/StreamManager.h"
#include "kit/Transport/StreamSettings.h"
#include "kit/Transport/Security/TicketManager.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t kLoginSuccess = 0x00010001;
constexpr uint32_t kInvalidArgument = 0x8001000A;
constexpr uint32_t kNotStarted = 0x8001000D;
constexpr uint32_t kAlreadyAuthenticated = 0x80030001;
constexpr uint32_t kNotConnected = 0x80030002;
constexpr uint8_t kServerStreamId = 1;
constexpr int32_t kPublicType = 2;

typedef JobBackEndServicesLogin LoginJob;

// A server URL the login may go to: the sealed scheme with an address and a port.
bool IsServerURL(const StationURL& url)
{
    const String address = url.GetAddress();
    return url.IsValid() && url.GetURLType() == StationURL::PRUDPS && address.CStr() != nullptr &&
           address.CStr()[0] != '\0' && url.GetPort() != 0;
}

bool IsEmpty(const String& text)
{
    return text.CStr() == nullptr || text.CStr()[0] == '\0';
}
}  // namespace

JobBackEndServicesLogin::JobBackEndServicesLogin(BackEndServices* services, uint32_t callId, Result* result,
                                                 const String& userName, const char* password, const String& hostName,
                                                 uint16_t port, Credentials** credentials, String* returnedText,
                                                 uint32_t timeout, const DataHolder* loginData)
    : JobBackEndServices("JobBackEndServicesLogin", services, callId),
      m_userName(userName),
      m_password(password != nullptr ? uint32_t(strlen(password)) + 1 : 0),
      m_hostName(hostName),
      m_port(port),
      m_credentialsOut(credentials),
      m_resultOut(result),
      m_textOut(returnedText),
      m_loginData(loginData),
      m_deadline(Time::DeadlineFromTimeout(int32_t(timeout)))
{
    if (password != nullptr)
        m_password.WriteAt(password, uint32_t(strlen(password)) + 1, 0);
    if (m_credentialsOut != nullptr)
        *m_credentialsOut = nullptr;
    SetStep(Step::Of(&LoginJob::ValidateArguments, "JobBackEndServicesLogin::ValidateArguments"));
}

JobBackEndServicesLogin::~JobBackEndServicesLogin()
{
    m_password.Wipe();
    Credentials::WipeText(m_userName);
}

int32_t JobBackEndServicesLogin::TimeLeft() const
{
    const int32_t left = Time::TimeoutUntilDeadline(m_deadline);
    return left > 0 ? left : 1;
}

bool JobBackEndServicesLogin::ConnectTo(const StationURL& url, EndPoint** out, Buffer* connectData, Buffer* response)
{
    StreamManager* manager = m_services->GetStreamManager();
    if (manager == nullptr)
        return false;
    m_connection.Reset();
    StationURLList urls;
    urls.push_back(url);
    return manager->GetConnectionManager()->Connect(&m_connection, connectData, response, urls, out, TimeLeft());
}

void JobBackEndServicesLogin::CloseEndPoint(EndPoint*& endPoint)
{
    if (endPoint == nullptr)
        return;
    endPoint->Release();
    endPoint = nullptr;
}

void JobBackEndServicesLogin::ValidateArguments()
{
    if (IsEmpty(m_userName) || m_password.GetLength() == 0)
        return Finish(Result(kInvalidArgument));
    SetStep(Step::Of(&LoginJob::ConnectToAuthenticationService, "JobBackEndServicesLogin::ConnectToAuthenticationService"));
}

void JobBackEndServicesLogin::ConnectToAuthenticationService()
{
    // The sealed form of the authentication server's stream: only sealed connections are made.
    StationURL url("prudps:/");
    if (!url.SetAddress(m_hostName.CStr() != nullptr ? m_hostName.CStr() : ""))
        return Finish(Result(kInvalidArgument));
    url.SetPort(m_port);
    url.SetStreamType(int32_t(StreamType::CVSec));
    url.SetStreamID(kServerStreamId);
    url.SetParamInt("type", kPublicType);
    if (!ConnectTo(url, &m_authentication, nullptr, nullptr))
        return Finish(Result(kNotStarted));
    WaitFor(m_connection, Step::Of(&LoginJob::ProcessAuthConnectionResult, "JobBackEndServicesLogin::ProcessAuthConnectionResult"));
}

void JobBackEndServicesLogin::ProcessAuthConnectionResult()
{
    Credentials* credentials = m_services->GetCredentials();
    if (m_connection.GetState() != CallContext::CallSuccess || credentials == nullptr || m_authentication == nullptr)
    {
        CloseEndPoint(m_authentication);
        return Finish(m_connection.GetState() == CallContext::CallSuccess ? Result(kNotConnected) : m_connection.GetResult());
    }
    credentials->SetAuthenticationEndPoint(m_authentication);
    m_services->GetAuthenticationClient()->SetCredentials(credentials);
    SetStep(Step::Of(&LoginJob::Authenticate, "JobBackEndServicesLogin::Authenticate"));
}

void JobBackEndServicesLogin::Authenticate()
{
    AuthenticationClient* client = m_services->GetAuthenticationClient();
    Credentials* credentials = m_services->GetCredentials();
    if (credentials->GetPrincipalId() != 0)
        return Finish(Result(kAlreadyAuthenticated));
    if (client == nullptr || !client->IsConnected())
        return Finish(Result(kNotConnected));
    m_protocol.Reset();
    m_protocol.SetDeadline(m_deadline);
    const char* password = reinterpret_cast<const char*>(m_password.GetContent());
    const bool started =
        client->Login(&m_protocol, &m_outcome, m_userName, password, &m_connectionData, &m_text, m_loginData);
    m_password.Wipe();
    if (!started)
        return Finish(Result(kNotStarted));
    WaitFor(m_protocol, Step::Of(&LoginJob::ProcessAuthenticationResult, "JobBackEndServicesLogin::ProcessAuthenticationResult"));
}

void JobBackEndServicesLogin::ProcessAuthenticationResult()
{
    if (m_protocol.GetState() != CallContext::CallSuccess)
        return Finish(m_protocol.GetResult());
    if (!m_outcome.IsSuccess())
        return Finish(m_outcome);
    // A login the key did not confirm (the call's own result) is no login.
    if (!m_protocol.GetResult().IsSuccess())
        return Finish(m_protocol.GetResult());
    Credentials* credentials = m_services->GetCredentials();
    m_principal = m_services->GetAuthenticationClient()->GetPrincipalId();
    credentials->SetPrincipalId(m_principal);
    SetStep(Step::Of(&LoginJob::ConnectToSecureConnectionService, "JobBackEndServicesLogin::ConnectToSecureConnectionService"));
}

void JobBackEndServicesLogin::ConnectToSecureConnectionService()
{
    Credentials* credentials = m_services->GetCredentials();
    if (credentials->GetPrincipalId() == BackEndServices::SecureServerPrincipal)
    {
        credentials->SetConnectionId(1);
        return SetStep(Step::Of(&LoginJob::CompleteLogin, "JobBackEndServicesLogin::CompleteLogin"));
    }
    if (!IsEmpty(m_connectionData.secureUrl))
        m_secureUrl = StationURL(m_connectionData.secureUrl);
    else
    {
        char text[StationURL::MaxTextLength + 1];
        snprintf(text, sizeof(text), "prudps:/address=%s;port=%d;stream=%d;sid=%d;PID=%d;CID=1;type=%d",
                 m_hostName.CStr() != nullptr ? m_hostName.CStr() : "", int(m_port) + 1, int(StreamType::CVSec),
                 int(kServerStreamId), int(BackEndServices::SecureServerPrincipal), int(kPublicType));
        m_secureUrl = StationURL(text);
    }
    // A server's answer naming no sealed server address connects nowhere.
    if (!IsServerURL(m_secureUrl))
        return Finish(Result(kInvalidArgument));
    // The secure connect shows a ticket for the secure server and checks its answer.
    if (!JobConnectSecureEndPoint::Start(&m_connection, *m_services->GetAuthenticationClient(), nullptr, m_secureUrl,
                                         &m_secure, TimeLeft()))
        return Finish(Result(kNotStarted));
    WaitFor(m_connection,
            Step::Of(&LoginJob::ProcessSecConnConnectionResult, "JobBackEndServicesLogin::ProcessSecConnConnectionResult"));
}

Result JobBackEndServicesLogin::ConnectFailure() const
{
    return m_connection.GetState() == CallContext::CallSuccess ? Result(kNotConnected) : m_connection.GetResult();
}

void JobBackEndServicesLogin::ProcessSecConnConnectionResult()
{
    if (m_connection.GetState() != CallContext::CallSuccess || m_secure == nullptr)
    {
        CloseEndPoint(m_secure);
        return Finish(ConnectFailure());
    }
    Credentials* credentials = m_services->GetCredentials();
    credentials->SetSecureEndPoint(m_secure);
    m_services->GetSecureConnectionClient()->Bind(credentials);
    {
        ScopedCS hold(Core::GetCoreLock());
        m_services->UpdateRemoteLog();
    }
    SetStep(Step::Of(&LoginJob::ConnectToSpecialConnection, "JobBackEndServicesLogin::ConnectToSpecialConnection"));
}

void JobBackEndServicesLogin::ConnectToSpecialConnection()
{
    if (IsEmpty(m_connectionData.specialUrl))
        return SetStep(Step::Of(&LoginJob::RegisterURLs, "JobBackEndServicesLogin::RegisterURLs"));
    m_specialUrl = StationURL(m_connectionData.specialUrl);
    if (!IsServerURL(m_specialUrl))
        return Finish(Result(kInvalidArgument));
    m_connection.Reset();
    if (!JobConnectSecureEndPoint::Start(&m_connection, *m_services->GetAuthenticationClient(), nullptr, m_specialUrl,
                                         &m_special, TimeLeft()))
        return Finish(Result(kNotStarted));
    WaitFor(m_connection, Step::Of(&LoginJob::ProcessSpecialConnResult, "JobBackEndServicesLogin::ProcessSpecialConnResult"));
}

void JobBackEndServicesLogin::ProcessSpecialConnResult()
{
    if (m_connection.GetState() != CallContext::CallSuccess || m_special == nullptr)
    {
        CloseEndPoint(m_special);
        return Finish(ConnectFailure());
    }
    Credentials* credentials = m_services->GetCredentials();
    credentials->SetSpecialEndPoint(m_special);
    credentials->SetSpecialProtocols(m_connectionData.specialProtocols);
    SetStep(Step::Of(&LoginJob::RegisterURLs, "JobBackEndServicesLogin::RegisterURLs"));
}

void JobBackEndServicesLogin::RegisterURLs()
{
    m_protocol.Reset();
    m_protocol.SetDeadline(m_deadline);
    m_outcome = Result();
    if (!m_services->GetSecureConnectionClient()->RegisterURLs(&m_protocol, &m_outcome, &m_publicUrl))
        return Finish(Result(kNotStarted));
    WaitFor(m_protocol, Step::Of(&LoginJob::CompleteLogin, "JobBackEndServicesLogin::CompleteLogin"));
}

void JobBackEndServicesLogin::CompleteLogin()
{
    Credentials* credentials = m_services->GetCredentials();
    if (credentials->GetPrincipalId() != BackEndServices::SecureServerPrincipal)
    {
        if (m_protocol.GetState() != CallContext::CallSuccess)
            return Finish(m_protocol.GetResult());
        if (!m_outcome.IsSuccess())
            return Finish(m_outcome);
        credentials->SetConnectionId(m_services->GetSecureConnectionClient()->GetRegisteredConnectionId());
    }
    m_publicUrl.SetCVConnectionID(int32_t(credentials->GetConnectionId()));
    if (Network* network = Network::GetInstance())
        network->AddPublicURL(m_publicUrl);
    m_services->CreateNotificationServer();
    SetStep(Step::Of(&LoginJob::DisconnectFromAuthenticationService, "JobBackEndServicesLogin::DisconnectFromAuthenticationService"));
}

void JobBackEndServicesLogin::DisconnectFromAuthenticationService()
{
    StreamManager* manager = m_services->GetStreamManager();
    m_connection.Reset();
    m_connection.SetDeadline(m_deadline);
    if (manager == nullptr || !manager->GetConnectionManager()->Disconnect(&m_connection, m_authentication))
    {
        // Left connected: the end point goes with its use, the calls move to the secure one.
        Credentials* credentials = m_services->GetCredentials();
        credentials->SetAuthenticationEndPoint(credentials->GetEndPoint(SecureConnectionProtocol::ProtocolId));
        CloseEndPoint(m_authentication);
        return Finish(Result(kLoginSuccess));
    }
    // The disconnect gives the connect's use back.
    m_authentication = nullptr;
    WaitFor(m_connection,
            Step::Of(&LoginJob::ProcessAuthDisconnectionResult, "JobBackEndServicesLogin::ProcessAuthDisconnectionResult"));
}

void JobBackEndServicesLogin::ProcessAuthDisconnectionResult()
{
    // The ticket-granting calls go to the secure server from now on. A disconnection that failed
    // gave the end point back all the same: the credentials must not keep it.
    Credentials* credentials = m_services->GetCredentials();
    credentials->SetAuthenticationEndPoint(credentials->GetEndPoint(SecureConnectionProtocol::ProtocolId));
    m_services->GetAuthenticationClient()->SetCredentials(credentials);
    Finish(Result(kLoginSuccess));
}

void JobBackEndServicesLogin::Finish(const Result& result)
{
    m_final = result;
    m_password.Wipe();
    if (!result.IsSuccess() && m_services->GetCredentials() != nullptr)
    {
        if (m_authentication != nullptr)
        {
            if (m_services->GetCredentials()->GetEndPoint(TicketGrantingProtocol::ProtocolId) == m_authentication)
                m_services->GetCredentials()->SetAuthenticationEndPoint(nullptr);
            CloseEndPoint(m_authentication);
        }
        m_connection.Reset();
        ScopedCS hold(Core::GetCoreLock());
        if (m_services->LogoutInner(&m_connection, m_services->GetCredentials()))
            return WaitFor(m_connection, Step::Of(&LoginJob::CompleteLogout, "JobBackEndServicesLogin::CompleteLogout"));
    }
    Report();
}

void JobBackEndServicesLogin::CompleteLogout()
{
    Report();
}

void JobBackEndServicesLogin::Report()
{
    // The outputs only for a caller still registered, before it learns the outcome.
    CallContextRegister* calls = CallContextRegister::GetCurrent();
    if (calls != nullptr && calls->Find(m_callId) != nullptr)
    {
        if (m_resultOut != nullptr)
            *m_resultOut = m_final;
        if (m_textOut != nullptr)
            *m_textOut = m_text;
        if (m_final.IsSuccess() && m_credentialsOut != nullptr)
            *m_credentialsOut = m_services->GetCredentials();
    }
    CompleteCaller(m_final.IsSuccess() ? CallContext::CallSuccess : CallContext::CallFailure, m_final, true);
}
}  // namespace Ostrel
