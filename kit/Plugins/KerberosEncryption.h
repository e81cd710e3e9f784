#pragma once
// The process-wide key derivation through which the login and the account management reach the
// current scheme: a built-in repeated-MD5 scheme with the defaults, which a host may replace
// (before logins start; the pointer does not own the scheme, and null restores the built-in one).

#include <cstdint>

namespace Ostrel
{
class CallContext;
class Key;
class KeyDerivation;

class KerberosEncryption
{
public:
    static void SetKeyDerivation(KeyDerivation* scheme);
    // The scheme in use (the built-in one after a null).
    static KeyDerivation* GetKeyDerivation();

    static Key& DeriveKey(Key& out, uint32_t principalId, const char* password);
    static bool DeriveKeyAsync(CallContext* context, uint32_t principalId, const char* password, Key* out);
    static Key& DeriveInitialHash(Key& out, const char* password);
    static bool DeriveInitialHashAsync(CallContext* context, const char* password, Key* out);
    static Key& DeriveKeyFromInitialHash(Key& out, uint32_t principalId, const Key& initialHash);
    static bool DeriveKeyFromInitialHashAsync(CallContext* context, uint32_t principalId, const Key& initialHash,
                                              Key* out);
};
}  // namespace Ostrel
