#include "kit/Core/Data/Buffer.h"

#include <cstring>

#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Text/StringConversion.h"

namespace Ostrel
{
namespace
{
uint8_t BufferHexNibble(char digit)
{
    if (digit >= '0' && digit <= '9')
        return uint8_t(digit - '0');
    if (digit >= 'A' && digit <= 'F')
        return uint8_t(digit - 'A' + 10);
    if (digit >= 'a' && digit <= 'f')
        return uint8_t(digit - 'a' + 10);
    return 0;
}
}  // namespace

Buffer::Buffer(uint32_t capacity)
{
    if (capacity > 0)
    {
        m_data = static_cast<uint8_t*>(MemoryManager::Allocate(MemoryManager::GetDefault(), capacity, "Buffer", 0));
        if (m_data != nullptr)
            m_capacity = capacity;
    }
}

void Buffer::Wipe()
{
    if (m_data != nullptr)
        explicit_bzero(m_data, m_capacity);
    m_length = 0;
}

Buffer::~Buffer()
{
    KitFree(m_data);
}

Buffer* Buffer::Buffer_FromHex(const String& text)
{
    const uint32_t count = text.GetLength() / 2;
    Buffer* buffer = new ("Buffer", 0) Buffer(count);
    if (buffer == nullptr || buffer->m_capacity < count)
        return buffer;
    const char* digits = text.CStr();
    for (uint32_t i = 0; i < count; ++i)
        buffer->m_data[i] = uint8_t((BufferHexNibble(digits[2 * i]) << 4) | BufferHexNibble(digits[2 * i + 1]));
    buffer->m_length = count;
    return buffer;
}

Buffer* Buffer::Buffer_Copy(const Buffer& other)
{
    Buffer* buffer = new ("Buffer", 0) Buffer(other.m_capacity);
    if (buffer == nullptr || buffer->m_capacity < other.m_capacity)
        return buffer;
    const uint32_t length = other.GetLength();
    if (length > 0)
        memcpy(buffer->m_data, other.m_data, length);
    buffer->m_length = length;
    return buffer;
}

bool Buffer::Resize(uint32_t capacity)
{
    if (capacity == m_capacity)
        return true;
    uint8_t* data = nullptr;
    if (capacity > 0)
    {
        data = static_cast<uint8_t*>(MemoryManager::Allocate(MemoryManager::GetDefault(), capacity, "Buffer", 0));
        if (data == nullptr)
            return false;
        const uint32_t kept = capacity < m_capacity ? capacity : m_capacity;
        if (kept > 0)
            memcpy(data, m_data, kept);
    }
    KitFree(m_data);
    m_data = data;
    m_capacity = capacity;
    return true;
}

bool Buffer::Reserve(uint64_t length)
{
    if (length <= m_capacity)
        return true;
    if (length > 0xFFFFFFFFull)
        return false;
    // Doubling from the current capacity; a capacity of 0 or 1 still reaches the length.
    uint64_t capacity = m_capacity > 0 ? m_capacity : 1;
    while (capacity < length)
        capacity *= 2;
    if (capacity > 0xFFFFFFFFull)
        capacity = 0xFFFFFFFFull;
    return Resize(uint32_t(capacity));
}

bool Buffer::WriteAt(const void* source, uint32_t count, int64_t position)
{
    const uint32_t length = GetLength();
    if (position == -1)
        position = length;
    if (position < 0)
        return false;
    const uint64_t end = uint64_t(position) + count;
    const uint64_t newLength = end > length ? end : length;
    // A source inside this buffer's own storage survives a resize.
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    const bool inside = count > 0 && m_data != nullptr && bytes >= m_data && bytes < m_data + m_capacity;
    const size_t sourceOffset = inside ? size_t(bytes - m_data) : 0;
    if (!Reserve(newLength))
        return false;
    if (inside)
        bytes = m_data + sourceOffset;
    if (count > 0)
        memmove(m_data + position, bytes, count);
    m_length = uint32_t(newLength);
    return true;
}

bool Buffer::Read(void* destination, uint32_t count, uint32_t offset) const
{
    if (uint64_t(offset) + count > GetLength())
    {
        SignalError(nullptr, 0, ErrorExtractionOverflow, 0);
        return false;
    }
    if (count > 0)
        memcpy(destination, m_data + offset, count);
    return true;
}

uint8_t* Buffer::ByteAt(uint32_t index)
{
    if (index >= m_capacity)
    {
        uint64_t capacity = uint64_t(index) * 15 / 10;
        if (capacity <= index)
            capacity = uint64_t(index) + 1;
        if (capacity > 0xFFFFFFFFull || !Resize(uint32_t(capacity)))
            return nullptr;
    }
    if (index >= GetLength())
        m_length = index + 1;
    return m_data + index;
}

void Buffer::Assign(const Buffer& other)
{
    if (&other == this)
        return;
    const uint32_t length = other.GetLength();
    m_length = 0;
    if (m_capacity < length && !Resize(length))
        return;
    WriteAt(other.m_data, length, -1);
}

bool Buffer::Append(const Buffer& other)
{
    const uint32_t length = other.GetLength();
    if (length == 0)
        return true;
    return WriteAt(other.m_data, length, -1);
}

bool Buffer::IsEqual(const Buffer& other) const
{
    const uint32_t length = GetLength();
    return length == other.GetLength() && (length == 0 || memcmp(m_data, other.m_data, length) == 0);
}

uint8_t Buffer::ComputeChecksum(uint32_t count, uint8_t seed) const
{
    const uint32_t length = GetLength();
    return ComputeChecksum(m_data, count > length ? length : count, seed);
}

uint8_t Buffer::ComputeChecksum(const uint8_t* bytes, uint32_t count, uint8_t seed)
{
    uint32_t sum = 0;
    const uint32_t words = count / 4;
    for (uint32_t i = 0; i < words; ++i)
    {
        const uint8_t* w = bytes + 4 * i;
        sum += uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
    }
    uint8_t accumulator = seed;
    for (uint32_t i = 4 * words; i < count; ++i)
        accumulator = uint8_t(accumulator + bytes[i]);
    accumulator = uint8_t(accumulator + (sum & 0xFF) + ((sum >> 8) & 0xFF) + ((sum >> 16) & 0xFF) + (sum >> 24));
    return accumulator;
}

bool Buffer::AppendChecksum(uint8_t seed)
{
    const uint8_t checksum = ComputeChecksum(GetLength(), seed);
    return WriteAt(&checksum, 1, -1);
}

bool Buffer::CheckChecksum(uint8_t seed) const
{
    const uint32_t length = GetLength();
    if (length == 0)
        return false;
    return ComputeChecksum(length - 1, seed) == m_data[length - 1];
}

uint8_t Buffer::GetLastByte() const
{
    const uint32_t length = GetLength();
    return length > 0 ? m_data[length - 1] : 0;
}

void Buffer::DropLastByte()
{
    const uint32_t length = GetLength();
    if (length > 0)
        m_length = length - 1;
}

String Buffer::ToHexString() const
{
    const uint32_t length = GetLength();
    String text;
    text.Reserve(2 * length + 1);
    if (text.GetBuffer() != nullptr)
        BytesToHexText(m_data, text.GetBuffer(), length);
    return text;
}
}  // namespace Ostrel
