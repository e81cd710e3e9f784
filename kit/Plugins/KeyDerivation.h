#pragma once
// The interface of key-derivation schemes: a principal's key from a password, the initial hash
// of a password, and a principal's key from that initial hash, each at once or as a scheduler job
// that completes the caller's call context (`out` must live until the context completes).

#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class CallContext;
class Key;

class KeyDerivation : public RootObject
{
public:
    KeyDerivation() = default;
    virtual ~KeyDerivation();
    KeyDerivation(const KeyDerivation&) = delete;
    KeyDerivation& operator=(const KeyDerivation&) = delete;

    virtual bool DeriveKeyAsync(CallContext* context, uint32_t principalId, const char* password, Key* out) = 0;
    virtual Key& DeriveKey(Key& out, uint32_t principalId, const char* password) = 0;
    virtual bool DeriveInitialHashAsync(CallContext* context, const char* password, Key* out) = 0;
    virtual Key& DeriveInitialHash(Key& out, const char* password) = 0;
    virtual bool DeriveKeyFromInitialHashAsync(CallContext* context, uint32_t principalId, const Key& initialHash,
                                               Key* out) = 0;
    virtual Key& DeriveKeyFromInitialHash(Key& out, uint32_t principalId, const Key& initialHash) = 0;
};
}  // namespace Ostrel
