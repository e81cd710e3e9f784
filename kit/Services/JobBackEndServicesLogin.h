#pragma once
// The login job of BackEndServices: authentication server, login, secure server and special
// server (secure connects: a ticket for the secure server shown, the answer checked), URL
// registration, then off the authentication server.
// Every connection and call of one login shares one deadline. A failure once credentials exist
// runs a full logout before the caller is told.

#include <cstdint>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Result.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Time.h"
#include "kit/Records/AnyObjectHolder.h"
#include "kit/Services/JobBackEndServices.h"
#include "kit/Services/Base/TicketGrantingProtocol.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class BackEndServices;
class Credentials;
class EndPoint;

class JobBackEndServicesLogin : public JobBackEndServices
{
public:
    JobBackEndServicesLogin(BackEndServices* services, uint32_t callId, Result* result, const String& userName,
                            const char* password, const String& hostName, uint16_t port, Credentials** credentials,
                            String* returnedText, uint32_t timeout, const DataHolder* loginData = nullptr);
    ~JobBackEndServicesLogin() override;

    Time GetDeadline() const { return m_deadline; }
    // The URLs the secure and special connections went to (empty before those steps).
    const StationURL& GetSecureURL() const { return m_secureUrl; }
    const StationURL& GetSpecialURL() const { return m_specialUrl; }

private:
    void ValidateArguments();
    void ConnectToAuthenticationService();
    void ProcessAuthConnectionResult();
    void Authenticate();
    void ProcessAuthenticationResult();
    void ConnectToSecureConnectionService();
    void ProcessSecConnConnectionResult();
    void ConnectToSpecialConnection();
    void ProcessSpecialConnResult();
    void RegisterURLs();
    void CompleteLogin();
    void DisconnectFromAuthenticationService();
    void ProcessAuthDisconnectionResult();
    void CompleteLogout();
    void Finish(const Result& result);
    void Report();

    // Connects to the URL within the time left; false when the connect did not start.
    bool ConnectTo(const StationURL& url, EndPoint** out, Buffer* connectData, Buffer* response);
    int32_t TimeLeft() const;
    void CloseEndPoint(EndPoint*& endPoint);
    // The failed connection's result (a refused answer: not connected).
    Result ConnectFailure() const;

    String m_userName;
    Buffer m_password;
    String m_hostName;
    uint16_t m_port;
    Credentials** m_credentialsOut;
    CallContext m_connection;
    ProtocolCallContext m_protocol;
    Result m_outcome;
    Result m_final;
    StationURL m_publicUrl;
    LoginConnectionData m_connectionData;
    StationURL m_secureUrl;
    StationURL m_specialUrl;
    Result* m_resultOut;
    String* m_textOut;
    const DataHolder* m_loginData;
    String m_text;
    EndPoint* m_authentication = nullptr;
    EndPoint* m_secure = nullptr;
    EndPoint* m_special = nullptr;
    uint32_t m_principal = 0;
    Time m_deadline;
};
}  // namespace Ostrel
