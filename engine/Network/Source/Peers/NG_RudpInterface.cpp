/*
 * Binds transport peers to the connection records of the peer list and keeps the two in step.
 * StartHost opens the socket and marks every transport slot unbound; Update then drains the
 * transport's events into the connect, receive and disconnect handlers and delivers voice
 * afterwards. A bound pair points both ways: the peer's data holds the connection id and the
 * record's link holds the peer, and ConnectionOf accepts a pair only when both agree. Datagrams
 * with the kit's prefix leave this path in the intercept and go to the NAT adapter. Teardown runs
 * from Disconnect through Reset to DestroyHost, so goodbyes are sent while the host still exists.
 */
#include "Network/Peers/NG_RudpInterface.h"

#include "Network/Lobby/NG_Lobby.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Peers/NG_PeerMessages.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Trace.h"
#include "RUDP_SecureSession.h"
#include "RUDP_Startup.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Takes the address in network byte order, as sockaddr_in stores it. The text is returned as a
// string of its own, so a caller may use c_str() within the same print call.
std::string Dotted(uint32_t host)
{
    RudpAddress address = {};
    address.host = host;
    char text[32] = {};
    rudp_address_get_host_ip(&address, text, sizeof(text));
    return text;
}

// A running network system decides; without one, a retail environment or the option does.
bool IsSecure()
{
    if (const ngSystem* system = ngSystem::GetInstance())
        return system->IsSecure();
    return enEnvironment_IsRetail() || enEnvironment_HasOption("securelan");
}

// The smallest of the system's limit, ngMaxPeers and the host's slot count: a limit of 8 on a host
// with 4 slots gives 4. A null host leaves out the last bound.
size_t PeerConnectionCount(const RudpHost* host)
{
    const ngSystem* system = ngSystem::GetInstance();
    size_t count = system ? size_t(system->GetMaxPeers()) : size_t(ngMaxPeers);
    if (count > size_t(ngMaxPeers))
        count = ngMaxPeers;
    return host && count > host->peerCount ? host->peerCount : count;
}
}  // namespace

uint32_t ngRudp_GetGameVersion()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* text = environment ? environment->GetOptionValue("networkVersion") : nullptr;
    if (!text || !*text)
        return RUDP_GAME_VERSION;
    // Read as hexadecimal with or without a 0x prefix, so "20090729" gives 0x20090729. Parsing
    // stops at the first character that is no hex digit, and text without any digit gives version
    // 0.
    const uint32_t version = uint32_t(std::strtoul(text, nullptr, 16));
    crLog_Info("Setting network version to %08x", version);
    return version;
}

// ---------------------------------------------------------------------------------------------
// NAT adapter

ngNATTransportAdapter::ngNATTransportAdapter(rudpSocket socket) : m_socket(socket)
{
    // All four bytes are 0xFF, so the marker is the same in either byte order.
    std::memcpy(m_header, &ngNATPrefixWord, sizeof(m_header));
    m_localAddresses.reserve(8);
}

// The pointer leads into this adapter and is valid for as long as the adapter lives.
bool ngNATTransportAdapter::GetHeader(const uint8_t** header, uint32_t* length) const
{
    *header = m_header;
    *length = sizeof(m_header);
    return true;
}

bool ngNATTransportAdapter::Send(const Ostrel::StationURL& to, const uint8_t* data, uint32_t length)
{
    // A host name in the URL was resolved through the kit's resolver when its text was read.
    if (!to.IsValid())
        return false;
    const Ostrel::InetAddress& address = to.GetInetAddress();
    // An address of zero, the all-ones address and port 0 are no usable destination.
    if (address.GetRawIP() == 0 || address.GetRawIP() == INADDR_NONE || address.GetPort() == 0)
        return false;
    RudpAddress destination = {};
    destination.host = address.GetRawIP();
    destination.port = address.GetPort();
    // The buffer type wants a non-const pointer, hence the cast. The bytes go out as given; the
    // marker is not added here.
    rudpBuffer buffer = {const_cast<uint8_t*>(data), length};
    return rudp_socket_send(m_socket, &destination, &buffer, 1) > 0;
}

