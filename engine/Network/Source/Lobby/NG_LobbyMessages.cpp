/*
 * Turns lobby events into wire messages and back, and on arrival passes what they carried to the
 * active lobby. A message's Serialise and Deserialise mirror each other field by field, with the
 * same maximum at each value, because the stream holds no field names: a change to one side's
 * order or limits must be made on the other. Every OnReceive first goes through
 * ngLobbyMessage_Target, which finds the sending node and, where asked, insists on the host's
 * connection. Rules that need the player table, such as who may ready or remove a player, are
 * mostly left to ngLobbyPlayerManagement.
 */
#include "Network/Lobby/NG_LobbyMessages.h"

#include "Network/Lobby/NG_Lobby.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_System.h"
#include "Tracing/CR_Log.h"

#include <cstring>

// A message class has NG_DECLARE_CHUNK in its header declaration and the matching NG_DEFINE_CHUNK
// here; a new message needs both.
NG_DEFINE_CHUNK(ngMessage_NetPlayerJoinRequest)
NG_DEFINE_CHUNK(ngMessage_NetPlayerJoinResponse)
NG_DEFINE_CHUNK(ngMessage_NetPlayerJoinAnnouncement)
NG_DEFINE_CHUNK(ngMessage_PlayerUpdate)
NG_DEFINE_CHUNK(ngMessage_NetPlayerReadyStateChange)
NG_DEFINE_CHUNK(ngMessage_NetPlayerLeaving)
NG_DEFINE_CHUNK(ngMessage_NetPlayerLeftAnnouncement)
NG_DEFINE_CHUNK(ngMessage_LobbyEnded)
NG_DEFINE_CHUNK(ngMessage_LobbyTransitionToStarting)
NG_DEFINE_CHUNK(ngMessage_GameDetailsUpdate)

