#include "kit/Plugins/KerberosEncryption.h"

#include <atomic>

#include "kit/Plugins/Checksum/MD5/MD5KeyDerivation.h"

namespace Ostrel
{
namespace
{
// Made before the program's main code runs; lives for the whole process.
constinit MD5KeyDerivation s_builtInDerivation;
std::atomic<KeyDerivation*> s_currentDerivation{&s_builtInDerivation};
}  // namespace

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
