/*
 * Turns four small peer messages into values on the wire and back, and acts on them when they
 * arrive. Deserialise checks counts and ranges and refuses the reader when one is out of bounds;
 * OnReceive then checks the content against the live peer and player tables. The timeout message
 * changes the link it arrived on, while the three voice lists go to the voice controller once each
 * player they name as their own proves to belong to the sending node. Each Serialise and its
 * Deserialise must keep the same order of values and the same maximum for each value. Two free
 * functions apply a timeout setting to this machine's links or send it to the peers.
 */
#include "Network/Lobby/NG_LobbyDataChunks.h"

#include "Network/Lobby/NG_LobbyMessages.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "Network/Voice/NG_VoiceController.h"
#include "Tracing/CR_Log.h"

#include <bit>
#include <cmath>

NG_DEFINE_CHUNK(ngMessage_LobbyEnableTimeouts)
NG_DEFINE_CHUNK(ngMessage_TalkerList)
NG_DEFINE_CHUNK(ngMessage_MuteListChange)
NG_DEFINE_CHUNK(ngMessage_MicrophoneChangeList)

namespace
{
// The maximum given for values that need all 32 bits: the bit pattern of a float and the lengths
// inside a mute list.
constexpr uint32_t kListFull = 0xFFFFFFFFu;

// Null when there is no system or it has no voice controller; the voice handlers then return false
// before looking at their lists.
ngVoiceController* Voice()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system ? system->GetVoice() : nullptr;
}

// A voice list may name only active players (0..15) of the node that sent it.
bool IsSendersPlayer(ngPeerConnectionId connection, uint64_t player)
{
    // The range is tested on the full 64-bit value, before it is narrowed for GetPlayer:
    // 0x100000003 would otherwise pass as player 3. The connection index is likewise tested before
    // the lookup that uses it.
    ngPeerList* peers = ngPeerList::GetInstance();
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    if (!peers || !players || player >= ngPlayerManager::MaxPlayers || connection >= uint32_t(peers->GetConnectionCount()))
        return false;
    const ngPlayer* record = players->GetPlayer(uint32_t(player));
    const ngPeerConnection* link = peers->GetConnection(connection);
    return record && record->m_active && link && record->m_peerNodeId == link->m_peerNodeId;
}

// Returns false in every case, so a handler can log and reject in a single return statement.
bool Refused(const char* list, ngPeerConnectionId connection, uint64_t player)
{
    crLog_Warning("%s from connection %u names player %llu, not one of its node's: refused\n", list, connection,
                  static_cast<unsigned long long>(player));
    return false;
}

// A received count above the array refuses the message.
bool CountFits(ngChunkReader& reader, uint32_t count, uint32_t limit)
{
    // Runs before the loop that reads the elements, so a bad count never becomes an array index.
    // The count must fit the array and also pass the reader's own CanHold.
    if (count <= limit && reader.CanHold(count))
        return true;
    reader.Refuse();
    return false;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Timeouts

void ngMessage_LobbyEnableTimeouts::Serialise(ngChunkWriter& writer) const
{
    writer.WriteValue(m_enable ? 1 : 0, 1);
    // The float travels as its raw bits, so the receiver gets exactly the same value, including a
    // NaN or an infinity; that is why Deserialise tests for them.
    writer.WriteValue(std::bit_cast<uint32_t>(m_seconds), kListFull);
}

void ngMessage_LobbyEnableTimeouts::Deserialise(ngChunkReader& reader)
{
    m_enable = reader.ReadValue(1) != 0;
    m_seconds = std::bit_cast<float>(reader.ReadValue(kListFull));
    // The duration is checked only when timeouts are being suspended. A NaN compares false with
    // everything, so the test for a negative value alone would let it through.
    if (!m_enable && (!std::isfinite(m_seconds) || m_seconds < 0.0f))
    {
        crLog_Warning("ngMessage_LobbyEnableTimeouts: refusing a suspension of %f seconds", double(m_seconds));
        reader.Refuse();
    }
}

bool ngMessage_LobbyEnableTimeouts::OnReceive(ngPeerConnectionId connection)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    ngPeerConnection* link = peers ? peers->GetConnection(connection) : nullptr;
    if (!link)
        return false;
    float seconds = m_seconds;
    if (!m_enable)
    {
        // Tested here as well as in Deserialise, so a message filled in directly follows the same
        // rule. The cap comes after it: a request for 25 seconds becomes 10, one for 4 stays 4.
        if (!std::isfinite(seconds) || seconds < 0.0f)
            return false;
        if (seconds > MaxSeconds)
            seconds = MaxSeconds;
    }
    link->GetLink().SetTimeouts(m_enable, seconds);
    crLog_Info("%s connection timeouts for peer %d", m_enable ? "Enabling" : "Disabling", int(link->m_peerNodeId));
    return true;
}

