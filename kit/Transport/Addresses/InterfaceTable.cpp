#include "kit/Transport/Addresses/InterfaceTable.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Text/StringStream.h"

namespace Ostrel
{
String InterfaceTable::DottedText(uint32_t networkOrder)
{
    const uint32_t ip = ntohl(networkOrder);
    char text[16];
    snprintf(text, sizeof(text), "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    return String(text);
}

String InterfaceTable::Entry::GetFlagsText() const
{
    StringStream text;
    if ((flags & PointToPoint) != 0)
        text << "POINT2POINT";
    if ((flags & Loopback) != 0)
        text << "LOOPBACK ";
    if ((flags & Broadcast) != 0)
        text << "BROADCAST ";
    return String(text.CStr());
}

bool InterfaceTable::Build()
{
    Clear();
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    for (const ifaddrs* item = interfaces; item != nullptr; item = item->ifa_next)
    {
        if (item->ifa_addr == nullptr || item->ifa_addr->sa_family != AF_INET || (item->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const uint32_t address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr.s_addr;
        if (address == 0)
            continue;
        if (m_entries.size() >= MaxEntries)
        {
            if (EventLog::GetLevel() <= EventLog::Warning)
            {
                StringStream message;
                message << "InterfaceTable: more than " << MaxEntries << " interfaces, " << item->ifa_name << " ("
                        << DottedText(address) << ") is left out";
                EventLog::Log(EventLog::Warning, "%s", message.CStr());
            }
            continue;
        }
        Entry entry;
        entry.address = address;
        entry.netmask =
            item->ifa_netmask != nullptr ? reinterpret_cast<const sockaddr_in*>(item->ifa_netmask)->sin_addr.s_addr : 0;
        entry.broadcast = address | ~entry.netmask;
        entry.flags = ((item->ifa_flags & IFF_BROADCAST) != 0 ? uint32_t(Broadcast) : 0u) |
                      ((item->ifa_flags & IFF_POINTOPOINT) != 0 ? uint32_t(PointToPoint) : 0u);
        entry.name = item->ifa_name != nullptr ? item->ifa_name : "Unknown";
        m_entries.push_back(entry);
    }
    freeifaddrs(interfaces);
    return true;
}
}  // namespace Ostrel
