/*
 * Turns a formation type, slot and spacing into an offset in the formation frame, and formation
 * names into types. aiFormation_GetSlotOffset works out the simple shapes itself, leaves the
 * others to the helper functions and adds jitter last; aiFormation_GetRelativeOffset builds on it
 * with two calls. Apart from the random generator that jitter draws from, no state changes between
 * calls.
 */
#include "AI/Squads/AI_Formation.h"

#include <cstdlib>
#include <cstring>

#include "Debugging/CR_Debug.h"
#include "Maths/MA_Random.h"
#include "Tracing/CR_Log.h"

namespace
{
// The index is the type value, so the order must follow aiFormationType; a type added without its
// name leaves a null entry that strcmp would read.
const char* const k_formationNames[aiFormationType_Count] = {
    "V",       "FingerFour",      "LineAstern",         "LineAbreast", "BomberStreamHigh", "BomberStreamLow",
    "Diamond", "LuftwaffeBomber", "PoolSquadFormation",
};

constexpr int32_t kLuftwaffeSlots = 60;

// Three aircraft make a vic, four vics a block of 12, and five blocks stand side by side. Slot 17
// is aircraft 2 of vic 1 in block 1, counted from 0: across 3 - 10.5 + 31.5 = 24 and along -2 - 7
// = -9, both times s.
maVector3D LuftwaffeBomberOffset(int32_t slot, float s)
{
    static const float k_individual[3][2] = {{0.0f, 0.0f}, {-3.0f, -2.0f}, {3.0f, -2.0f}};
    static const float k_vic[4][2] = {{0.0f, 0.0f}, {-10.5f, -7.0f}, {10.5f, -7.0f}, {0.0f, -14.0f}};
    static const float k_diamond[5] = {0.0f, 31.5f, -31.5f, 63.0f, -63.0f};
    const int32_t individual = slot % 3;
    const int32_t vic = (slot % 12) / 3;
    const int32_t diamond = slot / 12;
    float across = k_individual[individual][0] + k_vic[vic][0];
    const float along = k_individual[individual][1] + k_vic[vic][1];
    // Slot 60 would give block 5, past the end of k_diamond.
    if (slot >= kLuftwaffeSlots)
        crDebug_FatalError("Something strange going on with Luftwaffe Bomber Formation(diamond)");
    else
        across += k_diamond[diamond];
    return maVector3D(across * s, 0.0f, along * s);
}

// Each group of three repeats the element and steps right, back and up (or down). Slot 4 with s =
// 1 and high has t = 1 and e = {1, -1, -1}, giving (3.6, 1.4, -2.45).
maVector3D BomberStreamOffset(int32_t slot, float s, bool high)
{
    static const float k_element[3][3] = {{0.0f, 0.0f, 0.0f}, {1.0f, -1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f}};
    const float t = float(slot / 3);
    const float* e = k_element[slot % 3];
    const float climb = high ? 2.1f * s * t : -2.1f * s * t;
    return maVector3D(2.4f * s * e[0] + 1.2f * s * t, 0.7f * s * e[1] + climb, 0.7f * s * e[2] - 1.75f * s * t);
}

maVector3D DiamondOffset(int32_t slot, float s)
{
    switch (slot)
    {
    case 1:
        return maVector3D(-6.0f * s, 0.0f, -6.0f * s);
    case 2:
        return maVector3D(0.0f, 0.0f, -12.0f * s);
    case 3:
        return maVector3D(6.0f * s, 0.0f, -6.0f * s);
    default:
        crDebug_FatalError("Illegal index in diamond formation (%d)", int(slot));
        return maVector3D(0.0f, 0.0f, 0.0f);
    }
}
}  // namespace

int32_t aiFormation_ParseFormationType(const char* text)
{
    const char* name = text != nullptr ? text : "";
    for (int32_t i = 0; i < aiFormationType_Count; ++i)
        if (std::strcmp(k_formationNames[i], name) == 0)
            return i;
    crLog_Warning("Unknown FormationType '%s'.  Using direct number, may not be desired result.  Will error "
                  "eventually, you have been warned.\n",
                  name);
    // The number is not range-checked: null or empty text gives 0, which is V, and "12" gives 12,
    // a type whose slots are all the origin.
    return int32_t(std::strtol(name, nullptr, 10));
}

bool aiFormation_IsJittered(int32_t type)
{
    switch (type)
    {
    case aiFormationType_V:
    case aiFormationType_LineAstern:
    case aiFormationType_LineAbreast:
    case aiFormationType_Diamond:
    case aiFormationType_LuftwaffeBomber:
        return true;
    default:
        return false;
    }
}

maVector3D aiFormation_GetSlotOffset(int32_t type, int32_t slot, float s, bool jitter)
{
    if (slot == 0 || type < 0 || type >= aiFormationType_Count)
        return maVector3D(0.0f, 0.0f, 0.0f);
    // Pairs alternate right (even slots) and left (odd), each pair further out.
    const float f = float((slot - 1) / 2 + 1);
    // Slots 1 and 2 share f = 1, slots 3 and 4 share f = 2; V slot 3 with s = 10 lies at (-60, 0,
    // -22).
    const float g = (slot % 2 == 0) ? 1.0f : -1.0f;
    maVector3D offset(0.0f, 0.0f, 0.0f);
    switch (type)
    {
    case aiFormationType_V:
        offset = maVector3D(3.0f * s * f * g, 0.0f, -1.1f * s * f);
        break;
    case aiFormationType_FingerFour:
        offset = maVector3D(2.6f * s * f * g, 0.0f, -1.2f * s * f);
        break;
    case aiFormationType_LineAstern:
        offset = maVector3D(0.0f, 0.0f, -3.75f * s * float(slot));
        break;
    case aiFormationType_LineAbreast:
        offset = maVector3D(2.5f * s * f * g, 0.0f, 0.0f);
        break;
    case aiFormationType_BomberStreamHigh:
    case aiFormationType_BomberStreamLow:
        offset = BomberStreamOffset(slot, s, type == aiFormationType_BomberStreamHigh);
        break;
    case aiFormationType_Diamond:
        offset = DiamondOffset(slot, s);
        break;
    case aiFormationType_LuftwaffeBomber:
        offset = LuftwaffeBomberOffset(slot, s);
        break;
    default:
        crDebug_FatalError("PoolSquadFormation is an invalid formation!  Cannot get a position!\n");
        return maVector3D(0.0f, 0.0f, 0.0f);
    }
    if (jitter && aiFormation_IsJittered(type))
    {
        const float half = 0.5f * s;
        // Separate statements fix the draw order; as constructor arguments the calls could be
        // evaluated in any order.
        const float z = maRandom_Uniform(-half, half);
        const float y = maRandom_Uniform(-half, half);
        const float x = maRandom_Uniform(-half, half);
        offset = maVector3D(offset.x + x, offset.y + y, offset.z + z);
    }
    return offset;
}

maVector3D aiFormation_GetRelativeOffset(int32_t type, int32_t memberSlot, int32_t leaderSlot, float spacing,
                                         bool jitter)
{
    // The leader's slot is taken without jitter, so only the member's place varies between calls.
    const maVector3D leader = aiFormation_GetSlotOffset(type, leaderSlot, spacing, false);
    const maVector3D member = aiFormation_GetSlotOffset(type, memberSlot, spacing, jitter);
    return maVector3D(leader.x - member.x, leader.y - member.y, leader.z - member.z);
}
