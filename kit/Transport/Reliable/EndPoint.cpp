/*
 * Keeps an end point's ids registered with its stream and routes its use count through that
 * stream. An end point without a stream still stores its ids and counts its uses, but nothing is
 * registered and no count deletes it.
 */
#include "kit/Transport/Reliable/EndPoint.h"

#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Transport/ConnectionOrientedStream.h"
#include "kit/Transport/Network.h"
#include "kit/Transport/Sockets/TransportAdapter.h"

namespace Ostrel
{
namespace
{
void LogMissingStream(const char* what, uint32_t id)
{
    if (EventLog::GetLevel() > EventLog::Error)
        return;
    StringStream text;
    // The fourth letter of the method name picks the word: 'C' in SetConnectionID gives
    // connection, 'P' in SetPrincipalID gives principal.
    text << "EndPoint::" << what << ": m_pStream is NULL, " << (what[3] == 'C' ? "connection" : "principal") << " ID=" << id;
    EventLog::Log(EventLog::Error, "%s", text.CStr());
}
}  // namespace

EndPoint::EndPoint(ConnectionOrientedStream* stream, const StationURL& url) : m_stream(stream), m_url(url) {}

EndPoint::~EndPoint()
{
    // Setting both ids to 0 takes this object out of the stream's registrations before it is gone.
    SetConnectionID(0);
    SetPrincipalID(0);
    if (TransportAdapter* adapter = Network::GetTransportAdapter())
        adapter->ReleaseURL(m_url);
}

Result EndPoint::SetEventHandler(EndPointEventHandler* handler)
{
    if (m_handler != nullptr)
        return Result(0x8001000E, "EndPoint", __LINE__);
    m_handler = handler;
    return Result(Result::Success, "EndPoint", __LINE__);
}

void EndPoint::SetConnectionID(uint32_t id)
{
    if (m_stream == nullptr)
        LogMissingStream("SetConnectionID", id);
    else
    {
        // Zero means no id and is never registered. The old id is withdrawn before the new one is
        // entered, so the end point is not left registered under both.
        if (m_connectionId != 0)
            m_stream->UnregisterConnectionID(m_connectionId, this);
        if (id != 0)
            m_stream->RegisterConnectionID(id, this);
    }
    m_connectionId = id;
}

void EndPoint::SetPrincipalID(uint32_t id)
{
    if (m_stream == nullptr)
        LogMissingStream("SetPrincipalID", id);
    else
    {
        if (m_principalId != 0)
            m_stream->UnregisterPrincipalID(m_principalId, this);
        if (id != 0)
            m_stream->RegisterPrincipalID(id, this);
    }
    m_principalId = id;
}

const char* EndPoint::GetStateName(uint32_t state)
{
    switch (state)
    {
    case EndPointState::NotConnected:
        return "NotConnected";
    case EndPointState::Connecting:
        return "Connecting";
    case EndPointState::Connected:
        return "Connected";
    case EndPointState::Disconnecting:
        return "Disconnecting";
    case EndPointState::Faulty:
        return "Faulty";
    default:
        return "Unknown state";
    }
}

const char* EndPoint::GetStateName() const
{
    return GetStateName(GetState());
}

void EndPoint::Acquire()
{
    if (m_stream != nullptr)
        m_stream->AddEndPointReference(this);
    else
    {
        // The count is a plain integer, so without a stream the core lock is taken here to guard
        // it.
        ScopedCS hold(Core::GetCoreLock());
        AddUse();
    }
}

void EndPoint::Release()
{
    // The stream may delete this end point during the call, so no member may be used after it.
    if (m_stream != nullptr)
        m_stream->ReleaseEndPoint(this);
    else
    {
        ScopedCS hold(Core::GetCoreLock());
        RemoveUse();
    }
}
}  // namespace Ostrel
