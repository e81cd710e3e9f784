#include "kit/Calls/PasswordKeyStore.h"

#include <cstring>

#include "kit/Core/Data/Buffer.h"

namespace Ostrel
{
namespace
{
// Compares every byte whatever the first difference, so the time tells nothing.
bool SameBytes(const uint8_t* a, uint32_t aLength, const uint8_t* b, uint32_t bLength)
{
    if (aLength != bLength)
        return false;
    uint8_t difference = 0;
    for (uint32_t i = 0; i < aLength; ++i)
        difference = uint8_t(difference | (a[i] ^ b[i]));
    return difference == 0;
}
}  // namespace

PasswordKeyStore::~PasswordKeyStore()
{
    ScopedCS hold(m_lock);
    for (auto& entry : m_passwords)
    {
        entry.second->Wipe();
        entry.second->Release();
    }
    m_passwords.clear();
    for (auto& entry : m_keys)
        entry.second.Clear();
    m_keys.clear();
}

bool PasswordKeyStore::Check(uint32_t principalId, const uint8_t* bytes, uint32_t length, Key* key)
{
    ScopedCS hold(m_lock);
    auto password = m_passwords.find(principalId);
    if (password == m_passwords.end())
        return false;
    if (!SameBytes(password->second->GetContent(), password->second->GetLength(), bytes, length))
        return false;
    auto stored = m_keys.find(principalId);
    if (key != nullptr)
        *key = stored != m_keys.end() ? stored->second : Key();
    return true;
}

void PasswordKeyStore::Store(uint32_t principalId, const uint8_t* bytes, uint32_t length, const Key& key)
{
    ScopedCS hold(m_lock);
    Buffer*& password = m_passwords[principalId];
    if (password == nullptr)
        password = new ("PasswordKeyStore", 0) Buffer(length);
    password->Wipe();
    password->WriteAt(bytes, length, 0);
    m_keys[principalId] = key;
}

bool PasswordKeyStore::CheckPassword(uint32_t principalId, const Buffer& password, Key* key)
{
    return Check(principalId, password.GetContent(), password.GetLength(), key);
}

bool PasswordKeyStore::CheckPassword(uint32_t principalId, const char* password, Key* key)
{
    return password != nullptr && Check(principalId, reinterpret_cast<const uint8_t*>(password), uint32_t(strlen(password)), key);
}

void PasswordKeyStore::StorePassword(uint32_t principalId, const Buffer& password, const Key& key)
{
    Store(principalId, password.GetContent(), password.GetLength(), key);
}

void PasswordKeyStore::StorePassword(uint32_t principalId, const char* password, const Key& key)
{
    if (password != nullptr)
        Store(principalId, reinterpret_cast<const uint8_t*>(password), uint32_t(strlen(password)), key);
}

uint32_t PasswordKeyStore::GetCount()
{
    ScopedCS hold(m_lock);
    return uint32_t(m_passwords.size());
}
}  // namespace Ostrel
