/*
 * Compares team values to say who fights whom, and turns a team's name into its value. The mask
 * function holds the same relation as aiTeam_AreEnemies in a table of its own, so a change to one
 * needs the same change in the other.
 */
#include "AI/Mission/AI_Team.h"

#include <cstdlib>
#include <cstring>

#include "Tracing/CR_Log.h"

bool aiTeam_AreFriends(aiTeam a, aiTeam b)
{
    return a == b && a != aiTeam_Hostile;
}

bool aiTeam_AreEnemies(aiTeam a, aiTeam b)
{
    // Tested before the Neutral rule, so Hostile is an enemy of Neutral and even of another
    // Hostile.
    if (a == aiTeam_Hostile || b == aiTeam_Hostile)
        return true;
    return a != b && a != aiTeam_Neutral && b != aiTeam_Neutral;
}

bool aiTeam_AreNotEnemies(aiTeam a, aiTeam b)
{
    // Wider than aiTeam_AreFriends: Neutral and Allies are not enemies, yet not friends either.
    return !aiTeam_AreEnemies(a, b);
}

uint32_t aiTeam_GetEnemyMask(int32_t team)
{
    switch (team)
    {
    case aiTeam_Neutral:
        return 0x8;
    case aiTeam_Allies:
        return 0x4 | 0x8;
    case aiTeam_Axis:
        return 0x2 | 0x8;
    case aiTeam_Hostile:
        return 0xF;
    default:
        // Reached for numbers aiTeam_FromName reads from text, such as 7 from "7".
        return 0x2 | 0x4 | 0x8;
    }
}

int32_t aiTeam_FromName(const char* name)
{
    const char* text = name != nullptr ? name : "";
    for (int32_t team = 0; team < aiTeam_Count; ++team)
        if (std::strcmp(text, k_aiTeamNames[team]) == 0)
            return team;
    crLog_Warning("Unknown Team '%s'.  Using direct number, may not be desired result.  Will error eventually, you "
                  "have been warned.\n",
                  text);
    return int32_t(std::atoi(text));
}
