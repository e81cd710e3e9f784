#pragma once
// The bit-granular marshalling stream over a Buffer. Bits fill each byte from the most significant
// bit down; a value of n bytes is its n little-endian bytes in order, each most significant bit
// first. Writes always append and grow the buffer; a read beyond the bit count sets the sticky
// error flag and reads nothing.

#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
class Buffer;
class ByteStream;

class BitStream : public RootObject
{
public:
    static constexpr uint32_t DefaultCapacity = 1024;

    // A stream over a new buffer of 1024 bytes, for writing.
    BitStream();
    // A stream over a received buffer (one more reference): its bit count is its length x 8.
    explicit BitStream(Buffer* buffer);
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    Buffer* GetBuffer() const { return m_buffer; }
    uint32_t GetBitCount() const { return m_bitCount; }
    uint32_t GetBitPosition() const { return m_byteIndex * 8 + (7 - m_bitIndex); }
    void SetBitPosition(uint32_t bits);
    bool CanRead(uint32_t bits) const;
    // Bits between the position and the end.
    uint64_t GetReadableBits() const;
    bool CanWrite(uint32_t bits) const;
    bool HasError() const { return m_error; }
    void SetError() { m_error = true; }
    void Clear();

    bool WriteBit(bool bit);
    bool ReadBit(bool& bit);
    bool WriteByte(uint8_t value);
    bool ReadByte(uint8_t& value);
    bool WriteBits(const void* source, uint32_t bits);
    bool ReadBits(void* destination, uint32_t bits);
    bool WriteBytes(const void* source, uint32_t elementSize, uint32_t count);
    bool ReadBytes(void* destination, uint32_t elementSize, uint32_t count);
    bool Write(uint32_t value);
    bool Read(uint32_t& value);
    bool WriteBool(bool value) { return WriteBit(value); }
    bool ReadBool(bool& value) { return ReadBit(value); }

    // A Buffer as its 32-bit length and its bytes. A length that announces more than remains sets
    // the flag and leaves the target as it was.
    bool WriteBuffer(const Buffer& buffer);
    bool ReadBuffer(Buffer& target);
    bool WriteByteStream(const ByteStream& stream);
    // Reads a Buffer into the target's buffer, which the target then reads from its start.
    bool ReadBitStream(BitStream& target);

    // "Stream of <n> bits: " and at most 128 bits in groups of eight, "..." after a longer one;
    // empty for a stream without bits.
    String ToText() const;

    // Equal bytes and equal bit counts.
    bool operator==(const BitStream& other) const;

private:
    // Moves to the end of the stream and makes room for n more bits.
    bool ReserveBits(uint32_t bits);
    void SetByte(uint32_t index, uint8_t value);
    void OrByte(uint32_t index, uint8_t value);
    uint8_t GetByte(uint32_t index) const;
    void AdvanceBit();
    void UpdateLength();

    bool m_error = false;
    Buffer* m_buffer = nullptr;
    uint32_t m_byteIndex = 0;
    uint32_t m_bitIndex = 7;
    uint32_t m_bitCount = 0;
};
}  // namespace Ostrel
