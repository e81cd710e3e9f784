#pragma once
// The lobby's messages, all reliable and ordered: the ten player messages of the join protocol
// and the game-details update. Each hands what it carries to the active lobby where it arrives.
//
// Counts read from a peer (texts, id bytes, value counts) are checked against the data left and
// the receiver's limits before anything is sized by them; a message that fails is refused and the
// rest of its packet dropped. Messages only the host sends are taken only from the host's
// connection, and player records only from the node that owns them (or the host).

#include "Network/NG_DataChunk.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_Types.h"

#include <cstdint>
#include <string>

class ngLobby;

// One local account's part of a join request.
struct ngJoinEntry
{
    int32_t m_localIndex = ngPlayer::NoLocalIndex;  // 0 to 3; 4 when that account is not joining
    bool m_wantsPrivate = false;
    std::string m_name;
    uint64_t m_uniqueId = 0xFFFFFFFFu;
};

// Join statuses of a response: 3 and below fail, 4 and above succeed.
enum ngJoinStatus : int32_t
{
    ngJoinStatus_Refused = 0,
    ngJoinStatus_NoSlots = 1,
    ngJoinStatus_Kicked = 2,
    ngJoinStatus_InProgress = 3,
    ngJoinStatus_Admitted = 4,
    ngJoinStatus_AdmittedPlaying = 5,
    ngJoinStatus_New = 6
};

// The fields of a player record on the wire; reading refuses an id longer than 8 bytes, a name
// past the data or the text limit, and a value count unlike the receiver's player set.
void ngWritePlayerRecord(ngChunkWriter& writer, const ngPlayer& player);
bool ngReadPlayerRecord(ngChunkReader& reader, ngPlayer& player);
// A 64-bit id: its byte count 8, then the bytes low word first.
void ngWriteUniqueId(ngChunkWriter& writer, uint64_t id);
bool ngReadUniqueId(ngChunkReader& reader, uint64_t& id);

// The active lobby and the sending connection's node; null (the message dropped) when the
// connection is not one of the peer list's. A host-only message must come from the host.
ngLobby* ngLobbyMessage_Target(const char* message, ngPeerConnectionId connection, bool hostOnly,
                               ngPeerNodeId* node);

class ngMessage_NetPlayerJoinRequest : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_NetPlayerJoinRequest)
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    ngJoinEntry m_entries[4];
};

class ngMessage_NetPlayerJoinResponse : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_NetPlayerJoinResponse)
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    int32_t m_status = ngJoinStatus_New;
    ngPlayer m_records[4];
    uint8_t m_publicSlots = 0;
    uint8_t m_privateSlots = 0;
};

class ngMessage_NetPlayerJoinAnnouncement : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_NetPlayerJoinAnnouncement)
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    ngPlayer m_record;
};

class ngMessage_PlayerUpdate : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_PlayerUpdate)
    ngMessage_PlayerUpdate() = default;
    // A copy of that player's record (the reset record when there is no such player).
    explicit ngMessage_PlayerUpdate(ngPlayerIndex index);
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    ngPlayer m_record;
};

class ngMessage_NetPlayerReadyStateChange : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_NetPlayerReadyStateChange)
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    ngPlayerIndex m_playerIndex = ngInvalidId;
    bool m_ready = false;
};

class ngMessage_NetPlayerLeaving : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_NetPlayerLeaving)
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    ngPlayerIndex m_playerIndex = ngInvalidId;
};

class ngMessage_NetPlayerLeftAnnouncement : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_NetPlayerLeftAnnouncement)
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    ngPlayerIndex m_playerIndex = ngInvalidId;
};

class ngMessage_LobbyEnded : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_LobbyEnded)
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    int32_t m_endReason = 0;  // travels up to 5
};

class ngMessage_LobbyTransitionToStarting : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_LobbyTransitionToStarting)
    bool OnReceive(ngPeerConnectionId connection) override;
};

class ngMessage_GameDetailsUpdate : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_GameDetailsUpdate)
    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    ngLobby_GameDetails m_details;
};
