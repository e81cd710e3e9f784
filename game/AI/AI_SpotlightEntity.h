#pragma once
// A searchlight of a mission: it cones aircraft at night for the flak.

#include <cstdint>

#include "AI/AI_Entity.h"

class aiSpotlightEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiSpotlightEntity();
    ~aiSpotlightEntity() override;

    aiUnitType GetUnitType() const override { return aiUnitType_Spotlight; }
    // A searchlight's death keeps its model instance (it is drawn broken) and raises nothing.
    void OnDead(const aiEntityId& dead) override;
};
