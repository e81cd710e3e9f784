#pragma once
// Individual movement of infantry soldiers: rigid formation around the group's frame, bending
// along the group's curve, running or walking to a target with obstacle avoidance, and the
// search for free ground near a point.

#include <cstdint>
#include <vector>

#include "AI/Squads/AI_LittlePerson.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

struct slCityScapePlacement;
class slCityScape;

namespace aiLittlePeopleMove
{
constexpr float WalkingSpeed = 1.5f;
constexpr float RunningSpeed = 6.0f;
constexpr float StraightAheadDistanceSq = 9.0f;
constexpr float AvoidanceRadius = 1.4f;
constexpr float AvoidanceRadiusWalking = 0.56f;
constexpr float ProbeDistance = 1.0f;
constexpr float ProbeDistanceWalking = 0.5f;
constexpr float ObstacleBoxHeight = 2.0f;
constexpr float BuildingQueryScale = 1.25f;
constexpr uint32_t MaxBuildingPlacements = 48;
constexpr float BuildingWeight = 2.5f;
constexpr float VehicleWeight = 1.0f;
constexpr float SoldierWeight = 0.3f;
constexpr float SoldierReach = 0.5f;
constexpr float FallOffDistance = 0.75f;
constexpr uint32_t MaxObstaclePoints = 4;
} // namespace aiLittlePeopleMove

// Built per soldier while obstacles are gathered.
struct aiLittlePeopleObstacleQuery
{
    maVector3D probe;
    aiLittlePerson* person;
    maVector3D boxMin;
    maVector3D boxMax;
};

// Escape heading and strength from a soldier's gathered points.
struct aiLittlePeopleAvoidance
{
    float angle;
    float strength; // 0 to 1
};

// The per-person callback (group 5): rigid, curve or individual movement of one soldier.
void aiLittlePerson_Update(aiLittlePerson* person, const aiLittlePeopleGroupPhysics* physics);
// 1 m (0.5 m for walkers) ahead along the soldier's Z axis.
maVector3D aiLittlePerson_ProbePoint(const aiLittlePerson& person);
// Local matrix := world matrix x inverse of the group's frame.
void aiLittlePerson_UpdateLocalMatrix(aiLittlePerson& person, const aiLittlePeopleGroupPhysics& physics);
// One step of running or walking to the target (dt: the step).
void aiLittlePerson_RunToTarget(aiLittlePerson& person, const aiLittlePeopleGroupPhysics& physics, float timeStep);
aiLittlePeopleAvoidance aiLittlePerson_AvoidanceHeading(const aiLittlePerson& person);
// The group's rigid frame: rotation from its orientation, translation its position.
maMatrix4x4 aiLittlePeopleGroup_FrameMatrix(const aiLittlePeopleGroupPhysics& physics);
// Rotation about +Y by angle with the given translation.
maMatrix4x4 aiLittlePeople_HeadingMatrix(float angle, const maVector3D& position);
// Orientation looking along direction with up +Y, at position.
maMatrix4x4 aiLittlePeople_LookMatrix(const maVector3D& direction, const maVector3D& position);

// An oriented box: world matrix of its frame and half extents.
struct aiVacantBox
{
    maMatrix4x4 matrix;
    maVector3D halfExtents;
};

// Free ground near a point: buildings and vehicles around it as oriented boxes.
class aiFindVacantPosition
{
public:
    static constexpr uint32_t MaxBoxes = 256;

    // Gathers the boxes within radius of point, each grown by margin; a null cityscape skips
    // the buildings.
    aiFindVacantPosition(const slCityScape* cityscape, const maVector3D& point, float radius, float margin);
    // The first free grid cell in rings around point (cells of size step, point's height).
    void FindNear(maVector3D* out, const maVector3D& point, float step) const;
    // Adds a box while fewer than 256 are held; false when full.
    bool AddBox(const maMatrix4x4& matrix, const maVector3D& halfExtents);
    uint32_t GetBoxCount() const { return m_boxCount; }
    // True when the point lies outside every box (height not tested).
    bool IsFree(const maVector3D& point) const;

private:
    maVector3D m_point;
    std::vector<slCityScapePlacement*> m_placements;
    uint32_t m_boxCount = 0;
    aiVacantBox m_boxes[MaxBoxes];
};

// The oriented box of a cityscape placement (its transform and its structure's bounds); the x and
// z half extents scaled by the placement's scale bytes and grown by margin. False without bounds.
bool aiLittlePeople_PlacementBox(const slCityScapePlacement& placement, float margin, aiVacantBox* box);
