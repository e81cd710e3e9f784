#pragma once
// The lobby's messages that no lobby handles: a request to suspend the disconnection timeouts of
// the connection it arrives on, and three voice lists handed to the voice controller. Nothing
// sends them yet; they are registered so that peers agree on the message numbering, and a peer
// that receives one acts on it.
//
// The lists are fixed arrays (four talkers, four mute lists of sixteen ids, four microphone
// pairs); a received count beyond them refuses the message.

#include "Network/NG_DataChunk.h"
#include "Network/NG_Types.h"

#include <cstdint>

class ngMessage_LobbyEnableTimeouts : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_LobbyEnableTimeouts)
    // Longest suspension a peer may ask for (longer requests are capped).
    static constexpr float MaxSeconds = 10.0f;

    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    bool m_enable = true;
    float m_seconds = 0.0f;
};

class ngMessage_TalkerList : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_TalkerList)
    static constexpr uint32_t MaxTalkers = 4;

    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    uint8_t m_talkerCount = 0;
    uint64_t m_talkers[MaxTalkers] = {};
};

class ngMessage_MuteListChange : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_MuteListChange)
    static constexpr uint32_t MaxLists = 4;
    static constexpr uint32_t MaxIds = 16;

    struct MuteList
    {
        uint8_t m_count = 0;
        uint8_t m_owner = ngInvalidId;
        uint64_t m_ids[MaxIds];
        uint8_t m_flags[MaxIds] = {};
        MuteList()
        {
            for (uint64_t& id : m_ids)
                id = 0xFFFFFFFFu;
        }
    };

    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    uint8_t m_listCount = 0;
    MuteList m_lists[MaxLists];
};

class ngMessage_MicrophoneChangeList : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_MicrophoneChangeList)
    static constexpr uint32_t MaxChanges = 4;

    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    uint8_t m_changeCount = 0;
    uint8_t m_changes[MaxChanges][2] = {};
};

// This machine's own timeouts toward every connected peer.
void ngSetAllConnectionTimeouts(bool enable, float seconds);
// Asks every directly connected peer to change its timeouts toward this machine.
void ngSendEnableTimeouts(bool enable, float seconds);
