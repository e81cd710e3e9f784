/*
 * Changes single entities named by id: their motion, flags, attacker table, tokens, counters,
 * death and escort orders. Each operation resolves the id through the entity manager, and most
 * then fetch one component record, whose length is measured before a raw offset or a cast to a
 * larger type is used on it. A failed lookup ends the call before anything is changed. No state is
 * kept here between calls: results live in the entity's own records, except for escort orders,
 * which leave as messages to the entity.
 */
#include "AI/World/AI_EntityModify.h"

#include <cmath>
#include <cstring>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/Damage/AI_EntityDamage.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Squads/AI_Formation.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI/Events/EV_DamageEvents.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
// Fields of the complex Knowledge record ("aiKnowledgeComplex"); the simple record holds the
// messages and the attacker table only.
constexpr uint32_t k_knowledgeAttackersOffset = 192;
// Byte offsets into the raw record, so they must follow its layout. Flags, dogfight value and
// coned count take four bytes each at 596, 600 and 604 and end at 608, within the 612 bytes that
// are checked.
constexpr uint32_t k_knowledgeFlagsOffset = 596;
constexpr uint32_t k_knowledgeDogfightOffset = 600;
constexpr uint32_t k_knowledgeConedOffset = 604;
constexpr uint32_t k_knowledgeComplexSize = 612;

// The entity of the id, logged (with the operation's name) when there is none.
aiEntity* Find(int32_t id, const char* operation)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // A missing manager counts as an unknown id, so callers have a single null result to test.
    aiEntity* entity = manager != nullptr ? manager->GetEntity(id) : nullptr;
    if (entity == nullptr)
        crLog_Warning("aiEntityModify::%s() called with an entityID %i that resulted in a NULL pointer\n", operation,
                      id);
    return entity;
}

// Looks the size up by currentType, so the answer follows an entity that has changed its type. It
// is 0 when the manager, the table or the component is missing, which fails every non-zero
// minimum.
uint32_t ElementSize(const aiEntity& entity, int32_t component)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntityComponents* table = manager != nullptr ? manager->GetComponents(entity.currentType) : nullptr;
    return table != nullptr && table->HasComponent(component) ? table->GetBlock(component).descriptor.elementSize : 0;
}

// The component record of the entity when it is at least minimumSize long; logged otherwise.
uint8_t* Record(int32_t id, int32_t component, uint32_t minimumSize, const char* operation)
{
    const aiEntity* entity = Find(id, operation);
    if (entity == nullptr)
        return nullptr;
    uint8_t* record = static_cast<uint8_t*>(aiEntity_GetComponentData(*entity, component));
    // The length separates the variants of a component. A simple Knowledge record is present but
    // short, and writing at offset 596 would run past its end into other memory.
    if (record == nullptr || ElementSize(*entity, component) < minimumSize)
    {
        crLog_Warning("aiEntityModify::%s(%d) - the entity has no %s record that holds the field\n", operation, id,
                      k_aiEntityComponentTypeNames[component]);
        return nullptr;
    }
    return record;
}

aiFlightPhysics* FlightPhysics(int32_t id, const char* operation)
{
    return reinterpret_cast<aiFlightPhysics*>(
        Record(id, aiEntityComponentType_Physics, sizeof(aiFlightPhysics), operation));
}

// Does no checking of its own: the record must come from a size test that covers offset plus
// sizeof(T).
template <class T>
T* Field(uint8_t* record, uint32_t offset)
{
    return reinterpret_cast<T*>(record + offset);
}

// Maps a 32-bit draw to the range -extent to extent. A draw of 2^30 gives unit 0.25 and so -0.5 *
// extent. The highest draws round up to 2^32 as floats, so extent itself can come out.
float Uniform(utlRandom* random, float extent)
{
    const float unit = float(utlRandom_UInt32(random)) * (1.0f / 4294967296.0f);
    return (unit * 2.0f - 1.0f) * extent;
}

