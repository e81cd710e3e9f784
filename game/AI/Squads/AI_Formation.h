#pragma once
// Formation geometry: a formation type, a slot number and a spacing give the slot's offset from
// slot 0 in the formation frame (x across the leader's heading, y up, z along it, positive
// ahead). Pure geometry without entities, so the database tool links it with the placement
// records that parse formation names. The squad's formation operations (spacing, orientation,
// world positions, orders) are aiSquad's (AI_Squad.h).

#include <cstdint>

#include "Maths/MA_Vector.h"

enum aiFormationType : int32_t
{
    aiFormationType_V = 0,
    aiFormationType_FingerFour,
    aiFormationType_LineAstern,
    aiFormationType_LineAbreast,
    aiFormationType_BomberStreamHigh,
    aiFormationType_BomberStreamLow,
    aiFormationType_Diamond,
    aiFormationType_LuftwaffeBomber,
    aiFormationType_PoolSquadFormation,
    aiFormationType_Count,
    // Every slot at the leader's position; a squad placement without a formation has it.
    aiFormationType_None = aiFormationType_Count,
};

// What a squad member does when threatened in formation (the squad placements' BreakType).
enum aiSquadBreakType : int32_t
{
    aiSquadBreakType_None = 0,
    aiSquadBreakType_Jink,
    aiSquadBreakType_LeaveFormation,
    aiSquadBreakType_Auto,
};

// The formation names, exact and case-sensitive, give 0..8; any other text is taken as a
// decimal number (no digits give 0) after a warning.
int32_t aiFormation_ParseFormationType(const char* text);

// True for the types whose slots are jittered when asked (V, LineAstern, LineAbreast, Diamond,
// LuftwaffeBomber).
bool aiFormation_IsJittered(int32_t type);

// The slot's offset from slot 0. Slot 0, and every slot of a type above 8, is the origin.
// Diamond beyond slot 3, LuftwaffeBomber from slot 60 and any slot of PoolSquadFormation are
// fatal. Jitter adds a vector with components in [-s/2, s/2) from the calling thread's current
// generator (drawn z, y, x) for the jittered types.
maVector3D aiFormation_GetSlotOffset(int32_t type, int32_t slot, float spacing, bool jitter);

// Slot offset of leaderSlot (no jitter) minus that of memberSlot (jitter as asked); its
// negation is the member's offset from the leader's slot.
maVector3D aiFormation_GetRelativeOffset(int32_t type, int32_t memberSlot, int32_t leaderSlot, float spacing,
                                         bool jitter);
