#pragma once
// The login's blob encryption: RC4 from the keystream's start, then the 16-byte HMAC-MD5 of the
// ciphertext under the same key. A blob opens only when its checksum fits, so a wrong key or a
// changed byte shows as a failed Decrypt, never as garbage plain text.
//
// Also the process-wide key derivation through which the login and the account management reach
// the current scheme: a built-in repeated-MD5 scheme with the defaults, which a host may replace
// (before logins start; the pointer does not own the scheme, and null restores the built-in one).

#include <cstdint>

#include "kit/Plugins/HMACChecksum.h"
#include "kit/Plugins/RC4Encryption.h"

namespace Ostrel
{
class Buffer;
class CallContext;
class Key;
class KeyDerivation;

class KerberosEncryption
{
public:
    static constexpr uint32_t ChecksumLength = 16;

    KerberosEncryption() = default;
    KerberosEncryption(const KerberosEncryption&) = delete;
    KerberosEncryption& operator=(const KerberosEncryption&) = delete;

    // Both parts take the key; the answer is the checksum part's (8 to 64 bytes succeed).
    bool SetKey(const Key& key);
    // blob = RC4(plain) followed by its checksum.
    bool Encrypt(const Buffer& plain, Buffer& blob);
    // False, plain untouched, for a blob shorter than the checksum or whose checksum does not fit.
    bool Decrypt(const Buffer& blob, Buffer& plain);
    // The same under a key of the call's own (false when either part refuses it).
    static bool Encrypt(const Buffer& plain, Buffer& blob, const Key& key);
    static bool Decrypt(const Buffer& blob, Buffer& plain, const Key& key);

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

private:
    static bool EncryptWith(RC4Encryption& rc4, HMACChecksum& hmac, const Buffer& plain, Buffer& blob);
    static bool DecryptWith(RC4Encryption& rc4, HMACChecksum& hmac, const Buffer& blob, Buffer& plain);

    RC4Encryption m_rc4;
    HMACChecksum m_hmac;
};
}  // namespace Ostrel
