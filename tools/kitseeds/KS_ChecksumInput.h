#pragma once
// The input of the checksum fuzz target, which twkitseeds writes: a flags byte (bit 0: HMAC-MD5,
// else MD5), the checksum length asked for, a key length and that many key bytes (HMAC-MD5
// only), then the data with its checksum at the end.

#include <cstddef>
#include <cstdint>
#include <vector>

enum : uint8_t
{
    ksChecksum_HMAC = 1
};

struct ksChecksumInput
{
    uint8_t flags = 0;
    uint8_t length = 0;
    std::vector<uint8_t> key;
    std::vector<uint8_t> data;

    // False when the bytes are too short for their header.
    bool Parse(const uint8_t* bytes, size_t size)
    {
        if (size < 2)
            return false;
        flags = bytes[0];
        length = bytes[1];
        size_t at = 2;
        key.clear();
        if ((flags & ksChecksum_HMAC) != 0)
        {
            if (size < 3 || size - 3 < bytes[2])
                return false;
            key.assign(bytes + 3, bytes + 3 + bytes[2]);
            at = 3 + size_t(bytes[2]);
        }
        data.assign(bytes + at, bytes + size);
        return true;
    }

    std::vector<uint8_t> Write() const
    {
        std::vector<uint8_t> bytes = {flags, length};
        if ((flags & ksChecksum_HMAC) != 0)
        {
            bytes.push_back(uint8_t(key.size()));
            bytes.insert(bytes.end(), key.begin(), key.end());
        }
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    }
};
