#pragma once
// User accounts: the online-services accounts used on this machine (up to 16 stored accounts,
// kept as "ngUserAccount" objects in a folder of the object database and in accounts.xml), and
// the account each local user (0 to 3) is signed in with. The login page loads, adds and saves
// accounts and binds them to users; the lobbies read the users signed in (state 4) when players
// join. Passwords are kept only for accounts that remain signed in, and then sealed on disk; a
// record wipes its password's characters when it lets them go.

#include "Database/DB_Registration.h"
#include "Network/NG_System.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>

class ngUserAccount : public dbNamedObject
{
    DB_DECLARE_CLASS(ngUserAccount);

public:
    enum ngUserAccountType : int32_t
    {
        Ostrel = 0,
        LAN = 1
    };
    enum State : int32_t
    {
        State_Stored = 0,
        State_Empty = 1,
        State_Chosen = 3,
        State_SignedIn = 4
    };
    static constexpr uint8_t NoAccount = 16;
    static constexpr uint64_t NoId = 0xFFFFFFFFu;   // low word all ones, high word 0

    ngUserAccount();
    ngUserAccount(const ngUserAccount& other) = default;
    ngUserAccount& operator=(const ngUserAccount& other) = default;
    ~ngUserAccount() override;

    virtual const crString& GetUserName() const { return m_userName; }
    virtual const crString& GetPassword() const { return m_password; }

    void SetRemainSignedIn(bool remain) { m_remainSignedIn = remain; }
    bool IsRemainSignedIn() const { return m_remainSignedIn; }
    void SetPendingRemainSignedIn(bool remain) { m_pendingRemainSignedIn = remain; }
    bool IsPendingRemainSignedIn() const { return m_pendingRemainSignedIn; }
    bool IsSignedIn() const { return m_state == State_SignedIn; }
    uint32_t GetIdLow() const { return uint32_t(m_id); }
    uint32_t GetIdHigh() const { return uint32_t(m_id >> 32); }

    // The old password's characters wiped, then a private copy of the text.
    void SetPassword(const char* password);
    void SetPassword(const crString& password);
    // Back to a new record, the password wiped.
    void Reset();

    // User name, kind and remain-signed-in flag; the password only when the source remains
    // signed in, else the empty text.
    static void CopyStoredFields(ngUserAccount* destination, const ngUserAccount* source);
    // The stored fields but the password.
    static void CopyStoredFieldsButPassword(ngUserAccount* destination, const ngUserAccount* source);
    // Equal user name, password, kind and remain-signed-in flag.
    static bool HasSameStoredFields(const ngUserAccount* slot, const ngUserAccount* stored);
    static bool HasSameStoredFieldsButPassword(const ngUserAccount* slot, const ngUserAccount* stored);

    int32_t m_state = State_Empty;
    ngUserAccountType m_kind = Ostrel;
    uint64_t m_id = NoId;
    uint8_t m_accountIndex = NoAccount;
    crString m_userName;
    crString m_password;
    uint32_t m_reserved0 = 0;
    bool m_remainSignedIn = false;
    bool m_pendingRemainSignedIn = false;
    uint32_t m_reserved1 = 0;
};

class ngUserAccountManager : public ngNamedService, public crSingleton<ngUserAccountManager>
{
public:
    static constexpr int32_t MaxUsers = 4;
    static constexpr int32_t MaxAccounts = 16;

    ngUserAccountManager();
    ~ngUserAccountManager() override;

    // The database folder of the stored accounts ("/network/accounts" in the game); when the
    // folder exists, accounts.xml is read into it. The folder's objects are made in the memory
    // pool current here.
    void SetStoredAccountDatabasePath(const char* path);
    const crString& GetStoredAccountDatabasePath() const { return m_path; }
    // The folder's accounts into the slots, or the slots into the folder (then accounts.xml
    // rewritten when the folder changed). False when no path was set (a fatal report).
    bool LoadAccounts();
    bool SaveAccounts();

    // Recounts the slots in state 0; true.
    bool CountStoredAccounts();
    uint8_t GetAccountCount() const { return m_storedCount; }
    // The slot (0 to 15) or the user's record (0 to 3); null outside.
    ngUserAccount* GetAccount(int32_t index);
    const ngUserAccount* GetAccount(int32_t index) const;
    ngUserAccount* GetUser(int32_t user);
    const ngUserAccount* GetUser(int32_t user) const;

    // The first empty slot becomes a stored online account; false when none is free.
    bool AddAccount(const char* userName, const char* password, uint64_t id);
    // Binds the user to a slot (16: none); false for a user or index outside.
    bool SetUserAccount(int32_t user, int32_t accountIndex);
    // Users chosen for sign-in (state 3) become signed in: a LAN account at once, an online one
    // when bound to a slot, whose remain-signed-in flag then takes its pending choice.
    bool CompleteSignIn();
    // Platform hooks that do nothing here.
    int32_t Refresh() { return 0; }
    void Update() {}
    bool IsSignInComplete() const { return true; }

    // Users in state 4.
    int32_t CountSignedIn() const;

private:
    bool CheckPath() const;
    // A PC loader's load or save (then accounts.xml written when the folder changed).
    bool RunLoader(bool save);

    uint8_t m_storedCount = 0;
    ngUserAccount m_accounts[MaxAccounts];
    ngUserAccount m_users[MaxUsers];
    crString m_path;
    int32_t m_folderPool = -1;
};
