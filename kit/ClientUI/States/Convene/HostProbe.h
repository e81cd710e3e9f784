#pragma once
// The round trip to the hosts of invited or joinable games: one entry per game with its station
// URLs; the probe completes its call context once every entry is measured or the time-out has
// passed, each entry then holding its smallest time in ms, or -1 when no URL answered.

#include <cstdint>
#include <vector>

#include "kit/Records/GatheringURLs.h"

namespace Ostrel
{
class CallContext;

struct HostProbeEntry
{
    uint32_t gatheringId = 0;
    StationURLList urls;
    int32_t roundTrip = -1;
};
typedef std::vector<HostProbeEntry> HostProbeList;

HostProbeEntry MakeHostProbeEntry(const GatheringURLs& host);

// Starts the probe of the entries (kept alive by the caller until the context completes); false
// when it could not start, the entries then left unanswered.
bool StartHostProbe(CallContext* context, HostProbeList* entries, uint32_t timeoutMs);

// Ascending round trip, compared unsigned so that -1 (no answer) sorts last; equal times keep
// their order.
void SortByRoundTrip(HostProbeList& entries);
}  // namespace Ostrel
