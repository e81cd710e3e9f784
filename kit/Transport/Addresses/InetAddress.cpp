/*
 * Converts between text and a stored IPv4 socket address. SetAddress tries the broadcast text,
 * then a numeric address, and only then the resolver hook, which is shared by the whole process.
 * The text and key methods read the stored address without changing it.
 */
#include "kit/Transport/Addresses/InetAddress.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Text/StringStream.h"

namespace Ostrel
{
namespace
{
// Atomic, so the hook can be replaced while other threads look names up; null stands for
// SystemResolver.
std::atomic<InetAddress::Resolver> s_resolver{nullptr};
}  // namespace

InetAddress InetAddress::InetAddress_FromText(const char* text, uint16_t port)
{
    InetAddress address;
    address.SetAddress(text);
    address.SetPort(port);
    return address;
}

void InetAddress::Clear()
{
    memset(&m_address, 0, sizeof(m_address));
    m_address.sin_family = AF_INET;
}

bool InetAddress::SetAddress(const char* text)
{
    if (text == nullptr)
        return false;
    // inet_addr returns INADDR_NONE both for this text and for failure, so broadcast must be
    // settled first.
    if (strcmp(text, "255.255.255.255") == 0)
    {
        m_address.sin_addr.s_addr = INADDR_BROADCAST;
        return true;
    }
    char cut[256];
    snprintf(cut, sizeof(cut), "%s", text);
    const in_addr_t converted = inet_addr(cut);
    if (converted != INADDR_NONE)
    {
        m_address.sin_addr.s_addr = converted;
        return true;
    }
    if (EventLog::GetLevel() <= EventLog::Warning)
    {
        StringStream message;
        message << "Inet Address \"" << cut << "\" requires a lookup";
        EventLog::Log(EventLog::Warning, "%s", message.CStr());
    }
    BadEvents::Signal(BadEvents::HostNameLookup);
    // A name that does not resolve leaves no address: never the broadcast address that
    // INADDR_NONE also is.
    m_address.sin_addr.s_addr = 0;
    uint32_t resolved = 0;
    // An empty text never reaches the resolver. The local variable keeps whatever a failing
    // resolver wrote out of the address.
    if (cut[0] == 0 || !GetResolver()(cut, &resolved))
        return false;
    m_address.sin_addr.s_addr = resolved;
    return true;
}

bool InetAddress::GetAddressText(char* buffer, uint32_t size) const
{
    if (buffer == nullptr || size < 16)
        return false;
    const uint32_t ip = GetIP();
    // 0x7F000001 gives 127.0.0.1.
    snprintf(buffer, size, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    return true;
}

void InetAddress::GetPortText(char* buffer, uint32_t size) const
{
    if (buffer != nullptr && size > 0)
        snprintf(buffer, size, "%u", unsigned(GetPort()));
}

void InetAddress::ToText(char* buffer) const
{
    char address[16];
    GetAddressText(address, sizeof(address));
    // TextSize fits the longest case: 15 for the address, 1 for the colon, 5 for the port and 1
    // for the terminator make 22.
    snprintf(buffer, TextSize, "%s:%u", address, unsigned(GetPort()));
}

String InetAddress::ToString() const
{
    char text[TextSize];
    ToText(text);
    return String(text);
}

int64_t InetAddress::GetKey() const
{
    const uint64_t high = uint64_t(uint32_t(m_address.sin_addr.s_addr)) << 32;
    return int64_t(high | GetPort());
}

void InetAddress::SetResolver(Resolver resolver)
{
    s_resolver.store(resolver);
}

InetAddress::Resolver InetAddress::GetResolver()
{
    Resolver resolver = s_resolver.load();
    return resolver != nullptr ? resolver : &SystemResolver;
}

bool InetAddress::SystemResolver(const char* name, uint32_t* networkOrderAddress)
{
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    bool resolved = false;
    // The first IPv4 entry wins.
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next)
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr)
        {
            *networkOrderAddress = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
            resolved = true;
            break;
        }
    // The list is freed whether or not an entry matched, which is why the loop breaks instead of
    // returning.
    freeaddrinfo(found);
    return resolved;
}

StringStream& operator<<(StringStream& stream, const InetAddress& address)
{
    char text[InetAddress::TextSize];
    address.ToText(text);
    return stream << text;
}
}  // namespace Ostrel
