#pragma once
// A ship of a mission; while it sinks its kind is DyingShip.

#include <cstdint>

#include "AI/AI_Entity.h"

class aiShipEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiShipEntity();
    ~aiShipEntity() override;

    aiUnitType GetUnitType() const override { return aiUnitType_Ship; }
};
