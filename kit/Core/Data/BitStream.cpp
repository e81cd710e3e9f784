#include "kit/Core/Data/BitStream.h"

#include <cstring>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Text/StringStream.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t kBitStreamTextBits = 128;
}

BitStream::BitStream() : m_buffer(new ("BitStream", 0) Buffer(DefaultCapacity)) {}

BitStream::BitStream(Buffer* buffer) : m_buffer(buffer)
{
    if (m_buffer != nullptr)
    {
        m_buffer->AddRef();
        const uint64_t bits = uint64_t(m_buffer->GetLength()) * 8;
        m_bitCount = bits > 0xFFFFFFFFull ? 0xFFFFFFF8u : uint32_t(bits);
    }
}

BitStream::~BitStream()
{
    if (m_buffer != nullptr)
        m_buffer->Release();
}

void BitStream::SetBitPosition(uint32_t bits)
{
    m_byteIndex = bits / 8;
    m_bitIndex = 7 - bits % 8;
}

uint64_t BitStream::GetReadableBits() const
{
    // Never past the bytes the buffer holds, whatever the count says.
    const uint64_t held = m_buffer != nullptr ? uint64_t(m_buffer->GetLength()) * 8 : 0;
    const uint64_t count = m_bitCount < held ? m_bitCount : held;
    const uint64_t position = GetBitPosition();
    return count > position ? count - position : 0;
}

bool BitStream::CanRead(uint32_t bits) const
{
    return GetReadableBits() >= bits;
}

bool BitStream::CanWrite(uint32_t bits) const
{
    return GetBitPosition() == m_bitCount && m_buffer != nullptr &&
           uint64_t(m_buffer->GetCapacity()) * 8 >= uint64_t(GetBitPosition()) + bits;
}

void BitStream::Clear()
{
    if (m_buffer != nullptr)
        m_buffer->Clear();
    m_bitCount = 0;
    m_byteIndex = 0;
    m_bitIndex = 7;
    m_error = false;
}

bool BitStream::ReserveBits(uint32_t bits)
{
    m_byteIndex = m_bitCount / 8;
    m_bitIndex = 7 - m_bitCount % 8;
    const uint64_t needed = (uint64_t(bits) + m_bitCount % 8) / 8 + m_bitCount / 8 + 1;
    if (m_buffer == nullptr || needed > 0xFFFFFFFFull || uint64_t(m_bitCount) + bits > 0xFFFFFFFFull)
    {
        m_error = true;
        return false;
    }
    const uint32_t capacity = m_buffer->GetCapacity();
    if (capacity < needed)
    {
        uint64_t grown = uint64_t(capacity) + capacity / 2;
        if (grown < needed)
            grown = needed;
        if (grown > 0xFFFFFFFFull)
            grown = 0xFFFFFFFFull;
        if (!m_buffer->Resize(uint32_t(grown)))
        {
            m_error = true;
            return false;
        }
    }
    return true;
}

void BitStream::SetByte(uint32_t index, uint8_t value)
{
    m_buffer->GetContent()[index] = value;
}

void BitStream::OrByte(uint32_t index, uint8_t value)
{
    m_buffer->GetContent()[index] |= value;
}

uint8_t BitStream::GetByte(uint32_t index) const
{
    return m_buffer->GetContent()[index];
}

void BitStream::AdvanceBit()
{
    if (m_bitIndex == 0)
    {
        ++m_byteIndex;
        m_bitIndex = 7;
    }
    else
        --m_bitIndex;
}

void BitStream::UpdateLength()
{
    m_buffer->SetLength(uint32_t((uint64_t(m_bitCount) + 7) / 8));
}

bool BitStream::WriteBit(bool bit)
{
    if (!ReserveBits(1))
        return false;
    if (m_bitIndex == 7)
        SetByte(m_byteIndex, bit ? 0x80 : 0);
    else if (bit)
        OrByte(m_byteIndex, uint8_t(1u << m_bitIndex));
    AdvanceBit();
    ++m_bitCount;
    UpdateLength();
    return true;
}

bool BitStream::ReadBit(bool& bit)
{
    if (!CanRead(1))
    {
        m_error = true;
        return false;
    }
    bit = ((GetByte(m_byteIndex) >> m_bitIndex) & 1) != 0;
    AdvanceBit();
    return true;
}

bool BitStream::WriteByte(uint8_t value)
{
    if (!ReserveBits(8))
        return false;
    if (m_bitIndex == 7)
        SetByte(m_byteIndex, value);
    else
    {
        OrByte(m_byteIndex, uint8_t(value >> (7 - m_bitIndex)));
        SetByte(m_byteIndex + 1, uint8_t(value << (m_bitIndex + 1)));
    }
    ++m_byteIndex;
    m_bitCount += 8;
    UpdateLength();
    return true;
}