// Also returns -1 when the interfaces cannot be listed. Addresses are appended, so a second call
// would list them twice.
int32_t ngNATTransportAdapter::RegisterLocalURLs()
{
    char name[256];
    if (gethostname(name, sizeof(name)) != 0)
        return -1;
    // The machine's IPv4 addresses: those of its interfaces (a name lookup would leave the machine).
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return -1;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next)
    {
        // An interface can be listed without an address, so the pointer is tested before the
        // family. IPv6 entries are skipped; loopback is not filtered out.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const uint32_t host = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        m_localAddresses.push_back(Dotted(host));
    }
    freeifaddrs(interfaces);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Interface

ngSecureSessionWorker::ngSecureSessionWorker() : ngNamedService("secure worker")
{
    RudpSecureSessionWorker_Start();
}

ngSecureSessionWorker::~ngSecureSessionWorker()
{
    RudpSecureSessionWorker_Stop();
}

ngRudpInterface::ngRudpInterface() : ngNamedService("transport interface")
{
    // Replaces any earlier instance; the destructor therefore withdraws the registration only if
    // it is still its own.
    SetInstance(this);
}

ngRudpInterface::~ngRudpInterface()
{
    // Runs while the instance is still registered, as closing the host calls back into the network
    // system.
    Shutdown();
    if (GetInstance() == this)
        SetInstance(nullptr);
}

ngPeerList* ngRudpInterface::PeerList() const
{
    const ngSystem* system = ngSystem::GetInstance();
    return system ? system->GetPeerList() : nullptr;
}

// Callers compare the result with m_dialled.size(), so SIZE_MAX for a foreign peer or a missing
// host fails their range check without a test of its own.
size_t ngRudpInterface::SlotOf(const RudpPeer* peer) const
{
    if (!m_host || peer < m_host->peers || peer >= m_host->peers + m_host->peerCount)
        return SIZE_MAX;
    return size_t(peer - m_host->peers);
}

ngPeerConnection* ngRudpInterface::ConnectionOf(const RudpPeer* peer) const
{
    ngPeerList* peers = PeerList();
    ngPeerConnection* connection = peers && peer ? peers->GetConnection(peer->data) : nullptr;
    // The id alone is not enough: a record may since have been bound to another peer, and its link
    // then names that one.
    return connection && connection->GetLink().GetTransportPeer() == peer ? connection : nullptr;
}

int32_t ngRudpInterface::StartHost(uint16_t port, uint32_t version)
{
    if (m_host)
    {
        crLog_Error("ngRudpInterface::StartHost: the host is already started\n");
        return ngRudpStatus_Failed;
    }
    RudpAddress address = {};
    address.host = RUDP_HOST_ANY;
    address.port = port;
    if (const enEnvironment* environment = enEnvironment_GetInstance())
        if (const char* hostIp = environment->GetOptionValue("hostip"))
        {
            const uint32_t parsed = rudp_address_parse_ip(hostIp);
            // A "hostip" that does not parse is ignored and the host listens on any address.
            if (parsed != RUDP_HOST_NONE)
                address.host = parsed;
        }
    // A throwaway socket tries the address first, so a port that cannot be had fails before a host
    // is built. It is destroyed before the host is created, so that it does not hold the port
    // itself.
    const rudpSocket test = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &address);
    if (test == RUDP_SOCKET_NULL)
    {
        crLog_Warning("Could not create host test socket\n");
        return ngRudpStatus_Failed;
    }
    rudp_socket_destroy(test);
    const ngSystem* system = ngSystem::GetInstance();
    const size_t peers = system ? size_t(system->GetMaxPeers()) : size_t(ngMaxPeers);
    m_host = rudp_host_create(&address, peers, 0, 0, version, IsSecure() ? 1 : 0);
    if (!m_host)
    {
        crLog_Warning("Failed to create host on  %x:%u\n", ntohl(address.host), unsigned(port));
        return ngRudpStatus_Failed;
    }
    crLog_Info("Host Created  %x:%u\n", ntohl(address.host), unsigned(port));
    if (system && system->IsOnlineLobbyActive())
        CreateNATTransportAdapter();
    // Connection ids start at 0, so a slot left at zero would look bound to the first connection.
    for (size_t i = 0; i < m_host->peerCount; ++i)
        m_host->peers[i].data = ngInvalidId;
    return ngRudpStatus_Done;
}

