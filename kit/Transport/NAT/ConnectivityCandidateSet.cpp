/*
 * Keeps the best known round trip of each candidate and derives statistics from those values.
 * Refresh pulls measurements out of the engine's probes, and the other methods only read what it
 * stored, so their results are as old as the last Refresh.
 */
#include "kit/Transport/NAT/ConnectivityCandidateSet.h"

#include <algorithm>

#include "kit/Transport/NAT/NATTraversalEngine.h"

namespace Ostrel
{
void ConnectivityCandidateSet::Refresh(const NATTraversalEngine& engine)
{
    for (ConnectivityCandidate& candidate : candidates)
        for (const StationURL& url : candidate.urls)
        {
            const int32_t roundTrip = engine.GetProbeRoundTrip(url);
            // Unknown values and ties are skipped, so the best only ever falls: 40, -1, 25, 25
            // leaves 25 with the URL of the first 25.
            if (roundTrip < 0 || (candidate.bestRoundTrip >= 0 && roundTrip >= candidate.bestRoundTrip))
                continue;
            candidate.bestRoundTrip = roundTrip;
            StationURL learnt;
            candidate.bestURL = engine.GetProbeURL(url, &learnt) ? learnt : url;
        }
}

bool ConnectivityCandidateSet::EveryCandidateAnswered() const
{
    for (const ConnectivityCandidate& candidate : candidates)
        if (candidate.bestRoundTrip < 0)
            return false;
    return true;
}

int32_t ConnectivityCandidateSet::GetMinimumRoundTrip() const
{
    int32_t best = -1;
    for (const ConnectivityCandidate& candidate : candidates)
        if (candidate.bestRoundTrip >= 0 && (best < 0 || candidate.bestRoundTrip < best))
            best = candidate.bestRoundTrip;
    return best;
}

int32_t ConnectivityCandidateSet::GetMaximumRoundTrip() const
{
    int32_t worst = -1;
    for (const ConnectivityCandidate& candidate : candidates)
        worst = std::max(worst, candidate.bestRoundTrip);
    return worst;
}

int32_t ConnectivityCandidateSet::GetMeanRoundTrip() const
{
    // The empty set is tested on its own because EveryCandidateAnswered is true for it and the
    // division below would be by zero.
    if (candidates.empty() || !EveryCandidateAnswered())
        return -1;
    // 64 bits, so that large round trips do not overflow the sum; the division cuts off, so 10, 20
    // and 31 give 20.
    int64_t sum = 0;
    for (const ConnectivityCandidate& candidate : candidates)
        sum += candidate.bestRoundTrip;
    return int32_t(sum / int64_t(candidates.size()));
}

int32_t ConnectivityCandidateSet::GetMedianRoundTrip() const
{
    std::vector<int32_t> known;
    for (const ConnectivityCandidate& candidate : candidates)
        if (candidate.bestRoundTrip >= 0)
            known.push_back(candidate.bestRoundTrip);
    if (known.empty())
        return -1;
    std::sort(known.begin(), known.end());
    // With 10, 20, 30 and 40 the index is (4 - 1) / 2 = 1, which gives 20.
    return known[(known.size() - 1) / 2];
}
}  // namespace Ostrel
