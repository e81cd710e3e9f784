/*
 * Sets up the knowledge records of entities and advances them frame by frame. The kernel routine
 * picks out one entity's records and hands them to the complex update, which ages threats by the
 * messages held since the previous update, then takes in the new ones. The player, simple and
 * message-only updates are built from the same ageing and taking steps. Ageing has to come before
 * taking, because taking overwrites the held messages. Foe counts leave the job through a table of
 * atomics indexed by entity id.
 */
#include "AI/Decisions/AI_Knowledge.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Flight/AI_FlightModel.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/Flight/AI_PhysicsRecord.h"

namespace
{
void ResetTarget(aiKnowledgeTarget& target)
{
    // Zero is a usable entity id (the foe count accepts ids from 0), so both ids need -1 after the
    // zero fill to mean none.
    std::memset(&target, 0, sizeof(target));
    target.targetId = -1;
    target.claimant = -1;
}

// The knowledge kernel hands over its records in this order.
enum : int32_t
{
    kRecordPhysics = 0,
    kRecordAvoidance = 1,
    kRecordMessages = 2,
    kRecordKnowledge = 3,
};

// Written by the knowledge job, read by the main thread's pages: each entry alone, no order.
std::atomic<int32_t> s_knownFoes[aiKnowledge_KeptEntityCount];
} // namespace

// Type 0 is what a cleared block holds, so empty slots weigh 0.0 and sort behind every type from 1
// to 31. A type-1 message reaches slot 0 only when nothing weightier came with it.
float aiKnowledge_MessagePriority(int32_t type)
{
    switch (type)
    {
    case 1:
        return 0.1f;
    case 2:
    case 3:
        return 1.0f;
    case 4:
        return 0.9f;
    case 5:
        return 0.5f;
    default:
        return type >= 6 && type <= 31 ? 1.0f : 0.0f;
    }
}

void aiKnowledge_InitialiseAt(aiKnowledgeComplex& record, float placementY)
{
    // The zero fill has to come first: the lines after it overwrite just the fields whose start
    // value is not 0.
    std::memset(&record, 0, sizeof(record));
    aiAttackerTable_Clear(record.threats);
    ResetTarget(record.hostileTarget);
    ResetTarget(record.friendlyTarget);
    for (aiPrioritySlot& slot : record.prioritySlots)
    {
        slot.priorityIndex = -1;
        slot.slotState = aiPrioritySlotState_Possible;
        slot.strategicValue = 2;
    }
    // Ground height is still 0 here, so the height above ground equals the placement's y until the
    // first complex update copies both from the avoidance record.
    record.altitudeAboveGround = placementY;
    record.m_id0 = -1;
    record.m_vector1[1] = 1.0f;
}

aiKnowledgeComplex* aiKnowledge_GetComplex(const aiEntity& entity)
{
    const aiEntityComponentArray records = aiEntityComponentArray::FromKnowledge(entity);
    // A stride below the complex size means the elements are some shorter record, and the cast
    // would let callers read past them.
    if (records.first == nullptr || records.stride < sizeof(aiKnowledgeComplex))
        return nullptr;
    return static_cast<aiKnowledgeComplex*>(records.first);
}

void aiKnowledge_ComponentInit(void* element, const aiEntityPlacement* entity)
{
    aiKnowledgeComplex& record = *static_cast<aiKnowledgeComplex*>(element);
    if (entity != nullptr)
        aiKnowledge_Initialise(record, *entity);
    else
        aiKnowledge_InitialiseAt(record, 0.0f);
}

void aiKnowledge_Initialise(aiKnowledgeComplex& record, const aiEntityPlacement& entity)
{
    aiKnowledge_InitialiseAt(record, entity.GetPosition().y);
}

