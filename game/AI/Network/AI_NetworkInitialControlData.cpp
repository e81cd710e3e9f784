// The initial control data: its coding, the host's answer to a request and the client's taking
// of the host's table.

#include "AI/Network/AI_NetworkInitialControlData.h"

#include <bit>

#include "AI/Network/AI_NetworkControllerPool.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkMessageCoding.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_Trace.h"

NG_DEFINE_CHUNK(aiNetworkInitialControlData)

namespace
{
// Words are 32 bits: a count of them must fit the bytes left.
bool CanHoldWords(const ngChunkReader& reader, uint32_t count)
{
    // The bound keeps the product within 32 bits: 0x3FFFFFFF words are 0xFFFFFFFC bytes, while
    // 0x40000000 words would wrap to 0 bytes and pass any check.
    return count <= 0x3FFFFFFFu && reader.CanHold(count * 4u);
}

// -1 or an id of the entity table (any id while there is no table).
bool InEntityTable(int32_t id, bool noneAllowed)
{
    // Only a slot's player entity may be -1. The owned and spare lists are read with noneAllowed
    // false, so a -1 in them refuses the message.
    if (id == -1)
        return noneAllowed;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return id >= 0 && (entities == nullptr || id < entities->GetEntityCount());
}

bool ReadIds(ngChunkReader& reader, std::vector<int32_t>& ids, uint32_t count)
{
    // Checked before the resize, so the list never grows beyond what the bytes left could fill.
    if (!CanHoldWords(reader, count))
        return false;
    ids.resize(count, 0);
    for (int32_t& id : ids)
    {
        id = aiNetworkCoding_ReadInt(reader);
        if (!InEntityTable(id, false))
            return false;
    }
    return true;
}
} // namespace

// Copies slots until GetSlot answers null for an index, which ends the table. The clear lets one
// object be filled again without keeping old slots.
void aiNetworkInitialControlData::FillFromController(const aiNetworkController& controller)
{
    m_slots.clear();
    for (uint32_t i = 0; controller.GetSlot(i) != nullptr; ++i)
        m_slots.push_back(*controller.GetSlot(i));
    m_unassigned = controller.GetInactiveEntities();
}

void aiNetworkInitialControlData::Serialise(ngChunkWriter& writer) const
{
    // A longer list is cut to the slot count, and the cut number is what gets written, so the
    // reader never expects more slots than follow.
    const uint32_t slots = uint32_t(std::min<size_t>(m_slots.size(), size_t(aiNetwork_SlotCount)));
    aiNetworkCoding_WriteBounded(writer, slots, uint32_t(aiNetwork_SlotCount));
    // Both counts travel before any slot data. Deserialise reads the fields in exactly this order,
    // so a change here needs the same change there.
    aiNetworkCoding_WriteWord(writer, uint32_t(m_unassigned.size()));
    for (uint32_t s = 0; s < slots; ++s)
    {
        const aiNetworkPlayerSlot& slot = m_slots[s];
        aiNetworkCoding_WriteFlag(writer, slot.active);
        aiNetworkCoding_WriteInt(writer, slot.playerEntity);
        aiNetworkCoding_WriteFloat(writer, slot.slotTag);
        aiNetworkCoding_WriteWord(writer, uint32_t(slot.ownedEntities.size()));
        for (int32_t id : slot.ownedEntities)
            aiNetworkCoding_WriteInt(writer, id);
    }
    for (int32_t id : m_unassigned)
        aiNetworkCoding_WriteInt(writer, id);
}

void aiNetworkInitialControlData::Deserialise(ngChunkReader& reader)
{
    const aiNetworkControllerPool pool;
    const uint32_t slots = aiNetworkCoding_ReadBounded(reader, uint32_t(aiNetwork_SlotCount));
    const uint32_t unassigned = aiNetworkCoding_ReadWord(reader);
    // Each slot takes at least a flag and three words; the spare ids a word each.
    if (!CanHoldWords(reader, unassigned) || !CanHoldWords(reader, slots * 3u))
    {
        ngPrintf("aiNetworkInitialControlData refused: %u slots and %u spare aircraft cannot be in the data left\n",
                 slots, unassigned);
        reader.Refuse();
        return;
    }
    m_slots.assign(slots, aiNetworkPlayerSlot());
    for (aiNetworkPlayerSlot& slot : m_slots)
    {
        slot.active = aiNetworkCoding_ReadFlag(reader);
        slot.playerEntity = aiNetworkCoding_ReadInt(reader);
        slot.slotTag = aiNetworkCoding_ReadFloat(reader);
        const uint32_t owned = aiNetworkCoding_ReadWord(reader);
        // A slot may have no aircraft, hence true for the player entity. The owned ids are read
        // straight after their count, so the short circuit leaves them unread once the entity is
        // refused.
        if (!InEntityTable(slot.playerEntity, true) || !ReadIds(reader, slot.ownedEntities, owned))
        {
            ngPrintf("aiNetworkInitialControlData refused: a slot's ids are not those of the entity table\n");
            reader.Refuse();
            return;
        }
    }
    if (!ReadIds(reader, m_unassigned, unassigned))
    {
        ngPrintf("aiNetworkInitialControlData refused: the spare aircraft are not those of the entity table\n");
        reader.Refuse();
    }
}

