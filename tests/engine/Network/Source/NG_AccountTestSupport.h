#pragma once
// Support for the user-account tests: a fixture with its own data and configuration folders
// (XDG_DATA_HOME and XDG_CONFIG_HOME), the database folder "/network/accounts", a manager whose
// stored-account path names it, and fatal reports that only log.

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"
#include "Database/DB_TypeManager.h"
#include "Network/Accounts/NG_AccountSeal.h"
#include "Network/Accounts/NG_PcAccountLoader.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "TW_TestSupport.h"
#include "Tracing/CR_Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

// An object type of another kind to put among the accounts.
class ngAccountTestOther : public dbNamedObject
{
    DB_DECLARE_CLASS(ngAccountTestOther);

public:
    int32_t Value = 0;
};

namespace ngAccountTest
{
constexpr const char* kFolderPath = "/network/accounts";

inline bool NeverFatal(int32_t)
{
    return false;
}

inline int ModeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Sets an environment variable for the scope and puts the old value back.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        const char* old = getenv(name);
        m_had = old != nullptr;
        m_old = m_had ? old : "";
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

class AccountFixture : public ::testing::Test
{
protected:
    AccountFixture()
        : m_dataHome("XDG_DATA_HOME", m_temp.Path() + "/data"),
          m_configHome("XDG_CONFIG_HOME", m_temp.Path() + "/config")
    {
    }

    void SetUp() override
    {
        m_previousFatal = crLog_SetFatalTest(crLog_GetInstance(), NeverFatal);
        dbTypeManager::Instance()->ResolveAll();
        m_folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("network/accounts");
        ASSERT_NE(m_folder, nullptr);
        m_manager = std::make_unique<ngUserAccountManager>();
    }

    void TearDown() override
    {
        m_manager.reset();
        dbFolder* network = dbObjectManager::Instance()->GetRootFolder()->FindFolder("network");
        dbDeleteNamedObject(&network);
        crLog_SetFatalTest(crLog_GetInstance(), m_previousFatal);
    }

    // What a new process of the game finds: an empty folder, a new manager, the path set.
    void Restart()
    {
        m_manager.reset();
        m_folder->DeleteObjects();
        m_manager = std::make_unique<ngUserAccountManager>();
        m_manager->SetStoredAccountDatabasePath(kFolderPath);
    }

    std::string DataFolder() const { return m_temp.Path() + "/data/Tarnwing2"; }
    std::string ConfigFolder() const { return m_temp.Path() + "/config/Tarnwing2"; }
    std::string File() const { return DataFolder() + "/accounts.xml"; }
    std::string KeyFile() const { return ConfigFolder() + "/accounts.key"; }
    ngUserAccountManager& Manager() { return *m_manager; }

    // The names of the folder's children, in order.
    std::vector<std::string> Children() const
    {
        std::vector<std::string> names;
        for (dbFolder::ObjectIterator it = m_folder->ObjectsBegin(); it != m_folder->ObjectsEnd(); ++it)
            names.push_back((*it)->GetName());
        return names;
    }

    // A stored online account added, remembering its password when asked; its slot.
    int32_t Remember(const char* name, const char* password, bool remain)
    {
        int32_t slot = 0;
        while (Manager().GetAccount(slot) != nullptr &&
               Manager().GetAccount(slot)->m_state != ngUserAccount::State_Empty)
            ++slot;
        EXPECT_TRUE(Manager().AddAccount(name, password, 7));
        Manager().GetAccount(slot)->SetRemainSignedIn(remain);
        return slot;
    }

    twScopedTempDir m_temp;
    ScopedVariable m_dataHome;
    ScopedVariable m_configHome;
    crLogFatalTest m_previousFatal = nullptr;
    dbFolder* m_folder = nullptr;
    std::unique_ptr<ngUserAccountManager> m_manager;
};
} // namespace ngAccountTest
