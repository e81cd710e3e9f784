#pragma once
// A building of a mission: drawn as a debug box, or, with ManagedPlacementArea set, standing for
// the cityscape buildings within its box.

#include <cstdint>
#include <vector>

#include "AI/AI_Entity.h"

#include "AI/Events/EV_DamageEvents.h"

// A cityscape placement by its cell.
struct aiBuildingManagedPlacement
{
    int32_t cellX = 0;
    int32_t cellY = 0;
};

class aiBuildingEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Damage sources one building takes in a frame.
    static constexpr int32_t kMaxDamageSources = 50;

    aiBuildingEntity();
    ~aiBuildingEntity() override;

    aiUnitType GetUnitType() const override { return aiUnitType_Building; }
    // A building only gives back its model instance on death.
    void OnDead(const aiEntityId& dead) override;

    std::vector<aiBuildingManagedPlacement> m_managedPlacements;
    // Database attribute.
    bool ManagedPlacementArea = false;
    uint8_t m_state = 0;
    // The frame's damage sources.
    std::vector<evEvent_DamageEffect> m_damageSources;
};
