// The kit server's account store: made on first start with mode 0600 files, keys sealed (no initial
// hash, key or password in the database's bytes), kept across a restart and a kill in the middle
// of the work, and refused whole when its files are not what the store wrote.

#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KV_AccountStore.h"
#include "TW_KitServer.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Plugins/Key.h"

namespace
{
using kitServer::KvAccountStore;

const char* const kStorePassword = "Spitfire-Mk1a";

std::string StoreAccountsFixture()
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/kit/fixtures/accounts.txt";
}

std::string StoreFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string StoreKeyBytes(const Ostrel::Key& key)
{
    return std::string(reinterpret_cast<const char*>(key.GetContent()), key.GetLength());
}

unsigned StoreModeOf(const std::string& path)
{
    struct stat status = {};
    return stat(path.c_str(), &status) == 0 ? unsigned(status.st_mode & 0777) : 0xFFFFu;
}

// A data folder of the test's own, removed at the end.
class KitServerAccounts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/twkitstoreXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override { std::system(("rm -rf '" + m_folder + "'").c_str()); }
    std::string m_folder;
};

TEST_F(KitServerAccounts, TheServerKeepsSealedAccountsAcrossARestart)
{
    Ostrel::Key initial;
    Ostrel::KerberosEncryption::DeriveInitialHash(initial, kStorePassword);
    Ostrel::Key key;
    Ostrel::KerberosEncryption::DeriveKey(key, 1000, kStorePassword);
    {
        twKitServer::KitServer server({"--accounts", StoreAccountsFixture(), "--data", m_folder});
        ASSERT_TRUE(server.IsReady());
        EXPECT_NE(server.GetSecurePort(), 0);
    }
    const std::string database = KvAccountStore::DatabasePath(m_folder);
    EXPECT_EQ(StoreModeOf(database), 0600u);
    EXPECT_EQ(StoreModeOf(KvAccountStore::KeyPath(m_folder)), 0600u);
    const std::string bytes = StoreFileBytes(database);
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(bytes.find("wingleader"), std::string::npos);
    for (const std::string& secret : {StoreKeyBytes(initial), StoreKeyBytes(key), std::string(kStorePassword),
                                      std::string(initial.ToString().CStr()), std::string(key.ToString().CStr())})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << "a key or password stands in the store in clear";

    // Started again without the accounts file, it serves the stored accounts under their ids.
    twKitServer::KitServer again({"--data", m_folder});
    ASSERT_TRUE(again.IsReady());
    EXPECT_NE(again.GetSecurePort(), 0) << again.GetLine();
    KvAccountStore store;
    std::string why;
    // The running server holds the store open; a second reader sees the same accounts.
    ASSERT_TRUE(store.Open(m_folder, &why)) << why;
    std::vector<KvAccountStore::Account> accounts;
    ASSERT_TRUE(store.LoadAccounts(accounts, &why)) << why;
    // The file's two and the account service's guest, made once.
    ASSERT_EQ(accounts.size(), 3u);
    EXPECT_EQ(accounts[0].name, "wingleader");
    EXPECT_EQ(accounts[0].principal, 1000u);
    EXPECT_EQ(StoreKeyBytes(accounts[0].key), StoreKeyBytes(key));
    EXPECT_EQ(accounts[1].principal, 1001u);
    EXPECT_EQ(accounts[2].name, "guest");
}

TEST_F(KitServerAccounts, ACommittedAccountSurvivesAKill)
{
    Ostrel::Key initial;
    Ostrel::KerberosEncryption::DeriveInitialHash(initial, kStorePassword);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        KvAccountStore store;
        std::string why;
        if (!store.Open(m_folder, &why) || store.AddAccount("wingleader", initial, &why) != 1000 ||
            store.AddAccount("tailgunner", initial, &why) != 1001)
            _exit(3);
        Ostrel::Key secure;
        if (!store.GetServiceKey(2, secure, &why))
            _exit(4);
        raise(SIGKILL);
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended with " << status;

    KvAccountStore store;
    std::string why;
    ASSERT_TRUE(store.Open(m_folder, &why)) << why;
    std::vector<KvAccountStore::Account> accounts;
    ASSERT_TRUE(store.LoadAccounts(accounts, &why)) << why;
    ASSERT_EQ(accounts.size(), 2u);
    Ostrel::Key expected;
    Ostrel::KerberosEncryption::DeriveKeyFromInitialHash(expected, 1001, initial);
    EXPECT_EQ(StoreKeyBytes(accounts[1].key), StoreKeyBytes(expected));
    // A known name keeps its principal; a new one takes the next.
    EXPECT_EQ(store.AddAccount("wingleader", initial, &why), 1000u);
    EXPECT_EQ(store.AddAccount("navigator", initial, &why), 1002u);
    // The secure server's key stays what it was.
    Ostrel::Key first;
    Ostrel::Key second;
    ASSERT_TRUE(store.GetServiceKey(2, first, &why));
    store.Close();
    ASSERT_TRUE(store.Open(m_folder, &why));
    ASSERT_TRUE(store.GetServiceKey(2, second, &why));
    EXPECT_EQ(first.GetLength(), 16u);
    EXPECT_EQ(StoreKeyBytes(first), StoreKeyBytes(second));
}

TEST_F(KitServerAccounts, FilesTheStoreDidNotWriteAreRefused)
{
    Ostrel::Key initial;
    Ostrel::KerberosEncryption::DeriveInitialHash(initial, kStorePassword);
    std::string why;
    {
        KvAccountStore store;
        ASSERT_TRUE(store.Open(m_folder, &why)) << why;
        ASSERT_EQ(store.AddAccount("wingleader", initial, &why), 1000u);
    }
    const std::string keyPath = KvAccountStore::KeyPath(m_folder);
    const std::string saved = StoreFileBytes(keyPath);
    struct Case
    {
        const char* what;
        std::string bytes;
        unsigned mode;
        bool opens;
        bool loads;
    };
    std::string other = saved;
    other[0] = char(other[0] ^ 1);
    const Case cases[] = {
        {"a short key file", saved.substr(0, 31), 0600, false, false},
        {"a key file others can read", saved, 0644, false, false},
        {"another store key", other, 0600, true, false},
        {"the store's own key", saved, 0600, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(keyPath, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        chmod(keyPath.c_str(), c.mode);
        KvAccountStore store;
        EXPECT_EQ(store.Open(m_folder, &why), c.opens);
        std::vector<KvAccountStore::Account> accounts;
        EXPECT_EQ(c.opens && store.LoadAccounts(accounts, &why), c.loads);
    }
    // The server does not start on a store it cannot open.
    chmod(keyPath.c_str(), 0644);
    EXPECT_EQ(twKitServer::Run({"--data", m_folder}), 2);
    chmod(keyPath.c_str(), 0600);

    // A schema version the store does not know.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(KvAccountStore::DatabasePath(m_folder).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=7", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    KvAccountStore store;
    EXPECT_FALSE(store.Open(m_folder, &why));
    EXPECT_NE(why.find("schema version"), std::string::npos) << why;
}
}  // namespace
