/*
 * Carries the protocol-3 messages in both directions. An arriving request passes through
 * DispatchMethod to the reader of its method and then to a virtual handler; in the relay client,
 * method 2 ends at the relay's ProbeRequested. Outgoing requests start at the relay, which borrows
 * the client that RegisterProtocols created. Before registration and after UnregisterProtocols
 * there is no client, and the relay drops requests silently.
 */
#include "kit/Transport/NAT/NATTraversalProtocol.h"

#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Core/Data/Message.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace Ostrel
{
bool NATTraversalProtocol::ReadPeerProbes(Message& request, StationURLList& peers)
{
    // Reading into a local and swapping at the end keeps the caller's list intact when the message
    // breaks off halfway.
    StationURLList list;
    if (!ReadStationURLList(request, list) || request.HasError())
        return false;
    peers.swap(list);
    return true;
}

bool NATTraversalProtocol::ReadPeerProbesFromURL(Message& request, StationURLList& peers, StationURL& from)
{
    StationURLList list;
    StationURL url;
    // The list comes before the URL, the order in which CallRequestPeerProbesFromURL writes them;
    // change both together.
    if (!ReadStationURLList(request, list) || !ReadStationURL(request, url) || request.HasError())
        return false;
    peers.swap(list);
    from = url;
    return true;
}

bool NATTraversalProtocol::ReadInitiateURLProbe(Message& request, StationURL& url)
{
    StationURL read;
    if (!ReadStationURL(request, read) || request.HasError())
        return false;
    url = read;
    return true;
}

bool NATTraversalProtocolClient::CallRequestPeerProbes(ProtocolCallContext* context, const StationURLList& peers)
{
    Message request;
    if (!BeginRequest(request, context, NATTraversalProtocol::RequestPeerProbes))
        return false;
    WriteStationURLList(request, peers);
    return SendRequest(context, request);
}

bool NATTraversalProtocolClient::CallRequestPeerProbesFromURL(ProtocolCallContext* context, const StationURLList& peers,
                                                              const StationURL& from)
{
    Message request;
    if (!BeginRequest(request, context, NATTraversalProtocol::RequestPeerProbesFromURL))
        return false;
    WriteStationURLList(request, peers);
    WriteStationURL(request, from);
    return SendRequest(context, request);
}

bool NATTraversalProtocolClient::CallInitiateURLProbe(ProtocolCallContext* context, const StationURL& url)
{
    Message request;
    if (!BeginRequest(request, context, NATTraversalProtocol::InitiateURLProbe))
        return false;
    WriteStationURL(request, url);
    return SendRequest(context, request);
}

bool NATTraversalProtocolClient::ReadResponse(Message&, uint16_t methodId, ProtocolCallContext*)
{
    // With no values to read, only the method id is checked: 1 to 3 pass, 0 and 4 fail. The test
    // relies on the enum values being contiguous.
    return methodId >= NATTraversalProtocol::RequestPeerProbes && methodId <= NATTraversalProtocol::RequestPeerProbesFromURL;
}

void NATTraversalProtocolServer::DispatchMethod(Message& request, Message& body, bool& respond)
{
    uint32_t method = 0;
    if (!request.Read(method))
        return;
    // Set before the method is known, so unknown methods and unreadable arguments are answered
    // too, with an error result. Only a message too short for the method id leaves it untouched.
    respond = true;
    // Only the low 16 bits select the method: 0x00010002 is dispatched as 2, and the response id
    // is built from 2 as well.
    method &= 0xFFFF;
    StationURLList peers;
    StationURL url;
    bool read = false;
    switch (method)
    {
    case NATTraversalProtocol::RequestPeerProbes:
        read = NATTraversalProtocol::ReadPeerProbes(request, peers);
        if (read)
            OnRequestPeerProbes(peers, nullptr);
        break;
    case NATTraversalProtocol::InitiateURLProbe:
        read = NATTraversalProtocol::ReadInitiateURLProbe(request, url);
        if (read)
            OnInitiateURLProbe(url);
        break;
    case NATTraversalProtocol::RequestPeerProbesFromURL:
        read = NATTraversalProtocol::ReadPeerProbesFromURL(request, peers, url);
        if (read)
            OnRequestPeerProbes(peers, &url);
        break;
    default:
        SetOperationResult(Result(CallResult::UnknownMethod));
        return;
    }
    if (!read)
    {
        SetOperationResult(Result(CallResult::InvalidArgument));
        return;
    }
    // Reached only after a handler has run; on the error paths nothing is written to the body.
    body.Write(uint32_t(method + ResponseBit));
}

void CVNATRelay::RequestPeerProbesFromURL(const StationURLList& peers, const StationURL& from)
{
    if (NATTraversalProtocolClient* client = m_client->GetClient())
    {
        // The context ends with this block and the call's result is ignored, so the engine never
        // learns whether the request went out.
        ProtocolCallContext call;
        client->CallRequestPeerProbesFromURL(&call, peers, from);
    }
}

void CVNATRelay::RequestPeerProbes(const StationURLList& peers)
{
    if (NATTraversalProtocolClient* client = m_client->GetClient())
    {
        ProtocolCallContext call;
        client->CallRequestPeerProbes(&call, peers);
    }
}

NATTraversalRelayClient::~NATTraversalRelayClient()
{
    // Uses the broker if still registered, so the broker must outlive this object unless
    // UnregisterProtocols ran earlier.
    UnregisterProtocols();
}

bool NATTraversalRelayClient::RegisterProtocols(ProtocolRequestBroker* broker)
{
    // A second registration is refused until UnregisterProtocols; it would overwrite m_client,
    // which this object owns.
    if (broker == nullptr || m_registeredWith != nullptr)
        return false;
    NATTraversalProtocolClient* client = new ("NATTraversalProtocolClient", 0) NATTraversalProtocolClient();
    if (!broker->RegisterProtocol(this))
    {
        delete client;
        return false;
    }
    if (!broker->RegisterProtocol(client))
    {
        // The service is already registered here and must be withdrawn, so that failure leaves
        // nothing behind.
        broker->UnregisterProtocol(this);
        delete client;
        return false;
    }
    // Passes on an end point that was set before the client existed; SetCallEndPoint covers later
    // changes.
    client->SetEndPoint(m_endPoint);
    m_client = client;
    m_registeredWith = broker;
    return true;
}

void NATTraversalRelayClient::UnregisterProtocols()
{
    if (m_registeredWith == nullptr)
        return;
    // Both leave the broker before the client is deleted, so the broker is not left with a pointer
    // to freed memory.
    m_registeredWith->UnregisterProtocol(m_client);
    m_registeredWith->UnregisterProtocol(this);
    // Unregistered, the relay no longer points at the broker, which may go before it.
    if (GetBroker() == m_registeredWith)
        SetBroker(nullptr);
    delete m_client;
    m_client = nullptr;
    m_registeredWith = nullptr;
}

void NATTraversalRelayClient::SetCallEndPoint(EndPoint* endPoint)
{
    SetEndPoint(endPoint);
    if (m_client != nullptr)
        m_client->SetEndPoint(endPoint);
}

void NATTraversalRelayClient::OnInitiateURLProbe(const StationURL& url)
{
    // Counts requests, not new probes: the same URL asked for twice adds 2.
    ++m_probesRequested;
    m_relay.ProbeRequested(url);
}
}  // namespace Ostrel
