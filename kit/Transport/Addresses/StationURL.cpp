#include "kit/Transport/Addresses/StationURL.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Text/StringStream.h"

namespace Ostrel
{
namespace
{
struct SchemeEntry
{
    const char* scheme;
    const char* prefix;
};
const SchemeEntry kSchemes[] = {{"", ""}, {"prudp", "prudp:/"}, {"prudps", "prudps:/"}, {"udp", "udp:/"}};

bool IsSchemeCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

String TextOf(const char* begin, const char* end)
{
    const uint32_t length = uint32_t(end - begin);
    String text;
    text.Reserve(length + 1);
    if (text.GetBuffer() == nullptr)
        return text;
    memcpy(text.GetBuffer(), begin, length);
    text.GetBuffer()[length] = 0;
    return text;
}

const char* KeyText(const char* key)
{
    return key != nullptr ? key : "";
}

// A bounded text being rebuilt: every append stops at the buffer's end.
class UrlText
{
public:
    void Append(const char* text)
    {
        for (; *text != 0 && m_length < StationURL::MaxTextLength; ++text)
            m_buffer[m_length++] = *text;
        m_buffer[m_length] = 0;
    }
    void Separate()
    {
        if (m_items++ > 0)
            Append(";");
    }
    void Item(const char* key, const char* value)
    {
        Separate();
        Append(key);
        Append("=");
        Append(value);
    }
    void RestartItems() { m_items = 0; }
    const char* CStr() const { return m_buffer; }

private:
    char m_buffer[StationURL::MaxTextLength + 1] = {};
    uint32_t m_length = 0;
    uint32_t m_items = 0;
};

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}
}  // namespace

StationURL::StationURL() = default;

StationURL::StationURL(const char* text)
{
    SetURLText(text);
}

StationURL::StationURL(const String& text)
{
    SetURLText(text.CStr());
}

StationURL::StationURL(const StationURL& other)
{
    Assign(other);
}

