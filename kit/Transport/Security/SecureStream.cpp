/*
 * Puts a secure end point on top of an ordinary one. SecureStream holds the login's credentials
 * and clients, and SecureEndPoint forwards sends, timeouts and disconnects to an inner end point
 * that a secure connect job supplies. Connect lists a pending record under a serial and starts the
 * job; OnConnectDone takes the record and attaches the connection. The pending list, attaching and
 * detaching are guarded by the core lock. The inner end point is held with one use, taken over in
 * AttachInner and given back in DetachInner.
 */
#include "kit/Transport/Security/SecureStream.h"

#include <algorithm>
#include <vector>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/BitStream.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Security/JobConnectSecureEndPoint.h"
#include "kit/Transport/Security/KerberosAuthentication.h"
#include "kit/Transport/Security/Ticket.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t ConnectNotComplete = 0x80050008u;

// A secure connect in flight, under the core lock. Its end point may go before the job ends: the
// record then only gives the job's connection back.
struct SecurePendingConnect
{
    uint32_t serial;
    SecureEndPoint* endPoint;
    CallContext* context;
    // The job writes the connected end point here through its out pointer, possibly after Connect
    // has returned, which is why the record lives on the heap.
    EndPoint* inner;
    EndPointCompletion callback;
    uint32_t callerValue;
};

std::vector<SecurePendingConnect*>& SecurePending()
{
    static std::vector<SecurePendingConnect*> pending;
    return pending;
}

uint32_t NextSecureConnectSerial()
{
    static uint32_t serial = 0;
    return ++serial;
}

// Takes the record off the list and passes its ownership to the caller, who has to delete it. A
// second call with the same serial gets null.
SecurePendingConnect* TakeSecurePending(uint32_t serial)
{
    std::vector<SecurePendingConnect*>& pending = SecurePending();
    for (auto it = pending.begin(); it != pending.end(); ++it)
        if ((*it)->serial == serial)
        {
            SecurePendingConnect* found = *it;
            pending.erase(it);
            return found;
        }
    return nullptr;
}
}  // namespace

SecureEndPoint::SecureEndPoint(SecureStream* stream, const StationURL& url) : EndPoint(stream, url) {}

SecureEndPoint::~SecureEndPoint()
{
    ScopedCS hold(Core::GetCoreLock());
    // A job still running keeps its record, but with no end point in it OnConnectDone releases the
    // connection instead of attaching it.
    for (SecurePendingConnect* pending : SecurePending())
        if (pending->endPoint == this)
            pending->endPoint = nullptr;
    if (m_inner != nullptr)
        DetachInner();
}

void SecureEndPoint::SetKeepAliveTimeout(uint32_t milliseconds)
{
    // Without an inner end point the value is not kept, so a timeout has to be set after the
    // connect to take effect.
    if (m_inner != nullptr)
        m_inner->SetKeepAliveTimeout(milliseconds);
}

void SecureEndPoint::SetIdleTimeout(uint32_t milliseconds)
{
    if (m_inner != nullptr)
        m_inner->SetIdleTimeout(milliseconds);
}

void SecureEndPoint::SetAccepted()
{
    if (m_inner != nullptr)
        m_inner->SetAccepted();
}

void SecureEndPoint::ClearAccepted()
{
    if (m_inner != nullptr)
        m_inner->ClearAccepted();
}

Result SecureEndPoint::SetEventHandler(EndPointEventHandler* handler)
{
    // Set on the base first, so that a handler given before the connect is there for AttachInner
    // to pass on.
    const Result set = EndPoint::SetEventHandler(handler);
    if (!set.IsSuccess() || m_inner == nullptr)
        return set;
    return m_inner->SetEventHandler(handler);
}

void SecureEndPoint::AttachInner(EndPoint* inner)
{
    // Takes over the caller's use of inner without adding one. An earlier inner end point has to
    // be detached first, or its use would be lost.
    m_inner = inner;
    inner->SetOwner(this);
    if (m_handler != nullptr)
        inner->SetEventHandler(m_handler);
    SetPrincipalID(inner->GetPrincipalID());
    SetConnectionID(inner->GetConnectionID());
}

void SecureEndPoint::DetachInner()
{
    EndPoint* inner = m_inner;
    if (inner == nullptr)
        return;
    inner->SetPrincipalID(0);
    inner->SetConnectionID(0);
    SetPrincipalID(0);
    SetConnectionID(0);
    // The owner and the field are cleared before the release, so a late disconnect completion
    // finds no owner and stops.
    inner->SetOwner(nullptr);
    m_inner = nullptr;
    inner->Release();
}