// Both kinds live in the same component record, so the kind selects nothing here; it is only
// range-checked before the callers hand it to the token functions.
aiTokens* TokenRecord(int32_t id, int32_t kind, const char* operation)
{
    if (kind < 0 || kind >= aiTokenType_Count)
    {
        crLog_Warning("aiEntityModify::%s(%d) - token kind %d is neither attack (0) nor defend (1)\n", operation, id,
                      kind);
        return nullptr;
    }
    return reinterpret_cast<aiTokens*>(Record(id, aiEntityComponentType_Tokens, sizeof(aiTokens), operation));
}
// The escort order: fly in formation (message 6) on the squad's leader at the leader-relative
// position, with the entity's unit type.
void SendEscortMessage(const aiEntity& escort, int32_t squadId, const maVector3D& position, const char* caller)
{
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    const aiSquad* escorted = squads != nullptr ? squads->GetSquadById(squadId) : nullptr;
    // The value -1 stands for three cases at once: no squad manager, no such squad, or a squad
    // without a leader. All end in the same warning and no message.
    const int32_t leader = escorted != nullptr ? escorted->GetLeaderEntityId() : -1;
    if (leader == -1)
    {
        crLog_Warning("aiEntityModify::%s(%d, %d) - the squad has no leader to escort\n", caller, escort.GetId(),
                      squadId);
        return;
    }
    aiEntityMessage message = aiEntityMessage::MakeMessage(6, leader, position, false);
    message.integer0 = int32_t(escort.GetUnitType());
    aiMessagingRights_SendMessage(escort.GetId(), message);
}

} // namespace

namespace aiEntityModify
{
void Jolt(int32_t entity, float strength)
{
    aiFlightPhysics* physics = FlightPhysics(entity, "Jolt");
    if (physics == nullptr)
        return;
    utlRandom* random = utlRandom_GetCurrent();
    // Both vectors are replaced, not added to, so repeated jolts do not build up. Strength 2 keeps
    // the offset within 0.02 on x and 0.06 on y and z, and the angles within 0.8, 0.4 and 0.8.
    physics->m_joltOffset = maVector3D(Uniform(random, 0.01f * strength), Uniform(random, 0.03f * strength),
                                       Uniform(random, 0.03f * strength));
    physics->m_joltAngles = maVector3D(Uniform(random, 0.4f * strength), Uniform(random, 0.2f * strength),
                                       Uniform(random, 0.4f * strength));
}

void SetPosition(int32_t entity, const maVector3D& position, bool settle)
{
    if (aiEntity* target = Find(entity, "SetPosition"))
        target->SetPosition(position, settle);
}

void PointAt(int32_t entity, const maVector3D& point)
{
    aiEntity* target = Find(entity, "PointAt");
    if (target == nullptr)
        return;
    const maVector3D from = target->GetPosition();
    const maVector3D direction(point.x - from.x, point.y - from.y, point.z - from.z);
    // A zero vector has no direction to normalise, so the entity keeps its orientation.
    if (maVector3D::LengthSquared(direction) == 0.0f)
        return;
    maVector3D forward;
    maVector3D::Normalised(&forward, direction);
    maQuaternion facing;
    maQuaternion_FromForwardAndUp(&facing, forward, maVector3D(0.0f, 1.0f, 0.0f), target->GetOrientation());
    target->SetOrientation(facing);
}

void SetPhysicsStateBits(int32_t entity, uint32_t bits)
{
    if (uint8_t* record = Record(entity, aiEntityComponentType_Physics, sizeof(aiPhysics), "SetPhysicsStateBits"))
        reinterpret_cast<aiPhysics*>(record)->m_entityWord |= bits;
}

void BeginDying(int32_t entity, const evEvent_EntityDying& dying)
{
    aiEntity* target = Find(entity, "BeginDying");
    if (target == nullptr)
        return;
    // Keeps a second lethal event from stamping a new time and running the death hook again.
    if (target->IsDeadOrDying())
    {
        if (aiNetwork_IsNetworkGame())
            ngPrintf("aiEntityModify::BeginDying(%d) - no-op, as entity is dead:%d dying:%d", entity,
                     target->IsDead() ? 1 : 0, target->IsDying() ? 1 : 0);
        return;
    }
    evEvent_EntityDying record = dying;
    aiPhysics* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*target));
    // Read before the hook and before the Remote bit is cleared below. In a network game a remote
    // entity keeps the time that came with the event; in all other cases the death is stamped with
    // the network time of this machine.
    const bool authority = !aiNetwork_IsNetworkGame() || physics == nullptr ||
                           (physics->m_networkFlags & aiPhysicsNetworkFlag_Remote) == 0;
    if (authority)
        record.m_time = ngTimeManager::GetNetworkTime();
    // Flag and health are set first, so the hook already finds the entity marked as dying with
    // zero health.
    target->m_stateFlags |= aiEntityFlag_Dying;
    target->currentHealth = 0.0f;
    target->OnBeginDying(record);
    // The hook may have moved the entity to its dying type's table.
    if (aiPhysics* after = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*target)))
        after->m_networkFlags = uint16_t((after->m_networkFlags & ~aiPhysicsNetworkFlag_Remote) |
                                         aiPhysicsNetworkFlag_Dying);
}

