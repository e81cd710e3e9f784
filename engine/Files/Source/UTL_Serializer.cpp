/*
 * Moves fields between objects and a bounded buffer. utlFieldMover checks loads against the bytes
 * left before passing them to a serializer, whose saver and loader both claim space through Take.
 */
#include "UTL_Serializer.h"

#include <cstring>

void utlSerializer::SerialiseVector2(utlSerializer& s, void* address)
{
    for (int i = 0; i < 2; ++i)
        s.Serialise(static_cast<uint8_t*>(address) + 4 * i, 4);
}

void utlSerializer::SerialiseVector3(utlSerializer& s, void* address)
{
    for (int i = 0; i < 3; ++i)
        s.Serialise(static_cast<uint8_t*>(address) + 4 * i, 4);
}

void utlSerializer::SerialiseVector4(utlSerializer& s, void* address)
{
    for (int i = 0; i < 4; ++i)
        s.Serialise(static_cast<uint8_t*>(address) + 4 * i, 4);
}

// All or nothing: a request that does not fit moves no bytes, and every later one is refused too,
// even a smaller one.
uint8_t* utlSerialBufferBase::Take(uint32_t count)
{
    if (m_failed)
        return nullptr;
    if (uint64_t(m_used) + count > m_capacity)
    {
        m_failed = true;
        return nullptr;
    }
    uint8_t* at = m_cursor;
    m_cursor += count;
    m_used += count;
    return at;
}

void utlSerialSaver::Serialise(void* data, uint32_t count)
{
    if (uint8_t* at = Take(count); at != nullptr && count > 0)
        std::memcpy(at, data, count);
}

void utlSerialLoader::Serialise(void* data, uint32_t count)
{
    if (uint8_t* at = Take(count); at != nullptr && count > 0)
        std::memcpy(data, at, count);
}

void utlFieldMover::Bytes(void* data, uint32_t count)
{
    if (!m_ok)
        return;
    // Only loading is checked; a full buffer while saving shows in the saver's HasFailed, not in
    // IsOk.
    if (IsLoading() && m_serializer.GetRemaining() < count)
    {
        m_ok = false;
        return;
    }
    m_serializer.Serialise(data, count);
}

void utlFieldMover::Count(uint32_t& count, uint32_t itemBytes)
{
    Bytes(&count, 4);
    // The 64-bit product matters: 0x20000000 items of 8 bytes would wrap to 0 in 32 bits. A
    // rejected count keeps its value, so test IsOk before using it.
    if (m_ok && IsLoading() && uint64_t(count) * itemBytes > m_serializer.GetRemaining())
        m_ok = false;
}

void utlFieldMover::String(crString& text)
{
    uint32_t length = text.size();
    Count(length, 1);
    if (!m_ok)
        return;
    if (!IsLoading())
    {
        if (length > 0)
            Bytes(const_cast<char*>(text.c_str()), length);
        return;
    }
    if (length > crString::kMaxCharacters)
    {
        m_ok = false;
        return;
    }
    if (length == 0)
    {
        text.Clear();
        return;
    }
    // Resized first because Bytes writes straight into the text's characters.
    text.Resize(length);
    Bytes(const_cast<char*>(text.c_str()), length);
}

void utlFieldMover::String(std::string& text)
{
    uint32_t length = uint32_t(text.size());
    Count(length, 1);
    if (!m_ok)
        return;
    // Count has already bounded length by the bytes left when loading from a buffer.
    if (IsLoading())
        text.resize(length);
    if (length > 0)
        Bytes(text.data(), length);
}
