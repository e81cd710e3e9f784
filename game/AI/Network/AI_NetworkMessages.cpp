/*
 * Carries game events between the machines of a network game. On the sender a message class copies
 * an event record into its fields, IsWritable tests the entity ids, and Serialise puts the fields
 * on the stream. On the receiver Deserialise reads them in the same order, and OnReceive checks
 * that the world and the named objects exist, checks the sender where the message belongs to one
 * controller or to the host, and hands the event to the game system concerned. State kept between
 * messages is the drop counters, the player entries waiting for the mission to load, and the
 * health resend marks.
 */
#include "AI/Network/AI_NetworkMessages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Damage/AI_EntityDamage.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "AI/Network/AI_NetworkGameHooks.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "AI/Player/AI_PlayerObjective.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Scripting/AI_Scripter.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/SkyDefences/AI_FlakBattery.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_Recycler.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsDatabase.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Trace.h"
#include "WeaponSystem/WS_GroundTurrets.h"

// Registration order of networked play (the registry numbers by name, not by this order).
NG_DEFINE_CHUNK(aiNetworkInitialControlDataRequest)
NG_DEFINE_CHUNK(NV_DamageEffect)
NG_DEFINE_CHUNK(NV_EntityDying)
NG_DEFINE_CHUNK(NV_EntityRespawn)
NG_DEFINE_CHUNK(NV_AceKillActivated)
NG_DEFINE_CHUNK(NV_AceKillStateChange)
NG_DEFINE_CHUNK(NV_ScriptMessage)
NG_DEFINE_CHUNK(NV_PlayerObjectiveStateChange)
NG_DEFINE_CHUNK(NV_RecycleEntities)
NG_DEFINE_CHUNK(NV_VariableReplicationUpdate)
NG_DEFINE_CHUNK(NV_FlakFire)
NG_DEFINE_CHUNK(NV_TurretTarget)
NG_DEFINE_CHUNK(NV_StatisticChangeBroadcast)
NG_DEFINE_CHUNK(NV_TeamStatisticChangeBroadcast)
NG_DEFINE_CHUNK(NV_StatisticsUpdate)
NG_DEFINE_CHUNK(NV_NetworkAuthorityTransfer)
NG_DEFINE_CHUNK(NV_NetworkSetRespawner)
NG_DEFINE_CHUNK(NV_NetworkPlayerEnteredGame)
NG_DEFINE_CHUNK(NV_NetworkPlayerLeftGame)
NG_DEFINE_CHUNK(NV_HostSignalStartGame)
NG_DEFINE_CHUNK(NV_TokenRequest)
NG_DEFINE_CHUNK(NV_PlayerControlledTurret)
NG_DEFINE_CHUNK(NV_NetworkTurretAimPoint)
NG_DEFINE_CHUNK(NV_NetworkGameOver)
NG_DEFINE_CHUNK(NV_NetworkMissionFailed)

aiNetworkMessageCounts& aiNetworkMessages_GetCounts()
{
    // One set of counters for the whole program: the sender checks and the entity table check
    // below add to it whenever they drop a message.
    static aiNetworkMessageCounts counts;
    return counts;
}

const ngDataChunk* const* aiNetworkMessages_GetClasses(uint32_t* count)
{
    // The table is kept by hand beside the definitions above. A new message class needs an entry
    // in both places, or callers that walk this table will not see it.
    static const ngDataChunk* const classes[] = {
        &aiNetworkInitialControlDataRequest::s_prototype, &NV_DamageEffect::s_prototype,
        &NV_EntityDying::s_prototype, &NV_EntityRespawn::s_prototype,
        &NV_AceKillActivated::s_prototype, &NV_AceKillStateChange::s_prototype,
        &NV_ScriptMessage::s_prototype, &NV_PlayerObjectiveStateChange::s_prototype,
        &NV_RecycleEntities::s_prototype, &NV_VariableReplicationUpdate::s_prototype,
        &NV_FlakFire::s_prototype, &NV_TurretTarget::s_prototype,
        &NV_StatisticChangeBroadcast::s_prototype, &NV_TeamStatisticChangeBroadcast::s_prototype,
        &NV_StatisticsUpdate::s_prototype, &NV_NetworkAuthorityTransfer::s_prototype,
        &NV_NetworkSetRespawner::s_prototype, &NV_NetworkPlayerEnteredGame::s_prototype,
        &NV_NetworkPlayerLeftGame::s_prototype, &NV_HostSignalStartGame::s_prototype,
        &NV_TokenRequest::s_prototype, &NV_PlayerControlledTurret::s_prototype,
        &NV_NetworkTurretAimPoint::s_prototype, &NV_NetworkGameOver::s_prototype,
        &NV_NetworkMissionFailed::s_prototype,
    };
    // The count is optional; a caller that passes null gets only the table.
    if (count != nullptr)
        *count = uint32_t(sizeof(classes) / sizeof(classes[0]));
    return classes;
}

namespace
{
aiEntity* MessageEntity(int32_t id)
{
    // Answers null both without an entity manager and for a negative id, so handlers can look up
    // an id of -1 straight from the stream and test only the result.
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr && id >= 0 ? entities->GetEntity(id) : nullptr;
}

// No entity manager, or the mission still loading: the receivers do nothing.
bool MessageWorldReady()
{
    // A missing game state counts as not loading, so the entity manager alone then decides.
    const meGameState* state = meGameState::GetInstance();
    return aiEntityManager::GetInstance() != nullptr && (state == nullptr || !state->IsLoading());
}

aiScriptManager* MessageScripts()
{
    // The scripts belong to the running mission, so this is null between missions and the script
    // handlers drop their message.
    aiMission* mission = aiMission::GetInstance();
    return mission != nullptr ? &mission->GetScriptManager() : nullptr;
}

ngPeerNodeId SenderNode(ngPeerConnectionId connection)
{
    // An unknown connection gives ngInvalidId, which the checks below treat as a sender that
    // controls nothing.
    ngPeerList* peers = ngPeerList::GetInstance();
    const ngPeerConnection* link = peers != nullptr ? peers->GetConnection(connection) : nullptr;
    return link != nullptr ? link->m_peerNodeId : ngInvalidId;
}

// The machine that sent on the connection controls one of the entities; the host also passes
// chunks on for the nodes it routes, so what comes from the host is taken. An entity no slot
// owns is the host's.
bool FromController(const char* message, ngPeerConnectionId connection, int32_t first, int32_t second = -1)
{
    aiNetworkController* controller = aiNetworkController::GetInstance();
    const ngPeerNodeId sender = SenderNode(connection);
    // Node 0 is the host. This test comes before the controller is used, so host messages pass
    // even when there is no controller.
    if (sender == 0)
        return true;
    // Either entity is enough. When node 3 reports damage from its aircraft 12 to aircraft 40, the
    // source matches and the message passes, and node 5 flying aircraft 40 could send the same
    // report. An id of -1 is skipped, which is what the default second argument relies on.
    for (int32_t entity : {first, second})
        if (entity >= 0 && controller != nullptr && sender != ngInvalidId &&
            controller->GetEntityOwnerPeerNode(entity) == sender)
            return true;
    // Reached only when no entity matched, so the counter and the trace line cover every drop made
    // by this check.
    ++aiNetworkMessages_GetCounts().notFromController;
    ngPrintf("%s dropped: node %d on connection %d controls neither entity %d nor %d\n", message, int(sender),
             int(connection), int(first), int(second));
    return false;
}

bool FromHost(const char* message, ngPeerConnectionId connection)
{
    ngPeerList* peers = ngPeerList::GetInstance();
    // A machine that is itself the host never accepts a host message here: the host acts on its
    // own decisions directly and has no host above it.
    if (peers != nullptr && peers->IsFromHost(connection) && !aiNetwork_IsHost())
        return true;
    ++aiNetworkMessages_GetCounts().notFromHost;
    ngPrintf("%s dropped: connection %d is not the host's\n", message, int(connection));
    return false;
}

template <size_t N>
void CopyText(char (&field)[N], const char* text, size_t capacity)
{
    // The limit is the smaller of the destination and the source capacity, so neither buffer is
    // overrun when the two sizes differ. The capacity must be at least 1, because one place is set
    // aside for the terminator.
    const size_t limit = std::min(N, capacity);
    const size_t length = text != nullptr ? strnlen(text, limit - 1) : 0;
    std::memcpy(field, text, length);
    // The rest of the field is zeroed, which both terminates the text and leaves no old characters
    // behind it.
    std::memset(field + length, 0, N - length);
}

void CopyEntities(int32_t* to, const int32_t* from)
{
    // Copies up to and including the first -1. Entries after it keep whatever the destination
    // held, so readers of a list must stop at the -1; a list of 64 ids has none and is copied
    // whole.
    for (int32_t i = 0; i < aiNetworkEntity_ListLength; ++i)
    {
        to[i] = from[i];
        if (from[i] == -1)
            break;
    }
}

bool EntitiesWritable(std::initializer_list<int32_t> ids)
{
    bool writable = true;
    // The check stands to the left of the && so that it runs for every id. With the operands
    // swapped, the first bad id would silence the error report for the ones after it.
    for (int32_t id : ids)
        writable = aiNetworkCoding_CheckEntity(id) && writable;
    return writable;
}
} // namespace

