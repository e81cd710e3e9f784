#pragma once
// Trains: carriages linked behind a locomotive, which puts the train on the rails and drives it.

#include <cstdint>

#include "AI/World/AI_Entity.h"

struct aiRailFollower;

class aiTrainCarriageEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiTrainCarriageEntity();
    ~aiTrainCarriageEntity() override;

    void DestroyComponents() override;
    aiUnitType GetUnitType() const override { return aiUnitType_Train; }
    // The train instance's weapon points (0 and identity without one).
    int32_t GetWeaponPointCount(int32_t category) const override;
    maMatrix4x4 GetWeaponPointTransform(int32_t category, int32_t point) const override;
    void AllocateModelInstance() override;
    void DeallocateModelInstance() override;
    // Rail physics from the prototype.
    void CloneFromPrototype(aiEntity& prototype) override;

    // Its Physics component; null without.
    aiRailFollower* GetRailFollower() const;

    // What the carriage carries (1-3 pick its death explosion; 0 none).
    int32_t m_cargoKind = 0;
    // The neighbours in the train, linked when the locomotive activates; null at the ends.
    aiTrainCarriageEntity* m_nextCarriage = nullptr;
    aiTrainCarriageEntity* m_previousCarriage = nullptr;
};

// A locomotive is the first carriage of its train.
class aiTrainLocomotiveEntity : public aiTrainCarriageEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Rail search radius around the locomotive.
    static constexpr float kRailSearchRadius = 32.0f;

    aiTrainLocomotiveEntity();
    ~aiTrainLocomotiveEntity() override;

    // Links the train and puts it on the rails.
    void OnActivate() override;
    // A driving train starts stopping.
    void OnBeginDying(const evEvent_EntityDying& dying) override;

    // Follows "linkPlacementID" from car to car while the next is a carriage; a chain that
    // comes back to a car of the train ends there (logged). Returns the number of cars.
    int32_t LinkTrain();
    // Once a frame: feeds the locomotive's follower its next segment and moves the carriages.
    void UpdateTrain();
};
