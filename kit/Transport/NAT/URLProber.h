#pragma once
// Finds a reachable station URL in each group of candidate URLs: every URL of every group is
// probed through the network object's NAT traversal engine until each group has heard back or
// the time limit passes. The call completes through the caller's context (success when every
// group answered, 0x8001000B when the limit passed first); each group's result is read after
// the call has ended, whatever its outcome.

#include <cstdint>

#include "kit/Transport/Addresses/StationURL.h"
#include "kit/Transport/NAT/ConnectivityCandidateSet.h"

namespace Ostrel
{
class CallContext;
class NATTraversalEngine;

// The groups of a probe call; it must outlive the call (the engine's wait job refreshes it).
class URLProbeList : public RootObject
{
public:
    void AddGroup(const StationURLList& urls);
    void Clear() { m_candidates.candidates.clear(); }
    uint32_t GetGroupCount() const { return uint32_t(m_candidates.candidates.size()); }
    // The group's reachable URL (the learnt one when the probe found another port); false when
    // the group has not answered or there is no such group.
    bool GetFoundURL(uint32_t group, StationURL* out) const;
    ConnectivityCandidateSet& GetCandidates() { return m_candidates; }

private:
    ConnectivityCandidateSet m_candidates;
};

class URLProber
{
public:
    // Starts the context and the probes; false (the context failed when it had started) without
    // a network object or engine, with an empty list or a group without URLs, or when the probes
    // cannot start.
    static bool ProbeURLs(CallContext* context, URLProbeList* list, int32_t timeoutMs);
    // The same on a given engine (tests, a host program's own engine).
    static bool ProbeURLsWith(NATTraversalEngine* engine, CallContext* context, URLProbeList* list,
                              int32_t timeoutMs);
};
}  // namespace Ostrel
