#pragma once
// Cloudscape files built field by field in either byte order, for the shape and layer file tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Maths/MA_Vector.h"
#include "SF_Stream.h"

// Vectors equal component by component.
inline ::testing::AssertionResult twSameVector(const maVector3D& a, const maVector3D& b)
{
    if (a.x == b.x && a.y == b.y && a.z == b.z)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") != (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// Values in the file's order: little-endian with flag 0, big-endian with flag 1.
struct twCloudscapeBytes
{
    bool big = false;
    std::vector<uint8_t> bytes;

    explicit twCloudscapeBytes(bool bigEndian) : big(bigEndian) { bytes.push_back(bigEndian ? 1 : 0); }
    void Raw(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void Word(uint32_t v, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back(uint8_t(v >> (8 * (big ? size - 1 - i : i))));
    }
    void U16(uint32_t v) { Word(v, 2); }
    void U32(uint32_t v) { Word(v, 4); }
    void F32(float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        U32(w);
    }
    void Floats(const float* f, int count)
    {
        for (int i = 0; i < count; ++i)
            F32(f[i]);
    }
    void Vec(float x, float y, float z)
    {
        F32(x);
        F32(y);
        F32(z);
    }
    void Str(const std::string& s)
    {
        U32(uint32_t(s.size()));
        Raw(s.data(), s.size());
    }
    void Version(int16_t major, int16_t minor, int32_t build)
    {
        U16(uint16_t(major));
        U16(uint16_t(minor));
        U32(uint32_t(build));
    }
};

// A reading stream over a copy of the bytes.
struct twCloudscapeReader
{
    std::vector<uint8_t> data;
    sfMemoryBuffer buffer;
    sfMemoryStream stream;

    explicit twCloudscapeReader(std::vector<uint8_t> bytes)
        : data(std::move(bytes)), buffer(data.data(), uint32_t(data.size()), false, false), stream(&buffer)
    {
        buffer.m_size = uint32_t(data.size());
    }
};

// A writing stream into a growing buffer.
struct twCloudscapeWriter
{
    sfMemoryBuffer buffer{nullptr, 0, true, true};
    sfMemoryStream stream{&buffer};

    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(buffer.m_data, buffer.m_data + buffer.m_size); }
};
