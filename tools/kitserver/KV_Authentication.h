#pragma once
// The kit server's ticket-granting service and the secure server's connect check. Accounts come
// from a file of "name initial-hash" lines (the hash in lower-case hexadecimal; principal ids from
// 1000 in file order): the server keeps each principal's key, never a password. The secure
// server's own key (principal 2) is drawn from the system's random source at start. A connect
// request already accepted is refused (it would replay), so is a ticket older than the ticket
// lifetime, and logins are limited per name and per source address in a window. Nothing here logs a key or a ticket.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "KV_AccountStore.h"
#include "kit/Plugins/Key.h"
#include "kit/Services/Base/AuthenticationClient.h"
#include "kit/Services/Base/TicketGrantingProtocol.h"

namespace kitServer
{
class KvAuthentication : public Ostrel::TicketGrantingProtocolServer
{
public:
    struct Settings
    {
        std::string secureUrl;
        // Seconds a ticket this server issued is honoured.
        unsigned ticketLifetime = 3600;
        // Logins of one name in a minute past which it answers a failure.
        unsigned loginsPerMinute = 60;
        // Logins from one source address in a minute past which it answers a failure.
        unsigned loginsPerAddressPerMinute = 600;
        // Logins left unanswered (a silent server, for the client's deadline).
        bool silentLogins = false;
        // The login answers an empty secure URL: the client builds it from its own host and port.
        bool emptySecureUrl = false;
        // When not empty: the secure URL text logins answer in place of the server's own.
        std::string secureUrlText;
        // The special server and the protocols it serves (none: no special server).
        std::string specialUrl;
        std::vector<uint8_t> specialProtocols;
        // The account whose login answers the secure server's own principal (2), as a login the
        // back end makes for itself (none when empty; set before LoadAccounts).
        std::string secureLogin;
    };

    KvAuthentication();
    ~KvAuthentication() override;

    // The accounts of a file (none for an empty path): false with a reason for a file that does
    // not read (a bad line, a repeated name). With a store the file's new names are added to it,
    // and every stored account and the secure server's stored key are then used.
    bool LoadAccounts(const std::string& path, std::string* why, KvAccountStore* store = nullptr);
    bool HasAccounts() const { return !m_accounts.empty(); }
    void Configure(const Settings& settings) { m_settings = settings; }
    // The secure server's connection-data callback (context: this).
    static bool ValidateConnect(void* context, Ostrel::Buffer* request, Ostrel::Buffer* answer);
    // The same, naming the principal of the ticket (the connection then acts for it).
    static bool ValidateConnectFor(void* context, Ostrel::Buffer* request, Ostrel::Buffer* answer, uint32_t* principal);
    uint32_t GetAcceptedConnects() const { return m_accepted; }

    // The account service's view of the accounts (KV_AccountManagement.h).
    // 0 for an unknown name; "" for an unknown principal.
    uint32_t FindPrincipal(const std::string& name) const;
    std::string NameOf(uint32_t principal) const;
    // The principal a new account gets when no store gives one.
    uint32_t NextPrincipal() const;
    // Adds the account, or gives a known principal its new key (the key of its initial hash).
    void PutAccount(uint32_t principal, const std::string& name, const Ostrel::Key& initialHash);
    // Whether the principal's key is the key of the initial hash.
    bool KeyMatches(uint32_t principal, const Ostrel::Key& initialHash) const;
    // Every principal and name, in principal order.
    std::vector<std::pair<uint32_t, std::string>> ListAccounts() const;

protected:
    void AnswerLogin(const Ostrel::String& userName, LoginAnswer& answer) override;
    void AnswerTicket(uint32_t source, uint32_t target, Ostrel::Result& result, Ostrel::Buffer& ticketResponse) override;
    // An unknown name is principal 0, an unknown principal the empty name.
    bool AnswerPrincipalId(const Ostrel::String& name, uint32_t& principalId) override;
    bool AnswerPrincipalName(uint32_t principalId, Ostrel::String& name) override;

private:
    struct Account
    {
        std::string name;
        Ostrel::Key key;
    };
    // Under m_lock. Null when the principal is not known.
    const Ostrel::Key* FindKey(uint32_t principal) const;
    bool SealTicket(uint32_t source, uint32_t target, Ostrel::Buffer& sealed);
    // The ticket answer for the target, sealed under the given key.
    bool SealTicketUnder(const Ostrel::Key& sourceKey, uint32_t source, uint32_t target, Ostrel::Buffer& sealed);

    mutable std::mutex m_lock;
    Settings m_settings;
    std::map<uint32_t, Account> m_accounts;
    std::map<std::string, uint32_t> m_byName;
    Ostrel::Key m_secureKey;
    // The secure login's key, derived for principal 2 from the account's initial hash.
    Ostrel::Key m_secureLoginKey;
    Ostrel::AuthenticationClient m_secure;
    // When each sealed ticket blob was issued (its checksum bytes as the key).
    std::map<std::string, std::chrono::steady_clock::time_point> m_issued;
    std::set<std::string> m_seenConnects;
    std::map<std::string, std::vector<std::chrono::steady_clock::time_point>> m_logins;
    uint32_t m_accepted = 0;
};
}  // namespace kitServer
