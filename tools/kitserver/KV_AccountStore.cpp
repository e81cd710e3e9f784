/*
 * Keeps account keys and service keys in an SQLite database, each row sealed with libsodium's
 * secretbox under a 32-byte store key that lives in a file of its own. Open comes first: it loads
 * or makes that key, checks the database file and creates the tables, and Close wipes the key from
 * memory again. Keys go in through Seal and come back through Unseal, so rows can be read only
 * with the store key they were written under. Adding an account and fetching a service key each
 * run in one write transaction, which makes their look-up and insert a single step. Failures are
 * described through the why pointer, which is written without a null test and so must point to a
 * string.
 */
#include "KV_AccountStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/Plugins/KerberosEncryption.h"

namespace kitServer
{
namespace
{
// A prepared statement that finalizes itself.
class kvStatement
{
public:
    // A failed prepare leaves the statement null, so callers test IsValid before they bind or
    // step.
    kvStatement(sqlite3* db, const char* text)
    {
        if (sqlite3_prepare_v2(db, text, -1, &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    // Finalizing a null statement does nothing, so a failed prepare needs no special case.
    ~kvStatement() { sqlite3_finalize(m_statement); }
    kvStatement(const kvStatement&) = delete;
    kvStatement& operator=(const kvStatement&) = delete;
    sqlite3_stmt* Get() const { return m_statement; }
    bool IsValid() const { return m_statement != nullptr; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Copies the bytes out, because SQLite's pointer lasts only until the next step or finalize. A
// NULL or empty blob gives an empty vector, which Unseal then refuses.
std::vector<uint8_t> kvColumnBlob(sqlite3_stmt* statement, int column)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return bytes != nullptr && size > 0 ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
}

bool kvFill(uint8_t* bytes, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
        // carries on from done: after 20 of 32 bytes it asks for the last 12.
        const ssize_t got = getrandom(bytes + done, size - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

// Reads the store key, or makes it when the file does not exist yet.
bool kvStoreKey(const std::string& path, uint8_t key[32], std::string* why)
{
    // With O_NOFOLLOW a symbolic link fails with an error other than ENOENT, so it is reported as
    // unreadable and never leads to a new key being made.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
    {
        // O_EXCL makes this fail if another process created the file since the first open, rather
        // than overwrite a key that may already be in use.
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return *why = "cannot make the store key file", false;
        // The key must reach the disk before anything is sealed under it, hence the fsync: rows
        // that outlived their key could not be opened.
        const bool made = kvFill(key, 32) && write(fd, key, 32) == 32 && fsync(fd) == 0;
        close(fd);
        if (!made)
        {
            // A partly written file left behind would fail the 32-byte check at every later start.
            unlink(path.c_str());
            return *why = "cannot write the store key file", false;
        }
        return true;
    }
    if (fd < 0)
        return *why = "cannot read the store key file", false;
    struct stat status = {};
    // The mask 077 covers all group and other bits: 0600 gives 0 and passes, 0640 gives 040 and is
    // refused.
    const bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 32 &&
                    (status.st_mode & 077) == 0 && read(fd, key, 32) == 32;
    close(fd);
    if (!ok)
        return *why = "the store key file must be 32 bytes of mode 0600", false;
    return true;
}
}  // namespace

KvAccountStore::~KvAccountStore()
{
    Close();
}

void KvAccountStore::Close()
{
    if (m_db != nullptr)
        sqlite3_close(m_db);
    m_db = nullptr;
    sodium_memzero(m_storeKey, sizeof(m_storeKey));
}

// Runs one or more statements that return no rows of interest. SQLite allocates the error text, so
// it is copied into why before being freed.
bool KvAccountStore::Execute(const char* statement, std::string* why)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, statement, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    *why = std::string("account store: ") + (error != nullptr ? error : "failure");
    sqlite3_free(error);
    return false;
}

bool KvAccountStore::Open(const std::string& folder, std::string* why)
{
    // Lets Open be called again on an open store without leaking the earlier handle.
    Close();
    if (sodium_init() < 0)
        return *why = "libsodium does not start", false;
    if (!kvStoreKey(KeyPath(folder), m_storeKey, why))
        return false;
    // Made with mode 0600 before SQLite sees it; its journal takes the same mode.
    const std::string path = DatabasePath(folder);
    // There is no O_EXCL here, since the file normally exists already. The mode 0600 applies only
    // when the file is created, so an existing one has its mode checked below.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return *why = "cannot make the account store", false;
    struct stat status = {};
    const bool privateFile = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 077) == 0;
    close(fd);
    if (!privateFile)
        return *why = "the account store must be a file of mode 0600", false;
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    {
        // sqlite3_open_v2 usually hands back a handle even when it fails, and that handle must
        // still be closed.
        Close();
        return *why = "cannot open the account store", false;
    }
    sqlite3_busy_timeout(m_db, 5000);
    // The synchronous setting cannot change inside a transaction, so it comes before BEGIN. Taking
    // the write lock at once means that of two processes starting on a new file, one creates the
    // tables and the other waits, up to the busy timeout, and then sees them.
    if (!Execute("PRAGMA synchronous=FULL; BEGIN IMMEDIATE", why))
        return Close(), false;
    int version = -1;
    {
        // The inner scope finalizes the query before the transaction ends or the handle is closed;
        // sqlite3_close refuses a handle that still has live statements.
        kvStatement query(m_db, "PRAGMA user_version");
        if (query.IsValid() && sqlite3_step(query.Get()) == SQLITE_ROW)
            version = sqlite3_column_int(query.Get(), 0);
    }
    bool ok = true;
    // A new database reports user_version 0. The tables and the new version number are committed
    // together, so an interrupted start leaves 0 and the next one begins afresh.
    if (version == 0)
        ok = Execute("CREATE TABLE accounts(principal INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, "
                     "nonce BLOB NOT NULL, sealed BLOB NOT NULL);"
                     "CREATE TABLE service_keys(principal INTEGER PRIMARY KEY, nonce BLOB NOT NULL, sealed BLOB NOT NULL);"
                     "PRAGMA user_version=1",
                     why);
    else if (version != SchemaVersion)
        ok = (*why = "the account store has an unknown schema version", false);
    if (!ok)
    {
        // A separate string, so that the rollback cannot overwrite the reason already in why.
        std::string ignored;
        Execute("ROLLBACK", &ignored);
        return Close(), false;
    }
    if (!Execute("COMMIT", why))
        return Close(), false;
    return true;
}

// Draws a fresh random nonce for each sealing, since a nonce must not repeat under one store key.
// The output is the key's length plus the 16-byte authentication tag: a 16-byte key becomes 32
// bytes.
bool KvAccountStore::Seal(const Ostrel::Key& key, std::vector<uint8_t>& nonce, std::vector<uint8_t>& sealed) const
{
    nonce.assign(crypto_secretbox_NONCEBYTES, 0);
    randombytes_buf(nonce.data(), nonce.size());
    sealed.assign(key.GetLength() + crypto_secretbox_MACBYTES, 0);
    return crypto_secretbox_easy(sealed.data(), key.GetContent(), key.GetLength(), nonce.data(), m_storeKey) == 0;
}

bool KvAccountStore::Unseal(const std::vector<uint8_t>& nonce, const std::vector<uint8_t>& sealed, Ostrel::Key& out) const
{
    // Besides rejecting malformed rows, this keeps the subtraction below from wrapping around. A
    // blob of just the tag's length, an empty key, is refused too.
    if (nonce.size() != crypto_secretbox_NONCEBYTES || sealed.size() <= crypto_secretbox_MACBYTES)
        return false;
    std::vector<uint8_t> plain(sealed.size() - crypto_secretbox_MACBYTES);
    const bool ok =
        crypto_secretbox_open_easy(plain.data(), sealed.data(), sealed.size(), nonce.data(), m_storeKey) == 0;
    if (ok)
        out = Ostrel::Key(plain.data(), uint32_t(plain.size()));
    // Wipes the plain key whether or not it opened; out holds its own copy by then.
    sodium_memzero(plain.data(), plain.size());
    return ok;
}

// Inserts a sealed key; a principal or name already in the table makes it fail. The table name is
// pasted into the SQL, so it must be a fixed string from the code, never input. The name column
// comes last so that parameters 1 to 3 are the same with and without it.
bool KvAccountStore::Store(const char* table, uint32_t principal, const std::string* name, const Ostrel::Key& key,
                           std::string* why)
{
    std::vector<uint8_t> nonce;
    std::vector<uint8_t> sealed;
    if (!Seal(key, nonce, sealed))
        return *why = "cannot seal a key", false;
    const std::string text = std::string("INSERT INTO ") + table +
                             (name != nullptr ? "(principal, nonce, sealed, name) VALUES(?, ?, ?, ?)"
                                              : "(principal, nonce, sealed) VALUES(?, ?, ?)");
    kvStatement insert(m_db, text.c_str());
    if (!insert.IsValid())
        return *why = "account store: cannot prepare an insert", false;
    sqlite3_bind_int64(insert.Get(), 1, principal);
    sqlite3_bind_blob(insert.Get(), 2, nonce.data(), int(nonce.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert.Get(), 3, sealed.data(), int(sealed.size()), SQLITE_TRANSIENT);
    if (name != nullptr)
        sqlite3_bind_text(insert.Get(), 4, name->c_str(), int(name->size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert.Get()) != SQLITE_DONE)
        return *why = "account store: the insert failed", false;
    return true;
}

bool KvAccountStore::ReplaceKey(uint32_t principal, const Ostrel::Key& initialHash, std::string* why)
{
    if (m_db == nullptr)
        return *why = "the account store is not open", false;
    Ostrel::Key key;
    // The principal goes into the derivation, so the same initial hash gives different keys for
    // different accounts.
    Ostrel::KerberosEncryption::DeriveKeyFromInitialHash(key, principal, initialHash);
    std::vector<uint8_t> nonce;
    std::vector<uint8_t> sealed;
    const bool ok = key.GetLength() != 0 && Seal(key, nonce, sealed);
    key.Clear();
    if (!ok)
        return *why = "cannot seal a key", false;
    kvStatement update(m_db, "UPDATE accounts SET nonce = ?, sealed = ? WHERE principal = ?");
    if (!update.IsValid())
        return *why = "account store: cannot prepare an update", false;
    sqlite3_bind_blob(update.Get(), 1, nonce.data(), int(nonce.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(update.Get(), 2, sealed.data(), int(sealed.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(update.Get(), 3, principal);
    // An UPDATE that matches no row still ends in SQLITE_DONE; the change count is what reveals an
    // unknown principal.
    if (sqlite3_step(update.Get()) != SQLITE_DONE || sqlite3_changes(m_db) != 1)
        return *why = "account store: the update failed", false;
    return true;
}

// Returns the account's principal, or 0 on failure. A name that already exists returns its present
// principal and leaves its key as it was, ignoring initialHash; ReplaceKey is the way to change a
// key.
uint32_t KvAccountStore::AddAccount(const std::string& name, const Ostrel::Key& initialHash, std::string* why)
{
    if (m_db == nullptr)
        return *why = "the account store is not open", 0;
    if (!Execute("BEGIN IMMEDIATE", why))
        return 0;
    uint32_t principal = 0;
    bool known = false;
    {
        kvStatement find(m_db, "SELECT principal FROM accounts WHERE name = ?");
        if (find.IsValid())
        {
            sqlite3_bind_text(find.Get(), 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(find.Get()) == SQLITE_ROW)
            {
                principal = uint32_t(sqlite3_column_int64(find.Get(), 0));
                known = true;
            }
        }
    }
    bool ok = true;
    if (!known)
    {
        kvStatement last(m_db, "SELECT COALESCE(MAX(principal), 0) FROM accounts");
        ok = last.IsValid() && sqlite3_step(last.Get()) == SQLITE_ROW;
        const int64_t highest = ok ? sqlite3_column_int64(last.Get(), 0) : 0;
        // An empty table gives 0 and so the first account gets FirstUserPrincipal; if the highest
        // is FirstUserPrincipal + 4, the next is + 5. The number must be settled before the key is
        // derived from it, and the write lock keeps another connection from taking it meanwhile.
        principal = highest < FirstUserPrincipal ? FirstUserPrincipal : uint32_t(highest + 1);
        Ostrel::Key key;
        Ostrel::KerberosEncryption::DeriveKeyFromInitialHash(key, principal, initialHash);
        ok = ok && key.GetLength() != 0 && Store("accounts", principal, &name, key, why);
        key.Clear();
    }
    std::string ignored;
    if (!ok || !Execute("COMMIT", why))
    {
        Execute("ROLLBACK", &ignored);
        return 0;
    }
    return principal;
}

// Reads the accounts in order of principal. One key that does not open stops the load with false,
// and out then still holds the accounts before it.
bool KvAccountStore::LoadAccounts(std::vector<Account>& out, std::string* why)
{
    out.clear();
    if (m_db == nullptr)
        return *why = "the account store is not open", false;
    kvStatement all(m_db, "SELECT principal, name, nonce, sealed FROM accounts ORDER BY principal");
    if (!all.IsValid())
        return *why = "account store: cannot read the accounts", false;
    while (sqlite3_step(all.Get()) == SQLITE_ROW)
    {
        Account account;
        account.principal = uint32_t(sqlite3_column_int64(all.Get(), 0));
        const unsigned char* name = sqlite3_column_text(all.Get(), 1);
        account.name = name != nullptr ? reinterpret_cast<const char*>(name) : "";
        if (!Unseal(kvColumnBlob(all.Get(), 2), kvColumnBlob(all.Get(), 3), account.key))
            return *why = "an account's key does not open under the store key", false;
        out.push_back(account);
    }
    return true;
}

// Returns the principal's service key, making and storing one on first use, so later calls get the
// same key.
bool KvAccountStore::GetServiceKey(uint32_t principal, Ostrel::Key& out, std::string* why)
{
    if (m_db == nullptr)
        return *why = "the account store is not open", false;
    if (!Execute("BEGIN IMMEDIATE", why))
        return false;
    bool found = false;
    bool ok = true;
    {
        kvStatement find(m_db, "SELECT nonce, sealed FROM service_keys WHERE principal = ?");
        ok = find.IsValid();
        if (ok)
        {
            sqlite3_bind_int64(find.Get(), 1, principal);
            if (sqlite3_step(find.Get()) == SQLITE_ROW)
            {
                // Set before the key is opened, so a stored key that fails to open is an error and
                // is never taken for a missing one to be made anew.
                found = true;
                ok = Unseal(kvColumnBlob(find.Get(), 0), kvColumnBlob(find.Get(), 1), out);
                if (!ok)
                    *why = "a server key does not open under the store key";
            }
        }
    }
    if (ok && !found)
    {
        out = Ostrel::Key(16);
        ok = out.GetLength() == 16 && Store("service_keys", principal, nullptr, out, why);
    }
    std::string ignored;
    if (!ok || !Execute("COMMIT", why))
    {
        Execute("ROLLBACK", &ignored);
        // A key whose insert was not committed must not reach the caller, as the next call would
        // give a different one.
        out.Clear();
        return false;
    }
    return true;
}
}  // namespace kitServer
