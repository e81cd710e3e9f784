#pragma once
// Turret data of the object database: one aiTurretProperties record per turret, grouped per
// model in an aiTurretLoadout, and the mission's archive that gathers every turret record into
// one array (dataflow constant 58) through which the turret jobs reach a turret's properties by
// index.

#include <cstdint>
#include <vector>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class wsWeaponSpecProxy;
class dfStore;
class aiEntityPlacement;

class aiTurretProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiTurretProperties() = default;
    aiTurretProperties(const aiTurretProperties& other) = default;
    aiTurretProperties& operator=(const aiTurretProperties& other) = default;
    ~aiTurretProperties() override;

    // The degree fields changed: converts them again.
    void NotifyChanged() override;
    // Converts the six degree fields to radians and refreshes the projectile speed from the
    // chosen weapon spec (the multiplayer one in a network game when it is set).
    void ConvertUnits(bool networkGame);
    // The weapon spec the turret fires: WeaponSpecMultiplayer in a network game when set.
    const wsWeaponSpecProxy* GetChosenWeaponSpec(bool networkGame) const;

    // Exposed fields, in registration order.
    int32_t FirePointIndex = 0;
    int32_t FirePointCount = 1;
    float LeftBound = 0.0f;
    float RightBound = 0.0f;
    float TopBound = 0.0f;
    float BottomBound = 0.0f;
    float MaxPitchRate = 0.0f;
    float MaxYawRate = 0.0f;
    float Range = 200.0f;
    float BurstTime = 1.0f;
    float DelayTime = 2.0f;
    float Accuracy = 0.67f;
    float AccuracyPlayer = 0.67f;
    float ArcSweepTime = 0.85f;
    crString MuzzleFlashEffectName;
    int32_t CanTargetAir = 1;
    int32_t CanTargetGround = 1;
    int32_t CanTargetSea = 1;
    const wsWeaponSpecProxy* WeaponSpec = nullptr;
    const wsWeaponSpecProxy* WeaponSpecMultiplayer = nullptr;

    // Run time, radians (replaced as soon as a degree field is loaded).
    float leftBound = 3.14159265f;
    float rightBound = -3.14159265f;
    float topBound = -0.78539816f;
    float bottomBound = 0.39269908f;
    float pitchRate = 1.57079633f;
    float yawRate = 1.57079633f;
    float projectileSpeed = 0.0f;
    // The chosen spec's Type (wsWeaponType), 0 without one.
    uint32_t weaponType = 0;
    // Index in the mission's archive, -1 until it assigns one.
    int32_t archiveIndex = -1;
};

class aiTurretLoadout : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiTurretLoadout() = default;
    aiTurretLoadout(const aiTurretLoadout& other) = default;
    aiTurretLoadout& operator=(const aiTurretLoadout& other) = default;
    ~aiTurretLoadout() override;

    crString ModelName;
    dbVector<aiTurretProperties> Turrets;
};

// The mission's turret properties. Built from the load-outs in the order given (planes,
// vehicles, ships, trains, each in type order); load-outs without turrets are skipped.
class aiTurretPropertiesArchive
{
public:
    aiTurretPropertiesArchive() = default;
    ~aiTurretPropertiesArchive();
    aiTurretPropertiesArchive(const aiTurretPropertiesArchive&) = delete;
    aiTurretPropertiesArchive& operator=(const aiTurretPropertiesArchive&) = delete;

    // Copies every turret record into the array, gives each source record its index, logs the
    // allocation and publishes the array as dataflow constant 58 (when the constants exist).
    void Build(const std::vector<aiTurretLoadout*>& loadouts, bool networkGame);
    void Clear();

    // Case-insensitive lookup by model name; null / 0 when absent.
    const aiTurretLoadout* FindLoadout(const char* modelName) const;
    int32_t GetTurretCount(const char* modelName) const;
    // The archive indices of the model's turrets in load-out order, as many as fit; returns the
    // load-out's turret count (0 when absent).
    uint32_t GetTurretRows(const char* modelName, int32_t* rows, uint32_t capacity) const;

    int32_t GetCount() const { return int32_t(m_properties.size()); }
    const aiTurretProperties* GetProperties(int32_t index) const;
    const aiTurretProperties* GetArray() const { return m_properties.empty() ? nullptr : m_properties.data(); }
    bool IsNetworkGame() const { return m_networkGame; }

    // The mission's archive, or null.
    static aiTurretPropertiesArchive* GetCurrent();
    static void SetCurrent(aiTurretPropertiesArchive* archive);

private:
    std::vector<aiTurretLoadout*> m_loadouts;
    std::vector<aiTurretProperties> m_properties;
    dfStore* m_store = nullptr;
    bool m_networkGame = false;
};

// The properties of a turret by archive index, from dataflow constant 58 (job side) or the
// current archive; null when neither knows the index.
const aiTurretProperties* aiTurretProperties_Get(int32_t index);

// The mission's archive, built when the entity manager starts: every aiTurretLoadout of
// "global/swarms/turrets" (in folder order) gathered, made current,
// and the Turret components sized by the load-out of each placement's model (unless another
// count hook is set). An archive already current is kept. Released (and the hook removed) when
// the mission ends.
aiTurretPropertiesArchive* aiTurretPropertiesArchive_BuildForMission(bool networkGame);
void aiTurretPropertiesArchive_ReleaseForMission();
// Turret records of a placement: the turret count of its model's load-out in the current archive.
uint32_t aiTurretPropertiesArchive_CountTurrets(const aiEntityPlacement* placement);
