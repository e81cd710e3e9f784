#pragma once
// The settings record of the fire zones and what a zone takes of it.

#include <cstdint>

#include "Database/DB_NamedObject.h"

// "FireZoneParameters" in "global/effects".
class aiFireZoneParameters : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiFireZoneParameters() = default;
    ~aiFireZoneParameters() override {}

    // Depth behind the front up to which buildings keep small fires.
    float Inner_Border_1_Small = 25.0f;
    float Inner_Border_2_Medium = 50.0f;
    float Inner_Border_3_Large = 75.0f;
    float Inner_Border_4_XLarge = 100.0f;
    // When the front recedes, every n-th building near it keeps a small fire.
    int32_t Proportion_2_Medium = 2;
    int32_t Proportion_3_Large = 4;
    int32_t Proportion_4_XLarge = 16;
    // Every n-th building deep inside gets a large fire.
    int32_t Proportion_5_XXLarge = 20;
};

// The record, or null (with a warning) when it is missing or of another type.
const aiFireZoneParameters* aiFireZoneParameters_Find();

// What a zone uses of the parameters: the record's values, the defaults without one, and
// proportions below 1 taken as 1.
struct aiFireZoneSettings
{
    float smallDepth = 25.0f;
    int32_t smallProportion = 2;
    int32_t largeProportion = 20;
};
aiFireZoneSettings aiFireZoneSettings_From(const aiFireZoneParameters* parameters);
