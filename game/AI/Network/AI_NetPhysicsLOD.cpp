/*
 * Turns a list of peers into the sends of one update. aiNetPhysicsLOD_Plan folds the peers into
 * one group per connection, files each group under a band with aiNetPhysicsLOD_BandOf, then lets
 * CollectDueGroups merge the due groups of a band into one node mask. An accepted peer that still
 * needs sample 0 turns the whole plan into a single send to every group. The two distance helpers
 * are not called here; the caller fills in m_distanceSquared before planning.
 */
#include "AI/Network/AI_NetPhysicsLOD.h"

#include <algorithm>

namespace
{
struct Group
{
    bool m_used = false;
    uint16_t m_nodes = 0;
    float m_distanceSquared = 0.0f;
    // The running minimum over the group's peers starts here, so a group's value never exceeds
    // 150.
    uint32_t m_nextSample = 150;
};

struct Band
{
    uint16_t m_groups = 0; // bit per connection
};

// Adds the band's due groups to the masks; true when any node was added.
bool CollectDueGroups(const aiNetPhysicsLODBand& band, const Band& members, const Group* groups, uint16_t* nodes,
                      uint32_t* oldest, uint32_t now)
{
    const bool allDue = *oldest == 0;
    bool added = false;
    for (uint32_t c = 0; c < aiNetPhysicsLOD_MaxConnections; ++c)
    {
        if ((members.m_groups & (1u << c)) == 0)
            continue;
        const Group& group = groups[c];
        // With a send frequency of 5 and now at 20, a group whose next sample is 16 lacks 4 and
        // waits, while one at 15 is due. A zero in *oldest on entry switches this test off.
        if (!allDue && now - group.m_nextSample < band.m_sendFrequency)
            continue;
        if (group.m_nodes == 0)
            continue;
        *nodes = static_cast<uint16_t>(*nodes | group.m_nodes);
        added = true;
        *oldest = std::min(*oldest, group.m_nextSample);
    }
    return added;
}

aiNetPhysicsLODSend MakeSend(uint16_t nodes, uint32_t first, uint32_t now)
{
    if (first > now)
        first = 0;
    return aiNetPhysicsLODSend{nodes, first, first > 0 ? 2u : 0u};
}
} // namespace

maVector3D aiNetPhysicsLOD_Ahead(const maVector3D& position, const maQuaternion& orientation, float speed)
{
    maVector3D forward, ahead;
    maQuaternion_GetZAxis(&forward, orientation);
    maVector3D::Scale(&forward, speed * aiNetPhysicsLOD_LookAhead, forward);
    maVector3D::Add(&ahead, position, forward);
    return ahead;
}

float aiNetPhysicsLOD_DistanceSquared(bool bothFlying, const maVector3D& ours, const maVector3D& oursAhead,
                                      const maVector3D& theirs, const maVector3D& theirsAhead,
                                      float distanceToDeadPlane)
{
    if (!bothFlying)
        return distanceToDeadPlane * distanceToDeadPlane;
    // An approaching pair is banded by where it will be: 1000 apart now and 400 after the
    // look-ahead gives 160000.
    maVector3D now, ahead;
    maVector3D::Subtract(&now, theirs, ours);
    maVector3D::Subtract(&ahead, theirsAhead, oursAhead);
    const float nowSquared = maVector3D::LengthSquared(now);
    const float aheadSquared = maVector3D::LengthSquared(ahead);
    return aheadSquared < nowSquared ? aheadSquared : nowSquared;
}

uint32_t aiNetPhysicsLOD_BandOf(const aiNetPhysicsLODBand* bands, uint32_t count, float distanceSquared)
{
    const uint32_t used = std::min(count, aiNetPhysicsLOD_MaxBands);
    for (uint32_t b = 0; b < used; ++b)
        if (bands[b].m_maxDistance * bands[b].m_maxDistance > distanceSquared)
            return b;
    // count must be at least 1, or this subtraction wraps; aiNetPhysicsLOD_Plan returns early on
    // an empty list.
    return used - 1;
}

uint32_t aiNetPhysicsLOD_Plan(const aiNetPhysicsLODBand* bands, uint32_t count, const aiNetPhysicsLODPeer* peers,
                              uint32_t peerCount, uint32_t now, aiNetPhysicsLODSend* sends)
{
    if (count == 0)
        return 0;
    const float cap = bands[count - 1].m_maxDistance * bands[count - 1].m_maxDistance;
    Group groups[aiNetPhysicsLOD_MaxConnections];
    for (Group& group : groups)
        group.m_distanceSquared = cap;
    uint32_t oldest = now;
    for (uint32_t i = 0; i < peerCount; ++i)
    {
        const aiNetPhysicsLODPeer& peer = peers[i];
        if (peer.m_node >= aiNetPhysicsLOD_MaxNodes || peer.m_connection >= aiNetPhysicsLOD_MaxConnections)
            continue;
        // Out-of-range peers are dropped before this, so they cannot force the full send that a
        // zero here causes.
        oldest = std::min(oldest, peer.m_nextSample);
        Group& group = groups[peer.m_connection];
        group.m_used = true;
        group.m_nodes = static_cast<uint16_t>(group.m_nodes | (1u << peer.m_node));
        if (peer.m_distanceSquared < group.m_distanceSquared)
            group.m_distanceSquared = peer.m_distanceSquared;
        group.m_nextSample = std::min(group.m_nextSample, peer.m_nextSample);
    }

    const uint32_t used = std::min(count, aiNetPhysicsLOD_MaxBands);
    Band members[aiNetPhysicsLOD_MaxBands];
    for (uint32_t c = 0; c < aiNetPhysicsLOD_MaxConnections; ++c)
        if (groups[c].m_used)
        {
            Band& band = members[aiNetPhysicsLOD_BandOf(bands, count, groups[c].m_distanceSquared)];
            band.m_groups = static_cast<uint16_t>(band.m_groups | (1u << c));
        }

    uint32_t sendCount = 0;
    if (oldest == 0)
    {
        uint16_t nodes = 0;
        bool any = false;
        for (uint32_t b = 0; b < used; ++b)
        {
            uint32_t bandOldest = 0;
            // The call stands before the || so that it runs for each band even once any is true;
            // otherwise the nodes of later bands would be missing from the mask.
            any = CollectDueGroups(bands[b], members[b], groups, &nodes, &bandOldest, now) || any;
        }
        if (any)
            sends[sendCount++] = MakeSend(nodes, 0, now);
        return sendCount;
    }
    // From here now and the next samples of the accepted peers are above 0, so each send starts
    // after sample 0 and takes stream 2. One send serves a whole band, starting at the oldest
    // sample its due groups need.
    for (uint32_t b = 0; b < used; ++b)
    {
        uint16_t nodes = 0;
        uint32_t bandOldest = now;
        if (CollectDueGroups(bands[b], members[b], groups, &nodes, &bandOldest, now))
            sends[sendCount++] = MakeSend(nodes, bandOldest, now);
    }
    return sendCount;
}