// ---------------------------------------------------------------------------
// Damage

void aiNetworkDamageFields::FromRecord(const evEvent_DamageEffect& record)
{
    m_source = record.m_source;
    m_target = record.m_target;
    m_amount = record.m_amount;
    m_localSpaceImpactPoint = record.m_localSpaceImpactPoint;
    m_flags = record.m_flags;
    m_weaponType = record.m_weaponType;
}

void aiNetworkDamageFields::ToRecord(evEvent_DamageEffect& record) const
{
    // The record has to be cleared first, because only the six fields below travel and the rest
    // would otherwise keep the caller's old content.
    record.Clear();
    record.m_source = m_source;
    record.m_target = m_target;
    record.m_amount = m_amount;
    record.m_localSpaceImpactPoint = m_localSpaceImpactPoint;
    record.m_flags = m_flags;
    record.m_weaponType = m_weaponType;
}

bool aiNetworkDamageFields::IsWritable() const
{
    return EntitiesWritable({m_source, m_target});
}

void aiNetworkDamageFields::Write(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteEntity(writer, m_source);
    aiNetworkCoding_WriteEntity(writer, m_target);
    // The amount and the impact point are changed by this const method: the coding stores the
    // decoded value back, so those members are mutable. The sender's message then holds the same
    // numbers the receivers will compute, and an amount above 10000 is not expected by the
    // quantiser's range.
    aiNetworkCoding_WriteQuantised(writer, m_amount, aiNetworkCoding_AmountQuantiser());
    aiNetworkCoding_WriteVector(writer, m_localSpaceImpactPoint, aiNetworkCoding_ImpactQuantiser());
    // Masking before the write keeps the value within the nine bits that the maximum of 511
    // allows; the reader must use the same 511.
    aiNetworkCoding_WriteBounded(writer, m_flags & evDamageFlags_Mask, 511);
    // Weapon types outside 0 to 10 are moved to the nearest end, so -1 goes as 0 and 14 goes as
    // 10. A new weapon type needs a larger maximum here and in Read.
    aiNetworkCoding_WriteBounded(writer, uint32_t(std::clamp(m_weaponType, 0, 10)), 10);
}

void aiNetworkDamageFields::Read(ngChunkReader& reader)
{
    // Same fields, order and maxima as Write. A changed maximum on one side would shift every
    // field that follows, including those of a dying message that holds this block.
    m_source = aiNetworkCoding_ReadEntity(reader);
    m_target = aiNetworkCoding_ReadEntity(reader);
    m_amount = aiNetworkCoding_ReadQuantised(reader, aiNetworkCoding_AmountQuantiser());
    m_localSpaceImpactPoint = aiNetworkCoding_ReadVector(reader, aiNetworkCoding_ImpactQuantiser());
    m_flags = aiNetworkCoding_ReadBounded(reader, 511);
    m_weaponType = int32_t(aiNetworkCoding_ReadBounded(reader, 10));
}

NV_DamageEffect::NV_DamageEffect(const evEvent_DamageEffect& record)
{
    // Set for this message in its constructor, as for flak fire and turret targets; the other
    // constructors here leave the delivery at its default.
    m_delivery = ngDelivery_Sequenced;
    FromRecord(record);
}

bool NV_DamageEffect::OnReceive(ngPeerConnectionId connection)
{
    if (!MessageWorldReady())
        return false;
    // The target must exist on this machine. The source is not looked up, since damage can name
    // none.
    if (MessageEntity(m_target) == nullptr)
        return false;
    // The attacker's machine and the victim's machine may both report damage, so both ids are
    // offered to the check.
    if (!FromController("NV_DamageEffect", connection, m_source, m_target))
        return false;
    evEvent_DamageEffect record;
    ToEvent(record);
    return aiEntityDamage_ReceiveNetworkDamage(record);
}

// ---------------------------------------------------------------------------
// Dying and respawn

NV_EntityDying::NV_EntityDying(const evEvent_EntityDying& record)
    : m_target(record.m_target), m_targetTeam(record.m_targetTeam), m_deathTypeIndex(record.m_deathTypeIndex),
      m_time(record.m_time)
{
    // The fatal blow travels inside this message with the same coding as a damage message, so its
    // amount and impact point are quantised in the same way.
    m_fatalDamage.FromRecord(record.m_fatalDamage);
}

void NV_EntityDying::ToEvent(evEvent_EntityDying& record) const
{
    record = evEvent_EntityDying();
    record.m_target = m_target;
    record.m_targetTeam = m_targetTeam;
    record.m_deathTypeIndex = m_deathTypeIndex;
    m_fatalDamage.ToRecord(record.m_fatalDamage);
    // Experience does not travel. It is set to -1 on the receiver in place of a value from the
    // sender.
    record.m_experience = -1;
    record.m_time = m_time;
}

bool NV_EntityDying::IsWritable() const
{
    // The target is tested first, and the damage block's two ids are tested only if it passes.
    return EntitiesWritable({m_target}) && m_fatalDamage.IsWritable();
}

void NV_EntityDying::Serialise(ngChunkWriter& writer) const
{
    // The team and the death type go as full signed words, so negative values survive; only the
    // entity ids use the shorter entity coding.
    aiNetworkCoding_WriteEntity(writer, m_target);
    aiNetworkCoding_WriteInt(writer, m_targetTeam);
    aiNetworkCoding_WriteInt(writer, m_deathTypeIndex);
    m_fatalDamage.Write(writer);
    aiNetworkCoding_WriteFloat(writer, m_time);
}

void NV_EntityDying::Deserialise(ngChunkReader& reader)
{
    m_target = aiNetworkCoding_ReadEntity(reader);
    m_targetTeam = aiNetworkCoding_ReadInt(reader);
    m_deathTypeIndex = aiNetworkCoding_ReadInt(reader);
    m_fatalDamage.Read(reader);
    m_time = aiNetworkCoding_ReadFloat(reader);
}

bool NV_EntityDying::OnReceive(ngPeerConnectionId connection)
{
    if (!MessageWorldReady())
        return false;
    const aiEntity* target = MessageEntity(m_target);
    if (target == nullptr)
        return false;
    // Taken before the record is applied, because applying it can change the entity's state. The
    // same answer is passed on below, so the damage code knows whether the dying entity is this
    // machine's own.
    const bool controlledHere = aiNetwork_IsEntityControlledHere(*target);
    // The sender is looked at only for an entity that is simulated elsewhere and still alive here.
    // For one already dead or dying the message goes on without adding to the drop counters.
    if (!controlledHere && !target->IsDeadOrDying() && !FromController("NV_EntityDying", connection, m_target))
        return false;
    evEvent_EntityDying record;
    ToEvent(record);
    return aiEntityDamage_ReceiveNetworkDying(record, controlledHere);
}

NV_EntityRespawn::NV_EntityRespawn(const evEvent_EntityRespawn& record)
    : m_source(record.entityId), m_informationalOnly(record.informationalOnly != 0), m_spawner(record.spawnerId)
{
}

void NV_EntityRespawn::ToEvent(evEvent_EntityRespawn& record) const
{
    // The record is reset to its defaults first, since only three of its fields come from the
    // message.
    record = evEvent_EntityRespawn();
    record.entityId = m_source;
    record.informationalOnly = m_informationalOnly ? 1 : 0;
    record.spawnerId = m_spawner;
}

bool NV_EntityRespawn::IsWritable() const
{
    return EntitiesWritable({m_source});
}

void NV_EntityRespawn::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteEntity(writer, m_source);
    aiNetworkCoding_WriteFlag(writer, m_informationalOnly);
    aiNetworkCoding_WriteInt(writer, m_spawner);
}

void NV_EntityRespawn::Deserialise(ngChunkReader& reader)
{
    m_source = aiNetworkCoding_ReadEntity(reader);
    m_informationalOnly = aiNetworkCoding_ReadFlag(reader);
    m_spawner = aiNetworkCoding_ReadInt(reader);
}