void SecureEndPoint::OnConnectDone(CallContext* context, uintptr_t serial)
{
    SecurePendingConnect* pending = nullptr;
    SecureEndPoint* endPoint = nullptr;
    {
        ScopedCS hold(Core::GetCoreLock());
        pending = TakeSecurePending(uint32_t(serial));
        if (pending == nullptr)
            return;
        endPoint = pending->endPoint;
        // The job fills this in only on success. The connection is attached if the end point still
        // waits for it, replacing an older one, and released otherwise.
        if (pending->inner != nullptr)
        {
            if (endPoint != nullptr && context->GetState() == CallContext::CallSuccess)
            {
                if (endPoint->m_inner != nullptr)
                    endPoint->DetachInner();
                endPoint->AttachInner(pending->inner);
            }
            else
                pending->inner->Release();
        }
    }
    if (endPoint != nullptr && pending->callback != nullptr)
        pending->callback(endPoint, context->GetResult(), &pending->callerValue);
    // The context gives its own reference back after its callbacks (FlagReleaseOnCompletion).
    delete pending;
}

// Both buffer arguments are ignored, since the job builds the request and checks the answer
// itself. With a callback, success means only that the job was queued, and the outcome goes to the
// callback; without one the call waits, up to the timeout.
Result SecureEndPoint::Connect(Buffer*, Buffer*, EndPointCompletion callback, uint32_t* context, int32_t timeout)
{
    SecureStream* stream = static_cast<SecureStream*>(m_stream);
    auto* pending = new
        SecurePendingConnect{0, this, new CallContext(), nullptr, callback, context != nullptr ? *context : 0};
    {
        // Listed before the job starts, because the context can complete inside Start and the
        // handler then looks the record up.
        ScopedCS hold(Core::GetCoreLock());
        pending->serial = NextSecureConnectSerial();
        SecurePending().push_back(pending);
    }
    CallContext* call = pending->context;
    // One reference for this caller; the context's own goes once it has completed.
    call->AddRef();
    call->SetFlag(CallContext::FlagReleaseOnCompletion);
    call->AddCompletionHandler(&SecureEndPoint::OnConnectDone, pending->serial, false, true);
    if (stream == nullptr ||
        !JobConnectSecureEndPoint::Start(call, stream->GetAuthenticationClient(), &stream->GetSecureConnectionClient(),
                                         GetURL(), &pending->inner, timeout))
    {
        // A context that completed already went through the handler (and gave its reference).
        bool completed = true;
        {
            ScopedCS hold(Core::GetCoreLock());
            if (TakeSecurePending(pending->serial) != nullptr)
                completed = false;
        }
        if (!completed)
        {
            // The context did not complete, so its release on completion will not happen; its own
            // reference is dropped here, ahead of this caller's.
            call->Release();
            delete pending;
        }
        call->Release();
        return Result(JobConnectSecureEndPoint::CallRefused, "SecureEndPoint", __LINE__);
    }
    if (callback != nullptr)
    {
        call->Release();
        return Result(Result::Success);
    }
    // The outcome, once the job has ended in time (the handler attached the connection by then).
    const bool done = call->Wait(timeout) && call->IsFinished();
    const Result outcome = done ? call->GetResult() : Result(ConnectNotComplete, "SecureEndPoint", __LINE__);
    if (!done)
    {
        // The wait is over but the job may go on. With the end point cleared, OnConnectDone
        // releases a connection that comes late. The record is searched by context and not reached
        // through pending, which the handler may have deleted by now.
        ScopedCS hold(Core::GetCoreLock());
        for (SecurePendingConnect* waiting : SecurePending())
            if (waiting->context == call)
                waiting->endPoint = nullptr;
    }
    call->Release();
    return outcome;
}

void SecureEndPoint::OnInnerDisconnected(EndPoint* inner, Result outcome, uint32_t*)
{
    SecureEndPoint* secure = nullptr;
    EndPointCompletion callback = nullptr;
    uint32_t value = 0;
    {
        ScopedCS hold(Core::GetCoreLock());
        secure = static_cast<SecureEndPoint*>(inner->GetOwner());
        // A completion for an inner end point that has since been detached or replaced is ignored.
        if (secure == nullptr || secure->m_inner != inner)
            return;
        secure->DetachInner();
        callback = secure->m_disconnectCallback;
        value = secure->m_disconnectContext;
        // Taken out under the lock, so that one disconnect runs its callback once.
        secure->m_disconnectCallback = nullptr;
    }
    if (callback != nullptr)
        callback(secure, outcome, &value);
}