namespace
{
// The maximum handed over for values that may use all 32 bits, such as the join key.
constexpr uint32_t kMessageFull = 0xFFFFFFFFu;
constexpr uint32_t kIdBytes = 8;
// The largest end reason that is put on the wire. Both directions of ngMessage_LobbyEnded use it,
// so a reason above 5 needs this raised on every machine.
constexpr uint32_t kMaxEndReason = 5;

// The default limit is ngInvalidId itself, so "no player" travels like any other index and needs
// no flag of its own.
ngPlayerIndex ReadIndex(ngChunkReader& reader)
{
    return ngPlayerIndex(reader.ReadValue(ngInvalidId));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared encodings

void ngWriteUniqueId(ngChunkWriter& writer, uint64_t id)
{
    // The byte count goes ahead of the bytes so that the reader can take a shorter id; this writer
    // sends 8 each time.
    writer.WriteValue(kIdBytes, kMessageFull);
    // Lowest byte first: the id 0x0102 goes out as 02, 01 and then six zero bytes.
    for (uint32_t i = 0; i < kIdBytes; ++i)
        writer.WriteValue(uint32_t(id >> (8 * i)) & 0xFFu, 255);
}

// Reads a counted id into the value the caller already holds. A count below 8 leaves the higher
// bytes as they were: with 0xFFFFFFFF held, a count of 1 and the byte 05 give 0xFFFFFF05. A count
// of 0 succeeds and changes nothing.
bool ngReadUniqueId(ngChunkReader& reader, uint64_t& id)
{
    const uint32_t count = reader.ReadValue(kMessageFull);
    // Checked before the loop because a ninth byte would shift a 64-bit value by 64, which C++
    // leaves undefined.
    if (count > kIdBytes)
    {
        // Deserialise returns nothing, so the failure is marked on the reader as well as returned.
        reader.Refuse();
        return false;
    }
    // The bytes received overwrite the id from its low end.
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t byte = reader.ReadValue(255);
        // Clears the byte's place before setting it; a plain OR would mix the new bits with those
        // of the old id.
        id = (id & ~(uint64_t(0xFF) << (8 * i))) | (byte << (8 * i));
    }
    return true;
}

// The order here is the record's format. It is shared by the join response, the join announcement
// and the player update, so a field added here changes all three and needs its twin in
// ngReadPlayerRecord.
void ngWritePlayerRecord(ngChunkWriter& writer, const ngPlayer& player)
{
    writer.WriteValue(player.m_playerIndex, ngInvalidId);
    writer.WriteValue(player.m_active ? 1 : 0, 1);
    writer.WriteValue(uint32_t(player.m_localIndex), ngPlayer::NoLocalIndex);
    ngWriteUniqueId(writer, player.m_uniqueId);
    writer.WriteValue(player.m_peerNodeId, ngInvalidId);
    writer.WriteValue(player.m_ready ? 1 : 0, 1);
    writer.WriteValue(player.m_isPrivate ? 1 : 0, 1);
    writer.WriteValue(player.m_joinKey, kMessageFull);
    ngWriteText(writer, player.m_name);
    player.m_properties.Write(writer);
}

// Fills the player field by field as it reads. On false the fields before the failure are already
// overwritten, so the record is then a mix of old and new values.
bool ngReadPlayerRecord(ngChunkReader& reader, ngPlayer& player)
{
    player.m_playerIndex = ReadIndex(reader);
    player.m_active = reader.ReadValue(1) != 0;
    player.m_localIndex = int32_t(reader.ReadValue(ngPlayer::NoLocalIndex));
    // Stops at once on a bad id: the fields after it could no longer be found at their right place
    // in the stream.
    if (!ngReadUniqueId(reader, player.m_uniqueId))
        return false;
    player.m_peerNodeId = ngPeerNodeId(reader.ReadValue(ngInvalidId));
    player.m_ready = reader.ReadValue(1) != 0;
    player.m_isPrivate = reader.ReadValue(1) != 0;
    player.m_joinKey = reader.ReadValue(kMessageFull);
    // The && also keeps the properties from being read after a failed name.
    return ngReadText(reader, player.m_name, ngPropertyValue::MaxTextLength) && player.m_properties.Read(reader);
}

// Decides whether a message may be handled at all, and for whom. The message name serves only the
// warning. The result is also null when the system has no active lobby, so callers must test it
// even for a known sender.
ngLobby* ngLobbyMessage_Target(const char* message, ngPeerConnectionId connection, bool hostOnly, ngPeerNodeId* node)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    const ngSystem* system = ngSystem::GetInstance();
    ngPeerConnection* sender = peers ? peers->GetConnection(connection) : nullptr;
    if (!sender || !system)
        return nullptr;
    if (hostOnly && !peers->IsFromHost(connection))
    {
        crLog_Warning("%s::OnReceive: refusing a message only the host sends from [peerConnectionId %d]", message,
                      int(connection));
        return nullptr;
    }
    // Written only once the sender has passed the checks; callers start from ngInvalidId. Null is
    // allowed for a message that does not care who sent it.
    if (node)
        *node = sender->m_peerNodeId;
    return system->GetActiveLobby();
}

// ---------------------------------------------------------------------------------------------
// Join request

void ngMessage_NetPlayerJoinRequest::Serialise(ngChunkWriter& writer) const
{
    // No entry count is sent: all four entries go out, and an account that is not joining is
    // marked by its local index of 4.
    for (const ngJoinEntry& entry : m_entries)
    {
        writer.WriteValue(uint32_t(entry.m_localIndex), ngPlayer::NoLocalIndex);
        writer.WriteValue(entry.m_wantsPrivate ? 1 : 0, 1);
        ngWriteText(writer, entry.m_name);
        ngWriteUniqueId(writer, entry.m_uniqueId);
    }
}

