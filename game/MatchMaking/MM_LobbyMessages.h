#pragma once
// The lobby's two game messages: the host tells every other machine that the game starts now, and
// a client asks the host to move its player to the other team. The message registry numbers them
// by class name; the receiving machine acts on them in OnReceive.

#include <cstdint>

#include "Network/NG_DataChunk.h"

// From the host only: the receiving client's network UI starts the game (page action 42). A
// client's page without that action stays where it is.
class mmLobbyReadyPacket : public ngDataChunk
{
    NG_DECLARE_CHUNK(mmLobbyReadyPacket)
    bool OnReceive(ngPeerConnectionId connection) override;
};

// To the host: swap the team of a player of the sending machine (slot 0 to 15). Slot 16 (none), an
// empty slot and another machine's player are refused and logged.
class mmLobbyRequestTeamSwapPacket : public ngDataChunk
{
    NG_DECLARE_CHUNK(mmLobbyRequestTeamSwapPacket)
    static constexpr uint32_t NoPlayer = 16;

    bool OnReceive(ngPeerConnectionId connection) override;
    void Serialise(ngChunkWriter& writer) const override;
    void Deserialise(ngChunkReader& reader) override;

    uint32_t m_player = NoPlayer;
};

// A client's request that the host swap its player (the player's network id) to the other team,
// on the connection to the host; false (logged, nothing sent) without one or for no player.
bool mmLobbyMessages_SendTeamSwapRequest(uint32_t player);
// The host's start to every other machine in the game; the machines it went to.
int32_t mmLobbyMessages_SendLobbyReady();
