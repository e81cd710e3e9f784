#pragma once
// The machine's IPv4 network interfaces other than loopback (from getifaddrs), from which the
// transport adapter makes the station's local URLs. At most ten are kept; further ones are logged
// and left out.

#include <cstdint>
#include <vector>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"

namespace Ostrel
{
class InterfaceTable : public RootObject
{
public:
    static constexpr uint32_t MaxEntries = 10;
    enum Flags : uint32_t
    {
        PointToPoint = 1,
        Broadcast = 2,
        Loopback = 4
    };

    // Addresses in network byte order.
    struct Entry
    {
        uint32_t address = 0;
        uint32_t broadcast = 0;
        uint32_t netmask = 0;
        uint32_t flags = 0;
        String name;

        String GetAddressText() const { return DottedText(address); }
        String GetBroadcastText() const { return DottedText(broadcast); }
        String GetNetmaskText() const { return DottedText(netmask); }
        const String& GetName() const { return name; }
        // "POINT2POINT", "LOOPBACK ", "BROADCAST " for the flags that are set, in that order.
        String GetFlagsText() const;
    };

    // False (the table empty) when the system's list cannot be read.
    bool Build();
    uint32_t GetCount() const { return uint32_t(m_entries.size()); }
    const Entry& GetEntry(uint32_t index) const { return m_entries[index]; }
    void Clear() { m_entries.clear(); }

    static String DottedText(uint32_t networkOrder);

private:
    std::vector<Entry, KitAllocator<Entry>> m_entries;
};
}  // namespace Ostrel
