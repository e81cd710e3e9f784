#pragma once
// The kit server's account service (protocol 25, on the secure server). Accounts are those of the
// ticket-granting service (KvAuthentication) and, with a data folder, of its store: creation keeps
// the principal's key made from the received initial-hash text (no password ever arrives). The
// account's e-mail, its public record and its secret question live in the "profiles" table of the
// same database (an in-memory one without a data folder); the secret answer only as a salted slow
// hash (crypto_pwhash_str, Argon2id), never returned. Every request acts for the principal of the
// connection it arrives on, never for an id named in it.
//
// The guest account ("guest", its password the server's setting, the same value the game's
// connection settings carry) may only create accounts, have the secret question asked and answered,
// and reset a password: ChangePasswordByGuest succeeds only for the name and e-mail whose question
// was answered right in the same guest session. Answers are limited per account in a window.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kit/Calls/Protocol.h"
#include "kit/Plugins/Key.h"

namespace Ostrel
{
class EndPoint;
class Message;
}  // namespace Ostrel

namespace kitServer
{
class KvAccountStore;
class KvAuthentication;

class KvAccountManagement : public Ostrel::ServerProtocol
{
public:
    static constexpr uint32_t NameTaken = 0x80030066;
    static constexpr uint32_t BadName = 0x80030064;
    static constexpr uint32_t NotAllowed = 0x80010006;
    static constexpr uint32_t BadArgument = 0x8001000A;
    static constexpr size_t MaxName = 32;
    static constexpr size_t MaxEmail = 254;
    static constexpr size_t MaxPattern = 256;
    static constexpr uint32_t MaxResults = 100;
    static constexpr const char* GuestName = "guest";

    struct Settings
    {
        // The guest account's password: the server's setting, by default the value the game's
        // connection settings carry.
        std::string guestPassword = "r3kwmpzoqla";
        // Answers to one account's secret question in a minute past which they are refused.
        unsigned answersPerMinute = 5;
        // The slow hash's cost (crypto_pwhash's interactive limits by default).
        unsigned long long hashOps = 0;
        size_t hashMemory = 0;
    };

    KvAccountManagement(KvAuthentication& accounts, KvAccountStore* store);
    ~KvAccountManagement() override;

    // The profile table and the guest account (made, or re-keyed to the setting); false with a
    // reason.
    bool Start(const Settings& settings, std::string* why);
    void DispatchMethod(Ostrel::Message& request, Ostrel::Message& body, bool& respond) override;
    // One request for the principal on the connection (the fuzz target's road in as well).
    void Serve(uint32_t principal, const void* session, Ostrel::Message& request, Ostrel::Message& body, bool& respond);
    void OnEndPointDisconnected(Ostrel::EndPoint* endPoint) override;

    // The secret question of the account of the name and e-mail (false when they do not match).
    bool AskSecretQuestion(const std::string& name, const std::string& email, std::string& question);
    // The answer checked against the stored hash, rate-limited per account; a right one in a
    // guest session lets that session reset the account's password once.
    bool AnswerSecretQuestion(uint32_t principal, const void* session, const std::string& name,
                              const std::string& email, const std::string& answer);
    uint32_t GetGuestPrincipal() const { return m_guest; }

private:
    struct Profile
    {
        std::string email;
        std::vector<uint8_t> publicData;
        std::string question;
        std::string answerHash;
    };
    bool LoadProfile(uint32_t principal, Profile& out);
    bool SaveProfile(uint32_t principal, const Profile& profile);
    // A new account; 0 with the failure code.
    uint32_t Create(const std::string& name, const Ostrel::Key& initialHash, const std::string& email,
                    const Ostrel::Message* publicData, const std::string* question, const std::string* answer,
                    uint32_t& code);
    bool Rekey(uint32_t principal, const Ostrel::Key& initialHash);
    bool HashAnswer(const std::string& answer, std::string& out) const;
    bool Dispatch(uint32_t method, uint32_t principal, const void* session, Ostrel::Message& request,
                  Ostrel::Message& body);

    KvAuthentication& m_accounts;
    KvAccountStore* m_store;
    sqlite3* m_db = nullptr;
    bool m_ownDb = false;
    Settings m_settings;
    uint32_t m_guest = 0;
    std::mutex m_lock;
    // The accounts whose question each guest session answered right.
    std::map<const void*, std::set<uint32_t>> m_answered;
    std::map<uint32_t, std::vector<std::chrono::steady_clock::time_point>> m_answers;
};
}  // namespace kitServer