int32_t ngRudpInterface::StartHostOnGamePort(uint32_t version, uint16_t first, uint16_t last)
{
    // The counter is wider than a port: with last at 65535 a 16-bit counter would wrap to 0 and
    // the loop would not end. The default range makes up to 33 attempts, and a first above last
    // makes none and fails.
    for (uint32_t port = first; port <= last; ++port)
    {
        if (StartHost(uint16_t(port), version) == ngRudpStatus_Done)
            return ngRudpStatus_Done;
        if (port < last)
            ngPrintf("Trying a different Port number %d", int(port + 1));
    }
    ngPrintf("Permanent failure calling StartHost() - ran out of sockets to try\n");
    return ngRudpStatus_Failed;
}

int32_t ngRudpInterface::ConnectToPeer(const char* hostName, uint16_t port)
{
    if (!m_host)
    {
        crLog_Error("Error: ngRudpInterface::StartHost before calling ngRudpInterface::ConnectToPeer()\n");
        return ngRudpStatus_Failed;
    }
    if (!hostName || !*hostName)
    {
        crLog_Error("ngRudpInterface::ConnectToPeer() Empty Host Name\n");
        return ngRudpStatus_Failed;
    }
    RudpAddress address = {};
    if (rudp_address_set_host(&address, hostName) != 0)
        return ngRudpStatus_Failed;
    address.port = port;
    return ConnectToAddress(address);
}

// Success here means only that the attempt has begun. The outcome arrives later as a connect or
// disconnect event.
int32_t ngRudpInterface::ConnectToAddress(const RudpAddress& address)
{
    if (!m_host)
        return ngRudpStatus_Failed;
    ngPrintf("ngRudpInterface: Attempting to connect to %s\n", Dotted(address.host).c_str());
    RudpPeer* peer = rudp_host_connect(m_host, &address, 2);
    if (!peer)
    {
        ngPrintf("Connection Failed.\n");
        return ngRudpStatus_Failed;
    }
    // Reset empties the list, so it is sized again before the slot is written; entries of other
    // attempts under way are kept.
    m_dialled.resize(m_host->peerCount);
    m_dialled[SlotOf(peer)] = address;
    return ngRudpStatus_InProgress;
}

