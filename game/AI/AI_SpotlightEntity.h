#pragma once
// A searchlight of a mission: it cones aircraft at night for the flak.

#include <cstdint>

#include "AI/AI_Entity.h"

// The head of the Spotlight component record.
struct aiSpotlightState
{
    // 0 off, 1 searching, ... 5 holding a target in its cone.
    int32_t state;
    // Entity id of the coned target (state 5).
    int32_t conedTarget;
};
constexpr int32_t aiSpotlightState_Off = 0;
constexpr int32_t aiSpotlightState_Searching = 1;
constexpr int32_t aiSpotlightState_Coning = 5;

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
    aiSpotlightEntity();
    ~aiSpotlightEntity() override;

    // Sets the network ownership bit.
    void CreateComponents(aiEntityComponents& table) override;
    void DestroyComponents() override;
    aiUnitType GetUnitType() const override { return aiUnitType_Spotlight; }
    void AllocateModelInstance() override;
    void DeallocateModelInstance() override;
    // Starts searching.
    void OnActivate() override;
    // Lets go of a coned target and switches the light off.
    void OnDeactivate() override;
    // The same, and the instance is drawn broken.
    void OnBeginDying(const evEvent_EntityDying& dying) override;
    // A searchlight's death keeps its model instance (it is drawn broken) and raises nothing.
    void OnDead(const aiEntityId& dead) override;

    aiSpotlightState* GetSpotlightState() const;

private:
    void ReleaseConedTarget();
};