StationURL& StationURL::operator=(const StationURL& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

StationURL::~StationURL() = default;

void StationURL::Assign(const StationURL& other)
{
    m_parsed = other.m_parsed;
    m_textCurrent = other.m_textCurrent;
    m_valid = other.m_valid;
    if (other.m_parsed)
    {
        m_address = other.m_address;
        m_type = other.m_type;
        m_ints = other.m_ints;
        m_texts = other.m_texts;
        m_extras = other.m_extras;
    }
    else
        ClearContent();
    if (other.m_textCurrent)
        m_text = other.m_text;
    else
        m_text = String();
}

void StationURL::SetURLText(const char* text)
{
    if (text == nullptr)
    {
        m_text = String();
        m_textCurrent = false;
        return;
    }
    m_text = text;
    m_parsed = false;
    m_textCurrent = true;
    m_valid = false;
}

const char* StationURL::CStr() const
{
    if (!m_textCurrent)
        Format();
    return m_text.IsNull() ? "" : m_text.CStr();
}

void StationURL::UpdateText() const
{
    Format();
}

bool StationURL::operator==(const StationURL& other) const
{
    return strcmp(CStr(), other.CStr()) == 0;
}

void StationURL::EnsureParsed() const
{
    if (!m_parsed)
        Parse();
}

bool StationURL::IsValid() const
{
    EnsureParsed();
    return m_valid;
}

int32_t StationURL::GetURLType() const
{
    EnsureParsed();
    return m_type;
}

void StationURL::SetURLType(int32_t type)
{
    EnsureParsed();
    m_type = type;
    Touched();
}

bool StationURL::SetAddress(const char* text)
{
    EnsureParsed();
    const bool set = m_address.SetAddress(text);
    Touched();
    return set;
}

void StationURL::SetPort(uint16_t port)
{
    EnsureParsed();
    m_address.SetPort(port);
    Touched();
}

uint16_t StationURL::GetPort() const
{
    EnsureParsed();
    return m_address.GetPort();
}

String StationURL::GetAddress() const
{
    EnsureParsed();
    if (m_address.GetRawIP() == 0)
        return String("");
    char text[16];
    m_address.GetAddressText(text, sizeof(text));
    return String(text);
}

void StationURL::SetInetAddress(const InetAddress& address)
{
    EnsureParsed();
    m_address.SetRawIP(address.GetRawIP());
    m_address.SetRawPort(address.GetSockAddr().sin_port);
    Touched();
}

const InetAddress& StationURL::GetInetAddress() const
{
    EnsureParsed();
    return m_address;
}

int32_t StationURL::GetParamInt(const char* key, int32_t defaultValue) const
{
    EnsureParsed();
    const String name(KeyText(key));
    const IntTable::const_iterator found = m_ints.find(name);
    if (found != m_ints.end())
        return found->second;
    const TextTable::iterator text = m_texts.find(name);
    if (text == m_texts.end())
        return defaultValue;
    const int32_t value = atoi(text->second.IsNull() ? "" : text->second.CStr());
    const_cast<StationURL*>(this)->SetParamInt(key, value);
    return value;
}

Result StationURL::SetParamInt(const char* key, int32_t value)
{
    EnsureParsed();
    const String name(KeyText(key));
    m_texts.erase(name);
    m_ints[name] = value;
    Touched();
    return Result(Result::Success, "StationURL", __LINE__);
}

bool StationURL::SetParamValue(const char* key, const char* value, bool extra)
{
    EnsureParsed();
    (extra ? m_extras : m_texts)[String(KeyText(key))] = String(value != nullptr ? value : "");
    Touched();
    return true;
}

bool StationURL::GetParamValue(const char* key, String* out, bool extra) const
{
    EnsureParsed();
    const TextTable& table = extra ? m_extras : m_texts;
    const TextTable::const_iterator found = table.find(String(KeyText(key)));
    if (found == table.end())
        return false;
    if (out != nullptr)
        *out = found->second;
    return true;
}

Result StationURL::SetParamBinary(const char* key, const uint8_t* bytes, uint32_t length)
{
    // The hexadecimal text of at most 127 bytes fits the 256-byte work buffer with its terminator.
    if (length > 127 || (bytes == nullptr && length > 0))
        return Result(0x8001000F, "StationURL", __LINE__);
    static const char kDigits[] = "0123456789ABCDEF";
    char text[256];
    for (uint32_t i = 0; i < length; ++i)
    {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    text[2 * length] = 0;
    SetParamValue(key, text, false);
    return Result(Result::Success, "StationURL", __LINE__);
}

bool StationURL::GetParamBinary(const char* key, uint8_t* buffer, uint32_t size) const
{
    String text;
    if (!GetParamValue(key, &text, false))
        return false;
    const char* digits = text.IsNull() ? "" : text.CStr();
    const uint32_t length = uint32_t(strlen(digits));
    if (buffer != nullptr && size >= length / 2)
        for (uint32_t i = 0; i + 1 < length; i += 2)
            buffer[i / 2] = uint8_t(HexDigitValue(digits[i]) << 4 | HexDigitValue(digits[i + 1]));
    return true;
}

bool StationURL::RemoveParam(const char* key, bool extra)
{
    EnsureParsed();
    const String name(KeyText(key));
    bool removed;
    if (extra)
        removed = m_extras.erase(name) > 0;
    else
        removed = m_texts.erase(name) > 0 || m_ints.erase(name) > 0;
    if (removed)
        Touched();
    return removed;
}

int32_t StationURL::GetParamCount(bool extra) const
{
    if (!IsValid())
        return 0;
    return extra ? int32_t(m_extras.size()) : int32_t(m_texts.size() + m_ints.size());
}

bool StationURL::HasSameAddress(const StationURL& other) const
{
    return GetAddress() == other.GetAddress() && GetPort() == other.GetPort();
}

Result StationURL::ExtractScheme(const char* text, char* buffer, uint32_t size)
{
    if (text == nullptr)
        return Result(0x8001000C, "StationURL", __LINE__);
    if (buffer == nullptr)
        return Result(0x8001000A, "StationURL", __LINE__);
    const char* separator = strstr(text, ":/");
    if (separator == nullptr || separator == text)
        return Result(0x80050003, "StationURL", __LINE__);
    for (const char* c = text; c < separator; ++c)
        if (!IsSchemeCharacter(*c))
            return Result(0x80050003, "StationURL", __LINE__);
    const uint32_t length = uint32_t(separator - text);
    if (length + 1 > size)
        return Result(0x8001000F, "StationURL", __LINE__);
    memcpy(buffer, text, length);
    buffer[length] = 0;
    return Result(Result::Success, "StationURL", __LINE__);
}

const char* StationURL::GetSchemeOf(int32_t type)
{
    return type >= PRUDP && type <= UDP ? kSchemes[type].scheme : "";
}

void StationURL::ClearContent() const
{
    m_address.Clear();
    m_ints.clear();
    m_texts.clear();
    m_extras.clear();
}

void StationURL::Parse() const
{
    m_parsed = true;
    ClearContent();
    const char* text = m_text.CStr();
    char scheme[SchemeBufferSize];
    m_type = None;
    if (!ExtractScheme(text, scheme, sizeof(scheme)).IsSuccess())
    {
        m_valid = false;
        return;
    }
    for (int32_t type = PRUDP; type <= UDP; ++type)
        if (strcmp(scheme, kSchemes[type].scheme) == 0)
            m_type = type;
    if (m_type == None)
    {
        m_valid = false;
        return;
    }
    const char* body = strstr(text, ":/") + 2;
    const char* end = body + strlen(body);
    const char* hash = strchr(body, '#');
    bool parsed;
    if (hash != nullptr)
    {
        if (strchr(hash + 1, '#') != nullptr)
        {
            m_valid = false;
            return;
        }
        parsed = ParseList(body, hash, false) && ParseList(hash + 1, end, true);
    }
    else
        parsed = ParseList(body, end, false);
    m_valid = parsed;
    if (parsed)
        m_textCurrent = true;
}

bool StationURL::ParseList(const char* begin, const char* end, bool extra) const
{
    while (begin < end)
    {
        const char* separator = static_cast<const char*>(memchr(begin, ';', size_t(end - begin)));
        const char* itemEnd = separator != nullptr ? separator : end;
        if (itemEnd == begin || !ParseItem(begin, itemEnd, extra))
            return false;
        if (separator == nullptr)
            break;
        begin = separator + 1;
    }
    return true;
}

bool StationURL::ParseItem(const char* begin, const char* end, bool extra) const
{
    const char* equals = static_cast<const char*>(memchr(begin, '=', size_t(end - begin)));
    if (equals == nullptr || equals == begin || equals + 1 == end ||
        memchr(equals + 1, '=', size_t(end - equals - 1)) != nullptr)
        return false;
    const String key = TextOf(begin, equals);
    const String value = TextOf(equals + 1, end);
    if (extra)
    {
        m_extras[key] = value;
        Touched();
        return true;
    }
    if (strcmp(key.CStr(), "address") == 0)
    {
        Touched();
        return m_address.SetAddress(value.CStr());
    }
    if (strcmp(key.CStr(), "port") == 0)
    {
        m_address.SetPort(uint16_t(atoi(value.CStr())));
        Touched();
        return true;
    }
    m_texts[key] = value;
    Touched();
    return true;
}

void StationURL::Format() const
{
    EnsureParsed();
    UrlText text;
    text.Append(m_type >= PRUDP && m_type <= UDP ? kSchemes[m_type].prefix : "");
    if (m_address.GetRawIP() != 0)
    {
        char address[16];
        m_address.GetAddressText(address, sizeof(address));
        text.Item("address", address);
    }
    if (m_address.GetPort() != 0)
    {
        char port[8];
        m_address.GetPortText(port, sizeof(port));
        text.Item("port", port);
    }
    for (const TextTable::value_type& item : m_texts)
        text.Item(KeyText(item.first.CStr()), KeyText(item.second.CStr()));
    for (const IntTable::value_type& item : m_ints)
    {
        char value[16];
        snprintf(value, sizeof(value), "%d", int(item.second));
        text.Item(KeyText(item.first.CStr()), value);
    }
    if (!m_extras.empty())
    {
        text.Append("#");
        text.RestartItems();
        for (const TextTable::value_type& item : m_extras)
            text.Item(KeyText(item.first.CStr()), KeyText(item.second.CStr()));
    }
    m_text = text.CStr();
    m_parsed = true;
    m_textCurrent = true;
    m_valid = true;
}

StringStream& operator<<(StringStream& stream, const StationURL& url)
{
    return stream << url.CStr();
}

bool WriteStationURL(ByteStream& stream, const StationURL& url)
{
    return stream.WriteString(String(url.CStr()));
}

bool ReadStationURL(ByteStream& stream, StationURL& url)
{
    String text;
    if (!stream.ReadString(text))
        return false;
    url.SetURLText(text.IsNull() ? "" : text.CStr());
    return true;
}

bool WriteStationURLList(ByteStream& stream, const StationURLList& list)
{
    bool written = stream.Write(uint32_t(list.size()));
    for (const StationURL& url : list)
        written = WriteStationURL(stream, url) && written;
    return written;
}

bool ReadStationURLList(ByteStream& stream, StationURLList& list)
{
    uint32_t count = 0;
    // Each URL takes at least its 16-bit length.
    if (!stream.ReadCount(count, 2))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        StationURL url;
        if (!ReadStationURL(stream, url))
            return false;
        list.push_back(url);
    }
    return true;
}
}  // namespace Ostrel
