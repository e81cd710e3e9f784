#pragma once
// Ids of the session's machines, connection slots and players; 16 means none.

#include <cstdint>

typedef uint8_t ngPeerNodeId;
typedef uint8_t ngPeerConnectionId;
typedef uint8_t ngPlayerIndex;

constexpr uint8_t ngInvalidId = 16;
constexpr int32_t ngMaxPeers = 16;

// Which nodes are to receive a chunk and which already have it (or are being sent it).
struct ngRouteMasks
{
    uint16_t m_destination = 0;
    uint16_t m_served = 0;
};
