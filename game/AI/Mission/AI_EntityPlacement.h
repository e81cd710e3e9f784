#pragma once
// The full record of one entity of a mission. Live entities derive from it, so every entity is
// its own placement. Entity placements come from the mission database only (no XML reader).

#include <cstdint>

#include "AI/Mission/AI_Placement.h"
#include "String/CR_String.h"

class aiEntityPlacement : public aiPositionablePlacement
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiEntityPlacement() = default;
    aiEntityPlacement(const aiEntityPlacement&) = default;
    aiEntityPlacement& operator=(const aiEntityPlacement&) = default;
    ~aiEntityPlacement() override {}

    virtual crString GetEntityName() const { return entityName; }
    virtual float GetDamageScale() const { return damageScale; }
    // Spreads the maximum health over the hit locations; live entities do it.
    virtual void DistributeHealthToHitLocations() {}

    // The placement id of the primary, secondary or tertiary priority (kinds 0, 1, 2). Kinds an
    // entity placement cannot hold (3, 4, -2, -1) are fatal errors; every other kind gives -1.
    int32_t GetPriority(int32_t kind) const;

    crString voiceOvers;
    uint32_t m_unexposed = 0;
    aiEntityType type = aiEntityType_None;
    // The type whose component table holds the entity's components (set by the entity).
    aiEntityType currentType = aiEntityType_None;
    uint32_t entityID = 0xFFFFFFFFu;
    aiTeam team = aiTeam_Neutral;
    uint32_t swarmActorID = 0;
    int32_t physicsPropertiesIndex = 0;
    int32_t entityPropertiesIndex = -1;
    crString logicPropertiesID;
    uint32_t damageFlags = 0x64000;
    float damageScale = 1.0f;
    float initialHealth = 0.0f;
    float currentHealth = 0.0f;
    float maxHealth = 0.0f;
    int32_t linkPlacementID = -1;
    crString onTakeoff;
    crString onDying;
    crString onSpawned;
    crString onDamaged;
    crString onOutOfAmmo;
    crString onWantsToRespawn;
    crString onRespawn;
    crString onVisitWaypoint;
    crString onChooseWaypoint;
    crString onGunsOverheat;
    int32_t priorityGroup = -1;
    int32_t primaryPriority = -1;
    int32_t secondaryPriority = -1;
    int32_t tertiaryPriority = -1;
    crString modelSkin;
    crString modelName;
    uint32_t weaponLoadOutVariant = 0;
    bool hasDebugBox = false;
    uint32_t debugBoxColor = 0;
    maVector3D debugBoxDimensions = maVector3D(0.0f, 0.0f, 0.0f);
    int32_t attackTokensOnMe = -1;
    int32_t defendTokensOnMe = -1;
    float maxAngle = 90.0f;
    float minRange = 0.0f;
    float range = 5000.0f;
    float floorHeight = 0.0f;
    float ceilingHeight = 0.0f;
    float topBound = 0.0f;
    float bottomBound = 0.0f;
    float leftBound = 0.0f;
    float rightBound = 0.0f;
    float maxPitchRate = 0.0f;
    float maxYawRate = 0.0f;
    int32_t targetListID = -1;
    crString entityName;
};
