#include "kit/ClientUI/States/Convene/HostProbe.h"

#include <algorithm>

namespace Ostrel
{
HostProbeEntry MakeHostProbeEntry(const GatheringURLs& host)
{
    HostProbeEntry entry;
    entry.gatheringId = host.m_gatheringId;
    entry.urls = host.m_urls;
    return entry;
}

bool StartHostProbe(CallContext*, HostProbeList*, uint32_t)
{
    return false;
}

void SortByRoundTrip(HostProbeList& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const HostProbeEntry& a, const HostProbeEntry& b) {
        return uint32_t(a.roundTrip) < uint32_t(b.roundTrip);
    });
}
}  // namespace Ostrel
