#include "kit/Transport/ConnectionManager.h"

#include <iterator>

#include "kit/Calls/CallContext.h"
#include "kit/Core/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Job.h"
#include "kit/Core/MutexPrimitive.h"
#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/Scheduler.h"
#include "kit/Transport/ConnectionOrientedStream.h"
#include "kit/Transport/EndPoint.h"
#include "kit/Transport/RootTransport.h"
#include "kit/Transport/RouteTable.h"
#include "kit/Transport/RoutingComponent.h"

namespace Ostrel
{
namespace
{
// Tries each URL directly, in order, through the end point's own connect.
class JobConnectDirect : public Job
{
public:
    JobConnectDirect(ConnectionManager* manager, CallContext* context, Buffer* connectData, Buffer* response,
                     const StationURLList& urls, EndPoint** out, Time deadline)
        : Job("JobConnectDirect"), m_manager(manager), m_context(context), m_connectData(connectData), m_response(response),
          m_urls(urls), m_out(out), m_deadline(deadline)
    {
        m_context->AddRef();
        if (m_connectData != nullptr)
            m_connectData->AddRef();
    }
    ~JobConnectDirect() override
    {
        Unregister();
        if (m_endPoint != nullptr)
            m_endPoint->Release();
        if (m_connectData != nullptr)
            m_connectData->Release();
        m_context->Release();
    }
    void Execute() override
    {
        ScopedCS hold(Core::GetCoreLock());
        if (m_waiting)
        {
            if (m_outcome == 0)
            {
                Suspend();
                return;
            }
            m_waiting = false;
            if (m_outcome == 1)
            {
                if (m_out != nullptr)
                    *m_out = m_endPoint;
                else
                    m_endPoint->Release();
                m_endPoint = nullptr;
                m_context->SetSuccess();
                CompleteNow();
                return;
            }
            m_endPoint->Release();
            m_endPoint = nullptr;
        }
        while (m_next < m_urls.size())
        {
            const int32_t left = Time::TimeoutUntilDeadline(m_deadline);
            if (left <= 0)
                break;
            m_endPoint = m_manager->CreateEndPoint(*std::next(m_urls.begin(), long(m_next++)));
            if (m_endPoint == nullptr)
                continue;
            m_outcome = 0;
            m_waiting = true;
            uint32_t self = 0;
            const Result started = m_endPoint->Connect(m_connectData, m_response, &JobConnectDirect::OnConnected, &self, left);
            if (started.IsSuccess())
            {
                if (m_outcome == 0)
                    Suspend();
                else
                    SetReady();
                return;
            }
            m_waiting = false;
            m_endPoint->Release();
            m_endPoint = nullptr;
        }
        m_context->SetFailure(Result(0x80050007, "ConnectionManager", __LINE__));
        CompleteNow();
    }
    static void OnConnected(EndPoint* endPoint, Result outcome, uint32_t*)
    {
        // The callback runs under the core lock, as the job does.
        for (JobConnectDirect* job : Jobs())
            if (job->m_endPoint == endPoint && job->m_waiting)
            {
                job->m_outcome = outcome.IsSuccess() ? 1 : 2;
                if (job->GetState() == JobState::Suspended)
                    job->SetReady();
            }
    }
    // The jobs that wait for a connect outcome, under the core lock.
    void Register()
    {
        ScopedCS hold(Core::GetCoreLock());
        Jobs().push_back(this);
    }
    void Unregister()
    {
        ScopedCS hold(Core::GetCoreLock());
        auto& jobs = Jobs();
        for (auto it = jobs.begin(); it != jobs.end(); ++it)
            if (*it == this)
            {
                jobs.erase(it);
                break;
            }
    }

private:
    static std::vector<JobConnectDirect*>& Jobs()
    {
        static std::vector<JobConnectDirect*> jobs;
        return jobs;
    }
    ConnectionManager* m_manager;
    CallContext* m_context;
    Buffer* m_connectData;
    Buffer* m_response;
    StationURLList m_urls;
    EndPoint** m_out;
    Time m_deadline;
    EndPoint* m_endPoint = nullptr;
    size_t m_next = 0;
    bool m_waiting = false;
    int m_outcome = 0;
};
}  // namespace

ConnectionManager::ConnectionManager(EndPointEventHandler* streamManager, bool direct, bool routing)
    : m_streamManager(streamManager), m_direct(direct), m_routing(routing)
{
}

void ConnectionManager::AddStream(ConnectionOrientedStream* stream, uint32_t flag)
{
    stream->SetEventHandler(this);
    m_streams.Add(stream, flag);
    if (m_routing && stream->GetTransport() != nullptr)
        if (RoutingComponent* routing = stream->GetTransport()->GetRouting())
            routing->Enable(true);
}

void ConnectionManager::SetConnectionDataCallback(ConnectionDataCallback callback, void* context)
{
    m_callback = callback;
    m_callbackContext = context;
}

bool ConnectionManager::AcceptConnection(ConnectionOrientedStream* stream, const StationURL& url, Buffer* data, EndPoint* endPoint)
{
    ScopedCS hold(Core::GetCoreLock());
    if (!m_acceptIncoming)
        return false;
    if (!FilterConnectionData(stream, url, data, endPoint))
        return false;
    if (endPoint->GetEventHandler() == nullptr)
        endPoint->SetEventHandler(m_streamManager);
    return true;
}

bool ConnectionManager::FilterConnectionData(ConnectionOrientedStream*, const StationURL&, Buffer* data, EndPoint*)
{
    if (m_callback == nullptr)
        return true;
    Buffer* answer = new Buffer(AnswerSize);
    const bool accepted = m_callback(m_callbackContext, data, answer);
    if (accepted && data != nullptr)
        data->Assign(*answer);
    answer->Release();
    return accepted;
}

EndPoint* ConnectionManager::CreateEndPoint(const StationURL& url)
{
    ScopedCS hold(Core::GetCoreLock());
    ConnectionOrientedStream* stream = m_streams.FindByURL(url);
    if (stream == nullptr)
        return nullptr;
    EndPoint* endPoint = stream->CreateEndPoint(url);
    if (endPoint != nullptr && endPoint->GetEventHandler() == nullptr)
        endPoint->SetEventHandler(m_streamManager);
    return endPoint;
}

bool ConnectionManager::Connect(CallContext* context, Buffer* connectData, Buffer* response, const StationURLList& urls,
                                EndPoint** out, int32_t timeout)
{
    ScopedCS hold(Core::GetCoreLock());
    if (context == nullptr || !context->Start())
        return false;
    Core* core = Core::GetInstance();
    Scheduler* scheduler = core != nullptr ? core->GetScheduler() : nullptr;
    auto* job = new JobConnectDirect(this, context, connectData, response, urls, out, Time::DeadlineFromTimeout(timeout));
    job->Register();
    if (scheduler == nullptr)
    {
        job->Unregister();
        context->SetFailure(Result(0x80010001, "ConnectionManager", __LINE__));
        job->Release();
    }
    else if (!scheduler->Queue(job))
        context->SetFailure(Result(0x80010001, "ConnectionManager", __LINE__));
    return true;
}

bool ConnectionManager::Disconnect(CallContext* context, EndPoint* endPoint)
{
    ScopedCS hold(Core::GetCoreLock());
    if (context == nullptr || endPoint == nullptr || !context->Start())
        return false;
    // The outcome completes the call context, then the end point's use is given back.
    struct Pending
    {
        static void Done(EndPoint* done, Result outcome, uint32_t* word)
        {
            ScopedCS inner(Core::GetCoreLock());
            auto& calls = Calls();
            for (auto it = calls.begin(); it != calls.end(); ++it)
                if (it->first == *word && it->second.second == done)
                {
                    CallContext* call = it->second.first;
                    calls.erase(it);
                    call->SetResult(outcome);
                    call->Release();
                    break;
                }
            done->Release();
        }
        static std::vector<std::pair<uint32_t, std::pair<CallContext*, EndPoint*>>>& Calls()
        {
            static std::vector<std::pair<uint32_t, std::pair<CallContext*, EndPoint*>>> calls;
            return calls;
        }
    };
    static uint32_t s_next = 1;
    uint32_t word = s_next++;
    context->AddRef();
    Pending::Calls().emplace_back(word, std::make_pair(context, endPoint));
    const Result started = endPoint->Disconnect(&Pending::Done, &word, DisconnectTimeout);
    if (!started.IsSuccess())
    {
        auto& calls = Pending::Calls();
        for (auto it = calls.begin(); it != calls.end(); ++it)
            if (it->first == word)
            {
                calls.erase(it);
                break;
            }
        context->SetFailure(started);
        context->Release();
        return false;
    }
    return true;
}

bool ConnectionManager::DisconnectAndWait(EndPoint* endPoint)
{
    CallContext* context = new CallContext();
    bool ok = Disconnect(context, endPoint);
    while (ok && !context->IsFinished())
    {
        Posix::SleepMilliseconds(10);
        Scheduler::DispatchAll(0);
    }
    ok = ok && context->GetState() == CallContext::CallSuccess;
    context->Release();
    return ok;
}

void ConnectionManager::SetRouterAddress(const InetAddress& address)
{
    if (!m_routing)
        return;
    m_router = address;
    m_hasRouter = true;
}

void ConnectionManager::PrepareRouting(EndPoint* endPoint)
{
    if (!m_hasRouter || endPoint == nullptr)
        return;
    endPoint->SetIdleTimeout(0xFFFFFFFFu);
    endPoint->DisableKeepAlive();
    if (RootTransport* transport = endPoint->GetStream() != nullptr ? endPoint->GetStream()->GetTransport() : nullptr)
        if (RoutingComponent* routing = transport->GetRouting())
            routing->GetRouteTable().Add(endPoint->GetURL().GetInetAddress(), m_router, true);
}
}  // namespace Ostrel
