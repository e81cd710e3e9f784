#pragma once
// Least form of the weapon system: the weapon specification and weapon group that entities
// hand out, the per-turret routine the entity update binds, the turret property rows jobs
// read (dataflow constant 58) and the per-step update that steps the flak batteries. Every
// call is noted in the stand-in call record (AI/AI_MissionManagers.h), so that the order in
// which the entity update reaches it can be followed.

#include <cstdint>
#include <vector>

#include "Utility/CR_Singleton.h"

class dfStore;
struct aiPhysics;
struct aiTurret;

// The 56 bytes a remote weapon-spec request answers with.
struct wsWeaponSpec
{
    float range = 0.0f;        // metres; dataflow constant 54 for the player's primary group
    float muzzleSpeed = 0.0f;
    float damage = 0.0f;
    int32_t weaponType = 0;    // wsWeaponType
    float reserved[10] = {};
};
static_assert(sizeof(wsWeaponSpec) == 56);

// One weapon group of an entity: its kind (7 = Flare), whether it can fire now, and the
// specification of its first weapon (null when it has none).
class wsWeaponGroup
{
public:
    wsWeaponGroup() = default;
    wsWeaponGroup(int32_t kind, const wsWeaponSpec* firstWeapon) : m_kind(kind), m_firstWeapon(firstWeapon) {}

    int32_t GetKind() const { return m_kind; }
    bool IsUsable() const { return m_on && m_enabled && m_hasAmmunition; }
    const wsWeaponSpec* GetFirstWeaponSpec() const { return m_firstWeapon; }

    void SetOn(bool on) { m_on = on; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    void SetHasAmmunition(bool has) { m_hasAmmunition = has; }
    bool IsFiring() const { return m_firing; }
    void StartFiring() { m_firing = true; }
    void StopFiring() { m_firing = false; }

private:
    int32_t m_kind = 0;
    const wsWeaponSpec* m_firstWeapon = nullptr;
    bool m_on = true;
    bool m_enabled = true;
    bool m_hasAmmunition = true;
    bool m_firing = false;
};

// The range of a group's first weapon; the default when the group or its weapon is missing.
float wsWeaponGroup_GetRange(const wsWeaponGroup* group, float fallback);

// One row of the turret properties (dataflow constant 58).
struct wsTurretProperties
{
    float yawRate = 1.0f;
    float pitchRate = 1.0f;
    float minPitch = 0.0f;
    float maxPitch = 1.5f;
    float range = 500.0f;
    float reserved[3] = {};
};
static_assert(sizeof(wsTurretProperties) == 32);

// The per-turret routine of "AI_TurretUpdateJob" and of the turret bindings: one turret
// record with its owner's physics record. Least form: counts the call and changes nothing.
void wsTurret_Update(aiTurret* turret, const aiPhysics* physics);
// Turret records the routine has been called for since the last reset.
uint64_t wsTurret_GetUpdateCount();
void wsTurret_ResetUpdateCount();

class wsWeaponSystem : public crSingleton<wsWeaponSystem>
{
public:
    // Registers the turret property rows as dataflow constant 58 (one default row).
    wsWeaponSystem();
    ~wsWeaponSystem() override;

    // The per-step update: steps the entity manager's flak batteries with t (recorded).
    void Update(float timeStep);

    // Set when turrets were switched or the component caches rebuilt: handles are resolved again.
    void MarkTurretsChanged() { m_turretsChanged = true; }
    bool TakeTurretsChanged()
    {
        const bool changed = m_turretsChanged;
        m_turretsChanged = false;
        return changed;
    }
    const std::vector<wsTurretProperties>& GetTurretProperties() const { return m_turretRows; }

private:
    std::vector<wsTurretProperties> m_turretRows;
    dfStore* m_turretStore = nullptr;
    bool m_turretsChanged = false;
};
