#pragma once
// Logs a user in to the online back end and out again. A login connects to the authentication
// server, logs in there, connects to the secure server (and to a special server when the back end
// names one), registers the station's URLs, and leaves the authentication server; its outcome is
// the Credentials every service client then uses. Logout and termination undo it in order. Each is
// a scheduler job reporting to the caller's call context; one job of each kind runs at a time and
// login and logout exclude each other.

#include <cstdint>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/MemoryManager.h"
#include "kit/Core/Result.h"
#include "kit/Core/Text/String.h"
#include "kit/Records/AnyObjectHolder.h"

namespace Ostrel
{
class AuthenticationClient;
class Core;
class Credentials;
class EndPoint;
class Job;
class Network;
class NotificationEventHandler;
class NotificationEventManager;
class RemoteLogDeviceServer;
class SecureConnectionClient;
class StreamManager;
class TicketGrantingProtocolClient;

class BackEndServices : public RootObject
{
public:
    static constexpr uint32_t DefaultLoginTimeout = 30000;
    // The secure server's own principal.
    static constexpr uint32_t SecureServerPrincipal = 2;
    // Makes the stream manager of a login in place of the default one (not started yet).
    typedef StreamManager* (*StreamManagerFactory)(void* argument);
    // Called by Terminate when enabled; completes the context once its work is done.
    typedef void (*PreTerminationHook)(CallContext* context, uint32_t argument);

    BackEndServices();
    // With credentials still held: logged at error level, then a blocking Terminate.
    virtual ~BackEndServices();
    BackEndServices(const BackEndServices&) = delete;
    BackEndServices& operator=(const BackEndServices&) = delete;

    // False, the context untouched, while a login, logout or terminate job runs or when the
    // context cannot start. The password is copied (and wiped when the job goes); the outputs may
    // be null and are written only while the caller's context is still registered. The returned
    // text is the server's, shown as text. A holder that holds a record makes the login a LoginEx
    // with it (the caller keeps the holder until the login's context completes).
    bool Login(CallContext* context, Result* result, const String& userName, const char* password,
               const String& hostName, uint16_t port, Credentials** credentials, String* returnedText,
               const DataHolder* loginData = nullptr);
    // False while a login, logout or terminate job runs; without credentials the context
    // completes at once with success.
    bool Logout(CallContext* context, Credentials* credentials);
    // Logout, then a wait until it ends; true for a successful logout.
    bool LogoutBlocking(Credentials* credentials);
    // Waits (in scheduler steps) for a running login or logout, then logs out when logged in.
    bool Terminate(CallContext* context);

    // The notification server (protocol 14) on the login's stream manager, taking events only
    // from the credentials' secure and special end points; false without credentials, a stream
    // manager or a broker that takes it. Deleting unregisters it first.
    bool CreateNotificationServer();
    void DeleteNotificationServer();
    NotificationEventManager* GetNotificationServer() const { return m_notifications; }
    // Forwarded to the notification server: false while there is none.
    bool RegisterNotificationHandler(NotificationEventHandler* handler);
    bool UnregisterNotificationHandler(NotificationEventHandler* handler);
    // Remote logging, off by default: its server exists only while it is on and credentials with
    // a stream manager are held, and it takes requests only from the secure server.
    void EnableRemoteLog();
    void DisableRemoteLog();
    bool IsRemoteLogEnabled() const { return m_remoteLogEnabled; }
    // Under the kit lock: the server made once the secure server is connected.
    void UpdateRemoteLog();
    RemoteLogDeviceServer* GetRemoteLogServer() const { return m_remoteLog; }

    // Drops the credentials (and what the login made for them).
    virtual void ReleaseCredentials();
    Credentials* GetCredentials() const { return m_credentials; }
    StreamManager* GetStreamManager() const;
    AuthenticationClient* GetAuthenticationClient() const { return m_authentication; }
    TicketGrantingProtocolClient* GetTicketGrantingProtocol() const { return m_ticketGranting; }
    SecureConnectionClient* GetSecureConnectionClient() const { return m_secureConnection; }

    // 0: the default, 30000 ms.
    void SetLoginTimeout(uint32_t milliseconds) { m_loginTimeout = milliseconds; }
    uint32_t GetLoginTimeout() const { return m_loginTimeout; }
    uint32_t GetEffectiveLoginTimeout() const { return m_loginTimeout != 0 ? m_loginTimeout : m_defaultLoginTimeout; }
    void SetStreamManagerFactory(StreamManagerFactory factory, void* argument)
    {
        m_factory = factory;
        m_factoryArgument = argument;
    }
    void SetPreTerminationHook(PreTerminationHook hook, uint32_t argument, bool enabled);

    // The last job of each kind (null when none was made, or once released).
    Job* GetLoginJob() const { return m_loginJob; }
    Job* GetLogoutJob() const { return m_logoutJob; }
    Job* GetTerminateJob() const { return m_terminateJob; }
    // A login or logout job that has not completed yet.
    bool IsLoginOrLogoutRunning() const;

    // The clients and servers made on the login's stream manager, out of its broker and deleted
    // (before the logout deletes the stream manager).
    void DeleteClients();
    // DeleteClients, then the credentials' stream manager taken out and deleted.
    void DeleteStreamManager();

private:
    friend class JobBackEndServicesLogin;
    friend class JobBackEndServicesTerminate;
    bool CreateCredentials();
    // Releases the job and forgets it once it has completed; true when none runs.
    static bool ForgetFinished(Job*& job);
    bool LogoutInner(CallContext* context, Credentials* credentials);
    void TerminateInner();
    static void RunInnerTerminate(CallContext* context, uintptr_t self);

    PreTerminationHook m_hook = nullptr;
    uint32_t m_hookArgument = 0;
    bool m_hookEnabled = false;
    CallContext m_hookContext;
    CallContext* m_terminateCaller = nullptr;
    uint32_t m_defaultLoginTimeout = DefaultLoginTimeout;
    Credentials* m_credentials = nullptr;
    uint16_t m_localPort = 0;
    uint8_t m_streamFlag = 0;
    RemoteLogDeviceServer* m_remoteLog = nullptr;
    NotificationEventManager* m_notifications = nullptr;
    bool m_remoteLogEnabled = false;
    StreamManagerFactory m_factory = nullptr;
    void* m_factoryArgument = nullptr;
    Job* m_loginJob = nullptr;
    Job* m_logoutJob = nullptr;
    Job* m_terminateJob = nullptr;
    uint32_t m_loginTimeout = 0;
    Core* m_core;
    Network* m_network;
    AuthenticationClient* m_authentication = nullptr;
    TicketGrantingProtocolClient* m_ticketGranting = nullptr;
    SecureConnectionClient* m_secureConnection = nullptr;
};

// What the host uses: a login without a returned result.
class Convene : public BackEndServices
{
public:
    Convene() = default;
    ~Convene() override = default;
    using BackEndServices::Login;
    bool Login(CallContext* context, const String& userName, const char* password, const String& hostName,
               uint16_t port, Credentials** credentials, String* returnedText)
    {
        return BackEndServices::Login(context, nullptr, userName, password, hostName, port, credentials, returnedText);
    }
    bool Login(CallContext* context, const String& userName, const char* password, const String& hostName,
               uint16_t port, const DataHolder* loginData, Credentials** credentials, String* returnedText)
    {
        return BackEndServices::Login(context, nullptr, userName, password, hostName, port, credentials, returnedText,
                                      loginData);
    }
};
}  // namespace Ostrel
