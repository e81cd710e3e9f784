#pragma once
// A station URL names one end point of the kit: scheme ("prudp", "prudps" or "udp"), IPv4
// address, port and typed key=value parameters, in its text form
// ("prudp:/address=10.0.0.2;port=3074;sid=15;type=2") and as parsed content side by side. Each is
// made from the other on demand: a URL made from text is parsed on the first access to its content,
// and one changed through its setters rebuilds its text the next time the text is read. Reads may
// therefore change the object: a URL shared between threads is guarded by its users.

#include <cstdint>
#include <list>
#include <map>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Result.h"
#include "kit/Core/Text/String.h"
#include "kit/Transport/Addresses/InetAddress.h"

namespace Ostrel
{
class ByteStream;
class StringStream;

class StationURL : public RootObject
{
public:
    enum URLType : int32_t
    {
        None = 0,
        PRUDP = 1,
        PRUDPS = 2,
        UDP = 3
    };
    static constexpr uint32_t MaxTextLength = 1023;
    static constexpr uint32_t SchemeBufferSize = 64;

    // URL type PRUDP, no address, port or parameters, no text yet (it reads "prudp:/").
    StationURL();
    static StationURL StationURL_Default() { return StationURL(); }
    explicit StationURL(const char* text);
    explicit StationURL(const String& text);
    static StationURL StationURL_FromString(const char* text) { return StationURL(text); }
    static StationURL StationURL_FromKitString(const String& text) { return StationURL(text); }
    StationURL(const StationURL& other);
    static StationURL StationURL_Copy(const StationURL& other) { return StationURL(other); }
    StationURL& operator=(const StationURL& other);
    ~StationURL();

    void Assign(const StationURL& other);
    void Assign_CString(const char* text) { SetURLText(text); }
    void Assign_String(const String& text) { SetURLText(text.CStr()); }
    // Stores the text (null frees it); the content is parsed again on the next access.
    void SetURLText(const char* text);

    // The text form, rebuilt first when the content changed.
    const char* CStr() const;
    void UpdateText() const;
    bool operator==(const StationURL& other) const;
    bool operator!=(const StationURL& other) const { return !(*this == other); }

    bool IsValid() const;
    int32_t GetURLType() const;
    void SetURLType(int32_t type);
    bool SetAddress(const char* text);
    void SetPort(uint16_t port);
    uint16_t GetPort() const;
    // The dotted quad, empty for 0.0.0.0.
    String GetAddress() const;
    void SetInetAddress(const InetAddress& address);
    const InetAddress& GetInetAddress() const;

    // The integer table, else a text value converted (and moved into the integer table), else
    // the default.
    int32_t GetParamInt(const char* key, int32_t defaultValue) const;
    Result SetParamInt(const char* key, int32_t value);
    bool SetParamValue(const char* key, const char* value, bool extra);
    bool GetParamValue(const char* key, String* out, bool extra) const;
    // Upper-case hexadecimal text; values over 127 bytes are refused.
    Result SetParamBinary(const char* key, const uint8_t* bytes, uint32_t length);
    bool GetParamBinary(const char* key, uint8_t* buffer, uint32_t size) const;
    bool RemoveParam(const char* key, bool extra);
    int32_t GetParamCount(bool extra) const;
    bool HasSameAddress(const StationURL& other) const;

    void SetStreamType(int32_t value) { SetParamInt("stream", value); }
    int32_t GetStreamType() const { return GetParamInt("stream", 0); }
    // Keeps the low 8 bits.
    void SetStreamID(int32_t value) { SetParamInt("sid", value & 0xFF); }
    int32_t GetStreamID() const { return GetParamInt("sid", 0); }
    void SetPrincipalID(int32_t value) { SetParamInt("PID", value); }
    int32_t GetPrincipalID() const { return GetParamInt("PID", 0); }
    void SetConnectionID(int32_t value) { SetParamInt("CID", value); }
    int32_t GetConnectionID() const { return GetParamInt("CID", 0); }
    void SetCVConnectionID(int32_t value) { SetParamInt("CVCID", value); }
    int32_t GetCVConnectionID() const { return GetParamInt("CVCID", 0); }
    void SetType(int32_t value) { SetParamInt("type", value); }
    int32_t GetType() const { return GetParamInt("type", 0); }
    void SetXLSPID(int32_t value) { SetParamInt("XLSPID", value); }
    int32_t GetXLSPID() const { return GetParamInt("XLSPID", 0); }

    // The text before the first ":/" into the buffer (with its terminator).
    static Result ExtractScheme(const char* text, char* buffer, uint32_t size);
    static const char* GetSchemeOf(int32_t type);

private:
    typedef std::map<String, int32_t, std::less<String>, KitAllocator<std::pair<const String, int32_t>>> IntTable;
    typedef std::map<String, String, std::less<String>, KitAllocator<std::pair<const String, String>>> TextTable;

    void EnsureParsed() const;
    void Parse() const;
    bool ParseList(const char* begin, const char* end, bool extra) const;
    bool ParseItem(const char* begin, const char* end, bool extra) const;
    void Format() const;
    void ClearContent() const;
    void Touched() const { m_textCurrent = false; }

    mutable InetAddress m_address;
    mutable int32_t m_type = PRUDP;
    mutable IntTable m_ints;
    mutable TextTable m_texts;
    mutable TextTable m_extras;
    mutable String m_text;
    mutable bool m_parsed = true;
    mutable bool m_textCurrent = false;
    mutable bool m_valid = true;
};

StringStream& operator<<(StringStream& stream, const StationURL& url);

typedef std::list<StationURL, KitAllocator<StationURL>> StationURLList;

// A station URL travels as its text form in a kit string.
bool WriteStationURL(ByteStream& stream, const StationURL& url);
bool ReadStationURL(ByteStream& stream, StationURL& url);
// A 32-bit count, then each URL; the read appends to the list.
bool WriteStationURLList(ByteStream& stream, const StationURLList& list);
bool ReadStationURLList(ByteStream& stream, StationURLList& list);
}  // namespace Ostrel