void ClearFlightFlags(int32_t entity, uint16_t bits)
{
    // The complement is computed as an int, hence the cast back to 16 bits. Flags 0x0031 with bits
    // 0x0010 become 0x0021.
    if (aiFlightPhysics* physics = FlightPhysics(entity, "ClearFlightFlags"))
        physics->m_flightFlags = uint16_t(physics->m_flightFlags & ~bits);
}

void SetFlightFlags(int32_t entity, uint16_t bits)
{
    if (aiFlightPhysics* physics = FlightPhysics(entity, "SetFlightFlags"))
        physics->m_flightFlags = uint16_t(physics->m_flightFlags | bits);
}

void ClearKnowledgeFlags(int32_t entity, uint32_t bits)
{
    if (uint8_t* record = Record(entity, aiEntityComponentType_Knowledge, k_knowledgeComplexSize, "ClearKnowledgeFlags"))
        *Field<uint32_t>(record, k_knowledgeFlagsOffset) &= ~bits;
}

void SetKnowledgeFlags(int32_t entity, uint32_t bits)
{
    if (uint8_t* record = Record(entity, aiEntityComponentType_Knowledge, k_knowledgeComplexSize, "SetKnowledgeFlags"))
        *Field<uint32_t>(record, k_knowledgeFlagsOffset) |= bits;
}

void RecordAttacker(int32_t entity, int32_t attacker)
{
    // Asks only for the part up to the end of the attacker table, not for the 612 bytes of the
    // complex record, so entities with simple Knowledge can record attackers too.
    const uint32_t size = k_knowledgeAttackersOffset + aiKnowledge_AttackerCount * sizeof(aiAttackerRecord);
    if (uint8_t* record = Record(entity, aiEntityComponentType_Knowledge, size, "RecordAttacker"))
        aiAttackerTable_Record(Field<aiAttackerRecord>(record, k_knowledgeAttackersOffset), attacker, 0.0f);
}

void RemoveAttacker(int32_t entity, int32_t attacker)
{
    const uint32_t size = k_knowledgeAttackersOffset + aiKnowledge_AttackerCount * sizeof(aiAttackerRecord);
    if (uint8_t* record = Record(entity, aiEntityComponentType_Knowledge, size, "RemoveAttacker"))
        aiAttackerTable_Remove(Field<aiAttackerRecord>(record, k_knowledgeAttackersOffset), attacker);
}

void SendEscortFormationMove(int32_t entity, int32_t squadId, const maVector3D& offset)
{
    const aiEntity* escort = Find(entity, "SendEscortFormationMove");
    if (escort == nullptr)
        return;
    // The offset from the entity's own place in its own squad's formation (the offset alone
    // outside a squad).
    maVector3D position = offset;
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    // Two squads are involved: the entity's own gives its slot, while squadId gives the leader to
    // follow. A slot of (10, 0, -20) and an offset of (0, 5, 0) make (10, 5, -20).
    if (const aiSquad* own = squads != nullptr ? squads->FindSquadOfEntity(entity) : nullptr)
    {
        const maVector3D slot = aiFormation_GetSlotOffset(own->m_formationType, own->IndexOfMember(entity),
                                                          own->LeaderSpacing(), false);
        position = maVector3D(position.x + slot.x, position.y + slot.y, position.z + slot.z);
    }
    SendEscortMessage(*escort, squadId, position, "SendEscortFormationMove");
}