// Either binds the peer to a record or turns it away. A refused peer has its data set to
// ngInvalidId before the disconnect, so that its later disconnect event does not match a record.
void ngRudpInterface::OnConnectEvent(RudpEvent& event)
{
    RudpPeer* peer = event.peer;
    ngPeerList* peers = PeerList();
    ngPeerConnectionId id = peers ? peers->FindFreeConnection() : ngInvalidId;
    ngPrintf("ngRudpInterface: Rudp connection event for [inPeerId %d outPeerId %d] at address %s:%d\n",
             int(peer->incomingPeerID), int(peer->outgoingPeerID), Dotted(peer->address.host).c_str(),
             int(peer->address.port));
    // A connection this machine started keeps the record that started it.
    if (peers)
        for (size_t i = 0; i < PeerConnectionCount(m_host) && i < size_t(peers->GetConnectionCount()); ++i)
        {
            const RudpPeer* bound = peers->GetConnection(uint32_t(i))->GetLink().GetTransportPeer();
            if (bound && bound->incomingPeerID == peer->incomingPeerID &&
                (bound->state == RUDP_PEER_STATE_CONNECTING || bound->state == RUDP_PEER_STATE_CONNECTED))
            {
                id = ngPeerConnectionId(i);
                break;
            }
        }
    ngPeerConnection* record = peers ? peers->GetConnection(id) : nullptr;
    const ngSystem* system = ngSystem::GetInstance();
    const ngLobby* lobby = system ? system->GetActiveLobby() : nullptr;
    const int32_t lobbyState = lobby ? lobby->GetCurrentState() : ngLobbyState_Uninitialised;
    // A lobby that is itself joining a game does not accept joins, yet its own outgoing connection
    // must get through.
    const bool connecting = lobbyState == ngLobbyState_Connecting || lobbyState == ngLobbyState_RetrievingGameInfo;
    if (lobby && !lobby->GetPlayerManagement().IsAcceptingJoins() && !connecting)
    {
        // The record may be merely the free one picked above, so it is reset only if it belongs to
        // this peer.
        if (record && record->GetLink().GetTransportPeer() == peer)
            record->Reset();
        peer->data = ngInvalidId;
        ngPrintf("Disconnecting connecting Rudp peer [inPeerId %d outPeerId %d]; lobby in non-joinable state %s",
                 int(peer->incomingPeerID), int(peer->outgoingPeerID), ngLobby::GetStateName(lobbyState));
        rudp_peer_disconnect(peer, ngRudpReason_LobbyRefused);
        return;
    }
    if (!record)
    {
        crLog_Error("Unable to add new peer connection. No connections available.");
        peer->data = ngInvalidId;
        rudp_peer_disconnect(peer, ngRudpReason_NoConnection);
        return;
    }
    // The attempt has succeeded; a later loss of this peer must not be taken for a failed dial.
    if (SlotOf(peer) < m_dialled.size())
        m_dialled[SlotOf(peer)] = RudpAddress{};
    record->m_peerConnectionId = id;
    record->GetLink().SetTransportPeer(peer);
    record->SetInUse(true);
    // Completes the pair with the link set above. Both halves stand before the system is told, so
    // its handler can already use the connection.
    peer->data = id;
    ngPrintf("A peer connected. Address %s:%u [inPeerId %d outPeerId %d peerConnectionId %d]\n",
             Dotted(peer->address.host).c_str(), unsigned(peer->address.port), int(peer->incomingPeerID),
             int(peer->outgoingPeerID), int(id));
    if (ngSystem* network = ngSystem::GetInstance())
        network->OnPeerConnect(id);
}

void ngRudpInterface::OnReceiveEvent(RudpEvent& event)
{
    ngPeerConnection* record = ConnectionOf(event.peer);
    if (record && record->IsInUse())
        record->Receive(event.packet->data, uint32_t(event.packet->dataLength));
    else
        ngPrintf("Received Packet from peer node ID %d that isn't connected\n", int(event.peer->data));
    // The packet is released whether or not it was delivered, so its data is gone once this
    // handler returns.
    rudp_packet_destroy(event.packet);
    event.packet = nullptr;
}

