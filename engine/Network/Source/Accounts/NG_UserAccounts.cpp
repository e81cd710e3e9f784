/*
 * Keeps sixteen account slots and four user records in memory, and moves the slots to and from a
 * database folder and its XML file. The path has to be set first. A load then fills the slots,
 * AddAccount takes a free one, SetUserAccount copies a slot into a user's record, and
 * CompleteSignIn turns that record into a signed-in one. Slots and user records share one type and
 * differ in the states they pass through. The slot's remain-signed-in flag decides whether its
 * password is stored.
 */
#include "Network/Accounts/NG_UserAccounts.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Memory/MEM_PoolTable.h"
#include "Network/Accounts/NG_AccountSeal.h"
#include "Network/Accounts/NG_PcAccountLoader.h"
#include "Tracing/CR_Log.h"

#include <cstring>

DB_REGISTER_ENUM(ngUserAccount::ngUserAccountType, "Ostrel", "LAN");

// Just these four fields are attributes of the stored object. The state, id, slot index and
// pending choice live in memory alone.
DB_REGISTER_CLASS(ngUserAccount, dbNamedObject)
{
    DB_ATTRIBUTE_AS("UserName", m_userName);
    DB_ATTRIBUTE_AS("Password", m_password);
    DB_ATTRIBUTE_AS("AccountType", m_kind);
    DB_ATTRIBUTE_AS("RemainSignedIn", m_remainSignedIn);
}

ngUserAccount::ngUserAccount() = default;

ngUserAccount::~ngUserAccount()
{
    ngAccountText_Wipe(&m_password);
}

void ngUserAccount::SetPassword(const char* password)
{
    // A null password becomes the empty text, because strlen must not be given null.
    ngAccountText_Set(&m_password, password != nullptr ? password : "", password != nullptr ? std::strlen(password) : 0);
}

void ngUserAccount::SetPassword(const crString& password)
{
    // Setting the password from itself is skipped: the old characters are wiped before the new
    // text is copied, so the source would be lost.
    if (&password != &m_password)
        ngAccountText_Set(&m_password, password.c_str(), password.size());
}

void ngUserAccount::Reset()
{
    ngAccountText_Wipe(&m_password);
    m_userName.Clear();
    m_state = State_Empty;
    m_kind = Ostrel;
    m_id = NoId;
    m_accountIndex = NoAccount;
    m_remainSignedIn = false;
    m_pendingRemainSignedIn = false;
}

// The id, state and slot index are left alone, so the destination keeps its place and its sign-in
// progress.
void ngUserAccount::CopyStoredFieldsButPassword(ngUserAccount* destination, const ngUserAccount* source)
{
    destination->m_userName = source->m_userName;
    destination->m_kind = source->m_kind;
    destination->m_remainSignedIn = source->m_remainSignedIn;
}

void ngUserAccount::CopyStoredFields(ngUserAccount* destination, const ngUserAccount* source)
{
    CopyStoredFieldsButPassword(destination, source);
    // Without the flag the destination's password is wiped too, so turning the flag off also
    // removes a password copied there earlier.
    if (source->m_remainSignedIn)
        destination->SetPassword(source->m_password);
    else
        ngAccountText_Wipe(&destination->m_password);
}

bool ngUserAccount::HasSameStoredFieldsButPassword(const ngUserAccount* slot, const ngUserAccount* stored)
{
    return slot->m_userName == stored->m_userName && slot->m_kind == stored->m_kind &&
           slot->m_remainSignedIn == stored->m_remainSignedIn;
}

bool ngUserAccount::HasSameStoredFields(const ngUserAccount* slot, const ngUserAccount* stored)
{
    return HasSameStoredFieldsButPassword(slot, stored) && ngAccountText_Equal(slot->m_password, stored->m_password);
}

ngUserAccountManager::ngUserAccountManager() : ngNamedService("user accounts")
{
    SetInstance(this);
}

