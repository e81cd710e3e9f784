#pragma once
// The kit server's account store: an SQLite database ("accounts.sqlite") in the data folder, made
// on first start with its schema version, every change in a transaction of its own (a committed
// account survives a kill), mode 0600. Each account keeps its name, its principal id (from 1000
// up, names unique) and the principal's key sealed with crypto_secretbox under the store key, 32
// bytes from the system's random source made on first start in a file of its own
// ("accounts.key", mode 0600). The servers' own keys (principals below 100) are kept the same
// way. No password is stored anywhere: a password never reaches the server.

#include <cstdint>
#include <string>
#include <vector>

#include "kit/Plugins/Key.h"

struct sqlite3;

namespace kitServer
{
class KvAccountStore
{
public:
    static constexpr int SchemaVersion = 1;
    static constexpr uint32_t FirstUserPrincipal = 1000;

    struct Account
    {
        uint32_t principal = 0;
        std::string name;
        Ostrel::Key key;
    };

    KvAccountStore() = default;
    ~KvAccountStore();
    KvAccountStore(const KvAccountStore&) = delete;
    KvAccountStore& operator=(const KvAccountStore&) = delete;

    // Opens (or makes) the store in the folder; false with a reason.
    bool Open(const std::string& folder, std::string* why);
    void Close();
    // An account of the name with the key of its initial hash, unless the name is known already
    // (then nothing changes); its principal id, 0 with a reason on failure.
    uint32_t AddAccount(const std::string& name, const Ostrel::Key& initialHash, std::string* why);
    // The account's new key, of the new initial hash; false with a reason.
    bool ReplaceKey(uint32_t principal, const Ostrel::Key& initialHash, std::string* why);
    // The open database (null when closed), for tables of the services that keep account data.
    sqlite3* GetDatabase() const { return m_db; }
    // Every account, keys opened; false with a reason (a sealed key that does not open).
    bool LoadAccounts(std::vector<Account>& out, std::string* why);
    // A server principal's key: the stored one, or 16 random bytes stored on first use.
    bool GetServiceKey(uint32_t principal, Ostrel::Key& out, std::string* why);

    static std::string DatabasePath(const std::string& folder) { return folder + "/accounts.sqlite"; }
    static std::string KeyPath(const std::string& folder) { return folder + "/accounts.key"; }

private:
    bool Execute(const char* statement, std::string* why);
    bool Seal(const Ostrel::Key& key, std::vector<uint8_t>& nonce, std::vector<uint8_t>& sealed) const;
    bool Unseal(const std::vector<uint8_t>& nonce, const std::vector<uint8_t>& sealed, Ostrel::Key& out) const;
    bool Store(const char* table, uint32_t principal, const std::string* name, const Ostrel::Key& key, std::string* why);

    sqlite3* m_db = nullptr;
    uint8_t m_storeKey[32] = {};
};
}  // namespace kitServer