// Ageing comes before the reset, so a threat named by the attack message ends at exactly 0, not
// dt: with dt 0.1 an age of 2.0 becomes 2.1, or 0 if named. Only slot 0 is looked at, which relies
// on the priority sort. A negative age stands still until such a message sets it to 0.
void aiKnowledge_AgeThreats(aiAttackerRecord* threats, const aiEntityMessageQueue& messages, float dt)
{
    const aiEntityMessage& first = messages.slots[0];
    for (int32_t i = 0; i < aiKnowledge_ThreatCount; ++i)
    {
        aiAttackerRecord& threat = threats[i];
        if (threat.id == -1)
            continue;
        if (threat.value >= 0.0f)
            threat.value += dt;
        if (first.type == aiEntityMessageType_Attacked && first.senderId == threat.id)
            threat.value = 0.0f;
    }
}

void aiKnowledge_MergeMessages(aiEntityMessageQueue& messages, const aiEntityMessageQueue& incoming)
{
    // The copy replaces all held messages, so whatever was not acted on by now is gone. Pass i
    // then brings the greatest remaining weight to slot i: types 1, 5, 2 (0.1, 0.5, 1.0) become 2,
    // 1, 5 after the first pass and 2, 5, 1 after the second.
    messages = incoming;
    // Swaps only on a strictly higher priority: equal ones keep their incoming order.
    for (int32_t i = 0; i < aiEntityMessageQueue_Slots - 1; ++i)
    {
        for (int32_t j = i + 1; j < aiEntityMessageQueue_Slots; ++j)
        {
            if (aiKnowledge_MessagePriority(messages.slots[j].type) > aiKnowledge_MessagePriority(messages.slots[i].type))
            {
                const aiEntityMessage held = messages.slots[i];
                messages.slots[i] = messages.slots[j];
                messages.slots[j] = held;
            }
        }
    }
}

void aiKnowledge_TakeMessages(aiEntityMessageQueue& messages, aiEntityMessageQueue& incoming)
{
    aiKnowledge_MergeMessages(messages, incoming);
    // Clearing after the copy makes each message count for one update; left in place, it would be
    // taken again next time.
    std::memset(&incoming, 0, sizeof(incoming));
}

int32_t aiKnowledge_NewestThreat(const aiAttackerRecord* threats)
{
    int32_t newest = -1;
    float age = 0.0f;
    for (int32_t i = 0; i < aiKnowledge_ThreatCount; ++i)
    {
        if (threats[i].id == -1)
            continue;
        // An id of -1 doubles as "nothing found yet", so the starting age of 0 is never compared.
        // Negative ages take part here and win over any other.
        if (newest == -1 || threats[i].value < age)
        {
            newest = threats[i].id;
            age = threats[i].value;
        }
    }
    return newest;
}

// The upper bound is open: with a time of 30, an age of 29.9 counts and 30 does not, and a time of
// 0 gives false. Unlike the newest-threat search, negative ages are passed over.
bool aiKnowledge_ThreatenedWithin(const aiAttackerRecord* threats, float time)
{
    for (int32_t i = 0; i < aiKnowledge_ThreatCount; ++i)
    {
        if (threats[i].id != -1 && threats[i].value >= 0.0f && threats[i].value < time)
            return true;
    }
    return false;
}

void aiKnowledge_UpdateComplex(const aiAvoidanceData& avoidance, aiEntityMessageQueue& incoming,
                               aiKnowledgeComplex& record, float dt)
{
    // Last frame's messages still drive the ageing and the target reset.
    aiKnowledge_AgeThreats(record.threats, record.messages, dt);
    for (const aiEntityMessage& message : record.messages.slots)
    {
        if (message.type == aiEntityMessageType_ForgetTargets)
        {
            // Only the ids are cleared; the other target fields keep their values. As the held
            // messages are read before the new ones are taken, a type-5 message acts one update
            // after it was taken in.
            record.hostileTarget.targetId = -1;
            record.friendlyTarget.targetId = -1;
            break;
        }
    }
    if (record.countdown > 0.0f)
    {
        record.countdown -= dt;
        // A step larger than the remainder stops at 0: 0.05 left with dt 0.1 gives -0.05, then 0.
        if (record.countdown < 0.0f)
            record.countdown = 0.0f;
    }
    aiKnowledge_TakeMessages(record.messages, incoming);
    record.groundHeight = avoidance.groundHeight;
    record.altitudeAboveGround = avoidance.heightAboveGround;
    for (aiKnowledgeTarget* target : {&record.hostileTarget, &record.friendlyTarget})
    {
        if (target->targetId != -1)
            target->m_staleness = 0.0f;
    }
}

