#pragma once
// A client's network stack for the peer-message fuzz targets: the network system started
// without a transport host, connection 0 bound to the host (node 0), connection 1 to client 1,
// this machine node 2, client 3 behind the host. The transport peers never connected, so nothing
// is sent anywhere.

#include "Network/NG_MarshallingRegistrar.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "RUDP_Host.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <memory>
#include <string>

// Made once and never destroyed: the process's exit does not order its statics.

class ngPropertyManager;

struct fzPeerMesh
{
    // Called once the system exists, before it starts (the session property registrations).
    void (*registerProperties)(ngPropertyManager& manager) = nullptr;
    std::unique_ptr<ngSystem> system;
    std::unique_ptr<RudpPeer[]> transportPeers;
    // The system starts with its voice controller.
    bool voice = false;

    // The stack is made once; each input gets a fresh session (the system's reset). Host: this
    // machine is node 0 with clients 1 and 2 direct.
    void Build(bool host)
    {
        if (!system)
        {
            if (!ngMarshallingRegistrar::IsInitialised())
                ngMarshallingRegistrar::Initialise();
            system = std::make_unique<ngSystem>();
            if (registerProperties)
                registerProperties(*system->GetPropertyManager());
            ngSystemStartParams params;
            params.voiceEnabled = voice;
            system->Start(params);
            system->PollStartup();
        }
        system->Reset();
        ngSystem::Lifecycle().clear();
        transportPeers = std::make_unique<RudpPeer[]>(3);
        ngPeerList& peers = *system->GetPeerList();
        for (int c = 0; c < 3; ++c)
        {
            transportPeers[c].address.host = htonl(INADDR_LOOPBACK);
            transportPeers[c].address.port = uint16_t(2000 + c);
            ngPeerConnection& connection = *peers.GetConnection(uint32_t(c));
            connection.m_peerConnectionId = ngPeerConnectionId(c);
            connection.GetLink().SetTransportPeer(&transportPeers[c]);
            connection.SetInUse(true);
        }
        if (host)
        {
            system->SetHost(true);
            Node(1, 1, 1);
            Node(2, 2, 2);
            peers.GetConnection(0)->m_peerNodeId = ngInvalidId;
        }
        else
        {
            peers.GetConnection(0)->m_peerNodeId = 0;
            peers.GetConnection(1)->m_peerNodeId = 1;
            Node(0, 0, 0);
            Node(1, 1, 1);
            Node(3, 0, 3);
            Node(2, -1, 2);
            peers.SetLocalNodeId(2);
        }
    }
    void Node(int n, int route, uint32_t joinOrder)
    {
        ngPeerList& peers = *system->GetPeerList();
        ngPeerNode& node = *peers.GetNode(uint32_t(n));
        node.m_id = ngPeerNodeId(n);
        node.m_inUse = true;
        node.m_joinOrder = joinOrder;
        node.m_route = route < 0 ? nullptr : peers.GetConnection(uint32_t(route));
        // A node reached through another's connection (client 3 behind the host) leaves that
        // connection's node as it is.
        if (node.m_route && node.m_route->m_peerNodeId == ngInvalidId)
            node.m_route->m_peerNodeId = ngPeerNodeId(n);
        if (node.m_route)
            node.m_address = node.m_route->GetAddress();
    }
    // A network player per node 0..2 (player n on node n, user id 100 + n, "pilot<n>"), the one
    // of this machine's node (0 on the host, 2 on a client) its local player 0.
    void AddPlayers(bool host)
    {
        ngPlayerManager& players = *system->GetPlayerManager();
        const ngPeerNodeId local = host ? 0 : 2;
        for (ngPeerNodeId node = 0; node < 3; ++node)
        {
            const ngPlayerIndex index = players.AddPlayer(node == local ? 0 : ngPlayer::NoLocalIndex, 100 + node, node,
                                                          "pilot" + std::to_string(node));
            if (node == local)
                players.SetLocalPlayer(index, 0);
        }
    }
    // The list's records still make sense: ids in range, routes among the connections.
    void Check() const
    {
        ngPeerList& peers = *system->GetPeerList();
        if (peers.GetLocalNodeId() > ngInvalidId)
            abort();
        for (int32_t i = 0; i < peers.GetNodeCount(); ++i)
        {
            const ngPeerNode& node = *peers.GetNode(uint32_t(i));
            if (node.m_inUse && node.m_id != i)
                abort();
            if (node.m_route && (node.m_route < peers.GetConnection(0) ||
                                 node.m_route > peers.GetConnection(uint32_t(peers.GetConnectionCount() - 1))))
                abort();
        }
        for (int32_t c = 0; c < peers.GetConnectionCount(); ++c)
            if (peers.GetConnection(uint32_t(c))->m_peerNodeId > ngInvalidId)
                abort();
    }
};
