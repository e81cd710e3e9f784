#pragma once
// One candidate game of a quick match: the principal who hosts it, the station URLs that reach
// it, the best of them and its round trip. The results of a search are grouped by principal
// from the hosts' URLs, then each takes the lowest measured ping time of its URLs.

#include <cstdint>
#include <vector>

#include "kit/Core/MemoryManager.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class NATTraversalEngine;

class ProbeResult : public RootObject
{
public:
    static constexpr uint32_t NoPingTime = 0xFFFFFFFFu;
    typedef std::vector<StationURL, KitAllocator<StationURL>> URLList;

    ProbeResult() = default;

    // Each candidate URL's ping time as the engine measured it: one other than all ones and
    // lower than the record's becomes the record's, with the engine's translated form of that URL
    // (or the URL itself) as the best URL.
    void UpdateBestURL(const NATTraversalEngine& engine);

    uint32_t principalId = 0;
    URLList urls;
    StationURL bestURL;
    uint32_t pingTime = NoPingTime;
    uint32_t gatheringId = 0;
};

typedef std::vector<ProbeResult, KitAllocator<ProbeResult>> ProbeResultList;

// Adds each URL to the result of its principal ("PID"), appending a result for a new one.
void GroupProbeResults(const ProbeResult::URLList& urls, ProbeResultList& results);
// UpdateBestURL on every result of the list.
void UpdateBestURLs(ProbeResultList& results, const NATTraversalEngine& engine);
}  // namespace Ostrel
