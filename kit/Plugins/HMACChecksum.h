#pragma once
// HMAC-MD5 (RFC 2104, Nettle's hmac_md5) as a keyed checksum plug-in: keys of 8 to 64 bytes,
// 16-byte checksums. Setting a key prepares the inner and outer pad states once; every checksum
// runs on copies of them. The prepared states are wiped when the plug-in ends.

#include <nettle/hmac.h>

#include <cstdint>

#include "kit/Plugins/KeyedChecksumAlgorithm.h"

namespace Ostrel
{
class HMACChecksum : public KeyedChecksumAlgorithm
{
public:
    HMACChecksum();
    ~HMACChecksum() override;

    bool ComputeChecksum(const Buffer& data, Buffer& checksum) override;
    uint8_t GetChecksumLength() override { return 16; }
    void KeyChanged() override;

private:
    hmac_md5_ctx m_prepared;
};
}  // namespace Ostrel
