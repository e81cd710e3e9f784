/*
 * Keeps both sides of the token bookkeeping: a target lists its holders in onMe, and a holder
 * lists its targets in held. Apart from aiTokens_SetMaximum and its caller aiTokens_ChangeMaximum,
 * which also edit the records of holders that are cut off, the functions here change just the
 * record passed in. Giving up a token therefore takes two calls, aiTokens_DropHolder on the
 * target's record and aiTokens_DropHeld on the holder's. A type other than attack or defend is
 * refused before it can index the arrays.
 */
#include "AI/Combat/AI_Tokens.h"

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "Tracing/CR_Log.h"

namespace
{
bool TokensValidType(int32_t type)
{
    return type == aiTokenType_Attack || type == aiTokenType_Defend;
}

uint32_t ClampMaximum(int32_t value)
{
    // The result stays within 0..20: -3 gives 0, 7 gives 7 and 25 gives 20.
    return value < 0 ? 0u : (value > int32_t(aiTokens_OnMeSlots) ? aiTokens_OnMeSlots : uint32_t(value));
}

// The maximum as stored, never past the slot array (records come from outside this file).
uint32_t UsedSlots(const aiTokens& record, int32_t type)
{
    return record.maximum[type] < aiTokens_OnMeSlots ? record.maximum[type] : aiTokens_OnMeSlots;
}

bool ClearFirst(uint32_t* slots, uint32_t count, int32_t id)
{
    // An id of -1 cast to unsigned equals aiTokens_Empty, so without this test it would match a
    // free slot and report a token as dropped.
    if (id < 0)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (slots[i] == uint32_t(id))
        {
            slots[i] = aiTokens_Empty;
            return true;
        }
    }
    return false;
}
} // namespace

const char* aiTokenType_Name(int32_t type)
{
    return type == aiTokenType_Attack ? "attack" : "defend";
}

void aiTokens_InitialiseWith(aiTokens& record, int32_t entityId, int32_t attackOnMe, int32_t defendOnMe)
{
    const int32_t requested[aiTokenType_Count] = {attackOnMe, defendOnMe};
    for (int32_t type = 0; type < aiTokenType_Count; ++type)
    {
        const int32_t value = requested[type];
        // A negative count (an unset placement field) gives no tokens rather than wrapping to a
        // huge unsigned maximum.
        if (value > int32_t(aiTokens_OnMeSlots) && entityId != -1)
            crLog_Warning("%d was attempting to initialise with %d %s tokens, but that's over the maximum of %d!  "
                          "Clamping down.\n",
                          entityId, value, aiTokenType_Name(type), int32_t(aiTokens_OnMeSlots));
        record.maximum[type] = ClampMaximum(value);
        for (uint32_t& slot : record.held[type])
            slot = aiTokens_Empty;
        for (uint32_t& slot : record.onMe[type])
            slot = aiTokens_Empty;
    }
}

void aiTokens_Initialise(aiTokens& record, const aiEntityPlacement& entity)
{
    aiTokens_InitialiseWith(record, int32_t(entity.entityID), entity.attackTokensOnMe, entity.defendTokensOnMe);
}

uint32_t aiTokens_Compact(aiTokens& record, int32_t type)
{
    if (!TokensValidType(type))
        return 0;
    uint32_t* slots = record.onMe[type];
    uint32_t used = 0;
    for (uint32_t i = 0; i < aiTokens_OnMeSlots; ++i)
    {
        if (slots[i] == aiTokens_Empty)
            continue;
        const uint32_t id = slots[i];
        // Cleared before the write below because used can equal i, and the other order would erase
        // the id just stored. As used never passes i, no unread slot is overwritten: 7, empty, 9
        // becomes 7, 9, empty.
        slots[i] = aiTokens_Empty;
        slots[used++] = id;
    }
    return aiTokens_OnMeSlots;
}

