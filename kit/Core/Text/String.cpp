#include "kit/Core/Text/String.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Ostrel
{
namespace
{
constexpr size_t kStringHeader = sizeof(uint32_t);

char* CopyStringText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = strlen(text);
    char* buffer = AllocateStringBuffer(uint32_t(length + 1));
    if (buffer != nullptr)
        memcpy(buffer, text, length + 1);
    return buffer;
}

const char* StringTextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

String ConcatenateStrings(const char* left, const char* right)
{
    if (left == nullptr || left[0] == 0)
        return String(right);
    if (right == nullptr || right[0] == 0)
        return String(left);
    const size_t leftLength = strlen(left);
    const size_t rightLength = strlen(right);
    char* buffer = AllocateStringBuffer(uint32_t(leftLength + rightLength + 1));
    if (buffer != nullptr)
    {
        memcpy(buffer, left, leftLength);
        memcpy(buffer + leftLength, right, rightLength + 1);
    }
    return String::Adopt(buffer);
}
}  // namespace

char* AllocateStringBuffer(uint32_t capacity)
{
    uint8_t* block = static_cast<uint8_t*>(KitAllocate(kStringHeader + size_t(capacity)));
    if (block == nullptr)
        return nullptr;
    memcpy(block, &capacity, sizeof(capacity));
    char* characters = reinterpret_cast<char*>(block + kStringHeader);
    if (capacity > 0)
        characters[0] = 0;
    return characters;
}

char16_t* AllocateWideStringBuffer(uint32_t capacity)
{
    uint8_t* block = static_cast<uint8_t*>(KitAllocate(kStringHeader + 2 * size_t(capacity)));
    if (block == nullptr)
        return nullptr;
    memcpy(block, &capacity, sizeof(capacity));
    char16_t* characters = reinterpret_cast<char16_t*>(block + kStringHeader);
    if (capacity > 0)
        characters[0] = 0;
    return characters;
}

void FreeStringBuffer(void* characters)
{
    if (characters != nullptr)
        KitFree(static_cast<uint8_t*>(characters) - kStringHeader);
}

uint32_t GetStringBufferCapacity(const void* characters)
{
    if (characters == nullptr)
        return 0;
    uint32_t capacity;
    memcpy(&capacity, static_cast<const uint8_t*>(characters) - kStringHeader, sizeof(capacity));
    return capacity;
}

String::String() : m_text(AllocateStringBuffer(1)) {}

String::String(const char* text) : m_text(CopyStringText(text)) {}

String::String(const String& other) : RootObject(), m_text(CopyStringText(other.m_text)) {}

String::~String()
{
    FreeStringBuffer(m_text);
}

String& String::operator=(const char* text)
{
    if (text == m_text)
        return *this;
    // The source may live inside the own buffer: copy before freeing.
    char* copy = CopyStringText(text);
    FreeStringBuffer(m_text);
    m_text = copy;
    return *this;
}

String& String::operator=(const String& other)
{
    return *this = other.m_text;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other)
    {
        FreeStringBuffer(m_text);
        m_text = other.m_text;
        other.m_text = nullptr;
    }
    return *this;
}

String String::Adopt(char* buffer)
{
    String result(nullptr);
    result.m_text = buffer;
    return result;
}

uint32_t String::GetLength() const
{
    return m_text != nullptr ? uint32_t(strlen(m_text)) : 0;
}

void String::Reserve(uint32_t capacity)
{
    FreeStringBuffer(m_text);
    m_text = AllocateStringBuffer(capacity);
}

void String::Format(const char* format, ...)
{
    char scratch[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(scratch, sizeof(scratch), format, args);
    va_end(args);
    *this = scratch;
}

void String::ToUpper()
{
    if (m_text == nullptr)
        return;
    for (char* c = m_text; *c != 0; ++c)
        *c = char(toupper(static_cast<unsigned char>(*c)));
}

void String::ToLower()
{
    if (m_text == nullptr)
        return;
    for (char* c = m_text; *c != 0; ++c)
        *c = char(tolower(static_cast<unsigned char>(*c)));
}

int32_t String::Find(const char* pattern) const
{
    if (m_text == nullptr || pattern == nullptr || m_text[0] == 0 || pattern[0] == 0)
        return -1;
    const char* found = strstr(m_text, pattern);
    return found != nullptr ? int32_t(found - m_text) : -1;
}

int32_t String::FindNoCase(const char* pattern) const
{
    if (m_text == nullptr || pattern == nullptr || m_text[0] == 0 || pattern[0] == 0)
        return -1;
    String text(m_text);
    String upperPattern(pattern);
    text.ToUpper();
    upperPattern.ToUpper();
    return text.Find(upperPattern.CStr());
}

String String::Left(uint32_t count) const
{
    const uint32_t length = GetLength();
    const uint32_t take = count < length ? count : length;
    char* buffer = AllocateStringBuffer(take + 1);
    if (buffer != nullptr)
    {
        if (take > 0)
            memcpy(buffer, m_text, take);
        buffer[take] = 0;
    }
    return Adopt(buffer);
}

bool String::operator==(const String& other) const
{
    return strcmp(StringTextOrEmpty(m_text), StringTextOrEmpty(other.m_text)) == 0;
}

bool String::operator==(const char* other) const
{
    return strcmp(StringTextOrEmpty(m_text), StringTextOrEmpty(other)) == 0;
}

bool String::operator<(const String& other) const
{
    // strcmp compares as unsigned char.
    return strcmp(StringTextOrEmpty(m_text), StringTextOrEmpty(other.m_text)) < 0;
}

String& String::operator+=(const String& other)
{
    String sum = *this + other;
    if (sum.m_text != m_text)
        *this = static_cast<String&&>(sum);
    return *this;
}

String operator+(const String& left, const String& right)
{
    return ConcatenateStrings(left.CStr(), right.CStr());
}

String operator+(const String& left, const char* right)
{
    return ConcatenateStrings(left.CStr(), right);
}

String operator+(const char* left, const String& right)
{
    return ConcatenateStrings(left, right.CStr());
}
}  // namespace Ostrel
