#pragma once
// The unkeyed MD5 digest as a checksum plug-in (16 bytes).

#include <cstdint>

#include "kit/Plugins/ChecksumAlgorithm.h"

namespace Ostrel
{
class MD5Checksum : public ChecksumAlgorithm
{
public:
    MD5Checksum() = default;
    ~MD5Checksum() override;

    bool ComputeChecksum(const Buffer& data, Buffer& checksum) override;
    uint8_t GetChecksumLength() override { return 16; }
};
}  // namespace Ostrel
