/*
 * Maps a peer's address key to its relay and an expiry that each successful lookup pushes back.
 * Expired entries are dropped only when FindRoute meets them; until then they still count as
 * present.
 */
#include "kit/Transport/Routing/RouteTable.h"

namespace Ostrel
{
RouteTable::RouteTable(uint32_t lifetime) : m_lifetime(lifetime), m_created(Time::GetTime()) {}

bool RouteTable::Add(const InetAddress& address, const InetAddress& relay, bool replace)
{
    if (address.GetIP() == 0 || address == relay)
        return false;
    const uint64_t expiry = Time::GetTime().GetValue() + m_lifetime;
    const auto found = m_routes.find(address.GetKey());
    if (found == m_routes.end())
    {
        m_routes.emplace(address.GetKey(), Route{relay, expiry});
        return true;
    }
    if (!replace)
        return false;
    found->second = Route{relay, expiry};
    return true;
}

bool RouteTable::Remove(const InetAddress& address)
{
    return m_routes.erase(address.GetKey()) != 0;
}

bool RouteTable::FindRoute(const InetAddress& peer, InetAddress* relay)
{
    const auto found = m_routes.find(peer.GetKey());
    if (found == m_routes.end())
        return false;
    const uint64_t now = Time::GetTime().GetValue();
    // The expiry moment itself is still valid: with a lifetime of 1000, a route added at 5000 is
    // found at 6000 and then lasts to 7000, but a first lookup at 6001 erases it.
    if (now > found->second.expiry)
    {
        m_routes.erase(found);
        return false;
    }
    found->second.expiry = now + m_lifetime;
    if (relay != nullptr)
        *relay = found->second.relay;
    return true;
}
}  // namespace Ostrel