// Handles two cases: a bound connection that ended, and a dial that failed before it was bound.
// The second is recognised by the address kept in m_dialled. Disconnect also calls this directly
// with an event it builds itself.
void ngRudpInterface::OnDisconnectEvent(RudpEvent& event)
{
    RudpPeer* peer = event.peer;
    const ngPeerConnectionId id = ngPeerConnectionId(peer->data);
    ngPeerList* peers = PeerList();
    ngPeerConnection* record = ConnectionOf(peer);
    ngSystem* system = ngSystem::GetInstance();
    const size_t slot = SlotOf(peer);
    // Copied and cleared first, so that the slot's next use does not find an old address.
    const RudpAddress dialled = slot < m_dialled.size() ? m_dialled[slot] : RudpAddress{};
    if (slot < m_dialled.size())
        m_dialled[slot] = RudpAddress{};
    ngPeerNode* pending =
        peers && !record && dialled.port != 0 ? peers->FindNodeByAddress(dialled) : nullptr;
    if (record)
    {
        // The reason is stored before the system is told, while the record still names its node.
        // An event without a reason is stored as 99.
        if (ngPeerNode* node = peers->GetNode(record->m_peerNodeId))
            node->m_disconnectReason = event.data ? event.data : uint32_t(ngRudpReason_Unspecified);
        if (system)
        {
            ngPrintf("Disconnected peer connection [inPeerId %d outPeerId %d peerConnectionId %d] (reason=%d, address "
                     "0x%08X:%d)\n",
                     int(peer->incomingPeerID), int(peer->outgoingPeerID), int(id), int(event.data),
                     unsigned(ntohl(peer->address.host)), int(peer->address.port));
            system->OnPeerDisconnect(id);
        }
        // Reset comes after OnPeerDisconnect, so the system sees the record as it was during the
        // connection.
        record->Reset();
    }
    else if (pending && pending->m_inUse && pending->m_directConnectRequested)
    {
        // A direct connection asked for failed: the earlier joiner asks for the other direction.
        const ngPeerNode* self = peers->GetLocalNode();
        // The comparison lets just one side ask. If this node joined as 2 and the other as 5, this
        // node sends the request; at node 5 the same test, 5 < 2, fails.
        if (self && self->m_joinOrder < pending->m_joinOrder)
        {
            ngPrintf("ngPeerConnection(host=%d): [peerNodeId %d] failed to connect directly to [peerNodeId %d] at "
                     "%08x:%d. Requesting reciprocal connection.\n",
                     0, int(peers->GetLocalNodeId()), int(pending->m_id), unsigned(ntohl(dialled.host)),
                     int(dialled.port));
            ngPeerDirectConnectRequest request;
            request.m_peerNodeId = peers->GetLocalNodeId();
            pending->Send(request);
        }
        // Cleared on both sides of the test, so one failed attempt leads to at most one request.
        pending->m_directConnectRequested = false;
    }
    else
        ngPrintf("Error: Received Disconnection from unknown local connection %08x:%d (%d)\n",
                 unsigned(ntohl(peer->address.host)), int(peer->address.port), int(event.data));
    // The message is for a joining machine; a host does not report a peer's version mismatch as
    // its own error.
    if (event.data == RUDP_DISCONNECT_VERSION && system && !system->IsHost())
        if (ngErrorManager* errors = system->GetErrorManager())
            errors->PostError(ngErrorID_GameJoinResult_VersionMismatch, ngErrorFlag_Dismiss);
    ngPrintf("ngRudpInterface: Rudp disconnect event for [inPeerId %d outPeerId %d]. Resetting peer.",
             int(peer->incomingPeerID), int(peer->outgoingPeerID));
    rudp_peer_reset(peer);
    // Leaves the slot unbound for its next peer.
    peer->data = ngInvalidId;
}

void ngRudpInterface::CreateNATTransportAdapter()
{
    // A second call does nothing, and a host is needed because the adapter sends on its socket.
    if (!m_host || m_natAdapter)
        return;
    m_natAdapter = new ngNATTransportAdapter(m_host->socket);
    const uint8_t* header = nullptr;
    uint32_t length = 0;
    m_natAdapter->GetHeader(&header, &length);
    // The intercept gets this object as its context, so it must be removed before the adapter or
    // this object goes away; DestroyHost does that.
    rudp_host_set_intercept(m_host, header, length, &ngRudpInterface::InterceptKitDatagram, this);
    m_natAdapter->RegisterLocalURLs();
}

int ngRudpInterface::InterceptKitDatagram(RudpHost* host, const RudpAddress* from, const uint8_t* data, size_t length,
                                          void* context)
{
    // The prefix alone is not enough: a datagram of exactly 4 bytes is left to the transport. One
    // of 10 bytes with the prefix hands the kit the last 6.
    if (length <= host->interceptPrefixLength ||
        std::memcmp(data, host->interceptPrefix, host->interceptPrefixLength) != 0)
        return 0;
    ngRudpInterface* transport = static_cast<ngRudpInterface*>(context);
    // Without an adapter the datagram is still reported as taken, so the transport does not try to
    // read it as its own.
    if (!transport || !transport->m_natAdapter)
        return 1;
    // The sender as "udp:/address=A;port=P".
    Ostrel::StationURL url;
    url.SetURLType(Ostrel::StationURL::UDP);
    Ostrel::InetAddress sender;
    sender.SetRawIP(from->host);
    sender.SetPort(from->port);
    url.SetInetAddress(sender);
    transport->m_natAdapter->ReceiveFromHost(url, data + host->interceptPrefixLength,
                                             uint32_t(length - host->interceptPrefixLength));
    return 1;
}

