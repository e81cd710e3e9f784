#pragma once
// The game's collision tuning ("global/ai/CollisionSettings"): hit-test inflation scales, the
// crosshair's hit-test type and the settings of the break-apart death.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

// The kinds of hit test a caller can ask of a collision model.
enum cnHitTestType : int32_t
{
    cnHitTestType_BoundingVolume = 0,
    cnHitTestType_HitLocations,
    cnHitTestType_Mesh,
    cnHitTestType_MeshInHitLocations,
    cnHitTestType_Count
};

// How a dying aircraft splits into large chunks, small chunks and a carcass.
class cnOctopusDeathSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // A group of model node names.
    class NodeNameList : public dbNamedObject
    {
    public:
        static dbObjectType* GetStaticObjectType();
        dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

        NodeNameList() = default;
        NodeNameList(const NodeNameList& other) = default;
        NodeNameList& operator=(const NodeNameList& other) = default;
        ~NodeNameList() override {}

        dbVector<crString> NodeNames;
    };

    cnOctopusDeathSettings() = default;
    cnOctopusDeathSettings(const cnOctopusDeathSettings& other) = default;
    cnOctopusDeathSettings& operator=(const cnOctopusDeathSettings& other) = default;
    ~cnOctopusDeathSettings() override {}

    float LargeChunkVolume = 1.0f;
    int32_t LargeChunkMaxPieces = 1;
    float SmallChunkPercentage = 1.0f;
    dbVector<crString> CarcassAlwaysContains;
    dbVector<NodeNameList> CarcassContainsOneOf;
};

class cnBreakApartSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    cnBreakApartSettings() = default;
    cnBreakApartSettings(const cnBreakApartSettings& other) = default;
    cnBreakApartSettings& operator=(const cnBreakApartSettings& other) = default;
    ~cnBreakApartSettings() override {}

    // Not empty: every aircraft death uses the prototype's death of this name.
    crString ForceDeathType;
    cnOctopusDeathSettings OctopusSettings;
};

class cnCollisionSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // Weapon classes of the scale pairs.
    static constexpr int32_t WeaponClass_Projectiles = 0;
    static constexpr int32_t WeaponClass_Crosshair = 1;

    cnCollisionSettings() = default;
    ~cnCollisionSettings() override {}

    // The scale of a weapon class (0 projectiles, 1 crosshair) at distance 0 and at the weapon's
    // range; 1 for any other class.
    float GetScaleAtZeroRange(int32_t weaponClass) const;
    float GetScaleAtWeaponRange(int32_t weaponClass) const;

    float ScaleModelsVsPlayerProjectilesAtZeroRange = 1.0f;
    float ScaleModelsVsPlayerCrosshairAtZeroRange = 1.0f;
    float ScaleModelsVsPlayerProjectilesAtWeaponRange = 3.0f;
    float ScaleModelsVsPlayerCrosshairAtWeaponRange = 3.0f;
    cnHitTestType CrosshairTestType = cnHitTestType_BoundingVolume;
    cnBreakApartSettings BreakApart;
};
