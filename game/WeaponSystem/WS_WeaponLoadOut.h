#pragma once
// What aircraft, flak guns and turrets carry, as database records: weapon records
// (wsWeaponSpecProxy, in "global/weapons"), weapon points (a weapon record on a fire point of the
// model), weapon groups (points fired together) and aircraft load-outs (a primary group and any
// number of secondary groups). The weapon system flattens each weapon record into a wsWeaponSpec.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"
#include "WeaponSystem/WS_WeaponTypes.h"

class soWeaponType;
struct wsWeaponSpec;

// One weapon record. Type is stored as a plain number (6 for Flak) in object files.
class wsWeaponSpecProxy : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    wsWeaponSpecProxy() = default;
    ~wsWeaponSpecProxy() override;

    uint32_t Type = 0;
    uint32_t ActiveProjectileLimit = 0;
    float DamageRange = 0.0f;
    float VisualRange = 0.0f;
    float DamageStartFalloffDistance = 0.0f;
    float ProjectileSpeed = 0.0f;
    float OverheatThreshold = 0.0f;
    float OverheatRateOfFire = 0.0f;
    float HeatUpRate = 0.0f;
    float CoolDownRate = 0.0f;
    float RateOfFire = 0.0f;
    float AceKillRateOfFire = 0.0f;
    float Damage = 0.0f;
    float HitZoneDamage = 0.0f;
    float ExplosiveDamage = 0.0f;
    float Gravity = 0.0f;
    uint32_t AmmoCount = 0;
    float ReloadTime = 0.0f;
    float RechargeTime = 0.0f;
    float ExplosionDamageRadius = 0.0f;
    crString VisualModel;
    crString VisualModelOnPlane;
    soWeaponType* SoundWeaponType = nullptr;

    // The run-time record, set when the weapon system loads this proxy; null until then.
    wsWeaponSpec* spec = nullptr;
};

// One weapon mount.
class wsWeaponPoint : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    wsWeaponPoint() = default;
    wsWeaponPoint(const wsWeaponPoint& other);
    wsWeaponPoint& operator=(const wsWeaponPoint& other);
    ~wsWeaponPoint() override;

    // Firing phase of this weapon within its group.
    float TimingOffset = 0.0f;
    // The carrier model's fire point of the weapon's category.
    uint32_t FirePointIndex = 0;
    // Null when the point carries no weapon.
    const wsWeaponSpecProxy* WeaponSpec = nullptr;
};

// Weapons fired together.
class wsWeaponGroupProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    wsWeaponGroupProperties() = default;
    wsWeaponGroupProperties(const wsWeaponGroupProperties& other);
    wsWeaponGroupProperties& operator=(const wsWeaponGroupProperties& other);
    ~wsWeaponGroupProperties() override;

    // Fatal for an index at or beyond the number of points.
    const wsWeaponPoint& GetWeaponPoint(int32_t index) const;
    int32_t GetWeaponPointCount() const { return int32_t(WeaponPoints.size()); }
    // True when no point lacks a weapon record (true for an empty group).
    bool AllPointsHaveWeaponSpec() const;
    void AddWeaponPoint(const wsWeaponPoint& point);
    // Type of the first point's weapon record; Unknown without points or record.
    wsWeaponType GetFirstWeaponType() const;

    dbVector<wsWeaponPoint> WeaponPoints;
    // Distance of the group's aim point.
    float HarmonisationDistance = 0.0f;
};

// Everything one aircraft carries.
class wsWeaponLoadOutSpec : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    wsWeaponLoadOutSpec() = default;
    wsWeaponLoadOutSpec(const wsWeaponLoadOutSpec& other);
    wsWeaponLoadOutSpec& operator=(const wsWeaponLoadOutSpec& other);
    ~wsWeaponLoadOutSpec() override;

    const wsWeaponGroupProperties& GetPrimaryWeaponGroup() const { return PrimaryWeaponGroup; }
    wsWeaponGroupProperties& GetPrimaryWeaponGroup() { return PrimaryWeaponGroup; }
    // The group has a point whose weapon record has been loaded by the weapon system.
    bool HasPrimaryWeapon() const;
    // The first secondary group passes the same test.
    bool HasSecondaryWeapons() const;
    int32_t GetSecondaryWeaponGroupCount() const { return int32_t(SecondaryWeaponGroups.size()); }
    // Null without secondary groups; fatal for an index beyond their number.
    const wsWeaponGroupProperties* GetSecondaryWeaponGroup(int32_t index) const;

    wsWeaponGroupProperties PrimaryWeaponGroup;
    dbVector<wsWeaponGroupProperties> SecondaryWeaponGroups;
};