Result SecureEndPoint::Disconnect(EndPointCompletion callback, uint32_t* context, int32_t timeout)
{
    if (m_inner == nullptr)
        return Result(SecureStream::NotOffered, "SecureEndPoint", __LINE__);
    if (callback != nullptr)
    {
        m_disconnectCallback = callback;
        m_disconnectContext = context != nullptr ? *context : 0;
        // The caller's value waits in m_disconnectContext; this word only fills the parameter, and
        // OnInnerDisconnected does not read it.
        uint32_t word = 0;
        return m_inner->Disconnect(&SecureEndPoint::OnInnerDisconnected, &word, timeout);
    }
    // The blocking form detaches the inner end point whatever the outcome, so a failed disconnect
    // leaves this end point unconnected too.
    const Result outcome = m_inner->Disconnect(nullptr, context, timeout);
    ScopedCS hold(Core::GetCoreLock());
    DetachInner();
    return outcome;
}

Result SecureEndPoint::Send(Buffer* buffer, uint32_t flags)
{
    if (m_inner == nullptr)
        return Result(SecureStream::NotOffered, "SecureEndPoint", __LINE__);
    return m_inner->Send(buffer, flags);
}

SecureStream::SecureStream(ConnectionOrientedStream* inner, uint32_t streamType)
    : ConnectionOrientedStream(streamType, inner != nullptr ? inner->GetTransport() : nullptr),
      m_inner(inner),
      m_authentication(new AuthenticationClient()),
      m_connections(new ("SecureConnectionProtocolClient", 0) SecureConnectionProtocolClient())
{
}

SecureStream::~SecureStream()
{
    delete m_connections;
    m_authentication->SetCredentials(nullptr);
    delete m_authentication;
    if (m_credentials != nullptr)
        m_credentials->Release();
}

EndPoint* SecureStream::FindEndPointByPrincipalID(uint32_t id)
{
    return m_inner != nullptr ? m_inner->FindEndPointByPrincipalID(id) : nullptr;
}

uint32_t SecureStream::GetConnectionIDCount() const
{
    return m_inner != nullptr ? m_inner->GetConnectionIDCount() : 0;
}

EndPoint* SecureStream::FindEndPointByConnectionID(uint32_t id)
{
    return m_inner != nullptr ? m_inner->FindEndPointByConnectionID(id) : nullptr;
}

SecureEndPoint* SecureStream::CreateSecureEndPoint(const StationURL& url)
{
    return new ("SecureEndPoint", 0) SecureEndPoint(this, url);
}

void SecureStream::SetCredentials(Credentials* credentials)
{
    // The new reference is added before the old one is released. Setting the same object again
    // then takes its count from 1 to 2 and back to 1, where the other order would reach 0 and free
    // it.
    if (credentials != nullptr)
        credentials->AddRef();
    if (m_credentials != nullptr)
        m_credentials->Release();
    m_credentials = credentials;
    m_authentication->SetCredentials(credentials);
    if (credentials != nullptr)
        m_authentication->SetPrincipalId(credentials->GetPrincipalId());
}

bool SecureStream::HasCredentials() const
{
    return m_credentials != nullptr && m_credentials->GetConnectionId() != 0 && m_credentials->GetPrincipalId() != 0;
}

StationURL SecureStream::GetLocalURL() const
{
    return m_credentials != nullptr ? MakeSecureURL(m_credentials->GetConnectionId(), m_credentials->GetPrincipalId())
                                    : MakeSecureURL(0, 0);
}

StationURL SecureStream::MakeSecureURL(uint32_t connectionId, uint32_t principalId)
{
    StationURL url("prudps:/");
    url.SetConnectionID(int32_t(connectionId));
    url.SetPrincipalID(int32_t(principalId));
    return url;
}

// Callback for the accepting side, with the stream passed as context. A null argument gives false
// with nothing written, while a failed check gives false with the refusal answer in the response.
bool SecureStream::ValidateConnectionRequest(void* context, Buffer* request, Buffer* response)
{
    auto* self = static_cast<SecureStream*>(context);
    if (self == nullptr || request == nullptr || response == nullptr)
        return false;
    BitStream in(request);
    BitStream out(response);
    uint32_t connection = 0;
    Ticket* ticket = nullptr;
    if (!KerberosAuthentication::ValidateConnectionRequest(in, out, *self->m_authentication, &connection, &ticket))
        return false;
    ticket->Release();
    return true;
}
}  // namespace Ostrel
