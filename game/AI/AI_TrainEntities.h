#pragma once
// Trains: carriages linked behind a locomotive, which puts the train on the rails and drives it.

#include <cstdint>

#include "AI/AI_Entity.h"

class aiTrainCarriageEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiTrainCarriageEntity();
    ~aiTrainCarriageEntity() override;

    aiUnitType GetUnitType() const override { return aiUnitType_Train; }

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

    aiTrainLocomotiveEntity();
    ~aiTrainLocomotiveEntity() override;
};
