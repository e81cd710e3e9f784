#pragma once
// The logged-in player's side of the online services. The player context logs in and out through
// the back-end services and, from a successful login to the logout, owns the service clients
// every other online operation goes through: account management, the game protocol (shared with
// the matchmaking client's connection), matchmaking, competitions, friends and NAT traversal. Logged out, the
// credentials and every client are null. The name and password of a login come from the account
// information; a guest login uses the name "guest" and the password of the binding's production
// connection settings. The destructor logs out and waits for it.

#include <cstdint>

#include "kit/Records/AccountRecords.h"
#include "kit/Services/BackEndServices.h"

namespace Ostrel
{
class AccountManagementClient;
class CallContext;
class CompetitionClient;
class Credentials;
class EmbrinProtocolClient;
class FriendsClient;
class MatchMakingClient;
class NATTraversalClient;
class ProtocolCallContext;

class PlayerContext : public RootObject
{
public:
    virtual ~PlayerContext() = default;
    virtual bool IsLoggedIn() const = 0;
    virtual bool IsConnected() const = 0;
    virtual String* GetPlayerName() = 0;
    virtual bool IsConnectionLost() const { return IsLoggedIn() && !IsConnected(); }
};

class CVPlayerContext : public PlayerContext
{
public:
    static constexpr const char* GuestName = "guest";

    CVPlayerContext() = default;
    ~CVPlayerContext() override;
    CVPlayerContext(const CVPlayerContext&) = delete;
    CVPlayerContext& operator=(const CVPlayerContext&) = delete;

    bool IsLoggedIn() const override { return m_loggedIn; }
    // The secure server's end point of the login is connected.
    bool IsConnected() const override;
    String* GetPlayerName() override { return &m_account.GetName(); }

    // The credentials' principal id, 0 logged out.
    uint32_t GetPrincipalId() const;
    // False, nothing started, without a binding or when the back-end login does not start.
    bool Login(CallContext* context);
    bool LoginAsGuest(CallContext* context);
    // The account information's name, password, e-mail and both custom records as a new account
    // (flags 32) through the account client; false without one (not logged in).
    bool CreateAccount(ProtocolCallContext* context);
    // False, nothing started, when not logged in; otherwise the current game dropped, the clients
    // destroyed, the back-end logout started and the context logged out.
    bool Logout(CallContext* context);
    // Logout with a context of its own and a wait for it without a time limit; the clients gone.
    void LogoutAndWait();

    Convene& GetBackEndServices() { return m_services; }
    Credentials* GetCredentials() const { return m_credentials; }
    AccountInfo& GetAccountInfo() { return m_account; }
    PasswordRecoveryInfo& GetPasswordRecovery() { return m_recovery; }
    EmbrinProtocolClient* GetGameProtocolClient() const { return m_gameProtocol; }
    AccountManagementClient* GetAccountManagementClient() const { return m_accountManagement; }
    MatchMakingClient* GetMatchMakingClient() const { return m_matchMaking; }
    FriendsClient* GetFriendsClient() const { return m_friends; }
    NATTraversalClient* GetNATTraversalClient() const { return m_natTraversal; }
    CompetitionClient* GetCompetitionClient() const { return m_competition; }

private:
    bool StartLogin(CallContext* context, const String& name, const String& password);
    static void OnLoginComplete(CallContext* context, uintptr_t self);
    void CreateClients();
    void DestroyClients();

    Convene m_services;
    Credentials* m_credentials = nullptr;
    bool m_loggedIn = false;
    AccountInfo m_account;
    EmbrinProtocolClient* m_gameProtocol = nullptr;
    AccountManagementClient* m_accountManagement = nullptr;
    MatchMakingClient* m_matchMaking = nullptr;
    FriendsClient* m_friends = nullptr;
    NATTraversalClient* m_natTraversal = nullptr;
    CompetitionClient* m_competition = nullptr;
    PasswordRecoveryInfo m_recovery;
};
}  // namespace Ostrel
