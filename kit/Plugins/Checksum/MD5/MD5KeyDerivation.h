#pragma once
// Password keys by repeated MD5: the initial hash of a password is MD5 applied the base number
// of times (65000) to its bytes; a principal's key is that hash with MD5 applied (principal id
// mod modulus) more times (modulus 1024), or the same count in one run from the password.
// The result is a password equivalent: it is never logged.

#include <cstdint>

#include "kit/Plugins/KeyDerivation.h"

namespace Ostrel
{
class MD5KeyDerivation : public KeyDerivation
{
public:
    MD5KeyDerivation() = default;
    MD5KeyDerivation(uint32_t baseIterations, uint32_t modulus);
    ~MD5KeyDerivation() override;

    bool DeriveKeyAsync(CallContext* context, uint32_t principalId, const char* password, Key* out) override;
    Key& DeriveKey(Key& out, uint32_t principalId, const char* password) override;
    bool DeriveInitialHashAsync(CallContext* context, const char* password, Key* out) override;
    Key& DeriveInitialHash(Key& out, const char* password) override;
    bool DeriveKeyFromInitialHashAsync(CallContext* context, uint32_t principalId, const Key& initialHash,
                                       Key* out) override;
    Key& DeriveKeyFromInitialHash(Key& out, uint32_t principalId, const Key& initialHash) override;

    void SetBaseIterations(uint32_t count) { m_base = count; }
    // 0 gives 1024.
    void SetModulus(uint32_t modulus) { m_modulus = modulus != 0 ? modulus : 1024; }
    uint32_t GetBaseIterations() const { return m_base; }
    uint32_t GetModulus() const { return m_modulus; }
    // The count of a principal's key from the password.
    uint32_t GetKeyIterations(uint32_t principalId) const { return m_base + principalId % m_modulus; }

private:
    uint32_t m_base = 65000;
    uint32_t m_modulus = 1024;
};
}  // namespace Ostrel
