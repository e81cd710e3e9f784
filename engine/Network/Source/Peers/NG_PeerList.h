#pragma once
// The peer list: the session's machines (peer nodes, the host is node 0) and the transport
// connections with their chunk streams, and which connection reaches each node (its own direct
// connection, or the connection to the host).

#include "Network/NG_Buffer.h"
#include "Network/NG_ChunkStream.h"
#include "Network/NG_DataChunk.h"
#include "Network/Peers/NG_RudpPeer.h"
#include "Network/NG_System.h"
#include "Network/NG_Types.h"
#include "RUDP_Socket.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>
#include <memory>

class ngPeerConnection;

// Dotted text of an address's host, least significant byte first.
void ngPeerList_FormatHost(uint32_t host, char* text, size_t size);
// The address's host as a number for the logs (most significant byte first).
uint32_t ngPeerList_HostOrder(const rudpAddress& address);

struct ngPeerNode
{
    ngPeerNodeId m_id = ngInvalidId;
    rudpAddress m_address = {};
    bool m_inUse = false;
    bool m_directConnectRequested = false;
    ngPeerConnection* m_route = nullptr;
    uint32_t m_disconnectReason = 0;
    uint32_t m_joinOrder = 0;

    // Frees the record; the disconnect reason is kept.
    void Clear();
    // Sends on the node's route addressed to the node alone; 0 without a route.
    uint32_t Send(const ngDataChunk& chunk);
};

class ngPeerConnection
{
public:
    // Link statistics: received bytes this second, last second and in total; reliable and
    // unreliable bytes sent this second, last second and in total.
    enum
    {
        Stat_Received,
        Stat_ReceivedLast,
        Stat_ReceivedTotal,
        Stat_ReliableSent,
        Stat_ReliableSentLast,
        Stat_ReliableSentTotal,
        Stat_UnreliableSent,
        Stat_UnreliableSentLast,
        Stat_UnreliableSentTotal,
    };

    ngPeerConnection() { Reset(); }
    void Reset();
    // Asks the transport to end the connection; the node becomes unknown.
    void Disconnect();
    rudpAddress GetAddress() const;
    bool IsInUse() const { return m_link.IsInUse(); }
    void SetInUse(bool inUse) { m_link.SetInUse(inUse); }

    // Writes the chunk into the stream of its delivery kind, addressed to the connection's node.
    uint32_t Send(const ngDataChunk& chunk);
    uint32_t SendWithMasks(const ngDataChunk& chunk, const ngRouteMasks& masks);
    // Sends each non-empty outgoing stream as one transport packet.
    void Flush();
    // Flush, the per-second statistics roll and the link's timeouts.
    void UpdateStep(float seconds);
    // Decodes a received packet and hands its chunks on.
    ngReceiveReport Receive(const void* data, uint32_t length);
    // A voice record from the transport: handed to the voice receiver when addressed here.
    void ReceiveVoice(const rudpVoiceRecord& record);
    // Hands the record to the link's outgoing voice ring with the masks; the bytes queued.
    uint32_t SendVoice(const rudpVoiceRecord& record, const ngRouteMasks& masks);

    bool HasPendingOutput() const;
    ngRangeCoderOutput& GetOutput(int32_t stream) { return m_output[stream]; }
    ngRudpPeer& GetLink() { return m_link; }
    const ngRudpPeer& GetLink() const { return m_link; }

    ngPeerNodeId m_peerNodeId = ngInvalidId;
    ngPeerConnectionId m_peerConnectionId = ngInvalidId;

private:
    ngRangeCoderInput m_input;
    ngRangeCoderOutput m_output[3];
    ngRudpPeer m_link;
    float m_accumulator = 0.0f;
};

class ngPeerList : public ngNamedService, public crSingleton<ngPeerList>
{
public:
    ngPeerList(int32_t nodeCount, int32_t connectionCount);
    ~ngPeerList() override;

    void Reset();
    ngPeerNode* FindNodeByAddress(const rudpAddress& address);
    ngPeerConnection* FindConnectionByAddress(const rudpAddress& address);
    ngPeerNodeId FindFreeNodeId() const;
    int32_t CountNodesInUse() const;
    // The first connection below the direct-peer limit without a transport peer; 16 when none.
    ngPeerConnectionId FindFreeConnection() const;
    void DumpRoutes(const char* label) const;
    // To every node in use but this one, through the route graph.
    uint32_t SendToAll(const ngDataChunk& chunk);
    uint32_t SendVoiceToAll(rudpVoiceRecord& record);

    // Bits of the nodes in use.
    uint16_t GetNodesInUseMask() const;
    // The node / connection of an id, null when out of range.
    ngPeerNode* GetNode(uint32_t id) { return id < uint32_t(m_nodeCount) ? &m_nodes[id] : nullptr; }
    ngPeerConnection* GetConnection(uint32_t id)
    {
        return id < uint32_t(m_connectionCount) ? &m_connections[id] : nullptr;
    }
    int32_t GetNodeCount() const { return m_nodeCount; }
    int32_t GetConnectionCount() const { return m_connectionCount; }
    ngPeerNodeId GetLocalNodeId() const { return m_localNodeId; }
    void SetLocalNodeId(ngPeerNodeId id) { m_localNodeId = id; }
    ngPeerNode* GetLocalNode() { return GetNode(m_localNodeId); }
    // The connection to node 0, null when unknown.
    ngPeerConnection* GetHostConnection() { return m_nodeCount > 0 ? m_nodes[0].m_route : nullptr; }
    // Whether a message only the host sends may be taken from the connection: the one that
    // reaches node 0, or, before node 0 is known on a client, a connection whose node is unknown.
    bool IsFromHost(ngPeerConnectionId connection) const;

private:
    int32_t m_nodeCount;
    int32_t m_connectionCount;
    std::unique_ptr<ngPeerNode[]> m_nodes;
    std::unique_ptr<ngPeerConnection[]> m_connections;
    ngPeerNodeId m_localNodeId = ngInvalidId;
};
