#include "kit/Plugins/Key.h"

#include <cstring>

#include "kit/Core/Linux/PlatformLinux.h"

namespace Ostrel
{
namespace
{
// The value of a lower-case hexadecimal digit, or -1.
int KeyHexDigit(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}
}  // namespace

Key::Key(const Key& other) : RefCountedObject()
{
    Assign(other.m_bytes, other.m_length);
}

Key::Key(const uint8_t* bytes, uint32_t length)
{
    Assign(bytes, length);
}

Key::Key(const String& text)
{
    const uint32_t length = text.GetLength();
    const char* digits = text.CStr();
    for (uint32_t i = 0; i < length; ++i)
    {
        if (KeyHexDigit(digits[i]) < 0)
            return;
    }
    uint8_t* bytes = Resize(length / 2);
    for (uint32_t i = 0; bytes != nullptr && i < length / 2; ++i)
        bytes[i] = uint8_t(KeyHexDigit(digits[2 * i]) << 4 | KeyHexDigit(digits[2 * i + 1]));
}

Key::Key(uint32_t length)
{
    uint8_t* bytes = Resize(length);
    if (bytes != nullptr && !Posix::GetRandomBytes(bytes, length))
        Clear();
}

Key::~Key()
{
    Clear();
}

Key& Key::operator=(const Key& other)
{
    if (&other != this)
        Assign(other.m_bytes, other.m_length);
    return *this;
}

void Key::Assign(const uint8_t* bytes, uint32_t length)
{
    uint8_t* target = Resize(length);
    if (target != nullptr)
        memcpy(target, bytes, length);
}

uint8_t* Key::Resize(uint32_t length)
{
    if (length > m_capacity)
    {
        uint8_t* grown = static_cast<uint8_t*>(KitAllocate(length));
        if (grown == nullptr)
        {
            Clear();
            return nullptr;
        }
        const uint32_t kept = m_length;
        if (kept > 0)
            memcpy(grown, m_bytes, kept);
        Clear();
        m_bytes = grown;
        m_length = kept;
        m_capacity = length;
    }
    if (length > m_length)
        memset(m_bytes + m_length, 0, length - m_length);
    else if (m_bytes != nullptr)
        explicit_bzero(m_bytes + length, m_length - length);
    m_length = length;
    return length > 0 ? m_bytes : nullptr;
}

String Key::ToString() const
{
    static const char digits[] = "0123456789abcdef";
    String text;
    text.Reserve(2 * m_length + 1);
    char* out = text.GetBuffer();
    if (out == nullptr)
        return String("");
    for (uint32_t i = 0; i < m_length; ++i)
    {
        out[2 * i] = digits[m_bytes[i] >> 4];
        out[2 * i + 1] = digits[m_bytes[i] & 0xF];
    }
    out[2 * m_length] = 0;
    return text;
}

void Key::Clear()
{
    if (m_bytes != nullptr)
    {
        explicit_bzero(m_bytes, m_capacity);
        KitFree(m_bytes);
    }
    m_bytes = nullptr;
    m_length = 0;
    m_capacity = 0;
}

bool Key::operator==(const Key& other) const
{
    return m_length == other.m_length && (m_length == 0 || memcmp(m_bytes, other.m_bytes, m_length) == 0);
}

bool BoundedKey::Set(const Key& key)
{
    if (!Accepts(key.GetLength()))
        return false;
    m_key = key;
    return true;
}
}  // namespace Ostrel
