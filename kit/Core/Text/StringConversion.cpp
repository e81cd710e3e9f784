#include "kit/Core/Text/StringConversion.h"

#include <cstring>

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Text/StringStream.h"

namespace Ostrel
{
namespace
{
void LogBadCharacter(const char* text, uint32_t byte)
{
    if (EventLog::GetLevel() > 6)
        return;
    StringStream line;
    line << text << StringStream::Hex << StringStream::ShowBase << byte;
    EventLog::Log(6, "%s", line.CStr());
}

bool IsUpperHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}
}  // namespace

void Latin1ToUtf8(const char* source, char* destination, uint32_t size)
{
    if (size == 0 || destination == nullptr)
        return;
    uint32_t room = size - 1;
    char* out = destination;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(source); c != nullptr && *c != 0; ++c)
    {
        const uint32_t need = *c < 0x80 ? 1 : 2;
        if (room < need)
            break;
        if (need == 1)
            *out++ = char(*c);
        else
        {
            *out++ = char(0xC0 | (*c >> 6));
            *out++ = char(0x80 | (*c & 0x3F));
        }
        room -= need;
    }
    *out = 0;
}

void Utf8ToLatin1(const char* source, char* destination, uint32_t size)
{
    if (size == 0 || destination == nullptr)
        return;
    uint32_t room = size - 1;
    uint32_t index = 0;
    char* out = destination;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(source != nullptr ? source : "");
    while (*c != 0 && room > 0)
    {
        if (*c <= 0x7F)
        {
            *out++ = char(*c);
            ++c;
        }
        else if (*c >= 0xC0 && *c <= 0xDF)
        {
            const unsigned char trail = c[1];
            if (trail == 0)
                break;
            *out++ = char(((*c & 0x03) << 6) | (trail & 0x3F));
            c += 2;
        }
        else
        {
            if (EventLog::GetLevel() <= 6)
            {
                StringStream line;
                line << "Utf8ToLatin1: Index of bad character " << index << ", char = " << StringStream::Hex
                     << StringStream::ShowBase << uint32_t(*c);
                EventLog::Log(6, "%s", line.CStr());
            }
            break;
        }
        --room;
        ++index;
    }
    *out = 0;
}

uint32_t GetNeededLatin1ToUtf8Size(const char* source)
{
    return 2 * uint32_t(source != nullptr ? strlen(source) : 0) + 1;
}

uint32_t UnicodeToUtf8(const char16_t* source, char* destination, uint32_t size)
{
    if (size == 0 || destination == nullptr)
        return 0;
    uint32_t room = size - 1;
    uint32_t written = 0;
    for (const char16_t* c = source; c != nullptr && *c != 0; ++c)
    {
        const uint32_t v = *c;
        const uint32_t need = v < 0x80 ? 1 : v < 0x800 ? 2 : 3;
        if (room < need)
            break;
        if (need == 1)
            destination[written] = char(v);
        else if (need == 2)
        {
            destination[written] = char(0xC0 | (v >> 6));
            destination[written + 1] = char(0x80 | (v & 0x3F));
        }
        else
        {
            destination[written] = char(0xE0 | (v >> 12));
            destination[written + 1] = char(0x80 | ((v >> 6) & 0x3F));
            destination[written + 2] = char(0x80 | (v & 0x3F));
        }
        written += need;
        room -= need;
    }
    destination[written] = 0;
    return written;
}

uint32_t GetNeededUtf8BufferSize(const char16_t* source)
{
    uint32_t needed = 1;
    for (const char16_t* c = source; c != nullptr && *c != 0; ++c)
        needed += *c < 0x80 ? 1 : *c < 0x800 ? 2 : 3;
    return needed;
}

uint32_t Utf8ToUnicode(const char* source, char16_t* destination, uint32_t size)
{
    if (size == 0 || destination == nullptr)
        return 0;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(source != nullptr ? source : "");
    uint32_t room = size - 1;
    uint32_t count = 0;
    char16_t* out = destination;
    while (room > 0 && *c != 0)
    {
        const uint32_t lead = *c;
        if (lead <= 0x7F)
        {
            *out++ = char16_t(lead);
            ++c;
        }
        else if (lead >= 0xC0 && lead <= 0xDF)
        {
            if (c[1] == 0)
                break;
            *out++ = char16_t(((lead - 0xC0) << 6) + (uint32_t(c[1]) - 0x80));
            c += 2;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            if (c[1] == 0 || c[2] == 0)
                break;
            *out++ = char16_t(((((lead - 0xE0) << 6) + uint32_t(c[1]) - 0x80) << 6) + uint32_t(c[2]) - 0x80);
            c += 3;
        }
        else if (lead >= 0xF0 && lead <= 0xF7)
        {
            LogBadCharacter("Utf8ToUnicode: Invalid character in UTF8 sequence = ", lead);
            break;
        }
        else
        {
            // A stray continuation byte or 0xF8-0xFF: skipped, but counted.
            ++c;
            ++count;
            continue;
        }
        ++count;
        --room;
    }
    *out = 0;
    return count;
}

