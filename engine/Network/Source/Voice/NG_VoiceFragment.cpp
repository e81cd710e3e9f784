#include "Network/Voice/NG_VoiceFragment.h"

#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"

#include <cstring>

namespace
{
ngVoiceDropCounts s_drops;
}

uint32_t ngVoiceDropCounts::Total() const
{
    uint32_t total = 0;
    for (uint32_t i = ngVoiceFault_None + 1; i < ngVoiceFault_Count; ++i)
        total += counts[i];
    return total;
}

ngVoiceDropCounts& ngVoiceFragment_GetDrops()
{
    return s_drops;
}

void ngVoiceFragment_FromRecord(const rudpVoiceRecord& record, ngVoiceFragment& fragment)
{
    fragment = ngVoiceFragment();
    fragment.sequence = record.fragmentWord;
    fragment.length = record.length;
    fragment.playerIndex = record.playerIndex;
    fragment.destination = uint16_t(record.masks & 0xFFFF);
    fragment.visited = uint16_t(record.masks >> 16);
    const uint32_t length = record.length < sizeof(fragment.payload) ? record.length : uint32_t(sizeof(fragment.payload));
    std::memcpy(fragment.payload, record.payload, length);
}

void ngVoiceFragment_ToRecord(const ngVoiceFragment& fragment, rudpVoiceRecord& record)
{
    record = rudpVoiceRecord();
    record.fragmentWord = fragment.sequence;
    record.playerIndex = fragment.playerIndex;
    record.masks = uint32_t(fragment.destination) | (uint32_t(fragment.visited) << 16);
    record.length = fragment.length < uint32_t(RUDP_VOICE_RECORD_PAYLOAD) ? fragment.length
                                                                          : uint32_t(RUDP_VOICE_RECORD_PAYLOAD);
    std::memcpy(record.payload, fragment.payload, record.length);
}

ngVoiceFault ngVoiceFragment_Check(const rudpVoiceRecord& record, ngPeerNodeId fromNode)
{
    ngVoiceFault fault = ngVoiceFault_None;
    if (record.playerIndex >= uint32_t(ngPlayerManager::MaxPlayers))
        fault = ngVoiceFault_PlayerIndex;
    else if (record.length != ngVoicePayloadBytes)
        fault = ngVoiceFault_Length;
    else if (record.fragmentWord > ngVoiceSpurtStart)
        fault = ngVoiceFault_Sequence;
    else
    {
        const ngPlayerManager* players = ngPlayerManager::GetInstance();
        const ngPlayer* player = players ? players->GetPlayer(record.playerIndex) : nullptr;
        const bool active = player && player->m_active && player->m_peerNodeId < ngMaxPeers;
        const ngPeerList* peers = ngPeerList::GetInstance();
        const ngPeerNodeId local = peers ? peers->GetLocalNodeId() : ngInvalidId;
        // The host (node 0) forwards the fragments of other nodes, never this node's own.
        if (!active || fromNode >= ngMaxPeers || player->m_peerNodeId == local ||
            (player->m_peerNodeId != fromNode && fromNode != 0))
            fault = ngVoiceFault_ForeignPlayer;
    }
    if (fault != ngVoiceFault_None)
        ++s_drops.counts[fault];
    return fault;
}
