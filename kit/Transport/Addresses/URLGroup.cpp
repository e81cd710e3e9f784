#include "kit/Transport/Addresses/URLGroup.h"

namespace Ostrel
{
URLGroup::URLGroup(const StationURLList& urls)
{
    for (const StationURL& url : urls)
        Add(url);
}

bool URLGroup::Add(const StationURL& url)
{
    const int32_t cvcid = url.GetCVConnectionID();
    if (cvcid != 0)
    {
        if (m_cvcid != 0 && cvcid != m_cvcid)
            return false;
        m_cvcid = cvcid;
    }
    m_urls.push_back(url);
    return true;
}

void URLGroup::OrderPublicFirst(const URLGroup& own, URLGroup& peer)
{
    bool anyPublic = false;
    bool sameRouter = false;
    for (const StationURL& url : peer.m_urls)
    {
        if (!IsPublic(url))
            continue;
        anyPublic = true;
        const String address = url.GetAddress();
        for (const StationURL& mine : own.m_urls)
            if (mine.GetAddress() == address)
                sameRouter = true;
    }
    if (!anyPublic)
        return;
    StationURLList ordered;
    if (sameRouter)
        for (const StationURL& url : peer.m_urls)
            if (!IsPublic(url))
                ordered.push_back(url);
    for (const StationURL& url : peer.m_urls)
        if (IsPublic(url))
            ordered.push_back(url);
    peer.m_urls.swap(ordered);
}
}  // namespace Ostrel
