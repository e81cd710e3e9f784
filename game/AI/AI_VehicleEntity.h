#pragma once
// A ground vehicle of a mission (complex or simple); while it burns out its kind is DyingVehicle.

#include <cstdint>

#include "AI/AI_Entity.h"

class aiVehicleEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiVehicleEntity();
    ~aiVehicleEntity() override;

    aiUnitType GetUnitType() const override { return aiUnitType_Car; }
    // Also clears the vehicle's own word.
    void CloneFromPrototype(aiEntity& prototype) override;

    // 0 at construction and again on cloning.
    uint32_t m_vehicleWord = 0;
};
