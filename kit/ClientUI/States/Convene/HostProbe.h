#pragma once
// The round trip to each found game's host. One entry per host-URL record (its gathering id and
// URLs; a game without a record gets no entry), each URL probed through the NAT traversal engine.
// A kit-scheduler job polls the engine and completes the call context once every entry has a time
// or the time-out has passed; entries without an answer keep the time all ones. The entries are
// the owner's list, copied by value when handed on.
//
// Everything runs under the kit core lock. Cancel (and the owner's state leaving, which deletes
// the call context) stops the job: a run already due finds nothing to write into.

#include <cstdint>

#include "kit/Calls/ProbeResult.h"
#include "kit/Services/EmbrinProtocolClient.h"

namespace Ostrel
{
class CallContext;
class JobProbeHosts;
class NATTraversalEngine;

class HostProbe
{
public:
    static constexpr uint32_t Timeout = 5000;
    static constexpr uint32_t PollInterval = 50;

    HostProbe() = default;
    ~HostProbe();
    HostProbe(const HostProbe&) = delete;
    HostProbe& operator=(const HostProbe&) = delete;

    // One entry per record, in the records' order.
    static void MakeEntries(const GatheringURLsRecordList& records, ProbeResultList& probes);
    // Stable, by time as unsigned: entries without an answer last.
    static void Sort(ProbeResultList& probes);

    // Starts the context and the probe of the entries (which must live until the call ends or
    // Cancel). The engine is the network's unless one is given. False when nothing started.
    bool Start(CallContext* context, ProbeResultList* probes, uint32_t timeout = Timeout,
               NATTraversalEngine* engine = nullptr);
    void Cancel();
    bool IsRunning() const { return m_job != nullptr; }

    // The job's run; true when the job is done.
    bool Poll();

private:
    NATTraversalEngine* Engine() const;
    bool EveryEntryDone() const;

    JobProbeHosts* m_job = nullptr;
    uint32_t m_callId = 0;
    ProbeResultList* m_probes = nullptr;
    NATTraversalEngine* m_engine = nullptr;
    uint64_t m_deadline = 0;
    // Per entry: whether any of its URLs could be probed.
    std::vector<bool> m_probed;
};
}  // namespace Ostrel