// Changes this machine's links only and sends nothing. The seconds are passed on as given, without
// the cap that a peer's request gets. Without a peer list the loop ends before its first pass.
void ngSetAllConnectionTimeouts(bool enable, float seconds)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    for (int32_t i = 0; peers && i < peers->GetConnectionCount(); ++i)
    {
        ngPeerConnection* connection = peers->GetConnection(uint32_t(i));
        if (connection->IsInUse())
            connection->GetLink().SetTimeouts(enable, seconds);
    }
}

// The counterpart of ngSetAllConnectionTimeouts: this machine's own links stay as they are, and
// each receiver changes its link to this machine, capping a suspension at MaxSeconds.
void ngSendEnableTimeouts(bool enable, float seconds)
{
    ngMessage_LobbyEnableTimeouts message;
    message.m_enable = enable;
    message.m_seconds = seconds;
    ngPeerList* peers = ngPeerList::GetInstance();
    for (int32_t i = 0; peers && i < peers->GetConnectionCount(); ++i)
    {
        ngPeerConnection* connection = peers->GetConnection(uint32_t(i));
        if (connection->IsInUse())
            connection->Send(message);
    }
}

// ---------------------------------------------------------------------------------------------
// Talker list

void ngMessage_TalkerList::Serialise(ngChunkWriter& writer) const
{
    writer.WriteValue(m_talkerCount, 255);
    for (uint32_t i = 0; i < m_talkerCount && i < MaxTalkers; ++i)
        ngWriteUniqueId(writer, m_talkers[i]);
}

void ngMessage_TalkerList::Deserialise(ngChunkReader& reader)
{
    const uint32_t count = reader.ReadValue(255);
    if (!CountFits(reader, count, MaxTalkers))
        return;
    // The narrowing loses nothing, because CountFits has already limited the count to MaxTalkers.
    m_talkerCount = uint8_t(count);
    for (uint32_t i = 0; i < count; ++i)
        if (!ngReadUniqueId(reader, m_talkers[i]))
            return;
}

bool ngMessage_TalkerList::OnReceive(ngPeerConnectionId connection)
{
    ngVoiceController* voice = Voice();
    if (!voice)
        return false;
    // The whole list is checked before the controller sees any of it, so one entry from another
    // node rejects the message and no part of it is applied.
    for (uint32_t i = 0; i < m_talkerCount && i < MaxTalkers; ++i)
        if (!IsSendersPlayer(connection, m_talkers[i]))
            return Refused("ngMessage_TalkerList", connection, m_talkers[i]);
    voice->OnReceiveTalkerList(*this);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mute list

void ngMessage_MuteListChange::Serialise(ngChunkWriter& writer) const
{
    writer.WriteValue(m_listCount, 255);
    for (uint32_t l = 0; l < m_listCount && l < MaxLists; ++l)
    {
        const MuteList& list = m_lists[l];
        // One clamped length serves all three places where it is written. With two ids the list
        // goes out as owner, 16, sixteen id bytes, 2, two flags, 2.
        const uint32_t n = list.m_count < MaxIds ? list.m_count : MaxIds;
        writer.WriteValue(list.m_owner, 255);
        writer.WriteValue(8 * n, kListFull);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t b = 0; b < 8; ++b)
                writer.WriteValue(uint32_t(list.m_ids[i] >> (8 * b)) & 0xFFu, 255);
        writer.WriteValue(n, kListFull);
        for (uint32_t i = 0; i < n; ++i)
            writer.WriteValue(list.m_flags[i], 255);
        writer.WriteValue(n, 255);
    }
}

