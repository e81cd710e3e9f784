#pragma once
// Attack and defend tokens on one entity: the ids of the targets it holds tokens on and the ids
// of the entities that hold tokens on it. Only the main thread changes these records (through
// aiTokenSystem); jobs ask for tokens with remote calls.

#include <cstdint>

#include "AI/World/AI_EntityComponents.h"

class aiEntityPlacement;

// Token types, used as indices.
enum aiTokenType : int32_t
{
    aiTokenType_Attack = 0,
    aiTokenType_Defend = 1,
    aiTokenType_Count = 2,
};

constexpr uint32_t aiTokens_HeldSlots = 4;
constexpr uint32_t aiTokens_OnMeSlots = 20;
constexpr uint32_t aiTokens_Empty = 0xFFFFFFFFu;

// The "aiTokens" component record. Indexed by token type: held[0] the attack tokens held,
// held[1] the defend tokens held, onMe[0] the attack holders on this entity, onMe[1] the defend
// holders, maximum[0] / maximum[1] how many of the onMe slots are in use (0-20).
struct aiTokens
{
    uint32_t held[aiTokenType_Count][aiTokens_HeldSlots];
    uint32_t onMe[aiTokenType_Count][aiTokens_OnMeSlots];
    uint32_t maximum[aiTokenType_Count];
};
static_assert(sizeof(aiTokens) == aiComponentSize_aiTokens);

// "attack" or "defend".
const char* aiTokenType_Name(int32_t type);

// Every slot empty; each maximum the placement's attackTokensOnMe / defendTokensOnMe, clamped
// into 0..20 (a clamp is logged unless the entity id is -1).
void aiTokens_Initialise(aiTokens& record, const aiEntityPlacement& entity);
void aiTokens_InitialiseWith(aiTokens& record, int32_t entityId, int32_t attackOnMe, int32_t defendOnMe);

// Moves the used on-me slots of the type to the front in order; returns the slots scanned.
uint32_t aiTokens_Compact(aiTokens& record, int32_t type);
// Compacts, clamps above 20 (logged), releases every holder at or past the new maximum (the
// holder's own record drops this entity), stores the maximum.
void aiTokens_SetMaximum(aiTokens& record, int32_t type, int32_t entityId, int32_t maximum);
// SetMaximum with old + delta, kept inside 0..20 (logged when outside).
void aiTokens_ChangeMaximum(aiTokens& record, int32_t type, int32_t entityId, int32_t delta);

// The first slot holding the id is cleared; false when there is none.
bool aiTokens_DropHolder(aiTokens& record, int32_t type, int32_t holder);
bool aiTokens_DropHeld(aiTokens& record, int32_t type, int32_t target);
// The first used on-me slot below the maximum, or -1.
int32_t aiTokens_FirstHolder(const aiTokens& record, int32_t type);
bool aiTokens_HoldsOn(const aiTokens& record, int32_t type, int32_t target);
bool aiTokens_HoldsAny(const aiTokens& record, int32_t type);

// The Tokens record of an entity of the running entity manager; null without one.
aiTokens* aiTokens_OfEntity(int32_t entityId);