bool NV_EntityRespawn::OnReceive(ngPeerConnectionId connection)
{
    if (!MessageWorldReady())
        return false;
    aiEntity* entity = MessageEntity(m_source);
    if (entity == nullptr)
        return false;
    // The machine that controls an entity decides its respawn, so a request from outside is only
    // traced. Without this a late or echoed message could respawn an aircraft its owner is already
    // flying.
    if (aiNetwork_IsEntityControlledHere(*entity))
    {
        ngPrintf("NV_EntityRespawn::OnReceive: ignored incoming request from connection %d to respawn entity %d\n",
                 int(connection), int(m_source));
        return false;
    }
    if (!FromController("NV_EntityRespawn", connection, m_source))
        return false;
    // A player aircraft takes its player's team on every machine, as the owner's own respawn
    // gave it there: a lobby team other than the aircraft's placed side (a 16-player team game
    // puts half the joiners on the Allies in Axis aircraft) stayed on the other machines' copies.
    if (aiNetworkController* controller = aiNetworkController::GetInstance())
        controller->RefreshPlayerTeam(*entity);
    // The event is built after the team refresh, and the entity respawns last, when its team is
    // already the player's.
    evEvent_EntityRespawn record;
    ToEvent(record);
    entity->OnRespawn(record);
    return true;
}

// ---------------------------------------------------------------------------
// Ace kills

NV_AceKillActivated::NV_AceKillActivated(const evEvent_AceKillActivated& record)
    : m_source(record.playerId), m_target(record.targetId), m_timeScale(record.charge), m_sendTime(record.slowMotion),
      m_type(uint32_t(std::clamp(record.value, 0, 3))), m_position(aiAceKill_GetActivatedPosition(record))
{
}

void NV_AceKillActivated::ToEvent(evEvent_AceKillActivated& record) const
{
    // The record's field names differ from what they carry here: charge holds the time scale,
    // slowMotion the send time and value the event type. The constructor reads the same fields, so
    // the two must be changed together.
    record = evEvent_AceKillActivated();
    record.playerId = m_source;
    record.targetId = m_target;
    record.charge = m_timeScale;
    record.slowMotion = m_sendTime;
    record.value = int32_t(m_type);
    // The record stores the position as integers, so the bit pattern of each float is kept and
    // nothing is rounded. A plain conversion would cut 12.75 to 12.
    record.values[0] = std::bit_cast<int32_t>(m_position.x);
    record.values[1] = std::bit_cast<int32_t>(m_position.y);
    record.values[2] = std::bit_cast<int32_t>(m_position.z);
}

bool NV_AceKillActivated::IsWritable() const
{
    return EntitiesWritable({m_source, m_target});
}

void NV_AceKillActivated::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteEntity(writer, m_source);
    aiNetworkCoding_WriteEntity(writer, m_target);
    aiNetworkCoding_WriteFloat(writer, m_timeScale);
    aiNetworkCoding_WriteFloat(writer, m_sendTime);
    // The constructor clamps the type to 0 to 3, which keeps it within this maximum.
    aiNetworkCoding_WriteBounded(writer, m_type, 3);
    // The position is quantised in place, so after sending, the message holds the position the
    // receivers will get.
    aiNetworkCoding_WriteVector(writer, m_position, aiNetworkCoding_PositionQuantiser());
}

void NV_AceKillActivated::Deserialise(ngChunkReader& reader)
{
    m_source = aiNetworkCoding_ReadEntity(reader);
    m_target = aiNetworkCoding_ReadEntity(reader);
    m_timeScale = aiNetworkCoding_ReadFloat(reader);
    m_sendTime = aiNetworkCoding_ReadFloat(reader);
    m_type = aiNetworkCoding_ReadBounded(reader, 3);
    m_position = aiNetworkCoding_ReadVector(reader, aiNetworkCoding_PositionQuantiser());
}

bool NV_AceKillActivated::OnReceive(ngPeerConnectionId connection)
{
    if (!MessageWorldReady())
        return false;
    // Both the attacker and the victim must exist here, and the attacker must be simulated by
    // another machine: an ace kill by an aircraft flown here has already been started locally and
    // must not be started again.
    const aiEntity* source = MessageEntity(m_source);
    aiEKZManager* killZone = aiEKZManager::GetInstance();
    if (source == nullptr || MessageEntity(m_target) == nullptr || !aiNetwork_IsRemotelySimulated(source) ||
        killZone == nullptr)
        return false;
    // Only the attacker's controller may announce the kill, so the target is not offered to the
    // check.
    if (!FromController("NV_AceKillActivated", connection, m_source))
        return false;
    // The kill zone manager has its own message type; the names change here, the time scale
    // becoming the minimum scale and the send time the start time.
    aiEKZActivatedMessage message;
    message.attackerId = m_source;
    message.victimId = m_target;
    message.minimumScale = m_timeScale;
    message.startTime = m_sendTime;
    message.eventType = int32_t(m_type);
    message.bubbleCentre[0] = m_position.x;
    message.bubbleCentre[1] = m_position.y;
    message.bubbleCentre[2] = m_position.z;
    return killZone->ApplyAceKillActivated(message);
}

// State and target type are clamped to the maxima that Serialise uses, so a state of 9 goes as 7
// and a negative one as 0.
NV_AceKillStateChange::NV_AceKillStateChange(const evEvent_AceKillStateChange& record)
    : m_source(record.playerId), m_target(record.targetId), m_newState(uint32_t(std::clamp(record.state, 0, 7))),
      m_sendTime(record.networkTime), m_timeScale(record.value), m_targetType(uint32_t(std::clamp(record.extra, 0, 8)))
{
}

void NV_AceKillStateChange::ToEvent(evEvent_AceKillStateChange& record) const
{
    record = evEvent_AceKillStateChange();
    record.playerId = m_source;
    record.targetId = m_target;
    record.state = int32_t(m_newState);
    record.networkTime = m_sendTime;
    record.value = m_timeScale;
    record.extra = int32_t(m_targetType);
}

bool NV_AceKillStateChange::IsWritable() const
{
    return EntitiesWritable({m_source, m_target});
}

void NV_AceKillStateChange::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteEntity(writer, m_source);
    aiNetworkCoding_WriteEntity(writer, m_target);
    // The maxima 7 and 8 appear in the constructor, here and in Deserialise; a new state or target
    // type needs all three changed.
    aiNetworkCoding_WriteBounded(writer, m_newState, 7);
    aiNetworkCoding_WriteFloat(writer, m_sendTime);
    aiNetworkCoding_WriteFloat(writer, m_timeScale);
    aiNetworkCoding_WriteBounded(writer, m_targetType, 8);
}

void NV_AceKillStateChange::Deserialise(ngChunkReader& reader)
{
    m_source = aiNetworkCoding_ReadEntity(reader);
    m_target = aiNetworkCoding_ReadEntity(reader);
    m_newState = aiNetworkCoding_ReadBounded(reader, 7);
    m_sendTime = aiNetworkCoding_ReadFloat(reader);
    m_timeScale = aiNetworkCoding_ReadFloat(reader);
    m_targetType = aiNetworkCoding_ReadBounded(reader, 8);
}

bool NV_AceKillStateChange::OnReceive(ngPeerConnectionId connection)
{
    if (!MessageWorldReady())
        return false;
    // Unlike the activation, the target is not required to exist here, so a change of state still
    // reaches the manager when the victim is gone.
    const aiEntity* source = MessageEntity(m_source);
    aiEKZManager* killZone = aiEKZManager::GetInstance();
    if (source == nullptr || !aiNetwork_IsRemotelySimulated(source) || killZone == nullptr)
        return false;
    if (!FromController("NV_AceKillStateChange", connection, m_source))
        return false;
    aiEKZStateChangeMessage message;
    message.attackerId = m_source;
    message.victimId = m_target;
    message.state = int32_t(m_newState);
    message.startTime = m_sendTime;
    message.minimumScale = m_timeScale;
    message.targetType = int32_t(m_targetType);
    return killZone->ApplyAceKillStateChange(message);
}

// ---------------------------------------------------------------------------
// Scripts, objectives, recyclers, replicated values

NV_ScriptMessage::NV_ScriptMessage(const evEvent_ScriptMessage& record) : m_target(record.targetId)
{
    // Texts too long for the message field are cut, and the field is always terminated.
    CopyText(m_event, record.eventName, sizeof(record.eventName));
    CopyText(m_args, record.arguments, sizeof(record.arguments));
}

void NV_ScriptMessage::ToEvent(evEvent_ScriptMessage& record) const
{
    record = evEvent_ScriptMessage();
    record.targetId = m_target;
    CopyText(record.eventName, m_event, sizeof(m_event));
    CopyText(record.arguments, m_args, sizeof(m_args));
}

void NV_ScriptMessage::Serialise(ngChunkWriter& writer) const
{
    // The target is a scripter, not an entity, so its id goes as a full signed word without the
    // limit of 766.
    aiNetworkCoding_WriteInt(writer, m_target);
    aiNetworkCoding_WriteText(writer, m_event, sizeof(m_event));
    aiNetworkCoding_WriteText(writer, m_args, sizeof(m_args));
}

