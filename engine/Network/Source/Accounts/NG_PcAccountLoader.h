#pragma once
// Loaders of the stored accounts. The PC loader keeps them as "ngUserAccount" objects named
// "account%02i" (the slot) in a database folder; the folder as a whole is the XML object file
// "accounts.xml" in the game's data folder, replaced atomically (mode 0600). A password is stored
// only for an account that remains signed in, and then sealed. A loader lives for one call.

#include "Network/Accounts/NG_AccountSeal.h"
#include "String/CR_String.h"

#include <cstdint>
#include <string>

class dbFolder;
class ngUserAccount;

class ngUserAccountLoader
{
public:
    ngUserAccountLoader(ngUserAccount* accounts, int32_t capacity) : m_accounts(accounts), m_capacity(capacity) {}
    virtual ~ngUserAccountLoader() {}
    virtual void Load() = 0;
    virtual void Save() {}

protected:
    ngUserAccount* m_accounts;
    int32_t m_capacity;
};

class ngPcAccountLoader : public ngUserAccountLoader
{
public:
    ngPcAccountLoader(const crString& path, ngUserAccount* accounts, int32_t capacity);

    // The folder's accounts, in folder order, into the first slots (others' types skipped).
    void Load() override;
    // Rewrites the folder from the slots when they differ from it.
    void Save() override;
    // Whether the last save rewrote the folder.
    bool HasChanged() const { return m_changed; }

    // "$XDG_DATA_HOME/Tarnwing2/accounts.xml"; empty when there is no data folder.
    static std::string GetFilePath();
    // Replaces the folder's objects with the accounts of accounts.xml; what the object database
    // does not accept, and objects of other types, are skipped with a message. False when the
    // file is missing or holds no folder of that name (the folder is then left as it was).
    static bool ReadFile(dbFolder* folder);
    // Writes the folder to accounts.xml (temporary file, fsync, rename, mode 0600).
    static bool WriteFile(dbFolder* folder);

private:
    dbFolder* FindFolder() const;
    // The slot's fields as they would be stored match the object's.
    bool IsStoredAs(const ngUserAccount* slot, const ngUserAccount* stored);

    crString m_path;
    bool m_changed = false;
    ngAccountSeal m_seal;
};
