#pragma once
// Peer socket address -> the relay through which that peer is reached. Each entry lives the
// table's lifetime from when it was added or last found.

#include <cstdint>
#include <map>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Time.h"
#include "kit/Transport/Addresses/InetAddress.h"

namespace Ostrel
{
class RouteTable : public RootObject
{
public:
    explicit RouteTable(uint32_t lifetime);
    // False for 0.0.0.0 and for an address equal to its relay; an address already present keeps
    // its relay unless `replace` is set.
    bool Add(const InetAddress& address, const InetAddress& relay, bool replace);
    bool Remove(const InetAddress& address);
    // The relay, the entry's life restored; false when there is none or it expired (then it goes).
    bool FindRoute(const InetAddress& peer, InetAddress* relay);
    bool Contains(const InetAddress& address) const { return m_routes.count(address.GetKey()) != 0; }
    void Clear() { m_routes.clear(); }
    uint32_t GetCount() const { return uint32_t(m_routes.size()); }
    uint32_t GetLifetime() const { return m_lifetime; }

private:
    struct Route
    {
        InetAddress relay;
        uint64_t expiry;
    };
    std::map<int64_t, Route, std::less<int64_t>, KitAllocator<std::pair<const int64_t, Route>>> m_routes;
    uint32_t m_lifetime;
    Time m_created;
};
}  // namespace Ostrel
