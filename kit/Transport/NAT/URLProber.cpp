/*
 * Probes groups of alternative URLs and keeps the best answer of each group. The caller fills a
 * list with AddGroup, ProbeURLs hands its candidate set to the engine's connectivity test, and
 * GetFoundURL reads the results once the test is done.
 */
#include "kit/Transport/NAT/URLProber.h"

#include "kit/Calls/Core/CallContext.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/Network.h"

namespace Ostrel
{
void URLProbeList::AddGroup(const StationURLList& urls)
{
    ConnectivityCandidate candidate;
    candidate.urls = urls;
    m_candidates.candidates.push_back(candidate);
}

bool URLProbeList::GetFoundURL(uint32_t group, StationURL* out) const
{
    if (out == nullptr || group >= m_candidates.candidates.size())
        return false;
    const ConnectivityCandidate& candidate = m_candidates.candidates[group];
    // A round trip of -1 marks a group without an answer; 0 ms counts as found.
    if (candidate.bestRoundTrip < 0)
        return false;
    *out = candidate.bestURL;
    return true;
}

bool URLProber::ProbeURLs(CallContext* context, URLProbeList* list, int32_t timeoutMs)
{
    Network* network = Network::GetInstance();
    return ProbeURLsWith(network != nullptr ? network->GetNATTraversalEngine() : nullptr, context, list, timeoutMs);
}

bool URLProber::ProbeURLsWith(NATTraversalEngine* engine, CallContext* context, URLProbeList* list,
                              int32_t timeoutMs)
{
    if (context == nullptr || list == nullptr)
        return false;
    if (engine == nullptr || list->GetGroupCount() == 0)
        return false;
    // A group with no URL could never answer.
    for (const ConnectivityCandidate& candidate : list->GetCandidates().candidates)
        if (candidate.urls.empty())
            return false;
    // Clears the results of an earlier run, so a reused list cannot report an old URL as found.
    for (ConnectivityCandidate& candidate : list->GetCandidates().candidates)
    {
        candidate.bestURL = StationURL();
        candidate.bestRoundTrip = -1;
    }
    // The engine gets a pointer into the list, not a copy, so the list must outlive the call.
    return engine->RunConnectivityTest(context, &list->GetCandidates(), timeoutMs);
}
}  // namespace Ostrel
