/*
 * Admits incoming connections and starts connects and disconnects whose outcome arrives later
 * through a CallContext. An incoming connection passes AcceptConnection and then
 * FilterConnectionData, which leaves its answer in the buffer that brought the connection data. A
 * connect becomes a job on the core's scheduler, while a disconnect is started on the end point
 * and finished by a completion callback that finds its context in a static list. These paths hold
 * the core lock while they work; AddStream and the setters for the callbacks and the router
 * address take no lock themselves.
 */
#include "kit/Transport/Reliable/ConnectionManager.h"

#include <iterator>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Transport/ConnectionOrientedStream.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/Reliable/JobConnectEndPoint.h"
#include "kit/Transport/Sockets/RootTransport.h"
#include "kit/Transport/Routing/RouteTable.h"
#include "kit/Transport/Routing/RoutingComponent.h"

namespace Ostrel
{
ConnectionManager::ConnectionManager(EndPointEventHandler* streamManager, bool direct, bool routing)
    : m_streamManager(streamManager), m_direct(direct), m_routing(routing)
{
}

void ConnectionManager::AddStream(ConnectionOrientedStream* stream, uint32_t flag)
{
    stream->SetEventHandler(this);
    m_streams.Add(stream, flag);
    // A stream added while routing is off is left alone here; SetTechniques enables its routing
    // component if routing is switched on later.
    if (m_routing && stream->GetTransport() != nullptr)
        if (RoutingComponent* routing = stream->GetTransport()->GetRouting())
            routing->Enable(true);
}

void ConnectionManager::SetConnectionDataCallback(ConnectionDataCallback callback, void* context)
{
    m_callback = callback;
    m_callbackContext = context;
}

void ConnectionManager::SetPrincipalConnectionCheck(PrincipalConnectionCheck check, void* context)
{
    m_principalCheck = check;
    // Both kinds of check share this one context, so the setter called last decides what either of
    // them receives.
    m_callbackContext = context;
}

bool ConnectionManager::AcceptConnection(ConnectionOrientedStream* stream, const StationURL& url, Buffer* data, EndPoint* endPoint)
{
    ScopedCS hold(Core::GetCoreLock());
    if (!m_acceptIncoming)
        return false;
    if (!FilterConnectionData(stream, url, data, endPoint))
        return false;
    // A handler set earlier stays, since SetEventHandler refuses a second one.
    if (endPoint->GetEventHandler() == nullptr)
        endPoint->SetEventHandler(m_streamManager);
    return true;
}

bool ConnectionManager::FilterConnectionData(ConnectionOrientedStream*, const StationURL&, Buffer* data,
                                             EndPoint* endPoint)
{
    // With no check installed every connection passes, and its data is left as it came.
    if (m_callback == nullptr && m_principalCheck == nullptr)
        return true;
    Buffer* answer = new Buffer(AnswerSize);
    uint32_t principal = 0;
    // The principal check wins when both are set; the plain callback leaves principal at 0, so the
    // end point's principal id is not touched.
    const bool accepted = m_principalCheck != nullptr ? m_principalCheck(m_callbackContext, data, answer, &principal)
                                                      : m_callback(m_callbackContext, data, answer);
    // The connection acts for the principal its check vouched for.
    if (accepted && principal != 0 && endPoint != nullptr)
        endPoint->SetPrincipalID(principal);
    // The answer overwrites the connection data, which is how it gets back to the caller. A
    // refusal leaves the data unchanged.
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
    // The timeout becomes a deadline before the job is queued, so time spent waiting in the
    // scheduler counts against it.
    auto* job = new ("JobConnectEndPoint", 0)
        JobConnectEndPoint(this, context->GetCallId(), connectData, response, urls, out, Time::DeadlineFromTimeout(timeout));
    // A job that cannot be queued fails the context, yet the method still returns true. False
    // means only that the context was null or would not start, so callers must read the outcome
    // from the context.
    if (scheduler == nullptr || !scheduler->Queue(job))
    {
        context->SetFailure(Result(0x80010001, "ConnectionManager", __LINE__));
        if (scheduler == nullptr)
            job->Release();
    }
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
                    // The context is copied out first because erasing the entry invalidates the
                    // iterator. Release then gives back the reference Disconnect took.
                    CallContext* call = it->second.first;
                    calls.erase(it);
                    call->SetResult(outcome);
                    call->Release();
                    break;
                }
            // This gives back the caller's use of the end point, which may delete it, so nothing
            // may touch it afterwards.
            done->Release();
        }
        static std::vector<std::pair<uint32_t, std::pair<CallContext*, EndPoint*>>>& Calls()
        {
            // A local class cannot have static data members, so the list lives inside a function.
            // The core lock guards it.
            static std::vector<std::pair<uint32_t, std::pair<CallContext*, EndPoint*>>> calls;
            return calls;
        }
    };
    static uint32_t s_next = 1;
    uint32_t word = s_next++;
    // The list's own reference keeps the context alive until the callback runs, even if the caller
    // releases its own before that.
    context->AddRef();
    // The entry goes in before the disconnect starts, so a callback that comes at once can already
    // find it.
    Pending::Calls().emplace_back(word, std::make_pair(context, endPoint));
    const Result started = endPoint->Disconnect(&Pending::Done, &word, DisconnectTimeout);
    // When the start fails, the entry and its reference are undone here and the end point's use
    // stays with the caller. Only a completed disconnect gives that use back.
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
    // The wait runs scheduler jobs on this thread between sleeps of 10 ms, so work the disconnect
    // depends on can proceed even when the caller is the thread that normally dispatches.
    while (ok && !context->IsFinished())
    {
        Posix::SleepMilliseconds(10);
        Scheduler::DispatchAll(0);
    }
    ok = ok && context->GetState() == CallContext::CallSuccess;
    context->Release();
    return ok;
}

void ConnectionManager::SetTechniques(bool direct, bool routing)
{
    ScopedCS hold(Core::GetCoreLock());
    m_direct = direct;
    m_routing = routing;
    // Switching routing off leaves components that were already enabled as they are.
    if (!routing)
        return;
    for (uint32_t i = 0; i < m_streams.GetCount(); ++i)
        if (ConnectionOrientedStream* stream = m_streams.GetAt(i))
            if (stream->GetTransport() != nullptr)
                if (RoutingComponent* component = stream->GetTransport()->GetRouting())
                    component->Enable(true);
}

void ConnectionManager::SetRouterAddress(const InetAddress& address)
{
    // The address is ignored while routing is off, so SetTechniques must allow routing first.
    if (!m_routing)
        return;
    m_router = address;
    m_hasRouter = true;
}

void ConnectionManager::PrepareRouting(EndPoint* endPoint)
{
    if (!m_hasRouter || endPoint == nullptr)
        return;
    // The largest value stands in for no idle timeout, and keep-alive goes off with it, before the
    // route to the peer through the router is added.
    endPoint->SetIdleTimeout(0xFFFFFFFFu);
    endPoint->DisableKeepAlive();
    if (RootTransport* transport = endPoint->GetStream() != nullptr ? endPoint->GetStream()->GetTransport() : nullptr)
        if (RoutingComponent* routing = transport->GetRouting())
            routing->GetRouteTable().Add(endPoint->GetURL().GetInetAddress(), m_router, true);
}
}  // namespace Ostrel
