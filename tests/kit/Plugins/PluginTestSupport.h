#pragma once
// Helpers of the plug-in tests: buffers from bytes and texts, deterministic pseudo-random bytes,
// and hexadecimal digests.

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../Core/KitTestSupport.h"
#include "kit/Core/Data/Buffer.h"

namespace pluginTest
{
using kitTest::Bytes;
using kitTest::BytesOf;

// A buffer of exactly the bytes' length holding them.
inline void Fill(Ostrel::Buffer& buffer, const Bytes& bytes)
{
    buffer.Clear();
    if (!bytes.empty())
        buffer.WriteAt(bytes.data(), uint32_t(bytes.size()), -1);
}

inline Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Bytes that do not compress, the same for a seed on every run.
inline Bytes NoiseBytes(size_t count, uint32_t seed)
{
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (uint8_t& byte : bytes)
        byte = uint8_t(generator() >> 24);
    return bytes;
}

inline std::string Hex(const uint8_t* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

inline std::string Hex(const Bytes& bytes)
{
    return Hex(bytes.data(), bytes.size());
}

inline Bytes FromHex(const std::string& text)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}
}  // namespace pluginTest
