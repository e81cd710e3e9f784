/*
 * Keeps a fixed record for each local user, changed by signing in and out and looked up by index.
 */
#include "NG_UserAccounts.h"

ngUserAccountManager::ngUserAccountManager() : ngStandIn("user accounts")
{
    // The newest manager takes over as the instance, so the destructor must check that it still is
    // before clearing it.
    SetInstance(this);
}

ngUserAccountManager::~ngUserAccountManager()
{
    if (GetInstance() == this)
        SetInstance(nullptr);
}

ngUserAccount* ngUserAccountManager::GetUser(int32_t user)
{
    return user >= 0 && user < MaxUsers ? &m_users[user] : nullptr;
}

const ngUserAccount* ngUserAccountManager::GetUser(int32_t user) const
{
    return user >= 0 && user < MaxUsers ? &m_users[user] : nullptr;
}

void ngUserAccountManager::SignIn(int32_t user, const std::string& name, uint64_t id)
{
    // An index outside 0 to 3 is ignored, which also means the narrowing to 8 bits below loses
    // nothing.
    if (ngUserAccount* record = GetUser(user))
    {
        record->m_state = ngUserAccount::State_SignedIn;
        record->m_userName = name;
        record->m_id = id;
        record->m_accountIndex = uint8_t(user);
    }
}

void ngUserAccountManager::SignOut(int32_t user)
{
    if (ngUserAccount* record = GetUser(user))
        *record = ngUserAccount();
}

int32_t ngUserAccountManager::CountSignedIn() const
{
    int32_t count = 0;
    for (const ngUserAccount& record : m_users)
        count += record.IsSignedIn() ? 1 : 0;
    return count;
}
