#pragma once
// A searchlight of a mission: it cones aircraft at night for the flak. Its one Spotlight
// component (AI_Searchlight.h) drives a light of the spot-light manager.

#include <cstdint>

#include "AI/World/AI_Entity.h"
#include "AI/SkyDefences/AI_Searchlight.h"

// A searchlight's placement values, with their defaults.
struct aiSpotlightPlacement
{
    int32_t ID = -1;
    float Range = 3600.0f;
    float FloorHeight = 1200.0f;
    float TopBound = 155.0f;
    float BottomBound = 25.0f;
    float LeftBound = 720.0f;
    float RightBound = -720.0f;
    float MaxPitchRate = 30.0f;
    float MaxYawRate = 45.0f;
};

class aiSpotlightEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiSpotlightEntity();
    ~aiSpotlightEntity() override;

    // Sets up the Spotlight component from the placement's values and adds its light (Off).
    void CreateComponents(aiEntityComponents& table) override;
    void DestroyComponents() override;
    aiUnitType GetUnitType() const override { return aiUnitType_Spotlight; }
    void AllocateModelInstance() override;
    void DeallocateModelInstance() override;
    // Starts searching.
    void OnActivate() override;
    // Lets go of a coned target and switches the light off.
    void OnDeactivate() override;
    // The same, and the instance is drawn broken (its wreck).
    void OnBeginDying(const evEvent_EntityDying& dying) override;
    // A searchlight's death keeps its model instance (it is drawn broken) and raises nothing.
    void OnDead(const aiEntityId& dead) override;

    aiSpotlightState* GetSpotlightState() const;
    // The component's values from the entity's placement fields.
    aiSpotlightSettings GetSpotlightSettings() const;
};
