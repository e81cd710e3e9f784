#pragma once
// The candidates of a connectivity test: each with its station URLs, the best of them and its
// round trip (-1 until one is known). The NAT traversal engine refreshes them from its probes;
// the caller reads the statistics over the candidates' best round trips.

#include <cstdint>
#include <vector>

#include "kit/Core/MemoryManager.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class NATTraversalEngine;

struct ConnectivityCandidate
{
    StationURLList urls;
    StationURL bestURL;
    int32_t bestRoundTrip = -1;
};

class ConnectivityCandidateSet : public RootObject
{
public:
    // Over each candidate's URLs: a known round trip below the best becomes the best, with the
    // engine's learnt URL for it (or the URL itself) as the best URL.
    void Refresh(const NATTraversalEngine& engine);
    // No candidate's best round trip is still unknown.
    bool EveryCandidateAnswered() const;

    // Over the best round trips; -1 for an empty set. The minimum and maximum skip unknown ones
    // (-1 when all are); the mean is -1 while any is unknown; the median of an even count is the
    // lower of the two middle values.
    int32_t GetMinimumRoundTrip() const;
    int32_t GetMaximumRoundTrip() const;
    int32_t GetMeanRoundTrip() const;
    int32_t GetMedianRoundTrip() const;

    std::vector<ConnectivityCandidate, KitAllocator<ConnectivityCandidate>> candidates;
};
}  // namespace Ostrel