void NV_ScriptMessage::Deserialise(ngChunkReader& reader)
{
    m_target = aiNetworkCoding_ReadInt(reader);
    // The arguments are read only if the event name was. After a refusal the rest of the packet is
    // dropped, so there is nothing left to read.
    if (aiNetworkCoding_ReadText(reader, m_event, sizeof(m_event)))
        aiNetworkCoding_ReadText(reader, m_args, sizeof(m_args));
}

bool NV_ScriptMessage::OnReceive(ngPeerConnectionId)
{
    aiScriptManager* scripts = MessageScripts();
    // An id of -1 names no scripter, so such a message is not applied.
    if (!MessageWorldReady() || scripts == nullptr || m_target == -1)
        return false;
    aiScripter* scripter = scripts->FindScripter(m_target);
    // The event counts as received only if the scripter exists and its script handled it.
    return scripter != nullptr && scripts->OnScripterNetworkEvent(*scripter, m_event, m_args);
}

NV_PlayerObjectiveStateChange::NV_PlayerObjectiveStateChange(const evEvent_PlayerObjectiveStateChange& record)
    : m_objectiveId(record.objectiveId), m_newState(record.state)
{
}

void NV_PlayerObjectiveStateChange::ToEvent(evEvent_PlayerObjectiveStateChange& record) const
{
    // Both of the record's fields set here are overwritten, without a reset of the record
    // beforehand.
    record.objectiveId = m_objectiveId;
    record.state = m_newState;
}

void NV_PlayerObjectiveStateChange::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteInt(writer, m_objectiveId);
    aiNetworkCoding_WriteInt(writer, m_newState);
}

void NV_PlayerObjectiveStateChange::Deserialise(ngChunkReader& reader)
{
    m_objectiveId = aiNetworkCoding_ReadInt(reader);
    m_newState = aiNetworkCoding_ReadInt(reader);
}

bool NV_PlayerObjectiveStateChange::OnReceive(ngPeerConnectionId connection)
{
    aiScriptManager* scripts = MessageScripts();
    if (!MessageWorldReady() || scripts == nullptr || m_objectiveId == -1)
        return false;
    // Objective states are the host's to decide. The check runs after the tests above, so a
    // message that arrives during loading is not counted as coming from the wrong sender.
    if (!FromHost("NV_PlayerObjectiveStateChange", connection))
        return false;
    return aiPlayerObjective_ApplyNetworkState(*scripts, m_objectiveId, m_newState);
}

NV_RecycleEntities::NV_RecycleEntities(const evEvent_RecycleEntities& record)
    : m_recyclerId(record.recyclerId), m_prototypeIndex(record.recyclerSlot), m_squadId(record.id),
      m_ownerPlayerIndex(record.countLimit), m_formation(record.secondId), m_logicPropertiesIndex(record.callerValue)
{
    // The member list above maps general record fields to their use here, such as countLimit to
    // the owner's player index and secondId to the formation; ToEvent reverses the same mapping.
    CopyEntities(m_entities, record.entityIds);
}

void NV_RecycleEntities::ToEvent(evEvent_RecycleEntities& record) const
{
    record = evEvent_RecycleEntities();
    record.recyclerId = m_recyclerId;
    record.recyclerSlot = m_prototypeIndex;
    record.id = m_squadId;
    record.countLimit = m_ownerPlayerIndex;
    record.secondId = m_formation;
    record.callerValue = m_logicPropertiesIndex;
    CopyEntities(record.entityIds, m_entities);
}

void NV_RecycleEntities::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteInt(writer, m_recyclerId);
    // The prototype index is a byte sent as a word, and the cast in Deserialise brings it back to
    // a byte.
    aiNetworkCoding_WriteWord(writer, m_prototypeIndex);
    aiNetworkCoding_WriteInt(writer, m_squadId);
    aiNetworkCoding_WriteInt(writer, m_ownerPlayerIndex);
    aiNetworkCoding_WriteInt(writer, m_formation);
    aiNetworkCoding_WriteInt(writer, m_logicPropertiesIndex);
    // The list goes last. Its length varies, and a refused list then costs no other field of the
    // message.
    aiNetworkCoding_WriteEntityList(writer, m_entities);
}

void NV_RecycleEntities::Deserialise(ngChunkReader& reader)
{
    m_recyclerId = aiNetworkCoding_ReadInt(reader);
    m_prototypeIndex = uint8_t(aiNetworkCoding_ReadWord(reader));
    m_squadId = aiNetworkCoding_ReadInt(reader);
    m_ownerPlayerIndex = aiNetworkCoding_ReadInt(reader);
    m_formation = aiNetworkCoding_ReadInt(reader);
    m_logicPropertiesIndex = aiNetworkCoding_ReadInt(reader);
    aiNetworkCoding_ReadEntityList(reader, m_entities);
}

bool NV_RecycleEntities::OnReceive(ngPeerConnectionId)
{
    aiScriptManager* scripts = MessageScripts();
    if (!MessageWorldReady() || scripts == nullptr || m_recyclerId == -1)
        return false;
    // The message is turned back into the event record, so the recycler can apply a remote
    // recycling from the same data the sender recorded.
    evEvent_RecycleEntities record;
    ToEvent(record);
    return aiRecycler_ApplyNetworkRecord(*scripts, record);
}

NV_VariableReplicationUpdate::NV_VariableReplicationUpdate(const char* text)
{
    // The text is limited by the field itself, terminator included; anything longer is cut.
    CopyText(m_data, text, sizeof(m_data));
}

void NV_VariableReplicationUpdate::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteText(writer, m_data, sizeof(m_data));
}

void NV_VariableReplicationUpdate::Deserialise(ngChunkReader& reader)
{
    aiNetworkCoding_ReadText(reader, m_data, sizeof(m_data));
}

bool NV_VariableReplicationUpdate::OnReceive(ngPeerConnectionId connection)
{
    // Tests the script manager alone, not the loading state, because the values go straight to a
    // script function and to no entity.
    if (aiScriptManager::GetInstance() == nullptr)
        return false;
    if (!FromHost("NV_VariableReplicationUpdate", connection))
        return false;
    // The whole text is handed to the script as one string argument; its format is the script's
    // concern and is not examined here.
    return aiScriptManager_CallFunction("Network_ReceiveReplicatedValues", "s", m_data);
}

// ---------------------------------------------------------------------------
// Flak and turrets

NV_FlakFire::NV_FlakFire(const evEvent_FlakFire& record)
    : m_batteryId(record.batteryId), m_targetId(record.targetId), m_timeToFire(record.arrivalTime),
      m_shotsToFire(record.shots)
{
    m_delivery = ngDelivery_Sequenced;
}

void NV_FlakFire::ToEvent(evEvent_FlakFire& record) const
{
    record.batteryId = m_batteryId;
    record.targetId = m_targetId;
    record.arrivalTime = m_timeToFire;
    record.shots = m_shotsToFire;
}

bool NV_FlakFire::IsWritable() const
{
    return EntitiesWritable({m_targetId});
}

void NV_FlakFire::Serialise(ngChunkWriter& writer) const
{
    // The battery id is not an entity id, so it goes as a full word; the target uses the entity
    // coding and may be none.
    aiNetworkCoding_WriteInt(writer, m_batteryId);
    aiNetworkCoding_WriteEntity(writer, m_targetId);
    aiNetworkCoding_WriteFloat(writer, m_timeToFire);
    aiNetworkCoding_WriteInt(writer, m_shotsToFire);
}

void NV_FlakFire::Deserialise(ngChunkReader& reader)
{
    m_batteryId = aiNetworkCoding_ReadInt(reader);
    m_targetId = aiNetworkCoding_ReadEntity(reader);
    m_timeToFire = aiNetworkCoding_ReadFloat(reader);
    m_shotsToFire = aiNetworkCoding_ReadInt(reader);
}

bool NV_FlakFire::OnReceive(ngPeerConnectionId connection)
{
    if (!MessageWorldReady() || m_batteryId == -1 || aiFlakBatteries_Find(m_batteryId) == nullptr)
        return false;
    // Batteries belong to no player: the host fires them.
    if (!FromHost("NV_FlakFire", connection))
        return false;
    // The record is left as constructed apart from the four fields that ToEvent sets, which are
    // the ones this message carries.
    evEvent_FlakFire record;
    ToEvent(record);
    return aiFlakBattery_ApplyNetworkFlakFire(record);
}

NV_TurretTarget::NV_TurretTarget(const evEvent_TurretTarget& record)
    : m_entityId(record.ownerId), m_turretIndex(record.turretIndex), m_targetId(record.targetId)
{
    m_delivery = ngDelivery_Sequenced;
}

void NV_TurretTarget::ToEvent(evEvent_TurretTarget& record) const
{
    record.ownerId = m_entityId;
    record.turretIndex = m_turretIndex;
    record.targetId = m_targetId;
}

bool NV_TurretTarget::IsWritable() const
{
    return EntitiesWritable({m_entityId, m_targetId});
}

