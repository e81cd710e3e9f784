#include "kit/Plugins/Checksum/MD5/MD5KeyDerivation.h"

#include "kit/Core/Data/Buffer.h"
#include "kit/Plugins/Checksum/MD5/MD5Checksum.h"
#include "kit/Plugins/Key.h"

namespace Ostrel
{
namespace
{
// A key's bytes as a seed buffer.
void DerivationSeedOf(const Key& key, Buffer& seed)
{
    if (key.GetLength() > 0)
        seed.WriteAt(key.GetContent(), key.GetLength(), -1);
}
}  // namespace

MD5KeyDerivation::MD5KeyDerivation(uint32_t baseIterations, uint32_t modulus) : m_base(baseIterations)
{
    SetModulus(modulus);
}

MD5KeyDerivation::~MD5KeyDerivation() = default;

bool MD5KeyDerivation::DeriveKeyAsync(CallContext* context, uint32_t principalId, const char* password, Key* out)
{
    return ChecksumAlgorithm::DeriveKeyAsync(context, new ("MD5KeyDerivation", 0) MD5Checksum(), password,
                                             GetKeyIterations(principalId), out);
}

Key& MD5KeyDerivation::DeriveKey(Key& out, uint32_t principalId, const char* password)
{
    MD5Checksum checksum;
    checksum.DeriveKey(out, password, GetKeyIterations(principalId));
    return out;
}

bool MD5KeyDerivation::DeriveInitialHashAsync(CallContext* context, const char* password, Key* out)
{
    return ChecksumAlgorithm::DeriveKeyAsync(context, new ("MD5KeyDerivation", 0) MD5Checksum(), password, m_base,
                                             out);
}

Key& MD5KeyDerivation::DeriveInitialHash(Key& out, const char* password)
{
    MD5Checksum checksum;
    checksum.DeriveKey(out, password, m_base);
    return out;
}

bool MD5KeyDerivation::DeriveKeyFromInitialHashAsync(CallContext* context, uint32_t principalId,
                                                     const Key& initialHash, Key* out)
{
    Buffer seed;
    DerivationSeedOf(initialHash, seed);
    const bool queued = ChecksumAlgorithm::DeriveKeyAsync(context, new ("MD5KeyDerivation", 0) MD5Checksum(), seed,
                                                          principalId % m_modulus, out);
    seed.Wipe();
    return queued;
}

Key& MD5KeyDerivation::DeriveKeyFromInitialHash(Key& out, uint32_t principalId, const Key& initialHash)
{
    Buffer seed;
    DerivationSeedOf(initialHash, seed);
    MD5Checksum checksum;
    checksum.DeriveKey(out, seed, principalId % m_modulus);
    seed.Wipe();
    return out;
}
}  // namespace Ostrel
