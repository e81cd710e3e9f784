#pragma once
// A station URL: scheme, address, port and key=value parameters. The least form the engine's NAT
// adapter needs: the scheme, address and port of a datagram's sender or destination.

#include "kit/Core/MemoryManager.h"
#include "kit/Core/String.h"

#include <cstdint>

namespace Ostrel
{
class StationURL : public RootObject
{
public:
    enum Scheme
    {
        SchemeNone = 0,
        SchemePrudp = 1,
        SchemePrudps = 2,
        SchemeUdp = 3,
    };

    StationURL() = default;
    StationURL(const StationURL& other) = default;
    StationURL& operator=(const StationURL& other) = default;

    static StationURL StationURL_Default() { return StationURL(); }

    void SetAddress(const char* text) { m_address = text ? text : ""; }
    void SetPort(uint16_t port) { m_port = port; }
    // 1 "prudp", 2 "prudps", 3 "udp"; other numbers leave none.
    void SetScheme(int32_t scheme) { m_scheme = scheme >= SchemePrudp && scheme <= SchemeUdp ? scheme : SchemeNone; }
    void GetAddress(String& out) const { out = m_address; }
    const String& GetAddress() const { return m_address; }
    uint16_t GetPort() const { return m_port; }
    int32_t GetScheme() const { return m_scheme; }
    const char* GetSchemeName() const;

private:
    int32_t m_scheme = SchemeNone;
    String m_address;
    uint16_t m_port = 0;
};
}  // namespace Ostrel