void SendEscortSlotMove(int32_t entity, int32_t squadId, int32_t escortSlot)
{
    const aiEntity* escort = Find(entity, "SendEscortSlotMove");
    if (escort == nullptr)
        return;
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    const aiSquad* escorted = squads != nullptr ? squads->GetSquadById(squadId) : nullptr;
    // Tested here because the slot offset is read from the squad itself; SendEscortMessage looks
    // the squad up again for its leader.
    if (escorted == nullptr)
    {
        crLog_Warning("aiEntityModify::SendEscortSlotMove(%d, %d, %d) - no such squad\n", entity, squadId, escortSlot);
        return;
    }
    SendEscortMessage(*escort, squadId, escorted->GetEscortSlotOffset(entity, escortSlot), "SendEscortSlotMove");
}

void SetMinimumSpeedOverride(int32_t entity, int32_t other, float factor)
{
    aiFlightPhysics* physics = FlightPhysics(entity, "SetMinimumSpeedOverride");
    if (physics == nullptr)
        return;
    // Handled before the second lookup, so that -1 is not treated as an entity id.
    if (other == -1)
    {
        physics->m_minSpeed = -1.0f;
        return;
    }
    const aiFlightPhysics* leader = FlightPhysics(other, "SetMinimumSpeedOverride");
    if (leader == nullptr)
        return;
    // The leader's own override stands for its minimum speed until speed limits come with the
    // plane constants.
    physics->m_minSpeed = leader->m_minSpeed * factor;
}

void DropHeldToken(int32_t entity, int32_t tokenKind, int32_t target)
{
    // Only this entity's own record is handed on; the target's record is not touched by this call.
    if (aiTokens* record = TokenRecord(entity, tokenKind, "DropHeldToken"))
        aiTokens_DropHeld(*record, tokenKind, target);
}

void DropTokenHolder(int32_t entity, int32_t tokenKind, int32_t holder)
{
    if (aiTokens* record = TokenRecord(entity, tokenKind, "DropTokenHolder"))
        aiTokens_DropHolder(*record, tokenKind, holder);
}

// The count is kept on the target, and the first argument is not used.
void GainConedTarget(int32_t, int32_t target)
{
    if (uint8_t* record = Record(target, aiEntityComponentType_Knowledge, k_knowledgeComplexSize, "GainConedTarget"))
        ++*Field<int32_t>(record, k_knowledgeConedOffset);
}

// Must be paired with an earlier GainConedTarget, as the count is lowered without a floor at zero.
// It does its own lookup, and a target without a complex Knowledge record is passed over silently.
void LoseConedTarget(int32_t, int32_t target)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* entity = manager != nullptr ? manager->GetEntity(target) : nullptr;
    if (entity == nullptr)
    {
        crLog_Warning("aiEntityModify::LoseConedTarget() called with a target entityID %i that resulted in a NULL "
                      "pointer",
                      target);
        return;
    }
    uint8_t* record = static_cast<uint8_t*>(aiEntity_GetKnowledgeData(*entity));
    if (record != nullptr && ElementSize(*entity, aiEntityComponentType_Knowledge) >= k_knowledgeComplexSize)
        --*Field<int32_t>(record, k_knowledgeConedOffset);
}

void SetDogfightValue(int32_t entity, float value)
{
    if (uint8_t* record = Record(entity, aiEntityComponentType_Knowledge, k_knowledgeComplexSize, "SetDogfightValue"))
        *Field<float>(record, k_knowledgeDogfightOffset) = value;
}
} // namespace aiEntityModify
