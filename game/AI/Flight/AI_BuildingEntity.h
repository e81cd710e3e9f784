#pragma once
// A building of a mission: drawn as a debug box, or, with ManagedPlacementArea set, standing for
// the cityscape buildings within its box.

#include <cstdint>
#include <vector>

#include "AI/World/AI_Entity.h"

#include "AI/Events/EV_DamageEvents.h"

// A cityscape placement by its cell.
struct aiBuildingManagedPlacement
{
    int32_t cellX = 0;
    int32_t cellY = 0;

    bool operator==(const aiBuildingManagedPlacement&) const = default;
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

    // Managed area: takes the cityscape placements inside the debug box and spreads the health.
    void CreateComponents(aiEntityComponents& table) override;
    void DestroyComponents() override;
    aiUnitType GetUnitType() const override { return aiUnitType_Building; }
    // Managed area: health follows the cityscape placements; the mission's hook hears of it.
    void TakeDamage(const evEvent_DamageEffect& damage) override;
    // A debug-box instance, none in a managed area.
    void AllocateModelInstance() override;
    void DeallocateModelInstance() override;
    // Managed area: squads, tokens, the mission and the weapon system are told; nothing else.
    void OnBeginDying(const evEvent_EntityDying& dying) override;
    void SerialiseState(utlSerializer& serializer) override;
    // A building only gives back its model instance on death.
    void OnDead(const aiEntityId& dead) override;

    bool IsManagedPlacement(const aiBuildingManagedPlacement& placement) const;
    // Queues a copy for the frame; the 51st and later are dropped with a warning (false).
    bool AddDamageSource(const evEvent_DamageEffect& damage);
    // Health from the managed placements; with distribute set the initial health is first
    // shared out over them by their maxima. True when the health changed.
    bool SyncHealth(bool distribute);

    std::vector<aiBuildingManagedPlacement> m_managedPlacements;
    // Database attribute.
    bool ManagedPlacementArea = false;
    uint8_t m_state = 0;
    // The frame's damage sources.
    std::vector<evEvent_DamageEffect> m_damageSources;
    // The player's crosshair may pick the building as a target (set by scripts for testing).
    bool m_crosshairTargetable = false;
};
