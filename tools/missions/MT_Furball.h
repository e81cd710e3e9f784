#pragma once
// The furball mission: count fighters (8 to 4,096, even), half Allies and half Axis, in two lines
// of rows of 16, 200 m apart and nose to nose, every one attacking the other side. The same
// placements make the mission text (twmission) and the benchmark's fight.

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t mtFurball_MinCount = 8;
constexpr int32_t mtFurball_MaxCount = 4096;
// Placement ids of the two entity lists (Allies, Axis) and of the two attack priorities (the
// Allies', the Axis'): above every fighter's entity and placement id.
constexpr int32_t mtFurball_AlliesList = 20000;
constexpr int32_t mtFurball_AlliesAttack = 20002;

struct mtFurballFighter
{
    int32_t entityId;
    int32_t placementId;
    bool allies;
    float x, y, z;
    // Facing the other side: the Axis line is turned half a circle about the vertical.
    bool facingBack;
};

// False (and no fighters) for a count outside 8..4096 or an odd one.
bool mtFurball_Fighters(int32_t count, std::vector<mtFurballFighter>* fighters);

// "furball_<count>".
std::string mtFurball_Name(int32_t count);

// Writes <folder>/furball_<count>/ (the mission XML, database/entityData/<one file per fighter>,
// the actor index and the folder files). False, with the reason, when the count is refused or a
// file cannot be written.
bool mtFurball_Write(int32_t count, const char* folder, std::string* error);
