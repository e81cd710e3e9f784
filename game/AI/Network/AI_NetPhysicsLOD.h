#pragma once
// Who gets an aircraft's physics chunk on this update: every peer falls into a distance band by
// the distance between its player's aircraft and ours, peers behind one connection form a group
// banded by the nearest, and each band is due when its group lacks more samples than the band's
// send frequency. A pure plan over the peers the caller found eligible: no clock, no allocation.

#include <cstdint>

#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

constexpr uint32_t aiNetPhysicsLOD_MaxBands = 8;
constexpr uint32_t aiNetPhysicsLOD_MaxNodes = 16;
constexpr uint32_t aiNetPhysicsLOD_MaxConnections = 16;
constexpr float aiNetPhysicsLOD_LookAhead = 3.0f;
constexpr float aiNetPhysicsLOD_DefaultDistanceToDeadPlane = 2500.0f;

struct aiNetPhysicsLODBand
{
    float m_maxDistance;
    uint32_t m_sendFrequency;
};

// A peer node that passed the eligibility test, with its squared distance already chosen.
struct aiNetPhysicsLODPeer
{
    uint32_t m_node;       // peer node index, below 16
    uint32_t m_connection; // peer connection index, below 16
    float m_distanceSquared;
    uint32_t m_nextSample; // the first sample the node has not received
};

// One copy of the chunk: the nodes it goes to (bit per node) and where its history starts;
// stream 2 (unsequenced) from a later sample, 0 (reliable) from sample 0.
struct aiNetPhysicsLODSend
{
    uint16_t m_nodes;
    uint32_t m_firstSample;
    uint32_t m_stream;
};

// Where an aircraft will be after the look-ahead along its nose.
maVector3D aiNetPhysicsLOD_Ahead(const maVector3D& position, const maQuaternion& orientation, float speed);

// The squared distance that bands a peer: the closer of now and the look-ahead when both
// aircraft are flying, else the dead-plane distance squared.
float aiNetPhysicsLOD_DistanceSquared(bool bothFlying, const maVector3D& ours, const maVector3D& oursAhead,
                                      const maVector3D& theirs, const maVector3D& theirsAhead,
                                      float distanceToDeadPlane);

// The band of a group's smallest squared distance among the first min(count, 8) bands: the
// first whose MaxDistance squared is strictly greater, else the last used.
uint32_t aiNetPhysicsLOD_BandOf(const aiNetPhysicsLODBand* bands, uint32_t count, float distanceSquared);

// The copies to send this update (at most 8, written to sends); 0 when no band is due. count is
// the whole band list (its last entry caps every group); now is the last sample index.
uint32_t aiNetPhysicsLOD_Plan(const aiNetPhysicsLODBand* bands, uint32_t count, const aiNetPhysicsLODPeer* peers,
                              uint32_t peerCount, uint32_t now, aiNetPhysicsLODSend* sends);
