#include "kit/Transport/Reliable/JobConnectEndPoint.h"

#include <algorithm>

#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/Reliable/ConnectionManager.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/RootTransport.h"
#include "kit/Transport/Routing/RouteTable.h"
#include "kit/Transport/Routing/RoutingComponent.h"
#include "kit/Transport/Sockets/TransportAdapter.h"
#include "kit/Transport/Sockets/UDPTransport.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t ConnectionFailure = 0x80050002u;
constexpr uint32_t OperationAborted = 0x80010004u;
constexpr int32_t PublicType = 2;
constexpr int32_t LocalType = 1;

NATTraversalEngine* Engine()
{
    Network* network = Network::GetInstance();
    return network != nullptr ? network->GetNATTraversalEngine() : nullptr;
}

// The jobs alive, under the core lock: the end points' completions carry only a 32-bit word, so
// a completion finds its job by its end point.
std::vector<JobConnectEndPoint*>& Jobs()
{
    static std::vector<JobConnectEndPoint*> jobs;
    return jobs;
}

CallContext* FindCall(uint32_t callId)
{
    CallContextRegister* calls = CallContextRegister::GetCurrent();
    return calls != nullptr ? calls->Find(callId) : nullptr;
}
}  // namespace

JobConnectEndPoint::JobConnectEndPoint(ConnectionManager* manager, uint32_t callId, Buffer* connectData, Buffer* response,
                                       const StationURLList& urls, EndPoint** out, Time deadline)
    : Job("JobConnectEndPoint"), m_manager(manager), m_callId(callId), m_connectData(connectData), m_response(response),
      m_out(out), m_deadline(deadline), m_urls(urls.begin(), urls.end())
{
    if (m_connectData != nullptr)
        m_connectData->AddRef();
    if (m_response != nullptr)
        m_response->AddRef();
    {
        ScopedCS hold(Core::GetCoreLock());
        Jobs().push_back(this);
    }
    if (manager->IsDirectAllowed())
        m_techniques.push_back(TryDirectConnect);
    if (manager->IsRoutingAllowed())
        m_techniques.push_back(TryConnectViaRouting);
    m_current = m_urls.size();
    const uint64_t attempts = uint64_t(m_urls.size()) * m_techniques.size();
    if (attempts != 0)
    {
        const uint64_t left = deadline.IsNull() ? 0xFFFFFFFFull : uint64_t(uint32_t(std::max(0, Time::TimeoutUntilDeadline(deadline))));
        m_attemptTimeout = uint32_t(left / attempts);
    }
}

JobConnectEndPoint::~JobConnectEndPoint()
{
    {
        ScopedCS hold(Core::GetCoreLock());
        std::vector<JobConnectEndPoint*>& jobs = Jobs();
        jobs.erase(std::remove(jobs.begin(), jobs.end(), this), jobs.end());
    }
    GiveBackEndPoint();
    if (m_connectData != nullptr)
        m_connectData->Release();
    if (m_response != nullptr)
        m_response->Release();
}

void JobConnectEndPoint::OrderURLs(std::vector<StationURL>& urls, const StationURLList& local)
{
    int32_t peer = 0;
    std::vector<StationURL> one;
    for (const StationURL& url : urls)
    {
        const int32_t id = url.GetCVConnectionID();
        if (id != 0 && peer == 0)
            peer = id;
        if (id != 0 && id != peer)
            continue;
        one.push_back(url);
    }
    bool anyPublic = false;
    bool behindSamePublic = false;
    for (const StationURL& url : one)
    {
        if ((url.GetType() & PublicType) == 0)
            continue;
        anyPublic = true;
        for (const StationURL& own : local)
            if (own.GetAddress() == url.GetAddress())
                behindSamePublic = true;
        if (behindSamePublic)
            break;
    }
    if (!anyPublic)
    {
        urls.swap(one);
        return;
    }
    std::vector<StationURL> ordered;
    if (behindSamePublic)
        for (const StationURL& url : one)
            if ((url.GetType() & PublicType) == 0)
                ordered.push_back(url);
    for (const StationURL& url : one)
        if ((url.GetType() & PublicType) != 0)
            ordered.push_back(url);
    urls.swap(ordered);
}

