#include "kit/Plugins/KerberosEncryption.h"

#include <atomic>
#include <cstring>

#include "kit/Core/Data/Buffer.h"
#include "kit/Plugins/Checksum/MD5/MD5KeyDerivation.h"

namespace Ostrel
{
namespace
{
// Made before the program's main code runs; lives for the whole process.
constinit MD5KeyDerivation s_builtInDerivation;
std::atomic<KeyDerivation*> s_currentDerivation{&s_builtInDerivation};
}  // namespace

bool KerberosEncryption::SetKey(const Key& key)
{
    m_rc4.SetKey(key);
    return m_hmac.SetKey(key);
}

bool KerberosEncryption::Encrypt(const Buffer& plain, Buffer& blob)
{
    return EncryptWith(m_rc4, m_hmac, plain, blob);
}

bool KerberosEncryption::Decrypt(const Buffer& blob, Buffer& plain)
{
    return DecryptWith(m_rc4, m_hmac, blob, plain);
}

bool KerberosEncryption::Encrypt(const Buffer& plain, Buffer& blob, const Key& key)
{
    RC4Encryption rc4;
    HMACChecksum hmac;
    if (!rc4.SetKey(key) || !hmac.SetKey(key))
        return false;
    return EncryptWith(rc4, hmac, plain, blob);
}

bool KerberosEncryption::Decrypt(const Buffer& blob, Buffer& plain, const Key& key)
{
    RC4Encryption rc4;
    HMACChecksum hmac;
    if (!rc4.SetKey(key) || !hmac.SetKey(key))
        return false;
    return DecryptWith(rc4, hmac, blob, plain);
}

bool KerberosEncryption::EncryptWith(RC4Encryption& rc4, HMACChecksum& hmac, const Buffer& plain, Buffer& blob)
{
    if (rc4.Encrypt(plain, blob) != 0)
        return false;
    // The checksum is computed into its own buffer first: it covers the ciphertext only.
    Buffer checksum(ChecksumLength);
    const bool ok = hmac.ComputeChecksum(blob, checksum) && blob.Append(checksum);
    checksum.Wipe();
    return ok;
}

bool KerberosEncryption::DecryptWith(RC4Encryption& rc4, HMACChecksum& hmac, const Buffer& blob, Buffer& plain)
{
    const uint32_t length = blob.GetLength();
    if (length < ChecksumLength)
        return false;
    Buffer cipher(length);
    cipher.Assign(blob);
    cipher.SetLength(length - ChecksumLength);
    Buffer expected(ChecksumLength);
    bool ok = hmac.ComputeChecksum(cipher, expected) && expected.GetLength() == ChecksumLength;
    if (ok)
    {
        // Constant-time comparison: the time taken tells nothing about how many bytes fit.
        uint8_t difference = 0;
        const uint8_t* given = blob.GetContent() + (length - ChecksumLength);
        const uint8_t* wanted = expected.GetContent();
        for (uint32_t i = 0; i < ChecksumLength; ++i)
            difference |= uint8_t(given[i] ^ wanted[i]);
        ok = difference == 0;
    }
    if (ok)
        ok = rc4.Decrypt(cipher, plain) == 0;
    cipher.Wipe();
    expected.Wipe();
    return ok;
}

void KerberosEncryption::SetKeyDerivation(KeyDerivation* scheme)
{
    s_currentDerivation.store(scheme);
}

KeyDerivation* KerberosEncryption::GetKeyDerivation()
{
    KeyDerivation* scheme = s_currentDerivation.load();
    if (scheme == nullptr)
    {
        scheme = &s_builtInDerivation;
        s_currentDerivation.store(scheme);
    }
    return scheme;
}

Key& KerberosEncryption::DeriveKey(Key& out, uint32_t principalId, const char* password)
{
    return GetKeyDerivation()->DeriveKey(out, principalId, password);
}

bool KerberosEncryption::DeriveKeyAsync(CallContext* context, uint32_t principalId, const char* password, Key* out)
{
    return GetKeyDerivation()->DeriveKeyAsync(context, principalId, password, out);
}

Key& KerberosEncryption::DeriveInitialHash(Key& out, const char* password)
{
    return GetKeyDerivation()->DeriveInitialHash(out, password);
}

bool KerberosEncryption::DeriveInitialHashAsync(CallContext* context, const char* password, Key* out)
{
    return GetKeyDerivation()->DeriveInitialHashAsync(context, password, out);
}

Key& KerberosEncryption::DeriveKeyFromInitialHash(Key& out, uint32_t principalId, const Key& initialHash)
{
    return GetKeyDerivation()->DeriveKeyFromInitialHash(out, principalId, initialHash);
}

bool KerberosEncryption::DeriveKeyFromInitialHashAsync(CallContext* context, uint32_t principalId,
                                                       const Key& initialHash, Key* out)
{
    return GetKeyDerivation()->DeriveKeyFromInitialHashAsync(context, principalId, initialHash, out);
}
}  // namespace Ostrel
