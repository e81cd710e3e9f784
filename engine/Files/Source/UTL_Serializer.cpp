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