void ngMessage_MuteListChange::Deserialise(ngChunkReader& reader)
{
    const uint32_t lists = reader.ReadValue(255);
    if (!CountFits(reader, lists, MaxLists))
        return;
    m_listCount = uint8_t(lists);
    for (uint32_t l = 0; l < lists; ++l)
    {
        MuteList& list = m_lists[l];
        list.m_owner = uint8_t(reader.ReadValue(255));
        const uint32_t bytes = reader.ReadValue(kListFull);
        // This length counts bytes, not ids, so the limit is 8 * 16 = 128.
        if (!CountFits(reader, bytes, 8 * MaxIds))
            return;
        for (uint32_t b = 0; b < bytes; ++b)
        {
            const uint64_t byte = reader.ReadValue(255);
            uint64_t& id = list.m_ids[b / 8];
            const uint32_t shift = 8 * (b % 8);
            // Ids arrive lowest byte first. Byte 11 belongs to id 1 with a shift of 24 and
            // replaces bits 24 to 31. The old byte must be cleared first, because ids start as
            // 0xFFFFFFFF and an OR alone would leave those ones set.
            id = (id & ~(uint64_t(0xFF) << shift)) | (byte << shift);
        }
        const uint32_t flags = reader.ReadValue(kListFull);
        if (!CountFits(reader, flags, MaxIds))
            return;
        for (uint32_t f = 0; f < flags; ++f)
            list.m_flags[f] = uint8_t(reader.ReadValue(255));
        // The list's length is its last value; it must not name more ids than the arrays hold.
        const uint32_t n = reader.ReadValue(255);
        if (n > MaxIds)
        {
            reader.Refuse();
            return;
        }
        list.m_count = uint8_t(n);
    }
}

bool ngMessage_MuteListChange::OnReceive(ngPeerConnectionId connection)
{
    ngVoiceController* voice = Voice();
    if (!voice)
        return false;
    // The sender is matched against the owner of each list, not against the ids inside it.
    for (uint32_t l = 0; l < m_listCount && l < MaxLists; ++l)
        if (!IsSendersPlayer(connection, m_lists[l].m_owner))
            return Refused("ngMessage_MuteListChange", connection, m_lists[l].m_owner);
    voice->OnReceiveMuteListChange(*this);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Microphone changes

void ngMessage_MicrophoneChangeList::Serialise(ngChunkWriter& writer) const
{
    writer.WriteValue(m_changeCount, 255);
    for (uint32_t i = 0; i < m_changeCount && i < MaxChanges; ++i)
    {
        // The first of the pair is the player, which OnReceive checks against the sender; the
        // second goes to the voice controller as received.
        writer.WriteValue(m_changes[i][0], 255);
        writer.WriteValue(m_changes[i][1], 255);
    }
}

void ngMessage_MicrophoneChangeList::Deserialise(ngChunkReader& reader)
{
    const uint32_t count = reader.ReadValue(255);
    if (!CountFits(reader, count, MaxChanges))
        return;
    m_changeCount = uint8_t(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        m_changes[i][0] = uint8_t(reader.ReadValue(255));
        m_changes[i][1] = uint8_t(reader.ReadValue(255));
    }
}

bool ngMessage_MicrophoneChangeList::OnReceive(ngPeerConnectionId connection)
{
    ngVoiceController* voice = Voice();
    if (!voice)
        return false;
    // As with the other voice lists, a single pair for a player of another node rejects all the
    // changes.
    for (uint32_t i = 0; i < m_changeCount && i < MaxChanges; ++i)
        if (!IsSendersPlayer(connection, m_changes[i][0]))
            return Refused("ngMessage_MicrophoneChangeList", connection, m_changes[i][0]);
    voice->OnReceiveMicrophoneChangeList(*this);
    return true;
}
