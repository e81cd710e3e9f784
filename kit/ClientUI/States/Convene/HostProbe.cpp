/*
 * Times the way to each host by handing its URLs to the NAT traversal engine and polling for
 * results from a scheduled job. Start fills the per-entry flags, starts the call and queues the
 * job; each run of the job calls Poll, which ends the call or asks for another run. The job points
 * back to its probe, and Cancel cuts that link before the probe drops its reference. The call is
 * held by id, not by pointer, because its context can be deleted between two runs.
 */
#include "kit/ClientUI/States/Convene/HostProbe.h"

#include <algorithm>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/Time.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/Network.h"

namespace Ostrel
{
class JobProbeHosts : public Job
{
public:
    explicit JobProbeHosts(HostProbe* owner) : Job("JobProbeHosts"), m_owner(owner) {}
    void Execute() override
    {
        // Taken before the owner is read, so Cancel under the same lock cannot clear the pointer
        // between the test and the call to Poll.
        ScopedCS hold(Core::GetCoreLock());
        // Forgotten: this run ends the job.
        if (m_owner != nullptr && !m_owner->Poll())
            SetWaiting(HostProbe::PollInterval);
    }
    // Under the core lock.
    void Forget() { m_owner = nullptr; }

private:
    HostProbe* m_owner;
};

HostProbe::~HostProbe()
{
    Cancel();
}

void HostProbe::MakeEntries(const GatheringURLsRecordList& records, ProbeResultList& probes)
{
    // Entries are appended: whatever the list already holds stays in front.
    for (const GatheringURLs& record : records)
    {
        probes.emplace_back();
        ProbeResult& entry = probes.back();
        entry.gatheringId = record.m_gatheringId;
        entry.urls.assign(record.m_urls.begin(), record.m_urls.end());
    }
}

void HostProbe::Sort(ProbeResultList& probes)
{
    std::stable_sort(probes.begin(), probes.end(),
                     [](const ProbeResult& a, const ProbeResult& b) { return a.pingTime < b.pingTime; });
}

NATTraversalEngine* HostProbe::Engine() const
{
    if (m_engine != nullptr)
        return m_engine;
    Network* network = Network::GetInstance();
    return network != nullptr ? network->GetNATTraversalEngine() : nullptr;
}

bool HostProbe::Start(CallContext* context, ProbeResultList* probes, uint32_t timeout, NATTraversalEngine* engine)
{
    Cancel();
    if (context == nullptr || probes == nullptr)
        return false;
    // Must be set before Engine() is called below, which prefers this pointer to the network's
    // engine.
    m_engine = engine;
    m_probes = probes;
    // An entry stays false when none of its URLs is accepted or there is no engine. Such entries
    // are not waited for, so with no flag set the first Poll completes the call.
    m_probed.assign(probes->size(), false);
    if (NATTraversalEngine* probing = Engine())
        for (size_t i = 0; i < probes->size(); ++i)
            for (const StationURL& url : (*probes)[i].urls)
                if (probing->AddProbe(url))
                    m_probed[i] = true;
    Core* core = Core::GetInstance();
    Scheduler* scheduler = core != nullptr ? core->GetScheduler() : nullptr;
    if (scheduler == nullptr || !context->Start())
        return false;
    m_callId = context->GetCallId();
    m_deadline = Time::GetTime().GetValue() + timeout;
    m_job = new ("JobProbeHosts", 0) JobProbeHosts(this);
    // The scheduler's reference is the first one; the probe keeps another.
    m_job->AddRef();
    if (!scheduler->Queue(m_job))
    {
        // Drops both references, the scheduler's and the probe's. The context has already started,
        // so the failure is reported through it and Start still returns true.
        m_job->Release();
        m_job->Release();
        m_job = nullptr;
        context->SetFailure(Result(Result::Failure));
    }
    return true;
}

void HostProbe::Cancel()
{
    if (m_job == nullptr)
        return;
    // Comes before Release because the scheduler may still hold the job and run it once more. The
    // call context is not completed here.
    m_job->Forget();
    m_job->Release();
    m_job = nullptr;
    m_probes = nullptr;
}

bool HostProbe::EveryEntryDone() const
{
    for (size_t i = 0; i < m_probes->size(); ++i)
        if (m_probed[i] && (*m_probes)[i].pingTime == ProbeResult::NoPingTime)
            return false;
    return true;
}

bool HostProbe::Poll()
{
    if (m_job == nullptr || m_probes == nullptr)
        return true;
    CallContextRegister* calls = CallContextRegister::GetCurrent();
    CallContext* context = calls != nullptr ? calls->Find(m_callId) : nullptr;
    // The call was deleted (its state left): nothing is written any more.
    if (context == nullptr || context->IsFinished())
    {
        Cancel();
        return true;
    }
    // Runs before the check below, so times written in this run count even when the deadline has
    // passed.
    if (NATTraversalEngine* engine = Engine())
        UpdateBestURLs(*m_probes, *engine);
    if (!EveryEntryDone() && Time::GetTime().GetValue() < m_deadline)
        return false;
    // The completion may start another probe on this object: it is idle first.
    Cancel();
    // A time-out is a success too; an entry without an answer is known by its NoPingTime.
    context->SetSuccess(Result(Result::Success));
    return true;
}
}  // namespace Ostrel
