#pragma once
// A squad of infantry: one entity for the group, its soldiers are records of its person component.

#include <cstdint>

#include "AI/AI_Entity.h"

struct aiLittlePeopleSegment;
struct aiLittlePeopleSphere;
class aiPositionablePlacement;

class aiLittlePeopleGroupEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiLittlePeopleGroupEntity();
    ~aiLittlePeopleGroupEntity() override;

    aiUnitType GetUnitType() const override { return aiUnitType_LittlePeople; }

    // ---- Orders, movement and combat (AI_LittlePeopleOrders/Movement/Combat.cpp) ----
    // Soldiers walking or running to a target (flag 0x02 or 0x04) and alive.
    uint32_t CountMovingPeople() const;
    // Main thread: obstacle points of the moving soldiers (throttled game-wide).
    void CollectObstacles();
    // Main thread: keeps the group and its soldiers on the ground; lands parachutists.
    void FollowGround();
    // Moves point off buildings and vehicles nearby (unchanged without a cityscape).
    void FindVacantPositionNear(maVector3D& point) const;
    void FireAt(const aiPositionablePlacement* target, float interval);
    void AimAt();
    void SetCasualtyRate(float mean, float spread);
    void UpdateBattle(float timeStep);
    void KillRandomPerson();
    void KillPeopleOnRay(const aiLittlePeopleSegment& ray);
    // The first soldier (dead ones included) the ray crosses, or -1.
    int32_t FindPersonOnRay(const aiLittlePeopleSegment& ray) const;
    void KillPeopleInSphere(const aiLittlePeopleSphere& sphere);
    void Scatter(const aiLittlePeopleSegment& segment);
    void MoveIntoFormation(int32_t waypointId, bool run, int32_t formationType, const maVector4D& parameters);
};