void JobConnectEndPoint::Execute()
{
    ScopedCS hold(Core::GetCoreLock());
    m_pause = false;
    while (!m_pause && GetState() != JobState::Complete)
    {
        // The caller gave up: end with nothing reported.
        if (m_step != ConnectionCancelled && FindCall(m_callId) == nullptr)
            m_step = ConnectionCancelled;
        RunStep();
    }
}

bool JobConnectEndPoint::ApplyNATUpdate()
{
    NATTraversalEngine* engine = Engine();
    if (engine == nullptr || m_current >= m_urls.size())
        return false;
    StationURL& url = m_urls[m_current];
    StationURL learnt;
    if (!engine->GetProbeURL(url, &learnt) || learnt.GetPort() == url.GetPort())
        return false;
    url.SetPort(learnt.GetPort());
    return true;
}

void JobConnectEndPoint::GiveBackEndPoint()
{
    if (m_endPoint != nullptr)
        m_endPoint->Release();
    m_endPoint = nullptr;
}

void JobConnectEndPoint::Finish(uint32_t state, const Result& result)
{
    if (CallContext* context = FindCall(m_callId))
        context->SetState(state, result, true);
    CompleteNow();
    m_pause = true;
}

void JobConnectEndPoint::RunStep()
{
    switch (m_step)
    {
    case SortURLs:
    {
        if (Network* network = Network::GetInstance())
        {
            StationURLList local;
            network->GetLocalURLs(local);
            OrderURLs(m_urls, local);
        }
        else
            OrderURLs(m_urls, StationURLList());
        m_step = SelectConnectionTechnique;
        return;
    }
    case SelectConnectionTechnique:
        if (m_techniques.empty())
        {
            m_step = ConnectionFailed;
            return;
        }
        m_step = m_techniques.front();
        m_techniques.erase(m_techniques.begin());
        return;
    case TryDirectConnect:
        m_current = 0;
        m_viaRouter = false;
        m_step = m_urls.empty() ? SelectConnectionTechnique : TestCurrentURL;
        return;
    case TryConnectViaRouting:
        m_current = 0;
        m_viaRouter = true;
        m_step = TestCurrentURL;
        return;
    case TestCurrentURL:
    {
        if (m_current >= m_urls.size())
        {
            m_step = SelectConnectionTechnique;
            return;
        }
        const StationURL& url = m_urls[m_current];
        bool routed = false;
        if (Network* network = Network::GetInstance())
            if (RoutingComponent* routing = network->GetTransport() != nullptr ? network->GetTransport()->GetRouting() : nullptr)
                if (routing->IsEnabled())
                    routed = routing->GetRouteTable().Contains(url.GetInetAddress());
        const int32_t type = url.GetType();
        if (Engine() == nullptr || routed)
            m_step = ResolveCurrentURL;
        else if ((type & LocalType) != 0 && (type & PublicType) != 0)
            m_step = PrepareNATTraversal;
        else
            m_step = ResolveCurrentURL;
        return;
    }
    case PrepareNATTraversal:
        if (NATTraversalEngine* engine = Engine())
            engine->AddProbe(m_urls[m_current]);
        m_step = ResolveCurrentURL;
        return;
    case ResolveCurrentURL:
    {
        m_resolution.Reset();
        m_resolution.SetDeadline(Time::DeadlineFromTimeout(int32_t(std::min<uint32_t>(m_attemptTimeout, 0x7FFFFFFFu))));
        ApplyNATUpdate();
        TransportAdapter* adapter = Network::GetTransportAdapter();
        if (adapter == nullptr)
            adapter = &TransportAdapter::GetDefault();
        adapter->ResolveURL(&m_resolution, m_urls[m_current]);
        m_step = WaitForURLResolution;
        return;
    }
    case WaitForURLResolution:
    {
        const uint32_t state = m_resolution.GetState();
        if (state == CallContext::CallInProgress)
        {
            SetWaiting(ResolutionPoll);
            m_pause = true;
            return;
        }
        m_resolution.Reset();
        if (state == CallContext::CallSuccess)
            m_step = TryCurrentURL;
        else
        {
            ++m_current;
            m_step = TestCurrentURL;
        }
        return;
    }
    case TryCurrentURL:
    {
        const StationURL& url = m_urls[m_current];
        m_endPoint = m_manager->CreateEndPoint(url);
        if (m_endPoint == nullptr)
        {
            ++m_current;
            m_step = TestCurrentURL;
            return;
        }
        m_attempts.push_back(String(url.CStr()));
        if (m_viaRouter)
            m_manager->PrepareRouting(m_endPoint);
        AddRef();
        Suspend();
        m_step = ProcessConnectionResult;
        m_result = Result(Result::Success);
        uint32_t word = 0;
        const Result started = m_endPoint->Connect(m_connectData, m_response, &JobConnectEndPoint::OnConnected, &word,
                                                   int32_t(std::min<uint32_t>(m_attemptTimeout, 0x7FFFFFFFu)));
        if (started.IsSuccess())
        {
            // The outcome may have come inside the connect (it made the job ready then).
            m_pause = true;
            return;
        }
        SetRunning();
        Release();
        GiveBackEndPoint();
        ++m_current;
        m_step = TestCurrentURL;
        return;
    }
    case ProcessConnectionResult:
        if (m_result.IsSuccess())
        {
            m_step = ConnectionSucceeded;
            return;
        }
        m_step = ProcessConnectionFailure;
        if (m_endPoint != nullptr && m_endPoint->IsConnected())
        {
            AddRef();
            Suspend();
            uint32_t word = 0;
            if (m_endPoint->Disconnect(&JobConnectEndPoint::OnDisconnected, &word,
                                       int32_t(std::min<uint32_t>(m_attemptTimeout, 0x7FFFFFFFu)))
                    .IsSuccess())
            {
                m_pause = true;
                return;
            }
            SetRunning();
            Release();
        }
        return;
    case ProcessConnectionFailure:
        GiveBackEndPoint();
        if (Engine() != nullptr)
            m_step = CheckForUpdatedURL;
        else
        {
            ++m_current;
            m_step = TestCurrentURL;
        }
        return;
    case CheckForUpdatedURL:
        if (!ApplyNATUpdate())
            ++m_current;
        m_step = TestCurrentURL;
        return;
    case ConnectionSucceeded:
    {
        const int32_t id = m_urls[m_current].GetConnectionID();
        if (id != 0)
            m_endPoint->SetConnectionID(uint32_t(id));
        if (m_out != nullptr)
            *m_out = m_endPoint;
        else
            m_endPoint->Release();
        m_endPoint = nullptr;
        Finish(CallContext::CallSuccess, Result(Result::Success));
        return;
    }
    case ConnectionFailed:
        Finish(CallContext::CallFailure, Result(ConnectionFailure, "JobConnectEndPoint", __LINE__));
        return;
    case ConnectionCancelled:
        GiveBackEndPoint();
        Finish(CallContext::CallCancelled, Result(OperationAborted, "JobConnectEndPoint", __LINE__));
        return;
    }
}

JobConnectEndPoint* JobConnectEndPoint::FindSuspended(EndPoint* endPoint)
{
    for (JobConnectEndPoint* job : Jobs())
        if (job->m_endPoint == endPoint && job->GetState() == JobState::Suspended)
            return job;
    return nullptr;
}

void JobConnectEndPoint::OnConnected(EndPoint* endPoint, Result outcome, uint32_t*)
{
    ScopedCS hold(Core::GetCoreLock());
    JobConnectEndPoint* job = FindSuspended(endPoint);
    if (job == nullptr)
        return;
    job->m_result = outcome;
    job->SetReady();
    job->Release();
}

void JobConnectEndPoint::OnDisconnected(EndPoint* endPoint, Result, uint32_t*)
{
    ScopedCS hold(Core::GetCoreLock());
    JobConnectEndPoint* job = FindSuspended(endPoint);
    if (job == nullptr)
        return;
    job->SetReady();
    job->Release();
}
}  // namespace Ostrel
