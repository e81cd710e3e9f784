#pragma once
// The MD5 message digest (Nettle's md5) as a context that is open until finalize and then holds
// its digest; a finalized context takes no more data until init. The context and digest are
// wiped when it ends.

#include <nettle/md5.h>

#include <cstdint>
#include <cstdio>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
class MD5 : public RootObject
{
public:
    static constexpr uint32_t DigestSize = 16;

    MD5() { init(); }
    // The digest of the file's bytes (the file is closed).
    explicit MD5(std::FILE* file);
    ~MD5();
    MD5(const MD5&) = delete;
    MD5& operator=(const MD5&) = delete;

    void init();
    // On a finalized context: the error "MD5::update:  Can't update a finalized digest!" and
    // nothing else.
    void update(const uint8_t* bytes, uint32_t length);
    // Reads the open file in 1024-byte chunks until a read gives nothing, then closes it.
    void update(std::FILE* file);
    void finalize();
    // A new 16-byte copy of the digest (kit memory: KitFree); null, with an error logged, before
    // finalize.
    uint8_t* raw_digest();
    // 32 lower-case hexadecimal digits; empty, with an error logged, before finalize.
    String hex_digest();

    bool IsFinalized() const { return m_finalized; }
    // The digest field, valid after finalize.
    const uint8_t* GetDigest() const { return m_digest; }

private:
    md5_ctx m_context;
    uint8_t m_digest[DigestSize];
    bool m_finalized;
};
}  // namespace Ostrel