void NV_TurretTarget::Serialise(ngChunkWriter& writer) const
{
    // The owner comes first, then the turret's index on that owner, then its target. The index
    // goes as a full word, and its range is tested only on receipt against the turrets the owner
    // has here.
    aiNetworkCoding_WriteEntity(writer, m_entityId);
    aiNetworkCoding_WriteInt(writer, m_turretIndex);
    aiNetworkCoding_WriteEntity(writer, m_targetId);
}

void NV_TurretTarget::Deserialise(ngChunkReader& reader)
{
    m_entityId = aiNetworkCoding_ReadEntity(reader);
    m_turretIndex = aiNetworkCoding_ReadInt(reader);
    m_targetId = aiNetworkCoding_ReadEntity(reader);
}

bool NV_TurretTarget::OnReceive(ngPeerConnectionId connection)
{
    aiQueryManager* queries = aiQueryManager::GetInstance();
    // Looking the entity up before the readiness test is harmless, since the lookup copes with a
    // missing manager. The index must lie within the owner's turrets: with 4 turrets, 0 to 3 pass
    // and 4 is dropped.
    const aiEntity* entity = MessageEntity(m_entityId);
    if (!MessageWorldReady() || queries == nullptr || entity == nullptr || m_turretIndex < 0 ||
        m_turretIndex >= wsTurrets_Count(*entity))
        return false;
    if (!FromController("NV_TurretTarget", connection, m_entityId))
        return false;
    // The target is passed on without a lookup, so -1 can be used to say that the turret has no
    // target.
    queries->SetTurretTargetEntity(m_entityId, m_turretIndex, m_targetId);
    return true;
}

NV_TokenRequest::NV_TokenRequest(const evEvent_TokenRequest& record)
    : m_requesterId(record.requesterId), m_targetId(record.targetId), m_attackToken(record.attack != 0),
      m_type(record.action)
{
}

void NV_TokenRequest::ToEvent(evEvent_TokenRequest& record) const
{
    // The record keeps the token kind as an integer, 1 for an attack token and 0 otherwise, while
    // the message needs only a flag.
    record = evEvent_TokenRequest();
    record.requesterId = m_requesterId;
    record.targetId = m_targetId;
    record.attack = m_attackToken ? 1 : 0;
    record.action = m_type;
}

bool NV_TokenRequest::IsWritable() const
{
    return EntitiesWritable({m_requesterId, m_targetId});
}

void NV_TokenRequest::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteEntity(writer, m_requesterId);
    aiNetworkCoding_WriteEntity(writer, m_targetId);
    aiNetworkCoding_WriteFlag(writer, m_attackToken);
    // The action is 0 for a request, 1 for a release and 2 for the release of all the requester's
    // tokens.
    aiNetworkCoding_WriteWord(writer, m_type);
}

void NV_TokenRequest::Deserialise(ngChunkReader& reader)
{
    m_requesterId = aiNetworkCoding_ReadEntity(reader);
    m_targetId = aiNetworkCoding_ReadEntity(reader);
    m_attackToken = aiNetworkCoding_ReadFlag(reader);
    m_type = uint8_t(aiNetworkCoding_ReadWord(reader));
}

bool NV_TokenRequest::OnReceive(ngPeerConnectionId connection)
{
    aiTokenSystem* tokens = aiTokenSystem::GetInstance();
    if (!MessageWorldReady() || tokens == nullptr || MessageEntity(m_requesterId) == nullptr)
        return false;
    // Releasing everything needs no target, so only actions 0 and 1 must name an entity that
    // exists here. Actions above 2 are dropped, which makes the last branch below mean exactly 2.
    if (m_type > 2 || (m_type != 2 && MessageEntity(m_targetId) == nullptr))
        return false;
    if (!FromController("NV_TokenRequest", connection, m_requesterId))
        return false;
    // The token system numbers the kinds the other way round from the flag: an attack token is
    // kind 0 and the other is kind 1.
    const int32_t kind = m_attackToken ? 0 : 1;
    if (m_type == 0)
        tokens->RequestToken(m_requesterId, m_targetId, kind);
    else if (m_type == 1)
        tokens->ReleaseToken(m_requesterId, m_targetId, kind);
    else
        tokens->ReleaseAllTokens(m_requesterId);
    return true;
}

bool NV_PlayerControlledTurret::IsWritable() const
{
    return EntitiesWritable({m_entityId});
}

void NV_PlayerControlledTurret::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteEntity(writer, m_entityId);
    aiNetworkCoding_WriteFlag(writer, m_manualControl);
}

void NV_PlayerControlledTurret::Deserialise(ngChunkReader& reader)
{
    m_entityId = aiNetworkCoding_ReadEntity(reader);
    m_manualControl = aiNetworkCoding_ReadFlag(reader);
}

bool NV_PlayerControlledTurret::OnReceive(ngPeerConnectionId connection)
{
    const aiEntity* entity = MessageEntity(m_entityId);
    // An entity without turrets has nothing to man, so the message is dropped before the sender is
    // checked.
    if (!MessageWorldReady() || entity == nullptr || wsTurrets_Count(*entity) == 0)
        return false;
    if (!FromController("NV_PlayerControlledTurret", connection, m_entityId))
        return false;
    // The turrets' manual-control mark is each record's player-manned byte.
    for (int32_t i = 0; i < wsTurrets_Count(*entity); ++i)
    {
        aiTurret* turret = wsTurrets_Get(*entity, i);
        if (turret == nullptr)
            continue;
        // The mark is set on every turret of the entity, not on a single one, since the message
        // names no turret.
        turret->playerManned = m_manualControl ? 1 : 0;
        // Handing control back must also stop the fire and forget the target. Otherwise the turret
        // would go on wanting to fire at whatever the player last aimed at.
        if (!m_manualControl)
        {
            turret->flags &= ~aiTurretFlag_WantsToFire;
            turret->aimedAtId = -1;
        }
    }
    return true;
}

bool NV_NetworkTurretAimPoint::IsWritable() const
{
    return EntitiesWritable({m_entityId, m_targetId});
}

void NV_NetworkTurretAimPoint::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteEntity(writer, m_entityId);
    aiNetworkCoding_WriteEntity(writer, m_targetId);
    aiNetworkCoding_WriteFlag(writer, m_fireIfPossible);
    // The active turret's index is a byte sent as a word; the cast in Deserialise restores it.
    aiNetworkCoding_WriteWord(writer, m_uActiveTurretIndex);
    aiNetworkCoding_WriteVector(writer, m_aimPoint, aiNetworkCoding_PositionQuantiser());
}

void NV_NetworkTurretAimPoint::Deserialise(ngChunkReader& reader)
{
    m_entityId = aiNetworkCoding_ReadEntity(reader);
    m_targetId = aiNetworkCoding_ReadEntity(reader);
    m_fireIfPossible = aiNetworkCoding_ReadFlag(reader);
    m_uActiveTurretIndex = uint8_t(aiNetworkCoding_ReadWord(reader));
    m_aimPoint = aiNetworkCoding_ReadVector(reader, aiNetworkCoding_PositionQuantiser());
}