void aiKnowledge_UpdatePlayer(aiKnowledgeSimple& record, aiEntityMessageQueue& incoming, float dt)
{
    aiKnowledge_AgeThreats(record.threats, record.messages, dt);
    aiKnowledge_TakeMessages(record.messages, incoming);
}

void aiKnowledge_UpdateSimple(aiKnowledgeSimple& record, float dt)
{
    aiKnowledge_AgeThreats(record.threats, record.messages, dt);
}

void aiKnowledge_UpdateMessages(aiEntityMessageQueue& messages, aiEntityMessageQueue& incoming)
{
    aiKnowledge_TakeMessages(messages, incoming);
}

void aiKnowledge_KernelRoutine(const aiKernelEntityCall& call)
{
    const aiAvoidanceData* avoidance = static_cast<const aiAvoidanceData*>(call.records[kRecordAvoidance]);
    aiEntityMessageQueue* incoming = static_cast<aiEntityMessageQueue*>(call.records[kRecordMessages]);
    aiKnowledgeComplex* record = static_cast<aiKnowledgeComplex*>(call.records[kRecordKnowledge]);
    // An entity lacking one of the three records is skipped whole, so its stored foe count stays
    // as it was.
    if (avoidance == nullptr || incoming == nullptr || record == nullptr)
        return;
    aiFlightEnvironment table;
    table.constants = call.constants;
    aiKnowledge_UpdateComplexEntity(call.entityId, *avoidance, *incoming, *record, table.Float(aiFlightConstant_TimeStep));
}

int32_t aiKnowledge_CountKnownFoes(const aiKnowledgeComplex& record)
{
    // Room for every threat plus the hostile target, so the list fits even when all ids differ.
    // Hostile target 7 with threats 7 and 12 and the rest empty gives 2.
    int32_t ids[aiKnowledge_ThreatCount + 1];
    int32_t count = 0;
    const auto add = [&ids, &count](int32_t id) {
        if (id >= 0 && std::find(ids, ids + count, id) == ids + count)
            ids[count++] = id;
    };
    add(record.hostileTarget.targetId);
    for (const aiAttackerRecord& threat : record.threats)
        add(threat.id);
    return count;
}

void aiKnowledge_UpdateComplexEntity(uint32_t entityId, const aiAvoidanceData& avoidance,
                                     aiEntityMessageQueue& incoming, aiKnowledgeComplex& record, float dt)
{
    aiKnowledge_UpdateComplex(avoidance, incoming, record, dt);
    // The count is taken after the update, so a target forgotten in this step is already left out.
    // Larger ids are updated but not counted.
    if (entityId < uint32_t(aiKnowledge_KeptEntityCount))
        s_knownFoes[entityId].store(aiKnowledge_CountKnownFoes(record), std::memory_order_relaxed);
}

int32_t aiKnowledge_GetKnownFoeCount(int32_t entityId)
{
    return entityId >= 0 && entityId < aiKnowledge_KeptEntityCount ? s_knownFoes[entityId].load(std::memory_order_relaxed)
                                                                     : 0;
}

// Entries are zeroed one at a time, so a knowledge job running meanwhile can store a fresh count
// behind the sweep.
void aiKnowledge_ClearKnownFoeCounts()
{
    for (std::atomic<int32_t>& count : s_knownFoes)
        count.store(0, std::memory_order_relaxed);
}