void ngMessage_NetPlayerJoinRequest::Deserialise(ngChunkReader& reader)
{
    for (ngJoinEntry& entry : m_entries)
    {
        entry.m_localIndex = int32_t(reader.ReadValue(ngPlayer::NoLocalIndex));
        entry.m_wantsPrivate = reader.ReadValue(1) != 0;
        // A failure ends the whole request, leaving the later entries at their defaults.
        if (!ngReadText(reader, entry.m_name, ngPropertyValue::MaxTextLength) ||
            !ngReadUniqueId(reader, entry.m_uniqueId))
            return;
    }
}

// Not host-only, since requests come from clients. Whether this machine is the host and the sender
// a fit one is settled in ngLobbyPlayerManagement::RefuseRequest.
bool ngMessage_NetPlayerJoinRequest::OnReceive(ngPeerConnectionId connection)
{
    ngPeerNodeId node = ngInvalidId;
    ngLobby* lobby = ngLobbyMessage_Target("ngMessage_NetPlayerJoinRequest", connection, false, &node);
    if (!lobby)
        return false;
    lobby->OnReceiveJoinRequest(node, m_entries);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Join response

void ngMessage_NetPlayerJoinResponse::Serialise(ngChunkWriter& writer) const
{
    writer.WriteValue(uint32_t(m_status), ngJoinStatus_New);
    // Statuses 0 to 2 travel alone, without records or slot totals. Deserialise tests the same
    // bound on the status it has just read; if the two differed, the reader would look for records
    // that were not sent.
    if (m_status <= ngJoinStatus_Kicked)
        return;
    // All four places are written, used or not, because the place is the link to the joiner's
    // local account: record 2 answers entry 2 of the request.
    for (const ngPlayer& record : m_records)
        ngWritePlayerRecord(writer, record);
    writer.WriteValue(m_publicSlots, 255);
    writer.WriteValue(m_privateSlots, 255);
}

void ngMessage_NetPlayerJoinResponse::Deserialise(ngChunkReader& reader)
{
    m_status = int32_t(reader.ReadValue(ngJoinStatus_New));
    // The records and slot totals keep their defaults for these statuses.
    if (m_status <= ngJoinStatus_Kicked)
        return;
    for (ngPlayer& record : m_records)
        if (!ngReadPlayerRecord(reader, record))
            return;
    m_publicSlots = uint8_t(reader.ReadValue(255));
    m_privateSlots = uint8_t(reader.ReadValue(255));
}

bool ngMessage_NetPlayerJoinResponse::OnReceive(ngPeerConnectionId connection)
{
    ngPeerNodeId node = ngInvalidId;
    // Host-only, because the response can put the client into the lobby or cancel it.
    ngLobby* lobby = ngLobbyMessage_Target("ngMessage_NetPlayerJoinResponse", connection, true, &node);
    if (!lobby)
        return false;
    lobby->OnReceiveJoinResponse(node, *this);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Join announcement

void ngMessage_NetPlayerJoinAnnouncement::Serialise(ngChunkWriter& writer) const
{
    ngWritePlayerRecord(writer, m_record);
}

void ngMessage_NetPlayerJoinAnnouncement::Deserialise(ngChunkReader& reader)
{
    ngReadPlayerRecord(reader, m_record);
}

bool ngMessage_NetPlayerJoinAnnouncement::OnReceive(ngPeerConnectionId connection)
{
    ngPeerNodeId node = ngInvalidId;
    ngLobby* lobby = ngLobbyMessage_Target("ngMessage_NetPlayerJoinAnnouncement", connection, true, &node);
    if (!lobby)
        return false;
    lobby->OnReceiveJoinAnnouncement(node, m_record);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Player update

ngMessage_PlayerUpdate::ngMessage_PlayerUpdate(ngPlayerIndex index)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    // The record is copied when the message is built, so later changes to the table's row are not
    // in it.
    if (const ngPlayer* player = players ? players->GetPlayer(index) : nullptr)
        m_record = *player;
}

void ngMessage_PlayerUpdate::Serialise(ngChunkWriter& writer) const
{
    ngWritePlayerRecord(writer, m_record);
}

void ngMessage_PlayerUpdate::Deserialise(ngChunkReader& reader)
{
    ngReadPlayerRecord(reader, m_record);
}

bool ngMessage_PlayerUpdate::OnReceive(ngPeerConnectionId connection)
{
    // The host speaks for every player (and forwards the others' records); any other node only
    // for its own players.
    ngPeerNodeId node = ngInvalidId;
    ngLobby* lobby = ngLobbyMessage_Target("ngMessage_PlayerUpdate", connection, false, &node);
    if (!lobby)
        return false;
    ngPeerList* peers = ngPeerList::GetInstance();
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const ngPlayer* known = players ? players->GetPlayer(m_record.m_playerIndex) : nullptr;
    // Both the owner named in the record and the owner of the row it would overwrite must be the
    // sender. If node 2 sends a record naming itself, but with the index of an active player of
    // node 3, the second half catches it. The owner left in an inactive row does not count.
    const bool othersPlayer = m_record.m_peerNodeId != node || (known && known->m_active && known->m_peerNodeId != node);
    // The peer list needs no null test here: ngLobbyMessage_Target returns a lobby only when there
    // is one.
    if (!peers->IsFromHost(connection) && othersPlayer)
    {
        crLog_Warning("ngMessage_PlayerUpdate::OnReceive: refusing the record of [playerIndex %d peerNodeId %d] from "
                      "[peerNodeId %d]",
                      int(m_record.m_playerIndex), int(m_record.m_peerNodeId), int(node));
        return false;
    }
    lobby->OnReceivePlayerUpdate(m_record);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Ready state, leaving, left

void ngMessage_NetPlayerReadyStateChange::Serialise(ngChunkWriter& writer) const
{
    writer.WriteValue(m_playerIndex, ngInvalidId);
    writer.WriteValue(m_ready ? 1 : 0, 1);
}

void ngMessage_NetPlayerReadyStateChange::Deserialise(ngChunkReader& reader)
{
    m_playerIndex = ReadIndex(reader);
    m_ready = reader.ReadValue(1) != 0;
}

bool ngMessage_NetPlayerReadyStateChange::OnReceive(ngPeerConnectionId connection)
{
    // The host forwards one it received: a client takes it only from the host.
    const ngSystem* system = ngSystem::GetInstance();
    // On the host this is false, so clients can report their own changes;
    // ngLobbyPlayerManagement::OnReadyStateChange then checks who owns the player.
    const bool hostOnly = !(system && system->IsHost());
    ngPeerNodeId node = ngInvalidId;
    ngLobby* lobby = ngLobbyMessage_Target("ngMessage_NetPlayerReadyStateChange", connection, hostOnly, &node);
    if (!lobby)
        return false;
    lobby->OnReceiveReadyStateChange(node, m_playerIndex, m_ready);
    return true;
}

void ngMessage_NetPlayerLeaving::Serialise(ngChunkWriter& writer) const
{
    writer.WriteValue(m_playerIndex, ngInvalidId);
}

void ngMessage_NetPlayerLeaving::Deserialise(ngChunkReader& reader)
{
    m_playerIndex = ReadIndex(reader);
}

// Carries only an index. That the receiver is the host and the sender owns the player is checked
// in ngLobbyPlayerManagement::OnPlayerLeaving.
bool ngMessage_NetPlayerLeaving::OnReceive(ngPeerConnectionId connection)
{
    ngPeerNodeId node = ngInvalidId;
    ngLobby* lobby = ngLobbyMessage_Target("ngMessage_NetPlayerLeaving", connection, false, &node);
    if (!lobby)
        return false;
    lobby->OnReceivePlayerLeaving(node, m_playerIndex);
    return true;
}

void ngMessage_NetPlayerLeftAnnouncement::Serialise(ngChunkWriter& writer) const
{
    writer.WriteValue(m_playerIndex, ngInvalidId);
}

void ngMessage_NetPlayerLeftAnnouncement::Deserialise(ngChunkReader& reader)
{
    m_playerIndex = ReadIndex(reader);
}

bool ngMessage_NetPlayerLeftAnnouncement::OnReceive(ngPeerConnectionId connection)
{
    ngPeerNodeId node = ngInvalidId;
    // Unlike a leaving request, this states a decision already made, so it counts only from the
    // host.
    ngLobby* lobby = ngLobbyMessage_Target("ngMessage_NetPlayerLeftAnnouncement", connection, true, &node);
    if (!lobby)
        return false;
    lobby->OnReceivePlayerLeftAnnouncement(node, m_playerIndex);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Lobby end and start

void ngMessage_LobbyEnded::Serialise(ngChunkWriter& writer) const
{
    writer.WriteValue(uint32_t(m_endReason), kMaxEndReason);
}

void ngMessage_LobbyEnded::Deserialise(ngChunkReader& reader)
{
    m_endReason = int32_t(reader.ReadValue(kMaxEndReason));
}

bool ngMessage_LobbyEnded::OnReceive(ngPeerConnectionId connection)
{
    // A client leaving tells the host; otherwise only the host ends a lobby.
    const ngSystem* system = ngSystem::GetInstance();
    // Also true when there is no system, though ngLobbyMessage_Target then returns null anyway.
    const bool hostOnly = !(system && system->IsHost());
    ngPeerNodeId node = ngInvalidId;
    ngLobby* lobby = ngLobbyMessage_Target("ngMessage_LobbyEnded", connection, hostOnly, &node);
    if (!lobby)
        return false;
    lobby->OnReceiveLobbyEnded(node, m_endReason);
    return true;
}

// This message has no Serialise or Deserialise of its own: its arrival from the host is the whole
// signal.
bool ngMessage_LobbyTransitionToStarting::OnReceive(ngPeerConnectionId connection)
{
    ngPeerNodeId node = ngInvalidId;
    ngLobby* lobby = ngLobbyMessage_Target("ngMessage_LobbyTransitionToStarting", connection, true, &node);
    if (!lobby)
        return false;
    lobby->OnReceiveTransitionToStarting(node);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Game details

void ngMessage_GameDetailsUpdate::Serialise(ngChunkWriter& writer) const
{
    // Slot totals and filled counts each take one value of 0 to 255, the range of the uint8_t
    // fields they are read back into.
    writer.WriteValue(m_details.m_publicSlots, 255);
    writer.WriteValue(m_details.m_publicSlotsFilled, 255);
    writer.WriteValue(m_details.m_privateSlots, 255);
    writer.WriteValue(m_details.m_privateSlotsFilled, 255);
    writer.WriteValue(m_details.m_inUse ? 1 : 0, 1);
    m_details.m_values.Write(writer);
}

void ngMessage_GameDetailsUpdate::Deserialise(ngChunkReader& reader)
{
    m_details.m_publicSlots = uint8_t(reader.ReadValue(255));
    m_details.m_publicSlotsFilled = uint8_t(reader.ReadValue(255));
    m_details.m_privateSlots = uint8_t(reader.ReadValue(255));
    m_details.m_privateSlotsFilled = uint8_t(reader.ReadValue(255));
    m_details.m_inUse = uint8_t(reader.ReadValue(1));
    m_details.m_values.Read(reader);
}

bool ngMessage_GameDetailsUpdate::OnReceive(ngPeerConnectionId connection)
{
    // The sender's node is not asked for: the host is the only possible sender, and
    // OnReceiveGameDetails takes just the details.
    ngLobby* lobby = ngLobbyMessage_Target("ngMessage_GameDetailsUpdate", connection, true, nullptr);
    if (!lobby)
        return false;
    lobby->OnReceiveGameDetails(m_details);
    return true;
}