bool NV_NetworkTurretAimPoint::OnReceive(ngPeerConnectionId connection)
{
    const aiEntity* entity = MessageEntity(m_entityId);
    if (!MessageWorldReady() || entity == nullptr || wsTurrets_Count(*entity) == 0)
        return false;
    if (!FromController("NV_NetworkTurretAimPoint", connection, m_entityId))
        return false;
    // All turrets follow the aim point, but only the active one can be told to fire. With index 2
    // and the fire flag set, turret 2 gets the mark and the others lose it; without the flag all
    // of them lose it.
    for (int32_t i = 0; i < wsTurrets_Count(*entity); ++i)
    {
        aiTurret* turret = wsTurrets_Get(*entity, i);
        if (turret == nullptr)
            continue;
        if (i == int32_t(m_uActiveTurretIndex) && m_fireIfPossible)
            turret->flags |= aiTurretFlag_WantsToFire;
        else
            turret->flags &= ~aiTurretFlag_WantsToFire;
        const float aim[3] = {m_aimPoint.x, m_aimPoint.y, m_aimPoint.z};
        std::memcpy(turret->receivedAim, aim, sizeof(aim));
        // On a new target the smoothed aim jumps to the received point, so the turret does not
        // sweep across from the old target. While the target stays the same only the received aim
        // changes. The comparison must come before aimedAtId is overwritten below, or a change
        // would never be seen.
        if (turret->aimedAtId != m_targetId)
            std::memcpy(turret->smoothedAim, aim, sizeof(aim));
        turret->aimedAtId = m_targetId;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Statistics

NV_StatisticChangeBroadcast::NV_StatisticChangeBroadcast(const evEvent_StatisticChange& record)
    : m_entityID(record.ownerId), m_statisticID(uint32_t(std::clamp(record.statisticId, 0, 62))),
      m_value(record.value), m_type(uint32_t(std::clamp(record.mode, 0, 3)))
{
}

void NV_StatisticChangeBroadcast::ToEvent(evEvent_StatisticChange& record) const
{
    // Writes only the four fields that travel, converting the unsigned ids back to the record's
    // signed ones.
    record.ownerId = m_entityID;
    record.statisticId = int32_t(m_statisticID);
    record.value = m_value;
    record.mode = int32_t(m_type);
}

bool NV_StatisticChangeBroadcast::IsWritable() const
{
    return EntitiesWritable({m_entityID});
}

void NV_StatisticChangeBroadcast::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteEntity(writer, m_entityID);
    // The maxima 62 and 3 match the clamps in the constructor. An id outside the range is moved to
    // its nearest end, so a new statistic beyond 62 needs the constructor, this line and the
    // reader changed together.
    aiNetworkCoding_WriteBounded(writer, m_statisticID, 62);
    aiNetworkCoding_WriteFloat(writer, m_value);
    aiNetworkCoding_WriteBounded(writer, m_type, 3);
}

void NV_StatisticChangeBroadcast::Deserialise(ngChunkReader& reader)
{
    m_entityID = aiNetworkCoding_ReadEntity(reader);
    m_statisticID = aiNetworkCoding_ReadBounded(reader, 62);
    m_value = aiNetworkCoding_ReadFloat(reader);
    m_type = aiNetworkCoding_ReadBounded(reader, 3);
}

namespace
{
// A delta comes from any connected node of the session (the machine flying a dying aircraft
// sends them); a host-kept value from the host; an owner-kept value from the host, which
// relays, or the machine that controls the owner.
bool StatisticFromKeeper(const char* message, ngPeerConnectionId connection, uint32_t type, int32_t owner)
{
    // The owner-kept case comes first because the controller check accepts the host as well as the
    // owner's machine. A value kept by the owner of aircraft 12 is thus taken from that machine or
    // from the host.
    if (type == aiNetworkStatistic_OwnerKept)
        return FromController(message, connection, owner);
    // A delta from a connection with no known node falls through to the host check, which normally
    // drops and counts it.
    if (type == aiNetworkStatistic_Delta && SenderNode(connection) != ngInvalidId)
        return true;
    return FromHost(message, connection);
}
} // namespace

bool NV_StatisticChangeBroadcast::OnReceive(ngPeerConnectionId connection)
{
    meStatisticsCollector* statistics = meGameState::GetStatistics();
    // The bounded coding admits a few values the game has no use for, so the statistic and the
    // type are tested again here. A value that is not finite is dropped because adding a NaN to a
    // total would leave the total a NaN for good.
    if (statistics == nullptr || m_entityID == -1 || m_statisticID >= uint32_t(meStatistic_StoredCount) ||
        m_type > aiNetworkStatistic_OwnerKept || !std::isfinite(m_value))
        return false;
    if (!StatisticFromKeeper("NV_StatisticChangeBroadcast", connection, m_type, m_entityID))
        return false;
    evEvent_StatisticChange record;
    ToEvent(record);
    return statistics->OnStatisticChange(record);
}

NV_TeamStatisticChangeBroadcast::NV_TeamStatisticChangeBroadcast(const evEvent_TeamStatisticChange& record)
    : m_team(uint32_t(std::clamp(record.team, 0, 4))), m_statisticID(uint32_t(std::clamp(record.statisticId, 0, 12))),
      m_value(record.value), m_type(uint32_t(std::clamp(record.mode, 0, 3)))
{
}

void NV_TeamStatisticChangeBroadcast::ToEvent(evEvent_TeamStatisticChange& record) const
{
    // As with the player statistics, only the travelling fields are set and the unsigned values
    // become signed again.
    record.team = int32_t(m_team);
    record.statisticId = int32_t(m_statisticID);
    record.value = m_value;
    record.mode = int32_t(m_type);
}

void NV_TeamStatisticChangeBroadcast::Serialise(ngChunkWriter& writer) const
{
    // Team 4 fits the maximum and can be sent, but OnReceive takes only teams 0 to 3.
    aiNetworkCoding_WriteBounded(writer, m_team, 4);
    aiNetworkCoding_WriteBounded(writer, m_statisticID, 12);
    aiNetworkCoding_WriteFloat(writer, m_value);
    aiNetworkCoding_WriteBounded(writer, m_type, 3);
}

void NV_TeamStatisticChangeBroadcast::Deserialise(ngChunkReader& reader)
{
    m_team = aiNetworkCoding_ReadBounded(reader, 4);
    m_statisticID = aiNetworkCoding_ReadBounded(reader, 12);
    m_value = aiNetworkCoding_ReadFloat(reader);
    m_type = aiNetworkCoding_ReadBounded(reader, 3);
}

bool NV_TeamStatisticChangeBroadcast::OnReceive(ngPeerConnectionId connection)
{
    meStatisticsCollector* statistics = meGameState::GetStatistics();
    // The same tests as for a player's statistic, with the team in place of the entity, so nothing
    // out of range reaches the collector.
    if (statistics == nullptr || m_team >= 4 || m_statisticID >= uint32_t(meTeamStatistic_Count) ||
        m_type > aiNetworkStatistic_OwnerKept || !std::isfinite(m_value))
        return false;
    // A team has no aircraft: only deltas come from any node, the rest from the host.
    if (!StatisticFromKeeper("NV_TeamStatisticChangeBroadcast", connection,
                             m_type == aiNetworkStatistic_OwnerKept ? aiNetworkStatistic_HostKept : m_type, -1))
        return false;
    // From here on the message is accepted; the collector's own answer becomes the result.
    evEvent_TeamStatisticChange record;
    ToEvent(record);
    return statistics->OnTeamStatisticChange(record);
}

NV_StatisticsUpdate::NV_StatisticsUpdate(const evEvent_StatisticsUpdate& record)
    : m_entityID(record.ownerId), m_destPeerID(record.playerSlot)
{
    // The record keeps the statistics in its first kStatisticCount values and the host's game time
    // in the value right after them, so the record's array must have at least one place more than
    // the count. ToEvent relies on the same layout.
    std::copy(record.values, record.values + kStatisticCount, m_statistics);
    m_hostGameTime = record.values[kStatisticCount];
}

void NV_StatisticsUpdate::ToEvent(evEvent_StatisticsUpdate& record) const
{
    record = evEvent_StatisticsUpdate();
    record.ownerId = m_entityID;
    record.playerSlot = m_destPeerID;
    std::copy(m_statistics, m_statistics + kStatisticCount, record.values);
    record.values[kStatisticCount] = m_hostGameTime;
}

bool NV_StatisticsUpdate::IsWritable() const
{
    return EntitiesWritable({m_entityID});
}

void NV_StatisticsUpdate::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteEntity(writer, m_entityID);
    aiNetworkCoding_WriteWord(writer, m_destPeerID);
    // The statistics go without a count, so both sides must be built with the same kStatisticCount
    // and the same order.
    for (float statistic : m_statistics)
        aiNetworkCoding_WriteFloat(writer, statistic);
    aiNetworkCoding_WriteFloat(writer, m_hostGameTime);
}

void NV_StatisticsUpdate::Deserialise(ngChunkReader& reader)
{
    m_entityID = aiNetworkCoding_ReadEntity(reader);
    m_destPeerID = ngPeerNodeId(aiNetworkCoding_ReadWord(reader));
    for (float& statistic : m_statistics)
        statistic = aiNetworkCoding_ReadFloat(reader);
    m_hostGameTime = aiNetworkCoding_ReadFloat(reader);
}

const int32_t* NV_StatisticsUpdate::GetStatisticIds()
{
    // The position in this table is the position in the message: place 0 is kills, place 1 deaths.
    // Reordering it changes what the transmitted floats mean. The array is sized by
    // kStatisticCount, so a larger count without new entries here would fill up with zeros.
    static const int32_t ids[kStatisticCount] = {
        meStatistic_Kills,
        meStatistic_Deaths,
        meStatistic_Assists,
        meStatistic_FlightTime,
        meStatistic_KillsVersusFighters,
        meStatistic_KillsVersusBombers,
        meStatistic_PointsAwarded,
        meStatistic_PointsLost,
        meStatistic_RoundsFiredPrimary,
        meStatistic_RoundsHitPrimary,
        meStatistic_TimeFiringTotalPrimary,
        meStatistic_TimeFiringOnTargetPrimary,
        meStatistic_RoundsFiredSecondary,
        meStatistic_RoundsHitSecondary,
    };
    return ids;
}