void aiTokens_SetMaximum(aiTokens& record, int32_t type, int32_t entityId, int32_t maximum)
{
    if (!TokensValidType(type))
        return;
    // Closing the gaps lets the earliest holders survive a cut and lets the loop below stop at the
    // first empty slot. With 9 alone in slot 1 and a new maximum of 1, 9 moves to slot 0 and keeps
    // its token.
    aiTokens_Compact(record, type);
    if (maximum > int32_t(aiTokens_OnMeSlots))
        crLog_Warning("%d was attempting to set it's maximum available %s tokens to %d, but that's over the maximum of "
                      "%d!  Clamping down.\n",
                      entityId, aiTokenType_Name(type), maximum, int32_t(aiTokens_OnMeSlots));
    const uint32_t newMaximum = ClampMaximum(maximum);
    uint32_t* slots = record.onMe[type];
    for (uint32_t i = newMaximum; i < aiTokens_OnMeSlots && slots[i] != aiTokens_Empty; ++i)
    {
        // Lowering the maximum from 3 to 1 with holders 7, 8, 9 takes entityId out of the held
        // lists of 8 and 9. A holder without a record is skipped, but its slot is still emptied.
        if (aiTokens* holder = aiTokens_OfEntity(int32_t(slots[i])))
            aiTokens_DropHeld(*holder, type, entityId);
        slots[i] = aiTokens_Empty;
    }
    record.maximum[type] = newMaximum;
}

void aiTokens_ChangeMaximum(aiTokens& record, int32_t type, int32_t entityId, int32_t delta)
{
    if (!TokensValidType(type))
        return;
    // The stored value is capped before the signed sum: 18 with a delta of 5 gives 23, which is
    // logged and becomes 20.
    const int32_t wanted = int32_t(UsedSlots(record, type)) + delta;
    int32_t maximum = wanted;
    if (wanted < 0 || wanted > int32_t(aiTokens_OnMeSlots))
    {
        crLog_Warning("Changing the maximum available tokens on entity %d with illegal maximum of %d!\n", entityId,
                      wanted);
        maximum = wanted < 0 ? 0 : int32_t(aiTokens_OnMeSlots);
    }
    aiTokens_SetMaximum(record, type, entityId, maximum);
}

bool aiTokens_DropHolder(aiTokens& record, int32_t type, int32_t holder)
{
    // The type check must come first because UsedSlots indexes with it.
    return TokensValidType(type) && ClearFirst(record.onMe[type], UsedSlots(record, type), holder);
}

bool aiTokens_DropHeld(aiTokens& record, int32_t type, int32_t target)
{
    return TokensValidType(type) && ClearFirst(record.held[type], aiTokens_HeldSlots, target);
}

int32_t aiTokens_FirstHolder(const aiTokens& record, int32_t type)
{
    if (!TokensValidType(type))
        return -1;
    for (uint32_t i = 0; i < UsedSlots(record, type); ++i)
        if (record.onMe[type][i] != aiTokens_Empty)
            return int32_t(record.onMe[type][i]);
    return -1;
}

bool aiTokens_HoldsOn(const aiTokens& record, int32_t type, int32_t target)
{
    // A target of -1 would otherwise compare equal to an empty slot and count as held.
    if (!TokensValidType(type) || target < 0)
        return false;
    for (uint32_t id : record.held[type])
        if (id == uint32_t(target))
            return true;
    return false;
}

bool aiTokens_HoldsAny(const aiTokens& record, int32_t type)
{
    if (!TokensValidType(type))
        return false;
    for (uint32_t id : record.held[type])
        if (id != aiTokens_Empty)
            return true;
    return false;
}

aiTokens* aiTokens_OfEntity(int32_t entityId)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // No manager, a negative id and an unknown entity all end in null, so callers must test the
    // result.
    const aiEntity* entity = manager != nullptr && entityId >= 0 ? manager->GetEntity(entityId) : nullptr;
    return entity != nullptr ? static_cast<aiTokens*>(aiEntity_GetTokensData(*entity)) : nullptr;
}