// Clears the instance only while it is still this manager, so one registered later stays
// reachable.
ngUserAccountManager::~ngUserAccountManager()
{
    // The records wipe their passwords as they go.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

void ngUserAccountManager::SetStoredAccountDatabasePath(const char* path)
{
    m_path = crString(path != nullptr ? path : "");
    // The pool current now is remembered because later loads and saves may run under another one;
    // RunLoader pushes it again.
    m_folderPool = mem_GetCurrentPool();
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* folder = objects != nullptr && !m_path.empty() ? objects->FindObject(m_path.c_str()) : nullptr;
    // ReadFile replaces the folder's objects, so the root folder is refused: its contents would be
    // replaced as a whole.
    if (folder != nullptr && folder != objects->GetRootFolder())
        ngPcAccountLoader::ReadFile(folder);
}

bool ngUserAccountManager::CheckPath() const
{
    if (!m_path.empty())
        return true;
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Fatal("A database path for storing user accounts has not been specified. Specify one using "
                "ngUserAccountManager::SetStoredAccountDatabasePath.");
    return false;
}

bool ngUserAccountManager::LoadAccounts()
{
    return RunLoader(false);
}

bool ngUserAccountManager::SaveAccounts()
{
    return RunLoader(true);
}

bool ngUserAccountManager::RunLoader(bool save)
{
    // The path is checked before the pool is pushed, so this early return leaves the pool stack
    // balanced.
    if (!CheckPath())
        return false;
    mem_PushPool(m_folderPool);
    ngPcAccountLoader loader(m_path, m_accounts, MaxAccounts);
    if (!save)
        loader.Load();
    else
    {
        loader.Save();
        dbObjectManager* objects = dbObjectManager::GetInstance();
        dbFolder* folder = objects != nullptr ? objects->FindObject(m_path.c_str()) : nullptr;
        if (loader.HasChanged() && folder != nullptr)
            ngPcAccountLoader::WriteFile(folder);
    }
    mem_PopPool();
    return true;
}

bool ngUserAccountManager::CountStoredAccounts()
{
    int32_t count = 0;
    for (const ngUserAccount& account : m_accounts)
        count += account.m_state == ngUserAccount::State_Stored ? 1 : 0;
    // The count is a snapshot: AddAccount does not touch it, so GetAccountCount gives the old
    // number until this runs again.
    m_storedCount = uint8_t(count);
    return true;
}

ngUserAccount* ngUserAccountManager::GetAccount(int32_t index)
{
    return index >= 0 && index < MaxAccounts ? &m_accounts[index] : nullptr;
}

const ngUserAccount* ngUserAccountManager::GetAccount(int32_t index) const
{
    return index >= 0 && index < MaxAccounts ? &m_accounts[index] : nullptr;
}

ngUserAccount* ngUserAccountManager::GetUser(int32_t user)
{
    return user >= 0 && user < MaxUsers ? &m_users[user] : nullptr;
}

const ngUserAccount* ngUserAccountManager::GetUser(int32_t user) const
{
    return user >= 0 && user < MaxUsers ? &m_users[user] : nullptr;
}

// The lowest empty slot is taken: with slots 0 and 1 stored and 2 empty, the account goes into
// slot 2. Names are not compared, so adding one name twice fills two slots.
bool ngUserAccountManager::AddAccount(const char* userName, const char* password, uint64_t id)
{
    for (int32_t i = 0; i < MaxAccounts; ++i)
    {
        ngUserAccount& slot = m_accounts[i];
        if (slot.m_state != ngUserAccount::State_Empty)
            continue;
        slot.m_id = id;
        slot.m_accountIndex = uint8_t(i);
        slot.m_kind = ngUserAccount::Ostrel;
        slot.m_state = ngUserAccount::State_Stored;
        slot.m_userName = crString(userName != nullptr ? userName : "");
        slot.SetPassword(password);
        return true;
    }
    return false;
}

bool ngUserAccountManager::SetUserAccount(int32_t user, int32_t accountIndex)
{
    ngUserAccount* record = GetUser(user);
    // Index 16 (NoAccount) passes this check. It is stored in the record, GetAccount then gives
    // null, and the call returns true with the name, password and state unchanged.
    if (record == nullptr || accountIndex < 0 || accountIndex > MaxAccounts)
        return false;
    record->m_accountIndex = uint8_t(accountIndex);
    const ngUserAccount* slot = GetAccount(accountIndex);
    if (slot == nullptr || slot->m_state == ngUserAccount::State_Empty)
        return true;
    record->m_userName = slot->GetUserName();
    // The record gets its own copy of the password, so wiping the slot's later does not empty it.
    record->SetPassword(slot->GetPassword());
    record->m_kind = slot->m_kind;
    record->m_state = ngUserAccount::State_Chosen;
    return true;
}

bool ngUserAccountManager::CompleteSignIn()
{
    for (ngUserAccount& user : m_users)
    {
        if (user.m_state != ngUserAccount::State_Chosen)
            continue;
        if (user.m_kind == ngUserAccount::LAN)
        {
            user.m_state = ngUserAccount::State_SignedIn;
            continue;
        }
        // An online user with index 16 gets null here and stays in state 3. A LAN user needs no
        // slot and was handled above.
        if (ngUserAccount* slot = GetAccount(user.m_accountIndex))
        {
            user.m_state = ngUserAccount::State_SignedIn;
            slot->SetRemainSignedIn(slot->IsPendingRemainSignedIn());
        }
    }
    return true;
}

int32_t ngUserAccountManager::CountSignedIn() const
{
    int32_t count = 0;
    for (const ngUserAccount& record : m_users)
        count += record.IsSignedIn() ? 1 : 0;
    return count;
}