bool NV_StatisticsUpdate::OnReceive(ngPeerConnectionId connection)
{
    meStatisticsCollector* statistics = meGameState::GetStatistics();
    const aiNetworkController* controller = aiNetworkController::GetInstance();
    // A single value that is not finite drops the whole update, so the collector never sees a
    // partly usable set.
    if (statistics == nullptr || m_entityID == -1 || m_destPeerID >= ngInvalidId || !std::isfinite(m_hostGameTime) ||
        !std::all_of(std::begin(m_statistics), std::end(m_statistics), [](float v) { return std::isfinite(v); }))
        return false;
    if (!FromHost("NV_StatisticsUpdate", connection))
        return false;
    // Only an active slot's aircraft has statistics that travel.
    if (controller == nullptr || controller->FindNetPlayerByEntity(m_entityID) == aiNetwork_NoSlot)
        return false;
    // Reached only for an entity that a player slot holds on this machine.
    evEvent_StatisticsUpdate record;
    ToEvent(record);
    return statistics->OnStatisticsUpdate(record);
}

// ---------------------------------------------------------------------------
// Match control

NV_NetworkAuthorityTransfer::NV_NetworkAuthorityTransfer(const evEvent_NetworkAuthorityTransfer& record)
    : m_gameTime(record.gameTime), m_requestingPeer(record.requestingPeer), m_sourcePeer(record.sourcePeer),
      m_destPeer(record.destPeer), m_transferType(uint32_t(std::clamp(record.transferType, 0, 4)))
{
    // The list is copied only up to its first -1, which is also where the writer and the check in
    // OnReceive stop.
    CopyEntities(m_entities, record.entities);
}

void NV_NetworkAuthorityTransfer::ToEvent(evEvent_NetworkAuthorityTransfer& record) const
{
    record = evEvent_NetworkAuthorityTransfer();
    record.gameTime = m_gameTime;
    record.requestingPeer = m_requestingPeer;
    record.sourcePeer = m_sourcePeer;
    record.destPeer = m_destPeer;
    record.transferType = int32_t(m_transferType);
    CopyEntities(record.entities, m_entities);
}

void NV_NetworkAuthorityTransfer::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteFloat(writer, m_gameTime);
    // The three peers go as words and are cast back to node ids on reading. Their order,
    // requesting, source and destination, must be the same in Deserialise.
    aiNetworkCoding_WriteWord(writer, m_requestingPeer);
    aiNetworkCoding_WriteWord(writer, m_sourcePeer);
    aiNetworkCoding_WriteWord(writer, m_destPeer);
    aiNetworkCoding_WriteBounded(writer, m_transferType, 4);
    aiNetworkCoding_WriteEntityList(writer, m_entities);
}

void NV_NetworkAuthorityTransfer::Deserialise(ngChunkReader& reader)
{
    m_gameTime = aiNetworkCoding_ReadFloat(reader);
    m_requestingPeer = ngPeerNodeId(aiNetworkCoding_ReadWord(reader));
    m_sourcePeer = ngPeerNodeId(aiNetworkCoding_ReadWord(reader));
    m_destPeer = ngPeerNodeId(aiNetworkCoding_ReadWord(reader));
    // Bounded by 4, the same maximum the constructor clamps to.
    m_transferType = aiNetworkCoding_ReadBounded(reader, 4);
    aiNetworkCoding_ReadEntityList(reader, m_entities);
}

// Authority and arbitration are not built: refused.
bool NV_NetworkAuthorityTransfer::OnReceive(ngPeerConnectionId connection)
{
    aiNetworkController* controller = aiNetworkController::GetInstance();
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (controller == nullptr || entities == nullptr)
        return false;
    evEvent_NetworkAuthorityTransfer record;
    ToEvent(record);
    // Every id up to the first -1 is tested before anything is applied. One bad id drops the whole
    // transfer, so control never changes for only part of the list.
    for (int32_t id : record.entities)
    {
        if (id == -1)
            break;
        // The test is against the size of the table, not against an existing entity; with 300
        // entries, 299 passes and 300 does not.
        if (id < 0 || id >= entities->GetEntityCount())
        {
            ++aiNetworkMessages_GetCounts().outsideEntityTable;
            ngPrintf("NV_NetworkAuthorityTransfer dropped: entity %d outside the entity table\n", int(id));
            return false;
        }
    }
    // The two sides accept different messages: the host takes requests from clients, while a
    // client takes only what the host has decided.
    if (aiNetwork_IsHost())
    {
        // The host takes only a machine's own swap request.
        const ngPeerNodeId sender = SenderNode(connection);
        // Type 2 is the only transfer a client can ask for, and the sending node must be both the
        // requester and the destination. Node 3 asking for itself passes; node 3 asking on behalf
        // of node 5 is dropped.
        if (record.transferType != 2 || sender == ngInvalidId || record.destPeer != sender ||
            record.requestingPeer != sender)
        {
            ++aiNetworkMessages_GetCounts().notFromController;
            ngPrintf("NV_NetworkAuthorityTransfer dropped: node %d may only ask for its own swap\n", int(sender));
            return false;
        }
    }
    else if (!FromHost("NV_NetworkAuthorityTransfer", connection))
        return false;
    // The controller gets the record only after both the ids and the sender have passed.
    controller->OnNetworkAuthorityTransfer(record);
    return true;
}

void NV_NetworkSetRespawner::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteInt(writer, m_spawnerId);
    aiNetworkCoding_WriteWord(writer, m_destPeer);
}

void NV_NetworkSetRespawner::Deserialise(ngChunkReader& reader)
{
    m_spawnerId = aiNetworkCoding_ReadInt(reader);
    m_destPeer = ngPeerNodeId(aiNetworkCoding_ReadWord(reader));
}

bool NV_NetworkSetRespawner::OnReceive(ngPeerConnectionId connection)
{
    aiNetworkController* controller = aiNetworkController::GetInstance();
    // The controller is tested first, so a message that arrives without one is not counted as
    // coming from a wrong sender.
    if (controller == nullptr || !FromHost("NV_NetworkSetRespawner", connection))
        return false;
    controller->SetChosenRespawner(m_spawnerId);
    return true;
}

void NV_NetworkPlayerEnteredGame::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteWord(writer, m_playerPeerNode);
}

void NV_NetworkPlayerEnteredGame::Deserialise(ngChunkReader& reader)
{
    m_playerPeerNode = ngPeerNodeId(aiNetworkCoding_ReadWord(reader));
}

namespace
{
// Players' entries that reached this machine while its mission loaded, taken once it has.
struct DeferredEntry
{
    // The connection is kept with the node because the handler is run again later with both, just
    // as if the message had arrived then.
    ngPeerNodeId node;
    ngPeerConnectionId connection;
};
constexpr int32_t k_maxDeferredEntries = 32;
DeferredEntry s_deferredEntries[k_maxDeferredEntries];
int32_t s_deferredEntryCount = 0;

bool MissionReadyForEntries()
{
    // Tests for a script manager rather than an entity manager, since taking an entry calls a
    // script function. A missing game state again counts as loaded.
    const meGameState* state = meGameState::GetInstance();
    return aiScriptManager::GetInstance() != nullptr && (state == nullptr || !state->IsLoading());
}

bool DeferEntry(ngPeerNodeId node, ngPeerConnectionId connection)
{
    // A second message for the same node is reported as handled but adds nothing, so a player is
    // announced once after loading; the first connection is the one kept.
    for (int32_t i = 0; i < s_deferredEntryCount; ++i)
        if (s_deferredEntries[i].node == node)
            return true;
    // The list has a fixed size. With 32 entries waiting, a further node is not kept and the
    // handler answers false.
    if (s_deferredEntryCount >= k_maxDeferredEntries)
        return false;
    s_deferredEntries[s_deferredEntryCount++] = {node, connection};
    ngPrintf("NV_NetworkPlayerEnteredGame for [peerNodeId %d] kept until the mission has loaded\n", int(node));
    return true;
}
} // namespace

void aiNetwork_TakeDeferredPlayerEntries()
{
    if (s_deferredEntryCount == 0 || !MissionReadyForEntries())
        return;
    // Taken in arrival order; an entry that is no longer valid (the player left) is dropped.
    const int32_t count = s_deferredEntryCount;
    // The entries are copied out and the list emptied before any of them is handled. The handler
    // can defer an entry again, which appends to the shared list, so walking that list directly
    // could handle new entries in the same pass or overwrite waiting ones.
    DeferredEntry entries[k_maxDeferredEntries];
    std::copy(s_deferredEntries, s_deferredEntries + count, entries);
    s_deferredEntryCount = 0;
    // A message is rebuilt from the kept node and handled at once, so deferred and direct entries
    // go through the same code.
    for (int32_t i = 0; i < count; ++i)
        NV_NetworkPlayerEnteredGame(entries[i].node).OnReceive(entries[i].connection);
}

void aiNetwork_DropDeferredPlayerEntries()
{
    // Only the count is reset. The old entries stay in the array but are never read, since every
    // loop stops at the count.
    s_deferredEntryCount = 0;
}

