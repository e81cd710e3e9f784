#include "kit/Plugins/HMACChecksum.h"

#include <cstring>

#include "kit/Core/Data/Buffer.h"

namespace Ostrel
{
HMACChecksum::HMACChecksum() : KeyedChecksumAlgorithm(8, 64)
{
    memset(&m_prepared, 0, sizeof(m_prepared));
}

HMACChecksum::~HMACChecksum()
{
    explicit_bzero(&m_prepared, sizeof(m_prepared));
}

void HMACChecksum::KeyChanged()
{
    const Key& key = GetKey();
    hmac_md5_set_key(&m_prepared, key.GetLength(), key.GetContent());
}

bool HMACChecksum::ComputeChecksum(const Buffer& data, Buffer& checksum)
{
    if (!IsReady())
        return false;
    hmac_md5_ctx context = m_prepared;
    if (data.GetLength() > 0)
        hmac_md5_update(&context, size_t(data.GetLength()), data.GetContent());
    uint8_t digest[MD5_DIGEST_SIZE];
    hmac_md5_digest(&context, sizeof(digest), digest);
    explicit_bzero(&context, sizeof(context));
    const bool appended = checksum.WriteAt(digest, sizeof(digest), -1);
    explicit_bzero(digest, sizeof(digest));
    return appended;
}
}  // namespace Ostrel