bool BitStream::ReadByte(uint8_t& value)
{
    if (!CanRead(8))
    {
        m_error = true;
        return false;
    }
    if (m_bitIndex == 7)
        value = GetByte(m_byteIndex);
    else
        value = uint8_t((GetByte(m_byteIndex) << (7 - m_bitIndex)) | (GetByte(m_byteIndex + 1) >> (m_bitIndex + 1)));
    ++m_byteIndex;
    return true;
}

bool BitStream::WriteBits(const void* source, uint32_t bits)
{
    if (!ReserveBits(bits))
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    const uint32_t whole = bits / 8;
    if (m_bitIndex == 7)
    {
        if (whole > 0)
            memcpy(m_buffer->GetContent() + m_byteIndex, bytes, whole);
        m_byteIndex += whole;
        m_bitCount += 8 * whole;
        UpdateLength();
    }
    else
    {
        for (uint32_t i = 0; i < whole; ++i)
            WriteByte(bytes[i]);
    }
    for (uint32_t i = 0; i < bits % 8; ++i)
        WriteBit(((bytes[whole] >> (7 - i)) & 1) != 0);
    return true;
}

bool BitStream::ReadBits(void* destination, uint32_t bits)
{
    if (!CanRead(bits))
    {
        m_error = true;
        return false;
    }
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    const uint32_t whole = bits / 8;
    if (m_bitIndex == 7)
    {
        if (whole > 0)
            memcpy(bytes, m_buffer->GetContent() + m_byteIndex, whole);
        m_byteIndex += whole;
    }
    else
    {
        for (uint32_t i = 0; i < whole; ++i)
            ReadByte(bytes[i]);
    }
    if (bits % 8 != 0)
    {
        uint8_t last = 0;
        for (uint32_t i = 0; i < bits % 8; ++i)
        {
            bool bit = false;
            ReadBit(bit);
            if (bit)
                last |= uint8_t(0x80u >> i);
        }
        bytes[whole] = last;
    }
    return true;
}

bool BitStream::WriteBytes(const void* source, uint32_t elementSize, uint32_t count)
{
    const uint64_t bits = uint64_t(elementSize) * count * 8;
    if (bits > 0xFFFFFFFFull)
    {
        m_error = true;
        return false;
    }
    return WriteBits(source, uint32_t(bits));
}

bool BitStream::ReadBytes(void* destination, uint32_t elementSize, uint32_t count)
{
    const uint64_t bits = uint64_t(elementSize) * count * 8;
    if (bits > 0xFFFFFFFFull)
    {
        m_error = true;
        return false;
    }
    return ReadBits(destination, uint32_t(bits));
}

bool BitStream::Write(uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return WriteBits(bytes, 32);
}

bool BitStream::Read(uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBits(bytes, 32))
        return false;
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

bool BitStream::WriteBuffer(const Buffer& buffer)
{
    const uint32_t length = buffer.GetLength();
    return Write(length) && WriteBytes(buffer.GetContent(), 1, length);
}

bool BitStream::ReadBuffer(Buffer& target)
{
    uint32_t length = 0;
    if (!Read(length))
        return false;
    if (uint64_t(length) * 8 > GetReadableBits())
    {
        m_error = true;
        return false;
    }
    if (length > 0)
    {
        if (!target.Resize(length))
        {
            m_error = true;
            return false;
        }
        ReadBits(target.GetContent(), length * 8);
    }
    target.SetLength(length);
    return true;
}

bool BitStream::WriteByteStream(const ByteStream& stream)
{
    Buffer* buffer = stream.GetContentBuffer();
    if (buffer == nullptr)
    {
        m_error = true;
        return false;
    }
    return WriteBuffer(*buffer);
}

bool BitStream::ReadBitStream(BitStream& target)
{
    if (target.m_buffer == nullptr || &target == this)
    {
        m_error = true;
        return false;
    }
    target.Clear();
    if (!ReadBuffer(*target.m_buffer))
        return false;
    target.m_bitCount = target.m_buffer->GetLength() * 8;
    return true;
}

String BitStream::ToText() const
{
    if (m_bitCount == 0 || m_buffer == nullptr)
        return String("");
    StringStream text;
    text << "Stream of " << int32_t(m_bitCount) << " bits: ";
    const uint64_t held = uint64_t(m_buffer->GetLength()) * 8;
    uint32_t shown = m_bitCount < kBitStreamTextBits ? m_bitCount : kBitStreamTextBits;
    if (shown > held)
        shown = uint32_t(held);
    for (uint32_t i = 0; i < shown; ++i)
    {
        const bool bit = ((GetByte(i / 8) >> (7 - i % 8)) & 1) != 0;
        text << (bit ? "1" : "0");
        if (i % 8 == 7)
            text << " ";
    }
    if (m_bitCount > kBitStreamTextBits)
        text << "...";
    return String(text.CStr());
}

bool BitStream::operator==(const BitStream& other) const
{
    if (m_buffer == nullptr || other.m_buffer == nullptr)
        return m_buffer == other.m_buffer && m_bitCount == other.m_bitCount;
    return m_bitCount == other.m_bitCount && m_buffer->IsEqual(*other.m_buffer);
}
}  // namespace Ostrel
