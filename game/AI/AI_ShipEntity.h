#pragma once
// A ship of a mission; while it sinks its kind is DyingShip.

#include <cstdint>

#include "AI/AI_Entity.h"

class aiShipEntity : public aiEntity
{
public:
    aiShipEntity();
    ~aiShipEntity() override;

    aiUnitType GetUnitType() const override { return aiUnitType_Ship; }
};
