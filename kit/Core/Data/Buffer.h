#pragma once
// The kit's growable byte array. Reference counted: the streams and messages that read or write
// one hold a reference each, so a buffer can be handed between threads.

#include <cstdint>
#include <cstring>

#include "kit/Core/Text/String.h"
#include "kit/Core/RefCountedObject.h"

namespace Ostrel
{
class Buffer : public RefCountedObject
{
public:
    explicit Buffer(uint32_t capacity = 0);
    ~Buffer() override;

    // Upper-case hexadecimal digit pairs (lower case is read too; an odd last digit is ignored).
    static Buffer* Buffer_FromHex(const String& text);
    // The same capacity and bytes as the other.
    static Buffer* Buffer_Copy(const Buffer& other);

    uint8_t* GetContent() { return m_data; }
    const uint8_t* GetContent() const { return m_data; }
    // The length, clamped to the capacity.
    uint32_t GetLength() const
    {
        if (m_length > m_capacity)
            m_length = m_capacity;
        return m_length;
    }
    // Unchecked; the length read back is clamped to the capacity.
    void SetLength(uint32_t length) { m_length = length; }
    uint32_t GetCapacity() const { return m_capacity; }
    void Clear() { m_length = 0; }
    // Zeroes the whole storage in a way the compiler keeps (key bytes, digests) and empties it.
    void Wipe();

    // New storage of that capacity with the first min(old, new) bytes; false when it cannot be
    // had (the buffer is unchanged).
    bool Resize(uint32_t capacity);
    // Copies count bytes at the position (-1: the length), growing the capacity by doubling;
    // false only when the storage cannot grow (nothing is written).
    bool WriteAt(const void* source, uint32_t count, int64_t position = -1);
    // Appends when the bytes fit the capacity (false, nothing written, when they do not).
    bool AppendInPlace(const void* source, uint32_t count)
    {
        const uint32_t length = GetLength();
        if (count > m_capacity - length)
            return false;
        if (count == 0)
            return true;  // an empty buffer's source may be null
        memmove(m_data + length, source, count);
        m_length = length + count;
        return true;
    }
    // Copies count bytes from the offset; false with 0xE0000019 signalled when they are not all
    // within the length (nothing is copied).
    bool Read(void* destination, uint32_t count, uint32_t offset) const;
    // The byte at the index, growing the buffer (and its length) to hold it. Null only when the
    // storage cannot grow.
    uint8_t* ByteAt(uint32_t index);
    void Assign(const Buffer& other);
    bool Append(const Buffer& other);
    bool IsEqual(const Buffer& other) const;

    // The reliable-packet checksum of the first count bytes with the seed.
    uint8_t ComputeChecksum(uint32_t count, uint8_t seed) const;
    // The same over count bytes anywhere: the sum of the 32-bit little-endian groups of four,
    // its four bytes and the remaining bytes added to the seed, modulo 256.
    static uint8_t ComputeChecksum(const uint8_t* bytes, uint32_t count, uint8_t seed);
    bool AppendChecksum(uint8_t seed);
    // False for an empty buffer; else whether the last byte is the checksum of those before it.
    bool CheckChecksum(uint8_t seed) const;
    uint8_t GetLastByte() const;
    void DropLastByte();

    // Two upper-case hexadecimal digits per byte.
    String ToHexString() const;

private:
    // Doubles the capacity until it holds the length.
    bool Reserve(uint64_t length);

    uint8_t* m_data = nullptr;
    mutable uint32_t m_length = 0;
    uint32_t m_capacity = 0;
};
}  // namespace Ostrel
