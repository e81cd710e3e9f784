/*
 * Sends and receives the two lobby messages, and checks on receipt who sent them. A ready message
 * runs the start action of the network UI only if it came from the host. A swap request reaches
 * aiNetwork_SwitchTeam only for an active player that belongs to the sending peer.
 */
#include "MatchMaking/MM_LobbyMessages.h"

#include "AI/Network/AI_NetworkQueries.h"
#include "Network/NG_PlayerManager.h"
#include "Network/Peers/NG_PeerList.h"
#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_Manager.h"
#include "Tracing/CR_Log.h"

NG_DEFINE_CHUNK(mmLobbyReadyPacket)
NG_DEFINE_CHUNK(mmLobbyRequestTeamSwapPacket)

bool mmLobbyReadyPacket::OnReceive(ngPeerConnectionId connection)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    if (peers == nullptr || !peers->IsFromHost(connection))
    {
        crLog_Warning("mmLobbyReadyPacket::OnReceive: refusing a start from [peerConnectionId %d], not the host\n",
                      int(connection));
        return false;
    }
    ngUiManager* ui = ngUiManager::GetInstance();
    return ui != nullptr && ui->ExecuteAction(ngUiActionID_StartGame);
}

void mmLobbyRequestTeamSwapPacket::Serialise(ngChunkWriter& writer) const
{
    // NoPlayer is passed to the writer here and to the reader in Deserialise; the two calls have
    // to stay matched for the value to be read back as written.
    writer.WriteValue(m_player, NoPlayer);
}

void mmLobbyRequestTeamSwapPacket::Deserialise(ngChunkReader& reader)
{
    m_player = reader.ReadValue(NoPlayer);
    // The raw coder carries any 32-bit pattern: what lies past the slots is no player.
    if (m_player > NoPlayer)
        m_player = NoPlayer;
}

bool mmLobbyRequestTeamSwapPacket::OnReceive(ngPeerConnectionId connection)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    ngPeerConnection* sender = peers != nullptr ? peers->GetConnection(connection) : nullptr;
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const ngPlayer* player =
        players != nullptr && m_player < NoPlayer ? players->GetPlayer(m_player) : nullptr;
    // The player must belong to the peer that asks, so one machine cannot move another's player.
    // The test for ngInvalidId is needed besides the comparison: two unset ids would be equal and
    // pass as a match.
    if (sender == nullptr || player == nullptr || !player->m_active ||
        player->m_peerNodeId != sender->m_peerNodeId || sender->m_peerNodeId == ngInvalidId)
    {
        crLog_Warning("mmLobbyRequestTeamSwapPacket::OnReceive: refusing a swap of player %u from "
                      "[peerConnectionId %d]\n",
                      m_player, int(connection));
        // A refused request still returns true, whereas a ready message that is refused returns
        // false.
        return true;
    }
    aiNetwork_SwitchTeam(ngPlayerIndex(m_player));
    return true;
}

bool mmLobbyMessages_SendTeamSwapRequest(uint32_t player)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    ngPeerConnection* host = peers != nullptr ? peers->GetHostConnection() : nullptr;
    if (host == nullptr || player >= mmLobbyRequestTeamSwapPacket::NoPlayer)
    {
        crLog_Warning("mmLobbyMessages: the team-swap request of player %u has no host to go to\n", player);
        return false;
    }
    mmLobbyRequestTeamSwapPacket request;
    request.m_player = player;
    return host->Send(request) > 0;
}

int32_t mmLobbyMessages_SendLobbyReady()
{
    ngPeerList* peers = ngPeerList::GetInstance();
    if (peers == nullptr)
        return 0;
    // The count includes this machine, so 4 nodes in use means 3 others. A host alone gets 0 and
    // nothing is sent.
    const int32_t others = peers->CountNodesInUse() - 1;
    if (others <= 0)
        return 0;
    mmLobbyReadyPacket ready;
    peers->SendToAll(ready);
    // This is the number counted before sending, not a confirmation that the message arrived.
    return others;
}
