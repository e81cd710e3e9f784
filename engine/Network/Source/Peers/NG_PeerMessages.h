#pragma once
// The peer mesh's messages, all reliable and ordered: a node announced by the host, a node that
// left, and a node asking the receiver to connect to it directly.

#include "Network/NG_DataChunk.h"
#include "Network/NG_Types.h"
#include "RUDP_Socket.h"

#include <cstdint>

class ngPeerConnected : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngPeerConnected)
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    ngPeerNodeId m_peerNodeId = ngInvalidId;
    bool m_isRecipient = false;
    uint32_t m_joinOrder = 0;
    // The node's address as the host sees it; port 0: the sender itself.
    rudpAddress m_address = {};
};

class ngPeerDisconnected : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngPeerDisconnected)
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    ngPeerNodeId m_peerNodeId = ngInvalidId;
    uint32_t m_reason = 0;  // travels up to 0xFFFF
};

class ngPeerDirectConnectRequest : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngPeerDirectConnectRequest)
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    ngPeerNodeId m_peerNodeId = ngInvalidId;  // the node asking
};