int32_t aiNetwork_GetDeferredPlayerEntryCount()
{
    return s_deferredEntryCount;
}

bool NV_NetworkPlayerEnteredGame::OnReceive(ngPeerConnectionId connection)
{
    // These tests need no mission, so they come before the deferral and an invalid node never
    // takes up a place in the list.
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    if (players == nullptr || m_playerPeerNode >= ngInvalidId)
        return false;
    if (!MissionReadyForEntries())
        return DeferEntry(m_playerPeerNode, connection);
    // The player is looked up only now, not when the entry was deferred, so the name and index are
    // the current ones. A player who has left is no longer found.
    const ngPlayer* player = players->FindPlayerByNode(m_playerPeerNode);
    if (player == nullptr || player->m_playerIndex >= ngInvalidId)
        return false;
    const ngPlayerIndex index = player->m_playerIndex;
    const int32_t entityId = aiNetwork_GetNetPlayerEntity(index);
    // The entity may be missing, for instance when the player has no aircraft yet. The steps below
    // then leave out what needs one, and the script is told -1 as the placement.
    const aiEntity* entity = MessageEntity(entityId);
    ngPrintf("NV_NetworkPlayerEnteredGame::OnReceive(%d)[m_playerPeerNode %d]->playerIndex %d, entityID %d\n",
             int(connection), int(m_playerPeerNode), int(index), int(entityId));
    // The player is registered before all statistics are broadcast at the end, so the broadcast
    // already includes the newcomer.
    meStatisticsCollector* statistics = meGameState::GetStatistics();
    if (statistics != nullptr && entity != nullptr)
        statistics->RegisterPlayer(index, entityId, entity->team);
    aiScriptManager_CallFunction("Network_OnPlayerEnteredGame", "ii", int(index),
                                 entity != nullptr ? int(entity->m_placementID) : -1);
    ngPrintf("Peer node %d entered game via connection %d as player %s\n", int(m_playerPeerNode), int(connection),
             player->m_name.c_str());
    if (aiNetwork_IsNetworkGame() && entity != nullptr)
        aiNetwork_PostPlayerJoin(entityId, player->m_name.c_str());
    // The newcomer has not seen earlier health changes, so the host marks all vehicles to have
    // their health sent again.
    if (aiNetwork_IsHost())
        aiNetwork_MarkVehicleHealthForResend();
    // The joiner catches up on the host's view of every active player.
    if (statistics != nullptr)
        statistics->BroadcastAllStatistics(uint8_t(m_playerPeerNode));
    return true;
}

void NV_NetworkPlayerLeftGame::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteWord(writer, m_playerPeerNode);
}

void NV_NetworkPlayerLeftGame::Deserialise(ngChunkReader& reader)
{
    m_playerPeerNode = ngPeerNodeId(aiNetworkCoding_ReadWord(reader));
}

void NV_HostSignalStartGame::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteFloat(writer, m_hostGameTime);
}

void NV_HostSignalStartGame::Deserialise(ngChunkReader& reader)
{
    m_hostGameTime = aiNetworkCoding_ReadFloat(reader);
}

bool NV_HostSignalStartGame::OnReceive(ngPeerConnectionId connection)
{
    // The time must be finite because it becomes this machine's match clock below, and every later
    // time comparison would fail with a NaN.
    if (meGameState::GetInstance() == nullptr || !std::isfinite(m_hostGameTime) ||
        !FromHost("NV_HostSignalStartGame", connection))
        return false;
    // Nothing is marked as started if the clock does not take the host's time; the order matters,
    // because the entry time and the round start below are taken after the clock has been set.
    if (!aiNetwork_SetAuthoritativeTime(m_hostGameTime))
        return false;
    aiNetwork_MarkHostEntryTime();
    // The host has started the match: the players' first countdown runs here too, and the
    // first round starts.
    aiNetwork_GetSettings().gameHasStarted = true;
    // The round start is stamped last, on the clock that now runs with the host's time.
    aiNetwork_StampRoundStart();
    return true;
}

bool NV_NetworkGameOver::IsWritable() const
{
    // Despite its name, m_time is coded like an entity id, so only -1 and 0 to 766 can be sent.
    return EntitiesWritable({m_time});
}

void NV_NetworkGameOver::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteEntity(writer, m_time);
}

void NV_NetworkGameOver::Deserialise(ngChunkReader& reader)
{
    m_time = aiNetworkCoding_ReadEntity(reader);
}

bool NV_NetworkGameOver::OnReceive(ngPeerConnectionId connection)
{
    aiMission* mission = aiMission::GetInstance();
    if (mission == nullptr || !FromHost("NV_NetworkGameOver", connection))
        return false;
    // In round 1 of 3 the next round begins here as well. In round 3 of 3, or when another round
    // cannot be played, the game ends instead. Each machine decides from its own round counter, so
    // the counters must stay in step with the host's.
    if (aiNetwork_GetRoundNumber() < aiNetworkGame_GetRoundCount() && aiNetwork_CanPlayAnotherRound())
        aiNetwork_BeginNextRound();
    else
        mission->EndNetworkGame();
    return true;
}

NV_NetworkMissionFailed::NV_NetworkMissionFailed(const char* reasonKey)
{
    // Carries the key of the reason, not the finished text, so each machine can show it in its own
    // language.
    CopyText(m_reasonKey, reasonKey, sizeof(m_reasonKey));
}

void NV_NetworkMissionFailed::Serialise(ngChunkWriter& writer) const
{
    aiNetworkCoding_WriteText(writer, m_reasonKey, sizeof(m_reasonKey));
}

void NV_NetworkMissionFailed::Deserialise(ngChunkReader& reader)
{
    aiNetworkCoding_ReadText(reader, m_reasonKey, sizeof(m_reasonKey));
}

bool NV_NetworkMissionFailed::OnReceive(ngPeerConnectionId connection)
{
    aiMission* mission = aiMission::GetInstance();
    // The mission is tested before the sender, so a message that comes after the mission has ended
    // is dropped without being counted.
    if (mission == nullptr || !FromHost("NV_NetworkMissionFailed", connection))
        return false;
    ngPrintf("NV_NetworkMissionFailed: the host failed the mission (\"%s\")\n", m_reasonKey);
    // Runs on clients only, because the check above never passes on the host; the host fails its
    // own mission without this message.
    aiNetwork_FailMission(m_reasonKey);
    return true;
}

bool aiNetworkInitialControlDataRequest::OnReceive(ngPeerConnectionId connection)
{
    aiNetworkController* controller = aiNetworkController::GetInstance();
    // The reverse of the other checks: this request goes from a client to the host, so any machine
    // that is not the host ignores it.
    if (!aiNetwork_IsHost() || controller == nullptr)
        return false;
    // Only the connection is passed on, as the request's meaning lies in who sent it.
    controller->OnReceiveInitialControlDataRequest(connection);
    return true;
}

namespace
{
// By entity id; grown to the entity table when marked.
std::vector<uint8_t>& HealthResends()
{
    // A single list shared by the functions below. It outlives a mission unless it is cleared, so
    // marks for old entity ids must be removed before a new mission uses the same ids.
    static std::vector<uint8_t> flags;
    return flags;
}
} // namespace

void aiNetwork_MarkVehicleHealthForResend()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr)
        return;
    std::vector<uint8_t>& flags = HealthResends();
    // The list only grows. New places start at 0, and marks already set are kept, so marking twice
    // before the health is sent does no harm.
    if (flags.size() < size_t(entities->GetEntityCount()))
        flags.resize(size_t(entities->GetEntityCount()), 0);
    for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
    {
        // The id is also the index into the list. Empty places in the entity table and entities
        // that are not vehicles are passed over and keep the mark they had.
        const aiEntity* entity = entities->GetEntity(id);
        if (entity != nullptr && (entity->type == aiEntityType_ComplexVehicle || entity->type == aiEntityType_SimpleVehicle))
            flags[size_t(id)] = 1;
    }
}

bool aiNetwork_IsHealthResendMarked(int32_t entityId)
{
    const std::vector<uint8_t>& flags = HealthResends();
    // Any id is allowed: a negative one, or one past the end of the list, simply counts as not
    // marked. This also covers the time before the first marking, when the list is empty.
    return entityId >= 0 && size_t(entityId) < flags.size() && flags[size_t(entityId)] != 0;
}

bool aiNetwork_TakeHealthResend(int32_t entityId)
{
    // Reads and clears in one step, so each mark is handed out once: the first call for a marked
    // id answers true and the next false until it is marked again. The test also proves the id is
    // within the list before it is used as an index below.
    if (!aiNetwork_IsHealthResendMarked(entityId))
        return false;
    HealthResends()[size_t(entityId)] = 0;
    return true;
}

void aiNetwork_ClearHealthResends()
{
    // The storage goes too: it came from the mission's network pool.
    std::vector<uint8_t>().swap(HealthResends());
}
