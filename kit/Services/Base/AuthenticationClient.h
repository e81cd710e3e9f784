#pragma once
// The authentication client, least form: what the connection authentication, the ticket store and
// its login and ticket jobs need of it (the user's principal id, the user's key after login, the
// credentials of the login, the ticket store, the call timeout and the protocol-10 client the
// jobs call, which its owner registers on a broker).

#include <cstdint>

#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Transport/Security/TicketManager.h"

namespace Ostrel
{
class CallContext;
class Credentials;
class EndPoint;
class Result;
class String;
struct LoginConnectionData;
class TicketGrantingProtocolClient;

class AuthenticationClient
{
public:
    static constexpr uint32_t DefaultTimeout = 30000;

    AuthenticationClient() : m_tickets(this) {}
    AuthenticationClient(const AuthenticationClient&) = delete;
    AuthenticationClient& operator=(const AuthenticationClient&) = delete;

    uint32_t GetPrincipalId() const { return m_principalId; }
    void SetPrincipalId(uint32_t id) { m_principalId = id; }
    // The user's key after login; a server principal's own key on the accepting side.
    KerberosEncryption& GetEncryption() { return m_encryption; }
    TicketManager& GetTicketManager() { return m_tickets; }
    // Not owned; null before a login.
    Credentials* GetCredentials() const { return m_credentials; }
    void SetCredentials(Credentials* credentials) { m_credentials = credentials; }
    uint32_t GetTimeout() const { return m_timeout; }
    void SetTimeout(uint32_t milliseconds) { m_timeout = milliseconds; }
    // Not owned; the jobs' remote calls go through it.
    TicketGrantingProtocolClient* GetProtocol() const { return m_protocol; }
    void SetProtocol(TicketGrantingProtocolClient* protocol) { m_protocol = protocol; }
    // The end point of protocol 10: the credentials' when there are credentials, else the
    // protocol client's own.
    EndPoint* GetProtocolEndPoint() const;
    // A protocol client on a broker and an end point to call on (or a loopback client).
    bool IsReady() const;
    // Ready, on a connected end point (never in loopback).
    bool IsConnected() const;
    // The ticket store's login job (LoginEx with a holder that holds a record), the principal id
    // answered into this client, the context's time left as the calls' time-out. False, nothing
    // started and the context untouched, unless connected.
    bool Login(CallContext* context, Result* loginResult, const String& userName, const char* password,
               LoginConnectionData* connection, String* returnMessage, const DataHolder* loginData = nullptr);

private:
    uint32_t m_principalId = 0;
    KerberosEncryption m_encryption;
    TicketManager m_tickets;
    Credentials* m_credentials = nullptr;
    uint32_t m_timeout = DefaultTimeout;
    TicketGrantingProtocolClient* m_protocol = nullptr;
};
}  // namespace Ostrel
