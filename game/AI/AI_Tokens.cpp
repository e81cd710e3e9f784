/*
 * Names the token types and treats each token record as empty: setup and maximum changes leave it
 * untouched, and drops and lookups find nothing.
 */
#include "AI/AI_Tokens.h"

const char* aiTokenType_Name(int32_t type)
{
    // Any value other than aiTokenType_Attack, even one out of range, reads "defend".
    return type == aiTokenType_Attack ? "attack" : "defend";
}
void aiTokens_Initialise(aiTokens&, const aiEntityPlacement&) {}
void aiTokens_InitialiseWith(aiTokens&, int32_t, int32_t, int32_t) {}
uint32_t aiTokens_Compact(aiTokens&, int32_t) { return 0; }
void aiTokens_SetMaximum(aiTokens&, int32_t, int32_t, int32_t) {}
void aiTokens_ChangeMaximum(aiTokens&, int32_t, int32_t, int32_t) {}
bool aiTokens_DropHolder(aiTokens&, int32_t, int32_t) { return false; }
bool aiTokens_DropHeld(aiTokens&, int32_t, int32_t) { return false; }
int32_t aiTokens_FirstHolder(const aiTokens&, int32_t) { return -1; }
bool aiTokens_HoldsOn(const aiTokens&, int32_t, int32_t) { return false; }
bool aiTokens_HoldsAny(const aiTokens&, int32_t) { return false; }
// Null for any id, so test the result before use.
aiTokens* aiTokens_OfEntity(int32_t) { return nullptr; }