// The order matters: the departure is announced while the connections still stand, then streams
// and host are flushed, and only then are the peers cut off. Cutting first would lose what was
// queued.
void ngRudpInterface::Disconnect()
{
    if (!m_host)
        return;
    ngPrintf("ngRudpInterface::Disconnect");
    ngSystem* system = ngSystem::GetInstance();
    ngPeerList* peers = PeerList();
    // A machine without a node id has nothing to announce.
    if (system && peers && peers->GetLocalNodeId() != ngInvalidId)
        system->AnnounceDisconnection(peers->GetLocalNodeId(), ngRudpReason_ThisSide);
    rudp_host_flush(m_host);
    // The streams of the connections to the players' machines go out before the goodbye.
    const ngPlayerManager* players = system ? system->GetPlayerManager() : nullptr;
    for (uint32_t i = 0; players && peers && i < uint32_t(ngPlayerManager::MaxPlayers); ++i)
    {
        const ngPlayer* player = players->GetPlayer(i);
        const ngPeerNode* node = player && player->m_active ? peers->GetNode(player->m_peerNodeId) : nullptr;
        // Players on machines behind the same next hop share a route, which is then flushed more
        // than once.
        if (node && node->m_route && node->m_route->IsInUse())
            node->m_route->Flush();
    }
    rudp_host_flush(m_host);
    for (size_t i = 0; i < m_host->peerCount; ++i)
    {
        RudpPeer* peer = &m_host->peers[i];
        if (peer->state == RUDP_PEER_STATE_DISCONNECTED)
            continue;
        // The immediate disconnect raises no event of its own, so one is built by hand and the
        // usual handler releases the record and resets the slot.
        rudp_peer_disconnect_now(peer, ngRudpReason_ThisSide);
        RudpEvent event;
        event.type = RUDP_EVENT_TYPE_DISCONNECT;
        event.peer = peer;
        event.data = ngRudpReason_ThisSide;
        OnDisconnectEvent(event);
    }
    Reset();
}

void ngRudpInterface::Update()
{
    if (!m_host)
        return;
    RudpEvent event;
    // With a timeout of 0 the call does not wait; the loop ends when no event is left or the
    // service fails.
    while (rudp_host_service(m_host, &event, 0) > 0)
    {
        switch (event.type)
        {
        case RUDP_EVENT_TYPE_CONNECT:
            OnConnectEvent(event);
            break;
        case RUDP_EVENT_TYPE_DISCONNECT:
            OnDisconnectEvent(event);
            break;
        case RUDP_EVENT_TYPE_RECEIVE:
            OnReceiveEvent(event);
            break;
        default:
            break;
        }
    }
    // Voice comes after the events, so peers bound in this update are already found and those that
    // left are passed over.
    for (size_t i = 0; i < m_host->peerCount; ++i)
    {
        RudpPeer* peer = &m_host->peers[i];
        if (peer->state != RUDP_PEER_STATE_CONNECTED || rudp_peer_incoming_voice_count(peer) == 0)
            continue;
        if (m_voiceReceiver)
            m_voiceReceiver->BeginReceiveVoice();
        ngPeerConnection* connection = ConnectionOf(peer);
        rudpVoiceRecord record;
        // The records are taken out even when no connection is bound; they are then dropped
        // instead of piling up in the ring.
        while (rudp_peer_take_incoming_voice_record(peer, &record) == 1)
            if (connection)
                connection->ReceiveVoice(record);
        if (m_voiceReceiver)
            m_voiceReceiver->EndReceiveVoice();
    }
}

// These connects go through the same binding as those from Update. The lambda captures nothing, so
// that it can serve as a plain function pointer, and gets this object as its second argument.
void ngRudpInterface::ProcessSecureResponses()
{
    RudpSecureSessionWorker_ProcessResponses(
        [](RudpEvent* event, void* self) { static_cast<ngRudpInterface*>(self)->OnConnectEvent(*event); }, this);
}

void ngRudpInterface::Flush()
{
    if (m_host)
        rudp_host_flush(m_host);
}

