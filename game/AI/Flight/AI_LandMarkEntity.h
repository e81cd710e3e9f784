#pragma once
// A landmark of a mission: a building of the environment's landmark set, drawn and damaged
// through its landmark render record.

#include <cstdint>

#include "AI/World/AI_Entity.h"

class gfxLandMarkBuilding;

class aiLandMarkEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiLandMarkEntity();
    ~aiLandMarkEntity() override;

    // Finds its landmark record by entity id; "swarmActorID" takes the landmark's index.
    void CreateComponents(aiEntityComponents& table) override;
    void DestroyComponents() override;
    aiUnitType GetUnitType() const override { return aiUnitType_LandMark; }
    // The landmark record draws it: no instance of its own.
    void AllocateModelInstance() override {}
    void DeallocateModelInstance() override {}
    // The landmark's damage state.
    void SerialiseState(utlSerializer& serializer) override;

    // Found by entity id when components are created; null until then or when not found.
    gfxLandMarkBuilding* m_landMark = nullptr;
};
