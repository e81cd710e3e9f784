#pragma once
// Relations between teams: Hostile fights everyone, Neutral only Hostile, Allies and Axis each
// other and Hostile.

#include <cstdint>

#include "AI/Mission/AI_Enumerations.h"

// Same team, and not Hostile.
bool aiTeam_AreFriends(aiTeam a, aiTeam b);
// Different teams neither of which is Neutral, or either one Hostile.
bool aiTeam_AreEnemies(aiTeam a, aiTeam b);
bool aiTeam_AreNotEnemies(aiTeam a, aiTeam b);
// Bit n set for every team n that the team fights (any value outside the four: 14).
uint32_t aiTeam_GetEnemyMask(int32_t team);

// "Neutral" 0, "Allies" 1, "Axis" 2, "Hostile" 3, letter case counting; any other text is read
// as a decimal number (0 when none) with a warning.
int32_t aiTeam_FromName(const char* name);