// The host keeps its own table and ignores the message. A client takes it from the host's
// connection only; one from another peer is counted in notFromHost and dropped.
bool aiNetworkInitialControlData::OnReceive(ngPeerConnectionId connection)
{
    aiNetworkController* controller = aiNetworkController::GetInstance();
    if (aiNetwork_IsHost() || controller == nullptr)
        return false;
    ngPeerList* peers = ngPeerList::GetInstance();
    if (peers == nullptr || !peers->IsFromHost(connection))
    {
        ++aiNetworkMessages_GetCounts().notFromHost;
        ngPrintf("aiNetworkInitialControlData dropped: connection %d is not the host's\n", int(connection));
        return false;
    }
    return controller->OnReceiveInitialControlData(*this);
}

// ---------------------------------------------------------------------------
// The controller's side

void aiNetworkController::OnReceiveInitialControlDataRequest(ngPeerConnectionId connection)
{
    ngPrintf("aiNetworkController::OnReceiveInitialControlDataRequest called.\n");
    // Before the setup is complete there is no table worth sending, so the connection is
    // remembered in m_pendingControlRequests instead of being answered.
    if (!m_initialSetupComplete)
    {
        const aiNetworkControllerPool pool;
        // One entry a connection: a repeated request is answered once.
        if (std::find(m_pendingControlRequests.begin(), m_pendingControlRequests.end(), connection) ==
            m_pendingControlRequests.end())
            m_pendingControlRequests.push_back(connection);
        ngPrintf("aiNetworkController::OnReceiveInitialControlDataRequest. m_initialSetupComplete was false.\n");
        return;
    }
    // The connection may have gone since the request: the index, the in-use flag and the transport
    // peer are checked before the table is built.
    ngPeerList* peers = ngPeerList::GetInstance();
    ngPeerConnection* link =
        peers != nullptr && connection < peers->GetConnectionCount() ? peers->GetConnection(connection) : nullptr;
    if (link == nullptr || !link->IsInUse() || link->GetLink().GetTransportPeer() == nullptr)
        return;
    const aiNetworkControllerPool pool;
    aiNetworkInitialControlData data;
    data.FillFromController(*this);
    if (link->Send(data) != 0)
        ngPrintf("aiNetworkController::OnReceiveInitialControlDataRequest sent packet to peer.\n");
}

// Takes the table once. A table with more slots than this controller has, or one that comes after
// the setup is complete, is refused and changes nothing.
bool aiNetworkController::OnReceiveInitialControlData(const aiNetworkInitialControlData& data)
{
    ngPrintf("aiNetworkController::OnReceiveInitialControlData called. \n");
    if (data.m_slots.size() > m_slots.size() || m_initialSetupComplete)
        return false;
    {
        // The block ends the pool object's life before the control table is applied below.
        const aiNetworkControllerPool pool;
        for (size_t i = 0; i < data.m_slots.size(); ++i)
        {
            // Every field: those that do not travel come at their defaults.
            m_slots[i] = data.m_slots[i];
        }
        m_inactiveEntities = data.m_unassigned;
    }
    m_initialSetupComplete = true;
    ngPrintf("aiNetworkController::m_initialSetupComplete set to true \n");
    // Marked as waiting first, then tried at once. Without an entity manager the try returns false
    // and the mark stays set, so a later call of ApplyWaitingControlTable can still do the work.
    m_controlTableWaiting = true;
    if (!ApplyWaitingControlTable())
        ngPrintf("aiNetworkController: the control table waits for the mission's entities\n");
    return true;
}

bool aiNetworkController::ApplyWaitingControlTable()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (!m_controlTableWaiting || entities == nullptr)
        return false;
    // Cleared before the work, so one received table is applied once.
    m_controlTableWaiting = false;
    ApplyControlTable();
    TakeLocalPlayerAircraft();
    // The players who entered the game before the table came count from now on.
    meStatisticsCollector* statistics = meGameState::GetStatistics();
    // Only active slots with a player entity are registered; the slot number serves as the
    // player's number in the statistics.
    for (uint32_t slot = 0; statistics != nullptr && slot < m_slots.size(); ++slot)
        if (const aiEntity* entity = m_slots[slot].active && m_slots[slot].playerEntity >= 0
                                         ? entities->GetEntity(m_slots[slot].playerEntity)
                                         : nullptr)
            statistics->RegisterPlayer(int32_t(slot), entity->GetId(), int32_t(entity->team));
    return true;
}

// Goes through every entity, not only those the table names, so an entity that lost its owner is
// refreshed as well. Empty places in the entity table are skipped.
void aiNetworkController::ApplyControlTable()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const int32_t count = entities != nullptr ? entities->GetEntityCount() : 0;
    for (int32_t id = 0; id < count; ++id)
        if (aiEntity* entity = entities->GetEntity(id))
            aiNetwork_RefreshOwnership(*entity);
}
