#include "kit/Plugins/Checksum/MD5/MD5Checksum.h"

#include "kit/Core/Data/Buffer.h"
#include "kit/Plugins/Checksum/MD5/MD5.h"

namespace Ostrel
{
MD5Checksum::~MD5Checksum() = default;

bool MD5Checksum::ComputeChecksum(const Buffer& data, Buffer& checksum)
{
    MD5 digest;
    digest.update(data.GetContent(), data.GetLength());
    digest.finalize();
    return checksum.WriteAt(digest.GetDigest(), MD5::DigestSize, -1);
}
}  // namespace Ostrel
