#pragma once
// An IPv4 socket address as the sockets take it (family, port and address in network byte order,
// then 8 zero bytes), copied by value. Host names are resolved only through the process-wide
// resolver hook (the system's resolver by default), so that tests and hosts decide whether a name
// ever leaves the machine.

#include <netinet/in.h>

#include <cstdint>

namespace Ostrel
{
class String;
class StringStream;

class InetAddress
{
public:
    // Resolves a host name to an IPv4 address in network byte order; false when it has none.
    typedef bool (*Resolver)(const char* name, uint32_t* networkOrderAddress);
    static constexpr uint32_t TextSize = 22;

    InetAddress() { Clear(); }
    // Cleared, then the address as SetAddress reads it and the port.
    static InetAddress InetAddress_FromText(const char* text, uint16_t port);

    void Clear();
    // "255.255.255.255", a dotted address, or a host name through the resolver (logged, and
    // counted as a bad event). False, with the address 0.0.0.0, when the text gives no address.
    bool SetAddress(const char* text);
    void SetIP(uint32_t hostOrder) { m_address.sin_addr.s_addr = htonl(hostOrder); }
    uint32_t GetIP() const { return ntohl(m_address.sin_addr.s_addr); }
    void SetRawIP(uint32_t networkOrder) { m_address.sin_addr.s_addr = networkOrder; }
    uint32_t GetRawIP() const { return m_address.sin_addr.s_addr; }
    void SetPort(uint16_t hostOrder) { m_address.sin_port = htons(hostOrder); }
    uint16_t GetPort() const { return ntohs(m_address.sin_port); }
    void SetRawPort(uint16_t networkOrder) { m_address.sin_port = networkOrder; }

    // The dotted quad; false when the size is under 16.
    bool GetAddressText(char* buffer, uint32_t size) const;
    void GetPortText(char* buffer, uint32_t size) const;
    // "address:port" into a buffer of TextSize bytes.
    void ToText(char* buffer) const;
    String ToString() const;
    void SetLocalHost() { SetIP(0x7F000001); }
    bool IsLocalHost() const { return GetIP() == 0x7F000001; }
    // The ordering key: the stored address word as a signed 32-bit number in the high half, the
    // host-order port in the low half.
    int64_t GetKey() const;

    bool operator<(const InetAddress& other) const { return GetKey() < other.GetKey(); }
    bool operator==(const InetAddress& other) const
    {
        return m_address.sin_addr.s_addr == other.m_address.sin_addr.s_addr && m_address.sin_port == other.m_address.sin_port;
    }
    bool operator!=(const InetAddress& other) const { return !(*this == other); }

    const sockaddr_in& GetSockAddr() const { return m_address; }
    sockaddr_in& GetSockAddr() { return m_address; }

    // The hook every host-name lookup of the kit goes through; null restores the system's.
    static void SetResolver(Resolver resolver);
    static Resolver GetResolver();
    // The system's resolver (IPv4 only).
    static bool SystemResolver(const char* name, uint32_t* networkOrderAddress);

private:
    sockaddr_in m_address;
};

StringStream& operator<<(StringStream& stream, const InetAddress& address);
}  // namespace Ostrel