uint32_t GetNeededWideCharBufferSize(const char* source)
{
    uint32_t needed = 1;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(source != nullptr ? source : "");
    while (*c != 0)
    {
        const uint32_t lead = *c++;
        ++needed;
        uint32_t trail = 0;
        if (lead >= 0xC0 && lead <= 0xDF)
            trail = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
            trail = 2;
        else if (lead >= 0xF0 && lead <= 0xF7)
            LogBadCharacter("GetNeededWideCharBufferSize: Invalid character in UTF8 sequence = ", lead);
        for (; trail > 0 && *c != 0; --trail)
            ++c;
    }
    return needed;
}

bool BytesToHex(const uint8_t* bytes, uint32_t count, char* destination, uint32_t size)
{
    if (destination == nullptr || uint64_t(size) < 2 * uint64_t(count) + 1)
        return false;
    BytesToHexText(bytes, destination, count);
    return true;
}

bool HexToBytes(const char* text, uint8_t* destination, uint32_t size)
{
    if (text == nullptr)
        return false;
    const size_t length = strlen(text);
    const size_t pairs = length / 2;
    if (size < pairs || (pairs > 0 && destination == nullptr))
        return false;
    for (size_t i = 0; i < 2 * pairs; ++i)
    {
        if (!IsUpperHexDigit(text[i]))
            return false;
    }
    for (size_t i = 0; i < pairs; ++i)
        destination[i] = uint8_t((HexDigitValue(text[2 * i]) << 4) | HexDigitValue(text[2 * i + 1]));
    return true;
}

uint32_t HexDigitValue(char digit)
{
    if (digit >= 'A' && digit <= 'F')
        return uint32_t(digit - 'A' + 10);
    return uint32_t(digit - '0');
}

uint32_t BytesToHexText(const uint8_t* bytes, char* destination, uint32_t count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < count; ++i)
    {
        destination[2 * i] = kDigits[bytes[i] >> 4];
        destination[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    destination[2 * count] = 0;
    return 2 * count;
}

void CopyText(const char* source, char* destination, uint32_t size)
{
    if (size == 0 || destination == nullptr)
        return;
    const size_t length = source != nullptr ? strlen(source) : 0;
    const size_t take = length < size - 1 ? length : size - 1;
    if (take > 0)
        memcpy(destination, source, take);
    destination[take] = 0;
}

StringConverter::StringConverter(int32_t n) : m_capacity(n > 0 ? 3 * n : 0)
{
    if (m_capacity > 0)
        m_buffer = AllocateStringBuffer(uint32_t(m_capacity));
}

StringConverter::~StringConverter()
{
    FreeStringBuffer(m_buffer);
}

void StringConverter::SetFromLatin1(const char* text, bool terminate)
{
    FreeStringBuffer(m_buffer);
    m_capacity = int32_t(GetNeededLatin1ToUtf8Size(text));
    m_buffer = AllocateStringBuffer(uint32_t(m_capacity));
    if (m_buffer == nullptr)
    {
        m_capacity = 0;
        return;
    }
    Latin1ToUtf8(text, m_buffer, uint32_t(m_capacity));
    if (terminate)
        m_buffer[m_capacity - 1] = 0;
}

void StringConverter::ToLatin1(char* destination, uint32_t size, bool terminate) const
{
    const uint16_t limit = uint16_t(size);
    if (limit == 0 || destination == nullptr)
        return;
    Utf8ToLatin1(m_buffer != nullptr ? m_buffer : "", destination, limit);
    if (terminate)
        destination[limit - 1] = 0;
}

uint32_t StringConverter::Truncate(uint32_t n)
{
    const uint16_t at = uint16_t(n);
    if (at > 0 && int32_t(at) < m_capacity && m_buffer != nullptr)
        m_buffer[at - 1] = 0;
    return at;
}

Tokenizer::Tokenizer(const char* text, const char* delimiters)
{
    Split(text, delimiters);
}

Tokenizer::Tokenizer(const char* text, char delimiter)
{
    const char delimiters[2] = {delimiter, 0};
    Split(text, delimiters);
}

Tokenizer::~Tokenizer()
{
    for (uint32_t i = 0; i < m_count; ++i)
        FreeStringBuffer(m_tokens[i]);
}

void Tokenizer::Split(const char* text, const char* delimiters)
{
    if (text == nullptr)
        return;
    if (delimiters == nullptr)
        delimiters = "";
    const char* c = text + strspn(text, delimiters);
    while (*c != 0 && m_count < MaxTokens)
    {
        const size_t length = strcspn(c, delimiters);
        char* token = AllocateStringBuffer(uint32_t(length + 1));
        if (token == nullptr)
            return;
        memcpy(token, c, length);
        token[length] = 0;
        m_tokens[m_count++] = token;
        c += length;
        c += strspn(c, delimiters);
    }
}
}  // namespace Ostrel