// Keeps the host and its socket but forgets its peers. Connection records are not released here,
// which is why Disconnect runs the disconnect handler for each live peer before calling this.
void ngRudpInterface::Reset()
{
    if (!m_host)
        return;
    rudp_host_reset(m_host);
    // Waiting answers belong to peers from before the reset and must not be bound afterwards.
    RudpSecureSessionWorker_DiscardResponses();
    m_dialled.clear();
    for (size_t i = 0; i < m_host->peerCount; ++i)
        m_host->peers[i].data = ngInvalidId;
}

void ngRudpInterface::DestroyHost()
{
    if (m_host)
    {
        // Removed before the adapter is deleted below, so no datagram can be passed to a deleted
        // adapter.
        rudp_host_set_intercept(m_host, nullptr, 0, nullptr, nullptr);
        // What the host refused in its life, into the network log and the program's log.
        char text[256];
        std::snprintf(text, sizeof(text),
                      "Host closed: %u datagrams dropped (%u of them corrupt), %u command blocks cut short, %u "
                      "connects refused",
                      unsigned(m_host->droppedDatagrams), unsigned(m_host->corruptDatagrams), unsigned(m_host->refusedCommands),
                      unsigned(m_host->refusedConnects));
        ngPrintf("%s\n", text);
        crLog_Info("%s\n", text);
        // The link's statistics over the host's traffic (from its first datagram either way).
        const double seconds =
            m_host->trafficSeen ? double(rudp_time_get() - m_host->firstTrafficTime) / 1000.0 : 0.0;
        // With no traffic time the rates come out as 0 instead of dividing by zero. For 20 seconds
        // and 50000 bytes the factor is 0.05 and the rate 2500 bytes/s.
        const double per = seconds > 0.0 ? 1.0 / seconds : 0.0;
        std::snprintf(text, sizeof(text),
                      "Host link: %.1f s of traffic, sent %llu bytes in %u datagrams (%.0f bytes/s), received %llu "
                      "bytes in %u datagrams (%.0f bytes/s), %u reliable resends (%.2f/s)",
                      seconds, static_cast<unsigned long long>(m_host->totalBytesSent), unsigned(m_host->totalDatagramsSent),
                      double(m_host->totalBytesSent) * per, static_cast<unsigned long long>(m_host->totalBytesReceived),
                      unsigned(m_host->totalDatagramsReceived), double(m_host->totalBytesReceived) * per,
                      unsigned(m_host->totalReliableResent), double(m_host->totalReliableResent) * per);
        ngPrintf("%s\n", text);
        crLog_Info("%s\n", text);
    }
    // The adapter uses the host's socket, so it goes before the host.
    delete m_natAdapter;
    m_natAdapter = nullptr;
    rudp_host_destroy(m_host);
    m_host = nullptr;
}

// Unlike StopHost, this also clears the started flag.
void ngRudpInterface::Shutdown()
{
    Disconnect();
    DestroyHost();
    m_started = false;
}

void ngRudpInterface::StopHost()
{
    Disconnect();
    Reset();
    DestroyHost();
}

// Counts attempts and closings under way as well. With one peer connected, one connecting and one
// zombie this gives 2, while GetConnectedCount gives 1.
int32_t ngRudpInterface::GetActiveConnectionCount() const
{
    if (!m_host)
        return 0;
    int32_t count = 0;
    for (size_t i = 0; i < m_host->peerCount; ++i)
        count += m_host->peers[i].state != RUDP_PEER_STATE_DISCONNECTED && m_host->peers[i].state != RUDP_PEER_STATE_ZOMBIE;
    return count;
}

int32_t ngRudpInterface::GetConnectedCount() const
{
    if (!m_host)
        return 0;
    int32_t count = 0;
    for (size_t i = 0; i < m_host->peerCount; ++i)
        count += m_host->peers[i].state == RUDP_PEER_STATE_CONNECTED;
    return count;
}

// Port 0 stands for no host.
uint16_t ngRudpInterface::GetLocalPort() const
{
    return m_host ? rudp_host_port(m_host) : 0;
}

bool ngRudpInterface::IsNetworkAvailable() const
{
    // The transport reports availability as 0, hence the comparison.
    return rudp_network_available() == 0;
}
