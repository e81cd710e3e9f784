#pragma once
// The spotlight values of a ship type.

#include <cstdint>

#include "Database/DB_NamedObject.h"

// A ship's spotlight values ("global/swarms/ships/" + ship name carries one); all 0 by default.
class aiShipSpotlightProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiShipSpotlightProperties() override {}

    float LeftBound = 0.0f;
    float RightBound = 0.0f;
    float TopBound = 0.0f;
    float BottomBound = 0.0f;
    float MaxPitchRate = 0.0f;
    float MaxYawRate = 0.0f;
    float ArcSweepTime = 0.0f;
    int32_t NumberOfSpotlights = 0;
    float LightSizeScaleFactor = 0.0f;
    float FloorHeight = 0.0f;
    float Range = 0.0f;
};
