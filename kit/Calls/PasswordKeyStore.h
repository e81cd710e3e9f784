#pragma once
// The password and the key derived from it, per principal id, for the key derivation and the
// Kerberos-style code: a check answers the stored key when the password matches. Both maps are
// under one lock; password buffers are wiped when replaced or freed, and nothing is logged.

#include <cstdint>
#include <map>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Plugins/Key.h"

namespace Ostrel
{
class Buffer;

class PasswordKeyStore : public RootObject
{
public:
    PasswordKeyStore() = default;
    ~PasswordKeyStore();
    PasswordKeyStore(const PasswordKeyStore&) = delete;
    PasswordKeyStore& operator=(const PasswordKeyStore&) = delete;

    // False for an unknown principal or another password; otherwise the stored key is copied out.
    bool CheckPassword(uint32_t principalId, const Buffer& password, Key* key);
    bool CheckPassword(uint32_t principalId, const char* password, Key* key);
    // Stores the password (the principal's buffer is made when absent) and its key.
    void StorePassword(uint32_t principalId, const Buffer& password, const Key& key);
    void StorePassword(uint32_t principalId, const char* password, const Key& key);
    uint32_t GetCount();

private:
    bool Check(uint32_t principalId, const uint8_t* bytes, uint32_t length, Key* key);
    void Store(uint32_t principalId, const uint8_t* bytes, uint32_t length, const Key& key);

    CriticalSection m_lock;
    std::map<uint32_t, Buffer*, std::less<uint32_t>, KitAllocator<std::pair<const uint32_t, Buffer*>>> m_passwords;
    std::map<uint32_t, Key, std::less<uint32_t>, KitAllocator<std::pair<const uint32_t, Key>>> m_keys;
};
}  // namespace Ostrel
